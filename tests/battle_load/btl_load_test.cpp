// The battle's load steps over a fake file layer: the order and numbers of the files each step
// asks for, the refusals of stage changes, reloads after changes and restarts, the pool of jobs
// and what happens when a file never arrives or a buffer cannot be had.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_load.h"
#include "gfx/tex.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/startup.h"

namespace {

// What the fake neighbours answer, set by a test before it pushes or polls a load. The fakes are
// lambdas without captures, so this global and gLog are how they share state with the tests.
// `Fakes{}` in SetUp zeroes the members that have no initializer here, which leaves stalls,
// failing allocations and tag battles off.
struct Fakes {
    bool stall;            // the file queue never gets idle
    int fileSize = 2048;   // every file's size
    int bigFile = -1;      // this file is 16 MiB
    int stageSize = 0x10000;
    bool noBigAlloc;
    // The actor whose change request a poll finds; -1 matches no actor. The fake notifyTaken sets
    // both back to -1.
    int pendingChara = -1, pendingObject = -1;
    // Handed out by the fake changeArgs in this order: character or object number, costume,
    // damaged flag, three numbers for the parts of a whole form (-1 leaves a part alone), and the
    // object kind.
    s32 args[7];
    int ready = 1;
    int burstKind;
    int tag, action;
    int firstPending = -1;  // the file the queue waits for
};
Fakes gF;
std::vector<std::string> gLog;

// Fakes append here at the moment they are called, so the order of the entries is the order of the
// load steps. The tests compare whole strings, so changing an entry's wording breaks them.
void Log(const std::string &s) { gLog.push_back(s); }
std::string N(const char *what, int a) { return std::string(what) + " " + std::to_string(a); }

// Game records the steps write live here, in the program image.
alignas(64) CommonRes sCommon;

// Runs the jobs until none is left. The fakes answer at once, so a healthy load drains quickly;
// the bound keeps a job that never ends from hanging the test.
void RunQueue() {
    for (int i = 0; i < 100000 && Job_Run(); i++) {
    }
}

// Starts from the real table and replaces members one by one, so a neighbour not named below keeps
// its real function.
BtlLoadNeighbours Fake() {
    BtlLoadNeighbours n = BtlLoad_RealNeighbours();
    n.fileRequest = [](int id, GAddr buf, int) {
        // Keeps the first number asked for since the queue was last idle. The timeout message
        // takes its file number from here through pendingFile.
        if (gF.firstPending < 0) gF.firstPending = id;
        Log(N("file", id));
        return buf;
    };
    n.fileUpdate = [] {
        // 0 means still busy. The early return also leaves firstPending standing, so a stalled
        // load can name its file.
        if (gF.stall) return 0;
        gF.firstPending = -1;
        return 1;
    };
    n.fileCancel = [] { Log("cancel"); };
    n.pendingFile = [] { return gF.firstPending; };
    n.fileSize = [](int id) { return id == gF.bigFile ? 16 << 20 : gF.fileSize; };
    n.loadBank = [](int mask, GAddr, int) { Log(N("bank", mask)); };
    n.reloadBank = [](int mask, GAddr, int) { Log(N("rebank", mask)); };
    n.uploadDone = [] { return 1; };
    n.unloadBank = [](int mask) { Log(N("unload", mask)); };
    n.sndReset = [] { Log("snd reset"); };
    // An arbitrary handle; the initial load test finds the same 7 in gBattleWork.events.script.
    n.gscLoad = [](GAddr) { return 7; };
    n.gscRunAction = [](int, int action) { Log(N("action", action)); };
    n.gscUnload = [](int) { Log("gsc unload"); };
    n.scanEvents = [](int) { Log("scan"); };
    n.finishSetup = [](int) { Log("finish"); };
    n.requestCharaModel = [](int actor, int chara, int, int) {
        Log(N("model", chara));
        // The actor's own number serves as its model slot, which lets the initial load test expect
        // slot 0 for side 0 and slot 1 for side 1.
        return actor;
    };
    n.resReload = [](int, int model, int a0, int a1) {
        Log(N("reload", model) + " " + std::to_string(a0) + " " + std::to_string(a1));
    };
    n.resCommit = [] { Log("commit"); };
    n.resCommitPending = [] { return 0; };
    n.resRequest = [](int, int model, int, int) {
        Log(N("object", model));
        // The slot that comes back later in "create 6 5" when the object is made, or in "free slot
        // 5" when it is dropped.
        return 5;
    };
    n.resFree = [](int slot) { Log(N("free slot", slot)); };
    n.objRebind = [](int objId, int) { Log(N("rebind", objId)); };
    n.objCreate = [](int kind, int slot, int) {
        Log(N("create", kind) + " " + std::to_string(slot));
        return 9;
    };
    n.objPlayStart = [](int objId) { Log(N("motion", objId)); };
    n.isPendingChara = [](int a) { return a == gF.pendingChara ? 1 : 0; };
    n.isPendingObject = [](int a) { return a == gF.pendingObject ? 1 : 0; };
    n.changeArgs = [](s32 *a, s32 *b, s32 *c, s32 *d, s32 *e, s32 *f, s32 *g) {
        s32 *out[7] = {a, b, c, d, e, f, g};
        for (int i = 0; i < 7; i++)
            if (out[i]) *out[i] = gF.args[i];
    };
    n.notifyTaken = [] {
        // Without this the next poll would find the same request again.
        gF.pendingChara = gF.pendingObject = -1;
        Log("taken");
    };
    n.notifyLoaded = [] { Log("loaded"); };
    n.changeReady = [] { return gF.ready; };
    n.changeDone = [](int a) { Log(N("done", a)); };
    n.onModelLoaded = [](int a) { Log(N("model loaded", a)); };
    n.aiResetSide = [](int a) { Log(N("ai", a)); };
    n.sceneCreateChar = [](int a) { Log(N("scene create", a)); };
    n.sceneFreeChar = [](int a) { Log(N("scene free", a)); };
    n.isSwitching = [](int) { return 0; };
    n.activeMember = [](int) { return 0; };
    n.actorVoiceFile = [](int a, int) { Log(N("actor voice", a)); };
    n.attachPartner = [](int a, int, int) { Log(N("attach", a)); };
    n.currentAction = [](int) { return gF.action; };
    n.tagBattle = [] { return gF.tag; };
    n.beginStageSwap = [] { Log("begin swap"); };
    n.endStageSwap = [] { Log("end swap"); };
    n.burstStart = [] { Log("burst"); };
    n.burstBusy = [] { return 0; };
    n.burstEnd = [] { Log("burst end"); };
    n.fadeStart = [](int slot, int dir, u32) { Log(N("fade", slot) + " " + std::to_string(dir)); };
    n.fadeDone = [](int) { return 1; };
    // Drains the queue inside the call, so a blocking reload has finished by the time it returns
    // and the test needs no RunQueue of its own.
    n.runBlocking = [] {
        Log("blocking");
        RunQueue();
    };
    n.stageBufSize = [] { return gF.stageSize; };
    // Address 0 stands for a failed allocation; otherwise the memory comes from the heap that
    // SetUp has reset.
    n.bigAlloc = [](int size) { return gF.noBigAlloc ? 0u : Heap_Alloc(size, 64, 0, 2); };
    n.battleTextFile = [] { return 6; };
    // Gives each form a number that is easy to read back: character 20 in costume 1 is 10000 + 200
    // + 1 = 10201, and damaged it is 10206.
    n.modelFile = [](int chara, int costume, int damaged) { return 10000 + 10 * chara + costume + 5 * damaged; };
    n.burstKind = [] { return gF.burstKind; };
    return n;
}
// Outlives SetUp, which hands over its address; TearDown takes it out again with a null pointer.
BtlLoadNeighbours gFake;

// Gives each test a fresh heap, job queue, battle work and load state, with the fakes in place and
// a two-sided duel on stage 12 set up. Nothing is loaded yet: a test calls InitialLoad or pushes
// the job itself.
class BtlLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Job_Init();
        BattleWork_ResetForTest();
        BtlLoad_ResetForTest();
        gF = Fakes{};
        gLog.clear();
        sCommon = CommonRes{};
        savedCommon = Common_Res();
        // The common record is reached through a game address, so the load steps write into
        // sCommon, where the test can read it. The old address is kept for TearDown.
        Common_Res() = Port_Addr(&sCommon);
        gFake = Fake();
        BtlLoad_SetNeighboursForTest(&gFake);
        Duel(12);
    }
    void TearDown() override {
        BtlLoad_SetNeighboursForTest(nullptr);
        Job_Destroy();
        Common_Res() = savedCommon;
        // The restart test raises the actor count to ten; two is put back here even if that test
        // stops early.
        TagBattle_SetCountForSetup(2);
        BattleWork_ResetForTest();
        BtlLoad_ResetForTest();
    }
    // Two sides of one member each: characters 4 and 9, costume 1 on side 1.
    static void Duel(int stage, int script = -1) {
        Battle_ClearWork();
        BattleSetup_SetRule(0, 0, 8, 3, 1, stage, 0);
        for (int side = 0; side < 2; side++) {
            BattleSetup_SetSide(side, 0, side, 1, 1, 1, 0, nullptr);
            // The character is 4 + 5 * side, so 4 and 9, and the costume is the side number.
            // Portrait and model numbers differ between the sides because of it.
            BattleSetup_SetMember(side, 0, 4 + 5 * side, side, 0, 0, F32(0x42C80000), nullptr);
        }
        BattleSetup_Finish();
        BattleSetup_SetScript(script);
    }
    // Index of the first equal entry. An absent one gives npos, the largest size_t, so in `At(a) <
    // At(b)` a missing `a` fails the check, while the presence of `b` needs a Has or a later
    // comparison of its own.
    static size_t At(const std::string &entry) {
        for (size_t i = 0; i < gLog.size(); i++)
            if (gLog[i] == entry) return i;
        return std::string::npos;
    }
    static bool Has(const std::string &entry) { return At(entry) != std::string::npos; }
    // The numbers of the requested files in order, with the five characters of "file " cut off.
    // Repeated requests stay in the list.
    static std::vector<std::string> Files() {
        std::vector<std::string> out;
        for (const auto &e : gLog)
            if (e.rfind("file ", 0) == 0) out.push_back(e.substr(5));
        return out;
    }
    // Returns with the load complete, the starting point for tests of later changes.
    static void InitialLoad() {
        BtlLoad_PushInitialJob();
        RunQueue();
    }
    GAddr savedCommon = 0;
};

// The expected numbers fit simple sums: script 4 gives 511 + 4 = 515, stage 12 gives sound bank
// 1424 + 12 = 1436 and stage file 1523 + 12 = 1535. Characters 4 and 9 give 118802 + 4 and 118802
// + 9, and their portraits 3400 + 2 * character + costume, so 3408 and 3419. The last file, 6, is
// the fake battleTextFile's answer.
TEST_F(BtlLoadTest, TheInitialJobRunsTheScriptFirstThenLoadsBanksModelsStagePortraitsAndText) {
    struct Case {
        int script;  // -1: none
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {-1, {"330", "1436", "118806", "118811", "1535", "3408", "3419", "6"}},
        {4, {"515", "330", "1436", "118806", "118811", "1535", "3408", "3419", "6"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        gLog.clear();
        // Sets the work up again for this case, since the previous one left its script and loaded
        // members in it.
        Duel(12, c.script);
        InitialLoad();
        EXPECT_EQ(Files(), c.files);
        if (c.script >= 0) {
            // The script fills the setup before any bank is asked for.
            ASSERT_TRUE(Has("action 1000"));
            EXPECT_LT(At("file 515"), At("action 1000"));
            EXPECT_LT(At("action 1000"), At("scan"));
            EXPECT_LT(At("scan"), At("finish"));
            EXPECT_LT(At("finish"), At("file 330"));
            EXPECT_EQ(gBattleWork.events.script, 7);
        }
        // The masks are separate bits, and each bank has to be asked for after the one before it.
        const std::vector<std::string> banks = {"bank 4", "bank 8", "bank 16", "bank 32"};
        for (size_t i = 0; i < banks.size(); i++) {
            ASSERT_TRUE(Has(banks[i]));
            if (i) {
                EXPECT_LT(At(banks[i - 1]), At(banks[i]));
            }
        }
        EXPECT_LT(At("bank 32"), At("model 4"));
        EXPECT_LT(At("model 9"), At("file 1535"));
        const BattleRes *r = BtlLoad_Res();
        ASSERT_NE(r, nullptr);
        EXPECT_NE(r->stage, 0u);
        EXPECT_EQ(Port_Ptr<u32>(Common_Res())[9], r->stage) << "the stage file is word 9 of the common record";
        EXPECT_EQ(r->bankSize, kBtlBankBytes);
        EXPECT_EQ(r->sndCommon, 0u) << "the start banks go once uploaded";
        for (int side = 0; side < 2; side++) {
            EXPECT_EQ(BattleSide_GetModelSlot(side), side);
            // All five member places of a side get both buffers, although the duel fills just one
            // of them.
            for (int m = 0; m < 5; m++) {
                const BattleMember *mem = BattleSide_GetMember(side, m);
                EXPECT_NE(mem->buf[0], 0u);
                EXPECT_NE(mem->buf[1], 0u);
                EXPECT_EQ(mem->data, mem->buf[0]);
            }
        }
        EXPECT_EQ(BtlJob_GetFreeCount(), kBtlJobCount);
        BtlLoad_FreeAll();
        // The record itself can still be read after FreeAll; its addresses are cleared to 0, so
        // nothing points at released buffers.
        EXPECT_EQ(r->stage, 0u);
        EXPECT_EQ(BattleSide_GetMember(0, 0)->buf[0], 0u);
    }
}

// A story script sets its rules up through the work's clear while the battle loads: the set-up is
// cleared, the battle stays running (the trace fixtures and the HUD's listeners ask for it).
TEST_F(BtlLoadTest, AScriptsRuleSetUpClearsTheWorkButTheBattleStaysRunning) {
    Duel(12);
    gBattleWork.running = 1;
    Battle_ClearWork();
    EXPECT_EQ(Battle_IsRunning(), 1);
    EXPECT_EQ(gBattleWork.setup.rule.stage, 0);
    // The other direction: clearing keeps the running flag as it is and does not turn it on.
    gBattleWork.running = 0;
    Battle_ClearWork();
    EXPECT_EQ(Battle_IsRunning(), 0);
}

TEST_F(BtlLoadTest, StageChangesAreRefusedWhileAnotherLoadRunsOrForTheCurrentStage) {
    struct Case {
        const char *name;
        u64 flags;
        int stage;
        int want;
    };
    // The flag bits stand for a load already under way. Apart from "negative", the refused cases
    // with flags ask for stage 13, which the last case accepts, so the flag alone causes the
    // refusal.
    const Case cases[] = {
        {"current stage", 0, 12, 0},     {"negative", 0, -1, 0},
        {"character loads", 0x800, 13, 0}, {"object loads", 0x1000, 13, 0},
        {"stage loads", 0x2000, 13, 0},  {"another stage", 0, 13, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gLog.clear();
        // An accepted change leaves a job queued and state set, which would otherwise carry over
        // into the next case.
        BtlLoad_ResetForTest();
        Job_Clear();
        Battle_SetStage(12);
        gBattleWork.flags = c.flags;
        EXPECT_EQ(BtlLoad_RequestStageChange(c.stage), c.want);
        // Checked without running the queue: the fade starts and the stage number changes within
        // the request itself, before any file is loaded.
        EXPECT_EQ(Has("fade 2 1"), c.want == 1);
        EXPECT_EQ(Battle_GetStage(), c.want ? c.stage : 12);
    }
}

TEST_F(BtlLoadTest, AStageChangeLoadsBehindTheBurstWithTheStagesFileNumbers) {
    struct Case {
        int stage, burstKind;
        std::vector<std::string> files;
    };
    // The transition burst is 443 plus the signed kind byte of the stage being left.
    const Case cases[] = {
        {120, 0, {"443", "196629", "1424"}},
        {50, 4, {"447", "1573", "1474"}},
        {3, -2, {"441", "1526", "1427"}},
    };
    InitialLoad();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stage);
        gLog.clear();
        // Has to be set before the request. The stages follow one another (12, 120, 50, 3), so no
        // case asks for the stage it is already on.
        gF.burstKind = c.burstKind;
        ASSERT_EQ(BtlLoad_RequestStageChange(c.stage), 1);
        EXPECT_TRUE(gBattleWork.flags & kBwStageLoad) << "the stage changes";
        RunQueue();
        EXPECT_EQ(Files(), c.files);
        const std::vector<std::string> order = {"fade 2 1", "begin swap", "burst", "rebank 8", "fade 2 0",
                                                "burst end", "end swap"};
        for (size_t i = 1; i < order.size(); i++) EXPECT_LT(At(order[i - 1]), At(order[i])) << order[i];
        // At finds the first "fade 2 1", the one at the request; this is a second one, after the
        // swap has ended.
        EXPECT_EQ(gLog.back(), "fade 2 1");
        EXPECT_FALSE(gBattleWork.flags & kBwStageLoad);
        EXPECT_EQ(BtlLoad_Res()->transition, 0u);
    }
}

TEST_F(BtlLoadTest, CharacterChangesReloadWhatTheirArgumentsName) {
    struct Case {
        const char *name;
        s32 args[7];
        std::vector<std::string> files;
        std::string reload;
        bool full;
    };
    // With -1 in the three part arguments just the model is reloaded. In the whole form 21 gives
    // 5150 + 21 = 5171, 22 gives 5400 + 22 = 5422 and 23 gives file 118802 + 23 = 118825; the
    // portrait is 3400 + 2 * 20 + 1 = 3441.
    const Case cases[] = {
        {"model only", {20, 1, 0, -1, -1, -1, 0}, {}, "reload 10201 -1 -1", false},
        {"damaged model only", {20, 1, 1, -1, -1, -1, 0}, {}, "reload 10206 -1 -1", false},
        {"whole form", {20, 1, 0, 21, 22, 23, 0}, {"118825", "3441"}, "reload 10201 5171 5422", true},
    };
    InitialLoad();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gLog.clear();
        gF.pendingChara = 1;
        std::copy(c.args, c.args + 7, gF.args);
        BtlLoad_PollCharaRequest();
        EXPECT_TRUE(Has("taken"));
        EXPECT_TRUE(gBattleWork.flags & kBwLoadChara) << "a character loads";
        // The side already holds the new form once the request is taken, before its files have
        // been loaded.
        EXPECT_EQ(BattleSide_Get(1)->form.chara, 20);
        RunQueue();
        EXPECT_EQ(Files(), c.files);
        EXPECT_TRUE(Has(c.reload));
        EXPECT_LT(At("loaded"), At("commit"));
        EXPECT_TRUE(Has("model loaded 1"));
        // The scene character, the computer player and the voice bank are renewed with a whole
        // form; a change of model alone leaves them be.
        for (const char *e : {"scene free 1", "scene create 1", "ai 1", "rebank 32"})
            EXPECT_EQ(Has(e), c.full) << e;
        EXPECT_FALSE(gBattleWork.flags & kBwLoadChara);
        EXPECT_EQ(BtlJob_GetFreeCount(), kBtlJobCount);
    }
}

TEST_F(BtlLoadTest, ObjectChangesLoadThePartnerUnlessATagActorWasInterrupted) {
    struct Case {
        const char *name;
        int tag, action, number;
        std::string model;
        bool created;
    };
    // Object 300 gives model 3100 + 300 = 3400, while 20 goes through modelFile with costume 2:
    // 10000 + 200 + 2 = 10202. The action matters in a tag battle: with 0xF1 the partner is made,
    // with 0x11 it is not.
    const Case cases[] = {
        {"duel", 0, 0, 300, "object 3400", true},
        {"fighter model", 0, 0, 20, "object 10202", true},
        {"tag actor still changing", 1, 0xF1, 300, "object 3400", true},
        {"tag actor interrupted", 1, 0x11, 300, "object 3400", false},
    };
    InitialLoad();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gLog.clear();
        gF.tag = c.tag, gF.action = c.action;
        gF.pendingObject = 1;
        const s32 args[7] = {c.number, 2, 0, -1, -1, -1, 6};
        std::copy(args, args + 7, gF.args);
        testing::internal::CaptureStdout();
        BtlLoad_PollObjectRequest();
        EXPECT_TRUE(gBattleWork.flags & kBwLoadObject) << "an object loads";
        RunQueue();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Has(c.model));
        EXPECT_EQ(Has("create 6 5"), c.created) << "the object kind and the loaded slot";
        EXPECT_EQ(Has("attach 1"), c.created);
        // The model has been loaded by the time the interruption is seen, so its slot must be
        // given back and the change reported done, or both would stay taken.
        EXPECT_EQ(Has("free slot 5"), !c.created);
        EXPECT_EQ(Has("done 1"), !c.created);
        EXPECT_EQ(out, "") << "the cancel line is a test run's";
        EXPECT_FALSE(gBattleWork.flags & kBwLoadObject);
        EXPECT_EQ(BtlJob_GetFreeCount(), kBtlJobCount);
    }
}

TEST_F(BtlLoadTest, ARestartPutsChangedFormsBackBlockingAndOnlyRebindsTheRest) {
    struct Case {
        const char *name;
        int actors;
        bool changeForms, changeStage;
        int reloads;
    };
    const Case cases[] = {
        {"unchanged", 2, false, false, 0},
        {"after a transformation", 2, true, false, 2},
        {"ten actors and the stage", 10, true, true, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BtlLoad_ResetForTest();
        Duel(12);
        // Comes after Duel and before the loop below, which fills the sides that Duel does not set
        // up.
        TagBattle_SetCountForSetup(c.actors);
        for (int a = 2; a < c.actors; a++) {
            BattleSide *s = BattleSide_Get(a);
            s->memberCount = 1;
            s->members[0].chara = 10 + a;
            // The starting and the current form have to be equal here, or the actor would count as
            // changed before the test changes anything.
            s->startForm = s->form = BattleForm{10 + a, 0, 0};
        }
        InitialLoad();
        for (int a = 0; a < c.actors; a++) {
            // With object numbers equal to actor numbers, "motion 3" in the log means actor 3.
            BattleSide_SetObjId(a, a);
            if (c.changeForms) BattleSide_SetForm(a, 30 + a, 0, 0);
            // A changed portrait pointer goes back to the first buffer.
            if (BattleSide_GetMemberCount(a) > 0) BattleSide_GetMember(a, 0)->data = BattleSide_GetMember(a, 0)->buf[1];
        }
        if (c.changeStage) Battle_SetStage(40);
        gLog.clear();
        BtlLoad_Reload();
        int reloads = 0, rebinds = 0;
        for (const auto &e : gLog) {
            // `rfind(prefix, 0) == 0` asks whether the entry begins with the prefix, and the
            // comparison adds 1 or 0.
            reloads += e.rfind("reload ", 0) == 0;
            rebinds += e.rfind("rebind ", 0) == 0;
        }
        EXPECT_EQ(reloads, c.reloads);
        EXPECT_EQ(Has("blocking"), c.changeForms || c.changeStage);
        EXPECT_EQ(Has("file 1535"), c.changeStage) << "the starting stage comes back";
        EXPECT_EQ(Battle_GetStage(), 12);
        for (int a = 0; a < c.actors; a++) {
            EXPECT_FALSE(BattleSide_IsFormChanged(a));
            EXPECT_EQ(Has(N("motion", a)), c.changeForms) << a;
            const BattleMember *m = BattleSide_GetMember(a, 0);
            if (m) {
                EXPECT_EQ(m->data, m->buf[0]) << a;
            }
        }
        if (c.changeForms) {
            // Side 0 is back to character 4 in costume 0: model 10000 + 40, then 5150 + 4 and 5400
            // + 4.
            EXPECT_TRUE(Has("reload 10040 5154 5404"));
        }
        EXPECT_EQ(rebinds, c.actors) << "unchanged forms are rebound, reloaded ones after their load";
        EXPECT_EQ(BtlJob_GetFreeCount(), kBtlJobCount) << "every job ran and came back";
        EXPECT_EQ(gBattleWork.flags & (kBwLoadChara | kBwLoadObject | kBwStageLoad), 0u);
        BtlLoad_FreeAll();
        TagBattle_SetCountForSetup(2);
    }
}

TEST_F(BtlLoadTest, ThePoolHandsOutOnlyItsOwnJobsOnce) {
    // Taking jobs until Alloc gives null empties the pool, which the refused stage change below
    // depends on.
    BtlJob_InitPool();
    std::vector<BtlJob *> taken;
    while (BtlJob *j = BtlJob_Alloc()) taken.push_back(j);
    EXPECT_EQ(taken.size(), static_cast<size_t>(kBtlJobCount));
    EXPECT_EQ(BtlLoad_RequestStageChange(13), 0) << "no job free";
    EXPECT_EQ(BtlJob_Free(taken[3]), 1);
    EXPECT_EQ(BtlJob_Free(taken[3]), 0) << "a job already free";
    EXPECT_EQ(BtlJob_Free(nullptr), 0);
    static BtlJob stray;
    EXPECT_EQ(BtlJob_Free(&stray), 0) << "a job not of the pool";
    EXPECT_EQ(BtlJob_GetFreeCount(), 1);
    // One job is free at this point, so Alloc has to hand out the one just returned.
    EXPECT_EQ(BtlJob_Alloc(), taken[3]);
}

TEST_F(BtlLoadTest, AFileThatNeverArrivesEndsTheBattleWithOneLine) {
    BtlLoad_PushInitialJob();
    gF.stall = true;
    testing::internal::CaptureStderr();
    // Each pass counts as one frame of waiting. The ten extra passes leave room for the clean-up
    // after the limit, and the loop stops early once the queue is empty.
    for (int f = 0; f < kBtlLoadWaitFrames + 10 && Job_Run(); f++) {
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Job_GetCount(), 0) << "the blocking load ends";
    EXPECT_TRUE(BtlLoad_HasFailed());
    // The failure is recorded as a battle result, and the queue, the pending requests and the job
    // pool are all cleared up as well.
    EXPECT_EQ(gBattleWork.result.winner, 8);
    EXPECT_TRUE(Has("cancel"));
    EXPECT_EQ(BtlJob_GetFreeCount(), kBtlJobCount);
    EXPECT_EQ(err, "qor: battle load: game file 330 did not load within 60 seconds; the battle ends\n");
}

TEST_F(BtlLoadTest, UnattendedALoadFailureEndsTheProcessWithStatus2) {
    struct Case {
        const char *name;
        void (*arrange)();
        const char *line;
    };
    const Case cases[] = {
        {"stalled file", [] { gF.stall = true; }, "qor: battle load: game file 330 did not load within 60 seconds"},
        {"no stage buffer",
         [] {
             gF.stageSize = 64 << 20;
             gF.noBigAlloc = true;
         },
         "qor: battle load: no room for the stage buffer"},
        {"stage file too large", [] { gF.bigFile = 1535; }, "qor: battle load: game file 1535 .* does not fit"},
    };
    // This style runs the test program anew for the child process, so the environment and the
    // failing load stay out of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The child exits with 0 if the load goes through, so a load that fails to stop the
        // process fails the test. The expected line is matched as a regular expression, hence the
        // ".*" in the last case.
        EXPECT_EXIT(
            {
                setenv("KRV_RENDER_TEST", "1", 1);
                Port_EnvResetForTest();
                c.arrange();
                BtlLoad_PushInitialJob();
                RunQueue();
                std::exit(0);
            },
            testing::ExitedWithCode(2), c.line);
    }
}

TEST_F(BtlLoadTest, PortraitsAreRelocatedOnlyWhenTheyFitTheirBuffer) {
    struct Case {
        const char *name;
        u32 count, entOfs;
        bool fits;
    };
    // entOfs counts 4-byte words from the start of the file: 8 is byte 32, while 2 is byte 8,
    // still inside the header. With a count of 0 there is no table to place, so even offset 0 is
    // accepted.
    const Case cases[] = {
        {"empty", 0, 8, true},
        {"one entry", 1, 8, true},
        {"table past the end", 1, 1020, false},
        {"huge count", 0x7FFFFFFF, 8, false},
        {"table over the header", 1, 2, false},
        {"empty table at the header", 0, 0, true},
    };
    alignas(64) static u8 buf[kBtlPortraitBytes];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is shared by the cases, and relocation writes into it.
        std::memset(buf, 0, sizeof buf);
        TexFile *f = reinterpret_cast<TexFile *>(buf);
        f->count = c.count;
        f->entOfs = c.entOfs;
        GAddr field = 0;
        EXPECT_EQ(BtlLoad_RelocatePortrait(&field, Port_Addr(buf), sizeof buf), c.fits ? 1 : 0);
        // The field gets the buffer's address in both outcomes. A rejected portrait has its count
        // set to 0 instead, so a reader walks no entries.
        EXPECT_EQ(field, Port_Addr(buf));
        if (c.fits) {
            EXPECT_EQ(f->ent, Port_Addr(buf) + 4 * c.entOfs);
        } else {
            EXPECT_EQ(f->count, 0u) << "a damaged portrait reads as an empty file";
        }
    }
}

}  // namespace
