// Offset tables of the menu archives: strict reading gives parts inside the data, in order and
// not overlapping; slice reading fails with one message or gives a slice inside the data.
#include "fuzz_support.h"
#include "menutext/menu_labels.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const int count = ml_table_count(data, size);
    FUZZ_CHECK(count >= 0 && count <= kMlTableMax, "count %d", count);
    const u8 *prevEnd = data;
    for (int n = 1; n <= count; n++) {
        const MlBuf part = ml_part(data, size, n);
        FUZZ_CHECK(part.p >= data && part.p + part.n <= data + size, "part %d outside", n);
        if (part.n) {
            FUZZ_CHECK(part.p >= prevEnd, "part %d overlaps", n);
            prevEnd = part.p + part.n;
        }
    }
    FUZZ_CHECK(ml_part(data, size, count + 1).n == 0, "a part past the count");
    MlCtx *ctx = ml_ctx_new();
    if (!ctx) return 0;
    for (int n = 0; n <= 4; n++) {
        MlBuf slice{};
        if (ml_slice(ctx, {data, size}, n, &slice))
            FUZZ_CHECK(slice.p >= data && slice.p + slice.n == data + size, "slice %d", n);
        else
            FUZZ_CHECK(ctx->why[0], "a refusal without a message");
    }
    ml_ctx_free(ctx);
    return 0;
}
