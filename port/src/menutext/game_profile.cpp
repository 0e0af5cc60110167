// The game-data profile: decided once before the game's entry from the installer's files, then
// fixed for the process; a switch saves the choice and restarts the program.
#include "port/menutext/game_profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"

namespace {
// Decides which language profile the process runs, publishes it through environment variables and
// answers questions about it afterwards. Port_GameProfileInit finds the installed data roots,
// applies the allowed mask and the saved setting, and fills the shared state. The language queries
// read that state and, before it is filled, fall back to the base folder's language.
// Port_GameProfileChoose saves another profile and replaces the process, whose own Init then reads
// the saved setting.
enum : int {
    kMaskDefault = 3,  // Spanish and English
    kMaskMax = 7,
    kMaxPath = 1599,
    kMaxError = 191,
    kAlphaMax = 128,
    kAltFirst = 2069,
    kAltLast = 2302,
    kMarkerLine = 159,
    kChoiceBytes = 15,
};
const char kMarker[] = ".installed-krv-b14rev2";

int sReady[kProfileCount];
int sLanguage = -1;  // -1 until decided
// Also 1 for Portuguese, which runs on the English data.
int sEnglish;
int sExternal;
int sSkip;
char sError[kMaxError + 1];
int sMenuActive, sMenuChoice, sMenuAlpha;

// The paths, built on first use: start-up runs before this file's globals would be constructed.
struct Paths {
    std::string roots[2];  // Spanish, English
    std::string portuguese;
    std::string running;
    std::string programForTest;
};
Paths &P() {
    static Paths paths;
    return paths;
}

// Switches this module sets are read from the environment each time, never from the cache.
const char *Env(Sw sw) { return getenv(Port_SwitchName(sw)); }
void SetEnv(Sw sw, const std::string &v) { setenv(Port_SwitchName(sw), v.c_str(), 1); }
void UnsetEnv(Sw sw) { unsetenv(Port_SwitchName(sw)); }

// The folder taken from the link ends in a slash, so callers append names directly. The result is
// empty when the link cannot be read or fills the buffer, and paths built on it are then relative
// to the working directory.
std::string ProgramFolder() {
    if (!P().programForTest.empty()) return P().programForTest;
    char buf[1023];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return {};
    std::string exe(buf, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

// A path that does not fit counts as a missing file.
bool Exists(const std::string &path) {
    struct stat st;
    return path.size() <= kMaxPath && stat(path.c_str(), &st) == 0;
}

std::string ReadHead(const std::string &path, size_t max) {
    if (path.size() > kMaxPath) return {};
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string s(max, '\0');
    s.resize(fread(&s[0], 1, max, f));
    fclose(f);
    return s;
}

// Returns 1 for English and 0 for Spanish. The .krv-language file decides when it exists;
// otherwise the marker's first line does, and without either the answer is 0.
int BaseLanguage(const std::string &base) {
    if (Exists(base + "/.krv-language")) return ReadHead(base + "/.krv-language", 2) == "en";
    std::string line = ReadHead(base + "/" + kMarker, kMarkerLine);
    line = line.substr(0, line.find('\n'));
    return line.find("ENG") != std::string::npos;
}

// Bit p allows profile p. A missing file reads as empty text, which gives the default 3, as does a
// number outside 1 to 7.
int AllowedMask(const std::string &program) {
    std::string text = ReadHead(program + "mko/languages.ini", 16);
    char *end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || v < 1 || v > kMaskMax) return kMaskDefault;
    return static_cast<int>(v);
}

bool Installed(const std::string &root, bool needsMarker) {
    return Exists(root + "/disc/MDRV_512.40") && Exists(root + "/disc/BIN/KLXP.BIN") &&
           (!needsMarker || Exists(root + "/" + kMarker));
}

const char *SettingName(int profile) {
    return profile == kProfilePortuguese ? "pt-BR" : profile == kProfileEnglish ? "en" : "es";
}
}  // namespace

void Port_GameProfileInit() {
    const char *data = Env(Sw::Data);
    sExternal = data && *data;
    std::string base = sExternal ? data : "gamedata";
    // The flag is removed once read, so it holds back the prompt in this process and is not passed
    // on to another.
    sSkip = Env(Sw::ProfileSkipOnce) != nullptr;
    if (sSkip) UnsetEnv(Sw::ProfileSkipOnce);
    std::string program = ProgramFolder();
    if (!Env(Sw::ContentRoot)) SetEnv(Sw::ContentRoot, program);

    const int e = BaseLanguage(base);
    for (int lang = 0; lang < 2; lang++) {
        // With base "gamedata" holding English, the Spanish root is "gamedata/languages/es". The
        // base folder itself needs no marker.
        P().roots[lang] = lang == e ? base : base + (lang == kProfileEnglish ? "/languages/en" : "/languages/es");
        sReady[lang] = Installed(P().roots[lang], lang != e);
    }
    int mask = AllowedMask(program);
    P().portuguese = program + "RODA";
    // Reads the English readiness before the mask is applied to it below, so Portuguese can be
    // offered while English is masked out.
    sReady[kProfilePortuguese] =
        (mask & 4) && sReady[kProfileEnglish] && Exists(P().portuguese + "/game-text/translations/labels/pt-BR.json");
    // The language of a folder given from outside is allowed whatever the mask says: e = 1 adds
    // the value 2.
    if (sExternal) mask |= 1 << e;
    for (int p = 0; p < kProfileCount; p++) sReady[p] = sReady[p] && (mask >> p & 1);

    char wanted[kSettingTextMax + 1];
    Port_SettingText("game_language", e ? "en" : "es", wanted, sizeof wanted);
    int want = !strcmp(wanted, "pt-BR") ? kProfilePortuguese : !strcmp(wanted, "en") ? kProfileEnglish : kProfileSpanish;
    std::string choice = program + "mko/setup/selected-game-language";
    // A choice left in this file overrides the saved setting once. It is deleted after the setting
    // is written, and stays in place while Portuguese is not ready.
    if (ReadHead(choice, kChoiceBytes) == "pt-BR" && sReady[kProfilePortuguese]) {
        want = kProfilePortuguese;
        Port_SettingTextSave("game_language", "pt-BR");
        Port_SettingsWrite();
        remove(choice.c_str());
    }

    int run;
    if (sExternal) run = sReady[e] ? e : 1 - e;  // the folder given is the data to run
    else run = sReady[want] ? want : sReady[e] ? e : 1 - e;  // nothing installed: the other language's root
    // From here on the queries use the decided state instead of the base folder.
    sLanguage = run;
    sEnglish = run != kProfileSpanish;
    if (run == kProfilePortuguese) {
        P().running = P().roots[kProfileEnglish];
        SetEnv(Sw::RodaRoot, P().portuguese);
        SetEnv(Sw::MenuFont, P().portuguese + "/game-text");
        SetEnv(Sw::MenuLang, "pt-BR");
    } else {
        P().running = P().roots[run];
        UnsetEnv(Sw::RodaRoot);
    }
    SetEnv(Sw::Data, P().running);
    if (!Env(Sw::MenuLang)) SetEnv(Sw::MenuLang, "en");
    fprintf(stderr, "krv: game profile=%s data=%s\n", sEnglish ? "English" : "Spanish", P().running.c_str());
}

int Port_GameProfileEnglish() {
    if (sLanguage < 0) {
        // Asked before start-up (tools and tests): the base folder's own language.
        const char *data = Env(Sw::Data);
        return BaseLanguage(data && *data ? data : "gamedata");
    }
    return sEnglish;
}

int Port_GameProfileLanguage() { return sLanguage < 0 ? Port_GameProfileEnglish() : sLanguage; }
int Port_GameProfilePortuguese() { return sLanguage == kProfilePortuguese; }

int Port_GameProfileAvailable(int profile) {
    if (profile < 0 || profile >= kProfileCount) return 0;
    // Before start-up has decided, the base folder's language alone counts as available.
    if (sLanguage < 0) return profile == Port_GameProfileLanguage();
    return sReady[profile];
}

int Port_GameProfilePrompt() {
    int available = 0;
    for (int p = 0; p < kProfileCount; p++) available += Port_GameProfileAvailable(p);
    // These tests come before the picker test switch, so even that cannot prompt with a single
    // profile or in a net session.
    if (available < 2 || Port_NetSession() || sSkip) return 0;
    if (Port_EnvOn(Sw::ProfilePickerTest)) return 1;
    if (sExternal) return 0;
    for (Sw sw : {Sw::Demo, Sw::PadPlay, Sw::PadTable, Sw::SyncTest, Sw::NetSession})
        if (Port_GetEnv(sw)) return 0;
    const char *gs = Port_GetEnv(Sw::Gs);
    return !(gs && !strcmp(gs, "none"));
}

// Returns 0 on failure, 1 when the running profile was chosen and 2 under the no-spawn test
// switch; a successful restart does not return.
int Port_GameProfileChoose(int profile) {
    if (profile < 0 || profile >= kProfileCount) return 0;
    sError[0] = 0;
    if (!Port_GameProfileAvailable(profile)) {
        snprintf(sError, sizeof sError, "Install the %s ISO once using the launcher.",
                 profile == kProfileSpanish ? "Spanish" : "English");
        return 0;
    }
    char before[kSettingTextMax + 1];
    Port_SettingText("game_language", sEnglish ? "en" : "es", before, sizeof before);
    Port_SettingTextSave("game_language", SettingName(profile));
    Port_SettingTextSave("menu_lang", "en");
    Port_SettingsWrite();
    if (profile == Port_GameProfileLanguage()) return 1;
    if (Port_EnvOn(Sw::ProfileNoSpawnTest)) return 2;

    // execv passes the environment on, so the new process must find the skip flag but not the
    // values Init set. A remaining Sw::Data would count as an external folder and overrule the
    // saved choice.
    SetEnv(Sw::ProfileSkipOnce, "1");
    for (Sw sw : {Sw::Data, Sw::RodaRoot, Sw::MenuFont, Sw::MenuLang}) UnsetEnv(sw);
    std::string exe = ProgramFolder() + "Zarnoth";
    char *const argv[] = {const_cast<char *>(exe.c_str()), nullptr};
    execv(exe.c_str(), argv);  // returns only when the program could not be replaced

    // The old process goes on after a failed execv, so its data folder and saved language are put
    // back.
    SetEnv(Sw::Data, P().running);
    UnsetEnv(Sw::ProfileSkipOnce);
    Port_SettingTextSave("game_language", before);
    Port_SettingsWrite();
    snprintf(sError, sizeof sError, "%s", "Could not restart the game. Please close it and try again.");
    return 0;
}

const char *Port_GameProfileError() { return sError; }

void Port_GameProfileMenuSet(int active, int choice, int alpha) {
    sMenuActive = active != 0;
    sMenuChoice = choice;
    // Clamped to 0 to 128: 200 becomes 128.
    sMenuAlpha = alpha < 0 ? 0 : alpha > kAlphaMax ? kAlphaMax : alpha;
}
int Port_GameProfileMenuActive() { return sMenuActive; }
int Port_GameProfileMenuChoice() { return sMenuChoice; }
int Port_GameProfileMenuAlpha() { return sMenuAlpha; }

// Offers a file from the Spanish root while the English profile runs; Portuguese does not count,
// though it uses the English data. File 2069 gives "phnvus1/02069.bin". `out` may have been
// written even when 0 is returned, so use it after a 1 alone.
int Port_GameProfileAltMusicPath(int partition, int file, char *out, int size) {
    if (sLanguage != kProfileEnglish || !sReady[kProfileSpanish] || partition != 1 || file < kAltFirst ||
        file > kAltLast || !out || size < 1 || Port_Setting("alt_music", 0) == 0)
        return 0;
    int n = snprintf(out, static_cast<size_t>(size), "%s/phnvus1/%05d.bin", P().roots[kProfileSpanish].c_str(), file);
    if (n < 0 || n >= size) return 0;
    unsigned char head[2] = {};
    FILE *f = fopen(out, "rb");
    if (!f) return 0;
    size_t got = fread(head, 1, 2, f);
    fclose(f);
    return got == 2 && head[0] == 0x80 && head[1] == 0x00;  // an ADX stream
}

// Joins the names without looking whether the file exists; a result that would be cut returns 0.
int Port_KaelenCostumePath(const char *rel, char *out, int capacity) {
    if (!rel || !out || capacity < 1) return 0;
    int len = snprintf(out, static_cast<size_t>(capacity), "%s%s", ProgramFolder().c_str(), rel);
    return len >= 0 && len < capacity;
}

void Port_GameProfileProgramFolderForTest(const char *folder) { P().programForTest = folder ? folder : ""; }

// The stored paths and the environment keep their values; the next Init sets the roots again.
void Port_GameProfileResetForTest() {
    for (int &r : sReady) r = 0;
    sLanguage = -1;
    sEnglish = sExternal = sSkip = 0;
    sError[0] = 0;
    sMenuActive = sMenuChoice = sMenuAlpha = 0;
}
