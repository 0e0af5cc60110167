// The language pack's unpack (`LanguagePack_Unpack`, the setup program's four workers) over a
// synthetic pack of 2,000 listed files of 16 KiB, beside a base installation that gives the eight
// loose files (linked). Budget: four workers take at most half the wall time of one worker on the
// same pack, measured in the same run (the fastest of three). Each iteration starts from an empty
// language folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../tests/support/language_pack_file.h"
#include "bench_budget.h"
#include "common/base_data.h"
#include "launcher/extract.h"
#include "launcher/language_pack.h"

namespace {
// Compares the unpack by one worker and by several on the same pack, so the limit follows the
// speed of the machine. TheWorld makes the pack, its table of sizes and checksums and the loose
// base files once, and the runs share them and one open descriptor. Each run clears the language
// folder outside the timed part, then unpacks into it. A failed step leaves ok false or a negative
// time, and the benchmark is then skipped.
constexpr std::uint32_t kPerPartition = 500;
constexpr std::size_t kFileBytes = 16 * 1024;
constexpr double kBudgetFactor = 0.5;
constexpr int kReferenceRuns = 3;

// The folder of the run, removed at exit.
std::string sDir;

// The pack, its language and the folders, made once.
struct World {
    std::string dir, base, folder, packPath;
    PackLanguage language;
    std::vector<PackSlot> slots;
    int fd = -1;
    bool ok = false;
};

std::string FileBytes(std::size_t i) {
    // The same i gives the same bytes on every run, and i also alters the seed, so files differ.
    // The multiplication wraps at 32 bits; the top four bits pick the letter, so 0 gives 'a' and
    // 15 gives 'p'.
    std::string s(kFileBytes, '\0');
    std::uint32_t x = 2463534242u ^ static_cast<std::uint32_t>(i * 7919);
    // Sixteen symbols: compresses to about half, as game data does.
    for (char &c : s) c = static_cast<char>('a' + ((x = x * 1664525u + 1013904223u) >> 28));
    return s;
}

const World &TheWorld() {
    static World w = [] {
        World w;
        const char *tmp = getenv("ZARNOTH_TEST_TMP");
        w.dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/language-pack-bench-" + std::to_string(getpid());
        // The exit handler cannot capture, so it reads the path from this global. It is registered
        // after sDir was constructed and therefore runs before sDir is destroyed.
        sDir = w.dir;
        atexit([] { std::filesystem::remove_all(sDir); });
        w.base = w.dir + "/gamedata/";
        w.folder = w.base + "languages/en/";
        w.packPath = w.dir + "/pack.krvlang";
        std::filesystem::create_directories(w.folder);
        w.language.english = true;
        w.language.groupCount = {kPerPartition, kPerPartition, kPerPartition, kPerPartition};
        w.language.marker = "ENG";
        packfile::Spec spec;
        spec.english = true;
        const std::size_t listed = 4 * kPerPartition;
        spec.files = listed + kVerifyLooseCount;
        // Entry i of the table must describe file i, since paths are derived from the same index.
        // Files 0 to 1999 go into the pack; those from 2000 on are written to the base folder
        // instead.
        for (std::size_t i = 0; i < spec.files; i++) {
            std::string bytes = i < listed ? FileBytes(i) : "loose file " + std::to_string(i);
            w.language.table.push_back(
                {static_cast<std::uint32_t>(bytes.size()), Crc32(0, bytes.data(), bytes.size())});
            if (i < listed) {
                spec.entries.push_back({static_cast<std::uint32_t>(i), bytes});
            } else {
                std::string path = w.base + LanguagePack_Path(i, w.language.groupCount);
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                FILE *f = fopen(path.c_str(), "wb");
                if (!f) return w;
                fwrite(bytes.data(), 1, bytes.size(), f);
                fclose(f);
            }
        }
        std::string pack = packfile::Build(spec);
        FILE *f = fopen(w.packPath.c_str(), "wb");
        if (!f || fwrite(pack.data(), 1, pack.size(), f) != pack.size()) return w;
        fclose(f);
        w.fd = open(w.packPath.c_str(), O_RDONLY | O_CLOEXEC);
        try {
            w.slots = LanguagePack_ReadIndex(
                [&](std::uint64_t at, void *out, std::size_t n) -> std::size_t {
                    // This test must come before the subtraction below, which would wrap for an
                    // offset past the end. A read across the end is cut short.
                    if (at >= pack.size()) return 0;
                    n = std::min<std::uint64_t>(n, pack.size() - at);
                    memcpy(out, pack.data() + at, n);
                    return n;
                },
                pack.size(), w.language);
            for (const char *sub : {"phnvus0", "phnvus1", "phnvus2", "phnvus3", "disc/BIN", "disc/DATA"})
                Extract_OwnFolder(w.folder, sub);
        } catch (...) {
            return w;
        }
        w.ok = w.fd >= 0;
        return w;
    }();
    return w;
}

void ClearFolder(const World &w) {
    // Removes files but leaves the subfolders made in TheWorld. Names that do not exist are
    // ignored, as on the first run, and unlinking a loose file takes away the name in this folder,
    // not the base copy.
    for (std::size_t i = 0; i < w.language.table.size(); i++)
        unlink((w.folder + LanguagePack_Path(i, w.language.groupCount)).c_str());
}

// One unpack into the empty folder, in wall microseconds; negative when it failed.
double UnpackUs(const World &w, int workers) {
    ClearFolder(w);
    auto t0 = std::chrono::steady_clock::now();
    try {
        LanguagePack_Unpack(w.fd, w.base, w.folder, w.language, w.slots, workers, InstallSink{});
    } catch (...) {
        return -1;
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// Measured on the first call and kept, so later calls by the benchmark library do not repeat it.
// Runs of 900, 700 and 800 ms give 700, hence a budget of 350 ms. A failure is kept as well, as
// -1.
double OneWorkerUs() {
    static double us = [] {
        double best = 1e30;
        for (int i = 0; i < kReferenceRuns; i++) {
            double t = UnpackUs(TheWorld(), 1);
            if (t < 0) return -1.0;
            best = std::min(best, t);
        }
        return best;
    }();
    return us;
}

void BM_LanguagePackUnpack(benchmark::State &state) {
    const World &w = TheWorld();
    const int workers = static_cast<int>(state.range(0));
    if (!w.ok) {
        state.SkipWithError("the synthetic pack could not be made");
        return;
    }
    double reference = workers == kLanguagePackWorkers ? OneWorkerUs() : 0;
    if (reference < 0) {
        state.SkipWithError("the one-worker unpack failed");
        return;
    }
    for (auto _ : state) {
        // Deleting some 2,000 files is not part of the unpack, so the clock stands still
        // meanwhile.
        state.PauseTiming();
        ClearFolder(w);
        state.ResumeTiming();
        try {
            LanguagePack_Unpack(w.fd, w.base, w.folder, w.language, w.slots, workers, InstallSink{});
        } catch (...) {
            state.SkipWithError("the unpack failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w.language.table.size()));
    if (workers == kLanguagePackWorkers) {
        Bench_Budget(state, kBudgetFactor * reference);
        state.counters["one_worker_us"] = reference;
    }
}
// Real time is needed because the work is spread over workers, and the CPU time of the calling
// thread would not show what they take.
BENCHMARK(BM_LanguagePackUnpack)->Arg(1)->Arg(kLanguagePackWorkers)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace
