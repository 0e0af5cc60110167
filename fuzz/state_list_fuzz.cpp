// The region list of memory snapshots: a malformed line ends the reading and nothing more; every
// region taken lies inside the given bounds, and no more regions are taken than asked for.
#include "fuzz_support.h"
#include "port/netplay/state.h"

namespace {
constexpr u64 kLo = 0x1000, kHi = 0x200000;
constexpr int kMax = 62;
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    StateRegion out[kMax + 1];
    out[kMax] = {0xDEAD, 0xBEEF};
    StateListScan scan;
    const int n = State_ScanList(reinterpret_cast<const char *>(data), size, 0xaa, 0xbb, kLo, kHi, out, kMax, &scan);
    FUZZ_CHECK(n >= 0 && n <= kMax && n == scan.regions, "%d regions taken", n);
    FUZZ_CHECK(out[kMax].at == 0xDEAD && out[kMax].bytes == 0xBEEF, "a region was written past the end");
    for (int i = 0; i < n; i++) {
        FUZZ_CHECK(out[i].at >= kLo && out[i].bytes > 0 && out[i].bytes <= kHi - out[i].at,
                   "region %llx+%llx leaves the bounds", static_cast<unsigned long long>(out[i].at),
                   static_cast<unsigned long long>(out[i].bytes));
    }
    FUZZ_CHECK(!scan.markersMatch || (scan.sawResim && scan.sawBlanks), "markers matched without both lines");
    return 0;
}
