// The label cutter's sheets from a menu screen: byte 0 picks the part (1 to 8), the style and the
// wanted count; the rest is the screen (an offset table whose parts are texture files). Only
// 512-wide textures of at most 256 rows are taken, never more than wanted, each into a sheet.
#include <mutex>

#include "fuzz_support.h"
#include "menutext/label_cutter.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    const int part = 1 + (data[0] & 7), s = (data[0] >> 3) % kNfStyles, want = 1 + (data[0] >> 5);
    MlCtx *ctx = ml_ctx_new();
    if (!ctx) return 0;
    ctx->cap = 64ull << 20;
    std::lock_guard<std::mutex> lock(ml_cutter_lock());
    const int taken = ml_cutter_sheets(ctx, MlBuf{data + 1, size - 1}, part, s, want);
    FUZZ_CHECK(taken >= 0 && taken <= want && taken == ml_cutter()->sheetCount[s], "took %d of %d", taken, want);
    for (int i = 0; i < taken; i++) FUZZ_CHECK(ml_cutter()->sheet[s][i] != nullptr, "sheet %d missing", i);
    ml_cutter_clear();
    ml_ctx_free(ctx);
    return 0;
}
