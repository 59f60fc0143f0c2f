// The SDL2 and SDL2_ttf functions the window and the sound devices call, through tables filled
// at their first use (dynamic_library.h): sdl().SDL_CreateWindow(...), ttf().TTF_OpenFont(...).
// A process that opens no window and no sound device never loads SDL.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#define HOST_SDL_FUNCTIONS(X)      \
  X(SDL_SetHint)                   \
  X(SDL_InitSubSystem)             \
  X(SDL_QuitSubSystem)             \
  X(SDL_CreateWindow)              \
  X(SDL_CreateRenderer)            \
  X(SDL_RegisterEvents)            \
  X(SDL_WaitEventTimeout)          \
  X(SDL_PollEvent)                 \
  X(SDL_PushEvent)                 \
  X(SDL_GetKeyboardFocus)          \
  X(SDL_GetKeyboardState)          \
  X(SDL_GameControllerOpen)        \
  X(SDL_GameControllerClose)       \
  X(SDL_GameControllerGetButton)   \
  X(SDL_GameControllerGetAxis)     \
  X(SDL_GameControllerGetJoystick) \
  X(SDL_JoystickInstanceID)        \
  X(SDL_CreateTexture)             \
  X(SDL_CreateTextureFromSurface)  \
  X(SDL_DestroyTexture)            \
  X(SDL_UpdateTexture)             \
  X(SDL_FreeSurface)               \
  X(SDL_SetRenderDrawColor)        \
  X(SDL_RenderClear)               \
  X(SDL_RenderCopy)                \
  X(SDL_RenderPresent)             \
  X(SDL_OpenAudioDevice)           \
  X(SDL_PauseAudioDevice)          \
  X(SDL_TLSCleanup)                \
  X(SDL_CloseAudioDevice)

#define HOST_TTF_FUNCTIONS(X) \
  X(TTF_WasInit)              \
  X(TTF_Init)                 \
  X(TTF_OpenFont)             \
  X(TTF_FontHeight)           \
  X(TTF_RenderText_Shaded)

namespace host {

#define HOST_SDL_ENTRY(name) decltype(&::name) name = nullptr;
struct SdlApi {
  HOST_SDL_FUNCTIONS(HOST_SDL_ENTRY)
};
struct TtfApi {
  HOST_TTF_FUNCTIONS(HOST_SDL_ENTRY)
};
#undef HOST_SDL_ENTRY

// Loaded at the first call, from any thread; a process that cannot load the library ends with
// status 1 (dynamic_library.h), as it did when the program was linked to it.
const SdlApi& sdl();
const TtfApi& ttf();

}  // namespace host
