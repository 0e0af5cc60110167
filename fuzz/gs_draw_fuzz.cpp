// GS packets through the GIF channel into the GPU draw layer over a back end that makes nothing
// but handles: register values from game memory choose targets, textures, pipelines and
// vertices. Flag bit 0 picks chain mode; bit 1 makes every pipeline with blending fail; bit 2
// leaves no upload slot; bits 3-4 pick the shown page (none, 0, 112, 511).
// Properties: every ordinary record has a pipeline the back end made for it, a target in the
// table, and its vertices inside the list; date regions stay inside the target square.
#include <vector>

#include "gs/draw/gs_draw.h"
#include "gs_chain_fuzz.h"
#include "port/console/sce_gs.h"

namespace {
u8 sFlags;
GsTex sNextTex;
std::vector<u32> sKeys;

GsTex TexCreate(u32, u32, int, int) { return ++sNextTex; }
int TexUpload(GsTex, int, u32, u32, int, void *pixels, u32) {
    free(pixels);
    return 1;
}
int PipeGet(u32 key) {
    if ((sFlags & 2) && (key & kPipeBlend)) return -1;
    sKeys.push_back(key);
    return static_cast<int>(sKeys.size() - 1);
}
u8 sPicture[512 * 448 * 4];  // read-back target, kept across inputs (a large block per input is slow)
int Read(int, u8 *rgba) {
    rgba[0] = rgba[512 * 448 * 4 - 1] = 0;
    return 1;
}
const GsBackend kBackend = {
    "fuzz",
    [] { return 1; },
    [](GsDrawList &) {},
    [] {},
    [] { return GsTex{0xFFFF}; },
    TexCreate,
    TexUpload,
    [](GsTex) {},
    [] { return (sFlags & 4) ? 0 : 1 << 20; },
    [](int) {},
    [](int) {},
    [](int s) { return GsTex(0x10000 + s); },
    [](int s) { return GsTex(0x20000 + s); },
    [](int s) { return GsTex(0x30000 + s); },
    PipeGet,
    Read,
    [](int, int) {},
};
GsDrawOps sOps;
int Start() {
    GsDraw_SetBackend(&kBackend);
    return GsDraw_Alloc();
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGs_Init();
    sOps = *GsGpu_Ops();
    sOps.init = Start;
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    FuzzGsInput in;
    if (!FuzzGs_Begin(data, size, &in)) return 0;
    bool chain = in.flags & 1;
    if (chain && FuzzGs_ChainQuadwords(in.start, false, kFuzzGsChainQuadwordsMax) > kFuzzGsChainQuadwordsMax) {
        FuzzGs_End(in);
        return 0;
    }
    sFlags = in.flags;
    sKeys.clear();
    GsDraw_ResetForTest();
    Gs_SetDrawOps(&sOps);
    static const int kShown[4] = {-1, 0, 112, 511};
    gGsMainFbp = kShown[(in.flags >> 3) & 3];
    Port_GsGifChannel(in.start, in.qwc, chain);
    if (GsGpu_Enabled()) {
        for (u32 i = 0; i < gsList.drawCount; i++) {
            const GsDraw &d = gsList.draws[i];
            FUZZ_CHECK(d.target >= 0 && d.target < gsTargetCount, "record %u: target %d of %d", i, d.target,
                       gsTargetCount);
            if (d.native == kGsNativeDateCopy) {
                int x, y, w, h;
                if (GsDraw_DateRegion(i, &x, &y, &w, &h)) {
                    int side = static_cast<int>(1024 * gsScale);
                    FUZZ_CHECK(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= side && y + h <= side,
                               "date region %d,%d %dx%d", x, y, w, h);
                }
            }
            if (d.native) continue;
            FUZZ_CHECK(d.pipeline >= 0 && static_cast<size_t>(d.pipeline) < sKeys.size(),
                       "record %u drawn with pipeline %d", i, d.pipeline);
            if (!d.vu)
                FUZZ_CHECK(d.first + d.count <= gsList.vertCount, "record %u: vertices %u+%u of %u", i, d.first,
                           d.count, gsList.vertCount);
        }
        GsGpu_ReadFrame(0, sPicture);
        GsGpu_Snapshot(0);
        GsDraw_FrameDone();
    }
    FuzzGs_End(in);
    return 0;
}
