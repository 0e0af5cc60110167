// Profile pictures as the overlay uses them: the one draft being framed (its own lock; the image
// work runs under it), uploads and removals on the card channel, and the cache of downloaded
// pictures (48 ids, under rankedLock) with its three ways of decoding a media object: the
// animation atlas, the avatar's detail picture, the thumbnails.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "online/online_private.h"
#include "online/profile_codec.h"
#include "port/core/env.h"
#include "port/online/profile_card.h"
#include "port/overlay/fight_panels.h"

namespace krvonline {
namespace {

// At the limit the oldest inserted id is evicted. Reading an entry does not renew its place.
constexpr size_t kCacheMax = 48;
// Counted from the moment a request is sent, so an unanswered id is asked for again at most every
// 15 seconds.
constexpr uint64_t kMediaRetryMs = 15000;
constexpr int kRosterW = 256, kRosterH = 512;
constexpr int kRosterDelayMs = 200;
constexpr int kPreviewSide = 768, kTileSide = 128, kBannerTileH = 192, kBannerStepH = 32;
constexpr int kAtlasColumnsMax = 8;
// Accepted tile sides of a downloaded animation. For a banner this is half the tile's width.
constexpr int kTileSides[] = {96, 128, 160, 192, 224, 256};
constexpr int kAtlasDelayMin = 20, kAtlasDelayMax = 240000;
constexpr int kThumbDelayMin = 100, kThumbDelayMax = 1000;
constexpr size_t kSmallAvatarText = 2732;  // a 32 x 32 RGB565 thumbnail as base64
constexpr int kStillDelayShown = 100;

// Covers only the draft. Loading a file and reading a roster portrait happen before it is taken,
// while scaling and encoding the draft hold it throughout.
std::mutex profileDraftLock;
ProfileImageSource profileDraft;

// One cached id. A null body means nothing can be shown yet, a request of 0 means no reply is
// expected, and `until` is the earliest tick at which the next request may go out.
struct MediaRequest {
    std::string id;
    uint32_t request = 0;
    uint64_t until = 0;
    Sj body;  // null until a reply came
};
std::deque<MediaRequest> profileMedia;  // oldest first

bool Motion(const std::string &kind) { return kind == "motion" || kind == "banner_motion"; }

// A non-negative integer member that fits an int, else false.
bool IntOf(const Sj &value, const char *key, int &out) {
    uint32_t v = 0;
    // The upper bound is checked before the cast, so a value such as 3000000000 fails instead of
    // turning negative. `out` is untouched on failure.
    if (!NumberIf(value, key, v) || v > static_cast<uint32_t>(INT32_MAX)) return false;
    out = static_cast<int>(v);
    return true;
}

// The owned RGBA block handed to the caller.
struct Block {
    // Comes from malloc, so whoever receives it through Take must release it with free. If a
    // reader returns early, the destructor frees it instead.
    u8 *p = nullptr;
    size_t bytes = 0;
    explicit Block(size_t n) : p(static_cast<u8 *>(malloc(n))), bytes(p ? n : 0) {}
    ~Block() { free(p); }
    u8 *Take() {
        u8 *out = p;
        p = nullptr;
        return out;
    }
};

// Width and height describe one tile, not the whole sheet. The delays are not set here: each
// reader fills them itself.
void Hand(ProfileMedia *out, Block &block, int w, int h, int count, int columns) {
    out->bytes = block.bytes;
    out->rgba = block.Take();
    out->width = w, out->height = h, out->count = count, out->columns = columns;
}

// a. The animation atlas: tiles of a fixed set of sides, 2 to 120 steps.
bool ReadAnimation(const Sj &body, const std::string &kind, ProfileMedia *out) {
    if (!Motion(kind)) return false;
    auto anim = body.find("animation");
    if (anim == body.end() || !anim->is_object()) return false;
    int w = 0, h = 0;
    if (!IntOf(*anim, "width", w) || !IntOf(*anim, "height", h)) return false;
    const bool banner = kind == "banner_motion";
    const int r = banner ? w / 2 : w;
    // A banner_motion 256 wide gives r = 128 and must be 64 high; a motion 128 wide must be 128
    // high. An odd banner width such as 257 also gives r = 128, and the w != 2 * r test below
    // rejects it.
    if (std::find(std::begin(kTileSides), std::end(kTileSides), r) == std::end(kTileSides)) return false;
    if (banner ? (w != 2 * r || h != w / 4) : h != w) return false;
    auto delays = anim->find("delays");
    auto atlas = anim->find("atlas");
    if (delays == anim->end() || !delays->is_array() || atlas == anim->end() || !atlas->is_string()) return false;
    const int n = static_cast<int>(delays->size());
    if (n < 2 || n > kProfileMaxFrames) return false;
    int steps[kProfileMaxFrames];
    for (int i = 0; i < n; i++) {
        const Sj &d = (*delays)[static_cast<size_t>(i)];
        // A delay out of range rejects the whole animation, unlike the thumbnails, whose delays
        // are clamped.
        if (!d.is_number_unsigned() || d.get<uint64_t>() < kAtlasDelayMin || d.get<uint64_t>() > kAtlasDelayMax)
            return false;
        steps[i] = static_cast<int>(d.get<uint64_t>());
    }
    // Rows are rounded up: 10 steps give 8 columns and (10 + 7) / 8 = 2 rows, with the last 6
    // cells unused. At 128 x 128 per tile that is a 1024 x 256 sheet of 1048576 bytes.
    const int columns = std::min(kAtlasColumnsMax, n), rows = (n + columns - 1) / columns;
    Block block(static_cast<size_t>(w) * columns * h * rows * 4);
    if (!block.p) return false;
    const std::string &text = atlas->get_ref<const std::string &>();
    if (!profileDecodeImage(text, block.p, nullptr, nullptr, kProfileAtlasBytes, w * columns, h * rows)) return false;
    // Copied only after the atlas decoded, so a failed animation leaves `out` unchanged for the
    // next reader to try.
    memcpy(out->delays, steps, sizeof(int) * static_cast<size_t>(n));
    Hand(out, block, w, h, n, columns);
    return true;
}

// b. The avatar's detail picture (a square of at most 768).
bool ReadDetail(const Sj &body, const std::string &kind, ProfileMedia *out) {
    if (kind != "avatar") return false;
    auto detail = body.find("detail");
    if (detail == body.end() || !detail->is_string()) return false;
    // The picture's size is known only after decoding, so the block starts at the largest case,
    // 768 x 768 x 4 = 2359296 bytes.
    Block block(static_cast<size_t>(kProfileDetailSideMax) * kProfileDetailSideMax * 4);
    if (!block.p) return false;
    int w = 0, h = 0;
    if (!profileDecodeAvatar(detail->get_ref<const std::string &>(), block.p, &w, &h)) return false;
    // The block handed over is the picture's size.
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    // realloc may move the block, so the pointer is replaced. If it fails, the old block is still
    // valid and keeps its larger byte count.
    if (u8 *fit = static_cast<u8 *>(realloc(block.p, bytes))) block.p = fit, block.bytes = bytes;
    out->delays[0] = kStillDelayShown;
    Hand(out, block, w, h, 1, 1);
    return true;
}

// c. The thumbnails, stacked top to bottom.
bool ReadThumbnails(const Sj &body, const std::string &kind, ProfileMedia *out) {
    int w = 0, h = 0;
    profileImageDimensions(kind, w, h);
    auto frames = body.find("frames");
    auto delays = body.find("delays");
    if (frames == body.end() || !frames->is_array() || delays == body.end() || !delays->is_array()) return false;
    const size_t n = frames->size();
    // Motion kinds may carry 1 to 6 frames and the others exactly one, each with its own delay.
    if (n == 0 || n > (Motion(kind) ? static_cast<size_t>(kProfileThumbnailsMax) : 1u) || delays->size() != n)
        return false;
    // The text length tells a small avatar apart: 32 x 32 x 2 = 2048 bytes encode to 683 groups of
    // 4 characters, which is 2732.
    if (kind == "avatar" && (*frames)[0].is_string() &&
        (*frames)[0].get_ref<const std::string &>().size() == kSmallAvatarText)
        w = h = 32;
    const size_t one = static_cast<size_t>(w) * h * 4;
    Block block(n * one);
    if (!block.p) return false;
    for (size_t i = 0; i < n; i++) {
        const Sj &f = (*frames)[i], &d = (*delays)[i];
        if (!f.is_string() || !d.is_number_unsigned()) return false;
        // Frame i starts at i * one, so the frames form a single column, matching the column count
        // of 1 passed to Hand.
        if (!profilePixels(f.get_ref<const std::string &>(), block.p + i * one, one)) return false;
        out->delays[i] = static_cast<int>(std::clamp<uint64_t>(d.get<uint64_t>(), kThumbDelayMin, kThumbDelayMax));
    }
    Hand(out, block, w, h, static_cast<int>(n), 1);
    return true;
}

// The render-test sample pictures: a file read and framed as an avatar, shown as one picture.
int ReadSample(const char *id, ProfileMedia *out) {
    // Any id other than preview-local selects the rival's path; Port_ProfileMediaRead lets only
    // the two sample ids through.
    const bool local = strcmp(id, "preview-local") == 0;
    const char *path = Port_GetEnv(local ? Sw::RankedPreviewLocal : Sw::RankedPreviewRival);
    if (!path || !path[0]) return 0;
    const Sj media = profileImage(path, "avatar");
    if (!media.is_object()) return 0;
    if (ReadDetail(media, "avatar", out)) return 1;
    // Without a detail: the first 80 x 80 thumbnail.
    auto frames = media.find("frames");
    if (frames == media.end() || !frames->is_array() || frames->empty() || !(*frames)[0].is_string()) return 0;
    Block block(80 * 80 * 4);
    if (!block.p || !profilePixels((*frames)[0].get_ref<const std::string &>(), block.p, block.bytes)) return 0;
    out->delays[0] = kStillDelayShown;
    Hand(out, block, 80, 80, 1, 1);
    return 1;
}

int Submit(const Sj &args) {
    RankedGuard guard;
    // Routing comes first, so a change of project clears the old state before the new message is
    // sent rather than after.
    ProfileRoute();
    return CardChannelSend("profile_media_save", args) ? 1 : 0;
}

}  // namespace

// Called from the pump with rankedLock held. Idle entries have request 0 and would match serial 0,
// which is why ProfileWaits rules that serial out first.
bool MediaWaits(uint32_t serial) {
    for (const MediaRequest &m : profileMedia)
        if (m.request == serial) return true;
    return false;
}

// Stores a reply for the entry that asked. A body naming another id is consumed but not stored, so
// the entry stays empty and is requested again once its retry time has passed.
bool MediaReply(uint32_t serial, const Sj &body) {
    for (MediaRequest &m : profileMedia) {
        if (m.request != serial) continue;
        m.request = 0;
        if (Text(body, "id") == m.id) m.body = body;
        return true;
    }
    return false;
}

void MediaReset() { profileMedia.clear(); }

int profileMediaSubmit(const Sj &args) { return Submit(args); }

size_t MediaCacheSizeForTest() {
    RankedGuard guard;
    return profileMedia.size();
}

}  // namespace krvonline

using namespace krvonline;

// Returns 1 or an import error; any error other than the size one is reported as invalid. The file
// is loaded before the lock is taken, and a failed load keeps the previous draft.
int Port_ProfileDraftFile(const char *kind, const char *path) {
    int error = KRV_PROFILE_IMPORT_INVALID;
    ProfileImageSource loaded = loadProfileImage(path, kind, &error);
    if (loaded.pixels.empty())
        return error == KRV_PROFILE_IMPORT_SIZE ? KRV_PROFILE_IMPORT_SIZE : KRV_PROFILE_IMPORT_INVALID;
    std::lock_guard<std::mutex> guard(profileDraftLock);
    profileDraft = std::move(loaded);
    return 1;
}

// Makes a roster portrait the draft: a single 256 x 512 avatar frame. If no portrait is available
// the current draft stays.
int Port_ProfileDraftRoster(int chara) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kRosterW) * kRosterH * 4);
    if (!Port_ProfileRosterPortrait(chara, rgba.data())) return 0;
    std::lock_guard<std::mutex> guard(profileDraftLock);
    profileDraft = ProfileImageSource{};
    profileDraft.kind = "avatar";
    profileDraft.pixels = std::move(rgba);
    profileDraft.delays = {kRosterDelayMs};
    profileDraft.width = kRosterW, profileDraft.height = kRosterH;
    return 1;
}

void Port_ProfileDraftReset() {
    std::lock_guard<std::mutex> guard(profileDraftLock);
    profileDraft = ProfileImageSource{};
}

// Draws the framed draft into the caller's buffers. `rgba` needs room for up to
// kProfilePreviewBytes and `delays` for up to kProfileMaxFrames entries; on 0 nothing has been
// written.
int Port_ProfileDraftPreview(u8 *rgba, int *width, int *height, int *count, int *columns, int *delays, float x, float y,
                             float zoom) {
    if (!rgba || !width || !height || !count || !columns || !delays) return 0;
    std::lock_guard<std::mutex> guard(profileDraftLock);
    if (profileDraft.pixels.empty()) return 0;
    const std::vector<ProfileFrame> timeline = profileTimeline(profileDraft);
    const int steps = static_cast<int>(timeline.size());
    if (steps < 1 || steps > kProfileMaxFrames) return 0;
    // The number of steps decides the size, not the kind: a single step is drawn at 768 x 768, or
    // 768 x 192 for a banner, and several steps as tiles of 128 x 128 or 128 x 32.
    const int w = steps < 2 ? kPreviewSide : kTileSide;
    const bool banner = profileDraft.kind == "banner" || profileDraft.kind == "banner_motion";
    const int h = banner ? (steps < 2 ? kBannerTileH : kBannerStepH) : w;
    const int cols = std::min(kAtlasColumnsMax, steps), rows = (steps + cols - 1) / cols;
    // Checked before drawing, in 64 bits because the first factor is cast. 120 square steps need 8
    // x 128 by 15 x 128 pixels, or 7864320 bytes.
    if (static_cast<uint64_t>(cols) * w * rows * h * 4 > kProfilePreviewBytes) return 0;
    profileAtlas(profileDraft, timeline, rgba, w, h, 4, x, y, zoom);
    *width = w, *height = h, *count = steps, *columns = cols;
    for (int i = 0; i < steps; i++) delays[i] = timeline[static_cast<size_t>(i)].delay;
    return 1;
}

int Port_ProfileDraftUpload(float x, float y, float zoom) {
    Sj media;
    {
        // The inner scope releases the draft lock before the submit takes rankedLock, so the two
        // are not nested.
        std::lock_guard<std::mutex> guard(profileDraftLock);
        media = encodeProfileImage(profileDraft, x, y, zoom);
    }
    if (!media.is_object() || media.empty()) return 0;
    return profileMediaSubmit(media);
}

void Port_ProfileMediaSave(const char *kind, const char *path) {
    if (!kind || !kind[0]) return;
    // A null path asks for the picture's removal. An empty string is not null and goes through the
    // normal load.
    if (!path) {
        profileMediaSubmit(Sj{{"kind", kind}, {"remove", true}});
        return;
    }
    const Sj media = profileImage(path, kind);
    if (media.is_object() && !media.empty()) profileMediaSubmit(media);
}

// Meant to be polled: returns 0 while the picture is being fetched and 1 once it is decoded. On 1
// the caller owns out->rgba; on 0 `out` is untouched.
int Port_ProfileMediaRead(const char *id, ProfileMedia *out) {
    if (!id || !id[0] || !out) return 0;
    ProfileMedia got{};
    if (Port_EnvOn(Sw::RenderTest) && (strcmp(id, "preview-local") == 0 || strcmp(id, "preview-rival") == 0)) {
        if (!ReadSample(id, &got)) return 0;
        *out = got;
        return 1;
    }
    RankedGuard guard;
    // Routing and pumping come before the lookup: a project change empties the cache, which would
    // invalidate an iterator, and a reply already in the inbox can be used in this same call.
    ProfileRoute();
    const uint64_t now = Ticks();
    ProfilePump(now);
    auto it = std::find_if(profileMedia.begin(), profileMedia.end(), [&](const MediaRequest &m) { return m.id == id; });
    if (it == profileMedia.end()) {
        // Evicting an entry that still waits also gives up its reply, since MediaWaits no longer
        // knows the serial and the pump drops it.
        if (profileMedia.size() >= kCacheMax) profileMedia.pop_front();
        profileMedia.push_back(MediaRequest{id, 0, 0, Sj()});
        it = profileMedia.end() - 1;
    }
    MediaRequest &m = *it;
    if (m.body.is_null()) {
        if (now >= m.until) {
            m.request =
                ProfileRequest("profile_media_get", Sj{{"animation", 2}, {"detail", 2}, {"hd", true}, {"id", m.id}});
            // Set even when ProfileRequest returns 0 because the send failed, so failures are also
            // spaced 15 seconds apart. A retry replaces the serial, and a late reply to the
            // earlier one is ignored.
            m.until = now + kMediaRetryMs;
        }
        return 0;
    }
    const std::string kind = Text(m.body, "kind");
    if (ReadAnimation(m.body, kind, &got)) {
        // The overlay keeps the animation as a texture: the large body is not kept.
        m.body = Sj();
        // Zero lets the very next read request the animation again at once, so the caller should
        // keep the result instead of reading every frame.
        m.until = 0;
    } else if (!ReadDetail(m.body, kind, &got) && !ReadThumbnails(m.body, kind, &got)) {
        // The body stays cached, so later reads fail again without a new request until the entry
        // is evicted or the cache is reset. Decodable stills also stay and are decoded anew on
        // each read.
        return 0;
    }
    *out = got;
    return 1;
}
