// The stage record: binding (once, with mirrored coordinates), refusal of damaged files, timers,
// zones, start places and getters.
#include <algorithm>
#include <cmath>

#include "battle/flow/battle_work_flags.h"
#include "port/core/memory.h"
#include "stage_fixture.h"

namespace {

// Builds stage files in memory, binds them through the fixture and checks what the BtlStage calls
// then give. A good file is relocated and mirrored in place by its first bind, so the tests read
// the bound bytes from game memory as well as through the getters. Being ready also depends on the
// flags in gBattleWork, which some tests set by hand after binding. The damage cases break one
// word of a built file and expect the bind to refuse it.
TEST_F(StageFixture, BindingMirrorsOnceAndASecondBindChangesNothing) {
    StageFileBuilder b = FourZones();
    b.starts = {{{30, 5, 10}, {70, 0, -20}}};
    b.mefPoints = 2;
    ASSERT_EQ(Bind(b), 1);
    Vec4 pos, rot;
    StgDataA *d = Port_Ptr<StgDataA>(Port_Ptr<BtlStage>(Record())->data);
    const StgPlace *st = Port_Ptr<StgPlace>(d->list[kStgStarts].ofs);
    EXPECT_EQ(Hv(st->pos.y), 5.0f) << "y mirrored";
    EXPECT_EQ(Hv(st->pos.z), 10.0f) << "z mirrored";
    EXPECT_EQ(Hv(st->target.z), -20.0f);
    f32 water;
    EXPECT_EQ(BtlStage_GetWaterLevel(&water), 1);
    EXPECT_EQ(Hv(water), 50.0f);
    // The copy is taken after the first bind, so it holds the relocated and mirrored bytes.
    // Mirroring twice would turn the signs back and relocating twice would shift the links, and
    // either shows up as a changed byte.
    std::vector<u8> once(Port_Ptr<u8>(file), Port_Ptr<u8>(file) + fileSize);

    BtlStage_BindFile(Record());
    EXPECT_EQ(memcmp(Port_Ptr(file), once.data(), fileSize), 0) << "a second bind wrote";
    StgModel_InitStage();
    EXPECT_EQ(BtlStage_IsReady(), 1);
    EXPECT_EQ(memcmp(Port_Ptr(file), once.data(), fileSize), 0) << "a second init relocated or mirrored again";
    BtlStage_GetPlace2C(&pos, &rot);
    EXPECT_EQ(Hv(pos.x), 30.0f);
    EXPECT_EQ(Hv(pos.z), 10.0f);
}

TEST_F(StageFixture, EffectBlockListsAreMirroredAndGatedByTheEffectFlags) {
    StageFileBuilder b = FourZones();
    b.mefPoints = 2;
    // Bits 0 and 2 are set and bit 1 is clear. HasFeature 10, 11 and 12 read these bits in turn,
    // so 5 (binary 101) must give 1, 0, 1.
    b.fxFlags = 1 | 4;
    ASSERT_EQ(Bind(b), 1);
    EXPECT_EQ(BtlStage_GetFxResA(), 2);
    EXPECT_EQ(BtlStage_GetFxResB(), 0) << "bit 1 clear";
    EXPECT_EQ(BtlStage_GetFxResB2(), 0u);
    ASSERT_NE(BtlStage_GetFxResC2(), 0u);
    const StgMefPoint *p = Port_Ptr<StgMefPoint>(BtlStage_GetFxResA2());
    EXPECT_EQ(Hv(p[1].y), -20.0f) << "y of every entry flipped";
    EXPECT_EQ(BtlStage_HasFeature(10), 1);
    EXPECT_EQ(BtlStage_HasFeature(11), 0);
    EXPECT_EQ(BtlStage_HasFeature(12), 1);
}

TEST_F(StageFixture, ATimerOfPeriodHalfWrapsOnUpdatesFourAndEight) {
    StageFileBuilder b = FourZones();
    b.timerPeriods = {0.5f};
    ASSERT_EQ(Bind(b), 1);
    StgTimer *t = Port_Ptr<StgTimer>(Port_Ptr<BtlStage>(Record())->timers);
    std::vector<int> wrapped;
    for (int u = 1; u <= 9; u++) {
        BtlStage_Update();
        // Bit 2 marks an update on which the timer wrapped and must drop on the next one. Were it
        // to stay set, 5, 6, 7 and 9 would be listed too.
        if (t->flags & 4) wrapped.push_back(u);
    }
    EXPECT_EQ(wrapped, (std::vector<int>{4, 8}));
    // Frozen: the timers hold; changing stage: nothing runs.
    f32 before = t->time;
    gBattleWork.flags = kBwPaused;
    BtlStage_Update();
    EXPECT_EQ(t->time.bits, before.bits);
    gBattleWork.flags = kBwStageLoad;
    EXPECT_EQ(BtlStage_IsReady(), 0);
    BtlStage_Update();
    EXPECT_EQ(t->time.bits, before.bits);
}

TEST_F(StageFixture, ZoneSearchTakesTheFirstContainingZoneThenZero) {
    // Zones 2 and 3 overlap at x 250..260; zone 0's near list names zone 3 before zone 2.
    StageFileBuilder b;
    // A zone starts with its centre and half sizes: 200 with 60 covers x 140 to 260 and 300 with
    // 50 covers 250 to 350, so x 255 lies in both.
    b.zones = {{0, 0, 50, 50, -1, {3, 2}, {}},
               {1000, 0, 50, 50, -1, {}, {}},
               {200, 0, 60, 50, -1, {}, {}},
               {300, 0, 50, 50, -1, {}, {}}};
    ASSERT_EQ(Bind(b), 1);
    Vec4 both = P(255, 0, 0), outside = P(5000, 0, 0), inZero = P(10, 0, 0);
    EXPECT_EQ(BtlStage_FindZoneNear(-1, &both), 2);
    // On a miss this search falls back to zone 0, a usable index, while FindZone reports -1.
    EXPECT_EQ(BtlStage_FindZoneNear(-1, &outside), 0);
    EXPECT_EQ(BtlStage_FindZone(&outside), -1);
    EXPECT_EQ(BtlStage_FindZoneNear(0, &both), 3) << "the hint zone's neighbours come first";
    EXPECT_EQ(BtlStage_FindZoneNear(0, &inZero), 0);
    EXPECT_EQ(BtlStage_FindZoneNear(7, &both), 2) << "an invalid hint scans all";
}

TEST_F(StageFixture, StartPlacesStandOnTheFloorAndAMissingSideTakesItsParity) {
    StageFileBuilder b = FourZones();
    b.meshes.clear();
    int floor = b.AddMesh(StageFileBuilder::Floor(0, -50, 400, 50, -12));
    // The old mesh numbers went stale when the meshes were cleared, so all zones must be pointed
    // at the new floor before the file is built.
    for (StgBuildZone &z : b.zones) z.mesh = floor;
    b.starts = {{{30, 0, 10}, {30, 0, 40}}, {{250, 0, -10}, {250, 0, -40}}};
    ASSERT_EQ(Bind(b), 1);
    // Sides beyond the two stored places go by their lowest bit: 2 takes place 0, while 5 and -1
    // take place 1. A remainder would not do for -1, as -1 % 2 is -1 in C++.
    struct Case {
        int side;
        float x;
    } cases[] = {{0, 30}, {1, 250}, {2, 30}, {5, 250}, {-1, 250}};
    for (const Case &c : cases) {
        Vec4 pos, rot;
        int zone = BtlStage_GetStartPlace(c.side, &pos, &rot, 0);
        EXPECT_EQ(Hv(pos.x), c.x) << c.side;
        EXPECT_EQ(Hv(pos.y), -12.0f) << c.side << ": on the floor";
        EXPECT_EQ(zone, c.x < 100 ? 0 : 2) << c.side;
    }
}

// Bytes 12 and 13 of the environment entry: the transition burst kind and (in this edition) the
// stage a destruction changes to, which the rules regression swaps and puts back.
TEST_F(StageFixture, TheEnvironmentEntryGivesTheBurstKindAndTheChangeTarget) {
    EXPECT_EQ(BtlStage_GetBurstKind(), 0) << "no stage";
    EXPECT_EQ(BtlStage_SwapChangeByte(3), 0) << "no stage";
    StageFileBuilder b = FourZones();
    b.changeKind = 0x0FFE;  // byte 12: -2, byte 13: 15
    ASSERT_EQ(Bind(b), 1);
    EXPECT_EQ(BtlStage_GetBurstKind(), -2);
    ASSERT_NE(gPortVariant, 0);
    EXPECT_EQ(BtlStage_GetChangeTarget(), 15);
    // Each row is a new byte and the value the swap must hand back, the one stored before it. The
    // byte reads as signed, so 255 comes back as -1, and the last row restores the file's 15.
    const int swaps[][2] = {{98, 15}, {255, 98}, {0, -1}, {15, 0}};
    for (const auto &s : swaps) {
        EXPECT_EQ(BtlStage_SwapChangeByte(s[0]), s[1]);
        EXPECT_EQ(BtlStage_GetChangeTarget(), s[0] == 255 ? -1 : s[0]);
    }
    EXPECT_EQ(BtlStage_GetBurstKind(), -2) << "the burst byte is left alone";
}

TEST_F(StageFixture, GettersWithoutAStageGiveTheirCachesAndDefaults) {
    EXPECT_EQ(BtlStage_IsReady(), 0);
    EXPECT_EQ(BtlStage_GetId(), -1);
    s32 amb[3];
    BtlStage_GetAmbient(amb);
    EXPECT_EQ(amb[0], 128);
    EXPECT_EQ(amb[2], 128);
    EXPECT_EQ(BtlStage_HasFeature(0), 0);
    Vec4 dir;
    EXPECT_EQ(BtlStage_GetLightDir(&dir), -1);
    // Bound, the values come from the file; while changing stage the inner radius is the last
    // radius itself.
    StageFileBuilder b = FourZones();
    b.radius = 700;
    ASSERT_EQ(Bind(b), 1);
    EXPECT_EQ(BtlStage_GetId(), 7);
    BtlStage_GetAmbient(amb);
    EXPECT_EQ(amb[1], 20);
    EXPECT_EQ(Hv(BtlStage_GetInnerRadius()), 600.0f);
    EXPECT_EQ(BtlStage_GetLightDir(&dir), 1);
    EXPECT_EQ(Hv(dir.z), 0.25f);
    gBattleWork.flags = kBwStageLoad;
    EXPECT_EQ(Hv(BtlStage_GetInnerRadius()), 700.0f);
    EXPECT_EQ(BtlStage_GetId(), -1);
}

// Damaged files: each is refused with one line and leaves no stage.
struct DamageCase {
    const char *name;
    void (*damage)(std::vector<u8> &file, const StageFileBuilder &b);
};

u32 Word(const std::vector<u8> &f, u32 at) {
    u32 v;
    memcpy(&v, &f[at], 4);
    return v;
}
void SetWord(std::vector<u8> &f, u32 at, u32 v) { memcpy(&f[at], &v, 4); }
// Byte offset in the file of zone i's record and of its mesh header.
u32 ZoneAt(const std::vector<u8> &f, int i) { return 128 + 4 * Word(f, 128 + 60) + 64 * static_cast<u32>(i); }
// Links in the block at byte 128 count 4-byte words from its start, so a link of 10 means byte 128
// + 40 = 168. The lookup needs whole links, so a case finds its target before it writes.
u32 MeshAt(const std::vector<u8> &f, int zone) { return 128 + 4 * Word(f, ZoneAt(f, zone) + 4); }

// Each case spoils a single word of a good file, so the refusal can be put down to that word. The
// last two follow words in the file head that hold byte offsets, not word counts.
const DamageCase kDamage[] = {
    {"a neighbour index past the zones",
     [](std::vector<u8> &f, const StageFileBuilder &) { SetWord(f, 128 + 4 * Word(f, ZoneAt(f, 0) + 12), 9); }},
    {"a neighbour count past the file",
     [](std::vector<u8> &f, const StageFileBuilder &) { SetWord(f, ZoneAt(f, 0) + 8, 0x10000000); }},
    {"a node count past the file",
     [](std::vector<u8> &f, const StageFileBuilder &) { SetWord(f, MeshAt(f, 0), 0x01000000); }},
    {"a child past the nodes",
     [](std::vector<u8> &f, const StageFileBuilder &) {
         u32 nodes = 128 + 4 * Word(f, MeshAt(f, 0) + 12);
         SetWord(f, nodes + 24, 77);
     }},
    {"a child looping to the root",
     [](std::vector<u8> &f, const StageFileBuilder &) {
         u32 nodes = 128 + 4 * Word(f, MeshAt(f, 0) + 12);
         // Index 0 is in range, so a bounds check alone lets it through. The bind must also notice
         // the loop, since a walk down such a tree would not end.
         SetWord(f, nodes + 28, 0);
     }},
    {"a triangle past the file",
     [](std::vector<u8> &f, const StageFileBuilder &) {
         u32 nodes = 128 + 4 * Word(f, MeshAt(f, 0) + 12);
         // Nodes take 32 bytes, so + 32 reaches node 1. In a leaf the word at byte 24 leads to
         // triangles, not to a child.
         SetWord(f, nodes + 32 + 24, 0x00100000);  // node 1 is a leaf
     }},
    {"a vertex past the file",
     [](std::vector<u8> &f, const StageFileBuilder &) {
         u32 polys = 128 + 4 * Word(f, MeshAt(f, 0) + 16);
         SetWord(f, polys + 8, 0x00800000);
     }},
    {"a data list past the file",
     [](std::vector<u8> &f, const StageFileBuilder &) { SetWord(f, Word(f, 8) + 8 + 8 * kStgStarts, 0x00100000); }},
    {"a path count past the file",
     [](std::vector<u8> &f, const StageFileBuilder &) { SetWord(f, Word(f, 96) + 8, 0x00100000); }},
};

class StageDamage : public StageFixture, public testing::WithParamInterface<DamageCase> {};

TEST_P(StageDamage, IsRefusedWithOneLine) {
    StageFileBuilder b = FourZones();
    std::vector<u8> f = b.Build();
    GetParam().damage(f, b);
    std::string err = BindCapturingErrors(f);
    EXPECT_EQ(BtlStage_IsReady(), 0);
    EXPECT_EQ(BtlStage_Get(), 0u);
    EXPECT_EQ(err.rfind("qor: stage:", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Queries on a refused stage find nothing.
    ColSeg seg{P(10, -10, 0), P(10, 10, 0)};
    EXPECT_EQ(StgCol_TraceSegment(&seg), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StageDamage, testing::ValuesIn(kDamage));

// The control for the damage cases: they start from the same FourZones file, so their refusals
// mean something only if that file binds and prints nothing.
TEST_F(StageFixture, TheUndamagedFileBindsSilently) {
    std::string err = BindCapturingErrors(FourZones().Build());
    EXPECT_EQ(err, "");
    EXPECT_EQ(BtlStage_IsReady(), 1);
}

}  // namespace
