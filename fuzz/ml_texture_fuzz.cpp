// Texture files of the menu archives: each of the first entries with its own and another entry's
// palette. A decode gives at most 512 x 512 texels whose hash is its RGBA's; a refusal without a
// message keeps the context's message empty, a failure records one; nothing is read outside.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "menutext/menu_labels.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    // An exact copy, so that a read past the file's end is caught.
    u8 *file = static_cast<u8 *>(malloc(size ? size : 1));
    if (!file) return 0;
    if (size) memcpy(file, data, size);
    MlCtx *ctx = ml_ctx_new();
    for (int i = 0; ctx && i < 3; i++) {
        for (int p : {i, (i + 1) % 3}) {
            ctx->why[0] = 0;
            MlTex t{};
            const int r = ml_texture_palette(ctx, file, size, i, p, &t);
            FUZZ_CHECK(r >= -1 && r <= 1, "result %d", r);
            if (r == 1) {
                FUZZ_CHECK(t.w >= 1 && t.w <= kMlSideMax && t.h >= 1 && t.h <= kMlSideMax, "%dx%d", t.w, t.h);
                FUZZ_CHECK(t.hash == ml_fnv(t.rgba, static_cast<size_t>(t.w) * t.h * 4), "hash");
                ml_drop(ctx, t.rgba);
            }
            FUZZ_CHECK((r == -1) == (ctx->why[0] != 0), "result %d with message \"%s\"", r, ctx->why);
        }
    }
    int w = 0;
    if (ml_entry_width(file, size, 0, &w)) FUZZ_CHECK(w >= 1, "width %d", w);
    ml_is_texture_file(file, size);
    ml_ctx_free(ctx);
    free(file);
    return 0;
}
