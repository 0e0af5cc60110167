// The settings store: integer and text settings by name, kept in one text file
// ("qor_settings.txt", or QOR_SETTINGS; empty QOR_SETTINGS means no file at all).
// Read and written from every thread; every call takes one mutex.
#pragma once

enum {
    kSettingsMaxInts = 4096,
    kSettingsMaxTexts = 16,
    kSettingNameMax = 23,  // characters, without the terminator
    kSettingTextMax = 63,
};

int Port_Setting(const char *name, int def);
void Port_SettingSave(const char *name, int value);
void Port_SettingText(const char *name, const char *def, char *out, int size);
void Port_SettingTextSave(const char *name, const char *text);
// Writes the file when something changed since the last write.
void Port_SettingsWrite();

// The file the store reads and writes, or "" when there is none.
const char *Port_SettingsPath();
// Forgets everything and loads again on the next call (tests only; the path is looked up again).
void Port_SettingsResetForTest();
