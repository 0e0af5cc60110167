// The HUD placement editor in the whole program on a private X server: the attract demo's duel in
// battle mode 0 (the demo's own mode shows no clock) with the settings window open on its UI tab;
// the settings put both gauges lower, where they leave the clock alone at the top centre (the
// synthetic HUD draws every element in one colour). A mouse script opens the HUD editor, picks the
// battle timer and drags its handle 40 pixels right. The clock is saved 20 units right (a
// 1024-pixel picture: two pixels a unit) with one write of the settings file, and the next picture
// shows it 40 pixels right.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/overlay/hud_placement.h"
#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

constexpr int kW = 1024, kH = 768;
constexpr int kBeforeShot = 430, kAfterShot = 480;

// The first column of [x0, x1) holding a pixel of the synthetic HUD's colour (96, 192, 208) in rows
// [y0, y1), or -1.
int FirstHudColumn(const Test_RgbaPicture &p, int x0, int x1, int y0, int y1) {
    for (int x = x0; x < x1; x++)
        for (int y = y0; y < y1; y++) {
            const unsigned char *c = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 4];
            if (std::abs(c[0] - 96) < 24 && std::abs(c[1] - 192) < 24 && std::abs(c[2] - 208) < 24) return x;
        }
    return -1;
}

// Counts the settings file's replacements in its folder (each write renames a new file into place).
class SettingsWrites {
public:
    explicit SettingsWrites(const std::string &dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~SettingsWrites() {
        if (fd_ >= 0) close(fd_);
    }
    bool Watching() const { return fd_ >= 0; }
    int Count() {
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0)
            for (char *p = buf; p < buf + n;) {
                const inotify_event *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len && !strcmp(e->name, "settings.txt")) count_++;
                p += sizeof *e + e->len;
            }
        return count_;
    }

private:
    int fd_;
    int count_ = 0;
};

TEST(HudEditorE2e, TheClockDraggedFortyPixelsRightIsSavedOnceAndDrawnThere) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("hud-editor-e2e");
    const std::string settings = dir + "/settings.txt";
    const std::string lower = std::to_string(HudPlacement_Pack(0, 250));
    Test_WriteFile(settings, "skip_copyright=1\nhud_pos_gauge1=" + lower + "\nhud_pos_gauge2=" + lower + "\n");
    SettingsWrites writes(dir);
    ASSERT_TRUE(writes.Watching());
    std::vector<std::string> pngs;
    std::string shots;
    for (int f : {kBeforeShot, kAfterShot}) {
        pngs.push_back(dir + "/hud-" + std::to_string(f) + ".png");
        shots += (shots.empty() ? "" : ",") + std::to_string(f) + ":" + pngs.back();
    }
    const std::string errPath = dir + "/run.err";
    const std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + settings, "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "KRV_BATTLE_FRAMES=600", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1",
        "QOR_WINDOW=" + std::to_string(kW) + "x" + std::to_string(kH), "QOR_ASPECT=4:3", "QOR_PAD_PLAY", "QOR_DEMO=1",
        "QOR_CHARA=4", "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12", "KRV_NATIVE_DUEL_TEST=1", "QOR_REPLAY",
        "QOR_UI_OPEN=3",
        // The synthetic data is the Spanish release: the overlay speaks Spanish.
        "KRV_UI_SCRIPT=until:360;click:Personalizar HUD;clickleft:Restaurar elemento:40;click:Reloj de combate;"
        "until:440;drag:hud-handle:40:0",
        "QOR_UI_SHOT=" + shots};
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 300,
                                  [&] { return Test_DrawnShare(pngs.back()) >= 0; });
    const std::string log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    ASSERT_TRUE(ok) << log;
    ASSERT_NE(log.find("ui script: done at frame "), std::string::npos) << log;
    const std::string saved = Test_ReadFile(settings);
    EXPECT_NE(saved.find("hud_pos_clock=" + std::to_string(HudPlacement_Pack(20, 0)) + "\n"), std::string::npos)
        << saved;
    EXPECT_EQ(writes.Count(), 1) << "the drag's release writes the file once";
    const Test_RgbaPicture before = Test_LoadPng(pngs[0]), after = Test_LoadPng(pngs[1]);
    ASSERT_EQ(before.w, kW) << log;
    ASSERT_EQ(after.w, kW) << log;
    // The clock's plate is the only HUD drawing in the top rows between the picture's sides.
    const int from = FirstHudColumn(before, 300, 700, 20, 80), to = FirstHudColumn(after, 300, 760, 20, 80);
    ASSERT_GE(from, 0) << "see " << pngs[0];
    EXPECT_NEAR(to - from, 40, 1) << "see " << pngs[0] << " and " << pngs[1];
}

}  // namespace
