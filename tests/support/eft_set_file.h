// Effect sets for tests and fuzz seeds: a set entry (header, group definitions, part definitions,
// little-endian as the packs hold them) and a pack with the set at entry `idx` followed by the
// entries it brings (per group of a kind other than 0: its texture files, then one or two family
// records per part). Entries before the set are empty.
#pragma once
#include <cstring>
#include <vector>

#include "battle/effect_sets/eft_emit.h"

struct EftSetFileGroup {
    u8 kind = 0;
    u8 nRes = 0;  // overrides the texture count in the definition when set (bad data)
    std::vector<EftEmitDef> parts;
    std::vector<std::vector<u8>> tex;   // texture files
    std::vector<std::vector<u8>> recs;  // family records in entry order (A, B per part)
    int declaredParts = -1;             // the definition's nParts when not the parts' count
};

struct EftSetFile {
    EftEmitHdr hdr{};
    std::vector<EftSetFileGroup> groups;
    int declaredParts = -1;  // the header's nParts when not the parts' count

    // A part of phase `phase` that lives (rate 1 s) at size 1.
    static EftEmitDef Part(u8 phase = 0, u8 endPhase = 0, u8 node = 5) {
        EftEmitDef d{};
        d.phase = phase;
        d.endPhase = endPhase;
        d.node = node;
        d.rate = kOne;
        d.scale0 = d.scale1 = d.scale2 = kOne;
        return d;
    }

    std::vector<u8> SetBytes() const {
        EftEmitHdr h = hdr;
        int parts = 0;
        for (const EftSetFileGroup &g : groups) parts += static_cast<int>(g.parts.size());
        h.nGroups = static_cast<u8>(groups.size());
        h.nParts = static_cast<u8>(declaredParts >= 0 ? declaredParts : parts);
        if (!h.mask)
            for (const EftSetFileGroup &g : groups)
                if (g.kind < 32) h.mask |= 1u << g.kind;
        std::vector<u8> b(sizeof h);
        memcpy(b.data(), &h, sizeof h);
        for (const EftSetFileGroup &g : groups) {
            EftSetGroupDef d{};
            d.kind = g.kind;
            d.nParts = static_cast<u8>(g.declaredParts >= 0 ? g.declaredParts : static_cast<int>(g.parts.size()));
            d.nRes = g.nRes ? g.nRes : static_cast<u8>(g.tex.size());
            Append(b, &d, sizeof d);
        }
        for (const EftSetFileGroup &g : groups)
            for (const EftEmitDef &p : g.parts) Append(b, &p, sizeof p);
        return b;
    }

    // The pack: word 0 the entry count, word 1 + i the offset of entry i; entries 16-byte aligned.
    std::vector<u8> Pack(int idx = 1) const {
        std::vector<std::vector<u8>> e(static_cast<size_t>(idx), std::vector<u8>(16, 0));
        e.push_back(SetBytes());
        for (const EftSetFileGroup &g : groups) {
            if (g.kind == 0) continue;
            for (const auto &t : g.tex) e.push_back(t);
            for (const auto &r : g.recs) e.push_back(r);
        }
        return PackOf(e);
    }

    static std::vector<u8> PackOf(const std::vector<std::vector<u8>> &entries) {
        std::vector<u8> b(4 + 4 * entries.size(), 0);
        Align(b);
        const u32 n = static_cast<u32>(entries.size());
        memcpy(b.data(), &n, 4);
        for (size_t i = 0; i < entries.size(); i++) {
            const u32 at = static_cast<u32>(b.size());
            memcpy(&b[4 + 4 * i], &at, 4);
            b.insert(b.end(), entries[i].begin(), entries[i].end());
            Align(b);
        }
        return b;
    }

private:
    static void Append(std::vector<u8> &b, const void *p, size_t n) {
        const u8 *s = static_cast<const u8 *>(p);
        b.insert(b.end(), s, s + n);
    }
    static void Align(std::vector<u8> &b) {
        while (b.size() % 16) b.push_back(0);
    }
};
