# Build options, all in one place.
option(GLIMMET_BENCH    "Build the benchmarks in bench/" OFF)
option(GLIMMET_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(GLIMMET_WERROR   "Treat compiler warnings as errors" OFF)

# The one choice of what the program is built on: the front end, and with
# it the platform layer. qt: Linux (Qt 6, the window on X11). win32: the
# native Windows program, cross-built with mingw-w64 (cmake/mingw-w64.cmake).
# none: only the toolkit-free libraries and their tests.
if(WIN32)
  set(_glimmet_frontend_default win32)
else()
  set(_glimmet_frontend_default qt)
endif()
set(GLIMMET_FRONTEND ${_glimmet_frontend_default} CACHE STRING "Front end and its platform: qt, win32 or none")
set_property(CACHE GLIMMET_FRONTEND PROPERTY STRINGS qt win32 none)
if(NOT GLIMMET_FRONTEND MATCHES "^(qt|win32|none)$")
  message(FATAL_ERROR "GLIMMET_FRONTEND is qt, win32 or none, not '${GLIMMET_FRONTEND}'")
endif()
if(GLIMMET_FRONTEND STREQUAL "win32" AND NOT WIN32)
  message(FATAL_ERROR "GLIMMET_FRONTEND=win32 builds with the mingw-w64 toolchain: use the windows preset")
endif()
if(GLIMMET_FRONTEND STREQUAL "qt" AND WIN32)
  message(FATAL_ERROR "GLIMMET_FRONTEND=qt builds on Linux only")
endif()

# Linux: reading the screen in Wayland sessions too, through the desktop's
# screen-cast portal and PipeWire. Off: an X11-only program without them.
option(GLIMMET_WAYLAND "Read the screen in Wayland sessions (needs PipeWire)" ON)
