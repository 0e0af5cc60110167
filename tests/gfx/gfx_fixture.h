// What the graphics tests share: the game regions and heap, fresh packet buffers, and a record
// of every hand-over to the graphics chip's two entry points (this binary wraps them).
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dma_decode.h"
#include "sys/dma.h"

struct GsHandOver {
    enum Kind { kGif, kVif1 } kind;
    GAddr addr;
    u32 qwc;    // GIF: quadword count
    int flag;   // GIF: chain flag; VIF1: tag transfer
    // What the chip would have read at that moment (the buffers are reused later).
    std::vector<TestQword> gifData;  // GIF normal transfers
    TestFrame frame;                 // VIF1 chains
};

// Every hand-over since the last clear, in order.
extern std::vector<GsHandOver> gGsHandOvers;

class GfxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Decodes what the current buffer holds so far, closed as Dma_Flush would close it, without
    // sending anything (the buffer's write position is left as it is).
    TestFrame Pending();
    // The bytes appended since the buffer's start.
    u32 Used() const { return gDmaCur - gDmaBuf[gDmaBufIdx]; }
};
