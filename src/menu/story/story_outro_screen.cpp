// The saga outro screen: the guide and a partner over the saga background, their conversation and
// the narrated ending text.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "maths/rand.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/story/story.h"
#include "port/core/memory.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// Entries of the episode menu's section the outro also reads.
enum : int { kResMsgWin = 3, kResText = 4, kResClip = 5, kResTex = 6 };
constexpr int kTexSlots = 32;
constexpr int kMenuPage = 12;
constexpr int kVariantPartner = 6;
// A negative stream means that no stream is started for the saga.
struct SagaConst {
    s32 voiceBase, partner, musicVariant, music, stream;
};
const SagaConst kSaga[kHistSagaCount] = {
    {34103, 1, 2076, 68380, 345}, {33827, 2, 2076, 68380, 346}, {33716, 3, 2076, 68380, 347},
    {33755, 5, 2076, 68380, -1},  {33924, 8, 2076, 68380, -1},  {33856, 6, 2078, 2078, -1},
    {33794, 8, 2088, 2088, -1},   {33894, 8, 2076, 68380, -1},
};
// The ending text scrolls 0.2917 a frame and ends 230 past its lines of 40.
constexpr f32 kScrollStep = F32(0x3E955555);
constexpr f32 kLinePixels = F32(0x42200000), kScrollTail = F32(0x43660000);
constexpr s32 kCueEnter = 0x2;

// Lives in one zero-filled heap block, so run.step starts at 0 and the script stays idle until
// HOpening sets it. Of the addresses held here, Term frees res and fileRes.
struct HistOutroScreen {
    Flash flash[1];
    GAddr tex[kTexSlots];
    GAddr pack, res, fileRes, msgText, subtitles, text;
    s32 saga, partner, result, blink[2], talk[2], entered;
    f32 scroll, scrollMax;
    HistOutroRun run;
    TextBox box[3];
};
// Null while no screen is up. The outside entry points test it, while the hooks use it unchecked.
GamePtr<HistOutroScreen> gHistOutro;
HistOutroScreen *S() { return gHistOutro.get(); }

// Also cleans up after an Init that stopped halfway, so each part is tested before it is released.
// The clip goes before the resources it was built from, and the block holding their addresses goes
// last.
void Term() {
    HistOutroScreen *s = S();
    if (!s) return;
    // MsgWin_Init runs after the clip was created, so a missing root means there is no message
    // window to close either.
    if (s->flash->root) {
        MsgWin_Term();
        Flash_Destroy(s->flash);
    }
    ModeBg_Term();
    for (GAddr b : {s->fileRes, s->res})
        if (b) Heap_Free(b);
    Heap_Free(Port_Addr(s));
    gHistOutro = GamePtr<HistOutroScreen>();
}

// On false the screen may be partly built, and the caller must run Term; both callers do.
bool Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(HistOutroScreen), 32, 0, kHeapAny);
    if (!a) return false;
    std::memset(Port_Ptr<HistOutroScreen>(a), 0, sizeof(HistOutroScreen));
    // Published before anything else can fail, because Term finds what to free through this
    // pointer.
    gHistOutro = GamePtr<HistOutroScreen>{a};
    HistOutroScreen *s = S();
    const s32 saga = Hist_SubMenu();
    if (saga < 0 || saga >= kHistSagaCount) {
        Hist_DataFault("outro", section);
        return false;
    }
    s->saga = saga;
    s->res = HistSection_Unpack(section, &s->pack);
    const GAddr clip = s->res ? MenuPack_Entry(s->res, kResClip) : 0;
    s->text = s->res ? MenuPack_Entry(s->res, kResText) : 0;
    if (!clip || !s->text) {
        Hist_DataFault("outro", section);
        return false;
    }
    s->fileRes = HistSaga_Load(saga, "outro");
    if (!s->fileRes) return false;
    // One slot more than the episodes: the ending's text follows the last episode, at index
    // Hist_EpisodeCount(saga).
    ModeMenuDescr descr[kHistMaxEpisodes + 1];
    if (!HistSaga_Descr(s->fileRes, saga, descr, kHistMaxEpisodes + 1)) {
        Hist_DataFault("outro", section);
        return false;
    }
    HistOutroRun &o = s->run;
    o.saga = saga;
    o.ending = descr[Hist_EpisodeCount(saga)];
    ModeBg_Init(s->fileRes, saga);
    const GAddr tex = MenuPack_TexFile(s->res, kResTex);
    // The table must be filled before Flash_Create, which is handed its address.
    for (int k = 0; k < kTexSlots; k++) s->tex[k] = MenuPack_TexEntry(tex, k);
    Flash_Create(s->flash, clip, Port_Addr(s->tex));
    if (!s->flash->root) {
        Hist_DataFault("outro", section);
        return false;
    }
    Flash_Play(s->flash, 1);
    s->msgText = MenuPack_Entry(s->fileRes, kSagaResMessages);
    s->subtitles = MenuPack_Entry(s->fileRes, kSagaResSubtitles);
    MsgWin_Init(MenuPack_Entry(s->res, kResMsgWin), s->msgText, 1);
    const SagaConst &c = kSaga[saga];
    s->partner = gPortVariant ? kVariantPartner : c.partner;
    o.voiceLine = -1;
    // Separate random starting values, so that the two portraits need not blink in step.
    for (s32 &b : s->blink) b = static_cast<s32>(Rand_Range(32));
    for (int k = 0; k < 3; k++) TextBox_Init(&s->box[k], s->text, 0);
    // Three lines give 3 * 40 + 230 = 350, which takes about 1200 frames at kScrollStep.
    s->scrollMax = f32::fromInt(o.ending.count) * kLinePixels + kScrollTail;
    Bgm_Play(HistOutro_Music(saga));
    if (c.stream >= 0) Adx_Play(0, c.stream, 128, 0);
    SaveData *save = gSaveData.get();
    if (save) HistOutro_Begin(save, saga);
    return true;
}

// Brings in the portraits that the saga's script expects to be there already. Saga 4's table has
// no entry move, so both come in here; saga 7 brings its right one in later with kRightIn, and the
// others bring in the second with kIn. A change here needs a matching change in kTalks.
void Enter(HistOutroScreen *s) {
    MsgWin_Open();
    const s32 saga = s->saga;
    if (saga == 4) {
        HistOutro_GuideGoto(0, 0);
        HistOutro_GuideGoto(1, 0);
    } else if (saga == 7) {
        HistOutro_GuideGoto(1, 0);
    } else {
        HistOutro_GuideGoto(0, 0);
    }
}

// The order matters: the clip advances first, so the cues read next belong to this frame, and the
// script runs last on a fresh snapshot of voice, pad and cues.
void HUpdate(void *) {
    HistOutroScreen *s = S();
    HistOutroRun &o = s->run;
    Flash_Advance(s->flash);
    const s32 trig = static_cast<s32>(s->flash->trig);
    // The cue can come round more than once, so entered keeps the window and portraits from being
    // opened again.
    if (!s->entered && !(o.flags & kResultFirstInput) && (trig & kCueEnter)) {
        s->entered = 1;
        Enter(s);
    }
    // The script sets this flag further down in the same update, so the scroll first moves on the
    // following frame.
    if (o.flags & kOutroScrolling) {
        s->scroll += kScrollStep;
        if (s->scroll >= s->scrollMax) {
            s->scroll = s->scrollMax;
            o.flags &= ~kOutroScrolling;
        }
    }
    const u32 press = gPad[0].gamePressed;
    // Sampled before the script runs, so a line started in this frame is judged by the voice
    // status of the next one.
    o.voiceDone = Voice_GetStat(0) == kHistVoiceEnded;
    o.confirm = (press & kHistPadConfirm) != 0;
    o.start = (press & kHistPadStart) != 0;
    o.trig = trig;
    HistOutro_UpdateStep(&o);
}

void HInput(void *) {
    HistOutroScreen *s = S();
    HistOutroRun &o = s->run;
    if (!(s->flash->flags & kFlashInput)) return;
    // The first call with input open just sets the flag, so a press made in that frame is dropped
    // and cannot skip or leave.
    if (!(o.flags & kResultFirstInput)) {
        o.flags |= kResultFirstInput;
        return;
    }
    const u32 press = gPad[0].gamePressed;
    // Confirm during the scroll jumps to the end of the text and stays on the screen; another
    // confirm then leaves. Start alone leaves at once, even while the text is scrolling.
    if ((press & kHistPadConfirm) && (o.flags & kOutroScrolling)) {
        Voice_StopWithLip();
        s->scroll = s->scrollMax;
        o.flags &= ~kOutroScrolling;
        Snd_PlaySe(1, 1);
    } else if (press & (kHistPadConfirm | kHistPadStart)) {
        o.flags |= kResultChosen | kResultLeaving;
        o.timer = kHistLeaveFrames;
        Snd_PlaySe(1, 1);
    }
}

// Moving the step off 0 starts the script, and HPending reports true until it returns to 0.
void HOpening(void *) { S()->run.step = kOutroFirstStep; }
bool HPending(void *) { return S()->run.step != 0; }
bool HReady(void *) { return (S()->flash->flags & kFlashInput) != 0; }

void HDraw(void *) {
    HistOutroScreen *s = S();
    const HistOutroRun &o = s->run;
    Port_MenuPage(kMenuPage);
    ModeBg_Draw();
    HistPortrait_Draw(s->flash, gPortVariant ? 0 : s->saga, &s->blink[0], &s->talk[0], o.speaker == 0);
    HistPortrait_Draw(s->flash, s->partner, &s->blink[1], &s->talk[1], o.speaker == 1);
    Clip_Use(s->flash);
    const ModeMenuDescr &d = o.ending;
    for (int k = 0; k < 3; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_episode_text_%d", k + 1);
        const FlashRef ref = Clip_Ref(nullptr, name);
        // Text clips beyond the ending's lines are hidden: with a count of 2, the third is
        // switched off and gets no text.
        Clip_Show(ref, d.count > k);
        if (d.count > k) TextBox_AttachLine(s->flash, &ref, 0, 0, d.line + k, &s->box[k]);
    }
    Flash_Draw(s->flash);
    Font_FlushAll();
    MsgWin_Draw(0, 0, o.voiceLine);
    Port_MenuPage(0);
}

}  // namespace

void HistOutro_SayLine(s32 saga, s32 line) {
    HistOutroScreen *s = S();
    if (!s || saga < 0 || saga >= kHistSagaCount) return;
    Voice_PlayWithSubtitle(s->subtitles, kSaga[saga].voiceBase, line);
}

// Takes a complete voice id and passes no subtitle table, unlike HistOutro_SayLine, which passes
// the saga's base and the line separately.
void HistOutro_Narrate(s32 voiceId) { Voice_PlayWithSubtitle(0, voiceId, 0); }

// Side 0 is the saga's guide, or portrait 0 under the variant, and any other side is the partner.
// In saga 2 without the variant, side 1 and out 0 send mc_guide_03 to fl_left_in.
void HistOutro_GuideGoto(int side, int out) {
    HistOutroScreen *s = S();
    if (!s) return;
    const s32 portrait = side == 0 ? (gPortVariant ? 0 : s->saga) : s->partner;
    char name[24];
    std::snprintf(name, sizeof name, "mc_guide_%02d", static_cast<int>(portrait));
    static const char *const kLabels[2][2] = {{"fl_right_in", "fl_right_out"}, {"fl_left_in", "fl_left_out"}};
    Clip_Goto(s->flash, name, kLabels[side ? 1 : 0][out ? 1 : 0]);
}

void HistOutro_StepClip() {
    if (HistOutroScreen *s = S()) Flash_Advance(s->flash);
}

int HistOutro_Music(s32 saga) {
    if (saga < 0 || saga >= kHistSagaCount) return -1;
    return gPortVariant ? kSaga[saga].musicVariant : kSaga[saga].music;
}

int HistOutro_Init(int section) {
    if (Init(section)) return 1;
    Term();
    return 0;
}
void HistOutro_Term() { Term(); }
void HistOutro_Update() {
    if (S()) HUpdate(nullptr);
}
void HistOutro_Draw() {
    if (S()) HDraw(nullptr);
}

// Runs the whole screen and returns 1 if the ending should follow, or 0 if not, if there is no
// save, or if Init failed.
int HistOutro_Run(int section) {
    if (!Init(section)) {
        Term();
        return 0;
    }
    HistOutroScreen *s = S();
    TEST_LINE(StoryScreen, "outro");
    // The loop works on flags and timer inside the screen block, so the block must outlive
    // HistScreen_Loop. The hooks are filled by position.
    const HistScreenHooks h = {nullptr, nullptr, HUpdate,        HDraw,          HInput, HOpening, HPending, nullptr,
                               nullptr, HReady,  &s->run.flags, &s->run.timer, 0,      nullptr,  0};
    HistScreen_Loop(&h);
    const SaveData *save = gSaveData.get();
    // Read before Term, which frees the block that holds saga.
    const int r = save && HistOutro_WantsEnding(save, S()->saga) ? 1 : 0;
    Term();
    Dma_ResetBuffers();
    return r;
}
