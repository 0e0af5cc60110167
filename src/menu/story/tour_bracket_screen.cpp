// The tournament bracket screen: the bracket picture with its seventeen entrants, panning, the
// versus and win animations, the portraits of each match, the hand-over of a battle and the save
// after the prizes; and the tournament background the entry select shares.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/select/char_sel.h"
#include "menu/story/tour_screen.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Bracket_Init points this at one zeroed block and Bracket_Term clears it again. The script hooks
// below test it for null, so a call that comes with no bracket open does nothing or reports that
// the wait is over.
GamePtr<BracketScreen> gBracket;
GamePtr<TourBg> gTourBg;

namespace {

constexpr int kMenuPage = 21, kBgPage = 22;
constexpr int kBracketFile = 6;  // + kind, from the base file
constexpr int kBgFile = 969;     // + kind
// Resource entries of a bracket archive (this port's layout).
enum : int {
    kResClip = 1,  // clips 0..5 at 1..6
    kResTexTree = 7,
    kResTexTitle = 8,
    kResTexGuide = 9,
    kResTexMove = 10,
    kResTexVs = 11,
    kResMsgWin = 12,
    kResDialog = 13,
    kResGetWin = 14,
    kResMsgText = 15,
    kResSubtitles = 16,
    kResNames = 17,
    kResForms = 18,
    kResChips = 19,
    kResTables = 20,
};
// Background file entries.
enum : int { kBgClip = 1, kBgPicture = 2, kBgTex = 3 };
// These numbers index the flash array, the archive entries counted from kResClip and the clipTex
// list in Bracket_Init, so all three must keep the same order. The panel clip takes its textures
// from texVs, while the versus and win clips use texMoveA and texMoveB.
enum : int { kClipTree = 0, kClipVs = 1, kClipWin = 2, kClipGuide = 3, kClipPanel = 4, kClipTitle = 5 };
// Entrant 0 stands apart in slot 6 and entrants 1 to 16 fill slots 9 to 24. Bracket_SetChipTex
// overwrites these slots after the archive's own textures have been loaded.
constexpr int kChipFirst = 6, kChipOthers = 9;  // texTree slots of entrant 0, then entrants 1..16
constexpr int kJingle = 337, kJingleOriginal = 68554;
constexpr int kMusic[kTourKinds] = {2089, 2154, 2084, 2154, 2255};
constexpr int kMusicOriginal[kTourKinds] = {68393, 68376, 68388, 68376, 68376};
constexpr int kVsSe = 58;
constexpr s32 kSlideEnd = 512, kSlideFrames = 30;
constexpr f32 kKnockedOut = F32(0x3F19999A);  // 0.6
constexpr f32 kBright = F32(0x3F800000);
constexpr u32 kHeldLeft = 0x1, kHeldRight = 0x2;
constexpr s32 kBrkLeaving = 0x2;  // of the decided bits: the leave timer runs

BracketScreen *B() { return gBracket.get(); }
SaveData *Save() { return gSaveData.get(); }
// Ids from kChrCellRandom to kChrCellFiller lie inside the table range but are not fighters, so no
// portrait file is looked up for them.
bool Fighter(s32 id) { return id >= 0 && id < kChrTblRows && !(id >= kChrCellRandom && id <= kChrCellFiller); }

// ---- portrait files ----
bool sQueued[2];
// Queues the portrait read for one side. The size is checked against the fixed buffer first, and a
// missing, empty or oversized file leaves sQueued false, which makes RUnpack give that side no
// portrait.
int RRequest(int slot, s32 chara) {
    BracketScreen *s = B();
    const int id = kBrkPortraitFile + chara;
    const int size = Fighter(chara) ? File_GetSize(id) : -1;
    sQueued[slot] = size > 0 && size <= kBrkPortraitFileBytes &&
                    File_Request(id, s->imageFile[slot], kBrkPortraitFileBytes);
    return sQueued[slot] ? 1 : 0;
}
int RIdle() { return File_UpdateRequests(); }
// Relies on sQueued for this slot, written by RRequest or by Bracket_LoadImages, so one of them
// must have run for the current match. The picture is unpacked into imageRes, and portrait then
// holds its first texture or 0.
void RUnpack(int slot) {
    BracketScreen *s = B();
    const GAddr pic = sQueued[slot] ? CharSel_UnpackPicture(s->imageFile[slot], kBrkPortraitFileBytes,
                                                            s->imageRes[slot], kBrkPortraitBytes)
                                    : 0;
    s->portrait[slot] = pic ? MenuPack_TexEntry(pic, 0) : 0;
}
// The loader reaches the files through this table, so Bracket_SetFilesForTest can swap in another
// set; passing null there restores this one.
const BracketFiles kRealFiles = {RRequest, RIdle, RUnpack};
BracketFiles sF = kRealFiles;

// ---- the script's neighbours ----
void RLine(s32 line) {
    BracketScreen *s = B();
    if (!s) return;
    Voice_PlayWithSubtitle(s->subtitles, kTourVoiceBase, line);
    Bracket_SetTalker(line, &s->pose, &s->talker);
}
// With no bracket open the answer is 1, so a script waiting for a voice does not wait forever.
int REnded() { return B() ? Voice_GetStat(0) == kTourVoiceEnded : 1; }
void RStop() {
    if (B()) Voice_StopWithLip();
}
void RSe(int bank, int n) {
    if (B()) Snd_PlaySe(bank, n);
}
// A null label rewinds the clip to its start, otherwise it jumps to the label; both ways the clip
// then plays. Clip numbers outside the array are ignored.
void RClip(int clip, const char *label) {
    BracketScreen *s = B();
    if (!s || clip < 0 || clip >= kBrkClips) return;
    Flash *f = &s->flash[clip];
    if (label) {
        Clip_GotoLabel(f, label);
    } else {
        Flash_Reset(f, 1);
    }
    Flash_Play(f, 1);
}
// With no bracket open this counts as ready, but a clip number out of range on an open bracket is
// never ready.
int RReady(int clip) {
    BracketScreen *s = B();
    return !s || (clip >= 0 && clip < kBrkClips && (s->flash[clip].flags & kFlashInput));
}
int REndedClip(int clip) {
    BracketScreen *s = B();
    return !s || (clip >= 0 && clip < kBrkClips && (s->flash[clip].flags & kFlashEnd));
}
void RMsgWin(int open) {
    if (!B()) return;
    if (open) MsgWin_Open();
    else MsgWin_Close();
}
// Operation 2 closes the window and needs no contents. The others set the prize first, then 0
// opens the window and any other value moves an open one on to the next prize.
void RGetWin(int op, s32 kind, s32 value) {
    if (!B()) return;
    if (op == 2) {
        GetWin_Close();
        return;
    }
    GetWin_Setup(kind, value);
    if (op == 0) GetWin_Open();
    else GetWin_Next();
}
int RGetWinAnimating() { return B() ? GetWin_IsAnimating() : 1; }
void RSave() {
    if (B()) McFlow_Start(kMcFlowSave);
}
u32 RRand() { return Port_Rand(); }
const BracketSeqHooks kReal = {RLine,   REnded,  RStop,           RSe,   RClip, RReady, REndedClip,
                               RMsgWin, RGetWin, RGetWinAnimating, RSave, RRand};

void OnSaveDone(s32) {
    if (BracketScreen *s = B()) Bracket_OnSaveDone(&s->model);
}

// The zero fill matters: Bracket_Term and TourBg_Term decide what to release by testing roots and
// addresses for zero, so a half-built block can be torn down.
GAddr Block(u32 size, int align) {
    const GAddr a = Heap_Alloc(size, align, 0, kHeapAny);
    if (a) std::memset(Port_Ptr<u8>(a), 0, size);
    return a;
}

// Chip files are stored one entry after the character id, so character 0 reads entry 1. A missing
// archive, an id outside the table or an empty entry gives 0.
GAddr ChipPicture(const BracketScreen *s, s32 id) {
    if (!s->chips || id < 0 || id >= kChrTblRows) return 0;
    const GAddr file = MenuPack_TexFile(s->chips, id + 1);
    return file ? MenuPack_TexEntry(file, 0) : 0;
}

// A match number out of range falls back to match 0, so callers can use the reference without a
// check.
const TourMatch &Cur(const BracketScreen *s) {
    const s32 m = s->model.match >= 0 && s->model.match < kTourMatches ? s->model.match : 0;
    return s->model.matches[m];
}
BrkEntrant &Ent(BracketScreen *s, int slot) { return s->model.ents[Cur(s).ent[slot] % kTourEntrants]; }

void Music(int kind) {
    Bgm_Play(gPortVariant ? kMusic[kind] : kMusicOriginal[kind]);
}

// Reports the fault and then frees the whole screen, so the caller must return at once and not
// touch its BracketScreen pointer again.
void Fault(int section) {
    Tour_DataFault("bracket", section);
    Bracket_Term();
}

// Handed to Bracket_LoaderStep as a callback, which is why it takes a model it does not use.
void Unpack(BracketModel *) {
    sF.unpack(0);
    sF.unpack(1);
}

// The view of the current match and the clip offsets (the bracket and the animation).
void FocusMatch(BracketScreen *s) {
    // The scroll is the negated view position: a view at 200 gives a scroll of -200, moving the
    // tree left. Marking both entrants kEntInAnim hides their chips on the tree, and the same two
    // pictures go into slots 0 and 1 of both animation texture lists.
    BracketModel &b = s->model;
    b.scroll = f32::fromInt(-Bracket_GetViewX(Cur(s).view));
    Flash_SetOffset(&s->flash[kClipTree], b.scroll.toInt(), 0);
    for (int slot = 0; slot < 2; slot++) Ent(s, slot).flags |= kEntInAnim;
    s->texMoveA[0] = s->texMoveB[0] = ChipPicture(s, Ent(s, 0).chara);
    s->texMoveA[1] = s->texMoveB[1] = ChipPicture(s, Ent(s, 1).chara);
}

// The bracket over the session: a new tournament or the one a battle came back to.
void OpenModel(const BracketTables *tbl) {
    // Needs s->chips to be set already, because the last step looks up the entrants' chip pictures
    // there. Bracket_Begin must come before that step, as it fills in the entrants.
    BracketScreen *s = B();
    BracketModel &b = s->model;
    b.tbl = *tbl;
    // The visible grid: locked fighters show as such and the draws skip them.
    ChrGrid_Build(&s->gridCount, s->gridBuf, tbl->gridCount, tbl->grid, nullptr, nullptr);
    // From here the model's grid points into the screen's own buffer, so it is valid only as long
    // as the screen.
    b.tbl.grid = s->gridBuf;
    b.tbl.gridCount = s->gridCount;
    const BattleResult *r = BattleResult_GetPtr();
    const f32 health[2] = {r ? r->health[0] : F32(0), r ? r->health[1] : F32(0)};
    const s32 winner = r ? r->winner : 0;
    s32 *flags = Progress_FlagWord();
    // Stands in for the progress flags when there are none, so the model always has a word to
    // write to; what it writes there is dropped.
    s32 none = 0;
    Bracket_Begin(&b, Tour_Session(), flags ? flags : &none, winner, health);
    // Bracket_Run takes a nonzero result as a battle to set up, so this is the outcome unless the
    // model changes it.
    b.result = 1;
    b.voiceLine = -1;
    Bracket_SetChipTex();
}

}  // namespace

const BracketSeqHooks &Bracket_RealSeqHooks() { return kReal; }
BracketScreen *Bracket_Get() { return B(); }
void Bracket_SetFilesForTest(const BracketFiles *f) { sF = f ? *f : kRealFiles; }

// ---- tournament background ----

TourBg *TourBg_Get() { return gTourBg.get(); }

// The values are raw float bits. Kinds 0 and 2 are negative and kind 4 is positive, so its clouds
// drift the other way; the remaining kinds return 0 and TourBg_Draw skips the scrolling.
f32 TourBg_CloudStep(int kind) {
    switch (kind) {
    case 0: return F32(0xBE11A2B3);
    case 2: return F32(0xBE2EC33E);
    case 4: return F32(0x3E1EE009);
    default: return F32(0);
    }
}

// Returns 1 with the clip playing, or 0 with everything it allocated released. The packed file
// stays with the caller: only the unpacked copy is freed by TourBg_Term. When extra is given it
// must hold kTourBgExtra textures.
int TourBg_Init(GAddr file, int kind, const GAddr *extra) {
    const GAddr a = Block(sizeof(TourBg), 32);
    if (!a) return 0;
    gTourBg = GamePtr<TourBg>{a};
    TourBg *t = gTourBg.get();
    t->kind = kind;
    t->res = file ? Sprite_Unpack(file, 0, 0, nullptr) : 0;
    const GAddr clip = MenuPack_Entry(t->res, kBgClip);
    t->bg = MenuPack_TexFile(t->res, kBgPicture);
    const GAddr tex = MenuPack_TexFile(t->res, kBgTex);
    // The extra cells take the last slots.
    const int own = extra ? kTourBgTex - kTourBgExtra : kTourBgTex;
    for (int k = 0; k < own; k++) t->tex[k] = MenuPack_TexEntry(tex, k);
    if (extra)
        for (int k = 0; k < kTourBgExtra; k++) t->tex[own + k] = extra[k];
    if (clip) Flash_Create(t->flash, clip, Port_Addr(t->tex));
    if (!clip || !t->flash->root || !t->bg) {
        TourBg_Term();
        return 0;
    }
    Flash_Play(t->flash, 1);
    return 1;
}

// The clip was created from data inside res, so it is destroyed before res is freed. Calling this
// with no background open does nothing.
void TourBg_Term() {
    TourBg *t = gTourBg.get();
    if (!t) return;
    if (t->flash->root) Flash_Destroy(t->flash);
    if (t->res) Heap_Free(t->res);
    Heap_Free(Port_Addr(t));
    gTourBg = GamePtr<TourBg>();
}

void TourBg_Draw() {
    TourBg *t = gTourBg.get();
    if (!t) return;
    Flash_Advance(t->flash);
    Port_MenuPage(kBgPage);
    Port_MenuFill(1);
    if (t->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(t->bg), 0, 0, 128);
    Port_MenuFill(0);
    const f32 step = TourBg_CloudStep(t->kind);
    if (step != F32(0)) {
        Clip_Use(t->flash);
        const FlashRef cloud = Clip_Ref(nullptr, "mc_bg_move_obj_kumo");
        const FlashUv cell = {0, 0, 512, 256, 0};
        FlashAnim_Scroll(t->flash, &cloud, &cell, &t->scroll, nullptr, step, F32(0));
    }
    Flash_Draw(t->flash);
    Port_MenuPage(0);
}

// ---- the bracket ----

int Bracket_Init() {
    // Returns 0 if the block can't be allocated or an archive is unusable; Fault has then already
    // freed whatever was loaded.
    const GAddr a = Block(sizeof(BracketScreen), 32);
    if (!a) return 0;
    gBracket = GamePtr<BracketScreen>{a};
    BracketScreen *s = B();
    TourSession *t = Tour_Session();
    Tour_BoundSession(t);
    const int kind = t->tour;
    s32 *flags = Progress_FlagWord();
    // An open tournament in the progress flags means a battle has just been fought. That choice
    // selects the opening clips, the sound, the portrait loading and, in Bracket_UpdateGates,
    // whether a win animation plays before input.
    s->resumed = flags && (*flags & kProgressTourOpen) ? 1 : 0;
    const int fileId = Progress_BaseFile() + kBracketFile + kind;
    s->file = File_GetSize(fileId) > 0 ? File_LoadSync(fileId, 0, 0) : 0;
    s->res = s->file ? Sprite_Unpack(s->file, 0, 0, nullptr) : 0;
    const GAddr tables = MenuPack_Entry(s->res, kResTables);
    s->msgText = MenuPack_Entry(s->res, kResMsgText);
    BracketTables tbl = {};
    if (!s->res || !s->msgText || !tables ||
        !Bracket_ReadTables(Port_Ptr<const u8>(tables), MenuPack_BytesFrom(tables), &tbl)) {
        Fault(fileId);
        return 0;
    }
    // Listed in the order of the kClip numbers, since the loop below pairs entry c with clip c.
    GAddr *clipTex[kBrkClips] = {s->texTree, s->texMoveA, s->texMoveB, s->texGuide, s->texVs, s->texTitle};
    const struct {
        GAddr *slots;
        int count, entry, first;
    } texFiles[] = {{s->texTree, kBrkTexTree, kResTexTree, 0},   {s->texTitle, kBrkTexTitle, kResTexTitle, 0},
                    {s->texGuide, kBrkTexGuide, kResTexGuide, 0}, {s->texMoveA, kBrkTexMove, kResTexMove, 2},
                    {s->texMoveB, kBrkTexMove, kResTexMove, 2},   {s->texVs, kBrkTexVs, kResTexVs, 2}};
    for (const auto &f : texFiles) {
        const GAddr file = MenuPack_TexFile(s->res, f.entry);
        // Lists with first = 2 keep slots 0 and 1 free for the two entrants' pictures, so slot 2
        // takes entry 0 of the file, slot 3 takes entry 1, and so on.
        for (int k = f.first; k < f.count; k++) f.slots[k] = MenuPack_TexEntry(file, k - f.first);
    }
    bool clips = true;
    for (int c = 0; c < kBrkClips; c++) {
        const GAddr clip = MenuPack_Entry(s->res, kResClip + c);
        if (clip) Flash_Create(&s->flash[c], clip, Port_Addr(clipTex[c]));
        clips = clips && clip && s->flash[c].root;
    }
    const int bgId = kBgFile + kind;
    s->bgFile = File_GetSize(bgId) > 0 ? File_LoadSync(bgId, 0, 0) : 0;
    // The last kTourBgExtra slots of texTree are passed on as the background's extra textures, so
    // texTree has to be filled before this call.
    if (!clips || !s->bgFile || !TourBg_Init(s->bgFile, kind, &s->texTree[static_cast<int>(kBrkTexTree) - static_cast<int>(kTourBgExtra)])) {
        Fault(clips ? bgId : fileId);
        return 0;
    }
    Flash_Play(&s->flash[kClipTitle], 1);
    if (s->resumed) {
        Clip_GotoLabel(&s->flash[kClipTitle], "fl_title_in");
        Clip_GotoLabel(&s->flash[kClipPanel], "fl_in");
        Flash_Play(&s->flash[kClipPanel], 1);
    } else {
        Clip_GotoLabel(&s->flash[kClipGuide], "fl_guide_in");
        Flash_Play(&s->flash[kClipGuide], 1);
    }
    MsgWin_Init(MenuPack_Entry(s->res, kResMsgWin), s->msgText, 0);
    if (!s->resumed) MsgWin_Open();
    Dialog_Init(MenuPack_Entry(s->res, kResDialog), 0, 0);
    GetWin_Init(MenuPack_Entry(s->res, kResGetWin), 1);
    s->chips = MenuPack_Entry(s->res, kResChips);
    s->subtitles = MenuPack_Entry(s->res, kResSubtitles);
    s->nameText = MenuPack_Entry(s->res, kResNames);
    s->formText = MenuPack_Entry(s->res, kResForms);
    McFlow_Init();
    McFlow_SetDoneCb(0, OnSaveDone, 0);
    McFlow_SetDoneCb(1, OnSaveDone, 0);
    // Tells Bracket_Term that the windows and the save flow exist. The fault exits above happen
    // before this, so they skip those Term calls.
    s->windows = 1;
    for (int k = 0; k < 2; k++) {
        s->imageFile[k] = Block(kBrkPortraitFileBytes, 64);
        s->imageRes[k] = Block(kBrkPortraitBytes, 32);
    }
    OpenModel(&tbl);
    if (s->resumed) {
        // After a battle the panel is on screen from the start, so the portraits are read here and
        // now. A new tournament loads them when the versus animation starts.
        Bracket_LoadImages();
        Music(kind);
    } else {
        StreamSe_PlayDefault(0, gPortVariant ? kJingle : kJingleOriginal);
    }
    for (int k = 0; k < 2; k++) {
        TextBox_Init(&s->nameBox[k], s->nameText, 1 + k);
        TextBox_Init(&s->formBox[k], s->formText, 3 + k);
    }
    return 1;
}

// Builds the model without archives, clips or windows. Their fields stay zero from the block's
// fill, so the chip pictures come out as 0.
void Bracket_UseForTest(const BracketTables *tbl) {
    gBracket = GamePtr<BracketScreen>{Block(sizeof(BracketScreen), 32)};
    B()->resumed = (Progress_Flags() & kProgressTourOpen) ? 1 : 0;
    OpenModel(tbl);
}

// Also used by Fault on a partly built screen, so each part is tested before release. Windows,
// background and clips go first because they were set up from data in the files freed afterwards.
void Bracket_Term() {
    BracketScreen *s = B();
    if (!s) return;
    if (s->windows) {
        McFlow_Term();
        GetWin_Term();
        Dialog_Term();
        MsgWin_Term();
    }
    if (TourBg_Get()) TourBg_Term();
    for (Flash &f : s->flash)
        if (f.root) Flash_Destroy(&f);
    for (GAddr b : {s->imageRes[1], s->imageRes[0], s->imageFile[1], s->imageFile[0], s->bgFile, s->res, s->file})
        if (b) Heap_Free(b);
    Heap_Free(Port_Addr(s));
    gBracket = GamePtr<BracketScreen>();
}

void Bracket_SetChipTex() {
    BracketScreen *s = B();
    s->texTree[kChipFirst] = ChipPicture(s, s->model.ents[0].chara);
    // Entrant 1 goes to slot 9 and entrant 5 to slot 13; the entrant number is shifted down by one
    // because entrant 0 has its own slot.
    for (int i = 1; i < kTourEntrants; i++) s->texTree[kChipOthers + i - 1] = ChipPicture(s, s->model.ents[i].chara);
}

// The blocking counterpart of the request path. It fills sQueued in the same way, so the unpack
// hook works unchanged, and sets kBrkPortraits itself because Bracket_LoaderStep is not involved.
void Bracket_LoadImages() {
    BracketScreen *s = B();
    for (int slot = 0; slot < 2; slot++) {
        const s32 chara = Ent(s, slot).chara;
        const int id = kBrkPortraitFile + chara;
        const int size = Fighter(chara) ? File_GetSize(id) : -1;
        sQueued[slot] = size > 0 && size <= kBrkPortraitFileBytes && s->imageFile[slot] &&
                        File_LoadSync(id, s->imageFile[slot], kBrkPortraitFileBytes);
        sF.unpack(slot);
    }
    s->model.flags |= kBrkPortraits;
}

void Bracket_UpdateImages() {
    BracketScreen *s = B();
    // State 1 is a fresh request made by Bracket_StartVs. The old portraits are dropped and
    // pending reads cancelled before the buffers are reused, so the draw does not show a picture
    // whose memory is being refilled.
    if (s->loadState == 1) {
        s->portrait[0] = s->portrait[1] = 0;
        File_CancelRequests();
        for (int slot = 0; slot < 2; slot++) sF.request(slot, Ent(s, slot).chara);
    }
    // The queue is polled only in state 2, after the requests have gone out; in other states the
    // loader is told it is not idle.
    const int idle = s->loadState == 2 ? sF.queueIdle() : 0;
    Bracket_LoaderStep(&s->model, &s->loadState, idle, Unpack);
}

void Bracket_StartVs() {
    BracketScreen *s = B();
    // Makes the next Bracket_UpdateImages request the two portraits, so they load while the
    // animation plays.
    s->loadState = 1;
    s->model.flags |= kBrkVsAnim;
    FocusMatch(s);
    char label[32];
    // The labels count from 1, so animation 0 plays fr_vs_action_1.
    std::snprintf(label, sizeof label, "fr_vs_action_%d", static_cast<int>(Cur(s).vsAnim + 1));
    Clip_GotoLabel(&s->flash[kClipVs], label);
    Flash_SetFlag(&s->flash[kClipVs], kFlashHidden, 0);
    Flash_Play(&s->flash[kClipVs], 1);
}

void Bracket_StartWin() {
    BracketScreen *s = B();
    s->model.flags |= kBrkWinAnim;
    FocusMatch(s);
    char label[32];
    // The suffix names the winning side: winSide 1 with animation 2 gives fr_win_action_3R, any
    // other side gives the L label.
    std::snprintf(label, sizeof label, s->model.winSide == 1 ? "fr_win_action_%dR" : "fr_win_action_%dL",
                  static_cast<int>(Cur(s).winAnim + 1));
    Clip_GotoLabel(&s->flash[kClipWin], label);
    Flash_SetFlag(&s->flash[kClipWin], kFlashHidden, 0);
    Flash_Play(&s->flash[kClipWin], 1);
}

void Bracket_Update() {
    for (Flash &f : B()->flash) Flash_Advance(&f);
    Bracket_UpdateGates();
}

// Holds the transitions that wait on clips and sounds. It is separate from Bracket_Update so that
// it can be run without advancing the clips.
void Bracket_UpdateGates() {
    BracketScreen *s = B();
    BracketModel &b = s->model;
    // The music starts once the opening jingle has ended, and clearing the flag keeps it from
    // being started again on the next frame.
    if ((b.flags & kBrkJingle) && StreamSe_GetStat(0) == kTourVoiceEnded) {
        Music(b.kind);
        b.flags &= ~kBrkJingle;
    }
    Bracket_SlideStep(&b);
    if (b.flags & kBrkEnded) return;
    const Flash &tree = s->flash[kClipTree];
    // Once the tree has finished appearing, a bracket resumed after a battle shows the win first,
    // and a new one goes straight to input.
    if (!(b.flags & (kBrkWinAnim | kBrkInput)) && (tree.flags & kFlashPlaying) && (tree.flags & kFlashEnd)) {
        if (s->resumed) Bracket_StartWin();
        else b.flags |= kBrkInput;
    }
    const Flash &vs = s->flash[kClipVs];
    if ((b.flags & kBrkVsAnim) && (vs.flags & kFlashPlaying)) {
        if (vs.se & 0x1) Bracket_SeqHooks().se(2, kVsSe);
        if (vs.flags & kFlashEnd) {
            b.flags &= ~kBrkVsAnim;
            // Hands control to the script at its first step, together with the panel coming in,
            // the guide leaving and the message window closing.
            b.seq = 1;
            const BracketSeqHooks &h = Bracket_SeqHooks();
            h.clip(kClipPanel, nullptr);
            h.clip(kClipGuide, "fl_guide_out");
            h.msgWin(0);
            b.flags |= kBrkSlideOut;
            // Integer division spreads the way to 512 over 30 steps: from a scroll of -200 that is
            // 712 / 30 = 23 per step.
            b.scrollSpeed = (kSlideEnd - b.scroll.toInt()) / kSlideFrames;
        }
    }
    if ((b.flags & kBrkWinAnim) && (s->flash[kClipWin].flags & kFlashEnd)) {
        b.flags &= ~kBrkWinAnim;
        b.flags |= kBrkInput;
        s->flash[kClipWin].flags |= kFlashHidden;
        s32 *flags = Progress_FlagWord();
        s32 none = 0;
        // The winner and match number are taken before Bracket_SettleMatch, which may move the
        // model on to another match.
        const s32 winner = Cur(s).ent[b.winSide == 1 ? 1 : 0];
        const int match = b.match;
        Bracket_SettleMatch(&b, b.way, flags ? flags : &none);
        // The next match is fought from the bracket as a new one.
        s->resumed = 0;
        if (Port_EnvOn(Sw::RenderTest))
            TEST_LINE(TourMatchSettled, match, static_cast<int>(b.ents[winner % kTourEntrants].chara));
    }
}

void Bracket_Input(u32 held, u32 pressed) {
    BracketModel &b = B()->model;
    if (!(b.flags & kBrkInput)) return;
    // Panning wins over confirming: while left or right is held, a confirm press is ignored.
    if (held & (kHeldLeft | kHeldRight)) {
        b.scroll = Bracket_Pan(b.scroll, (held & kHeldLeft) != 0, (held & kHeldRight) != 0);
        Flash_SetOffset(&B()->flash[kClipTree], b.scroll.toInt(), 0);
    } else if (pressed & kTourPadConfirm) {
        Bracket_StartVs();
        b.flags &= ~kBrkInput;
        Bracket_SeqHooks().se(1, 1);
    }
}

// Called once per frame after drawing; returns 1 when Bracket_Run may leave its loop.
int Bracket_Step(u32 held, u32 pressed) {
    BracketScreen *s = B();
    BracketModel &b = s->model;
    if (!s->started && ColorFade_IsInDone()) {
        s->started = 1;
        // The script starts only after the fade-in is complete, at step 151 when a battle has just
        // been settled and at step 51 for a new tournament.
        b.seq = s->resumed ? 151 : 51;
    }
    if (ColorFade_IsFadingOut()) {
        s->fading = 1;
        Voice_FadeOutStep(0);
        Bgm_FadeOutStep();
        return 0;
    }
    // After the fade-out the screen still waits for the loader to return to state 0, because
    // leaving frees the buffers that reads are filling.
    if (s->fading || (gColorFade.flags & kColorFadeOutDone)) return s->loadState == 0 ? 1 : 0;
    if (b.flags & kBrkLeaving) {
        if (b.timer > 0) {
            b.timer--;
        } else {
            ColorFade_StartOut(0, 0, 0, kTourFadeFrames);
            s->fading = 1;
        }
        return 0;
    }
    // While the save flow is active its dialog is on screen, so the pad does not reach the
    // bracket.
    if (s->mcState == 0) Bracket_Input(held, pressed);
    return 0;
}

void Bracket_SetupDraw() {
    BracketScreen *s = B();
    BracketModel &b = s->model;
    Flash *title = &s->flash[kClipTitle];
    Clip_Use(title);
    const s32 round = b.round >= 0 && b.round < kTourRounds ? b.round : 0;
    // The round titles are stacked in strips 32 high, so round 2 shows rows 64 to 96.
    Clip_Uv("mc_round_title", 0, 32 * round, 256, 32 * round + 32);
    const s32 v = (b.flags & kBrkRunnerUp) ? 64 : 0;
    Clip_Uv("mc_result_text", 0, v, 256, v + 64);
    // The guide figures: kind 4 has two, the others one (kinds 1 and 2 in two picture sets).
    Flash *guide = &s->flash[kClipGuide];
    Clip_Use(guide);
    const int figures = b.kind == 4 ? 2 : 1;
    for (int g = 0; g < figures; g++) {
        char parent[24], eye[32], mouth[32];
        const int set = (b.kind == 1 || b.kind == 2) ? s->pose : 0;
        // The first figure with pose 1 is mc_guide_01_1, and its parts are mc_guide_01_1_eye and
        // mc_guide_01_1_mouth.
        std::snprintf(parent, sizeof parent, "mc_guide_%02d_%d", g + 1, set);
        std::snprintf(eye, sizeof eye, "%s_eye", parent);
        std::snprintf(mouth, sizeof mouth, "%s_mouth", parent);
        const FlashRef er = Clip_Ref(parent, eye), mr = Clip_Ref(parent, mouth);
        FlashAnim_Blink(guide, &er, &s->blink[g], 0);
        // A lone figure speaks every line; with two figures only the one chosen by
        // Bracket_SetTalker moves its mouth, and the other gets the resting one.
        const bool talking = (figures == 1 || s->talker == g) && Voice_GetStat(0) == 3;
        if (talking) FlashAnim_Talk(guide, &mr, &s->talk[g], 0);
        else FlashAnim_ShowNext2(guide, &mr, 0);
    }
    Flash *tree = &s->flash[kClipTree];
    Flash_SetOffset(tree, b.scroll.toInt(), 0);
    Clip_Use(tree);
    const bool input = (b.flags & kBrkInput) != 0;
    // The arrows show which way there is room to pan: at scroll 0 only the right one, at -200
    // both, and at -512 only the left one.
    Clip_Show("mc_yajirusi_r", input && b.scroll.toInt() >= -511);
    Clip_Show("mc_yajirusi_l", input && b.scroll.toInt() < 0);
    for (int i = 0; i < kTourEntrants; i++) {
        const BrkEntrant &e = b.ents[i];
        char frame[32], chara[32];
        std::snprintf(frame, sizeof frame, "mc_tournament_frame_%d", i);
        std::snprintf(chara, sizeof chara, "mc_tournament_chara%d", i);
        const s32 p = e.player >= 0 && e.player < kTourMaxHumans ? e.player : 0;
        // Player frames lie four to a row in 64 by 64 cells, so player 5 uses x 64 to 128 and y 64
        // to 128.
        if (e.flags & kEntHuman) Clip_Uv(frame, 64 * (p % 4), 64 * (p / 4), 64 * (p % 4) + 64, 64 * (p / 4) + 64);
        Clip_Show(frame, (e.flags & kEntHuman) != 0);
        const FlashRef r = Clip_Ref(nullptr, chara);
        Flash_ClipSetOffset(tree, &r, Bracket_GetPosX(e.pos), Bracket_GetPosY(e.pos));
        // The chips of the two fighters being animated are hidden here, since the versus or win
        // clip shows the same pictures.
        Clip_Show(r, !(e.flags & kEntInAnim));
        Flash_ClipSetColor(tree, &r, (e.flags & kEntOut) ? kKnockedOut : kBright);
    }
    // The animations follow the match's first entrant.
    const BrkEntrant &first = Ent(s, 0);
    for (int c : {kClipVs, kClipWin}) {
        Flash *f = &s->flash[c];
        if (!(f->flags & kFlashPlaying) || (f->flags & kFlashHidden)) continue;
        // These clips are placed at the first entrant's position on the tree and must add the
        // scroll themselves to stay in line with it.
        Flash_SetOffset(f, Bracket_GetPosX(first.pos) + b.scroll.toInt(), 0);
    }
    Flash *panel = &s->flash[kClipPanel];
    if (!(panel->flags & kFlashPlaying)) return;
    Clip_Use(panel);
    for (int slot = 0; slot < 2; slot++) {
        const BrkEntrant &e = Ent(s, slot);
        const char *side = slot == 0 ? "l" : "r";
        char part[32];
        s32 shown = e.chara;
        if (shown == 22 || shown == 23) shown = 167;
        else if (shown == 58 || shown == 59) shown = 165;
        std::snprintf(part, sizeof part, "mc_name_text_%s", side);
        const FlashRef name = Clip_Ref(nullptr, part);
        if (s->nameText) TextBox_AttachLine(panel, &name, 0, 0, shown, &s->nameBox[slot]);
        std::snprintf(part, sizeof part, "mc_form_text_%s", side);
        const FlashRef form = Clip_Ref(nullptr, part);
        if (s->formText) TextBox_AttachLine(panel, &form, 0, 0, shown, &s->formBox[slot]);
        std::snprintf(part, sizeof part, "mc_player_plate_%s", side);
        const s32 p = e.player >= 0 && e.player < kTourMaxHumans ? e.player : 0;
        // Plates lie five to a row, 96 by 64 each, so player 6 uses x 96 to 192 and y 64 to 128.
        // An entrant who is not human gets the fourth plate of the second row.
        if (e.flags & kEntHuman) Clip_Uv(part, 96 * (p % 5), 64 * (p / 5), 96 * (p % 5) + 96, 64 * (p / 5) + 64);
        else Clip_Uv(part, 288, 64, 384, 128);
        std::snprintf(part, sizeof part, "mc_win_mark_%s", side);
        // Row 0 is the loser and row 1 the winner; the last round adds 2, so the winner of the
        // final shows row 3, from 192 to 256.
        const s32 row = (slot == b.winSide ? 1 : 0) + (round == kTourRounds - 1 ? 2 : 0);
        Clip_Uv(part, 0, 64 * row, 128, 64 * row + 64);
    }
}

void Bracket_Draw() {
    BracketScreen *s = B();
    const BracketModel &b = s->model;
    TourBg_Draw();
    Port_MenuPage(kMenuPage);
    // The portraits are set for the clip drawing that follows and cleared again afterwards, so
    // they do not carry over into the prize window, the dialog or other screens.
    Flash_PortPortraits(s->portrait[0], s->portrait[1]);
    Bracket_SetupDraw();
    for (int c : {kClipTree, kClipVs, kClipWin}) Flash_Draw(&s->flash[c]);
    // Line -1 stands for no text, so the message window is still drawn while the text is hidden.
    const s32 line = (b.flags & kBrkTextHidden) ? -1 : b.voiceLine;
    // During the victory talk the panel and title go beneath the message window and guide;
    // otherwise they are drawn on top of them.
    if (b.flags & kBrkVictoryTalk) {
        Flash_Draw(&s->flash[kClipPanel]);
        Flash_Draw(&s->flash[kClipTitle]);
        MsgWin_Draw(0, 0, line);
        Flash_Draw(&s->flash[kClipGuide]);
    } else {
        MsgWin_Draw(0, 0, line);
        Flash_Draw(&s->flash[kClipGuide]);
        Flash_Draw(&s->flash[kClipPanel]);
        Flash_Draw(&s->flash[kClipTitle]);
    }
    Flash_PortPortraits(0, 0);
    GetWin_Draw();
    if (s->mcState) Dialog_Draw(1);
    Port_MenuPage(0);
}

int Bracket_Run() {
    if (!Bracket_Init()) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TourScreen, B()->resumed ? "bracket after a battle" : "bracket");
    ColorFade_StartIn(0, 0, 0, kTourFadeFrames);
    for (;;) {
        Gfx_BeginFrame();
        Bracket_UpdateImages();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        // While the menus are held, the script, the clips and the leaving logic stop, but loading,
        // sound, fades and drawing go on.
        const bool held = (Progress_Flags() & kTourMenusHeld) != 0;
        BracketScreen *s = B();
        if (!held) {
            s32 *flags = Progress_FlagWord();
            s32 none = 0;
            Bracket_UpdateSeq(&s->model, flags ? flags : &none, (gPad[0].gamePressed & kTourPadConfirm) != 0, Save());
            Bracket_Update();
        }
        Bracket_Draw();
        // The new state is used by Bracket_Step in this frame and by the dialog drawing in the
        // next.
        s->mcState = McFlow_Update();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        if (held) continue;
        if (Bracket_Step(gPad[0].gameHeld, gPad[0].gamePressed)) break;
    }
    BracketScreen *s = B();
    BracketModel &b = s->model;
    s32 *flags = Progress_FlagWord();
    s32 none = 0;
    // The model lives in the screen block, so its outcome is handed to the session, and the battle
    // set up, before Bracket_Term frees it. The result is copied to r for the same reason.
    Bracket_End(&b, Tour_Session(), flags ? flags : &none);
    const int r = b.result;
    if (r) {
        const SaveData *save = Save();
        Bracket_SetupBattle(&b, b.kind, b.level, save ? save->stageBits : 0);
        if (Port_EnvOn(Sw::RenderTest))
            TEST_LINE(TourBattle, static_cast<int>(b.match), static_cast<int>(b.round),
                      static_cast<int>(Ent(s, 0).chara), static_cast<int>(Ent(s, 1).chara));
    }
    Bracket_Term();
    Dma_ResetBuffers();
    return r;
}
