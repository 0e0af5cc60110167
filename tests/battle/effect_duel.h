// What the effects' headless duels share. The load's neighbours serve one stage file (a floor
// unless the test sets another) and nothing else; the common resource record is the test's own,
// zeroed; the heap-check hook and the fighter API's hooks are the test's while it runs; all of it
// is put back after the test. A duel starts from reset heap, vector unit and random states, draws
// through the chip targets the test gives (the software path's pictures on) and reads the battle's
// files from one data folder.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_load.h"
#include "battle_fakes/stage_file_builder.h"
#include "battle_fixture.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_core.h"
#include "support/battle_duel.h"
#include "support/quiet_stream.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/dev_hooks.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/startup.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

class EffectDuel : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        StageFileBuilder floor;
        floor.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
        SetStage(floor);
        sLoad = BtlLoad_RealNeighbours();
        sLoad.fileSize = FileSize;
        sLoad.fileRequest = FileRequest;
        sLoad.fileUpdate = [] { return 1; };
        sLoad.pendingFile = [] { return -1; };
        sLoad.loadBank = [](int, GAddr, int) {};
        sLoad.reloadBank = [](int, GAddr, int) {};
        sLoad.unloadBank = [](int) {};
        sLoad.uploadDone = [] { return 1; };
        BtlLoad_SetNeighboursForTest(&sLoad);
        savedCommon = gCommonRes;
        std::memset(&common, 0, sizeof common);
        gCommonRes.set(&common);
        savedHooks = gDevHooks;
    }
    void TearDown() override {
        BtlCharApi_SetHooksForTest(nullptr);
        gDevHooks = savedHooks;
        gCommonRes = savedCommon;
        BtlLoad_SetNeighboursForTest(nullptr);
        BtlLoad_ResetForTest();
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        Gs_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        BattleFixture::TearDown();
    }

    // The stage file the load reads, padded as the load's buffers are.
    static void SetStage(const StageFileBuilder &b) {
        sStage = b.Build();
        sStage.resize((sStage.size() + 63) & ~size_t{63}, 0);
    }

    // Everything before the battle's own start: heap, vector unit and random states, the duel's
    // fighters and scene drawing through `chip`, jobs and file requests, the software path's
    // pictures and the data folder.
    static void StartDuel(const PortDmaTargets *chip) {
        Heap_ResetForTest();
        Vu0_Init();
        Rand_ResetForTest();
        Port_Srand(1);
        BattleTest_SetUpDuel(chip, &kStream);
        Job_Init();
        File_InitRequests();
        Test_SoftGsPictures();
        setenv("QOR_DATA", DataRoot().c_str(), 1);
        Port_EnvResetForTest();
    }

    // The battle's first `frames` frames, `onUpdate` after each update; the battle ends after them.
    static void RunDuel(int frames, void (*onUpdate)(int)) {
        Fake_Sequence() = FakeSequence{};
        Fake_Sequence().endAt = frames;
        Fake_Sequence().onUpdate = onUpdate;
        Battle_Loop();
    }

    // The whole battle on what the test placed: its start, `frames` frames through `RunDuel`, its
    // end, and the job queue left empty for the next battle.
    static void RunBattle(int frames, void (*onUpdate)(int)) {
        Gfx_Init();
        Battle_Init();
        RunDuel(frames, onUpdate);
        Battle_Term();
        gJobQueue = 0;
    }

    // A record of the test's bytes in the game heap.
    static GAddr Place(const std::vector<u8> &b) {
        const GAddr at = Heap_Alloc(static_cast<int>(b.size()), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr(at), b.data(), b.size());
        return at;
    }

    // The load's neighbours the duel installed: a test may wrap their file answers (then installs
    // them again).
    static BtlLoadNeighbours &LoadNeighbours() { return sLoad; }

    static inline CommonRes common;
    GamePtr<CommonRes> savedCommon;
    DevHooks savedHooks{};

private:
    static void NoStart(ADXT, int) {}
    static inline const StreamNeighbours kStream = QuietStream(NoStart);
    static inline std::vector<u8> sStage;
    static inline BtlLoadNeighbours sLoad;

    static int StageFileId() { return BtlLoad_StageFile(Battle_GetStartStage(), Battle_IsSplitScreen()); }
    static int FileSize(int id) { return id == StageFileId() ? static_cast<int>(sStage.size()) : 0; }
    static GAddr FileRequest(int id, GAddr buf, int) {
        if (id == StageFileId() && buf) std::memcpy(Port_Ptr(buf), sStage.data(), sStage.size());
        return buf;
    }
    // The battle's files and the four blank ones the load asks for besides.
    static const std::string &DataRoot() {
        static const std::string root = [] {
            const std::string dir = Test_TempDir("effect-duel-data");
            Test_WriteBattleFiles(dir);
            for (int entry : {1754, 1755, 2004, 2005})
                Test_WriteFile(dir + "/phnvus2/0" + std::to_string(entry) + ".bin", std::string(2048, '\0'));
            return dir;
        }();
        return root;
    }
};

// Reading a duel's pictures: the software path's frame buffers are 512 x 448 at the battle's
// drawing offset.
namespace effect_duel {
constexpr int kPicW = 512, kPicH = 448;
constexpr int kOffX = 1792, kOffY = 1824;  // the battle's drawing offset, in pixels

// A world point's pixel on the battle view; false when it falls outside the picture.
inline bool Project(const Vec4 &at, int *x, int *y) {
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return false;
    Vec4 p = at;
    p.w = kOne;
    IVec4 s;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    Vu0Cur_ProjectPoint(&s, &p);
    Vu0Cur_Pop();
    *x = (s.x >> 4) - kOffX;
    *y = (s.y >> 4) - kOffY;
    return *x >= 0 && *x < kPicW && *y >= 0 && *y < kPicH;
}

// One pixel (RGB) of the frame buffer at block `bp`.
inline u32 Px(u32 bp, int x, int y) {
    return Gs_VramRead(bp, kPicW / 64, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF;
}

// The whole frame buffer at block `bp`, row by row.
inline std::vector<u32> Picture(u32 bp) {
    std::vector<u32> p(static_cast<size_t>(kPicW) * kPicH);
    for (int y = 0; y < kPicH; y++)
        for (int x = 0; x < kPicW; x++) p[static_cast<size_t>(y) * kPicW + x] = Px(bp, x, y);
    return p;
}

// A picture as read above, written as an opaque PNG `name` in `dir`.
inline void WritePng(const std::vector<u32> &pic, const std::string &dir, const std::string &name) {
    std::vector<u8> rgba(static_cast<size_t>(kPicW) * kPicH * 4);
    for (size_t i = 0; i < pic.size() && i * 4 < rgba.size(); i++) {
        const u32 c = pic[i];
        u8 *o = &rgba[i * 4];
        o[0] = static_cast<u8>(c), o[1] = static_cast<u8>(c >> 8), o[2] = static_cast<u8>(c >> 16), o[3] = 255;
    }
    EXPECT_TRUE(Test_WritePng(dir + "/" + name, kPicW, kPicH, rgba.data()));
}
}  // namespace effect_duel

// ---- what the body-effect duels share: their common pack, the camera, the body and the drawn frames ----
#include <utility>

#include "gfx/gfx.h"
#include "port/gs/gs_entry.h"
#include "support/gs_packets.h"

namespace effect_duel {

// A frame's register writes, as the decoder lists them; a rerun draws the same.
using RegWrites = std::vector<std::pair<u32, u64>>;

// One number for a frame's writes (FNV-1a over registers and values), to compare runs frame by frame.
inline u64 HashWrites(const RegWrites &w) {
    u64 h = 1469598103934665603ull;
    for (const auto &[r, v] : w) h = ((h ^ r) * 1099511628211ull ^ v) * 1099511628211ull;
    return h;
}

// The common effect pack as the managers read it: a word, then the offset of each entry and of the
// pack's end; entries 64-byte aligned, every empty one pointing at one shared empty block.
inline std::vector<u8> CommonPack(const std::vector<std::vector<u8>> &entry) {
    const int n = static_cast<int>(entry.size());
    auto align = [](std::vector<u8> &f) { f.resize((f.size() + 63) & ~size_t{63}, 0); };
    std::vector<u8> f(4 + 4 * (static_cast<size_t>(n) + 1), 0);
    align(f);
    const u32 empty = static_cast<u32>(f.size());
    f.resize(f.size() + 64, 0);
    auto put = [&](int i, u32 at) { std::memcpy(&f[4 + 4 * static_cast<size_t>(i)], &at, 4); };
    for (int i = 0; i < n; i++) {
        if (entry[i].empty()) {
            put(i, empty);
            continue;
        }
        put(i, static_cast<u32>(f.size()));
        f.insert(f.end(), entry[i].begin(), entry[i].end());
        align(f);
    }
    put(n, static_cast<u32>(f.size()));
    return f;
}

// The point `ahead` along the battle camera's view (w 1), and the camera's right when asked for;
// false, with nothing written, while the battle has no view yet.
inline bool AheadOfCamera(int ahead, Vec4 *at, Vec4 *right = nullptr) {
    const View *v = EftGfx_Neighbours()->view();
    if (!v) return false;
    Mtx44 inv;
    Mtx_InverseRT(&inv, &v->world2view2);
    const Vec4 forward = {kZero, kZero, kOne, kZero}, side = {kOne, kZero, kZero, kZero};
    Vec4 eye, fwd;
    Mtx_GetTrans(&eye, &inv);
    Mtx_MulVec4(&fwd, &inv, &forward);
    if (right) Mtx_MulVec4(right, &inv, &side);
    Vec3_ScaleAdd(at, &fwd, &eye, f32::fromInt(ahead));
    at->w = kOne;
    return true;
}

// A model-less fighter's body standing at `at`: node 3 the centre, 5 the head, 6..17 arms and legs
// (up is -y); nodes past them stand as node 3. The body is 100 tall.
inline constexpr int kBodyNodes = 18;
inline constexpr f32 kBodyHeight = F32(0x42C80000);
inline void BodyPart(Vec4 at, int node, Vec4 *out) {
    static const int kDx[kBodyNodes] = {0, 0, 0, 0, 0, 0, -20, -30, -40, 20, 30, 40, -10, -10, -10, 10, 10, 10};
    static const int kUp[kBodyNodes] = {50, 50, 50, 50, 0, 90, 75, 60, 45, 75, 60, 45, 45, 25, 5, 45, 25, 5};
    const int n = node >= 0 && node < kBodyNodes ? node : 3;
    at.x = at.x + f32::fromInt(kDx[n]);
    at.y = at.y - f32::fromInt(kUp[n]);
    at.w = kOne;
    *out = at;
}
inline f32 BodyHeight(int) { return kBodyHeight; }

// A frame's chain as the chip gets it: decoded (it must end cleanly), then drawn.
inline GsPktDecode DecodeAndDraw(u32 tadr, int tte, int frame) {
    GsPktDecode d = GsPkt_DecodeChain(tadr, tte != 0);
    EXPECT_EQ(d.error, "") << "frame " << frame;
    Port_GsVif1Chain(tadr, tte);
    return d;
}

// The frame buffer the last frame's packets drew into: the frame counter has moved on since.
inline u32 DrawnBuffer() { return (gGfx.frame - 1) & 1 ? 0 : 3584; }

}  // namespace effect_duel
