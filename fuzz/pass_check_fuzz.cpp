// Password checks over fuzzed check data (the disc's old-form tables) and fuzzed records and typed
// lines, with a fixed fighter and item table. Input: u32 n, n bytes of check data (placed at the
// end of a window), a 44-byte current record, a 48-byte old record, then the typed text.
// Properties: a valid record names a fighter 0..160 with a row, items 0..350 and at most 7 slots;
// (a converted one: no negative extra slots);
// a conversion gives items 0..350 and an empty slot 7; a decoded line checks valid again.
#include <cstring>
#include <string>

#include "../tests/support/chr_tbl_file.h"
#include "fuzz_support.h"
#include "menu/collection/password_check.h"
#include "sys/common.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;

template <class Record>
Record Take(const u8 *&data, size_t &size) {
    Record r;
    std::memset(&r, 0, sizeof r);
    const size_t n = size < sizeof r ? size : sizeof r;
    std::memcpy(&r, data, n);
    data += n;
    size -= n;
    return r;
}

void CheckRecord(const ChrPassData &d, const char *what) {
    FUZZ_CHECK(d.charId >= 0 && d.charId <= kPassMaxFighter && ChrTbl_Row(d.charId), "%s: fighter %d", what, d.charId);
    for (int k = 0; k < 8; k++) FUZZ_CHECK(d.item[k] >= 0 && d.item[k] <= kPassItemIds, "%s: item %d", what, d.item[k]);
    FUZZ_CHECK(d.extraSlots >= 0, "%s: extra slots %d", what, d.extraSlots);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    // Items of every type 0..3, groups, costs and flag mixes; fighters with both class bits.
    ChrTblFileBuilder b;
    for (int id = 1; id <= kPassItemIds; id++) {
        ItemTblEntry &e = b.Item(id);
        e.type = static_cast<u8>(id % 4);
        e.group = static_cast<u8>(id % 5);
        e.slots = static_cast<u8>(id % 3);
        e.flags = (id * 7) & 0x1D;
    }
    for (int c = 0; c < kChrTblRows; c++) {
        b.Chara(c).baseLevel = static_cast<u16>(c % 9);
        b.Chara(c).flags = static_cast<u16>(c & 3);
    }
    Test_InstallChrTable(b);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4) return 0;
    u32 n;
    std::memcpy(&n, data, 4);
    data += 4;
    size -= 4;
    if (n > size) n = static_cast<u32>(size);
    if (n > kWindowSize - kFuzzWindowGuard) return 0;
    const GAddr at = FuzzWindow_Place(kWindow, kWindowSize, data, n);
    PassChk_InitSized(n ? at : 0, n);
    data += n;
    size -= n;

    ChrPassData cur = Take<ChrPassData>(data, size);
    if (PassChk_IsValid(&cur)) {
        CheckRecord(cur, "current");
        FUZZ_CHECK(cur.extraSlots + ChrTbl_Row(cur.charId)->baseLevel <= kPassCapacity, "at most 7 slots");
    }
    const OldPassChar old = Take<OldPassChar>(data, size);
    if (PassChk_IsOldValid(&old)) {
        ChrPassData conv;
        PassChk_ConvertOld(&conv, &old);
        CheckRecord(conv, "converted");
        FUZZ_CHECK(conv.item[7] == 0, "a conversion leaves slot 7 empty");
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    if (DcPass_Decode(text.c_str())) {
        ChrPassData again = *DcPass_Decoded();
        if (text.size() == kChrPassChars) FUZZ_CHECK(PassChk_IsValid(&again), "a decoded line checks valid again");
    }
    PassChk_Term();
    return 0;
}
