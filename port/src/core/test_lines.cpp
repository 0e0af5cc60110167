// Registered test lines go out through one call, so each keeps its stream wherever it is printed.
#include "port/core/test_lines.h"

#include "port/core/registry_names.h"

#include <cstdarg>
#include <cstdio>

namespace {
// One whole line each, and no two alike: a test that greps a line finds the one place printing it.
constexpr bool ValidRegistry() {
    for (int i = 0; i < kTestLineCount; i++) {
        const char *t = kTestLines[i].text;
        int n = 0;
        while (t[n]) n++;
        if (n < 2 || t[n - 1] != '\n') return false;
        for (int k = 0; k < n - 1; k++)
            if (t[k] == '\n') return false;
        for (int j = 0; j < i; j++)
            if (Registry_SameName(t, kTestLines[j].text)) return false;
    }
    return true;
}
static_assert(ValidRegistry(), "port/core/test_lines.inc: a text repeats, is empty, or is not exactly one line");
}  // namespace

void Port_TestLinePrint(TestLine id, const char *fmt, ...) {
    const int i = static_cast<int>(id);
    FILE *out = i >= 0 && i < kTestLineCount && kTestLines[i].stream == TestStream::Out ? stdout : stderr;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(out, fmt, ap);
    va_end(ap);
}
