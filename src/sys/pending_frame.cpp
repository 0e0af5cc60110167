// Placeholders for what frame begin and end, fades and sprites need of modules not built yet.
// Each does the least its callers rely on; the real module's definition wins.
#include "sys/pending_frame.h"

#include <cstring>

#include "port/gs_entry.h"
#include "sys/gs_dbuff.h"

#define PENDING __attribute__((weak))

PENDING void BtlObj_RebuildTable() {}
PENDING void PortMko_SpecDraw(s32) {}
PENDING void PortQuit_Draw(s32) {}
PENDING void FontIcon_Tick(int) {}
PENDING void LipSync_Clear() {}
PENDING int Dbg_ProfColor(int, int) { return 0; }
PENDING void PadWatch_Update() {}
PENDING void PadWatch_Draw() {}

// The sound processor's DMA: the copy is done at once.
extern "C" PENDING int sceSifSetDma(SifDmaData *requests, int count) {
    for (int i = 0; i < count; i++) {
        const SifDmaData &r = requests[i];
        if (r.data && r.addr && r.size > 0) memcpy(Port_Ptr(r.addr), Port_Ptr(r.data), static_cast<size_t>(r.size));
    }
    return 1;
}

// The console GS library's double-buffer calls, as the frame relies on them: the records are
// filled for a w x h double buffer, and the environments go straight to the GIF entry.
namespace {
constexpr u64 kAd = 0xE;

u64 GifTag(u32 nloop) { return nloop | 1ull << 15 | 1ull << 60; }

void FillDrawEnv(sceGsDrawEnv1 *d, u32 page, u32 zpage, short psm, short w, short h, short ztest, short zpsm) {
    u64 ofx = static_cast<u64>(2048 - w / 2) << 4, ofy = static_cast<u64>(2048 - h / 2) << 4;
    u64 test = ztest == 0 ? 0 : (1ull << 16 | static_cast<u64>(ztest & 3) << 17);
    d->frame1 = {page | static_cast<u64>(psm) << 24 | static_cast<u64>((w + 63) / 64) << 16, 0x4C};
    d->zbuf1 = {zpage | static_cast<u64>(zpsm & 0xF) << 24 | static_cast<u64>(ztest == 0) << 32, 0x4E};
    d->xyoffset1 = {ofx | ofy << 32, 0x18};
    d->scissor1 = {static_cast<u64>(w - 1) << 16 | static_cast<u64>(h - 1) << 48, 0x40};
    d->prmodecont = {1, 0x1A};
    d->colclamp = {1, 0x46};
    d->dthe = {static_cast<u64>((psm >> 1) & 1), 0x45};
    d->test1 = {test, 0x47};
}

void FillClear(sceGsClear *c, const sceGsDrawEnv1 &d, short w, short h) {
    u64 x0 = d.xyoffset1.data & 0xFFFF, y0 = (d.xyoffset1.data >> 32) & 0xFFFF;
    c->testa = {0x30000, 0x47};
    c->prim = {6, 0x00};
    c->rgbaq = {0, 0x01};
    c->xyz2a = {x0 | y0 << 16, 0x05};
    c->xyz2b = {(x0 + static_cast<u64>(w) * 16) | (y0 + static_cast<u64>(h) * 16) << 16, 0x05};
    c->testb = {d.test1.data, 0x47};
}

void Send(const sceGsGifTag *tag) { Port_GsGifChannel(Port_Addr(tag), static_cast<u32>(tag->tag & 0x7FFF) + 1, 0); }
}  // namespace

extern "C" {
PENDING int sceGsSetDefDBuff(sceGsDBuff *db, short psm, short w, short h, short ztest, short zpsm, short clear) {
    memset(db, 0, sizeof *db);
    u32 bpp = (psm & 2) ? 2 : 4;
    u32 pages = (static_cast<u32>(w) * static_cast<u32>(h) * bpp + 8191) / 8192;
    u64 tag = GifTag(clear ? 14 : 8);
    db->giftag0 = {tag, kAd};
    db->giftag1 = {tag, kAd};
    FillDrawEnv(&db->draw0, 0, 2 * pages, psm, w, h, ztest, zpsm);
    FillDrawEnv(&db->draw1, pages, 2 * pages, psm, w, h, ztest, zpsm);
    FillClear(&db->clear0, db->draw0, w, h);
    FillClear(&db->clear1, db->draw1, w, h);
    return 0;
}

PENDING int sceGsPutDrawEnv(sceGsGifTag *giftag) {
    Send(giftag);
    return 0;
}

PENDING int sceGsSwapDBuff(sceGsDBuff *db, int id) {
    Send((id & 1) ? &db->giftag1 : &db->giftag0);
    return 0;
}
}

