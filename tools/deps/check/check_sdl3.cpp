// SDL 3 starts on a window-less video driver, reports its version and opens a window and a GPU
// device when Vulkan is there.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

// Compares the linked SDL with its headers, then starts video and audio and creates a small
// window, returning 1 if one of these fails. A first argument replaces the offscreen video driver.
// A missing GPU device is only printed, and the run still returns 0.
int main(int argc, char** argv) {
  const int v = SDL_GetVersion();
  std::printf("SDL %d.%d.%d (%s)\n", SDL_VERSIONNUM_MAJOR(v), SDL_VERSIONNUM_MINOR(v), SDL_VERSIONNUM_MICRO(v),
              SDL_GetRevision());
  if (SDL_VERSIONNUM_MAJOR(v) != 3 || SDL_VERSIONNUM_MINOR(v) != 2) { std::printf("want SDL 3.2.x\n"); return 1; }
  // SDL_VERSION is fixed at compile time and v comes from the loaded library, so this also catches
  // differing micro versions.
  if (v != SDL_VERSION) { std::printf("library %d, headers %d\n", v, SDL_VERSION); return 1; }
  // SDL_Init reads the driver hints, so they must be set before it.
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, argc > 1 ? argv[1] : "offscreen");
  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO)) { std::printf("SDL_Init: %s\n", SDL_GetError()); return 1; }
  std::printf("video driver %s, audio driver %s\n", SDL_GetCurrentVideoDriver(), SDL_GetCurrentAudioDriver());
  SDL_Window* window = SDL_CreateWindow("check", 64, 48, 0);
  if (!window) { std::printf("SDL_CreateWindow: %s\n", SDL_GetError()); return 1; }
  SDL_GPUDevice* gpu = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
  if (gpu) {
    std::printf("GPU driver %s\n", SDL_GetGPUDeviceDriver(gpu));
    SDL_DestroyGPUDevice(gpu);
  } else {
    std::printf("no GPU device: %s\n", SDL_GetError());
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
