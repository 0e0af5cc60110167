// Stage collision queries (segment and sphere traces, triangle collects, the fighters' push out
// of the stage, object breaking) and the ground and shadow probes, zone by zone over the mesh
// walk. Not re-entrant: no query may run inside another's callback.
#include <cstring>
#include <initializer_list>

#include "battle/fighter/btl_capi.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/col_bounds.h"
#include "battle/stage/stage.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"

namespace {
// Zones are told apart in x and z alone: StgCol_GetZoneBox gives them this same height range, so a
// zone acts as a tall column.
constexpr f32 kZoneY = F32(0x461C4000);       // 10000
constexpr f32 kPushPad = F32(0x3F8CCCCC);     // 1.0999999
constexpr f32 kStepPad = F32(0x3DCCCCCC);     // 0.099999994
constexpr f32 kMinRadius = F32(0x40800000);   // 4.0
constexpr f32 kGroundDrop = F32(0x45FA0000);  // 8000
constexpr f32 kShadowDrop = F32(0x42480000);  // 50
constexpr f32 kShadowFade = F32(0x41A00000);  // 20
constexpr f32 kEdgeTol = F32(0x3A83126E);     // 0.001
// With +y pointing down, a floor's normal has a negative y. A value above this one means the face
// is tilted more than a hair from level.
constexpr f32 kFlatY = F32(0xBF7FBE76);       // -0.999
constexpr f32 kTwo = F32(0x40000000);
constexpr int kMaxZoneDepth = 256;  // zones chained along one segment

// Start-up words: a fraction above any segment's, a floor below any stage, the down axis (+y).
const Vec4 kDownVec{kZero, kOne, kZero, kZero};
const Vec4 kZeroVec{kZero, kZero, kZero, kZero};

// One instance shared by the queries: the mesh being walked, the mode, the working contexts and
// the last results. A new query overwrites what the previous one of its kind left, so copy results
// out before asking again.
StgColState sCol;

BobjWork *Work(BtlObj *obj) { return obj && obj->charaWork ? Port_Ptr<BobjWork>(obj->charaWork) : nullptr; }

// The leaf's triangle of the mesh being walked; false for an empty leaf.
bool LeafTri(const ColNode *node, CpTri *tri, const ColPoly **poly) {
    if (node->left < 0) return false;  // an empty leaf names no triangle
    // A leaf holds just a triangle index, which means nothing without its mesh. Walk stores that
    // mesh in sCol before the callbacks run.
    const ColMesh *mesh = Port_Ptr<ColMesh>(sCol.mesh);
    const ColPoly *p = ColMesh_GetPoly(mesh, node->left);
    ColMesh_GetPolyVerts(mesh, p, &tri->v[0], &tri->v[1], &tri->v[2]);
    tri->nrm = p->nrm;
    *poly = p;
    return true;
}

// The callback also decides what ctx points to: StgCol_PushCb must come with a StgColPushCtx and
// StgCol_CollectCb with a StgColCtx, because the casts below are unchecked. Other callbacks get
// the plain box walk.
int Walk(const StgZone *, GAddr mesh, const ColBox *box, void *ctx, ColWalkCb cb) {
    sCol.mesh = mesh;
    // The push and the collect take only triangles their sphere touches: their walks skip
    // subtrees certainly outside it.
    if (cb == StgCol_PushCb)
        return ColMesh_WalkSphere(Port_Ptr<ColMesh>(mesh), box, &static_cast<StgColPushCtx *>(ctx)->sphere, ctx, cb);
    if (cb == StgCol_CollectCb)
        return ColMesh_WalkSphere(Port_Ptr<ColMesh>(mesh), box, &static_cast<StgColCtx *>(ctx)->sphere, ctx, cb);
    return ColMesh_WalkBox(Port_Ptr<ColMesh>(mesh), box, ctx, cb);
}

// Takes the lowest object bit of the result. *obj is written only for an object that is still
// intact, so the caller's starting value, -1, survives when no object was hit.
int MarkObj(const StgColResult &res, s32 *obj) {
    int k = StgCol_FirstBit(res.objMask);
    if (k >= 0 && !BtlStage_IsObjBroken(k)) *obj = k;
    return k;
}

void TraceZoneAt(int cur, int from, int to, StgColCtx *ctx, int depth);
}  // namespace

// Starting distance of a segment trace. StgCol_SegCb accepts a hit only below the current
// distance, so the first triangle crossed beats this value.
f32 Stg_ColFar() { return F32(0x40000000); }     // 2.0
// Height given to a ground probe before it searches. As +y is down this lies far below, and it is
// what the caller reads back when no floor is found.
f32 Stg_GroundFar() { return F32(0x47C35000); }  // 100000
const Vec4 *Stg_DownVec() { return &kDownVec; }
const Vec4 *Stg_ZeroVec() { return &kZeroVec; }

StgColState *StgCol_State() { return &sCol; }
void StgCol_ResetForTest() {
    sCol = StgColState{};
    // Zero is a valid object index, so "no object" has to be -1 and the cleared struct isn't
    // enough.
    sCol.hit.obj = -1;
}

StgColHit *StgCol_GetHit() { return &sCol.hit; }

// Reads the working context and not the hit record; out is left untouched when that context holds
// no hit.
int StgCol_GetHitPos(Vec4 *out) {
    if (!sCol.ctx.hit) return 0;
    *out = sCol.ctx.pos;
    return 1;
}

void StgCol_SetModeAll() { sCol.mode = 0; }
// Mode 1 skips the zone's own mesh and the records that stand for broken objects, leaving intact
// objects alone. The traces, collects and probes here set mode 0 themselves, so this matters to a
// direct StgCol_QueryZone call.
void StgCol_SetModeObjects() { sCol.mode = 1; }

// Lowest set bit, or -1 for an empty mask: 0x28 has bits 3 and 5 and gives 3.
int StgCol_FirstBit(u64 mask) {
    for (int i = 0; i < 64; i++)
        if (mask >> i & 1) return i;
    return -1;
}

void StgCol_GetZoneBox(ColBox *box, int zoneIdx) {
    const StgZone *z = BtlStage_GetZone(zoneIdx);
    if (!z) {
        // An unknown zone gets an empty box instead of leaving the caller's box unset.
        ColBox_SetEmpty(box);
        return;
    }
    box->min[0] = z->center.x - z->half.x, box->max[0] = z->center.x + z->half.x;
    box->min[2] = z->center.z - z->half.z, box->max[2] = z->center.z + z->half.z;
    box->min[1] = -kZoneY, box->max[1] = kZoneY;
}

// Walks the zone's mesh and then its object records with one callback and one context, so what the
// callback keeps in ctx carries over from mesh to mesh. The result tells the source of a hit:
// ground for the zone mesh, rec for a record, obj for an intact object. It is cleared even when
// zone is null.
int StgCol_QueryZone(StgColResult *res, const StgZone *zone, const ColBox *box, void *ctx, ColWalkCb cb) {
    memset(res, 0, sizeof *res);
    if (!zone) return 0;
    if (sCol.mode == 0 && Walk(zone, zone->mesh, box, ctx, cb)) res->hit = res->ground = 1;
    const StgColRec *recs = zone->recCount > 0 ? Port_Ptr<StgColRec>(zone->recs) : nullptr;
    for (s32 i = 0; i < zone->recCount; i++) {
        const StgColRec rec = recs[i];
        const bool broken = BtlStage_IsObjBroken(rec.obj) != 0;
        // A record stands for one state of its object. Records with broken == 0 are walked while
        // the object is whole, the others once it is broken, so breaking object 5 swaps its
        // collision without touching the zone data.
        const bool walk = (rec.broken == 0 && !broken) || (rec.broken != 0 && broken && sCol.mode != 1);
        if (!walk || !Walk(zone, rec.mesh, box, ctx, cb)) continue;
        // The modulo keeps the shift within 64 bits, so record 66 shares bit 2 with record 2.
        res->recMask |= 1ull << (i % 64);
        res->hit = res->rec = 1;
        // Records of the broken state count as a hit but name no object, since there is nothing
        // left to break.
        if (rec.broken == 0) {
            res->obj = 1;
            res->objMask |= 1ull << ((rec.obj & 0xFF) % 64);
        }
    }
    return res->hit;
}

// ---- callbacks ----

int StgCol_SegCb(const ColNode *node, void *p) {
    StgColCtx *ctx = static_cast<StgColCtx *>(p);
    CpTri tri;
    const ColPoly *poly;
    if (!LeafTri(node, &tri, &poly) || (static_cast<u32>(poly->flags) & kColPolyNoTrace)) return 0;
    Vec4 pos;
    f32 d;
    // Keeps the nearest hit. From the starting 2.0 a hit at 0.6 is taken, one at 0.4 replaces it
    // and one at 0.5 is refused; on a tie the first one found stays.
    if (!ColSeg_TestTri(&ctx->seg, &tri, &pos, &d) || !(ctx->dist > d)) return 0;
    ctx->poly = *poly;
    ctx->pos = pos;
    ctx->hit = 1;
    ctx->dist = d;
    return 1;
}

int StgCol_CollectCb(const ColNode *node, void *p) {
    StgColCtx *ctx = static_cast<StgColCtx *>(p);
    CpTri tri;
    const ColPoly *poly;
    if (!LeafTri(node, &tri, &poly) || (static_cast<u32>(poly->flags) & kColPolyNoTrace)) return 0;
    Vec4 pos;
    if (!ColSphere_TestTri(&pos, &ctx->sphere, &tri)) return 0;
    // Without a list the query only answers whether something touches the sphere.
    if (ctx->list) {
        StgColTriList *l = Port_Ptr<StgColTriList>(ctx->list);
        // The list holds 64 triangles. Later ones are dropped, yet they still count as a hit
        // below.
        if (l->count <= 63) l->tris[l->count++] = tri;
    }
    ctx->hit = 1;
    return 1;
}

int StgCol_SweepCb(const ColNode *node, void *p) {
    StgColSweepCtx *ctx = static_cast<StgColSweepCtx *>(p);
    CpTri tri;
    const ColPoly *poly;
    if (!LeafTri(node, &tri, &poly)) return 0;
    if (static_cast<u32>(poly->flags) & (kColPolyNoSweep | kColPolyNoTrace | kColPolySkipMask)) return 0;
    // The test writes to a copy, so a refused triangle can't disturb the best position so far.
    Vec4 pos = ctx->pos;
    f32 d;
    // Here d is a length along the sweep, not a fraction: ctx->dist starts at the sweep's full
    // length, so a hit must lie before its end.
    if (!ColSweep_TestTri(&ctx->sw, &tri, &pos, &d) || !(d < ctx->dist)) return 0;
    ctx->dist = d;
    ctx->hit = 1;
    ctx->pos = pos;
    ctx->tri = tri;
    return 1;
}

int StgCol_PushCb(const ColNode *node, void *p) {
    StgColPushCtx *ctx = static_cast<StgColPushCtx *>(p);
    CpTri tri;
    const ColPoly *poly;
    if (!LeafTri(node, &tri, &poly) || (static_cast<u32>(poly->flags) & kColPolyNoTrace)) return 0;
    Vec4 closest;
    if (!ColSphere_TestTri(&closest, &ctx->sphere, &tri)) return 0;
    // The sphere moves at once, so the next triangle is tested against the pushed position. The
    // outcome therefore depends on the walk's order, and ctx->poly ends up as the last triangle
    // that pushed.
    StgCol_PushSphere(&ctx->sphere, &ctx->box, &closest, &tri.nrm);
    ctx->poly = *poly;
    ctx->hit = 1;
    return 1;
}

// ---- segment trace ----

void StgCol_InitSegCtx(StgColCtx *ctx, const ColSeg *seg) {
    // Must come before the fields below are set. It also clears hit, which StgCol_SegCb only ever
    // sets.
    memset(ctx, 0, sizeof *ctx);
    ctx->seg = *seg;
    ColBounds_OfSeg(&ctx->box, seg);
    ColRay_FromSeg(&ctx->ray, seg);
    ctx->obj = -1;
    ctx->dist = Stg_ColFar();
}

int StgCol_TraceSegment(const StgColSeg *seg) {
    if (!BtlStage_IsReady()) return 0;
    sCol.hit = StgColHit{};
    sCol.hit.obj = -1;
    // TraceZoneAt turns away a zone whose mark has its low bit set, so marks left by an earlier
    // trace would stop this one short.
    BtlStage_ClearZoneMarks();
    int from = BtlStage_FindZoneNear(-1, &seg->a), to = BtlStage_FindZoneNear(-1, &seg->b);
    StgColCtx *ctx = &sCol.ctx;
    StgCol_InitSegCtx(ctx, seg);
    sCol.zoneVisits = sCol.zoneMisses = 0;
    // The trace starts in the zone of the segment's start and works towards the zone of its end;
    // ctx collects the nearest hit on the way.
    StgCol_TraceZone(from, from, to, ctx);
    if (!ctx->hit) return 0;
    sCol.hit.hit = 1;
    sCol.hit.pos = ctx->pos;
    sCol.hit.poly = ctx->poly;
    sCol.hit.obj = ctx->obj;
    return 1;
}

int StgCol_TraceSegmentHit(const StgColSeg *seg, Vec4 *hit) {
    if (!StgCol_TraceSegment(seg)) return 0;
    if (hit) *hit = sCol.hit.pos;
    return 1;
}

void StgCol_TraceZone(int cur, int from, int to, StgColCtx *ctx) { TraceZoneAt(cur, from, to, ctx, 0); }

namespace {
// Follows the segment from zone to zone: clip it to this zone, query that part, and if nothing was
// hit go on to the neighbours that contain the point where the segment leaves.
void TraceZoneAt(int cur, int from, int to, StgColCtx *ctx, int depth) {
    StgZone *zone = BtlStage_GetZone(cur);
    if (!zone || depth > kMaxZoneDepth) return;
    if (zone->mark & 1) return;
    // Marked before the box tests, so a zone the segment misses isn't tried again, and neighbours
    // that list each other can't recurse forever.
    ++zone->mark;
    ++sCol.zoneVisits;
    ColBox zoneBox, clip;
    StgCol_GetZoneBox(&zoneBox, cur);
    Vec4 entry;
    if (!ColBox_Overlaps(&zoneBox, &ctx->box) || !ColBox_ClipRay(&zoneBox, &ctx->ray, &entry)) return;
    StgCol_ClipSegToZone(&clip, cur, from, to, ctx, &zoneBox, &entry);
    sCol.mode = 0;
    StgColResult res;
    if (StgCol_QueryZone(&res, zone, &clip, ctx, StgCol_SegCb)) {
        // A hit ends this branch, since the zones beyond lie farther along the segment.
        MarkObj(res, &ctx->obj);
        return;
    }
    ++sCol.zoneMisses;
    if (cur == to) return;
    for (s32 k = 0; k < zone->nearCount; k++) {
        int n = Port_Ptr<s32>(zone->near)[k];
        ColBox nb;
        StgCol_GetZoneBox(&nb, n);
        // By now entry holds the leaving point, because StgCol_ClipSegToZone overwrote it. Testing
        // against the original entering point would lead back the way the trace came.
        if (ColBox_ContainsPoint(&nb, &entry)) TraceZoneAt(n, from, to, ctx, depth + 1);
    }
}
}  // namespace

// Boxes the part of the segment inside zone cur and, unless cur is the end zone, moves entry to
// where the segment leaves. For a segment from x 0 to 300 and a middle zone over 100 to 200, entry
// comes in as 100, the box spans 100 to 200 and entry goes out as 200.
void StgCol_ClipSegToZone(ColBox *out, int cur, int from, int to, StgColCtx *ctx, const ColBox *zoneBox, Vec4 *entry) {
    ColBox_SetEmpty(out);
    // With both ends in one zone the segment's own box will do, and entry isn't needed again: the
    // trace stops after this zone.
    if (to == from) {
        *out = ctx->box;
        return;
    }
    // The same line run backwards from the end point. Where it enters the zone box is where the
    // forward segment leaves it.
    ColRay rev{ctx->seg.b, Vec4{-ctx->ray.dir.x, -ctx->ray.dir.y, -ctx->ray.dir.z, ctx->ray.dir.w}};
    if (cur == from) {
        ColBox_AddPointKeepW(out, &ctx->seg.a);
        if (ColBox_ClipRay(zoneBox, &rev, entry)) ColBox_AddPointKeepW(out, entry);
    } else if (cur == to) {
        ColBox_AddPointKeepW(out, &ctx->seg.b);
        ColBox_AddPointKeepW(out, entry);
    } else {
        ColBox_AddPointKeepW(out, entry);
        if (ColBox_ClipRay(zoneBox, &rev, entry)) ColBox_AddPointKeepW(out, entry);
    }
}

// ---- sphere trace and collects ----

int StgCol_TraceSphere(int zoneIdx, const StgColSweep *seg, Vec4 *hitPos, f32 *frac, GAddr *tri) {
    // An installed hook replaces the whole trace, and the code below doesn't run.
    if (const StgHooks *h = BtlStage_Hooks(); h && h->traceSphere)
        return h->traceSphere(zoneIdx, seg, hitPos, frac, tri);
    const StgZone *zone = BtlStage_GetZone(zoneIdx);
    if (!zone) return 0;
    ColBox box;
    ColBounds_OfCapsule(&box, seg);
    StgColSweepCtx *ctx = &sCol.sweep;
    memset(ctx, 0, sizeof *ctx);
    ctx->sw.cap = *seg;
    Vec4 d0 = Vec4{seg->b.x - seg->a.x, seg->b.y - seg->a.y, seg->b.z - seg->a.z, kZero}, dir0;
    Vec3_Normalize(&dir0, &d0);
    const f32 r = seg->radius;
    Vec4 start = seg->a;
    // The sweep starts two radii behind seg->a, which lets it meet surfaces the sphere already
    // touches at its start. The search box above still comes from the capsule as given.
    for (int i = 0; i < 3; i++) start[i] = seg->a[i] - (r * dir0[i] + r * dir0[i]);
    ctx->sw.cap.a = start;
    ctx->sw.sphere.center = start;
    ctx->sw.sphere.radius = r;
    ctx->sw.sphere.radiusSq = r * r;
    Vec4 delta{ctx->sw.cap.b.x - start.x, ctx->sw.cap.b.y - start.y, ctx->sw.cap.b.z - start.z, kZero};
    ctx->sw.delta = delta;
    f32 len = Port_sqrtf(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    ctx->sw.length = len;
    // A sweep without length has no direction; zero is stored rather than dividing by zero.
    if (len > kZero) {
        f32 inv = kOne / len;
        ctx->sw.dir = Vec4{delta.x * inv, delta.y * inv, delta.z * inv, delta.w * inv};
    } else {
        ctx->sw.dir = *Stg_ZeroVec();
    }
    ctx->dist = len;
    sCol.mode = 0;
    StgColResult res;
    if (!StgCol_QueryZone(&res, zone, &box, ctx, StgCol_SweepCb)) return 0;
    // The fraction is measured from the pulled back start, not from seg->a. With a at x 0, b at 10
    // and radius 1 the sweep runs from -2 over a length of 12, so a hit 9 along it gives 0.75.
    if (frac) *frac = len > kZero ? ctx->dist / len : kZero;
    // The address points into the shared sweep context, so the triangle lasts only until the next
    // sphere trace. frac and tri are optional; hitPos is written without a check.
    if (tri) *tri = Port_Addr(&ctx->tri);
    *hitPos = ctx->pos;
    return 1;
}

void StgCol_InitSphereCtx(StgColCtx *ctx, const CpSphere *sphere, StgColTriList *list) {
    memset(ctx, 0, sizeof *ctx);
    ctx->sphere = *sphere;
    ColBounds_OfSphere(&ctx->box, sphere);
    ctx->list = list ? Port_Addr(list) : 0;
    // Only the count is reset; old triangles stay in the list beyond it.
    if (list) list->count = 0;
    ctx->obj = -1;
}

// Returns the context's hit flag, not this zone's result. A context reused over several zones
// keeps a hit from an earlier one, so start with StgCol_InitSphereCtx.
int StgCol_CollectZone(int zoneIdx, StgColCtx *ctx) {
    sCol.mode = 0;
    StgColResult res;
    if (StgCol_QueryZone(&res, BtlStage_GetZone(zoneIdx), &ctx->box, ctx, StgCol_CollectCb)) MarkObj(res, &ctx->obj);
    return ctx->hit;
}

int StgCol_CollectSphere(const CpSphere *sphere, StgColTriList *list) {
    sCol.hit = StgColHit{};
    sCol.hit.obj = -1;
    BtlStage_ClearZoneMarks();
    // Only the zone found for the centre is searched, even if the sphere reaches into a neighbour.
    int zone = BtlStage_FindZoneNear(-1, &sphere->center);
    StgCol_InitSphereCtx(&sCol.ctx, sphere, list);
    sCol.zoneVisits = sCol.zoneMisses = 0;
    return StgCol_CollectZone(zone, &sCol.ctx) ? 1 : 0;
}

// ---- the fighters' push ----

void StgCol_PushSphere(CpSphere *s, ColBox *box, const Vec4 *point, const Vec4 *nrm) {
    // Moves the centre away from the contact point until it is one radius off. With radius 5 and a
    // centre 3 away, k is 2/3 and the centre moves 2 further out. The point must lie within the
    // sphere: beyond the radius k turns negative and would draw the centre in.
    Vec4 d{s->center.x - point->x, s->center.y - point->y, s->center.z - point->z, kZero};
    f32 len = Port_sqrtf(Vec3_Dot(&d, &d));
    if (len == kZero) {
        // A centre on the triangle has no way out from the point: out along the face instead of
        // dividing by zero.
        if (nrm)
            for (int i = 0; i < 3; i++) s->center[i] = (*point)[i] + (*nrm)[i] * s->radius;
    } else {
        f32 k = (s->radius - len) / len;
        for (int i = 0; i < 3; i++) s->center[i] = s->center[i] + d[i] * k;
    }
    // The box follows the sphere because StgCol_MoveFighter's query uses this very box: records
    // walked after the push must be searched around the new centre.
    f32 h = s->radius + kPushPad;
    Vec4 half{h, h, h, kZero};
    ColBox_SetCenterHalf(box, &s->center, &half);
}

void StgCol_StepSphere(CpSphere *s, ColBox *box, const Vec4 *step) {
    for (int i = 0; i < 3; i++) s->center[i] = s->center[i] + (*step)[i];
    f32 h = s->radius + kStepPad;
    Vec4 half{h, h, h, kZero};
    ColBox_SetCenterHalf(box, &s->center, &half);
}

// Cuts a move into equal steps shorter than half the radius, so the sphere can't jump past a thin
// wall. Radius 4 and distance 7 give 7 / 2 = 3.5, cut to 3, hence 4 steps of 1.75. The radius must
// not be zero; StgCol_UpdateFighter keeps it at 4 or more.
int StgCol_SplitStep(Vec4 *out, const Vec4 *delta, f32 radius, f32 dist) {
    int n = (dist / (radius * kHalf)).toInt();
    if (!n) {
        *out = *delta;
        return 1;
    }
    f32 inv = kOne / f32::fromInt(n + 1);
    *out = Vec4{delta->x * inv, delta->y * inv, delta->z * inv, delta->w * inv};
    return n + 1;
}

void StgCol_FighterBreakObj(BtlObj *obj, int idx, const Vec4 *hitPos) {
    BobjWork *w = Work(obj);
    if (idx < 0 || !w) return;
    int type = BtlStage_GetObjType(idx);
    bool a = BtlCharApi_TestStageBreakA(obj->id) != 0;
    // Test A takes precedence: when it holds, only a type with 0x100 breaks, and test B isn't
    // asked. Test B alone breaks an object of whatever type.
    if ((a && (type & 0x100)) || (!a && BtlCharApi_TestStageBreakB(obj->id))) {
        BtlStage_DestroyObj(obj->id, idx, hitPos);
        w->contact |= 0x40;
    }
    // Reads the contact bit and not this call's outcome, so it also passes when an earlier call in
    // the same frame set the bit. StgCol_UpdateFighter clears it at the start of the next.
    if ((w->contact & 0x40) && (type & 0x3800)) {
        if (type & 0x2000) w->contact |= 0x100;
        if (type & 0x800) w->contact |= 0x80;
        if (type & 0x1000) w->contact |= 0x200;
    }
}

// Steps the sphere along the move, letting the stage push it after each step, then shifts the
// fighter by the difference between where its sphere wanted to be and where it ended. The fighter
// needs its work and a current sphere, which StgCol_UpdateFighter has checked.
int StgCol_MoveFighter(BtlObj *obj, StgColPushCtx *ctx, int zoneIdx, int steps, const Vec4 *step, const Vec4 *delta,
                       int crossZones, int keepSphere) {
    const StgZone *zone = BtlStage_GetZone(zoneIdx);
    // Runs at least once, so a fighter standing still is also pushed out. Each step starts from
    // the pushed centre of the one before, which makes a blocked fighter slide along a wall.
    for (int i = 0; i < (steps > 1 ? steps : 1); i++) {
        StgCol_StepSphere(&ctx->sphere, &ctx->box, step);
        if (crossZones) {
            // The last zone found is the starting point for the next lookup.
            zoneIdx = BtlStage_FindZoneNear(zoneIdx, &ctx->sphere.center);
            zone = BtlStage_GetZone(zoneIdx);
        }
        sCol.mode = 0;
        StgColResult res;
        if (StgCol_QueryZone(&res, zone, &ctx->box, ctx, StgCol_PushCb) && res.obj)
            StgCol_FighterBreakObj(obj, StgCol_FirstBit(res.objMask), delta);
    }
    BtlObjBody &b = obj->body;
    // ctx->hit gathers over all steps: a touch in the first one is enough, even if the last is
    // free.
    if (!ctx->hit) {
        b.push = *Stg_ZeroVec();
        return 0;
    }
    BobjWork *w = Work(obj);
    w->contact |= 0x20;
    memcpy(w->stageContact, &ctx->poly, sizeof w->stageContact);
    RigidSphere *cur = Port_Ptr<RigidSphere>(b.cur);
    // The push is wanted minus resolved, so it is subtracted from the position. A sphere wanted at
    // x 10 and resolved at 8 gives 2, and the fighter moves 2 towards lower x.
    b.push.x = cur->center.x - ctx->sphere.center.x;
    b.push.y = cur->center.y - ctx->sphere.center.y;
    b.push.z = cur->center.z - ctx->sphere.center.z;
    Vec4 &pos = obj->xf.pos;
    pos = Vec4{pos.x - b.push.x, pos.y - b.push.y, pos.z - b.push.z, kOne};
    // The position changed after the pose was built, so the transform and then the matrices are
    // refreshed before the body's spheres are taken from them.
    BtlObjXf_Update(obj);
    BtlObjPose_CalcMatrices(obj);
    if (keepSphere) BtlObjBody_Update(obj, 0);
    else cur->center = ctx->sphere.center;
    return 1;
}

int StgCol_UpdateFighter(BtlObj *obj, int keepSphere, int grow) {
    BobjWork *w = Work(obj);
    if (!w) return 0;
    BtlObjBody_BeginFrame(obj);
    // Clears last frame's stage touch (0x20) and object break (0x40); the other contact bits stay.
    w->contact &= ~0x60u;
    BtlObjBody &b = obj->body;
    RigidSphere *cur = b.cur ? Port_Ptr<RigidSphere>(b.cur) : nullptr;
    RigidSphere *prev = b.prev ? Port_Ptr<RigidSphere>(b.prev) : nullptr;
    if (keepSphere) {
        BtlObjBody_Update(obj, 0);
    } else if (cur) {
        cur->radius = b.radius;
        cur->radiusSq = b.radius * b.radius;
    }
    if (grow) {
        // The sphere grows by 1 a call up to the body's radius: from 10 with a radius of 12 it
        // goes 11, 12, 12.
        b.curRadius = b.curRadius + kOne;
        if (b.curRadius > b.radius) b.curRadius = b.radius;
    }
    // Applied after the cap, so a body with a radius of 3 still collides with 4.
    if (b.curRadius < kMinRadius) b.curRadius = kMinRadius;
    // Both spheres get the same size, because the move below starts from prev and the step count
    // is taken from its radius.
    for (RigidSphere *s : {prev, cur})
        if (s) s->radius = b.curRadius, s->radiusSq = b.curRadius * b.curRadius;
    if (!cur) return 0;  // a body without spheres has nothing to push
    int zone = BtlStage_FindZoneNear(obj->xf.zone, &cur->center);
    StgColPushCtx *ctx = &sCol.push;
    // The hit flag must start clear, or StgCol_MoveFighter would report a touch from an earlier
    // fighter.
    memset(ctx, 0, sizeof *ctx);
    Vec4 delta;
    f32 dist;
    // A body without last frame's sphere is placed where it stands, as if teleported.
    if (b.reset || !prev) {
        ctx->sphere = *cur;
        delta = *Stg_ZeroVec();
        b.reset = 0;
        dist = kZero;
    } else {
        ctx->sphere = *prev;
        delta =
            Vec4{cur->center.x - prev->center.x, cur->center.y - prev->center.y, cur->center.z - prev->center.z, kZero};
        dist = Port_sqrtf(Vec3_Dot(&delta, &delta));
    }
    Vec4 step;
    int steps = StgCol_SplitStep(&step, &delta, ctx->sphere.radius, dist);
    // When the zone changes the move begins in the old zone and looks the zone up again at each
    // step, so walls on both sides of the border are met.
    bool cross = prev && zone != obj->xf.zone;
    int r = StgCol_MoveFighter(obj, ctx, cross ? obj->xf.zone : zone, steps, &step, &delta, cross, keepSphere);
    // Stored only now, since the lines above still need the old zone.
    obj->xf.zone = zone;
    return r;
}

// ---- ground probe ----

StgColResult *StgGround_GetResult() { return &sCol.ground; }

// Down is +y, so reaching lower means raising the maximum.
void StgGround_ExtendBoxDown(ColBox *box) { box->max[1] = box->max[1] + kGroundDrop; }

namespace {
// Inside the triangle's x-z outline, edges v0-v2, v2-v1, v1-v0, 0.001 of slack.
bool InsideXZ(f32 x, f32 z, const CpTri *t) {
    // Each line is a cross product in x-z that must not be positive, so only one winding passes.
    // With (x, z) corners v0 (0, 0), v1 (0, -1) and v2 (1, 0), the point (0.25, -0.25) gives
    // -0.25, -0.5 and -0.25: inside. The slack applies to the product, so the distance it allows
    // shrinks as edges get longer.
    const Vec4 &v0 = t->v[0], &v1 = t->v[1], &v2 = t->v[2];
    return (z - v0.z) * (v2.x - v0.x) - (x - v0.x) * (v2.z - v0.z) <= kEdgeTol &&
           (z - v2.z) * (v1.x - v2.x) - (x - v2.x) * (v1.z - v2.z) <= kEdgeTol &&
           (z - v1.z) * (v0.x - v1.x) - (x - v1.x) * (v0.z - v1.z) <= kEdgeTol;
}
// Solves the plane equation for y: a normal (0, -1, 0) with w -20 gives 20. n.y must not be zero;
// the ground and shadow callbacks ensure that by asking Floor first.
f32 PlaneY(f32 x, f32 z, const Vec4 &n) { return (n.w - x * n.x - z * n.z) / n.y; }
bool Floor(const Vec4 &n) { return Vec3_Dot(Stg_DownVec(), &n) < kZero; }
}  // namespace

int StgGround_TestTri(StgGroundOut *out, const CpTri *tri, s32 flags, f32 minY) {
    const f32 x = out->pos.x, z = out->pos.z;
    f32 y = PlaneY(x, z, tri->nrm);
    // Keeps the highest floor strictly below minY. With minY 10, floors at 50 and then 30 are
    // taken in turn, while one at 5 lies above the start and is refused.
    if (y <= minY || !InsideXZ(x, z, tri) || y >= out->pos.y) return 0;
    out->pos.y = y;
    out->flags = flags;
    out->nrm = tri->nrm;
    return 1;
}

int StgGround_Cb(const ColNode *node, void *p) {
    StgGroundCtx *ctx = static_cast<StgGroundCtx *>(p);
    CpTri tri;
    const ColPoly *poly;
    if (!ctx->out || !LeafTri(node, &tri, &poly)) return 0;
    if ((static_cast<u32>(poly->flags) & kColPolyNoTrace) || !Floor(tri.nrm)) return 0;
    return StgGround_TestTri(ctx->out, &tri, poly->flags, ctx->minY);
}

// Looks for the floor under a box. The zone comes from the box's own centre, before the stretch
// downwards moves it, and the result stays in sCol.ground for the caller to read.
int StgGround_Probe(int zone, const ColBox *box, StgGroundOut *out, f32 minY) {
    if (out) out->pos.y = Stg_GroundFar();
    Vec4 c, h;
    ColBox_GetCenter(box, &c);
    ColBox_GetHalf(box, &h);
    int z = BtlStage_FindZoneNear(zone, &c);
    Vec4 qc = c, qh = h;
    // Stretches the box down by 8000 with its top in place: from 90 to 110 the half becomes 4010
    // and the centre 4100, so the query spans 90 to 8110.
    qh.y = (kTwo * h.y + kGroundDrop) * kHalf;
    qc.y = box->min[1] + qh.y;
    ColBox query;
    ColBox_SetCenterHalf(&query, &qc, &qh);
    StgCol_SetModeAll();
    StgGroundCtx ctx{out, minY};
    return StgCol_QueryZone(&sCol.ground, BtlStage_GetZone(z), &query, &ctx, StgGround_Cb);
}

void StgGround_UpdateFighter(BtlObj *obj) {
    BobjWork *w = Work(obj);
    if (!w || !obj->body.cur) return;
    const RigidSphere *cur = Port_Ptr<RigidSphere>(obj->body.cur);
    const Vec4 p = obj->xf.pos;
    ColBox box;
    Vec4 c{p.x, cur->center.y, p.z, kOne}, h{kStepPad, kOne, kStepPad, kZero};
    ColBox_SetCenterHalf(&box, &c, &h);
    StgGroundOut g{};
    // Normal and flags go in with last frame's values, so they survive a probe that finds no
    // floor; only the height is then replaced by the far value.
    g.pos = Vec4{p.x, p.y, p.z, w->ground.w};
    g.nrm = w->groundNrm;
    g.flags = w->groundFlags;
    // Searching from the sphere's centre, not the feet, still finds a floor the feet have sunk
    // into.
    StgGround_Probe(obj->xf.zone, &box, &g, cur->center.y);
    w->ground = g.pos;
    w->groundNrm = g.nrm;
    w->groundFlags = g.flags;
    if (!sCol.ground.obj) return;
    BObjNode *root = BtlObj_GetNode(obj, 0);
    // A smaller y is higher: the root node is below the surface found, so the fighter is pressing
    // into the object.
    if (root && w->ground.y < root->world.row[3].y) {
        const Vec4 v{kOne, kZero, kOne, kOne};
        StgCol_FighterBreakObj(obj, StgCol_FirstBit(sCol.ground.objMask), &v);
    }
}

// ---- shadow probe ----

StgShadowOut *StgShadow_GetOut() { return &sCol.shadow; }

void StgShadow_InitCtx(StgShadowCtx *ctx, const ColBox *box, int max, ObjShadowTri *buf) {
    memset(ctx, 0, sizeof *ctx);
    ctx->max = max;
    ctx->buf = Port_Addr(buf);
    Vec4 c, h;
    ColBox_GetCenter(box, &c);
    ColBox_GetHalf(box, &h);
    // Same stretch as the ground probe's, but by 50: the top stays and the bottom drops.
    h.y = (kTwo * h.y + kShadowDrop) * kHalf;
    Vec4 c2 = c;
    c2.y = box->min[1] + h.y;
    ColBox_SetCenterHalf(&ctx->box, &c2, &h);
    Vec4 ph{kStepPad, h.y, kStepPad, kZero};
    ColBox_SetCenterHalf(&ctx->probe, &c2, &ph);
    ctx->pt = Vec4{c.x, box->min[1], c.z, kOne};
    // Starts at the bottom of the probe column, 50 below the box, so that finding no floor yields
    // a height of 50 and thus an alpha of 0.
    ctx->groundY = ctx->probe.max[1];
    ctx->bottomY = box->max[1];
}

int StgShadow_ProbeTri(const Vec4 *pt, const CpTri *tri, f32 *y) {
    if (!InsideXZ(pt->x, pt->z, tri)) return 0;
    f32 h = PlaneY(pt->x, pt->z, tri->nrm);
    // The smaller y is the higher floor, so the surface nearest under the box wins.
    if (h < *y) *y = h;
    return 1;
}

int StgShadow_AddTri(StgShadowCtx *ctx, const CpTri *tri, s32 flags) {
    if (ctx->count >= ctx->max) return 0;
    // Triangles with this flag take a shadow only when almost level: a normal y of -1 passes,
    // -0.99 doesn't.
    if ((static_cast<u32>(flags) & kColPolyFlatShadow) && tri->nrm.y >= kFlatY) return 0;
    // Writes straight into the caller's buffer, which must have room for max triangles.
    ObjShadowTri *t = Port_Ptr<ObjShadowTri>(ctx->buf) + ctx->count++;
    for (int k = 0; k < 3; k++) t->v[k] = tri->v[k];
    t->normal = tri->nrm;
    return 1;
}

int StgShadow_Cb(const ColNode *node, void *p) {
    StgShadowCtx *ctx = static_cast<StgShadowCtx *>(p);
    CpTri tri;
    const ColPoly *poly;
    if (!LeafTri(node, &tri, &poly)) return 0;
    if ((static_cast<u32>(poly->flags) & (kColPolyNoShadow | kColPolyNoTrace | kColPolySkipMask)) || !Floor(tri.nrm))
        return 0;
    // Done before the triangle is added, so the ground height stays right even when the buffer is
    // full.
    if (ColNode_TestBox(node, &ctx->probe)) StgShadow_ProbeTri(&ctx->pt, &tri, &ctx->groundY);
    return StgShadow_AddTri(ctx, &tri, poly->flags);
}

// Full up to 20 above the floor, then a straight fade to nothing at 50: a height of 35 gives 15 /
// -30 + 1 = 0.5.
f32 StgShadow_CalcAlpha(f32 h) {
    if (h <= kZero) return kOne;
    if (h >= kShadowDrop) return kZero;
    if (h > kShadowFade) return (h + -kShadowFade) / F32(0xC1F00000) + kOne;  // / -30
    return kOne;
}

void StgShadow_Finish(StgShadowCtx *ctx) {
    f32 h = ctx->groundY - ctx->bottomY;
    sCol.shadow.alpha = StgShadow_CalcAlpha(h);
    // A fully faded shadow reports no triangles, though the buffer still holds them.
    sCol.shadow.count = sCol.shadow.alpha > kZero ? ctx->count : 0;
}

int StgShadow_Collect(int zoneIdx, const f32 *box, int max, ObjShadowTri *buf) {
    if (!box || !buf || !BtlStage_IsReady()) return 0;
    StgShadowCtx ctx;
    // The floats are read as a ColBox, so the caller's array must have that layout.
    StgShadow_InitCtx(&ctx, reinterpret_cast<const ColBox *>(box), max, buf);
    int zone = BtlStage_FindZoneNear(zoneIdx, &ctx.pt);
    sCol.mode = 0;
    StgColResult res;
    StgCol_QueryZone(&res, BtlStage_GetZone(zone), &ctx.box, &ctx, StgShadow_Cb);
    StgShadow_Finish(&ctx);
    // Returns the number gathered, even for a faded shadow; the count to draw and the alpha are in
    // StgShadow_GetOut.
    return ctx.count;
}
