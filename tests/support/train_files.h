// Builds the training family's archive for whole-program runs and tests: menu archive 6 (disc
// file 462 of the synthetic data), section 1 the lesson menu (its clip with the tutors, the menu
// and lesson plates; textures, windows, message tables, texts and the lesson table), and the pad
// presses from the title into the lesson menu; and the lesson battle's pause menu as the user's
// data gives it (through the start-up data list).
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/hud/btl_menu.h"
#include "flash_clip_file.h"
#include "menu/story/training.h"
#include "menu_pack_file.h"
#include "synthetic_data.h"
#include "test_support.h"
#include "title_menu_files.h"

namespace trainfile {
using clipfile::Append;
using clipfile::Bytes;
using menufile::Part;

constexpr int kArchiveFile = 462;  // base file 449 + 13

inline TrainLesson Lesson(uint16_t id, uint8_t pages, uint8_t flags, int32_t first, int32_t voice) {
    TrainLesson r = {};
    r.id = id;
    r.pageNum = pages;
    r.flags = flags;
    r.firstPage = first;
    r.voice = voice;
    return r;
}

// The table block: three offsets, the records (class 0 from 0, class 1 from 13, class 2 from 24),
// the skip list and the no-picture list (count word, ids 16 bytes on).
inline Bytes LessonTable(const std::vector<TrainLesson> &recs, const std::vector<int32_t> &skip = {},
                         const std::vector<int32_t> &noImage = {}) {
    const uint32_t lessonsAt = 16;
    const uint32_t skipAt = lessonsAt + static_cast<uint32_t>(recs.size() * sizeof(TrainLesson));
    const uint32_t noImageAt = skipAt + 16 + static_cast<uint32_t>(skip.size() * 4);
    Bytes b(noImageAt + 16 + noImage.size() * 4, 0);
    const uint32_t head[3] = {lessonsAt, skipAt, noImageAt};
    std::memcpy(b.data(), head, sizeof head);
    if (!recs.empty()) std::memcpy(b.data() + lessonsAt, recs.data(), recs.size() * sizeof(TrainLesson));
    const int32_t n = static_cast<int32_t>(skip.size()), m = static_cast<int32_t>(noImage.size());
    std::memcpy(b.data() + skipAt, &n, 4);
    if (n) std::memcpy(b.data() + skipAt + 16, skip.data(), skip.size() * 4);
    std::memcpy(b.data() + noImageAt, &m, 4);
    if (m) std::memcpy(b.data() + noImageAt + 16, noImage.data(), noImage.size() * 4);
    return b;
}

// Three classes of two lessons each: the first lesson of class 0 reads two pages and ends in its
// own battle (synthetic fighters 4 and 9 on stage 12), the others are read only.
inline std::vector<TrainLesson> Course() {
    std::vector<TrainLesson> recs(38);
    const int first[3] = {0, 13, 24};
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 2; r++)
            recs[first[c] + r] = Lesson(static_cast<uint16_t>(10 + 2 * c + r), 2, r == 1 ? kLessonLastOfClass : 0,
                                        100 + 10 * (2 * c + r), 20 + r);
    TrainLesson &battle = recs[0];
    battle.flags = kLessonOwnBattle | kLessonHandsIndex;
    battle.stage = 12;
    battle.bgm = 3;
    battle.chara[0] = 4;
    battle.chara[1] = 9;
    return recs;
}

inline Bytes LessonClip() {
    std::vector<Part> parts;
    parts.push_back({"mc_bg_cloud", 0, 20, {}, {}, 3});
    parts.push_back({"mc_ss_speace", 0, 80, {}, {}, 0});
    for (int g = 1; g <= 2; g++)
        for (int pose = 0; pose < 2; pose++) {
            const std::string tutor = "mc_tutor_" + std::to_string(g) + "_" + std::to_string(pose);
            parts.push_back({tutor, 20 + 420 * (g - 1), 320, {tutor + "_eye", tutor + "_mouth"}, {}, 0});
        }
    for (int n = 1; n <= 6; n++)
        parts.push_back({"mc_menu_plate_" + std::to_string(n), 120, 60 + 40 * n, {"mc_menu_text_off", "mc_menu_text_on"},
                         menufile::PlateLabels(), 0});
    for (int n = 1; n <= 5; n++)
        parts.push_back({"mc_menu_plate_2_" + std::to_string(n), 160, 90 + 40 * n,
                         {"mc_dammy_text", "mc_icon_training_clear"}, menufile::PlateLabels(), 0});
    for (const char *arrow : {"mc_yajirusi_up", "mc_yajirusi_down", "mc_ss_next_2"})
        parts.push_back({arrow, 460, 120, {}, {}, 2});
    parts.push_back({"mc_title_class", 40, 30, {}, {}, 1});
    return menufile::ScreenClip(parts, {"fl_in_1", "fl_class_in", "fl_class_cancel", "fl_class_menu_in",
                                        "fl_class_menu_out", "fl_class_menu_2", "fl_class_menu_up",
                                        "fl_class_menu_down", "fl_ss_view_in", "fl_ss_view", "fl_ss_view_out",
                                        "fl_clear_in", "fl_clear_in_1", "fl_clear_in_2", "fl_clear_out",
                                        "fl_cancel_1"});
}

// The lesson menu's resource block: 1 clip, 2 background, 3 the clip's textures, 4 the icon
// window's textures, 5 the message window, 6 the icon window, 7 and 8 the message tables, 9 and
// 10 subtitles, 11 the names and question, 12 the page texts, 13 the lesson table.
inline Bytes LessonSection(const Bytes &table) {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(14);
    e[0] = Bytes(4, 0);
    e[1] = LessonClip();
    e[2] = menupack::TexFile({Image{64, 64, menufile::SkyTexel}});
    e[3] = menupack::TexFile(std::vector<Image>(12, grey));
    e[4] = menupack::WordImages(16);
    e[5] = menupack::MessageWindowPack();
    e[6] = menupack::IconWindowPack();
    e[7] = menufile::MenuMessages(64);
    e[8] = menufile::MenuMessages(64);
    e[9] = Bytes(4, 0);
    e[10] = Bytes(4, 0);
    e[11] = menufile::MenuMessages(64);
    e[12] = menufile::MenuMessages(200);
    e[13] = table;
    return menupack::Pack(e);
}

// Menu archive 6: word 1 the packed lesson menu, 2,048-byte aligned.
inline std::string TrainArchive(const Bytes &table) {
    const Bytes menu = menufile::StoredBytePairs(LessonSection(table));
    Bytes arc(64, 0);
    const uint32_t at = static_cast<uint32_t>(arc.size());
    for (int k = 0; k < 4; k++) arc[4 + k] = static_cast<uint8_t>(at >> (8 * k));
    Append(arc, menu);
    arc.resize((arc.size() + 2047) & ~size_t(2047), 0);
    return std::string(arc.begin(), arc.end());
}
inline std::string TrainArchive() { return TrainArchive(LessonTable(Course())); }

// A page picture file: a packed texture file of one 128 x 64 picture.
inline uint32_t PageTexel(int x, int y) { return ((x / 8 + y / 8) & 1) ? 0x80F0D080u : 0x80305070u; }
inline std::string PagePicture() {
    const Bytes b = menufile::StoredBytePairs(menupack::TexFile({menupack::Image{128, 64, PageTexel}}));
    return std::string(b.begin(), b.end());
}

// The archive, and the page pictures of the course's pages (disc file 1026 + page id).
inline void WriteTrainFiles(const std::string &gamedata, void (*write)(const std::string &, const std::string &),
                            const std::string &archive) {
    write(gamedata + "/phnvus1/00461.bin", archive);
    for (int lesson = 0; lesson < 6; lesson++)
        for (int page = 0; page < 2; page++) {
            char name[32];
            std::snprintf(name, sizeof name, "/phnvus1/%05d.bin", 1026 + 100 + 10 * lesson + page - 1);
            write(gamedata + name, PagePicture());
        }
}

// The lesson battle's pause menu (battle mode 5) through the release's start-up data list, beside
// the synthetic set's tables: a disabled heading, "back to the fight", the skill list, the
// lesson's page and "leave the lesson" with the shared confirmation box (a heading, "yes", "no").
// From the menu's opening a press of Up reaches "leave", Cross opens the box on "no", Up and Cross
// take "yes". False when the game program has no such table.
// "Leave" ends the battle with reason 0x100, which names no other menu: the family stays on the
// lessons (id 13 would go to the fighter select, 15 to the main menu).
inline constexpr int kLessonQuitId = 16;
inline bool WriteLessonPauseMenuList(const std::string &releaseDir) {
    const std::string program = releaseDir + "/Zarnoth";
    const u32 tables = Test_ProgramSymbol(program, "gPauseMenus");
    if (!tables) return false;
    const auto menu = [](int count) {
        BtlMenu m{};
        m.count = count;
        m.scale = F32(0x3F800000);  // 1.0
        m.mode = BTL_MENU_MODE_SINGLE;
        m.open = -1;
        return std::string(reinterpret_cast<const char *>(&m), sizeof m);
    };
    const auto items = [](const std::vector<BtlMenuItem> &list) {
        return std::string(reinterpret_cast<const char *>(list.data()), list.size() * sizeof(BtlMenuItem));
    };
    const auto item = [](s16 text, s32 id, s32 type, s32 disabled = 0) {
        BtlMenuItem it{};
        it.text[0] = it.text[1] = text;
        it.id = id;
        it.type = type;
        it.disabled = disabled;
        return it;
    };
    const std::vector<BtlMenuItem> lesson = {item(-1, 0, BTL_MENU_ITEM_VALUE, 1), item(1, 1, BTL_MENU_ITEM_BACK),
                                             item(2, 2, BTL_MENU_ITEM_VALUE), item(3, 3, BTL_MENU_ITEM_VALUE),
                                             item(4, kLessonQuitId, BTL_MENU_ITEM_VALUE)};
    const std::vector<BtlMenuItem> confirm = {item(-2, 0, BTL_MENU_ITEM_VALUE, 1), item(5, 0, BTL_MENU_ITEM_RESULT),
                                              item(6, 0, BTL_MENU_ITEM_BACK)};
    const auto at = [&](size_t offset) { return tables + static_cast<u32>(offset); };
    const std::vector<synth::StartupTable> extra = {
        {at(offsetof(PauseMenuTables, menu) + sizeof(BtlMenu) * kPauseMode5), menu(5)},
        {at(offsetof(PauseMenuTables, mode5)), items(lesson)},
        {at(offsetof(PauseMenuTables, confirm)), menu(3)},
        {at(offsetof(PauseMenuTables, confirmItems)), items(confirm)},
    };
    synth::WriteStartupData(releaseDir, program, synth::kTimeLimits, extra);
    return true;
}
}  // namespace trainfile
