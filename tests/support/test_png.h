// PNG output for tests that leave a picture for people to look at.
#pragma once
#include <string>
#include <vector>

#include "port/core/types.h"

// Writes `w` x `h` RGBA8 pixels (rows top first); false when the file cannot be written.
bool Test_WritePng(const std::string &path, int w, int h, const u8 *rgba);

// A picture as the game's shots and frame captures write it: a binary PPM, RGB8 rows top first.
struct TestPicture {
    int w = 0, h = 0;
    std::vector<u8> rgb;
};

// The picture at `path`; empty (w = h = 0) when it is missing or is no binary PPM of 255 levels.
TestPicture Test_ReadPpm(const std::string &path);
