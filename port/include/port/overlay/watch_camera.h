// The spectator camera and the shared-replay viewer. A spectator, a player watching a shared
// replay, or any player who switches it on takes the battle camera away from the game: mode 1 a
// free camera from the game camera's pose, 2 one that orbits a fighter, 3 one that keeps every
// fighter in view (0: the game camera). The battle camera asks it every frame; the pad read gives
// it the pad while it drives the view.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

// The shared-replay viewer's HUD record (the two players' names and pings), a part of the replay
// record (port/online/quelm_replay.h); the viewer keeps its bytes.
struct KrvQuelmHud;
constexpr int kQuelmHudBytes = 204;

// Settings ("spectator_mode" 0..3, "spectator_target" 0..9, "spectator_speed" 25..400 percent,
// "spectator_zoom" 100..300 percent), clamped on every read; setters save and write the file.
int PortSpectator_Mode();
void PortSpectator_SetMode(int mode);
int PortSpectator_Target();
void PortSpectator_SetTarget(int target);
int PortSpectator_Speed();
void PortSpectator_SetSpeed(int speed);
int PortSpectator_Zoom();
void PortSpectator_SetZoom(int zoom);
// Zoom back to 100 % and a fresh start from the game camera.
void PortSpectator_ResetCamera();
// Fighters handed in at the last call.
int PortSpectator_Count();

// Input routing. The battle camera says each frame whether camera input may be live.
void PortSpectator_SetInputActive(int on);
// 1 when the camera takes the pad (input live and a mode set): the pad read centres the sticks and
// filters the buttons.
int PortSpectator_ConsumesInput();
// The buttons left to the game while the camera takes the pad. `buttons` is the pad read's working
// mask in the console pad packet's layout (below), not the game's own pad layout (sys/pad.h:
// Start 0x1000, Select 0x2000, Triangle 0x400, R2 0x20000). Unchanged when the camera takes none.
enum : u32 {
    kSpecPadSelect = 0x0001,
    kSpecPadStart = 0x0008,
    kSpecPadR2 = 0x0200,  // the viewer's video export
    kSpecPadTriangle = 0x1000,
    kSpecKeep = kSpecPadSelect | kSpecPadStart,
    kSpecKeepViewer = kSpecKeep | kSpecPadTriangle | kSpecPadR2,
};
u32 PortSpectator_FilterButtons(u32 buttons);
// Battle camera reset, start-up and shut-down: not live, no input.
void PortSpectator_EndBattle();

// Once per battle frame: from the game camera's eye and rotation (x, y, z, w each; rot[0] pitch,
// rot[1] yaw) and `count` targets (x, y, z and a radius), tan_y (tangent of half the vertical view
// angle) and the picture's aspect, the eye (w 1), the rotation (pitch, yaw, 0, 1) and the zoom
// factor. 1 when the spectator camera drives the view; 0 when the game camera stays.
int PortSpectator_Camera(const f32 *nativePos, const f32 *nativeRot, const f32 *targets, int count, f32 tanY,
                         f32 aspect, f32 *eye, f32 *rotation, f32 *zoom);
// The eye after the battle camera pushed it out of the stage (x, y, z, w).
void PortSpectator_ResolveEye(f32 *eye);

// The shared-replay viewer: begun when a shared replay starts playing, ended when it stops.
void Port_QuelmViewerBegin(const KrvQuelmHud *hud, int exportVideo);
// Starts the export asked for at the beginning (once); 1 when a video started.
int Port_QuelmViewerStartVideo();
// 1 with the HUD record while the viewer is active.
int Port_QuelmViewerReadHud(KrvQuelmHud *hud);
int Port_QuelmViewerActive();
void Port_QuelmViewerEnd();
// The viewer's camera button: game camera / free camera.
void Port_QuelmViewerToggleCamera();

// Tests: the clock, the axes, the settings file write, and answers for the mode, the camera and
// the viewer (each null member keeps the real one; null: all real).
struct PortSpectatorHooks {
    u64 (*nowNs)();
    void (*input)(float axes[7]);
    void (*write)();
    int (*mode)();
    int (*camera)(const f32 *nativePos, const f32 *nativeRot, const f32 *targets, int count, f32 tanY, f32 aspect,
                  f32 *eye, f32 *rotation, f32 *zoom);
    int (*viewerActive)();
    void (*viewerToggleCamera)();
};
void PortSpectator_SetHooksForTest(const PortSpectatorHooks *hooks);
// Tests: the camera and the viewer back to their start.
void PortSpectator_ResetForTest();
