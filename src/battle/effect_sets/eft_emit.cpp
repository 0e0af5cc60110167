// Effect-set binding (see battle/effect_sets/eft_emit.h): the set's tables, the entries that
// follow it in the pack, the texture-set arrays, and the plain getters.
#include <cstring>

#include "battle/effect/eft_vram.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "eft_emit_local.h"
#include "port/core/log.h"
#include "port/core/pending.h"
#include "sys/heap.h"

namespace {
constexpr u32 kHdrBytes = sizeof(EftEmitHdr), kGroupBytes = sizeof(EftSetGroupDef), kDefBytes = sizeof(EftEmitDef);

// Texture category of each part type; types 0, 1 and past 18 take category 0.
constexpr u8 kResKind[kEftSetTypes] = {0, 0, 3, 0, 0, 1, 0, 0, 0, 2, 1, 0, 1, 0, 0, 1, 1, 1, 1};
constexpr u32 kCatBytes[kEftSetCats] = {sizeof(EftAeTexSet32), sizeof(EftAeTexSet16), sizeof(EftAeTexSet8),
                                        sizeof(EftAeTexSet4)};

// Kinds 2 and 14 bring one family record per part, the others two.
int RecordsPerPart(int kind) { return kind == 2 || kind == 14 ? 1 : 2; }

enum class SetFault { None, Tables, Parts, Kind, Res, Entries };

void SayOnce(SetFault f, int idx) {
    static bool said[6];
    const int i = static_cast<int>(f);
    if (said[i]) return;
    said[i] = true;
    static const char *const kText[6] = {"",
                                         "its tables pass the entry's end",
                                         "more than 40 parts",
                                         "a group kind above 18",
                                         "more than 32 texture sets",
                                         "its entries pass the pack's table"};
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: set %d refused: %s\n", idx, kText[i]);
}

GAddr PackBase(int common, GAddr pack) { return common == 1 ? BtlScene_GetCommonPack() : pack; }

// Whether the pack's offset word of entry e and the entry's start lie within its `bytes`.
bool PackHolds(GAddr base, u32 bytes, int e) {
    if (e < 0 || 8 + 4 * static_cast<u64>(e) > bytes) return false;
    return (Port_Ptr<u32>(base + 4)[e] & ~3u) < bytes;
}

// Binds a texture file into set record `rec` of category `cat`; the file's extent is what is
// left of the pack after it.
void LoadTexSet(int cat, GAddr rec, GAddr file, u32 fileBytes) {
    static constexpr int kCapacity[kEftSetCats] = {32, 16, 8, 4};
    auto *tex = Port_Ptr<EftAeTex>(rec);
    s32 *count = nullptr;
    switch (cat) {
    case 0: count = &Port_Ptr<EftAeTexSet32>(rec)->count; break;
    case 1: count = &Port_Ptr<EftAeTexSet16>(rec)->count; break;
    case 2: count = &Port_Ptr<EftAeTexSet8>(rec)->count; break;
    default: count = &Port_Ptr<EftAeTexSet4>(rec)->count; break;
    }
    EftTexSet_LoadSized(tex, count, kCapacity[cat], file, fileBytes);
}

// Checks the whole set before anything is written; the entry number past the last entry the set
// uses comes back in *end.
SetFault Check(const EftEmitHdr *h, u32 bytes, int idx, int *end) {
    if (bytes < kHdrBytes) return SetFault::Tables;
    if (kHdrBytes + kGroupBytes * h->nGroups + static_cast<u64>(kDefBytes) * h->nParts > bytes) return SetFault::Tables;
    if (h->nParts > kEftSetParts) return SetFault::Parts;
    const auto *g = reinterpret_cast<const EftSetGroupDef *>(h + 1);
    int parts = 0, res = 0, e = idx + 1;
    for (int i = 0; i < h->nGroups; i++) {
        if (g[i].kind >= kEftSetTypes) return SetFault::Kind;
        parts += g[i].nParts;
        if (g[i].kind == 0) continue;
        res += g[i].nRes;
        e += g[i].nRes + g[i].nParts * RecordsPerPart(g[i].kind);
    }
    // Groups that name more parts than the set stores would reach past its definitions.
    if (parts > h->nParts) return parts > kEftSetParts ? SetFault::Parts : SetFault::Tables;
    if (res > kEftSetRes) return SetFault::Res;
    *end = e;
    return SetFault::None;
}
}  // namespace

EftEmitSet *eft_emit::Set(GAddr set) { return set ? Port_Ptr<EftEmitSet>(set) : nullptr; }

const EftEmitHdr *eft_emit::Hdr(GAddr set) {
    const EftEmitSet *s = Set(set);
    return s && s->hdr ? Port_Ptr<EftEmitHdr>(s->hdr) : nullptr;
}

const EftSetGroup *eft_emit::Group(GAddr set, int type) {
    const EftEmitSet *s = Set(set);
    if (!s || !s->hdr || type < 0 || type >= kEftSetTypes || !s->group[type].entry) return nullptr;
    return &s->group[type];
}

int eft_emit::Part(GAddr set, int type, int idx) {
    const EftSetGroup *g = Group(set, type);
    if (!g || idx < 0 || idx >= Port_Ptr<EftSetGroupDef>(g->entry)->nParts) return -1;
    return g->firstPart + idx;
}

int EftEmit_TypeToResKind(int type) { return type >= 0 && type < kEftSetTypes ? kResKind[type] : 0; }

void EftEmit_LoadSet(GAddr owner, GAddr set, GAddr given, GAddr pack, int common, int idx) {
    const GAddr base = given ? given : PackBase(common, pack);
    const u32 bytes = base ? Heap_BytesFrom(base) : 0;
    // Data outside the game heap (the program's own) is taken whole.
    EftEmit_LoadSetSized(owner, set, given, pack, common, idx, base && !bytes ? 0xFFFFFFFFu : bytes);
}

void EftEmit_LoadSetSized(GAddr owner, GAddr set, GAddr given, GAddr pack, int common, int idx, u32 bytes) {
    Pending_Note("EftEmit_LoadSet", 1, idx);
    EftEmitSet *s = eft_emit::Set(set);
    if (!s) return;
    s->owner = owner;
    const GAddr base = given ? given : PackBase(common, pack);
    if (!base || (!given && idx < 0)) return;
    SetFault f = SetFault::None;
    GAddr entry = given;
    u32 entryBytes = bytes;
    if (!given) {
        // A pack whose table ends before the entry has no such set: nothing to say.
        if (8 + 4 * static_cast<u64>(idx) > bytes) return;
        if (PackHolds(base, bytes, idx)) {
            entry = BtlScene_GetPackEntry(base, idx);
            entryBytes = bytes - (entry - base);
        } else {
            f = SetFault::Tables;
        }
    }
    int end = 0;
    if (f == SetFault::None) f = Check(Port_Ptr<EftEmitHdr>(entry), entryBytes, idx, &end);
    if (f == SetFault::None && !given)
        for (int e = idx + 1; e < end; e++)
            if (!PackHolds(base, bytes, e)) f = SetFault::Entries;
    if (f != SetFault::None) {
        s->hdr = s->entries = s->defs = 0;
        SayOnce(f, idx);
        return;
    }

    const auto *h = Port_Ptr<EftEmitHdr>(entry);
    s->hdr = entry;
    s->entries = entry + kHdrBytes;
    s->defs = s->entries + kGroupBytes * h->nGroups;
    for (s32 &c : s->count) c = 0;
    const auto *defs = Port_Ptr<EftSetGroupDef>(s->entries);
    int parts = 0, pairs = 0, res = 0;
    for (int i = 0; i < h->nGroups; i++) {
        const EftSetGroupDef &d = defs[i];
        EftSetGroup &g = s->group[d.kind];
        g.entry = s->entries + kGroupBytes * i;
        g.parts = s->defs + kDefBytes * parts;
        g.firstPart = static_cast<u8>(parts);
        g.firstPair = static_cast<u8>(pairs);
        g.firstRes = static_cast<u8>(res);
        g.cat = kResKind[d.kind];
        g.catFirst = static_cast<u8>(s->count[g.cat]);
        if (d.kind != 0) {
            pairs += d.nParts;
            res += d.nRes;
            s->count[g.cat] += d.nRes;
        }
        parts += d.nParts;
    }
    if (given) return;

    const int slot = BtlPool_GetCurrent();
    for (int c = 0; c < kEftSetCats; c++) {
        s->array[c] = 0;
        if (s->count[c] <= 0) continue;
        const s32 size = static_cast<s32>(kCatBytes[c]) * s->count[c];
        s->array[c] = BtlPool_Alloc(slot, size);
        if (s->array[c]) memset(Port_Ptr(s->array[c]), 0, static_cast<size_t>(size));
    }
    // Each group's entries go to the slots the walk above gave it, counted again in file order.
    // A kind listed twice leaves only its later group in `group`: the earlier group's entries
    // must not land in the later one's slots, past the arrays when the later group is smaller.
    int e = idx + 1, resAt = 0, pairAt = 0;
    s32 catAt[kEftSetCats] = {};
    for (int i = 0; i < h->nGroups; i++) {
        const EftSetGroupDef &d = defs[i];
        if (d.kind == 0) continue;
        const int cat = kResKind[d.kind];
        for (int j = 0; j < d.nRes; j++, e++) {
            const GAddr file = BtlScene_GetPackEntry(base, e);
            s->res[resAt + j] = file;
            if (s->array[cat])
                LoadTexSet(cat, s->array[cat] + kCatBytes[cat] * (catAt[cat] + j), file, bytes - (file - base));
        }
        for (int j = 0; j < d.nParts; j++) {
            EftSetPair &p = s->pair[pairAt + j];
            p.a = BtlScene_GetPackEntry(base, e++);
            if (RecordsPerPart(d.kind) == 2) p.b = BtlScene_GetPackEntry(base, e++);
        }
        resAt += d.nRes;
        pairAt += d.nParts;
        catAt[cat] += d.nRes;
    }
}

void EftEmit_FreeSet(GAddr set) {
    EftEmitSet *s = eft_emit::Set(set);
    if (!s) return;
    s->hdr = s->entries = s->defs = 0;
    for (int c = 0; c < kEftSetCats; c++) {
        if (s->count[c] > 0) BtlPool_Free(BtlPool_GetCurrent(), s->array[c]);
        // Cleared too, so that a second free or a frame after it touches nothing.
        s->array[c] = 0;
        s->count[c] = 0;
    }
}

void EftEmit_BeginFrame(GAddr set) {
    const EftEmitSet *s = eft_emit::Set(set);
    if (!s) return;
    // Only the 32- and 16-image records keep a kept-this-frame word; the 8- and 4-image ones are
    // placed anew at every draw.
    if (s->array[0])
        for (int i = 0; i < s->count[0]; i++) Port_Ptr<EftAeTexSet32>(s->array[0])[i].kept = 0;
    if (s->array[1])
        for (int i = 0; i < s->count[1]; i++) Port_Ptr<EftAeTexSet16>(s->array[1])[i].kept = 0;
}

GAddr EftEmit_GetTexSet(GAddr set, int cat, int n) {
    const EftEmitSet *s = eft_emit::Set(set);
    if (!s || cat < 0 || cat >= kEftSetCats || !s->array[cat] || n < 0 || n >= s->count[cat]) return 0;
    return s->array[cat] + kCatBytes[cat] * n;
}

const EftEmitDef *EftEmit_GetDef(GAddr set, int type, int idx) {
    const int n = eft_emit::Part(set, type, idx);
    if (n < 0) return nullptr;
    return Port_Ptr<EftEmitDef>(eft_emit::Group(set, type)->parts) + idx;
}

int EftEmit_GetPartFlags(GAddr set, int type, int idx) {
    const EftEmitDef *d = EftEmit_GetDef(set, type, idx);
    return d ? d->flags : 0;
}

u32 EftEmit_PartMask(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? h->mask : 0;
}

int EftEmit_PartCount(GAddr set, int part) {
    const EftSetGroup *g = eft_emit::Group(set, part);
    return g ? Port_Ptr<EftSetGroupDef>(g->entry)->nParts : 0;
}

f32 EftEmit_GetEndFrames(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? f32::fromInt(h->endFrames) : kZero;
}

int EftEmit_GetPhaseMask(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? h->phaseMask : 0;
}

int EftEmit_GetAimKind(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? h->aimKind : 0;
}

int EftEmit_HasWidth2(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? (h->flags >> 2) & 1 : 0;
}

int EftEmit_GetHead21(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? h->flags : 0;
}

int EftEmit_GetHead22(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? h->head22 : 0;
}

int EftEmit_GetHead25(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? h->head25 : 0;
}

int EftEmit_GetHead26(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? h->head26 : 0;
}

f32 EftEmit_GetHead28(GAddr set) {
    const EftEmitHdr *h = eft_emit::Hdr(set);
    return h ? h->head28 : kZero;
}
