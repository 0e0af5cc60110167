// PNG output for tests that leave a picture for people to look at.
#pragma once
#include <string>

#include "port/core/types.h"

// Writes `w` x `h` RGBA8 pixels (rows top first); false when the file cannot be written.
bool Test_WritePng(const std::string &path, int w, int h, const u8 *rgba);
