// The replay catalogue's readers of backend replies, without state: the replay record of a fetch
// and the GIF clip of a preview.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/core/types.h"
#include "port/signal/signal.h"

struct KrvQuelmReplay;

namespace krvonline {

constexpr int kQuelmSlots = 10;

// Strict base64 of whole 4-character groups (an equals sign fails too) into at most `size` bytes.
bool decodeQuelmInput(std::string_view text, u8 *out, size_t size);
// The reply of a fetch for `id`, checked and decoded into `out` (the HUD names are the caller's);
// false leaves `out` unspecified.
bool decodeQuelmReplay(const Sj &body, const std::string &id, KrvQuelmReplay &out);

// Leaves the elements a vector grows by unset (a preview's pixels are all written after).
template <class T>
struct Unset : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unset<U>;
    };
    Unset() = default;
    template <class U>
    Unset(const Unset<U> &) {}
    template <class U>
    void construct(U *p) {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
using PreviewPixels = std::vector<u16, Unset<u16>>;

// A preview clip as the slots keep it: 160 x 90 RGB565 frames and when each ends (ms from the
// start).
struct DecodedPreview {
    PreviewPixels frames;
    std::vector<u32> ends;
    bool padded = false;  // a small capture in the corner of a 128 x 72 screen, scaled from there
};
// The "gif" text of a preview reply: base64, the clip check, then every frame scaled.
bool decodeQuelmPreview(const std::string &text, DecodedPreview &out);
// Every clip through the image library's reader (tests compare it with the direct reading of
// whole opaque frames).
void QuelmPreviewLibraryOnlyForTest(bool on);
// The base64 reading of a preview's text (the same bytes and result as Base64Decode with the
// wire's limit).
bool QuelmClipBase64ForTest(const std::string &text, std::vector<u8> &gif);

}  // namespace krvonline
