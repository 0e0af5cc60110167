// Release verification and the must-update state that online play asks of the self-update: hex
// and version texts, Ed25519 signatures, SHA-256 digests and the flag that blocks online play
// until a newer release is installed. Callable from any thread.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    kUpdVersionParts = 4,      // dot-separated numbers of a version text
    kUpdVersionFields = 6,     // UpdateVer_Parse fills: the four parts, release, patch
    kUpdSignatureBytes = 64,   // Ed25519
    kUpdPublicKeyBytes = 32,
    kUpdSha256HexSize = 65,    // 64 digits and the terminator
};

// Exactly 2n hex digits (either case) into n bytes; 1 only when the character after them is not
// a hex digit too. 0 for a null text, a non-hex digit within the 2n, or a longer run.
int Upd_HexBytes(const char *hex, uint8_t *out, size_t n);
// 1 when the 64-byte `sig` is a valid Ed25519 signature of `msg` under the 32-byte `pub`.
int UpdCrypto_Check(const uint8_t *sig, const uint8_t *pub, const uint8_t *msg, size_t size);
// SHA-256 of the bytes as 64 lower-case hex digits and a terminator (`hex`: 65 bytes).
void UpdSha256_Hex(const void *data, size_t size, char *hex);

// -1, 0 or 1 as `a` is lower, equal or higher than `b` ("0.1.39.6-R3.7"); -2 when either is not
// a version text.
int UpdateVer_Compare(const char *a, const char *b);
// Non-zero when `text` is a release version text; fills kUpdVersionFields numbers (parts left
// out are 0). `parts` may be null.
int UpdateVer_Parse(const char *text, int *parts);

// The must-update-before-online-play flag.
int Update_OnlineRequired();
// Stores the flag (normalised to 0 or 1) and returns its previous value.
int Update_SetOnlineRequired(int required);
// 1 while a required update blocks new online sessions.
int Update_BlocksOnline();
// The text online screens show while the flag blocks them.
const char *Update_OnlineNote();
// Fetches the signed route document into `out`; non-zero on success.
int Update_FetchOnlineRoute(char *out, size_t capacity);

// This program's release version text.
inline constexpr const char *kUpdProgramVersion = "0.1.39.6-R3.7";
