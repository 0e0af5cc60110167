// In-between pictures: the records that match blocks of two frames (signatures, kinds, view keys,
// representative points), the history of the previous frame, the per-camera views, and the number of pictures
// per game frame with the cost budget that lowers it on slow machines.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs_draw.h"
#include "gs_interp.h"
#include "port/env.h"
#include "port/sce_gs.h"
#include "port/settings.h"
#include "port/switches.h"
#include "port/vblank.h"

namespace {
// Keeps what pictures between two game frames need: a signature, kind, camera key and sample point
// per uniform block, for the current frame and the one before. Until interp_alloc succeeds,
// signatures, builds and remembering return at once. For each frame interp_signatures describes
// the draw list, interp_build starts the blended blocks and gathers the camera views on its first
// call, and interp_remember then copies the frame into the history. Apart from that, the chosen
// mode and the measured cost of a picture decide how many pictures a game frame gets.
constexpr u32 kBlocks = kGsVuUniMax;
constexpr u64 kCapHalveNs = 23356690;   // 1.4 blanks
constexpr u64 kCapDoubleNs = 16683349;  // one blank
constexpr u64 kCostMaxNs = 100000000;
constexpr int kCostWarmup = 300;

// One frame's block records.
struct Records {
    u32 sig[kBlocks];
    u32 object[kBlocks];
    u16 kind[kBlocks];
    u32 view[kBlocks];
    float rep[kBlocks][3];
};

struct History {
    // The five buffers are allocated and freed together, so a non-null `now` stands for the whole
    // set.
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
int sViewLoaded = -1;
u32 sView;  // key of the view being built
int sModeRead;
// Pictures allowed per two blanks. Halving and doubling keep it at 1, 2, 4 or 8.
int sCap = 8;
u64 sCostNs;
int sCostCalls;
int sCostWarned;
u64 sTickNs;
int sSteps;

void FreeAll() {
    std::free(sH.now);
    std::free(sH.prev);
    std::free(sH.prevBlocks);
    std::free(sH.blend);
    std::free(sH.prevVerts);
    sH = History{};
}

void *Take(size_t bytes) { return sFailAlloc ? nullptr : std::calloc(1, bytes); }

// Views are built block by block; the blending itself lives with the pairing.
int BuildView(double, int) { return 0; }
}  // namespace

// Hashes the scissor and the target. The main frame buffer mixes in a fixed value instead of its
// address, so a camera keeps its key when that address differs from one frame to the next. The
// last bit is set so that a key is never 0.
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
    return gGsMainFbp >= 0 && static_cast<u32>(gGsMainFbp) == fbp ? 0 : fbp + 1;
}

void interp_signatures() {
    if (!sH.now) return;
    Records &r = *sH.now;
    u32 blocks = gsVuUniCount < kBlocks ? gsVuUniCount : kBlocks;
    // A zero signature marks a block that no draw used. Kind, view and sample point are not
    // cleared, so for such a block they hold values from earlier frames.
    std::memset(r.sig, 0, blocks * sizeof(u32));
    std::memset(r.object, 0, blocks * sizeof(u32));
    for (u32 i = 0; i < gsDrawCount; ++i) {
        const GsDraw &d = gsDraws[i];
        if (d.vu == 0 || d.uniform < 0 || static_cast<u32>(d.uniform) >= blocks) continue;
        u32 u = static_cast<u32>(d.uniform);
        u32 h = static_cast<u32>(d.vu) << 28 ^ d.count * 0x9E3779B1u;
        auto vertex = [&](u32 k) -> const GsVuVtx * {
            // Added in 64 bits, so a large first index cannot wrap around and pass the range
            // check.
            u64 at = static_cast<u64>(d.first) + k;
            if (at >= gsVuIdxCount || gsVuIdx[at] >= gsVuVertCount) return nullptr;
            return &gsVuVerts[gsVuIdx[at]];
        };
        // The signature is still 0 just for the first draw of a block, so that draw alone may
        // supply the sample point.
        if (r.sig[u] == 0 && d.count != 0)
            if (const GsVuVtx *v = vertex(0)) std::memcpy(r.rep[u], v->v, sizeof r.rep[u]);
        // Up to four vertices are hashed by their exact bits, which keeps the cost per draw fixed;
        // the full count already went into h.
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
        // Several draws can share a block: each folds into the earlier result, so their order
        // matters. The set low bit keeps the signature apart from the 0 of an unused block.
        r.sig[u] = (h + 31 * r.sig[u]) | 1;
        if (d.vu == 3) r.sig[u] = kInterpShadowSig;
        r.object[u] = d.object;
        // Program number above, layer in the low six bits: program 1 with layer 6 gives 64 + 6 =
        // 70, and with layer 1 gives 65, the two kinds interp_build looks for. With several draws
        // on a block, the last one decides.
        r.kind[u] = static_cast<u16>(d.vu << 6 | (static_cast<int>(gsVuUni[u].misc[3]) & 63));
        r.view[u] = interp_view_key(d);
    }
}

int interp_alloc() {
    if (sH.now) return 1;
    sH.now = static_cast<Records *>(Take(sizeof(Records)));
    sH.prev = static_cast<Records *>(Take(sizeof(Records)));
    sH.prevBlocks = static_cast<Vu0Uniform *>(Take(sizeof(Vu0Uniform) * kBlocks));
    sH.blend = static_cast<Vu0Uniform *>(Take(sizeof(Vu0Uniform) * kBlocks));
    sH.prevVerts = static_cast<Vtx *>(Take(sizeof(Vtx) * kGsVertMax));
    if (sH.now && sH.prev && sH.prevBlocks && sH.blend && sH.prevVerts) return 1;
    // A partial set is given back, so `now` is null again and the other functions stay idle.
    // Setting the mode to 0 drops back to one step per game frame.
    FreeAll();
    gsInterp = 0;
    fprintf(stderr, "qor: interpolation history allocation failed; using native presentation\n");
    return 0;
}

void interp_remember() {
    if (!sH.now) return;
    u32 blocks = gsVuUniCount < kBlocks ? gsVuUniCount : kBlocks;
    u32 verts = gsVertCount < kGsVertMax ? gsVertCount : kGsVertMax;
    if (verts) std::memcpy(sH.prevVerts, gsVerts, verts * sizeof(Vtx));
    if (blocks) std::memcpy(sH.prevBlocks, gsVuUni, blocks * sizeof(Vu0Uniform));
    // Copied rather than swapped, so the current records can still be read after this call.
    std::memcpy(sH.prev->sig, sH.now->sig, blocks * sizeof(u32));
    std::memcpy(sH.prev->object, sH.now->object, blocks * sizeof(u32));
    std::memcpy(sH.prev->kind, sH.now->kind, blocks * sizeof(u16));
    std::memcpy(sH.prev->view, sH.now->view, blocks * sizeof(u32));
    std::memcpy(sH.prev->rep, sH.now->rep, blocks * sizeof(sH.now->rep[0]));
    sH.prevVertCount = verts;
    sH.prevCount = blocks;
}

void interp_forget() {
    // The memory stays; a previous count of 0 is enough to make interp_build refuse until
    // interp_remember has run again.
    sH.prevCount = 0;
    sH.prevVertCount = 0;
    for (InterpViewState &v : sViews) v.haveD = v.haveDt = v.haveCam = 0;
    sViewCount = 0;
    sViewLoaded = -1;
}

void GsInterp_Forget() { interp_forget(); }

int interp_build(double t, int first) {
    if (!sH.now || gsVuUniCount == 0 || sH.prevCount == 0) return 0;
    u32 blocks = gsVuUniCount < kBlocks ? gsVuUniCount : kBlocks;
    // Starting from the current blocks means that a block nobody blends appears as it is in the
    // current frame.
    std::memcpy(sH.blend, gsVuUni, blocks * sizeof(Vu0Uniform));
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
    int cutAny = 0, okAny = 0, okScenery = 0;
    for (int v = 0; v < sViewCount; ++v) {
        InterpViewState &view = sViews[v];
        sView = view.id;
        if (first) {
            view.cut = 0;
            view.haveCam = view.haveDt = view.haveD = 0;
            view.camMove = 0;
            view.ok = BuildView(t, 1);
        } else if (view.ok) {
            BuildView(t, 0);
        }
        cutAny |= view.cut;
        okAny |= view.ok;
        okScenery |= view.ok && view.scenery;
    }
    sViewLoaded = -1;
    // A rim-light pass (program 0, layer 6) stays on its base pass (layer 1) when both carried the same matrices.
    constexpr size_t kRimFloats = 60;
    // Runs after the view loop because it copies the base pass's finished blend. It starts at 1
    // since each block is compared with the one before it.
    for (u32 i = 1; i < blocks; ++i) {
        if (r.kind[i] != 70 || r.kind[i - 1] != 65 || r.object[i] != r.object[i - 1] || r.view[i] != r.view[i - 1])
            continue;
        if (std::memcmp(gsVuUni[i].boneA, gsVuUni[i - 1].boneA, kRimFloats * sizeof(float)) != 0) continue;
        std::memcpy(sH.blend[i].boneA, sH.blend[i - 1].boneA, kRimFloats * sizeof(float));
    }
    return okAny && (!cutAny || okScenery);
}

int interp_view_select(u32 id) {
    // Draws of one camera tend to follow each other, so the last hit is tried before the search.
    // An unknown key clears it and answers 1, as for a view without a cut.
    if (sViewLoaded >= 0 && sViews[sViewLoaded].id == id) return !sViews[sViewLoaded].cut;
    for (int v = 0; v < sViewCount; ++v)
        if (sViews[v].id == id) {
            sViewLoaded = v;
            return !sViews[v].cut;
        }
    sViewLoaded = -1;
    return 1;
}

u32 GsInterp_Sig(u32 block) { return sH.now && block < kBlocks ? sH.now->sig[block] : 0; }
// Bounded by the remembered count, not the capacity, because entries beyond it come from older
// frames.
u32 GsInterp_PrevSig(u32 block) { return sH.prev && block < sH.prevCount ? sH.prev->sig[block] : 0; }
u16 GsInterp_Kind(u32 block) { return sH.now && block < kBlocks ? sH.now->kind[block] : 0; }
u32 GsInterp_BlockView(u32 block) { return sH.now && block < kBlocks ? sH.now->view[block] : 0; }
const float *GsInterp_Rep(u32 block) { return sH.now && block < kBlocks ? sH.now->rep[block] : nullptr; }
u32 GsInterp_PrevCount() { return sH.prevCount; }
int GsInterp_ViewCount() { return sViewCount; }
const InterpViewState &GsInterp_View(int v) { return sViews[v]; }
const Vu0Uniform *GsInterp_Blend() { return sH.blend; }

void interp_mode_read() {
    if (sModeRead) return;
    sModeRead = 1;
    const char *env = Port_GetEnv(Sw::Interp);
    // The switch wins over the stored setting, and either is clamped to 0..4.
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
    // The first 300 measurements are dropped, so start-up work does not lower the cap.
    if (sCostCalls < kCostWarmup) {
        ++sCostCalls;
        return;
    }
    if (ns > kCostMaxNs) ns = kCostMaxNs;
    // A running average in which a new value weighs one eighth: 8 ms followed by 16 ms gives (16 +
    // 7 * 8) / 8 = 9 ms.
    sCostNs = sCostNs == 0 ? ns : (ns + 7 * sCostNs) / 8;
    if (gsInterp >= 4 || Port_GetEnv(Sw::InterpNoCap)) return;
    // Halving needs more than 1.4 blanks of cost and doubling at most one blank, a gap that keeps
    // the cap from flipping back and forth. At 4 ms a picture, 8 cost 32 ms and 4 cost 16 ms, so
    // the cap falls to 4; it returns to 8 once a picture takes about 2.08 ms or less.
    int before = sCap;
    while (sCap > 1 && static_cast<u64>(sCap) * sCostNs > kCapHalveNs) sCap /= 2;
    if (sCap == before && sCap <= 7 && 2 * static_cast<u64>(sCap) * sCostNs <= kCapDoubleNs) sCap *= 2;
    // Told once, and just when the cap is below what the chosen mode asks for.
    if (sCap < before && sCap < interp_steps() && !sCostWarned) {
        sCostWarned = 1;
        fprintf(stderr,
                "qor: smooth motion: this machine shows a picture in %.1f ms; fewer in-between pictures are shown "
                "while that lasts\n",
                static_cast<double>(sCostNs) / 1e6);
    }
}

int GsInterp_Cap() { return sCap; }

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
}

void GsInterp_FailAllocForTest(int fail) { sFailAlloc = fail; }
