// The disc's partition index (BIN/KLX4.BIN) as the extraction reads it. The input's first 13 bytes
// choose the partition (byte 0), the expected entry count (bytes 1-4) and the archive size (bytes
// 5-12), the rest is the index file. Reading either stops with one of the index messages or gives
// exactly the expected number of entries, consecutive from the archive's start and all inside it.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/extract.h"
#include "launcher/stop.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 13) return 0;
    int part = data[0] & 3;
    u32 expected;
    u64 archiveSize;
    memcpy(&expected, data + 1, 4);
    memcpy(&archiveSize, data + 5, 8);
    std::vector<u8> index(data + 13, data + size);
    try {
        std::vector<ArchivePiece> pieces = Extract_Partition(index, part, expected, archiveSize);
        FUZZ_CHECK(pieces.size() == expected, "%zu entries, %u expected", pieces.size(), expected);
        u64 pos = 0;
        for (const ArchivePiece &p : pieces) {
            FUZZ_CHECK(p.start == pos, "entry at %llu, %llu expected", static_cast<unsigned long long>(p.start),
                       static_cast<unsigned long long>(pos));
            FUZZ_CHECK(p.length <= archiveSize && p.start <= archiveSize - p.length, "entry past the archive's end");
            pos += p.length;
        }
    } catch (const Stop &e) {
        std::string m = e.what();
        FUZZ_CHECK(m == "The KRV index is incomplete." || m == "The KRV sector table is not supported." ||
                       m == "A KRV archive is cut short.",
                   "unexpected message '%s'", m.c_str());
    }
    return 0;
}
