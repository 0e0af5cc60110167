// Placeholder of the stage world's collision until it is built: the sphere is set directly.
#include "battle/col.h"
#include "battle/stage.h"
#include "port/pending.h"
#include "sys/rigid.h"

PENDING void ColSphere_Set(RigidSphere *sphere, const Vec4 *center, f32 radius) {
    Vec4 c = *center;
    sphere->center = Vec4{c.x, c.y, c.z, kOne};
    sphere->radius = radius;
    sphere->radiusSq = radius * radius;
}

// No stage is ever ready, and no ground lies under a shadow.
PENDING GAddr BtlStage_Get() { return 0; }
PENDING int BtlStage_IsReady() { return 0; }
PENDING int StgShadow_Collect(int, const f32 *, int, ObjShadowTri *) { return 0; }
PENDING StgShadowOut *StgShadow_GetOut() {
    static StgShadowOut out;
    return &out;
}
PENDING void ColBox_GetCenter(const f32 *box, Vec4 *out) {
    *out = Vec4{(box[0] + box[3]) * kHalf, (box[1] + box[4]) * kHalf, (box[2] + box[5]) * kHalf, kOne};
}
PENDING void ColBox_GetHalf(const f32 *box, Vec4 *out) {
    *out = Vec4{(box[3] - box[0]) * kHalf, (box[4] - box[1]) * kHalf, (box[5] - box[2]) * kHalf, kZero};
}
PENDING void ColBox_SetCenterHalf(f32 *box, const Vec4 *c, const Vec4 *h) {
    box[0] = c->x - h->x, box[1] = c->y - h->y, box[2] = c->z - h->z;
    box[3] = c->x + h->x, box[4] = c->y + h->y, box[5] = c->z + h->z;
}
