// The battle light's texture file: entry 0 of the common effect pack.
#include "btl_obj_fixture.h"
#include "gfx/tex.h"
#include "support/mdl_files.h"
#include "sys/common.h"

namespace {
struct LightCase {
    const char *name;
    bool texture;  // entry 0 is a whole texture file (else a few junk bytes)
    bool pack;     // the common resources hold the pack at all
};
const LightCase kLights[] = {
    {"TextureFileIsTakenAndRelocated", true, true},
    {"JunkEntryGivesNoTexture", false, true},
    {"NoPackGivesNoTexture", false, false},
};
class BtlLightTest : public BtlObjFixture, public ::testing::WithParamInterface<LightCase> {
protected:
    GamePtr<CommonRes> saved;
    // In the program image, below 4 GB, so the game pointer can hold it.
    static inline CommonRes sRes{};
    CommonRes &res = sRes;
    void SetUp() override {
        BtlObjFixture::SetUp();
        saved = gCommonRes;
    }
    void TearDown() override {
        gCommonRes = saved;
        BtlObjFixture::TearDown();
    }
};

TEST_P(BtlLightTest, LightTextureComesFromTheCommonPack) {
    const LightCase &c = GetParam();
    std::vector<u32> words = TexFileWords(2);
    ObjBytes tex(words.size() * 4);
    memcpy(tex.data(), words.data(), tex.size());
    ObjBytes pack = ObjPackage({c.texture ? tex : ObjBytes{1, 2, 3, 4}, ObjBytes(16, 9)});
    GAddr p = Put(pack);
    memset(&res, 0, sizeof res);
    if (c.pack) res.data[1] = p, res.size[1] = static_cast<s32>(pack.size());
    gCommonRes.set(&res);
    BtlObj_Term();
    BtlObj_Init(1);
    const BtlObjLight *l = BtlObjLight_Get();
    if (!c.texture) {
        EXPECT_EQ(l->res, 0u);
        return;
    }
    ASSERT_NE(l->res, 0u);
    GAddr file = *Port_Ptr<GAddr>(l->res);
    u32 off;
    memcpy(&off, pack.data() + 4, 4);
    EXPECT_EQ(file, p + off);
    const TexFile *t = Port_Ptr<TexFile>(file);
    EXPECT_EQ(t->ent, file + 4 * t->entOfs) << "the entry table is relocated";
    // The light keeps its default colour and a unit direction either way.
    EXPECT_EQ(l->color.x, f32::fromInt(10));
}
INSTANTIATE_TEST_SUITE_P(Packs, BtlLightTest, ::testing::ValuesIn(kLights),
                         [](const auto &info) { return std::string(info.param.name); });
}  // namespace
