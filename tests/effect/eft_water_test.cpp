// Stage water and bubbles on the task tree: the wake schedule and its switch, the fixed pools,
// particle timings, trail fading, texture upkeep, the reactions to shots and attacks, the water
// packets and their depth rule, the utilities, and the bubbles' bursts, fades and textures.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_stage/eft_bubble.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_water.h"
#include "battle/flow/battle_work.h"
#include "battle_fakes/stage_file_builder.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "support/eft_files.h"
#include "vu0/vu0.h"

namespace {
// Copies the bits rather than converting, so the value handed to the code under test is exactly
// the one written here. H is the inverse and is used before comparing with plain floats.
f32 F(float v) {
    f32 r;
    memcpy(&r, &v, 4);
    return r;
}
float H(f32 v) {
    float r;
    memcpy(&r, &v, 4);
    return r;
}
// Sets w to one, so the result is a position. The directions in the fake carry w zero instead.
Vec4 P(float x, float y, float z) { return Vec4{F(x), F(y), F(z), kOne}; }

// What the stage, the battle and the fighters answer.
struct Fake {
    // The y of the water surface. y grows downward: with the camera at y 0, a level of 50 puts it
    // above the water and a level of -10 puts it under.
    float level = 50;
    int stage = 3, tags = 2, split = 0, frozen = 0, technique[2] = {0, 0};
    Vec4 pos{F(0), F(45), F(200), kOne};
    Vec4 dir{F(0), F(0), F(1), F(0)};
    float speed = 10, height = 100, ground = 80;
    int inWater = 0, second = 0;
    std::vector<int> sounds;
};
// The tables below hold lambdas without captures, so what they answer has to sit in a global.
// SetUp assigns a fresh Fake, and a test may change a field between two calls to alter the next
// answer.
Fake sW;
// The entries are matched to the struct's members by position, so a member added or moved there
// needs the same change here. Most answers ignore the object index; the technique entry checks it
// and gives 0 outside 0 and 1.
const EftWaterNeighbours kWaterFake = {
    [](f32 *y) {
        *y = F(sW.level);
        return 1;
    },
    [] { return sW.stage; },
    [] { return sW.tags; },
    [] { return sW.split; },
    [] { return sW.frozen; },
    [](int o) { return o >= 0 && o < 2 ? sW.technique[o] : 0; },
    [](int, Vec4 *o) { *o = sW.pos; },
    [](int, Vec4 *o) { *o = sW.dir; },
    [](int) { return F(sW.speed); },
    [](int) { return F(sW.height); },
    [](int) { return F(sW.ground); },
    [](int) { return sW.inWater; },
    [](const Vec4 *, int, int id, f32, f32) { sW.sounds.push_back(id); },
    [](int, int node, Vec4 *o) { *o = P(0, 60 - static_cast<float>(node), 200); },
    [] { return sW.second; },
};
const EftStageNeighbours kStageFake = {
    [] { return 1; },
    [] { return 0; },
    [] { return 0; },
    [] { return 0; },
    [] { return 0; },
    [] { return GAddr{0}; },
    [] { return 0; },
    [] { return GAddr{0}; },  // no water list: the layer itself starts nothing
    [](Vec4 *o) { *o = Vec4{}; },
    [] { return F(1000); },
    [](s32 o[4]) { o[0] = o[1] = o[2] = o[3] = 0; },
    [](int, int, Vec4 *o) { *o = Vec4{}; },
    [](int) { return F(20); },
    [](int) { return 0; },
    [](int) { return 0; },
    [](int) { return 0; },
    [](int) { return 0; },
    [](int o) { return o ^ 1; },
};

// Static because the stage layer keeps working from an address inside it after Stage has returned
// and its builder's vector is gone. It holds 262144 bytes, and Stage asserts that the built file
// fits.
alignas(64) u8 sPack[1 << 18];
BtlTaskCls sLayerCls;

// Builds a file of n small textures: the texels repeat 0 to 7 along x, and colour i of the palette
// is 0x80FFFFFF minus i.
std::vector<u8> Tex(u32 n) {
    return EftTexFile(n, [](u32, u32 x, u32) { return x & 7; }, [](u32, u32 i) { return 0x80FFFFFFu - i; });
}

// How many Port_Rand draws `run` made.
template <class Fn>
int Draws(Fn run) {
    const u64 before = gPortRandNext;
    run();
    const u64 after = gPortRandNext;
    gPortRandNext = before;
    for (int n = 0; n < 4096; n++) {
        if (gPortRandNext == after) return n;
        Port_Rand();
    }
    return -1;
}

// A hit record, its task, its source and its shot definition in the program image.
struct Shot {
    alignas(16) EftHitRec rec{};
    alignas(16) EftHitSphere sphere{};
    alignas(16) BtlTask task{};
    alignas(16) EftHitSrc src{};
    alignas(16) u8 def[36]{};
};
Shot sShot;
// Builds the record in the shared sShot and wipes it first, so a pointer from an earlier call
// shows the new contents. The object moves from x 0 to x 10 and from prevY to y. With type 0 the
// source stays null; otherwise the definition gets the id in bytes 0 and 1 and the kind in byte 5.
EftHitRec *Record(int type, int objId, float prevY, float y, s16 id = 0, s8 kind = 0, u32 tag = 0) {
    sShot = Shot{};
    EftHitRec &r = sShot.rec;
    r.objId = objId;
    r.type = type;
    r.prevPos = P(0, prevY, 200);
    r.pos = P(10, y, 200);
    r.task = Port_Addr(&sShot.task);
    sShot.task.tag = tag;
    r.shape.type = 0;
    r.shape.a = Port_Addr(&sShot.sphere);
    sShot.sphere.radius = F(10);
    if (type) {
        r.src = Port_Addr(&sShot.src);
        sShot.src.def = Port_Addr(sShot.def);
        memcpy(sShot.def, &id, 2);
        sShot.def[5] = static_cast<u8>(kind);
    }
    return &r;
}

class Water : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
        // A fixed seed makes the random numbers, and with them the spawned particles, the same on
        // each run.
        Port_Srand(7);
        sW = Fake{};
        EftWater_SetNeighboursForTest(&kWaterFake);
        EftStage_SetNeighboursForTest(&kStageFake);
        sLayerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
        root = BtlTaskList_CreateRoot(4, 0);
        ASSERT_TRUE(root);
    }
    void TearDown() override {
        // The root goes first, while the fakes and the stage pack are still installed, because the
        // effects' term functions run here. The two globals must be zero afterwards, which shows
        // that both managers were released.
        BtlTaskList_DestroyRoot();
        EXPECT_EQ(gEftDust, 0u);
        EXPECT_EQ(gEftBubble, 0u);
        EftStage_SetPackForTest(0, 0);
        EftStage_SetNeighboursForTest(nullptr);
        EftWater_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // The stage layer over a stage file whose effect texture entry holds n textures (-1: none).
    void Stage(int n) {
        // One zone is enough for the layer to start. A count of 0 still writes an effect texture
        // entry, whereas -1 leaves the entry out altogether.
        StageFileBuilder b;
        b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
        if (n >= 0) b.fxEntries = {{kEftEntryFxTex, Tex(static_cast<u32>(n))}};
        const std::vector<u8> f = b.Build();
        ASSERT_LE(f.size(), sizeof sPack);
        memcpy(sPack, f.data(), f.size());
        EftStage_SetPackForTest(Port_Addr(sPack), static_cast<u32>(f.size()));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &sLayerCls, 0));
    }
    // A stage effect of the layer (its term runs before the layer rewinds pool slot 2).
    static BtlTask *Effect(const BtlTaskCls *cls) {
        // Appends to the stage layer's own list, so Stage must have run before this is called.
        return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(EftStage_Get()->list), cls, 0);
    }
    // Also used with too few textures: the task is then already marked dead, but its data stays
    // until the next walk, so both assertions still hold.
    void Start(int textures = 9) {
        Stage(textures);
        water = Effect(&gEftWaterClass);
        ASSERT_TRUE(water);
        ASSERT_TRUE(EftWater_Get());
    }
    void Frame() {
        // Emptied before drawing, so AllLinked afterwards shows the packets of this frame and none
        // from the frame before.
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
        BtlTaskList_Draw(root);
    }
    static EftWater *Wt() { return EftWater_Get(); }
    BtlTaskList *root = nullptr;
    BtlTask *water = nullptr;
};

// ---- the record, wakes and textures ----

TEST_F(Water, TooFewTexturesEndTheWaterWithOneLine) {
    // Five textures are enough and four are not. A stage without the texture entry ends the water
    // as well, but there the test expects no particular message.
    const struct {
        int textures;
        bool lives;
        const char *line;
    } cases[] = {{9, true, ""}, {5, true, ""}, {4, false, "qor: stage effects: no water"}, {-1, false, ""}};
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        Start(c.textures);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!(water->bits & kBtlTaskDead), c.lives) << c.textures;
        EXPECT_EQ(err.find(c.line), 0u) << err;
        if (*c.line) {
            EXPECT_EQ(err.find("qor:", 1), std::string::npos) << "one line: " << err;
        }
        // The dead task ends in the next walk and its term frees everything.
        EXPECT_EQ(EftWater_SetWake(0, 0), 1);
        BtlTaskList_Update(root);
        EXPECT_EQ(gEftDust != 0, c.lives);
        // The tree is rebuilt for each case, since Start adds another stage layer and the pack in
        // memory is about to be replaced.
        BtlTaskList_DestroyRoot();
        root = BtlTaskList_CreateRoot(4, 0);
    }
}

TEST_F(Water, AWakeSpawnsItsFourFrameScheduleAndItsSwitchAnswers) {
    Start();
    // The second argument is the switch: 0 starts the wake of that object, 1 stops it and 2 leaves
    // it as it is. The result tells whether the call was accepted.
    ASSERT_EQ(EftWater_SetWake(0, 0), 1);
    // Per frame: sprays, drops, rings added and Port_Rand draws (W1 5, W2 5, W3 4, odd side 1).
    const struct {
        // The draw counts fit the sums 19 = 5 + 5 + 4 + 4 + 1 and 6 = 5 + 1. Frames 0 and 2 both
        // draw 19 although only frame 0 adds a ring, so a ring costs no random number.
        int sprays, drops, rings, draws;
    } frames[] = {{2, 2, 1, 19}, {1, 0, 0, 6}, {2, 2, 0, 19}, {1, 0, 1, 6}};
    for (int f = 0; f < 4; f++) {
        // Only the wakes are updated here, so no particle ages or dies and the difference in each
        // count is exactly what this frame spawned.
        const int s = Wt()->sprayCount, d = Wt()->dropCount, r = Wt()->ringCount;
        EXPECT_EQ(Draws([] { EftWater_UpdateWakes(); }), frames[f].draws) << f;
        EXPECT_EQ(Wt()->sprayCount - s, frames[f].sprays) << f;
        EXPECT_EQ(Wt()->dropCount - d, frames[f].drops) << f;
        EXPECT_EQ(Wt()->ringCount - r, frames[f].rings) << f;
    }
    const EftWaterWake *wake = Port_Ptr<EftWaterWake>(Wt()->wake);
    EXPECT_EQ(wake[0].frame, 4u);
    // 2 changes nothing; turning a running wake on again neither.
    EXPECT_EQ(EftWater_SetWake(0, 2), 1);
    EXPECT_EQ(EftWater_SetWake(0, 0), 1);
    EXPECT_EQ(wake[0].frame, 4u);
    EXPECT_EQ(wake[0].on, 1);
    // Frozen: no frame, nothing spawned, nothing drawn.
    sW.frozen = 1;
    EXPECT_EQ(Draws([] { EftWater_UpdateWakes(); }), 0);
    EXPECT_EQ(wake[0].frame, 4u);
    sW.frozen = 0;
    // Split screen refuses the switch but the running wake goes on.
    sW.split = 1;
    EXPECT_EQ(EftWater_SetWake(0, 1), 0);
    EXPECT_EQ(wake[0].on, 1);
    sW.split = 0;
    EXPECT_EQ(EftWater_SetWake(0, 1), 1);
    EXPECT_EQ(wake[0].on, 0);
    // Stopping also clears the frame counter, so a wake that is started again begins its
    // four-frame schedule from the first step.
    EXPECT_EQ(wake[0].frame, 0u);
    // The object count: a tag battle's 2..10, else 2.
    const struct {
        // With 10 tags index 9 is accepted, but 11 is out of range and falls back to two objects,
        // so index 2 is refused. A count of 0 falls back the same way, and a negative index is
        // refused.
        int tags, obj, ok;
    } ids[] = {{2, 1, 1}, {2, 2, 0}, {10, 9, 1}, {11, 2, 0}, {0, 1, 1}, {2, -1, 0}};
    for (const auto &c : ids) {
        sW.tags = c.tags;
        EXPECT_EQ(EftWater_SetWake(c.obj, 0), c.ok) << c.tags << " " << c.obj;
    }
}

TEST_F(Water, TexturesStayResidentWhileAnyParticleLivesMistsAlone) {
    Start();
    const auto Queued = [] { return Port_Ptr<EftVramState>(gEftVram)->count; };
    EftWater_PostUpdate(water);
    EXPECT_EQ(Queued(), 0) << "nothing lives";
    EftWater_AddBurst(0, 3, kZero);
    // Only the mists stay: the burst's ring and drops are taken back by hand.
    Wt()->ringCount = Wt()->dropCount = 0;
    // Empties the upload queue, so the next count belongs to the following PostUpdate alone.
    EftVram_Reset();
    EftWater_PostUpdate(water);
    EXPECT_EQ(Queued(), kEftWaterTexUsed) << "mists draw texture 3 too";
}

// ---- pools and timings ----

TEST_F(Water, FullPoolsDropTheSpawnSilently) {
    Start();
    const Vec4 at = P(0, 49, 200);
    for (int i = 0; i < kEftWaterSplashes; i++) EftWater_AddSplash(&Wt()->splashList, &at, 1, 0, 0, 0, kOne);
    EXPECT_EQ(Wt()->srcCount, 10);
    const int sprays = Wt()->sprayCount, rings = Wt()->ringCount;
    EftWater_AddSplash(&Wt()->splashList, &at, 1, 0, 0, 0, kOne);
    EXPECT_EQ(Wt()->srcCount, 10) << "the 11th splash adds nothing";
    EXPECT_EQ(Wt()->sprayCount, sprays);
    EXPECT_EQ(Wt()->ringCount, rings);

    // The shot moves from y 40 to 46 and so stays above the surface at 50. The trail is added by a
    // direct call, which skips the checks that EftWater_UpdateBlast makes first.
    EftHitRec *rec = Record(1, 0, 40, 46);
    for (int i = 0; i < kEftWaterTrails; i++) EXPECT_EQ(EftWater_AddBlastTrail(0, rec), 1);
    EXPECT_EQ(Wt()->trailCount, 15);
    const int drops = Wt()->dropCount;
    EftWater_AddBlastTrail(0, rec);
    EXPECT_EQ(Wt()->trailCount, 15) << "the 16th trail adds nothing";
    EXPECT_EQ(Wt()->dropCount, drops);
}

TEST_F(Water, DelaysAndLivesEndOnTheirFrames) {
    Start();
    // A list of its own lets the test step this one particle by hand; the manager's update never
    // walks it.
    EftWaterList list{};
    const Vec4 o = P(0, 0, 0);
    // A spray of splash group B waits 0.1 s (just under 3 frames): active and moved in its 3rd update.
    EftWaterSpray_Spawn(&list, &o, F(2), F(-7), F(30), F(80), kZero, F(0.9f), F(0.75f), F(40), kZero, F(8), F(-5),
                        F(6.4f), F(1.2f), F(0.7f), F(1), F32(0x3DCCCCCC), 140, 140, 140, 3, 0, 0x101);
    EftWaterSpray *s = Port_Ptr<EftWaterSpray>(list.head);
    for (int u = 1; u <= 3; u++) {
        EftWaterSpray_Update(s);
        EXPECT_EQ((s->flags & kEftWaterActive) != 0, u == 3) << u;
        EXPECT_EQ(H(s->pos.y) != 0, u == 3) << "moves in the update it starts: " << u;
    }
    // The third ring of a splash waits 27 frames.
    EftWater_AddSplash(&Wt()->splashList, &o, 0, 0, 0, 0, kOne);
    const EftWaterSplash *sp = Port_Ptr<EftWaterSplash>(Wt()->splashList.head);
    EftWaterRing *r = Port_Ptr<EftWaterRing>(Port_Ptr<EftWaterRing>(Port_Ptr<EftWaterRing>(sp->rings.head)->next)->next);
    // The size stands still while the ring waits, so the first change marks the update in which it
    // starts: the 27th, or 0.9 s at 30 frames a second.
    const float size0 = H(r->size);
    for (int u = 1; u <= 27; u++) {
        EftWaterRing_Update(r);
        EXPECT_EQ(H(r->size) != size0, u == 27) << u;
    }
    // A mist of life 0 steps its threshold by 96 and ends in its second live frame.
    EftWaterList mists{};
    EftWaterMist_Spawn(&mists, &o, F(10), F(-7), kZero, F(14), F(-7), F(50), kZero, F(0.9f), F(0.75f), F(5), F(1),
                       F(3), F(-5), F(0.1f), kOne, F(1.5f), kZero, kZero, 140, 140, 140, 3, 0);
    EftWaterMist *m = Port_Ptr<EftWaterMist>(mists.head);
    // The update returns 0 while the mist lives and 1 once it has ended.
    EXPECT_EQ(EftWaterMist_Update(m), 0);
    EXPECT_EQ(m->live, 1);
    EXPECT_EQ(EftWaterMist_Update(m), 1);
}

TEST_F(Water, OfSevenLiveTrailsTheOldestTwoFade) {
    Start();
    EftHitRec *rec = Record(1, 0, 40, 46);
    for (int i = 0; i < 7; i++) EftWater_AddBlastTrail(0, rec);
    EftWaterTrail_UpdateList(&Wt()->trailList);
    EXPECT_EQ(Wt()->trailFading, 2);
    int i = 0;
    // New trails join at the tail, so walking from the head meets the oldest first. Of the seven,
    // the first two carry the final flag and five stay as they were.
    for (GAddr a = Wt()->trailList.head; a; a = Port_Ptr<EftWaterTrail>(a)->next, i++)
        EXPECT_EQ((Port_Ptr<EftWaterTrail>(a)->flags & kEftWaterFinal) != 0, i < 2) << i;
    EXPECT_EQ(i, 7);
    // Everything a trail made is gone a few frames after the order; the counts come back to zero.
    for (int f = 0; f < 120; f++) EftWater_Update(water);
    EXPECT_EQ(Wt()->trailCount, 0);
    EXPECT_EQ(Wt()->dropCount + Wt()->sprayCount + Wt()->ringCount, 0);
}

// ---- reactions ----

TEST_F(Water, AttacksCrossingTheSurfaceSplashAtTheLevelWithTheirSound) {
    Start();
    const float L = sW.level;
    const struct {
        float prevY, y;
        // Going from L - 3 to L + 4 is an entry, since y grows downward, and plays 60; the way
        // back out plays 61. The third case stays 20 or more above the surface and does nothing.
        int sound;
    } cases[] = {{L - 3, L + 4, 60}, {L + 4, L - 3, 61}, {L - 30, L - 20, 0}};
    for (const auto &c : cases) {
        sW.sounds.clear();
        const int before = Wt()->srcCount;
        EftWater_UpdateBlast(Record(0, 0, c.prevY, c.y));
        EXPECT_EQ(Wt()->srcCount - before, c.sound ? 1 : 0) << c.sound;
        EXPECT_EQ(sW.sounds, c.sound ? std::vector<int>{c.sound} : std::vector<int>{});
        if (c.sound) {
            EXPECT_EQ(H(Port_Ptr<EftWaterSplash>(Wt()->splashList.tail)->pos.y), L - 1);
        }
    }
    // A shot lying on the surface in both frames enters there (no 0/0).
    const int before = Wt()->srcCount;
    EftWater_UpdateBlast(Record(1, 1, L, L, 10, 5));
    ASSERT_EQ(Wt()->srcCount, before + 1);
    // Both ends have the same y, so there is no slope to interpolate along. The splash takes the
    // record's current position, x 10, and not the previous one at x 0.
    EXPECT_EQ(H(Port_Ptr<EftWaterSplash>(Wt()->splashList.tail)->pos.x), 10.0f);
}

TEST_F(Water, SweepAndRingShotsSplashEveryFifthCrossingInASuperTechnique) {
    Start();
    sW.technique[0] = 1;
    const float L = sW.level;
    const struct {
        s16 id;
        s8 kind;
        // The updates, counted from 1, that add a splash. Id 367 splashes every fifth time with
        // either kind, while id 12 depends on its kind: 5 splashes each time and 4 every third
        // time.
        std::vector<int> frames;
    } cases[] = {{367, 3, {1, 6, 11}}, {367, 4, {1, 6, 11}}, {12, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                 {12, 4, {1, 4, 7, 10}}};
    for (const auto &c : cases) {
        sW.technique[0] = 0;
        EftWater_Update(water);  // a new run: the countdown clears
        sW.technique[0] = 1;
        std::vector<int> got;
        for (int f = 1; f <= 12; f++) {
            // Each pass crosses the surface anew. The pool is emptied after each one because the
            // case that splashes on all 12 frames would otherwise run out of its 10 slots and look
            // as if it had skipped the last two.
            const int n = Wt()->srcCount;
            EftWater_UpdateBlast(Record(1, 0, L - 2, L + 2, c.id, c.kind));
            if (Wt()->srcCount > n) got.push_back(f);
            // Keep room in the splash pool.
            for (GAddr a = Wt()->splashList.head; a; a = Port_Ptr<EftWaterSplash>(a)->next)
                Port_Ptr<EftWaterSplash>(a)->state = 0;
            Wt()->splashList = EftWaterList{};
            Wt()->srcCount = 0;
        }
        EXPECT_EQ(got, c.frames) << c.id << " kind " << int(c.kind);
    }
}

TEST_F(Water, ShotsSkimmingTheSurfaceLeaveTrailsExceptJustAboveOnStage10) {
    Start();
    const float L = sW.level;
    const struct {
        int stage;
        float y;
        // Previous and current y are equal, so nothing crosses and only the distance counts. The
        // band is lopsided: 3 above the surface leaves a trail and 7 does not, while below it 11
        // still does and 12 does not.
        int trail;
    } cases[] = {{10, L - 3, 0}, {3, L - 3, 1}, {10, L + 3, 1}, {3, L - 7, 0}, {3, L + 12, 0}, {3, L + 11, 1}};
    for (const auto &c : cases) {
        sW.stage = c.stage;
        const int n = Wt()->trailCount;
        EftWater_UpdateBlast(Record(1, 0, c.y, c.y));
        EXPECT_EQ(Wt()->trailCount - n, c.trail) << c.stage << " " << c.y - L;
    }
}

TEST_F(Water, IgnoredRecordsDrawNothingAndEveryOtherDrawsOnce) {
    Start();
    const float L = sW.level;
    const struct {
        u32 tag;
        int frozen, split, draws;
    } cases[] = {{0x004, 0, 0, 0}, {0x400, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}};
    for (const auto &c : cases) {
        sW.frozen = c.frozen;
        sW.split = c.split;
        // The record stays 30 or more above the surface, so no splash adds its own random numbers
        // and the single draw belongs to handling the record.
        EftHitRec *rec = Record(0, 0, L - 40, L - 30, 0, 0, c.tag);
        EXPECT_EQ(Draws([rec] { EftWater_UpdateBlast(rec); }), c.draws) << std::hex << c.tag;
    }
    // In split screen the crossing still draws its number but adds no splash.
    sW.split = 1;
    EftWater_UpdateBlast(Record(0, 0, L - 3, L + 3));
    EXPECT_EQ(Wt()->srcCount, 0);
}

// ---- packets ----

TEST_F(Water, BillboardsWriteOnePacketOrThreeWithTheTestAndSpraysAlwaysThree) {
    Start();
    // Run once for its side effect: the matrix read on the next line is filled in while drawing.
    EftWater_Draw(water);  // the camera matrix
    const Mtx44 &m = EftWorld().view.world2screen;
    const EftAeTex *tex = &Wt()->tex.tex[1];
    struct Case {
        const char *name;
        int alphaRef;
        bool spray;
        // PRIM 0x54 is a textured, blended triangle strip, and 0x5C adds Gouraud shading. In TEST
        // the alpha reference starts at bit 4, hence 40 * 16. The closing 0x50000 switches the
        // alpha test off again and keeps the depth test.
        std::vector<u64> prims;  // PRIM of a draw packet, else the TEST value
    };
    const Case cases[] = {{"threshold 0", 0, false, {0x54}},
                          {"threshold 40", 40, false, {0x5000D + 40 * 16, 0x54, 0x50000}},
                          {"spray at 0", 0, true, {0x5000D, 0x5C, 0x50000}}};
    for (const Case &c : cases) {
        Ot_Reset();
        const Vec4 at = P(0, 0, 100);
        if (c.spray) {
            Mtx44 id;
            Mtx_StoreIdentity(&id);
            EftWater_DrawSprayQuad(&at, &id, &m, kZero, F(8), kOne, kZero, F(1.5f), 140, 140, 140, 64, 0, tex, 0);
        } else {
            EftWater_DrawBillboard(&at, &m, F(8), F(30), 128, 128, 128, 96, static_cast<u8>(c.alphaRef), tex, 0);
        }
        const auto all = AllLinked();
        ASSERT_EQ(all.size(), c.prims.size()) << c.name;
        for (size_t i = 0; i < all.size(); i++) {
            const u8 *p = all[i].p;
            // The packets must share one slot; otherwise another primitive could be drawn between
            // setting TEST and restoring it.
            EXPECT_EQ(all[i].bucket, all[0].bucket) << c.name;
            EXPECT_EQ(Rd32(p, 8), 0x10000000u);
            // The low 16 bits of the DMA tag give the packet's length in quadwords, and the VIF
            // DIRECT code at offset 12 must repeat that length. Two quadwords mean one GIF tag and
            // one register write, here to TEST_1 (0x47).
            const u32 qwc = Rd32(p, 0) & 0xFFFF;
            EXPECT_EQ(Rd32(p, 12), 0x50000000u + qwc);
            EXPECT_EQ(Rd32(p, 0) >> 16, 0x2000u);
            if (qwc == 2) {
                EXPECT_EQ(Rd64(p, 16), 0x1000000000008001ull);
                EXPECT_EQ(Rd64(p, 40), 0x47u);
            }
            EXPECT_EQ(Rd64(p, 32), c.prims[i]) << c.name << " packet " << i;
        }
        // The slot: the corners' depth sum >> 10, 500 further (the camera is above the water).
        const u8 *draw = all[c.prims.size() == 1 ? 0 : 1].p;
        u32 sum = 0;
        // The vertices start at offset 64. A spray vertex takes 24 bytes because it carries its
        // own colour, a billboard vertex 16. Depth is the low 24 bits of the upper word. Shifting
        // the sum of four by 10 equals the average depth divided by 256.
        for (int k = 0; k < 4; k++) sum += static_cast<u32>(Rd64(draw, c.spray ? 64 + 24 * k : 64 + 16 * k) >> 32) & 0xFFFFFF;
        EXPECT_EQ(all[0].bucket, static_cast<int>(sum >> 10) + 500) << c.name;
    }
}

TEST_F(Water, UnderWaterAParticleLandsAThousandSlotsNearerAndSlotsClamp) {
    Start();
    EftWater_Draw(water);
    const Mtx44 &m = EftWorld().view.world2screen;
    int slot[2];
    for (int under = 0; under < 2; under++) {
        sW.level = under ? -10 : 50;  // the camera sits at y 0
        EXPECT_EQ(EftUtil_IsCamUnderWater(), under);
        Ot_Reset();
        const Vec4 at = P(0, 0, 100);
        EftWater_DrawBillboard(&at, &m, F(8), kZero, 128, 128, 128, 96, 0, &Wt()->tex.tex[1], 3);
        const auto all = AllLinked();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].entry, 1) << "layer 3 shares entry 1";
        slot[under] = all[0].bucket;
    }
    // The base slot is the same in both passes. It is moved 500 further with the camera above the
    // water and 500 nearer below it, which makes the difference of 1000.
    EXPECT_EQ(slot[0] - slot[1], 1000);
    sW.level = 0;
    EXPECT_EQ(EftUtil_IsCamUnderWater(), 1) << "at the level counts as under";
    sW.level = 50;
    // With the camera above the water 500 is added first: -600 becomes -100 and clamps to 0, and
    // 5000 becomes 5500 and clamps to the last slot, 4095.
    EXPECT_EQ(EftWater_DepthSlot(-600), 0);
    EXPECT_EQ(EftWater_DepthSlot(5000), 4095);
}

TEST_F(Water, RingsDrawAsClippedTrianglesAndAFrameDrawsEveryLiveList) {
    Start();
    EftWater_AddSplashFor(0, F(0), F(50), F(150), kOne, 0, F(40));
    for (int f = 0; f < 3; f++) Frame();
    // Offset 32 holds PRIM in a draw packet and the TEST value in a state packet, so one map
    // counts both kinds.
    std::map<u64, int> prims;
    for (const auto &a : AllLinked()) prims[Rd64(a.p, 32)]++;
    EXPECT_GT(prims[0x5B], 0) << "rings";
    EXPECT_GT(prims[0x5C], 0) << "sprays";
    EXPECT_GT(prims[0x54], 0) << "drops";
    EXPECT_EQ(prims[0x5000D] + prims[0x50000] > 0, true);
    // Stage effects off: nothing is drawn, everything keeps moving.
    EftStage_SetDrawOn(0);
    Frame();
    EXPECT_TRUE(AllLinked().empty());
    EftStage_SetDrawOn(1);
}

// ---- utilities ----

TEST_F(Water, UtilitiesClassClipAndScreenTests) {
    Start();
    const struct {
        s16 id;
        s8 kind;
        // Certain ids override the kind: 367 with kind 3 gives 4 where id 10 gives 3, and 456 with
        // kind 4 gives 3 where id 10 gives 2. A record of type 0 has no source and gives 0.
        s32 cls;
    } classes[] = {{367, 3, 4}, {456, 4, 3}, {345, 0, 3}, {624, 0, 3}, {10, 3, 3}, {10, 4, 2}, {10, 5, 0}};
    for (const auto &c : classes) EXPECT_EQ(EftRec_GetDefClass(Record(1, 0, 0, 0, c.id, c.kind)), c.cls) << c.id;
    EXPECT_EQ(EftRec_GetDefClass(Record(0, 0, 0, 0)), 0);
    const float L = sW.level;
    const struct {
        Vec4 a, b;
        // The second segment rises from 1 above the surface to 3 below it, so it crosses after a
        // quarter of its length: x = 4 - 4 / 4 = 3. The third lies in the surface and returns its
        // first end.
        float x, y;
    } segs[] = {{P(0, L - 2, 0), P(0, L + 2, 0), 0, L}, {P(4, L - 1, 0), P(0, L + 3, 0), 3, L}, {P(7, L, 0), P(1, L, 0), 7, L}};
    for (const auto &s : segs) {
        Vec4 o;
        EftUtil_ClipSegToWater(&o, &s.a, &s.b);
        EXPECT_EQ(H(o.x), s.x);
        EXPECT_EQ(H(o.y), s.y);
        EXPECT_EQ(H(o.w), 1.0f);
    }
    const struct {
        EftScrXyz p;
        // Valid x and y run from 1 to 65519 inclusive. A z of 0 counts as clipped wherever the
        // point lies.
        int clipped;
    } scr[] = {{{1, 65519, 1, 0}, 0}, {{0, 100, 1, 0}, 1}, {{100, 100, 0, 0}, 1}, {{65520, 100, 1, 0}, 1}};
    for (const auto &s : scr) EXPECT_EQ(EftUtil_IsScreenPosClipped(&s.p), s.clipped) << s.p.x << "," << s.p.y;
    const struct {
        u32 x, y;
        s32 z;
        // A larger margin widens the box, and its edges are outside: margin 2 refuses x 0x6800 and
        // takes 0x6801, margin 3 takes 0x6001 to 0x9FFF and refuses 0xA000. A z of 0 is off screen
        // even at 0x8000, 0x8000.
        int margin, on;
    } box[] = {{0x6800, 0x8000, 5, 2, 0}, {0x6801, 0x8000, 5, 2, 1}, {0x7000, 0x8000, 5, 0, 0}, {0x6001, 0x6401, 5, 3, 1},
               {0x9FFF, 0x9BFF, 5, 3, 1}, {0xA000, 0x8000, 5, 3, 0}, {0xFFEF, 2, 5, 7, 1}, {0x8000, 0x8000, 0, 2, 0}};
    for (const auto &b : box)
        EXPECT_EQ(EftWater_IsOnScreen(b.x | static_cast<u64>(b.y) << 32, b.z, b.margin), b.on) << std::hex << b.x;
    f32 y = kZero;
    EXPECT_EQ(EftWater_GetSurfaceY(&y), 1);
    EXPECT_EQ(H(y), L);
}

// ---- bubbles ----

class Bubbles : public Water {
protected:
    // Starts the bubbles without a water task; what they ask about the water comes from the same
    // fake neighbours.
    void StartBubbles(int textures = 9) {
        Stage(textures);
        bubbles = Effect(&gEftBubbleClass);
        ASSERT_TRUE(bubbles);
    }
    BtlTask *bubbles = nullptr;
};

TEST_F(Bubbles, ADiveBurstsFortyThirtyTwoTwentyFourSixteenEightAndOnlySlotsZeroAndOne) {
    sW.level = -1000;  // deep: nothing reaches the surface
    sW.pos = P(0, 0, 200);
    StartBubbles();
    ASSERT_TRUE(EftBubble_Get());
    const struct {
        float speed, burst;
    } starts[] = {{6, 40}, {20, 60}};
    for (const auto &s : starts) {
        sW.speed = s.speed;
        ASSERT_EQ(EftBubble_StartBurst(1), 1);
        EXPECT_EQ(H(Port_Ptr<EftBubbleChr>(EftBubble_Get()->chr)[1].burst), s.burst);
        EXPECT_EQ(EftBubble_StartBurst(1), 0) << "already bursting";
        // Clears the bursting flag by hand, so the next speed can start a fresh burst in the same
        // slot.
        Port_Ptr<EftBubbleChr>(EftBubble_Get()->chr)[1].flags = 0;
    }
    EXPECT_EQ(EftBubble_StartBurst(2), 0) << "a tag fighter has no slot";
    EXPECT_EQ(EftBubble_StartBurst(-1), 0);
    sW.speed = 6;
    ASSERT_EQ(EftBubble_StartBurst(0), 1);
    // The burst of 40 shrinks by 8 per update: 40, then 32 more makes 72, then 24 more makes 96.
    // The next 16 would give 112, but the total stops at 100. By the sixth update the burst is
    // used up and its flag is cleared.
    const int counts[] = {40, 72, 96, 100, 100, 100};
    for (int f = 0; f < 6; f++) {
        EftBubble_Update(bubbles);
        EXPECT_EQ(EftBubble_Get()->count, counts[f]) << f;
    }
    EXPECT_EQ(Port_Ptr<EftBubbleChr>(EftBubble_Get()->chr)[0].flags & kEftBubbleBursting, 0);
}

TEST_F(Bubbles, ABubbleOfLifeOneFadesOverThirtyFramesAndSurfacingCameraBubblesGo) {
    sW.level = 100;  // the camera (y 0) above the water, the bubble well under it
    StartBubbles();
    const Vec4 at = P(0, 500, 200), still = P(0, 0, 0);
    EftBubble_Add(&at, &still, kZero, F(2), F(128), kZero, kZero, kZero, kZero, kZero, 128, 128, 128, 0, -1, 5,
                  kZero, kOne, 0);
    EftBubble *b = Port_Ptr<EftBubble>(EftBubble_Get()->head);
    EXPECT_EQ(b->alphaStep.bits, (F(128) / F(-30)).bits);
    // Taking 128 / 30 off the alpha thirty times may leave a tiny remainder through rounding, so a
    // 31st update is allowed. The limit of 40 ends the loop if the bubble never goes.
    int frames = 0;
    while (EftBubble_Get()->count && frames < 40) EftBubble_Update(bubbles), frames++;
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31);
    // The camera (y 0) under water emits camera bubbles for view 0; once it surfaces they go.
    sW.level = -10;
    for (int f = 0; f < 60; f++) EftBubble_Update(bubbles);
    EXPECT_GT(EftBubble_Get()->count, 0);
    // The surface is now 10 below the camera, and a single update must remove what the sixty
    // before it emitted.
    sW.level = 10;
    EftBubble_Update(bubbles);
    EXPECT_EQ(EftBubble_Get()->count, 0);
}

TEST_F(Bubbles, NeedNineTexturesAndDrawTheirSquaresInTheGuardBox) {
    testing::internal::CaptureStderr();
    StartBubbles(8);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bubbles->bits & kBtlTaskDead);
    EXPECT_EQ(err.find("qor: stage effects: no bubbles"), 0u) << err;
    // This walk runs the dead task's term, so the burst request after it finds no manager.
    BtlTaskList_Update(root);
    EXPECT_EQ(EftBubble_StartBurst(0), 0) << "no manager";
    BtlTaskList_DestroyRoot();
    root = BtlTaskList_CreateRoot(4, 0);
    sW.level = -1000;
    StartBubbles(9);
    const Vec4 at = P(0, 0, 200), still = P(0, 0, 0), far = P(5000, 0, 200);
    // Neither bubble is updated before drawing, so both are drawn exactly where they were added.
    for (const Vec4 *p : {&at, &far})
        EftBubble_Add(p, &still, kZero, F(4), F(128), kZero, kZero, kZero, kZero, kZero, 128, 128, 128, 0, -1, 6,
                      kZero, kMinusOne, 0);
    Ot_Reset();
    EftBubble_Draw(bubbles);
    const auto all = AllLinked();
    ASSERT_EQ(all.size(), 1u) << "the far one leaves the guard box";
    // 84 is 0x54, the same textured and blended strip as the water billboards. The value after it
    // must be the TEX0 of texture 6, the index given when the bubble was added.
    EXPECT_EQ(Rd64(all[0].p, 32), 84u);
    EXPECT_EQ(Rd64(all[0].p, 40), EftBubble_Get()->tex.tex[6].tex0);
}

}  // namespace
