// Shot slots: parameter records from the skill and super tables or blank, the request checks,
// life, speed and lead times handed to the timeline, the null kind, full groups, characters made
// and freed, the attribute nodes and the fire sound's choice.
#include "battle/effect_sets/eft_shot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "fake_fighters.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
int gInSkill;
u32 gAttrValue;  // object 0's attribute value under every mask
int gAttrOn;     // mask bits object 0 reports as present
int InSkill(int) { return gInSkill; }
int TestAttr(int objId, int mask) { return objId == 0 && (gAttrOn & mask) != 0; }
u32 AttrValue(int objId, int) { return objId == 0 ? gAttrValue : 0; }
std::vector<int> gSounds;  // technique sounds asked for, as object * 10 + number
void TechniqueSound(int objId, int n) { gSounds.push_back(objId * 10 + n); }

void LayerNothing(BtlTask *) {}
const BtlTaskCls kLayer = BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr,
                                          LayerNothing);

constexpr GAddr kSomePack = 0x00100000;  // any non-zero address: no test here looks at what it holds

f32 F(int v) { return f32::fromInt(v); }

class Shot : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_FightersReset();
        gInSkill = 1;
        Fake_Fighters().inTechnique = 1;
        gAttrValue = 0;
        gAttrOn = 0;
        BtlCharApiHooks h{};
        h.isInSkill = InSkill;
        h.objTestAttr = TestAttr;
        h.objGetAttrValue = AttrValue;
        h.playTechniqueSound = TechniqueSound;
        BtlCharApi_SetHooksForTest(&h);
        gSounds.clear();
        BtlScene_SetCharCount(2);
        root = BtlTaskList_CreateRoot(1, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &kLayer, 0));
        ASSERT_TRUE(EftShotMgr_Get());
        ASSERT_TRUE(EftTechEvt_GetMgr()) << "the shot layer holds the timeline manager";
        sSkill = BtlSkillData{};
        sSuper = BtlSuperData{};
        Trace(false);
    }
    void TearDown() override {
        Trace(false);
        Fake_Fighters().inTechnique = 0;
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftShotMgr_Get());
        EXPECT_FALSE(EftTechEvt_GetMgr());
        BtlCharApiHooks none{};
        none.isInSkill = [](int) { return 0; };
        none.objTestAttr = [](int, int) { return 0; };
        none.objGetAttrValue = [](int, int) { return 0u; };
        BtlCharApi_SetHooksForTest(&none);
    }
    static void Trace(bool on) {
        if (on) setenv("KRV_VFX_TRACE", "1", 1);
        else unsetenv("KRV_VFX_TRACE");
        Port_EnvResetForTest();
    }
    // Slot `slot` of character chr armed with a pack and the test tables.
    static void Arm(int chr, int slot) {
        EftShot_InitSlotFrom(chr, slot, kSomePack, Port_Addr(&sSkill), Port_Addr(&sSuper));
        EftShot_CreateSlotTask(chr, slot);
    }
    static EftShotParam *Param(int chr, int slot) { return Port_Ptr<EftShotParam>(EftShot_GetSlot(chr, slot)->param); }
    static BtlTask *Group(int chr, int slot) {
        const GAddr t = EftShot_GetSlot(chr, slot)->task;
        return t ? Port_Ptr<BtlTask>(t) : nullptr;
    }
    static int Shots(BtlTask *group) {
        int n = 0;
        const BtlTaskList *l = Port_Ptr<BtlTaskList>(group->child);
        for (GAddr t = l->head; t; t = Port_Ptr<BtlTask>(t)->next) n++;
        return n;
    }
    static int Timelines() {
        int n = 0;
        const BtlTaskList *l = Port_Ptr<BtlTaskList>(EftTechEvt_GetMgr()->list);
        for (GAddr t = l->head; t; t = Port_Ptr<BtlTask>(t)->next) n++;
        return n;
    }
    static const EftTechEvtTask *LastTimeline() {
        const BtlTaskList *l = Port_Ptr<BtlTaskList>(EftTechEvt_GetMgr()->list);
        return l->tail ? Port_Ptr<EftTechEvtTask>(Port_Ptr<BtlTask>(l->tail)->work) : nullptr;
    }
    // A request as the fighters make it; returns what it printed.
    static std::string Request(int chr, int slot, f32 time, f32 speed = F(7), f32 turn = kHalf) {
        const FxShotReq r{chr, slot, 3, 4, time, speed, turn};
        testing::internal::CaptureStdout();
        EftShot_Request(&r);
        return testing::internal::GetCapturedStdout();
    }
    void Frame() {
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    BtlTaskList *root = nullptr;
    static inline BtlSkillData sSkill{};  // program data: read through game addresses
    static inline BtlSuperData sSuper{};
};

void PutS8(void *tbl, u32 off, s8 v) { memcpy(static_cast<u8 *>(tbl) + off, &v, 1); }
void PutF(void *tbl, u32 off, f32 v) { memcpy(static_cast<u8 *>(tbl) + off, &v, 4); }
s8 S8At(const void *tbl, u32 off) { return static_cast<const s8 *>(tbl)[off]; }

TEST_F(Shot, BlankSkillAndSuperRecords) {
    // Without a pack the record is blank and the slot has no group.
    const EftShotParam &b = *Param(0, 1);
    EXPECT_EQ(b.speed, F32(0x42200000)) << "40.0";
    EXPECT_EQ(b.life, 120);
    EXPECT_EQ(b.kind, 1);
    EXPECT_EQ(b.type, 0);
    EXPECT_EQ(b.level, 100);
    EXPECT_EQ(b.volley, 1);
    EXPECT_EQ(b.hitScale, F32(0x3DCCCCCC));
    const s16 frames[6] = {0, 10, 20, -1, -1, -1};
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(b.frames[j], frames[j]) << j;
        EXPECT_EQ(b.nodes[j], 3) << j;
    }
    EXPECT_EQ(b.b88[7], -1);
    EXPECT_EQ(Group(0, 1), nullptr);

    // Skill entry 1: named fields and bytes at their offsets plus the entry.
    sSkill.id[1] = 77;
    sSkill.shotTime[1] = F32(0x3FC00000);  // 1.5 s
    sSkill.shotSpeed[1] = F(12);
    sSkill.flagsA[1] = 0x2000;
    sSkill.hitsB[1] = -2;
    sSkill.hitDirKind[1] = 4;
    PutS8(&sSkill, 20 + 2, 9);  // level, the s16 at 20
    PutS8(&sSkill, 56 + 1, 22);
    PutS8(&sSkill, 96 + 1, -1);
    for (int j = 0; j < 6; j++) {
        PutS8(&sSkill, 72 + 2 * j + 1, static_cast<s8>(40 + j));
        PutS8(&sSkill, 84 + 2 * j + 1, static_cast<s8>(j == 5 ? -1 : 5 * j));
    }
    PutS8(&sSkill, 110 + 1, 2);
    PutS8(&sSkill, 112 + 1, -3);
    EftShotParam p{};
    EftShot_BuildParamFrom(0, 1, &p, Port_Addr(&sSkill), Port_Addr(&sSuper));
    EXPECT_EQ(p.id, 77);
    EXPECT_EQ(p.level, 9);
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.sub, 4);
    EXPECT_EQ(p.node, 22);
    EXPECT_EQ(p.type, -1);
    EXPECT_EQ(p.life, 45);
    EXPECT_EQ(p.speed, F(12));
    EXPECT_EQ(p.flags, 0x2000);
    EXPECT_EQ(p.volley, -2);
    EXPECT_EQ(p.lightOnBit, 2);
    EXPECT_EQ(p.lightOffBit, -3);
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(p.nodes[j], 40 + j) << j;
        EXPECT_EQ(p.frames[j], j == 5 ? -1 : 5 * j) << j;
    }
    EXPECT_EQ(p.b20, 0xFF);
    EXPECT_EQ(p.impactScale, kOne);

    // Super entries: slot 3 is entry 1 (kind 1), slot 4 entry 2 (kind 2).
    sSuper.id[1] = 616;
    sSuper.shotTime[1] = F(2);
    sSuper.hitDirKind[1] = 5;
    PutS8(&sSuper, 312 + 1, 9);
    PutS8(&sSuper, 312 + 2, 4);
    for (int j = 0; j < 6; j++) PutS8(&sSuper, 168 + 3 * j + 1, static_cast<s8>(50 + j));
    for (int i = 0; i < 8; i++) {
        PutS8(&sSuper, 186 + 1 + 3 * i, static_cast<s8>(i));
        PutF(&sSuper, 212 + 4 + 12 * i, F(i + 1));
    }
    PutF(&sSuper, 72 + 4, F(3));
    PutF(&sSuper, 532 + 4, F(6));
    PutS8(&sSuper, 354 + 1, -4);
    EftShot_BuildParamFrom(0, 3, &p, Port_Addr(&sSkill), Port_Addr(&sSuper));
    EXPECT_EQ(p.id, 616);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.sub, 5);
    EXPECT_EQ(p.type, 9);
    EXPECT_EQ(p.life, 60);
    for (int j = 0; j < 6; j++) EXPECT_EQ(p.nodes[j], 50 + j) << j;
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(p.b88[i], i) << i;
        EXPECT_EQ(p.f96[i], F(i + 1)) << i;
    }
    for (s16 f : p.frames) EXPECT_EQ(f, -1);
    EXPECT_EQ(p.hitScale, F(3));
    EXPECT_EQ(p.shotSpeed, F(6));
    EXPECT_EQ(p.b20, 0xFC);
    EftShot_BuildParamFrom(0, 4, &p, Port_Addr(&sSkill), Port_Addr(&sSuper));
    EXPECT_EQ(p.kind, 2);
    EXPECT_EQ(p.type, 4);
    EXPECT_EQ(S8At(&sSuper, 312 + 2), 4);
}

// What a request hands the slot and the timeline: life from the time (60 for any skill), the
// request's speed and turn, the current slot and the lead time.
TEST_F(Shot, RequestLifeSpeedAndLead) {
    PutS8(&sSkill, 96 + 0, -1);
    PutS8(&sSuper, 312 + 0, -1);
    Arm(0, 0);
    Arm(0, 2);
    ASSERT_TRUE(Group(0, 0));
    struct Case {
        int slot;
        f32 time;
        s32 life, lead;
    } cases[] = {
        {0, F(2), 60, 25},                // a skill: 60 whatever the time
        {2, F32(0x3FC00000), 45, 25},     // a super of 1.5 s
        {2, F(2), 60, 25},
    };
    for (const Case &c : cases) {
        EftShot_GetSlot(0, c.slot)->aimFlags = kEftShotAimKept;
        Request(0, c.slot, c.time, F(9), kHalf);
        const EftShotSlot *s = EftShot_GetSlot(0, c.slot);
        EXPECT_EQ(Param(0, c.slot)->life, c.life) << c.slot;
        EXPECT_EQ(Param(0, c.slot)->speed, F(9));
        EXPECT_EQ(Param(0, c.slot)->turn, kHalf);
        EXPECT_EQ(s->arg.area, 3) << "the request is copied";
        EXPECT_EQ(s->aimFlags, 0);
        EXPECT_EQ(EftShot_GetCurSlot(0), c.slot);
        const EftTechEvtTask *t = LastTimeline();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->arg.src, Port_Addr(s));
        EXPECT_EQ(t->arg.fireTimer, c.lead);
        EXPECT_EQ(t->arg.endTime, c.life - 1);
        Frame();  // the null shot ends, the timeline of this frame too (out of its skill)
    }
}

TEST_F(Shot, LeadTimes) {
    struct Case {
        s8 kind, sub;
        s16 id;
        int frames;
    } cases[] = {
        {0, 5, 656, 25}, {1, 5, 0, 23}, {1, 0, 656, 25}, {2, 5, 656, 0},
        {2, 5, 616, 20},  // the id wins over the rush class
        {2, 5, 1, 23},   {2, 0, 1, 38}, {3, 5, 656, 25},
    };
    static EftShotParam p;  // program data: the slot holds its game address
    for (const Case &c : cases) {
        p = EftShotParam{};
        p.kind = c.kind, p.sub = c.sub, p.id = c.id;
        EftShotSlot s{};
        s.param = Port_Addr(&p);
        EXPECT_EQ(EftShot_GetLeadTime(&s).toInt(), c.frames) << int{c.kind} << " " << int{c.sub} << " " << c.id;
    }
    const EftShotSlot none{};
    EXPECT_EQ(EftShot_GetLeadTime(&none), F32(0x41CBFFFF));
}

// Rejected requests change nothing; only the missing pack prints, and only when tracing.
TEST_F(Shot, RejectedRequestsStartNothing) {
    PutS8(&sSuper, 312 + 0, -1);
    Arm(1, 2);
    Trace(true);
    const int before = Timelines();
    EXPECT_EQ(Request(1, 6, F(1)), "");
    EXPECT_EQ(Request(2, 2, F(1)), "") << "chr equal to the count";
    EXPECT_EQ(Request(-1, 2, F(1)), "");
    EftShot_Request(nullptr);
    EXPECT_EQ(Request(1, 5, F(1)), "tag shot: missing pack actor=1 slot=5\n");
    EXPECT_EQ(Request(1, 1, F(1)), "tag shot: missing pack actor=1 slot=1\n");
    EXPECT_EQ(Timelines(), before);
    EXPECT_EQ(EftShot_GetSlot(1, 5)->arg.area, 0);
    Trace(false);
    EXPECT_EQ(Request(1, 5, F(1)), "") << "silent without the switch";

    // A dead group, or one of another kind, refuses too.
    BtlTask *g = Group(1, 2);
    ASSERT_TRUE(g);
    g->bits |= kBtlTaskDead;
    EXPECT_EQ(Request(1, 2, F(1)), "");
    g->bits &= static_cast<u8>(~kBtlTaskDead);
    Param(1, 2)->type = 0;
    Trace(true);
    EXPECT_EQ(Request(1, 2, F(1)), "");
    Param(1, 2)->type = -1;
    EXPECT_EQ(Request(1, 2, F(1)), "tag shot: actor=1 slot=2 group=1 instance=1\n");
    EXPECT_EQ(Timelines(), before + 1);
}

// Kinds outside -1..9 come from the fighters' tables: one "qor: effect:" line, no group, and
// requests start nothing.
TEST_F(Shot, KindsPastTheTableMakeNoGroup) {
    for (s8 type : {s8{10}, s8{-2}, s8{127}}) {
        PutS8(&sSuper, 312 + 1, type);
        EftShot_InitSlotFrom(0, 3, kSomePack, Port_Addr(&sSkill), Port_Addr(&sSuper));
        testing::internal::CaptureStderr();
        EftShot_CreateSlotTask(0, 3);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "qor: effect: shot: fighter 0 slot 3 has shot kind " + std::to_string(int{type}) +
                           " (kinds are -1..9); the slot fires nothing\n");
        EXPECT_EQ(Group(0, 3), nullptr);
        Trace(true);
        EXPECT_EQ(Request(0, 3, F(1)), "");
        Trace(false);
        EXPECT_EQ(Timelines(), 0);
    }
    // A pack without its table fires with blank values.
    testing::internal::CaptureStderr();
    EftShot_InitSlot(0, 2, kSomePack);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qor: effect: shot: fighter 0 slot 2 has a shot pack but no super table; blank parameters\n");
    EXPECT_EQ(Param(0, 2)->speed, F(40));
}

// The null kind: each shot ends in its first update; a group holds two, so a third in the same
// frame is refused after its timeline started (instance=0).
TEST_F(Shot, NullShotsAndAFullGroup) {
    PutS8(&sSuper, 312 + 0, -1);
    Arm(0, 2);
    BtlTask *g = Group(0, 2);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->cls, Port_Addr(&gEftShotNullGroupClass));
    Trace(true);
    EXPECT_EQ(Request(0, 2, F(1)), "tag shot: actor=0 slot=2 group=1 instance=1\n");
    EXPECT_EQ(Request(0, 2, F(1)), "tag shot: actor=0 slot=2 group=1 instance=1\n");
    EXPECT_EQ(Request(0, 2, F(1)), "tag shot: actor=0 slot=2 group=0 instance=0\n");
    EXPECT_EQ(Shots(g), 2);
    Frame();
    Frame();
    EXPECT_EQ(Shots(g), 0) << "null shots end at once";
    EXPECT_EQ(Request(0, 2, F(1)), "tag shot: actor=0 slot=2 group=1 instance=1\n");
}

// Pending kinds keep a group and run the timeline and the trace, and show nothing.
TEST_F(Shot, PendingKindsTraceAndEnd) {
    std::vector<std::string> notes;
    static std::vector<std::string> *sNotes;
    sNotes = &notes;
    Pending_SetRecorderForTest([](const char *c) { sNotes->emplace_back(c); });
    // Built kinds have their own tests: blast (0), volley (1), technique (2), sweep (3), ring (4),
    // multi (5), prop (6), follow (7), object technique (8), rush (9).
    constexpr int kBuilt[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    int pending = 0;
    for (int type = 0; type <= 9; type++) {
        if (std::find(std::begin(kBuilt), std::end(kBuilt), type) != std::end(kBuilt)) continue;
        pending++;
        PutS8(&sSkill, 96 + 1, static_cast<s8>(type));
        Arm(1, 1);
        ASSERT_TRUE(Group(1, 1)) << type;
        Trace(true);
        EXPECT_EQ(Request(1, 1, F(1)), "tag shot: actor=1 slot=1 group=1 instance=1\n") << type;
        Trace(false);
        Frame();
        EXPECT_EQ(Shots(Group(1, 1)), 0) << type;
        BtlTask_Kill(Group(1, 1));
    }
    Pending_SetRecorderForTest(nullptr);
    int starts = 0;
    for (const std::string &n : notes) starts += n.rfind("EftShotKind_Start 1 1 ", 0) == 0;
    EXPECT_EQ(starts, pending);
}

// The current slot falls back to -1 once the fighter is neither in a technique nor a skill; the
// character task goes with DestroyChar and comes back with CreateChar.
TEST_F(Shot, CurrentSlotAndCharacters) {
    PutS8(&sSuper, 312 + 0, -1);
    Arm(1, 2);
    Request(1, 2, F(1));
    EXPECT_EQ(EftShot_GetCurSlot(1), 2);
    Frame();
    EXPECT_EQ(EftShot_GetCurSlot(1), 2) << "still in the technique";
    gInSkill = 0;
    Fake_Fighters().inTechnique = 0;
    Frame();
    EXPECT_EQ(EftShot_GetCurSlot(1), -1);

    const GAddr first = EftShot_GetChar(1)->task;
    ASSERT_TRUE(first);
    EftShot_CreateChar(1);
    EXPECT_EQ(EftShot_GetChar(1)->task, first) << "one task a character";
    EftShot_DestroyChar(1);
    EXPECT_EQ(EftShot_GetChar(1)->task, 0u);
    EftShot_DestroyChar(1);  // again: nothing
    EftShot_CreateChar(1);
    EXPECT_NE(EftShot_GetChar(1)->task, 0u);
    EXPECT_EQ(Group(1, 2), nullptr) << "rebuilt: no pack without a fighter";
    EftShot_CreateChar(5);  // past the characters: nothing
    EftShot_DestroyChar(-1);
}

TEST_F(Shot, AttributeNodes) {
    struct MaskCase {
        u32 bits, mask;
    } masks[] = {{0x2, 0x200}, {0x7E, 0x7E00}, {0x80, 0x200000}, {0x100, 0x400000}, {0x200, 0x800000}};
    for (const MaskCase &c : masks) EXPECT_EQ(EftShot_AttrMaskFromBits(c.bits), c.mask) << std::hex << c.bits;

    struct PairCase {
        u32 v;
        s32 a, b;
        int result, two;
    } pairs[] = {
        {0, 17, 17, 0, 0},
        {1u << 16 | 1u << 17, 45, 31, 1, 1},
        {1u << 16 | 1u << 17 | 1u << 18, 54, 54, 1, 1},
        {1u << 18, 17, 17, 1, 0},
        {1u << 17, 45, 17, 1, 0},
        {1u << 16 | 1u << 18, 54, 31, 1, 1},
    };
    gAttrOn = 0x400;
    for (const PairCase &c : pairs) {
        gAttrValue = c.v;
        s32 a = 0, b = 0;
        EXPECT_EQ(EftShot_GetAttrPair(0, kTechEvtFire, &a, &b), c.result) << std::hex << c.v;
        EXPECT_EQ(a, c.a) << std::hex << c.v;
        EXPECT_EQ(b, c.b) << std::hex << c.v;
        EXPECT_EQ(EftShot_HasTwoAttrs(0, kTechEvtFire), c.two) << std::hex << c.v;
    }
    gAttrOn = 0;
    gAttrValue = 1u << 16 | 1u << 17;
    s32 a = 0, b = 0;
    EXPECT_EQ(EftShot_GetAttrPair(0, kTechEvtFire, &a, &b), 0) << "no attribute: no value";
    EXPECT_EQ(a, 17);

    // The kind: 17 while no slot is current, or with two nodes; 54 for a 0x2000 slot; else the
    // attribute's own node.
    EftShot_SetCurSlot(0, -1);
    gAttrOn = 0x400;
    gAttrValue = 1u << 1;  // node 4
    EXPECT_EQ(EftShot_GetAttrKind(0, kTechEvtFire), 17);
    EftShot_SetCurSlot(0, 1);
    EXPECT_EQ(EftShot_GetAttrKind(0, kTechEvtFire), 4);
    gAttrValue = 1u << 16 | 1u << 17;
    EXPECT_EQ(EftShot_GetAttrKind(0, kTechEvtFire), 17);
    gAttrValue = 1u << 1;
    Param(0, 1)->flags = 0x2000;
    EXPECT_EQ(EftShot_GetAttrKind(0, kTechEvtFire), 54);
    EXPECT_EQ(EftShot_IsSlotFlag2000(0, 1), 1);
    EXPECT_EQ(EftShot_IsSlotFlag2000(0, 6), 0);
    Param(0, 1)->flags = 0;
    gAttrOn = 0;
    EXPECT_EQ(EftShot_GetAttrKind(0, kTechEvtFire), 0) << "no attribute";
    EXPECT_EQ(EftShot_GetAttrKind(7, kTechEvtFire), 0) << "no such character";
}

// The fire sound of a skill slot: the second sound while the animation asks for it, else the
// fire event's, else the start event's unless the skill is the one without a start sound. Supers
// play none.
TEST_F(Shot, FireSoundChoice) {
    for (int j = 0; j < 6; j++) PutS8(&sSkill, 84 + 2 * j + 0, -1);  // no table frames: the marks count
    PutS8(&sSkill, 96 + 0, -1);
    PutS8(&sSuper, 312 + 0, -1);
    constexpr int kStartMark = 0x200, kFireMark = 0x400, kSecondSound = 0x40000;
    struct Case {
        int slot;
        s16 id;
        int marks;
        std::vector<int> sounds;
    } cases[] = {
        {0, 5, kStartMark, {0}},
        {0, 39, kStartMark, {}},  // the skill without a start sound
        {0, 39, kFireMark, {1}},
        {0, 5, kStartMark | kFireMark, {1}},
        {0, 5, kSecondSound, {2}},
        {0, 5, kSecondSound | kFireMark, {2}},
        {0, 5, 0, {}},
        {2, 5, kFireMark, {}},  // a super slot
    };
    Arm(0, 0);
    Arm(0, 2);
    for (const Case &c : cases) {
        Param(0, 0)->id = Param(0, 2)->id = c.id;
        gAttrOn = 0;
        Request(0, c.slot, F(2));
        gAttrOn = c.marks;
        Frame();  // the timeline turns this frame's marks into events
        gSounds.clear();
        EftShot_PlayFireSound(0, c.slot);
        EXPECT_EQ(gSounds, c.sounds) << "slot " << c.slot << " id " << c.id << " marks " << std::hex << c.marks;
        gAttrOn = 0x800;  // the end mark closes the timeline
        Frame();
        Frame();
    }
    gSounds.clear();
    EftShot_PlayFireSound(7, 0);
    EftShot_PlayFireSound(0, 6);
    EXPECT_TRUE(gSounds.empty()) << "no such character or slot";
}
}  // namespace
