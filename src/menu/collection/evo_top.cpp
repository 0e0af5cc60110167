// The customisation family's loop and its top menu: the guide beside the three plates, her lines
// with subtitles, the explanation, the idle remark and the save on leaving.
#include "menu/collection/evo.h"

#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "maths/rand.h"
#include "menu/collection/ftr_cust.h"
#include "menu/collection/save_on_leave.h"
#include "menu/collection/shop.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

constexpr int kPlates = 3;
constexpr int kPlateTextH = 32;
constexpr int kTopPage = 42;  // menu layout screen of the top menu
constexpr int kBgAlpha = 128;
constexpr int kOpenSe = 349;  // stream sound effect of the opening
constexpr int kBlinkSpread = 32;

// Sections of the unpacked top-menu pack.
enum : int {
    kSecBg = 1,
    kSecTexB = 2,
    kSecIconTex = 3,
    kSecTexA = 4,
    kSecTexC = 5,
    kSecClip = 6,
    kSecMsgText = 7,
    kSecMsgWin = 8,
    kSecIconWin = 9,
    kSecSubtitles = 10,
    kSecSave = 11,
};

// Texture slot <- (section, record).
struct SlotPick {
    int slot, section, record;
};
// Each row must name section 2, 4 or 5, because EvoTop_Init resolves just those three for this
// table. Slot and record numbers need not run together: slot 6 takes record 3 of section 2, so
// record 2 stays unused.
constexpr SlotPick kTopSlots[kEvoTopTexSlots] = {
    {0, kSecTexA, 0},  {1, kSecTexA, 1},  {2, kSecTexA, 2},  {3, kSecTexA, 3}, {4, kSecTexB, 0},
    {5, kSecTexB, 1},  {6, kSecTexB, 3},  {7, kSecTexA, 4},  {8, kSecTexC, 0}, {9, kSecTexA, 5},
    {10, kSecTexA, 6}, {11, kSecTexA, 7}, {12, kSecTexC, 1},
};

// The cloud strips scroll 256 texels per 900 frames over a 512-texel sheet.
constexpr f32 kCloudStep = F32(0x3E91A2B3);  // 0.28444442
// The width also serves as the right edge of the plate texts in EvoTop_SetPlateText, so changing
// it for the clouds would move those rectangles as well.
constexpr s32 kCloudSheetW = 512, kCloudSheetH = 256;

// The guide's eye and mouth clips (labels of the family's clip data).
constexpr const char *kGuideEye = "mc_guide_eye";
constexpr const char *kGuideMouth = "mc_guide_mouth";

// ---- real neighbours --------------------------------------------------------------------------

FlashRef Find(Flash *f, const char *parent, const char *name) {
    // Starting at {-1, 0} gives the reference a defined value whatever the lookup writes into it.
    FlashRef r{-1, 0};
    Flash_FindLabel(f, parent, name, &r);
    return r;
}
void RealSe(int mask, int id) { Snd_PlaySe(mask, id); }
// Without a clip name the jump applies to the whole movie, as with "fl_in" and "fl_out"; with one
// it moves just that clip, as with a plate's "fl_on_start".
void RealGoto(Flash *f, const char *parent, const char *name, const char *label) {
    if (!name) {
        Flash_GotoLabel(f, label, 1);
        return;
    }
    const FlashRef r = Find(f, parent, name);
    Flash_ClipGotoLabel(f, &r, label);
}
void RealProps(Flash *f, const char *parent, const char *name, u32 props, int on) {
    const FlashRef r = Find(f, parent, name);
    Flash_ClipSetFlags(f, &r, props, on);
}
void RealColor(Flash *f, const char *parent, const char *name, f32 c) {
    const FlashRef r = Find(f, parent, name);
    Flash_ClipSetColor(f, &r, c);
}
void RealAlpha(Flash *f, const char *parent, const char *name, f32 a) {
    const FlashRef r = Find(f, parent, name);
    Flash_ClipSetAlpha(f, &r, a);
}
void RealTex(Flash *f, const char *parent, const char *name, s32 slot) {
    const FlashRef r = Find(f, parent, name);
    Flash_ClipSetTex(f, &r, slot);
}
void RealUv(Flash *f, const char *parent, const char *name, s32 x0, s32 y0, s32 x1, s32 y1) {
    const FlashRef r = Find(f, parent, name);
    const s32 rect[5] = {x0, y0, x1, y1, 0};
    Flash_ClipSetUv(f, &r, rect);
}
void RealText(Flash *f, const char *parent, const char *name, int line, TextBox *box) {
    const FlashRef r = Find(f, parent, name);
    TextBox_AttachLine(f, &r, 0, 0, line, box);
}
void RealScale(Flash *f, const char *parent, const char *name, f32 sx, f32 sy) {
    const FlashRef r = Find(f, parent, name);
    Flash_ClipSetScale(f, &r, sx, sy);
}
void RealOffset(Flash *f, const char *parent, const char *name, int x, int y) {
    const FlashRef r = Find(f, parent, name);
    Flash_ClipSetOffset(f, &r, x, y);
}
void RealSync() { sceGsSyncPath(0, 0); }

// The entries are positional and must keep the member order of EvoCalls. The colour and alpha
// wrappers have the same signature, so swapping them would still compile and bind the wrong call.
constexpr EvoCalls kReal = {RealSe,         Voice_PlayWithSubtitle,
                            Voice_GetStat,  RealGoto,
                            RealProps,      RealColor,
                            RealAlpha,      RealTex,
                            RealUv,         RealText,
                            RealScale,      RealOffset,
                            Bgm_Play,       Adx_StopAll,
                            RealSync,       EvoTop_Run,
                            Shop_Run,       FtrCust_Run,
                            DcSave_Init,    DcSave_Term,
                            DcSave_Start,   DcSave_IsDone,
                            DcSave_GetState};

ViewProgress *Progress() { return gProgress.get(); }
// Without progress data nothing is held, so the menu still takes input.
bool Held() { return Progress() && (Progress()->flags & kEvoHoldBit); }

// Clip names count from 1 while the cursor counts from 0, so callers pass cursor + 1: cursor 2
// gives mc_menu_plate_3.
void PlateName(char *out, size_t n, int plate) { snprintf(out, n, "mc_menu_plate_%d", plate); }

}  // namespace

EvoCalls gEvo = kReal;

// The whole table is copied, so the caller's table need not outlive the call, but every entry the
// screens use has to be filled. Null brings back the real calls.
void Evo_SetCallsForTest(const EvoCalls *calls) { gEvo = calls ? *calls : kReal; }
// A test can copy this table, replace single entries and hand the copy to Evo_SetCallsForTest.
const EvoCalls &Evo_RealCalls() { return kReal; }

// ---- family loop ------------------------------------------------------------------------------

int EvoMode_Main() {
    // p->mode drives the loop: each pass runs the screen it names and the screen's result picks
    // the mode of the next pass. The return value is 0 on every path, so the outcome is left in
    // p->mode.
    ViewProgress *p = Progress();
    if (!p) return 0;
    // EvoTop_Init reads this as the cursor, and -1 asks for the greeting. EvoTop_Leave writes the
    // last plate here, so coming back from the shop finds that plate again without the greeting.
    p->unk7D0 = -1;
    if (!MenuArc_Load(kEvoArc)) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                 "qor: customisation menus: their archive could not be loaded\n");
        // Nothing has been started yet, so resetting the mode is enough and the teardown at the
        // end is skipped.
        p->mode = kEvoModeMainMenu;
        return 0;
    }
    bool music = false;
    for (;;) {
        const s32 mode = p->mode;
        if (mode == kEvoModeShop || mode == kEvoModeCustom) {
            const int r = mode == kEvoModeShop ? gEvo.runShop(kEvoSecShop) : gEvo.runCustom(kEvoSecCustom);
            // A screen that could not be made (its line is given) leaves the family.
            if (r == kEvoScreenFailed) break;
            // Whatever else the two screens return, the way on is through the top menu.
            p->mode = kEvoModeTop;
        } else if (mode == kEvoModeTop) {
            // The family music plays on across the three screens: started once a visit.
            if (!music) {
                gEvo.music(gPortVariant ? kEvoMusicVariant : kEvoMusic);
                music = true;
            }
            const int r = gEvo.runTop(kEvoSecTop);
            if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(EvoTopChose, r);
            // A result that is none of these three leaves the mode untouched, so the top menu
            // simply runs again.
            if (r == kEvoToCustom) p->mode = kEvoModeCustom;
            else if (r == kEvoToShop) p->mode = kEvoModeShop;
            else if (r == kEvoBack) {
                gEvo.gsSync();
                break;
            }
        } else {
            break;  // a mode of another family: leave as the main menu would be reached
        }
        gEvo.gsSync();
    }
    gEvo.stopStreams();
    p->mode = kEvoModeMainMenu;
    // The sync stands before the free so that drawing still under way is waited for while the
    // archive's data exists.
    gEvo.gsSync();
    MenuArc_Free(kEvoArc);
    return 0;
}

// ---- small operations -------------------------------------------------------------------------

int EvoTop_Wrap(int value, int min, int max) {
    // This is a jump to the opposite end and no modulo: with a range of 0 to 2, -1 gives 2 and 3
    // gives 0, but 7 also gives 0.
    if (value < min) return max;
    if (value > max) return min;
    return value;
}

// voiceLine does more than name the sound: EvoTop_Draw passes it to the message window, and
// EvoTop_Input uses it to tell greeting, explanation and idle remark apart. Starting a line
// without this helper would let voice, text and input drift apart.
void EvoTop_PlayVoice(EvoTop *t, int line) {
    gEvo.voice(t->subtitles, kEvoVoiceBase, line);
    t->voiceLine = line;
}

// Acts on the plate under the cursor, so a move has to switch the old plate off before changing
// the cursor and switch the new one on afterwards.
void EvoTop_SetPlate(EvoTop *t, int on) {
    char name[32];
    PlateName(name, sizeof name, t->cursor + 1);
    gEvo.clipGoto(&t->flash, nullptr, name, on ? "fl_on_start" : "fl_off_start");
}

void EvoTop_PlateOk(EvoTop *t) {
    char name[32];
    PlateName(name, sizeof name, t->cursor + 1);
    gEvo.clipGoto(&t->flash, nullptr, name, "fl_ok");
}

// Each plate takes its own 32-texel row of the text sheet for both the lit and the unlit label;
// plate 3 shows y 64 to 96.
void EvoTop_SetPlateText(EvoTop *t) {
    for (int i = 1; i <= kPlates; i++) {
        char name[32];
        PlateName(name, sizeof name, i);
        for (const char *sub : {"mc_menu_text_on", "mc_menu_text_off"})
            gEvo.clipUv(&t->flash, name, sub, 0, kPlateTextH * (i - 1), kCloudSheetW, kPlateTextH * i);
    }
}

void EvoTop_UpdateFace(EvoTop *t) {
    const FlashRef eye = Find(&t->flash, nullptr, kGuideEye), mouth = Find(&t->flash, nullptr, kGuideMouth);
    FlashAnim_Blink(&t->flash, &eye, &t->blink, 0);
    // The mouth talks only while her line is still sounding and no save has started. Blinking is
    // driven separately above and goes on either way.
    if (gEvo.voiceStat(0) == kEvoVoiceEnded || DcSave_IsStarted()) FlashAnim_ShowNext2(&t->flash, &mouth, 0);
    else FlashAnim_Talk(&t->flash, &mouth, &t->talk, 0);
}

// The arguments run left, right, top, bottom. Both strips share y 18 to 274 and differ only in
// their x range.
void EvoTop_ScissorCloud1(u32) { Sprite_SetScissor(0, 256, 18, 274); }
void EvoTop_ScissorCloud2(u32) { Sprite_SetScissor(384, 512, 18, 274); }
// Opens the area to the full 512 by 448 screen again; otherwise whatever is drawn after a strip
// would be cut to that strip's window.
void EvoTop_ScissorOff(u32) { Sprite_SetScissor(0, 511, 0, 447); }

// The scroll position moves on with each call, so this belongs in the draw once per frame; a
// second call would speed the clouds up.
void EvoTop_SetCloudClips(EvoTop *t) {
    static constexpr const char *kStrips[2] = {"mc_bg_cloud_1", "mc_bg_cloud_2"};
    static constexpr FlashDrawFn kBefore[2] = {EvoTop_ScissorCloud1, EvoTop_ScissorCloud2};
    const FlashUv uv{0, 0, kCloudSheetW, kCloudSheetH, 0};
    for (int k = 0; k < 2; k++) {
        const FlashRef r = Find(&t->flash, nullptr, kStrips[k]);
        Flash_ClipSetCallbackA(&t->flash, &r, kBefore[k], 0);
        Flash_ClipSetCallbackB(&t->flash, &r, EvoTop_ScissorOff, 0);
        // One shared position: strip 2 takes it after strip 1's step.
        FlashAnim_Scroll(&t->flash, &r, &uv, &t->cloud, nullptr, kCloudStep, kZero);
    }
}

void EvoTop_Advance(EvoTop *t) { Flash_Advance(&t->flash); }

// ---- screen -----------------------------------------------------------------------------------

int EvoTop_Init(EvoTop *t, int section) {
    t->pack = MenuPack_Entry(gMenuArc7, section);
    // A section that is not there and a failed unpack both leave res at 0. The other methods take
    // that as "nothing built": the windows are neither drawn nor closed, and EvoTop_Term has no
    // pack to free.
    t->res = t->pack ? Sprite_Unpack(t->pack, 0, 0, nullptr) : 0;
    // Without progress data each visit counts as a first one, since -1 makes EvoTop_Draw choose
    // plate 0 and the greeting.
    t->cursor = Progress() ? Progress()->unk7D0 : -1;
    t->voiceLine = -1;
    if (!t->res) return 0;
    // Indexed by section number, so sections 0, 1 and 3 need placeholders. The background and the
    // icon textures are fetched on their own below.
    const GAddr files[6] = {0,
                            0,
                            MenuPack_TexFile(t->res, kSecTexB),
                            0,
                            MenuPack_TexFile(t->res, kSecTexA),
                            MenuPack_TexFile(t->res, kSecTexC)};
    for (const SlotPick &s : kTopSlots) t->tex[s.slot] = MenuPack_TexEntry(files[s.section], s.record);
    t->bg = MenuPack_TexFile(t->res, kSecBg);
    IconWin_Init(MenuPack_Entry(t->res, kSecIconWin), MenuPack_TexFile(t->res, kSecIconTex));
    IconWin_Open();
    t->msgText = MenuPack_Entry(t->res, kSecMsgText);
    MsgWin_Init(MenuPack_Entry(t->res, kSecMsgWin), t->msgText, 1);
    MsgWin_Open();
    t->subtitles = MenuPack_Entry(t->res, kSecSubtitles);
    // The movie receives the address of the texture slots, which is why the loop above has to fill
    // them first.
    Flash_Create(&t->flash, MenuPack_Entry(t->res, kSecClip), Port_Addr(t->tex));
    Flash_Play(&t->flash, 1);
    gEvo.saveInit(MenuPack_Entry(t->res, kSecSave));
    // A random start keeps her from blinking at the same moment on every visit.
    t->blink = static_cast<s32>(Rand_Range(kBlinkSpread));
    StreamSe_PlayDefault(0, kOpenSe);
    return 1;
}

void EvoTop_Term(EvoTop *t) {
    // The windows and the movie were built on entries inside the unpacked pack, so they are taken
    // down before its memory is freed. Zeroing res makes a second call pass over this block.
    if (t->res) {
        IconWin_Term();
        MsgWin_Term();
        Flash_Destroy(&t->flash);
        Heap_Free(t->res);
        t->res = 0;
    }
    // Stands outside the test, so it also runs when EvoTop_Init gave up early.
    gEvo.saveTerm();
    Dma_ResetBuffers();
}

void EvoTop_Draw(EvoTop *t) {
    // The opening animation is started on the first draw only; the flag keeps later frames from
    // restarting it.
    if (!(t->flags & kEvoTopOpened)) {
        gEvo.clipGoto(&t->flash, nullptr, nullptr, "fl_in");
        t->flags |= kEvoTopOpened;
    }
    if (!(t->flags & kEvoTopFirstPlate) && (t->flash.flags & kFlashInput)) {
        if (t->cursor < 0) {
            t->cursor = 0;
            EvoTop_PlayVoice(t, kEvoLineGreeting);
        } else {
            EvoTop_PlayVoice(t, t->cursor + 1);
        }
        EvoTop_SetPlate(t, 1);
        t->flags |= kEvoTopFirstPlate;
    }
    // These three calls set the clips for the coming frame, so they have to run before Flash_Draw.
    EvoTop_UpdateFace(t);
    EvoTop_SetPlateText(t);
    EvoTop_SetCloudClips(t);
    Port_MenuPage(kTopPage);
    Port_MenuFill(1);
    if (t->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(t->bg), 0, 0, kBgAlpha);
    Port_MenuFill(0);
    Flash_Draw(&t->flash);
    if (t->res) {
        IconWin_Draw();
        // The window shows the text of the line being spoken; until the first one starts the
        // number is -1.
        MsgWin_Draw(0, 0, t->voiceLine);
    }
    // A save begun in EvoTop_Input is stepped here once per drawn frame, while EvoTop_Leave waits
    // for its end.
    DcSave_Update();
    Port_MenuPage(0);
}

void EvoTop_Input(EvoTop *t) {
    // Returning here also stops the idle count, so time spent opening, held or saving does not
    // bring the idle remark closer.
    if (!(t->flash.flags & kFlashInput) || (t->flags & kEvoTopChosen) || Held() || gEvo.saveState()) return;
    const u32 press = gPad[0].gamePressed, rep = gPad[0].gameRepeat;
    // Read once before any new line is started, so the tests below speak of the line that was
    // playing when the frame began.
    const bool ended = gEvo.voiceStat(0) == kEvoVoiceEnded;
    // The greeting gives way to the plate's description.
    if ((press || ended) && t->voiceLine == kEvoLineGreeting) EvoTop_PlayVoice(t, t->cursor + 1);
    if (press | rep) t->timer = 0;
    if (t->flags & kEvoTopExplain) {
        if ((press & kGameCross) || ended) {
            if (t->voiceLine >= kEvoLineExplainLast) {
                t->flags &= ~kEvoTopExplain;
                gEvo.clipGoto(&t->flash, nullptr, nullptr, "fl_evo_z_ets_out");
                EvoTop_PlayVoice(t, kPlates);
            } else {
                EvoTop_PlayVoice(t, t->voiceLine + 1);
            }
            // The sound belongs to the button, so a line that moves on by itself stays without it.
            if (press & kGameCross) gEvo.se(1, 1);
        } else if (press & kGameTriangle) {
            t->flags &= ~kEvoTopExplain;
            EvoTop_PlayVoice(t, kPlates);
            gEvo.clipGoto(&t->flash, nullptr, nullptr, "fl_evo_z_ets_out");
            gEvo.se(1, 2);
        }
    } else {
        if (rep & (kGameUp | kGameDown)) {
            EvoTop_SetPlate(t, 0);
            // Up from plate 0 gives -1, which wraps to 2. If both directions are set, up wins.
            t->cursor = EvoTop_Wrap(t->cursor + ((rep & kGameUp) ? -1 : 1), 0, kPlates - 1);
            EvoTop_SetPlate(t, 1);
            gEvo.se(1, 0);
            EvoTop_PlayVoice(t, t->cursor + 1);
        } else if (press & kGameCross) {
            EvoTop_PlateOk(t);
            // The last plate opens the explanation on this same screen, so no choice is recorded
            // and the loop goes on. The other two set kEvoTopChosen, after which this method
            // ignores the pad.
            if (t->cursor == kPlates - 1) {
                gEvo.clipGoto(&t->flash, nullptr, nullptr, "fl_evo_z_ets_in");
                t->flags |= kEvoTopExplain;
                EvoTop_PlayVoice(t, kEvoLineExplainFirst);
            } else {
                gEvo.clipGoto(&t->flash, nullptr, nullptr, "fl_out");
                t->flags |= kEvoTopChosen;
                t->result = t->cursor == 1 ? kEvoToShop : kEvoToCustom;
            }
            gEvo.se(1, 1);
        } else if (press & kGameTriangle) {
            t->result = kEvoBack;
            t->flags |= kEvoTopChosen;
            gEvo.se(1, 2);
            // Only unsaved progress starts a save. The choice is already recorded, so EvoTop_Leave
            // takes over and holds the fade back until the save is done.
            if (Progress() && (Progress()->flags & kProgressUnsaved)) gEvo.saveStart();
        }
        t->timer++;
    }
    // The test for equality starts the remark on one single frame of the count. During the
    // explanation the count is cleared instead, so the remark cannot cut into it.
    if (t->timer >= kEvoIdleFrames) {
        if (t->flags & kEvoTopExplain) t->timer = 0;
        else if (t->timer == kEvoIdleFrames) EvoTop_PlayVoice(t, kEvoLineIdle);
    }
    // voiceLine still names the remark after it has ended, so the count is put back to 0 on each
    // frame and she does not repeat herself until another line has been played.
    if (ended && t->voiceLine == kEvoLineIdle) t->timer = 0;
}

int EvoTop_Leave(EvoTop *t) {
    if (!(t->flags & kEvoTopChosen)) return 0;
    // The fade is set up once, and only after the save has finished; until then the screen stays
    // up while just her voice fades.
    if (!(t->flags & kEvoTopFading) && gEvo.saveDone()) {
        gEvo.clipGoto(&t->flash, nullptr, nullptr, t->result == kEvoBack ? "fl_cancel" : "fl_out");
        ColorFade_StartOut(0, 0, 0, kEvoFadeFrames);
        if (t->res) {
            MsgWin_Close();
            IconWin_Close();
        }
        // Input is ignored from here on, so the idle counter is free to count down the frames of
        // the way out.
        t->timer = kEvoLeaveFrames;
        t->flags |= kEvoTopFading;
    }
    if (!gEvo.saveDone()) Voice_FadeOutStep(0);
    if (!(t->flags & kEvoTopFading)) return 0;
    if (!ColorFade_IsOutDone()) {
        Voice_FadeOutStep(0);
        StreamSe_FadeOutStep(0);
        // Only the way back to the main menu ends the family music.
        if (t->result == kEvoBack) Bgm_FadeOutStep();
    }
    // The countdown alone ends the screen, not the fade. The call that sets it counts too: a value
    // of 3 would return 1 on the third call.
    if (--t->timer > 0) return 0;
    if (Progress()) Progress()->unk7D0 = t->cursor;
    return 1;
}

int EvoTop_Run(int section) {
    EvoTop t;
    // Flags, res and result start at zero, which the early exits in the other methods depend on.
    memset(&t, 0, sizeof t);
    if (!EvoTop_Init(&t, section)) {
        // Without its pack the screen cannot be used: straight back to the main menu.
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                 "qor: customisation menu: section %d of its archive is missing or damaged\n", section);
        // Marking a choice as made keeps EvoTop_Input idle and lets EvoTop_Leave begin the way
        // out.
        t.flags |= kEvoTopChosen;
    }
    ColorFade_StartIn(0, 0, 0, kEvoFadeFrames);
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        ColorFade_Update();
        Snd_Update();
        EvoTop_Advance(&t);
        EvoTop_Draw(&t);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        // Leaving is tested before input is read, so a choice is drawn for one more frame before
        // the fade begins.
        if (EvoTop_Leave(&t)) break;
        EvoTop_Input(&t);
    }
    EvoTop_Term(&t);
    return t.result;
}
