// Fighter model file numbering: the ordinary disc blocks (each fighter owns its costumes and
// then their damaged models) and the added hero costume pack, whose ids start at 0x40000.
#include <cstring>

#include "battle/object/btl_obj.h"
#include "menu/core/items.h"
#include "menu/core/menu_util.h"
#include "port/core/files.h"
#include "port/online/replay_clip.h"

namespace {
constexpr int kRowCostumes = 40;
constexpr int kModelBase = 5650;
constexpr int kPackBase = 0x40000;

// Tests: -1 asks the ranked rule or the pack's files, 0 or 1 forces the answer.
int sRankedForTest = -1, sPackForTest = -1;
}  // namespace

int Krv_Costumes(int chara) {
    // The costume-model count is the low half of the row's last experience word.
    const ChrTblEntry *row = ChrTbl_Row(chara);
    if (!row) return 0;
    u16 n;
    memcpy(&n, reinterpret_cast<const u8 *>(row) + kRowCostumes, 2);
    return n;
}

int Krv_KaelenSharedOutfits(int chara) {
    return chara == 3 || chara == 4 || chara == 5 || chara == 6 || chara == 64 || chara == 220;
}

int Krv_ExtraFormsAllowed() {
    const int ranked = sRankedForTest >= 0 ? sRankedForTest : Port_RankedActive();
    if (ranked) return 0;
    return sPackForTest >= 0 ? sPackForTest : Port_KaelenCostumesReady();
}

void Krv_SetExtraFormsForTest(int ranked, int packReady) { sRankedForTest = ranked, sPackForTest = packReady; }

int Krv_ModelFile(int chara, int costume, int damaged) {
    const int dmg = damaged ? 1 : 0;
    if (costume >= 0 && costume <= 5 && Krv_ExtraFormsAllowed()) {
        if (chara == 64 || chara == 220) return kPackBase + 4 * costume + (chara == 64 ? 2 : 0) + dmg;
        if (chara >= 4 && chara <= 6) return kPackBase + 8 + 12 * chara + 2 * costume + dmg;
    }
    int id = kModelBase;
    const int last = chara < kChrTblRows ? chara : kChrTblRows;
    for (int c = 0; c < last; c++) id += 2 * Krv_Costumes(c);
    id += costume;
    if (dmg && chara >= 0 && chara < kChrTblRows) id += Krv_Costumes(chara);
    return id;
}

int Krv_CharaFromModelFile(int id) {
    if (id >= kPackBase && id <= kPackBase + 0x17) return (id & 2) ? 64 : 220;
    if (id >= kPackBase + 0x38 && id <= kPackBase + 0x5B) return 4 + (id - (kPackBase + 0x38)) / 12;
    if (id >= kPackBase + 0x18 && id <= kPackBase + 0x37) {
        if (!(id & 2)) return 3;
        return id < kPackBase + 0x28 ? 64 : 220;
    }
    int base = kModelBase;
    for (int c = 0; c < kChrTblRows; c++) {
        const int next = base + 2 * Krv_Costumes(c);
        if (id >= base && id < next) return c;
        base = next;
    }
    return -1;
}

int Krv_QuelmTubeValidOutfit(const s32 outfit[2]) {
    const s32 chara = outfit[0], costume = outfit[1];
    if (chara < 0 || chara >= kChrTblRows || (chara >= 161 && chara <= 164)) return 0;
    return costume >= 0 && costume < Krv_Costumes(chara);
}
