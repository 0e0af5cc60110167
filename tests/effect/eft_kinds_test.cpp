// Per-fighter kinds that play a set of the fighter's own pack: the ki charge (start, burst with one
// ripple, fading stop), the blast charge (follows a node, ends after the charging stops), the rush
// burst (two stages, fading stop), the chara effect (nodes by character, mirrored pair, instant
// stop) and the absorb effect (node 54 while asked, the hands until their parts die); their object
// slots, and fighters whose pack lacks the entry or holds a broken one.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/eft_char_slot.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_chara_fx.h"
#include "battle/effect_chara/eft_charge.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/effect_sets/eft_absorb.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stg_fx.h"
#include "eft_draw_fixture.h"
#include "fake_fighters.h"
#include "fake_weapon.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "sys/heap.h"

namespace {
using Bytes = std::vector<u8>;

constexpr int kChars = 2;
BtlTaskList *gLists[kChars][10];
GAddr gPack[kChars];
std::vector<std::string> gCalls;

BtlTaskList *ListOf(int c, int k) { return c >= 0 && c < kChars && k >= 0 && k < 10 ? gLists[c][k] : nullptr; }
void SetListOf(int c, int k, BtlTaskList *l) {
    if (c >= 0 && c < kChars && k >= 0 && k < 10) gLists[c][k] = l;
}
GAddr PackOf(int c) { return c >= 0 && c < kChars ? gPack[c] : 0; }
const EftKindNeighbours kTable = {ListOf, SetListOf, PackOf};

// Node n of any object sits at (n, 2n, 100).
void NodeAt(int, int node, Vec4 *out) { *out = P(node, 2 * node, 100); }
void OppNode(int, int, Vec4 *out) { *out = Fake_Fighters().oppNode; }
// Heights, characters and node matrices of objects 0 and 1 (fake_weapon.h).
void SetHeight(u32 bits) { Fake_Weapon().height[0] = Fake_Weapon().height[1] = F32(bits); }
void SetChara(int c) { Fake_Weapon().chara[0] = Fake_Weapon().chara[1] = c; }

void Record(const char *call) {
    const std::string c = call;
    if (c.rfind("EftEmit_KillAll", 0) == 0) gCalls.push_back(c);
}

// A particle group: part 0 opens with the start request, part 1 with the second request (burst,
// stage 2); both stop when the set ends.
EftSetFile ParticleSet(u8 endFrames) {
    EftSetFile f;
    f.hdr.endFrames = endFrames;
    EftSetFileGroup g;
    g.kind = 5;
    g.parts = {EftSetFile::Part(0, 0), EftSetFile::Part(1, 0)};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; }));
    for (size_t i = 0; i < g.parts.size(); i++) {
        g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_PlainDef()));
        g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_WhiteColours()));
    }
    f.groups = {g};
    return f;
}

// A character pack whose entries 2, 4, 7, 9 and 11 each hold the set (entry 1 of a pack of its own).
Bytes CharPack(const EftSetFile &f, int entries = 12) {
    std::vector<Bytes> e(static_cast<size_t>(entries), Bytes(16, 0));
    for (int i : {2, 4, 7, 9, 11})
        if (i < entries) e[static_cast<size_t>(i)] = f.Pack(1);
    return EftSetFile::PackOf(e);
}

GAddr Put(const Bytes &b) {
    const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 16, 0, kHeapAny);
    memcpy(Port_Ptr(a), b.data(), b.size());
    return a;
}

u32 Ulps(f32 a, f32 b) { return a.bits > b.bits ? a.bits - b.bits : b.bits - a.bits; }

int Live(const BtlTaskList *l) {
    int n = 0;
    for (GAddr t = l ? l->head : 0; t; t = Port_Ptr<BtlTask>(t)->next)
        if (!(Port_Ptr<BtlTask>(t)->bits & kBtlTaskDead)) n++;
    return n;
}

class EftKinds : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_FightersReset();
        ScrWarp_Init();
        Port_Srand(5);
        memset(gLists, 0, sizeof gLists);
        memset(gPack, 0, sizeof gPack);
        Fake_WeaponReset();
        SetHeight(0x419ACCCC);  // 19.35: scale 1
        SetChara(0);
        // Node matrices turn x onto (0, 0, 2) (scaled, to see the normalising).
        for (Mtx44 &m : Fake_Weapon().node) {
            m = Mtx44{};
            m.row[0] = Vec4{kZero, kZero, f32::fromInt(2), kZero};
            m.row[1] = Vec4{kOne, kZero, kZero, kZero};
            m.row[2] = Vec4{kZero, kOne, kZero, kZero};
            m.row[3] = Vec4{kZero, kZero, kZero, kOne};
        }
        gCalls.clear();
        EftKinds_SetNeighboursForTest(&kTable);
        BtlCharApiHooks h{};
        h.getNodePos = NodeAt;
        BtlCharApi_SetHooksForTest(&h);
        Pending_SetRecorderForTest(Record);
        root = BtlTaskList_CreateRoot(8, 4);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftCharSlotMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        Pending_SetRecorderForTest(nullptr);
        BtlCharApiHooks h{};
        h.getNodePos = OppNode;
        BtlCharApi_SetHooksForTest(&h);
        Fake_WeaponReset();
        EftKinds_SetNeighboursForTest(nullptr);
        ScrWarp_Term();
        EftDrawTest::TearDown();
    }
    // The manager of kind `kind` for character c, with the fighter's pack as it stands.
    BtlTask *Manager(const BtlTaskCls *cls, int c, int kind) {
        static s32 arg[2];
        arg[0] = c, arg[1] = kind;
        return BtlTaskList_AddHead(root, cls, Port_Addr(arg));
    }
    void Frame() {
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    static int Ripples() { return ScrWarp_Get()->count[0]; }
    static int Parts() { return Live(EftPtcl_GetList()); }
    template <class W>
    static W *WorkOf(GAddr task) {
        return task ? Port_Ptr<W>(Port_Ptr<BtlTask>(task)->work) : nullptr;
    }
    BtlTaskList *root = nullptr;
};

// ---- ki charge ----

// Start, burst (one ripple however often asked), stop: the charge stays active while its set's
// ending frames run, refuses a new start until its term has freed slot 0.
TEST_F(EftKinds, ChargeBurstsOnceAndFadesBeforeANewStart) {
    gPack[0] = Put(CharPack(ParticleSet(3)));
    ASSERT_TRUE(Manager(&gEftChargeMgrClass, 0, 0));
    ASSERT_TRUE(gLists[0][0]);
    const s32 obj = 0;
    EXPECT_EQ(EftCharge_Stop(0), 0) << "no charge yet";
    EXPECT_EQ(EftCharge_Burst(0), 0);
    EXPECT_EQ(EftCharge_IsActive(0), 0);
    ASSERT_EQ(EftCharge_Start(&obj), 1);
    const GAddr task = EftCharSlot_Get0(0);
    ASSERT_NE(task, 0u);
    EXPECT_EQ(EftCharge_Start(&obj), 0) << "slot 0 is held";
    EXPECT_EQ(Live(gLists[0][0]), 1);
    EXPECT_EQ(EftCharge_IsActive(0), 1);
    EXPECT_EQ(Port_Ptr<BtlTask>(task)->tag & kBtlTaskTagSide0, kBtlTaskTagSide0);

    Frame();
    EXPECT_EQ(Parts(), 1) << "the start part";
    EXPECT_EQ(EftCharge_Burst(0), 1);
    EXPECT_EQ(EftCharge_Burst(0), 1);
    Frame();
    EXPECT_EQ(Parts(), 2) << "the burst part";
    EXPECT_EQ(Ripples(), 1);
    EXPECT_EQ(EftCharge_Burst(0), 1);
    Frame();
    EXPECT_EQ(Ripples(), 1) << "one ripple only";
    const EftCharge *w = WorkOf<EftCharge>(task);
    EXPECT_EQ(w->pos.x, f32::fromInt(3)) << "node 3";
    EXPECT_EQ(w->life, f32::fromInt(3));

    EXPECT_EQ(EftCharge_Stop(0), 1);
    for (int i = 1; i <= 2; i++) {
        Frame();
        EXPECT_EQ(EftCharge_IsActive(0), 1) << "fading, update " << i;
        EXPECT_EQ(EftCharge_Start(&obj), 0) << i;
    }
    Frame();  // the third ending update ends it: its term frees slot 0
    EXPECT_TRUE(Port_Ptr<BtlTask>(task)->bits & kBtlTaskDead);
    EXPECT_EQ(EftCharSlot_Get0(0), 0u);
    EXPECT_EQ(EftCharge_IsActive(0), 0);
    EXPECT_EQ(EftCharge_Start(&obj), 1);
}

// Scale is the height over 19.35 (0x419ACCCC), at least 0.5.
TEST_F(EftKinds, ChargeScaleFollowsHeight) {
    gPack[0] = Put(CharPack(ParticleSet(3)));
    ASSERT_TRUE(Manager(&gEftChargeMgrClass, 0, 0));
    const struct {
        u32 height, scale;
    } cases[] = {{0x40A00000, 0x3F000000},   // 5: the floor
                 {0x419ACCCC, 0x3F800000},   // 19.35: 1
                 {0x421ACCCC, 0x40000000}};  // 38.7: 2
    const s32 obj = 0;
    for (const auto &c : cases) {
        SetHeight(c.height);
        ASSERT_EQ(EftCharge_Start(&obj), 1);
        const BtlTask *t = Port_Ptr<BtlTask>(EftCharSlot_Get0(0));
        EXPECT_EQ(WorkOf<EftCharge>(Port_Addr(t))->scale.bits, c.scale) << std::hex << c.height;
        BtlTask_Kill(Port_Ptr<BtlTask>(EftCharSlot_Get0(0)));
    }
}

// ---- blast charge ----

// Two starts run two tasks and slot 1 names the second; the older one's end leaves slot 1 to the
// newer. Each follows its node and, the charging over, ends on its second update.
TEST_F(EftKinds, TwoBlastChargesRunSlotOneNamesTheSecond) {
    gPack[1] = Put(CharPack(ParticleSet(3)));
    ASSERT_TRUE(Manager(&gEftBlastChargeMgrClass, 1, 2));
    ASSERT_TRUE(gLists[1][3]) << "the blast charge registers kind slot 3 whatever its argument";
    EXPECT_EQ(EftBlastCharge_Stop(1), 0);
    EftBlastChargeArg a{Vec4{kOne, kZero, kZero, kZero}, 1, 21, 0, kOne};
    ASSERT_EQ(EftBlastCharge_Start(&a), 1);
    const GAddr first = EftCharSlot_Get1(1);
    a.node = 35;
    ASSERT_EQ(EftBlastCharge_Start(&a), 1);
    const GAddr second = EftCharSlot_Get1(1);
    EXPECT_NE(first, second);
    EXPECT_EQ(Live(gLists[1][3]), 2);
    EXPECT_EQ(Port_Ptr<BtlTask>(second)->tag & kBtlTaskTagSide1, kBtlTaskTagSide1);
    EXPECT_EQ(WorkOf<EftBlastCharge>(second)->dir.x, kOne) << "the aim is the spawn direction";

    EXPECT_EQ(EftBlastCharge_Stop(1), 1);
    BtlTask_Kill(Port_Ptr<BtlTask>(first));
    EXPECT_EQ(EftCharSlot_Get1(1), second);

    Frame();  // no fighter charges here: stop, the ending step and the end mark
    const EftBlastCharge *w = WorkOf<EftBlastCharge>(second);
    EXPECT_EQ(w->pos.x, f32::fromInt(35));
    EXPECT_EQ(w->flags & (kEftBlastChargeStop | kEftBlastChargeEnd), kEftBlastChargeStop | kEftBlastChargeEnd);
    EXPECT_FALSE(Port_Ptr<BtlTask>(second)->bits & kBtlTaskDead);
    Frame();
    EXPECT_TRUE(Port_Ptr<BtlTask>(second)->bits & kBtlTaskDead);
    Frame();
    EXPECT_EQ(EftCharSlot_Get1(1), 0u);
}

// ---- rush burst ----

// Stage 2 sets the second node slot once; the stop fades over the set's ending frames, and stage 2
// and stop still succeed while it fades.
TEST_F(EftKinds, RushBurstStagesOnceAndAnswersWhileFading) {
    gPack[0] = Put(CharPack(ParticleSet(2)));
    ASSERT_TRUE(Manager(&gEftRushBurstMgrClass, 0, 5));
    EXPECT_EQ(EftRushBurst_Stop(0), 0);
    const EftRushBurstArg a{Vec4{f32::fromInt(3), kZero, f32::fromInt(4), kZero}, 0, 17, F32(0x40000000), 0};
    EftRushBurst_Start(&a);
    const GAddr task = EftCharSlot_Get2(0);
    ASSERT_NE(task, 0u);
    EftRushBurst *w = WorkOf<EftRushBurst>(task);
    EXPECT_LE(Ulps(w->dir.x, F32(0x3F19999A)), 1u) << "0.6";
    EXPECT_LE(Ulps(w->dir.z, F32(0x3F4CCCCD)), 1u) << "0.8";
    EXPECT_EQ(w->dir.w, kOne);
    EXPECT_EQ(w->scale.bits, 0x40000000u) << "the argument's scale";
    Frame();
    EXPECT_EQ(Parts(), 1);
    EXPECT_EQ(EftRushBurst_Stage2(0), 1);
    Frame();
    EXPECT_EQ(Parts(), 2);
    const u32 nodes = w->nodes.flags;
    EXPECT_TRUE(nodes & 0x4) << "node slot 1";
    w->nodes.flags &= ~0x4u;
    EXPECT_EQ(EftRushBurst_Stage2(0), 1);
    Frame();
    EXPECT_FALSE(w->nodes.flags & 0x4) << "the second request sets no node slot";
    EXPECT_EQ(EftRushBurst_Stop(0), 1);
    Frame();
    EXPECT_EQ(EftRushBurst_Stop(0), 1) << "fading";
    EXPECT_EQ(EftRushBurst_Stage2(0), 1) << "fading";
    Frame();
    EXPECT_TRUE(Port_Ptr<BtlTask>(task)->bits & kBtlTaskDead);
    Frame();
    EXPECT_EQ(EftCharSlot_Get2(0), 0u);
    EXPECT_EQ(EftRushBurst_Stop(0), 0);
}

// ---- chara effect ----

// Nodes by character: 55 has two emitters 1.5 either side of node 56 along its x axis, 153 doubles
// the scale, others use node 0.
TEST_F(EftKinds, CharaEffectNodesByCharacter) {
    gPack[0] = Put(CharPack(ParticleSet(2)));
    ASSERT_TRUE(Manager(&gEftCharaFxMgrClass, 0, 7));
    const struct {
        int chara, node;
        u32 scale;
        bool pair;
    } cases[] = {{55, 56, 0x3F800000, true}, {152, 116, 0x3F800000, false}, {153, 61, 0x40000000, false},
                 {7, 0, 0x3F800000, false}};
    const EftCharaFxArg a{0, kOne};
    for (const auto &c : cases) {
        SetChara(c.chara);
        ASSERT_EQ(EftCharaFx_Start(&a), 1) << c.chara;
        const GAddr task = EftCharSlot_Get3(0);
        const EftCharaFx *w = WorkOf<EftCharaFx>(task);
        EXPECT_EQ(w->node, c.node) << c.chara;
        EXPECT_EQ(w->scale.bits, c.scale) << c.chara;
        const int before = Parts();
        Frame();
        EXPECT_EQ(Parts() - before, c.pair ? 2 : 1) << c.chara << ": emitters spawning";
        const f32 z = f32::fromInt(100);
        if (c.pair) {
            EXPECT_EQ(w->pos[0].z, z + F32(0x3FC00000)) << "+1.5 along the node's x axis";
            EXPECT_EQ(w->pos[1].z, z - F32(0x3FC00000));
            EXPECT_EQ(w->pos[0].x, f32::fromInt(56));
        } else {
            EXPECT_EQ(w->pos[0].z, z);
        }
        BtlTask_Kill(Port_Ptr<BtlTask>(task));
    }
}

// A stop kills the parts and ends the effect in the same update; a second start meanwhile is
// refused, one on the frame after the term succeeds.
TEST_F(EftKinds, StoppedCharaEffectEndsInOneUpdate) {
    gPack[1] = Put(CharPack(ParticleSet(5)));
    ASSERT_TRUE(Manager(&gEftCharaFxMgrClass, 1, 7));
    SetChara(55);
    const EftCharaFxArg a{1, kOne};
    EXPECT_EQ(EftCharaFx_Stop(1), 0);
    ASSERT_EQ(EftCharaFx_Start(&a), 1);
    EXPECT_EQ(EftCharaFx_Start(&a), 0);
    const GAddr task = EftCharSlot_Get3(1);
    Frame();
    Frame();
    ASSERT_EQ(Parts(), 2);
    EXPECT_EQ(EftCharaFx_Stop(1), 1);
    gCalls.clear();
    Frame();
    EXPECT_EQ(gCalls.size(), 2u) << "both emitters' primitives";
    EXPECT_EQ(Parts(), 0);
    EXPECT_TRUE(Port_Ptr<BtlTask>(task)->bits & kBtlTaskDead);
    EXPECT_EQ(EftCharSlot_Get3(1), 0u) << "its term ran in that update";
    EXPECT_EQ(EftCharaFx_Start(&a), 1);
}

// ---- fighters without the entry, broken packs ----

// A pack without the entry (or of fewer entries) binds no set: charges still run and stop, they
// spawn nothing; a blast charge ends itself. Offsets past the pack's block give one line each.
TEST_F(EftKinds, MissingOrBrokenEntriesLeaveEmptySets) {
    EftSetFile f = ParticleSet(3);
    Bytes shortPack = CharPack(f, 2);  // entries 0 and 1 only
    std::vector<Bytes> entries(12, Bytes(16, 0));
    entries[2].clear();  // an entry of no bytes
    const Bytes emptyEntry = EftSetFile::PackOf(entries);
    Bytes pastEnd = CharPack(f);
    const u32 far = 0x7FFFFFF0;
    memcpy(&pastEnd[4 + 4 * 2], &far, 4);
    Bytes hugeCount = CharPack(f);
    const u32 many = 0x40000000;
    memcpy(&hugeCount[0], &many, 4);
    const struct {
        const char *name;
        Bytes pack;
        int lines;
    } cases[] = {{"no pack", {}, 0},
                 {"short pack", shortPack, 0},
                 {"empty entry", emptyEntry, 0},
                 {"entry past the end", pastEnd, 1},
                 {"count past the end", hugeCount, 1}};
    const s32 obj = 0;
    for (const auto &c : cases) {
        gPack[0] = c.pack.empty() ? 0 : Put(c.pack);
        testing::internal::CaptureStderr();
        BtlTask *m = Manager(&gEftChargeMgrClass, 0, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << c.name << ": " << err;
        if (c.lines) {
            EXPECT_EQ(err.find("qor: effect: fighter 0 pack entry 2"), 0u) << err;
        }
        const auto *q = Port_Ptr<EftQEmitSet>(*Port_Ptr<GAddr>(m->work));
        EXPECT_EQ(q->pack, 0u) << c.name;
        EXPECT_EQ(q->set.hdr, 0u) << c.name;
        ASSERT_EQ(EftCharge_Start(&obj), 1) << c.name;
        Frame();
        EXPECT_EQ(Parts(), 0) << c.name;
        EXPECT_EQ(EftCharge_IsActive(0), 1) << c.name;
        EXPECT_EQ(EftCharge_Stop(0), 1);
        Frame();
        EXPECT_EQ(EftCharge_IsActive(0), 0) << c.name << ": ends in the update after its stop";
        BtlTask_Kill(m);
    }

    // The blast charge of a fighter without entry 4 ends in its first update.
    gPack[0] = 0;
    ASSERT_TRUE(Manager(&gEftBlastChargeMgrClass, 0, 3));
    const EftBlastChargeArg a{Vec4{}, 0, 21, 0, kOne};
    ASSERT_EQ(EftBlastCharge_Start(&a), 1);
    const GAddr t = EftCharSlot_Get1(0);
    Frame();
    EXPECT_TRUE(Port_Ptr<BtlTask>(t)->bits & kBtlTaskDead);
    EXPECT_EQ(EftCharSlot_Get1(0), 0u);
}

// A fighter without the kind (no list) starts nothing.
TEST_F(EftKinds, NoListStartsNothing) {
    const s32 obj = 1;
    EXPECT_EQ(EftCharge_Start(&obj), 0);
    const EftBlastChargeArg b{Vec4{}, 1, 21, 0, kOne};
    EXPECT_EQ(EftBlastCharge_Start(&b), 0);
    const EftRushBurstArg r{Vec4{kOne, kZero, kZero, kZero}, 1, 17, kOne, 0};
    EftRushBurst_Start(&r);
    EXPECT_EQ(EftCharSlot_Get2(1), 0u);
    const EftCharaFxArg c{1, kOne};
    EXPECT_EQ(EftCharaFx_Start(&c), 0);
}

// ---- absorb ----

// Start once per object while it lives: a stop fades over the set's ending frames, a start meanwhile
// does nothing; a stop without an effect answers 0. Node-54 parts open while the object has
// attribute 0x400.
TEST_F(EftKinds, AbsorbHoldsItsSlotUntilItsTerm) {
    gPack[1] = Put(CharPack(ParticleSet(2)));
    ASSERT_TRUE(Manager(&gEftAbsorbMgrClass, 1, kEftAbsorbKind));
    ASSERT_TRUE(gLists[1][kEftAbsorbKind]);
    EXPECT_EQ(EftAbsorb_Stop(1), 0) << "no effect";
    const EftAbsorbOwner o{1, kOne};
    ASSERT_EQ(EftAbsorb_Start(&o), 1);
    EXPECT_EQ(EftAbsorb_Start(&o), 0);
    const GAddr task = EftCharSlot_GetAbsorb(1);
    ASSERT_NE(task, 0u);
    const EftAbsorb *w = WorkOf<EftAbsorb>(task);
    EXPECT_EQ(w->pos[0].x, f32::fromInt(54));
    EXPECT_EQ(w->dir[0].y, kMinusOne);
    Frame();
    EXPECT_EQ(Parts(), 1) << "the start's request reaches the set";
    EXPECT_EQ(EftAbsorb_Stop(1), 1);
    Frame();
    EXPECT_EQ(EftAbsorb_Start(&o), 0) << "ending";
    Frame();
    EXPECT_TRUE(Port_Ptr<BtlTask>(task)->bits & kBtlTaskDead);
    Frame();
    EXPECT_EQ(EftCharSlot_GetAbsorb(1), 0u);
    EXPECT_EQ(EftAbsorb_Stop(1), 0);
    EXPECT_EQ(EftAbsorb_Start(&o), 1);
}

// The hands variant plays at nodes 21 and 35 aimed away from 20 and 34, takes no slot, and ends by
// itself once its parts have died and the ending frames have run.
TEST_F(EftKinds, AbsorbHandsEndWhenTheirPartsDie) {
    EftSetFile f = ParticleSet(2);
    f.groups[0].parts = {EftSetFile::Part(1, 0)};  // a hands part
    f.groups[0].recs.resize(2);
    EftPtclDef brief = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(brief.life, F32(0x3D888889));  // about 2 frames
    f.groups[0].parts[0].rate = F32(0x3D888889);
    f.groups[0].recs[0] = EftPtclFile_Bytes(brief);
    gPack[0] = Put(CharPack(f));
    ASSERT_TRUE(Manager(&gEftAbsorbMgrClass, 0, kEftAbsorbKind));
    const EftAbsorbOwner o{0, kOne};
    BtlTask *t = EftAbsorb_StartHands(&o);
    ASSERT_TRUE(t);
    EXPECT_EQ(EftCharSlot_GetAbsorb(0), 0u);
    ASSERT_TRUE(EftAbsorb_StartHands(&o)) << "no check for a running one";
    const EftAbsorb *w = WorkOf<EftAbsorb>(Port_Addr(t));
    EXPECT_EQ(w->pos[0].x, f32::fromInt(21));
    EXPECT_EQ(w->pos[1].x, f32::fromInt(35));
    EXPECT_EQ(w->dir[0].w, kOne);
    int frames = 0, stopAt = -1;
    while (frames < 200) {
        Frame();
        frames++;
        if (frames == 1) {
            EXPECT_EQ(Parts(), 4) << "two hands, two effects";
        }
        if (t->bits & kBtlTaskDead) break;
        if (stopAt < 0 && (w->flags & kEftAbsorbStop)) stopAt = frames;
    }
    EXPECT_LT(frames, 200) << "ends by itself";
    EXPECT_GT(stopAt, 1) << "stops once its parts are gone";
    EXPECT_EQ(frames - stopAt, 2) << "then the set's two ending frames";
}

// A fighter without entry 11 keeps an empty set: the effect starts, spawns nothing and stops.
TEST_F(EftKinds, AbsorbWithoutItsEntryIsEmpty) {
    gPack[0] = Put(CharPack(ParticleSet(2), 11));  // entries 0..10
    BtlTask *m = Manager(&gEftAbsorbMgrClass, 0, kEftAbsorbKind);
    ASSERT_TRUE(m);
    const auto *md = Port_Ptr<EftAbsorbModel>(Port_Ptr<EftAbsorbMgr>(m->work)->model);
    EXPECT_EQ(md->pack, 0u);
    EXPECT_EQ(md->model.hdr, 0u);
    const EftAbsorbOwner o{0, kOne};
    ASSERT_EQ(EftAbsorb_Start(&o), 1);
    Frame();
    EXPECT_EQ(Parts(), 0);
    EXPECT_EQ(EftAbsorb_Stop(0), 1);
    Frame();
    Frame();
    EXPECT_EQ(EftCharSlot_GetAbsorb(0), 0u);
}

}  // namespace
