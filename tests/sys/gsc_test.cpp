// The battle-script interpreter on script files built here in game memory: command lengths,
// handler phases and wait times, nested actions, aborts, file and task ids, operands and options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "sys/gsc.h"
#include "sys/heap.h"

namespace {
u32 Cmd(int id, int n) { return 1u | static_cast<u32>(n) << 8 | static_cast<u32>(id) << 16; }
u32 Opt(char letter, int m) { return 8u | static_cast<u32>(static_cast<u8>(letter)) << 8 | static_cast<u32>(m) << 16; }
u32 Operand(int index) { return 10u | static_cast<u32>(index) << 8; }
u32 Start(int action) { return 2u | static_cast<u32>(static_cast<u16>(action)) << 16; }
u32 WaitFor(int action) { return 3u | static_cast<u32>(static_cast<u16>(action)) << 16; }
constexpr u32 kEnd = 0;

u32 Tag(const char *t) {
    u32 v;
    memcpy(&v, t, 4);
    return v;
}

struct Action {
    int number;
    std::vector<u32> words;
};

// File chunk, head chunk, code chunk of actions (ended by a chunk of another tag), data chunk.
std::vector<u32> FileWords(const std::vector<Action> &actions, const std::vector<u32> &pool) {
    std::vector<u32> code;
    for (const Action &a : actions) {
        code.insert(code.end(), {Tag("GSAC"), 16, static_cast<u32>(4 * a.words.size()), static_cast<u32>(a.number)});
        code.insert(code.end(), a.words.begin(), a.words.end());
        code.insert(code.end(), 4, 0xEEEEEEEE);  // the 16 bytes after every chunk
    }
    code.insert(code.end(), {Tag("STOP"), 16, 0, 0});
    std::vector<u32> f{Tag("GSCF"), 16, 0, 0, Tag("HEAD"), 16, 8, 0, 0x11111111, 0x22222222, 0, 0, 0, 0};
    f.insert(f.end(), {Tag("CODE"), 16, static_cast<u32>(4 * code.size()), 0});
    f.insert(f.end(), code.begin(), code.end());
    f.insert(f.end(), 4, 0);
    f.insert(f.end(), {Tag("DATA"), 16, static_cast<u32>(4 * pool.size()), 0});
    f.insert(f.end(), pool.begin(), pool.end());
    return f;
}

// The bytes in a game-heap block of exactly their size.
GAddr HeapCopy(const void *bytes, size_t n) {
    GAddr a = Heap_Alloc(static_cast<int>(n), 32, 0, 2);
    memcpy(Port_Ptr(a), bytes, n);
    return a;
}
GAddr BuildFile(const std::vector<Action> &actions, const std::vector<u32> &pool) {
    std::vector<u32> f = FileWords(actions, pool);
    return HeapCopy(f.data(), 4 * f.size());
}

struct CallRec {
    int handler, phase, time;
    bool operator==(const CallRec &) const = default;
};
std::vector<CallRec> sCalls;
int sWaitSteps;  // update calls the waiting handler answers 0 to

int Instant(int phase, void *) {
    sCalls.push_back({1, phase, Gsc_GetCurrentTime()});
    return 1;
}
int Waiting(int phase, void *) {
    sCalls.push_back({2, phase, Gsc_GetCurrentTime()});
    if (phase == kGscUpdate) return sWaitSteps-- <= 0;
    return 0;
}
std::vector<s32> sQueries;
int ReadsOperand(int phase, void *) {
    if (phase != kGscBegin) return 1;
    u32 w = *Port_Ptr<u32>(Gsc_GetCurrentTask()->pc);
    std::vector<s32> &q = sQueries;
    if (((w >> 8) & 0xFF) == 0) {
        q.push_back(Gsc_GetIntOr(7));
        q.push_back(Gsc_HasOperand());
        q.push_back(Gsc_GetIntOr(7));
        q.push_back(Gsc_CountOptions());
        q.push_back(Gsc_SeekOption(0));
        return 1;
    }
    q.push_back(Gsc_GetInt());
    q.push_back(Gsc_CountOptions());
    q.push_back(Gsc_CountOption('a'));
    q.push_back(Gsc_SeekOption(1));
    q.push_back(Gsc_GetInt());
    GAddr text = Gsc_GetString();
    q.push_back(text ? Port_Ptr<const char>(text)[2] : -1);
    q.push_back(Gsc_FindOption('b'));
    q.push_back(Gsc_GetInt());
    q.push_back(Gsc_FindOptionN('a', 1));
    q.push_back(Gsc_HasOperand());
    Gsc_FindOptionN('a', 0);
    q.push_back(Gsc_GetInt());
    Gsc_ResetOperands();
    q.push_back(Gsc_GetInt());
    q.push_back(Gsc_FindOption('z'));
    return 1;
}

GscCommand sTable[] = {{10, 0}, {20, 0}, {30, 0}, {0, 0}};

class GscTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Gsc_ResetForTest();
        sTable[0].handler = Gsc_HandlerAddr(Instant);
        sTable[1].handler = Gsc_HandlerAddr(Waiting);
        sTable[2].handler = Gsc_HandlerAddr(ReadsOperand);
        sCalls.clear();
        sQueries.clear();
        sWaitSteps = 0;
        Gsc_InitDefault(sTable);
    }
    void TearDown() override { Gsc_Exit(); }
};

TEST_F(GscTest, CommandLengthCountsOperandsAndOptions) {
    struct Case {
        const char *name;
        std::vector<u32> words;
        u32 bytes;
    } cases[] = {
        {"n 2, options m 1 and 0", {Cmd(10, 2), Operand(0), Operand(1), Opt('a', 1), Operand(2), Opt('b', 0), kEnd}, 24},
        {"bare", {Cmd(10, 0), kEnd}, 4},
        {"option only", {Cmd(10, 0), Opt('x', 3), Operand(0), Operand(1), Operand(2), Start(5)}, 20},
        {"start", {Start(3), kEnd}, 4},
        {"wait", {WaitFor(-1), kEnd}, 4},
    };
    for (const Case &c : cases) {
        GAddr a = Heap_Alloc(static_cast<int>(4 * c.words.size()), 16, 0, 2);
        memcpy(Port_Ptr(a), c.words.data(), 4 * c.words.size());
        EXPECT_EQ(Gsc_NextCommand(a) - a, c.bytes) << c.name;
        Heap_Free(a);
    }
}

TEST_F(GscTest, FileHandlesAndTaskIdsCountBy65536AndOne) {
    GAddr f = BuildFile({{-1, {kEnd}}, {4, {Cmd(20, 0), kEnd}}}, {});
    s32 h0 = Gsc_LoadFile(f), h1 = Gsc_LoadFile(f);
    EXPECT_EQ(h0, 0);
    EXPECT_EQ(h1, 65536);
    EXPECT_EQ(Gsc_StartAction(h1, 4), 65536);
    EXPECT_EQ(Gsc_StartAction(h1, 4), 65537);
    EXPECT_EQ(Gsc_GetTaskCount(), 2);
    EXPECT_TRUE(Gsc_HasAction(h0, -1));
    EXPECT_FALSE(Gsc_HasAction(h0, 1000));
    // Unloading removes the file's tasks at once, calling no handler.
    Gsc_UnloadFile(h1);
    EXPECT_EQ(Gsc_GetTaskCount(), 0);
    EXPECT_FALSE(Gsc_IsFileLoaded(h1));
    EXPECT_TRUE(sCalls.empty());
    // The loader's set-up action runs to its end within one call.
    sWaitSteps = 2;
    Gsc_RunAction(h0, 4);
    EXPECT_EQ(Gsc_GetTaskCount(), 0);
    EXPECT_EQ(sCalls.back(), (CallRec{2, 1, 20}));
}

// Phases and wait times: a handler that finishes at once gets 0 then 1 and never 2; a waiting
// one sees time 0, 10, 20 and 30 in its update calls and time 0 again after it finished.
TEST_F(GscTest, HandlerPhasesFollowItsAnswers) {
    struct Case {
        const char *name;
        int waitSteps;
        int steps;  // Gsc_Update calls
        std::vector<CallRec> want;
    } cases[] = {
        {"update finishes at once", 0, 1,
         {{1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 2, 0}, {2, 1, 0}, {1, 0, 0}, {1, 1, 0}}},
        {"waits three steps", 3, 4,
         {{1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 2, 0}, {2, 2, 10}, {2, 2, 20}, {2, 2, 30}, {2, 1, 30}, {1, 0, 0},
          {1, 1, 0}}},
    };
    for (const Case &c : cases) {
        Gsc_Exit();
        Gsc_InitDefault(sTable);
        sCalls.clear();
        GAddr f = BuildFile({{-1, {Cmd(10, 0), Cmd(20, 0), Cmd(10, 0), kEnd}}}, {});
        s32 h = Gsc_LoadFile(f);
        sWaitSteps = c.waitSteps;
        s32 id = Gsc_StartMain(h);
        for (int i = 0; i < c.steps; i++) Gsc_Update();
        EXPECT_EQ(sCalls, c.want) << c.name;
        EXPECT_FALSE(Gsc_IsTaskAlive(id)) << c.name;
    }
}

TEST_F(GscTest, WaitForActionGoesOnInTheSameStepWhenTheChildEndsAtOnce) {
    GAddr f = BuildFile({{-1, {WaitFor(7), Cmd(10, 0), WaitFor(8), Cmd(10, 0), kEnd}},
                         {7, {Cmd(10, 0), kEnd}},
                         {8, {Cmd(20, 0), kEnd}}},
                        {});
    s32 h = Gsc_LoadFile(f);
    sWaitSteps = 1;
    s32 id = Gsc_StartMain(h);
    Gsc_StepTaskById(id);
    // Child 7 ended in its first step, the parent ran on into child 8, which waits.
    EXPECT_EQ(sCalls, (std::vector<CallRec>{{1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 2, 0}}));
    EXPECT_EQ(Gsc_GetTaskCount(), 2);
    sCalls.clear();
    Gsc_StepTaskById(id);  // the parent waits for its child
    EXPECT_TRUE(sCalls.empty());
    // The update steps the child (started later, so nearer the head) before the parent, which
    // then goes on in the same update.
    Gsc_Update();
    EXPECT_FALSE(Gsc_IsTaskAlive(id));
    EXPECT_EQ(Gsc_GetTaskCount(), 0);
}

TEST_F(GscTest, AbortStartsCommandsWithPhase4AndReachesTheWaitedChild) {
    GAddr f = BuildFile({{-1, {WaitFor(2), Cmd(10, 0), kEnd}}, {2, {Cmd(20, 0), Cmd(20, 0), kEnd}}}, {});
    s32 h = Gsc_LoadFile(f);
    sWaitSteps = 100;
    s32 id = Gsc_StartMain(h);
    Gsc_StepTaskById(id);
    s32 child = Gsc_FindTask(id)->child;
    sCalls.clear();
    Gsc_AbortTask(id);
    Gsc_StepTaskById(id);  // passes the abort on
    EXPECT_EQ(Gsc_FindTask(child)->abort, 1);
    sWaitSteps = 0;
    Gsc_StepTaskById(child);
    Gsc_StepTaskById(id);
    EXPECT_FALSE(Gsc_IsTaskAlive(child));
    EXPECT_FALSE(Gsc_IsTaskAlive(id));
    EXPECT_EQ(sCalls, (std::vector<CallRec>{{2, 4, 10}, {2, 2, 10}, {2, 1, 10}, {2, 4, 0}, {2, 2, 0}, {2, 1, 0},
                                            {1, 4, 0}, {1, 1, 0}}));
}

TEST_F(GscTest, OperandsAndOptionsMoveTheCursor) {
    GAddr f = BuildFile({{-1, {Cmd(30, 0), Cmd(30, 1), Operand(2), Opt('a', 1), Operand(0), Opt('b', 2), Operand(1),
                               Operand(3), Opt('a', 0), kEnd}}},
                        {111, 222, 333, 0x00636261});
    Gsc_RunAction(Gsc_LoadFile(f), -1);
    EXPECT_EQ(sQueries, (std::vector<s32>{7, 0, 7, 0, 0,                  // no operands, no options
                                          333, 3, 2, 'b', 222, 'c', 1, 222, 1, 0, 111, 333, 0}));
}

// Files from the disc or a mod are checked whole against their size before they load. The good
// file's last pool word is a string its last command names, so every cut of it is damaged.
std::vector<u32> CheckedFile() {
    return FileWords({{-1, {Cmd(30, 1), Operand(0), Opt('a', 1), Operand(1), Opt('b', 2), Operand(1), Operand(2),
                            WaitFor(5), kEnd}},
                      {5, {Start(7), Cmd(10, 0), Opt('t', 0), Cmd(20, 2), Operand(0), Operand(2), kEnd}}},
                     {7, 8, 0x00636261});
}
// Word indexes in CheckedFile (see FileWords).
constexpr int kFileHead = 1, kHeadData = 6, kCodeData = 16, kAct0Data = 20, kAct0Cmd = 22, kAct0Opt = 24,
              kAct0Opd = 25, kAct1Data = 37, kAct1Cmd = 40, kStopTag = 50, kDataHead = 59;

std::vector<std::string> LoadLog(GAddr file, s32 *handle) {
    ::testing::internal::CaptureStderr();
    *handle = Gsc_LoadFile(file);
    std::string err = ::testing::internal::GetCapturedStderr(), line;
    std::vector<std::string> lines;
    for (char c : err)
        if (c == '\n') lines.push_back(std::exchange(line, {}));
        else line += c;
    return lines;
}

TEST_F(GscTest, DamagedFilesRefuseToLoadWithOneLine) {
    std::vector<u32> good = CheckedFile();
    ASSERT_EQ(good[kStopTag], Tag("STOP"));
    ASSERT_EQ(good[kAct1Cmd], Cmd(10, 0));
    struct Case {
        const char *name;
        int word;
        u32 value;
        const char *why;
    } cases[] = {
        {"file chunk's payload past the end", kFileHead, 0xFFFFFFF0, "file chunk"},
        {"head chunk's size reaches past the file", kHeadData, 0x10000, "code chunk"},
        {"head chunk's size wraps the address", kHeadData, 0xFFFFFFE0, "code chunk"},
        {"code chunk's size reaches past the file", kCodeData, 0x400, "data chunk"},
        {"data chunk's payload past the end", kDataHead, 0x1000, "data chunk"},
        {"action size skips the end tag", kAct0Data, 4 * 60, "action list"},
        {"action size wraps the address", kAct0Data, 0xFFFFFFF0, "action list"},
        {"operand count past the end", kAct0Cmd, Cmd(30, 200), "operands"},
        {"option operand count past the end", kAct0Opt, Opt('a', 255), "operands"},
        {"operand index past the pool", kAct0Opd, Operand(3), "operand"},
        {"operand index at the top", kAct0Opd, Operand(0xFFFFFF), "operand"},
        {"head chunk off the word boundary", kFileHead, 18, "boundary"},
        {"action chunk off the word boundary", kAct0Data, 4 * 9 + 2, "boundary"},
        {"action payload off the word boundary", kAct0Data - 1, 14, "boundary"},
        {"action chunk's payload past the end", kAct1Data - 1, 0x1000, "action chunk"},
        {"option in the second action past the end", kAct1Cmd, Cmd(10, 250), "operands"},
    };
    for (const Case &c : cases) {
        std::vector<u32> f = good;
        f[c.word] = c.value;
        s32 h;
        std::vector<std::string> log = LoadLog(HeapCopy(f.data(), 4 * f.size()), &h);
        EXPECT_EQ(h, -1) << c.name;
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0].rfind("qor: gsc: ", 0), 0u) << c.name;
        EXPECT_NE(log[0].find(c.why), std::string::npos) << c.name << ": " << log[0];
    }
    EXPECT_EQ(Gsc_GetFileCount(), 0);

    // Every cut of the good file, through the heap block's size and through a given size.
    for (size_t cut = 1; cut < 4 * good.size(); cut++) {
        s32 h;
        std::vector<std::string> log = LoadLog(HeapCopy(good.data(), cut), &h);
        EXPECT_EQ(h, -1) << "cut at " << cut;
        EXPECT_EQ(log.size(), 1u) << "cut at " << cut;
        GAddr whole = HeapCopy(good.data(), 4 * good.size());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Gsc_LoadFileSized(whole, static_cast<u32>(cut)), -1) << "cut at " << cut;
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(Gsc_GetFileCount(), 0);

    // The good file loads quietly and runs; an address that is no heap block is refused.
    s32 h;
    EXPECT_TRUE(LoadLog(HeapCopy(good.data(), 4 * good.size()), &h).empty());
    ASSERT_NE(h, -1);
    Gsc_RunAction(h, -1);
    EXPECT_EQ(sQueries, (std::vector<s32>{7, 2, 1, 'b', 8, 'c', 1, 8, 0, 1, 8, 7, 0}));
    GAddr a = HeapCopy(good.data(), 4 * good.size());
    EXPECT_EQ(LoadLog(a + 32, &h).size(), 1u);
    EXPECT_EQ(h, -1);
}
}  // namespace
