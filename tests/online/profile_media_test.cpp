// Profile pictures on consumer 4 against recorded commands and replies put into the inbox: the
// draft and its framed preview, uploads and removals on the card channel, and the picture cache
// with its three ways of decoding a media object (made by the real codec here).
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "online/profile_codec.h"
#include "port/core/files.h"
#include "rooms_support.h"
#include "support/gif_file.h"
#include "support/portrait_file.h"

namespace {

constexpr int kProfiles = 4;
const std::string kId = "0123456789abcdef0123456789abcdef0123";

// One folder for the process (each Test_TempDir call starts it afresh).
const std::string &Dir() {
    static const std::string dir = Test_TempDir("profile_media");
    return dir;
}

void Append(void *context, void *data, int size) {
    static_cast<std::string *>(context)->append(static_cast<char *>(data), size);
}

// A w x h PNG file of a colour ramp.
std::string PngFile(const std::string &name, int w, int h) {
    std::vector<u8> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = static_cast<u8>(i / 4 % w), px[i + 1] = 90, px[i + 3] = 255;
    std::string bytes;
    stbi_write_png_to_func(Append, &bytes, w, h, 4, px.data(), w * 4);
    const std::string path = Dir() + "/" + name;
    Test_WriteFile(path, bytes);
    return path;
}

std::string GifPath(const std::string &name, int frames, int delayCs) {
    std::vector<u8> palette(768);
    for (int i = 0; i < 256; i++) palette[3 * i] = static_cast<u8>(i), palette[3 * i + 1] = static_cast<u8>(255 - i);
    const std::string path = Dir() + "/" + name;
    Test_WriteFile(path, GifFlatFrames(40, 40, frames, delayCs, palette));
    return path;
}

// A media object of `kind` made by the codec from `frames` flat frames of 64 x 64, each 50 ms.
Sj Media(const char *kind, int frames, const std::string &id = kId) {
    krvonline::ProfileImageSource s;
    s.kind = kind;
    s.width = s.height = 64;
    s.pixels.resize(static_cast<size_t>(frames) * 64 * 64 * 4);
    for (size_t i = 0; i < s.pixels.size(); i++) s.pixels[i] = i % 4 == 3 ? 255 : static_cast<u8>(i / 16384 * 40);
    s.delays.assign(static_cast<size_t>(frames), 50);
    Sj m = krvonline::encodeProfileImage(s, 0.5f, 0.5f, 1);
    m["id"] = id;
    return m;
}

class ProfileMediaTest : public RoomsTest {
protected:
    void TearDown() override {
        Port_ProfileDraftReset();
        RoomsTest::TearDown();
    }
    // Reads `id` once: 1 with the picture (its block freed here).
    static int Read(const std::string &id, ProfileMedia *out = nullptr) {
        ProfileMedia m{};
        const int got = Port_ProfileMediaRead(id.c_str(), &m);
        if (got && out) *out = m;
        else free(m.rgba);
        return got;
    }
    // The first read asks; the reply carries `body`.
    static void Answer(const std::string &id, const Sj &body) {
        const size_t before = SentCount("profile_media_get");
        EXPECT_EQ(Read(id), 0);
        ASSERT_EQ(SentCount("profile_media_get"), before + 1);
        Reply(kProfiles, Last("profile_media_get").serial, body);
    }
};

TEST_F(ProfileMediaTest, SavesAndRemovalsUseTheCardChannelOneAtATime) {
    Port_ProfileMediaSave("banner", nullptr);
    SentCommand remove = Last("profile_media_save");
    EXPECT_EQ(remove.consumer, kProfiles);
    EXPECT_EQ(remove.args, Sj::parse(R"({"kind":"banner","remove":true})"));
    KrvProfileCard card;
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_LOADING);

    // While it waits, neither an upload nor a card request goes out.
    ASSERT_EQ(Port_ProfileDraftFile("avatar", PngFile("a.png", 100, 100).c_str()), 1);
    EXPECT_EQ(Port_ProfileDraftUpload(0.5f, 0.5f, 1), 0);
    Port_ProfileCardRequest(nullptr);
    EXPECT_EQ(SentCount(), 1u);

    // The answer is the card with the new picture id; then the upload goes.
    Reply(kProfiles, remove.serial, Sj{{"media", {{"avatar", kId}}}});
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_READY);
    EXPECT_STREQ(card.avatar, kId.c_str());
    EXPECT_EQ(Port_ProfileDraftUpload(0.5f, 0.5f, 1), 1);
    const Sj upload = Last("profile_media_save").args;
    EXPECT_EQ(upload["kind"], "avatar");
    EXPECT_TRUE(upload["detail"].is_string());
    EXPECT_EQ(upload["frames"][0].get<std::string>().size(), 2732u) << "32 x 32 beside a detail";
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_SAVING);
    EXPECT_EQ(Port_ProfileDraftUpload(0.5f, 0.5f, 1), 0) << "the first is unanswered";
    EXPECT_EQ(SentCount("profile_media_save"), 2u);

    // A file that cannot be read sends nothing, even with the channel free; a refused command
    // shows on the card.
    gRoomsNow += 20000;
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_SAVE_FAILED);
    Port_ProfileMediaSave("banner", "/nonexistent/banner.png");
    EXPECT_EQ(SentCount("profile_media_save"), 2u);
    Refuse("profile_media_save");
    Port_ProfileMediaSave("motion", nullptr);
    char error[32];
    EXPECT_EQ(Port_ProfileCardError(error, sizeof error), 1);
    EXPECT_STREQ(error, "SIGNALING_UNAVAILABLE");
}

TEST_F(ProfileMediaTest, DraftImportsPreviewsAndResets) {
    u8 *rgba = static_cast<u8 *>(malloc(kProfilePreviewBytes));
    ASSERT_NE(rgba, nullptr);
    int w = 0, h = 0, count = 0, columns = 0, delays[kProfileMaxFrames] = {};
    EXPECT_EQ(Port_ProfileDraftPreview(rgba, &w, &h, &count, &columns, delays, 0.5f, 0.5f, 1), 0) << "no draft";
    EXPECT_EQ(Port_ProfileDraftFile("banner", "/nonexistent.png"), KRV_PROFILE_IMPORT_INVALID);
    EXPECT_EQ(Port_ProfileDraftFile("avatar", GifPath("as-avatar.gif", 2, 10).c_str()), KRV_PROFILE_IMPORT_INVALID);
    const std::string big = Dir() + "/big.png";
    Test_WriteFile(big, std::string(10485761, 'x'));
    EXPECT_EQ(Port_ProfileDraftFile("avatar", big.c_str()), KRV_PROFILE_IMPORT_SIZE);

    struct Case {
        const char *kind;
        std::string file;
        int w, h, count, columns;
    };
    for (const Case &c : {Case{"banner", PngFile("b.png", 300, 90), 768, 192, 1, 1},
                          Case{"avatar", PngFile("c.png", 90, 300), 768, 768, 1, 1},
                          Case{"motion", GifPath("m.gif", 30, 4), 128, 128, 30, 8},
                          Case{"banner_motion", GifPath("bm.gif", 3, 10), 128, 32, 3, 3}}) {
        ASSERT_EQ(Port_ProfileDraftFile(c.kind, c.file.c_str()), 1) << c.kind;
        ASSERT_EQ(Port_ProfileDraftPreview(rgba, &w, &h, &count, &columns, delays, 0.5f, 0.5f, 1), 1) << c.kind;
        EXPECT_EQ(w, c.w) << c.kind;
        EXPECT_EQ(h, c.h) << c.kind;
        EXPECT_EQ(count, c.count) << c.kind;
        EXPECT_EQ(columns, c.columns) << c.kind;
        // The picture is drawn over grey: an opaque last tile row, not the caller's old bytes.
        const int rows = (count + columns - 1) / columns;
        EXPECT_EQ(rgba[(static_cast<size_t>(rows * h - 1) * columns * w) * 4 + 3], 255) << c.kind;
    }
    EXPECT_EQ(delays[0], 100) << "the banner motion's 100 ms steps";
    Port_ProfileDraftReset();
    EXPECT_EQ(Port_ProfileDraftPreview(rgba, &w, &h, &count, &columns, delays, 0.5f, 0.5f, 1), 0);
    EXPECT_EQ(Port_ProfileDraftUpload(0.5f, 0.5f, 1), 0) << "nothing to send";
    EXPECT_EQ(SentCount(), 0u);
    free(rgba);
}

// A fighter's roster portrait (256 x 512) as the draft: a still avatar framed from its middle,
// sent like an imported picture; a fighter without a portrait file leaves the draft as it was.
TEST_F(ProfileMediaTest, DraftTakesARosterPortrait) {
    const std::string data = Dir() + "/roster";
    Test_WriteFile(data + "/phnvus1/01823.bin", portraitfile::RedFigure());
    setenv("QOR_DATA", data.c_str(), 1);
    Port_FileResetForTest();
    u8 *rgba = static_cast<u8 *>(malloc(kProfilePreviewBytes));
    ASSERT_NE(rgba, nullptr);
    int w = 0, h = 0, count = 0, columns = 0, delays[kProfileMaxFrames] = {};
    ASSERT_EQ(Port_ProfileDraftFile("banner", PngFile("kept.png", 300, 90).c_str()), 1);
    for (int chara : {5, -1, 100000}) EXPECT_EQ(Port_ProfileDraftRoster(chara), 0) << chara;
    ASSERT_EQ(Port_ProfileDraftPreview(rgba, &w, &h, &count, &columns, delays, 0.5f, 0.5f, 1), 1);
    EXPECT_EQ(h, 192) << "the banner is still the draft";

    ASSERT_EQ(Port_ProfileDraftRoster(4), 1);
    ASSERT_EQ(Port_ProfileDraftPreview(rgba, &w, &h, &count, &columns, delays, 0.5f, 0.5f, 1), 1);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(columns, 1);
    // The square from rows 128 to 383, three times larger: the red body's (100, 300) at
    // (300, 516), the head's centre (128, 150) at (384, 66).
    const u8 *body = rgba + (516 * 768 + 300) * 4, *head = rgba + (66 * 768 + 384) * 4;
    EXPECT_EQ(body[0], 200);
    EXPECT_EQ(body[1], 40);
    EXPECT_EQ(head[0], 220);
    EXPECT_EQ(head[1], 170);

    ASSERT_EQ(Port_ProfileDraftUpload(0.5f, 0.5f, 1), 1);
    const Sj upload = Last("profile_media_save").args;
    EXPECT_EQ(upload["kind"], "avatar");
    EXPECT_TRUE(upload["detail"].is_string());
    ASSERT_TRUE(upload["frames"].is_array());
    EXPECT_EQ(upload["frames"].size(), 1u) << "one still picture";
    free(rgba);
    unsetenv("QOR_DATA");
    Port_FileResetForTest();
}

TEST_F(ProfileMediaTest, CacheAsksEvery15SecondsAndKeeps48Pictures) {
    EXPECT_EQ(Read(""), 0);
    EXPECT_EQ(Read(kId), 0);
    ASSERT_EQ(SentCount("profile_media_get"), 1u);
    EXPECT_EQ(Last("profile_media_get").args, Sj::parse(R"({"animation":2,"detail":2,"hd":true,"id":")" + kId + "\"}"));
    gRoomsNow += 14999;
    EXPECT_EQ(Read(kId), 0);
    EXPECT_EQ(SentCount("profile_media_get"), 1u);
    // A reply for another id is dropped; the id asks again once 15 s have passed.
    Reply(kProfiles, Last("profile_media_get").serial, Media("avatar", 1, "ffffffff-ffff-ffff-ffff-ffffffffffff"));
    EXPECT_EQ(Read(kId), 0);
    gRoomsNow += 1;
    EXPECT_EQ(Read(kId), 0);
    EXPECT_EQ(SentCount("profile_media_get"), 2u);

    // 48 more ids push the first out: it asks again.
    for (int i = 0; i < 48; i++) Read("id-" + std::to_string(i));
    EXPECT_EQ(krvonline::MediaCacheSizeForTest(), 48u);
    const size_t sent = SentCount("profile_media_get");
    EXPECT_EQ(Read("id-47"), 0);
    EXPECT_EQ(SentCount("profile_media_get"), sent) << "a cached id within its 15 s";
    EXPECT_EQ(Read(kId), 0);
    EXPECT_EQ(SentCount("profile_media_get"), sent + 1);
    EXPECT_EQ(krvonline::MediaCacheSizeForTest(), 48u);
}

TEST_F(ProfileMediaTest, RenderTestSamplesReadTheirFilesWithoutTheBackend) {
    setenv("KRV_RANKED_PREVIEW_LOCAL", PngFile("local.png", 120, 60).c_str(), 1);
    unsetenv("KRV_RANKED_PREVIEW_RIVAL");
    Port_EnvResetForTest();
    ProfileMedia m{};
    ASSERT_EQ(Read("preview-local", &m), 1);
    EXPECT_EQ(m.width, 60) << "the middle square as a detail";
    EXPECT_EQ(m.height, 60);
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.delays[0], 100);
    EXPECT_EQ(m.bytes, 60u * 60 * 4);
    free(m.rgba);
    EXPECT_EQ(Read("preview-rival"), 0) << "no file named";
    EXPECT_EQ(SentCount(), 0u);
    unsetenv("KRV_RANKED_PREVIEW_LOCAL");
    Port_EnvResetForTest();
}

TEST_F(ProfileMediaTest, BodiesDecodeByAnimationDetailOrThumbnails) {
    struct Case {
        const char *name;
        Sj body;
        int got, w, h, count, columns;
    };
    Sj longDelays = Media("motion", 30);
    longDelays["animation"]["delays"] = Sj(std::vector<int>(121, 40));
    Sj wide = Media("motion", 30);
    wide["animation"]["width"] = 200;
    Sj seven = Media("motion", 30);
    seven.erase("animation");
    for (int i = 0; i < 1; i++) seven["frames"].push_back(seven["frames"][0]), seven["delays"].push_back(100);
    Sj badDetail = Media("avatar", 1);
    badDetail["detail"] = "AAAA";
    Sj smallDelay = Media("banner", 1);
    smallDelay["delays"][0] = 3;
    for (const Case &c : {Case{"motion atlas", Media("motion", 30), 1, 256, 256, 30, 8},
                          Case{"banner motion atlas", Media("banner_motion", 4), 1, 512, 128, 4, 4},
                          Case{"avatar detail", Media("avatar", 1), 1, 64, 64, 1, 1},
                          Case{"121 delays: thumbnails", longDelays, 1, 32, 32, 6, 1},
                          Case{"width 200: thumbnails", wide, 1, 32, 32, 6, 1},
                          Case{"7 thumbnails, no animation", seven, 0, 0, 0, 0, 0},
                          Case{"broken detail: thumbnail", badDetail, 1, 32, 32, 1, 1},
                          Case{"banner thumbnail, delay clamped", smallDelay, 1, 128, 32, 1, 1},
                          Case{"no kind", Sj{{"id", kId}}, 0, 0, 0, 0, 0}}) {
        krvonline::ResetForTest();
        Answer(kId, c.body);
        ProfileMedia m{};
        ASSERT_EQ(Read(kId, &m), c.got) << c.name;
        if (!c.got) continue;
        EXPECT_EQ(m.width, c.w) << c.name;
        EXPECT_EQ(m.height, c.h) << c.name;
        EXPECT_EQ(m.count, c.count) << c.name;
        EXPECT_EQ(m.columns, c.columns) << c.name;
        const int rows = (m.count + m.columns - 1) / m.columns;
        EXPECT_EQ(m.bytes, static_cast<u64>(m.width) * m.columns * m.height * rows * 4) << c.name;
        EXPECT_EQ(m.rgba[m.bytes - 1], 255) << c.name;
        for (int i = 0; i < m.count; i++) EXPECT_GE(m.delays[i], 20) << c.name;
        if (std::string(c.name) == "banner thumbnail, delay clamped") {
            EXPECT_EQ(m.delays[0], 100);
        }
        free(m.rgba);
        // An animation is decoded once: the next read asks the backend again; the rest stay.
        const size_t sent = SentCount("profile_media_get");
        ProfileMedia again{};
        const bool animation = std::string(c.name).find("atlas") != std::string::npos;
        EXPECT_EQ(Read(kId, &again), animation ? 0 : 1) << c.name;
        EXPECT_EQ(SentCount("profile_media_get"), sent + (animation ? 1 : 0)) << c.name;
        free(again.rgba);
    }
}

}  // namespace
