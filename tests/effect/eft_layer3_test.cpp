// The effect layer: the global managers are tasks of its list in row order after it starts, a
// cleared row flag leaves its manager out, and the layer's end takes every manager with it.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_anim_part.h"
#include "battle/effect/eft_blade.h"
#include "battle/effect/eft_blind.h"
#include "battle/effect/eft_char_slot.h"
#include "battle/effect/eft_delay_se.h"
#include "battle/effect/eft_orbtail.h"
#include "battle/effect/eft_ribbon.h"
#include "battle/effect/eft_transform.h"
#include "battle/effect/eft_zap.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"

namespace {
const BtlTaskCls kLayerClass =
    BtlTaskCls_Make(EftLayer3_Update, EftLayer3_Init, EftLayer3_Term, nullptr, EftLayer3_Reset, nullptr);

class EffectLayer : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_WeaponReset();
        memcpy(saved, gEftLayer3Classes, sizeof saved);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        memcpy(gEftLayer3Classes, saved, sizeof saved);
        EftDrawTest::TearDown();
    }
    // The classes of the layer's tasks, head first.
    static std::vector<GAddr> Managers() {
        std::vector<GAddr> out;
        const EftLayer3Work *w = EftLayer3_Get();
        if (!w || !w->list) return out;
        for (GAddr a = Port_Ptr<BtlTaskList>(w->list)->head; a; a = Port_Ptr<BtlTask>(a)->next)
            out.push_back(Port_Ptr<BtlTask>(a)->cls);
        return out;
    }
    BtlTaskList *root = nullptr;
    EftLayer3Row saved[kEftLayer3Rows];
};

TEST_F(EffectLayer, ManagersInRowOrderUntilTheLayerEnds) {
    BtlTask *layer = BtlTaskList_AddTail(root, &kLayerClass, 0);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(EftLayer3_Get());
    EXPECT_EQ(Port_Ptr<BtlTaskList>(EftLayer3_Get()->list)->parent, Port_Addr(layer));
    const std::vector<GAddr> want = {
        Port_Addr(&gEftBladeMgrClass),   Port_Addr(&gEftOrbTailMgrClass), Port_Addr(&gEftCharSlotMgrClass),
        Port_Addr(&gEftTransformMgrClass), Port_Addr(&gEftAnimPartMgrClass), Port_Addr(&gEftRibbonMgrClass),
        Port_Addr(&gEftPtclMgrClass),    Port_Addr(&gEftZapMgrClass),     Port_Addr(&gEftBlindClass),
        Port_Addr(&gEftDelaySeMgrClass),
    };
    EXPECT_EQ(Managers(), want);
    EXPECT_TRUE(EftBlade_GetMgr());
    EXPECT_TRUE(EftOrbTail_GetMgr());
    EXPECT_TRUE(EftTransform_GetMgr());
    EXPECT_TRUE(EftRibbon_GetMgr());
    EXPECT_TRUE(EftPtcl_GetMgr());

    BtlTask_Kill(layer);
    EXPECT_FALSE(EftLayer3_Get());
    EXPECT_FALSE(EftBlade_GetMgr());
    EXPECT_FALSE(EftOrbTail_GetMgr());
    EXPECT_FALSE(EftTransform_GetMgr());
    EXPECT_FALSE(EftRibbon_GetMgr());
    EXPECT_FALSE(EftPtcl_GetMgr());
    EXPECT_FALSE(EftOrbTail_Create(0, 0)) << "no manager, no orb tail";
}

TEST_F(EffectLayer, ClearedRowsAreLeftOut) {
    for (EftLayer3Row &r : gEftLayer3Classes) r.flags = 0;
    gEftLayer3Classes[19].flags = 1;  // row 20: ribbons
    gEftLayer3Classes[6].flags = 1;   // row 7: blades
    BtlTask *layer = BtlTaskList_AddTail(root, &kLayerClass, 0);
    ASSERT_TRUE(layer);
    EXPECT_EQ(Managers(), (std::vector<GAddr>{Port_Addr(&gEftBladeMgrClass), Port_Addr(&gEftRibbonMgrClass)}));
    EXPECT_FALSE(EftOrbTail_GetMgr());
    EXPECT_FALSE(EftTransform_GetMgr());
    BtlTask_Kill(layer);
    EXPECT_TRUE(Managers().empty());
}
}  // namespace
