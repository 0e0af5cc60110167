// The character list's screen: its record and resources, the list, status and item page
// drawing, the face picture and the frame loop around the rules.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/collection/dc_family.h"
#include "menu/collection/item_help.h"
#include "menu/collection/password_window.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/text_box.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"
#include "dc_private.h"
#include "dc_view.h"

namespace {

// Loads, draws and runs the character list as one blocking call that returns once the player has
// left and the screen has faded out. DcList_Run allocates the state block, Init unpacks the
// resources and builds the clips, text boxes and windows, and Term gives them back. Each frame
// draws from the state first and then passes the pad to DcList_Input, so a press shows from the
// next frame on. Face pictures load in the background through kFaceOps, whose functions find the
// running list through gDcList and put the result into a texture slot of the first clip.
constexpr int kMenuPage = 45;
constexpr int kTex0 = 38, kTex1 = 17, kFaceSlot = 7;
constexpr int kLineList = 26;
enum : int {
    kResBg = 1,
    kResClip0 = 5,
    kResClip1 = 9,
    kResPassWin = 10,
    kResMsgWin = 11,
    kResMsgBox = 12,
    kResMsgText = 13,
    kResSubtitles = 14,
    kResItemHelp = 16,
    kResNames = 17,
    kResForms = 18,
    kResItemNames = 21,
    kResBoxText = 22,
};

struct DcList {
    GAddr pack, res, faceFile, faceRes;
    s32 section;
    Flash flash[2];
    GAddr bg;
    GAddr tex0[kTex0];
    GAddr tex1[kTex1];
    s32 blink, talk;
    TextBox nameBox[4], formBox[4], nameBoxB, formBoxB, nameBoxL, formBoxL, itemBox[kDcRecItems];
    u8 unkC44[60];
    GAddr msgText, dialogMsg, subtitles, nameText, formText, itemText;
    f32 cloudX;
    DcListState st;
    s32 unkE7C;
};

// The face callbacks take no list argument, so they reach the running list here and test for null.
// Term clears it.
GamePtr<DcList> gDcList;

struct Pics {
    int slot, entry, first, count;
};
// Each entry asks for count pictures of one resource entry, from first on, to go into consecutive
// table slots: {8, 3, 0, 4} puts pictures 0 to 3 of entry 3 into slots 8 to 11. Slot 7 is left out
// because it holds the face. The highest slot is 37, which must stay below kTex0.
constexpr Pics kTex0Map[] = {{0, 19, 0, 7},  {8, 3, 0, 4},  {12, 4, 0, 1},  {13, 20, 0, 1}, {14, 4, 1, 1},
                             {15, 3, 4, 1},  {16, 4, 2, 1}, {17, 3, 5, 2},  {19, 4, 3, 1},  {20, 3, 7, 2},
                             {24, 3, 9, 2},  {26, 4, 4, 1}, {27, 3, 11, 3}, {32, 3, 14, 3}, {35, 2, 0, 2},
                             {37, 2, 3, 1}};
constexpr Pics kTex1Map[] = {{0, 7, 0, 3}, {3, 8, 0, 1}, {4, 7, 3, 3}, {7, 6, 0, 1}, {8, 6, 0, 1}, {10, 7, 6, 5}};

void FillMap(GAddr res, GAddr *t, const Pics *map, int n) {
    for (int i = 0; i < n; i++) Dc_Pictures(res, map[i].entry, map[i].first, map[i].count, t + map[i].slot);
}

bool FaceFileOk(int chara) { return Dc_FaceFileBytes(chara) != 0; }

// Unpacks the loaded file into the fixed face block and points the face slot at its first picture.
// If unpacking fails the slot keeps its value, which is 0 after FaceCancel.
void TakeFace(DcList *l) {
    if (!Sprite_Unpack(l->faceFile, l->faceRes, kDcFaceResBytes, nullptr)) return;
    const GAddr tex = MenuPack_TexFile(l->faceRes, 1);
    l->tex0[kFaceSlot] = tex ? MenuPack_TexEntry(tex, 0) : 0;
}

void Boxes(DcList *l) {
    // Only the boxes of the list rows get a rectangle, because their text moves with the scroll
    // and has to be cut at the window's edge; its 313 matches the row scissor set in Draw.
    auto set = [](TextBox *b, GAddr text, int preset, bool clip) {
        TextBox_Init(b, text, preset);
        TextBox_SetUnk80(b, 1);
        if (clip) TextBox_SetRect(b, 175, 511, 106, 313);
    };
    for (int i = 0; i < 4; i++) {
        set(&l->nameBox[i], l->nameText, 2, true);
        set(&l->formBox[i], l->formText, 4, true);
    }
    set(&l->nameBoxB, l->nameText, 1, false);
    set(&l->formBoxB, l->formText, 3, false);
    set(&l->nameBoxL, l->nameText, 1, false);
    set(&l->formBoxL, l->formText, 3, false);
    for (TextBox &b : l->itemBox) set(&b, l->itemText, 2, false);
}

// Returns 0 as soon as a needed part is missing and leaves the cleanup to the caller. The failing
// returns all come before the message window, dialog, password window and item help are set up,
// and Term's full argument relies on that.
int Init(DcList *l, int section) {
    l->section = section;
    l->pack = MenuPack_Entry(MenuArc_Handle(kDcArchive), section);
    l->res = l->pack ? Sprite_Unpack(l->pack, 0, 0, nullptr) : 0;
    const GAddr res = l->res;
    const GAddr clip0 = MenuPack_Entry(res, kResClip0), clip1 = MenuPack_Entry(res, kResClip1);
    const GAddr msgWin = MenuPack_Entry(res, kResMsgWin), box = MenuPack_Entry(res, kResMsgBox);
    l->msgText = MenuPack_Entry(res, kResMsgText);
    l->dialogMsg = MenuPack_Entry(res, kResBoxText);
    l->nameText = MenuPack_Entry(res, kResNames);
    l->formText = MenuPack_Entry(res, kResForms);
    l->itemText = MenuPack_Entry(res, kResItemNames);
    if (!clip0 || !clip1 || !msgWin || !box || !l->msgText || !l->nameText || !l->formText || !l->itemText)
        return 0;
    // The face blocks are allocated once and reused for each fighter, so picking a record needs no
    // new memory.
    l->faceFile = Dc_Block(kDcFaceFileBytes, "face picture");
    l->faceRes = Dc_Block(kDcFaceResBytes, "face picture");
    if (!l->faceFile || !l->faceRes) return 0;
    l->bg = MenuPack_TexFile(res, kResBg);
    if (FaceFileOk(0) && File_LoadSync(kDcFaceFileBase, l->faceFile, kDcFaceFileBytes)) TakeFace(l);
    // The picture loaded just above is not shown: the slot is emptied again, so no face appears
    // until a record is picked.
    l->tex0[kFaceSlot] = 0;
    FillMap(res, l->tex0, kTex0Map, static_cast<int>(sizeof kTex0Map / sizeof kTex0Map[0]));
    FillMap(res, l->tex1, kTex1Map, static_cast<int>(sizeof kTex1Map / sizeof kTex1Map[0]));
    // The clips are given the tables' addresses, and TakeFace later changes the face slot in
    // place.
    Flash_Create(&l->flash[0], clip0, Port_Addr(l->tex0));
    Flash_Create(&l->flash[1], clip1, Port_Addr(l->tex1));
    if (!l->flash[0].root || !l->flash[1].root) return 0;
    Flash_Play(&l->flash[0], 1);
    Flash_Play(&l->flash[1], 1);
    Boxes(l);
    MsgWin_Init(msgWin, l->msgText, 0);
    MsgWin_Open();
    // No voice line has been chosen yet; Draw sets the first one when the clip starts to accept
    // input.
    l->st.voiceLine = -1;
    Dialog_Init(box, l->dialogMsg, 0);
    PassWin_Init(MenuPack_Entry(res, kResPassWin));
    ItemHelp_Init(MenuPack_Entry(res, kResItemHelp));
    l->subtitles = MenuPack_Entry(res, kResSubtitles);
    Dc_SetScreenParts(&l->flash[0], &l->flash[1], l->subtitles);
    return 1;
}

// With full false it skips the windows, which Init has not reached when it fails. The null tests
// on clips and blocks let it clean up after an Init that stopped halfway.
void Term(DcList *l, bool full) {
    // The shared pointers are withdrawn before the clips they refer to are destroyed.
    Dc_SetScreenParts(nullptr, nullptr, 0);
    if (full) {
        MsgWin_Term();
        Dialog_Term();
        PassWin_Term();
        ItemHelp_Term();
    }
    for (Flash &f : l->flash)
        if (f.root) Flash_Destroy(&f);
    // A pending request still has the face file block as its target, so it must be cancelled
    // before that block is freed.
    File_CancelRequests();
    for (GAddr b : {l->faceRes, l->faceFile, l->res})
        if (b) Heap_Free(b);
    // This frees the block that l itself points into, so l must not be used afterwards.
    Heap_Free(gDcList.addr);
    gDcList = {};
}

// The face file work of the running list.
void FaceCancel() {
    File_CancelRequests();
    // The slot is emptied so that the last fighter's picture cannot show while the next one loads.
    if (DcList *l = gDcList.get()) l->tex0[kFaceSlot] = 0;
}
// Returns 0 when no list is running, the fighter has no face file or the request is refused; the
// rules then leave the face hidden. Face files are numbered by fighter id, counted from
// kDcFaceFileBase.
int FaceRequest(s32 chara) {
    DcList *l = gDcList.get();
    if (!l || !FaceFileOk(chara)) return 0;
    return File_Request(kDcFaceFileBase + chara, l->faceFile, kDcFaceFileBytes) != 0;
}
int FaceStep() { return File_UpdateRequests(); }
void FaceTake() {
    if (DcList *l = gDcList.get()) TakeFace(l);
}
const DcFaceOps kFaceOps = {FaceCancel, FaceRequest, FaceStep, FaceTake};

void DrawItems(DcList *l) {
    Flash *f = &l->flash[1];
    // The Clip_ helpers that take no clip work on the one selected here.
    Clip_Use(f);
    const FtrSaveRec &r = l->st.status.rec;
    for (int i = 0; i < kDcRecItems; i++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_list_plate_%d", i + 1);
        const FlashRef custom = Clip_Ref(plate, "mc_icon_custom");
        Clip_Show(custom, i == l->st.itemCursor);
        Clip_Uv(custom, 64, 0, 128, 64);
        const FlashRef cost = Clip_Ref(plate, "mc_icon_item_cost"), type = Clip_Ref(plate, "mc_icon_item_type");
        const FlashRef off = Clip_Ref(plate, "mc_list_plate_off"), on = Clip_Ref(plate, "mc_list_plate_on");
        // A damaged save's id past the item rows shows as an empty slot.
        const ItemTblEntry *row = DcRec_IsSlotEmpty(&r, i) ? nullptr : ItemTbl_Row(ItemTbl_Rows(), r.item[i] - 1);
        if (row) {
            const FlashRef text = Clip_Ref(plate, "mc_dammy_text");
            TextBox_AttachLine(f, &text, 0, 0, r.item[i] - 1, &l->itemBox[i]);
            const int s = row->slots, k = ItemTbl_GetClass(r.item[i] - 1, ItemTbl_Rows());
            Clip_Show(cost, s != 0);
            // Cost icons are tiles of 32 by 42, with the slot cost across and the item class down:
            // cost 2 in class 1 takes 32 to 64 across and 42 to 84 down. Cost 0 has no tile, which
            // is why the icon is hidden instead.
            if (s) Clip_Uv(cost, 32 * s - 32, 42 * k, 32 * s, 42 * k + 42);
            Clip_Show(type, true);
            Clip_Uv(type, 64 * row->type, 0, 64 * row->type + 64, 64);
            Flash_ClipSetTex(f, &off, 1);
            Flash_ClipSetTex(f, &on, 0);
        } else {
            Clip_Show(cost, false);
            Clip_Show(type, false);
            Flash_ClipSetTex(f, &off, 5);
            Flash_ClipSetTex(f, &on, 3);
        }
        // The last slot has its own plate textures, which replace the ones just chosen whether it
        // is filled or empty.
        if (i == kDcListSlotLast) {
            Flash_ClipSetTex(f, &off, 4);
            Flash_ClipSetTex(f, &on, 3);
        }
    }
}

void Draw(DcList *l) {
    DcListState &st = l->st;
    Flash *f0 = &l->flash[0];
    // The opening animation starts on the first drawn frame only, as the flag stays set.
    if (!(st.flags & kDcListEntered)) {
        Clip_GotoLabel(f0, "fl_chara_list_in");
        st.flags |= kDcListEntered;
    }
    // Runs once, when the opening animation has reached the point where the clip accepts input.
    // The plates under the three cursors are lit here because the input code only lights a plate
    // when a cursor moves.
    if ((f0->flags & kFlashInput) && !(st.flags & kDcListSpoken)) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate2_%d", static_cast<int>(st.chars.row + 1));
        Clip_Goto(f0, name, "fl_on_start");
        std::snprintf(name, sizeof name, "menu_plate_%d", static_cast<int>(st.menuCursor + 1));
        Clip_Goto(f0, name, "fl_on_start");
        std::snprintf(name, sizeof name, "mc_list_plate_%d", static_cast<int>(st.itemCursor + 1));
        Clip_Goto(&l->flash[1], name, "fl_on_start");
        st.voiceLine = kLineList;
        Dc_N().say(kLineList);
        st.flags |= kDcListSpoken;
    }
    Clip_Use(f0);
    DcView_SetScissorRows(f0, 313);
    DcView_Arrows(st.chars.top);
    s32 chara[kDcRecs];
    // Records that do not count as filled are passed on as having no fighter, so a damaged id
    // never reaches the row drawing.
    for (int i = 0; i < kDcRecs; i++) chara[i] = DcRec_IsFilled(&st.chars.rec[i]) ? st.chars.rec[i].chara : kDcNoChara;
    const DcRowsView rows = {st.chars.top,
                             st.chars.row,
                             st.chars.extra,
                             chara,
                             {&l->nameBox[0], &l->nameBox[1], &l->nameBox[2], &l->nameBox[3]},
                             {&l->formBox[0], &l->formBox[1], &l->formBox[2], &l->formBox[3]}};
    DcView_Rows(f0, rows);
    Clip_Alpha("mc_single_chara_r", st.faceAlpha);
    Clip_Show(Clip_Ref("mc_name_plate_l", "ch_name_plate"), false);
    Clip_Show(Clip_Ref("mc_form_plate_l", "ch_form_plate"), false);
    for (int i = 0; i < 3; i++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "menu_plate_%d", i + 1);
        Clip_Uv(Clip_Ref(plate, "mc_menu_text_on"), 0, 32 * i, 256, 32 * i + 32);
        Clip_Uv(Clip_Ref(plate, "mc_menu_text_off"), 0, 32 * i, 256, 32 * i + 32);
    }
    DcView_Status(st.status.bonus, st.status.attr);
    // Until a record is picked, status holds no fighter and the name and form texts are not
    // attached.
    const s32 picked = DcRec_IsFilled(&st.status.rec) ? st.status.rec.chara : -1;
    if (picked >= 0) {
        const FlashRef n = Clip_Ref(nullptr, "mc_name_text_l"), fm = Clip_Ref(nullptr, "mc_form_text_l");
        TextBox_AttachLine(f0, &n, 0, 0, picked, &l->nameBoxB);
        TextBox_AttachLine(f0, &fm, 0, 0, picked, &l->formBoxB);
    }
    Flash *f1 = &l->flash[1];
    // From here on the same part names are looked up in the second clip, which has text boxes of
    // its own.
    Clip_Use(f1);
    if (picked >= 0) {
        const FlashRef n = Clip_Ref(nullptr, "mc_name_text_l"), fm = Clip_Ref(nullptr, "mc_form_text_l");
        TextBox_AttachLine(f1, &n, 0, 0, picked, &l->nameBoxL);
        TextBox_AttachLine(f1, &fm, 0, 0, picked, &l->formBoxL);
    }
    Clip_Uv("mc_name_plate_l", 0, 0, 256, 32);
    DrawItems(l);
    Clip_Use(f1);
    Clip_Uv("mc_ability_limit_big_num", 128, 128, 192, 192);
    Clip_Uv("mc_ability_limit_s_num", 64, 64, 96, 96);
    DcView_Guide(f0, &l->blink, &l->talk, false);
    DcView_Cloud(f0, &l->cloudX, true);
    // The page is selected for the drawing calls below and set back to 0 at the end, so it does
    // not carry over into the fade drawn next.
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    // Things are drawn from back to front: background, list, message, item page, then the dialog
    // and the two windows that can open over them. The fill setting covers the background alone.
    if (l->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(l->bg), 0, 0, 128);
    Port_MenuFill(0);
    Flash_Draw(f0);
    MsgWin_Draw(0, 0, st.voiceLine);
    Flash_Draw(f1);
    Dialog_Draw(1);
    PassWin_Draw();
    const int item = DcList_GetCursorItem(&st);
    // The help takes a row counted from 0. With no item under the cursor it gets row 0, which
    // keeps the index from going negative.
    ItemHelp_Draw(item ? item - 1 : 0);
    Port_MenuPage(0);
}

}  // namespace

// Returns 0 when memory or data is missing, the same value that leaving with triangle gives, so a
// caller cannot tell the two apart by the result.
int DcList_Run(int section) {
    const GAddr a = Dc_Block(sizeof(DcList), "character list");
    if (!a) return 0;
    gDcList = GamePtr<DcList>{a};
    DcList *l = gDcList.get();
    DcListState &st = l->st;
    l->blink = static_cast<s32>(Dc_N().rand(32));
    DcChars_Load(&st.chars);
    // Marks that nothing is picked yet, as fighter id 0 could be taken for a real one.
    st.status.rec.chara = kDcNoChara;
    l->unkE7C = 30;
    if (!Init(l, section)) {
        Dc_DataFault("character list", section);
        Term(l, false);
        return 0;
    }
    if (Port_EnvOn(Sw::RenderTest)) {
        TEST_LINE(DcScreen, "character list");
        for (int i = 0; i < kDcRecs; i++)
            if (DcRec_IsFilled(&st.chars.rec[i])) TEST_LINE(DcListRecord, i, static_cast<int>(st.chars.rec[i].chara));
    }
    ColorFade_StartIn(0, 0, 0, kDcFadeFrames);
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        ColorFade_Update();
        Snd_Update();
        // The clips advance before Draw and the input step, so both see this frame's input flag.
        for (Flash &f : l->flash) Flash_Advance(&f);
        Draw(l);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        File_Stub264D90();
        // Leaving takes many frames: the fade starts once, the screen keeps being drawn, and voice
        // and music are turned down step by step until the fade ends. The continue skips input and
        // face loading, so nothing new starts meanwhile.
        if (st.flags & kDcListLeaving) {
            if (!(st.flags & kDcListFading)) {
                st.flags |= kDcListFading;
                ColorFade_StartOut(0, 0, 0, kDcFadeFrames);
            }
            if (!ColorFade_IsFadingOut()) break;
            Voice_FadeOutStep(0);
            Bgm_FadeOutStep();
            continue;
        }
        // Presses count only while the first clip accepts input, which blocks them during its
        // animations.
        DcList_Input(&st, (l->flash[0].flags & kFlashInput) != 0, Dc_Repeat(), Dc_Pressed());
        DcList_UpdateFace(&st, kFaceOps);
    }
    // The result lives in the block that Term frees, so it is read first.
    const int r = st.result;
    Term(l, true);
    Dma_ResetBuffers();
    return r;
}
