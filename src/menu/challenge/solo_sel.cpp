// The single-fighter pick: record, portrait loader, row chips, input, closing voice and drawing.
#include "menu/challenge/solo_sel.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/challenge/ub_team_sel.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/clip_draw.h"
#include "menu/core/costume_caption.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/select/char_sel.h"
#include "menu/select/item_panel.h"
#include "port/audio/ma_music.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/stream.h"

// Runs the pick of one fighter from a grid, through form and colour, to a spoken farewell.
// SoloSel_Run has SoloSel_Init build one heap record, gives the shared frame loop a table of small
// hooks that reach the record through gSoloSel, and reads the result before SoloSel_Term frees it.
// Input goes to the shared pick steps, which call back here to rebind the row chips, ask for a
// portrait or start the ending. A finished colour choice does not leave at once: endStep first
// carries the screen through the closing line, and only then are the decided and leaving flags
// set.
GamePtr<SoloSel> gSoloSel;

namespace {

// Resource entries of the section.
enum : int {
    kResTexA = 1,  // this port's choice: texture files of clips 0, 2 and 1 (past the chips)
    kResTexC = 2,
    kResTexB = 3,
    kResClipGrid = 11,
    kResClipPlates = 17,
    kResItemPanel = 22,
    kResMsgWin = 23,
    kResItemHelp = 24,
    kResMsgText = 25,
    kResSubtitles = 26,
    kResChips = 27,
    kResNames = 28,
    kResForms = 29,
    kResGrid = 30,
    kResClipMain = 31,
    kResBg = 32,
};
constexpr int kChipSlot = 0, kChipKeepSlot = 7;  // texB: seven row chips, then the previous row
// The last slot of texA stays out of the section's own textures, because the portrait steps
// rewrite it each time the picture changes.
constexpr int kPortraitSlot = kSoloTexA - 1;
constexpr int kGuideA = 1, kGuideB = 2;
constexpr int kMenuPage = 23;
constexpr s32 kGreetLine = 54, kBoardGreetLine = 22, kCloseLine = 55, kBoardCloseLine = 23, kBoardCloseLine102 = 24;
constexpr s32 kBoardSpecialFighter = 102;
constexpr f32 kAlphaStep = F32(0x3D99999A);  // 0.075 a frame
constexpr f32 kAlphaOne = F32(0x3F800000), kAlphaZero = F32(0x00000000), kDim = F32(0x3E99999A);  // 0.3

SoloSel *S() { return gSoloSel.get(); }

// Ids from kChrCellRandom to kChrCellFiller are refused along with those outside the table, so
// such a cell gets no portrait file lookup.
bool Fighter(s32 id) { return id >= 0 && id < kChrTblRows && !(id >= kChrCellRandom && id <= kChrCellFiller); }

// The portrait loader's file steps.
bool sRequested;
void RealCancel() { File_CancelRequests(); }
// A row that is no fighter gets size -1, which fails the same test as an empty or oversized file.
// sRequested then stays false, and the later steps treat the portrait as absent instead of waiting
// for it.
void RealRequest(s32 chara) {
    SoloSel *s = S();
    const int id = kSoloPortraitFile + chara;
    const int size = Fighter(chara) ? File_GetSize(id) : -1;
    // The size is tested before the read is queued, so a file larger than the imageFile buffer is
    // not requested at all.
    sRequested = size > 0 && size <= kSoloPortraitFileBytes && File_Request(id, s->imageFile, kSoloPortraitFileBytes);
}
// Without a request there is nothing to wait for, so this reports idle at once and the loader can
// go on.
int RealIdle() { return !sRequested || File_UpdateRequests(); }
// Unpacks from imageFile into imageRes and binds the first texture. If no read was requested or
// the unpacking gives nothing, the slot becomes 0, so the former fighter's picture does not stay
// bound.
void RealUnpack() {
    SoloSel *s = S();
    const GAddr pic = sRequested ? CharSel_UnpackPicture(s->imageFile, kSoloPortraitFileBytes, s->imageRes,
                                                         kSoloPortraitResBytes)
                                 : 0;
    s->texA[kPortraitSlot] = pic ? MenuPack_TexEntry(pic, 0) : 0;
}
// Init reads the first portrait at once.
void LoadNow(SoloSel *s) {
    const int id = kSoloPortraitFile + s->state.image;
    const int size = Fighter(s->state.image) ? File_GetSize(id) : -1;
    // The same size limits as in RealRequest apply, but the read is finished when the call
    // returns, so RealUnpack can follow directly. sRequested is shared with the stepwise loader
    // and tells RealUnpack whether the buffer holds a file.
    sRequested = size > 0 && size <= kSoloPortraitFileBytes && File_LoadSync(id, s->imageFile, kSoloPortraitFileBytes);
    RealUnpack();
}
void RealDrop() { S()->texA[kPortraitSlot] = 0; }
const UbPortraitNeighbours kRealPortrait = {RealCancel, RealRequest, RealIdle, RealUnpack, RealDrop};
// A copy and not a direct use of the constant table, so that tests can put their own file steps in
// its place.
UbPortraitNeighbours sPortrait = kRealPortrait;

// Gives 0, meaning no chip, for an id outside the table or a picture that is not there. Chip files
// are numbered one above the ids: id 4 uses texture file 5.
GAddr ChipPicture(const SoloSel *s, s32 id) {
    if (!s->chips || id < 0 || id >= kChrTblRows) return 0;
    const GAddr file = MenuPack_TexFile(s->chips, id + 1);
    return file ? MenuPack_TexEntry(file, 0) : 0;
}

// Moves the shown row to the previous-row slots and binds the new one, keeping ids and textures in
// step so that both rows can be on screen while the grid moves.
void BindRow(SoloSel *s, const s32 *ids) {
    for (int i = 0; i < kChrGridCols; i++) {
        s->state.prevRowChara[i] = s->state.rowChara[i];
        // This has to come before the slot is overwritten below. Column 2, for example, goes from
        // slot 2 to slot 9.
        s->texB[kChipKeepSlot + i] = s->texB[kChipSlot + i];
        s->state.rowChara[i] = ids[i];
        s->texB[kChipSlot + i] = ChipPicture(s, ids[i]);
    }
}

bool Board() { return (S()->flags & kSoloBoardPick) != 0; }

// Besides starting the voice it keeps the line and the talker, which SoloSel_Draw uses later to
// pass on the current line and to choose which guide talks.
void Say(SoloSel *s, s32 line, s32 talker) {
    s->voiceLine = line;
    s->talker = talker;
    Ub_Sn().voice(s->subtitles, line);
}

// Hooks of the shared input steps.
void HRowGrid(void *) { SoloSel_SwapRowTex(); }
void HRowForms(void *) { SoloSel_SetRowTex(); }
void HImage(void *) { SoloSel_ChangeImage(); }
// The return value tells the shared input steps where to go next: a fighter with forms goes to the
// form pick, any other straight to customising. The two cases also sound different.
s32 HGridConfirm(void *, s32, s32 hasForms) {
    Ub_Sn().playSe(hasForms ? 2 : 1, hasForms ? 41 : kUbSeConfirm);
    return hasForms ? kUbPickForms : kUbPickCustom;
}
s32 HFormConfirm(void *, s32) {
    Ub_Sn().playSe(1, kUbSeConfirm);
    return kUbPickCustom;
}
// Going back sets the decided flag without the leaving flag or a timer, and it is the one place
// that turns the result to 0.
void HGridBack(void *) {
    SoloSel *s = S();
    s->result = 0;
    s->flags |= kUbFlagDecided;
    Ub_Sn().fadeOut();
    Ub_Sn().playSe(1, kUbSeBack);
}
void HColorDone(void *) {
    SoloSel *s = S();
    UbPick_ClipGoto(&s->state, &s->flash[1], kUbClipChip, "fl_off_start");
    Ub_Sn().gotoLabel(&s->flash[1], "fl_out");
    // From here LPending reports true until SoloSel_UpdateEnd has gone through its steps and set
    // this back to 0.
    s->endStep = 1;
}

// The fields are filled by position, so the order here must follow the declaration of UbPickHooks.
UbPickHooks Hooks(SoloSel *s) {
    return {nullptr, &s->flash[1], &s->flash[2], s->grid, s->gridCount, s->rows, HRowGrid, HRowForms, HImage,
            HGridConfirm, HFormConfirm, HGridBack, HColorDone};
}

// Screen loop hooks.
void LUpdate(void *) { SoloSel_Update(); }
void LVoice(void *) { SoloSel_UpdateEnd(); }
void LDraw(void *) { SoloSel_Draw(); }
void LInput(void *) { SoloSel_Input(&S()->result); }
bool LPending(void *) { return S()->endStep != 0; }
// The pick lives in the record's own entry until this hook copies it to the first team slot, so
// backing out leaves a valid earlier pick as it was unless the loop calls this.
void LDecided(void *) {
    if (UbMember *team = Ub_Team()) team[0] = S()->state.entry;
}
// The record's buffers are freed on leaving, so the loop must not end while a portrait read may
// still be filling one of them.
bool LMayLeave(void *) { return UbPortrait_Idle(&S()->portrait); }


}  // namespace

int SoloSel_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(SoloSel), 32, 0, kHeapAny);
    if (!a) return 0;
    // The zeroes matter later: SoloSel_Term tells by a zero handle or clip root what was not
    // created.
    std::memset(Port_Ptr<SoloSel>(a), 0, sizeof(SoloSel));
    // Published this early because the helpers called below, and SoloSel_Term on failure, find the
    // record through the global.
    gSoloSel = GamePtr<SoloSel>{a};
    SoloSel *s = S();
    // Success is the default; only HGridBack changes it.
    s->result = 1;
    s->voiceLine = -1;
    s->imageAlpha = kAlphaZero;
    const s32 mode = gProgress ? gProgress->mode : 0;
    if (mode == kUbBoardPickMode) s->flags |= kSoloBoardPick;
    s->state.customCount = UbPick_CustomCount(mode);

    s->res = UbSection_Unpack(section, &s->pack);
    const GAddr texA = MenuPack_TexFile(s->res, kResTexA), texC = MenuPack_TexFile(s->res, kResTexC),
                texB = MenuPack_TexFile(s->res, kResTexB);
    for (int k = 0; k < kPortraitSlot; k++) s->texA[k] = MenuPack_TexEntry(texA, k);
    for (int k = 0; k < kSoloTexC; k++) s->texC[k] = MenuPack_TexEntry(texC, k);
    // The first two rows of slots belong to the current and previous chips. With seven columns,
    // entry 0 of the file therefore lands in slot 14.
    for (int k = 2 * kChrGridCols; k < kSoloTexB; k++) s->texB[k] = MenuPack_TexEntry(texB, k - 2 * kChrGridCols);
    s->bg = MenuPack_TexFile(s->res, kResBg);
    s->chips = MenuPack_Entry(s->res, kResChips);
    s->nameText = MenuPack_Entry(s->res, kResNames);
    s->formText = MenuPack_Entry(s->res, kResForms);
    s->msgText = MenuPack_Entry(s->res, kResMsgText);
    s->subtitles = MenuPack_Entry(s->res, kResSubtitles);

    const GAddr gridSrc = MenuPack_Entry(s->res, kResGrid);
    static ChrGridCell source[kUbGridCells];
    // The reader is given the number of bytes from the table's start, so it can bound its reading.
    // A missing table gives 0 cells, which fails the check further down.
    const s32 n = gridSrc ? UbGrid_Read(Port_Ptr<u8>(gridSrc), MenuPack_BytesFrom(gridSrc), source) : 0;
    if (n > 0) ChrGrid_Build(&s->gridCount, s->grid, n, source, nullptr, nullptr);

    const int clipEntry[3] = {kResClipMain, kResClipGrid, kResClipPlates};
    GAddr *clipTex[3] = {s->texA, s->texB, s->texC};
    bool clips = true;
    for (int k = 0; k < 3; k++) {
        const GAddr clip = MenuPack_Entry(s->res, clipEntry[k]);
        if (clip) Flash_Create(&s->flash[k], clip, Port_Addr(clipTex[k]));
        // All three clips are tried even after one has failed; the flag stays true only if each
        // has an entry and a root.
        clips = clips && clip && s->flash[k].root;
    }
    if (!clips || s->gridCount <= 0 || !s->msgText) {
        Ub_DataFault("single pick", section);
        SoloSel_Term();
        return 0;
    }
    for (Flash &f : s->flash) Flash_Play(&f, 1);
    // Rounds up so that a part-filled last row counts: 15 cells in seven columns make 2 full rows
    // and 1 more, so 3.
    s->rows = s->gridCount / kChrGridCols + (s->gridCount % kChrGridCols ? 1 : 0);

    UbMember *team = Ub_Team();
    if (team) s->state.entry = team[0];
    // When the entry is reported as cleared, the team slot is blanked as well, so the record and
    // the shared progress agree.
    if (UbPick_ClearStale(&s->state.entry, s->grid, s->gridCount) && team) team[0] = UbMember{};
    // Needs both the grid and the entry, so it comes after them. On this first call the
    // previous-row slots just receive the zeroes of the new record.
    SoloSel_SwapRowTex();
    s->state.image = UbPick_Chara(&s->state);
    // The first portrait is read at once.
    s->imageFile = Heap_Alloc(kSoloPortraitFileBytes, 64, 0, kHeapAny);
    s->imageRes = Heap_Alloc(kSoloPortraitResBytes, 64, 0, kHeapAny);
    s->portrait.chara = s->state.image;
    LoadNow(s);
    // Set by hand to the state of a finished load, since LoadNow went round the stepwise loader.
    // The first update can then begin the fade-in.
    s->portrait.flags |= kUbPortraitLoaded;
    s->portrait.state = kUbLoadIdle;

    UbGuides_Init(&s->guides);
    ItemPanel_Init(MenuPack_Entry(s->res, kResItemPanel), 0);
    MsgWin_Init(MenuPack_Entry(s->res, kResMsgWin), s->msgText, 1);
    MsgWin_Open();
    ItemHelp_Init(MenuPack_Entry(s->res, kResItemHelp));
    TextBox_Init(&s->box[0], s->nameText, 1);
    TextBox_Init(&s->box[1], s->formText, 3);
    return 1;
}

void SoloSel_Term() {
    SoloSel *s = S();
    if (!s) return;
    if (s->flash[0].root && s->flash[1].root && s->flash[2].root) {
        ItemHelp_Term();
        MsgWin_Term();
        ItemPanel_Term(0);
    }
    // Runs over clips that may be only partly created, as after a failed Init; those without a
    // root are skipped.
    for (Flash &f : s->flash)
        if (f.root) Flash_Destroy(&f);
    if (s->imageRes) Heap_Free(s->imageRes);
    if (s->imageFile) Heap_Free(s->imageFile);
    if (s->res) Heap_Free(s->res);
    // The record goes last because the frees above read their handles from it. Clearing the global
    // makes a second call return at once.
    Heap_Free(Port_Addr(s));
    gSoloSel = GamePtr<SoloSel>();
}

void SoloSel_SwapRowTex() {
    SoloSel *s = S();
    s32 ids[kChrGridCols];
    UbPick_RowChips(&s->state, s->grid, s->gridCount, ids);
    BindRow(s, ids);
}

// The counterpart of SoloSel_SwapRowTex for the form pick: the same slots are filled, but with the
// chips of the fighter's forms.
void SoloSel_SetRowTex() {
    SoloSel *s = S();
    s32 ids[kChrGridCols];
    UbPick_FormChips(&s->state, s->grid, s->gridCount, ids);
    BindRow(s, ids);
}

void SoloSel_ClipGoto(Flash *clip, s32 kind, const char *label) { UbPick_ClipGoto(&S()->state, clip, kind, label); }

// Only notes the wanted fighter and marks the change; the file work is spread over later frames by
// SoloSel_UpdateImage.
void SoloSel_ChangeImage() {
    SoloSel *s = S();
    s->portrait.chara = s->state.image;
    UbPortrait_Change(&s->portrait);
}

void SoloSel_UpdateImage() { UbPortrait_Step(&S()->portrait, &sPortrait); }

void SoloSel_Update() {
    SoloSel *s = S();
    SoloSel_UpdateImage();
    for (Flash &f : s->flash) Flash_Advance(&f);
    ItemPanel_Update(0);
    if (s->flash[1].trig & 0x1) s->state.rowAnim = 0;
    // The greeting waits for the screen to be ready, and kSoloGreeted keeps it from starting again
    // on the next frame.
    if ((s->flags & kUbFlagReady) && !(s->flags & kSoloGreeted)) {
        s->flags |= kSoloGreeted;
        if (Board()) Say(s, kBoardGreetLine, 1);
        else Say(s, kGreetLine, 0);
    }
    if (s->portrait.flags & kUbPortraitLoaded) {
        // The portrait fades in over 14 frames: 13 steps reach 0.975, and the 14th would give 1.05
        // and is cut to 1.
        s->imageAlpha += kAlphaStep;
        if (s->imageAlpha > kAlphaOne) s->imageAlpha = kAlphaOne;
    } else {
        // Held at zero while no portrait is loaded, so that the next one fades in from nothing.
        s->imageAlpha = kAlphaZero;
    }
}

// Runs one step of the ending per call: 1 starts the closing line, 2 waits until it ends or is
// skipped with confirm, 3 sets the flags that let the loop leave. At 0 it does nothing.
void SoloSel_UpdateEnd() {
    SoloSel *s = S();
    switch (s->endStep) {
    case 1:
        if (Board()) Say(s, s->state.image == kBoardSpecialFighter ? kBoardCloseLine102 : kBoardCloseLine, 1);
        else Say(s, kCloseLine, 0);
        s->endStep = 2;
        break;
    case 2:
        if (gPad[0].gamePressed & kUbConfirm) {
            Ub_Sn().playSe(1, kUbSeConfirm);
            Ub_Sn().voiceStop();
            s->endStep = 3;
        } else if (Ub_Sn().voiceStat() == kUbVoiceEnded) {
            s->endStep = 3;
        }
        break;
    case 3:
        // The flags and the timer are set together, and clearing endStep in the same step ends the
        // pending state.
        s->flags |= kUbFlagDecided | kUbFlagLeaving | kSoloDecided;
        s->timer = kUbDecideFrames;
        s->endStep = 0;
        if (Port_EnvOn(Sw::RenderTest))
            TEST_LINE(ChallengePickChose, static_cast<int>(s->state.entry.chara), static_cast<int>(s->state.entry.color),
                      static_cast<int>(s->state.entry.plate));
        break;
    default: break;
    }
}

void SoloSel_Input(s32 *) {
    SoloSel *s = S();
    if (!s || !(s->flash[0].flags & kFlashInput) || (s->flags & kUbFlagDecided)) return;
    // The first call that gets this far only lights the chip under the cursor. Buttons pressed in
    // that frame are dropped.
    if (!(s->flags & kUbFlagFirstInput)) {
        s->flags |= kUbFlagFirstInput;
        SoloSel_ClipGoto(&s->flash[1], kUbClipChip, "fl_on_start");
        return;
    }
    const UbPickHooks h = Hooks(s);
    UbPick_Input(&s->state, &h, gPad[0].gamePressed, gPad[0].gameRepeat);
}

void SoloSel_Draw() {
    SoloSel *s = S();
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (s->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(s->bg), 0, 0, 128);
    Port_MenuFill(0);
    Flash *main = &s->flash[0], *grid = &s->flash[1], *plates = &s->flash[2];
    UbGuides_Draw(main, &s->guides, 0, kGuideA, s->talker == 0);
    UbGuides_Draw(main, &s->guides, 1, kGuideB, s->talker == 1);
    Clip_Use(main);
    Clip_Alpha("mc_single_chara_l", s->imageAlpha);
    const FlashRef name = Clip_Ref(nullptr, "mc_name_text_l"), form = Clip_Ref(nullptr, "mc_form_text_l");
    // The fighter's id doubles as the line number in both text tables, so an id outside the table
    // attaches no text.
    if (s->state.image >= 0 && s->state.image < kChrTblRows) {
        TextBox_AttachLine(main, &name, 0, 0, s->state.image, &s->box[0]);
        TextBox_AttachLine(main, &form, 0, 0, s->state.image, &s->box[1]);
    }
    UbPick_DrawPlates(plates, s->state.customCount, s->state.entry.color, s->state.colorCount);
    KrvCostume_FixArrows(plates);
    Clip_Use(grid);
    // Scroll arrows make sense only with at least two rows, and not while the row shows forms
    // instead of grid cells.
    const bool arrows = s->rows >= 2 && !(s->state.flags & kUbPickForm);
    Clip_Show("mc_yajirusi_up", arrows);
    Clip_Show("mc_yajirusi_down", arrows);
    UbPick_DrawTail(s->flash, static_cast<int>(std::size(s->flash)), s->texA[kPortraitSlot], s->voiceLine, s->state.helpItem);
}

int SoloSel_Run(int section) {
    const int track = PortSongs_SelectorTrack(nullptr, 0);
    Bgm_Play(Bgm_FileOf(track));
    // Init has already released what it built, so nothing is left to close here.
    if (!SoloSel_Init(section)) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengePickOpened, "single");
    SoloSel *s = S();
    const UbScreenHooks h = {nullptr, LUpdate, LVoice, LDraw, LInput, LPending, LDecided, LMayLeave,
                             &s->flash[0], &s->flags, &s->timer};
    UbScreen_Loop(&h);
    // Must be read before SoloSel_Term, which frees the record.
    const int r = S()->result;
    SoloSel_Term();
    Dma_ResetBuffers();
    return r;
}

// Builds a record from a given grid with no section, clips or portrait buffers, so the input steps
// can run on plain data.
void SoloSel_UseForTest(const ChrGridCell *grid, s32 count, s32 mode) {
    const GAddr a = Heap_Alloc(sizeof(SoloSel), 32, 0, kHeapAny);
    std::memset(Port_Ptr<SoloSel>(a), 0, sizeof(SoloSel));
    gSoloSel = GamePtr<SoloSel>{a};
    SoloSel *s = S();
    s->result = 1;
    s->voiceLine = -1;
    if (mode == kUbBoardPickMode) s->flags |= kSoloBoardPick;
    s->state.customCount = UbPick_CustomCount(mode);
    // Kept between 0 and the room in the record, because the copy below trusts this count.
    s->gridCount = count < 0 ? 0 : (count > kSoloGridRoom ? kSoloGridRoom : count);
    std::memcpy(s->grid, grid, s->gridCount * sizeof(ChrGridCell));
    s->rows = s->gridCount / kChrGridCols + (s->gridCount % kChrGridCols ? 1 : 0);
    // Together with the clip flag below this opens the gates in SoloSel_Input, so the first press
    // of a test already counts.
    s->flags |= kUbFlagFirstInput;
    s->flash[0].flags = kFlashInput;
    if (UbMember *team = Ub_Team()) s->state.entry = team[0];
    if (UbPick_ClearStale(&s->state.entry, s->grid, s->gridCount))
        if (UbMember *team = Ub_Team()) team[0] = UbMember{};
    SoloSel_SwapRowTex();
    s->state.image = UbPick_Chara(&s->state);
    s->portrait.state = kUbLoadIdle;
    s->portrait.flags = kUbPortraitLoaded;
}

// Puts the real file steps back too, so that one test's replacements do not reach the next.
void SoloSel_ResetForTest() {
    gSoloSel = GamePtr<SoloSel>();
    sPortrait = kRealPortrait;
}

// The table is copied, so the caller's need not outlive the call; null brings back the real steps.
void SoloSel_SetPortraitNeighboursForTest(const UbPortraitNeighbours *n) { sPortrait = n ? *n : kRealPortrait; }
