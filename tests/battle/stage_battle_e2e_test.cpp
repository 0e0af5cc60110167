// A headless duel on a synthetic stage (two material groups, an octree, heat haze and the depth
// blur), the opening and closing frames drawn by the software path: each frame's GS stream holds
// the stage model, the pre pass, the fighters, the post pass, the HUD and the overlay in the
// battle's draw order; a crossfade asked for at frame 10 lays its picture over 29 frames; frame 100
// is written as a PNG; a second run writes the same streams.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_seq.h"
#include "battle/stage/stage.h"
#include "battle/stage/stg_fx.h"
#include "battle_fakes/stage_file_builder.h"
#include "battle_fixture.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/console/dma_channel.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/overlay/gs_marker.h"
#include "support/battle_duel.h"
#include "support/gs_packets.h"
#include "support/quiet_stream.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/startup.h"
#include "vu0/vu0.h"

namespace {

constexpr int kFrames = 100, kFadeFrom = 10;

std::vector<u8> StageBytes() {
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.model = true;
    b.modelGroups = 0x0C;  // groups 2 (its texture animated) and 3 (blended over the frame's alpha)
    // Depth blur on (bit 0) with its last entry cleared (bit 1); heat haze on, 20 x 50, period 4.
    b.list50 = {3, 0, 0, 0, 0, 0, 222, 23, 255, 255, 0, 0};
    b.listA0 = {1, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0, 128, 200, 128, 255, 255, 20, 50, 64, 64, 4, 0, 0xCD, 0xCC,
                0xCC, 0x3D};
    std::vector<u8> f = b.Build();
    f.resize((f.size() + 63) & ~size_t{63}, 0);
    return f;
}

// The phases of the battle's draw as the stream shows them.
enum Phase { kModel, kPre, kFighters, kPost, kHud, kOverlay, kPhases };
const char *const kPhaseNames[kPhases] = {"model", "pre", "fighters", "post", "HUD", "overlay"};

struct FrameSeen {
    u64 hash = 0;
    std::vector<int> phases;  // in stream order, a phase repeated only when another came between
    int fadeAlpha = 0;        // the crossfade sprite's alpha, 0 when none was drawn
    bool fogMarkers = false;  // 32 then 33
};

struct BattleRun {
    std::vector<FrameSeen> frames;  // from battle frame 1
    std::vector<u8> picture;        // frame 100, RGBA
    bool stageBound = false;
};

// What the test's chip targets and neighbours read and fill while the battle runs.
struct Live {
    std::vector<u8> stage;
    GAddr stageAt = 0;
    u32 stageSize = 0;
    int frame = 0;  // the battle frame whose update ran last
    bool draw = true;
    BattleRun *run = nullptr;
};
Live gLive;

u64 Mix(u64 h, u64 v) {
    for (int i = 0; i < 8; i++) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    return h;
}

bool InStage(u32 addr) { return gLive.stageAt && addr >= gLive.stageAt && addr - gLive.stageAt < gLive.stageSize; }

FrameSeen Classify(const GsPktDecode &d) {
    FrameSeen s;
    s.hash = 1469598103934665603ull;
    auto mark = [&](int p) {
        if (s.phases.empty() || s.phases.back() != p) s.phases.push_back(p);
    };
    bool fadeTex = false, fogOpen = false, fogFrame = false;
    for (const GsPktEvent &e : d.events) {
        s.hash = Mix(Mix(Mix(s.hash, e.kind), e.a), e.b);
        if (e.kind == GsPktEvent::kDmaTag) {
            const u32 id = static_cast<u32>(e.a >> 28) & 7, addr = static_cast<u32>(e.a >> 32);
            // The stage model's meshes are vertex chains inside the stage file, called by tag.
            if (id == kTagCall && InStage(addr)) mark(kModel);
            continue;
        }
        if (e.kind != GsPktEvent::kReg) continue;
        const u32 reg = static_cast<u32>(e.a);
        if (reg == kGsMarkerReg) {
            // 32 and 33 also wrap the glow chain: the depth blur is the pair around an alpha-only frame.
            if (e.b == kGsMarkerGlowBegin) fogOpen = true, fogFrame = false;
            if (e.b == kGsMarkerGlowEnd && fogOpen && fogFrame) s.fogMarkers = true;
            if (e.b == kGsMarkerGlowEnd) fogOpen = false;
            // Object tags carry bit 30 alone; the tag roster's start word (0x60000000) is the HUD's.
            if ((e.b & 0xF0000000u) == kGsMarkerObject) mark(kFighters);
            if (e.b == kGsMarkerHudBegin) mark(kHud);
        } else if (reg == kGsFrame_1 && fogOpen && (e.b >> 32) == 0xFFFFFF) {
            fogFrame = true;
            mark(kPre);
        } else if (reg == kGsPrim && e.b == 0x154) {
            mark(kPre);  // the heat haze's strips
        } else if (reg == kGsPrim && e.b == 0x15C) {
            mark(kPost);  // the radial blur's fans
        } else if (reg == kGsTex0_1) {
            // The crossfade reads its stored picture from the depth buffer's block as 24-bit colour.
            fadeTex = (e.b & 0x3FFF) == 7168 && ((e.b >> 20) & 0x3F) == 1;
            if (fadeTex) mark(kOverlay);
        } else if (reg == kGsRgbaq && fadeTex && !s.fadeAlpha) {
            s.fadeAlpha = static_cast<int>((e.b >> 24) & 0xFF);
        }
    }
    return s;
}

void Gif(u32 addr, u32 qwc, int chain) { Port_GsGifChannel(addr, qwc, chain); }
void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = GsPkt_DecodeChain(tadr, tte != 0);
    EXPECT_EQ(d.error, "") << "frame " << gLive.frame;
    // The frame's buffer is the one its packets draw into: the counter has moved on since.
    const u32 drawn = (gGfx.frame - 1) & 1 ? 0 : 3584;
    // The software path draws the opening frames (the crossfade's capture among them) and the last
    // ones; the frames between, and every frame of a second run, are only read.
    const int f = gLive.frame;
    if (gLive.draw && (f < 1 || f <= kFadeFrom + 3 || f > kFrames - 6)) Port_GsVif1Chain(tadr, tte);
    if (!gLive.run || gLive.frame < 1) return;
    gLive.run->frames.resize(static_cast<size_t>(gLive.frame));
    gLive.run->frames.back() = Classify(d);
    if (gLive.draw && gLive.frame == kFrames) {
        std::vector<u8> rgb(512 * 448 * 3);
        Gs_StoreImage(drawn, 512, 448, rgb.data());
        gLive.run->picture.assign(512 * 448 * 4, 0xFF);
        for (size_t i = 0; i < 512 * 448; i++) memcpy(&gLive.run->picture[4 * i], &rgb[3 * i], 3);
    }
}
constexpr PortDmaTargets kSoftChip = {Gif, Vif1};
void NoStart(ADXT, int) {}
const StreamNeighbours kStream = QuietStream(NoStart);

// The load's own requests get the synthetic stage (and nothing else); the fighters' files come
// through the game's file layer from DataRoot().
int StageFileId() { return BtlLoad_StageFile(Battle_GetStartStage(), Battle_IsSplitScreen()); }
int FileSize(int id) { return id == StageFileId() ? static_cast<int>(gLive.stage.size()) : 0; }
GAddr FileRequest(int id, GAddr buf, int) {
    if (id == StageFileId() && buf) {
        memcpy(Port_Ptr(buf), gLive.stage.data(), gLive.stage.size());
        gLive.stageAt = buf;
        gLive.stageSize = static_cast<u32>(gLive.stage.size());
    }
    return buf;
}
BtlLoadNeighbours gLoad;

// Each frame's update: a blur for the post pass, and the crossfade asked for at frame 10.
void OnUpdate(int n) {
    gLive.frame = n;
    for (int view = 0; view < 2; view++) {
        StgBlur_SetColor0(view, 0x40808080u);
        StgBlur_SetColor1(view, 0x40808080u);
        StgBlur_SetColor2(view, 0x40808080u);
    }
    if (n == kFadeFrom) ScrXfade_Start(1, kOne);
}

class StageBattleEndToEnd : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        gLive = Live{};
        gLive.stage = StageBytes();
        gLoad = BtlLoad_RealNeighbours();
        gLoad.fileSize = FileSize;
        gLoad.fileRequest = FileRequest;
        gLoad.fileUpdate = [] { return 1; };
        gLoad.pendingFile = [] { return -1; };
        gLoad.loadBank = [](int, GAddr, int) {};
        gLoad.reloadBank = [](int, GAddr, int) {};
        gLoad.unloadBank = [](int) {};
        gLoad.uploadDone = [] { return 1; };
        BtlLoad_SetNeighboursForTest(&gLoad);
        // The battle's resource record lies in the common resources.
        savedCommon = gCommonRes;
        std::memset(&common, 0, sizeof common);
        gCommonRes.set(&common);
    }
    void TearDown() override {
        gCommonRes = savedCommon;
        BtlLoad_SetNeighboursForTest(nullptr);
        BtlLoad_ResetForTest();
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        Gs_ResetForTest();
        Test_ClearSwitches();
        BattleFixture::TearDown();
    }

    static inline CommonRes common;
    GamePtr<CommonRes> savedCommon;

    static const std::string &DataRoot() {
        static const std::string root = [] {
            const std::string dir = Test_TempDir("stage-battle-data");
            Test_WriteBattleFiles(dir);
            for (int entry : {1754, 1755, 2004, 2005})
                Test_WriteFile(dir + "/phnvus2/0" + std::to_string(entry) + ".bin", std::string(2048, '\0'));
            return dir;
        }();
        return root;
    }

    static BattleRun Battle(bool draw) {
        BattleRun run;
        gLive.run = &run;
        gLive.draw = draw;
        gLive.frame = 0;
        gLive.stageAt = 0;
        Heap_ResetForTest();
        Vu0_Init();
        Rand_ResetForTest();
        Port_Srand(1);
        BattleTest_SetUpDuel(&kSoftChip, &kStream);
        Job_Init();  // the queue the load steps run on and the file requests, as the game's start-up makes them
        File_InitRequests();
        Test_SoftGsPictures();
        // The fighters' files the load asks the game's file layer for (no models: empty packages).
        setenv("QOR_DATA", DataRoot().c_str(), 1);
        Port_EnvResetForTest();
        Gfx_Init();
        Battle_Init();
        run.stageBound = BtlStage_IsReady() && BtlStage_GetFile(nullptr) == gLive.stageAt;
        Fake_Sequence() = FakeSequence{};
        Fake_Sequence().endAt = kFrames;
        Fake_Sequence().onUpdate = OnUpdate;
        Battle_Loop();
        Battle_Term();
        gJobQueue = 0;
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(StageBattleEndToEnd, StageEffectsFightersAndOverlayInDrawOrderOverAHundredFrames) {
    const BattleRun a = Battle(true);
    ASSERT_TRUE(a.stageBound) << "the load bound the synthetic stage";
    ASSERT_EQ(a.frames.size(), static_cast<size_t>(kFrames));

    // Every frame: the phases that show come in the draw order, each once. The HUD phase shows
    // once the battle's 2-D pass draws the HUD between its markers; until then it is absent.
    int seen[kPhases] = {};
    for (size_t f = 0; f < a.frames.size(); f++) {
        const std::vector<int> &p = a.frames[f].phases;
        std::string order;
        for (int ph : p) order += std::string(kPhaseNames[ph]) + " ";
        for (size_t i = 1; i < p.size(); i++) EXPECT_LT(p[i - 1], p[i]) << "frame " << f + 1 << ": " << order;
        for (int ph : p) seen[ph]++;
        EXPECT_TRUE(a.frames[f].fogMarkers) << "frame " << f + 1 << ": the depth blur between 32 and 33";
    }
    for (int ph : {kModel, kPre, kFighters, kPost})
        EXPECT_EQ(seen[ph], kFrames) << kPhaseNames[ph] << " in every frame";

    // The crossfade: asked for in frame 10's update, captured in its overlay pass, then laid over
    // 29 frames with falling alpha; the 30th frees its buffers.
    std::vector<int> alphas;
    for (const FrameSeen &f : a.frames)
        if (f.fadeAlpha) alphas.push_back(f.fadeAlpha);
    ASSERT_EQ(alphas.size(), 29u);
    EXPECT_EQ(seen[kOverlay], 29);
    EXPECT_EQ(a.frames[kFadeFrom - 1].fadeAlpha, 123) << "the first pass is drawn in the capturing frame";
    EXPECT_EQ(alphas.back(), 4);
    for (size_t i = 1; i < alphas.size(); i++) EXPECT_LT(alphas[i], alphas[i - 1]);

    const std::string png = Test_TempDir("stage-battle-e2e") + "/frame100.png";
    ASSERT_EQ(a.picture.size(), 512u * 448 * 4);
    ASSERT_TRUE(Test_WritePng(png, 512, 448, a.picture.data()));
    EXPECT_EQ(Test_ReadFile(png).substr(1, 3), "PNG");

    const BattleRun b = Battle(false);
    ASSERT_EQ(b.frames.size(), a.frames.size());
    for (size_t f = 0; f < a.frames.size(); f++) EXPECT_EQ(b.frames[f].hash, a.frames[f].hash) << "frame " << f + 1;
}

}  // namespace
