// A ui catalogue, and the same bytes as a game text table: loading holds its limits, a returned
// translation is never translated again, and a text table of any layout is read inside itself.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/tr_catalog_files.h"
#include "fuzz_support.h"
#include "menutext/tr_catalog.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/ui_text.h"

namespace {
// Writes a file, making its folders first.
void WriteIn(const std::string &path, const void *data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Fuzz_WriteFile(path, data, size);
}
std::string sFolder;
const size_t kMaxRaw = 1u << 20;

void CheckStable(const u16 *in, const u16 *out) {
    if (out == in) return;
    FUZZ_CHECK(UiText_TranslateString(out) == out, "a translation was translated again");
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sFolder = Fuzz_TempDir("ui_text_table");
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    WriteIn(sFolder + "/translations/ui/es.json", data, size);
    int ok = UiText_Load(sFolder.c_str(), "es");
    TrReadLimits limits;
    limits.maxEntries = 65536;
    TrFile file;
    if (ok && UiText_Active() && TrCatalog_Parse(reinterpret_cast<const char *>(data), size, limits, file, nullptr)) {
        // The first group's lines as the game's table, when they run from 0 without a gap.
        std::vector<std::string> lines;
        std::string group;
        for (const TrEntry &e : file.entries) {
            size_t slash = e.id.rfind('/');
            std::string g = e.id.substr(0, slash);
            if (group.empty()) group = g;
            if (g != group || e.id.substr(slash + 1) != std::to_string(lines.size())) continue;
            if (lines.size() < 64) lines.push_back(e.original);
        }
        trfile::Table table = trfile::TextTable(lines);
        for (size_t i = 0; i < lines.size(); i++) {
            const u16 *in = table.line(static_cast<int>(i));
            CheckStable(in, UiText_TranslateLine(table.data(), static_cast<int>(i), in));
            CheckStable(in, UiText_TranslateString(in));
        }
    }
    // The input as a text table, its words copied into an exact buffer.
    if (size >= 8) {
        size_t words = size / 4;
        if (words * 4 > kMaxRaw) return 0;
        u32 *raw = reinterpret_cast<u32 *>(Fuzz_ExactBuffer(words * 4, kMaxRaw));
        memcpy(raw, data, words * 4);
        const std::vector<u16> probe = trfile::Game("Start");
        u32 count = raw[0];
        u32 end = count < words - 1 ? raw[1 + count] & ~3u : 0;
        // Only layouts whose end lies in the buffer stand for game memory (which is all mapped).
        if (count >= 1 && count <= 16384 && end <= words * 4)
            for (int line = 0; line < 4 && static_cast<u32>(line) < count; line++)
                UiText_TranslateLine(raw, line, probe.data());
    }
    return 0;
}
