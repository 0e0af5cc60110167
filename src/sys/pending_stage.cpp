// Stage-world services the rigid bodies use, until the stage collision module is in. Weak: the
// real definition overrides it.
#include "sys/rigid.h"

__attribute__((weak)) void ColSphere_Set(RigidSphere *sphere, const Vec4 *center, f32 radius) {
    Vec4 c = *center;
    sphere->center = Vec4{c.x, c.y, c.z, F32(0x3F800000)};
    sphere->radius = radius;
    sphere->radiusSq = radius * radius;
}
