# The graphics tests watch every packet handed to the graphics chip's two entry points: the
# test binary wraps them (tests/gfx/gfx_fixture.cpp) instead of the emulated chip taking them.
# The entry points are C++ functions, so the wrap names their mangled symbols.
function(zarnoth_gfx_test_wraps)
  if(TARGET test_gfx)
    target_link_options(test_gfx PRIVATE -Wl,--wrap=_Z17Port_GsGifChanneljji -Wl,--wrap=_Z16Port_GsVif1Chainji)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zarnoth_gfx_test_wraps)
