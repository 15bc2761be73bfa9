# The Qt-facing half of the platform layer: screen reads, desktop services
# and toolbar themes. One implementation per platform, picked here.
if(NOT GLIMMET_GUI)
  return()
endif()

add_library(glimmet_platform STATIC
  Screen.h Desktop.h WindowGeometry.h ChangeWatch.h
  common/TickSchedule.h common/TickSchedule.cpp
  ToolbarThemes.h ToolbarThemes.cpp
)
if(GLIMMET_PLATFORM STREQUAL "win32")
  target_sources(glimmet_platform PRIVATE win32/ScreenWin32.cpp win32/DesktopWin32.cpp)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-randr xcb-xinput xcb-damage xcb-xfixes xcb-record)
  target_sources(glimmet_platform PRIVATE
    x11/PixelFormat.h x11/PixelFormat.cpp
    x11/Connection.h x11/Connection.cpp
    x11/Geometry.h x11/GeometryX11.cpp
    x11/ScreenX11.cpp x11/DesktopX11.cpp
    x11/ChangeWatchX11.h x11/ChangeWatchX11.cpp)
  target_link_libraries(glimmet_platform PUBLIC PkgConfig::XCB)
endif()
target_include_directories(glimmet_platform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(glimmet_platform PUBLIC glimmet_colour glimmet_ini Qt6::Core Qt6::Gui Qt6::Widgets)
