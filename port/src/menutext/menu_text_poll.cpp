// The text module's per-frame step and its workers: the European language art and the main-menu
// item pictures; the entry that hands an item picture to the game's main menu.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "menutext/label_cutter.h"
#include "menutext/menu_label.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/switches.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"

namespace {
enum : int { kItemIdle = 0, kItemRunning = 1, kItemDone = 2 };
constexpr u32 kEntryImageAt = 60;     // texture record: game address of its image
constexpr u32 kPaletteAt = 96;        // the image's 256 colours follow its transfer head
constexpr u32 kPaletteBytes = 256 * 4;
constexpr int kWhyLen = 240;
constexpr const char *kArtLocales[] = {"es", "de", "fr", "it"};

std::atomic<int> sItem{kItemIdle};
unsigned char *sItemPic[2];
std::atomic<bool> sArtStarted{false};
std::atomic<int> sArtBank{0};

const char *DataRoot() {
    const char *root = Port_GetEnv(Sw::Data);
    return root && root[0] ? root : "gamedata";
}

long Ms(std::chrono::steady_clock::time_point t0) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

// Runs `work` on a detached thread, or at once when no thread can be made.
template <class F>
void Detach(F work) {
    try {
        std::thread(work).detach();
    } catch (...) {
        work();
    }
}

void ItemWork() {
    const std::string root = DataRoot();
    MenuLabels_MainItem(root.c_str(), sItemPic);
    sItem.store(kItemDone, std::memory_order_release);
}

void StartItemWorker() {
    int idle = kItemIdle;
    if (sItem.load(std::memory_order_acquire) != kItemIdle ||
        !sItem.compare_exchange_strong(idle, kItemRunning, std::memory_order_acq_rel))
        return;
    Detach(ItemWork);
}

void StartArtWorker() {
    if (sArtStarted.load()) return;
    const char *locale = MenuTranslation_Locale();
    if (!locale) return;  // asked again at the next poll
    sArtStarted = true;
    int bank = 0;
    for (int i = 0; i < 4; i++)
        if (!strcmp(locale, kArtLocales[i])) bank = i + 1;
    if (!bank) return;
    const std::string root = DataRoot();
    char path[1200];
    snprintf(path, sizeof path, "%s/phnqeu1/00005.bin", root.c_str());
    FILE *f = fopen(path, "rb");
    if (!f) return;
    fclose(f);
    sArtBank = bank;
    Detach([root, bank] {
        const auto t0 = std::chrono::steady_clock::now();
        char why[kWhyLen] = {};
        const int r = MenuLabels_Art(root.c_str(), bank, why, kWhyLen);
        if (r >= 0) Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Err, "qor: menu art: %s, %ld ms\n", why, Ms(t0));
        else Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "qor: menu art: not used: %s, %ld ms\n", why, Ms(t0));
    });
}

// Game records come from loaded data: reads and writes stay inside the memory image.
bool InImage(u64 addr, u64 n) {
    if (!addr) return false;
    const u64 end = addr + n;
    auto inside = [&](u64 base, u64 size) { return addr >= base && end <= base + size; };
    const u64 progBase = reinterpret_cast<uintptr_t>(__executable_start);
    const u64 progEnd = reinterpret_cast<uintptr_t>(_end);
    if (inside(progBase, progEnd - progBase)) return true;
    if (inside(kPortHeapBase, kPortHeapSize)) return true;
    return Port_LowArenaBase() && inside(kPortLowBase, Port_LowRegionSize());
}
}  // namespace

void MenuText_Poll() {
    if (MenuText_AwaitingLanguage()) return;
    StartArtWorker();
    StartItemWorker();
    MenuLabels_Poll();  // a finished catalogue build is taken
}

int Port_MainItemLabel(GAddr entry, int lit, GAddr out) {
    StartItemWorker();
    // Mended: the picture is made on its worker while the menu runs; until it is there the menu
    // keeps its own picture instead of the game thread waiting for it.
    if (sItem.load(std::memory_order_acquire) != kItemDone || (lit != 0 && lit != 1) || !sItemPic[lit]) return 0;
    if (!InImage(entry, kEntryImageAt + 4) || !InImage(out, kMlItemPixels)) return 0;
    GAddr image = 0;
    memcpy(&image, Port_Ptr<u8>(entry) + kEntryImageAt, 4);
    if (!InImage(static_cast<u64>(image) + kPaletteAt, kPaletteBytes)) return 0;
    unsigned palette[256];
    memcpy(palette, Port_Ptr<u8>(image) + kPaletteAt, kPaletteBytes);
    MenuLabels_ItemPixels(sItemPic[lit], palette, Port_Ptr<unsigned char>(out));
    return 1;
}

int MenuText_ItemStateForTest() { return sItem.load(); }
void MenuText_PollResetForTest() {
    for (int i = 0; i < 5000 && sItem.load() == kItemRunning; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (unsigned char *&p : sItemPic) {
        free(p);
        p = nullptr;
    }
    sItem = kItemIdle;
    sArtStarted = false;
    sArtBank = 0;
}
