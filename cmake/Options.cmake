# Build options, all in one place.
option(GLIMMET_GUI      "Build the program and its Qt parts (off: only the colour library)" ON)
option(GLIMMET_BENCH    "Build the benchmarks in bench/" OFF)
option(GLIMMET_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(GLIMMET_WERROR   "Treat compiler warnings as errors" OFF)

# Which screen/profile layer to compile. Only x11 is built on Linux.
if(WIN32)
  set(GLIMMET_PLATFORM_DEFAULT win32)
else()
  set(GLIMMET_PLATFORM_DEFAULT x11)
endif()
set(GLIMMET_PLATFORM "${GLIMMET_PLATFORM_DEFAULT}" CACHE STRING "Platform layer: x11 or win32")
set_property(CACHE GLIMMET_PLATFORM PROPERTY STRINGS x11 win32)
