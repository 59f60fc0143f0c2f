// Process start-up: the game's ELF into guest RAM, the main guest context, the call of the
// translated entry point.
#pragma once
#include "runtime/core/context.h"

// The static context of guest thread 1.
extern GuestContext g_main_context;

// data_root = the directory part of the ELF path (cut at the later of the last '\' and the
// last '/'), or "." when it has none.
void startup_set_data_root(const char* elf_path);
// PS2_WATCH "%x,%x": granule 0 = first & 0x1ffffff0, granule 1 = (second or first) & 0x1ffffff0.
void startup_parse_watch(const char* value);
// Copies every loadable segment of the ELF into guest RAM; start-up failures are fatal.
void startup_load_elf(const char* path);
// Zeroes a context and points it at guest memory, with vf0 = (0, 0, 0, 1) and sp = 0x1fff000.
void startup_prepare_context(GuestContext& c);

// The whole start-up sequence; returns only in theory.
int runtime_main(int argc, char** argv);
