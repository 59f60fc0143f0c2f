/*
 * Fills one table of function pointers per library inside a function-local static, so the load
 * runs once even when several threads make the first call together. The macro list expands to one
 * library_function call per entry, using the name both as the symbol to find and as the field to
 * fill.
 */
#include "runtime/host/sdl_api.h"

#include "runtime/host/dynamic_library.h"

namespace host {
namespace {

constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";
constexpr const char* TTF_LIBRARY = "libSDL2_ttf-2.0.so.0";

}  // namespace

const SdlApi& sdl() {
  static const SdlApi api = [] {
    SdlApi a;
    void* library = library_open(SDL_LIBRARY, "the window and sound");
#define HOST_SDL_LOAD(name) library_function(library, SDL_LIBRARY, #name, a.name);
    HOST_SDL_FUNCTIONS(HOST_SDL_LOAD)
#undef HOST_SDL_LOAD
    return a;
  }();
  return api;
}

const TtfApi& ttf() {
  static const TtfApi api = [] {
    TtfApi a;
    void* library = library_open(TTF_LIBRARY, "the window's overlay");
#define HOST_TTF_LOAD(name) library_function(library, TTF_LIBRARY, #name, a.name);
    HOST_TTF_FUNCTIONS(HOST_TTF_LOAD)
#undef HOST_TTF_LOAD
    return a;
  }();
  return api;
}

}  // namespace host
