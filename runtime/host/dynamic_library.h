// Libraries the run-time needs on a few paths only (the window and sound, movies, the
// profiler's source lines) are opened at their first use instead of being linked: a process
// that never takes those paths, such as a test program, never loads them or the hundred-odd
// libraries they bring with them. Each user keeps a table of the functions it calls, filled
// once (sdl_api.h, runtime/movie/ffmpeg_api.h), as the GPU rasterizer does for Vulkan.
#pragma once

namespace host {

// The library by its run-time name (e.g. "libSDL2-2.0.so.0"), opened once for the life of the
// process. One that cannot be opened is as fatal as it was when the program was linked to it:
// one "[host]" line names it and what needs it, and the process ends with status 1.
void* library_open(const char* soname, const char* needed_for);

// A function of an opened library; ends the process the same way when the library has none of
// that name.
void* library_function(void* library, const char* soname, const char* name);

// The same into a typed slot of a table: library_function(library, soname, "SDL_PollEvent",
// table.SDL_PollEvent).
template <typename F>
void library_function(void* library, const char* soname, const char* name, F& slot) {
  slot = reinterpret_cast<F>(library_function(library, soname, name));
}

}  // namespace host
