// The stage record: the stage file's binding (offsets to addresses, file coordinates mirrored to
// the game's), its lifecycle and frame update, and the getters the rest of the battle reads.
// Stage files come from the disc and from extra-stage folders: before the record is used, every
// zone, mesh, tree, triangle, vertex and list it reaches is checked to lie inside the file.
#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/camera/btl_cam.h"
#include "battle/camera/view.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_load.h"
#include "battle/stage/col_bounds.h"
#include "battle/stage/stage.h"
#include "gfx/mdl_reloc.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "port/fpu/fpu.h"
#include "port/fpu/mathf.h"
#include "port/pacing/aspect.h"
#include "stg_private.h"
#include "sys/common.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kTimerStep = F32(0x3E088888);  // 0.13333333
constexpr f32 kTwoPi = F32(0x40C90FDB);
constexpr f32 kStartY = F32(0xC42F0000);  // -700
constexpr int kMaxTreeDepth = 1024;       // deeper trees are refused: the walk recurses on left children

// Session state: the bound stage, from BtlStage_Init to BtlStage_Term. The caches keep the last
// values read while no stage is usable.
struct StageState {
    GAddr stage;  // gBtlStage
    GAddr fxRes;  // gBtlStageFxRes
    GAddr file;   // the stage file and its extent, for every check
    u32 fileSize;
    f32 radius, top, bottom;
    Vec4 lightA, lightB, lightDir;
    s32 hasWater;
    f32 waterY;
    s32 dbgExtern, dbgState, dbgUnk;
};
StageState sStg;
const StgHooks *sHooks;

// The cache start-up values: a 1,000 circle from 1,000 above the floor at 0, light down.
void SetCaches() {
    sStg.radius = F32(0x447A0000);
    sStg.top = F32(0xC47A0000);
    sStg.bottom = kZero;
    sStg.lightA = sStg.lightB = Vec4{kZero, kZero, kZero, kOne};
    sStg.lightDir = Vec4{kZero, kZero, kZero, kZero};
    sStg.hasWater = 0;
    sStg.waterY = kZero;
}
[[maybe_unused]] const int sCachesSet = (SetCaches(), 0);

// The debug loader's six places (start-up data): a ring round the centre.
const StgPlace kDbgPlaces[6] = {
    {{F32(0x00000000), kZero, F32(0xC3480000), kOne}, {kZero, kZero, kZero, kOne}},
    {{F32(0x43480000), kZero, F32(0x00000000), kOne}, {kZero, kZero, kZero, kOne}},
    {{F32(0x00000000), kZero, F32(0x43480000), kOne}, {kZero, kZero, kZero, kOne}},
    {{F32(0xC3480000), kZero, F32(0x00000000), kOne}, {kZero, kZero, kZero, kOne}},
    {{F32(0x42C80000), kZero, F32(0x42C80000), kOne}, {kZero, kZero, kZero, kOne}},
    {{F32(0xC2C80000), kZero, F32(0xC2C80000), kOne}, {kZero, kZero, kZero, kOne}},
};

template <class T>
T *Ptr(GAddr a) {
    return static_cast<T *>(Port_Ptr(a));
}

BtlStage *Rec() { return sStg.stage ? Ptr<BtlStage>(sStg.stage) : nullptr; }
bool Swapping() { return (Battle_WorkFlags() & kBwStageLoad) != 0; }
StgDataA *Data() {
    BtlStage *r = Rec();
    return r && r->data ? Ptr<StgDataA>(r->data) : nullptr;
}
// The bound list's first entry when it has `need` entries, else null.
template <class T>
T *ListAt(int id, int i = 0) {
    StgDataA *d = Data();
    if (!d || i < 0 || d->list[id].count <= i) return nullptr;
    return Ptr<T>(d->list[id].ofs + static_cast<u32>(i) * sizeof(T));
}
GAddr ListAddr(int id) {
    StgDataA *d = Data();
    return d && d->list[id].count > 0 ? d->list[id].ofs : 0;
}

// ---- the file check ----

// Entry sizes of the data lists (0: read by other parts only, at least one word checked) and
// the byte offsets mirrored per entry.
struct ListRule {
    u32 size;
    u32 align;
    u8 mirror[4];
    u8 mirrorCount;
};
constexpr ListRule kListRules[kStgListCount] = {
    {64, 16, {36, 40}, 2},
    {16, 4, {8}, 1},
    {32, 16, {4, 8, 20, 24}, 4},
    {16, 16, {4, 8}, 2},
    {32, 16, {4, 8, 20, 24}, 4},
    {32, 16, {4, 8, 20, 24}, 4},
    {32, 16, {4, 8, 20, 24}, 4},
    {16, 4, {}, 0},
    {4, 4, {}, 0},
    {12, 4, {}, 0},
    {32, 4, {4, 8}, 2},
    {24, 4, {4, 8}, 2},
    {4, 4, {}, 0},
    {4, 4, {}, 0},
    {12, 4, {}, 0},
    {8, 4, {}, 0},
    {4, 4, {}, 0},
    {8, 4, {}, 0},
    {4, 4, {}, 0},
    {24, 4, {}, 0},
};

struct Checker {
    GAddr file;
    u32 size;
    GAddr base;
    const char *why = nullptr;
    std::vector<u8> seen;
    std::vector<u8> written;  // per word of the file: changed while the stage runs

    bool Fail(const char *reason) {
        if (!why) why = reason;
        return false;
    }
    // [at, at + bytes) inside the file and aligned.
    bool In(u64 at, u64 bytes, u32 align = 4) const {
        return at >= file && at - file <= size && bytes <= size - (at - file) && at % align == 0;
    }
    // In the file, and holding no word the running stage writes (zone marks, timers): a structure
    // read by the queries must not change under them.
    bool Fixed(u64 at, u64 bytes, u32 align = 4) {
        if (!In(at, bytes, align)) return false;
        for (u64 w = (at - file) / 4; w < (at - file + bytes + 3) / 4 && w < written.size(); w++)
            if (written[w]) return Fail("a running stage would write into its collision data");
        return true;
    }
    u64 Word(s32 ofs) const { return static_cast<u64>(static_cast<s64>(base) + 4 * static_cast<s64>(ofs)); }

    void MarkWritten(u64 at, u32 bytes) {
        for (u64 w = (at - file) / 4; w < (at - file + bytes) / 4 && w < written.size(); w++) written[w] = 1;
    }

    bool Mesh(GAddr at) {
        if (!Fixed(at, sizeof(ColMesh))) return Fail("a collision mesh lies outside the file");
        const ColMesh m = *Ptr<ColMesh>(at);
        if (m.nodeCount <= 0) return true;
        u64 nodes = Word(m.nodeOfs), polys = Word(m.polyOfs), vtx = Word(m.vtxOfs);
        if (!Fixed(nodes, 32ull * static_cast<u32>(m.nodeCount))) return Fail("a mesh's nodes leave the file");
        seen.assign(static_cast<size_t>(m.nodeCount), 0);
        struct Item {
            s32 idx, depth;
            const ColNode *parent;
        };
        std::vector<Item> stack{{0, 0, nullptr}};
        // Whether every node box holds its children's boxes and its leaf's triangle: sphere walks
        // may then skip a subtree by its box alone.
        bool bounded = true;
        while (!stack.empty()) {
            Item it = stack.back();
            stack.pop_back();
            if (it.idx < 0 || it.idx >= m.nodeCount) return Fail("a mesh node names a missing child");
            if (seen[static_cast<size_t>(it.idx)]++) return Fail("a mesh node is reached twice");
            if (it.depth > kMaxTreeDepth) return Fail("a mesh tree is too deep");
            const ColNode *n = Ptr<ColNode>(static_cast<GAddr>(nodes) + 32u * static_cast<u32>(it.idx));
            const bool emptyLeaf = n->right == -1 && n->left == -1;  // holds nothing: any box
            if (it.parent && !emptyLeaf && !ColBox_Holds(&it.parent->box, &n->box)) bounded = false;
            if (n->right != -1) {
                stack.push_back({n->right, it.depth, n});
                stack.push_back({n->left, it.depth + 1, n});
                continue;
            }
            if (n->left == -1) continue;
            if (n->left < 0 || !Fixed(polys + 32ull * static_cast<u32>(n->left), 32, 16))
                return Fail("a mesh leaf names a missing triangle");
            const ColPoly *p = Ptr<ColPoly>(static_cast<GAddr>(polys) + 32u * static_cast<u32>(n->left));
            for (s32 v : p->vtx) {
                if (v < 0 || !Fixed(vtx + 16ull * static_cast<u32>(v), 16, 16))
                    return Fail("a triangle names a missing vertex");
                if (!ColBox_HoldsPoint(&n->box, Ptr<Vec4>(static_cast<GAddr>(vtx) + 16u * static_cast<u32>(v))))
                    bounded = false;
            }
        }
        if (bounded) ColMesh_NoteBounded(at);
        return true;
    }

    bool Record(const BtlStage *r) {
        written.assign(size / 4 + 1, 0);
        if (!In(r->zones, 64ull * r->zoneCount, 16)) return Fail("its zones leave the file");
        if (r->objCount && !In(r->objs, 80ull * r->objCount)) return Fail("its objects leave the file");
        if (r->timerCount && !In(r->timers, 16ull * r->timerCount)) return Fail("its timers leave the file");
        if (r->bounds && !In(r->bounds, sizeof(StgBounds))) return Fail("its bounds leave the file");
        for (u32 i = 0; i < r->zoneCount; i++) MarkWritten(r->zones + 64 * i, 4);
        for (u32 i = 0; i < r->timerCount; i++) MarkWritten(r->timers + 16 * i, 16);
        // The objects, their parts' flags and their nodes' transforms change while the stage runs.
        auto mark = [](void *self, GAddr at, u32 bytes) { static_cast<Checker *>(self)->MarkWritten(at, bytes); };
        if (const char *why = StgObj_CheckFile(r, file, size, mark, this)) return Fail(why);
        if (!Fixed(Port_Addr(r), sizeof(BtlStage))) return Fail("its record is written while it runs");
        for (u32 i = 0; i < r->zoneCount; i++) {
            const StgZone *z = Ptr<StgZone>(r->zones + 64 * i);
            if (!Fixed(r->zones + 64 * i + 4, 60)) return Fail("a zone is written while it runs");
            if (z->nearCount < 0 || (z->nearCount && !Fixed(z->near, 4ull * static_cast<u32>(z->nearCount))))
                return Fail("a zone's neighbours leave the file");
            for (s32 k = 0; k < z->nearCount; k++) {
                s32 n = Ptr<s32>(z->near)[k];
                if (n < 0 || static_cast<u32>(n) >= r->zoneCount) return Fail("a zone names a missing neighbour");
            }
            if (!Mesh(z->mesh)) return false;
            if (z->recCount < 0 || (z->recCount && !Fixed(z->recs, 16ull * static_cast<u32>(z->recCount))))
                return Fail("a zone's object meshes leave the file");
            for (s32 k = 0; k < z->recCount; k++)
                if (!Mesh(Ptr<StgColRec>(z->recs)[k].mesh)) return false;
        }
        return true;
    }

    // The data header's lists, as offsets from the header (unbound) or as addresses (bound).
    bool DataLists(GAddr header, bool bound) {
        if (!Fixed(header, sizeof(StgDataA))) return Fail("its data header leaves the file");
        const StgDataA *d = Ptr<StgDataA>(header);
        for (int i = 0; i < kStgListCount; i++) {
            const StgList &l = d->list[i];
            if (l.count <= 0) continue;
            u64 at = bound ? l.ofs : static_cast<u64>(header) + l.ofs;
            if (!In(at, static_cast<u64>(l.count) * kListRules[i].size, kListRules[i].align))
                return Fail("a data list leaves the file");
        }
        return true;
    }

    bool Mef(GAddr block, bool bound) {
        if (!Fixed(block, sizeof(StgMef))) return Fail("its effect block leaves the file");
        const StgMef *m = Ptr<StgMef>(block);
        if (m->magic != kStgMefMagic) return true;  // not bound: nothing is read from it
        for (const StgList &l : m->list) {
            if (l.count <= 0) continue;
            u64 at = bound ? l.ofs : static_cast<u64>(block) + l.ofs;
            if (!In(at, 48ull * static_cast<u32>(l.count))) return Fail("an effect list leaves the file");
        }
        return true;
    }

    // The binding reads the effect block after the data lists were written, and the path table
    // after both: neither may lie under what the steps before it write.
    bool BindOrder(GAddr header, GAddr mef, GAddr paths) {
        std::vector<u8> bw(size / 4 + 1, 0);
        auto mark = [&](u64 at) {
            if (at >= file && at - file < size) bw[(at - file) / 4] = 1;
        };
        auto clean = [&](u64 at, u64 bytes) {
            for (u64 w = (at - file) / 4; w < (at - file + bytes + 3) / 4 && w < bw.size(); w++)
                if (bw[w]) return false;
            return true;
        };
        const StgDataA *d = Ptr<StgDataA>(header);
        for (int i = 0; i < kStgListCount; i++) {
            mark(header + 12 + 8u * static_cast<u32>(i));
            for (s32 e = 0; e < d->list[i].count; e++)
                for (int k = 0; k < kListRules[i].mirrorCount; k++)
                    mark(header + d->list[i].ofs + kListRules[i].size * static_cast<u32>(e) + kListRules[i].mirror[k]);
        }
        if (mef && Ptr<StgMef>(mef)->magic == kStgMefMagic) {
            if (!clean(mef, sizeof(StgMef))) return Fail("its effect block lies under its data lists");
            const StgMef *m = Ptr<StgMef>(mef);
            for (u32 i = 0; i < 3; i++) {
                mark(mef + 12 + 8 * i);
                for (s32 e = 0; e < m->list[i].count; e++) {
                    mark(mef + m->list[i].ofs + 48u * static_cast<u32>(e) + 4);
                    mark(mef + m->list[i].ofs + 48u * static_cast<u32>(e) + 8);
                }
            }
        }
        const StgPathTable *t = Ptr<StgPathTable>(paths);
        if (!clean(paths, sizeof(StgPathTable)) ||
            (t->count > 0 && !clean(paths + t->paths, 16ull * static_cast<u32>(t->count))))
            return Fail("its path table lies under its data lists");
        return true;
    }

    bool Paths(GAddr table) {
        if (!Fixed(table, sizeof(StgPathTable))) return Fail("its path table leaves the file");
        const StgPathTable *t = Ptr<StgPathTable>(table);
        if (t->count < 0) return Fail("its path count is negative");
        if (!t->count) return true;
        u64 paths = t->relocated ? t->paths : static_cast<u64>(table) + t->paths;
        if (!Fixed(paths, 16ull * static_cast<u32>(t->count))) return Fail("its paths leave the file");
        for (s32 i = 0; i < t->count; i++) {
            const StgPath *p = Ptr<StgPath>(static_cast<GAddr>(paths) + 16u * static_cast<u32>(i));
            u64 pts = t->relocated ? p->points : static_cast<u64>(table) + p->points;
            if (p->count < 0 || (p->count && !In(pts, 48ull * static_cast<u32>(p->count), 16)))
                return Fail("a path's points leave the file");
        }
        return true;
    }
};

// Member n of the stage file: [start, end) inside the file, or empty.
bool Member(int n, GAddr *start, u32 *bytes) {
    *start = 0, *bytes = 0;
    if (!sStg.file || n < 0 || 16u + 4u * static_cast<u32>(n) + 4 > sStg.fileSize) return false;
    const u32 *w = Ptr<u32>(sStg.file);
    u32 a = w[3 + n] & ~3u, b = w[4 + n] & ~3u;
    if (a == b || a > b || b > sStg.fileSize) return false;
    *start = sStg.file + a, *bytes = b - a;
    return true;
}

void Mirror(GAddr at) { *Ptr<u32>(at) ^= 0x80000000u; }

bool Refuse(const char *why) {
    Port_Log(LogArea::Stage, LogLevel::Warn, LogStream::Err,
             "qor: stage: the stage file at %08x (%u bytes) is refused: %s\n", sStg.file, sStg.fileSize, why);
    sStg.stage = 0;
    return false;
}
}  // namespace

// ---- test seams ----

// Each non-null entry replaces that query's answer; the others keep what an earlier install set, so
// the fakes of one test binary can each install their own. Null clears them all.
void BtlStage_SetHooksForTest(const StgHooks *hooks) {
    static StgHooks merged;
    if (!hooks) {
        merged = StgHooks{};
        sHooks = nullptr;
        return;
    }
    if (hooks->isReady) merged.isReady = hooks->isReady;
    if (hooks->radius) merged.radius = hooks->radius;
    if (hooks->fileMember) merged.fileMember = hooks->fileMember;
    if (hooks->traceSphere) merged.traceSphere = hooks->traceSphere;
    sHooks = &merged;
}
const StgHooks *BtlStage_Hooks() { return sHooks; }
void BtlStage_ResetForTest() {
    sStg = StageState{};
    SetCaches();
    StgRigid_ForgetForTest();
    ColMesh_SetBase(0);
}

void BtlStage_SetRecordForTest(GAddr stage) { sStg.stage = stage; }
void BtlStage_SetFileForTest(GAddr file, u32 size) {
    sStg.file = file;
    sStg.fileSize = size;
}

// ---- the file check ----

int BtlStage_CheckFile(GAddr stage, GAddr file, u32 size) {
    Checker c{file, size, stage, nullptr, {}, {}};
    const BtlStage *r = Ptr<BtlStage>(stage);
    bool ok = c.In(stage, sizeof(BtlStage), 16) && c.Record(r);
    if (ok && size >= 100) {
        const u32 *w = Ptr<u32>(file);
        ok = c.DataLists(r->data ? r->data : file + (w[2] & ~3u), r->data != 0);
        GAddr mef = 0;
        u32 a = w[19] & ~3u, b = w[20] & ~3u;
        if (ok && a != b && a < b && b <= size) mef = file + a;
        if (ok && mef) ok = c.Mef(mef, Ptr<StgMef>(mef)->magic == kStgMefMagic && sStg.fxRes == mef && r->data);
        if (ok) ok = c.Paths(file + (w[24] & ~3u));
        if (ok && !r->data) ok = c.BindOrder(file + (w[2] & ~3u), mef, file + (w[24] & ~3u));
    } else if (ok) {
        ok = c.Fail("the file is shorter than its header");
    }
    if (!ok) {
        Port_Log(LogArea::Stage, LogLevel::Warn, LogStream::Err,
                 "qor: stage: the stage file at %08x (%u bytes) is refused: %s\n", file, size,
                 c.why ? c.why : "its record lies outside it");
        return 0;
    }
    return 1;
}

// ---- lifecycle ----

GAddr BtlStage_Get() { return sStg.stage; }
GAddr BtlStage_GetFile(u32 *size) {
    if (size) *size = sStg.file ? sStg.fileSize : 0;
    return sStg.file;
}
GAddr BtlStage_GetRecord() { return sStg.stage; }

void StgModel_InitStage() {
    BattleRes *res = BtlLoad_Res();
    if (!res || !res->stage) return;
    GAddr file = res->stage;
    u32 size = Heap_BytesFrom(file);
    if (!size) size = static_cast<u32>(res->stageSize > 0 ? res->stageSize : 0);
    if (size < 8) return;
    GAddr rec = file + (*Ptr<u32>(file + 4) & ~3u);
    BtlStage_InitSized(rec, rec, file, size);
}

void BtlStage_Init(GAddr stage, GAddr base) {
    BattleRes *res = BtlLoad_Res();
    GAddr file = res ? res->stage : 0;
    u32 size = file ? Heap_BytesFrom(file) : 0;
    if (!size && res && res->stageSize > 0) size = static_cast<u32>(res->stageSize);
    BtlStage_InitSized(stage, base, file, size);
}

void BtlStage_InitSized(GAddr stage, GAddr base, GAddr file, u32 fileSize) {
    sStg.stage = stage;
    sStg.file = file;
    sStg.fileSize = fileSize;
    if (!stage) return;
    if (!file || stage < file || stage - file > fileSize || fileSize - (stage - file) < sizeof(BtlStage) ||
        stage % 16) {
        Refuse("its record lies outside it");
        return;
    }
    // The relocation runs once per loaded file: a record holding its base is relocated already.
    BtlStage *r = Ptr<BtlStage>(stage);
    if (r->base != base && !BtlStage_RelocateFile(stage, base, fileSize - (stage - file))) {
        sStg.stage = 0;
        return;
    }
    if (!BtlStage_CheckFile(stage, file, fileSize)) {
        sStg.stage = 0;
        return;
    }
    ColMesh_SetBase(base);
    r->flags = 0;
    BtlStage_BindFile(stage);
    // The binding's writes (offsets to addresses, mirrored words) land inside checked lists, but
    // lists of a damaged file may overlap what was checked: check again as bound.
    if (!BtlStage_CheckFile(stage, file, fileSize)) {
        sStg.stage = 0;
        return;
    }
    StgModel_BindAnims();
    StgRigid_Init();
    r->flags = 0;
    BtlStage_BindFile(stage);
    BtlStage_ResetObjs(0);
    StgModel_ResetAnims();
    StgRigid_Reset();
    StgAmb_Start();
}

void BtlStage_Reset() {
    if (BtlStage *r = Rec()) {
        r->flags = 0;
        BtlStage_BindFile(sStg.stage);
    }
    BtlStage_ResetObjs(0);
    StgModel_ResetAnims();
    StgRigid_Reset();
    StgAmb_Start();
}

void BtlStage_Term() {
    StgRigid_Term();
    sStg.stage = 0;
    StgAmb_Stop();
    StgModel_ClearAnims();
}

void BtlStage_BindFile(GAddr stage) {
    if (!stage || Ptr<BtlStage>(stage)->data) return;
    sStg.fxRes = 0;
    if (!sStg.file) return;
    GAddr mef;
    u32 bytes;
    if (Member(16, &mef, &bytes)) sStg.fxRes = mef;
    const u32 *w = Ptr<u32>(sStg.file);
    BtlStage_BindData(stage, sStg.file + (w[2] & ~3u));
    BtlStage_BindMef();
    BtlStage_BindPaths();
}

// Lists of a damaged file may overlap the header or each other: every count and address is
// taken before the first write, so a write cannot move a later one out of the checked file.
void BtlStage_BindData(GAddr stage, GAddr header) {
    if (!header) return;
    Ptr<BtlStage>(stage)->data = header;
    StgDataA *d = Ptr<StgDataA>(header);
    StgList lists[kStgListCount];
    for (int i = 0; i < kStgListCount; i++) lists[i] = StgList{d->list[i].count, d->list[i].ofs + header};
    for (int i = 0; i < kStgListCount; i++) d->list[i].ofs = lists[i].ofs;
    for (int i = 0; i < kStgListCount; i++) {
        const ListRule &rule = kListRules[i];
        for (s32 e = 0; e < lists[i].count && rule.mirrorCount; e++)
            for (int k = 0; k < rule.mirrorCount; k++)
                Mirror(lists[i].ofs + rule.size * static_cast<u32>(e) + rule.mirror[k]);
    }
}

void BtlStage_BindMef() {
    if (!sStg.fxRes) return;
    StgMef *m = Ptr<StgMef>(sStg.fxRes);
    if (m->magic != kStgMefMagic) return;
    StgList lists[3];
    for (int i = 0; i < 3; i++) lists[i] = StgList{m->list[i].count, m->list[i].ofs + sStg.fxRes};
    for (int i = 0; i < 3; i++) m->list[i].ofs = lists[i].ofs;
    for (const StgList &l : lists)
        for (s32 e = 0; e < l.count; e++) {
            Mirror(l.ofs + 48u * static_cast<u32>(e) + 4);
            Mirror(l.ofs + 48u * static_cast<u32>(e) + 8);
        }
}

void StgOfsTable_Relocate(GAddr table) {
    StgOfsTable *t = Ptr<StgOfsTable>(table);
    if (t->relocated) return;
    for (s32 i = 0; i < t->count; i++) t->entries[i] += table;
    t->relocated = 1;
}
u32 StgOfsTable_Get(GAddr table, int i) {
    const StgOfsTable *t = Ptr<StgOfsTable>(table);
    return i >= 0 && i < t->count ? t->entries[i] : 0;
}
int StgOfsTable_GetCount(GAddr table) { return Ptr<StgOfsTable>(table)->count; }

void StgPathTable_Relocate(GAddr table) {
    StgPathTable *t = Ptr<StgPathTable>(table);
    if (t->relocated) return;
    const s32 count = t->count;
    const GAddr paths = t->paths + table;
    t->paths = paths;
    for (s32 i = 0; i < count; i++) Ptr<StgPath>(paths)[i].points += table;
    t->relocated = 1;
}

void BtlStage_UpdateTimers() {
    BtlStage *r = Rec();
    if (!r) return;
    StgTimer *t = r->timerCount ? Ptr<StgTimer>(r->timers) : nullptr;
    for (u32 i = 0; i < r->timerCount; i++) {
        t[i].time = t[i].time + kTimerStep;
        t[i].flags &= static_cast<u16>(~4u);
        if (t[i].period < t[i].time) {
            t[i].flags |= 4;
            t[i].time = kZero;
        }
    }
}

void BtlStage_Update() {
    if (Swapping()) return;
    if (!(Battle_WorkFlags() & kBwPaused)) BtlStage_UpdateTimers();
    BtlStage_UpdateObjs();
    if (StgAmbHandler h = StgAmb_GetHandler()) h();
    StgModel_UpdateAnims();
    StgRigid_Update();
}

// ---- queries ----

int BtlStage_IsReady() {
    if (sHooks && sHooks->isReady) return sHooks->isReady();
    const BtlStage *r = Rec();
    return r && !Swapping() && !(r->flags & 1);
}

int BtlStage_GetId() {
    if (!BtlStage_IsReady()) return -1;
    const StgEnv *e = ListAt<StgEnv>(kStgEnv);
    return e ? e->id : -1;
}

namespace {
const StgBounds *Bounds() {
    const BtlStage *r = Rec();
    return BtlStage_IsReady() && r && r->bounds ? Ptr<StgBounds>(r->bounds) : nullptr;
}
}  // namespace

f32 BtlStage_GetRadius() {
    if (sHooks && sHooks->radius) return sHooks->radius();
    if (const StgBounds *b = Bounds()) sStg.radius = b->radius;
    return sStg.radius;
}
f32 BtlStage_GetTop() {
    if (const StgBounds *b = Bounds()) sStg.top = b->top;
    return sStg.top;
}
f32 BtlStage_GetBottom() {
    if (const StgBounds *b = Bounds()) sStg.bottom = b->bottom;
    return sStg.bottom;
}
f32 BtlStage_GetInnerRadius() {
    const StgBounds *b = Bounds();
    if (!b) return sStg.radius;
    sStg.radius = b->radius;
    return b->radius - F32(0x42C80000);  // 100
}

int BtlStage_GetWaterLevel(f32 *y) {
    if (BtlStage_IsReady()) {
        if (const StgEnv *e = ListAt<StgEnv>(kStgEnv)) {
            sStg.hasWater = (e->flags & 2) ? 1 : 0;
            sStg.waterY = sStg.hasWater ? e->waterY : kZero;
        }
    }
    if (y) *y = sStg.waterY;
    return sStg.hasWater;
}

void BtlStage_GetLightVecA(Vec4 *out) {
    if (const StgLight *l = BtlStage_IsReady() ? ListAt<StgLight>(kStgLight) : nullptr)
        sStg.lightA = Vec4{l->dirA.x, l->dirA.y, l->dirA.z, kOne};
    *out = sStg.lightA;
}
void BtlStage_GetLightVecB(Vec4 *out) {
    if (const StgLight *l = BtlStage_IsReady() ? ListAt<StgLight>(kStgLight) : nullptr)
        sStg.lightB = Vec4{l->dir.x, l->dir.y, l->dir.z, kOne};
    *out = sStg.lightB;
}
int BtlStage_GetLightDir(Vec4 *out) {
    const Vec4 *p = BtlStage_IsReady() ? ListAt<Vec4>(kStgPoints) : nullptr;
    if (p) sStg.lightDir = *p;
    *out = sStg.lightDir;
    return p ? 1 : -1;
}

void BtlStage_GetAmbient(s32 out[3]) {
    const u8 *a = BtlStage_IsReady() ? ListAt<u8>(kStgList88) : nullptr;
    for (int i = 0; i < 3; i++) out[i] = a ? a[i] : 128;
}
int BtlStage_SetAmbient(const s32 rgb[3]) {
    if (Swapping()) return 0;
    StgDataA *d = Data();
    if (!d || d->list[kStgList88].count <= 0) return 0;
    u8 *a = Ptr<u8>(d->list[kStgList88].ofs);
    for (int i = 0; i < 3; i++) a[i] = static_cast<u8>(rgb[i]);
    return 1;
}

// Signed bytes of the environment entry: the transition burst kind, and the stage a destruction
// changes to in the edition with the variant flag.
namespace {
constexpr int kStgEnvBurstByte = 12, kStgEnvChangeByte = 13;
s8 *EnvByte(int at) {
    StgEnv *e = ListAt<StgEnv>(kStgEnv);
    return e ? reinterpret_cast<s8 *>(e) + at : nullptr;
}
}  // namespace

int BtlStage_GetChangeTarget() {
    if (!BtlStage_IsReady()) return -1;
    const StgEnv *e = ListAt<StgEnv>(kStgEnv);
    if (!e) return -1;
    if (gPortVariant) return reinterpret_cast<const s8 *>(e)[kStgEnvChangeByte];
    return e->changeKind == 1 ? 15 : e->changeKind == 2 ? 3 : -1;
}

int BtlStage_GetBurstKind() {
    const s8 *b = EnvByte(kStgEnvBurstByte);
    return b ? *b : 0;
}

int BtlStage_SwapChangeByte(int value) {
    s8 *b = EnvByte(kStgEnvChangeByte);
    if (!b) return 0;
    const int old = *b;
    *b = static_cast<s8>(value);
    return old;
}

void BtlStage_RequestChange() {
    PENDING_NOTE();
    BtlLoad_RequestStageChange(BtlStage_GetChangeTarget());
}

f32 Stg_CalcYaw(f32 x0, f32 z0, f32 x1, f32 z1) {
    Vec4 v{x0 - x1, kOne, z0 - z1, kZero};
    f32 len = Port_sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > kZero) v.x = v.x / len, v.y = v.y / len, v.z = v.z / len;
    f32 yaw = Port_atan2f(v.x, v.z) - kMathfPi;
    if (yaw > kMathfPi) yaw = yaw - kTwoPi;
    if (yaw < -kMathfPi) yaw = yaw + kTwoPi;
    return yaw;
}

namespace {
int PlaceFrom(const StgPlace *e, Vec4 *pos, Vec4 *rot) {
    *pos = Vec4{e->pos.x, kStartY, e->pos.z, kOne};
    *rot = Vec4{kZero, Stg_CalcYaw(pos->x, pos->z, e->target.x, e->target.z), kZero, kOne};
    StgGroundHit hit;
    int zone = BtlStage_ProbeGround(-1, pos, &hit);
    pos->y = hit.pos.y;
    return zone;
}
// Without a usable stage: the teams 100 apart on the floor at 0, facing each other.
int NoPlace(int team, Vec4 *pos, Vec4 *rot) {
    *pos = Vec4{kZero, kZero, team ? F32(0x42C80000) : F32(0xC2C80000), kOne};
    *rot = Vec4{kZero, team ? kMathfPiNearest : kZero, kZero, kZero};
    return 0;
}
}  // namespace

int BtlStage_GetStartPlace(int side, Vec4 *pos, Vec4 *rot, int alt) {
    const StgPlace *e = nullptr;
    if (BtlStage_IsReady()) {
        if (alt == 1) {
            e = ListAt<StgPlace>(kStgAltStarts);
        } else {
            // A side the file has no entry for takes the entry of its team parity.
            e = ListAt<StgPlace>(kStgStarts, side);
            if (!e) e = ListAt<StgPlace>(kStgStarts, side & 1);
        }
    }
    return e ? PlaceFrom(e, pos, rot) : NoPlace(side & 1, pos, rot);
}

int BtlStage_GetPlace(Vec4 *pos, Vec4 *rot) {
    const StgPlace *e = BtlStage_IsReady() ? ListAt<StgPlace>(kStgPlaces) : nullptr;
    if (!e) {
        *pos = Vec4{kZero, kZero, kZero, kOne};
        *rot = Vec4{};
        return 0;
    }
    return PlaceFrom(e, pos, rot);
}

int BtlStage_GetPlace2C(Vec4 *pos, Vec4 *rot) {
    const StgPlace *e = BtlStage_IsReady() ? ListAt<StgPlace>(kStgStarts) : nullptr;
    if (!e) return 0;
    *pos = Vec4{e->pos.x, kZero, e->pos.z, kOne};
    *rot = Vec4{kZero, Stg_CalcYaw(pos->x, pos->z, e->target.x, e->target.z), kZero, kOne};
    return 1;
}

int BtlStage_ProbeGround(int zone, const Vec4 *pos, StgGroundHit *out) {
    if (!BtlStage_IsReady()) return zone;
    memset(out, 0, sizeof *out);
    int z = BtlStage_FindZoneNear(zone, pos);
    out->pos = *pos;
    ColBox box;
    Vec4 half{kOne, kOne, kOne, kOne};
    ColBox_SetCenterHalf(&box, pos, &half);
    StgGround_Probe(z, &box, out, box.min[1]);
    return z;
}

namespace {
bool InZone(const StgZone &z, const Vec4 &p) {
    return z.center.x - z.half.x <= p.x && p.x <= z.center.x + z.half.x && z.center.z - z.half.z <= p.z &&
           p.z <= z.center.z + z.half.z;
}
}  // namespace

int BtlStage_GetZoneCount() {
    const BtlStage *r = Rec();
    return r ? static_cast<int>(r->zoneCount) : 0;
}

StgZone *BtlStage_GetZone(int i) {
    const BtlStage *r = Rec();
    if (!r || i < 0 || static_cast<u32>(i) >= r->zoneCount) return nullptr;
    return Ptr<StgZone>(r->zones + 64u * static_cast<u32>(i));
}

int BtlStage_FindZone(const Vec4 *pos) {
    for (int i = 0; i < BtlStage_GetZoneCount(); i++)
        if (InZone(*BtlStage_GetZone(i), *pos)) return i;
    return -1;
}

int BtlStage_FindZoneNear(int zone, const Vec4 *pos) {
    int n = BtlStage_GetZoneCount();
    if (zone >= 0 && zone < n) {
        const StgZone *z = BtlStage_GetZone(zone);
        if (InZone(*z, *pos)) return zone;
        for (s32 k = 0; k < z->nearCount; k++) {
            s32 m = Ptr<s32>(z->near)[k];
            if (InZone(*BtlStage_GetZone(m), *pos)) return m;
        }
    }
    if (!n) return 0;
    int i = BtlStage_FindZone(pos);
    return i < 0 ? 0 : i;
}

void BtlStage_ClearZoneMarks() {
    for (int i = 0; i < BtlStage_GetZoneCount(); i++) BtlStage_GetZone(i)->mark = 0;
}

GAddr BtlStage_GetObjDef(int i) {
    const void *p = ListAt<u8[64]>(kStgObjDefs, i);
    return p ? Port_Addr(p) : 0;
}
GAddr BtlStage_GetList40(int i) {
    const void *p = ListAt<u8[16]>(kStgList40, i);
    return p ? Port_Addr(p) : 0;
}
GAddr BtlStage_GetList48() { return ListAddr(kStgList48); }
GAddr BtlStage_GetList50() { return ListAddr(kStgList50); }
GAddr BtlStage_GetList58() { return ListAddr(kStgList58); }
GAddr BtlStage_GetList60() { return ListAddr(kStgList60); }
GAddr BtlStage_GetList68() { return ListAddr(kStgList68); }
GAddr BtlStage_GetList80() { return ListAddr(kStgList80); }
GAddr BtlStage_GetList90() { return ListAddr(kStgList90); }
GAddr BtlStage_GetList98() { return ListAddr(kStgList98); }
GAddr BtlStage_GetListA0() { return ListAddr(kStgListA0); }
GAddr BtlStage_GetLightColors() { return ListAddr(kStgList78); }

namespace {
u32 FxFlags() {
    const u32 *f = ListAt<u32>(kStgList70);
    return f ? *f : 0;
}
bool Bit0(int list, int entry = 0, int byte = 0) {
    const u8 *p = ListAt<u8>(list, 0);
    StgDataA *d = Data();
    if (!p || d->list[list].count <= entry) return false;
    return (p[static_cast<u32>(entry) * kListRules[list].size + static_cast<u32>(byte)] & 1) != 0;
}
}  // namespace

int BtlStage_HasFeature(int kind) {
    StgDataA *d = Data();
    if (!d) return 0;
    switch (kind) {
    case 0: return Bit0(kStgList40);
    case 1: return Bit0(kStgList40, 1);
    case 2: return Bit0(kStgList48);
    case 3: return Bit0(kStgList50);
    case 4: return Bit0(kStgList98);
    case 6: return Bit0(kStgList60, 0, 16);
    case 7: return Bit0(kStgList90);
    case 8: {
        const u8 *p = ListAt<u8>(kStgList58);
        return p && p[22] != 0;
    }
    case 9: return Bit0(kStgListA0);
    case 10: return (FxFlags() >> 0) & 1;
    case 11: return (FxFlags() >> 1) & 1;
    case 12: return (FxFlags() >> 2) & 1;
    case 13: {
        // Read without a count test in the game; a file without the list has no flag word here.
        const StgDataA *dd = Data();
        return dd->list[kStgList70].count > 0 ? (*Ptr<u32>(dd->list[kStgList70].ofs) >> 3) & 1 : 0;
    }
    default: return 0;
    }
}
int BtlStage_HasFlag8() { return BtlStage_HasFeature(13); }
int BtlStage_HasMoon() { return Data() ? static_cast<int>((FxFlags() >> 4) & 1) : 0; }

namespace {
int FxCount(int bit, int list) {
    if (!(FxFlags() & (1u << bit)) || !sStg.fxRes) return 0;
    const StgMef *m = Ptr<StgMef>(sStg.fxRes);
    return m->magic == kStgMefMagic ? m->list[list].count : 0;
}
GAddr FxList(int bit, int list) { return FxCount(bit, list) ? Ptr<StgMef>(sStg.fxRes)->list[list].ofs : 0; }
}  // namespace

int BtlStage_GetFxResA() { return FxCount(0, 0); }
GAddr BtlStage_GetFxResA2() { return FxList(0, 0); }
int BtlStage_GetFxResB() { return FxCount(1, 1); }
GAddr BtlStage_GetFxResB2() { return FxList(1, 1); }
int BtlStage_GetFxResC() { return FxCount(2, 2); }
GAddr BtlStage_GetFxResC2() { return FxList(2, 2); }

GAddr BtlStage_GetFileMember(int index, u32 *size) {
    if (sHooks && sHooks->fileMember) return sHooks->fileMember(index, size);
    GAddr a;
    u32 bytes;
    Member(index, &a, &bytes);
    if (size) *size = bytes;
    return a;
}

// ---- the view frustum ----

void StgFrustum_Build(const View *view, StgFrustum *fr) {
    memset(fr, 0, sizeof *fr);
    const bool narrow = view->scissor.scissorX1 - view->scissor.scissorX0 <= 256;
    const f32 a = narrow ? F32(0x43955555) : F32(0x43155555);
    const f32 kFrustumEdge = F32(0x43D88000), kScreenHalfHeight = F32(0x43600000);
    fr->plane[0] = Vec4{kFrustumEdge, kZero, a, kOne};
    fr->plane[1] = Vec4{-kFrustumEdge, kZero, a, kOne};
    fr->plane[2] = Vec4{kZero, kFrustumEdge, kScreenHalfHeight, kOne};
    fr->plane[3] = Vec4{kZero, -kFrustumEdge, kScreenHalfHeight, kOne};
    fr->plane[4] = Vec4{kZero, kZero, kOne, kOne};
    const f32 wide = Port_WideFactor(), cull = Port_CamCull();
    fr->plane[0].z = fr->plane[0].z * (wide * cull);
    fr->plane[1].z = fr->plane[1].z * (wide * cull);
    fr->plane[2].z = fr->plane[2].z * cull;
    fr->plane[3].z = fr->plane[3].z * cull;
    for (int i = 0; i < 4; i++) {
        Vec4 p = fr->plane[i];
        p.w = kZero;
        Vec3_Normalize(&fr->plane[i], &p);
        fr->plane[i].w = kZero;
    }
    const f32 n = view->nearZ, f = view->farZ, s = n / view->screenDist;
    f32 r = F32(0x43800000) * s;
    if (view->scissor.scissorX1 - view->scissor.scissorX0 >= 257) r = r * kHalf;
    r = r * F32(0x3F955555) * wide * cull;
    f32 l = s * (narrow ? F32(0xC3955555) : F32(0xC3155555)) * wide * cull;
    f32 t = kScreenHalfHeight * s * cull, b = -kScreenHalfHeight * s * cull;
    f32 *m = &fr->proj.m[0][0];
    m[0] = (F32(0x40000000) * n) / (r - l);
    m[5] = (F32(0x40000000) * n) / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -n / (f - n);
    m[11] = kMinusOne;
    m[14] = -(f * n) / (f - n);
    fr->view = view->world2view;
}

namespace {
// Corners through one matrix in one batch where the host's product takes them: the same bits as
// one by one, which is the way under the other vector-unit rules or when a value makes the batch
// decline.
void CornersThrough(const Mtx44 *m, const Vec4 *in, Vec4 *out, int n) {
    if (!Fpu_SwitchOn(kVuNearest) && !Fpu_SwitchOn(kVuAddHack) &&
        Port_FastMtxApplyN(&m->r[0].u[0], &in[0].lane[0].bits, n, &out[0].lane[0].bits))
        return;
    for (int k = 0; k < n; k++) Mtx_MulVec4(&out[k], m, &in[k]);
}

// The outcode bit of one coordinate's quotient q = a / b: `below` when q < lo (-1, or 0 for depth),
// `above` when q > 1. Both operands normal and their magnitudes at least 16 steps apart (a factor of
// 1 + 2^-20), no rounding of q can reach 1.0, so the sign and the patterns' order answer without the
// division; a quotient below 1 in size is below 0 when negative, as long as it cannot flush to zero.
// Anything closer, smaller or not normal is divided.
u32 Side(f32 a, f32 b, f32 lo, u32 below, u32 above) {
    const u32 ea = (a.bits >> 23) & 0xFF, eb = (b.bits >> 23) & 0xFF;
    if (ea && eb && ea != 0xFF && eb != 0xFF) {
        const s32 ma = static_cast<s32>(a.bits & 0x7FFFFFFF), mb = static_cast<s32>(b.bits & 0x7FFFFFFF);
        const bool negative = ((a.bits ^ b.bits) >> 31) != 0;
        if (ma - mb >= 16) return negative ? below : above;
        if (mb - ma >= 16 && (lo.bits == kMinusOne.bits || !negative)) return 0;
        if (mb - ma >= 16 && ea + 64 > eb) return below;
    }
    const f32 q = a / b;
    return q < lo ? below : q > kOne ? above : 0;
}

// The outcode bits of a projected corner among `want` (bits 0-1 x, 2-3 y, 4-5 z).
u32 Outcode(const Vec4 &p, u32 want) {
    u32 code = 0;
    if (want & 3) code |= Side(p.x, p.w, kMinusOne, 1, 2);
    if (want & 12) code |= Side(p.y, p.w, kMinusOne, 4, 8);
    if (want & 48) code |= Side(p.z, p.w, kZero, 16, 32);
    return code & want;
}
}  // namespace

int StgFrustum_TestBox(const StgFrustum *fr, f32 x, f32 y, f32 z, f32 h) {
    // The answer does not depend on the corners' order, only how soon it is known: opposite
    // corners in turn, as a box across a plane most often has them on either side.
    static constexpr int kOrder[8] = {0, 7, 1, 6, 2, 5, 3, 4};
    const f32 xs[2] = {x + h, x - h}, ys[2] = {y + h, y - h}, zs[2] = {z + h, z - h};
    Vec4 corner[8], v[8];
    for (int i = 0; i < 8; i++) {
        const int k = kOrder[i];
        corner[i] = Vec4{xs[k & 1], ys[(k >> 1) & 1], zs[(k >> 2) & 1], kOne};
    }
    CornersThrough(&fr->view, corner, v, 8);
    CornersThrough(&fr->proj, v, corner, 8);
    u32 andCode = 0x3F, orCode = 0;
    for (int i = 0; i < 8; i++) {
        // Once a corner lies outside, only the planes every corner so far lies beyond can still
        // make the box outside: the other bits of the rest cannot change the answer.
        const u32 code = Outcode(corner[i], orCode ? andCode : 0x3F);
        andCode &= code;
        orCode |= code;
        // Corners on both sides of the frustum: the rest cannot change the answer.
        if (orCode && !andCode) return 1;
    }
    return !orCode ? 0 : andCode ? 2 : 1;
}

// ---- the debug loader (no callers in the game) ----

int StgDbg_RequestFile(int sync, int id) {
    BattleRes *res = BtlLoad_Res();
    if (!res) return 0;
    Heap_Free(res->stage);
    res->stage = File_Request(id, 0, 0);
    sStg.dbgExtern = 0;
    return 1;
}

void StgDbg_FreeFile() {
    BattleRes *res = BtlLoad_Res();
    if (!res || sStg.dbgExtern == 1 || !res->stage) return;
    BtlStage_Term();
    Heap_Free(res->stage);
    res->stage = 0;
}

void StgDbg_Unload() {
    BtlStage_Term();
    BattleRes *res = BtlLoad_Res();
    if (!res) return;
    if (sStg.dbgExtern == 1) {
        res->stage = 0;
        return;
    }
    Heap_Free(res->stage);
    res->stage = 0;
    sStg.dbgState = 0;
}

void StgDbg_Bind() {
    StgModel_InitStage();
    StgFx_Reset();
}
void StgDbg_BindFile() { StgModel_InitStage(); }
void StgDbg_PickRandomPlace(Vec4 *pos, Vec4 *target) {
    const StgPlace &p = kDbgPlaces[Port_Rand() % 6];
    *pos = p.pos;
    *target = p.target;
}
void StgDbg_SetState(int s) { sStg.dbgState = s; }
int StgDbg_GetState() { return sStg.dbgState; }
void StgDbg_ClearState() { sStg.dbgState = 0; }
void StgDbg_Reset() {
    sStg.dbgState = 0;
    sStg.dbgUnk = 0;
}
