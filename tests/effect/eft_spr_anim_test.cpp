// Keyed sprite animation: the pool, pack checks, stepping (speed, loops, fade), key search,
// degree wrap, blinking and grid cells, subdivision and the clipped triangle packet.
#include <cstring>
#include <vector>

#include "battle/effect/eft_spr_anim.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "sys/heap.h"

namespace {
// Base of the texture words in the test set. Entry i holds kTex0 + i, so a packet that carries
// kTex0 + 3 proves that texture 3 was picked.
constexpr u64 kTex0 = 0x1234500000ull;

// Keys made here differ only in frame unless a scale or alpha is passed. Blending two of them
// therefore gives the same colour at every point between them, which lets the draw test compare an
// exact colour.
EftSprKey Key(int frame, int scale = 1, u8 alpha = 128) {
    EftSprKey k{};
    k.pos = P(0, 0, 0);
    k.rot = P(0, 0, 0);
    k.scale = P(scale, scale, scale);
    k.color[0] = 200, k.color[1] = 100, k.color[2] = 50, k.color[3] = alpha;
    k.frame = frame;
    return k;
}

// Appends the layer's keys to the shared list and records only their number. The pack has one run
// of keys for all layers, so layers must be made in the order in which they are later passed to
// BuildPack. The count is cast to u8, so a layer can have at most 255 keys.
EftSprLayerDef Layer(int speed, int length, std::vector<EftSprKey> &keys, std::vector<EftSprKey> ks) {
    EftSprLayerDef d{};
    d.speed = static_cast<u8>(speed);
    d.length = static_cast<s16>(length);
    d.keyCount = static_cast<u8>(ks.size());
    keys.insert(keys.end(), ks.begin(), ks.end());
    return d;
}

// A pack in a heap block: header, layer definitions, then the keys of all layers.
GAddr BuildPack(const std::vector<EftSprLayerDef> &layers, const std::vector<EftSprKey> &keys, int loop = 0,
                int layerCount = -1) {
    // One layer puts the keys at 32 + 32 = 64, two at 96. The block is allocated at exactly the
    // resulting size, so a count that reaches beyond the data also reaches beyond the heap block,
    // which the refusal cases rely on.
    u32 keysOfs = 32 + 32 * static_cast<u32>(layers.size());
    keysOfs = (keysOfs + 15) & ~15u;
    u32 size = keysOfs + 64 * static_cast<u32>(keys.size());
    GAddr a = Heap_Alloc(static_cast<int>(size), 16, 0, kHeapAny);
    u8 *p = Port_Ptr<u8>(a);
    memset(p, 0, size);
    EftSprPack h{};
    h.magic = kEftSprPackMagic;
    // A layerCount of 0 or more is written as it stands, even if it disagrees with the definitions
    // present; -1 takes the real number.
    h.layerCount = static_cast<u8>(layerCount < 0 ? layers.size() : layerCount);
    h.loop = static_cast<u8>(loop);
    h.keysOfs = static_cast<s32>(keysOfs);
    memcpy(p, &h, 32);
    memcpy(p + 32, layers.data(), 32 * layers.size());
    memcpy(p + keysOfs, keys.data(), 64 * keys.size());
    return a;
}

// Gives each test a fresh pool, one instance and a set of 32 textures, the last two in heap
// blocks. SetUp does not clear the instance, so a test has to run EftSprAnim_Create on it before
// anything reads it.
class EftSprAnimTest : public EftDrawTest {
protected:
    GAddr animAddr = 0, texAddr = 0;
    EftSprAnim *anim = nullptr;
    void SetUp() override {
        EftDrawTest::SetUp();
        EftSprAnim_ResetForTest();
        EftSprAnim_InitPool();
        animAddr = Heap_Alloc(sizeof(EftSprAnim), 16, 0, kHeapAny);
        anim = Port_Ptr<EftSprAnim>(animAddr);
        texAddr = Heap_Alloc(sizeof(EftAeTexSet32), 16, 0, kHeapAny);
        auto *set = Port_Ptr<EftAeTexSet32>(texAddr);
        memset(set, 0, sizeof(*set));
        for (int i = 0; i < 32; i++) set->tex[i].tex0 = kTex0 + static_cast<u64>(i);
        // Every group of corner indices becomes 0, 1, 2, 3, so the subdivided quad is built from
        // known corners.
        for (auto &g : gEftSprSubdivCorner)
            for (int j = 0; j < 4; j++) g[j] = j;
        Port_Srand(7);
    }
    // The pool goes before the base fixture is torn down, the reverse of SetUp. Tests may end with
    // slots still taken and leave them to this call.
    void TearDown() override {
        EftSprAnim_TermPool();
        EftDrawTest::TearDown();
    }
    // Places the animation 100 units in front of the camera, facing it.
    void Place() {
        // Call this after EftSprAnim_Create, as the tests do. The distance of 100 fixes the
        // expected depth, 0x1000000 / 100 = 167772, and the expected bucket, 655, is that depth
        // divided by 256 and rounded down.
        Vec4 at = P(0, 0, 100);
        EftSprAnim_SetPos(anim, &at);
        EftSprAnim_SetDrawFlags(anim, 1);
    }
    // Keeps only packets whose first word marks a triangle. The repeat packet is linked in the
    // same bucket and would otherwise be counted too.
    static std::vector<At> Triangles() {
        std::vector<At> out;
        for (const At &a : AllLinked())
            if (Rd32(a.p, 0) == 0x20000008) out.push_back(a);
        return out;
    }
};

TEST_F(EftSprAnimTest, LayersAdvanceLoopAndFade) {
    struct Case {
        const char *name;
        int speed, loopCount, fade, steps;
        f32 frame;  // after the steps
        int playing;
        f32 alpha;
    };
    const Case cases[] = {
        {"speed 1 adds two frames", 1, 0, 0, 3, f32::fromInt(6), 1, kOne},
        {"speed 3 adds six frames", 3, 0, 0, 1, f32::fromInt(6), 1, kOne},
        {"endless loop never finishes", 1, -1, 0, 500, kZero, 1, kOne},
        // Loop keys 0 and 2 (frames 0 and 10): every fifth step wraps; after two wraps the layer holds
        // frame 10 and fades: 0.75 on step 15, 0.5 on 16.
        {"two loops then hold and fade", 1, 2, 4, 16, f32::fromInt(10), 1, F32(0x3F000000)},
        {"fade ends the layer", 1, 2, 4, 19, f32::fromInt(10), 0, kZero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EftSprKey> keys;
        EftSprLayerDef d = Layer(c.speed, 100, keys, {Key(0), Key(5), Key(10), Key(100)});
        // A count of 0 leaves the loop flag off, so the layer just runs on towards frame 100; -1
        // loops without end.
        if (c.loopCount) {
            d.flags = kEftSprLoop;
            d.loopStartKey = 0;
            d.loopEndKey = 2;
            d.loopCount = static_cast<s8>(c.loopCount);
        }
        d.fade = c.fade;
        GAddr pack = BuildPack({d}, keys);
        EftSprAnim_Create(anim, pack, texAddr);
        ASSERT_NE(anim->slot, 0u);
        // Step returns the number of layers it stepped, not whether one still plays. In the last
        // case the alpha reaches 0 on step 18, yet step 19 still returns 1.
        for (int i = 0; i < c.steps; i++) EXPECT_EQ(EftSprAnim_Step(anim), 1);
        const EftSprLayer *l = EftSprAnim_GetLayer(anim, 0);
        // The endless case compares no frame, only that the layer plays at full alpha. Its 500
        // steps of two frames would pass the length of 100 many times over without the loop.
        if (c.loopCount != -1) {
            EXPECT_EQ(l->frame.bits, c.frame.bits);
        }
        EXPECT_EQ(EftSprAnim_IsPlaying(anim), c.playing);
        EXPECT_EQ(l->alpha.bits, c.alpha.bits);
        EftSprAnim_Destroy(anim);
    }
}

TEST_F(EftSprAnimTest, FadeStepsAlphaDownByFadeLeftOverFadeLen) {
    std::vector<EftSprKey> keys;
    // The length of 3 makes frame 2 the last one, so the layer stops there although its second key
    // is at 10. The four fade steps then leave 3/4, 2/4, 1/4 and 0.
    EftSprLayerDef d = Layer(1, 3, keys, {Key(0), Key(10)});
    d.fade = 4;
    EftSprAnim_Create(anim, BuildPack({d}, keys), texAddr);
    EftSprAnim_Step(anim);  // frame 2 = lastFrame: fade begins
    const EftSprLayer *l = EftSprAnim_GetLayer(anim, 0);
    const u32 want[] = {F32(0x3F400000).bits, F32(0x3F000000).bits, F32(0x3E800000).bits, 0};
    EXPECT_EQ(l->alpha.bits, want[0]);
    for (int i = 1; i < 4; i++) {
        EftSprAnim_Step(anim);
        EXPECT_EQ(l->alpha.bits, want[i]) << i;
    }
    EXPECT_EQ(EftSprAnim_IsPlaying(anim), 0);
}

TEST_F(EftSprAnimTest, DegreesWrapIntoOneTurn) {
    // At most one turn is added or taken away, so 725 becomes 365 and not 5. Exactly 360 stays as
    // it is, because only values above it are reduced.
    const std::pair<int, int> cases[] = {{370, 10}, {-20, 340}, {360, 360}, {0, 0}, {725, 365}};
    for (auto [in, out] : cases) {
        Vec4 v = P(in, in, in);
        v.w = F32(0x42C80000);
        EftSprAnim_WrapDegrees(&v);
        EXPECT_EQ(v.x.bits, f32::fromInt(out).bits) << in;
        EXPECT_EQ(v.z.bits, f32::fromInt(out).bits) << in;
        EXPECT_EQ(v.w.bits, F32(0x42C80000).bits) << "w untouched";
    }
}

TEST_F(EftSprAnimTest, KeySearchAndBlendFactor) {
    std::vector<EftSprKey> keys;
    EftSprLayerDef d = Layer(1, 30, keys, {Key(0), Key(10), Key(10), Key(20)});
    GAddr pack = BuildPack({d}, keys);
    // No instance is created here, so the pack is bound by hand; BuildPack leaves the keys field
    // of each definition at zero.
    EftSprPack_Bind(pack);
    const EftSprLayerDef *b = EftSprPack_GetLayers(pack);
    const struct {
        int frame, k;
        f32 t;
    } cases[] = {{0, 0, kZero}, {5, 0, F32(0x3F000000)}, {10, 0, kOne}, {15, 2, F32(0x3F000000)},
                 {20, 2, kOne}, {21, -1, kZero}, {-1, -1, kZero}};
    // The result is the key that starts the blend. With two keys at frame 10, that frame ends the
    // first pair (k 0, t 1), so the pair of zero length is never divided by. Frame 15 starts from
    // the second of them: (15 - 10) / (20 - 10) = 0.5. Outside the keys the search gives -1, which
    // the blend factor must accept and answer with 0.
    for (const auto &c : cases) {
        int k = EftSprPack_FindKey(b, c.frame);
        EXPECT_EQ(k, c.k) << c.frame;
        EXPECT_EQ(EftSprPack_GetKeyT(b, c.frame, k).bits, c.t.bits) << c.frame;
    }
    EXPECT_EQ(EftSprPack_GetFirstFrame(b), 0);
    // The last frame is that of the last key, 20, and not the layer's length of 30.
    EXPECT_EQ(EftSprPack_GetLastFrame(b), 20);
}

TEST_F(EftSprAnimTest, DrawsTwoClippedTrianglesWithTheRepeatPacket) {
    struct Case {
        const char *name;
        int frame;       // where the layer stands
        int subdiv;      // flag 0x8
        int drawFlags;   // 0x4 front, 0x10 last bucket
        size_t tris;
        int bucket;
        int front;
    };
    const Case cases[] = {
        {"whole quad", 4, 0, 1, 2, 655, 0},
        {"subdivided quad", 4, 1, 1, 8, 655, 0},
        {"drawn in front", 4, 0, 1 | 4, 2, 655, 1},
        {"last bucket", 4, 0, 1 | 0x10, 2, 4095, 0},
        {"past the last key", 12, 0, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ot_ResetForTest();
        Ot_Init();
        std::vector<EftSprKey> keys;
        EftSprLayerDef d = Layer(1, 100, keys, {Key(0), Key(10)});
        d.tex = 3;
        d.otLayer = 1;
        d.flags = c.subdiv ? u32{kEftSprSubdiv} : 0u;
        EftSprAnim_Create(anim, BuildPack({d}, keys), texAddr);
        Place();
        EftSprAnim_SetDrawFlags(anim, c.drawFlags);
        // The frame is set directly instead of stepping to it. Frame 12 is inside the length of
        // 100 but past the last key at 10, so there is no pair to blend and nothing is drawn.
        EftSprAnim_GetLayer(anim, 0)->frame = f32::fromInt(c.frame);
        EftSprAnim_Draw(anim);
        std::vector<At> tris = Triangles();
        ASSERT_EQ(tris.size(), c.tris);
        EftSprAnim_Destroy(anim);
        // A layer with no triangles must not leave a lone repeat packet behind either.
        if (!c.tris) {
            EXPECT_TRUE(AllLinked().empty());
            continue;
        }
        // The repeat packet comes first in the same entry.
        std::vector<const u8 *> in = Linked(c.bucket, 1);
        ASSERT_EQ(in.size(), c.tris + 1);
        EXPECT_EQ(Rd64(in[0], 32), 0u);
        EXPECT_EQ(Rd64(in[0], 40), 0x08u);
        const u8 *p = in[1];
        EXPECT_EQ(Rd32(p, 8), 0x10000000u);
        EXPECT_EQ(Rd32(p, 12), 0x50000008u);
        EXPECT_EQ(Rd64(p, 16), 0xE400000000008001ull);
        EXPECT_EQ(Rd64(p, 24), 0xF8421421421860ull);
        EXPECT_EQ(Rd64(p, 32), 0x5Bu);
        EXPECT_EQ(Rd64(p, 40), kTex0 + 3);
        EXPECT_EQ(Rd64(p, 48), 5u);
        EXPECT_EQ(Rd64(p, 128), 0u);
        // Key colour times the default multiplier; alpha 128.
        EXPECT_EQ(Rd32(p, 56), 0x803264C8u);
        // The low 24 bits hold the depth. Drawing in front raises only this value and keeps bucket
        // 655, while the last-bucket flag moves the packet to 4095 and leaves the depth alone.
        u32 z = Rd32(p, 56 + 16 + 4) & 0xFFFFFF;
        if (c.front)
            EXPECT_EQ(z, 0xFFFFFFu);
        else
            EXPECT_EQ(z, 0x1000000u / 100);
    }
}

TEST_F(EftSprAnimTest, ContextTwoLayersUseTheSecondRegisterSet) {
    std::vector<EftSprKey> keys;
    EftSprLayerDef d = Layer(1, 100, keys, {Key(0), Key(10)});
    d.otLayer = 3;
    EftSprAnim_Create(anim, BuildPack({d}, keys), texAddr);
    Place();
    EftSprAnim_Draw(anim);
    std::vector<const u8 *> in = Linked(655, 1);
    // One repeat packet and the two triangles.
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(Rd64(in[1], 24), 0xF9421421421970ull);
    EXPECT_EQ(Rd64(in[1], 32), 0x25Bu);
}

TEST_F(EftSprAnimTest, GridBlinksAndPicksCells) {
    for (int i = 0; i < 16; i++) gEftSprGridCells[1][i] = Vec4{};
    gEftSprGridCells[1][0].z = kOne;  // cell 0: s1 = 1
    gEftSprGridCells[1][1].x = F32(0x3F000000);
    // time / 2 % 4 below blinkOn 2 draws.
    const struct {
        int time, grid;
        bool drawn;
    } cases[] = {{0, 1, true}, {2, 1, true}, {3, 1, true}, {4, 1, false}, {6, 1, false}, {7, 1, false},
                 {8, 1, true}, {10, 1, true}, {0, 4, false}, {0, -1, false}};
    // With two frames on and two off, time 3 gives 3 / 2 % 4 = 1 and draws, 4 gives 2 and does
    // not, and 8 wraps to 0 and draws again. Grids 4 and -1 are tried at time 0, when blinking
    // would show the layer, so it is the grid number that stops them.
    for (const auto &c : cases) {
        Ot_ResetForTest();
        Ot_Init();
        std::vector<EftSprKey> keys;
        EftSprLayerDef d = Layer(1, 100, keys, {Key(0), Key(10)});
        d.flags = kEftSprGrid;
        d.grid = static_cast<s8>(c.grid);
        d.blinkOn = 2;
        d.blinkOff = 2;
        d.gridStep = 1;
        EftSprAnim_Create(anim, BuildPack({d}, keys), texAddr);
        Place();
        EftSprAnim_GetLayer(anim, 0)->time = f32::fromInt(c.time);
        EftSprAnim_Draw(anim);
        EXPECT_EQ(Triangles().size(), c.drawn ? 2u : 0u) << "time " << c.time << " grid " << c.grid;
        EftSprAnim_Destroy(anim);
    }
}

TEST_F(EftSprAnimTest, EveryLayerDrawsTwoRandomNumbersPerStep) {
    std::vector<EftSprKey> keys;
    EftSprLayerDef a = Layer(1, 100, keys, {Key(0), Key(10)});
    EftSprLayerDef b = Layer(1, 100, keys, {Key(0), Key(10)});
    EftSprAnim_Create(anim, BuildPack({a, b}, keys), texAddr);
    // Seeding after Create keeps the comparison free of any numbers drawn before the step.
    Port_Srand(99);
    EftSprAnim_Step(anim);
    Port_Srand(99);
    // A braced list is evaluated from left to right, so r holds the numbers in the order drawn:
    // both of layer 0, then both of layer 1. One more draw inside the step would shift everything
    // after it.
    const s32 r[4] = {static_cast<s32>(Port_Rand()), static_cast<s32>(Port_Rand()), static_cast<s32>(Port_Rand()),
                      static_cast<s32>(Port_Rand())};
    EXPECT_EQ(EftSprAnim_GetLayer(anim, 0)->rand1, r[0]);
    EXPECT_EQ(EftSprAnim_GetLayer(anim, 0)->rand2, r[1]);
    EXPECT_EQ(EftSprAnim_GetLayer(anim, 1)->rand1, r[2]);
    EXPECT_EQ(EftSprAnim_GetLayer(anim, 1)->rand2, r[3]);
}

TEST_F(EftSprAnimTest, FullPoolLeavesTheInstanceInert) {
    std::vector<EftSprKey> keys;
    EftSprLayerDef d = Layer(1, 100, keys, {Key(0), Key(10)});
    GAddr pack = BuildPack({d}, keys);
    // Thirty-two instances share one pack and fill the pool.
    std::vector<EftSprAnim> live(32);
    for (auto &a : live) {
        EftSprAnim_Create(&a, pack, texAddr);
        ASSERT_NE(a.slot, 0u);
    }
    EXPECT_EQ(EftSprAnim_AllocSlot(), 0u);
    // Create reports a full pool only through slot 0. The calls that follow must accept such an
    // instance and do nothing.
    EftSprAnim_Create(anim, pack, texAddr);
    Place();
    EXPECT_EQ(anim->slot, 0u);
    EXPECT_EQ(EftSprAnim_Step(anim), 0);
    EXPECT_EQ(EftSprAnim_IsPlaying(anim), 0);
    EftSprAnim_Draw(anim);
    EXPECT_TRUE(AllLinked().empty());
    // Giving back one slot is enough for the next allocation to succeed.
    EftSprAnim_Destroy(&live[5]);
    EXPECT_NE(EftSprAnim_AllocSlot(), 0u);
}

TEST_F(EftSprAnimTest, UntrustedPacksAreCut) {
    std::vector<EftSprKey> keys;
    EftSprLayerDef d = Layer(1, 100, keys, {Key(0), Key(10)});
    std::vector<EftSprLayerDef> many(20, d);
    std::vector<EftSprKey> manyKeys;
    for (int i = 0; i < 20; i++) manyKeys.insert(manyKeys.end(), keys.begin(), keys.end());
    // Twenty layers declared: sixteen step.
    EftSprAnim_Create(anim, BuildPack(many, manyKeys), texAddr);
    // The return value counts layers, so it shows the cut from 20 to 16 directly.
    EXPECT_EQ(EftSprAnim_Step(anim), 16);
    EftSprAnim_Destroy(anim);
    // No magic: nothing binds, steps or draws.
    GAddr bad = BuildPack({d}, keys);
    Port_Ptr<EftSprPack>(bad)->magic = 0x31303056;
    EftSprAnim_Create(anim, bad, texAddr);
    Place();
    // The layer pointer can still be read for a refused pack; a keys field of 0 is the sign that
    // it was not bound.
    EXPECT_EQ(EftSprPack_GetLayers(bad)->keys, 0u);
    EXPECT_EQ(EftSprAnim_Step(anim), 0);
    EftSprAnim_Draw(anim);
    EXPECT_TRUE(AllLinked().empty());
    EftSprAnim_Destroy(anim);
    // Layers passing the pack's heap block: refused, no slot taken. Keys passing it: that layer
    // has none and draws nothing.
    GAddr shortPack = BuildPack({d}, keys, 0, 16);
    EftSprAnim_Create(anim, shortPack, texAddr);
    // Sixteen layers would need 32 + 16 x 32 = 544 bytes, but the block has 64 + 2 x 64 = 192.
    EXPECT_EQ(anim->slot, 0u);
    GAddr farKeys = BuildPack({d, d}, manyKeys);
    // Offset 64 is the second definition, after the header and the first one. Its keys would start
    // at 96 + 128 = 224 and take 200 x 64 = 12800 bytes, while the whole block has 96 + 40 x 64 =
    // 2656.
    Port_Ptr<EftSprLayerDef>(farKeys + 64)->keyCount = 200;
    EftSprAnim_Create(anim, farKeys, texAddr);
    ASSERT_NE(anim->slot, 0u);
    EXPECT_NE(EftSprPack_GetLayers(farKeys)[0].keys, 0u);
    EXPECT_EQ(EftSprPack_GetLayers(farKeys)[1].keys, 0u);
    Place();
    EftSprAnim_Draw(anim);
    EXPECT_EQ(Triangles().size(), 2u) << "the first layer only";
    EftSprAnim_Destroy(anim);
    // A texture index past the set is skipped when textures are kept.
    d.tex = 40;
    EftSprAnim_Create(anim, BuildPack({d}, keys), texAddr);
    auto *set = Port_Ptr<EftAeTexSet32>(texAddr);
    EftSprAnim_KeepTextures(anim);
    // The set has 32 entries, so index 40 has none to mark, and the field keeps the zero from
    // SetUp.
    EXPECT_EQ(set->kept, 0u);
}

}  // namespace
