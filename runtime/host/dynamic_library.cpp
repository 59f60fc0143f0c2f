/*
 * Wraps dlopen and dlsym so that a failed lookup prints a line and ends the process, which spares
 * callers a null check.
 */
#include "runtime/host/dynamic_library.h"

#include <dlfcn.h>

#include "runtime/host/diag.h"
#include "runtime/host/window.h"

namespace host {

void* library_open(const char* soname, const char* needed_for) {
  // Never closed: libraries keep threads and callbacks running inside them.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror() describes the latest failure, so no other dl call may come between it and dlopen.
    diag("[host] cannot load %s (needed for %s): %s\n", soname, needed_for, dlerror());
    exit_with_flush(1);
  }
  return library;
}

void* library_function(void* library, const char* soname, const char* name) {
  void* f = dlsym(library, name);
  if (!f) {
    diag("[host] %s has no function %s\n", soname, name);
    exit_with_flush(1);
  }
  return f;
}

}  // namespace host
