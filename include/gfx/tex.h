// Texture files, their relocation after loading, and texel and palette uploads into the frame's
// packet chain (a register packet naming the destination, then a DMA reference to the block).
#pragma once
#include "gfx/dma.h"
#include "port/core/types.h"

// One texture of a texture file. Offsets are in 32-bit words from the file's base.
struct TexEntry {
    u32 pixOfs;   // texel block, 0 = none
    u32 clutOfs;  // palette block, 0 = none
    u32 pixSize;  // bytes
    u32 clutSize;
    u32 tbpStep;  // texel base units the texels take in the packed layout
    u32 cbpStep;
    u32 pixBlt;   // transfer word: destination buffer width (low byte), pixel format (next byte)
    u32 clutBlt;
    u32 tbpOfs;   // base offsets of the fixed-offset layout
    u32 cbpOfs;
    u32 unk28[2];
    u64 tex0;     // the TEX0 value to draw with
    GAddr pix;    // set by relocation
    GAddr clut;
};
static_assert(sizeof(TexEntry) == 64);
static_assert(offsetof(TexEntry, tex0) == 48 && offsetof(TexEntry, pix) == 56);

struct TexFile {
    u32 count;
    u32 entOfs;   // word offset of the entry table
    u32 unk8[2];
    GAddr ent;    // set by relocation: the entry table
};
static_assert(offsetof(TexFile, ent) == 16);

// The upload template (game data): a DMA tag with its VIF codes, a GIF tag and one A+D write
// of BITBLTBUF.
struct TexBltPacket {
    GsQword tag;
    GsQword gif;
    u64 bitbltbuf;
    u64 reg;
};
static_assert(sizeof(TexBltPacket) == 48);

// A 256-colour palette built at run time with its own upload packet.
struct alignas(16) GfxClutWork {
    GsQword packet[73];
    GAddr clut;  // the 256 colours inside `packet`
    u32 ref[4];  // ref tag to `packet` (QWC 73), for the user's chain
    u32 end[4];  // end tag
    u16 cbp;
    u8 spare[10];
};
static_assert(sizeof(GfxClutWork) == 1216);
static_assert(offsetof(GfxClutWork, ref) == 1172 && offsetof(GfxClutWork, cbp) == 1204);

// Start-up data.
extern TexBltPacket gTexBltPacket;

void Res_RelocateOffsets(GAddr *out, GAddr base, TexFile *file);

// Entry `index` of a relocated file, or null when the file has no such entry.
TexEntry *TexFile_Entry(const TexFile *file, int index);

void Tex_UploadPixels(const TexEntry *entry, int tbp);
void Tex_UploadClut(const TexEntry *entry, int cbp);
void Tex_Upload(const TexEntry *entry, int tbp, int cbp);
void TexFile_UploadOne(const TexFile *file, int index, int tbp, int cbp);
void TexFile_UploadAt(const TexFile *file, int index, int tbp, int cbp);
void TexFile_UploadAll(const TexFile *file, int tbp, int cbp);
void TexFile_UploadRange(const TexFile *file, int first, int n, int tbp, int cbp);
void TexFile_UploadPacked(const TexFile *file, int tbp, int cbp);
void TexFile_UploadRangePacked(const TexFile *file, int first, int n, int tbp, int cbp);

GfxClutWork *GfxClut_InitPacket(GfxClutWork *work, int cbp);

int Tex_Log2Size(int size);

// Chunked texture data: DMA tag lists over its chunks (nothing calls these at present).
void TexChain_Build(void *data);
void TexChain_BuildAt(void *data);
void TexChain_BuildPair(void *data, int index);
void TexChain_BuildPairs(void *data, int n);
void TexChain_AddCbp(const u32 *list, int n, int add);
