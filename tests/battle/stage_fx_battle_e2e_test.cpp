// A headless duel on a stage with weather, a scroll layer, a smoke source and bound walls: the
// stage layer starts them from the stage file, the software path draws the frames. Each effect's
// texture has its own colour (weather blue, smoke red, walls green, the scroll layer yellow).
// After the first update fighter 0's body is put on the arena's edge in front of the camera and
// the smoke source ahead of it. Frame 60 (written as a PNG) holds pixels of each colour that the
// same battle with the stage effects switched off lacks; a rerun writes the same packets and
// draws as many primitives in every frame.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect_stage/eft_bound.h"
#include "battle/effect_stage/eft_scroll.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_weather.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/stage/stage.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/gs_packets.h"

namespace {

constexpr int kFrames = 62;
constexpr int kPictureAt = 60;
constexpr float kRadius = 1000;

// Colours of the palettes' entry 1 (A B G R): every texel of the effects' images uses it.
constexpr u32 kBlue = 0x80FF2020, kRed = 0x802020FF, kGreen = 0x8020FF20, kYellow = 0x8000FFFF;

std::vector<u8> TexFile(u32 n, u32 colour) {
    return EftTexFile(
        n, [](u32, u32, u32) { return 1u; }, [colour](u32, u32 i) { return i == 1 ? colour : 0u; });
}

template <class T>
std::vector<u8> Bytes(const T &v) {
    std::vector<u8> b(sizeof v);
    memcpy(b.data(), &v, sizeof v);
    return b;
}

// A ground sheet 4,000 across at height 0 for the scroll layer, its texture repeated by 100.
std::vector<u8> ScrollEntry() {
    struct Vtx {
        float pos[4], col[4], uv[4];
    };
    const float e = 2000;
    const Vtx v[4] = {{{-e, 0, -e, 1}, {128, 128, 128, 128}, {0, 0, 0, 0}},
                      {{e, 0, -e, 1}, {128, 128, 128, 128}, {1, 0, 0, 0}},
                      {{e, 0, e, 1}, {128, 128, 128, 128}, {1, 1, 0, 0}},
                      {{-e, 0, e, 1}, {128, 128, 128, 128}, {0, 1, 0, 0}}};
    const s32 head[8] = {100, 0, 20000, 30, 0, 1, 32, 64};
    const s32 group[4] = {2, 0, 0, 0}, tris[8] = {0, 1, 2, 0, 0, 2, 3, 0};
    std::vector<u8> b(16 + 64 + sizeof v);
    memcpy(&b[0], head, sizeof head);
    memcpy(&b[32], group, sizeof group);
    memcpy(&b[48], tris, sizeof tris);
    memcpy(&b[80], v, sizeof v);
    return b;
}

StageFileBuilder Stage() {
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.radius = kRadius;
    StgWeatherRec w{};
    w.wind[1] = F32(0xBF000000);  // falling half a unit a frame once mirrored
    w.size = F32(0x3FC00000);     // 1.5
    w.flags = kStgWeatherOn;
    w.count = kEftWeatherPtcls;
    b.list60 = Bytes(w);
    EftSmokeSrc s{};
    s.pos[2] = F32(0x43960000);  // 300: moved in front of the camera after the first update
    s.damp = F32(0x3F7AE147);    // 0.98
    s.size = F32(0x3E800000);    // 0.25
    s.speed = kOne;
    s.lifeBase = 60;
    s.rate = 1;
    const u8 grey[4] = {110, 110, 110, 120}, lit[4] = {60, 60, 60, 0};
    memcpy(s.ambient, grey, 4);
    memcpy(s.diffuse, lit, 4);
    b.mefPoints = 1;
    b.smokeSources = Bytes(s);
    b.fxFlags = 2;  // the smoke sources of the effect block (no geysers, no steam)
    const float wallColour[3] = {64, 255, 64};
    const float wall[15] = {150, 300, 0, 0, 0, 120, 400, 0.8f, 0.25f, 100, 0, 0.01f, 0, 0.05f, 0};
    std::vector<u8> param(60);
    memcpy(param.data(), wall, sizeof wall);
    const s32 layer = 0;  // the triangles' drawing layer: context 1
    memcpy(&param[56], &layer, 4);
    b.fxEntries = {{kEftEntryScrollTex, TexFile(1, kYellow)},
                   {kEftEntryScroll, ScrollEntry()},
                   {kEftEntryWeatherTex, TexFile(2, kBlue)},
                   {kEftEntryWallTex, TexFile(1, kGreen)},
                   {kEftEntryWallColor, std::vector<u8>(reinterpret_cast<const u8 *>(wallColour),
                                                        reinterpret_cast<const u8 *>(wallColour) + 12)},
                   {kEftEntryWallParam, param},
                   {kEftEntryFxTex, TexFile(3, kRed)}};
    return b;
}

struct RunSeen {
    std::vector<u64> hash;  // per frame: the register writes
    std::vector<int> prims;  // per frame: primitives started
    std::vector<u32> picture;
    bool weather = false, scroll = false, smoke = false, walls = false;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    bool drawOff = false;
    Vec4 edge{};  // fighter 0's body: on the arena's edge ahead of the camera
};
Live gLive;

void Node(int objId, int node, Vec4 *out) {
    if (objId == 0) {
        *out = gLive.edge;
        return;
    }
    const BtlChar *c = BtlChar_Get(objId);
    *out = c ? c->pose.pos : Vec4{};
    out->w = kOne;
}
BtlCharApiHooks sHooks;

// Where the camera's view line meets the arena's edge, the walls' circle (the camera stands inside
// it).
Vec4 EdgeAhead() {
    Vec4 near, far;
    effect_duel::AheadOfCamera(0, &near);
    effect_duel::AheadOfCamera(1, &far);
    const auto h = [](f32 v) {
        float r;
        memcpy(&r, &v, 4);
        return static_cast<double>(r);
    };
    const double ex = h(near.x), ez = h(near.z), dx = h(far.x) - ex, dz = h(far.z) - ez;
    const double r = h(BtlStage_GetInnerRadius());
    const double a = dx * dx + dz * dz, b = 2 * (ex * dx + ez * dz), c = ex * ex + ez * ez - r * r;
    const double t = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a) - 30;  // the body's edge just inside
    Vec4 at;
    effect_duel::AheadOfCamera(static_cast<int>(t), &at);
    return at;
}

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    if (n == 1) {
        gLive.edge = EdgeAhead();
        if (gLive.drawOff) EftStage_SetDrawOn(0);
        // The smoke source 250 ahead of the camera, a little to the right.
        Vec4 at, right;
        effect_duel::AheadOfCamera(250, &at, &right);
        Vec3_ScaleAdd(&at, &right, &at, f32::fromInt(60));
        if (const EftSmokeMgr *m = EftSmokeMgr_Get(); m && m->list)
            for (GAddr t = Port_Ptr<BtlTaskList>(m->list)->head; t; t = Port_Ptr<BtlTask>(t)->next)
                EftSmoke_SetPos(Port_Ptr<BtlTask>(t), &at);
    }
    RunSeen &run = *gLive.run;
    run.weather = EftWeather_Get() != nullptr;
    run.scroll = EftStageScroll_Get() != nullptr;
    run.smoke = EftSmokeMgr_Get() != nullptr;
    run.walls = EftBoundMgr_Get() != nullptr;
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    RunSeen &run = *gLive.run;
    const effect_duel::RegWrites w = d.regs();
    int prims = 0;
    for (const auto &[r, v] : w) prims += r == kGsPrim ? 1 : 0;
    run.hash.push_back(effect_duel::HashWrites(w));
    run.prims.push_back(prims);
    if (f == kPictureAt) run.picture = effect_duel::Picture(effect_duel::DrawnBuffer());
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class StageFxBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        sHooks = BtlCharApiHooks{};
        sHooks.getNodePos = Node;
        BtlCharApi_SetHooksForTest(&sHooks);
        SetStage(Stage());
    }

    static RunSeen Battle(bool drawOff) {
        RunSeen run;
        gLive.run = &run;
        gLive.frame = 0;
        gLive.drawOff = drawOff;
        StartDuel(&kSoftChip);
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

// Pixels of frame 60 that the draw-off battle lacks, by the colour that dominates them.
struct Changed {
    int blue = 0, red = 0, green = 0, yellow = 0;
};
Changed Compare(const std::vector<u32> &on, const std::vector<u32> &off) {
    Changed c;
    for (size_t i = 0; i < on.size() && i < off.size(); i++) {
        if (on[i] == off[i]) continue;
        const int r = on[i] & 0xFF, g = on[i] >> 8 & 0xFF, b = on[i] >> 16 & 0xFF;
        c.blue += b > r + 24 && b > g + 24;
        c.red += r > g + 24 && r > b + 24;
        c.green += g > r + 24 && g > b + 24;
        c.yellow += r > b + 24 && g > b + 24;
    }
    return c;
}

TEST_F(StageFxBattleEndToEnd, WeatherSmokeWallsAndScrollDrawInTheDuelAndARerunMatches) {
    // The draw-off battle first: each battle's first draw sees the view the one before it left.
    const RunSeen off = Battle(true);
    const RunSeen on = Battle(false);
    ASSERT_EQ(on.hash.size(), static_cast<size_t>(kFrames));
    EXPECT_TRUE(on.weather && on.scroll && on.smoke && on.walls) << "the stage layer started all four";
    ASSERT_EQ(on.picture.size(), static_cast<size_t>(effect_duel::kPicW) * effect_duel::kPicH);
    ASSERT_EQ(off.picture.size(), on.picture.size());
    const std::string dir = Test_TempDir("stage-fx-battle");
    effect_duel::WritePng(on.picture, dir, "frame60.png");
    effect_duel::WritePng(off.picture, dir, "frame60-off.png");
    const Changed c = Compare(on.picture, off.picture);
    EXPECT_GT(c.blue, 50) << "weather";
    EXPECT_GT(c.red, 50) << "smoke";
    EXPECT_GT(c.green, 50) << "walls";
    EXPECT_GT(c.yellow, 50) << "the scroll layer";
    for (size_t f = 0; f < on.prims.size() && f < off.prims.size(); f++)
        EXPECT_GT(on.prims[f], off.prims[f]) << "frame " << f + 1 << ": the effects' primitives";

    // The first frame also carries what the battle before it drew (with or without the effects).
    const RunSeen again = Battle(false);
    ASSERT_EQ(again.hash.size(), on.hash.size());
    for (size_t f = 1; f < on.hash.size(); f++) EXPECT_EQ(again.hash[f], on.hash[f]) << "frame " << f + 1;
    EXPECT_EQ(again.prims, on.prims) << "as many primitives";
    EXPECT_EQ(again.picture, on.picture);
}

}  // namespace
