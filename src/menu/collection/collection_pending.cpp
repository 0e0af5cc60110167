// Placeholders of the data center's password entry and password window until the data center
// is built: only the codec calls, without its validity checks, old-password conversion or drawing.
#include <cstring>

#include "menu/collection/data_center.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "port/core/pending.h"
#include "sys/password.h"

PENDING int DcPass_Decode(const char *pass) {
    if (!pass) return 0;
    size_t len = strnlen(pass, kChrPassChars + 1);
    if (len == kChrPassChars) {
        ChrPassData data;
        return ChrPass_Decode(&data, pass);
    }
    if (len == kOldPassCharChars) {
        OldPassChar old;
        return OldPass_DecodeChar(&old, pass);
    }
    return 0;
}

PENDING void PassWin_OpenEx(u16 *items, int chara, int extraSlots) {
    ChrPassData data = {};
    data.charId = chara;
    for (int i = 0; i < 8; i++) data.item[i] = items[i];
    data.extraSlots = extraSlots;
    ChrPass_Encode(&data);
}

PENDING void PassWin_Open(u16 *items, int chara) { PassWin_OpenEx(items, chara, 0); }

PENDING void PassWin_Draw() {}

// No customisation or data-center screens yet: back to the main menu, no battle.
PENDING int EvoMode_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
PENDING int Dc_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}

// No item help window yet: nothing shown.
PENDING void ItemHelp_Init(GAddr) {}
PENDING void ItemHelp_Term() {}
PENDING void ItemHelp_Draw(int) {}
PENDING void ItemHelp_Open() {}
PENDING void ItemHelp_Close() {}
