// The profile card editor: the local player's card appearance, the picture rows with the system's
// file dialog, the roster picker, the crop step and the import and upload workers. Drawn on the
// presenting thread; the dialog's callback and the workers talk to it only through the picker
// state and the crop sequence.
#pragma once
#include <imgui.h>

#include "port/core/types.h"
#include "port/online/profile_card.h"

// The picture workflow (`Ui_ProfilePicker`).
enum UiPicker : int {
    kPickerIdle = 0,
    kPickerBusy = 1,  // a dialog open, an import or an upload running
    kPickerCrop = 2,
    kPickerInvalid = KRV_PROFILE_IMPORT_INVALID,
    kPickerTooLarge = KRV_PROFILE_IMPORT_SIZE,
};
constexpr long long kProfileFileMax = 10LL * 1000 * 1000;  // "10 MB"

// The editor window over the whole display (drawn while the network window shows the editor).
void Ui_ProfileEditorWindow();
void Ui_ProfileCardEditor(const char *name, float u, bool &open);
void Ui_ProfileCropEditor(float u);
void Ui_ProfileRosterPicker(float u);
void Ui_ProfileMediaControl(const char *kind, const char *label, const char *id, bool animated, float u);
// The file dialog's completion: null files when it failed, an empty list when cancelled. Any thread.
void Ui_ProfileMediaSelected(void *kind, const char *const *files, int filter);
// Worker bodies: they free their record.
int Ui_ProfileDecodeSelected(void *data);
int Ui_ProfileUploadCrop(void *data);
bool Ui_ProfileColorEdit(const char *id, ImU32 ink, unsigned &rgb);
int Ui_ProfilePicker();

// What the editor uses of the profile service and the system; tests put in their own.
struct UiProfileServices {
    int (*cardView)(KrvProfileCard *out);
    void (*cardRequest)(const KrvProfileCard *card);
    int (*cardError)(char *out, int capacity);
    void (*mediaSave)(const char *kind, const char *path);
    int (*draftFile)(const char *kind, const char *path);
    int (*draftRoster)(int chara);
    int (*draftPreview)(u8 *rgba, int *w, int *h, int *count, int *columns, int *delays, float x, float y, float zoom);
    int (*draftUpload)(float x, float y, float zoom);
    void (*draftReset)();
    int (*rosterName)(int chara, char *out, int capacity);
    // Opens the open-file dialog for one file of `kind` with one filter; the answer comes to
    // Ui_ProfileMediaSelected with `kind` as its user data.
    void (*openDialog)(const char *kind, const char *filterName, const char *pattern);
    // Starts a detached worker; false when it could not start.
    bool (*startThread)(int (*body)(void *), const char *name, void *data);
};
// Null restores the real ones.
void Ui_SetProfileServicesForTest(const UiProfileServices *s);
// Back to a fresh process: idle picker, empty draft that reloads, no preview.
void Ui_ProfileEditorResetForTest();
// Makes the widget with this id act as clicked in the next editor frame.
void Ui_ProfileClickForTest(const char *id);
struct UiProfileEditorView {
    int picker;
    float x, y, zoom;
    float previewW, previewH;  // 0 without a preview
    const char *message;       // the last frame's status or error text, "" without one
    KrvProfileCard draft;
};
UiProfileEditorView Ui_ProfileEditorForTest();
