// The battle stage: its loaded file, readiness and the ground triangles under shadows.
#pragma once
#include "port/f32.h"
#include "port/types.h"
#include "vu0/types.h"

// One stage triangle under a shadow: three corners, then the normal.
struct ObjShadowTri {
    Vec4 v[3];
    Vec4 normal;
};
static_assert(sizeof(ObjShadowTri) == 64);

struct StgShadowOut {
    f32 alpha;
    s32 count;
};

// The loaded stage file's address (gBtlStage), 0 while there is none.
GAddr BtlStage_Get();
// 1 once the battle stage is loaded and bound, else 0.
int BtlStage_IsReady();
int StgShadow_Collect(int zone, const f32 *box, int max, ObjShadowTri *tris);
StgShadowOut *StgShadow_GetOut();
void ColBox_GetCenter(const f32 *box, Vec4 *out);
void ColBox_GetHalf(const f32 *box, Vec4 *out);
void ColBox_SetCenterHalf(f32 *box, const Vec4 *centre, const Vec4 *half);
