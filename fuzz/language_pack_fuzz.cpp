// The language pack reader (launcher/language_pack.h) over a small language (language_pack_input.h):
// the header and index read either stop with one of their texts or give one slot per file of the
// table, every listed one inside the pack (64-bit ends) with the table's size and CRC, as many as
// the header lists. With the unpack bit, a pack that reads is unpacked by one worker into a folder
// of its own beside a base installation of the table's files: it either stops with the corrupt
// entry text naming a listed file (no ".part" left) or puts exactly the table's files in place.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/base_data.h"
#include "fuzz_support.h"
#include "language_pack_input.h"
#include "launcher/language_pack.h"
#include "launcher/stop.h"

namespace {
constexpr size_t kMaxInput = 1u << 20;
std::string sDir, sBase, sFolder;
int sPackFd = -1;

PackLanguage Language(bool english) {
    PackLanguage language;
    language.english = english;
    language.groupCount = packfuzz::kGroups;
    language.marker = english ? "ENG" : "LATINO";
    for (size_t i = 0; i < packfuzz::kFiles; i++) {
        std::string bytes = packfuzz::FileBytes(i);
        language.table.push_back({static_cast<u32>(bytes.size()), Crc32(0, bytes.data(), bytes.size())});
    }
    return language;
}

bool AllowedReadStop(const std::string &m, const std::string &name) {
    return m == "Invalid " + name + " language pack. Run the setup program again." ||
           m == "Invalid " + name + " language pack index." || m == "Incomplete " + name + " language pack index." ||
           m == name + " language pack does not match KRV B14 Rev2.";
}

void Unpack(const u8 *pack, size_t size, const PackLanguage &language, const std::vector<PackSlot> &slots) {
    const std::string name = language.english ? "English" : "Spanish";
    for (size_t i = 0; i < packfuzz::kFiles; i++) {
        std::string path = sFolder + LanguagePack_Path(i, packfuzz::kGroups);
        unlink(path.c_str());
        unlink((path + ".part").c_str());
    }
    FUZZ_CHECK(ftruncate(sPackFd, 0) == 0 && pwrite(sPackFd, pack, size, 0) == static_cast<ssize_t>(size),
               "the pack could not be written to memory");
    std::string failure;
    try {
        LanguagePack_Unpack(sPackFd, sBase, sFolder, language, slots, 1, InstallSink{});
    } catch (const Stop &e) {
        failure = e.what();
    }
    for (size_t i = 0; i < packfuzz::kFiles; i++) {
        const std::string path = LanguagePack_Path(i, packfuzz::kGroups);
        FUZZ_CHECK(access((sFolder + path + ".part").c_str(), F_OK) != 0, "'%s.part' left behind", path.c_str());
        if (!failure.empty()) continue;
        FUZZ_CHECK(Fuzz_ReadFile(sFolder + path) == packfuzz::FileBytes(i), "'%s' is not the table's file",
                   path.c_str());
    }
    if (failure.empty()) return;
    const std::string corrupt = "Corrupt " + name + " language pack entry: ";
    FUZZ_CHECK(failure.compare(0, corrupt.size(), corrupt) == 0, "unexpected unpack stop '%s'", failure.c_str());
    bool listed = false;
    for (size_t i = 0; i < packfuzz::kFiles; i++)
        listed = listed || (slots[i].packed && failure == corrupt + LanguagePack_Path(i, packfuzz::kGroups));
    FUZZ_CHECK(listed, "'%s' names no listed file", failure.c_str());
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sDir = Fuzz_TempDir("language_pack");
    // The base installation and the unpacked files go with the process.
    atexit([] { std::filesystem::remove_all(sDir); });
    sBase = sDir + "/base/";
    sFolder = sDir + "/lang/";
    mkdir(sBase.c_str(), 0755);
    mkdir(sFolder.c_str(), 0755);
    for (const char *sub : {"phnvus0", "phnvus1", "phnvus2", "phnvus3", "disc/BIN", "disc/DATA"}) {
        std::string relative = sub;
        for (const std::string &root : {sBase, sFolder}) {
            size_t slash = relative.find('/');
            if (slash != std::string::npos) mkdir((root + relative.substr(0, slash)).c_str(), 0755);
            mkdir((root + relative).c_str(), 0755);
        }
    }
    for (size_t i = 0; i < packfuzz::kFiles; i++) {
        std::string bytes = packfuzz::FileBytes(i);
        Fuzz_WriteFile(sBase + LanguagePack_Path(i, packfuzz::kGroups), bytes.data(), bytes.size());
    }
    sPackFd = memfd_create("language-pack", MFD_CLOEXEC);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const bool english = data[0] & packfuzz::kEnglish;
    const u8 *pack = data + 1;
    const size_t packSize = size - 1;
    const PackLanguage language = Language(english);
    const std::string name = english ? "English" : "Spanish";
    PackRead read = [&](u64 at, void *out, size_t n) -> size_t {
        if (at >= packSize) return 0;
        n = static_cast<size_t>(std::min<u64>(n, packSize - at));
        memcpy(out, pack + at, n);
        return n;
    };
    std::vector<PackSlot> slots;
    try {
        slots = LanguagePack_ReadIndex(read, packSize, language);
    } catch (const Stop &e) {
        FUZZ_CHECK(AllowedReadStop(e.what(), name), "unexpected stop '%s'", e.what());
        return 0;
    }
    FUZZ_CHECK(slots.size() == packfuzz::kFiles, "%zu slots for %zu files", slots.size(), packfuzz::kFiles);
    u32 entries;
    memcpy(&entries, pack + 12, 4);
    u32 listed = 0;
    for (size_t i = 0; i < slots.size(); i++) {
        const PackSlot &s = slots[i];
        if (s.packed == 0) continue;
        listed++;
        FUZZ_CHECK(
            s.offset >= 24 + 24 * static_cast<u64>(entries) && s.offset <= packSize && s.packed <= packSize - s.offset,
            "file %zu's data is outside the pack", i);
        FUZZ_CHECK(s.unpacked == language.table[i].size && s.crc == language.table[i].crc,
                   "file %zu does not carry the table's figures", i);
        FUZZ_CHECK(s.packed <= static_cast<u64>(s.unpacked) + kPackSlack, "file %zu packs too large", i);
    }
    FUZZ_CHECK(listed == entries, "%u slots filled for %u entries", listed, entries);
    if ((data[0] & packfuzz::kUnpack) && sPackFd >= 0) Unpack(pack, packSize, language, slots);
    return 0;
}
