// The battle phase's outer shell: one battle from its setup record to its result. Every battle
// module comes up and goes down in a fixed order; a restart returns to the first frame without
// reloading.
#include <cstdio>

#include "battle/ai/btl_ai.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/hud/hud.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/ot.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "port/online/replay_clip.h"
#include "port/overlay/fight_panels.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/gsc.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/load.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {
// Takes one battle from loading to teardown. Battle_Main runs Battle_Init, Battle_Loop and
// Battle_Term in turn; Battle_Init loads the data, brings the modules up and ends in
// Battle_Restart, which the loop also calls, so a first start and a restart share one reset path.
// sOnlineBalance is set by Battle_Load, holds for the whole battle and is cleared by
// Battle_Unload.
s32 sOnlineBalance;

bool NetworkedTag() { return TagBattle_Active() && Port_TagNetwork(); }

// Music file id of a battle music number: the 40 custom songs (256..295) lie at 204,072, the
// disc's music from 2,070.
}  // namespace

int KrvBalance_UsesOnlineRules() { return sOnlineBalance; }
int Battle_IsRunning() { return gBattleWork.running; }

int Battle_Main(int) {
    const u32 heapBefore = Heap_GetUsedSize();
    gBattleWork.running = 1;
    TagOnline_Reset();
    Battle_Init();
    Battle_Loop();
    // Read before Battle_Term, which ends the tag battle through Battle_Unload.
    const bool local = TagBattle_Local() != 0;
    Battle_Term();
    if (local) {
        TEST_LINE(TagLocalFinished);
        std::fflush(nullptr);
    }
    gBattleWork.running = 0;
    // Test runs show that the battle gave back every heap block it took.
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(BattleTermHeap, Heap_GetUsedSize(), heapBefore);
    return 1;
}

int Battle_Init() {
    TagBattle_ClearDevRules();
    Port_TagBattleRenderSet(TagBattle_Active());
    // Comes before the module set-up because it prepares the tag battle and creates the fighters'
    // objects.
    Battle_Load();
    StgFx_Init();
    StgModel_InitStage();
    BtlChar_AllocAll(TagBattle_Count());
    BtlAiMgr_Init();
    BtlCam_Init();
    StgNav_Init();
    BtlGame_Init();
    Ot_Init();
    BtlScene_Init(0);
    // Resets modules that must already be initialised, so it follows all the calls above.
    Battle_Restart();
    PortPanels_SetBattleActive(1);
    return 0;
}

int Battle_Restart() {
    // Waits for running graphics transfers before the state they may use is reset.
    sceGsSyncPath(0, 0);
    BtlEmote_Reset();
    Snd_StopBankAndResume(60);
    TagFusion_Reset();
    TagBattle_ResetPairs();
    if (NetworkedTag()) TagOnline_Reset();
    TagBattle_SetResultActive(0);
    if (TagBattle_Active()) BattleReplay_SetActive(0);
    Battle_ResetWork();
    BtlScene_Reset(0);
    StgFx_Reset();
    BtlGame_Reset();
    BtlStage_Reset();
    BtlChar_ResetAll();
    Training_Restart();
    const int herbs = static_cast<u8>(Port_TagOfflineHerbs());
    // Fills all ten slots whatever the number of fighters, so no count from an earlier run
    // remains.
    for (int a = 0; a < 10; a++) TagBattle_SetHerbs(a, herbs);
    TagAssist_Reset();
    TagRelay_Reset();
    TagRevive_Reset();
    Fade_ResetAll();
    Fade_Start(0, 1, kOne);
    return 0;
}

void Battle_ResetWork() {
    Adx_StopAll();
    // Drops every flag at once, pause and restart request included.
    gBattleWork.flags = 0;
    BtlLoad_Reload();
    BattleReplay_ClearDataFlag();
    BattleResult_Clear();
    BtlEvent_Reset();
    if (Port_EnvOn(Sw::BgmDebug))
        Port_Log(LogArea::Battle, LogLevel::Debug, LogStream::Err, "Battle selected soundtrack: %d\n", Battle_GetBgm());
    Bgm_Play(Bgm_FileOf(Battle_GetBgm()));
    // Only mode 1 starts the script's main task; the task handle is kept in the battle's events.
    if (Battle_GetMode() == 1) {
        BtlScript_Restart();
        BattleEvents &e = gBattleWork.events;
        e.mainTask = Gsc_StartMain(e.script);
    }
}

int Battle_Load() {
    TagBattle_Prepare();
    sOnlineBalance = (Battle_GetMode() == 6 || Port_NetActive() || Port_NetSpectating() || NetworkedTag() ||
                      Port_QuelmViewerActive())
                         ? 1
                         : 0;
    // Placed before the objects are set up, so random draws from here on start from the restored
    // or saved generator state.
    BattleReplay_QuelmRandomAtLoad();
    BtlObj_Init(1);
    Gsc_InitDefault(BtlScript_Commands());
    BtlScript_Init();
    BtlLoad_PushInitialJob();
    // Returns when loading is done; the characters below are created only after that.
    Load_RunBlocking();
    for (int actor = 0; actor < TagBattle_Count(); actor++)
        BattleSide_SetObjId(actor, BtlObj_CreateChara(BattleSide_GetModelSlot(actor)));
    return 1;
}

int Battle_Term() {
    PortPanels_SetBattleActive(0);
    sceGsSyncPath(0, 0);
    Port_TagBattleRenderSet(0);
    BattleResult_Finish();
    Adx_StopAll();
    BtlChar_FreeAll();
    BtlCam_Term();
    BtlScene_Term();
    Ot_Term();
    StgFx_Term();
    BtlStage_Term();
    BtlAiMgr_Term();
    StgNav_Term();
    BtlGame_Term();
    // Objects, loaded data and scripts go after the modules above have been shut down.
    Battle_Unload();
    Fade_ResetAll();
    Dma_ResetBuffers();
    Job_Clear();
    return 0;
}

int Battle_Unload() {
    BtlObj_Term();
    BtlLoad_FreeAll();
    BtlScript_Free();
    Gsc_Exit();
    TagBattle_End();
    sOnlineBalance = 0;
    return 1;
}
