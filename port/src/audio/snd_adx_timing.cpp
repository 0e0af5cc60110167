// Stream timing: lengths counted in vertical blanks so that stream status is the same on every
// machine, the disc's own lengths for online matches, and the time stretch that makes streams
// follow the game speed without changing their pitch.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "port/audio/adx_view.h"
#include "port/audio/ma_music.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
#include "snd_adx.h"

namespace {
// Process lifetime: switches read once, the length warning printed once.
int sTicksSwitch = -1;
int sLengthWarned;

// The disc's stream lengths in blanks (-1 endless, 0 unknown). Only these rows are carried so
// far; every other stream reads 0 and counts with this copy's own file.
struct KnownLength {
    int table;  // 0..3: partition folder "phnvus<p>"; 4: "zidazo2"
    int index;
    int blanks;
};
// Each row is table, index, blanks.
constexpr KnownLength kKnownLengths[] = {
    {4, 0, 204}, {4, 1, 212},    {4, 2, 182}, {4, 3, 120}, {4, 4, 714}, {4, 5, 448},
    {0, 2, 154}, {1, 338, 1048}, {3, 0, 204}, {3, 1, 212}, {3, 2, 182},
};
// Numbers from these counts upward do not belong to the table.
constexpr int kPartitionCounts[4] = {50503, 3400, 32775, 30000};
constexpr int kZidazoCount = 65201;
constexpr int kLooseEnd = 8393, kLooseOpening = 5616;

// A linear search; a stream without a row gives 0, which callers take as unknown.
int KnownBlanks(int table, int index) {
    for (const KnownLength &k : kKnownLengths)
        if (k.table == table && k.index == index) return k.blanks;
    return 0;
}

// "<digits>.bin" with nothing after it; -1 otherwise.
int FileNumber(const char *s) {
    // At most nine digits are taken, so `n` fits an int; a tenth digit fails the comparison with
    // ".bin". "0012.bin" gives 12 and "12.binx" gives -1.
    int n = 0, digits = 0;
    for (; *s >= '0' && *s <= '9' && digits < 9; s++, digits++) n = n * 10 + (*s - '0');
    return digits && strcmp(s, ".bin") == 0 ? n : -1;
}

// A file shorter than `size` still succeeds, with its real length in `got`; callers must check
// that before using the bytes.
bool ReadStart(const char *path, u8 *buf, size_t size, size_t *got) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    *got = fread(buf, 1, size, f);
    fclose(f);
    return true;
}

// Overlap-add sizes for a sample rate.
struct HopSizes {
    int window, overlap, hop, seek;
};
// At 44100 Hz the window is 1764 frames, the overlap 352, the hop 1412 and the search range 661.
// The limits sit where the divisions would outgrow the buffers: from 64125 Hz r / 125 passes
// kStretchTailFrames, and from 102425 Hz r / 25 passes 4096. The hop therefore stays within
// kStretchHopMax.
HopSizes SizesFor(u32 r) {
    HopSizes s;
    if (r <= 64124) s.window = static_cast<int>(r / 25), s.overlap = static_cast<int>(r / 125);
    else if (r < 102425) s.window = static_cast<int>(r / 25), s.overlap = 512;
    else s.window = 4096, s.overlap = 512;
    s.hop = s.window - s.overlap;
    s.seek = static_cast<int>(std::min<u64>(static_cast<u64>(r) * 15 / 1000, kStretchInFrames));
    return s;
}
}  // namespace

int Adx_ByTicks() {
    // Only the switches are remembered. The session and the room are asked on each call, so the
    // answer can change while the game runs.
    if (sTicksSwitch < 0) sTicksSwitch = Port_GetEnv(Sw::SyncTest) || Port_GetEnv(Sw::SoundTicks);
    return sTicksSwitch || Port_NetSession() || Port_TagNetwork();
}

int Adx_DiscBlanks(const char *path) {
    if (const char *p = strstr(path, "phnvus")) {
        int part = p[6] - '0';
        // The tests run left to right, so p[7] is read only after p[6] proved to be a digit and
        // not the end of the string.
        int n = part >= 0 && part <= 3 && p[7] == '/' ? FileNumber(p + 8) : -1;
        if (n >= 0 && n < kPartitionCounts[part]) return KnownBlanks(part, n);
    }
    if (const char *p = strstr(path, "zidazo2/")) {
        int n = FileNumber(p + 8);
        return n >= 0 && n < kZidazoCount ? KnownBlanks(4, n) : 0;
    }
    const char *slash = strrchr(path, '/');
    const char *last = slash ? slash + 1 : path;
    if (strstr(path, "disc/DATA/")) {
        if (strcmp(last, "HNQUSED.ADX") == 0) return kLooseEnd;
        if (strcmp(last, "HNQUSOP.ADX") == 0) return kLooseOpening;
    }
    return 0;
}

void Adx_ViewStart(PortAdxView *v, int player, const char *path, int found) {
    int c = 0;
    if (found) {
        u8 head[kAdxHeaderMin] = {};
        size_t got = 0;
        bool read = ReadStart(path, head, sizeof head, &got);
        bool adxMagic = got >= 2 && head[0] == 0x80 && head[1] == 0x00;
        // The ADX magic is tested first because PortMa_Format accepts some files by their name
        // alone.
        if (read && !adxMagic && PortMa_Format(path)) {
            c = PortSongs_IsFile(path) ? -1 : PortMa_Blanks(path);
        } else if (read && got >= 16 && head[0] == 0x80) {
            u32 rate = (u32{head[8]} << 24) | (u32{head[9]} << 16) | (u32{head[10]} << 8) | head[11];
            u32 total = (u32{head[12]} << 24) | (u32{head[13]} << 16) | (u32{head[14]} << 8) | head[15];
            u32 ls, le;
            // Looping streams and song files count as endless. The others get their length from
            // the rate and total in the header; a rate of 0 gives 0 blanks, and the view does not
            // start.
            if (Adx_Loop(head, got, total, &ls, &le) || PortSongs_IsFile(path)) c = -1;
            else c = static_cast<int>(std::min<s64>(Adx_Blanks(rate, total), 0x7FFFFFFF));
        }
    }
    int own = c;
    // The disc's length also replaces the 0 of a file that is missing here, so the stream still
    // counts as playing for that many blanks in an online match.
    if (Adx_ByTicks() && (Port_NetActive() || Port_TagNetwork())) {
        int disc = Adx_DiscBlanks(path);
        if (disc != 0) {
            if (disc != c && !sLengthWarned) {
                fprintf(stderr,
                        "qor: net: a sound stream here is not the original's length (%d blanks, the original %d): "
                        "the match counts with the original's\n",
                        c, disc);
                sLengthWarned = 1;
            }
            c = disc;
        }
    }
    v->stat = c != 0 ? kPortAdxPlaying : 0;
    v->left = c;
    v->played = 0;
    snprintf(v->path, sizeof v->path, "%s", path);
    if (Adx_ByTicks() && Port_GetEnv(Sw::AdxVerbose))
        fprintf(stderr, "adx: player %d: %s counts as %d blanks (this copy's file: %d)\n", player, path, c, own);
}

void Adx_TimingResetForTest() {
    sTicksSwitch = -1;
    sLengthWarned = 0;
}

int Stretch_Hop(AdxStretch *st, u32 rate, int speed, AdxPull pull, void *user, s16 *out, int *consumed) {
    HopSizes z = SizesFor(rate);
    // Input frames to drop after this hop. At 44100 Hz and speed 1001 that is 1413.412: 1413 are
    // dropped now and 0.412 is carried over, so the speed holds over many hops.
    double c = std::max(0.0, static_cast<double>(speed) * z.hop / 1000.0 + st->skip);
    int skip = static_cast<int>(c);
    st->skip = c - skip;
    int need = std::max(skip, z.window + z.seek);
    // The fill limit leaves room for one whole pull: 11776 + 512 = 12288 frames.
    while (st->n < need && st->n <= kStretchFillLimit) {
        int got = pull(user, st->in + st->n * 2);
        if (got <= 0) break;
        st->n += got;
    }
    if (consumed) *consumed = 0;
    if (st->n < z.window + z.seek) {  // the stream is ending: what is left plays as it is
        int n = st->n;
        memcpy(out, st->in, sizeof(s16) * 2 * static_cast<size_t>(n));
        st->n = 0;
        st->hasTail = 0;
        if (consumed) *consumed = n;
        return n;
    }
    const s16 *in = st->in;
    if (st->hasTail) {
        int best = 0;
        double bestSum = 0.0;
        // Looks for the offset where the input best matches the tail, comparing left plus right at
        // every second frame. On a tie the earliest offset stays.
        for (int h = 0; h < z.seek; h += 2) {
            double sum = 0.0;
            for (int k = 0; k < z.overlap; k += 2)
                sum += static_cast<double>(st->tail[k * 2] + st->tail[k * 2 + 1]) *
                       (in[(h + k) * 2] + in[(h + k) * 2 + 1]);
            if (h == 0 || sum > bestSum) best = h, bestSum = sum;
        }
        for (int i = 0; i < z.overlap; i++) {
            // A linear cross-fade: the first frame is the old tail alone, and the new input gains
            // weight until the overlap ends.
            double w = static_cast<double>(i) / z.overlap;
            for (int ch = 0; ch < 2; ch++)
                out[i * 2 + ch] = static_cast<s16>(st->tail[i * 2 + ch] * (1.0 - w) + in[(best + i) * 2 + ch] * w);
        }
        memcpy(out + z.overlap * 2, in + (best + z.overlap) * 2, sizeof(s16) * 2 * (z.hop - z.overlap));
        // These frames follow the hop but are not played yet; the next call blends them with its
        // start. The last one read is below best + window, which the length check above covers.
        memcpy(st->tail, in + (best + z.hop) * 2, sizeof(s16) * 2 * z.overlap);
    } else {
        memcpy(out, in, sizeof(s16) * 2 * z.hop);
        memcpy(st->tail, in + z.hop * 2, sizeof(s16) * 2 * z.overlap);
    }
    st->hasTail = 1;
    // `best` is left out, so the search offsets do not add up to a drift. A skip larger than what
    // is buffered drops only what is there.
    int drop = std::min(skip, st->n);
    memmove(st->in, st->in + drop * 2, sizeof(s16) * 2 * static_cast<size_t>(st->n - drop));
    st->n -= drop;
    if (consumed) *consumed = drop;
    // The output length does not depend on the speed; only the input dropped does. That changes
    // the tempo and leaves the pitch alone.
    return z.hop;
}
