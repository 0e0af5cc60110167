// Profile pictures from other players and from the player's files. Byte 0 picks the reader:
//   0: an image file (byte 1 the kind), loaded as an import; an accepted picture keeps the
//      import's limits, its timeline covers it in at most 120 in-order steps, and a small still
//      one encodes into a media object whose thumbnails and detail decode again;
//   1: a thumbnail text (byte 1 the kind whose size it has);
//   2: a picture (the rest, sent as base64): byte 1 bit 0 an atlas of bytes 2-3 x 4-5 (each at
//      most 2,048) instead of a detail; an accepted one has the size asked for.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "online/profile_codec.h"
#include "port/online/profile_card.h"

namespace {

const char *const kKinds[] = {"avatar", "motion", "banner", "banner_motion", "avatar_auto"};

void CheckTimeline(const krvonline::ProfileImageSource &s) {
    const std::vector<krvonline::ProfileFrame> t = krvonline::profileTimeline(s);
    int total = 0, covered = 0, last = -1;
    for (int d : s.delays) total += d < 20 ? 20 : d > 1000 ? 1000 : d;
    for (const krvonline::ProfileFrame &f : t) {
        FUZZ_CHECK(f.source >= last && f.source < static_cast<int>(s.delays.size()), "step source %d", f.source);
        FUZZ_CHECK(f.delay > 0, "step of %d ms", f.delay);
        last = f.source;
        covered += f.delay;
    }
    FUZZ_CHECK(t.size() <= krvonline::kProfileStepsMax, "%zu steps", t.size());
    FUZZ_CHECK(covered == total, "steps cover %d of %d ms", covered, total);
}

void CheckMedia(const krvonline::ProfileImageSource &s) {
    const Sj m = krvonline::encodeProfileImage(s, 0.5f, 0.25f, 1.5f);
    FUZZ_CHECK(m.is_object() && m["frames"].is_array() && m["delays"].size() == m["frames"].size(), "media object");
    int w = 0, h = 0;
    krvonline::profileImageDimensions(s.kind, w, h);
    if (m.contains("detail")) {
        w = h = 32;
        std::vector<uint8_t> detail(krvonline::kProfileDetailSideMax * krvonline::kProfileDetailSideMax * 4);
        int dw = 0, dh = 0;
        FUZZ_CHECK(krvonline::profileDecodeAvatar(m["detail"].get<std::string>(), detail.data(), &dw, &dh),
                   "the detail does not decode");
        FUZZ_CHECK(dw == dh && dw <= s.width && dw <= s.height, "detail %dx%d of %dx%d", dw, dh, s.width, s.height);
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < m["frames"].size(); i++) {
        FUZZ_CHECK(krvonline::profilePixels(m["frames"][i].get<std::string>(), rgba.data(), rgba.size()),
                   "thumbnail %zu does not decode", i);
        const int d = m["delays"][i].get<int>();
        FUZZ_CHECK(d >= 100 && d <= 1000, "thumbnail delay %d", d);
    }
}

}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2) return 0;
    const u8 mode = data[0] % 3, arg = data[1];
    const u8 *rest = data + 2;
    const size_t n = size - 2;
    if (mode == 0) {
        const char *kind = kKinds[arg % 5];
        int error = 0;
        krvonline::ProfileImageSource s = krvonline::loadProfileImageBytes(rest, n, kind, &error);
        if (s.pixels.empty()) {
            FUZZ_CHECK(error == KRV_PROFILE_IMPORT_INVALID, "refusal %d", error);
            return 0;
        }
        const size_t frames = s.delays.size();
        const bool animated = s.kind == "motion" || s.kind == "banner_motion";
        FUZZ_CHECK(s.width >= 1 && s.width <= krvonline::kProfileSideMax && s.height >= 1 &&
                       s.height <= krvonline::kProfileSideMax,
                   "size %dx%d", s.width, s.height);
        FUZZ_CHECK(s.pixels.size() == frames * s.width * s.height * 4, "%zu bytes for %zu frames", s.pixels.size(),
                   frames);
        FUZZ_CHECK(frames >= 1 && (animated || frames == 1) && (s.kind != "banner_motion" || frames >= 2),
                   "%zu frames of %s", frames, s.kind.c_str());
        FUZZ_CHECK(
            frames <= krvonline::kProfileGifFramesMax && frames * s.width * s.height <= krvonline::kProfileGifPixelsMax,
            "%zu frames of %dx%d", frames, s.width, s.height);
        CheckTimeline(s);
        // Encoding writes PNG and JPEG files of up to 768 pixels a side: small stills only.
        if (!animated && s.width * s.height <= 64 * 64) CheckMedia(s);
    } else if (mode == 1) {
        int w = 0, h = 0;
        krvonline::profileImageDimensions(kKinds[arg % 5], w, h);
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
        const std::string_view text(reinterpret_cast<const char *>(rest), n);
        if (krvonline::profilePixels(text, rgba.data(), rgba.size()))
            for (size_t i = 3; i < rgba.size(); i += 4) FUZZ_CHECK(rgba[i] == 255, "alpha %u", rgba[i]);
    } else {
        int aw = 0, ah = 0;
        size_t at = 0;
        if (arg & 1) {
            if (n < 4) return 0;
            aw = (rest[0] | rest[1] << 8) % 2049, ah = (rest[2] | rest[3] << 8) % 2049;
            if (aw == 0 || ah == 0) return 0;
            at = 4;
        }
        const size_t side = krvonline::kProfileDetailSideMax;
        std::vector<uint8_t> rgba(aw ? static_cast<size_t>(aw) * ah * 4 : side * side * 4);
        const std::string text = krvonline::profileBase64(rest + at, n - at);
        int w = -1, h = -1;
        const size_t maxBytes = aw ? krvonline::kProfileAtlasBytes : krvonline::kProfileAvatarWireBytes;
        if (krvonline::profileDecodeImage(text, rgba.data(), &w, &h, maxBytes, aw, ah)) {
            if (aw) FUZZ_CHECK(w == aw && h == ah, "%dx%d for an atlas of %dx%d", w, h, aw, ah);
            else FUZZ_CHECK(w == h && w >= 1 && w <= static_cast<int>(side), "detail %dx%d", w, h);
        }
    }
    return 0;
}
