// The block walk of a GIF file that every reader of pictures from outside does before anything
// decodes them: the colour tables, extensions and image descriptors after the 13-byte screen
// header, every length checked against the bytes there are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace krvonline {

// One block as the walk meets it: an extension (`label`, at the label byte) or an image
// (descriptor fields, at the descriptor's first byte after 0x2C).
struct GifBlockView {
    bool image;
    size_t at;
    uint8_t label;
    unsigned left, top, width, height;
    uint8_t flags, codeSize;
};

// Walks the blocks of `d` up to its trailer, calling visit(block) for each (false refuses the
// file). True when the trailer was reached with every length inside the bytes; *end is then the
// offset after the trailer.
template <class Visit>
bool WalkGif(const uint8_t *d, size_t size, Visit &&visit, size_t *end = nullptr) {
    if (!d || size < 13) return false;
    size_t pos = 13;
    auto table = [&](uint8_t flags) {
        if (!(flags & 0x80)) return true;
        const size_t bytes = 3u << ((flags & 7) + 1);
        if (bytes > size - pos) return false;
        pos += bytes;
        return true;
    };
    auto subBlocks = [&] {
        for (;;) {
            if (pos >= size) return false;
            const size_t n = d[pos++];
            if (n == 0) return true;
            if (n > size - pos) return false;
            pos += n;
        }
    };
    if (!table(d[10])) return false;
    while (pos < size) {
        const uint8_t block = d[pos++];
        if (block == 0x3B) {
            if (end) *end = pos;
            return true;
        }
        GifBlockView v{};
        if (block == 0x21) {
            if (pos >= size) return false;
            v.at = pos;
            v.label = d[pos++];
            if (!visit(static_cast<const GifBlockView &>(v)) || !subBlocks()) return false;
        } else if (block == 0x2C) {
            if (size - pos < 9) return false;
            v.image = true;
            v.at = pos;
            v.left = d[pos] | d[pos + 1] << 8, v.top = d[pos + 2] | d[pos + 3] << 8;
            v.width = d[pos + 4] | d[pos + 5] << 8, v.height = d[pos + 6] | d[pos + 7] << 8;
            v.flags = d[pos + 8];
            pos += 9;
            if (!table(v.flags) || pos >= size) return false;
            v.codeSize = d[pos++];
            if (!visit(static_cast<const GifBlockView &>(v)) || !subBlocks()) return false;
        } else {
            return false;
        }
    }
    return false;
}

// The image library's GIF reader restores "to previous" from before its own buffer: frames that
// ask for that disposal are shown as "do not dispose" instead. Changes the caller's copy, which
// must have passed a walk.
inline void TameGifDisposals(std::vector<uint8_t> &gif) {
    uint8_t *d = gif.data();
    WalkGif(d, gif.size(), [&](const GifBlockView &b) {
        if (!b.image && b.label == 0xF9 && b.at + 2 < gif.size() && d[b.at + 1] >= 1 && ((d[b.at + 2] >> 2) & 7) == 3)
            d[b.at + 2] = static_cast<uint8_t>((d[b.at + 2] & ~0x1C) | 0x04);
        return true;
    });
}

}  // namespace krvonline
