// The setup window: SDL GPU (else OpenGL 3.3, else 3.0), the UI library's set-up, the frame
// loop with speech, dropped files, the file dialog hand-over and install polling, the shared
// widgets, screenshots and the shutdown.
#include "launcher/setup_window.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlgpu3.h>
#include <imgui_internal.h>
#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "launcher/installed.h"
#include "launcher/setup_ui.h"
#include "port/a11y/a11y_game.h"
#include "port/a11y/speech.h"
#include "port/a11y/ui_a11y.h"
#include "port/core/env.h"

namespace setup {
namespace {
// SetupWindow_Open loads the first of these that exists, so the order is the preference. When none
// exists no font is added, and ImGui uses its built-in one.
const char *const kFonts[] = {"/usr/share/fonts/TTF/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/noto/NotoSans-Regular.ttf",
                              "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                              "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",
                              "C:\\Windows\\Fonts\\segoeui.ttf",
                              "/System/Library/Fonts/Supplemental/Arial.ttf",
                              "/System/Library/Fonts/Geneva.ttf"};
// SetStyle and big_button repeat this orange as literal numbers, so a change of accent has to be
// made there too.
const ImVec4 kAccent(0.96f, 0.55f, 0.13f, 1.0f);
const ImVec4 kDimColour(0.60f, 0.63f, 0.70f, 1.0f);

// Process lifetime: the window and its back end, made by SetupWindow_Open, freed by Close.
SDL_Window *sWindow;
// Exactly one back end is live while the window is open: this device with sUseGl false, or sGl
// with sUseGl true. Drawing and shutdown choose their calls by that flag.
SDL_GPUDevice *sDevice;
SDL_GLContext sGl;
bool sUseGl;
// Read from the claimed window. ImGui's pipeline is built for this format, so GpuShot's texture
// has to use it as well.
SDL_GPUTextureFormat sSwapFormat = SDL_GPU_TEXTUREFORMAT_INVALID;

// The open-file dialog's answer, handed over from the platform's dialog thread.
std::mutex sDialogLock;
std::string sDialogResult;  // guarded by sDialogLock
bool sDialogReady;          // guarded by sDialogLock

// Screenshots of scripted runs.
int sFrame;
// Numbers GpuShot's files and tells Present whether a shot has been attempted.
int sShotCount;
// ShotKey is never negative, so -1 makes the first eligible frame count as a change.
int sShotKey = -1;

// These entry points are filled by CreateWindow on the OpenGL path only, after a context is
// current.
void (*pReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
void (*pPixelStorei)(GLenum, GLint);
void (*pViewport)(GLint, GLint, GLsizei, GLsizei);
void (*pClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
void (*pClear)(GLbitfield);

std::string BaseName(const std::string &path) {
    // Both separators are accepted, and the later one wins when both occur: in "C:\isos/a.bin"
    // they are at 2 and 7, so the name starts at 8 and is "a.bin". A path with neither comes back
    // whole.
    size_t a = path.rfind('/'), b = path.rfind('\\');
    size_t cut = a == std::string::npos ? b : b == std::string::npos ? a : (a > b ? a : b);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void SDLCALL dialog_done(void *, const char *const *files, int) {
    // SDL passes a null list after an error and an empty list after a cancel; both leave an
    // earlier answer as it was.
    if (!files || !files[0]) return;
    // Only the two guarded variables are written here. The ui record belongs to the main thread,
    // so SetupWindow_Frame copies the path into it.
    std::lock_guard<std::mutex> hold(sDialogLock);
    sDialogResult = files[0];
    sDialogReady = true;
}

void DropFile(const char *path) {
    if (ui.page != kPagePick || !path) return;
    std::string dropped = path;
    // The first file fills the main slot, and a different one goes to the European slot once the
    // main path exists. A main path that does not exist is replaced, and dropping the same file
    // again just rewrites it.
    if (file_exists(ui.iso) && dropped != ui.iso) {
        // A path longer than the array is cut to 1023 bytes and still ends in a zero.
        snprintf(ui.isoEu, sizeof ui.isoEu, "%s", path);
        news("European disc image: " + BaseName(dropped));
    } else {
        snprintf(ui.iso, sizeof ui.iso, "%s", path);
        news("Disc image: " + BaseName(dropped));
    }
}

bool WritePpm(const std::string &path, int w, int h, const std::vector<unsigned char> &rgb) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // The binary PPM header gives width, height and the highest channel value. The data must
    // follow as three bytes a pixel, top row first, so callers pass w * h * 3 bytes in that order.
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    bool ok = fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail to reach the disk only at this point.
    return fclose(f) == 0 && ok;
}

void GlShot(const char *prefix) {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(sWindow, &w, &h);
    if (w <= 0 || h <= 0 || !pReadPixels) return;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3), rows(pixels.size());
    // OpenGL pads rows to four bytes by default. A row 5 pixels wide is 15 bytes and would take
    // 16, which shifts the picture and runs past the end of the vector.
    pPixelStorei(GL_PACK_ALIGNMENT, 1);
    pReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    size_t stride = static_cast<size_t>(w) * 3;
    // OpenGL returns the bottom row first and PPM wants the top one: with h = 720, output row 0
    // comes from input row 719.
    for (int y = 0; y < h; y++) memcpy(&rows[y * stride], &pixels[(h - 1 - y) * stride], stride);
    WritePpm(std::string(prefix) + "_gl.ppm", w, h, rows);
}

// Draws the frame again into a texture of the swapchain's format and writes it as a PPM.
void GpuShot(ImDrawData *dd, Uint32 w, Uint32 h, const char *prefix) {
    // A texture cannot have a zero side. This exit leaves sShotCount alone, unlike the failures
    // further down.
    if (w == 0 || h == 0) return;
    SDL_GPUTextureCreateInfo ti = {};
    ti.type = SDL_GPU_TEXTURETYPE_2D;
    ti.format = sSwapFormat;
    ti.usage = SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    ti.width = w;
    ti.height = h;
    ti.layer_count_or_depth = 1;
    ti.num_levels = 1;
    SDL_GPUTexture *tex = SDL_CreateGPUTexture(sDevice, &ti);
    SDL_GPUTransferBufferCreateInfo bi = {};
    bi.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
    bi.size = w * h * 4;
    SDL_GPUTransferBuffer *buf = SDL_CreateGPUTransferBuffer(sDevice, &bi);
    // No command buffer is acquired unless both resources exist; the releases at the end test each
    // pointer, so a half-made pair is still freed.
    SDL_GPUCommandBuffer *cmd = tex && buf ? SDL_AcquireGPUCommandBuffer(sDevice) : nullptr;
    if (cmd) {
        // Uploads the vertex data, which needs a copy pass of its own, so it has to come before
        // the render pass begins.
        ImGui_ImplSDLGPU3_PrepareDrawData(dd, cmd);
        SDL_GPUColorTargetInfo target = {};
        target.texture = tex;
        target.clear_color = SDL_FColor{0, 0, 0, 1};
        target.load_op = SDL_GPU_LOADOP_CLEAR;
        target.store_op = SDL_GPU_STOREOP_STORE;
        SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &target, 1, nullptr);
        ImGui_ImplSDLGPU3_RenderDrawData(dd, cmd, pass);
        SDL_EndGPURenderPass(pass);
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTextureRegion region = {};
        region.texture = tex;
        region.w = w;
        region.h = h;
        region.d = 1;
        SDL_GPUTextureTransferInfo dst = {};
        dst.transfer_buffer = buf;
        SDL_DownloadFromGPUTexture(copy, &region, &dst);
        SDL_EndGPUCopyPass(copy);
        // The download only happens when the GPU runs the commands. Mapping the buffer before the
        // fence is signalled would read pixels that are not there yet.
        SDL_GPUFence *fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
        if (fence) {
            SDL_WaitForGPUFences(sDevice, true, &fence, 1);
            SDL_ReleaseGPUFence(sDevice, fence);
            if (const unsigned char *px =
                    static_cast<const unsigned char *>(SDL_MapGPUTransferBuffer(sDevice, buf, false))) {
                // In the two B8G8R8A8 formats blue comes first, so bytes 10, 20, 30, 255 become
                // red 30, green 20, blue 10; other formats are read in stored order. Alpha is
                // dropped either way.
                bool bgr = sSwapFormat == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM ||
                           sSwapFormat == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM_SRGB;
                std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
                for (size_t i = 0; i < static_cast<size_t>(w) * h; i++) {
                    rgb[i * 3 + 0] = px[i * 4 + (bgr ? 2 : 0)];
                    rgb[i * 3 + 1] = px[i * 4 + 1];
                    rgb[i * 3 + 2] = px[i * 4 + (bgr ? 0 : 2)];
                }
                SDL_UnmapGPUTransferBuffer(sDevice, buf);
                char name[32];
                snprintf(name, sizeof name, "_%d.ppm", sShotCount);
                WritePpm(std::string(prefix) + name, static_cast<int>(w), static_cast<int>(h), rgb);
            }
        }
    }
    // Counts failed attempts as well, so a scripted run that waits for a first shot does not wait
    // forever.
    sShotCount++;
    if (buf) SDL_ReleaseGPUTransferBuffer(sDevice, buf);
    if (tex) SDL_ReleaseGPUTexture(sDevice, tex);
}

SDL_WindowFlags WindowFlags(SDL_WindowFlags extra) {
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY | extra;
    // Scripted runs keep the window hidden; Present then takes the size from the window if the
    // swapchain reports none.
    if (Port_EnvOn(Sw::RenderTest)) flags |= SDL_WINDOW_HIDDEN;
    return flags;
}

bool WantGl() {
    const char *api = Port_GetEnv(Sw::GpuApi);
    return api && (strcmp(api, "gl") == 0 || strcmp(api, "opengl") == 0);
}

// SDL GPU first; OpenGL 3.3 core, then 3.0; false with the message printed when nothing works.
bool CreateWindow(const char **glslVersion) {
    std::string gpuError;
    if (!WantGl()) {
        sWindow = SDL_CreateWindow("Zarnoth - Setup", 820, 720, WindowFlags(0));
        if (sWindow)
            sDevice = SDL_CreateGPUDevice(
                SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_DXIL | SDL_GPU_SHADERFORMAT_MSL, false, nullptr);
        // The tests run in order, so the window is claimed only when both it and the device exist,
        // and the swapchain is set up only after the claim.
        if (sWindow && sDevice && SDL_ClaimWindowForGPUDevice(sDevice, sWindow)) {
            SDL_SetGPUSwapchainParameters(sDevice, sWindow, SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                          SDL_GPU_PRESENTMODE_VSYNC);
            sSwapFormat = SDL_GetGPUSwapchainTextureFormat(sDevice, sWindow);
            return true;
        }
        // The message is fetched before the clean-up calls, which could replace it. It also marks,
        // further down, that SDL GPU was tried and failed.
        gpuError = SDL_GetError();
        if (sDevice) SDL_DestroyGPUDevice(sDevice);
        // The window cannot be reused: SDL wants the OpenGL flag when a window is created.
        if (sWindow) SDL_DestroyWindow(sWindow);
        sDevice = nullptr;
        sWindow = nullptr;
    }
    struct Attempt {
        int major, minor, profile;
        const char *glsl;
    };
    // Profiles exist from OpenGL 3.2 on, so the 3.0 attempt asks for none. Each GLSL line belongs
    // to its context version and is handed to ImGui's renderer.
    const Attempt attempts[] = {{3, 3, SDL_GL_CONTEXT_PROFILE_CORE, "#version 330"}, {3, 0, 0, "#version 130"}};
    for (const Attempt &a : attempts) {
        // SDL reads the attributes while creating the window and context, so they are set first,
        // and the reset removes what the previous attempt asked for.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        sWindow = SDL_CreateWindow("Zarnoth - Setup", 820, 720, WindowFlags(SDL_WINDOW_OPENGL));
        if (!sWindow) continue;
        sGl = SDL_GL_CreateContext(sWindow);
        if (sGl) {
            *glslVersion = a.glsl;
            break;
        }
        // The window goes with its failed context, so after the last attempt sWindow is null and
        // nothing is left to free.
        SDL_DestroyWindow(sWindow);
        sWindow = nullptr;
    }
    if (!sGl) {
        fprintf(stderr,
                "Zarnoth-setup: no window: %s%s%s\n"
                "The same setup runs without a window: Zarnoth-setup --install <disc image>\n",
                gpuError.c_str(), gpuError.empty() ? "" : "; OpenGL: ", SDL_GetError());
        return false;
    }
    if (!gpuError.empty()) fprintf(stderr, "Zarnoth-setup: %s; the window uses OpenGL\n", gpuError.c_str());
    sUseGl = true;
    // The swap interval applies to the current context, and some platforms can look up functions
    // only with one, so this precedes both.
    SDL_GL_MakeCurrent(sWindow, sGl);
    SDL_GL_SetSwapInterval(1);
    pReadPixels = reinterpret_cast<decltype(pReadPixels)>(SDL_GL_GetProcAddress("glReadPixels"));
    pPixelStorei = reinterpret_cast<decltype(pPixelStorei)>(SDL_GL_GetProcAddress("glPixelStorei"));
    pViewport = reinterpret_cast<decltype(pViewport)>(SDL_GL_GetProcAddress("glViewport"));
    pClearColor = reinterpret_cast<decltype(pClearColor)>(SDL_GL_GetProcAddress("glClearColor"));
    pClear = reinterpret_cast<decltype(pClear)>(SDL_GL_GetProcAddress("glClear"));
    return true;
}

void SetIcon() {
    if (ui.root.empty()) return;
    std::string path = ui.root + "fonts/icon_game.png";
    int w, h, n;
    // The 4 makes stb_image deliver RGBA whatever the file holds, which is what the surface's
    // format and its pitch of w * 4 expect; n receives the file's own channel count.
    unsigned char *pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!pixels) return;
    // The surface borrows the pixels without copying them, so it is destroyed before they are
    // freed.
    if (SDL_Surface *icon = SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_RGBA32, pixels, w * 4)) {
        SDL_SetWindowIcon(sWindow, icon);
        SDL_DestroySurface(icon);
    }
    stbi_image_free(pixels);
}

void SetStyle() {
    // Fills the whole colour table, so it has to come before the single colours set below or it
    // would overwrite them.
    ImGui::StyleColorsDark();
    ImGuiStyle &s = ImGui::GetStyle();
    s.WindowPadding = ImVec2(28, 22);
    s.WindowRounding = 0;
    s.WindowBorderSize = 0;
    s.FramePadding = ImVec2(12, 8);
    s.FrameRounding = 6;
    s.ItemSpacing = ImVec2(10, 10);
    s.GrabRounding = 6;
    ImVec4 *c = s.Colors;
    c[ImGuiCol_WindowBg] = ImVec4(0.025f, 0.025f, 0.025f, 1.0f);
    c[ImGuiCol_FrameBg] = ImVec4(0.15f, 0.17f, 0.23f, 1.0f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.21f, 0.24f, 0.32f, 1.0f);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.26f, 0.29f, 0.38f, 1.0f);
    c[ImGuiCol_Button] = ImVec4(0.17f, 0.20f, 0.27f, 1.0f);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.96f, 0.55f, 0.13f, 0.55f);
    c[ImGuiCol_ButtonActive] = ImVec4(0.96f, 0.55f, 0.13f, 1.0f);
    c[ImGuiCol_PlotHistogram] = ImVec4(0.96f, 0.55f, 0.13f, 1.0f);
    c[ImGuiCol_TextSelectedBg] = ImVec4(0.96f, 0.55f, 0.13f, 0.35f);
}

bool RunActive() { return ui.native || ui.proc != 0; }

int ShotKey() {
    int active = 0;
    // Counts rows that have left the waiting state: the progress page (1) with two such rows gives
    // 102. The key changes with the page or when another row starts, not when a running row
    // finishes.
    for (const StepRow &row : ui.rows) active += row.state != 0;
    return ui.page * 100 + active;
}

void build_ui() {
    static int navPage = -1;
    ImGuiIO &io = ImGui::GetIO();
    // Position and size are set again on every frame, so the page keeps filling the window while
    // it is resized.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("###setup", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    // After a page change the focused item of the old page is gone, so keyboard navigation starts
    // afresh in the window.
    if (ui.page != navPage) {
        navPage = ui.page;
        ImGui::SetWindowFocus();
        ImGui::NavInitWindow(ImGui::GetCurrentWindow(), true);
    }
    switch (ui.page) {
    case kPageProgress: page_progress(); break;
    case kPageDone: page_done(); break;
    case kPageError: page_error(); break;
    default: page_pick(); break;
    }
    ImGui::End();
}

void Present(ImDrawData *dd) {
    const char *shot = Port_GetEnv(Sw::SetupShot);
    if (sUseGl) {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(sWindow, &w, &h);
        pViewport(0, 0, w, h);
        pClearColor(0, 0, 0, 1);
        pClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(dd);
        // Taken before the swap, because the back buffer's content is undefined afterwards. This
        // path writes one picture, at frame 20.
        if (shot && sFrame == 20) GlShot(shot);
        SDL_GL_SwapWindow(sWindow);
        return;
    }
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(sDevice);
    if (!cmd) return;
    SDL_GPUTexture *swap = nullptr;
    Uint32 w = 0, h = 0;
    SDL_WaitAndAcquireGPUSwapchainTexture(cmd, sWindow, &swap, &w, &h);
    // SDL may give no texture, for instance for a minimised window. Drawing is skipped then, but
    // the acquired command buffer is still submitted.
    if (swap) {
        ImGui_ImplSDLGPU3_PrepareDrawData(dd, cmd);
        SDL_GPUColorTargetInfo target = {};
        target.texture = swap;
        target.clear_color = SDL_FColor{0, 0, 0, 1};
        target.load_op = SDL_GPU_LOADOP_CLEAR;
        target.store_op = SDL_GPU_STOREOP_STORE;
        SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &target, 1, nullptr);
        ImGui_ImplSDLGPU3_RenderDrawData(dd, cmd, pass);
        SDL_EndGPURenderPass(pass);
    }
    SDL_SubmitGPUCommandBuffer(cmd);
    if (!shot || sFrame < 4) return;
    if ((w == 0 || h == 0) && Port_EnvOn(Sw::RenderTest)) {
        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(sWindow, &pw, &ph);
        w = static_cast<Uint32>(pw);
        h = static_cast<Uint32>(ph);
    }
    int key = ShotKey();
    // One picture for each change of ShotKey, not one for each frame.
    if (key != sShotKey) {
        sShotKey = key;
        GpuShot(dd, w, h, shot);
    }
    // A scripted run ends on the done or error page, or, with no run active and no start image
    // named, once a shot has been attempted.
    if (Port_EnvOn(Sw::SetupQuit) && (ui.page == kPageDone || ui.page == kPageError ||
                                      (!RunActive() && sShotCount >= 1 && !Port_GetEnv(Sw::SetupIso)))) {
        // A picture may already have been written in this same frame; sShotCount has moved on
        // since, so this one gets the next number.
        GpuShot(dd, w, h, shot);
        ui.quit = true;
    }
}
}  // namespace
}  // namespace setup

using namespace setup;

int SetupWindow_Open(const std::string &root, bool release, const SetupCommand &command) {
    // Must precede the assignments below, since it puts every field of ui back, root and release
    // included.
    reset_state();
    ui.root = root;
    ui.release = release;
    sFrame = 0;
    sShotCount = 0;
    sShotKey = -1;
    const char *glsl = nullptr;
    // Returns before ImGui exists; CreateWindow has already freed whatever it made.
    if (!CreateWindow(&glsl)) return 1;
    SDL_SetWindowMinimumSize(sWindow, 720, 620);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    SetIcon();
    ImGuiIO &io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Keeps ImGui from reading or writing its settings file in the working directory.
    io.IniFilename = nullptr;
    SetStyle();
    for (const char *font : kFonts)
        if (file_exists(font)) {
            io.Fonts->AddFontFromFileTTF(font, 18.0f);
            break;
        }
    if (sUseGl) {
        ImGui_ImplSDL3_InitForOpenGL(sWindow, sGl);
        ImGui_ImplOpenGL3_Init(glsl);
    } else {
        ImGui_ImplSDL3_InitForSDLGPU(sWindow);
        ImGui_ImplSDLGPU3_InitInfo info;
        info.Device = sDevice;
        info.ColorTargetFormat = sSwapFormat;
        info.MSAASamples = SDL_GPU_SAMPLECOUNT_1;
        ImGui_ImplSDLGPU3_Init(&info);
    }

    // The mask is 1 for Spanish, 2 for English and 3 for both, so the page opens with what is
    // installed; with neither it is 1. A source checkout keeps the value from reset_state.
    if (ui.release && !ui.root.empty())
        ui.installMask = Native_SpanishInstalled(ui.root) && Native_EnglishInstalled(ui.root) ? 3
                         : Native_EnglishInstalled(ui.root)                                   ? 2
                                                                                              : 1;
    // Maintenance starts its run at once and leaves command.iso unused.
    if (command.mode == SetupMode::TextureMaintenance) {
        ui.textureMaintenance = true;
        ui.uiLanguage = command.uiLanguage;
        start_texture_update();
    } else if (!command.iso.empty()) {
        snprintf(ui.iso, sizeof ui.iso, "%s", command.iso.c_str());
    }
    // The test run's choices apply before a start-up install, so that it installs what they chose.
    apply_test_choices();
    apply_start_iso();
    apply_progress_preview();
    return 0;
}

bool SetupWindow_Frame() {
    // A frame goes from input to the dialog's answer, the run's progress, drawing, speech and
    // presenting. A quit set during the frame still lets it finish, and the return value then ends
    // the loop.
    if (ui.quit) return false;
    sFrame++;
    PortA11y_Begin();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL3_ProcessEvent(&e);
        PortA11y_Event(&e);
        if (e.type == SDL_EVENT_QUIT || e.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) ui.quit = true;
        if (e.type == SDL_EVENT_DROP_FILE) DropFile(e.drop.data);
    }
    {
        // The inner block frees the lock before polling and drawing, so the dialog's thread does
        // not wait for a whole frame.
        std::lock_guard<std::mutex> hold(sDialogLock);
        if (sDialogReady) {
            snprintf(ui.iso, sizeof ui.iso, "%s", sDialogResult.c_str());
            sDialogReady = false;
            news(BaseName(sDialogResult));
        }
    }
    // Polled before drawing, so that a page or row changed by the run shows in this frame.
    poll_run();

    if (sUseGl) ImGui_ImplOpenGL3_NewFrame();
    else ImGui_ImplSDLGPU3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    ui.pageWords.clear();
    UiA11y_Frame(1, 0);
    // A click handled in build_ui can change ui.page, so the page actually drawn is remembered for
    // the test below.
    int drawn = ui.page;
    build_ui();
    UiA11y_End();

    // The summary is spoken once for each new page. If a click has already moved on, pageWords
    // describes the page being left, and the next frame speaks instead.
    if (drawn != ui.saidPage && drawn == ui.page) {
        ui.saidPage = drawn;
        PortA11y_Say(ui.pageWords.c_str(), kA11yInterrupt);
        UiA11y_QueueNext();
        // News still waiting is dropped on a new page, except on the progress page, where it
        // follows the summary.
        if (drawn != kPageProgress) ui.news.clear();
    }
    if (!ui.news.empty()) {
        PortA11y_Say(ui.news.c_str(), 0);
        ui.news.clear();
    }

    ImGui::Render();
    Present(ImGui::GetDrawData());
    // Comes after the single OpenGL picture at frame 20, so the file is written before the window
    // closes.
    if (sUseGl && Port_EnvOn(Sw::SetupQuit) && sFrame >= 30) ui.quit = true;
    return !ui.quit;
}

void SetupWindow_Close() {
    // Stands before the window test, so a run is ended even when there is no window; a second call
    // then stops at the null pointer.
    shut_down_run();
    if (!sWindow) return;
    if (sUseGl) ImGui_ImplOpenGL3_Shutdown();
    else {
        // Frames still in flight may use the renderer's buffers and textures, so the GPU has to
        // finish before they are released.
        SDL_WaitForGPUIdle(sDevice);
        ImGui_ImplSDLGPU3_Shutdown();
    }
    // Tear-down reverses the set-up: renderer back end, platform back end, ImGui context, then the
    // device or GL context, and the window last.
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    if (sUseGl) {
        SDL_GL_DestroyContext(sGl);
        sGl = nullptr;
    } else {
        SDL_ReleaseWindowFromGPUDevice(sDevice, sWindow);
        SDL_DestroyGPUDevice(sDevice);
        sDevice = nullptr;
    }
    SDL_DestroyWindow(sWindow);
    sWindow = nullptr;
    // CreateWindow only ever sets this to true, so without the reset a later window on SDL GPU
    // would be treated as OpenGL.
    sUseGl = false;
}

// Null before a successful open and after the close; the window stays owned by this module.
SDL_Window *SetupWindow_Sdl() { return sWindow; }
bool SetupWindow_UsesGl() { return sUseGl; }

ExitStatus Setup_Window(const std::string &root, bool release, const SetupCommand &command) {
    if (SetupWindow_Open(root, release, command) != 0) return ExitStatus::SetupFailed;
    while (SetupWindow_Frame()) {
    }
    SetupWindow_Close();
    return ExitStatus::Ok;
}

namespace setup {

void open_file_dialog(const char *allFiles) {
    // The dialog may read its filters after this returns: they stay in static storage.
    static SDL_DialogFileFilter filters[2];
    filters[0] = {"KRV ISO", "iso;bin;img"};
    // Only the pointer is stored, so the caller's text has to outlive the dialog just as the array
    // does.
    filters[1] = {allFiles, "*"};
    // Returns at once; the chosen path arrives later in dialog_done and is picked up by the next
    // frame.
    SDL_ShowOpenFileDialog(dialog_done, nullptr, sWindow, filters, 2, nullptr, false);
}

void heading(const char *title, const char *text) {
    page_words(std::string(title) + ".");
    page_words(text);
    ImFont *font = ImGui::GetFont();
    // Same font at 30 instead of the 18 it was loaded with, so no second font is needed for
    // titles.
    ImGui::PushFont(font, 30.0f);
    ImGui::TextUnformatted(title);
    ImGui::PopFont();
    if (text && text[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, kDimColour);
        // The "%s" keeps a percent sign in the text from being read as a format.
        ImGui::TextWrapped("%s", text);
        ImGui::PopStyleColor();
    }
    ImGui::Dummy(ImVec2(0, 8));
}

void bottom_row(int n) {
    ImVec2 cursor = ImGui::GetCursorPos();
    ImVec2 avail = ImGui::GetContentRegionAvail();
    float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Places n buttons of 150 by 40 against the lower right corner, the size big_button draws. For
    // n = 2, a spacing of 10 and 764 of free width, the row takes 310 and starts 454 to the right.
    ImGui::SetCursorPos(ImVec2(cursor.x + avail.x - ((n - 1) * spacing + n * 150.0f), cursor.y + avail.y - 40.0f));
}

bool big_button(const char *label, bool primary, bool enabled) {
    // These three pushes are matched by the PopStyleColor(3) below; another colour here needs that
    // number raised.
    if (primary) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.96f, 0.55f, 0.13f, 0.90f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1.0f, 0.63f, 0.22f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.08f, 0.06f, 0.03f, 1.0f));
    }
    ImGui::BeginDisabled(!enabled);
    bool clicked = ImGui::Button(label, ImVec2(150, 40));
    ImGui::EndDisabled();
    if (primary) ImGui::PopStyleColor(3);
    return clicked && enabled;
}

bool language_choice(const char *id, const char *label, const char *description, bool selected, float width) {
    // Read before the button is submitted, because the button moves the cursor and everything is
    // drawn relative to this corner.
    ImVec2 p = ImGui::GetCursorScreenPos();
    // The invisible button supplies the id, the click and the keyboard focus; the card is then
    // painted over the same rectangle. The hover and focus tests refer to the last item, so no
    // other item may come between.
    bool clicked = ImGui::InvisibleButton(id, ImVec2(width, 84));
    UiA11y_Radio(selected);
    bool hovered = ImGui::IsItemHovered();
    bool focused = ImGui::IsItemFocused();
    ImDrawList *dl = ImGui::GetWindowDrawList();
    ImVec2 q(p.x + width, p.y + 84);
    ImU32 accent = ImGui::GetColorU32(kAccent);
    if (selected) {
        dl->AddRectFilled(p, q, ImGui::GetColorU32(ImVec4(0.20f, 0.13f, 0.08f, 1.0f)), 7);
        dl->AddRect(p, q, accent, 7, 0, 1.6f);
    } else {
        dl->AddRectFilled(p, q, ImGui::GetColorU32(ImVec4(0.075f, 0.085f, 0.12f, 1.0f)), 7);
        dl->AddRect(p, q, ImGui::GetColorU32(ImVec4(0.24f, 0.28f, 0.35f, 1.0f)), 7, 0, 1.0f);
    }
    ImU32 band = selected  ? accent
                 : hovered ? ImGui::GetColorU32(ImVec4(0.25f, 0.29f, 0.36f, 1.0f))
                           : ImGui::GetColorU32(ImVec4(0.17f, 0.20f, 0.27f, 1.0f));
    // The band covers 8 to 41 of the card's height of 84, which leaves room for the description
    // from 49 down.
    dl->AddRectFilled(ImVec2(p.x + 8, p.y + 8), ImVec2(q.x - 8, p.y + 41), band, 5);
    ImVec2 size = ImGui::CalcTextSize(label);
    ImU32 text = selected ? ImGui::GetColorU32(ImVec4(0.08f, 0.05f, 0.02f, 1.0f)) : ImGui::GetColorU32(ImGuiCol_Text);
    // Centres the label: in a card 300 wide, a label of 100 starts 100 from the left edge.
    dl->AddText(ImVec2(p.x + (width - size.x) / 2, p.y + 14), text, label);
    // Wrapping at width - 24 leaves 12 on each side, equal to the left inset.
    dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(p.x + 12, p.y + 49), ImGui::GetColorU32(kDimColour),
                description, nullptr, width - 24);
    // Drawn last to stay above the fills, and inset by 3 so that it can be told from the frame of
    // a selected card.
    if (focused) dl->AddRect(ImVec2(p.x + 3, p.y + 3), ImVec2(q.x - 3, q.y - 3), accent, 5, 0, 1.5f);
    return clicked;
}

}  // namespace setup
