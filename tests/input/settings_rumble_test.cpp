// Bindings and input settings, rumble and the input shutdown.
#include <cstdlib>
#include <functional>
#include <memory>

#include "input_fixture.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gpu_services.h"
#include "support/test_support.h"

namespace {
// One row: the file text, whether pads are shared, and a query that runs after the restart and
// must return want.
struct SettingCase {
    const char *name;
    const char *file;
    bool shared;
    std::function<int()> got;
    int want;
};

TEST_F(InputTest, SettingsLoadWithDefaultsAndClamps) {
    auto keysOf = [](int p) {
        int bound = 0;
        for (int a = 0; a < kInputActions; a++) bound += PortInput_Keys(p)[a] != 0;
        return bound;
    };
    // The second argument of PortInput_TagTargetMethod sets the method when it is 1 or 2, while 7,
    // -1 and 3 just return the current one. Stored values outside the range are pulled to the
    // nearest limit, as 95 to 90 or 9 to 2. A player index of 2 gives 0.
    const SettingCase cases[] = {
        {"deadzone 95 reads as 90", "deadzone_p1_ls=95\n", false, [] { return PortInput_Deadzone(0)[0]; }, 90},
        {"deadzone -5 reads as -1", "deadzone_p1_rs=-5\n", false, [] { return PortInput_Deadzone(0)[1]; }, -1},
        {"deadzone 30 is kept", "deadzone_p2_ls=30\n", false, [] { return PortInput_Deadzone(1)[0]; }, 30},
        {"shared pad: player 2 on pad 0", "padslot_p2=1\n", true, [] { return *PortInput_PadSlot(1); }, 0},
        {"own pad slot without sharing", "padslot_p2=1\n", false, [] { return *PortInput_PadSlot(1); }, 1},
        {"method 7 only queries", "tag_target_method_p1=1\n", false, [] { return PortInput_TagTargetMethod(0, 7); }, 1},
        {"d-pad targeting by default", "tag_target_dpad=1\n", false, [] { return PortInput_TagTargetMethod(0, -1); },
         2},
        {"method from target stick", "target_stick_p2=1\n", false, [] { return PortInput_TagTargetMethod(1, -1); }, 1},
        {"method above 2 reads 2", "tag_target_method_p2=9\n", false, [] { return PortInput_TagTargetMethod(1, 3); },
         2},
        {"players above 2 have no method", "", false, [] { return PortInput_TagTargetMethod(2, 1); }, 0},
        {"strength above 100 reads 100", "vibration_p1_strength=150\n", false,
         [] { return PortInput_Vibration(0)->strength; }, 100},
        {"fresh file: player 2 has no keys", "", false, [&] { return keysOf(1); }, 0},
        {"fresh file: player 1 has 18 keys", "", false, [&] { return keysOf(0); }, 18},
        {"fresh file: both players' pads bound", "", false, [] { return PortInput_PadButtons(1)[10]; }, 100},
        {"stored key kept", "key_p2_cross=44\n", false, [] { return PortInput_Keys(1)[4]; }, 44},
    };
    for (const SettingCase &c : cases) {
        Settings(c.file);
        if (c.shared) setenv("QOR_PAD_SHARED", "1", 1);
        else unsetenv("QOR_PAD_SHARED");
        // Needed after the switch has changed: Settings() cleared the cached switches before that,
        // and the module looks its values up again after a reset.
        Restart();
        EXPECT_EQ(c.got(), c.want) << c.name;
    }
    unsetenv("QOR_PAD_SHARED");
}

// Two promises are checked: asking for a method leaves the file byte for byte as it was, and
// PortInput_Save() doesn't add keys that it has no business storing, here player 2's method and
// the glyph style.
TEST_F(InputTest, MethodQueryWritesNothingAndSaveSkipsItsKeys) {
    Settings("tag_target_method_p1=2\n");
    Restart();
    EXPECT_EQ(PortInput_TagTargetMethod(0, 7), 2);
    Port_SettingsWrite();
    EXPECT_EQ(Test_ReadFile(settingsPath), "tag_target_method_p1=2\n");

    // The accessors return pointers into the live settings, so these assignments take effect in
    // place and reach the file with PortInput_Save().
    PortInput_Keys(1)[4] = 44;
    PortInput_Deadzone(0)[1] = 35;
    PortInput_Vibration(1)->on = 0;
    *PortInput_OverlayKey() = 59;
    PortInput_Save();
    std::string file = Test_ReadFile(settingsPath);
    EXPECT_EQ(file.find("tag_target_method_p2"), std::string::npos);
    EXPECT_EQ(file.find("pad_glyph_style"), std::string::npos);
    // Drops the cached file before the restart, so the values below must come from disk and not
    // from memory.
    Port_SettingsResetForTest();
    Restart();
    EXPECT_EQ(PortInput_Keys(1)[4], 44);
    EXPECT_EQ(PortInput_Deadzone(0)[1], 35);
    EXPECT_EQ(PortInput_Vibration(1)->on, 0);
    EXPECT_EQ(*PortInput_OverlayKey(), 59);
    EXPECT_EQ(PortInput_TagTargetMethod(0, -1), 2);

    // The index is 1, so player 2's key 44 goes back to unbound and vibration comes back on.
    PortInput_ResetDefaults(1);
    EXPECT_EQ(PortInput_Keys(1)[4], 0);
    EXPECT_EQ(PortInput_Vibration(1)->on, 1);
    EXPECT_EQ(PortInput_TagTargetMethod(1, -1), 0) << "the method is not a default";
}

// Style 0 follows the attached pad, told by its vendor and product ids. Styles 1 and 2 override
// it: style 1 gives 0 and style 2 gives 1, whichever pad is there.
TEST_F(InputTest, GlyphStyleOrThePadsFamily) {
    const struct {
        int style;
        u16 vendor, product;
        int want;
    } cases[] = {{0, 0x045E, 0x028E, 1}, {0, 0x054C, 0x09CC, 0}, {1, 0x045E, 0x028E, 0}, {2, 0x054C, 0x09CC, 1}};
    for (const auto &c : cases) {
        Settings("pad_glyph_style=" + std::to_string(c.style) + "\n");
        Restart();
        VirtualPad pad(SDL_JOYSTICK_TYPE_GAMEPAD, 6, 26, 0, c.vendor, c.product);
        Read();
        EXPECT_EQ(PortInput_XboxGlyphs(0), c.want) << "style " << c.style << " vendor " << c.vendor;
        // Index 3 has no pad to go by, so the answer is 0 unless style 2 forces 1.
        EXPECT_EQ(PortInput_XboxGlyphs(3), c.style == 2 ? 1 : 0);
    }
}

class RumbleTest : public InputTest {
protected:
    void SetUp() override {
        // Must come first: it replaces gWorld, which would undo fakeRumble, and starts SDL, which
        // the pad needs. The Read() at the end builds the pad list.
        InputTest::SetUp();
        gWorld.fakeRumble = true;
        pad = std::make_unique<VirtualPad>();
        Read();
    }
    // Packs both motors into one byte: small in bit 0 and large, 0 to 127, in the bits above.
    // Vibrate(1, 127) sends 0xFF and Vibrate(1, 100) sends 0xC9.
    void Vibrate(int small, int large) {
        u8 data = static_cast<u8>(small | large << 1);
        sceVibSetActParam(0, 0, nullptr, 1, &data);
    }
    std::unique_ptr<VirtualPad> pad;
};

// No VirtualPad is made here and fakeRumble is off, so the command goes through SDL to the
// controller that the log switch brings with it.
TEST_F(InputTest, TestControllerGetsFullMotorsAtFullStrength) {
    setenv("QOR_RUMBLE_LOG", "1", 1);
    Restart();
    Read();
    testing::internal::CaptureStderr();
    u8 data = 0xFF;
    sceVibSetActParam(0, 0, nullptr, 1, &data);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("rumble: the test controller's motors: low 65535, high 65535\n"), std::string::npos) << err;
    EXPECT_NE(err.find("player 1: small 1, large 127/127 -> SDL_RumbleGamepad(low 65535, high 65535, 250 ms)\n"),
              std::string::npos)
        << err;
}

// The large motor drives low and the small one high. 64 of 127 is 33025 of 65535, and half of that
// is 16512; the small motor at 50% gives 32767.
TEST_F(RumbleTest, MotorValuesFollowTheStrength) {
    const struct {
        int small, large, strength;
        u16 low, high;
    } cases[] = {{1, 127, 100, 65535, 65535}, {0, 64, 50, 16512, 0}, {1, 0, 50, 0, 32767}, {1, 127, 0, 0, 0}};
    for (const auto &c : cases) {
        gWorld.rumbles.clear();
        PortInput_Vibration(0)->strength = c.strength;
        // A second passes between cases, so the limit on how often commands are sent can't hold
        // back the new values.
        AdvanceMs(1000);
        Port_PadVibrate(0, c.small, c.large);
        // Strength 0 may send nothing at all or an explicit stop; both are accepted.
        if (!c.low && !c.high) {
            EXPECT_TRUE(gWorld.rumbles.empty() || (gWorld.rumbles[0].low == 0 && gWorld.rumbles[0].high == 0));
            continue;
        }
        ASSERT_EQ(gWorld.rumbles.size(), 1u);
        EXPECT_EQ(gWorld.rumbles[0].low, c.low);
        EXPECT_EQ(gWorld.rumbles[0].high, c.high);
        EXPECT_EQ(gWorld.rumbles[0].ms, 250u);
    }
}

// 32 calls, 16 ms apart. The first multiple of 16 that reaches 125 is 128, so calls 0, 8, 16 and
// 24 send and the total is 4. A command lasts 250 ms, so resending at this pace keeps the motors
// running without a break.
TEST_F(RumbleTest, EqualValuesAreResentEvery125Ms) {
    for (int t = 0; t < 500; t += 16) {
        Vibrate(1, 100);
        AdvanceMs(16);
    }
    ASSERT_EQ(gWorld.rumbles.size(), 4u);
    for (size_t i = 1; i < gWorld.rumbles.size(); i++) {
        u64 gap = gWorld.rumbles[i].atMs - gWorld.rumbles[i - 1].atMs;
        EXPECT_GE(gap, 125u);
        // A resend can be late by less than one call interval, since it waits for the next
        // Vibrate().
        EXPECT_LT(gap, 125u + 16);
    }
    Vibrate(0, 0);
    Vibrate(0, 0);
    ASSERT_EQ(gWorld.rumbles.size(), 5u) << "a stop is sent once";
    EXPECT_EQ(gWorld.rumbles[4].ms, 0u);
}

// Losing focus sends one stop after 16 ms, without waiting for the 125 ms gap, and the calls that
// follow add nothing. Opening the overlay while already silent needs no second stop.
TEST_F(RumbleTest, SilencedWhileTheOverlayIsOpenOrTheWindowIsNotInUse) {
    Vibrate(1, 127);
    gWorld.focused = 0;
    AdvanceMs(16);
    Vibrate(1, 127);
    AdvanceMs(16);
    Vibrate(1, 127);
    ASSERT_EQ(gWorld.rumbles.size(), 2u);
    EXPECT_EQ(gWorld.rumbles[1].low, 0);
    EXPECT_EQ(gWorld.rumbles[1].high, 0);
    gWorld.focused = 1;
    gWorld.overlay = 1;
    AdvanceMs(16);
    Vibrate(1, 127);
    EXPECT_EQ(gWorld.rumbles.size(), 2u);
    gWorld.overlay = 0;
    // The clock has not moved since the last call: after a silence the motors restart at once.
    Vibrate(1, 127);
    EXPECT_EQ(gWorld.rumbles.size(), 3u);

    // In a net session the local player is number 1 here, so vibration for socket 0 belongs to the
    // other side and is dropped.
    gWorld.netActive = 1;
    gWorld.netMe = 1;
    AdvanceMs(1000);
    Vibrate(0, 3);
    EXPECT_EQ(gWorld.rumbles.size(), 3u) << "not the local player's socket";
}

// The clock starts at 1000 ms. The first command ends at 1060, the call at 1160 is held back, and
// the one at 1760 is sent and stalls again. That second stall turns vibration off, so even 2
// seconds later nothing goes out and the player gets one notice.
TEST_F(RumbleTest, BlockingPadIsSwitchedOffAfterTwoStalls) {
    gWorld.rumbleCostNs = 60 * 1000000ull;
    testing::internal::CaptureStderr();
    Vibrate(1, 10);
    AdvanceMs(100);
    Vibrate(1, 20);  // within the grown gap: not sent
    EXPECT_EQ(gWorld.rumbles.size(), 1u);
    AdvanceMs(600);
    Vibrate(1, 30);
    AdvanceMs(2000);
    Vibrate(1, 40);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gWorld.rumbles.size(), 2u);
    ASSERT_EQ(gWorld.notices.size(), 1u);
    EXPECT_EQ(gWorld.notices[0], "Vibration turned off: the controller held the game up");
    EXPECT_NE(err.find("took 60.0 ms for a vibration command: fewer are sent"), std::string::npos) << err;
    EXPECT_NE(err.find("took 60 ms for a vibration command: vibration is off for it"), std::string::npos) << err;
}

// 10 ms per command is slow but no reason to switch off. After the first command each one lasts
// 375 ms instead of 250.
TEST_F(RumbleTest, SlowPadGetsFewerLongerCommands) {
    gWorld.rumbleCostNs = 10 * 1000000ull;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 60; i++) {
        // The value changes on every call, so the gap of at least 125 ms must hold for new values
        // as well as for repeats.
        Vibrate(1, i % 2 ? 40 : 80);
        AdvanceMs(10);
    }
    testing::internal::GetCapturedStderr();
    ASSERT_GE(gWorld.rumbles.size(), 3u);
    EXPECT_EQ(gWorld.rumbles[0].ms, 250u);
    for (size_t i = 1; i < gWorld.rumbles.size(); i++) {
        EXPECT_EQ(gWorld.rumbles[i].ms, 375u);
        EXPECT_GE(gWorld.rumbles[i].atMs - gWorld.rumbles[i - 1].atMs, 125u);
    }
    EXPECT_TRUE(gWorld.notices.empty());
}

// Motors stop in the shutdown, before SDL goes; afterwards nothing touches SDL's pads.
TEST_F(InputTest, ShutdownStopsTheMotorsFirst) {
    {
        VirtualPad pad;
        Read();
        Port_PadVibrate(0, 1, 127);
        ASSERT_FALSE(pad.motors.empty());
        EXPECT_EQ(pad.motors.back(), std::make_pair(u16(65535), u16(65535)));
        // The stop has to reach the pad while it is still open, and the callback records it as (0,
        // 0).
        PortInput_Shutdown();
        EXPECT_EQ(pad.motors.back(), std::make_pair(u16(0), u16(0)));
        size_t sent = pad.motors.size();
        // After the shutdown, vibrating, reading and shutting down again must all leave the motors
        // alone; the count taken above proves it.
        Port_PadVibrate(0, 1, 127);
        u8 p[kPadPacketSize];
        EXPECT_EQ(Port_PadRead(0, p), 0);
        PortInput_Shutdown();
        EXPECT_EQ(pad.motors.size(), sent);
    }

    Restart();
    Read();
    Port_PadVibrate(0, 1, 127);
    // SDL counts the inits of a subsystem and closes it when the count reaches zero; SetUp made
    // one of them, so a single quit need not be enough.
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);  // the window quit SDL first
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    PortInput_Shutdown();
    Port_PadVibrate(0, 1, 100);
    // Two inits make up for the two quits, so TearDown's own quit finds the count it expects.
    SDL_InitSubSystem(SDL_INIT_GAMEPAD);
    SDL_InitSubSystem(SDL_INIT_GAMEPAD);
}
}  // namespace
