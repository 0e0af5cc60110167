// Profile picture codec: see profile_codec.h. The image library sees only bytes that begin with a
// PNG, JPEG or GIF signature, whose header sizes were read and checked first; a GIF is walked
// block by block (frame count and pixel total) before it is decoded.
#include "online/profile_codec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "online/gif_walk.h"
#include "port/online/profile_card.h"

namespace krvonline {
namespace {

// Import turns file bytes into a ProfileImageSource, RGBA frames with one delay apiece, and the
// encoders turn that into the JSON media object. loadProfileImage reads the file and hands it to
// loadProfileImageBytes, which settles the kind and checks the header sizes before it decodes.
// encodeProfileImage cuts small RGB565 thumbnails, then adds a detailed still for an avatar or a
// JPEG atlas of the timeline for animated kinds. Thumbnails and crops share CropWindow, so the
// same x, y and zoom pick the same region for outputs of one shape. The decoders go the other way,
// from base64 to RGBA in the caller's buffer.
constexpr int kGrey = 35;
// Used for stills and for GIF frames when the library returns no delays.
constexpr int kStillDelayMs = 200;
// The side and quality lists run from best to smallest; the encoders stop at the first result
// within the byte limit, so their order decides which one wins.
constexpr int kDetailSides[] = {768, 640, 512, 320, 192, 128};
constexpr int kDetailQualities[] = {93, 86, 78, 68};
constexpr int kTileSides[] = {256, 224, 192, 160, 128, 96};
constexpr int kAtlasQualities[] = {94, 88, 80, 72, 62};
constexpr int kAtlasColumnsMax = 8;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A character's position is its six-bit value. Base64Values builds the reverse table from this
// string.
constexpr const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The length is tested first, so memcmp does not read past a short buffer.
bool IsGif(const uint8_t *d, size_t n) {
    return n >= 6 && (memcmp(d, "GIF87a", 6) == 0 || memcmp(d, "GIF89a", 6) == 0);
}
bool IsPng(const uint8_t *d, size_t n) { return n >= 8 && memcmp(d, kPngSignature, 8) == 0; }
bool IsJpeg(const uint8_t *d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

bool Animated(std::string_view kind) { return kind == "motion" || kind == "banner_motion"; }

struct StbFree {
    void operator()(void *p) const { stbi_image_free(p); }
};

// Frames actually held: no more than the delays name and the pixels hold.
int FramesHeld(const ProfileImageSource &s) {
    // Also keeps the frame size below from being zero, which the division needs.
    if (s.width < 1 || s.height < 1 || s.width > kProfileSideMax || s.height > kProfileSideMax) return 0;
    const size_t frame = static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4;
    // Three delays with pixels for two frames give 2, so a frame index below the result is within
    // both vectors.
    return static_cast<int>(std::min(s.delays.size(), s.pixels.size() / frame));
}

// NaN fails all the comparisons and ends as 0.5, the centre.
float Unit(float v) { return v >= 0 && v <= 1 ? v : v > 1 ? 1 : v < 0 ? 0 : 0.5f; }
// NaN and anything below 1 become 1, so the crop window does not grow beyond the fitted area.
float Zoom(float z) { return z >= 1 && z <= 1000 ? z : z > 1000 ? 1000 : 1; }

// The crop window of a w x h output inside a W x H frame.
struct Window {
    int64_t left, top, cw, ch;
};
Window CropWindow(int W, int H, int w, int h, float x, float y, float zoom) {
    zoom = Zoom(zoom);
    // The fitted area is the largest one of shape w:h inside the frame. For 400 x 300 and a square
    // output it is 300 x 300; zoom 2 makes the window 150 x 150, and x = y = 0.5 puts it at left
    // 125, top 75.
    const int64_t fitW = std::min<int64_t>(W, static_cast<int64_t>(H) * w / h);
    const int64_t fitH = std::min<int64_t>(H, static_cast<int64_t>(W) * h / w);
    Window win;
    // At least one pixel, since a high zoom on a small picture would truncate to 0.
    win.cw = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(fitW) / zoom));
    win.ch = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(fitH) / zoom));
    // x runs over the free space, W - cw, so 0 touches the left edge, 1 the right edge, and the
    // window stays inside the frame.
    win.left = static_cast<int64_t>(static_cast<double>(W - win.cw) * Unit(x));
    win.top = static_cast<int64_t>(static_cast<double>(H - win.ch) * Unit(y));
    return win;
}

// A channel laid over grey 35, rounded (the crop) or truncated (the thumbnails' samples).
inline uint32_t OverGrey(uint32_t c, uint32_t a) { return (c * a + kGrey * (255 - a) + 127) / 255; }
// Both give 35 for alpha 0 and c for alpha 255. They can differ between: c 36 with alpha 128 sums
// to 9053, which is 36 rounded and 35 truncated.
inline uint32_t OverGreyTrunc(uint32_t c, uint32_t a) { return (c * a + kGrey * (255 - a)) / 255; }

// The writer may call this many times for one file, so the bytes are appended.
void Sink(void *context, void *data, int size) {
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<uint8_t> Png(const uint8_t *rgb, int w, int h) {
    std::vector<uint8_t> out;
    // A partial file is dropped, and callers take an empty result as failure.
    if (!stbi_write_png_to_func(Sink, &out, w, h, 3, rgb, w * 3)) out.clear();
    return out;
}

std::vector<uint8_t> Jpeg(const uint8_t *rgb, int w, int h, int quality) {
    std::vector<uint8_t> out;
    if (!stbi_write_jpg_to_func(Sink, &out, w, h, 3, rgb, quality)) out.clear();
    return out;
}

// One thumbnail of `frame`, sampled as the media object carries it (RGB565, low byte first).
std::vector<uint8_t> Thumbnail(const ProfileImageSource &s, int frame, int w, int h, float x, float y, float zoom) {
    const Window win = CropWindow(s.width, s.height, w, h, x, y, zoom);
    // The index is not checked here: `frame` must be below FramesHeld.
    const uint8_t *px = s.pixels.data() + static_cast<size_t>(frame) * s.width * s.height * 4;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2);
    for (int j = 0; j < h; j++) {
        // Samples lie at a quarter and three quarters of the output cell. With ch 320 and h 32 a
        // cell is 10 rows high and row 0 reads rows 2 and 7. The highest factor is 4h - 1 over 4h,
        // so the window's end is not reached.
        const int64_t rows[2] = {win.top + (4 * j + 1) * win.ch / (4 * h), win.top + (4 * j + 3) * win.ch / (4 * h)};
        for (int i = 0; i < w; i++) {
            const int64_t cols[2] = {win.left + (4 * i + 1) * win.cw / (4 * w),
                                     win.left + (4 * i + 3) * win.cw / (4 * w)};
            uint32_t sum[3] = {0, 0, 0};
            for (int64_t r : rows)
                for (int64_t c : cols) {
                    const uint8_t *p = px + (static_cast<size_t>(r) * s.width + static_cast<size_t>(c)) * 4;
                    for (int k = 0; k < 3; k++) sum[k] += OverGreyTrunc(p[k], p[3]);
                }
            // The sums hold four samples. Dividing by 32 averages them and drops to 5 bits,
            // dividing by 16 does the same for 6 bits: 1020 gives 31 and 63.
            const uint32_t v = (sum[0] / 32) << 11 | (sum[1] / 16) << 5 | (sum[2] / 32);
            out[(static_cast<size_t>(j) * w + i) * 2] = static_cast<uint8_t>(v & 0xFF);
            out[(static_cast<size_t>(j) * w + i) * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return out;
}

// The picture header of PNG or JPEG bytes (no other format reaches the library).
bool StillHeader(const uint8_t *d, size_t n, int &w, int &h) {
    // The library takes the length as an int, hence the upper limit.
    if (n > static_cast<size_t>(INT32_MAX) || !(IsPng(d, n) || IsJpeg(d, n))) return false;
    int comp = 0;
    return stbi_info_from_memory(d, static_cast<int>(n), &w, &h, &comp) == 1;
}

}  // namespace

const int8_t *Base64Values() {
    // Built on the first call and kept for the whole run, so the returned pointer stays valid.
    // Characters outside the alphabet, the equals sign too, map to -1.
    static const auto table = [] {
        std::array<int8_t, 256> t;
        t.fill(-1);
        for (int i = 0; i < 64; i++) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
        return t;
    }();
    return table.data();
}

// Returns false on a bad character or when more than `limit` bytes would come out; `out` then
// holds the part decoded so far. Missing padding is accepted.
bool Base64Decode(std::string_view text, size_t limit, std::vector<uint8_t> &out) {
    const int8_t *table = Base64Values();
    out.clear();
    out.reserve(std::min(limit, text.size() / 4 * 3 + 3));
    // Whole groups of four good characters three bytes at a time; from the first other group on
    // (an equals sign, a bad character, the end), one character at a time.
    const size_t groups = std::min(text.size() / 4, limit / 3);
    // Sized for all whole groups so the loop can write by index; cut back below to the groups
    // really decoded.
    out.resize(groups * 3);
    size_t g = 0;
    for (; g < groups; g++) {
        const char *c = text.data() + 4 * g;
        const int a = table[static_cast<uint8_t>(c[0])], b = table[static_cast<uint8_t>(c[1])],
                  d = table[static_cast<uint8_t>(c[2])], e = table[static_cast<uint8_t>(c[3])];
        // One -1 among the four makes the combined value negative, so a single test covers them
        // all.
        if ((a | b | d | e) < 0) break;
        const uint32_t v = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                           static_cast<uint32_t>(d) << 6 | static_cast<uint32_t>(e);
        uint8_t *o = out.data() + 3 * g;
        o[0] = static_cast<uint8_t>(v >> 16), o[1] = static_cast<uint8_t>(v >> 8), o[2] = static_cast<uint8_t>(v);
    }
    out.resize(g * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : text.substr(4 * g)) {
        // Decoding ends at the first equals sign; what follows is not looked at.
        if (ch == '=') break;
        const int v = table[static_cast<uint8_t>(ch)];
        if (v < 0) return false;
        // The mask keeps the accumulator from overflowing; fewer than 8 bits wait between rounds,
        // so nothing needed is lost.
        acc = (acc << 6 | static_cast<uint32_t>(v)) & 0xFFFFFF;
        bits += 6;
        // In "QUI=" the values 16 and 20 make 12 bits, giving 65 with 4 left over; 8 then makes 10
        // bits, giving 66 with 2 left over. Those last bits are dropped.
        if (bits >= 8) {
            bits -= 8;
            if (out.size() >= limit) return false;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return true;
}

std::string profileBase64(const uint8_t *data, size_t length) {
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        // Bytes past the end count as zero and their characters become equals signs below: the
        // single byte 0x41 gives "QQ==".
        const uint32_t b0 = data[i], b1 = i + 1 < length ? data[i + 1] : 0, b2 = i + 2 < length ? data[i + 2] : 0;
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < length ? kAlphabet[v & 63] : '=';
    }
    return out;
}

bool boundedProfileGif(const uint8_t *data, size_t size, int width, int height) {
    // Widened to 64 bits before multiplying; negative sides count as 0.
    const uint64_t area = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    uint64_t images = 0;
    const bool walked = WalkGif(data, size, [&](const GifBlockView &b) {
        if (!b.image) return true;
        images++;
        // An image counts as a full canvas, however small its own rectangle, because the library
        // returns full-size frames.
        return images <= kProfileGifFramesMax && area * images <= kProfileGifPixelsMax;
    });
    // A well-formed GIF without any image is refused too.
    return walked && images > 0;
}

ProfileImageSource loadProfileImageBytes(const uint8_t *data, size_t n, const char *kindText, int *error) {
    // Set first, so the plain early returns report it. It is not changed on success either:
    // callers tell success by the returned source, not by this value.
    if (error) *error = KRV_PROFILE_IMPORT_INVALID;
    if (!data || !kindText) return {};
    if (n > static_cast<size_t>(kProfileFileMaxBytes)) {
        if (error) *error = KRV_PROFILE_IMPORT_SIZE;
        return {};
    }
    if (n == 0) return {};
    const bool gif = IsGif(data, n);
    std::string kind = kindText;
    // The automatic kind follows the bytes, not a file name: a GIF becomes "motion", anything else
    // "avatar".
    if (kind == "avatar_auto") kind = gif ? "motion" : "avatar";
    // Animated kinds take a GIF and nothing else, and the other kinds refuse one.
    if (Animated(kind) != gif) return {};
    int w = 0, h = 0, comp = 0;
    if (gif) {
        if (stbi_info_from_memory(data, static_cast<int>(n), &w, &h, &comp) != 1) return {};
    } else if (!StillHeader(data, n, w, h)) {
        return {};
    }
    // Checked before the frame size is computed and before the library allocates pixels.
    if (w < 1 || h < 1 || w > kProfileSideMax || h > kProfileSideMax) return {};
    ProfileImageSource out;
    out.kind = kind;
    out.width = w, out.height = h;
    const size_t frame = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    if (gif) {
        // Must come before the decode, since the library holds all frames in memory at once.
        if (!boundedProfileGif(data, n, w, h)) return {};
        // The disposal step works on a copy, so the caller's bytes stay as they were.
        std::vector<uint8_t> copy(data, data + n);
        TameGifDisposals(copy);
        int *delays = nullptr, x = 0, y = 0, z = 0;
        std::unique_ptr<uint8_t, StbFree> px(
            stbi_load_gif_from_memory(copy.data(), static_cast<int>(n), &delays, &x, &y, &z, &comp, 4));
        // The delays are a separate allocation, freed here on all return paths.
        std::unique_ptr<int, StbFree> hold(delays);
        // `frame` was computed from the header, so a decoded picture of another size would make
        // the copy below read the wrong range.
        if (!px || x != w || y != h || z < 1 || z > kProfileGifFramesMax) return {};
        out.pixels.assign(px.get(), px.get() + frame * static_cast<size_t>(z));
        out.delays.assign(static_cast<size_t>(z), kStillDelayMs);
        if (delays)
            for (int i = 0; i < z; i++) out.delays[i] = std::max(delays[i], 0);
    } else {
        int x = 0, y = 0;
        std::unique_ptr<uint8_t, StbFree> px(stbi_load_from_memory(data, static_cast<int>(n), &x, &y, &comp, 4));
        if (!px || x != w || y != h) return {};
        out.pixels.assign(px.get(), px.get() + frame);
        out.delays.assign(1, kStillDelayMs);
    }
    // A single frame is refused for an animated banner but accepted for "motion".
    if (out.kind == "banner_motion" && out.delays.size() < 2) return {};
    return out;
}

ProfileImageSource loadProfileImage(const char *path, const char *kind, int *error) {
    if (error) *error = KRV_PROFILE_IMPORT_INVALID;
    if (!path || !kind) return {};
    FILE *f = fopen(path, "rb");
    if (!f) return {};
    std::unique_ptr<FILE, int (*)(FILE *)> hold(f, fclose);
    if (fseek(f, 0, SEEK_END) != 0) return {};
    // ftell returns -1 on failure; that passes the size test and is caught by n <= 0 below.
    const long n = ftell(f);
    if (n > kProfileFileMaxBytes) {
        if (error) *error = KRV_PROFILE_IMPORT_SIZE;
        return {};
    }
    if (n <= 0 || fseek(f, 0, SEEK_SET) != 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    // A short read fails as a whole, so a cut file is not decoded.
    if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return {};
    return loadProfileImageBytes(bytes.data(), bytes.size(), kind, error);
}

// The last branch covers "motion" and any unknown kind.
void profileImageDimensions(std::string_view kind, int &w, int &h) {
    if (kind == "avatar") w = 80, h = 80;
    else if (kind == "banner") w = 128, h = 32;
    else if (kind == "banner_motion") w = 64, h = 16;
    else w = 32, h = 32;
}

// Box filter: an output pixel is the average of the source pixels under it, laid over grey.
// Invalid arguments or a frame that is not held leave `output` untouched.
void profileCrop(const ProfileImageSource &s, uint8_t *output, int w, int h, int channels, float x, float y, float zoom,
                 int frame, int stride) {
    if (!output || w < 1 || h < 1 || (channels != 3 && channels != 4)) return;
    if (frame < 0 || frame >= FramesHeld(s)) return;
    // Zero or less means packed rows; profileAtlas passes the atlas width to write a tile in
    // place.
    if (stride <= 0) stride = w * channels;
    const Window win = CropWindow(s.width, s.height, w, h, x, y, zoom);
    const uint8_t *px = s.pixels.data() + static_cast<size_t>(frame) * s.width * s.height * 4;
    std::vector<int64_t> x0(w), x1(w);
    for (int i = 0; i < w; i++) {
        // Columns a up to b feed output column i, at least one of them. Shrinking 10 to 4 gives
        // 0-2 and 2-5 for the first two, end excluded; stretching 3 to 6 gives 0-1 twice, so a
        // source column repeats.
        const int64_t a = i * win.cw / w, b = (i + 1) * win.cw / w;
        x0[i] = win.left + a, x1[i] = win.left + std::max(a + 1, b);
    }
    for (int j = 0; j < h; j++) {
        const int64_t a = j * win.ch / h, b = (j + 1) * win.ch / h;
        const int64_t y0 = win.top + a, y1 = win.top + std::max(a + 1, b);
        uint8_t *row = output + static_cast<size_t>(j) * stride;
        for (int i = 0; i < w; i++) {
            uint64_t sum[3] = {0, 0, 0};
            for (int64_t r = y0; r < y1; r++) {
                const uint8_t *p = px + (static_cast<size_t>(r) * s.width + static_cast<size_t>(x0[i])) * 4;
                for (int64_t c = x0[i]; c < x1[i]; c++, p += 4)
                    for (int k = 0; k < 3; k++) sum[k] += OverGrey(p[k], p[3]);
            }
            // Half the area is added before dividing, which rounds to nearest. The area is at
            // least 1.
            const uint64_t area = static_cast<uint64_t>((y1 - y0) * (x1[i] - x0[i]));
            uint8_t *o = row + static_cast<size_t>(i) * channels;
            for (int k = 0; k < 3; k++) o[k] = static_cast<uint8_t>((sum[k] + area / 2) / area);
            if (channels == 4) o[3] = 255;
        }
    }
}

// Tiles go row by row, eight to a row at most; tile 9 lands in row 1, column 1. `pixels` must hold
// all rows, and places after the last tile are not written.
void profileAtlas(const ProfileImageSource &s, const std::vector<ProfileFrame> &frames, uint8_t *pixels, int w, int h,
                  int channels, float x, float y, float zoom) {
    if (!pixels || frames.empty()) return;
    const int columns = std::min<int>(kAtlasColumnsMax, static_cast<int>(frames.size()));
    const size_t stride = static_cast<size_t>(columns) * w * channels;
    for (size_t i = 0; i < frames.size(); i++) {
        uint8_t *tile = pixels + (i / columns) * h * stride + (i % columns) * static_cast<size_t>(w) * channels;
        profileCrop(s, tile, w, h, channels, x, y, zoom, frames[i].source, static_cast<int>(stride));
    }
}

// Gives the source frame and duration of the steps to play. Short, slow animations keep their
// frames one to one; others are resampled at a fixed step.
std::vector<ProfileFrame> profileTimeline(const ProfileImageSource &s) {
    const int n = static_cast<int>(s.delays.size());
    if (n == 0) return {};
    std::vector<int> ends(n);
    bool slow = true;
    int total = 0;
    for (int i = 0; i < n; i++) {
        // Tests the raw delay, before the clamp: one frame under 40 ms sends the whole animation
        // to resampling.
        slow = slow && s.delays[i] >= 40;
        total += std::clamp(s.delays[i], 20, 1000);
        // The time at which frame i ends, used below to find the frame on show at a given moment.
        ends[i] = total;
    }
    std::vector<ProfileFrame> out;
    if (n <= kProfileStepsMax && slow) {
        for (int i = 0; i < n; i++) out.push_back({i, std::clamp(s.delays[i], 20, 1000)});
        return out;
    }
    // The division rounds up, so a long animation needs no more than kProfileStepsMax slots.
    const int step = total <= 4800 ? 40 : (total + kProfileStepsMax - 1) / kProfileStepsMax;
    int shown = 0;
    for (int t = 0; t < total; t += step) {
        // A slot shows the frame that is on at its middle. Ten frames of 30 ms in slots of 40 are
        // judged at 20, 60 and 100 ms and show frames 0, 2 and 3, so frame 1 is dropped.
        const int slot = std::min(step, total - t);
        while (shown < n - 1 && ends[shown] <= t + slot / 2) shown++;
        // A repeated frame, or a last slot under 20 ms, lengthens the step before it, so the
        // delays still add up to `total`.
        if (!out.empty() && (shown == out.back().source || slot < 20)) out.back().delay += slot;
        else out.push_back({shown, slot});
    }
    return out;
}

int profileFrameDuration(const ProfileImageSource &s, int from, int until) {
    int sum = 0;
    for (int i = std::max(from, 0); i < until && i < static_cast<int>(s.delays.size()); i++)
        sum += std::clamp(s.delays[i], 20, 1000);
    // Two frames of 20 ms sum to 40 and are raised to 100; an empty range also gives 100.
    return from < until ? std::clamp(sum, 100, 1000) : 100;
}

std::string profileAvatarDetail(const ProfileImageSource &s, float x, float y, float zoom) {
    if (FramesHeld(s) < 1) return "";
    // The side of the crop in source pixels, which caps the output so it is not enlarged. A 1000 x
    // 600 picture at zoom 2 gives 300.
    const int side = std::max(1, static_cast<int>(std::min(s.width, s.height) / Zoom(zoom)));
    int previous = -1;
    for (int c : kDetailSides) {
        const int r = std::min(c, side);
        // With side 300 the entries 768 to 320 all come to 300; it is tried once, then 192 and
        // 128.
        if (r == previous) continue;
        previous = r;
        std::vector<uint8_t> rgb(static_cast<size_t>(r) * r * 3);
        profileCrop(s, rgb.data(), r, r, 3, x, y, zoom, 0, 0);
        std::vector<uint8_t> file = Png(rgb.data(), r, r);
        // PNG comes first because it loses nothing; JPEG is tried at falling quality when the PNG
        // is too large.
        if (!file.empty() && file.size() <= kProfileAvatarWireBytes) return profileBase64(file.data(), file.size());
        for (int q : kDetailQualities) {
            file = Jpeg(rgb.data(), r, r, q);
            if (!file.empty() && file.size() <= kProfileAvatarWireBytes) return profileBase64(file.data(), file.size());
        }
        // Goes on while a smaller entry can still help. With side 100 the first round already used
        // 100, so the loop ends.
        if (!(c < side || r > 128)) break;
    }
    return "";
}

Sj encodeProfileAnimation(const ProfileImageSource &s, float x, float y, float zoom) {
    const std::vector<ProfileFrame> timeline = profileTimeline(s);
    const int steps = static_cast<int>(timeline.size());
    // A null value tells the caller to leave the animation out.
    if (steps < 2 || FramesHeld(s) < 1) return Sj();
    // Rows round up: 10 steps take 8 columns and 2 rows.
    const int columns = std::min(kAtlasColumnsMax, steps), rows = (steps + columns - 1) / columns;
    const bool banner = s.kind == "banner_motion";
    for (int X : kTileSides) {
        // Banner tiles are 4:1 with the same area as the square ones: 256 gives 512 x 128.
        const int tw = banner ? 2 * X : X, th = banner ? X / 2 : X;
        std::vector<uint8_t> rgb(static_cast<size_t>(columns) * tw * rows * th * 3);
        profileAtlas(s, timeline, rgb.data(), tw, th, 3, x, y, zoom);
        // Quality falls before the tile size does, and the atlas is drawn once per size.
        for (int q : kAtlasQualities) {
            std::vector<uint8_t> file = Jpeg(rgb.data(), columns * tw, rows * th, q);
            if (file.empty() || file.size() > kProfileAtlasBytes) continue;
            Sj delays = Sj::array();
            // One delay per tile, in the order in which the tiles were drawn.
            for (const ProfileFrame &f : timeline) delays.push_back(f.delay);
            return Sj{
                {"width", tw}, {"height", th}, {"delays", delays}, {"atlas", profileBase64(file.data(), file.size())}};
        }
    }
    return Sj();
}

Sj encodeProfileImage(const ProfileImageSource &s, float x, float y, float zoom) {
    const int held = FramesHeld(s);
    if (s.pixels.empty() || held < 1) return Sj();
    int w = 0, h = 0;
    profileImageDimensions(s.kind, w, h);
    std::string detail;
    if (s.kind == "avatar") {
        detail = profileAvatarDetail(s, x, y, zoom);
        // With a detail picture the thumbnail drops from 80 x 80 to 32 x 32; when none fits the
        // limit, the larger one stays.
        if (!detail.empty()) w = h = 32;
    }
    const int count = held, n = std::min(kProfileThumbnailsMax, count);
    Sj frames = Sj::array(), delays = Sj::array();
    for (int i = 0; i < n; i++) {
        // Splits all frames into n groups; the first frame of a group is its thumbnail and the
        // group's total its delay. Ten frames in 4 groups start at 0, 2, 5 and 7. n is at most
        // count, so no group is empty.
        const int from = i * count / n, until = (i + 1) * count / n;
        std::vector<uint8_t> thumb = Thumbnail(s, from, w, h, x, y, zoom);
        frames.push_back(profileBase64(thumb.data(), thumb.size()));
        delays.push_back(profileFrameDuration(s, from, until));
    }
    Sj out{{"kind", s.kind}, {"frames", frames}, {"delays", delays}};
    if (!detail.empty()) out["detail"] = detail;
    if (Animated(s.kind)) {
        Sj animation = encodeProfileAnimation(s, x, y, zoom);
        if (!animation.is_null()) out["animation"] = animation;
    }
    return out;
}

Sj profileImage(const char *path, const char *kind) {
    // Centred and without zoom. A failed load gives an empty source, which encodes to a null
    // value.
    return encodeProfileImage(loadProfileImage(path, kind, nullptr), 0.5f, 0.5f, 1);
}

bool profilePixels(std::string_view text, uint8_t *rgba, size_t bytes) {
    if (!rgba || bytes == 0 || bytes % 4 != 0) return false;
    const size_t half = bytes / 2;
    // Demands the exact length before decoding. 32 x 32 pixels are 4096 RGBA bytes, 2048 packed
    // ones, so 683 groups or 2732 characters.
    if (text.size() != 4 * ((bytes + 5) / 6)) return false;
    std::vector<uint8_t> raw;
    // `rgba` is first written after this test, so a refused text leaves it as it was.
    if (!Base64Decode(text, half, raw) || raw.size() != half) return false;
    for (size_t i = 0; i < half / 2; i++) {
        const uint32_t v = raw[2 * i] | static_cast<uint32_t>(raw[2 * i + 1]) << 8;
        uint8_t *o = rgba + 4 * i;
        // Scales 5 bits to the full range, 31 to 255; the 6-bit green below uses 63 instead.
        o[0] = static_cast<uint8_t>((v >> 11) * 255 / 31);
        o[1] = static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63);
        o[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
        o[3] = 255;
    }
    return true;
}

// With atlasWidth 0 the picture must be square and within kProfileDetailSideMax, otherwise exactly
// the given size. `rgba` must have room for the largest picture so allowed, at 4 bytes a pixel.
bool profileDecodeImage(std::string_view text, uint8_t *rgba, int *w, int *h, size_t maxBytes, int atlasWidth,
                        int atlasHeight) {
    if (!rgba || text.empty() || text.size() % 4 != 0 || text.size() > 4 * ((maxBytes + 2) / 3)) return false;
    std::vector<uint8_t> file;
    // The length test rounds up to whole groups, so the text may decode to two bytes more than
    // allowed: a limit of 100 admits 136 characters, or 102 bytes. The size test settles it.
    if (!Base64Decode(text, maxBytes + 2, file) || file.size() > maxBytes) return false;
    int iw = 0, ih = 0;
    // Sizes come from the header, so an oversized picture is refused before its pixels are
    // decoded.
    if (!StillHeader(file.data(), file.size(), iw, ih)) return false;
    if (atlasWidth == 0) {
        if (iw != ih || iw < 1 || iw > kProfileDetailSideMax) return false;
    } else if (iw != atlasWidth || ih != atlasHeight || iw < 1 || ih < 1) {
        return false;
    }
    int x = 0, y = 0, comp = 0;
    std::unique_ptr<uint8_t, StbFree> px(
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &x, &y, &comp, 4));
    // The copy below is sized from the header, so the decoded picture must match it.
    if (!px || x != iw || y != ih) return false;
    memcpy(rgba, px.get(), static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4);
    // The sizes are written on success alone, and either pointer may be null.
    if (w) *w = iw;
    if (h) *h = ih;
    return true;
}

bool profileDecodeAvatar(std::string_view text, uint8_t *rgba, int *w, int *h) {
    return profileDecodeImage(text, rgba, w, h, kProfileAvatarWireBytes, 0, 0);
}

}  // namespace krvonline
