#include "support/test_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "port/gs/video.h"
#include "port/netplay/net_session.h"
#include "support/boot_files.h"
#include "support/snd_bank_file.h"
#include "support/synthetic_data.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace fs = std::filesystem;

void *TestMem_Map(u32 addr, u32 size) {
    static std::map<u32, u32> mapped;
    auto it = mapped.find(addr);
    if (it != mapped.end()) {
        EXPECT_EQ(it->second, size) << "region mapped twice with different sizes";
        return Port_Ptr(addr);
    }
    void *want = Port_Ptr(addr);
    void *p = mmap(want, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != want) {
        ADD_FAILURE() << "cannot map 0x" << std::hex << addr << ": " << strerror(errno);
        return nullptr;
    }
    mapped[addr] = size;
    return p;
}

void TestMem_MapGameRegions() {
    TestMem_Map(kPortHeapBase, kPortHeapSize);
    TestMem_Map(kPortHwRegBase, kPortHwRegSize);
    TestMem_Map(kPortGsRegBase, kPortGsRegSize);
    TestMem_Map(kPortScratchBase, kPortScratchSize);
}

namespace {
// Test programs run in the build folder: an in-process stop (a death test) would leave its report
// there. The tests of the report itself set it back to the working folder they choose.
const bool sCrashReportsAside = [] {
    Port_CrashSetReportPathForTest("/dev/null");
    return true;
}();

// Removes this process's test folders when the whole program passed: a suite run would otherwise
// leave gigabytes behind. A failed program keeps them to look at, as does ZARNOTH_KEEP_TEST_TMP.
struct TempDirSweep : ::testing::EmptyTestEventListener {
    pid_t owner = getpid();
    std::vector<fs::path> made;
    void Sweep() {
        if (getpid() != owner || getenv("ZARNOTH_KEEP_TEST_TMP")) return;
        for (const fs::path &dir : made) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
            // The shared root goes with the last folder in it (rmdir leaves a folder in use).
            rmdir(dir.parent_path().c_str());
        }
    }
    bool passed = false;
    void OnTestProgramEnd(const ::testing::UnitTest &run) override {
        passed = run.Passed();
        if (passed) Sweep();
    }
};
TempDirSweep *gTempDirSweep;

// Background threads a test left running (an upload claiming its sign-in slot) may make a
// folder again after the program end; their own exit hooks, registered later, stop them first.
void SweepAgainAtExit() {
    if (gTempDirSweep && gTempDirSweep->passed) gTempDirSweep->Sweep();
}

// A death test's child ends inside the test (exit), so no program end is reported to it: its own
// folders go when it exits. The parent judges only its status and output, never those folders.
void SweepAtExit() {
    if (gTempDirSweep) gTempDirSweep->Sweep();
}
}  // namespace

std::string Test_TempDir(const std::string &name) {
    const char *root = getenv("ZARNOTH_TEST_TMP");
    // One folder per name: a parameterised test's name ("Case/Row") would leave its parent behind.
    std::string flat = name;
    std::replace(flat.begin(), flat.end(), '/', '-');
    fs::path dir = fs::path(root && *root ? root : "/tmp/zarnoth-test") / (flat + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // Another test program may remove the shared root as it empties: try again.
    std::error_code made;
    for (int attempt = 0; attempt < 5 && !fs::create_directories(dir, made) && !fs::is_directory(dir); attempt++) {
    }
    EXPECT_TRUE(fs::is_directory(dir)) << "cannot make " << dir << ": " << made.message();
    if (!gTempDirSweep || gTempDirSweep->owner != getpid()) {
        // gtest owns listeners it is given; a forked child gets its own.
        gTempDirSweep = new TempDirSweep;
        ::testing::UnitTest::GetInstance()->listeners().Append(gTempDirSweep);
        static bool hooked = false;
        if (!hooked) hooked = atexit(SweepAgainAtExit) == 0;
        // A re-run death test's child (the style may be set only later, in the test's body).
        if (!GTEST_FLAG_GET(internal_run_death_test).empty()) atexit(SweepAtExit);
    }
    gTempDirSweep->made.push_back(dir);
    return dir.string();
}

void Test_SweepTempDirs() {
    if (gTempDirSweep) gTempDirSweep->Sweep();
}

void Test_WriteFile(const std::string &path, const std::string &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << "cannot write " << path;
}

std::string Test_ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool Test_FileExists(const std::string &path) { return fs::exists(path); }

u32 Test_ProgramSymbol(const std::string &exe, const std::string &name) {
    FILE *p = popen(("nm -C " + exe).c_str(), "r");
    if (!p) return 0;
    char line[512];
    u32 addr = 0;
    while (fgets(line, sizeof line, p)) {
        unsigned long long a;
        char type;
        char sym[400];
        if (std::sscanf(line, "%llx %c %399s", &a, &type, sym) == 3 && name == sym) addr = static_cast<u32>(a);
    }
    pclose(p);
    return addr;
}

void Test_WriteBootResources(const std::string &dataRoot) {
    for (const char *entry : {"00001", "00002", "00004"})
        Test_WriteFile(dataRoot + "/phnvus1/" + entry + ".bin", std::string(64, '\0'));
    // File 4, the fighter table: 250 rows of 60 bytes from byte 8; fighter 4 (the test duel's) has
    // one costume model and fighter 9 two, so their models are files 5650 and 5652-5653.
    std::string table(8 + 250 * 60, '\0');
    table[4] = 8;
    table[8 + 4 * 60 + 40] = 1;
    table[8 + 9 * 60 + 40] = 2;
    Test_WriteFile(dataRoot + "/phnvus1/00003.bin", table);
    Test_WriteFile(dataRoot + "/phnvus1/00330.bin", TestBank_Build(TestBank()));
    // The menu phase: the title's archive (file 450), the menu sound bank (file 332) and the
    // loading screen's three packs (files 961..963, empty).
    for (const char *entry : {"00960", "00961", "00962"})
        Test_WriteFile(dataRoot + "/phnvus1/" + entry + ".bin", std::string(2048, '\0'));
    Test_WriteFile(dataRoot + "/phnvus1/00449.bin", std::string(2048, '\0'));
    Test_WriteFile(dataRoot + "/phnvus1/00331.bin", TestBank_Build(TestBank()));
    // The first boot: archive 0 (file 474: the card check's box and six logos) and the card
    // flow's resource file (file 478).
    Test_WriteFile(dataRoot + "/phnvus1/00473.bin", bootfile::BootArchive());
    Test_WriteFile(dataRoot + "/phnvus1/00477.bin", bootfile::CardFlowFile());
}

void Test_WriteBattleFiles(const std::string &dataRoot) {
    const std::string bank = TestBank_Build(TestBank());
    const auto put = [&](const char *partition, int entry, const std::string &bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "/%s/%05d.bin", partition, entry);
        Test_WriteFile(dataRoot + name, bytes);
    };
    const std::string zeros(2048, '\0');
    put("phnvus1", 329, bank);    // common bank 330
    put("phnvus1", 1435, bank);   // stage 12's bank
    for (int entry : {50006, 50011, 50256, 50261}) put("phnvus0", entry, bank);  // voices of 4 and 9, both sets
    put("phnvus1", 1534, zeros);  // stage 12
    put("phnvus1", 5, zeros);     // battle text
    put("phnvus2", 8, zeros);     // portraits: fighter 4 on side 0, fighter 9 on side 1
    put("phnvus2", 19, zeros);
    for (int chara : {4, 9})      // animation packages
        for (int second : {0, 1}) put("phnvus2", chara + (second ? 2000 : 1750), zeros);
    // Models of fighters 4 (5650, damaged 5651) and 9 (5652-5653, damaged 5654-5655).
    for (int entry : {2250, 2251, 2252, 2253, 2254, 2255}) put("phnvus2", entry, zeros);
}

void Test_WriteSyntheticData(const std::string &releaseDir) {
    const std::string program = releaseDir + "/Zarnoth";
    synth::WriteDataSet(releaseDir, fs::exists(program) ? program : "");
}

std::vector<std::string> Test_ChildEnvironment(const std::vector<std::string> &env) {
    std::vector<std::string> environment;
    for (char **e = environ; *e; e++) {
        std::string entry = *e, name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string &x : env) replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced) environment.push_back(entry);
    }
    for (const std::string &x : env)
        if (x.find('=') != std::string::npos) environment.push_back(x);
    return environment;
}

TestRunResult Test_Run(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                       const std::string &cwd, int idleSec) {
    TestRunResult r;
    // Everything the child needs is made before the fork: in a parent with threads, another
    // thread may hold the allocator's lock at that moment, so the child must not allocate.
    std::vector<std::string> environment = Test_ChildEnvironment(env);
    std::vector<char *> envp, args;
    for (std::string &e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open_fds = 2;
    const int guardSec = kTestRunGuardFactor * idleSec;
    time_t deadline = time(nullptr) + guardSec;
    char buf[4096];
    while (open_fds > 0 && time(nullptr) < deadline) {
        if (poll(fds, 2, 1000) <= 0) continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_fds--;
            }
        }
    }
    if (open_fds > 0) {
        kill(pid, SIGKILL);
        r.guarded = true;
        fprintf(stderr, "test run: %s was stopped by the time guard after %d s\n", argv[0].c_str(), guardSec);
    }
    for (auto &f : fds)
        if (f.fd >= 0) close(f.fd);
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
    return r;
}

void Test_ClearSwitches() {
    static constexpr Sw kKept[] = {Sw::FpuNearest, Sw::FpuNoAddHack, Sw::VuNearest, Sw::VuAddHack};
    for (int i = 0; i < kSwitchCount; i++) {
        bool kept = false;
        for (Sw sw : kKept) kept = kept || Port_SwitchIndex(sw) == i;
        if (!kept) unsetenv(kSwitches[i].name);
    }
    Port_EnvResetForTest();
}

void Test_SetSwitches(std::initializer_list<const char *> vars) {
    for (const char *v : vars) {
        const std::string s = v;
        const size_t eq = s.find('=');
        setenv(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str(), 1);
    }
    Port_EnvResetForTest();
}

void Test_SoftGsPictures() {
    Test_ClearSwitches();
    setenv("QOR_GS", "soft", 1);
    setenv("QOR_GS_THREAD", "0", 1);
    setenv("QOR_SETTINGS", "", 1);
    Port_SettingsResetForTest();
    Port_EnvResetForTest();
    Gs_SetDrawOps(nullptr);
    Gs_ResetForTest();
    GsGpu_FrameEndResetForTest();  // a late GPU frame in an earlier test must not skip these
    Port_GsGifChannel(gDmaBuf[gDmaBufIdx], 0, 0);
    gGfx.frame = 1;
}

void Test_StartGpuGs(const char *api) {
    setenv("QOR_SETTINGS", "", 1);
    setenv("QOR_GS", "gpu", 1);
    setenv("QOR_GS_THREAD", "0", 1);
    if (api) setenv("QOR_GPU_API", api, 1);
    setenv("KRV_RENDER_TEST", "1", 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    Gs_ResetForTest();
    GsDraw_ResetForTest();
    GsGpu_StartResetForTest();
    GsGpu_FrameEndResetForTest();
    Gs_SetDrawOps(GsGpu_Ops());
    GsDraw_FrameSkipSet(0);  // a picture test draws every frame, however late the machine runs it
    gPortResim = 0;
}

void Test_ClearDmaRegs() {
    std::memset(Port_Ptr(0x10008000), 0, 0x7000);
    std::memset(Port_Ptr(0x1000E000), 0, 0x100);
}

void Test_ResetGameGraphics() {
    TestMem_MapGameRegions();
    Test_ClearDmaRegs();
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    Fade_ResetForTest();
}

void Test_FillTexBltPacket() {
    std::memset(&gTexBltPacket, 0, sizeof gTexBltPacket);
    gTexBltPacket.tag.d[0] = Dma_Tag(kDmaTagCnt, 2, 0);
    gTexBltPacket.tag.d[1] = Vif_Pair(kVifCodeNop, kVifCodeDirect | 2);
    gTexBltPacket.gif.d[0] = Gif_Tag(1, 1, 0, 1);
    gTexBltPacket.gif.d[1] = kGifAd;
    gTexBltPacket.reg = kGsBitbltbuf;
}

void Test_StartGameGraphics() {
    Test_ResetGameGraphics();
    Gfx_Init();
    Test_FillTexBltPacket();
}

namespace {
// Process lifetime: the common record and table Test_UseFighterTable points the game at.
CommonRes sTableRes;
u8 sTable[8 + 250 * 60];
GAddr sSavedRes;
}  // namespace

void Test_UseFighterTable(std::initializer_list<std::pair<int, int>> costumes) {
    sSavedRes = gCommonRes.addr;
    std::memset(&sTableRes, 0, sizeof sTableRes);
    std::memset(sTable, 0, sizeof sTable);
    sTable[4] = 8;
    for (const auto &[chara, count] : costumes) {
        const u16 n = static_cast<u16>(count);
        std::memcpy(sTable + 8 + chara * 60 + 40, &n, 2);
    }
    sTableRes.data[2] = Port_Addr(sTable);
    sTableRes.size[2] = static_cast<s32>(sizeof sTable);
    gCommonRes.set(&sTableRes);
}

void Test_DropFighterTable() { gCommonRes.addr = sSavedRes; }
