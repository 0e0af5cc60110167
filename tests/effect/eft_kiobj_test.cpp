// Ki objects: the throw, the flight, the break into five fragments and what later contacts do,
// turns by the real opponent, the end below the arena, the fragments' texture queued once a frame,
// and the pack entries the manager reads.
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_kiobj.h"
#include "eft_draw_fixture.h"
#include "support/eft_files.h"
#include "support/eft_set_file.h"
#include "sys/heap.h"

namespace {
// The lambdas in kRoot and kObj capture nothing, so they can reach only globals. A test steers
// them by changing gO, and they read it afresh at each call, which lets a change take effect in
// the middle of a battle.
struct ObjWorld {
    int count = 2;
    GAddr pack = 0;
    f32 bottom = F32(0x447A0000);  // 1000
    int stopped = 0;
    // The default pairs fighters as c ^ 1 would: 0 with 1 and 2 with 3. A test that must tell the
    // real opponent from that formula has to change an entry.
    int opp[4] = {1, 0, 3, 2};
    // Gets one entry for each deflection asked of the neighbours, holding the fighter asked, so
    // its size counts the turns and its contents show who turned the object.
    std::vector<int> deflectedBy;
};
ObjWorld gO;

const EftCharNeighbours kRoot = {[] { return gO.count; },
                                 [](int, int bit) { return bit == 2 ? 1 : 0; },  // slot 1 only
                                 [](int) { return 1; },                           // the object type
                                 [](int) { return 0; },
                                 [](int) {}};

// Node n of fighter c stands at (c, n, 0); deflections send an object along -z.
const EftKiObjNeighbours kObj = {[](int c, int n, Vec4 *out) { *out = P(c, n, 0); },
                                 [](int c) { return c >= 0 && c < 4 ? gO.opp[c] : -1; },
                                 [](int c, Vec4 *out) {
                                     gO.deflectedBy.push_back(c);
                                     *out = Vec4{kZero, kZero, kMinusOne, kZero};
                                 },
                                 [] { return gO.bottom; },
                                 [] { return gO.stopped; },
                                 [](int, int) { return 0; },
                                 [](int) { return gO.pack; }};

std::vector<u8> Tex() {
    return EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
}
// Two packs, one inside the other: entry 3 of the outer pack is itself a pack, with 64 filler
// bytes as its entry 1 and the texture file as its entry 2. The refusal cases further down each
// spoil one level of this nesting.
std::vector<u8> PackBytes(const std::vector<u8> &tex = Tex()) {
    const std::vector<u8> sub = EftSetFile::PackOf({{0}, std::vector<u8>(64, 0x5A), tex});
    return EftSetFile::PackOf({{0}, {0}, {0}, sub});
}
// A shot along +z at speed 4, so the expected velocity is simply 4 in z. It names node 3, and life
// travels in the frames field.
FxHitArg2 Shot(int objId, int life = 30) {
    FxHitArg2 a{};
    a.objId = a.objId2 = static_cast<u16>(objId);
    a.node = 3;
    a.type = 2;
    a.frames = static_cast<s16>(life);
    a.speed = f32::fromInt(4);
    a.kindF0 = kOne;
    a.one1 = 1;
    a.dir = Vec4{kZero, kZero, kOne, kZero};
    return a;
}

class KiObjTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    // gO is replaced whole before the pack address goes in; the other way round the address would
    // be lost. The neighbours are in place before Build adds the first task that could call them.
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BtlTask_ResetForTest();
        gO = ObjWorld{};
        gO.pack = EftHeapBytes(PackBytes());
        EftChar_SetNeighboursForTest(&kRoot);
        EftKiObj_SetNeighboursForTest(&kObj);
        EftHit_Init();
        EftVram_Init();
        BtlObj_Init(0);
    }
    // The task list goes first, while the pools and the neighbours its tasks may use still exist.
    // The rest is undone in the reverse of the order in SetUp.
    void TearDown() override {
        if (root) BtlTaskList_Destroy(root);
        BtlObj_Term();
        EftVram_Term();
        EftHit_Term();
        EftKiObj_SetNeighboursForTest(nullptr);
        EftChar_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // The count is set before the root task is added, so that the task sees the right number of
    // fighters from the start.
    void Build(int count = 2) {
        gO.count = count;
        root = BtlTaskList_Create(nullptr, 1, 0);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftCharRootClass, 0), nullptr);
    }
    // The new object is found by watching the tail of the fighter's list: if the tail is the same
    // as before the throw, or there is no list, nothing was thrown and the answer is null.
    BtlTask *Fire(int c, int life = 30) {
        BtlTaskList *l = EftChar_GetList(c, kEftCharKindKiBlast1);
        const GAddr before = l ? l->tail : 0;
        EftKiObj_Create(Shot(c, life));
        return l && l->tail && l->tail != before ? Port_Ptr<BtlTask>(l->tail) : nullptr;
    }
    // Hits are registered during the update and contacts are answered in the post-update. A test
    // can therefore call the post-update alone to deliver a contact without the object flying
    // another step.
    void Frame() {
        EftHit_BeginFrame();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    // Stands in for the hit check: it adds the tag bits to those already set and overwrites the
    // task's position with the contact point. Nothing happens to the object until the next
    // post-update.
    static void Contact(BtlTask *t, u32 tag, const Vec4 &at) {
        t->tag |= tag;
        t->pos = at;
    }
    static EftKiProp *W(BtlTask *t) { return Port_Ptr<EftKiProp>(t->work); }
};

TEST_F(KiObjTest, FliesStraightUnderGravityAndBreaksIntoFiveFragmentsOnce) {
    Build();
    BtlTask *t = Fire(0);
    ASSERT_NE(t, nullptr);
    EftKiProp *w = W(t);
    // pose.dir holds the velocity rather than a unit vector: direction 1 times speed 4 gives 4,
    // and one frame later z is 4.
    EXPECT_EQ(w->pose.dir.z, f32::fromInt(4)) << "no spread";
    EXPECT_EQ(w->radius, f32::fromInt(5));
    EXPECT_NE(w->modelObj, -1);
    Frame();
    EXPECT_EQ(w->pose.pos.z, f32::fromInt(4));
    // Positive y points down, so gravity adds to y. That is also why the fragments' upward speeds
    // are zero or less.
    EXPECT_EQ(w->pose.dir.y, kHalf);
    const EftHitRec &r = EftHit_GetList()->rec[0];
    EXPECT_EQ(r.flags & kEftRecGroundDust, kEftRecGroundDust);
    EXPECT_EQ(Port_Ptr<EftHitSphere>(r.shape.a)->radius, f32::fromInt(5));
    Contact(t, kEftTagHitFighter, P(0, 9, 40));
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(w->life, 0);
    EXPECT_EQ(w->flags & (kEftKoBroken | kEftKoFragsFlying | kEftKoHits | kEftKoShown),
              kEftKoBroken | kEftKoFragsFlying);
    EXPECT_EQ(w->pose.pos.z, f32::fromInt(40));
    for (const EftKiPropFrag &f : w->frag) {
        EXPECT_EQ(f.pos.z, f32::fromInt(40));
        EXPECT_LE(f.vel.y, kZero) << "upward";
        EXPECT_GE(f.vel.w, kHalf);
        EXPECT_LE(f.vel.w, kOne);
    }
    // A copy, not a reference, because the next frame moves the fragment and its old position and
    // speed are needed to check that single step.
    const EftKiPropFrag first = w->frag[0];
    // A second contact after the break only clears life: the fragments are not restarted.
    Frame();
    // Life is already 0 after the break, so it is raised to 7 to make the second clearing visible.
    // The contact at z 99 must not move the pose from 40.
    w->life = 7;
    Contact(t, kEftTagGuarded, P(0, 0, 99));
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(w->life, 0);
    EXPECT_EQ(w->frag[0].pos.x, first.pos.x + first.vel.x);
    // One frame has run since the break, so the timer began at 15. The 14 frames below bring it to
    // 0 with the task still linked, and one more unlinks it.
    EXPECT_EQ(w->fragTimer, 14);
    EXPECT_EQ(w->pose.pos.z, f32::fromInt(40));
    EXPECT_EQ(EftHit_GetList()->count, 0) << "a broken object registers no hits";
    // Fifteen fragment steps, then dead on the update after.
    for (int f = 0; f < 14; f++) Frame();
    EXPECT_EQ(w->fragTimer, 0);
    EXPECT_TRUE(BtlTask_IsLinked(t));
    Frame();
    EXPECT_FALSE(BtlTask_IsLinked(t));
}

// The turns: by the owner's real opponent, which in a tag battle is not objId ^ 1.
TEST_F(KiObjTest, TurnsByTheRealOpponentAndADeflectionEndsTurns) {
    Build(4);
    // With 0 ^ 1 the turner would be fighter 1; the table says 3, so the recorded fighter shows
    // which rule was used.
    gO.opp[0] = 3;
    BtlTask *t = Fire(0, 9);
    Frame();
    EftKiProp *w = W(t);
    // Lowered to 2 so that the restored value, the 9 given at the throw, cannot be mistaken for
    // life that was merely left alone.
    w->life = 2;
    Contact(t, 0x80, P(0, 0, 20));  // reflected
    BtlTaskList_PostUpdate(root);
    ASSERT_EQ(gO.deflectedBy, std::vector<int>{3});
    EXPECT_EQ(w->arg.objId, 3) << "the turner owns it";
    EXPECT_EQ(w->life, 9) << "a reflection restores life";
    EXPECT_EQ(w->pose.dir.z, kMinusOne);
    EXPECT_TRUE(w->flags & kEftKoTurned);
    // The contact bits are cleared once handled; left set, they would turn the object again at the
    // next post-update.
    EXPECT_EQ(t->tag & 0xC0, 0u);
    Contact(t, kEftTagDeflected, P(0, 0, 20));
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(gO.deflectedBy.size(), 2u);
    EXPECT_TRUE(w->flags & kEftKoDeflected);
    Contact(t, 0x80, P(0, 0, 20));
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(gO.deflectedBy.size(), 2u) << "a deflected object turns no more";
    Frame();
    EXPECT_EQ(EftHit_GetList()->rec[0].ownerWords[1], 1) << "the turned byte";
}

TEST_F(KiObjTest, OneMeetingNothingEndsBelowTheArena) {
    gO.bottom = f32::fromInt(20);
    Build();
    BtlTask *t = Fire(0);
    int n = 0;
    // The cap of 100 frames makes an object that flies on fail the test instead of hanging it.
    while (BtlTask_IsLinked(t) && n < 100) {
        Frame();
        n++;
    }
    EXPECT_LT(n, 100) << "it does not fly on until a scene reset";
    EXPECT_GT(W(t)->pose.pos.y, f32::fromInt(20));
}

TEST_F(KiObjTest, FragmentTextureIsQueuedOncePerFrameAndFrozenFramesDoNothing) {
    Build();
    BtlTask *a = Fire(0), *b = Fire(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(W(a)->tex, W(b)->tex);
    for (int f = 0; f < 2; f++) {
        EftVram_Reset();  // the frame's upload rewinds the queue
        Frame();
        // Both objects share one texture record, so the second finds it already queued; queuing
        // per object would give 4. The second pass shows that the texture is queued again in the
        // next frame.
        EXPECT_EQ(Port_Ptr<EftVramState>(gEftVram)->count, 2) << "one image and one palette for both objects";
    }
    EXPECT_NE(Port_Ptr<EftAeTex>(W(a)->tex)->tex0, 0u);
    gO.stopped = 1;
    const Vec4 p = W(a)->pose.pos;
    EftVram_Reset();
    Frame();
    EXPECT_EQ(Port_Ptr<EftVramState>(gEftVram)->count, 0);
    EXPECT_EQ(W(a)->pose.pos.z, p.z);
}

TEST_F(KiObjTest, PacksWithoutModelOrTextureThrowNothing) {
    const std::vector<u8> good = PackBytes();
    std::vector<u8> cut = good;
    cut.resize(20);
    struct Case {
        const char *what;
        std::vector<u8> bytes;
        bool bound;
        int lines;
    } cases[] = {
        {"whole", good, true, 0},
        {"no entry 3", EftSetFile::PackOf({{0}, {0}}), false, 1},
        {"cut inside the table", cut, false, 1},
        {"no texture entry", EftSetFile::PackOf({{0}, {0}, {0}, EftSetFile::PackOf({{0}, std::vector<u8>(64, 1)})}),
         false, 1},
        {"texture file refused", PackBytes(std::vector<u8>(16, 0xFF)), false, 1},
    };
    for (const Case &c : cases) {
        // One result is reused for all cases. The whole pack comes first and sets the model, so a
        // refused pack passes only if loading clears what the previous case left there.
        static EftKiPropRes res;
        const GAddr a = EftHeapBytes(c.bytes);
        testing::internal::CaptureStderr();
        EftKiObj_LoadPack(&res, a, static_cast<u32>(c.bytes.size()));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(res.model != 0, c.bound) << c.what;
        int lines = 0;
        // Counts the log lines by their common prefix, so a refusal that reports twice fails as
        // surely as one that stays silent.
        for (size_t p = err.find("qor: effect: ki object"); p != std::string::npos;
             p = err.find("qor: effect: ki object", p + 1))
            lines++;
        EXPECT_EQ(lines, c.lines) << c.what << ": " << err;
    }
    gO.pack = 0;
    Build();
    EXPECT_EQ(Fire(0), nullptr) << "no pack, no objects";
}
}  // namespace
