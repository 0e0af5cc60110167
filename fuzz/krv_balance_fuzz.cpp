// Balance overrides over the character packs: byte 0 picks a character with edits, byte 1 the
// rule set (bit 0 online), bytes 2..3 the length A of the character's own command list (pack 1),
// bytes 4..5 the length B of the donors' command list; then A bytes, B bytes and the rest C,
// which is every donor's motion package (pack 3) and second package (pack 4), and the makings of
// the parameter packs (pack 0: C, a parameter block tiled from C, C again as the nested table).
// The overrides are applied to a fighter, then the row, camera and appended-control lookups run.
// Properties: a rewritten list ends with its 0 inside its buffer; an appended control stays
// before its limit; motion entries taken from donors lie inside the donor's package.
#include <cstring>
#include <vector>

#include "../tests/support/btl_obj_files.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/object/krv_balance.h"
#include "fuzz_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
const int kCharas[] = {226, 70, 228, 16, 150, 18, 12, 4, 183, 73, 87, 3, 35, 25, 1, 167, 34, 5};
BtlObj *sObj;

GAddr Block(const ObjBytes &b) {
    GAddr a = Heap_Alloc(static_cast<int>(b.size() + 4), 16, 0, kHeapAny);
    FUZZ_CHECK(a, "the heap ran out");
    if (!b.empty()) memcpy(Port_Ptr(a), b.data(), b.size());
    memset(Port_Ptr<u8>(a) + b.size(), 0, 4);
    return a;
}
void SetPack(int c, int p, const ObjBytes &b) { KrvPack_SetForTest(c, p, Block(b), static_cast<u32>(b.size())); }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    Vu0_Init();
    BtlObj_Init(1);
    KrvPack_SetDiscForTest(0);
    sObj = BtlObj_Get(BtlObj_Create(0, 0, 1));
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 6 || size > 200000) return 0;
    int c = kCharas[data[0] % (sizeof kCharas / sizeof kCharas[0])];
    KrvBalance_SetOnlineForTest(data[1] & 1);
    size_t a = static_cast<size_t>(data[2] | data[3] << 8), b = static_cast<size_t>(data[4] | data[5] << 8);
    const u8 *p = data + 6;
    size_t rest = size - 6;
    if (a > rest) a = rest;
    if (b > rest - a) b = rest - a;
    ObjBytes own(p, p + a), donor(p + a, p + a + b), tail(p + a + b, data + size);
    ObjBytes block(kBtlParamBytes + 600, 0);
    for (size_t i = 0; i < block.size() && !tail.empty(); i++) block[i] = tail[i % tail.size()];
    ObjBytes pack0 = ObjPackage({tail, block, tail});

    Krv_FreeCharaPacks();
    SetPack(c, 0, pack0);
    SetPack(c, 1, own);
    // Every character that can be a donor or a tier holder gets the donors' packs.
    const int donors[] = {0,  2,  3,  7,  15,  16,  29,  30,  31,  32,  36,  38,  39,  44,  45, 54,
                          59, 69, 91, 94, 106, 108, 117, 134, 142, 170, 190, 194, 200, 208, 227};
    // Parameter packs (large) only for the characters whose blocks the copy can read.
    KrvBalanceMoveEdits e = KrvBalance_Effective(c, data[1] & 1);
    std::vector<int> blocks = {e.skillDonor - 1, e.superDonor - 1, e.throwDonor - 1, 0, 209, 2, 3};
    if (KrvBalance_Rule(c, data[1] & 1)->speed)
        for (int t : {170, 190, 106, 39, 16, 91, 7}) blocks.push_back(t);
    for (int d : donors) {
        if (d == c) continue;
        SetPack(d, 1, donor);
        SetPack(d, 3, tail);
        SetPack(d, 4, tail);
    }
    for (int d : blocks)
        if (d >= 0 && d != c) SetPack(d, 0, pack0);
    BtlObj *obj = sObj;
    memset(&obj->tbl, 0, sizeof obj->tbl);
    u32 p0Size = 0, len = 0;
    GAddr p0 = KrvPack_Get(c, 0, &p0Size);
    GAddr blk = BtlPkg_Entry(p0, p0Size, 1, &len);
    obj->tbl.params[0] = blk;
    obj->tbl.cmdList = KrvPack_Get(c, 1);
    KrvBalance_Apply(obj, c, len >= kBtlParamBytes ? blk : 0);

    if (GAddr text = KrvBalance_Text(c)) {
        // Own text length as the rewrite measures it (to its 0), and the output it was given.
        size_t n = 0;
        while (2 * n + 1 < own.size() && (own[2 * n] | own[2 * n + 1]) != 0) n++;
        size_t cap = n + 1024;
        const u16 *t = Port_Ptr<u16>(text);
        size_t i = 0;
        while (i < cap && t[i]) i++;
        FUZZ_CHECK(i < cap, "the rewritten list has no 0 inside its %zu characters", cap);
        FUZZ_CHECK(obj->tbl.cmdList == text, "the object does not use its rewritten list");
    }
    for (int k = 0; k < kBtlAnimCount; k++) {
        GAddr m = obj->tbl.anims[k];
        if (!m) continue;
        bool inside = false;
        for (int d : donors) {
            u32 s = 0;
            GAddr pk = KrvPack_Get(d, 3, &s);
            if (pk && m >= pk && m + 8 <= pk + s) inside = true;
        }
        FUZZ_CHECK(inside, "motion %d lies outside every donor package", k);
    }
    for (int r = 0; r < 12; r++) KrvBalance_ListRow(c, r);
    for (int s = 0; s < 3; s++) KrvBalance_TechCamera(c, s);
    std::vector<u16> out(80, 0xBEEF);
    std::vector<u16> name;
    for (size_t i = 0; i < 6 && i < tail.size(); i++) name.push_back(tail[i]);
    name.push_back(0);
    u16 *limit = out.data() + 64;
    u16 *end = KrvBalance_AppendControl(out.data(), limit, 3, name.data(), name.data(), data[1] & 2);
    FUZZ_CHECK(end >= out.data() && end < limit, "an appended control ends outside its room");
    for (size_t i = 64; i < out.size(); i++) FUZZ_CHECK(out[i] == 0xBEEF, "an appended control wrote past its limit");
    return 0;
}
