// Texture cache: entries keyed by TEX0, TEXA and a content key built from the page hashes of
// the texels, the palette's hash and every other input that shapes the picture. The usual
// lookup is one comparison with the last entry or one probe of the index.
#include "gs_texcache.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_private.h"
#include "gs/chip/gs_state.h"
#include "gs/draw/gs_draw.h"
#include "gs_newtex.h"
#include "gs_texdecode.h"
#include "gs_texpack.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/gs/gs_entry.h"
#include "port/gs/input.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/mods/mods_game.h"
#include "port/overlay/overlay.h"

// Entries 0 to gsTexCount - 1 of sTex are live and without gaps. Removals close the gaps, so an
// index or pointer into sTex does not survive them.
int gsTexCount;

namespace {
// Four times kTexCacheMax, so the open-addressed table is at most a quarter full and a probe
// always reaches an empty bucket.
constexpr u32 kBuckets = 32768;
constexpr u32 kFnvPrime = 16777619u, kFnvBasis = 0x811C9DC5u;

Tex sTex[kTexCacheMax];
u16 sBucket[kBuckets];
const Tex *sLast;
u64 sBytes;
int sToonWanted;

// A remembered palette hash holds while the generation counters of the page with cbp and of the
// page after it are unchanged, which spares re-reading up to 256 colours for a lookup.
struct PalMemo {
    u32 key, gen0, gen1, hash;
};
PalMemo sPal[1024];

u32 sDumpCount;
int sTexPackOn = 1;
const TexPackSource kPacks = {TexPack_Count, TexPack_Lookup, TexPack_Get};
const TexPackSource *sPacks = &kPacks;

// Textures a late pack image replaced, kept 4 frames for lists still in flight.
struct Retired {
    GsTex tex;
    u32 frame;
};
Retired sRing[256];
// Free-running counters taken modulo 256: head minus tail is the number of textures waiting, and
// this stays right across a wrap because 256 divides 2^32.
u32 sRingHead, sRingTail;

// Per-frame upload budget of pack images.
struct PackBudget {
    bool read;
    u64 limit;
    u64 total;
    u32 frame;
};
PackBudget sPackBudget;

u64 ImageBytes(const TexPackImage &im) {
    u64 n = 0;
    for (int i = 0; i < im.levels && i < 14; i++) n += im.bytes[i];
    return n;
}

// 1 when the image may be uploaded this frame; the first image of a frame always may.
int pack_budget_take(const TexPackImage &im) {
    PackBudget &b = sPackBudget;
    if (!b.read) {
        const char *v = Port_GetEnv(Sw::PackFrameMb);
        // The switch is read once, in MiB, with 4 MiB when unset; a value of 0 turns the limit off
        // in the test below.
        b.limit = v ? static_cast<u64>(strtoull(v, nullptr, 10)) << 20 : 4ull << 20;
        b.read = true;
    }
    if (b.frame != gGsFrame) {
        b.frame = gGsFrame;
        b.total = 0;
    }
    u64 next = b.total + ImageBytes(im);
    // A total of 0 marks the first image of the frame. With the 4 MiB limit a 5 MiB image passes
    // first, and a 1 MiB one after it is refused until the frame number changes.
    if (b.limit && b.total && next > b.limit) return 0;
    b.total = next;
    return 1;
}

// A back-end texture with every level of the image; 0 on failure.
GsTex pack_texture(const TexPackImage &im) {
    const GsBackend *be = GsDraw_Backend();
    if (!be || im.levels < 1 || im.levels > 14) return 0;
    void *copies[14] = {};
    for (int i = 0; i < im.levels; i++) {
        // Private copies are needed because the pack keeps its own buffer and may release it on a
        // later request. A level of 0 bytes still allocates 1 byte, so null means failure alone.
        copies[i] = malloc(im.bytes[i] ? im.bytes[i] : 1);
        if (!copies[i]) {
            for (int j = 0; j < i; j++) free(copies[j]);
            return 0;
        }
        if (im.bytes[i]) memcpy(copies[i], im.data[i], im.bytes[i]);
    }
    GsTex tex = be->texCreate(im.w, im.h, im.format, im.levels);
    if (!tex) {
        // Creation failed, so the copies still belong to this function; unused slots are null,
        // which free ignores. After a successful creation they are handed to texUpload and not
        // freed here.
        for (void *c : copies) free(c);
        return 0;
    }
    for (int i = 0; i < im.levels; i++) {
        u32 w = im.w >> i, h = im.h >> i;
        be->texUpload(tex, i, w ? w : 1, h ? h : 1, im.format, copies[i], im.bytes[i]);
    }
    return tex;
}

// The awaited pack image is put into the entry once it is ready.
void pack_arrived(Tex &e) {
    const GsBackend *be = GsDraw_Backend();
    // Retired textures are destroyed before the slot test below, so their slots can serve the new
    // image. The ring is in frame order, so the loop may stop at the first one that is too young.
    while (sRingTail != sRingHead && sRing[sRingTail % 256].frame + 4 <= gGsFrame) {
        if (be) be->texDestroy(sRing[sRingTail % 256].tex);
        sRingTail++;
    }
    TexPackImage im{};
    int got = sPacks->get(e.pack, &im);
    // A failed read or switched-off packs ends the wait for good, and the entry keeps the texture
    // it has.
    if (got < 0 || !sTexPackOn) {
        e.pack = -1;
        return;
    }
    if (got == 0 || sRingHead - sRingTail >= 256 || !be) return;
    // Slots are tested before the budget because pack_budget_take charges the frame as soon as it
    // says yes. On a refusal e.pack is kept, so a later frame tries again.
    if (be->texSlotsLeft() < im.levels || !pack_budget_take(im)) return;
    GsTex tex = pack_texture(im);
    if (!tex) return;
    sRing[sRingHead % 256] = Retired{e.tex, gGsFrame};
    sRingHead++;
    e.tex = tex;
    u64 bytes = ImageBytes(im);
    sBytes = sBytes - e.bytes + bytes;
    e.bytes = bytes;
    e.replaced = 1;
    e.amax = e.packAlpha;
    e.pack = -1;
}

// Alpha-weighted average of RGBA colours; white when every sample is fully transparent.
struct ColourAverage {
    double sa = 0, sr = 0, sg = 0, sb = 0;
    void Add(u32 c) {
        double a = c >> 24;
        sa += a;
        sr += (c & 0xFF) * a;
        sg += ((c >> 8) & 0xFF) * a;
        sb += ((c >> 16) & 0xFF) * a;
    }
    void Finish(float avg[3]) const {
        if (sa == 0) {
            avg[0] = avg[1] = avg[2] = 1.0f;
            return;
        }
        avg[0] = static_cast<float>(sr / sa / 255.0);
        avg[1] = static_cast<float>(sg / sa / 255.0);
        avg[2] = static_cast<float>(sb / sa / 255.0);
    }
};

// Alpha-weighted average colour of an nx x ny grid of texels read from GS memory.
void AverageFromMemory(u32 tbp, u32 tbw, u32 psm, u32 tw, u32 th, u32 cbp, u32 cpsm, float avg[3]) {
    int bits = Gs_PsmBits(psm);
    u32 lut[256];
    if (bits <= 8) TexDecode_Palette(cbp, cpsm, static_cast<u32>(bits), lut);
    u32 nx = tw < 8 ? tw : 8, ny = th < 8 ? th : 8;
    ColourAverage sum;
    for (u32 j = 0; j < ny; j++)
        for (u32 i = 0; i < nx; i++) {
            // Samples the middle of each grid cell: for tw 256 and nx 8, x runs 16, 48 and so on
            // to 240; for tw 4, nx is 4 and x runs 0, 1, 2, 3.
            u32 x = (tw / 2 + i * tw) / nx, y = (th / 2 + j * th) / ny;
            u32 raw = Gs_VramRead(tbp, tbw, psm, x, y);
            sum.Add(bits <= 8 ? lut[raw & (bits == 8 ? 0xFF : 0xF)] : Gs_Expand(raw, psm));
        }
    sum.Finish(avg);
}

u32 BucketOf(u64 t0, u64 texa, u32 gen) {
    u64 h = (t0 ^ (texa * 0x9E3779B97F4A7C15ull) ^ (static_cast<u64>(gen) << 17)) * 0xD6E8FEB86659FD93ull;
    return static_cast<u32>(h >> 40) % kBuckets;
}

void Enter(int index) {
    const Tex &t = sTex[index];
    for (u32 s = BucketOf(t.tex0, t.texa, t.gen);; s = (s + 1) % kBuckets)
        if (sBucket[s] == 0) {
            sBucket[s] = static_cast<u16>(index + 1);
            return;
        }
}

u32 PaletteHash(u32 cbp, u32 cpsm, int bits) {
    // Pointer, format and palette size share k without overlap, as cpsm * 2 + 1 stays below 32.
    // The memo stores k + 1, so a zeroed one cannot match.
    u32 k = cbp * 32 + cpsm * 2 + (bits == 8 ? 1 : 0);
    PalMemo &m = sPal[(k * 0x9E3779B1u) >> 22];
    u32 g0 = gGsPageGen[(cbp / 32) % kGsPages], g1 = gGsPageGen[(cbp / 32 + 1) % kGsPages];
    if (m.key == k + 1 && m.gen0 == g0 && m.gen1 == g1) return m.hash;
    u32 h = kFnvBasis;
    int n = bits == 8 ? 256 : 16, row = bits == 8 ? 16 : 8;
    for (int i = 0; i < n; i++) {
        h ^= Gs_VramRead(cbp, 1, cpsm, static_cast<u32>(i % row), static_cast<u32>(i / row));
        h *= kFnvPrime;
    }
    m = {k + 1, g0, g1, h};
    return h;
}

// Average of alpha-weighted colour over every k-th texel of the decoded picture.
void Average(const u32 *px, u32 n, float avg[3]) {
    // Rounded up, so the step is at least 1 and at most 64 texels are read: 65,536 texels give
    // step 1,024 and 64 samples, 100 texels give step 2 and 50 samples.
    u32 step = (n + 63) / 64;
    ColourAverage sum;
    for (u32 i = 0; i < n; i += step) sum.Add(px[i]);
    sum.Finish(avg);
}

void Dump(const u32 *px, u32 w, u32 h) {
    const char *dir = Port_GetEnv(Sw::TexDump);
    if (!dir || !*dir) return;
    char path[1024];
    snprintf(path, sizeof path, "%s/tex_%05u_f%06u_%ux%u.rgba", dir, sDumpCount++, gGsFrame, w, h);
    FILE *f = fopen(path, "wb");
    if (!f) return;
    fwrite(px, 4, static_cast<size_t>(w) * h, f);
    fclose(f);
}

// Drops every entry whose last use is below `before`, keeping the order of the rest.
int Retire(u32 before) {
    // The caller must run TexCache_Reindex afterwards: the buckets and sLast still refer to the
    // old positions, and sBytes is not lowered here.
    const GsBackend *be = GsDraw_Backend();
    int kept = 0, freed = 0;
    for (int i = 0; i < gsTexCount; i++) {
        if (sTex[i].last < before) {
            if (be && sTex[i].tex) be->texDestroy(sTex[i].tex);
            freed++;
            continue;
        }
        if (kept != i) sTex[kept] = sTex[i];
        kept++;
    }
    gsTexCount = kept;
    return freed;
}
}  // namespace

GsTex TexCache_Get(int ctx, int menuMode) {
    const GsBackend *be = GsDraw_Backend();
    if (!be) return gsWhite;
    GsTex0 t0 = gGs.tex0[ctx];
    t0.set_cld(0);
    u64 texa = gGs.texa.raw;
    u32 tbp = static_cast<u32>(t0.tbp0()), tbw = static_cast<u32>(t0.tbw()), psm = static_cast<u32>(t0.psm());
    u32 tw = 1u << (t0.tw() > 10 ? 10 : t0.tw()), th = 1u << (t0.th() > 10 ? 10 : t0.th());
    u32 cbp = static_cast<u32>(t0.cbp()), cpsm = static_cast<u32>(t0.cpsm());
    int bits = Gs_PsmBits(psm);
    int indexed = bits <= 8;
    // Who may want the decoded pixels before they are cached.
    int localizedMenu = menuMode && indexed && Port_GetEnv(Sw::RodaRoot);
    int sharedText = Port_GameProfileMenuActive() && MenuText_IsSharedTexture(tbp, cbp);
    int controllerArt = t0.tw() == 7 && (t0.th() == 7 || t0.th() == 8) && menuMode && Port_UpdateMenuScreen() == 39 &&
                        PortInput_XboxGlyphs(0) != 0;

    // Texels by the content of the pages they span, so identical rewrites keep the key.
    u32 b = bits == 24 ? 32 : static_cast<u32>(bits);
    u32 pages = ((tbw ? tbw : 1) * 64 * th * b / 8 + 8191) / 8192;
    u32 gen = 0;
    // Width 4 with 256 rows of 8-bit texels is 65,536 bytes, so 8 pages. The loop hashes one more,
    // because tbp counts blocks, 32 to a page, and need not start on a page boundary.
    for (u32 j = 0; j <= pages; j++) gen = (gen ^ Gs_PageHash(tbp / 32 + j)) * kFnvPrime + j;
    if (indexed) gen = (gen ^ PaletteHash(cbp, cpsm, bits)) * kFnvPrime;
    // Whatever else changes the finished picture must be mixed into gen as well; otherwise a
    // changed setting would keep returning the entry made under the old one.
    gen ^= MenuText_TexKey(tw, th, indexed, tbp, cbp, MenuText_RasterScale(static_cast<int>(std::ceil(gsScale))));
    if (sharedText) gen ^= 0xB007F017u;
    if (controllerArt) gen ^= 0x58B04F19u;
    if (indexed) gen ^= MenuLabels_ArtKey();
    int shading = Mods_Look().shading;
    if (sToonWanted && shading > 0) gen ^= static_cast<u32>(shading) * 0x9E3779B1u + 0x70017000u;
    bool packs = sTexPackOn && sPacks->count() > 0;
    if (packs) gen ^= 0x5BD1E995u;

    auto hit = [&](const Tex &e) { return e.tex0 == t0.raw && e.texa == texa && e.gen == gen; };
    const Tex *found = sLast && hit(*sLast) ? sLast : nullptr;
    for (u32 s = BucketOf(t0.raw, texa, gen); !found && sBucket[s]; s = (s + 1) % kBuckets)
        if (hit(sTex[sBucket[s] - 1])) found = &sTex[sBucket[s] - 1];
    if (found) {
        Tex &e = sTex[found - sTex];
        // The pack is asked at most once per entry and frame: e.last is updated just below, so
        // further lookups in the same frame skip this.
        if (e.pack >= 0 && e.last != gGsFrame) pack_arrived(e);
        e.last = gGsFrame;
        sLast = &e;
        return e.tex;
    }

    if (be->texSlotsLeft() < 1) return gsWhite;
    if (gsTexCount == kTexCacheMax) {
        // Entries unused for more than 120 frames go first; if that frees nothing, the bound drops
        // to 4 frames. Before frame 120 the first bound is 0, which drops nothing.
        int freed = Retire(gGsFrame >= 120 ? gGsFrame - 120 : 0);
        if (!freed) Retire(gGsFrame >= 4 ? gGsFrame - 4 : 0);
        TexCache_Reindex();
        if (gsTexCount == kTexCacheMax) return gsWhite;
    }

    u64 start = gs_now_ns();
    int want = MenuText_WantsTexture(tw, th, indexed, tbp, cbp);
    int awaited = -1, kind = 0, battleText = 0;
    u32 packAlpha = 255;
    TexPackImage im{};
    bool taken = false;
    if (packs) {
        int id = sPacks->lookup(tbp, tbw, psm, tw, th, static_cast<u32>(t0.tcc()), cbp, cpsm, &packAlpha);
        if (id >= 0) {
            int got = sPacks->get(id, &im);
            // 0 means the image is not ready yet, 1 that it is. A ready image without slots or
            // budget is awaited too, so the decoded texels are shown until pack_arrived swaps it
            // in.
            if (got == 0) awaited = id;
            else if (got == 1 && be->texSlotsLeft() >= im.levels && pack_budget_take(im)) taken = true;
            else if (got == 1) awaited = id;
        }
    }
    GsTex tex = 0;
    u32 w = tw, h = th;
    u64 bytes = 0;
    float avg[3] = {1.0f, 1.0f, 1.0f};
    // A taken image is the texture at once unless the text engine or the controller swap may
    // want the decoded pixels first.
    bool looksFirst = localizedMenu || sharedText || controllerArt || want ||
                      MenuText_MayHaveBattleTexture(tw, th, indexed);
    // Decodes the texels and runs the content steps; null when no buffer or the pack image stays.
    auto decode = [&](bool withPack) -> u32 * {
        u32 *px = static_cast<u32 *>(malloc(static_cast<size_t>(tw) * th * 4));
        if (!px) return nullptr;
        TexDecode job{tbp, tbw, psm, static_cast<u32>(bits), tw, th, nullptr, px};
        TexDecode_Run(&job, cbp, cpsm);
        // Must come before GsNewTex_Process, which takes px over and may free it.
        Average(px, tw * th, avg);
        Dump(px, tw, th);
        NewTexIn in{tw,   th,          static_cast<u32>(t0.th()), tbp,  cbp, indexed, localizedMenu, sharedText,
                    controllerArt, want, withPack ? 1 : 0,          sToonWanted && shading > 0 ? shading : 0};
        NewTexOut out = GsNewTex_Process(px, in);
        battleText = out.battleText;
        if (out.dropPack) awaited = -1;
        if (out.kind != 1) taken = false;
        if (out.px) kind = out.kind, w = out.w, h = out.h;
        return out.px;
    };
    u32 *px = nullptr;
    if (!taken || looksFirst) {
        px = decode(taken);
        // With `taken` still set a null px is no failure: the content steps kept the pack image,
        // or no buffer could be had and the pack image serves anyway.
        if (!px && !taken) return gsWhite;
    }
    if (taken) {
        // A taken image may get here without any decoding, so the average comes from at most 64
        // texels in GS memory, and just when the energy light is on outside menu mode.
        if (!gPortMenuMode && Mods_Look().energy_light > 0) AverageFromMemory(tbp, tbw, psm, tw, th, cbp, cpsm, avg);
        else avg[0] = avg[1] = avg[2] = 1.0f;
        tex = pack_texture(im);
        if (tex) {
            kind = 1;
            battleText = 0;
            GsDraw_Stats().packReplaced++;
            w = im.w;
            h = im.h;
            bytes = ImageBytes(im);
        } else {
            px = decode(false);  // the image could not be made: the texels after all
        }
    }
    if (!tex) {
        if (!px) return gsWhite;
        tex = be->texCreate(w, h, kGsTexRgba8, 1);
        if (!tex) {
            free(px);
            return gsWhite;
        }
        be->texUpload(tex, 0, w, h, kGsTexRgba8, px, w * h * 4);
        bytes = static_cast<u64>(w) * h * 4;
    }

    Tex &e = sTex[gsTexCount];
    // amax takes the pack's largest alpha only when a pack image is in use; packAlpha keeps the
    // value so that pack_arrived can set amax later.
    e = Tex{t0.raw,  texa,      gen,
            tex,     gGsFrame,  kind,
            battleText, bytes,  kind == 1 ? packAlpha : 255u,
            awaited, packAlpha, {avg[0], avg[1], avg[2]}};
    Enter(gsTexCount);
    gsTexCount++;
    sBytes += e.bytes;
    sLast = &e;
    GsDrawStats &st = GsDraw_Stats();
    st.newTex++;
    st.newTexPixels += w * h;
    st.texNs += gs_now_ns() - start;
    return tex;
}

const Tex *TexCache_Last() { return sLast; }

void TexCache_Reindex() {
    sLast = nullptr;
    sBytes = 0;
    for (u16 &s : sBucket) s = 0;
    for (int i = 0; i < gsTexCount; i++) {
        Enter(i);
        sBytes += sTex[i].bytes;
    }
}

u64 TexCache_Bytes() { return sBytes; }

u32 TexCache_Trim(u64 budget) {
    if (sBytes <= budget) return 0;
    const GsBackend *be = GsDraw_Backend();
    // Seven eighths without multiplying the whole budget, which could overflow: 100 gives 12 * 7 +
    // 4 * 7 / 8 = 87.
    u64 total = sBytes, keep = budget / 8 * 7 + (budget % 8) * 7 / 8;
    int kept = 0;
    u32 retired = 0;
    for (int i = 0; i < gsTexCount; i++) {
        // Going down to `keep` instead of `budget` leaves room, so the next few textures do not
        // cause another pass. Compaction keeps the order of creation, so the oldest made go first.
        if (total > keep && gGsFrame - sTex[i].last > 4) {
            if (be && sTex[i].tex) be->texDestroy(sTex[i].tex);
            total -= sTex[i].bytes;
            retired++;
            continue;
        }
        if (kept != i) sTex[kept] = sTex[i];
        kept++;
    }
    gsTexCount = kept;
    if (retired) TexCache_Reindex();
    return retired;
}

void TexCache_SetToon(int on) { sToonWanted = on; }
// Pack ids in the entries belong to the source that gave them, so switch while no entry awaits an
// image.
void TexCache_SetPackSourceForTest(const TexPackSource *source) { sPacks = source ? source : &kPacks; }
void TexCache_SetPackOn(int on) { sTexPackOn = on ? 1 : 0; }
int TexCache_PackOn() { return sTexPackOn; }

void TexCache_ResetForTest() {
    gsTexCount = 0;
    sLast = nullptr;
    sBytes = 0;
    sToonWanted = 0;
    sDumpCount = 0;
    sTexPackOn = 1;
    sRingHead = sRingTail = 0;
    sPackBudget = PackBudget{};
    for (u16 &s : sBucket) s = 0;
    for (PalMemo &m : sPal) m = PalMemo{};
}
