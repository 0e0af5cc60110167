// Synthetic battle object data for the object tests, the benchmark and the fuzz seeds: motions
// (expanded and packed), packages, bound chains and command list texts, in the layouts the
// readers take.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/core/types.h"

using ObjBytes = std::vector<u8>;

inline void ObjPut(ObjBytes &b, size_t at, const void *p, size_t n) {
    if (!n) return;
    if (b.size() < at + n) b.resize(at + n);
    memcpy(b.data() + at, p, n);
}
inline void ObjPut16(ObjBytes &b, size_t at, u16 v) { ObjPut(b, at, &v, 2); }
inline void ObjPut32(ObjBytes &b, size_t at, u32 v) { ObjPut(b, at, &v, 4); }
inline void ObjPutF(ObjBytes &b, size_t at, float v) { ObjPut(b, at, &v, 4); }

// A packed rotation about the y axis by `turns` of a full turn (exact for 0).
inline u64 ObjPackedYaw(double turns) {
    if (turns == 0) return 0x37FFFF7FFFF7FFFFull;
    double h = turns * 3.14159265358979 / 1.0;
    double y = std::sin(h), w = std::cos(h);
    if (w < 0) y = -y, w = -w;
    // w left out (index 3): x, y, z stored.
    auto field = [](double v) { return static_cast<u64>(std::lround((v / 1.4142135 + 0.5) * 1048575.0)) & 0xFFFFF; };
    return field(0) | field(y) << 20 | field(0) << 40 | 3ull << 60;
}

struct ObjKey {
    u32 frame;
    float x, y, z;
    u64 rot;
};
struct ObjTrack {
    int node;
    bool rotOnly;
    std::vector<ObjKey> keys;
};
struct ObjEvent {
    u64 attr;
    u16 frame;
    u16 shape;  // words from the motion's start, 0 none
    u32 arg;
};

// An expanded motion: header, events, shapes (appended by AddShape) and tracks.
struct ObjMotion {
    u16 length = 60;
    std::vector<ObjTrack> tracks;
    std::vector<ObjEvent> events;
    std::vector<std::vector<float>> shapes;  // 7 floats each

    ObjBytes Bytes() const {
        ObjBytes b(148, 0);
        b[1] = static_cast<u8>(events.size());
        ObjPut16(b, 2, length);
        size_t at = 148 + 16 * events.size();
        std::vector<size_t> shapeAt;
        for (const auto &s : shapes) {
            shapeAt.push_back(at);
            for (size_t k = 0; k < 7; k++) ObjPutF(b, at + 4 * k, k < s.size() ? s[k] : 0.0f);
            at += 28;
        }
        for (size_t i = 0; i < events.size(); i++) {
            const ObjEvent &e = events[i];
            size_t p = 148 + 16 * i;
            ObjPut32(b, p, static_cast<u32>(e.attr));
            ObjPut32(b, p + 4, static_cast<u32>(e.attr >> 32));
            ObjPut16(b, p + 8, e.frame);
            // Shape n (1-based) of AddShape, as a word offset.
            ObjPut16(b, p + 10, e.shape ? static_cast<u16>(shapeAt[e.shape - 1] / 4) : 0);
            ObjPut32(b, p + 12, e.arg);
        }
        for (const ObjTrack &t : tracks) {
            at = (at + 3) & ~size_t{3};
            ObjPut16(b, 6 + 2 * t.node, static_cast<u16>(at / 4));
            u16 flags = t.rotOnly ? 1 : 0, count = static_cast<u16>(t.keys.size());
            ObjPut16(b, at, flags);
            ObjPut16(b, at + 2, count);
            at += 4;
            if (t.rotOnly) {
                for (const ObjKey &k : t.keys) ObjPut(b, at, &k.rot, 8), at += 8;
                for (const ObjKey &k : t.keys) ObjPut16(b, at, static_cast<u16>(k.frame)), at += 2;
            } else {
                for (const ObjKey &k : t.keys) {
                    ObjPutF(b, at, k.x), ObjPutF(b, at + 4, k.y), ObjPutF(b, at + 8, k.z);
                    ObjPut32(b, at + 12, k.frame);
                    ObjPut(b, at + 16, &k.rot, 8);
                    at += 24;
                }
            }
        }
        b.resize((b.size() + 15) & ~size_t{15});
        return b;
    }
};

// Byte-pair data that stores its bytes as they are (one block whose pair table has no pairs).
inline ObjBytes ObjPacked(const ObjBytes &raw) {
    ObjBytes b;
    ObjPut32(b, 0, static_cast<u32>(raw.size()));
    ObjPut32(b, 4, static_cast<u32>(raw.size() + 5));
    // Codes 0..127 skipped, 128 defined as itself, 129..255 skipped: every code a literal.
    b.push_back(0xFF), b.push_back(0x80), b.push_back(0xFE);
    b.push_back(static_cast<u8>(raw.size() >> 8)), b.push_back(static_cast<u8>(raw.size()));
    b.insert(b.end(), raw.begin(), raw.end());
    return b;
}

// A package: a word, the offset table (n + 1 words) and the entries at 16-byte boundaries;
// an empty entry is absent.
inline ObjBytes ObjPackage(const std::vector<ObjBytes> &entries) {
    size_t at = (4 + 4 * (entries.size() + 1) + 15) & ~size_t{15};
    ObjBytes b(at, 0);
    ObjPut32(b, 0, static_cast<u32>(entries.size()));
    for (size_t k = 0; k < entries.size(); k++) {
        ObjPut32(b, 4 + 4 * k, static_cast<u32>(at));
        ObjPut(b, at, entries[k].data(), entries[k].size());
        at = (at + entries[k].size() + 15) & ~size_t{15};
        b.resize(at);
    }
    ObjPut32(b, 4 + 4 * entries.size(), static_cast<u32>(at));
    return b;
}

// A bound chain record: node, levels to return after it, bound box.
struct ObjBone {
    u16 node;
    u16 pop;
    float rest[3];
    bool enabled = false;
    float center[3] = {0, 0, 0};
    float extent[3] = {0, 0, 0};
};
inline ObjBytes ObjBoundChain(const std::vector<ObjBone> &bones) {
    ObjBytes b;
    for (size_t i = 0; i < bones.size(); i++) {
        const ObjBone &o = bones[i];
        size_t at = 96 * i;
        b.resize(at + 96, 0);
        bool last = i + 1 == bones.size();
        ObjPut32(b, at, last ? 0 : 96);
        ObjPut16(b, at + 4, o.pop);
        ObjPut16(b, at + 6, last ? 1 : 0);
        ObjPut16(b, at + 8, o.enabled ? 1 : 0);
        ObjPut16(b, at + 10, o.node);
        for (int k = 0; k < 3; k++) {
            ObjPutF(b, at + 48 + 4 * k, o.rest[k]);
            ObjPutF(b, at + 64 + 4 * k, o.center[k]);
            ObjPutF(b, at + 80 + 4 * k, o.extent[k]);
        }
        ObjPutF(b, at + 60, 1.0f);
    }
    return b;
}

// A command list: the byte-order mark, then the lines (ASCII; '\n' ends a line), UTF-16, a 0.
inline ObjBytes ObjCmdList(const std::string &text) {
    ObjBytes b;
    auto put = [&](u16 c) { b.push_back(static_cast<u8>(c)), b.push_back(static_cast<u8>(c >> 8)); };
    put(0xFEFF);
    for (unsigned char c : text) put(c);
    put(0);
    return b;
}
// The UTF-16 text of a list from its byte-order mark or a row, as ASCII ('?' for others), up to
// its 0 or n characters.
inline std::string ObjText(const u16 *p, size_t n = 1u << 20) {
    std::string s;
    for (size_t i = 0; i < n && p[i]; i++)
        s += p[i] == 0xFEFF ? std::string() : p[i] < 128 ? std::string(1, static_cast<char>(p[i])) : std::string("?");
    return s;
}
