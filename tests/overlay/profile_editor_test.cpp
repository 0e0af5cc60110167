// The profile card editor on a headless overlay with a fake profile service: the file dialog's
// answers and the import worker, the roster picker, the crop step's start and preview, the
// palette, save errors, and the upload worker. Workers are run by the test when it chooses, except
// in the one test that starts a real thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "overlay/profile_editor.h"
#include "overlay_fakes.h"
#include "support/test_support.h"

namespace {
using namespace overlay_test;

// Drives the profile card editor one ImGui frame at a time against a table of lambdas without
// captures, which answer from one global Service and record their calls in it. A test puts the
// answers into gS, names the widget to act as clicked, draws a frame, then reads the picker's
// state and the editor's draft and message. Work handed to a thread waits in gS.workers until
// RunWorkers, so the busy state can be seen in between. SetUp replaces gS, so nothing recorded
// carries over to the next test.
struct Service {
    int status = KRV_CARD_READY;
    KrvProfileCard card{};
    std::string error;
    int draftFile = 1, draftRoster = 1, upload = 1;
    int previewW = 64, previewH = 64, previewCount = 1;
    bool threadFails = false;
    std::vector<const KrvProfileCard *> requests;  // null: a fetch
    KrvProfileCard saved{};
    std::vector<std::string> files, dialogs;  // draft files asked; "kind|filter" of dialogs opened
    std::vector<int> rosters;
    int resets = 0, previews = 0;
    std::vector<std::pair<int (*)(void *), void *>> workers;
    bool realThreads = false;
};
Service gS;
// The very pointer the editor passed as the dialog's kind, kept because Choose hands it back as
// the callback's user data; gS.dialogs holds just a text copy.
const void *gDialogKind;

// The entries are matched to the members of UiProfileServices by position, so a member added or
// moved there needs the same change here.
const UiProfileServices kFake = {
    [](KrvProfileCard *out) {
        *out = gS.card;
        return gS.status;
    },
    [](const KrvProfileCard *c) {
        // A null pointer tells a fetch from a save. The contents go into saved at once, so a later
        // check does not read through a pointer whose card may have changed.
        gS.requests.push_back(c);
        if (c) gS.saved = *c;
    },
    [](char *out, int cap) {
        snprintf(out, static_cast<size_t>(cap), "%s", gS.error.c_str());
        return gS.error.empty() ? 0 : 1;
    },
    [](const char *, const char *) {},
    [](const char *, const char *path) {
        gS.files.emplace_back(path);
        return gS.draftFile;
    },
    [](int c) {
        gS.rosters.push_back(c);
        return gS.draftRoster;
    },
    [](u8 *, int *w, int *h, int *count, int *columns, int *delays, float, float, float) {
        // The pixel buffer is left as it came: the tests look at sizes and call counts, not at the
        // picture. The answer is 1 even with a count of 0, which is how a preview without frames
        // is made.
        gS.previews++;
        *w = gS.previewW, *h = gS.previewH, *count = gS.previewCount, *columns = 1;
        delays[0] = 100;
        return 1;
    },
    [](float, float, float) { return gS.upload; },
    [] { gS.resets++; },
    [](int c, char *out, int cap) {
        const char *names[] = {"zeta", "Alpha", "beta"};
        // Characters 3, 4 and 5 have names, so 5 reads names[2], "beta"; for others the answer is
        // 0 and out is left alone.
        if (c < 3 || c > 5) return 0;
        snprintf(out, static_cast<size_t>(cap), "%s", names[c - 3]);
        return 1;
    },
    [](const char *kind, const char *filter, const char *) {
        gDialogKind = kind;
        gS.dialogs.push_back(std::string(kind) + "|" + filter);
    },
    [](int (*body)(void *), const char *, void *data) {
        if (gS.threadFails) return false;
        if (gS.realThreads) {
            // Nothing joins this thread, so the test that asks for it has to wait until the picker
            // leaves its busy state before gS is replaced for the next test.
            std::thread(body, data).detach();
            return true;
        }
        gS.workers.emplace_back(body, data);
        return true;
    },
};

class ProfileEditor : public OverlayTest {
protected:
    bool open = true;
    std::string dir;
    void SetUp() override {
        OverlayTest::SetUp();
        gS = Service{};
        gDialogKind = nullptr;
        Ui_SetProfileServicesForTest(&kFake);
        Ui_ProfileEditorResetForTest();
        dir = Test_TempDir("profile-editor");
    }
    void TearDown() override {
        Ui_ProfileEditorResetForTest();
        Ui_SetProfileServicesForTest(nullptr);
        OverlayTest::TearDown();
    }
    // One editor frame in a window `width` wide; `click` acts as clicked.
    void Frame(const char *click = nullptr, float width = 900) {
        if (click) Ui_ProfileClickForTest(click);
        ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        // The frame count is advanced by hand: a jump in it is what tells the editor's window that
        // it was closed in between, as the reopening test relies on.
        Ui_S().frame++;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 700));
        ImGui::Begin("editor under test");
        Ui_ProfileCardEditor("Ann", 1, open);
        ImGui::End();
        ImGui::Render();
    }
    void RunWorkers() {
        // Works on a copy with the queue already emptied, so a worker that starts another one
        // cannot disturb the loop; the new one waits for the next call.
        auto workers = gS.workers;
        gS.workers.clear();
        for (auto &w : workers) w.first(w.second);
    }
    std::string File(const char *name, off_t size) {
        const std::string path = dir + "/" + name;
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        EXPECT_GE(fd, 0);
        // Gives the file its size without writing data, which makes a 10 MB case cheap. The
        // content is zeros and no image, enough here because the fake service decodes nothing.
        EXPECT_EQ(ftruncate(fd, size), 0);
        close(fd);
        return path;
    }
    // Upload button of `kind`, then the dialog answers with `files` (null: it failed).
    void Choose(const char *kind, const char *const *files) {
        Frame((std::string("upload:") + kind).c_str());
        ASSERT_EQ(Ui_ProfilePicker(), kPickerBusy);
        ASSERT_NE(gDialogKind, nullptr);
        Ui_ProfileMediaSelected(const_cast<void *>(gDialogKind), files, 0);
    }
    std::string Message() { return Ui_ProfileEditorForTest().message; }
};

const char *const kImportMessage = "Could not import the image. Check its format and dimensions.";

TEST_F(ProfileEditor, EachPictureRowOpensTheDialogWithItsFilter) {
    Frame();
    for (const char *k : {"avatar_auto", "banner", "banner_motion"}) {
        // No dialog answers in this loop, so without the reset the picker would still be busy from
        // the row before.
        Ui_ProfileEditorResetForTest();
        Frame();
        Frame((std::string("upload:") + k).c_str());
        EXPECT_EQ(Ui_ProfilePicker(), kPickerBusy) << k;
    }
    EXPECT_EQ(gS.dialogs,
              (std::vector<std::string>{"avatar_auto|PNG / JPEG / GIF", "banner|PNG / JPEG", "banner_motion|GIF"}));
}

TEST_F(ProfileEditor, ACancelledDialogReturnsToIdleSilently) {
    Frame();
    // A list that starts with null means that nothing was chosen, in contrast to the null list of
    // a failed dialog.
    const char *none[] = {nullptr};
    Choose("banner", none);
    EXPECT_EQ(Ui_ProfilePicker(), kPickerIdle);
    Frame();
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(gS.workers.empty());
}

TEST_F(ProfileEditor, AFailedDialogShowsTheImportMessage) {
    Frame();
    Choose("banner", nullptr);
    EXPECT_EQ(Ui_ProfilePicker(), kPickerInvalid);
    Frame();
    EXPECT_EQ(Message(), kImportMessage);
}

// The chosen file through the import worker: what the picker becomes and the message shown.
struct ImportCase {
    // Becomes the test's name, so it has to be unique and made of letters, digits or underscores.
    const char *name;
    off_t size;  // -1: a folder
    int service;
    bool threadFails;
    int picker;
    const char *message;
    // False where the import stops before the service: the size or file type is refused, or the
    // worker does not start.
    bool serviceAsked;
};
class ProfileImport : public ProfileEditor, public testing::WithParamInterface<ImportCase> {};
TEST_P(ProfileImport, ChosenFile) {
    const ImportCase &c = GetParam();
    const std::string path = c.size < 0 ? dir : File("picture.png", c.size);
    gS.draftFile = c.service;
    gS.threadFails = c.threadFails;
    Frame();
    const char *files[] = {path.c_str(), nullptr};
    Choose("avatar_auto", files);
    // With threadFails the queue is empty and this does nothing; the failure is already in the
    // picker by then.
    RunWorkers();
    EXPECT_EQ(Ui_ProfilePicker(), c.picker);
    EXPECT_EQ(gS.files.size(), c.serviceAsked ? 1u : 0u);
    if (c.serviceAsked) {
        EXPECT_EQ(gS.files[0], path) << "the worker has its own copy of the path";
    }
    Frame();
    EXPECT_EQ(Message(), c.message);
}
// The limit is 10,000,000 bytes and includes its end: 10000000 reaches the service and the crop
// step, 10000001 is refused without asking it.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileImport,
    testing::Values(ImportCase{"Imported", 1000, 1, false, kPickerCrop, "", true},
                    ImportCase{"TenMegabytesExactly", 10000000, 1, false, kPickerCrop, "", true},
                    ImportCase{"OverTenMegabytes", 10000001, 1, false, kPickerTooLarge,
                               "The file exceeds the 10 MB limit.", false},
                    ImportCase{"NotARegularFile", -1, 1, false, kPickerInvalid, kImportMessage, false},
                    ImportCase{"RefusedByTheService", 1000, KRV_PROFILE_IMPORT_INVALID, false, kPickerInvalid,
                               kImportMessage, true},
                    ImportCase{"ServiceSaysTooLarge", 1000, KRV_PROFILE_IMPORT_SIZE, false, kPickerTooLarge,
                               "The file exceeds the 10 MB limit.", true},
                    // No failure of its own kind: never a silent idle editor.
                    ImportCase{"ServiceFailsWithoutAReason", 1000, 0, false, kPickerInvalid, kImportMessage, true},
                    ImportCase{"WorkerCannotStart", 1000, 1, true, kPickerInvalid, kImportMessage, false}),
    [](const testing::TestParamInfo<ImportCase> &i) { return std::string(i.param.name); });

TEST_F(ProfileEditor, TheImportWorkerRunsOnItsOwnThread) {
    gS.realThreads = true;
    const std::string path = File("real.png", 100);
    Frame();
    const char *files[] = {path.c_str(), nullptr};
    Choose("banner", files);
    // Waits up to 200 times 10 ms, two seconds, and stops early once the worker is done. A timeout
    // does not fail here but in the check below, where the picker is still busy.
    for (int i = 0; i < 200 && Ui_ProfilePicker() == kPickerBusy; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Ui_ProfilePicker(), kPickerCrop);
}

TEST_F(ProfileEditor, ARosterPickCropsHighAndCloseAFileAtTheCentre) {
    Frame();
    Frame("roster");
    Frame("roster:5");  // "beta"
    EXPECT_EQ(gS.rosters, std::vector<int>{5});
    // No RunWorkers was needed: a portrait is drafted in the click's own frame, unlike a file.
    ASSERT_EQ(Ui_ProfilePicker(), kPickerCrop);
    Frame();
    UiProfileEditorView v = Ui_ProfileEditorForTest();
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, 0.08f);
    EXPECT_FLOAT_EQ(v.zoom, 1.65f);
    Frame("cancel");
    EXPECT_EQ(Ui_ProfilePicker(), kPickerIdle);
    EXPECT_EQ(gS.resets, 1);
    const std::string path = File("photo.png", 10);
    const char *files[] = {path.c_str(), nullptr};
    Frame();
    Choose("avatar_auto", files);
    RunWorkers();
    Frame();
    // The start values belong to the source of the picture: the portrait's 0.08 and 1.65 are gone,
    // and the file begins centred and unzoomed.
    v = Ui_ProfileEditorForTest();
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, 0.5f);
    EXPECT_FLOAT_EQ(v.zoom, 1.0f);
}

TEST_F(ProfileEditor, APortraitThatCannotBeReadShowsTheImportMessage) {
    gS.draftRoster = 0;
    Frame();
    Frame("roster");
    Frame("roster:3");
    EXPECT_EQ(Ui_ProfilePicker(), kPickerInvalid);
    Frame();
    EXPECT_EQ(Message(), kImportMessage);
}

// The preview's width on screen by the picture's shape (u = 1).
struct PreviewCase {
    const char *name;
    int w, h;
    float shownW, shownH;
};
class ProfilePreview : public ProfileEditor, public testing::WithParamInterface<PreviewCase> {};
TEST_P(ProfilePreview, Width) {
    const PreviewCase &c = GetParam();
    gS.previewW = c.w, gS.previewH = c.h;
    Frame();
    Frame("roster");
    Frame("roster:4");
    Frame();
    const UiProfileEditorView v = Ui_ProfileEditorForTest();
    EXPECT_FLOAT_EQ(v.previewW, c.shownW);
    EXPECT_FLOAT_EQ(v.previewH, c.shownH);
    EXPECT_EQ(gW.textures, 1);
    // A second frame with the same crop must reuse the picture; rendering on each frame would make
    // previews 2.
    Frame();
    EXPECT_EQ(gS.previews, 1) << "rendered again only when the crop changes";
}
// The height follows from the shown width and the picture's shape: 340 * 100 / 400 is 85, and 150
// * 300 / 100 is 450. A tall picture keeps the width of a square one and grows downwards.
INSTANTIATE_TEST_SUITE_P(Pictures, ProfilePreview,
                         testing::Values(PreviewCase{"Wide", 400, 100, 340, 85},
                                         PreviewCase{"Square", 64, 64, 150, 150},
                                         PreviewCase{"Tall", 100, 300, 150, 450}),
                         [](const testing::TestParamInfo<PreviewCase> &i) { return std::string(i.param.name); });

TEST_F(ProfileEditor, APreviewTheOverlayCannotTakeIsLeftOut) {
    // The service still answers 1 and 64 by 64, so the frame count alone makes the preview
    // unusable.
    gS.previewCount = 0;  // no frames
    Frame();
    Frame("roster");
    Frame("roster:4");
    Frame();
    EXPECT_EQ(gW.textures, 0);
    EXPECT_FLOAT_EQ(Ui_ProfileEditorForTest().previewW, 0);
    EXPECT_EQ(Ui_ProfilePicker(), kPickerCrop);
}

TEST_F(ProfileEditor, ApplyUploadsOnAWorkerAndReportsItsResult) {
    // Success and a refused upload both drop the draft, hence one reset each, and differ in the
    // picker. When the worker cannot start, the editor stays in the crop step and keeps the draft,
    // so resets stays 0.
    struct {
        int upload;
        bool threadFails;
        int picker;
        int resets;
    } const cases[] = {{1, false, kPickerIdle, 1}, {0, false, kPickerInvalid, 1}, {1, true, kPickerCrop, 0}};
    for (const auto &c : cases) {
        // Comes before gS is replaced, so that a reset it might ask of the service is not counted
        // for this case.
        Ui_ProfileEditorResetForTest();
        gS = Service{};
        gS.upload = c.upload, gS.threadFails = c.threadFails;
        Frame();
        Frame("roster");
        Frame("roster:4");
        Frame("apply");
        EXPECT_EQ(Ui_ProfilePicker(), c.threadFails ? kPickerCrop : kPickerBusy);
        RunWorkers();
        EXPECT_EQ(Ui_ProfilePicker(), c.picker) << c.upload << c.threadFails;
        EXPECT_EQ(gS.resets, c.resets);
    }
}

TEST_F(ProfileEditor, APaletteClickDropsTheFreeBannerColour) {
    gS.card.background = 1, gS.card.hasBannerRgb = 1, gS.card.bannerRgb = 0x123456;
    Frame();
    ASSERT_EQ(Ui_ProfileEditorForTest().draft.hasBannerRgb, 1);
    Frame("swatch:6");
    const KrvProfileCard d = Ui_ProfileEditorForTest().draft;
    EXPECT_EQ(d.background, 6);
    EXPECT_EQ(d.hasBannerRgb, 0);
}

// A rejected save: its message by error text and language; the draft stays as edited.
struct SaveCase {
    const char *error;
    int language;
    const char *message;
};
class ProfileSave : public ProfileEditor, public testing::WithParamInterface<SaveCase> {};
TEST_P(ProfileSave, RejectedSaveKeepsTheDraft) {
    const SaveCase &c = GetParam();
    gW.language = c.language;
    gS.card.decoration = 2;
    Frame();
    Frame("swatch:3");
    Frame("save");
    ASSERT_FALSE(gS.requests.empty());
    EXPECT_EQ(gS.saved.background, 3);
    gS.status = KRV_CARD_SAVE_FAILED, gS.error = c.error;
    // The card now differs from the draft, so a refill at the wrong moment would show as 0 where 3
    // is expected.
    gS.card.background = 0;
    Frame();
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(Ui_ProfileEditorForTest().draft.background, 3);
    gS.status = KRV_CARD_READY;
    Frame();
    EXPECT_EQ(Ui_ProfileEditorForTest().draft.background, 3) << "the draft refills only when the window opens again";
}
INSTANTIATE_TEST_SUITE_P(Errors, ProfileSave,
                         testing::Values(SaveCase{"RATE_LIMITED", 1, "Please wait a few seconds and retry."},
                                         SaveCase{"RATE_LIMITED", 0, "Espera unos segundos y vuelve a intentar."},
                                         SaveCase{"TIMEOUT", 2,
                                                  "O servidor não confirmou que salvou. Tente novamente."},
                                         SaveCase{"", 1, "The profile could not be saved. Try again."}),
                         [](const testing::TestParamInfo<SaveCase> &i) {
                             // The language is part of the name because RATE_LIMITED occurs twice:
                             // the cases become RATE_LIMITED_1 and RATE_LIMITED_0, and the one
                             // without an error text none_1.
                             return std::string(i.param.error[0] ? i.param.error : "none") + "_" +
                                    std::to_string(i.param.language);
                         });

TEST_F(ProfileEditor, WhileTheCardLoadsOnlyTheLoadingTextIsDrawn) {
    gS.status = KRV_CARD_EMPTY;
    Frame("back");
    EXPECT_EQ(Message(), "Loading profile…");
    EXPECT_TRUE(open) << "no Back button while loading";
    ASSERT_EQ(gS.requests.size(), 1u);
    EXPECT_EQ(gS.requests[0], nullptr);
    gS.status = KRV_CARD_FAILED;
    Frame("retry");
    EXPECT_EQ(Message(), "Profile unavailable");
    EXPECT_EQ(gS.requests.size(), 2u);
    gS.status = KRV_CARD_READY;
    Frame("back");
    EXPECT_FALSE(open);
}

TEST_F(ProfileEditor, OpeningTheWindowAgainRefillsTheAppearanceAndAsksForTheCard) {
    auto window = [](bool close = false) {
        if (close) Ui_ProfileClickForTest("close");
        ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        Ui_S().frame++;
        ImGui::NewFrame();
        Ui_ProfileEditorWindow();
        ImGui::Render();
    };
    gS.card.nameColor = 1;
    window();
    window();
    EXPECT_EQ(gS.requests.size(), 1u) << "asked once when it opened";
    gS.card.nameColor = 4;
    window();
    EXPECT_EQ(Ui_ProfileEditorForTest().draft.nameColor, 1);
    // The count normally grows by one between two draws; here it jumps by six, these five and the
    // one in window(), which reads as closed and opened again.
    Ui_S().frame += 5;  // closed meanwhile
    window();
    EXPECT_EQ(gS.requests.size(), 2u);
    EXPECT_EQ(Ui_ProfileEditorForTest().draft.nameColor, 4);
    Ui_S().open = true;
    window(true);
    EXPECT_FALSE(Ui_S().open) << "the close button closes the overlay window";
}

TEST_F(ProfileEditor, PictureIdsFollowTheLoadedCardButTheAppearanceDoesNot) {
    gS.card.nameColor = 2;
    // gS starts zeroed, so the last byte still ends the string. The draft keeps 36 of the 39
    // characters.
    memset(gS.card.avatar, 'a', sizeof gS.card.avatar - 1);  // 39 characters: more than an id has
    Frame();
    gS.card.nameColor = 5;
    snprintf(gS.card.banner, sizeof gS.card.banner, "%s", "b1");
    Frame();
    const KrvProfileCard d = Ui_ProfileEditorForTest().draft;
    EXPECT_EQ(d.nameColor, 2);
    EXPECT_STREQ(d.banner, "b1");
    EXPECT_EQ(strlen(d.avatar), 36u);
}

}  // namespace
