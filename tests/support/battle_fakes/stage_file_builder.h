// Synthetic stage files for the stage and collision tests, benchmarks and fuzz seeds: the file
// header and member table, a stage record the relocation accepts (zones with collision meshes,
// object meshes, timers, objects, bounds, an empty octree and texture file), the data header with
// its lists and the path table. Coordinates are given as the game sees them; the lists the binding
// mirrors are written mirrored (y and z negated), as on the disc. Header-only.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "port/core/types.h"

struct StgBuildVec {
    float x, y, z;
};

struct StgBuildTri {
    StgBuildVec v[3];  // front face: counter-clockwise seen along -normal, normal (v1 - v0) x (v2 - v0)
    s32 flags = 0;
};

struct StgBuildRec {
    s32 broken;  // 0: the intact object's mesh, else its remains'
    s32 obj;
    int mesh;
};

struct StgBuildZone {
    float cx, cz, hx, hz;
    int mesh = -1;  // -1: an empty mesh
    std::vector<s32> near;
    std::vector<StgBuildRec> recs;
};

struct StgBuildPlace {
    StgBuildVec pos, target;
};

// A part key: position, frame, angles in degrees.
struct StgBuildKey {
    float x, y, z;
    s32 frame;
    float rx = 0, ry = 0, rz = 0;
};

// A stage part at rest at pos; with keys it gets a node (one key: a debris piece).
struct StgBuildPart {
    StgBuildVec pos{};
    float radius = 10;
    std::vector<StgBuildKey> keys;
    s32 endFrame = 0;
    u16 flags = 0;
};

// A breakable object: up to three intact and three broken parts (pairs), its pieces, and its
// definition (hp, type, parent, pos).
struct StgBuildObj {
    u32 state = 0;
    s32 hp = 10, type = 0, parent = -1;
    s32 animEnd = 0;
    StgBuildVec defPos{};
    std::vector<StgBuildPart> intact, broken, pieces;
};

// A path: its points (48 bytes each, the position first) and the first point that counts.
struct StgBuildPath {
    std::vector<StgBuildVec> points;
    s32 first = 0;
};

struct StageFileBuilder {
    std::vector<std::vector<StgBuildTri>> meshes;
    std::vector<StgBuildZone> zones;
    std::vector<float> timerPeriods;
    std::vector<u32> objStates;     // one object per entry: its state word (bit 0 broken), no parts
    std::vector<StgBuildObj> objs;  // objects with parts and definitions, after those of objStates
    std::vector<StgBuildPath> paths;
    float radius = 1000, top = -1000, bottom = 0;
    std::vector<StgBuildPlace> starts, altStarts, places;
    s32 envId = 7, envFlags = 2, changeKind = 1;
    float waterY = 50;
    StgBuildVec lightA{0, 1, 0}, lightB{0.5f, 0.5f, 0}, mainLight{0, 1, 0.25f};
    u8 ambient[4] = {10, 20, 30, 40};
    u32 fxFlags = 0;
    int mefPoints = 0;  // entries in each of the three effect lists (0: no effect block)
    // The drawn model: seven groups of one material with two meshes each (group 2's texture
    // animated), a visibility table, and an octree of the root and two cells whose parts hold the
    // meshes. Off: no groups, an empty octree.
    bool model = false;
    u32 modelGroups = 0x7F;  // bit g: group g holds its material (else it is empty)
    // The radius of each group's part (the cull tests its sphere against the view).
    float partRadius = 20.0f;
    // The meshes' vertex chain, whole (DMA tags and data, ending in a return; a multiple of four
    // words). Empty: a chain that returns at once.
    std::vector<u32> meshChain;
    // Stage data lists of the screen effects: depth blur (12 bytes), heat haze (24), tint (8).
    std::vector<u8> list50, listA0, list80;
    // Ground dust: the stage's dust record (24 bytes) and the light colours (12 bytes: colour A,
    // colour B, the object light word).
    std::vector<u8> list68, list78;
    // The stage's water list (8 bytes an entry; bit 0 of the first byte: the water effects run).
    std::vector<u8> list90;
    // Weather: the stage's weather record (24 bytes; wind y and z as on the disc, mirrored).
    std::vector<u8> list60;
    // Stage effects: pack entries the effects read (index: bytes; the entries the stage keeps for
    // itself, 0, 1, 8, 15, 18 and 23, are not taken), and MEF list 1 as raw 48-byte smoke sources
    // (with mefPoints, in place of its generated points).
    std::map<int, std::vector<u8>> fxEntries;
    std::vector<u8> smokeSources;
    // MEF lists 0 and 2 the same way: raw 48-byte geyser records and steam vents.
    std::vector<u8> geyserRecs, ventRecs;

    int AddMesh(std::vector<StgBuildTri> tris) {
        meshes.push_back(std::move(tris));
        return static_cast<int>(meshes.size()) - 1;
    }

    // A square floor at height y from (x0, z0) to (x1, z1), facing up (-y), as two triangles.
    static std::vector<StgBuildTri> Floor(float x0, float z0, float x1, float z1, float y, s32 flags = 0) {
        return {StgBuildTri{{{x0, y, z0}, {x1, y, z0}, {x1, y, z1}}, flags},
                StgBuildTri{{{x0, y, z0}, {x1, y, z1}, {x0, y, z1}}, flags}};
    }
    // A wall in the plane x = x0 from z0 to z1, y from yTop to yBottom, facing -x (or +x).
    static std::vector<StgBuildTri> WallX(float x0, float z0, float z1, float yTop, float yBottom, bool facePlus) {
        StgBuildVec a{x0, yTop, z0}, b{x0, yTop, z1}, c{x0, yBottom, z1}, d{x0, yBottom, z0};
        if (facePlus) return {StgBuildTri{{a, c, b}}, StgBuildTri{{a, d, c}}};
        return {StgBuildTri{{a, b, c}}, StgBuildTri{{a, c, d}}};
    }

    // ---- output ----
    struct Words {
        std::vector<u32> w;
        u32 Take(u32 n) {
            u32 at = static_cast<u32>(w.size());
            w.resize(w.size() + n, 0);
            return at;
        }
        void Align(u32 words) {
            while (w.size() % words) w.push_back(0);
        }
        void F(u32 at, float v) { memcpy(&w[at], &v, 4); }
    };

    static constexpr u32 kRecord = 32;  // the record's word in the file (byte 128)
    static constexpr int kFxLast = 25;  // the last pack entry the header words reach

    // Offsets written inside the record count words from the record.
    std::vector<u8> Build() const {
        Words f;
        f.Take(kRecord);
        const u32 r = f.Take(24);
        auto Rel = [&](u32 word) { return word - r; };
        // Bounds, octree root, empty texture file, timers, objects.
        u32 bounds = f.Take(4);
        f.F(bounds, radius), f.F(bounds + 1, top), f.F(bounds + 2, bottom);
        f.w[r + 16] = Rel(bounds);
        f.Align(4);
        u32 root = f.Take(16);
        f.w[r + 20] = Rel(root);
        u32 tex = f.Take(8);
        f.w[r + 21] = Rel(tex);
        f.w[tex + 1] = 8;
        u32 timers = f.Take(4 * static_cast<u32>(timerPeriods.size()) + 4);
        f.w[r + 4] = static_cast<u32>(timerPeriods.size()), f.w[r + 5] = Rel(timers);
        for (size_t i = 0; i < timerPeriods.size(); i++) f.F(timers + 4 * static_cast<u32>(i) + 3, timerPeriods[i]);
        std::vector<StgBuildObj> all;
        for (u32 st : objStates) all.push_back(StgBuildObj{st, 0, 0, -1, 0, {}, {}, {}, {}});
        all.insert(all.end(), objs.begin(), objs.end());
        WriteObjects(f, r, all);
        if (model) WriteModel(f, r, root, modelGroups, meshChain, partRadius);
        // Meshes: header, nodes, triangles, vertices (offsets in words from the record).
        std::vector<u32> meshAt;
        for (const auto &tris : meshes) meshAt.push_back(Mesh(f, r, tris));
        u32 empty = f.Take(8);  // an empty mesh: node count 0
        // Zones, their neighbour lists and object mesh records.
        f.Align(4);
        u32 z0 = f.Take(16 * static_cast<u32>(zones.size()));
        f.w[r + 14] = static_cast<u32>(zones.size()), f.w[r + 15] = Rel(z0);
        for (size_t i = 0; i < zones.size(); i++) {
            const StgBuildZone &z = zones[i];
            u32 at = z0 + 16 * static_cast<u32>(i);
            f.w[at + 1] = Rel(z.mesh >= 0 ? meshAt[static_cast<size_t>(z.mesh)] : empty);
            u32 nl = f.Take(static_cast<u32>(z.near.size()) + 1);
            for (size_t k = 0; k < z.near.size(); k++) f.w[nl + k] = static_cast<u32>(z.near[k]);
            f.w[at + 2] = static_cast<u32>(z.near.size()), f.w[at + 3] = Rel(nl);
            f.w[at + 4] = Rel(empty);
            u32 recs = f.Take(4 * static_cast<u32>(z.recs.size()) + 4);
            for (size_t k = 0; k < z.recs.size(); k++) {
                u32 rc = recs + 4 * static_cast<u32>(k);
                f.w[rc] = static_cast<u32>(z.recs[k].broken), f.w[rc + 1] = static_cast<u32>(z.recs[k].obj);
                f.w[rc + 2] = Rel(meshAt[static_cast<size_t>(z.recs[k].mesh)]);
            }
            f.w[at + 5] = static_cast<u32>(z.recs.size()), f.w[at + 6] = Rel(recs);
            f.F(at + 8, z.cx), f.F(at + 10, z.cz), f.F(at + 11, 1.0f);
            f.F(at + 12, z.hx), f.F(at + 13, 10000), f.F(at + 14, z.hz);
        }
        // Data header and lists (offsets from the header, in bytes).
        f.Align(4);
        u32 hdr = f.Take(42);
        auto List = [&](int id, u32 count, u32 entryWords) {
            f.Align(4);
            u32 at = f.Take(count * entryWords + 4);
            f.w[hdr + 2 + 2 * static_cast<u32>(id)] = count;
            f.w[hdr + 3 + 2 * static_cast<u32>(id)] = (at - hdr) * 4;
            return at;
        };
        auto Mirrored = [&](u32 at, StgBuildVec v, float w) {
            f.F(at, v.x), f.F(at + 1, -v.y), f.F(at + 2, -v.z), f.F(at + 3, w);
        };
        u32 env = List(1, 1, 4);
        f.w[env] = static_cast<u32>(envId), f.w[env + 1] = static_cast<u32>(envFlags);
        f.F(env + 2, -waterY), f.w[env + 3] = static_cast<u32>(changeKind);
        u32 light = List(2, 1, 8);
        Mirrored(light, lightA, 1), Mirrored(light + 4, lightB, 1);
        u32 pts = List(3, 1, 4);
        Mirrored(pts, mainLight, 0.75f);
        u32 defs = List(0, static_cast<u32>(all.size()), 16);
        for (size_t i = 0; i < all.size(); i++) {
            u32 at = defs + 16 * static_cast<u32>(i);
            f.w[at] = static_cast<u32>(all[i].hp), f.w[at + 1] = static_cast<u32>(all[i].type);
            f.w[at + 3] = static_cast<u32>(all[i].parent);
            Mirrored(at + 8, all[i].defPos, 1);
        }
        const std::vector<StgBuildPlace> *lists[3] = {&starts, &altStarts, &places};
        for (int k = 0; k < 3; k++) {
            u32 at = List(4 + k, static_cast<u32>(lists[k]->size()), 8);
            for (size_t i = 0; i < lists[k]->size(); i++) {
                Mirrored(at + 8 * static_cast<u32>(i), (*lists[k])[i].pos, 1);
                Mirrored(at + 8 * static_cast<u32>(i) + 4, (*lists[k])[i].target, 1);
            }
        }
        auto Raw = [&](int id, const std::vector<u8> &bytes, u32 entry) {
            if (bytes.empty()) return;
            u32 at = List(id, static_cast<u32>(bytes.size() / entry), (entry + 3) / 4);
            memcpy(&f.w[at], bytes.data(), bytes.size());
        };
        Raw(9, list50, 12);
        Raw(19, listA0, 24);
        Raw(15, list80, 8);
        Raw(12, list68, 24);
        Raw(14, list78, 12);
        Raw(17, list90, 8);
        Raw(11, list60, 24);
        u32 fx = List(13, 1, 1);
        f.w[fx] = fxFlags;
        u32 amb = List(16, 1, 1);
        memcpy(&f.w[amb], ambient, 4);
        // Effect entries below the effect block, then the block (member 16, entry 18), the entries
        // up to the path table (member 21, entry 23), the table and the entries after it.
        std::map<int, u32> fxAt;
        auto Fx = [&](int lo, int hi) {
            for (const auto &[idx, bytes] : fxEntries) {
                if (idx < lo || idx > hi) continue;
                f.Align(4);
                const u32 at = f.Take((static_cast<u32>(bytes.size()) + 3) / 4);
                if (!bytes.empty()) memcpy(&f.w[at], bytes.data(), bytes.size());
                fxAt[idx] = at;
            }
        };
        Fx(2, 17);
        f.Align(4);
        u32 mef = 0, mefEnd = 0;
        if (mefPoints) {
            mef = f.Take(8);
            f.w[mef] = 0x3046454D;
            for (u32 k = 0; k < 3; k++) {
                const std::vector<u8> &given = k == 0 ? geyserRecs : k == 1 ? smokeSources : ventRecs;
                const bool raw = !given.empty();
                const u32 n = raw ? static_cast<u32>(given.size() / 48) : static_cast<u32>(mefPoints);
                u32 at = f.Take(12 * n);
                f.w[mef + 2 + 2 * k] = n, f.w[mef + 3 + 2 * k] = (at - mef) * 4;
                if (raw) memcpy(&f.w[at], given.data(), 48 * n);
                for (u32 i = 0; i < n && !raw; i++) f.F(at + 12 * i + 1, 10.0f * static_cast<float>(i + 1));
            }
            mefEnd = static_cast<u32>(f.w.size());
        }
        Fx(19, 22);
        f.Align(4);
        u32 table = f.Take(8);
        u32 entries = f.Take(4 * static_cast<u32>(paths.size()));
        f.w[table + 2] = static_cast<u32>(paths.size()), f.w[table + 3] = (entries - table) * 4;
        for (size_t i = 0; i < paths.size(); i++) {
            u32 e = entries + 4 * static_cast<u32>(i);
            f.Align(4);
            u32 pts = f.Take(12 * static_cast<u32>(paths[i].points.size()));
            f.w[e] = static_cast<u32>(paths[i].points.size()), f.w[e + 1] = (pts - table) * 4;
            f.w[e + 2] = static_cast<u32>(paths[i].first);
            for (size_t k = 0; k < paths[i].points.size(); k++) {
                const StgBuildVec &v = paths[i].points[k];
                u32 at = pts + 12 * static_cast<u32>(k);
                f.F(at, v.x), f.F(at + 1, v.y), f.F(at + 2, v.z), f.F(at + 3, 1.0f);
            }
        }
        u32 end = static_cast<u32>(f.w.size()) + 4;
        f.Take(4);
        Fx(24, kFxLast);
        f.w[1] = r * 4, f.w[2] = hdr * 4;
        for (u32 n = 3; n <= 24; n++) f.w[n] = table * 4;
        if (mefPoints) f.w[19] = mef * 4, f.w[20] = mefEnd * 4;
        f.w[25] = end * 4;
        // Entry k runs from word 1 + k to word 2 + k, so the entries lie in index order: each
        // effect entry was written between the stage's own (18, the effect block; 23, the path
        // table), and an entry without data is empty where the next one starts.
        std::map<int, u32> starts = fxAt;
        if (mefPoints) starts[18] = mef, starts.emplace(19, mefEnd);
        starts[23] = table;
        if (!fxAt.empty()) f.w[2 + kFxLast] = static_cast<u32>(f.w.size()) * 4;
        for (int k = kFxLast; k >= 2 && !fxAt.empty(); k--) {
            const auto it = starts.find(k);
            f.w[1 + static_cast<u32>(k)] = it != starts.end() ? it->second * 4 : f.w[2 + static_cast<u32>(k)];
        }
        std::vector<u8> b(f.w.size() * 4);
        memcpy(b.data(), f.w.data(), b.size());
        return b;
    }

private:
    static void WriteModel(Words &f, u32 r, u32 root, u32 groupsWithMats, const std::vector<u32> &chain,
                           float partRadius) {
        auto Rel = [&](u32 word) { return word - r; };
        f.Align(4);
        u32 ret = f.Take(chain.empty() ? 4 : static_cast<u32>(chain.size() + 3) / 4 * 4);
        if (chain.empty()) f.w[ret] = 6u << 28;  // a vertex chain that returns at once
        for (size_t i = 0; i < chain.size(); i++) f.w[ret + i] = chain[i];
        u32 mtx = f.Take(16);
        for (u32 k = 0; k < 4; k++) f.F(mtx + 5 * k, 1.0f);
        u32 vis = f.Take(4);
        f.w[r + 10] = 16, f.w[r + 11] = Rel(vis);
        u32 frames = f.Take(3);
        f.w[frames] = 0, f.w[frames + 1] = 1, f.w[frames + 2] = 2;
        u32 anim = f.Take(2);
        f.w[anim] = 4u | 3u << 16, f.w[anim + 1] = Rel(frames);
        u32 groups = f.Take(14);
        f.w[r + 6] = 7, f.w[r + 7] = Rel(groups);
        std::vector<u32> meshAt;
        for (u32 g = 0; g < 7; g++) {
            u32 mat = f.Take(4), meshes = f.Take(8);
            f.w[groups + 2 * g] = groupsWithMats >> g & 1 ? 1u << 16 : 0;
            f.w[groups + 2 * g + 1] = Rel(mat);
            f.w[mat] = (g & 1) | 2u << 16, f.w[mat + 1] = Rel(meshes);
            f.w[mat + 2] = g == 2 ? Rel(anim) : 0;
            for (u32 k = 0; k < 2; k++) {
                u32 m = meshes + 4 * k;
                f.w[m] = (2 * g + k) | (g == 2 && k ? 1u << 24 : 0);
                f.w[m + 2] = Rel(ret), f.w[m + 3] = Rel(mtx);
                meshAt.push_back(m);
            }
        }
        // A second part list: one part per group, spread along z in front of the origin.
        u32 b1 = f.Take(8 * 7);
        for (u32 g = 0; g < 7; g++) {
            u32 at = b1 + 8 * g, arr = f.Take(2);
            f.w[arr] = Rel(meshAt[2 * g]), f.w[arr + 1] = Rel(meshAt[2 * g + 1]);
            f.w[at] = 2u | 1u << 16, f.w[at + 1] = Rel(arr);
            f.F(at + 3, partRadius), f.F(at + 4, 30.0f * (float(g) - 3)), f.F(at + 5, -20),
                f.F(at + 6, 100.0f + 50 * float(g));
        }
        u32 lists = f.Take(4);
        f.w[lists] = f.w[f.w[r + 9] + r], f.w[lists + 1] = f.w[f.w[r + 9] + r + 1];
        f.w[lists + 2] = 7, f.w[lists + 3] = Rel(b1);
        f.w[r + 8] = 2, f.w[r + 9] = Rel(lists);
        // Octree: the root holds groups 0..2, its children 3..4 and 5..6.
        f.F(r + 19, 400);
        auto Cell = [&](u32 at, float z, int depth, u32 first, u32 n) {
            f.F(at + 10, 0), f.F(at + 11, 0), f.F(at + 12, z), f.w[at + 13] = static_cast<u32>(depth);
            u32 list = f.Take(n);
            for (u32 i = 0; i < n; i++) f.w[list + i] = Rel(b1 + 8 * (first + i));
            f.w[at + 14] = n, f.w[at + 15] = Rel(list);
        };
        Cell(root, 300, 0, 0, 3);
        u32 a = f.Take(16), b = f.Take(16);
        Cell(a, 200, 1, 3, 2);
        Cell(b, 500, 1, 5, 2);
        f.w[root + 1] = Rel(a), f.w[root + 2] = Rel(b);
    }

    // The objects (16-byte aligned), their parts as one part list, the parts' nodes and keys, and
    // each object's piece list.
    static void WriteObjects(Words &f, u32 r, const std::vector<StgBuildObj> &all) {
        auto Rel = [&](u32 word) { return word - r; };
        f.Align(4);
        u32 objs = f.Take(20 * static_cast<u32>(all.size()) + 4);
        f.w[r + 17] = static_cast<u32>(all.size()), f.w[r + 18] = Rel(objs);
        std::vector<const StgBuildPart *> parts;
        for (const StgBuildObj &o : all) {
            for (const StgBuildPart &p : o.intact) parts.push_back(&p);
            for (const StgBuildPart &p : o.broken) parts.push_back(&p);
            for (const StgBuildPart &p : o.pieces) parts.push_back(&p);
        }
        u32 nodeCount = 0;
        for (const StgBuildPart *p : parts) nodeCount += p->keys.empty() ? 0 : 1;
        f.Align(4);
        u32 nodes = f.Take(20 * nodeCount + 4);
        f.w[r + 12] = nodeCount, f.w[r + 13] = Rel(nodes);
        u32 list = f.Take(2);
        u32 b1 = f.Take(8 * static_cast<u32>(parts.size()) + 1);
        f.w[r + 8] = 1, f.w[r + 9] = Rel(list);
        f.w[list] = static_cast<u32>(parts.size()), f.w[list + 1] = Rel(b1);
        std::vector<u32> partAt;
        u32 node = nodes;
        for (size_t i = 0; i < parts.size(); i++) {
            const StgBuildPart &p = *parts[i];
            u32 at = b1 + 8 * static_cast<u32>(i);
            partAt.push_back(at);
            f.w[at] = static_cast<u32>(p.flags) << 16;
            f.w[at + 1] = Rel(b1);  // no meshes
            f.F(at + 3, p.radius), f.F(at + 4, p.pos.x), f.F(at + 5, p.pos.y), f.F(at + 6, p.pos.z);
            if (p.keys.empty()) continue;
            f.w[at + 2] = Rel(node);
            for (u32 k = 0; k < 4; k++) f.F(node + 5 * k, 1.0f);
            u32 keys = f.Take(8 * static_cast<u32>(p.keys.size()));
            for (size_t k = 0; k < p.keys.size(); k++) {
                const StgBuildKey &key = p.keys[k];
                u32 kw = keys + 8 * static_cast<u32>(k);
                f.F(kw, key.x), f.F(kw + 1, key.y), f.F(kw + 2, key.z), f.w[kw + 3] = static_cast<u32>(key.frame);
                f.F(kw + 4, key.rx), f.F(kw + 5, key.ry), f.F(kw + 6, key.rz);
            }
            f.w[node + 16] = static_cast<u32>(p.keys.size()), f.w[node + 17] = Rel(keys);
            f.w[node + 18] = static_cast<u32>(p.endFrame);
            node += 20;
        }
        size_t next = 0;
        for (size_t i = 0; i < all.size(); i++) {
            const StgBuildObj &o = all[i];
            u32 at = objs + 20 * static_cast<u32>(i);
            f.w[at] = o.state, f.w[at + 2] = static_cast<u32>(o.hp);
            for (size_t k = 0; k < o.intact.size() && k < 3; k++) f.w[at + 3 + 2 * k] = Rel(partAt[next + k]);
            next += o.intact.size();
            for (size_t k = 0; k < o.broken.size() && k < 3; k++) f.w[at + 4 + 2 * k] = Rel(partAt[next + k]);
            next += o.broken.size();
            u32 pieces = f.Take(static_cast<u32>(o.pieces.size()) + 1);
            for (size_t k = 0; k < o.pieces.size(); k++) f.w[pieces + k] = Rel(partAt[next + k]);
            next += o.pieces.size();
            f.w[at + 9] = static_cast<u32>(o.pieces.size()), f.w[at + 10] = Rel(pieces);
            f.w[at + 11] = static_cast<u32>(o.animEnd), f.w[at + 13] = static_cast<u32>(o.type);
            f.w[at + 14] = static_cast<u32>(o.parent);
        }
    }

    struct Box {
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        void Add(const StgBuildVec &p) {
            const float c[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; i++) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
        }
    };

    // Nodes in pre-order (the root first), each tree halving its triangles by the longest axis.
    static int Tree(std::vector<u32> &nodes, const std::vector<StgBuildTri> &tris, std::vector<int> idx) {
        Box box;
        for (int t : idx)
            for (const StgBuildVec &v : tris[static_cast<size_t>(t)].v) box.Add(v);
        int at = static_cast<int>(nodes.size() / 8);
        nodes.resize(nodes.size() + 8, 0);
        for (int i = 0; i < 3; i++) {
            memcpy(&nodes[static_cast<size_t>(at) * 8 + static_cast<size_t>(i)], &box.lo[i], 4);
            memcpy(&nodes[static_cast<size_t>(at) * 8 + 3 + static_cast<size_t>(i)], &box.hi[i], 4);
        }
        if (idx.size() == 1) {
            nodes[static_cast<size_t>(at) * 8 + 6] = static_cast<u32>(idx[0]);
            nodes[static_cast<size_t>(at) * 8 + 7] = 0xFFFFFFFF;
            return at;
        }
        int axis = 0;
        for (int i = 1; i < 3; i++)
            if (box.hi[i] - box.lo[i] > box.hi[axis] - box.lo[axis]) axis = i;
        auto key = [&](int t) {
            const StgBuildTri &tr = tris[static_cast<size_t>(t)];
            float s = 0;
            for (const StgBuildVec &v : tr.v) s += axis == 0 ? v.x : axis == 1 ? v.y : v.z;
            return s;
        };
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return key(a) < key(b); });
        size_t half = idx.size() / 2;
        int l = Tree(nodes, tris, std::vector<int>(idx.begin(), idx.begin() + static_cast<long>(half)));
        int rr = Tree(nodes, tris, std::vector<int>(idx.begin() + static_cast<long>(half), idx.end()));
        nodes[static_cast<size_t>(at) * 8 + 6] = static_cast<u32>(l);
        nodes[static_cast<size_t>(at) * 8 + 7] = static_cast<u32>(rr);
        return at;
    }

    static u32 Mesh(Words &f, u32 r, const std::vector<StgBuildTri> &tris) {
        f.Align(4);
        u32 hdr = f.Take(8);
        if (tris.empty()) return hdr;
        std::vector<u32> nodes;
        std::vector<int> idx(tris.size());
        for (size_t i = 0; i < tris.size(); i++) idx[i] = static_cast<int>(i);
        Tree(nodes, tris, idx);
        u32 n = f.Take(static_cast<u32>(nodes.size()));
        std::copy(nodes.begin(), nodes.end(), f.w.begin() + n);
        f.Align(4);
        u32 polys = f.Take(8 * static_cast<u32>(tris.size()));
        u32 vtx = f.Take(12 * static_cast<u32>(tris.size()));
        for (size_t t = 0; t < tris.size(); t++) {
            const StgBuildTri &tr = tris[t];
            u32 p = polys + 8 * static_cast<u32>(t);
            f.w[p] = static_cast<u32>(tr.flags);
            for (u32 k = 0; k < 3; k++) {
                f.w[p + 1 + k] = static_cast<u32>(3 * t + k);
                u32 v = vtx + 4 * static_cast<u32>(3 * t + k);
                f.F(v, tr.v[k].x), f.F(v + 1, tr.v[k].y), f.F(v + 2, tr.v[k].z), f.F(v + 3, 1.0f);
            }
            const StgBuildVec &a = tr.v[0], &b = tr.v[1], &c = tr.v[2];
            double e0[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e1[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
            double nx = e0[1] * e1[2] - e0[2] * e1[1], ny = e0[2] * e1[0] - e0[0] * e1[2],
                   nz = e0[0] * e1[1] - e0[1] * e1[0];
            double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len > 0) nx /= len, ny /= len, nz /= len;
            f.F(p + 4, static_cast<float>(nx)), f.F(p + 5, static_cast<float>(ny)), f.F(p + 6, static_cast<float>(nz));
            f.F(p + 7, static_cast<float>(nx * a.x + ny * a.y + nz * a.z));
        }
        f.w[hdr] = static_cast<u32>(nodes.size() / 8);
        f.w[hdr + 3] = n - r, f.w[hdr + 4] = polys - r, f.w[hdr + 5] = vtx - r;
        return hdr;
    }
};
