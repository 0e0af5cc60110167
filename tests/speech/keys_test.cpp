// Speech hot keys, gauge requests, cue tones, voice volume and voice-start notes.
#include <SDL3/SDL_events.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/a11y/a11y_game.h"
#include "speech_support.h"

namespace {
// Hand-built SDL events go into PortA11y_Event, and the tests look at what comes out: a gauge
// request from PortA11y_GaugesAsked, lines in the speech log, or both. The later tests leave
// events aside and check the cue samples, the gain of the numbered streams and the notes for
// started voice files. Environment and settings are set before speech starts, and the log is
// compared in full only after PortA11y_ResetForTest.
SDL_Event Key(int scancode, bool repeat) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.repeat = repeat;
    return e;
}
SDL_Event Touch(float x) {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION;
    e.gtouchpad.x = x;
    return e;
}
SDL_Event Click() {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.button = SDL_GAMEPAD_BUTTON_TOUCHPAD;
    return e;
}

// Four key-downs arrive, the last three flagged as auto-repeat, yet the log may gain only one more
// "1 Options".
TEST_F(SpeechTest, HeldRepeatKeyRepeatsOnce) {
    StartLogged();
    PortA11y_Say("Options", kA11yInterrupt);
    ASSERT_TRUE(WaitForLog("1 Options\n"));  // else the repeat would drop it
    for (bool repeat : {false, true, true, true}) {
        SDL_Event e = Key(SDL_SCANCODE_F2, repeat);
        PortA11y_Event(&e);
    }
    PortA11y_ResetForTest();
    EXPECT_EQ(Test_ReadFile(log), "1 Options\n1 Options\n");
}

// `fight` is what each PortA11y_GaugesAsked call is given; `asked` is the player number it must
// return, or 0 for no request. `notes` has to equal the whole log.
struct AskCase {
    const char *name;
    std::vector<SDL_Event> events;
    int fight;
    int asked;
    const char *notes;  // the log's note lines
};
// A finger at 0.5 already counts as the right half, so 50% asks for player 2 and 30% for player 1.
// With no finger seen the position reads -1% and player 1 is taken. Two touches in a row give a
// single "finger is seen" note.
const AskCase kAsks[] = {
    {"f3_asks_player_1", {Key(SDL_SCANCODE_F3, false)}, 1, 1, ""},
    {"f4_asks_player_2", {Key(SDL_SCANCODE_F4, false)}, 0, 2, ""},
    {"held_f4_ignored", {Key(SDL_SCANCODE_F4, true)}, 1, 0, ""},
    {"click_without_finger_asks_player_1", {Click()}, 1, 1, "1 # touchpad click at -1%\n"},
    {"click_on_the_right_asks_player_2",
     {Touch(0.75f), Touch(0.5f), Click()},
     1,
     2,
     "1 # touchpad: a finger is seen\n1 # touchpad click at 50%\n"},
    {"click_on_the_left_asks_player_1",
     {Touch(0.3f), Click()},
     1,
     1,
     "1 # touchpad: a finger is seen\n1 # touchpad click at 30%\n"},
};
class SpeechAsk : public SpeechTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(SpeechAsk, HandsOutTheRequestOnce) {
    const AskCase &c = GetParam();
    StartLogged();
    // Events carry no fight state, so this call passes it in beforehand; a click outside a fight
    // repeats the last text instead of asking.
    PortA11y_GaugesAsked(c.fight);
    for (const SDL_Event &e : c.events) PortA11y_Event(&e);
    EXPECT_EQ(PortA11y_GaugesAsked(c.fight), c.asked);
    // The first call used the request up, so the same one can't be answered twice.
    EXPECT_EQ(PortA11y_GaugesAsked(c.fight), 0);
    PortA11y_ResetForTest();
    EXPECT_EQ(Test_ReadFile(log), c.notes);
}
INSTANTIATE_TEST_SUITE_P(Requests, SpeechAsk, ::testing::ValuesIn(kAsks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpeechTest, ClickOutsideAFightRepeats) {
    StartLogged();
    PortA11y_Say("Menu", kA11yInterrupt);
    PortA11y_GaugesAsked(0);
    SDL_Event e = Click();
    PortA11y_Event(&e);
    EXPECT_EQ(PortA11y_GaugesAsked(0), 0);
    PortA11y_ResetForTest();
    std::string got = Test_ReadFile(log);
    EXPECT_NE(got.find("1 # touchpad click at -1%\n"), std::string::npos) << got;
    // The repeat has to come after the click's note, so "Menu" must be the last line and not
    // merely appear somewhere.
    EXPECT_EQ(LastLine(got), "1 Menu");
}

TEST_F(SpeechTest, AskEveryNFramesAlternates) {
    setenv("QOR_A11Y_ASK", "120", 1);
    StartLogged();
    std::vector<std::pair<int, int>> asked;
    for (int frame = 1; frame < 700; frame++) {
        // The log is already at frame 1 after the start, so the first pass must not advance it.
        // The 699 passes then reach five multiples of 120, the last being 600, with player 2 going
        // first.
        if (frame > 1) PortA11y_Begin();
        if (int who = PortA11y_GaugesAsked(1)) asked.push_back({PortA11y_Frame(), who});
    }
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{120, 2}, {240, 1}, {360, 2}, {480, 1}, {600, 2}}));
}

struct CueCase {
    int side, kind, bytes;
};
// A frame is two 16-bit samples, 4 bytes, so 61440 bytes are 15360 frames and 80640 are 20160.
// Kind 2 has no cue and must give 0 bytes.
const CueCase kCues[] = {{0, 0, 61440}, {1, 0, 61440}, {0, 1, 80640}, {1, 1, 80640}, {0, 2, 0}};
class SpeechCue : public SpeechTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(SpeechCue, FarSideIsAFifthOfTheNear) {
    const CueCase &c = GetParam();
    const s16 *s = nullptr;
    ASSERT_EQ(PortA11y_CueBuild(c.side, c.kind, &s), c.bytes);
    // With 0 bytes there are no samples to look at, and `s` may still be null.
    if (!c.bytes) return;
    int frames = c.bytes / 4, loud = 0;
    for (int i = 0; i < frames; i++) {
        // Samples are interleaved: even indexes belong to side 0, odd ones to side 1. Near is the
        // channel of the cue's own side.
        int near = s[2 * i + (c.side ? 1 : 0)], far = s[2 * i + (c.side ? 0 : 1)];
        // The peak works out as 32767 * 60 / 400 = 4915 in whole numbers, plus 1 for rounding.
        EXPECT_LE(std::abs(near), 32767 * 60 / 400 + 1);
        if (std::abs(near) > 1000) {
            loud++;
            EXPECT_NEAR(far, near * 0.2, 1.0) << i;
        }
    }
    // Without this count a silent buffer would pass, since the ratio is checked on loud samples
    // only.
    EXPECT_GT(loud, frames / 4);
    EXPECT_EQ(s[0], 0);  // the fade-in starts from silence
    EXPECT_LE(std::abs(s[2 * frames - 1]), 1);
}
INSTANTIATE_TEST_SUITE_P(Cues, SpeechCue, ::testing::ValuesIn(kCues));

struct VoiceCase {
    const char *name;
    int menu, fight;  // settings, -1 unset
    bool battle;
    float gain4, gain5, gain0;
};
// An unset fight volume falls back to the menu volume, so 50 gives 0.5 in battle too. Once set, it
// alone counts in battle: 20 gives 0.2 despite a menu value of 80, and -5 gives 0. Values over 100
// stop at 1.0.
const VoiceCase kVoices[] = {
    {"menu_50_unset_fight_in_menu", 50, -1, false, 0.5f, 0.5f, 1.0f},
    {"menu_50_unset_fight_in_battle", 50, -1, true, 0.5f, 0.5f, 1.0f},
    {"fight_percentage_in_battle", 80, 20, true, 0.2f, 0.2f, 1.0f},
    {"below_one_is_silent", 0, -5, true, 0.0f, 0.0f, 1.0f},
    {"above_100_clamped", 250, -1, false, 1.0f, 1.0f, 1.0f},
};
class SpeechVoice : public SpeechTest, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(SpeechVoice, LowersOnlyTheVoicePlayers) {
    const VoiceCase &c = GetParam();
    EXPECT_EQ(PortA11y_StreamGain(4), 1.0f);  // speech not started
    Port_SettingSave("a11y_menu_voices", c.menu);
    // Only -1 stands for unset and is not saved; -5 is saved, to test the lower limit.
    if (c.fight != -1) Port_SettingSave("a11y_fight_voices", c.fight);
    setenv("QOR_A11Y_LOG", log.c_str(), 1);
    Port_EnvResetForTest();
    PortA11y_GameTick();
    ASSERT_EQ(PortA11y_On(), 1);
    PortA11y_SetBattleForTest(c.battle);
    EXPECT_FLOAT_EQ(PortA11y_StreamGain(4), c.gain4);
    EXPECT_FLOAT_EQ(PortA11y_StreamGain(5), c.gain5);
    EXPECT_FLOAT_EQ(PortA11y_StreamGain(0), c.gain0);
    EXPECT_FLOAT_EQ(PortA11y_StreamGain(3), 1.0f);
}
INSTANTIATE_TEST_SUITE_P(Voices, SpeechVoice, ::testing::ValuesIn(kVoices),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpeechTest, VoiceStartsAreNoted) {
    setenv("QOR_A11Y_LOG", log.c_str(), 1);
    Port_EnvResetForTest();
    PortA11y_StreamStart("/data/zidazo2/12.bin");  // before the reader runs: nothing
    PortA11y_GameTick();
    PortA11y_GameTick();
    for (const char *path : {"/data/zidazo2/12.bin", "/data/zidazo2/32774.bin", "/data/zidazo2/x.bin",
                             "/data/other/12.bin", "/data/zidazo2/7.adx", "/data/zidazo2/32773.bin"})
        PortA11y_StreamStart(path);
    // Two ticks ran before the accepted starts, hence frame 2 here and in the log.
    EXPECT_EQ(PortA11y_LastVoiceStart(), 2);
    PortA11y_ResetForTest();
    // The noted number is the file number plus 3400: 12 gives 3412, 0xd54, and 32773 gives 36173,
    // 0x8d4d. File 32774 is refused, as are a name without digits, another folder and another
    // extension.
    EXPECT_EQ(Test_ReadFile(log), "2 # voice 0xd54\n2 # voice 0x8d4d\n");
}
}  // namespace
