// Request signing of the matchmaking client: SHA-256, HMAC-SHA256, the canonical text a signature
// covers, and a self test printing known answers. This build carries no signing key: requests go
// out unsigned.
#pragma once
#include <cstddef>

#include "port/core/types.h"

void Sign_Sha256(const void *msg, size_t len, u8 out[32]);
// HMAC-SHA256; a key longer than 64 bytes is hashed first.
void Sign_Hmac256(const void *key, size_t keyLen, const void *msg, size_t len, u8 out[32]);
// "QOR-SIGN-1", method, path, release, time in seconds and the hex SHA-256 of the body (without its
// NUL), one a line. Returns the text's length when it fits in `size` with its NUL, else 0.
int Sign_Canonical(const char *method, const char *path, int release, long long when, const char *body, char *out,
                   int size);
// Whether a signing key is configured: never in this build.
int Sign_HasKey();
// Signs one request into sig (65 bytes: hex and NUL); 0 and nothing written without a key.
int Sign_Request(const char *method, const char *path, int release, long long when, const char *body, char *sig);
// The four known-answer lines on standard output.
void Sign_SelfTest();
