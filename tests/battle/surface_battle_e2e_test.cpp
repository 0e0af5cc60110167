// A headless duel on a stage with a surface: a magenta sheet over the whole arena (a scrolling
// mesh in the ordering table) and a lit panel whose palettes the scene re-lights every frame. The
// stage layer starts the surface from the stage file, the software path draws the frames. After
// the first update the panel is stood upright 250 ahead of the camera. Frame 60 (written as a PNG)
// holds sheet and panel pixels that the same battle with the stage effects switched off lacks; a
// rerun writes the same packets.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_surf.h"
#include "battle/fighter/btl_char.h"
#include "effect_duel.h"
#include "support/eft_surf_file.h"
#include "support/gs_packets.h"

namespace {

constexpr int kFrames = 62;
constexpr int kPictureAt = 60;
constexpr u32 kMagenta = 0x80FF00FFu;  // A B G R
constexpr float kPanelHalf = 80;

StageFileBuilder Stage() {
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    SurfBuild s;
    s.colours = {kMagenta};
    s.fadeDist = 1000;
    s.animSpeed = 15;
    s.lightDir[0] = 0.3f, s.lightDir[1] = -0.8f, s.lightDir[2] = 0.5f;
    SurfBuildMesh sheet;
    sheet.du = 0.01f;
    sheet.tris = SurfBuild::Square(-2000, -2000, 2000, 2000, -1);
    for (SurfBuildVtx &v : sheet.tris) v.st[0] *= 40, v.st[1] *= 40;
    SurfBuildMesh panel;
    panel.flags = kEftSurfLit;
    panel.tris = SurfBuild::Square(-kPanelHalf, 0, kPanelHalf, 1, -100);  // stood up after the first update
    s.meshes = {sheet, panel};
    b.fxEntries = {{kEftEntrySurf, s.Build()}, {kEftEntrySurfTex, SurfLitTextures(4)}};
    return b;
}

struct RunSeen {
    std::vector<u64> hash;  // per frame: the register writes
    std::vector<u32> picture;
    bool lit = false;
    int flips = 0;  // updates that found the targets flipped since the one before
    int lastFlip = -1;
    int panel[4] = {512, 448, -1, -1};  // the panel's pixel box in frame 60
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    bool drawOff = false;
};
Live gLive;

// The panel's corners: 250 ahead of the camera, upright and facing it.
void StandPanel() {
    Vec4 at, right;
    if (!effect_duel::AheadOfCamera(250, &at, &right)) return;
    EftSurfMesh *m = EftSurf_Mesh(1);
    const EftSurfTri *t = EftSurf_Tris(m);
    ASSERT_TRUE(t);
    auto *tris = const_cast<EftSurfTri *>(t);
    const int dx[6] = {-1, 1, 1, -1, 1, -1}, dy[6] = {-1, -1, 1, -1, 1, 1};
    for (int k = 0; k < 6; k++) {
        EftSurfVtx &v = tris[k / 3].v[k % 3];
        Vec4 p;
        Vec3_ScaleAdd(&p, &right, &at, f32::fromInt(dx[k] * static_cast<int>(kPanelHalf)));
        p.y = p.y + f32::fromInt(dy[k] * static_cast<int>(kPanelHalf));
        v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
    }
}

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    if (n == 1) {
        if (gLive.drawOff) EftStage_SetDrawOn(0);
        StandPanel();
    }
    RunSeen &run = *gLive.run;
    if (const EftSurf *s = EftSurf_Get()) {
        run.lit = (s->flags & kEftSurfLitReady) != 0;
        run.flips += run.lastFlip >= 0 && s->flip != run.lastFlip;
        run.lastFlip = s->flip;
    }
    if (n == kPictureAt) {
        const EftSurfTri *t = EftSurf_Tris(EftSurf_Mesh(1));
        for (int k = 0; t && k < 3; k++) {
            const EftSurfVtx &v = t[0].v[k];
            const Vec4 p{v.pos[0], v.pos[1], v.pos[2], kOne};
            int x, y;
            if (!effect_duel::Project(p, &x, &y)) continue;
            run.panel[0] = std::min(run.panel[0], x), run.panel[1] = std::min(run.panel[1], y);
            run.panel[2] = std::max(run.panel[2], x), run.panel[3] = std::max(run.panel[3], y);
        }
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

class SurfaceBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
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

TEST_F(SurfaceBattleEndToEnd, TheSheetAndTheLitPanelDrawInTheDuelAndARerunMatches) {
    // The draw-off battle first: each battle's first draw sees the view the one before it left.
    const RunSeen off = Battle(true);
    const RunSeen on = Battle(false);
    ASSERT_EQ(on.hash.size(), static_cast<size_t>(kFrames));
    EXPECT_TRUE(on.lit) << "the lit set-up ran";
    EXPECT_EQ(on.flips, kFrames - 1) << "the scene re-lit the palettes every frame";
    ASSERT_EQ(on.picture.size(), static_cast<size_t>(effect_duel::kPicW) * effect_duel::kPicH);
    ASSERT_EQ(off.picture.size(), on.picture.size());
    const std::string dir = Test_TempDir("surface-battle");
    effect_duel::WritePng(on.picture, dir, "frame60.png");
    effect_duel::WritePng(off.picture, dir, "frame60-off.png");
    int magenta = 0, panel = 0;
    for (size_t i = 0; i < on.picture.size(); i++) {
        if (on.picture[i] == off.picture[i]) continue;
        const int x = static_cast<int>(i % effect_duel::kPicW), y = static_cast<int>(i / effect_duel::kPicW);
        const int r = on.picture[i] & 0xFF, g = on.picture[i] >> 8 & 0xFF, b = on.picture[i] >> 16 & 0xFF;
        const bool inPanel = x > on.panel[0] + 2 && x < on.panel[2] - 2 && y > on.panel[1] + 2 && y < on.panel[3] - 2;
        if (inPanel) panel++;
        else magenta += r > g + 40 && b > g + 40;
    }
    EXPECT_GT(magenta, 1000) << "the sheet";
    EXPECT_GT(panel, 500) << "the lit panel at " << on.panel[0] << "," << on.panel[1] << " - " << on.panel[2] << ","
                          << on.panel[3];

    // The first frame also carries what the battle before it drew.
    const RunSeen again = Battle(false);
    ASSERT_EQ(again.hash.size(), on.hash.size());
    for (size_t f = 1; f < on.hash.size(); f++) EXPECT_EQ(again.hash[f], on.hash[f]) << "frame " << f + 1;
    EXPECT_EQ(again.picture, on.picture);
}

}  // namespace
