/* The game's layout for boot_image.c: code at 0x100000, data at the addresses the start-up
   and the game's main read, zero-initialised data from 0x3995c0. */
ENTRY(_start)
SECTIONS {
  . = 0x100000;
  .text : { *(.text .text.*) }
  . = 0x357dd8;
  .locate_pairs : { KEEP(*(.locate_pairs)) }
  . = 0x358d60;
  .timer_state : { KEEP(*(.timer_state)) }
  . = 0x3923f0;
  .static_ctors : { KEEP(*(.static_ctors)) }
  . = 0x3995c0;
  .bss : { *(.bss .bss.* COMMON) }
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.note*) *(.comment) *(.pdr)
                *(.gnu.attributes) *(.mdebug*) *(.data .data.* .rodata .rodata.*) }
}
