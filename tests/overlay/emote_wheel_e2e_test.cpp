// The emote wheel in the whole program on a private X server, OpenGL back end: the synthetic data
// set's duel with both sides on pads, pad 0 holding the emote shoulder button (released for one
// frame every hundred, the stick centred, so no emote is performed) with three emotes in the
// settings. The overlay's wheel is pictured over the fight in the window shots, at the picture's
// centre, and in no shot before the fight.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/synthetic_data.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {
constexpr int kShotFirst = 30, kShotEvery = 30, kShotLast = 2400;
constexpr int kBattleFrames = 420;

struct Shot {
    int frame = 0, w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

Shot Load(const std::string &png, int frame) {
    Shot s;
    s.frame = frame;
    int n = 0;
    if (unsigned char *px = stbi_load(png.c_str(), &s.w, &s.h, &n, 3)) {
        s.rgb.assign(px, px + static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 3);
        stbi_image_free(px);
    }
    return s;
}

// Pixels of the wheel's unlit slots (26, 66, 83 at 235 of 255 over the picture) within the
// wheel's outer radius around (cx, cy).
int SlotPixels(const Shot &s, float cx, float cy, float radius) {
    int count = 0;
    for (int y = std::max(0, static_cast<int>(cy - radius)); y < std::min(s.h, static_cast<int>(cy + radius)); y++)
        for (int x = std::max(0, static_cast<int>(cx - radius)); x < std::min(s.w, static_cast<int>(cx + radius)); x++) {
            const unsigned char *p = &s.rgb[(static_cast<size_t>(y) * static_cast<size_t>(s.w) + static_cast<size_t>(x)) * 3];
            count += std::abs(p[0] - 26) <= 14 && std::abs(p[1] - 66) <= 14 && std::abs(p[2] - 83) <= 14;
        }
    return count;
}

TEST(EmoteWheelE2e, HeldShoulderButtonShowsTheWheelOverTheFight) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("emote-wheel-e2e");
    Test_WriteFile(dir + "/settings.txt", "battle_emote=1\nbattle_emote_right=7\nbattle_emote_down=23\n");
    // Pad 0: the shoulder button held, let go for one frame in every hundred; pad 1 idle.
    const std::string idle = Test_PadPacket(0), held = Test_PadPacket(static_cast<uint16_t>(kPadL1));
    std::string pad;
    for (int f = 0; f < kShotLast + 600; f++) pad += (f % 100 == 99 ? idle : held) + idle;
    Test_WriteFile(dir + "/pad.bin", pad);
    std::string shots;
    std::vector<std::pair<int, std::string>> pngs;
    for (int f = kShotFirst; f <= kShotLast; f += kShotEvery) {
        pngs.emplace_back(f, dir + "/wheel-" + std::to_string(f) + ".png");
        std::remove(pngs.back().second.c_str());
        shots += (shots.empty() ? "" : ",") + std::to_string(f) + ":" + pngs.back().second;
    }
    const std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "QOR_GS=gpu", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED", "QOR_PAD_PLAY=" + dir + "/pad.bin",
        "KRV_EMOTE_WHEEL_TEST=1", "QOR_DEMO=1", "KRV_HUD_TEST=1", "QOR_REPLAY", "QOR_MENU_MODE", "QOR_UI_OPEN",
        "QOR_METER", "KRV_UI_OFF", "KRV_SEQ_TRACE=1", "KRV_BATTLE_FRAMES=" + std::to_string(kBattleFrames),
        "QOR_CHARA=" + std::to_string(synth::kCharas[0]), "KRV_TEST_OPP_CHARA=" + std::to_string(synth::kCharas[1]),
        "KRV_TEST_STAGE=" + std::to_string(synth::kStage), "QOR_UI_SHOT=" + shots};
    const std::string errPath = dir + "/run.err", outPath = dir + "/run.out";
    Test_RunUntil(dir + "/Zarnoth", env, dir, outPath, errPath, 300, [] { return false; });
    const std::string err = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    const std::string out = Test_FileExists(outPath) ? Test_ReadFile(outPath) : "";
    ASSERT_NE(err.find("battle sequence: state 3"), std::string::npos) << "the fight never began\n" << err;
    EXPECT_NE(out.find("qor: battle finished"), std::string::npos) << out << err;
    int best = 0, bestFrame = 0, seen = 0, firstShown = 0;
    std::string bestPng;
    for (const auto &[frame, png] : pngs) {
        if (!Test_FileExists(png)) continue;
        const Shot s = Load(png, frame);
        if (s.w <= 0) continue;
        seen++;
        // Wheel scale for the picture's height, its centre at 0.54 of the height.
        const float a = std::clamp(static_cast<float>(s.h) / 760, 0.52f, 1.65f);
        const int n = SlotPixels(s, 0.5f * static_cast<float>(s.w), 0.54f * static_cast<float>(s.h), 92 * a);
        if (n > best) best = n, bestFrame = frame, bestPng = png;
        if (n > 500 && !firstShown) firstShown = frame;
        if (frame == kShotFirst) {
            EXPECT_LT(n, 100) << "no wheel while loading: " << png;
        }
    }
    std::printf("shots %d, wheel pixels at most %d (frame %d: %s)\n", seen, best, bestFrame, bestPng.c_str());
    ASSERT_GT(seen, 2) << err;
    // Three unlit slots (one ring sector each of about 52 a by 1.49 rad at radius 40..92 a).
    EXPECT_GT(best, 2000) << "see " << bestPng << "\n" << err;
    EXPECT_GT(firstShown, kShotFirst);
}
}  // namespace
