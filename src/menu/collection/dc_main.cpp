// The data-center family loop and its menu: three plates with a talking guide, leading to
// password entry, the character list and the replay slots; leaving saves unsaved progress first.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "maths/rand.h"
#include "menu/collection/dc_family.h"
#include "menu/collection/save_on_leave.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_families.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/console/disc.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/core/memory.h"
#include "port/overlay/menu_parts.h"
#include "dc_private.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// Words of the progress record's data-center block.
enum : int { kWordReplayFlags = 0, kWordVisits = 1, kWordCursor = 2, kWordReplayCursor = 3 };
constexpr int kMusic = 2072, kMusicOther = 68376;
constexpr int kMenuPage = 43;
constexpr int kFileSector = 2048;
constexpr int kNoLine = -1;
constexpr int kLineIntro = 0, kLineReturn = 5, kLineChoose = 10;
// Indexed by plate number. Each plate owns the three lines after its own as follow-ups: 11 leads
// to 12-14, 22 to 23-25 and 15 to 16-18, so a new plate line must leave that gap free.
constexpr int kPlateLines[kDcMenuPlates] = {11, 22, 15};
// DcMenu_Run returns these and Dc_Main stores them straight into the progress mode. Zero is taken
// to mean leaving the family, so no entry may be zero.
constexpr s32 kResults[kDcMenuPlates] = {kDcModePass, kDcModeList, kDcModeReplay};
constexpr s32 kSaveIntroHeard = 0x1;
constexpr f32 kBgStep = F32(0xBE1C09C1);  // -0.15238094
// Resource entries of the menu's section.
enum : int {
    kResSubtitles = 1,
    kResMsgWin = 2,
    kResIconWin = 3,
    kResMsgText = 4,
    kResClip = 5,
    kResBg = 6,
    kResIconTex = 9,
    kResSave = 12,
};

// Borrowed pointers to the running screen's clips, indexed by the first argument of the clip call.
// The screen that owns them must clear them through Dc_SetScreenParts before it destroys a clip.
Flash *sClip[2];
GAddr sSubtitles;

// The record is looked up on every call, so callers get a pointer into the live block and writes
// through it change the progress record directly.
s32 *Word(int n) { return &Progress_ReplayMenu()[n]; }

void RSe(int id) { Snd_PlaySe(1, id); }
// Without a subtitle resource the line is not played at all, so a screen has to register its parts
// before the guide can speak.
void RSay(int line) {
    if (sSubtitles) Voice_PlayWithSubtitle(sSubtitles, kDcVoiceBase, line);
}
int RVoiceEnded() { return Voice_GetStat(0) == kDcVoiceEnded; }
// A null name sends the whole clip to the label, otherwise just the named part moves. An index
// outside 0-1, an unregistered clip or one without a root is ignored, so the rules can call this
// without checking what the screen has loaded.
void RClip(int clip, const char *name, const char *label) {
    Flash *f = clip >= 0 && clip < 2 ? sClip[clip] : nullptr;
    if (!f || !f->root) return;
    if (name) Clip_Goto(f, name, label);
    else Clip_GotoLabel(f, label);
}
void RMsgWin(int open) {
    if (open) MsgWin_Open();
    else MsgWin_Close();
}
void RIconWin(int open) {
    if (open) IconWin_Open();
    else IconWin_Close();
}
// Message, cursor and choices are set before the start call. Dialog_Start takes 0 here to open and
// 1 in RDialogClose to close.
void RAsk(int msg) {
    Dialog_SetMsg(msg);
    Dialog_SetCursor(1);
    Dialog_SetChoices(1);
    Dialog_Start(0);
}
int RDialogInput() { return Dialog_Input(0); }
void RDialogClose() {
    Dialog_Start(1);
    Dialog_SetChoices(0);
}
void RFadeOut() { ColorFade_StartOut(0, 0, 0, kDcFadeFrames); }
u32 RRand(u32 n) { return Rand_Range(n); }

// Filled by position, so the order must follow the declaration of DcNeighbours. Entries with the
// same signature, such as RMsgWin and RIconWin, would still compile if swapped.
const DcNeighbours kReal = {RSe,    RSay,        RVoiceEnded,   Voice_StopWithLip, RClip,
                            RMsgWin, RIconWin,   RAsk,          RDialogInput,      RDialogClose,
                            Dialog_IsClosed,     RFadeOut,      RRand,             DcSave_Start,
                            DcSave_GetState,     DcSave_IsDone, DcSave_IsStarted};
// The rule functions reach sound, clips, windows and saving through this copy, which lets a test
// replace them. The drawing code and the fade steps in DcMenu_CheckLeave call the real functions
// directly.
DcNeighbours sN = kReal;

void RBgm(int id) { Bgm_Play(id); }
GAddr RLoad() { return MenuArc_Load(kDcArchive); }
void RFree() { MenuArc_Free(kDcArchive); }
void RSync() { sceGsSyncPath(0, 0); }
const DcScreens kRealScreens = {DcMenu_Run, DcPass_Run, DcList_Run, ReplayMenu_Run, RBgm, Adx_StopAll,
                                RLoad,      RFree,      RSync};
DcScreens sS = kRealScreens;

}  // namespace

// ---- shared parts ----

s32 *Dc_ReplayFlags() { return Word(kWordReplayFlags); }
s32 *Dc_Visits() { return Word(kWordVisits); }
s32 *Dc_Cursor() { return Word(kWordCursor); }
s32 *Dc_ReplayCursor() { return Word(kWordReplayCursor); }
// Null when there is no save data, so the result must be checked before use.
s32 *Dc_SaveFlags() {
    SaveData *s = gSaveData.get();
    return s ? &s->unk1208 : nullptr;
}

// Copies the table, so the caller's may go away afterwards; null puts the real functions back.
void Dc_SetNeighboursForTest(const DcNeighbours *n) { sN = n ? *n : kReal; }
const DcNeighbours &Dc_N() { return sN; }

void Dc_SetScreenParts(Flash *clip0, Flash *clip1, GAddr subtitles) {
    sClip[0] = clip0;
    sClip[1] = clip1;
    sSubtitles = subtitles;
}

// The block comes back zeroed, and teardown depends on that: after a failed init, MenuTerm tells
// from zero fields which parts were never made. Returns 0 when the heap is full; otherwise the
// caller frees the block with Heap_Free.
GAddr Dc_Block(u32 size, const char *what) {
    const GAddr a = Heap_Alloc(static_cast<int>(size), 64, 0, kHeapAny);
    if (!a) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                 "qor: data center: no room in the game heap for the %s; back to the menu\n", what);
        return 0;
    }
    std::memset(Port_Ptr<u8>(a), 0, size);
    return a;
}

void Dc_DataFault(const char *screen, int section) {
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
             "qor: the data center's %s data (section %d) is missing or damaged; back to the menu\n", screen,
             section);
}

// Writes all count slots even when the texture file is absent, using 0 for them, so the table
// handed to a clip has no undefined entries.
void Dc_Pictures(GAddr res, int entry, int first, int count, GAddr *out) {
    const GAddr tex = MenuPack_TexFile(res, entry);
    for (int i = 0; i < count; i++) out[i] = tex ? MenuPack_TexEntry(tex, first + i) : 0;
}

// Returns the file's size rounded to whole sectors, for example 3 sectors give 6144 bytes. An id
// out of range, a file that won't open, an empty file or one larger than kDcFaceFileBytes all give
// 0, so a nonzero result fits a buffer of that size.
int Dc_FaceFileBytes(s32 chara) {
    if (chara < 0 || chara >= kSaveCharaCount) return 0;
    ADXF f = File_OpenById(kDcFaceFileBase + chara);
    if (!f) return 0;
    const int bytes = ADXF_GetFsizeSct(f) * kFileSector;
    ADXF_Close(f);
    return bytes > 0 && bytes <= kDcFaceFileBytes ? bytes : 0;
}

int Dc_Held() { return (Progress_Flags() & kDcInputLock) != 0; }
u32 Dc_Repeat() { return gPad[0].gameRepeat; }
u32 Dc_Pressed() { return gPad[0].gamePressed; }

// ---- family loop ----

void Dc_SetScreensForTest(const DcScreens *s) { sS = s ? *s : kRealScreens; }

int Dc_Music() { return gPortVariant ? kMusic : kMusicOther; }

// Runs one screen per pass, chosen by the mode in the progress record. The cursor starts at -1 so
// that the first menu greets the player; DcMenu_Run then stores the real plate, and coming back
// from a sub-screen lands on it. Returns 1 when the replay screen returned 1, otherwise 0.
int Dc_Main() {
    *Dc_Cursor() = -1;
    *Dc_ReplayCursor() = 0;
    // Must come before any screen runs, because MenuInit takes its section from this archive.
    sS.loadArchive();
    int ret = 0;
    for (bool run = true; run;) {
        sS.syncPath();
        if (!gProgress) break;
        // A reference into the progress record: whatever is assigned here picks the next pass and
        // is also what the dispatcher finds after the loop ends.
        s32 &mode = gProgress->mode;
        switch (mode) {
        case kDcModeMenu: {
            sS.bgmPlay(Dc_Music());
            const int r = sS.menu(kDcMenuSection);
            sS.stopStreams();
            if (r == 0) {
                mode = kDcModeMainMenu;
                run = false;
            } else {
                mode = r;
            }
            break;
        }
        case kDcModePass:
            sS.bgmPlay(Dc_Music());
            sS.pass(kDcPassSection);
            sS.stopStreams();
            mode = kDcModeMenu;
            break;
        case kDcModeList:
            sS.bgmPlay(Dc_Music());
            sS.list(kDcListSection);
            sS.stopStreams();
            mode = kDcModeMenu;
            break;
        case kDcModeReplay: {
            sS.bgmPlay(Dc_Music());
            const int r = sS.replay(kDcReplaySection);
            sS.stopStreams();
            // Zero goes back to the menu. One ends the family with return value 1 and leaves the
            // mode at replay. Any other value is itself the next mode, handed to the dispatcher
            // with return value 0.
            if (r == 0) {
                mode = kDcModeMenu;
            } else if (r == 1) {
                ret = 1;
                run = false;
            } else {
                mode = r;
                run = false;
            }
            break;
        }
        default:
            // A mode outside the family: hand back to the dispatcher instead of looping without frames.
            run = false;
            break;
        }
    }
    // Waits for drawing transfers to finish before the archive with their pictures is freed. The
    // visit is counted last, so the menu sees 0 during the first visit and the same number each
    // time it reopens within one visit.
    sS.syncPath();
    sS.freeArchive();
    *Dc_Visits() += 1;
    return ret;
}

// ---- menu rules ----

int DcMenu_Wrap(int value, int lo, int hi) { return value < lo ? hi : value > hi ? lo : value; }

int DcMenu_PlateLine(int plate) { return kPlateLines[DcMenu_Wrap(plate, 0, kDcMenuPlates - 1)]; }

// voiceLine selects the text in MenuDraw and the next step in DcMenu_UpdateVoice, so it has to
// change together with the speech.
void DcMenu_Say(DcMenu *m, int line) {
    m->voiceLine = line;
    sN.say(line);
}

// Picks the first line but does not speak it; DcMenu_Ready does that once the clip accepts input.
// A remembered plate takes precedence over both greetings, and the heard flag is still set in that
// case. With no save data the intro is chosen, since nothing records that it was heard.
void DcMenu_Start(DcMenu *m) {
    m->view.blink = static_cast<s32>(sN.rand(32));
    s32 *saved = Dc_SaveFlags();
    int line = kLineIntro;
    if (saved && (*saved & kSaveIntroHeard)) {
        line = kLineReturn;
    } else if (saved) {
        // Heard once is enough; the card gets it with the next save, the image is not marked.
        *saved |= kSaveIntroHeard;
    }
    m->visits = *Dc_Visits();
    m->unkD4 = 30;
    const s32 c = *Dc_Cursor();
    if (c >= 0 && c < kDcMenuPlates) {
        m->cursor = c;
        line = kPlateLines[c];
    } else {
        m->cursor = 0;
    }
    m->voiceLine = line;
    m->flags |= kDcMenuStarted;
}

// Works on the current cursor, so the old plate must be switched off before the cursor changes.
// Plate names count from 1: cursor 0 lights mc_menu_plate_1.
void DcMenu_LightPlate(DcMenu *m, int on) {
    m->cursor = DcMenu_Wrap(m->cursor, 0, kDcMenuPlates - 1);
    char name[32];
    std::snprintf(name, sizeof name, "mc_menu_plate_%d", static_cast<int>(m->cursor + 1));
    sN.clip(0, name, on ? "fl_on_start" : "fl_off_start");
}

// Lights the starting plate and speaks the chosen line once; the spoken flag keeps later frames
// from restarting it.
void DcMenu_Ready(DcMenu *m, int clipReady) {
    if (!clipReady || (m->flags & kDcMenuSpoken)) return;
    DcMenu_LightPlate(m, 1);
    DcMenu_Say(m, m->voiceLine);
    m->flags |= kDcMenuSpoken;
}

void DcMenu_UpdateVoice(DcMenu *m, int cross) {
    const int line = m->voiceLine;
    const bool ended = sN.voiceEnded() != 0;
    const bool next = ended || cross;
    int to = kNoLine;
    switch (line) {
    case 0:
    case 1:
    case 2:
    case 3:
        if (next) to = line + 1;
        break;
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
        if (next) to = kLineChoose;
        break;
    case kLineReturn:
        if (next) {
            const s32 v = m->visits;
            to = v < 6 ? 6 : 6 + static_cast<int>(sN.rand(v < 8 ? static_cast<u32>(v - 4) : 4u));
        }
        break;
    case kLineChoose:
        if (next) to = DcMenu_PlateLine(m->cursor);
        break;
    case 11:
    case 15:
    case 22:
        // Cross does not skip a plate's own line; it has to play to its end first.
        if (ended) to = line + 1 + static_cast<int>(sN.rand(3));
        break;
    default:
        break;
    }
    if (to == kNoLine) return;
    if (cross && !ended) sN.se(kDcSeOk);
    DcMenu_Say(m, to);
}

// Moves use the repeating buttons, choices the fresh presses. A direction beats cross, and cross
// beats triangle, when they arrive in the same frame. Nothing is read once leaving has begun,
// while input is held or while a save is active.
void DcMenu_Input(DcMenu *m, int clipReady, u32 repeat, u32 pressed) {
    if (!clipReady || (m->flags & kDcMenuLeaving) || Dc_Held() || sN.saveState() != 0) return;
    const bool cross = (pressed & kGameCross) != 0;
    if (repeat & (kGameUp | kGameDown)) {
        DcMenu_LightPlate(m, 0);
        // Up wins if both directions are set. Up from plate 0 gives -1, which wraps to plate 2.
        m->cursor = DcMenu_Wrap(m->cursor + ((repeat & kGameUp) ? -1 : 1), 0, kDcMenuPlates - 1);
        DcMenu_LightPlate(m, 1);
        DcMenu_Say(m, DcMenu_PlateLine(m->cursor));
        sN.se(kDcSeMove);
    } else if (cross) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate_%d", static_cast<int>(m->cursor + 1));
        sN.clip(0, name, "fl_ok");
        sN.clip(0, name, "fl_on_loop");
        m->flags |= kDcMenuLeaving;
        m->result = kResults[DcMenu_Wrap(m->cursor, 0, kDcMenuPlates - 1)];
        sN.se(kDcSeOk);
        sN.msgWin(0);
    } else if (pressed & kGameTriangle) {
        m->result = 0;
        m->flags |= kDcMenuLeaving;
        sN.se(kDcSeBack);
        // Leaving is flagged whether or not a save starts. DcMenu_CheckLeave waits for saveDone on
        // both routes, so that call must also report done when no save was started, as when a
        // plate is chosen.
        if (Progress_Flags() & kProgressUnsaved) sN.saveStart();
    }
    DcMenu_UpdateVoice(m, cross);
}

// Leaves in two stages: wait for the save, then fade out. The frame that starts the fade returns 0
// at once, because fadeRunning was sampled before the fade began and would otherwise look
// finished.
int DcMenu_CheckLeave(DcMenu *m, int fadeRunning) {
    if (!(m->flags & kDcMenuLeaving)) return 0;
    if (!(m->flags & kDcMenuClosing)) {
        if (sN.saveDone()) {
            m->flags |= kDcMenuClosing;
            sN.clip(0, nullptr, "fl_out");
            sN.iconWin(0);
            sN.msgWin(0);
            sN.fadeOut();
            return 0;
        }
        if (sN.saveStarted()) Voice_FadeOutStep(0);
        return 0;
    }
    if (fadeRunning) {
        Voice_FadeOutStep(0);
        Bgm_FadeOutStep();
        return 0;
    }
    return 1;
}

// ---- menu screen ----

namespace {

GamePtr<DcMenu> gDcMenu;

// Every failure returns before the windows are set up, which is why DcMenu_Run then calls MenuTerm
// with windows false. Clip and window resources are required; the background, subtitles and single
// pictures may be 0.
int MenuInit(DcMenu *m, int section) {
    m->pack = MenuPack_Entry(MenuArc_Handle(kDcArchive), section);
    m->res = m->pack ? Sprite_Unpack(m->pack, 0, 0, nullptr) : 0;
    const GAddr clip = MenuPack_Entry(m->res, kResClip);
    m->msgText = MenuPack_Entry(m->res, kResMsgText);
    const GAddr msgWin = MenuPack_Entry(m->res, kResMsgWin), iconWin = MenuPack_Entry(m->res, kResIconWin);
    if (!clip || !m->msgText || !msgWin || !iconWin) return 0;
    m->view.bg = MenuPack_TexFile(m->res, kResBg);
    // Sixteen slots, filled in the order the clip is given them: 0-6, 7-8, 9, 10, 11, 12-14 and
    // 15. Picture 2 of entry 7 is left out, hence the separate call for picture 3.
    GAddr *t = m->view.tex;
    Dc_Pictures(m->res, 11, 0, 7, t);
    Dc_Pictures(m->res, 7, 0, 2, t + 7);
    Dc_Pictures(m->res, 7, 3, 1, t + 9);
    Dc_Pictures(m->res, 10, 0, 1, t + 10);
    Dc_Pictures(m->res, 8, 0, 1, t + 11);
    Dc_Pictures(m->res, 10, 1, 3, t + 12);
    Dc_Pictures(m->res, 8, 1, 1, t + 15);
    Flash_Create(&m->view.flash, clip, Port_Addr(m->view.tex));
    if (!m->view.flash.root) return 0;
    Flash_Play(&m->view.flash, 1);
    m->subtitles = MenuPack_Entry(m->res, kResSubtitles);
    IconWin_Init(iconWin, MenuPack_TexFile(m->res, kResIconTex));
    IconWin_Open();
    MsgWin_Init(msgWin, m->msgText, 0);
    MsgWin_Open();
    m->voiceLine = kNoLine;
    DcSave_Init(MenuPack_Entry(m->res, kResSave));
    Dc_SetScreenParts(&m->view.flash, nullptr, m->subtitles);
    return 1;
}

// The shared clip pointers go first so that nothing can reach a clip being destroyed. The block
// holding m goes last, and m is dead after that, so results must be copied out before this call.
void MenuTerm(DcMenu *m, bool windows) {
    Dc_SetScreenParts(nullptr, nullptr, 0);
    if (windows) {
        MsgWin_Term();
        IconWin_Term();
        DcSave_Term();
    }
    if (m->view.flash.root) Flash_Destroy(&m->view.flash);
    if (m->res) Heap_Free(m->res);
    Heap_Free(gDcMenu.addr);
    gDcMenu = {};
}

// Also advances the animations and the save, so it must run once per frame. Parts are drawn back
// to front: background, icon window, clip, message window, then the save.
void MenuDraw(DcMenu *m) {
    Flash *f = &m->view.flash;
    Clip_Use(f);
    const FlashRef eye = Clip_Ref(nullptr, "mc_guide_eye"), mouth = Clip_Ref(nullptr, "mc_guide_mouth");
    FlashAnim_Blink(f, &eye, &m->view.blink, 0);
    // The mouth talks while a voice is playing, and rests as soon as a save starts even if the
    // voice is still fading.
    if (Voice_GetStat(0) == kDcVoiceEnded || DcSave_IsStarted()) FlashAnim_ShowNext2(f, &mouth, 0);
    else FlashAnim_Talk(f, &mouth, &m->view.talk, 0);
    const FlashRef strip = Clip_Ref(nullptr, "mc_compane_3");
    const FlashUv uv = {0, 0, 64, 64, 0};
    FlashAnim_Scroll(f, &strip, &uv, &m->scroll, nullptr, kBgStep, kZero);
    // Top edges of the 32-high text strips in the shared picture. Plate 1 uses 64-96 and plate 2
    // uses 32-64, so the picture's order differs from the plates' order.
    static const s32 kTextV[kDcMenuPlates] = {0, 64, 32};
    for (int i = 0; i < kDcMenuPlates; i++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_menu_plate_%d", i + 1);
        Clip_Uv(Clip_Ref(plate, "mc_menu_text_on"), 0, kTextV[i], 512, kTextV[i] + 32);
        Clip_Uv(Clip_Ref(plate, "mc_menu_text_off"), 0, kTextV[i], 512, kTextV[i] + 32);
    }
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (m->view.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(m->view.bg), 0, 0, 128);
    Port_MenuFill(0);
    IconWin_Draw();
    Flash_Draw(f);
    MsgWin_Draw(0, 0, m->voiceLine);
    DcSave_Update();
    Port_MenuPage(0);
}

}  // namespace

// Returns the next mode, or 0 to leave. A full heap or bad data also gives 0, which Dc_Main treats
// as a return to the main menu.
int DcMenu_Run(int section) {
    const GAddr a = Dc_Block(sizeof(DcMenu), "menu");
    if (!a) return 0;
    gDcMenu = GamePtr<DcMenu>{a};
    DcMenu *m = gDcMenu.get();
    if (!MenuInit(m, section)) {
        Dc_DataFault("menu", section);
        MenuTerm(m, false);
        return 0;
    }
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(DcScreen, "menu");
    ColorFade_StartIn(0, 0, 0, kDcFadeFrames);
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        ColorFade_Update();
        Snd_Update();
        // Sampled before the clip advances, so DcMenu_Ready acts on the state the previous frame
        // left; the input call below reads the flag afresh.
        const int ready = (m->view.flash.flags & kFlashInput) != 0;
        Flash_Advance(&m->view.flash);
        // Has to run before the first draw, since it sets the line and cursor that DcMenu_Ready
        // and MenuDraw use.
        if (!(m->flags & kDcMenuStarted)) DcMenu_Start(m);
        DcMenu_Ready(m, ready);
        MenuDraw(m);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        File_Stub264D90();
        // Checked after the frame has been sent and before input, so a press that starts leaving
        // is acted on after one more complete frame.
        if (DcMenu_CheckLeave(m, ColorFade_IsFadingOut())) break;
        DcMenu_Input(m, (m->view.flash.flags & kFlashInput) != 0, Dc_Repeat(), Dc_Pressed());
    }
    // The result and cursor are taken out here because MenuTerm frees the block they live in.
    const int r = m->result;
    *Dc_Cursor() = m->cursor;
    MenuTerm(m, true);
    Dma_ResetBuffers();
    return r;
}
