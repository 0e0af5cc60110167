// ImGui draws a frame through the SDL3 platform back end on a window-less video driver, with the
// item hooks firing (this file's hook replaces the library's weak one), and renders it with the
// SDL GPU back end into an off-screen texture when a GPU device is available.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "imgui.h"
#include "imgui_impl_sdl3.h"
#include "imgui_impl_sdlgpu3.h"
#include "imgui_internal.h"
#include "imgui_stdlib.h"

// Runs three frames of a small window holding a button and a text field, and returns 0 only if the
// last frame produced vertices and the item hook met the button. The hook and main share this
// counter, which ImGui raises through the hook while main submits the widgets. A missing GPU
// device is no failure: the frames are then built but not rendered, and each GPU step is skipped.
static int g_button_seen;

// The label is tested before the comparison because an item may come without one. The text must
// equal the button's label in main, or the count stays 0.
void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID, const char* label, ImGuiItemStatusFlags) {
  if (label && std::strcmp(label, "Press") == 0) ++g_button_seen;
}

int main() {
  std::printf("ImGui %s\n", ImGui::GetVersion());
  // Hints must precede SDL_Init, which picks the driver.
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
  if (!SDL_Init(SDL_INIT_VIDEO)) { std::printf("SDL_Init: %s\n", SDL_GetError()); return 1; }
  SDL_Window* window = SDL_CreateWindow("check", 320, 240, 0);
  if (!window) { std::printf("SDL_CreateWindow: %s\n", SDL_GetError()); return 1; }
  SDL_GPUDevice* gpu = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // The flag lives in the context, so it can be set only after CreateContext; without it ImGui
  // does not call the hook.
  ImGui::GetCurrentContext()->TestEngineHookItems = true;
  ImGuiIO& io = ImGui::GetIO();
  // A null name keeps ImGui from reading or writing a settings file, so no earlier layout affects
  // the run.
  io.IniFilename = nullptr;
  ImGui_ImplSDL3_InitForSDLGPU(window);
  SDL_GPUTexture* target = nullptr;
  if (gpu) {
    ImGui_ImplSDLGPU3_InitInfo info;
    info.Device = gpu;
    // The back end builds its pipeline for this format, so the texture below takes its format from
    // the same field.
    info.ColorTargetFormat = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    ImGui_ImplSDLGPU3_Init(&info);
    SDL_GPUTextureCreateInfo tex = {};
    tex.type = SDL_GPU_TEXTURETYPE_2D;
    tex.format = info.ColorTargetFormat;
    tex.usage = SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    tex.width = 320;
    tex.height = 240;
    tex.layer_count_or_depth = 1;
    tex.num_levels = 1;
    target = SDL_CreateGPUTexture(gpu, &tex);
  } else {
    std::printf("no GPU device (%s): drawing without a renderer\n", SDL_GetError());
    unsigned char* pixels;
    int w, h;
    // Asking for the pixels makes ImGui build the font atlas, which no renderer back end does on
    // this path. The pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }

  // A new window is laid out unseen on its first frame, so the third frame must draw.
  std::string text = "abc";
  for (int frame = 0; frame < 3; ++frame) {
    // The back ends go first: ImGui::NewFrame relies on the display size and time step that the
    // platform one supplies.
    if (gpu) ImGui_ImplSDLGPU3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    ImGui::Begin("Check");
    ImGui::Button("Press");
    ImGui::InputText("Text", &text);
    ImGui::End();
    ImGui::Render();
    ImDrawData* draw = ImGui::GetDrawData();
    if (!draw) { std::printf("no draw data\n"); return 1; }
    if (gpu) {
      SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(gpu);
      // This uploads the vertices and indices in a copy pass, which cannot be opened inside a
      // render pass, so it comes before the pass begins.
      ImGui_ImplSDLGPU3_PrepareDrawData(draw, cmd);
      SDL_GPUColorTargetInfo color = {};
      color.texture = target;
      color.load_op = SDL_GPU_LOADOP_CLEAR;
      color.store_op = SDL_GPU_STOREOP_STORE;
      SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(cmd, &color, 1, nullptr);
      ImGui_ImplSDLGPU3_RenderDrawData(draw, cmd, pass);
      SDL_EndGPURenderPass(pass);
      if (!SDL_SubmitGPUCommandBuffer(cmd)) { std::printf("submit: %s\n", SDL_GetError()); return 1; }
    }
    std::printf("frame %d: %d vertices\n", frame, draw->TotalVtxCount);
  }
  // The draw data stays valid until the next NewFrame, so this still reads the third frame.
  if (ImGui::GetDrawData()->TotalVtxCount == 0) { std::printf("nothing drawn\n"); return 1; }
  if (g_button_seen == 0) { std::printf("item hook never saw the button\n"); return 1; }
  std::printf("item hook saw the button %d times; rendered with %s\n", g_button_seen,
              gpu ? SDL_GetGPUDeviceDriver(gpu) : "nothing");

  if (gpu) {
    // The GPU must have finished the submitted frames before their resources are released.
    SDL_WaitForGPUIdle(gpu);
    ImGui_ImplSDLGPU3_Shutdown();
    SDL_ReleaseGPUTexture(gpu, target);
  }
  // The back ends keep their data in the ImGui context and so shut down before it is destroyed;
  // the device outlives the renderer and the texture made from it.
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext();
  if (gpu) SDL_DestroyGPUDevice(gpu);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
