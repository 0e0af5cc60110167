// Two services on the battle views: the tag HUD projection (markers over fighters from the view
// captured each drawn frame) and the camera's ray test against the stage collision blob, which
// checks every count, index and offset it reads so that damaged data gives no hit, never a fault.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

// ---- tag HUD projection ----
// Captures the view's world2view2, world2screen and nearZ while a tag battle runs (TagBattle_Active).
// Declared with the tag layer: void TagBattle_HudCaptureView(GAddr view);
// Ground-plane camera basis (4 floats); 0 without a capture or when degenerate.
int TagBattle_HudCamera(f32 basis[4]);
// The marker point above an actor's head; 0 for an actor outside 0..count-1 or without a capture.
int TagBattle_HudHead(s32 actor, f32 out[4]);
// ThProject with the captured matrices; 0 without a capture.
int TagBattle_HudProject(const f32 point[3], f32 out[3]);
// Projects p through m to display pixels: out = (x, y, w); 1 when w lies beyond nearZ, else 0 and
// out = (256, 224, w).
int ThProject(const f32 m[16], const f32 p[3], f32 nearZ, f32 out[3]);
// Ground-plane direction of a point in camera space.
void TagBattle_HudRear(const f32 p[3], f32 out[2]);
// An ally marker in split pane 0 or 1: 1 when on screen and not hidden by the stage.
int TagBattle_HudAllyProject(s32 pane, s32 actor, f32 out[3]);
// Drops the capture (tests).
void TagHud_ResetForTest();

// ---- the camera's stage ray ----
// Free fraction of the segment from..to before the stage (1.0 = free). Points of three floats.
f32 SpecCamera_StageRay(const f32 *from, const f32 *to);
// Keeps a moving camera 2 units short of the stage and never behind previous.
void SpecCamera_AvoidStage(Vec4 *eye, const Vec4 *previous);

// The stage record's collision fields as the ray reads them.
struct SpecStage {
    u32 zoneCount;
    GAddr zones;
    u32 objCount;
    GAddr objs;
};
// The ray over a given stage and blob [base, base + bytes): what SpecCamera_StageRay runs once it
// has found the loaded stage and its blob. Never reads outside the blob.
f32 SpecCamera_StageRayIn(const SpecStage *stage, GAddr base, u32 bytes, const f32 *from, const f32 *to);
// The pieces: the slab test of a box enlarged by 1.0 (1 when the segment passes), and the mesh and
// triangle tests, which lower *fraction on a closer hit.
struct SpecColBox {
    f32 min[3], max[3];
};
int SpecCamera_Box(const SpecColBox *box, const f32 *from, const f32 *to, f32 end);
void SpecCamera_Mesh(GAddr mesh, const f32 *from, const f32 *to, f32 *fraction);
void spec_triangle(const f32 *from, const f32 *to, const f32 *a, const f32 *b, const f32 *c, f32 *fraction);
