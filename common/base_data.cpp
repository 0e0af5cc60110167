#include "common/base_data.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {
// The supported release's programs (Spanish, English). Their sizes are the release's; their CRC-32
// values are data of the release discs that this build does not have: until they are filled in,
// no installed data is recognised as that release (the game then refuses a start-up list whose
// hash differs, and online play), and the setup program recognises no disc (launcher/profile.cpp).
const BaseProgram kBuiltIn[kBaseProgramCount] = {
    {"disc/MDRV_512.40", {2115688, 2115696}, {0, 0}},
    {"disc/BIN/KLX4.BIN", {234512, 234512}, {0, 0}},
    {"disc/BIN/KLXP.BIN", {570836, 570836}, {0, 0}},
};

// Process lifetime; only tests replace it.
const BaseProgram *sPrograms = kBuiltIn;

struct File {
    FILE *f;
    explicit File(const std::string &path) : f(fopen(path.c_str(), "rb")) {}
    ~File() {
        if (f) fclose(f);
    }
};
}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void *data, std::size_t size) {
    static const auto table = [] {
        struct Table {
            std::uint32_t v[256];
        } t{};
        for (std::uint32_t i = 0; i < 256; i++) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    const auto *p = static_cast<const std::uint8_t *>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < size; i++) crc = table.v[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

const BaseProgram *BaseData_Programs() { return sPrograms; }

const BaseProgram *BaseData_Find(const std::string &path) {
    for (int i = 0; i < kBaseProgramCount; i++)
        if (path == sPrograms[i].path) return &sPrograms[i];
    return nullptr;
}

void BaseData_SetProgramsForTest(const BaseProgram *programs) { sPrograms = programs ? programs : kBuiltIn; }

std::int64_t BaseData_FileCrc(const std::string &path, std::uint64_t expectedSize, void *buffer, std::size_t bufferSize,
                              const std::function<void(std::uint64_t)> &progress) {
    File file(path);
    struct stat st;
    if (!file.f || fstat(fileno(file.f), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != expectedSize)
        return -1;
    std::uint32_t crc = 0;
    std::uint64_t done = 0;
    while (done < expectedSize) {
        std::uint64_t want = expectedSize - done < bufferSize ? expectedSize - done : bufferSize;
        std::size_t got = fread(buffer, 1, want, file.f);
        if (got != want) return -1;
        crc = Crc32(crc, buffer, got);
        done += got;
        if (progress) progress(done);
    }
    return crc;
}

BaseDataResult BaseData_Check(const std::string &root, int language) {
    BaseDataResult r;
    std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    std::vector<std::uint8_t> block(64 * 1024);
    int column = language ? 1 : 0;
    for (int i = 0; i < kBaseProgramCount; i++) {
        const BaseProgram &p = sPrograms[i];
        std::string path = base + p.path;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            r.reason = std::string("Required KRV base file is missing: ") + p.path;
            return r;
        }
        r.files++;
        std::int64_t crc = BaseData_FileCrc(path, p.size[column], block.data(), block.size());
        if (crc >= 0) r.bytes += p.size[column];
        if (crc != p.crc[column]) {
            r.reason = std::string("Unsupported or damaged KRV base file: ") + p.path;
            return r;
        }
    }
    r.compatible = true;
    return r;
}
