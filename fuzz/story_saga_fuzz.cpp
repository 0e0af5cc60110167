// The saga file's episode descriptions as the episode menu and the outro read them. Input: one
// byte saga number, then the description block. Properties: a block the reader takes gives
// itemMax + 1 records whose line counts are 0..6 (so every narration delay read is inside
// `delay`), lines and delays never negative; a refused block writes nothing.
#include <cstring>

#include "fuzz_support.h"
#include "menu/story/story.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const s32 saga = static_cast<s8>(data[0]) % 10;
    ModeMenuDescr out[kHistMaxEpisodes + 2];
    std::memset(out, 0x5A, sizeof out);
    const int n = HistSaga_ReadDescr(data + 1, static_cast<u32>(size - 1), saga, out, kHistMaxEpisodes + 1);
    if (n == 0) {
        const u8 *b = reinterpret_cast<const u8 *>(out);
        for (size_t k = 0; k < sizeof out; k++) FUZZ_CHECK(b[k] == 0x5A, "a refused block writes nothing");
        return 0;
    }
    FUZZ_CHECK(n == Hist_EpisodeCount(saga) + 1, "one record per episode and the ending (%d)", n);
    for (int k = 0; k < n; k++) {
        const ModeMenuDescr &d = out[k];
        FUZZ_CHECK(d.count >= 0 && d.count <= kDescrMaxLines, "narration lines 0..6 (%d)", d.count);
        FUZZ_CHECK(d.line >= 0, "first line not negative");
        for (int l = 0; l < d.count; l++) FUZZ_CHECK(d.delay[l] >= 0, "delay not negative");
    }
    FUZZ_CHECK(out[n].count == 0x5A5A5A5A, "nothing past the records");
    return 0;
}
