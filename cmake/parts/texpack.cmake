# Texture packs (port/src/gs/texture/gs_texpack.cpp): ZIP archives by libzip, XXH3 by libxxhash, PNG by
# the stb image library (its image data checked first with zlib); all from the system's packages.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZARNOTH_TEXPACK_DEPS REQUIRED IMPORTED_TARGET libzip libxxhash zlib)
find_path(ZARNOTH_STB_INCLUDE stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(ZARNOTH_STB_LIB stb REQUIRED)
target_include_directories(zarnoth_gs PRIVATE ${ZARNOTH_STB_INCLUDE})
target_link_libraries(zarnoth_gs PUBLIC PkgConfig::ZARNOTH_TEXPACK_DEPS ${ZARNOTH_STB_LIB})
