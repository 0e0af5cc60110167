// The pipeline file (qor_pipelines.txt): any text yields at most the asked number of keys, each
// once, none with the bits no pipeline has, none already known, without bit 24 when the device
// has no stencil; and the keys written back as the file's lines read back the same.
#include <cstdio>
#include <string>
#include <unordered_set>

#include "fuzz_support.h"
#include "gs/backend/gs_vk.h"

namespace {
void Check(const char *text, size_t size, int stencil, const u32 *known, int knownCount, int max) {
    u32 out[kVkPipeMax];
    int n = GsVk_PipelineFileKeys(text, size, stencil, known, knownCount, out, max);
    FUZZ_CHECK(n >= 0 && n <= max, "%d keys for at most %d", n, max);
    std::string again;
    std::unordered_set<u32> seen(known, known + knownCount);
    for (int i = 0; i < n; i++) {
        FUZZ_CHECK(!(out[i] & kVkPipeBadBits), "key %08x has bits no pipeline has", out[i]);
        FUZZ_CHECK(stencil || !(out[i] & kPipeShadow), "key %08x keeps the stencil bit", out[i]);
        FUZZ_CHECK(seen.insert(out[i]).second, "key %08x twice or known", out[i]);
        char line[16];
        snprintf(line, sizeof line, "%08x\n", out[i]);
        again += line;
    }
    u32 back[kVkPipeMax];
    int m = GsVk_PipelineFileKeys(again.data(), again.size(), stencil, known, knownCount, back, max);
    FUZZ_CHECK(m == n, "%d keys written, %d read back", n, m);
    for (int i = 0; i < n; i++) FUZZ_CHECK(back[i] == out[i], "key %d: %08x read back as %08x", i, out[i], back[i]);
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    const u32 known[2] = {0x00010c00u, 0x01000005u};
    Check(text, size, 1, nullptr, 0, kVkPipeMax);
    Check(text, size, 0, known, 2, kVkPipeMax);
    Check(text, size, 1, known, 2, 3);
    return 0;
}
