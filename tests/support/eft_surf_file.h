// Stage surface data for tests and fuzz seeds: stage pack entry 13 (the 64-byte parameter block,
// then the surface file: header, textures, meshes, triangles and the textures' upload streams)
// and the lit set's texture file of entry 10, whose palettes hold normals.
#pragma once
#include <cstring>
#include <vector>

#include "port/core/types.h"
#include "eft_files.h"

struct SurfBuildVtx {
    float pos[3];
    float st[2];
    float color[4];  // 0..128
};
struct SurfBuildMesh {
    s32 tex = 0;
    s32 flags = 0;
    float du = 0, dv = 0, u = 0, v = 0;
    s32 zBias = 0;
    float boxMin[3] = {-1000, -1000, -1000}, boxMax[3] = {1000, 1000, 1000}, center[3] = {0, 0, 0};
    std::vector<SurfBuildVtx> tris;  // three a triangle
};

struct SurfBuild {
    float colorA[4] = {128, 128, 128, 128};
    float colorB[4] = {16, 16, 16, 0};
    float lightDir[4] = {0, -1, 0, 1};
    float specular = 1;
    s32 animSpeed = 30;
    float fadeDist = 0;
    s32 version = 4;
    // Texture k of the file is 16 x 16, every texel index 1, palette colour colours[k].
    std::vector<u32> colours = {0x80FFFFFFu};
    std::vector<SurfBuildMesh> meshes;

    // A square of two triangles at height y from (x0, z0) to (x1, z1), colour (r, g, b, a).
    static std::vector<SurfBuildVtx> Square(float x0, float z0, float x1, float z1, float y, float a = 128) {
        const SurfBuildVtx p[4] = {{{x0, y, z0}, {0, 0}, {128, 128, 128, a}},
                                   {{x1, y, z0}, {1, 0}, {128, 128, 128, a}},
                                   {{x1, y, z1}, {1, 1}, {128, 128, 128, a}},
                                   {{x0, y, z1}, {0, 1}, {128, 128, 128, a}}};
        return {p[0], p[1], p[2], p[0], p[2], p[3]};
    }

    std::vector<u8> Build() const {
        using namespace eft_tex_file;
        const u32 param = 64, head = 32, texs = head, nt = static_cast<u32>(colours.size());
        const u32 meshes0 = texs + 64 * nt, nm = static_cast<u32>(meshes.size());
        u32 at = meshes0 + 96 * nm;
        std::vector<u32> trisAt;
        for (const SurfBuildMesh &m : meshes) {
            trisAt.push_back(at);
            at += 48 * static_cast<u32>(m.tris.size());
        }
        const u32 imgBytes = StreamQw(kImageQw) * 16, clutBytes = StreamQw(kClutQw) * 16;
        const u32 streams = (at + 15) & ~15u;
        std::vector<u8> f(param + streams + nt * (imgBytes + clutBytes), 0);
        auto w32 = [&](u32 o, u32 v) { memcpy(&f[param + o], &v, 4); };
        auto wf = [&](u32 o, float v) { memcpy(&f[param + o], &v, 4); };
        memcpy(&f[0], colorA, 16);
        memcpy(&f[16], colorB, 16);
        memcpy(&f[32], lightDir, 16);
        memcpy(&f[48], &specular, 4);
        memcpy(&f[52], &animSpeed, 4);
        memcpy(&f[56], &fadeDist, 4);
        w32(4, static_cast<u32>(version));
        w32(12, head);
        w32(16, nt);
        w32(20, texs);
        w32(24, nm);
        w32(28, meshes0);
        for (u32 k = 0; k < nt; k++) {
            const u32 e = texs + 64 * k, img = streams + k * (imgBytes + clutBytes), clut = img + imgBytes;
            w32(e, img), w32(e + 4, clut), w32(e + 8, imgBytes), w32(e + 12, clutBytes);
            w32(e + 16, 1), w32(e + 20, 4), w32(e + 24, 2 | 0x13u << 8), w32(e + 28, 1);
            const u64 tex0 = 2ull << 14 | 0x13ull << 20 | 4ull << 26 | 4ull << 30 | 1ull << 61;
            memcpy(&f[param + e + 48], &tex0, 8);
            u8 px[kSide * kSide];
            memset(px, 1, sizeof px);
            u32 pal[256];
            for (u32 &c : pal) c = colours[k];
            PutStream(reinterpret_cast<u32 *>(&f[param + img]), kImageQw, kSide, px);
            PutStream(reinterpret_cast<u32 *>(&f[param + clut]), kClutQw, kSide, pal);
        }
        for (u32 i = 0; i < nm; i++) {
            const SurfBuildMesh &m = meshes[i];
            const u32 o = meshes0 + 96 * i;
            w32(o, static_cast<u32>(m.tex));
            w32(o + 4, static_cast<u32>(m.tris.size() / 3));
            w32(o + 8, trisAt[i]);
            wf(o + 12, m.du), wf(o + 16, m.dv), wf(o + 20, m.u), wf(o + 24, m.v);
            w32(o + 28, static_cast<u32>(m.zBias));
            w32(o + 32, static_cast<u32>(m.flags));
            for (int k = 0; k < 3; k++)
                wf(o + 48 + 4 * k, m.boxMin[k]), wf(o + 64 + 4 * k, m.boxMax[k]), wf(o + 80 + 4 * k, m.center[k]);
            wf(o + 60, 1), wf(o + 76, 1), wf(o + 92, 1);
            for (size_t v = 0; v < m.tris.size(); v++) {
                const u32 p = trisAt[i] + 48 * static_cast<u32>(v);
                const SurfBuildVtx &x = m.tris[v];
                wf(p, x.pos[0]), wf(p + 4, x.pos[1]), wf(p + 8, x.pos[2]), wf(p + 12, 1);
                wf(p + 16, x.st[0]), wf(p + 20, x.st[1]), wf(p + 24, 1), wf(p + 28, 1);
                for (int k = 0; k < 4; k++) wf(p + 32 + 4 * k, x.color[k]);
            }
        }
        return f;
    }
};

// The lit set of entry 10: `frames` normal images then the four targets. Every entry of frame k's
// palette holds the normal (0, -1, 0) tilted by k along x (so frames differ); the targets' palettes
// start grey.
inline std::vector<u8> SurfLitTextures(u32 frames) {
    return EftTexFile(
        frames + 4, [](u32, u32 x, u32) { return x & 7; },
        [frames](u32 k, u32) -> u32 {
            if (k >= frames) return 0x80808080u;
            const u32 nx = 128 + 8 * k, ny = 128 - 120, nz = 128;
            return nx | ny << 8 | nz << 16 | 0x80u << 24;
        });
}
