# The SDL GPU back end's shaders: the program texts (gs_shaders.cpp) are written out by a small
# host program, compiled to SPIR-V with glslc and embedded as byte arrays; no SPIR-V is kept in
# the sources.
find_program(ZARNOTH_GLSLC glslc REQUIRED)
add_executable(shader_dump ${CMAKE_SOURCE_DIR}/tools/spirv/shader_dump.cpp ${CMAKE_SOURCE_DIR}/port/src/gs/backend/gs_shaders.cpp)
target_include_directories(shader_dump PRIVATE ${CMAKE_SOURCE_DIR}/port/src)
set(ZARNOTH_SPIRV_CPP ${CMAKE_BINARY_DIR}/gen/gs_spirv.cpp)
add_custom_command(
  OUTPUT ${ZARNOTH_SPIRV_CPP}
  COMMAND ${CMAKE_COMMAND} -DDUMP=$<TARGET_FILE:shader_dump> -DGLSLC=${ZARNOTH_GLSLC}
          -DDIR=${CMAKE_BINARY_DIR}/gen/spirv -DOUT=${ZARNOTH_SPIRV_CPP}
          -P ${CMAKE_SOURCE_DIR}/tools/spirv/spirv_embed.cmake
  DEPENDS shader_dump ${CMAKE_SOURCE_DIR}/tools/spirv/spirv_embed.cmake
  COMMENT "Compiling the shader programs to SPIR-V")
target_sources(zarnoth_gs PRIVATE ${ZARNOTH_SPIRV_CPP})
set_source_files_properties(${ZARNOTH_SPIRV_CPP} PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/port/src/gs/backend)

# The SDL GPU tests stand in for the overlay with a real ImGui frame on the device.
if(TARGET test_gl)
  find_package(imgui 1.92 CONFIG REQUIRED)
  target_link_libraries(test_gl PRIVATE imgui::imgui)
endif()
