// The game's own UI lines taken from the disc's menu archives into ui catalogues: the English
// template from the USA disc, written once in the background, and the European disc's four other
// languages matched to the USA lines by id. The ids (archive, nested section numbers, line) are
// what the game-string translation recognises a text table by.
#include "ui_text_extract.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "port/core/env.h"
#include "port/menutext/ui_text.h"

namespace {
enum : uint32_t {
    kMaxPathBytes = 1199,
    // Header puts the "source" line before the labels, so it falls inside this many bytes and the
    // startup checks need not read a whole catalogue.
    kHeadBytes = 511,  // what the outdated-catalogue checks look at
    kStackCodes = 256,
    kMaxLineUnits = 4095,  // after the mark, as the game-string translation takes them
};

// The archives that hold UI text, by their USA numbers.
std::vector<int> TextFiles() {
    // 82 archives in all: 1 + 31 + 50. BankArchive has one rule for each of these three ranges, so
    // a number added here needs a matching rule there.
    std::vector<int> files = {5};
    for (int a = 448; a <= 478; a++) files.push_back(a);
    for (int a = 560; a <= 609; a++) files.push_back(a);
    return files;
}

struct EuLanguage {
    const char *locale, *name;
};
// The order is fixed by the disc's banks: language i is read from bank i + 1, bank 0 being
// English, and is bit i of the "due" mask. The French name is split into two literals because a
// hex escape would otherwise swallow the "a" that follows it.
const EuLanguage kEuLanguages[] = {
    {"es", "Espa\xc3\xb1ol"}, {"de", "Deutsch"}, {"fr", "Fran\xc3\xa7" "ais"}, {"it", "Italiano"}};
enum : int { kEuLanguageCount = 4, kEuBanks = 5 };

// The check in UiText_ExtractOnStartup spells this text out by hand, version included. Change both
// together: a catalogue whose version differs from the one in the check is deleted and written
// again at every start.
const char kEnglishSource[] = "extracted USA game text, version 3";
const char kEuropeanSource[] = "European disc, version 1";

// Process state: the once-per-process guard of the background extraction and its end.
std::mutex sUtLock;
// Read and written only under sUtLock. sUtFinished is atomic instead, because the worker sets it
// without taking the lock.
bool sUtStarted;
std::atomic<int> sUtFinished{0};

uint32_t Rd32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Span {
    uint32_t from, to;
};

// A table archive's sections: u32 count, count + 1 offsets (two low bits ignored) that never
// go back, the first after the offsets, none past the buffer.
bool Sections(const uint8_t *p, size_t n, std::vector<Span> &out) {
    if (n < 4) return false;
    const uint32_t count = Rd32(p);
    if (count < 1 || count > kUtMaxTableLines) return false;
    // The count itself plus count + 1 offsets, four bytes each. With two sections the head is 16
    // bytes, and offsets 16, 40, 64 give the spans 16-40 and 40-64. The limit on count is checked
    // first.
    const size_t head = (static_cast<size_t>(count) + 2) * 4;
    if (head > n) return false;
    out.clear();
    uint32_t prev = static_cast<uint32_t>(head);
    for (uint32_t i = 0; i <= count; i++) {
        const uint32_t at = Rd32(p + 4 + 4 * i) & ~3u;
        if (at < prev || at > n) return false;
        // The first offset only opens the first span; each later one closes a span and opens the
        // next. Equal offsets are allowed and give an empty section, which keeps its number.
        if (i) out.push_back({prev, at});
        prev = at;
    }
    return true;
}

// Mended: a line the ui catalogue reader refuses (a mark inside it, more than 4,095 units after
// its mark) is left out; written, it would make the whole catalogue unloadable.
bool Loadable(const uint8_t *line, size_t bytes) {
    // `bytes` must come from UiTextExtract_LineBytes, which gives at least 4 for a line, so this
    // cannot go below zero. Six bytes are the mark, one unit and the zero unit: 6 / 2 - 2 = 1.
    const size_t units = bytes / 2 - 2;  // without the mark and the zero unit
    if (units > kMaxLineUnits) return false;
    for (size_t i = 2; i + 2 < bytes; i += 2)
        if (Rd16(line + i) == 0xFEFF) return false;
    return true;
}

// One Walker serves one archive file. The budget is shared by the whole recursion, so packed
// sections side by side use it up just as nested ones do.
struct Walker {
    std::vector<UtLine> &out;
    size_t budget = kUtWalkBudget;

    bool Unpack(const uint8_t *p, size_t n, std::vector<uint8_t> &un) {
        // The size the data claims is compared before any unpacking. A successful unpack gives
        // exactly that many bytes, so the subtraction below cannot wrap around. Data shorter than
        // four bytes is left for UiTextExtract_Unpack to refuse.
        if (n >= 4 && Rd32(p) > budget) return false;
        if (!UiTextExtract_Unpack(p, n, un)) return false;
        budget -= un.size();
        return true;
    }

    void Give(const std::string &id, const uint8_t *line, size_t bytes, uint32_t tableLines) {
        if (id.size() > kUtMaxIdBytes || !Loadable(line, bytes)) return;
        out.push_back({id, std::string(reinterpret_cast<const char *>(line), bytes), tableLines});
    }

    // Data is tried as a section table first and as packed data second; what is neither yields no
    // lines and no error. Lines are appended to `out`, so one list can collect several archives.
    void Walk(const uint8_t *p, size_t n, const std::string &path, uint32_t depth) {
        if (depth >= kUtMaxDepth) return;
        std::vector<Span> sections;
        if (Sections(p, n, sections)) {
            // Two passes are needed: each line is stored with the number of line sections in its
            // table, and that is known only once all sections have been looked at.
            std::vector<size_t> lines(sections.size());
            uint32_t m = 0;
            for (size_t j = 0; j < sections.size(); j++) {
                lines[j] = UiTextExtract_LineBytes(p + sections[j].from, sections[j].to - sections[j].from);
                if (lines[j]) m++;
            }
            // A table of lines gives each its 0-based number; a nested archive is known by its
            // 1-based section number.
            for (size_t j = 0; j < sections.size(); j++) {
                const uint8_t *s = p + sections[j].from;
                const size_t size = sections[j].to - sections[j].from;
                if (lines[j]) {
                    // With a line in section 0 and a nested table in section 1 of phnqus1/00453,
                    // the line's id is phnqus1/00453/0 and the nested table's first line is
                    // phnqus1/00453/2/0.
                    Give(path + "/" + std::to_string(j), s, lines[j], m);
                    continue;
                }
                // 12 bytes is the head of a table with a single section, (1 + 2) * 4, so a smaller
                // section cannot be one.
                if (size < kUtMinArchive) continue;
                const std::string sub = path + "/" + std::to_string(j + 1);
                std::vector<Span> inner;
                std::vector<uint8_t> un;
                if (Sections(s, size, inner)) Walk(s, size, sub, depth + 1);
                else if (Unpack(s, size, un)) Walk(un.data(), un.size(), sub, depth + 1);
            }
            return;
        }
        std::vector<uint8_t> un;
        // Unpacking adds no section, so the path stays the same. The depth still grows, which ends
        // a chain of packed data inside packed data.
        if (Unpack(p, n, un)) Walk(un.data(), un.size(), path, depth + 1);
    }
};

bool FileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An archive file read whole when it is 12 bytes to 16 MiB long.
bool ReadArchive(const std::string &path, std::vector<uint8_t> &out) {
    struct stat st;
    if (path.size() > kMaxPathBytes || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < static_cast<off_t>(kUtMinArchive) || st.st_size > static_cast<off_t>(kUtMaxArchive))
        return false;
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp) return false;
    out.resize(static_cast<size_t>(st.st_size));
    // A file that became shorter after the stat call fails here. `out` then has its full size but
    // not its full content, so callers use it only when the result is true.
    const bool ok = fread(out.data(), 1, out.size(), fp) == out.size();
    fclose(fp);
    return ok;
}

// Number 5 in folder phnqus1 becomes root + "/phnqus1/00005.bin".
std::string ArchivePath(const std::string &root, const char *folder, int number) {
    char name[32];
    snprintf(name, sizeof name, "/%s/%05d.bin", folder, number);
    return root + name;
}
// European archives are walked under the USA number's path too. That is what gives the same line
// the same id in every bank.
std::string IdPath(int usaNumber) {
    char name[32];
    snprintf(name, sizeof name, "phnqus1/%05d", usaNumber);
    return name;
}

// The first bytes of a file ("" when it cannot be read).
std::string Head(const std::string &path) {
    std::string head(kHeadBytes, '\0');
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp) return {};
    head.resize(fread(&head[0], 1, head.size(), fp));
    fclose(fp);
    return head;
}
bool Has(const std::string &s, const char *what) { return s.find(what) != std::string::npos; }

void MakeDir(const std::string &path) { mkdir(path.c_str(), 0755); }

std::string Header(const char *locale, const char *name, const char *source) {
    std::string s = "{\n  \"schema_version\": 1,\n  \"labels_version\": 1,\n  \"translation_version\": 1,\n";
    s += std::string("  \"locale\": \"") + locale + "\",\n";
    s += std::string("  \"name\": \"") + name + "\",\n";
    s += std::string("  \"source\": \"") + source + "\",\n";
    return s + "  \"labels\": {\n";
}
// The count comes after the labels because it is known only when the last entry has been written.
std::string Trailer(unsigned count) {
    char buf[64];
    snprintf(buf, sizeof buf, "\n  },\n  \"labels_count\": %u\n}\n", count);
    return buf;
}
// The index only decides the comma: entry 0 has none before it, so no comma is left after the last
// one. The id is written without escaping, which holds because ids consist of the IdPath text,
// digits and slashes.
std::string Entry(unsigned index, const std::string &id, const std::string &original, const std::string &text) {
    std::string s = index ? ",\n" : "";
    s += "    \"" + id + "\": {\"original\": " + UiTextExtract_Json(original) + ", \"text\": " +
         UiTextExtract_Json(text) + "}";
    return s;
}
bool Put(FILE *fp, const std::string &s) { return fwrite(s.data(), 1, s.size(), fp) == s.size(); }

struct Job {
    std::string root, output;
};

// The worker owns the job, so its strings outlive the call that started the thread. The end is
// marked even when no catalogue was made; the release store pairs with the acquire load in
// UiTextExtract_IdleForTest.
void Worker(std::unique_ptr<Job> job) {
    UiTextExtract_English(job->root, job->output);
    sUtFinished.store(1, std::memory_order_release);
}

std::string DataRoot() {
    const char *data = Port_GetEnv(Sw::Data);
    return data && *data ? data : "gamedata";
}

bool ById(const UtLine &a, const UtLine &b) { return a.id < b.id; }
// A binary search, so the bank must already be sorted with ById. That is text order, in which
// ".../10" comes before ".../2". The pointer stays good only while the bank is not changed.
const UtLine *Find(const std::vector<UtLine> &bank, const std::string &id) {
    auto it = std::lower_bound(bank.begin(), bank.end(), id, [](const UtLine &l, const std::string &k) { return l.id < k; });
    return it != bank.end() && it->id == id ? &*it : nullptr;
}

// Maps a USA archive to the European one for a language bank, 0 to 4. Archive 5 becomes 5 to 9.
// The 31 archives from 448 become 451-481 for bank 0 and 482-512 for bank 1. The 50 archives from
// 560 become 656-705 for bank 0 and 706-755 for bank 1.
int BankArchive(int usa, int bank) {
    if (usa == 5) return 5 + bank;
    if (usa >= 448 && usa <= 478) return usa + 31 * bank + 3;
    return usa + 50 * bank + 96;
}

void Say(char *reason, int size, const std::string &text) {
    if (reason && size > 0) snprintf(reason, static_cast<size_t>(size), "%s", text.c_str());
}
}  // namespace

bool UiTextExtract_Unpack(const uint8_t *data, size_t size, std::vector<uint8_t> &out) {
    out.clear();
    if (!data || size < 8) return false;
    const uint32_t want = Rd32(data), packed = Rd32(data + 4);
    if (want < 1 || want > kUtMaxUnpacked || packed < 1 || packed > size - 8) return false;
    const uint8_t *in = data + 8, *const end = in + packed;
    // Grown as it is written: a damaged size is not taken on trust up front.
    out.reserve(std::min<size_t>(want, 1u << 20));
    // Each code either stands for itself, when left[code] == code, or for the pair left, right.
    // Every block brings its own table, so both arrays are reset at the start of a block.
    uint8_t left[256], right[256], stack[kStackCodes];
    for (;;) {
        for (int c = 0; c < 256; c++) left[c] = static_cast<uint8_t>(c), right[c] = 0;
        for (int c = 0; c < 256;) {
            if (in >= end) return false;
            int k = *in++;
            // A byte of 128 or more skips k - 127 codes that keep standing for themselves, then
            // describes one code; a smaller byte describes k + 1 codes in a row. The bytes FF 80
            // FE make a table without pairs: FF skips to code 128, 80 says that this code is
            // itself, and FE skips the other 127 to reach 256, the end.
            if (k >= 128) {
                if (c + k - 127 == 256) break;
                c += k - 127;
                k = 0;
            }
            if (c + k >= 256) return false;
            for (int i = 0; i <= k; i++, c++) {
                if (in >= end) return false;
                left[c] = *in++;
                if (left[c] != c) {
                    if (in >= end) return false;
                    right[c] = *in++;
                }
            }
        }
        if (end - in < 2) return false;
        const size_t length = static_cast<size_t>(in[0]) << 8 | in[1];
        in += 2;
        if (length > static_cast<size_t>(end - in)) return false;
        for (size_t i = 0; i < length; i++) {
            int top = 0;
            stack[top++] = in[i];
            while (top) {
                const uint8_t code = stack[top - 1];
                if (left[code] == code) {
                    if (out.size() >= want) return false;
                    out.push_back(code);
                    top--;
                } else {
                    // Pairs that lead back to themselves would grow the stack for ever, so its
                    // size is the limit. A loop that also puts out bytes is ended by the check
                    // against `want` above.
                    if (top >= static_cast<int>(kStackCodes)) return false;
                    // The right half takes the pair's place and the left half goes on top, so the
                    // left half is written out first.
                    stack[top - 1] = right[code];
                    stack[top++] = left[code];
                }
            }
        }
        in += length;
        // Done only when the input is used up and the output is complete at the same moment.
        // Otherwise another block is expected, and with no input left its table fails at once.
        if (in == end && out.size() == want) return true;
    }
}

size_t UiTextExtract_LineBytes(const uint8_t *p, size_t n) {
    if (!p || n < 4 || p[0] != 0xFF || p[1] != 0xFE) return 0;
    for (size_t i = 2; i + 1 < n; i += 2) {
        const uint16_t u = Rd16(p + i);
        // The result includes the zero unit: FF FE 41 00 00 00 gives 6. Bytes after the zero unit
        // are ignored.
        if (u == 0) return i + 2;
        if (u >= 0xDC00 && u <= 0xDFFF) return 0;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= n) return 0;
            const uint16_t low = Rd16(p + i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return 0;
            // Steps over the low half just checked; the next round would refuse it as a low half
            // standing alone.
            i += 2;
        }
    }
    return 0;
}

void UiTextExtract_Walk(const uint8_t *data, size_t size, const std::string &path, std::vector<UtLine> &out) {
    if (!data) return;
    Walker w{out};
    w.Walk(data, size, path, 0);
}

std::string UiTextExtract_Json(const std::string &line) {
    std::string out = "\"";
    const uint8_t *p = reinterpret_cast<const uint8_t *>(line.data());
    const size_t n = line.size();
    // Starts after the two-byte mark and ends at the zero unit, so neither reaches the JSON.
    for (size_t i = 2; i + 1 < n; i += 2) {
        uint32_t u = Rd16(p + i);
        if (u == 0) break;
        if (u == '"' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
            continue;
        }
        if (u < 32) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            const uint32_t low = Rd16(p + i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins the two halves into one code point: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600, written below as F0 9F 98 80.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | u >> 6);
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | u >> 18);
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out + "\"";
}

unsigned UiTextExtract_English(const std::string &root, const std::string &output) {
    // The part file lies beside the catalogue because a hard link cannot cross file systems.
    const std::string part = output + ".part";
    if (part.size() > kMaxPathBytes) return 0;
    FILE *fp = fopen(part.c_str(), "wb");
    if (!fp) return 0;
    bool ok = Put(fp, Header("en", "English", kEnglishSource));
    unsigned count = 0;
    for (int a : TextFiles()) {
        std::vector<uint8_t> file;
        // Only the archives that can be read are walked.
        if (!ok || !ReadArchive(ArchivePath(root, "phnqus1", a), file)) continue;
        std::vector<UtLine> lines;
        try {
            UiTextExtract_Walk(file.data(), file.size(), IdPath(a), lines);
        } catch (const std::bad_alloc &) {
            continue;
        }
        for (const UtLine &l : lines) {
            // The text starts out equal to the original. UiText_Load treats such an entry as
            // having no translation.
            if (!Put(fp, Entry(count, l.id, l.text, l.text))) ok = false;
            count++;
        }
    }
    ok = Put(fp, Trailer(count)) && ok;
    // fclose comes first so that the file is closed even after a failed write. Its own result
    // counts as well, since buffered bytes may only be written now.
    ok = fclose(fp) == 0 && ok;
    // The link makes the finished catalogue appear whole; one that appeared meanwhile stays.
    const bool linked = ok && count > 0 && link(part.c_str(), output.c_str()) == 0;
    // Removes only the part name; after a successful link the data lives on under the catalogue's
    // name. With no lines found nothing is linked, so the next start tries again.
    remove(part.c_str());
    return linked ? count : 0;
}

void UiText_ExtractOnStartup(const char *folderArg) {
    if (!folderArg || !*folderArg) return;
    {
        std::lock_guard<std::mutex> g(sUtLock);
        if (sUtStarted) return;
        sUtStarted = true;
    }
    const std::string folder = folderArg;
    auto job = std::make_unique<Job>();
    job->root = DataRoot();
    job->output = folder + "/translations/ui/en.json";
    if (job->output.size() > kMaxPathBytes || job->root.size() > kMaxPathBytes) {
        sUtFinished.store(1, std::memory_order_release);
        return;
    }
    // mkdir makes one level at a time, so parents come first. Failures are ignored here, an
    // existing folder being one of them; a folder that is really absent shows up when the part
    // file cannot be opened.
    MakeDir(folder);
    MakeDir(folder + "/translations");
    MakeDir(folder + "/translations/ui");
    // Only an older catalogue of the extraction's own is removed, recognised by its source line:
    // "version 2" goes, "version 3" stays, and a file with any other source is left alone.
    const std::string head = Head(job->output);
    if ((Has(head, "\"source\": \"extracted USA game text\"") ||
         Has(head, "\"source\": \"extracted USA game text, version ")) &&
        !Has(head, "\"source\": \"extracted USA game text, version 3\""))
        remove(job->output.c_str());
    if (FileExists(job->output)) {
        sUtFinished.store(1, std::memory_order_release);
        return;
    }
    try {
        std::thread(Worker, std::move(job)).detach();
    } catch (const std::system_error &) {
        // No thread: the job is dropped and the template is made at the next start.
        sUtFinished.store(1, std::memory_order_release);
    }
}

// Runs on the caller's thread. Returns the number of catalogues made, 0 when there is nothing to
// do and -1 on failure, with the cause in `reason`. Languages finished before a failure stay, and
// the next start makes only those still due.
int UiText_EuropeanOnStartup(const char *folderArg, char *reason, int size) {
    Say(reason, size, "");
    if (!folderArg || !*folderArg) return 0;
    const std::string folder = folderArg, root = DataRoot();
    if (folder.size() > kMaxPathBytes || !FileExists(ArchivePath(root, "phnqeu1", 5))) return 0;
    const std::string uiDir = folder + "/translations/ui";
    int due = 0;
    for (int i = 0; i < kEuLanguageCount; i++) {
        const std::string path = uiDir + "/" + kEuLanguages[i].locale + ".json";
        const std::string head = Head(path);
        if (!FileExists(path) ||
            (Has(head, "\"source\": \"European disc, version ") && !Has(head, "\"source\": \"European disc, version 1\"")))
            due |= 1 << i;
    }
    if (!due) return 0;
    std::vector<UtLine> usa;
    std::vector<UtLine> banks[kEuBanks];
    try {
        for (int a : TextFiles()) {
            std::vector<uint8_t> file;
            // Stricter than the English template, which skips an unreadable archive: here a single
            // one ends the run before any catalogue is touched.
            if (!ReadArchive(ArchivePath(root, "phnqus1", a), file)) {
                Say(reason, size, "the USA disc's menu archives cannot be read from " + root + "/phnqus1");
                return -1;
            }
            UiTextExtract_Walk(file.data(), file.size(), IdPath(a), usa);
        }
        for (int b = 0; b < kEuBanks; b++) {
            bool whole = true;
            for (int a : TextFiles()) {
                std::vector<uint8_t> file;
                if (!ReadArchive(ArchivePath(root, "phnqeu1", BankArchive(a, b)), file)) {
                    whole = false;
                    break;
                }
                UiTextExtract_Walk(file.data(), file.size(), IdPath(a), banks[b]);
            }
            if (!whole || banks[b].empty()) {
                Say(reason, size,
                    "the European disc's archives in " + root +
                        "/phnqeu1 are incomplete or damaged; import the European disc again to add mode and story text");
                return -1;
            }
            std::sort(banks[b].begin(), banks[b].end(), ById);
        }
    } catch (const std::bad_alloc &) {
        Say(reason, size, "out of memory while reading the disc's menu archives");
        return -1;
    }
    const std::vector<UtLine> &english = banks[0];
    uint64_t matches = 0;
    for (const UtLine &l : usa) {
        const UtLine *e = Find(english, l.id);
        if (e && e->text == l.text) matches++;
    }
    // At least 70 percent of the USA lines must have the same id and the same English text in bank
    // 0, in whole numbers: of 1,000 lines, 700 pass and 699 do not. This guards against pairing
    // ids from archives that are numbered differently.
    if (matches * 10 < static_cast<uint64_t>(usa.size()) * 7) {
        char buf[64];
        snprintf(buf, sizeof buf, " (%u of %u lines)", static_cast<unsigned>(matches), static_cast<unsigned>(usa.size()));
        Say(reason, size, "the archives in " + root + "/phnqeu1 do not match the USA disc's" + buf);
        return -1;
    }
    MakeDir(folder);
    MakeDir(folder + "/translations");
    MakeDir(uiDir);
    int made = 0;
    for (int i = 0; i < kEuLanguageCount; i++) {
        if (!(due & 1 << i)) continue;
        const std::string path = uiDir + "/" + kEuLanguages[i].locale + ".json", part = path + ".part";
        FILE *fp = part.size() <= kMaxPathBytes ? fopen(part.c_str(), "wb") : nullptr;
        if (!fp) {
            Say(reason, size, part + " cannot be written");
            return -1;
        }
        const std::vector<UtLine> &own = banks[i + 1];
        bool ok = Put(fp, Header(kEuLanguages[i].locale, kEuLanguages[i].name, kEuropeanSource));
        unsigned count = 0, translated = 0;
        for (const UtLine &l : usa) {
            const UtLine *t = Find(own, l.id), *e = Find(english, l.id);
            // A translation is taken when the European English equals the USA line, or when both
            // tables have the same number of lines, so that a reworded line still finds its
            // partner. If both differ, the numbering may have shifted and the USA text is kept.
            const bool take = t && e && (e->text == l.text || e->tableLines == l.tableLines);
            const std::string &text = take ? t->text : l.text;
            if (text != l.text) translated++;
            if (ok && !Put(fp, Entry(count, l.id, l.text, text))) ok = false;
            count++;
        }
        ok = Put(fp, Trailer(count)) && ok;
        ok = fclose(fp) == 0 && ok;
        // The old catalogue gives way only to a part file that was written and closed without
        // error.
        if (ok) {
            remove(path.c_str());
            ok = rename(part.c_str(), path.c_str()) == 0;
        }
        if (!ok) {
            remove(part.c_str());
            Say(reason, size, part + " cannot be written");
            return -1;
        }
        fprintf(stderr, "qor: European disc: %s, %u of %u lines translated\n", kEuLanguages[i].name, translated, count);
        made++;
    }
    Say(reason, size, std::to_string(made) + " languages made");
    return made;
}

int UiTextExtract_IdleForTest() {
    std::lock_guard<std::mutex> g(sUtLock);
    return !sUtStarted || sUtFinished.load(std::memory_order_acquire) ? 1 : 0;
}

void UiTextExtract_ResetForTest() {
    // A worker still writing finishes first (bounded), so its end is not taken for the next one's.
    for (int i = 0; i < 2000 && !UiTextExtract_IdleForTest(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard<std::mutex> g(sUtLock);
    sUtStarted = false;
    sUtFinished.store(0, std::memory_order_release);
}
