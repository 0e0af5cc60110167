// Texture-register rebase of model vertex chains, and stage file and octree relocation. The
// stage relocation first walks the file without writing and gathers every word to change; only a
// file whose every reference and count stays inside it is then changed, each word once.
#include "gfx/mdl_reloc.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/stage/stage.h"
#include "gfx/tex.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/heap.h"

namespace {
// The rebase's memory: the image itself, or a checked copy of a file in which every access is
// tested against the file and the number of steps is bounded (the binding's trial run).
struct LiveMem {
    u32 &At(GAddr a) { return *Port_Ptr<u32>(a); }
    bool Step() { return true; }
};
struct TrialMem {
    u8 *p;
    GAddr base;
    u32 size;
    u64 budget;
    bool ok = true;
    u32 dummy = 0;
    u32 &At(GAddr a) {
        if (!ok || a < base || a % 4 || a - base > size - 4) {
            ok = false;
            return dummy = kVifChainEnd;
        }
        return *reinterpret_cast<u32 *>(p + (a - base));
    }
    bool Step() {
        if (ok && budget) --budget;
        else ok = false;
        return ok;
    }
};

// One scan of a chain from `at` to the end word, acting at every texture marker.
template <typename Mem, typename F>
void ScanChain(Mem &m, GAddr at, F &&marker) {
    for (; m.Step(); at += 4) {
        u32 w = m.At(at);
        if (w == kVifChainEnd) return;
        if (w == kMdlTexMarker) marker(at);
    }
}

template <typename Mem, typename F>
void ForEachChain(Mem &m, int single, GAddr chain, F &&scan) {
    if (single) {
        scan(chain);
        return;
    }
    for (GAddr r = chain; m.Step(); r += m.At(r)) {
        if (m.At(r + 8) & 0xFFFF) scan(r + sizeof(ObjMdlMesh));  // enabled
        if (m.At(r + 4) >> 16) return;                           // last
    }
}

template <typename Mem>
void Rebase(Mem &m, int single, GAddr chain, u32 tbp, u32 cbp, u32 tbp2, u32 cbp2, u32 minTbp, u32 minCbp) {
    ForEachChain(m, single, chain, [&](GAddr vif) {
        ScanChain(m, vif, [&](GAddr at) {
            u32 t = m.At(at + 20) & 0x3FFF, c = (m.At(at + 24) >> 5) & 0x3FFF;
            if (t < minTbp) minTbp = t;
            if (c < minCbp) minCbp = c;
        });
    });
    ForEachChain(m, single, chain, [&](GAddr vif) {
        ScanChain(m, vif, [&](GAddr at) {
            m.At(at + 20) = (m.At(at + 20) & 0xFFFFC000) | ((m.At(at + 20) & 0x3FFF) + tbp - minTbp);
            m.At(at + 24) = (m.At(at + 24) & 0xFFF8001F) | ((m.At(at + 24) & 0x7FFE0) + ((cbp - minCbp) << 5));
            m.At(at + 36) = (m.At(at + 36) & 0xFFFFC000) | tbp2;
            m.At(at + 40) = (m.At(at + 40) & 0xFFF8001F) | ((m.At(at + 40) & 0x7FFE0) + (cbp2 << 5));
        });
    });
}

// Reads of a file held in memory, each checked against its size.
struct FileView {
    const u8 *p;
    u32 size;
    bool Has(u64 off, u64 bytes) const { return off <= size && bytes <= size - off; }
    u32 U32(u32 off) const {
        u32 v;
        memcpy(&v, p + off, 4);
        return v;
    }
    u16 U16(u32 off) const {
        u16 v;
        memcpy(&v, p + off, 2);
        return v;
    }
};

// Frame of the stage walk: the words to relocate, found without writing anything.
struct StageWalk {
    FileView f;
    std::vector<u8> kind;  // per word: 0 untouched, 1 reference, 2 octree list word
    u64 budget;            // records and words the walk may still visit
    u32 tex = 0;           // the texture file's offset, as loaded
    const char *why = nullptr;

    bool Fail(const char *reason) {
        if (!why) why = reason;
        return false;
    }
    bool Spend(u64 n) {
        if (n > budget) return Fail("more records than the file can hold");
        budget -= n;
        return true;
    }
    // The reference word at `at`, aimed at `count` records of `bytes` each; its target offset.
    bool Ref(u32 at, u64 count, u32 bytes, u32 *target, bool optional = false) {
        if (!f.Has(at, 4)) return Fail("a reference lies outside the file");
        u32 r = f.U32(at);
        if (optional && r == 0) {
            *target = 0;
            return true;
        }
        u64 off = 4ull * r;
        if (!f.Has(off, count * bytes)) return Fail("a reference or count leaves the file");
        if (!Spend(count)) return false;
        if (!kind[at / 4]) kind[at / 4] = 1;
        *target = static_cast<u32>(off);
        return true;
    }
    bool Ref(u32 at, bool optional = false) {
        u32 t;
        return Ref(at, 0, 0, &t, optional);
    }
    bool Count(u32 at, u32 *out) {
        if (!f.Has(at, 4)) return Fail("a count lies outside the file");
        *out = f.U32(at);
        return true;
    }
};

bool WalkOctree(StageWalk &w, u32 root) {
    std::vector<u32> stack{root};
    while (!stack.empty()) {
        u32 n = stack.back();
        stack.pop_back();
        if (!w.Ref(n, true)) return false;
        s32 count = static_cast<s32>(w.f.U32(n + 56));
        u32 list = 0;
        if (!w.Ref(n + 60, count > 0 ? static_cast<u64>(count) : 0, 4, &list, true)) return false;
        if (count > 0) {
            if (w.f.U32(n + 60) == 0) return w.Fail("an octree node has list words but no list");
            for (s32 i = 0; i < count; i++) {
                u32 at = list + 4 * static_cast<u32>(i);
                u32 v = w.f.U32(at);
                if (v != 0 && v != 0xFFFFFFFF && !w.f.Has(4ull * v, 4))
                    return w.Fail("an octree list word leaves the file");
                if (!w.kind[at / 4]) w.kind[at / 4] = 2;
            }
        }
        // Children are pushed last first so that octant 0's subtree is taken first.
        for (int c = 7; c >= 0; c--) {
            u32 child;
            if (!w.Ref(n + 4 + 4 * c, 1, 64, &child, true)) return false;
            if (w.f.U32(n + 4 + 4 * c)) stack.push_back(child);
        }
    }
    return true;
}

bool WalkStage(StageWalk &w) {
    const FileView &f = w.f;
    if (!f.Has(0, kStgHeaderBytes)) return w.Fail("the file is shorter than its header");
    u32 t;
    // Timers.
    u32 n = f.U32(16);
    if (!w.Ref(20, n, 16, &t)) return false;
    for (u32 i = 0; i < n; i++)
        if (!w.Ref(t + 16 * i + 4)) return false;
    // A records, their A1 and A2 records.
    n = f.U32(24);
    if (!w.Ref(28, n, 8, &t)) return false;
    for (u32 i = 0; i < n; i++) {
        u32 a = t + 8 * i, a1;
        u32 n1 = f.U16(a + 2);
        if (!w.Ref(a + 4, n1, 16, &a1)) return false;
        for (u32 j = 0; j < n1; j++) {
            u32 r = a1 + 16 * j, a2;
            u32 n2 = f.U16(r + 2);
            // The texture animation and its frames (an animation shared by materials moves once).
            u32 anim, frames;
            if (!w.Ref(r + 8, 1, 8, &anim, true)) return false;
            if (anim && !w.kind[anim / 4 + 1] && !w.Ref(anim + 4, f.U16(anim + 2), 4, &frames)) return false;
            if (!w.Ref(r + 4, n2, 16, &a2)) return false;
            for (u32 k = 0; k < n2; k++)
                if (!w.Ref(a2 + 16 * k + 8) || !w.Ref(a2 + 16 * k + 12)) return false;
        }
    }
    // B records, their B1 records and reference arrays.
    n = f.U32(32);
    if (!w.Ref(36, n, 8, &t)) return false;
    for (u32 i = 0; i < n; i++) {
        u32 b = t + 8 * i, b1;
        u32 n1 = f.U32(b);
        if (!w.Ref(b + 4, n1, 32, &b1)) return false;
        for (u32 j = 0; j < n1; j++) {
            u32 r = b1 + 32 * j, arr;
            u32 n2 = f.U16(r);
            if (!w.Ref(r + 8, true) || !w.Ref(r + 4, n2, 4, &arr)) return false;
            for (u32 k = 0; k < n2; k++)
                if (!w.Ref(arr + 4 * k)) return false;
        }
    }
    if (!w.Ref(44)) return false;
    // C records.
    n = f.U32(48);
    if (!w.Ref(52, n, 80, &t)) return false;
    for (u32 i = 0; i < n; i++)
        if (!w.Ref(t + 80 * i + 68)) return false;
    // Zones with their D1 records.
    n = f.U32(56);
    if (!w.Ref(60, n, 64, &t)) return false;
    for (u32 i = 0; i < n; i++) {
        u32 z = t + 64 * i, d1;
        s32 nd = static_cast<s32>(f.U32(z + 20));
        if (!w.Ref(z + 4) || !w.Ref(z + 12) || !w.Ref(z + 16)) return false;
        if (!w.Ref(z + 24, nd > 0 ? static_cast<u64>(nd) : 0, 16, &d1)) return false;
        for (s32 k = 0; k < nd; k++)
            if (!w.Ref(d1 + 16 * static_cast<u32>(k) + 8)) return false;
    }
    if (!w.Ref(64)) return false;
    // Stage objects.
    n = f.U32(68);
    if (!w.Ref(72, n, 80, &t)) return false;
    for (u32 i = 0; i < n; i++) {
        u32 o = t + 80 * i, pieces;
        u32 np = f.U32(o + 36);
        if (!w.Ref(o + 40, np, 4, &pieces)) return false;
        for (u32 k = 0; k < np; k++)
            if (!w.Ref(pieces + 4 * k)) return false;
        for (u32 k = 0; k < 6; k++)
            if (!w.Ref(o + 12 + 4 * k)) return false;
    }
    // Octree.
    u32 root;
    if (!w.Ref(80, 1, 64, &root) || !WalkOctree(w, root)) return false;
    // The texture file.
    u64 tex = 4ull * f.U32(84);
    w.tex = static_cast<u32>(tex);
    if (!f.Has(tex, 20) || !TexFile_Fits(Port_Addr(f.p) + static_cast<u32>(tex), f.size - static_cast<u32>(tex)))
        return w.Fail("its texture file leaves the file");
    // Its relocation reads its header and entries after the references and the header's last two
    // words changed: none may lie there.
    w.kind[22] = w.kind[23] = 3;
    u64 ent = tex + 4ull * f.U32(static_cast<u32>(tex) + 4), entBytes = 64ull * f.U32(static_cast<u32>(tex));
    for (u64 i = tex / 4; i < (tex + 20) / 4; i++)
        if (w.kind[i]) return w.Fail("a reference lies in its texture file's header");
    for (u64 i = ent / 4; i < (ent + entBytes) / 4; i++)
        if (w.kind[i]) return w.Fail("a reference lies in its texture file's entries");
    return true;
}
}  // namespace

void MdlTex_RebaseChain(int single, GAddr chain, u32 tbp, u32 cbp, u32 tbp2, u32 cbp2, u32 minTbp, u32 minCbp) {
    LiveMem m;
    Rebase(m, single, chain, tbp, cbp, tbp2, cbp2, minTbp, minCbp);
}

namespace {
// A vertex chain from `off` to its end word, with every marker's registers inside the file.
bool ChainFits(const FileView &f, u32 off, u64 *budget) {
    for (u64 at = off;; at += 4) {
        if (!f.Has(at, 4) || *budget == 0) return false;
        --*budget;
        u32 w = f.U32(static_cast<u32>(at));
        if (w == kVifChainEnd) return true;
        if (w == kMdlTexMarker && !f.Has(at, 44)) return false;
    }
}

int ModelRefused(GAddr file, const char *why) {
    Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err, "qor: model: the model file at %08x is refused: %s\n", file,
             why);
    return 0;
}
}  // namespace

namespace {
// Why the file at `file`, whose bytes are at p, cannot be walked; null when it can.
const char *Structure(const u8 *p, GAddr file, u32 size, const GAddr *extra, int extraCount) {
    FileView f{p, size};
    if (!f.Has(0, sizeof(ObjMdlFile))) return ("shorter than its header");
    // Mesh records hold vectors: they and the file must lie at 16-byte boundaries.
    if (file % 16) return ("not at a 16-byte boundary");
    const ObjMdlFile *h = reinterpret_cast<const ObjMdlFile *>(p);
    // The binding writes header fields before the rebase walks, and the drawing reads the
    // records afterwards: none may lie in the header.
    constexpr u64 kHeader = sizeof(ObjMdlFile);
    // A well-formed file scans each word once at most; more means records overlap or loop.
    u64 budget = size / 4;
    u64 off = h->meshOfs;
    for (;;) {
        if (!f.Has(off, sizeof(ObjMdlMesh))) return ("a mesh record leaves the file");
        if (off % 16) return ("a mesh record is not at a 16-byte boundary");
        if (off < kHeader) return ("a mesh record lies in its header");
        if (budget < sizeof(ObjMdlMesh) / 4) return ("its mesh records overlap");
        budget -= sizeof(ObjMdlMesh) / 4;
        const ObjMdlMesh *m = reinterpret_cast<const ObjMdlMesh *>(p + off);
        if (m->enabled && !ChainFits(f, static_cast<u32>(off) + sizeof(ObjMdlMesh), &budget))
            return ("a vertex chain leaves the file");
        if (m->last) break;
        off += static_cast<s64>(m->next);
    }
    for (int i = 0; i < extraCount; i++) {
        if (!extra[i]) continue;
        if (extra[i] < file || extra[i] - file >= size) return ("an expression chain lies outside it");
        if (extra[i] - file < kHeader) return ("an expression chain lies in its header");
        u64 b = size / 4;
        if (!ChainFits(f, extra[i] - file, &b)) return ("an expression chain leaves the file");
    }
    if (h->seamOfs) {
        if (!f.Has(h->seamOfs, sizeof(ObjSeamSec))) return ("its seam section leaves the file");
        if (h->seamOfs % 4) return ("its seam section is not aligned");
        const ObjSeamSec *s = reinterpret_cast<const ObjSeamSec *>(p + h->seamOfs);
        if (s->vtxCount < 0 || s->triCount < 0 || s->vtxOfs < 0 || s->triOfs < 0 ||
            !f.Has(static_cast<u32>(s->vtxOfs), 112ull * static_cast<u32>(s->vtxCount)) ||
            !f.Has(static_cast<u32>(s->triOfs), 32ull * static_cast<u32>(s->triCount)))
            return ("its seams leave the file");
        if (s->vtxOfs % 16 || s->triOfs % 8) return ("its seams are not aligned");
        if (h->seamOfs < kHeader || static_cast<u32>(s->vtxOfs) < kHeader || static_cast<u32>(s->triOfs) < kHeader)
            return ("its seams lie in its header");
        const ObjSeamTri *t = reinterpret_cast<const ObjSeamTri *>(p + s->triOfs);
        for (s32 i = 0; i < s->triCount; i++)
            for (int k = 0; k < 3; k++)
                if (t[i].idx[k] < 0 || t[i].idx[k] >= s->vtxCount) return ("a seam triangle names a missing vertex");
    }
    return nullptr;
}
}  // namespace

int MdlFile_Check(GAddr file, u32 size, const GAddr *extra, int extraCount) {
    const char *why = Structure(Port_Ptr<u8>(file), file, size, extra, extraCount);
    if (!why) {
        // The binding's rebase, tried on a copy: its writes may move end words and mesh links, so
        // the walks it and the drawing make afterwards are checked as they will find the file.
        std::vector<u8> copy(Port_Ptr<u8>(file), Port_Ptr<u8>(file) + size);
        TrialMem m{copy.data(), file, size, 4ull * size + 64};
        const ObjMdlFile *h = Port_Ptr<ObjMdlFile>(file);
        Rebase(m, 0, file + h->meshOfs, kMdlTbp, kMdlCbp, kMdlTbp2, kMdlCbp2, 0x7FFFFFFF, 0x7FFFFFFF);
        for (int i = 0; i < extraCount && m.ok; i++)
            if (extra[i]) Rebase(m, 1, extra[i], kMdlTbp, kMdlCbp, kMdlTbp2, kMdlCbp2, 0, 0);
        why = m.ok ? Structure(copy.data(), file, size, extra, extraCount) : "its vertex chains leave it once rebased";
    }
    return why ? ModelRefused(file, why) : 1;
}

int TexFile_Fits(GAddr file, u32 size) {
    FileView f{Port_Ptr<u8>(file), size};
    if (!f.Has(0, sizeof(TexFile))) return 0;
    const TexFile *t = Port_Ptr<TexFile>(file);
    u64 ent = 4ull * t->entOfs;
    if (!f.Has(ent, 64ull * t->count) || (file + ent) % 8) return 0;
    for (u32 i = 0; i < t->count; i++) {
        TexEntry e;
        memcpy(&e, f.p + ent + 64ull * i, sizeof e);
        if (e.pixOfs && !f.Has(4ull * e.pixOfs, e.pixSize)) return 0;
        if (e.clutOfs && !f.Has(4ull * e.clutOfs, e.clutSize)) return 0;
    }
    return 1;
}

void StgOctree_Relocate(GAddr node, GAddr base) {
    u32 *n = Port_Ptr<u32>(node);
    if (n[0]) n[0] = base + 4 * n[0];
    if (n[15]) n[15] = base + 4 * n[15];
    s32 count = static_cast<s32>(n[14]);
    for (s32 i = 0; i < count; i++) {
        u32 &w = Port_Ptr<u32>(n[15])[i];
        w = (w == 0 || w == 0xFFFFFFFF) ? 0 : base + 4 * w;
    }
    for (int c = 0; c < 8; c++)
        if (n[1 + c]) {
            n[1 + c] = base + 4 * n[1 + c];
            StgOctree_Relocate(n[1 + c], base);
        }
}

int BtlStage_RelocateFile(GAddr file, GAddr base, u32 size) {
    if (!file) return 0;
    StageWalk w{{Port_Ptr<u8>(file), size}, {}, 0};
    const char *why = nullptr;
    if (size >= kStgHeaderBytes && w.f.U32(92) == base) {
        why = "it was relocated already";
    } else {
        w.kind.assign(size / 4 + 1, 0);
        w.budget = size / 4 + 16;
        if (!WalkStage(w)) why = w.why;
    }
    if (why) {
        Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err,
                 "qor: stage: the stage file at %08x (%u bytes) is refused: %s\n", file, size, why);
        return 0;
    }
    // Every word changes once, from its value as loaded.
    u32 *words = Port_Ptr<u32>(file);
    for (u32 i = 0; i < size / 4; i++) {
        if (w.kind[i] == 1) {
            words[i] = base + 4 * words[i];
        } else if (w.kind[i] == 2) {
            u32 v = words[i];
            words[i] = (v == 0 || v == 0xFFFFFFFF) ? 0 : base + 4 * v;
        }
    }
    words[23] = base;
    GAddr tex = file + w.tex;  // word 84 may itself have been a reference
    GAddr out;
    Res_RelocateOffsets(&out, tex, Port_Ptr<TexFile>(tex));
    words[22] = out;
    return 1;
}

void BtlStage_Relocate(GAddr base) {
    GAddr file = BtlStage_Get();
    if (!file) return;
    BtlStage_RelocateFile(file, base, Heap_BytesFrom(file));
}
