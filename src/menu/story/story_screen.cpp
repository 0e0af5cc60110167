// The frame loop every story screen runs, the saga file they share, and the damaged-data way out.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/file.h"
#include "gfx/sprite.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// Runs a story screen as a blocking loop over a table of hooks: fade in, open once, take input
// until the screen asks to leave, count down its timer, fade out and return. Each frame updates
// and draws first and only then decides about the phase, through flags and a timer owned by the
// screen. The loading helpers check their data and report damage through Hist_DataFault, which
// leaves a mark that stays until Hist_TakeDataFault collects it.
constexpr s32 kMenusPaused = 0x100;  // progress flag: screens only draw
constexpr int kSagaFileOffset = 16;  // from the menu base file
constexpr int kStoryArchive = 2;     // the menu archive holding every story screen's section

bool sFault;
bool sTouched;

bool Paused() { return (Progress_Flags() & kMenusPaused) != 0; }

}  // namespace

void Hist_DataFault(const char *screen, int section) {
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
             "qor: the story %s's data (section %d) is missing or damaged; back to the main menu\n", screen,
             section);
    sFault = true;
}

// The caller frees the returned block. pack is written in either case and is 0 when the archive
// has no such entry.
GAddr HistSection_Unpack(int section, GAddr *pack) {
    *pack = MenuPack_Entry(MenuArc_Handle(kStoryArchive), section);
    return *pack ? Sprite_Unpack(*pack, 0, 0, nullptr) : 0;
}

// Reading the mark clears it, so one fault is acted on once.
int Hist_TakeDataFault() {
    const bool f = sFault;
    sFault = false;
    return f ? 1 : 0;
}

// Stays set until HistScreen_ResetForTest; HistSave_Run then keeps away from the memory card.
void Hist_MarkSaveTouchedByFixture() { sTouched = true; }
int Hist_SaveTouchedByFixture() { return sTouched ? 1 : 0; }
void HistScreen_ResetForTest() {
    sFault = false;
    sTouched = false;
}

// Returns the unpacked saga file, which the caller must free, or 0 after raising the data fault.
// The packed file is dropped once unpacked. Background and messages are required; the descriptions
// are not checked here, and HistSaga_Descr returns 0 if they are absent.
GAddr HistSaga_Load(s32 saga, const char *screen) {
    if (saga < 0 || saga >= kHistSagaCount) {
        Hist_DataFault(screen, kSagaFileOffset + saga);
        return 0;
    }
    const GAddr file = File_LoadSync(Progress_BaseFile() + kSagaFileOffset + saga, 0, 0);
    const GAddr res = file ? Sprite_Unpack(file, 0, 0, nullptr) : 0;
    if (file) Heap_Free(file);
    if (!res || !MenuPack_Entry(res, kSagaResBg) || !MenuPack_Entry(res, kSagaResMessages)) {
        if (res) Heap_Free(res);
        Hist_DataFault(screen, kSagaFileOffset + saga);
        return 0;
    }
    return res;
}

int HistSaga_Descr(GAddr res, s32 saga, ModeMenuDescr *out, int room) {
    const GAddr d = MenuPack_Entry(res, kSagaResDescr);
    if (!d) return 0;
    return HistSaga_ReadDescr(Port_Ptr<u8>(d), MenuPack_BytesFrom(d), saga, out, room);
}

void HistScreen_Loop(const HistScreenHooks *h) {
    const int white = h->fadeInWhite ? 255 : 0;
    ColorFade_StartIn(white, white, white, kHistFadeFrames);
    bool fading = false;
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        // Comes before the pause test, so this hook also runs on frames where the screen is only
        // drawn.
        if (h->always) h->always(h->ctx);
        const bool paused = Paused();
        if (!paused) h->update(h->ctx);
        h->draw(h->ctx);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        // A paused frame ends here: no opening, countdown, input or leaving.
        if (paused) continue;
        if (!(*h->flags & kHistScreenOpened) && ColorFade_IsInDone() && (!h->ready || h->ready(h->ctx))) {
            *h->flags |= kHistScreenOpened;
            if (h->opening) h->opening(h->ctx);
        }
        // Must be tested before the leaving flag, which stays set during the fade; otherwise the
        // fade-out would be started anew each frame.
        if (ColorFade_IsFadingOut()) {
            fading = true;
            if (!h->onlyMusicFades) {
                Voice_FadeOutStep(0);
                Adx_FadeOutStep(0);
            }
            Bgm_FadeOutStep();
            continue;
        }
        // fading remembers that a fade-out was seen, so the first frame after it gets here;
        // mayLeave can still hold the loop.
        if (fading || (gColorFade.flags & kColorFadeOutDone)) {
            if (!h->mayLeave || h->mayLeave(h->ctx)) break;
            continue;
        }
        if (*h->flags & kHistSelLeaving) {
            // A timer of 1 uses up one frame and starts the fade on the next; 0 starts it at once.
            if (*h->timer > 0) {
                --*h->timer;
            } else {
                const int c = h->fadeOutWhite && *h->fadeOutWhite ? 255 : 0;
                if (h->leaving) h->leaving(h->ctx);
                ColorFade_StartOut(c, c, c, kHistFadeFrames);
            }
            continue;
        }
        // Not tied to kHistScreenOpened, so an input hook has to check for itself whether its
        // screen is ready.
        if (!(h->scriptPending && h->scriptPending(h->ctx))) h->input(h->ctx);
    }
}

// Hides the separate eye and mouth clips of a guide when gPortVariant is set; guide 3 means
// mc_guide_03_eye and mc_guide_03_mouth. A number outside the sagas is ignored.
void HistGuide_OriginalPortrait(Flash *flash, s32 guide) {
    if (!gPortVariant || guide < 0 || guide >= kHistSagaCount) return;
    char parent[24], eye[32], mouth[32];
    std::snprintf(parent, sizeof parent, "mc_guide_%02d", static_cast<int>(guide));
    std::snprintf(eye, sizeof eye, "%s_eye", parent);
    std::snprintf(mouth, sizeof mouth, "%s_mouth", parent);
    Clip_Use(flash);
    Clip_Show(Clip_Ref(parent, eye), false);
    Clip_Show(Clip_Ref(parent, mouth), false);
}

void HistPortrait_Draw(Flash *flash, s32 portrait, s32 *blink, s32 *talk, bool talking) {
    if (!flash || portrait < 0) return;
    char parent[24], eye[32], mouth[32];
    std::snprintf(parent, sizeof parent, "mc_guide_%02d", static_cast<int>(portrait));
    std::snprintf(eye, sizeof eye, "%s_eye", parent);
    std::snprintf(mouth, sizeof mouth, "%s_mouth", parent);
    Clip_Use(flash);
    const FlashRef e = Clip_Ref(parent, eye), m = Clip_Ref(parent, mouth);
    FlashAnim_Blink(flash, &e, blink, 0);
    if (talking) FlashAnim_Talk(flash, &m, talk, 0);
    else FlashAnim_ShowNext2(flash, &m, 0);
    // Has to stay last: the blink and mouth steps above work on the same two clips, and hiding
    // them must have the final word.
    HistGuide_OriginalPortrait(flash, portrait);
}
