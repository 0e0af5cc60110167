// The wish confirmation (yes / no / details) and the save step after the wishes.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/collection/data_center.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/wish/orm_menu.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/pad.h"
#include "sys/snd.h"

// Live as long as the wish screen and the save step.
GamePtr<OrmCfm> gOrmCfm;
GamePtr<OrmSave> gOrmSave;

namespace {

// Plate names count from 1 while the cursor counts from 0, which is why callers pass cursor + 1.
void Plate(OrmCfm *c, int n, const char *label) {
    char name[32];
    snprintf(name, sizeof name, "mc_reconfir_plate_%d", n);
    FlashRef ref;
    Flash_FindLabel(&c->flash, nullptr, name, &ref);
    Flash_ClipGotoLabel(&c->flash, &ref, label);
}

// OrmCfm_Open is given the id less one; adding 1 restores the one-based id that Orm_WishOwned
// checks, so a wish with id 5 is held as 4 and becomes 5 again.
OrmWish CfmWish(const OrmCfm *c) { return OrmWish{c->id + 1, static_cast<u32>(c->kind)}; }
}  // namespace

void OrmCfm_Init(GAddr pack) {
    gOrmCfm.addr = Heap_Alloc(sizeof(OrmCfm), 32, 0, 2);
    OrmCfm *c = gOrmCfm.get();
    memset(c, 0, sizeof *c);
    const GAddr a = MenuPack_TexFile(pack, 2), b = MenuPack_TexFile(pack, 3);
    // Slots do not follow file order: the first file fills 0, 1, 2 and 4, the second fills 3 and
    // 5.
    c->tex[0] = MenuPack_TexEntry(a, 0);
    c->tex[1] = MenuPack_TexEntry(a, 1);
    c->tex[2] = MenuPack_TexEntry(a, 2);
    c->tex[4] = MenuPack_TexEntry(a, 3);
    c->tex[3] = MenuPack_TexEntry(b, 0);
    c->tex[5] = MenuPack_TexEntry(b, 1);
    Flash_Create(&c->flash, MenuPack_Entry(pack, 1), Port_Addr(c->tex));
    Flash_Play(&c->flash, 1);
    ItemHelp_Init(MenuPack_Entry(pack, 4));
}

void OrmCfm_Term() {
    // A zero address means there is no record, so a second call does nothing and OrmCfm_Draw
    // returns early.
    if (!gOrmCfm) return;
    Flash_Destroy(&gOrmCfm->flash);
    ItemHelp_Term();
    Heap_Free(gOrmCfm.addr);
    gOrmCfm.addr = 0;
}

void OrmCfm_Open(int kind, int id) {
    OrmCfm *c = gOrmCfm.get();
    c->kind = kind;
    c->id = id;
    // The plate left lit by the previous visit is switched off before the cursor is overwritten,
    // since its number comes from the old cursor. The new cursor is 1, the answer that returns to
    // the list, so a cross pressed straight away grants nothing.
    Plate(c, c->cursor + 1, "fl_off_start");
    c->cursor = 1;
    Plate(c, 2, "fl_on_start");
    c->hasDetail = kind == static_cast<int>(kWishItem);
    c->detail = 0;
    Flash_GotoLabel(&c->flash, "fl_window_in", 1);
}

void OrmCfm_Close() { Flash_GotoLabel(&gOrmCfm->flash, "fl_window_out", 1); }

void OrmCfm_MoveCursor(OrmCfm *c, int dir) {
    Plate(c, c->cursor + 1, "fl_off_start");
    c->detail = 0;
    // A negative value has a negative remainder in C++, so 3 is added before the second one: from
    // 0 with dir -1, -1 % 3 is -1, plus 3 gives 2.
    c->cursor = ((c->cursor + dir) % 3 + 3) % 3;
    Plate(c, c->cursor + 1, "fl_on_start");
    Snd_PlaySe(1, 0);
}

int OrmCfm_IsOwned(const OrmCfm *c) {
    const OrmWish w = CfmWish(c);
    return Orm_WishOwned(&w) ? 1 : 0;
}

void OrmCfm_PlayPlateOk(OrmCfm *c) { Plate(c, c->cursor + 1, "fl_ok"); }

// Returns 1 once a choice is made, with *answer 0 to grant or 1 to go back. Until then it returns
// 0 and leaves *answer alone.
s32 OrmCfm_Update(s32 *answer) {
    OrmCfm *c = gOrmCfm.get();
    const u32 rep = gPad[0].gameRepeat, press = gPad[0].gamePressed;
    // Open item help takes the input for itself, so the press that closes it cannot also choose a
    // plate.
    if (c->detail == 1) {
        if (press & (kGameCross | kGameTriangle)) {
            ItemHelp_Close();
            c->detail = 0;
        }
        return 0;
    }
    if (rep & kGameUp) {
        OrmCfm_MoveCursor(c, -1);
    } else if (rep & kGameDown) {
        OrmCfm_MoveCursor(c, 1);
    } else if (press & kGameTriangle) {
        *answer = 1;
        Snd_PlaySe(1, 2);
        return 1;
    } else if (press & kGameCross) {
        OrmCfm_PlayPlateOk(c);
        // Details need an item, and an owned wish cannot be granted again. OrmCfm_Draw halves the
        // colour of plates by these same two tests, so change both together.
        if ((c->cursor == 2 && !c->hasDetail) || (c->cursor == 0 && OrmCfm_IsOwned(c))) {
            Snd_PlaySe(1, 7);
            return 0;
        }
        Snd_PlaySe(1, 1);
        if (c->cursor == 2) {
            c->detail = 1;
            ItemHelp_Open();
            return 0;
        }
        *answer = c->cursor;
        return 1;
    }
    return 0;
}

void OrmCfm_Draw() {
    OrmCfm *c = gOrmCfm.get();
    if (!c) return;
    Flash_Advance(&c->flash);
    for (int k = 1; k <= 3; k++) {
        char name[32];
        snprintf(name, sizeof name, "mc_reconfir_plate_%d", k);
        // Each plate's text is a strip 32 high in one texture: k = 2 takes 32 to 64.
        const s32 rect[4] = {0, 32 * (k - 1), 256, 32 * k};
        FlashRef ref;
        Flash_FindLabel(&c->flash, name, "mc_reconfir_text_on", &ref);
        Flash_ClipSetUv(&c->flash, &ref, rect);
        Flash_FindLabel(&c->flash, name, "mc_reconfir_text_off", &ref);
        Flash_ClipSetUv(&c->flash, &ref, rect);
        Flash_FindLabel(&c->flash, nullptr, name, &ref);
        f32 colour = kOne;
        if (k == 3 && !c->hasDetail) colour = kHalf;
        if (k == 1 && OrmCfm_IsOwned(c)) colour = kHalf;
        Flash_ClipSetColor(&c->flash, &ref, colour);
    }
    Flash_Draw(&c->flash);
    if (c->kind == static_cast<int>(kWishItem)) ItemHelp_Draw(c->id);
}

// ---- save step --------------------------------------------------------------------------------

void OrmSave_OnFlowDone(s32) {
    // The callback carries no record, so it goes through the global, which is zero once
    // OrmSave_Term has run.
    if (!gOrmSave) return;
    gOrmSave->flags |= 1;
    gOrmSave->timer = 15;
}

void OrmSave_Init(int section) {
    gOrmSave.addr = Heap_Alloc(sizeof(OrmSave), 32, 0, 2);
    OrmSave *s = gOrmSave.get();
    memset(s, 0, sizeof *s);
    s->pack = MenuPack_Entry(gMenuArc12, section);
    s->res = s->pack ? Sprite_Unpack(s->pack, 0, 0, nullptr) : 0;
    Dialog_Init(MenuPack_Entry(s->res, 10), 0, 0);
    McFlow_Init();
    McFlow_SetDoneCb(0, OrmSave_OnFlowDone, 0);
    McFlow_SetDoneCb(1, OrmSave_OnFlowDone, 0);
}

void OrmSave_Term() {
    OrmSave *s = gOrmSave.get();
    if (!s) return;
    Dialog_Term();
    McFlow_Term();
    Heap_Free(s->res);
    Heap_Free(gOrmSave.addr);
    gOrmSave.addr = 0;
}

s32 OrmSave_UpdateExit() {
    OrmSave *s = gOrmSave.get();
    // Flag 1 means the flow is over, flag 2 that the fade out has started. The timer of 15 drops
    // on the starting call too, so the fifteenth call returns true.
    if (!(s->flags & 1)) return 0;
    if (!(s->flags & 2)) {
        s->flags |= 2;
        ColorFade_StartOut(0, 0, 0, 20);
    }
    return --s->timer <= 0;
}

void OrmSave_Draw() {}
void OrmSave_Advance() {}
void OrmSave_Update() {}

s32 OrmSave_Run(int section) {
    OrmSave_Init(section);
    OrmSave *s = gOrmSave.get();
    ColorFade_StartIn(0, 0, 0, 20);
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        ColorFade_Update();
        Snd_Update();
        ColorFade_Draw();
        s->flowState = McFlow_Update();
        Gfx_EndFrame(1);
        Dma_Flush();
        if (OrmSave_UpdateExit()) break;
        // The flow starts after the fade in, and flag 4 keeps it from starting again on later
        // frames.
        if (!(s->flags & 4) && ColorFade_IsInDone()) {
            McFlow_Start(0);
            s->flags |= 4;
        }
    }
    // Read before OrmSave_Term, which frees the record.
    const s32 result = s->result;
    OrmSave_Term();
    Dma_ResetBuffers();
    return result;
}
