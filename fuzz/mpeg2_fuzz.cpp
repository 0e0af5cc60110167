// The movie decoder over a whole movie file as it comes from the data folder: program stream
// packets, headers, extensions and slices. Properties: sizes stay within 12 bits; every picture
// is opaque; decoding the same bytes again gives the same pictures (nothing outside the data is
// read).
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "port/movie/mpeg2.h"

namespace {
constexpr size_t kBuf = 640 * 480 * 4;
constexpr int kMaxPictures = 12;
u8 sRgba[kBuf];

u64 Run(const u8 *data, size_t size, int *pictures) {
    Mpeg2 *m = Mpeg2_OpenMemory(data, size);
    u64 h = 1469598103934665603ull;
    int n = 0;
    for (; n < kMaxPictures && Mpeg2_Next(m, sRgba, kBuf); n++) {
        int w = Mpeg2_Width(m), ht = Mpeg2_Height(m);
        FUZZ_CHECK(w > 0 && w <= 1920 && ht > 0 && ht <= 1152, "size %d x %d", w, ht);
        size_t bytes = static_cast<size_t>(w) * ht * 4;
        for (size_t i = 0; i < bytes; i++) {
            if (i % 4 == 3) FUZZ_CHECK(sRgba[i] == 255, "alpha %d at %zu", sRgba[i], i);
            h = (h ^ sRgba[i]) * 1099511628211ull;
        }
        h = (h ^ static_cast<u64>(n)) * 1099511628211ull;
    }
    Mpeg2_Close(m);
    *pictures = n;
    return h;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    // A copy of exactly the input's size, so a read past it is caught.
    std::vector<u8> copy(data, data + size);
    int pictures, again;
    u64 first = Run(copy.data(), copy.size(), &pictures);
    FUZZ_CHECK(pictures <= kMaxPictures, "%d pictures", pictures);
    if (pictures) FUZZ_CHECK(Run(copy.data(), copy.size(), &again) == first && again == pictures,
                             "the same stream decoded twice differs");
    return 0;
}
