// The wish screen: the circular list of offered wishes, Ormith's lines and the grants.
#include "menu/wish/orm_menu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "maths/rand.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/viewer/orm_scene.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {
constexpr int kVoiceEnded = 5;
// Used in two numberings: as a wish id it is one-based and owns bit 159, while as a bit number it
// is zero-based and names the next fighter, id 161.
constexpr int kSecondRewardFighter = 160;
constexpr int kItemRecordBytes = 40;
const char gOrmPlateFmt[] = "mc_menu_plate_%d";
const char gOrmIconClip[] = "mc_icon_play";
const char gOrmTextClip[] = "mc_menu_text_off";

SaveData *Save() { return gSaveData.get(); }

int GreetingLine(int sorvel) {
    const int pick = static_cast<int>(Rand_Range(2));
    return sorvel == 1 ? 8 + pick : (pick ? 2 : 0);
}
int GrantedLine(int sorvel) { return (sorvel == 1 ? 12 : 4) + static_cast<int>(Rand_Range(2)); }
int FarewellLine(int sorvel) { return sorvel == 1 ? 15 : 7; }
// Covers 8 to 10 or 0 to 2. The silent value -1 and the granted lines (12 and 13, or 4 and 5) fall
// outside, which is how Orm_UpdateTalk knows the greeting is past.
bool IsGreeting(int sorvel, int line) {
    const int first = sorvel == 1 ? 8 : 0;
    return line >= first && line <= first + 2;
}

// n is zero-based, so callers subtract 1 from a wish id. Bit 130 is bit 2 of word 2.
bool Bit(const u64 *bits, int n) { return (bits[n >> 6] >> (n & 63)) & 1; }
void SetBit(u64 *bits, int n) { bits[n >> 6] |= 1ull << (n & 63); }

// Whether a wish names something this save can hold: the ids reach the save's tables.
bool WishInRange(const OrmWish &w) {
    // Money may be 0 because OrmWish_Read puts that in place of a damaged wish; the other kinds
    // count from 1, so id - 1 is never negative after this check.
    switch (w.kind) {
    case kWishItem: return w.id >= 1 && w.id <= kSaveItemCount;
    case kWishStage: return w.id >= 1;
    case kWishFighter: return w.id >= 1 && w.id <= 192;
    case kWishMoney: return w.id >= 0;
    default: return false;
    }
}

// The cursor is a row from 0 to 3 below the top node, not a node number. The pointer leads into
// the node itself and lasts until the list is freed.
OrmWish *CursorWish(OrmWork *w) {
    return OrmList_StepWish(Port_Ptr<OrmNode>(w->top), w->cursor);
}

void Plate(Flash *flash, int n, const char *label) {
    char name[32];
    snprintf(name, sizeof name, gOrmPlateFmt, n);
    FlashRef ref;
    Flash_FindLabel(flash, nullptr, name, &ref);
    Flash_ClipGotoLabel(flash, &ref, label);
}
}  // namespace

// With r from 0 to 99, the lists 0 and 1 split evenly without slot8. With it, 0 to 39 gives list
// 0, 40 to 59 list 1 and 60 to 99 list 2.
int Orm_PickVariant(int r, int slot8) {
    if (!slot8) return r < 50 ? 0 : 1;
    if (r < 40) return 0;
    return r < 60 ? 1 : 2;
}

int OrmWish_Read(const u8 *file, u32 size, int variant, OrmWish *out) {
    // The three lists lie end to end in the file: records 0 to 3, 4 to 10 and 11 to 14. The
    // caller's array needs room for seven wishes to take the longest one.
    static constexpr int kFirst[3] = {0, 4, 11}, kCount[3] = {4, 7, 4};
    if (variant < 0 || variant > 2) variant = 0;
    const int n = kCount[variant];
    if (!file || size < sizeof(OrmWishFile)) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: wish: the wish file is %u bytes, not %zu; every wish is offered as no money\n", size,
                 sizeof(OrmWishFile));
        for (int k = 0; k < n; k++) out[k] = OrmWish{0, kWishMoney};
        return 0;
    }
    int good = 0;
    for (int k = 0; k < n; k++) {
        OrmWish w;
        // Copying the bytes out avoids relying on the alignment of the file data.
        memcpy(&w, file + sizeof(OrmWish) * (kFirst[variant] + k), sizeof w);
        if (WishInRange(w)) {
            out[k] = w;
            good++;
            continue;
        }
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: wish: wish %d of list %d is damaged (kind %u, id %d); offered as no money\n", k, variant, w.kind,
                 w.id);
        out[k] = OrmWish{0, kWishMoney};
    }
    return good;
}

int Orm_WishOwned(const OrmWish *w) {
    const SaveData *s = Save();
    if (!s || !WishInRange(*w)) return 0;
    switch (w->kind) {
    // This is the masked flag, not necessarily 1, so callers should test it only for zero or not.
    case kWishItem: return s->item[w->id - 1] & kSaveItemOwned;
    // The remainder keeps the shift count below 64, and Orm_Grant must use the same formula for a
    // granted stage to read back as owned.
    case kWishStage: return static_cast<int>((s->stageBits >> ((w->id - 1) % 64)) & 1);
    case kWishFighter: return Bit(s->charaBits, w->id - 1);
    default: return 0;
    }
}

void Orm_Grant(const OrmWish *w) {
    SaveData *s = Save();
    if (!s || !WishInRange(*w)) return;
    switch (w->kind) {
    case kWishItem: Save_AddItem(w->id - 1); break;
    case kWishStage: s->stageBits |= 1ull << ((w->id - 1) % 64); break;
    case kWishFighter: SetBit(s->charaBits, w->id - 1); break;
    // Only money gets here, as WishInRange has turned away unknown kinds. Its id is the amount and
    // is passed without subtracting 1.
    default: Save_AddMoney(w->id); break;
    }
}

// ---- the list ---------------------------------------------------------------------------------

void OrmList_Build(OrmNode *head, int n) {
    // Node 0 is the caller's own record, so n = 4 allocates three nodes. Linking it to itself
    // first makes a list of one a valid ring too.
    head->no = 0;
    head->prev = head->next = Port_Addr(head);
    OrmNode *last = head;
    for (int k = 1; k < n; k++) {
        GAddr a = Heap_Alloc(sizeof(OrmNode), 32, 0, 2);
        if (!a) break;  // a full heap gives a shorter list, still closed into a ring
        OrmNode *node = Port_Ptr<OrmNode>(a);
        memset(node, 0, sizeof *node);
        node->no = static_cast<u32>(k);
        node->prev = Port_Addr(last);
        last->next = a;
        last = node;
    }
    last->next = Port_Addr(head);
    head->prev = Port_Addr(last);
}

void OrmList_Free(OrmNode *head) {
    GAddr a = head->next;
    const GAddr h = Port_Addr(head);
    // Stops on reaching the head, which is not a heap block of its own. The next address is read
    // before the node is freed, and the head is left as a ring of one, so a second call frees
    // nothing.
    while (a && a != h) {
        const GAddr next = Port_Ptr<OrmNode>(a)->next;
        Heap_Free(a);
        a = next;
    }
    head->next = head->prev = h;
}

OrmNode *OrmList_Find(OrmNode *head, int no) {
    if (no < 0) return nullptr;
    OrmNode *n = head;
    // The test comes after the body because the walk both starts and ends at the head; testing
    // first would end it before any node was looked at.
    do {
        if (static_cast<int>(n->no) == no) return n;
        n = Port_Ptr<OrmNode>(n->next);
    } while (n && n != head);
    return nullptr;
}

// Negative steps walk backwards, and the ring wraps both ways: in a list of seven, one step back
// from node 0 is node 6. A null node passes through as null.
OrmNode *OrmList_Step(OrmNode *node, int steps) {
    for (; node && steps > 0; steps--) node = Port_Ptr<OrmNode>(node->next);
    for (; node && steps < 0; steps++) node = Port_Ptr<OrmNode>(node->prev);
    return node;
}

OrmWish *OrmList_StepWish(OrmNode *node, int steps) {
    OrmNode *n = OrmList_Step(node, steps);
    return n ? &n->wish : nullptr;
}

void Orm_BuildList(OrmWork *w, GAddr file) {
    const int r = static_cast<int>(Rand_Range(100));
    const SaveData *s = Save();
    // Without a save the flag counts as 0, which rules out list 2.
    const int variant = Orm_PickVariant(r, s ? (s->slot[8].flags & 1) : 0);
    w->sorvel = variant;
    // List 1 grants three wishes before the farewell, the others one.
    w->wishMax = variant == 1 ? 3 : 1;
    OrmScene_Init(variant);
    const int n = variant == 1 ? 7 : 4;
    OrmWish wishes[7];
    OrmWish_Read(file ? Port_Ptr<const u8>(file) : nullptr, file ? MenuPack_BytesFrom(file) : 0, variant, wishes);
    OrmList_Build(&w->list, n);
    // Step k from the head is the node numbered k, and Orm_DrawList relies on that number to find
    // the wish's text.
    for (int k = 0; k < n; k++) OrmList_Step(&w->list, k)->wish = wishes[k];
    w->top = w->out = Port_Addr(&w->list);
    // Whole-program test runs follow the wish screen by these lines.
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(WishListVariant, variant);
}

// ---- small operations -------------------------------------------------------------------------

void Orm_Say(OrmWork *w, int line) {
    Voice_PlayWithSubtitle(0, kOrmVoiceBase, line);
    // The line is remembered because Orm_UpdateTalk decides from it which part of the conversation
    // is running.
    w->line = line;
}

// Returns 1 when the cursor had left the four visible rows, which Orm_MoveCursor takes as the
// order to scroll. The comma expressions store the limit first and then return 1.
int Orm_ClampCursor(s32 *cursor) {
    if (*cursor < 0) return *cursor = 0, 1;
    if (*cursor > 3) return *cursor = 3, 1;
    return 0;
}

void Orm_PlayPlateOk(OrmWork *w) { Plate(&w->flash, w->cursor + 1, "fl_ok"); }
void Orm_SetPlate(Flash *flash, int row, int on) { Plate(flash, row + 1, on ? "fl_on_start" : "fl_off_start"); }

void Orm_SetArrowUvs(Flash *flash) {
    static constexpr s32 kGameUp[4] = {0, 32, 32, 64}, kDownCell[4] = {32, 32, 64, 64};
    FlashRef ref;
    Flash_FindLabel(flash, "mc_yajirusi_up", "mc_yajirusi_icon_up", &ref);
    Flash_ClipSetUv(flash, &ref, kGameUp);
    Flash_FindLabel(flash, "mc_yajirusi_down", "mc_yajirusi_icon_down", &ref);
    Flash_ClipSetUv(flash, &ref, kDownCell);
}

void Orm_Advance(OrmWork *w) { Flash_Advance(&w->flash); }
// Limits drawing to the band from 106 to 286, so plates sliding in or out are cut at the list's
// edges. Orm_ScissorFull must follow it, or later drawing would be cut as well.
void Orm_ScissorList(u32) { Sprite_SetScissor(0, 512, 106, 286); }
void Orm_ScissorFull(u32) { Sprite_SetScissor(0, 511, 0, 447); }

// Here dir is 0 for up and anything else for down, unlike the signed step of OrmCfm_MoveCursor.
void Orm_MoveCursor(OrmWork *w, int dir) {
    Orm_SetPlate(&w->flash, w->cursor, 0);
    w->cursor += dir == 0 ? -1 : 1;
    if (Orm_ClampCursor(&w->cursor)) {
        if (dir == 0) {
            w->top = Port_Ptr<OrmNode>(w->top)->prev;
            Flash_GotoLabel(&w->flash, "fl_list_down", 1);
            // The node that scrolled off the bottom is kept for the fifth plate. With seven nodes
            // and top moving from 0 to 6, four steps on is node 3, the old bottom row.
            w->out = Port_Addr(OrmList_Step(Port_Ptr<OrmNode>(w->top), 4));
        } else {
            w->top = Port_Ptr<OrmNode>(w->top)->next;
            Flash_GotoLabel(&w->flash, "fl_list_up", 1);
            // Going down, the node that left is the old top, now just before the new one.
            w->out = Port_Ptr<OrmNode>(w->top)->prev;
        }
    }
    Orm_SetPlate(&w->flash, w->cursor, 1);
    Snd_PlaySe(1, 0);
}

void Orm_SetupGetWin(OrmWork *w) {
    const OrmWish *wish = CursorWish(w);
    if (!wish) return;
    // The window takes zero-based numbers for items, stages and fighters, but the plain amount for
    // money.
    switch (wish->kind) {
    case kWishItem: GetWin_Setup(2, wish->id - 1); break;
    case kWishStage: GetWin_Setup(1, wish->id - 1); break;
    case kWishFighter: GetWin_Setup(0, wish->id - 1); break;
    default: GetWin_Setup(6, wish->id); break;
    }
}

void Orm_DrawList(OrmWork *w) {
    Flash *fl = &w->flash;
    Orm_SetArrowUvs(fl);
    static constexpr int kFontBase[3] = {0, 4, 11};
    for (int k = 0; k < 5; k++) {
        // Rows 0 to 3 are the visible wishes and row 4 is the node that has just scrolled off,
        // drawn so that it can be seen leaving.
        const OrmNode *node = k < 4 ? OrmList_Step(Port_Ptr<OrmNode>(w->top), k) : Port_Ptr<OrmNode>(w->out);
        if (!node) continue;
        const OrmWish &wish = node->wish;
        char plate[32];
        snprintf(plate, sizeof plate, gOrmPlateFmt, k + 1);
        s32 rect[4] = {0, 0, 64, 64};
        if (wish.kind == kWishItem) {
            int type = 1;
            const GAddr rec = w->items + static_cast<u32>((wish.id - 1) * kItemRecordBytes);
            // The whole record must lie inside the data before its first byte is read: id 3 starts
            // at byte 80 and needs 120 bytes. Otherwise type stays 1 and the icon at x 128 is
            // used.
            if (w->items && wish.id >= 1 && MenuPack_BytesFrom(w->items) >= static_cast<u32>(wish.id * kItemRecordBytes))
                type = *Port_Ptr<u8>(rec);
            const int x = type == 0 ? 192 : (type == 2 ? 64 : 128);
            rect[0] = x, rect[2] = x + 64;
        } else if (wish.kind == kWishStage) {
            rect[0] = 64, rect[1] = 64, rect[2] = 128, rect[3] = 128;
        } else if (wish.kind == kWishFighter) {
            rect[1] = 64, rect[3] = 128;
        }
        FlashRef icon, plateRef, text;
        Flash_FindLabel(fl, plate, gOrmIconClip, &icon);
        Flash_FindLabel(fl, nullptr, plate, &plateRef);
        Flash_ClipSetUv(fl, &icon, rect);
        // Icon and plate each get the pair of callbacks, which narrow the scissor to the list band
        // and restore it.
        for (FlashRef *r : {&icon, &plateRef}) {
            Flash_ClipSetCallbackA(fl, r, Orm_ScissorList, 0);
            Flash_ClipSetCallbackB(fl, r, Orm_ScissorFull, 0);
        }
        Flash_ClipSetColor(fl, &plateRef, Orm_WishOwned(&wish) ? kHalf : kOne);
        Flash_FindLabel(fl, plate, gOrmTextClip, &text);
        TextBox_AttachLine(fl, &text, 0, 0, static_cast<int>(node->no) + kFontBase[w->sorvel], &w->box[k]);
    }
}

// ---- screen -----------------------------------------------------------------------------------

void Orm_Init(OrmWork *w, int section) {
    w->pack = MenuPack_Entry(gMenuArc12, section);
    w->res = w->pack ? Sprite_Unpack(w->pack, 0, 0, nullptr) : 0;
    const GAddr listTex = MenuPack_TexFile(w->res, 4);
    static constexpr s8 kTexEntry[8] = {0, 1, 2, -1, 3, 4, 5, 6};
    // Entry -1 leaves slot 3 empty, so later slots run one ahead of the file's entries.
    for (int s = 0; s < 8; s++) w->tex[s] = kTexEntry[s] >= 0 ? MenuPack_TexEntry(listTex, kTexEntry[s]) : 0;
    Flash_Create(&w->flash, MenuPack_Entry(w->res, 3), Port_Addr(w->tex));
    IconWin_Init(MenuPack_Entry(w->res, 8), MenuPack_TexFile(w->res, 5));
    w->msg = MenuPack_Entry(w->res, 1);
    MsgWin_Init(MenuPack_Entry(w->res, 9), w->msg, 0);
    Dialog_Init(MenuPack_Entry(w->res, 10), w->msg, 0);
    OrmCfm_Init(MenuPack_Entry(w->res, 6));
    w->items = MenuPack_Entry(w->res, 7);
    GetWin_Init(MenuPack_Entry(w->res, 11), 0);
    w->font = MenuPack_Entry(w->res, 13);
    for (TextBox &b : w->box) {
        TextBox_Init(&b, w->font, 2);
        TextBox_SetRect(&b, 0, 512, 106, 286);
    }
    // The record was zeroed, and 0 is a real greeting line; -1 stands for no line.
    w->line = -1;
    Orm_BuildList(w, MenuPack_Entry(w->res, 2));
    if (SaveData *s = Save()) s->unlockFlags &= ~0x7F;  // the seven tokens are spent
}

void Orm_Term(OrmWork *w) {
    Flash_Destroy(&w->flash);
    OrmList_Free(&w->list);
    OrmCfm_Term();
    IconWin_Term();
    Dialog_Term();
    MsgWin_Term();
    OrmScene_Term();
    GetWin_Term();
    // Freed last, since the list flash, windows and fonts were all set up from data inside this
    // block.
    Heap_Free(w->res);
    w->res = 0;
}

void Orm_Draw(OrmWork *w) {
    // The windows open one draw after the scene reaches kOrmScenePresent: that draw only sets the
    // two flags, the next one opens them and clears kOrmWindowsToOpen so it happens once.
    if (w->flags & kOrmWindowsOpen) {
        if (w->flags & kOrmWindowsToOpen) {
            IconWin_Open();
            MsgWin_Open();
            w->flags &= ~kOrmWindowsToOpen;
        }
    } else if (OrmScene_GetState() == kOrmScenePresent) {
        w->flags |= kOrmWindowsOpen | kOrmWindowsToOpen;
    }
    Orm_DrawList(w);
    OrmScene_Update();
    Flash_Draw(&w->flash);
    IconWin_Draw();
    GetWin_Draw();
    MsgWin_Draw(0, 0, w->line);
    OrmCfm_Draw();
    Dialog_Draw(0);
}

// Returns 1 while the talk holds the screen and 0 when Orm_Update may go on to the list. The order
// is greeting, wishes, farewell line, then a pause before the scene is told the wishes are over.
s32 Orm_UpdateTalk(OrmWork *w) {
    const u32 press = gPad[0].gamePressed;
    if (!(w->flags & kOrmIntroStarted)) {
        Orm_Say(w, GreetingLine(w->sorvel));
        w->flags |= kOrmIntroStarted;
        return 1;
    }
    if (IsGreeting(w->sorvel, w->line)) {
        const bool ended = Voice_GetStat(0) == kVoiceEnded;
        if (ended || (press & kGameCross)) {
            if (!ended) Snd_PlaySe(1, 1);
            Flash_Play(&w->flash, 1);
        }
        // The first plate lights up when the flash starts to accept input, and the flag keeps
        // later frames from lighting it again after the cursor has moved.
        if (!(w->flags & kOrmFirstPlate) && (w->flash.flags & kFlashInput)) {
            Orm_SetPlate(&w->flash, w->cursor, 1);
            w->flags |= kOrmFirstPlate;
        }
        return 0;
    }
    if (w->flags & kOrmFarewell) {
        // The 40 set when the windows close is counted down here, one per call, before the scene
        // changes state.
        if (w->timer > 0) {
            w->timer--;
        } else {
            OrmScene_SetState(kOrmSceneWishesOver);
            w->flags &= ~kOrmFarewell;
        }
        return 1;
    }
    if (w->line == FarewellLine(w->sorvel)) {
        const bool ended = Voice_GetStat(0) == kVoiceEnded;
        if (ended || (press & kGameCross)) {
            if (!ended) Snd_PlaySe(1, 1);
            MsgWin_Close();
            IconWin_Close();
            w->timer = 40;
            // Clearing the line keeps the farewell branch below from running again.
            w->line = -1;
            w->flags |= kOrmFarewell;
        }
        return 1;
    }
    return 0;
}

void Orm_Update(OrmWork *w) {
    if (w->flags & kOrmLeaving) return;
    if (OrmScene_GetState() != kOrmScenePresent) return;
    if (GetWin_IsAnimating()) return;
    if (Orm_UpdateTalk(w)) return;
    if (!(w->flash.flags & kFlashInput)) return;
    const u32 rep = gPad[0].gameRepeat, press = gPad[0].gamePressed;
    // State 0 is the list, 1 the confirmation, 2 the window for what was received, and 3 does
    // nothing while the farewell plays.
    switch (w->state) {
    case 0:
        if (rep & kGameUp) {
            Orm_MoveCursor(w, 0);
        } else if (rep & kGameDown) {
            Orm_MoveCursor(w, 1);
        } else if (press & kGameCross) {
            const OrmWish *wish = CursorWish(w);
            w->state = 1;
            Orm_PlayPlateOk(w);
            OrmCfm_Open(static_cast<int>(wish->kind), wish->id - 1);
            if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(WishConfirmationOpens, static_cast<int>(gOrmCfm->cursor));
            Snd_PlaySe(1, 1);
        }
        break;
    case 1:
        // The answer is valid only when this returns nonzero.
        if (!OrmCfm_Update(&w->answer)) break;
        if (w->answer == 1) {
            w->state = 0;
            OrmCfm_Close();
        } else if (w->answer == 0) {
            // The cursor has not moved since the confirmation opened, so this is still the wish
            // that was confirmed.
            const OrmWish *wish = CursorWish(w);
            w->granted++;
            w->state = 2;
            w->flags |= kOrmGranted;
            OrmCfm_Close();
            Orm_SetupGetWin(w);
            GetWin_Open();
            Orm_Say(w, GrantedLine(w->sorvel));
            Orm_Grant(wish);
            if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(WishGranted, wish->kind, static_cast<int>(wish->id));
        }
        break;
    case 2:
        if (press & (kGameCross | kGameTriangle)) {
            const OrmWish *wish = CursorWish(w);
            SaveData *s = Save();
            // Wish 160 brings a second fighter, shown in the same window before it closes. Setting
            // the bit makes the next press fail this test and go on to close it; granted is not
            // raised, so the pair costs one wish.
            if (wish && wish->kind == kWishFighter && wish->id == kSecondRewardFighter && s &&
                !Bit(s->charaBits, kSecondRewardFighter)) {
                SetBit(s->charaBits, kSecondRewardFighter);
                GetWin_Setup(0, kSecondRewardFighter);
                GetWin_Next();
                Snd_PlaySe(1, 1);
                break;
            }
            GetWin_Close();
            // Otherwise the list comes back with the same cursor for another wish.
            if (w->granted >= w->wishMax) {
                Orm_Say(w, FarewellLine(w->sorvel));
                Flash_GotoLabel(&w->flash, "fl_out", 1);
                w->state = 3;
            } else {
                w->state = 0;
            }
            Snd_PlaySe(1, 1);
        }
        break;
    default: break;
    }
}

s32 Orm_UpdateExit(OrmWork *w) {
    if (OrmScene_GetState() == kOrmSceneFinished) w->flags |= kOrmLeaving;
    if (!(w->flags & kOrmLeaving)) return 0;
    // The fade is started once; later calls only wait for it, lowering the voice step by step
    // until the screen is dark.
    if (!(w->flags & kOrmFadeStarted)) {
        w->flags |= kOrmFadeStarted;
        w->unk398 = 30;
        ColorFade_StartOut(0, 0, 0, 20);
    }
    if (!ColorFade_IsOutDone()) {
        Voice_FadeOutStep(0);
        if (w->result == 0) Bgm_FadeOutStep();
        return 0;
    }
    return 1;
}

s32 Orm_Run(int section) {
    // The list's node 0 lives in this record and the other nodes link to it by game address, so
    // the record is in game memory rather than on the host stack.
    const GAddr a = Heap_Alloc(sizeof(OrmWork), 32, 0, 2);
    OrmWork *w = Port_Ptr<OrmWork>(a);
    memset(w, 0, sizeof *w);
    Orm_Init(w, section);
    ColorFade_StartIn(0, 0, 0, 20);
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        ColorFade_Update();
        Snd_Update();
        Orm_Advance(w);
        Orm_Draw(w);
        ColorFade_Draw();
        Gfx_EndFrame(2);
        Dma_Flush();
        // Tested before Orm_Update, so no input is handled on the frame the screen ends.
        if (Orm_UpdateExit(w)) break;
        Orm_Update(w);
    }
    Orm_Term(w);
    Dma_ResetBuffers();
    // Must be read before the record is freed.
    const s32 result = w->result;
    Heap_Free(a);
    return result;
}

int Orm_Main() {
    MenuArc_Load(12);
    if (gProgress->mode == 70) {
        Bgm_Play(2106);
        Pad_SetRepeat(20, 1);
        Orm_Run(2);
        Adx_StopAll();
        Pad_SetRepeat(40, 3);
        gProgress->mode = 71;
    } else if (gProgress->mode != 71) {
        sceGsSyncPath(0, 0);
    }
    // A separate test rather than an else, so mode 70 runs the wish screen and then falls into the
    // save step, while a start in mode 71 goes straight to saving.
    if (gProgress->mode == 71) {
        OrmSave_Run(2);
        Adx_StopAll();
        gProgress->mode = 4;
        // Has to wait for the save step, since OrmSave_Init takes its pack from this archive.
        MenuArc_Free(12);
    }
    return 0;
}
