// Stage world collision primitives.
#pragma once
#include "port/f32.h"
#include "vu0/types.h"

struct RigidSphere;

// Sets the sphere's centre (w 1.0) and radius (and its square).
void ColSphere_Set(RigidSphere *sphere, const Vec4 *center, f32 radius);
