// Linear value ramps stepped once a frame at 30 frames a second. A ramp does not stop itself:
// once at its target every further step returns 1 and keeps the value there.
#pragma once
#include "port/fpu/f32.h"

struct Ramp {
    s32 unk0;    // untouched by the ramp functions
    s32 state;   // -1 stopped, 0 running
    f32 frames;  // frames left
    f32 step;    // change per frame
    f32 value;
    f32 target;
};
static_assert(sizeof(Ramp) == 24);

void Ramp_Start(Ramp *ramp, f32 seconds, f32 from, f32 to);
int Ramp_Step(Ramp *ramp);  // 1 when finished or stopped
void Ramp_Stop(Ramp *ramp);
