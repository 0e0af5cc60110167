// The pad read: gamepad buttons and sticks into the 18 bytes, keys, quick presses, the overlay's
// hot keys and swallowed input, the pad list and its mapping file, the added reports.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "gs/input/gs_input.h"
#include "input_fixture.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gpu_services.h"
#include "support/test_support.h"
#include "sys/pad.h"

namespace {
constexpr int kSouth = SDL_GAMEPAD_BUTTON_SOUTH, kBack = SDL_GAMEPAD_BUTTON_BACK, kStart = SDL_GAMEPAD_BUTTON_START;

// x and y are SDL axis values and deadzone is a percentage, with -1 for raw. bx and by are the
// expected pad bytes, 128 being the centre.
struct StickCase {
    const char *name;
    int x, y, deadzone;
    u8 bx, by;
};

// Past the deadzone the output starts at 178, because the game ignores smaller pushes itself: 6881
// is 21% of full travel, just over the 20% limit, and gives 178. The full corner gives 232 rather
// than 255, which matches 178 + 77 * 0.707, a diagonal of length 1. Raw mode has neither rule and
// reaches 255 on both axes.
TEST(StickBytes, DeadzoneAndRawRules) {
    const StickCase cases[] = {
        {"dz20 10% is centred", 3277, 0, 20, 128, 128},
        {"dz20 21% skips the game's dead band", 6881, 0, 20, 178, 128},
        {"dz20 full right", 32767, 0, 20, 255, 128},
        {"dz20 full up", 0, -32768, 20, 128, 0},
        {"dz20 full left", -32768, 0, 20, 0, 128},
        {"dz0 corner stays on the circle", 32767, 32767, 0, 232, 232},
        {"raw most negative", -32768, -32768, -1, 0, 0},
        {"raw centre", 0, 0, -1, 128, 128},
        {"raw most positive", 32767, 32767, -1, 255, 255},
    };
    for (const StickCase &c : cases) {
        u8 out[2];
        Input_StickBytes(c.x, c.y, c.deadzone, out);
        EXPECT_EQ(out[0], c.bx) << c.name;
        EXPECT_EQ(out[1], c.by) << c.name;
    }
}

// Sweeps one axis in steps of 7 over its whole range. The allowed bytes are 0 to 77, exactly 128,
// and 178 to 255; anything between would be a push that the game drops.
TEST(StickBytes, NeverInsideTheGamesDeadBand) {
    for (int dz : {0, 20, 50, 90})
        for (int x = -32768; x <= 32767; x += 7) {
            u8 out[2];
            Input_StickBytes(x, 0, dz, out);
            EXPECT_FALSE(out[0] > 128 && out[0] < 178) << "x " << x << " dz " << dz << " -> " << int(out[0]);
            EXPECT_FALSE(out[0] < 128 && out[0] > 77) << "x " << x << " dz " << dz << " -> " << int(out[0]);
        }
}

TEST_F(InputTest, GamepadButtonsTriggersAndSticksReachTheGame) {
    Settings("deadzone_p1_ls=20\n");
    VirtualPad pad;
    Read();  // the list is built at the first read
    pad.Button(kSouth, true);
    Packet p = Read();
    EXPECT_EQ(p[0], 0xFF);
    // Pressed buttons are 0 bits: 0xBF clears bit 6 of the second byte, which is 0x4000 in the
    // combined word. Bytes 2 and 3 are the right stick, 4 and 5 the left.
    EXPECT_EQ(p[1], 0xBF);
    EXPECT_EQ(p[2], 128);
    EXPECT_EQ(p[4], 128);

    pad.Axis(SDL_GAMEPAD_AXIS_LEFTX, 32767);
    // A virtual axis runs from -32768 to 32767 and SDL halves it for a trigger, so 13000 * 2 -
    // 32768 = -6768 arrives as 13000.
    pad.Axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 13000 * 2 - 32768);  // triggers read 0..32767
    p = Read();
    EXPECT_EQ(Buttons(p), kBtnCross | kBtnL2);
    EXPECT_EQ(p[4], 255);
    EXPECT_EQ(p[5], 128);

    // 11000 is too little for L2 while 13000 was enough, so the switching point lies between the
    // two.
    pad.Axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 11000 * 2 - 32768);
    EXPECT_EQ(Buttons(Read()), kBtnCross);
    // Bytes 16 and 17 are left out, since they carry the added emote and targeting reports.
    for (int b = 6; b < 16; b++) EXPECT_EQ(p[b], 0) << "byte " << b;
}

// The file gives player 2 a pad of their own, and the switch overrides that: the slot reads 0. Two
// pads are attached so that sharing can't come from a lack of pads.
TEST_F(InputTest, SharedPadServesBothPlayers) {
    Settings("padslot_p2=1\n");
    setenv("QOR_PAD_SHARED", "1", 1);
    Port_EnvResetForTest();
    VirtualPad first, second;
    Read();
    first.Button(kSouth, true);
    EXPECT_EQ(Buttons(Read(0)), kBtnCross);
    EXPECT_EQ(Buttons(Read(1)), kBtnCross);
    EXPECT_EQ(*PortInput_PadSlot(1), 0);
}

TEST_F(InputTest, OnlyARealRendererOrSocketGetsBytes) {
    gWorld = InputWorld();
    VirtualPad pad;
    u8 p[kPadPacketSize];
    EXPECT_EQ(Port_PadRead(2, p), 0);
    EXPECT_EQ(Port_PadRead(-1, p), 0);
    EXPECT_EQ(Port_PadRead(0, p), kPadPacketSize);
    // With this switch set, even the socket that just returned a full packet returns 0 bytes.
    setenv("KRV_RENDER_TEST", "1", 1);
    Port_EnvResetForTest();
    EXPECT_EQ(Port_PadRead(0, p), 0);
}

struct GenericCase {
    int axes, buttons, hats;
    bool mapped;
};

// Both ends of the accepted shape are tried, 4 axes and one hat with 12 or 16 buttons, then one
// case each with a button too many, an axis too many and no hat.
TEST_F(InputTest, UnknownDualSticksGetTheGenericMapping) {
    const GenericCase cases[] = {
        {4, 12, 1, true}, {4, 16, 1, true}, {4, 17, 1, false}, {5, 12, 1, false}, {4, 12, 0, false}};
    // A new product id gives each stick its own GUID. SDL looks mappings up by GUID, so one added
    // for an earlier case can't make a later stick pass.
    u16 product = 0x100;
    for (const GenericCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.axes << " axes, " << c.buttons << " buttons, " << c.hats << " hats");
        Restart();
        VirtualPad stick(SDL_JOYSTICK_TYPE_UNKNOWN, c.axes, c.buttons, c.hats, 0x7E57, product++);
        // The stick has to start as a plain joystick, otherwise the check after Read() would prove
        // nothing about the mapping.
        ASSERT_FALSE(SDL_IsGamepad(stick.id()));
        testing::internal::CaptureStderr();
        Read();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(SDL_IsGamepad(stick.id()), c.mapped);
        EXPECT_EQ(err.find("qor: input: standard USB pad enabled; bindings available in F1") != std::string::npos,
                  c.mapped);
        if (c.mapped) {
            EXPECT_STREQ(SDL_GetGamepadNameForID(stick.id()), "Generic USB Dual Stick");
            stick.Button(2, true);  // b2 is south
            EXPECT_EQ(Buttons(Read()), kBtnCross);
        }
    }
}

// A mapping in the working folder is not the program's: only the file beside the program counts.
TEST_F(InputTest, MappingFileIsReadBesideTheProgram) {
    const char *base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    std::string beside = std::string(base) + "gamecontrollerdb.txt";
    EXPECT_EQ(std::string(PortInput_MappingPath()), beside);
    // The test writes and later removes this file, so one that is already there must not be
    // touched.
    if (Test_FileExists(beside)) GTEST_SKIP() << beside << " exists already";

    // Two axes and two buttons don't fit the generic dual stick shape, so a mapping from a file is
    // what can turn this stick into a gamepad.
    VirtualPad stick(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0, 0x5A17, 0x0B5E);
    char guid[64];
    SDL_GUIDToString(SDL_GetJoystickGUIDForID(stick.id()), guid, sizeof guid);
    std::string line = std::string(guid) + ",Mapped pad,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n";

    std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Test_WriteFile(dir + "/gamecontrollerdb.txt", line);
    Read();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_FALSE(SDL_IsGamepad(stick.id())) << "read from the working folder";

    // Written whole and renamed: other test processes may read it meanwhile.
    std::string tmp = beside + ".tmp" + std::to_string(getpid());
    Test_WriteFile(tmp, line);
    // The temporary file is in the same folder, so the rename stays within one file system and
    // replaces the name in one step.
    ASSERT_EQ(rename(tmp.c_str(), beside.c_str()), 0);
    Restart();
    Read();
    // Read() has loaded the line by now. A file left behind would make the next run skip this
    // test.
    remove(beside.c_str());
    EXPECT_TRUE(SDL_IsGamepad(stick.id()));
    EXPECT_STREQ(SDL_GetGamepadNameForID(stick.id()), "Mapped pad");
}

// The press comes as an event while gWorld.keys stays empty, as when a key goes down and up
// between two reads. The event is kept for one read and then forgotten. Hotkey returns 0 for a key
// it leaves to the game and 1 for one it takes, such as F1.
TEST_F(InputTest, TappedKeyIsHeldInExactlyOneRead) {
    Read();
    EXPECT_EQ(PortInput_Hotkey(KeyDown(SDL_SCANCODE_K)), 0);  // cross; released before the read
    EXPECT_EQ(Buttons(Read()), kBtnCross);
    EXPECT_EQ(Buttons(Read()), 0);
    EXPECT_EQ(PortInput_Hotkey(KeyDown(SDL_SCANCODE_K, true)), 0);  // repeats add nothing
    EXPECT_EQ(Buttons(Read()), 0);

    // With the key also held, the stored press must not add a read after the release.
    Hold(SDL_SCANCODE_K);
    PortInput_Hotkey(KeyDown(SDL_SCANCODE_K));
    EXPECT_EQ(Buttons(Read()), kBtnCross);
    EXPECT_EQ(Buttons(Read()), kBtnCross);
    Release(SDL_SCANCODE_K);
    EXPECT_EQ(Buttons(Read()), 0);

    EXPECT_EQ(PortInput_Hotkey(KeyDown(SDL_SCANCODE_F1)), 1);
    // A press made under the overlay is dropped, not saved up for the first read after it closes.
    gWorld.overlay = 1;
    PortInput_Hotkey(KeyDown(SDL_SCANCODE_K));
    gWorld.overlay = 0;
    EXPECT_EQ(Buttons(Read()), 0) << "a press while the overlay is open";
}

// gWorld.keys keeps no order of pressing and no read comes between the two holds, so what wins is
// the fixed order of directions: down (255) over up (0).
TEST_F(InputTest, StickKeysLaterDirectionWins) {
    Read();
    Hold(SDL_SCANCODE_W);
    Hold(SDL_SCANCODE_S);
    Packet p = Read();
    EXPECT_EQ(p[5], 255);
    Release(SDL_SCANCODE_S);
    EXPECT_EQ(Read()[5], 0);
}

// Each step changes the pad's state and then passes the matching event, as SDL would. Back alone
// returns 0, and Start on top of it completes the combo.
TEST_F(InputTest, BackAndStartToggleTheOverlayOncePerHold) {
    VirtualPad pad;
    Read();
    pad.Button(kBack, true);
    EXPECT_EQ(PortInput_Hotkey(PadButton(pad.id(), kBack, true)), 0);
    pad.Button(kStart, true);
    EXPECT_EQ(PortInput_Hotkey(PadButton(pad.id(), kStart, true)), 1);
    EXPECT_EQ(PortInput_Hotkey(PadButton(pad.id(), kBack, true)), 0) << "still held: no second toggle";
    EXPECT_EQ(Buttons(Read()), 0) << "the combo does not reach the game";
    pad.Button(kBack, false);
    EXPECT_EQ(PortInput_Hotkey(PadButton(pad.id(), kBack, false)), 0);
    // Start is still down: letting go of one of the two buttons is enough to arm the combo again.
    pad.Button(kBack, true);
    EXPECT_EQ(PortInput_Hotkey(PadButton(pad.id(), kBack, true)), 1);
}

TEST_F(InputTest, AfterTheOverlayClosesPadsWaitUntilAllButtonsAreUp) {
    VirtualPad pad, other;
    Read();
    pad.Button(kSouth, true);
    PortInput_Swallow();
    EXPECT_EQ(Buttons(Read()), 0);
    other.Button(SDL_GAMEPAD_BUTTON_EAST, true);
    pad.Button(kSouth, false);
    EXPECT_EQ(Buttons(Read()), 0) << "a button of another pad is still held";
    other.Button(SDL_GAMEPAD_BUTTON_EAST, false);
    // This read finds both pads' buttons up and ends the wait, so the next press counts.
    EXPECT_EQ(Buttons(Read()), 0);
    pad.Button(kSouth, true);
    EXPECT_EQ(Buttons(Read()), kBtnCross);
}

// The event thread raises the swallow while the game thread's reads lower it: the last raise
// holds until the buttons are up.
TEST_F(InputTest, SwallowRaisedByTheEventThreadDuringReadsHolds) {
    VirtualPad pad;
    Read();
    pad.Button(kSouth, true);
    std::atomic<bool> done{false};
    std::thread events([&] {
        for (int i = 0; i < 2000; i++) {
            PortInput_Swallow();
            // Start goes up and down without Back, which runs the combo code beside the reads
            // without toggling the overlay.
            PortInput_Hotkey(PadButton(pad.id(), kStart, i & 1));
            PortInput_SwallowKeys();
        }
        // South has been down the whole time, so this last raise must outlive whatever the
        // concurrent reads lowered.
        PortInput_Swallow();
        done = true;
    });
    while (!done) Read();
    // Joining first makes sure that the read below comes after the last raise.
    events.join();
    EXPECT_EQ(Buttons(Read()), 0);
    pad.Button(kSouth, false);
    Read();
    pad.Button(kSouth, true);
    EXPECT_EQ(Buttons(Read()), kBtnCross);
}

// With the lag log on, the first read that sees a new press reports how old the press is.
TEST_F(InputTest, PressAgeIsReportedOnce) {
    setenv("QOR_LAG_LOG", "1", 1);
    Restart();
    Read();
    // Events carry SDL's own clock, so the test clock is moved to SDL's time plus one second; the
    // stamp below is then a plausible, non-zero time.
    gWorld.nowNs = SDL_GetTicksNS() + 1000000000;
    SDL_Event e = KeyDown(SDL_SCANCODE_K);
    // 5000000 ns before now, which the log line shows as 5000 microseconds.
    e.common.timestamp = gWorld.nowNs - 5000000;  // 5 ms ago
    SDL_PushEvent(&e);
    Hold(SDL_SCANCODE_K);
    testing::internal::CaptureStderr();
    Read();
    Release(SDL_SCANCODE_K);
    Read();
    // Held again without a new event: there is no press time to report, so the log must still have
    // one line.
    Hold(SDL_SCANCODE_K);
    Read();
    std::string err = testing::internal::GetCapturedStderr();
    size_t at = err.find("lag P ");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_NE(err.find(" 5000\n", at), std::string::npos) << err;
    EXPECT_EQ(err.find("lag P ", at + 1), std::string::npos) << "one report per press";
}

// "QOR_STICK_TEST" drives the test controller's axes and reports them on the 40th read.
TEST_F(InputTest, StickTestControllerReport) {
    // The values are left x, left y, right x, right y, left trigger and right trigger. 30000 on
    // the last one shows up as R2, and -32768 is reported as -32767.
    setenv("QOR_STICK_TEST", "32767,0,0,-32768,0,30000", 1);
    Restart();
    testing::internal::CaptureStderr();
    Packet p{};
    for (int i = 0; i < 41; i++) p = Read();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p[4], 255);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(Buttons(p), kBtnR2);
    EXPECT_NE(err.find("sticks: left : raw  32767      0 (+1.000 +0.000), deadzone -1 -> bytes 255 128 -> game +1.0000 "
                       "+0.0000, direction right\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("sticks: right: raw      0 -32767 (+0.000 -1.000), deadzone -1 -> bytes 128   0"),
              std::string::npos)
        << err;
}

// Four reads later the report tells what the game's first pad record holds.
TEST_F(InputTest, StickTestReportsTheGamesPadRecord) {
    setenv("QOR_STICK_TEST", "32767,0,0,-32768,0,0", 1);
    Restart();
    gPad[0] = Pad{};
    gPad[0].left[0] = F32(0x3F800000);   // 1.0
    gPad[0].right[1] = F32(0xBF400000);  // -0.75
    gPad[0].held = kPadLsUp | kPadCross;
    testing::internal::CaptureStderr();
    // The first report comes at read 40 and this one at read 44, so 43 reads must not print it
    // yet.
    for (int i = 0; i < 43; i++) Read();
    std::string before = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    Read();
    std::string err = testing::internal::GetCapturedStderr();
    // gPad is global, so the values planted here are cleared before another test can see them.
    gPad[0] = Pad{};
    EXPECT_EQ(before.find("the game's pad"), std::string::npos) << before;
    EXPECT_NE(err.find("sticks: the game's pad 1 has left +1.0000 +0.0000, right +0.0000 -0.7500, held 00084000\n"),
              std::string::npos)
        << err;
}

TEST_F(InputTest, ScriptedPressesHoldFourFrames) {
    // Cross covers frames 2 to 5, start 3 to 6 and l1 6 to 9. The unknown name "bogus" costs its
    // own item only, while "x", which is no frame number, ends the script: r2 is missing at frame
    // 9.
    setenv("QOR_PAD", "2:cross,3:start,5:bogus,6:l1,x:r1,9:r2", 1);
    Port_EnvResetForTest();
    const u32 crossStart = kBtnCross | kBtnStart, l1Start = kBtnL1 | kBtnStart;
    const u32 want[] = {0, 0, kBtnCross, crossStart, crossStart, crossStart, l1Start, kBtnL1, kBtnL1, kBtnL1, 0};
    for (u32 f = 0; f < sizeof want / sizeof want[0]; f++) {
        gWorld.gsFrame = f;
        EXPECT_EQ(Buttons(Read(0)), want[f]) << "frame " << f;
        EXPECT_EQ(Buttons(Read(1)), 0) << "frame " << f;
    }
}

// An unknown button is skipped, so l2 moves up to out[1]. A malformed item ends the parse with
// what came before it, and a full array ends it too: five items give 4.
TEST(ScriptParse, StopsAtTheFirstBadItem) {
    InputScriptPress out[4];
    EXPECT_EQ(Input_ParseScript("1:cross,2:nope,3:l2", out, 4), 2);
    EXPECT_EQ(out[1].frame, 3u);
    EXPECT_EQ(out[1].bit, u32{kBtnL2});
    EXPECT_EQ(Input_ParseScript("1:cross;2:l1", out, 4), 1);
    EXPECT_EQ(Input_ParseScript("1:up,2:up,3:up,4:up,5:up", out, 4), 4);
    EXPECT_EQ(Input_ParseScript("", out, 4), 0);
}

struct EmoteCase {
    const char *name;
    int emote;
    u8 byte16, flag;
};

// Byte 16 goes no higher than 27; emote 28 is sent as 27 plus bit 3 of byte 17. 29 is out of range
// and sends 0. L1 and circle together trigger the report.
TEST_F(InputTest, RightStickEmoteReport) {
    const EmoteCase cases[] = {
        {"emote 5", 5, 5, 0}, {"emote 27", 27, 27, 0}, {"emote 28", 28, 27, 8}, {"out of range", 29, 0, 0}};
    for (const EmoteCase &c : cases) {
        Port_SettingSave("battle_emote", c.emote);
        gWorld.inBattle = 1;
        Read();
        Hold(SDL_SCANCODE_U);  // L1
        Hold(SDL_SCANCODE_L);  // circle
        Packet p = Read();
        EXPECT_EQ(p[16], c.byte16) << c.name;
        EXPECT_EQ(p[17] & 8, c.flag) << c.name;
        Release(SDL_SCANCODE_U);
        Release(SDL_SCANCODE_L);
        EXPECT_EQ(Read()[16], 0) << c.name;
    }
}

TEST_F(InputTest, DpadTargetingInTagTeamBattles) {
    EXPECT_EQ(PortInput_TagTargetMethod(0, 2), 2);
    gWorld.inBattle = gWorld.tagBattle = 1;
    Read();
    Hold(SDL_SCANCODE_LEFT);
    // 0xA3 is 0x80 | 0x20 | 3 for left, and right ends in 4. The direction is in one read per
    // press; while the key stays down the byte is 0x20.
    EXPECT_EQ(Read()[17], 0xA3);
    EXPECT_EQ(Read()[17], 0x20);
    Release(SDL_SCANCODE_LEFT);
    Read();
    Hold(SDL_SCANCODE_7);  // L2 keeps the d-pad for the game
    Hold(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(Read()[17], 0x20);
    Release(SDL_SCANCODE_7);
    Release(SDL_SCANCODE_RIGHT);
    // A read with nothing held makes the next Right a new press.
    Read();
    Hold(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(Read()[17], 0xA4);
}

TEST_F(InputTest, StickTargetingReportsOnceAndCentresTheRightStick) {
    Settings("key_p1_rs_up=82\n");  // right stick up on the Up key
    EXPECT_EQ(PortInput_TagTargetMethod(0, 1), 1);
    gWorld.inBattle = gWorld.tagBattle = 1;
    Read();
    Hold(SDL_SCANCODE_UP);
    Packet p = Read();
    // The direction (1, up) lasts one read, but 0x90 remains while the stick is held, unlike the
    // d-pad's 0x20.
    EXPECT_EQ(p[17], 0x80 | 0x10 | 1);
    // The key would push the right stick up, towards 0, but targeting takes that movement, so the
    // game gets a centred stick.
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(Read()[17], 0x90);
}
}  // namespace
