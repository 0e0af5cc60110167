// Ground dust and shot lines in a headless duel on a synthetic stage with light colours: at frame 6
// fighter 0's effect step finds its landing and vanish requests (set as its action code sets them,
// just before the step runs) and starts the landing dust and the vanish lines. The fighters have no
// models, so fighter 0's body (its nodes and a height of 100) stands at its landing point through
// the fighter API's test hooks. The software path draws the frames; the picture (written as PNGs)
// shows dust in the stage's light colour at the landing point, and the lines' quads are drawn round
// the fighter's body. The families' memory and
// the random state copied after frame 8 and put back after frame 14 draw frames 9..14 again with the same packets.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_shot_fx.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_load.h"
#include "battle_fakes/stage_file_builder.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/battle_duel.h"
#include "support/eft_dust_file.h"
#include "support/eft_files.h"
#include "support/gs_packets.h"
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

namespace {

constexpr int kFrames = 24;
constexpr int kLandAt = 6;                   // the effect step of this update finds the requests
constexpr int kCopyAt = 8, kRestoreAt = 14;  // memory copied after update 8, put back after 14
constexpr int kFxStepPhase = 250;          // fighter 0's heap check just before its effect step
constexpr int kLandingBit = 53, kVanishBit = 12;
constexpr int kLandAhead = 150, kLandBelow = 40;
// Pixels round the body's box a line may reach: its offset (up to 19 units, 55 pixels at 150), its
// width and its pull toward the camera.
constexpr int kNear = 96;
// The column's lines grow along the body: up to 75 units, about 110 pixels each way.
constexpr int kTall = 128;
// The stage's light colour: red, opaque at birth (120 + 8).
constexpr u8 kLightA[4] = {250, 40, 20, 120}, kLightB[4] = {250, 40, 20, 120};

// ---- the common effect pack: ground dust's textures (entry 11) and the shot lines' (567) ----

constexpr int kPackEntries = 616;
constexpr int kDustTex = 11, kLineTex = 567;

std::vector<u8> WhiteTexFile(u32 n) {
    return EftTexFile(
        n, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
}

std::vector<u8> Pack() {
    std::vector<std::vector<u8>> entry(kPackEntries);
    entry[kDustTex] = WhiteTexFile(3);
    entry[kLineTex] = WhiteTexFile(1);
    return effect_duel::CommonPack(entry);
}

// ---- what the run sees ----

struct RunSeen {
    bool landed = false;                    // dust pieces live after the landing's update
    bool vanishing = false;                 // a vanish request running after it
    int maxLines = 0;                       // most shot lines alive at once
    int dustX = -1, dustY = -1;             // the landing point on the picture
    u32 dust = 0, before = 0;               // its pixel with the dust, and the frame before the landing
    int lineMarks = 0;                      // pixels of the fighter's box the lines changed
    std::vector<std::vector<u64>> packets;  // a frame's register writes, from frame 1
    int lineCorners = 0, lineCornersNear = 0,
        lineCornersBeside = 0;  // line quads' corners at frame 7, and those round the body
    bool rerunMatches = false;
    std::vector<u32> picture;  // frame kLandAt + 1
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    bool armed = false;
    std::vector<std::vector<u8>> mem, memAt14;
    std::vector<std::pair<GAddr, size_t>> regions;
    u64 rand = 0;
    Vec4 ground{};
    std::vector<u32> bare;  // the picture of the frame before the landing
};
Live gLive;

// The requests as fighter 0's action code leaves them, right before its effect step.
void HeapCheck(int phase) {
    if (phase != kFxStepPhase || !gLive.armed) return;
    gLive.armed = false;
    if (BtlChar *c = BtlChar_Get(0)) {
        BtlChar_SetFxBit(c, kLandingBit);
        BtlChar_SetFxBit(c, kVanishBit);
        // Without a floor model the fighter stands beside the camera: it lands 150 ahead of the
        // camera instead, below the picture's centre, where its body is in view.
        if (effect_duel::AheadOfCamera(kLandAhead, &c->pose.ground))
            c->pose.ground.y = c->pose.ground.y + f32::fromInt(kLandBelow);
        gLive.ground = c->pose.ground;
    }
}

// Fighter 0's body at its landing point; other fighters' bodies at their position.
void BodyNode(int objId, int node, Vec4 *out) {
    const BtlChar *c = BtlChar_Get(objId);
    effect_duel::BodyPart(objId == 0 ? gLive.ground : (c ? c->pose.pos : Vec4{}), node, out);
}
BtlCharApiHooks sBody;

void Region(GAddr at, size_t n) { gLive.regions.push_back({at, n}); }

// Both families' memory: the dust manager's record and its emitters' list, the shot-line record,
// requests and lines.
void CopyFamilies() {
    gLive.regions.clear();
    Region(Port_Addr(EftGndDust_GetMgr()), sizeof(EftGndDustWork));
    const BtlTaskList *list = EftGndDust_GetList();
    Region(Port_Addr(list), sizeof(BtlTaskList));
    Region(list->tasks, sizeof(BtlTask) * kEftGndDustEmitters);
    Region(list->work, kEftGndDustEmitters * ((sizeof(EftGndDustEmit) + 3) & ~size_t{3}));
    const EftShotFxMgr *m = EftShotFx_GetMgr();
    Region(Port_Addr(m), sizeof(EftShotFxMgr));
    Region(m->req, sizeof(EftShotFxReq) * kEftShotFxReqs);
    Region(m->lines, sizeof(EftShotFxLine) * kEftShotFxLines);
    gLive.mem.clear();
    for (const auto &[at, n] : gLive.regions) gLive.mem.emplace_back(Port_Ptr<u8>(at), Port_Ptr<u8>(at) + n);
    gLive.rand = gPortRandNext;
}

void RestoreFamilies() {
    for (size_t i = 0; i < gLive.regions.size(); i++)
        std::memcpy(Port_Ptr<u8>(gLive.regions[i].first), gLive.mem[i].data(), gLive.mem[i].size());
    gPortRandNext = gLive.rand;
}

using effect_duel::kOffX;
using effect_duel::kOffY;
using effect_duel::kPicH;
using effect_duel::kPicW;
using effect_duel::Picture;
using effect_duel::Project;

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n == kLandAt - 1) gLive.armed = true;
    if (n == kLandAt) {
        run.landed = EftGndDust_GetMgr() && EftGndDust_GetMgr()->count > 0;
        const EftShotFxMgr *m = EftShotFx_GetMgr();
        run.vanishing = m && (Port_Ptr<EftShotFxReq>(m->req)->flags & kShotReqVanish);
    }
    if (EftShotFx_GetMgr()) run.maxLines = std::max(run.maxLines, EftShotFx_GetMgr()->count);
    if (n == kCopyAt) CopyFamilies();
    if (n == kRestoreAt) {
        const std::vector<std::vector<u8>> copy = gLive.mem;
        CopyFamilies();
        gLive.memAt14 = gLive.mem;
        gLive.mem = copy;
        RestoreFamilies();
    }
    if (n == 2 * kRestoreAt - kCopyAt) {
        const std::vector<std::vector<u8>> copy = gLive.mem;
        CopyFamilies();
        run.rerunMatches = gLive.mem == gLive.memAt14;
        gLive.mem = copy;
    }
}

// The effect packets of a frame: register writes after a TEX0 of one of the families' sets.
std::vector<u64> EffectPackets(const GsPktDecode &d) {
    std::vector<u64> tex;
    if (const EftShotFxMgr *m = EftShotFx_GetMgr()) tex.push_back(Port_Ptr<EftAeTexSet4>(m->tex)->tex[0].tex0);
    if (const EftGndDustWork *w = EftGndDust_GetMgr())
        for (const EftAeTex &t : w->tex.set.tex) tex.push_back(t.tex0);
    std::vector<u64> out;
    bool on = false;
    for (const GsPktEvent &e : d.events) {
        if (e.kind != GsPktEvent::kReg) continue;
        if (e.a == kGsTex0_1 || e.a == kGsTex0_2) on = e.b && std::find(tex.begin(), tex.end(), e.b) != tex.end();
        if (on) out.insert(out.end(), {e.a, e.b});
    }
    return out;
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("dust-lines-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    RunSeen &run = *gLive.run;
    run.packets.resize(static_cast<size_t>(f));
    run.packets.back() = EffectPackets(d);
    const u32 drawn = effect_duel::DrawnBuffer();
    if (f == kLandAt - 1) gLive.bare = Picture(drawn);
    if (f == kLandAt + 1) {
        run.picture = Picture(drawn);
        // The lines' quads: XYZF2 writes after the lines' TEX0, against the body's box on screen.
        int bx0 = kPicW, bx1 = -1, by0 = kPicH, by1 = -1;
        for (int node = 0; node < effect_duel::kBodyNodes; node++) {
            Vec4 p;
            BodyNode(0, node, &p);
            int x, y;
            Project(p, &x, &y);
            bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y), by1 = std::max(by1, y);
        }
        const u64 lineTex = Port_Ptr<EftAeTexSet4>(EftShotFx_GetMgr()->tex)->tex[0].tex0;
        // Dust may share the texture's placement: the lines are the black vertices.
        bool on = false, black = false;
        for (const GsPktEvent &e : d.events) {
            if (e.kind != GsPktEvent::kReg) continue;
            if (e.a == kGsTex0_1 || e.a == kGsTex0_2) on = e.b == lineTex;
            if (e.a == kGsRgbaq) black = (e.b & 0xFFFFFF) == 0;
            if (!on || !black || e.a != kGsXyzf2) continue;
            const int x = static_cast<int>(e.b & 0xFFFF) / 16 - kOffX;
            const int y = static_cast<int>(e.b >> 16 & 0xFFFF) / 16 - kOffY;
            run.lineCorners++;
            run.lineCornersNear += x >= bx0 - kNear && x <= bx1 + kNear && y >= by0 - kTall && y <= by1 + kTall;
            run.lineCornersBeside += x >= bx0 - kNear && x <= bx1 + kNear;
        }
        Png(gLive.bare, "before.png");
        Png(run.picture, "landing-and-lines.png");
        int x, y;
        if (Project(gLive.ground, &x, &y)) {
            run.dustX = x, run.dustY = y;
            run.dust = run.picture[static_cast<size_t>(y) * kPicW + x];
            run.before = gLive.bare[static_cast<size_t>(y) * kPicW + x];
        }
    }
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class DustLinesBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        StageFileBuilder b;
        b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
        EftDustStageRec dust;
        memcpy(dust.colA, kLightA, 4);
        memcpy(dust.colB, kLightB, 4);
        b.list68 = EftDustFile_Stage(dust);
        b.list78 = EftDustFile_Light(kLightA, kLightB);
        SetStage(b);
        gDevHooks.heapCheck = HeapCheck;
        sBody = BtlCharApiHooks{};
        sBody.getNodePos = BodyNode;
        sBody.getHeight = effect_duel::BodyHeight;
        BtlCharApi_SetHooksForTest(&sBody);
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        StartDuel(&kSoftChip);
        common.data[1] = Place(Pack());
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(DustLinesBattleEndToEnd, ALandingRaisesDustInTheLightColourLinesRoundTheFighterAndARerunMatches) {
    const RunSeen run = Battle();
    ASSERT_EQ(run.packets.size(), static_cast<size_t>(kFrames));
    EXPECT_TRUE(run.landed) << "the landing dust's pieces are live";
    EXPECT_TRUE(run.vanishing) << "the vanish request runs";
    EXPECT_GT(run.maxLines, 10) << "body lines and the column";

    // The dust at the landing point: redder than it was, in the light colour's hue.
    ASSERT_GE(run.dustX, 0) << "the landing point is on the picture";
    const int r = static_cast<int>(run.dust & 0xFF), g = static_cast<int>((run.dust >> 8) & 0xFF);
    const int r0 = static_cast<int>(run.before & 0xFF);
    EXPECT_GT(r, r0 + 16) << std::hex << run.dust << " over " << run.before;
    EXPECT_GT(r, g) << std::hex << run.dust;

    // The lines: quads drawn, every corner beside the fighter's body and nearly all within its
    // height (the column's lines grow past it).
    EXPECT_GT(run.lineCorners, 40);
    EXPECT_EQ(run.lineCornersBeside, run.lineCorners);
    EXPECT_GT(run.lineCornersNear * 10, run.lineCorners * 9);

    // The rerun: frames 15..20 stepped from the copy of frame 8 end where frames 9..14 ended.
    EXPECT_TRUE(run.rerunMatches);
}

}  // namespace
