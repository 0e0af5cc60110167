// The test runs' set-ups at the menu-phase wrapper's points: the self-tests that replace the
// menus, the demo battles of the test switches, the clip viewer's replay and the test menu mode.
#include "hook_entries.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "devtest/frame_test.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/hub/mko_catalogue.h"
#include "menu/hub/port_mko.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/online/replay_catalog.h"
#include "port/voice/voice_chat.h"
#include "sys/dev_hooks.h"
#include "sys/save.h"

namespace {
// Process lifetime, never reset in the game: the test mode's once-only mark.
int sTestEntered;
// The test sub-menu's unlocks last for the menu phase that opens it.
bool sHeldForTest;
// The clip viewer fixture's record: game code reads it in place, so it lies in the memory image.
KrvQuelmReplay sClip;

bool Render() { return Port_EnvOn(Sw::RenderTest); }
bool Set(Sw sw) { return Port_GetEnv(sw) != nullptr; }
// A switch's number in any base (0 when unset or unreadable).
long Num(Sw sw, int base = 0) {
    const char *v = Port_GetEnv(sw);
    return v ? std::strtol(v, nullptr, base) : 0;
}

// The voice test room: the duel room of a key given in hexadecimal, joined as seat 0 (the relay
// is KRV_VOICE_SERVER's). A key that does not read as 32 bytes joins nothing.
void VoiceTestRoom() {
    const char *hex = Port_GetEnv(Sw::VoiceTestRoom);
    unsigned char key[32];
    if (!hex || std::strlen(hex) != 64) return;
    for (int i = 0; i < 32; i++) {
        const char two[3] = {hex[2 * i], hex[2 * i + 1], 0};
        if (!std::isxdigit(static_cast<unsigned char>(two[0])) || !std::isxdigit(static_cast<unsigned char>(two[1]))) return;
        key[i] = static_cast<unsigned char>(std::strtol(two, nullptr, 16));
    }
    PortVoice_DuelKey(key, 0, "Tester");
}

// The built-in clip: stage 4, fighters 3 and 31, 240 frames of both sides' input.
void FillClip(KrvQuelmReplay *clip) {
    std::memset(clip, 0, sizeof *clip);
    clip->stage = 4;
    clip->fighters[0][0] = 3;
    clip->fighters[1][0] = 31;
    clip->frames = 240;
    clip->trackFrames[0] = clip->trackFrames[1] = 240;
    clip->time = 4;
    std::memset(clip->inputs, 127, sizeof clip->inputs);
    std::snprintf(clip->hud.names[0], sizeof clip->hud.names[0], "Ana");
    std::snprintf(clip->hud.names[1], sizeof clip->hud.names[1], "Beto");
}

void ClipFixture() {
    FillClip(&sClip);
    if (!Krv_QuelmTubePrepareReplay(&sClip)) {
        TEST_LINE(QuelmTubeReplayRejected);
        Port_ExitFlushed(ExitStatus::ReplayRefused);
    }
    TEST_LINE(QuelmTubeReplayPrepared);
}

// The hub's clip service as a fixture: three clips, and a fetch that is ready on the next frame
// with the built-in clip.
int sFixtureFetch;
void FixtureCatalogue(KrvQuelmCatalog *out, int) {
    *out = KrvQuelmCatalog{};
    out->state = 1;
    out->count = 3;
    for (int i = 0; i < 3; i++) {
        KrvQuelmEntry &e = out->entries[i];
        std::snprintf(e.id, sizeof e.id, "fixture-%d", i);
        std::snprintf(e.players[0], sizeof e.players[0], "Ana");
        std::snprintf(e.players[1], sizeof e.players[1], "Beto");
        e.likes = 3 + i;
        e.views = 40 + i;
    }
}
void HubClipFixture() {
    static MkoNeighbours hub;
    hub = PortMko_Neighbours();
    hub.quelmCatalog = FixtureCatalogue;
    PortMko_SetNeighboursForTest(&hub);
    static MkQuelmOps ops;
    ops = Mk_QuelmOpsNow();
    ops.fetch = [](const char *) { sFixtureFetch = 2; };
    ops.take = [](KrvQuelmReplay *out) {
        if (!out) return sFixtureFetch;
        if (sFixtureFetch != 2) return 0;
        sFixtureFetch = 0;
        FillClip(out);
        // "stage,fighter,fighter" puts the clip on a data set's own stage and fighters.
        int stage = 0, a = 0, b = 0;
        const char *v = Port_GetEnv(Sw::QuelmTubeFixture);
        if (v && std::sscanf(v, "%d,%d,%d", &stage, &a, &b) == 3) {
            out->stage = stage;
            out->fighters[0][0] = a;
            out->fighters[1][0] = b;
        }
        return 2;
    };
    ops.cancel = [] { sFixtureFetch = 0; };
    ops.like = [](const char *, int) {};
    ops.viewed = [] {};
    ops.previewSlot = [](u32, const char *) { return -1; };
    Mk_SetQuelmOpsForTest(&ops);
}

void DemoRules() {
    if (Set(Sw::StoryBattleTest)) {
        BattleSetup_Clear();
        BattleSetup_SetScript(static_cast<int>(Num(Sw::StoryBattleTest, 10)));
    }
    if (Set(Sw::TestTech) || Set(Sw::HudTest)) {
        gBattleWork.setup.rule.mode = 0;
        BattleSide_Get(0)->control = 0;
        BattleSide_Get(1)->control = 0;
    }
    if (Render() && Set(Sw::NativeDuelTest)) gBattleWork.setup.rule.mode = 0;
    if (Render() && Set(Sw::HudTeamTest)) {
        BattleSetup_SetRule(0, gBattleWork.setup.rule.mode, 54, 5, 7, gBattleWork.setup.rule.stage, 0);
        BattleSetup_SetSide(0, 0, 0, 5, 1, 1, 0, nullptr);
        BattleSetup_SetSide(1, 2, -1, 5, 1, 1, 0, nullptr);
        for (int i = 0; i < 5; i++) {
            BattleSetup_SetMember(0, i, 2 * i, 0, 0, 1, F32(0x42C80000), nullptr);
            BattleSetup_SetMember(1, i, 10 + 2 * i, 0, 0, 1, F32(0x42C80000), nullptr);
        }
        BattleSetup_Finish();
    }
}

void DemoSides() {
    if (Render() && Set(Sw::TestOppChara)) {
        BattleSetup_SetMember(1, 0, static_cast<int>(Num(Sw::TestOppChara, 10)), 0, 0, 13, F32(0x42C80000), nullptr);
        BattleSetup_Finish();
    }
    if (Render() && Set(Sw::TrainingMapTest)) {
        const int stage = static_cast<int>(Num(Sw::TrainingMapTest));
        BattleSetup_SetRule(0, 6, 54, 5, 7, stage, 0);
        BattleSide_Get(0)->control = 0;
        BattleSetup_SetMember(1, 0, BattleSide_GetMemberChara(1, 0), 0, 0, -1, F32(0x42C80000), nullptr);
        BattleSetup_Finish();
        TEST_LINE(TrainingMapFixture, 6, stage);
    }
}

int DemoStage(int stage) {
    if (!Render() || !Set(Sw::DemoStage)) return stage;
    const long n = Num(Sw::DemoStage);
    return n >= 0 && n < 99 ? static_cast<int>(n) : stage;
}

// The game's caller has a progress record and a save.
void TestMode(bool online) {
    if (online || sTestEntered || !Set(Sw::TestMode)) return;
    ViewProgress *p = gProgress.get();
    sTestEntered = 1;
    p->mode = static_cast<s32>(Num(Sw::TestMode, 10));
    if (Render() && Set(Sw::TestSubmenu)) {
        Save_UnlockAllForSession(gSaveData.get());
        sHeldForTest = true;
        p->unk30[1] = static_cast<s32>(Num(Sw::TestSubmenu, 10));
        p->unk30[2] = 0;
    }
    if (!Set(Sw::TagVideoTest) && (Set(Sw::RenderMko) || Set(Sw::TagDraftTest) || Set(Sw::TagPreview))) {
        p->mode = 80;
        PortScreen_Set(PORT_SCREEN_MKO);
    }
    TEST_LINE(TestMenuMode, static_cast<int>(p->mode));
}
}  // namespace

int MenuFixtures_Point(DevMenuPoint point, int arg) {
    switch (point) {
    case DevMenuPoint::Start:
        if (Render() && Set(Sw::VoiceSelftest)) Port_ExitFlushed(PortVoice_TestRun());
        if (Render() && Set(Sw::VoiceTestRoom)) VoiceTestRoom();
        if (Render() && Set(Sw::QuelmTubeFixture)) HubClipFixture();
        return 0;
    case DevMenuPoint::MoreBattles: return Render() && Set(Sw::MemoryBattles) && arg + 1 <= Num(Sw::MemoryBattles, 10);
    case DevMenuPoint::Unattended:
        if (!Render() || !Set(Sw::QuelmTubeViewerTest)) return 0;
        ClipFixture();
        return 1;
    case DevMenuPoint::DemoRules: DemoRules(); return 0;
    case DevMenuPoint::DemoSides: DemoSides(); return 0;
    case DevMenuPoint::DemoStage: return DemoStage(arg);
    case DevMenuPoint::Overrides: TestMode(arg != 0); return 0;
    case DevMenuPoint::MenusBegin: FrameTest_RunIfAsked(); return 0;
    case DevMenuPoint::MenusEnd:
        if (sHeldForTest) {
            sHeldForTest = false;
            MenuPhase_RestoreUnlocks();
        }
        return 0;
    case DevMenuPoint::Reset:
        sTestEntered = 0;
        sHeldForTest = false;
        return 0;
    }
    return 0;
}
