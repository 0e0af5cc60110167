# The movie decoder (port/src/movie/mpeg2.cpp) is our own; its tests compare the pictures with a
# reference decoder, Debian's libmpeg2, linked into the platform tests only.
if(TARGET test_platform)
  target_include_directories(test_platform PRIVATE /usr/include/mpeg2dec)
  target_link_libraries(test_platform PRIVATE mpeg2)
endif()
