// Placeholders of the menu framework not built yet: no menu screens, no menu character views.
#include "battle/font.h"
#include "menu/items.h"
#include "menu/menu_clip.h"
#include "menu/menu_families.h"
#include "menu/menu_pack.h"
#include "menu/menu_win.h"
#include "menu/menu_util.h"
#include "menu/progress.h"
#include "port/not_implemented.h"
#include "port/pending.h"
#include "sys/stream.h"

PENDING int Progress_GetBitNumber(s32 *) { return 0; }
PENDING void SndOpt_Apply() {}

PENDING void LipSync_Clear() {}
PENDING int Dbg_ProfColor(int, int) { return 0; }

// Clip effects and digits: nothing shown yet.
PENDING void FlashAnim_Blink(Flash *, const FlashRef *, s32 *, int) {}
PENDING void FlashAnim_Talk(Flash *, const FlashRef *, s32 *, int) {}
PENDING void FlashAnim_ShowNext(Flash *, const FlashRef *, int) {}
PENDING void FlashAnim_ShowNext2(Flash *, const FlashRef *, int) {}
PENDING void FlashAnim_Sheet(Flash *, const FlashRef *, s32 *, s32 *, const FlashUv *, int, int, int) {}
PENDING void FlashAnim_Scroll(Flash *, const FlashRef *, const FlashUv *, f32 *, f32 *, f32, f32) {}
PENDING void Num_Draw(Flash *, const char *, int, int, int, int, int, int) {}
PENDING void Num_DrawChild(Flash *, const char *, const char *, int, int, int, int, int, int, int) {}
PENDING void Num_DrawEx(Flash *, const NumStyle *, const char *, const char *, int) {}
PENDING void Num_ToDigits(u8 *digits, int, int, int) { digits[0] = kNumEnd; }
PENDING void Num_DrawDigits(Flash *, const FlashRef *, int, int, const FlashUv *, const u8 *) {}
PENDING int Num_CountDigits(int) { return 1; }
PENDING int Num_Pow(int base, int) { return base; }

// Voice lines: the voice plays, no lip track, the mouth stays closed.
PENDING void Voice_PlayWithSubtitle(GAddr, int base, int line) { Voice_Play(0, base + line, 128, 0); }
PENDING void Voice_PlayWithSubtitleSized(GAddr, u32, int base, int line) { Voice_Play(0, base + line, 128, 0); }
PENDING void LipSync_Start(GAddr) {}
PENDING void LipSync_StartSized(GAddr, u32) {}
PENDING int LipSync_CheckData(const u8 *, u32) { return 0; }
PENDING void LipSync_Update() {}
PENDING int LipSync_IsOpen() { return 0; }
PENDING void Voice_StopWithLip() { Voice_Stop(0); }
PENDING void Dbg_ProfMark(int) {}
PENDING void Dbg_Stub262FF0() {}
PENDING int Dbg_Stub263018() { return 0; }
PENDING void Dbg_Stub263090() {}
PENDING int MenuUtil_ClassifyId(int) { return 7; }
PENDING void Text_FindBullet(GAddr, int, GAddr *) {}
PENDING void Text_PutNumber(u16 *, u32) {}

// Pack and text-block readers: nothing found.
PENDING GAddr MenuPack_EntrySized(GAddr, u32, int) { return 0; }
PENDING GAddr MenuPack_Entry(GAddr, int) { return 0; }
PENDING u32 MenuPack_BytesFrom(GAddr) { return 0; }
PENDING const u16 *TextBlock_LineSized(GAddr, u32, int) { return nullptr; }
PENDING const u16 *TextBlock_Line(GAddr, int) { return nullptr; }
PENDING GAddr MenuPack_TexFile(GAddr, int) { return 0; }
PENDING GAddr MenuPack_TexEntry(GAddr, int) { return 0; }

// Menu windows: none is made, so nothing is drawn and nothing animates.
PENDING void GetWin_Init(GAddr, int) {}
PENDING void GetWin_Term() {}
PENDING void GetWin_Setup(int, int) {}
PENDING void GetWin_Open() {}
PENDING void GetWin_Next() {}
PENDING void GetWin_Close() {}
PENDING int GetWin_IsAnimating() { return 0; }
PENDING void GetWin_Draw() {}
PENDING void MsgWin_Init(GAddr, GAddr, int) {}
PENDING void MsgWin_Term() {}
PENDING void MsgWin_Open() {}
PENDING void MsgWin_Close() {}
PENDING void MsgWin_SetText(GAddr) {}
PENDING void MsgWin_SetSide(int) {}
PENDING void MsgWin_SetBoxParam(int, int) {}
PENDING void MsgWin_Draw(int, int, int) {}
PENDING void MsgWin_PortDrawString(const u16 *) {}
PENDING void MsgWin_PortDrawStringHd(const u16 *) {}
PENDING void MsgWin_PortDrawStringEx(const u16 *, int) {}
PENDING void MsgWin_PortDrawClip(u32, FlashProp *) {}
PENDING s32 MsgWin_PortLineRoom(s32 right) { return right - 40; }
PENDING void MsgWin_PortSameTop() {}
PENDING void IconWin_Init(GAddr, GAddr) {}
PENDING void IconWin_Term() {}
PENDING void IconWin_Draw() {}
PENDING void IconWin_Open() {}
PENDING void IconWin_Close() {}
PENDING void IconWin_SetIcon(int) {}
PENDING void IconWin_PortHideWords() {}
PENDING void MenuWin_ResetForTest() {}

// No item table yet: items give nothing and every character behaves as type 0.
PENDING void ItemSet_GetStats(const u16 *, s32 *stats, s32 *ability, int) {
    for (int i = 0; i < 5; i++) stats[i] = 0;
    for (int i = 0; i < 4; i++) ability[i] = 0;
}
PENDING void ItemSet_GetStatsList(const s32 *, int, s32 *stats, s32 *ability) {
    for (int i = 0; i < 5; i++) stats[i] = 0;
    for (int i = 0; i < 4; i++) ability[i] = 0;
}
PENDING void ItemSet_GetBonus(const u16 *, const ItemTblEntry *, s32 *out) {
    for (int i = 0; i < 5; i++) out[i] = 0;
}
PENDING int ItemSet_Fit(u16 *, const ItemTblEntry *, int, s32 *used) {
    if (used) *used = 0;
    return 0;
}
PENDING int ItemTbl_CanEquip(int, int, const ItemTblEntry *) { return 0; }
PENDING int ItemTbl_GetClass(int, const ItemTblEntry *) { return 2; }
PENDING const ChrTblEntry *ChrTbl_Row(int) { return nullptr; }
PENDING const ItemTblEntry *ItemTbl_Rows() { return nullptr; }
PENDING const ItemTblEntry *ItemTbl_Row(const ItemTblEntry *, int) { return nullptr; }
PENDING int ChrTbl_GetCost(int) { return 0; }
PENDING int ChrTbl_GetLevel(int, int, int) { return 0; }
PENDING int ChrTbl_GetExp(int, int) { return 0; }
PENDING int ChrTbl_GetMaxExp(int) { return 0; }
PENDING int ChrTbl_IsRelated(int a, int b) { return a == b; }
// The stage grid without added stages: 0..35 and 39..98 may be picked.
PENDING int StgGrid_IsSelectable(const s32 *ids, int index) {
    const s32 id = ids[index];
    return (id >= 0 && id <= 35) || (id >= 39 && id <= 98);
}
PENDING int StgGrid_MoveRightWrap(const s32 *ids, s32 *column, int row) {
    const s32 start = *column;
    for (int step = 0; step < 6; step++) {
        *column = *column >= 5 ? 0 : *column + 1;
        if (StgGrid_IsSelectable(ids, row * 6 + *column)) return 1;
    }
    *column = start;
    return 0;
}
// No character table yet: every costume number stands.
PENDING int ChrTbl_WrapCostume(int, s32 *) { return 0; }

// No grids yet: nothing can be chosen and the cursor stays.
PENDING int ChrGrid_IsSelectable(const ChrGridCell *, int) { return 0; }
PENDING int ChrGrid_CanRest(s32) { return 0; }
PENDING int ChrGrid_MoveRight(const ChrGridCell *, s32 *, int) { return 0; }
PENDING int ChrGrid_MoveLeft(const ChrGridCell *, s32 *, int) { return 0; }
PENDING int ChrGrid_MoveDown(const ChrGridCell *, s32 *, s32 *, int) { return 0; }
PENDING int ChrGrid_MoveUp(const ChrGridCell *, s32 *, s32 *, int) { return 0; }
PENDING int ChrGrid_NextForm(const s32 *, s32 *) { return 0; }
PENDING int ChrGrid_PrevForm(const s32 *, s32 *) { return 0; }
PENDING int ChrGrid_FixCursor(const ChrGridCell *, s32 *, s32 *, int) { return 0; }
PENDING void ChrGrid_Build(s32 *outCount, ChrGridCell *, int, const ChrGridCell *, s32 *, ChrGridCell *) {
    *outCount = 0;
}
PENDING int ChrGrid_Random(const ChrGridCell *, int, int, int (*)(int, int), s32 *) { return -1; }
PENDING int StgGrid_MoveRight(const s32 *, s32 *, int) { return 0; }
PENDING int StgGrid_MoveLeft(const s32 *, s32 *, int) { return 0; }
PENDING int StgGrid_MoveDown(const s32 *, s32 *, s32 *, int) { return 0; }
PENDING int StgGrid_MoveUp(const s32 *, s32 *, s32 *, int) { return 0; }
PENDING void StgGrid_ApplyUnlocks(int, s32 *) {}
PENDING int BgmList_ApplyUnlocks(int count, s32 *) { return count; }
PENDING int Krv_BgmNormalize(int count, s32 *, int) { return count; }
PENDING int Krv_BgmRandom(int, const s32 *) { return 0; }

// No menu screen exists yet: the menus cannot reach a battle, so the first screen ends the run.
PENDING int FirstRun_Main() { return 0; }
PENDING int Title_Run(int) { Port_NotImplemented("Title_Run"); }
PENDING int MainMenu_Run(int) { Port_NotImplemented("MainMenu_Run"); }
PENDING int Option_Run(int) { return 0; }
PENDING int Duel_Main() { Port_NotImplemented("Duel_Main"); }

PENDING int CpuLevel_FromSetting(int s) {
    static constexpr int kLevel[5] = {0, 6, 13, 21, 29};
    return s >= 1 && s <= 4 ? kLevel[s] : 0;
}
PENDING int CpuLevel_ToSetting(int level) {
    switch (level) {
    case -1: return -1;
    case 6: return 1;
    case 13: return 2;
    case 21: return 3;
    case 29: return 4;
    default: return 0;
    }
}
