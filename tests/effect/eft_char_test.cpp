// Character effect roots and ki blasts: which kind managers a fighter gets, the root's life and bad
// indices, and the blasts' flight, hit records, contact, deflection and reflection, with the faults
// of the pack reading and of tag battles mended.
#include <cstring>
#include <vector>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_shock.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_kiblast.h"
#include "eft_draw_fixture.h"
#include "port/core/pending.h"
#include "support/eft_set_file.h"
#include "sys/heap.h"

namespace {
// The tests run the effect root and the blasts against a scripted scene held in the global gW,
// which the two neighbour tables below read and log into. A test fills gW first, then builds the
// root, because the managers are chosen from gW while the root is created. Blasts are then fired
// into a manager's list and stepped by Frame, which opens the hit list, updates the tasks and runs
// their post-update. Hits and turns are simulated by setting tag bits on a task by hand and
// running the post-update alone, so no flight step mixes into the result. SetUp resets gW, so no
// test sees another's scene.
struct CharWorld {
    int count = 2;
    u32 bits[10] = {};  // pack bits by character, bit n - 1 for pack bit n
    // Nonzero puts a ki object manager in slot 1 (type2) or a ki bomb manager in slot 2 (type3),
    // whatever the pack bit of that slot says.
    int type2[10] = {}, type3[10] = {};
    // Modes handed to the scene reset, in call order; an empty list proves that no reset was asked
    // for.
    std::vector<int> resets;
    GAddr pack = 0;
    // By default neighbours are paired, 0 with 1 and 2 with 3. A test can overwrite an entry even
    // after the build, since it is looked up when a blast turns.
    int opp[12] = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10};
    int lockedOn = 0;
    std::vector<int> deflectedBy;
};
CharWorld gW;

// The entries are matched by position, so their order must follow the struct. The lambdas capture
// nothing and reach the scene through the global gW.
const EftCharNeighbours kRoot = {
    [] { return gW.count; },
    [](int c, int bit) { return static_cast<int>(gW.bits[c] >> (bit - 1) & 1); },
    [](int c) { return gW.type2[c]; },
    [](int c) { return gW.type3[c]; },
    [](int mode) { gW.resets.push_back(mode); }};

// Node n of fighter c stands at (c, n, 0); deflections send a blast along -z.
const EftKiBlastNeighbours kBlast = {
    [](int c, int n, Vec4 *out) { *out = P(c, n, 0); },
    [](int) { return gW.lockedOn; },
    [](int c) { return c >= 0 && c < 12 ? gW.opp[c] : -1; },
    [](int c, Vec4 *out) {
        // The log keeps the order of turns, so a test can prove both who turned a blast and that
        // no further turn took place.
        gW.deflectedBy.push_back(c);
        *out = Vec4{kZero, kZero, kMinusOne, kZero};
    },
    [](Vec4 *out, const Vec4 *, Vec4 *dir, int, f32, f32) { *out = *dir; },
    [](int) { return gW.pack; }};

// Pack bits count from 1: kBit(3) is 1 << 2 = 4. n must be 1 to 32, as 0 would shift by a negative
// amount.
constexpr u32 kBit(int n) { return 1u << (n - 1); }
// Reads an offset word out of a byte vector; memcpy avoids any alignment demand. The two low bits
// are masked off, so 0x43 reads as 0x40. The caller must keep at + 4 within the vector.
u32 Word(const std::vector<u8> &b, size_t at) {
    u32 v;
    std::memcpy(&v, &b[at], 4);
    return v & ~3u;
}

// A character pack: entries 3 and 4 each a pack whose entry 1 is `set`.
GAddr CharPack(const EftSetFile &set) {
    // The one-byte entries 0 to 2 are only fillers that push the set to entries 3 and 4.
    const std::vector<u8> sub = set.Pack(1);
    const std::vector<u8> pack = EftSetFile::PackOf({{0}, {0}, {0}, sub, sub});
    const GAddr a = Heap_Alloc(static_cast<int>(pack.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr(a), pack.data(), pack.size());
    return a;
}

class EftCharTest : public EftDrawTest {
protected:
    // Stays null in a test that never builds, which TearDown checks for.
    BtlTaskList *root = nullptr;
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BtlTask_ResetForTest();
        gW = CharWorld{};
        EftChar_SetNeighboursForTest(&kRoot);
        EftKiBlast_SetNeighboursForTest(&kBlast);
        EftHit_Init();
    }
    // Undoes SetUp in reverse: the tasks go first, while the hit list and the neighbour tables
    // they may use are still in place.
    void TearDown() override {
        if (root) BtlTaskList_Destroy(root);
        EftHit_Term();
        EftKiBlast_SetNeighboursForTest(nullptr);
        EftChar_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // Call it after gW is filled, since pack bits and ki-blast types are read as the root is made.
    // The last check guards Entry, which follows the root's address without testing it.
    void Build() {
        root = BtlTaskList_Create(nullptr, 1, 0);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftCharRootClass, 0), nullptr);
        ASSERT_NE(EftChar_Root(), 0u);
    }
    // Returns a reference into the live table, so a before-and-after comparison needs a copy. c is
    // not range-checked here.
    static const EftCharEntry &Entry(int c) { return Port_Ptr<EftCharEntry>(Port_Ptr<EftCharRoot>(EftChar_Root())->chars)[c]; }
    // The class of the manager that owns kind slot k's list, null without one.
    static const BtlTaskCls *MgrClass(int c, int k) {
        // A list does not name its kind; the class is found through the task that owns the list.
        BtlTaskList *l = EftChar_GetList(c, k);
        if (!l) return nullptr;
        return Port_Ptr<BtlTaskCls>(Port_Ptr<BtlTask>(l->parent)->cls);
    }
    // The hit list is opened before the update, so records read after Frame are those of the frame
    // just run.
    void Frame() {
        EftHit_BeginFrame();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
};

TEST_F(EftCharTest, KindSlotsFollowPackBitsAndKiBlastTypes) {
    gW.count = 4;
    // Pack bit n fills slot n - 1: bits 2, 3, 5 and 9 should give managers in slots 1, 2, 4 and 8.
    gW.bits[0] = kBit(2) | kBit(3) | kBit(5) | kBit(9);
    gW.bits[1] = 0;  // pack bit 2 clear, ki-blast type 2
    gW.type2[1] = 1;
    gW.bits[2] = kBit(3);  // type 3 wins over the bit of the blast charge
    gW.type3[2] = 1;
    gW.bits[3] = ~0u;
    Build();
    // A null class means that the slot must have no list at all.
    struct Row {
        int c, k;
        const BtlTaskCls *cls;
    } rows[] = {
        {0, 1, &gEftKiBlastMgrClass}, {0, 2, &gEftKiBlastMgrClass}, {0, 4, &gEftShockMgrClass},
        {0, 8, &gEftCharNullMgrClass}, {0, 6, nullptr},             {0, 0, nullptr},
        {1, 1, &gEftKiObjMgrClass},   {1, 2, nullptr},               {1, 4, nullptr},
        {2, 2, &gEftKiBombMgrClass},  {2, 3, nullptr},               {2, 1, nullptr},
        {3, 6, nullptr},              {3, 1, &gEftKiBlastMgrClass},  {3, 8, &gEftCharNullMgrClass},
    };
    for (const Row &r : rows) EXPECT_EQ(MgrClass(r.c, r.k), r.cls) << r.c << " slot " << r.k;
    for (int c = 0; c < 4; c++) EXPECT_EQ(EftChar_GetList(c, 6), nullptr) << "slot 6 never holds a manager";
    EXPECT_EQ(Entry(3).lists[6], 0u);
}

TEST_F(EftCharTest, PoolSlotsOfCharacters) {
    // From fighter 1 on the slot is 6 + 2c, so 1 gives 8 and 9 gives 24; fighter 0 breaks the
    // pattern with 7. No root is needed for this lookup.
    const int want[10] = {7, 8, 10, 12, 14, 16, 18, 20, 22, 24};
    for (int c = 0; c < 10; c++) EXPECT_EQ(EftChar_PoolSlot(c), want[c]) << c;
}

TEST_F(EftCharTest, CreateOnLiveRootChangesNothingAndKillRebuildsWithFreshKinds) {
    gW.bits[1] = kBit(2);
    Build();
    // A copy, because the reference from Entry would follow any change and compare equal to
    // itself.
    const EftCharEntry before = Entry(1);
    BtlTaskList *blasts = EftChar_GetList(1, 1);
    ASSERT_NE(blasts, nullptr);
    EftChar_Create(1);
    EXPECT_EQ(std::memcmp(&before, &Entry(1), sizeof before), 0) << "a live root is left as it is";
    EftChar_Kill(1);
    EXPECT_EQ(Entry(1).task, 0u);
    EXPECT_EQ(EftChar_GetList(1, 1), nullptr);
    EXPECT_EQ(gW.resets, std::vector<int>{3}) << "fighter 1 of a duel: the scene's reset of the 0x1000 group";
    gW.type2[1] = 1;  // read again at the new root
    EftChar_Create(1);
    EXPECT_NE(Entry(1).task, 0u);
    EXPECT_EQ(MgrClass(1, 1), &gEftKiObjMgrClass);
    // Fighter 0 resets with mode 2 where fighter 1 used 3; back() skips the entry logged earlier.
    EftChar_Kill(0);
    EXPECT_EQ(gW.resets.back(), 2);
}

TEST_F(EftCharTest, BadIndicesDoNothing) {
    Build();
    // Stands in for a non-null list: had a bad index been stored, the getter would hand this
    // address back.
    static u8 fake[64];
    // With two fighters, 2 is the first index past the end.
    for (int c : {-1, 2, 99}) {
        EftChar_SetList(c, 1, reinterpret_cast<BtlTaskList *>(fake));
        EXPECT_EQ(EftChar_GetList(c, 1), nullptr) << c;
        EftChar_Create(c);
        EftChar_Kill(c);
        EftChar_CreateKind(c, 1, 0);
    }
    for (int k : {-1, 10, 11}) {
        EftChar_SetList(0, k, reinterpret_cast<BtlTaskList *>(fake));
        EXPECT_EQ(EftChar_GetList(0, k), nullptr) << k;
    }
    // The kills above must stop before the scene reset, and the stores must not have spilled into
    // a valid entry. The pack bits are zero, so all lists start empty.
    EXPECT_TRUE(gW.resets.empty());
    for (int c = 0; c < 2; c++)
        for (GAddr l : Entry(c).lists) EXPECT_EQ(l, 0u);
}

// ---- ki blasts ----

FxHitArg2 Shot(int objId, int life = 30, int canHit = 1, int type = 0) {
    FxHitArg2 a{};
    a.objId = a.objId2 = static_cast<u16>(objId);
    a.node = 3;
    a.type = static_cast<u8>(type);
    a.frames = static_cast<s16>(life);
    a.speed = f32::fromInt(4);
    a.kindF0 = kOne;
    a.sizeClass = 2;
    a.one0 = 1;
    a.one1 = canHit;
    a.dir = Vec4{kZero, kZero, kOne, kZero};
    return a;
}

// With endFrames 0 a blast ends within two updates of its contact, which keeps the tests of its
// death short.
EftSetFile PlainSet(int endFrames = 2) {
    EftSetFile f;
    f.hdr.endFrames = static_cast<u8>(endFrames);
    f.hdr.width0 = kOne;
    return f;
}

class KiBlastTest : public EftCharTest {
protected:
    // Finds the new blast by comparing the list's tail before and after, and returns null if there
    // is no list or nothing was appended. The cast to s16 turns an id of 0xFFFF into -1, which the
    // getter refuses.
    BtlTask *Fire(const FxHitArg2 &a) {
        BtlTaskList *l = EftChar_GetList(static_cast<s16>(a.objId2), a.type == 0 ? 1 : 2);
        const GAddr before = l ? l->tail : 0;
        EftKiBlast_Fire(a);
        if (!l || !l->tail || l->tail == before) return nullptr;
        return Port_Ptr<BtlTask>(l->tail);
    }
    // Overwrites count, pack and the pack bits, giving each fighter blast slots 1 and 2. count may
    // be at most 10, the length of bits.
    void BuildWith(const EftSetFile &set, int count = 2) {
        gW.count = count;
        gW.pack = CharPack(set);
        for (int c = 0; c < count; c++) gW.bits[c] = kBit(2) | kBit(3);
        Build();
    }
    static EftKiBlast *W(BtlTask *t) { return Port_Ptr<EftKiBlast>(t->work); }
    static int Records() { return EftHit_GetList()->count; }
};

TEST_F(KiBlastTest, HoldsOneUpdateThenFliesAndRegistersTwoSpheres) {
    BuildWith(PlainSet());
    BtlTask *t = Fire(Shot(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tag & kBtlTaskTagSide0, kBtlTaskTagSide0);
    Frame();
    EftKiBlast *w = W(t);
    EXPECT_EQ(w->pose.pos.z, kZero) << "the first update holds";
    ASSERT_EQ(Records(), 1);
    const EftHitRec &r = EftHit_GetList()->rec[0];
    // Node n stands at y = n, so a y of 17 tells which node the position came from.
    EXPECT_EQ(r.prevPos.y, f32::fromInt(17)) << "the first capsule runs from node 17";
    EXPECT_EQ(Port_Ptr<EftHitAtk>(r.atk)->objId, 0);
    EXPECT_EQ(r.level, 2);
    EXPECT_EQ(r.type, 0);
    Frame();
    EXPECT_EQ(w->pose.pos.z, f32::fromInt(4));
    EXPECT_EQ(w->pose.prev.y, f32::fromInt(17)) << "prev stays at node 17 until the second move";
    Frame();
    EXPECT_EQ(w->pose.prev.z, f32::fromInt(4));
    EXPECT_EQ(w->pose.pos.z, f32::fromInt(8));
    const EftHitRec &r3 = EftHit_GetList()->rec[0];
    EXPECT_EQ(Port_Ptr<EftHitSphere>(r3.shape.a)->radius, kOne);
    // Sphere b sits at the previous position, 4, while the blast itself is at 8.
    EXPECT_EQ(Port_Ptr<EftHitSphere>(r3.shape.b)->pos.z, f32::fromInt(4));
}

TEST_F(KiBlastTest, NoHitRecordWithoutCanHitOrWithLifeOne) {
    BuildWith(PlainSet(0));
    // The first shot lives five frames but may not hit; the second may hit but has a life of 1.
    for (const FxHitArg2 &a : {Shot(0, 5, 0), Shot(0, 1, 1)}) {
        BtlTask *t = Fire(a);
        ASSERT_NE(t, nullptr);
        bool dead = false;
        // The records are checked up to the frame of death, and the bound of 8 stops the loop if
        // the blast never ends.
        for (int f = 0; f < 8 && !dead; f++) {
            Frame();
            EXPECT_EQ(Records(), 0) << "frame " << f;
            dead = !BtlTask_IsLinked(t);
        }
        EXPECT_TRUE(dead) << "it ends normally";
    }
    BtlTask *once = Fire(Shot(0, 1, 1));
    // Two updates are needed, since the first one holds any blast in place.
    Frame();
    Frame();
    EXPECT_EQ(W(once)->pose.pos.z, kZero) << "life 1 never moves";
}

TEST_F(KiBlastTest, ContactEndsTheBlastAndBeatsASameFrameReflection) {
    BuildWith(PlainSet(0));
    BtlTask *t = Fire(Shot(0));
    Frame();
    Frame();
    EftKiBlast *w = W(t);
    // Both bits are set in one frame, so the post-update has to choose between contact and turn.
    t->tag |= kEftTagHitFighter | 0x80;
    // 50 is far from the 4 the blast has flown, so the position can only come from the task.
    t->pos = Vec4{kZero, kZero, f32::fromInt(50), kOne};
    BtlTaskList_PostUpdate(root);
    EXPECT_TRUE(w->flags & kEftKbContact);
    EXPECT_EQ(w->pose.pos.z, f32::fromInt(50)) << "placed at the contact point";
    EXPECT_EQ(w->pose.dir.z, kOne) << "no turn";
    EXPECT_EQ(w->arg.objId, 0);
    EXPECT_TRUE(gW.deflectedBy.empty());
    EXPECT_EQ(w->life, 0);
    Frame();
    EXPECT_TRUE(BtlTask_IsLinked(t)) << "endFrames 0: alive on the first update after the contact";
    Frame();
    EXPECT_FALSE(BtlTask_IsLinked(t)) << "dead on the second";
}

TEST_F(KiBlastTest, ReflectionRestoresLifeAndRepeatsDeflectionTurnsOnce) {
    BuildWith(PlainSet());
    BtlTask *t = Fire(Shot(0, 30));
    // Five updates cost five lives, the held first one included: 30 - 5 = 25.
    for (int f = 0; f < 5; f++) Frame();
    EftKiBlast *w = W(t);
    EXPECT_EQ(w->life, 25);
    t->tag |= 0x80;
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(w->life, 30) << "a reflection gives the full life back";
    EXPECT_EQ(w->arg.objId, 1) << "fighter 1 owns it now";
    EXPECT_EQ(w->arg.srcId, 0) << "the set's spawns keep the firing object";
    EXPECT_EQ(w->pose.dir.z, kMinusOne);
    // Both bits are cleared once handled, so each turn below has to set its bit again.
    EXPECT_EQ(t->tag & 0xC0, 0u);
    EXPECT_TRUE(w->flags & kEftKbTurned);
    Frame();
    ASSERT_GE(Records(), 1);
    EXPECT_EQ(EftHit_GetList()->rec[0].ownerWords[1], 1) << "turned records say so";
    EXPECT_EQ(Port_Ptr<EftHitAtk>(EftHit_GetList()->rec[0].atk)->objId, 1);
    t->tag |= 0x80;
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(w->arg.objId, 0) << "reflected back";
    EXPECT_EQ(w->life, 30);
    t->tag |= kEftTagDeflected;
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(w->arg.objId, 1);
    EXPECT_TRUE(w->flags & kEftKbDeflected);
    // Either bit would have turned the blast before; the log below must still hold only the three
    // earlier turns.
    for (u32 bit : {0x40u, 0x80u}) {
        t->tag |= bit;
        BtlTaskList_PostUpdate(root);
        EXPECT_EQ(w->arg.objId, 1) << "no turn after a deflection";
    }
    EXPECT_EQ(gW.deflectedBy, (std::vector<int>{1, 0, 1}));
}

TEST_F(KiBlastTest, TagBattleDeflectionTurnsFromTheRealOpponent) {
    BuildWith(PlainSet(), 6);
    // The default opponent, 3, is also the other half of the pair 2 and 3, so only a changed entry
    // shows that the lookup is used.
    gW.opp[2] = 5;  // fighter 2's opponent is fighter 5, not 3
    BtlTask *t = Fire(Shot(2));
    Frame();
    t->tag |= kEftTagDeflected;
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(gW.deflectedBy, std::vector<int>{5});
    EXPECT_EQ(W(t)->arg.objId, 5);
}

TEST_F(KiBlastTest, KillInATagBattleEndsOnlyThatFightersEffects) {
    BuildWith(PlainSet(), 4);
    BtlTask *mine = Fire(Shot(2)), *other = Fire(Shot(3)), *first = Fire(Shot(1));
    ASSERT_TRUE(mine && other && first);
    Frame();
    // Static because a lambda without captures can reach no local; it is zeroed separately as the
    // initialiser runs only once.
    static int kills;
    kills = 0;
    Pending_SetRecorderForTest([](const char *call) { kills += std::strcmp(call, "EftEmit_KillAll") == 0; });
    EftChar_Kill(2);
    Pending_SetRecorderForTest(nullptr);
    EXPECT_TRUE(gW.resets.empty()) << "no reset of every 0x1000 effect";
    EXPECT_EQ(kills, 1) << "fighter 2's blast ended in the reset walk, its set's parts with it";
    EXPECT_TRUE(BtlTask_IsLinked(other));
    EXPECT_TRUE(BtlTask_IsLinked(first));
    EXPECT_EQ(EftChar_GetList(2, 1), nullptr);
    EXPECT_NE(EftChar_GetList(3, 1), nullptr);
}

TEST_F(KiBlastTest, SecondWidthCurveGivesTheSpeedOfItsFirstKey) {
    EftSetFile set = PlainSet();
    set.hdr.flags = 0x4;
    // The shot's own speed is 4, so a z of 7 after the first move can only come from b0.
    set.hdr.b0 = f32::fromInt(7);
    BuildWith(set);
    BtlTask *t = Fire(Shot(0));
    Frame();
    Frame();
    EXPECT_EQ(W(t)->pose.pos.z, f32::fromInt(7)) << "b0, not the 0 of a state not yet set up";
}

TEST_F(KiBlastTest, UnboundOrMisplacedPackEntriesLeaveAnEmptySet) {
    // No pack: the blasts fly with an unbound set.
    gW.bits[0] = kBit(2);
    Build();
    BtlTask *t = Fire(Shot(0));
    ASSERT_NE(t, nullptr);
    // The first word of the manager's work leads to its set record, where a pack of 0 means
    // unbound.
    EXPECT_EQ(Port_Ptr<EftRSetPack>(*Port_Ptr<u32>(BtlTask_GetParent(t)->work))->pack, 0u);
    Frame();
    Frame();
    EXPECT_EQ(W(t)->pose.pos.z, f32::fromInt(4));
    EXPECT_EQ(W(t)->endFrames, kZero);
    // Entries checked against the pack's extent.
    const std::vector<u8> sub = PlainSet().Pack(1);
    std::vector<u8> pack = EftSetFile::PackOf({{0}, {0}, {0}, sub, sub});
    static EftRSetPack rec;
    struct Case {
        // The size claimed to the loader, not the real one. Entry 3's offset word starts at 4 + 4
        // * 3 = 16, so a claim of 16 bytes ends just before it.
        u32 bytes;
        int entry;
        bool bound;
    } cases[] = {
        {static_cast<u32>(pack.size()), 3, true},
        {16, 3, false},  // the offset word lies past the pack
        {static_cast<u32>(pack.size()), 200, false},  // past the table
        {Word(pack, 4 + 4 * 3), 3, false},              // the entry starts at the end
    };
    const GAddr at = Heap_Alloc(static_cast<int>(pack.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr(at), pack.data(), pack.size());
    for (const Case &c : cases) {
        // Cleared for each case, or a binding left by the one before could pass for a new one.
        std::memset(&rec, 0, sizeof rec);
        EftRSetPack_Load(&rec, at, c.bytes, c.entry);
        EXPECT_EQ(rec.pack != 0, c.bound) << c.bytes << " " << c.entry;
        EXPECT_EQ(rec.set.hdr != 0, c.bound);
    }
    // A set cut short by the entry's end is refused by the set reader.
    Port_Ptr<u32>(at + 4)[4] = Port_Ptr<u32>(at + 4)[3] + 32;
    // Entry 4's offset now lies 32 bytes after entry 3's, which leaves entry 3 only 32 bytes long.
    std::memset(&rec, 0, sizeof rec);
    EftRSetPack_Load(&rec, at, static_cast<u32>(pack.size()), 3);
    EXPECT_EQ(rec.set.hdr, 0u);
}

TEST_F(KiBlastTest, FireGoesOnlyToAKiBlastManagersList) {
    gW.bits[0] = kBit(2) | kBit(3);
    // The type wins although pack bit 2 is set as well.
    gW.type2[0] = 1;  // slot 1 holds ki objects
    Build();
    BtlTaskList *objects = EftChar_GetList(0, 1);
    ASSERT_NE(objects, nullptr);
    EftKiBlast_Fire(Shot(0, 30, 1, 0));
    EXPECT_EQ(objects->head, 0u) << "a blast's record would not fit a ki object's work";
    EXPECT_NE(Fire(Shot(0, 30, 1, 1)), nullptr) << "slot 2 is still a blast slot";
    // Only two fighters exist, so the call has to return without touching a list.
    EftKiBlast_Fire(Shot(7));  // no such character
}
}  // namespace
