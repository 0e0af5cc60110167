// Texture packs: replacement images for the game's textures, found by a hash of their content
// and read on a worker thread. The texture cache asks for them when it makes a texture.
#pragma once
#include "port/types.h"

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

// Members indexed (0: no pack; nothing is ever looked up).
int TexPack_Count();
// Entry id of the replacement for a texture, or -1; maxAlpha: 255, or for palette textures the
// largest alpha among the palette entries the texture uses.
int TexPack_Lookup(u32 tbp, u32 tbw, u32 psm, u32 tw, u32 th, u32 tcc, u32 cbp, u32 cpsm, u32 *maxAlpha);
// 1 with `image` filled, 0 while it is being read, -1 for a bad id or an image that failed.
int TexPack_Get(int id, TexPackImage *image);
