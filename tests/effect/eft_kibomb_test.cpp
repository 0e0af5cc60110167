// Ki bombs: the throw of two, the flight under gravity, the explosions and what sets them off,
// bounces and rest, the hit record, the contact hand-over and the model found in the fighter's pack.
#include <cstring>
#include <vector>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_kibomb.h"
#include "battle/effect_prims/eft_prims.h"
#include "eft_draw_fixture.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/fpu/host_float.h"
#include "support/eft_set_file.h"
#include "sys/heap.h"

namespace {
// Holds the state shared between a test and the fake neighbours below. A test sets the opponent's
// position, the arena bottom, the stand-still flag or the pack, and the bomb code reads them
// through the lambdas; blasts, dusts and sound ids come back as lists that the test counts. SetUp
// replaces it with a fresh one, so nothing carries over between tests.
struct BombWorld {
    int count = 2;
    GAddr pack = 0;
    Vec4 oppPos{F32(0x447A0000), kZero, kZero, kOne};  // 1000 along x
    // y grows downward: gravity adds to dir.y. A bottom of 1000 is therefore far below bombs that
    // leave at y 3, and a bottom of zero puts them past it at once.
    f32 bottom = F32(0x447A0000);
    int stopped = 0;
    std::vector<Vec4> blasts, dusts;
    std::vector<int> sounds;
};
// Global because the lambdas in the two tables capture nothing and have no other way to reach a
// test's state.
BombWorld gB;

const EftCharNeighbours kRoot = {[] { return gB.count; },
                                 [](int, int bit) { return bit == 3 ? 1 : 0; },  // slot 2 only
                                 [](int) { return 0; },
                                 [](int) { return 1; },  // the bomb type
                                 [](int) {}};

// Node n of fighter c stands at (c, n, 0).
const EftKiBombNeighbours kBomb = {
    [](int c, int n, Vec4 *out) { *out = P(c, n, 0); },
    [](int c) { return c ^ 1; },
    [](int, Vec4 *out) { *out = gB.oppPos; },
    [] { return gB.bottom; },
    [] { return gB.stopped; },
    [](int, int) { return 0; },
    [](int) { return gB.pack; },
    [](const Vec4 *, int, int id, f32, f32) { gB.sounds.push_back(id); },
    [](const EftImpactArg *a, f32, f32) {
        // One entry per explosion, so tests read the size of this list as the number of bombs that
        // went off.
        gB.blasts.push_back(a->pos);
        return 1;
    },
    [](int, const EftVec *p, f32) { gB.dusts.push_back(*p); }};

// A recognisable fill, so a byte comparison shows that a found address really is the model.
std::vector<u8> Model() { return std::vector<u8>(64, 0x5A); }
// A character pack whose entry 4 is a pack with the model as its entry 1.
std::vector<u8> PackBytes() {
    // The one-byte entry 0 is filler that pushes the model to index 1; the four fillers below do
    // the same to put this pack at index 4.
    const std::vector<u8> sub = EftSetFile::PackOf({{0}, Model()});
    return EftSetFile::PackOf({{0}, {0}, {0}, {0}, sub});
}
// Builds the throw argument. With the fake nodes, node 3 of fighter c gives a start at (c, 3, 0),
// and the direction runs along +z.
FxHitArg2 Shot(int objId, int life = 30) {
    FxHitArg2 a{};
    a.objId = a.objId2 = static_cast<u16>(objId);
    a.node = 3;
    a.type = 1;
    a.frames = static_cast<s16>(life);
    a.speed = f32::fromInt(4);
    a.kindF0 = kOne;
    a.sizeClass = 2;
    a.one1 = 1;
    a.dir = Vec4{kZero, kZero, kOne, kZero};
    return a;
}

class KiBombTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    // Leaves the task tree to Build, so a test can still change gB, the pack above all, before any
    // manager exists.
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BtlTask_ResetForTest();
        gB = BombWorld{};
        // Must follow the reset above, which sets the pack back to zero.
        gB.pack = EftHeapBytes(PackBytes());
        EftChar_SetNeighboursForTest(&kRoot);
        EftKiBomb_SetNeighboursForTest(&kBomb);
        EftHit_Init();
        BtlObj_Init(0);
    }
    void TearDown() override {
        // The tasks go first, while the object and hit systems and the fake neighbours they work
        // with are still in place. root is null in a test that never called Build.
        if (root) BtlTaskList_Destroy(root);
        BtlObj_Term();
        EftHit_Term();
        EftKiBomb_SetNeighboursForTest(nullptr);
        EftChar_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    void Build() {
        root = BtlTaskList_Create(nullptr, 1, 0);
        // A failed ASSERT leaves this helper only; the calling test runs on.
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftCharRootClass, 0), nullptr);
    }
    // Throws fighter c's two bombs: both tasks (null where the list had no room).
    std::vector<BtlTask *> Fire(int c, int life = 30) {
        BtlTaskList *l = EftChar_GetList(c, kEftCharKindKiBlast2);
        // Remembers the old tail so that just the tasks this throw appended are returned. This
        // relies on new bombs joining at the end of the list.
        const GAddr before = l ? l->tail : 0;
        EftKiBomb_Fire(Shot(c, life));
        std::vector<BtlTask *> out;
        if (!l) return out;
        // With an empty list before the throw the walk starts at the head. If a full list took
        // nothing, the old tail has no next and the result is empty.
        for (GAddr t = before ? Port_Ptr<BtlTask>(before)->next : l->head; t; t = Port_Ptr<BtlTask>(t)->next)
            out.push_back(Port_Ptr<BtlTask>(t));
        return out;
    }
    // Starts the hit list anew before the tasks run, so a record found afterwards was entered by
    // this very update. Tests that inject a contact call this, then Contact, then the post-update,
    // in that order.
    void Update() {
        EftHit_BeginFrame();
        BtlTaskList_Update(root);
    }
    void Frame() {
        Update();
        BtlTaskList_PostUpdate(root);
    }
    // Hit resolution's answer for the frame: the contact bits and the point.
    static void Contact(BtlTask *t, u32 tag, const Vec4 &at) {
        t->tag |= tag;
        t->pos = at;
    }
    static EftKiBomb *W(BtlTask *t) { return Port_Ptr<EftKiBomb>(t->work); }
    // Finds a bomb's hit record by task address; null means it entered none this frame. The
    // pointer leads into the shared list, so fetch it again after each update.
    static const EftHitRec *RecOf(const BtlTask *t) {
        const EftHitList *l = EftHit_GetList();
        for (int i = 0; i < l->count; i++)
            if (l->rec[i].task == Port_Addr(t)) return &l->rec[i];
        return nullptr;
    }
};

TEST_F(KiBombTest, TwoBombsFlyUnderGravityWithTheirOwnSpreadAndRecord) {
    Build();
    const std::vector<BtlTask *> ts = Fire(0);
    ASSERT_EQ(ts.size(), 2u);
    EftKiBomb *a = W(ts[0]), *b = W(ts[1]);
    EXPECT_EQ(ts[0]->tag & kBtlTaskTagSide0, kBtlTaskTagSide0);
    EXPECT_NE(a->pose.dir.x.bits, b->pose.dir.x.bits) << "each bomb draws its own spread";
    for (EftKiBomb *w : {a, b}) {
        EXPECT_EQ(w->pose.pos.y, f32::fromInt(3)) << "it leaves the firing node";
        // A fake node's y is its number, so 17 shows that prev starts from node 17, not from the
        // firing node.
        EXPECT_EQ(w->pose.prev.y, f32::fromInt(17));
        EXPECT_LT(w->pose.dir.y, kZero) << "a little upward";
        const int spin = w->spin.toInt();
        EXPECT_TRUE((spin >= 27 && spin <= 37) || (spin <= -27 && spin >= -37)) << spin;
        EXPECT_NE(w->handle, -1);
        EXPECT_EQ(w->maxLife, 300);
        EXPECT_EQ(w->radius, f32::fromInt(5));
    }
    const Vec4 p0 = a->pose.pos, v0 = a->pose.dir;
    Frame();
    // Gravity touches y alone, so z advances by exactly the starting velocity.
    EXPECT_EQ(a->pose.pos.z, p0.z + v0.z);
    EXPECT_EQ(a->pose.dir.y, v0.y + kHalf) << "gravity";
    EXPECT_EQ(a->pose.prev.y, f32::fromInt(17)) << "prev follows from the second move";
    const EftHitRec *r = RecOf(ts[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->flags & 0x202, 0x202);
    EXPECT_EQ(r->type, 0);
    EXPECT_EQ(r->untracked, 0);
    EXPECT_EQ(Port_Ptr<EftHitSphere>(r->shape.a)->radius, f32::fromInt(5));
    Frame();
    // prev trails by one move: after the second frame it holds the position reached in the first.
    EXPECT_EQ(a->pose.prev.z, p0.z + v0.z);
    EXPECT_TRUE(gB.blasts.empty());
}

// Every way a flying bomb explodes: the frame it does, and the blast sphere of 28 that follows.
TEST_F(KiBombTest, ExplosionTriggers) {
    struct Case {
        const char *what;
        // Life is counted down at rest only, so 30 never runs out in these flights, while 0 sets
        // the bomb off at its first update.
        int life;
        // In the first row the opponent at (0, 3, 20) is 20 from the firing node at (0, 3, 0),
        // inside 28. The other rows keep it about 1000 away so that their own trigger is the one
        // that acts.
        Vec4 opp;
        // The last row's value is 8388608. In 300 frames a gravity of 0.5 makes a bomb fall
        // roughly 0.25 * 300 * 300 = 22500, so it is never reached and the life limit of 300
        // decides.
        f32 bottom;
        int frames;  // updates until the explosion
    } cases[] = {
        {"opponent within 28", 30, P(0, 3, 20), F32(0x447A0000), 1},
        {"life 0", 0, P(1000, 0, 0), F32(0x447A0000), 1},
        {"below the arena", 30, P(1000, 0, 0), kZero, 1},
        {"never lands", 30, P(1000, 0, 0), F32(0x4B000000), 300},
    };
    Build();
    for (const Case &c : cases) {
        gB.oppPos = c.opp;
        gB.bottom = c.bottom;
        // Needed before each case: a blast left from the last one would end the loop below at zero
        // updates.
        gB.blasts.clear();
        gB.sounds.clear();
        BtlTask *t = Fire(0, c.life)[0];
        EftKiBomb *w = W(t);
        int n = 0;
        // The cap lies above the longest expected flight of 300, so a bomb that never explodes
        // fails the test instead of hanging it.
        while (gB.blasts.empty() && n < 400) {
            Frame();
            n++;
        }
        EXPECT_EQ(n, c.frames) << c.what;
        ASSERT_EQ(gB.blasts.size(), 2u) << c.what << ": both bombs";
        EXPECT_EQ(gB.blasts[0].x, w->pose.pos.x) << "the blast is set at the bomb";
        EXPECT_EQ(w->radius, f32::fromInt(28));
        EXPECT_EQ(w->flags & kEftKbmShown, 0) << "the model hides";
        ASSERT_EQ(gB.sounds.size(), 2u);
        EXPECT_TRUE(gB.sounds[0] == 27 || gB.sounds[0] == 17);
        const EftHitRec *r = RecOf(t);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Port_Ptr<EftHitSphere>(r->shape.a)->radius, f32::fromInt(28));
        // Dead on the fifteenth update that counts the blast, its own included.
        for (int f = 1; f < 14; f++) {
            Frame();
            ASSERT_TRUE(BtlTask_IsLinked(t)) << c.what << " " << f;
        }
        // The explosion's own frame was update 1 and the loop ran updates 2 to 14, so this is the
        // fifteenth.
        Frame();
        EXPECT_FALSE(BtlTask_IsLinked(t)) << c.what;
        Frame();
    }
}

TEST_F(KiBombTest, GuardedBombStopsItsRecordsFirstAFighterHitKeepsThem) {
    Build();
    const std::vector<BtlTask *> ts = Fire(0);
    Frame();
    Contact(ts[0], kEftTagGuarded, P(0, 0, 9));
    Contact(ts[1], kEftTagHitFighter, P(0, 0, 10));
    // Frame has already run its post-update, so the contacts stamped since then need this extra
    // pass to be taken. The blasts are checked after the next frame.
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(W(ts[0])->pose.pos.z, f32::fromInt(9)) << "it explodes where it was guarded";
    Frame();
    ASSERT_EQ(gB.blasts.size(), 2u);
    EXPECT_EQ(RecOf(ts[0]), nullptr) << "a guarded bomb's blast hits nothing";
    const EftHitRec *r = RecOf(ts[1]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Port_Ptr<EftHitSphere>(r->shape.a)->radius, f32::fromInt(28));
}

TEST_F(KiBombTest, ThreeBouncesThenRestFacingThenTheCountdown) {
    Build();
    BtlTask *t = Fire(0, 3)[0];
    EftKiBomb *w = W(t);
    // Written straight into the work in place of EftKiBomb_SetContact. Up is negative y, hence the
    // minus one.
    w->contact.row[3] = Vec4{kZero, kMinusOne, kZero, kOne};  // the floor's normal points up
    Frame();
    f32 speed = w->speed;
    for (int b = 0; b < 3; b++) {
        // Set again on each round, because the bounce before left the bomb moving up. Its length
        // equals the current speed.
        w->pose.dir = Vec4{kZero, w->speed, kZero, kZero};  // falling straight down
        Update();
        Contact(t, kEftTagHitStage, P(0, 50, 10));
        BtlTaskList_PostUpdate(root);
        speed = speed * kHalf;
        EXPECT_EQ(w->speed, speed) << "bounce " << b;
        EXPECT_EQ(w->bounces, b + 1);
        // The contact is at y 50 and the radius is 5, so 50 - (5 + 1) = 44.
        EXPECT_EQ(w->pose.pos.y, f32::fromInt(44)) << "set off the floor by radius + 1";
        // The bit has to be cleared, or the same contact would still stand on the next frame.
        EXPECT_EQ(t->tag & kEftTagHitStage, 0u);
        EXPECT_LT(w->pose.dir.y, kZero) << "it bounces up";
    }
    EXPECT_EQ(gB.dusts.size(), 3u) << "impact dust at each ground bounce";
    // The fourth contact is the one that brings rest instead of another bounce.
    Update();
    Contact(t, kEftTagHitStage, P(0, 50, 10));
    BtlTaskList_PostUpdate(root);
    EXPECT_TRUE(w->flags & kEftKbmAtRest);
    EXPECT_EQ(w->pose.dir.y, kZero);
    EXPECT_EQ(w->gravity, kZero);
    // At rest the bomb sits exactly one radius above the floor, 50 - 5 = 45, without the extra 1
    // of a bounce.
    EXPECT_EQ(w->pose.pos.y, f32::fromInt(45));
    const f32 facing = w->angle;
    // The facing may be 0, 90 or 270 degrees. The values go through the same wrap function because
    // the comparison below is exact.
    const f32 allowed[] = {kZero, EftMath_WrapAngle(f32::fromInt(90) * kMathfPi / kDegHalfTurn),
                           EftMath_WrapAngle(f32::fromInt(270) * kMathfPi / kDegHalfTurn)};
    bool known = false;
    for (f32 a : allowed) known = known || a == facing;
    EXPECT_TRUE(known) << std::hex << facing.bits;
    Update();
    Contact(t, kEftTagHitStage, P(0, 50, 10));
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(w->angle, facing) << "later contacts keep the facing";
    const EftHitRec *r = RecOf(t);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->untracked, 1) << "a bomb at rest is no incoming shot";
    // Life is counted only at rest: 3, then 2 on the frame above, so two more frames.
    int n = 0;
    while (gB.blasts.empty() && n < 10) {
        Frame();
        n++;
    }
    EXPECT_EQ(n, 2);
    // The second bomb of the throw was given no contact and is still in flight, so a single blast
    // is right.
    EXPECT_EQ(gB.blasts.size(), 1u);
}

TEST_F(KiBombTest, WithOneFreeTaskOnlyTheFirstBombFlies) {
    Build();
    // Four throws of two here and one more below fill the list's ten places.
    for (int i = 0; i < 4; i++) ASSERT_EQ(Fire(0).size(), 2u);
    ASSERT_EQ(Fire(0).size(), 2u);  // ten taken
    Frame();
    BtlTaskList *l = EftChar_GetList(0, kEftCharKindKiBlast2);
    // Marking a task dead does not free its place by itself; that takes the walk in the next
    // frame.
    BtlTask_SetDead(Port_Ptr<BtlTask>(l->head));
    Frame();  // the walk reaps it
    const std::vector<BtlTask *> ts = Fire(0);
    // The single free place goes to the first bomb, which leaves the next throw with none.
    EXPECT_EQ(ts.size(), 1u);
    EXPECT_EQ(Fire(0).size(), 0u);
}

TEST_F(KiBombTest, FrozenWhileAnyFighterStandsStillButContactsAreTaken) {
    Build();
    BtlTask *t = Fire(0)[0];
    Frame();
    const Vec4 p = W(t)->pose.pos;
    gB.stopped = 1;
    Update();
    EXPECT_EQ(W(t)->pose.pos.z, p.z);
    // The counter still shows the one frame run before the freeze.
    EXPECT_EQ(W(t)->frame, 1);
    EXPECT_EQ(RecOf(t), nullptr);
    Contact(t, kEftTagHitFighter, P(0, 0, 77));
    BtlTaskList_PostUpdate(root);
    // The contact is stored as a pending detonation, which the first update after the freeze
    // carries out.
    EXPECT_EQ(W(t)->flags & kEftKbmDetonate, kEftKbmDetonate);
    gB.stopped = 0;
    Frame();
    EXPECT_EQ(gB.blasts.size(), 1u);
}

TEST_F(KiBombTest, ContactBlockGoesOnlyToALiveBomb) {
    Build();
    BtlTask *t = Fire(0)[0];
    EftMtx m{};
    m.row[3] = Vec4{kZero, kMinusOne, kZero, kOne};
    EftKiBomb_SetContact(t, &m);
    EXPECT_EQ(W(t)->contact.row[3].y, kMinusOne);
    // A null task must be accepted and ignored.
    EftKiBomb_SetContact(nullptr, &m);
    // A task of another class keeps its work.
    BtlTask *mgr = BtlTask_GetParent(t);
    // The first word of the manager's work serves as a probe for a stray write.
    const u32 word = *Port_Ptr<u32>(mgr->work);
    EftKiBomb_SetContact(mgr, &m);
    EXPECT_EQ(*Port_Ptr<u32>(mgr->work), word);
    m.row[3].y = kOne;
    // No list walk follows, so the task is still linked and its work can be read below.
    BtlTask_SetDead(t);
    EftKiBomb_SetContact(t, &m);
    EXPECT_EQ(W(t)->contact.row[3].y, kMinusOne) << "a dead bomb takes nothing";
}

TEST_F(KiBombTest, ReflectMirrorsAboutTheNormal) {
    Vec4 out;
    // v is (0.7071, 0.7071) and n is (0, -1), so v·n = -0.7071. Taking 2(v·n)n from v leaves x
    // alone and turns y into 0.7071 - 1.4142 = -0.7071.
    const Vec4 v{F32(0x3F3504F3), F32(0x3F3504F3), kZero, kZero}, n{kZero, kMinusOne, kZero, kZero};
    EftKiBomb_Reflect(&out, &v, &n);
    EXPECT_NEAR(Port_HostFloat(out.x), 0.7071, 1e-5);
    EXPECT_NEAR(Port_HostFloat(out.y), -0.7071, 1e-5);
    // w comes out as one although both inputs carry zero there.
    EXPECT_EQ(out.w, kOne);
}

// Packs that do not hold the model: the manager throws nothing and says so once.
TEST_F(KiBombTest, PackWithoutAFittingModelThrowsNothing) {
    const std::vector<u8> good = PackBytes();
    std::vector<u8> badSub = good;
    // Entry 4's own table: its entry 1 offset past its end.
    u32 at4;
    // A pack opens with a count word followed by one offset per entry, so the offset of entry 4 is
    // at byte 4 + 4 * 4 = 20.
    std::memcpy(&at4, &good[4 + 4 * 4], 4);
    const u32 far = 0x10000;
    // Within the inner pack the count is at 0 and entry 0's offset at 4, which puts entry 1's
    // offset at 8. 0x10000 is far past these few bytes.
    std::memcpy(&badSub[at4 + 8], &far, 4);
    struct Case {
        const char *what;
        std::vector<u8> bytes;
        // Keeping 12 bytes leaves the count and two offsets, so the offset of entry 4 at byte 20
        // is cut off while the count still promises it.
        u32 cut;  // bytes kept of the pack (0: all)
        bool bound;
        int lines;
    } cases[] = {
        {"whole", good, 0, true, 0},
        {"no entry 4", EftSetFile::PackOf({{0}, {0}}), 0, false, 1},
        {"cut inside the table", good, 12, false, 1},
        {"entry 1 of entry 4 past its end", badSub, 0, false, 1},
    };
    for (const Case &c : cases) {
        std::vector<u8> b = c.bytes;
        if (c.cut) b.resize(c.cut);
        const GAddr a = EftHeapBytes(b);
        testing::internal::CaptureStderr();
        // The size passed is that of the cut copy, which is what lets the search notice a table
        // that runs past the end.
        const GAddr m = EftKiBomb_FindModel(a, static_cast<u32>(b.size()));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m != 0, c.bound) << c.what;
        int lines = 0;
        // Counts the reports by their common prefix, stepping one character past each match so the
        // search moves on.
        for (size_t p = err.find("qor: effect: ki bomb"); p != std::string::npos; p = err.find("qor: effect: ki bomb", p + 1))
            lines++;
        EXPECT_EQ(lines, c.lines) << c.what << ": " << err;
        if (c.bound) {
            EXPECT_EQ(std::memcmp(Port_Ptr(m), Model().data(), Model().size()), 0);
        }
    }
    // Cleared ahead of Build, so the manager never sees the pack that SetUp put there.
    gB.pack = 0;
    Build();
    EXPECT_TRUE(Fire(0).empty()) << "no pack, no bombs";
}
}  // namespace
