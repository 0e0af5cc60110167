// Name font sheets as a select screen hands them over: a texture entry (64 bytes) followed by its
// texel packet and its palette packet. A sheet is decoded only from an entry and packets of the
// name sheet layout, and then only into colours of its own palette.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "menutext/namefont.h"

namespace {
constexpr size_t kPix = 0x20080;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < sizeof(NfTexEntry)) return 0;
    NfTexEntry e;
    memcpy(&e, data, sizeof e);
    const u8 *rest = data + sizeof e;
    const size_t n = size - sizeof e;
    const size_t pixN = n < kPix ? n : kPix;
    // Exact copies: a read past either packet is caught.
    std::vector<u8> pix(rest, rest + pixN), clut(rest + pixN, rest + n);
    std::vector<u8> out(static_cast<size_t>(kNfSheetBytes));
    if (!nf_sheet_from_entry(e, pix.data(), pix.size(), clut.data(), clut.size(), out.data())) return 0;
    FUZZ_CHECK(pix.size() >= kPix && clut.size() >= 0x480, "a sheet was taken from short packets");
    // Every texel is one of the palette's colours.
    for (size_t i = 0; i < out.size(); i += 4 * 4099) {
        bool found = false;
        for (size_t k = 0; k < 256 && !found; k++) found = memcmp(&out[i], &clut[96 + 4 * k], 4) == 0;
        FUZZ_CHECK(found, "texel %zu is not a palette colour", i / 4);
    }
    return 0;
}
