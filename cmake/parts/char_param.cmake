# Character parameter getters: their integer steps are the console's 32-bit arithmetic, which
# wraps; record values from the data files can reach it, so these files are built with -fwrapv
# (a wrapped result, never undefined behaviour).
set_source_files_properties(
    ${CMAKE_SOURCE_DIR}/src/battle/action/btl_atk.cpp
    ${CMAKE_SOURCE_DIR}/src/battle/action/btl_char_param.cpp
    ${CMAKE_SOURCE_DIR}/src/battle/action/btl_tech.cpp
    PROPERTIES COMPILE_OPTIONS "-fwrapv")
