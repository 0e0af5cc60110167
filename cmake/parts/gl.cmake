# The renderer's window, events and OpenGL back end use SDL 3 from the dependency prefix (see
# launcher.cmake, which finds it). The GL tests start their own X server (tests/gl/gl_display.cpp).
if(NOT TARGET SDL3::SDL3)
  find_package(SDL3 REQUIRED CONFIG HINTS /opt/zarnoth-deps)
endif()
target_link_libraries(zarnoth_gs PUBLIC SDL3::SDL3)
