// The C start-up at the program's entry address: the global pointer, the main thread's stack and
// the heap through the kernel, the system libraries, then game_main with the argument vector of a
// disc boot, and the program exit with its result.
//
// The zero-initialised data is left as the loader left it: every segment is zeroed past its file
// data, which stands for the start-up's own clearing (up to 0x5dab80). The 64 KiB above it, up to
// the end of the program image at 0x5eab80, is the main thread's stack; the heap starts at the end
// of the image and, with the size -1, ends where the kernel says (below the stack here, so the C
// library's heap has no room: the engine's own heap owns everything from the end of the image to
// the end of RAM).
#include "guest/oslib/oslib.h"
#include "guest/startup/startup.h"

namespace guest {
namespace crt0_detail {

constexpr u32 ENTRY = 0x293b70;
constexpr u32 STACK = 0x5dab80, STACK_SIZE = 0x10000;
constexpr u32 HEAP_START = 0x5eab80, HEAP_SIZE = 0xffffffff;
// What the console passes for a disc boot: one argument, the boot file's name.
constexpr char BOOT_ARGUMENT[] = "cdrom0:\\KTAX_590.47;1";
// The argument vector sits in the register frame above the first stack pointer, which no code of
// the main thread uses: argv[0], argv[1] = 0, then the text.
constexpr u32 ARGS_OFFSET = 0x100, ARGS_TEXT = 0x10;

}  // namespace crt0_detail

using namespace crt0_detail;

void crt0_start(GuestContext& c) {
  reg_set_u32(c, R_GP, OS_GP);
  const u32 args = STACK + STACK_SIZE - 0x2a0 + ARGS_OFFSET;
  const u32 sp = u32(os_syscall32(c, ENTRY, SYS_SETUP_THREAD, OS_GP, STACK, STACK_SIZE, args, 0));
  reg_set_u32(c, R_SP, sp);
  os_syscall(c, ENTRY, SYS_SETUP_HEAP, HEAP_START, HEAP_SIZE);
  os_sys_init(c);
  os_syscall(c, ENTRY, SYS_FLUSH_CACHE, 0);
  os_ei(c, ENTRY);

  const u32 text = args + ARGS_TEXT;
  for (u32 i = 0; i < sizeof BOOT_ARGUMENT; ++i) mem_store8(text + i, u8(BOOT_ARGUMENT[i]));
  mem_store32(args, text);
  mem_store32(args + 4, 0);
  const s32 result = s32(game_main(c, 1, args));
  os_exit(c, result);
}
GUEST_FUNCTION(crt0_start, 0x293b70)

}  // namespace guest
