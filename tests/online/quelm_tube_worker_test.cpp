// Pictures and the replay catalogue through the worker-API backend thread and the fake worker API
// over TLS: an upload names the picture on the card and reads back from the cache; a shared
// replay is listed, liked, fetched and counted as viewed, and its clip plays on a preview slot.
#include <cstring>
#include <memory>

#include "online/online_private.h"
#include "online/profile_codec.h"
#include "online/replay_clip.h"
#include "port/online/profile_card.h"
#include "port/online/quelm_replay.h"
#include "port/online/replay_catalog.h"
#include "port/online/replay_clip.h"
#include "worker_support.h"

namespace {

std::string gProject;
const char *TestProject() { return gProject.c_str(); }

class QuelmWorkerTest : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        gProject = api.Host();
        krvonline::SetProjectForTest(TestProject);
        krvonline::ResetForTest();
    }
    void TearDown() override {
        krvonline::ResetForTest();
        krvonline::SetProjectForTest(nullptr);
        WorkerTest::TearDown();
    }
    template <typename Fn>
    static bool Until(Fn done) {
        return loopkit::LoopServer::WaitFor(done, kWorkerWaitMs);
    }
};

// A replay record as a ranked match shares it: 60 frames of neutral input.
Sj Record(const std::string &id) {
    std::vector<u8> inputs(60 * 12, 127);
    return Sj{{"id", id},
              {"build", "0.1.39.6-R3.7"},
              {"stage", 4},
              {"frames", 60},
              {"fighters", {{3, 0}, {31, 1}}},
              {"inputs", krvonline::profileBase64(inputs.data(), inputs.size())}};
}

TEST_F(QuelmWorkerTest, PicturesAndCatalogueOverTheBackend) {
    Ready();
    // An upload of a 48 x 48 still: the card names it, and the cache reads it back.
    krvonline::ProfileImageSource still;
    still.kind = "avatar";
    still.width = still.height = 48;
    still.pixels.assign(48 * 48 * 4, 200);
    for (size_t i = 3; i < still.pixels.size(); i += 4) still.pixels[i] = 255;
    still.delays = {200};
    ASSERT_EQ(krvonline::profileMediaSubmit(krvonline::encodeProfileImage(still, 0.5f, 0.5f, 1)), 1);
    KrvProfileCard card{};
    ASSERT_TRUE(Until([&] { return Port_ProfileCardView(&card) == KRV_CARD_READY; }));
    ASSERT_EQ(strlen(card.avatar), 36u) << card.avatar;
    ProfileMedia m{};
    ASSERT_TRUE(Until([&] { return Port_ProfileMediaRead(card.avatar, &m) == 1; }));
    EXPECT_EQ(m.width, 48);
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.rgba[0], 200);
    free(m.rgba);
    Port_ProfileMediaSave("avatar", nullptr);
    ASSERT_TRUE(Until([&] { return Port_ProfileCardView(&card) == KRV_CARD_READY && !card.avatar[0]; }));

    // A shared replay with its clip.
    krvonline::ClipResetForTest();
    krvonline::ClipBegin();
    std::vector<u8> rgba(krvonline::kClipPixels * 4, 90);
    for (int f = 0; f < 12; f++) krvonline::ClipCaptureForTest(Port_QuelmCaptureEpoch(), rgba.data());
    const std::vector<u8> gif = krvonline::finishClip();
    api.Rooms().AddClip("match-1", "Ana", "Bea", Record("match-1"), krvonline::profileBase64(gif.data(), gif.size()));
    KrvQuelmCatalog c{};
    ASSERT_TRUE(Until([&] {
        Port_QuelmTubeCatalog(&c, 0);
        return c.state == 1;
    }));
    ASSERT_EQ(c.count, 1);
    EXPECT_STREQ(c.entries[0].id, "match-1");
    EXPECT_STREQ(c.entries[0].players[1], "Bea");
    EXPECT_EQ(c.entries[0].hasPreview, 1);
    EXPECT_EQ(c.entries[0].liked, 0);

    Port_QuelmTubeLike("match-1", 1);
    ASSERT_TRUE(Until([&] {
        Port_QuelmTubeCatalog(&c, 0);
        return c.entries[0].liked == 1;
    })) << "the like's answer brings a fresh list";
    EXPECT_EQ(c.entries[0].likes, 1);

    Port_QuelmTubeFetch("match-1");
    auto replay = std::make_unique<KrvQuelmReplay>();
    int state = 1;
    ASSERT_TRUE(Until([&] { return (state = Port_QuelmTubeTake(replay.get())) != 1; }));
    ASSERT_EQ(state, 2);
    EXPECT_EQ(replay->frames, 60);
    EXPECT_EQ(replay->fighters[1][0], 31);
    EXPECT_STREQ(replay->hud.names[0], "Ana");
    EXPECT_EQ(replay->inputs[0], 127);
    Port_QuelmTubeViewed();
    ASSERT_TRUE(Until([&] {
        Port_QuelmTubeCatalog(&c, 0);
        return c.entries[0].views == 1;
    }));

    // The hub's screen pumps the replies through its catalogue calls.
    ASSERT_TRUE(Until([&] {
        Port_QuelmTubeCatalog(&c, 0);
        return Port_QuelmPreviewSlot(0, "match-1") == 1;
    }));
    u32 generation = 0, frame = 0;
    std::vector<u32> px(krvonline::kClipPixels);
    EXPECT_EQ(Port_QuelmPreviewPixels(0, &generation, &frame, px.data()), 1);
    EXPECT_EQ(api.Rooms().Calls("quelm_tube_preview_get").size(), 1u);
}

}  // namespace
