// Custom stage art probe: the check of one stage picture (tests and the fuzz target call it).
#pragma once
#include <cstddef>

#include "port/core/types.h"

enum class StageArtCheck { Refused, Unreadable, Good };

constexpr int kStageArtFirstId = 99;  // custom stage ids follow the disc's stages
constexpr int kStageArtMax = 26;
constexpr u64 kStageArtFileMax = 8u << 20;
constexpr u32 kStageArtSideMax = 2048;

// A PNG file's bytes: Refused by its signature or header (silently), Unreadable when its body
// does not decode, Good when it decodes and scales to the chip and preview sizes.
StageArtCheck StageArt_CheckPng(const u8 *data, size_t size);
// Tests: every stage untried again.
void StageArt_ResetForTest();
