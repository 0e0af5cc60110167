// Synthetic model and stage files for the relocation and drawing tests and the fuzz seeds: the
// layouts the loaders read, with one record of every kind, built as words.
#pragma once
#include <cstring>
#include <vector>

#include "port/core/types.h"

struct WordFile {
    std::vector<u32> w;
    // n zero words; their first index.
    u32 Take(u32 n) {
        u32 at = static_cast<u32>(w.size());
        w.resize(w.size() + n, 0);
        return at;
    }
    std::vector<u8> Bytes() const {
        std::vector<u8> b(w.size() * 4);
        memcpy(b.data(), w.data(), b.size());
        return b;
    }
};

// A stage file with one record of each kind. References are word counts from the file start.
struct StageFile : WordFile {
    u32 blob, timers, a, a1, a2, b, b1, arr, c, zone, d1, obj, pieces, root, child, list, tex;
    StageFile() {
        Take(24);  // header
        blob = Take(4);
        timers = Take(4);
        w[4] = 1, w[5] = timers;
        w[timers + 1] = blob;
        a = Take(2);
        a1 = Take(4);
        a2 = Take(4);
        w[6] = 1, w[7] = a;
        w[a] = 1u << 16, w[a + 1] = a1;
        w[a1] = 1u << 16, w[a1 + 1] = a2, w[a1 + 2] = blob + 1;
        w[a2 + 2] = blob, w[a2 + 3] = blob + 2;
        b = Take(2);
        b1 = Take(8);
        arr = Take(2);
        w[8] = 1, w[9] = b;
        w[b] = 1, w[b + 1] = b1;
        w[b1] = 2, w[b1 + 1] = arr;
        w[arr] = blob, w[arr + 1] = blob + 3;
        w[11] = blob;
        c = Take(20);
        w[12] = 1, w[13] = c;
        w[c + 17] = blob;
        zone = Take(16);
        d1 = Take(4);
        w[14] = 1, w[15] = zone;
        w[zone + 1] = blob, w[zone + 3] = blob, w[zone + 4] = blob, w[zone + 5] = 1, w[zone + 6] = d1;
        w[d1 + 2] = blob;
        w[16] = blob;
        obj = Take(20);
        pieces = Take(2);
        w[17] = 1, w[18] = obj;
        for (u32 k = 0; k < 6; k++) w[obj + 3 + k] = blob + (k & 3);
        w[obj + 9] = 2, w[obj + 10] = pieces;
        w[pieces] = blob, w[pieces + 1] = blob + 1;
        root = Take(16);
        child = Take(16);
        list = Take(3);
        w[20] = root;
        w[root + 1] = child;
        w[root + 14] = 3, w[root + 15] = list;
        w[list] = 0xFFFFFFFF, w[list + 1] = 3, w[list + 2] = 0;
        // Texture file: one entry with four texel words; offsets count from its own start, and
        // its entries lie at an 8-byte boundary.
        if (w.size() % 2) Take(1);
        tex = Take(32);
        w[21] = tex;
        w[tex] = 1, w[tex + 1] = 8;
        w[tex + 8] = 24, w[tex + 10] = 16;
    }
};

// A model file: header, two meshes (node 1, then node 51 as the last) whose vertex chains each
// hold one texture marker, and a seam section of one triangle over three vertices.
struct ModelFile : WordFile {
    u32 mesh0, mesh1, marker0, marker1, seams;
    static constexpr u32 kMarker = 0x6C058000;
    u32 Mesh(u16 node, bool last, u32 tbp, u32 cbp) {
        u32 m = Take(24);
        w[m + 1] = static_cast<u32>(last) << 16;
        w[m + 2] = 1u | static_cast<u32>(node) << 16;
        w[m + 3] = 1;  // drawn in the fading copy
        u32 v = Take(32);
        w[v] = 0x10000005;  // cnt tag, 5 quadwords
        w[v + 3] = kMarker;
        w[v + 4 + 4] = tbp;
        w[v + 4 + 5] = cbp << 5;
        w[v + 4 + 6] = 6;  // TEX0_1
        w[v + 4 + 8] = 0x1234;
        w[v + 4 + 9] = 4u << 5;
        w[v + 4 + 10] = 0x14;
        w[v + 24] = 0x60000000;  // ret
        w[v + 28] = 0x70000000;
        return m;
    }
    ModelFile() {
        Take(32);  // header, padded to 128 bytes
        mesh0 = Mesh(1, false, 0x30, 0x28);
        mesh1 = Mesh(51, true, 0x10, 0x20);
        w[mesh0] = (mesh1 - mesh0) * 4;
        marker0 = (mesh0 + 24 + 3) * 4;
        marker1 = (mesh1 + 24 + 3) * 4;
        w[27] = mesh0 * 4;  // meshOfs
        seams = Take(4);
        w[28] = seams * 4;
        u32 vtx = Take(28 * 3);
        u32 tri = Take(8);
        w[seams] = 3, w[seams + 1] = 1, w[seams + 2] = vtx * 4, w[seams + 3] = tri * 4;
        for (u32 k = 0; k < 3; k++) w[vtx + 28 * k + 7] = 1;  // node 1
        w[tri] = 0, w[tri + 1] = 1, w[tri + 2] = 2;
        w[tri + 4] = 0x100;  // base TEX0: TBP0 0x100
        w[tri + 6] = 0x10;   // shade TEX0: TBP0 0x10
        // texture entries 0 and 1
        w[19] = 2u << 24;  // texFirst 0, texCount 2
    }
};

// A texture file of n entries with a 256-byte palette each; entry k's slot byte is k, alpha 200.
inline std::vector<u32> TexFileWords(u32 n) {
    std::vector<u32> w(8 + 16 * n + 64 * n + 4, 0);
    w[0] = n, w[1] = 8;
    for (u32 k = 0; k < n; k++) {
        u32 *e = &w[8 + 16 * k];
        e[0] = 8 + 16 * n + 64 * k;  // texels share the palette block: only the offsets matter
        e[2] = 16;
        e[1] = 8 + 16 * n + 64 * k;
        e[3] = 256;
        e[11] = k | 200u << 8;
    }
    return w;
}
