// The tag HUD projection and the camera's stage ray. The ray reads the stage collision blob, data
// from the disc: every record it touches is checked to lie inside the blob first, and anything out
// of range ends that part of the test without a hit.
#include "battle/camera/tag_hud.h"

#include <cstring>
#include <initializer_list>

#include "battle/camera/btl_cam.h"
#include "battle/camera/view.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "sys/heap.h"

namespace {
// Threshold below which lengths and view offsets count as zero, and the smallest ray fraction
// accepted as a hit.
constexpr f32 kNearZero = F32(0x38D1B717);  // 0.0001
constexpr f32 kTiny = F32(0x358637BD);      // 0.000001

// Drawn-frame state: overwritten by every capture, invalid outside tag battles.
f32 sTagHudView[16], sTagHudProjection[16];
f32 sTagHudNear;
// Gates the matrices above: while it is zero the camera, head and projection queries return 0
// instead of using an old frame.
s32 sTagHudViewValid;

// The blob of the current ray, refreshed by every ray.
u32 sSpecBlobBase, sSpecBlobBytes;

// Clears the sign bit directly, so no float operation is involved.
f32 Abs(f32 v) { return f32::fromBits(v.bits & 0x7FFFFFFFu); }

// True when the n bytes at a lie wholly in the blob. Comparing differences instead of a + n means
// a large address cannot wrap past the check, and n is tested first so the subtraction cannot go
// below zero. With base 0x1000 and 0x100 bytes, 16 bytes at 0x10F0 fit (0xF0 <= 0xF0) but 32 do
// not (0xF0 > 0xE0).
bool Inside(u64 a, u64 n) {
    return a >= sSpecBlobBase && sSpecBlobBytes >= n && a - sSpecBlobBase <= sSpecBlobBytes - n;
}
template <class T>
T Read(u64 a) {
    // Copied bytewise, so the record needs no alignment. The address is narrowed to GAddr here, so
    // callers pass it through Inside first.
    T v;
    std::memcpy(&v, Port_Ptr<const u8>(static_cast<GAddr>(a)), sizeof v);
    return v;
}
void ReadF(u64 a, f32 *out, int n) { std::memcpy(out, Port_Ptr<const u8>(static_cast<GAddr>(a)), 4u * n); }
// Mesh offsets count 4-byte words from the blob's base, not from the mesh: offset 6 is base + 24.
// A negative offset would turn into a huge one, so callers reject it beforehand.
u64 WordOfs(s32 ofs) { return sSpecBlobBase + 4ull * static_cast<u32>(ofs); }
}  // namespace

// ---- tag HUD projection ----

void TagBattle_HudCaptureView(GAddr viewAddr) {
    sTagHudViewValid = TagBattle_Active() && viewAddr;
    if (!sTagHudViewValid) return;
    const View *v = Port_Ptr<View>(viewAddr);
    // Copied rather than referenced, so the HUD keeps projecting with this view even if the View
    // is rebuilt afterwards.
    std::memcpy(sTagHudView, &v->world2view2, sizeof sTagHudView);
    std::memcpy(sTagHudProjection, &v->world2screen, sizeof sTagHudProjection);
    sTagHudNear = v->nearZ;
}

void TagHud_ResetForTest() { sTagHudViewValid = 0; }

// Returns two horizontal unit vectors as (x, z) pairs: the view's sideways axis, then its depth
// axis. They come from the depth column of the view matrix with its height part dropped. A depth
// column with x 3 and z 4 has length 5 and gives (0.8, -0.6) and (0.6, 0.8).
int TagBattle_HudCamera(f32 basis[4]) {
    if (!sTagHudViewValid) return 0;
    const f32 *m = sTagHudView;
    const f32 m00 = m[0], m02 = m[2], m20 = m[8], m22 = m[10];
    const f32 e = Vu_Sqrt(m02 * m02 + m22 * m22);
    if (e >= kNearZero) {
        const f32 f = m02 / e, g = m22 / e;
        basis[0] = g, basis[1] = -f, basis[2] = f, basis[3] = g;
        return 1;
    }
    // Looking almost straight up or down leaves no horizontal depth direction to normalise, so the
    // sideways column supplies the first pair instead.
    const f32 l = Vu_Sqrt(m00 * m00 + m20 * m20);
    if (l < kNearZero) return 0;
    const f32 o = m00 / l, r = m20 / l;
    basis[0] = o;
    basis[1] = r;
    // Two perpendiculars fit the sideways axis; this picks the one that agrees with the small
    // horizontal depth part that is left.
    if (o * m22 < r * m02) basis[2] = r, basis[3] = -o;
    else basis[2] = -r, basis[3] = o;
    return 1;
}

int TagBattle_HudHead(s32 actor, f32 out[4]) {
    if (actor < 0 || actor >= TagBattle_Count() || !sTagHudViewValid) return 0;
    Vec4 p, h;
    BtlCharApi_GetPos(actor, &p);
    BtlCharApi_GetNodePos(actor, 47, &h);
    // A model without a head node answers its position: the marker goes by the body height.
    if (h.x == p.x && h.y == p.y && h.z == p.z) h.y = h.y + BtlCharApi_GetHeight(actor) * F32(0xBF333333);
    // Height grows towards negative y, so adding -3 lifts the marker above the head. In the
    // fallback, a height of 10 lifts the point by about 7 and then by 3 more.
    out[0] = h.x;
    out[1] = h.y + F32(0xC0400000);
    out[2] = h.z;
    out[3] = h.w;
    return 1;
}

// Multiplies the point as a row vector by the matrix and divides by w. Returns 0 for a point at or
// before the near plane, leaving the screen centre (256, 224) in out; out[2] receives w either
// way.
int ThProject(const f32 m[16], const f32 p[3], f32 nearZ, f32 out[3]) {
    const f32 w = ((p[0] * m[3] + p[1] * m[7]) + p[2] * m[11]) + m[15];
    out[0] = F32(0x43800000);
    out[1] = F32(0x43600000);
    out[2] = w;
    if (w <= nearZ) return 0;
    // The matrix centres the picture at 2048, so subtracting 1792 and 1824 moves that centre to
    // (256, 224) on a 512 by 448 screen.
    out[0] = ((m[12] + ((p[0] * m[0] + p[1] * m[4]) + p[2] * m[8])) / w) + F32(0xC4E00000);
    out[1] = ((m[13] + ((p[0] * m[1] + p[1] * m[5]) + p[2] * m[9])) / w) + F32(0xC4E40000);
    return 1;
}

int TagBattle_HudProject(const f32 point[3], f32 out[3]) {
    if (!sTagHudViewValid) return 0;
    return ThProject(sTagHudProjection, point, sTagHudNear, out);
}

// Gives the point's direction in the captured view as sideways offset and negated depth, without a
// perspective divide, so it also works for points behind the camera.
void TagBattle_HudRear(const f32 p[3], f32 out[2]) {
    const f32 *m = sTagHudView;
    const f32 x = m[12] + ((p[0] * m[0] + p[1] * m[4]) + p[2] * m[8]);
    const f32 z = m[14] + ((p[0] * m[2] + p[1] * m[6]) + p[2] * m[10]);
    out[0] = x;
    out[1] = -z;
    // A point directly above or below the camera has no direction in that plane. Its view height
    // stands in, or 1 when that is tiny too, so the result is not a zero vector.
    if (Abs(x) + Abs(z) < kNearZero) {
        const f32 y = m[13] + ((p[0] * m[1] + p[1] * m[5]) + p[2] * m[9]);
        out[0] = kZero;
        out[1] = Abs(y) < kNearZero ? kOne : y;
    }
}

// Projects a spot above the ally into one pane and reports whether it is on screen and
// unobstructed. It uses the pane's live view, not the captured one. out may already be filled when
// the answer is 0.
int TagBattle_HudAllyProject(s32 pane, s32 actor, f32 out[3]) {
    BtlCam *c = BtlCam_Get();
    if (actor < 0 || actor >= TagBattle_Count() || (pane != 0 && pane != 1) || !c) return 0;
    Vec4 p;
    BtlCharApi_GetBasePos(actor, &p);
    // Raises the base position by 0.85 of the height plus 4, so a height of 20 lifts the point by
    // 21.
    p.y = p.y - (BtlCharApi_GetHeight(actor) * F32(0x3F599999) + F32(0x40800000));
    const View &v = c->views[pane].view;
    f32 m[16];
    std::memcpy(m, &v.world2screen, sizeof m);
    if (!ThProject(m, &p.x, v.nearZ, out)) return 0;
    if (out[0] < kZero || out[0] > F32(0x44000000) || out[1] < kZero || out[1] > F32(0x43E00000)) return 0;
    // A ray that gets at least 98.5% of the way counts as clear, so stage geometry right next to
    // the ally does not hide it.
    return SpecCamera_StageRay(&c->views[pane].pos.x, &p.x) >= F32(0x3F7C28F5);
}

// ---- the camera's stage ray ----

int SpecCamera_Box(const SpecColBox *box, const f32 *from, const f32 *to, f32 end) {
    // Intersects the segment's parameter range with the box's range on each axis, the box being
    // widened by 1 on every side. The range ends at the caller's nearest hit, so boxes beyond it
    // are rejected. On a segment from x 0 to 10, a box from 4 to 6 becomes 3 to 7 and covers 0.3
    // to 0.7.
    f32 entry = kZero;
    for (int i = 0; i < 3; i++) {
        const f32 lo = box->min[i] - kOne, hi = box->max[i] + kOne;
        const f32 d = to[i] - from[i];
        // A segment with no extent on this axis would divide by almost zero; it either lies
        // between the two planes throughout or misses the box.
        if (Abs(d) < kTiny) {
            if (from[i] < lo || from[i] > hi) return 0;
            continue;
        }
        const f32 t1 = (lo - from[i]) / d, t2 = (hi - from[i]) / d;
        const f32 nearT = t1 < t2 ? t1 : t2, farT = t1 < t2 ? t2 : t1;
        if (nearT > entry) entry = nearT;
        if (farT < end) end = farT;
        if (entry > end) return 0;
    }
    return 1;
}

// Möller-Trumbore segment and triangle test. u and v are the barycentric coordinates and t the
// position along the segment. The determinant's sign is not tested, so both faces are hit.
// fraction is only ever lowered, which lets successive calls keep the nearest hit.
void spec_triangle(const f32 *from, const f32 *to, const f32 *a, const f32 *b, const f32 *c, f32 *fraction) {
    const f32 e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const f32 e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const f32 d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const f32 s[3] = {from[0] - a[0], from[1] - a[1], from[2] - a[2]};
    const f32 p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - e2[2] * d[0], e2[1] * d[0] - d[1] * e2[0]};
    const f32 det = (p[0] * e1[0] + e1[1] * p[1]) + p[2] * e1[2];
    // The segment is parallel to the triangle, or the triangle has no area.
    if (Abs(det) < kTiny) return;
    const f32 u = ((p[0] * s[0] + p[1] * s[1]) + p[2] * s[2]) / det;
    if (!(u >= kZero && u <= kOne)) return;
    const f32 q[3] = {e1[2] * s[1] - e1[1] * s[2], e1[0] * s[2] - e1[2] * s[0], e1[1] * s[0] - e1[0] * s[1]};
    const f32 v = (d[2] * q[2] + (d[0] * q[0] + d[1] * q[1])) / det;
    if (v < kZero || u + v > kOne) return;
    const f32 t = ((e2[0] * q[0] + e2[1] * q[1]) + e2[2] * q[2]) / det;
    // Dropping t below 0.0001 keeps a segment that starts on a surface from hitting that surface.
    if (t < kNearZero || t > kOne) return;
    if (t < *fraction) *fraction = t;
}

// Walks the mesh's box tree and lowers fraction to the nearest triangle hit. A node is 32 bytes:
// box minimum, box maximum, left and right. A right of -1 marks a leaf, whose left is a polygon
// index rather than a node.
void SpecCamera_Mesh(GAddr mesh, const f32 *from, const f32 *to, f32 *fraction) {
    if (!mesh || !sSpecBlobBase || !Inside(mesh, 24)) return;
    const u32 bytes = sSpecBlobBytes;
    const s32 nodeCount = Read<s32>(mesh), nodeOfs = Read<s32>(mesh + 12u), polyOfs = Read<s32>(mesh + 16u),
              vtxOfs = Read<s32>(mesh + 20u);
    // A node takes 32 bytes, so a larger count could not fit in the blob. This also bounds the
    // loop below.
    if (nodeCount < 1 || static_cast<u32>(nodeCount) > bytes / 32) return;
    for (s32 o : {nodeOfs, polyOfs, vtxOfs})
        if (o < 0 || static_cast<u32>(o) > bytes / 4) return;
    const u64 nodes = WordOfs(nodeOfs), polys = WordOfs(polyOfs), vtxs = WordOfs(vtxOfs);
    if (!Inside(nodes, 32ull * static_cast<u32>(nodeCount)) || !Inside(polys, 32) || !Inside(vtxs, 16)) return;
    s32 stack[128];
    int top = 0;
    stack[top++] = 0;
    // A proper tree visits a node at most once, so nodeCount rounds are enough, and indices that
    // form a loop still terminate.
    for (s32 iter = 0; iter < nodeCount && top > 0; iter++) {
        const s32 idx = stack[--top];
        if (idx < 0 || idx >= nodeCount) continue;
        const u64 node = nodes + 32ull * static_cast<u32>(idx);
        SpecColBox box;
        ReadF(node, box.min, 3);
        ReadF(node + 12, box.max, 3);
        if (!SpecCamera_Box(&box, from, to, *fraction)) continue;
        const s32 left = Read<s32>(node + 24), right = Read<s32>(node + 28);
        if (right != -1) {
            // A tree deeper than the stack loses its deepest branches rather than failing.
            if (top < 128) stack[top++] = right;
            // Pushed last, so the left branch is walked first.
            if (top < 128) stack[top++] = left;
            continue;
        }
        if (left < 0 || static_cast<u32>(left) > bytes / 32 - 1) continue;
        const u64 poly = polys + 32ull * static_cast<u32>(left);
        if (!Inside(poly, 32)) continue;
        const s32 flags = Read<s32>(poly);
        f32 v[3][3];
        // A polygon with any of these flag bits set is passed over.
        bool ok = (flags & 0x0C000060) == 0;
        for (int k = 0; k < 3 && ok; k++) {
            const s32 vi = Read<s32>(poly + 4 + 4 * k);
            const u64 at = vtxs + 16ull * static_cast<u32>(vi);
            // The address above may come from a negative index; nothing is read from it unless the
            // index and the range both pass.
            ok = vi >= 0 && static_cast<u32>(vi) <= bytes / 16 - 1 && Inside(at, 16);
            if (ok) ReadF(at, v[k], 3);
        }
        if (ok) spec_triangle(from, to, v[0], v[1], v[2], fraction);
    }
}

// Returns the fraction of the segment that is free, 1 meaning no hit. The blob bounds are set
// before anything is read because Inside depends on them. One fraction runs through all zones, so
// the nearest hit wins and later boxes are culled sooner.
f32 SpecCamera_StageRayIn(const SpecStage *stage, GAddr base, u32 bytes, const f32 *from, const f32 *to) {
    f32 fraction = kOne;
    sSpecBlobBase = base;
    sSpecBlobBytes = bytes;
    if (!base || !bytes || !stage->zones) return fraction;
    const u32 count = stage->zoneCount;
    if (count == 0 || count > bytes / 64 || !Inside(stage->zones, 64ull * count)) return fraction;
    for (u32 z = 0; z < count; z++) {
        const u64 zone = stage->zones + 64ull * z;
        f32 center[4], half[4];
        ReadF(zone + 32, center, 4);
        ReadF(zone + 48, half, 4);
        // The y limits are minus and plus 1e10, so a zone is in effect chosen by x and z alone.
        const SpecColBox box = {{center[0] - half[0], F32(0xD01502F9), center[2] - half[2]},
                                {center[0] + half[0], F32(0x501502F9), center[2] + half[2]}};
        if (!SpecCamera_Box(&box, from, to, fraction)) continue;
        SpecCamera_Mesh(Read<u32>(zone + 4), from, to, &fraction);
        const s32 recCount = Read<s32>(zone + 20);
        const u32 recs = Read<u32>(zone + 24);
        // A bad record table skips just the records; a hit on the zone's own mesh above still
        // counts.
        if (recCount < 0 || static_cast<u32>(recCount) > bytes / 16) continue;
        if (!Inside(recs, 16ull * static_cast<u32>(recCount))) continue;
        for (s32 r = 0; r < recCount; r++) {
            const u64 rec = recs + 16ull * static_cast<u32>(r);
            const s32 broken = Read<s32>(rec), obj = Read<s32>(rec + 4);
            if (!stage->objs || obj < 0 || static_cast<u32>(obj) >= stage->objCount) continue;
            const u64 objAt = stage->objs + 80ull * static_cast<u32>(obj);
            if (!Inside(objAt, 80)) continue;  // the object table is read from the blob too
            // A record's mesh takes part only while bit 0 of its object agrees with the record's
            // first word: nonzero needs the bit set, zero needs it clear. One object can thus
            // switch between two meshes.
            if ((broken != 0) != ((Read<u32>(objAt) & 1) != 0)) continue;
            SpecCamera_Mesh(Read<u32>(rec + 8), from, to, &fraction);
        }
    }
    return fraction;
}

// Answers 1, a free path, when there is no stage, it is still loading, or its collision data has
// no heap block.
f32 SpecCamera_StageRay(const f32 *from, const f32 *to) {
    const GAddr st = BtlStage_Get();
    if (!st || (gBattleWork.flags & kBwStageLoad)) return kOne;
    const u8 *rec = Port_Ptr<const u8>(st);
    SpecStage stage;
    std::memcpy(&stage.zoneCount, rec + 56, 4);
    std::memcpy(&stage.zones, rec + 60, 4);
    std::memcpy(&stage.objCount, rec + 68, 4);
    std::memcpy(&stage.objs, rec + 72, 4);
    if (!stage.zoneCount || !stage.zones) return kOne;
    const GAddr base = ColMesh_GetBase();
    // The heap block's size supplies the limit that the bounds checks work against.
    const HeapBlock *block = base ? Heap_FindBlock(base) : nullptr;
    if (!block || block->dataSize <= 0) return kOne;
    return SpecCamera_StageRayIn(&stage, base, static_cast<u32>(block->dataSize), from, to);
}

// Pulls the eye back along its path from previous when the stage is in between. Without a hit the
// eye is left as it is, and w is not touched in either case.
void SpecCamera_AvoidStage(Vec4 *eye, const Vec4 *previous) {
    const f32 g = SpecCamera_StageRay(&previous->x, &eye->x);
    if (!(g < kOne)) return;
    const f32 d[3] = {eye->x - previous->x, eye->y - previous->y, eye->z - previous->z};
    const f32 l = Vu_Sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
    f32 s = kZero;
    if (l > kZero) {
        // Stops 2 units short of the hit. For a move of 10 units hit at 0.5, s is 0.5 - 0.2 = 0.3,
        // or 3 units along. A hit closer than 2 units gives a negative s, clamped so the eye stays
        // at previous.
        s = g + F32(0xC0000000) / l;
        if (!(s > kZero)) s = kZero;
    }
    for (int i = 0; i < 3; i++) (*eye)[i] = (*previous)[i] + d[i] * s;
}
