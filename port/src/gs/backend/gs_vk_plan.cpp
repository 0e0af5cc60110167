// The SDL GPU back end's device-free decisions: pipeline-file keys, geometry growth, frames in
// flight, full clears folded into pass starts and the plan of where the aux output is needed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "gs_vk.h"
#include "port/core/env.h"

namespace {
// Switches, read once.
struct PlanSwitches {
    bool read;
    bool auxAll, copyWhole, fastClear;
};
PlanSwitches sSw;

const PlanSwitches &Switches() {
    if (!sSw.read) {
        sSw.auxAll = Port_GetEnv(Sw::AuxAll) != nullptr;
        sSw.copyWhole = Port_GetEnv(Sw::AuxCopyWhole) != nullptr;
        const char *fc = Port_GetEnv(Sw::FastClear);
        // Fast clears are on by default. A value that atoi reads as 0, which includes text without
        // a leading number, turns them off.
        sSw.fastClear = !fc || atoi(fc) != 0;
        sSw.read = true;
    }
    return sSw;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Unlike isspace, this does not depend on the locale and accepts a negative char.
bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int Side() { return static_cast<int>(1024 * gsScale); }

// Half-open pixel box: x1 and y1 lie just outside it. An inverted box counts as empty, so
// Intersect can return one for boxes that do not meet, and widen replaces an empty box instead of
// stretching it from its meaningless corner.
struct Rect {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    void widen(const Rect &r) {
        if (r.empty()) return;
        if (empty()) {
            *this = r;
            return;
        }
        x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0), x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
    }
};
Rect Intersect(const Rect &a, const Rect &b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
Rect ScissorRect(const GsDraw &d) {
    return {d.scissor[0], d.scissor[1], d.scissor[0] + d.scissor[2], d.scissor[1] + d.scissor[3]};
}
}  // namespace

// Reads hexadecimal keys, with or without 0x, and stores up to max new ones in out, returning how
// many. Keys stored before an unreadable character stay valid.
int GsVk_PipelineFileKeys(const char *text, size_t size, int stencil, const u32 *known, int knownCount, u32 *out,
                          int max) {
    int n = 0;
    size_t i = 0;
    std::unordered_set<u32> seen(known, known + (known ? knownCount : 0));
    while (n < max) {
        while (i < size && Space(text[i])) i++;
        if (i >= size) break;
        // The prefix is skipped only when a digit follows it. In "0xZ" the 0 is a key of its own
        // and the x then ends the reading.
        if (i + 1 < size && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < size &&
            HexDigit(text[i + 2]) >= 0)
            i += 2;
        if (HexDigit(text[i]) < 0) break;  // not a key: the rest of the file is not read
        u64 key = 0;
        bool wide = false;
        for (; i < size && HexDigit(text[i]) >= 0; i++) {
            key = (key << 4) | static_cast<u64>(HexDigit(text[i]));
            // The value counts, not the length: 000000001 is key 1, while 100000000 is too wide.
            // Masking keeps a long run of digits within 64 bits, so the flag has to remember the
            // overflow.
            if (key > 0xFFFFFFFFull) wide = true, key &= 0xFFFFFFFFull;
        }
        if (wide) continue;  // more than 32 bits: no key of ours
        u32 k = static_cast<u32>(key);
        // Cleared before the duplicate test, so that without stencil two keys differing only in
        // this bit give one entry.
        if (!stencil) k &= ~kPipeShadow;
        if (k & kVkPipeBadBits) continue;
        if (seen.insert(k).second) out[n++] = k;
    }
    return n;
}

// Returns a capacity of at least needed, or 0 when that is beyond limit. From an empty buffer,
// needed 100000 gives 131072; with a limit of 100000, 65536 is already over half of it, so the
// limit itself is returned.
u32 GsVk_GeometryGrow(u32 capacity, u32 needed, u32 limit) {
    if (capacity >= needed) return capacity;
    if (needed > limit) return 0;
    u64 size = capacity ? capacity : 65536;
    while (size < needed) {
        if (size > limit / 2) size = limit;
        else size *= 2;
    }
    // The starting 65536 can exceed a small limit: needed 30000 under a limit of 40000 returns
    // 40000.
    return static_cast<u32>(size > limit ? limit : size);
}

int GsVk_FramesInFlight(const char *value, int lateInput) {
    if (!value) return lateInput ? 1 : 2;
    long n = strtol(value, nullptr, 10);
    return n < 1 ? 1 : n > 3 ? 3 : static_cast<int>(n);
}

int GsVk_Poolable(u32 w, u32 h, int format, int levels) {
    auto pow2 = [](u32 v) { return v && !(v & (v - 1)); };
    return format == kGsTexRgba8 && levels <= 1 && w <= 1024 && h <= 1024 && pow2(w) && pow2(h);
}

// Sizes up to 65536 pixels, such as 256 by 256, ask for the full kVkPoolSpares. Larger ones keep
// want four ahead of the requests seen in one frame: from want 4, the first request gives 5 and
// the second 6, capped at kVkPoolSpares. A new frame restarts the count but does not lower want.
void GsVk_PoolDemand(VkPoolDemand *c, u32 w, u32 h, u32 frame) {
    if (c->frame != frame) c->burst = 0, c->frame = frame;
    if (static_cast<u64>(w) * h <= 65536) {
        c->want = kVkPoolSpares;
        return;
    }
    int before = c->burst++;
    if (before + 4 >= c->want) c->want = std::min(c->burst, kVkPoolSpares - 4) + 4;
}

int GsVk_SpareTargetWanted(int on, int spares, int live, int peak, u64 tookNs) {
    constexpr u64 kQuickNs = 6000000;
    return on && tookNs != 0 && tookNs <= kQuickNs && spares < kVkSpareSets && spares + live < peak;
}

// Adding to lastMs, not subtracting it, keeps a lastMs later than nowMs from wrapping to a huge
// difference.
int GsVk_ClipDue(u32 epoch, int resim, int havePicture, u64 nowMs, u64 lastMs) {
    return epoch != 0 && !resim && havePicture && nowMs > lastMs + 32;
}

// Returns 1 for a two-triangle draw that only sets zero colour and one depth, so that a pass start
// can replace it. depth may be null and is written only on success; a refusal leaves an ordinary
// draw.
int GsVk_ClearDraw(const GsDraw &d, u32 key, float *depth) {
    if (!Switches().fastClear) return 0;
    if (d.native != kGsNativeNone || d.vu != 0 || d.wall != 0) return 0;
    if (d.gs.texMode != kGsTexNone || d.gs.alphaTest != 0 || d.gs.dateTest != 0 || d.gs.fba != 0) return 0;
    if (d.count != 6 || d.scissor[0] != 0 || d.scissor[1] != 0) return 0;
    if (PipeKey_Depth(key) != 1 || !(key & kPipeDepthWrite) || PipeKey_Mask(key) != 15) return 0;
    if ((key & 0x3FFu) || ((key >> kPipeVuShift) & 3) || (key & kPipeShadow)) return 0;
    if (static_cast<u64>(d.first) + 6 > gsList.vertCount) return 0;
    const Vtx *v = gsList.verts + d.first;
    float z = v[0].z;
    double minX = v[0].x, minY = v[0].y, maxX = v[0].x, maxY = v[0].y;
    for (int i = 0; i < 6; i++) {
        // A NaN depth is refused here too, because it is unequal to itself.
        if (v[i].r || v[i].g || v[i].b || v[i].a || v[i].z != z) return 0;
        minX = std::min(minX, static_cast<double>(v[i].x)), maxX = std::max(maxX, static_cast<double>(v[i].x));
        minY = std::min(minY, static_cast<double>(v[i].y)), maxY = std::max(maxY, static_cast<double>(v[i].y));
    }
    if (minX != 0 || minY != 0 || maxX < 512 || maxY < 448) return 0;
    // The scissor must end exactly on the rectangle's edge in target pixels: at scale 2 a width of
    // 512 needs 1024.
    if (d.scissor[2] != static_cast<double>(maxX * gsScale) || d.scissor[3] != static_cast<double>(maxY * gsScale))
        return 0;
    if (v[0].x == v[1].x && v[0].y == v[1].y) return 0;
    double area = 0;
    for (int t = 0; t < 2; t++) {
        const Vtx *a = v + 3 * t;
        if (a[0].x == a[1].x && a[1].x == a[2].x) return 0;
        double cross = (static_cast<double>(a[1].x) - a[0].x) * (static_cast<double>(a[2].y) - a[0].y) -
                       (static_cast<double>(a[2].x) - a[0].x) * (static_cast<double>(a[1].y) - a[0].y);
        area += std::fabs(cross) / 2;
    }
    // For 512 by 448 each triangle contributes 114688, and the sum must equal 229376.
    if (area != (maxX - minX) * (maxY - minY)) return 0;
    // Rounded down to a whole GS depth step, as the fragment program writes depth.
    double m = gsList.zMax, out = z;
    if (m > 0 && m < 20000000.0) {
        double f = std::floor(m * z);
        // The division can round to just above z, in which case one more step is taken down. With
        // zMax 100, a z of 0.375 becomes 37 steps, or 0.37.
        out = f / m > z ? (f - 1) / m : f / m;
    }
    if (depth) *depth = static_cast<float>(out);
    return 1;
}

// Finds what the aux copy at index k has to supply: the joined scissors of the reading draws up to
// the next aux copy. A return of 0 leaves the outputs untouched and means either no reader or the
// copy-whole switch, which GsVk_AuxPlan tells apart.
int GsVk_AuxRegion(u32 k, int *x, int *y, int *w, int *h) {
    if (Switches().copyWhole) return 0;
    Rect u{0, 0, 0, 0};
    for (u32 i = k + 1; i < gsList.drawCount && gsList.draws[i].native != kGsNativeAuxCopy; i++) {
        int n = gsList.draws[i].native;
        if (n == kGsNativeOutline || n == kGsNativeAlphaKey || n == kGsNativeDepthTable)
            u.widen(ScissorRect(gsList.draws[i]));
    }
    if (u.empty()) return 0;
    int m = static_cast<int>(2 * gsScale + 8), side = Side();
    Rect r{std::max(u.x0 - m, 0), std::max(u.y0 - m, 0), std::min(u.x1 + m, side), std::min(u.y1 + m, side)};
    if (r.empty()) return 0;
    *x = r.x0, *y = r.y0, *w = r.x1 - r.x0, *h = r.y1 - r.y0;
    return 1;
}

// Fills need, one entry per draw, with the part of its aux output that is read later; an empty box
// means none. began holds one flag per target and must survive between calls. With the aux-all
// switch it returns 0 and writes neither.
int GsVk_AuxPlan(u32 (*keyOf)(int pipeline), u8 *began, VkAuxNeed *need) {
    if (Switches().auxAll) return 0;
    int side = Side();
    const Rect whole{0, 0, side, side}, none{side, side, 0, 0};
    Rect slot[kGsTargetMax];
    bool firstSeen[kGsTargetMax] = {};
    for (int s = 0; s < kGsTargetMax; s++) slot[s] = whole;
    auto isClear = [&](const GsDraw &d) { return d.pipeline >= 0 && GsVk_ClearDraw(d, keyOf(d.pipeline), nullptr); };
    for (u32 i = 0; i < gsList.drawCount; i++) {
        const GsDraw &d = gsList.draws[i];
        if (d.native != kGsNativeNone || d.target < 0 || d.target >= kGsTargetMax || firstSeen[d.target]) continue;
        firstSeen[d.target] = true;
        bool clear = isClear(d);
        // What a target holds at the end of the list is written off only if both this list and the
        // last one that drew to it began with a clear. Otherwise the whole target stays needed.
        if (clear && began[d.target]) slot[d.target] = none;
        began[d.target] = clear;
    }
    // Walking backwards, slot holds the region that later draws still read, so copies widen it
    // before the draws that feed them are reached.
    for (u32 i = gsList.drawCount; i-- > 0;) {
        const GsDraw &d = gsList.draws[i];
        need[i] = {0, 0, 0, 0};
        if (d.target < 0 || d.target >= kGsTargetMax) continue;
        Rect &r = slot[d.target];
        if (d.native == kGsNativeAuxCopy) {
            int x, y, w, h;
            if (GsVk_AuxRegion(i, &x, &y, &w, &h)) r.widen({x, y, x + w, y + h});
            else if (Switches().copyWhole) r = whole;
        } else if (d.native == kGsNativeDateCopy) {
            int x, y, w, h;
            if (GsDraw_DateRegion(i, &x, &y, &w, &h)) r.widen({x, y, x + w, y + h});
        } else if (d.native == kGsNativeNone) {
            Rect box = ScissorRect(d);
            // Vertex bounds tighten the scissor only for plain draws whose vertices lie inside the
            // list; others keep the full scissor.
            if (d.vu == 0 && d.count > 0 && static_cast<u64>(d.first) + d.count <= gsList.vertCount) {
                float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
                bool inRange = true;
                for (u32 j = 0; j < d.count && inRange; j++) {
                    const Vtx &v = gsList.verts[d.first + j];
                    // Huge or NaN coordinates fail this test and leave the scissor box, which also
                    // keeps the later conversions to int in range.
                    inRange = std::fabs(v.x) < 1000000.0f && std::fabs(v.y) < 1000000.0f;
                    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
                }
                if (inRange) {
                    double s = gsScale;
                    // Rounds outward and adds one GS pixel of margin: at scale 2, a minX of 10.3
                    // gives 20.6, then 20, then 18.
                    box.x0 = std::max(box.x0, static_cast<int>(std::floor(std::floor(minX * s) - s)));
                    box.y0 = std::max(box.y0, static_cast<int>(std::floor(std::floor(minY * s) - s)));
                    box.x1 = std::min(box.x1, static_cast<int>(std::ceil(std::ceil(maxX * s) + s)));
                    box.y1 = std::min(box.y1, static_cast<int>(std::ceil(std::ceil(maxY * s) + s)));
                }
            }
            Rect cut = Intersect(box, r);
            if (!cut.empty())
                need[i] = {static_cast<s16>(cut.x0), static_cast<s16>(cut.y0), static_cast<s16>(cut.x1),
                           static_cast<s16>(cut.y1)};
            // A clear replaces what earlier draws left, so nothing before it is needed by the
            // readers after it.
            if (isClear(d)) r = none;
        }
    }
    return 1;
}

void GsVk_PlanResetForTest() { sSw = {}; }
