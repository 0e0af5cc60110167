// A battle script run on script files built in game memory: command ids 100 + row (the two fixed
// rows 8 and 1201), the sequence state set by the test, voice players whose state the test sets,
// and every noted placeholder call recorded.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_script.h"
#include "battle/flow/btl_seq.h"
#include "battle/hud/btl_menu.h"
#include "gfx/fade.h"
#include "menu/core/progress.h"
#include "port/core/pending.h"
#include "support/btl_script_files.h"
#include "support/test_support.h"
#include "sys/gsc.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/stream.h"

using namespace btlscript;

// Row numbers of the command table.
enum Row {
    kWait = 0,
    kSetStory = 1,
    kEndEvent = 3,
    kBeginScene = 4,
    kBattle = 6,
    kSetResult = 7,
    kSetTriggers = 8,
    kSetRule = 9,
    kSetSide = 10,
    kSetMember = 11,
    kSetStatus0 = 12,
    kSetStatus1 = 13,
    kSetSpeakers = 14,
    kSetRewards = 15,
    kMoveChar = 26,
    kStopCharMoves = 27,
    kLoadText = 28,
    kSetWindow = 31,
    kFadeIn = 32,
    kMoveCamera = 36,
    kShakeCamera = 38,
    kPlayVoice = 43,
    kTalk = 44,
    kWaitButton = 45,
};
inline int IdOf(int row) { return CommandId(row); }
inline Cmd C(int row, std::vector<Val> operands = {}, std::vector<Opt> options = {}) {
    return Cmd{IdOf(row), std::move(operands), std::move(options)};
}

struct ScriptWorld {
    int state = 3;             // the sequence state
    int voiceStat[2] = {};     // stream state of voice players 0 and 1 (0 idle, 3 playing)
    std::vector<int> started;  // stream file ids started, in order
    std::vector<std::string> notes;
};
inline ScriptWorld gWorld;

inline int ChannelOf(ADXT h) {
    for (int ch = 0; ch < kAdxPlayerCount; ch++)
        if (gAdxPlayerTbl[ch].adxt.get() == h) return ch;
    return -1;
}
inline const StreamNeighbours kScriptStream = {
    [](ADXT, int, int) {},
    [](ADXT, int) {},
    [](ADXT) { return 0; },
    [](ADXT, int) {},
    [](ADXT) {},
    [](ADXT h) {
        const int ch = ChannelOf(h);
        return ch >= kAdxChVoice ? gWorld.voiceStat[ch - kAdxChVoice] : 0;
    },
    [](int) {},
    [](ADXT, const char *) {},
    [](ADXT h, int id) {
        gWorld.started.push_back(id);
        const int ch = ChannelOf(h);
        if (ch >= kAdxChVoice) gWorld.voiceStat[ch - kAdxChVoice] = 3;
    },
    [] {},
    [](int) {},
    BtlScript_IsSlotBusy,
    [] { return 0; },
};
inline BtlClock gScriptClock;
inline const BtlSeqTestHooks kScriptSeq = {
    [] {},
    [] {},
    [] {},
    [] {},
    [] {},
    [] {},
    [] { return 0; },
    [] { return gWorld.state == 3 ? 1 : 0; },
    [] { return gWorld.state == 4 ? 1 : 0; },
    [] { return gWorld.state; },
    [] { return 0; },
    [](int) {},
    [] { return static_cast<const BtlClock *>(&gScriptClock); },
    [] { return static_cast<const BtlClock *>(&gScriptClock); },
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Gsc_ResetForTest();
        BattleWork_ResetForTest();
        Fade_ResetForTest();
        std::memset(&save, 0, sizeof save);
        savedSave = gSaveData;
        gSaveData.set(&save);
        gWorld = ScriptWorld{};
        for (int ch = 0; ch < kAdxPlayerCount; ch++) {
            savedAdxt[ch] = gAdxPlayerTbl[ch].adxt;
            gAdxPlayerTbl[ch].adxt.set(reinterpret_cast<PortAdxt *>(&adxt[ch]));
        }
        Stream_SetNeighboursForTest(&kScriptStream);
        BtlSeq_SetHooksForTest(&kScriptSeq);
        Pending_SetRecorderForTest([](const char *c) { gWorld.notes.emplace_back(c); });
        for (int i = 0; i < kBtlScriptCommandCount; i++) gBtlScriptCommandIds[i] = kCommandIdBase + i;
        for (int n = 0; n < 32; n++) *Progress_StoryWord(n) = 0;
        std::memset(gPad, 0, sizeof gPad);
        Gsc_InitDefault(BtlScript_Commands());
        BtlScript_Init();
        // The menu's record for the text lists; their sprites are noted with part and place.
        BtlMenu_Init();
        BtlMenu_SetTraceForTest([](int kind, int a, int x0, int y0, int, int y1) {
            if (kind == 0) Pending_Note("BtlText_PutSprite", 4, a, x0, y0, y1);
        });
    }
    void TearDown() override {
        BtlMenu_SetTraceForTest(nullptr);
        BtlMenu_Term();
        Gsc_Exit();
        Pending_SetRecorderForTest(nullptr);
        BtlSeq_SetHooksForTest(nullptr);
        Stream_SetNeighboursForTest(nullptr);
        for (int ch = 0; ch < kAdxPlayerCount; ch++) gAdxPlayerTbl[ch].adxt = savedAdxt[ch];
        std::memset(gBtlScriptCommandIds, 0, sizeof gBtlScriptCommandIds);
        BtlScript_ResetForTest();
        gSaveData = savedSave;
        BattleWork_ResetForTest();
    }
    static GAddr HeapCopy(const std::string &bytes) {
        const GAddr a = Heap_Alloc(static_cast<int>(bytes.size()), 32, 0, 2);
        std::memcpy(Port_Ptr(a), bytes.data(), bytes.size());
        return a;
    }
    // Loads a script and keeps its handle as the battle's script.
    static s32 Load(const std::vector<Action> &actions) {
        const s32 h = Gsc_LoadFile(HeapCopy(ScriptFile(actions)));
        Battle_GetEventWork()->script = h;
        return h;
    }
    // Starts an action as the battle's running task.
    static s32 Run(s32 handle, int action) {
        const s32 id = Gsc_StartAction(handle, action);
        Battle_GetEventWork()->mainTask = id;
        return id;
    }
    // One battle frame of the scripts: the interpreter, then the script's own pass; the frame's
    // events then become old.
    static void Frame() {
        Gsc_Update();
        BtlScript_Update();
        BtlEvent_Update();
    }
    static int Count(const std::string &note) {
        return static_cast<int>(std::count(gWorld.notes.begin(), gWorld.notes.end(), note));
    }
    static inline SaveData save;
    static inline u32 adxt[kAdxPlayerCount][16];
    GamePtr<SaveData> savedSave;
    GamePtr<PortAdxt> savedAdxt[kAdxPlayerCount];
};
