// Fighter effect requests, read from the calls the effect families note (rays: from the bursts
// they start): fx bits and their edges over frozen frames, the technique shot slot, the screen
// filter, the stage tint, strike and hit impacts, ki-blast aiming and the partner object.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/btl_cam.h"
#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_ray.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "support/eft_draw_world.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_partner.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/stage/stg_fx.h"
#include "btl_char_fixture.h"
#include "port/core/pending.h"

namespace {
std::vector<std::string> gNotes;
void Note(const char *call) { gNotes.emplace_back(call); }

int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &c : gNotes) n += c.rfind(prefix, 0) == 0;
    return n;
}
std::vector<std::string> Starting(const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &c : gNotes)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}
std::string Bits(f32 v) { return std::to_string(static_cast<int>(v.bits)); }

class BtlFxTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        BtlStage_ResetForTest();  // no water or stage left over from a battle run before
        StgBlur_Init();
        StgTint_Init();
        gNotes.clear();
        Pending_SetRecorderForTest(Note);
        BtlFx_SetKiBlastKindForTest(nullptr);
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        BtlFx_SetKiBlastKindForTest(nullptr);
        StgBlur_Term();
        BtlCharTest::TearDown();
    }
    // n fighters that show blank objects 0..n-1 (object flag 0x02: shown).
    static void Fighters(int n) {
        FakeWorld::withObjects = true;
        for (int i = 0; i < n; ++i) {
            FakeWorld::objs[i] = BtlObj{};
            FakeWorld::objs[i].id = i;
            FakeWorld::objs[i].state.flags = 0x02;
        }
        SetUpDuel();
        BtlChar_AllocAll(n);
        for (int i = 0; i < n; ++i) BtlChar_Get(i)->objId = i;
        BtlChar_Header()->started = 1;
    }
    // Animation events of fighter i's object this frame.
    static void Events(int i, u64 events, u32 arg = 0) {
        BtlObj &o = FakeWorld::objs[i];
        o.hit.eventCount = events ? 1 : 0;
        o.hit.event[0] = events;
        o.hit.eventArg[0] = arg;
    }
    static void NextFrame(BtlChar *c) {
        memcpy(c->prevFxBits, c->fxBits, sizeof c->fxBits);
        memset(c->fxBits, 0, sizeof c->fxBits);
    }
    static int Requested(int id) {
        int n, found = 0;
        const BtlFlagSndReq *r = BtlCharSnd_GetRequests(&n);
        for (int i = 0; i < n; ++i) found += r[i].param.id == id && r[i].param.kind == 0;
        return found;
    }
};

// Bit 21 starts screen-wide speed lines centred on the opponent, bit 24 the grey hit burst at the
// fighter's node 17: real bursts in the single-ray family.
TEST_F(BtlFxTest, RayBitsStartRealBursts) {
    Fighters(2);
    BtlTask_ResetForTest();
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    BtlTaskList *root = BtlTaskList_CreateRoot(1, 0);
    ASSERT_TRUE(root);
    ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftRayMgrClass, 0));
    BtlChar *c = BtlChar_Get(0);
    BtlChar_SetFxBit(c, 21);
    BtlChar_SetFxBit(c, 24);
    BtlFx_UpdateAll(c);
    const BtlTaskList *list = EftRay_GetList();
    ASSERT_TRUE(list && list->head);
    BtlTask *speed = Port_Ptr<BtlTask>(list->head);
    ASSERT_TRUE(speed->next);
    BtlTask *hit = Port_Ptr<BtlTask>(speed->next);
    EXPECT_FALSE(hit->next);
    const EftRayWork *s = Port_Ptr<EftRayWork>(speed->work), *h = Port_Ptr<EftRayWork>(hit->work);
    EXPECT_EQ(s->space, kEftRaySpaceScreen);
    EXPECT_EQ(s->mode, 2u);
    EXPECT_EQ(s->count, 48);
    EXPECT_EQ(s->objId, 0);
    EXPECT_EQ(s->flags, kRayTimed | kRayAutoKill) << "life 0.3 and more by the opponent's bearing";
    EXPECT_EQ(s->ray[0].r, 128);
    EXPECT_EQ(h->space, kEftRaySpaceWorld);
    EXPECT_EQ(h->count, 36);
    EXPECT_EQ(h->alphaRange, 112);
    EXPECT_EQ(h->life.bits, kHalf.bits);
    Vec4 node;
    BtlCharApi_GetNodePos(0, 17, &node);
    EXPECT_EQ(h->pos.x.bits, node.x.bits);
    EXPECT_EQ(h->pos.z.bits, node.z.bits);
    EXPECT_EQ(speed->tag & kBtlTaskTagSide0, kBtlTaskTagSide0) << "fighter 0's";
    BtlTaskList_DestroyRoot();
    BtlPool_SetHooksForTest(nullptr);
}

// Bits outside 0..71 are neither set, cleared nor read, and never touch last frame's bits.
TEST_F(BtlFxTest, BitsOutsideTheSetDoNothing) {
    Fighters(2);
    BtlChar *c = BtlChar_Get(0);
    for (int n : {-1, 72, 200, -100000}) {
        BtlChar_SetFxBit(c, n);
        EXPECT_EQ(BtlChar_TestFxBit(c, n), 0) << n;
    }
    for (u8 b : c->fxBits) EXPECT_EQ(b, 0);
    for (u8 b : c->prevFxBits) EXPECT_EQ(b, 0);
    BtlChar_SetFxBit(c, 71);
    EXPECT_EQ(c->fxBits[8], 0x80);
    EXPECT_TRUE(BtlChar_IsFxBitNew(c, 71));
}

// A bit raised before hit-stop stays up through the frozen frames and starts its effect once.
TEST_F(BtlFxTest, FrozenFramesKeepTheBitWithOneRisingEdge) {
    Fighters(2);
    BtlChar *c = BtlChar_Get(0);
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 1) c->freeze = 3;
        BtlChars_UpdateInput();
        bool frozen = BtlChar_IsFrozen(c);
        if (!frozen) BtlChar_SetFxBit(c, 26);  // the action holds the body effect every frame it runs
        BtlChars_UpdateMain();
        EXPECT_EQ(BtlChar_TestFxBit(c, 26), 1) << frame;
        if (frame >= 1 && frame <= 2) { EXPECT_TRUE(frozen) << frame; }
    }
    EXPECT_EQ(Count("EftBodyFx_Start 0"), 1);
    EXPECT_EQ(Count("EftBodyFx_Stop"), 0);
}

// The highest technique shot slot raised wins; one request a frame.
TEST_F(BtlFxTest, AllShotBitsFireOnlySlotFour) {
    Fighters(2);
    BtlChar *c = BtlChar_Get(1);
    for (int n = 60; n <= 64; ++n) BtlChar_SetFxBit(c, n);
    BtlFx_UpdateAll(c);
    EXPECT_EQ(Starting("EftShot_Request"), (std::vector<std::string>{"EftShot_Request 1 4 0"}));
}

struct FilterCase {
    int side;
    bool blur;
};
class FxFilterTest : public BtlFxTest, public ::testing::WithParamInterface<FilterCase> {};

// The filter level rises by a sixth a frame for every fighter; only the two split views blur.
TEST_P(FxFilterTest, RisesAndBlursOnlyTheSplitViews) {
    Fighters(3);
    BtlChar *c = BtlChar_Get(2);
    c->side = GetParam().side;
    BtlChar_SetFxBit(c, 9);
    BtlFx_UpdateAll(c);
    EXPECT_EQ(c->filter.bits, 0x3E2AAAABu);
    // The blur records of both views: the alphas of colours 0..3 and whether the centre is a
    // world direction (0) or the default screen one (1).
    for (int view = 0; view < 2; view++) {
        const StgBlur *b = StgBlur_Get(view);
        std::vector<u32> got = {b->color[0] >> 24, b->color[1] >> 24, b->color[2] >> 24, b->color[3] >> 24,
                                static_cast<u32>(b->screenSpace), static_cast<u32>(b->passes)};
        if (GetParam().blur && view == GetParam().side)
            EXPECT_EQ(got, (std::vector<u32>{1, 5, 21, 64, 0, 3})) << view;
        else
            EXPECT_EQ(got, (std::vector<u32>{0, 0, 0, 0, 1, 3})) << view;
    }
    NextFrame(c);
    BtlFx_UpdateAll(c);
    EXPECT_EQ(c->filter.bits, 0u) << "a sixth minus a third stops at zero";
}
INSTANTIATE_TEST_SUITE_P(Sides, FxFilterTest,
                         ::testing::Values(FilterCase{0, true}, FilterCase{1, true}, FilterCase{2, false},
                                           FilterCase{7, false}));

// The stage tint fades in once however many fighters ask, and out when the last one stops.
TEST_F(BtlFxTest, StageTintFollowsTheWholeRoster) {
    Fighters(3);
    const std::vector<std::vector<int>> asking = {{0, 2}, {0, 1, 2}, {1}, {}, {}, {2}};
    // Slot 0's flags (3 fading in, 5 fading out) and its ramp's frames left: a start sets them to
    // 0.2 s of frames, and one tint step a frame counts them down.
    const f32 full = F32(0x3E4CCCCC) * F32(0x41F00000);
    struct Want {
        int flags, steps;  // steps since the last start
    };
    const std::vector<Want> want = {{3, 0}, {3, 1}, {3, 2}, {5, 0}, {5, 1}, {3, 0}};
    for (size_t f = 0; f < asking.size(); ++f) {
        for (int i = 0; i < 3; ++i) NextFrame(BtlChar_Get(i));
        for (int i : asking[f]) BtlChar_SetFxBit(BtlChar_Get(i), 16);
        BtlFx_UpdateRoster();
        const StgTint &t = StgTint_Work()->slot[0];
        f32 left = full;
        for (int k = 0; k < want[f].steps; k++) left = left + kMinusOne;
        EXPECT_EQ(t.flags, want[f].flags) << f;
        EXPECT_EQ(t.ramp.frames.bits, left.bits) << f;
        StgTint_Update();
    }
}

struct ImpactCase {
    const char *name;
    u64 events;
    int action;  // 261: in a technique
    u32 objFlags;
    int kind;  // impact kind, -1 none
    int sound;
    u32 shake;  // strength bits, 0 none
    u32 time;   // shake time bits
};
class FxImpactTest : public BtlFxTest, public ::testing::WithParamInterface<ImpactCase> {};

// Strike events: heavy wins over light; the impact needs the shown object and no event 27; the
// camera shakes whenever the object is shown; the sound is always asked for.
TEST_P(FxImpactTest, StrikeEvents) {
    const ImpactCase &ic = GetParam();
    Fighters(2);
    BtlChar *c = BtlChar_Get(0);
    c->act.current = ic.action;
    FakeWorld::objs[0].state.flags = ic.objFlags;
    Events(0, ic.events, 0x1);  // node mask bit 0: node 3
    c->cam.camShakeOn = 1;
    c->cam.shake = CamShake{};
    BtlCharSnd_ClearRequests();
    BtlFx_HandleImpactEvents(c);
    std::vector<std::string> impacts = Starting("EftImpact_SpawnHit ");
    if (ic.kind < 0) {
        EXPECT_TRUE(impacts.empty());
    } else {
        Vec4 p;
        BtlCharApi_GetNodePos(0, 3, &p);
        ASSERT_EQ(impacts.size(), 1u);
        EXPECT_EQ(impacts[0], "EftImpact_SpawnHit " + std::to_string(ic.kind) + " 0 " + Bits(p.x) + " " + Bits(p.y));
    }
    const CamShake &shake = c->cam.shake;
    EXPECT_EQ(shake.strength[0].bits, ic.shake);
    EXPECT_EQ(shake.time[0].bits, ic.shake ? ic.time : 0u);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(shake.strength[s].bits | shake.time[s].bits, 0u) << "one shake only";
    EXPECT_EQ(Requested(ic.sound), 1);
}
INSTANTIATE_TEST_SUITE_P(
    Events, FxImpactTest,
    ::testing::Values(ImpactCase{"light", 1ull << 8, 0, 0x02, 0, 2, 0x40A00000, 0x3DCCCCCC},
                      ImpactCase{"heavy", 1ull << 7, 0, 0x02, 3, 73, 0x41200000, 0x3E4CCCCC},
                      ImpactCase{"both_are_heavy", (1ull << 7) | (1ull << 8), 0, 0x02, 3, 73, 0x41200000, 0x3E4CCCCC},
                      ImpactCase{"heavy_in_technique", 1ull << 7, 261, 0x02, 16, 73, 0x41200000, 0x3E4CCCCC},
                      ImpactCase{"light_in_technique", 1ull << 8, 261, 0x02, 15, 2, 0x40A00000, 0x3DCCCCCC},
                      ImpactCase{"event_27_keeps_the_shake", (1ull << 7) | (1ull << 27), 0, 0x02, -1, 73, 0x41200000,
                                 0x3E4CCCCC},
                      ImpactCase{"hidden_object_only_sounds", 1ull << 7, 0, 0, -1, 73, 0, 0}),
    [](const auto &i) { return std::string(i.param.name); });

struct HitCase {
    const char *name;
    u32 nodeMask;
    bool impact;
};
class FxHitTest : public BtlFxTest, public ::testing::WithParamInterface<HitCase> {};

// A landed grab-hit (bit 28): kind 6 and sound 4; without a hit node only the sound plays.
TEST_P(FxHitTest, HitImpactNeedsANode) {
    Fighters(2);
    BtlChar *c = BtlChar_Get(0);
    FakeWorld::objs[0].hit.nodeMask = GetParam().nodeMask;
    BtlChar_SetFxBit(c, 28);
    BtlCharSnd_ClearRequests();
    BtlChar_SpawnHitFx(c);
    EXPECT_EQ(Count("EftImpact_SpawnHit 6 0"), GetParam().impact ? 1 : 0);
    EXPECT_EQ(Requested(4 + BtlChar_FrameMod(2)), 1);
}
INSTANTIATE_TEST_SUITE_P(Nodes, FxHitTest,
                         ::testing::Values(HitCase{"no_node", 0, false}, HitCase{"node_3", 0x1, true},
                                           HitCase{"listed_first", 0x40001, true}),
                         [](const auto &i) { return std::string(i.param.name); });

// Hit-sound levels to common sounds.
TEST_F(BtlFxTest, HitSoundLines) {
    Fighters(2);
    int m2 = BtlChar_FrameMod(2), m3 = BtlChar_FrameMod(3);
    const std::vector<std::pair<int, int>> cases = {{0, -1}, {1, m2},     {4, m2},      {5, 6 + m3}, {6, 40},
                                                    {8, 42}, {9, 6 + m3}, {12, 6 + m3}, {13, -1},    {-5, -1}};
    for (auto [level, line] : cases) EXPECT_EQ(BtlChar_GetHitSoundLine(level), line) << level;
}

int gAim;
void Kind(BtlChar *, BtlKiBlastKind *k) { *k = BtlKiBlastKind{1, 0, 0, gAim, 2, 30, kOne, kOne, kZero, kZero, 0}; }

struct AimCase {
    int mode;
    bool lockOn;
    std::vector<int> sides;  // sign of each shot's x over two frames: +1, -1 or 0
};
class FxAimTest : public BtlFxTest, public ::testing::WithParamInterface<AimCase> {};

// Two shots a frame along aimDir (0, 0, 1) over two frames.
TEST_P(FxAimTest, ShotDirections) {
    Fighters(2);
    BtlChar *c = BtlChar_Get(0);
    c->aimDir = Vec4{kZero, kZero, kOne, kZero};
    if (GetParam().lockOn) BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    else BtlChar_ClearFlag(c, BtlFlag::LockOn);
    gAim = GetParam().mode;
    BtlFx_SetKiBlastKindForTest(Kind);
    Events(0, 1ull << 2);
    BtlFx_FireKiBlast(c);
    BtlFx_FireKiBlast(c);
    std::vector<std::string> shots = Starting("EftKiBlast_Fire");
    ASSERT_EQ(shots.size(), 4u);
    std::vector<int> sides;
    for (const std::string &s : shots) {
        int x = std::stoi(s.substr(s.rfind(' ') + 1));
        sides.push_back(x == 0 || x == static_cast<int>(0x80000000) ? 0 : x < 0 ? -1 : 1);
    }
    EXPECT_EQ(sides, GetParam().sides);
}
INSTANTIATE_TEST_SUITE_P(Modes, FxAimTest,
                         ::testing::Values(AimCase{3, true, {1, -1, 1, -1}}, AimCase{4, true, {-1, -1, -1, -1}},
                                           AimCase{5, true, {1, 1, 1, 1}}, AimCase{2, false, {0, 0, 0, 0}},
                                           AimCase{3, false, {0, 0, 0, 0}}, AimCase{6, false, {0, 0, 0, 0}},
                                           AimCase{1, true, {0, 0, 0, 0}}));

// A kind with no shot count fires one shot, then the fire sound and a small vibration.
TEST_F(BtlFxTest, ZeroShotsFireOne) {
    Fighters(2);
    BtlChar *c = BtlChar_Get(0);
    BtlFx_SetKiBlastKindForTest(
        [](BtlChar *, BtlKiBlastKind *k) { *k = BtlKiBlastKind{3, 0, 0, 1, 0, 30, kOne, kZero, kZero, kZero, 0}; });
    Events(0, 1ull << 2);
    BtlCharSnd_ClearRequests();
    BtlFx_FireKiBlast(c);
    EXPECT_EQ(Count("EftKiBlast_Fire"), 1);
    EXPECT_EQ(Requested(15 + BtlChar_FrameMod(2)), 1);
    EXPECT_EQ(c->vib.smallTime, 2);
}

// The partner: the first attach holds; without one stepping reports the end; owner motions
// and ids past the model's eight are ignored; an object gone from the table releases the block.
TEST_F(BtlFxTest, PartnerBlock) {
    Fighters(2);
    BtlChar *c = BtlChar_Get(0);
    EXPECT_EQ(BtlPartner_StepAnim(c), 1);
    BtlPartner_Attach(c, 5, 3);
    BtlCtrl_AttachPartner(0, 6, 4);
    EXPECT_EQ(c->partner.active, 1);
    EXPECT_EQ(c->partner.res, 5);
    EXPECT_EQ(c->partner.objId, 3);
    for (int anim : {0, 413, 422, 100000}) BtlPartner_PlayAnim(c, anim);
    EXPECT_EQ(c->partner.active, 1) << "ignored ids do not even look at the object";
    EXPECT_EQ(BtlPartner_GetObj(c), nullptr) << "object 3 does not exist";
    EXPECT_EQ(c->partner.active, 0);
    EXPECT_EQ(c->partner.objId, 0);
    EXPECT_EQ(BtlPartner_StepAnim(c), 1);
    Vec4 zero{};
    BtlPartner_PushDir(c, &zero, kOne, kOne);
    EXPECT_EQ(BtlPartner_IsActive(c), 0);
}
struct PassCase {
    const char *name;
    std::vector<int> bits, prev;
    int pass;  // 0 main, 1 after hits, 2 post scene
    s32 groundFlags;
    const char *family;             // the noted calls compared
    std::vector<std::string> want;  // each a start of the noted call
};
class FxPassTest : public BtlFxTest, public ::testing::WithParamInterface<PassCase> {};

// What each bit requests, with its edges: a table of bits this frame and last frame.
TEST_P(FxPassTest, BitsGiveTheirRequests) {
    const PassCase &pc = GetParam();
    Fighters(2);
    BtlChar *c = BtlChar_Get(0);
    c->hitKind = 21;
    c->pose.groundFlags = pc.groundFlags;
    for (int n : pc.prev) c->prevFxBits[n / 8] |= static_cast<u8>(1 << (n % 8));
    for (int n : pc.bits) BtlChar_SetFxBit(c, n);
    // Fighter 0's camera looks from the clash point (between the two node 3s), fighter 1's from out of reach.
    Vec4 a, b;
    BtlCharApi_GetNodePos(0, 3, &a);
    BtlCharApi_GetNodePos(1, 3, &b);
    for (int i = 0; i < 2; ++i) {
        BtlChar *f = BtlChar_Get(i);
        f->cam.camShakeOn = 1;
        f->cam.shake = CamShake{};
        f->cam.eye = i == 0 ? Vec4{(a.x + b.x) * kHalf, (a.y + b.y) * kHalf, (a.z + b.z) * kHalf, kOne}
                            : Vec4{F32(0x44FA0000), kZero, kZero, kOne};  // 2000, past the far edge
    }
    if (pc.pass == 0) BtlFx_UpdateAll(c);
    if (pc.pass == 1) BtlFx_UpdateAfterHits(c);
    if (pc.pass == 2) BtlFx_UpdatePostScene(c);
    // The cameras' shakes, noted like the calls: "CamShake <fighter> <strength> <time>".
    for (int i = 0; i < 2; ++i) {
        const CamShake &sh = BtlChar_Get(i)->cam.shake;
        for (int s = 0; s < 4; ++s)
            if (sh.strength[s].bits | sh.time[s].bits)
                gNotes.push_back("CamShake " + std::to_string(i) + " " + Bits(sh.strength[s]) + " " + Bits(sh.time[s]));
    }
    std::vector<std::string> got = Starting(pc.family);
    ASSERT_EQ(got.size(), pc.want.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].rfind(pc.want[i], 0), 0u) << got[i];
}
const std::string kOneBits = std::to_string(0x3F800000);
INSTANTIATE_TEST_SUITE_P(
    Bits, FxPassTest,
    ::testing::Values(
        PassCase{"charge_starts", {7}, {}, 0, 0, "EftCharge", {"EftCharge_Start 0"}},
        PassCase{"charge_bursts", {7, 8}, {7}, 0, 0, "EftCharge", {"EftCharge_Start 0", "EftCharge_Burst 0"}},
        PassCase{"aura_charge_edge", {7}, {}, 0, 0, "EftAura_Command", {"EftAura_Command 0 1", "EftAura_Command 0 2"}},
        PassCase{"aura_charge_ends", {}, {7}, 0, 0, "EftAura_Command", {"EftAura_Command 0 1", "EftAura_Command 0 3"}},
        PassCase{"aura_forced_off", {20, 19}, {}, 0, 0, "EftAura", {"EftAura_Command 0 7", "EftAura_Command 0 1"}},
        PassCase{"aura_full", {19}, {}, 0, 0, "EftAura", {"EftAura_Command 0 0", "EftAura_SetLevel 0 " + kOneBits}},
        PassCase{"power_up_on", {4}, {}, 0, 0, "EftGlow", {"EftGlow_Request 0 0"}},
        PassCase{"power_up_off", {}, {4}, 0, 0, "EftGlow", {"EftGlow_Request 0 1"}},
        PassCase{"look_off_wins", {4, 5}, {}, 0, 0, "EftGlow", {"EftGlow_Request 0 2"}},
        PassCase{"slide_dust", {48}, {}, 0, 0, "EftGndDust", {"EftGndDust_SetSlide 0 0"}},
        PassCase{"slide_dust_ends", {}, {48}, 0, 0, "EftGndDust", {"EftGndDust_SetSlide 0 1"}},
        PassCase{"special_ground_ends_dust", {48, 51}, {48}, 0, 0x20, "EftGndDust", {"EftGndDust_SetSlide 0 1"}},
        PassCase{
            "dash_and_burst", {51, 52}, {}, 0, 0, "EftGndDust", {"EftGndDust_SetDash 0 0", "EftGndDust_SpawnBurst 0"}},
        PassCase{"landing", {53}, {}, 0, 0, "EftGndDust", {"EftGndDust_SpawnLanding 0"}},
        PassCase{"rush_burst", {40, 41}, {41}, 0, 0, "EftRushBurst", {"EftRushBurst_Start 0 0"}},
        PassCase{"rush_second_and_stop",
                 {41, 42},
                 {},
                 0,
                 0,
                 "EftRushBurst",
                 {"EftRushBurst_Stage2 0", "EftRushBurst_Stop 0"}},
        PassCase{"body_fx_held", {26}, {26}, 0, 0, "EftBodyFx", {}},
        PassCase{"body_fx_ends", {}, {26}, 0, 0, "EftBodyFx", {"EftBodyFx_Stop 0"}},
        PassCase{"absorb", {56}, {}, 0, 0, "EftAbsorb", {"EftAbsorb_Start 0"}},
        PassCase{"shot_fx", {12, 15}, {}, 0, 0, "EftShotFx", {"EftShotFx_Start 0 0", "EftShotFx_Start 0 3"}},
        PassCase{"charge_spark", {23}, {}, 0, 0, "EftBlastCharge", {"EftBlastCharge_Start 0 31 0"}},
        PassCase{"flash_2b", {43}, {}, 0, 0, "EftImpact", {"EftImpact_SpawnHit 13 0"}},
        PassCase{"flash_20", {32}, {}, 1, 0, "EftImpact", {"EftImpact_SpawnHit 14 0"}},
        PassCase{"clash_small",
                 {44},
                 {},
                 1,
                 0,
                 "EftImpact",
                 {"EftImpact_SpawnHitScaled 6 0 " + std::to_string(0x40400000),
                  "EftImpact_SpawnHitScaled 13 0 " + std::to_string(0x40400000)}},
        PassCase{"clash_large",
                 {44, 45},
                 {},
                 1,
                 0,
                 "EftImpact",
                 {"EftImpact_SpawnHitScaled 6 0 " + std::to_string(0x40C00000),
                  "EftImpact_SpawnHitScaled 13 0 " + std::to_string(0x40C00000)}},
        PassCase{"clash_large_shakes",
                 {45},
                 {},
                 1,
                 0,
                 "CamShake",
                 {"CamShake 0 " + std::to_string(0x40C00000) + " " + std::to_string(0x3E4CCCCC)}},
        PassCase{"clash_small_keeps_still", {44}, {}, 1, 0, "CamShake", {}},
        PassCase{"flash_2e", {46}, {}, 2, 0, "EftImpact", {"EftImpact_SpawnHit 11 0"}},
        PassCase{"absorb_hands", {55}, {}, 2, 0, "EftAbsorb", {"EftAbsorb_StartHands 0"}}),
    [](const auto &i) { return std::string(i.param.name); });
}  // namespace
