// The saga select screen: the narrator's carousel of sagas, the level plates, the completion
// count and the guide conversations the script drives.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "maths/rand.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

constexpr s32 kGuides = 9, kNarrator = 8;
// Indexed by guide number, like the `msgText` and `subtitles` arrays. HistSel_SayLine pairs entry
// g here with subtitle pack g, so the three must keep the same guide order.
const s32 kGuideVoice[kGuides] = {34103, 33827, 33716, 33755, 33924, 33856, 33794, 33894, 34139};
// Section entries: the clip, background, clip textures, the icon window and its word images, the
// message window, then each guide's message table and subtitle pack.
enum : int {
    kResClip = 1,
    kResBg = 2,
    kResTex = 3,
    kResIconWin = 4,
    kResIconWords = 5,
    kResMsgWin = 6,
    kResMessages = 7,
    // With nine guides the message tables take entries 7 to 15 and the subtitle packs start at 16.
    // Raising kGuides moves the subtitles, so the section data must move with it.
    kResSubtitles = kResMessages + kGuides,
};
constexpr int kTexSlots = 83;
constexpr int kMenuPage = 13;
constexpr int kAmbientStream = 344;
constexpr s32 kFirstVisit = 0x10, kGuestVisit = 0x20, kSpeechDue = 0x40, kGuideSixIn = 0x80;
// Greetings are 14 plus a draw of 0 to 4. The line for a focused entry is 5 plus its cursor, which
// is how HUpdate tells a greeting from an ordinary line.
constexpr s32 kLineGreetFirst = 14, kLineGreetLast = 19, kGreetLines = 5, kLineTopFirst = 5;
constexpr int kFixtureFrame = 120;
constexpr int kVariantGuest = 6;
// Taken off an alpha of 1 each frame, this leaves 0.025 after 13 frames, and the 14th is clamped
// to zero.
constexpr f32 kFade = F32(0x3D999999);  // 0.075 a frame
constexpr f32 kDrift[3] = {F32(0x3EB61123), F32(0x3EB61123), F32(0x3F088888)};  // 0.3556, 0.3556, 0.5333

// One block on the game heap, owned by `gHistSel`. Init clears it to zero before anything else,
// and Term relies on that to tell which parts were set up.
struct HistSelScreen {
    Flash flash[1];
    GAddr tex[kTexSlots];
    GAddr pack, res, bg;
    GAddr msgText[kGuides], subtitles[kGuides];
    HistSelState st;
    // `result` is written through a pointer by the guide script and by the input handler. The
    // leave hook tests it for 1, and HistSel_Run returns it.
    s32 result, section;
    // Index 0 of both arrays belongs to the narrator and index 1 to the guest, matching the two
    // HistPortrait_Draw calls.
    s32 blink[2], talk[2];
    f32 scroll[3];
    s32 seTimer;
    f32 foregroundAlpha;
    s32 frames;
    s32 fixtureGuide;  // -1: no guide fixture
};
GamePtr<HistSelScreen> gHistSel;
HistSelState *sTestState;  // tests: the state HistSel_Current answers
HistSelScreen *S() { return gHistSel.get(); }

// Gives 300 to 840 frames in steps of 60; a draw of 3 gives 480.
s32 SeDelay() { return static_cast<s32>(Rand_Range(10)) * 60 + 300; }

// Also cleans up after an Init that stopped halfway. The windows are set up only once the clip has
// a root, so that one test covers all three. The resource block goes after the clip and windows
// built from it, and clearing `gHistSel` last makes later S() calls answer null.
void Term() {
    HistSelScreen *s = S();
    if (!s) return;
    if (s->flash->root) {
        MsgWin_Term();
        IconWin_Term();
        Flash_Destroy(s->flash);
    }
    if (s->res) Heap_Free(s->res);
    Heap_Free(Port_Addr(s));
    gHistSel = GamePtr<HistSelScreen>();
}

// On false the screen may be partly built and still allocated; the caller must run Term, as
// HistSel_Run does.
bool Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(HistSelScreen), 32, 0, kHeapAny);
    if (!a) return false;
    std::memset(Port_Ptr<HistSelScreen>(a), 0, sizeof(HistSelScreen));
    gHistSel = GamePtr<HistSelScreen>{a};
    HistSelScreen *s = S();
    s->section = section;
    s->fixtureGuide = HistSel_GuideFixture();
    SaveData *save = gSaveData.get();
    // The preview unlocks the save and sets the submenu here because HistSel_Prepare below builds
    // the saga list from both.
    if (s->fixtureGuide >= 0) {
        if (save) Save_UnlockAll(save);
        Hist_MarkSaveTouchedByFixture();
        Hist_SubMenu() = s->fixtureGuide;
    }
    s->res = HistSection_Unpack(section, &s->pack);
    const GAddr clip = s->res ? MenuPack_Entry(s->res, kResClip) : 0;
    if (!clip) {
        Hist_DataFault("saga select", section);
        return false;
    }
    Adx_Play(0, kAmbientStream, 128, 0);
    s->bg = MenuPack_TexFile(s->res, kResBg);
    const GAddr tex = MenuPack_TexFile(s->res, kResTex);
    for (int k = 0; k < kTexSlots; k++) s->tex[k] = MenuPack_TexEntry(tex, k);
    Flash_Create(s->flash, clip, Port_Addr(s->tex));
    if (!s->flash->root) {
        Hist_DataFault("saga select", section);
        return false;
    }
    Flash_Play(s->flash, 1);
    IconWin_Init(MenuPack_Entry(s->res, kResIconWin), MenuPack_TexFile(s->res, kResIconWords));
    IconWin_Open();
    for (int g = 0; g < kGuides; g++) {
        s->msgText[g] = MenuPack_Entry(s->res, kResMessages + g);
        s->subtitles[g] = MenuPack_Entry(s->res, kResSubtitles + g);
    }
    MsgWin_Init(MenuPack_Entry(s->res, kResMsgWin), 0, 1);
    MsgWin_Open();

    HistSelState &st = s->st;
    HistSel_Prepare(save, Hist_SubMenu(), &st.list);
    // The three opening flags may be set together. HOpening tests speech first, then first visit,
    // then guest, so the order there decides which script runs.
    if (st.list.speechDue) st.g.flags |= kSpeechDue;
    st.g.voiceLine = -1;
    st.g.guide = kNarrator;
    st.g.guest = -1;
    for (s32 &b : s->blink) b = static_cast<s32>(Rand_Range(32));
    st.g.guest = HistSel_RollGuest(save, Rand_Range);
    // A missing save counts as a first visit. A rolled guest gets its own opening only when the
    // intro has been heard.
    if (!save || !(save->unlockFlags & kHistUnlockIntroHeard)) st.g.flags |= kFirstVisit;
    else if (st.g.guest >= 0) st.g.flags |= kGuestVisit;
    s->seTimer = SeDelay();
    s->foregroundAlpha = kOne;
    s->result = 0;
    // The guide preview shows the screen as it is: no opening runs.
    if (s->fixtureGuide >= 0) st.g.flags = kHistScreenOpened;
    return true;
}

s32 CursorOfFocus(const HistSelState &st) {
    return st.focus == 0 ? st.g.cursor0 : st.focus == 1 ? st.list.cursor : st.cursor2;
}

// Besides starting the voice, this stores the line number, which HistSel_Draw passes to the
// message window and HUpdate checks against the greeting range.
void Say(HistSelState &st, s32 line) {
    st.g.voiceLine = line;
    HistSel_SayLine(st.g.guide, line);
}

// Setting `script` makes HPending true and lets HUpdate run the guide script. Without a due script
// the narrator greets at once and `script` stays zero.
void HOpening(void *) {
    HistSelState &st = S()->st;
    HistGuide &g = st.g;
    if (g.flags & kSpeechDue) {
        g.script = kGuideSpeech;
    } else if (g.flags & kFirstVisit) {
        g.script = kGuideIntro;
    } else if (g.flags & kGuestVisit) {
        g.script = kGuideGuest;
    } else {
        HistSel_ClipGoto("fl_menu_in");
        g.guide = kNarrator;
        g.talker = 0;
        Say(st, static_cast<s32>(Rand_Range(kGreetLines)) + kLineGreetFirst);
        Snd_PlaySe(2, 14);
    }
}

void GuideFixtureFrame(HistSelScreen *s) {
    // The equality test makes this run once, on frame 120; the counter then moves past it. A
    // fixture number equal to the saga count stops here, leaving the plain screen.
    if (++s->frames != kFixtureFrame || s->fixtureGuide >= kHistSagaCount) return;
    HistGuide &g = s->st.g;
    const s32 guide = s->fixtureGuide;
    g.guest = gPortVariant ? kVariantGuest : guide;
    g.guide = guide;
    g.saga = guide;
    HistSel_ClipGoto("fl_scenario_ok");
    HistSel_PortraitGoto(g.guest, "fl_in");
    const char *step = Port_GetEnv(Sw::StoryGuideStep);
    // Without the step variable the script starts at 251 for guide 0, 301 for guide 1 and 351 for
    // guide 2.
    g.script = step ? static_cast<s32>(std::strtol(step, nullptr, 10)) : 50 * guide + 251;
    // The script's result goes to a local, so this call leaves the screen's own `result` alone.
    s32 ignored = 0;
    HistGuide_Update(&g, &ignored);
}

void HUpdate(void *) {
    HistSelScreen *s = S();
    HistSelState &st = s->st;
    HistGuide &g = st.g;
    // Read once, before a new line may start below, so the script sees the state of the line that
    // was playing when the frame began.
    const bool voiceDone = Voice_GetStat(0) == kHistVoiceEnded;
    if ((g.flags & kHistScreenOpened) && g.voiceLine >= kLineGreetFirst && g.voiceLine <= kLineGreetLast &&
        voiceDone) {
        g.talker = 0;
        Say(st, CursorOfFocus(st) + kLineTopFirst);
    }
    // The clip moves on before `se` and `trig` are read, so the sound and the script react to the
    // frame about to be drawn.
    Flash_Advance(s->flash);
    if (s->flash->se & 0x1) Snd_PlaySe(2, 15);
    if (s->seTimer-- <= 0) {
        Snd_PlaySe(2, 13);
        s->seTimer = SeDelay();
    }
    if (s->fixtureGuide >= 0) {
        GuideFixtureFrame(s);
        return;
    }
    g.voiceDone = voiceDone;
    g.confirm = (gPad[0].gamePressed & kHistPadConfirm) != 0;
    g.cancel = (gPad[0].gamePressed & kHistPadCancel) != 0;
    g.trig = static_cast<s32>(s->flash->trig);
    // Runs after the voice, pad and trigger fields are refreshed, since the script reads its
    // inputs from `g` alone.
    if (g.script) HistGuide_Update(&g, &s->result);
}

void HInput(void *) {
    HistSelScreen *s = S();
    // Directions come from the repeating pad state, so holding one keeps moving. Confirm and
    // cancel come from fresh presses, so a held button does not act again.
    const u32 rep = gPad[0].gameRepeat, press = gPad[0].gamePressed;
    const HistSelPad pad = {(rep & kHistPadUp) != 0,          (rep & kHistPadDown) != 0,
                            (rep & kHistPadLeft) != 0,        (rep & kHistPadRight) != 0,
                            (press & kHistPadConfirm) != 0,   (press & kHistPadCancel) != 0};
    HistSel_Input(&s->st, (s->flash->flags & kFlashInput) != 0, pad, &s->result);
}

bool HPending(void *) { return S()->st.g.script != 0; }
bool HReady(void *) { return (S()->flash->flags & kFlashInput) != 0; }
void HLeaving(void *) {
    HistSelScreen *s = S();
    const HistSelList &l = s->st.list;
    // Runs for any result. The submenu value is what Init hands to HistSel_Prepare, so the screen
    // can reopen on the same saga.
    Hist_SubMenu() = l.items[l.cursor];
    if (const SaveData *save = gSaveData.get()) Hist_Level() = save->unkC;
}

void DrawCarousel(HistSelScreen *s) {
    const HistSelList &l = s->st.list;
    // An empty list counts as one entry, which keeps the modulo operations below from dividing by
    // zero.
    const s32 n = l.count > 0 ? l.count : 1;
    for (int p = 1; p <= 4; p++) {
        // Plates 1 to 3 follow `top` with wrap-around: with five entries and top 4 they show
        // entries 4, 0 and 1. Plate 4 takes its entry from `extra`.
        const s32 at = p <= 3 ? (l.top + p - 1) % n : s->st.extra % n;
        // The remainder of a negative index stays negative in C++, so such an index falls back to
        // entry 0.
        const s32 item = l.items[at < 0 ? 0 : at];
        char name[32];
        std::snprintf(name, sizeof name, "mc_scenario_%d", p);
        Clip_Show(name, item != kHistEmptyItem);
    }
    // The first text is the current saga and the second the previous one; a `prev` outside the
    // list shows entry 0.
    const s32 shown[2] = {l.items[l.cursor], l.items[s->st.prev >= 0 && s->st.prev < l.count ? s->st.prev : 0]};
    for (int k = 0; k < 2; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_scenario_text_%d", k + 1);
        // The titles are 32-pixel rows of one texture, eight to a sheet: item 3 uses v 96 to 128.
        const s32 row = shown[k] % 8;
        Clip_Uv(name, 0, 32 * row, 512, 32 * row + 32);
    }
    Clip_Show("mc_yajirusi_left", l.items[l.top] != kHistEmptyItem);
    Clip_Show("mc_yajirusi_right", l.items[(l.cursor + 1) % n] != kHistEmptyItem);
    const SaveData *save = gSaveData.get();
    const s32 cur = l.items[l.cursor];
    // The range test must come before the slot lookup, because the entry may be the empty marker.
    Clip_Show("mc_icon_new", save && cur >= 0 && cur < kHistSagaCount && (save->slot[cur].flags & kSagaNew));
}

}  // namespace

HistSelState *HistSel_Current() {
    if (sTestState) return sTestState;
    HistSelScreen *s = S();
    return s ? &s->st : nullptr;
}

void HistSel_UseStateForTest(HistSelState *s) { sTestState = s; }

int HistSel_GuideFixture() {
    if (!Port_EnvOn(Sw::RenderTest)) return -1;
    const char *v = Port_GetEnv(Sw::StoryGuideTest);
    if (!v) return -1;
    // Text without digits reads as 0 and so selects guide 0. Negative numbers turn the fixture
    // off.
    const long g = std::strtol(v, nullptr, 10);
    // Guides past the sagas only preview the screen.
    return g < 0 ? -1 : g > kHistSagaCount ? kHistSagaCount : static_cast<int>(g);
}

void HistSel_SayLine(s32 guide, s32 line) {
    HistSelScreen *s = S();
    if (!s || guide < 0 || guide >= kGuides) return;
    Voice_PlayWithSubtitle(s->subtitles[guide], kGuideVoice[guide], line);
}

void HistSel_ClipGoto(const char *label) {
    if (HistSelScreen *s = S()) Clip_GotoLabel(s->flash, label);
}

void HistSel_PortraitGoto(s32 guide, const char *label) {
    HistSelScreen *s = S();
    if (!s || guide < 0 || guide >= kHistSagaCount) return;
    char name[24];
    std::snprintf(name, sizeof name, "mc_guide_%02d", static_cast<int>(guide));
    Clip_Goto(s->flash, name, label);
    // The flag is set whatever the label, and HistSel_Draw then fades out the `mc_taki` clip.
    if (guide == kVariantGuest) s->st.g.flags |= kGuideSixIn;
}

void HistSel_CloseWindows() {
    IconWin_Close();
    MsgWin_Close();
}

void HistSel_StepClip() {
    if (HistSelScreen *s = S()) Flash_Advance(s->flash);
}

void HistSel_PlateGoto(int kind, s32 cursor, const char *label) {
    HistSelScreen *s = S();
    if (!s || (kind != 0 && kind != 2)) return;
    char name[32];
    // Cursors count from 0 and clip names from 1, so cursor 0 addresses plate 1.
    std::snprintf(name, sizeof name, kind == 0 ? "mc_menu_plate_%d" : "mc_level_plate_%d", static_cast<int>(cursor + 1));
    Clip_Goto(s->flash, name, label);
}

void HistSel_Draw() {
    HistSelScreen *s = S();
    if (!s) return;
    const HistGuide &g = s->st.g;
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (s->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(s->bg), 0, 0, 128);
    Port_MenuFill(0);
    HistPortrait_Draw(s->flash, kNarrator, &s->blink[0], &s->talk[0], g.talker == 0);
    if (g.guest >= 0) HistPortrait_Draw(s->flash, g.guest, &s->blink[1], &s->talk[1], g.talker == 1);
    // The Clip_ calls below take no clip argument and work on the one chosen here, so this must
    // come before them and before DrawCarousel.
    Clip_Use(s->flash);
    if (g.flags & kGuideSixIn) {
        s->foregroundAlpha -= kFade;
        if (s->foregroundAlpha < kZero) s->foregroundAlpha = kZero;
    } else {
        s->foregroundAlpha = kOne;
    }
    const FlashRef fg = Clip_Ref(nullptr, "mc_taki");
    Flash_ClipSetAlpha(s->flash, &fg, s->foregroundAlpha);
    Num_Draw(s->flash, "mc_tassei_num_%d", 1, 3, s->st.list.percent, 32, 32, 0);
    for (int p = 1; p <= 2; p++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate_%d", p);
        Clip_Uv(Clip_Ref(name, "mc_menu_text_off"), 0, 32 * (p - 1), 512, 32 * p);
        Clip_Uv(Clip_Ref(name, "mc_menu_text_on"), 0, 32 * (p - 1), 512, 32 * p);
    }
    DrawCarousel(s);
    for (int k = 0; k < 3; k++) {
        char name[24];
        std::snprintf(name, sizeof name, "mc_yuragi_%d", k + 1);
        const FlashRef ref = Clip_Ref(nullptr, name);
        const FlashUv uv = {0, 0, 512, 128, 0};
        FlashAnim_Scroll(s->flash, &ref, &uv, nullptr, &s->scroll[k], kZero, kDrift[k]);
    }
    Flash_Draw(s->flash);
    IconWin_Draw();
    // An out-of-range guide leaves the window with its earlier text instead of reading past the
    // table.
    if (g.guide >= 0 && g.guide < kGuides) MsgWin_SetText(s->msgText[g.guide]);
    MsgWin_Draw(0, 0, g.voiceLine);
    Port_MenuPage(0);
}

namespace {
void HDraw(void *) { HistSel_Draw(); }
}  // namespace

int HistSel_Run(int section) {
    if (!Init(section)) {
        Term();
        return 0;
    }
    HistSelScreen *s = S();
    TEST_LINE(StoryScreen, "saga select");
    // A chosen saga fades out to white; the loop reads `white` as the fade starts.
    int white = 0;
    // The hooks are listed by position. `white` appears twice: as the context the leave lambda
    // casts back to int, and as the flag the loop reads, so the lambda must set it before the fade
    // uses it.
    const HistScreenHooks h = {&white,
                               nullptr,
                               HUpdate,
                               HDraw,
                               HInput,
                               HOpening,
                               HPending,
                               [](void *ctx) {
                                   *static_cast<int *>(ctx) = S()->result == 1;
                                   HLeaving(nullptr);
                               },
                               nullptr,
                               HReady,
                               &s->st.g.flags,
                               &s->st.g.timer,
                               0,
                               &white,
                               0};
    HistScreen_Loop(&h);
    // The result is copied out first because Term frees the screen that holds it.
    const int r = S()->result;
    Term();
    Dma_ResetBuffers();
    return r;
}
