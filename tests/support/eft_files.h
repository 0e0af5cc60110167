// Effect data for tests and fuzz seeds. Texture files: 8-bit indexed 16 x 16 images with a
// 256-colour palette each, their transfer data the ready VIF/GIF stream an upload reference sends
// (DIRECT, TRXPOS/TRXREG/TRXDIR, an IMAGE tag and the pixels). Mesh data: groups of triangles
// over a vertex table.
#pragma once
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "port/core/types.h"

namespace eft_tex_file {
constexpr u32 kSide = 16;
constexpr u32 kImageQw = kSide * kSide / 16;  // 16
constexpr u32 kClutQw = 256 * 4 / 16;         // 64
// One transfer: DIRECT header, A+D tag, 3 writes, IMAGE tag, data.
constexpr u32 StreamQw(u32 dataQw) { return 1 + 1 + 3 + 1 + dataQw; }

inline void PutStream(u32 *w, u32 dataQw, u32 width, const void *data) {
    u64 *d = reinterpret_cast<u64 *>(w);
    w[0] = w[1] = w[2] = 0;
    w[3] = 0x50000000u | (StreamQw(dataQw) - 1);
    d[2] = 3 | 1ull << 60;  // NLOOP 3, PACKED, one A+D register
    d[3] = 0xE;
    d[4] = 0;  // TRXPOS: source and destination (0, 0)
    d[5] = 0x51;
    d[6] = static_cast<u64>(width) | static_cast<u64>(width) << 32;  // TRXREG: width x width
    d[7] = 0x52;
    d[8] = 0;  // TRXDIR: host to local
    d[9] = 0x53;
    d[10] = dataQw | 1ull << 15 | 2ull << 58;  // IMAGE, EOP
    d[11] = 0;
    memcpy(&d[12], data, dataQw * 16);
}
}  // namespace eft_tex_file

// n images: image k's texel (x, y) is index pick(k, x, y) (0..7); palette entry i of image k is
// colour(k, i) (RGBA8). The TEX0 stored for each: TBW 2, PSMT8, 16 x 16, CT32 palette, CLD 1.
template <class Pick, class Colour>
std::vector<u8> EftTexFile(u32 n, Pick pick, Colour colour) {
    using namespace eft_tex_file;
    const u32 head = 32, entries = head, streams = entries + 64 * n;
    const u32 imgBytes = StreamQw(kImageQw) * 16, clutBytes = StreamQw(kClutQw) * 16;
    std::vector<u8> f(streams + n * (imgBytes + clutBytes), 0);
    auto w32 = [&](u32 at, u32 v) { memcpy(&f[at], &v, 4); };
    w32(0, n);
    w32(4, entries / 4);
    for (u32 k = 0; k < n; k++) {
        u32 e = entries + 64 * k, img = streams + k * (imgBytes + clutBytes), clut = img + imgBytes;
        w32(e + 0, img / 4);
        w32(e + 4, clut / 4);
        w32(e + 8, imgBytes);
        w32(e + 12, clutBytes);
        w32(e + 16, 1);               // blocks the image takes
        w32(e + 20, 4);               // and the palette
        w32(e + 24, 2 | 0x13u << 8);  // DBW 2, PSMT8
        w32(e + 28, 1 | 0x00u << 8);  // DBW 1, PSMCT32
        u64 tex0 = 2ull << 14 | 0x13ull << 20 | 4ull << 26 | 4ull << 30 | 1ull << 61;
        memcpy(&f[e + 48], &tex0, 8);
        u8 px[kSide * kSide];
        for (u32 y = 0; y < kSide; y++)
            for (u32 x = 0; x < kSide; x++) px[y * kSide + x] = static_cast<u8>(pick(k, x, y));
        u32 pal[256];
        for (u32 i = 0; i < 256; i++) pal[i] = colour(k, i);
        PutStream(reinterpret_cast<u32 *>(&f[img]), kImageQw, kSide, px);
        PutStream(reinterpret_cast<u32 *>(&f[clut]), kClutQw, kSide, pal);
    }
    return f;
}

// Mesh data: `verts` as (x, y, z) world points with colour 128 and texture (0, 0); `tris` as
// (v0, v1, v2, texture index); one group per entry of `groups` (first triangle, count).
struct EftMeshBytesVtx {
    float x, y, z;
};
inline std::vector<u8> EftMeshBytes(const std::vector<EftMeshBytesVtx> &verts,
                                    const std::vector<std::array<s32, 4>> &tris,
                                    const std::vector<std::pair<s32, s32>> &groups) {
    u32 trisOfs = 16 + 16 * static_cast<u32>(groups.size());
    u32 vtxOfs = (trisOfs + 16 * static_cast<u32>(tris.size()) + 15) & ~15u;
    std::vector<u8> f(vtxOfs + 48 * verts.size(), 0);
    auto w32 = [&](size_t at, u32 v) { memcpy(&f[at], &v, 4); };
    auto wf = [&](size_t at, float v) { memcpy(&f[at], &v, 4); };
    w32(4, static_cast<u32>(groups.size()));
    w32(8, trisOfs);
    w32(12, vtxOfs);
    for (size_t i = 0; i < groups.size(); i++) {
        w32(16 + 16 * i, static_cast<u32>(groups[i].second));
        w32(24 + 16 * i, static_cast<u32>(groups[i].first));
    }
    for (size_t i = 0; i < tris.size(); i++)
        for (int j = 0; j < 4; j++) w32(trisOfs + 16 * i + 4 * j, static_cast<u32>(tris[i][j]));
    for (size_t i = 0; i < verts.size(); i++) {
        size_t v = vtxOfs + 48 * i;
        wf(v, verts[i].x);
        wf(v + 4, verts[i].y);
        wf(v + 8, verts[i].z);
        wf(v + 12, 1.0f);
        for (int j = 0; j < 4; j++) wf(v + 16 + 4 * j, 128.0f);
    }
    return f;
}
