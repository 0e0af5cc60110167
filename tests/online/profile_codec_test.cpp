// The profile picture codec over pictures made here: loading and its refusals (kinds, sizes, the
// GIF walk), framing, the animation timeline, the media object an upload sends and the decoding
// of its pieces.
#include <stb/stb_image_write.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/profile_codec.h"
#include "port/online/profile_card.h"
#include "support/gif_file.h"
#include "support/test_support.h"

namespace {

using krvonline::ProfileFrame;
using krvonline::ProfileImageSource;
using Bytes = std::string;

const std::vector<uint8_t> kPalette = [] {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; i++) p[3 * i] = static_cast<uint8_t>(i), p[3 * i + 1] = 255 - i, p[3 * i + 2] = 7;
    return p;
}();

void Append(void *context, void *data, int size) {
    static_cast<Bytes *>(context)->append(static_cast<char *>(data), size);
}

Bytes Png(int w, int h, const std::vector<uint8_t> &rgba) {
    Bytes out;
    stbi_write_png_to_func(Append, &out, w, h, 4, rgba.data(), w * 4);
    return out;
}
Bytes Jpeg(int w, int h, const std::vector<uint8_t> &rgb) {
    Bytes out;
    stbi_write_jpg_to_func(Append, &out, w, h, 3, rgb.data(), 90);
    return out;
}
// An RGBA picture whose red is the column and green the row (mod 256), opaque.
std::vector<uint8_t> Ramp(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 60, p[3] = 255;
        }
    return px;
}

// Opaque noise: it compresses to about its raw size.
std::vector<uint8_t> Noise(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < px.size(); i++) {
        seed = seed * 1103515245u + 12345u;
        px[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(seed >> 16);
    }
    return px;
}

ProfileImageSource Load(const Bytes &b, const char *kind, int *error = nullptr) {
    return krvonline::loadProfileImageBytes(reinterpret_cast<const uint8_t *>(b.data()), b.size(), kind, error);
}
bool Bounded(const Bytes &b, int w, int h) {
    return krvonline::boundedProfileGif(reinterpret_cast<const uint8_t *>(b.data()), b.size(), w, h);
}

// ---- loading ----

struct LoadCase {
    const char *name;
    Bytes file;
    const char *kind;
    const char *wantKind;  // null: refused with KRV_PROFILE_IMPORT_INVALID
    size_t frames;
};

class ProfileLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ProfileLoad, KindsAndFrameLimits) {
    const LoadCase &c = GetParam();
    int error = 0;
    ProfileImageSource s = Load(c.file, c.kind, &error);
    if (!c.wantKind) {
        EXPECT_TRUE(s.pixels.empty());
        EXPECT_EQ(error, KRV_PROFILE_IMPORT_INVALID);
        return;
    }
    ASSERT_FALSE(s.pixels.empty());
    EXPECT_EQ(s.kind, c.wantKind);
    EXPECT_EQ(s.delays.size(), c.frames);
    EXPECT_EQ(s.pixels.size(), c.frames * s.width * s.height * 4);
}

const Bytes kTwoFrames = GifFlatFrames(4, 3, 2, 5, kPalette);
const Bytes kOneFrame = GifFlatFrames(4, 3, 1, 5, kPalette);
const Bytes kStill = Png(6, 5, Ramp(6, 5));

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileLoad,
    ::testing::Values(LoadCase{"GifAsAvatar", kTwoFrames, "avatar", nullptr, 0},
                      LoadCase{"GifAsBanner", kTwoFrames, "banner", nullptr, 0},
                      LoadCase{"GifAsAuto", kTwoFrames, "avatar_auto", "motion", 2},
                      LoadCase{"PngAsAuto", kStill, "avatar_auto", "avatar", 1},
                      LoadCase{"PngAsMotion", kStill, "motion", nullptr, 0},
                      LoadCase{"JpegAsBanner", Jpeg(8, 8, std::vector<uint8_t>(192, 90)), "banner", "banner", 1},
                      LoadCase{"OneFrameMotion", kOneFrame, "motion", "motion", 1},
                      LoadCase{"OneFrameBannerMotion", kOneFrame, "banner_motion", nullptr, 0},
                      LoadCase{"TwoFrameBannerMotion", kTwoFrames, "banner_motion", "banner_motion", 2},
                      LoadCase{"Frames240", GifFlatFrames(1, 1, 240, 5, kPalette), "motion", "motion", 240},
                      LoadCase{"Frames241", GifFlatFrames(1, 1, 241, 5, kPalette), "motion", nullptr, 0},
                      LoadCase{"Bitmap", Bytes("BM") + Bytes(60, '\0'), "avatar", nullptr, 0},
                      LoadCase{"TruncatedPng", kStill.substr(0, kStill.size() / 2), "avatar", nullptr, 0},
                      LoadCase{"Empty", Bytes(), "avatar", nullptr, 0},
                      LoadCase{"Side4097", Png(4097, 1, std::vector<uint8_t>(4097 * 4, 255)), "banner", nullptr, 0}),
    [](const ::testing::TestParamInfo<LoadCase> &i) { return std::string(i.param.name); });

TEST(ProfileLoad, StillPictureGetsOneDelayOf200AndKeepsItsColours) {
    ProfileImageSource s = Load(kStill, "avatar");
    ASSERT_EQ(s.width, 6);
    ASSERT_EQ(s.height, 5);
    EXPECT_EQ(s.delays, std::vector<int>{200});
    EXPECT_EQ(s.pixels, Ramp(6, 5));
    ProfileImageSource g = Load(kTwoFrames, "motion");
    EXPECT_EQ(g.delays, (std::vector<int>{50, 50}));
    // Frame 1 is all colour index 1 of the table.
    const uint8_t *p = &g.pixels[4 * 3 * 4];
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{1, 254, 7, 255}));
}

TEST(ProfileLoad, FileOfTheSizeLimitLoadsAndOneByteMoreIsTooLarge) {
    const std::string dir = Test_TempDir("profile_codec_size");
    Bytes png = kStill;
    png.resize(krvonline::kProfileFileMaxBytes, '\0');  // bytes after the end chunk are not read
    Test_WriteFile(dir + "/limit.png", png);
    Test_WriteFile(dir + "/over.png", png + '\0');
    int error = 0;
    EXPECT_EQ(krvonline::loadProfileImage((dir + "/limit.png").c_str(), "avatar", &error).width, 6);
    EXPECT_TRUE(krvonline::loadProfileImage((dir + "/over.png").c_str(), "avatar", &error).pixels.empty());
    EXPECT_EQ(error, KRV_PROFILE_IMPORT_SIZE);
    EXPECT_TRUE(krvonline::loadProfileImage((dir + "/missing.png").c_str(), "avatar", &error).pixels.empty());
    EXPECT_EQ(error, KRV_PROFILE_IMPORT_INVALID);
    const Sj media = krvonline::profileImage((dir + "/limit.png").c_str(), "banner");
    EXPECT_EQ(media["kind"], "banner");
    EXPECT_TRUE(krvonline::profileImage((dir + "/over.png").c_str(), "banner").is_null());
}

// The walk counts images against the screen's size without decoding any: 300 x 300 screens of
// 1 x 1 images pass with 186 (16,740,000 pixels) and fail with 187 (16,830,000).
TEST(ProfileGifWalk, RefusesBeforeDecoding) {
    std::vector<GifFrameSpec> tiny(187);
    for (GifFrameSpec &f : tiny) f.w = f.h = 1, f.indexes = {3}, f.delayCs = 4;
    const Bytes over = GifFile(300, 300, kPalette, tiny);
    tiny.pop_back();
    const Bytes under = GifFile(300, 300, kPalette, tiny);
    EXPECT_TRUE(Bounded(under, 300, 300));
    EXPECT_FALSE(Bounded(over, 300, 300));
    EXPECT_TRUE(Load(over, "motion").pixels.empty());
    EXPECT_FALSE(Bounded(GifFlatFrames(1, 1, 241, 5, kPalette), 1, 1));

    const Bytes good = GifFlatFrames(2, 2, 1, 5, kPalette);
    struct Bad {
        const char *name;
        Bytes bytes;
    };
    Bytes noImage = good.substr(0, 13 + 768) + ";";
    Bytes strangeBlock = good.substr(0, 13 + 768) + "\x99;";
    Bytes shortTable = good.substr(0, 13 + 700);
    Bytes pastEnd = good;
    // The image data is one block of 7 bytes (six 9-bit codes) before the zero length and the
    // trailer: a length of 200 runs off the end.
    ASSERT_EQ(pastEnd[good.size() - 10], 7);
    pastEnd[good.size() - 10] = static_cast<char>(200);
    Bytes endsAfterZero = good.substr(0, good.size() - 1);
    for (const Bad &b :
         {Bad{"noImage", noImage}, Bad{"strangeBlock", strangeBlock}, Bad{"shortTable", shortTable},
          Bad{"pastEnd", pastEnd}, Bad{"endsAfterZero", endsAfterZero}, Bad{"header", good.substr(0, 12)}})
        EXPECT_FALSE(Bounded(b.bytes, 2, 2)) << b.name;
    EXPECT_TRUE(Bounded(good, 2, 2));
}

// A frame asking to restore the previous picture, right after the first, must not read outside
// the decoder's frames: it is shown as "do not dispose".
TEST(ProfileLoad, RestorePreviousDisposalIsShownAsKept) {
    std::vector<GifFrameSpec> f(3);
    for (int i = 0; i < 3; i++) f[i].w = f[i].h = 2, f[i].delayCs = 5, f[i].disposal = 3;
    f[0].indexes = {1, 1, 1, 1};
    f[1].w = f[1].h = 1, f[1].indexes = {2};
    f[2].w = f[2].h = 1, f[2].left = 1, f[2].indexes = {3};
    ProfileImageSource s = Load(GifFile(2, 2, kPalette, f), "motion");
    ASSERT_EQ(s.delays.size(), 3u);
    const uint8_t *last = &s.pixels[2 * 16];
    EXPECT_EQ(last[0], 2);      // kept from frame 1
    EXPECT_EQ(last[4], 3);      // frame 2's pixel
    EXPECT_EQ(last[8 + 0], 1);  // frame 0's
}

// ---- framing ----

TEST(ProfileCrop, FramesTheWindowByPositionAndZoom) {
    ProfileImageSource s{"avatar", Ramp(200, 100), {200}, 200, 100};
    struct Case {
        float x, zoom;
        int firstRed, lastRed;
    };
    // At zoom 1 the window is the middle (or left) 100 x 100; pixel 79 averages two columns.
    for (const Case &c :
         {Case{0.5f, 1, 50, 149}, Case{0.0f, 1, 0, 99}, Case{1.0f, 1, 100, 199}, Case{0.5f, 2, 75, 124}}) {
        std::vector<uint8_t> out(80 * 80 * 4, 0);
        krvonline::profileCrop(s, out.data(), 80, 80, 4, c.x, 0.5f, c.zoom, 0, 0);
        EXPECT_EQ(out[0], c.firstRed) << c.x << " " << c.zoom;
        EXPECT_EQ(out[79 * 4], c.lastRed) << c.x << " " << c.zoom;
        EXPECT_EQ(out[3], 255);
    }
    // Three channels into a wider row (the atlas's stride) leave the rest of the row alone.
    std::vector<uint8_t> rgb(4 * 30 * 2, 9);
    krvonline::profileCrop(s, rgb.data(), 2, 2, 3, 0.5f, 0.5f, 1, 0, 30);
    EXPECT_EQ(rgb[6], 9);
    EXPECT_EQ(rgb[30 + 6], 9);
    // A half-transparent white pixel over grey 35 rounds to the nearest value.
    ProfileImageSource half{"avatar", {255, 255, 255, 128}, {200}, 1, 1};
    uint8_t one[3];
    krvonline::profileCrop(half, one, 1, 1, 3, 0, 0, 1, 0, 0);
    EXPECT_EQ(one[0], (255 * 128 + 35 * 127 + 127) / 255);
}

// ---- timeline ----

ProfileImageSource Frames(int count, int delay) {
    ProfileImageSource s{"motion", std::vector<uint8_t>(static_cast<size_t>(count) * 4, 255), {}, 1, 1};
    s.delays.assign(static_cast<size_t>(count), delay);
    return s;
}

TEST(ProfileTimeline, ResamplesFastOrLongAnimations) {
    // 30 frames of 10 ms (from the file's 1/100 s) count as 20 ms each: 600 ms in 15 steps of 40.
    ProfileImageSource fast = Load(GifFlatFrames(2, 2, 30, 1, kPalette), "motion");
    ASSERT_EQ(fast.delays, std::vector<int>(30, 10));
    std::vector<ProfileFrame> t = krvonline::profileTimeline(fast);
    ASSERT_EQ(t.size(), 15u);
    for (size_t i = 0; i < t.size(); i++) {
        EXPECT_EQ(t[i].source, static_cast<int>(2 * i + 1));
        EXPECT_EQ(t[i].delay, 40);
    }
    // 50 ms frames map one to one.
    t = krvonline::profileTimeline(Load(GifFlatFrames(2, 2, 30, 5, kPalette), "motion"));
    ASSERT_EQ(t.size(), 30u);
    EXPECT_EQ(t[29].source, 29);
    EXPECT_EQ(t[29].delay, 50);
    // 240 frames of 1 s: 240,000 ms in steps of 2,000, two frames a step, 120 steps.
    t = krvonline::profileTimeline(Frames(240, 1000));
    ASSERT_EQ(t.size(), 120u);
    EXPECT_EQ(t[0].source, 1);
    EXPECT_EQ(t[119].source, 239);
    // Repeated sources merge: 3 frames of 30 ms (one under 40 ms) give 90 ms in 40 + 50.
    ProfileImageSource mixed = Frames(3, 30);
    mixed.delays[2] = 30;
    t = krvonline::profileTimeline(mixed);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].source, 0);
    EXPECT_EQ(t[0].delay + t[1].delay, 90);
    EXPECT_TRUE(krvonline::profileTimeline(ProfileImageSource{}).empty());

    EXPECT_EQ(krvonline::profileFrameDuration(Frames(5, 10), 0, 5), 100);
    EXPECT_EQ(krvonline::profileFrameDuration(Frames(5, 400), 0, 2), 800);
    EXPECT_EQ(krvonline::profileFrameDuration(Frames(5, 5000), 0, 3), 1000);
    EXPECT_EQ(krvonline::profileFrameDuration(Frames(5, 400), 3, 3), 100);
}

// ---- the media object ----

std::vector<uint8_t> Decode565(const Sj &text, int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    EXPECT_TRUE(krvonline::profilePixels(text.get<std::string>(), rgba.data(), rgba.size()));
    return rgba;
}

TEST(ProfileMedia, AvatarCarriesADetailAndSmallThumbnails) {
    ProfileImageSource s{"avatar", Ramp(100, 100), {200}, 100, 100};
    const Sj m = krvonline::encodeProfileImage(s, 0.5f, 0.5f, 1);
    ASSERT_EQ(m["frames"].size(), 1u);
    EXPECT_EQ(m["delays"], Sj::array({200}));
    EXPECT_EQ(m["frames"][0].get<std::string>().size(), 2732u);
    EXPECT_FALSE(m.contains("animation"));
    // The detail is the whole picture at 100 x 100 and decodes back to its colours.
    std::vector<uint8_t> detail(768 * 768 * 4);
    int w = 0, h = 0;
    ASSERT_TRUE(krvonline::profileDecodeAvatar(m["detail"].get<std::string>(), detail.data(), &w, &h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(detail[(37 * 100 + 81) * 4], 81);
    EXPECT_EQ(detail[(37 * 100 + 81) * 4 + 1], 37);
    // Thumbnail pixel (i, j) samples two columns, at the first and third quarters of its 100/32
    // wide box, twice each: its red is 5 bits of the sum.
    const std::vector<uint8_t> thumb = Decode565(m["frames"][0], 32, 32);
    const int i = 10, c0 = (41 * 100) / 128, c1 = (43 * 100) / 128, sum = 2 * (c0 + c1);
    EXPECT_EQ(thumb[(5 * 32 + i) * 4], sum / 32 * 255 / 31);

    // A banner keeps its thumbnail size and has no detail.
    const Sj b = krvonline::encodeProfileImage(ProfileImageSource{"banner", Ramp(64, 16), {200}, 64, 16}, 0, 0, 1);
    EXPECT_FALSE(b.contains("detail"));
    EXPECT_EQ(b["frames"][0].get<std::string>().size(), static_cast<size_t>(4 * ((128 * 32 * 2 + 2) / 3)));
    EXPECT_TRUE(krvonline::encodeProfileImage(ProfileImageSource{}, 0.5f, 0.5f, 1).is_null());
}

TEST(ProfileMedia, TransparentPixelsBecomeGrey35) {
    const Sj m = krvonline::encodeProfileImage(ProfileImageSource{"banner", std::vector<uint8_t>(16, 0), {200}, 2, 2},
                                               0.5f, 0.5f, 1);
    std::vector<uint8_t> raw;
    ASSERT_TRUE(krvonline::Base64Decode(m["frames"][0].get<std::string>(), 1 << 16, raw));
    ASSERT_EQ(raw.size(), 128u * 32 * 2);
    EXPECT_EQ(raw[0], 0x04);  // R5 4, G6 8, B5 4: 0x2104
    EXPECT_EQ(raw[1], 0x21);
}

TEST(ProfileMedia, AnimationsGetSixThumbnailsAndAnAtlas) {
    // 12 frames of 500 ms: thumbnails of two frames each (1,000 ms), 12 timeline steps in an atlas
    // of 8 columns and 2 rows.
    ProfileImageSource s = Load(GifFlatFrames(40, 40, 12, 50, kPalette), "motion");
    ASSERT_EQ(s.delays.size(), 12u);
    const Sj m = krvonline::encodeProfileImage(s, 0.5f, 0.5f, 1);
    ASSERT_EQ(m["frames"].size(), 6u);
    EXPECT_EQ(m["delays"], Sj::array({1000, 1000, 1000, 1000, 1000, 1000}));
    // Thumbnail 2 shows frame 4: colour index 4 is red 4, green 251.
    const std::vector<uint8_t> t = Decode565(m["frames"][2], 32, 32);
    EXPECT_EQ(t[1], 251 * 4 / 16 * 255 / 63);
    const Sj &a = m["animation"];
    ASSERT_TRUE(a.is_object());
    EXPECT_EQ(a["width"], 256);
    EXPECT_EQ(a["height"], 256);
    EXPECT_EQ(a["delays"].size(), 12u);
    std::vector<uint8_t> atlas(8 * 256 * 2 * 256 * 4);
    int w = 0, h = 0;
    ASSERT_TRUE(krvonline::profileDecodeImage(a["atlas"].get<std::string>(), atlas.data(), &w, &h,
                                              krvonline::kProfileAtlasBytes, 8 * 256, 2 * 256));
    // Step 11 sits at column 3 of row 1 and shows colour 11 (green 244).
    const size_t at = ((256 + 128) * static_cast<size_t>(8 * 256) + 3 * 256 + 128) * 4;
    EXPECT_NEAR(atlas[at + 1], 244, 6);
    EXPECT_NEAR(atlas[at], 11, 6);
    // The wrong atlas size is refused.
    EXPECT_FALSE(krvonline::profileDecodeImage(a["atlas"].get<std::string>(), atlas.data(), &w, &h,
                                               krvonline::kProfileAtlasBytes, 8 * 256, 256));
    // A banner animation uses 512 x 128 tiles; one frame has no animation.
    ProfileImageSource banner = Load(GifFlatFrames(40, 10, 2, 50, kPalette), "banner_motion");
    const Sj bm = krvonline::encodeProfileImage(banner, 0.5f, 0.5f, 1);
    EXPECT_EQ(bm["animation"]["width"], 512);
    EXPECT_EQ(bm["animation"]["height"], 128);
    EXPECT_EQ(bm["frames"][0].get<std::string>().size(), static_cast<size_t>(4 * ((64 * 16 * 2 + 2) / 3)));
    EXPECT_FALSE(krvonline::encodeProfileImage(Load(kOneFrame, "motion"), 0.5f, 0.5f, 1).contains("animation"));
}

// ---- decoding ----

TEST(ProfileDecode, ThumbnailTextMustBeExact) {
    // 2 x 1 pixels: 4 bytes, 8 characters. Every RGB565 value expands by the fixed rule.
    const uint8_t raw[4] = {0xFF, 0xFF, 0x1F, 0xF8};  // white; then red 31, green 0, blue 31
    const std::string text = krvonline::profileBase64(raw, 4);
    uint8_t rgba[8];
    ASSERT_TRUE(krvonline::profilePixels(text, rgba, 8));
    EXPECT_EQ((std::vector<int>(rgba, rgba + 8)), (std::vector<int>{255, 255, 255, 255, 255, 0, 255, 255}));
    std::string dash = text;
    dash[2] = '-';
    for (const std::string &bad : {text.substr(1), dash, text + "AAAA", std::string()})
        EXPECT_FALSE(krvonline::profilePixels(bad, rgba, 8)) << bad;
    // 1 x 1: 2 bytes need "xxx=" (4 characters).
    EXPECT_TRUE(krvonline::profilePixels(krvonline::profileBase64(raw, 2), rgba, 4));
}

TEST(ProfileDecode, Base64IsTheStandardOne) {
    struct Case {
        const char *plain, *coded;
    };
    for (const Case &c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(krvonline::profileBase64(reinterpret_cast<const uint8_t *>(c.plain), strlen(c.plain)), c.coded);
        std::vector<uint8_t> back;
        ASSERT_TRUE(krvonline::Base64Decode(c.coded, 64, back));
        EXPECT_EQ(std::string(back.begin(), back.end()), c.plain);
    }
    const uint8_t high[3] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(krvonline::profileBase64(high, 3), "+/+/");
    std::vector<uint8_t> back;
    EXPECT_FALSE(krvonline::Base64Decode("Zm9v", 2, back));
    EXPECT_FALSE(krvonline::Base64Decode("Zm 9v", 64, back));
}

TEST(ProfileDecode, PicturesMustBeSmallSquaresOrTheAtlasSize) {
    std::vector<uint8_t> rgba(769 * 769 * 4);
    int w = 0, h = 0;
    auto text = [](const Bytes &b) {
        return krvonline::profileBase64(reinterpret_cast<const uint8_t *>(b.data()), b.size());
    };
    const std::vector<uint8_t> flat768(768 * 768 * 4, 200), flat769(769 * 769 * 4, 200);
    EXPECT_TRUE(krvonline::profileDecodeImage(text(Png(768, 768, flat768)), rgba.data(), &w, &h, 1 << 20, 0, 0));
    EXPECT_EQ(w, 768);
    EXPECT_FALSE(krvonline::profileDecodeImage(text(Png(769, 769, flat769)), rgba.data(), &w, &h, 1 << 20, 0, 0));
    const Bytes jpeg = Jpeg(300, 200, std::vector<uint8_t>(300 * 200 * 3, 50));
    EXPECT_FALSE(krvonline::profileDecodeImage(text(jpeg), rgba.data(), &w, &h, 1 << 20, 0, 0));
    EXPECT_TRUE(krvonline::profileDecodeImage(text(jpeg), rgba.data(), &w, &h, 1 << 20, 300, 200));
    EXPECT_EQ(h, 200);
    EXPECT_NEAR(rgba[4 * 1234], 50, 2);
    // Over the byte limit, not a multiple of four, another format, or a GIF: refused.
    const Bytes small = Png(4, 4, std::vector<uint8_t>(64, 1));
    EXPECT_FALSE(krvonline::profileDecodeAvatar(text(Png(200, 200, Noise(200, 200))), rgba.data(), &w, &h));
    EXPECT_FALSE(krvonline::profileDecodeAvatar(text(small) + "A", rgba.data(), &w, &h));
    EXPECT_FALSE(krvonline::profileDecodeAvatar(text("BM" + small), rgba.data(), &w, &h));
    EXPECT_FALSE(krvonline::profileDecodeAvatar(text(kOneFrame), rgba.data(), &w, &h));
    EXPECT_TRUE(krvonline::profileDecodeAvatar(text(small), rgba.data(), &w, &h));
}

}  // namespace
