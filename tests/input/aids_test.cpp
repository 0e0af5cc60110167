// The emote wheel, the clash stick and clash square, the game's reading of stick bytes and the
// overlay's stick view.
#include <vector>

#include "gs/input/gs_input.h"
#include "input_fixture.h"
#include "port/core/settings.h"
#include "port/gs/gpu_services.h"

namespace {
// Gives the first pad a wheel with two known emotes. The closing Read polls once with nothing
// held, so each test's first key press is a fresh one.
class WheelTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        Port_SettingSave("battle_emote", 5);        // up
        Port_SettingSave("battle_emote_left", 28);  // left
        PortInput_EmoteWheelSeats(1);
        Read();
    }
};

// L1 goes through while the hold is still undecided. 100 ms is too short to open the wheel, so the
// release leaves byte 16, which carries the emote, at 0.
TEST_F(WheelTest, ShortHoldIsAPlainL1) {
    Hold(SDL_SCANCODE_U);
    EXPECT_EQ(Buttons(Read()), kBtnL1);
    AdvanceMs(100);
    Packet p = Read();
    EXPECT_EQ(Buttons(p), kBtnL1);
    Release(SDL_SCANCODE_U);
    p = Read();
    EXPECT_EQ(Buttons(p), 0);
    EXPECT_EQ(p[16], 0);
}

// The wheel opens somewhere between 100 and 200 ms of L1. While open it hides L1 and the left
// stick (bytes 4 and 5, x and y, 128 centred) from the packet; the release then reports the choice
// in a single read.
TEST_F(WheelTest, LongHoldWithTheStickSendsTheSlotsEmoteForOneRead) {
    Hold(SDL_SCANCODE_U);
    Read();
    AdvanceMs(200);
    Hold(SDL_SCANCODE_W);  // left stick up
    Packet p = Read();
    EXPECT_EQ(Buttons(p), 0) << "the open wheel keeps L1";
    EXPECT_EQ(p[5], 128) << "and the stick";
    int slots[4], selected = -1, split = -1;
    ASSERT_EQ(PortInput_EmoteWheelView(0, slots, &selected, &split), 1);
    EXPECT_EQ(slots[0], 5);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(split, 0);

    Release(SDL_SCANCODE_U);
    p = Read();
    EXPECT_EQ(p[16], 5);
    EXPECT_EQ(Buttons(p), kBtnL1 | kBtnCircle);
    EXPECT_EQ(PortInput_EmoteWheelView(0, slots, &selected, &split), 0);
    p = Read();
    EXPECT_EQ(p[16], 0);
    EXPECT_EQ(Buttons(p), 0);
    EXPECT_EQ(p[5], 128) << "the stick reads centred until it comes back";
    // The stick is let through again only after a read has seen it centred, so the Read between
    // this release and the next hold is needed.
    Release(SDL_SCANCODE_W);
    Read();
    Hold(SDL_SCANCODE_W);
    EXPECT_EQ(Read()[5], 0);
}

TEST_F(WheelTest, EmoteTwentyEightAndOtherButtons) {
    Hold(SDL_SCANCODE_U);
    Read();
    AdvanceMs(200);
    Hold(SDL_SCANCODE_A);  // left
    Read();
    Release(SDL_SCANCODE_U);
    Packet p = Read();
    // Emote 28 goes out as 27 with 8 in the following byte, whereas emote 5 is sent as 5 in byte
    // 16 alone.
    EXPECT_EQ(p[16], 27);
    EXPECT_EQ(p[17], 8);

    Release(SDL_SCANCODE_A);
    Read();
    Hold(SDL_SCANCODE_U);
    Read();
    AdvanceMs(200);
    Hold(SDL_SCANCODE_W);
    Read();
    // The up slot was already picked, so the 0 at the end shows that closing the wheel drops the
    // choice.
    Hold(SDL_SCANCODE_K);  // cross closes the wheel
    Read();
    Release(SDL_SCANCODE_K);
    Release(SDL_SCANCODE_U);
    EXPECT_EQ(Read()[16], 0);
}

TEST_F(WheelTest, NoSeatNoWheel) {
    // The argument acts as a seat mask: the 1 in SetUp gives the first pad its wheel, and 2 takes
    // it away.
    PortInput_EmoteWheelSeats(2);
    Hold(SDL_SCANCODE_U);
    Read();
    AdvanceMs(200);
    EXPECT_EQ(Buttons(Read()), kBtnL1);
    Release(SDL_SCANCODE_U);
    EXPECT_EQ(Read()[16], 0);
}

// Clash square with X quarter turns: the number of stick turns each square press buys.
struct SquareCase {
    // Quarter turns earned per press; the part below a whole turn is carried to the next press.
    // With 9, the running totals 2.25, 4.5, 6.75 and 9 release 2, 2, 2 and 3 turns.
    int quarters;
    std::vector<int> turnsPerPress;
};

TEST_F(InputTest, ClashSquareTurnsTheStickOnCredit) {
    // The value 5 does not follow that sum, which would give 1, 1, 1, 2; it is expected to act
    // like 9.
    const SquareCase cases[] = {{9, {2, 2, 2, 3}}, {4, {1, 1, 1}}, {6, {1, 2, 1, 2}}, {5, {2, 2, 2, 3}}};
    for (const SquareCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "X " << c.quarters);
        // Starts each case afresh, so credit left by the previous one cannot add a turn.
        Restart();
        Port_ClashSquareSet(1);
        Port_ClashSquareXSet(c.quarters);
        gWorld.sideAction = 251;
        Read();
        int last = -1;
        for (size_t press = 0; press < c.turnsPerPress.size(); press++) {
            int turns = 0;
            // Square is down for the first read and up for the other three. Four reads leave room
            // for the largest step, three turns.
            for (int r = 0; r < 4; r++) {
                if (r == 0) Hold(SDL_SCANCODE_J);
                if (r == 1) Release(SDL_SCANCODE_J);
                Packet p = Read();
                EXPECT_EQ(Buttons(p) & kBtnSquare, 0);
                // Directions run clockwise from up: 0 up, 1 right, 2 down, 3 left, and -1 for
                // none. `last` survives centred reads and the next press, so only a change of
                // direction counts as a turn.
                int dir = p[5] == 0 ? 0 : p[4] == 255 ? 1 : p[5] == 255 ? 2 : p[4] == 0 ? 3 : -1;
                if (dir >= 0 && dir != last) turns++;
                last = dir >= 0 ? dir : last;
            }
            EXPECT_EQ(turns, c.turnsPerPress[press]) << "press " << press;
        }
    }
}

TEST_F(InputTest, ClashSquareLeavesSquareAloneOutsideClashes) {
    Port_ClashSquareSet(1);
    // Action 251 in the test above turns square into stick motion; with 100 the press passes
    // through and the stick stays centred.
    gWorld.sideAction = 100;
    Read();
    Hold(SDL_SCANCODE_J);
    Packet p = Read();
    EXPECT_EQ(Buttons(p), kBtnSquare);
    EXPECT_EQ(p[4], 128);
}

// Holding a direction presses nothing more after its first read. A follows directly on the press
// made by S, so its own press waits one read, leaving a released read between the two.
TEST_F(InputTest, ClashStickPressesOncePerNewQuarter) {
    Port_ClashStickSet(1);
    gWorld.viewedAction = 305;
    Read();  // neutral: the first direction seen
    const struct {
        int key;
        u16 want;
    } steps[] = {{SDL_SCANCODE_W, kBtnSquare | kBtnTriangle},
                 {SDL_SCANCODE_W, 0},
                 {SDL_SCANCODE_W, 0},
                 {SDL_SCANCODE_D, kBtnSquare | kBtnTriangle},
                 {SDL_SCANCODE_D, 0},
                 {SDL_SCANCODE_S, kBtnSquare | kBtnTriangle},
                 {SDL_SCANCODE_A, 0},
                 {SDL_SCANCODE_A, kBtnSquare | kBtnTriangle}};
    int i = 0;
    for (const auto &s : steps) {
        // Only one direction may be held per step, or the stick would read as a diagonal.
        gWorld.keys.clear();
        Hold(s.key);
        EXPECT_EQ(Buttons(Read()), s.want) << "step " << i++;
    }
    // A is still held here, so the 0 comes from leaving the clash action.
    gWorld.viewedAction = 10;
    EXPECT_EQ(Buttons(Read()), 0);
}

// Each axis is measured from 127.5 with its own dead zone of 50, then divided by the remaining
// 77.5: 178 gives 0.5 / 77.5, while 78 and 177 are 49.5 away and give 0. A full diagonal is scaled
// to length 1. Directions are 1 up, 2 down, 3 left, 4 right; a tiny tilt has none, and the
// down-right tie gives down.
TEST(GameStick, ReadsBytesAsTheGameDoes) {
    const struct {
        u8 x, y;
        float gx, gy;
        int dir;
    } cases[] = {{255, 128, 1.0f, 0.0f, 4},         {0, 128, -1.0f, 0.0f, 3}, {128, 0, 0.0f, -1.0f, 1},
                 {178, 128, 0.5f / 77.5f, 0.0f, 0}, {78, 177, 0.0f, 0.0f, 0}, {255, 255, 0.70710678f, 0.70710678f, 2}};
    for (const auto &c : cases) {
        u8 b[2] = {c.x, c.y};
        float g[2];
        int dir = -1;
        Input_GameStick(b, g, &dir);
        EXPECT_NEAR(g[0], c.gx, 1e-6) << int(c.x) << "," << int(c.y);
        EXPECT_NEAR(g[1], c.gy, 1e-6) << int(c.x) << "," << int(c.y);
        EXPECT_EQ(dir, c.dir) << int(c.x) << "," << int(c.y);
    }
}

TEST_F(InputTest, StickViewFollowsThePlayersPad) {
    Settings("deadzone_p1_rs=20\n");
    VirtualPad pad;
    PortStickView v;
    PortInput_StickView(0, &v);
    EXPECT_EQ(v.connected, 0);
    EXPECT_EQ(v.bytes[0][0], 128);
    // The pad shows as connected only after this Read. The axis changes below need no further
    // Read, since the view picks them up by itself.
    Read();
    pad.Axis(SDL_GAMEPAD_AXIS_RIGHTX, 32767);
    pad.Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
    PortInput_StickView(0, &v);
    EXPECT_EQ(v.connected, 1);
    EXPECT_EQ(v.canVibrate, 1);
    EXPECT_FLOAT_EQ(v.raw[1][0], 1.0f);
    EXPECT_EQ(v.bytes[1][0], 255);
    EXPECT_EQ(v.dir[1], 4);
    EXPECT_EQ(v.triggerHeld[1], 1);
    EXPECT_EQ(v.triggerHeld[0], 0);

    float axes[7];
    PortInput_Spectator(axes);
    EXPECT_FLOAT_EQ(axes[3], 1.0f);
    EXPECT_FLOAT_EQ(axes[5], 1.0f);
    Hold(SDL_SCANCODE_D);
    Hold(SDL_SCANCODE_LSHIFT);
    PortInput_Spectator(axes);
    EXPECT_FLOAT_EQ(axes[0], 1.0f);
    EXPECT_FLOAT_EQ(axes[6], 1.0f);
    // The pad axes and keys are still held, so losing focus alone must zero all seven values.
    gWorld.focused = 0;
    PortInput_Spectator(axes);
    for (float a : axes) EXPECT_EQ(a, 0.0f);
}
}  // namespace

namespace {
// The wheel replayed on recorded packets: L1 held past the opening time with the stick left, then
// released, reports the left slot's emote with L1 and circle.
TEST_F(WheelTest, RecordedPacketsRunTheWheel) {
    // Button bits are 0 when pressed: 0xFB in the second byte clears the L1 bit. The 128s are
    // centred sticks.
    Packet held{0xFF, 0xFB, 128, 128, 128, 128}, left = held, up{0xFF, 0xFF, 128, 128, 128, 128};
    left[4] = 0;
    // Each call edits its packet in place, and the wheel's state carries over between calls. This
    // one starts the hold, so it must come before the clock moves on.
    PortInput_EmoteWheelTestPad(0, held.data());
    AdvanceMs(200);
    PortInput_EmoteWheelTestPad(0, left.data());
    EXPECT_EQ(left[1], 0xFF) << "the open wheel keeps L1";
    PortInput_EmoteWheelTestPad(0, up.data());
    EXPECT_EQ(up[16], 27);
    EXPECT_EQ(up[17], 8);
    EXPECT_EQ(Buttons(up), kBtnL1 | kBtnCircle);
}
}  // namespace
