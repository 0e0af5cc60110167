// Password entry's screen: its record and resources, the keyboard, typed line and fighter
// drawing, the face picture and the frame loop around the rules.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/collection/dc_family.h"
#include "menu/collection/password_check.h"
#include "menu/core/clip_draw.h"
#include "menu/core/chr_tbl.h"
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

constexpr int kMenuPage = 44;
// The table sizes match the slot maps below: the last slot filled is 29 in the first table and 36
// in the second. kTex1Map leaves slot kFaceSlot empty because TakeFace fills it at run time.
constexpr int kTex0 = 30, kTex1 = 37, kFaceSlot = 7;
// A glyph cell in the key texture is 32 by 40. Lower case sits 160 further down, which is four
// glyph rows of 40.
constexpr int kGlyphW = 32, kGlyphH = 40, kLowerRows = 160;
// Index 16 is therefore the clip mc_input_pass_1_17, and index 17 starts the second line at
// mc_input_pass_2_01.
constexpr int kFirstLine = 17;  // positions on the first line of clips
constexpr int kCursorDrop = 10;
// Added once per frame, so a face fades in over about twenty frames.
constexpr f32 kFaceStep = F32(0x3D4CCCCD);  // 0.05
enum : int {
    kResMsgWin = 6,
    kResMsgBox = 7,
    kResMsgText = 8,
    kResSubtitles = 9,
    kResBg = 10,
    kResItems = 12,
    kResNames = 13,
    kResForms = 14,
    kResClip0 = 17,
    kResClip1 = 18,
    kResCheck = 19,
    kResGrid = 20,
    kResBoxText = 21,
};

// Everything the screen keeps between frames, held in one zeroed heap block. DcPass_Run allocates
// it, Init fills it and Term frees it. Because the block starts at zero, Term can tell from each
// handle or root whether that part was ever created.
struct DcPass {
    // Term frees res, faceFile and faceRes. It does not free pack, which is an entry inside the
    // menu archive.
    GAddr pack, res, faceFile, faceRes;
    s32 section;
    Flash flash[2];
    GAddr bg;
    GAddr tex0[kTex0];
    // The table's address goes to Flash_Create, and TakeFace and UpdateFace change the face slot
    // in it afterwards.
    GAddr tex1[kTex1];
    s32 blink, talk;
    GAddr msgText, dialogMsg, subtitles;
    u8 unk17C[60];
    // The arrays serve the three visible rows and the B pair the extra scrolling row. The L and R
    // pairs are the captions of the fighter in st.status.
    TextBox nameBox[3], formBox[3], nameBoxB, formBoxB, nameBoxL, formBoxL, nameBoxR, formBoxR;
    GAddr nameText, formText;
    f32 scroll;
    DcPassState st;
    s32 timer;
    f32 faceAlpha;
};

// Its address is zero while no screen runs, and DcPass_Draw then returns at once.
GamePtr<DcPass> gDcPass;

// (entry, first picture, count) in slot order; entry 0 leaves slots empty.
struct Pics {
    int slot, entry, first, count;
};
// For example, {14, 1, 3, 3} puts pictures 3, 4 and 5 of entry 1 into slots 14, 15 and 16.
constexpr Pics kTex0Map[] = {{0, 15, 0, 7}, {7, 1, 0, 1},  {8, 2, 0, 2},  {10, 1, 1, 1}, {11, 2, 2, 1},
                             {12, 1, 2, 1}, {13, 2, 3, 1}, {14, 1, 3, 3}, {17, 2, 4, 1}, {18, 1, 6, 3},
                             {21, 2, 5, 1}, {22, 1, 9, 1}, {23, 2, 6, 1}, {24, 16, 0, 3}, {27, 11, 0, 2},
                             {29, 11, 3, 1}};
constexpr Pics kTex1Map[] = {{0, 15, 0, 7}, {8, 3, 0, 4},  {12, 4, 0, 1}, {13, 5, 0, 1},  {14, 4, 1, 1},
                             {15, 3, 4, 2}, {19, 3, 6, 2}, {21, 4, 2, 1}, {22, 3, 8, 5},  {29, 3, 13, 1},
                             {30, 16, 0, 3}, {33, 4, 3, 1}, {34, 11, 0, 2}, {36, 11, 3, 1}};

// Nothing here checks the table size, so slot + count of each map row must stay within the table
// passed as t.
void FillMap(GAddr res, GAddr *t, const Pics *map, int n) {
    for (int i = 0; i < n; i++) Dc_Pictures(res, map[i].entry, map[i].first, map[i].count, t + map[i].slot);
}

// Must run after nameText and formText are set. The clipped boxes use the same rectangle as the
// row plates' scissor, x 175..511 and y 106..306, so the two must change together. The caption
// boxes lie outside the list and get no rectangle.
void Boxes(DcPass *p) {
    auto set = [](TextBox *b, GAddr text, int preset, bool clip) {
        TextBox_Init(b, text, preset);
        TextBox_SetUnk80(b, 1);
        if (clip) TextBox_SetRect(b, 175, 511, 106, 306);
    };
    for (int i = 0; i < 3; i++) {
        set(&p->nameBox[i], p->nameText, 2, true);
        set(&p->formBox[i], p->formText, 4, true);
    }
    set(&p->nameBoxB, p->nameText, 2, true);
    set(&p->formBoxB, p->formText, 4, true);
    set(&p->nameBoxL, p->nameText, 1, false);
    set(&p->formBoxL, p->formText, 1, false);
    set(&p->nameBoxR, p->nameText, 2, false);
    set(&p->formBoxR, p->formText, 2, false);
}

// A face picture file that is there and fits its block.
bool FaceFileOk(int chara) { return Dc_FaceFileBytes(chara) != 0; }

// Unpacks the loaded file from faceFile into faceRes and points the face slot at the first picture
// of its texture file 1. If unpacking fails, the slot keeps its value, which both callers have
// left at 0.
void TakeFace(DcPass *p) {
    if (!Sprite_Unpack(p->faceFile, p->faceRes, kDcFaceResBytes, nullptr)) return;
    const GAddr tex = MenuPack_TexFile(p->faceRes, 1);
    p->tex1[kFaceSlot] = tex ? MenuPack_TexEntry(tex, 0) : 0;
}

// Returns 1 when the screen can run and 0 at the first failure. It cleans up nothing itself: the
// caller must then call Term with full false, which copes with a half-filled record.
int Init(DcPass *p, int section) {
    p->section = section;
    p->pack = MenuPack_Entry(MenuArc_Handle(kDcArchive), section);
    p->res = p->pack ? Sprite_Unpack(p->pack, 0, 0, nullptr) : 0;
    const GAddr res = p->res;
    const GAddr clip0 = MenuPack_Entry(res, kResClip0), clip1 = MenuPack_Entry(res, kResClip1);
    const GAddr msgWin = MenuPack_Entry(res, kResMsgWin), box = MenuPack_Entry(res, kResMsgBox);
    p->msgText = MenuPack_Entry(res, kResMsgText);
    p->dialogMsg = MenuPack_Entry(res, kResBoxText);
    p->nameText = MenuPack_Entry(res, kResNames);
    p->formText = MenuPack_Entry(res, kResForms);
    p->st.grid = MenuPack_Entry(res, kResGrid);
    // The screen cannot run without these entries. The background is not among them, because
    // DcPass_Draw skips it when it is 0.
    if (!clip0 || !clip1 || !msgWin || !box || !p->msgText || !p->nameText || !p->formText || !p->st.grid) return 0;
    // The grid entry begins with a four-byte count, so a shorter entry is refused before the copy
    // reads it.
    if (MenuPack_BytesFrom(p->st.grid) < 4) return 0;
    std::memcpy(&p->st.gridCount, Port_Ptr<const u8>(p->st.grid), 4);
    p->bg = MenuPack_TexFile(res, kResBg);
    FillMap(res, p->tex0, kTex0Map, static_cast<int>(sizeof kTex0Map / sizeof kTex0Map[0]));
    FillMap(res, p->tex1, kTex1Map, static_cast<int>(sizeof kTex1Map / sizeof kTex1Map[0]));
    Flash_Create(&p->flash[0], clip0, Port_Addr(p->tex0));
    Flash_Create(&p->flash[1], clip1, Port_Addr(p->tex1));
    if (!p->flash[0].root || !p->flash[1].root) return 0;
    Flash_Play(&p->flash[0], 1);
    Flash_Play(&p->flash[1], 1);
    Boxes(p);
    p->faceFile = Dc_Block(kDcFaceFileBytes, "face picture");
    p->faceRes = Dc_Block(kDcFaceResBytes, "face picture");
    if (!p->faceFile || !p->faceRes) return 0;
    // The first face is loaded while Init waits. A failure here does not stop the screen; the face
    // slot just stays 0.
    if (FaceFileOk(p->st.status.chara) && File_LoadSync(kDcFaceFileBase + p->st.status.chara, p->faceFile,
                                                          kDcFaceFileBytes))
        TakeFace(p);
    p->subtitles = MenuPack_Entry(res, kResSubtitles);
    // No failure return follows this point. That is why Term only has to close the message window,
    // dialog and password check when Init succeeded.
    MsgWin_Init(msgWin, p->msgText, 0);
    Dialog_Init(box, p->dialogMsg, 0);
    PassChk_Init(MenuPack_Entry(res, kResCheck));
    Dc_SetScreenParts(&p->flash[0], &p->flash[1], p->subtitles);
    return 1;
}

// full says whether Init got as far as starting the message window, dialog and password check. The
// shared clip pointers are cleared first, so that other screens' code no longer sees clips about
// to be destroyed. After this call p is dangling.
void Term(DcPass *p, bool full) {
    Dc_SetScreenParts(nullptr, nullptr, 0);
    if (full) {
        MsgWin_Term();
        Dialog_Term();
        PassChk_Term();
    }
    for (Flash &f : p->flash)
        if (f.root) Flash_Destroy(&f);
    // Must come before the frees below, since a pending request could still be reading into
    // faceFile.
    File_CancelRequests();
    for (GAddr b : {p->faceRes, p->faceFile, p->res})
        if (b) Heap_Free(b);
    // This is the block p points to, so p must not be used from here on.
    Heap_Free(gDcPass.addr);
    gDcPass = {};
}

// Runs the face picture through three flags: wanted starts a file request, loading waits for it,
// loaded fades the picture in. Called once a frame until the screen starts leaving.
void UpdateFace(DcPass *p) {
    DcPassState &st = p->st;
    if (st.flags & kDcPassFaceWanted) {
        // All requests share the one faceFile buffer, so an older read has to stop before a new
        // one starts.
        File_CancelRequests();
        st.flags &= ~(kDcPassFaceWanted | kDcPassFaceLoaded);
        p->faceAlpha = kZero;
        // Takes the previous fighter's picture out of the clip while the new one loads.
        p->tex1[kFaceSlot] = 0;
        // With no usable file, neither loading nor loaded is set, so the slot stays empty and the
        // alpha stays at zero.
        if (!FaceFileOk(st.status.chara)) return;
        File_Request(kDcFaceFileBase + st.status.chara, p->faceFile, kDcFaceFileBytes);
        st.flags |= kDcPassFaceLoading;
    }
    if (st.flags & kDcPassFaceLoading) {
        if (!File_UpdateRequests()) return;
        TakeFace(p);
        // Set even when TakeFace could not unpack the file; the alpha then rises over an empty
        // slot.
        st.flags = (st.flags & ~kDcPassFaceLoading) | kDcPassFaceLoaded;
    }
    // The test comes before the addition, so the final value may pass 1.0 by less than one step.
    if ((st.flags & kDcPassFaceLoaded) && p->faceAlpha < kOne) p->faceAlpha += kFaceStep;
}

// The pair {2, 5} gives "mc_input_code_2_05".
void KeyName(char *out, size_t n, const s32 *c) {
    std::snprintf(out, n, "mc_input_code_%d_%02d", static_cast<int>(c[0]), static_cast<int>(c[1]));
}

}  // namespace

// Sets texture rectangles and the cursor offset on the clip but draws nothing itself; Flash_Draw
// shows the result later. It leaves f as the current clip.
void DcPass_DrawKeyboard(Flash *f, const DcPassState *st) {
    Clip_Use(f);
    const int under = DcPass_GetKey(&st->keyPos);
    // The key under the cursor decides the case of the whole keyboard: while it is a to z, every
    // key shows its lower-case glyph.
    const int lower = under >= 'a' && under <= 'z' ? 1 : 0;
    const char *overlay = under == kDcKeyPrev || under == kDcKeyNext ? "mc_text_input_code_d_on"
                          : under == kDcKeyDelete                    ? "mc_text_input_code_e_on"
                                                                     : "mc_text_input_code_a_on";
    // Keys: each clip once, at its first cell.
    for (int row = 0; row < 4; row++) {
        // Neighbouring columns can map to the same clip, as with a wide key. Comparing with the
        // last pair skips the repeats; -1 makes the first column of each row count as new.
        s32 last[2] = {-1, -1};
        for (int col = 0; col < kDcKeyCols; col++) {
            const DcKeyPos pos = {st->keyPos.page, row, col};
            s32 c[2];
            DcPass_GetClipPos(&pos, c);
            if (c[0] == last[0] && c[1] == last[1]) continue;
            last[0] = c[0];
            last[1] = c[1];
            char name[32];
            KeyName(name, sizeof name, c);
            // Clip numbers start at 1, hence the subtractions. The pair {2, 3} gives u = 64 and v
            // = 40, or v = 200 in lower case.
            const s32 u = kGlyphW * (c[1] - 1), v = kGlyphH * (c[0] - 1) + kLowerRows * lower;
            Clip_Uv(Clip_Ref(name, overlay), u, v, u + kGlyphW, v + kGlyphH);
        }
    }
    const s32 page = st->keyPos.page;
    // The on and off versions of a key get the same rectangle, so its label stays the same
    // whichever one is visible.
    Clip_Uv(Clip_Ref("mc_input_code_5_01", "mc_text_input_code_b_on"), 0, 64, 256, 128);
    Clip_Uv(Clip_Ref("mc_input_code_5_01", "mc_text_input_code_b_off"), 0, 64, 256, 128);
    const s32 v2 = page == 1 ? 128 : 192;
    Clip_Uv(Clip_Ref("mc_input_code_5_02", "mc_text_input_code_c_on"), 0, v2, 256, v2 + 64);
    Clip_Uv(Clip_Ref("mc_input_code_5_02", "mc_text_input_code_c_off"), 0, v2, 256, v2 + 64);
    Clip_Uv(Clip_Ref("mc_input_code_5_03", "mc_text_input_code_b_on"), 0, 0, 256, 64);
    Clip_Uv(Clip_Ref("mc_input_code_5_03", "mc_text_input_code_b_off"), 0, 0, 256, 64);
    Clip_Uv("mc_text_keyboard", 0, 128 * page, 512, 128 * page + 128);
    // The typed line.
    for (int i = 0; i < kDcPassChars; i++) {
        char name[32];
        if (i < kFirstLine) std::snprintf(name, sizeof name, "mc_input_pass_1_%02d", i + 1);
        else std::snprintf(name, sizeof name, "mc_input_pass_2_%02d", i - kFirstLine + 1);
        s32 cell[2];
        // The cast keeps characters above 127 from turning negative. The cell returned counts from
        // 0, unlike the clip numbers above, so nothing is subtracted from it.
        const int low = DcPass_FindKey(static_cast<unsigned char>(st->text.text[i]), cell);
        const s32 u = kGlyphW * cell[0], v = kGlyphH * cell[1] + (low ? kLowerRows : 0);
        Clip_Uv(name, u, v, u + kGlyphW, v + kGlyphH);
    }
    // The text cursor under its position.
    const FlashRef cur = Clip_Ref(nullptr, "mc_input_cursor");
    // Cleared before measuring, so that last frame's offset cannot enter the difference worked out
    // below.
    Flash_ClipSetOffset(f, &cur, 0, 0);
    // A cursor outside the line is drawn at the first position; the stored value is not changed.
    const int at = st->text.cursor < 0 || st->text.cursor > kDcPassLast ? 0 : st->text.cursor;
    char name[32];
    if (at < kFirstLine) std::snprintf(name, sizeof name, "mc_input_pass_1_%02d", at + 1);
    else std::snprintf(name, sizeof name, "mc_input_pass_2_%02d", at - kFirstLine + 1);
    const FlashRef pos = Clip_Ref(nullptr, name);
    int cx = 0, cy = 0, px = 0, py = 0;
    // The offset is the distance from the cursor clip to the character clip, plus 10 downwards. If
    // either position cannot be read, the offset stays 0.
    if (Flash_ClipGetPos(f, &cur, &cx, &cy) && Flash_ClipGetPos(f, &pos, &px, &py))
        Flash_ClipSetOffset(f, &cur, px - cx, py - cy + kCursorDrop);
}

// Prepares both clips from the state, then draws only one of them. Changes to the clips must come
// before Flash_Draw to appear in the same frame.
void DcPass_Draw() {
    DcPass *p = gDcPass.get();
    if (!p) return;
    DcPassState &st = p->st;
    // Runs on the first drawn frame only. It starts the highlight on the key and the list row the
    // cursor is on, then plays the keyboard's entry.
    if (!(st.flags & kDcPassEntered)) {
        // Wrapping is done on a copy, so the stored key position is left alone.
        DcKeyPos k = st.keyPos;
        DcPass_WrapPos(&k);
        s32 c[2];
        DcPass_GetClipPos(&k, c);
        char name[32];
        KeyName(name, sizeof name, c);
        Clip_Goto(&p->flash[0], name, "fl_on_start");
        std::snprintf(name, sizeof name, "mc_menu_plate2_%d", static_cast<int>(st.list.cursor + 1));
        Clip_Goto(&p->flash[1], name, "fl_on_start");
        Clip_GotoLabel(&p->flash[0], "fl_input_in");
        st.flags |= kDcPassEntered;
    }
    DcPass_DrawKeyboard(&p->flash[0], &st);
    Flash *f1 = &p->flash[1];
    // DcPass_DrawKeyboard left clip 0 current, and the calls below act on the current clip.
    Clip_Use(f1);
    Clip_Alpha("mc_single_chara_r", p->faceAlpha);
    DcView_Status(st.status.val, st.status.attr);
    DcView_SetScissorRows(f1, 306);
    DcView_Arrows(st.list.top);
    // The B boxes come fourth in each array because DcView_Rows uses the fourth plate for the
    // extra row.
    const DcRowsView rows = {st.list.top,
                             st.list.cursor,
                             st.list.extra,
                             st.list.chara,
                             {&p->nameBox[0], &p->nameBox[1], &p->nameBox[2], &p->nameBoxB},
                             {&p->formBox[0], &p->formBox[1], &p->formBox[2], &p->formBoxB}};
    DcView_Rows(f1, rows);
    // A negative id means no fighter, and the captions are then not attached.
    if (st.status.chara >= 0) {
        const struct {
            const char *clip;
            TextBox *box;
        } caps[] = {{"mc_name_text_l", &p->nameBoxL},
                    {"mc_form_text_l", &p->formBoxL},
                    {"mc_name_text_r", &p->nameBoxR},
                    {"mc_form_text_r", &p->formBoxR}};
        for (const auto &c : caps) {
            const FlashRef r = Clip_Ref(nullptr, c.clip);
            TextBox_AttachLine(f1, &r, 0, 0, st.status.chara, c.box);
        }
    }
    Flash *shown = &p->flash[st.movie ? 1 : 0];
    DcView_Guide(shown, &p->blink, &p->talk, false);
    // Both clips share one scroll position. Only the first call moves it, so the strip advances
    // once per frame and does not jump when the shown clip changes.
    DcView_Cloud(&p->flash[0], &p->scroll, true);
    DcView_Cloud(&p->flash[1], &p->scroll, false);
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    // Issued before the clip, the windows and the dialog so that it lies behind them.
    if (p->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(p->bg), 0, 0, 128);
    Port_MenuFill(0);
    Flash_Draw(shown);
    MsgWin_Draw(0, 0, st.voiceLine);
    Dialog_Draw(1);
    Port_MenuPage(0);
}

// Runs the whole screen and returns only when the player has left it. The result is st.result, or
// 0 when the block or the resources could not be had.
int DcPass_Run(int section) {
    const GAddr a = Dc_Block(sizeof(DcPass), "password entry");
    if (!a) return 0;
    // Set before Init because Term frees the record through this address, even after a failed
    // start.
    gDcPass = GamePtr<DcPass>{a};
    DcPass *p = gDcPass.get();
    DcPassState &st = p->st;
    p->blink = static_cast<s32>(Dc_N().rand(32));
    DcPassText_Clear(&st.text);
    // Must be set before Init, which loads the face of this fighter. The -1 below means that no
    // extra row is scrolling.
    st.status.chara = 0;
    st.list.extra = -1;
    DcPassList_Refresh(&st.list);
    p->timer = 30;
    if (!Init(p, section)) {
        Dc_DataFault("password entry", section);
        Term(p, false);
        return 0;
    }
    st.voiceLine = -1;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(DcScreen, "password entry");
    ColorFade_StartIn(0, 0, 0, kDcFadeFrames);
    // Input is read after drawing, so a key press shows in the next frame. Both clips advance
    // every frame although only one is drawn, which keeps the hidden one up to date.
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        ColorFade_Update();
        Snd_Update();
        for (Flash &f : p->flash) Flash_Advance(&f);
        DcPass_Draw();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        File_Stub264D90();
        // While leaving, the loop goes on drawing for the fade but takes no input and loads no
        // faces.
        if (st.flags & kDcPassLeaving) {
            // The flag makes the fade start once; without it each frame would start it again and
            // the loop would not end.
            if (!(st.flags & kDcPassFading)) {
                st.flags |= kDcPassFading;
                ColorFade_StartOut(0, 0, 0, kDcFadeFrames);
            }
            if (!ColorFade_IsFadingOut()) break;
            Voice_FadeOutStep(0);
            Bgm_FadeOutStep();
            continue;
        }
        const DcPassPad pad = {Dc_Repeat(), Dc_Pressed(), gPad[0].gameHeld, gPad[0].status};
        DcPass_Input(&st, (p->flash[0].flags & kFlashInput) != 0, pad, p->flash[0].trig & 1, p->flash[1].trig & 1);
        // Comes after the input, so a fighter chosen in this frame has its picture requested at
        // once.
        UpdateFace(p);
    }
    // Copied out first because st lies in the block that Term frees.
    const int r = st.result;
    Term(p, true);
    Dma_ResetBuffers();
    return r;
}
