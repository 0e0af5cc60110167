// Texture relocation, uploads and run-time palettes.
#include "gfx/tex.h"

#include <cstring>

// Start-up data, which the start-up list refills with these same words: cnt 2 with DIRECT 2, a
// GIF tag of NLOOP 1 EOP A+D, then BITBLTBUF. Held here too so that a data set whose list leaves
// it out still uploads textures instead of ending every frame's chain at the first upload.
TexBltPacket gTexBltPacket = {{{{Dma_Tag(kDmaTagCnt, 2, 0), Vif_Pair(kVifCodeNop, kVifCodeDirect | 2)}}},
                              {{{Gif_Tag(1, 1, 0, 1), kGifAd}}},
                              0,
                              kGsBitbltbuf};

namespace {
// One block: the template naming the destination, then a reference to the block itself.
void SendBlock(u32 bltWord, int base, GAddr block, u32 size) {
    gTexBltPacket.bitbltbuf = static_cast<u64>(static_cast<u32>(base) & 0x3FFF) << 32 |
                              static_cast<u64>(bltWord & 0xFFFF) << 48;
    Dma_AddData(&gTexBltPacket, sizeof gTexBltPacket);
    Dma_AddRef(block, static_cast<int>(size));
}

void SendPixels(const TexEntry *e, int tbp) { SendBlock(e->pixBlt, tbp, e->pix, e->pixSize); }
void SendClut(const TexEntry *e, int cbp) { SendBlock(e->clutBlt, cbp, e->clut, e->clutSize); }
}  // namespace

void Res_RelocateOffsets(GAddr *out, GAddr base, TexFile *file) {
    *out = Port_Addr(file);
    file->ent = base + 4 * file->entOfs;
    TexEntry *e = Port_Ptr<TexEntry>(file->ent);
    for (u32 i = 0; i < file->count; i++) {
        if (e[i].pixOfs) e[i].pix = base + 4 * e[i].pixOfs;
        if (e[i].clutOfs) e[i].clut = base + 4 * e[i].clutOfs;
    }
}

TexEntry *TexFile_Entry(const TexFile *file, int index) {
    // A damaged file or a wrong index must not send a reference to arbitrary memory.
    if (!file || !file->ent || index < 0 || static_cast<u32>(index) >= file->count) return nullptr;
    return Port_Ptr<TexEntry>(file->ent) + index;
}

void Tex_UploadPixels(const TexEntry *entry, int tbp) {
    if (entry->pixOfs) SendPixels(entry, tbp);
}

void Tex_UploadClut(const TexEntry *entry, int cbp) {
    if (entry->clutOfs) SendClut(entry, cbp);
}

void Tex_Upload(const TexEntry *entry, int tbp, int cbp) {
    if (tbp >= 0 && entry->pixOfs) SendPixels(entry, tbp);
    if (cbp >= 0 && entry->clutOfs) SendClut(entry, cbp);
}

void TexFile_UploadOne(const TexFile *file, int index, int tbp, int cbp) {
    if (const TexEntry *e = TexFile_Entry(file, index)) Tex_Upload(e, tbp, cbp);
}

void TexFile_UploadAt(const TexFile *file, int index, int tbp, int cbp) {
    const TexEntry *e = TexFile_Entry(file, index);
    if (!e) return;
    if (e->pixSize && e->pixOfs) SendPixels(e, tbp + static_cast<int>(e->tbpOfs));
    if (e->clutSize && e->clutOfs) SendClut(e, cbp + static_cast<int>(e->cbpOfs));
}

void TexFile_UploadAll(const TexFile *file, int tbp, int cbp) {
    for (u32 i = 0; i < file->count; i++) TexFile_UploadAt(file, static_cast<int>(i), tbp, cbp);
}

void TexFile_UploadRange(const TexFile *file, int first, int n, int tbp, int cbp) {
    for (int i = first; i < first + n; i++) {
        const TexEntry *e = TexFile_Entry(file, i);
        if (!e) continue;
        if (tbp >= 0 && e->pixOfs) SendPixels(e, tbp + static_cast<int>(e->tbpOfs));
        if (cbp >= 0 && e->clutOfs) SendClut(e, cbp + static_cast<int>(e->cbpOfs));
    }
}

void TexFile_UploadPacked(const TexFile *file, int tbp, int cbp) {
    TexFile_UploadRangePacked(file, 0, static_cast<int>(file->count), tbp, cbp);
}

void TexFile_UploadRangePacked(const TexFile *file, int first, int n, int tbp, int cbp) {
    for (u32 i = 0; i < file->count; i++) {
        const TexEntry *e = TexFile_Entry(file, static_cast<int>(i));
        int idx = static_cast<int>(i);
        if (idx >= first && idx < first + n) {
            if (e->pixOfs) SendPixels(e, tbp);
            if (e->clutOfs) SendClut(e, cbp);
        }
        tbp += static_cast<int>(e->tbpStep);
        cbp += static_cast<int>(e->cbpStep);
    }
}

GfxClutWork *GfxClut_InitPacket(GfxClutWork *work, int cbp) {
    memset(work, 0, sizeof *work);
    GsQword *p = work->packet;
    p[0].w[3] = kVifCodeDirect | 72;
    p[1].d[0] = Gif_Tag(4, 1, 0, 1);
    p[1].d[1] = kGifAd;
    p[2].d[0] = static_cast<u64>(static_cast<u32>(cbp) & 0x3FFF) << 32;
    p[2].d[1] = kGsBitbltbuf;
    p[3].d[1] = kGsTrxpos;
    p[4].d[0] = 0x0000001000000010ull;
    p[4].d[1] = kGsTrxreg;
    p[5].d[1] = kGsTrxdir;
    p[6].d[0] = Gif_Tag(64, 1, 2, 0);
    work->clut = Port_Addr(&p[7]);
    p[71].d[0] = Gif_Tag(1, 1, 0, 1);
    p[71].d[1] = kGifAd;
    p[72].d[1] = kGsTexflush;
    work->ref[0] = 0x30000049;
    work->ref[1] = Port_Addr(p);
    work->end[0] = 0x70000000;
    work->cbp = static_cast<u16>(cbp);
    return work;
}

int Tex_Log2Size(int size) {
    switch (size) {
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    case 64: return 6;
    case 112:
    case 128: return 7;
    case 224:
    case 256: return 8;
    case 448:
    case 512: return 9;
    case 640: return 10;
    default: return 1;
    }
}

namespace {
struct TexChunk {
    u64 tag;
    s32 next;  // bytes of this chunk's data when another chunk follows; 0 on the last
    s32 size;  // bytes of the last chunk's data
};
static_assert(sizeof(TexChunk) == 16);

// Chunk walks stop here: a damaged `next` must not run through all of memory.
constexpr int kMaxChunks = 65536;

u8 *NextChunk(u8 *chunk) {
    s32 next = reinterpret_cast<TexChunk *>(chunk)->next;
    return next > 0 ? chunk + 16 + next : nullptr;
}

// Writes one tag per chunk from `from` to the last chunk into `list`.
void WriteTags(u8 *from, u32 *list) {
    u8 *c = from;
    for (int i = 0; c && i < kMaxChunks; i++) {
        const TexChunk *h = reinterpret_cast<TexChunk *>(c);
        u32 *item = list + 4 * i;
        item[0] = static_cast<u32>(h->next ? h->next : h->size);
        item[1] = Port_Addr(c + 16);
        memcpy(&item[2], &h->tag, 8);
        c = NextChunk(c);
    }
}

// The tag list's place: behind the last chunk's data, on a multiple of 64.
u32 *ListBase(u8 *data) {
    u8 *c = data;
    for (int i = 0; i < kMaxChunks; i++) {
        u8 *n = NextChunk(c);
        if (!n) break;
        c = n;
    }
    const TexChunk *last = reinterpret_cast<TexChunk *>(c);
    u32 end = static_cast<u32>(c - data) + 16 + static_cast<u32>(last->size > 0 ? last->size : 0);
    return reinterpret_cast<u32 *>(data + ((end + 63) & ~63u));
}
}  // namespace

void TexChain_Build(void *data) {
    u8 *d = static_cast<u8 *>(data);
    WriteTags(d, ListBase(d));
}

void TexChain_BuildAt(void *data) { TexChain_Build(data); }

void TexChain_BuildPair(void *data, int index) {
    u8 *d = static_cast<u8 *>(data);
    u8 *c = d;
    for (int i = 0; i < 2 * index && i < kMaxChunks; i++) {
        u8 *n = NextChunk(c);
        if (!n) break;
        c = n;
    }
    WriteTags(c, ListBase(d) + 8 * index);
}

void TexChain_BuildPairs(void *data, int n) {
    if (n > 0) TexChain_BuildPair(data, 0);
}

void TexChain_AddCbp(const u32 *list, int n, int add) {
    for (int i = 0; i < n; i++) {
        TexEntry *e = Port_Ptr<TexEntry>(list[4 * i + 1]);
        if (e) e->cbpOfs += static_cast<u32>(add);
    }
}
