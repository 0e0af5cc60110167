// The console pad read: where packets come from, recording and playback.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/console/console_pad.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/pacing/vblank.h"
#include "support/test_support.h"

namespace {
using Packet = std::vector<u8>;

// Checks which source a pad read takes its packet from: the network session first, then a playback
// file, then the host pads, and a neutral packet when none of them delivers. The fakes mark their
// packets and count their calls, so a test can tell both where a packet came from and which
// sources were left alone. Restart stands in for a new process and must follow a change of the
// environment, because files and switches are looked up once and then kept.
Packet Neutral() { return Packet(kPadNeutral, kPadNeutral + kPadPacketSize); }

// Host pads that report a different packet on every read: byte 2 counts the reads, byte 3 is
// the socket. Off when `sHostPads` is false.
bool sHostPads;
int sHostReads;
// Returns 0 for no pad, which makes the read fall back to neutral, or 1 after filling the packet.
// The running count in byte 2 makes successive packets differ, so a recording played back in the
// wrong order would show.
int HostRead(int socket, u8 *p) {
    if (!sHostPads) return 0;
    memcpy(p, kPadNeutral, kPadPacketSize);
    p[0] = 0xFE;
    p[2] = static_cast<u8>(sHostReads++);
    p[3] = static_cast<u8>(socket);
    return 1;
}
int sNetReads;
// Has no way to report failure: while the session is on, its packet is what the game gets. The
// 0xAA in byte 0 marks it apart from the host's 0xFE.
void NetInput(int socket, u8 *p) {
    memset(p, 0, kPadPacketSize);
    p[0] = 0xAA;
    p[1] = static_cast<u8>(socket);
    sNetReads++;
}
int sNetOn;

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        sHostPads = false;
        sHostReads = sNetReads = sNetOn = 0;
        Restart();
        dir = Test_TempDir("pad");
    }
    void TearDown() override {
        Test_ClearSwitches();
        Port_PadResetForTest();
    }
    // As a new process: files and switches looked up again.
    static void Restart() {
        Port_EnvResetForTest();
        Port_PadResetForTest();
        Port_VBlankResetForTest();
        // The table is static, so the pointer handed over stays valid after Restart returns.
        static const PortPadSources kSources = {[] { return sNetOn; }, NetInput, HostRead};
        Port_PadSetSourcesForTest(&kSources);
    }
    static Packet Read(int socket) {
        // The filler 0x55 would show up in the comparisons if the read left some bytes unwritten.
        Packet p(kPadPacketSize, 0x55);
        EXPECT_EQ(scePad2Read(socket, p.data()), 18);
        return p;
    }
    std::string dir;
};

TEST_F(PadTest, WithoutPadsEveryReadIsNeutral) {
    // Spelled out instead of using Neutral(), so a change to kPadNeutral itself fails here.
    const Packet expect = {0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int socket : {0, 1, 0, 2}) EXPECT_EQ(Read(socket), expect) << socket;
}

TEST_F(PadTest, RecordingPlaysBackTheSamePacketsThenNeutralWithOneMessage) {
    std::string file = dir + "/pads.bin";
    setenv("QOR_PAD_REC", file.c_str(), 1);
    Restart();
    sHostPads = true;
    std::vector<Packet> recorded;
    for (int socket : {0, 1, 0, 1, 2}) recorded.push_back(Read(socket));
    // The file is read before Restart, so the packets must have reached it without waiting for a
    // close. It holds five packets of 18 bytes, 90 in all, in the order of the reads.
    EXPECT_EQ(Test_ReadFile(file).size(), 5u * kPadPacketSize);

    unsetenv("QOR_PAD_REC");
    setenv("QOR_PAD_PLAY", file.c_str(), 1);
    Restart();
    sHostPads = true;  // playback wins over live pads
    ::testing::internal::CaptureStderr();
    std::vector<Packet> played;
    // Two reads more than were recorded. Playback goes by read order, so the sockets are asked in
    // the same order as before, and the extra reads give neutral packets, not live ones.
    for (int socket : {0, 1, 0, 1, 2, 0, 1}) played.push_back(Read(socket));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<Packet>(played.begin(), played.begin() + 5), recorded);
    EXPECT_EQ(played[5], Neutral());
    EXPECT_EQ(played[6], Neutral());
    EXPECT_EQ(err, "qor: the recorded input has ended\n");
    EXPECT_EQ(sHostReads, 5);  // only while recording
}

// A test run ends a set number of frames (socket 0 reads) after its recorded input, by itself.
TEST_F(PadTest, ATestRunEndsItsFramesAfterTheRecordedInput) {
    struct Case {
        const char *test, *frames;
        // The frames value counts whole frames after the first one past the end: "0" stops at read
        // 1 and "3" at read 4. With either switch unset the run never ends by itself.
        int readsToEnd;  // socket-0 reads after the recording until the end is asked; -1 never
    } cases[] = {{"1", "0", 1}, {"1", "3", 4}, {"1", nullptr, -1}, {nullptr, "3", -1}};
    for (const Case &c : cases) {
        std::string file = dir + "/one.bin";
        Test_WriteFile(file, std::string(2 * kPadPacketSize, '\x22'));
        setenv("QOR_PAD_PLAY", file.c_str(), 1);
        if (c.test) setenv("KRV_RENDER_TEST", c.test, 1);
        else unsetenv("KRV_RENDER_TEST");
        if (c.frames) setenv("KRV_PAD_END_QUIT", c.frames, 1);
        else unsetenv("KRV_PAD_END_QUIT");
        Restart();
        Port_QuitResetForTest();
        ::testing::internal::CaptureStderr();
        // The file holds two packets, so this one frame uses it up exactly.
        Read(0), Read(1);
        int ended = -1;
        // Eight frames are more than the longest case needs, and they bound the cases that never
        // ask to quit.
        for (int frame = 1; frame <= 8 && ended < 0; frame++) {
            Read(0), Read(1);
            if (Port_QuitRequested()) ended = frame;
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ended, c.readsToEnd) << c.frames;
        EXPECT_EQ(err.find("qor: the test run ends after its recorded input\n") != std::string::npos, ended > 0) << err;
        // The request outlives Restart's resets, so it is cleared before the next case.
        Port_QuitResetForTest();
    }
}

TEST_F(PadTest, APartPacketAtTheEndIsNotPassedOn) {
    std::string file = dir + "/short.bin";
    // The file is 18 + 5 bytes. The second read finds only five and must return a full neutral
    // packet, not a mix of file bytes and leftovers.
    Test_WriteFile(file, std::string(kPadPacketSize + 5, '\x11'));
    setenv("QOR_PAD_PLAY", file.c_str(), 1);
    Restart();
    EXPECT_EQ(Read(0), Packet(kPadPacketSize, 0x11));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Read(0), Neutral());
    ::testing::internal::GetCapturedStderr();
}

TEST_F(PadTest, TheSessionComesFirst) {
    std::string file = dir + "/pads.bin";
    Test_WriteFile(file, std::string(4 * kPadPacketSize, '\x22'));
    setenv("QOR_PAD_PLAY", file.c_str(), 1);
    Restart();
    sNetOn = 1;
    sHostPads = true;
    Packet p = Read(1);
    EXPECT_EQ(p[0], 0xAA);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(Port_PadPlayPos(), -1);  // the files are looked for only off the network
    sNetOn = 0;
    // Once the session is off, the same read opens the file, and playback comes ahead of the live
    // pads.
    EXPECT_EQ(Read(0), Packet(kPadPacketSize, 0x22));
    EXPECT_EQ(sHostReads, 0);
    EXPECT_EQ(sNetReads, 1);
}

TEST_F(PadTest, AMissingPlaybackFileFallsBackToTheLivePad) {
    setenv("QOR_PAD_PLAY", (dir + "/missing.bin").c_str(), 1);
    // Both switches are set. Asking for playback rules out recording even when the playback file
    // cannot be opened, so no file is created.
    setenv("QOR_PAD_REC", (dir + "/rec.bin").c_str(), 1);
    Restart();
    sHostPads = true;
    EXPECT_EQ(Read(0)[0], 0xFE);
    EXPECT_EQ(Port_PadPlayPos(), -1);
    EXPECT_FALSE(Test_FileExists(dir + "/rec.bin"));  // playback and recording are never both on
}

TEST_F(PadTest, PlaybackPositionCanBeRewound) {
    std::string file = dir + "/pads.bin";
    std::string bytes;
    for (int i = 0; i < 3; i++) bytes += std::string(kPadPacketSize, static_cast<char>(i + 1));
    Test_WriteFile(file, bytes);
    // Without a file the call just hands its argument back.
    EXPECT_EQ(Port_PadPlaySeek(7), 7);  // no playback file yet: unchanged
    setenv("QOR_PAD_PLAY", file.c_str(), 1);
    Restart();
    Read(0);
    Read(1);
    // Two packets of 18 bytes have been read.
    EXPECT_EQ(Port_PadPlayPos(), 36);
    // A negative position goes to the start. With a file open both seeks return 0, so the read
    // that follows is what proves the position: byte 36 is where the third packet begins.
    EXPECT_EQ(Port_PadPlaySeek(-5), 0);
    EXPECT_EQ(Read(0), Packet(kPadPacketSize, 1));
    EXPECT_EQ(Port_PadPlaySeek(36), 0);
    EXPECT_EQ(Read(0), Packet(kPadPacketSize, 3));
}

TEST_F(PadTest, LastPacketsKeepSocketsZeroAndOne) {
    sHostPads = true;
    Packet a = Read(0);
    Packet b = Read(1);
    // Socket 2 has no slot in the two-packet block, and its read must not overwrite either of the
    // others.
    Read(2);
    const u8 *last = Port_PadLastPackets();
    EXPECT_EQ(Packet(last, last + kPadPacketSize), a);
    EXPECT_EQ(Packet(last + kPadPacketSize, last + 2 * kPadPacketSize), b);
}

TEST_F(PadTest, SocketsAndButtonProfile) {
    // Sockets are numbered from 0 in the order they are created, which relies on the reset in
    // SetUp.
    EXPECT_EQ(scePad2CreateSocket(nullptr, nullptr), 0);
    EXPECT_EQ(scePad2CreateSocket(nullptr, nullptr), 1);
    u8 profile[4] = {};
    EXPECT_EQ(scePad2GetButtonProfile(0, profile), 4);
    // The four bytes form one number, lowest byte first, with the low 26 bits set.
    EXPECT_EQ(profile[0] | profile[1] << 8 | profile[2] << 16 | profile[3] << 24, 0x3FFFFFF);
}
}  // namespace
