// The emulated graphics chip's registers and packet words, each as the raw 64-bit value with
// accessors named after its fields (`fbw()`), chainable setters (`set_fbw(8)`), equality and a
// printer. Renderer code reads fields through these, never through loose shifts and masks.
#pragma once
#include <cstddef>

#include "port/core/types.h"

// Describes 64-bit graphics registers and packet words once, as macro field lists, and builds from
// each list both the typed accessors and the data needed to print it. GS_REGISTER expands a list
// twice, first into getters and setters over raw, then into a table of this struct. Both come from
// the same positions, so a changed field moves in code and in printouts together. GsReg_Print
// hands the table to GsReg_Format, which therefore needs no knowledge of the register type.
struct GsRegField {
    const char *name;
    // Lowest bit of the field, counted from bit 0 of raw: fbw in GsFrame has lo 16 and bits 6, so
    // it covers bits 16 to 21.
    u8 lo;
    u8 bits;
};

// Shifts all ones down instead of computing (1 << bits) - 1, so a full 64-bit field would work
// too. A width of 0 is not allowed, because it would shift by 64, which is undefined. For 6 bits
// the shift is 58 and the mask 0x3F.
#define GS_REG_MASK(bits) ((~0ull) >> (64 - (bits)))
// The setter clears the old field and cuts the new value to the width, so an oversized value loses
// its high bits and never spills into a neighbour: set_fbw(0x41) stores 1. Bits outside the field
// keep their value.
#define GS_REG_ACCESS(name, lo, bits)                                               \
    constexpr u64 name() const { return (raw >> (lo)) & GS_REG_MASK(bits); }        \
    constexpr auto &set_##name(u64 v) {                                            \
        raw = (raw & ~(GS_REG_MASK(bits) << (lo))) | ((v & GS_REG_MASK(bits)) << (lo)); \
        return *this;                                                              \
    }
// The order must match GsRegField's members, and the trailing comma joins the entries into one
// initialiser list.
#define GS_REG_TABLE(name, lo, bits) {#name, lo, bits},
// FIELDS is the name of a list macro, which calls the macro passed to it once per field. Equality
// compares the whole of raw, so two values can differ in bits that no field covers and print
// alike. The static members take no room in the object, and the size check keeps each type exactly
// one 64-bit word.
#define GS_REGISTER(Type, label, FIELDS)                              \
    struct Type {                                                     \
        u64 raw = 0;                                                  \
        FIELDS(GS_REG_ACCESS)                                         \
        static constexpr const char *kName = label;                   \
        static constexpr GsRegField kFields[] = {FIELDS(GS_REG_TABLE)}; \
        bool operator==(const Type &) const = default;                \
    };                                                                \
    static_assert(sizeof(Type) == 8);

// Drawing registers.
#define GS_PRIM_FIELDS(F) \
    F(prim, 0, 3) F(iip, 3, 1) F(tme, 4, 1) F(fge, 5, 1) F(abe, 6, 1) F(aa1, 7, 1) F(fst, 8, 1) \
    F(ctxt, 9, 1) F(fix, 10, 1) F(hint, 32, 3)
// The prim field of GsGifTag is 11 bits wide and so carries only prim to fix (bits 0 to 10); a
// GsPrim filled from it has hint 0.
GS_REGISTER(GsPrim, "PRIM", GS_PRIM_FIELDS)  // `hint`: the port's own bits 32-34, carried as is
#define GS_RGBAQ_FIELDS(F) F(r, 0, 8) F(g, 8, 8) F(b, 16, 8) F(a, 24, 8) F(q, 32, 32)
GS_REGISTER(GsRgbaq, "RGBAQ", GS_RGBAQ_FIELDS)  // q: float bits
#define GS_ST_FIELDS(F) F(s, 0, 32) F(t, 32, 32)
GS_REGISTER(GsSt, "ST", GS_ST_FIELDS)  // float bits
#define GS_UV_FIELDS(F) F(u, 0, 14) F(v, 16, 14)
GS_REGISTER(GsUv, "UV", GS_UV_FIELDS)
#define GS_XYZ_FIELDS(F) F(x, 0, 16) F(y, 16, 16) F(z, 32, 32)
GS_REGISTER(GsXyz, "XYZ", GS_XYZ_FIELDS)
#define GS_XYZF_FIELDS(F) F(x, 0, 16) F(y, 16, 16) F(z, 32, 24) F(f, 56, 8)
GS_REGISTER(GsXyzf, "XYZF", GS_XYZF_FIELDS)
#define GS_TEX0_FIELDS(F) \
    F(tbp0, 0, 14) F(tbw, 14, 6) F(psm, 20, 6) F(tw, 26, 4) F(th, 30, 4) F(tcc, 34, 1) \
    F(tfx, 35, 2) F(cbp, 37, 14) F(cpsm, 51, 4) F(csm, 55, 1) F(csa, 56, 5) F(cld, 61, 3)
GS_REGISTER(GsTex0, "TEX0", GS_TEX0_FIELDS)
#define GS_TEX1_FIELDS(F) \
    F(lcm, 0, 1) F(mxl, 2, 3) F(mmag, 5, 1) F(mmin, 6, 3) F(mtba, 9, 1) F(l, 19, 2) F(k, 32, 12)
GS_REGISTER(GsTex1, "TEX1", GS_TEX1_FIELDS)
#define GS_CLAMP_FIELDS(F) \
    F(wms, 0, 2) F(wmt, 2, 2) F(minu, 4, 10) F(maxu, 14, 10) F(minv, 24, 10) F(maxv, 34, 10)
GS_REGISTER(GsClamp, "CLAMP", GS_CLAMP_FIELDS)
#define GS_XYOFFSET_FIELDS(F) F(ofx, 0, 16) F(ofy, 32, 16)
GS_REGISTER(GsXyoffset, "XYOFFSET", GS_XYOFFSET_FIELDS)
#define GS_SCISSOR_FIELDS(F) F(scax0, 0, 11) F(scax1, 16, 11) F(scay0, 32, 11) F(scay1, 48, 11)
GS_REGISTER(GsScissor, "SCISSOR", GS_SCISSOR_FIELDS)
#define GS_ALPHA_FIELDS(F) F(a, 0, 2) F(b, 2, 2) F(c, 4, 2) F(d, 6, 2) F(fix, 32, 8)
GS_REGISTER(GsAlpha, "ALPHA", GS_ALPHA_FIELDS)
#define GS_TEST_FIELDS(F) \
    F(ate, 0, 1) F(atst, 1, 3) F(aref, 4, 8) F(afail, 12, 2) F(date, 14, 1) F(datm, 15, 1) \
    F(zte, 16, 1) F(ztst, 17, 2)
GS_REGISTER(GsTest, "TEST", GS_TEST_FIELDS)
#define GS_FRAME_FIELDS(F) F(fbp, 0, 9) F(fbw, 16, 6) F(psm, 24, 6) F(fbmsk, 32, 32)
GS_REGISTER(GsFrame, "FRAME", GS_FRAME_FIELDS)
#define GS_ZBUF_FIELDS(F) F(zbp, 0, 9) F(psm, 24, 4) F(zmsk, 32, 1)
GS_REGISTER(GsZbuf, "ZBUF", GS_ZBUF_FIELDS)  // psm: low 4 bits of the Z format (0x30 | psm)
#define GS_TEXA_FIELDS(F) F(ta0, 0, 8) F(aem, 15, 1) F(ta1, 32, 8)
GS_REGISTER(GsTexa, "TEXA", GS_TEXA_FIELDS)
#define GS_PRMODECONT_FIELDS(F) F(ac, 0, 1)
GS_REGISTER(GsPrmodecont, "PRMODECONT", GS_PRMODECONT_FIELDS)
#define GS_FBA_FIELDS(F) F(fba, 0, 1)
GS_REGISTER(GsFba, "FBA", GS_FBA_FIELDS)

// Transfer registers.
#define GS_BITBLTBUF_FIELDS(F) \
    F(sbp, 0, 14) F(sbw, 16, 6) F(spsm, 24, 6) F(dbp, 32, 14) F(dbw, 48, 6) F(dpsm, 56, 6)
GS_REGISTER(GsBitbltbuf, "BITBLTBUF", GS_BITBLTBUF_FIELDS)
#define GS_TRXPOS_FIELDS(F) F(ssax, 0, 11) F(ssay, 16, 11) F(dsax, 32, 11) F(dsay, 48, 11) F(dir, 59, 2)
GS_REGISTER(GsTrxpos, "TRXPOS", GS_TRXPOS_FIELDS)
#define GS_TRXREG_FIELDS(F) F(rrw, 0, 12) F(rrh, 32, 12)
GS_REGISTER(GsTrxreg, "TRXREG", GS_TRXREG_FIELDS)
#define GS_TRXDIR_FIELDS(F) F(xdir, 0, 2)
GS_REGISTER(GsTrxdir, "TRXDIR", GS_TRXDIR_FIELDS)

// Packet words. A DMA tag's first 64 bits; a VIF code (32 bits used); a GIF tag's first 64
// bits (its second 64 bits are the register descriptors, 4 bits each).
#define GS_DMATAG_FIELDS(F) F(qwc, 0, 16) F(pce, 26, 2) F(id, 28, 3) F(irq, 31, 1) F(addr, 32, 32)
GS_REGISTER(GsDmaTag, "DMAtag", GS_DMATAG_FIELDS)
#define GS_VIFCODE_FIELDS(F) F(imm, 0, 16) F(num, 16, 8) F(cmd, 24, 7) F(irq, 31, 1)
GS_REGISTER(GsVifCode, "VIFcode", GS_VIFCODE_FIELDS)
#define GS_GIFTAG_FIELDS(F) \
    F(nloop, 0, 15) F(eop, 15, 1) F(pre, 46, 1) F(prim, 47, 11) F(flg, 58, 2) F(nreg, 60, 4)
GS_REGISTER(GsGifTag, "GIFtag", GS_GIFTAG_FIELDS)

// GS register addresses used by name.
enum GsRegAddr : u32 {
    // Names ending in _1 and _2 belong to drawing contexts 1 and 2. Each pair is adjacent, so the
    // second address is the first plus one.
    kGsPrim = 0x00, kGsRgbaq = 0x01, kGsSt = 0x02, kGsUv = 0x03, kGsXyzf2 = 0x04, kGsXyz2 = 0x05,
    kGsTex0_1 = 0x06, kGsTex0_2 = 0x07, kGsClamp_1 = 0x08, kGsClamp_2 = 0x09, kGsFog = 0x0A,
    kGsXyzf3 = 0x0C, kGsXyz3 = 0x0D, kGsTex1_1 = 0x14, kGsTex1_2 = 0x15, kGsTex2_1 = 0x16,
    kGsTex2_2 = 0x17, kGsXyoffset_1 = 0x18, kGsXyoffset_2 = 0x19, kGsPrmodecont = 0x1A,
    kGsPrmode = 0x1B, kGsTexa = 0x3B, kGsScissor_1 = 0x40, kGsScissor_2 = 0x41, kGsAlpha_1 = 0x42,
    kGsAlpha_2 = 0x43, kGsDthe = 0x45, kGsColclamp = 0x46, kGsTest_1 = 0x47, kGsTest_2 = 0x48,
    kGsFba_1 = 0x4A, kGsFba_2 = 0x4B, kGsFrame_1 = 0x4C, kGsFrame_2 = 0x4D, kGsZbuf_1 = 0x4E,
    // Writing kGsTrxdir starts a transfer, so the buffer, position and size registers must be
    // written before it.
    kGsZbuf_2 = 0x4F, kGsBitbltbuf = 0x50, kGsTrxpos = 0x51, kGsTrxreg = 0x52, kGsTrxdir = 0x53,
    kGsFinish = 0x61, kGsMarker = 0x7F,
};

// Pixel formats.
enum GsPsm : u32 {
    // GsTex0's cpsm holds 4 bits, enough for the Ct formats used by palettes, up to 0x0A.
    kPsmCt32 = 0x00, kPsmCt24 = 0x01, kPsmCt16 = 0x02, kPsmCt16S = 0x0A, kPsmT8 = 0x13,
    kPsmT4 = 0x14, kPsmT8H = 0x1B, kPsmT4HL = 0x24, kPsmT4HH = 0x2C, kPsmZ32 = 0x30,
    // GsZbuf keeps just the low 4 bits of these: kPsmZ16S is stored as 0xA, and 0x30 must be put
    // back before comparing with this enum.
    kPsmZ24 = 0x31, kPsmZ16 = 0x32, kPsmZ16S = 0x3A,
};

// Writes "NAME{field=0x.., ...}" into `out` (always terminated) and returns `out`.
const char *GsReg_Format(char *out, size_t size, const char *name, u64 raw, const GsRegField *fields,
                         int count);
template <class R>
const char *GsReg_Print(const R &reg, char *out, size_t size) {
    // The count is taken here, where kFields is still an array; GsReg_Format receives a bare
    // pointer. GsFrame gives 4.
    return GsReg_Format(out, size, R::kName, reg.raw, R::kFields,
                        static_cast<int>(sizeof(R::kFields) / sizeof(R::kFields[0])));
}
