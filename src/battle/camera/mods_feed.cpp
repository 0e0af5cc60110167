// The battle as the script mods' game side (port/mods/mods_game.h) reads it: the viewed fighters'
// movement poses, the fighter camera's scripted shots and target, the tag-team views and the
// session. Read on the game thread only; nothing here writes game state except forgetting the
// natural fight camera's poses when no battle runs.
#include "battle/camera/btl_cam.h"
#include "battle/camera/cam_modes.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/watch_camera.h"
#include "port/tagnet/tag_team_net.h"

namespace {

int Fighter(int actor, f32 pos[3], f32 *yaw) {
    BtlChar *c = BtlChar_FindBySide(actor);
    if (!c) return 0;
    for (int i = 0; i < 3; i++) pos[i] = c->pose.pos[i];
    *yaw = c->pose.yaw;
    return 1;
}

// Shots the fighter camera plays by itself: a cut scene, a held camera, the two fixed cameras and
// a snapping one.
int CameraFighter(int objId, int *cut, f32 target[3]) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c) return 0;
    *cut = ChrCam_IsCutActive(c) || BtlChar_TestFlag(c, BtlFlag::CamHeld) || BtlChar_TestFlag(c, BtlFlag::CamFixedB) ||
                   BtlChar_TestFlag(c, BtlFlag::CamFixedA) || BtlChar_TestFlag(c, BtlFlag::CamSnap)
               ? 1
               : 0;
    for (int i = 0; i < 3; i++) target[i] = c->cam.target[i];
    return 1;
}

constexpr PortModsSource kGame = {
    PortPanels_BattleActive,
    PortPanels_Read,
    PortPanels_TagRead,
    Fighter,
    CameraFighter,
    BtlCam_PortForgetNatural,
    Battle_IsSplitScreen,
    Battle_GetHumanSide,
    TagBattle_Active,
    TagBattle_Count,
    TagBattle_ViewActor,
    TagBattle_Target,
    TagBattle_SplitViewActor,
    TagFusion_ViewActor,
    TagFusion_Absent,
    TagBattle_Allied,
    BtlCharApi_GetHp,
    Port_NetSession,
    Port_NetActive,
    Port_NetMe,
    Port_NetView,
    Port_HudSwap,
    Port_TagNetwork,
    Port_TagLocalBattle,
    PortSpectator_Mode,
};

}  // namespace

const PortModsSource *PortMods_GameSource() { return &kGame; }
