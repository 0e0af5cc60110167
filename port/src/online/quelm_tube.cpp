// The shared replay catalogue: the list of up to ten matches, likes, views, the fetch of a match's
// replay record, and ten preview slots that download a match's GIF clip one at a time, check it,
// and keep it as 160 x 90 RGB565 frames for the renderer. The catalogue, the fetch and the slots'
// requests live under rankedLock; the slots' pictures under previewLock, which the render thread
// takes alone (rankedLock is always taken first).
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "online/gif_walk.h"
#include "online/online_private.h"
#include "online/profile_codec.h"
#include "online/quelm_tube.h"
#include "online/replay_clip.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/online/quelm_replay.h"
#include "port/online/replay_catalog.h"
#include "port/online/replay_clip.h"

namespace krvonline {
namespace {

constexpr const char *kBuild = "0.1.39.6-R3.7";
constexpr uint64_t kListTimeoutMs = 12000, kListEveryMs = 15000;
constexpr uint64_t kLikeTimeoutMs = 12000, kFetchTimeoutMs = 12000;
constexpr uint64_t kPreviewTimeoutMs = 20000, kPreviewRetryMs = 5000, kPreviewAnsweredMs = 15000;
constexpr uint32_t kCountMax = 1000000;
constexpr size_t kIdMax = 63, kNameMax = 96;
constexpr uint32_t kStages = 35, kFightersMax = 250, kCostumes = 32, kTimes = 8;
constexpr int kFramesMin = 30, kFramesMax = 9000;
constexpr int kPingLimit = 5000;
constexpr size_t kRandomText = 3344;
constexpr uint32_t kRandomIndexMax = 625;
constexpr int kInputBytesPerFrame = 12;
constexpr int kDelayMin = 30, kDelayMax = 200;
constexpr int kPaddedW = 128, kCropW = 64, kCropH = 32;

// ---- catalogue and fetch (rankedLock) ----
KrvQuelmCatalog quelmCatalog{};
uint32_t quelmRequest = 0;
uint64_t quelmDeadline = 0, quelmNext = 0;
uint32_t quelmLikeRequest = 0;
uint64_t quelmLikeDeadline = 0;
uint32_t quelmFetchRequest = 0;
uint64_t quelmFetchDeadline = 0;
int quelmFetchState = 0;
std::string quelmFetchId;
KrvQuelmReplay quelmReplay, quelmDecoded;  // the record waiting, and the one being checked

// ---- preview slots ----
std::mutex previewLock;
struct QuelmPreview {
    // Under rankedLock.
    std::string id;
    uint32_t request = 0;
    uint64_t retry = 0, deadline = 0;
    bool failed = false;
    // Under previewLock.
    std::vector<u16> frames;
    std::vector<u32> ends;
    u32 version = 0;
    uint64_t start = 0;
};
std::array<QuelmPreview, kQuelmSlots> quelmPreviews;
u32 quelmPreviewVersion = 0;

Sj Args(const std::string &id) { return Sj{{"build", kBuild}, {"id", id}}; }

bool Printable(const std::string &s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<u8>(c) < 0x20 || c == 0x7F; });
}

bool UintOf(const Sj &v, uint32_t &out) {
    if (!v.is_number_unsigned() || v.get<uint64_t>() > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v.get<uint64_t>());
    return true;
}
bool MemberUint(const Sj &body, const char *key, uint32_t &out) {
    auto it = body.find(key);
    return it != body.end() && UintOf(*it, out);
}

void ListReply(const Sj &body) {
    quelmRequest = 0;
    quelmCatalog = KrvQuelmCatalog{};
    auto rows = body.find("replays");
    if (rows == body.end() || !rows->is_array()) {
        quelmCatalog.state = -1;
        return;
    }
    quelmCatalog.state = 1;
    for (const Sj &row : *rows) {
        if (quelmCatalog.count >= kQuelmSlots) break;
        if (!row.is_object()) continue;
        const std::string id = Text(row, "id");
        // The id goes back to the backend as it came: one a screen or a C text could not hold is
        // skipped.
        if (id.empty() || id.size() > kIdMax || !Printable(id)) continue;
        KrvQuelmEntry &e = quelmCatalog.entries[quelmCatalog.count++];
        memcpy(e.id, id.c_str(), id.size() + 1);
        const std::string a = Text(row, "player_a"), b = Text(row, "player_b");
        if (a.size() <= kNameMax) CopyText(e.players[0], sizeof e.players[0], a);
        if (b.size() <= kNameMax) CopyText(e.players[1], sizeof e.players[1], b);
        e.likes = static_cast<s32>(std::min(Number(row, "likes"), kCountMax));
        e.views = static_cast<s32>(std::min(Number(row, "views"), kCountMax));
        auto one = [&](const char *key) {
            auto it = row.find(key);
            return it != row.end() && it->is_number_integer() && it->get<int64_t>() == 1 ? 1 : 0;
        };
        e.liked = one("liked");
        e.hasPreview = one("has_preview");
    }
}

void FetchReply(const Sj &body) {
    quelmFetchRequest = 0;
    if (!decodeQuelmReplay(body, quelmFetchId, quelmDecoded)) {
        quelmFetchState = -1;
        return;
    }
    for (int i = 0; i < quelmCatalog.count; i++)
        if (quelmFetchId == quelmCatalog.entries[i].id)
            for (int side = 0; side < 2; side++)
                memcpy(quelmDecoded.hud.names[side], quelmCatalog.entries[i].players[side],
                       sizeof quelmDecoded.hud.names[side]);
    quelmReplay = quelmDecoded;
    quelmFetchState = 2;
}

void PreviewReply(QuelmPreview &slot, const Sj &body, uint64_t now) {
    slot.request = 0;
    slot.retry = now + kPreviewAnsweredMs;
    DecodedPreview clip;
    if (Text(body, "id") == slot.id && decodeQuelmPreview(Text(body, "gif"), clip)) {
        std::lock_guard<std::mutex> guard(previewLock);
        slot.frames = std::move(clip.frames);
        slot.ends = std::move(clip.ends);
        slot.start = now;
        slot.version = ++quelmPreviewVersion ? quelmPreviewVersion : ++quelmPreviewVersion;
        if (Port_EnvOn(Sw::RenderTest)) {
            TEST_LINE(QuelmPreviewDecoded, static_cast<int>(slot.ends.size()), static_cast<unsigned>(slot.ends.back()));
            if (clip.padded) TEST_LINE(QuelmPreviewPadded);
        }
    }
    std::lock_guard<std::mutex> guard(previewLock);
    slot.failed = slot.frames.empty();
}

bool HasFrames(QuelmPreview &slot) {
    std::lock_guard<std::mutex> guard(previewLock);
    return !slot.frames.empty();
}

// Bilinear in 8.8 fixed point, odd rows darkened (a scan-line look), stored as RGB565.
void Scale(const u8 *rgba, int stride, int sw, int sh, u16 *out) {
    for (int j = 0; j < kClipH; j++) {
        const int fy = j * (sh - 1) * 256 / (kClipH - 1);
        const int y0 = fy >> 8, y1 = std::min(y0 + 1, sh - 1), ay = fy & 255;
        const int dark = j & 1 ? 242 : 255;
        for (int i = 0; i < kClipW; i++) {
            const int fx = i * (sw - 1) * 256 / (kClipW - 1);
            const int x0 = fx >> 8, x1 = std::min(x0 + 1, sw - 1), ax = fx & 255;
            const u8 *p00 = rgba + (static_cast<size_t>(y0) * stride + x0) * 4;
            const u8 *p01 = rgba + (static_cast<size_t>(y0) * stride + x1) * 4;
            const u8 *p10 = rgba + (static_cast<size_t>(y1) * stride + x0) * 4;
            const u8 *p11 = rgba + (static_cast<size_t>(y1) * stride + x1) * 4;
            int c[3];
            for (int k = 0; k < 3; k++) {
                const int top = (256 - ax) * p00[k] + ax * p01[k], bottom = (256 - ax) * p10[k] + ax * p11[k];
                c[k] = ((top * (256 - ay) + ay * bottom) >> 16) * dark / 255;
            }
            out[j * kClipW + i] = static_cast<u16>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
        }
    }
}

// A 128-pixel capture whose picture sits in its top-left 64 x 32 (a capture of a smaller screen).
bool PaddedCapture(const u8 *px, int w, int h, int frames) {
    if (w != kPaddedW || frames <= 3) return false;
    int content = 0, cropped = 0;
    for (int f = 3; f < frames; f += 8) {
        const u8 *frame = px + static_cast<size_t>(f) * w * h * 4;
        int inside = 0, outside = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x <= 126; x += 3) {
                const u8 *p = frame + (static_cast<size_t>(y) * w + x) * 4;
                if (!(p[0] | p[1] | p[2])) continue;
                if (x <= 59 && y <= 27) inside++;
                if (x > 67 || y > 35) outside++;
            }
        if (inside > 30) {
            content++;
            if (outside == 0) cropped++;
        }
    }
    return content >= 3 && 4 * cropped >= 3 * content;
}

struct StbFree {
    void operator()(void *p) const { stbi_image_free(p); }
};

}  // namespace

bool decodeQuelmInput(std::string_view text, u8 *out, size_t size) {
    static const auto table = [] {
        std::array<int8_t, 256> t;
        t.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; i++) t[static_cast<u8>(alphabet[i])] = static_cast<int8_t>(i);
        return t;
    }();
    if (!out || text.size() % 4 != 0 || text.size() / 4 * 3 > size) return false;
    for (size_t g = 0; g < text.size(); g += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; k++) {
            const int c = table[static_cast<u8>(text[g + k])];
            if (c < 0) return false;
            v = v << 6 | static_cast<uint32_t>(c);
        }
        u8 *o = out + g / 4 * 3;
        o[0] = static_cast<u8>(v >> 16), o[1] = static_cast<u8>(v >> 8), o[2] = static_cast<u8>(v);
    }
    return true;
}

bool decodeQuelmReplay(const Sj &body, const std::string &id, KrvQuelmReplay &out) {
    if (!body.is_object() || Text(body, "build") != kBuild || Text(body, "id") != id || id.empty()) return false;
    uint32_t stage = 0, frames = 0;
    if (!MemberUint(body, "stage", stage) || stage >= kStages) return false;
    if (!MemberUint(body, "frames", frames) || frames < kFramesMin || frames > kFramesMax) return false;
    auto fighters = body.find("fighters");
    if (fighters == body.end() || !fighters->is_array() || fighters->size() != 2) return false;
    memset(&out, 0, offsetof(KrvQuelmReplay, inputs));
    for (size_t side = 0; side < 2; side++) {
        const Sj &pair = (*fighters)[side];
        uint32_t fighter = 0, costume = 0;
        if (!pair.is_array() || pair.size() != 2 || !UintOf(pair[0], fighter) || !UintOf(pair[1], costume) ||
            fighter >= kFightersMax || costume >= kCostumes)
            return false;
        out.fighters[side][0] = static_cast<s32>(fighter);
        out.fighters[side][1] = static_cast<s32>(costume);
    }
    out.stage = static_cast<s32>(stage);
    out.frames = static_cast<s32>(frames);
    out.hud.ping[0] = out.hud.ping[1] = -1;
    if (auto pings = body.find("pings"); pings != body.end() && pings->is_array())
        for (size_t side = 0; side < 2 && side < pings->size(); side++) {
            uint32_t ms = 0;
            if (UintOf((*pings)[side], ms) && ms < kPingLimit) out.hud.ping[side] = static_cast<s32>(ms);
        }
    out.trackFrames[0] = out.trackFrames[1] = out.frames;
    if (auto tracks = body.find("tracks"); tracks != body.end()) {
        if (!tracks->is_array() || tracks->size() != 2) return false;
        for (size_t side = 0; side < 2; side++) {
            uint32_t n = 0;
            if (!UintOf((*tracks)[side], n) || n < kFramesMin || n > frames) return false;
            out.trackFrames[side] = static_cast<s32>(n);
        }
    }
    out.time = 4;
    out.hasRandom = 0;
    if (auto random = body.find("random"); random != body.end()) {
        uint32_t time = 0;
        if (!MemberUint(body, "time", time) || time >= kTimes) return false;
        if (!random->is_string() || random->get_ref<const std::string &>().size() != kRandomText) return false;
        u8 bytes[kRandomText / 4 * 3];
        if (!decodeQuelmInput(random->get_ref<const std::string &>(), bytes, sizeof bytes)) return false;
        for (int w = 0; w < kQuelmRandomWords; w++)
            out.random[w] = static_cast<u32>(bytes[4 * w]) | static_cast<u32>(bytes[4 * w + 1]) << 8 |
                            static_cast<u32>(bytes[4 * w + 2]) << 16 | static_cast<u32>(bytes[4 * w + 3]) << 24;
        if (out.random[624] > kRandomIndexMax) return false;
        out.time = static_cast<s32>(time);
        out.hasRandom = 1;
    }
    auto inputs = body.find("inputs");
    if (inputs == body.end() || !inputs->is_string()) return false;
    const std::string &text = inputs->get_ref<const std::string &>();
    if (text.size() != static_cast<size_t>(frames) * 16) return false;
    static_assert(sizeof out.inputs == static_cast<size_t>(kFramesMax) * kInputBytesPerFrame);
    return decodeQuelmInput(text, out.inputs, sizeof out.inputs);
}

bool decodeQuelmPreview(const std::string &text, DecodedPreview &out) {
    out = DecodedPreview{};
    if (text.empty() || text.size() > kClipWireMax || text.size() % 4 != 0) return false;
    std::vector<u8> gif;
    if (!Base64Decode(text, kClipWireMax / 4 * 3, gif) || !validClip(gif)) return false;
    TameGifDisposals(gif);
    int *delays = nullptr, w = 0, h = 0, z = 0, comp = 0;
    std::unique_ptr<u8, StbFree> px(
        stbi_load_gif_from_memory(gif.data(), static_cast<int>(gif.size()), &delays, &w, &h, &z, &comp, 4));
    std::unique_ptr<int, StbFree> hold(delays);
    if (!px || !delays || z < 1 || z > kClipFrames || w != gif[6] || h != gif[8]) return false;
    out.padded = PaddedCapture(px.get(), w, h, z);
    const int sw = out.padded ? kCropW : w, sh = out.padded ? kCropH : h;
    out.frames.resize(static_cast<size_t>(z) * kClipPixels);
    out.ends.resize(static_cast<size_t>(z));
    u32 total = 0;
    for (int f = 0; f < z; f++) {
        Scale(px.get() + static_cast<size_t>(f) * w * h * 4, w, sw, sh, out.frames.data() + f * kClipPixels);
        total += static_cast<u32>(std::clamp(delays[f], kDelayMin, kDelayMax));
        out.ends[static_cast<size_t>(f)] = total;
    }
    return true;
}

bool QuelmWaits(uint32_t serial) {
    if (serial == quelmFetchRequest || serial == quelmLikeRequest || serial == quelmRequest) return serial != 0;
    for (const QuelmPreview &p : quelmPreviews)
        if (p.request && p.request == serial) return true;
    return false;
}

bool QuelmReply(uint32_t serial, const Sj &body, uint64_t now) {
    if (!serial) return false;
    if (serial == quelmFetchRequest) {
        FetchReply(body);
        return true;
    }
    for (QuelmPreview &p : quelmPreviews)
        if (p.request == serial) {
            PreviewReply(p, body, now);
            return true;
        }
    if (serial == quelmLikeRequest) {
        quelmLikeRequest = 0;
        quelmNext = 0;
        return true;
    }
    if (serial == quelmRequest) {
        ListReply(body);
        return true;
    }
    return false;
}

void QuelmSweep(uint64_t now) {
    if (quelmRequest && now >= quelmDeadline) {
        quelmRequest = 0;
        quelmCatalog.state = -1;
    }
    if (quelmLikeRequest && now >= quelmLikeDeadline) {
        quelmLikeRequest = 0;
        quelmNext = 0;
    }
    if (quelmFetchRequest && now >= quelmFetchDeadline) {
        quelmFetchRequest = 0;
        quelmFetchState = -1;
    }
}

void QuelmReset() {
    quelmCatalog = KrvQuelmCatalog{};
    quelmRequest = 0, quelmDeadline = 0, quelmNext = 0;
    quelmLikeRequest = 0, quelmLikeDeadline = 0;
    quelmFetchRequest = 0, quelmFetchDeadline = 0, quelmFetchState = 0;
    quelmFetchId.clear();
}

void QuelmPreviewsResetForTest() {
    std::lock_guard<std::mutex> guard(previewLock);
    for (QuelmPreview &p : quelmPreviews) p = QuelmPreview{};
    quelmPreviewVersion = 0;
}

}  // namespace krvonline

using namespace krvonline;

void Port_QuelmTubeCatalog(KrvQuelmCatalog *out, int refresh) {
    RankedGuard guard;
    ProfileRoute();
    const uint64_t now = Ticks();
    ProfilePump(now);
    if (!quelmRequest && (refresh || now >= quelmNext)) {
        quelmRequest = ProfileRequest("quelm_tube_list", Sj{{"build", kBuild}});
        quelmDeadline = now + kListTimeoutMs;
        quelmNext = now + kListEveryMs;
        if (!quelmRequest) quelmCatalog.state = -1;
    }
    if (out) *out = quelmCatalog;
}

void Port_QuelmTubeLike(const char *id, int liked) {
    RankedGuard guard;
    ProfileRoute();
    const uint64_t now = Ticks();
    ProfilePump(now);
    if (quelmLikeRequest || !id || !id[0]) return;
    Sj args = Args(id);
    args["liked"] = liked != 0;
    quelmLikeRequest = ProfileRequest("quelm_tube_like", args);
    quelmLikeDeadline = now + kLikeTimeoutMs;
}

void Port_QuelmTubeFetch(const char *id) {
    RankedGuard guard;
    ProfileRoute();
    const uint64_t now = Ticks();
    ProfilePump(now);
    if (quelmFetchRequest || !id || !id[0]) return;
    quelmFetchId = id;
    quelmFetchRequest = ProfileRequest("quelm_tube_fetch", Args(quelmFetchId));
    quelmFetchDeadline = now + kFetchTimeoutMs;
    quelmFetchState = quelmFetchRequest ? 1 : -1;
}

int Port_QuelmTubeTake(KrvQuelmReplay *out) {
    RankedGuard guard;
    ProfileRoute();
    ProfilePump(Ticks());
    const int state = quelmFetchState;
    if (state == 2 && out) {
        *out = quelmReplay;
        quelmFetchState = 0;
    } else if (state < 0) {
        quelmFetchState = 0;
    }
    return state;
}

void Port_QuelmTubeCancel() {
    RankedGuard guard;
    quelmFetchId.clear();
    quelmFetchRequest = 0;
    quelmFetchState = 0;
}

void Port_QuelmTubeViewed() {
    RankedGuard guard;
    ProfileRoute();
    if (!quelmFetchId.empty()) ProfileRequest("quelm_tube_view", Args(quelmFetchId));
    quelmFetchId.clear();
    quelmNext = 0;
}

int Port_QuelmPreviewSlot(unsigned index, const char *id) {
    if (index >= kQuelmSlots) return 0;
    const std::string want = id ? id : "";
    RankedGuard guard;
    const uint64_t now = Ticks();
    QuelmPreview &slot = quelmPreviews[index];
    if (slot.id != want) {
        {
            std::lock_guard<std::mutex> lock(previewLock);
            slot = QuelmPreview{};
        }
        slot.id = want;
    }
    if (slot.request && now >= slot.deadline) {
        slot.request = 0;
        slot.retry = now + kPreviewRetryMs;
        slot.failed = true;
    }
    if (HasFrames(slot)) return 1;
    if (slot.id.empty()) return slot.failed ? -1 : 0;
    const bool loading =
        std::any_of(quelmPreviews.begin(), quelmPreviews.end(), [](const QuelmPreview &p) { return p.request != 0; });
    if (now >= slot.retry && !loading) {
        ProfileRoute();
        slot.request = ProfileRequest("quelm_tube_preview_get", Args(slot.id));
        slot.deadline = now + kPreviewTimeoutMs;
        slot.retry = now + kPreviewRetryMs;
    }
    return slot.failed ? -1 : 0;
}

int Port_QuelmPreviewPixels(int index, u32 *generation, u32 *frame, u32 *pixels) {
    if (index < 0 || index >= kQuelmSlots || !generation || !frame || !pixels) return 0;
    std::lock_guard<std::mutex> guard(previewLock);
    QuelmPreview &slot = quelmPreviews[static_cast<size_t>(index)];
    if (slot.frames.empty() || slot.ends.empty() || slot.ends.back() == 0) return 0;
    const uint64_t now = Ticks();
    const u32 t = static_cast<u32>((now >= slot.start ? now - slot.start : 0) % slot.ends.back());
    const u32 n = static_cast<u32>(std::upper_bound(slot.ends.begin(), slot.ends.end(), t) - slot.ends.begin());
    if (slot.version == *generation && n == *frame) return 0;
    if (slot.version == *generation && n < *frame && Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::QuelmAllGifs))
        TEST_LINE(QuelmPreviewLooped, static_cast<unsigned>(index));
    const u16 *src = slot.frames.data() + static_cast<size_t>(n) * kClipPixels;
    u8 *out = reinterpret_cast<u8 *>(pixels);
    for (int i = 0; i < kClipPixels; i++) {
        const u32 c = src[i], r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        out[4 * i] = static_cast<u8>(r << 3 | r >> 2);
        out[4 * i + 1] = static_cast<u8>(g << 2 | g >> 4);
        out[4 * i + 2] = static_cast<u8>(b << 3 | b >> 2);
        out[4 * i + 3] = 128;
    }
    *generation = slot.version;
    *frame = n;
    return 1;
}
