// The profile card editor. The draft card lives for the whole process; its appearance is refilled
// from the loaded card only when the window opens again, its picture ids follow the loaded card
// every frame (pictures change only through the profile service). The picture workflow is one
// atomic state word: the dialog's callback and the workers exchange it, and the service's draft
// is touched by this thread only while the state is not busy, by the workers only while it is.
#include "profile_editor.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "port/core/log.h"
#include "port/overlay/fight_panels.h"
#include "ui_core.h"

namespace {

// Label compares the data language with these two values; any other language gets the English
// text.
constexpr int kLangSpanish = 0, kLangPortuguese = 2;
// A picture id of 36 characters plus its terminator fits the 40-byte id fields. kRosterMax bounds
// both the character ids tried and the entries stored, so the roster array cannot overflow.
constexpr int kPictureId = 36, kRosterMax = 256, kRosterName = 80, kErrorText = 64;
constexpr int kPalette = 8, kDecorations = 7;
// Lengths here and below are unscaled and get multiplied by the window scale u where they are
// used; kSliderShare is a fraction of the free width instead.
constexpr float kTwoColumnsFrom = 680, kRowLabel = 172, kSwatch = 23, kSwatchGap = 5, kBodyMin = 345;
constexpr float kPreviewWide = 340, kPreviewNarrow = 150, kSliderW = 320, kSliderShare = 0.68f;
constexpr float kRosterPopupW = 320, kRosterListH = 224, kCardH = 72, kBackW = 92, kSaveExtra = 40;
// A roster picture starts its crop near the top and enlarged; other pictures start centred at zoom
// 1.
constexpr float kCropRosterY = 0.08f, kCropRosterZoom = 1.65f, kZoomMin = 1, kZoomMax = 3;
const ImVec4 kHeadingInk(0.70f, 0.92f, 0.92f, 1);

// These literals live for the whole process, so a pointer to one can travel through the dialog and
// a worker without being copied or freed.
const char *const kKindAvatarAuto = "avatar_auto", *const kKindAvatar = "avatar", *const kKindBanner = "banner",
                  *const kKindBannerMotion = "banner_motion";
// The dialog keeps its filters until it answers: they live for the process.
const SDL_DialogFileFilter kFilterAvatar[] = {{"PNG / JPEG / GIF", "png;jpg;jpeg;gif"}};
const SDL_DialogFileFilter kFilterAnimated[] = {{"GIF", "gif"}};
const SDL_DialogFileFilter kFilterStill[] = {{"PNG / JPEG", "png;jpg;jpeg"}};

// Passed from the dialog's callback to the decoding worker, which frees path and deletes the job.
// kind points at one of the constants above and is not owned.
struct ProfileImport {
    const char *kind;
    char *path;  // a copy of the chosen path
};
// A snapshot of the framing for the upload worker, so that it never reads sCrop, which belongs to
// the presenting thread. The worker deletes it.
struct ProfileCropUpload {
    float x, y, zoom;
};

// ---- services ----
void RealDialogAnswer(void *kind, const char *const *files, int filter) {
    Ui_ProfileMediaSelected(kind, files, filter);
}

// SDL keeps the filter pointer until the dialog is answered, so the name passed in is mapped back
// to one of the static arrays. An unknown name gets the still picture filter, and the pattern
// argument is ignored because the arrays already hold it.
void RealOpenDialog(const char *kind, const char *filterName, const char *) {
    const SDL_DialogFileFilter *f = strcmp(filterName, kFilterAvatar[0].name) == 0     ? kFilterAvatar
                                    : strcmp(filterName, kFilterAnimated[0].name) == 0 ? kFilterAnimated
                                                                                       : kFilterStill;
    // The kind travels as SDL's user data and comes back in Ui_ProfileMediaSelected; the const is
    // cast away only to fit the void pointer. One filter is passed and multiple selection is off.
    SDL_ShowOpenFileDialog(RealDialogAnswer, const_cast<char *>(kind), SDL_GetKeyboardFocus(), f, 1, nullptr, false);
}

// The thread is detached, so nobody joins it: a worker reports its end only through sPicker. On
// false the body never runs and the caller still owns data.
bool RealStartThread(int (*body)(void *), const char *name, void *data) {
    SDL_Thread *t = SDL_CreateThread(body, name, data);
    if (!t) return false;
    SDL_DetachThread(t);
    return true;
}

// Initialized by position: the entries must stay in the order of the fields of UiProfileServices.
const UiProfileServices kReal = {
    Port_ProfileCardView,   Port_ProfileCardRequest, Port_ProfileCardError,    Port_ProfileMediaSave,
    Port_ProfileDraftFile,  Port_ProfileDraftRoster, Port_ProfileDraftPreview, Port_ProfileDraftUpload,
    Port_ProfileDraftReset, Port_ProfileRosterName,  RealOpenDialog,           RealStartThread,
};
// The workers call through this pointer too and it is not atomic, so it may be swapped only while
// no worker runs.
const UiProfileServices *sSvc = &kReal;

// ---- state ----
// Shared with the dialog's callback and the workers.
std::atomic<int> sPicker{kPickerIdle};
// Raised for each new draft before the state becomes kPickerCrop. The crop editor compares it with
// sCrop.sequence to notice a draft it has not framed yet.
std::atomic<unsigned> sCropSequence{0};
// Presenting thread, process lifetime.
KrvProfileCard sDraft;
// Set when the window opens and cleared once a ready card has been copied. Without it the loaded
// card would overwrite the player's unsaved colours on the next frame.
bool sReloadAppearance = true;
// Whether the crop in progress came from the character roster; it selects the starting frame in
// Ui_ProfileCropEditor.
bool sRosterCrop;
// The crop being edited. x and y stay within 0 to 1, zoom within kZoomMin to kZoomMax. dragged
// remembers a drag from the previous frame, whose new position is still to be rendered, and shownW
// and shownH are 0 when no preview was drawn.
struct Crop {
    float x = 0.5f, y = 0.5f, zoom = 1;
    ProfileTexture preview{};
    unsigned sequence = 0;
    bool dragged = false;
    float shownW = 0, shownH = 0;
};
Crop sCrop;
struct RosterEntry {
    int id;
    char name[kRosterName];
};
RosterEntry sRoster[kRosterMax];
int sRosterCount;
ImGuiTextFilter sRosterFilter;
u64 sWindowFrame;  // the overlay frame that last drew the window: a gap means it opened again
// Points at string literals, so nothing is copied or freed. Cleared at the start of each editor
// frame and read by the test view.
const char *sMessage = "";
// The pending test click; empty means none. It waits here until a control with the same id is
// drawn.
char sClick[64];

// Looked up at each call rather than cached, so a language change shows the next time the text is
// drawn.
const char *Label(const char *es, const char *pt, const char *en) {
    const int lang = Ui_N().dataLanguage();
    return lang == kLangSpanish ? es : lang == kLangPortuguese ? pt : en;
}

// ImGui's answer, or the test's click on this id.
bool Hit(bool clicked, const char *id) {
    // A test click is used up by the first control that matches it. Callers pass the widget call
    // as the argument, so the widget is submitted to ImGui whether or not a test click is pending.
    if (sClick[0] && strcmp(sClick, id) == 0) {
        sClick[0] = 0;
        return true;
    }
    return clicked;
}

// Draws the text and also records it for the test view. Text must outlive the frame, since only
// the pointer is kept.
void Say(const char *text, bool wrapped) {
    sMessage = text;
    if (wrapped) ImGui::TextWrapped("%s", text);
    else ImGui::TextUnformatted(text);
}

void Heading(const char *text) { ImGui::TextColored(kHeadingInk, "%s", text); }

// Returns the preview to its empty state, used = -1 with one column. Clearing the handle makes a
// second call harmless, as the texture is freed only when non-zero.
void FreePreview() {
    if (sCrop.preview.texture) Ui_N().freeTexture(sCrop.preview.texture);
    sCrop.preview = ProfileTexture{};
    sCrop.preview.used = -1;
    sCrop.preview.columns = 1;
}

// Turns a caller's kind into the matching constant, by address or by content. The result can
// therefore outlive the caller's string; null or an unknown kind gives null.
const char *KindOf(const void *kind) {
    for (const char *k : {kKindAvatarAuto, kKindAvatar, kKindBanner, kKindBannerMotion})
        if (kind == k || (kind && strcmp(static_cast<const char *>(kind), k) == 0)) return k;
    return nullptr;
}

bool AvatarKind(const char *kind) { return strcmp(kind, kKindAvatarAuto) == 0 || strcmp(kind, kKindAvatar) == 0; }

// At most 36 characters: the service's ids are no longer.
void CopyId(char (&to)[40], const char (&from)[40]) {
    // strnlen copes with a source that has no terminator in its first 36 bytes, and the terminator
    // is then written at index 36 at most, inside the 40-byte target.
    const size_t n = strnlen(from, kPictureId);
    memcpy(to, from, n);
    to[n] = 0;
}

// Asks Ui_BannerInk about a blank card that has only the background set, so a swatch takes its
// colour from the same function as the banner, with no custom colour involved.
ImU32 PaletteInk(int i) {
    KrvProfileCard c{};
    c.background = i;
    return Ui_BannerInk(c);
}

// A regular file of at most 10 MB; otherwise why not, as an import status.
int CheckChosenFile(const char *path) {
    struct stat st {};
    // A missing path, a folder or a device counts as an invalid picture before the service tries
    // to read it.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return KRV_PROFILE_IMPORT_INVALID;
    // The limit itself is allowed: a file of exactly kProfileFileMax bytes passes, one byte more
    // does not.
    if (st.st_size > kProfileFileMax) return KRV_PROFILE_IMPORT_SIZE;
    return 1;
}

// Has the service draw the draft with the current framing into a buffer, checks the result and
// uploads it as one texture holding all frames in a grid. Any failure returns early and leaves the
// previous preview in place.
void RenderPreview() {
    u8 *buf = static_cast<u8 *>(malloc(kProfilePreviewBytes));
    ProfileMedia m{};
    m.columns = 1;
    if (!buf ||
        !sSvc->draftPreview(buf, &m.width, &m.height, &m.count, &m.columns, m.delays, sCrop.x, sCrop.y, sCrop.zoom)) {
        free(buf);
        return;
    }
    m.rgba = buf;
    // This is the capacity of the buffer, not the size of the picture, so the check below can
    // compare the reported dimensions with the memory really there.
    m.bytes = kProfilePreviewBytes;
    if (const char *why = Ui_PictureProblem(m)) {
        Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "qor: overlay: crop preview left out: %s\n", why);
        free(buf);
        return;
    }
    // Rounds up so that a partly filled last row still counts: 10 frames in 4 columns give (10 + 4
    // - 1) / 4 = 3 rows.
    const int rows = (m.count + m.columns - 1) / m.columns;
    // After this call buf belongs to makeTexture, which is why the failure return below does not
    // free it.
    const u64 tex = Ui_N().makeTexture(buf, m.columns * m.width, rows * m.height);  // takes the buffer
    if (!tex) return;
    // The old texture goes only once the new one exists, so a failed upload does not blank the
    // preview.
    FreePreview();
    ProfileTexture &p = sCrop.preview;
    p.texture = tex;
    p.used = 0;
    p.width = m.width, p.height = m.height, p.count = m.count, p.columns = m.columns;
    memcpy(p.delays, m.delays, sizeof p.delays);
}

// Draws the style controls, the pictures, the preview and the footer for one frame. Edits go
// straight into sDraft; nothing is sent until the save button is pressed. open is only ever
// cleared here, by the back button.
void EditorBody(const char *name, float u, bool &open, int status) {
    const bool saving = status == KRV_CARD_SAVING;
    const float availW = ImGui::GetContentRegionAvail().x;
    // Two columns from 680 units of free width: at u = 1.25 that is 850 pixels. Below that the
    // preview goes under the controls in a single column.
    const bool two = availW >= kTwoColumnsFrom * u;
    const float bodyTop = ImGui::GetCursorScreenPos().y;
    bool table;
    if (two) {
        table = ImGui::BeginTable("##profile-layout", 2, ImGuiTableFlags_SizingStretchProp);
        if (table) {
            ImGui::TableSetupColumn("##style", ImGuiTableColumnFlags_WidthStretch, 1.05f);
            ImGui::TableSetupColumn("##preview", ImGuiTableColumnFlags_WidthStretch, 0.95f);
        }
    } else {
        table = ImGui::BeginTable("##profile-layout", 1, ImGuiTableFlags_SizingStretchProp);
    }
    if (table) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        Heading(Label("Apariencia", "Aparência", "Appearance"));
        // Name and banner colours.
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(Label("Color del nombre", "Cor do nome", "Name color"));
        ImGui::SameLine(kRowLabel * u);
        ImGui::SetNextItemWidth(-FLT_MIN);
        unsigned rgb = sDraft.nameRgb;
        // The control shows the colour the card really uses, which may not be nameRgb. The custom
        // colour and its flag are set only after an actual edit, so merely drawing the editor does
        // not turn a default into a custom colour.
        if (Ui_ProfileColorEdit("##name-rgb", Ui_NameInk(sDraft), rgb)) sDraft.nameRgb = rgb, sDraft.hasNameRgb = 1;
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(Label("Color del banner", "Cor do banner", "Banner color"));
        ImGui::SameLine(kRowLabel * u);
        ImGui::SetNextItemWidth(-FLT_MIN);
        rgb = sDraft.bannerRgb;
        if (Ui_ProfileColorEdit("##banner-rgb", Ui_BannerInk(sDraft), rgb))
            sDraft.bannerRgb = rgb, sDraft.hasBannerRgb = 1;
        // Palette.
        static const char *const kNames[kPalette][3] = {
            {"Rojo", "Vermelho", "Red"}, {"Azul", "Azul", "Blue"},          {"Morado", "Roxo", "Purple"},
            {"Verde", "Verde", "Green"}, {"Gris", "Cinza", "Gray"},         {"Negro", "Preto", "Black"},
            {"Cian", "Ciano", "Cyan"},   {"Amarillo", "Amarelo", "Yellow"},
        };
        for (int i = 0; i < kPalette; i++) {
            if (i) ImGui::SameLine(0, kSwatchGap * u);
            const char *label = Label(kNames[i][0], kNames[i][1], kNames[i][2]);
            char id[32];
            // ImGui shows no text after ## but hashes it into the id, so the index keeps the
            // swatches apart whatever their labels. The buffer is reused below for the test id,
            // after ColorButton has finished with it.
            snprintf(id, sizeof id, "%s##swatch%d", label, i);
            const bool clicked = ImGui::ColorButton(id, ImGui::ColorConvertU32ToFloat4(PaletteInk(i)),
                                                    ImGuiColorEditFlags_NoTooltip, ImVec2(kSwatch * u, kSwatch * u));
            ImGui::SetItemTooltip("%s", label);
            snprintf(id, sizeof id, "swatch:%d", i);
            // Choosing a swatch drops the custom banner colour, which would otherwise keep
            // overriding the palette. bannerRgb keeps its value but no longer counts.
            if (Hit(clicked, id)) sDraft.background = i, sDraft.hasBannerRgb = 0;
            // The ring marks the palette entry in use; with a custom banner colour no swatch is
            // ringed.
            if (!sDraft.hasBannerRgb && sDraft.background == i)
                ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                    IM_COL32(255, 218, 111, 255), 3 * u, 0, 2 * u);
        }
        // Decoration.
        static const char *const kDecor[kDecorations][3] = {
            {"Ninguna", "Nenhuma", "None"},
            {"Diamante", "Diamante", "Diamond"},
            {"Halo", "Halo", "Halo"},
            {"Triángulo", "Triângulo", "Triangle"},
            {"Cápsula", "Cápsula", "Capsule"},
            {"Estrella", "Estrela", "Star"},
            {"Medallón", "Medalhão", "Medallion"},
        };
        const char *decor[kDecorations];
        for (int i = 0; i < kDecorations; i++) decor[i] = Label(kDecor[i][0], kDecor[i][1], kDecor[i][2]);
        // The value comes from the loaded card and is used as an index into decor, so it is forced
        // into 0 to 6 first; a 9 would become 6.
        sDraft.decoration = std::clamp(sDraft.decoration, 0, kDecorations - 1);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(Label("Decoración", "Decoração", "Decoration"));
        ImGui::SameLine(kRowLabel * u);
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::Combo("##decoration", &sDraft.decoration, decor, kDecorations);
        // Pictures.
        ImGui::Spacing();
        Heading(Label("Imágenes", "Imagens", "Images"));
        const int picker = sPicker.load();
        ImGui::BeginDisabled(picker == kPickerBusy || saving);
        // An animated photo takes precedence over the still one when deciding whether there is a
        // photo to remove.
        Ui_ProfileMediaControl(kKindAvatarAuto, Label("Foto de perfil", "Foto de perfil", "Profile photo"),
                               sDraft.motion[0] ? sDraft.motion : sDraft.avatar, false, u);
        Ui_ProfileRosterPicker(u);
        Ui_ProfileMediaControl(kKindBanner, Label("Banner personalizado", "Banner personalizado", "Custom banner"),
                               sDraft.banner, false, u);
        Ui_ProfileMediaControl(kKindBannerMotion, Label("Banner animado", "Banner animado", "Animated banner"),
                               sDraft.bannerMotion, true, u);
        ImGui::EndDisabled();
        // Read again because the controls above may just have changed it: starting an upload
        // clears an old error, and a failed roster choice sets one, both in this same frame.
        const int after = sPicker.load();
        if (after == kPickerTooLarge)
            Say(Label("El archivo supera el límite de 10 MB.", "O arquivo ultrapassa o limite de 10 MB.",
                      "The file exceeds the 10 MB limit."),
                true);
        else if (after == kPickerInvalid)
            Say(Label("No se pudo importar la imagen. Revisa el formato y las dimensiones.",
                      "Não foi possível importar a imagem. Confira o formato e as dimensões.",
                      "Could not import the image. Check its format and dimensions."),
                true);
        // Preview.
        if (two) ImGui::TableNextColumn();
        else ImGui::Spacing();
        Heading(Label("Vista previa", "Prévia", "Preview"));
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float w = ImGui::GetContentRegionAvail().x;
        // Shows the draft rather than the loaded card, so unsaved edits are visible at once. It
        // draws directly into the draw list, so the Dummy below has to reserve the space in the
        // layout.
        Ui_PlayerCard(ImGui::GetWindowDrawList(), at, w, kCardH * u, name, sDraft);
        ImGui::Dummy(ImVec2(w, kCardH * u));
        ImGui::EndTable();
        // Keeps the footer at least 345 units below the top of the body in the two-column layout:
        // at u = 1 and bodyTop = 100 it starts no higher than 445.
        if (two && ImGui::GetCursorScreenPos().y < bodyTop + kBodyMin * u)
            ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, bodyTop + kBodyMin * u));
    }
    // Footer.
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    if (Hit(ImGui::Button(Label("Volver", "Voltar", "Back"), ImVec2(kBackW * u, 0)), "back")) open = false;
    ImGui::SameLine();
    const char *save = Label("Guardar cambios", "Salvar alterações", "Save changes");
    const float saveW = ImGui::CalcTextSize(save).x + kSaveExtra * u;
    // Pushes the button to the right edge by the space left over. When the row is too narrow the
    // shift is 0, so the button never moves back over the other one.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - saveW));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.17f, 0.10f, 0.05f, 1));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.95f, 0.72f, 0.26f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1.0f, 0.86f, 0.46f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.90f, 0.62f, 0.18f, 1));
    // Read after the picture controls, so an upload started in this frame already blocks saving.
    const bool off = sPicker.load() == kPickerBusy || saving;
    ImGui::BeginDisabled(off);
    // Disabling stops real clicks only; a test click passes through Hit regardless, so off is
    // checked here as well. Passing a card asks for a save, while a null pointer elsewhere asks
    // for a load.
    if (Hit(ImGui::Button(save, ImVec2(saveW, 0)), "save") && !off) sSvc->cardRequest(&sDraft);
    ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
}

}  // namespace

int Ui_ProfilePicker() { return sPicker.load(); }

// Draws the editor's content for one frame. An open crop replaces everything else; otherwise the
// card's status decides between a message alone and the full editor. Saving and a failed save keep
// the editor up, so the draft survives and can be sent again.
void Ui_ProfileCardEditor(const char *name, float u, bool &open) {
    sMessage = "";
    if (sPicker.load() == kPickerCrop) {
        Ui_ProfileCropEditor(u);
        return;
    }
    KrvProfileCard card{};
    int status = sSvc->cardView(&card);
    // Nothing has been requested yet: start the load and show the loading text in this frame
    // already.
    if (status == KRV_CARD_EMPTY) {
        sSvc->cardRequest(nullptr);
        status = KRV_CARD_LOADING;
    }
    switch (status) {
    case KRV_CARD_LOADING: Say(Label("Cargando perfil…", "Carregando perfil…", "Loading profile…"), false); return;
    case KRV_CARD_READY:
        // Only the first ready frame after opening copies the whole card; later frames must leave
        // the player's edits alone.
        if (sReloadAppearance) {
            sDraft = card;
            sReloadAppearance = false;
        }
        break;
    case KRV_CARD_SAVING: Say(Label("Guardando perfil…", "Salvando perfil…", "Saving profile…"), false); break;
    case KRV_CARD_SAVE_FAILED: {
        char why[kErrorText] = {};
        // Without an error code the text stays empty and falls through to the general message. The
        // terminator is forced afterwards in case the service filled the buffer to its end.
        if (!sSvc->cardError(why, sizeof why)) why[0] = 0;
        why[sizeof why - 1] = 0;
        if (strcmp(why, "RATE_LIMITED") == 0)
            Say(Label("Espera unos segundos y vuelve a intentar.", "Aguarde alguns segundos e tente novamente.",
                      "Please wait a few seconds and retry."),
                true);
        else if (strcmp(why, "TIMEOUT") == 0)
            Say(Label("El servidor no confirmó el guardado. Vuelve a intentar.",
                      "O servidor não confirmou que salvou. Tente novamente.",
                      "The server did not confirm the save. Try again."),
                true);
        else
            Say(Label("No se pudo guardar el perfil. Vuelve a intentar.",
                      "Não foi possível salvar o perfil. Tente novamente.",
                      "The profile could not be saved. Try again."),
                true);
        break;
    }
    case KRV_CARD_FAILED:
    default:
        Say(Label("Perfil no disponible", "Perfil indisponível", "Profile unavailable"), false);
        if (Hit(ImGui::Button(Label("Reintentar", "Tentar novamente", "Try again")), "retry"))
            sSvc->cardRequest(nullptr);
        return;
    }
    // Reached only by the statuses that show the editor. Copying just the ids lets a newly saved
    // picture appear without touching unsaved colours or the decoration.
    CopyId(sDraft.avatar, card.avatar);
    CopyId(sDraft.motion, card.motion);
    CopyId(sDraft.banner, card.banner);
    CopyId(sDraft.bannerMotion, card.bannerMotion);
    EditorBody(name ? name : "", u, open, status);
}

// One row of label, upload button and, when id is not empty, a remove button. The id serves only
// to tell whether a picture exists.
void Ui_ProfileMediaControl(const char *kind, const char *label, const char *id, bool animated, float u) {
    // The rows repeat the same button texts, so the kind is pushed to keep their ImGui ids
    // distinct.
    ImGui::PushID(kind);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(kRowLabel * u);
    const bool has = id && id[0];
    const char *upload = Label("Subir", "Enviar", "Upload");
    const char *text = AvatarKind(kind) || !has ? upload : Label("Cambiar", "Alterar", "Change");
    char hit[48];
    snprintf(hit, sizeof hit, "upload:%s", kind);
    // Hit comes first, so a test click is used up even when a busy state then refuses it.
    if (Hit(ImGui::Button(text, ImVec2(88 * u, 0)), hit) && sPicker.load() != kPickerBusy) {
        sRosterCrop = false;
        // Must come before the dialog opens: its answer can arrive on another thread and sets the
        // state itself, and a later write of busy would erase that answer and lock the controls.
        // The state stays busy for as long as the dialog is open.
        sPicker.exchange(kPickerBusy);
        const SDL_DialogFileFilter &f = AvatarKind(kind) ? kFilterAvatar[0]
                                        : animated       ? kFilterAnimated[0]
                                                         : kFilterStill[0];
        sSvc->openDialog(KindOf(kind), f.name, f.pattern);
    }
    if (has) {
        ImGui::SameLine();
        snprintf(hit, sizeof hit, "remove:%s", kind);
        // A null path asks the service to remove the picture. avatar_auto is used for choosing a
        // file only, so removal names avatar instead.
        if (Hit(ImGui::Button(Label("Quitar", "Remover", "Remove")), hit))
            sSvc->mediaSave(AvatarKind(kind) ? kKindAvatar : KindOf(kind), nullptr);
    }
    ImGui::PopID();
}

// The dialog's answer, which SDL may deliver on another thread, so it touches nothing but the
// atomic state and its own job. On success the state stays busy until the worker ends.
void Ui_ProfileMediaSelected(void *kind, const char *const *files, int) {
    // SDL reports an error with a null list and a cancelled dialog with an empty one; only the
    // first is shown to the player as a failure.
    if (!files) {
        sPicker.exchange(kPickerInvalid);
        return;
    }
    if (!files[0]) {
        sPicker.exchange(kPickerIdle);
        return;
    }
    const char *k = KindOf(kind);
    // The path is copied because SDL's list is valid only during this callback.
    ProfileImport *job = k ? new (std::nothrow) ProfileImport{k, strdup(files[0])} : nullptr;
    if (!job || !job->path || !sSvc->startThread(Ui_ProfileDecodeSelected, "Profile image import", job)) {
        // No thread took over the job, so it is released here. job itself may be null, and so may
        // its path; free and delete both accept that.
        if (job) free(job->path);
        delete job;
        sPicker.exchange(kPickerInvalid);
    }
}

// Worker body that owns its job. It checks the file before decoding it into the draft, and both
// steps use a value above 0 for success.
int Ui_ProfileDecodeSelected(void *data) {
    ProfileImport *job = static_cast<ProfileImport *>(data);
    int status = CheckChosenFile(job->path);
    if (status > 0) status = sSvc->draftFile(job->kind, job->path);
    free(job->path);
    delete job;
    if (status > 0) {
        // The order matters: once the presenting thread sees kPickerCrop it must also see the new
        // sequence, or it would open the crop with the old framing and preview.
        sCropSequence.fetch_add(1);
        sPicker.exchange(kPickerCrop);
    } else {
        // Only the two known failures have their own message; anything else is an invalid picture.
        sPicker.exchange(status == KRV_PROFILE_IMPORT_SIZE ? kPickerTooLarge : kPickerInvalid);
    }
    return 0;
}

int Ui_ProfileUploadCrop(void *data) {
    const ProfileCropUpload *job = static_cast<const ProfileCropUpload *>(data);
    const int ok = sSvc->draftUpload(job->x, job->y, job->zoom);
    delete job;
    // The draft is cleared before the state leaves busy, because from then on the presenting
    // thread may use it. A failed upload loses the draft too, so the state becomes invalid instead
    // of returning to the crop.
    sSvc->draftReset();
    sPicker.exchange(ok ? kPickerIdle : kPickerInvalid);
    return 0;
}

void Ui_ProfileRosterPicker(float u) {
    if (Hit(ImGui::Button(Label("Elegir personaje de KRV", "Escolher personagem do KRV", "Choose KRV character")),
            "roster")) {
        // The list is rebuilt each time the popup is opened, with an empty search.
        sRosterFilter.Clear();
        sRosterCount = 0;
        for (int c = 0; c < kRosterMax; c++) {
            // The entry is filled in place but kept only when the count rises, so an id without a
            // name leaves its slot to the next one.
            RosterEntry &e = sRoster[sRosterCount];
            if (!sSvc->rosterName(c, e.name, sizeof e.name) || !e.name[0]) continue;
            e.name[sizeof e.name - 1] = 0;
            e.id = c;
            sRosterCount++;
        }
        // Orders names without regard to case. Two ended names compare as not less, as sorting
        // requires, and the stable sort then keeps them in id order. "Ana" comes before "anab"
        // because its terminator is less than 'b'. The cast is needed as tolower is undefined for
        // negative values.
        std::stable_sort(sRoster, sRoster + sRosterCount, [](const RosterEntry &a, const RosterEntry &b) {
            for (size_t i = 0;; i++) {
                const int x = tolower(static_cast<unsigned char>(a.name[i]));
                const int y = tolower(static_cast<unsigned char>(b.name[i]));
                if (x != y || !x) return x < y;
            }
        });
        ImGui::OpenPopup("##krv-roster-photo");
    }
    ImGui::SetNextWindowSize(ImVec2(kRosterPopupW * u, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopup("##krv-roster-photo")) return;
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The field writes straight into the filter's buffer; Build must then split the text again, or
    // PassFilter would go on using the old search.
    if (ImGui::InputTextWithHint("##search", Label("Buscar", "Buscar", "Search"), sRosterFilter.InputBuf,
                                 IM_ARRAYSIZE(sRosterFilter.InputBuf)))
        sRosterFilter.Build();
    if (sRosterCount == 0)
        ImGui::TextWrapped(
            "%s", Label("No se pudieron cargar los nombres de los personajes.",
                        "Não foi possível carregar os nomes dos personagens.", "Character names are unavailable."));
    ImGui::BeginChild("##characters", ImVec2(0, kRosterListH * u));
    // The choice is only noted inside the loop and acted on after EndChild, so ImGui's begin and
    // end calls stay paired.
    int chosen = -1;
    for (int i = 0; i < sRosterCount; i++) {
        const RosterEntry &e = sRoster[i];
        if (!sRosterFilter.PassFilter(e.name)) continue;
        // Pushed because two characters may share a name, which would give their rows the same
        // ImGui id.
        ImGui::PushID(e.id);
        char hit[24];
        snprintf(hit, sizeof hit, "roster:%d", e.id);
        if (Hit(ImGui::Selectable(e.name), hit)) chosen = e.id;
        ImGui::PopID();
    }
    ImGui::EndChild();
    // The draft is this thread's only while no worker holds it.
    if (chosen >= 0 && sPicker.load() != kPickerBusy) {
        // Set before the sequence rises, since the crop editor reads it when it restarts the
        // framing. This draft is made right here on the presenting thread, without a worker.
        sRosterCrop = true;
        if (sSvc->draftRoster(chosen)) {
            sCropSequence.fetch_add(1);
            sPicker.exchange(kPickerCrop);
        } else {
            sPicker.exchange(kPickerInvalid);
        }
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Draws the framing controls and the preview, then cancel and apply. Runs only in kPickerCrop,
// when no worker holds the draft, so this thread may render from it and reset it.
void Ui_ProfileCropEditor(float u) {
    const unsigned seq = sCropSequence.load();
    // A new draft: drop the old picture's preview, which also forces a render below, and restore
    // the starting frame.
    if (seq != sCrop.sequence) {
        sCrop.sequence = seq;
        FreePreview();
        sCrop.x = 0.5f;
        sCrop.y = sRosterCrop ? kCropRosterY : 0.5f;
        sCrop.zoom = sRosterCrop ? kCropRosterZoom : 1;
        sCrop.dragged = false;
    }
    ImGui::TextUnformatted(Label("Encuadra tu imagen", "Enquadre sua imagem", "Frame your image"));
    ImGui::TextDisabled(
        "%s", Label("Arrastra la vista previa para mover la imagen.", "Arraste a prévia para reposicionar a imagem.",
                    "Drag the preview to reposition it."));
    // ImGui puts a slider's label to its right, so part of the width is left free: with 400 pixels
    // and u = 1 the slider takes 272, not 320.
    const float sliderW = std::min(kSliderW * u, kSliderShare * ImGui::GetContentRegionAvail().x);
    bool changed = false;
    ImGui::SetNextItemWidth(sliderW);
    changed |= ImGui::SliderFloat("Zoom", &sCrop.zoom, kZoomMin, kZoomMax, "%.2fx");
    ImGui::SetNextItemWidth(sliderW);
    changed |= ImGui::SliderFloat("Horizontal", &sCrop.x, 0, 1, "%.2f");
    ImGui::SetNextItemWidth(sliderW);
    changed |= ImGui::SliderFloat("Vertical", &sCrop.y, 0, 1, "%.2f");
    // ImGui lets the player type a value into a slider, even one outside its range, so the results
    // are clamped again before rendering.
    sCrop.zoom = std::clamp(sCrop.zoom, kZoomMin, kZoomMax);
    sCrop.x = std::clamp(sCrop.x, 0.0f, 1.0f), sCrop.y = std::clamp(sCrop.y, 0.0f, 1.0f);
    // Renders only when something changed. dragged still holds the previous frame's drag here, so
    // a dragged picture follows one frame behind.
    if (!sCrop.preview.texture || sCrop.dragged || changed) RenderPreview();
    bool dragging = false;
    sCrop.shownW = sCrop.shownH = 0;
    const ProfileTexture &p = sCrop.preview;
    if (p.texture && p.width > 0 && p.height > 0) {
        // Wide pictures get 340 units and square or tall ones 150, limited by the free width. At u
        // = 1 a 600 by 200 picture is shown 340 wide and about 113 high.
        const float w =
            std::min(p.width > p.height ? kPreviewWide * u : kPreviewNarrow * u, ImGui::GetContentRegionAvail().x);
        const float h = w * static_cast<float>(p.height) / static_cast<float>(p.width);
        sCrop.shownW = w, sCrop.shownH = h;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The image is only painted, so this invisible item is what catches the mouse. ImGui does
        // not accept a zero size, hence the minimum of 1.
        ImGui::InvisibleButton("##drag-photo", ImVec2(std::max(w, 1.0f), std::max(h, 1.0f)));
        Ui_ProfileImage(ImGui::GetWindowDrawList(), p, at, ImVec2(at.x + w, at.y + h), 0, IM_COL32_WHITE);
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && w > 0 && h > 0) {
            const ImVec2 d = ImGui::GetIO().MouseDelta;
            // Moving the picture right moves the crop left, so the delta is subtracted, as a share
            // of the shown size: 34 pixels on a 340 wide preview take x from 0.5 to 0.4.
            sCrop.x = std::clamp(sCrop.x - d.x / w, 0.0f, 1.0f);
            sCrop.y = std::clamp(sCrop.y - d.y / h, 0.0f, 1.0f);
            dragging = true;
        }
    }
    sCrop.dragged = dragging;
    if (Hit(ImGui::Button(Label("Cancelar", "Cancelar", "Cancel")), "cancel")) {
        sPicker.exchange(kPickerIdle);
        sSvc->draftReset();
        sRosterCrop = false;
        return;
    }
    ImGui::SameLine();
    if (Hit(ImGui::Button(Label("Aplicar imagen", "Aplicar imagem", "Apply image")), "apply")) {
        // Set before the worker starts, because the worker ends by writing the final state;
        // setting busy afterwards could overwrite it. From here on the draft belongs to the
        // worker.
        sPicker.exchange(kPickerBusy);
        ProfileCropUpload *job = new (std::nothrow) ProfileCropUpload{sCrop.x, sCrop.y, sCrop.zoom};
        if (job && sSvc->startThread(Ui_ProfileUploadCrop, "Profile image upload", job)) {
            sRosterCrop = false;
            return;
        }
        // Reached when the allocation or the thread failed. The draft is untouched, so the state
        // returns to the crop and the player can apply again.
        delete job;
        sPicker.exchange(kPickerCrop);
    }
}

// Converts between two byte orders: ink has red in its low byte, rgb has it in the high one. Ink
// 0xFF3264C8 is red 200, green 100, blue 50 and comes back as 0xC86432. Without an edit rgb is
// left as it was.
bool Ui_ProfileColorEdit(const char *id, ImU32 ink, unsigned &rgb) {
    float c[3] = {static_cast<float>(ink & 255) / 255, static_cast<float>((ink >> 8) & 255) / 255,
                  static_cast<float>((ink >> 16) & 255) / 255};
    const ImGuiColorEditFlags f = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_DisplayRGB |
                                  ImGuiColorEditFlags_InputRGB | ImGuiColorEditFlags_Uint8;
    if (!ImGui::ColorEdit3(id, c, f)) return false;
    // Rounds instead of truncating, so that a byte divided by 255 and multiplied back does not
    // drop by one through float error.
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    rgb = byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
    return true;
}

// Draws the whole window for one frame: scale, style, panel, title and close button, with
// Ui_ProfileCardEditor as the content. Closing is collected in open and carried out once at the
// end.
void Ui_ProfileEditorWindow() {
    UiState &ui = Ui_S();
    // Drawn in frame 10 and now in 11, the window has stayed open; in 13 it was away and counts as
    // opened again, so the card is requested and the appearance refilled.
    if (sWindowFrame == 0 || sWindowFrame + 1 != ui.frame) {
        sReloadAppearance = true;
        sSvc->cardRequest(nullptr);
    }
    sWindowFrame = ui.frame;
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    // A 1050 by 640 display gives scale 1. At 1920 by 1080 the smaller ratio is 1.6875, which is
    // capped at 1.37, so the window is about 1082 by 675.
    const float k = std::max(0.64f, std::min(1.37f, std::min(d.x / 1050, d.y / 640)));
    const ImVec2 size(std::min(d.x - 20, 790 * k), std::min(d.y - 22, 493 * k));
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), d, IM_COL32(6, 25, 33, 55));
    ImGui::SetNextWindowPos(ImVec2(d.x * 0.5f, d.y * 0.46f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(22 * k, 18 * k));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10 * k, 6 * k));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4 * k);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(9 * k, 7 * k));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8 * k, 3 * k));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.94f, 0.97f, 0.95f, 1));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.16f, 0.37f, 0.46f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.23f, 0.56f, 0.57f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.20f, 0.46f, 0.48f, 1));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.10f, 0.24f, 0.33f, 1));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0.18f, 0.41f, 0.49f, 1));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ImVec4(0.06f, 0.20f, 0.27f, 1));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;
    bool open = true;
    if (ImGui::Begin("##MKOProfileCard", nullptr, flags)) {
        ImDrawList *dl = ImGui::GetWindowDrawList();
        const ImVec2 p = ImGui::GetWindowPos();
        // The window has no background of its own, so the panel is painted first and the content
        // lands on top of it.
        Ui_MkoPanel(dl, p, ImVec2(p.x + size.x, p.y + size.y), k);
        // Leaves exactly the room for the close button, 41 units wide, and the 9 units of item
        // spacing before it.
        const float headW = ImGui::GetContentRegionAvail().x - 50 * k;
        Ui_Heading(dl, ImGui::GetCursorScreenPos(), headW, 44 * k,
                   Label("Tarjeta de perfil", "Cartão de perfil", "Profile card"));
        ImGui::Dummy(ImVec2(headW, 44 * k));
        ImGui::SameLine();
        if (Hit(ImGui::Button("\xC3\x97##close-profile", ImVec2(41 * k, 44 * k)), "close")) open = false;
        char name[32] = {};
        const UiNeighbours &n = Ui_N();
        if (!n.netName(n.netMe(), name, sizeof name)) name[0] = 0;
        Ui_ProfileCardEditor(name, k, open);
    }
    // End belongs outside the condition: ImGui requires it even when Begin returns false. The pop
    // counts below must match the seven colours and five variables pushed above.
    ImGui::End();
    ImGui::PopStyleColor(7);
    ImGui::PopStyleVar(5);
    if (Ui_PadPressed(ImGuiKey_GamepadFaceRight)) open = false;
    if (!open) {
        // Zero makes the next drawing count as a fresh opening even if it comes in the very next
        // frame, so discarded edits do not return.
        sWindowFrame = 0;
        if (ui.open) Ui_SetOpen(false);
    }
}

// A null table restores the real services.
void Ui_SetProfileServicesForTest(const UiProfileServices *s) { sSvc = s ? s : &kReal; }

void Ui_ProfileEditorResetForTest() {
    sPicker.store(kPickerIdle);
    sCropSequence.store(0);
    sDraft = KrvProfileCard{};
    sReloadAppearance = true;
    sRosterCrop = false;
    // Must precede the new Crop below, which would otherwise discard the texture handle without
    // freeing it. The services table is not reset here.
    FreePreview();
    sCrop = Crop{};
    sRosterCount = 0;
    sRosterFilter.Clear();
    sWindowFrame = 0;
    sMessage = "";
    sClick[0] = 0;
}

// Replaces a click still pending; ids longer than 63 characters are cut and would then not match.
void Ui_ProfileClickForTest(const char *id) { snprintf(sClick, sizeof sClick, "%s", id); }

// Filled by position, so the order has to follow the fields of UiProfileEditorView.
UiProfileEditorView Ui_ProfileEditorForTest() {
    return {sPicker.load(), sCrop.x, sCrop.y, sCrop.zoom, sCrop.shownW, sCrop.shownH, sMessage, sDraft};
}
