// Fills the frame's hook table with this folder's fixtures, checks and traces before main runs.
// Every entry acts only under its switches, so the table changes nothing in a run without them.
#include <cstdio>
#include <cstdlib>

#include "battle/flow/battle_work.h"
#include "devtest/battle_watch.h"
#include "devtest/tag_fixture.h"
#include "hook_entries.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "sys/dev_hooks.h"

namespace {
// Test runs may quit a battle after a number of frames (the sequence that ends battles is not
// built yet).
int EndBattle(int frames) {
    if (!Port_EnvOn(Sw::RenderTest)) return 0;
    const char *v = Port_GetEnv(Sw::BattleFrames);
    const int limit = v ? std::atoi(v) : 0;
    if (limit <= 0 || frames < limit) return 0;
    BattleResult_Set(8, 0);
    return 1;
}

void HerbUsed(int actor, int left) {
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagOfflineHealed, actor, left);
}

// The stage art capture draws the stage alone.
int StageOnly() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::MapArtCapture); }

int ReplayAudit() {
    return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagLocalTest) && Port_EnvOn(Sw::TagReplayAudit);
}

constexpr DevHooks kDevTest = {
    .spectatorPad = TagFixture_SpectatorPad,
    .padSteps = TagFixture_PadSteps,
    .inputSteps = TagFixture_InputSteps,
    .coopInput = TagFixture_CoopInput,
    .afterFrame = TagFixture_AfterFrame,
    .endBattle = EndBattle,
    .battleFrame = BattleWatch_Frame,
    .healthStep = TagFixture_HealthStep,
    .offlineCapture = TagFixture_OfflineCapture,
    .herbUsed = HerbUsed,
    .stageOnly = StageOnly,
    .pauseScript = TagFixture_PauseScript,
    .scriptPacket = TagFixture_ScriptPacket,
    .holdPass = TagFixture_HoldPass,
    .frameTaken = TagFixture_FrameTaken,
    .passBegin = TagFixture_PassBegin,
    .heldPass = TagFixture_HeldPass,
    .captures = TagFixture_Captures,
    .afterHash = TagFixture_AfterHash,
    .replayAudit = ReplayAudit,
    .heapCheck = HeapCheck_Phase,
    .menuPhase = MenuFixtures_Point,
    .blank = BlankTrace_Blank,
};

// Runs among the static initialisers, before main and before any frame.
[[maybe_unused]] const bool sInstalled = [] {
    gDevHooks = kDevTest;
    return true;
}();
}  // namespace
