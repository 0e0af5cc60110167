/*
 * Exercises the battle object resource slots on files written by the test itself: numbering,
 * loading, reloading, refusal of an oversized file, freeing, and the save and restore of object
 * states. A test writes its files, calls BtlObj_Init to set up the slots, requests or reloads by
 * file id, then pumps the file requests before it looks at a buffer. A reload has one more step:
 * the slot keeps its old contents until a commit. Slot, heap and request state is shared by the
 * whole program, so the fixture sets it up anew for each test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "battle/object/btl_obj.h"
#include "battle/object/btl_res.h"
#include "platform/file_env.h"
#include "sys/file.h"
#include "sys/heap.h"

namespace {
class BtlResTest : public FileEnvTest {
protected:
    void SetUp() override {
        FileEnvTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        File_InitRequests();
    }
    void TearDown() override {
        // Runs even after a failed ASSERT has left the test early, so the tests need no cleanup of
        // their own. The objects go before the base environment does.
        BtlObj_Term();
        FileEnvTest::TearDown();
    }
    // File id 3400 + n with n bytes of a pattern that names it.
    std::string Put(int n, size_t bytes) {
        std::string s(bytes, 0);
        // The file number shifts the whole pattern, so a buffer filled from the wrong file shows
        // at its first byte: file 3 starts with 21, file 4 with 28.
        for (size_t i = 0; i < bytes; i++) s[i] = static_cast<char>(n * 7 + i * 13);
        char rel[32];
        snprintf(rel, sizeof rel, "phnvus2/%05d.bin", n);
        Write(rel, s);
        return s;
    }
    // Requests advance only through these calls; a buffer read before the loop ends may not hold
    // its file yet.
    static void Pump() {
        while (!File_UpdateRequests()) {
        }
    }
    static std::string Read(GAddr buf, size_t n) { return std::string(Port_Ptr<char>(buf), n); }
    BtlResWork *Res() { return BtlRes_GetWork(); }
};

struct NumberCase {
    const char *name;
    int prealloc;
    int fixed;
    // Expected result of each request in turn; the closing -1 is the request made once the slots
    // of that kind are used up.
    std::vector<int> want;
};
// With preallocation, slots 0 and 1 are the fixed ones and general requests start at 2. Without it
// there are no fixed slots, and the same twelve general ones start at 0.
const NumberCase kNumbers[] = {
    {"PreallocFixed", 1, 1, {0, 1, -1}},
    {"PreallocGeneral", 1, 0, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1}},
    {"PlainFixedNone", 0, 1, {-1}},
    {"PlainGeneral", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}},
};
class BtlResNumberTest : public BtlResTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(BtlResNumberTest, SlotsAreNumberedInOrder) {
    BtlObj_Init(GetParam().prealloc);
    for (size_t i = 0; i < GetParam().want.size(); i++) {
        // Ids of -1 name no file, so the slot is taken without a load and no pump is needed.
        int n = BtlRes_Request(GetParam().fixed, -1, -1, -1);
        EXPECT_EQ(n, GetParam().want[i]) << i;
        if (n >= 0) { EXPECT_NE(BtlRes_GetSlot(n), nullptr); }
    }
}
INSTANTIATE_TEST_SUITE_P(Modes, BtlResNumberTest, ::testing::ValuesIn(kNumbers),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlResTest, ModelOnlyReloadSwapsTheModelAtCommitAndFreesTheOldBufferAsSpare) {
    std::string m0 = Put(0, 3000), a0 = Put(1, 5000), a1 = Put(2, 700), m1 = Put(3, 4000), m2 = Put(4, 2500);
    BtlObj_Init(1);
    ASSERT_EQ(BtlRes_Request(1, 3400, 3401, 3402), 0);
    Pump();
    BtlResSlot *s = BtlRes_GetSlot(0);
    ASSERT_EQ(Read(s->file[0].buf, m0.size()), m0);
    BtlResSlot before = *s;
    // `next` is the address of the file record whose buffer the coming reload fills.
    GAddr spare = Port_Ptr<BtlResFile>(Res()->next)->buf;

    BtlRes_Reload(0, 3403, -1, -1);
    BtlRes_Reload(0, 3404, -1, -1);  // a second reload while one is pending does nothing
    Pump();
    EXPECT_EQ(memcmp(s, &before, sizeof before), 0) << "the slot changes only at commit";
    BtlRes_CommitReload2();
    EXPECT_EQ(s->file[0].id, 3403);
    EXPECT_EQ(s->file[0].buf, spare);
    EXPECT_EQ(Read(s->file[0].buf, m1.size()), m1);
    for (int k = 1; k < 3; k++) {
        EXPECT_EQ(s->file[k].buf, before.file[k].buf);
        EXPECT_EQ(s->file[k].id, before.file[k].id);
    }
    // The old model buffer is the spare the next reload fills.
    EXPECT_EQ(Port_Ptr<BtlResFile>(Res()->next)->buf, before.file[0].buf);
    BtlRes_Reload(0, 3404, -1, -1);
    Pump();
    // Read through the old address before the commit: the two model buffers trade places at each
    // reload, so the third model lands where the first one was.
    EXPECT_EQ(Read(before.file[0].buf, m2.size()), m2);
    BtlRes_CommitReload();
    EXPECT_EQ(s->file[0].buf, before.file[0].buf);
    // A commit with nothing pending changes nothing.
    BtlResSlot now = *s;
    BtlRes_CommitReload();
    EXPECT_EQ(memcmp(s, &now, sizeof now), 0);
}

// Tag-battle reloads of a general slot: which files are staged and exchanged at commit.
struct TagReloadCase {
    const char *name;
    int model, anim0, anim1;
    // Indexed like the slot's files: model, first animation, second animation.
    bool swapped[3];
};
// -99 keeps a file. -1 depends on the rest: beside a new model, -1 for both animations keeps them,
// while with the model kept at -99 and a second animation given, -1 empties the first.
const TagReloadCase kTagReloads[] = {
    {"OnlyTheFirstAnimation", -99, 3405, -99, {false, true, false}},
    {"ModelOnly", 3405, -1, -1, {true, false, false}},
    {"AllThree", 3405, 3406, 3407, {true, true, true}},
    {"ModelKeptOthersEmptied", -99, -1, 3407, {false, true, true}},
};
class BtlResTagReloadTest : public BtlResTest, public ::testing::WithParamInterface<TagReloadCase> {
protected:
    void TearDown() override {
        // Puts the setting back to -1, so the 1 set by the test does not reach later ones.
        BtlRes_SetTagBattleForTest(-1);
        BtlResTest::TearDown();
    }
};

TEST_P(BtlResTagReloadTest, CommitExchangesOnlyTheStagedFiles) {
    const TagReloadCase &c = GetParam();
    std::string old[3] = {Put(0, 3000), Put(1, 5000), Put(2, 700)};
    std::string fresh[3] = {Put(5, 2500), Put(6, 4100), Put(7, 900)};
    BtlObj_Init(1);
    ASSERT_EQ(BtlRes_Request(0, 3400, 3401, 3402), 2);
    Pump();
    BtlResSlot *s = BtlRes_GetSlot(2);
    BtlResSlot before = *s;
    BtlRes_SetTagBattleForTest(1);
    BtlRes_Reload(2, c.model, c.anim0, c.anim1);
    Pump();
    EXPECT_EQ(memcmp(s, &before, sizeof before), 0) << "the slot changes only at commit";
    // `pending` holds the number of the slot being reloaded, and -1 when there is none.
    EXPECT_EQ(Res()->pending, 2);
    BtlRes_CommitReload2();
    EXPECT_EQ(Res()->pending, -1);
    int ids[3] = {c.model, c.anim0, c.anim1};
    for (int k = 0; k < 3; k++) {
        if (!c.swapped[k]) {
            EXPECT_EQ(s->file[k].buf, before.file[k].buf) << k;
            EXPECT_EQ(Read(s->file[k].buf, old[k].size()), old[k]) << k;
        } else if (ids[k] >= 0) {
            EXPECT_EQ(s->file[k].id, ids[k]) << k;
            // Fresh files have ids from 3405 on, so id 3407 is compared with fresh[2], the
            // 900-byte one.
            EXPECT_EQ(Read(s->file[k].buf, fresh[ids[k] - 3405].size()), fresh[ids[k] - 3405]) << k;
        } else {
            EXPECT_EQ(s->file[k].id, -1) << k;
            EXPECT_EQ(s->file[k].buf, 0u) << k;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Files, BtlResTagReloadTest, ::testing::ValuesIn(kTagReloads),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlResTest, AFileLargerThanItsPreallocatedBufferIsRefused) {
    Put(0, 1000);
    Put(1, 870400 + 2048);  // past the second animation buffer
    BtlObj_Init(1);
    BtlResSlot *s = BtlRes_GetSlot(0);
    GAddr buf = s->file[2].buf;
    // Taken before the request, to show that the refused load leaves the buffer's heap block at
    // its size.
    u32 guard = Heap_BytesFrom(buf);
    ASSERT_EQ(BtlRes_Request(1, 3400, -1, 3401), 0);
    Pump();
    EXPECT_EQ(s->file[2].id, -1);
    EXPECT_EQ(s->file[2].size, 0);
    EXPECT_EQ(s->file[2].buf, buf);
    EXPECT_EQ(Heap_BytesFrom(buf), guard);
    EXPECT_EQ(s->file[0].id, 3400);
}

TEST_F(BtlResTest, FixedSlotsOutliveFreeAndGeneralSlotsAreEmptied) {
    Put(0, 1000);
    BtlObj_Init(1);
    ASSERT_EQ(BtlRes_Request(1, 3400, -1, -1), 0);
    ASSERT_EQ(BtlRes_Request(0, 3400, -1, -1), 2);
    Pump();
    BtlResSlot keep = *BtlRes_GetSlot(0);
    BtlRes_Free(0);
    EXPECT_EQ(memcmp(BtlRes_GetSlot(0), &keep, sizeof keep), 0);
    BtlRes_Free(2);
    const BtlResSlot *g = BtlRes_GetSlot(2);
    EXPECT_EQ(g->flags, 0u);
    EXPECT_EQ(g->file[0].buf, 0u);
    EXPECT_EQ(g->file[0].id, -1);
    // The freed slot is the first one handed out again.
    EXPECT_EQ(BtlRes_Request(0, -1, -1, -1), 2);
    EXPECT_EQ(BtlObj_CreateChara(99), -1);
}

TEST_F(BtlResTest, PresentationSplitSaveAndRestoreLeaveEveryStateAsItWas) {
    BtlObj_Init(1);
    ASSERT_EQ(BtlRes_Request(1, -1, -1, -1), 0);
    ASSERT_EQ(BtlRes_Request(1, -1, -1, -1), 1);
    ASSERT_EQ(BtlObj_CreateChara(0), 0);
    ASSERT_EQ(BtlObj_CreateChara(1), 1);
    std::vector<BtlObjState> states;
    for (int id = 0; id < 2; id++) {
        // Each object gets its own fill, 0x30 and 0x31, so states restored to the wrong object
        // would not match.
        BtlObjState *st = &BtlObj_Get(id)->state;
        memset(st, 0x30 + id, sizeof *st);
        states.push_back(*st);
    }
    memset(BtlObjVis_Get(), 0x5A, sizeof(BtlObjVis));
    BtlObjVis vis = *BtlObjVis_Get();
    BtlObj_PresentationSplitSave();
    // Overwrites everything with other values first; otherwise a restore that did nothing would
    // pass.
    for (int id = 0; id < 2; id++) memset(&BtlObj_Get(id)->state, 0xEE, sizeof(BtlObjState));
    memset(BtlObjVis_Get(), 0x11, sizeof(BtlObjVis));
    BtlObj_PresentationSplitRestore();
    for (int id = 0; id < 2; id++) EXPECT_EQ(memcmp(&BtlObj_Get(id)->state, &states[id], sizeof(BtlObjState)), 0);
    EXPECT_EQ(memcmp(BtlObjVis_Get(), &vis, sizeof vis), 0);
}
}  // namespace
