// Artwork of the added menu screens. Every id is made on its first request from the draw-list
// thread and then answered from its cache; what cannot be read is remembered and drawn white.
#include "gs_art.h"

#include <SDL3/SDL.h>
#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gs/draw/gs_draw.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"
#include "port/menutext/menu_text.h"
#include "port/online/replay_clip.h"
#include "port/overlay/tag_menu_movie.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// These counts size the cache arrays in Art and bound the id ranges tested in GsArt_Texture, so
// changing one changes which ids are answered. kFiles must equal the number of names below.
constexpr int kFiles = 48, kTextLines = 128, kPreviews = 10, kBadges = 8;
constexpr u32 kPreviewW = 160, kPreviewH = 90;
constexpr u64 kMovieIdleNs = 600000000;
constexpr int kMaxLevels = 12, kMovieCapturesMax = 240;

// The index is the artwork id, so a name may only be added or moved together with the ids that
// point here: 11 is the window, 25 the still tag art, 27 and 31 the logo. The logo stands twice
// and is read into two separate textures; the emblem is cut from the same file a third time.
const char *const kMkoNames[kFiles] = {
    "bg",
    "crest",
    "hosts_mic_wave",
    "hosts_binoculars",
    "hosts_arms_crossed",
    "hosts_puzzled",
    "hosts_cheer",
    "hosts_thumbs_up",
    "kit_sel",
    "kit_bar",
    "kit_dialog",
    "kit_window",
    "kit_gold",
    "kit_steel",
    "btn_cross",
    "btn_square",
    "btn_triangle",
    "btn_leftright",
    "btn_circle",
    "btn_start",
    "tag_hud_preview",
    "tag_hud_faces",
    "kit_bar_compact",
    "kit_sel_compact",
    "radar",
    "tag_team_art",
    "tag_team_icon",
    "tag_team_logo",
    "tag_team_buttons_en",
    "tag_team_buttons_es",
    "tag_team_buttons_pt",
    "tag_team_logo",
    "discord",
    "btn_xbox_a",
    "btn_xbox_b",
    "btn_xbox_x",
    "btn_xbox_y",
    "btn_xbox_menu",
    "btn_xbox_lb",
    "btn_xbox_lt",
    "btn_xbox_ls",
    "btn_xbox_rb",
    "btn_xbox_rt",
    "btn_xbox_rs",
    "quelm_tube_clips",
    "quelm_tube_crt",
    "quelm_tube_studio",
    "quelm_tube_badges",
};
constexpr int kIdTagArt = 25, kIdLogoA = 27, kIdLogoB = 31, kIdWindow = 11;
// The ranges must not overlap: lettering 60-63, movie 64, emblem 65, previews 66-75, text 256-383,
// language 512-514, badges 544-551. Ids between them, such as 48-59, are answered with white.
constexpr u32 kIdLetterFirst = 60, kIdMovie = 64, kIdEmblem = 65, kIdPreviewFirst = 66, kIdTextFirst = 256,
              kIdLangFirst = 512, kIdBadgeFirst = 544;

// `version` belongs to the pixels in `tex`; `frame` is the last frame that was answered from this
// entry, and holds the texture fixed for the rest of that frame.
struct TextLine {
    GsTex tex;
    u32 version, frame;
};

// All zero means "nothing made yet", which is what lets the test reset simply assign Art{}. A
// missing or tried flag is not cleared anywhere else, so a file added while the program runs is
// not picked up after a failed read.
struct Art {
    GsTex files[kFiles];
    u8 filesMissing[kFiles];
    GsTex lang[3];
    u8 langMissing[3];
    GsTex emblem;
    u8 emblemMissing;
    GsTex letter[2][2];
    bool letterTried[2];
    TextLine text[kTextLines];
    GsTex movie;
    u32 movieW, movieH;
    // Serial of the movie frame now in `movie`; 0 means that no usable frame is held and the still
    // art is shown.
    u32 movieSerial;
    u64 movieSeen;
    int movieCaptures;
    u32 movieCapturedSerial;
    GsTex preview[kPreviews];
    u32 previewGen[kPreviews], previewFrame[kPreviews];
    // Scratch picture shared by every preview slot. It must not be handed to the back end itself,
    // which takes over the buffer it is given.
    u32 previewPx[kPreviewW * kPreviewH];
    GsTex badge[kBadges];
};
Art sArt;
u64 (*sNowForTest)();

u64 Now() { return sNowForTest ? sNowForTest() : SDL_GetTicksNS(); }

// Null while there is no back end. GsArt_Texture tests this before it calls the makers below,
// which is why they use Be() without a test of their own.
const GsBackend *Be() { return GsDraw_Backend(); }
int SlotsLeft() { return Be() ? Be()->texSlotsLeft() : 0; }

// Channel i of a pixel, counted from the low byte: 0 red, 1 green, 2 blue, 3 alpha. For 0xFF5C561B
// that gives 0x1B, 0x56, 0x5C and 0xFF.
int Ch(u32 c, int i) { return static_cast<int>(c >> (8 * i) & 0xFF); }
u32 Alpha(u32 c) { return c >> 24; }
u32 WithAlpha(u32 c, u32 a) { return (c & 0xFFFFFFu) | a << 24; }

// A whole file, at most kArtMaxFile bytes; empty when it cannot be read.
bool ReadFile(const std::string &path, std::string &out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before the append, so `out` never grows past the limit; a file of exactly
        // kArtMaxFile bytes still passes.
        if (out.size() + n > kArtMaxFile) {
            ok = false;
            break;
        }
        out.append(buf, n);
    }
    fclose(f);
    return ok && !out.empty();
}

void CannotRead(const std::string &what) { fprintf(stderr, "qor: artwork: cannot read %s\n", what.c_str()); }
}  // namespace

u32 *GsArt_LoadUiFile(const char *file, u32 *w, u32 *h, std::string *path) {
    const char *base = SDL_GetBasePath();
    // SDL may return no base path; the first try then becomes the same relative path as the
    // second.
    const std::string tries[3] = {std::string(base ? base : "") + "mko/ui/" + file, std::string("mko/ui/") + file,
                                  std::string("port/mko/ui/") + file};
    std::string bytes;
    for (const std::string &p : tries) {
        *path = p;
        // A file that reads but does not decode also moves the search on to the next folder, so
        // one broken copy does not hide a good one.
        if (!ReadFile(p, bytes)) continue;
        if (u32 *px = GsArt_DecodePng(reinterpret_cast<const u8 *>(bytes.data()), bytes.size(), w, h)) return px;
    }
    return nullptr;
}

namespace {

// Logo art: the halo goes, and so does the light lettering right of the emblem.
void CleanLogo(u32 *px, u32 w, u32 h) {
    // Runs first, while alpha is still 0..255: the halo test takes an alpha below 128 as clear.
    GsArt_RemoveOuterHalo(px, w, h);
    for (u32 y = 0; y < h; y++)
        for (u32 x = w * 620 / 2168; x < w; x++) {
            u32 &c = px[static_cast<size_t>(y) * w + x];
            int hi = std::max({Ch(c, 0), Ch(c, 1), Ch(c, 2)}), lo = std::min({Ch(c, 0), Ch(c, 1), Ch(c, 2)});
            // Light and almost grey means lettering: (200, 190, 180) has a spread of 20 and is
            // cleared, (200, 190, 170) has a spread of 30 and stays. Only alpha changes.
            if (hi > 159 && hi - lo <= 24) c = WithAlpha(c, 0);
        }
}

// The menu window's dark teal body gets the kit's one colour.
void RecolourWindow(u32 *px, size_t n) {
    for (size_t i = 0; i < n; i++) {
        u32 c = px[i];
        int r = Ch(c, 0), g = Ch(c, 1), b = Ch(c, 2);
        // Only fully opaque texels qualify, so soft edges keep their colour, and this must run
        // before the alpha is brought to the console's scale, where opaque is 128. Example: (40,
        // 90, 95) passes every limit and becomes (27, 86, 92).
        if (Alpha(c) == 255 && r <= 59 && g >= 60 && g <= 125 && g <= b + 10 && b <= g + 15)
            px[i] = 0x1b | 0x56 << 8 | 0x5c << 16 | 0xFFu << 24;
    }
}

// Artwork files (ids 0-47) and the emblem (id 65).
GsTex FileTexture(u32 id) {
    bool emblem = id == kIdEmblem;
    u8 &missing = emblem ? sArt.emblemMissing : sArt.filesMissing[id];
    GsTex &tex = emblem ? sArt.emblem : sArt.files[id];
    if (missing) return gsWhite;
    if (tex) return tex;
    // Being out of slots is not a lasting failure: the missing flag stays clear and a later
    // request tries again.
    if (SlotsLeft() < 1) return gsWhite;
    const char *stem = emblem ? "tag_team_logo" : kMkoNames[id];
    std::string path;
    u32 w = 0, h = 0;
    u32 *px = GsArt_LoadUiFile((std::string(stem) + ".png").c_str(), &w, &h, &path);
    if (px && emblem) {
        u32 cw, ch;
        // The cut is a new buffer, so the whole logo is freed here whether or not the cut worked.
        // The halo is removed after it, so that the cut's own borders also serve as starting
        // points.
        u32 *cut = GsArt_EmblemCut(px, w, h, &cw, &ch);
        free(px);
        px = cut;
        w = cw, h = ch;
        if (px) GsArt_RemoveOuterHalo(px, w, h);
    }
    // Reached for an unreadable file and for a failed emblem cut alike. The flag keeps the disk
    // from being searched, and the message from being printed, on every later draw.
    if (!px) {
        CannotRead(path);
        missing = 1;
        return gsWhite;
    }
    // Both corrections judge texels by the 0..255 alpha of the file, so they have to come before
    // GsArt_ToConsoleAlpha.
    if (id == kIdLogoA || id == kIdLogoB) CleanLogo(px, w, h);
    if (id == kIdWindow) RecolourWindow(px, static_cast<size_t>(w) * h);
    GsArt_ToConsoleAlpha(px, static_cast<size_t>(w) * h);
    GsTex made = GsArt_Upload(px, w, h);
    // A failed upload sets no flag; the next request reads and decodes the file again.
    if (!made) return gsWhite;
    tex = made;
    fprintf(stderr, "qor: artwork: %s (%ux%u)\n", path.c_str(), w, h);
    return tex;
}

// Lettering of the main menu's added items (ids 60-63), cut once per title.
GsTex LetterTexture(u32 id) {
    // Two ids per title: 60 and 61 are the pictures of title 0, 62 and 63 those of title 1.
    int title = (id - kIdLetterFirst) / 2, picture = (id - kIdLetterFirst) % 2;
    if (!sArt.letterTried[title]) {
        // Set before the work, so a title is cut once even when it fails. Both of its pictures are
        // made in the same go, whichever was asked for.
        sArt.letterTried[title] = true;
        const char *root = Port_GetEnv(Sw::Data);
        u8 *pics[2] = {nullptr, nullptr};
        bool ok =
            MenuLabels_KrvMainItem(root ? root : "gamedata", title ? "Rar Aver" : "Morvast Kelvoro Online", pics) != 0;
        for (int k = 0; k < 2; k++) {
            u32 *px = ok ? reinterpret_cast<u32 *>(pics[k]) : nullptr;
            if (px) {
                GsArt_ToConsoleAlpha(px, 512 * 32);
                sArt.letter[title][k] = GsArt_Upload(px, 512, 32);
                continue;
            }
            free(pics[k]);
            // A picture that could not be cut becomes one fully clear texel, so the item shows
            // nothing there instead of a white block.
            if (u32 *clear = static_cast<u32 *>(calloc(1, 4))) sArt.letter[title][k] = GsArt_Upload(clear, 1, 1);
        }
    }
    GsTex t = sArt.letter[title][picture];
    return t ? t : gsWhite;
}

// Online-menu text lines (ids 256-383): made again when their version moved, once a frame at most.
GsTex TextTexture(u32 id) {
    TextLine &line = sArt.text[id - kIdTextFirst];
    u32 v = MkoText_Version(id);
    // Within one frame the same texture is returned even if the version moved, since draws already
    // listed for this frame may name it and remaking the line would destroy it.
    if (line.tex && (v == line.version || line.frame == gGsFrame)) {
        line.frame = gGsFrame;
        return line.tex;
    }
    u32 version = 0, w = 0, h = 0;
    // A slot must be free even when a line is only replaced, because the new texture is created
    // before the old one is destroyed.
    u8 *px = SlotsLeft() >= 1 ? MkoText_Pixels(id, &version, &w, &h) : nullptr;
    if (px && (w < 1 || h < 1 || w > kArtMaxSide || h > kArtMaxSide)) {
        free(px);
        px = nullptr;
    }
    // When no new pixels can be had the old text stays on screen; white appears only for a line
    // that was never made.
    if (!px) return line.tex ? line.tex : gsWhite;
    GsTex made = 0;
    const char *mips = Port_GetEnv(Sw::TextMips);
    // Mip levels are made unless the switch is set to 0; unset counts as on.
    if (mips && atoi(mips) == 0) {
        made = Be()->texCreate(w, h, kGsTexRgba8, 1);
        // The upload takes px over; without a texture it is still ours and has to be freed.
        if (made) Be()->texUpload(made, 0, w, h, kGsTexRgba8, px, w * h * 4);
        else free(px);
    } else {
        made = GsArt_Upload(reinterpret_cast<u32 *>(px), w, h);
    }
    if (!made) return line.tex ? line.tex : gsWhite;
    if (line.tex) Be()->texDestroy(line.tex);
    // Stores the version delivered with the pixels rather than the `v` read earlier, so the entry
    // describes what was really drawn.
    line = TextLine{made, version, gGsFrame};
    return made;
}

// The tag menu's background movie (id 64); its still art while no frame has come.
GsTex MovieTexture() {
    // Stamped on every request, even when the still art is returned; GsArt_FrameEnd measures the
    // idle time from here.
    sArt.movieSeen = Now();
    bool test = Port_EnvOn(Sw::RenderTest);
    if (test && Port_EnvOn(Sw::TagMovieDisable)) return FileTexture(kIdTagArt);
    u32 w = 0, h = 0;
    u8 *px = TagMenuMovie_Pixels(&w, &h, &sArt.movieSerial);
    if (px) {
        // The first usable frame fixes the texture's size. Later frames are uploaded into it in
        // place and must have the same size.
        if (!sArt.movie && w >= 1 && h >= 1 && w <= kArtMaxSide && h <= kArtMaxSide) {
            sArt.movie = Be()->texCreate(w, h, kGsTexRgba8, 1);
            sArt.movieW = w, sArt.movieH = h;
        }
        if (sArt.movie && w == sArt.movieW && h == sArt.movieH) {
            Be()->texUpload(sArt.movie, 0, w, h, kGsTexRgba8, px, w * h * 4);
        } else {
            free(px);
            // The frame was not uploaded, so its serial must not count as held: the test at the
            // end then falls back to the still art, and no capture is asked for.
            sArt.movieSerial = 0;
        }
        // Render tests only: one capture for each newer frame, numbered 200 to 439 at most.
        if (test && Port_EnvOn(Sw::TagMovieCapture) && sArt.movieSerial > sArt.movieCapturedSerial &&
            sArt.movieCaptures < kMovieCapturesMax) {
            sArt.movieCapturedSerial = sArt.movieSerial;
            Port_TagUiCaptureRequest(200 + sArt.movieCaptures++);
        }
    }
    if (sArt.movie && sArt.movieSerial) return sArt.movie;
    return FileTexture(kIdTagArt);
}

// Replay-clip previews (ids 66-75), updated in place.
GsTex PreviewTexture(u32 id) {
    int slot = static_cast<int>(id - kIdPreviewFirst);
    GsTex &tex = sArt.preview[slot];
    // New pixels arrive only when the slot's generation or frame differs from what is held;
    // otherwise the texture made earlier is returned as it is.
    if (Port_QuelmPreviewPixels(slot, &sArt.previewGen[slot], &sArt.previewFrame[slot], sArt.previewPx)) {
        if (!tex) tex = Be()->texCreate(kPreviewW, kPreviewH, kGsTexRgba8, 1);
        void *copy = tex ? malloc(sizeof sArt.previewPx) : nullptr;
        if (!tex || !copy) {
            // The pixels never reached a texture, so the slot gives up its generation instead of
            // claiming to hold the picture.
            sArt.previewGen[slot] = 0;
        } else {
            // The back end takes ownership of a malloc'd buffer, hence a copy of the shared
            // scratch picture.
            memcpy(copy, sArt.previewPx, sizeof sArt.previewPx);
            Be()->texUpload(tex, 0, kPreviewW, kPreviewH, kGsTexRgba8, copy, sizeof sArt.previewPx);
        }
    }
    return tex ? tex : gsWhite;
}

// The three language-choice artworks (ids 512-514).
GsTex LanguageTexture(u32 id) {
    int i = static_cast<int>(id - kIdLangFirst);
    if (sArt.langMissing[i]) return gsWhite;
    if (sArt.lang[i]) return sArt.lang[i];
    if (SlotsLeft() < 1) return gsWhite;
    u8 *px = nullptr;
    u32 w = 0, h = 0;
    // One test covers a failed call, no pixels and a side out of range; free accepts the null
    // case. The flag then stops further tries for this id.
    if (!MenuLabels_LanguageArtPixels(id, &px, &w, &h) || !px || w < 1 || h < 1 || w > kArtMaxSide || h > kArtMaxSide) {
        free(px);
        CannotRead("EU disc selector textures");
        sArt.langMissing[i] = 1;
        return gsWhite;
    }
    u32 *p = reinterpret_cast<u32 *>(px);
    size_t n = static_cast<size_t>(w) * h;
    // Ids 513 and 514 come with alpha in the console's scale and are doubled to 0..255 first, so
    // the common conversion below fits all three: 128 becomes 255 and then 128 again.
    if (id != kIdLangFirst)
        for (size_t k = 0; k < n; k++) p[k] = WithAlpha(p[k], std::min(255u, Alpha(p[k]) * 2));
    GsArt_ToConsoleAlpha(p, n);
    GsTex made = GsArt_Upload(p, w, h);
    if (!made) return gsWhite;
    sArt.lang[i] = made;
    fprintf(stderr, "qor: artwork: EU disc PHNQEU0.AFS selector texture %u (%ux%u)\n", id, w, h);
    return made;
}

// The offset from id 544 is the number of stars. GsArt_Badge already writes the console's alpha
// scale, so no conversion may follow here.
GsTex BadgeTexture(u32 id) {
    GsTex &tex = sArt.badge[id - kIdBadgeFirst];
    if (tex) return tex;
    if (SlotsLeft() < 1) return gsWhite;
    u32 *px = static_cast<u32 *>(malloc(128 * 128 * 4));
    if (!px) return gsWhite;
    GsArt_Badge(static_cast<int>(id - kIdBadgeFirst), px);
    tex = GsArt_Upload(px, 128, 128);
    return tex ? tex : gsWhite;
}

// Badge drawing: the star outline and where the stars of each count sit.
constexpr float kStar[10][2] = {
    {0, -1},    {0.264503f, -0.364058f}, {0.951057f, -0.309017f}, {0.427975f, 0.139058f},   {0.587785f, 0.809017f},
    {0, 0.45f}, {-0.587785f, 0.809017f}, {-0.427975f, 0.139058f}, {-0.951057f, -0.309017f}, {-0.264503f, -0.364058f}};
// First index: the number of stars; then that many centres, in the disc's coordinates (-1 to 1, y
// downward). Shorter rows are filled with zeros, so only the first n entries may be read.
constexpr float kCentres[8][7][2] = {
    {},
    {{0, 0}},
    {{-0.25f, -0.23f}, {0.25f, 0.23f}},
    {{0, -0.32f}, {-0.29f, 0.22f}, {0.29f, 0.22f}},
    {{-0.27f, -0.27f}, {0.27f, -0.27f}, {-0.27f, 0.27f}, {0.27f, 0.27f}},
    {{-0.32f, -0.32f}, {0.32f, -0.32f}, {0, 0}, {-0.32f, 0.32f}, {0.32f, 0.32f}},
    {{-0.28f, -0.4f}, {0.28f, -0.4f}, {-0.28f, 0}, {0.28f, 0}, {-0.28f, 0.4f}, {0.28f, 0.4f}},
    {{0, -0.45f}, {-0.39f, -0.23f}, {0.39f, -0.23f}, {0, 0}, {-0.39f, 0.23f}, {0.39f, 0.23f}, {0, 0.45f}},
};

// Counts the outline edges crossed to the right of the point; an odd count is inside. For (0, 0)
// only the edge from the right tip to the lower notch is crossed, at x = 0.59, so the centre is
// inside.
bool InStar(float px, float py) {
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        const float *a = kStar[j], *b = kStar[i];
        // The first half demands that the edge's ends lie on different sides of py, which also
        // leaves out level edges and so keeps the divisor from being 0.
        if ((py < a[1]) != (py < b[1]) && px < b[0] + (a[0] - b[0]) * (py - b[1]) / (a[1] - b[1])) inside = !inside;
    }
    return inside;
}
u32 Be32(const u8 *p) { return static_cast<u32>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Bytes of filtered rows a PNG of this header holds (each Adam7 pass counted on its own).
u64 PngRowBytes(u64 w, u64 h, u64 bitsPerPixel, bool interlaced) {
    // Each row is one filter byte plus its pixels packed to whole bytes: 10 pixels of 1 bit take 2
    // bytes, so 3 with the filter byte. An empty pass holds no rows at all.
    auto rows = [&](u64 pw, u64 ph) { return pw && ph ? ph * (1 + (pw * bitsPerPixel + 7) / 8) : 0; };
    if (!interlaced) return rows(w, h);
    // Per pass: first column, first row, column step, row step. The sizes are rounded up from
    // these: pass two starts at column 4 with step 8, so a width of 5 gives (5 + 3) / 8 = 1 column
    // and a width of 4 gives none.
    static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    u64 total = 0;
    for (const auto &p : kPass)
        total += rows((w + static_cast<u64>(p[2] - p[0] - 1)) / static_cast<u64>(p[2]),
                      (h + static_cast<u64>(p[3] - p[1] - 1)) / static_cast<u64>(p[3]));
    return total;
}

// The decoder sizes the whole picture from the header before it reads the data, so a small file
// could make it allocate and clear a picture of 8,192 x 8,192: the chunks must lie inside the file
// and the image data must inflate to exactly the rows the header promises before it is decoded.
bool PngDataComplete(const u8 *b, size_t n) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    // Inflated bytes are only counted, so the same small buffer is overwritten again and again and
    // memory use does not depend on the picture's size.
    u8 out[16384];
    u64 need = 0, total = 0;
    bool ok = true, header = false, ended = false;
    // Starts after the 8-byte signature. The 12 bytes are a chunk's length, type and checksum; the
    // loop condition also keeps the subtraction below from wrapping.
    for (size_t at = 8; ok && !ended && at + 12 <= n;) {
        u32 len = Be32(b + at);
        if (len > n - at - 12) {
            ok = false;
            break;
        }
        const u8 *type = b + at + 4, *data = b + at + 8;
        if (!memcmp(type, "IHDR", 4) && len >= 13 && !header) {
            // Channels by PNG colour type. Times the bit depth this gives bits per pixel: type 6
            // at depth 8 is 32, so a row of 100 pixels needs 401 bytes.
            static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            int ch = data[9] < 7 ? kChannels[data[9]] : 0;
            need = PngRowBytes(Be32(data), Be32(data + 4), static_cast<u64>(ch) * data[8], data[12] == 1);
            header = need > 0;
            ok = header;
        } else if (!memcmp(type, "IDAT", 4)) {
            // Image data ahead of the header cannot be measured and fails. The inflate state lives
            // outside the loop because one stream may run across several IDAT chunks.
            ok = header;
            zs.next_in = const_cast<u8 *>(data);
            zs.avail_in = len;
            while (ok && zs.avail_in && !ended) {
                zs.next_out = out;
                zs.avail_out = sizeof out;
                int r = inflate(&zs, Z_NO_FLUSH);
                total += sizeof out - zs.avail_out;
                // Stops as soon as the promised size is passed, so an oversized stream is not
                // inflated to its end.
                if (total > need) ok = false;
                if (r == Z_STREAM_END) ended = true;
                else if (r != Z_OK) break;
            }
        } else if (!memcmp(type, "IEND", 4)) {
            break;
        }
        at += 12 + static_cast<size_t>(len);
    }
    inflateEnd(&zs);
    // Too few bytes fail just like too many.
    return ok && header && total == need;
}
}  // namespace

// Run it once per picture: a second pass would halve the alpha again. 255 gives 128, 128 gives 64,
// and 1 stays 1, so a faint texel does not vanish.
void GsArt_ToConsoleAlpha(u32 *px, size_t n) {
    for (size_t i = 0; i < n; i++) px[i] = WithAlpha(px[i], (Alpha(px[i]) * 128 + 127) / 255);
}

u32 *GsArt_DecodePng(const u8 *bytes, size_t size, u32 *w, u32 *h) {
    int iw = 0, ih = 0, comp = 0;
    // The size limit also makes the cast to int below fit.
    if (!bytes || size < 8 || size > kArtMaxFile || memcmp(bytes, "\x89PNG", 4) != 0) return nullptr;
    int len = static_cast<int>(size);
    if (!stbi_info_from_memory(bytes, len, &iw, &ih, &comp)) return nullptr;
    if (iw < 1 || ih < 1 || static_cast<u32>(iw) > kArtMaxSide || static_cast<u32>(ih) > kArtMaxSide) return nullptr;
    // The order matters: header, side limits and data are all checked before the decoder allocates
    // the whole picture.
    if (!PngDataComplete(bytes, size)) return nullptr;
    int dw = 0, dh = 0;
    stbi_uc *px = stbi_load_from_memory(bytes, len, &dw, &dh, &comp, 4);
    if (!px) return nullptr;
    if (dw != iw || dh != ih) {
        stbi_image_free(px);
        return nullptr;
    }
    // Copied into a malloc'd buffer because callers release the result with free, while the
    // decoder's memory goes back through stbi_image_free.
    size_t bytesOut = static_cast<size_t>(dw) * dh * 4;
    u32 *out = static_cast<u32 *>(malloc(bytesOut));
    if (out) memcpy(out, px, bytesOut);
    stbi_image_free(px);
    if (!out) return nullptr;
    *w = static_cast<u32>(dw);
    *h = static_cast<u32>(dh);
    return out;
}

GsTex GsArt_Upload(u32 *px, u32 w, u32 h) {
    const GsBackend *be = Be();
    if (!px || !be || w < 1 || h < 1) {
        free(px);
        return 0;
    }
    u32 *level[kMaxLevels] = {px};
    u32 lw[kMaxLevels] = {w}, lh[kMaxLevels] = {h};
    int levels = 1;
    // Halves until 1 x 1 or 12 levels; a side of 8192 therefore stops at 4. Running out of memory
    // merely ends the chain early.
    while (levels < kMaxLevels && (lw[levels - 1] > 1 || lh[levels - 1] > 1)) {
        u32 W = lw[levels - 1], H = lh[levels - 1];
        u32 nw = std::max(1u, W / 2), nh = std::max(1u, H / 2);
        u32 *next = static_cast<u32 *>(malloc(static_cast<size_t>(nw) * nh * 4));
        if (!next) break;
        const u32 *src = level[levels - 1];
        for (u32 j = 0; j < nh; j++)
            for (u32 i = 0; i < nw; i++) {
                // The clamp repeats the only column or row once a side has shrunk to 1.
                u32 xs[2] = {std::min(2 * i, W - 1), std::min(2 * i + 1, W - 1)};
                u32 ys[2] = {std::min(2 * j, H - 1), std::min(2 * j + 1, H - 1)};
                u32 four[4] = {src[static_cast<size_t>(ys[0]) * W + xs[0]], src[static_cast<size_t>(ys[0]) * W + xs[1]],
                               src[static_cast<size_t>(ys[1]) * W + xs[0]],
                               src[static_cast<size_t>(ys[1]) * W + xs[1]]};
                u32 aw = 0;
                for (u32 c : four) aw += Alpha(c);
                u32 out = (aw + 2) / 4 << 24;
                for (int k = 0; k < 3; k++) {
                    u32 sum = 0;
                    // Colours are weighted by alpha so that clear texels do not bleed into edges:
                    // one texel of red 200 and alpha 128 beside three clear ones gives red 200
                    // with alpha 32. If all four are clear, each weighs 1 and the plain average is
                    // kept.
                    for (u32 c : four) sum += (Alpha(c) + (aw == 0 ? 1 : 0)) * static_cast<u32>(Ch(c, k));
                    out |= (aw ? sum / aw : sum / 4) << (8 * k);
                }
                next[static_cast<size_t>(j) * nw + i] = out;
            }
        level[levels] = next;
        lw[levels] = nw, lh[levels] = nh;
        levels++;
    }
    // Every level is counted as a slot. When they do not all fit, the texture is made with the
    // full-size level alone.
    if (be->texSlotsLeft() < levels) {
        for (int i = 1; i < levels; i++) free(level[i]);
        levels = 1;
    }
    GsTex tex = be->texCreate(w, h, kGsTexRgba8, levels);
    if (!tex) {
        for (int i = 0; i < levels; i++) free(level[i]);
        return 0;
    }
    // Each level's buffer passes to the back end here, so none is freed afterwards.
    for (int i = 0; i < levels; i++) be->texUpload(tex, i, lw[i], lh[i], kGsTexRgba8, level[i], lw[i] * lh[i] * 4);
    return tex;
}

void GsArt_RemoveOuterHalo(u32 *px, u32 w, u32 h) {
    size_t n = static_cast<size_t>(w) * h;
    if (!px || n == 0) return;
    u8 *seen = static_cast<u8 *>(calloc(n, 1));
    u32 *queue = static_cast<u32 *>(malloc(n * 4));
    if (!seen || !queue) {
        free(seen);
        free(queue);
        return;
    }
    // What the flood may enter: mostly clear texels, or light and nearly grey ones. A light area
    // enclosed by dark or coloured texels is not reached and stays.
    auto outer = [&](u32 c) {
        int hi = std::max({Ch(c, 0), Ch(c, 1), Ch(c, 2)}), lo = std::min({Ch(c, 0), Ch(c, 1), Ch(c, 2)});
        return Alpha(c) < 128 || (hi > 79 && hi - lo <= 24);
    };
    size_t head = 0, tail = 0;
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++) {
            size_t i = static_cast<size_t>(y) * w + x;
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Starting points are all mostly clear texels, wherever they lie, and fringe-coloured
            // texels on the picture's border.
            if (Alpha(px[i]) < 128 || (edge && outer(px[i]))) {
                seen[i] = 1;
                queue[tail++] = static_cast<u32>(i);
            }
        }
    while (head < tail) {
        u32 i = queue[head++];
        u32 x = i % w, y = i / w;
        px[i] = WithAlpha(px[i], 0);
        u32 next[4];
        int k = 0;
        if (x > 0) next[k++] = i - 1;
        if (x + 1 < w) next[k++] = i + 1;
        if (y > 0) next[k++] = i - w;
        if (y + 1 < h) next[k++] = i + w;
        for (int j = 0; j < k; j++)
            if (!seen[next[j]] && outer(px[next[j]])) {
                // Marked when queued, not when taken out, so each texel enters once and a queue of
                // n entries cannot overflow.
                seen[next[j]] = 1;
                queue[tail++] = next[j];
            }
    }
    free(seen);
    free(queue);
}

u32 *GsArt_EmblemCut(const u32 *px, u32 w, u32 h, u32 *outW, u32 *outH) {
    if (!px || w < 16 || h < 16 || w > kArtMaxSide || h > kArtMaxSide) return nullptr;
    // Sizes measured on a logo of 2168 x 725 and scaled with rounding; at that size the cut is 676
    // x 689 and begins at row 8.
    u32 W = (w * 676 + 1084) / 2168, H = (h * 689 + 362) / 725, r0 = (h * 8 + 362) / 725;
    u32 *out = static_cast<u32 *>(malloc(static_cast<size_t>(W) * H * 4));
    if (!out) return nullptr;
    for (u32 y = 0; y < H; y++) {
        u32 sy = std::min(y + r0, h - 1);
        // Texel centres are turned back into the measured logo's coordinates, relative to the
        // emblem's centre, so the ellipse below holds for every source size.
        double fy = (sy + 0.5) * 725.0 / h - 347.878;
        for (u32 x = 0; x < W; x++) {
            u32 c = px[static_cast<size_t>(sy) * w + x];
            double fx = (x + 0.5) * 2168.0 / w - 354.892;
            // Only the half right of the centre is trimmed, by a tilted ellipse. Alpha is kept up
            // to d = 1.007 and fades to nothing at 1.014; at 1.0105 half remains.
            if (fx > 0) {
                double d = std::sqrt(1.0604905e-5 * fx * fx + 1.0828004e-6 * fx * fy + 9.913911e-6 * fy * fy);
                double m = std::clamp((1.014 - d) / 0.007, 0.0, 1.0);
                c = WithAlpha(c, static_cast<u32>(m * Alpha(c) + 0.5));
            }
            out[static_cast<size_t>(y) * W + x] = c;
        }
    }
    *outW = W;
    *outH = H;
    return out;
}

void GsArt_Badge(int stars, u32 *out) {
    int n = std::clamp(stars, 0, 7);
    float size = n == 1 ? 0.25f : 0.18f;
    for (int r = 0; r < 128; r++)
        for (int c = 0; c < 128; c++) {
            double sr = 0, sg = 0, sb = 0, se = 0;
            for (int j = 0; j < 4; j++)
                for (int i = 0; i < 4; i++) {
                    // Sixteen samples per pixel, mapped to a disc of radius 1. Dividing by 0.94
                    // leaves a narrow clear margin around it.
                    double x = (2 * ((c + (i + 0.5) * 0.25) / 128) - 1) / 0.94;
                    double y = (2 * ((r + (j + 0.5) * 0.25) / 128) - 1) / 0.94;
                    double q = x * x + y * y;
                    if (q >= 1) continue;
                    // Soft rim: coverage climbs from 0 at the edge to full at a tenth of the
                    // radius inside.
                    double t = (1 - std::sqrt(q)) / 0.1;
                    double e = t < 0 ? 0 : t > 1 ? 1 : (3 - 2 * t) * t * t;
                    // The disc is shaded as a ball: z is its height, d the light from the upper
                    // left, g grows toward the rim, and s is a small highlight at the upper left.
                    double z = std::sqrt(1 - q);
                    double d = std::clamp(-0.34 * x - 0.46 * y + 0.82 * z, 0.0, 1.0);
                    double g = (1 - z) * (1 - z) * (1 - z);
                    double s = std::exp(-((x + 0.33) * (x + 0.33) / 0.026 + (y + 0.39) * (y + 0.39) / 0.015));
                    double R, G, B;
                    if (n == 0) {
                        R = 0.13 + 0.11 * d, G = 0.26 + 0.15 * d, B = 0.29 + 0.15 * d;
                    } else {
                        R = 0.018 + 0.085 * d, G = 0.2 + 0.53 * d - 0.14 * g, B = 0.67 + 0.33 * d - 0.19 * g;
                        for (int k = 0; k < n; k++) {
                            double px = (x - kCentres[n][k][0]) / size, py = (y - kCentres[n][k][1]) / size;
                            // A cheap box test, which spares most samples the walk around the
                            // outline.
                            if (std::fabs(px) > 1 || std::fabs(py) > 1) continue;
                            if (!InStar(static_cast<float>(px), static_cast<float>(py))) continue;
                            R = G = 0.92 + 0.08 * d, B = 0.95;
                            break;
                        }
                    }
                    double f = 1 - 0.72 * s;
                    sr += std::clamp(R * f + 0.72 * s, 0.0, 1.0) * e;
                    sg += std::clamp(G * f + 0.69 * s, 0.0, 1.0) * e;
                    sb += std::clamp(B * f + 0.4 * s, 0.0, 1.0) * e;
                    se += e;
                }
            u32 px = 0;
            if (se > 0) {
                // Dividing by the summed coverage keeps rim colours from darkening; coverage goes
                // into alpha alone, where 16 full samples give 128, already the console's opaque.
                px = static_cast<u32>(sr / se * 255 + 0.5) | static_cast<u32>(sg / se * 255 + 0.5) << 8 |
                     static_cast<u32>(sb / se * 255 + 0.5) << 16 | static_cast<u32>(se / 16 * 128 + 0.5) << 24;
            }
            out[r * 128 + c] = px;
        }
}

GsTex GsArt_Texture(u32 id) {
    // Without a back end not even the white texture is offered; callers get 0.
    if (!Be()) return 0;
    if (id < kFiles || id == kIdEmblem) return FileTexture(id);
    if (id >= kIdLetterFirst && id < kIdLetterFirst + 4) return LetterTexture(id);
    if (id == kIdMovie) return MovieTexture();
    if (id >= kIdPreviewFirst && id < kIdPreviewFirst + kPreviews) return PreviewTexture(id);
    if (id >= kIdTextFirst && id < kIdTextFirst + kTextLines) return TextTexture(id);
    if (id >= kIdLangFirst && id < kIdLangFirst + 3) return LanguageTexture(id);
    if (id >= kIdBadgeFirst && id < kIdBadgeFirst + kBadges) return BadgeTexture(id);
    return gsWhite;
}

void GsArt_FrameEnd() {
    TagMenuMovie_Maintain();  // a movie worker that ended is joined here, on the renderer's thread
    // Counted from the last request, not the last new frame, so a movie that is still being drawn
    // but has stalled keeps its texture.
    if (!sArt.movie || Now() - sArt.movieSeen <= kMovieIdleNs) return;
    if (Be()) Be()->texDestroy(sArt.movie);
    sArt.movie = 0;
    // With no frame held, the next request shows the still art until one arrives, and the texture
    // is then created afresh at that frame's size.
    sArt.movieSerial = 0;
}

void GsArt_SetClockForTest(u64 (*now)()) { sNowForTest = now; }
void GsArt_ResetForTest() { sArt = Art{}; }
