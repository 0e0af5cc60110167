// Texture packs: the index of member names, the content hash of GS textures, the ZIP archives
// read on demand, the DDS and PNG readers and the low-priority reader thread with its budget.
#include "gs_texpack.h"

#include <dirent.h>
#include <pthread.h>
#include <stb_image.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "gs/chip/gs_mem.h"
#include "port/core/env.h"

namespace {

// The position in sEntries is the texture's id. Key, path, archive and member stay fixed after
// indexing, so the reader uses them without sLock; state, used, held and img change under it.
struct Entry {
    u64 tex, clut;
    u32 bits;
    int pal;
    std::string path;
    int archive;  // -1 loose file
    u32 member;
    int state;  // 0 not read, 1 queued, 2 held, 3 failed for good
    u32 used;
    size_t held;
    TexPackImage img;
};

struct Zip {
    zip_t *zip = nullptr;
    // The archive reads straight from this buffer, so it must outlive `zip`.
    std::vector<u8> bytes;  // archives held in memory (tests)
};

constexpr int kMaxZips = 32;
constexpr u32 kQueue = 4096;

std::vector<Entry> sEntries;
// Open-addressed table of entry positions plus 1, with 0 for an empty bucket. Its size is a power
// of two, so a mask wraps the probe.
std::vector<u32> sBucket;
u32 sBuckets;
u32 sDuplicates;
Zip sZip[kMaxZips];
int sZipCount;
std::mutex sZipLock;  // libzip handles are not shared between threads

// Never destroyed: the reader may still wait on them when the process ends.
std::mutex &sLock = *new std::mutex;
std::condition_variable &sWake = *new std::condition_variable;
std::thread *sReader;
bool sQuit;
u32 sQueue[kQueue];
// Free-running counters: sHead - sTail is the number queued, and kQueue being a power of two keeps
// the modulo right across a wrap.
u32 sHead, sTail;
std::vector<u32> sHeld;
size_t sHeldBytes, sBudget;
u32 sTick;
// -1 until the first TexPack_Get, then 1 for reading in the caller or 0 for the reader thread.
int sSync = -1;

bool sInitDone;
std::vector<u64> sNoConflict;
bool sNoConflictRead;

bool EndsWithNoCase(const char *s, size_t len, const char *tail) {
    // Just the name is lowered below, so `tail` must be given in lower case.
    size_t n = strlen(tail);
    if (len < n) return false;
    for (size_t i = 0; i < n; i++)
        if (tolower(static_cast<unsigned char>(s[len - n + i])) != tail[i]) return false;
    return true;
}

bool IsDir(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char *RodaRoot() {
    const char *r = Port_GetEnv(Sw::RodaRoot);
    return r && *r ? r : nullptr;
}

// Texture hashes that belong to fonts of the other tree and are never replaced from it.
bool NoConflictListed(u64 tex) {
    const char *roda = RodaRoot();
    if (!roda) return false;
    if (!sNoConflictRead) {
        // Set before opening, so a missing file is tried once and leaves the list empty.
        sNoConflictRead = true;
        std::string path = std::string(roda) + "/fontes-sem-conflito.txt";
        if (FILE *f = fopen(path.c_str(), "r")) {
            char line[80];
            while (sNoConflict.size() < 1024 && fgets(line, sizeof line, f))
                sNoConflict.push_back(strtoull(line, nullptr, 16));
            fclose(f);
        }
    }
    return std::find(sNoConflict.begin(), sNoConflict.end(), tex) != sNoConflict.end();
}

void Offer(const std::string &prefix, const char *name, size_t len, int archive, u32 member) {
    TexPackName n;
    // Names that do not parse are passed over without a message, so other files may lie in a pack
    // beside the textures.
    if (!TexPack_ParseName(name, len, &n)) return;
    if (NoConflictListed(n.tex)) return;
    if (sEntries.capacity() == 0) sEntries.reserve(4096);
    Entry e{};
    e.tex = n.tex;
    e.clut = n.clut;
    e.bits = n.bits;
    e.pal = n.pal;
    e.path = prefix + std::string(name, len);
    e.archive = archive;
    e.member = member;
    sEntries.push_back(std::move(e));
}

// Indexes the members of an opened archive (slot `slot` holds it).
void IndexZip(int slot, const std::string &path) {
    zip_t *z = sZip[slot].zip;
    zip_int64_t n = zip_get_num_entries(z, 0);
    u32 count = 0;
    for (zip_int64_t i = 0; i < n; i++) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) || !st.name) continue;
        size_t len = strlen(st.name);
        if (len == 0 || st.name[len - 1] == '/') continue;
        // Unusable members are skipped one by one, so an encrypted or oversized member does not
        // cost the rest of the archive.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) continue;
        if (st.size > kTexPackMaxMember) continue;
        const char *base = strrchr(st.name, '/');
        size_t folder = base ? static_cast<size_t>(base - st.name) + 1 : 0;
        // Paths take the form pack.zip!/folder/name. They serve for messages and for telling PNG
        // from DDS, while reading goes by the member index.
        std::string prefix = path + "!/" + std::string(st.name, folder);
        size_t before = sEntries.size();
        Offer(prefix, st.name + folder, len - folder, slot, static_cast<u32>(i));
        count += static_cast<u32>(sEntries.size() - before);
    }
    printf("krv: ZIP texture pack: %u textures in %s (read on demand)\n", count, path.c_str());
}

void AddArchive(const std::string &path) {
    if (sZipCount >= kMaxZips) return;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || st.st_size <= 0) return;
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return;
    sZip[sZipCount].zip = z;
    IndexZip(sZipCount++, path);
}

// Walks a pack folder (`dir` ends in a slash). Links are never followed and the depth is bounded,
// so a folder that contains itself cannot keep the walk going.
void Walk(const std::string &dir, int depth) {
    DIR *d = opendir(dir.c_str());
    if (!d) return;
    // Names are collected and the directory closed before descending, so a deep tree does not hold
    // one open handle per level.
    std::vector<std::string> names;
    while (dirent *de = readdir(d)) {
        if (!strcmp(de->d_name, ".") || !strcmp(de->d_name, "..")) continue;
        names.emplace_back(de->d_name);
    }
    closedir(d);
    // readdir gives no fixed order and the first entry with a given key wins, so sorting makes the
    // choice the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        if (!RodaRoot() && !strcasecmp(name.c_str(), "RODA")) continue;
        std::string path = dir + name;
        struct stat st;
        // lstat and not stat, so that a link is seen as a link and not as its target.
        if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth < kTexPackMaxDepth) Walk(path + "/", depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            if (name.size() > 4 && EndsWithNoCase(name.c_str(), name.size(), ".zip")) AddArchive(path);
            else Offer(dir, name.c_str(), name.size(), -1, 0);
        }
    }
}

u32 Slot(u64 tex, u64 clut, u32 bits) {
    u64 k = (tex ^ (clut * 0x9e3779b97f4a7c15ull) ^ bits) * 0x9fb21c651e98df25ull;
    return static_cast<u32>(k >> 40) & (sBuckets - 1);
}

int Find(u64 tex, u64 clut, u32 bits, int pal) {
    if (!sBuckets) return -1;
    // The loop ends because the table is at most half full, so a probe meets an empty bucket.
    for (u32 s = Slot(tex, clut, bits);; s = (s + 1) & (sBuckets - 1)) {
        u32 v = sBucket[s];
        if (!v) return -1;
        const Entry &e = sEntries[v - 1];
        if (e.tex == tex && e.clut == clut && e.bits == bits && e.pal == pal) return static_cast<int>(v - 1);
    }
}

void BuildIndex(const char *root) {
    if (sEntries.empty()) return;
    // The table grows to at least twice the number of entries: 600 entries give 2,048 buckets.
    u32 n = 1024;
    while (n < 2 * sEntries.size()) n *= 2;
    sBuckets = n;
    sBucket.assign(n, 0);
    for (size_t i = 0; i < sEntries.size(); i++) {
        const Entry &e = sEntries[i];
        // The entry offered first keeps the key. Later ones stay in sEntries without a bucket, so
        // the ids do not shift.
        if (Find(e.tex, e.clut, e.bits, e.pal) >= 0) {
            sDuplicates++;
            continue;
        }
        u32 s = Slot(e.tex, e.clut, e.bits);
        while (sBucket[s]) s = (s + 1) & (n - 1);
        sBucket[s] = static_cast<u32>(i + 1);
    }
    printf("qor: texture pack: %u replacement textures in %s (%u more with a name already seen)\n",
           static_cast<u32>(sEntries.size() - sDuplicates), root, sDuplicates);
}

// Whole file into a malloc'd buffer, its size checked before allocating.
u8 *ReadFile(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    if (!f) return nullptr;
    struct stat st;
    u8 *buf = nullptr;
    // fstat works on the open file, so the size checked is that of the file being read. Empty
    // files, other kinds of file and those over the limit give null.
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<u64>(st.st_size) <= kTexPackMaxMember) {
        *size = static_cast<size_t>(st.st_size);
        buf = static_cast<u8 *>(malloc(*size));
        if (buf && fread(buf, 1, *size, f) != *size) {
            free(buf);
            buf = nullptr;
        }
    }
    fclose(f);
    return buf;
}

u8 *ReadMember(int archive, u32 member, size_t *size) {
    std::lock_guard<std::mutex> g(sZipLock);
    zip_t *z = sZip[archive].zip;
    if (!z) return nullptr;
    zip_stat_t st;
    if (zip_stat_index(z, member, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kTexPackMaxMember ||
        st.size == 0)
        return nullptr;
    zip_file_t *f = zip_fopen_index(z, member, 0);
    if (!f) return nullptr;
    *size = static_cast<size_t>(st.size);
    u8 *buf = static_cast<u8 *>(malloc(*size));
    bool ok = buf && zip_fread(f, buf, st.size) == static_cast<zip_int64_t>(st.size);
    zip_fclose(f);
    if (!ok) {
        free(buf);
        return nullptr;
    }
    return buf;
}

// Reads and decodes one member without the lock; 1 with `im` filled.
int ReadImage(const Entry &e, TexPackImage *im) {
    *im = TexPackImage{};
    size_t size = 0;
    u8 *bytes = e.archive < 0 ? ReadFile(e.path.c_str(), &size) : ReadMember(e.archive, e.member, &size);
    if (!bytes) return 0;
    // The PNG decoder makes its own buffer, so the file is freed here. The DDS decoder keeps the
    // file's buffer as the image and frees it itself on failure.
    if (EndsWithNoCase(e.path.c_str(), e.path.size(), ".png")) {
        int ok = TexPack_DecodePng(bytes, size, im);
        free(bytes);
        return ok;
    }
    return TexPack_DecodeDds(bytes, size, im);
}

size_t HeldBytes(const TexPackImage &im) {
    size_t n = 0;
    for (int i = 0; i < im.levels; i++) n += im.bytes[i];
    return n;
}

// Under sLock: stores a read's outcome.
void Store(u32 id, int ok, const TexPackImage &im) {
    Entry &e = sEntries[id];
    if (!ok) {
        // State 3 is final: TexPack_Get answers -1 from now on and does not read again.
        e.state = 3;
        return;
    }
    e.state = 2;
    e.img = im;
    e.held = HeldBytes(im);
    sHeld.push_back(id);
    sHeldBytes += e.held;
}

// Under sLock: releases least recently requested images until three quarters of the budget.
void Trim(u32 spare) {
    // Going down to three quarters, not just under the budget, spares a trim on each following
    // request: 512 MiB is brought down to 384 MiB.
    while (sHeldBytes > sBudget - sBudget / 4) {
        size_t pick = sHeld.size();
        // `spare` is the image being asked for, which must survive this call. A pick equal to
        // sHeld.size() means none chosen yet and, after the loop, that nothing is left to release.
        for (size_t i = 0; i < sHeld.size(); i++)
            if (sHeld[i] != spare && (pick == sHeld.size() || sEntries[sHeld[i]].used < sEntries[sHeld[pick]].used))
                pick = i;
        if (pick == sHeld.size()) return;
        Entry &e = sEntries[sHeld[pick]];
        TexPack_FreeImage(&e.img);
        sHeldBytes -= e.held;
        e.held = 0;
        e.state = 0;
        sHeld[pick] = sHeld.back();
        sHeld.pop_back();
    }
    if (sHeldBytes <= sBudget) sWake.notify_all();
}

void ReaderMain() {
    pthread_setname_np(pthread_self(), "qor-texpack");
    // On Linux the nice value belongs to the thread, so passing gettid() slows this reader and not
    // the rest of the process.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    std::unique_lock<std::mutex> g(sLock);
    for (;;) {
        // Reading pauses while the held images exceed the budget, so the reader overshoots it by
        // at most one image, however long the queue is.
        sWake.wait(g, [] { return sQuit || (sHead != sTail && sHeldBytes <= sBudget); });
        if (sQuit) return;
        u32 id = sQueue[sTail % kQueue];
        sTail++;
        const Entry &e = sEntries[id];
        // Reading and decoding run without the lock, so TexPack_Get does not wait for the disk.
        // sEntries does not grow after indexing, which keeps `e` valid.
        g.unlock();
        TexPackImage im;
        int ok = ReadImage(e, &im);
        g.lock();
        Store(id, ok, im);
    }
}

void FirstRequest() {
    const char *mb = Port_GetEnv(Sw::PackMb);
    long v = mb ? strtol(mb, nullptr, 10) : 0;
    sBudget = v > 0 ? static_cast<size_t>(v) << 20 : static_cast<size_t>(512) << 20;
    const char *sync = Port_GetEnv(Sw::PackSync);
    sSync = sync && strtol(sync, nullptr, 10) != 0 ? 1 : 0;
    sHeld.reserve(sEntries.size());
    if (!sSync) {
        try {
            sReader = new std::thread(ReaderMain);
        } catch (...) {
            // Without a thread the reads happen in the caller: slower there, but the images still
            // appear.
            sSync = 1;
        }
    }
}

void PaletteEntry(u32 cbp, u32 psm, u32 i, u32 *out) {
    if (psm == 0x13) {
        // Index bits 3 and 4 trade places: entry 8 lies at position 16 (x 0, y 1). The raw 32-bit
        // word is returned, as TexPack_Lookup hashes the palette as stored.
        u32 o = (i & ~0x18u) | ((i & 8u) << 1) | ((i & 0x10u) >> 1);
        *out = Gs_VramRead(cbp, 1, 0, o % 16, o / 16);
    } else {
        *out = Gs_VramRead(cbp, 1, 0, i % 8, i / 8);
    }
}

u32 Log2Up(u32 v) {
    u32 n = 1;
    while ((1u << n) < v && n < 31) n++;
    return n;
}

bool HexField(const char *s, size_t len, u64 *out) {
    if (len < 1 || len > 16) return false;
    u64 v = 0;
    for (size_t i = 0; i < len; i++) {
        char c = s[i];
        u32 d;
        if (c >= '0' && c <= '9') d = static_cast<u32>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<u32>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<u32>(c - 'A' + 10);
        else return false;
        v = v << 4 | d;
    }
    *out = v;
    return true;
}

u32 Be32(const u8 *p) { return static_cast<u32>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The decoder sizes its buffers by the chunk lengths and inflates the image data without a limit
// of its own, so a small file could make it allocate far past the picture: chunks must lie inside
// the file, and the data is inflated here first, into a scratch buffer, and refused when it holds
// more than the picture's rows can.
bool PngDataFits(const u8 *b, size_t n) {
    u64 bound = 0;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    u8 out[16384];
    u64 total = 0;
    bool ok = true;
    for (size_t at = 8; ok && at + 12 <= n;) {
        u32 len = Be32(b + at);
        // The 12 bytes are the length, type and checksum around the data. The loop condition keeps
        // the subtraction from going below zero.
        if (len > n - at - 12) {
            ok = false;  // a chunk past the end: the decoder would size its buffer by it
            break;
        }
        const u8 *type = b + at + 4, *data = b + at + 8;
        if (!memcmp(type, "IHDR", 4) && len >= 13) {
            u64 w = Be32(data), h = Be32(data + 4);
            static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            int ch = data[9] < 7 ? kChannels[data[9]] : 0;
            // One filter byte plus the packed pixels, rounded up to a byte: 256 x 256 in 8-bit
            // RGBA gives 1 + 1,024 = 1,025 a row and a bound of 528,896.
            u64 row = 1 + (w * static_cast<u64>(ch) * data[8] + 7) / 8;
            bound = h * row * 2 + 4096;  // room for interlaced passes
        } else if (!memcmp(type, "IDAT", 4)) {
            // Image data before the header that gives the size has no bound to be held against, so
            // the file is refused.
            if (!bound) ok = false;
            zs.next_in = const_cast<u8 *>(data);
            zs.avail_in = len;
            // PNG splits a single zlib stream over its IDAT chunks, so `zs` carries on from chunk
            // to chunk. The output is overwritten each time and just its length is counted.
            while (ok && zs.avail_in) {
                zs.next_out = out;
                zs.avail_out = sizeof out;
                int r = inflate(&zs, Z_NO_FLUSH);
                total += sizeof out - zs.avail_out;
                if (total > bound) ok = false;
                if (r != Z_OK) break;
            }
        }
        at += 12 + static_cast<size_t>(len);
    }
    inflateEnd(&zs);
    return ok;
}

}  // namespace

bool TexPack_ParseName(const char *name, size_t len, TexPackName *out) {
    // Names of 8 characters or fewer ("ab-c.png") are refused: no real member name is that short.
    if (len <= 8 || !(EndsWithNoCase(name, len, ".dds") || EndsWithNoCase(name, len, ".png"))) return false;
    size_t stem = len - 4;
    u64 f[3];
    int parts = 0;
    size_t start = 0;
    for (size_t i = 0; i <= stem; i++) {
        if (i < stem && name[i] != '-') continue;
        // A fourth field or one that is not hexadecimal refuses the name. Two fields are texture
        // and format, three have the palette between them: 1a2b-5e13.dds has texture 0x1a2b and
        // format 0x5e13.
        if (parts == 3 || !HexField(name + start, i - start, &f[parts])) return false;
        parts++;
        start = i + 1;
    }
    if (parts < 2) return false;
    out->tex = f[0];
    out->pal = parts == 3;
    out->clut = parts == 3 ? f[1] : 0;
    out->bits = static_cast<u32>(f[parts - 1]);
    // A FMT field wider than 32 bits names no texture; keep it unmatchable.
    if (f[parts - 1] > 0xFFFFFFFFull) out->bits = 0xFFFFFFFFu;
    return true;
}

void TexPack_FreeImage(TexPackImage *im) {
    free(im->file);
    *im = TexPackImage{};
}

int TexPack_DecodeDds(u8 *file, size_t size, TexPackImage *im) {
    *im = TexPackImage{};
    auto rd = [&](size_t at) {
        u32 v;
        memcpy(&v, file + at, 4);
        return v;
    };
    // `file` belongs to this function from the start, so each failure path frees it. The 128 bytes
    // are the magic and the 124-byte header.
    if (!file || size < 128 || memcmp(file, "DDS ", 4) != 0) {
        free(file);
        return 0;
    }
    u32 h = rd(12), w = rd(16), mips = rd(28), flags = rd(80), fourcc = rd(84), bitCount = rd(88), red = rd(92);
    if (w < 1 || w > kTexPackMaxSide || h < 1 || h > kTexPackMaxSide) {
        free(file);
        return 0;
    }
    int format = 0;
    u64 block = 0;
    if (flags & 4) {
        if (!memcmp(&fourcc, "DXT1", 4)) format = 1, block = 8;
        else if (!memcmp(&fourcc, "DXT3", 4)) format = 2, block = 16;
        else if (!memcmp(&fourcc, "DXT5", 4)) format = 3, block = 16;
        else {
            free(file);
            return 0;
        }
    } else if (bitCount != 32) {
        free(file);
        return 0;
    }
    size_t at = 128;
    int levels = 0;
    for (int l = 0; l < 14; l++) {
        u64 lw = w >> l, lh = h >> l;
        // Compressed levels count blocks of 4 x 4, rounded up: 256 x 256 in DXT1 takes 64 * 64 * 8
        // = 32,768 bytes, and a 2 x 2 level still takes one block.
        u64 bytes = block ? std::max<u64>(1, (lh + 3) / 4) * std::max<u64>(1, (lw + 3) / 4) * block
                          : std::max<u64>(lw, 1) * std::max<u64>(lh, 1) * 4;
        // A file cut short keeps the levels that fit. `at` does not pass `size`, so the difference
        // cannot wrap.
        if (bytes > size - at) break;
        im->data[l] = file + at;
        im->bytes[l] = static_cast<u32>(bytes);
        // Uncompressed pixels whose red mask is not the lowest byte are taken as BGRA and swapped
        // to RGBA in place.
        if (!block && red != 0x000000ffu)
            for (u64 i = 0; i < bytes; i += 4) std::swap(file[at + i], file[at + i + 2]);
        at += bytes;
        levels = l + 1;
        // Stops at 1 x 1 or at the header's level count, where 0 is read as 1.
        if ((lw <= 1 && lh <= 1) || l + 1 >= static_cast<int>(std::max<u32>(mips, 1))) break;
    }
    if (!levels) {
        free(file);
        *im = TexPackImage{};
        return 0;
    }
    im->file = file;
    im->w = w;
    im->h = h;
    im->format = format;
    im->levels = levels;
    return 1;
}

int TexPack_DecodePng(const u8 *bytes, size_t size, TexPackImage *im) {
    *im = TexPackImage{};
    if (!bytes || size == 0 || size > 0x7FFFFFFF) return 0;
    int w, h, comp;
    int len = static_cast<int>(size);
    if (!stbi_info_from_memory(bytes, len, &w, &h, &comp)) return 0;
    // The size in the header is limited before the pixels are decoded, as the decoder's allocation
    // follows from it.
    if (w < 1 || h < 1 || static_cast<u32>(w) > kTexPackMaxSide || static_cast<u32>(h) > kTexPackMaxSide) return 0;
    // A picture in another format that the decoder also reads is not a PNG.
    static const u8 kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size < 8 || memcmp(bytes, kSig, 8) != 0 || !PngDataFits(bytes, size)) return 0;
    int dw, dh;
    stbi_uc *px = stbi_load_from_memory(bytes, len, &dw, &dh, &comp, 4);
    if (!px) return 0;
    if (dw != w || dh != h) {
        stbi_image_free(px);
        return 0;
    }
    u64 total = 0;
    int levels = 0;
    // The levels are counted down to 1 x 1 so that one allocation holds the whole chain: 256 x 128
    // gives 9 levels.
    for (u32 lw = static_cast<u32>(w), lh = static_cast<u32>(h);; lw = std::max(1u, lw / 2), lh = std::max(1u, lh / 2)) {
        total += static_cast<u64>(lw) * lh * 4;
        levels++;
        if ((lw == 1 && lh == 1) || levels == 14) break;
    }
    u8 *file = static_cast<u8 *>(malloc(total));
    if (!file) {
        stbi_image_free(px);
        return 0;
    }
    memcpy(file, px, static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    u8 *at = file;
    u32 lw = static_cast<u32>(w), lh = static_cast<u32>(h);
    for (int l = 0; l < levels; l++) {
        im->data[l] = at;
        im->bytes[l] = lw * lh * 4;
        if (l + 1 < levels) {
            u32 nw = std::max(1u, lw / 2), nh = std::max(1u, lh / 2);
            u8 *dst = at + static_cast<size_t>(lw) * lh * 4;
            // A 2 x 2 box filter, where std::min repeats the row or column of a side that is
            // already 1. Adding 2 rounds to nearest: a sum of 6 gives 2.
            for (u32 j = 0; j < nh; j++) {
                const u8 *r0 = at + static_cast<size_t>(std::min(2 * j, lh - 1)) * lw * 4;
                const u8 *r1 = at + static_cast<size_t>(std::min(2 * j + 1, lh - 1)) * lw * 4;
                u8 *o = dst + static_cast<size_t>(j) * nw * 4;
                for (u32 i = 0; i < nw; i++) {
                    u32 x0 = std::min(2 * i, lw - 1) * 4, x1 = std::min(2 * i + 1, lw - 1) * 4;
                    for (u32 c = 0; c < 4; c++)
                        o[i * 4 + c] = static_cast<u8>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
                }
            }
            at = dst;
            lw = nw;
            lh = nh;
        }
    }
    im->file = file;
    im->w = static_cast<u32>(w);
    im->h = static_cast<u32>(h);
    im->format = 0;
    im->levels = levels;
    return 1;
}

void TexPack_Init() {
    if (sInitDone) return;
    sInitDone = true;
    std::string root;
    const char *roda = RodaRoot();
    if (const char *t = Port_GetEnv(Sw::Textures)) {
        root = t;
    } else {
        const char *base = SDL_GetBasePath();
        root = std::string(base ? base : "") + "textures";
        // Without the switch the folder is sought beside the program, then in the working
        // directory, then under the other tree if the second does not exist.
        if (!IsDir(root)) {
            root = "textures";
            struct stat st;
            if (stat(root.c_str(), &st) != 0 && roda) root = std::string(roda) + "/textures";
        }
    }
    if (!IsDir(root)) return;
    std::string dir = root;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    // Walked before the main folder, so its images win on equal names, as BuildIndex keeps the
    // first.
    if (roda) Walk(std::string(roda) + "/textures/", 0);
    std::string light = dir + "KRV-HD-Light-v1.0.zip";
    struct stat st;
    // When this archive is present, nothing else in the folder is indexed.
    if (stat(light.c_str(), &st) == 0 && S_ISREG(st.st_mode)) AddArchive(light);
    else Walk(dir, 0);
    BuildIndex(root.c_str());
}

int TexPack_InitFromZipBytesForTest(const u8 *data, size_t size, const char *name) {
    TexPack_ResetForTest();
    sInitDone = true;
    if (size == 0) return 0;
    Zip &slot = sZip[0];
    slot.bytes.assign(data, data + size);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *src = zip_source_buffer_create(slot.bytes.data(), size, 0, &err);
    zip_t *z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    // zip_open_from_source takes the source over on success alone, so after a failure it is freed
    // here.
    if (!z && src) zip_source_free(src);
    zip_error_fini(&err);
    if (!z) return 0;
    slot.zip = z;
    sZipCount = 1;
    IndexZip(0, name);
    BuildIndex(name);
    return TexPack_Count();
}

int TexPack_Count() { return static_cast<int>(sEntries.size()); }

const char *TexPack_Path(int id) {
    if (id < 0 || id >= TexPack_Count()) return nullptr;
    return sEntries[static_cast<size_t>(id)].path.c_str();
}

int TexPack_Lookup(u32 tbp, u32 tbw, u32 psm, u32 tw, u32 th, u32 tcc, u32 cbp, u32 cpsm, u32 *maxAlpha) {
    *maxAlpha = 255;
    if (sEntries.empty()) return -1;
    u32 bw, bh;
    // Width and height of a 256-byte block in each format handled. A texture narrower or lower
    // than one block has nothing to hash.
    switch (psm) {
    case 0x00: bw = 8, bh = 8; break;
    case 0x13: bw = 16, bh = 16; break;
    case 0x14: bw = 32, bh = 16; break;
    default: return -1;
    }
    if (tw < bw || th < bh) return -1;
    XXH3_state_t st;
    XXH3_64bits_reset(&st);
    // lo and hi become the range of palette indices the texels use. That part of the palette is
    // hashed first, so colours outside the range do not affect the match.
    u32 lo = 255, hi = 0;
    for (u32 y = 0; y + bh <= th; y += bh)
        for (u32 x = 0; x + bw <= tw; x += bw) {
            const u8 *b = Gs_BlockPtr(tbp, tbw, psm, x, y);
            XXH3_64bits_update(&st, b, 256);
            if (psm == 0x13) {
                for (int i = 0; i < 256; i++) lo = std::min<u32>(lo, b[i]), hi = std::max<u32>(hi, b[i]);
            } else if (psm == 0x14) {
                for (int i = 0; i < 256; i++) {
                    u32 a = b[i] & 15u, c = b[i] >> 4;
                    lo = std::min(lo, std::min(a, c));
                    hi = std::max(hi, std::max(a, c));
                }
            }
        }
    u64 tex = XXH3_64bits_digest(&st);
    // Format from bit 0, log2 of the width from bit 6, of the height from bit 10, TCC at bit 14:
    // psm 0x13, 256 x 128 with tcc 1 gives 0x5E13.
    u32 bits = psm | Log2Up(tw) << 6 | Log2Up(th) << 10 | (tcc & 1) << 14;
    if (psm == 0x00) {
        int id = Find(tex, 0, bits, 0);
        // The second try flips the TCC bit, so a name made with the other setting still matches.
        return id >= 0 ? id : Find(tex, 0, bits ^ 0x4000, 0);
    }
    // PaletteEntry reads 32-bit colours, so textures with another palette format end here.
    if (cpsm != 0) return -1;
    u32 pal[256];
    u32 n = psm == 0x13 ? 256 : 16;
    for (u32 i = 0; i < n; i++) PaletteEntry(cbp, psm, i, &pal[i]);
    // The first index overwrites the preset 255; otherwise the maximum could not come out lower.
    for (u32 i = lo; i <= hi; i++) *maxAlpha = i == lo ? pal[i] >> 24 : std::max(*maxAlpha, pal[i] >> 24);
    u64 c1 = XXH3_64bits(pal + lo, (hi - lo + 1) * 4);
    int id = Find(tex, c1, bits, 1);
    if (id < 0) id = Find(tex, c1, bits ^ 0x4000, 1);
    if (id < 0) {
        // The palette field of a name may also be the hash over the full palette, tried when the
        // used range finds nothing.
        u64 c2 = XXH3_64bits(pal, n * 4);
        id = Find(tex, c2, bits, 1);
        if (id < 0) id = Find(tex, c2, bits ^ 0x4000, 1);
    }
    if (Port_EnvOn(Sw::TexLog))
        printf("texpack: %s %ux%u %u-bit %llx-%llx-%08x%s%s\n", id >= 0 ? "found  " : "missing", tw, th,
               psm == 0x13 ? 8u : 4u, static_cast<unsigned long long>(tex), static_cast<unsigned long long>(c1), bits,
               id >= 0 ? " " : "", id >= 0 ? sEntries[static_cast<size_t>(id)].path.c_str() : "");
    return id;
}

int TexPack_Get(int id, TexPackImage *image) {
    if (id < 0 || id >= TexPack_Count()) return -1;
    if (sSync < 0) FirstRequest();
    u32 u = static_cast<u32>(id);
    std::unique_lock<std::mutex> g(sLock);
    // The reader thread adds images but does not release them; that is done here, on the calling
    // thread.
    if (sHeldBytes > sBudget) Trim(u);
    Entry &e = sEntries[u];
    e.used = ++sTick;
    if (e.state == 0) {
        if (sSync) {
            e.state = 1;
            g.unlock();
            TexPackImage im;
            int ok = ReadImage(e, &im);
            g.lock();
            Store(u, ok, im);
        } else if (sHead - sTail < kQueue) {
            e.state = 1;
            sQueue[sHead % kQueue] = u;
            sHead++;
            sWake.notify_all();
        }
    }
    if (e.state == 3) return -1;
    if (e.state != 2) return 0;
    *image = e.img;
    // The image just returned points into the held buffer, so this id is spared. A later call for
    // another id may free it, so copy the bytes before then.
    if (sHeldBytes > sBudget) Trim(u);
    return 1;
}

void TexPack_ResetForTest() {
    if (sReader) {
        {
            std::lock_guard<std::mutex> g(sLock);
            sQuit = true;
        }
        sWake.notify_all();
        // The reader must have ended before the entries and archives are freed, as it uses both
        // without sLock.
        sReader->join();
        delete sReader;
        sReader = nullptr;
    }
    for (Entry &e : sEntries) TexPack_FreeImage(&e.img);
    sEntries = {};
    sBucket = {};
    sBuckets = 0;
    sDuplicates = 0;
    for (Zip &z : sZip) {
        // zip_discard closes without writing, and it comes before Zip{} frees the buffer the
        // archive may read from.
        if (z.zip) zip_discard(z.zip);
        z = Zip{};
    }
    sZipCount = 0;
    sQuit = false;
    sHead = sTail = 0;
    sHeld = {};
    sHeldBytes = sBudget = 0;
    sTick = 0;
    sSync = -1;
    sNoConflict = {};
    sNoConflictRead = false;
    sInitDone = false;
}
