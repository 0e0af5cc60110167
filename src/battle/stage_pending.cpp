// Placeholder of the stage world's collision until it is built: the sphere is set directly.
#include "battle/col.h"
#include "port/pending.h"
#include "sys/rigid.h"

PENDING void ColSphere_Set(RigidSphere *sphere, const Vec4 *center, f32 radius) {
    Vec4 c = *center;
    sphere->center = Vec4{c.x, c.y, c.z, kOne};
    sphere->radius = radius;
    sphere->radiusSq = radius * radius;
}
