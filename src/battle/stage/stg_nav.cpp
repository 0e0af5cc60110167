// The navigation graph of the computer opponent: the stage's waypoints bound in place from the stage
// file, the block marks of the waypoints tied to breakable objects, and the path search between
// the waypoints nearest two points.
// The waypoints come from the stage file on the disc or an extra-stage folder: the node count, the
// node array's extent and every link are checked before the graph is bound, so that the search
// never leaves its 256-entry lists or the file.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "battle/stage/stage.h"
#include "port/core/log.h"
#include "sys/heap.h"
#include "vu0/vec.h"

namespace {
constexpr int kListBytes = kStgNavMaxNodes * static_cast<int>(sizeof(StgNavEntry));
constexpr f32 kNearFar = F32(0x461C4000);  // 10000: farther nodes are never nearest

// Battle lifetime: the working state's address, 0 outside StgNav_Init .. StgNav_Term.
GAddr sNav;

StgNavWork *Work() { return sNav ? Port_Ptr<StgNavWork>(sNav) : nullptr; }
StgNavData *Data(const StgNavWork *w) { return w && w->bound && w->data ? Port_Ptr<StgNavData>(w->data) : nullptr; }
StgNavNode *Nodes(const StgNavData *d) { return Port_Ptr<StgNavNode>(d->nodes); }

int Refuse(GAddr at, const char *why) {
    Port_Log(LogArea::Stage, LogLevel::Warn, LogStream::Err, "qor: stage: the navigation data at %08x is refused: %s\n",
             at, why);
    return -3;
}

// The bind of StgNav_Init, StgNav_Bind and StgNav_Rebind. The game took the count and links as
// they stood; a count over the lists' 256 entries, nodes past the member's end or a link to no
// node are refused here instead, leaving the stage without a graph.
int Bind(StgNavWork *w) {
    if (w->bound) return -1;
    u32 size = 0;
    const GAddr at = BtlStage_GetFileMember(13, &size);
    if (!at || !size) return -2;
    if (size < sizeof(StgNavData)) return Refuse(at, "it is shorter than its header");
    StgNavData *d = Port_Ptr<StgNavData>(at);
    if (d->version != 1) return Refuse(at, "its version is not 1");
    if (d->count < 0 || d->count > kStgNavMaxNodes) return Refuse(at, "its node count is outside 0..256");
    if (static_cast<u32>(d->count) * sizeof(StgNavNode) > size - sizeof(StgNavData))
        return Refuse(at, "its nodes run past the member's end");
    const StgNavNode *n = Port_Ptr<StgNavNode>(at + sizeof(StgNavData));
    for (s32 i = 0; i < d->count; i++)
        for (s16 l : n[i].link)
            if (l < -1 || l >= d->count) return Refuse(at, "a link names no node");
    w->data = at;
    d->nodes = at + sizeof(StgNavData);
    w->bound = 1;
    return 0;
}

f32 Dist(const Vec4 *pos, const StgNavPoint &p) {
    const Vec4 q{p.x, p.y, p.z, p.w};
    return Vec3_Dist(pos, &q);
}

// The later of equally near nodes wins (<=).
int Nearest(const StgNavData *d, const Vec4 *pos) {
    const StgNavNode *n = Nodes(d);
    f32 best = kNearFar;
    int found = -1;
    for (s32 i = 0; i < d->count; i++) {
        if (n[i].flags & kStgNavExcluded) continue;
        f32 dist = Dist(pos, n[i].pos);
        if (dist <= best) found = i, best = dist;
    }
    return found;
}

void SetBlock(int idx, bool on) {
    StgNavData *d = Data(Work());
    if (!d) return;
    StgNavNode *n = Nodes(d);
    for (s32 i = 0; i < d->count; i++) {
        if (n[i].obj == -1 || (idx != -1 && n[i].obj != idx)) continue;
        if (on) n[i].flags |= kStgNavBlocked;
        else n[i].flags &= ~kStgNavBlocked;
    }
}
}  // namespace

void StgNav_Init() {
    if (sNav) return;
    const GAddr root = Heap_Alloc(sizeof(StgNavWork), 32, 0, kHeapAny);
    if (!root) return;
    StgNavWork *w = Port_Ptr<StgNavWork>(root);
    memset(w, 0, sizeof *w);
    w->stage = Battle_GetStage();
    w->open = Heap_Alloc(kListBytes, 32, 0, kHeapAny);
    w->closed = Heap_Alloc(kListBytes, 32, 0, kHeapAny);
    if (!w->open || !w->closed) {
        Heap_Free(w->open);
        Heap_Free(w->closed);
        Heap_Free(root);
        return;
    }
    memset(Port_Ptr(w->open), 0, kListBytes);
    memset(Port_Ptr(w->closed), 0, kListBytes);
    sNav = root;
    Bind(w);
}

void StgNav_Term() {
    StgNavWork *w = Work();
    if (!w) return;
    Heap_Free(w->open);
    Heap_Free(w->closed);
    Heap_Free(sNav);
    sNav = 0;
}

int StgNav_Bind() {
    StgNavWork *w = Work();
    return w ? Bind(w) : -2;
}

void StgNav_Rebind() {
    StgNavWork *w = Work();
    if (!w || !w->bound || !BtlStage_IsReady()) return;
    w->bound = 0;
    w->data = 0;
    if (Bind(w) == 0 && BtlStage_IsReady()) {
        StgNavData *d = Data(w);
        StgNavNode *n = Nodes(d);
        for (s32 i = 0; i < d->count; i++)
            if (n[i].obj != -1) n[i].flags |= kStgNavBlocked;
    }
}

int StgNav_IsReady() { return Data(Work()) && BtlStage_IsReady() ? 1 : 0; }

void StgNav_BlockObj(int idx) { SetBlock(idx, true); }
void StgNav_UnblockObj(int idx) { SetBlock(idx, false); }

int StgNav_FindNearest(const Vec4 *pos) {
    const StgNavData *d = Data(Work());
    return d ? Nearest(d, pos) : -1;
}

void StgNavNode_Clear(StgNavNode *node) {
    node->pos = StgNavPoint{kZero, kZero, kZero, kZero};
    node->flags = 0;
    node->obj = -1;
    node->unk18[0] = node->unk18[1] = 0;
    for (s16 &l : node->link) l = -1;
}

void StgNav_SwapEntries(StgNavEntry *a, StgNavEntry *b) {
    const StgNavEntry t = *a;
    *a = *b;
    *b = t;
}

void StgNav_SortEntries(int lo, int hi, StgNavEntry *list) {
    while (lo < hi) {
        StgNav_SwapEntries(&list[lo], &list[(lo + hi) / 2]);
        int j = lo;
        for (int p = lo + 1; p <= hi; p++)
            if (list[lo].steps < list[p].steps) StgNav_SwapEntries(&list[++j], &list[p]);
        StgNav_SwapEntries(&list[j], &list[lo]);
        StgNav_SortEntries(lo, j - 1, list);
        lo = j + 1;
    }
}

// Expands the open entry with the fewest steps until the goal comes up. The neighbours of one
// expansion take the expanded slot first and count their steps on from the slot's last value, so
// the k-th added gets steps + k. Every node enters the lists at most once: a membership mark
// stands in for scanning both lists, with the same answers.
void StgNav_FindPath(const Vec4 *from, const Vec4 *to, StgNavPath *path) {
    path->count = 0;
    StgNavWork *w = Work();
    const StgNavData *d = Data(w);
    if (!d || !BtlStage_IsReady() || d->count < 1) return;
    const int start = Nearest(d, from), goal = Nearest(d, to);
    if (start < 0 || goal < 0) return;
    const StgNavNode *nodes = Nodes(d);
    StgNavEntry *open = Port_Ptr<StgNavEntry>(w->open), *closed = Port_Ptr<StgNavEntry>(w->closed);
    u64 seen[kStgNavMaxNodes / 64] = {};
    auto Mark = [&](int n) { seen[n >> 6] |= 1ull << (n & 63); };
    auto Seen = [&](int n) { return (seen[n >> 6] >> (n & 63)) & 1; };
    open[0] = StgNavEntry{start, 0, 0};
    Mark(start);
    int openCount = 1, closedCount = 0;
    while (open[openCount - 1].node != goal) {
        const int slot = openCount - 1;
        StgNavEntry &parent = closed[closedCount];
        parent = open[slot];
        openCount = slot;
        const StgNavNode &n = nodes[parent.node];
        for (int k = 0; k < 8 && !(n.flags & kStgNavExcluded); k++) {
            const int l = n.link[k];
            if (l == -1 || Seen(l)) continue;
            const s32 steps = open[slot].steps + 1;
            open[openCount++] = StgNavEntry{l, Port_Addr(&parent), steps};
            Mark(l);
        }
        closedCount++;
        StgNav_SortEntries(0, openCount - 1, open);
        if (openCount == 0) return;
    }
    path->pts[0] = StgNavPoint{to->x, to->y, to->z, to->w};
    path->count = 1;
    for (const StgNavEntry *e = &open[openCount - 1]; e && path->count < kStgNavPathPoints;
         e = e->from ? Port_Ptr<StgNavEntry>(e->from) : nullptr)
        path->pts[path->count++] = nodes[e->node].pos;
}

GAddr StgNav_GetWork() { return sNav; }

StgNavNode *StgNav_GetNodes(int *count) {
    const StgNavData *d = Data(Work());
    if (count) *count = d ? d->count : 0;
    return d ? Nodes(d) : nullptr;
}

void StgNav_ResetForTest() { sNav = 0; }
