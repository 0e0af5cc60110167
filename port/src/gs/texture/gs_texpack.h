// Texture packs: replacement images for the game's textures, found by a hash of their content
// and read on a worker thread. The texture cache asks for them when it makes a texture.
//
// Member names (pack makers follow them): TEX-FMT.png or TEX-CLUT-FMT.dds (extension in any case),
// each field 1 to 16 hexadecimal digits, the whole
// name longer than 8 characters. TEX is XXH3-64 of the texture's 256-byte blocks in row
// order, CLUT XXH3-64 of the palette entries the texture uses (or of the whole palette), FMT is
// PSM | log2(w) << 6 | log2(h) << 10 | TCC << 14.
#pragma once
#include <cstddef>

#include "port/core/types.h"

// A decoded replacement (fields in this order). All levels live in `file`, owned by the pack
// index; valid until the requesting thread's next TexPack_Get.
struct TexPackImage {
    u8 *file;
    u32 w, h;    // level 0
    int format;  // GsTexFormat
    int levels;  // 1 to 14
    u8 *data[14];
    u32 bytes[14];
};

// Finds and indexes the pack (at the renderer's first start-up; later calls do nothing); prints one
// summary line.
void TexPack_Init();
// Members indexed (0: no pack; nothing is ever looked up).
int TexPack_Count();
// Entry id of the replacement for a texture, or -1; maxAlpha: 255, or for palette textures the
// largest alpha among the palette entries the texture uses.
int TexPack_Lookup(u32 tbp, u32 tbw, u32 psm, u32 tw, u32 th, u32 tcc, u32 cbp, u32 cpsm, u32 *maxAlpha);
// 1 with `image` filled, 0 while it is being read, -1 for a bad id or an image that failed.
int TexPack_Get(int id, TexPackImage *image);
// The member's path ("<archive>!/<folder>/<name>" inside a ZIP), or null for a bad id.
const char *TexPack_Path(int id);

// The readers, over bytes in memory (tests, fuzz targets, benchmark).
struct TexPackName {
    u64 tex, clut;
    u32 bits;
    int pal;
};
// A member's base name: true when it follows the naming rule.
bool TexPack_ParseName(const char *name, size_t len, TexPackName *out);
// DDS: takes `file` (malloc'd, `size` bytes) and keeps it as the image's buffer; on failure frees
// it. 1 on success.
int TexPack_DecodeDds(u8 *file, size_t size, TexPackImage *im);
// PNG to RGBA8 with a full box-filtered mip chain in one buffer. 1 on success.
int TexPack_DecodePng(const u8 *bytes, size_t size, TexPackImage *im);
void TexPack_FreeImage(TexPackImage *im);

// Largest member read (uncompressed) and largest picture side.
constexpr u64 kTexPackMaxMember = 128ull << 20;
constexpr u32 kTexPackMaxSide = 8192;
// Folders below the pack root that are walked at most.
constexpr int kTexPackMaxDepth = 16;

// Tests and fuzz targets: a pack made of one ZIP archive held in memory (name used in paths);
// the index is built as TexPack_Init builds it. Returns the members indexed.
int TexPack_InitFromZipBytesForTest(const u8 *data, size_t size, const char *name);
// Stops the reader, frees every image and archive, forgets the index.
void TexPack_ResetForTest();
