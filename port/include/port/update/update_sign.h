// Release version texts, SHA-256 and hex: the small unit both programs carry (the game's release
// check and the setup program's file checks), so both read versions and digests alike.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    kUpdVersionParts = 4,      // dot-separated numbers of a version text
    kUpdVersionFields = 6,     // UpdateVer_Parse fills: the four parts, revision, patch
    kUpdSha256Bytes = 32,
    kUpdSha256HexSize = 65,    // 64 digits and the terminator
    kUpdSha256Block = 64,
};

// Exactly 2n hex digits (either case) into n bytes; 1 only when the character after them is not
// a hex digit too. 0 for a null text, a non-hex digit within the 2n, or a longer run.
int Upd_HexBytes(const char *hex, uint8_t *out, size_t n);

// Non-zero when `text` is a release version text ("[v]N.N[.N[.N]][(-| )RN[.N]]"); fills
// kUpdVersionFields numbers (parts left out are 0; the legacy 0.1.39.2 and .3 read as 0.1.39.1
// revision 1 and 2). `parts` may be null; on failure it is all 0.
int UpdateVer_Parse(const char *text, int *parts);
// -1, 0 or 1 as `a` is older, equal or newer than `b`; -2 when either is not a version text.
int UpdateVer_Compare(const char *a, const char *b);
// The version as players see it ("0.1.39.6-R1.3" is "0.1.39.6 R1 1.2"); a text that is not a
// version is shown as it is. Cut to `size` (terminator included).
void UpdateVer_Display(const char *text, char *out, size_t size);

struct UpdSha256 {
    uint32_t h[8];
    uint64_t bytes;
    uint8_t block[kUpdSha256Block];
    size_t used;
};
void UpdSha256_Init(UpdSha256 *s);
void UpdSha256_Add(UpdSha256 *s, const void *data, size_t size);
// Writes the 32-byte digest; the state must be initialised again before further use.
void UpdSha256_End(UpdSha256 *s, uint8_t *out);
// SHA-256 of the bytes as 64 lower-case hex digits and a terminator (`hex`: 65 bytes).
void UpdSha256_Hex(const void *data, size_t size, char *hex);
// The digest of a file's contents; 1 on success, 0 with `hex` empty when it cannot be read.
// One thread at a time: the read buffer is shared.
int UpdSha256_File(const char *path, char *hex);
