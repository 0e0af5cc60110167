// Fighter 0's glow and lightning in a headless duel: after the second update the glow is requested
// (request 0) and the lightning switched on, as the fighter step and the aura do; the managers
// bound the glow configuration, the pair table and their textures from the common effect pack
// built here at the layer's start. The fighters have no models: fighter 0's nodes stand ahead of
// the camera through the fighter API's test hooks. The software path draws the frames; the
// picture (written as PNGs) shows the tongues and bolts round the nodes, and a second battle from
// the same start draws every frame with the same packets and the same random draws.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_chara/eft_aura_state.h"
#include "battle/effect_chara/eft_bolt.h"
#include "battle/effect_chara/eft_glow.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/eft_glow_file.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/dev_hooks.h"
#include "sys/job.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

constexpr int kFrames = 14;
constexpr int kRequestAt = 2;  // after this update the glow is requested
constexpr int kPictureAt = 10;
constexpr int kAhead = 300;  // fighter 0's nodes: this far ahead of the camera
constexpr int kPackEntries = 16;
constexpr u32 kGlowColour = 0x8000E0F0;  // palette entry 1 of the glow images: warm yellow

std::vector<u8> TexFile(u32 n, u32 colour) {
    return EftTexFile(
        n, [](u32, u32, u32) { return 1u; }, [colour](u32, u32 i) { return i == 1 ? colour : 0u; });
}

std::vector<u8> Pack() {
    std::vector<std::vector<u8>> entry(kPackEntries);
    entry[kEftBoltPairEntry] = EftBoltFile_Pairs();
    entry[kEftBoltTexEntry] = TexFile(1, 0x80FF8080);
    entry[kEftBoltFlashTexEntry] = TexFile(1, 0x80FFFFFF);
    entry[kEftGlowCfgEntry] = EftGlowFile_Bytes(EftGlowFile_Plain());
    entry[kEftGlowPairTexEntry] = TexFile(1, 0x8040FFFF);
    entry[kEftGlowTexEntry] = TexFile(10, kGlowColour);
    return effect_duel::CommonPack(entry);
}

struct RunSeen {
    int glowActive = 0, tongues = 0, bolts = 0;
    int nodeX = -1, nodeY = -1;
    int changedNear = 0, glowTexels = 0;
    std::vector<effect_duel::RegWrites> packets;
    std::vector<u64> randAt;  // the generator's state after each update
    std::vector<u32> picture;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    Vec4 at{};
    std::vector<u32> bare;
};
Live gLive;

using effect_duel::kPicH;
using effect_duel::kPicW;

void Node(int objId, int node, Vec4 *out) {
    const BtlChar *c = BtlChar_Get(objId);
    if (objId != 0) {
        *out = c ? c->pose.pos : Vec4{};
    } else {
        *out = gLive.at;
        out->x = out->x + f32::fromInt((node % 5) * 3 - 6);
        out->y = out->y + f32::fromInt((node % 50) / 2 - 12);
    }
    out->w = kOne;
}
f32 Height(int) { return F32(0x419ACCCC); }
BtlCharApiHooks sHooks;

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n == 1) effect_duel::AheadOfCamera(kAhead, &gLive.at);
    if (n == kRequestAt) {
        EftGlow_Request(0, 0);
        EftBolt_Enable(0);
    }
    run.randAt.push_back(gPortRandNext);
    if (n == kPictureAt) {
        run.glowActive = EftGlow_IsActive(0);
        for (int at = EftGlow_GetMgr() ? EftGlow_GetMgr()->liveParts : -1; at >= 0; at = EftGlow_Part(at)->next)
            run.tongues++;
        if (BtlTask *t = EftBolt_GetTask(0)) run.bolts = Port_Ptr<EftBoltWork>(t->work)->boltCount;
    }
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("glow-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    RunSeen &run = *gLive.run;
    run.packets.resize(static_cast<size_t>(f));
    run.packets.back() = d.regs();
    const u32 drawn = effect_duel::DrawnBuffer();
    if (f == kRequestAt) gLive.bare = effect_duel::Picture(drawn);
    if (f != kPictureAt) return;
    run.picture = effect_duel::Picture(drawn);
    Png(gLive.bare, "before.png");
    Png(run.picture, "glow.png");
    int x, y;
    if (!effect_duel::Project(gLive.at, &x, &y) || gLive.bare.empty()) return;
    run.nodeX = x, run.nodeY = y;
    for (int py = 0; py < kPicH; py++)
        for (int px = 0; px < kPicW; px++) {
            const size_t i = static_cast<size_t>(py) * kPicW + px;
            if (run.picture[i] == gLive.bare[i]) continue;
            const int d2 = (px - x) * (px - x) + (py - y) * (py - y);
            if (d2 > 120 * 120) continue;
            run.changedNear++;
            // The glow's yellow over the grey: red and green up, blue below them.
            const u32 c = run.picture[i];
            const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
            run.glowTexels += r > b + 16 && g > b + 16;
        }
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class GlowBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        sHooks = BtlCharApiHooks{};
        sHooks.getNodePos = Node;
        sHooks.getHeight = Height;
        BtlCharApi_SetHooksForTest(&sHooks);
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        gLive.frame = 0;
        gLive.at = Vec4{};
        gLive.bare.clear();
        StartDuel(&kSoftChip);
        common.data[1] = Place(Pack());
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(GlowBattleEndToEnd, FighterZerosGlowAndLightningDrawRoundItsNodesAndARerunMatches) {
    const RunSeen run = Battle();
    ASSERT_EQ(run.packets.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(run.glowActive, 1);
    EXPECT_GT(run.tongues, 14);
    EXPECT_LE(run.tongues, kEftGlowFreshParts);
    EXPECT_GT(run.bolts, 0);
    ASSERT_GE(run.nodeX, 0) << "fighter 0's nodes are on the picture";
    EXPECT_GT(run.changedNear, 200);
    EXPECT_GT(run.glowTexels, 50) << "the glow's colour round the nodes";

    const RunSeen again = Battle();
    ASSERT_EQ(again.packets.size(), run.packets.size());
    for (size_t f = 0; f < run.packets.size(); f++) EXPECT_EQ(again.packets[f], run.packets[f]) << "frame " << f + 1;
    EXPECT_EQ(again.randAt, run.randAt) << "the same random draws";
    EXPECT_EQ(again.picture, run.picture);
}

}  // namespace
