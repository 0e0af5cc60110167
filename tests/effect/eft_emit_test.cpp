// Effect-set player: binding a set and the entries after it, refused sets, the spawn flags of the
// phases, spawning (gates, directions, anchors and node passes, scatter draws, size keys, owner
// tags), the liveness and marking walks and the widths.
#include "battle/effect_sets/eft_emit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "eft_draw_fixture.h"
#include "fake_fighters.h"
#include "port/core/platform_random.h"
#include "support/eft_arc_file.h"
#include "support/eft_prim_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "sys/heap.h"

namespace {
using Bytes = std::vector<u8>;

// Builds the whole-number values the expectations compare exactly. Half keeps the odd halves
// exact, so Half(3) is 1.5 and -Half(1) is -0.5.
f32 F(int v) { return f32::fromInt(v); }
f32 Half(int v) { return f32::fromInt(v) / F(2); }

// Node n of any object sits at (n, 2n, 100).
void NodeAt(int, int node, Vec4 *out) { *out = P(node, 2 * node, 100); }
// Reads the fake opponent node when it is called, so a change to the fake fighters shows at once.
// TearDown puts this hook back in place of NodeAt.
void OppNode(int, int, Vec4 *out) { *out = Fake_Fighters().oppNode; }

// Counts random draws by replaying the generator's recurrence from a saved state until it meets
// the current one. The multiplier and increment must match the port's generator, and the u64
// product wraps as the recurrence expects. An unchanged state gives 0; a state not met within 1000
// steps gives -1, which no expected count equals.
int DrawsSince(u64 before) {
    u64 s = before;
    for (int n = 0; n < 1000; n++) {
        if (s == gPortRandNext) return n;
        s = s * 6364136223846793005ull + 1;
    }
    return -1;
}

// A particle group (type 5) of `parts` parts with one texture file and the two particle records.
EftSetFileGroup Particles(std::vector<EftEmitDef> parts) {
    // The loop counts g.parts because the argument has been moved from by then. Each part gets a
    // definition record and a colour record, in that order, since the binder hands them out as the
    // pair a and b. Three parts thus bring six records after the single texture file.
    EftSetFileGroup g;
    g.kind = 5;
    g.parts = std::move(parts);
    g.tex.push_back(Bytes(16, 0));
    for (size_t i = 0; i < g.parts.size(); i++) {
        g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_PlainDef()));
        g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_WhiteColours()));
    }
    return g;
}
// A group of a type without a family.
EftSetFileGroup Plain(u8 kind, std::vector<EftEmitDef> parts) {
    // Adds two 16-byte zero records per part and no texture file. Tests of the state use it with
    // kinds whose effect is not looked at; a caller with kind 2 has to cut the records to one per
    // part.
    EftSetFileGroup g;
    g.kind = kind;
    g.parts = std::move(parts);
    g.recs.assign(2 * g.parts.size(), Bytes(16, 0));
    return g;
}

// Fixture for the player. The set, its playback state and the node slots are zeroed heap records
// held as game addresses, and the helpers below turn them into references. Bind loads a set, Play
// also starts its state, Flags asks what a part should do and Spawn carries it out. The task root
// holds the particle manager, so kind 5 parts become real emitters that the tests can read back.
class EftEmit : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_FightersReset();
        // A fixed seed makes the scatter draws repeatable from test to test.
        Port_Srand(5);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
        BtlCharApiHooks h{};
        // With NodeAt in place a position names the node it came from: node 4 reads (4, 8, 100).
        h.getNodePos = NodeAt;
        BtlCharApi_SetHooksForTest(&h);
        set = Zeroed(sizeof(EftEmitSet));
        state = Zeroed(sizeof(EftEmitState));
        nodes = Zeroed(sizeof(EftEmitNodes));
        // The slot table is a global that a test may change, so it is set here and again in
        // TearDown.
        std::copy(std::begin(kSlots), std::end(kSlots), gEftEmitNodeSlot);
        pos = P(0, 0, 100);
        dir = P(0, 0, 1);
        // A direction carries w 0, unlike a point.
        dir.w = kZero;
    }
    void TearDown() override {
        BtlCharApiHooks h{};
        h.getNodePos = OppNode;
        BtlCharApi_SetHooksForTest(&h);
        std::copy(std::begin(kSlots), std::end(kSlots), gEftEmitNodeSlot);
        BtlTaskList_DestroyRoot();
        EftDrawTest::TearDown();
    }
    // The zero fill matters: a header address of 0 means an unbound set, and a handle of 0 means
    // no effect.
    static GAddr Zeroed(size_t n) {
        const GAddr a = Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny);
        memset(Port_Ptr(a), 0, n);
        return a;
    }
    static GAddr Put(const Bytes &b) {
        const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 16, 0, kHeapAny);
        memcpy(Port_Ptr(a), b.data(), b.size());
        return a;
    }
    // Binds the set as entry idx of a pack of its own; returns the pack.
    GAddr Bind(const EftSetFile &f, int idx = 1) {
        // The pack is copied to the heap because the set keeps addresses into it after loading.
        // Argument three is a ready header, 0 here, so the set is looked up in the pack at idx.
        const GAddr pack = Put(f.Pack(idx));
        EftEmit_LoadSet(0, set, 0, pack, 0, idx);
        return pack;
    }
    // Binds and starts playback.
    void Play(const EftSetFile &f) {
        Bind(f);
        // A fatal assertion leaves only this helper, not the test that called it. The state is
        // then not started for a set that failed to bind.
        ASSERT_NE(S().hdr, 0u);
        EftEmit_InitState(set, state);
    }
    // These look the address up again on each call, so they show what the player wrote last.
    EftEmitSet &S() { return *Port_Ptr<EftEmitSet>(set); }
    EftEmitState &St() { return *Port_Ptr<EftEmitState>(state); }
    EftEmitNodes &N() { return *Port_Ptr<EftEmitNodes>(nodes); }
    // The request is a word of event bits. The answer is the flag word that Spawn takes; 0 means
    // there is nothing to do for the part.
    u32 Flags(int type, int idx, u32 req, int ending = 0, int kill = 0) {
        return EftEmit_GetFlags(set, state, 0, type, idx, ending, kill, req);
    }
    // The default class 1 makes the spawned task carry its owner's tag; OwnerTags covers the other
    // cases.
    void Spawn(int type, int idx, u32 flags, int objId = 0, int cls = 1) {
        EftEmit_Spawn(set, state, nodes, &pos, &dir, objId, 0, cls, type, idx, flags, kOne);
    }
    // The first index is the node pass, 0 for a slot's first node and 1 for its second; the second
    // index is the part. A zero handle becomes nullptr rather than a translated address.
    BtlTask *Handle(int k, int n) { return St().handle[k][n] ? Port_Ptr<BtlTask>(St().handle[k][n]) : nullptr; }
    // Valid for kind 5 tasks only, since the work area is cast without a check of the family.
    static EftPtclWork *Emitter(BtlTask *t) { return Port_Ptr<EftPtclWork>(t->work); }

    // Indexed by a part's node code, giving the node slot, with -1 where the code has no slot.
    // Code 7 leads to slot 5, while 5 and 6 stand for the owner's position and the opponent's
    // node.
    static constexpr s32 kSlots[kEftEmitNodeCodes] = {0, 1, 2, 3, 4, -1, -1, 5};
    BtlTaskList *root = nullptr;
    GAddr set = 0, state = 0, nodes = 0;
    static inline Vec4 pos, dir;  // program data: the player reads them through game addresses
};

// ---- binding --------------------------------------------------------------------------------------

// Groups are found by type whatever their file order; parts count in file order.
TEST_F(EftEmit, GroupsAreFoundByType) {
    EftSetFile f;
    EftEmitDef a = EftSetFile::Part(), b = a, c = a;
    // The delays serve as labels, so a definition read back shows which part it is.
    a.delay = 1, b.delay = 2, c.delay = 3;
    // Kind 16 comes first in the file with two parts, so kind 5's first part is number 2 although
    // its kind number is lower.
    EftSetFileGroup bill = Plain(16, {a, b});
    bill.tex.push_back(Bytes(16, 0));
    f.groups = {bill, Particles({c})};
    Bind(f);
    EXPECT_EQ(EftEmit_PartMask(set), (1u << 16) | (1u << 5));
    EXPECT_EQ(S().group[16].firstPart, 0);
    EXPECT_EQ(S().group[5].firstPart, 2);
    EXPECT_EQ(EftEmit_PartCount(set, 16), 2);
    EXPECT_EQ(EftEmit_PartCount(set, 5), 1);
    EXPECT_EQ(EftEmit_PartCount(set, 4), 0);
    EXPECT_EQ(EftEmit_GetDef(set, 16, 1)->delay, 2);
    EXPECT_EQ(EftEmit_GetDef(set, 5, 0)->delay, 3);
    // Index 1 is just past kind 5's single part, and kind 19 is past the last kind, 18. Both give
    // nullptr instead of a neighbouring definition.
    EXPECT_EQ(EftEmit_GetDef(set, 5, 1), nullptr);
    EXPECT_EQ(EftEmit_GetDef(set, 19, 0), nullptr);
}

// Entries after the set: texture files first, then one record per part for kinds 2 and 14, two
// for the others; category-1 groups take their texture sets in file order.
TEST_F(EftEmit, EntriesAfterTheSet) {
    EftSetFile f;
    // Plain supplies two records per part. Kind 2 uses one, so the six are cut to three below;
    // leftovers would shift the entries of the groups that follow.
    EftSetFileGroup rays = Plain(2, {EftSetFile::Part(), EftSetFile::Part(), EftSetFile::Part()});
    rays.tex = {Bytes(16, 0)};
    rays.recs.resize(3);
    EftSetFileGroup ptcl = Particles({EftSetFile::Part(), EftSetFile::Part(), EftSetFile::Part()});
    ptcl.tex.push_back(Bytes(16, 0));  // 2 sets
    EftSetFileGroup groups = Plain(10, {EftSetFile::Part()});
    groups.tex.assign(3, Bytes(16, 0));  // 3 sets
    f.groups = {rays, ptcl, groups};
    // An index other than 1 shows that the entries are counted from the set and not from the
    // pack's start.
    const int idx = 4;
    const GAddr pack = Bind(f, idx);
    auto entry = [&](int e) { return BtlScene_GetPackEntry(pack, e); };
    const EftSetGroup &g2 = S().group[2], &g5 = S().group[5], &g10 = S().group[10];
    // kind 2: 1 texture file, then 3 single records
    EXPECT_EQ(S().res[g2.firstRes], entry(idx + 1));
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(S().pair[g2.firstPair + j].a, entry(idx + 2 + j)) << j;
        EXPECT_EQ(S().pair[g2.firstPair + j].b, 0u) << j;
    }
    // kind 5 from entry idx + 5: 2 texture files, then 3 pairs (6 entries)
    EXPECT_EQ(S().res[g5.firstRes], entry(idx + 5));
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(S().pair[g5.firstPair + j].a, entry(idx + 7 + 2 * j)) << j;
        EXPECT_EQ(S().pair[g5.firstPair + j].b, entry(idx + 8 + 2 * j)) << j;
    }
    // Kind 5 fills entries idx + 5 to idx + 12, two files and six records, so kind 10's first
    // texture file is idx + 13.
    EXPECT_EQ(S().res[g10.firstRes], entry(idx + 13));
    EXPECT_EQ(g5.cat, 1);
    EXPECT_EQ(g10.cat, 1);
    // Both groups share the category 1 array. Kind 5 takes places 0 and 1 and kind 10 takes 2 to
    // 4, which gives the count of 5, a last valid index of 4 and nothing at 5.
    EXPECT_EQ(g5.catFirst, 0);
    EXPECT_EQ(g10.catFirst, 2);
    EXPECT_EQ(S().count[1], 5);
    EXPECT_EQ(S().count[3], 1);
    EXPECT_NE(EftEmit_GetTexSet(set, 1, 4), 0u);
    EXPECT_EQ(EftEmit_GetTexSet(set, 1, 5), 0u);
    // Freeing must clear the part mask as well as the texture arrays, or later calls would still
    // find groups.
    EftEmit_FreeSet(set);
    EXPECT_EQ(EftEmit_PartMask(set), 0u);
    EXPECT_EQ(EftEmit_GetTexSet(set, 1, 0), 0u);
}

// A kind listed twice: the later group is the one found, and each group's entries fill its own
// slots in file order, so the earlier, larger group's texture sets stay inside the array.
TEST_F(EftEmit, KindListedTwiceKeepsEachGroupInItsOwnSlots) {
    EftSetFile f;
    EftSetFileGroup big = Particles({EftSetFile::Part(), EftSetFile::Part()});
    // The sizes differ on purpose. With three files in the first group and one in the second,
    // slots sized or placed from the later group alone would not hold the first group's files.
    big.tex.assign(3, Bytes(16, 0));
    f.groups = {big, Particles({EftSetFile::Part()})};
    const int idx = 4;
    const GAddr pack = Bind(f, idx);
    auto entry = [&](int e) { return BtlScene_GetPackEntry(pack, e); };
    ASSERT_NE(S().hdr, 0u);
    EXPECT_EQ(S().count[1], 4);
    // The lookup by kind gives the second group, whose file comes after the three of the first.
    // The same offset holds in the resource list and in the category array.
    EXPECT_EQ(S().group[5].firstRes, 3);
    EXPECT_EQ(S().group[5].catFirst, 3);
    // big: 3 texture files and 2 pairs (idx + 1 .. idx + 7); small: 1 file and 1 pair after them
    for (int j = 0; j < 3; j++) EXPECT_EQ(S().res[j], entry(idx + 1 + j)) << j;
    EXPECT_EQ(S().pair[0].a, entry(idx + 4));
    EXPECT_EQ(S().pair[1].b, entry(idx + 7));
    EXPECT_EQ(S().res[3], entry(idx + 8));
    EXPECT_EQ(S().pair[2].a, entry(idx + 9));
    EXPECT_EQ(S().pair[2].b, entry(idx + 10));
    EXPECT_NE(EftEmit_GetTexSet(set, 1, 3), 0u);
    EXPECT_EQ(EftEmit_GetTexSet(set, 1, 4), 0u);
}

// Groups of kind 0 bring no entries; a given header binds no resources; common 2 reads the pack.
TEST_F(EftEmit, KindZeroGivenAndOtherCommonValues) {
    EftSetFile f;
    // Kind 0 still uses up part numbers, so kind 3 starts at part 2, but it uses no record pairs,
    // so kind 3's first pair is number 0.
    EftSetFileGroup zero = Plain(0, {EftSetFile::Part(), EftSetFile::Part()});
    zero.tex = {Bytes(16, 0)};
    f.groups = {zero, Plain(3, {EftSetFile::Part()})};
    const GAddr pack = Bind(f);
    EXPECT_EQ(S().group[3].firstPart, 2);
    EXPECT_EQ(S().group[3].firstPair, 0);
    EXPECT_EQ(S().pair[0].a, BtlScene_GetPackEntry(pack, 2)) << "kind 0 took no entries";
    for (s32 c : S().count) EXPECT_EQ(c, 0);
    for (GAddr a : S().array) EXPECT_EQ(a, 0u);

    // Clearing the record is enough to unbind here, because the checks above showed that no
    // texture array was made.
    memset(&S(), 0, sizeof(EftEmitSet));
    const GAddr given = BtlScene_GetPackEntry(pack, 1);
    // With a header handed over, the index 7 is not used and the pack may be 0. The groups are
    // readable but the record pairs stay 0.
    EftEmit_LoadSet(0, set, given, 0, 0, 7);
    EXPECT_EQ(S().hdr, given);
    EXPECT_EQ(S().pair[0].a, 0u);

    memset(&S(), 0, sizeof(EftEmitSet));
    EftEmit_LoadSet(0, set, 0, pack, 2, 1);
    EXPECT_EQ(S().pair[0].a, BtlScene_GetPackEntry(pack, 2));
}

// An entry past the pack's table is no set: nothing binds and nothing is said.
TEST_F(EftEmit, MissingEntryIsSilent) {
    EftSetFile f;
    f.groups = {Plain(3, {EftSetFile::Part()})};
    const GAddr pack = Put(f.Pack(1));
    testing::internal::CaptureStderr();
    // The pack starts with a 4-byte count, and entry e's offset is at byte 4 + 4 * e. Entry 1's
    // offset would begin at byte 8, so a size of 8 ends just before it. The next two calls try an
    // index beyond the count and a pack address of 0.
    EftEmit_LoadSetSized(0, set, 0, pack, 0, 1, 8);
    EftEmit_LoadSet(0, set, 0, pack, 0, 5000);
    EftEmit_LoadSet(0, set, 0, 0, 0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(S().hdr, 0u);
}

// Numbers off either end, -1 and 19, must give 0 as well, the same answer as for kinds such as 0
// and 14.
TEST_F(EftEmit, TextureCategories) {
    const struct {
        int type, cat;
    } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 3}, {5, 1}, {9, 2}, {10, 1}, {11, 0}, {14, 0}, {18, 1}, {19, 0}};
    for (const auto &c : cases) EXPECT_EQ(EftEmit_TypeToResKind(c.type), c.cat) << c.type;
}

TEST_F(EftEmit, HeaderGetters) {
    EftSetFile f;
    f.hdr.aimKind = 3;
    f.hdr.endFrames = 12;
    f.hdr.flags = 0x5;
    f.hdr.head22 = 22, f.hdr.head25 = 25, f.hdr.head26 = 26;
    f.hdr.phaseMask = 0x9;
    f.hdr.head28 = Half(3);
    f.groups = {Plain(3, {EftSetFile::Part()})};
    // The first pass reads a bound set. The FreeSet at its end leaves the set unbound for the
    // second pass, where each getter must answer zero without a header to read. That pass also
    // frees a set that is already empty.
    for (int pass = 0; pass < 2; pass++) {
        const bool bound = pass == 0;
        if (bound) Bind(f);
        EXPECT_EQ(EftEmit_GetAimKind(set), bound ? 3 : 0);
        EXPECT_EQ(EftEmit_GetEndFrames(set), bound ? F(12) : kZero);
        EXPECT_EQ(EftEmit_HasWidth2(set), bound ? 1 : 0);
        EXPECT_EQ(EftEmit_GetHead21(set), bound ? 5 : 0);
        EXPECT_EQ(EftEmit_GetHead22(set), bound ? 22 : 0);
        EXPECT_EQ(EftEmit_GetHead25(set), bound ? 25 : 0);
        EXPECT_EQ(EftEmit_GetHead26(set), bound ? 26 : 0);
        EXPECT_EQ(EftEmit_GetPhaseMask(set), bound ? 9 : 0);
        EXPECT_EQ(EftEmit_GetHead28(set), bound ? Half(3) : kZero);
        EftEmit_FreeSet(set);
    }
}

// Sets past the record's limits or the data's end bind nothing and say so on one line.
struct RefusedCase {
    const char *name;
    // Breaks one thing in a valid set. farFrom is the first pack entry whose offset is to be
    // spoiled, with -1 for none; bytes is the size to report, with 0 for no limit.
    void (*spoil)(EftSetFile &, int &farFrom, u32 &bytes);
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }
class EftEmitRefused : public EftEmit, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(EftEmitRefused, BindsNothing) {
    EftSetFile f;
    // The starting set is valid: kind 5, two parts, one texture file. Whatever refuses it
    // therefore comes from the spoiling step.
    f.groups = {Particles({EftSetFile::Part(), EftSetFile::Part()})};
    int farFrom = -1;
    u32 bytes = 0;
    GetParam().spoil(f, farFrom, bytes);
    Bytes b = f.Pack(1);
    // Offsets from entry farFrom on lead far past the pack.
    for (u32 e = farFrom < 0 ? ~0u : static_cast<u32>(farFrom); e < b[0]; e++) {
        const u32 far = 0x00100000;
        memcpy(&b[4 + 4 * e], &far, 4);
    }
    const GAddr pack = Put(b);
    testing::internal::CaptureStderr();
    // `bytes` counts from the set's start.
    if (bytes) {
        // The loader's size counts from the pack's start, so the set's own offset is added to the
        // limit.
        EftEmit_LoadSetSized(0, set, 0, pack, 0, 1, BtlScene_GetPackEntry(pack, 1) - pack + bytes);
    } else {
        EftEmit_LoadSet(0, set, 0, pack, 0, 1);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // A refusal must leave no half-bound record: header, part mask, texture arrays and group
    // entries all read 0.
    EXPECT_EQ(S().hdr, 0u);
    EXPECT_EQ(EftEmit_PartMask(set), 0u);
    for (GAddr a : S().array) EXPECT_EQ(a, 0u);
    for (const EftSetGroup &g : S().group) EXPECT_EQ(g.entry, 0u);
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Silence is accepted too. If something was written, the prefix has to be at position 0; if
    // not, find gives npos, which is then the expected value.
    EXPECT_EQ(err.find("qor: effect: set"), err.empty() ? std::string::npos : 0u) << err;
    // An unbound set must go through the rest of the player unharmed, so that callers need not
    // check whether loading worked.
    EftEmit_InitState(set, state);
    EXPECT_EQ(EftEmit_UpdateAlive(set, state), 0u);
    EftEmit_KillAll(set, state);
}

// Each case goes just past one limit where it can. Kind 19 is the first number beyond 18, and a
// size of 63 cuts one byte from the 64-byte header. The definitions end at 64 + 32 + 2 * 64 = 224,
// so a size of 223 cuts the last byte of the second one.
INSTANTIATE_TEST_SUITE_P(
    Cases, EftEmitRefused,
    ::testing::Values(
        RefusedCase{"41 parts", [](EftSetFile &f, int &,
                                   u32 &) { f.groups = {Plain(3, std::vector<EftEmitDef>(41, EftSetFile::Part()))}; }},
        RefusedCase{"groups listing 41 parts",
                    [](EftSetFile &f, int &, u32 &) {
                        f.groups = {Plain(3, std::vector<EftEmitDef>(20, EftSetFile::Part())),
                                    Plain(4, std::vector<EftEmitDef>(20, EftSetFile::Part()))};
                        // Each group alone is small enough, but 20 and 21 listed parts add up to
                        // 41. The sum has to be checked, not just each group.
                        f.groups[1].declaredParts = 21;
                    }},
        RefusedCase{"groups listing more parts than stored",
                    [](EftSetFile &f, int &, u32 &) { f.groups[0].declaredParts = 3; }},
        RefusedCase{"33 texture sets", [](EftSetFile &f, int &, u32 &) { f.groups[0].tex.assign(33, Bytes(16, 0)); }},
        RefusedCase{"kind 19", [](EftSetFile &f, int &, u32 &) { f.groups[0].kind = 19; }},
        RefusedCase{"kind 255", [](EftSetFile &f, int &, u32 &) { f.groups[0].kind = 255; }},
        RefusedCase{"definitions past the entry", [](EftSetFile &, int &, u32 &n) { n = 64 + 32 + 2 * 64 - 1; }},
        RefusedCase{"header past the entry", [](EftSetFile &, int &, u32 &n) { n = 63; }},
        RefusedCase{"entries past the pack", [](EftSetFile &, int &n, u32 &) { n = 3; }}));

// ---- spawn flags ----------------------------------------------------------------------------------

// Phases open and stop by request bit; spawned parts follow; the owner's end starts phase 2 parts.
TEST_F(EftEmit, SpawnFlags) {
    // The state is the part's flag byte before the question, req the event bits, and ending and
    // kill the owner's two ways of finishing. want is the complete answer, so a stray bit fails as
    // well.
    struct Case {
        const char *name;
        EftEmitDef d;
        u8 state;
        int type;
        u32 req;
        int ending, kill;
        u32 want;
    };
    // The arguments of Part are the opening phase, the stopping phase and the node code. Stopping
    // phase 0 means that no phase stops the part.
    EftEmitDef p3 = EftSetFile::Part(3), e4 = EftSetFile::Part(0, 4), own = EftSetFile::Part(0, 0, 5);
    EftEmitDef turn = EftSetFile::Part(0, 0, 1), end = EftSetFile::Part(2), marked = EftSetFile::Part(6);
    turn.flags = 0x80;
    EftEmitDef still = turn;
    still.flags = 0x82;
    // Opening phase n answers to request bit n + 1 and stopping phase n to bit n, so 0x10 both
    // opens phase 3 and stops a part whose end phase is 4. In the answers 0x1 creates, 0x2 stops,
    // 0x10 follows the anchor, 0x100 marks a ribbon's restart and 0x200 a part that stays put. A
    // kill gives 0x6 even though no request came.
    const Case cases[] = {
        {"request 0x10 opens phase 3", p3, 0, 3, 0x10, 0, 0, 0x1},
        {"request 0x10 stops end phase 4", e4, 0, 3, 0x10, 0, 0, 0x2},
        {"request 0x8 opens nothing", p3, 0, 3, 0x8, 0, 0, 0},
        {"kill stops at once", p3, 0, 3, 0, 0, 1, 0x6},
        {"pending", p3, kEftPartPending, 3, 0, 0, 0, 0x1},
        {"spawned at its own position", own, kEftPartSpawned, 3, 0x2, 0, 0, 0xD0},
        {"spawned at a node, turning", turn, kEftPartSpawned, 3, 0, 0, 0, 0xD0},
        {"spawned and ended only follows", turn, kEftPartSpawned | kEftPartEnded, 3, 0, 0, 0, 0x10},
        {"staying put, second end", still, kEftPartSpawned, 17, 0, 0, 0, 0x2C0},
        {"staying put, fresh", still, 0, 15, 0x2, 0, 0, 0x201},
        {"end starts phase 2", end, 0, 3, 0, 1, 0, 0x1},
        {"end stops phase 0", own, kEftPartSpawned, 3, 0, 1, 0, 0xD2},
        {"end leaves phase 6", marked, 0, 3, 0, 1, 0, 0},
        {"restart of a ribbon", own, kEftPartSpawned | kEftPartRestart, 17, 0, 0, 0, 0x1D0},
        {"restart of another type", own, kEftPartSpawned | kEftPartRestart, 16, 0, 0, 0, 0xD0},
    };
    for (const Case &c : cases) {
        EftSetFile f;
        f.groups = {Plain(static_cast<u8>(c.type), {c.d})};
        memset(&S(), 0, sizeof(EftEmitSet));
        Play(f);
        // Set after Play, because starting the state would overwrite it.
        St().flags[0] = c.state;
        EXPECT_EQ(Flags(c.type, 0, c.req, c.ending, c.kill), c.want) << c.name;
        // Asking for the flags uses up the restart mark for a ribbon, type 17, so it fires once.
        // Type 16 neither reports the mark nor clears it.
        if (c.state & kEftPartRestart) {
            EXPECT_EQ((St().flags[0] & kEftPartRestart) == 0, c.type == 17) << c.name;
        }
    }
    // Masks are phase bits from bit 0; reset flags warp ribbons and parts at the owner's position.
    EftEmitDef atNode = EftSetFile::Part(0, 0, 1);
    EftSetFile f;
    f.groups = {Plain(17, {own}), Plain(16, {atNode, own})};
    memset(&S(), 0, sizeof(EftEmitSet));
    Play(f);
    // A mask leaves out the lowest event bit: mask bit 0 equals event 0x2, which opens phase 0.
    EXPECT_EQ(EftEmit_GetFlagsFromMask(set, state, 0, 17, 0, 0, 0, 0x1), 0x1u);
    EXPECT_EQ(EftEmit_GetFlagsFromMask(set, state, 0, 16, 0, 0, 0, 0x4), 0u) << "mask bit 2 is event 0x8";
    for (u8 &b : St().flags) b = kEftPartSpawned;
    EXPECT_EQ(EftEmit_GetResetFlags(set, state, 17, 0), 0x30u);
    EXPECT_EQ(EftEmit_GetResetFlags(set, state, 16, 0), 0u);
    // The two type 16 parts differ in their node code alone, so the anchor decides. Index 2 is
    // past the group and gives 0.
    EXPECT_EQ(EftEmit_GetResetFlags(set, state, 16, 1), 0x30u);
    EXPECT_EQ(EftEmit_GetResetFlags(set, state, 16, 2), 0u);
    // A part that has ended is not warped, even for a ribbon that got 0x30 a moment ago.
    St().flags[0] |= kEftPartEnded;
    EXPECT_EQ(EftEmit_GetResetFlags(set, state, 17, 0), 0u);
}

// The mask 0x1F admits phases 0 to 4. Parts a and b differ only in node code, and code 2 is
// deferred while code 3 is not. Part d sits at the owner's position like c, but its phase 2 is not
// deferred although the mask holds it.
TEST_F(EftEmit, DeferredParts) {
    EftSetFile f;
    f.hdr.phaseMask = 0x1F;
    EftEmitDef a = EftSetFile::Part(3, 0, 2), b = EftSetFile::Part(3, 0, 3), c = EftSetFile::Part(4, 0, 5),
               d = EftSetFile::Part(2, 0, 5), e = EftSetFile::Part(5, 0, 4);
    f.groups = {Plain(3, {a, b, c, d, e})};
    Play(f);
    const int want[] = {1, 0, 1, 0, 0};  // e: phase 5 is outside the mask
    for (int i = 0; i < 5; i++) EXPECT_EQ(EftEmit_IsPartDeferred(set, 3, i), want[i]) << i;
}

// ---- spawning -------------------------------------------------------------------------------------

// A part that never stops by phase and has no life is never made; a phase-2 part is not stopped
// by the end that makes it; phase 6 waits for the owner's mark.
TEST_F(EftEmit, FirstSpawnGates) {
    EftEmitDef dead = EftSetFile::Part(0), end = EftSetFile::Part(2), marked = EftSetFile::Part(6);
    // A rate of 0 gives the part no life, and its stopping phase is 0 as well, so it could never
    // finish.
    dead.rate = kZero;
    EftSetFile f;
    f.groups = {Particles({dead, end, marked})};
    Play(f);
    for (int i = 0; i < 3; i++) {
        // Request 0x2 opens the phase 0 part, and the ending argument opens the phase 2 part in
        // the same call. The phase 6 part answers 0 and is skipped.
        const u32 fl = Flags(5, i, 0x2, 1);
        if (fl) Spawn(5, i, fl);
    }
    EXPECT_EQ(St().handle[0][0], 0u) << "no life, no end phase";
    EXPECT_EQ(St().flags[0], 0);
    ASSERT_NE(Handle(0, 1), nullptr);
    EXPECT_EQ(St().flags[1], kEftPartSpawned) << "not ended by its own end";
    // The task exists, as the handle shows, but the alive mask leaves it out. An owner waiting on
    // the mask can therefore finish while its end effect still plays.
    EXPECT_EQ(EftEmit_UpdateAlive(set, state), 0u) << "end effects are not waited for";
    EXPECT_EQ(St().handle[0][2], 0u);
    EftEmit_MarkKind6(set, state);
    // The mark only sets the pending bit. The next question about flags, even with an empty
    // request, turns it into a creation.
    EXPECT_EQ(St().flags[2], kEftPartPending);
    Spawn(5, 2, Flags(5, 2, 0));
    ASSERT_NE(Handle(0, 2), nullptr);
    EXPECT_EQ(EftEmit_UpdateAlive(set, state), 1u << 5);
    // Killing reaches the phase 2 part too, although the alive mask did not count it.
    EftEmit_KillAll(set, state);
    EXPECT_EQ(St().handle[0][1], 0u);
    EXPECT_EQ(St().handle[0][2], 0u);
    EXPECT_EQ(EftEmit_UpdateAlive(set, state), 0u);
}

// Directions by mode, read back from the emitter each makes.
TEST_F(EftEmit, Directions) {
    struct Case {
        int mode;
        Vec4 dir, want;
    };
    auto V = [](int x, int y, int z) {
        Vec4 v = P(x, y, z);
        v.w = kZero;
        return v;
    };
    // Modes 2 and 3 give opposite results for the same input. When (0, 1, 0) is used with mode 2
    // the turn has no answer and the result is the zero vector. Modes 4 and 5 give straight up and
    // straight down, up being -y.
    const Case cases[] = {
        {0, V(0, 0, 1), V(0, 0, 1)},   {1, V(0, 0, 1), V(0, 0, -1)},
        {2, V(0, -1, 0), V(0, 0, -1)},  // the up vector turns to (0, 0, 1)
        {3, V(0, -1, 0), V(0, 0, 1)},  {2, V(1, 0, 0), V(0, -1, 0)},
        {2, V(0, 1, 0), V(0, 0, 0)},   {4, V(0, 0, 1), P(0, -1, 0)},
        {5, V(0, 0, 1), P(0, 1, 0)},   {7, V(1, 0, 0), V(1, 0, 0)},  // past 5: as mode 0
    };
    for (const Case &c : cases) {
        EftEmitDef d = EftSetFile::Part();
        d.dirMode = static_cast<u8>(c.mode);
        EftSetFile f;
        f.groups = {Particles({d})};
        memset(&S(), 0, sizeof(EftEmitSet));
        Play(f);
        dir = c.dir;
        Spawn(5, 0, kEftSpawnCreate);
        BtlTask *t = Handle(0, 0);
        ASSERT_NE(t, nullptr) << c.mode;
        const Vec4 &got = Emitter(t)->arg.dir;
        // w is not compared, so the wanted values of modes 4 and 5 can come from P.
        EXPECT_TRUE(got.x == c.want.x && got.y == c.want.y && got.z == c.want.z) << "mode " << c.mode;
        // Ends this case's emitter while the state still holds its handle, before the next Play
        // starts the state again.
        EftEmit_KillAll(set, state);
    }
}

// Anchors: the owner's position, a node slot (twice with a second node), the opponent's node 3;
// node codes and slots outside the table anchor at the owner's position.
TEST_F(EftEmit, AnchorsAndNodePasses) {
    // slotOf2 replaces the table's entry for node code 2, second opens the slot's other node, and
    // twice says whether a second effect is expected.
    struct Case {
        const char *name;
        u8 node;
        s32 slotOf2;
        bool second;
        Vec4 want0, want1;
        bool twice;
    };
    const Case cases[] = {
        {"own position", 5, 2, false, P(0, 0, 100), {}, false},
        {"slot 2", 2, 2, false, P(3, 0, 0), {}, false},
        {"slot 2 with a second node", 2, 2, true, P(3, 0, 0), P(4, 0, 0), true},
        {"code past the table", 9, 2, false, P(0, 0, 100), {}, false},
        {"slot past 5", 2, 6, false, P(0, 0, 100), {}, false},
    };
    for (const Case &c : cases) {
        gEftEmitNodeSlot[2] = c.slotOf2;
        EftEmitDef d = EftSetFile::Part(0, 0, c.node);
        EftSetFile f;
        f.groups = {Particles({d})};
        memset(&S(), 0, sizeof(EftEmitSet));
        memset(&N(), 0, sizeof(EftEmitNodes));
        Play(f);
        // Slot s owns flag bits 2s and 2s + 1, one for each of its nodes. For slot 2 these are
        // bits 4 and 5.
        N().flags = 1u << 4 | (c.second ? 1u << 5 : 0);
        N().n[2][0].pos = P(3, 0, 0);
        N().n[2][1].pos = P(4, 0, 0);
        Spawn(5, 0, kEftSpawnCreate);
        ASSERT_NE(Handle(0, 0), nullptr) << c.name;
        const Vec4 &a = Emitter(Handle(0, 0))->arg.pos;
        EXPECT_TRUE(a.x == c.want0.x && a.y == c.want0.y && a.z == c.want0.z) << c.name;
        EXPECT_EQ(Handle(1, 0) != nullptr, c.twice) << c.name;
        if (c.twice) {
            EXPECT_EQ(Emitter(Handle(1, 0))->arg.pos.x, c.want1.x) << c.name;
        }
        EftEmit_KillAll(set, state);
        EXPECT_EQ(St().handle[0][0] | St().handle[1][0], 0u) << c.name;
    }
    // The last case left slot 6 in the table, so the usual entry is restored first.
    gEftEmitNodeSlot[2] = 2;
    EftEmitDef d = EftSetFile::Part(0, 0, 6);
    EftSetFile f;
    f.groups = {Particles({d})};
    memset(&S(), 0, sizeof(EftEmitSet));
    Play(f);
    Spawn(5, 0, kEftSpawnCreate);
    ASSERT_NE(Handle(0, 0), nullptr);
    // NodeAt puts node 3 at (3, 6, 100), so a y of 6 shows which node was read; the owner's own
    // position has y 0.
    EXPECT_EQ(Emitter(Handle(0, 0))->arg.pos.y, F(6)) << "the opponent's node 3";
}

// A texture number past its category's array makes no effect; the state still says spawned.
TEST_F(EftEmit, TexturePastItsArray) {
    EftEmitDef d = EftSetFile::Part();
    // The group has one texture file, so 0 is the only valid number.
    d.res = 1;
    EftSetFile f;
    f.groups = {Particles({d})};
    Play(f);
    Spawn(5, 0, kEftSpawnCreate);
    EXPECT_EQ(St().handle[0][0], 0u);
    EXPECT_EQ(St().flags[0], kEftPartSpawned);
}

// Keyed quads (type 9), particle groups (10), node strips (15), billboards (16) and arc chains
// (18) are made by their own families from the part's two records and texture set, and a kill
// ends them and clears the handle.
TEST_F(EftEmit, SetPrimitivesSpawnTheirFamilies) {
    // The fixture's root holds only the particle manager. Each family tested here needs its own
    // manager in a list before its tasks can be made.
    BtlTaskList *managers = BtlTaskList_CreateRoot(5, 0);
    ASSERT_TRUE(managers);
    ASSERT_TRUE(BtlTaskList_AddTail(managers, &gEftQuadMgrClass, 0));
    ASSERT_TRUE(BtlTaskList_AddTail(managers, &gEftBillMgrClass, 0));
    ASSERT_TRUE(BtlTaskList_AddTail(managers, &gEftLinkMgrClass, 0));
    ASSERT_TRUE(BtlTaskList_AddTail(managers, &gEftPart10MgrClass, 0));
    ASSERT_TRUE(BtlTaskList_AddTail(managers, &gEftChainMgrClass, 0));
    const struct {
        u8 kind;
        std::string a, b;
        int (*alive)(BtlTask *);
    } cases[] = {
        {9, EftPrimFile_Bytes(EftPrimFile_PlainQuad()), EftPrimFile_Bytes(EftPrimFile_WhiteQuadColours()),
         EftQuad_IsAlive},
        {16, EftPrimFile_Bytes(EftPrimFile_PlainBill()), EftPrimFile_Bytes(EftPrimFile_WhiteLineColours()),
         EftBill_IsAlive},
        {10, EftPrimFile_Bytes(EftPrimFile_PlainGroup()), EftPrimFile_Bytes(EftPrimFile_WhiteLinkColours()),
         EftPart10_IsAlive},
        {15, EftPrimFile_Bytes(EftPrimFile_PlainLink()), EftPrimFile_Bytes(EftPrimFile_WhiteLinkColours()),
         EftLink_IsAlive},
        {18, EftArcFile_Bytes(EftArcFile_PlainParam()), EftArcFile_Bytes(EftArcFile_WhiteKeys()), EftChain_IsAlive},
    };
    for (const auto &c : cases) {
        EftSetFileGroup g;
        g.kind = c.kind;
        g.parts = {EftSetFile::Part()};
        g.tex.push_back(Bytes(16, 0));
        g.recs = {Bytes(c.a.begin(), c.a.end()), Bytes(c.b.begin(), c.b.end())};
        EftSetFile f;
        f.groups = {g};
        Play(f);
        // Object 3 with the default class 1 gives the tag 0x1000 checked below.
        Spawn(c.kind, 0, kEftSpawnCreate, 3);
        BtlTask *t = Handle(0, 0);
        ASSERT_NE(t, nullptr) << int(c.kind);
        EXPECT_EQ(c.alive(t), 1) << int(c.kind);
        EXPECT_EQ(t->tag & 0x1800u, 0x1000u) << int(c.kind);
        Spawn(c.kind, 0, kEftSpawnKill, 3);
        EXPECT_EQ(St().handle[0][0], 0u) << int(c.kind);
        // These sets own a texture array, so they are freed rather than overwritten by the next
        // Play.
        EftEmit_FreeSet(set);
    }
}

// Type 0 parts start single rays by their mode (0 a world burst, 1 speed lines, 2 nothing) and
// stop kills them; type 2 parts start light rays from their A-entry with their delay, hold and
// fade, and stop makes them hold and fade.
TEST_F(EftEmit, RaysAndLightRaysSpawnTheirFamilies) {
    BtlTaskList *managers = BtlTaskList_CreateRoot(2, 0);
    ASSERT_TRUE(managers);
    ASSERT_TRUE(BtlTaskList_AddTail(managers, &gEftRayMgrClass, 0));
    ASSERT_TRUE(BtlTaskList_AddTail(managers, &gEftRaysMgrClass, 0));
    const struct {
        u8 mode;
        s32 space, rayMode;
        bool made;
    } rays[] = {{0, kEftRaySpaceWorld, 1, true}, {1, kEftRaySpaceScreen, 3, true}, {2, 0, 0, false}};
    for (const auto &c : rays) {
        SCOPED_TRACE(int(c.mode));
        EftEmitDef d = EftSetFile::Part();
        d.mode = c.mode;
        // Count, delay, hold and offset all differ, so a field copied to the wrong place shows up
        // in the checks below.
        d.maxCount = 12;
        d.delay = 2;
        d.hold = 5;
        d.offset = F(3);
        EftSetFile f;
        f.groups = {Plain(0, {d})};
        Play(f);
        Spawn(0, 0, kEftSpawnCreate, 3, 4);
        BtlTask *t = Handle(0, 0);
        ASSERT_EQ(t != nullptr, c.made);
        if (!t) continue;
        const EftRayWork *w = Port_Ptr<EftRayWork>(t->work);
        EXPECT_EQ(w->space, c.space);
        EXPECT_EQ(w->mode, static_cast<u32>(c.rayMode));
        EXPECT_EQ(w->count, 12);
        EXPECT_EQ(w->delay, 2);
        // A hold of 5 frames gives an alpha step of 1/5 per frame. The bit patterns are compared,
        // so the division must match exactly.
        EXPECT_EQ(w->alphaStep.bits, (kOne / F(5)).bits) << "the hold is the fade";
        EXPECT_EQ(w->inner.bits, F(3).bits);
        EXPECT_EQ(w->type, 4) << "the class";
        EXPECT_EQ(t->tag & 0x1800u, 0x1000u);
        Spawn(0, 0, kEftSpawnStop, 3, 4);
        // The handle is dropped at once, but the ray lives on: its flags tell it to fade and then
        // end itself. The work pointer taken earlier still shows them.
        EXPECT_EQ(St().handle[0][0], 0u);
        EXPECT_EQ(w->flags & (kRayFading | kRayAutoKill), kRayFading | kRayAutoKill);
        EftEmit_FreeSet(set);
    }

    EftEmitDef d = EftSetFile::Part();
    d.texIndex = 0;
    d.delay = 3;
    d.hold = 4;
    d.fade = 6;
    EftSetFileGroup g;
    g.kind = 2;
    g.parts = {d};
    g.tex.push_back(Bytes(16, 0));
    const std::string def = EftPrimFile_Bytes(EftPrimFile_PlainRays(2));
    // The second record is not used, since kind 2 binds one record per part.
    g.recs = {Bytes(def.begin(), def.end()), Bytes(16, 0)};
    EftSetFile f;
    f.groups = {g};
    Play(f);
    Spawn(2, 0, kEftSpawnCreate, 0, 1);
    BtlTask *t = Handle(0, 0);
    ASSERT_NE(t, nullptr);
    const EftRays *w = Port_Ptr<EftRays>(t->work);
    EXPECT_EQ(w->delay.bits, F(3).bits);
    EXPECT_EQ(w->hold.bits, F(4).bits);
    EXPECT_EQ(w->fade.bits, F(6).bits);
    EXPECT_EQ(w->life.bits, F(30).bits) << "the part's rate";
    // The definition asks for two rays, and each takes one place from the shared pool.
    EXPECT_EQ(EftRays_FreeCount(), kEftRaysPool - 2);
    EXPECT_EQ(t->tag & 0x1800u, 0x800u);
    Spawn(2, 0, kEftSpawnStop, 0, 1);
    // Unlike the single rays above, a stopped light ray keeps its handle, so a later kill can
    // still reach it.
    EXPECT_EQ(Handle(0, 0), t) << "kept while it fades";
    EXPECT_TRUE(w->flags & kRaysStopping);
    Spawn(2, 0, kEftSpawnKill, 0, 1);
    EXPECT_EQ(St().handle[0][0], 0u);
    EXPECT_TRUE(w->flags & kRaysEnd);
    EftEmit_FreeSet(set);
}

// Owner tags: class 1 tags 0x800 for object 0, 0x1000 for any other; classes 2 and 5 do not tag.
TEST_F(EftEmit, OwnerTags) {
    const struct {
        int objId, cls;
        u32 tag;
    } cases[] = {{3, 1, 0x1000}, {0, 1, 0x800}, {3, 2, 0}, {3, 5, 0}};
    EftSetFile f;
    f.groups = {Particles({EftSetFile::Part()})};
    Play(f);
    for (const auto &c : cases) {
        // A fresh state lets the same part be created again for the next owner without binding the
        // set anew.
        EftEmit_InitState(set, state);
        Spawn(5, 0, kEftSpawnCreate, c.objId, c.cls);
        ASSERT_NE(Handle(0, 0), nullptr);
        EXPECT_EQ(Handle(0, 0)->tag & 0x1800u, c.tag) << c.objId << " " << c.cls;
        EftEmit_KillAll(set, state);
    }
}

// The opponent test: with no opponent object its flag bit 7 is clear.
TEST_F(EftEmit, OpponentCondition) {
    EftEmitDef clear = EftSetFile::Part(), set7 = EftSetFile::Part();
    // Bit 0x1 turns the test on and bit 0x10 asks for the opponent's bit to be set. With no
    // opponent the bit counts as clear, so 0x1 passes and 0x11 is refused, which leaves the part's
    // state at 0.
    clear.flags2 = 0x1;
    set7.flags2 = 0x11;
    EftSetFile f;
    f.groups = {Plain(3, {clear, set7})};
    Play(f);
    Spawn(3, 0, kEftSpawnCreate);
    Spawn(3, 1, kEftSpawnCreate);
    EXPECT_EQ(St().flags[0], kEftPartSpawned);
    EXPECT_EQ(St().flags[1], 0);
}

// Scatter draws the angle and then the radius, per node pass, and only when creating with a spread.
TEST_F(EftEmit, ScatterDraws) {
    const struct {
        f32 spread;
        u32 flags;
        bool second;
        int draws;
    } cases[] = {{kZero, kEftSpawnCreate, false, 0},
                 {kOne, kEftSpawnCreate, false, 2},
                 {kOne, kEftSpawnCreate, true, 4},
                 {kOne, kEftSpawnFollow, false, 0}};
    for (const auto &c : cases) {
        // Node code 2 leads to slot 2, whose two flag bits below decide between one and two
        // passes.
        EftEmitDef d = EftSetFile::Part(0, 0, 2);
        d.spread = c.spread;
        EftSetFile f;
        f.groups = {Plain(3, {d})};
        memset(&S(), 0, sizeof(EftEmitSet));
        Play(f);
        N().flags = 1u << 4 | (c.second ? 1u << 5 : 0);
        // Taken after the set is bound and started, so that only the draws of Spawn are counted.
        const u64 before = gPortRandNext;
        Spawn(3, 0, c.flags);
        EXPECT_EQ(DrawsSince(before), c.draws);
    }
}

// Size keys: stepped up to scale2, stepped down to it, and keyed over time.
TEST_F(EftEmit, SizeKeys) {
    struct Case {
        const char *name;
        f32 step, scale1, scale2, time, split;
        std::vector<f32> want;
    };
    // The first frame already moves. Stepping up from 1 by 0.5 gives 1.5, then 2, and stays at
    // scale2. The keyed case reaches key 1 at once and goes from 1 to 4 in three frames, 2, 3, 4,
    // then holds.
    const Case cases[] = {
        {"stepped up", Half(1), kOne, F(2), kZero, kZero, {Half(3), F(2), F(2)}},
        {"stepped down", -Half(1), kOne, kZero, kZero, kZero, {Half(1), kZero, -Half(1)}},  // scale2 0: no limit
        {"stepped down to scale2", -Half(1), kOne, Half(1), kZero, kZero, {Half(1), Half(1)}},
        // 0.1 s: 3 frames, key 1 at once
        {"keyed", kZero, kOne, F(4), F32(0x3DCCCCCD), kZero, {F(2), F(3), F(4), F(4)}},
    };
    for (const Case &c : cases) {
        EftEmitDef d = EftSetFile::Part();
        d.scale0 = kOne;
        d.scale1 = c.scale1;
        d.scale2 = c.scale2;
        d.scaleStep = c.step;
        d.scaleTime = c.time;
        d.scaleSplit = c.split;
        EftSetFile f;
        f.groups = {Plain(3, {d})};
        memset(&S(), 0, sizeof(EftEmitSet));
        Play(f);
        for (size_t i = 0; i < c.want.size(); i++) {
            // Creation is asked for on the first frame only; the live flag is what moves the size
            // on each frame.
            Spawn(3, 0, kEftSpawnLive | (i == 0 ? u32{kEftSpawnCreate} : 0u));
            EXPECT_EQ(St().scale[0], c.want[i]) << c.name << " frame " << i;
        }
    }
}

TEST_F(EftEmit, Widths) {
    EftSetFile f;
    f.hdr.width0 = kOne;
    f.hdr.width1 = F(2);
    f.hdr.width2 = F(5);
    f.hdr.widthTime = F32(0x3DCCCCCD);  // 3 frames, key 1 at once
    f.hdr.b0 = F(2);
    f.groups = {Plain(3, {EftSetFile::Part()})};
    Play(f);
    // Before any update the width is width0. The first update then starts from width1, because key
    // 1 is reached at once, so 2 goes to 5 over three frames as 3, 4, 5.
    EXPECT_EQ(EftEmit_GetTrailWidth(state), kOne);
    const f32 want[] = {F(3), F(4), F(5), F(5)};
    for (f32 w : want) {
        EftEmit_UpdateTrailWidth(set, state);
        EftEmit_UpdateWidth2(set, state);
        EXPECT_EQ(EftEmit_GetTrailWidth(state), w);
        // The second width stays at b0 while the first one moves.
        EXPECT_EQ(EftEmit_GetWidth2(state), F(2)) << "no second curve";
    }
    f.hdr.widthTime = kZero;
    // With no key time the width steps from width0 instead: 1 + 2 = 3, then 5, and width2 holds it
    // there.
    f.hdr.widthStep = F(2);
    memset(&S(), 0, sizeof(EftEmitSet));
    // Changing the file object does not touch the pack already on the heap, so the set has to be
    // built and bound again.
    Play(f);
    const f32 stepped[] = {F(3), F(5), F(5)};
    for (f32 w : stepped) {
        EftEmit_UpdateTrailWidth(set, state);
        EXPECT_EQ(EftEmit_GetTrailWidth(state), w);
    }
}

TEST_F(EftEmit, AltNodeByCondition) {
    EftEmitDef d = EftSetFile::Part(0, 0, 2), e = d;
    // Bit 0x4 turns the condition on. The part starts on node code 2 and changes to code 5 when
    // the mark for its condition comes.
    d.flags2 = 0x4;
    d.cond = 5;
    d.altNode = 5;
    e.flags2 = 0x4;
    e.cond = 0;
    EftSetFile f;
    f.groups = {Plain(3, {d, e})};
    Play(f);
    EftEmit_MarkCond(0, 0, set, state);
    EXPECT_EQ(St().flags[0], 0);
    EftEmit_MarkCond(0, 1, set, state);
    EXPECT_EQ(St().flags[0], kEftPartAltNode);
    EXPECT_EQ(St().flags[1], 0) << "no technique events";
    St().flags[0] |= kEftPartSpawned;
    // The same answer that SpawnFlags expects for a spawned part at the owner's position, so the
    // changed node is the one used.
    EXPECT_EQ(Flags(3, 0, 0), 0xD0u) << "the alternative node is the owner's position";
}

// Node slots: fixed world points, character nodes refreshed, slots outside 0..5 ignored.
TEST_F(EftEmit, NodeSlots) {
    const Vec4 at = P(9, 9, 9);
    // Node -1 with a position sets a world point; a node number without a position follows that
    // character node.
    EftEmit_SetNode(nodes, 3, -1, &at);
    EftEmit_SetNode(nodes, 1, 4, nullptr);
    EftEmit_SetNode(nodes, 6, 4, nullptr);
    EftEmit_SetNode(nodes, -1, 4, nullptr);
    EXPECT_EQ(N().flags, (1u << 6) | (1u << 2));
    // Despite the name, this mask holds slot 1, the one that follows a character node.
    // RefreshFixedNodes reads that slot again, giving (4, 8, 100), and leaves the world point in
    // slot 3 alone.
    EXPECT_EQ(N().fixed, 1u << 2);
    EftEmit_RefreshFixedNodes(0, nodes);
    EXPECT_EQ(N().n[1][0].pos.x, F(4));
    EXPECT_EQ(N().n[1][0].pos.y, F(8));
    EXPECT_EQ(N().n[3][0].pos.x, F(9));
}

// Nodes from a shot's parameter record: slots open with their event bits; bit 0x400 freezes them.
TEST_F(EftEmit, NodesFromTheParameterRecord) {
    // Static, because the player reads both records through game addresses, as with pos and dir.
    // They are cleared below so that a repeated run starts the same.
    static EftShotParam param{};
    static EftOwner owner{};
    param = EftShotParam{};
    param.flags = 0x4;
    // Slot s names node 10 + s, so an x of 10 can come only from slot 0's entry and not from slot
    // 4's own node, 14.
    for (int s = 0; s < 6; s++) param.nodes[s] = static_cast<s8>(10 + s);
    owner = EftOwner{};
    owner.objId = 1;
    owner.param = Port_Addr(&param);
    EftEmit_UpdateNodes(Port_Addr(&owner), nodes, 0);
    EXPECT_EQ(N().flags, 0u);
    EftEmit_UpdateNodes(Port_Addr(&owner), nodes, 0x2);
    EXPECT_EQ(N().flags, 1u);
    EXPECT_EQ(N().n[0][0].pos.x, F(10));
    EXPECT_EQ(N().n[4][0].pos.x, F(10)) << "an inactive slot takes slot 0's node";
    // The freeze takes effect in the call that brings it: event 0x10 arrives with it and opens no
    // further slot.
    EftEmit_UpdateNodes(Port_Addr(&owner), nodes, 0x10 | 0x400);
    EXPECT_EQ(N().flags, 1u | kEftNodesFrozen);
    EftEmit_UpdateNodes(Port_Addr(&owner), nodes, 0x10);
    EXPECT_EQ(N().flags, 1u | kEftNodesFrozen) << "frozen for good";
}
}  // namespace
