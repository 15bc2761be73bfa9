# The Windows program's artwork, made from resources/ at build time:
#  - glimmet.ico: the 16, 32, 48 and 64 px icons with their alpha;
#  - background.rgb, <image>.rgba: the background picture and the image
#    list as plain pixel rows. The JPEG is decoded here, by libjpeg through
#    ImageMagick, as the X11 program decodes it, so both show the same
#    pixels and the program needs no picture decoder of the system's.
# Sets GLIMMET_WIN32_RC to the resource script that holds it all.
find_program(GLIMMET_CONVERT convert REQUIRED)  # ImageMagick, from scripts/deps.sh

set(GLIMMET_ART ${CMAKE_CURRENT_BINARY_DIR}/art)
set(_res ${PROJECT_SOURCE_DIR}/resources)
file(MAKE_DIRECTORY ${GLIMMET_ART})

set(_icons)
foreach(size 16 32 48 64)
  list(APPEND _icons ${_res}/icons/glimmet-${size}.png)
endforeach()
add_custom_command(OUTPUT ${GLIMMET_ART}/glimmet.ico
  COMMAND ${GLIMMET_CONVERT} ${_icons} ${GLIMMET_ART}/glimmet.ico
  DEPENDS ${_icons} VERBATIM)
add_custom_command(OUTPUT ${GLIMMET_ART}/background.rgb
  COMMAND ${GLIMMET_CONVERT} ${_res}/background.jpg -depth 8 rgb:${GLIMMET_ART}/background.rgb
  DEPENDS ${_res}/background.jpg VERBATIM)
set(_art ${GLIMMET_ART}/glimmet.ico ${GLIMMET_ART}/background.rgb ${GLIMMET_ART}/glimmet.manifest)
foreach(name copy minimize help close)
  add_custom_command(OUTPUT ${GLIMMET_ART}/${name}.rgba
    COMMAND ${GLIMMET_CONVERT} ${_res}/toolbar/${name}.png -depth 8 rgba:${GLIMMET_ART}/${name}.rgba
    DEPENDS ${_res}/toolbar/${name}.png VERBATIM)
  list(APPEND _art ${GLIMMET_ART}/${name}.rgba)
endforeach()

configure_file(${_res}/win32/glimmet.manifest ${GLIMMET_ART}/glimmet.manifest @ONLY)
set(GLIMMET_WIN32_RC ${CMAKE_CURRENT_BINARY_DIR}/glimmet.rc)
configure_file(${_res}/win32/glimmet.rc.in ${GLIMMET_WIN32_RC} @ONLY)
set_source_files_properties(${GLIMMET_WIN32_RC} PROPERTIES OBJECT_DEPENDS "${_art}")
# windres runs the script through the preprocessor: resource.h by its
# path from the source root.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${PROJECT_SOURCE_DIR}")
