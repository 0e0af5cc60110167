// The computer opponent end to end: the game program plays battles headless on the synthetic data
// root with an AI data block in the common battle pack and parameter sections for both fighters,
// so every computer side senses and walks its rule lists each frame. The attract demo (both sides
// computer) repeats itself exactly, and a replay with a computer side plays to its end.
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai_data_fixture.h"
#include "battle/ai/btl_ai_seq.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle_fakes/stage_file_builder.h"
#include "support/battle_fakes/char_param_builder.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
using namespace ai_test;

constexpr u32 kTableTail = 4096;  // zeros that the pack's other tables point at

// gPack as the common battle pack (game file 2): word 4 leads to the AI data block; the fighters'
// tables the pack also holds (words 3 and 5..9) are zeros after it.
std::string PackFile() {
    std::string file(reinterpret_cast<const char *>(gPack), gPackUsed);
    const u32 tail = (gPackUsed + 3) & ~3u;
    file.resize(tail + kTableTail, '\0');
    for (int word : {3, 5, 6, 7, 8, 9}) std::memcpy(&file[4 * word], &tail, 4);
    return file;
}

// The common pack of the attract and replay runs.
std::string CommonPack() {
    AiDataSpec spec;
    // Rules keyed to situation bits that a fight sets (1: fighting; 3: not flagged; 4..6: the
    // range; 14: no reaction noted): each draws its group's rolls and fails, the conditions being
    // whatever ids the start-up data maps their codes to.
    const int groups[] = {1, 3, 4, 5, 6, 14, 7, 8, 29};
    for (int l = 0; l < kAiThLists; ++l)
        for (int g : groups) spec.lists[l].push_back(Rule(g, {{36, 0}, {41, 0}, {92, 0}, {101, 0}}, 9));
    for (AiThRates *t : {&spec.profile.lo, &spec.profile.hi}) {
        for (auto &row : t->basic) row[0] = 40;
        for (auto &row : t->tblF) row[0] = 50;
        t->misc[4] = 50;
    }
    WritePack(spec);
    return PackFile();
}

// The common pack of the steering run: one rule, tried whenever side's stack is empty, pushes
// sequence 9 and then the movement entry 7 (argument 21: mode 2, keep close range); sequence 9
// holds button 0x2 and pulses 0x8 for 20 frames. Condition code 3 is "nothing runs" once the
// condition map names codes by themselves.
std::string SteeringPack() {
    AiDataSpec spec;
    AiThRule rule = Rule(1, {{3, 0}}, 9, 127 + 20);
    rule.act[1] = 7;
    rule.param[1] = 127 + 21;
    spec.lists[7].push_back(rule);
    WritePack(spec);
    AiThActTable *act = reinterpret_cast<AiThActTable *>(gPack + kPackHeader + sizeof(AiThData));
    act->first[9] = 0;
    act->count[9] = 1;
    act->pick[9] = 15;  // the argument is the countdown
    BtlAiSeqStep step{};
    step.handler = 3;
    step.cls = -1;
    step.hold = 0x2;
    step.press = 0x8;
    std::memcpy(gPack + kPackHeader + kAiThStepsOffset, &step, sizeof step);
    return PackFile();
}

// Pack 0 of a character: its parameter section, all zeros (rates 0 for the AI's bytes).
std::string CharacterPack() {
    static CharParamSection sec;
    sec.Clear();
    const std::vector<u8> bytes = sec.Pack();
    return std::string(bytes.begin(), bytes.end());
}

// Stage 12 as a flat floor the battle binds: the computer opponent thinks only while the stage is
// ready. The fighters start 800 apart, so a side that keeps to close range has to move.
std::string Stage() {
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.starts = {{{-400, 0, 0}, {400, 0, 0}}, {{400, 0, 0}, {-400, 0, 0}}};
    b.places = b.altStarts = b.starts;
    std::vector<u8> f = b.Build();
    f.resize((f.size() + 63) & ~size_t{63}, 0);
    return std::string(f.begin(), f.end());
}

// The synthetic release with this test's common pack, stage and fighter packs over its files.
std::string Install(const std::string &name, const std::string &common = CommonPack()) {
    const std::string dir = Test_InstallGame(name);
    Test_WriteFile(dir + "/gamedata/phnvus1/00001.bin", common);
    Test_WriteFile(dir + "/gamedata/phnvus1/01534.bin", Stage());
    for (int chara : {4, 9}) {
        char rel[40];
        std::snprintf(rel, sizeof rel, "/gamedata/phnvus2/%05d.bin", 4150 + chara - 3400);
        Test_WriteFile(dir + rel, CharacterPack());
    }
    return dir;
}

std::vector<std::string> TraceLines(const std::string &out, const char *prefix = "vb ") {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// "... buttons=%x stick=%08x,%08x" of an input line: the three words as text.
std::string SentInput(const std::string &line) {
    const size_t at = line.find("buttons=");
    return at == std::string::npos ? std::string() : line.substr(at, line.find(' ', line.find("stick=")) - at);
}

TEST(AiEndToEnd, TheDemoBattleWithComputerSidesRepeatsItselfExactly) {
    const std::string dir = Install("ai-demo");
    std::vector<std::string> runs[2];
    for (std::vector<std::string> &lines : runs) {
        const TestRunResult r = Test_Run(
            {dir + "/Zarnoth"},
            {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=400", "QOR_GS=off", "QOR_PAD_PLAY",
             "QOR_REPLAY", "QOR_DEMO=1", "QOR_CHARA=4", "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12", "QOR_TRACE=20"},
            dir, 300);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("qor: ai:"), std::string::npos) << "the AI data is accepted: " << r.err;
        lines = TraceLines(r.out);
    }
    ASSERT_GT(runs[0].size(), 5u);
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(AiEndToEnd, AReplayWithAComputerSidePlaysToItsEnd) {
    const std::string dir = Install("ai-replay");
    // Side 1 is the computer's.
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(2, 29, 200));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=400",
                                      "QOR_GS=off", "QOR_PAD_PLAY", "QOR_DEMO", "QOR_REPLAY=" + dir + "/duel.rep"},
                                     dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string out = r.out;
    ASSERT_GE(out.size(), 21u) << r.err;
    EXPECT_EQ(out.substr(out.size() - 21), "qor: battle finished\n") << out;
}
TEST(AiEndToEnd, SequencesSteerSideOneAndItsInputStageTakesThePadEachFrame) {
    const std::string dir = Install("ai-steer", SteeringPack());
    // No time limit: side 0 stands, side 1 is the computer's.
    Test_WriteFile(dir + "/steer.rep", Test_DuelReplayFile(2, 29, 600, 0, false, 0));
    std::string outs[2];
    for (std::string &out : outs) {
        const TestRunResult r = Test_Run(
            {dir + "/Zarnoth"},
            {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=2000", "QOR_GS=off", "QOR_PAD_PLAY",
             "QOR_DEMO", "QOR_REPLAY=" + dir + "/steer.rep", "QOR_TRACE=20", "KRV_AI_CONDITION_MAP=1",
             "KRV_AI_INPUT_TRACE=1"},
            dir, 300);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_GE(r.out.size(), 21u) << r.err;
        EXPECT_EQ(r.out.substr(r.out.size() - 21), "qor: battle finished\n");
        EXPECT_EQ(r.err.find("qor: ai:"), std::string::npos) << r.err;
        out = r.out;
    }
    const std::vector<std::string> trace = TraceLines(outs[0]);
    ASSERT_GT(trace.size(), 5u);
    EXPECT_EQ(trace, TraceLines(outs[1])) << "the runs repeat each other";

    // Side 1's sends and what its input stage took: every send is taken before the next one.
    std::istringstream in(outs[0]);
    std::string pending;
    int sends = 0, taken = 0, moving = 0, pressing = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ai send: ", 0) == 0 && line.find(" actor=1 ") != std::string::npos) {
            EXPECT_TRUE(pending.empty()) << "not taken: " << pending;
            pending = SentInput(line);
            ++sends;
            if (line.find(" top=7 ") != std::string::npos && line.find("stick=00000000,00000000") == std::string::npos)
                ++moving;
            if (line.find(" top=9 ") != std::string::npos && line.find("buttons=0 ") == std::string::npos) ++pressing;
        } else if (line.rfind("input inject: actor=1 ", 0) == 0 && !pending.empty()) {
            EXPECT_EQ(SentInput(line), pending);
            pending.clear();
            ++taken;
        }
    }
    EXPECT_GT(sends, 100);
    EXPECT_GE(taken, sends - 1) << "the last send may come after the battle's last input";
    EXPECT_GT(moving, 0) << "the movement entry steers the stick";
    EXPECT_GT(pressing, 0) << "sequence 9 presses its buttons";
}
}  // namespace
