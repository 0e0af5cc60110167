// Recorded-input files for whole-program runs (QOR_PAD_PLAY): every frame reads pad 0 then pad 1,
// 18 bytes each, buttons active low, sticks centred.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sys/pad.h"

// One pad's packet with the buttons of `buttons` held.
inline std::string Test_PadPacket(uint16_t buttons) {
    std::string p(18, '\0');
    const uint16_t up = static_cast<uint16_t>(~buttons);  // buttons are active low
    p[0] = static_cast<char>(up & 0xFF);
    p[1] = static_cast<char>(up >> 8);
    for (int i = 2; i < 6; i++) p[i] = static_cast<char>(0x80);  // sticks centred
    return p;
}

// The button mask of a name ("wait" holds nothing); a test failure for an unknown name.
inline uint16_t Test_PadButton(const std::string &name) {
    static const std::pair<const char *, uint16_t> kBits[] = {
        {"up", kPadUp},       {"down", kPadDown},         {"left", kPadLeft},   {"right", kPadRight},
        {"cross", kPadCross}, {"triangle", kPadTriangle}, {"start", kPadStart}, {"wait", 0}};
    for (const auto &[n, b] : kBits)
        if (name == n) return b;
    ADD_FAILURE() << "no pad button named " << name;
    return 0;
}

// `lead` idle frames, then each press held 4 frames and released until 12 frames have passed,
// then `tail` idle frames (the recording ends with the last one).
inline std::string Test_PadScript(const std::vector<uint16_t> &presses, int lead, int tail = 0) {
    const std::string idle = Test_PadPacket(0);
    std::string out;
    for (int i = 0; i < lead; i++) out += idle + idle;
    for (uint16_t bits : presses)
        for (int i = 0; i < 12; i++) out += Test_PadPacket(i < 4 ? bits : 0) + idle;
    for (int i = 0; i < tail; i++) out += idle + idle;
    return out;
}
inline std::string Test_PadScript(const std::vector<std::string> &presses, int lead, int tail = 0) {
    std::vector<uint16_t> bits;
    for (const std::string &name : presses) bits.push_back(Test_PadButton(name));
    return Test_PadScript(bits, lead, tail);
}

// Presses for both pads alike (held 4 frames, 12 frames apart), appended to a played-back file
// that the game follows: where the game stands between its two pads' reads does not matter.
inline void Test_AppendBothPads(const std::string &path, const std::vector<std::string> &presses) {
    std::string bytes;
    for (const std::string &p : presses)
        for (int i = 0; i < 12; i++) {
            const std::string packet = Test_PadPacket(i < 4 ? Test_PadButton(p) : 0);
            bytes += packet + packet;
        }
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// A fight for the first pad, appended to a played-back file: `frames` frames with `held` held
// throughout and `tap` pressed for two frames of every eight (a walk with a string of blows); the
// second pad stays idle.
inline void Test_AppendFight(const std::string &path, uint16_t held, uint16_t tap, int frames) {
    std::string bytes;
    const std::string idle = Test_PadPacket(0);
    for (int i = 0; i < frames; i++)
        bytes += Test_PadPacket(static_cast<uint16_t>(held | (i % 8 < 2 ? tap : 0))) + idle;
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}
