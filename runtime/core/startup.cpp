#include "runtime/core/startup.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "runtime/core/calls.h"
#include "runtime/core/fatal.h"
#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/host/env.h"
#include "runtime/host/window.h"
#include "runtime/dma_vif_vu/dmac.h"

GuestContext g_main_context;

namespace {

constexpr u32 ELF_MAGIC = 0x464c457f;
constexpr u32 PT_LOAD = 1;

u32 read_u32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

u16 read_u16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

void startup_set_data_root(const char* elf_path) {
  std::snprintf(data_root, sizeof data_root, "%s", elf_path);
  char* back = std::strrchr(data_root, '\\');
  char* slash = std::strrchr(data_root, '/');
  char* cut = back > slash ? back : slash;
  if (cut)
    *cut = '\0';
  else
    std::snprintf(data_root, sizeof data_root, ".");
}

void startup_parse_watch(const char* value) {
  unsigned first = 0, second = 0;
  std::sscanf(value, "%x,%x", &first, &second);
  watch_granules[0] = first & 0x1ffffff0;
  watch_granules[1] = (second ? second : first) & 0x1ffffff0;
}

void startup_load_elf(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) guest_fatal("cannot open %s (pass the path to KTAX_590.47)", path);
  u8 header[52];
  if (std::fread(header, 1, sizeof header, f) != sizeof header || read_u32(header) != ELF_MAGIC)
    guest_fatal("%s is not an ELF", path);
  u32 phoff = read_u32(header + 28);
  u16 phentsize = read_u16(header + 42);
  u16 phnum = read_u16(header + 44);
  for (u32 i = 0; i < phnum; ++i) {
    u32 ph[8];
    if (std::fseek(f, long(phoff) + long(i) * phentsize, SEEK_SET) != 0 ||
        std::fread(ph, 4, 8, f) != 8)
      guest_fatal("bad program header");
    const u32 type = ph[0], offset = ph[1], vaddr = ph[2], filesz = ph[4], memsz = ph[5];
    if (type != PT_LOAD) continue;
    u32 dest = vaddr & (RAM_SIZE - 1);
    // The 32-bit sum as the loader computes it; a sum that wraps is outside RAM as well.
    if (u32(dest + memsz) > RAM_SIZE || u32(dest + memsz) < dest) guest_fatal("segment outside RAM");
    std::memset(g_ram + dest, 0, memsz);
    // A file part longer than the rest of RAM is clipped at its end.
    u32 copy = filesz < RAM_SIZE - dest ? filesz : RAM_SIZE - dest;
    if (std::fseek(f, long(offset), SEEK_SET) != 0 || std::fread(g_ram + dest, 1, copy, f) != copy)
      guest_fatal("short segment read");
  }
  std::fclose(f);
}

void startup_prepare_context(GuestContext& c) {
  std::memset(&c, 0, sizeof c);
  c.ram = g_ram;
  c.spr = g_spr;
  c.vf[0].w[3] = 0x3f800000;
  reg_set_u32(c, R_SP, 0x1fff000);
}

int runtime_main(int argc, char** argv) {
  const char* elf = argc >= 2 ? argv[1] : "KTAX_590.47";
  startup_set_data_root(elf);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  if (const char* w = host::env_get("PS2_WATCH")) startup_parse_watch(w);
  if (!guest_memory_init()) guest_fatal("out of memory");
  dmac_init();  // DMAC, VIF and VU units; their registers join the I/O dispatch
  startup_load_elf(elf);
  startup_prepare_context(g_main_context);
  gs_init();
  host::win_init();
  thread_system_init(g_main_context);
  // Thread 1's exit jump point: its ExitThread, or a restart, continues in the scheduler loop.
  if (setjmp(thread_main_exit_jump()) != 0) thread_scheduler_loop();
  guest_threads[1].exit_jump_set = true;

  std::fprintf(stderr, "booting at 0x%08x (%u recompiled functions)\n", guest_boot_address,
               guest_function_count);
  ps2_call(g_main_context, guest_boot_address);
  std::fprintf(stderr, "main returned\n");
  thread_scheduler_loop();
  return 0;
}
