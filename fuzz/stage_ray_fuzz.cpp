// The camera's stage ray over a stage collision blob from the disc. Input: the stage record's four
// collision words (zone count, zone array, object count, object table, as offsets into the blob),
// the segment's two points, then the blob. The blob lies at the very end of a mapped window,
// followed by an unmapped page, so a read past it faults. Properties: the result is a fraction in
// 0..1, nothing in front of the blob changes, and the ray never reads outside the blob.
#include <cstring>

#include "battle/camera/tag_hud.h"
#include "fuzz_support.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
constexpr size_t kHeader = 4 * 4 + 6 * 4;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHeader || size - kHeader > kWindowSize - kFuzzWindowGuard) return 0;
    const u32 n = static_cast<u32>(size - kHeader);
    u32 w[4];
    std::memcpy(w, data, sizeof w);
    f32 from[3], to[3];
    std::memcpy(from, data + 16, sizeof from);
    std::memcpy(to, data + 28, sizeof to);
    const GAddr at = FuzzWindow_Place(kWindow, kWindowSize, data + kHeader, n);
    // Offsets of the header are relative to the blob, so that small inputs reach its records.
    const SpecStage stage = {w[0], w[1] ? at + w[1] : 0, w[2], w[3] ? at + w[3] : 0};
    const f32 r = SpecCamera_StageRayIn(&stage, at, n, from, to);
    FUZZ_CHECK(r >= kZero && r <= kOne, "ray fraction %08x outside 0..1", r.bits);
    FuzzWindow_CheckGuard(at, "stage blob");
    return 0;
}
