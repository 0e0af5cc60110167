// In-between pictures: the records that match blocks of two frames (signatures, kinds, view keys,
// representative points), the history of the previous frame, the per-camera views, and the number of pictures
// per game frame with the cost budget that lowers it on slow machines.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs/draw/gs_draw.h"
#include "gs_interp.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/core/switches.h"
#include "port/gs/gs_entry.h"
#include "port/pacing/vblank.h"

// Builds blended uniform blocks for the pictures shown between two game frames. interp_signatures
// derives block records from the draw list; interp_build groups the blocks into views, pairs them
// with the previous frame's, decides whether a view cut, and writes the blends to sH.blend.
// interp_remember then copies the current frame into the history, so it has to run after the
// frame's last build. Later pictures of a frame pass first = 0 and reuse the pairs and the saved
// view state. sW is shared working state, overwritten by the build loop and by interp_view_select.
// Separately, interp_cost averages the time per picture and moves sCap, which limits what
// interp_frame_steps returns.
u32 gInterpCuts, gInterpThrough, gInterpFollowed, gInterpCamera, gInterpPaired, gInterpUnpaired;

namespace {
InterpViewState sW;  // working copy of the view being built
}

namespace {
// The real frame's list counts, put back before every picture.
struct SavedCounts {
    u32 verts, vuVerts, vuIdx, vuUni, draws;
    int anchor;
    u32 skipped, native;
    u32 tdraws[kGsTargetMax];
};
SavedCounts sSaved;
// sForcedTRead says the switch has been looked at; sForcedTOk says sForcedT holds an accepted
// time. Both are needed because a refused value must not be parsed and reported again.
int sForcedTRead, sForcedTOk;
double sForcedT;
}  // namespace

// Works in double and rounds only the final product, using the matrix InBetweenCamera left in
// sW.DtD. It is meaningful only while sW.haveDt is set.
void interp_camera_screen(const float *screen, float *o) {
    double s[16], r[16];
    for (int i = 0; i < 16; ++i) s[i] = screen[i];
    interp_mul_d(sW.DtD, s, r);
    for (int i = 0; i < 16; ++i) o[i] = static_cast<float>(r[i]);
}

// Blends a column-major matrix linearly, then rescales its columns to the blended length, because
// a straight blend of two rotated axes comes out too short. Two unit axes 90 degrees apart give a
// length of 0.707 at t = 0.5, and the rescale multiplies by 1.414 to bring it back to 1. With
// around set, column 3 (the position) is treated the same way, so it swings about the origin
// instead of cutting across.
void interp_bone(const float *p, const float *c, float t, int around, float *o) {
    for (int k = 0; k < 16; ++k) o[k] = p[k] + (c[k] - p[k]) * t;
    auto len = [](const float *col) { return std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]); };
    for (int col = 0; col < (around ? 4 : 3); ++col) {
        float la = len(p + 4 * col), lb = len(c + 4 * col), lm = len(o + 4 * col);
        // Written as a negated test so that a NaN length is skipped as well as a near-zero one,
        // which has no direction to scale.
        if (!(lm > 1e-12f && la > 1e-12f && lb > 1e-12f)) continue;
        float want = la + (lb - la) * t;
        // Axes that nearly oppose each other blend to almost nothing, and stretching that
        // remainder would magnify noise. Below 30 % of the wanted length the plain blend stays.
        if (lm > 0.3f * want)
            for (int k = 0; k < 3; ++k) o[4 * col + k] *= want / lm;
    }
}

namespace {
// Block indices are stored as s16 in sPair and as u16 in the chains, with 0xFFFF as the end mark,
// so this limit must stay within the s16 range.
constexpr u32 kBlocks = kGsVuUniMax;
// The gap between the halving and doubling limits keeps the cap from flipping back and forth. At 4
// ms per picture, 8 pictures cost 32 ms and the cap drops to 4; it returns to 8 only once 8
// pictures fit in one blank, at about 2.08 ms each.
constexpr u64 kCapHalveNs = 23356690;   // 1.4 blanks
constexpr u64 kCapDoubleNs = 16683349;  // one blank
constexpr u64 kCostMaxNs = 100000000;
constexpr int kCostWarmup = 300;

// One frame's block records.
struct Records {
    // 0 marks a block that takes no part in pairing. interp_signatures forces the low bit on for
    // drawn blocks, and interp_build clears the value again for views beyond the limit.
    u32 sig[kBlocks];
    u32 object[kBlocks];
    u16 kind[kBlocks];
    u32 view[kBlocks];
    // Position of the first vertex of the block's first draw, one fixed point per block whose
    // movement can be measured between frames.
    float rep[kBlocks][3];
};

// Owns all five buffers. A null now means nothing is allocated. Only the first prevCount blocks
// and prevVertCount vertices hold data of the previous frame; what lies beyond is stale.
struct History {
    Records *now, *prev;
    Vu0Uniform *prevBlocks, *blend;
    Vtx *prevVerts;
    u32 prevCount;
    u32 prevVertCount;
};

History sH;
int sFailAlloc;
InterpViewState sViews[kInterpViewMax];
int sViewCount;
// Index of the view interp_view_select last copied into sW, or -1 when sW holds something else.
// Code that overwrites sW has to reset it, or the shortcut in interp_view_select would trust the
// wrong state.
int sViewLoaded = -1;
u32 sView;  // key of the view being built
int sModeRead;
// Most pictures per two blanks that the cost budget allows. It moves by halving and doubling
// between 1 and 8.
int sCap = 8;
u64 sCostNs;
int sCostCalls;
int sCostWarned;
u64 sTickNs;
int sSteps;

// Clearing the struct after the frees leaves now null, so the other functions see the history as
// absent and interp_alloc may try again.
void FreeAll() {
    std::free(sH.now);
    std::free(sH.prev);
    std::free(sH.prevBlocks);
    std::free(sH.blend);
    std::free(sH.prevVerts);
    sH = History{};
    interp_prims_free();
}

void *Take(size_t bytes) { return sFailAlloc ? nullptr : std::calloc(1, bytes); }

// ---- Pairing, camera agreement and cuts of one view ----
constexpr u32 kBuckets = 4096;
// Equal to two 0xFF bytes, which lets Chain empty all buckets with one memset.
constexpr u16 kEnd = 0xFFFF;
// Floats compared from boneA onwards. It has to stay a multiple of 8, since BoneHash and
// LargestDiff step through them eight at a time.
constexpr int kBoneFloats = 40;
// Index of the previous frame's partner, or -1. PairBySignature rewrites only the entries of the
// view being built, so the pairs of other views survive for the later pictures of the same game
// frame.
s16 sPair[kBlocks];
// Indexed by previous block, unlike sPair and sFollow, and cleared for each view. It stops two
// current blocks from taking the same partner, apart from shadows and exact bone matches, which
// may share one.
u8 sUsed[kBlocks];
u8 sFollow[kBlocks];
u16 sBucket[kBuckets], sChain[kBlocks];    // by signature
u16 sBucket2[kBuckets], sChain2[kBlocks];  // by bone hash
u16 sBucket3[kBuckets], sChain3[kBlocks];  // by kind, view and object (the bone fallback's candidates)
int sWasCut;

// Keeps the top 12 bits of the product, giving 0 to 4095. The shift and kBuckets must change
// together.
u32 Bucket(u32 h) { return (h * 0x9E3779B1u) >> 20; }
const float *Bones(const Vu0Uniform &u) { return u.boneA; }
// Compares bits, not values: 0.0 and -0.0 count as different, and identical NaN patterns count as
// equal. BoneHash reads the same bits, so equal bones of one kind land in the same bucket.
int BonesEqual(const Vu0Uniform &a, const Vu0Uniform &b) {
    return std::memcmp(a.boneA, b.boneA, kBoneFloats * sizeof(float)) == 0;
}
// Only exact equality is looked up through this hash, so any hash of kind and bones serves; eight independent
// lanes keep the multiplies from waiting on each other.
u32 BoneHash(u16 kind, const Vu0Uniform &u) {
    u32 w[kBoneFloats];
    std::memcpy(w, Bones(u), sizeof w);
    u32 h[8];
    for (int j = 0; j < 8; ++j) h[j] = kind + 0x9E3779B9u * static_cast<u32>(j + 1);
    for (int i = 0; i < kBoneFloats; i += 8)
        for (int j = 0; j < 8; ++j) h[j] = (h[j] ^ w[i + j]) * 16777619u;
    u32 r = kind;
    for (int j = 0; j < 8; ++j) r = (r ^ h[j]) * 0x85EBCA6Bu;
    return r;
}
// Different groups may collide in this hash, so a walk along its chain still has to confirm the
// match with SameGroup.
u32 GroupHash(u16 kind, u32 view, u32 object) { return (kind * 0x85EBCA6Bu) ^ (view * 0xC2B2AE35u) ^ object; }
// A kind is the draw's vu value shifted left by 6 plus the low six bits of the layer. With vu 2
// and layer 1 it is 129, and 129 >> 6 gives 2.
int Scenery(u16 kind) { return kind >> 6 == 2; }
int Layer(const Vu0Uniform &u) { return static_cast<int>(u.misc[3]); }

// Chains list the previous blocks of a bucket in ascending order: insert from the last.
void Chain(u16 *bucket, u16 *chain, u32 (*hash)(u32)) {
    std::memset(bucket, 0xFF, kBuckets * sizeof(u16));
    // Pushing at the head while counting down leaves the lowest index first. The pairing loops
    // replace a candidate only on a strictly smaller distance, so on a tie the lowest previous
    // index wins.
    for (u32 p = sH.prevCount; p-- > 0;) {
        u32 b = Bucket(hash(p));
        chain[p] = bucket[b];
        bucket[b] = static_cast<u16>(p);
    }
}

int SameGroup(u32 b, u32 p) {
    const Records &r = *sH.now, &q = *sH.prev;
    return q.kind[p] == r.kind[b] && q.view[p] == r.view[b] && q.object[p] == r.object[b];
}

// The chains cover every previous block whatever its view: built once per game frame, shared by the views.
void ChainAll() {
    Chain(sBucket, sChain, [](u32 p) { return sH.prev->sig[p]; });
    Chain(sBucket2, sChain2, [](u32 p) { return BoneHash(sH.prev->kind[p], sH.prevBlocks[p]); });
    Chain(sBucket3, sChain3, [](u32 p) { return GroupHash(sH.prev->kind[p], sH.prev->view[p], sH.prev->object[p]); });
}

// Pairs blocks whose signature, view and object all match. When several previous blocks qualify,
// as with copies of one mesh, the smallest summed bone difference wins, and the screen matrix
// difference settles ties. This must run before PairByBones, because it is what resets sPair for
// the view.
void PairBySignature(u32 blocks) {
    const Records &r = *sH.now, &q = *sH.prev;
    for (u32 b = 0; b < blocks; ++b) {
        if (r.view[b] != sView) continue;
        sPair[b] = -1;
        u32 s = r.sig[b];
        if (!s) continue;
        int best = -1;
        float bestD = 0, bestD2 = 0;
        for (u16 p = sBucket[Bucket(s)]; p != kEnd; p = sChain[p]) {
            // A bucket also holds other signatures that hash to the same slot, so the full
            // signature is compared here.
            if (q.sig[p] != s || q.view[p] != r.view[b] || q.object[p] != r.object[b]) continue;
            // All shadow blocks carry the same signature, so their count and order identify
            // nothing. They may share a previous block and simply take the nearest.
            if (sUsed[p] && s != kInterpShadowSig) continue;
            const float *cb = Bones(gsList.vuUni[b]), *pb = Bones(sH.prevBlocks[p]);
            float d = 0, d2 = 0;
            for (int i = 0; i < kBoneFloats; ++i) d += std::fabs(pb[i] - cb[i]);
            for (int i = 0; i < 16; ++i) d2 += std::fabs(sH.prevBlocks[p].screen[i] - gsList.vuUni[b].screen[i]);
            if (best < 0 || d < bestD || (d == bestD && d2 < bestD2)) best = p, bestD = d, bestD2 = d2;
        }
        if (best >= 0) {
            sPair[b] = static_cast<s16>(best);
            sUsed[best] = 1;
        }
    }
}

// Largest |a - b| over the 40 bone floats, eight at a time.
float LargestDiff(const float *a, const float *b) {
    typedef float F8 __attribute__((vector_size(32)));
    typedef int I8 __attribute__((vector_size(32)));
    F8 m = {};
    for (int i = 0; i < kBoneFloats; i += 8) {
        F8 x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        F8 d = x - y;
        I8 bits;
        std::memcpy(&bits, &d, sizeof bits);
        // Clearing the sign bit of each lane gives the absolute value. The memcpy calls move the
        // bits between float and integer vectors and also allow unaligned input.
        bits &= 0x7FFFFFFF;
        std::memcpy(&d, &bits, sizeof d);
        m = d > m ? d : m;
    }
    float r = 0;
    for (int j = 0; j < 8; ++j) r = m[j] > r ? m[j] : r;
    return r;
}

// Unpaired animated blocks: the same bones exactly, else the nearest free block of the same kind, view and object
// within 5 % of the block's size. Only that group is visited, in ascending order, so pairs match a full scan.
void PairByBones(u32 blocks) {
    const Records &r = *sH.now;
    for (u32 b = 0; b < blocks; ++b) {
        // Scenery is left to Follow, and shadows have already had their chance by signature. A
        // zero signature means the block takes no part.
        if (r.view[b] != sView || sPair[b] >= 0 || !r.sig[b] || r.sig[b] == kInterpShadowSig || Scenery(r.kind[b]))
            continue;
        const Vu0Uniform &cur = gsList.vuUni[b];
        int found = -1;
        // An exact match ignores sUsed, so several current blocks with identical bones can share
        // one previous block.
        for (u16 p = sBucket2[Bucket(BoneHash(r.kind[b], cur))]; p != kEnd && found < 0; p = sChain2[p])
            if (SameGroup(b, p) && BonesEqual(cur, sH.prevBlocks[p])) found = p;
        if (found < 0) {
            const float *cb = Bones(cur);
            float mag = 0;
            for (int i = 0; i < kBoneFloats; ++i) mag += std::fabs(cb[i]);
            // The limit scales with the sum of the absolute bone values. A block whose 40 floats
            // add up to 200 accepts a total difference of at most 10.
            float limit = 0.05f * mag, best = 0;
            for (u16 p = sBucket3[Bucket(GroupHash(r.kind[b], r.view[b], r.object[b]))]; p != kEnd; p = sChain3[p]) {
                if (sUsed[p] || !SameGroup(b, p)) continue;
                const float *pb = Bones(sH.prevBlocks[p]);
                // The running sum is never below its largest term: one term over the limit rejects at once.
                if (LargestDiff(pb, cb) > limit) continue;
                float d = 0;
                int i = 0;
                for (; i < kBoneFloats && d <= limit; ++i) d += std::fabs(pb[i] - cb[i]);
                // Leaving the loop early means the sum passed the limit before the last float. The
                // second test catches a sum that passed it on the last float itself.
                if (i < kBoneFloats || d > limit) continue;
                if (found < 0 || d < best) found = p, best = d;
            }
        }
        if (found >= 0) {
            sPair[b] = static_cast<s16>(found);
            sUsed[found] = 1;
        }
    }
}

float SumAbsDiff(const float *a, const float *b, int n) {
    float s = 0;
    for (int i = 0; i < n; ++i) s += std::fabs(a[i] - b[i]);
    return s;
}

// Looks for the one camera change that explains the view. A pair with unchanged bones gives D =
// previous screen × inverse of current screen, which maps current clip coordinates to the previous
// ones. A second unchanged pair has to confirm it, so a view with a single unchanged pair does not
// agree. At most eight invertible candidates are tried.
void Agree(u32 blocks) {
    const Records &r = *sH.now;
    int tries = 0;
    for (u32 a = 0; a < blocks && !sW.agreed && tries < 8; ++a) {
        if (r.view[a] != sView || sPair[a] < 0 || !BonesEqual(gsList.vuUni[a], sH.prevBlocks[sPair[a]])) continue;
        float inv[16], D[16];
        if (!interp_inverse(gsList.vuUni[a].screen, inv)) continue;
        ++tries;
        interp_mul(sH.prevBlocks[sPair[a]].screen, inv, D);
        for (u32 c = a + 1; c < blocks; ++c) {
            if (r.view[c] != sView || sPair[c] < 0) continue;
            const Vu0Uniform &was = sH.prevBlocks[sPair[c]];
            if (!BonesEqual(gsList.vuUni[c], was)) continue;
            float chk[16], zero[16] = {};
            interp_mul(D, gsList.vuUni[c].screen, chk);
            // The tolerance is relative: the summed error may reach 0.2 % of the summed size of
            // the previous matrix, so 2 for a matrix whose entries add up to 1000.
            if (SumAbsDiff(chk, was.screen, 16) > 0.002f * SumAbsDiff(was.screen, zero, 16)) continue;
            sW.agreed = 1;
            for (int i = 0; i < 16; ++i)
                sW.sceneNow[i] = gsList.vuUni[a].screen[i], sW.sceneWas[i] = sH.prevBlocks[sPair[a]].screen[i];
            sW.haveCam = interp_camera_centre(sW.sceneNow, sW.camNow) && interp_camera_centre(sW.sceneWas, sW.camWas);
            double invD[16];
            // The candidates were tested in float. The accepted change is computed again in
            // double, and the float result is kept only when the double inverse fails.
            if (interp_inverse_d(sW.sceneNow, invD)) {
                interp_mul_d(sW.sceneWas, invD, sW.Dd);
                for (int i = 0; i < 16; ++i) D[i] = static_cast<float>(sW.Dd[i]);
            } else {
                for (int i = 0; i < 16; ++i) sW.Dd[i] = D[i];
            }
            std::memcpy(sW.D, D, sizeof D);
            sW.offX = gsList.vuUni[a].misc[0], sW.offY = gsList.vuUni[a].misc[1], sW.zMax = gsList.vuUni[a].misc[2];
            break;
        }
    }
}

// ---- Diagnostic switches, read at each build ----
struct Diag {
    // lo and hi bound a range of block numbers. hi starts at -1, which makes the range empty until
    // both numbers have been read.
    int oneSet, lo, hi, part, skip, cutLog;
    long jumps;  // game frame to print, -1 none
    FILE *frames;
    int framesTried;
};
Diag sDiag = {0, 0, -1, 0, 0, 0, -1, nullptr, 0};

void ReadDiag() {
    const char *one = Port_GetEnv(Sw::InterpOne);
    sDiag.oneSet = one != nullptr;
    sDiag.lo = 0, sDiag.hi = -1;
    if (one) std::sscanf(one, "%d-%d", &sDiag.lo, &sDiag.hi);
    const char *part = Port_GetEnv(Sw::InterpPart), *skip = Port_GetEnv(Sw::InterpSkip);
    sDiag.part = part ? std::atoi(part) : 0;
    sDiag.skip = skip ? std::atoi(skip) : 0;
    sDiag.cutLog = Port_GetEnv(Sw::InterpCutLog) != nullptr;
    const char *jumps = Port_GetEnv(Sw::InterpJumps);
    sDiag.jumps = jumps ? std::atol(jumps) : -1;
    const char *frames = Port_GetEnv(Sw::InterpFrames);
    // The other switches are read again at each build, but this file is opened once. Mode "w"
    // would otherwise wipe the log with each picture.
    if (frames && !sDiag.framesTried) {
        sDiag.framesTried = 1;
        sDiag.frames = std::fopen(frames, "w");
    }
}

int JumpsNow() { return sDiag.jumps >= 0 && static_cast<u32>(sDiag.jumps) == gGsFrame; }

// A diagnostic switch leaves this block as the current frame drew it.
int StaysCurrent(u32 i, const Vu0Uniform &b, u32 sig) {
    if (sDiag.oneSet && !sDiag.part && static_cast<int>(i) >= sDiag.lo && static_cast<int>(i) <= sDiag.hi) return 1;
    int layer = Layer(b), shadow = sig == kInterpShadowSig, paired = sPair[i] >= 0;
    int moved = paired && !BonesEqual(b, sH.prevBlocks[sPair[i]]);
    switch (sDiag.skip) {
    case 1: return shadow;
    case 2: return layer == 2;
    case 3: return layer <= 1 && !shadow;
    case 4: return layer >= 3;
    case 5: return paired && !shadow && layer <= 1 && moved;
    case 6: return paired && !shadow && layer <= 1 && !moved;
    case 7: return !paired;
    default: return 0;
    }
}

// After blending, "QOR_INTERP_PART" puts parts of the range's blocks back to the current frame's.
void PartBack(u32 i, const Vu0Uniform &b, Vu0Uniform &o) {
    if (!sDiag.oneSet || !sDiag.part || static_cast<int>(i) < sDiag.lo || static_cast<int>(i) > sDiag.hi) return;
    // Part 1 restores the bones and the light, part 2 the screen matrix and the light, part 3 the
    // bones and the screen matrix. What is not restored stays blended, which shows the effect of
    // that one component.
    if (sDiag.part == 1 || sDiag.part == 3) std::memcpy(o.boneA, b.boneA, kBoneFloats * sizeof(float));
    if (sDiag.part == 2 || sDiag.part == 3) std::memcpy(o.screen, b.screen, sizeof o.screen);
    if (sDiag.part == 1 || sDiag.part == 2) std::memcpy(o.light, b.light, sizeof o.light);
}

float BoneDistance(const Vu0Uniform &a, const Vu0Uniform &b) {
    float d = 0;
    for (int i = 0; i < kBoneFloats; ++i) d += std::fabs(Bones(a)[i] - Bones(b)[i]);
    return d;
}

void DumpNoPartner(u32 blocks) {
    const Records &r = *sH.now;
    for (u32 b = 0; b < blocks && b < 14; ++b) {
        if (r.view[b] != sView || sPair[b] >= 0) continue;
        int count = 0, nearest = -1;
        float best = 1e30f;
        // Searches all views and objects of the kind, unlike the pairing itself, so the output
        // also shows a likely partner that was ruled out by its view or object.
        for (u32 p = 0; p < sH.prevCount; ++p) {
            if (sH.prev->kind[p] != r.kind[b]) continue;
            ++count;
            float d = BoneDistance(gsList.vuUni[b], sH.prevBlocks[p]);
            if (d < best) best = d, nearest = static_cast<int>(p);
        }
        float mag = 0;
        for (int i = 0; i < kBoneFloats; ++i) mag += std::fabs(Bones(gsList.vuUni[b])[i]);
        const float *now = gsList.vuUni[b].boneA + 12, zero[3] = {};
        const float *was = nearest >= 0 ? sH.prevBlocks[nearest].boneA + 12 : zero;
        fprintf(stderr,
                "no partner for block %u: kind %u, %d of that kind before, nearest %d at distance %.3f (size %.3f), "
                "used %d; bone row3 %.2f %.2f %.2f; before %.2f %.2f %.2f\n",
                b, r.kind[b], count, nearest, best, mag, nearest >= 0 ? sUsed[nearest] : 0, now[0], now[1], now[2],
                was[0], was[1], was[2]);
    }
}

void DumpFollow(u32 b, const float *d) {
    const Records &r = *sH.now, &q = *sH.prev;
    const float *rb = r.rep[b];
    int free = 0, nearest = -1;
    float best = 1e30f;
    for (u32 p = 0; p < sH.prevCount; ++p) {
        if (!sUsed[p] && SameGroup(b, p)) ++free;
        float e = 0;
        for (int k = 0; k < 3; ++k) e += std::fabs(rb[k] - q.rep[p][k] - d[k]);
        if (e < best) best = e, nearest = static_cast<int>(p);
    }
    const float zero[3] = {}, *nv = nearest >= 0 ? q.rep[nearest] : zero;
    fprintf(stderr,
            "follow? block %u first vertex %.3f %.3f %.3f; camera went %.4f %.4f %.4f; %d free blocks of the kind "
            "before; nearest (any) %d off by %.4f, its vertex %.3f %.3f %.3f, used %d\n",
            b, rb[0], rb[1], rb[2], d[0], d[1], d[2], free, nearest, best, nv[0], nv[1], nv[2],
            nearest >= 0 ? sUsed[nearest] : 0);
}

// Finds unpaired scenery that moved along with the camera, such as a backdrop built around it. Its
// vertices change from frame to frame, so the signature cannot match. A previous block of the same
// group whose representative point differs by exactly the camera's step d is the evidence. Only
// the flag is stored: BlendFollower needs no partner.
void Follow(u32 blocks) {
    const Records &r = *sH.now, &q = *sH.prev;
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = static_cast<float>(sW.camNow[k] - sW.camWas[k]);
    float dl = std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]);
    if (!(dl > 1e-4f)) return;
    for (u32 b = 0; b < blocks; ++b) {
        if (r.view[b] != sView || sPair[b] >= 0 || !r.sig[b] || !Scenery(r.kind[b])) continue;
        if (JumpsNow() && b < 30) DumpFollow(b, d);
        const float *rb = r.rep[b];
        // Scenery that stood still misses d by the whole step dl, so the 0.5 * dl cap keeps it out
        // however far away it lies. With a step of 10 and a point whose coordinates add up to
        // 3000, the limit is 3 + 0.2 = 3.2; for a sum of 9000 it would be 9.2 and is cut to 5,
        // still below the 10 a fixed block would show.
        float lim = std::min((std::fabs(rb[0]) + std::fabs(rb[1]) + std::fabs(rb[2])) * 0.001f + 0.02f * dl, 0.5f * dl);
        for (u16 p = sBucket3[Bucket(GroupHash(r.kind[b], r.view[b], r.object[b]))]; p != kEnd; p = sChain3[p]) {
            if (sUsed[p] || !SameGroup(b, p)) continue;
            float e = 0;
            for (int k = 0; k < 3; ++k) e += std::fabs(rb[k] - q.rep[p][k] - d[k]);
            if (e < lim) {
                sFollow[b] = 1;
                break;
            }
        }
    }
}

// Evidence for IsCut. still counts sampled scenery vertices inside the picture, and far those of
// them that the camera change moved a long way or put behind the camera. parts counts moving
// foreground blocks, and big those with a large jump. move is the median screen movement in
// pixels.
struct Counts {
    u32 still, far, parts, big;
    float move;
};

void Clip(const float *m, const float *v, float *o) {
    for (int r = 0; r < 4; ++r) o[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

// Measures how far the camera change moves standing things on screen. It relies on sW.D, so
// BuildView calls it only after Agree succeeded. Unchanged pairs contribute their representative
// points first; sampled scenery vertices follow, carried back through D. Once the list holds 256
// movements no more are added, but still and far go on counting.
void Motion(u32 blocks, Counts &n) {
    const Records &r = *sH.now, &q = *sH.prev;
    float list[256];
    u32 len = 0;
    for (u32 b = 0; b < blocks && len < 256; ++b) {
        if (r.view[b] != sView || sPair[b] < 0 || !BonesEqual(gsList.vuUni[b], sH.prevBlocks[sPair[b]])) continue;
        float C[4], P[4];
        interp_clip_pos(gsList.vuUni[b], r.rep[b], C);
        interp_clip_pos(sH.prevBlocks[sPair[b]], q.rep[sPair[b]], P);
        // Both points must lie in front of the camera before the division by w, and the current
        // one must be near the picture, since points far outside it show huge movements.
        if (C[3] > 1 && P[3] > 1 && std::fabs(C[0] / C[3]) < 4096 && std::fabs(C[1] / C[3]) < 4096)
            list[len++] = std::max(std::fabs(C[0] / C[3] - P[0] / P[3]), std::fabs(C[1] / C[3] - P[1] / P[3]));
    }
    auto inView = [&](const GsDraw &d) {
        return d.vu == 2 && d.uniform >= 0 && static_cast<u32>(d.uniform) < blocks && r.view[d.uniform] == sView;
    };
    u64 total = 0;
    for (u32 i = 0; i < gsList.drawCount; ++i)
        if (inView(gsList.draws[i])) total += gsList.draws[i].count;
    // Thins the scenery to roughly 400 samples whatever its size. With 8000 indices the stride is
    // 20, and draw 3 starts at 21 % 20 = 1, then takes 21, 41 and so on. The start varies with the
    // draw number so that draws are not all sampled at the same place.
    u64 stride = total < 400 ? 1 : total / 400;
    for (u32 i = 0; i < gsList.drawCount; ++i) {
        const GsDraw &d = gsList.draws[i];
        if (!inView(d)) continue;
        const Vu0Uniform &u = gsList.vuUni[d.uniform];
        for (u64 k = (7ull * i) % stride; k < d.count; k += stride) {
            u64 at = d.first + k;
            if (at >= gsList.vuIdxCount || gsList.vuIdx[at] >= gsList.vuVertCount) continue;
            const float *v = gsList.vuVerts[gsList.vuIdx[at]].v;
            float v4[4] = {v[0], v[1], v[2], 1.0f}, c[4], p[4];
            Clip(u.screen, v4, c);
            if (!(c[3] > 1)) continue;
            float sx = c[0] / c[3] - u.misc[0], sy = c[1] / c[3] - u.misc[1];
            if (!(sx >= 0 && sx <= 640 && sy >= 0 && sy <= 448)) continue;
            ++n.still;
            Clip(sW.D, c, p);
            if (p[3] > 1) {
                float dx = std::fabs(c[0] / c[3] - p[0] / p[3]), dy = std::fabs(c[1] / c[3] - p[1] / p[3]);
                if (dx > 300 || dy > 300) ++n.far;
                if (len < 256) list[len++] = std::max(dx, dy);
            } else {
                ++n.far;
            }
        }
    }
    std::sort(list, list + len);
    // The median keeps a few wild points from deciding the value. An empty list gives 0.
    n.move = len ? list[len / 2] : 0.0f;
    sW.camMove = n.move;
}

// Looks at the pairs whose bones changed, counts those with large movements for IsCut, and breaks
// up pairs too far apart to be the same thing moving. It has to follow Motion because its limits
// grow with n.move; when the view did not agree, n.move is still 0.
void Jumps(u32 blocks, Counts &n) {
    const Records &r = *sH.now, &q = *sH.prev;
    for (u32 b = 0; b < blocks; ++b) {
        if (r.view[b] != sView || sPair[b] < 0 || BonesEqual(gsList.vuUni[b], sH.prevBlocks[sPair[b]])) continue;
        float C[4], P[4];
        interp_clip_pos(gsList.vuUni[b], r.rep[b], C);
        interp_clip_pos(sH.prevBlocks[sPair[b]], q.rep[sPair[b]], P);
        int shadow = r.sig[b] == kInterpShadowSig;
        float dx = std::fabs(C[0] / C[3] - P[0] / P[3]), dy = std::fabs(C[1] / C[3] - P[1] / P[3]);
        if (!shadow && Layer(gsList.vuUni[b]) <= 1 && C[3] > 1) {
            ++n.parts;
            // Big means the part was not in front of the camera before, moved more than 160 pixels
            // across or 120 down, or changed its depth by more than a factor of 1.7 either way.
            if (!(P[3] > 1) || dx > 160 || dy > 120 || C[3] > 1.7f * P[3] || P[3] > 1.7f * C[3]) ++n.big;
        }
        // With a camera movement of 40 pixels the limits are 410 across and 360 down. Adding the
        // camera's share keeps a fast pan from breaking good pairs.
        if (P[3] > 1 && C[3] > 1 && !shadow && (dx > 350 + 1.5f * n.move || dy > 300 + 1.5f * n.move)) {
            if (JumpsNow()) {
                float S[4] = {C[0], C[1], C[2], C[3]};  // where the camera's change alone had it
                if (sW.agreed) Clip(sW.D, C, S);
                const float *pv = gsList.vuUni[b].pivotA, *pt = r.rep[b];
                fprintf(stderr,
                        "jump block %u layer %.0f now %.0f,%.0f w %.1f; was %.0f,%.0f w %.1f; by the camera alone "
                        "%.0f,%.0f w %.1f; pivot %.1f %.1f %.1f point %.1f %.1f %.1f\n",
                        b, gsList.vuUni[b].misc[3], C[0] / C[3], C[1] / C[3], C[3], P[0] / P[3], P[1] / P[3], P[3],
                        S[0] / S[3], S[1] / S[3], S[3], pv[0], pv[1], pv[2], pt[0], pt[1], pt[2]);
            }
            // No pairing pass runs after this one in the view, so the block stays unpaired. The
            // jumped count later weighs against showing the picture.
            sUsed[sPair[b]] = 0;
            sPair[b] = -1;
            ++sW.jumped;
        }
    }
}

// Standing scenery decides first: with more than 7 samples, over half of them far or a median
// above 250 pixels is a cut. With 100 samples, 51 far ones are enough and 50 are not. The moving
// parts are consulted only when there are more than 5 of them, and with enough scenery they call a
// cut only if nine in ten are big and the median exceeds 120.
int IsCut(const Counts &n) {
    auto last = [&] { return 10 * n.big >= 9 * n.parts && n.move > 120; };
    if (n.still > 7) {
        if (2 * n.far > n.still || n.move > 250) return 1;
        if (n.parts <= 5) return 0;
        return last();
    }
    if (n.parts <= 5) return 0;
    if (2 * n.big > n.parts) return 1;
    return last();
}

// The camera went through scenery drawn with a scene camera between the two frames.
int Through(u32 blocks) {
    // Setting the switch turns the test off. Without both camera centres there is no path to test.
    if (!sW.haveCam || Port_GetEnv(Sw::InterpThrough)) return 0;
    double o[3], d[3], lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        o[k] = sW.camWas[k], d[k] = sW.camNow[k] - sW.camWas[k];
        // Box around the camera's path, padded by 0.01 so that a path along one axis does not give
        // a box without thickness.
        lo[k] = std::min(o[k], o[k] + d[k]) - 0.01, hi[k] = std::max(o[k], o[k] + d[k]) + 0.01;
    }
    // A camera that hardly moved cannot have crossed a surface worth a cut, so the triangle walk
    // is spared.
    if (!(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) > 0.05)) return 0;
    const Records &r = *sH.now;
    for (u32 i = 0; i < gsList.drawCount; ++i) {
        const GsDraw &dr = gsList.draws[i];
        if (dr.vu != 2 || dr.uniform < 0 || static_cast<u32>(dr.uniform) >= blocks || r.view[dr.uniform] != sView)
            continue;
        const float *scr = gsList.vuUni[dr.uniform].screen;
        u32 s = 0;
        while (s < sW.nscreens && std::memcmp(sW.screens[s], scr, 16 * sizeof(float)) != 0) ++s;
        // Only scenery drawn with one of the collected scene matrices shares the coordinates in
        // which the camera centres were computed. BuildView therefore has to fill sW.screens
        // before calling this.
        if (s == sW.nscreens) continue;
        for (u32 k = 0; k + 2 < dr.count; k += 3) {
            const float *v[3] = {};
            int ok = 1;
            for (int j = 0; j < 3; ++j) {
                u64 at = static_cast<u64>(dr.first) + k + j;
                if (at >= gsList.vuIdxCount || gsList.vuIdx[at] >= gsList.vuVertCount) ok = 0;
                else v[j] = gsList.vuVerts[gsList.vuIdx[at]].v;
            }
            if (!ok) continue;
            int outside = 0;
            for (int a = 0; a < 3 && !outside; ++a)
                outside = (v[0][a] < lo[a] && v[1][a] < lo[a] && v[2][a] < lo[a]) ||
                          (v[0][a] > hi[a] && v[1][a] > hi[a] && v[2][a] > hi[a]);
            if (outside) continue;
            double A[3], e1[3], e2[3];
            for (int a = 0; a < 3; ++a) A[a] = v[0][a], e1[a] = v[1][a] - A[a], e2[a] = v[2][a] - A[a];
            auto cross = [](const double *x, const double *y, double *z) {
                z[0] = x[1] * y[2] - x[2] * y[1], z[1] = x[2] * y[0] - x[0] * y[2], z[2] = x[0] * y[1] - x[1] * y[0];
            };
            auto dot = [](const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
            double p[3], q[3], sv[3];
            cross(d, e2, p);
            // Möller–Trumbore intersection of the path with the triangle. A determinant near zero
            // means the path runs parallel to the triangle's plane.
            double det = dot(e1, p);
            if (std::fabs(det) < 1e-12) continue;
            for (int a = 0; a < 3; ++a) sv[a] = o[a] - A[a];
            double uu = dot(sv, p) / det;
            if (uu < 0 || uu > 1) continue;
            cross(sv, e1, q);
            double vv = dot(d, q) / det;
            if (vv < 0 || uu + vv > 1) continue;
            double h = dot(e2, q) / det;
            // h is the position along the path, 0 at the previous camera and 1 at the current one,
            // so only a crossing strictly between the two counts.
            if (h > 0 && h < 1) return 1;
        }
    }
    return 0;
}

int ScreenEq(const float *a, const float *b) { return std::memcmp(a, b, 16 * sizeof(float)) == 0; }

int AllFinite(const double *m) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i])) return 0;
    return 1;
}

// The in-between camera for time t: Dt maps current clip coordinates to it.
void InBetweenCamera(double t) {
    // Cleared before anything can fail: each early return then leaves the callers on their linear
    // fallback instead of the matrix of an earlier time.
    sW.haveDt = 0;
    if (!sW.agreed || Port_GetEnv(Sw::InterpLinear) || !(t >= 0.0 && t <= 1.0)) return;
    GsCameraPose a, b;
    if (!AllFinite(sW.sceneWas) || !GsCamera_Extract(sW.sceneWas, &a)) return;
    if (!AllFinite(sW.sceneNow) || !GsCamera_Extract(sW.sceneNow, &b)) return;
    // Poses whose fy signs differ are not blended; the linear fallback takes over.
    if ((a.fy < 0) != (b.fy < 0)) return;
    double cam[16];
    // At either end, or with a camera that did not move, the stored matrix is copied, so the
    // decomposition and blend add no rounding there.
    if (t == 0.0) {
        std::memcpy(cam, sW.sceneWas, sizeof cam);
    } else if (t == 1.0 || std::memcmp(sW.sceneWas, sW.sceneNow, sizeof cam) == 0) {
        std::memcpy(cam, sW.sceneNow, sizeof cam);
    } else if (!GsCamera_Blend(sW.sceneWas, sW.sceneNow, t, cam) || !AllFinite(cam)) {
        return;
    }
    double inv[16];
    if (!interp_inverse_d(sW.sceneNow, inv)) return;
    // Undoing the current camera and applying the in-between one gives a single matrix that works
    // on any block drawn with a scene camera, whatever else its screen matrix contains.
    interp_mul_d(cam, inv, sW.DtD);
    for (int i = 0; i < 16; ++i) sW.Dt[i] = static_cast<float>(sW.DtD[i]);
    sW.haveDt = 1;
}

int InScreens(const float *screen) {
    if (!sW.agreed) return 0;
    for (u32 s = 0; s < sW.nscreens; ++s)
        if (ScreenEq(sW.screens[s], screen)) return 1;
    return 0;
}

// Keeps the block at its current offset from the camera. M is the in-between screen matrix and e
// its camera centre; the vertices, placed around the current camera, are shifted by e - camNow. If
// the camera went from x = 0 to x = 10, e is at 5 for t = 0.5 and the block is shifted by -5.
void BlendFollower(const Vu0Uniform &b, double t, Vu0Uniform &o) {
    double M[16];
    if (sW.haveDt) {
        double sd[16];
        for (int i = 0; i < 16; ++i) sd[i] = b.screen[i];
        interp_mul_d(sW.DtD, sd, M);
    } else {
        for (int i = 0; i < 16; ++i) M[i] = sW.sceneWas[i] + (b.screen[i] - sW.sceneWas[i]) * t;
    }
    double e[3];
    // Without a centre, o is left untouched and so still holds the current frame's matrix.
    if (!interp_camera_centre(M, e)) return;
    for (int r = 0; r < 4; ++r) {
        // The shift is folded into the last column, M × (shift) + M's own translation, so no
        // vertex has to be rewritten.
        double c3 = M[r] * (e[0] - sW.camNow[0]) + M[4 + r] * (e[1] - sW.camNow[1]) + M[8 + r] * (e[2] - sW.camNow[2]) +
                    M[12 + r];
        for (int c = 0; c < 3; ++c) o.screen[4 * c + r] = static_cast<float>(M[4 * c + r]);
        o.screen[12 + r] = static_cast<float>(c3);
    }
    ++gInterpFollowed;
}

// Draws of block i: count, triangles, first draw.
const GsDraw *BlockDraws(u32 i, u32 *draws, u32 *tris) {
    const GsDraw *first = nullptr;
    *draws = *tris = 0;
    for (u32 k = 0; k < gsList.drawCount; ++k)
        if (gsList.draws[k].vu && gsList.draws[k].uniform == static_cast<int>(i)) {
            if (!first) first = &gsList.draws[k];
            ++*draws, *tris += gsList.draws[k].count / 3;
        }
    return first;
}

void DumpBlock(u32 i) {
    const Records &r = *sH.now;
    const Vu0Uniform &b = gsList.vuUni[i];
    u32 draws, tris;
    const GsDraw *d0 = BlockDraws(i, &draws, &tris);
    float C[4], P[4] = {0, 0, 0, 1};
    interp_clip_pos(b, r.rep[i], C);
    if (sPair[i] >= 0) interp_clip_pos(sH.prevBlocks[sPair[i]], sH.prev->rep[sPair[i]], P);
    fprintf(stderr,
            "block %u kind %u sig %08x pair %d scenery %d tris %u pipe %d target %d | now %.0f,%.0f w %.2f | was "
            "%.0f,%.0f w %.2f | colour %.0f %.0f %.0f %.0f\n",
            i, r.kind[i], r.sig[i], sPair[i], Scenery(r.kind[i]), tris, d0 ? d0->pipeline : -1, d0 ? d0->target : -1,
            C[0] / C[3], C[1] / C[3], C[3], P[0] / P[3], P[1] / P[3], P[3], b.color0[0], b.color0[1], b.color0[2],
            b.color0[3]);
    for (u32 k = 0; k < gsList.drawCount; ++k) {
        const GsDraw &d = gsList.draws[k];
        if (!d.vu || d.uniform != static_cast<int>(i)) continue;
        auto vert = [&](u32 n) -> const float * {
            static const float zero[12] = {};
            u64 at = static_cast<u64>(d.first) + n;
            return n < d.count && at < gsList.vuIdxCount && gsList.vuIdx[at] < gsList.vuVertCount
                       ? gsList.vuVerts[gsList.vuIdx[at]].v
                       : zero;
        };
        const float *v0 = vert(0), *vl = vert(d.count ? d.count - 1 : 0);
        fprintf(stderr,
                "  block %u draw %u: %u indices, tex %lx target-tex %d sampler %d mode %d %d %d %d misc %.1f %.1f %.1f "
                "%.1f blendc %.2f | v0 %.2f %.2f %.2f %.3f col %.0f %.0f %.0f %.0f | vlast %.2f %.2f %.2f %.3f\n",
                i, k, d.count, static_cast<unsigned long>(d.tex), d.tex_is_target, d.sampler, d.gs.texMode, d.gs.tfx,
                d.gs.tcc, d.gs.alphaTest, d.gs.aref, d.gs.dateTest, d.gs.fba, d.gs.sample2d, d.blendc, v0[0], v0[1],
                v0[2], v0[3], v0[4], v0[5], v0[6], v0[7], vl[0], vl[1], vl[2], vl[3]);
    }
}

void DumpCameraPlaced(u32 i) {
    const Records &r = *sH.now;
    const Vu0Uniform &b = gsList.vuUni[i];
    u32 draws, tris;
    const GsDraw *d0 = BlockDraws(i, &draws, &tris);
    int moves = 0;  // an earlier block of its kind, view and object had other bones
    for (u32 p = 0; p < sH.prevCount && !moves; ++p) moves = SameGroup(i, p) && !BonesEqual(b, sH.prevBlocks[p]);
    fprintf(stderr,
            "camera-placed block %u: program kind %d, layer %.0f, %u draws, %u triangles, pipeline %d, colour %.0f "
            "%.0f %.0f %.0f, bone moves %d\n",
            i, r.kind[i] >> 6, b.misc[3], draws, tris, d0 ? d0->pipeline : -1, b.color0[0], b.color0[1], b.color0[2],
            b.color0[3], moves);
}

// Blended blocks of the view for time t; non-zero when the picture is worth showing.
int BlendView(double t, int first) {
    InBetweenCamera(t);
    const Records &r = *sH.now;
    u32 blocks = gsList.vuUniCount < kBlocks ? gsList.vuUniCount : kBlocks;
    float ft = static_cast<float>(t);
    u32 paired = 0;
    for (u32 i = 0; i < blocks; ++i) {
        if (r.view[i] != sView) continue;
        const Vu0Uniform &b = gsList.vuUni[i];
        Vu0Uniform &o = sH.blend[i];
        int inScreens = InScreens(b.screen);
        if (first && JumpsNow() && i >= 10 && i <= 42) DumpBlock(i);
        if ((sDiag.oneSet || sDiag.skip) && StaysCurrent(i, b, r.sig[i])) continue;
        if (sFollow[i]) {
            BlendFollower(b, t, o);
        } else if (sPair[i] >= 0) {
            const Vu0Uniform &p = sH.prevBlocks[sPair[i]];
            int layer = Layer(b);
            // The count runs on from boneA across the fields behind it, so Vu0Uniform must keep
            // them as consecutive floats. Blocks with vu 1 on layers 0 and 1 blend 60 floats,
            // others 56.
            int n = (r.kind[i] >> 6) == 1 && layer <= 1 ? 60 : 56;
            const float *pf = p.boneA, *bf = b.boneA;
            float *of = o.boneA;
            for (int k = 0; k < n; ++k) of[k] = pf[k] + (bf[k] - pf[k]) * ft;
            if (!BonesEqual(b, p)) {
                if (r.sig[i] != kInterpShadowSig && (layer <= 1 || layer == 5)) {
                    // Position is swung about the origin only when the view's bones already
                    // contain the camera and this block's screen matrix is neither a scene camera
                    // nor changed. The origin is then the viewer, and a turning camera moves
                    // things along arcs.
                    int around = sW.bonesInView && !inScreens && ScreenEq(b.screen, p.screen);
                    // Overwrites what the linear loop just wrote for both matrices with the
                    // length-preserving version.
                    interp_bone(p.boneA, b.boneA, ft, around, o.boneA);
                    interp_bone(p.boneB, b.boneB, ft, around, o.boneB);
                }
            } else {
                // Unchanged bones are copied instead of blended, which keeps them bit for bit the
                // same.
                std::memcpy(o.boneA, b.boneA, kBoneFloats * sizeof(float));
            }
            if (!ScreenEq(b.screen, p.screen)) {
                // Replaces the linear result for scene cameras, so these blocks move exactly with
                // the rest of the scene.
                if (inScreens && sW.haveDt) interp_camera_screen(b.screen, o.screen);
            } else {
                std::memcpy(o.screen, b.screen, sizeof o.screen);
            }
            ++paired;
        } else if (sW.agreed && r.sig[i] && inScreens && !(sDiag.oneSet && static_cast<int>(i) == sDiag.lo)) {
            if (first && JumpsNow()) DumpCameraPlaced(i);
            if (sW.haveDt) {
                interp_mul(sW.Dt, b.screen, o.screen);
            } else {
                float chk[16];
                interp_mul(sW.D, b.screen, chk);
                // D carries the screen matrix back to where the previous camera would have had it,
                // and the blend runs from there to the current one.
                for (int k = 0; k < 16; ++k) o.screen[k] = chk[k] + (b.screen[k] - chk[k]) * ft;
            }
            ++gInterpCamera;
        }
        PartBack(i, b, o);
    }
    gInterpPaired += paired;
    gInterpUnpaired += blocks - paired;
    // Without an agreed camera the pairs have to outweigh the broken ones two to one: 10 jumps
    // need at least 20 pairs.
    return paired > 0 && (sW.agreed || paired >= 2 * sW.jumped);
}

// The whole-game-frame work of one view on its first picture: pairs, camera change, cut decision.
int BuildView(double t, int first) {
    if (!first) return BlendView(t, 0);
    u32 blocks = gsList.vuUniCount < kBlocks ? gsList.vuUniCount : kBlocks;
    sW.jumped = 0;
    sW.agreed = 0;
    std::memset(sUsed, 0, sH.prevCount);
    std::memset(sFollow, 0, blocks);
    sWasCut = 0;
    PairBySignature(blocks);
    PairByBones(blocks);
    if (JumpsNow()) DumpNoPartner(blocks);
    Agree(blocks);
    Counts n{};
    if (sW.agreed) {
        // The camera change counts as usable for others only when the block it was taken from has
        // a positive zMax.
        sW.haveD = sW.zMax > 0;
        if (sW.haveCam) Follow(blocks);
        Motion(blocks, n);
    } else {
        sW.haveD = 0;
    }
    Jumps(blocks, n);
    if (sDiag.cutLog)
        fprintf(stderr,
                "cut? frame %u: agreed %d, still in view %u, far %u, camera move %.0f; fighter parts %u, big %u; "
                "blocks %u, paired %u\n",
                gGsFrame, sW.agreed, n.still, n.far, n.move, n.parts, n.big, blocks, 0u);
    if (IsCut(n)) {
        ++gInterpCuts;
        sWasCut = 1;
        return 0;
    }
    sW.nscreens = 0;
    sW.bonesInView = 0;
    if (!sW.agreed) {
        sW.haveDt = 0;
        return BlendView(t, 1);
    }
    const Records &r = *sH.now;
    // l counts moving foreground blocks whose screen matrix stayed the same, m those whose matrix
    // changed.
    u32 l = 0, m = 0;
    for (u32 b = 0; b < blocks; ++b) {
        if (r.view[b] != sView || sPair[b] < 0) continue;
        const Vu0Uniform &cur = gsList.vuUni[b], &was = sH.prevBlocks[sPair[b]];
        if (r.sig[b] != kInterpShadowSig && Layer(cur) <= 1 && std::memcmp(cur.boneA, was.boneA, sizeof cur.boneA)) {
            if (std::memcmp(cur.screen, was.screen, sizeof cur.screen) == 0) ++l;
            else ++m;
        }
        if (BonesEqual(cur, was) && sW.nscreens < 16) {
            u32 s = 0;
            while (s < sW.nscreens && std::memcmp(sW.screens[s], cur.screen, sizeof cur.screen) != 0) ++s;
            // Stores a pointer, not a copy: it refers to gsList.vuUni and holds only while the
            // current frame's blocks stay in place. Up to 16 distinct matrices of unchanged pairs
            // are collected.
            if (s == sW.nscreens) sW.screens[sW.nscreens++] = cur.screen;
        }
    }
    // If many blocks move under a fixed screen matrix while the scene camera is moving, their
    // bones must carry the camera. With l = 20, m = 4 passes (16 < 20) and m = 5 does not.
    sW.bonesInView = l > 8 && 4 * m < l && sW.camMove > 0.5f;
    if (Through(blocks)) {
        ++gInterpThrough;
        sWasCut = 1;
        return 0;
    }
    return BlendView(t, 1);
}

// sW knows nothing of the id, the flags and the scenery mark that interp_build keeps in the list
// entry, so these are put back after the copy.
void ViewSave(InterpViewState &v) {
    u32 id = v.id;
    int ok = v.ok, cut = v.cut, scenery = v.scenery;
    v = sW;
    v.id = id, v.ok = ok, v.cut = cut, v.scenery = scenery;
}
}  // namespace

s16 GsInterp_Pair(u32 block) { return block < kBlocks ? sPair[block] : -1; }
int GsInterp_Follows(u32 block) { return block < kBlocks ? sFollow[block] : 0; }
const InterpViewState &GsInterp_Working() { return sW; }

// The key identifies a camera by its scissor rectangle and target, so it stays the same from frame
// to frame. The main buffer contributes a constant instead of its address, and the last bit is
// forced on so that the key is never 0.
u32 interp_view_key(const GsDraw &d) {
    u32 h = static_cast<u32>(d.scissor[0]) * 73856093u ^ static_cast<u32>(d.scissor[1]) * 19349663u ^
            static_cast<u32>(d.scissor[2]) * 83492791u ^ static_cast<u32>(d.scissor[3]) * 0xB11924E1u;
    if (d.target >= 0 && d.target < gsTargetCount) {
        u32 fbp = gsTargets[d.target].fbp;
        if (gGsMainFbp >= 0 && static_cast<u32>(gGsMainFbp) == fbp) h ^= 0x9E3779B9u;
        else h ^= (fbp + 2) * 0x9E3779B9u;
    }
    return h | 1;
}

u32 interp_target_role(const GsDraw &d) {
    if (d.target < 0 || d.target >= gsTargetCount) return 1024;
    u32 fbp = gsTargets[d.target].fbp;
    // The main buffer has role 0 and other targets fbp + 1, so a target at fbp 0 is not mistaken
    // for it. 1024 stands for no valid target.
    return gGsMainFbp >= 0 && static_cast<u32>(gGsMainFbp) == fbp ? 0 : fbp + 1;
}

// Reduces each block to a signature of its draws: vu, index count and the first four vertices. It
// has to run once the frame's draw list is complete and before interp_build. Object, kind and view
// come from the block's last draw, the representative point from its first.
void interp_signatures() {
    if (!sH.now) return;
    Records &r = *sH.now;
    u32 blocks = gsList.vuUniCount < kBlocks ? gsList.vuUniCount : kBlocks;
    std::memset(r.sig, 0, blocks * sizeof(u32));
    std::memset(r.object, 0, blocks * sizeof(u32));
    for (u32 i = 0; i < gsList.drawCount; ++i) {
        const GsDraw &d = gsList.draws[i];
        if (d.vu == 0 || d.uniform < 0 || static_cast<u32>(d.uniform) >= blocks) continue;
        u32 u = static_cast<u32>(d.uniform);
        u32 h = static_cast<u32>(d.vu) << 28 ^ d.count * 0x9E3779B1u;
        auto vertex = [&](u32 k) -> const GsVuVtx * {
            u64 at = static_cast<u64>(d.first) + k;
            // Index and vertex are both checked against the list's counts, so a draw that points
            // outside them contributes nothing.
            if (at >= gsList.vuIdxCount || gsList.vuIdx[at] >= gsList.vuVertCount) return nullptr;
            return &gsList.vuVerts[gsList.vuIdx[at]];
        };
        if (r.sig[u] == 0 && d.count != 0)
            if (const GsVuVtx *v = vertex(0)) std::memcpy(r.rep[u], v->v, sizeof r.rep[u]);
        u32 n = d.count < 4 ? d.count : 4;
        for (u32 k = 0; k < n; ++k) {
            const GsVuVtx *v = vertex(k);
            if (!v) continue;
            for (float f : v->v) {
                u32 w;
                std::memcpy(&w, &f, 4);
                h = (h ^ w) * 16777619u;
            }
        }
        // Folding the earlier value in makes the result depend on the number and order of the
        // block's draws. The low bit keeps it from being 0, which means undrawn.
        r.sig[u] = (h + 31 * r.sig[u]) | 1;
        // Shadow draws get one common signature in place of the hash, so PairBySignature matches
        // them by distance alone.
        if (d.vu == 3) r.sig[u] = kInterpShadowSig;
        r.object[u] = d.object;
        r.kind[u] = static_cast<u16>(d.vu << 6 | (static_cast<int>(gsList.vuUni[u].misc[3]) & 63));
        r.view[u] = interp_view_key(d);
    }
}

// May be called repeatedly: an existing history counts as success. If one buffer fails, all are
// released and gsInterp is set to 0, so no half-allocated history is left behind.
int interp_alloc() {
    if (sH.now) return 1;
    sH.now = static_cast<Records *>(Take(sizeof(Records)));
    sH.prev = static_cast<Records *>(Take(sizeof(Records)));
    sH.prevBlocks = static_cast<Vu0Uniform *>(Take(sizeof(Vu0Uniform) * kBlocks));
    sH.blend = static_cast<Vu0Uniform *>(Take(sizeof(Vu0Uniform) * kBlocks));
    sH.prevVerts = static_cast<Vtx *>(Take(sizeof(Vtx) * kGsVertMax));
    if (sH.now && sH.prev && sH.prevBlocks && sH.blend && sH.prevVerts && interp_prims_alloc(sFailAlloc)) return 1;
    FreeAll();
    gsInterp = 0;
    fprintf(stderr, "qor: interpolation history allocation failed; using native presentation\n");
    return 0;
}

// Makes the current frame the previous one. Running it before the frame's pictures are built would
// compare the frame with itself. Only the blocks in use are copied, which is why each array is
// copied separately.
void interp_remember() {
    if (!sH.now) return;
    u32 blocks = gsList.vuUniCount < kBlocks ? gsList.vuUniCount : kBlocks;
    u32 verts = gsList.vertCount < kGsVertMax ? gsList.vertCount : kGsVertMax;
    if (verts) std::memcpy(sH.prevVerts, gsList.verts, verts * sizeof(Vtx));
    if (blocks) std::memcpy(sH.prevBlocks, gsList.vuUni, blocks * sizeof(Vu0Uniform));
    std::memcpy(sH.prev->sig, sH.now->sig, blocks * sizeof(u32));
    std::memcpy(sH.prev->object, sH.now->object, blocks * sizeof(u32));
    std::memcpy(sH.prev->kind, sH.now->kind, blocks * sizeof(u16));
    std::memcpy(sH.prev->view, sH.now->view, blocks * sizeof(u32));
    std::memcpy(sH.prev->rep, sH.now->rep, blocks * sizeof(sH.now->rep[0]));
    sH.prevVertCount = verts;
    sH.prevCount = blocks;
    interp_prims_remember();
}

// Keeps the buffers but declares them empty. With prevCount at 0, interp_build returns 0 until
// interp_remember has stored another frame.
void interp_forget() {
    sH.prevCount = 0;
    sH.prevVertCount = 0;
    for (InterpViewState &v : sViews) v.haveD = v.haveDt = v.haveCam = 0;
    sViewCount = 0;
    sViewLoaded = -1;
    interp_prims_forget();
    interp_show_forget();
}

void GsInterp_Forget() { interp_forget(); }

// Call with first set for a game frame's first picture, then with first = 0 for the others. The
// first call collects the views, builds the chains and makes the pairs; later calls reblend only
// the views that were ok. Returns 0 when there is no history, no block or nothing worth showing.
int interp_build(double t, int first) {
    if (!sH.now || gsList.vuUniCount == 0 || sH.prevCount == 0) return 0;
    ReadDiag();
    u32 blocks = gsList.vuUniCount < kBlocks ? gsList.vuUniCount : kBlocks;
    // Each picture starts again from the current blocks, so nothing of the previous picture's
    // blend remains.
    std::memcpy(sH.blend, gsList.vuUni, blocks * sizeof(Vu0Uniform));
    Records &r = *sH.now;
    if (first) {
        sViewCount = 0;
        for (u32 i = 0; i < blocks; ++i) {
            if (!r.sig[i]) continue;
            int scenery = r.kind[i] >> 6 == 2;
            int v = 0;
            while (v < sViewCount && sViews[v].id != r.view[i]) ++v;
            if (v < sViewCount) {
                sViews[v].scenery |= scenery;
            } else if (sViewCount < kInterpViewMax) {
                sViews[sViewCount] = InterpViewState{};
                sViews[sViewCount].id = r.view[i];
                sViews[sViewCount++].scenery = scenery;
            } else {
                r.sig[i] = 0;  // a ninth camera takes no part
            }
        }
    }
    // Has to come before the first BuildView, since the pairing and Follow walk these chains.
    if (first) ChainAll();
    int cutAny = 0, okAny = 0, okScenery = 0;
    for (int v = 0; v < sViewCount; ++v) {
        InterpViewState &view = sViews[v];
        sView = view.id;
        if (first) {
            view.cut = 0;
            sW = InterpViewState{};
            view.ok = BuildView(t, 1);
            view.cut = sWasCut;
            if (sDiag.frames) {
                u32 paired = 0, follow = 0;
                for (u32 b = 0; b < blocks; ++b) {
                    paired += r.view[b] == sView && sPair[b] >= 0;
                    follow += sFollow[b];
                }
                fprintf(sDiag.frames, "%u %u blocks %u paired %u jumped %u previous %u camera %d\n", gPortVBlanks,
                        gGsFrame, blocks, paired, sW.jumped, sH.prevCount,
                        100 * sW.agreed + static_cast<int>(sW.nscreens));
                fprintf(sDiag.frames, "  follow %u\n", follow);
                std::fflush(sDiag.frames);
            }
            ViewSave(view);
        } else if (view.ok) {
            sW = view;
            BuildView(t, 0);
            ViewSave(view);
        }
        cutAny |= view.cut;
        okAny |= view.ok;
        okScenery |= view.ok && view.scenery;
    }
    // The loop above left the last view in sW, so the shortcut in interp_view_select must not
    // apply.
    sViewLoaded = -1;
    // A rim-light pass (program 0, layer 6) stays on its base pass (layer 1) when both carried the same matrices.
    constexpr size_t kRimFloats = 60;
    for (u32 i = 1; i < blocks; ++i) {
        // 70 is vu 1 with layer 6 and 65 is vu 1 with layer 1. The base pass must be the block
        // directly before.
        if (r.kind[i] != 70 || r.kind[i - 1] != 65 || r.object[i] != r.object[i - 1] || r.view[i] != r.view[i - 1])
            continue;
        if (std::memcmp(gsList.vuUni[i].boneA, gsList.vuUni[i - 1].boneA, kRimFloats * sizeof(float)) != 0) continue;
        // Both passes started from equal matrices but may have found different partners. Copying
        // the blended floats makes them coincide again.
        std::memcpy(sH.blend[i].boneA, sH.blend[i - 1].boneA, kRimFloats * sizeof(float));
    }
    // A cut in one view discards the picture unless a view containing scenery came through. The
    // cut view is then reported by the 0 that interp_view_select returns for it.
    return okAny && (!cutAny || okScenery);
}

// Loads the state of the view a draw belongs to into sW and returns 0 when that view cut. An
// unknown key returns 1 with the camera flags cleared, so no other view's camera is applied to it.
int interp_view_select(u32 id) {
    if (sViewLoaded >= 0 && sViews[sViewLoaded].id == id) return !sViews[sViewLoaded].cut;
    for (int v = 0; v < sViewCount; ++v)
        if (sViews[v].id == id) {
            sW = sViews[v];
            sViewLoaded = v;
            return !sViews[v].cut;
        }
    sW.haveCam = sW.haveDt = sW.haveD = 0;
    sW.camMove = 0;
    sViewLoaded = -1;
    return 1;
}

u32 GsInterp_Sig(u32 block) { return sH.now && block < kBlocks ? sH.now->sig[block] : 0; }
// Checked against prevCount, not kBlocks, because entries past it are left over from earlier
// frames.
u32 GsInterp_PrevSig(u32 block) { return sH.prev && block < sH.prevCount ? sH.prev->sig[block] : 0; }
u16 GsInterp_Kind(u32 block) { return sH.now && block < kBlocks ? sH.now->kind[block] : 0; }
u32 GsInterp_BlockView(u32 block) { return sH.now && block < kBlocks ? sH.now->view[block] : 0; }
const float *GsInterp_Rep(u32 block) { return sH.now && block < kBlocks ? sH.now->rep[block] : nullptr; }
u32 GsInterp_PrevCount() { return sH.prevCount; }
int GsInterp_ViewCount() { return sViewCount; }
// The index is not checked: callers stay within 0 to GsInterp_ViewCount() - 1.
const InterpViewState &GsInterp_View(int v) { return sViews[v]; }
const Vu0Uniform *GsInterp_Blend() { return sH.blend; }

// The switch takes precedence over the stored setting, whose default is 4. Text that is no number
// reads as 0, and values outside 0 to 4 are clamped.
void interp_mode_read() {
    if (sModeRead) return;
    sModeRead = 1;
    const char *env = Port_GetEnv(Sw::Interp);
    int m = env ? atoi(env) : Port_Setting("interp", 4);
    gsInterp = m < 0 ? 0 : m > 4 ? 4 : m;
}

int interp_steps() {
    switch (gsInterp) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    case 4: return INT_MAX;
    default: return 1;
    }
}

int interp_frame_steps(u32 blanks, int hidden) {
    u32 b = blanks == 0 ? 1 : blanks > 2 ? 2 : blanks;
    sTickNs = b * Port_BlankNs();
    int steps = interp_steps();
    if (gsInterp >= 4) sSteps = INT_MAX;
    else sSteps = static_cast<int>(b * static_cast<u32>(sCap < steps ? sCap : steps) / 2);
    if (hidden && !Port_GetEnv(Sw::RenderTest)) sSteps = 1;
    return sSteps;
}

u64 GsInterp_TickNs() { return sTickNs; }

void interp_cost(u64 ns) {
    if (sCostCalls < kCostWarmup) {
        ++sCostCalls;
        return;
    }
    // Limits a single stall to 100 ms, so that one pause does not pull the cap down for long.
    if (ns > kCostMaxNs) ns = kCostMaxNs;
    // Moving average in which the new value counts one eighth: an average of 2 ms and a sample of
    // 10 ms give (10 + 14) / 8 = 3 ms. The first sample is taken whole, because 0 means no average
    // yet.
    sCostNs = sCostNs == 0 ? ns : (ns + 7 * sCostNs) / 8;
    if (gsInterp >= 4 || Port_GetEnv(Sw::InterpNoCap)) return;
    int before = sCap;
    while (sCap > 1 && static_cast<u64>(sCap) * sCostNs > kCapHalveNs) sCap /= 2;
    // Doubles only when this call did not halve, and by one step at a time. The test sCap <= 7
    // keeps the cap, a power of two, from passing 8.
    if (sCap == before && sCap <= 7 && 2 * static_cast<u64>(sCap) * sCostNs <= kCapDoubleNs) sCap *= 2;
    // Reported once, and only when the cap actually falls below what the chosen mode asks for.
    if (sCap < before && sCap < interp_steps() && !sCostWarned) {
        sCostWarned = 1;
        fprintf(stderr,
                "qor: smooth motion: this machine shows a picture in %.1f ms; fewer in-between pictures are shown "
                "while that lasts\n",
                static_cast<double>(sCostNs) / 1e6);
    }
}

int GsInterp_Cap() { return sCap; }

// Releases the buffers and returns the history, views, budget and forced time to their starting
// values. The diagnostic state in sDiag is kept, so an open frame log stays open.
void GsInterp_ResetForTest() {
    FreeAll();
    sFailAlloc = 0;
    for (InterpViewState &v : sViews) v = InterpViewState{};
    sViewCount = 0;
    sViewLoaded = -1;
    sModeRead = 0;
    sCap = 8;
    sCostNs = 0;
    sCostCalls = 0;
    sCostWarned = 0;
    sTickNs = 0;
    sSteps = 0;
    sSaved = SavedCounts{};
    sForcedTRead = sForcedTOk = 0;
    sForcedT = 0;
}

void GsInterp_FailAllocForTest(int fail) { sFailAlloc = fail; }

// ---- Statistics and the real frame's list counts ----
u32 gInterpShown, gInterpSkipped, gInterpTicks;

// Pairs with interp_counts_restore. Restoring the counts drops whatever was appended to the list
// since the save without touching the entries themselves.
void interp_counts_save() {
    sSaved.verts = gsList.vertCount, sSaved.vuVerts = gsList.vuVertCount, sSaved.vuIdx = gsList.vuIdxCount;
    sSaved.vuUni = gsList.vuUniCount, sSaved.draws = gsList.drawCount, sSaved.anchor = gsList.anchor;
    sSaved.skipped = gsList.skipped, sSaved.native = gsList.native;
    for (int i = 0; i < kGsTargetMax; ++i) sSaved.tdraws[i] = gsTargets[i].draws;
}

void interp_counts_restore() {
    gsList.vertCount = sSaved.verts, gsList.vuVertCount = sSaved.vuVerts, gsList.vuIdxCount = sSaved.vuIdx;
    gsList.vuUniCount = sSaved.vuUni, gsList.drawCount = sSaved.draws, gsList.anchor = sSaved.anchor;
    gsList.skipped = sSaved.skipped, gsList.native = sSaved.native;
    int n = gsTargetCount < kGsTargetMax ? gsTargetCount : kGsTargetMax;
    for (int i = 0; i < n; ++i) gsTargets[i].draws = sSaved.tdraws[i];
}

const Vtx *GsInterp_PrevVerts() { return sH.prevVerts; }
u32 GsInterp_PrevVertCount() { return sH.prevVertCount; }

// A time outside 0..1 (or no number) would push vertices and walls past both frames: it is refused once.
int interp_forced_t(double *t) {
    if (!sForcedTRead) {
        sForcedTRead = 1;
        if (const char *env = Port_GetEnv(Sw::InterpT)) {
            char *end = nullptr;
            double v = std::strtod(env, &end);
            // The whole text has to be a number: "0.5x" is refused because end does not reach the
            // terminating zero.
            if (end != env && *end == 0 && std::isfinite(v) && v >= 0.0 && v <= 1.0) {
                sForcedT = v;
                sForcedTOk = 1;
            } else {
                fprintf(stderr, "qor: smooth motion: QOR_INTERP_T \"%s\" is no time from 0 to 1; ignored\n", env);
            }
        }
    }
    if (sForcedTOk) *t = sForcedT;
    return sForcedTOk;
}
