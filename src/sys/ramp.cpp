// Ramps, with every float operation in the console's order.
#include "sys/ramp.h"

namespace {
constexpr f32 kFramesPerSecond = F32(0x41F00000);  // 30.0
constexpr f32 kDoneFrames = F32(0x38D1B717);       // 0.0001
}  // namespace

// Two seconds become 60 frames, so going from 0 to 120 gives a step of 2 per frame.
void Ramp_Start(Ramp *ramp, f32 seconds, f32 from, f32 to) {
    ramp->state = 0;
    ramp->frames = seconds * kFramesPerSecond;
    ramp->value = from;
    ramp->target = to;
    ramp->step = (to - from) / ramp->frames;
}

int Ramp_Step(Ramp *ramp) {
    if (ramp->state == -1) return 1;
    ramp->frames = ramp->frames + kMinusOne;
    // The small tolerance absorbs rounding left in the frame count. The last frame lands exactly
    // on the target, and further calls keep returning 1.
    if (ramp->frames <= kDoneFrames) {
        ramp->value = ramp->target;
        return 1;
    }
    ramp->value = ramp->step + ramp->value;
    if ((ramp->step > kZero && ramp->target < ramp->value) || (ramp->step <= kZero && ramp->value < ramp->target))
        ramp->value = ramp->target;
    return 0;
}

void Ramp_Stop(Ramp *ramp) { ramp->state = -1; }
