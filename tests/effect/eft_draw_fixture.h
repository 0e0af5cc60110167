// What the effect drawing tests share: game memory, packet buffers and an ordering table, and a
// battle view they control (camera at the origin looking along +z; a point at depth z lands at
// GS depth 2^24 / z, so bucket 65,536 / z), installed in place of the cameras.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/eft_gfx.h"
#include "battle/object/btl_obj.h"
#include "gfx/ot.h"
#include "support/eft_view.h"

struct FakeEftWorld {
    View view{};
    int hasView = 1;
    f32 screenDist = F32(0x43D88000);  // 433
    f32 camCull = kOne;
    f32 wide = kOne;
    int boundary = 0;
    int hiddenObj = -99;  // effects of this object are hidden
    // Read by the family gates once a test calls EftDrawTest::FakeFamilyGates.
    int stoppedObj = -99;    // effects of this object stand still
    int outOfViewObj = -99;  // this fighter is not in view
};
FakeEftWorld &EftWorld();

// Colour floats from integers 0..255.
Vec4 Rgba(int r, int g, int b, int a);

// A copy of b in the game heap (64-byte aligned), where the effects read their packs.
GAddr EftHeapBytes(const std::vector<u8> &b);

class EftDrawTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The packets linked behind the head of entry `entry` of bucket b, in order.
    static std::vector<const u8 *> Linked(int bucket, int entry);
    // Every (bucket, entry, packet) linked anywhere, in bucket order.
    struct At {
        int bucket, entry;
        const u8 *p;
    };
    static std::vector<At> AllLinked();
    // A frame's digest: every linked packet (bucket, entry, the bytes after its tag) and then the
    // whole vector-unit register file, folded into h (FNV-1a, from kDigestStart); *packets, when
    // given, counts the packets.
    static constexpr u64 kDigestStart = 0xCBF29CE484222325ull;
    static u64 FoldFrame(u64 h, int *packets = nullptr);
    // The effect family pattern's stop, hide and in-view gates read EftWorld() (until TearDown).
    static void FakeFamilyGates();
    // Builds the view's matrices for screen distance d (the world2screen of a 2048-centred screen).
    static void SetCamera(f32 d);
};

// Pictures through the software GS path: the frame buffer (32-bit, at address 0, 512 wide) is
// cleared grey before a frame, the frame's ordering table is sent and the picture read back.
class EftPictureTest : public EftDrawTest {
protected:
    static constexpr int kW = 512, kH = 448;
    static constexpr u32 kGrey = 0x80404040;
    // EftDrawTest's set-up, the software path's pictures, fresh battle work and tasks, the effect
    // texture queue.
    void SetUp() override;
    // The test has destroyed its task lists first.
    void TearDown() override;
    static u32 Px(int x, int y);
    static void ClearPicture();
    // The packets linked in the ordering table, without their tags.
    static std::vector<u8> LinkedBytes();
    // Draws the ordering table through the software path and rewinds the packet buffers.
    static void SendFrame();
    static std::vector<u8> PictureRgba();
    static void WritePicture(const std::string &folder, const char *name);
};

u64 Rd64(const u8 *p, int off);
u32 Rd32(const u8 *p, int off);
