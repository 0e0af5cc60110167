// The challenge screens' shared frame loop, voice-script runner and guide figures.
#include "menu/challenge/ub_screen.h"

#include <cstdio>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "maths/rand.h"
#include "gfx/sprite.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/progress.h"
#include "sys/file.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// Runs a challenge screen frame by frame through a table of hooks, steps voice scripts held as
// rows of requests, and animates the guide figures. UbScreen_Loop owns the order of update, voice,
// draw, fade and input, while the screen shares its flags and timer with it by pointer. Sounds,
// voices, random numbers and script fades go through the table sN, which tests can replace.
constexpr int kUbArchive = 3;  // the menu archive holding every challenge screen's section

void RealSe(int bank, int id) { Snd_PlaySe(bank, id); }
void RealVoice(GAddr subtitles, int line) { Voice_PlayWithSubtitle(subtitles, kUbVoiceBase, line); }
int RealVoiceStat() { return Voice_GetStat(0); }
void RealFadeOut() { ColorFade_StartOut(0, 0, 0, kUbFadeFrames); }

const UbScreenNeighbours kReal = {Clip_Goto, Clip_GotoLabel,   RealSe,      RealVoice,
                                  RealVoiceStat, Voice_StopWithLip, RealFadeOut, Rand_Range};
UbScreenNeighbours sN = kReal;

const UbScriptRow *Find(const UbScriptRow *rows, int count, s32 request) {
    for (int i = 0; i < count; i++)
        if (rows[i].request == request) return &rows[i];
    return nullptr;
}

}  // namespace

const UbScreenNeighbours &Ub_Sn() { return sN; }
void Ub_SetScreenNeighboursForTest(const UbScreenNeighbours *n) { sN = n ? *n : kReal; }

bool Ub_MenusPaused() { return (Progress_Flags() & kUbMenusPaused) != 0; }

int UbVoice_Step(UbVoice *v, const UbScriptRow *rows, int count, GAddr subtitles, s32 *talker,
                 bool confirmPressed) {
    // A confirm in the previous call lets the next row start without waiting for the voice.
    if (v->skip) {
        v->skip = 0;
    } else {
        if (!v->request) return 0;
        const bool playing = v->line != -1 && sN.voiceStat() != kUbVoiceEnded;
        // A request that differs from `last` was set from outside, and it cuts into the playing
        // line at once.
        if (playing && v->request == v->last) {
            if (confirmPressed) {
                sN.playSe(1, kUbSeConfirm);
                v->skip = 1;
            }
            return 0;
        }
    }
    const s32 request = v->request;
    const UbScriptRow *row = Find(rows, count, request);
    if (!row) {
        // A request the table does not know ends the script rather than waiting forever.
        v->request = v->last = 0;
        return 0;
    }
    // A row with a negative line speaks nothing and just moves the script on.
    if (row->line >= 0) {
        v->line = row->line;
        if (talker) *talker = row->talker;
        sN.voice(subtitles, row->line);
    }
    // The next request waits for this line (last == request while it plays).
    if (row->then == kUbScriptFadeOut) {
        v->request = v->last = 0;
        sN.fadeOut();
        return 1;
    }
    v->request = v->last = row->then;
    return 0;
}

void UbGuides_Init(UbGuides *g) {
    // Each figure gets its own random start, so their blinks need not coincide.
    for (s32 &b : g->blink) b = static_cast<s32>(sN.rand(32));
    for (s32 &t : g->talk) t = 0;
}

// `figure` picks the counters, 0 or 1, and `number` picks the clips: number 1 animates
// mc_guide_01go_eye and mc_guide_01go_mouth inside mc_guide_01go.
void UbGuides_Draw(Flash *flash, UbGuides *g, int figure, int number, bool talking) {
    if (!flash || figure < 0 || figure > 1) return;
    char parent[32], eye[40], mouth[40];
    std::snprintf(parent, sizeof parent, "mc_guide_%02dgo", number);
    std::snprintf(eye, sizeof eye, "%s_eye", parent);
    std::snprintf(mouth, sizeof mouth, "%s_mouth", parent);
    Clip_Use(flash);
    const FlashRef e = Clip_Ref(parent, eye), m = Clip_Ref(parent, mouth);
    FlashAnim_Blink(flash, &e, &g->blink[figure], 0);
    if (talking) FlashAnim_Talk(flash, &m, &g->talk[figure], 0);
    else FlashAnim_ShowNext2(flash, &m, 0);
}

// Returns after a fade-out, once mayLeave agrees. The hooks main, mayLeave, decided and
// scriptPending may be null; the others, with flags and timer, must be set.
void UbScreen_Loop(const UbScreenHooks *h) {
    ColorFade_StartIn(0, 0, 0, kUbFadeFrames);
    bool fading = false;
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        const bool paused = Ub_MenusPaused();
        // A pause stops the timer, update, voice and input, while drawing and colour fades go on.
        if (!paused) {
            if (*h->timer > 0) --*h->timer;
            h->update(h->ctx);
            h->voice(h->ctx);
        }
        h->draw(h->ctx);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        File_Stub264D90();
        if (ColorFade_IsInDone() && h->main && (h->main->flags & kFlashInput)) *h->flags |= kUbFlagReady;
        if (ColorFade_IsFadingOut()) {
            // Remembers the fade, so the frame after it ends reaches the leaving test below. This
            // also covers fades started by a hook.
            fading = true;
            Voice_FadeOutStep(0);
            Bgm_FadeOutStep();
            continue;
        }
        if (fading || (gColorFade.flags & kColorFadeOutDone)) {
            // A refusal keeps the loop running without input, which gives pending work such as a
            // file read time to finish.
            if (!h->mayLeave || h->mayLeave(h->ctx)) break;
            continue;
        }
        if (*h->flags & kUbFlagLeaving) {
            // The timer is counted down at the top of the frame; at zero the closing fade starts
            // and the screen can store its choice.
            if (*h->timer <= 0) {
                ColorFade_StartOut(0, 0, 0, kUbFadeFrames);
                if (h->decided) h->decided(h->ctx);
            }
            continue;
        }
        if (!paused && !(h->scriptPending && h->scriptPending(h->ctx))) h->input(h->ctx);
    }
}

GAddr UbSection_Unpack(int section, GAddr *pack) {
    *pack = MenuPack_Entry(MenuArc_Handle(kUbArchive), section);
    // Gives 0 when the section is missing. The screens free the unpacked block themselves.
    return *pack ? Sprite_Unpack(*pack, 0, 0, nullptr) : 0;
}

void UbSection_Textures(GAddr res, int fileA, int fileB, int split, GAddr *tex, int count) {
    const GAddr a = MenuPack_TexFile(res, fileA), b = MenuPack_TexFile(res, fileB);
    // Slots below `split` take the same index from file A, and the rest count from 0 in file B:
    // with a split of 10, slot 12 gets entry 2 of B.
    for (int k = 0; k < count; k++) tex[k] = k < split ? MenuPack_TexEntry(a, k) : MenuPack_TexEntry(b, k - split);
}
