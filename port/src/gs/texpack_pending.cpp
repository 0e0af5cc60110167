// Placeholders of the texture packs until they are built: no pack, so nothing is replaced.
#include "gs_texpack.h"
#include "port/pending.h"

PENDING int TexPack_Count() { return 0; }
PENDING int TexPack_Lookup(u32, u32, u32, u32, u32, u32, u32, u32, u32 *maxAlpha) {
    *maxAlpha = 255;
    return -1;
}
PENDING int TexPack_Get(int, TexPackImage *) { return -1; }
