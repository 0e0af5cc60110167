// The story audit: every chapter's script, picture and description line, every saga's music and
// outro, checked from the data as installed; the process ends with its verdict.
#include <cstdio>

#include "gfx/dma.h"
#include "menu/core/menu_util.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "port/audio/audio.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "sys/file.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {

constexpr int kSectionEpisodes = 2;
constexpr int kChapters = 48;
constexpr int kNarratorVoiceBase = 34139, kNarratorGreeting = 14;
constexpr int kPictureUpdates = 40;
constexpr int kOutroUpdates = 120;
constexpr s32 kAltVoiceSet = 0x1;  // save flags: the other voice set

// The peak player `channel` plays of stream `id` (negative: not playing it, or silent or paused).
int Peak(int channel, int id) {
    if (id < 0) return -1;
    int partition = 0, entry = 0;
    File_IdToEntry(id, &partition, &entry);
    return Port_AdxStoryProbe(channel, partition, entry);
}

struct Tally {
    int failures = 0, images = 0, voices = 0, silent = 0;
    int seen[kChapters] = {};
};

void Music(Tally &t, int id) {
    if (Peak(kAdxChBgm, id) <= 0) t.failures++;
}

// A voice line: a failure when it does not play, counted as silent when it plays nothing.
int Voice(Tally &t, int id) {
    Voice_PlayWithSubtitle(0, id, 0);
    const int peak = Peak(kAdxChVoice, id);
    if (peak < 0) {
        t.failures++;
    } else {
        t.voices++;
        if (peak == 0) t.silent++;
    }
    return peak;
}

void Chapters(Tally &t, s32 saga) {
    ModeMenuRun *m = ModeMenu_Current();
    ModeMenuList &l = m->list;
    for (int at = 0; at < l.count; at++) {
        const s32 episode = l.items[at];
        if (episode < 0 || episode >= l.itemMax) continue;
        const int script = ModeMenu_GetLine(saga, episode);
        if (script < 0 || script >= kChapters || t.seen[script]) t.failures++;
        if (script >= 0 && script < kChapters) t.seen[script]++;
        l.cursor = at;
        ModeMenu_ChangeImage(&m->loader);
        for (int k = 0; k < kPictureUpdates && !ModeMenu_PictureShown(); k++) ModeMenu_UpdateImage();
        const int image = ModeMenu_PictureShown();
        if (image) t.images++;
        else t.failures++;
        const int voice = ModeMenu_DescribeVoice(episode);
        const int peak = Voice(t, voice);
        TEST_LINE(StoryChapter, saga, episode, script, image, voice, peak);
        Voice_Stop(0);
    }
}

}  // namespace

void Hist_StoryAudit() {
    Tally t;
    SaveData *save = gSaveData.get();
    // The audit opens every episode of the live save: the card keeps the player's own.
    Hist_MarkSaveTouchedByFixture();
    if (save) save->flags &= ~kAltVoiceSet;
    Bgm_Play(kHistSagaSelMusic);
    Music(t, kHistSagaSelMusic);
    Voice(t, kNarratorVoiceBase + kNarratorGreeting);
    Voice_Stop(0);
    for (s32 saga = 0; saga < kHistSagaCount; saga++) {
        Hist_SubMenu() = saga;
        Hist_PrevMode() = kHistModeSagaSel;
        if (save) save->slot[saga].val[0] = 0xFFFF;
        if (ModeMenu_Init(kSectionEpisodes)) {
            Music(t, ModeMenu_Music(saga));
            Chapters(t, saga);
            ModeMenu_Term();
        } else {
            t.failures++;
        }
        Dma_ResetBuffers();
        Adx_StopAll();
        if (HistOutro_Init(kSectionEpisodes)) {
            Music(t, HistOutro_Music(saga));
            for (int k = 0; k < kOutroUpdates; k++) HistOutro_Update();
            HistOutro_Draw();
            Dma_ResetBuffers();
            HistOutro_Term();
        } else {
            t.failures++;
        }
        Adx_StopAll();
    }
    for (int n : t.seen)
        if (n != 1) t.failures++;
    TEST_LINE(StoryAuditDone, t.failures, t.images, t.voices, t.silent);
    Port_ExitFlushed(t.failures ? ExitStatus::TestFailed : ExitStatus::Ok);
}
