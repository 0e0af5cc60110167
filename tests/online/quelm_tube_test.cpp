// The shared replay catalogue on consumer 4 against recorded commands and replies put into the
// inbox: the list and its limits, likes and views, the replay fetch and its checks, and the ten
// preview slots (one download at a time, the clip scaled to 160 x 90 with its scan lines, padded
// captures, playback by the clock).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "online/profile_codec.h"
#include "online/quelm_tube.h"
#include "online/replay_clip.h"
#include "port/online/quelm_replay.h"
#include "port/online/replay_catalog.h"
#include "rooms_support.h"
#include "support/gif_file.h"

namespace {

// Replies are queued for this consumer under the serial of the command they answer, and nothing
// acts on them until a later call pumps the inbox. The tests therefore keep one order: a Port_
// call sends the command, Reply answers its serial, and a catalogue, slot or take call pumps
// before anything is checked. Time is gRoomsNow, moved by hand in milliseconds, so limits are
// tested to the millisecond without waiting.
constexpr int kProfiles = 4;
constexpr const char *kBuild = "0.1.39.6-R3.7";

// A row the list takes unchanged. The flags are the integer 1 on purpose, as a JSON true would
// read as 0.
Sj Row(const std::string &id, const std::string &a = "Ana", const std::string &b = "Bea") {
    return Sj{{"id", id},   {"player_a", a}, {"player_b", b},   {"likes", 3},
              {"views", 9}, {"liked", 1},    {"has_preview", 1}};
}

std::string B64(const std::vector<u8> &bytes) { return krvonline::profileBase64(bytes.data(), bytes.size()); }

// A good fetch reply for `id`: 40 frames, every input byte its index.
Sj Record(const std::string &id, int frames = 40) {
    // Twelve bytes a frame: 40 frames are 480 bytes, or 640 base64 characters. Twelve divides by
    // three, so the text needs no padding for any frame count, which the case with an equals sign
    // relies on.
    std::vector<u8> inputs(static_cast<size_t>(frames) * 12);
    for (size_t i = 0; i < inputs.size(); i++) inputs[i] = static_cast<u8>(i);
    // 627 words of four bytes. 2508 divides by three too, so this text also ends without padding.
    std::vector<u8> random(2508, 0);
    random[4 * 624] = 7;
    // Words go low byte first: these four must come back as 0x12345678, and the 7 above as word
    // 624.
    random[0] = 0x78, random[1] = 0x56, random[2] = 0x34, random[3] = 0x12;
    // The values sit on the edge of what is accepted, so the bad cases need just one step more:
    // stage 34 against 35, fighter 249 against 250, costume 31 against 32, track 30 against 29,
    // the second track equal to the frame count, time 7 against 8. The pings straddle their limit:
    // 4999 is kept, and 5000 becomes -1 without failing the record.
    return Sj{{"id", id},
              {"build", kBuild},
              {"stage", 34},
              {"frames", frames},
              {"fighters", {{249, 31}, {0, 0}}},
              {"tracks", {30, frames}},
              {"pings", {4999, 5000}},
              {"random", B64(random)},
              {"time", 7},
              {"inputs", B64(inputs)}};
}

// Helpers that walk the whole circle of command, reply and pump. Catalog doubles as the plain pump
// of most tests; Listed and Preview build on it and leave a filled list or a decoded slot behind.
class QuelmTubeTest : public RoomsTest {
protected:
    static KrvQuelmCatalog Catalog(int refresh = 0) {
        KrvQuelmCatalog c;
        // Filled with rubbish first, so that a field the call leaves unwritten cannot pass for a
        // proper 0 or empty name.
        memset(&c, 0x5A, sizeof c);
        Port_QuelmTubeCatalog(&c, refresh);
        return c;
    }
    // Lists `rows` as the catalogue.
    static KrvQuelmCatalog Listed(const Sj &rows) {
        // The refresh comes first because it sends the command whose serial the reply has to
        // carry.
        Catalog(1);
        Reply(kProfiles, Last("quelm_tube_list").serial, Sj{{"replays", rows}});
        return Catalog();
    }
    // A clip of `frames` GIF frames of w x h through the writer's palette (index = RGB332), frame f
    // filled by pixel(f, x, y); each `delayCs` hundredths.
    template <class Pixel>
    static std::string Clip(int w, int h, int frames, int delayCs, Pixel pixel) {
        std::vector<u8> palette(768);
        // Three bits of red, three of green and two of blue are stretched to 0..255. Index 0x49
        // has red 2, green 2 and blue 1, which gives 72, 72 and 85; 0xFF gives pure white and 0
        // black.
        for (int i = 0; i < 256; i++)
            palette[3 * i] = static_cast<u8>((i >> 5) * 255 / 7),
                        palette[3 * i + 1] = static_cast<u8>(((i >> 2) & 7) * 255 / 7),
                        palette[3 * i + 2] = static_cast<u8>((i & 3) * 85);
        std::vector<GifFrameSpec> specs(static_cast<size_t>(frames));
        for (int f = 0; f < frames; f++) {
            GifFrameSpec &s = specs[static_cast<size_t>(f)];
            s.w = w, s.h = h, s.delayCs = delayCs;
            s.indexes.resize(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) s.indexes[static_cast<size_t>(y) * w + x] = pixel(f, x, y);
        }
        // Base64 text, the form in which a preview reply carries its clip.
        const std::string gif = GifFile(w, h, palette, specs);
        return krvonline::profileBase64(reinterpret_cast<const u8 *>(gif.data()), gif.size());
    }
    // Binds slot 0 to `id` and answers its request with `gif`; the slot's state after.
    static int Preview(const std::string &id, const std::string &gif, unsigned slot = 0) {
        // Needs the road free: while another slot's download is under way no command goes out, and
        // Last below would find the older one. The 0 means still waiting.
        EXPECT_EQ(Port_QuelmPreviewSlot(slot, id.c_str()), 0);
        const SentCommand get = Last("quelm_tube_preview_get");
        EXPECT_EQ(get.args, Sj({{"build", kBuild}, {"id", id}}));
        Reply(kProfiles, get.serial, Sj{{"id", id}, {"gif", gif}});
        Catalog();  // pumps
        // By now the clip has been pumped and decoded, so this is 1 for a clip ready to play and
        // -1 for a failed one.
        return Port_QuelmPreviewSlot(slot, id.c_str());
    }
    static std::vector<u32> Pixels(int slot, u32 &generation, u32 &frame, int *changed = nullptr) {
        // A fresh zeroed buffer on each call, so the pixels are worth reading only when `changed`
        // comes back 1. Callers that poll a slot pass the same generation and frame variables
        // again; a frame already fetched then gives 0.
        std::vector<u32> px(160 * 90, 0);
        const int got = Port_QuelmPreviewPixels(slot, &generation, &frame, px.data());
        if (changed) *changed = got;
        return px;
    }
};

// One reply of 16 rows shows what is mended and what is dropped. Three rows go (an id of 64
// characters, a row that is no object, an id with a control byte), 13 remain, and the list is cut
// at ten in the order received: "counts", then clip-0 to clip-8. The second half takes the list
// through its refresh and its ways to fail.
TEST_F(QuelmTubeTest, ListKeepsTenCleanRowsAndFailsWithoutOne) {
    // The first call asks for the list without being told to refresh. State 0 is waiting, 1 listed
    // and -1 failed.
    EXPECT_EQ(Catalog().state, 0);
    EXPECT_EQ(Last("quelm_tube_list").args, Sj({{"build", kBuild}}));
    EXPECT_EQ(Catalog().count, 0) << "nothing listed yet, the request waits";
    EXPECT_EQ(SentCount("quelm_tube_list"), 1u);

    Sj rows = Sj::array();
    rows.push_back(Row(std::string(64, 'a')));
    // Bad values do not cost a row its place: likes are capped at 1,000,000, negative views become
    // 0, flags other than the integer 1 become 0, and an overlong name is emptied.
    rows.push_back(Sj{{"id", "counts"},
                      {"likes", 5000000},
                      {"views", -4},
                      {"liked", true},
                      {"has_preview", 2},
                      {"player_a", std::string(97, 'n')},
                      {"player_b", "Eve\x1b[2J"}});
    rows.push_back("not a row");
    // A control byte in an id drops the row, while in a name it is just replaced by a question
    // mark: an altered id would no longer name the same replay.
    rows.push_back(Row("bell\x07"));
    for (int i = 0; i < 12; i++) rows.push_back(Row("clip-" + std::to_string(i)));
    Reply(kProfiles, Last("quelm_tube_list").serial, Sj{{"replays", rows}});
    KrvQuelmCatalog c = Catalog();
    EXPECT_EQ(c.state, 1);
    ASSERT_EQ(c.count, 10);
    EXPECT_STREQ(c.entries[0].id, "counts");
    EXPECT_EQ(c.entries[0].likes, 1000000);
    EXPECT_EQ(c.entries[0].views, 0);
    EXPECT_EQ(c.entries[0].liked, 0) << "true is not the integer 1";
    EXPECT_EQ(c.entries[0].hasPreview, 0);
    EXPECT_STREQ(c.entries[0].players[0], "") << "a name of 97 characters";
    EXPECT_STREQ(c.entries[0].players[1], "Eve?[2J") << "control bytes replaced";
    EXPECT_STREQ(c.entries[1].id, "clip-0");
    EXPECT_STREQ(c.entries[9].id, "clip-8");
    EXPECT_EQ(c.entries[9].liked, 1);
    EXPECT_EQ(c.entries[9].hasPreview, 1);
    EXPECT_STREQ(c.entries[9].players[1], "Bea");

    // Every 15 s, or at once on request; a reply without rows, a silent backend and a refused
    // command fail the list.
    gRoomsNow += 14999;
    Catalog();
    EXPECT_EQ(SentCount("quelm_tube_list"), 1u);
    // Completes the 15,000 ms; one millisecond earlier no second request had gone out.
    gRoomsNow += 1;
    Catalog();
    EXPECT_EQ(SentCount("quelm_tube_list"), 2u);
    EXPECT_EQ(Catalog().count, 10) << "the old rows stay until the reply";
    // The serial is right but the rows stand under the wrong key, so the reply fails the list and
    // does not count as an empty one.
    Reply(kProfiles, Last("quelm_tube_list").serial, Sj{{"rows", rows}});
    EXPECT_EQ(Catalog().state, -1);
    Catalog(1);
    gRoomsNow += 12000;
    EXPECT_EQ(Catalog().state, -1) << "12 s without a reply";
    Refuse("quelm_tube_list");
    EXPECT_EQ(Catalog(1).state, -1);
    // With the refusal lifted the request may go out again, but a request under way does not turn
    // a failed list back to 0.
    Refuse("quelm_tube_list", false);
    EXPECT_EQ(Catalog(1).state, -1) << "the rows stay failed until a reply";
    EXPECT_EQ(SentCount("quelm_tube_list"), 4u);
}

// Likes and views follow different rules. A like holds the road until its answer or 12 s have
// passed, and likes made meanwhile are dropped; a view is sent and forgotten.
TEST_F(QuelmTubeTest, LikesAndViewsAskForAFreshList) {
    Listed(Sj::array({Row("m1")}));
    // Any value other than 0 goes out as JSON true, here from 7. The two calls after it are
    // dropped and not kept for later: the count reaches 3 below through the two later calls alone.
    Port_QuelmTubeLike("m1", 7);
    Port_QuelmTubeLike("m1", 0);
    Port_QuelmTubeLike("", 1);
    ASSERT_EQ(SentCount("quelm_tube_like"), 1u) << "one at a time";
    EXPECT_EQ(Last("quelm_tube_like").args, Sj({{"build", kBuild}, {"id", "m1"}, {"liked", true}}));
    const size_t lists = SentCount("quelm_tube_list");
    // An empty object is answer enough; the new like count comes with the list this sets off.
    Reply(kProfiles, Last("quelm_tube_like").serial, Sj::object());
    Catalog();
    EXPECT_EQ(SentCount("quelm_tube_list"), lists + 1) << "the like's answer refreshes the list";
    Port_QuelmTubeLike("m1", 0);
    EXPECT_EQ(Last("quelm_tube_like").args["liked"], false);
    // The like of 0 gets no answer, and after 12 s it stops blocking. Without this step the next
    // like would be dropped like the second call above.
    gRoomsNow += 12000;
    Reply(kProfiles, Last("quelm_tube_list").serial, Sj{{"replays", Sj::array({Row("m1")})}});
    Catalog();
    Port_QuelmTubeLike("m1", 1);
    EXPECT_EQ(SentCount("quelm_tube_like"), 3u) << "the like timed out";

    // A view goes out once for the fetched match, without waiting, and refreshes the list.
    Port_QuelmTubeViewed();
    EXPECT_EQ(SentCount("quelm_tube_view"), 0u) << "nothing fetched";
    // Cancelling forgets the match along with the fetch, so there is nothing left to count as
    // viewed.
    Port_QuelmTubeFetch("m1");
    Port_QuelmTubeCancel();
    Port_QuelmTubeViewed();
    EXPECT_EQ(SentCount("quelm_tube_view"), 0u) << "cancelled";
    // No reply is given to this fetch: the view needs just the id asked for. The first call uses
    // that up, so the second sends nothing.
    Port_QuelmTubeFetch("m1");
    Port_QuelmTubeViewed();
    Port_QuelmTubeViewed();
    ASSERT_EQ(SentCount("quelm_tube_view"), 1u);
    EXPECT_EQ(Last("quelm_tube_view").args, Sj({{"build", kBuild}, {"id", "m1"}}));
}

TEST_F(QuelmTubeTest, FetchChecksEveryFieldAndHandsOutOnlyWholeRecords) {
    // The record holds no player names; they are taken from the listed row with this id. The
    // control byte shows that they arrive already cleaned, as "Ana?".
    Listed(Sj::array({Row("m1", "Ana\x01", "Bea")}));
    auto without = [](const char *key) {
        Sj r = Record("m1");
        r.erase(key);
        return r;
    };
    // Both helpers start from a good record and touch one field, so a refusal points at that
    // field. The frame count is the exception, since the tracks and the 640 characters of inputs
    // are measured against it.
    auto with = [](const char *key, Sj v) {
        Sj r = Record("m1");
        r[key] = std::move(v);
        return r;
    };
    Sj shortInputs = Record("m1");
    // 639 characters where 40 frames need 640.
    shortInputs["inputs"] = shortInputs["inputs"].get<std::string>().substr(1);
    // 41 frames are 492 bytes, or 656 characters. Replacing the last one keeps that length, so a
    // length check would let it through and the strict decoder has to refuse it.
    Sj paddedInputs = Record("m1", 41);
    std::string in = paddedInputs["inputs"];
    in.back() = '=';
    paddedInputs["inputs"] = in;
    std::vector<u8> random(2508, 0);
    random[4 * 624] = 0x72, random[4 * 624 + 1] = 2;  // 626
    struct Case {
        const char *name;
        Sj body;
        bool good;
    };
    // The type counts as well as the value: stage 2.0 is refused though it equals a valid stage.
    // Random and time depend on each other one way: a record without random is good even with a
    // time in it, but random without a time is not.
    for (const Case &c : {Case{"good", Record("m1"), true},
                          Case{"no random", without("random"), true},
                          Case{"frames 29", with("frames", 29), false},
                          Case{"frames 9001", with("frames", 9001), false},
                          Case{"stage 35", with("stage", 35), false},
                          Case{"stage -1", with("stage", -1), false},
                          Case{"stage 2.0", with("stage", 2.0), false},
                          Case{"fighter 250", with("fighters", Sj::parse("[[250,0],[0,0]]")), false},
                          Case{"costume 32", with("fighters", Sj::parse("[[1,32],[0,0]]")), false},
                          Case{"three fighters", with("fighters", Sj::parse("[[1,1],[0,0],[2,2]]")), false},
                          Case{"no fighters", without("fighters"), false},
                          Case{"track 29", with("tracks", Sj::parse("[29,40]")), false},
                          Case{"track past frames", with("tracks", Sj::parse("[30,41]")), false},
                          Case{"inputs one short", shortInputs, false},
                          Case{"inputs with padding", paddedInputs, false},
                          Case{"random without time", without("time"), false},
                          Case{"time 8", with("time", 8), false},
                          Case{"random short", with("random", "AAAA"), false},
                          Case{"random index 626", with("random", B64(random)), false},
                          Case{"other build", with("build", "0.1.39.5"), false},
                          Case{"other id", with("id", "m2"), false}}) {
        Port_QuelmTubeFetch("m1");
        // With no buffer this just asks for the state: 1 is waiting. With one, 2 means a record
        // was handed out, -1 a failure and 0 nothing to report.
        ASSERT_EQ(Port_QuelmTubeTake(nullptr), 1) << c.name;
        EXPECT_EQ(Last("quelm_tube_fetch").args, Sj({{"build", kBuild}, {"id", "m1"}}));
        Reply(kProfiles, Last("quelm_tube_fetch").serial, c.body);
        auto got = std::make_unique<KrvQuelmReplay>();
        // As in Catalog, a field left unwritten must not look right by chance.
        memset(got.get(), 0x33, sizeof *got);
        // Take pumps by itself, so no catalogue call is needed between the reply and this.
        ASSERT_EQ(Port_QuelmTubeTake(got.get()), c.good ? 2 : -1) << c.name;
        EXPECT_EQ(Port_QuelmTubeTake(got.get()), 0) << c.name << ": reported once";
        if (!c.good) continue;
        EXPECT_EQ(got->stage, 34);
        EXPECT_EQ(got->frames, 40);
        EXPECT_EQ(got->fighters[0][0], 249);
        EXPECT_EQ(got->fighters[0][1], 31);
        EXPECT_EQ(got->trackFrames[0], 30);
        EXPECT_EQ(got->trackFrames[1], 40);
        EXPECT_EQ(got->hud.ping[0], 4999);
        EXPECT_EQ(got->hud.ping[1], -1);
        EXPECT_STREQ(got->hud.names[0], "Ana?");
        EXPECT_STREQ(got->hud.names[1], "Bea");
        // The last of the 480 bytes. The index wraps in a byte, so it holds 479 - 256 = 223; an
        // offset or a short copy would show here.
        EXPECT_EQ(got->inputs[479], static_cast<u8>(479));
        const bool random = std::string(c.name) == "good";
        EXPECT_EQ(got->hasRandom, random ? 1 : 0) << c.name;
        // Without random the record's own 7 is ignored and the time is 4.
        EXPECT_EQ(got->time, random ? 7 : 4) << c.name;
        if (random) {
            EXPECT_EQ(got->random[0], 0x12345678u);
            EXPECT_EQ(got->random[624], 7u);
        }
    }
    // A silent backend and a refused command fail the fetch; the state is told once.
    Port_QuelmTubeFetch("m1");
    gRoomsNow += 12000;
    EXPECT_EQ(Port_QuelmTubeTake(nullptr), -1);
    EXPECT_EQ(Port_QuelmTubeTake(nullptr), 0);
    Refuse("quelm_tube_fetch");
    Port_QuelmTubeFetch("m1");
    // The refusal is kept for the next Take, which reports it once just like a bad reply.
    EXPECT_EQ(Port_QuelmTubeTake(nullptr), -1);
    EXPECT_EQ(Port_QuelmTubeTake(nullptr), 0);
}

// Eight characters fill the six bytes exactly: AAEC gives 0, 1, 2 and AwQF gives 3, 4, 5. Padding,
// a missing character, a space and text longer than the room are all refused, with no attempt to
// repair them.
TEST_F(QuelmTubeTest, InputTextIsStrictBase64) {
    u8 out[6];
    EXPECT_TRUE(krvonline::decodeQuelmInput("AAECAwQF", out, sizeof out));
    EXPECT_EQ(out[5], 5);
    EXPECT_FALSE(krvonline::decodeQuelmInput("AAECAwQ=", out, sizeof out));
    EXPECT_FALSE(krvonline::decodeQuelmInput("AAECAwQ", out, sizeof out));
    EXPECT_FALSE(krvonline::decodeQuelmInput("AAEC AwQF", out, sizeof out));
    EXPECT_FALSE(krvonline::decodeQuelmInput("AAECAwQFBgcI", out, sizeof out)) << "more than the room";
}

// A preview's text is read in stretches and 64 characters a step: the bytes and the result are
// Base64Decode's wherever a bad character, an equals sign or the end falls.
TEST_F(QuelmTubeTest, PreviewBase64ReadsAsTheCodec) {
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // 280,040 characters, a multiple of four and longer than 4 * 65536 = 262,144, so the cases
    // below can put a bad character on either side of that point as well as around character 64.
    std::string good(4 * 70000 + 40, 'A');
    u32 seed = 99;
    for (char &c : good) {
        seed = seed * 1103515245u + 12345u;
        // The top six bits pick one of 64 characters. The seed is fixed, so a failure comes back
        // on the next run.
        c = alphabet[seed >> 26];
    }
    struct Case {
        size_t at;
        std::string put;
    };
    // The empty replacement leaves the text whole. No verdict is written down for the others:
    // Base64Decode decides, and the stretched reader has to agree, also on equals signs at the
    // very end.
    for (const Case &c : {Case{0, ""}, Case{0, "*"}, Case{5, "="}, Case{63, "\x80"}, Case{64, "-"}, Case{130, "=="},
                          Case{4 * 65536 - 1, "."}, Case{4 * 65536, "\xff"}, Case{good.size() - 2, "=="},
                          Case{good.size() - 1, "="}, Case{200001, "=AAA"}}) {
        std::string text = good;
        // As many characters go out as come in, so the length stays a multiple of four and only
        // the content can cause a refusal.
        text.replace(c.at, c.put.size(), c.put);
        std::vector<u8> want, got;
        // The limit is 2,550,000 bytes and the text gives at most 210,030, so size plays no part
        // here.
        const bool decoded = krvonline::Base64Decode(text, 3400000 / 4 * 3, want);
        EXPECT_EQ(krvonline::QuelmClipBase64ForTest(text, got), decoded) << c.at;
        if (decoded) {
            EXPECT_TRUE(got == want) << c.at << ": " << got.size() << " bytes, " << want.size() << " wanted";
        }
    }
}

// The slots share one download. A slot that finds the road taken asks again on its next call, and
// a time-out or a bad reply gives the road to whichever slot calls next.
TEST_F(QuelmTubeTest, PreviewsLoadOneAtATimeAndRetry) {
    // Slots run from 0 to 9. This call and the one with a null id change nothing: the single
    // command counted below is slot 0's for m1.
    EXPECT_EQ(Port_QuelmPreviewSlot(10, "m1"), 0);
    EXPECT_EQ(Port_QuelmPreviewSlot(0, nullptr), 0);
    EXPECT_EQ(Port_QuelmPreviewSlot(0, "m1"), 0);
    EXPECT_EQ(Port_QuelmPreviewSlot(1, "m2"), 0);
    ASSERT_EQ(SentCount("quelm_tube_preview_get"), 1u) << "the second slot waits";
    const unsigned first = Last("quelm_tube_preview_get").serial;
    // Previews get 20 s, against 12 s for lists, likes and fetches.
    gRoomsNow += 19999;
    Port_QuelmPreviewSlot(1, "m2");
    EXPECT_EQ(SentCount("quelm_tube_preview_get"), 1u);
    gRoomsNow += 1;
    EXPECT_EQ(Port_QuelmPreviewSlot(0, "m1"), -1) << "timed out";
    EXPECT_EQ(Port_QuelmPreviewSlot(1, "m2"), 0);
    ASSERT_EQ(SentCount("quelm_tube_preview_get"), 2u);
    EXPECT_EQ(Last("quelm_tube_preview_get").args["id"], "m2");
    // A late reply for the first slot is nobody's; a bad reply for the second frees the road.
    Reply(kProfiles, first, Sj{{"id", "m1"}, {"gif", "AAAA"}});
    Reply(kProfiles, Last("quelm_tube_preview_get").serial, Sj{{"id", "m2"}, {"gif", "R0lGODlh"}});
    Catalog();
    EXPECT_EQ(Port_QuelmPreviewSlot(1, "m2"), -1);
    // The clock stood still between the two failures, so both waits began at the same moment. The
    // 5 s after a time-out are over here, the 15 s after a bad reply are not.
    gRoomsNow += 5000;
    Port_QuelmPreviewSlot(0, "m1");
    EXPECT_EQ(SentCount("quelm_tube_preview_get"), 3u) << "slot 0 retries 5 s after its time-out";
    Port_QuelmPreviewSlot(1, "m2");
    EXPECT_EQ(SentCount("quelm_tube_preview_get"), 3u) << "slot 1 waits 15 s after its bad reply";
    // Rebinding starts the slot afresh.
    EXPECT_EQ(Port_QuelmPreviewSlot(0, ""), 0);
    u32 generation = 0, frame = 0;
    // An empty id leaves the slot without a clip, which is what generation 0 stands for; a loaded
    // clip has another number.
    Pixels(0, generation, frame);
    EXPECT_EQ(generation, 0u);
}

// The pump only keeps a reply's clip (it runs under the catalogue's lock); the next slot or
// catalogue call decodes it after letting the lock go, before any other slot asks for its clip.
TEST_F(QuelmTubeTest, ClipsAreDecodedAfterThePump) {
    const std::string gif = Clip(160, 90, 40, 4, [](int f, int x, int y) { return static_cast<u8>(x + y + f); });
    ASSERT_EQ(Port_QuelmPreviewSlot(0, "m1"), 0);
    Reply(kProfiles, Last("quelm_tube_preview_get").serial, Sj{{"id", "m1"}, {"gif", gif}});
    // Take is used here because it pumps without decoding, which leaves the clip in the state
    // between the two steps.
    EXPECT_EQ(Port_QuelmTubeTake(nullptr), 0);  // pumps
    u32 generation = 0, frame = 0;
    // Starts at 1 so that the 0 below has to come from the call.
    int changed = 1;
    Pixels(0, generation, frame, &changed);
    EXPECT_EQ(changed, 0) << "not decoded by the pump";
    Catalog();
    Pixels(0, generation, frame, &changed);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Port_QuelmPreviewSlot(0, "m1"), 1);

    // A slot call decodes the clip waiting for another slot first.
    ASSERT_EQ(Port_QuelmPreviewSlot(1, "m2"), 0);
    Reply(kProfiles, Last("quelm_tube_preview_get").serial, Sj{{"id", "m2"}, {"gif", gif}});
    EXPECT_EQ(Port_QuelmTubeTake(nullptr), 0);
    // This call does two jobs in order: it decodes m2's clip for slot 1, then sends its own
    // request. Slot 1 is therefore ready below without a call of its own in between.
    EXPECT_EQ(Port_QuelmPreviewSlot(2, "m3"), 0);
    EXPECT_EQ(SentCount("quelm_tube_preview_get"), 3u) << "m2 decoded, then m3 asked for";
    EXPECT_EQ(Port_QuelmPreviewSlot(1, "m2"), 1);
}

TEST_F(QuelmTubeTest, ClipsScaleWithScanLinesAndPlayByTheClock) {
    // The writer's own clip: 8 frames, 4 glitched, each pixel shown as its RGB332 colour.
    krvonline::ClipResetForTest();
    krvonline::ClipBegin();
    std::vector<u8> rgba(krvonline::kClipPixels * 4);
    // Red moves by 32 and blue by 64 from frame to frame, so a neighbouring frame shown by mistake
    // fails the pixel check below.
    for (u32 f = 0; f < 8; f++) {
        for (int i = 0; i < krvonline::kClipPixels; i++)
            rgba[4 * i] = static_cast<u8>(i * 3 + f * 32), rgba[4 * i + 1] = static_cast<u8>(i / 160 * 2),
                     rgba[4 * i + 2] = static_cast<u8>(f * 64), rgba[4 * i + 3] = 255;
        krvonline::ClipCaptureForTest(Port_QuelmCaptureEpoch(), rgba.data());
    }
    const std::vector<u8> gif = krvonline::encodeClip(1);
    ASSERT_EQ(Preview("m1", B64(gif)), 1);
    u32 generation = 0, frame = 0;
    int changed = 0;
    // The clip's clock starts when it arrives, which Preview has just done.
    gRoomsNow += 234;  // delays of 30, 30, 40, 30, 30, 40, 30, 30 ms: frame 7 from 230 to 260
    std::vector<u32> px = Pixels(0, generation, frame, &changed);
    ASSERT_EQ(changed, 1);
    EXPECT_NE(generation, 0u);
    // Frame 7 (unglitched): RGB332 -> palette -> scan line -> RGB565 -> 8 bits a channel.
    EXPECT_EQ(frame, 7u);
    // 37 has no factor in common with 160, so the samples wander over all columns and over odd and
    // even rows.
    for (int i = 0; i < krvonline::kClipPixels; i += 37) {
        // For pixel 0, red is 224, green 0 and blue 192, which pack to 227. The palette turns that
        // into 255, 0, 255; row 0 is not darkened, and the result is 0x80FF00FF.
        const u8 r = static_cast<u8>(i * 3 + 7 * 32) & 0xE0, g = static_cast<u8>(i / 160 * 2), b = 7 * 64 & 0xFF;
        const int c332 = r | (g >> 3 & 0x1C) | b >> 6;
        int ch[3] = {(c332 >> 5) * 255 / 7, ((c332 >> 2) & 7) * 255 / 7, (c332 & 3) * 85};
        const int dark = (i / 160) & 1 ? 242 : 255;
        for (int &v : ch) v = v * dark / 255;
        const int r5 = ch[0] >> 3, g6 = ch[1] >> 2, b5 = ch[2] >> 3;
        // The top bits are repeated below to fill eight, so 31 becomes 255 and not 248. Red is the
        // lowest byte, and the top byte is a constant 128.
        const u32 want = static_cast<u32>(r5 << 3 | r5 >> 2) | static_cast<u32>(g6 << 2 | g6 >> 4) << 8 |
                         static_cast<u32>(b5 << 3 | b5 >> 2) << 16 | 128u << 24;
        ASSERT_EQ(px[static_cast<size_t>(i)], want) << "pixel " << i;
    }
    Pixels(0, generation, frame, &changed);
    EXPECT_EQ(changed, 0) << "the same frame is not written again";

    // A clip whose delays make 1,000 ms shows frame 0 again 1,000 ms after it came.
    const std::string second = Clip(160, 90, 10, 10, [](int f, int, int) { return static_cast<u8>(f * 20 + 1); });
    ASSERT_EQ(Preview("m2", second, 1), 1);
    const u32 arrived = static_cast<u32>(gRoomsNow.load());
    // Frame 99 does not exist in this clip, so the 0 expected below must have been written by the
    // call.
    u32 g1 = 0, f1 = 99;
    Pixels(1, g1, f1);
    EXPECT_EQ(f1, 0u);
    // Ten frames of 100 ms: the last one runs from 900 to 999, and 1000 is the first moment of the
    // next round.
    gRoomsNow = arrived + 999;
    Pixels(1, g1, f1);
    EXPECT_EQ(f1, 9u);
    gRoomsNow = arrived + 1000;
    setenv("KRV_QUELM_ALL_GIFS", "1", 1);
    // Reset after setting and again after removing the variable, so that the message is on for
    // this one call and does not leak into later tests.
    Port_EnvResetForTest();
    ::testing::internal::CaptureStderr();
    Pixels(1, g1, f1, &changed);
    const std::string said = ::testing::internal::GetCapturedStderr();
    unsetenv("KRV_QUELM_ALL_GIFS");
    Port_EnvResetForTest();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(f1, 0u);
    EXPECT_EQ(said, "Quelm Tube GIF: TV 1 looped\n");
}

// The scaled frames and their ends, pinned for clips of every shape a preview takes: the writer's
// own (runs, noise, glitched frames), a padded capture, and frames that cover part of the screen,
// show through a transparent index or ask for each disposal.
TEST_F(QuelmTubeTest, PreviewFramesStayTheSame) {
    krvonline::ClipResetForTest();
    krvonline::ClipBegin();
    std::vector<u8> rgba(krvonline::kClipPixels * 4);
    for (u32 f = 0; f < 40; f++) {
        u32 seed = f * 2654435761u + 1;
        for (int i = 0; i < krvonline::kClipPixels; i++) {
            seed = seed * 1103515245u + 12345u;
            // Frames 1, 4, 7 and so on carry noise in three rows of four; the rest is smooth,
            // which gives the writer both long runs and none.
            const bool noisy = f % 3 == 1 && (i / 160) % 4 != 0;
            rgba[4 * i] = static_cast<u8>(noisy ? seed >> 24 : i * 3 + f * 32);
            rgba[4 * i + 1] = static_cast<u8>(noisy ? seed >> 16 : i / 160 * 2);
            rgba[4 * i + 2] = static_cast<u8>(f * 64), rgba[4 * i + 3] = 255;
        }
        krvonline::ClipCaptureForTest(Port_QuelmCaptureEpoch(), rgba.data());
    }
    std::vector<u8> palette(768);
    for (int i = 0; i < 768; i++) palette[static_cast<size_t>(i)] = static_cast<u8>(i * 37);
    std::vector<GifFrameSpec> parts(4);
    for (int f = 0; f < 4; f++) {
        GifFrameSpec &s = parts[static_cast<size_t>(f)];
        // Frame 0 covers the screen. The others are patches inside it: 70 x 40 at 7,5, then 90 x
        // 50 at 14,10 and 110 x 60 at 21,15, so the earlier picture must survive around them.
        s.w = f == 0 ? 160 : 50 + 20 * f, s.h = f == 0 ? 90 : 30 + 10 * f, s.left = 7 * f, s.top = 5 * f;
        // Disposal runs from 0 to 3, one for each frame, and index 9 is transparent in frame 2
        // alone.
        s.delayCs = 3 + f, s.transparent = f == 2 ? 9 : -1, s.disposal = f;
        s.indexes.resize(static_cast<size_t>(s.w) * s.h);
        // Each 23rd pixel is 9, so frame 2 is sure to have holes; in the other frames the same
        // index is drawn as a colour.
        for (size_t i = 0; i < s.indexes.size(); i++) s.indexes[i] = static_cast<u8>(i % 23 == 0 ? 9 : i * (f + 1));
    }
    const std::string partial = GifFile(160, 90, palette, parts);
    struct Case {
        const char *name;
        std::string gif;
        size_t frames;
        u64 fnv;
    };
    for (const Case &c :
         {Case{"writer's clip", B64(krvonline::encodeClip(1)), 40, 15211435581297692031ull},
          Case{"padded",
               Clip(128, 72, 20, 4,
                    [](int f, int x, int y) { return static_cast<u8>(x < 64 && y < 32 ? x * y + f : 0); }),
               20, 7116088759465927147ull},
          Case{"128 x 72", Clip(128, 72, 9, 1, [](int f, int x, int y) { return static_cast<u8>(x + 3 * y + f); }), 9,
               11325770147586637409ull},
          Case{"partial frames", B64(std::vector<u8>(partial.begin(), partial.end())), 4, 12810497139997926830ull}}) {
        krvonline::DecodedPreview clip;
        ASSERT_TRUE(krvonline::decodeQuelmPreview(c.gif, clip)) << c.name;
        ASSERT_EQ(clip.ends.size(), c.frames) << c.name;
        ASSERT_EQ(clip.frames.size(), c.frames * krvonline::kClipPixels) << c.name;
        u64 h = 14695981039346656037ull;
        // Hashes byte by byte, so the order of the three calls below is part of the pinned values.
        // The numbers are hashed as they lie in memory, low byte first.
        auto mix = [&h](const void *d, size_t n) {
            for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const u8 *>(d)[i]) * 1099511628211ull;
        };
        mix(clip.frames.data(), clip.frames.size() * sizeof(u16));
        mix(clip.ends.data(), clip.ends.size() * sizeof(u32));
        mix(&clip.padded, 1);
        EXPECT_EQ(h, c.fnv) << c.name;
        krvonline::DecodedPreview library;
        krvonline::QuelmPreviewLibraryOnlyForTest(true);
        const bool read = krvonline::decodeQuelmPreview(c.gif, library);
        // Switched back before the result is asserted: a failed ASSERT leaves the test at once and
        // would otherwise leave the switch on for those that follow.
        krvonline::QuelmPreviewLibraryOnlyForTest(false);
        ASSERT_TRUE(read) << c.name;
        EXPECT_TRUE(library.frames == clip.frames && library.ends == clip.ends && library.padded == clip.padded)
            << c.name << ": the image library's reading differs";
    }
}

// A capture counts as padded when its content sits in the top-left corner with black around it.
// Its last pixel tells the cases apart: white if the corner was stretched over the screen, black
// if the frame was scaled as it is.
TEST_F(QuelmTubeTest, PaddedCapturesAreScaledFromTheirCorner) {
    // Content in the top-left 64 x 32 of a 128 x 72 screen, the rest black.
    auto corner = [](int, int x, int y) { return static_cast<u8>(x < 64 && y < 32 ? 0xFF : 0); };
    auto whole = [](int, int, int) { return static_cast<u8>(0xFF); };
    struct Case {
        const char *name;
        std::string gif;
        bool padded;
        u16 bottomRight;  // RGB565 of the last pixel of row 88 (no scan line there)
    };
    // The cases drop one condition at a time: 19 frames are too few to judge, a filled screen has
    // no black border, and a clip already 160 x 90 is left as it is.
    for (const Case &c : {Case{"128 x 72, 20 frames", Clip(128, 72, 20, 4, corner), true, 0xFFFF},
                          Case{"128 x 72, 19 frames", Clip(128, 72, 19, 4, corner), false, 0},
                          Case{"128 x 72 filled", Clip(128, 72, 20, 4, whole), false, 0xFFFF},
                          Case{"160 x 90", Clip(160, 90, 20, 4, corner), false, 0}}) {
        krvonline::DecodedPreview clip;
        ASSERT_TRUE(krvonline::decodeQuelmPreview(c.gif, clip)) << c.name;
        EXPECT_EQ(clip.padded, c.padded) << c.name;
        EXPECT_EQ(clip.frames[160 * 88 + 159], c.bottomRight) << c.name;
    }
    // Through a slot, to the renderer's pixels: the corner fills the screen.
    ASSERT_EQ(Preview("m1", Clip(128, 72, 20, 4, corner)), 1);
    u32 generation = 0, frame = 0;
    const std::vector<u32> px = Pixels(0, generation, frame);
    EXPECT_EQ(px[160 * 88 + 159], 0x80FFFFFFu);
    // White darkened by 242 / 255 is 242. Five bits keep 30 of it, shown as 247 (F7), and six bits
    // keep 60, shown as 243 (F3).
    EXPECT_EQ(px[160 * 89 + 159], 0x80F7F3F7u) << "an odd row, darkened";
}

}  // namespace
