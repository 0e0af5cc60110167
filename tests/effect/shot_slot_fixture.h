// What the shot kind tests share: fighter 0's slot 2 armed with a pack and a parameter record, the
// shot layer whose timeline manager publishes the fixture's events each frame, nodes that sit at
// (n, 2n, 100), a freeze and attribute switch for fighter 0, and one frame of the hit passes.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_sets/eft_shot.h"
#include "support/eft_set_file.h"

// What the fixture's hooks report for the owner: frozen, the attribute bits it tests true, the
// timeline events of the coming frame.
struct ShotSlotWorld {
    int frozen = 0;
    int attrOn = 0;
    u32 events = 0;
};
ShotSlotWorld &ShotWorld();

// A set of one group of type 3 (no primitive family: the player only keeps its state) whose parts
// are given; trail widths 2.
EftSetFile ShotSetOf(std::vector<EftEmitDef> parts, u8 endFrames = 3);

class ShotSlotTest : public ::testing::Test {
protected:
    using Bytes = std::vector<u8>;
    static constexpr int kSlot = 2;
    // `objMgr`: the object family the kind's shots make; `type`: the parameter record's shot type.
    ShotSlotTest(const BtlTaskCls *objMgr, s8 type) : objMgr_(objMgr), type_(type) {}
    void SetUp() override;
    void TearDown() override;

    static GAddr Put(const Bytes &b);
    // Fighter 0's slot 2 armed with the pack (the blank super table), its parameter record shaped
    // by `param`, and its group task (which binds the set).
    template <class P>
    EftShotSlot *Arm(const Bytes &pack, P param) {
        param(ArmRecord(pack));
        EftShot_CreateSlotTask(0, kSlot);
        return EftShot_GetSlot(0, kSlot);
    }
    static EftShotParam &Param() { return *Port_Ptr<EftShotParam>(EftShot_GetSlot(0, kSlot)->param); }
    static BtlTask *Group() { return Port_Ptr<BtlTask>(EftShot_GetSlot(0, kSlot)->task); }

    // One frame: the hit list opens, the tree updates, the passes' outcome is read.
    void Frame(u32 events = 0);
    static int Records() { return EftHit_GetList()->count; }
    static const EftHitRec &Rec(int i = 0) { return EftHit_GetList()->rec[i]; }

    BtlTaskList *root = nullptr;

private:
    // The slot armed and its record given the fixture's defaults, before the test shapes it.
    EftShotParam &ArmRecord(const Bytes &pack);

    const BtlTaskCls *objMgr_;
    s8 type_;
    static inline BtlSuperData sSuper{};
};
