// Camera animations as the cut-scene camera binds them from stage files and model tables: the
// first byte picks the sampling times, the rest is the record. It lies at the very end of a mapped
// window, followed by an unmapped page, with a guard area in front. Binding checks it against its
// own size and relocates it; a bound record is sampled at several times. Properties: nothing in
// front of the record changes; a record is bound or refused, never read past its end.
#include <cstring>

#include "battle/camera/btl_cam.h"
#include "fuzz_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
constexpr u32 kGuard = 0x1000;
constexpr u8 kGuardByte = 0xA5;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    Vu0_Init();
    DemoCam_Init();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size - 1 > kWindowSize - kGuard) return 0;
    const u32 n = static_cast<u32>(size - 1);
    const GAddr at = (kWindow + kWindowSize - n) & ~3u;  // records are word aligned
    u8 *guard = Port_Ptr<u8>(at - kGuard);
    std::memset(guard, kGuardByte, kGuard);
    std::memcpy(Port_Ptr(at), data + 1, n);
    DemoCam_Reset();
    DemoCam *cam = DemoCam_Get();
    const DemoCam before = *cam;
    if (DemoCam_SetAnimBytes(at, n)) {
        if (cam->anim != at) __builtin_trap();
        DemoCam_StartAuto();
        const f32 length = DemoCam_GetLength();
        const f32 times[] = {kZero, length, f32::fromInt(data[0]), f32::fromInt(-static_cast<int>(data[0] & 7)),
                             length * kHalf};
        for (f32 t : times) {
            DemoCam_SetTime(t);
            DemoCam_EvalAnim(&cam->pose, DemoCam_GetTime());
        }
        // Sampling writes only the pose.
        if (cam->anim != at || std::memcmp(&cam->view, &before.view, sizeof cam->view) != 0) __builtin_trap();
    } else if (cam->anim != 0) {
        __builtin_trap();
    }
    for (u32 i = 0; i < kGuard; i++)
        if (guard[i] != kGuardByte) __builtin_trap();
    return 0;
}
