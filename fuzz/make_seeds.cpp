// Writes the seed corpus of every fuzz target: `fuzz_make_seeds <folder>` fills
// <folder>/<target>/ with small inputs made here (never game data), one reader's usual and
// unusual shapes each. The build runs it; tools/fuzz.sh starts each target from them.
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <stb/stb_image_write.h>
#include <zlib.h>

#include "../tests/ai/ai_data_fixture.h"
#include "../tests/support/adx_builder.h"
#include "../tests/support/battle_fakes/ai_data_builder.h"
#include "../tests/support/battle_fakes/char_param_builder.h"
#include "../tests/support/battle_fakes/hud_file_builder.h"
#include "../tests/support/battle_fakes/menu_file_builder.h"
#include "../tests/support/battle_fakes/stage_file_builder.h"
#include "../tests/support/battle_fakes/stage_nav_builder.h"
#include "../tests/support/board_files.h"
#include "../tests/support/boot_files.h"
#include "../tests/support/burst_file.h"
#include "../tests/support/byte_pair_file.h"
#include "../tests/support/btl_obj_files.h"
#include "../tests/support/btl_script_files.h"
#include "../tests/support/chr_tbl_file.h"
#include "../tests/support/eft_arc_file.h"
#include "../tests/support/evo_files.h"
#include "menu/core/menu_grid.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/title/main_menu.h"
#include "sys/dialog.h"
#include "../tests/support/eft_dust_file.h"
#include "../tests/support/eft_streak_file.h"
#include "../tests/support/eft_surf_file.h"
#include "../tests/support/eft_aura_file.h"
#include "../tests/support/eft_glow_file.h"
#include "../tests/support/eft_files.h"
#include "../tests/support/eft_prim_files.h"
#include "../tests/support/eft_ptcl_file.h"
#include "../tests/support/eft_set_file.h"
#include "../tests/support/flash_clip_file.h"
#include "../tests/support/gif_file.h"
#include "../tests/support/language_pack_file.h"
#include "../tests/support/mdl_files.h"
#include "../tests/support/menu_archive_files.h"
#include "../tests/support/menu_pack_file.h"
#include "../tests/support/mpeg2_writer.h"
#include "../tests/support/name_sheet_files.h"
#include "../tests/support/optional_pack_files.h"
#include "../tests/support/option_files.h"
#include "../tests/support/portrait_file.h"
#include "../tests/support/release_archive.h"
#include "../tests/support/stage_ray_blob.h"
#include "../tests/support/texpack_files.h"
#include "../tests/support/title_menu_files.h"
#include "../tests/support/tr_catalog_files.h"
#include "../tests/support/ttf_file.h"
#include "../tests/support/wish_files.h"
#include "../tests/online/route_signer.h"
#include "language_pack_input.h"
#include "optional_packs_input.h"
#include "battle/action/btl_char_param.h"
#include "battle/effect_stage/eft_geyser.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_steam.h"
#include "battle/ai/btl_ai_seq.h"
#include "battle/effect/eft_ribbon.h"
#include "battle/effect/eft_spr_anim.h"
#include "battle/effect/eft_zap.h"
#include "battle/effect_stage/eft_surf.h"
#include "battle/flow/battle.h"
#include "battle/hud/btl_menu.h"
#include "gfx/tex.h"
#include "port/mods/mods.h"
#include "online/profile_codec.h"
#include "online/replay_clip.h"
#include "port/online/replay_clip.h"
#include "port/netplay/net_lobby.h"
#include "menu/hub/port_mko.h"
#include "port/netplay/net_lobby.h"
#include "port/online/ranked.h"
#include "port/online/replay_catalog.h"
#include "port/netplay/net_wire.h"
#include "netplay/net_watch_internal.h"
#include "netplay/net_lobby_wire.h"
#include "netplay/net_relay_internal.h"
#include "port/tagnet/peer_rtc.h"
#include "gs/backend/gs_backend.h"
#include "gs_chain_fuzz.h"
#include "tag_direct_fuzz.h"
#include "tag_kernel_steps.h"
#include "tag_peer_fuzz.h"
#include "tag_pump_rooms.h"
#include "tag_room_input.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/core/startup_list.h"
#include "port/gs/gs_regs.h"
#include "sys/mccard.h"
#include "sys/password.h"

namespace fs = std::filesystem;
using Bytes = std::string;

namespace {
fs::path sOut;
int sWritten;

void Seed(const char *target, const std::string &name, const Bytes &bytes) {
    fs::path dir = sOut / target;
    fs::create_directories(dir);
    Fuzz_WriteFile((dir / name).string(), bytes.data(), bytes.size());
    sWritten++;
}

// A literal with its zero bytes, without the terminator.
template <size_t N>
Bytes Lit(const char (&s)[N]) {
    return Bytes(s, N - 1);
}

void Put(Bytes &s, u64 v, int n) {
    for (int i = 0; i < n; i++) s.push_back(static_cast<char>(v >> (8 * i)));
}
void Put32At(Bytes &s, size_t at, u32 v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}

void Settings() {
    Seed("settings", "plain", "game_speed=150\nvolume= -3\n  late_input=2\nnick=\"Player 1\"\nlanguage=\"en\"\n");
    Seed("settings", "empty", "");
    Seed("settings", "rules", "Game_speed=1\nname = 2\nopen=\"no end\nempty=\"\"\nbig=99999999999\nx=abc\n#c\n");
    Seed("settings", "long-line", std::string(127, ' ') + "tail_value=9\n" + std::string(200, 'a') + "=1\n");
    std::string many;
    for (int i = 0; i < 18; i++) many += "t" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"\n";
    Seed("settings", "many-texts", many);
}

// Stage replacement texts: first byte the count of added stages.
void StageReplacements() {
    Seed("stage_replace", "pairs", std::string(1, '\0') + "5=40, 7 = 0x29 8");
    Seed("stage_replace", "added", std::string(1, '\2') + "99=100,100 = 5, 101=3");
    Seed("stage_replace", "non-stages", std::string(1, '\0') + "35=36,-1=4,037=0x26,4294967301=2");
    std::string many(1, '\0');
    for (int i = 0; i < 20; i++) many += std::to_string(i) + "=" + std::to_string(40 + i) + (i % 2 ? "," : " ");
    Seed("stage_replace", "many", many);
    Seed("stage_replace", "huge", std::string(1, '\0') + "99999999999999999999999=1");
}

// Phrase tables (also read as UTF-16 game texts by the same target).
std::string Fnv(const std::string &text) {
    u64 h = 0xCBF29CE484222325ull;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
    char buf[17];
    snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}
// Tag rooms as the battle configuration reads them: ready rooms offline and online, and rooms with
// one value out of range each.
void TagConfigRooms() {
    Seed("tag_config", "offline-4", TagRoom_Write(TagRoom_Ready(4)));
    TagRoomInput ten = TagRoom_Ready(10);
    for (int a = 0; a < 10; a++) ten.seats[a].team = static_cast<s8>(a < 5 ? 0 : 1);
    Seed("tag_config", "offline-10", TagRoom_Write(ten));
    TagRoomInput online = TagRoom_Ready(6);
    online.network = 1, online.rulesV2 = 1, online.offlineMode = 0, online.rules = 43;
    online.seats[2].hasHealth = 1;
    const s32 health[5] = {2, 123456789, 7, 1000, -5};
    std::memcpy(online.seats[2].health, health, sizeof health);
    online.seats[3].hasItems = 1;
    const u16 items[8] = {351, 350, 1, 65535, 0, 2, 3, 4};
    std::memcpy(online.seats[3].items, items, sizeof items);
    online.seats[4].combat = 51300u | 1u << 18;
    online.seats[5].combat = 401;
    Seed("tag_config", "online-6", TagRoom_Write(online));
    struct Bad {
        const char *name;
        void (*set)(TagRoomInput &);
    };
    const Bad bad[] = {
        {"capacity-11", [](TagRoomInput &r) { r.capacity = 11; }},
        {"team-2", [](TagRoomInput &r) { r.seats[1].team = 2; }},
        {"six-a-side", [](TagRoomInput &r) {
             r.capacity = 7;
             for (int a = 0; a < 7; a++) r.seats[a].team = static_cast<s8>(a == 6);
         }},
        {"seat-9", [](TagRoomInput &r) { r.seat = 9; }},
        {"chara-250", [](TagRoomInput &r) { r.seats[2].chara = 250; }},
        {"stage-256", [](TagRoomInput &r) { r.arenaStage = 256; }},
        {"bgm-negative", [](TagRoomInput &r) { r.arenaBgm = -1; }},
        {"time-5", [](TagRoomInput &r) { r.time = 5; }},
        {"split-screen", [](TagRoomInput &r) { r.offlineMode = 2, r.freeForAll = 1; }},
    };
    for (const Bad &b : bad) {
        TagRoomInput r = TagRoom_Ready(4);
        b.set(r);
        Seed("tag_config", b.name, TagRoom_Write(r));
    }
    Seed("tag_config", "empty", "");
}

// Room options (nine words), actor count, free for all, targets; then slots and chains, then
// steps. Default options, options out of range, and records full of stray actor numbers.
void TagCoopOpts() {
    auto words = [](std::initializer_list<s32> w) {
        Bytes b;
        for (s32 v : w) b.append(reinterpret_cast<const char *>(&v), sizeof v);
        return b;
    };
    const Bytes defaults = words({1, 1, 1, 10, 0, 25, 40, 30, 1});
    const Bytes bad = words({-1, 2, 7, 4, 9, 0, 101, 5, 99});
    const Bytes head = Bytes("\x08\x00", 2) + Bytes("\x01\x00\x03\x02\x05\x04\x07\x06\x09\x08", 10);
    Bytes records(10 * 15 * 4 + 10 * 7 * 4 + 30 + 30, '\x05');
    for (size_t i = 0; i < records.size(); i += 7) records[i] = static_cast<char>(0xF3);
    const Bytes steps = Bytes("\x00\x01\x02\x01\x00\x00\x02\x0b\x00\x03\x7f\x80\x04\x02\x01\x11\xb8"
                              "\x05\x0a\x00\x06\x00\x02\x07\xff\x01",
                              26);
    Seed("tag_coop_opts", "defaults", defaults + head);
    Seed("tag_coop_opts", "out-of-range", bad + head);
    Seed("tag_coop_opts", "stray-actors", defaults + head + records + steps);
    Seed("tag_coop_opts", "empty", "");
}

void ClashSwitch() {
    Seed("clash_switch", "one", "1");
    Seed("clash_switch", "negative", "-42");
    Seed("clash_switch", "hex", "0x10");
    Seed("clash_switch", "trailing", "12x");
    Seed("clash_switch", "too-big", "2147483648");
    Seed("clash_switch", "long", std::string(40, '9'));
    Seed("clash_switch", "blank", "  +7");
}

void TagResultTexts() {
    // Flags (1 English, 2 free-for-all, 4 pending, 8 dedicated menu, 16 no name), winner, actor, name.
    Seed("tag_result_text", "team-2", std::string("\x01\x02\xff", 3));
    Seed("tag_result_text", "named", std::string("\x03\x00\x04", 3) + "Ilse");
    Seed("tag_result_text", "nameless", std::string("\x02\x00\x02", 3));
    Seed("tag_result_text", "format", std::string("\x03\x00\x00", 3) + "%s%n%x%p");
    std::string accents;
    for (int i = 0; i < 70; i++) accents += "\xC3\xA9";
    Seed("tag_result_text", "long-utf8", std::string("\x02\x00\x01", 3) + accents);
    Seed("tag_result_text", "broken-utf8", std::string("\x03\x00\x01", 3) + "ab\xE2\x88\xF0\x9F\x98\x80\x80z");
}

void OverlayTexts() {
    Seed("f1_table", "rows", "# comment\nSettings\tAjustes\tConfigura\xC3\xA7\xC3\xB5""es\r\nCount %d\tCuenta %d\tContagem %d\n"
                             "%s (%d textures)\t%s (%d texturas)\t%s (%d texturas)\nLines\\nand\\ttabs\tL\\n\tL\\t\n");
    Seed("f1_table", "bad-rows", "Two\tcolumns\nBad \\q\tx\ty\n\tno English\tx\nFour\ta\tb\tc\n"
                                 "Count %d\tCuenta %s\tContagem %n\nHealth %d%%\t%d%% salud %\t%d%%\nCut \xC3\tx\ty\n");
    Seed("f1_table", "no-newline", "View: %s\tVista: %s\tVis\xC3\xA3o: %s");
    Seed("f1_table", "empty", "");
}

void PhraseTables() {
    Seed("a11y_table", "phrases", "\xEF\xBB\xBF" + Fnv("Options") + "\tOpciones\r\n" + Fnv("%d wins") + "\t%d gana\n" +
                                      Fnv("Round %d of %d") + "\tRonda %d de %d\n" + Fnv("Options|screen") + "\tMenu\n");
    Seed("a11y_table", "bad-conversions", Fnv("%d wins") + "\t%n gana\n" + Fnv("%s, %s") + "\t%*d %s\n" +
                                              Fnv("Health %d%%") + "\t%d%% salud %\n");
    Seed("a11y_table", "words", "~St.\tCalle\n~Rd\tCamino\n~.\tnothing\n~x\t\n# note\tignored\n");
    Seed("a11y_table", "odd-lines", Fnv("a").substr(0, 15) + "\tshort\nzzzzzzzzzzzzzzzz\tbad hex\n\t\n\n\r\n" +
                                        Fnv("a") + "\t\xC3\xA9\xF0\x9F\x98\x80\xE3");
    Seed("a11y_table", "utf16-text", Lit("\x05\0 \0 \0S\0t\0.\0\n\0R\0d\0\x3D\xD8\x00\xDE\x00\xD8x\0\xFF\xFE"));
}

// The fight-panel feed: byte 0 splits a skill text (UTF-16 units) from 9-byte calls (op, two words).
// The side panels' portraits and face table.
void PanelSeeds() {
    const Bytes figure = portraitfile::RedFigure();
    Seed("panel_portrait", "figure", figure);
    Seed("panel_portrait", "floor", portraitfile::FloorOnly());
    Seed("panel_portrait", "stored", Test_StoredBytePairs(portraitfile::Texture(portraitfile::FigureIndex, portraitfile::BlueBody)));
    Bytes past = figure;
    Put32At(past, 4, static_cast<u32>(figure.size()));
    Seed("panel_portrait", "packed-past-end", past);
    Seed("panel_portrait", "short", figure.substr(0, 300));
    // Two pair codes standing for each other: the stack fills and every later pair is dropped.
    Seed("panel_portrait", "pairs-never-fit", Lit("\0\0\x80\0\x0C\0\0\0\x8F\x11\x11\0\x10\x10\xFF\x92\xEC\0\x01\x10"));
    Seed("faces_txt", "plain", "0 120 140\n4 128 150\r\n255 10 500\n");
    Seed("faces_txt", "out-of-range", "256 1 1\n1 256 1\n1 1 512\n-3 1 1\n2 0 0\n");
    Seed("faces_txt", "junk", Lit("x y z\n\0\n99999999999 1 1\n7  8\n"));
}

// Side-bar images: small PNGs, and a header that claims more than 4096 pixels a side.
void BarsSeeds() {
    auto png = [](int w, int h, int comp) {
        std::vector<u8> px(static_cast<size_t>(w) * h * comp);
        for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<u8>(i * 37);
        Bytes out;
        stbi_write_png_to_func([](void *ctx, void *data, int n) { static_cast<Bytes *>(ctx)->append(static_cast<char *>(data), n); },
                               &out, w, h, comp, px.data(), w * comp);
        return out;
    };
    Seed("bars_png", "trim-rgba", png(34, 72, 4));
    Seed("bars_png", "fill-rgb", png(12, 72, 3));
    Seed("bars_png", "grey", png(8, 8, 1));
    Bytes wide = Lit("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR");
    for (u32 v : {5000u, 1u}) {
        for (int k = 3; k >= 0; k--) wide.push_back(static_cast<char>(v >> (8 * k)));
    }
    wide += Lit("\x08\x06\0\0\0");
    const u32 crc = static_cast<u32>(crc32(0, reinterpret_cast<const Bytef *>(wide.data() + 12), 17));
    for (int k = 3; k >= 0; k--) wide.push_back(static_cast<char>(crc >> (8 * k)));
    Seed("bars_png", "too-wide", wide);
}

void HudFeedSeeds() {
    auto text = [](const std::u16string &t) {
        Bytes b;
        for (char16_t c : t) Put(b, c, 2);
        return b;
    };
    auto call = [](u8 op, u32 p, u32 q) {
        Bytes b(1, static_cast<char>(op));
        Put(b, p, 4);
        Put(b, q, 4);
        return b;
    };
    auto input = [&](const Bytes &skill, const std::vector<Bytes> &calls) {
        Bytes b(1, 0);
        b += skill;
        // The split byte puts the skill text's end at the first call.
        const size_t total = 1 + skill.size();
        Bytes rest;
        for (const Bytes &c : calls) rest += c;
        b += rest;
        b[0] = static_cast<char>(rest.empty() ? 255 : (total - 1) * 255 / (b.size() - 1));
        return b;
    };
    const Bytes skill = text(u"\xFEFF\x01\x01title\n\x01\x01*123Final Beam  \n\x01\x01&abc*123\u3042\u3042\n"
                             u"\x01\x01@end");
    Seed("hud_feed", "skill-and-hits",
         input(skill, {call(0, 3 | 4 << 3, 0), call(0, 3 | 4 << 3, 0), call(0, 5 | 7 << 3, 1), call(6, 0, 0),
                       call(0, 1 | 99 << 3, 1 << 8), call(6, 0, 0)}));
    Seed("hud_feed", "no-terminator", input(text(u"\xFEFF\x01\x01*123" + std::u16string(80, u'x')), {call(6, 0, 0)}));
    Seed("hud_feed", "markers",
         input(Bytes(), {call(2, 0, 0), call(1, 1 | 2 << 2 | 500 << 6, 7), call(1, 1 | 3 << 2 | 500 << 6, 7),
                         call(1, 1 | 4 << 2 | 500 << 6, 7), call(1, 1 | 5 << 2 | 500 << 6, 7),
                         call(1, 1 | 6 << 2 | 500 << 6, 7), call(1, 2 | 2 << 2, 100001), call(6, 0, 0)}));
    Seed("hud_feed", "clip-names", input(Bytes("mc_pay_num_1mc_bg_x"), {call(3, 12, 38 | 1 << 8), call(3, 5, 16),
                                                                       call(4, 0, 0), call(3, 19, 3 | 1 << 8)}));
    Seed("hud_feed", "battle-ends", input(skill, {call(6, 0, 0), call(5, 0, 0), call(6, 0, 0), call(5, 1, 0)}));
}

// Game text tables: u32 words (word 1 the first string's offset), UTF-16 strings with a mark.
void GameTexts() {
    auto table = [](const std::vector<std::u16string> &entries, u32 countWord) {
        Bytes t;
        u32 first = 4 * (static_cast<u32>(entries.size()) + 1);
        t.resize(first);
        for (size_t i = 0; i < entries.size(); i++) {
            Put32At(t, 4 * (i + 1), static_cast<u32>(t.size()));
            std::u16string s = u"\uFEFF" + entries[i];
            for (char16_t c : s) Put(t, c, 2);
            Put(t, 0, 2);
            while (t.size() % 4) t.push_back(0);
        }
        if (countWord) Put32At(t, 4, countWord);
        return t;
    };
    Seed("game_text", "names", table({u"Rook", u"  Vale\n of  Nine ", u"\U0001F600x", u"Mira"}, 0));
    Seed("game_text", "count-word-0x900", table({u"A", u"B"}, 0x900));
    Bytes bad = table({u"One", u"Two"}, 0);
    Put32At(bad, 8, 0x200000);
    Seed("game_text", "bad-offset", bad);
    Seed("game_text", "no-terminator", Lit("\0\0\0\0\x08\0\0\0\xFF\xFE" "A\0B\0"));
}

// The speech reader's records: the input's head places each record (byte k: offset 16 x byte k);
// the input lies at the game heap's end, so its game address is known from its size.
void SpeechReaderSeeds() {
    constexpr u32 kSize = 8192, kBase = kPortHeapBase + kPortHeapSize - kSize;
    Seed("a11y_reader", "zeros", Bytes(kSize, '\0'));
    Bytes b(kSize, '\0');
    auto place = [&](int record, u32 offset) { b[static_cast<size_t>(record)] = static_cast<char>(offset / 16); };
    auto put = [&](u32 offset, s32 v) { memcpy(&b[offset], &v, 4); };
    // The progress record at 0x100 (the main menu's mode), the dialog at 0x900 with a message
    // table at 0xA00, the message window at 0xB00, the main menu at 0xC00; the texts at 0xE00.
    place(0, 0x100);
    put(0x100 + offsetof(ViewProgress, mode), 4);
    place(1, 0x900);
    put(0x900 + offsetof(Dialog, flags), kDialogOpen);
    put(0x900 + offsetof(Dialog, msgTbl), static_cast<s32>(kBase + 0xA00));
    put(0xA00 + 4, 8);
    put(0xA00 + 8, 8);
    const char16_t msg[] = u"\uFEFFSave the game?";
    memcpy(&b[0xA08], msg, sizeof msg);
    place(2, 0xB00);
    put(0xB00 + offsetof(MsgWin, text), 1);
    put(0xB00 + offsetof(MsgWin, box) + offsetof(TextBox, draw) + offsetof(TextBoxDraw, str),
        static_cast<s32>(kBase + 0xA08));
    place(4, 0xC00);
    put(0xC00 + offsetof(MainMenu, itemCount), 12);
    put(0xC00 + offsetof(MainMenu, top), 5);
    put(0xC00 + offsetof(MainMenu, cursor), 8);
    for (int i = 0; i < 12; i++) put(0xC00 + offsetof(MainMenu, items) + 4 * i, i);
    for (int t = 0; t < 4; t++) place(20 + t, 0xE00);
    const char16_t shown[] = u"Round one\nReady?";
    memcpy(&b[0xE00], shown, sizeof shown);
    for (int r : {3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) place(r, 0x1000);
    Seed("a11y_reader", "main-menu-dialog-texts", b);
}

void Pipelines() {
    Seed("pipelines", "plain", "00010c00\n00013c03\n0301f40b\n01d1f000\n");
    Seed("pipelines", "bad-bits", "00008000\n80000000\n08000001\n00000001\n00000001\n");
    Seed("pipelines", "odd", "0x1f\r\n  \t2\n100000001\nffffffff\n3 zz 4\n");
    std::string many;
    for (u32 i = 0; i < 1100; i++) {
        char line[16];
        snprintf(line, sizeof line, "%08x\n", (i << 1) | (i & 1 ? kPipeShadow : 0));
        many += line;
    }
    Seed("pipelines", "full-table", many);
}

// The release service's latest-release reply and the release's signature and version texts.
void UpdateSeeds() {
    const Bytes digest = "sha256:" + Bytes(64, 'a');
    Seed("update_reply", "release",
         "{\"tag_name\":\"v0.1.40.0\",\"html_url\":\"https://releases.example/r\",\"body\":\"Notes\\n<!-- krv-update:es\\nNotas\\n-->\","
         "\"assets\":[{\"name\":\"Zarnoth-linux-x64.zip\",\"size\":70000,\"browser_download_url\":\"https://r/z\","
         "\"digest\":\"" + digest + "\"},{\"name\":\"Zarnoth-linux-x64.zip.sig\",\"size\":129,"
         "\"browser_download_url\":\"https://r/z.sig\"}]}");
    Seed("update_reply", "escapes", "{\"body\":\"\\ud83d\\ude00 \\u00e9 \\ud800 \\\"q\\\" \\u00\"}");
    Seed("update_reply", "cut-escape", "{\"tag_name\":\"v1\\u00");
    Seed("update_reply", "nested", "{\"x\":[[[[{\"a\":[1,2,{\"b\":null}]}]]]],\"tag_name\":\"beta\"}");
    Seed("update_reply", "other-digest",
         "{\"assets\":[{\"name\":\"Zarnoth-linux-x64.zip\",\"size\":5,\"browser_download_url\":\"u\","
         "\"digest\":\"sha512:" + Bytes(64, 'b') + "\"}]}");
    Seed("update_reply", "control-byte", Lit("{\"tag_name\":\"v1\",\x01\"body\":\"x\"}"));
    Seed("update_signature", "signature", "\n  " + Bytes(128, 'A') + "\n");
    Seed("update_signature", "signature-long", Bytes(129, 'f'));
    Seed("update_signature", "version", "0.1.39.6-R1.17");
    Seed("update_signature", "version-legacy", "0.1.39.2");
    Seed("update_signature", "version-bad", "2.0-R1.x");

    // Release archives as the install scans them.
    const relzip::Member program = {"Zarnoth/Zarnoth", "#!/bin/sh\n", 0755};
    Seed("update_archive", "release",
         relzip::Build({{"Zarnoth/", "", 0, false, true}, program, {"Zarnoth/Zarnoth.dat", "data", 0644},
                        {"Zarnoth/lib/libx.so.1", "lib", 04755}, {"Zarnoth/qor_settings.txt", "s"},
                        {"Zarnoth/mods/m/mod.lua", "return {}"}, {"Zarnoth/textures/readme.txt", "r", 0, false, false, true}}));
    Seed("update_archive", "dot-dot", relzip::Build({program, {"Zarnoth/a/../../x", "x"}}));
    Seed("update_archive", "backslash", relzip::Build({program, {"Zarnoth/a\\b", "x"}}));
    Seed("update_archive", "link", relzip::Build({program, {"Zarnoth/lib", "/etc", 0, true}}));
    Seed("update_archive", "no-program", relzip::Build({{"Zarnoth/bin/Zarnoth", "p"}}));
    Seed("update_archive", "outside", relzip::Build({program, {"Other/x", "x"}}));
    Seed("update_archive", "empty", Lit("PK\x05\x06") + Bytes(18, '\0'));

    // The update folder's files: the first byte picks the reader.
    Seed("update_files", "cleanup",
         Lit("\x00") + "update/rollback-00000000000000ab-0001.bak\r\nupdate/../x\n/update/rollback-00000000000000ab-0002.bak\n");
    Seed("update_files", "result", Lit("\x01") + "ok 0.1.39.7\n");
    Seed("update_files", "result-other", Lit("\x01") + "failed\n");
    Seed("update_files", "journal",
         Lit("\x02") + "zarnoth update journal 1\ntransaction 00000000000012ab\nfolder docs\n"
                       "item 0 1 Zarnoth\nitem 1 0 docs/readme.txt\nend\n");
    Seed("update_files", "fonts",
         Lit("\x03") + "menu\tnew.ttf\tMenu\nbattle\tb.ttf" + Bytes(1, '\0') + "menu\tmine.ttf\nmine\tm.ttf\r\n# c\nmine\n");
}

// Route policy documents: odd first bytes make the target sign the rest as a payload.
void RoutePolicySeeds() {
    constexpr uint64_t kNow = 1900000000;
    RouteSigner signer;
    nlohmann::json payload = RoutePayload(kNow);
    Seed("route_policy", "signed-payload", "\x01" + payload.dump());
    payload["active"] = "secondary";
    payload["epoch"] = 9;
    payload["minimum"] = "0.1.40.0-R1";
    payload["require_update"] = true;
    Seed("route_policy", "signed-newer", "\x01" + payload.dump());
    payload["capability"] = 101;
    Seed("route_policy", "signed-bad-capability", "\x01" + payload.dump());
    Seed("route_policy", "envelope", "\x00" + signer.Envelope(RoutePayload(kNow).dump()));
    Seed("route_policy", "envelope-expired", "\x00" + signer.Envelope(RoutePayload(kNow - 90000).dump()));
    Seed("route_policy", "envelope-short-signature", Lit("\0{\"payload\":\"{}\",\"signature\":\"00ff\"}"));
    Seed("route_policy", "not-json", Lit("\0{\"payload\""));
}

// Websocket frame pieces: flag byte, 16-bit length, 16-bit bytes left, then the bytes.
void WsAssemblySeeds() {
    auto piece = [](u8 flags, const Bytes &bytes, u16 left) {
        Bytes s;
        s.push_back(static_cast<char>(flags));
        Put(s, bytes.size(), 2);
        Put(s, left, 2);
        return s + bytes;
    };
    Seed("ws_assembly", "two-messages", piece(0, "hello", 0) + piece(1, "\x01\x02", 0));
    Seed("ws_assembly", "split-frame", piece(1, Bytes(4096, 'a'), 100) + piece(1, Bytes(100, 'b'), 0));
    Seed("ws_assembly", "continued", piece(2, "part one ", 0) + piece(3, "part two", 0) + piece(0, "", 0));
    Bytes big;
    for (int i = 0; i < 5; i++) big += piece(3, Bytes(4000, 'z'), 0);
    Seed("ws_assembly", "too-long", big);
}

// Worker-API socket messages, one a line.
void WorkerEventSeeds() {
    Seed("worker_event", "ready-and-replies",
         "{\"event\":\"krv.ready\",\"body\":{}}\n"
         "{\"event\":\"reply\",\"consumer\":0,\"serial\":1,\"body\":{\"state\":\"waiting\"}}\n"
         "{\"event\":\"reply\",\"consumer\":1,\"serial\":2,\"body\":{\"generation\":\"g\"}}\n"
         "pong\n");
    Seed("worker_event", "signals-and-rooms",
         "{\"event\":\"krv.signal\",\"body\":{\"channel\":\"duel\",\"data\":1}}\n"
         "{\"event\":\"krv.signal\",\"body\":{\"channel\":\"tag\"}}\n"
         "{\"event\":\"krv.room\",\"body\":{\"generation\":\"g\"}}\n"
         "{\"event\":\"krv.closed\",\"body\":{}}\n");
    Seed("worker_event", "malformed",
         "{\"event\":\"reply\",\"consumer\":0,\"serial\":-1,\"body\":{}}\n"
         "{\"event\":\"reply\",\"consumer\":\"0\",\"serial\":\"1\",\"body\":{}}\n"
         "{\"event\":\"reply\",\"consumer\":9,\"serial\":1,\"body\":[]}\n"
         "[1,2]\n{\"event\":\n" + std::string(200, '[') + "\n");
    Seed("worker_event", "update-required",
         "{\"event\":\"reply\",\"consumer\":2,\"serial\":3,\"body\":{\"error\":\"UPDATE_REQUIRED\"}}\n");
}

// Realtime channel frames, one a line (byte 1 first: a binary frame).
void RealtimeSeeds() {
    const std::string topic = "realtime:krv:inbox:00000000-0000-4000-8000-000000000001";
    auto broadcast = [&](const std::string &event, const nlohmann::json &body) {
        return nlohmann::json{{"event", "broadcast"},
                              {"payload", {{"event", event}, {"payload", body}, {"type", "broadcast"}}},
                              {"ref", nullptr},
                              {"topic", topic}}
            .dump();
    };
    std::string joined = nlohmann::json{
        {"event", "phx_reply"},
        {"payload", {{"response", nlohmann::json::object()}, {"status", "ok"}}},
        {"ref", "1"},
        {"topic", topic}}.dump();
    Seed("realtime_message", "signals",
         joined + "\n" + broadcast("krv.signal", {{"channel", "duel"}, {"sdp", "x"}}) + "\n" +
             broadcast("krv.signal", {{"channel", "tag"}}) + "\n" + broadcast("krv.signal", {{"channel", "voice"}}) +
             "\n" + broadcast("krv.signal", {{"channel", "lobby"}}) + "\n");
    Seed("realtime_message", "rooms",
         broadcast("krv.room", {{"room", "ABCDEF"}, {"generation", "11111111-2222-4333-8444-555555555555"}}) + "\n" +
             broadcast("krv.closed", {{"reason", "host left"}}) + "\n" +
             broadcast("krv.other", nlohmann::json::object()));
    Seed("realtime_message", "refused-join",
         "{\"event\":\"phx_reply\",\"payload\":{\"status\":\"error\"},\"ref\":\"1\",\"topic\":\"" + topic + "\"}\n" +
             broadcast("krv.signal", {{"channel", "duel"}}));
    Seed("realtime_message", "malformed",
         "{\"event\":\"broadcast\",\"payload\":[]}\n{\"event\":\"broadcast\",\"payload\":{\"payload\":1}}\n"
         "{\"event\":\"phx_reply\",\"payload\":{},\"ref\":1}\n[]\n" +
             std::string(300, '{') +
             "\n\x01\x02"
             "binary\n");
    Seed("realtime_message", "over-limit",
         broadcast("krv.signal", {{"channel", "duel"}, {"pad", std::string(24600, 'p')}}));
}

// Sign-in answers of a backend project.
void AuthAnswerSeeds() {
    const std::string user = "00000001-0000-4000-8000-000000000001";
    auto answer = [&](const nlohmann::json &expires, const std::string &id) {
        nlohmann::json a{
            {"access_token", "a1"}, {"refresh_token", "r1"}, {"token_type", "bearer"}, {"user", {{"id", id}}}};
        if (!expires.is_null()) a["expires_in"] = expires;
        return a.dump();
    };
    Seed("auth_answer", "whole", answer(3600, user));
    Seed("auth_answer", "short-life", answer(30, user));
    Seed("auth_answer", "expires-text", answer("soon", user));
    Seed("auth_answer", "no-expiry", answer(nullptr, user));
    Seed("auth_answer", "user-37", answer(1000, user + "x"));
    Seed("auth_answer", "error", "{\"error_code\":\"refresh_token_not_found\",\"msg\":\"Invalid Refresh Token\"}");
    Seed("auth_answer", "access-long",
         nlohmann::json{{"access_token", std::string(8193, 'a')}, {"refresh_token", "r"}, {"user", {{"id", user}}}}
             .dump());
}

// Answers of remote calls, one a line, in the target's order of calls.
void RpcReplySeeds() {
    Seed("rpc_reply", "search-and-room",
         "{\"state\":\"waiting\"}\n{\"room\":\"ABCDEF\",\"generation\":\"11111111-2222-4333-8444-555555555555\"}\n"
         "{\"state\":\"left\"}\n{\"state\":\"cancelled\"}\n{\"room\":\"X\",\"generation\":\"g\"}\n{\"ok\":true}\n");
    Seed("rpc_reply", "errors",
         "{\"error\":\"UPDATE_REQUIRED\",\"minimum\":\"0.1.40.0-R1\"}\n{\"error\":\"RATE_LIMITED\"}\n"
         "{\"error\":\"ROUTE_CHANGED\"}\n{\"error\":\"AUTH_REQUIRED\"}\n");
    Seed("rpc_reply", "malformed", "[1]\n{\"room\":1,\"generation\":[]}\nnull\n{\"state\":\n" + std::string(200, '['));
}

// Profile pictures: image files of each kind (byte 1 the kind), thumbnail texts and base64
// pictures (byte 0 the reader, see the target).
void ProfileCodecSeeds() {
    auto write = [](int w, int h, int comp, bool jpeg) {
        std::vector<u8> px(static_cast<size_t>(w) * h * comp);
        for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<u8>(i * 29 + i / 7);
        Bytes out;
        auto sink = [](void *ctx, void *data, int n) { static_cast<Bytes *>(ctx)->append(static_cast<char *>(data), n); };
        if (jpeg) stbi_write_jpg_to_func(sink, &out, w, h, comp, px.data(), 80);
        else stbi_write_png_to_func(sink, &out, w, h, comp, px.data(), w * comp);
        return out;
    };
    std::vector<u8> palette(768);
    for (size_t i = 0; i < palette.size(); i++) palette[i] = static_cast<u8>(i * 7);
    auto file = [](int kind, const Bytes &b) { return std::string{'\0', static_cast<char>(kind)} + b; };
    Seed("profile_codec", "avatar-png", file(0, write(12, 10, 4, false)));
    Seed("profile_codec", "banner-jpeg", file(2, write(24, 8, 3, true)));
    Seed("profile_codec", "auto-png-grey", file(4, write(5, 5, 1, false)));
    Seed("profile_codec", "motion-gif", file(1, GifFlatFrames(6, 4, 3, 2, palette)));
    Seed("profile_codec", "banner-motion-gif", file(3, GifFlatFrames(8, 2, 2, 7, palette)));
    Seed("profile_codec", "fast-gif", file(4, GifFlatFrames(2, 2, 30, 1, palette)));
    std::vector<GifFrameSpec> f(3);
    for (int i = 0; i < 3; i++) f[i].w = f[i].h = 1, f[i].left = i % 2, f[i].indexes = {static_cast<u8>(i)}, f[i].disposal = 3;
    f[0].transparent = 0;
    Seed("profile_codec", "restore-previous-gif", file(1, GifFile(2, 2, palette, f)));
    const u8 thumb[8] = {0xFF, 0xFF, 0x1F, 0xF8, 0x04, 0x21, 0, 0};
    Seed("profile_codec", "thumbnail-banner-motion",
         std::string{'\1', '\3'} + krvonline::profileBase64(std::vector<u8>(64 * 16 * 2, 0x21).data(), 64 * 16 * 2));
    Seed("profile_codec", "thumbnail-short", std::string{'\1', '\1'} + krvonline::profileBase64(thumb, 8));
    Seed("profile_codec", "detail-png", std::string{'\2', '\0'} + write(16, 16, 3, false));
    Seed("profile_codec", "detail-jpeg", std::string{'\2', '\0'} + write(8, 8, 3, true));
    Seed("profile_codec", "atlas-jpeg", std::string{'\2', '\1', 32, 0, 8, 0} + write(32, 8, 3, true));
}

// Replay clips (byte 0 even: a downloaded clip; odd: a frame to write, byte 1 its delay).
void ReplayClipSeeds() {
    std::vector<u8> rgba(krvonline::kClipPixels * 4);
    for (size_t i = 0; i < rgba.size(); i++) rgba[i] = static_cast<u8>(i * 31 / 7);
    krvonline::ClipBegin();
    for (u32 i = 0; i < 9; i++) krvonline::ClipCaptureForTest(Port_QuelmCaptureEpoch(), rgba.data());
    const std::vector<u8> clip = krvonline::finishClip();
    const Bytes written(clip.begin(), clip.end());
    Seed("replay_clip", "clip-9-frames", '\0' + written);
    Seed("replay_clip", "clip-comment", '\0' + written.substr(0, 800) + Lit("\x21\xFE\x01x\0") + written.substr(800));
    std::vector<u8> palette(768, 40);
    std::vector<GifFrameSpec> frames(2);
    for (GifFrameSpec &f : frames) f.w = 128, f.h = 72, f.delayCs = 3, f.indexes.assign(128 * 72, 5);
    Seed("replay_clip", "small-screen", '\0' + GifFile(128, 72, palette, frames));
    Seed("replay_clip", "frame-ramp", Lit("\x01\x03") + Bytes(reinterpret_cast<const char *>(rgba.data()), 600));
    Seed("replay_clip", "frame-flat", Lit("\x01\x04\xA5"));
}

// The replay catalogue's replies (byte 0 the requests, or 0xFF and a raw clip) and downloaded
// pictures through the cache.
void QuelmTubeSeeds() {
    std::vector<u8> rgba(krvonline::kClipPixels * 4);
    for (size_t i = 0; i < rgba.size(); i++) rgba[i] = static_cast<u8>(i * 13 / 5);
    krvonline::ClipBegin();
    for (u32 i = 0; i < 10; i++) krvonline::ClipCaptureForTest(Port_QuelmCaptureEpoch(), rgba.data());
    const std::vector<u8> clip = krvonline::finishClip();
    const std::string gif = krvonline::profileBase64(clip.data(), clip.size());
    Seed("quelm_tube", "raw-clip", '\xFF' + Bytes(clip.begin(), clip.end()));
    std::vector<u8> palette(768, 200);
    std::vector<GifFrameSpec> frames(20);
    for (GifFrameSpec &f : frames) {
        f.w = 128, f.h = 72, f.delayCs = 4;
        f.indexes.assign(128 * 72, 0);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 64; x++) f.indexes[static_cast<size_t>(y) * 128 + x] = 0xFF;
    }
    palette[0] = palette[1] = palette[2] = 0;
    Seed("quelm_tube", "raw-padded-clip", '\xFF' + GifFile(128, 72, palette, frames));
    // Frames over part of the screen, one with a transparent index, each disposal: the image
    // library's reading, which the direct one must match where both read.
    std::vector<GifFrameSpec> parts(4);
    for (int k = 0; k < 4; k++) {
        GifFrameSpec &f = parts[static_cast<size_t>(k)];
        f.w = k ? 40 + 20 * k : 160, f.h = k ? 20 + 10 * k : 90, f.left = 9 * k, f.top = 4 * k;
        f.delayCs = 3 + k, f.transparent = k == 2 ? 7 : -1, f.disposal = k;
        f.indexes.resize(static_cast<size_t>(f.w) * f.h);
        for (size_t i = 0; i < f.indexes.size(); i++) f.indexes[i] = static_cast<u8>(i % 19 == 0 ? 7 : i * (k + 3));
    }
    Seed("quelm_tube", "raw-partial-clip", '\xFF' + GifFile(160, 90, palette, parts));
    Seed("quelm_tube", "list",
         std::string(1, '\x01') +
             "{\"serial\":1,\"body\":{\"replays\":[{\"id\":\"m1\",\"player_a\":\"Ana\\u0007\","
             "\"player_b\":\"Bea\",\"likes\":5000000,\"views\":3,\"liked\":1,\"has_preview\":1},{\"id\":\"\"},"
             "{\"id\":\"" +
             std::string(64, 'x') +
             "\"},7,{\"id\":\"m2\",\"liked\":true}]}}\n+15000\n"
             "{\"serial\":2,\"body\":{\"rows\":[]}}\n+12000\n");
    std::vector<u8> inputs(40 * 12, 127), random(2508, 1);
    random[4 * 624] = 3, random[4 * 624 + 1] = random[4 * 624 + 2] = random[4 * 624 + 3] = 0;
    const std::string record =
        "{\"id\":\"m1\",\"build\":\"0.1.39.6-R3.7\",\"stage\":4,\"frames\":40,"
        "\"fighters\":[[3,0],[31,1]],\"tracks\":[30,40],\"pings\":[4999,5000],\"time\":2,"
        "\"random\":\"" +
        krvonline::profileBase64(random.data(), random.size()) + "\",\"inputs\":\"" +
        krvonline::profileBase64(inputs.data(), inputs.size()) + "\"}";
    Seed("quelm_tube", "fetch",
         std::string(1, '\x03') +
             "{\"serial\":1,\"body\":{\"replays\":[{\"id\":\"m1\",\"player_a\":\"Ana\"}]}}\n"
             "{\"serial\":2,\"body\":" +
             record + "}\nV\nF\n{\"serial\":4,\"body\":{\"id\":\"m1\"}}\nF\n+12000\nC\n");
    Seed("quelm_tube", "like", std::string(1, '\x05') + "{\"serial\":2,\"body\":{}}\nL\n+12000\nP\nL\n");
    Seed("quelm_tube", "previews",
         std::string(1, '\x08') + "{\"serial\":1,\"body\":{\"id\":\"m1\",\"gif\":\"" + gif +
             "\"}}\nS1m2\n+20000\nS1m2\n"
             "{\"serial\":2,\"body\":{\"id\":\"m2\",\"gif\":\"R0lGODlh\"}}\n+333\nS0\nS9m9\n");

    auto media = [](const char *kind, int frames, int side) {
        krvonline::ProfileImageSource s;
        s.kind = kind;
        s.width = s.height = side;
        s.pixels.resize(static_cast<size_t>(frames) * side * side * 4);
        for (size_t i = 0; i < s.pixels.size(); i++) s.pixels[i] = static_cast<u8>(i * 7 / 3);
        s.delays.assign(static_cast<size_t>(frames), 60);
        Sj m = krvonline::encodeProfileImage(s, 0.5f, 0.5f, 1);
        m["id"] = "pic";
        return m.dump();
    };
    Seed("profile_media", "avatar", "{\"serial\":1,\"body\":" + media("avatar", 1, 40) + "}\n");
    Seed("profile_media", "motion", "{\"serial\":1,\"body\":" + media("motion", 3, 24) + "}\n+15000\n");
    Seed("profile_media", "banner", "{\"serial\":1,\"body\":" + media("banner", 1, 20) + "}\nP\n");
    Seed("profile_media", "other-id-and-many",
         "{\"serial\":1,\"body\":{\"id\":\"other\",\"kind\":\"avatar\"}}\nRa\nRb\nRc\n+15000\n"
         "{\"serial\":5,\"body\":{\"id\":\"pic\",\"kind\":\"motion\",\"frames\":[\"AAAA\"],\"delays\":[1]}}\n");
}

// The match watcher's inputs: byte 0 the search (bit 0 ranked, bit 1 second member), then lines
// (see ranked_watch_fuzz.cpp). Commands 1 to 3 are the search's own (leave, queue, TURN).
void RankedWatchSeeds() {
    Seed("ranked_watch", "forfeit",
         std::string(1, '\x01') +
             "F\nS\n{\"serial\":4,\"body\":{\"state\":\"waiting\"}}\nQ\nS\n"
             "{\"serial\":5,\"body\":{\"state\":\"applied\",\"rating\":1485,\"delta\":-15}}\nS\nT\n+2000\nT\n");
    Seed("ranked_watch", "report-and-upload",
         std::string(1, '\x01') +
             "F\nR\n@{\"event\":\"reply\",\"serial\":4,\"body\":{\"state\":\"applied\",\"rating\":1512,\"delta\":12}}\n"
             "+2000\nS\n{\"serial\":5,\"body\":{\"state\":\"applied\",\"rating\":1512,\"delta\":12}}\n"
             "{\"serial\":6,\"body\":{\"state\":\"waiting\"}}\nS\n+45000\nS\n");
    Seed("ranked_watch", "disconnect-review",
         std::string(1, '\x03') +
             "F\nS\nD\nS\n{\"serial\":5,\"body\":{\"state\":\"already_applied\",\"rating\":99999999999,"
             "\"delta\":-250000,\"under_review\":true}}\nS\nT\n");
    Seed("ranked_watch", "quick-rock",
         std::string(1, '\x00') +
             "F\nK\nS\n{\"serial\":4,\"body\":{\"state\":\"applied\",\"stars\":3,\"finder\":\"M\\u0001%n\"}}\nS\n"
             "K\n+3000\nS\n{\"serial\":4,\"body\":{\"state\":\"applied\",\"stars\":8,\"finder\":\"\"}}\n");
    Seed("ranked_watch", "uploads-and-reports",
         std::string(1, '\x00') +
             "U\nU\nU\nU\nU\nM\n+1\nM\n+2000\nS\n{\"serial\":4,\"body\":{\"state\":\"waiting\"}}\n"
             "{\"serial\":5,\"body\":{\"state\":\"mismatch\"}}\n"
             "{\"serial\":6,\"body\":{\"error\":\"BAD_REPLAY_RECORD\"}}\n"
             "{\"serial\":8,\"body\":{\"state\":\"recorded\"}}\nS\nP\n+45000\nS\nP\nS\n+7200000\nS\n");
    const std::string pad = "{\"serial\":4,\"body\":{\"pad\":\"" + std::string(3000, 'x') + "\"}}\n";
    Seed("ranked_watch", "hostile",
         std::string(1, '\x01') + "F\nS\n" + std::string(300, '[') +
             "\nnot json\n[1,2]\n{\"serial\":0}\n{\"serial\":4}\n{\"serial\":4,\"body\":[]}\n"
             "{\"serial\":4,\"body\":{\"state\":\"applied\",\"rating\":1.5,\"delta\":\"x\"}}\n" +
             pad + "{\"serial\":99999999999999999999,\"body\":{}}\nS\nA\nE\nF\nS\n+99999999999\nS\n");
}

// Online rooms: consumer-0 messages of room discovery, consumer-4 replies of the profile pump and
// consumer-3 presence replies, one a line, with the targets' steps between them ("serial" n names
// the n-th command the target sent).
void OnlineRoomSeeds() {
    const std::string g = "0a1b2c3d-0000-4000-8000-00000000c0de";
    const std::string room = "{\"generation\":\"" + g + "\",\"mode\":\"duel\",\"code\":\"KRAAAB\",";
    const std::string two = "\"members\":[{\"peer\":1,\"name\":\"Fuzz\",\"role\":\"player\"},"
                            "{\"peer\":2,\"name\":\"M\",\"role\":\"player\",\"rating\":1500,\"wins\":3,\"losses\":1,"
                            "\"card\":{\"name_color\":4}}]";
    const std::string turn = "{\"event\":\"reply\",\"serial\":4,\"body\":{\"state\":\"ready\",\"hostname\":"
                             "\"turn.loop.test\",\"udp_port\":3478,\"expires_at\":1800003600,\"username\":\"u\","
                             "\"credential\":\"c\"}}\n";
    const std::string signal = "{\"event\":\"krv.signal\",\"body\":{\"generation\":\"" + g +
                               "\",\"from\":2,\"channel\":\"duel\",\"kind\":\"udp\",\"body\":{\"addresses\":"
                               "[\"203.0.113.7:4000\",\"[127.0.0.1]:5000\",\"[::1]:6\",\"peer.example:7\"]}}}\n";
    Seed("room_discovery", "host-meets",
         std::string(1, '\x00') + "{\"event\":\"reply\",\"serial\":2,\"body\":" + room +
             "\"self\":1,\"members\":[{\"peer\":1,\"name\":\"Fuzz\",\"role\":\"player\"}]}}\n" +
             "{\"event\":\"krv.room\",\"body\":" + room + "\"self\":1," + two + "}}\n" + turn + "T\n" + signal +
             "+3500\n+60000\n{\"event\":\"krv.ready\",\"body\":{}}\nC\n{\"event\":\"reply\",\"serial\":9,\"body\":"
             "{\"S\":3,\"T\":1,\"D10\":-1,\"D15\":99999999999,\"D20\":2}}\nE\n");
    Seed("room_discovery", "guest-early-signals",
         std::string(1, '\x01') + signal + signal +
             "{\"event\":\"krv.signal\",\"body\":{\"generation\":\"other\",\"from\":1,\"channel\":\"duel\",\"kind\":"
             "\"udp\",\"body\":{\"addresses\":[\"1.2.3.4:5\"]}}}\n"
             "{\"event\":\"reply\",\"serial\":2,\"body\":" + room + "\"self\":2," + two +
             ",\"udp\":[{\"peer\":1,\"addresses\":[\"198.51.100.1:9\"]},{\"peer\":2}]}}\n" + turn +
             "+2500\nT\n{\"event\":\"reply\",\"serial\":5,\"body\":{\"state\":\"sent\"}}\n");
    Seed("room_discovery", "ranked-queue",
         std::string(1, '\x0A') + "{\"event\":\"reply\",\"serial\":2,\"body\":{\"state\":\"waiting\"}}\n+60000\n"
             "{\"event\":\"krv.room\",\"body\":" + room + "\"self\":2,\"ranked_rock_seed\":77," + two + "}}\n" + turn +
             "T\n+15000\nE\n");
    Seed("room_discovery", "rate-limits",
         std::string(1, '\x01') + "{\"event\":\"reply\",\"serial\":2,\"body\":{\"error\":\"RATE_LIMITED\"}}\n+15000\n"
             "{\"event\":\"reply\",\"serial\":3,\"body\":{\"error\":\"RATE_LIMITED\"}}\n+30000\n"
             "{\"event\":\"reply\",\"serial\":4,\"body\":{\"error\":\"%s%n\\u001b[2J\"}}\n");
    std::string lobby = std::string(1, '\x14') + "{\"event\":\"reply\",\"serial\":2,\"body\":" + room +
                        "\"mode\":\"lobby\",\"self\":1,\"members\":[";
    for (int p = 1; p <= 40; p++)
        lobby += (p > 1 ? "," : "") + std::string("{\"peer\":") + std::to_string(p) + ",\"name\":\"M\"}";
    lobby += "]}}\n";
    for (int p = 2; p <= 40; p += 3)
        lobby += "{\"event\":\"krv.signal\",\"body\":{\"generation\":\"" + g + "\",\"from\":" + std::to_string(p) +
                 ",\"channel\":\"duel\",\"kind\":\"udp\",\"body\":{\"addresses\":[\"203.0.113.1:1\",\"[::2]:2\"]}}}\n";
    Seed("room_discovery", "lobby-beyond-capacity", lobby);
    Seed("room_discovery", "malformed",
         std::string(1, '\x01') + "{\"event\":\"reply\",\"serial\":2}\n{\"event\":\"reply\",\"serial\":2,\"body\":[]}\n"
             "{\"event\":\"krv.room\",\"body\":{\"generation\":7,\"members\":{}}}\n[1,2]\nnot json\n" +
             std::string(300, '[') + "\n+\n+99999999999\nT\n");

    Seed("profile_pump", "card-cycle",
         std::string(1, '\x01') +
             "{\"serial\":1,\"project\":\"https://fuzz.test\",\"body\":{\"name_color\":9,\"background\":-1,"
             "\"decoration\":200,\"name_rgb\":0,\"banner_rgb\":16777216,\"media\":{\"avatar\":"
             "\"0123456789abcdef0123456789abcdef0123\",\"motion\":\"0123456789ABCDEF0123456789abcdef0123\"}}}\n"
             "S\n{\"serial\":2,\"body\":{\"error\":\"RATE\\u0007LIMITED\"}}\n+20000\nG\n+20000\n");
    std::string top = "{\"serial\":2,\"body\":{\"season\":\"S1\",\"updated_at\":\"now\",\"entries\":[";
    for (int i = 0; i < 30; i++)
        top += (i ? "," : "") + std::string("{\"name\":\"P") + std::to_string(i) +
               "\",\"rating\":250000,\"wins\":-1,\"losses\":2,\"zorvanes\":9}";
    top += "]}}\n";
    Seed("profile_pump", "ranked",
         std::string(1, '\x10') + "{\"serial\":1,\"body\":{\"enabled\":true,\"season\":\"S1\",\"rating\":1500,"
             "\"scoring\":\"streak\",\"monthly_reset\":true,\"ranked_rocks\":true,\"zorvanes\":3,\"next_reset_at\":"
             "\"soon\"}}\n" + top + ">\n>\n>\n>\n>\n>\n<\n+600000\n"
             "{\"serial\":4,\"body\":{\"season\":\"S2\",\"entries\":[]}}\n{\"serial\":3,\"body\":{\"season\":\"S2\"}}\n");
    Seed("profile_pump", "nickname",
         std::string(1, '\x04') + "{\"serial\":1,\"body\":{\"state\":\"optional\"}}\nN\n"
             "{\"serial\":2,\"body\":{\"error\":\"NICKNAME_TAKEN\"}}\nN\n{\"serial\":3,\"body\":{\"state\":\"ready\","
             "\"name\":\"Caf\\u00e9\\u0001\"}}\n+45000\n");
    std::string rooms = "{\"serial\":1,\"body\":{\"rooms\":[{\"code\":\"ABCDEF\",\"name\":\"Lobby\",\"occupancy\":1,"
                        "\"capacity\":8,\"kind\":1},{\"code\":\"ABCDE\",\"name\":\"x\",\"occupancy\":1,\"capacity\":8},"
                        "{\"code\":\"ABCDEF\",\"name\":\"Full\",\"occupancy\":8,\"capacity\":8}]}}\n";
    Seed("profile_pump", "directory", std::string(1, '\x20') + rooms + "+12000\n+45000\n");
    Seed("profile_pump", "switch-and-tag",
         std::string(1, '\x3F') + "P\n{\"serial\":1,\"project\":\"https://fuzz.test\",\"body\":{\"name_color\":1}}\n"
             "D{\"members\":[{\"name\":\"Fuzz\",\"card\":{\"name_color\":2}},{\"name\":\"Fuzz\",\"card\":{}}]}\n"
             "+250\nDnot json\n+250\n{\"serial\":0,\"body\":{}}\n{\"serial\":\"1\",\"body\":{}}\n");

    Seed("online_presence", "renewals",
         std::string(1, '\x7F') + "{\"serial\":1,\"body\":{\"online\":5}}\n+300000\n"
             "{\"serial\":2,\"body\":{\"online\":250000}}\n{\"serial\":1,\"body\":{\"online\":9}}\n+1\n+1\n");
    Seed("online_presence", "malformed",
         std::string(1, '\x55') + "{\"serial\":1,\"body\":{\"online\":-1}}\n{\"serial\":1,\"body\":{\"online\":\"5\"}}\n"
             "{\"serial\":1,\"body\":[]}\n{\"serial\":1,\"body\":{\"online\":1},\"pad\":\"" + std::string(1500, 'p') +
             "\"}\n{\"serial\":1,\"body\":{\"online\":2}}\n");
}

// Voice relay traffic: records of a kind byte (bit 0 an audio frame, bits 1-7 its wait in 2 ms
// steps), a 16-bit length and the message.
void VoiceRelaySeeds() {
    auto record = [](u8 kind, const Bytes &msg) {
        Bytes s;
        s.push_back(static_cast<char>(kind));
        Put(s, msg.size(), 2);
        return s + msg;
    };
    auto frame = [](u32 from, u16 seq, const Bytes &payload, int lengthDelta = 0, u32 magic = 0x31565856) {
        Bytes f;
        Put(f, magic, 4);
        Put(f, from, 4);
        Put(f, seq, 2);
        Put(f, static_cast<u16>(payload.size() + lengthDelta), 2);
        Put(f, 0x0003, 2);
        Put(f, 0, 2);
        return f + payload;
    };
    const Bytes hello = "{\"type\":\"hello\",\"self\":5,\"seat\":0,\"host\":true,\"allowRoom\":true,\"peers\":["
                        "{\"id\":7,\"seat\":1,\"team\":1,\"name\":\"Far\"},{\"id\":8,\"seat\":2,\"name\":\"Other\"}]}";
    Seed("voice_relay", "hello-and-frames",
         record(0, hello) + record(1, frame(7, 3, Bytes(40, 'a'))) + record(1, frame(7, 1, Bytes(40, 'b'))) +
             record(1, frame(8, 65535, Bytes(1, 'c'))) + record(1, frame(8, 0, Bytes(512, 'd'))) +
             record(160, frame(7, 4, Bytes(20, 'e'))));
    Seed("voice_relay", "bad-frames",
         record(0, hello) + record(1, frame(7, 1, Bytes(10, 'x'), 1)) + record(1, frame(7, 2, Bytes(10, 'x'), -1)) +
             record(1, frame(7, 3, Bytes(10, 'x'), 0, 0x32565856)) + record(1, frame(9, 4, Bytes(10, 'x'))) +
             record(1, Bytes(16, '\0')) + record(1, frame(7, 5, Bytes(513, 'x'))));
    Seed("voice_relay", "ice-servers",
         record(0, "{\"type\":\"hello\",\"self\":2,\"peers\":[],\"iceServers\":[{\"urls\":[\"turn:t.example:3478\","
                   "\"turns:t.example:5349\",\"stun:s.example\"],\"username\":\"a b\",\"credential\":\"p@ss\"},"
                   "{\"urls\":\"turn:u\",\"username\":\"u\",\"credential\":\"\"},7]}"));
    Bytes ten;
    for (int i = 0; i < 10; i++) ten += Bytes(i ? "," : "") + "{\"id\":" + std::to_string(20 + i) + ",\"seat\":" + std::to_string(i) + "}";
    Seed("voice_relay", "rosters",
         record(0, hello) + record(0, "{\"type\":\"hello\",\"self\":5,\"peers\":[" + ten + "]}") +
             record(0, "{\"type\":\"hello\",\"self\":5,\"peers\":[{\"id\":7,\"seat\":10},{\"id\":5,\"seat\":1},{\"id\":9}]}") +
             record(0, "{\"type\":\"signal\",\"from\":7,\"signal\":{\"type\":\"candidate\",\"candidate\":\"c\",\"mid\":\"0\"}}") +
             record(0, "{\"type\":\"signal\",\"from\":7,\"signal\":{\"type\":\"offer\",\"sdp\":\"v=0\"}}") +
             record(0, "{\"type\":\"hello\",\"self\":-1,\"peers\":[]}") + record(0, "{\"type\":") +
             record(0, Bytes(300, '[')));
}

// Voice chat's WebRTC traffic: records of a kind byte (bit 0 an RTP packet, bit 1 the second
// peer, bit 2 a state flip first), a 16-bit length and the bytes.
void VoiceRtpSeeds() {
    auto record = [](u8 kind, const Bytes &msg) {
        Bytes s;
        s.push_back(static_cast<char>(kind));
        Put(s, msg.size(), 2);
        return s + msg;
    };
    auto rtp = [](u8 first, u8 type, u16 seq, const Bytes &tail) {
        Bytes p;
        p.push_back(static_cast<char>(first));
        p.push_back(static_cast<char>(type));
        p.push_back(static_cast<char>(seq >> 8));
        p.push_back(static_cast<char>(seq));
        p += Bytes("\0\0\x03\xC0\x56\x58\0\x09", 8);
        return p + tail;
    };
    auto signal = [](int from, const Bytes &body) {
        return "{\"type\":\"signal\",\"from\":" + std::to_string(from) + ",\"signal\":" + body + "}";
    };
    Seed("voice_rtp", "packets",
         record(5, rtp(0x80, 111, 1, Bytes(40, 'a'))) + record(1, rtp(0x81, 111, 2, Bytes(4, 'c') + Bytes(20, 'b'))) +
             record(1, rtp(0x90, 0xEF, 3, Bytes("\xBE\xDE\0\x01\x01\x02\x03\x04", 8) + Bytes(40, 'c'))) +
             record(1, rtp(0xA0, 111, 4, Bytes(19, 'd') + Bytes(1, '\x03'))) + record(7, rtp(0x80, 111, 65535, Bytes(512, 'e'))) +
             record(3, rtp(0x80, 111, 0, Bytes(1, 'f'))));
    Seed("voice_rtp", "bad-packets",
         record(1, rtp(0x40, 111, 1, Bytes(20, 'x'))) + record(1, rtp(0x80, 96, 2, Bytes(20, 'x'))) +
             record(1, rtp(0x82, 111, 3, Bytes(3, 'x'))) + record(1, rtp(0xA0, 111, 4, Bytes(20, '\0'))) +
             record(1, rtp(0x90, 111, 5, Bytes("\xBE\xDE\xFF\xFF", 4) + Bytes(20, 'x'))) +
             record(1, rtp(0x90, 111, 6, Bytes("\xBE\xDE\0\x01\0\0\0\0", 8) + Bytes(600, 'x'))) +
             record(1, rtp(0x80, 111, 7, Bytes(513, 'x'))) + record(1, Bytes(11, '\x80')));
    Bytes candidates;
    for (int i = 0; i < 26; i++)
        candidates += record(0, signal(9, "{\"type\":\"candidate\",\"candidate\":\"candidate:" + std::to_string(i) +
                                              " 1 udp 1 127.0.0.1 9 typ host\",\"mid\":\"voice\"}"));
    Seed("voice_rtp", "signals",
         candidates + record(0, signal(9, "{\"type\":\"answer\",\"sdp\":\"v=0\\r\\nm=audio 9 UDP/TLS/RTP/SAVPF 111\\r\\n\"}")) +
             record(0, signal(12, "{\"type\":\"offer\",\"sdp\":\"" + Bytes(14001, 's') + "\"}")) +
             record(0, signal(12, "{\"type\":\"candidate\",\"candidate\":\"" + Bytes(2049, 'c') + "\",\"mid\":\"voice\"}")) +
             record(0, signal(12, "{\"type\":\"candidate\",\"candidate\":\"c\",\"mid\":\"" + Bytes(33, 'm') + "\"}")) +
             record(0, signal(12, "{\"type\":\"offer\",\"sdp\":\"v=0\"}")) + record(0, signal(7, "{\"type\":\"offer\"}")) +
             record(0, "{\"type\":\"hello\",\"self\":4,\"peers\":[{\"id\":12,\"seat\":0},{\"id\":20,\"seat\":9}]}") +
             record(6, rtp(0x80, 111, 9, Bytes(30, 'g'))));
}

// Direct voice's inbox messages (records: kind, 16-bit length, message) and the WAV reader.
void VoiceDirectSeeds() {
    auto record = [](u8 kind, const Bytes &msg) {
        Bytes s;
        s.push_back(static_cast<char>(kind));
        Put(s, msg.size(), 2);
        return s + msg;
    };
    const Bytes room = "00000000-0000-4000-a000-000000000042";
    auto event = [&](int from, const Bytes &kind, const Bytes &body) {
        return "{\"event\":\"krv.signal\",\"body\":{\"generation\":\"" + room + "\",\"from\":" + std::to_string(from) +
               ",\"channel\":\"voice\",\"kind\":\"" + kind + "\",\"body\":" + body + "}}";
    };
    Bytes early;
    for (int i = 0; i < 26; i++)
        early += record(0, event(2, "candidate",
                                 "{\"candidate\":\"candidate:" + std::to_string(i) +
                                     " 1 udp 1 127.0.0.1 9 typ host\",\"mid\":\"voice\",\"revision\":5}"));
    Seed("voice_direct", "revisions",
         early + record(0, event(2, "offer", "{\"sdp\":\"v=0 r3\",\"revision\":3}")) +
             record(0, event(2, "offer", "{\"sdp\":\"v=0 r2\",\"revision\":2}")) +
             record(0, event(2, "offer", "{\"sdp\":\"v=0 r5\",\"revision\":5}")) +
             record(4, event(9, "answer", "{\"sdp\":\"v=0 answer\",\"revision\":1}")) +
             record(0, event(9, "candidate", "{\"candidate\":\"c\",\"mid\":\"voice\",\"revision\":1}")) +
             record(2, event(9, "restart", "{}")) + record(2, event(2, "restart", "{}")));
    Seed("voice_direct", "limits",
         record(0, event(2, "offer", "{\"sdp\":\"" + Bytes(14001, 's') + "\",\"revision\":1}")) +
             record(0, event(2, "offer", "{\"sdp\":\"v=0\",\"revision\":-1}")) +
             record(0, event(2, "candidate", "{\"candidate\":\"" + Bytes(2049, 'c') + "\",\"mid\":\"voice\",\"revision\":1}")) +
             record(0, event(2, "candidate", "{\"candidate\":\"c\",\"mid\":\"" + Bytes(33, 'm') + "\",\"revision\":1}")) +
             record(0, event(7, "offer", "{\"sdp\":\"v=0\",\"revision\":1}")) +
             record(0, "{\"event\":\"krv.signal\",\"body\":{\"generation\":\"other\",\"from\":2,\"channel\":\"voice\"}}") +
             record(0, "{\"event\":\"krv.signal\",\"body\":[1,2]}") + record(0, "{\"event\":\"reply\",\"body\":{") +
             record(0, Bytes(200, '[')));
    Seed("voice_direct", "descriptor",
         record(1, "{\"event\":\"reply\",\"serial\":30001,\"body\":{\"state\":\"waiting\"}}") +
             record(1, "{\"event\":\"krv.room\",\"body\":{\"generation\":\"" + room +
                           "\",\"self\":1,\"members\":[{\"peer\":1,\"name\":\"A\"},{\"peer\":2,\"name\":\"B\"}],"
                           "\"wire\":\"krv-voice-direct-1\"}}") +
             record(1, "{\"event\":\"reply\",\"body\":{\"generation\":\"short\",\"self\":1,\"members\":[],"
                       "\"wire\":\"krv-voice-direct-1\"}}") +
             record(3, "{\"event\":\"reply\",\"body\":{\"generation\":\"" + room +
                           "\",\"self\":2,\"members\":" + Bytes("[{},{},{},{},{},{},{},{},{},{},{}]") +
                           ",\"wire\":\"krv-voice-direct-1\"}}"));

    auto wav = [](int format, int channels, int rate, int bits, const Bytes &samples, size_t claimed) {
        Bytes w = "RIFF";
        Put(w, 36 + samples.size(), 4);
        w += "WAVEfmt ";
        Put(w, 16, 4);
        Put(w, static_cast<uint32_t>(format), 2);
        Put(w, static_cast<uint32_t>(channels), 2);
        Put(w, static_cast<uint32_t>(rate), 4);
        Put(w, static_cast<uint32_t>(rate * channels * bits / 8), 4);
        Put(w, static_cast<uint32_t>(channels * bits / 8), 2);
        Put(w, static_cast<uint32_t>(bits), 2);
        w += "data";
        Put(w, claimed, 4);
        return w + samples;
    };
    Bytes tone;
    for (int i = 0; i < 800; i++) Put(tone, static_cast<uint16_t>(static_cast<int16_t>(8000 * ((i / 10) % 2 ? 1 : -1))), 2);
    Seed("voice_wav", "mono-16k", wav(1, 1, 16000, 16, tone, tone.size()));
    Seed("voice_wav", "stereo-44k", wav(1, 2, 44100, 16, tone, tone.size()));
    Seed("voice_wav", "8-bit-8k", wav(1, 1, 8000, 8, Bytes(400, '\xC0'), 400));
    Seed("voice_wav", "24-bit", wav(1, 1, 48000, 24, Bytes(600, '\x20'), 600));
    Seed("voice_wav", "float", wav(3, 1, 16000, 32, Bytes(400, '\x3F'), 400));
    Seed("voice_wav", "claims-more", wav(1, 1, 16000, 16, tone, 0xFFFFFFF0u));
    Seed("voice_wav", "compressed", wav(2, 1, 16000, 4, Bytes(100, 'x'), 100));
    Seed("voice_wav", "low-rate", wav(1, 8, 1000, 32, Bytes(64, 'y'), 64));
}

// Online identity files.
void IdentityFileSeeds() {
    std::string user = "00000000-0000-4000-8000-000000000001";
    Seed("identity_file", "whole", "{\"refresh_token\":\"r1\",\"user_id\":\"" + user + "\"}");
    Seed("identity_file", "user-35", "{\"refresh_token\":\"r1\",\"user_id\":\"" + user.substr(1) + "\"}");
    Seed("identity_file", "refresh-long", "{\"refresh_token\":\"" + std::string(1025, 'r') + "\"}");
    Seed("identity_file", "numbers", "{\"refresh_token\":1,\"user_id\":[]}");
    Seed("identity_file", "cut", "{\"refresh_token\":\"r");
}

void InputText() {
    Seed("input_text", "script", "0:start,30:cross,31:l1,90:bogus,120:r2");
    Seed("input_text", "script-bad", "12:CROSS,x:up,4294967296:down,7:");
    Seed("input_text", "code-word", "join my room ab12CD now");
    Seed("input_text", "code-long", "code X7Y8Z9A ok\nAAAAAA");
    Seed("input_text", "text-lines", "first word\r\nsecond\tthird   ");
    Seed("input_text", "high-bytes", Lit("caf\xC3\xA9 \x7F\x01\xFF room\0tail"));
    Seed("input_text", "long", std::string(70, '7') + " " + std::string(60, 'q'));
}

// A 32-bit ELF: header, section headers of 40 bytes, then each section's bytes.
struct Section {
    u32 type, flags, addr, size;
    Bytes bytes;
};
Bytes Elf(const std::vector<Section> &sections) {
    Bytes elf(52, '\0');
    memcpy(&elf[0], "\x7F" "ELF", 4);
    Put32At(elf, 32, 52);
    elf[46] = 40;
    elf[48] = static_cast<char>(sections.size());
    elf.resize(52 + 40 * sections.size());
    for (size_t i = 0; i < sections.size(); i++) {
        size_t h = 52 + 40 * i;
        Put32At(elf, h + 4, sections[i].type);
        Put32At(elf, h + 8, sections[i].flags);
        Put32At(elf, h + 12, sections[i].addr);
        Put32At(elf, h + 16, static_cast<u32>(elf.size()));
        Put32At(elf, h + 20, sections[i].size);
        elf += sections[i].bytes;
    }
    return elf;
}

void ProgramElf() {
    Seed("program_elf", "two-sections", Elf({{1, 6, 0x100000, 8, "ABCDEFGH"}, {1, 3, 0x200000, 4, "data"}}));
    Seed("program_elf", "edges", Elf({{1, 2, 0x2FF17D, 3, "xyz"}, {1, 2, 0x2FF17E, 3, "xyz"},
                                      {1, 2, 0xFFFFFF00, 0x200, Bytes(0x200, 'w')}, {8, 3, 0x100000, 16, ""},
                                      {1, 0, 0x100010, 4, "nope"}}));
    Seed("program_elf", "not-elf", "MZ not an ELF file at all");
    Bytes shortHeaders = Elf({{1, 2, 0x100000, 4, "abcd"}});
    shortHeaders[46] = 20;
    Seed("program_elf", "short-headers", shortHeaders);
}

// Region lists of memory snapshots (markers 0 aa and 1 bb, regions between 0x1000 and 0x200000).
void StateLists() {
    Seed("state_list", "markers_first", "0 aa\n1 bb\n1000 20\n2000 100\n");
    Bytes many = "";
    for (int i = 0; i < 64; i++) many += "1000 10\n";
    Seed("state_list", "markers_behind_many", many + "0 aa\n1 bb\n");
    Seed("state_list", "bad_line", "0 aa\n1000 20\nnot a line\n1 bb\n");
    Seed("state_list", "crlf_and_no_end", "0 aa\r\n1 bb\r\n1000 20");
    Seed("state_list", "outside", "0 aa\n1 bb\n1fffff 2\n10 4\n");
}

void StartupList() {
    // Destinations depend on the target binary's own data: the fuzzer finds them by comparison.
    auto list = [](const std::vector<std::array<u32, 4>> &records, u64 hash, u32 count) {
        Bytes s = "QORD";
        Put(s, count, 4);
        Put(s, hash, 8);
        for (const auto &r : records)
            for (u32 v : r) Put(s, v, 4);
        return s;
    };
    const u64 kBasis = 0xCBF29CE484222325ull;
    Seed("startup_list", "empty", list({}, kBasis, 0));
    Seed("startup_list", "records", list({{0x20100000, 0, 2, 4}, {0x20100010, 1, 4, 7}}, 0, 2));
    Seed("startup_list", "bad-source", list({{0x20100000, 2, 0, 4}}, 0, 1));
    Seed("startup_list", "count-past-end", list({{0x20100000, 0, 0, 4}}, 0, 5));
}

void StartupStamp() {
    auto list = [](const std::vector<std::array<u32, 4>> &records, u32 count) {
        Bytes s = "QORD";
        Put(s, count, 4);
        Put(s, 0, 8);
        for (const auto &r : records)
            for (u32 v : r) Put(s, v, 4);
        return s;
    };
    Seed("startup_stamp", "empty", list({}, 0));
    Seed("startup_stamp", "both-sources", list({{0x20100000, 0, 2, 4}, {0x20100010, 1, 4, 7}, {0, 1, 0, 0}}, 3));
    Seed("startup_stamp", "menu-end", list({{0, 1, 4000, 96}}, 1));
    Seed("startup_stamp", "bad-source", list({{0, 2, 0, 0}}, 1));
    Seed("startup_stamp", "long", list({{0, 0, 0, 4}}, 1) + "x");
}

void SetupEvents() {
    Seed("setup_event", "release-run",
         "\x01@step 1 4 Disc image\n@note checking\n@ok verified\n@step 2 4 Game data\n@activity extract\n"
         "@progress 2000000000 4000000000 12500 25000\n@files 3 10\n@note 45% extracted\n@ok 15 files\n"
         "@step 3 4 Native data tables\n@fail\n@stopped INSTALL_FAILED\n@done /r/Zarnoth\n");
    Seed("setup_event", "source-packs",
         "\x3e@step 2 9 Imagen ISO\n@github ABCD-1234\n@package 150\n@package -5\n@skip a\\n   b\n"
         "@step 3 40 x\n@step 33 33 y\n@step 0\n@progress 1 0 1 1\n@progress 1 2 3 4 5\n@bogus\n@\n\n");
    Seed("setup_event", "big-numbers",
         "\x01@step 1 4 A\n@progress 18446744073709551615 18446744073709551615 4294967295 4294967295\n"
         "@progress 18446744073709551616 1 1 1\n@files 4294967296 4294967296\n@note 99999999999999999999%\n");
}

void SelfTestOutput() {
    Seed("selftest_output", "finished", "\x01qor: attract-demo battle\nqor: battle finished\n");
    Seed("selftest_output", "crlf-then-log", "\x01qor: battle finished\r\nqor: sound: closed\n");
    Seed("selftest_output", "crashed-after", "\x00qor: battle finished\nqor: crashed: SIGSEGV\n");
    Seed("selftest_output", "timed-out", "\x02qor: battle finished\n");
    Seed("selftest_output", "blank-lines", "\x0D" "first\nlast\r\n\r\n\n");
    Seed("selftest_output", "empty", Lit("\x01"));
}

void Passwords() {
    Port_Srand(7);
    ChrPassData chr = {42, {10, 20, 30, 40, 50, 60, 70, 80}, 3, 1};
    ChrPass_Encode(&chr);
    Seed("password", "current", std::string(1, '\0') + ChrPass_GetText());
    OldPassChar oc = {42, {100, 200, 300, 400, 500, 565, 1}, 2, 1, 6, 1};
    OldPass_EncodeChar(&oc);
    Seed("password", "old-character", std::string(1, '\0') + OldPass_GetText());
    OldPassShort os = {42, 7, 123400, 2, 1, 6, 1};
    OldPass_EncodeShort(&os);
    Seed("password", "old-short", std::string(1, '\0') + OldPass_GetText());
    Seed("password", "typed-wrong", std::string(1, '\0') + "ABCDEFGHJKLMNPQRSTUVWXYZabcdefgh0!");
    Bytes rec(1, '\1');
    Put(rec, 12345, 4);
    for (s32 v : {300, 512, -1, 1023, 7, 0, 0, 0, 0, 17, 3}) Put(rec, static_cast<u32>(v), 4);
    Seed("password", "record", rec);
    Bytes steps(1, '\2');
    for (std::pair<s32, s32> p : {std::pair<s32, s32>{3, 9}, {250, 6}, {252, 8}, {0, 32}, {224, 32}, {-1, 4}})
        Put(steps, static_cast<u32>(p.first), 4), Put(steps, static_cast<u32>(p.second), 4);
    Seed("password", "bit-steps", steps);
}

Bytes Bpe(u32 decoded, const Bytes &blocks) {
    Bytes s;
    Put(s, decoded, 4);
    Put(s, blocks.size(), 4);
    return s + blocks;
}
Bytes BpeBlock(const Bytes &table, const Bytes &packed) {
    Bytes b = table;
    b.push_back(static_cast<char>(packed.size() >> 8));
    b.push_back(static_cast<char>(packed.size()));
    return b + packed;
}

// A bank file: five header words, a body, a header part whose word at byte 48 leads to the sample
// chunk (maxNumber at +12, an offset per sample, then 8-byte parameters with the loop byte at +6),
// a sequence part. The first byte is the target's mode byte.
Bytes SndBank(u8 mode, u32 bodySize, u32 maxNumber, const std::vector<u32> &loops, u32 seqSize = 8) {
    Bytes f(32, '\0');
    for (u32 i = 0; i < bodySize; i++) f.push_back(static_cast<char>(i * 7));
    u32 hdOfs = static_cast<u32>(f.size());
    Bytes hd(64, '\0');
    Put32At(hd, 48, 64);
    Put32At(hd, 76, maxNumber);
    u32 params = 80 + 4 * (maxNumber + 1);
    hd.resize(params + 8 * (maxNumber + 1), '\0');
    for (u32 l : loops) hd[params + 8 * l + 6] = 1;
    f += hd;
    u32 seqOfs = static_cast<u32>(f.size());
    f += Bytes(seqSize, '\x33');
    Put32At(f, 4, 32);
    Put32At(f, 8, hdOfs);
    Put32At(f, 12, seqOfs);
    Put32At(f, 16, static_cast<u32>(f.size()));
    return Bytes(1, static_cast<char>(mode)) + f;
}

void SoundBanks() {
    Seed("snd_bank", "common", SndBank(0x08, 64, 3, {1}));
    Seed("snd_bank", "battle-later", SndBank(0x02, 256, 20, {0, 19}));
    Seed("snd_bank", "stage", SndBank(0x03, 48, 10, {}));
    Seed("snd_bank", "voice-many-loops", SndBank(0x04, 32, 140, {0, 100, 127, 128, 140}));
    Seed("snd_bank", "menu-empty-body", SndBank(0x09, 0, 0, {0}));
    Bytes big = SndBank(0x05, 16, 2, {});
    Put32At(big, 1 + 48 + 76, 0xFFFFFFFFu);  // maxNumber past every header
    Seed("snd_bank", "huge-max", big);
    Seed("snd_bank", "header-only", Bytes(1, '\0') + Bytes(20, '\0'));
}

void BytePairs() {
    Seed("bpe", "one-pair", Bpe(3, BpeBlock("\xFF" "AB\xFE", "\x80" "C")));
    Seed("bpe", "nested", Bpe(6, BpeBlock(Lit("\xFF\x80\xC6\xC9" "c\0ab\xB5"), "\xC8\xC8")));
    Seed("bpe", "two-blocks", Bpe(4, BpeBlock("\xFF" "pq\xFE", "\x80") + BpeBlock("\xFE\x7F\xFF", "\x80\x80")));
    Seed("bpe", "loop", Bpe(8, BpeBlock(Lit("\xFF\x81x\0\x80y\xFD"), "\x80")));
    Seed("bpe", "short-output", Bpe(1, BpeBlock("\xFF" "AB\xFE", "\x80\x80")));
}

// GS packets laid out from kFuzzGsData, as the targets place them.
struct Gs {
    Bytes mem;
    u32 here() const { return kFuzzGsData + static_cast<u32>(mem.size()); }
    void tag(u32 id, u32 qwc, u32 addr = 0, u32 w2 = 0, u32 w3 = 0) {
        Put(mem, qwc | id << 28, 4);
        Put(mem, addr, 4);
        Put(mem, w2, 4);
        Put(mem, w3, 4);
    }
    void vif(u32 cmd, u32 num = 0, u32 imm = 0) { Put(mem, cmd << 24 | num << 16 | imm, 4); }
    void gifTag(u32 nloop, u32 flg, u32 nreg, u64 regs, bool pre = false, u32 prim = 0) {
        u64 lo = nloop | 1ull << 15 | (pre ? 1ull : 0) << 46 | static_cast<u64>(prim) << 47 |
                 static_cast<u64>(flg) << 58 | static_cast<u64>(nreg) << 60;
        Put(mem, lo, 8);
        Put(mem, regs, 8);
    }
    void ad(u32 reg, u64 value) {
        Put(mem, value, 8);
        Put(mem, reg, 8);
    }
    // DIRECT of n A+D writes: VIF NOP x3, DIRECT, GIF tag, writes; returns its quadwords.
    u32 direct(const std::vector<std::pair<u32, u64>> &w) {
        vif(0);
        vif(0);
        vif(0);
        vif(0x50, 0, static_cast<u32>(w.size()) + 1);
        gifTag(static_cast<u32>(w.size()), 0, 1, 0xE);
        for (const auto &r : w) ad(r.first, r.second);
        return static_cast<u32>(w.size()) + 2;
    }
    // A tag followed by its DIRECT data; returns the tag's address.
    u32 block(u32 id, u32 addr, const std::vector<std::pair<u32, u64>> &w) {
        u32 t = here();
        tag(id, 0, addr);
        u32 q = direct(w);
        Put32At(mem, t - kFuzzGsData, q | id << 28);
        return t;
    }
    void setAddr(u32 tagAddr, u32 addr) { Put32At(mem, tagAddr - kFuzzGsData + 4, addr); }
    Bytes input(u8 flags, u32 start, u16 qwc = 0) const {
        Bytes s;
        s.push_back(static_cast<char>(flags));
        Put(s, start - kFuzzGsData, 2);
        Put(s, qwc, 2);
        return s + mem;
    }
};

const std::vector<std::pair<u32, u64>> kTriangle = {
    {kGsPrim, 3}, {kGsRgbaq, 0x80402010}, {kGsXyz2, 0x100 | 0x100ull << 16}, {kGsXyz2, 0x900 | 0x100ull << 16},
    {kGsXyz2, 0x500 | 0x900ull << 16}};

void GsChains() {
    {  // cnt -> next -> call -> (cnt, ret) -> end
        Gs g;
        u32 t0 = g.block(1, 0, kTriangle);
        u32 t1 = g.block(2, 0, {{kGsRgbaq, 1}});
        u32 call = g.block(5, 0, {{kGsRgbaq, 2}});
        g.setAddr(t1, call);
        g.block(7, 0, {{kGsRgbaq, 3}});
        u32 sub = g.block(1, 0, {{kGsRgbaq, 4}});
        g.block(6, 0, {{kGsRgbaq, 5}});
        g.setAddr(call, sub);
        Seed("gs_vif1_chain", "chain-kinds", g.input(0, t0));
        Seed("gs_vif1_chain", "chain-kinds-twice", g.input(2, t0));
    }
    {  // ref and refe to data elsewhere, with the tag words through the VIF
        Gs g;
        u32 data = g.here();
        u32 q = g.direct(kTriangle);
        u32 t = g.here();
        g.tag(3, q, data);
        g.tag(0, q, data, 0, 0x50000000u | (q - 1));
        Seed("gs_vif1_chain", "ref-refe", g.input(0, t));
        Seed("gs_vif1_chain", "ref-refe-tte", g.input(1, t));
    }
    {  // vertex data and a program for vector unit 1, then an image upload
        Gs g;
        u32 t = g.here();
        g.tag(7, 0);
        u32 start = static_cast<u32>(g.mem.size());
        g.vif(0x01, 0, 0x0101);
        g.vif(0x6C, 2, 0);
        for (int i = 0; i < 8; i++) Put(g.mem, static_cast<u32>(i), 4);
        g.vif(0x4A, 1, 0);
        Put(g.mem, 0x8000033C, 4);
        Put(g.mem, 0x400002FF, 4);
        g.vif(0x14, 0, 0);
        g.vif(0);
        g.vif(0);
        g.vif(0x50, 0, 7);
        g.gifTag(4, 0, 1, 0xE);
        g.ad(kGsBitbltbuf, 0x0001000000000000ull);
        g.ad(kGsTrxpos, 0);
        g.ad(kGsTrxreg, 4 | 1ull << 32);
        g.ad(kGsTrxdir, 0);
        g.gifTag(1, 2, 0, 0);
        Put(g.mem, 0x11223344, 4), Put(g.mem, 0x55667788, 4), Put(g.mem, 0x99AABBCC, 4), Put(g.mem, 0xDDEEFF00, 4);
        while ((g.mem.size() - start) % 16) g.vif(0);
        Put32At(g.mem, t - kFuzzGsData, static_cast<u32>((g.mem.size() - start) / 16) | 7u << 28);
        Seed("gs_vif1_chain", "unpack-mpg-image", g.input(0, t));
    }
    {  // vector unit 1: the 399-instruction program served on the host (or interpreted), a batch
       // of five vertices per continued call
        Gs g;
        u32 t = g.here();
        g.tag(7, 0);
        u32 start = static_cast<u32>(g.mem.size());
        auto mpg = [&](u32 addr, u32 pairs) {
            g.vif(0x4A, pairs & 0xFF, addr);
            for (u32 k = 0; k < pairs; k++) {
                Put(g.mem, 0x8000033C, 4);
                Put(g.mem, addr + k == 0 || addr + k == 21 ? 0x400002FFu : 0x2FFu, 4);
            }
        };
        mpg(0, 256);
        mpg(256, 143);
        g.vif(0x01, 0, 0x0101);
        g.vif(0x03, 0, 100);
        g.vif(0x02, 0, 200);
        g.vif(0x14, 0, 0);
        for (int call = 0; call < 3; call++) {
            g.vif(0x6C, 18, 0x8000);
            g.gifTag(1, 0, 1, 0xE);
            g.ad(kGsTest_1, 0);
            g.gifTag(5, 0, 3, 0x512, true, 4);
            for (u32 v = 0; v < 15; v++) Put(g.mem, 0x3F800000u, 4), Put(g.mem, v, 4), Put(g.mem, 0, 4), Put(g.mem, 0, 4);
            g.vif(0x17);
        }
        while ((g.mem.size() - start) % 16) g.vif(0);
        Put32At(g.mem, t - kFuzzGsData, static_cast<u32>((g.mem.size() - start) / 16) | 7u << 28);
        Seed("gs_vif1_chain", "vu-program4-draws", g.input(8, t));
        Seed("gs_vif1_chain", "vu-program4-interpreted", g.input(4 | 8, t));
    }
    {  // vector unit 1 interpreted: a divide, a clip, a loop and an XGKICK of the unpacked packet,
       // after the unpack forms with mask, mode and a filling cycle
        Gs g;
        u32 t = g.here();
        g.tag(7, 0);
        u32 start = static_cast<u32>(g.mem.size());
        const u32 prog[][2] = {
            {0x10000000u | 3u << 16 | 3u, 0x2FF},                    // IADDIU vi3 = 3
            {0x80000000u | 3u << 21 | 3u << 23 | 1u << 16 | 0x3BC, 0x2FF},  // DIV q = vf0w / vf1w
            {0x8000033C, 0x3C | 3 | 7u << 6 | 1u << 11 | 1u << 16 | 15u << 21},  // CLIP vf1, vf1
            {0x24000000u | 0x3F, 0x2FF},                              // FCAND vi1, 0x3F
            {0x12000000u | 3u << 16 | 3u << 11 | 1u, 0x2FF},         // ISUBIU vi3 = vi3 - 1
            {0x52000000u | 3u << 16 | static_cast<u32>(-2 & 0x7FF), 0x2FF},  // IBNE vi3, vi0, -2
            {0x8000033C, 0x2FF},
            {0x80000000u | 0x6FC, 0x400002FF},                        // XGKICK vi0, end
            {0x8000033C, 0x2FF},
            {0x8000033C, 0x400002FF},                                 // a continued call ends here
            {0x8000033C, 0x2FF},
        };
        g.vif(0x4A, 11, 0);
        for (const auto &p : prog) Put(g.mem, p[0], 4), Put(g.mem, p[1], 4);
        g.vif(0x20);
        Put(g.mem, 0x1B6C5A44, 4);  // STMASK
        g.vif(0x30);
        for (u32 k = 0; k < 4; k++) Put(g.mem, 100 + k, 4);  // STROW
        g.vif(0x31);
        for (u32 k = 0; k < 4; k++) Put(g.mem, 200 + k, 4);  // STCOL
        g.vif(0x05, 0, 1);          // STMOD offset
        g.vif(0x01, 0, 0x0401);     // STCYCL CL 1, WL 4
        g.vif(0x7D, 8, 40);         // masked V4-16, 2 vectors read
        for (u32 k = 0; k < 4; k++) Put(g.mem, 0x80017FFFu + k, 4);
        g.vif(0x6F, 3, 50 | 0x4000);  // V4-5
        Put(g.mem, 0xFC1F83E0u, 4), Put(g.mem, 0x00007C1Fu, 4);
        g.vif(0x62, 5, 60);         // S-8
        Put(g.mem, 0x04030201u, 4), Put(g.mem, 0x05u, 4);
        g.vif(0x05, 0, 0);
        g.vif(0x01, 0, 0x0101);
        g.vif(0x6C, 3, 0);          // the GIF packet XGKICK sends
        g.gifTag(2, 0, 1, 0xE);
        g.ad(kGsRgbaq, 0x80808080);
        g.ad(kGsPrim, 3);
        g.vif(0x14, 0, 0);
        g.vif(0x15, 0, 0);
        g.vif(0x17);
        while ((g.mem.size() - start) % 16) g.vif(0);
        Put32At(g.mem, t - kFuzzGsData, static_cast<u32>((g.mem.size() - start) / 16) | 7u << 28);
        Seed("gs_vif1_chain", "vu-interpreter-kick", g.input(0, t));
    }
    {  // GIF channel: a plain packet, and a chain
        Gs g;
        g.gifTag(5, 0, 1, 0xE);
        for (const auto &r : kTriangle) g.ad(r.first, r.second);
        g.gifTag(1, 1, 2, 0x51);
        Put(g.mem, 0x80808080, 8);
        Put(g.mem, 0x100 | 0x100ull << 16, 8);
        Seed("gs_gif_channel", "plain", g.input(0, kFuzzGsData, static_cast<u16>(g.mem.size() / 16)));
        Gs c;
        u32 t = c.here();
        c.tag(1, 2);
        c.gifTag(1, 0, 1, 0xE);
        c.ad(kGsRgbaq, 1);
        u32 data = c.here() + 32;
        c.tag(3, 2, data);
        c.tag(7, 0);
        c.gifTag(1, 0, 1, 0xE);
        c.ad(kGsRgbaq, 2);
        Seed("gs_gif_channel", "chain", c.input(1, t));
    }
}

// Draw-layer packets: frame set-up, plain and textured primitives, markers, a frame-buffer upload
// and a draw that samples another frame buffer, each sent as one GIF transfer.
void GsDraws() {
    using W = std::vector<std::pair<u32, u64>>;
    const W setup = {{kGsFrame_1, 8ull << 16}, {kGsZbuf_1, 0x100 | 1ull << 24 | 1ull << 32},
                     {kGsScissor_1, 511 | 447ull << 48}, {kGsXyoffset_1, 0}, {kGsTest_1, 0}};
    auto packet = [](Gs &g, const W &w) {
        g.gifTag(static_cast<u32>(w.size()), 0, 1, 0xE);
        for (const auto &r : w) g.ad(r.first, r.second);
    };
    auto image = [](Gs &g, u32 dbp, u32 dbw, u32 psm, u32 y, u32 w, u32 h, u32 fill) {
        g.gifTag(4, 0, 1, 0xE);
        g.ad(kGsBitbltbuf, static_cast<u64>(dbp) << 32 | static_cast<u64>(dbw) << 48 | static_cast<u64>(psm) << 56);
        g.ad(kGsTrxpos, static_cast<u64>(y) << 48);
        g.ad(kGsTrxreg, w | static_cast<u64>(h) << 32);
        g.ad(kGsTrxdir, 0);
        u32 qwc = (w * h * 4 + 15) / 16;
        g.gifTag(qwc, 2, 0, 0);
        for (u32 i = 0; i < qwc * 4; i++) Put(g.mem, fill + i, 4);
    };
    auto send = [](const char *name, const Gs &g, u8 flags) {
        Seed("gs_draw", name, g.input(flags, kFuzzGsData, static_cast<u16>(g.mem.size() / 16)));
    };
    {
        Gs g;
        packet(g, setup);
        packet(g, {{kGsMarker, 0x40000005}, {kGsMarker, 384 + 3}, {kGsMarker, 16}, {kGsMarker, 112},
                   {kGsPrim, 6}, {kGsRgbaq, 0x80808080}, {kGsXyz2, 0xA0 | 0x140ull << 16},
                   {kGsXyz2, 0x1E0 | 0x280ull << 16}, {kGsXyz2, 0xA0 | 0x140ull << 16},
                   {kGsXyz2, 0x1E0 | 0x280ull << 16}, {kGsMarker, 1}, {kGsMarker, 113}, {kGsMarker, 0x53000000 | 77},
                   {kGsTest_1, 1ull << 14 | 1ull << 15}, {kGsPrim, 3 | 8 | 0x40}, {kGsAlpha_1, 0x44},
                   {kGsXyz2, 0x100}, {kGsXyz2, 0x900}, {kGsXyz2, 0x500 | 0x900ull << 16}});
        for (const auto &r : kTriangle) packet(g, {r});
        send("sprites", g, 8);
        send("sprites-no-pipelines", g, 2 | 8);
    }
    {
        Gs g;
        packet(g, setup);
        image(g, 0x3000, 1, 0, 0, 16, 16, 0x80102030);
        image(g, 0x3400, 1, 0, 0, 16, 16, 0x80405060);
        image(g, 0x3800, 2, 0x13, 0, 16, 16, 0x03020100);
        packet(g, {{kGsTex0_1, 0x3000 | 1ull << 14 | 4ull << 26 | 4ull << 30}, {kGsPrim, 6 | 0x10 | 0x100},
                   {kGsUv, 0}, {kGsXyz2, 0}, {kGsUv, 256 | 256ull << 16}, {kGsXyz2, 0x100 | 0x100ull << 16},
                   {kGsTex0_1, 0x3800 | 2ull << 14 | 0x13ull << 20 | 4ull << 26 | 4ull << 30 | 0x3400ull << 37},
                   {kGsPrim, 6 | 0x10}, {kGsSt, 0}, {kGsRgbaq, 0x3F80000080808080}, {kGsXyz2, 0},
                   {kGsSt, 0x3F8000003F800000}, {kGsXyz2, 0x100 | 0x100ull << 16}});
        send("textured", g, 8);
        send("textured-no-slots", g, 4 | 8);
    }
    {
        Gs g;
        packet(g, setup);
        image(g, 0, 8, 0, 448, 16, 2, 0x11223344);
        image(g, 0, 8, 0, 0, 16, 2, 0x55667788);
        packet(g, {{kGsFrame_1, 64 | 8ull << 16}, {kGsPrim, 6}, {kGsXyz2, 0}, {kGsXyz2, 0x100 | 0x100ull << 16},
                   {kGsFrame_1, 8ull << 16}, {kGsTex0_1, 64 * 32 | 8ull << 14 | 9ull << 26 | 9ull << 30},
                   {kGsAlpha_1, 0x68}, {kGsTex1_1, 1ull << 5}, {kGsClamp_1, 2 | 2 << 2},
                   {kGsPrim, 6 | 0x10 | 0x40 | 0x100}, {kGsUv, 0}, {kGsXyz2, 0}, {kGsUv, 256 | 256ull << 16},
                   {kGsXyz2, 0x100 | 0x100ull << 16}, {kGsMarker, 32}, {kGsFrame_1, 368 | 8ull << 16},
                   {kGsXyz2, 0}, {kGsXyz2, 0x100 | 0x100ull << 16}, {kGsMarker, 33}});
        send("frame-buffers", g, 8);
        send("frame-buffers-snapshot-shown", g, 24);
    }
}

void ExtrasLists() {
    Seed("extras_lists", "both", Lit("a.adx|Song A\nb.mp3 | B  \n# note\nmissing.wav|Gone\n\0x.unk|Stage X\n"
                                     "y.unk|Y\n"));
    Seed("extras_lists", "unsafe", Lit("../a.adx|Up\n/etc/passwd|Abs\nsub/../a.adx|In\n\0../outside.unk|Out\n"));
    Seed("extras_lists", "songs-only", "Song_One.wav|One\nc.flac|\n|empty\nno bar\n");
}

void FilePaths() {
    for (const char *name : {"A.BIN;1", "sub\\b.bin", "C.BIN", "\\DISC\\..\\..\\SECRET.BIN", "..\\OUT.BIN",
                             "phnvus0/00001.bin", "TOP.BIN", "mods/disc/DATA/C.BIN"})
        Seed("file_paths", std::to_string(sWritten), name);
}

// A disc image from its volume descriptor on (the target puts the 16 system sectors before it):
// a root with a file in two records, a subdirectory with a versioned name and a loop back to
// the root. Sector numbers count from the image's start.
void IsoImages() {
    constexpr size_t kSector = 2048, kBase = 16;
    auto record = [](Bytes &s, size_t at, const Bytes &name, u32 extent, u32 length, bool dir) {
        size_t n = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
        s[at] = static_cast<char>(n);
        Put32At(s, at + 2, extent);
        Put32At(s, at + 10, length);
        s[at + 25] = dir ? 2 : 0;
        s[at + 32] = static_cast<char>(name.size());
        memcpy(&s[at + 33], name.data(), name.size());
        return at + n;
    };
    Bytes img(6 * kSector, '\0');
    img[0] = 1;
    memcpy(&img[1], "CD001", 5);
    Put32At(img, 158, 18);
    Put32At(img, 166, kSector);
    size_t at = (18 - kBase) * kSector;
    at = record(img, at, Lit("\0"), 18, kSector, true);
    at = record(img, at, Lit("\1"), 18, kSector, true);
    at = record(img, at, "BIN", 19, kSector, true);
    at = record(img, at, "BIG.BIN;1", 20, 3000, false);
    at = record(img, at, "BIG.BIN;1", 22, 100, false);
    record(img, at, "NAME.;1", 21, 10, false);
    at = (19 - kBase) * kSector;
    at = record(img, at, Lit("\0"), 19, kSector, true);
    at = record(img, at, Lit("\1"), 18, kSector, true);
    at = record(img, at, "KLXP.BIN;1", 21, 5, false);
    at = record(img, at, "..", 21, 5, false);
    record(img, at, "UP", 18, kSector, true);
    Seed("iso", "tree", img);
    Bytes notIso = img;
    memcpy(&notIso[1], "CD002", 5);
    Seed("iso", "not-iso", notIso);
}
// The partition index: a head, then records of partitions 0-3 (0, size, count twice, the name
// area, the sector counts). The first 13 bytes choose the partition, count and archive size.
void DiscIndex() {
    Bytes index = "index head";
    const std::vector<u16> sectors[4] = {{1, 2, 1}, {1}, {3, 1}, {2}};
    for (int p = 0; p < 4; p++) {
        size_t r = index.size();
        u32 n = static_cast<u32>(sectors[p].size());
        Put32At(index, r, 0);
        Put32At(index, r + 4, 282 + 2 * n);
        Put32At(index, r + 8, n);
        Put32At(index, r + 12, n);
        index.resize(r + 282);
        Bytes name = "phnvus" + std::to_string(p) + ".afs";
        memcpy(&index[r + 16], name.c_str(), name.size() + 1);
        for (u16 s : sectors[p]) Put(index, s, 2);
    }
    auto head = [](int part, u32 count, u64 archive) {
        Bytes h(1, static_cast<char>(part));
        Put(h, count, 4);
        Put(h, archive, 8);
        return h;
    };
    Seed("disc_index", "partition-0", head(0, 3, 4 * 2048) + index);
    Seed("disc_index", "last-entry-cut", head(3, 1, 2 * 2048 - 2047) + index);
    Seed("disc_index", "truncated", head(2, 2, 3 * 2048) + index);
    Seed("disc_index", "wrong-count", head(1, 2, 2048) + index);
}

// Language packs over the target's small table: byte 0 the language (bit 0 English) and the
// unpack bit, then the pack: a few files listed, none, all, one padded to the slack's limit, a
// corrupt stream under a right entry, entries out of order and a short header.
void LanguagePacks() {
    auto pack = [](bool english, std::vector<size_t> files, size_t padding = 0) {
        packfile::Spec spec;
        spec.english = english;
        spec.files = packfuzz::kFiles;
        for (size_t i : files) spec.entries.push_back({static_cast<u32>(i), packfuzz::FileBytes(i), padding});
        return packfile::Build(spec);
    };
    auto seed = [](const char *name, u8 flags, const Bytes &bytes) {
        Seed("language_pack", name, Bytes(1, static_cast<char>(flags)) + bytes);
    };
    const u8 en = packfuzz::kEnglish, unpack = packfuzz::kUnpack;
    seed("en-three", en | unpack, pack(true, {1, 5, 12}));
    seed("es-none", unpack, pack(false, {}));
    seed("en-all-read", en, pack(true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    seed("es-padded", unpack, pack(false, {3, 4}, 100));
    Bytes corrupt = pack(true, {2, 7});
    corrupt[24 + 2 * 24 + 3] ^= 0x5a;
    seed("en-corrupt", en | unpack, corrupt);
    Bytes order = pack(false, {6, 9});
    packfile::Put32(order, packfile::EntryAt(1) + packfile::kFile, 6);
    seed("es-repeated-index", unpack, order);
    seed("en-short-header", en, pack(true, {}).substr(0, 20));
    seed("es-english-magic", unpack, pack(true, {1}));
}

// The optional packs' archives over the target's tables: a texture archive that passes and ones
// with a link, a pipe, an encrypted member, a ".png" and a name leaving the top folder; the
// Portuguese archive plain and in its pack file, with a link, a file under "gamedata/" and a header
// one byte short.
void OptionalPacks() {
    using relzip::Member;
    auto seed = [](const char *name, u8 flags, const Bytes &bytes) {
        Seed("optional_packs", name, Bytes(1, static_cast<char>(flags)) + bytes);
    };
    const u8 roda = optfuzz::kRoda, container = optfuzz::kContainer, extract = optfuzz::kExtract;
    std::vector<Member> textures = optpack::TextureMembers();
    seed("textures", extract, relzip::Build(textures));
    auto spoilt = [&](size_t at, Member m) {
        std::vector<Member> all = textures;
        all[at] = m;
        return relzip::Build(all);
    };
    const std::string top = optpack::kTop;
    seed("textures-link", 0, spoilt(2, {top + "/chr/b.dds", "../../x", 0, true}));
    Member pipe = textures[3];
    pipe.fileType = S_IFIFO;
    seed("textures-pipe", 0, spoilt(3, pipe));
    Member locked = textures[1];
    locked.encrypted = true;
    seed("textures-encrypted", extract, spoilt(1, locked));
    seed("textures-png", 0, spoilt(1, {top + "/chr/a.png", std::string(300, 'a')}));
    seed("textures-dot-dot", 0, spoilt(1, {top + "/../a.dds", std::string(300, 'a')}));

    std::vector<Member> members = optpack::RodaMembers();
    const Bytes zip = relzip::Build(members);
    seed("roda-plain", roda | extract, zip);
    seed("roda-pack", roda | container | extract, optpack::RodaPack(zip));
    seed("roda-short-length", roda | container, optpack::RodaPack(zip, static_cast<std::int64_t>(zip.size()) - 1));
    std::vector<Member> link = members;
    link.push_back({"RODA/fonts/c.ttf", "/etc/passwd", 0, true});
    seed("roda-link", roda, relzip::Build(link));
    std::vector<Member> gamedata = members;
    gamedata.push_back({"gamedata/a", "x"});
    seed("roda-gamedata", roda | container, optpack::RodaPack(relzip::Build(gamedata)));
}

void ZipPaths() {
    const char *paths[] = {"a/b/c.png", "textures/", "a\\b", "a/../b", "/abs", "c:/x", "./a", "a//b"};
    int i = 0;
    for (const char *p : paths) Seed("zip_path", "path-" + std::to_string(i++), Bytes(1, '\1') + p);
}

// ADX files: mono and stereo, looping (both header versions) and not, truncated, with pans.
void AdxFiles() {
    Bytes ramp = AdxFrame(0, {1}) + AdxFrame(1, {-1});
    AdxSpec mono;
    Seed("adx", "mono", AdxBuild(mono, ramp));
    AdxSpec loop3 = mono;
    loop3.loopOn = 1, loop3.loopStart = 32, loop3.loopEnd = 64, loop3.cutoff = 500;
    Seed("adx", "loop-v3", AdxBuild(loop3, ramp));
    AdxSpec loop4 = loop3;
    loop4.version = 4;
    loop4.loopStart = 0;
    Seed("adx", "loop-v4", AdxBuild(loop4, ramp));
    AdxSpec stereo = mono;
    stereo.channels = 2;
    stereo.total = 96;
    stereo.rate = 22050;
    Bytes frames;
    for (int b = 0; b < 3; b++) frames += AdxFrame(static_cast<uint16_t>(b * 40), {7, -8, 3}) + AdxFrame(5, {-1, 2});
    Bytes panned = AdxBuild(stereo, frames);
    panned[61] = 31, panned[62] = 3, panned[63] = 1;
    Seed("adx", "stereo", panned);
    AdxSpec cut = mono;
    cut.total = 4000;
    cut.rate = 96000;
    Seed("adx", "truncated", AdxBuild(cut, ramp + Bytes(7, 'x')));
    Seed("adx", "disc-path", "gamedata/phnvus1/00338.bin");
}

// Effect banks as the driver reads them: a whole bank file with a set table and a note-on
// sequence, its parts in another order, one whose sample list points past its header, a truncated
// one and a raw header.
void EffectBanks() {
    auto u32le = [](Bytes &b, size_t at, u32 v) {
        if (b.size() < at + 4) b.resize(at + 4, 0);
        for (int i = 0; i < 4; i++) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    Bytes hd(160, 0);
    memcpy(&hd[0], "IECSigaV", 8);
    u32le(hd, 12, 1);
    u32le(hd, 16, 24), u32le(hd, 20, 32);
    u32le(hd, 24, 0), hd[28] = static_cast<char>(0x80), hd[29] = static_cast<char>(0xBB);
    u32le(hd, 32, 32), hd[36] = 0x44, hd[37] = static_cast<char>(0xAC), hd[38] = 1;
    memcpy(&hd[64], "IECSbteS", 8);
    hd[64 + 32] = 2, hd[64 + 34] = 1, hd[64 + 36] = 1, hd[64 + 38] = 0;
    Bytes sq(96, 0);
    memcpy(&sq[0], "IECSqseS", 8);
    u32le(sq, 52, 60);
    sq[60 + 17] = static_cast<char>(0x90), sq[60 + 19] = 1;
    Bytes bd(64, 0);
    bd[0] = 0x0C, bd[1] = 4, bd[2] = 0x11, bd[16] = 0x0C, bd[17] = 3, bd[18] = 0x7F;
    auto file = [&](const Bytes &a, const Bytes &b, const Bytes &c) {
        Bytes f(20, 0);
        u32le(f, 0, 3);
        u32le(f, 4, 20), u32le(f, 8, static_cast<u32>(20 + a.size()));
        u32le(f, 12, static_cast<u32>(20 + a.size() + b.size()));
        u32le(f, 16, static_cast<u32>(20 + a.size() + b.size() + c.size()));
        return f + a + b + c;
    };
    Seed("se_bank", "whole", file(hd, sq, bd));
    Seed("se_bank", "reordered", file(bd, hd, sq));
    Bytes wild = hd;
    u32le(wild, 20, 0x7FFFFFF0u);
    Seed("se_bank", "wild-entry", file(wild, sq, bd));
    Bytes cut = file(hd, sq, bd);
    cut.resize(cut.size() - 9);
    Seed("se_bank", "truncated", cut);
    Seed("se_bank", "raw-header", hd + sq);
}

// Stage files with breakable objects: parents and children, key-framed and rigid pieces, item
// holders, and a path table.
void StageObjectFiles() {
    auto seed = [](const char *name, const StageFileBuilder &b) {
        std::vector<u8> f = b.Build();
        f.resize((f.size() + 63) & ~size_t{63}, 0);
        Seed("stage_objects", name, Bytes(f.begin(), f.end()));
    };
    StageFileBuilder b;
    b.zones = {{0, 0, 500, 500, -1, {}, {}}};
    StgBuildPart intact{{0, -20, 0}, 30, {}, 0, 1};
    StgBuildPart broken{{0, -5, 0}, 30, {}, 0, 0};
    StgBuildPart keyed{{0, 0, 0}, 5, {{0, -10, 0, 0}, {20, -40, 5, 40, 90, 0, 45}, {30, 0, 10, 80, 180, 30, 90}}, 80};
    StgBuildPart rigid{{0, 0, 0}, 5, {{5, -10, 5, 0}}, 0};
    StgBuildObj parent{0, 20, 0x20000041, -1, 0, {0, 0, 0}, {intact}, {broken}, {keyed, rigid, rigid, keyed, rigid}};
    StgBuildObj child{0, 5, 0x92, 0, 10, {50, 0, 0}, {intact, intact}, {broken}, {rigid, keyed}};
    b.objs = {parent, child, child};
    b.objs[2].parent = 1;
    b.paths = {{{{0, 0, 0}, {10, 0, 0}, {20, 0, 5}}, 1}, {{{5, 0, 5}}, 0}};
    seed("parent-child", b);
    StageFileBuilder many = b;
    many.objs.assign(12, child);
    for (size_t i = 0; i < many.objs.size(); i++) many.objs[i].parent = static_cast<s32>(i) - 1;
    seed("chain", many);
    StageFileBuilder legacy = b;
    legacy.objs.clear();
    legacy.objStates = {0, 1, 3};
    seed("bare-objects", legacy);
}

// Stage files with a drawn model (groups, an animated texture, part lists, an octree) and the
// screen effects' lists, with and without breakable objects.
void StageModelFiles() {
    auto seed = [](const char *name, const StageFileBuilder &b) {
        std::vector<u8> f = b.Build();
        f.resize((f.size() + 63) & ~size_t{63}, 0);
        Seed("stage_model", name, Bytes(f.begin(), f.end()));
    };
    StageFileBuilder b;
    b.zones = {{0, 0, 500, 500, -1, {}, {}}};
    b.model = true;
    b.list50 = {3, 0, 0, 0, 0, 0, 222, 23, 255, 255, 0, 0};
    b.listA0 = {1, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0, 128, 200, 128, 255, 255, 20, 50, 64, 64, 4, 0, 0xCD, 0xCC, 0xCC,
                0x3D};
    b.list80 = {10, 20, 30, 0, 10, 20, 30, 100};
    seed("model-lists", b);
    StageFileBuilder bare = b;
    bare.list50.clear(), bare.listA0.clear(), bare.list80.clear();
    seed("model", bare);
    StageFileBuilder odd = b;
    odd.listA0[14] = 1, odd.listA0[15] = 255, odd.listA0[18] = 0;  // one column, too many rows, period 0
    seed("haze-edges", odd);
    StageFileBuilder broken = b;
    StgBuildPart rigid{{0, 0, 0}, 5, {{5, -10, 5, 0}}, 0};
    StgBuildPart intact{{0, -20, 0}, 30, {}, 0, 1};
    broken.objs = {StgBuildObj{3, 20, 0x41, -1, 40, {0, 0, 0}, {intact}, {}, {rigid, rigid}}};
    seed("debris", broken);
}

// Stage files with collision meshes, zones, object meshes, lists and an effect block.
void StageColFiles() {
    auto seed = [](const char *name, const StageFileBuilder &b) {
        std::vector<u8> f = b.Build();
        f.resize((f.size() + 63) & ~size_t{63}, 0);
        Seed("stage_col", name, Bytes(f.begin(), f.end()));
    };
    StageFileBuilder b;
    for (int i = 0; i < 3; i++) {
        float x0 = 100.0f * static_cast<float>(i);
        std::vector<StgBuildTri> tris = StageFileBuilder::Floor(x0, -50, x0 + 100, 50, 0);
        for (const StgBuildTri &t : StageFileBuilder::WallX(x0 + 60, -50, 50, -100, 0, i & 1)) tris.push_back(t);
        int m = b.AddMesh(tris);
        StgBuildZone z{x0 + 50, 0, 50, 50, m, {}, {}};
        if (i > 0) z.near.push_back(i - 1);
        if (i < 2) z.near.push_back(i + 1);
        b.zones.push_back(z);
    }
    b.starts = {{{30, 0, 10}, {70, 0, 10}}, {{250, 0, -10}, {200, 0, -10}}};
    b.places = {{{150, 0, 0}, {150, 0, 30}}};
    seed("three-zones", b);
    StageFileBuilder o = b;
    o.objStates = {0, 1};
    o.zones[1].recs = {{0, 0, o.AddMesh(StageFileBuilder::WallX(140, -20, 20, -50, 0, false))},
                       {1, 1, o.AddMesh(StageFileBuilder::Floor(120, -20, 180, 20, -30))}};
    o.timerPeriods = {0.5f, 1.0f};
    o.mefPoints = 2;
    o.fxFlags = 0x1F;
    seed("objects-timers-effects", o);
    StageFileBuilder e;
    e.zones = {{0, 0, 50, 50, -1, {}, {}}};
    seed("empty-mesh", e);
}

// Model and stage files: a leading byte chooses the reader (0 stage, 1 model).
void ModelFiles() {
    auto seed = [](const char *name, char kind, const std::vector<u8> &b) {
        Seed("mdl_reloc", name, Bytes(1, kind) + Bytes(b.begin(), b.end()));
    };
    StageFile stage;
    seed("stage", 0, stage.Bytes());
    StageFile noA = stage;
    noA.w[noA.a] = 0;
    seed("stage-empty-a", 0, noA.Bytes());
    StageFile loop = stage;
    loop.w[loop.child + 1] = loop.root;
    seed("stage-octree-loop", 0, loop.Bytes());
    StageFile far = stage;
    far.w[far.list + 1] = 0x00FFFFFF;
    seed("stage-list-word-past-end", 0, far.Bytes());
    ModelFile model;
    seed("model", 1, model.Bytes());
    ModelFile noSeams = model;
    noSeams.w[28] = 0;
    seed("model-no-seams", 1, noSeams.Bytes());
    ModelFile chainLoop = model;
    chainLoop.w[chainLoop.mesh0] = 0;
    seed("model-mesh-loop", 1, chainLoop.Bytes());
}
// The tag room's answers in the order the draft reads them: phase, seat count, host, version-2,
// offline mode, custom options, network, local battle, free-for-all, cancel pending, error byte,
// then per seat team and position (and, for a seat in use, confirmed, fighter, costume, computer),
// then the local seat, the draft seat, the stage and the music.
Bytes TagRoomAnswers(const std::vector<int> &head, int error, const std::vector<std::vector<int>> &seats,
                     const std::vector<int> &tail) {
    Bytes out;
    auto word = [&out](int v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    for (int v : head) word(v);
    out.push_back(static_cast<char>(error));
    for (const auto &seat : seats)
        for (int v : seat) word(v);
    for (int v : tail) word(v);
    return out;
}

void TagRooms() {
    const std::vector<int> offline = {2, 2, 1, 0, 1, 0, 0, 0, 0, 0};
    const Bytes two = TagRoomAnswers(offline, 0, {{0, 0, 1, 12, 1, 0}, {1, 0, 1, 14, 0, 1}}, {0, -1, 12, 4});
    Seed("tag_room", "offline-two-seats", two + two + two);
    std::vector<std::vector<int>> seven;
    for (int s = 0; s < 7; s++) seven.push_back({0, s, s < 5, 10 + s, 0, 0});
    seven.push_back({1, 0, 0, -1, 0, 0});
    const Bytes team7 = TagRoomAnswers({2, 8, 0, 0, 0, 1, 1, 0, 0, 0}, 0, seven, {7, 7, 98, 700});
    Seed("tag_room", "seven-seat-team", team7 + team7);
    const Bytes bad = TagRoomAnswers({2, 40, 1, 1, 2, 1, 1, 1, 1, 1}, 1,
                                     {{3, 0}, {0, 12}, {1, -1}, {0, 1, 1, 99, 0, 0}, {1, 1, 1, 13, -1, 0},
                                      {0, 2, 1, 162, 0, 0}, {1, 2, 1, 34, 7, 1}, {0, 3, 1, -32768, 32767, 0},
                                      {1, 3, 1, 35, 1, 0}, {0, 4, 1, 36, 0, 0}},
                                     {-5, 12, 36, -1});
    Seed("tag_room", "out-of-range", bad);
    Seed("tag_room", "empty", Bytes());
}

}  // namespace

// Clip files: two control bytes (advances, extra steps), then the file.
void Clips() {
    using namespace clipfile;
    auto seed = [](const std::string &name, u8 advances, u8 steps, const clipfile::Bytes &file) {
        ::Bytes b;
        b.push_back(static_cast<char>(advances));
        b.push_back(static_cast<char>(steps));
        b.append(file.begin(), file.end());
        Seed("flash", name, b);
    };
    Clip drawn;
    drawn.images = {{32, 16}};
    drawn.shapes = {{{-1, 0xFF000080, 10, 50, 20, 60}},
                    {{0, 0x80808080, 100, 132, 40, 56}, {-1, 0x10203040, 0, 8, 0, 8}}};
    const int32_t mul[4] = {512, 256, 128, 64}, add[4] = {-3, 4, 5, 6};
    clipfile::Bytes nested = PlaceShape(1, 1, Matrix(0x1B, 19, 0x20000, 0x10000, 17, 0x4000, -0x4000));
    clipfile::Bytes moveCx{26, 0, 0x0C, 1, 0};
    Append(moveCx, Move(40, -20));
    Append(moveCx, Cxform(0xFF, 11, mul, add));
    drawn.timelines = {{1, {{"a", nested}, {"b", moveCx}, {"c", Actions(ActGotoLabel("a"))}}}};
    drawn.instances = {0, 0};
    drawn.main.depths = 3;
    clipfile::Bytes f0 = PlaceShape(1, 0, Matrix(0));
    Append(f0, PlaceClip(2, 0, Move(100, 60), "mc_a"));
    Append(f0, PlaceClip(3, 0, Matrix(0), "mc_a"));
    clipfile::Bytes f1 = Actions(ActCommand("trig", "33"));
    Append(f1, RemoveDepth(3));
    drawn.main.frames = {{"start", f0}, {"next", f1}, {"", Actions(ActCommand("pad", "true"))}};
    seed("drawn", 4, 0x0B, Build(drawn));
    seed("drawn-steered", 6, 0xFE, Build(drawn));

    Clip frames;
    frames.shapes = {{{-1, 0xFFFFFFFF, 0, 4, 0, 4}}};
    frames.main.depths = 7;
    for (int i = 0; i < 7; i++) {
        clipfile::Bytes cmds = PlaceShape(i + 1, 0, Matrix(0));
        clipfile::Bytes acts = ActCommand("trig", std::to_string(i));
        if (i == 5) Append(acts, ActStop());
        if (i == 6) Append(acts, ActGotoLabel("L1"));
        Append(cmds, Actions(acts));
        frames.main.frames.push_back({"L" + std::to_string(i), cmds});
    }
    seed("seven-frames", 12, 0x28, Build(frames));

    Clip nest;  // a clip that places copies of its own timeline
    nest.timelines = {{2, {{"", PlaceClip(1, 0, Matrix(0), "deep")}, {"", RemoveDepth(1)}}}};
    nest.instances = {0, 0, 0, 0};
    nest.main.depths = 1;
    nest.main.frames = {{"", PlaceClip(1, 0, Matrix(0), "top")}, {"", RemoveDepth(1)}};
    seed("nested", 8, 0x03, Build(nest));
}

// Small program streams of intra pictures in each coding variant, one with predicted pictures,
// an elementary stream without packets and a cut one.
void MovieStreams() {
    auto spec = [](int w, int h, int vlc, int alt, int qtype, int q, int prec, int mseq, int mext, int requant) {
        Mpeg2WSpec s;
        s.width = w;
        s.height = h;
        s.intraVlc = vlc;
        s.altScan = alt;
        s.qScaleType = qtype;
        s.qCode = q;
        s.dcPrecision = prec;
        s.matrixInSequence = mseq;
        s.matrixExtension = mext;
        s.requantEvery = requant;
        return s;
    };
    struct Case {
        const char *name;
        Mpeg2WSpec s;
    } cases[] = {{"zigzag", spec(32, 32, 0, 0, 0, 3, 0, 0, 0, 0)},
                 {"table-one-alt", spec(48, 16, 1, 1, 0, 1, 0, 0, 0, 0)},
                 {"nonlinear", spec(32, 32, 1, 0, 1, 6, 1, 0, 0, 2)},
                 {"matrices", spec(16, 32, 0, 1, 0, 2, 3, 1, 1, 0)},
                 {"odd-size", spec(40, 24, 0, 0, 0, 12, 2, 0, 0, 3)}};
    for (const Case &c : cases) {
        std::vector<Mpeg2WPicture> pics{Mpeg2W_Busy(c.s.width, c.s.height, 3), Mpeg2W_Busy(c.s.width, c.s.height, 4)};
        Seed("mpeg2", c.name, Mpeg2W_Program(Mpeg2W_Elementary(c.s, pics), 500));
    }
    Mpeg2WSpec s = spec(32, 16, 0, 0, 0, 4, 0, 0, 0, 0);
    std::vector<Mpeg2WPicture> pics{Mpeg2W_Busy(32, 16, 9)};
    for (int t : {2, 3, 2}) {
        Mpeg2WPicture p;
        p.type = t;
        pics.push_back(p);
    }
    std::string ps = Mpeg2W_Program(Mpeg2W_Elementary(s, pics), 200);
    Seed("mpeg2", "predicted", ps);
    Seed("mpeg2", "cut", ps.substr(0, ps.size() / 2));
    Seed("mpeg2", "elementary-only", Mpeg2W_Elementary(s, {Mpeg2W_Flat(32, 16, 50, 60, 70)}));
}

// Stored replays and shared clips: a valid duel of each, and one field out of range.
void Replays() {
    BattleSetup_Clear();
    BattleSetup_SetRule(0, 0, 1, 2, 0, 7, 0);
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, 0, side, 1, 0, 0, 0, nullptr);
        BattleSetup_SetMember(side, 0, 4 + side, 1, 0, 0, F32(0x42C80000), nullptr);
    }
    BattleSetup_Finish();
    BtlReplay *r = BattleReplay_Record();
    for (int side = 0; side < 2; side++) {
        r->track[side].count = 40 + side;
        for (int f = 0; f < 41; f++) r->track[side].buttons[f] = 0x10u << side;
    }
    const Bytes blob(reinterpret_cast<const char *>(r), sizeof *r);
    Seed("replay_blob", "blob-duel", Bytes(1, 0) + blob);
    Bytes longTrack = blob;
    Put32At(longTrack, 1448 + 54000, 9001);
    Seed("replay_blob", "blob-track-9001", Bytes(1, 0) + longTrack);
    Seed("replay_blob", "blob-short", Bytes(1, 0) + blob.substr(0, 2000));

    static KrvQuelmReplay clip;
    std::memset(&clip, 0, sizeof clip);
    clip.stage = 3;
    clip.fighters[0][0] = 4;
    clip.fighters[1][0] = 9;
    clip.frames = 60;
    clip.trackFrames[0] = 30;
    clip.trackFrames[1] = 60;
    clip.time = 2;
    clip.hasRandom = 1;
    clip.random[624] = 624;
    const Bytes c(reinterpret_cast<const char *>(&clip), sizeof clip);
    Seed("replay_blob", "clip-duel", Bytes(1, 1) + c);
    Seed("replay_blob", "clip-head", Bytes(1, 1) + c.substr(0, 2800));
}

// Card files: byte 0 the reader (0 game save, 1 replay slot, 2 whole-file read), byte 1 pad,
// fix checksums and flip, bytes 2 and 3 the flip's position, then the content.
void CardSaves() {
    auto card = [](int kind, int how, u16 flip, const Bytes &content) {
        Bytes s;
        Put(s, static_cast<u64>(kind), 1);
        Put(s, static_cast<u64>(how), 1);
        Put(s, flip, 2);
        return s + content;
    };
    Bytes save(16384, '\0');
    for (size_t i = 8; i < save.size(); i++) save[i] = static_cast<char>(i * 13);
    McCard_Checksum(reinterpret_cast<u32 *>(save.data()), 16384, 1);
    Seed("card_save", "game-whole", card(0, 0, 0, save));
    Seed("card_save", "game-fixed", card(0, 3, 0, "money"));
    Seed("card_save", "game-flipped", card(0, 7, 4, "low byte"));
    Seed("card_save", "game-short", card(0, 0, 0, save.substr(0, 16383)));
    Seed("card_save", "game-empty", card(0, 0, 0, ""));
    Bytes hdr(56, '\0');
    for (int i = 0; i < 10; i++) Put32At(hdr, 16 + 4 * i, static_cast<u32>(i < 3 ? i + 40 : 164));
    Seed("card_save", "replay-fixed", card(1, 3, 0, hdr));
    Seed("card_save", "replay-header-only", card(1, 2, 0, hdr));
    Seed("card_save", "replay-body-flipped", card(1, 7, 2000, hdr));
    Seed("card_save", "replay-short", card(1, 0, 0, "btls"));
    Seed("card_save", "whole-read", card(2, 0, 0, "any bytes at all"));
    Seed("card_save", "whole-read-empty", card(2, 0, 0, ""));
}

// Texture packs: member names, pictures (byte 0: even DDS, odd PNG) and archives.
void TexPacks() {
    Seed("texpack_name", "two-fields", "1f2e3d4c5b6a7988-00005e13.png");
    Seed("texpack_name", "three-fields", "ABCDEF-0123456789abcdef-5e13.DDS");
    Seed("texpack_name", "short", "ab-c.png");
    Seed("texpack_name", "four-fields", "1-2-3-4.png");
    Seed("texpack_name", "seventeen-digits", "12345678901234567-1.png");
    Seed("texpack_name", "stray-byte", "12g4-5e13.png");

    std::string rgba;
    for (int i = 0; i < 8 * 4 * 4; i++) rgba.push_back(static_cast<char>(i * 7));
    const u8 *px = reinterpret_cast<const u8 *>(rgba.data());
    Seed("texpack_image", "png-8x4", "\x01" + TpPng(8, 4, px));
    Seed("texpack_image", "png-1x1", "\x01" + TpPng(1, 1, px));
    Seed("texpack_image", "dds-bgra-chain", Lit("\x00") + TpDds(4, 4, 3, nullptr, 0x00ff0000, std::string(84, 'x')));
    Seed("texpack_image", "dds-rgba-cut", Lit("\x00") + TpDds(8, 8, 4, nullptr, 0xff, std::string(300, 'y')));
    Seed("texpack_image", "dds-dxt1", Lit("\x00") + TpDds(16, 8, 5, "DXT1", 0, std::string(64 + 16 + 8 + 8, 'z')));
    Seed("texpack_image", "dds-dxt5", Lit("\x00") + TpDds(8, 8, 0, "DXT5", 0, std::string(64, 'w')));
    Seed("texpack_image", "dds-bad-fourcc", Lit("\x00") + TpDds(4, 4, 1, "ATI2", 0, std::string(16, 'v')));
    Seed("texpack_image", "dds-huge", Lit("\x00") + TpDds(8192, 8192, 14, nullptr, 0xff, std::string(16, 'u')));

    std::string dds = TpDds(4, 4, 1, nullptr, 0xff, std::string(64, 'q'));
    Seed("texpack_zip", "members", TpZip({{"a/b/1f2e-5e13.png", TpPng(8, 4, px)},
                                          {"00ff-0a-4413.dds", dds},
                                          {"folder/", ""},
                                          {"readme.txt", "not a texture"},
                                          {"77-5e13.png", "broken picture"}}));
    Seed("texpack_zip", "encrypted", TpZip({{"1234-5e13.dds", dds, 1}}));
    Seed("texpack_zip", "empty", TpZip({}));

    // Artwork files: a small picture, a logo with a light ring on transparency, a 1 x 1.
    std::string logo(20 * 18 * 4, '\0');
    for (int y = 1; y < 17; y++)
        for (int x = 1; x < 19; x++) {
            bool ring = x == 1 || x == 18 || y == 1 || y == 16;
            const char c[4] = {static_cast<char>(ring ? 0xC0 : 0x20), static_cast<char>(ring ? 0xC0 : 0x30),
                               static_cast<char>(ring ? 0xC0 : 0x60), static_cast<char>(0xFF)};
            memcpy(&logo[(y * 20 + x) * 4], c, 4);
        }
    Seed("artwork_png", "png-8x4", TpPng(8, 4, px));
    Seed("artwork_png", "logo-20x18", TpPng(20, 18, reinterpret_cast<const u8 *>(logo.data())));
    Seed("artwork_png", "png-1x1", TpPng(1, 1, px));
}

// Battle-script files: file, head, code (actions ended by another tag) and data chunks, with
// commands, options, nested and awaited actions, operands and strings; a bare file and a cut one.
void BattleScripts() {
    auto cmd = [](int id, int n) { return 1u | static_cast<u32>(n) << 8 | static_cast<u32>(id) << 16; };
    auto opt = [](char l, int m) { return 8u | static_cast<u32>(static_cast<u8>(l)) << 8 | static_cast<u32>(m) << 16; };
    auto opd = [](int i) { return 10u | static_cast<u32>(i) << 8; };
    auto act = [](int kind, int a) { return static_cast<u32>(kind) | static_cast<u32>(static_cast<u16>(a)) << 16; };
    auto file = [](const std::vector<std::pair<int, std::vector<u32>>> &actions, const std::vector<u32> &pool) {
        auto tag = [](const char *t) { return static_cast<u32>(t[0] | t[1] << 8 | t[2] << 16 | t[3] << 24); };
        std::vector<u32> code;
        for (const auto &[number, words] : actions) {
            code.insert(code.end(), {tag("GSAC"), 16, static_cast<u32>(4 * words.size()), static_cast<u32>(number)});
            code.insert(code.end(), words.begin(), words.end());
            code.insert(code.end(), 4, 0);
        }
        code.insert(code.end(), {tag("GEND"), 16, 0, 0});
        std::vector<u32> f{tag("GSCF"), 16, 0, 0, tag("HEAD"), 16, 8, 0, 1, 2, 0, 0, 0, 0};
        f.insert(f.end(), {tag("CODE"), 16, static_cast<u32>(4 * code.size()), 0});
        f.insert(f.end(), code.begin(), code.end());
        f.insert(f.end(), 4, 0);
        f.insert(f.end(), {tag("DATA"), 16, static_cast<u32>(4 * pool.size()), 0});
        f.insert(f.end(), pool.begin(), pool.end());
        Bytes b;
        for (u32 w : f) Put(b, w, 4);
        return b;
    };
    Bytes full = file({{-1, {cmd(0, 2), opd(0), opd(3), opt('a', 1), opd(1), opt('b', 0), act(3, 5), cmd(2, 0), 0}},
                       {1000, {cmd(1, 1), opd(2), act(2, 5), act(2, 6), 0}},
                       {5, {cmd(2, 0), opt('x', 2), opd(3), opd(1), 0}},
                       {6, {act(3, 6), cmd(3, 0), 0}}},
                      {100, 0x3F800000, 7, 0x6C6C6568, 0x0000006F});
    Seed("gsc", "actions", full);
    Seed("gsc", "bare", file({{-1, {0}}}, {}));
    Seed("gsc", "no-actions", file({}, {0}));
    Seed("gsc", "cut", full.substr(0, full.size() - 6));
}

// The battle script's outside files, each after a mode byte and four list-view bytes: script files
// with event actions (battle codes, scene begins, an action past the events, a cut one), text and
// lip tables (one with an offset outside), and list texts with pages, entries, locks and the end.
void BattleScriptFiles() {
    using namespace btlscript;
    auto seed = [](const char *name, int mode, const std::string &file) {
        Bytes b(5, '\0');
        b[0] = static_cast<char>(mode);
        b[1] = 1, b[2] = 0, b[3] = 2, b[4] = 9;
        Seed("btl_script", name, b + file);
    };
    const std::string script = ScriptFile({{1000, {{101, {12, 8, 0, 1, 0}, {}}}},
                                           {10030, {{8, {0x8011, 0}, {}}, {1201, {}, {{'w', {1}}}}}},
                                           {10040, {{8, {22, 3}, {}}}},
                                           {10051, {}},
                                           {10052, {{1201, {}, {}}}}});
    seed("scan", 0, script);
    seed("scan-cut", 0, script.substr(0, script.size() - 40));
    const std::string text = TableFile({Text16(u"zero"), Text16(u"one"), Text16(u"two")});
    seed("texts", 1, text);
    std::string far = text;
    far[8] = '\x7F';
    seed("texts-far", 1, far);
    seed("lips", 1, TableFile({LipData({{0, 1}, {6, 0}}), LipData({})}));
    const std::u16string list = u"Xa1$1Punches\na1*000Jab\na1#A quick one\na1*123Cross\na1%1Strong\n"
                                u"a3*000Hidden\na1&070*000Locked\na7$2Kicks\na7*100Sweep\na1@\n";
    seed("list", 2, Text16(list));
    seed("list-cut", 2, Text16(list).substr(0, 40));
}

// Effect texture files and mesh data: byte 0 even for a texture file, odd for mesh data; byte 1
// the set's capacity or the mesh's drawing switches.
void EffectFiles() {
    auto pick = [](u32 k, u32 x, u32 y) { return (x + y + k) & 7; };
    auto colour = [](u32 k, u32 i) { return 0x80000000u | i * 0x010203u | k; };
    for (u32 n : {1u, 3u, 40u}) {
        auto f = EftTexFile(n, pick, colour);
        for (u8 cap : {0, 4}) Seed("eft_files", "tex-" + std::to_string(n) + "-cap" + std::to_string(cap),
                                   Bytes(1, '\0') + static_cast<char>(cap) + Bytes(f.begin(), f.end()));
    }
    auto cut = EftTexFile(2, pick, colour);
    cut.resize(cut.size() - 100);
    Seed("eft_files", "tex-cut", Bytes(1, '\0') + '\1' + Bytes(cut.begin(), cut.end()));
    std::vector<EftMeshBytesVtx> v = {{0, 0, 100}, {10, 0, 100}, {0, 10, 100}, {-400, 0, 50}, {0, 0, -20}, {5, 5, 0.1f}};
    auto mesh = EftMeshBytes(v, {{0, 1, 2, 0}, {3, 4, 5, -1}, {0, 3, 5, 1}}, {{0, 2}, {2, 1}});
    for (u8 sw : {0, 2, 6, 0x36}) Seed("eft_files", "mesh-" + std::to_string(sw), Bytes(1, '\1') + static_cast<char>(sw) + Bytes(mesh.begin(), mesh.end()));
    auto bad = EftMeshBytes(v, {{0, 1, 9, 0}}, {{0, 1}});
    Seed("eft_files", "mesh-bad-index", Bytes(1, '\1') + '\2' + Bytes(bad.begin(), bad.end()));
}

// Sprite packs: byte 0 the draw flags, byte 1 the steps; two layers (the second subdivided,
// on a grid, spinning, jittering), keys after them; a pack cut inside its keys.
void SpritePacks() {
    struct {
        EftSprPack h;
        EftSprLayerDef d[2];
        EftSprKey k[5];
    } pk{};
    pk.h.magic = kEftSprPackMagic;
    pk.h.layerCount = 2;
    pk.h.loop = 1;
    pk.h.keysOfs = 96;
    pk.d[0].speed = 1;
    pk.d[0].length = 12;
    pk.d[0].keyCount = 2;
    pk.d[0].fade = 3;
    pk.d[0].flags = kEftSprFace | kEftSprBlinkRand;
    pk.d[0].gridStep = 2;
    pk.d[0].blinkOn = 2;
    pk.d[1].speed = 2;
    pk.d[1].length = 30;
    pk.d[1].keyCount = 3;
    pk.d[1].otLayer = 3;
    pk.d[1].tex = 1;
    pk.d[1].grid = 2;
    pk.d[1].blinkOn = 2;
    pk.d[1].blinkOff = 1;
    pk.d[1].gridStep = 1;
    pk.d[1].jitterPeriod = 2;
    pk.d[1].jitterX = 50;
    pk.d[1].jitterY = 30;
    pk.d[1].loopEndKey = 2;
    pk.d[1].loopCount = 2;
    pk.d[1].flags = kEftSprSubdiv | kEftSprGrid | kEftSprSpin | kEftSprLoop | kEftSprJitterXY | kEftSprJitterY;
    const int frames[5] = {0, 20, 0, 10, 30};
    for (int i = 0; i < 5; i++) {
        EftSprKey &k = pk.k[i];
        k.pos.x = f32::fromInt(i * 3 - 6);
        k.rot.z = f32::fromInt(i * 40);
        k.scale.x = k.scale.y = k.scale.z = f32::fromInt(i + 1);
        k.color[0] = k.color[3] = static_cast<u8>(60 + 40 * i);
        k.frame = frames[i];
    }
    const char *raw = reinterpret_cast<const char *>(&pk);
    for (u8 flags : {0, 1, 2, 4, 0x10})
        Seed("spr_pack", "pack-" + std::to_string(flags), Bytes(1, static_cast<char>(flags)) + '\7' + Bytes(raw, raw + sizeof(pk)));
    Seed("spr_pack", "pack-cut", Bytes(1, '\1') + '\3' + Bytes(raw, raw + sizeof(pk) - 64));
}

// The aura's outside data (eft_aura_glow): byte 0 the part (0 the glow configuration), then for the
// glow the controls (bits 0-1 fighters, bit 2 fade-out, bits 3-6 the aura type) and the record: a
// plain one for several controls and types, a textured type, animation frames 0, a shape index
// past the tables, a negative one, and records cut short.
void AuraGlowSeeds() {
    auto Put = [](const std::string &name, u8 ctrl, const EftGlowCfg &c, size_t cut) {
        std::vector<u8> rec = EftGlowFile_Bytes(c);
        rec.resize(rec.size() - cut);
        Bytes b(1, '\0');
        b += static_cast<char>(ctrl);
        b += Bytes(rec.begin(), rec.end());
        Seed("eft_aura_glow", "glow-" + name, b);
    };
    const EftGlowCfg plain = EftGlowFile_Plain();
    Put("one", 1, plain, 0);
    Put("two-fade", 1 | 2 | 4, plain, 0);
    Put("type9", 3 | (9 << 3), plain, 0);
    Put("type15", 1 | (15 << 3), plain, 0);
    EftGlowCfg anim = plain;
    anim.animFrames = kZero;
    Put("anim0", 3, anim, 0);
    EftGlowCfg shape = plain;
    shape.nodeTable[3].shape = 20;
    Put("shape20", 3, shape, 0);
    shape.nodeTable[3].shape = -7;
    Put("shape-neg", 3, shape, 0);
    EftGlowCfg fast = plain;
    fast.lifeBase = kOne;
    fast.lifeRand = kZero;
    fast.stage = kZero;
    fast.fadeInTime = kZero;
    Put("fast", 3 | 4, fast, 0);
    Put("cut1", 3, plain, 1);
    Put("cut-half", 3, plain, sizeof(EftGlowCfg) / 2);
    // Pair tables: part 1, then the fighters switched on (bit 2 switches them off half-way).
    auto Pairs = [](const std::string &name, u8 ctrl, std::vector<u8> t) {
        Bytes b(1, '\1');
        b += static_cast<char>(ctrl);
        b += Bytes(t.begin(), t.end());
        Seed("eft_aura_glow", "pairs-" + name, b);
    };
    const std::vector<u8> pairs = EftBoltFile_Pairs();
    Pairs("plain", 3, pairs);
    Pairs("off", 3 | 4, pairs);
    std::vector<u8> far = pairs;
    const s32 node = 9999;
    const f32 reach = f32::fromInt(900);
    memcpy(far.data(), &node, 4);
    memcpy(far.data() + 8, &reach, 4);
    Pairs("far-node", 1, far);
    Pairs("cut", 3, std::vector<u8>(pairs.begin(), pairs.end() - 1));
    // Aura tuning records: part 2, then the record (whole, cut, with a value that is not a number).
    auto Aura = [](const std::string &name, std::vector<u8> r) {
        Seed("eft_aura_glow", "aura-" + name, Bytes(1, '\2') + Bytes(r.begin(), r.end()));
    };
    const std::vector<u8> aura = EftAuraFile_Bytes(EftAuraFile_Record());
    Aura("plain", aura);
    Aura("cut", std::vector<u8>(aura.begin(), aura.end() - 4));
    std::vector<u8> nan = aura;
    const u32 bits = 0x7FC00000;
    memcpy(nan.data(), &bits, 4);
    Aura("not-a-number", nan);
}


// Stage ground-dust records: byte 0 the controls (bit 0 light colours follow, bits 1-3 debris
// puffs), then the 24-byte record; an enabled one, a disabled one, refused ones and a cut one.
void GroundDustSeeds() {
    const u8 la[4] = {90, 80, 70, 250}, lb[4] = {10, 20, 30, 4};
    const std::vector<u8> light = EftDustFile_Light(la, lb);
    auto Put = [&](const char *name, u8 ctrl, const EftDustStageRec &r, size_t cut) {
        std::vector<u8> rec = EftDustFile_Stage(r);
        rec.resize(rec.size() - cut);
        Bytes b(1, static_cast<char>(ctrl));
        if (ctrl & 1) b += Bytes(light.begin(), light.begin() + 8);
        b += Bytes(rec.begin(), rec.end());
        Seed("eft_dust", name, b);
    };
    EftDustStageRec off;
    off.enabled = 0;
    EftDustStageRec nan;
    nan.speed = F32(0x7FC00000);
    EftDustStageRec radii;
    radii.rMin = 50;
    EftDustStageRec big;
    big.size = 0xFFFF;
    Put("enabled", 0x7, {}, 0);
    Put("disabled", 0x2, off, 0);
    Put("speed-nan", 0x3, nan, 0);
    Put("radii", 0x2, radii, 0);
    Put("size", 0x2, big, 0);
    Put("cut", 0x1, {}, 7);
}

// Arc definitions (eft_streak_arc, byte 0 bit 0 set): then byte 0 the controls, byte 1 the texture
// entry, byte 2 the frames, byte 3 the definition's length in words (0: whole), byte 4 the node
// count asked; then the definition and the colour keys, from tests/support/eft_arc_file.h. The
// plain arc, keyed crawling and fan strands with pulses, fades, shrinking and colour blends,
// clipped drifting ones, a zero spawn wait, a pool-filling node count; cut and refused records.
void ArcSeeds() {
    const f32 half = F32(0x3F000000);
    auto seed = [](const char *name, u8 ctrl, s8 tex, u8 frames, u8 defWords, u8 nodes, const EftArcParam &p,
                   const Bytes &keys) {
        Bytes s(1, '\1');
        s.push_back(static_cast<char>(ctrl));
        s.push_back(static_cast<char>(tex));
        s.push_back(static_cast<char>(frames));
        s.push_back(static_cast<char>(defWords));
        s.push_back(static_cast<char>(nodes));
        Seed("eft_streak_arc", std::string("arc-") + name, s + EftArcFile_Bytes(p) + keys);
    };
    const EftArcParam plain = EftArcFile_PlainParam();
    EftArcKeys colours = EftArcFile_WhiteKeys();
    for (int k = 0; k < 3; k++) {
        colours.col2Base[k][1] = kZero;
        colours.colRange[k][2] = f32::fromInt(-100);
        colours.mulR[k][1] = f32::fromInt(2);
        colours.mulTime[k] = half;
    }
    const Bytes white = EftArcFile_Bytes(EftArcFile_WhiteKeys()), keys = EftArcFile_Bytes(colours);
    EftArcParam crawl = plain;
    crawl.flags = kArcDefKeyed | kArcDefWidthPulse | kArcDefColorPulse;
    crawl.kind = kArcKindCrawl;
    crawl.offsetMode = kArcBlendHalf;
    crawl.layer = 2;
    crawl.countBase = 2;
    crawl.countRange = 3;
    auto keyed = [](f32 (&v)[3], f32 a, f32 b, f32 c) { v[0] = a, v[1] = b, v[2] = c; };
    keyed(crawl.value[kArcSpawnWait], F32(0x3D088889), half, F32(0x3DCCCCCD));
    keyed(crawl.value[kArcCrawlXBase], F32(0x3DCCCCCD), half, kOne);
    keyed(crawl.value[kArcStepYBase], F32(0x3DCCCCCD), kZero, half);
    keyed(crawl.value[kArcWaveXBase], half, kOne, half);
    keyed(crawl.value[kArcShrinkRate], kZero, kOne, half);
    keyed(crawl.value[kArcPulseTime], F32(0x3DCCCCCD), half, kOne);
    keyed(crawl.value[kArcPulseEnd], f32::fromInt(3), kOne, kHalf);
    keyed(crawl.value[kArcShowAt], kZero, F32(0x3E800000), half);
    keyed(crawl.value[kArcFadeIn], F32(0x3DCCCCCD), kZero, half);
    keyed(crawl.value[kArcFadeOut], F32(0x3DCCCCCD), half, kZero);
    keyed(crawl.value[kArcJitter], kZero, half, kOne);
    keyed(crawl.value[kArcTurnBase], kOne, f32::fromInt(2), half);
    keyed(crawl.value[kArcLifeRange], half, kOne, kZero);
    EftArcParam fan = crawl;
    fan.kind = kArcKindFan;
    fan.offsetMode = kArcBlendAll;
    fan.layer = 3;
    keyed(fan.value[kArcFanZBase], F32(0x3E800000), half, kOne);
    EftArcParam clipped = plain;
    clipped.flags = kArcDefClipped;
    clipped.countBase = 4;
    eft_arc_file::Keys(clipped.value[kArcTurnBase], half);
    eft_arc_file::Keys(clipped.value[kArcJitter], half);
    eft_arc_file::Keys(clipped.value[kArcRadBase], f32::fromInt(-20));
    EftArcParam eager = plain;
    eager.countBase = 9;
    eft_arc_file::Keys(eager.value[kArcSpawnWait], kZero);
    EftArcParam greedy = plain;
    eft_arc_file::Keys(greedy.value[kArcNodeCount], f32::fromInt(400));
    EftArcParam badLayer = plain;
    badLayer.layer = 4;
    seed("plain", 0, 0, 40, 0, 0, plain, white);
    seed("keyed-crawl", 0x2B, 3, 63, 0, 7, crawl, keys);
    seed("keyed-fan", 0x51, 15, 50, 0, 5, fan, keys);
    seed("clipped-drift", 0x16, 1, 30, 0, 4, clipped, keys);
    seed("zero-wait", 0x01, 0, 20, 0, 3, eager, white);
    seed("pool-filling", 0x01, 0, 20, 0, 0, greedy, white);
    seed("texture-outside", 0, 16, 4, 0, 0, plain, white);
    seed("texture-negative", 0, -1, 4, 0, 0, plain, white);
    seed("layer-outside", 0, 0, 4, 0, 0, badLayer, white);
    seed("definition-cut", 0, 0, 4, 123, 0, plain, white);
    seed("keys-cut", 0, 0, 4, 0, 0, plain, white.substr(0, 200));
}

// Streak records: byte 0 the family (0 streaks), then the colour argument, the controls and the
// definition's length (0: whole); a plain screen band, a world band at the owner's distance with a
// hole and a stop, a band of 255 streaks (more than the pool holds for three), count 0, and
// refused ones: a cut definition, a slot past 3, a width that is not a number, a short colour table.
void StreakSeeds() {
    auto Put = [](const char *name, u8 colour, u8 ctl, u8 defLen, const EftStreakDef &d, size_t colourBytes) {
        const std::vector<u8> def = EftStreakFile_Def(d), col = EftStreakFile_Colours();
        Bytes b{'\0', static_cast<char>(colour), static_cast<char>(ctl), static_cast<char>(defLen)};
        b += Bytes(def.begin(), def.begin() + (defLen ? defLen : def.size()));
        b += Bytes(col.begin(), col.begin() + colourBytes);
        Seed("eft_streak_arc", std::string("streak-") + name, b);
    };
    const size_t all = kEftStreakColours * sizeof(Vec4);
    const EftStreakDef plain = EftStreakFile_PlainDef();
    EftStreakDef world = plain;
    world.space = kStreakSpaceWorldAtOwner;
    world.hole = kHalf;
    world.endMode = kStreakEndEffectCam;
    world.delayMax = F32(0x40A00000);  // 5
    EftStreakDef many = plain;
    many.count = 255;
    many.lifeMin = F32(0x3D088889);  // a frame
    EftStreakDef none = plain;
    none.count = 0;
    EftStreakDef slot = plain;
    slot.blend = 9;
    EftStreakDef nan = plain;
    nan.widthMin = F32(0x7FC00000);
    Put("plain", 3, 0x2, 0, plain, all);
    Put("world-hole-stop", 7, 0x7, 0, world, all);
    Put("pool-full", 9, 0x2, 0, many, all);
    Put("count-0", 0, 0x2, 0, none, all);
    Put("tag-out-of-view", 1, 0x1, 0, plain, all);
    Put("cut", 0, 0x2, 60, plain, all);
    Put("slot", 0, 0x2, 0, slot, all);
    Put("nan", 0, 0x2, 0, nan, all);
    Put("colours-short", 6, 0x2, 0, plain, 3 * sizeof(Vec4));
}

// Particle records: byte 0 the controls, byte 1 the texture entry, byte 2 the frames, byte 3 the
// definition's length in words (0: whole); the plain sprite definition, a keyed sheet of axis
// quads with pulses and drift, a reverse one, squares through the depth primitives; cut and
// refused records.
void ParticleSeeds() {
    const f32 half = F32(0x3F000000);
    EftPtclDef plain = EftPtclFile_PlainDef();
    EftPtclDef keyed = plain;
    keyed.flags = kPtclDefKeyed | kPtclDefSheet | kPtclDefSizePulse | kPtclDefPulsePhase | kPtclDefColorPulse |
                  kPtclDefRandomSpin | kPtclDefMirror;
    keyed.shape = kPtclShapeAxis;
    keyed.originKind = 2;
    keyed.accelKind = 2;
    keyed.cols = keyed.rows = 2;
    keyed.flip = 1;
    keyed.centred = 1;
    keyed.layer = 3;
    for (int k = 0; k < 3; k++) {
        keyed.count[k] = static_cast<s16>(2 + k);
        keyed.countRange[k] = 2;
        keyed.interval[k] = F32(0x3D088889);
        keyed.radius[k] = keyed.ring[k] = f32::fromInt(4);
        keyed.drift[k] = half;
        keyed.gravity[k] = -half;
        keyed.coneA[k] = half;
        keyed.widthPulseLo[k] = keyed.heightPulseLo[k] = half;
        keyed.widthPulseHi[k] = keyed.heightPulseHi[k] = kOne;
        keyed.widthPulseTime[k] = keyed.heightPulseTime[k] = half;
        keyed.fadeIn[k] = keyed.fadeOut[k] = F32(0x3E000000);
        keyed.spin2[k] = F32(0x3D800000);
        for (int j = 0; j < 3; j++) keyed.speed[k][j] = f32::fromInt(j + 1);
    }
    keyed.animTime = F32(0x3E000000);
    EftPtclDef reverse = plain;
    reverse.reverse = 1;
    reverse.originKind = 0;
    reverse.accelKind = 1;
    reverse.flags = kPtclDefVertical;
    for (auto &k : reverse.speed) k[0] = k[1] = k[2] = f32::fromInt(2);
    EftPtclDef squares = plain;
    squares.shape = kPtclShapeSquare;
    squares.flags = kPtclDefDepth;
    squares.originKind = 1;
    EftPtclDef badLayer = plain;
    badLayer.layer = 7;
    EftUPtclDef2 col = EftPtclFile_WhiteColours();
    for (int k = 0; k < 3; k++) col.pulseTime[k] = half;
    auto bytes = [](const auto &rec) {
        const std::vector<u8> v = EftPtclFile_Bytes(rec);
        return Bytes(v.begin(), v.end());
    };
    auto seed = [&](const char *name, u8 ctrl, s8 tex, u8 frames, u8 defWords, const EftPtclDef &d) {
        Bytes s;
        s.push_back(static_cast<char>(ctrl));
        s.push_back(static_cast<char>(tex));
        s.push_back(static_cast<char>(frames));
        s.push_back(static_cast<char>(defWords));
        Seed("eft_ptcl", name, s + bytes(d) + bytes(col));
    };
    seed("plain", 0, 0, 8, 0, plain);
    seed("keyed-axis-quads", 0x1F, 3, 31, 0, keyed);
    seed("reverse-vertical", 0x24, 1, 12, 0, reverse);
    seed("depth-squares", 0x0A, 15, 10, 0, squares);
    seed("texture-outside", 0, 16, 4, 0, plain);
    seed("layer-outside", 0, 0, 4, 0, badLayer);
    seed("definition-cut", 0, 0, 4, 171, plain);
    Bytes cut = Bytes(1, '\0') + '\0' + '\4' + '\0' + bytes(plain) + bytes(col).substr(0, 200);
    Seed("eft_ptcl", "colours-cut", cut);
}

// Set-primitive definitions: byte 0 the family (bit 0: billboards) and controls, byte 1 the texture
// entries, byte 2 the frames, byte 3 the definition's length in words (0: whole); then the
// definition and the colour definition, from tests/support/eft_prim_files.h. Quads: plain, keyed
// with sheet, pulses, oscillation, ramp and tile, clipped, and the zero interval and frame step;
// billboards: plain sprite, keyed line with pulses and sheet, clipped line, a sheet without
// columns, an entry past the set; single rays: the hit burst, speed lines (ended by the camera, the
// opponent behind it), too many rays, an alpha range of 0, an unknown space and mode; light rays:
// plain, keys with flicker and pulse, zero periods, too many rays, an entry past the set; strips:
// plain, keyed and growing with pulse and flicker, clipped sprites, a step of 0, a key split of 0,
// an entry past the set; groups: plain, turning and keyed over rings, clipped sprites, a count
// under 1, a huge count, an entry past the set; cut and
// refused records.
void PrimDefSeeds() {
    const f32 half = F32(0x3F000000);
    auto seed = [](const char *name, u8 ctrl, u8 tex, u8 frames, u8 defWords, const Bytes &def, const Bytes &col) {
        Bytes s;
        s.push_back(static_cast<char>(ctrl));
        s.push_back(static_cast<char>(tex));
        s.push_back(static_cast<char>(frames));
        s.push_back(static_cast<char>(defWords));
        Seed("eft_prim_defs", name, s + def + col);
    };
    const EftQuadDef plain = EftPrimFile_PlainQuad();
    const EftQuadDef2 white = EftPrimFile_WhiteQuadColours();
    EftQuadDef keyed = plain;
    keyed.flags = kQuadDefKeyed | kQuadDefSizePulse | kQuadDefColorOsc | kQuadDefTile | kQuadDefMirror |
                  kQuadDefCoinSpinZ | kQuadDefCoinRotX | kQuadDefCoinRotY | kQuadDefCoinRotZ;
    keyed.cols = 3;
    keyed.rows = 2;
    keyed.ramp = 0;
    for (int k = 0; k < 3; k++) {
        keyed.interval[k] = static_cast<u8>(k + 1);
        keyed.count[k] = static_cast<u8>(2 * k + 1);
        keyed.l[k] = half;
        keyed.k[k][1] = f32::fromInt(2);
        keyed.m[k] = half;
        keyed.w[k] = half;
        keyed.i[k][2] = F32(0x3D800000);
        keyed.c[k][1] = f32::fromInt(2);
    }
    keyed.unk224[2] = kOne;
    keyed.fadeInEnd = F32(0x3E800000);
    keyed.fadeOutStart = F32(0x3F400000);
    EftQuadDef2 osc = white;
    for (int k = 0; k < 3; k++) {
        osc.e[k] = half;
        osc.p0[k][1] = half;
        osc.c0[k] = F32(0x3E800000);
        osc.c1[k] = F32(0x3F400000);
        osc.v2[k][1] = kZero;
    }
    EftQuadDef clipped = plain;
    clipped.flags = kQuadDefClipped;
    clipped.layer = 3;
    EftQuadDef zero = plain;
    zero.interval[2] = 0;
    zero.frameStep = 0;
    zero.cols = zero.rows = 2;
    EftQuadDef badLayer = plain;
    badLayer.layer = 9;
    const auto B = [](const auto &r) { return EftPrimFile_Bytes(r); };
    seed("quad-plain", 0, 0, 8, 0, B(plain), B(white));
    seed("quad-keyed", 0x7E, 0x21, 31, 0, B(keyed), B(osc));
    seed("quad-clipped", 0x24, 0x00, 12, 0, B(clipped), B(white));
    seed("quad-zero-steps", 0x10, 0x00, 10, 0, B(zero), B(white));
    seed("quad-texture-past", 0x02, 0x45, 6, 0, B(plain), B(white));
    seed("quad-layer-outside", 0, 0, 4, 0, B(badLayer), B(white));
    seed("quad-definition-cut", 0, 0, 4, 60, B(plain), B(white));
    seed("quad-colours-cut", 0, 0, 4, 0, B(plain), B(white).substr(0, 200));

    const EftBillDef bill = EftPrimFile_PlainBill();
    const EftLineDef2 lineWhite = EftPrimFile_WhiteLineColours();
    EftBillDef line = bill;
    line.shape = kBillShapeLine;
    line.flags = kBillDefKeyed | kBillDefSizePulse | kBillDefSheet | kBillDefColorPulse;
    line.cols = 4;
    line.rows = 2;
    line.frameTime = F32(0x3DCCCCCD);
    line.fadeIn = line.fadeOut = F32(0x3DCCCCCD);
    line.spinRange = line.angleRange = half;
    for (int k = 0; k < 3; k++) {
        line.bTime[k] = line.cTime[k] = half;
        line.b1[k] = line.c1[k] = f32::fromInt(2);
        line.spin[k] = F32(0x3D800000);
    }
    EftLineDef2 pulse = lineWhite;
    for (int k = 0; k < 3; k++) {
        pulse.scroll[k] = half;
        pulse.u[k][1] = half;
    }
    EftBillDef clippedLine = line;
    clippedLine.flags |= kBillDefDepth;
    EftBillDef noCols = bill;
    noCols.flags = kBillDefSheet;
    noCols.cols = 0;
    EftBillDef badBlend = bill;
    badBlend.blend = 4;
    seed("bill-plain", 1, 0, 8, 0, B(bill), B(lineWhite));
    seed("bill-keyed-line", 0x7F, 3, 31, 0, B(line), B(pulse));
    seed("bill-clipped-line", 0x15, 15, 20, 0, B(clippedLine), B(pulse));
    seed("bill-sheet-without-columns", 0x01, 1, 8, 0, B(noCols), B(lineWhite));
    seed("bill-entry-past", 0x23, 16, 6, 0, B(bill), B(lineWhite));
    seed("bill-layer-outside", 1, 0, 4, 0, B(badBlend), B(lineWhite));
    seed("bill-definition-cut", 1, 0, 4, 20, B(bill), B(lineWhite));

    // Single rays (family 2: byte 3 bits 6-7 = 1) take the start-up record itself.
    constexpr u8 kRayFamily = 1 << 6;
    EftRayArg hit = EftPrimFile_PlainRayBurst(36);
    hit.mode = static_cast<s32>(EftRayMode::Shimmer);
    hit.color[3] = 112;
    hit.life = half;
    hit.fadeFrames = 0;
    hit.autoKill = 1;
    hit.objId = 0;
    EftRayArg speed = EftPrimFile_PlainRayBurst(48);
    speed.space = kEftRaySpaceScreen;
    speed.mode = static_cast<s32>(EftRayMode::CameraEnds);
    speed.pos = Vec4{f32::fromInt(256), f32::fromInt(224), kZero, kOne};
    speed.length = f32::fromInt(800);
    speed.inner = f32::fromInt(-50);
    speed.jitter = f32::fromInt(50);
    speed.objId = 1;
    speed.blend = 3;
    EftRayArg technique = hit;
    technique.mode = static_cast<s32>(EftRayMode::TechniqueEnds);
    technique.space = kEftRaySpaceScreen;
    EftRayArg many = EftPrimFile_PlainRayBurst(1000);
    EftRayArg clear = hit;
    clear.color[3] = 0;
    EftRayArg odd = EftPrimFile_PlainRayBurst(7);
    odd.space = 5;
    odd.blend = -3;
    odd.mode = 9;
    odd.objId = 7;
    seed("ray-hit-burst", 0x00, 0, 20, kRayFamily, B(hit), "");
    seed("ray-speed-lines", 0x10, 0, 12, kRayFamily, B(speed), "");
    seed("ray-speed-lines-camera", 0x20, 0, 6, kRayFamily, B(speed), "");
    seed("ray-behind-camera", 0x42, 0, 6, kRayFamily, B(technique), "");
    seed("ray-count-over", 0x08, 0, 8, kRayFamily, B(many), "");
    seed("ray-alpha-range-zero", 0x04, 0, 8, kRayFamily, B(clear), "");
    seed("ray-odd-space", 0x80, 0, 6, kRayFamily, B(odd), "");
    seed("ray-record-cut", 0x00, 0, 4, kRayFamily | 10, B(hit), "");

    // Light rays (family 3): byte 1 is the entry (bits 0-2), the fade (3-4) and the hold (5-7).
    const EftRaysDef fan = EftPrimFile_PlainRays(3);
    EftRaysDef lively = EftPrimFile_PlainRays(6);
    lively.flags = kRaysDefKeyed | kRaysDefFlicker | kRaysDefPulse;
    for (int i = 0; i < 6; i++) {
        EftRaysRayDef &r = lively.ray[i];
        r.delay = static_cast<u16>(i);
        r.flickTime = F32(0x3DCCCCCD);
        r.len[1] = r.len[3] = half;
        r.colB[0] = kZero;
        r.colB[3] = F32(0x3DCCCCCD);
        r.spin = F32(0x3D800000);
        r.key[0].color[0] = 0;
        r.key[1].width = f32::fromInt(20);
    }
    EftRaysDef zeroTimes = lively;
    for (EftRaysRayDef &r : zeroTimes.ray) r.keyTime = r.flickTime = r.colB[3] = kZero;
    EftRaysDef tooMany = fan;
    tooMany.count = 1000;
    seed("rays-plain", 0x01, 0, 8, kRayFamily, B(fan), "");
    seed("rays-keyed-flicker-pulse", 0x7F, 0x28, 31, kRayFamily, B(lively), "");
    seed("rays-zero-periods", 0x05, 0x08, 12, kRayFamily, B(zeroTimes), "");
    seed("rays-count-over", 0x0B, 0x10, 10, kRayFamily, B(tooMany), "");
    seed("rays-entry-past", 0x01, 0x05, 6, kRayFamily, B(fan), "");
    seed("rays-definition-cut", 0x01, 0, 4, kRayFamily | 36, B(fan), "");

    // Strips (family 4: byte 0 bit 0 clear, byte 3 bits 6-7 = 2) and groups (5: bit 0 set).
    constexpr u8 kTail = 2 << 6;
    const EftLinkDef link = EftPrimFile_PlainLink();
    const EftLinkDef2 linkWhite = EftPrimFile_WhiteLinkColours();
    EftLinkDef busy = link;
    busy.flags = kLinkDefKeyed | kLinkDefGrow | kLinkDefPulse | kLinkDefFlicker | kLinkDefMirror | kLinkDefCoinSpin |
                 kLinkDefRandomFrame | kLinkDefChosenColour | kLinkDefCoinColour;
    busy.cols = 3;
    busy.rows = 2;
    for (int k = 0; k < 3; k++) {
        busy.spin[k] = -half;
        busy.spinRange[k] = kOne;
        busy.dirAngRange[k] = kOne;
        busy.distRange[k] = f32::fromInt(3);
        busy.pulseTime[k] = half;
        busy.pulse[k][1] = f32::fromInt(2);
        busy.spacing[k] = f32::fromInt(5 + 5 * k);
        busy.shiftMax[k] = f32::fromInt(2);
        busy.twist[k] = F32(0x3E000000);
    }
    busy.fadeIn = F32(0x3E800000);
    busy.fadeOut = F32(0x3F400000);
    EftLinkDef2 flicker = linkWhite;
    for (int k = 0; k < 3; k++) {
        flicker.mulR[k][1] = half;
        flicker.mulTime[k] = half;
        flicker.fade0[k] = F32(0x3E800000);
        flicker.col1[k][1] = kZero;
    }
    EftLinkDef sprites = link;
    sprites.flags = kLinkDefSprite | kLinkDefClipped | kLinkDefNoDepth | kLinkDefRawOffset;
    sprites.layer = 2;
    EftLinkDef zeroStep = link;
    zeroStep.cols = 0;
    zeroStep.rows = 40;
    zeroStep.texStep = 0;
    EftLinkDef splitZero = busy;
    splitZero.keySplit = kZero;
    splitZero.growTime = kZero;
    EftLinkDef linkLayer = link;
    linkLayer.layer = 4;
    seed("link-plain", 0, 0, 12, kTail, B(link), B(linkWhite));
    seed("link-busy", 0x7E, 0x21, 31, kTail, B(busy), B(flicker));
    seed("link-sprites-clipped", 0x14, 0x00, 10, kTail, B(sprites), B(linkWhite));
    seed("link-zero-step", 0x20, 0x00, 8, kTail, B(zeroStep), B(linkWhite));
    seed("link-split-zero", 0x0C, 0x00, 8, kTail, B(splitZero), B(flicker));
    seed("link-entry-past", 0x02, 0x9A, 6, kTail, B(link), B(linkWhite));
    seed("link-layer-outside", 0, 0, 4, kTail, B(linkLayer), B(linkWhite));
    seed("link-definition-cut", 0, 0, 4, kTail | 50, B(link), B(linkWhite));

    const EftPart10Def group = EftPrimFile_PlainGroup();
    EftPart10Def turning = group;
    turning.flags = kPart10DefSpin | kPart10DefKeyed | kPart10DefPulse | kPart10DefFlicker | kPart10DefMirror |
                    kPart10DefCoinSpin | kPart10DefRandomFrame | kPart10DefFollowDir;
    turning.texCols = 2;
    turning.texRows = 2;
    turning.ringTo = kOne;
    turning.colorMode = kPart10ColourCoin;
    for (int k = 0; k < 3; k++) {
        turning.spin[k] = -half;
        turning.spinRange[k] = kOne;
        turning.spinA[k] = F32(0x3C23D70A);
        turning.count[k] = f32::fromInt(2 + 3 * k);
        turning.drift[k] = kOne;
        turning.orbitX[k] = F32(0x3D800000);
        turning.pulseTime[k] = half;
        turning.angARange[k] = half;
    }
    turning.twistStep = half;
    EftPart10Def groupSprites = group;
    groupSprites.drawMode = kPart10DrawSprite;
    groupSprites.flags = kPart10DefClipped;
    groupSprites.layer = 3;
    EftPart10Def noCount = group;
    for (f32 &k : noCount.count) k = F32(0x3F666666);  // 0.9
    noCount.texStep = 0;
    noCount.texCols = 4;
    EftPart10Def manyRings = group;
    for (f32 &k : manyRings.count) k = f32::fromInt(100000);
    manyRings.ringTo = kOne;
    EftPart10Def groupLayer = group;
    groupLayer.layer = 7;
    seed("group-plain", 1, 0, 12, kTail, B(group), B(linkWhite));
    seed("group-turning", 0x7F, 0x03, 31, kTail, B(turning), B(flicker));
    seed("group-sprites-clipped", 0x35, 0x00, 10, kTail, B(groupSprites), B(linkWhite));
    seed("group-count-zero", 0x05, 0x00, 8, kTail, B(noCount), B(linkWhite));
    seed("group-many-rings", 0x01, 0x00, 3, kTail, B(manyRings), B(linkWhite));
    seed("group-entry-past", 0x03, 0x11, 6, kTail, B(group), B(linkWhite));
    seed("group-layer-outside", 1, 0, 4, kTail, B(groupLayer), B(linkWhite));
    seed("group-colours-cut", 1, 0, 4, kTail, B(group), B(linkWhite).substr(0, 300));
}

// Motions: a form byte (0 packed, 1 expanded), two frame bytes, then the motion: tracks of both
// kinds, a hit window with a shape, attribute events; damaged tracks, events and shapes.
void Motions() {
    ObjMotion m;
    m.length = 40;
    m.tracks = {{0, false, {{0, 0, 0, 0, 0x37FFFF7FFFF7FFFFull}, {40, 40, 1, 2, ObjPackedYaw(0.25)}}},
                {1, true, {{0, 0, 0, 0, ObjPackedYaw(0.1)}, {20, 0, 0, 0, ObjPackedYaw(0.2)}, {40, 0, 0, 0, 0}}},
                {46, false, {{5, 1, 2, 3, ObjPackedYaw(0.3)}}}};
    m.events = {{1 | 1ull << 32, 10, 1, 5}, {0x100, 12, 0, 1}, {2, 20, 0, 0}, {1ull << 34, 12, 0, 1u << 13}};
    m.shapes = {{1, 2, 3, 0, 4, 5, 6}};
    auto seed = [](const char *name, u8 form, const ObjBytes &b) {
        Bytes s(1, static_cast<char>(form));
        s += '\x0C';
        s += '\x03';
        s.append(b.begin(), b.end());
        Seed("btl_motion", name, s);
    };
    ObjBytes raw = m.Bytes();
    seed("expanded", 1, raw);
    seed("packed", 0, ObjPacked(raw));
    ObjBytes bad = raw;
    bad[1] = 200;
    ObjPut16(bad, 6 + 2, 36);
    ObjPut16(bad, 148 + 10, 0xFFFF);
    seed("damaged", 1, bad);
    seed("damaged-packed", 0, ObjPacked(bad));
    ObjBytes big = ObjPacked(raw);
    ObjPut32(big, 0, 49153);
    seed("too-big", 0, big);
}

// Balance overrides: character byte, rule-set byte, two 16-bit lengths, the own and the donors'
// command lists, and the package material.
void BalanceLists() {
    auto seed = [](const char *name, u8 chara, u8 online, const ObjBytes &own, const ObjBytes &donor,
                   const ObjBytes &c) {
        Bytes s;
        s += static_cast<char>(chara);
        s += static_cast<char>(online);
        Put(s, own.size(), 2);
        Put(s, donor.size(), 2);
        s.append(own.begin(), own.end());
        s.append(donor.begin(), donor.end());
        s.append(c.begin(), c.end());
        Seed("krv_balance", name, s);
    };
    ObjBytes own = ObjCmdList("title\n!A*aaaOwn0\n  x\n!A*bbbOwn1\n!A*cccOwn2\n!F%detail\n!A*dddOwn3\n!A*e\n"
                              "!A*fffOwn5\n!A*gggOwn6\n!A*hhhOwn7\n!A*iiiOwn8\n");
    ObjBytes donor = ObjCmdList("!A*d0dDonor0\n!A*d1dDonor1\n!A$x\n!A*d2dDonor2\r\n!A*d3dDonor3\n!A*d4dD4\n"
                                "!A*d5dD5\n!A*d6dD6\n!A*d7dD7\n!A*d8dD8\n");
    std::vector<ObjBytes> motions(340);
    for (int k = 40; k < 340; k += 3) motions[k] = ObjPacked(ObjMotion{}.Bytes());
    std::vector<ObjBytes> cams(8);
    cams[7] = ObjPackage({ObjBytes(16, 1), ObjBytes(16, 2), ObjBytes(16, 3)});
    motions[5] = ObjPackage(cams);
    ObjBytes pkg = ObjPackage(motions);
    seed("super-donor", 0, 0, own, donor, pkg);
    seed("rule-digits", 1, 0, own, donor, pkg);
    seed("combos", 2, 1, own, donor, pkg);
    seed("online-throw", 5, 1, own, donor, pkg);
    ObjBytes noMark = own;
    noMark[0] = 'x';
    seed("no-mark", 0, 0, noMark, donor, pkg);
    seed("bare", 3, 0, ObjCmdList(""), ObjBytes(), ObjBytes(64, 0xFF));
}

// Animation packages for the audit's hashes: packed entries short and long, one whose packed
// length leaves it, an empty entry and the last entry running to the package's end.
void AnimHashPackages() {
    auto packed = [](u32 packedLen, u32 total, u8 fill) {
        ObjBytes e(total, fill);
        for (int i = 0; i < 4; i++) e[4 + i] = static_cast<u8>(packedLen >> (8 * i));
        return e;
    };
    auto seed = [](const char *name, const std::vector<ObjBytes> &entries) {
        const ObjBytes pkg = ObjPackage(entries);
        Seed("krv_anim_hash", name, Bytes(pkg.begin(), pkg.end()));
    };
    seed("short-and-long", {packed(4, 12, 1), packed(300, 308, 2), packed(120, 128, 3)});
    seed("length-leaves-entry", {packed(64, 20, 4), ObjBytes(), packed(0, 8, 5)});
    seed("last-runs-to-end", {packed(8, 16, 6), packed(40, 48, 7)});
}

// Slot packages: two 16-bit lengths (model package, first animation package), a motion byte,
// then the three packages: entries of every kind, empty entries, a motion cut short.
void SlotPackages() {
    auto seed = [](const char *name, u8 pick, const ObjBytes &m, const ObjBytes &a0, const ObjBytes &a1) {
        Bytes s;
        Put(s, m.size(), 2);
        Put(s, a0.size(), 2);
        s += static_cast<char>(pick);
        s.append(m.begin(), m.end());
        s.append(a0.begin(), a0.end());
        s.append(a1.begin(), a1.end());
        Seed("btl_bind", name, s);
    };
    ObjMotion mo;
    mo.tracks = {{0, false, {{0, 1, 2, 3, 0}, {30, 4, 5, 6, 0}}}, {2, true, {{0, 0, 0, 0, 0}}}};
    mo.events = {{1, 3, 0, 1}, {2, 9, 0, 0}};
    std::vector<ObjBytes> me(40);
    for (int k = 1; k < 28; k += 2) me[k] = ObjBytes(32, static_cast<u8>(k));
    me[28] = mo.Bytes();
    me[31] = mo.Bytes();
    std::vector<ObjBytes> ae(12);
    ae[0] = ObjPacked(mo.Bytes());
    ae[3] = ObjPacked(mo.Bytes());
    ObjBytes cut = ObjPacked(mo.Bytes());
    cut.resize(cut.size() / 2);
    ae[7] = cut;
    ObjBytes a1 =
        ObjPackage({ObjBytes(16, 1), ObjBytes(), ObjBytes(16, 3), ObjBytes(16, 4), ObjBytes(16, 5), ObjBytes(16, 6)});
    seed("whole", 3, ObjPackage(me), ObjPackage(ae), a1);
    seed("cut-motion", 7, ObjPackage(me), ObjPackage(ae), a1);
    seed("empty", 0, ObjPackage({}), ObjBytes(), ObjBytes());

    // A face: model and texture files, eye table (12) and mouth tables (13..16), once with the
    // mouth shape chains (3..10) and once without.
    auto tex = [](u32 n) {
        std::vector<u32> w = TexFileWords(n);
        ObjBytes b(w.size() * 4);
        memcpy(b.data(), w.data(), b.size());
        return b;
    };
    std::vector<ObjBytes> face(17);
    ModelFile model;
    model.w[19] = 1;  // face texture entry 1
    face[2] = model.Bytes();
    face[11] = tex(2);
    face[12] = tex(3);
    for (int k = 13; k <= 16; k++) face[k] = tex(2);
    seed("face", 0, ObjPackage(face), ObjBytes(), ObjBytes());
    for (int k = 3; k <= 10; k++) face[k] = ObjBytes(96, 0);
    face[14] = tex(1);
    seed("face-mouths", 0, ObjPackage(face), ObjBytes(), ObjBytes());
}

// Member portraits: a texture file of two entries (texels and palette inside), an empty one, one
// whose entry table runs past 4,096 bytes and one whose palette does.
void Portraits() {
    Bytes p(4096, '\0');
    const auto word = [&](size_t at, u32 v) { std::memcpy(&p[at], &v, 4); };
    word(0, 2);    // count
    word(4, 8);    // entry table at byte 32
    for (u32 i = 0; i < 2; i++) {
        const size_t e = 32 + 64 * i;
        word(e, 64 + 256 * i);  // texels at byte 256 + 1,024 i
        word(e + 4, 900);       // palette at byte 3,600
        word(e + 8, 1024);
        word(e + 12, 64);
    }
    Seed("btl_portrait", "two-entries", p);
    Seed("btl_portrait", "empty", Bytes(4096, '\0'));
    Bytes cut = p;
    std::memcpy(&cut[4], "\xF0\x03\0\0", 4);  // table at byte 4,032
    Seed("btl_portrait", "table-past-end", cut);
    Bytes pal = p;
    std::memcpy(&pal[32 + 12], "\0\x10\0\0", 4);  // a 4,096-byte palette
    Seed("btl_portrait", "palette-past-end", pal);
    Seed("btl_portrait", "short", p.substr(0, 40));
}

// Prompt tables and requests: 33 icon definitions, four cue definitions and 28 text-engine icons
// (12 bytes each), the pad's two status words, then requests of four bytes (op, side, a, b; a row
// request is followed by eight icon and mode pairs).
void CostumeCaptionSeeds() {
    // Head: number, name offset from the block, chara; then a text block whose words lead to
    // UTF-16 names.
    const auto head = [](s32 number, u32 offset, s32 chara) {
        Bytes b;
        Put(b, static_cast<u32>(number), 4);
        Put(b, offset, 4);
        Put(b, static_cast<u32>(chara), 4);
        return b;
    };
    Bytes block(16, '\0');
    const auto name = [&block](std::initializer_list<u16> units) {
        const u32 at = static_cast<u32>(block.size());
        for (u16 u : units) Put(block, u, 2);
        Put(block, 0, 2);
        return at;
    };
    const u32 plain = name({'R', 'e', 'd'});
    const u32 odd = name({0x01, 'A', 0xD800, 0xDC00, 0xE9, 0x3042, 0xFFF0, 'B'});
    std::vector<u16> longName(200, 0x3042);
    const u32 longAt = static_cast<u32>(block.size());
    for (u16 u : longName) Put(block, u, 2);
    Put32At(block, 4, plain);
    Put32At(block, 8, odd);
    Put32At(block, 12, longAt);
    Seed("costume_caption", "plain", head(2, plain, 12) + block);
    Seed("costume_caption", "dropped-units", head(1, odd, 40) + block);
    Seed("costume_caption", "long-unterminated", head(1, longAt, 3) + block);
    Seed("costume_caption", "in-offset-table", head(3, 8, 12) + block);
    Seed("costume_caption", "past-reach", head(0, 70000, 12) + block);
    Seed("costume_caption", "fixed-name", head(3, plain, 86) + block);
    Seed("costume_caption", "negative-number", head(-5, plain, 12) + block);
    Seed("costume_caption", "no-block", head(1, 4, 12));
}

void HudPromptSeeds() {
    const auto def = [](Bytes &b, int tex, int cell, int width, int pressed, int frames, std::array<int, 6> time) {
        for (int v : {tex, cell, width, pressed}) Put(b, static_cast<u32>(v), 1);
        Put(b, static_cast<u32>(frames), 2);
        for (int t : time) Put(b, static_cast<u32>(t), 1);
    };
    Bytes tables;
    for (int i = 0; i < 33; i++) def(tables, i % 4, 32, 23, 2, 4, {3, 3, 3, 3, 0, 0});
    for (int i = 0; i < 4; i++) def(tables, i, 32, 19, 0, 1, {1, 0, 0, 0, 0, 0});
    for (int i = 0; i < 28; i++) def(tables, i < 20 ? i : i - 18, 32, 27, 1, 2, {4, 4, 0, 0, 0, 0});
    Put(tables, 2, 4);
    Put(tables, 0, 4);
    const auto ops = [](std::initializer_list<std::array<int, 4>> list) {
        Bytes b;
        for (const auto &o : list)
            for (int v : o) Put(b, static_cast<u32>(v), 1);
        return b;
    };
    Bytes rowPairs;
    for (int i = 0; i < 8; i++) {
        Put(rowPairs, static_cast<u32>(i & 1 ? 32 : 4 + i), 1);
        Put(rowPairs, static_cast<u32>(i & 1 ? 2 : 0), 1);
    }
    Seed("hud_prompt", "button-and-clear", tables + ops({{0, 0, 2, 0}, {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0},
                                                         {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0},
                                                         {9, 0, 0, 0}, {9, 0, 0, 0}, {1, 0, 0, 0}}));
    Seed("hud_prompt", "stick", tables + ops({{0, 1, 12, 0}, {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0},
                                              {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0},
                                              {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0}}));
    Seed("hud_prompt", "row-accepted", tables + ops({{2, 0, 7, 3}}) + rowPairs +
                                           ops({{9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 0}, {4, 0, 0, 0}}));
    Seed("hud_prompt", "row-cleared-frozen", tables + ops({{2, 1, 3, 1}}) + rowPairs +
                                                 ops({{9, 0, 0, 0}, {6, 0, 0, 0}, {3, 1, 0, 0}, {6, 0, 0, 0}}));
    Seed("hud_prompt", "cue", tables + ops({{5, 0, 1, 1}, {9, 0, 0, 0}, {9, 0, 0, 0}, {5, 0, 0, 0}, {7, 0, 0, 0}}));
    Seed("hud_prompt", "no-tables", Bytes(788, '\0') + ops({{0, 0, 8, 0}, {2, 1, 1, 0}, {5, 0, 1, 0}}));
}

// HUD files: the standard one, one with every block left out, and damaged offsets, tables, blocks
// and counts.
// Pause menu tables as the start-up data gives them, then a HUD file with menu texts.
void BtlMenuTables() {
    const auto tables = [](int countVersus, int resultId) {
        static PauseMenuTables t;
        t = PauseMenuTables{};
        const auto fill = [](BtlMenu &m, BtlMenuItem *it, int n, int firstId, int type) {
            m.count = n;
            m.scale = F32(0x3F800000);
            m.padX = 14;
            m.padY = 12;
            m.open = -1;
            for (int i = 0; i < n; i++) {
                it[i].id = firstId + i;
                it[i].text[0] = it[i].text[1] = static_cast<s16>(i);
                it[i].type = type;
            }
        };
        fill(t.menu[kPauseVersus], t.versus, countVersus, 12, 0);
        fill(t.menu[kPauseResultVersus], t.resultVersus, 7, resultId, 1);
        fill(t.menu[kPauseMode6], t.mode6, 7, 12, 0);
        fill(t.menu[kPauseMode1], t.mode1, 4, 13, 0);
        fill(t.menu[kPauseMode7], t.mode7, 1, 13, 0);
        fill(t.confirm, t.confirmItems, 3, 40, 1);
        t.confirmItems[0].text[0] = -1;
        t.confirmItems[2].type = 2;
        fill(t.skills, t.skillItems, 1, 50, 3);
        fill(t.cpuLevel, t.cpuLevelItems, 7, 60, 0);
        return Bytes(reinterpret_cast<const char *>(&t), sizeof t);
    };
    const Bytes file = menufile::Build({u"Pause", u"Retry", u"Quit", u"Return to Character Select"}, 48).bytes;
    const auto head = [](int mode, int pad, std::initializer_list<int> presses) {
        Bytes h(8, '\0');
        h[0] = static_cast<char>(mode);
        h[1] = static_cast<char>(pad + 1);
        int i = 2;
        for (int p : presses)
            if (i < 8) h[i++] = static_cast<char>(p);
        return h;
    };
    Seed("btl_menu", "versus-confirm", head(0, 0, {0, 3, 2, 3, 0, 4}) + tables(5, 12) + file);
    Seed("btl_menu", "training", head(6, 0, {2, 2, 2, 3, 3, 2}) + tables(5, 20) + file);
    Seed("btl_menu", "oversized", head(0, 1, {3, 3, 1, 5}) + tables(9, 12) + file);
    Seed("btl_menu", "pool-cycles", head(0x80, 0, {3, 2, 3, 4, 3, 1}) + tables(5, 12) + file);
    Seed("btl_menu", "no-file", head(1, 0, {5, 3}) + tables(5, 12));
}

void HudFiles() {
    hudfile::Layout l = hudfile::Standard();
    const Bytes good = hudfile::Build(l);
    Seed("hud_file", "standard", good);
    hudfile::Layout bare = hudfile::Standard();
    for (auto &r : bare.res)
        for (auto &t : r) t.image = t.clut = 0;
    Seed("hud_file", "no-blocks", hudfile::Build(bare));
    Bytes b = good;
    hudfile::Put32(b, 16, static_cast<uint32_t>(good.size()));
    Seed("hud_file", "resource-at-end", b);
    b = good;
    hudfile::Put32(b, l.resAt[2] + 4, 0x4000);
    Seed("hud_file", "table-past-end", b);
    b = good;
    hudfile::Put32(b, l.entryAt[0] + 64 * 8 + 8, 0x10000);
    Seed("hud_file", "image-past-end", b);
    b = good;
    hudfile::Put32(b, l.resAt[0], 5);
    Seed("hud_file", "few-textures", b);
    Seed("hud_file", "short", good.substr(0, 24));
}

// Camera animations: a time byte, then a record (head, channels, keys, defaults): sound ones with
// and without keys, held keys, a second relocation, and damaged counts and offsets.
void CameraAnims() {
    auto put32 = [](Bytes &b, size_t at, u32 v) { std::memcpy(&b[at], &v, 4); };
    auto putF = [&](Bytes &b, size_t at, float f) {
        u32 v;
        std::memcpy(&v, &f, 4);
        put32(b, at, v);
    };
    // head 36 (pad to 48), channels at 48 (16 each), keys after them (32 each), defaults last.
    auto anim = [&](int channels, int keysEach, u32 fixup, u32 version) {
        const size_t ch = 48, keys = ch + 16 * channels, defs = keys + 32 * keysEach;
        Bytes b(1 + defs + 32, 0);
        b[0] = 5;
        Bytes r(defs + 32, 0);
        put32(r, 4, fixup);
        put32(r, 8, static_cast<u32>(ch));
        put32(r, 12, static_cast<u32>(channels));
        putF(r, 20, 60.0f);
        put32(r, 24, static_cast<u32>(defs));
        put32(r, 28, 40);
        put32(r, 32, version);
        for (int c = 0; c < channels; c++) {
            put32(r, ch + 16 * c, static_cast<u32>(c));
            put32(r, ch + 16 * c + 4, static_cast<u32>(keys));
            put32(r, ch + 16 * c + 8, static_cast<u32>(keysEach));
        }
        for (int k = 0; k < keysEach; k++) {
            put32(r, keys + 32 * k, k == 1 ? 0x10u : 0u);
            putF(r, keys + 32 * k + 4, 10.0f * k);
            putF(r, keys + 32 * k + 8, 3.0f * k - 4.0f);
        }
        putF(r, defs, 1.0f);
        std::memcpy(&b[1], r.data(), r.size());
        return b;
    };
    Seed("demo_cam", "eight-channels", anim(8, 4, 1, 2));
    Seed("demo_cam", "one-channel-one-key", anim(1, 1, 1, 1));
    Seed("demo_cam", "no-keys", anim(3, 0, 1, 1));
    Bytes far = anim(2, 3, 1, 1);
    put32(far, 1 + 48, 12);  // a channel driving a value past the pose
    Seed("demo_cam", "index-past-pose", far);
    Bytes many = anim(2, 3, 1, 1);
    put32(many, 1 + 12, 0x40000000);
    Seed("demo_cam", "channel-count-huge", many);
    Bytes keys = anim(2, 3, 1, 1);
    put32(keys, 1 + 48 + 8, 1000);
    Seed("demo_cam", "key-count-past-end", keys);
    Seed("demo_cam", "short", Bytes(20, 1));
}

// Rule thinking: the code map, act and column codes, the situation, the fighter's move and skill
// tables, then an AI data block whose lists hold rules of every kind of condition.
void AiThink() {
    using ai_test::Rule;
    Bytes head;
    for (int c = 0; c < 128; ++c) head += static_cast<char>(c < 118 ? c : 118 + (c & 7));
    for (int j = 0; j < 24; ++j) head += static_cast<char>(16 + j);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 112; ++i) head += static_cast<char>(i % 8 == 0 ? 1 + i / 8 : 0);
    const Bytes world = Lit("\x1D\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x40\x30\x80\x01\x05\x00");
    Bytes tables(kAiMoveTableBytes + kAiSkillTableBytes, '\0');
    tables[kAiMoveKind] = 3, tables[kAiMoveKind + 1] = 6;
    for (int s = 0; s < 3; ++s) tables[kAiMoveTableBytes + kAiSkillKind + s] = static_cast<char>(s + 3);
    ai_test::AiDataSpec spec;
    for (int l = 0; l < 8; ++l)
        for (int g = 0; g < 12; ++g) {
            const int code = (l * 12 + g) % 128;
            spec.lists[l].push_back(Rule(g * 5 % 40, {{code, g}, {254, 0}, {(code + 40) % 128, 1}}, g % 3 == 0 ? 4 : 9,
                                         127 + g % 7));
        }
    for (int g = 0; g < 14; ++g) spec.lists[0].push_back(Rule(7 + g, {{35 + g, 0}}, 4, 127 + g % 6));
    for (AiThRates *t : {&spec.profile.lo, &spec.profile.hi}) {
        for (auto &row : t->basic) row[0] = 30;
        for (auto &row : t->tblF) row[0] = 40;
        t->act[0] = 50;
        t->misc[6] = 10;
    }
    for (int s = 0; s < 512; ++s) spec.stateClass[s] = static_cast<s8>(s % 34);
    ai_test::WritePack(spec);
    const Bytes block(reinterpret_cast<const char *>(ai_test::gPack) + ai_test::kPackHeader,
                      ai_test::gPackUsed - ai_test::kPackHeader);
    Seed("ai_think", "rules", head + world + tables + block);
    Seed("ai_think", "no-block", head + world + tables);
    Bytes cut = block.substr(0, block.size() / 2);
    Seed("ai_think", "cut", head + world + tables + cut);
}

// The sequence runner: the situation, the stack, the fighter's move and skill tables, then an AI
// data block whose sequences use every pick and step test (and a few that leave their tables).
void AiSeq() {
    AiDataBuilder b = AiDataBuilder::WithProfiles(1);
    std::vector<BtlAiSeqStep> steps;
    auto step = [](int handler, int group, int cls, s32 hold, s32 press) {
        BtlAiSeqStep s = AiSeqStep(handler, group, cls, hold, press);
        s.special = static_cast<s16>(handler % 4);
        return s;
    };
    for (int id = 0; id < 70; ++id) {
        b.act.first[id] = static_cast<u16>(steps.size());
        const int n = 1 + id % 5;
        for (int k = 0; k < n; ++k) steps.push_back(step((id + k) % 24, k / 2, k == 0 ? -1 : id % 34, 1 << (k % 14), 2));
        b.act.count[id] = static_cast<u8>(n);
        b.act.pick[id] = static_cast<s8>(id % 16);
        b.act.timeout[id] = static_cast<s8>(id % 3);
        b.act.seqFlags[id] = static_cast<u16>(id % 32);
    }
    b.act.pick[70] = 20, b.act.count[70] = 1;              // a pick past the table
    b.act.first[71] = 4000, b.act.count[71] = 3;           // steps past the data
    b.act.count[72] = 1, b.act.first[72] = static_cast<u16>(steps.size());
    steps.push_back(step(30, 0, -1, 1, 0));                // a test past the table
    for (int s = 0; s < 512; ++s) b.act.stateClass[s] = static_cast<s8>(s % 34), b.act.stateFlags[s] = static_cast<u8>(s % 3);
    for (AiThRates *t : {&b.profile[0].lo, &b.profile[0].hi}) {
        for (int j = 0; j < 36; ++j) t->act[j] = static_cast<u8>(10 + j);
        for (int m = 0; m < 28; ++m) t->misc[m] = 40;
    }
    b.steps = steps;
    const std::vector<u8> block = b.Build();
    const Bytes data(block.begin(), block.end());
    const Bytes world = Lit("\x1D\x00\x05\x00\xAA\x01\x40\x30\x80\x30\x07\x01\x0A\x22\x03\x10");
    Bytes tables(kAiMoveTableBytes + kAiSkillTableBytes, '\0');
    tables[kAiMoveId] = 12, tables[kAiMoveKind] = 4;
    for (int s = 0; s < 3; ++s) tables[kAiMoveTableBytes + kAiSkillKind + s] = static_cast<char>(s + 4);
    tables[kAiMoveTableBytes + 318 + 1] = 2;
    auto stackOf = [](std::vector<int> ids) {
        Bytes st(17, '\0');
        st[0] = static_cast<char>(ids.size());
        for (size_t k = 0; k < ids.size(); ++k) st[1 + 2 * k] = static_cast<char>(ids[k]), st[2 + 2 * k] = static_cast<char>(k + 1);
        return st;
    };
    Seed("ai_seq", "steps", world + stackOf({5, 9, 17, 23, 34, 3, 46, 63}) + tables + data);
    Seed("ai_seq", "picks", world + stackOf({10, 14, 29, 13, 15, 16, 21, 69}) + tables + data);
    Seed("ai_seq", "faults", world + stackOf({70, 71, 72, 200}) + tables + data);
    Seed("ai_seq", "runners", world + stackOf({7, 25, 26, 54, 3}) + tables + data);
    Seed("ai_seq", "no-block", world + stackOf({9}) + tables);
    Seed("ai_seq", "cut", world + stackOf({9, 40}) + tables + data.substr(0, data.size() / 2));
}

// Character parameter sections: six bytes (character, rule set and abilities, action, animation,
// charges), then pack 0 whose entry 1 is the section: whole, cut inside a record, without one.
void CharParams() {
    static CharParamSection sec;
    sec.Clear();
    sec.Param().blastLimitA = 3;
    sec.Param().maxPowerChargeTime = F32(0x3D088888);
    sec.Param().blastGain = 30000000;
    for (u8 &t : sec.Param().transTarget) t = 255;
    sec.Param().transCost[1] = 2;
    sec.Atk(0).damage = 1000;
    sec.Atk(3).damage = 1200;
    sec.Atk(3).guardA = 1;
    sec.KiBlast(0).damage = 900;
    sec.KiBlast(0).hits = 2;
    sec.KiBlast(12).damage = 600;
    sec.Super().damage[0] = 1234;
    sec.Super().shots[0] = 2, sec.Super().hitsB[0] = 3;
    sec.Super().lastStep[1] = -1, sec.Super().steps[1] = 4;
    sec.Super().throwChara[0][0] = 300;
    sec.Skill().hitsC[0] = -1;
    sec.Skill().damage[0] = 5000;
    sec.Skill().healthPct[1] = -50;
    sec.Move().speed[4] = F32(0x42C80000);
    sec.Move().kiCost[0] = 3000;
    auto seed = [](const char *name, Bytes head, const std::vector<u8> &pack) {
        Seed("char_param", name, head + Bytes(pack.begin(), pack.end()));
    };
    seed("whole", Lit("\x00\x01\x60\x00\x01\x59"), sec.Pack());
    seed("whole-online-abilities", Lit("\x09\xFF\x00\x00\x00\x95"), sec.Pack());
    seed("cut-in-attacks", Lit("\x03\x00\x8C\x00\x03\x00"), sec.Pack(12200));
    seed("cut-in-parameters", Lit("\x07\x02\x00\x00\x45\x30"), sec.Pack(11700));
    seed("cut-before-movement", Lit("\x02\x00\x00\x00\x00\x00"), sec.Pack(9000));
    // Placement files: whole, one line short, a table word past the file; then absent.
    static CharPlaceFile place;
    place.Clear();
    place.Entry(3, 2) = BtlPlaceEntry{F32(0x41200000), kZero, F32(0xC1200000), F32(0x42B40000)};
    const std::vector<u8> whole(place.bytes, place.bytes + sizeof place.bytes);
    std::vector<u8> shortFile(whole.begin(), whole.end() - 16), farWord = whole;
    farWord[13] = 0x40;
    seed("placements", Lit("\x00\x01\x60\x00\x01\x03"), sec.Pack(kBtlSectionBytes, PlacePackage({whole, shortFile, farWord})));
    seed("placements-stage-38", Lit("\x05\x00\x00\x00\x00\x26"), sec.Pack(kBtlSectionBytes, PlacePackage({{}, whole})));
    seed("placements-negative-stage", Lit("\x02\x00\x00\x00\x00\xFF"), sec.Pack(kBtlSectionBytes, PlacePackage({whole})));
    std::vector<u8> none = sec.Pack(0);
    seed("no-section", Lit("\x01\x00\x00\x00\x00\x00"), none);
}

// The stage ray's input: four header words (zone count, zone array, object count, object table as
// offsets into the blob), the segment's two points, then a blob built for where the target puts
// it (at the end of its window).
void StageRays() {
    constexpr u32 kWindowEnd = 0x30000000 + 0x00100000;
    auto input = [](const std::vector<RayZone> &zones, const std::vector<int> &objs, std::array<float, 6> seg) {
        const u32 n = static_cast<u32>(RayBlob_Make(0, zones, objs).bytes.size());
        const u32 base = kWindowEnd - n;
        const RayBlob b = RayBlob_Make(base, zones, objs);
        Bytes out;
        auto put = [&out](u32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
        put(b.zoneCount);
        put(b.zones - base);
        put(b.objCount);
        put(b.objs ? b.objs - base : 0);
        for (float f : seg) put(ray_blob::Bits(f));
        return out + b.bytes;
    };
    const std::array<float, 6> across = {0, 0, 1, 10, 0, 1};
    RayZone wall{{0, 0}, {100, 100}, RayBlob_Wall(5.0f, 8), {}};
    Seed("stage_ray", "one-wall", input({wall}, {}, across));
    RayZone objects = wall;
    objects.recs.push_back({0, 0, RayBlob_Wall(2.0f, 2)});
    objects.recs.push_back({1, 1, RayBlob_Wall(3.0f, 2)});
    Seed("stage_ray", "object-meshes", input({objects}, {0, 1}, across));
    RayZone flagged = wall;
    for (RayTri &t : flagged.tris) t.flags = 0x40;
    Seed("stage_ray", "flagged-polygons", input({flagged}, {}, across));
    RayZone deep{{0, 0}, {100, 100}, RayBlob_Wall(5.0f, 200), {}};
    Seed("stage_ray", "two-zones-deep-tree", input({deep, wall}, {}, {-20, 3, 1, 20, -3, 2}));
    Bytes bad = input({objects}, {0, 1}, across);
    std::memset(&bad[40 + 20], 0xFF, 4);  // zone 0's record count
    Seed("stage_ray", "record-count-negative", bad);
    Seed("stage_ray", "no-zones", input({}, {}, across));
    Seed("stage_ray", "short", Bytes(40, 0));
}

// Attack move records: a state prefix of six bytes, then 62 records of 24 bytes.
void AttackRecords() {
    auto table = [](int leadIn, int kind, int parts, int follow, int alt, int skill) {
        Bytes b = {char(0x01), char(0xFF), char(0x10), 0, char(0x08), 0};
        for (int i = 0; i < 62; i++) {
            char r[24] = {};
            r[0] = 12;
            r[1] = static_cast<char>(leadIn);
            r[2] = static_cast<char>(i % 3);
            r[4] = static_cast<char>(parts);
            r[5] = static_cast<char>(kind);
            r[6] = static_cast<char>(i * 4);
            r[12] = 5;
            r[13] = r[14] = static_cast<char>(follow);
            r[15] = r[16] = static_cast<char>(alt);
            r[17] = 2;
            r[18] = static_cast<char>(i & 1 ? -1 : 3);
            r[19] = static_cast<char>(skill);
            r[20] = static_cast<char>(i & 1 ? 0x20 : 0);
            b.append(r, sizeof r);
        }
        return b;
    };
    Seed("btl_attack_rec", "plain", table(0, 0, 1, 1, 2, -1));
    Seed("btl_attack_rec", "lead-ins-and-conditions", table(4, 7, 3, 5, 6, 36));
    Seed("btl_attack_rec", "follow-ups-outside", table(9, 9, 0, -1, 100, 70));
    Seed("btl_attack_rec", "short", Bytes(30, char(0x81)));
}

// Fonts: header, texture record at 48, glyphs at 112, then pixels and palette.
Bytes FontBytes(const std::vector<std::array<u16, 3>> &glyphs, int lineHeight) {
    Bytes f(112 + 6 * glyphs.size(), '\0');
    u32 pix = static_cast<u32>((f.size() + 15) & ~size_t{15});
    f.resize(pix + 256 + 64, '\0');
    Put32At(f, 12, 48);
    Put32At(f, 20, 112);
    Put32At(f, 24, static_cast<u32>(glyphs.size()));
    Put32At(f, 32, static_cast<u32>(lineHeight));
    Put32At(f, 48, pix);
    Put32At(f, 52, pix + 256);
    Put32At(f, 56, 256);
    Put32At(f, 60, 64);
    Put32At(f, 72, 0x1410);
    Put32At(f, 96, 20u << 20 | 10u << 26 | 2u << 30);
    Put32At(f, 100, 2);
    for (size_t i = 0; i < glyphs.size(); i++)
        for (int k = 0; k < 3; k++) {
            f[112 + 6 * i + 2 * k] = static_cast<char>(glyphs[i][k]);
            f[112 + 6 * i + 2 * k + 1] = static_cast<char>(glyphs[i][k] >> 8);
        }
    return f;
}

// Password checks: u32 n, n bytes of check data (entries 1..5: fighter id map, old item levels,
// conversion table, old item info, old fighters), a current record, an old record, a typed line.
void PassChecks() {
    using B = clipfile::Bytes;
    auto put32 = [](B &b, size_t at, u32 v) {
        for (int k = 0; k < 4; k++) b[at + k] = static_cast<u8>(v >> (8 * k));
    };
    B idMap(4 * 202, 0), oldItems(4 * 265, 0), convert(4 * 126, 0), info(2 * 351, 0), chara(4 * 202, 0);
    for (u32 id = 0; id < 202; id++) put32(idMap, 4 * id, id % 150);
    for (u32 id = 1; id <= 265; id++) {
        oldItems[4 * (id - 1) + 1] = static_cast<u8>(id % 9);
        oldItems[4 * (id - 1) + 2] = static_cast<u8>(id % 4);
        oldItems[4 * (id - 1) + 3] = static_cast<u8>(id % 5);
    }
    for (u32 i = 0; i < 126; i++) put32(convert, 4 * i, i % 5 == 0 ? 999u : i * 2);
    for (u32 id = 1; id <= 351; id++) {
        info[2 * (id - 1)] = id % 7 ? 0x20 : 0x21;
        info[2 * (id - 1) + 1] = static_cast<u8>(id % 3);
    }
    for (u32 id = 0; id < 202; id++) {
        chara[4 * id] = 0x3;
        chara[4 * id + 2] = id % 11 ? 1 : 0;
    }
    const B check = menupack::Pack({B(4, 0), idMap, oldItems, convert, info, chara});
    const Bytes checkBytes(check.begin(), check.end());

    ChrPassData cur = {};
    cur.charId = 12;
    cur.item[0] = 3;
    cur.item[1] = 6;
    cur.item[7] = 2;
    cur.extraSlots = 1;
    OldPassChar old = {};
    old.charId = 20;
    old.item[0] = 4;
    old.item[1] = 9;
    const Bytes curBytes(reinterpret_cast<const char *>(&cur), sizeof cur);
    const Bytes oldBytes(reinterpret_cast<const char *>(&old), sizeof old);
    auto input = [&](const Bytes &data, const Bytes &text) {
        Bytes in(4, '\0');
        Put32At(in, 0, static_cast<u32>(data.size()));
        return in + data + curBytes + oldBytes + text;
    };
    ChrPass_Encode(&cur);
    Seed("pass_check", "current-line", input(checkBytes, ChrPass_GetText()));
    OldPass_EncodeChar(&old);
    Seed("pass_check", "old-line", input(checkBytes, OldPass_GetText()));
    Seed("pass_check", "cut-check-data", input(checkBytes.substr(0, checkBytes.size() / 3), OldPass_GetText()));
    Bytes wild = checkBytes;
    Put32At(wild, 8, 0xFFFFFFF0u);
    Seed("pass_check", "entry-past-end", input(wild, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh"));
    Seed("pass_check", "no-check-data", input("", OldPass_GetText()));
}

// Data center: 14 saved records, 7 replay slots, u32 n and a fighter grid of n bytes, a typed
// line, then pad bytes (low three bits the button, bit 3 repeat, bits 4-5 the box's answer, bits
// 6-7 the card poll).
void DcRecords() {
    auto rec = [](s32 chara, std::initializer_list<u16> items, u16 level) {
        Bytes r(28, '\0');
        int k = 0;
        for (u16 id : items) {
            r[2 * k] = static_cast<char>(id & 0xFF);
            r[2 * k + 1] = static_cast<char>(id >> 8);
            k++;
        }
        r[20] = static_cast<char>(level);
        Put32At(r, 24, static_cast<u32>(chara));
        return r;
    };
    auto slot = [](s32 flags, s32 chara) {
        Bytes s(44, '\0');
        Put32At(s, 0, static_cast<u32>(flags));
        for (int i = 0; i < 10; i++) Put32At(s, 4 + 4 * i, static_cast<u32>(chara + i));
        return s;
    };
    auto grid = [](std::initializer_list<s32> ids) {
        Bytes g(16 + 36 * ids.size(), '\0');
        Put32At(g, 0, static_cast<u32>(ids.size()));
        size_t i = 0;
        for (s32 id : ids) Put32At(g, 16 + 36 * i++, static_cast<u32>(id));
        return g;
    };
    auto input = [](const Bytes &recs, const Bytes &slots, const Bytes &g, const Bytes &text, const Bytes &pad) {
        Bytes in = recs + slots;
        Bytes n(4, '\0');
        Put32At(n, 0, static_cast<u32>(g.size()));
        return in + n + g + text + pad;
    };
    Bytes good, damaged;
    for (int i = 0; i < 14; i++) {
        good += i % 3 == 0 ? rec(i + 2, {1, 5, 0, 0, 0, 0, 0, 9}, 2) : rec(-1, {}, 0);
        damaged += rec(i % 2 ? 300 + i : -5 - i, {351, 0xFFFF, 700, 0, 2, 0, 0, 0x8000}, 0xFFFF);
    }
    Bytes slots, wildSlots;
    for (int i = 0; i < 7; i++) {
        slots += slot(i % 2, 3 * i);
        wildSlots += slot(-1, 160 + i);
    }
    const Bytes line = std::string(33, 'A') + "B";
    const Bytes old = std::string(32, 'c') + "  ";
    // Pad: down, down, cross (pick), down, cross (items), down, up, triangle, enter presses.
    const Bytes pad = {'\x09', '\x09', '\x04', '\x09', '\x04', '\x09', '\x08', '\x05', '\x0B', '\x04', '\x14', '\x54', '\xC5'};
    Seed("dc_records", "filled-records", input(good, slots, grid({2, 5, 8}), line, pad));
    Seed("dc_records", "damaged-records", input(damaged, wildSlots, grid({-1, 400}), old, pad));
    Bytes shortGrid = grid({2, 5});
    Put32At(shortGrid, 0, 0x7FFFFFFFu);
    Seed("dc_records", "grid-count-past-end", input(good, slots, shortGrid, line, pad + pad));
    Seed("dc_records", "no-grid", input(good, wildSlots, "", std::string(34, ' '), "\xFF\xFF\x06\x46\x86"));
}

// Fighter and item tables: an item set of 16 bytes (also the saved levels), then the file.
void ChrTables() {
    ChrTblFileBuilder b;
    for (int id = 1; id <= 6; id++) {
        ItemTblEntry &e = b.Item(id);
        e.type = static_cast<u8>(id % 3);
        e.slots = static_cast<u8>(id);
        e.stat[id % 4] = static_cast<s16>(id * 7 - 20);
        e.flags = id << 2;
        e.ability[id % 4] = 1 << id;
    }
    b.Item(140).type = 2;
    for (int c = 0; c < kChrTblRows; c++) {
        ChrTblEntry &r = b.Chara(c);
        r.costumes = static_cast<u16>(c % 7);
        r.cost = static_cast<u16>(c);
        r.flags = static_cast<u16>(c & 1);
        for (int l = 0; l < 7 - c % 8; l++) r.exp[l] = static_cast<u32>(100 * (l + 1));
        r.link[c % 4] = static_cast<u8>((c + 1) % 256);
    }
    Bytes set;
    for (int v : {1, 2, 3, 140, 0, 6, 7, 900}) Put(set, static_cast<u64>(v), 2);
    const Bytes file = b.Bytes();
    Seed("chr_tbl", "items-first", set + file);
    b.charasFirst = true;
    Seed("chr_tbl", "charas-first", set + b.Bytes());
    Seed("chr_tbl", "cut-in-a-row", set + file.substr(0, file.size() / 2));
    Bytes past = file;
    Put32At(past, 4, 0xFFFFFFF0u);
    Put32At(past, 8, static_cast<u32>(file.size() - 8));
    Seed("chr_tbl", "offsets-past-end", set + past);
    Bytes levels;
    for (int v : {7, 8, 65535, 6, 0, 3, 12, 1}) Put(levels, static_cast<u64>(v), 2);
    Seed("chr_tbl", "high-levels", levels + file);
    Seed("chr_tbl", "header-only", set + file.substr(0, 12));
}

void FontFiles() {
    std::vector<std::array<u16, 3>> g;
    for (u16 c = 32; c < 96; c++) g.push_back({c, static_cast<u16>((c - 32) * 8 | (8 + c % 5) << 10 | (c & 1) << 15),
                                               static_cast<u16>(16 << 10 | (c & 2) << 14)});
    Bytes font = FontBytes(g, 18);
    Seed("font_data", "font", Bytes{'\x02', '\0'} + font);
    Bytes cut = font;
    cut.resize(200);
    Seed("font_data", "font-cut", Bytes{'\x04', '\1'} + cut);
    Bytes many = font;
    Put32At(many, 24, 0x7FFFFFFF);
    Seed("font_data", "glyph-count-huge", Bytes{'\x02', '\2'} + many);
    Bytes moved = font;
    Put32At(moved, 12, 0xFFFFFFC0u);
    Seed("font_data", "texture-far", Bytes{'\x02', '\3'} + moved);
    // A boot package: the two fonts at words 1 and 2, an icon set of two textures at word 8.
    Bytes boot(64, '\0');
    Put32At(boot, 4, 64 | 1);
    boot += font;
    Put32At(boot, 8, static_cast<u32>(boot.size()));
    boot += FontBytes({{'A', 0 | 12 << 10, 256 | 16 << 10}, {0xFF10, 32 | 16 << 10, 0 | 16 << 10}}, 20);
    boot.resize((boot.size() + 15) & ~size_t{15}, '\0');
    u32 icons = static_cast<u32>(boot.size());
    Put32At(boot, 32, icons);
    Bytes set(32 + 2 * 64 + 256, '\0');
    Put32At(set, 0, 2);
    Put32At(set, 4, 8);
    for (u32 i = 0; i < 2; i++) {
        Put32At(set, 32 + 64 * i, (160 + 64 * i) / 4);
        Put32At(set, 32 + 64 * i + 4, (160 + 64 * i + 32) / 4);
        Put32At(set, 32 + 64 * i + 8, 32);
        Put32At(set, 32 + 64 * i + 12, 32);
        Put32At(set, 32 + 64 * i + 48, 6u << 26 | 2u << 30);
        Put32At(set, 32 + 64 * i + 52, 1);
    }
    boot += set;
    Seed("font_data", "boot-package", Bytes{'\x01', '\1'} + boot);
    Bytes badSet = boot;
    Put32At(badSet, icons, 0x10000);
    Seed("font_data", "boot-icon-count-huge", Bytes{'\x01', '\1'} + badSet);
    Bytes badOfs = boot;
    Put32At(badOfs, 8, 0x7FFFFFF0u);
    Seed("font_data", "boot-font-offset-far", Bytes{'\x01', '\0'} + badOfs);
}

// Navigation blocks after the search's two points: chains, a full 256-node grid, excluded and
// object-tied nodes, and the damaged forms the bind refuses.
void StageNavBlocks() {
    auto seed = [](const char *name, const StageNavBuilder &b, std::array<float, 6> pts) {
        Bytes out(reinterpret_cast<const char *>(pts.data()), sizeof(float) * pts.size());
        std::vector<u8> block = b.Block();
        Seed("stage_nav", name, out + Bytes(block.begin(), block.end()));
    };
    seed("chain", StageNavBuilder::Chain(4), {0, 0, 0, 300, 0, 0});
    seed("long-chain", StageNavBuilder::Chain(20), {0, 0, 0, 1900, 0, 0});
    StageNavBuilder grid = StageNavBuilder::Grid(16);
    grid.nodes[255].links.clear();
    for (StgBuildNavNode &n : grid.nodes)
        std::erase(n.links, 255);
    seed("grid-unreachable", grid, {0, 0, 0, 750, 0, 750});
    StageNavBuilder marks = StageNavBuilder::Chain(6);
    marks.nodes[1].obj = 3, marks.nodes[2].flags = 1, marks.nodes[4].obj = 0, marks.nodes[4].flags = 2;
    seed("marks", marks, {0, 0, 0, 500, 0, 0});
    seed("count-257", StageNavBuilder::Chain(257), {0, 0, 0, 100, 0, 0});
    StageNavBuilder link = StageNavBuilder::Chain(3);
    link.nodes[1].links = {3};
    seed("link-out", link, {0, 0, 0, 200, 0, 0});
    StageNavBuilder past = StageNavBuilder::Chain(3);
    past.count = 9;
    seed("count-past-end", past, {0, 0, 0, 200, 0, 0});
    StageNavBuilder version = StageNavBuilder::Chain(2);
    version.version = 2;
    seed("version-2", version, {0, 0, 0, 100, 0, 0});
}

// The main menu's message table (36, 64 and 256 lines, one line's offset leaving the block), a
// texture entry of each label format over its texels with a few runs, and tag-team texts.
void MainMenuData() {
    auto seed = [](const std::string &name, char kind, const Bytes &rest) {
        Seed("main_menu_data", name, Bytes(1, kind) + rest);
    };
    auto bytes = [](const clipfile::Bytes &b) { return Bytes(b.begin(), b.end()); };
    seed("table-36", 0, bytes(menufile::MenuMessages(36)));
    seed("table-256", 0, bytes(menufile::MenuMessages(256)));
    clipfile::Bytes far = menufile::MenuMessages(40);
    far[4 * 3 + 2] = 0x40;
    seed("table-line-outside", 0, bytes(far));
    auto texture = [&](const std::string &name, int tw, int th, int psm, size_t texels) {
        TexEntry e{};
        e.pixSize = static_cast<u32>(96 + texels);
        e.tex0 = static_cast<u64>(psm) << 20 | static_cast<u64>(tw) << 26 | static_cast<u64>(th) << 30;
        Bytes b(reinterpret_cast<const char *>(&e), sizeof e);
        b.append(96 + texels, '\0');
        const uint8_t runs[8] = {0, 40, 10, 7, 31, 200, 50, 9};
        b.replace(b.size() - 8, 8, reinterpret_cast<const char *>(runs), 8);
        seed(name, 1, b);
    };
    texture("tex-512x256-8bit", 9, 8, 0x13, 512 * 256);
    texture("tex-512x128-4bit", 9, 7, 0x14, 512 * 64);
    texture("tex-512x128-8bit-short", 9, 7, 0x13, 4000);
    texture("tex-256x256", 8, 8, 0x13, 256 * 256);
    seed("text-english", 2, Bytes(1, '\xFB') + "Build two teams for simultaneous battles with players and CPU fighters.");
    seed("text-cut-utf8", 2, Bytes(1, '\x10') + "caf\xC3\xA9 \xE2\x82 \xF0\x9F\x98\x80 longer words than thirty characters");
}

// The team select's unpacked section: a word table of 58 entries whose stage list (39), fighter
// cells (42) and music list (56) are filled, after 48 bytes of progress words; whole, with counts
// past the block and with stored cursors far off the grid.
void TeamSelPacks() {
    auto block = [](int stages, int cells, int music, int32_t stageCount, int32_t cellCount) {
        const int entries = 58;
        std::vector<int32_t> words(static_cast<size_t>(entries), 0);
        Bytes body;
        auto put = [&body](int32_t v) { body.append(reinterpret_cast<const char *>(&v), 4); };
        auto entry = [&](int k) { words[static_cast<size_t>(k)] = static_cast<int32_t>(4 * entries + body.size()); };
        entry(0);
        for (int i = 0; i < 4; i++) put(0);
        for (int k = 1; k < entries; k++) words[static_cast<size_t>(k)] = words[0];
        entry(39);
        put(stageCount), put(0), put(0), put(0);
        for (int i = 0; i < stages; i++) put(i % 3 == 2 ? 35 : i);
        entry(42);
        put(cellCount), put(0), put(0), put(0);
        for (int i = 0; i < cells; i++) {
            put(i % 9 == 4 ? 161 : i), put(i % 5 == 1 ? 2 : 0);
            for (int f = 0; f < 7; f++) put(f < 2 ? i + 20 + f : 164);
        }
        entry(56);
        put(music), put(0), put(0), put(0);
        for (int i = 0; i < music; i++) put(i);
        Bytes out(reinterpret_cast<const char *>(words.data()), 4 * words.size());
        return out + body;
    };
    auto seed = [](const std::string &name, std::vector<int32_t> head, const Bytes &b) {
        head.resize(12, 0);
        Bytes out(reinterpret_cast<const char *>(head.data()), 48);
        Seed("team_sel_pack", name, out + b);
    };
    seed("whole", {0, 1, 0, 0, 0, 1, 1, 7, 3, 1, 2, 1}, block(36, 28, 12, 36, 28));
    seed("counts-past-block", {3, 0, 9, -4, 7, 5, 200, 900, 99, 0, 2, 2}, block(6, 3, 4, 4000, 9000));
    seed("far-cursors", {0x7FFFFFFF, 0x7FFFFFFE, -1, 99, -99, -1, -1, -7, -1, 2, 2, 0}, block(12, 14, 30, 12, 14));
}

// The versus select's section data: an id list, a roster, packed pictures (a texture file with
// one image, a header claiming more than the buffer, a packed length past the data).
void CharSelData() {
    auto seed = [](const std::string &name, uint8_t steer, const Bytes &body) {
        Bytes b(1, static_cast<char>(steer));
        Seed("char_sel_data", name, b + body);
    };
    Bytes list;
    Put(list, 12, 4);
    list.append(12, '\0');
    for (u32 i = 0; i < 12; i++) Put(list, i == 5 ? 35 : i, 4);
    seed("id-list", 0, list);
    Bytes roster;
    Put(roster, 3, 4);
    roster.append(12, '\0');
    for (u32 i = 0; i < 3; i++) {
        Put(roster, i == 1 ? 161 : i, 4);
        Put(roster, i == 2 ? 2 : 0, 4);
        for (u32 k = 0; k < 7; k++) Put(roster, k < 2 && i == 2 ? 10 + k : 0, 4);
    }
    seed("roster", 1, roster);
    const auto texFile = menupack::TexFile({{16, 16, menupack::GreyTexel}});
    const Bytes tex(texFile.begin(), texFile.end());
    auto stored = [](const Bytes &raw) {
        Bytes table = Lit("\xFF\x80\xFE");
        return Bpe(static_cast<u32>(raw.size()), BpeBlock(table, raw));
    };
    seed("face", 0, stored(tex));
    seed("stage", 1, stored(tex));
    Bytes big = stored(tex);
    big[2] = 0x7F;  // decoded size far past the buffer
    seed("claims-too-much", 0, big);
    Bytes past = stored(tex);
    past[5] = 0x10;  // packed length past the data
    seed("packed-past-end", 1, past);
}

// The options screen's resource block: whole, with a damaged music count, and with a texture
// resource whose entry table leaves the block.
void OptionResources() {
    auto seed = [](const std::string &name, uint8_t steer, const optfile::Bytes &block) {
        Bytes b(1, static_cast<char>(steer));
        b.append(block.begin(), block.end());
        Seed("option_res", name, b);
    };
    const optfile::Bytes clip = optfile::Clip();
    seed("whole", 0x40, optfile::Resource(clip, optfile::MusicList({0, 3, 24, 9, 17, 40, 41, 42, 226})));
    seed("short-album", 0x07, optfile::Resource(clip, optfile::MusicList({12, 12, 300, -1})));
    seed("count-past-list", 0x9F, optfile::Resource(clip, optfile::MusicList({1, 2}, 0x7FFFFFFF)));
    optfile::Bytes bad = optfile::Resource(clip, optfile::MusicList({5}, -3));
    const uint32_t tex = bad[4] | bad[5] << 8 | bad[6] << 16 | static_cast<uint32_t>(bad[7]) << 24;
    bad[tex] = 0xFF, bad[tex + 1] = 0xFF;  // 65,535 pictures
    seed("texture-past-block", 0x21, bad);
    seed("table-only", 0x00, optfile::Bytes(39 * 4, 0xF0));
}

// Archive 0 of the first boot: whole, cut inside the logo pack, with the logo pack's word table
// pointing past it, and with a picture whose entry table leaves the pack.
void BootArchives() {
    const Bytes whole = bootfile::BootArchive();
    Seed("boot_archive", "whole", whole);
    Seed("boot_archive", "cut", whole.substr(0, whole.size() / 3));
    clipfile::Bytes logos = bootfile::LogoPack();
    for (int k = 0; k < 4; k++) logos[4 * 5 + k] = static_cast<uint8_t>(0xF0);
    clipfile::Bytes picture = logos;
    const uint32_t six = picture[24] | picture[25] << 8;
    picture[six] = 0xFF;  // 255 pictures in the file
    const clipfile::Bytes card = menupack::Pack({clipfile::Bytes(16, 0), bootfile::DialogFile()});
    for (const auto &[name, pack] : {std::pair<const char *, clipfile::Bytes>{"entry-past-pack", logos},
                                     std::pair<const char *, clipfile::Bytes>{"picture-past-pack", picture}}) {
        const clipfile::Bytes arc = menupack::Pack({clipfile::Bytes(16, 0), clipfile::Bytes(16, 0),
                                                    bootfile::ToBytes(Test_StoredBytePairs(card)),
                                                    bootfile::ToBytes(Test_StoredBytePairs(pack))});
        Seed("boot_archive", name, Bytes(arc.begin(), arc.end()));
    }
    Seed("boot_archive", "words-only", Bytes(16, '\xF0'));
}

// Menu data: byte 0 the reader (0 lip data, 1 lip pack, 2 pack and text readers, 3 windows),
// byte 1 a line or reward kind, four bytes of value, then the data.
void MenuData() {
    auto seed = [](const std::string &name, u8 mode, u8 param, s32 value, const clipfile::Bytes &body) {
        ::Bytes b;
        b.push_back(static_cast<char>(mode));
        b.push_back(static_cast<char>(param));
        Put(b, static_cast<u32>(value), 4);
        b.append(body.begin(), body.end());
        Seed("menu_data", name, b);
    };
    auto lip = [](const std::vector<std::pair<u16, u16>> &keys, u32 count) {
        clipfile::Bytes b(8, 0);
        clipfile::Put32(b, count);
        clipfile::Put32(b, 0);
        for (auto [t, m] : keys) {
            clipfile::Put16(b, t);
            clipfile::Put16(b, m);
        }
        return b;
    };
    const clipfile::Bytes track = lip({{0, 1}, {3, 0}, {5, 1}, {9, 0}}, 4);
    seed("lip-track", 0, 0, 0, track);
    seed("lip-no-keys", 0, 0, 0, lip({}, 0));
    seed("lip-count-past", 0, 0, 0, lip({{0, 1}}, 9));
    seed("lip-late-start", 0, 0, 0, lip({{4, 1}, {8, 0}}, 2));
    clipfile::Bytes pack(4, 0);
    clipfile::Put32(pack, 20);
    clipfile::Put32(pack, 20);
    pack.insert(pack.end(), track.begin(), track.end());
    seed("lip-pack", 1, 8, 0, pack);
    seed("lip-pack-line-past", 1, 40, 0, pack);
    seed("text-block", 2, 1, 0, menupack::TextBlock({u"one", u"two", u"three<PAD=1>"}));
    seed("pack", 2, 0, 0, menupack::Pack({clipfile::Bytes(8, 1), menupack::WordImages(2)}));
    const clipfile::Bytes items = menupack::ItemWindowPack(8, 12, 4);
    seed("windows-money", 3, 6, -1200, items);
    seed("windows-title", 3, 8, 37, items);
    seed("windows-item", 3, 2, 1, items);
    seed("windows-item-before", 3, 2, -3, items);
    seed("windows-message", 3, 3, 1, menupack::MessageWindowPack());
    seed("windows-icon", 3, 1, 3, menupack::IconWindowPack());
}

// Common packs with AI data blocks: a full one, a bare one, one without AI data, a damaged one.
void AiDataPacks() {
    auto seed = [](const char *name, const std::vector<u8> &pack) {
        Seed("ai_data", name, Bytes(pack.begin(), pack.end()));
    };
    AiDataBuilder full = AiDataBuilder::WithProfiles(3);
    full.present[1] = false;
    full.stepBytes = 60;
    for (int s = 0; s < 512; ++s) {
        full.act.stateClass[s] = static_cast<s8>(s % 34);
        full.act.stateFlags[s] = static_cast<u8>(s % 3 == 0);
    }
    for (int i = 0; i < kAiThLists; ++i) full.lists[i].resize(static_cast<size_t>(i % 3) + 1);
    for (int k : {0, 2})
        for (int c = 0; c < 14; ++c)
            for (int j = 0; j < 8; ++j) {
                full.profile[k].lo.tblA[c][j] = static_cast<s8>(j * 3);
                full.profile[k].hi.tblA[c][j] = static_cast<s8>(j * 9);
                full.profile[k].lo.basic[c][j] = static_cast<s8>(c + j);
                full.profile[k].hi.basic[c][j] = static_cast<s8>(2 * c + j);
            }
    full.profile[0].lo.misc[4] = 40;
    full.profile[0].hi.misc[4] = 60;
    seed("full", full.BuildPack(64));
    seed("bare", AiDataBuilder().BuildPack(20));
    std::vector<u8> none = AiDataBuilder::WithProfiles(1).BuildPack(32);
    std::memset(none.data() + 16, 0, 4);
    seed("no_ai_data", none);
    std::vector<u8> damaged = AiDataBuilder::WithProfiles(2).BuildPack(64);
    damaged[64 + 4 * 9] = 0x10;  // a short first profile
    seed("short_profile", damaged);
}

// Wish files: 15 wishes of (id, kind); the first byte of a seed picks the variant read.
void WishFiles() {
    const s32 good[15][2] = {{12, 0}, {3, 1}, {160, 2}, {5000, 3}, {1, 0}, {64, 1}, {192, 2}, {0, 3},
                             {350, 0}, {65, 1}, {159, 2}, {7, 0}, {8, 1}, {9, 2}, {9999999, 3}};
    for (int variant = 0; variant < 3; variant++) {
        Bytes b(1, static_cast<char>(variant));
        for (const auto &w : good) Put(b, static_cast<u32>(w[0]), 4), Put(b, static_cast<u32>(w[1]), 4);
        Seed("orm_wish", "variant" + std::to_string(variant), b);
    }
    Bytes bad(1, '\1');
    const s32 wild[15][2] = {{0, 0}, {351, 0}, {-1, 1}, {193, 2}, {0, 2}, {-5, 3}, {1, 4}, {1, -1},
                             {0x7FFFFFFF, 0}, {INT32_MIN, 1}, {1, 2}, {1, 3}, {2, 0}, {3, 1}, {4, 2}};
    for (const auto &w : wild) Put(bad, static_cast<u32>(w[0]), 4), Put(bad, static_cast<u32>(w[1]), 4);
    Seed("orm_wish", "damaged", bad);
    Seed("orm_wish", "short", Bytes(1, '\2') + Bytes(40, '\1'));
}

// The acting half: an AI parameter block with option, follow-up and action-36 rates, state
// classes for the combo, follow-up and action-36 states, a situation per entry (movement,
// combo, follow-up, action 36), and navigation points.
void AiActs() {
    Bytes param(kAiParamBytes, '\0');
    for (int p = 0; p < kAiParamHiOffset; ++p) {
        param[p] = static_cast<char>(p % 13);
        param[p + kAiParamHiOffset] = static_cast<char>(p % 29);
    }
    param[0] = 3;
    Bytes classes(64, '\0');
    for (int s : {55, 56, 57, 58, 59}) classes[s] = 13;
    for (int s : {60, 61, 62, 63}) classes[s] = 14;
    classes[27] = 11, classes[31] = 12, classes[40] = 18, classes[41] = 10;
    Bytes points;
    for (int i = 0; i < 20; ++i) points += Bytes{static_cast<char>(i * 5 - 50), 0, static_cast<char>(60 - i * 6)};
    struct Situation {
        const char *name;
        int entry, arg, own, own2;
    };
    const Situation cases[] = {{"move-close", 0, 21, 0, 0},   {"move-random", 0, 34, 0, 41}, {"move-past-types", 0, 17, 0, 0},
                               {"combo-row", 1, 0, 55, 56},   {"combo-start", 1, 0, 59, 59}, {"combo-odd-state", 1, 0, 27, 62},
                               {"follow-31", 2, 0, 27, 27},   {"act36", 3, 0, 40, 40}};
    for (const Situation &c : cases) {
        Bytes world(48, '\0');
        world[0] = 29;
        world[1] = static_cast<char>(c.own), world[2] = static_cast<char>(c.own2);
        world[3] = 55, world[4] = 31, world[5] = 2, world[6] = 9, world[7] = 4, world[8] = 1, world[9] = 3;
        world[10] = 0, world[11] = 0x30;  // state word bits 12 and 13
        world[18] = 0x10;                 // near
        world[26] = 60, world[27] = 5;
        world[37] = static_cast<char>(c.entry), world[38] = static_cast<char>(c.arg);
        world[28] = -10, world[29] = 0, world[30] = 4, world[34] = 10, world[35] = -2, world[36] = -4;
        world[40] = static_cast<char>(0x25), world[41] = static_cast<char>(0x5A), world[42] = 6, world[43] = 31;
        world[44] = 7, world[45] = 0x2A, world[46] = 3, world[47] = 2;
        Seed("ai_act", c.name, param + classes + world + points);
    }
    Bytes odd(48, '\xFF');
    odd[37] = 1;
    Seed("ai_act", "all-ones-world", param + classes + odd);
    Seed("ai_act", "negative-actor", param + classes + Bytes(46, '\0') + Bytes(2, '\x80'));
}

// Files by id: byte 0 the reader (0 the loader, 1 the loading screen, 2 the character
// reference's picture), then the file; the screens' files are packed texture files.
void FileLoads() {
    Bytes odd;
    for (int i = 0; i < 5000; i++) odd.push_back(static_cast<char>(i * 13));
    Seed("file_load", "loader-part-sectors", Lit("\0") + odd);
    Seed("file_load", "loader-one-sector", Lit("\x03") + odd.substr(0, 2048));
    Seed("file_load", "loader-one-byte", Lit("\0") + "x");
    Seed("file_load", "loader-empty", Lit("\0"));
    auto packed = [](const std::vector<menupack::Image> &images) {
        const clipfile::Bytes tex = menupack::TexFile(images);
        return Test_StoredBytePairs(tex);
    };
    const menupack::Image grey{16, 16, menupack::GreyTexel}, wide{64, 16, menupack::GreyTexel};
    Seed("file_load", "load-screen-pack", Lit("\x01") + packed({grey, wide, grey}));
    Seed("file_load", "load-screen-one-image", Lit("\x01") + packed({grey}));
    Seed("file_load", "load-screen-raw", Lit("\x01") + Lit("\x10\0\0\0\x08\0\0\0") + "too short");
    Seed("file_load", "char-ref-picture", Lit("\x02") + packed({wide}));
    Seed("file_load", "char-ref-two-images", Lit("\x02") + packed({grey, grey}));
}

// Animated-model tables (stage file member 6): byte 0 the first frame, then the table: a 16-byte
// head (count 3 per model), offsets from the table to each model's texture file, node-tree word
// and track, then those.
Bytes AnimTable(int models, bool mesh, int keys, int popCount) {
    Bytes t(16 + 12 * static_cast<size_t>(models), '\0');
    Put32At(t, 8, static_cast<u32>(3 * models));
    auto align = [&t] {
        while (t.size() % 16) t.push_back('\0');
    };
    align();
    const clipfile::Bytes texBytes = menupack::TexFile({{8, 8, menupack::GreyTexel}});
    for (int m = 0; m < models; m++) {
        const size_t entries = 16 + 12 * static_cast<size_t>(m);
        Put32At(t, entries, static_cast<u32>(t.size()));
        t.append(texBytes.begin(), texBytes.end());
        align();
        // The node-tree word: the tree's distance from the word (low bits are flags).
        Put32At(t, entries + 4, static_cast<u32>(t.size()));
        Put32At(t, t.size(), 16 | 1);
        align();
        for (int n = 0; n < 2; n++) {
            const size_t node = t.size();
            const bool withMesh = mesh && n == 0;
            t.append(240, '\0');
            Put32At(t, node + 4, static_cast<u32>(n == 1 ? popCount : 0));
            Put32At(t, node + 8, n == 1);
            Put32At(t, node + 12, withMesh);
            Put32At(t, node + 16, F32(0x40000000).bits);  // position x
            if (withMesh) {
                for (u32 w : {0x6C038000u, 1u, 2u, 3u, 4u, 0u, 0u, 0x70000000u}) Put(t, w, 4);
                align();
            }
            Put32At(t, node, static_cast<u32>(t.size() - node));
        }
        Put32At(t, entries + 8, static_cast<u32>(t.size()));
        for (int n = 0; n < 2; n++) {
            const size_t track = t.size();
            t.append(16, '\0');
            const int k = n == 0 ? keys : 0;
            t[track + 10] = static_cast<char>(k);
            for (int i = 0; i < k; i++) {
                Bytes key(32, '\0');
                Put32At(key, 0, F32(0x3F800000).bits * static_cast<u32>(i & 1));
                Put32At(key, 12, static_cast<u32>(i * 10));
                t += key;
            }
        }
    }
    return t;
}

void StageAnimTrees() {
    Seed("stage_anim_tree", "one-model", Lit("\x05") + AnimTable(1, true, 3, 1));
    Seed("stage_anim_tree", "two-models-no-mesh", Lit("\x0A") + AnimTable(2, false, 2, 0));
    Seed("stage_anim_tree", "no-keys", Lit("\0") + AnimTable(1, true, 0, 2));
    Bytes damaged = AnimTable(1, true, 2, 1);
    Put32At(damaged, 8, 0x7FFFFFFF);
    Seed("stage_anim_tree", "count-past-table", Lit("\0") + damaged);
    Seed("stage_anim_tree", "empty-head", Lit("\0") + Bytes(16, '\0'));
}

// Menu screens' disc data: byte 0 the screen (0 title, 1 wish confirmation, 2 options binding,
// 3 card flow, 4 first-run card check), byte 1 the section or cursor, then the data.
void MenuScreens() {
    auto seed = [](const std::string &name, char screen, char param, const Bytes &body) {
        Seed("menu_screens", name, Bytes{screen, param} + body);
    };
    auto str = [](const clipfile::Bytes &b) { return Bytes(b.begin(), b.end()); };
    const Bytes title = menufile::TitleMenuArchive();
    seed("title", 0, 1, title);
    seed("title-cut", 0, 1, title.substr(0, title.size() / 2));
    seed("title-no-clip", 0, 1, Bytes(64, '\0'));
    const Bytes wish = str(wishfile::WishSection());
    seed("wish-confirm", 1, 0x05, wish);
    seed("wish-confirm-owned", 1, 0x0A, wish);
    seed("wish-confirm-no-entry", 1, 0x00, Bytes(32, '\x10'));
    const optfile::Bytes res = optfile::Resource(optfile::Clip(), optfile::MusicList({0, 3, 24}));
    const Bytes packed = Test_StoredBytePairs(res);
    Bytes arc(64, '\0');
    Put32At(arc, 8, static_cast<u32>(arc.size()));
    seed("options", 2, 2, arc + packed);
    Bytes longPacked = arc + packed;
    Put32At(longPacked, 64 + 4, 0x7FFFFFF0);
    seed("options-packed-past", 2, 2, longPacked);
    seed("card-flow", 3, 0, menufile::CardFlowFile());
    Bytes cut = menufile::CardFlowFile();
    seed("card-flow-cut", 3, 0, cut.substr(0, 300));
    const Bytes boot = bootfile::BootArchive();
    seed("first-run", 4, 2, boot);
    seed("first-run-logo", 4, 3, boot);
    seed("first-run-empty", 4, 2, Bytes(16, '\0'));
}

// Object model packages: byte 0 the motions, then the package (model file 2, texture file 11,
// face texture file 12).
void ObjModelFiles() {
    auto tex = [](u32 n) {
        std::vector<u32> w = TexFileWords(n);
        ObjBytes b(w.size() * 4);
        memcpy(b.data(), w.data(), b.size());
        return b;
    };
    auto seed = [](const char *name, char pick, const ObjBytes &pkg) {
        Seed("obj_model_files", name, Bytes(1, pick) + Bytes(pkg.begin(), pkg.end()));
    };
    std::vector<ObjBytes> e(40);
    ModelFile model;
    e[2] = model.Bytes();
    e[11] = tex(2);
    seed("model", 1, ObjPackage(e));
    e[12] = tex(3);
    ObjMotion mo;
    mo.tracks = {{0, false, {{0, 1, 2, 3, 0}, {30, 4, 5, 6, 0}}}};
    e[28] = mo.Bytes();
    seed("model-face-motion", 0, ObjPackage(e));
    ModelFile bound = model;
    bound.w[3] |= 0x80000000u;  // bound before, on another object
    e[2] = bound.Bytes();
    seed("model-bound", 2, ObjPackage(e));
    ObjBytes cutTex = tex(2);
    cutTex.resize(cutTex.size() / 3);
    e[2] = model.Bytes();
    e[11] = cutTex;
    seed("texture-cut", 0, ObjPackage(e));
    seed("empty", 0, ObjPackage({}));
}

// Effect key and texture tables: byte 0 the family (bit 0 lightning), bytes 1-3 texture entry
// numbers, then the parameter record and key table in the family's layout, then the texture file.
void EffectKeyTables() {
    auto pick = [](u32 k, u32 x, u32 y) { return (x + y + k) & 7; };
    auto colour = [](u32 k, u32 i) { return 0x80000000u | i * 0x010203u | k; };
    const auto texFile = EftTexFile(8, pick, colour);
    const Bytes tex(texFile.begin(), texFile.end());
    auto raw = [](const auto &v) { return Bytes(reinterpret_cast<const char *>(&v), sizeof v); };
    Vec4 white{};
    white.x = white.y = white.z = white.w = F32(0x43000000);
    for (u8 kind : {0, 1, 2}) {
        EftRibbonPrm prm{};
        prm.kind = kind;
        prm.flags = kind == 2 ? 0x1F : 1;
        prm.fadeIn = prm.fadeOut = F32(0x3E800000);
        prm.animTime = kOne;
        prm.keySplit = F32(0x3F000000);
        for (int k = 0; k < 3; k++) {
            prm.width[k] = prm.widthHi[k] = F32(0x40000000);
            prm.widthTime[k] = prm.alpha[k] = F32(0x3F000000);
        }
        EftRbnAnim anim{};
        for (int k = 0; k < 3; k++) {
            anim.color[k] = white;
            anim.pulseTime[k] = kOne;
        }
        const Bytes head = Bytes{'\0', static_cast<char>(kind == 1 ? 0 : 4), 1, 2};
        Seed("eft_key_tables", "ribbon-kind" + std::to_string(kind), head + raw(prm) + raw(anim) + tex);
    }
    EftZapDef def{};
    def.lifeMin = def.delayMin = kOne;
    def.fadeIn = def.fadeOut = def.split = F32(0x3E800000);
    for (int k = 0; k < 3; k++) def.widthKey[k] = def.radiusKey[k] = F32(0x40000000);
    def.keyTime = kOne;
    def.ptsMin = 5;
    def.interval = 2;
    def.count = 3;
    def.flags = 0x10;
    EftZapKeyTbl keys{};
    for (int k = 0; k < 3; k++) keys.a[k] = keys.c[k] = white, keys.h[k] = kOne, keys.j[k] = kOne;
    Seed("eft_key_tables", "lightning-keyed", Bytes{'\1', 3, 2, 2} + raw(def) + raw(keys) + tex);
    def.flags = 0;
    def.facing = 1;
    Seed("eft_key_tables", "lightning-plain", Bytes{'\3', 20, 15, 1} + raw(def) + raw(keys) + tex.substr(0, 64));
    Seed("eft_key_tables", "ribbon-no-texture", Bytes{'\0', 0, 0, 0} + Bytes(200, '\x40'));
}

// Pad packets (byte 0: even a recording, odd the network), 18 bytes a packet and socket.
void PadInputs() {
    auto packet = [](u16 buttons, u8 rx, u8 ry, u8 lx, u8 ly, u8 pressure) {
        Bytes b;
        Put(b, static_cast<u16>(~buttons), 2);
        for (u8 v : {rx, ry, lx, ly}) b.push_back(static_cast<char>(v));
        b.append(12, static_cast<char>(pressure));
        return b;
    };
    Bytes walk;
    for (int f = 0; f < 12; f++) {
        walk += packet(static_cast<u16>(1u << (f % 16)), 128, 128, static_cast<u8>(f * 21), 255, static_cast<u8>(f));
        walk += packet(f % 3 ? 0x0008 : 0, 0, 255, 128, 128, 0);
    }
    for (char source : {'\0', '\1'}) {
        const std::string kind = source ? "net-" : "rec-";
        Seed("pad_input", kind + "walk", Bytes(1, source) + walk);
        Seed("pad_input", kind + "corners",
             Bytes(1, source) + packet(0xFFFF, 0, 0, 255, 255, 255) + packet(0, 177, 178, 79, 78, 0));
        Seed("pad_input", kind + "part-packet", Bytes(1, source) + packet(0x10, 128, 128, 128, 128, 0).substr(0, 7));
        Seed("pad_input", kind + "empty", Bytes(1, source));
    }
}

// Songs and clips (byte 0: bits 0-1 the name .mp3/.wav/.flac/none, bit 2 looping).
Bytes WavFile(int channels, int rate, int bits, int format, int frames) {
    Bytes data;
    for (int i = 0; i < frames * channels; i++) {
        if (bits == 8) data.push_back(static_cast<char>(128 + (i * 13) % 64));
        else if (bits == 16) Put(data, static_cast<u16>((i * 977) % 20000 - 10000), 2);
        else if (bits == 24) Put(data, static_cast<u32>(i * 40000), 3);
        else Put(data, format == 3 ? 0x3E800000u + static_cast<u32>(i % 100) : static_cast<u32>(i) << 20, 4);
    }
    Bytes f = "RIFF";
    Put(f, 36 + data.size(), 4);
    f += "WAVEfmt ";
    Put(f, 16, 4);
    Put(f, static_cast<u64>(format), 2);
    Put(f, static_cast<u64>(channels), 2);
    Put(f, static_cast<u64>(rate), 4);
    Put(f, static_cast<u64>(rate * channels * bits / 8), 4);
    Put(f, static_cast<u64>(channels * bits / 8), 2);
    Put(f, static_cast<u64>(bits), 2);
    f += "data";
    Put(f, data.size(), 4);
    return f + data;
}

// FLAC with one-sample-value (constant) subframes: 192-sample blocks, 16 bits, 44,100 Hz.
u8 Crc8(const Bytes &b) {
    u8 c = 0;
    for (unsigned char x : b) {
        c ^= x;
        for (int i = 0; i < 8; i++) c = static_cast<u8>(c & 0x80 ? (c << 1) ^ 0x07 : c << 1);
    }
    return c;
}
u16 Crc16(const Bytes &b) {
    u16 c = 0;
    for (unsigned char x : b) {
        c ^= static_cast<u16>(x << 8);
        for (int i = 0; i < 8; i++) c = static_cast<u16>(c & 0x8000 ? (c << 1) ^ 0x8005 : c << 1);
    }
    return c;
}
Bytes FlacFile(int channels, int blocks) {
    auto be = [](Bytes &b, u64 v, int n) {
        for (int i = n - 1; i >= 0; i--) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    Bytes f = "fLaC";
    f.push_back('\x80');  // the last metadata block: stream information, 34 bytes
    be(f, 34, 3);
    be(f, 192, 2);
    be(f, 192, 2);
    be(f, 0, 3);
    be(f, 0, 3);
    // 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits of samples.
    const u64 info = static_cast<u64>(44100) << 44 | static_cast<u64>(channels - 1) << 41 | 15ull << 36 |
                     static_cast<u64>(192 * blocks);
    be(f, info, 8);
    f.append(16, '\0');
    for (int n = 0; n < blocks; n++) {
        Bytes fr;
        be(fr, 0xFFF8, 2);
        fr.push_back(static_cast<char>(0x19));  // 192 samples, 44.1 kHz
        fr.push_back(static_cast<char>((channels - 1) << 4 | 0x08));  // independent channels, 16 bits
        fr.push_back(static_cast<char>(n));  // frame number (below 128: one byte)
        fr.push_back(static_cast<char>(Crc8(fr)));
        for (int c = 0; c < channels; c++) {
            fr.push_back('\0');
            be(fr, static_cast<u16>(n * 1000 - c * 3000), 2);
        }
        be(fr, Crc16(fr), 2);
        f += fr;
    }
    return f;
}

// MPEG-1 layer III frames of silence (128 kbit/s, 44.1 kHz: 417 bytes, empty side information).
Bytes Mp3File(int frames, bool id3) {
    Bytes f;
    if (id3) {
        f += Lit("ID3\x03\0\0\0\0\0\x0A");
        f.append(10, '\0');
    }
    for (int i = 0; i < frames; i++) {
        f += Lit("\xFF\xFB\x90\x64");
        f.append(413, '\0');
    }
    return f;
}

void SongFiles() {
    Seed("song_file", "wav-mono16", Lit("\x01") + WavFile(1, 32000, 16, 1, 300));
    Seed("song_file", "wav-stereo8-loop", Lit("\x05") + WavFile(2, 22050, 8, 1, 100));
    Seed("song_file", "wav-float", Lit("\x01") + WavFile(2, 48000, 32, 3, 64));
    Seed("song_file", "wav-24-unnamed", Lit("\x03") + WavFile(1, 44100, 24, 1, 80));
    Seed("song_file", "wav-no-frames", Lit("\x01") + WavFile(2, 44100, 16, 1, 0));
    Seed("song_file", "flac-mono", Lit("\x02") + FlacFile(1, 3));
    Seed("song_file", "flac-stereo-unnamed", Lit("\x03") + FlacFile(2, 2));
    Seed("song_file", "mp3-silence", Lit("\x00") + Mp3File(6, false));
    Seed("song_file", "mp3-id3-unnamed", Lit("\x07") + Mp3File(3, true));
    Seed("song_file", "not-a-song", Lit("\x03") + "plain text, not sound");
}

// Phrase-table files: own and base table lengths (0xFFFF: the base table in ../lang/), the two
// tables, then the untranslated-phrase log.
void A11yFiles() {
    auto files = [](const Bytes &own, const Bytes &base, const Bytes &log, bool inLang) {
        Bytes b;
        Put(b, own.size(), 2);
        Put(b, inLang ? 0xFFFF : base.size(), 2);
        return b + own + base + log;
    };
    const Bytes own = "\xEF\xBB\xBF" + Fnv("Options") + "\tMis opciones\r\n~St.\tCalle\n";
    const Bytes base = Fnv("%d wins") + "\t%d gana\n" + Fnv("Round %d of %d") + "\tRonda %d de %d\n" +
                       Fnv("Options|screen") + "\tMenu\n" + Fnv("Health %d%%") + "\t%n salud\n";
    const Bytes log = Fnv("Zq unlisted %d") + "\tZq unlisted %d\n" + Fnv("Options") + "\tOptions\n";
    Seed("a11y_files", "beside", files(own, base, "", false));
    Seed("a11y_files", "in-lang", files(own, base, "", true));
    Seed("a11y_files", "logged", files("", base, log, false));
    Seed("a11y_files", "long-log-line", files(own, "", Fnv("x") + "\t" + std::string(200, 'y') + "\n" + log, false));
    Seed("a11y_files", "empty", files("", "", "", false));
}

// Movies through the console calls: bytes 0-1 the macroblocks of the buffer, then the file.
void MovieCalls() {
    Mpeg2WSpec s;
    s.width = 512;
    s.height = 448;
    const Bytes whole = Lit("\x80\x03");  // 896 macroblocks
    Seed("movie_stream", "full-size",
         whole + Mpeg2W_Program(Mpeg2W_Elementary(s, {Mpeg2W_Flat(512, 448, 90, 120, 130),
                                                      Mpeg2W_Flat(512, 448, 30, 128, 128)})));
    Seed("movie_stream", "few-macroblocks", Lit("\x05\0") + Mpeg2W_Program(Mpeg2W_Elementary(s, {Mpeg2W_Flat(512, 448, 60, 90, 200)})));
    Mpeg2WSpec small;
    small.width = 32;
    small.height = 16;
    Seed("movie_stream", "wrong-size", whole + Mpeg2W_Program(Mpeg2W_Elementary(small, {Mpeg2W_Busy(32, 16, 5)})));
    Seed("movie_stream", "elementary-only", whole + Mpeg2W_Elementary(s, {Mpeg2W_Flat(512, 448, 10, 20, 30)}));
    Seed("movie_stream", "empty", whole);
}

// Loose texture-pack files: byte 0 the name (bits 0-2), nesting (bit 3) and the other tree (bit
// 4), byte 1 the length of that tree's list, the list, then the file.
void TexPackLoose() {
    std::string rgba;
    for (int i = 0; i < 8 * 4 * 4; i++) rgba.push_back(static_cast<char>(i * 5));
    const u8 *px = reinterpret_cast<const u8 *>(rgba.data());
    Seed("texpack_loose", "png", Lit("\x00\x00") + TpPng(8, 4, px));
    Seed("texpack_loose", "png-nested", Lit("\x08\x00") + TpPng(1, 1, px));
    Seed("texpack_loose", "dds", Lit("\x01\x00") + TpDds(4, 4, 3, nullptr, 0x00ff0000, std::string(84, 'x')));
    Seed("texpack_loose", "dds-dxt1", Lit("\x04\x00") + TpDds(16, 8, 5, "DXT1", 0, std::string(96, 'z')));
    const Bytes list = "1f2e3d4c5b6a7988\n00ff\nnot hex\n";
    Seed("texpack_loose", "other-tree-listed", Lit("\x10") + Bytes(1, static_cast<char>(list.size())) + list +
                                                   TpPng(8, 4, px));
    Seed("texpack_loose", "other-tree-kept", Lit("\x13\x05") + "abcd\n" + TpDds(4, 4, 1, nullptr, 0xff, std::string(64, 'q')));
    Seed("texpack_loose", "not-a-texture", Lit("\x07\x00") + "text");
    Seed("texpack_loose", "broken-png", Lit("\x03\x00") + TpPng(8, 4, px).substr(0, 40));
}

// Effect sets: byte 0 the entry number (bits 0-1), frames (bits 2-6) and the owner's end (bit 7),
// byte 1 the phase mask; then a pack with the set and its entries. A particle set with a texture
// file, the record's kinds by entry count, stepped and keyed sizes, and sets past the limits.
void EffectSetSeeds() {
    auto bytesOf = [](const std::vector<u8> &v) { return Bytes(v.begin(), v.end()); };
    auto seed = [&](const char *name, u8 ctrl, u8 mask, const EftSetFile &f, int idx) {
        Bytes s;
        s.push_back(static_cast<char>(ctrl | idx));
        s.push_back(static_cast<char>(mask));
        Seed("eft_set", name, s + bytesOf(f.Pack(idx)));
    };
    auto ptclGroup = [](std::vector<EftEmitDef> parts) {
        EftSetFileGroup g;
        g.kind = 5;
        g.parts = std::move(parts);
        g.tex.push_back(EftTexFile(
            2, [](u32 k, u32, u32) { return k + 1; }, [](u32, u32 i) { return 0x80000000u | i; }));
        for (size_t i = 0; i < g.parts.size(); i++) {
            g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_PlainDef()));
            g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_WhiteColours()));
        }
        return g;
    };
    EftEmitDef own = EftSetFile::Part(0, 0, 5), node = EftSetFile::Part(3, 4, 2), end = EftSetFile::Part(2);
    node.spread = f32::fromInt(4);
    node.dirMode = 2;
    node.scaleStep = F32(0x3F000000);
    node.scale2 = f32::fromInt(2);
    end.scaleTime = F32(0x3DCCCCCD);
    end.scale2 = f32::fromInt(3);
    EftEmitDef marked = EftSetFile::Part(6, 0, 1);
    marked.flags = 0x82;
    marked.flags2 = 0x4;
    EftSetFile ptcl;
    ptcl.hdr.widthTime = F32(0x3E99999A);
    ptcl.hdr.width2 = f32::fromInt(3);
    ptcl.hdr.bTime = kOne;
    ptcl.groups = {ptclGroup({own, node, end, marked})};
    seed("particles", 10 << 2, 0x0F, ptcl, 1);
    seed("particles-ending", 0x80 | 6 << 2, 0x01, ptcl, 3);

    EftSetFile kinds;
    EftSetFileGroup rays;
    rays.kind = 2;
    rays.parts = {own, node, end};
    rays.tex = {std::vector<u8>(16, 0)};
    rays.recs.assign(3, std::vector<u8>(16, 0));
    EftSetFileGroup zero;
    zero.parts = {own};
    EftSetFileGroup ribbon;
    ribbon.kind = 17;
    ribbon.parts = {marked};
    ribbon.recs.assign(2, std::vector<u8>(16, 0));
    kinds.groups = {zero, ptclGroup({node}), rays, ribbon};
    seed("kinds", 4 << 2, 0x3F, kinds, 2);

    EftSetFile many;
    EftSetFileGroup big;
    big.kind = 3;
    big.parts.assign(40, own);
    big.recs.assign(80, std::vector<u8>(4, 0));
    many.groups = {big};
    seed("forty-parts", 2 << 2, 0x01, many, 0);
    many.groups[0].parts.push_back(own);
    seed("forty-one-parts", 2 << 2, 0x01, many, 0);
    EftSetFile badKind = ptcl;
    badKind.groups[0].kind = 19;
    seed("kind-19", 2 << 2, 0x01, badKind, 1);

    // The same bytes as a fighter's skill and super tables (byte 1 the request time in hundredths):
    // the null kind and pending kinds with table frames, and kinds past the table.
    auto tables = [](std::initializer_list<std::pair<u32, s8>> bytes) {
        Bytes b(sizeof(BtlSuperData), '\0');
        for (auto [at, v] : bytes) b[at] = static_cast<char>(v);
        return b;
    };
    Bytes shots;
    shots.push_back(static_cast<char>(1 << 2));
    shots.push_back(static_cast<char>(150));
    Seed("eft_set", "shot-kinds",
         shots + tables({{96, -1}, {97, 7}, {84, 0}, {86, 10}, {88, 20}, {312, -1}, {313, 9}, {314, 2}}));
    Seed("eft_set", "shot-kinds-past-table", shots + tables({{96, 10}, {97, -2}, {312, 127}, {313, -128}, {314, 11}}));
    // A pack with a set at entry 4, whose zero kind bytes make blast shots of the slots.
    EftSetFile blast;
    blast.hdr.width0 = blast.hdr.width1 = blast.hdr.width2 = kOne;
    blast.hdr.endFrames = 2;
    blast.groups.push_back(ptclGroup({EftSetFile::Part(0, 0, 5), EftSetFile::Part(1, 2, 1)}));
    Seed("eft_set", "blast-set-4", shots + bytesOf(blast.Pack(4)));
    Bytes past = bytesOf(blast.Pack(4));
    past[4 + 4 * 4] = static_cast<char>(0x7F);
    past[4 + 4 * 4 + 2] = static_cast<char>(0x10);
    Seed("eft_set", "blast-set-4-past-pack", shots + past);
    // The same set behind a filler entry that carries the kind bytes: sweeps and follows.
    std::vector<std::vector<u8>> sf{std::vector<u8>(320, 0), std::vector<u8>(16, 0), std::vector<u8>(16, 0),
                                    std::vector<u8>(16, 0), blast.SetBytes()};
    for (const EftSetFileGroup &g : blast.groups)
        if (g.kind != 0) {
            for (const auto &t : g.tex) sf.push_back(t);
            for (const auto &r : g.recs) sf.push_back(r);
        }
    // The last slot's technique is the one that runs its events.
    for (auto [name, last, other] : {std::tuple{"sweep-set-4", 3, 7}, {"follow-set-4", 7, 3}}) {
        std::vector<u8> p = EftSetFile::PackOf(sf);
        for (int at : {96, 97, 312, 313}) p[static_cast<size_t>(at)] = static_cast<u8>(other);
        p[314] = static_cast<u8>(last);
        Seed("eft_set", name, shots + bytesOf(p));
    }
    // The same pack with the kind bytes of the tables at 4: ring shots of every slot.
    Bytes ring = bytesOf(blast.Pack(4));
    if (ring.size() < 316) ring.resize(316, '\0');
    for (u32 at : {96u, 97u, 312u, 313u, 314u}) ring[at] = 4;
    Seed("eft_set", "ring-set-4", shots + ring);
}

// A fighter's character pack for the per-fighter kinds: byte 0 the frames (bits 0-3) and the chara
// effect's character (bits 4-5: 55, 152, 153, another); then the pack, its entries 2, 4, 7, 9 and 11
// each a pack of their own with a particle set at entry 1. A pack without the entries, one whose
// entry 2 lies past its end, and one whose count passes its end.
void EffectKindSeeds() {
    EftSetFileGroup g;
    g.kind = 5;
    g.parts = {EftSetFile::Part(0, 0, 5), EftSetFile::Part(1, 0, 0)};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return 0x80000000u | i; }));
    for (size_t i = 0; i < g.parts.size(); i++) {
        g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_PlainDef()));
        g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_WhiteColours()));
    }
    EftSetFile set;
    set.hdr.endFrames = 3;
    set.groups = {g};
    auto pack = [&](int entries) {
        std::vector<std::vector<u8>> e(static_cast<size_t>(entries), std::vector<u8>(16, 0));
        for (int i : {2, 4, 7, 9, 11})
            if (i < entries) e[static_cast<size_t>(i)] = set.Pack(1);
        const std::vector<u8> b = EftSetFile::PackOf(e);
        return Bytes(b.begin(), b.end());
    };
    auto ctrl = [](int frames, int chara) { return Bytes(1, static_cast<char>(frames | chara << 4)); };
    Seed("eft_kinds", "all-kinds-pair", ctrl(6, 0) + pack(12));
    Seed("eft_kinds", "all-kinds-double", ctrl(3, 2) + pack(12));
    Seed("eft_kinds", "no-entries", ctrl(2, 3) + pack(2));
    Bytes past = pack(12);
    const u32 far = 0x7FFFFFF0, many = 0x40000000;
    memcpy(&past[4 + 4 * 2], &far, 4);
    Seed("eft_kinds", "entry-past-end", ctrl(2, 1) + past);
    Bytes count = pack(12);
    memcpy(&count[0], &many, 4);
    Seed("eft_kinds", "count-past-end", ctrl(2, 1) + count);
}

// Ki blasts: byte 0 the frames (bits 0-4), homing (bit 5), the second kind slot (bit 6) and a
// contact at frame 2 (bit 7), byte 1 the hit bits at frame 1; then a character pack whose entries
// 3 and 4 are packs with the blasts' set at entry 1. A particle set with a trail, the turns, an
// entry past the pack and a pack without entry 4.
void KiBlastPackSeeds() {
    EftSetFileGroup ptcl;
    ptcl.kind = 5;
    ptcl.parts = {EftSetFile::Part(1, 0, 1), EftSetFile::Part(2)};
    ptcl.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return 0x80000000u | i; }));
    for (size_t i = 0; i < ptcl.parts.size(); i++) {
        ptcl.recs.push_back(EftPtclFile_Bytes(EftPtclFile_PlainDef()));
        ptcl.recs.push_back(EftPtclFile_Bytes(EftPtclFile_WhiteColours()));
    }
    EftSetFileGroup trail;
    trail.kind = 17;
    trail.parts = {EftSetFile::Part(1, 0, 1)};
    trail.recs.assign(2, std::vector<u8>(16, 0));
    EftSetFile set;
    set.hdr.width0 = kOne;
    set.hdr.endFrames = 3;
    set.groups = {ptcl, trail};
    EftSetFile wide = set;
    wide.hdr.flags = 0x4;
    wide.hdr.b0 = f32::fromInt(6);
    auto pack = [](const EftSetFile &a, const EftSetFile &b, int entries) {
        std::vector<std::vector<u8>> e(static_cast<size_t>(entries), std::vector<u8>(16, 0));
        if (entries > 3) e[3] = a.Pack(1);
        if (entries > 4) e[4] = b.Pack(1);
        const std::vector<u8> v = EftSetFile::PackOf(e);
        return Bytes(v.begin(), v.end());
    };
    auto ctrl = [](int frames, int bits, u8 hit) { return Bytes{static_cast<char>((frames - 1) | bits), static_cast<char>(hit)}; };
    Seed("eft_rset", "fly-and-end", ctrl(20, 0, 0) + pack(set, wide, 5));
    Seed("eft_rset", "second-slot-width2", ctrl(12, 0x40, 0) + pack(set, wide, 5));
    Seed("eft_rset", "contact", ctrl(10, 0x80, 0) + pack(set, set, 5));
    Seed("eft_rset", "reflected-homing", ctrl(16, 0x20, 0x80) + pack(set, set, 5));
    Seed("eft_rset", "deflected-and-contact", ctrl(16, 0x80, 0xC0) + pack(set, set, 5));
    Seed("eft_rset", "no-entry-4", ctrl(6, 0x40, 0) + pack(set, set, 4));
    Bytes past = pack(set, set, 5);
    const u32 far = 0x7FFFFFF0u;
    past.replace(4 + 4 * 3, 4, reinterpret_cast<const char *>(&far), 4);
    Seed("eft_rset", "entry-past-the-pack", ctrl(6, 0, 0) + past);
}

// Volleys (eft_volley): byte 0 the volley count and technique bits, byte 1 the fire cadence, bytes
// 2 and 3 the lengths of the two aim scripts that follow, then the slot's pack (a set at entry 4 with
// the aim kind and phases of the volley).
void VolleySeeds() {
    auto step = [](s32 op, u8 t0, u8 t1, u8 v0, u8 v1) {
        Bytes b(8, '\0');
        memcpy(&b[0], &op, 4);
        b[4] = static_cast<char>(t0), b[5] = static_cast<char>(t1), b[6] = static_cast<char>(v0);
        b[7] = static_cast<char>(v1);
        return b;
    };
    const Bytes end = step(0, 0, 0, 0, 0);
    auto pack = [](u8 aimKind) {
        EftSetFile f;
        f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = kOne;
        f.hdr.endFrames = 3;
        f.hdr.aimKind = aimKind;
        f.hdr.phaseMask = 0x3;
        EftSetFileGroup g;
        g.kind = 3;
        g.parts = {EftSetFile::Part(2, 0, 5), EftSetFile::Part(1, 0, 1), EftSetFile::Part(5, 0, 4)};
        g.recs.assign(2 * g.parts.size(), std::vector<u8>(16, 0));
        f.groups.push_back(g);
        const std::vector<u8> v = f.Pack(4);
        return Bytes(v.begin(), v.end());
    };
    auto input = [](u8 ctrl, u8 cadence, const Bytes &s0, const Bytes &s1, const Bytes &p) {
        return Bytes{static_cast<char>(ctrl), static_cast<char>(cadence), static_cast<char>(s0.size()),
                     static_cast<char>(s1.size())} +
               s0 + s1 + p;
    };
    const Bytes up = step(1, 0, 10, 5, 20) + step(2, 0, 20, 10, 15) + step(6, 0, 30, 1, 0) + end;
    const Bytes pitched = step(3, 0, 40, 60, 8) + step(4, 5, 10, 0, 0) + step(5, 11, 20, 0, 0) + end;
    Seed("eft_volley", "up-scripts", input(3, 0x33, up, pitched, pack(7)));
    Seed("eft_volley", "pitched-scripts", input(4, 0x52, up, pitched, pack(8)));
    Seed("eft_volley", "two-hand-six", input(0x20 | 6, 0x21, up, pitched, pack(8)));
    Seed("eft_volley", "fan", input(0x40 | 5, 0x31, up, pitched, pack(0)));
    Seed("eft_volley", "unknown-op", input(2, 0x22, step(9, 0, 5, 0, 0) + end, pitched, pack(7)));
    Seed("eft_volley", "backwards-step", input(2, 0x22, up, step(1, 9, 2, 0, 0) + end, pack(8)));
    Seed("eft_volley", "no-end", input(2, 0x22, step(1, 0, 5, 1, 2), pitched, pack(7)));
    Seed("eft_volley", "script-outside-heap", input(0x80 | 2, 0x22, up, pitched, pack(8)));
}

// Technique, object-technique and rush shots (eft_tech_shot): byte 0 the kind, slot and switches,
// byte 1 the technique id's index, 16 bytes of events, then the slot's pack (a set at entry 4, a
// model entry 1).
void TechShotSeeds() {
    auto pack = [](u8 moveFlags, u8 mode, u8 options, bool badEntry) {
        EftSetFile f;
        f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = kOne;
        f.hdr.endFrames = 3;
        f.hdr.flags = moveFlags;
        f.hdr.head22 = mode;
        f.hdr.head25 = 0;
        f.hdr.head26 = options;
        f.hdr.phaseMask = 0x3B;
        f.hdr.head28 = f32::fromInt(40);
        EftSetFileGroup g;
        g.kind = 3;
        g.parts = {EftSetFile::Part(2, 0, 5), EftSetFile::Part(1, 0, 1), EftSetFile::Part(4, 0, 4)};
        g.recs.assign(2 * g.parts.size(), std::vector<u8>(16, 0));
        f.groups.push_back(g);
        std::vector<u8> v = f.Pack(4);
        if (badEntry) {
            const u32 far = 0x7FFFFFF0u;
            memcpy(&v[4 + 4 * 1], &far, 4);  // entry 1 (model, rings, cameras) past the pack
        }
        return Bytes(v.begin(), v.end());
    };
    const Bytes events = {0x01, 0x02, 0x00, 0x08, 0x04, 0x10, 0x20, 0x00,
                          0x40, 0x10, 0x20, 0x01, 0x00, 0x08, 0x02, 0x00};
    auto input = [&](u8 ctrl, u8 id, const Bytes &p) { return Bytes{static_cast<char>(ctrl), static_cast<char>(id)} + events + p; };
    Seed("eft_tech_shot", "tech-straight", input(0x08 | 0x20, 0, pack(1, 0, 0x20, false)));
    Seed("eft_tech_shot", "tech-from-target", input(0x0C | 0x20, 0, pack(1, 1, 0x29, false)));
    Seed("eft_tech_shot", "tech-aimed-model", input(0x10 | 0x20 | 0x40, 8, pack(1, 2, 0x71, false)));
    Seed("eft_tech_shot", "obj-thrown", input(0x01 | 0x08, 1, pack(0, 0, 0, false)));
    Seed("eft_tech_shot", "obj-rings", input(0x01 | 0x08 | 0x80, 6, pack(0, 0, 0, false)));
    Seed("eft_tech_shot", "obj-model-bad-entry", input(0x01 | 0x08 | 0x40 | 0x80, 4, pack(0, 0, 0, true)));
    Seed("eft_tech_shot", "rush-debris", input(0x02 | 0x08 | 0x20 | 0x40, 7, pack(0, 0, 0, false)));
    Seed("eft_tech_shot", "rush-slot0", input(0x02 | 0x20, 0, pack(0, 0, 0, true)));
}

// Stage files with the stage effects' entries (wall textures, colour and parameters, the effect
// texture set, the sprite set) and smoke sources ahead of them: byte 0's bits 0-1 count the
// sources, bits 2-3 place fighter 0 (1: at the boundary).
void StageFxPacks() {
    auto pick = [](u32, u32 x, u32 y) { return (x + y) & 7; };
    auto colour = [](u32 k, u32 i) { return 0x80000000u | (k * 40 + i * 20) << 8 | 0x40; };
    auto floats = [](std::initializer_list<float> v) {
        std::vector<u8> b(v.size() * 4);
        memcpy(b.data(), std::data(v), b.size());
        return b;
    };
    std::vector<u8> param = floats({100, 200, 0, 0, 0, 100, 150, 0.5f, 0.25f, 100, 0, 0.01f, 0, 0.05f, 0});
    auto source = [](u16 rate) {
        Bytes s(48, '\0');
        const float pos[6] = {0, 0, 300, 0.98f, 0.25f, 1};
        memcpy(&s[0], pos, sizeof pos);
        const u16 life[2] = {60, rate};
        memcpy(&s[24], life, sizeof life);
        const u8 col[8] = {40, 50, 60, 120, 100, 100, 100, 0};
        memcpy(&s[28], col, sizeof col);
        return s;
    };
    auto seed = [](const char *name, u8 ctrl, const Bytes &sources, const StageFileBuilder &b) {
        std::vector<u8> f = b.Build();
        f.resize((f.size() + 15) & ~size_t{15}, 0);
        Seed("stage_fx_pack", name, Bytes(1, static_cast<char>(ctrl)) + sources + Bytes(f.begin(), f.end()));
    };
    StageFileBuilder b;
    b.zones = {{0, 0, 500, 500, -1, {}, {}}};
    const std::vector<u8> tex = EftTexFile(3, pick, colour);
    b.fxEntries = {{21, tex}, {22, floats({200, 100, 50})}, {24, param}, {25, tex}, {20, EftTexFile(1, pick, colour)}};
    seed("walls-smoke", 1 | 1 << 2, source(1), b);
    seed("two-sources", 2 | 2 << 2, source(4) + source(0), b);
    StageFileBuilder zero = b;
    std::vector<u8> bad = param;
    memset(&bad[24], 0, 4);  // fade distance 0
    zero.fxEntries[24] = bad;
    seed("fade-zero", 1 << 2, Bytes(), zero);
    StageFileBuilder shortParam = b;
    shortParam.fxEntries[24].resize(20);
    seed("short-param", 1 << 2, Bytes(), shortParam);
    StageFileBuilder bare;
    bare.zones = b.zones;
    seed("bare", 0, Bytes(), bare);

    // Weather (its record after the sources: byte 0's bit 4) and the scroll layer (entry 7: a
    // header of size, spare, speed and angle, then a mesh of two triangles; entry 6 its textures).
    auto weather = [](u16 count, u16 mode) {
        Bytes w(24, '\0');
        const float f[4] = {0.1f, 0.2f, 0, 1};
        memcpy(&w[0], f, sizeof f);
        const s32 on = 1;
        memcpy(&w[16], &on, 4);
        const u16 c[2] = {mode, count};
        memcpy(&w[20], c, sizeof c);
        return w;
    };
    auto scroll = [](s32 angle) {
        const s32 head[8] = {100, 0, 50000, angle, 0, 1, 32, 64};
        const s32 group[4] = {2, 0, 0, 0}, tris[8] = {0, 1, 2, 0, 0, 2, 3, 0};
        std::vector<u8> e(16 + 64 + 4 * 48, 0);
        memcpy(&e[0], head, sizeof head);
        memcpy(&e[32], group, sizeof group);
        memcpy(&e[48], tris, sizeof tris);
        const float corner[4][3] = {{-50, 20, 100}, {50, 20, 100}, {50, 20, 200}, {-50, 20, 200}};
        for (int v = 0; v < 4; v++) {
            const float vtx[12] = {corner[v][0], corner[v][1], corner[v][2], 1, 128, 128, 128, 128,
                                   static_cast<float>(v == 1 || v == 2), static_cast<float>(v >= 2), 0, 0};
            memcpy(&e[80 + 48 * v], vtx, sizeof vtx);
        }
        return e;
    };
    StageFileBuilder sky = b;
    sky.fxEntries[11] = EftTexFile(2, pick, colour);
    sky.fxEntries[6] = EftTexFile(2, pick, colour);
    sky.fxEntries[7] = scroll(30);
    seed("weather-scroll", 1 << 4 | 1 << 2, weather(30, 1), sky);
    seed("weather-split-light", 1 << 4 | 1 << 5 | 1 << 6, weather(20, 2), sky);
    seed("weather-off-smoke", 1 | 1 << 4 | 1 << 7, source(1) + weather(40, 3), sky);
    StageFileBuilder randomAngle = sky;
    randomAngle.fxEntries[7] = scroll(-1);
    randomAngle.fxEntries[11] = EftTexFile(0, pick, colour);
    seed("scroll-random-angle-no-weather-images", 1 << 4, weather(10, 0), randomAngle);
}

// Stage water: byte 0 (records, level, wakes, dive, camera under water, split screen), shot and
// attack records of 40 bytes, then a stage file whose effect texture entry holds 9, 5, 4 or no
// textures.
void StageWaterSeeds() {
    struct InRec {
        float prev[3], pos[3];
        u32 tag;
        s16 id;
        u8 kind, flags;
        float len, radius;
    };
    auto rec = [](float prevY, float y, u32 tag, s16 id, u8 kind, u8 flags) {
        InRec r{{0, prevY, 200}, {10, y, 200}, tag, id, kind, flags, 30, 12};
        return Bytes(reinterpret_cast<const char *>(&r), sizeof r);
    };
    auto seed = [](const char *name, u8 ctrl, const Bytes &recs, int textures) {
        StageFileBuilder b;
        b.zones = {{0, 0, 500, 500, -1, {}, {}}};
        if (textures >= 0)
            b.fxEntries = {{25, EftTexFile(static_cast<u32>(textures), [](u32, u32 x, u32 y) { return (x ^ y) & 7; },
                                           [](u32 k, u32 i) { return 0x80000000u | (k * 30 + i * 16) << 8 | 0x60; })}};
        std::vector<u8> f = b.Build();
        f.resize((f.size() + 15) & ~size_t{15}, 0);
        Seed("stage_water", name, Bytes(1, static_cast<char>(ctrl)) + recs + Bytes(f.begin(), f.end()));
    };
    // Level 50: an attack down through it, a sweep shot of id 367 across it, a shot skimming it.
    const Bytes three = rec(47, 54, 0, 0, 0, 0) + rec(48, 52, 0, 367, 3, 1) + rec(46, 46, 0, 12, 5, 1 | 2 << 1);
    seed("reactions", 3 | 0x10 | 0x20, three, 9);
    seed("on-the-surface-from-task", 2, rec(50, 50, 0x001, 12, 5, 1) + rec(50, 50, 0x004, 12, 4, 1), 9);
    seed("camera-under", 1 | 0x20 | 0x40, rec(-20, 0, 0, 456, 4, 1 | 0x20), 9);
    seed("split-screen", 1 | 0x10 | 0x80, rec(47, 54, 0, 0, 0, 0x40), 9);
    seed("five-textures", 0x10 | 0x20, Bytes(), 5);
    seed("four-textures", 0x10, Bytes(), 4);
    seed("no-textures", 0x20, Bytes(), -1);
}

// Stage surface: byte 0 (split screen, paused, a stage surface record of 32 bytes after it, the
// tint on), then a stage file with entry 13 (parameter block and surface file) and entry 10 (the
// lit set). Every mesh mode, and the files the surface refuses or trims. Entry 14 (the storm)
// joins these stage files where it is built.
void StageSurfaceSeeds() {
    auto seed = [](const char *name, u8 ctrl, const SurfBuild &s, int litFrames, const Bytes &rec = Bytes()) {
        StageFileBuilder b;
        b.zones = {{0, 0, 500, 500, -1, {}, {}}};
        b.fxEntries = {{13, s.Build()}};
        if (litFrames >= 0) b.fxEntries[10] = SurfLitTextures(static_cast<u32>(litFrames));
        std::vector<u8> f = b.Build();
        f.resize((f.size() + 15) & ~size_t{15}, 0);
        Seed("stage_surface", name, Bytes(1, static_cast<char>(ctrl)) + rec + Bytes(f.begin(), f.end()));
    };
    auto mesh = [](s32 flags, float z0, float z1, s32 tex = 0) {
        SurfBuildMesh m;
        m.flags = flags;
        m.tex = tex;
        m.du = 0.3f, m.dv = 0.01f;
        m.center[2] = (z0 + z1) / 2;
        m.tris = SurfBuild::Square(-60, z0, 60, z1, 20);
        return m;
    };
    SurfBuild all;
    all.colours = {0x80FF00FFu, 0x8000FF00u};
    all.fadeDist = 400;
    all.meshes = {mesh(0, 100, 200),        mesh(0x8, 150, 250, 1), mesh(0x80, 100, 300), mesh(0x100, 200, 300),
                  mesh(0x200, 250, 350),    mesh(0x400, 100, 150),  mesh(0x800, 120, 500),
                  mesh(0xC00, 300, 700),    mesh(0x40 | 0x400, 100, 200)};
    seed("every-mode", 0, all, 4);
    StgSurfRec r{};
    r.lightDir[1] = F32(0xBF800000);
    r.unkC = kHalf;
    r.animSpeed = 20;
    const u8 a[4] = {200, 180, 160, 128}, c[4] = {30, 20, 10, 0};
    memcpy(r.colorA, a, 4);
    memcpy(r.colorB, c, 4);
    seed("split-paused-record-tint", 1 | 2 | 4 | 8, all, 2, Bytes(reinterpret_cast<const char *>(&r), sizeof r));
    SurfBuild old = all;
    old.version = 3;
    seed("version-3", 0, old, 4);
    SurfBuild many = all;
    many.colours.assign(36, 0x80808080u);
    seed("36-textures", 1, many, 1);
    seed("four-lit-textures", 0, all, 0);
    seed("no-lit-entry", 0, all, -1);
    SurfBuild badTex = all;
    badTex.meshes[0].tex = 7;
    badTex.meshes[1].tex = -2;
    seed("bad-mesh-texture", 0, badTex, 1);
}

// The thrown-energy kinds' character pack: entry 3 a pack with a model and a fragment texture at
// entries 1 and 2, entry 4 a pack with a model at entry 1. The whole pack, one without entries 3
// and 4, one whose entry 4 lies past its end, one whose model entry passes entry 4's end, and one
// whose texture file is cut short.
void BodyTrailSeeds() {
    const std::vector<u8> model(64, 0x5A);
    const std::vector<u8> tex =
        EftTexFile(1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
    auto pack = [&](const std::vector<u8> &texFile) {
        const std::vector<u8> objs = EftSetFile::PackOf({{0}, model, texFile});
        const std::vector<u8> bombs = EftSetFile::PackOf({{0}, model});
        const std::vector<u8> b = EftSetFile::PackOf({{0}, {0}, {0}, objs, bombs});
        return Bytes(b.begin(), b.end());
    };
    Seed("eft_body_trail", "objects-and-bombs", pack(tex));
    const std::vector<u8> none = EftSetFile::PackOf({{0}, {0}});
    Seed("eft_body_trail", "no-entries", Bytes(none.begin(), none.end()));
    Bytes past = pack(tex);
    const u32 far = 0x7FFFFFF0;
    memcpy(&past[4 + 4 * 4], &far, 4);
    Seed("eft_body_trail", "entry-past-end", past);
    Bytes deep = pack(tex);
    u32 at4;
    memcpy(&at4, &deep[4 + 4 * 4], 4);
    memcpy(&deep[at4 + 4 + 4 * 1], &far, 4);
    Seed("eft_body_trail", "model-past-entry", deep);
    std::vector<u8> cut = tex;
    cut.resize(cut.size() / 2);
    Seed("eft_body_trail", "texture-cut", pack(cut));

    // The same bytes as the common pack: the speed lines' textures at entry 567, the body effects'
    // set at 575 and the clash sparks' at 616 (each set's texture and records in the entries after
    // it). The whole pack, one whose textures are cut short, one whose entry 567 lies past its end.
    auto common = [&](const std::vector<u8> &lines) {
        std::vector<std::vector<u8>> e(620, std::vector<u8>(16, 0));
        EftSetFileGroup g;
        g.kind = 5;
        EftEmitDef part = EftSetFile::Part(0, 0, 0);
        part.rate = F32(0x42C80000);
        g.parts = {part};
        g.tex.push_back(tex);
        g.recs = {EftPtclFile_Bytes(EftPtclFile_PlainDef()), EftPtclFile_Bytes(EftPtclFile_WhiteColours())};
        EftSetFile f;
        f.hdr.endFrames = 2;
        f.groups = {g};
        for (int at : {575, 616}) {
            e[at] = f.SetBytes();
            e[at + 1] = g.tex[0];
            e[at + 2] = g.recs[0];
            e[at + 3] = g.recs[1];
        }
        e[567] = lines;
        const std::vector<u8> b = EftSetFile::PackOf(e);
        return Bytes(b.begin(), b.end());
    };
    Seed("eft_body_trail", "common-lines-and-sets", common(tex));
    Seed("eft_body_trail", "common-lines-cut", common(cut));
    Bytes lost = common(tex);
    memcpy(&lost[4 + 4 * 567], &far, 4);
    Seed("eft_body_trail", "common-lines-past-end", lost);
}

// The saga file's description blocks (saga byte first) and training's lesson tables.
void StoryTables() {
    auto descr = [](s32 count, s32 line, s32 delay) {
        Bytes b;
        Put(b, static_cast<u32>(count), 4);
        Put(b, static_cast<u32>(line), 4);
        for (int k = 0; k < 6; k++) Put(b, static_cast<u32>(delay + 10 * k), 4);
        return b;
    };
    auto saga = [&](int s, int records, s32 count) {
        Bytes b(1, static_cast<char>(s));
        for (int k = 0; k < records; k++) b += descr(count, 100 + 3 * k, 0);
        return b;
    };
    Seed("story_saga", "saga0", saga(0, 4, 3));
    Seed("story_saga", "saga4", saga(4, 17, 2));
    Seed("story_saga", "saga7-first-two", saga(7, 5, 5));
    Seed("story_saga", "count-past-delays", saga(1, 5, 40));
    Seed("story_saga", "short", saga(2, 3, 1));
    Seed("story_saga", "negative-delay", Bytes(1, 0) + descr(1, 2, -50) + descr(1, 2, 0) + descr(1, 2, 0) + descr(1, 2, 0));
    Seed("story_saga", "saga-out-of-range", saga(9, 4, 1));

    auto record = [](u16 id, u8 pages, u8 flags, s32 first) {
        Bytes b;
        Put(b, id, 2);
        Put(b, pages, 1);
        Put(b, flags, 1);
        Put(b, static_cast<u32>(first), 4);
        Put(b, static_cast<u32>(id + 200), 4);
        Put(b, 0x09040C06u, 4);  // stage 6, music 12, fighters 4 and 9
        return b;
    };
    auto table = [&](int perClass, u8 pages, const std::vector<s32> &skip, s32 skipCount) {
        Bytes recs;
        const int first[3] = {0, 13, 24};
        for (int k = 0; k < 38; k++) {
            int cls = k >= 24 ? 2 : k >= 13 ? 1 : 0;
            const int row = k - first[cls];
            const u8 flags = static_cast<u8>((row == perClass - 1 ? 0x4 : 0) | (k % 3 == 0 ? 0x2 : 0x1));
            recs += row < perClass ? record(static_cast<u16>(k + 1), pages, flags, 10 * k) : record(0, 0, 0, 0);
        }
        Bytes b;
        const u32 skipAt = 12 + static_cast<u32>(recs.size());
        const u32 noImageAt = skipAt + 16 + 4 * static_cast<u32>(skip.size());
        Put(b, 12, 4);
        Put(b, skipAt, 4);
        Put(b, noImageAt, 4);
        b += recs;
        Put(b, static_cast<u32>(skipCount), 4);
        b += Bytes(12, 0);
        for (s32 id : skip) Put(b, static_cast<u32>(id), 4);
        Put(b, 1, 4);
        b += Bytes(12, 0);
        Put(b, 31, 4);
        return b;
    };
    Seed("train_lessons", "course", table(5, 3, {11, 12}, 2));
    Seed("train_lessons", "full-classes", table(13, 40, {}, 0));
    Seed("train_lessons", "all-skipped", table(4, 2, {0, 1, 130, 131}, 4));
    Seed("train_lessons", "skip-count-past-block", table(4, 2, {5}, 5000));
    Seed("train_lessons", "header-only", Bytes(12, 0));
    Bytes bad = table(3, 2, {}, 0);
    Put32At(bad, 0, 0xFFFFFFF0u);
    Seed("train_lessons", "records-past-block", bad);
    // Lesson 1 (its own battle) on stage 200 with fighter 255; lesson 4 (own battle) with a host
    // row; lesson 2's pages at the top of the id range.
    Bytes far = table(5, 3, {}, 0);
    Put32At(far, 12 + 12, 0xFF040CC8u);
    Put32At(far, 12 + 3 * 16 + 12, 0xA204060Cu);
    Put32At(far, 12 + 16 + 4, 0x7FFFFFFEu);
    Seed("train_lessons", "battle-past-the-rows", far);
}

// The challenge results' price table behind 64 bytes of battle result and indices: a whole table
// (101 rows), one row short, a won survival battle with every event bit, and far indices.
void UbPricesSeeds() {
    auto head = [](std::initializer_list<u32> words) {
        Bytes h;
        for (u32 v : words) Put(h, v, 4);
        h.resize(64, '\0');
        return h;
    };
    auto table = [](int rows) {
        Bytes t;
        for (int r = 0; r < rows; r++) {
            for (int k = 0; k < 4; k++) Put(t, 10 * r + k, 4);
            Put(t, 100 + r, 4);
            Put(t, 0, 4);
        }
        return t;
    };
    // health 50.0, 12 hits, 4,500 damage, 0 foes, events 0 and 1, won
    Seed("ub_prices", "mission-won", head({0x42480000, 12, 4500, 0, 3, 0, 1, 0, 0, 1, 1, 5, 1, 7, 2, 3}) + table(101));
    Seed("ub_prices", "short-table", head({0x3ECCCCCD, 3, 99990, 0, 0, 0, 2, 0, 0, 1}) + table(100));
    Seed("ub_prices", "survival-all-events",
         head({0x42C80000, 400, 0x7FFFFFFF, 1000, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 200, 2, 0, 9, 0, 99, 4, 53}) +
             table(140));
    Seed("ub_prices", "far-indices",
         head({0xFF800000, 0x80000000, 0x80000000, 0x80000000, 0, 0x10000, 1, 0, 0xFFFF, 3, 0, 0x7FFFFFFF, 1,
               0x80000000, 0xFFFFFFFF, 54}) +
             table(101));
}

// The challenge modes' tables behind 64 bytes of steering words, each table a byte count and its
// rows: whole tables, one table short, rows naming foes or opponents past their tables, and
// random words in every rule.
namespace ubmodes {
Bytes Head(std::initializer_list<u32> words) {
    Bytes h;
    for (u32 v : words) Put(h, v, 4);
    h.resize(64, '\0');
    return h;
}
Bytes Table(const std::vector<u32> &words) {
    Bytes t;
    Put(t, words.size() * 4, 4);
    for (u32 v : words) Put(t, v, 4);
    return t;
}
// A rule row (announcer, flag, time, stage, music, flag) and its trailing rows.
std::vector<u32> Rules(int n, u32 word, std::vector<u32> tail, u32 foeStride) {
    std::vector<u32> w;
    for (int r = 0; r < n; r++) {
        for (u32 v : {word == 998 ? 998u : static_cast<u32>(r % 8), 0u, 99u, word, word, 1u}) w.push_back(v);
        for (size_t k = 0; k < tail.size(); k++) w.push_back(tail[k] + foeStride * static_cast<u32>(r));
    }
    return w;
}
std::vector<u32> Foes(int n, u32 firstChara = 0) {
    std::vector<u32> w;
    for (int f = 0; f < n; f++)
        for (u32 v : {firstChara + f, 1u, 3u, 999u, 4u, 999u, 5u, 999u, 999u, 999u, 999u}) w.push_back(v);
    return w;
}
std::vector<u32> Words(int n, u32 first) {
    std::vector<u32> w;
    for (int i = 0; i < n; i++) w.push_back(first + i);
    return w;
}

}  // namespace ubmodes

void UbModesSeeds() {
    using namespace ubmodes;
    const Bytes steer = Head({50, 0, 49, 1, 0x208, 0x40C, 0x201, 0x8, 3, 60000, 5, 7, 40, 12, 80, 0});
    Seed("ub_ranking", "whole",
         steer + Table(Rules(99, 3, {0}, 1)) + Table(Rules(37, 4, {0}, 1)) + Table(Foes(99)) + Table(Foes(37, 200)) +
             Table(Words(28, 40)) + Table(Words(11, 70)));
    Seed("ub_ranking", "intruder-climb",
         Head({3, 0x1C, 2, 1, 0, 0x4, 0, 0x4, 0, 1, 0, 0, 98, 3, 12, 0}) + Table(Rules(99, 998, {0}, 1)) +
             Table(Rules(37, 998, {0}, 1)) + Table(Foes(99)) + Table(Foes(37, 200)) + Table(Words(28, 40)) +
             Table(Words(11, 70)));
    Seed("ub_ranking", "foe-rows-past",
         steer + Table(Rules(99, 3, {90}, 7)) + Table(Rules(37, 4, {30}, 1)) + Table(Foes(3)) + Table(Foes(2)) +
             Table(Words(28, 40)) + Table(Words(11, 70)));
    Seed("ub_ranking", "short-stage-list",
         steer + Table(Rules(99, 3, {0}, 1)) + Table(Rules(37, 4, {0}, 1)) + Table(Foes(99)) + Table(Foes(37)) +
             Table(Words(27, 40)) + Table(Words(11, 70)));

    const std::vector<u32> chain = {1, 2, 3, 0, 0, 0, 0, 0};
    Seed("ub_course", "whole",
         Head({1, 3, 0x208, 0x200, 0x4, 0x8, 0x400, 0x200, 0x200, 0}) + Table(Rules(5, 998, chain, 0)) +
             Table([] {
                 auto w = Foes(4, 10);
                 w[0] = 999;
                 return w;
             }()));
    Seed("ub_course", "chain-past-table", Head({2, 0}) + Table(Rules(5, 3, {1, 9, 0, 0, 0, 0, 0, 0}, 0)) + Table(Foes(4)));
    Seed("ub_course", "four-courses", Head({0}) + Table(Rules(4, 3, chain, 0)) + Table(Foes(4)));

    auto defs = [](int n, u32 mode, u32 kind, u32 oppBase) {
        std::vector<u32> w;
        for (int d = 0; d < n; d++)
            for (u32 v : {mode, 0u, 60u, 998u, 998u, 0u, kind, 1u, oppBase, oppBase + 1, 0u, 0u, 0u}) w.push_back(v);
        return w;
    };
    auto oppsEnd = [] {
        auto w = Foes(3, 20);
        w[0] = 999;
        return w;
    };
    Seed("ub_mission", "hundred",
         Head({5, 1, 0x2, 0x2, 0x8, 0x200, 0x200, 0x4, 0x1, 0x200, 42, 24, 3, 300}) + Table(defs(100, 0, 1, 1)) +
             Table(oppsEnd()));
    Seed("ub_mission", "scripted-and-random-mode",
         Head({40, 0, 0x200, 0x200, 0, 0, 0, 0, 0, 0, 0, 1, 1, 20}) + Table(defs(7, 998, (12 << 16) | 9, 1)) +
             Table(oppsEnd()));
    Seed("ub_mission", "opponent-rows-past",
         Head({20, 0, 0x1, 0x1, 0x2, 0x200, 0, 0, 0, 0, 0x7FFFFFFF, 3, 100, 0}) + Table(defs(23, 2, 0xFFFF, 5)) +
             Table(oppsEnd()));

    auto scourses = [](u32 word, u32 bad) {
        std::vector<u32> w;
        for (int c = 0; c < 3; c++) {
            for (u32 v : {word, 1u, 0u, word, word, 0u}) w.push_back(v);
            for (int i = 0; i < 50; i++) w.push_back(i == 49 ? bad : static_cast<u32>(i % 3));
        }
        return w;
    };
    auto sopps = [] {
        auto w = Foes(3, 30);
        w[11] = 998;
        return w;
    };
    Seed("ub_survival", "whole", Head({2, 77, 0x4, 0x200, 0x200}) + Table(scourses(998, 2)) +
                                     Table(Words(102, 500)) + Table(sopps()));
    Seed("ub_survival", "row-past", Head({0, 5}) + Table(scourses(3, 3)) + Table(Words(102, 500)) + Table(sopps()));
    Seed("ub_survival", "few-random-fighters",
         Head({1}) + Table(scourses(3, 0)) + Table(Words(101, 500)) + Table(sopps()));
}

// The picks' grid source behind three stored picks: a whole grid with forms, an empty cell under a
// stored pick, a count past the data, and no cell at all.
void UbGridSeeds() {
    auto picks = [](std::initializer_list<u32> words) {
        Bytes h;
        for (u32 v : words) Put(h, v, 4);
        h.resize(24, '\0');
        return h;
    };
    auto grid = [](u32 stated, int cells, int emptyAt) {
        Bytes g;
        Put(g, stated, 4);
        g.append(12, '\0');
        for (int i = 0; i < cells; i++) {
            Put(g, i == emptyAt ? 162 : static_cast<u32>(i + 1), 4);
            const int forms = i % 5 == 2 ? 3 : 0;
            Put(g, forms, 4);
            for (int k = 0; k < 7; k++) Put(g, k < forms ? 30 + k : 164, 4);
        }
        return g;
    };
    Seed("ub_grid", "whole", picks({3, 1, 0, 0, 6, 2}) + grid(21, 21, -1));
    Seed("ub_grid", "stale-pick", picks({2, 1, 0, 13, 0x7FFFFFFF, 0}) + grid(14, 14, 9));
    Seed("ub_grid", "count-past-data", picks({6, 23, 1, 1, 0xFFFFFFFF, 0}) + grid(165, 30, 4));
    Seed("ub_grid", "no-cells", picks({0, 0}) + grid(0, 2, -1));
}

// The board game's six rule tables: the generated set, every week against a random pool fighter
// (the first pool without an end mark), a short weekly-battle table, an opponent index past the
// table, and levels at the highest cap with needs of 0 (a level-up on every gain).
void SimPackSeeds() {
    auto seed = [](const char *name, const boardfile::Pack &p) {
        const std::vector<unsigned char> b = boardfile::Joined(p);
        Seed("sim_pack", name, Bytes(b.begin(), b.end()));
    };
    boardfile::Pack p = boardfile::Tables();
    seed("generated", p);
    boardfile::Pack r = p;
    for (int w = 0; w < kSimRounds; w++) boardfile::Word(r, kSimTblRound, 7 * w + 6) = 1;
    seed("all-random", r);
    boardfile::Pack s = p;
    s.bytes[kSimTblRound].resize(7 * 6);
    seed("short-rounds", s);
    boardfile::Pack e = p;
    boardfile::Word(e, kSimTblRound, 6) = 2;
    seed("opponent-past-table", e);
    boardfile::Pack l = p;
    for (int v = 0; v < kSimLevels; v++) {
        boardfile::Word(l, kSimTblLevel, 2 * v) = 77;
        boardfile::Word(l, kSimTblLevel, 2 * v + 1) = 0;
    }
    seed("levels-at-top", l);
}

// Steam vents and geysers: byte 0 (geyser, vent and smoke record counts, time stop, draw switch),
// the records of 48 bytes, then a stage file whose effect texture entry holds 4, 2 or no images.
void StageVentsSeeds() {
    auto geyser = [](float x, u16 hold, u16 fade, u16 wait, float scroll) {
        EftGeyserRec r{};
        float v[6] = {x, 0, 300, 20, 120, scroll};
        memcpy(&r, v, sizeof v);
        r.hold = hold, r.fade = fade, r.wait = wait;
        r.r = 90, r.g = 160, r.b = 220, r.a = 128;
        return Bytes(reinterpret_cast<const char *>(&r), sizeof r);
    };
    auto vent = [](float x, u16 life) {
        EftStageMarker m{};
        float v[6] = {x, 0, 250, 2, -0.1f, 1};
        memcpy(&m, v, sizeof v);
        m.life = life;
        m.color[0] = m.color[1] = m.color[2] = 200, m.color[3] = 90;
        return Bytes(reinterpret_cast<const char *>(&m), sizeof m);
    };
    EftSmokeSrc smoke{};
    const float sv[6] = {0, 0, 300, 0.98f, 0.3f, 1};
    memcpy(&smoke, sv, sizeof sv);
    smoke.lifeBase = 60, smoke.rate = 2;
    const Bytes smokeRec(reinterpret_cast<const char *>(&smoke), sizeof smoke);
    auto seed = [](const char *name, u8 ctrl, const Bytes &recs, int images) {
        StageFileBuilder b;
        b.zones = {{0, 0, 500, 500, -1, {}, {}}};
        if (images >= 0)
            b.fxEntries = {{25, EftTexFile(static_cast<u32>(images), [](u32, u32 x, u32 y) { return (x + y) & 7; },
                                           [](u32 k, u32 i) { return 0x80000000u | (k * 40 + i * 8) << 8 | 0x50; })}};
        std::vector<u8> f = b.Build();
        f.resize((f.size() + 15) & ~size_t{15}, 0);
        Seed("stage_vents", name, Bytes(1, static_cast<char>(ctrl)) + recs + Bytes(f.begin(), f.end()));
    };
    seed("two-geysers-three-vents-smoke", 2 | 3 << 2 | 0x10,
         geyser(0, 12, 10, 3, 0.3f) + geyser(80, 1, 0, 1, 0.05f) + vent(0, 30) + vent(40, 20) + vent(-40, 5) + smokeRec,
         4);
    seed("time-stop-geyser", 1 | 1 << 2 | 0x20, geyser(0, 40, 2, 2, 1.5f) + vent(0, 30), 4);
    seed("vents-drawn-off", 2 << 2 | 0x40, vent(0, 0) + vent(10, 65535), 4);
    seed("two-images", 1 | 1 << 2, geyser(0, 5, 5, 5, -0.2f) + vent(0, 30), 2);
    seed("no-images", 3 | 0x10, geyser(0, 5, 5, 5, 0) + geyser(1, 5, 5, 5, 0) + geyser(2, 5, 5, 5, 0) + smokeRec, -1);
}

// The storm: byte 0 (split screen, second view, frozen, reset, camera drift), then a stage file
// whose storm entry holds 6, 5 or no images.
void StageStormSeeds() {
    auto seed = [](const char *name, u8 ctrl, int images) {
        StageFileBuilder b;
        b.zones = {{0, 0, 500, 500, -1, {}, {}}};
        if (images >= 0)
            b.fxEntries = {{14, EftTexFile(static_cast<u32>(images), [](u32 k, u32 x, u32) { return (x + k) & 7; },
                                           [](u32 k, u32 i) { return 0x80000000u | (k * 30 + i) << 16 | 0x4040; })}};
        std::vector<u8> f = b.Build();
        f.resize((f.size() + 15) & ~size_t{15}, 0);
        Seed("stage_storm", name, Bytes(1, static_cast<char>(ctrl)) + Bytes(f.begin(), f.end()));
    };
    seed("storm", 0x30, 6);
    seed("split-frozen-reset", 1 | 2 | 4 | 8, 6);
    seed("five-images", 0, 5);
    seed("no-entry", 1, -1);
}

// The stage-change burst: byte 0 (second start, pause, frames skipped), then the burst file.
void StageBurstSeeds() {
    auto seed = [](const char *name, u8 ctrl, const std::vector<u8> &f) {
        Seed("stage_burst", name, Bytes(1, static_cast<char>(ctrl)) + Bytes(f.begin(), f.end()));
    };
    seed("burst", 0, burst_file::Pack());
    seed("twice-paused-late", 1 | 2 | 30 << 2, burst_file::Pack());
    seed("bad-vertex", 0, burst_file::Pack(true));
    seed("three-images", 8 << 2, burst_file::Pack(false, 3));
    std::vector<u8> marked = burst_file::Pack();
    burst_file::Put32(marked, burst_file::kModelAt + 20, 1);  // marked relocated, its words still offsets
    seed("marked-relocated", 0, marked);
    std::vector<u8> overlaid = burst_file::Pack();
    burst_file::Put32(overlaid, burst_file::kModelAt + 8, 8);  // the group table over the header's words
    seed("groups-over-header", 0, overlaid);
}

// The tournament's tables behind two control bytes (kind, difficulty and humans; battle results):
// a whole block, a small grid, prize ids past the save, a grid count past the block, a bad offset.
void TourTablesSeeds() {
    auto block = [](int cells, s32 prizeValue, u32 countWord) {
        Bytes b;
        Put(b, 12, 4);
        Put(b, 12 + 300, 4);
        Put(b, 12 + 300 + 500, 4);
        for (int r = 0; r < 15; r++) {
            Put(b, static_cast<u32>(r), 4);
            for (int k = 0; k < 8; k++) Put(b, static_cast<u32>(r + k), 2);
        }
        for (int kind = 0; kind < 5; kind++) {
            for (int w = 0; w < 4; w++) Put(b, 0, 4);
            for (int row = 0; row < 7; row++)
                for (int l = 0; l < 3; l++) Put(b, static_cast<u32>(row == 6 ? -1 : prizeValue + row), 4);
        }
        Put(b, countWord, 4);
        for (int c = 0; c < cells; c++) {
            const bool forms = c % 9 == 4;
            Put(b, static_cast<u32>(c == cells - 1 ? 161 : c * 3), 4);
            Put(b, forms ? 2 : 0, 4);
            for (int f = 0; f < 7; f++) Put(b, static_cast<u32>(forms && f < 2 ? 120 + c + f : 164), 4);
        }
        return b;
    };
    auto ctrl = [](u8 c, u8 r) { return Bytes(1, static_cast<char>(c)) + Bytes(1, static_cast<char>(r)); };
    Seed("tour_tables", "whole", ctrl(0x00, 0xFF) + block(56, 10, 56));
    Seed("tour_tables", "eight-humans-losing", ctrl(0xE9, 0x00) + block(56, 10, 56));
    Seed("tour_tables", "small-grid", ctrl(0x12, 0x0F) + block(4, 10, 4));
    Seed("tour_tables", "prize-ids-past-save", ctrl(0x04, 0xFF) + block(30, 400, 30));
    Seed("tour_tables", "count-past-block", ctrl(0x01, 0x01) + block(8, 10, 160));
    Bytes bad = ctrl(0, 0) + block(8, 10, 8);
    Put32At(bad, 2 + 4, 0xFFFFFFF0u);
    Seed("tour_tables", "prize-offset-past-block", bad);
}

// Translation catalogues of the three kinds, valid and broken at each of the reader's limits.
void TranslationCatalogs() {
    using trfile::Catalog;
    Seed("tr_catalog", "labels", trfile::Labels("es", "Espa\xc3\xb1ol", "ES "));
    std::vector<trfile::Entry> rows = trfile::LabelRows("ES ");
    rows[0].from = rows[1].id;
    rows[2].from = rows[2].id;
    Seed("tr_catalog", "labels-from-self", Catalog("es", "Espa\xc3\xb1ol", rows));
    Seed("tr_catalog", "port",
         Catalog("es", "Espa\xc3\xb1ol",
                 {{"region/EU", "Europe", "Europa"},
                  {"quit/confirm", "Close the game?\nUnsaved progress will be lost.", "\xc2\xbf" "Cerrar el juego?"},
                  {"mko/points", "Ranked points: %d", "Puntos de clasificatoria: %d"},
                  {"mko/broken", "Wins: %d of %s", "Victorias: %s de %d"},
                  {"mko/name", "Your rival \"{name}\" is here", "Tu rival ha llegado"},
                  {"mko/wrap-fix/a", "A", "B"}},
                 "  \"order\": 2,\n"));
    Seed("tr_catalog", "duplicate", Catalog("es", "E", {{"a/0/0", "x", "y"}, {"a/0/0", "x", "z"}}));
    Seed("tr_catalog", "escapes",
         "{\"schema_version\": 1, \"locale\": \"es\", \"labels\": {\"a/0/0\": {\"original\": "
         "\"\\ud83d\\ude00\\u00e9\\n\\/\", \"text\": \"\\u0000\"}}}");
    std::string deep = "0";
    for (int i = 0; i < 16; i++) deep = "[" + deep + "]";
    Seed("tr_catalog", "deep", "{\"x\": " + deep + ", \"order\": 4294967296, \"labels\": {}}");
    Seed("tr_catalog", "trailing", Catalog("es", "E", {{"a/0/0", "x", "y"}}) + "{}");

    std::vector<trfile::Entry> ui = {{"menu/a/0", "Start", "Empezar"},
                                     {"menu/a/1", "Options", "Opciones"},
                                     {"menu/b/0", "Start", "Iniciar"},
                                     {"menu/b/1", "Back", ""},
                                     {"menu/c/16383", "La Barrara a Superar", "La Barrera a Superar"},
                                     {"emoji/0", "\xf0\x9f\x98\x80", "\xe2\x98\xba"}};
    Seed("ui_text_table", "two-menus", Catalog("es", "Espa\xc3\xb1ol", ui));
    ui.push_back({"menu/a/16384", "x", "y"});
    Seed("ui_text_table", "line-too-far", Catalog("es", "", ui));
    Seed("ui_text_table", "feff", Catalog("es", "", {{"t/0", "A", "\xef\xbb\xbf"}, {"t/1", "\xed\xa0\x80", "x"}}));
    trfile::Table t = trfile::TextTable({"Start", "Options"});
    Seed("ui_text_table", "table",
         std::string(reinterpret_cast<const char *>(t.words.data()), t.words.size() * 4));

    // profile_files: flags (1 language file, 2 marker, 4 base data, 8 other data, 16 other marker,
    // 32 languages.ini, 64 Portuguese pack, 128 the other language is English), a byte whose bit 0
    // gives QOR_DATA, then language file, marker, mask, launcher choice and saved choice, split by zeros.
    auto profile = [](const char *name, u8 flags, u8 external, const std::vector<std::string> &parts) {
        Bytes b;
        b += static_cast<char>(flags);
        b += static_cast<char>(external);
        for (size_t i = 0; i < parts.size(); i++) {
            if (i) b += '\0';
            b += parts[i];
        }
        Seed("profile_files", name, b);
    };
    profile("english-base", 1 | 4 | 8, 0, {"en\n", "", "", "", ""});
    profile("both", 1 | 4 | 8 | 16, 0, {"en", "KRV ENG", "3", "", "es"});
    profile("portuguese", 1 | 4 | 8 | 16 | 32 | 64, 0, {"en", "", "7", "pt-BR", ""});
    profile("mask-4", 1 | 4 | 8 | 16 | 32 | 64, 0, {"en", "", "4", "", "pt-BR"});
    profile("spanish-base", 4 | 8 | 16 | 32 | 128, 0, {"", "SPA", "8", "pt-BR\n", "en"});
    profile("marker-english", 2 | 4, 1, {"", "KRV ENG\nsecond", "", "", "pt-BR"});
    profile("nothing", 0, 0, {});

    // ui_text_extract: menu archives as the UI text extraction walks them.
    using trfile::Archive;
    using trfile::LineArchive;
    using trfile::Utf16;
    const std::string nested = Archive({std::string(16, '\x7F'), LineArchive({"Deep \"one\"", "Deep\ntwo"})});
    Seed("ui_text_extract", "lines", LineArchive({"Start", "Options", "Espa\xc3\xb1ol \xf0\x9f\x98\x80"}));
    Seed("ui_text_extract", "mixed",
         Archive({Utf16("Top"), Test_StoredBytePairs(nested), Utf16("Top two"), std::string(12, '\0'), nested}));
    Seed("ui_text_extract", "packed", Test_PackedBytePairs(LineArchive({"A", std::string(300, '@'), "B"})));
    std::string nest = LineArchive({"inner"});
    for (int i = 0; i < 7; i++) nest = Archive({std::string(12, '\x01'), Test_StoredBytePairs(nest)});
    Seed("ui_text_extract", "deep", nest);
    std::string shortBy = Test_PackedBytePairs(LineArchive({"one byte short"}));
    shortBy[0] = static_cast<char>(shortBy[0] + 1);
    Seed("ui_text_extract", "one-byte-short", shortBy);
    Seed("ui_text_extract", "surrogates",
         Archive({std::string("\xFF\xFE\x00\xDC\x00\x00", 6), std::string("\xFF\xFE\x3D\xD8\x00\xDE\x00\x00", 8)}));
}

// Menu archives (USA and European discs): packed blocks, offset tables, texture files, members,
// the language selector file and custom stage pictures.
void MenuArchiveSeeds() {
    Seed("ml_unpack", "stored", Test_StoredBytePairs(std::string("stored bytes")));
    std::string runs;
    for (int i = 0; i < 300; i++) runs += std::string(static_cast<size_t>(i % 40), '\x40') + "k";
    Seed("ml_unpack", "pairs", Test_PackedBytePairs(runs));
    Bytes table = Lit("\xFF\x80\xC6\x78\xC9\x00\x79\x7A\xB5\x00\x02\xC8q");
    Bytes head;
    Put(head, 4, 4);
    Put(head, table.size(), 4);
    Seed("ml_unpack", "nested", head + table);
    Seed("ml_tables", "two", mlfix::Table({"abcd", "efgh"}));
    Seed("ml_tables", "nested", mlfix::Table({mlfix::Table({"x"}), "", "tail"}));
    const mlfix::Texture t8 = mlfix::Pattern(mlfix::kPsmT8, 32, 16, 1), t4 = mlfix::Pattern(mlfix::kPsmT4, 16, 16, 2);
    const std::string textures = mlfix::TextureFile({t8, t4, mlfix::Pattern(mlfix::kPsmT8, 8, 8, 3)});
    Seed("ml_texture", "three", textures);
    Seed("ml_texture", "t4", mlfix::TextureFile({t4}));
    Seed("ml_member", "raw", "\x01" + textures);
    Seed("ml_member", "packed", "\x00" + Test_StoredBytePairs(textures));
    std::vector<mlfix::Texture> selector;
    for (int i = 0; i < 7; i++)
        selector.push_back(mlfix::Pattern(i % 2 ? mlfix::kPsmT8 : mlfix::kPsmT4, i == 1 ? 256 : 32, i == 1 ? 512 : 32,
                                          static_cast<u32>(i)));
    Seed("ml_lang_art", "selector", Test_StoredBytePairs(mlfix::Table({mlfix::TextureFile(selector)})));
    Seed("ml_lang_art", "empty-part", Test_StoredBytePairs(mlfix::Table({""})));
    const u8 px[8 * 4 * 4] = {1, 2, 3, 4};
    Seed("stage_art_png", "png-8x4", TpPng(8, 4, px));
    Seed("stage_art_png", "header-4096", TpPng(8, 4, px).substr(0, 16) + Lit("\0\0\x10\0\0\0\0\x04"));
}

namespace {
// Name font: a sheet of the select screens' layout, one damaged; block letters lettered as a
// stage strip and as song strips (5 x 7 patterns, 4 pixels a dot, an outline ring of 2).
Bytes NameSheetSeed(const std::vector<uint8_t> &rgba) {
    nffix::Entry e;
    if (!nffix::Encode(rgba, &e)) return "";
    Bytes out(reinterpret_cast<const char *>(&e.e), sizeof e.e);
    return out + e.pix + e.clut;
}
const char *BlockLetter(char c) {
    switch (c) {
    case 'H': return "10001100011000111111100011000110001";
    case 'I': return "11111001000010000100001000010011111";
    case 'T': return "11111001000010000100001000010000100";
    case 'E': return "11111100001000011110100001000011111";
    case 'L': return "10000100001000010000100001000011111";
    default: return nullptr;
    }
}
// The 128-wide area of one strip as the style target reads it (0 clear, 1 outline, 5 fill).
Bytes BlockStrip(const char *text, int H, int dot) {
    std::vector<u8> a(static_cast<size_t>(128) * H, 0);
    int pen = 4;
    const int top = H == 64 ? 18 : 4;
    for (const char *p = text; *p; p++) {
        const char *bits = BlockLetter(*p);
        if (bits)
            for (int y = 0; y < 7 * dot; y++)
                for (int x = 0; x < 5 * dot; x++)
                    if (bits[(y / dot) * 5 + x / dot] == '1' && pen + x < 128) a[static_cast<size_t>(top + y) * 128 + pen + x] = 5;
        pen += *p == ' ' ? 4 * dot : 6 * dot;
    }
    std::vector<u8> out = a;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < 128; x++) {
            if (a[static_cast<size_t>(y) * 128 + x]) continue;
            for (int dy = -2; dy <= 2; dy++)
                for (int dx = -2; dx <= 2; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < 128 && ny < H && a[static_cast<size_t>(ny) * 128 + nx] == 5)
                        out[static_cast<size_t>(y) * 128 + x] = 1;
                }
        }
    return Bytes(out.begin(), out.end());
}
void NameFont() {
    std::vector<uint8_t> sheet(static_cast<size_t>(512) * 256 * 4, 0);
    for (size_t i = 0; i < sheet.size(); i += 4) {
        const int k = static_cast<int>(i / 4 % 97);
        sheet[i] = static_cast<uint8_t>(k * 2), sheet[i + 1] = 40, sheet[i + 2] = static_cast<uint8_t>(255 - k), sheet[i + 3] = 128;
    }
    const Bytes good = NameSheetSeed(sheet);
    Seed("namefont_sheets", "sheet", good);
    Bytes bad = good;
    bad[64 + 56] = 0x51;  // another register than the transfer region
    Seed("namefont_sheets", "wrong-register", bad);
    Seed("namefont_sheets", "short", good.substr(0, 64 + 4096));
    Seed("namefont_style", "stage", Bytes("\x02HI TIE\nLITE\n") + BlockStrip("HI TIE", 64, 3) + BlockStrip("LITE", 64, 3));
    Seed("namefont_style", "song", Bytes("\x03HELL\nTILE\n") + BlockStrip("HELL", 32, 3) + BlockStrip("TILE", 32, 3));
    // label_cut: part 2, style 1, two wanted (byte 0 = 1 | 1 << 3 | 1 << 5).
    std::vector<uint8_t> half(sheet.begin(), sheet.begin() + sheet.size() / 2);
    mlfix::Texture wide, narrow = mlfix::Pattern(mlfix::kPsmT8, 256, 128, 7);
    if (nffix::Indexed(half, &wide)) {
        const Bytes screen = mlfix::Table({"pad!", mlfix::TextureFile({narrow, wide, wide, wide})});
        Seed("label_cut", "sheets", Bytes(1, static_cast<char>(1 | 1 << 3 | 1 << 5)) + screen);
        Seed("label_cut", "no-texture-file", Bytes(1, '\0') + screen);
    }
    Seed("namefont_style", "miscount", Lit("\x00HIT\n") + BlockStrip("HI", 64, 3));
}

// Replacement fonts: the small test font with each map form, kerning and one damage each; the list.
void ReplacementFonts() {
    Seed("font_check", "format4", ttffile::Build());
    ttffile::Options o;
    o.format12 = true;
    Seed("font_check", "format12", ttffile::Build(o));
    o = ttffile::Options();
    o.kernPairs = 3;
    o.kernPairsClaimed = 9;
    Seed("font_check", "kern-cut-short", ttffile::Build(o));
    o = ttffile::Options();
    o.compositeOf = 2;
    Seed("font_check", "self-composite", ttffile::Build(o));
    o = ttffile::Options();
    o.onePointOnCurve = false;
    Seed("font_check", "one-point-off-curve", ttffile::Build(o));
    o = ttffile::Options();
    o.extra["fvar"] = std::string(16, '\0');
    Seed("font_check", "variable", ttffile::Build(o));
    o = ttffile::Options();
    o.magic = "OTTO";
    Seed("font_check", "otto", ttffile::Build(o));
    Seed("fonts_tsv", "list",
         "# fonts\nDejaVuSans.ttf\tDejaVu Sans\nsub/a.ttf\tA\t4\nb.ttf\tB\t7 \r\nc.ttf\tC\t0\n"
         "sub/../x.ttf\tX\n/x.ttf\tX\nc:\\x\tX\nDejaVuSans.ttf\tAgain\t2x\n");
    Seed("fonts_tsv", "long-line", std::string(1300, 'a') + "\tname\nb.ttf\tB\n");
    // The label cache: a current header, a plain line, a two-line text, a translated one, the timer's
    // row and a line out of range; name styles with a refused line.
    const std::string head = "# QOR menu text v13: hash width height y row_height cap_height baseline\n";
    const std::string cols = "\t256\t64\t0\t32\t16\t24\t0\t4\t1000\t0\t256\t100\tffffff\t808080\t000000\t0\t102030"
                             "\t0\t-1\t0\t000000\t1\t102030\t0\t000000\t000000\t0\t0\t0\t";
    Seed("labels_tsv", "list",
         head + "00000000000000ab" + cols + "a/0/0\t0123456789abcdef\n" + "00000000000000ac" + cols + "2/1/0\n" +
             "00000000000000ad" + cols + "t/2/0\r\n" + "00000000000000ae\t48" + cols.substr(4) + "a/3/0\n");
    Seed("labels_tsv", "old", "# QOR menu text v12: old\n00000000000000ab" + cols + "n/0/0\n");
    Seed("labels_tsv", "name-styles",
         "# kind cap_height baseline margin width_milli top bottom outline\n0\t20\t26\t6\t1000\t112233\t445566\t778899\n"
         "2 65 44 8 1000 112233 445566 778899\n1\t18\t20\t4\t1000\t112233\t445566\n");
}

// Profile card pictures (ui_picture): width, height (16-bit), frame count, columns, one signed
// frame time per frame (x4 ms), then the atlas's RGBA bytes.
Bytes Picture(int w, int h, int count, int columns, int delay, size_t pixels) {
    Bytes s;
    Put(s, static_cast<u16>(w), 2);
    Put(s, static_cast<u16>(h), 2);
    s.push_back(static_cast<char>(count));
    s.push_back(static_cast<char>(columns));
    for (int i = 0; i < count; i++) s.push_back(static_cast<char>(delay));
    s.append(pixels, '\x7f');
    return s;
}
void UiPictureSeeds() {
    Seed("ui_picture", "still-4x4", Picture(4, 4, 1, 1, 25, 64));
    Seed("ui_picture", "anim-3-frames-2-columns", Picture(2, 3, 3, 2, 10, 4 * 3 * 2 * 4));
    Seed("ui_picture", "short-atlas", Picture(8, 8, 4, 2, 10, 100));
    Seed("ui_picture", "no-frames", Picture(4, 4, 0, 1, 0, 64));
    Seed("ui_picture", "121-frames", Picture(1, 1, 121, 11, 1, 121 * 4));
    Seed("ui_picture", "huge-side", Picture(0x7fff, 0x7fff, 1, 1, 1, 16));
    Seed("ui_picture", "negative-delay", Picture(1, 1, 2, 2, -5, 8));
}

// The pause menu's images: a small picture, one cut short, one claiming a side above 4096, and
// something else.
void UiMenuPngSeeds() {
    std::string rgba;
    for (int i = 0; i < 16 * 8 * 4; i++) rgba.push_back(static_cast<char>(i * 5));
    const std::string png = TpPng(16, 8, reinterpret_cast<const u8 *>(rgba.data()));
    Seed("ui_menu_png", "png-16x8", png);
    Seed("ui_menu_png", "cut", png.substr(0, png.size() / 2));
    std::string tall = png;
    tall[16] = 0, tall[17] = 0, tall[18] = 0x10, tall[19] = 0x01;  // IHDR width 4097
    Seed("ui_menu_png", "side-4097", tall);
    Seed("ui_menu_png", "not-a-picture", "GIF89a");
}

// Texts handed to the overlay (ui_outside_text): updater state, lobby state pick, language, then
// page, latest, why, cannot, notes, lobby error, refusal and clipboard, NUL-separated.
void UiOutsideTextSeeds() {
    const auto texts = [](u8 upd, u8 lobby, u8 flags, std::initializer_list<std::string> fields) {
        Bytes b;
        for (u8 v : {upd, lobby, flags}) b.push_back(static_cast<char>(v));
        bool first = true;
        for (const std::string &f : fields) {
            if (!first) b.push_back('\0');
            first = false;
            b += f;
        }
        return b;
    };
    Seed("ui_outside_text", "ready-release-page",
         texts(6, 4, 9, {"https://releases.example/zarnoth-project/zarnoth/releases/latest", "0.1.40", "", "",
                         "Faster menus.\nFewer stalls.", "Room full", "", "ab-12 cd"}));
    Seed("ui_outside_text", "formats-everywhere",
         texts(9, 4, 12, {"https://releases.example@evil.example/", "%s%n%x{version}", "{percent}% %d {version}",
                          "%n%n%n", "%s", "Room %s%n full", "%p%p", "%%%"}));
    Seed("ui_outside_text", "downloading-other-host",
         texts(4, 2, 5, {"https://releases.example.evil/x", "0.1.41", "why", "cannot install here", "",
                         "", "Refused for now", "\xc3\xa9\xc3\xa9zz99"}));
    Seed("ui_outside_text", "long-error", texts(3, 4, 1, {"http://releases.example/", std::string(40, '9'), "", "",
                                                          std::string(5000, 'n'), std::string(300, 'e'), "", ""}));
}
}  // namespace


// The customisation family: the top menu and the shop over the synthetic install's archive, the
// fighter customisation's grid list, with save fields that index past the tables.
static void EvoPackSeeds() {
    const auto head = [](u8 screen, u8 cell, u8 chara, u8 item, s32 money, s32 stock, s32 flags, u16 firstId) {
        Bytes b;
        for (u8 v : {screen, cell, chara, item}) b.push_back(static_cast<char>(v));
        Put(b, static_cast<u32>(money), 4);
        Put(b, static_cast<u32>(stock), 4);
        Put(b, static_cast<u32>(flags), 4);
        SaveCustom rec{};
        for (int k = 0; k < 8; k++) rec.item[0][k] = static_cast<u16>(firstId + k);
        rec.unk30 = 150;
        rec.level = 1;
        b.append(reinterpret_cast<const char *>(&rec), sizeof rec);
        for (u32 pad : {0u, 0x200u, 0x8u, 0x200u, 0x400u, 0x4u, 0x200u, 0x400u}) Put(b, pad, 4);
        return b;
    };
    const std::string arc = evofile::EvoArchive();
    Seed("evo_packs", "top-menu", head(0, 0, 4, 0, 5000, 0, 0, 1) + arc);
    Seed("evo_packs", "shop", head(1, 0, 4, 0, 5000, 4, 2, 1) + arc);
    Seed("evo_packs", "shop-stock-past-five", head(1, 0, 4, 3, 99, 77, 0, 1) + arc);
    Seed("evo_packs", "shop-cut-archive", head(1, 0, 4, 0, 5000, 0, 0, 1) + arc.substr(0, arc.size() / 3));
    Bytes grid;
    Put(grid, 20, 4);
    grid.append(12, '\0');
    for (int k = 0; k < 20; k++) {
        ChrGridCell cell{};
        cell.id = k + 1;
        grid.append(reinterpret_cast<const char *>(&cell), sizeof cell);
    }
    Seed("evo_packs", "custom-grid", head(2, 3, 4, 1, 5000, 0, 0, 1) + grid);
    Seed("evo_packs", "custom-ids-past-table", head(2, 96, 250, 7, 100000, 0, 0, 345) + grid);
    Bytes huge;
    Put(huge, 100000, 4);
    huge.append(12 + 36 * 200, '\x01');
    Seed("evo_packs", "custom-grid-count-past-cells", head(2, 105, 9, 2, -5, 0, 0, 0) + huge);
}

// Netplay datagrams of every kind, as this program's encoders write them, and a few that lie
// about their counts.
// Peer frames and pings of the tag room's WebRTC transports: byte 0 holds each target's flags.
Bytes PeerFrameBytes(u32 magic, u32 sender, u32 command, u32 epoch, u32 arg, u32 arg2) {
    Bytes payload(kPeerPayloadBytes, 0);
    Put32At(payload, 0, kPayloadLead);
    Put32At(payload, kPayloadCommandAt, command);
    Put32At(payload, kPayloadEpochAt, epoch);
    Put32At(payload, kPayloadArgAt, arg);
    Put32At(payload, kPayloadArg2At, arg2);
    Bytes frame(kPeerFrameBytes, 0);
    PeerFrame_Build(magic, {0x01234567, 0x89ABCDEF}, sender, reinterpret_cast<const u8 *>(payload.data()),
                    reinterpret_cast<u8 *>(frame.data()));
    return frame;
}

void PeerFrameSeeds() {
    auto seed = [](const char *name, u8 flags, const Bytes &body) { Seed("peer_frame", name, Bytes(1, static_cast<char>(flags)) + body); };
    const Bytes room = PeerFrameBytes(kRoomFrameMagic, 42, 11, 3, 0, 0);
    const Bytes link = PeerFrameBytes(kLinkFrameMagic, 42, 101, 3, 0, 0);
    seed("room-input", 0, room);
    seed("room-control", 2, room);
    seed("room-stranger", 4, room);
    seed("room-short", 0, room.substr(0, kPeerFrameBytes - 1));
    seed("room-long", 0, room + "x");
    seed("room-sender", 0, PeerFrameBytes(kRoomFrameMagic, 43, 11, 3, 0, 0));
    seed("link", 1, link);
    seed("link-relay", 9, link);
    seed("room-generation", 0, Lit("01234567-89ab-cdef-0123-456789abcdef"));
    seed("link-generation", 1, Lit("0123456789abcdef"));
    seed("empty", 0, Bytes());
}

void PeerPingSeeds() {
    auto seed = [](const char *name, u8 flags, u32 at, u32 base, const Bytes &frame) {
        Bytes b(1, static_cast<char>(flags));
        Put(b, at, 4);
        Put(b, base, 4);
        Seed("peer_ping", name, b + frame.substr(kPeerFrameHeaderBytes));
    };
    // Room: probe serial 5 sent at 1,000 ms (base = time << 8 | serial).
    seed("room-pong", 0, 1040, 1000 << 8 | 5, PeerFrameBytes(kRoomFrameMagic, 5, 108, 9, 5, 0));
    seed("room-pong-late", 0, 4000, 1000 << 8 | 5, PeerFrameBytes(kRoomFrameMagic, 5, 108, 9, 5, 0));
    seed("room-ping", 2, 50, 0, PeerFrameBytes(kRoomFrameMagic, 5, 107, 9, 7, 0));
    // Link: three probes from (base >> 8), serials 1-3.
    seed("link-pong", 4, 1070, 1000 << 8, PeerFrameBytes(kLinkFrameMagic, 5, 108, 4, 2, 2));
    seed("link-pong-relay", 1, 1070, 1000 << 8, PeerFrameBytes(kLinkFrameMagic, 5, 108, 4, 2, 3));
    seed("link-ping-host", 3, 10, 0, PeerFrameBytes(kLinkFrameMagic, 2, 107, 4, 5, 17));
    seed("link-ping-epoch", 7, 10, 0, PeerFrameBytes(kLinkFrameMagic, 2, 107, 5, 5, 17));
}

void NetPackets() {
    u8 b[kNetDatagramMax];
    auto seed = [&](const char *name, int n) { Seed("net_packet", name, Bytes(reinterpret_cast<const char *>(b), n > 0 ? n : 0)); };
    NetHello hello{};
    hello.version = kNetVersion;
    snprintf(hello.name, sizeof hello.name, "Joiner");
    hello.options = 0x4F500102;
    hello.caps = 0x43410007;
    seed("hello", NetWire_EncodeHello(hello, b, sizeof b));
    hello = {};
    hello.shortForm = 1;
    hello.version = kNetVersion;
    hello.lobbyCap = kNetLobbyCap;
    seed("hello-short", NetWire_EncodeHello(hello, b, sizeof b));
    NetHelloAck ack{};
    ack.delay = 2;
    ack.rollback = 6;
    ack.version = kNetVersion;
    ack.rules = 0x00960412;
    snprintf(ack.name, sizeof ack.name, "Host");
    ack.options = 0x4F500000;
    ack.seed = 12345;
    ack.hasCaps = 1;
    ack.caps = 0x43410004;
    seed("hello-ack", NetWire_EncodeHelloAck(ack, b, sizeof b));
    NetInput in{};
    in.first = 100;
    in.count = 16;
    in.clockMs = 5001;
    in.checkTick = 96;
    in.check = 0x0102030405060708ull;
    for (auto &pad : in.inputs) memcpy(pad, kNetIdleInput, kNetPad);
    seed("input-full", NetWire_EncodeInput(in, b, sizeof b));
    in.count = 3;
    NetWire_EncodeInput(in, b, sizeof b);
    b[12] = 16;  // claims 16 in 98 bytes
    seed("input-lying", 98);
    NetConfig cfg{};
    cfg.delay = 3;
    cfg.rollback = 4;
    cfg.version = kNetVersion;
    cfg.rules = 0x00640300;
    snprintf(cfg.name, sizeof cfg.name, "Host");
    cfg.hasQuality = 1;
    cfg.quality = {40, 60, 1, 16};
    seed("config-adaptive", NetWire_EncodeConfig(cfg, b, sizeof b));
    cfg.hasQuality = 0;
    seed("config", NetWire_EncodeConfig(cfg, b, sizeof b));
    NetChat chat{};
    chat.seq = 1;
    chat.length = 11;
    memcpy(chat.text, "hello %n %s", 11);
    seed("chat", NetWire_EncodeChat(chat, b, sizeof b));
    seed("bye", NetWire_EncodeWord(NetKind::Bye, {kNetByeApart, 0}, b, sizeof b));
    seed("arrived", NetWire_EncodeWord(NetKind::Arrived, {600, 0}, b, sizeof b));
    seed("fprint", NetWire_EncodeFprint(0x4B52564231345232ull, b, sizeof b));
    seed("hud-latency", NetWire_EncodeHudLatency({12345, 1, 80}, b, sizeof b));
    u8 key[kNetVoiceKeySize] = {1, 2, 3};
    seed("voice-key", NetWire_EncodeVoiceKey(key, b, sizeof b));
    NetSpecHello sh{kNetSpecVersion, kNetVersion, kNetFpMark, 1, "Watcher", 0};
    seed("spec-hello", NetWire_EncodeSpecHello(sh, b, sizeof b));
    NetSpecSetup ss{kNetVersion, 3, 0x00640300, 7, {0x4F500000, 0x4F500101}, 1200, {"Left", "Right"}};
    seed("spec-setup", NetWire_EncodeSpecSetup(ss, b, sizeof b));
    u8 payload[64] = {9, 8, 7};
    NetSpecData sd{};
    sd.first = 32;
    sd.ticks = 4;
    sd.logTicks = 36;
    sd.notes = 1;
    sd.payloadLength = sizeof payload;
    sd.payload = payload;
    sd.note[0] = {32, 0xABCDu};
    seed("spec-data", NetWire_EncodeSpecData(sd, b, sizeof b));
    seed("spec-ack", NetWire_EncodeSpecAck({36, 1}, b, sizeof b));
    NetSpecList sl{2, {"One", "Two"}};
    seed("spec-list", NetWire_EncodeSpecList(sl, b, sizeof b));
    b[8] = 6;  // six names claimed, two present
    seed("spec-list-lying", 52);
}

// The tag room records (a lobby, a room in character select with its options snapshot, a closed
// room) and kernel scripts from opening to a fought round.
// The tag pump target: a setup byte, then steps (a byte below 0x80 and a record, or a clock step).
void TagPumpSeeds() {
    using tagpump::Record;
    static TagKernel k;
    std::vector<Record> lobby, fight;
    tagpump::BuildRooms(k, &lobby, &fight);
    const u32 epoch = k.room.epoch;
    auto rec = [](u8 step, const Record &r) { return Bytes(1, static_cast<char>(step)) + Bytes(r.begin(), r.end()); };
    auto chat = [](TtMember from, const char *text) {
        Record r = tagpump::Req(TTW_CHAT, 0);
        Ttw_Write(r.data() + ttw::kArg0, from);
        Ttw_Write(r.data() + ttw::kArg2, 0);
        std::memcpy(r.data() + ttw::kChatText, text, strlen(text));
        return r;
    };
    auto frame = [&](u32 f) {
        Record r = tagpump::Req(TTW_FRAME, epoch);
        Ttw_Write(r.data() + ttw::kArg0, f);
        for (int s = 0; s < kTtSeats; s++) Tt_NeutralPad(r.data() + ttw::kFramePads + s * kTtPadBytes);
        Ttw_Write(r.data() + ttw::kFramePaced, kTtwPacedTag);
        Ttw_Write(r.data() + ttw::kFrameLate, f & 2);
        return r;
    };
    auto ticket = [](u32 kind) {
        Record r = tagpump::Req(kind, 0);
        for (int i = 0; i < kTtwTicketChars; i++) r[ttw::kArg0 + i] = "0123456789abcdef"[i % 16];
        return r;
    };
    Record sync = tagpump::Req(TTW_SYNC, epoch);
    const u32 words[] = {30, 2, 1, 0, 3, 0, 1, 111, 222};
    for (int i = 0; i < 9; i++) Ttw_Write(sync.data() + ttw::kSyncFrame + 4 * i, words[i]);
    Record transport = tagpump::Req(TTW_TRANSPORT, epoch);
    transport[ttw::kArg0] = 1;
    Ttw_Write(transport.data() + ttw::kTransportProtocol, kTtwPacingProtocol);
    Ttw_Write(transport.data() + ttw::kTransportDirect, 1);
    Ttw_Write(transport.data() + ttw::kTransportEpoch, epoch);
    transport[ttw::kTransportCaps] = 4;

    Seed("tag_pump", "lobby-chat",
         Bytes(1, 0) + rec(0x40, chat(tagpump::kHost, "hello")) + rec(0x40, chat(tagpump::kGuest, "%s%n\x01")) +
             rec(0x40, chat(99, "nobody")) + Bytes(1, static_cast<char>(0x84)));
    Bytes fights = Bytes(1, 6);
    for (u32 f = 0; f < 4; f++) fights += rec(f == 3 ? 0x40 : 0x00, frame(f));
    fights += rec(0x40, sync) + rec(0x40, transport) + rec(0x40, frame(5)) + rec(0x40, frame(600));
    Seed("tag_pump", "fight-frames", fights);
    Bytes tcp = Bytes(1, 7);
    for (u32 f = 0; f < 3; f++) tcp += rec(0x03, frame(f));
    tcp += rec(0x01, sync) + Bytes(1, static_cast<char>(0x82));
    Seed("tag_pump", "tcp-fight", tcp);
    std::vector<Record> rejected = tagpump::Snapshots(k, 11, 1);
    Seed("tag_pump", "tickets-and-rejection",
         Bytes(1, 2) + rec(0x40, ticket(TTW_VOICE)) + rec(0x40, ticket(TTW_DIRECT)) + rec(0x00, rejected[0]) +
             rec(0x7f, rejected[1]) + rec(0x40, frame(0)));
    Seed("tag_pump", "lobby-then-fight-over-tcp",
         Bytes(1, 1) + rec(0x07, fight[0]) + rec(0x02, fight[1]) + Bytes(1, static_cast<char>(0x84)) +
             rec(0x05, frame(0)));
    Seed("tag_pump", "silence", Bytes(1, 0) + Bytes(3, static_cast<char>(0xbf)));
}

void TagRoomRecords() {
    auto bytes = [](const u8 *p) { return Bytes(reinterpret_cast<const char *>(p), kTtwRecordBytes); };
    TtRoom r;
    Tt_Open(&r, 1, "Host", 3, 42);
    Tt_Join(&r, 2, "Guest", 42);
    Tt_FillCPU(&r, 1, r.epoch, 2);
    u8 rec[kTtwRecordBytes];
    Ttw_Snapshot(rec, &r, 2, 0, "ABC123");
    Seed("tag_wire", "lobby", bytes(rec));
    TtOptions o;
    Tt_OptionsDefault(&o);
    o.version = 2;
    for (int j = 0; j < kTtSeats; j++) o.value[kTtCombatFirst + j] = static_cast<s32>(kTtNeutralCombat);
    Tt_SetOptions(&r, 1, r.epoch, &o);
    Tt_BeginSelect(&r, 1, r.epoch);
    const u16 items[kTtItems] = {3, 0, 350};
    Tt_ChooseItems(&r, 1, r.epoch, 0, 7, 1, items);
    Ttw_Snapshot(rec, &r, 1, 0, "ABC123");
    Bytes select = bytes(rec);
    Ttw_OptionsSnapshot(rec, &r);
    Seed("tag_wire", "select-with-options", select + bytes(rec));
    TtRoom closed;
    std::memset(&closed, 0, sizeof closed);
    Ttw_Snapshot(rec, &closed, 0, TT_BAD_MEMBER, nullptr);
    Seed("tag_wire", "closed", bytes(rec));

    auto req = [](u8 kind, const Bytes &args = Bytes(), u8 member = 1) {
        return TagStep(kTagStepRequest, member, kind, 0, args);
    };
    Bytes name = "Host" + Bytes(16, '\0');
    Bytes open = req(TTW_OPEN, TagWords({2, 1, 0, 42, 0}) + name + TagWords({0, 0, 0, 0, 0}));
    Bytes join = req(TTW_JOIN, TagWords({0, 0, 0, 42, 0}) + "Guest" + Bytes(15, '\0') + TagWords({0, 0, 0, 0, 3}), 2);
    Bytes lobby = open + join + req(TTW_SLOT, TagWords({2, 1, 1}));
    Bytes select2 = lobby + req(TTW_SELECT) + req(TTW_CHOOSE, TagWords({5, 0, 0})) +
                    req(TTW_CHOOSE, TagWords({6, 0, 1}), 2) + req(TTW_CHOOSE, TagWords({7, 0, 2}));
    Seed("tag_kernel", "select", select2);
    // The digest must match what loading fixed: a sequence with the host's own digest (0).
    Bytes fight = select2 + req(TTW_LOAD) + req(TTW_LOADED) + req(TTW_LOADED, Bytes(), 2) + req(TTW_ARM) +
                  req(TTW_ACK) + req(TTW_ACK, Bytes(), 2) + req(TTW_START);
    for (u32 f = 0; f < 4; f++) {
        Bytes pad = Bytes(4, '\x7f');
        fight += req(TTW_INPUT, TagWords({f}) + Bytes(4, '\0') + pad) + req(TTW_INPUT, TagWords({f}), 2) +
                 TagStep(kTagStepFrame, 0, 0, 0);
    }
    fight += req(TTW_HASH, TagWords({30, 9, 0xFFFFFFFFu})) + req(TTW_HASH, TagWords({30, 8, 0xFFFFFFFFu}), 2);
    Seed("tag_kernel", "fight", fight);
    Seed("tag_kernel", "leave-and-result",
         fight + TagStep(kTagStepLeave, 2, 0, 0) + req(TTW_RESULT_ENDED) + req(TTW_RESULT, TagWords({1})));
    Seed("tag_kernel", "teams-and-rules",
         lobby + req(TTW_TEAMS, TagWords({3, 2})) + req(TTW_RULES, TagWords({5})) + req(TTW_MOVE, TagWords({1, 4})) +
             TagStep(kTagStepAbort, 0, 0, 0));
}

// Datagram sequences for the session: a set-up byte, then length, sender and datagram.
void NetSessionSeeds() {
    u8 b[kNetDatagramMax];
    auto add = [&](Bytes &s, int sender, int n) {
        if (n <= 0) return;
        Put(s, static_cast<u64>(n), 2);
        Put(s, static_cast<u64>(sender), 1);
        s.append(reinterpret_cast<const char *>(b), static_cast<size_t>(n));
    };
    NetHello hello{};
    hello.version = kNetVersion;
    hello.hasName = hello.hasCaps = 1;
    memcpy(hello.name, "Joiner", 6);
    hello.caps = kNetCapTag << 16 | kNetCapSpeed120 | kNetCapSpeedByte;
    NetInput in{};
    in.first = 0;
    in.count = 4;
    in.clockMs = 101;
    for (auto &pad : in.inputs) memcpy(pad, kNetIdleInput, kNetPad);
    // A host: a stranger's inputs, the joiner's greeting, its inputs, a bye.
    Bytes host(1, '\0');
    add(host, 7, NetWire_EncodeInput(in, b, sizeof b));
    add(host, 0, NetWire_EncodeHello(hello, b, sizeof b));
    add(host, 0, NetWire_EncodeInput(in, b, sizeof b));
    add(host, 0, NetWire_EncodeWord(NetKind::Bye, {kNetByeLost, 0}, b, sizeof b));
    Seed("net_session", "host-greeting", host);
    // A connected joiner: the answer, the configuration, inputs, the arrival and the latency.
    NetHelloAck ack{};
    ack.version = kNetVersion;
    ack.delay = 2;
    ack.rollback = 6;
    ack.hasRules = ack.hasName = ack.hasSeed = 1;
    memcpy(ack.name, "Host", 4);
    ack.seed = 77;
    Bytes join(1, '\1');
    add(join, 0, NetWire_EncodeHelloAck(ack, b, sizeof b));
    join[0] = 3;
    NetConfig cfg{};
    cfg.delay = 3;
    cfg.rollback = 4;
    cfg.version = kNetVersion;
    cfg.hasVersion = cfg.hasRules = cfg.hasName = cfg.hasSeed = 1;
    memcpy(cfg.name, "Host", 4);
    add(join, 0, NetWire_EncodeConfig(cfg, b, sizeof b));
    in.first = 3;
    in.count = 16;
    add(join, 0, NetWire_EncodeInput(in, b, sizeof b));
    add(join, 0, NetWire_EncodeWord(NetKind::Arrived, {900, 0}, b, sizeof b));
    add(join, 0, NetWire_EncodeHudLatency({77, 1, 40}, b, sizeof b));
    Seed("net_session", "joiner-connected", join);
    // A connected host measuring: answers to its probes (one twice, one too late), a stranger's.
    Bytes pongs(1, '\x0a');
    for (u32 stamp : {1u, 3u, 3u, 9u, 31u}) add(pongs, 0, NetWire_EncodeWord(NetKind::Pong, {stamp, 0}, b, sizeof b));
    add(pongs, 0, NetWire_EncodeWord(NetKind::Pong, {0xFFFFF000u, 0}, b, sizeof b));
    add(pongs, 5, NetWire_EncodeWord(NetKind::Pong, {5, 0}, b, sizeof b));
    add(pongs, 0, NetWire_EncodeWord(NetKind::Ping, {77, 0}, b, sizeof b));
    Seed("net_session", "host-probes", pongs);
    // A host offering adaptive timing to a joiner that offers it: the answer from another address
    // first, then the host's with its capability word, a window it refuses, then a good one.
    Bytes adaptive(1, '\x05');
    ack.hasCaps = 1;
    ack.caps = kNetCapTag << 16 | kNetCapAdaptive;
    add(adaptive, 200, NetWire_EncodeHelloAck(ack, b, sizeof b));
    add(adaptive, 0, NetWire_EncodeHelloAck(ack, b, sizeof b));
    cfg.hasQuality = 1;
    cfg.rollback = 3;
    cfg.quality = {40, 60, 0, 16};
    add(adaptive, 0, NetWire_EncodeConfig(cfg, b, sizeof b));
    cfg.rollback = 4;
    cfg.quality = {-1, -1, 12, 12};
    add(adaptive, 0, NetWire_EncodeConfig(cfg, b, sizeof b));
    Seed("net_session", "joiner-adaptive", adaptive);
}

// Lobby records for both sides (a set-up byte, then length, sender and record) and token files.
void LobbyRecordSeeds() {
    static u8 b[kLobbyRouteHead + kLobbyRouteMax];
    auto add = [&](Bytes &s, int sender, int n) {
        if (n <= 0) return;
        Put(s, static_cast<u64>(n), 2);
        Put(s, static_cast<u64>(sender), 1);
        s.append(reinterpret_cast<const char *>(b), static_cast<size_t>(n));
    };
    LobbyHello hello{};
    hello.version = kLobbyVersion;
    hello.protocol = kNetVersion;
    hello.fpMark = kNetFpMark;
    hello.fp = 0x5EED5EED5EED5EEDull;
    hello.nonce = 77;
    memcpy(hello.name, "New\x01one", 8);
    hello.clash = hello.tour22 = hello.tour34 = 1;
    // An owner: a newcomer, a short greeting, heartbeats with a result, chat, a route, a leave.
    Bytes owner(1, '\0');
    add(owner, 5, LobbyWire_EncodeHello(hello, b, sizeof b));
    add(owner, 6, 60);
    LobbyAlive alive{};
    alive.id = 2;
    alive.ready = 1;
    alive.resGen = 1;
    alive.res = 2;
    add(owner, 1, LobbyWire_EncodeAlive(alive, b, sizeof b));
    LobbyChat chat{};
    chat.id = 3;
    chat.seq = 1;
    snprintf(chat.text, sizeof chat.text, "%s", "hi \x1b[0m %s");
    add(owner, 2, LobbyWire_EncodeChat(chat, b, sizeof b));
    u8 inner[64] = {};
    NetWire_EncodeHeader(NetKind::Input, inner, sizeof inner);
    add(owner, 1, LobbyWire_EncodeRoute(1, 2, 3, inner, sizeof inner, b, sizeof b));
    NetWire_EncodeHeader(NetKind::SpecHello, b, sizeof b);
    add(owner, 9, 52);
    add(owner, 3, LobbyWire_EncodeWord(LobbyKind::Leave, 4, b, sizeof b));
    Seed("lobby_record", "owner", owner);
    // A member in the lobby: states (a small bracket, then the largest form), a bracket of 16,
    // a match start and return, a token, chat, a routed record, and the close.
    Bytes member(1, '\1');
    static LobbyState st;
    st = LobbyState{};
    st.seq = 5;
    st.you = 2;
    st.ownerId = 1;
    st.rules = 0 | 3 << 8 | 100 << 16;
    st.places = 8;
    st.place[0] = {1, 0, "Owner"};
    st.place[1] = {2, 1, "Me"};
    st.noteSeq = 1;
    memcpy(st.note, "Tournament: 4 entrants", 22);
    st.tour.mode = 1;
    st.tour.state = 1;
    st.tour.size = 4;
    st.tour.count = 4;
    st.tour.entrantPlaces = 4;
    st.tour.cur = 0;
    st.tour.champ = st.tour.playing = st.tour.choose = -1;
    for (int i = 0; i < 4; i++) {
        st.tour.id[i] = static_cast<u32>(i + 1);
        st.tour.leaf[i] = static_cast<s8>(i);
    }
    for (s8 &w : st.tour.win) w = -1;
    add(member, 0, LobbyWire_EncodeState(st, b, sizeof b));
    st.seq = 6;
    st.places = kLobbyPlaces;
    st.offered = 20;
    st.tour.size = 16;
    st.tour.count = 12;
    st.tour.entrantPlaces = 18;
    add(member, 0, LobbyWire_EncodeState(st, b, sizeof b));
    static LobbyBracket br;
    br = LobbyBracket{};
    br.records = kLobbyEntrants;
    br.stateSeq = 6;
    br.state = 1;
    br.size = 16;
    br.count = 12;
    br.entrantPlaces = 18;
    br.cur = 7;
    br.champ = br.playing = br.choose = 0xFF;
    for (int i = 0; i < 12; i++) br.e[i].id = static_cast<u32>(i + 1);
    memset(br.leaf, 0xFF, sizeof br.leaf);
    for (int p = 0, e = 0; p < 16; p++)
        if (p % 2 == 0 || p > 8) br.leaf[p] = static_cast<u8>(e++ % 12);
    memset(br.win, 0xFF, sizeof br.win);
    add(member, 0, LobbyWire_EncodeBracket(br, b, sizeof b));
    LobbyGo go{};
    go.gen = 2;
    go.role = kLobbyRoleWatch;
    add(member, 0, LobbyWire_EncodeGo(go, b, sizeof b));
    LobbyToken tok{};
    tok.gen = 1;
    tok.action = kLobbyTokenStore;
    tok.token[0] = 9;
    add(member, 0, LobbyWire_EncodeToken(tok, b, sizeof b));
    LobbySaid said{};
    said.seq = 1;
    memcpy(said.name, "Owner", 5);
    memcpy(said.text, "welcome\x7f", 8);
    add(member, 0, LobbyWire_EncodeSaid(said, b, sizeof b));
    add(member, 0, LobbyWire_EncodeRoute(1, 3, 2, inner, sizeof inner, b, sizeof b));
    LobbyNoted back{};
    back.word = 2;
    memcpy(back.note, "back", 4);
    add(member, 0, LobbyWire_EncodeNoted(LobbyKind::Back, back, b, sizeof b));
    add(member, 0, LobbyWire_EncodeNoted(LobbyKind::Close, back, b, sizeof b));
    Seed("lobby_record", "member", member);
    // A member connecting: another attempt's refusal, then the owner's first state.
    Bytes connecting(1, '\2');
    add(connecting, 0, LobbyWire_EncodeNo({kLobbyNoFull, 5}, b, sizeof b));
    st.nonce = 0x01020304;
    add(connecting, 3, LobbyWire_EncodeState(st, b, sizeof b));
    Seed("lobby_record", "connecting", connecting);
    // Token files: a fresh one, an old one, a damaged one.
    const std::string hex(32, 'a');
    Seed("lobby_record", "token-fresh", Bytes(1, '\3') + "qor lobby rejoin 1\n1699999990\nK7Q2MX\n4\n" + hex + "\n");
    Seed("lobby_record", "token-old", Bytes(1, '\3') + "qor lobby rejoin 1\n1699990000\n-\n4\n" + hex + "\n");
    Seed("lobby_record", "token-damaged", Bytes(1, '\3') + "qor lobby rejoin 1\n17x\nLONGERCODE\n4\n" + hex.substr(5));
}

// Spectator datagrams: a host admitting and hearing acks, a spectator taking set-up and data, and
// payloads for the log's code alone.
void NetSpecSeeds() {
    u8 b[kNetDatagramMax];
    auto add = [&](Bytes &s, int sender, int n) {
        if (n <= 0) return;
        Put(s, static_cast<u64>(n), 2);
        Put(s, static_cast<u64>(sender), 1);
        s.append(reinterpret_cast<const char *>(b), static_cast<size_t>(n));
    };
    NetSpecHello hello{};
    hello.specVersion = kNetSpecVersion;
    hello.version = kNetVersion;
    memcpy(hello.name, "Eve", 3);
    Bytes host(1, '\2');
    add(host, 0, NetWire_EncodeSpecHello(hello, b, sizeof b));
    add(host, 3, NetWire_EncodeSpecHello(hello, b, sizeof b));
    add(host, 0, NetWire_EncodeSpecAck({200, 0}, b, sizeof b));
    add(host, 0, NetWire_EncodeSpecAck({100, 1}, b, sizeof b));
    hello.probe = 1;
    add(host, 9, NetWire_EncodeSpecHello(hello, b, sizeof b));
    add(host, 3, NetWire_EncodeHeader(NetKind::SpecBye, b, sizeof b));
    Seed("net_watch", "host-watchers", host);
    // Identical ticks: the first record, then runs; varied ticks: both flags.
    u8 rec[kSpecRecord * 40];
    for (int t = 0; t < 40; t++) {
        memcpy(rec + t * kSpecRecord, kNetIdleInput, kNetPad);
        memcpy(rec + t * kSpecRecord + kNetPad, kNetIdleInput, kNetPad);
        rec[t * kSpecRecord + 2] = static_cast<u8>(t / 4);
        rec[t * kSpecRecord + kNetPad + 3] = static_cast<u8>(t / 7);
    }
    u8 payload[kNetSpecPayloadMax];
    u32 ticks = 0;
    const int len = SpecCodec_Encode(rec, 40, payload, sizeof payload, &ticks);
    NetSpecSetup setup{};
    setup.version = kNetVersion;
    setup.delay = 2;
    setup.logTicks = 40;
    memcpy(setup.name[0], "Host", 4);
    NetSpecData data{};
    data.ticks = ticks;
    data.logTicks = 40;
    data.payloadLength = static_cast<u32>(len);
    data.payload = payload;
    data.notes = 1;
    data.note[0] = {32, 0x1234};
    Bytes spec(1, '\1');
    add(spec, 0, NetWire_EncodeSpecSetup(setup, b, sizeof b));
    spec[0] = 3;
    add(spec, 0, NetWire_EncodeSpecData(data, b, sizeof b));
    data.first = 50;
    add(spec, 0, NetWire_EncodeSpecData(data, b, sizeof b));
    add(spec, 0, NetWire_EncodeWord(NetKind::SpecNo, {2, 0}, b, sizeof b));
    Seed("net_watch", "spectator-data", spec);
    Seed("net_watch", "codec-varied", Bytes(1, '\4') + Bytes(reinterpret_cast<const char *>(payload), static_cast<size_t>(len)));
    Seed("net_watch", "codec-runs", Bytes(1, '\4') + Bytes(reinterpret_cast<const char *>(payload), 1 + kSpecRecord) +
                                       Lit("\xFF\xFF\xAA\x01"));
}

// The hub's footer box and caption: buffer size, line room / 4 and caption width / 2, then the text.
void MkoBoxTextSeeds() {
    auto seed = [](const char *name, u8 cap, u8 room, u8 width, const Bytes &text) {
        Seed("mko_box_text", name,
             Bytes{static_cast<char>(cap), static_cast<char>(room), static_cast<char>(width)} + text);
    };
    seed("words", 223, 25, 40, "  Search for an opponent in a public queue.  ");
    seed("utf8", 223, 20, 30, "Buscar r\xC3\xA1pido \xE2\x82\xAC \xF0\x9F\x98\x80 fin");
    seed("bad-bytes", 223, 20, 30, Lit("a\x80 \xC3 z \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xFF\xFE \xE2\x82"));
    seed("brackets", 100, 10, 20, "Ann: <b>hi</b> <color=red>x</color>");
    seed("small-buffer", 3, 1, 1, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ab");
    seed("long", 223, 60, 90, std::string(300, 'w') + " " + std::string(50, 'x') + "\xC3\xB1");
    seed("many-words", 223, 12, 16, [] {
        std::string t;
        for (int i = 0; i < 60; i++) t += "word ";
        return t;
    }());
    seed("empty", 223, 20, 20, "");
}

// The hub's catalogue page, captions and speech: page, frames, fetch state, record check, two
// bytes of buttons per frame, then the catalogue, ranked view, lobby view and hub record.
void MkoCatalogueSeeds() {
    auto raw = [](const auto &v) { return Bytes(reinterpret_cast<const char *>(&v), sizeof v); };
    auto seed = [&](const char *name, u8 page, u8 frames, s8 take, u8 prepare, const Bytes &pads,
                    const KrvQuelmCatalog &cat, const KrvRankedView &ranked, const PortLobbyView &lobby,
                    const MkoScreen &m) {
        Seed("mko_catalogue", name,
             Bytes{static_cast<char>(page), static_cast<char>(frames), static_cast<char>(take),
                   static_cast<char>(prepare)} +
                 pads + raw(cat) + raw(ranked) + raw(lobby) + raw(m));
    };
    KrvQuelmCatalog cat{};
    cat.state = 1;
    cat.count = 7;
    for (int i = 0; i < 7; i++) {
        snprintf(cat.entries[i].id, sizeof cat.entries[i].id, "clip-%d", i);
        snprintf(cat.entries[i].players[0], sizeof cat.entries[i].players[0], "Ana %%s");
        snprintf(cat.entries[i].players[1], sizeof cat.entries[i].players[1], "%s", i == 3 ? "" : "Beto");
        cat.entries[i].likes = 10 * i;
        cat.entries[i].views = 100 + i;
        cat.entries[i].hasPreview = i & 1;
    }
    KrvRankedView ranked{};
    ranked.state = 1;
    ranked.topState = 1;
    ranked.count = 5;
    ranked.page = 4;
    ranked.pages = 20;
    ranked.zorvanes = 3;
    ranked.streakScoring = 1;
    snprintf(ranked.season, sizeof ranked.season, "S1");
    for (int i = 0; i < 5; i++) snprintf(ranked.top[i].name, sizeof ranked.top[i].name, "Player %d", i);
    PortLobbyView lobby{};
    lobby.state = 2;
    lobby.mode = 1;
    lobby.tour = 1;
    lobby.owner = 1;
    lobby.slots = 8;
    lobby.entrants = 4;
    lobby.tourSize = 16;
    lobby.tourOn = lobby.tourChoose = -1;
    lobby.tourCur = 12;
    lobby.tourA[12] = 3;
    lobby.tourB[12] = 9;
    lobby.tourDrop[9] = 40;
    lobby.logCount = 2;
    lobby.logTotal = 7;
    snprintf(lobby.tourName[3], sizeof lobby.tourName[3], "Kiro");
    snprintf(lobby.tourName[9], sizeof lobby.tourName[9], "Lun");
    snprintf(lobby.logName[1], sizeof lobby.logName[1], "Mia");
    snprintf(lobby.logText[1], sizeof lobby.logText[1], "hi %%n");
    MkoScreen m{};
    m.tagMoving = -1;
    m.host = 1;
    snprintf(m.code, sizeof m.code, "AB12");
    snprintf(m.typed, sizeof m.typed, "Zed");
    const Bytes right(16, '\0');
    // Buttons (game bits >> 8): 0x02 cross, 0x04 triangle, 0x08 square, 0x40 L1, 0x100 R1; low
    // nibble directions.
    const Bytes moves = Lit("\x02\x00\x00\x01\x08\x00\x00\x01\x02\x00\x02\x00\x04\x00\x01\x00");
    seed("catalogue-fetch", MKO_PAGE_REPLAYS, 7, 2, 1, moves, cat, ranked, lobby, m);
    seed("catalogue-refused", MKO_PAGE_REPLAYS, 4, 2, 0, Lit("\x02\x00\x00\x00\x00\x00\x00\x00"), cat, ranked,
         lobby, m);
    KrvQuelmCatalog bad = cat;
    bad.count = 1000;
    memset(bad.entries[2].id, 'x', sizeof bad.entries[2].id);
    memset(bad.entries[4].players, 'n', sizeof bad.entries[4].players);
    bad.entries[5].likes = -4;
    seed("catalogue-bad", MKO_PAGE_REPLAYS, 3, -1, 0, Lit("\x00\x01\x08\x00\x00\x01"), bad, ranked, lobby, m);
    KrvQuelmCatalog failed{};
    failed.state = -1;
    seed("catalogue-failed", MKO_PAGE_REPLAYS, 2, 0, 0, Lit("\x02\x00\x00\x00"), failed, ranked, lobby, m);
    seed("bracket", MKO_PAGE_TOURNAMENT, 3, 0, 0, right, cat, ranked, lobby, m);
    seed("lobby", MKO_PAGE_LOBBY, 3, 0, 0, right, cat, ranked, lobby, m);
    seed("ranked-top", MKO_PAGE_RANKED, 2, 0, 0, right, cat, ranked, lobby, [&] {
        MkoScreen r = m;
        r.rankedPage = 1;
        return r;
    }());
    seed("ranked-rules", MKO_PAGE_RANKED, 2, 0, 0, right, cat, ranked, lobby, [&] {
        MkoScreen r = m;
        r.rankedPage = 2;
        return r;
    }());
    seed("profile", MKO_PAGE_PROFILE, 2, 0, 0, right, cat, ranked, lobby, m);
    seed("nickname", MKO_PAGE_NICKNAME, 3, 0, 0, right, cat, ranked, lobby, m);
    seed("join-code", MKO_PAGE_JOIN_CODE, 2, 0, 0, right, cat, ranked, lobby, m);
    seed("searching", MKO_PAGE_SEARCHING, 2, 0, 0, right, cat, ranked, lobby, m);
    seed("unknown-page", MKO_PAGES, 2, 0, 0, right, cat, ranked, lobby, m);
    seed("short", MKO_PAGE_REPLAYS, 1, 0, 0, Bytes(), KrvQuelmCatalog{}, KrvRankedView{}, PortLobbyView{}, MkoScreen{});
}

// The hub's typed-key filters: the text, its starting length, then keys (0x08 deletes, 0xFF a
// four-byte key).
// A tag room (two a side, a computer seat, a name with formats, rules, combat words, health rules
// and options) on each tag page with a walk of presses; the same room with every value out of
// range; an empty room.
void MkoTagPagesSeeds() {
    auto word = [](u32 v) { return Bytes(reinterpret_cast<const char *>(&v), 4); };
    auto room = [&](bool bad) {
        Bytes b;
        for (int s = 0; s < 10; s++) {
            const int team = bad ? 7 * s - 20 : s < 5 ? 0 : 1;
            b += Bytes{static_cast<char>(team), static_cast<char>(bad ? 100 - s : s % 5), static_cast<char>(s == 1),
                       static_cast<char>(bad ? 99 : 2)};
            b += s == 0 ? Bytes("%s%n%x%p\xC3\xA9xx", 12) : Bytes(12, static_cast<char>('A' + s));
        }
        b += word(bad ? 0xFFFFFFFFu : 19);
        for (int i = 0; i < 10; i++) b += word(bad ? 0xFFFFFFFFu - static_cast<u32>(i) : 38600);
        for (int i = 0; i < 50; i++) b += word(bad ? static_cast<u32>(-1 - i * 1000000) : i % 5 == 0 ? 2 : 100);
        for (int i = 0; i < 24; i++) b += word(bad ? 0x7FFFFFFFu - static_cast<u32>(i) : static_cast<u32>(i % 3));
        return b;
    };
    // Presses a frame: down, right, cross, left, square, circle, triangle and R1 in turn (the word is
    // the game bits shifted down by one).
    Bytes walk;
    const u16 keys[] = {0x2, 0x1, 0x100, 0x0, 0x400, 0x80, 0x200, 0x8000, 0x2, 0x2, 0x1};
    for (int i = 0; i < 40; i++)
        walk += Bytes{static_cast<char>(keys[i % 11] & 0xFF), static_cast<char>(keys[i % 11] >> 8)};
    const char *names[10] = {"tag",    "room",  "options", "fighters", "recovery",
                             "fusion", "rules", "shared",  "training", "tutorial"};
    for (int page = 0; page < 10; page++)
        Seed("mko_tag_pages", names[page],
             Bytes{static_cast<char>(page), static_cast<char>(page == 1 ? 8 : 12 + 1), 4, 1} + room(false) + walk);
    Seed("mko_tag_pages", "room-guest-local", Bytes{1, 32 + 2, 4, 1} + room(false) + walk);
    Seed("mko_tag_pages", "room-quick-chat", Bytes{1, 8 + 16 + 64 + 2, 4, 1} + room(false) + walk);
    Seed("mko_tag_pages", "fighters-bad", Bytes{3, static_cast<char>(4 + 8 + 128), 10, 1} + room(true) + walk);
    Seed("mko_tag_pages", "room-bad",
         Bytes{1, 8, static_cast<char>(0x7F), static_cast<char>(0x80)} + room(true) + walk);
    Seed("mko_tag_pages", "rules-bad", Bytes{6, 4 + 8, 3, 1} + room(true) + walk);
    Seed("mko_tag_pages", "short", Bytes{0, 1, 0, 0});
}

void MkoKeyFilterSeeds() {
    auto seed = [](const char *name, u8 text, u8 start, const Bytes &keys) {
        Seed("mko_key_filter", name, Bytes{static_cast<char>(text), static_cast<char>(start)} + keys);
    };
    seed("code", 0, 0, "ab-12cd9");
    seed("address", 1, 0, "Host:7000\x08\x08[::1]");
    seed("nickname", 2, 0, "Zed #1 @home \xE2\x82\xAC" + std::string(20, 'n'));
    seed("lobby-chat", 3, 0, "hi <b>%s%n</b>\t" + std::string(70, 'c'));
    seed("tag-chat", 4, 0, Lit("gg \x01\x7F\xC3\xA9") + std::string(160, 't') + std::string(10, '\x08'));
    seed("wide-keys", 2, 0, Lit("\xFF\x41\x01\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\x20\x00\x00\x00"));
    seed("bad-length", 1, 0x7F, "x\x08\x08y");
    seed("negative-length", 0, 0x80, "\x08z");
}

// The quit dialog's message and the spectator menu's lines: buffer size, winner word, then the
// translation or name.
void QuitTextsSeeds() {
    auto seed = [](const char *name, u8 cap, u8 winner, const Bytes &text) {
        Seed("quit_texts", name, Bytes{static_cast<char>(cap), static_cast<char>(winner)} + text);
    };
    seed("question", 95, 2, "\xC2\xBF" "Cerrar el juego?\nSe perder\xC3\xA1 lo no guardado.");
    seed("brackets", 95, 1, "a<b> <color=red>x</color>");
    seed("astral", 3, 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    seed("bad-bytes", 40, 0, Lit("\xC0\xAF \xE0\x80\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \x80 \xE2\x82"));
    seed("255-units", 95, 2, std::string(255, 'q'));
    seed("256-units", 95, 2, std::string(256, 'q'));
    seed("formats", 95, 2, "%s%n%d%%");
}

// Lobby snapshots for the hub's lobby and tournament pages: a header (page and pop-up, bracket
// page, place, row, pressed buttons), the view's bytes, then a log text.
void MkoLobbyViewSeeds() {
    auto seed = [](const char *name, u8 page, u8 brPage, u32 pressed, const PortLobbyView &v, const Bytes &text) {
        Bytes b(8, '\0');
        b[0] = static_cast<char>(page);
        b[1] = static_cast<char>(brPage);
        b[2] = 17;
        b[3] = 0x18;
        memcpy(&b[4], &pressed, 4);
        b.append(reinterpret_cast<const char *>(&v), sizeof v);
        Seed("mko_lobby_view", name, b + text);
    };
    auto bracket = [](int size, int count, int cur) {
        PortLobbyView v{};
        v.state = 2;
        v.owner = 1;
        v.me = 0;
        v.slots = 34;
        v.entrants = count;
        v.entrantCount = count;
        v.mode = 1;
        v.tour = 1;
        v.tourGen = 3;
        v.tourSize = size;
        v.tourCount = count;
        v.tourMe = 0;
        v.tourCur = cur;
        v.tourOn = v.tourChamp = v.tourChoose = -1;
        for (int e = 0; e < 32; e++) {
            snprintf(v.tourName[e], sizeof v.tourName[e], "Entrant %d", e);
            v.tourLeaf[e] = e < count ? e : -1;
            if (e < count) v.taken[e] = 1;
        }
        for (int k = 0; k < 31; k++) v.tourA[k] = v.tourB[k] = v.tourWin[k] = -1;
        for (int k = 0; k < size / 2; k++) v.tourA[k] = v.tourLeaf[2 * k], v.tourB[k] = v.tourLeaf[2 * k + 1];
        return v;
    };
    PortLobbyView versus{};
    versus.state = 2;
    versus.owner = 1;
    versus.slots = 20;
    versus.entrants = 2;
    versus.port = 7000;
    versus.speed = 114;
    versus.delay = 3;
    versus.logCount = 2;
    versus.tourCur = versus.tourOn = versus.tourChamp = versus.tourChoose = versus.tourMe = -1;
    for (int p = 0; p < 12; p++) {
        versus.taken[p] = 1;
        snprintf(versus.name[p], sizeof versus.name[p], "Player %d", p);
    }
    snprintf(versus.logText[0], sizeof versus.logText[0], "Bob won by walkover");
    snprintf(versus.logText[1], sizeof versus.logText[1], "Match 3: Ann vs Bob");
    seed("versus-owner", 0, 0, 0, versus, "Ann joined the lobby");
    seed("versus-place-popup", 2, 0, 0x200, versus, "Tournament: 8 entrants");
    PortLobbyView closed = versus;
    closed.state = 3;
    snprintf(closed.error, sizeof closed.error, "The owner closed the lobby because nobody was left in it at all");
    seed("closed", 0, 0, 0x200, closed, "%s%d%%%s");
    seed("bracket-16", 1, 0, 0x800, bracket(16, 16, 13), "Match 12: A vs B vs C");
    seed("bracket-32-page-c", 1, 3, 0x4, bracket(32, 27, 20), "Tournament: 99999999999 entrants");
    PortLobbyView over = bracket(8, 5, -1);
    over.tour = 2;
    over.tourChamp = 3;
    seed("bracket-over", 1, 0, 0x1000, over, " joined the lobby");
    PortLobbyView bad = bracket(32, 32, 30);
    bad.tourSize = 24;
    bad.logCount = 99;
    bad.tourChoose = 500;
    for (int k = 0; k < 31; k++) bad.tourA[k] = 1000 + k;
    memset(bad.name, 'x', sizeof bad.name);
    seed("out-of-bounds", 1, 9, 0xFFFFFFFFu, bad, std::string(300, 'n') + " won the match");
}

void ChatCleanSeeds() {
    Seed("chat_clean", "spaces", "  hi  ");
    Seed("chat_clean", "controls", Lit("a\x01" "b\x7f" "\xC2\x85" "c\xE0\x80\x80" "d\xED\xA0\x80"));
    Seed("chat_clean", "valid", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 %s%n");
    Seed("chat_clean", "long", std::string(159, 'b') + "\xE2\x82\xAC" + std::string(50, 'c'));
}

// The matchmaking service's answers (each flow's items, error words, watcher lists, a hostile
// name) and STUN Binding answers (XOR-MAPPED-ADDRESS after an unknown attribute, MAPPED-ADDRESS,
// an IPv6 one).
void MatchAnswerSeeds() {
    Seed("match_answer", "host",
         std::string(R"({"code":"K7Q2MX","key":"host-K7Q2MX","server":"198.51.100.2:3478",)") +
             R"("username":"u","credential":"c","turn":true})");
    Seed("match_answer", "quick-join",
         std::string(R"({"role":"join","code":"QQQ111","key":"k","region":"EU","peer":{"name":"Rival",)") +
             R"("addrs":["203.0.113.7:40000","relay=198.51.100.2:50000","seen=203.0.113.7"]}})");
    Seed("match_answer", "quick-host", R"({"role":"host","code":"QQQ222","key":"k2","again":20,"widen":3})");
    Seed("match_answer", "poll-watchers",
         R"({"waiting":true,"watchers":[["203.0.113.9:5000","relay=198.51.100.7:6000"],[],["seen=203.0.113.9"]]})");
    Seed("match_answer", "errors", R"({"error":"no room","why":"time","now":1700000000,"noRelay":"none here"})");
    Seed("match_answer", "queues", R"({"waiting":{"S":3,"T":0,"D10":1,"D15":99999999999999999999,"D20":-4}})");
    Seed("match_answer", "hostile-name", R"({"peer":{"name":"%s%n\u0007","addrs":["1.2.3.4:5",]}})");
    Seed("match_answer", "candidate", "relay=198.51.100.2:3478");
    const auto stun = [](const char *name, const std::string &attrs) {
        std::string m = Lit("\x01\x01");
        m += static_cast<char>(attrs.size() >> 8);
        m += static_cast<char>(attrs.size() & 255);
        m += Lit("\x21\x12\xA4\x42") + "0123456789ab" + attrs;
        Seed("match_answer", name, m);
    };
    // An unknown attribute (padded to 8 bytes), then the address.
    const Bytes unknown =
        Lit("\x80\x22\x00\x05"
            "fake\0\0\0\0");
    stun("stun-xor", unknown + Lit("\x00\x20\x00\x08\x00\x01\xbd\x52\xea\x12\xd5\x45"));
    stun("stun-mapped", Lit("\x00\x01\x00\x08\x00\x01\x9c\x40\xcb\x00\x71\x07"));
    stun("stun-ipv6", Lit("\x00\x20\x00\x14\x00\x02\xbd\x52") + std::string(16, '\x01'));
}

// The relay server's datagrams: ChannelData, a Data indication, the answers the client waits for
// (the fuzz target's transaction id "0123456789ab") and an Allocate answer.
void TurnUnwrapSeeds() {
    const u8 txn[kStunTxnSize] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b'};
    const auto seed = [](const char *name, const u8 *p, int n) {
        Seed("turn_unwrap", name, Bytes(reinterpret_cast<const char *>(p), static_cast<size_t>(n > 0 ? n : 0)));
    };
    const u8 channel[] = {0x40, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o', 0, 0, 0};
    seed("channel-data", channel, sizeof channel);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(0x7F000002);
    peer.sin_port = htons(4000);
    u8 buf[256];
    StunBuild b;
    Stun_Begin(&b, buf, sizeof buf, StunType::DataIndication, txn);
    Stun_AddAddress(&b, StunAttr::PeerAddress, peer);
    Stun_Add(&b, StunAttr::Data, "QORN0001", 8);
    seed("data-indication", buf, Stun_End(&b));
    Stun_Begin(&b, buf, sizeof buf, StunType::ChannelBindSuccess, txn);
    Stun_Add(&b, StunAttr::Integrity, "01234567890123456789", 20);
    seed("bind-success", buf, Stun_End(&b));
    const u8 stale[] = {0, 0, 4, 38, 'S', 't', 'a', 'l', 'e'};
    Stun_Begin(&b, buf, sizeof buf, StunType::AllocateError, txn);
    Stun_Add(&b, StunAttr::ErrorCode, stale, sizeof stale);
    Stun_Add(&b, StunAttr::Realm, "realm", 5);
    Stun_Add(&b, StunAttr::Nonce, "n0nce", 5);
    seed("stale-nonce", buf, Stun_End(&b));
    Stun_Begin(&b, buf, sizeof buf, StunType::AllocateSuccess, txn);
    Stun_AddAddress(&b, StunAttr::RelayedAddress, peer);
    Stun_AddU32(&b, StunAttr::Lifetime, 600);
    seed("allocate-success", buf, Stun_End(&b));
}

// Script mods: the entry script's length (2 bytes), the blanks to run, the script, the mods
// settings file.
void ModsSeeds() {
    const auto mod = [](const std::string &script, int ticks, const std::string &file) {
        Bytes b;
        b += static_cast<char>(script.size() & 0xFF);
        b += static_cast<char>(script.size() >> 8);
        b += static_cast<char>(ticks);
        return b + script + file;
    };
    const std::string hud =
        "local u = require('lib.util')\n"
        "local id = qor.image('p.png')\n"
        "return { name = 'Seed', settings = { { id = 'size', min = 1, max = 9, default = 4 },\n"
        "  { id = 'on', type = 'toggle' }, { id = 'pick', type = 'choice', choices = { 'a', 'b' } } },\n"
        "  on_frame = function(g) qor.look({ rim = u.twice(qor.setting('size')) }); qor.split_screen(g.battle) end,\n"
        "  on_hud = function(h, g)\n"
        "    h.rect(1, 2, 3, 4, qor.rgba(255, 0, 0)); h.text(0, 0, 'hi', -1, 16, 'c', { outline = 1 })\n"
        "    h.poly({ 0, 0, 1, 0, 1, 1 }); h.band({ 0,0, 1,0 }, { 0,1, 1,1 }, { 1, 2 })\n"
        "    h.portrait(1, 0, 0, 8, 8, { face = true }); h.image(id, 0, 0, 8, 8); h.place('combo', 2)\n"
        "    h.hide_game('timer'); h.glow(1, 1, 1); h.clip(0, 0, 9, 9); h.unclip()\n"
        "  end }\n";
    const std::string settings = "f=1\nf.size=7\nf.on=1\nf.pick=1\ngone=1\n";
    Seed("mods", "hud", mod(hud, 2, settings));
    Seed("mods", "loop", mod("return { on_frame = function() while true do end end }", 1, "f=1\n"));
    Seed("mods", "pcall-loop", mod("return { on_frame = function() pcall(function() while true do end end) end }", 1, "f=1\n"));
    Seed("mods", "grow", mod("local t = {} for k = 1, 1e6 do t[k] = ('x'):rep(k % 64) end return {}", 0, ""));
    Seed("mods", "not-a-table", mod("return 5", 0, "f=0\n"));
    Seed("mods", "syntax", mod("return {", 0, ""));
    Seed("mods", "settings-odd", mod("return { settings = { { id = 'v', max = 2 } } }", 1,
                                     "f.v=nan\nf.v=inf\n  f = 1\n=3\n" + std::string(300, 'k') + "f=1\nf.v=-1e308\n"));
    Seed("mods", "empty", mod("", 0, ""));
    Seed("mods", "camera",
         mod("return { on_camera = function(c, g)\n"
             "  if c.side == 1 then c.pos.x = 1/0 end\n"
             "  return setmetatable({ zoom = 0.5, collide = false, rot = c.rot },\n"
             "    { __index = function(t, k) if k == 'pos' then return { x = 9999999.7, y = 0, z = -0.0 } end end })\n"
             "end }",
             1, "f=1\n"));
}

// The mods' HUD as the overlay draws it: short-form commands of every kind over pools of small
// numbers (see mods_hud_draw_fuzz.cpp), one list of raw records, and the mods' pictures.
void ModsUiSeeds() {
    const auto list = [](u8 picture, float w, std::vector<Bytes> cmds, bool raw, const Bytes &pools) {
        Bytes b(1, static_cast<char>(picture));
        b.append(reinterpret_cast<const char *>(&w), sizeof w);
        b += static_cast<char>(cmds.size() | (raw ? 0x80 : 0));
        for (const Bytes &c : cmds) b += c;
        return b + pools;
    };
    // kind, flags, font | align << 1 | odd << 3, colour seed, f[0..11] (two units each), i0, i1, i2, at | n << 4
    const auto cmd = [](int kind, int flags, int style, std::vector<int> f, int i0 = 0, int i1 = 0, int i2 = 0,
                        int ref = 0) {
        Bytes c;
        for (int v : {kind, flags, style, 0x5A}) c += static_cast<char>(v);
        f.resize(12, 0);
        for (int v : f) c += static_cast<char>(v);
        for (int v : {i0, i1, i2, ref}) c += static_cast<char>(v);
        return c;
    };
    Bytes pools;
    for (int k = 0; k < 200; k++) pools += static_cast<char>("HUD text 0123456789"[k % 19] + (k / 19) % 3);
    const float hudW = 448.0f * 4 / 3;
    Seed("mods_hud_draw", "shapes",
         list(0, hudW,
              {cmd(0, 0, 0, {5, 5, 20, 10, 2, 3}), cmd(1, 0, 0, {10, 10, 20, 20, 4}), cmd(2, 0, 0, {0, 0, 50, 40, 3}),
               cmd(3, 0, 0, {30, 30, 10, 2}), cmd(4, 0, 0, {30, 30, 10}), cmd(8, 0, 0, {0, 0, 60, 60}),
               cmd(6, 0, 0, {}, 0, 0, 0, 0x52), cmd(7, 1, 0, {2}, 0, 0, 0, 0x31), cmd(12, 0, 0, {40, 40, 15})},
              false, pools));
    Seed(
        "mods_hud_draw", "texts",
        list(1, hudW,
             {cmd(5, 0, 0, {10, 20, 8, 1, 1, 1}, 0, 0, 0, 0x30), cmd(5, 8, 2, {2, 20, 8, 0, 0, 0, 0, 1}, 0, 0, 0, 0x41),
              cmd(5, 16 | 32, 3, {2, 40, 8, 2, 1, 1, 10}, 0, 0, 0, 0x92), cmd(5, 64, 1, {60, 60, 100}, 0, 0, 0, 0xF3),
              cmd(5, 0, 0, {60, 60, 127}, 0, 0, 0, 0xF0)},
             false, pools));
    Seed("mods_hud_draw", "meshes-and-portraits",
         list(0, hudW,
              {cmd(11, 0, 0, {}, 0, 0, 0, 0x30),
               cmd(10, 128, 0, {50, 50, 20, 0, 30, 30, 70, 90, 50, 50, 5, 15}, 0, -1, 1),
               cmd(10, 4 | 2, 0, {0, 0, 30, 40, 2}, 0, 0, 2), cmd(10, 0, 0, {0, 0, 30, 40, 0, 0, 1, 1}, 1, 1),
               cmd(10, 0, 0, {0, 0, 30, 40}, 5), cmd(9, 2, 0, {0, 0, 20, 20, 0, 0, 1, 1}, 1),
               cmd(9, 0, 0, {0, 0, 20, 20}, 2)},
              false, pools));
    Seed("mods_hud_draw", "clips-anchors-places",
         list(2, hudW,
              {cmd(13, 0, 0, {5, 5, 100, 100}), cmd(13, 0, 0, {10, 10, 50, 50}), cmd(1, 0, 0, {0, 0, 100, 100}),
               cmd(14, 0, 0, {}), cmd(15, 0, 0, {10, 10}, 0, 3), cmd(1, 0, 0, {0, 0, 5, 5}), cmd(17, 0, 0, {}, 9),
               cmd(16, 0, 0, {}), cmd(1, 0, 0, {0, 0, 5, 5}), cmd(17, 0, 0, {}, 0), cmd(14, 0, 0, {})},
              false, pools));
    Seed("mods_hud_draw", "odd-numbers",
         list(3, -1.0f,
              {cmd(3, 0, 1 << 3, {30, 30, 10}), cmd(5, 0, 2 << 3, {1, 1, 8}, 0, 0, 0, 0x21),
               cmd(11, 0, 4 << 3, {}, 0, 0, 0, 0x40)},
              false, pools));
    ModsCmd raw[2] = {};
    raw[0].kind = static_cast<u8>(ModsCmdKind::Text), raw[0].f[2] = 1e9f, raw[0].n = 0xFFFFFFFFu, raw[0].at = 3;
    raw[1].kind = static_cast<u8>(ModsCmdKind::Band), raw[1].n = 4096, raw[1].i0 = -5;
    Seed("mods_hud_draw", "raw-records",
         list(0, hudW,
              {Bytes(reinterpret_cast<const char *>(&raw[0]), sizeof raw[0]),
               Bytes(reinterpret_cast<const char *>(&raw[1]), sizeof raw[1])},
              true, pools));
    Seed("mods_hud_draw", "no-picture", list(4, hudW, {cmd(1, 0, 0, {0, 0, 5, 5})}, false, ""));

    auto png = [](int w, int h, int comp) {
        std::vector<u8> px(static_cast<size_t>(w) * h * comp);
        for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<u8>(i * 29);
        Bytes out;
        stbi_write_png_to_func(
            [](void *ctx, void *data, int n) { static_cast<Bytes *>(ctx)->append(static_cast<char *>(data), n); }, &out,
            w, h, comp, px.data(), w * comp);
        return out;
    };
    Seed("mods_picture", "rgba", png(16, 9, 4));
    Seed("mods_picture", "rgb", png(7, 3, 3));
    Seed("mods_picture", "grey-alpha", png(5, 5, 2));
    Bytes wide = png(2, 2, 4);
    wide[18] = 0x13, wide[19] = static_cast<char>(0x88);
    Seed("mods_picture", "5000-wide", wide);
    Seed("mods_picture", "cut", png(32, 32, 4).substr(0, 60));
    Seed("mods_picture", "not-png", Lit("GIF89a\x01\0\x01\0\0\0\0;"));
}

// The peer room's inbox and frames (fuzz/tag_peer_fuzz.h): the sessions each seed starts from are
// in byte 0, then messages (kind, 16-bit length, text) or 513-byte frame chunks.
Bytes PeerMessage(u8 kind, const Bytes &text) {
    Bytes b(1, static_cast<char>(kind));
    Put(b, text.size(), 2);
    return b + text;
}
Bytes PeerJson(const Sj &j) { return j.dump(); }

Sj PeerSignal(u32 from, u32 to, const char *kind, const Sj &body) {
    return Sj{{"generation", peerfuzz::kGeneration},
              {"from", from},
              {"to", to},
              {"channel", "tag"},
              {"kind", kind},
              {"body", body}};
}

Bytes PeerChunk(u8 flags, const std::vector<u8> &record) {
    return Bytes(1, static_cast<char>(flags)) + Bytes(reinterpret_cast<const char *>(record.data()), record.size());
}

void TagPeerSeeds() {
    using peerfuzz::Meta;
    auto inbox = [](const char *name, u8 flags, const Bytes &messages) {
        Seed("tag_peer_inbox", name, Bytes(1, static_cast<char>(flags)) + messages);
    };
    const Sj turn{{"state", "ready"},         {"hostname", "turn.example"}, {"udp_port", 3478},
                  {"expires_at", 1800000000}, {"username", "u+1"},          {"credential", "c/2"}};
    Sj badTurn = turn;
    badTurn["hostname"] = "turn_relay.example";
    const Sj sdp{{"sdp", "v=0\r\na=x-loop-stream:9\r\na=x-loop-datagram:9\r\n"}};
    const Sj candidate{{"candidate", "a=candidate:1 1 UDP 1 127.0.0.1 9 typ host"}, {"mid", "0"}};
    inbox("room-full", 0, PeerMessage(1, PeerJson(Sj{{"error", "ROOM_FULL"}})));
    inbox("unknown-error", 0, PeerMessage(1, PeerJson(Sj{{"error", "\x01NEW"}})));
    inbox("admitted", 0, PeerMessage(1, PeerJson(Meta(2, {1, 2, 3}))));
    inbox("identity", 0,
          PeerMessage(1, PeerJson(Meta(2, {1, 2}))) +
              PeerMessage(1, PeerJson(Sj{{"room", "r"}, {"generation", "g"}, {"self", 2}, {"host", 2}})));
    inbox("waiting", 3,
          PeerMessage(0xF1, PeerJson(Sj{{"state", "waiting"}})) + PeerMessage(0xF0, "{}") + PeerMessage(0xF0, "{}") +
              PeerMessage(0xF0, "{}") + PeerMessage(0xF0, "{}"));
    inbox("queued-host", 3, PeerMessage(6, PeerJson(Meta(1, {1, 2}))));
    inbox("queued-guest", 3, PeerMessage(6, PeerJson(Meta(3, {1, 2, 3}))));
    inbox("turn", 2 | 4, PeerMessage(3, PeerJson(turn)));
    inbox("turn-bad-host", 2 | 4, PeerMessage(3, PeerJson(badTurn)));
    inbox("turn-late", 2 | 4, PeerMessage(0x30, "{}"));
    inbox("guest-signals", 1,
          PeerMessage(7, PeerJson(PeerSignal(1, 2, "candidate", candidate))) +
              PeerMessage(7, PeerJson(PeerSignal(1, 2, "offer", sdp))) +
              PeerMessage(7, PeerJson(PeerSignal(5, 2, "candidate", candidate))));
    inbox("host-signals", 2 | 8,
          PeerMessage(7, PeerJson(PeerSignal(5, 1, "answer", sdp))) +
              PeerMessage(7, PeerJson(PeerSignal(5, 1, "candidate", candidate))) +
              PeerMessage(5, PeerJson(Sj{{"state", "queued"}})) + PeerMessage(0xA5, PeerJson(Sj{{"state", "sent"}})));
    inbox("recovery", 1,
          PeerMessage(0x10, "{}") +
              PeerMessage(4, PeerJson(Sj{{"signals", Sj::array({PeerSignal(1, 2, "offer", sdp)})}, {"cursor", 3}})));
    inbox("ready", 1, PeerMessage(8, "{}") + PeerMessage(2, PeerJson(Meta(2, {1, 2, 4}))));
    inbox("members-many", 2, PeerMessage(6, PeerJson(Meta(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))));
    inbox("junk", 0,
          PeerMessage(0, "[1,2") + PeerMessage(0, "{\"event\":\"reply\",\"serial\":-1,\"body\":{}}") +
              PeerMessage(1, "\"text\""));

    auto frames = [](const char *name, u8 flags, const Bytes &chunks) {
        Seed("tag_peer_frames", name, Bytes(1, static_cast<char>(flags)) + chunks);
    };
    using peerfuzz::Request;
    auto frame = [](u32 n, u32 epoch) {
        std::vector<u8> r = Request(TTW_FRAME, epoch);
        Ttw_Write(r.data() + ttw::kArg0, n);
        return r;
    };
    Bytes guest;
    for (u32 n : {0u, 1u, 3u, 2u, 600u}) guest += PeerChunk(8, frame(n, 1));
    frames("guest-frames", 4, guest);
    std::vector<u8> offer = Request(static_cast<u32>(PeerCommand::Capabilities), 1);
    Ttw_Write(offer.data() + kPayloadArg2At, 2);
    std::vector<u8> chat = Request(TTW_CHAT, 1);
    frames("guest-control", 0, PeerChunk(4, offer) + PeerChunk(4, chat) + PeerChunk(12, frame(0, 1)));
    std::vector<u8> select = Request(TTW_SELECT, 1);
    std::vector<u8> older = Request(TTW_SELECT, 0);
    std::vector<u8> ping = Request(107, 1);
    frames("host-lobby", 1 | 2,
           PeerChunk(4, select) + PeerChunk(4, older) + PeerChunk(4, chat) + PeerChunk(0, ping) +
               PeerChunk(5, Request(TTW_OPEN, 1)));
    std::vector<u8> input = Request(TTW_INPUT, 1);
    std::vector<u8> replay = Request(static_cast<u32>(PeerCommand::Replay), 1);
    Ttw_Write(replay.data() + kPayloadArgAt, 0);
    Bytes fight;
    for (u32 n = 0; n < 6; n++) {
        Ttw_Write(input.data() + ttw::kArg0, n);
        fight += PeerChunk(8, input) + PeerChunk(9, input);
    }
    fight += PeerChunk(4, replay) + PeerChunk(12, replay);
    frames("host-fight", 1 | 2 | 4, fight);
}

// The direct link's control messages, frames and filter (fuzz/tag_direct_fuzz.h): byte 0 chooses
// the session, then messages (kind, 16-bit length, text) or chunks of a flag byte and a frame or
// record.
Bytes DirectMessage(u8 kind, const Sj &m) {
    const std::string text = m.dump();
    Bytes b(1, static_cast<char>(kind));
    Put(b, text.size(), 2);
    return b + text;
}

Bytes DirectChunk(u8 flags, const std::vector<u8> &bytes) {
    return Bytes(1, static_cast<char>(flags)) + Bytes(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

void TagDirectSeeds() {
    using namespace directstub;
    const Armed a = ArmedRoom();
    auto control = [](const char *name, u8 flags, const Bytes &messages) {
        Seed("tag_direct_control", name, Bytes(1, static_cast<char>(flags)) + messages);
    };
    Sj ack = Message("resume-ack", a.epoch);
    ack["nextFrame"] = 0;
    Sj active = Hello(kHost, kHost, a.epoch, {kHost, kGuest});
    active["active"] = true;
    active["nextFrame"] = 5;
    control("guest-prepare-commit", 4,
            DirectMessage(1, Hello(kGuest, kHost, a.epoch, {kHost, kGuest})) + DirectMessage(0, Prepare(a, a.digest)) +
                DirectMessage(1, Commit(a)) + DirectMessage(1, Message("relay", a.epoch)) +
                DirectMessage(0, Message("cancel", a.epoch)));
    control("host-resume", 3, DirectMessage(3, ack) + DirectMessage(1, active) + DirectMessage(3, Message("relay", 0)));
    Sj offer = Message("signal", a.epoch);
    offer["from"] = kHost;
    offer["signal"] = Sj{{"type", "offer"}, {"sdp", "v=0\r\n"}};
    Sj candidate = Message("signal", a.epoch);
    candidate["from"] = kHost;
    candidate["signal"] =
        Sj{{"type", "candidate"}, {"candidate", "a=candidate:1 1 UDP 1 127.0.0.1 9 typ host"}, {"mid", "0"}};
    control("guest-signals", 0, DirectMessage(0, candidate) + DirectMessage(0, offer) + DirectMessage(1, candidate));
    Sj ice = Hello(kGuest, kHost, a.epoch, {kHost});
    ice["iceServers"] = Sj::array(
        {Sj{{"urls", Sj::array({"turns:relay.example:5349", "stun:s:1"})}, {"username", "u"}, {"credential", "c"}}});
    control("ice", 0, DirectMessage(1, ice));
    control("new-identity", 2,
            DirectMessage(1, Hello(kGuest, kHost, a.epoch + 1, {kHost, kGuest})) +
                DirectMessage(1, Hello(kGuest, 3, a.epoch + 1, {3, kHost}, "ffffffffffffffff")));
    Bytes junk = Bytes(1, 2) + Bytes("\x04\0[1,2", 6);
    control("junk", 0, junk + DirectMessage(2, Sj::object()) + DirectMessage(0, Sj::array({1})));

    auto frames = [](const char *name, u8 flags, const Bytes &chunks) {
        Seed("tag_direct_frames", name, Bytes(1, static_cast<char>(flags)) + chunks);
    };
    Bytes guest;
    for (u32 n : {0u, 1u, 1u, 188u, 700u}) {
        const auto f = Frame(kHost, Record(TTW_FRAME, a.epoch, n));
        guest += DirectChunk(2 | 4, f) + DirectChunk(1 | 2 | 4, f);
    }
    guest += DirectChunk(1 | 2 | 4 | 8, Frame(kHost, Record(108, a.epoch, kGuest)));
    frames("guest-frames", 2 | 4, guest);
    Bytes host;
    for (u32 n = 0; n < 6; n++) {
        host += DirectChunk(1 | 2 | 4 | 16, Frame(kGuest, Record(TTW_INPUT, a.epoch, n)));
        host += DirectChunk(2 | 4 | 8 | 32, Frame(3, Record(TTW_INPUT, a.epoch, n)));
    }
    host += DirectChunk(2 | 4, Frame(kGuest, Record(107, a.epoch, kHost)));
    frames("host-fight", 1 | 2, host);
    frames("raw", 0, DirectChunk(0, std::vector<u8>(kPeerFrameBytes, 0x41)));

    auto deliver = [](const char *name, u8 flags, const Bytes &chunks) {
        Seed("tag_direct_deliver", name, Bytes(1, static_cast<char>(flags)) + chunks);
    };
    Bytes repeats;
    for (u32 n : {0u, 1u, 1u, 2u, 188u, 700u}) repeats += DirectChunk(0, Record(TTW_FRAME, a.epoch, n));
    repeats += DirectChunk(1, Record(TTW_FRAME, a.epoch, 700, 9));
    deliver("repeats", 2, repeats);
    Bytes full;
    for (int i = 0; i < 1100; i++) full += DirectChunk(2 | 4, Record(TTW_FRAME, a.epoch, 0));
    deliver("full", 2, full);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    sOut = argv[1];
    Settings();
    ModsSeeds();
    ModsUiSeeds();
    NetPackets();
    NetSessionSeeds();
    NetSpecSeeds();
    LobbyRecordSeeds();
    ChatCleanSeeds();
    TurnUnwrapSeeds();
    MatchAnswerSeeds();
    PeerFrameSeeds();
    PeerPingSeeds();
    TagPeerSeeds();
    TagDirectSeeds();
    ReplacementFonts();
    NameFont();
    UiPictureSeeds();
    UiMenuPngSeeds();
    UiOutsideTextSeeds();
    TourTablesSeeds();
    MainMenuData();
    StageReplacements();
    ClashSwitch();
    TagConfigRooms();
    PhraseTables();
    OverlayTexts();
    GameTexts();
    SpeechReaderSeeds();
    HudFeedSeeds();
    PanelSeeds();
    BarsSeeds();
    Pipelines();
    InputText();
    RoutePolicySeeds();
    WsAssemblySeeds();
    WorkerEventSeeds();
    RealtimeSeeds();
    AuthAnswerSeeds();
    RpcReplySeeds();
    VoiceRelaySeeds();
    VoiceRtpSeeds();
    VoiceDirectSeeds();
    IdentityFileSeeds();
    OnlineRoomSeeds();
    ProfileCodecSeeds();
    ReplayClipSeeds();
    QuelmTubeSeeds();
    RankedWatchSeeds();
    UpdateSeeds();
    TagRoomRecords();
    TagPumpSeeds();
    ProgramElf();
    StartupList();
    StateLists();
    StartupStamp();
    SelfTestOutput();
    SetupEvents();
    Passwords();
    BytePairs();
    MenuArchiveSeeds();
    TranslationCatalogs();
    SoundBanks();
    GsChains();
    GsDraws();
    ExtrasLists();
    FilePaths();
    IsoImages();
    DiscIndex();
    LanguagePacks();
    OptionalPacks();
    ZipPaths();
    AdxFiles();
    MovieStreams();
    EffectBanks();
    Clips();
    CardSaves();
    Replays();
    ModelFiles();
    StageColFiles();
    StageObjectFiles();
    StageModelFiles();
    TexPacks();
    BattleScripts();
    BattleScriptFiles();
    EffectFiles();
    SpritePacks();
    Motions();
    Portraits();
    HudFiles();
    BtlMenuTables();
    HudPromptSeeds();
    ParticleSeeds();
    EffectSetSeeds();
    EffectKindSeeds();
    KiBlastPackSeeds();
    VolleySeeds();
    TechShotSeeds();
    PrimDefSeeds();
    GroundDustSeeds();
    ArcSeeds();
    StreakSeeds();
    CostumeCaptionSeeds();
    MkoBoxTextSeeds();
    MkoKeyFilterSeeds();
    QuitTextsSeeds();
    MkoLobbyViewSeeds();
    MkoTagPagesSeeds();
    MkoCatalogueSeeds();
    EvoPackSeeds();
    BalanceLists();
    SlotPackages();
    AnimHashPackages();
    CameraAnims();
    CharParams();
    AiThink();
    AiSeq();
    StageRays();
    StageNavBlocks();
    AiDataPacks();
    AttackRecords();
    FontFiles();
    ChrTables();
    PassChecks();
    DcRecords();
    OptionResources();
    TeamSelPacks();
    BootArchives();
    CharSelData();
    MenuData();
    WishFiles();
    AiActs();
    TagRooms();
    FileLoads();
    StageAnimTrees();
    MenuScreens();
    ObjModelFiles();
    EffectKeyTables();
    PadInputs();
    SongFiles();
    A11yFiles();
    MovieCalls();
    TexPackLoose();
    AuraGlowSeeds();
    StageFxPacks();
    BodyTrailSeeds();
    TagCoopOpts();
    StageWaterSeeds();
    TagResultTexts();
    StoryTables();
    UbPricesSeeds();
    UbGridSeeds();
    SimPackSeeds();
    UbModesSeeds();
    StageVentsSeeds();
    StageStormSeeds();
    StageBurstSeeds();
    StageSurfaceSeeds();
    printf("fuzz seeds: %d files in %s\n", sWritten, argv[1]);
    return 0;
}
