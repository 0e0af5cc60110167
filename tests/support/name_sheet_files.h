// Name lettering as the select screens' sheets hold it: texts lettered with DejaVu Sans in a fill
// gradient over an outline (console alpha), strips of 64 or 32 rows in 512 x 256 sheets, and the
// texture entries with their upload packets that hand a sheet over (8-bit, swizzled, CSM1 palette).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gfx/tex.h"
#include "menu_archive_files.h"
#include "menutext/font_face.h"

namespace nffix {
constexpr int kW = 512, kSheetH = 256;
constexpr uint8_t kOutline[3] = {20, 16, 60};
// Fill colours change every 8 rows; blends with the outline come in 4 steps, so a sheet stays
// within one 256-colour palette.
constexpr int kRampStep = 8, kBlendSteps = 4;

inline const char *DejaVuPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

struct Face {
    FontFace f{};
    bool ok = false;
    Face() {
        std::ifstream in(DejaVuPath(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.empty()) return;
        auto *data = static_cast<unsigned char *>(calloc(bytes.size() + kFontDataPad, 1));
        memcpy(data, bytes.data(), bytes.size());
        ok = FontFace_CheckBytes(&f, data, static_cast<int>(bytes.size())) == nullptr;
        if (!ok) free(data);
    }
    ~Face() {
        if (ok) FontFace_Close(&f);
    }
};

inline void Ramp(int y, uint8_t out[3]) {
    const int band = y / kRampStep;
    out[0] = static_cast<uint8_t>(std::min(255, 150 + 12 * band));
    out[1] = static_cast<uint8_t>(std::min(255, 230 - 10 * band));
    out[2] = static_cast<uint8_t>(std::min(255, 90 + 8 * band));
}

// Coverage (0..255) of a text: letters `tracking` pixels apart beyond their advance, the first
// one's pen at x0, capitals `cap` rows high standing on row `base`.
inline std::vector<uint8_t> Coverage(const Face &face, const std::string &text, int H, int x0, int cap, int base,
                                     int tracking) {
    std::vector<uint8_t> cov(static_cast<size_t>(kW) * H, 0);
    const float scale = static_cast<float>(cap) / static_cast<float>(face.f.capUnits);
    float pen = static_cast<float>(x0);
    for (size_t i = 0; i < text.size();) {
        unsigned c = static_cast<uint8_t>(text[i++]);
        if (c >= 0xC0) {  // two-byte UTF-8 is all the fixtures use
            c = (c & 31) << 6 | (static_cast<uint8_t>(text[i++]) & 63);
        }
        const int g = FontFace_Glyph(&face.f, c);
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&face.f.info, g, &adv, &lsb);
        if (c != ' ') {
            int w = 0, h = 0, ox = 0, oy = 0;
            unsigned char *bmp = FontFace_Bitmap(&face.f, g, scale, scale, 0, 0, &w, &h, &ox, &oy);
            const int px = static_cast<int>(pen);
            for (int y = 0; bmp && y < h; y++)
                for (int x = 0; x < w; x++) {
                    const int cx = px + ox + x, cy = base + oy + y;
                    if (cx < 0 || cy < 0 || cx >= kW || cy >= H) continue;
                    uint8_t &d = cov[static_cast<size_t>(cy) * kW + cx];
                    d = std::max(d, bmp[y * w + x]);
                }
            free(bmp);
        }
        pen += static_cast<float>(adv) * scale + static_cast<float>(tracking);
    }
    return cov;
}

// A strip (kW x H RGBA, console alpha) lettered from a coverage: the fill where covered (blended
// towards the outline at the edges), the outline within 2 pixels of the fill.
inline std::vector<uint8_t> Letter(const std::vector<uint8_t> &cov, int H) {
    std::vector<uint8_t> px(static_cast<size_t>(kW) * H * 4, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < kW; x++) {
            uint8_t *d = &px[4 * (static_cast<size_t>(y) * kW + x)];
            const int c = cov[static_cast<size_t>(y) * kW + x];
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; dy++)
                for (int dx = -2; dx <= 2 && !near; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < kW && ny < H && cov[static_cast<size_t>(ny) * kW + nx] > 0;
                }
            if (!near) continue;
            uint8_t fill[3];
            Ramp(y, fill);
            const int step = (c * kBlendSteps + 127) / 255;  // 0 outline .. 4 full fill
            for (int k = 0; k < 3; k++) d[k] = static_cast<uint8_t>(kOutline[k] + (fill[k] - kOutline[k]) * step / kBlendSteps);
            d[3] = 128;
        }
    return px;
}

inline std::vector<uint8_t> Strip(const Face &face, const std::string &text, int H, int tracking = 2) {
    const int cap = H == 64 ? 30 : 15, base = H == 64 ? 44 : 23;
    return Letter(Coverage(face, text, H, H == 64 ? 40 : 24, cap, base, tracking), H);
}

// Sheets of kW x 256 holding the strips one under the other.
inline std::vector<std::vector<uint8_t>> Sheets(const std::vector<std::vector<uint8_t>> &strips, int H, int sheets) {
    const int per = kSheetH / H;
    std::vector<std::vector<uint8_t>> out(static_cast<size_t>(sheets), std::vector<uint8_t>(kW * kSheetH * 4, 0));
    for (size_t r = 0; r < strips.size() && r / per < out.size(); r++)
        memcpy(out[r / per].data() + (r % per) * H * kW * 4, strips[r].data(), strips[r].size());
    return out;
}

// One sheet as the select screen holds it: its texture entry and its two upload packets.
struct Entry {
    TexEntry e;
    std::string pix, clut;
};

// An RGBA sheet (at most 256 distinct colours) as an 8-bit texture.
inline bool Indexed(const std::vector<uint8_t> &rgba, mlfix::Texture *out) {
    mlfix::Texture &t = *out;
    t = mlfix::Texture{mlfix::kPsmT8, kW, static_cast<int>(rgba.size() / (4 * kW)), {}, {}};
    std::map<uint32_t, uint8_t> index;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        uint32_t c;
        memcpy(&c, &rgba[i], 4);
        auto it = index.find(c);
        if (it == index.end()) {
            if (index.size() == 256) return false;
            it = index.emplace(c, static_cast<uint8_t>(index.size())).first;
            t.palette.push_back(c);
        }
        t.index.push_back(it->second);
    }
    t.palette.resize(256, 0);
    return true;
}

// Builds the entry of an RGBA sheet (at most 256 distinct colours).
inline bool Encode(const std::vector<uint8_t> &rgba, Entry *out) {
    mlfix::Texture t;
    if (!Indexed(rgba, &t)) return false;
    const mlfix::Upload up = mlfix::SwizzleCt32(t);
    out->pix.assign(96, '\0');
    mlfix::Set64(out->pix, 48, static_cast<uint64_t>(up.h) << 32 | up.w);
    mlfix::Set64(out->pix, 56, 0x52);
    mlfix::Set64(out->pix, 80, 8192ull | 2ull << 58);
    out->pix += up.bytes;
    out->pix.resize(0x20080, '\0');
    out->clut.assign(96, '\0');
    mlfix::Set64(out->clut, 48, 16ull << 32 | 16);
    mlfix::Set64(out->clut, 56, 0x52);
    mlfix::Set64(out->clut, 80, 64ull | 2ull << 58);
    for (uint32_t k = 0; k < 256; k++) mlfix::Put32(out->clut, t.palette[mlfix::Csm1(k)]);
    out->clut.resize(0x480, '\0');
    out->e = TexEntry{};
    out->e.pixSize = 0x20080;
    out->e.clutSize = 0x480;
    out->e.pixBlt = 4;
    out->e.tex0 = 8ull << 14 | 0x13ull << 20 | 9ull << 26 | 8ull << 30;
    return true;
}
}  // namespace nffix
