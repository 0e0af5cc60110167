// Multi shots: held discs made at the start and lone 0x40 events and released one a fire event,
// flying discs thrown at each fire event, the last-hit mark, ten records and the ending with the
// technique once the discs are gone. Prop shots: when the prop shows, its model by technique and
// costume, and the fighter's flag of technique 410.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_sets/eft_multi.h"
#include "battle/effect_sets/eft_prop_shot.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stg_fx.h"
#include "fake_fighters.h"
#include "shot_slot_fixture.h"
#include "support/eft_set_file.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
using Bytes = std::vector<u8>;
f32 F(int v) { return f32::fromInt(v); }

class Multi : public ShotSlotTest {
protected:
    Multi() : ShotSlotTest(&gEftDiscMgrClass, 5) {}
};


class MultiShot : public Multi {
protected:
    // The slot armed as a multi shot of technique `id` throwing `shots` discs, held or flying.
    void ArmMulti(s16 id, int shots, bool held) {
        Arm(ShotSetOf({EftSetFile::Part(0, 0, 2)}, 30).Pack(4), [&](EftShotParam &p) {
            p.id = id;
            p.shots = static_cast<s8>(shots);
            p.life = 60;
            p.speed = F(3);
            if (held) p.flags |= 0x8000;
        });
        EftShotSlot *s = EftShot_GetSlot(0, kSlot);
        ASSERT_EQ(Group()->cls, Port_Addr(&gEftMultiMgrClass));
        ASSERT_TRUE(BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(Group()->child), &gEftMultiClass, Port_Addr(s)));
    }
    static BtlTask *Shot() {
        const BtlTaskList *l = Port_Ptr<BtlTaskList>(Group()->child);
        return l && l->head ? Port_Ptr<BtlTask>(l->head) : nullptr;
    }
    static EftMulti &W() { return *Port_Ptr<EftMulti>(Shot()->work); }
    static EftDisc &D(int i) { return *Port_Ptr<EftDisc>(Port_Ptr<BtlTask>(W().piece[i].disc)->work); }
    static int Discs() {
        int n = 0;
        for (const EftMultiPiece &p : W().piece) n += p.disc != 0;
        return n;
    }
};

TEST_F(MultiShot, HeldDiscsAreReleasedInOrderOneAFireEvent) {
    ArmMulti(392, 3, true);
    ASSERT_TRUE(Shot());
    Frame(kEftEvtStart);
    Frame(0x40);
    Frame(0x40 | 0x10);  // not lone: no disc
    Frame(0x40);
    ASSERT_EQ(Discs(), 3);
    EXPECT_TRUE(W().flags & kMultiAllFired);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(D(i).arg.kind, kDiscSetHeld);
        EXPECT_EQ(D(i).arg.hand, i % 2) << "technique 392 alternates hands";
        EXPECT_EQ(D(i).arg.lastHit, i == 2 ? 1 : 0) << "the last of several discs carries the mark";
    }
    for (int i = 0; i < 3; i++) {
        Frame(kEftEvtFire);
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ((W().piece[j].flags & kPieceReleased) != 0, j <= i) << i << " " << j;
            EXPECT_EQ((D(j).flags & kDiscFlying) != 0, j <= i) << i << " " << j;
        }
        EXPECT_EQ(D(i).arg.scale.bits, F(5).bits) << "the release scale of technique 392";
    }
    // A fire with no unreleased disc releases nothing.
    const EftMulti before = W();
    Frame(kEftEvtFire);
    for (int j = 0; j < 3; j++) EXPECT_EQ(W().piece[j].flags, before.piece[j].flags);
    EXPECT_EQ(Discs(), 3);
}

TEST_F(MultiShot, AFireWithNoDiscReleasesNothing) {
    ArmMulti(392, 2, true);
    Frame(kEftEvtFire);  // fired before any start: nothing made, nothing released
    EXPECT_EQ(Discs(), 0);
    EXPECT_EQ(W().count, 0);
}

TEST_F(MultiShot, TheLastHitMarkNeedsMoreThanOneDisc) {
    struct Case {
        int shots;
        std::vector<int> marks;
    };
    const Case cases[] = {{1, {0}}, {2, {0, 1}}, {3, {0, 0, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shots);
        ArmMulti(500, c.shots, false);
        Frame(kEftEvtStart);
        for (int i = 0; i < c.shots; i++) Frame(kEftEvtFire);
        ASSERT_EQ(Discs(), c.shots);
        std::vector<int> marks;
        for (int i = 0; i < c.shots; i++) {
            EXPECT_EQ(D(i).arg.kind, kDiscSetFlying);
            marks.push_back(D(i).arg.lastHit);
        }
        EXPECT_EQ(marks, c.marks);
        EXPECT_TRUE(W().flags & kMultiAllFired);
        BtlTask_Kill(Group());
        for (int i = 0; i < 3; i++) Frame();
    }
}

TEST_F(MultiShot, TenDiscsAtMostAndTheShotEndsWithItsDiscs) {
    ArmMulti(500, 12, false);
    Frame(kEftEvtStart);
    for (int i = 0; i < 11; i++) Frame(kEftEvtFire);
    EXPECT_EQ(Discs(), 10) << "the eleventh request is dropped";
    EXPECT_EQ(W().count, 10);
    BtlTask *shot = Shot();
    Frame(kEftEvtInterrupted);  // ending kills the discs
    for (int i = 0; i < 40 && !(shot->bits & kBtlTaskDead); i++) Frame();
    EXPECT_TRUE(shot->bits & kBtlTaskDead);
}

// ---- prop shots ------------------------------------------------------------------------------------

struct FakeProp {
    int costume = 0, flags42 = 0;
    std::vector<int> flag100;  // the values written, in order
};
FakeProp gP;
const EftPropShotNeighbours kPropFakes = {[](int, int on) { gP.flag100.push_back(on); },
                                          [](int) { return gP.flags42; }, [](int) { return gP.costume; }};

class PropShot : public Multi {
protected:
    void SetUp() override {
        Multi::SetUp();
        gP = FakeProp{};
        EftPropShot_SetNeighboursForTest(&kPropFakes);
    }
    void TearDown() override {
        EftPropShot_SetNeighboursForTest(nullptr);
        Multi::TearDown();
    }
    // The slot armed as a prop shot of technique `id`; entry 1 of its pack holds a pack of two
    // entries, so only costume 0 (entry 1) has a model.
    BtlTask *ArmProp(s16 id) {
        Bytes pack = ShotSetOf({EftSetFile::Part(0, 0, 2)}, 3).Pack(4);
        u32 at;
        memcpy(&at, &pack[8], 4);
        const u32 sub[4] = {2, 12, 12, 0};
        memcpy(&pack[at], sub, sizeof sub);
        Arm(pack, [&](EftShotParam &p) {
            p.type = 6;
            p.id = id;
        });
        EXPECT_EQ(Group()->cls, Port_Addr(&gEftPropShotMgrClass));
        return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(Group()->child), &gEftPropShotClass,
                                   Port_Addr(EftShot_GetSlot(0, kSlot)));
    }
    static EftPropShot &W(BtlTask *t) { return *Port_Ptr<EftPropShot>(t->work); }
};

TEST_F(PropShot, AHandPropShowsAtTheStartEventOthersAtTheFire) {
    struct Case {
        s16 id;
        bool atStart;
        u32 scaleBits, flyBits;
    };
    const Case cases[] = {
        {358, true, 0x3F199999, 0x3F800000},   // follows the hand
        {504, false, 0x40400000, 0x3F800000},  // turned, shown when thrown
        {705, true, 0x3F800000, 0x40A00000},   // grows from 1 to 5 at the fire
        {999, false, 0, 0},                    // unlisted: scale 0, invisible in effect
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        BtlTask *t = ArmProp(c.id);
        ASSERT_TRUE(t);
        EXPECT_EQ(W(t).prop.scale.bits, c.scaleBits);
        Frame();
        EXPECT_FALSE(W(t).prop.flags & kPropVisible);
        Frame(kEftEvtStart);
        EXPECT_EQ((W(t).prop.flags & kPropVisible) != 0, c.atStart);
        EXPECT_TRUE(W(t).prop.flags & kPropAtHand);
        Frame(kEftEvtFire);
        EXPECT_TRUE(W(t).prop.flags & kPropVisible);
        EXPECT_TRUE(W(t).prop.flags & kPropFlying);
        EXPECT_EQ(W(t).prop.scale.bits, c.flyBits);
        Frame(kEftEvtEnd);
        Frame(kEftEvtEnd);
        EXPECT_FALSE(W(t).prop.flags & kPropVisible) << "hidden once the shot ends";
        EXPECT_TRUE(gP.flag100.empty()) << "only technique 410 flags the fighter";
        BtlTask_Kill(Group());
    }
}

TEST_F(PropShot, A410PropWithoutAModelForTheCostumeStartsNothing) {
    gP.costume = 1;
    testing::internal::CaptureStderr();
    BtlTask *t = ArmProp(kEftPropHoldTech);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("qor: effect: prop shot: fighter 0 technique 410 costume 1:"), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    ASSERT_TRUE(t);
    Frame(kEftEvtStart | kEftEvtFire);
    EXPECT_TRUE(t->bits & kBtlTaskDead);
    EXPECT_TRUE(gP.flag100.empty());
    GAddr model = 1;
    EXPECT_NE(EftPropShot_ReadModel(0, 0, 410, 0, &model), nullptr);
    EXPECT_EQ(model, 0u);
}

TEST_F(PropShot, A410ShotHoldsTheFighterAndClearsItsFlagWhenReset) {
    BtlTask *t = ArmProp(kEftPropHoldTech);
    ASSERT_TRUE(t);
    Frame(kEftEvtStart);
    Frame(kEftEvtFire);
    EXPECT_EQ(gP.flag100, std::vector<int>{1});
    // Ended by its end event: it waits while the fighter keeps flags 0x40 and 0x02.
    gP.flags42 = 1;
    Frame();  // one frame at the muzzle
    Frame(kEftEvtEnd);
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_FALSE(t->bits & kBtlTaskDead);
    EXPECT_TRUE(W(t).b.flags & kPropShotWait);
    gP.flags42 = 0;
    Frame();
    Frame();
    EXPECT_TRUE(t->bits & kBtlTaskDead);
    EXPECT_EQ(gP.flag100, (std::vector<int>{1, 0}));

    // A second shot ended by a scene reset after its fire still clears the flag in its term.
    gP.flag100.clear();
    BtlTask_Kill(Group());
    BtlTask *u = ArmProp(kEftPropHoldTech);
    ASSERT_TRUE(u);
    Frame(kEftEvtStart);
    Frame(kEftEvtFire);
    BtlTaskList_Reset(root, 0);
    Frame();
    EXPECT_EQ(gP.flag100, (std::vector<int>{1, 0}));
}
}  // namespace
