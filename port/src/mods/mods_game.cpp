// The mods' game side: once per blank it finds the two fighters the players look at and runs the
// mods' tick; for every view the battle camera builds it hands the mods the camera record and
// takes back a checked result (eye, rotation, zoom, collision), which it shows again unchanged
// while the battle is paused; and it picks the fighter of each pane of a mod's presentation split.
// Game thread only. The state lives outside the game's memory, so rollback never restores it, and
// none of this runs in a re-simulated blank.
#include <cstring>

#include "mods/mods_internal.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"

namespace {

constexpr int kNoZoom = 1000;
constexpr f32 kPerMille = F32(0x447A0000);  // 1000
constexpr int kSplitAlly = 2;               // the request of a second pane on an ally

struct PausedCamera {
    int valid, obj;
    ModsCam pose;
};

const PortModsSource *sSource;
ModsGame sGame;
// The record of the view being built, and whether a mod's result was taken for it.
ModsCam sCam;
int sCamOut;
PausedCamera sPaused[2];
int sZoom[2] = {kNoZoom, kNoZoom};
int sCollide[2];
int sSplitDrawing;
int sSplitActors[2];
// Render tests: the zoom and collision last reported for a side.
int sShownZoom[2] = {kNoZoom, kNoZoom}, sShownCollide[2];

bool Inside(int actor, int count) { return actor >= 0 && actor < count; }

// The tag-team battle's viewed actor, 0 when it is not one of the count.
int OwnActor(const PortModsSource &s) {
    const int own = s.viewActor();
    return Inside(own, s.tagCount()) ? own : 0;
}

// Own's target when it is an actor, else own.
int TargetOr(const PortModsSource &s, int own) {
    const int t = s.target(own);
    return Inside(t, s.tagCount()) ? t : own;
}

int SplitActor(const PortModsSource &s, int p) {
    if (!s.tagActive()) {
        int own;
        const int view = s.netView();
        if (view == 0 || view == 1) {
            own = view;
        } else if (s.splitScreen()) {
            own = 0;
        } else {
            const int human = s.humanSide();
            own = human == 0 || human == 1 ? human : 0;
        }
        return p ^ own;
    }
    if (s.splitScreen()) return s.splitView(p);
    const int own = OwnActor(s);
    if (p == 0 || s.fusionAbsent(own)) return own;
    if (Mods_SplitScreen() == kSplitAlly) {
        const int n = s.tagCount();
        for (int i = 0; i < n; i++)
            if (i != own && s.allied(i, own) && s.hp(i) > 0 && !s.fusionAbsent(i)) return i;
    }
    return TargetOr(s, own);
}

void ForgetPaused() {
    for (PausedCamera &p : sPaused) p = PausedCamera{};
}

void ReportZoom(int side) {
    if (!Port_EnvOn(Sw::RenderTest) || (sZoom[side] == sShownZoom[side] && sCollide[side] == sShownCollide[side]))
        return;
    sShownZoom[side] = sZoom[side];
    sShownCollide[side] = sCollide[side];
    TEST_LINE(ModsCameraTaken, side, sZoom[side], sCollide[side]);
}

}  // namespace

const PortModsSource &ModsGame_Source() { return sSource ? *sSource : *PortMods_GameSource(); }

void PortMods_SetSourceForTest(const PortModsSource *source) { sSource = source; }

void ModsGame_ResetForTest() {
    sGame = ModsGame{};
    sCam = ModsCam{};
    sCamOut = 0;
    ForgetPaused();
    for (int k = 0; k < 2; k++) {
        sZoom[k] = sShownZoom[k] = kNoZoom;
        sCollide[k] = sShownCollide[k] = 0;
        sSplitActors[k] = 0;
    }
    sSplitDrawing = 0;
}

void PortMods_GameTick() {
    if (gPortResim) return;
    const PortModsSource &s = ModsGame_Source();
    sGame = ModsGame{};
    if (s.battleActive()) {
        for (int side = 0; side < 2; side++) {
            ModsFighter &f = sGame.f[side];
            f.found = s.fighter(PortMods_ViewActor(side), f.pos, &f.yaw) ? 1 : 0;
        }
        sGame.battle = sGame.f[0].found && sGame.f[1].found;
        sGame.split = sGame.battle && (s.splitScreen() || Mods_SplitScreen());
    } else {
        s.forgetNatural();
        ForgetPaused();
    }
    Mods_Tick();
}

int PortMods_Read(ModsGame *out) {
    *out = sGame;
    return sGame.battle;
}

int PortMods_InBattle() { return sGame.battle; }

int PortMods_ViewActor(int side) {
    if (Mods_SplitScreen()) return Port_PresentationSplitActor(side);
    const PortModsSource &s = ModsGame_Source();
    if (!s.tagActive()) return side;
    if (s.splitScreen()) return s.fusionView(side);
    const int own = OwnActor(s);
    return side == 0 ? own : TargetOr(s, own);
}

int Port_PresentationSplitDrawing(int change) {
    if (change >= 0) sSplitDrawing = change != 0;
    return sSplitDrawing;
}

int Port_PresentationSplitActor(int pane) {
    const int p = pane != 0;
    if (sSplitDrawing) return sSplitActors[p];
    sSplitActors[p] = SplitActor(ModsGame_Source(), p);
    return sSplitActors[p];
}

int PortMods_CamGet(ModsCam *out) {
    *out = sCam;
    return 1;
}

int PortMods_CamSet(const ModsCam &cam) {
    memcpy(sCam.pos, cam.pos, sizeof sCam.pos);
    memcpy(sCam.rot, cam.rot, sizeof sCam.rot);
    sCam.zoom = cam.zoom;
    sCam.collide = cam.collide;
    sCamOut = 1;
    return sCam.collide;
}

void Port_ModsCamera(int side, int objId, f32 *pos, f32 *rot, int paused) {
    if (side < 0 || side > 1 || gPortResim) return;
    sZoom[side] = kNoZoom;
    sCollide[side] = 0;
    const PortModsSource &s = ModsGame_Source();
    PausedCamera &last = sPaused[side];
    // The sync test compares re-run blanks with the first run, which the mods never see.
    if (Port_GetEnv(Sw::SyncTest) || s.spectatorMode() != 0 || !Mods_WantCamera()) {
        last.valid = 0;
        return;
    }
    ModsCam cam{};
    if (!s.cameraFighter(objId, &cam.cut, cam.target)) return;
    cam.side = side;
    memcpy(cam.pos, pos, sizeof cam.pos);
    memcpy(cam.rot, rot, sizeof cam.rot);
    cam.zoom = kOne;
    cam.collide = 1;
    sCam = cam;
    sCamOut = 0;
    if (paused && !cam.cut && last.valid && last.obj == objId) {
        // The picture stands still while paused: the last result again, the mods not asked.
        sCam = last.pose;
        sCamOut = 1;
    } else {
        Mods_Camera();
        last = PausedCamera{sCamOut && !sCam.cut, objId, sCam};
        if (!sCamOut) return;
    }
    memcpy(pos, sCam.pos, sizeof sCam.pos);
    memcpy(rot, sCam.rot, sizeof sCam.rot);
    sZoom[side] = (sCam.zoom * kPerMille + kHalf).toInt();
    sCollide[side] = sCam.collide;
    ReportZoom(side);
}

int Port_ModsCamZoom(int side) { return side == 0 || side == 1 ? sZoom[side] : kNoZoom; }

int Port_ModsCamCollide(int side) { return side == 0 || side == 1 ? sCollide[side] : 0; }
