// The replay catalogue over hostile replies of consumer 4. Byte 0: 0xFF reads the rest as a
// downloaded clip (through the preview decoding); otherwise it chooses the requests made before
// the lines (bit 0 the list, bit 1 a fetch, bit 2 a like, bit 3 preview slots 0 and 1 bound).
// Then one line each:
//   a JSON object   a reply of the inbox (a "serial" of 1 to 64 names the n-th request made)
//   "+<ms>"         the clock moves on
//   "P"             the backend project changes
//   "L" / "F" / "V" / "C"   a like, a fetch, the fetched match watched, the fetch cancelled
//   "S<k><id>"      preview slot k (a digit) bound to the id (empty: none)
// After every line every view is read. Properties: the catalogue keeps at most ten rows with ids
// of 1 to 63 printable bytes, clean names and counts within 0..1,000,000; a fetched record is
// within the ranges the battle flow checks; the slots' pictures are opaque and a decoded clip has
// 1 to 300 frames of 14,400 pixels with rising end times, the same through the image library's
// reader alone.
#include <memory>
#include <string>

#include "online/profile_codec.h"
#include "online/quelm_tube.h"
#include "online_rooms_fuzz.h"
#include "port/online/quelm_replay.h"
#include "port/online/replay_catalog.h"
#include "port/online/replay_clip.h"

namespace {

using onlinefuzz::CleanText;

void CheckClip(const krvonline::DecodedPreview &clip) {
    FUZZ_CHECK(!clip.ends.empty() && clip.ends.size() <= 300, "%zu frames", clip.ends.size());
    FUZZ_CHECK(clip.frames.size() == clip.ends.size() * 14400, "%zu pixels", clip.frames.size());
    u32 last = 0;
    for (u32 e : clip.ends) {
        FUZZ_CHECK(e >= last + 30 && e <= last + 200, "frame ends %u after %u", e, last);
        last = e;
    }
}

void CheckViews() {
    KrvQuelmCatalog c;
    Port_QuelmTubeCatalog(&c, 0);
    FUZZ_CHECK(c.state >= -1 && c.state <= 1 && c.count >= 0 && c.count <= 10, "catalogue %d %d", c.state, c.count);
    for (int i = 0; i < c.count; i++) {
        const KrvQuelmEntry &e = c.entries[i];
        FUZZ_CHECK(CleanText(e.id, sizeof e.id) && e.id[0], "row id");
        FUZZ_CHECK(CleanText(e.players[0], sizeof e.players[0]) && CleanText(e.players[1], sizeof e.players[1]),
                   "row names");
        FUZZ_CHECK(e.likes >= 0 && e.likes <= 1000000 && e.views >= 0 && e.views <= 1000000, "counts");
        FUZZ_CHECK((e.liked == 0 || e.liked == 1) && (e.hasPreview == 0 || e.hasPreview == 1), "flags");
    }
    static auto r = std::make_unique<KrvQuelmReplay>();
    const int state = Port_QuelmTubeTake(r.get());
    FUZZ_CHECK(state >= -1 && state <= 2, "fetch state %d", state);
    if (state == 2) {
        FUZZ_CHECK(r->stage >= 0 && r->stage < 35 && r->frames >= 30 && r->frames <= 9000, "record %d %d", r->stage,
                   r->frames);
        for (int s = 0; s < 2; s++) {
            FUZZ_CHECK(r->trackFrames[s] >= 30 && r->trackFrames[s] <= r->frames, "track %d", r->trackFrames[s]);
            FUZZ_CHECK(
                r->fighters[s][0] >= 0 && r->fighters[s][0] < 250 && r->fighters[s][1] >= 0 && r->fighters[s][1] < 32,
                "fighter");
            FUZZ_CHECK(r->hud.ping[s] >= -1 && r->hud.ping[s] < 5000, "ping %d", r->hud.ping[s]);
            FUZZ_CHECK(CleanText(r->hud.names[s], sizeof r->hud.names[s]), "HUD name");
        }
        FUZZ_CHECK(r->time >= 0 && r->time <= 7 && (r->hasRandom == 0 || r->hasRandom == 1), "time %d", r->time);
        FUZZ_CHECK(!r->hasRandom || r->random[624] <= 625, "random index");
    }
    static std::vector<u32> px(14400);
    for (int slot = 0; slot < 10; slot++) {
        u32 generation = 0, frame = 0;
        if (!Port_QuelmPreviewPixels(slot, &generation, &frame, px.data())) continue;
        FUZZ_CHECK(generation != 0, "a picture of version 0");
        for (u32 p : px) FUZZ_CHECK(p >> 24 == 128, "alpha %u", p >> 24);
    }
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    onlinefuzz::Initialize();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    if (data[0] == 0xFF) {
        const std::string text = krvonline::profileBase64(data + 1, size - 1);
        krvonline::DecodedPreview clip, library;
        const bool decoded = krvonline::decodeQuelmPreview(text, clip);
        if (decoded) CheckClip(clip);
        krvonline::QuelmPreviewLibraryOnlyForTest(true);
        const bool libraryDecoded = krvonline::decodeQuelmPreview(text, library);
        krvonline::QuelmPreviewLibraryOnlyForTest(false);
        FUZZ_CHECK(decoded == libraryDecoded, "decoded %d, by the library %d", decoded, libraryDecoded);
        FUZZ_CHECK(clip.frames == library.frames && clip.ends == library.ends && clip.padded == library.padded,
                   "frames differ from the library's");
        return 0;
    }
    onlinefuzz::Begin();
    KrvQuelmCatalog c;
    if (data[0] & 1) Port_QuelmTubeCatalog(&c, 1);
    if (data[0] & 2) Port_QuelmTubeFetch("m1");
    if (data[0] & 4) Port_QuelmTubeLike("m1", 1);
    if (data[0] & 8) Port_QuelmPreviewSlot(0, "m1"), Port_QuelmPreviewSlot(1, "m2");
    onlinefuzz::Lines(data + 1, size - 1, [&](std::string_view line) {
        if (line.empty()) return;
        if (line[0] == '+') onlinefuzz::gNow += std::strtoull(std::string(line.substr(1, 9)).c_str(), nullptr, 10);
        else if (line == "P") onlinefuzz::gProject = "https://other.test";
        else if (line == "L") Port_QuelmTubeLike("m1", 0);
        else if (line == "F") Port_QuelmTubeFetch("m1");
        else if (line == "V") Port_QuelmTubeViewed();
        else if (line == "C") Port_QuelmTubeCancel();
        else if (line[0] == 'S' && line.size() >= 2)
            Port_QuelmPreviewSlot(static_cast<unsigned>(line[1] - '0'), std::string(line.substr(2)).c_str());
        else {
            Sj m = onlinefuzz::Message(line);
            if (!m.is_discarded()) krvsignal::emit(4, m);
        }
        CheckViews();
    });
    return 0;
}
