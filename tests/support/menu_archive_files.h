// Menu archive files as the disc lays them out, for the menu-labels readers: indexed textures
// uploaded as PSMCT32 images (the swizzle writer), texture files, offset tables and archives.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gs/chip/gs_layout.h"
#include "byte_pair_file.h"

namespace mlfix {
constexpr uint32_t kPsmT8 = 19, kPsmT4 = 20;

struct Texture {
    uint32_t psm;
    int w, h;
    std::vector<uint8_t> index;     // w x h colour indices, row after row
    std::vector<uint32_t> palette;  // 16 or 256 colours in index order (R in the low byte)
};

// The transfer that puts an indexed texture at GS address 0: a PSMCT32 image of w x h with
// buffer width bw (pages per row), covering whole pages of the texture.
struct Upload {
    uint32_t w, h, bw;
    std::string bytes;
};

inline void Put32(std::string &s, uint32_t v) {
    for (int k = 0; k < 4; k++) s.push_back(static_cast<char>(v >> (8 * k)));
}
inline void Set32(std::string &s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) s[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
}
inline void Set64(std::string &s, size_t at, uint64_t v) {
    Set32(s, at, static_cast<uint32_t>(v));
    Set32(s, at + 4, static_cast<uint32_t>(v >> 32));
}

// Texture pages across and down: PSMT8 pages are 128 x 64 texels, PSMT4 pages 128 x 128.
inline uint32_t PagesX(const Texture &t) { return static_cast<uint32_t>((t.w + 127) / 128); }
inline uint32_t PagesY(const Texture &t) {
    const int ph = t.psm == kPsmT8 ? 64 : 128;
    return static_cast<uint32_t>((t.h + ph - 1) / ph);
}

// Places the indices with the chip's own addressing, then reads the same memory back as the
// PSMCT32 image that uploads it.
inline Upload SwizzleCt32(const Texture &t) {
    std::vector<uint32_t> mem(1u << 18, 0);
    const uint32_t px = PagesX(t), py = PagesY(t);
    const uint32_t psm = t.psm == kPsmT8 ? kPsmT8 : kPsmT4;
    for (int y = 0; y < t.h; y++)
        for (int x = 0; x < t.w; x++) {
            const gs_layout::Loc l = gs_layout::Locate(0, px * 2, psm, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            uint32_t &word = mem[l.word & ((1u << 18) - 1)];
            word = (word & ~(l.mask << l.shift)) | (t.index[static_cast<size_t>(y) * t.w + x] & l.mask) << l.shift;
        }
    Upload up{64 * px, 32 * py, px, {}};
    for (uint32_t y = 0; y < up.h; y++)
        for (uint32_t x = 0; x < up.w; x++) Put32(up.bytes, mem[gs_layout::Locate(0, px, 0, x, y).word]);
    return up;
}

// CSM1 palette order: bits 3 and 4 of a PSMT8 index exchanged.
inline uint32_t Csm1(uint32_t k) { return (k & ~0x18u) | (k & 8) << 1 | (k & 16) >> 1; }

inline uint64_t Tex0(const Texture &t) {
    uint32_t tw = 0, th = 0;
    while ((1 << tw) < t.w) tw++;
    while ((1 << th) < t.h) th++;
    return static_cast<uint64_t>(PagesX(t) * 2) << 14 | static_cast<uint64_t>(t.psm) << 20 |
           static_cast<uint64_t>(tw) << 26 | static_cast<uint64_t>(th) << 30;
}

// A texture file: count, table index 2, one 16-word entry per texture, then each texture's pixel
// and colour blocks (96-byte transfer head first).
inline std::string TextureFile(const std::vector<Texture> &textures) {
    const uint32_t table = 2;
    std::string f;
    Put32(f, static_cast<uint32_t>(textures.size()));
    Put32(f, table);
    f.resize((table + 16 * textures.size()) * 4, 0);
    for (size_t i = 0; i < textures.size(); i++) {
        const Texture &t = textures[i];
        const Upload up = SwizzleCt32(t);
        const size_t entry = (table + 16 * i) * 4;
        const size_t pix = f.size();
        f.resize(pix + 96, 0);
        Set64(f, pix + 48, static_cast<uint64_t>(up.h) << 32 | up.w);
        f += up.bytes;
        const size_t col = f.size();
        f.resize(col + 96, 0);
        const uint32_t n = t.psm == kPsmT8 ? 256 : 16;
        std::vector<uint32_t> stored(n, 0);
        for (uint32_t k = 0; k < n && k < t.palette.size(); k++) stored[t.psm == kPsmT8 ? Csm1(k) : k] = t.palette[k];
        for (uint32_t c : stored) Put32(f, c);
        Set32(f, entry, static_cast<uint32_t>(pix / 4));
        Set32(f, entry + 4, static_cast<uint32_t>(col / 4));
        Set32(f, entry + 24, up.bw);
        Set64(f, entry + 48, Tex0(t));
    }
    return f;
}

// An offset table: the count, one offset per part and the end, then the parts (4-byte aligned).
inline std::string Table(const std::vector<std::string> &parts) {
    std::string out;
    Put32(out, static_cast<uint32_t>(parts.size()));
    const size_t head = (parts.size() + 2) * 4;
    out.resize(head, 0);
    for (size_t i = 0; i < parts.size(); i++) {
        Set32(out, (i + 1) * 4, static_cast<uint32_t>(out.size()));
        out += parts[i];
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    Set32(out, (parts.size() + 1) * 4, static_cast<uint32_t>(out.size()));
    return out;
}

// A menu archive: a table of screens, each byte-pair packed (stored blocks) unless `raw`.
inline std::string Archive(const std::vector<std::string> &screens, bool raw) {
    std::vector<std::string> parts;
    for (const std::string &s : screens) parts.push_back(raw ? s : Test_StoredBytePairs(s));
    return Table(parts);
}

// Writes `bytes` padded with zeros to `size` (0: as they are); false when it cannot.
inline bool WriteFile(const std::string &path, std::string bytes, size_t size = 0) {
    if (size) bytes.resize(size, 0);
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    return fclose(fp) == 0 && ok;
}

// A texture of w x h whose indices and colours follow from `seed`.
inline Texture Pattern(uint32_t psm, int w, int h, uint32_t seed) {
    Texture t{psm, w, h, {}, {}};
    const uint32_t n = psm == kPsmT8 ? 256 : 16;
    for (int i = 0; i < w * h; i++) t.index.push_back(static_cast<uint8_t>((i * 7 + seed + i / w * 3) % n));
    for (uint32_t k = 0; k < n; k++) t.palette.push_back(((k * 0x010305u + seed * 0x0F0E0Du) & 0xFFFFFFu) | 0x80000000u);
    return t;
}

// The RGBA bytes a texture decodes to.
inline std::vector<uint8_t> Rgba(const Texture &t) {
    std::vector<uint8_t> out;
    for (uint8_t k : t.index)
        for (int b = 0; b < 4; b++) out.push_back(static_cast<uint8_t>(t.palette[k] >> (8 * b)));
    return out;
}
}  // namespace mlfix
