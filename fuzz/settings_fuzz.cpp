// The settings file: any file loads without harm, and the file the store writes reads back as
// the same values and is written again byte for byte.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "port/core/env.h"
#include "port/core/settings.h"

namespace {
std::string sPath;
const char kProbe[] = "zz_fuzz_probe";

void Load() {
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
}

// Every name-like word of the input (the names a line can hold), at most 64.
std::vector<std::string> Names(const u8 *data, size_t size) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < size && names.size() < 64) {
        auto isName = [](u8 c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
        if (!isName(data[i])) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < size && isName(data[j])) j++;
        if (j - i <= kSettingNameMax) names.emplace_back(reinterpret_cast<const char *>(data + i), j - i);
        i = j;
    }
    return names;
}

struct Seen {
    int value;
    std::string text;
};
Seen Look(const std::string &name) {
    char buf[kSettingTextMax + 2];
    Port_SettingText(name.c_str(), "\x01none", buf, sizeof buf);
    return {Port_Setting(name.c_str(), -0x5A5A5A5A), buf};
}

// Marks the store changed without changing what it holds afterwards (false when it is full).
bool Touch() {
    int v = Port_Setting(kProbe, 0);
    Port_SettingSave(kProbe, v == 1 ? 2 : 1);
    if (Port_Setting(kProbe, 0) == v) return false;
    Port_SettingSave(kProbe, v);
    return true;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sPath = Fuzz_TempDir("settings") + "/qor_settings.txt";
    setenv("QOR_SETTINGS", sPath.c_str(), 1);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    Fuzz_WriteFile(sPath, data, size);
    Load();
    std::vector<std::string> names = Names(data, size);
    std::vector<Seen> before;
    for (const std::string &n : names) before.push_back(Look(n));
    if (!Touch()) return 0;  // every slot taken and no probe: nothing can be written
    Port_SettingsWrite();
    std::string first = Fuzz_ReadFile(sPath);

    Load();
    for (size_t i = 0; i < names.size(); i++) {
        if (names[i] == kProbe) continue;
        Seen now = Look(names[i]);
        FUZZ_CHECK(now.value == before[i].value, "%s: %d read back as %d", names[i].c_str(), before[i].value,
                   now.value);
        FUZZ_CHECK(now.text == before[i].text, "%s: \"%s\" read back as \"%s\"", names[i].c_str(),
                   before[i].text.c_str(), now.text.c_str());
    }
    FUZZ_CHECK(Touch(), "the written file cannot be written again");
    Port_SettingsWrite();
    std::string second = Fuzz_ReadFile(sPath);
    FUZZ_CHECK(first == second, "a written file is written differently after reading it back:\n%s---\n%s",
               first.c_str(), second.c_str());
    return 0;
}
