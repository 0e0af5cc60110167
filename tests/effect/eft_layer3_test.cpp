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
#include "battle/effect_chara/eft_aura.h"
#include "battle/effect_chara/eft_bodyfx.h"
#include "battle/effect_chara/eft_struggle.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_chara/eft_bolt.h"
#include "battle/effect_chara/eft_clash_spark.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/effect_chara/eft_glow.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_chara/eft_spdline.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_chain.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_impact.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_prims/eft_ray.h"
#include "battle/effect_prims/eft_shot_fx.h"
#include "battle/effect_prims/eft_streak.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "eft_family_kit.h"
#include "fake_fighters.h"
#include "fake_weapon.h"
#include "support/eft_arc_file.h"

namespace {
// Wraps the layer's own functions as a task class, so that a test can add the layer to the root
// list like any other task. Adding it runs its init, which is why the managers can be checked
// without an update first.
const BtlTaskCls kLayerClass =
    BtlTaskCls_Make(EftLayer3_Update, EftLayer3_Init, EftLayer3_Term, nullptr, EftLayer3_Reset, nullptr);

// The row table is a global that the tests edit in place. The fixture keeps a copy and puts it
// back, so that one test's rows do not leak into the next.
class EffectLayer : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftFamily_ResetForTest();
        Kit_Terms() = 0;
        Fake_WeaponReset();
        memcpy(saved, gEftLayer3Classes, sizeof saved);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
    }
    // The root list is destroyed before the table is restored, so a layer still alive at this
    // point ends with the same rows it was started with.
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
    // The comparison is of whole vectors, so a missing, extra or swapped manager fails. Moving a
    // row in the table means moving its entry here as well.
    const std::vector<GAddr> want = {
        Port_Addr(&gEftGndDustMgrClass),   Port_Addr(&gEftAuraMgrClass),     Port_Addr(&gEftBoltMgrClass),
        Port_Addr(&gEftGlowMgrClass),      Port_Addr(&gEftSpdLineClass),
        Port_Addr(&gEftShotFxClass),       Port_Addr(&gEftBladeMgrClass),
        Port_Addr(&gEftStruggleMgrClass),  Port_Addr(&gEftDiscMgrClass),     Port_Addr(&gEftOrbTailMgrClass),
        Port_Addr(&gEftStreakMgrClass),    Port_Addr(&gEftCharSlotMgrClass), Port_Addr(&gEftTransformMgrClass),
        Port_Addr(&gEftImpactMgrClass),    Port_Addr(&gEftBodyFxMgrClass),   Port_Addr(&gEftBlastObjMgrClass),
        Port_Addr(&gEftClashSparkMgrClass),
        Port_Addr(&gEftRaysMgrClass),      Port_Addr(&gEftAnimPartMgrClass), Port_Addr(&gEftRibbonMgrClass),
        Port_Addr(&gEftPtclMgrClass),      Port_Addr(&gEftChainMgrClass),    Port_Addr(&gEftQuadMgrClass),
        Port_Addr(&gEftPart10MgrClass),    Port_Addr(&gEftLinkMgrClass),     Port_Addr(&gEftBillMgrClass),
        Port_Addr(&gEftZapMgrClass),       Port_Addr(&gEftRayMgrClass),      Port_Addr(&gEftBlindClass),
        Port_Addr(&gEftFlashMgrClass),     Port_Addr(&gEftDelaySeMgrClass),
    };
    EXPECT_EQ(Managers(), want);
    EXPECT_TRUE(EftGndDust_GetMgr());
    EXPECT_TRUE(EftBlade_GetMgr());
    EXPECT_TRUE(EftOrbTail_GetMgr());
    EXPECT_TRUE(EftTransform_GetMgr());
    EXPECT_TRUE(EftRibbon_GetMgr());
    EXPECT_TRUE(EftPtcl_GetMgr());
    EXPECT_TRUE(EftPart10_GetMgr());
    EXPECT_TRUE(EftLink_GetMgr());
    EXPECT_TRUE(EftQuad_GetMgr());
    EXPECT_TRUE(EftBill_GetList());
    EXPECT_TRUE(EftShotFx_GetMgr());
    EXPECT_TRUE(EftStreak_GetMgr());
    EXPECT_TRUE(EftChain_GetMgr());
    EXPECT_TRUE(EftFamily_HasMgr(EftFamilyId::BlastObj));
    EXPECT_TRUE(EftImpact_GetMgr());
    EXPECT_TRUE(EftBolt_GetPool());
    EXPECT_TRUE(EftGlow_GetMgr());
    // A live arc with strands on its nodes ends with the layer after its manager's pool has gone.
    static EftArcParam arcParam = EftArcFile_PlainParam();
    static EftArcKeys arcKeys = EftArcFile_WhiteKeys();
    static EftAeTexSet16 arcSet{};
    EftChainArg arc{};
    arc.scale = kOne;
    arc.texSet = Port_Addr(&arcSet);
    arc.param = Port_Addr(&arcParam);
    arc.keys = Port_Addr(&arcKeys);
    BtlTask *chain = EftChain_Create(&arc);
    ASSERT_TRUE(chain);
    // Steps only the chain family's list; one update is enough for the arc to count as live, which
    // puts its strands in use before the layer is ended.
    BtlTaskList_Update(EftChain_GetList());
    EXPECT_EQ(Port_Ptr<EftChainWork>(chain->work)->live, 1);

    // The checks follow the kill with no update in between, so the layer's end has to take the
    // managers down at once, the live arc included.
    BtlTask_Kill(layer);
    EXPECT_FALSE(EftChain_GetMgr());
    EXPECT_FALSE(EftLayer3_Get());
    EXPECT_FALSE(EftGndDust_GetMgr());
    EXPECT_FALSE(EftBlade_GetMgr());
    EXPECT_FALSE(EftOrbTail_GetMgr());
    EXPECT_FALSE(EftTransform_GetMgr());
    EXPECT_FALSE(EftRibbon_GetMgr());
    EXPECT_FALSE(EftPtcl_GetMgr());
    EXPECT_FALSE(EftPart10_GetMgr());
    EXPECT_FALSE(EftLink_GetMgr());
    EXPECT_FALSE(EftShotFx_GetMgr());
    EXPECT_FALSE(EftStreak_GetMgr());
    EXPECT_FALSE(EftFamily_HasMgr(EftFamilyId::BlastObj));
    EXPECT_FALSE(EftImpact_GetMgr());
    EXPECT_FALSE(EftBolt_GetPool());
    EXPECT_FALSE(EftGlow_GetMgr());
    // Creating after the end must answer null and not reach for the pool that went with the
    // manager.
    EXPECT_FALSE(EftOrbTail_Create(0, 0)) << "no manager, no orb tail";
}

TEST_F(EffectLayer, ClearedRowsAreLeftOut) {
    // Only the flags are cleared; the classes stay in their rows. A flag alone therefore decides
    // whether a manager is made.
    for (EftLayer3Row &r : gEftLayer3Classes) r.flags = 0;
    // Row numbers count from 1 and the array from 0, so index 19 is row 20. The later row is
    // enabled first on purpose of order: the expected list still has blades, index 6, ahead of
    // ribbons, index 19.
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

// A family on the pattern sits in a clear row like any family that lands: it is created in row
// order, its Create answers null while the row is clear, and the layer's end takes its live
// effects with the landed families' (the layer term rewinds slot 1 before the managers' terms read
// their records; the sanitizer build checks that nothing freed is read).
TEST_F(EffectLayer, FamilyRowsAndTeardownOfLiveEffects) {
    // Takes the first row that has no class; the loop stops as soon as row is no longer -1.
    int row = -1;
    for (int i = 0; i < kEftLayer3Rows && row < 0; i++)
        if (!gEftLayer3Classes[i].cls) row = i;
    // With every row taken the kit borrows the speed lines' row (the fixture puts the table back).
    if (row < 0) row = EftFamily_Row(EftFamilyId::SpdLine) - 1;
    ASSERT_GE(row, 0) << "a row for the kit";

    BtlTask *layer = BtlTaskList_AddTail(root, &kLayerClass, 0);
    EXPECT_FALSE(EftFamily_HasMgr(EftFamilyId::TestKit));
    EXPECT_FALSE(Kit_Create(0)) << "a clear row: no manager, no effect";
    // The layer reads the table when it starts, so the first one is ended and a new one added
    // after the row is filled in.
    BtlTask_Kill(layer);

    gEftLayer3Classes[row] = EftLayer3Row{&gKitMgrClass, 1};
    layer = BtlTaskList_AddTail(root, &kLayerClass, 0);
    ASSERT_TRUE(layer);
    const std::vector<GAddr> managers = Managers();
    int at = 0;
    // Works out the kit's place in the list by counting the earlier rows that have both a class
    // and flag bit 1. If row were 3 and row 1 were clear, at would be 2, because a clear row
    // leaves no gap in the list.
    for (int i = 0; i < row; i++) at += gEftLayer3Classes[i].cls && (gEftLayer3Classes[i].flags & 1) ? 1 : 0;
    // Keeps the index below within the vector; without a manager for the kit, at could equal the
    // size.
    ASSERT_LT(at, static_cast<int>(managers.size()));
    EXPECT_EQ(managers[at], Port_Addr(&gKitMgrClass)) << "created in row order";

    // Fills the kit to its capacity, so that the reset and the teardown below both have several
    // live effects to deal with.
    for (int i = 0; i < kKitCapacity; i++) ASSERT_TRUE(Kit_Create(i));
    static EftRibbonPrm prm{};
    static EftRbnAnim anim{};
    static EftRibbonArg arg{};
    arg.size = kOne;
    arg.prm = Port_Addr(&prm);
    arg.anim = Port_Addr(&anim);
    BtlTask *ribbon = EftRibbon_Create(&arg);
    ASSERT_TRUE(ribbon);
    // Only the pattern's lists step: the other managers need neighbours this test does not set up.
    for (int f = 0; f < 3; f++) {
        // Three frames of update then draw for both families, so that their effects have been
        // through normal use before anything is ended.
        for (EftFamilyId id : {EftFamilyId::TestKit, EftFamilyId::Ribbon}) {
            BtlTaskList_Update(EftFamily_List(id));
            BtlTaskList_Draw(EftFamily_List(id));
        }
    }
    EXPECT_TRUE(EftRibbon_IsAlive(ribbon));

    // Mode 3 ends the effects of owners other than object 0 and keeps every manager.
    const size_t before = Managers().size();
    // The reset starts at the root list and reaches the effects through the layer. Of the full kit
    // only one effect is left, while the number of managers stays as it was.
    BtlTaskList_Reset(root, kBtlTaskTagSide1);
    EXPECT_EQ(Managers().size(), before);
    EXPECT_EQ(EftFamily_Count(EftFamilyId::TestKit), 1);

    // Both counters are noted just before the kill, so the comparisons after it cover the teardown
    // alone and not the frees made by the reset.
    const int frees = Fake_Pool().frees;
    const int wrongSlot = Fake_Pool().wrongSlot;
    BtlTask_Kill(layer);
    EXPECT_FALSE(EftLayer3_Get());
    EXPECT_FALSE(EftFamily_HasMgr(EftFamilyId::TestKit));
    // The count was zeroed in SetUp and covers the reset and the kill together. Reaching exactly
    // the capacity means that no effect was ended twice and none was missed.
    EXPECT_EQ(Kit_Terms(), kKitCapacity);
    EXPECT_FALSE(EftRibbon_GetMgr());
    EXPECT_GT(Fake_Pool().frees, frees);
    EXPECT_EQ(Fake_Pool().wrongSlot, wrongSlot) << "every record goes back to the slot it came from";
}

// With every row clear no manager exists: each family's Create answers null and its checks refuse
// a live task of another family.
TEST_F(EffectLayer, EveryFamilyAnswersNullWithoutItsManager) {
    for (EftLayer3Row &r : gEftLayer3Classes) r.flags = 0;
    // The kit's manager goes straight onto the root list, outside the layer, so it exists although
    // all rows are clear. It supplies a real live task that belongs to none of the families
    // tested.
    BtlTaskList_AddTail(root, &gKitMgrClass, 0);
    BtlTask *foreign = Kit_Create(1);
    ASSERT_TRUE(foreign);
    ASSERT_TRUE(BtlTaskList_AddTail(root, &kLayerClass, 0));
    // Managers looks only at the layer's own list, so the kit's manager on the root list does not
    // show up here.
    EXPECT_TRUE(Managers().empty());

    // The Create functions take different argument types. Lambdas without captures turn into plain
    // function pointers, which gives all of them one signature and lets a single loop test them.
    struct Family {
        const char *name;
        BtlTask *(*create)();
        int (*isAlive)(BtlTask *);
    };
    const Family families[] = {
        {"particles", [] { return EftPtcl_Create(nullptr); }, EftPtcl_IsAlive},
        {"keyed quads", [] { return EftQuad_Create(nullptr); }, EftQuad_IsAlive},
        {"billboards", [] { return EftBill_Create(nullptr); }, EftBill_IsAlive},
        {"arc chains", [] { return EftChain_Create(nullptr); }, EftChain_IsAlive},
        {"single rays", [] { return EftRay_Create(nullptr); }, EftRay_IsAlive},
        {"node strips", [] { return EftLink_Create(nullptr); }, EftLink_IsAlive},
        {"particle groups", [] { return EftPart10_Create(nullptr); }, EftPart10_IsAlive},
        {"blast objects", [] { return EftBlastObj_Create(nullptr); }, EftBlastObj_IsAlive},
        {"discs", [] { return EftDisc_Create(nullptr); }, EftDisc_IsAlive},
        {"light rays", [] { return EftRays_Create(nullptr); }, EftRays_IsAlive},
        {"ribbons", [] { return EftRibbon_Create(nullptr); }, EftRibbon_IsAlive},
        {"lightning", [] { return EftZap_Create(nullptr); }, EftZap_IsAlive},
    };
    for (const Family &f : families) {
        // Adds the family's name to a failure message, which would otherwise show only the shared
        // lines of this loop.
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(f.create());
        EXPECT_EQ(f.isAlive(nullptr), 0);
        // A task that is alive, but of another family, must be refused just like null: being alive
        // is not enough, it has to belong to the family asked.
        EXPECT_EQ(f.isAlive(foreign), 0);
    }
    // These calls have other signatures or no matching alive check, so they stay outside the
    // table. The expected answer is still null or 0.
    EXPECT_FALSE(EftClashSpark_Create(nullptr));
    EXPECT_FALSE(EftFlash_Start(nullptr));
    const FxPosArg hit{};
    EXPECT_EQ(EftImpact_SpawnHit(&hit), 0);
    EXPECT_EQ(EftImpact_GetSet(0, 0), 0u);
    EXPECT_EQ(EftPtcl_Stop(foreign), 0);
    EXPECT_EQ(EftBill_Stop(foreign), 0);
    EXPECT_FALSE(EftStreak_Start(0, 0, 0, kZero));
    EXPECT_EQ(EftStreak_Stop(foreign), 0);
    EXPECT_EQ(EftShotFx_Start(0, 0), 0);
    // Asked last, through the kit's own kind, so it also shows that none of the Stop calls above
    // ended a task that was not theirs.
    EXPECT_TRUE(EftFamily_IsAlive(&gKitKind, foreign)) << "the foreign effect is untouched";
}
}  // namespace
