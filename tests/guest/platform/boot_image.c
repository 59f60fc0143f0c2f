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

/* The static initialisers' table: every entry names the boot test's stand-in, which ends the
   run when the game's main calls it. */
#define STATIC_INIT_COUNT ((0x3926b4 - 0x3923f0) / 4)
const u32 static_ctors[STATIC_INIT_COUNT] __attribute__((section(".static_ctors"), used)) = {
    [0 ... STATIC_INIT_COUNT - 1] = 0x01dff000};

/* Zero-initialised data from 0x3995c0 up to the stack at 0x5dab80. */
char zero_data[0x5dab80 - 0x3995c0] __attribute__((used));

void _start(void) {
  for (;;) {
  }
}
