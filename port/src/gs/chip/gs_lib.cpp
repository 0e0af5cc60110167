// Console GS library calls on top of the emulated GS: double-buffer set-up and swap.
#include "port/console/sce_gs.h"

#include <cstring>

#include "port/console/dma_channel.h"
#include "port/gs/gs_regs.h"

// Builds the register packets of a double-buffered display and sends the one in use.
// sceGsSetDefDBuff zeroes the caller's block and has FillBuffer write one packet per buffer;
// sceGsSwapDBuff then sends the chosen packet through sceGsPutDrawEnv and records its frame page
// in gGsMainFbp. That page stays -1 until the first swap, which the screenshot code takes as no
// known main picture.
int gGsMainFbp = -1;

namespace {
void FillBuffer(u64 *giftag, sceGsDrawEnv1 *env, sceGsClear *clr, int page, int zpage, int psm, int w, int h,
                int ztest, int zpsm, int clear) {
    GsGifTag tag;
    // Eight register writes set up the environment and six more clear the picture. The clear block
    // is always filled, but only a count of 14 sends it.
    tag.set_nloop(clear ? 14 : 8).set_eop(1).set_flg(0).set_nreg(1);
    giftag[0] = tag.raw;
    giftag[1] = 0xE;  // one A+D descriptor

    // Coordinates carry 4 fraction bits and the picture is centred on 0x8000: w = 640 gives 0x8000
    // - 320 * 16 = 0x6C00.
    u32 ofx = static_cast<u32>(0x8000 - (w / 2) * 16), ofy = static_cast<u32>(0x8000 - (h / 2) * 16);
    GsTest test;
    if (ztest) test.set_zte(1).set_ztst(static_cast<u64>(ztest) & 3);

    env->frame1 = GsFrame{}.set_fbp(static_cast<u64>(page)).set_psm(static_cast<u64>(psm))
                      .set_fbw(static_cast<u64>((w + 63) / 64)).raw;
    env->frame1addr = kGsFrame_1;
    env->zbuf1 = GsZbuf{}.set_zbp(static_cast<u64>(zpage)).set_psm(static_cast<u64>(zpsm % 16))
                     .set_zmsk(ztest == 0).raw;
    env->zbuf1addr = kGsZbuf_1;
    env->xyoffset1 = GsXyoffset{}.set_ofx(ofx).set_ofy(ofy).raw;
    env->xyoffset1addr = kGsXyoffset_1;
    env->scissor1 = GsScissor{}.set_scax0(0).set_scax1(static_cast<u64>(w - 1)).set_scay0(0)
                        .set_scay1(static_cast<u64>(h - 1)).raw;
    env->scissor1addr = kGsScissor_1;
    env->prmodecont = 1;
    env->prmodecontaddr = kGsPrmodecont;
    env->colclamp = 1;
    env->colclampaddr = kGsColclamp;
    env->dthe = (psm >> 1) & 1;  // dithering for the 16-bit formats
    env->dtheaddr = kGsDthe;
    env->test1 = test.raw;
    env->test1addr = kGsTest_1;

    clr->testa = GsTest{}.set_zte(1).set_ztst(1).raw;  // depth test ALWAYS while clearing
    clr->testaaddr = kGsTest_1;
    clr->prim = 6;  // sprite
    clr->primaddr = kGsPrim;
    clr->rgbaq = 0;
    clr->rgbaqaddr = kGsRgbaq;
    clr->xyz2a = GsXyz{}.set_x(ofx).set_y(ofy).raw;
    clr->xyz2aaddr = kGsXyz2;
    clr->xyz2b = GsXyz{}.set_x(static_cast<u64>((w / 2) * 16 + 0x8000)).set_y(static_cast<u64>((h / 2) * 16 + 0x8000)).raw;
    clr->xyz2baddr = kGsXyz2;
    clr->testb = test.raw;
    clr->testbaddr = kGsTest_1;
}
}  // namespace

extern "C" int sceGsSetDefDBuff(sceGsDBuff *db, short psm, short w, short h, short ztest, short zpsm, short clear) {
    memset(db, 0, sizeof *db);
    int bytes = (psm & 2) ? 2 : 4;
    // Rounded up to 8 KiB pages: 512 x 448 at 4 bytes gives 112, so the second buffer starts at
    // page 112 and the shared depth buffer at 224.
    int pages = (w * h * bytes + 8191) / 8192;
    FillBuffer(db->giftag0, &db->draw0, &db->clear0, 0, 2 * pages, psm, w, h, ztest, zpsm, clear);
    FillBuffer(db->giftag1, &db->draw1, &db->clear1, pages, 2 * pages, psm, w, h, ztest, zpsm, clear);
    return 0;
}

extern "C" int sceGsPutDrawEnv(void *giftag) {
    u64 lo;
    memcpy(&lo, giftag, 8);
    // The extra quadword is the GIF tag itself.
    Port_DmaGifSend(Port_Addr(giftag), static_cast<u32>(GsGifTag{lo}.nloop()) + 1);
    return 0;
}

extern "C" int sceGsSwapDBuff(sceGsDBuff *db, int id) {
    const sceGsDrawEnv1 &env = (id & 1) ? db->draw1 : db->draw0;
    gGsMainFbp = static_cast<int>(GsFrame{env.frame1}.fbp());
    sceGsPutDrawEnv((id & 1) ? db->giftag1 : db->giftag0);
    return 0;
}
