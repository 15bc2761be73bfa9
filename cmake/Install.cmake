# Install layout (freedesktop conventions, GNUInstallDirs):
#   <prefix>/opt/glimmet/glimmet     the executable, alone: it keeps glimmet.ini
#                                    beside itself and looks nowhere else
#   <prefix>/bin/glimmet             relative link to it, the command to type
#   <prefix>/share/applications/     menu entry
#   <prefix>/share/icons/hicolor/    icon at 16, 32, 48, 64 px and scalable
#   <prefix>/share/metainfo/         AppStream metainfo
# The prefix is read when installing, not when configuring, so that
# `cmake --install <build> --prefix <p>` and DESTDIR staging both work.
if(NOT TARGET glimmet)
  return()
endif()

include(GNUInstallDirs)

# Lower case, as AppStream wants IDs; the metainfo names the earlier
# org.morvent.Glimmet as the one this replaces.
set(GLIMMET_APP_ID org.morvent.glimmet)
set(GLIMMET_INSTALL_PROGRAMDIR "opt/glimmet" CACHE STRING
    "Folder for the executable, relative to the install prefix; the program writes glimmet.ini there")

set(_glimmet_pkg "${CMAKE_BINARY_DIR}/packaging")
set(_glimmet_icon_dir "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
set(_glimmet_dirs
  "${GLIMMET_INSTALL_PROGRAMDIR}"
  "${CMAKE_INSTALL_BINDIR}"
  "${CMAKE_INSTALL_DATADIR}/applications"
  "${CMAKE_INSTALL_DATADIR}/metainfo"
  "${_glimmet_icon_dir}/scalable/apps")
foreach(size 16 32 48 64)
  list(APPEND _glimmet_dirs "${_glimmet_icon_dir}/${size}x${size}/apps")
endforeach()

# Values the install-time code below needs from this configuration.
install(CODE "
  set(GLIMMET_DIRS \"${_glimmet_dirs}\")
  set(GLIMMET_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(GLIMMET_DIRS_RECORD \"${CMAKE_BINARY_DIR}/install_dirs.txt\")
  set(GLIMMET_DESKTOP_IN \"${PROJECT_SOURCE_DIR}/packaging/${GLIMMET_APP_ID}.desktop.in\")
  set(GLIMMET_DESKTOP_OUT \"${_glimmet_pkg}/${GLIMMET_APP_ID}.desktop\")
")

# Record the folders this install creates, next to install_manifest.txt, so
# that an uninstall removes those (once empty) and no others. Like the
# manifest it lists final paths; its first line names the DESTDIR they were
# staged under. Folders that an earlier install into the same place created
# still count, so that a reinstall over an old one doesn't lose them.
install(CODE [[
  string(REGEX REPLACE "/+$" "" _prefix "${CMAKE_INSTALL_PREFIX}")
  set(_destdir "$ENV{DESTDIR}")
  set(_created "")
  if(EXISTS "${GLIMMET_DIRS_RECORD}")
    file(STRINGS "${GLIMMET_DIRS_RECORD}" _earlier)
    list(POP_FRONT _earlier _first)
    if("${_first}" STREQUAL "DESTDIR=${_destdir}")
      foreach(_d IN LISTS _earlier)
        string(FIND "${_d}/" "${_prefix}/" _at)
        if(_at EQUAL 0 AND IS_DIRECTORY "${_destdir}${_d}")
          list(APPEND _created "${_d}")
        endif()
      endforeach()
    endif()
  endif()
  foreach(_rel IN LISTS GLIMMET_DIRS)
    if(IS_ABSOLUTE "${_rel}")
      continue()  # outside the prefix: not ours to remove
    endif()
    set(_d "${_prefix}/${_rel}")
    while(NOT IS_DIRECTORY "${_destdir}${_d}")
      list(APPEND _created "${_d}")
      if(_d STREQUAL _prefix)
        break()
      endif()
      get_filename_component(_d "${_d}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES _created)
  list(SORT _created)
  string(REPLACE ";" "\n" _created "DESTDIR=${_destdir};${_created}")
  file(WRITE "${GLIMMET_DIRS_RECORD}" "${_created}\n")
]])

install(TARGETS glimmet RUNTIME DESTINATION "${GLIMMET_INSTALL_PROGRAMDIR}")

# The launcher link, made here and installed as a link. Relative, so the
# installed tree can be moved or staged under DESTDIR as a whole.
if(IS_ABSOLUTE "${GLIMMET_INSTALL_PROGRAMDIR}")
  set(_glimmet_program "${GLIMMET_INSTALL_PROGRAMDIR}/glimmet")
else()
  set(_glimmet_program "${CMAKE_INSTALL_PREFIX}/${GLIMMET_INSTALL_PROGRAMDIR}/glimmet")
endif()
file(RELATIVE_PATH _glimmet_link "${CMAKE_INSTALL_FULL_BINDIR}" "${_glimmet_program}")
file(MAKE_DIRECTORY "${_glimmet_pkg}")
file(CREATE_LINK "${_glimmet_link}" "${_glimmet_pkg}/glimmet" SYMBOLIC)
install(FILES "${_glimmet_pkg}/glimmet" DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The menu entry's Exec is the link's absolute path under the final prefix
# (without DESTDIR): a menu session's PATH may lack ~/.local/bin. A path
# with reserved characters is quoted as the desktop entry format requires.
install(CODE [[
  if(IS_ABSOLUTE "${GLIMMET_BINDIR}")
    set(_exec "${GLIMMET_BINDIR}/glimmet")
  else()
    set(_exec "${CMAKE_INSTALL_PREFIX}/${GLIMMET_BINDIR}/glimmet")
  endif()
  string(REGEX REPLACE "//+" "/" _exec "${_exec}")
  if(_exec MATCHES "[^A-Za-z0-9/._+,:@=-]")
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
  endif()
  string(REPLACE "\\" "\\\\" _exec "${_exec}")
  string(REPLACE "%" "%%" GLIMMET_DESKTOP_EXEC "${_exec}")
  configure_file("${GLIMMET_DESKTOP_IN}" "${GLIMMET_DESKTOP_OUT}" @ONLY)
]])
# The files an install of the same prefix made under the earlier ID go, or
# the menu would show the program twice.
install(CODE [[
  foreach(_old IN ITEMS applications/org.morvent.Glimmet.desktop metainfo/org.morvent.Glimmet.metainfo.xml
                        icons/hicolor/16x16/apps/org.morvent.Glimmet.png icons/hicolor/32x32/apps/org.morvent.Glimmet.png
                        icons/hicolor/48x48/apps/org.morvent.Glimmet.png icons/hicolor/64x64/apps/org.morvent.Glimmet.png
                        icons/hicolor/scalable/apps/org.morvent.Glimmet.svg)
    file(REMOVE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/${_old}")
  endforeach()
]])
install(FILES "${_glimmet_pkg}/${GLIMMET_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

foreach(size 16 32 48 64)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/glimmet-${size}.png"
          DESTINATION "${_glimmet_icon_dir}/${size}x${size}/apps"
          RENAME "${GLIMMET_APP_ID}.png")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/glimmet.svg"
        DESTINATION "${_glimmet_icon_dir}/scalable/apps"
        RENAME "${GLIMMET_APP_ID}.svg")

configure_file("${PROJECT_SOURCE_DIR}/packaging/${GLIMMET_APP_ID}.metainfo.xml.in"
               "${_glimmet_pkg}/${GLIMMET_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${_glimmet_pkg}/${GLIMMET_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Say how to start it, and why the bare command may not be found yet; a
# staged install is no one's to start.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    if(IS_ABSOLUTE "${GLIMMET_BINDIR}")
      set(_bin "${GLIMMET_BINDIR}")
    else()
      set(_bin "${CMAKE_INSTALL_PREFIX}/${GLIMMET_BINDIR}")
    endif()
    string(REGEX REPLACE "/+$" "" _bin "${_bin}")
    message(STATUS "Morvent Glimmet: start it from the applications menu or with ${_bin}/glimmet")
    string(REPLACE ":" ";" _path "$ENV{PATH}")
    list(FIND _path "${_bin}" _on_path)
    if(_on_path EQUAL -1)
      if(_bin STREQUAL "$ENV{HOME}/.local/bin")
        message(STATUS "Morvent Glimmet: ${_bin} is not on PATH in this shell yet; "
                       "Debian's ~/.profile adds it at the next login")
      else()
        message(STATUS "Morvent Glimmet: ${_bin} is not on PATH")
      endif()
    endif()
  endif()
]])
