// The release check's inner pieces, for the download worker, the tests and the fuzz targets: the
// reply scanner, the transport and the release key.
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/update/update_sign.h"

enum {
    kUpdUrlSize = 1024,
    kUpdReplyMax = 4194304,      // the latest-release reply, terminator included
    kUpdSignatureTextMax = 4096, // the detached signature file
    kUpdRouteMax = 8192,         // the signed route policy
    kUpdNameSize = 256,
    kUpdTagSize = 64,
};

// One release file as the service lists it.
struct UpdAsset {
    char url[kUpdUrlSize];
    int64_t size;
    char sha[kUpdSha256HexSize];  // empty when no SHA-256 is listed
};

namespace updnet {

// The value of member `key` of the object at `obj` (white space skipped), or null. The scan never
// passes the text's terminator and refuses nesting deeper than it reads.
const char *js_get(const char *obj, const char *key);
// The string at `p` into `out`, escapes decoded, cut character by character; 0 when none starts.
int js_string(const char *p, char *out, size_t size);
// The asset called `name` of the reply's "assets", cleared when there is none.
void js_asset(const char *json, const char *name, UpdAsset *out);

// Fetches `url` (https; http to the loopback address in test programs only) into the file
// `path`, or into a new zero-terminated buffer `*mem` (freed by the caller) of at most `max` bytes
// with the terminator. A file is stopped past `max` bytes when `max` is not 0. 1 on success.
int http_get(const char *url, int json, const char *path, char **mem, size_t *memLen, size_t max);
// Whether http_get would open `url` at all.
bool UrlAllowed(const char *url);

// The 64 signature bytes of a detached signature file's text: leading white space, 128 hex digits,
// then no further hex digit. 0 when the text is anything else.
int SignatureFromText(const char *text, uint8_t *sig);
// The release public key built into the program (a test program's service key once trusted); 0
// when there is none (or it is all zero).
int ReleaseKey(uint8_t *key);

// Test programs only (the fake release service, tests/support/release_service.cpp, and the test
// game program): trust `keyHex` (64 hex digits) in place of the built-in release key, and fetch
// plain http from 127.0.0.1 and [::1] too. Null or anything but a key goes back to the built-in
// rules (0). The game and the setup program never call it, so they carry no test key.
int TrustTestService(const char *keyHex);
// Whether a test program's service is trusted.
bool TestService();

// Tests: the address the route document is fetched from in place of the hosting service's (null:
// the built-in one again).
void SetRouteBaseForTest(const char *base);

// True once the threads are asked to stop (shutdown, test reset): transfers end early.
bool Stopping();

}  // namespace updnet
