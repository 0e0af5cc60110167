// The state digest peers compare, the battle reporters and the per-blank unlock request.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
// A battle as the digest reads it: ten actors with fixed values, positions as f32 bits.
struct Fake {
    // The defaults describe a tag battle in state 3 that a menu started. Tests change one field at
    // a time, and SetUp restores the rest.
    int seq = 3, tag = 1, reported = 1, count = 10;
    u32 ticks = 777;
    u32 pos[10][3];
};
Fake f;
int Seq() { return f.seq; }
int Tag() { return f.tag; }
int Reported() { return f.reported; }
u32 Ticks() { return f.ticks; }
int Count() { return f.count; }
// The per-actor answers follow a formula, so a field read from the wrong actor, or in the wrong
// order, changes the expected hash in nearly every case.
int Hp(int a) { return 1000 - a; }
int Ki(int a) { return 50 + a; }
int Chara(int a) { return 3 * a; }
int Costume(int a) { return a & 1; }
int Action(int a) { return 0x100 + a; }
int Target(int a) { return 9 - a; }
int Team(int a) { return a / 5; }
void Pos(int a, u32 xyz[3]) { std::memcpy(xyz, f.pos[a], 12); }
int Members(int side) { return side == 0 ? 3 : 1; }
// Side 0 holds characters 1, 2 and 3, and side 1 holds just 21.
int MemberChara(int side, int i) { return 20 * side + i + 1; }
int Winner() { return 2; }
// The entries are positional. Several share a signature, so swapping Hp and Ki, for example, would
// still compile and feed the digest the wrong values.
const DigestSource kFake = {Seq,    Tag,    Reported, Ticks, Count, Hp,      Ki,          Chara,
                            Costume, Action, Target,  Team,  Pos,   Members, MemberChara, Winner};

// A separate 64-bit FNV-1a (xor the byte, then multiply), so that Port_Fnv1a64 is checked against
// something other than itself.
u64 Fnv(const void *p, size_t n) {
    u64 h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const u8 *>(p)[i]) * 0x100000001B3ull;
    return h;
}
void Put(u8 *rec, int off, s32 v) { std::memcpy(rec + off, &v, 4); }

class DigestTest : public ::testing::Test {
protected:
    // The order counts: regions are mapped and the heap reset before Progress_Init, and gProgress
    // is written only after it. The source is installed before a test can ask for a digest.
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Progress_ResetForTest();
        PortTrace_ResetForTest();
        PortDigest_SetSourceForTest(&kFake);
        f = Fake{};
        // 1.5, -2.53125 (-40.5 sixteenths rounds away to -41), 0.03125 (0.5 rounds up to 1)
        for (auto &p : f.pos) {
            p[0] = 0x3FC00000;
            p[1] = 0xC0220000;
            p[2] = 0x3D000000;
        }
        Progress_Init();
        gProgress->mode = 80;
    }
    void TearDown() override {
        PortDigest_SetSourceForTest(nullptr);
        Progress_ResetForTest();
        // The unlock test points gSaveData at sSave, and the next test must not inherit that.
        gSaveData.addr = 0;
    }
};

// The record is a 20-byte header (mode, first run, state, ticks, actor count) and ten actors of 40
// bytes, 420 in total. Positions are stored as rounded sixteenths of a unit: 1.5 becomes 24.
TEST_F(DigestTest, ATagBattleHashesItsHandBuiltRecord) {
    u8 rec[420] = {};
    Put(rec, 0, 80);
    Put(rec, 4, 1);  // first run still due
    Put(rec, 8, 3);
    Put(rec, 12, 777);
    Put(rec, 16, 10);
    for (int a = 0; a < 10; a++) {
        const int o = 20 + 40 * a;
        const s32 words[10] = {1000 - a, 50 + a, 3 * a, a & 1, 0x100 + a, 9 - a, a / 5, 24, -41, 1};
        for (int k = 0; k < 10; k++) Put(rec, o + 4 * k, words[k]);
    }
    EXPECT_EQ(Port_NetDigest(), Fnv(rec, sizeof rec));
    EXPECT_EQ(Port_Fnv1a64(rec, sizeof rec), Fnv(rec, sizeof rec));
}

TEST_F(DigestTest, OneActorMovedBySixteenthsOfAUnitChangesTheTagDigest) {
    const u64 same = Port_NetDigest();
    EXPECT_EQ(Port_NetDigest(), same) << "two machines in the same state agree";
    f.pos[7][0] = 0x3FC80000;  // 1.5625: one sixteenth further
    EXPECT_NE(Port_NetDigest(), same);
    // 1.53125 is 24.5 sixteenths and rounds to 25, so it leaves the original 24 just as 1.5625
    // does.
    f.pos[7][0] = 0x3FC40000;  // 1.53125: half a sixteenth rounds away from zero too
    EXPECT_NE(Port_NetDigest(), same);
}

// The count word in the record is clamped too, or the hashes would differ. The fake has positions
// for ten actors only, so asking it for an eleventh would read past the array.
TEST_F(DigestTest, MoreThanTenActorsAreClampedToTen) {
    const u64 ten = Port_NetDigest();
    f.count = 14;
    EXPECT_EQ(Port_NetDigest(), ten);
}

// This record is 14 words: menu words, state, ticks, the health of actors 0 and 1, then their
// positions as raw float bits, not sixteenths. Both actors share the position that SetUp gave
// them.
TEST_F(DigestTest, OutsideATagBattleThePlainRecordIsHashed) {
    f.tag = 0;
    gProgress->flags = 0;
    u32 rec[14] = {};
    rec[1] = 80;
    rec[3] = 1;
    rec[4] = 3;
    rec[5] = 777;
    rec[6] = 1000;
    rec[7] = 999;
    for (int k = 0; k < 3; k++) rec[8 + k] = rec[11 + k] = f.pos[0][k];
    EXPECT_EQ(Port_NetDigest(), Fnv(rec, 56));

    // Before the ready state (or for a battle no menu started) only the menu words count.
    f.seq = 1;
    // The record keeps its 56 bytes, with the battle words left at zero.
    u32 menu[14] = {0, 80, 0};
    EXPECT_EQ(Port_NetDigest(), Fnv(menu, 56));
    f.seq = 3;
    f.reported = 0;
    EXPECT_EQ(Port_NetDigest(), Fnv(menu, 56));
}

// A side that does not fit is refused whole: room for 2 of 3 members returns 0 and leaves the
// array as it was, so a caller never sees part of a roster.
TEST_F(DigestTest, RosterNeedsRoomForTheWholeSide) {
    int ids[4] = {7, 7, 7, 7};
    EXPECT_EQ(Port_BattleRoster(0, ids, 2), 0);
    EXPECT_EQ(ids[0], 7) << "nothing is written";
    EXPECT_EQ(Port_BattleRoster(0, ids, 3), 3);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[2], 3);
    EXPECT_EQ(Port_BattleRoster(1, ids, 1), 1);
    EXPECT_EQ(ids[0], 21);
}

struct OutcomeCase {
    int seq, want, winner;
};
// DigestTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class Outcome : public DigestTest, public ::testing::WithParamInterface<OutcomeCase> {};
TEST_P(Outcome, TheWinnerIsReadOnlyInTheEndStates) {
    f.seq = GetParam().seq;
    // The 9 is a marker: the cases that expect 0 prove that the winner is cleared, not left alone,
    // when the state has none to report.
    int winner = 9;
    EXPECT_EQ(Port_BattleOutcome(&winner), GetParam().want);
    EXPECT_EQ(winner, GetParam().winner);
}
INSTANTIATE_TEST_SUITE_P(Report, Outcome,
                         ::testing::Values(OutcomeCase{-1, -1, 0}, OutcomeCase{3, 3, 0}, OutcomeCase{4, 4, 2},
                                           OutcomeCase{5, 5, 2}, OutcomeCase{6, 6, 2}, OutcomeCase{99, 99, 0}));

TEST_F(DigestTest, ReportersAnswerNoneWithoutABattle) {
    PortDigest_SetSourceForTest(nullptr);
    int ids[4] = {7, 7, 7, 7};
    EXPECT_EQ(Port_BattleSeqState(), -1);
    int winner = 9;
    EXPECT_EQ(Port_BattleOutcome(&winner), -1);
    EXPECT_EQ(winner, 0);
    EXPECT_EQ(Port_BattleRoster(0, ids, 4), 0);
    EXPECT_EQ(Port_BattleRoster(0, nullptr, 4), 0);
    EXPECT_EQ(Port_BattleRoster(2, ids, 4), 0);
    EXPECT_EQ(ids[0], 7);
}

struct SpecCase {
    const char *value;
    int shown;
};
class SpecLine : public ::testing::TestWithParam<SpecCase> {};
// The variable is read at the first question and the answer is then cached, so it has to be set
// before that call, and the reset is needed between cases. "00" hides the line as "0" does, while
// a negative number shows it.
TEST_P(SpecLine, ZeroHidesTheLine) {
    Test_ClearSwitches();
    PortTrace_ResetForTest();
    if (GetParam().value) setenv("QOR_SPEC_LINE", GetParam().value, 1);
    EXPECT_EQ(Port_SpecLineShown(), GetParam().shown);
    unsetenv("QOR_SPEC_LINE");
    EXPECT_EQ(Port_SpecLineShown(), GetParam().shown) << "the answer is kept";
    Test_ClearSwitches();
}
INSTANTIATE_TEST_SUITE_P(Report, SpecLine,
                         ::testing::Values(SpecCase{nullptr, 1}, SpecCase{"0", 0}, SpecCase{"1", 1},
                                           SpecCase{"-3", 1}, SpecCase{"00", 0}));

// The second call repeats the first and logs nothing. The third moves the parent down by one, and
// the drawn position, parent plus clip offset, goes from 10+3, 20+4 to 10+3, 21+4.
TEST_F(DigestTest, TheSongLineIsLoggedOnlyWhenSomethingChanged) {
    setenv("QOR_SONG_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    Port_SongDebug(1, 2, 10, 20, 3, 4);
    Port_SongDebug(1, 2, 10, 20, 3, 4);
    Port_SongDebug(1, 2, 10, 21, 3, 4);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "song name: menu state 1, added song 2, parent at 10,20, clip offset 3,4 -> drawn at 13,24\n"
              "song name: menu state 1, added song 2, parent at 10,21, clip offset 3,4 -> drawn at 13,25\n");
    Test_ClearSwitches();
}

SaveData sSave;

// Port_Trace consumes the request even when it cannot serve it. A save that turns up later is
// therefore not unlocked by an old request; a new one has to be made.
TEST_F(DigestTest, AnUnlockRequestWithoutASaveIsDropped) {
    gSaveData.addr = 0;
    gPortUnlockAll = 1;
    testing::internal::CaptureStdout();
    Port_Trace(10);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("unlocked"), std::string::npos);
    EXPECT_EQ(gPortUnlockAll, 0);
    EXPECT_EQ(gPortUnlockDone, 0);

    std::memset(&sSave, 0, sizeof sSave);
    gSaveData.set(&sSave);
    Port_Trace(11);
    EXPECT_EQ(gPortUnlockDone, 0) << "the dropped request does not come back";
    gPortUnlockAll = 1;
    testing::internal::CaptureStdout();
    Port_Trace(12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "qor: everything unlocked (Save_UnlockAll)\n");
    EXPECT_EQ(gPortUnlockDone, 1);
    EXPECT_EQ(sSave.stageBits, ~0ull);
}
}  // namespace
