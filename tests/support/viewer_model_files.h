// A fighter model package that the whole program draws without the console's vertex programs:
// one mesh record on node 1 with an empty vertex chain, and a closed box of seam triangles
// (sent by the game as plain GS triangles) textured from one 64 x 64 32-bit texture of a single
// bright colour. Entry 2 is the model file, entry 11 its texture file.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "port/core/types.h"
#include "support/btl_obj_files.h"

namespace viewermodel {

constexpr u32 kTexel = 0x8000C0FFu;  // alpha 0x80 (opaque on the GS), red 0xFF, green 0xC0
constexpr int kTexSide = 64;

inline void PutF(std::vector<u32> &w, size_t at, float v) { memcpy(&w[at], &v, 4); }

// The texture file: one entry whose texel block is its own VIF/GIF upload (the object draw sends
// the block by reference after naming its destination).
inline std::vector<u32> TextureWords() {
    const u32 pixelQw = kTexSide * kTexSide * 4 / 16;
    const u32 blockQw = 6 + pixelQw;
    std::vector<u32> w(24 + 4 * blockQw, 0);
    w[0] = 1, w[1] = 8;  // one entry, table at word 8
    u32 *e = &w[8];
    e[0] = 24;               // texel block (words)
    e[2] = blockQw * 16;     // its bytes
    e[4] = 16;               // pages it takes
    e[6] = 1;                // width 64 pixels, 32-bit texels
    e[11] = 0 | 128u << 8;   // slot 0, alpha 128
    const u64 tex0 = 1ull << 14 | 6ull << 26 | 6ull << 30;
    memcpy(&e[12], &tex0, 8);
    u32 *b = &w[24];
    b[3] = 0x50000000u | (blockQw - 1);  // VIF DIRECT: the GIF packets that follow
    const u64 ad[] = {3 | 1ull << 60, 0xE, 0, 0x51, kTexSide | static_cast<u64>(kTexSide) << 32, 0x52, 0, 0x53,
                      pixelQw | 1ull << 15 | 2ull << 58, 0};
    memcpy(&b[4], ad, sizeof ad);
    for (u32 i = 0; i < kTexSide * kTexSide; i++) b[24 + i] = kTexel;
    return w;
}

// The model file: header, one mesh record (node 1, last, bound box round the body) and the seams.
// Up is -y, as for every model: the box stands on its node's origin and rises to -height.
inline std::vector<u32> ModelWords(float half, float height) {
    std::vector<u32> w(32, 0);
    w[19] = 0xFFu | 0u << 8 | 0u << 16 | 1u << 24;  // no face texture, fade texture 0, textures 0..0
    w[21] = 0xFFu;                                  // no entry without alpha
    const u32 mesh = static_cast<u32>(w.size());
    w.resize(w.size() + 24 + 8, 0);
    w[27] = mesh * 4;
    w[mesh + 1] = 1u << 16;             // last
    w[mesh + 2] = 1u | 1u << 16;        // enabled, node 1
    PutF(w, mesh + 16 + 1, -height / 2);  // box centre and half sizes
    PutF(w, mesh + 20, half), PutF(w, mesh + 21, height / 2), PutF(w, mesh + 22, half);
    w[mesh + 24] = 0x60000000;  // the vertex chain: a bare ret
    w[mesh + 28] = 0x70000000;  // end of the chain
    // Seams: the eight corners of the box and its twelve faces' triangles.
    const u32 sec = static_cast<u32>(w.size());
    w.resize(w.size() + 4, 0);
    w[28] = sec * 4;
    const u32 vtx = static_cast<u32>(w.size());
    w.resize(w.size() + 28 * 8, 0);
    for (u32 k = 0; k < 8; k++) {
        const u32 v = vtx + 28 * k;
        PutF(w, v + 0, k & 1 ? half : -half);
        PutF(w, v + 1, k & 2 ? -height : 0.0f);
        PutF(w, v + 2, k & 4 ? half : -half);
        PutF(w, v + 3, 1.0f);  // all on the first bone
        PutF(w, v + 5, -1.0f);  // normal up
        w[v + 7] = 1;          // node 1
        PutF(w, v + 8, k & 1 ? 0.75f : 0.25f);
        PutF(w, v + 9, k & 2 ? 0.75f : 0.25f);
        PutF(w, v + 10, 1.0f);
    }
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    const u32 tri = static_cast<u32>(w.size());
    w.resize(w.size() + 8 * 12, 0);
    const u64 base = 1ull << 14 | 6ull << 26 | 6ull << 30;  // 64 x 64, 32-bit, from the model's texture base
    for (u32 f = 0; f < 6; f++)
        for (u32 h = 0; h < 2; h++) {
            const u32 t = tri + 8 * (2 * f + h);
            const int *q = kFaces[f];
            w[t] = static_cast<u32>(q[0]);
            w[t + 1] = static_cast<u32>(q[h ? 2 : 1]);
            w[t + 2] = static_cast<u32>(q[h ? 3 : 2]);
            memcpy(&w[t + 4], &base, 8);
            memcpy(&w[t + 6], &base, 8);
        }
    w[sec] = 8, w[sec + 1] = 12, w[sec + 2] = vtx * 4, w[sec + 3] = tri * 4;
    return w;
}

// A fighter's model: ModelWords' box on node 1, behind a root (node 0), and bare records for the
// nodes battle code reads (2 the head, 3 the fist that strikes, 17 the feet, 46 the chest), each
// with an empty vertex chain; the body sizes and height the battle scales by.
inline std::vector<u32> FighterWords(float half, float height) {
    std::vector<u32> w = ModelWords(half, height);
    // Body sizes: the height (the battle camera stands back by it), a second height, the centre's
    // height and the half width.
    PutF(w, 6, height), PutF(w, 7, height), PutF(w, 8, height / 2), PutF(w, 9, half);
    PutF(w, 29, height);
    struct Node {
        u32 node;
        float x, y, z;
    };
    const Node kNodes[] = {{0, 0, 0, 0}, {2, 0, -height * 0.9f, 0}, {3, 0, -height * 0.6f, 0},
                           {17, 0, 0, 0}, {46, 0, -height * 0.7f, 0}};
    // The new records come first, each a sibling (pop 1) of the next, then the box's.
    const u32 box = w[27] / 4;
    u32 first = 0, prev = 0;
    for (const Node &n : kNodes) {
        const u32 at = static_cast<u32>(w.size());
        w.resize(w.size() + 24 + 8, 0);
        w[at + 1] = n.node == 0 ? 0u : 1u;  // levels to return after it
        w[at + 2] = 1u | n.node << 16;
        PutF(w, at + 12, n.x), PutF(w, at + 13, n.y), PutF(w, at + 14, n.z), PutF(w, at + 15, 1.0f);
        PutF(w, at + 20, 1.0f), PutF(w, at + 21, 1.0f), PutF(w, at + 22, 1.0f);
        w[at + 24] = 0x60000000;
        w[at + 28] = 0x70000000;
        if (prev) w[prev] = (at - prev) * 4;
        else first = at;
        prev = at;
    }
    // A copy of the box's record closes the chain (records follow each other forward).
    const u32 last = static_cast<u32>(w.size());
    w.resize(w.size() + 24 + 8, 0);
    for (u32 k = 0; k < 32; k++) w[last + k] = w[box + k];
    w[prev] = (last - prev) * 4;
    w[27] = first * 4;
    return w;
}

// The body data (package entry 1): a 16-byte head (word 1 the body scale) and one part record, a
// box of the model's size round node 1, the last.
inline std::vector<u32> BodyWords(float half, float height) {
    std::vector<u32> w(4 + 116, 0);
    PutF(w, 1, 1.0f);
    u32 *p = &w[4];
    p[0] = 1;  // last
    p[1] = 1;  // node 1
    float *f = reinterpret_cast<float *>(p);
    f[4] = 0, f[5] = -height / 2, f[6] = 0, f[7] = 1;  // offset from the node
    f[12] = half;                                     // radius
    float *box = f + 16;
    box[4] = half, box[5] = height / 2, box[6] = half, box[7] = 1;  // half sizes
    for (int k = 0; k < 8; k++) {
        float *c = box + 4 * (9 + k);  // local corners, after centre, half sizes, axes and matrix
        c[0] = k & 1 ? half : -half, c[1] = k & 2 ? height / 2 : -height / 2, c[2] = k & 4 ? half : -half, c[3] = 1;
    }
    return w;
}

inline ObjBytes Bytes(const std::vector<u32> &w) {
    ObjBytes b(w.size() * 4);
    memcpy(b.data(), w.data(), b.size());
    return b;
}

// The synthetic fighter table (file 4) with the viewer's aim for fighter 4: the height it turns
// round (the box's middle) and its distance, so the model is framed; the rest as the synthetic
// data has it.
inline std::string FighterTable(float targetY = -45.0f, float dist = 260.0f) {
    std::string table(8 + 250 * 60, '\0');
    table[4] = 8;
    table[8 + 4 * 60 + 40] = 1;
    table[8 + 9 * 60 + 40] = 2;
    memcpy(&table[8 + 4 * 60 + 48], &targetY, 4);
    memcpy(&table[8 + 4 * 60 + 52], &dist, 4);
    return table;
}

// A fighter's model package: the fighter model (entry 2), its body (entry 1) and texture (entry 11).
inline std::string FighterPackage(float half = 30.0f, float height = 90.0f) {
    std::vector<ObjBytes> entries(12);
    entries[1] = Bytes(BodyWords(half, height));
    entries[2] = Bytes(FighterWords(half, height));
    entries[11] = Bytes(TextureWords());
    const ObjBytes p = ObjPackage(entries);
    return std::string(p.begin(), p.end());
}

// The package as the model file on the disc holds it.
inline std::string Package(float half = 30.0f, float height = 90.0f) {
    std::vector<ObjBytes> entries(12);
    entries[2] = Bytes(ModelWords(half, height));
    entries[11] = Bytes(TextureWords());
    const ObjBytes p = ObjPackage(entries);
    return std::string(p.begin(), p.end());
}

}  // namespace viewermodel
