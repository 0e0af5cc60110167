// The counter rule in a headless duel of the synthetic set: the fighters have real battle objects,
// so the ghost is copied from a live model and the counter test runs against it. A ghost taken one
// frame before the attacker's hit test is no counter.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "battle/action/btl_tech.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_coop.h"
#include "effect_duel.h"
#include "port/console/dma_channel.h"
#include "port/core/settings.h"
#include "support/btl_obj_files.h"
#include "sys/heap.h"

namespace {
void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};

constexpr int kNeutral = 11, kGuard = 13;
constexpr u32 kGuardButtons = 0x18;
// An attacking action the attack table names (charging answers attack 102).
constexpr int kChargeAction = 55;
constexpr u32 kGuardingAnimFlags = 0x31;
// The frame the checks run in: the opening is over, both fighters stand.
constexpr int kCheckUpdate = 40;

class CounterRuleDuel : public EffectDuel {
protected:
    void TearDown() override {
        QorGameplay_EndMatch();
        Port_SettingsResetForTest();
        EffectDuel::TearDown();
    }
    // The duel with the counter rule from the settings; `check` runs after update kCheckUpdate.
    static void Run(void (*check)()) {
        Fake_Tag().active = 0;
        StartDuel(&kNoChip);
        // After the start: it clears the settings store.
        Port_SettingSave("tech_swiftcounter2", 1);
        sCheck = check;
        RunBattle(kCheckUpdate + 1, [](int update) {
            if (update == kCheckUpdate) {
                sRan = true;
                sCheck();
            }
        });
        EXPECT_TRUE(sRan);
    }
    static inline void (*sCheck)() = nullptr;
    static inline bool sRan = false;
};

// The duel's fighters load no model here: fighter 1's object gets one of 71 nodes playing a
// turning motion, and 24 body parts on every third node.
constexpr int kNodes = 71, kBodyParts = 24;
BtlBodyPart sParts[kBodyParts];

GAddr Put(const ObjBytes &b) {
    const GAddr at = Heap_Alloc(static_cast<int>(b.size() + 16), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr(at), b.data(), b.size());
    return at;
}

void GiveModel(BtlObj *obj) {
    std::vector<ObjBone> bones;
    ObjMotion m;
    m.length = 30;
    for (u16 n = 0; n < kNodes; n++) {
        bones.push_back({n, static_cast<u16>(n % 5 == 4), {0, -1, 0}, true, {0, 0, 0}, {1, 1, 1}});
        ObjTrack t{n, false, {}};
        for (int k = 0; k < 11; k++)
            t.keys.push_back({static_cast<u32>(3 * k), static_cast<float>(k), static_cast<float>(n), 0.5f,
                              ObjPackedYaw(0.01 * ((k + n) % 20))});
        m.tracks.push_back(t);
    }
    obj->bounds = Put(ObjBoundChain(bones));
    for (const ObjBone &b : bones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
    obj->tbl.anims[1] = Put(ObjPacked(m.Bytes()));
    BtlObjAnim_PlayAuto(obj, 1, 2);
    for (int i = 0; i < kBodyParts; i++) {
        sParts[i] = BtlBodyPart{};
        sParts[i].node = 3 * i;
        sParts[i].part = obj->nodes[3 * i];
        sParts[i].radius = F32(0x40A00000);
    }
    sParts[kBodyParts - 1].flags = 1;
    obj->body.parts = Port_Addr(sParts);
}

// Takes fighter 1's ghost as the decision does: neutral, both guard buttons, a standing animation.
void Capture(BtlChar *d, int anim) {
    d->act.current = kNeutral;
    d->anim.cur = anim;
    d->input.pressed = kGuardButtons;
    QorSwiftCounter2_Capture(d);
}

// Fighter 1 presses guard in neutral: its ghost is taken from its live object. Then it guards
// against fighter 0's attack, either in the very frame of the ghost or one frame later.
void GhostOfThisFrame() {
    ASSERT_EQ(BtlChar_GetCount(), 2);
    ASSERT_EQ(QorGameplay_SwiftCounter2Enabled(), 1) << "an offline duel with the setting on runs the rule";
    BtlChar *a = BtlChar_Get(0), *d = BtlChar_Get(1);
    ASSERT_NE(BtlChar_GetObj(d), nullptr);
    ASSERT_EQ(BtlOpp_GetPlayer(a), 1);
    GiveModel(BtlChar_GetObj(d));
    // The set has no animation flag table: a test one where only the guarding row is marked,
    // in place until the check returns however it returns.
    static u32 animFlags[kBtlAnimFlagRows];
    struct TableSwap {
        GAddr saved = BtlChar_Header()->animFlags;
        TableSwap() { BtlChar_Header()->animFlags = Port_Addr(animFlags); }
        ~TableSwap() { BtlChar_Header()->animFlags = saved; }
    } swap;
    for (int late : {0, 1}) {
        QorSwiftCounter2_Reset();
        BtlObj *live = BtlChar_GetObj(d);
        const BtlObj before = *live;
        Capture(d, 0);
        u32 boxes = 0;
        ASSERT_EQ(QorSwiftCounter2_GhostValid(1, &boxes), 1) << late;
        EXPECT_EQ(boxes, static_cast<u32>(kBodyParts));
        EXPECT_EQ(QorSwiftCounter2_Stats().captures, 1u);
        EXPECT_EQ(QorSwiftCounter2_Stats().busy, 0u);
        // The simulated step ran on the copies: the live object is as it was.
        EXPECT_EQ(std::memcmp(&before, live, sizeof(BtlObj)), 0) << late;

        // The guard as the decision queued it (its animation row marked guarding for the test),
        // against an attack facing the defender.
        d->act.current = kGuard;
        d->defTimer[2] = 5;
        animFlags[0] = kGuardingAnimFlags;
        a->act.current = kChargeAction;
        ASSERT_NE(BtlAtk_GetId(a), -1);
        BtlChar_ClearFlag(a, BtlFlag::F096);
        BtlChar_ClearFlag(a, BtlFlag::F101);
        const int frame = BtlChar_Header()->frame;
        if (late) BtlChar_Header()->frame = frame + 1;
        QorSwiftCounter2_BeforeHit(a);
        BtlChar_Header()->frame = frame;
        animFlags[0] = 0;
        const QorCounterStats s = QorSwiftCounter2_Stats();
        // On time the attack reaches the ghost test (a volume query, or a refusal for the
        // defender's own reasons); one frame late nothing is tested and nothing is accepted.
        EXPECT_EQ(s.queries + s.rejected, late ? 0u : 1u) << late;
        if (late) {
            EXPECT_EQ(s.accepted, 0u);
            EXPECT_EQ(BtlChar_TestFlag(a, BtlFlag::F096), 0) << "the attacker's own hit test still runs";
        }
        a->act.current = d->act.current = kNeutral;
        BtlChar_ClearFlag(a, BtlFlag::F096);
    }
}

TEST_F(CounterRuleDuel, TheGhostIsTakenFromTheLiveObjectAndCountsOnlyInItsOwnFrame) { Run(GhostOfThisFrame); }

// A capture refused for any of its conditions leaves no ghost.
void RefusedCaptures() {
    BtlChar *d = BtlChar_Get(1);
    GiveModel(BtlChar_GetObj(d));
    struct Case {
        const char *what;
        int action;
        u32 pressed;
        int anim;
        bool valid;
    };
    const Case cases[] = {
        {"neutral, both buttons, animation 0", kNeutral, kGuardButtons, 0, true},
        {"animation 39", kNeutral, kGuardButtons, 39, true},
        {"one button", kNeutral, 0x8, 0, false},
        {"not neutral", kGuard, kGuardButtons, 0, false},
        {"a moving animation", kNeutral, kGuardButtons, 2, false},
    };
    for (const Case &c : cases) {
        QorSwiftCounter2_Reset();
        d->act.current = c.action;
        d->input.pressed = c.pressed;
        d->anim.cur = c.anim;
        QorSwiftCounter2_Capture(d);
        EXPECT_EQ(QorSwiftCounter2_GhostValid(1, nullptr), c.valid ? 1 : 0) << c.what;
        EXPECT_EQ(QorSwiftCounter2_Stats().captures, c.valid ? 1u : 0u) << c.what;
    }
    d->act.current = kNeutral;
    d->anim.cur = 0;
}

TEST_F(CounterRuleDuel, ACaptureNeedsNeutralBothGuardButtonsAndAStandingAnimation) { Run(RefusedCaptures); }
}  // namespace
