// Lane indexing of the shared vector types: v[i] is the lane named x, y, z, w in that order.
#include <gtest/gtest.h>

#include <type_traits>

#include "vu0/types.h"

namespace {

u32 Bits(f32 v) { return v.bits; }
u32 Bits(s32 v) { return (u32)v; }
template <class Lane>
Lane MakeLane(u32 bits) {
    if constexpr (std::is_same_v<Lane, f32>) return F32(bits);
    else return (s32)bits;
}

template <class V>
class LaneIndexTest : public ::testing::Test {};
using VectorTypes = ::testing::Types<Vec4, Quat, IVec4>;
TYPED_TEST_SUITE(LaneIndexTest, VectorTypes);

// Reads by index see the named lanes (through a const view too), and a write by index changes
// its own lane and no other.
TYPED_TEST(LaneIndexTest, IndexAndNamesAreTheSameLanes) {
    using V = TypeParam;
    using Lane = std::remove_cvref_t<decltype(V{}[0])>;
    const u32 start[4] = {0x11, 0x22, 0x33, 0x44};
    V v{MakeLane<Lane>(start[0]), MakeLane<Lane>(start[1]), MakeLane<Lane>(start[2]), MakeLane<Lane>(start[3])};
    const V &view = v;
    const u32 named[4] = {Bits(v.x), Bits(v.y), Bits(v.z), Bits(v.w)};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Bits(v[i]), named[i]) << "lane " << i;
        EXPECT_EQ(Bits(view[i]), named[i]) << "lane " << i;
    }
    for (int i = 0; i < 4; i++) {
        V w = v;
        w[i] = MakeLane<Lane>(0xABCD);
        const u32 after[4] = {Bits(w.x), Bits(w.y), Bits(w.z), Bits(w.w)};
        for (int j = 0; j < 4; j++) EXPECT_EQ(after[j], j == i ? 0xABCDu : start[j]) << "wrote " << i << ", read " << j;
    }
}

}  // namespace
