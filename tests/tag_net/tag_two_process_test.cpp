// Two machines, each a process with its own exchange, on the two ends of one socket pair: 600
// online frames of scripted, differently timed input. Each runs a small deterministic game step on
// the frame's packets, and both must report the same state hash at every multiple of 30.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "battle/fighter/btl_input.h"
#include "fake_room.h"
#include "fake_world.h"
#include "sys/pad.h"

namespace {
constexpr unsigned kFrames = 600;

// The frame's game step: every seat's packet moves, hurts and charges the fighters.
void Step(const u8 *pads) {
    FakeWorld &w = World();
    for (int s = 0; s < 2; s++) {
        const u8 *p = pads + s * kTagPacketBytes;
        u32 buttons;
        std::memcpy(&buttons, p, 4);
        w.pos[s].x = w.pos[s].x + BtlInput_ByteToStick(p[4]) * F32(0x3E800000);
        w.pos[s].z = w.pos[s].z + BtlInput_ByteToStick(p[5]) * F32(0x3E800000);
        if (buttons & 1) w.hp[1 - s] -= 37;
        w.ki[s] += __builtin_popcount(buttons);
        w.action[s] = static_cast<int>(buttons & 0xFF) + p[17];
    }
}

// This machine's pad on pass n: a pattern of its own, different for each seat.
void Script(int seat, unsigned n) {
    Pad &pad = World().next;
    const u32 x = (n * 2654435761u) ^ (0x9E3779B9u * static_cast<u32>(seat + 1));
    pad.held = (x >> 7) & (kPadCross | kPadL2 | kPadR3 | kPadL3 | kPadSelect);
    pad.pressed = (x >> 3) & (kPadStart | kPadL3 | kPadSelect);
    pad.left[0] = f32::fromInt(static_cast<int>(x % 5) - 2) * kHalf;
    pad.left[1] = f32::fromInt(static_cast<int>((x >> 9) % 3) - 1);
}

// Runs one machine to kFrames online frames; returns its hashes (frame, hash).
std::vector<std::pair<unsigned, unsigned>> Play(int seat) {
    Room().seat = seat;
    Room().delay = 3;
    Room().neutralStart = 1;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned pass = 0; TagOnline_Frame() < kFrames; pass++) {
        Script(seat, pass);
        const int r = TagOnline_FrameExchange();
        if (r == kTagLost) break;
        if (r == kTagReady) {
            Step(TagOnline_Pads());
            TagOnline_Trace();
        } else if (pass % (seat ? 7 : 13) == 0) {
            usleep(100);  // the machines run at different paces
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) break;
    }
    return Room().hashes;
}

TEST(TagTwoProcesses, BothMachinesReportEqualHashesAtEveryMultipleOf30) {
    World_Reset();
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        Room_UseEnd(1);
        const auto hashes = Play(1);
        const size_t n = hashes.size();
        (void)!write(pipeFd[1], &n, sizeof n);
        for (auto &h : hashes) (void)!write(pipeFd[1], &h, sizeof h);
        _exit(TagOnline_Frame() == kFrames ? 0 : 1);
    }
    close(pipeFd[1]);
    const auto mine = Play(0);
    EXPECT_EQ(TagOnline_Frame(), kFrames);
    size_t n = 0;
    ASSERT_EQ(read(pipeFd[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
    std::vector<std::pair<unsigned, unsigned>> theirs(n);
    for (auto &h : theirs) ASSERT_EQ(read(pipeFd[0], &h, sizeof h), static_cast<ssize_t>(sizeof h));
    close(pipeFd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(mine.size(), kFrames / 30);
    EXPECT_EQ(mine, theirs);
    for (size_t i = 0; i < mine.size(); i++) EXPECT_EQ(mine[i].first, 30 * (i + 1));
    // The input did move the game: not every hash is the same.
    EXPECT_NE(mine.front().second, mine.back().second);
    World_Release();
}
}  // namespace
