// The settings store and its text file. Loaded once on first use, written whole on request.
#include "port/core/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "port/core/env.h"

namespace {
struct IntSetting {
    char name[kSettingNameMax + 1];
    int value;
};
struct TextSetting {
    char name[kSettingNameMax + 1];
    char text[kSettingTextMax + 1];
};

// Process lifetime; reset only by Port_SettingsResetForTest.
IntSetting sInts[kSettingsMaxInts];
int sIntCount;
TextSetting sTexts[kSettingsMaxTexts];
int sTextCount;
bool sDirty;
bool sLoaded;
// Built on first use: the game-data profile reads settings while the memory image is made, before
// this file's globals would be constructed.
std::string &Path() {
    static std::string path;
    return path;
}
std::mutex sLock;

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Reads the name at the line's start (after white space); returns its length or 0.
int ParseName(const char *line, const char **after) {
    while (*line == ' ' || *line == '\t') line++;
    int n = 0;
    while (IsNameChar(line[n])) n++;
    if (n == 0 || n > kSettingNameMax) return 0;
    *after = line + n;
    return n;
}

IntSetting *FindInt(const char *name) {
    for (int i = 0; i < sIntCount; i++)
        if (strcmp(sInts[i].name, name) == 0) return &sInts[i];
    return nullptr;
}
TextSetting *FindText(const char *name) {
    for (int i = 0; i < sTextCount; i++)
        if (strcmp(sTexts[i].name, name) == 0) return &sTexts[i];
    return nullptr;
}

void CopyName(char *dst, const char *name) {
    size_t n = strnlen(name, kSettingNameMax);
    memcpy(dst, name, n);
    dst[n] = 0;
}

// One line of the file: the text form first, then the integer form.
void LoadLine(const char *line) {
    const char *rest;
    int n = ParseName(line, &rest);
    if (n == 0 || rest[0] != '=') return;
    const char *start = line;
    while (*start == ' ' || *start == '\t') start++;
    char name[kSettingNameMax + 1];
    memcpy(name, start, n);
    name[n] = 0;
    if (rest[1] == '"') {
        const char *text = rest + 2;
        const char *close = strchr(text, '"');
        if (!close || close - text > kSettingTextMax) return;
        TextSetting *t = FindText(name);
        if (!t) {
            if (sTextCount >= kSettingsMaxTexts) return;
            t = &sTexts[sTextCount++];
            CopyName(t->name, name);
        }
        memcpy(t->text, text, close - text);
        t->text[close - text] = 0;
        return;
    }
    char *end;
    long v = strtol(rest + 1, &end, 10);
    if (end == rest + 1) return;
    IntSetting *s = FindInt(name);
    if (!s) {
        if (sIntCount >= kSettingsMaxInts) return;
        s = &sInts[sIntCount++];
        CopyName(s->name, name);
    }
    s->value = static_cast<int>(v);
}

void EnsureLoaded() {  // caller holds sLock
    if (sLoaded) return;
    sLoaded = true;
    const char *env = Port_GetEnv(Sw::Settings);
    Path() = env ? env : "qor_settings.txt";
    if (Path().empty()) return;
    FILE *f = fopen(Path().c_str(), "r");
    if (!f) return;
    char line[128];  // longer lines are read on in pieces, each taken as a line of its own
    while (fgets(line, sizeof line, f)) LoadLine(line);
    fclose(f);
}
}  // namespace

int Port_Setting(const char *name, int def) {
    std::lock_guard<std::mutex> lock(sLock);
    EnsureLoaded();
    IntSetting *s = FindInt(name);
    return s ? s->value : def;
}

void Port_SettingSave(const char *name, int value) {
    std::lock_guard<std::mutex> lock(sLock);
    EnsureLoaded();
    char key[kSettingNameMax + 1];
    CopyName(key, name);
    IntSetting *s = FindInt(key);
    if (!s) {
        if (sIntCount >= kSettingsMaxInts) return;
        s = &sInts[sIntCount++];
        CopyName(s->name, key);
        s->value = value;
        sDirty = true;
        return;
    }
    if (s->value != value) {
        s->value = value;
        sDirty = true;
    }
}

void Port_SettingText(const char *name, const char *def, char *out, int size) {
    if (!out || size <= 0) return;
    std::lock_guard<std::mutex> lock(sLock);
    EnsureLoaded();
    TextSetting *t = FindText(name);
    const char *src = t ? t->text : (def ? def : "");
    snprintf(out, size, "%s", src);
}

void Port_SettingTextSave(const char *name, const char *text) {
    char clean[kSettingTextMax + 1];
    snprintf(clean, sizeof clean, "%s", text ? text : "");
    for (char *c = clean; *c; c++) {
        if (*c == '\r' || *c == '\n') *c = ' ';
        else if (*c == '"') *c = '\'';
    }
    std::lock_guard<std::mutex> lock(sLock);
    EnsureLoaded();
    char key[kSettingNameMax + 1];
    CopyName(key, name);
    TextSetting *t = FindText(key);
    if (!t) {
        if (sTextCount >= kSettingsMaxTexts) return;
        t = &sTexts[sTextCount++];
        CopyName(t->name, key);
        t->text[0] = 0;
        sDirty = true;
    }
    if (strcmp(t->text, clean) != 0) {
        strcpy(t->text, clean);
        sDirty = true;
    }
}

void Port_SettingsWrite() {
    std::lock_guard<std::mutex> lock(sLock);
    EnsureLoaded();
    if (!sDirty || Path().empty()) return;
    // Written to a temporary file and renamed into place, so a failed write (full disk, crash)
    // keeps the old file and the unsaved changes stay marked for the next write.
    std::string tmp = Path() + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f) {
        fprintf(stderr, "qor: cannot write the settings file %s\n", tmp.c_str());
        return;
    }
    bool ok = true;
    for (int i = 0; i < sIntCount; i++) ok = ok && fprintf(f, "%s=%d\n", sInts[i].name, sInts[i].value) > 0;
    for (int i = 0; i < sTextCount; i++)
        ok = ok && fprintf(f, "%s=\"%s\"\n", sTexts[i].name, sTexts[i].text) > 0;
    ok = (fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmp.c_str(), Path().c_str()) != 0) {
        fprintf(stderr, "qor: cannot write the settings file %s\n", Path().c_str());
        unlink(tmp.c_str());
        return;
    }
    sDirty = false;
}

const char *Port_SettingsPath() {
    std::lock_guard<std::mutex> lock(sLock);
    EnsureLoaded();
    return Path().c_str();
}

void Port_SettingsResetForTest() {
    std::lock_guard<std::mutex> lock(sLock);
    sIntCount = sTextCount = 0;
    sDirty = sLoaded = false;
    Path().clear();
}
