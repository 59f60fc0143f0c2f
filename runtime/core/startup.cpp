#include "runtime/core/startup.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "runtime/core/bindings.h"
#include "runtime/core/calls.h"
#include "runtime/core/fatal.h"
#include "runtime/core/memory.h"
#include "runtime/core/owned_memory.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/window.h"
#include "runtime/dma_vif_vu/dmac.h"

GuestContext g_main_context;

namespace {

constexpr u32 ELF_MAGIC = 0x464c457f;
constexpr u32 PT_LOAD = 1, PF_X = 1;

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

ElfLoad startup_load_elf_from(const ElfSource& source) {
  u8 header[52];
  if (source.read(0, header, sizeof header) != sizeof header || read_u32(header) != ELF_MAGIC)
    return ElfLoad::not_elf;
  const u32 phoff = read_u32(header + 28);
  const u16 phentsize = read_u16(header + 42);
  const u16 phnum = read_u16(header + 44);
  if (phnum == 0) return ElfLoad::ok;
  // Headers of another size, or a table that runs past the end of the file, make a bad ELF.
  if (phentsize != ELF_PHENTSIZE || u64(phoff) + u64(phnum) * ELF_PHENTSIZE > source.size)
    return ElfLoad::bad_program_header;
  auto program_header = [&](u32 i, u32 ph[8]) {
    return source.read(u64(phoff) + u64(i) * ELF_PHENTSIZE, ph, 32) == 32;
  };
  // What the loadable segments will zero and copy, before anything is written.
  u64 load = 0;
  u32 low = phnum, low_begin = 0, low_end = 0;  // the first segment in the run-time's memory
  for (u32 i = 0; i < phnum; ++i) {
    u32 ph[8];
    if (!program_header(i, ph)) return ElfLoad::bad_program_header;
    if (ph[0] != PT_LOAD) continue;
    const u32 dest = ph[2] & (RAM_SIZE - 1);
    // The 32-bit sum as the loader computes it; a sum that wraps is outside RAM as well.
    if (u32(dest + ph[5]) > RAM_SIZE || u32(dest + ph[5]) < dest) return ElfLoad::segment_outside_ram;
    const u64 bytes = std::max<u64>(ph[5], std::min<u64>(ph[4], RAM_SIZE - dest));
    load += bytes;
    // The console kernel's part of RAM is the run-time's (its tables, their entries, the
    // libraries' state): a segment there would overwrite them and pass for the game's code.
    if (low == phnum && dest < owned::END && bytes != 0) {
      low = i;
      low_begin = dest;
      low_end = u32(dest + bytes);
    }
  }
  if (load > ELF_LOAD_LIMIT) {
    host::diag("[elf] loadable segments claim %llu bytes, more than %llu\n",
               (unsigned long long)load, (unsigned long long)ELF_LOAD_LIMIT);
    return ElfLoad::segment_outside_ram;
  }
  if (low != phnum) {
    host::diag("[elf] segment %u at 0x%08x to 0x%08x lies in the run-time's memory (0x%08x to "
               "0x%08x): not loaded\n", low, low_begin, low_end, owned::BEGIN, owned::END);
    return ElfLoad::segment_in_runtime_memory;
  }
  guest_code_clear();
  for (u32 i = 0; i < phnum; ++i) {
    u32 ph[8];
    if (!program_header(i, ph)) return ElfLoad::bad_program_header;
    const u32 type = ph[0], offset = ph[1], vaddr = ph[2], filesz = ph[4], memsz = ph[5];
    if (type != PT_LOAD) continue;
    // Inside RAM with memsz, and above the run-time's memory: checked above.
    const u32 dest = vaddr & (RAM_SIZE - 1);
    // The game's code is what the bound slots may name.
    if ((ph[6] & PF_X) != 0) guest_code_add(dest, dest + memsz);
    std::memset(g_ram + dest, 0, memsz);
    // A file part longer than the rest of RAM is clipped at its end.
    u32 copy = filesz < RAM_SIZE - dest ? filesz : RAM_SIZE - dest;
    if (source.read(offset, g_ram + dest, copy) != copy) return ElfLoad::short_segment_read;
  }
  return ElfLoad::ok;
}

const char* startup_elf_message(ElfLoad result) {
  switch (result) {
    case ElfLoad::ok: return "";
    case ElfLoad::not_elf: return "%s is not an ELF";
    case ElfLoad::bad_program_header: return "bad program header";
    case ElfLoad::segment_outside_ram: return "segment outside RAM";
    case ElfLoad::short_segment_read: return "short segment read";
    case ElfLoad::segment_in_runtime_memory: return "segment in the run-time's memory";
  }
  return "";
}

void startup_load_elf(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) guest_fatal("cannot open %s (pass the path to KTAX_590.47)", path);
  u64 size = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    size = end > 0 ? u64(end) : 0;
  }
  ElfSource source{[f](u64 offset, void* out, size_t length) -> size_t {
                     if (offset > u64(LONG_MAX) || std::fseek(f, long(offset), SEEK_SET) != 0)
                       return 0;
                     return std::fread(out, 1, length, f);
                   },
                   size};
  const ElfLoad result = startup_load_elf_from(source);
  std::fclose(f);
  if (result == ElfLoad::not_elf) guest_fatal("%s is not an ELF", path);
  if (result != ElfLoad::ok) guest_fatal("%s", startup_elf_message(result));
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
  guest_bind_tables();  // the game's tables now lie in guest RAM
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
