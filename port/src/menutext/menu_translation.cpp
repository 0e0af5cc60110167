// The translation catalogues of the chosen locale: labels (the disc's menu lettering), port
// messages and online-menu lines. Loaded once under sLock; the lookups take no lock and read only
// after sReady was published (release/acquire), when nothing changes any more.
#include "port/menutext/menu_translation.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "port/core/env.h"
#include "port/core/types.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "tr_catalog.h"
#include "port/menutext/ui_text.h"

namespace {
// kLineSlots is twice kMaxLines, so the line table stays at most half full and a probe meets an
// empty slot; 2048 also fits the short slot numbers. kMaxPathBytes plus its terminator is the size
// of the 1200-byte folder buffers below.
enum : int {
    kMaxRows = 640,
    kMaxGroups = 160,
    kMaxRowBytes = 255,
    kMaxMainBytes = 1022,
    kMaxPortBytes = 1023,
    kMaxLines = 2048,
    kLineSlots = 4096,
    kMaxPathBytes = 1199,
    kMaxSlots = 31,
    kMaxPlaceholder = 64,
    kFromDepth = 8,
    kGroupRows = 40,
    kMainRows = 11,  // main-6/0/0 .. main-6/1/2; the item is the twelfth
    kMaxListed = 256,
};

// A catalogue entry is used for one of these only when both the id and the exact English text
// match, so a translation made for another wording is ignored.
struct PortId {
    const char *id;
    const char *english;
};
// The index here is also the index into sPortText, sPortPresent and the PortCatalog arrays. Keep
// kTrPortTexts equal to the number of entries: a shorter list would leave null ids, which the
// string comparisons would read.
const PortId kPortText[kTrPortTexts] = {
    {"quit/confirm", "Close the game?\nUnsaved progress will be lost."},
    {"net/connecting", "Connecting to your rival..."},
    {"net/rival_here", "Your rival \"{name}\" is here! The match begins."},
    {"net/lobby_joined", "You are in the lobby. Its screen opens from the main menu (Morvast Kelvoro Online)."},
    {"net/rival_from", "Your rival \"{name}\" from {region} is here! The match begins."},
    {"net/round_trip", "Round trip: ~{ms} ms"},
    {"region/NA", "North America"},
    {"region/SA", "South America"},
    {"region/EU", "Europe"},
    {"region/ME", "the Middle East"},
    {"region/AF", "Africa"},
    {"region/AS", "Asia"},
    {"region/OC", "Oceania"},
    {"update/available", "Update {version} available. Downloading automatically."},
    {"update/downloading", "Downloading update {version}: {percent}%"},
    {"update/ready", "Update {version} verified. It will install at the main menu."},
    {"update/done", "Updated to {version}."},
    {"update/online_off", "An update is being installed: online play is off until the game restarts."},
};

// resolved is what the menus get: the text at the end of the text_from chain, or that row's
// original when its text is empty. hasFrom is kept apart from from, so an empty reference still
// counts as one.
struct TrRow {
    std::string id, original, text, from, resolved;
    bool hasFrom = false;
};
// text joins the original strings of the group's id/0/n rows with '|', ordered by n.
struct TrGroup {
    std::string id, text;
};
struct TrLine {
    std::string original, text;
};
// An open-addressed hash table over lines. A slot holds the line's index plus one, so 0 means
// empty.
struct TrLines {
    std::vector<TrLine> lines;
    short slots[kLineSlots] = {};
};

// stage and song point into the original strings of rows. Moving a Labels keeps the row buffer and
// so the pointers; a copy, or a row added later, would leave them pointing at the wrong memory.
// item is an index into rows, or -1.
struct Labels {
    std::vector<TrRow> rows;
    std::vector<TrGroup> groups;
    const char *stage[kTrStageNames] = {};
    const char *song[kTrSongNames] = {};
    std::string main, mainOriginal;
    int item = -1;
};

// present tells a translated text from a missing one; lines stays null until the first usable
// online-menu line.
struct PortCatalog {
    std::string text[kTrPortTexts];
    bool present[kTrPortTexts] = {};
    std::unique_ptr<TrLines> lines;
};

// Held for a whole load and for the test reset. It is not recursive, so nothing called during a
// load may enter MenuTranslation_Load again.
std::mutex sLock;
// Whether this thread holds sLock: the text module's lock may never be taken under it.
thread_local bool sLockHeld;
// g is built before the constructor body and destroyed after the destructor body, so the flag is
// raised only while the lock is really held.
struct TrLock {
    std::lock_guard<std::mutex> g{sLock};
    TrLock() { sLockHeld = true; }
    ~TrLock() { sLockHeld = false; }
};
std::atomic<int> sReady{0};
// Set once the player has picked a language; it stops the prompt for the rest of the process, even
// when the setting asks for it on each start.
std::atomic<int> sChoiceMade{0};
Labels sLabels;
std::string sLocale;
std::string sPortText[kTrPortTexts];
bool sPortPresent[kTrPortTexts];
std::unique_ptr<TrLines> sLines;
const char *(*sLineForTest)(const char *);

// The acquire pairs with the release store at the end of MenuTranslation_Load: a thread that sees
// 1 also sees the finished catalogue.
bool Ready() { return sReady.load(std::memory_order_acquire) != 0; }

// 32-bit FNV-1a. The bytes are taken as unsigned so that UTF-8 bytes above 127 are not
// sign-extended. AddLine and MenuTranslation_Line must hash alike or stored lines are not found.
u32 Fnv32(const std::string &s) {
    u32 h = 0x811C9DC5u;
    for (unsigned char c : s) h = (h ^ c) * 0x01000193u;
    return h;
}

// Directories and paths longer than kMaxPathBytes count as absent.
bool FileExists(const std::string &path) {
    struct stat st;
    return path.size() <= kMaxPathBytes && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
// Makes one level only, so parents must come first. The result is ignored because the folder
// usually exists already; a real failure shows up later as a missing file.
void MakeDir(const std::string &path) { mkdir(path.c_str(), 0755); }

// readlink writes no terminator and cuts silently, so a result that fills the buffer is treated as
// a failure and gives "".
std::string ProgramFolder() {
    char buf[1023];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return {};
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The folder of the catalogues shipped with the program, or "" when there is none.
std::string ShippedFolder() {
    std::string prog = ProgramFolder();
    std::vector<std::string> places = {"port/translations", "translations"};
    if (!prog.empty()) {
        places.push_back(prog + "/translations");
        places.push_back(prog + "/../translations");
    }
    // The first place holding labels/en.json wins: folders under the working directory come before
    // those beside the program.
    for (const std::string &p : places)
        if (FileExists(p + "/labels/en.json")) return p;
    return {};
}

// A missing folder gives an empty list. The names are collected before any are used, so Migrate
// can rename files without disturbing the directory read, and sorting makes the result independent
// of the file system's order.
std::vector<std::string> CatalogNames(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d))
        if (TrCatalog_FileLocale(e->d_name, nullptr)) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Copies through a part file that replaces the destination only when everything was written.
bool CopyFile(const std::string &from, const std::string &to) {
    // The process id keeps two running copies of the game from writing the same part file. It lies
    // beside the destination, so the rename stays within one file system.
    std::string part = to + "." + std::to_string(static_cast<long>(getpid())) + ".part";
    if (part.size() > kMaxPathBytes) return false;
    FILE *in = fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE *out = fopen(part.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    char block[8192];
    bool ok = true;
    size_t n;
    while ((n = fread(block, 1, sizeof block, in)) > 0)
        if (fwrite(block, 1, n, out) != n) {
            ok = false;
            break;
        }
    if (ferror(in)) ok = false;
    fclose(in);
    // Buffered bytes may be written only here, so a full disk can first show up as a failed close.
    if (fclose(out) != 0) ok = false;
    if (ok && rename(part.c_str(), to.c_str()) == 0) return true;
    remove(part.c_str());
    return false;
}

// Moves catalogues lying in the folder itself or in its translations folder into
// translations/labels. The translations folder goes first and an existing file is not replaced, so
// with the same name in both places its copy wins.
void Migrate(const std::string &folder) {
    std::string labels = folder + "/translations/labels";
    for (const std::string &dir : {folder + "/translations", folder})
        for (const std::string &name : CatalogNames(dir))
            if (!FileExists(labels + "/" + name) && FileExists(dir + "/" + name))
                rename((dir + "/" + name).c_str(), (labels + "/" + name).c_str());
}

// Only missing names are copied, so a catalogue edited in the player's folder survives; it also
// stays as it is when the shipped one differs.
void CopyShipped(const std::string &folder) {
    std::string shipped = ShippedFolder();
    if (shipped.empty()) return;
    for (const char *kind : {"labels", "ui", "port"}) {
        std::string to = folder + "/translations/" + kind;
        MakeDir(to);
        for (const std::string &name : CatalogNames(shipped + "/" + kind))
            if (!FileExists(to + "/" + name)) CopyFile(shipped + "/" + kind + "/" + name, to + "/" + name);
    }
}

// Migrate must run before CopyShipped: otherwise the shipped file would take the name in labels
// first and the player's own catalogue would stay behind unused.
void Prepare(const std::string &folder) {
    MakeDir(folder);
    MakeDir(folder + "/translations");
    MakeDir(folder + "/translations/labels");
    Migrate(folder);
    CopyShipped(folder);
}

// One line per bad catalogue and process: it is skipped and the others still count.
void Skipped(const std::string &path, const std::string &why) {
    // Listing reads catalogues without sLock and loading reads them under it, so this list needs a
    // lock of its own.
    static std::mutex seenLock;
    static std::vector<std::string> seen;
    std::lock_guard<std::mutex> g(seenLock);
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) return;
    seen.push_back(path);
    fprintf(stderr, "qor: translation catalog %s skipped: %s\n", path.c_str(), why.c_str());
}

// A file that is missing, unreadable or too long in its path fails silently, as many catalogues
// are optional. One that was read but does not parse is reported through Skipped.
bool ReadCatalog(const std::string &path, size_t maxBytes, const TrReadLimits &limits, TrFile &file, bool quiet) {
    std::string bytes, why;
    if (path.size() > kMaxPathBytes || !TrCatalog_ReadFile(path, maxBytes, bytes)) return false;
    if (TrCatalog_Parse(bytes.data(), bytes.size(), limits, file, &why)) return true;
    if (!quiet) Skipped(path, why);
    return false;
}

// The pointer holds until rows grows, so it is used only after the last row has been added.
const TrRow *FindRow(const std::vector<TrRow> &rows, const std::unordered_map<std::string, int> &index,
                     const std::string &id) {
    auto it = index.find(id);
    return it == index.end() ? nullptr : &rows[static_cast<size_t>(it->second)];
}

std::string Fmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Builds the short row ids, such as "main-6/1/2"; longer results would be cut at 63 bytes.
std::string Fmt(const char *fmt, ...) {
    char buf[64];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The labels kind: every row resolved, the groups, the stage, song, battle and main-menu rows.
bool ReadLabels(const std::string &path, const std::string &locale, Labels &out, std::string *why) {
    TrFile file;
    TrReadLimits limits;
    limits.maxEntries = kMaxRows;
    if (!ReadCatalog(path, kTrMaxFileBytes, limits, file, false)) return false;
    if (!file.schemaOne || !file.hasLocale || file.locale != locale || file.entries.empty() || !file.hasLabels)
        return false;
    out = Labels{};
    std::unordered_map<std::string, int> index;
    for (TrEntry &e : file.entries) {
        if (!e.hasOriginal || e.original.empty() || !e.hasText) return false;
        // The index takes its copy of the id before the moves below empty the entry, and the row
        // count is this row's place because the push follows. A repeated id would keep its first
        // row here.
        index.emplace(e.id, static_cast<int>(out.rows.size()));
        TrRow r;
        r.id = std::move(e.id), r.original = std::move(e.original), r.text = std::move(e.text);
        r.from = std::move(e.from), r.hasFrom = e.hasFrom;
        out.rows.push_back(std::move(r));
    }
    // Follows text_from to its end. If A names B and B names C, A takes C's text after two hops;
    // A's own text is not looked at. The second pass is needed because a row may name one that
    // comes later.
    for (TrRow &r : out.rows) {
        const TrRow *cur = &r;
        for (int hops = 0; cur->hasFrom;) {
            // The limit also ends a loop: two rows naming each other reach the ninth hop and the
            // whole catalogue is refused.
            if (++hops > kFromDepth) return *why = "a text_from chain deeper than 8", false;
            cur = FindRow(out.rows, index, cur->from);
            if (!cur) return *why = "text_from names no entry", false;
        }
        r.resolved = cur->text.empty() ? cur->original : cur->text;
        // '|' separates rows in the joined group and main-menu strings, so a row containing one
        // would shift all that follow it.
        for (const std::string *s : {&r.resolved, &r.original})
            if (s->size() > kMaxRowBytes || s->find('|') != std::string::npos) return false;
    }
    for (const TrRow &r : out.rows) {
        size_t slash = r.id.find('/');
        if (slash == std::string::npos) return false;
        std::string g = r.id.substr(0, slash);
        bool known = false;
        for (const TrGroup &have : out.groups) known = known || have.id == g;
        if (known) continue;
        if (static_cast<int>(out.groups.size()) >= kMaxGroups) return false;
        out.groups.push_back({g, {}});
    }
    // Joins the rows by their last number. Rows 0 and 2 holding "A" and "C" give "A||C": the gap
    // stays as an empty field, so positions still match the numbers. A group without a single
    // usable id/0/n row refuses the catalogue.
    for (TrGroup &g : out.groups) {
        const std::string *part[kGroupRows] = {};
        int top = -1;
        for (const TrRow &r : out.rows) {
            char name[96];
            int zero = -1, n = -1, used = 0;
            if (sscanf(r.id.c_str(), "%95[^/]/%d/%d%n", name, &zero, &n, &used) != 3) continue;
            // sscanf does not count %n in its result, and it stops happily before trailing text.
            // Comparing used with the id's length keeps an id such as "song/0/3x" from passing as
            // row 3.
            if (static_cast<size_t>(used) != r.id.size() || g.id != name || zero != 0 || n < 0 || n >= kGroupRows)
                continue;
            part[n] = &r.original;
            top = std::max(top, n);
        }
        if (top < 0) return false;
        for (int n = 0; n <= top; n++) {
            if (n) g.text += '|';
            if (part[n]) g.text += *part[n];
        }
    }
    auto source = [&](const std::string &id) -> const char * {
        const TrRow *r = FindRow(out.rows, index, id);
        return r ? r->original.c_str() : nullptr;
    };
    // Nine by four names laid flat: "stage/2/1" lands at 2 * 4 + 1 = 9. The pointers are taken now
    // because rows no longer changes.
    for (int s = 0; s < 9; s++)
        for (int k = 0; k < 4; k++)
            if (!(out.stage[s * 4 + k] = source(Fmt("stage/%d/%d", s, k)))) return false;
    // Three by eight names, so "song/2/5" lands at 21. One missing name refuses the catalogue.
    for (int s = 0; s < 3; s++)
        for (int k = 0; k < 8; k++)
            if (!(out.song[s * 8 + k] = source(Fmt("song/%d/%d", s, k)))) return false;
    // Only the presence of these rows is checked here.
    for (const char *id : {"timer-white/0/10", "win-counter/0/0", "combo-hits/0/0"})
        if (!source(id)) return false;
    // The ids run eight to a block: k = 7 is "main-6/0/7" and k = 8 is "main-6/1/0". The
    // translated and the original string are built in step, so field n of one answers field n of
    // the other.
    for (int k = 0; k < kMainRows; k++) {
        const TrRow *r = FindRow(out.rows, index, Fmt("main-6/%d/%d", k / 8, k % 8));
        if (!r) return false;
        if (k) out.main += '|', out.mainOriginal += '|';
        out.main += r->resolved;
        out.mainOriginal += r->original;
    }
    if (out.main.size() > kMaxMainBytes || out.mainOriginal.size() > kMaxMainBytes) return false;
    const TrRow *item = FindRow(out.rows, index, "main-6/1/3");
    if (!item) return false;
    // Kept as an index and outside the joined main strings; it stays right when the Labels is
    // moved.
    out.item = static_cast<int>(item - out.rows.data());
    return true;
}

// Every "{...}" of the source up to 64 bytes with its braces must stay in the translation.
bool KeepsPlaceholders(const std::string &source, const std::string &text) {
    // Only presence is checked, not order, so a translation may put {region} before {name}.
    size_t at = 0;
    while ((at = source.find('{', at)) != std::string::npos) {
        size_t close = source.find('}', at);
        if (close == std::string::npos || close - at + 1 > kMaxPlaceholder) break;
        if (text.find(source.substr(at, close - at + 1)) == std::string::npos) return false;
        at = close + 1;
    }
    return true;
}

// Compares the conversion letters in order: "%d of %s" gives "ds", so a text with "%s" before "%d"
// is refused. Width and flags are not compared; "%02d" and "%d" both give "d".
bool SameSlots(const std::string &source, const std::string &text) {
    char a[kMaxSlots + 1], b[kMaxSlots + 1];
    if (MenuTranslation_Slots(source.c_str(), a, sizeof a) && a[0])
        return MenuTranslation_Slots(text.c_str(), b, sizeof b) && strcmp(a, b) == 0;
    // The source has no usable conversions: the translation may not bring any.
    return MenuTranslation_Slots(text.c_str(), b, sizeof b) && !b[0];
}

// Probes onward from the hashed slot until it meets the same source, whose text is replaced, or an
// empty slot.
void AddLine(TrLines &t, const std::string &source, const std::string &text) {
    u32 slot = Fnv32(source) % kLineSlots;
    for (int probes = 0; probes < kLineSlots && t.slots[slot]; probes++, slot = (slot + 1) % kLineSlots) {
        TrLine &have = t.lines[static_cast<size_t>(t.slots[slot] - 1)];
        if (have.original == source) {
            have.text = text;
            return;
        }
    }
    // A slot still taken here means the probe went all the way round. Lines beyond kMaxLines are
    // dropped, while known ones could still be replaced above.
    if (t.slots[slot] || static_cast<int>(t.lines.size()) >= kMaxLines) return;
    t.lines.push_back({source, text});
    t.slots[slot] = static_cast<short>(t.lines.size());
}

bool ReadPort(const std::string &path, const std::string &locale, PortCatalog &out) {
    TrFile file;
    TrReadLimits limits;
    limits.maxEntries = 1u << 16;
    limits.duplicatesFail = false;  // a later entry replaces an earlier one
    if (!ReadCatalog(path, kTrMaxFileBytes, limits, file, false)) return false;
    if (!file.schemaOne || !file.hasLocale || file.locale != locale || !file.hasLabels) return false;
    // Checked for the whole file before out is touched, so one incomplete entry refuses the
    // catalogue and leaves out as it was.
    for (const TrEntry &e : file.entries)
        if (!e.hasOriginal || !e.hasText) return false;
    out = PortCatalog{};
    for (const TrEntry &e : file.entries) {
        for (int i = 0; i < kTrPortTexts; i++) {
            if (e.id != kPortText[i].id || e.original != kPortText[i].english || e.text.empty() ||
                e.text.size() > kMaxPortBytes)
                continue;
            // The callers fill "{name}", "{ms}" and the like into the text: a translation must keep them.
            if (!KeepsPlaceholders(e.original, e.text)) {
                fprintf(stderr, "qor: translation of \"%s\" not used: it has to keep the %%d, %%s and {name} parts\n",
                        e.original.c_str());
                continue;
            }
            out.text[i] = e.text;
            out.present[i] = true;
        }
        // Only ids starting with "mko/" go into the line table, without the "mko/wrap-fix/" ones.
        if (e.id.compare(0, 4, "mko/") != 0 || e.id.compare(0, 13, "mko/wrap-fix/") == 0) continue;
        // A text equal to its source is not stored; the lookup then returns null, as it does for
        // an untranslated line.
        if (e.text.empty() || e.text == e.original || e.text.size() > kMaxPortBytes) continue;
        if (!SameSlots(e.original, e.text) || !KeepsPlaceholders(e.original, e.text)) {
            fprintf(stderr, "qor: translation of \"%s\" not used: it has to keep the %%d, %%s and {name} parts\n",
                    e.original.c_str());
            continue;
        }
        if (!out.lines) out.lines = std::make_unique<TrLines>();
        AddLine(*out.lines, e.original, e.text);
    }
    return true;
}

// For pt-BR the shipped catalogue goes before the folder's copy, which CopyShipped does not
// refresh once it exists. If the shipped one cannot be read, the folder's serves.
bool ReadPortFor(const std::string &folder, const std::string &locale, PortCatalog &out) {
    if (locale == "pt-BR") {
        std::string shipped = ShippedFolder();
        if (!shipped.empty() && ReadPort(shipped + "/port/" + locale + ".json", locale, out)) return true;
    }
    return ReadPort(folder + "/translations/port/" + locale + ".json", locale, out);
}

// Needs sLock held and sReady at 0, since it frees the strings that the lookups hand out.
void Clear() {
    sLabels = Labels{};
    sLocale.clear();
    for (int i = 0; i < kTrPortTexts; i++) sPortText[i].clear(), sPortPresent[i] = false;
    sLines.reset();
}

// The first file to offer a locale gives its name and order. Names longer than 63 bytes are
// refused rather than cut, and a full list takes no more.
bool TakeOption(const TrFile &f, const std::string &locale, MenuTranslationOption *options, int &count,
                int capacity) {
    if (count >= capacity || !f.schemaOne || !f.hasLocale || f.locale != locale || !f.hasName ||
        f.name.empty() || f.name.size() > 63)
        return false;
    for (int i = 0; i < count; i++)
        if (locale == options[i].locale) return false;
    MenuTranslationOption &o = options[count++];
    snprintf(o.locale, sizeof o.locale, "%s", locale.c_str());
    snprintf(o.name, sizeof o.name, "%s", f.name.c_str());
    o.order = f.order;
    return true;
}

// A non-empty environment switch beats the saved setting; with neither, the language is "en".
std::string WantedLocale() {
    const char *env = Port_GetEnv(Sw::MenuLang);
    if (env && *env) return env;
    char buf[kSettingTextMax + 1];
    Port_SettingText("menu_lang", "en", buf, sizeof buf);
    return buf;
}
}  // namespace

// The font switch names the folder itself, while the data switch names a root to which
// "/game-text" is added. With neither set the result is "gamedata/game-text".
void MenuTranslation_TextFolder(char *out, int size) {
    if (!out || size < 1) return;
    const char *font = Port_GetEnv(Sw::MenuFont);
    if (font && *font) {
        snprintf(out, static_cast<size_t>(size), "%s", font);
        return;
    }
    const char *data = Port_GetEnv(Sw::Data);
    snprintf(out, static_cast<size_t>(size), "%s/game-text", data && *data ? data : "gamedata");
}

// Listing also writes: it creates the folders and fills them with the shipped catalogues. Labels
// are read first, then ui, then port, so for a locale found in several the earlier kind supplies
// the name.
int MenuTranslation_List(const char *folderArg, MenuTranslationOption *options, int capacity) {
    if (!folderArg || !*folderArg || !options || capacity < 1) return 0;
    std::string folder = folderArg;
    if (folder.size() > kMaxPathBytes) return 0;
    Prepare(folder);
    UiText_ExtractOnStartup(folder.c_str());
    int count = 0;
    std::string tr = folder + "/translations/";
    TrReadLimits limits;
    limits.maxEntries = kMaxRows;
    for (const std::string &name : CatalogNames(tr + "labels")) {
        std::string locale;
        TrCatalog_FileLocale(name.c_str(), &locale);
        TrFile f;
        if (ReadCatalog(tr + "labels/" + name, kTrMaxFileBytes, limits, f, false) && f.hasLabels)
            TakeOption(f, locale, options, count, capacity);
    }
    TrReadLimits header;
    header.headerOnly = true;
    for (const std::string &name : CatalogNames(tr + "ui")) {
        std::string locale, bytes;
        TrCatalog_FileLocale(name.c_str(), &locale);
        FILE *fp = fopen((tr + "ui/" + name).c_str(), "rb");
        if (!fp) continue;
        bytes.resize(kTrHeaderBytes);
        // Only the start of a ui file is read, and the string is cut to the bytes that came. The
        // text may therefore end mid-file, which is why reachedLabels is asked for here and not
        // hasLabels.
        bytes.resize(fread(&bytes[0], 1, bytes.size(), fp));
        fclose(fp);
        TrFile f;
        if (TrCatalog_Parse(bytes.data(), bytes.size(), header, f, nullptr) && f.reachedLabels)
            TakeOption(f, locale, options, count, capacity);
    }
    // The same limits as in ReadPort, so that a port catalogue with repeated entries is not
    // refused here but accepted on loading.
    TrReadLimits port;
    port.maxEntries = 1u << 16;
    port.duplicatesFail = false;
    for (const std::string &name : CatalogNames(tr + "port")) {
        std::string locale;
        TrCatalog_FileLocale(name.c_str(), &locale);
        TrFile f;
        if (ReadCatalog(tr + "port/" + name, kTrMaxFileBytes, port, f, false) && f.hasLabels)
            TakeOption(f, locale, options, count, capacity);
    }
    // Locales are unique in the list, so the last comparison leaves no ties and the order is the
    // same on each run.
    std::sort(options, options + count, [](const MenuTranslationOption &a, const MenuTranslationOption &b) {
        if (a.order != b.order) return a.order < b.order;
        int c = strcmp(a.name, b.name);
        return c ? c < 0 : strcmp(a.locale, b.locale) < 0;
    });
    return count;
}

int MenuTranslation_Available(MenuTranslationOption *options, int capacity) {
    char folder[1200];
    MenuTranslation_TextFolder(folder, sizeof folder);
    return MenuTranslation_List(folder, options, capacity);
}

// Asks only when there is a real choice. The language switch must be non-empty to count, but the
// four play and test switches suppress the prompt by merely being set.
int MenuTranslation_ShouldPrompt(const MenuTranslationOption *options, int count) {
    if (!options || count < 2) return 0;
    const char *lang = Port_GetEnv(Sw::MenuLang);
    if (lang && *lang) return 0;
    for (Sw sw : {Sw::NetSession, Sw::PadPlay, Sw::PadTable, Sw::SyncTest})
        if (Port_GetEnv(sw)) return 0;
    if (Port_NetSession() || sChoiceMade.load(std::memory_order_acquire)) return 0;
    // Comes after the check for a choice already made, or the player would be asked again in the
    // same run.
    if (Port_Setting("language_prompt_always", 0) != 0) return 1;
    char menu[kSettingTextMax + 1];
    // The default is empty here, not "en", so a player without a saved language is asked. A saved
    // locale that is no longer offered also leads to the prompt.
    Port_SettingText("menu_lang", "", menu, sizeof menu);
    for (int i = 0; i < count; i++)
        if (strcmp(menu, options[i].locale) == 0) return 0;
    return 1;
}

// Does a full listing, with its folder and copy work, so it is not a cheap query to repeat.
int MenuTranslation_BootPending() {
    std::vector<MenuTranslationOption> options(kMaxListed);
    int n = MenuTranslation_Available(options.data(), kMaxListed);
    return MenuTranslation_ShouldPrompt(options.data(), n);
}

// Saves the choice but does not reload: a catalogue already loaded stays, so this has to come
// before the first load to take effect in this run.
void MenuTranslation_SaveChoice(const char *locale) {
    if (!locale || !*locale) return;
    Port_SettingTextSave("menu_lang", locale);
    Port_SettingsWrite();
    sChoiceMade.store(1, std::memory_order_release);
}

int MenuTranslation_Load(const char *folderArg, char *reason, int reasonSize) {
    auto say = [&](const std::string &text) {
        if (reason && reasonSize > 0) snprintf(reason, static_cast<size_t>(reasonSize), "%s", text.c_str());
    };
    std::string locale = WantedLocale();
    std::string file = locale + ".json";
    // The locale becomes part of file paths, so it is checked before any path is built from it.
    if (file.size() >= 32 || !TrCatalog_FileLocale(file.c_str(), nullptr)) {
        say("invalid menu language code");
        return 0;
    }
    if (!folderArg || !*folderArg) return 0;
    std::string folder = folderArg;
    TrLock g;
    // Asked again under the lock: a thread that waited for another's load finds the work done and
    // must not clear it.
    if (Ready()) return 1;
    Clear();
    if (folder.size() > kMaxPathBytes) return 0;
    Prepare(folder);
    std::string tr = folder + "/translations/";
    std::string path = tr + "labels/" + file;
    std::string why;
    Labels labels;
    bool ok = ReadLabels(path, locale, labels, &why);
    if (!ok && locale != "en" && (FileExists(tr + "port/" + file) || FileExists(tr + "ui/" + file))) {
        // Labels in English, the rest in the wanted language.
        path = tr + "labels/en.json";
        ok = ReadLabels(path, "en", labels, &why);
    }
    if (!ok) {
        say(path + " is missing or is not a valid label catalog");
        Clear();
        return 0;
    }
    // The move hands over the row buffer, so the stage and song pointers into it stay good.
    sLabels = std::move(labels);
    UiText_Load(folder.c_str(), locale.c_str());
    // English goes in first and the wanted language over it, so a port text missing from the
    // translation falls back to the English catalogue.
    PortCatalog english;
    if (ReadPort(tr + "port/en.json", "en", english))
        for (int i = 0; i < kTrPortTexts; i++)
            if (english.present[i]) sPortText[i] = english.text[i], sPortPresent[i] = true;
    PortCatalog own;
    if (locale != "en" && ReadPortFor(folder, locale, own)) {
        for (int i = 0; i < kTrPortTexts; i++)
            if (own.present[i]) sPortText[i] = own.text[i], sPortPresent[i] = true;
        sLines = std::move(own.lines);
        if (sLines)
            fprintf(stderr, "qor: %d lines of the online menus in %s\n", static_cast<int>(sLines->lines.size()),
                    locale.c_str());
    }
    sLocale = locale;
    // Must stay last: lookups read without a lock from this moment, so a write after it would race
    // with them.
    sReady.store(1, std::memory_order_release);
    return 1;
}

// Cheap once loaded. A failure is not remembered, so each later call tries again, with its file
// work.
int MenuTranslation_Ensure() {
    if (Ready()) return 1;
    // An empty QOR_MENU_FONT is no folder: the data root's text folder serves as it does everywhere.
    char folder[1200];
    MenuTranslation_TextFolder(folder, sizeof folder);
    return MenuTranslation_Load(folder, nullptr, 0);
}

// The wanted language, even when its labels fell back to English. The pointer stays good until the
// test reset.
const char *MenuTranslation_Locale() { return Ready() ? sLocale.c_str() : nullptr; }

const char *MenuTranslation_Text(const char *id) {
    if (!Ready() || !id) return nullptr;
    for (const TrRow &r : sLabels.rows)
        if (r.id == id) return r.resolved.c_str();
    return nullptr;
}

// The row's own original, even where its translated text comes from another row through text_from.
const char *MenuTranslation_Original(const char *id) {
    if (!Ready() || !id) return nullptr;
    for (const TrRow &r : sLabels.rows)
        if (r.id == id) return r.original.c_str();
    return nullptr;
}

const char *MenuTranslation_Group(const char *group) {
    if (!Ready() || !group) return nullptr;
    for (const TrGroup &g : sLabels.groups)
        if (g.id == group) return g.text.c_str();
    return nullptr;
}

const char *const *MenuTranslation_StageNames() { return Ready() ? sLabels.stage : nullptr; }
const char *const *MenuTranslation_SongNames() { return Ready() ? sLabels.song : nullptr; }
const char *MenuTranslation_Main() { return Ready() ? sLabels.main.c_str() : nullptr; }
const char *MenuTranslation_MainOriginal() { return Ready() ? sLabels.mainOriginal.c_str() : nullptr; }
const char *MenuTranslation_Item() {
    return Ready() && sLabels.item >= 0 ? sLabels.rows[static_cast<size_t>(sLabels.item)].resolved.c_str() : nullptr;
}
const char *MenuTranslation_ItemOriginal() {
    return Ready() && sLabels.item >= 0 ? sLabels.rows[static_cast<size_t>(sLabels.item)].original.c_str() : nullptr;
}

// Null also for a known id whose text no loaded catalogue supplied; the built-in English is not
// returned.
const char *MenuTranslation_PortText(const char *id) {
    if (!Ready() || !id) return nullptr;
    for (int i = 0; i < kTrPortTexts; i++)
        if (strcmp(id, kPortText[i].id) == 0) return sPortPresent[i] ? sPortText[i].c_str() : nullptr;
    return nullptr;
}

// The key is the exact English line. An empty slot ends the probe, which is right because lines
// are never removed from the table singly. The test hook answers even before a catalogue is
// loaded.
const char *MenuTranslation_Line(const char *english) {
    if (sLineForTest) return sLineForTest(english);
    if (!Ready() || !sLines || !english || !*english) return nullptr;
    std::string key = english;
    u32 slot = Fnv32(key) % kLineSlots;
    for (int probes = 0; probes < kLineSlots && sLines->slots[slot]; probes++, slot = (slot + 1) % kLineSlots) {
        const TrLine &l = sLines->lines[static_cast<size_t>(sLines->slots[slot] - 1)];
        if (l.original == key) return l.text.c_str();
    }
    return nullptr;
}

// On 0 out is left untouched; a line too long for out is cut and still gives 1.
int Port_TrLine(const char *english, char *out, int size) {
    if (!out || size < 1) return 0;
    const char *t = MenuTranslation_Line(english);
    if (!t) return 0;
    snprintf(out, static_cast<size_t>(size), "%s", t);
    return 1;
}

// Answers only while the switch is set. Success means the path fitted, not that the file exists.
int MenuTranslation_NativeLabelsPath(char *out, int size) {
    const char *roda = Port_GetEnv(Sw::RodaRoot);
    if (!roda || !out || size < 1) return 0;
    std::string shipped = ShippedFolder();
    if (shipped.empty()) return 0;
    int n = snprintf(out, static_cast<size_t>(size), "%s/labels/pt-BR-native.tsv", shipped.c_str());
    return n >= 0 && n < size;
}

// Collects the conversion letters of a printf-style text: "%02d of %ld, 5%%" gives "dd". Anything
// else after a '%' fails, such as "%f", "%*d" or the "% d" in "50% done", so a literal percent
// sign must be doubled.
bool MenuTranslation_Slots(const char *text, char *letters, int size) {
    if (!text || !letters || size < 1) return false;
    int n = 0;
    letters[0] = 0;
    for (const char *p = text; *p; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        const char *q = p + 1;
        while (*q && strchr("-+#0123456789.", *q)) q++;
        if (*q == 'l') q++;
        // strchr also finds the terminating zero, so without the first test a text ending in '%'
        // would pass and the scan would run past its end.
        if (!*q || !strchr("dsuxX", *q)) return false;
        if (n >= kMaxSlots || n + 1 >= size) return false;
        letters[n++] = *q;
        letters[n] = 0;
        p = q;
    }
    return true;
}

// The arguments are ready-made strings, so flags and width have no effect: "%02d" with "7" gives
// "7". Too few arguments fail and leave out untouched; extra ones are ignored, and a null one
// becomes empty.
int MenuTranslation_Fill(const char *tmpl, const char *const *args, int count, char *out, int size) {
    if (!tmpl || !out || size < 1) return 0;
    char letters[kMaxSlots + 1];
    if (!MenuTranslation_Slots(tmpl, letters, sizeof letters) || static_cast<int>(strlen(letters)) > count) return 0;
    std::string s;
    int next = 0;
    for (const char *p = tmpl; *p; p++) {
        if (*p != '%') {
            s += *p;
            continue;
        }
        if (p[1] == '%') {
            s += '%';
            p++;
            continue;
        }
        // Needs no end check because MenuTranslation_Slots accepted the template above, so a
        // conversion letter is sure to follow.
        while (!strchr("dsuxX", *++p)) {
        }
        const char *arg = args ? args[next] : nullptr;
        next++;
        s += arg ? arg : "";
    }
    snprintf(out, static_cast<size_t>(size), "%s", s.c_str());
    return 1;
}

void MenuTranslation_LineForTest(const char *(*lookup)(const char *)) { sLineForTest = lookup; }

// Lets MenuTextLock assert the lock order: the text lock comes first, so a thread already inside
// sLock must not ask for it.
int MenuTranslation_LockHeldHere() { return sLockHeld ? 1 : 0; }

// Strings handed out earlier are freed here, so no other thread may be using the lookups. sReady
// drops before the data goes.
void MenuTranslation_ResetForTest() {
    TrLock g;
    sReady.store(0, std::memory_order_release);
    sChoiceMade.store(0, std::memory_order_release);
    Clear();
}
