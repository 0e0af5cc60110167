// A headless duel on a stage with two steam vents, a geyser and a storm: the stage layer starts
// them from the stage file's effect records and entries, the software path draws the frames. The
// geyser's column is red, the steam green and the storm's bolts and flashes blue. After the first
// update the geyser and the vents stand ahead of the camera and the geyser erupts at once; every
// frame bolt 0 is put 3,000 ahead with a fresh life. Frame 60 (written as a PNG) holds red and
// blue pixels that the same battle without geysers' draw and bolts lacks; a rerun writes the same
// packets in every frame.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect_stage/eft_geyser.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_steam.h"
#include "battle/effect_stage/eft_storm.h"
#include "battle/fighter/btl_char.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/gs_packets.h"
#include "vu0/vec.h"

namespace {

constexpr int kFrames = 62;
constexpr int kPictureAt = 60;

// Palette entry 1 (A B G R) of each image: every texel uses it.
constexpr u32 kBlue = 0x80FF2020, kRed = 0x802020FF, kGreen = 0x8020FF20;

template <class T>
std::vector<u8> Bytes(const T &v) {
    std::vector<u8> b(sizeof v);
    memcpy(b.data(), &v, sizeof v);
    return b;
}

StageFileBuilder Stage() {
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.radius = 1000;
    EftGeyserRec g{};
    g.z = F32(0x43960000);       // 300, moved ahead of the camera after the first update
    g.width = F32(0x41F00000);   // 30
    g.height = F32(0x43480000);  // 200
    g.scroll = F32(0x3D23D70A);  // 0.04
    g.hold = 300, g.fade = 10, g.wait = 10;
    g.r = g.g = g.b = 128, g.a = 128;
    b.geyserRecs = Bytes(g);
    EftStageMarker v{};
    v.speed = F32(0x40000000);  // 2
    v.accel = F32(0xBDCCCCCC);  // -0.1
    v.size = F32(0x40000000);   // 2
    v.life = 30;
    v.color[0] = v.color[1] = v.color[2] = 128, v.color[3] = 100;
    std::vector<u8> vents = Bytes(v);
    v.pos[0] = F32(0x42C80000);  // 100
    const std::vector<u8> second = Bytes(v);
    vents.insert(vents.end(), second.begin(), second.end());
    b.ventRecs = vents;
    b.mefPoints = 1;
    b.fxFlags = 1 | 4;  // geysers and steam, no smoke
    b.fxEntries = {
        {kEftEntryFxTex, EftTexFile(4, [](u32, u32, u32) { return 1u; },
                                    [](u32 k, u32 i) { return i == 1 ? (k == 1 ? kRed : kGreen) : 0u; })},
        {kEftEntryStorm, EftTexFile(6, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? kBlue : 0u; })}};
    return b;
}

struct RunSeen {
    std::vector<u64> hash;
    std::vector<u32> picture;
    bool steam = false, geyser = false, storm = false;
    size_t steams = 0;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    bool bare = false;  // the geyser undrawn and no bolts
};
Live gLive;

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    const EftGeyserMgr *gm = EftGeyser_GetMgr();
    if (n == 1 && gm && gm->list) {
        Vec4 at, right;
        effect_duel::AheadOfCamera(400, &at, &right);
        at.y = at.y + f32::fromInt(120);  // the foot below the view line: the column rises through it
        for (GAddr t = Port_Ptr<BtlTaskList>(gm->list)->head; t; t = Port_Ptr<BtlTask>(t)->next)
            if (EftGeyser *g = EftGeyser_GetWork(Port_Ptr<BtlTask>(t))) {
                g->init.pos = g->cur.pos = at;
                g->init.base = g->cur.base = at;
                g->delay = 0;
                if (gLive.bare) g->init.color.w = g->cur.color.w = kZero;
            }
        if (const EftSteamShared *s = EftSteamMgr_Get(); s && s->list) {
            int i = 0;
            for (GAddr t = Port_Ptr<BtlTaskList>(s->list)->head; t; t = Port_Ptr<BtlTask>(t)->next, i++) {
                Vec4 p;
                Vec3_ScaleAdd(&p, &right, &at, f32::fromInt(i * 80 - 120));
                EftSteam_SetPos(Port_Ptr<BtlTask>(t), &p);
            }
        }
    }
    if (EftStorm *s = EftStorm_Get()) {
        for (EftStormBolt &b : s->bolt) b.wait = 2;  // the others wait
        EftStormBolt &b = s->bolt[0];
        effect_duel::AheadOfCamera(3000, &b.pos);
        b.pos.y = b.pos.y - f32::fromInt(300);
        b.life = b.lifeMax = 30;
        b.wait = 0;
        b.kind = 0, b.texA = 0, b.texB = 3;
        if (gLive.bare) b.life = 0;
    }
    run.steam = run.steam || EftSteamMgr_Get();
    run.geyser = run.geyser || gm;
    run.storm = run.storm || EftStorm_Get();
    if (const EftSteamShared *s = EftSteamMgr_Get(); s && s->list) {
        size_t k = 0;
        for (GAddr t = Port_Ptr<BtlTaskList>(s->list)->head; t; t = Port_Ptr<BtlTask>(t)->next) k++;
        run.steams = k;
    }
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    gLive.run->hash.push_back(effect_duel::HashWrites(d.regs()));
    if (f == kPictureAt) gLive.run->picture = effect_duel::Picture(effect_duel::DrawnBuffer());
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class StageVentsBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        SetStage(Stage());
    }
    static RunSeen Battle(bool bare) {
        RunSeen run;
        gLive.run = &run;
        gLive.frame = 0;
        gLive.bare = bare;
        StartDuel(&kSoftChip);
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

struct Changed {
    int blue = 0, red = 0;
};
Changed Compare(const std::vector<u32> &on, const std::vector<u32> &off) {
    Changed c;
    for (size_t i = 0; i < on.size() && i < off.size(); i++) {
        if (on[i] == off[i]) continue;
        const int r = on[i] & 0xFF, g = on[i] >> 8 & 0xFF, b = on[i] >> 16 & 0xFF;
        c.blue += b > r + 24 && b > g + 24;
        c.red += r > g + 24 && r > b + 24;
    }
    return c;
}

TEST_F(StageVentsBattleEndToEnd, GeyserAndBoltDrawInTheDuelAndARerunMatches) {
    const RunSeen bare = Battle(true);
    const RunSeen on = Battle(false);
    ASSERT_EQ(on.hash.size(), static_cast<size_t>(kFrames));
    EXPECT_TRUE(on.steam && on.geyser && on.storm) << "the stage layer started all three";
    EXPECT_EQ(on.steams, 3u) << "two vents and the geyser's steam";
    ASSERT_EQ(on.picture.size(), static_cast<size_t>(effect_duel::kPicW) * effect_duel::kPicH);
    const std::string dir = Test_TempDir("stage-vents-battle");
    effect_duel::WritePng(on.picture, dir, "frame60.png");
    effect_duel::WritePng(bare.picture, dir, "frame60-bare.png");
    const Changed c = Compare(on.picture, bare.picture);
    EXPECT_GT(c.red, 50) << "geyser";
    EXPECT_GT(c.blue, 50) << "bolt";

    const RunSeen again = Battle(false);
    ASSERT_EQ(again.hash.size(), on.hash.size());
    for (size_t f = 1; f < on.hash.size(); f++) EXPECT_EQ(again.hash[f], on.hash[f]) << "frame " << f + 1;
    EXPECT_EQ(again.picture, on.picture);
}

}  // namespace
