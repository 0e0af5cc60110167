// Readers of the USA disc's menu archives (installed under the data root): the archive files, their
// offset tables, byte-pair packed screens and indexed textures decoded to RGBA. Every call works in
// a read context of its own that owns every block it allocates and keeps the first failure message.
// Private to the menu text layer (its workers, the art swap); tests, fuzz targets and benchmarks
// see it through port/src.
#pragma once
#include <cstddef>

#include "port/core/types.h"

constexpr int kMlFileCount = 12;
constexpr int kMlScreenCache = 32;
constexpr u64 kMlFileMax = 64ull << 20;        // an archive file, an unpacked screen or member
constexpr u64 kMlCtxBytesMax = 384ull << 20;   // all blocks of one context together
constexpr int kMlWhyLen = 240;
constexpr int kMlSideMax = 512;
constexpr u32 kMlGsBytes = 1u << 20;           // GS memory the menus use
constexpr u32 kMlGsWordMax = 0x3FFFF;
constexpr u32 kMlPsmT8 = 19;
constexpr u32 kMlPsmT4 = 20;
constexpr int kMlTableMax = 16384;
constexpr int kMlBattleFile = 5;               // battle lettering: screens stored, not packed

struct MlBuf {
    const u8 *p;
    size_t n;
};

struct MlTex {
    u8 *rgba;  // owned by the context that decoded it
    int w, h;
    u64 hash;
};

// One archive file the reader knows: its number, its size and the CRC-32 of the released file.
// The CRC values are data slots; a slot left unknown checks the size only.
struct MlFile {
    int number;
    u32 size;
    u32 crc;
    bool crcKnown;
};
const MlFile &ml_file(int slot);
int ml_slot_of(int fileNumber);  // -1 when the file is not one of the twelve
// Tests: fill a slot's size and CRC (size 0 keeps the released size).
void ml_set_file_for_test(int slot, u32 size, u32 crc, bool crcKnown);
void ml_reset_files_for_test();

struct MlScreen {
    int file, screen;
    MlBuf buf;
};

struct MlCtx {
    void **allocs;
    size_t *sizes;
    int nAllocs, capAllocs;
    u64 bytes, cap;  // bytes held now, and the most the context may hold
    char why[kMlWhyLen];
    MlBuf file[kMlFileCount];
    MlScreen screen[kMlScreenCache];
    int nScreens;
    u32 gsW, gsH, gsBw;  // the last texture's upload (gsW 0: none)
    s32 *map;  // per texel: source byte x 2 + 1 for the high nibble
};

// A zeroed context (null when memory is short); ml_ctx_free frees it with every block it owns.
MlCtx *ml_ctx_new();
void ml_ctx_free(MlCtx *ctx);

void *ml_alloc(MlCtx *ctx, u64 size);
// Frees a block the context owns before the context ends (a refusal keeps nothing).
void ml_drop(MlCtx *ctx, void *block);
int ml_fail(MlCtx *ctx, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

bool ml_get32(const u8 *p, size_t n, u64 at, u32 *out);
bool ml_get64(const u8 *p, size_t n, u64 at, u64 *out);
u64 ml_fnv(const u8 *p, size_t n);

int ml_read_one(MlCtx *ctx, const char *root, int slot, int anyDisc);
int ml_screen(MlCtx *ctx, int fileNumber, int screenNumber, MlBuf *out);
long ml_unpack_bytes(const u8 *in, size_t n, u8 *out, size_t cap);
// Slice reading of entry `index` (from 1); false after recording a failure.
bool ml_slice(MlCtx *ctx, MlBuf data, int index, MlBuf *out);
int ml_table_count(const u8 *p, size_t n);
MlBuf ml_part(const u8 *p, size_t n, int index);
u8 *ml_member(const u8 *p, size_t n, int raw, size_t *outLen);

int ml_entry_width(const u8 *p, size_t n, int index, int *width);
int ml_is_texture_file(const u8 *p, size_t n);
int ml_texture_palette(MlCtx *ctx, const u8 *p, size_t n, int index, int palette, MlTex *out);
