// The stage replacement switch's parser. The first byte gives the count of added stages; the rest
// up to the first zero byte is the switch's text. Every stored pair must name two stages, no more
// than the limit may be stored, and the slots past the stored pairs stay untouched.
#include <string>

#include "fuzz_support.h"
#include "port/core/menu_phase.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size == 0) return 0;
    const int extra = data[0] % 30;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text = text.c_str();
    const int start = data[0] % 5;  // pairs already stored by an earlier entry
    int from[kPortStageReplaceMax + 1], to[kPortStageReplaceMax + 1];
    for (int i = 0; i <= kPortStageReplaceMax; i++) from[i] = to[i] = -7;
    int n = start;
    Port_ParseStageReplace(text.c_str(), extra, from, to, &n, kPortStageReplaceMax);
    FUZZ_CHECK(n >= start && n <= kPortStageReplaceMax, "%d pairs stored", n);
    for (int i = start; i < n; i++)
        FUZZ_CHECK(Port_IsStageId(from[i], extra) && Port_IsStageId(to[i], extra), "pair %d is %d=%d", i, from[i],
                   to[i]);
    for (int i = n; i <= kPortStageReplaceMax; i++)
        FUZZ_CHECK(from[i] == -7 && to[i] == -7, "slot %d past the stored pairs was written", i);
    return 0;
}
