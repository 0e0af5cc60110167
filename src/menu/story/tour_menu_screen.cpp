// The tournament menu screen: its record, the invitation picture, the frame loop around the
// menu rules, and the drawing of the clock, prize money, plates and guide.
#include <cstdio>
#include <cstring>
#include <initializer_list>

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
#include "menu/story/tour_screen.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Holds the screen's heap block from TourMenu_Init to TourMenu_Term and is null otherwise, which
// the hooks below check for.
GamePtr<TourMenuScreen> gTourMenu;

namespace {

constexpr int kTourArchive = 4;
constexpr int kMenuPage = 20;
// Resource entries of the menu's section (this port's layout).
enum : int {
    kResClip = 1,
    kResBg = 2,
    kResTex = 3,
    kResInviteClip = 4,
    kResMsgWin = 5,
    kResIconWin = 6,
    kResIconTex = 7,
    kResMsgText = 8,
    kResSubtitles = 9,
    kResInfo = 10,
};
// Band 3 loads file 967.
constexpr int kInviteFile = 964;  // + band
constexpr int kInviteFileBytes = 61440, kInviteBytes = 266240;
constexpr int kOpeningSe = 348;
constexpr s32 kTourMenuLeaving = 0x2;  // of the decided bits: the leave timer runs
constexpr int kDigitW = 32, kDigitH = 32, kMoneyDigits = 7, kBlankCell = 10;
constexpr f32 kBright = F32(0x3F800000), kDim = F32(0x3F000000);  // 1.0, 0.5

TourMenuScreen *M() { return gTourMenu.get(); }
SaveData *Save() { return gSaveData.get(); }

// ---- the script's neighbours ----
void RLine(s32 line) {
    if (TourMenuScreen *m = M()) Voice_PlayWithSubtitle(m->subtitles, kTourVoiceBase, line);
}
// Without a screen a line counts as ended, so a script waiting on it moves on instead of hanging.
int REnded() { return M() ? Voice_GetStat(0) == kTourVoiceEnded : 1; }
void RStop() {
    if (M()) Voice_StopWithLip();
}
void RSe(int bank, int n) {
    if (M()) Snd_PlaySe(bank, n);
}
// Translates the rules' plate numbers into clip names. The names count from 1, so cursor 0 picks
// plate 01. Any other plate number, such as -1, sends the whole clip to the label and starts it
// playing.
void RClip(int clip, int plate, const char *label) {
    TourMenuScreen *m = M();
    if (!m || clip < 0 || clip > 1) return;
    Flash *f = &m->flash[clip];
    char name[32];
    switch (plate) {
    case 0: std::snprintf(name, sizeof name, "mc_menu_plate_%02d", static_cast<int>(m->st.cursor[0] + 1)); break;
    case 1: std::snprintf(name, sizeof name, "mc_taikai_plate_%02d", static_cast<int>(m->st.cursor[1] + 1)); break;
    case 2: std::snprintf(name, sizeof name, "mc_taikaititle_plate"); break;
    case 3: std::snprintf(name, sizeof name, "mc_zorvane_off_%02d", static_cast<int>(m->st.cursor[3] + 1)); break;
    default:
        Clip_GotoLabel(f, label);
        Flash_Play(f, 1);
        return;
    }
    Clip_Goto(f, name, label);
}
int RTrigger(int clip) {
    TourMenuScreen *m = M();
    // No screen counts as triggered, for the same reason as in REnded; a clip number out of range
    // does not.
    return !m || (clip >= 0 && clip <= 1 && (m->flash[clip].trig & 0x1));
}
const TourMenuHooks kReal = {RLine, REnded, RStop, RSe, RClip, RTrigger};

// Hands out zeroed memory, or 0 on failure. TourMenu_Term relies on the zeros to tell which parts
// were ever created.
GAddr Block(u32 size, int align) {
    const GAddr a = Heap_Alloc(size, align, 0, kHeapAny);
    if (a) std::memset(Port_Ptr<u8>(a), 0, size);
    return a;
}

// The invitation picture of a band (a pack whose entry 1 is its texture file).
void LoadInvitation(TourMenuScreen *m, int band) {
    const int id = kInviteFile + band;
    const int size = File_GetSize(id);
    // The size is checked against the buffer before loading. Any failure here just returns and
    // leaves the texB entries at zero; the menu itself still opens.
    if (size <= 0 || size > kInviteFileBytes || !File_LoadSync(id, m->imageFile, kInviteFileBytes)) return;
    if (!Sprite_Unpack(m->imageFile, m->imageRes, kInviteBytes, nullptr)) return;
    const GAddr tex = MenuPack_TexFile(m->imageRes, 1);
    for (int k = 0; k < kTourMenuTexB; k++) m->texB[k] = MenuPack_TexEntry(tex, k);
}

// Digit cells: a strip of ten digits and the blank cell.
void Digit(const char *parent, const char *name, int d) {
    // Digit 3 covers 96 to 128 across the strip, and the blank cell 320 to 352.
    Clip_Uv(Clip_Ref(parent, name), kDigitW * d, 0, kDigitW * d + kDigitW, kDigitH);
}
// Fills the cells from the lowest digit up, so cell 1 gets the units: 507 in three cells sets 7,
// 0, 5. Unused high cells show 0, not a blank. A negative value blanks them all.
void Number(const char *parent, const char *fmt, int digits, s32 value, bool blank) {
    for (int i = 0; i < digits; i++) {
        char name[32];
        std::snprintf(name, sizeof name, fmt, i + 1);
        const int d = blank || value < 0 ? kBlankCell : static_cast<int>(value % 10);
        Digit(parent, name, d);
        // A negative value must stay as it is: -1 / 10 is 0, and the cells after the first would
        // then show zeros.
        if (value >= 0) value /= 10;
    }
}

void Fault(int section) {
    // Tour_Main takes this flag after the menu returns, and checks it before the result.
    Tour_DataFault("menu", section);
    TourMenu_Term();
}

}  // namespace

const TourMenuHooks &TourMenu_RealHooks() { return kReal; }
TourMenuScreen *TourMenu_Get() { return M(); }

// Builds the screen and returns 1, or returns 0 with nothing left allocated. Once the screen block
// exists, failures go through Fault, whose TourMenu_Term copes with a half-built screen; failing
// to get that first block raises no data fault.
int TourMenu_Init(int section) {
    const GAddr a = Block(sizeof(TourMenuScreen), 32);
    if (!a) return 0;
    gTourMenu = GamePtr<TourMenuScreen>{a};
    TourMenuScreen *m = M();
    m->pack = MenuPack_Entry(MenuArc_Handle(kTourArchive), section);
    // The unpacked copy belongs to the screen and is freed in TourMenu_Term; the pack is an entry
    // of the archive and is not.
    m->res = m->pack ? Sprite_Unpack(m->pack, 0, 0, nullptr) : 0;
    const GAddr clip = MenuPack_Entry(m->res, kResClip), invite = MenuPack_Entry(m->res, kResInviteClip);
    m->msgText = MenuPack_Entry(m->res, kResMsgText);
    m->info = MenuPack_Entry(m->res, kResInfo);
    const LTourPrize *info = nullptr;
    SaveData *save = Save();
    if (!clip || !invite || !m->msgText || !m->info ||
        !TourMenu_ReadInfo(Port_Ptr<const u8>(m->info), MenuPack_BytesFrom(m->info), &info) || !save) {
        Fault(section);
        return 0;
    }
    const GAddr tex = MenuPack_TexFile(m->res, kResTex);
    for (int k = 0; k < kTourMenuTex; k++) m->tex[k] = MenuPack_TexEntry(tex, k);
    m->bg = MenuPack_TexFile(m->res, kResBg);
    m->subtitles = MenuPack_Entry(m->res, kResSubtitles);
    // Decides whether there is an invitation, so it has to run before the picture is loaded below.
    TourMenu_Open(&m->st, save);
    // The clip gets the address of the texture table inside the screen block, so that block must
    // outlive the clip.
    Flash_Create(&m->flash[0], clip, Port_Addr(m->tex));
    m->imageFile = Block(kInviteFileBytes, 64);
    m->imageRes = Block(kInviteBytes, 32);
    if (m->flash[0].root && (m->st.flags & kTourMenuInvite) && m->imageFile && m->imageRes)
        LoadInvitation(m, m->st.invite);
    Flash_Create(&m->flash[1], invite, Port_Addr(m->texB));
    // Both clips have to exist before the windows are set up, because TourMenu_Term takes two
    // valid roots as the sign that the windows need closing.
    if (!m->flash[0].root || !m->flash[1].root) {
        Fault(section);
        return 0;
    }
    Flash_Play(&m->flash[0], 1);
    IconWin_Init(MenuPack_Entry(m->res, kResIconWin), MenuPack_TexFile(m->res, kResIconTex));
    IconWin_Open();
    MsgWin_Init(MenuPack_Entry(m->res, kResMsgWin), m->msgText, 0);
    MsgWin_Open();
    m->st.voiceLine = -1;
    StreamSe_PlayDefault(0, kOpeningSe);
    return 1;
}

// Can be called at any stage of TourMenu_Init, and does nothing when there is no screen.
void TourMenu_Term() {
    TourMenuScreen *m = M();
    if (!m) return;
    if (m->flash[0].root && m->flash[1].root) {
        IconWin_Term();
        MsgWin_Term();
    }
    for (Flash &f : m->flash)
        if (f.root) Flash_Destroy(&f);
    // The clips are destroyed before the resources they were created from. The screen block goes
    // last, as it holds the handles being freed here.
    for (GAddr b : {m->imageRes, m->imageFile, m->res})
        if (b) Heap_Free(b);
    Heap_Free(Port_Addr(m));
    gTourMenu = GamePtr<TourMenuScreen>();
}

void TourMenu_UseForTest() {
    const GAddr a = Block(sizeof(TourMenuScreen), 32);
    gTourMenu = GamePtr<TourMenuScreen>{a};
    TourMenuScreen *m = M();
    TourMenu_Open(&m->st, Save());
    // Marks the main clip as ready for input, so TourMenu_Step starts the script at its first call
    // without any loaded animation.
    m->flash[0].flags = kFlashInput;
}

void TourMenu_Update() {
    TourMenuScreen *m = M();
    for (Flash &f : m->flash) Flash_Advance(&f);
    TourMenu_UpdateGreeting(&m->st);
}

// Handles the end of a frame and returns 1 when the loop should stop. The order matters: a running
// fade comes first, then the countdown after a decision, and input last, so nothing can be chosen
// once the menu is leaving.
int TourMenu_Step(u32 repeat, u32 pressed) {
    TourMenuScreen *m = M();
    TourMenuState &st = m->st;
    SaveData *save = Save();
    // Runs once, when the main clip first accepts input. An unheard introduction goes before an
    // invitation, which then follows from script state 7.
    if ((m->flash[0].flags & kFlashInput) && !(st.flags & kTourMenuReady)) {
        st.flags |= kTourMenuReady;
        if (!(save->unkA08 & kTourIntroHeard)) st.seq = 1;
        else if (st.flags & kTourMenuInvite) st.seq = 51;
        else TourMenu_Greet(&st);
    }
    if (ColorFade_IsFadingOut()) {
        // Remembers that a fade-out ran, so the first call after it ends returns 1 below.
        m->fading = 1;
        Voice_FadeOutStep(0);
        Bgm_FadeOutStep();
        StreamSe_FadeOutStep(0);
        return 0;
    }
    if (m->fading || (gColorFade.flags & kColorFadeOutDone)) return 1;
    if (st.flags & kTourMenuLeaving) {
        // From 15 the timer takes 15 calls to reach 0, and the next one starts the fade.
        if (st.leaveTimer > 0) {
            st.leaveTimer--;
        } else {
            ColorFade_StartOut(0, 0, 0, kTourFadeFrames);
            // The choice reaches the session at this point only, so backing out of the menu leaves
            // the session as it was.
            TourMenu_WriteChoice(&st, Tour_Session());
            if (Port_EnvOn(Sw::RenderTest))
                TEST_LINE(TourMenuChose, static_cast<int>(st.cursor[0]), static_cast<int>(st.cursor[1]),
                          static_cast<int>(st.cursor[3]), static_cast<int>(st.cursor[4] + 1));
            m->fading = 1;
        }
        return 0;
    }
    // Input waits for both the script to be idle and the clip to accept it, so presses during a
    // transition are dropped, not queued.
    if (st.seq != 0 || !(m->flash[0].flags & kFlashInput)) return 0;
    const s32 level = st.level;
    TourMenu_Input(&st, save, repeat, pressed);
    if (st.level != level && Port_EnvOn(Sw::RenderTest)) TEST_LINE(TourMenuLevel, static_cast<int>(st.level));
    if (st.fadingOut == 1) {
        // Backing out of the first step: fade to black and leave with 0.
        st.fadingOut = 2;
        ColorFade_StartOut(0, 0, 0, kTourFadeFrames);
        m->fading = 1;
    }
    return 0;
}

// Also runs while the menus are held, so it must not advance the script or depend on
// TourMenu_Update having run this frame.
void TourMenu_Draw() {
    TourMenuScreen *m = M();
    const SaveData *save = Save();
    const TourMenuState &st = m->st;
    const bool free = st.cursor[0] == kTourFree;
    Flash *f = &m->flash[0];
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (m->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(m->bg), 0, 0, 128);
    Port_MenuFill(0);
    Clip_Use(f);
    const FlashRef eye = Clip_Ref("mc_guide", "mc_guide_eye"), mouth = Clip_Ref("mc_guide", "mc_guide_mouth");
    FlashAnim_Blink(f, &eye, &m->blink, 0);
    if (Voice_GetStat(0) == 3) FlashAnim_Talk(f, &mouth, &m->talk, 0);
    else FlashAnim_ShowNext2(f, &mouth, 0);
    Number("mc_timer", "mc_timer_num%02d", 2, save ? save->unkA0C : 0, false);
    // Prize money of the highlighted kind at the scheduled difficulty; placeholders in the free way.
    const LTourPrize *info = nullptr;
    // If the table can't be read, info stays null and the money cells below get -1, which Number
    // draws as blanks.
    if (m->info) TourMenu_ReadInfo(Port_Ptr<const u8>(m->info), MenuPack_BytesFrom(m->info), &info);
    // Cursor and saved difficulty index the prize table, so both fall back to 0 when out of range.
    const s32 kind = st.cursor[1] >= 0 && st.cursor[1] < kTourKinds ? st.cursor[1] : 0;
    const s32 lv = save && save->unkA10 >= 0 && save->unkA10 < kTourLevels ? save->unkA10 : 0;
    for (int row = 0; row < 2; row++) {
        char parent[32];
        std::snprintf(parent, sizeof parent, "mc_money_%d", row + 1);
        Number(parent, "menu_text_num%d", kMoneyDigits, info ? info[kind].prize[row][lv] : -1, free);
    }
    for (int k = 0; k < kTourKinds; k++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_taikai_plate_%02d", k + 1);
        // The same bit test as in TourMenu_Input, so the dimmed plates are exactly the ones
        // confirm refuses.
        const bool open = free || (save && (save->unkA08 & (1 << k)));
        const FlashRef r = Clip_Ref(nullptr, plate);
        Flash_ClipSetColor(f, &r, open ? kBright : kDim);
    }
    // The titles are stacked 32 high, one per kind: kind 2 shows rows 64 to 96.
    Clip_Uv("mc_taikaititle_plate", 0, 32 * kind, 256, 32 * kind + 32);
    // The arrows are hidden in the scheduled way, where left and right do nothing.
    Clip_Show("mc_yajirusi_r", free);
    Clip_Show("mc_yajirusi_l", free);
    Digit(nullptr, "mc_suji_01", static_cast<int>(st.cursor[4] + 1) % 10);
    const FlashRef ship = Clip_Ref(nullptr, "mc_icon_ship");
    const FlashUv cell = {0, 0, 32, 32, 0};
    FlashAnim_Sheet(f, &ship, &m->iconTimer, &m->iconFrame, &cell, 2, 2, 8);
    // The invitation clip is second in the array and so is drawn after the menu clip.
    for (Flash &c : m->flash) Flash_Draw(&c);
    IconWin_Draw();
    MsgWin_Draw(0, 0, st.voiceLine);
    Port_MenuPage(0);
}

// Returns 0 both when the player backs out and when TourMenu_Init fails; the caller tells a data
// fault apart through Tour_TakeDataFault.
int TourMenu_Run(int section) {
    if (!TourMenu_Init(section)) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TourScreen, "menu");
    ColorFade_StartIn(0, 0, 0, kTourFadeFrames);
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        // While held, script, clips and input stand still, but the frame is still drawn and
        // finished.
        const bool held = (Progress_Flags() & kTourMenusHeld) != 0;
        if (!held) {
            TourMenu_Update();
            TourMenuScreen *m = M();
            const u32 pressed = gPad[0].gamePressed;
            // The script runs before TourMenu_Step sees the same buttons. A press that ends a wait
            // moves on to another non-zero state, so it can't also count as menu input in this
            // frame.
            TourMenu_UpdateSeq(&m->st, Save(), (pressed & kTourPadConfirm) != 0, (pressed & kTourPadCancel) != 0);
        }
        TourMenu_Draw();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        if (held) continue;
        if (TourMenu_Step(gPad[0].gameRepeat, gPad[0].gamePressed)) break;
    }
    // Must be read before TourMenu_Term frees the screen.
    const int r = M()->st.result;
    TourMenu_Term();
    Dma_ResetBuffers();
    return r;
}
