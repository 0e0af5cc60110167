// Small stage collision blobs for the camera's stage ray: zones, each with a mesh of triangles
// under a node tree split in halves, and optional object mesh records with a stage object table.
// Every address in the blob is absolute, so the blob is built for the address it will lie at.
#pragma once
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "port/core/types.h"

struct RayTri {
    float v[3][3];
    int flags;
};

struct RayZone {
    float center[2], half[2];  // x and z
    std::vector<RayTri> tris;  // the zone's own mesh
    struct Rec {
        int broken, obj;
        std::vector<RayTri> tris;
    };
    std::vector<Rec> recs;
};

struct RayBlob {
    std::string bytes;
    u32 zoneCount = 0, zones = 0, objCount = 0, objs = 0;  // absolute addresses
};

namespace ray_blob {
inline u32 Bits(float f) {
    u32 b;
    std::memcpy(&b, &f, 4);
    return b;
}
struct Writer {
    std::string b;
    u32 base;
    u32 At() const { return base + static_cast<u32>(b.size()); }
    void U(u32 v) { b.append(reinterpret_cast<const char *>(&v), 4); }
    void F(float f) { U(Bits(f)); }
    void Put(u32 at, u32 v) { std::memcpy(&b[at - base], &v, 4); }
};

// Nodes of tris[lo, hi) from index `self`; returns the next free node index.
inline int Tree(std::vector<std::array<float, 6>> &boxes, std::vector<std::pair<int, int>> &kids,
                const std::vector<RayTri> &tris, int lo, int hi) {
    const int self = static_cast<int>(boxes.size());
    std::array<float, 6> box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (int i = lo; i < hi; i++)
        for (auto &v : tris[i].v)
            for (int a = 0; a < 3; a++) box[a] = std::min(box[a], v[a]), box[3 + a] = std::max(box[3 + a], v[a]);
    boxes.push_back(box);
    kids.emplace_back(lo, -1);
    if (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const int l = Tree(boxes, kids, tris, lo, mid);
        const int r = Tree(boxes, kids, tris, mid, hi);
        kids[self] = {l, r};
    }
    return self;
}

inline u32 Mesh(Writer &w, const std::vector<RayTri> &tris) {
    std::vector<std::array<float, 6>> boxes;
    std::vector<std::pair<int, int>> kids;
    if (!tris.empty()) Tree(boxes, kids, tris, 0, static_cast<int>(tris.size()));
    const u32 mesh = w.At();
    const u32 nodeAt = mesh + 24, polyAt = nodeAt + 32 * static_cast<u32>(boxes.size());
    const u32 vtxAt = polyAt + 32 * static_cast<u32>(tris.size());
    w.U(static_cast<u32>(boxes.size()));
    w.U(0);
    w.U(0);
    w.U((nodeAt - w.base) / 4);
    w.U((polyAt - w.base) / 4);
    w.U((vtxAt - w.base) / 4);
    for (size_t i = 0; i < boxes.size(); i++) {
        for (float f : boxes[i]) w.F(f);
        w.U(static_cast<u32>(kids[i].first));
        w.U(static_cast<u32>(kids[i].second));
    }
    for (size_t t = 0; t < tris.size(); t++) {
        w.U(static_cast<u32>(tris[t].flags));
        for (u32 k = 0; k < 3; k++) w.U(static_cast<u32>(3 * t + k));
        for (int k = 0; k < 4; k++) w.U(0);
    }
    for (const RayTri &t : tris)
        for (auto &v : t.v) w.F(v[0]), w.F(v[1]), w.F(v[2]), w.F(1.0f);
    return mesh;
}
}  // namespace ray_blob

// The blob for `zones` at address `base`, with `objCount` stage objects whose state word is the
// matching entry of `objBroken` (1 broken).
inline RayBlob RayBlob_Make(u32 base, const std::vector<RayZone> &zones, const std::vector<int> &objBroken = {}) {
    ray_blob::Writer w{std::string(), base};
    RayBlob out;
    out.zoneCount = static_cast<u32>(zones.size());
    out.zones = base;
    w.b.resize(64 * zones.size());
    out.objCount = static_cast<u32>(objBroken.size());
    out.objs = objBroken.empty() ? 0 : w.At();
    for (int s : objBroken) {
        w.U(static_cast<u32>(s));
        for (int i = 1; i < 20; i++) w.U(0);
    }
    for (size_t z = 0; z < zones.size(); z++) {
        const RayZone &zone = zones[z];
        const u32 at = base + 64 * static_cast<u32>(z);
        w.Put(at + 4, ray_blob::Mesh(w, zone.tris));
        std::vector<u32> meshes;
        for (const auto &r : zone.recs) meshes.push_back(ray_blob::Mesh(w, r.tris));
        const u32 recs = w.At();
        for (size_t r = 0; r < zone.recs.size(); r++) {
            w.U(static_cast<u32>(zone.recs[r].broken));
            w.U(static_cast<u32>(zone.recs[r].obj));
            w.U(meshes[r]);
            w.U(0);
        }
        w.Put(at + 20, static_cast<u32>(zone.recs.size()));
        w.Put(at + 24, recs);
        w.Put(at + 32, ray_blob::Bits(zone.center[0]));
        w.Put(at + 40, ray_blob::Bits(zone.center[1]));
        w.Put(at + 48, ray_blob::Bits(zone.half[0]));
        w.Put(at + 56, ray_blob::Bits(zone.half[1]));
    }
    out.bytes = w.b;
    return out;
}

// A wall across the x axis at x = `x` from -extent to extent in y and z, of `count` triangles
// (pairs over strips in z).
inline std::vector<RayTri> RayBlob_Wall(float x, int count, float extent = 50.0f) {
    std::vector<RayTri> tris;
    const int strips = count / 2 > 0 ? count / 2 : 1;
    const float step = 2 * extent / static_cast<float>(strips);
    for (int i = 0; i < strips; i++) {
        const float z0 = -extent + step * static_cast<float>(i), z1 = z0 + step;
        tris.push_back(RayTri{{{x, -extent, z0}, {x, extent, z0}, {x, -extent, z1}}, 0});
        tris.push_back(RayTri{{{x, extent, z0}, {x, extent, z1}, {x, -extent, z1}}, 0});
    }
    return tris;
}

// A floor at height y over -extent..extent in x and z: cells x cells squares of two triangles each.
inline std::vector<RayTri> RayBlob_Floor(float y, int cells, float extent) {
    std::vector<RayTri> tris;
    const float step = 2 * extent / static_cast<float>(cells);
    for (int i = 0; i < cells; i++)
        for (int j = 0; j < cells; j++) {
            const float x0 = -extent + step * static_cast<float>(i), x1 = x0 + step;
            const float z0 = -extent + step * static_cast<float>(j), z1 = z0 + step;
            tris.push_back(RayTri{{{x0, y, z0}, {x1, y, z0}, {x0, y, z1}}, 0});
            tris.push_back(RayTri{{{x1, y, z0}, {x1, y, z1}, {x0, y, z1}}, 0});
        }
    return tris;
}
