// Binding of a battle object's tables from its slot's packages and the character packs; initial
// flags, colour presets and modes, optional parts and node queries.
#include "battle/object/btl_obj_bind.h"

#include <cstdio>
#include <cstring>

#include "battle/action/btl_char_param.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_res.h"
#include "battle/object/krv_balance.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "port/console/disc.h"
#include "port/core/memory.h"
#include "sys/common.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Resolves numbered entries in a slot's loaded files and in the per-character packs into addresses
// on the battle object, and keeps its display flags and colours. Binding clears the tables and
// fills them from whatever is present, so a zero address means the entry does not exist. Flag
// setup comes after binding because it reads the parameter record found there. Character packs are
// loaded once and shared by all objects of that character, so the bound addresses are good only
// until the packs are freed.
constexpr int kAnimFileBase = 5150;
constexpr u32 kFlagVisible = 1u << 1;
constexpr u32 kFlagFade = 1u << 3;
constexpr u32 kFlagColorStage = 1u << 16, kFlagColorA = 1u << 17, kFlagColorB = 1u << 18, kFlagBlack = 1u << 19;
constexpr u32 kFlagPass1 = 1u << 20, kFlagPass2 = 1u << 21, kFlagColorC = 1u << 22;
// Covers every colour flag above, so a mode change clears them all in one step before setting the
// new choice.
constexpr u32 kColorBits = 0x00FF0000;

// Object system lifetime (first use to KrvPack_FreeAll): the packs of every character.
GAddr sKrvCharaPack[kKrvCharaCount][kKrvPackCount];
u32 sKrvCharaPackSize[kKrvCharaCount][kKrvPackCount];
// Object system lifetime: packs the data does not have (asked once).
bool sKrvCharaPackMissing[kKrvCharaCount][kKrvPackCount];
// Process lifetime: whether packs may be loaded from the disc (fuzzing turns it off).
bool sPackDisc = true;

// Indexed by set, row and colour channel. The two sets differ only in rows 4, 8, 9 and 10.
const u8 kPresets[2][11][3] = {
    {{63, 63, 255},
     {255, 63, 255},
     {142, 142, 25},
     {255, 63, 63},
     {63, 255, 63},
     {63, 100, 255},
     {255, 63, 63},
     {128, 63, 255},
     {142, 255, 25},
     {142, 255, 25},
     {142, 255, 25}},
    {{63, 63, 255},
     {255, 63, 255},
     {142, 142, 25},
     {255, 63, 63},
     {0, 171, 0},
     {63, 100, 255},
     {255, 63, 63},
     {128, 63, 255},
     {142, 142, 32},
     {142, 142, 32},
     {142, 142, 32}},
};
// Byte offsets of the parameter records within their section. The last one lies between the fourth
// and fifth, so index order is not file order.
const u32 kParamOffsets[9] = {0, 256, 8768, 9472, 10704, 11344, 11600, 12112, 9664};

u32 Rd32(GAddr a) {
    u32 v;
    memcpy(&v, Port_Ptr(a), 4);
    return v;
}

// The bytes of a slot file that hold the file: its size, no more than its buffer's extent.
u32 FileBytes(const BtlResFile &f) {
    // Any zero result makes the caller treat the file as not loaded.
    if (!f.buf || f.id < 0 || f.size <= 0) return 0;
    u32 n = static_cast<u32>(f.size), cap = Heap_BytesFrom(f.buf);
    // An extent of 0 leaves the file size as the limit; otherwise the smaller of the two wins.
    return cap && cap < n ? cap : n;
}

// The size of a disc file, 0 when the data has none (a missing pack is not an error).
int ProbeSize(int id) {
    ADXF f = File_OpenById(id);
    if (!f) return 0;
    int sectors = ADXF_GetFsizeSct(f);
    ADXF_Close(f);
    // The size is counted in whole 2,048-byte sectors, so it can exceed the real length of the
    // file: 3 sectors give 6144.
    return sectors > 0 ? sectors * 2048 : 0;
}

int PackFile(int chara, int pack) {
    switch (pack) {
    case 0: return 4150 + chara;
    case 1: return 4400 + chara;
    // The save flag is read when the pack is loaded. Because the pack is then cached, changing the
    // flag has no effect until KrvPack_FreeAll.
    case 2: return (gSaveData.get() && (gSaveData->flags & 1) ? 4900 : 4650) + chara;
    case 3: return 5150 + chara;
    default: return 5400 + chara;
    }
}

// Reads as 0 without a model, so every flag test on it is false.
u32 ModelFlags(const BtlObj *obj) { return obj->mdl.model ? Rd32(obj->mdl.model + 12) : 0; }
// On a little-endian host this is bit 24 of the word ModelFlags reads, the same bit DefaultColor
// tests.
int ModelSet(const BtlObj *obj) { return obj->mdl.model ? Port_Ptr<u8>(obj->mdl.model)[15] & 1 : 0; }
u32 DefaultColor(const BtlObj *obj) { return ModelFlags(obj) & (1u << 24) ? kFlagColorA : kFlagColorStage; }

// Part k has bit 3 + k, but bit 1 hides the whole object, so a part counts as visible only when
// both are set.
bool Part(const BtlObj *obj, int k) {
    u32 f = obj->state.flags;
    return (f & kFlagVisible) && (f & 1u << (3 + k));
}

// Whether node n is shown under a group's rules: {first, last, part, shownWithPart}.
struct NodeRule {
    u8 first, last, part;
    bool withPart;
};
const NodeRule kGroup16[] = {{21, 30, 3, false}, {35, 44, 2, false}, {66, 66, 2, true}, {67, 67, 3, true}};
const NodeRule kGroup17[] = {{35, 44, 2, false}, {64, 64, 2, true}};
const NodeRule kGroup18[] = {{21, 30, 2, false}, {35, 44, 3, false}, {64, 64, 2, true},
                             {65, 65, 3, true},  {66, 66, 2, false}, {67, 67, 3, false}};
const NodeRule kGroupDefault[] = {
    {64, 64, 2, true}, {65, 65, 3, true}, {66, 66, 2, false}, {67, 67, 3, false}, {111, 111, 4, true}};

template <size_t N>
int ByRules(const BtlObj *obj, const NodeRule (&rules)[N], int node) {
    // The first rule whose range holds the node decides, and unlisted nodes are shown. Under
    // kGroup16 node 25 belongs to part 3 with the opposite sense, so it shows only while part 3 is
    // hidden.
    for (const NodeRule &r : rules)
        if (node >= r.first && node <= r.last) return Part(obj, r.part) == r.withPart;
    return 1;
}
}  // namespace

// Finds entry k of a package: a table of offsets starts at byte 4, and each entry runs up to the
// offset that follows it. Returns 0 and a zero length for an entry that is empty or outside the
// table.
GAddr BtlPkg_Entry(GAddr pkg, u32 size, int k, u32 *len) {
    if (len) *len = 0;
    // Both offsets of the entry must lie inside the package, which takes 12 + 4k bytes. The size
    // is tested before the subtraction, which would otherwise wrap.
    if (!pkg || k < 0 || size < 12 || static_cast<u32>(k) > (size - 12) / 4) return 0;
    u32 w0 = Rd32(pkg + 4 + 4u * k), w1 = Rd32(pkg + 8 + 4u * k);
    if (w0 == w1) return 0;
    u32 start = w0 & ~3u, end = w1 & ~3u;
    // An offset past the package is damaged data: no entry. A next word below the start (the
    // table's last entry) leaves the entry running to the package's end.
    if (start >= size) return 0;
    // With a size of 100, offsets 40 and 64 give 24 bytes, while offsets 64 and 0 give the 36
    // bytes up to the end.
    if (end <= start || end > size) end = size;
    if (len) *len = end - start;
    return pkg + start;
}

// Returns a character's pack, loading it on the first request. The cache keeps ownership, so
// callers must not free the result.
GAddr KrvPack_Get(int chara, int pack, u32 *size) {
    if (size) *size = 0;
    if (chara < 0 || chara >= kKrvCharaCount || pack < 0 || pack >= kKrvPackCount) return 0;
    // A reference into the cache, so the assignments below store the loaded address for later
    // calls.
    GAddr &buf = sKrvCharaPack[chara][pack];
    if (!buf && sPackDisc && !sKrvCharaPackMissing[chara][pack]) {
        int id = PackFile(chara, pack);
        int bytes = ProbeSize(id);
        if (bytes <= 0) {
            // Remembered so that binding does not ask the disc again for a pack that is not there.
            // A failed allocation is not remembered and is tried again on the next call.
            sKrvCharaPackMissing[chara][pack] = true;
            return 0;
        }
        buf = Port_Addr(Port_GameBigAlloc(bytes));
        if (!buf) return 0;
        if (!File_LoadSync(id, buf, bytes)) {  // refused: the file grew since its size was taken
            Heap_Free(buf);
            // Must be cleared after the free, or the next call would return the dead address as a
            // loaded pack.
            buf = 0;
            sKrvCharaPackMissing[chara][pack] = true;
            return 0;
        }
        sKrvCharaPackSize[chara][pack] = static_cast<u32>(bytes);
    }
    if (size) *size = sKrvCharaPackSize[chara][pack];
    return buf;
}

// Also forgets which packs were missing, so they are looked for again. Tables bound earlier still
// hold addresses into the freed packs and must be bound anew before use.
void KrvPack_FreeAll() {
    for (int c = 0; c < kKrvCharaCount; c++)
        for (int p = 0; p < kKrvPackCount; p++) {
            Heap_Free(sKrvCharaPack[c][p]);
            sKrvCharaPack[c][p] = 0;
            sKrvCharaPackSize[c][p] = 0;
            sKrvCharaPackMissing[c][p] = false;
        }
}

void KrvPack_SetForTest(int chara, int pack, GAddr buf, u32 size) {
    if (chara < 0 || chara >= kKrvCharaCount || pack < 0 || pack >= kKrvPackCount) return;
    // The cache takes over the buffer and later passes it to Heap_Free, so it must come from the
    // game heap.
    Heap_Free(sKrvCharaPack[chara][pack]);
    sKrvCharaPack[chara][pack] = buf;
    sKrvCharaPackSize[chara][pack] = size;
}

void KrvPack_SetDiscForTest(int on) { sPackDisc = on != 0; }

// Tells how many bytes of the model file remain from an address, or 0 when it lies outside the
// file. For a file of 0x200 bytes at 0x1000, address 0x1180 gives 0x80.
u32 BtlObj_ModelPackBytesFrom(const BtlObj *obj, GAddr at) {
    if (!obj || !obj->res) return 0;
    const BtlResFile &f = Port_Ptr<BtlResSlot>(obj->res)->file[0];
    const u32 bytes = FileBytes(f);
    if (!bytes || at < f.buf || at - f.buf >= bytes) return 0;
    return bytes - (at - f.buf);
}

// The character number is not stored in the slot; it is derived from the id of the animation file,
// so 5162 means character 12. Other ids give -1, and binding then leaves out the packs.
int KrvPack_CharaOf(const BtlObj *obj) {
    if (!obj->res) return -1;
    int id = Port_Ptr<BtlResSlot>(obj->res)->file[1].id;
    return id >= kAnimFileBase && id < kAnimFileBase + kKrvCharaCount ? id - kAnimFileBase : -1;
}

void BtlObj_BindTables(BtlObj *obj) {
    // Every lookup below may find nothing, and an object may be bound again, so old addresses must
    // not survive.
    memset(&obj->tbl, 0, sizeof obj->tbl);
    if (!obj->res) return;
    const BtlResSlot *slot = Port_Ptr<BtlResSlot>(obj->res);
    // An effect object's slot is the 32-byte model record: only the model file is there.
    const bool modelOnly = obj->type == 1;
    GAddr m = slot->file[0].buf, a0 = modelOnly ? 0 : slot->file[1].buf, a1 = modelOnly ? 0 : slot->file[2].buf;
    u32 mSize = FileBytes(slot->file[0]);
    u32 a0Size = modelOnly ? 0 : FileBytes(slot->file[1]), a1Size = modelOnly ? 0 : FileBytes(slot->file[2]);
    // A file without usable bytes is treated as absent, so all lookups in it give 0.
    if (!mSize) m = 0;
    if (!a0Size) a0 = 0;
    if (!a1Size) a1 = 0;
    auto M = [&](int k) { return BtlPkg_Entry(m, mSize, k); };
    auto A1 = [&](int k) { return BtlPkg_Entry(a1, a1Size, k); };
    int chara = KrvPack_CharaOf(obj);
    u32 p0Size = 0, p1Size = 0, p2Size = 0;
    GAddr p0 = chara >= 0 ? KrvPack_Get(chara, 0, &p0Size) : 0;
    BtlObjTables &t = obj->tbl;

    obj->mdl.file = M(2);
    obj->mdl.texFile = BtlPkg_Entry(m, mSize, 11, &t.texFileSize);
    t.mdl25 = M(25);
    t.mdl51 = M(51);
    t.mdl12 = M(12);
    t.eyeTex = BtlPkg_Entry(m, mSize, 12, &t.eyeTexSize);
    obj->mdl.faceTexFile = t.eyeTex;
    u32 len = 0;
    // The size test must come before relocation, which works on the offsets stored inside the
    // data.
    if (GAddr e = BtlPkg_Entry(p0, p0Size, 0, &len); e && TexFile_Fits(e, len)) {
        Res_RelocateOffsets(&t.pack0, e, Port_Ptr<TexFile>(e));
    }
    t.body = M(1);
    if (a1) t.a1e5 = A1(5);
    for (int i = 0; i < 7; i++) t.mouthTexA[i] = M(3 + i);
    t.mouthTexA[7] = M(10);
    // Only the upper four entries are filled; the lower four stay 0 from the clearing above.
    for (int i = 0; i < 4; i++) t.mouthTexB[4 + i] = BtlPkg_Entry(m, mSize, 13 + i, &t.mouthTexBSize[4 + i]);
    for (int i = 0; i < 8; i++) obj->mdl.extra[i] = t.mouthTexA[i];
    if (a1)
        for (int i = 0; i < 5; i++) t.a1[i] = A1(i);
    // Entry 2 of this pack is itself a package, so its length becomes the package size for the
    // inner lookups.
    if (GAddr nested = BtlPkg_Entry(p0, p0Size, 2, &len))
        for (int i = 0; i < 3; i++) t.pack[i] = BtlPkg_Entry(nested, len, i, &t.packSize[i]);
    if (chara >= 0) t.cmdList = KrvPack_Get(chara, 1, &p1Size);
    if (a0) {
        for (int i = 0; i < kBtlAnimCount; i++) {
            // A packed motion has an 8-byte header with the packed length in its second word. In
            // an entry of 100 bytes that length may be at most 92.
            GAddr e = BtlPkg_Entry(a0, a0Size, i, &len);
            // A packed motion whose packed length leaves its entry would be read past it.
            if (e && (len < 8 || static_cast<s32>(Rd32(e + 4)) < 0 || Rd32(e + 4) > len - 8)) e = 0;
            t.anims[i] = e;
        }
    }
    // These entries, 28 to 35, are also bound in mdl28 below. Here their sizes are kept as well,
    // which the motion check needs.
    for (int i = 0; i < 8; i++) t.modelAnims[i] = BtlPkg_Entry(m, mSize, 28 + i, &t.modelAnimSize[i]);
    if (GAddr p2 = chara >= 0 ? KrvPack_Get(chara, 2, &p2Size) : 0)
        for (int i = 0; i < 100; i++) t.lip[i] = BtlPkg_Entry(p2, p2Size, i);
    for (int i = 0; i < 11; i++) t.mdl28[i] = M(28 + i);
    t.mdl39 = M(39);
    BtlObj_BindCommonTables(obj);
    // The length set here is read again after this block to decide whether the parameters are
    // whole, so no other lookup may reuse len in between.
    if (GAddr block = BtlPkg_Entry(p0, p0Size, 1, &len)) {
        // A record is bound only if it starts inside the section; whether it also ends there is
        // left to the check that follows.
        for (int i = 0; i < 9; i++)
            if (kParamOffsets[i] < len) t.params[i] = block + kParamOffsets[i];
        // The getters read each record whole: one that leaves the section is not bound.
        BtlCharParam_CheckSection(chara, block, len, t.params);
    }
    // The balance copy is made from a whole block only.
    if (chara >= 0) KrvBalance_Apply(obj, chara, t.params[0] && len >= kBtlParamBytes ? t.params[0] : 0);
    // Taken from the table after the steps above, so obj->param and the first table entry name the
    // same record.
    obj->param = t.params[0];
    t.chain = M(22);
}

GAddr BtlObj_GetCharaFile(BtlObj *obj, int k, u32 *size) {
    if (size) *size = 0;
    if (!obj || k < 0 || k > 2 || !obj->tbl.pack[k]) return 0;
    if (size) *size = obj->tbl.packSize[k];
    return obj->tbl.pack[k];
}

// Finds the reference pose in the common resources. It stays 0 while they are not loaded, and
// BtlObjAnim_Retarget then falls back on rest positions.
void BtlObj_BindCommonTables(BtlObj *obj) {
    obj->tbl.refPose = 0;
    const CommonRes *c = gCommonRes.get();
    if (!c || !c->data[1]) return;
    obj->tbl.refPose = BtlPkg_Entry(c->data[1], static_cast<u32>(c->size[1]), 12);
}

// Copies addresses, not data, so both objects read the same lip entries.
void BtlObj_CopyLipTables(BtlObj *obj, const BtlObj *src) { memcpy(obj->tbl.lip, src->tbl.lip, sizeof obj->tbl.lip); }

void BtlObj_InitFlags(BtlObj *obj) {
    // The low bits show the object, and all types but 1 also start with part 1 on through bit 4.
    u32 f = obj->type == 0 || obj->type == 2 ? 0x12000016u : obj->type == 1 ? 0x02000006u : 0x22000016u;
    u32 mf = ModelFlags(obj);
    if (mf & 1) f |= kFlagFade;
    f |= DefaultColor(obj);
    obj->state.flags = f;
    int row = 0;
    // The byte is signed, so a negative row is possible; BtlObj_SetColorPreset turns it into row
    // 0.
    if (obj->param) row = static_cast<s8>(Port_Ptr<u8>(obj->param)[3]);
    BtlObj_SetColorPreset(obj, obj->param ? row : 0, -1);
}

// Sets the preset and the tint from one table row. A negative set picks the one named by the
// model, and a set above 1 falls back to 0.
void BtlObj_SetColorPreset(BtlObj *obj, int row, int set) {
    if (set < 0) set = ModelSet(obj);
    if (set > 1) set = 0;
    // A row outside the table (damaged parameters) keeps the first row's colour.
    if (row < 0 || row > 10) row = 0;
    f32 *p = obj->state.preset;
    for (int i = 0; i < 3; i++) p[i] = f32::fromInt(kPresets[set][row][i]);
    p[3] = F32(0x42200000);  // 40.0
    p[4] = F32(0x42820000);  // 65.0
    // The tint takes its fourth component from p[4], 65, and not from p[3].
    obj->state.tint = Vec4{p[0], p[1], p[2], p[4]};
}

// Requests are remembered as bits and the strongest one decides the colour flag, so switching a
// mode off brings back the one beneath it. With bits 0 and 3 on the object is black; clearing bit
// 3 returns it to the stage colour.
void BtlObj_SetColorMode(BtlObj *obj, int bit, int on) {
    u32 m = 1u << (bit & 31);
    if (on) obj->modeBits |= m;
    else obj->modeBits &= ~m;
    u32 r = obj->modeBits, f = obj->state.flags, c;
    // Bit 7 acts as a reset whether on is set or not. It drops all remembered requests, as does a
    // state with none of the low seven bits left.
    if (bit == 7 || !r || !(r & 0x7F)) {
        c = DefaultColor(obj);
        obj->modeBits = 0;
    } else if (r & 8) c = kFlagBlack;
    else if (r & 4) c = kFlagColorB | (f & kFlagColorA);
    else if (r & 0x40) c = kFlagColorC;
    else if (r & 1) c = kFlagColorStage;
    else if (r & 2) c = kFlagColorA;
    else if (r & 0x10) c = kFlagPass1;
    else c = kFlagPass2;
    obj->state.flags = (f & ~kColorBits) | c;
}

// The result uses the same numbers as the bits of BtlObj_SetColorMode, such as 3 for black and 6
// for colour C. No flag at all reads as 0.
int BtlObj_GetColorMode(BtlObj *obj) {
    u32 f = obj->state.flags;
    if (f & kFlagColorStage) return 0;
    if (f & kFlagColorA) return 1;
    if (f & kFlagColorB) return 2;
    if (f & kFlagBlack) return 3;
    if (f & kFlagPass1) return 4;
    if (f & kFlagColorC) return 6;
    if (f & kFlagPass2) return 5;
    return 0;
}

void BtlObj_SetPartVisible(BtlObj *obj, int part, int on) {
    u32 &f = obj->state.flags;
    if (part == 0) {
        f = on ? f | kFlagVisible : f & ~kFlagVisible;
    } else if (part >= 1 && part <= 4) {
        u32 b = 1u << (3 + part);
        if (on) f |= b;
        else if (f & kFlagVisible) f &= ~b;
    } else if (part == 5) {
        // Part 5 restores the low half of the flags to a starting state, with the fade bit taken
        // from the model again. The on argument plays no role here, and the colour bits in the
        // upper half stay.
        f = (f & 0xFFFF0000u) | (ModelFlags(obj) & 1 ? 0x001Eu : 0x0016u);
    }
}

int BtlObj_IsPartVisible(BtlObj *obj, int part) {
    if (part == 0) return (obj->state.flags & kFlagVisible) != 0;
    if (part >= 1 && part <= 4) return Part(obj, part);
    return 0;
}

int BtlObj_HasNode(BtlObj *obj, int node) { return BtlObj_GetNode(obj, node) != nullptr; }

// Three model flags choose a rule table, tested in the order of bits 16, 17 and 18, and other
// models use the default one.
int BtlObj_IsNodeShown(BtlObj *obj, int node) {
    u32 mf = ModelFlags(obj), f = obj->state.flags;
    if (mf & 1u << 16) {
        // With bit 8 set on a visible object these nodes are hidden before any part rule is looked
        // at.
        if ((f & 1u << 8) && (f & kFlagVisible) && ((node >= 35 && node <= 44) || (node >= 64 && node <= 67))) return 0;
        return ByRules(obj, kGroup16, node);
    }
    if (mf & 1u << 17) return ByRules(obj, kGroup17, node);
    if (mf & 1u << 18) return ByRules(obj, kGroup18, node);
    if (node == 118) return !((f & 1u << 30) && (f & kFlagVisible));
    return ByRules(obj, kGroupDefault, node);
}

// Sorts nodes into four classes by fixed number ranges. What no range names falls to the last
// line: 46 to 52 give 2, and anything above 52 gives 3.
int BtlObj_GetNodeSide(int node) {
    if (node >= 0 && node <= 7) return 2;
    if ((node >= 8 && node <= 11) || (node >= 18 && node <= 31)) return 1;
    if ((node >= 12 && node <= 15) || (node >= 32 && node <= 45)) return 0;
    if (node == 16 || node == 17) return 2;
    return node > 52 ? 3 : 2;
}

// Stores where each node is now, in the object's own space, so that BtlObj_GetNodeVelocity can
// measure the movement since. With relative set, the root's local position is taken off as well.
void BtlObj_SaveNodePositions(BtlObj *obj, int relative) {
    Vec4 r{kZero, kZero, kZero, kZero};
    if (relative)
        if (BObjNode *root = BtlObj_GetNode(obj, 0)) r = root->unk90;
    int n = 0;
    for (GAddr a = obj->bounds; a && n < 1024; n++) {
        const BtlBound *b = Port_Ptr<BtlBound>(a);
        if (BObjNode *node = BtlObj_GetNode(obj, b->node)) {
            Vec4 p;
            // The last row of the world matrix is the node's position; the inverse object matrix
            // takes out the object's own movement and turn.
            Mtx_MulVec4(&p, &obj->xfm.inv, &node->world.row[3]);
            Vec4_Sub(&node->prevPos, &p, &r);
        }
        if (b->last || b->next <= 0) break;
        a += static_cast<u32>(b->next);
    }
}

// Gives the displacement since the positions were last saved, not a speed per second, so the
// result depends on how often they are saved. A missing node gives zeros.
void BtlObj_GetNodeVelocity(BtlObj *obj, int node, Vec4 *out) {
    BObjNode *n = BtlObj_GetNode(obj, node);
    if (!n) {
        *out = Vec4{kZero, kZero, kZero, kZero};
        return;
    }
    Vec4 p;
    Mtx_MulVec4(&p, &obj->xfm.inv, &n->world.row[3]);
    Vec4_Sub(out, &p, &n->prevPos);
    // The result is a direction, so w is cleared.
    out->w = kZero;
}

// ---- what the bound tables give other subsystems ----

// The command list text doubles as the skill list the in-battle menus read.
GAddr BtlObj_GetSkillText(const BtlObj *obj) { return obj ? obj->tbl.cmdList : 0; }

// The model data bound here places no talk table, camera animation table, cut-scene camera slots
// or cut table: no fighter has any of them.
constexpr GAddr kBtlObjTableNone = 0;
const u8 *BtlObj_TalkTable(int) { return nullptr; }
// Unlike the other getters here, this and the two below write the size or count without a null
// test, so the caller must pass a valid pointer.
GAddr BtlObj_GetCamAnim(BtlObj *, int, u32 *size) {
    *size = 0;
    return kBtlObjTableNone;
}
GAddr BtlObj_GetCharCamAnim(BtlObj *, int, u32 *size) {
    *size = 0;
    return kBtlObjTableNone;
}
GAddr BtlObj_GetCutTable(BtlObj *, u32 *count) {
    *count = 0;
    return kBtlObjTableNone;
}
// Nor any look limits: the head never turns.
int BtlObj_GetLookLimits(BtlObj *, BtlObjLookLimits *out) {
    *out = BtlObjLookLimits{};
    return 0;
}
