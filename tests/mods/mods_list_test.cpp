// The mod list and the mods settings file: which folders are listed, what the table declares,
// what the file gives back and what a save keeps.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "mods_support.h"

namespace {

// Builds 34 scripted folders, m100 to m133, two more than the list may hold. Starting the numbers
// at 100 gives them equal length, so text order and number order agree. The strict comparison of
// neighbours proves the sorting and also that no folder is listed twice. An index equal to the
// count is already out of range and gives null, as -1 does.
TEST_F(ModsTest, ListsAtMost32FoldersSortedAndSkipsOnesWithoutAScript) {
    for (int k = 0; k < 34; k++) Write("m" + std::to_string(100 + k), "return {}\n");
    std::filesystem::create_directories(mods + "/empty_folder");
    Write(".hidden", "return {}\n");
    Ticks();
    ASSERT_LE(Mods_Count(), 32);
    EXPECT_GE(Mods_Count(), 31) << "the empty folder may be among the 32 read";
    for (int i = 1; i < Mods_Count(); i++) EXPECT_LT(std::string(Mods_Info(i - 1)->folder), Mods_Info(i)->folder);
    EXPECT_EQ(Find("empty_folder"), -1);
    EXPECT_EQ(Find(".hidden"), -1);
    EXPECT_EQ(Mods_Info(Mods_Count()), nullptr);
    EXPECT_EQ(Mods_Info(-1), nullptr);
}

TEST_F(ModsTest, TheTableGivesTextsHooksAndTheLoadLine) {
    // One script covers the good and the bad fields. The number 1.5 becomes the text "1.5", the
    // 100 letters of author are cut to 63, and a table given as description leaves the text empty.
    // A string under on_hud is no hook, so it is missing from both the hook mask and the load
    // line.
    Write("a", "return { name = 'Alpha', version = 1.5, author = ('w'):rep(100), description = {},\n"
               "  on_frame = function() end, on_hud = 'not a function', on_camera = function() end }\n");
    const std::string log = Ticks();
    const ModsInfo *a = Mods_Info(Find("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "Alpha");
    EXPECT_STREQ(a->version, "1.5");
    EXPECT_EQ(std::string(a->author), std::string(63, 'w'));
    EXPECT_STREQ(a->about, "");
    EXPECT_EQ(a->hooks, kModsHookFrame | kModsHookCamera);
    EXPECT_FALSE(a->enabled.Get()) << "a mod starts switched off";
    EXPECT_NE(log.find("qor: mod a: loaded: on_frame on_camera\n"), std::string::npos) << log;
}

TEST_F(ModsTest, DeclaredSettingsAreCheckedAndClamped) {
    std::string choices;
    for (int k = 1; k <= 10; k++) choices += "'c" + std::to_string(k) + "', ";
    std::string many;
    for (int k = 1; k <= 30; k++) many += "{ id = 's" + std::to_string(k) + "' }, ";
    // The list mixes usable and unusable entries, and the log names an entry by its place in this
    // list, counting from one and including the entries passed over. That is why the missing id is
    // reported as 6 and the repeated 'fixed' as 7.
    Write("a", "return { settings = {\n"
               "  { id = 'fixed', min = 10, max = 5, default = 50 },\n"
               "  { id = 'pick', type = 'choice', choices = { " + choices + "}, default = 20 },\n"
               "  { id = 'none', type = 'choice' },\n"
               "  { id = 'odd', type = 'choice', choices = { 'a', {}, 7 } },\n"
               "  'not a table',\n"
               "  { label = 'no id' },\n"
               "  { id = 'fixed' },\n"
               "  { id = 'flag', type = 'toggle', default = 0, tip = 'tip' },\n"
               "  { id = 'nan', min = 0, max = 1, default = 0/0 },\n" + many + "} }\n");
    const std::string log = Ticks();
    const ModsInfo *a = Mods_Info(Find("a"));
    ASSERT_NE(a, nullptr);
    // Six of the first nine entries are kept: fixed, pick, none, odd, flag and nan. They fill
    // set[0] to set[5], so s1 lands in set[6] and s18 in set[23], the last place; s19 to s30 find
    // no room.
    ASSERT_EQ(a->settings, 24);
    const ModsSetting &fixed = a->set[0];
    // A maximum below the minimum is raised to it: 10 and 5 become 10 and 10, and the default 50
    // is then clamped into that single value. With no label given, the id is shown instead.
    EXPECT_EQ(fixed.min, 10);
    EXPECT_EQ(fixed.max, 10);
    EXPECT_EQ(fixed.value.Get(), 10);
    EXPECT_STREQ(fixed.label, "fixed");
    const ModsSetting &pick = a->set[1];
    EXPECT_EQ(pick.choices, 8);
    EXPECT_STREQ(pick.choice[7], "c8");
    EXPECT_EQ(pick.value.Get(), 7) << "a default past the last choice takes the last";
    EXPECT_EQ(a->set[2].choices, 1);
    EXPECT_STREQ(a->set[2].choice[0], "-");
    EXPECT_STREQ(a->set[3].choice[1], "?");
    EXPECT_STREQ(a->set[3].choice[2], "7");
    EXPECT_EQ(a->set[4].kind, ModsSettingKind::Toggle);
    // The script gives the number 0 here. Lua itself treats 0 as true, so a toggle that followed
    // Lua's own truth rule would start switched on.
    EXPECT_EQ(a->set[4].value.Get(), 0);
    EXPECT_EQ(a->set[5].value.Get(), 0) << "a NaN default reads as the lower end";
    EXPECT_STREQ(a->set[23].id, "s18") << "the 25th declared setting is ignored";
    EXPECT_NE(log.find("qor: mod a: setting 6 has no id, or the id of another\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: setting 7 has no id, or the id of another\n"), std::string::npos) << log;
}

// Shared by the file tests, which rely on the order: set[0] is size, from 0 to 100 with default
// 40, and set[1] is the toggle on, which has no default of its own.
const char *const kSettingsMod =
    "return { settings = { { id = 'size', min = 0, max = 100, default = 40 }, { id = 'on', type = 'toggle' } } }\n";

struct FileCase {
    const char *name;
    const char *lines;
    int enabled;
    double size;
};
// A line "m=..." is the switch of mod m, and "m.size=..." is its setting. Finite values are
// clamped, so 500 becomes 100, while nan and -inf fall back to the default 40. Of two lines for
// one key the later wins. Blanks before a key are skipped, but "m =0" does not count as the key m,
// so the switch stays at 1.
const FileCase kFiles[] = {
    {"values_and_switch", "m=1\nm.size=55\n", 1, 55},
    {"over_the_top", "m=1\nm.size=500\n", 1, 100},
    {"nan_reads_as_default", "m=1\nm.size=nan\n", 1, 40},
    {"infinity_reads_as_default", "m=1\nm.size=-inf\n", 1, 40},
    {"nan_does_not_switch_on", "m=nan\n", 0, 40},
    {"zero_switches_off", "m=1\nm=0\n", 0, 40},
    {"blanks_and_junk", "  m=1\nm =0\ngarbage\n=5\nm.unknown=3\nm.size=abc\nother.size=1\n", 1, 40},
    {"key_without_number", "m.size=\nm=\n", 0, 40},
};
class ModsSettingsFile : public ModsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ModsSettingsFile, GivesBackSwitchesAndValues) {
    Write("m", kSettingsMod);
    // The file has to be there before the tick, which is when the folders and the settings are
    // read.
    Test_WriteFile(settings, GetParam().lines);
    Ticks();
    const ModsInfo *m = Mods_Info(Find("m"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->enabled.Get(), GetParam().enabled);
    EXPECT_EQ(m->set[0].value.Get(), GetParam().size);
}
// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ModsSettingsFile, ::testing::ValuesIn(kFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModsTest, ASaveKeepsLinesOfVanishedFoldersAndWritesEveryMod) {
    Write("m", kSettingsMod);
    Write("n", "return {}\n");
    Test_WriteFile(settings, "gone=1\ngone.speed=3\n\nm=0\nm.size=12\n# a note\n");
    Ticks();
    Mods_Info(Find("m"))->enabled.Set(1);
    Mods_Info(Find("m"))->set[1].value.Set(1);
    Mods_SettingChanged();
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mods: settings saved to " + settings + "\n"), std::string::npos) << log;
    // Lines that belong to no listed mod come first, in their old order and with the comment kept,
    // while the blank line is dropped. Then the mods follow in list order, with the switch before
    // the settings. Mod n was not in the old file and has no settings, so it adds just "n=0".
    EXPECT_EQ(Test_ReadFile(settings), "gone=1\ngone.speed=3\n# a note\nm=1\nm.size=12\nm.on=1\nn=0\n");
    EXPECT_FALSE(Test_FileExists(settings + ".tmp"));
}

TEST_F(ModsTest, AnEmptySettingsSwitchMeansNoFile) {
    Write("m", kSettingsMod);
    // The file switches m on so that either slip would show: reading it would enable the mod, and
    // saving the current state over it would change the text.
    Test_WriteFile(settings, "m=1\n");
    UseFolders(mods, "");
    Ticks();
    EXPECT_FALSE(Mods_Info(Find("m"))->enabled.Get()) << "nothing is read";
    Mods_SettingChanged();
    Ticks();
    EXPECT_EQ(Test_ReadFile(settings), "m=1\n") << "nothing is written";
}

TEST_F(ModsTest, AWriterKilledDuringASaveLeavesTheOldFileWhole) {
    Write("m", kSettingsMod);
    // A finished save would not reproduce this text: it moves "kept=1" to the front and adds a
    // line for m.on. Equality at the end therefore means that the old file was not replaced.
    const std::string old = "m=1\nm.size=12\nkept=1\n";
    Test_WriteFile(settings, old);
    Ticks();
    // The child inherits the loaded mods and does the save, so the kill leaves the test process
    // alive. SIGKILL cannot be caught, which rules out any cleanup by the writer. Should the hook
    // not run, the child ends by SIGTERM, and the parent tells the two apart by the signal number.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Mods_SetSaveHookForTest([] { raise(SIGKILL); });
        Mods_SettingChanged();
        Mods_Tick();
        raise(SIGTERM);  // not reached: the hook ends the writer before the rename
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(Test_ReadFile(settings), old);
}

TEST_F(ModsTest, AReloadReadsEverythingBackFromDisk) {
    Write("m", kSettingsMod);
    Test_WriteFile(settings, "m=1\nm.size=30\n");
    Ticks();
    Mods_Info(Find("m"))->set[0].value.Set(77);
    // Reload and save are both pending for the same tick. The reload must go first: a save done
    // before it would put 77 in the file, and the reload would then read 77 back.
    Mods_ReloadAsk();
    Mods_SettingChanged();
    Ticks();
    EXPECT_EQ(Mods_Info(Find("m"))->set[0].value.Get(), 30) << "the file's value replaces the unsaved edit";
    EXPECT_NE(Test_ReadFile(settings).find("m.size=30\n"), std::string::npos);
}

TEST_F(ModsTest, TheModernHudCountsOnlyWhileItRuns) {
    Write("modern_hud", "return { on_hud = function() end }\n");
    Ticks();
    EXPECT_EQ(Port_ModernHudActive(), 0) << "switched off";
    Mods_Info(Find("modern_hud"))->enabled.Set(1);
    EXPECT_EQ(Port_ModernHudActive(), 1);
    Write("modern_hud", "return { on_hud = function() error('x') end }\n");
    Mods_ReloadAsk();
    // The reload takes the switch from disk, and the Set(1) above was not saved. Without this line
    // the mod would come back switched off, and the final 0 would say nothing about the error in
    // its hook.
    Test_WriteFile(settings, "modern_hud=1\n");
    Ticks();
    EXPECT_EQ(Port_ModernHudActive(), 0) << "stopped";
}

}  // namespace

namespace {

// The overlay's view: under the lock, every listed entry is whole while the game thread reloads.
TEST_F(ModsTest, AReaderUnderTheLockSeesOnlyWholeEntriesDuringReloads) {
    for (int k = 0; k < 6; k++)
        Write("m" + std::to_string(k), "return { name = 'Mod " + std::to_string(k) + "', settings = { { id = 'v' } } }\n");
    std::atomic<bool> done{false};
    std::atomic<int> looks{0}, broken{0};
    std::thread overlay([&] {
        while (!done.load()) {
            Mods_Lock();
            for (int i = 0; i < Mods_Count(); i++) {
                ModsInfo *m = Mods_Info(i);
                const std::string folder = m->folder, name = m->name;
                // The digit in the folder ties it to the name, so m3 must be called "Mod 3". An
                // entry half replaced by a reload would break that pairing, or show another number
                // of settings than one.
                if (folder.size() != 2 || name != "Mod " + folder.substr(1) || m->settings != 1) broken++;
                // Stores the value it has just read, so the reader also writes to the entries
                // during the reloads without changing what they hold.
                m->set[0].value.Set(m->set[0].value.Get());
            }
            Mods_Unlock();
            looks++;
        }
    });
    ::testing::internal::CaptureStderr();
    for (int k = 0; k < 40; k++) {
        Mods_ReloadAsk();
        Mods_Tick();
    }
    ::testing::internal::GetCapturedStderr();
    // The reader has to be stopped and joined before the counters are compared. The check on looks
    // makes sure that at least one pass was completed, since zero broken entries would otherwise
    // prove nothing.
    done = true;
    overlay.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(looks.load(), 0);
    EXPECT_EQ(Mods_Count(), 6);
}

}  // namespace
