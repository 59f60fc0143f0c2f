/* A small stand-in for the game's executable, built with the GNU MIPS toolchain: code at the
   program's load address, the data the start-up reads at the game's addresses, and the
   zero-initialised data below the main thread's stack. Its code never runs: the program runs
   translated functions. */
typedef unsigned int u32;

/* The kernel-call vector pairs of the table search: call 0x83 runs the word search, kCopy the
   word copy. */
const u32 locate_pairs[4] __attribute__((section(".locate_pairs"), used)) = {
    0x83, 0x1134c0, 0x5a, 0x113488};

/* The timer library's state as the executable brings it: no interrupt handler, no handler
   walk. */
u32 timer_state[10] __attribute__((section(".timer_state"), used)) = {
    0, 0, 0xffffffffu, 0, 0, 0, 0, 0xffffffffu, 0, 0};

/* Zero-initialised data from 0x3995c0 up to the stack at 0x5dab80. */
char zero_data[0x5dab80 - 0x3995c0] __attribute__((used));

void _start(void) {
  for (;;) {
  }
}
