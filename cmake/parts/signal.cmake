# The online backend client (port/src/signal) speaks HTTPS and TLS websockets through libcurl
# (8.14 or newer: connect-only websockets in a multi handle woken by curl_multi_wakeup), reads
# JSON with nlohmann-json (header only) and checks signatures with libsodium, as does the
# release check (port/src/update). The tests' loopback servers (tests/support/loop_server.cpp)
# make their TLS certificates with OpenSSL.
find_package(CURL 8.14 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(nlohmann_json 3.11 REQUIRED)
target_link_libraries(zarnoth_gs PUBLIC CURL::libcurl PkgConfig::SODIUM nlohmann_json::nlohmann_json)
if(TARGET zarnoth_test_support)
  find_package(OpenSSL 3 REQUIRED)
  target_link_libraries(zarnoth_test_support PUBLIC OpenSSL::SSL OpenSSL::Crypto)
endif()
