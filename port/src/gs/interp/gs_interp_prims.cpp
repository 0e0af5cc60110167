// In-between pictures, plain pieces: the frame's screen-space triangles (effects and 2D drawing) cut into runs,
// matched against the previous frame's runs and moved to the picture's time, or, when they stand still in the
// world, carried by the camera's change. The decisions are made once per game frame and kept in a plan that the
// frame's later pictures replay.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs/draw/gs_draw.h"
#include "gs_interp.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/gs/gs_entry.h"

// Counts of pieces, not of single triangles. Group adds to them, so they grow when a picture is
// matched in full and stand still while a plan is replayed.
u32 gInterpStatic, gInterpNotMutual, gInterpTris, gInterpTrisBlended, gInterpTrisCamera;
// By index: 0 no previous piece has the signature, 1 the candidates were too far, 2 a flat piece's
// texture coordinates differ, 3 the partner sits at the same x and y, 4 no other reason was found.
u32 gInterpWhy[5];

namespace {
constexpr u32 kPrims = kInterpPrimMax;
constexpr u32 kKinds = 512;
// Must stay a power of two, since probing wraps with a mask, and must match the 11 bits KindHash
// returns. With at most 512 kinds in 2048 slots, a probe for an absent kind meets an empty slot
// and ends.
constexpr u32 kKindSlots = 2048;  // open addressing over the kind table
constexpr u32 kNone = 0xFFFFFFFFu;
// How many ranks to each side of the expected one are searched for a partner.
constexpr u32 kRankReach = 48;
// The longest run is 16 triangles of 3 vertices. The local arrays of the piece functions are sized
// by this, so it has to grow with the run length in interp_prims.
constexpr u32 kPieceVerts = 48;
constexpr float kQLow = 1e-20f, kQHigh = 1e20f;

// One kind of piece in the current frame, for the corner test of still kinds.
struct Kind {
    // `count` is how many current pieces have the kind, `seen` numbers the ones that reach the
    // sampling, and `tested` and `landed` count corners.
    u32 kind, count, seen, tested, landed;
    u8 flat, isStatic, gridded;
};

struct Switches {
    int depthFrac, zRaw, cacheOff, verify, hudToo;
    long dump;  // game frame whose matching is printed, -1 none
};

// Both piece arrays are ordered by signature, then first vertex. interp_prims_remember swaps the
// pointers, so neither name is tied to one allocation.
InterpPrim *sPrims, *sPrevPrims, *sSortTmp;
u32 sPrimCount, sPrevPrimCount;
int sPrimsFull;   // the frame had more pieces than are kept: its later pictures are built in full
int sPrimsFresh;  // the pieces are this frame's, not yet remembered
u32 sPrimsFrame;  // game frame they were cut in
// One flag per previous piece, cleared for each full build: a previous piece partners at most one
// current piece.
u8 *sPrimUsed;
// Indices into sPrevPrims ordered by kind, filled by StaticKinds and searched by KindRange.
u32 *sPrevByKind, *sByKindTmp;
float *sPrevArea;          // box area of each previous piece, once per game frame
float *sPrevX0, *sPrevY0;  // its first corner
// The previous frame's vertices of the kinds the corner test asks about, in 2 x 2 px cells: a chain per bucket
// through the vertex numbers, with the kind of each vertex's piece.
constexpr u32 kGridBits = 16;
constexpr double kGridFar = 1e9;  // coordinates beyond stay out of the grid
// sGridHead has an entry per bucket, the other two an entry per previous vertex. kNone ends a
// chain.
u32 *sGridHead, *sGridNext, *sGridKind;
// The picture's vertices, indexed like gsList.verts, so a piece's `first` is valid in both.
Vtx *sBlendVerts;
Kind sKinds[kKinds];
u32 sKindCount;
u32 sKindSlot[kKindSlots];
int sKindsDone;  // re-keying and still kinds are done for this game frame
// An unseen argument of interp_piece_camera: while set, its depth and overlap tests are skipped.
// Group sets it around calls for still pieces and must clear it again.
int sTrust;
Switches sSw;

// The plan: per piece 0 unchanged, 1 blended from its endpoints, 2 placed by the camera (with the view's key).
u8 *sPlanMode;
u32 *sPlanView;
u32 sPlanModeCap, sPlanViewCap;
// The previous-frame end of each vertex's path, indexed by vertex like gsList.verts. Only the
// ranges of pieces with a nonzero mode hold values of this frame.
InterpEndpoint *sPlanPoint;
u32 sPlanPointCap;
Vtx *sPlanCheck;
u32 sPlanCheckCap;
// Wider than the frame counter, so -1 can mean "no plan" without clashing with a frame number.
long long sPlanFrame = -1;
u32 sPlanVerts, sPlanPrims;
// While set, Blend and interp_piece_camera write their decisions into the plan. It is 0 during the
// full build made by Verify, so the plan under test is not overwritten.
int sPlanBuilding;
int sSpoil;

void ReadSwitches() {
    sSw.depthFrac = Port_GetEnv(Sw::DepthFrac) != nullptr;
    sSw.zRaw = Port_GetEnv(Sw::InterpZRaw) != nullptr;
    sSw.cacheOff = Port_GetEnv(Sw::InterpCacheOff) != nullptr;
    // The verify and HUD switches count only when the render test switch is present too.
    int test = Port_GetEnv(Sw::RenderTest) != nullptr;
    sSw.verify = test && Port_GetEnv(Sw::InterpCacheVerify);
    sSw.hudToo = test && Port_GetEnv(Sw::HudInterpReference);
    const char *dump = Port_GetEnv(Sw::InterpDump);
    sSw.dump = dump ? std::atol(dump) : -1;
}

int Dumping() { return sSw.dump >= 0 && static_cast<u32>(sSw.dump) == gGsFrame; }

// Also 0 for NaN, zero and negative q. It is asked before each reprojection, because that divides
// by q.
int QOk(float q) { return q > kQLow && q < kQHigh; }

struct Box {
    float x0, y0, x1, y1;
    float Area() const { return (x1 - x0) * (y1 - y0); }
};

// Needs at least one vertex, as the box starts from v[0].
Box BoxOf(const Vtx *v, u32 n) {
    Box b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (u32 k = 1; k < n; ++k) {
        b.x0 = std::min(b.x0, v[k].x), b.x1 = std::max(b.x1, v[k].x);
        b.y0 = std::min(b.y0, v[k].y), b.y1 = std::max(b.y1, v[k].y);
    }
    return b;
}

// At least two corners of triangle b sit exactly on corners of triangle a: the run goes on.
int Shares(const Vtx *a, const Vtx *b) {
    int n = 0;
    // Each corner of b counts once at most. For a strip A B C followed by B C D, B and C are found
    // and the run goes on; with only C shared it is cut. The comparison is exact, so even a tiny
    // difference in position breaks the run.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (b[i].x == a[j].x && b[i].y == a[j].y) {
                ++n;
                break;
            }
    return n >= 2;
}

// The product wraps at 32 bits and its top 11 bits are the slot, 0 to 2047.
u32 KindHash(u32 kind) { return (kind * 0x9E3779B1u) >> 21; }

// Index of kind in the table, kNone when absent; `add` inserts while there is room.
u32 KindIndex(u32 kind, int add) {
    for (u32 s = KindHash(kind);; s = (s + 1) & (kKindSlots - 1)) {
        u32 i = sKindSlot[s];
        if (i == kNone) {
            // Kinds past the table's room get no entry. Callers must take kNone as "not tested",
            // and such a kind is never called still.
            if (!add || sKindCount >= kKinds) return kNone;
            sKinds[sKindCount] = Kind{kind, 0, 0, 0, 0, 0, 0, 0};
            sKindSlot[s] = sKindCount;
            return sKindCount++;
        }
        if (sKinds[i].kind == kind) return i;
    }
}

// The first vertex breaks ties, which gives pieces of equal signature a fixed order even though
// std::sort is not stable. Group relies on that order when it pairs pieces by rank.
int PrimLess(const InterpPrim &a, const InterpPrim &b) { return a.sig != b.sig ? a.sig < b.sig : a.first < b.first; }

void SortPrims(InterpPrim *p, u32 n) { std::sort(p, p + n, PrimLess); }

// Pieces are made in ascending first-vertex order, so a stable sort by signature alone gives the order of
// interp_prim_cmp: three passes of 11 bits through the spare array.
void RadixSortPrims(InterpPrim *p, u32 n) {
    if (n < 256 || !sSortTmp) {
        SortPrims(p, n);
        return;
    }
    InterpPrim *from = p, *to = sSortTmp;
    // Shifts 0, 11 and 22 cover all 32 bits of the signature.
    for (int shift = 0; shift < 32; shift += 11) {
        u32 count[2048] = {};
        for (u32 i = 0; i < n; ++i) ++count[(from[i].sig >> shift) & 2047];
        u32 at = 0;
        // Turns counts into start positions: counts 3, 0, 2 become 0, 3, 3.
        for (u32 &c : count) {
            u32 k = c;
            c = at;
            at += k;
        }
        for (u32 i = 0; i < n; ++i) to[count[(from[i].sig >> shift) & 2047]++] = from[i];
        std::swap(from, to);
    }
    std::memcpy(p, from, n * sizeof(InterpPrim));  // three passes end in the spare array
}

// ---- Re-keyed kinds: a piece whose texture changed (an animated texture) keeps its partner ----
struct KindList {
    // Distinct kinds of one frame in order of first appearance, each with its base, which is the
    // kind without the texture. `slot` serves only Build: KindsFollow later overwrites entries of
    // `kind`, which the slots do not follow, so Has scans the list itself.
    u32 kind[kKinds], base[kKinds];
    u32 n;
    u32 slot[kKindSlots];
    void Build(const InterpPrim *p, u32 count) {
        n = 0;
        std::fill(slot, slot + kKindSlots, kNone);
        for (u32 i = 0; i < count; ++i) {
            u32 s = KindHash(p[i].kind);
            while (slot[s] != kNone && kind[slot[s]] != p[i].kind) s = (s + 1) & (kKindSlots - 1);
            if (slot[s] != kNone || n >= kKinds) continue;
            slot[s] = n, kind[n] = p[i].kind, base[n] = p[i].base, ++n;
        }
    }
    int Has(u32 k) const {
        for (u32 i = 0; i < n; ++i)
            if (kind[i] == k) return 1;
        return 0;
    }
};
KindList sCurKinds, sPrevKinds;

// A kind that is new this frame takes over a previous kind when both have the same base and the
// previous one is gone now. For example, if an effect used texture 5 before and 6 now, its old
// pieces are renamed to the new kind and can be matched. It must run before StaticKinds, which
// stores indices into the previous pieces that the sort at the end would invalidate.
void KindsFollow() {
    sCurKinds.Build(sPrims, sPrimCount);
    sPrevKinds.Build(sPrevPrims, sPrevPrimCount);
    int rekeyed = 0;
    for (u32 c = 0; c < sCurKinds.n; ++c) {
        u32 ck = sCurKinds.kind[c];
        if (sPrevKinds.Has(ck)) continue;
        u32 found = kNone, hits = 0;
        for (u32 p = 0; p < sPrevKinds.n; ++p)
            if (sPrevKinds.base[p] == sCurKinds.base[c] && !sCurKinds.Has(sPrevKinds.kind[p])) found = p, ++hits;
        // With two or more vanished kinds of the same base there is no telling which one went on,
        // so none is renamed.
        if (hits != 1) continue;
        u32 pk = sPrevKinds.kind[found];
        for (u32 i = 0; i < sPrevPrimCount; ++i) {
            InterpPrim &q = sPrevPrims[i];
            if (q.kind != pk) continue;
            q.kind = ck;
            // Must be the same formula as in interp_prims, or the renamed pieces would never meet
            // the current ones.
            q.sig = ck ^ q.tris * 0x85EBCA6Bu;
        }
        // The renamed kind now counts as present in the current frame, so a later new kind of the
        // same base cannot claim it again.
        sPrevKinds.kind[found] = ck;
        rekeyed = 1;
    }
    // Renaming changes signatures, and FullBuild walks both arrays side by side in signature
    // order.
    if (rekeyed) SortPrims(sPrevPrims, sPrevPrimCount);
}

// Previous pieces of one kind: a range of sPrevByKind.
void KindRange(u32 kind, u32 *lo, u32 *hi) {
    // Binary search, valid only after StaticKinds has ordered sPrevByKind for this frame. An
    // unknown kind gives an empty range, lo equal to hi.
    const u32 *b = sPrevByKind, *e = sPrevByKind + sPrevPrimCount;
    const u32 *l = std::lower_bound(b, e, kind, [](u32 i, u32 k) { return sPrevPrims[i].kind < k; });
    const u32 *h = std::upper_bound(l, e, kind, [](u32 k, u32 i) { return k < sPrevPrims[i].kind; });
    *lo = static_cast<u32>(l - b), *hi = static_cast<u32>(h - b);
}

// Rounds down rather than toward zero, so cells are 2 px wide on both sides of 0: 3.9 falls in
// cell 1, -0.5 in cell -1.
s64 Cell(double v) { return static_cast<s64>(std::floor(v * 0.5)); }

// Different kinds and cells may share a bucket, so whoever walks a chain has to check the kind and
// the distance again.
u32 GridBucket(u32 kind, s64 cx, s64 cy) {
    u32 h = kind * 0x9E3779B1u ^ static_cast<u32>(cx) * 0x85EBCA6Bu ^ static_cast<u32>(cy) * 0xC2B2AE35u;
    return (h * 0x27D4EB2Du) >> (32 - kGridBits);
}

int Inside(double v) { return std::fabs(v) < kGridFar; }  // 0 for NaN too

// To be run once per kind and game frame, which Kind::gridded ensures. A second run would link the
// same vertices again and could close a chain into a loop that Lands never leaves.
void GridKind(u32 kind, u32 lo, u32 hi) {
    const Vtx *pv = GsInterp_PrevVerts();
    for (u32 j = lo; j < hi; ++j) {
        const InterpPrim &q = sPrevPrims[sPrevByKind[j]];
        for (u32 n = 0; n < 3u * q.tris; ++n) {
            u32 vi = q.first + n;
            if (!Inside(pv[vi].x) || !Inside(pv[vi].y)) continue;  // never within 1 px of a query in the grid
            u32 b = GridBucket(kind, Cell(pv[vi].x), Cell(pv[vi].y));
            sGridKind[vi] = kind;
            sGridNext[vi] = sGridHead[b];
            sGridHead[b] = vi;
        }
    }
}

// Some vertex of the previous pieces [lo, hi) of sPrevByKind (one kind) lies within 1 px of (x, y).
int Lands(u32 kind, u32 lo, u32 hi, float x, float y) {
    const Vtx *pv = GsInterp_PrevVerts();
    auto near = [&](u32 vi) { return std::fabs(pv[vi].x - x) <= 1.0f && std::fabs(pv[vi].y - y) <= 1.0f; };
    // Near or beyond the grid's limit, matching vertices may have been left out of it, so all
    // vertices of the kind are compared directly. NaN comes here too and lands on nothing.
    if (!Inside(x + 4.0) || !Inside(y + 4.0) || !Inside(x - 4.0) || !Inside(y - 4.0)) {
        for (u32 j = lo; j < hi; ++j) {
            const InterpPrim &q = sPrevPrims[sPrevByKind[j]];
            for (u32 n = 0; n < 3u * q.tris; ++n)
                if (near(q.first + n)) return 1;
        }
        return 0;
    }
    // The cells of [x - 1, x + 1], widened by more than the rounding of the float difference.
    const double m = (1.0 + std::max(std::fabs(x), std::fabs(y))) / 1024.0;
    // For x = 100, y = 50 the margin m is about 0.099. The x range 98.90 to 101.10 covers cells 49
    // and 50, the y range 48.90 to 51.10 cells 24 and 25, so four buckets are walked.
    const s64 x0 = Cell(x - 1.0 - m), x1 = Cell(x + 1.0 + m), y0 = Cell(y - 1.0 - m), y1 = Cell(y + 1.0 + m);
    for (s64 cx = x0; cx <= x1; ++cx)
        for (s64 cy = y0; cy <= y1; ++cy)
            for (u32 vi = sGridHead[GridBucket(kind, cx, cy)]; vi != kNone; vi = sGridNext[vi])
                if (sGridKind[vi] == kind && near(vi)) return 1;
    return 0;
}

// Kinds whose sampled corners land, through the camera's change, on corners of the previous frame's pieces of
// the kind: they stand still in the world (ground marks, scenery drawn as plain triangles).
void StaticKinds() {
    // Besides judging kinds, this prepares sPrevByKind, sPrevArea and the first corners, which
    // Group and interp_piece_camera read. It therefore has to run before any group of the game
    // frame is matched.
    const Vtx *pv = GsInterp_PrevVerts();
    for (u32 i = 0; i < sPrevPrimCount; ++i) {
        sPrevByKind[i] = i;
        sPrevArea[i] = BoxOf(pv + sPrevPrims[i].first, 3u * sPrevPrims[i].tris).Area();
        sPrevX0[i] = pv[sPrevPrims[i].first].x, sPrevY0[i] = pv[sPrevPrims[i].first].y;
    }
    // By kind, then index: a stable radix sort of the indices (already ascending) on the kind.
    u32 *from = sPrevByKind, *to = sByKindTmp;
    for (int shift = 0; shift < 32; shift += 11) {
        u32 count[2048] = {};
        for (u32 i = 0; i < sPrevPrimCount; ++i) ++count[(sPrevPrims[from[i]].kind >> shift) & 2047];
        u32 at = 0;
        for (u32 &c : count) {
            u32 k = c;
            c = at;
            at += k;
        }
        for (u32 i = 0; i < sPrevPrimCount; ++i) to[count[(sPrevPrims[from[i]].kind >> shift) & 2047]++] = from[i];
        std::swap(from, to);
    }
    std::memcpy(sPrevByKind, from, sPrevPrimCount * sizeof(u32));
    sKindCount = 0;
    std::fill(sKindSlot, sKindSlot + kKindSlots, kNone);
    // Clearing the heads is enough: old links and kinds can no longer be reached.
    std::fill(sGridHead, sGridHead + (1u << kGridBits), kNone);
    // The pieces are counted in a pass of their own because the sampling step below needs the
    // final count. A single flat piece takes its whole kind out of the test.
    for (u32 c = 0; c < sPrimCount; ++c) {
        u32 k = KindIndex(sPrims[c].kind, 1);
        if (k == kNone) continue;
        ++sKinds[k].count;
        sKinds[k].flat |= sPrims[c].flat2d;
    }
    const InterpViewState &w = GsInterp_Working();
    for (u32 c = 0; c < sPrimCount; ++c) {
        const InterpPrim &p = sPrims[c];
        u32 k = KindIndex(p.kind, 0);
        if (k == kNone || sKinds[k].flat) continue;
        // The order matters: w is a reference, and haveD is read only after this piece's view has
        // been selected.
        if (!interp_view_select(p.view) || !w.haveD) continue;
        Kind &K = sKinds[k];
        // Samples at most 16 pieces of a kind, spread over the frame. With 100 pieces the step is
        // 100 / 16 + 1 = 7, so pieces 0, 7, ... 98 are tested, 15 in all.
        if (K.seen++ % (K.count / 16 + 1)) continue;
        u32 lo, hi;
        KindRange(p.kind, &lo, &hi);
        if (!K.gridded) {
            GridKind(p.kind, lo, hi);
            K.gridded = 1;
        }
        const Vtx *v = gsList.verts + p.first;
        // Every second vertex is enough of a sample: corners 0 and 2 of a single triangle, 0, 2
        // and 4 of a pair.
        for (u32 i = 0; i < 3u * p.tris; i += 2) {
            float x, y, z;
            if (!QOk(v[i].q) || !interp_reproject(v[i], &x, &y, &z)) continue;
            ++K.tested;
            K.landed += Lands(p.kind, lo, hi, x, y);
        }
    }
    for (u32 k = 0; k < sKindCount; ++k)
        sKinds[k].isStatic = sKinds[k].tested >= 2 && 10 * sKinds[k].landed >= 6 * sKinds[k].tested;
}

int KindStatic(u32 kind) {
    u32 k = KindIndex(kind, 0);
    return k != kNone && sKinds[k].isStatic;
}

// Blends piece c from the previous positions p (x, y, z) to its current ones, recording the endpoints.
void Blend(u32 c, const Vtx *p, float t) {
    // Only the position is written; the other vertex fields keep the current frame's values copied
    // in by FullBuild. From x = 100 to 108, t = 0.5 gives 104. Replay uses the same expressions,
    // so its result can be compared bit for bit.
    const InterpPrim &r = sPrims[c];
    const Vtx *v = gsList.verts + r.first;
    Vtx *o = sBlendVerts + r.first;
    for (u32 k = 0; k < 3u * r.tris; ++k) {
        o[k].x = p[k].x + (v[k].x - p[k].x) * t;
        o[k].y = p[k].y + (v[k].y - p[k].y) * t;
        o[k].z = p[k].z + (v[k].z - p[k].z) * t;
        if (sPlanBuilding) sPlanPoint[r.first + k] = InterpEndpoint{p[k].x, p[k].y, p[k].z};
    }
    if (sPlanBuilding) sPlanMode[c] = 1;
}

// Sum of |dx| + |dy| of two pieces' vertices, given up once it reaches `stop`.
float Distance(const Vtx *a, const Vtx *b, u32 n, float stop) {
    // The result is exact only when it is below `stop`; otherwise it just says the pieces are at
    // least that far apart.
    float sum = 0;
    for (u32 k = 0; k < n && sum < stop; ++k) sum += std::fabs(a[k].x - b[k].x) + std::fabs(a[k].y - b[k].y);
    return sum;
}

// One group: the current pieces [i0, i1) and the previous pieces [j0, j1) of one signature.
void Group(u32 i0, u32 i1, u32 j0, u32 j1, float t) {
    // The first piece speaks for the group in view, flatness and length. The view selected here
    // stays in force for the whole group, and interp_piece_camera depends on it because it selects
    // none itself. Without a usable view the pieces keep their current place.
    const InterpPrim &f = sPrims[i0];
    if (!interp_view_select(f.view)) return;
    const InterpViewState &w = GsInterp_Working();
    const Vtx *pv = GsInterp_PrevVerts();
    const u32 n = i1 - i0, m = j1 - j0, nv = 3u * f.tris;
    gInterpTris += n;
    int still = 0;
    u32 tested = 0, landed = 0;
    if (!f.flat2d && w.haveD) {
        // Bounds the samples: up to 47 pieces are all tested, 100 pieces give step 4 and 25 tests.
        u32 step = n > 23 ? n / 24 : 1;
        for (u32 r = 0; r < n; r += step) {
            const Vtx *v = gsList.verts + sPrims[i0 + r].first;
            float x[kPieceVerts], y[kPieceVerts], z;
            u32 k = 0;
            while (k < nv && QOk(v[k].q) && interp_reproject(v[k], &x[k], &y[k], &z)) ++k;
            // A piece with even one corner that cannot be carried back says nothing about standing
            // still, so it does not count as tested.
            if (k < nv) continue;
            ++tested;
            // Rank plays no part here: any previous piece of the signature will do, provided its
            // vertices match in the same order within 1 px.
            for (u32 j = j0; j < j1; ++j) {
                const Vtx *q = pv + sPrevPrims[j].first;
                u32 e = 0;
                while (e < nv && std::fabs(q[e].x - x[e]) <= 1.0f && std::fabs(q[e].y - y[e]) <= 1.0f) ++e;
                if (e == nv) {
                    ++landed;
                    break;
                }
            }
        }
        // Half of the tested pieces must land. The first condition is needed because with nothing
        // tested 0 >= 0 would hold.
        still = landed >= 1 && 2 * landed >= tested;
    }
    const int kindStill = KindStatic(f.kind);
    if (Dumping()) {
        const Vtx &c0 = gsList.verts[f.first];
        float cx = 0, cy = 0, cz = 0, near = 1e30f;
        int cam = w.haveD && QOk(c0.q) && interp_reproject(c0, &cx, &cy, &cz);
        for (u32 j = j0; j < j1; ++j) {
            const Vtx &q = pv[sPrevPrims[j].first];
            near = std::min(near, std::fabs(q.x - c0.x) + std::fabs(q.y - c0.y));
        }
        u32 k = KindIndex(f.kind, 0);
        const Kind K = k == kNone ? Kind{} : sKinds[k];
        fprintf(stderr,
                "kind %08x tris %d: %u now, %u before; tested %u, landed %u; first corner %.1f,%.1f q %.5f -> by the "
                "camera %.1f,%.1f (%d), nearest first corner before %.1f away\n",
                f.kind, f.tris, n, m, tested, landed, c0.x, c0.y, c0.q, cx, cy, cam, near);
        fprintf(stderr, "  kind %08x by corners: %u pieces, %u corners tested, %u landed -> %d (by pieces %d)\n",
                f.kind, K.count, K.tested, K.landed, kindStill, still);
    }
    // The corner test ignores how runs were cut, so it can find stillness where whole pieces do
    // not line up, even when no previous piece has this signature. Such pieces are never blended:
    // one the camera cannot carry stays at its current place.
    if (!still && kindStill) {
        sTrust = 1;
        for (u32 c = i0; c < i1; ++c)
            if (interp_piece_camera(c, t)) ++gInterpTrisCamera, ++gInterpStatic;
        sTrust = 0;
        return;
    }
    if (m == 0) {
        gInterpWhy[0] += n;
        // Without a partner only the camera is left, here with all of its tests since sTrust is 0.
        if (w.haveD)
            for (u32 c = i0; c < i1; ++c)
                if (!sPrims[c].flat2d && interp_piece_camera(c, t)) ++gInterpTrisCamera;
        return;
    }
    // Finding a partner starts from the expected rank. With 10 pieces now and 8 before, piece 2
    // expects rank 2 and piece 7 expects rank 7 + 8 - 10 = 5, so a piece added or lost in the
    // middle disturbs neither end. Where that difference would be negative, the rank is counted
    // from the start.
    for (u32 r = 0; r < n; ++r) {
        const u32 c = i0 + r;
        const InterpPrim &cp = sPrims[c];
        const Vtx *v = gsList.verts + cp.first;
        if (still) {
            sTrust = 1;
            if (interp_piece_camera(c, t)) ++gInterpTrisCamera, ++gInterpStatic;
            sTrust = 0;
            continue;
        }
        // The first half of a group aligns from its start, the second half from its end.
        u32 a = r < n / 2 || r + m < n ? std::min(r, m - 1) : r + m - n;
        Box box = BoxOf(v, nv);
        float A = box.Area();
        int testable = !cp.flat2d && w.haveD;
        // Pieces that are large or reach past these bounds try the camera before any partner is
        // sought. If it refuses them, they go on to the ordinary matching.
        if (testable && (box.x0 < -8 || box.x1 > 520 || box.y0 < -8 || box.y1 > 456 || A > 6000)) {
            int placed = interp_piece_camera(c, t);
            if (Dumping()) {
                float qlo = v[0].q, qhi = v[0].q;
                for (u32 k = 1; k < nv; ++k) qlo = std::min(qlo, v[k].q), qhi = std::max(qhi, v[k].q);
                fprintf(stderr, "big piece kind %08x tris %d at %.0f,%.0f..%.0f,%.0f q %.5f..%.5f: by the camera %d\n",
                        cp.kind, cp.tris, box.x0, box.y0, box.x1, box.y1, qlo, qhi, placed);
            }
            if (placed) {
                ++gInterpTrisCamera;
                continue;
            }
        }
        // m is at least 1 here, so m - 1 cannot wrap, and the expected rank always lies within the
        // window.
        u32 lo = a > kRankReach ? a - kRankReach : 0, hi = std::min(m - 1, a + kRankReach);
        // The largest difference allowed per coordinate. With camMove at 20 an ordinary piece may
        // move 120 px, one with a box area above 25000 only 12.
        float limit = A > 25000 ? 12.0f : 1.5f * w.camMove + 90.0f;
        int best = -1, otherTex = 0, tooFar = 0;
        float bestSum = 0;
        // The first corner alone puts most candidates out of reach (the largest difference is never less): one
        // pass over the window's first corners, then the rest only for those within reach.
        const float reach = cp.flat2d ? 5.0f : limit, vx = v[0].x, vy = v[0].y;
        // Both arrays share the indices of sPrevPrims, so element k of the window belongs to rank
        // lo + k. `reach` is the same bound the full test applies later, so this shortcut drops no
        // possible partner.
        const float *cx = sPrevX0 + j0 + lo, *cy = sPrevY0 + j0 + lo;
        const u32 width = hi - lo + 1;
        u8 near[2 * kRankReach + 1];
        for (u32 k = 0; k < width; ++k) near[k] = (std::fabs(cx[k] - vx) <= reach) & (std::fabs(cy[k] - vy) <= reach);
        // The length is compared again because signatures are hashes and different pieces could
        // share one. A small piece is not paired with a previous one whose box is above 25000.
        auto candidate = [&](u32 p) {
            return !sPrimUsed[p] && sPrevPrims[p].tris == cp.tris && !(A <= 25000 && sPrevArea[p] > 25000);
        };
        // The piece at the expected rank first: it is most often the partner, and then most others are given up
        // early. Ties still go to the lowest rank.
        auto consider = [&](u32 k) {
            u32 p = j0 + k;
            if (!near[k - lo] || !candidate(p)) return;
            const Vtx *q = pv + sPrevPrims[p].first;
            // True when p comes before the best piece so far, in which case an equal sum still
            // wins. That keeps the result independent of the expected rank being tried first.
            const int before = best >= 0 && static_cast<int>(p) < best;
            float sum = 0, dmax = 0;
            for (u32 e = 0; e < nv; ++e) {
                float dx = std::fabs(v[e].x - q[e].x), dy = std::fabs(v[e].y - q[e].y);
                sum += dx + dy;
                dmax = std::max(dmax, std::max(dx, dy));
                // Leaving here records no reason for a failure. None is needed, since a partner
                // already exists.
                if (best >= 0 && (sum > bestSum || (sum == bestSum && !before))) return;  // cannot win
            }
            if (cp.flat2d) {
                if (dmax > 5) {
                    tooFar = 1;
                    return;
                }
                // Flat pieces close together on the screen are easily confused, so two corners
                // must also show the same spot of the texture. A digit that changed its picture is
                // not blended into the old one.
                if (std::fabs(v[0].s - q[0].s) > 0.01f || std::fabs(v[0].t - q[0].t) > 0.01f ||
                    std::fabs(v[2].s - q[2].s) > 0.01f || std::fabs(v[2].t - q[2].t) > 0.01f) {
                    otherTex = 1;
                    return;
                }
            } else if (dmax > limit) {
                tooFar = 1;
                return;
            }
            // `before` alone suffices here: a larger sum has already returned inside the loop, so
            // this can only be a tie.
            if (best < 0 || sum < bestSum || before) best = static_cast<int>(p), bestSum = sum;
        };
        consider(a);
        for (u32 k = lo; k <= hi; ++k)
            if (k != a) consider(k);
        // Candidates dropped by their first corner never reached the distance test. This finds out
        // whether there were any, so that the failure is counted as "too far".
        for (u32 k = lo; best < 0 && !tooFar && k <= hi; ++k) tooFar = !near[k - lo] && candidate(j0 + k);
        if (best >= 0) {
            const Vtx *q = pv + sPrevPrims[best].first;
            // Partners within a mean of 4 px per vertex are accepted without the neighbour test: a
            // sum of up to 12 for one triangle, 24 for two.
            if (bestSum > 4.0f * nv) {
                // The candidate may be much closer to a neighbour of this piece: then it is that one's partner.
                float stop = 0.6f * bestSum;
                u32 jlo = r > kRankReach ? r - kRankReach : 0, jhi = std::min(n - 1, r + kRankReach);
                int closer = 0;
                for (u32 j = jlo; j <= jhi && !closer; ++j)
                    if (j != r && sPrims[i0 + j].tris == cp.tris)
                        closer = Distance(gsList.verts + sPrims[i0 + j].first, q, nv, stop) < stop;
                // With a sum of 100, a neighbour at less than 60 from the candidate wins. This
                // piece then stays where it is, and the candidate remains unused so that the
                // neighbour can take it.
                if (closer) {
                    ++gInterpNotMutual;
                    continue;
                }
            }
            sPrimUsed[best] = 1;
            // x and y are already right in the copied vertices, and plan mode 0 repeats that. The
            // partner is still marked as used above, so no other piece can take it.
            if (bestSum == 0) {
                ++gInterpWhy[3];
                continue;
            }
            if (Dumping()) {
                Box was = BoxOf(q, nv);
                fprintf(stderr,
                        "piece sig %08x tris %d flat %d rank %u/%u<-%u/%u now %.0f,%.0f..%.0f,%.0f before "
                        "%.0f,%.0f..%.0f,%.0f d %.0f\n",
                        cp.sig, cp.tris, cp.flat2d, r, n, static_cast<u32>(best) - j0, m, box.x0, box.y0, box.x1,
                        box.y1, was.x0, was.y0, was.x1, was.y1, bestSum);
            }
            Blend(c, q, t);
            ++gInterpTrisBlended;
            continue;
        }
        // Other texture outranks too far: it means a candidate was near enough and failed only on
        // its texture coordinates.
        ++gInterpWhy[otherTex ? 2 : tooFar ? 1 : 4];
        if (testable && interp_piece_camera(c, t)) ++gInterpTrisCamera;
    }
}

// The whole matching for one picture (steps done once per game frame are skipped on later pictures).
void FullBuild(float t) {
    u32 verts = gsList.vertCount < kGsVertMax ? gsList.vertCount : kGsVertMax;
    if (!sKindsDone) {
        KindsFollow();
        StaticKinds();
        sKindsDone = 1;
    }
    // Starting from the current frame means that whatever no group moves, including vertices
    // outside all pieces, is still drawn at its current place.
    std::memcpy(sBlendVerts, gsList.verts, verts * sizeof(Vtx));
    std::memset(sPrimUsed, 0, sPrevPrimCount);
    u32 j = 0;
    // Both arrays ascend by signature, so j only moves forward. With signatures 3, 3, 7 now and 1,
    // 3, 7, 7 before, the groups get the previous ranges [1, 2) and [2, 4).
    for (u32 i = 0; i < sPrimCount;) {
        u32 s = sPrims[i].sig, i1 = i + 1;
        while (i1 < sPrimCount && sPrims[i1].sig == s) ++i1;
        while (j < sPrevPrimCount && sPrevPrims[j].sig < s) ++j;
        u32 j0 = j;
        while (j < sPrevPrimCount && sPrevPrims[j].sig == s) ++j;
        Group(i, i1, j0, j, t);
        i = i1;
    }
}

// Repeats the recorded decisions for another t without searching for partners. The copy comes
// first, so mode 0 needs no work.
void Replay(float t) {
    u32 verts = gsList.vertCount < kGsVertMax ? gsList.vertCount : kGsVertMax;
    std::memcpy(sBlendVerts, gsList.verts, verts * sizeof(Vtx));
    for (u32 c = 0; c < sPrimCount; ++c) {
        u8 mode = sPlanMode[c];
        if (!mode) continue;
        const InterpPrim &p = sPrims[c];
        const Vtx *v = gsList.verts + p.first;
        Vtx *o = sBlendVerts + p.first;
        const InterpEndpoint *e = sPlanPoint + p.first;
        u32 n = 3u * p.tris;
        if (mode == 1) {
            for (u32 k = 0; k < n; ++k) {
                o[k].x = e[k].x + (v[k].x - e[k].x) * t;
                o[k].y = e[k].y + (v[k].y - e[k].y) * t;
                o[k].z = e[k].z + (v[k].z - e[k].z) * t;
            }
        } else {
            // sPlanView is filled only for mode 2, so it must not be read for other pieces.
            // Selecting the view again matters because the in-between camera belongs to it.
            interp_view_select(sPlanView[c]);  // a view gone leaves no in-between camera: endpoints blend
            interp_place_piece(v, o, e, n, t);
        }
    }
    // Used up by one replay: it shifts the last vertex by 1 px so that Verify has a difference to
    // find.
    if (sSpoil && verts) {
        sSpoil = 0;
        sBlendVerts[verts - 1].x += 1.0f;
    }
}

template <typename T>
int Grow(T **p, u32 *cap, u32 want) {
    // Arrays only grow. When realloc fails, the old block and its capacity stay valid and the
    // caller gets 0. New room is not cleared.
    if (*cap >= want) return 1;
    void *n = std::realloc(*p, static_cast<size_t>(want) * sizeof(T));
    if (!n) return 0;
    *p = static_cast<T *>(n);
    *cap = want;
    return 1;
}

// If any array cannot grow, the caller works without a plan and matches each picture in full.
int GrowPlan(u32 verts, u32 prims) {
    return Grow(&sPlanMode, &sPlanModeCap, prims) && Grow(&sPlanView, &sPlanViewCap, prims) &&
           Grow(&sPlanPoint, &sPlanPointCap, verts);
}

// Keeps the replayed vertices aside, matches the same t in full and compares the two bit for bit.
// Afterwards sBlendVerts holds the full build's result, and the counters have grown by that build
// too.
void Verify(float t) {
    u32 verts = gsList.vertCount < kGsVertMax ? gsList.vertCount : kGsVertMax;
    if (!Grow(&sPlanCheck, &sPlanCheckCap, verts)) return;
    std::memcpy(sPlanCheck, sBlendVerts, verts * sizeof(Vtx));
    FullBuild(t);
    u32 bad = kNone;
    for (u32 i = 0; i < verts && bad == kNone; ++i)
        if (std::memcmp(&sPlanCheck[i], &sBlendVerts[i], sizeof(Vtx)) != 0) bad = i;
    if (bad == kNone) {
        // Success is reported only on every 30th frame number; a mismatch is reported at once.
        if (gGsFrame % 30 == 0) TEST_LINE(InterpCacheVerify, gGsFrame, verts, 1);
        return;
    }
    TEST_LINE(InterpCacheVerify, gGsFrame, verts, 0);
    const Vtx &f = sPlanCheck[bad], &r = sBlendVerts[bad];
    TEST_LINE(InterpCacheMismatch, bad, f.x, f.y, f.z, r.x, r.y, r.z, t);
    for (u32 c = 0; c < sPrimCount; ++c) {
        const InterpPrim &p = sPrims[c];
        if (bad < p.first || bad >= p.first + 3u * p.tris) continue;
        const Vtx &v = gsList.verts[bad];
        const InterpEndpoint &e = sPlanPoint[bad];
        TEST_LINE(InterpCacheMismatchPiece, c, p.view, sPlanMode[c], v.x, v.y, e.x, e.y);
    }
    Port_ExitFlushed(ExitStatus::InterpCacheMismatch);
}
}  // namespace

// The three-way form of PrimLess. Both must keep the same order.
int interp_prim_cmp(const InterpPrim &a, const InterpPrim &b) {
    if (a.sig != b.sig) return a.sig < b.sig ? -1 : 1;
    if (a.first != b.first) return a.first < b.first ? -1 : 1;
    return 0;
}

// Undoes the perspective divide (x, y, z times 1 / q), applies M, whose four columns are stored
// one after another, and divides by the new w. The outputs are written only on success. v.q must
// have passed QOk.
int interp_reproject_with(const float *M, const Vtx &v, float *x, float *y, float *z) {
    const InterpViewState &w = GsInterp_Working();
    float zadd = sSw.depthFrac ? 0.0f : 0.5f;
    float zs = v.z * w.zMax - zadd;
    if (sSw.zRaw) {
        zs = v.z * w.zMax;
        zadd = 0.0f;
    } else if (!sSw.depthFrac && zs < w.zMax - 2.0f) {
        zs -= 2.0f;
        zadd = 2.5f;
    }
    float ww = 1.0f / v.q;
    const float in[4] = {(v.x + w.offX) * ww, (v.y + w.offY) * ww, zs * ww, ww};
    float c[4];
    for (int r = 0; r < 4; ++r) c[r] = M[r] * in[0] + M[4 + r] * in[1] + M[8 + r] * in[2] + M[12 + r] * in[3];
    // Refuses points that end up behind the camera or at less than 5 percent of their old w, where
    // the divide would throw them far away. Written as a negation so that NaN is refused too.
    if (!(c[3] > 0.05f * ww)) return 0;
    *x = c[0] / c[3] - w.offX;
    *y = c[1] / c[3] - w.offY;
    *z = (c[2] / c[3] + zadd) / w.zMax;
    return 1;
}

// D belongs to the selected view and carries a current vertex to where the camera's change puts it
// in the previous frame.
int interp_reproject(const Vtx &v, float *x, float *y, float *z) {
    return interp_reproject_with(GsInterp_Working().D, v, x, y, z);
}

// All or nothing: positions are gathered in local arrays and written at the end, so an early
// return leaves the whole piece as `out` had it, with no torn triangles. With Dt the position
// comes from the in-between camera and neither `previous` nor t is used; otherwise the endpoints
// are blended.
void interp_place_piece(const Vtx *current, Vtx *out, const InterpEndpoint *previous, u32 n, float t) {
    const InterpViewState &w = GsInterp_Working();
    if (n > kPieceVerts) n = kPieceVerts;
    float px[kPieceVerts], py[kPieceVerts], pz[kPieceVerts];
    const float limit = 3.0f * w.camMove + 40.0f;
    for (u32 k = 0; k < n; ++k) {
        const Vtx &v = current[k];
        if (w.haveDt) {
            float x, y, z;
            if (!QOk(v.q) || !interp_reproject_with(w.Dt, v, &x, &y, &z)) return;
            // The limit grows with the camera: camMove 20 allows 100 px. The negated form also
            // refuses NaN.
            if (!(std::fabs(x - v.x) <= limit && std::fabs(y - v.y) <= limit && z >= 0.0f && z <= 1.0f)) return;
            px[k] = x, py[k] = y, pz[k] = z;
        } else {
            const InterpEndpoint &e = previous[k];
            px[k] = e.x + (v.x - e.x) * t, py[k] = e.y + (v.y - e.y) * t, pz[k] = e.z + (v.z - e.z) * t;
        }
    }
    for (u32 k = 0; k < n; ++k) out[k].x = px[k], out[k].y = py[k], out[k].z = pz[k];
}

// Returns 1 once the piece can be carried back to the previous frame. That is a statement about
// the decision: interp_place_piece may still leave the piece in its current place for this t. The
// caller must have selected the piece's view, and StaticKinds must have run for the overlap test.
int interp_piece_camera(u32 c, float t) {
    if (c >= sPrimCount) return 0;
    const InterpPrim &p = sPrims[c];
    const InterpViewState &w = GsInterp_Working();
    const Vtx *v = gsList.verts + p.first;
    const u32 n = 3u * p.tris;
    if (!sTrust) {
        float qmax = v[0].q, qmin = v[0].q;
        for (u32 k = 1; k < n; ++k) qmax = std::max(qmax, v[k].q), qmin = std::min(qmin, v[k].q);
        if (!(qmax - qmin > 1e-4f * qmax)) return 0;  // flat on the screen: nothing tells its depth
    }
    InterpEndpoint e[kPieceVerts];
    const float limit = 3.0f * w.camMove + 40.0f;
    for (u32 k = 0; k < n; ++k) {
        if (!QOk(v[k].q) || !interp_reproject(v[k], &e[k].x, &e[k].y, &e[k].z)) return 0;
        if (!(std::fabs(e[k].x - v[k].x) <= limit && std::fabs(e[k].y - v[k].y) <= limit)) return 0;
    }
    if (!sTrust) {
        // Without trust, something of the same kind must have been there before. The overlap has
        // to exceed 35 percent of the larger box: two 10 x 10 boxes shifted by 5 px share 50 of
        // 100 and pass, while a 10 x 10 box inside a 20 x 20 one shares 100 of 400 and fails.
        Box b{e[0].x, e[0].y, e[0].x, e[0].y};
        for (u32 k = 1; k < n; ++k) {
            b.x0 = std::min(b.x0, e[k].x), b.x1 = std::max(b.x1, e[k].x);
            b.y0 = std::min(b.y0, e[k].y), b.y1 = std::max(b.y1, e[k].y);
        }
        u32 lo, hi;
        KindRange(p.kind, &lo, &hi);
        const Vtx *pv = GsInterp_PrevVerts();
        int lands = 0;
        for (u32 j = lo; j < hi && !lands; ++j) {
            const InterpPrim &q = sPrevPrims[sPrevByKind[j]];
            Box o = BoxOf(pv + q.first, 3u * q.tris);
            float ox = std::min(b.x1, o.x1) - std::max(b.x0, o.x0), oy = std::min(b.y1, o.y1) - std::max(b.y0, o.y0);
            lands = ox > 0 && oy > 0 && ox * oy > 0.35f * std::max(b.Area(), o.Area());
        }
        if (!lands) return 0;
    }
    if (sPlanBuilding) {
        // Recorded before placing, so a later picture tries the camera at its own time even if
        // this one could not use it.
        sPlanMode[c] = 2;
        sPlanView[c] = p.view;
        std::memcpy(sPlanPoint + p.first, e, n * sizeof(InterpEndpoint));
    }
    interp_place_piece(v, sBlendVerts + p.first, e, n, t);
    return 1;
}

// Cuts the frame's draws into pieces, once the draw list is complete and before
// interp_build_verts. The resets come before the early return, so no old plan or piece count
// survives when the arrays are missing.
void interp_prims() {
    sPlanFrame = -1;
    sKindsDone = 0;
    sPrimCount = 0;
    sPrimsFull = 0;
    if (!sPrims) return;
    sPrimsFresh = 1;
    sPrimsFrame = gGsFrame;
    ReadSwitches();
    for (u32 i = 0; i < gsList.drawCount && !sPrimsFull; ++i) {
        const GsDraw &d = gsList.draws[i];
        if ((d.hud && !sSw.hudToo) || d.vu || d.native || d.count < 3 || d.count % 3 || d.tex_is_target) continue;
        // Written as a subtraction so that a large `first` plus `count` cannot wrap past the
        // check.
        if (d.first > gsList.vertCount || d.count > gsList.vertCount - d.first) continue;
        const u32 view = interp_view_key(d);
        // Everything that identifies a draw except its texture. The texture is mixed in separately
        // for `kind`, which lets KindsFollow recognise a draw whose texture alone has changed.
        const u32 base = static_cast<u32>(d.pipeline) * 40503u ^ interp_target_role(d) * 0x9E3779B1u ^
                         view * 0xC2B2AE35u ^ d.object * 0x27D4EB2Du;
        const u32 kind = base ^ static_cast<u32>(d.tex) * 0x9E3779B1u;
        const Vtx *v = gsList.verts + d.first;
        const u32 tris = d.count / 3;
        for (u32 k = 0; k < tris;) {
            if (sPrimCount == kPrims) {
                sPrimsFull = 1;
                break;
            }
            u32 n = 1;
            while (n < 16 && k + n < tris && Shares(v + 3 * (k + n - 1), v + 3 * (k + n))) ++n;
            InterpPrim &p = sPrims[sPrimCount++];
            // The run length is part of the signature, so only runs of equal length are compared
            // vertex by vertex.
            p.sig = kind ^ n * 0x85EBCA6Bu;
            p.first = d.first + 3 * k;
            p.kind = kind;
            p.base = base;
            p.view = view;
            p.flat2d = d.gs.sample2d != 0.0f;
            p.tris = static_cast<u8>(n);
            k += n;
        }
    }
    RadixSortPrims(sPrims, sPrimCount);
}

// The first picture of a game frame matches in full and records the plan; later ones replay it
// with their own t.
void interp_build_verts(double td) {
    if (!sBlendVerts) return;
    ReadSwitches();
    const u32 verts = gsList.vertCount < kGsVertMax ? gsList.vertCount : kGsVertMax;
    const float t = static_cast<float>(td);
    // NaN fails the comparison as well and is treated as having no time in between.
    if (!(td >= 0.0 && td <= 1.0) || !GsInterp_PrevVerts()) {
        std::memcpy(sBlendVerts, gsList.verts, verts * sizeof(Vtx));  // no time between the two frames: nothing moves
        return;
    }
    const int planOn = !sSw.cacheOff && gsList.vertCount <= kGsVertMax && !sPrimsFull && GrowPlan(verts, sPrimCount);
    // A changed vertex or piece count means the plan's indices no longer fit, so it is built anew.
    if (planOn && sPlanFrame == static_cast<long long>(gGsFrame) && sPlanVerts == verts && sPlanPrims == sPrimCount) {
        Replay(t);
        if (sSw.verify) Verify(t);
        return;
    }
    // The plan is marked valid only after the build has finished. Modes start at 0, so a piece
    // that no branch handles is replayed unchanged.
    sPlanFrame = -1;
    sPlanBuilding = planOn;
    if (planOn) std::memset(sPlanMode, 0, sPrimCount);
    FullBuild(t);
    sPlanBuilding = 0;
    if (planOn) sPlanFrame = gGsFrame, sPlanVerts = verts, sPlanPrims = sPrimCount;
}

Vtx *GsInterp_BlendVerts() { return sBlendVerts; }
u32 GsInterp_PrimCount() { return sPrimCount; }
// Valid until interp_prims_remember, which swaps the two arrays.
const InterpPrim *GsInterp_Prims() { return sPrims; }
u32 GsInterp_PrevPrimCount() { return sPrevPrimCount; }
const InterpPrim *GsInterp_PrevPrims() { return sPrevPrims; }

// sPrims stands for the whole set: either all arrays exist or none does, because a partial failure
// frees everything. A nonzero `fail` skips the allocation and takes the failure path. The plan's
// arrays are not made here; GrowPlan makes them when needed.
int interp_prims_alloc(int fail) {
    if (sPrims) return 1;
    if (!fail) {
        sPrims = static_cast<InterpPrim *>(std::malloc(kPrims * sizeof(InterpPrim)));
        sPrevPrims = static_cast<InterpPrim *>(std::malloc(kPrims * sizeof(InterpPrim)));
        sSortTmp = static_cast<InterpPrim *>(std::malloc(kPrims * sizeof(InterpPrim)));
        sPrimUsed = static_cast<u8 *>(std::malloc(kPrims));
        sPrevByKind = static_cast<u32 *>(std::malloc(kPrims * sizeof(u32)));
        sByKindTmp = static_cast<u32 *>(std::malloc(kPrims * sizeof(u32)));
        sPrevArea = static_cast<float *>(std::malloc(kPrims * sizeof(float)));
        sPrevX0 = static_cast<float *>(std::malloc(kPrims * sizeof(float)));
        sPrevY0 = static_cast<float *>(std::malloc(kPrims * sizeof(float)));
        sGridHead = static_cast<u32 *>(std::malloc((1u << kGridBits) * sizeof(u32)));
        sGridNext = static_cast<u32 *>(std::malloc(kGsVertMax * sizeof(u32)));
        sGridKind = static_cast<u32 *>(std::malloc(kGsVertMax * sizeof(u32)));
        sBlendVerts = static_cast<Vtx *>(std::malloc(kGsVertMax * sizeof(Vtx)));
    }
    if (sPrims && sPrevPrims && sSortTmp && sPrimUsed && sPrevByKind && sByKindTmp && sPrevArea && sPrevX0 && sPrevY0 &&
        sGridHead && sGridNext && sGridKind && sBlendVerts)
        return 1;
    interp_prims_free();
    return 0;
}

void interp_prims_free() {
    std::free(sPrims), std::free(sPrevPrims), std::free(sSortTmp), std::free(sPrimUsed), std::free(sPrevByKind);
    std::free(sPrevArea), std::free(sPrevX0), std::free(sPrevY0);
    std::free(sGridHead), std::free(sGridNext), std::free(sGridKind), std::free(sByKindTmp);
    std::free(sBlendVerts), std::free(sPlanMode), std::free(sPlanView), std::free(sPlanPoint), std::free(sPlanCheck);
    sPrims = sPrevPrims = sSortTmp = nullptr;
    sPrimUsed = sPlanMode = nullptr;
    sPrevByKind = sPlanView = nullptr;
    sPrevArea = sPrevX0 = sPrevY0 = nullptr;
    sGridHead = sGridNext = sGridKind = sByKindTmp = nullptr;
    sBlendVerts = sPlanCheck = nullptr;
    sPlanPoint = nullptr;
    // Grow trusts these capacities, so leaving them would make it hand out null arrays as large
    // enough.
    sPlanModeCap = sPlanViewCap = sPlanPointCap = sPlanCheckCap = 0;
    sPrimCount = sPrevPrimCount = 0;
    sPlanFrame = -1;
    sKindsDone = 0;
    sSpoil = 0;
    sPrimsFresh = 0;
}

void interp_prims_remember() {
    if (!sPrimsFresh) {
        // A second remember of the same frame keeps its pieces; a frame whose pieces were never cut has none
        // that match the vertices just remembered.
        if (sPrimsFrame != gGsFrame) sPrevPrimCount = 0;
        return;
    }
    // Only the first call after interp_prims moves the pieces. A second swap would bring back the
    // older frame's pieces as the previous ones.
    sPrimsFresh = 0;
    std::swap(sPrims, sPrevPrims);
    sPrevPrimCount = sPrimCount;
    sPrimCount = 0;
}

// Drops the plan and all previous pieces, so the next matching finds no partners. The current
// pieces stay.
void interp_prims_forget() {
    sPlanFrame = -1;
    sPrevPrimCount = 0;
}

void GsInterp_SpoilPlanForTest() { sSpoil = 1; }
