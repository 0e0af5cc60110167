// Ki bombs in a headless duel: fighter 0's ki-blast kind is the bomb type (the test's kind reader)
// and its root makes the bomb manager (pack bit 3 and the bomb type answered for it, its character
// pack built here with a model at entry 1 of entry 4). At frame 4 the motion's fire event reaches
// the fighter's effect step, whose fire throws two bombs from fighter 0's nodes, which stand above
// a floor stage ahead of the camera. The bombs fall onto the floor, bounce off it three times (each
// stage contact raises impact dust), come to rest on it and explode: the blast impact plays set 145
// of the common pack (an orange particle part at the impact's point). The stage's arena bottom lies
// below its floor, as a stage's does: a bottom at the floor's own height would count a bomb that
// sinks into the floor between two frames as fallen out of the arena, before the stage pass finds
// the contact. The software path draws the frames (the picture two frames after the first
// explosion is written as a PNG), and a second battle from the same start draws every frame alike.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_kibomb.h"
#include "battle/effect_chara/eft_spdline.h"
#include "battle/effect_prims/eft_impact.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "port/console/dma_channel.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

constexpr int kFrames = 90;
constexpr int kFireAt = 4;          // the effect step of this update finds the fire event
constexpr int kFirePhase = 320;     // fighter 0's heap check just before its ki fire
constexpr int kAhead = 300;         // fighter 0's nodes: this far ahead of the camera
constexpr int kAbove = 40;          // and this far above the floor
constexpr int kBottom = 500;        // the arena's bottom, below the floor at 0 (y grows downward)
constexpr int kBombLife = 6;        // frames a bomb waits at rest
constexpr int kLinesAt = 3;         // the speed-line run: the update after which the lines start
constexpr int kPackEntries = 616;
constexpr int kBlastEntry = 145;    // the set of blast impact 1
constexpr u32 kOrange = 0x800830FF;  // palette ABGR

// ---- the packs ----

std::vector<u8> CharPack() {
    const std::vector<u8> model(64, 0);
    const std::vector<u8> bombs = EftSetFile::PackOf({{0}, model});
    std::vector<std::vector<u8>> entries(8, std::vector<u8>(16, 0));
    entries[kEftKiBombPackEntry] = bombs;
    return EftSetFile::PackOf(entries);
}

EftSetFile BlastSet() {
    EftPtclDef def = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(def.interval, F32(0x42C80000));  // one burst
    eft_ptcl_file::Keys(def.life, F32(0x42C80000));
    eft_ptcl_file::Points(def.width, f32::fromInt(12));
    eft_ptcl_file::Points(def.height, f32::fromInt(12));
    eft_ptcl_file::Points(def.speed, kZero);
    EftSetFileGroup g;
    g.kind = 5;
    EftEmitDef part = EftSetFile::Part(0, 0, 0);  // phase 0 at node slot 0: blast 1 places it at the impact
    part.rate = F32(0x42C80000);
    g.parts = {part};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? kOrange : 0u; }));
    g.recs = {EftPtclFile_Bytes(def), EftPtclFile_Bytes(EftPtclFile_WhiteColours())};
    EftSetFile f;
    f.hdr.endFrames = 2;
    f.groups = {g};
    return f;
}

// The common pack: the blast's set and its records from entry 145, every other entry an empty set.
std::vector<u8> CommonPack() {
    std::vector<std::vector<u8>> entry(kPackEntries);
    const EftSetFile set = BlastSet();
    int at = kBlastEntry;
    entry[at++] = set.SetBytes();
    for (const EftSetFileGroup &g : set.groups) {
        for (const auto &t : g.tex) entry[at++] = t;
        for (const auto &r : g.recs) entry[at++] = r;
    }
    // The speed lines' texture: one white image.
    entry[kEftSpdLineEntry] = EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
    for (auto &e : entry)
        if (e.empty()) e.assign(64, 0);
    return EftSetFile::PackOf(entry);
}

// ---- what the run sees ----

struct RunSeen {
    int thrown = 0;  // bombs in fighter 0's list right after the fire
    int maxBounces = 0, rested = 0, dusts = 0;
    std::vector<Vec4> blasts;  // explosion points, in order
    int firstBlast = -1;       // the update of the first explosion
    int bombsAtEnd = -1;
    int blastX = -1, blastY = -1;
    u32 atBlast = 0, bareBlast = 0;
    std::vector<effect_duel::RegWrites> packets;
    std::vector<u32> picture;
    // The speed-line run: the lines live after the spawn, and the pictures before and after.
    int trails = 0, streaks = 0;
    int nodeX = -1, nodeY = -1;  // fighter 0's nodes in the picture
    std::vector<u32> bareLines, lines;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    GAddr charPack = 0;
    Vec4 at{};  // fighter 0's nodes
    Vec4 right{};
    bool placed = false;
    std::vector<u32> bare;
    int pictureAt = -1;
    bool speedLines = false;  // the speed-line run: no fire, lines spawned at kLinesAt
};
Live gLive;

GAddr PackOf(int c) { return c == 0 ? gLive.charPack : 0; }
int PackBit(int c, int bit) { return c == 0 ? bit == 3 : BtlScene_TestCharPackBit(c, bit); }
int BombType(int c) { return c == 0 ? 1 : BtlCharApi_HasKiBlastType3(c); }
void SceneReset(int mode) { BtlScene_Reset(mode); }
const EftCharNeighbours kChars = {BtlScene_GetCharCount, PackBit, BtlCharApi_HasKiBlastType2, BombType, SceneReset};

f32 Bottom() { return BtlStage_GetBottom(); }
void Sound(const Vec4 *p, int k, int id, f32 n, f32 f) { BtlCharApi_PlaySoundAt(p, k, id, n, f); }
int Blast(const EftImpactArg *a, f32 size, f32 rise) {
    if (gLive.run) {
        gLive.run->blasts.push_back(a->pos);
        if (gLive.run->firstBlast < 0) gLive.run->firstBlast = gLive.frame + 1;
    }
    return EftImpact_SpawnBlast(a, size, rise);
}
void Dust(int objId, const EftVec *p, f32 size) {
    if (gLive.run) gLive.run->dusts++;
    EftGndDust_SpawnImpact(objId, p, size);
}
const EftKiBombNeighbours kBombs = {BtlCharApi_GetNodePos,      BtlCharApi_GetOpponentObjId, BtlCharApi_GetPos,
                                    Bottom,                     BtlScene_IsAnyCharStopped,   BtlScene_IsEffectHidden,
                                    PackOf,                     Sound,                       Blast,
                                    Dust};

void Kind(BtlChar *, BtlKiBlastKind *k) {
    *k = BtlKiBlastKind{};
    k->type = 3;  // bombs
    k->aim = 1;   // along the fighter's aim
    k->shots = 1;
    k->frames = kBombLife;
    k->speed = f32::fromInt(3);
    k->f0 = kOne;
}

// Fighter 0's nodes stand ahead of the camera, above the floor; it aims to the camera's right. The
// motion's fire event is set right before the fighter's ki fire.
void HeapCheck(int phase) {
    if (phase != kFirePhase) return;
    BtlChar *c = BtlChar_Get(0);
    BtlObj *o = c ? BtlChar_GetObj(c) : nullptr;
    if (!c || !o) return;
    if (!gLive.placed && effect_duel::AheadOfCamera(kAhead, &gLive.at, &gLive.right)) {
        gLive.at.y = f32::fromInt(-kAbove);
        gLive.placed = true;
    }
    c->aimDir = Vec4{gLive.right.x, kZero, gLive.right.z, kZero};
    Vec3_Normalize(&c->aimDir, &c->aimDir);
    // The motion's fire event on the fire frame only.
    o->hit.eventCount = !gLive.speedLines && gLive.frame == kFireAt - 1 ? 1 : 0;
    o->hit.event[0] = 1ull << 2;
    if (o->hit.eventCount) c->prevStall = 0;  // the held fighter's motion counts as running
}

void Node(int objId, int, Vec4 *out) {
    const BtlChar *c = BtlChar_Get(objId);
    *out = objId == 0 ? gLive.at : (c ? c->pose.pos : Vec4{});
    out->w = kOne;
}
BtlCharApiHooks sHooks;
// The speed-line run's fighter 0 moves 6 along the camera's right a frame (its trails hang behind).
void Move(int objId, Vec4 *out) {
    *out = objId == 0 ? Vec4{gLive.right.x * f32::fromInt(6), kZero, gLive.right.z * f32::fromInt(6), kZero} : Vec4{};
}

using effect_duel::Picture;
using effect_duel::Project;

int Bombs() {
    int n = 0;
    const BtlTaskList *l = EftChar_GetList(0, kEftCharKindKiBlast2);
    for (GAddr t = l ? l->head : 0; t; t = Port_Ptr<BtlTask>(t)->next)
        if (!(Port_Ptr<BtlTask>(t)->bits & kBtlTaskDead)) n++;
    return n;
}

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n == 1) {
        const BtlTaskList *l = EftChar_GetList(0, kEftCharKindKiBlast2);
        const BtlTask *mgr = l ? Port_Ptr<BtlTask>(l->parent) : nullptr;
        EXPECT_TRUE(mgr && mgr->cls == Port_Addr(&gEftKiBombMgrClass)) << "fighter 0's root made the bomb manager";
        EXPECT_TRUE(mgr && Port_Ptr<EftKiBombRes>(*Port_Ptr<u32>(mgr->work))->model) << "with the pack's model";
    }
    if (n == kFireAt) run.thrown = Bombs();
    if (gLive.speedLines && n == kLinesAt) {
        // What the fighter step asks for: trails round the body and streaks back from node 3,
        // moving along the camera's right.
        const Vec4 dir{gLive.right.x, kZero, gLive.right.z, kZero};
        EftSpdLine_SpawnBodyTrails(0);
        EftSpdLine_SpawnPartStreaks(0, &dir, 3);
        run.trails = EftSpdLine_GetWork() ? EftSpdLine_GetWork()->trailCount : -1;
        run.streaks = EftSpdLine_GetWork() ? EftSpdLine_GetWork()->streakCount : -1;
    }
    const BtlTaskList *l = EftChar_GetList(0, kEftCharKindKiBlast2);
    for (GAddr t = l ? l->head : 0; t; t = Port_Ptr<BtlTask>(t)->next) {
        const EftKiBomb *w = Port_Ptr<EftKiBomb>(Port_Ptr<BtlTask>(t)->work);
        run.maxBounces = std::max(run.maxBounces, static_cast<int>(w->bounces));
        if (w->flags & kEftKbmAtRest) run.rested |= 1 << (Port_Ptr<BtlTask>(t)->index & 7);
    }
    if (run.firstBlast == n) gLive.pictureAt = n + 2;
    if (n == kFrames - 1) run.bombsAtEnd = Bombs();
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("kibomb-battle");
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
    if (gLive.speedLines) {
        if (f == kLinesAt - 1) run.bareLines = Picture(drawn);
        if (f == kLinesAt + 1) {
            run.lines = Picture(drawn);
            Project(gLive.at, &run.nodeX, &run.nodeY);
            Png(run.bareLines, "lines-before.png");
            Png(run.lines, "lines.png");
        }
        return;
    }
    if (f == kFireAt - 1) gLive.bare = Picture(drawn);
    if (f != gLive.pictureAt || run.blasts.empty()) return;
    run.picture = Picture(drawn);
    Png(gLive.bare, "before.png");
    Png(run.picture, "blast.png");
    int x, y;
    if (!Project(run.blasts[0], &x, &y)) return;
    run.blastX = x, run.blastY = y;
    const size_t i = static_cast<size_t>(y) * effect_duel::kPicW + x;
    run.atBlast = run.picture[i];
    run.bareBlast = gLive.bare[i];
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class KiBombBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        // A floor with a collision mesh at height 0: the stage pass bounces the bombs off it.
        StageFileBuilder floor;
        floor.zones = {{0, 0, 4000, 4000, floor.AddMesh(StageFileBuilder::Floor(-4000, -4000, 4000, 4000, 0)), {}, {}}};
        floor.bottom = kBottom;
        SetStage(floor);
        gLive = Live{};
        gDevHooks.heapCheck = HeapCheck;
        sHooks = BtlCharApiHooks{};
        sHooks.getNodePos = Node;
        BtlCharApi_SetHooksForTest(&sHooks);
        EftChar_SetNeighboursForTest(&kChars);
        EftKiBomb_SetNeighboursForTest(&kBombs);
        BtlFx_SetKiBlastKindForTest(Kind);
    }
    void TearDown() override {
        BtlFx_SetKiBlastKindForTest(nullptr);
        EftKiBomb_SetNeighboursForTest(nullptr);
        EftChar_SetNeighboursForTest(nullptr);
        EffectDuel::TearDown();
    }

    static RunSeen Battle(bool speedLines = false) {
        RunSeen run;
        gLive = Live{};
        gLive.run = &run;
        gLive.speedLines = speedLines;
        sHooks.getHeight = speedLines ? effect_duel::BodyHeight : nullptr;
        sHooks.getFrameMove = speedLines ? Move : nullptr;
        BtlCharApi_SetHooksForTest(nullptr);  // the hooks are copied: the run's own set only
        BtlCharApi_SetHooksForTest(&sHooks);
        StartDuel(&kSoftChip);
        common.data[1] = Place(CommonPack());
        gLive.charPack = Place(CharPack());
        RunBattle(speedLines ? kLinesAt + 2 : kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

// The landed ki fire throws fighter 0's two bombs; both fall onto the floor, bounce off it three
// times with impact dust at each contact, come to rest on it and explode there: the blast's orange
// part stands at the explosion point in the picture, and a rerun draws every frame alike.
TEST_F(KiBombBattleEndToEnd, FighterZerosBombsBounceRestAndExplodeOnTheFloorAndARerunMatches) {
    const RunSeen run = Battle();
    ASSERT_EQ(run.packets.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(run.thrown, 2) << "one fire throws two bombs";
    EXPECT_EQ(run.maxBounces, 3) << "three bounces before the rest";
    EXPECT_EQ(__builtin_popcount(static_cast<unsigned>(run.rested)), 2) << "both came to rest";
    EXPECT_GE(run.dusts, 6) << "dust at each of the two bombs' bounces";
    ASSERT_EQ(run.blasts.size(), 2u) << "both exploded";
    for (const Vec4 &b : run.blasts) {
        EXPECT_LT(b.y, kZero) << "on the floor, not below the arena";
        EXPECT_GT(b.y, f32::fromInt(-10));
    }
    EXPECT_GT(run.firstBlast, kFireAt + kBombLife);
    EXPECT_EQ(run.bombsAtEnd, 0);
    ASSERT_FALSE(run.picture.empty()) << "the blast's picture was taken";
    ASSERT_GE(run.blastX, 0) << "the explosion point is in the picture";
    EXPECT_NE(run.atBlast, run.bareBlast) << "the blast is drawn at the explosion point";
    const u32 r = run.atBlast & 0xFF, g = (run.atBlast >> 8) & 0xFF, b = (run.atBlast >> 16) & 0xFF;
    EXPECT_GT(r, b) << "orange: " << std::hex << run.atBlast;
    EXPECT_GE(r, g);

    const RunSeen again = Battle();
    ASSERT_EQ(again.packets.size(), run.packets.size());
    for (size_t f = 0; f < run.packets.size(); f++) EXPECT_EQ(again.packets[f], run.packets[f]) << "frame " << f + 1;
    EXPECT_EQ(again.picture, run.picture);
    ASSERT_EQ(again.blasts.size(), run.blasts.size());
    for (size_t i = 0; i < run.blasts.size(); i++) EXPECT_EQ(again.blasts[i].x, run.blasts[i].x);
    EXPECT_EQ(again.dusts, run.dusts);
}

// The speed lines in the same duel (no fire): body trails round fighter 0's nodes and fifteen
// streaks back from its node 3 are drawn by the layer's row-5 task from the pack's texture; the
// picture after them differs from the one before around the nodes, and a rerun draws the same.
TEST_F(KiBombBattleEndToEnd, SpeedLinesAroundFighterZeroAreDrawnAndARerunMatches) {
    const RunSeen run = Battle(true);
    EXPECT_EQ(run.trails, kEftSpdBodyPairs) << "one trail a pair: the nodes stand together";
    EXPECT_EQ(run.streaks, kEftSpdPartStreaks);
    ASSERT_FALSE(run.lines.empty());
    ASSERT_EQ(run.lines.size(), run.bareLines.size());
    const int x = run.nodeX, y = run.nodeY;
    ASSERT_GE(x, 0) << "the nodes are in the picture";
    int changed = 0;
    for (int dy = -40; dy <= 40; dy++)
        for (int dx = -60; dx <= 60; dx++) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= effect_duel::kPicW || py >= effect_duel::kPicH) continue;
            const size_t i = static_cast<size_t>(py) * effect_duel::kPicW + px;
            changed += run.lines[i] != run.bareLines[i];
        }
    EXPECT_GT(changed, 20) << "lines drawn round the nodes";
    const RunSeen again = Battle(true);
    EXPECT_EQ(again.lines, run.lines);
    EXPECT_EQ(again.packets, run.packets);
}

}  // namespace
