// The update folder's own files: the first byte picks "cleanup.txt", "result.txt", the swap
// journal, or the font list merge (the release's list and the player's, split at the first zero
// byte). Kept clean-up lines name only backups in the update folder; a version is at most 31
// characters; a journal read back writes the same text; a merge keeps the release's list whole.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "port/update/update_install.h"

enum { kCleanup, kResult, kJournal, kFonts, kKinds };

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    switch (data[0] % kKinds) {
    case kCleanup:
        for (const std::string &line : updinst::CleanupLines(text)) {
            FUZZ_CHECK(line.size() == 41 && line.compare(0, 16, "update/rollback-") == 0, "line \"%.60s\"", line.c_str());
            FUZZ_CHECK(line.find("..") == std::string::npos && line.find_first_of("\\:/", 7) == std::string::npos,
                       "line \"%.60s\" leaves the update folder", line.c_str());
        }
        break;
    case kResult: {
        char version[kUpdResultVersionMax + 1];
        if (updinst::ResultVersion(text, version, sizeof version)) {
            size_t n = strlen(version);
            FUZZ_CHECK(n > 0 && n <= kUpdResultVersionMax && !strpbrk(version, " \r\n"), "version \"%s\"", version);
            FUZZ_CHECK(text.compare(3, n, version) == 0, "version not from the text");
        }
        break;
    }
    case kJournal: {
        updinst::Journal journal;
        if (updinst::ReadJournal(text, &journal)) {
            FUZZ_CHECK(updinst::JournalText(journal) == text, "a journal that does not read back the same");
            for (const auto &item : journal.items)
                FUZZ_CHECK(updinst::SafeRel(item.rel.c_str()) && item.number < kUpdItemsMax, "item \"%.60s\"",
                           item.rel.c_str());
            for (const auto &folder : journal.folders)
                FUZZ_CHECK(updinst::SafeRel(folder.c_str()), "folder \"%.60s\"", folder.c_str());
        }
        break;
    }
    default: {
        size_t zero = text.find('\0');
        std::string release = text.substr(0, zero), player = zero == std::string::npos ? "" : text.substr(zero + 1);
        bool merged = false;
        std::string out = updinst::MergeFonts(release, player, &merged);
        FUZZ_CHECK(out.compare(0, release.size(), release) == 0, "the release's list changed");
        FUZZ_CHECK(merged ? out.find("# Your own fonts (kept by the update):\n") != std::string::npos : out == release,
                   "merge without its heading");
        break;
    }
    }
    return 0;
}
