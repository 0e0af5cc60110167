# Script mods (port/src/mods) run on Lua 5.4 from the system's packages (liblua5.4-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZARNOTH_LUA REQUIRED IMPORTED_TARGET lua5.4)
target_link_libraries(zarnoth_gs PUBLIC PkgConfig::ZARNOTH_LUA)
