// The libraries that come as Debian 12 packages compile, link and answer.
#include <curl/curl.h>
#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <opus/opus.h>
#include <sodium.h>
#include <xxhash.h>
#include <zip.h>
#include <zlib.h>
#include <cstdio>
#include <cstring>

// Exercises the libraries one after another and returns 1 at the first failed test, so those after
// it go untried. Lua, libzip, libsodium and libcurl have results tested; zlib, opus and xxhash
// only report versions, and the JSON number is printed without being compared.
int main() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_dostring(L, "return _VERSION .. ' ' .. 6 * 7") != LUA_OK) { std::printf("lua failed\n"); return 1; }
  std::printf("%s\n", lua_tostring(L, -1));
  lua_close(L);

  std::printf("libzip %s, zlib %s\n", zip_libzip_version(), zlibVersion());
  zip_error_t error;
  zip_error_init(&error);
  // A zip without entries is just its 22-byte end record. The 18 bytes not listed are zero, which
  // gives zero entries.
  static const char empty_zip[22] = {'P', 'K', 5, 6};
  // The 0 tells libzip not to free the buffer, which is static.
  zip_source_t* src = zip_source_buffer_create(empty_zip, sizeof empty_zip, 0, &error);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
  if (!za || zip_get_num_entries(za, 0) != 0) { std::printf("libzip: %s\n", zip_error_strerror(&error)); return 1; }
  zip_close(za);

  if (sodium_init() < 0) { std::printf("sodium_init failed\n"); return 1; }
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
  crypto_sign_keypair(pk, sk);
  const unsigned char msg[] = "zarnoth";
  // sizeof counts the closing null, so 8 bytes are signed; verification must use the same length.
  crypto_sign_detached(sig, nullptr, msg, sizeof msg, sk);
  if (crypto_sign_verify_detached(sig, msg, sizeof msg, pk) != 0) { std::printf("ed25519 failed\n"); return 1; }
  std::printf("libsodium %s\n", sodium_version_string());

  curl_global_init(CURL_GLOBAL_DEFAULT);
  const curl_version_info_data* cv = curl_version_info(CURLVERSION_NOW);
  bool ws = false, wss = false;
  for (const char* const* p = cv->protocols; *p; ++p) {
    ws |= std::strcmp(*p, "ws") == 0;
    wss |= std::strcmp(*p, "wss") == 0;
  }
  std::printf("libcurl %s (%s), websockets %s\n", cv->version, cv->ssl_version, ws && wss ? "yes" : "no");
  curl_global_cleanup();
  // version_num holds one byte each for major, minor and patch, so 0x080000 is 8.0.0.
  if (cv->version_num < 0x080000 || !ws || !wss) { std::printf("want libcurl 8 with ws and wss\n"); return 1; }

  auto j = nlohmann::json::parse(R"({"n": 3})");
  std::printf("opus %s, xxhash %u, json %d\n", opus_get_version_string(), XXH_versionNumber(), j["n"].get<int>());
  return 0;
}
