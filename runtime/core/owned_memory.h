// The guest RAM the run-time owns: the EE kernel's part of RAM, below 0x80000, which the game's
// executable does not load into (the loader refuses one whose segment would) and its code does
// not touch (the kernel is the run-time's own).
// What the run-time keeps in guest memory on the game's behalf lives here, each place declared
// once in this map; the code that uses a place names it from here.
#pragma once
#include "runtime/core/types.h"

namespace owned {

constexpr u32 BEGIN = 0x00000000, END = 0x00080000;

// The C library's static words (errno, strtok, rand).
constexpr u32 LIBC_STATE = 0x00000f00, LIBC_STATE_END = 0x00001000;

// The kernel's SetSyscall replacements: one guest word per call number (runtime/core/kernel.h).
constexpr u32 SYSCALL_TABLE = 0x00001000, SYSCALL_TABLE_END = 0x00001400;

// The kind object slot pool's own statics: its two counts and the 32 blocks of 1552 bytes its
// records own (guest/kind_objects/kind_objects.h lays them out; the list headers and records
// lie in the game's data).
constexpr u32 KSLOT_POOL = 0x00060000, KSLOT_POOL_END = 0x0006c600;

// Entries the run-time gives to translated routines that the game's data names by address
// where the game's own entry is not known (identities only: no guest code lies at them), 4 bytes
// apart; each routine is registered at its own with GUEST_FUNCTION.
constexpr u32 ROUTINE_ENTRIES = 0x0006df00, ROUTINE_ENTRIES_END = 0x0006e000;
// The kind objects' drawing step, which their collision volumes' draw record names
// (guest/kind_objects).
constexpr u32 KOBJ_DRAW_ENTRY = 0x0006df00;

// Entries the run-time hands out to the operations of the tables it builds (identities only:
// no guest code lies at them), 4 bytes apart.
constexpr u32 TABLE_ENTRIES = 0x0006e000, TABLE_ENTRIES_END = 0x0006ff00;

// The console's IOP client libraries: their entries and loop heads, then their state and
// buffers (guest/platform/client_memory.h lays them out).
constexpr u32 CLIENT_ENTRIES = 0x0006ff00, CLIENT_STATE = 0x00070000, CLIENT_END = 0x00072000;

// Words the game keeps past the end of a soft-body pool record (guest/pooled_records).
constexpr u32 REC_AXIS_BLOCKS = 0x00072000, REC_AXIS_BLOCKS_END = 0x00072200;

// Tables of virtual operations the run-time builds for classes whose own table the game's data
// holds at no known place (runtime/core/bindings.h), 256 bytes each at most.
constexpr u32 BUILT_TABLES = 0x00072400, BUILT_TABLES_END = 0x00073000;
// The kind objects' classes of kinds 1, 2, 5, 6 and 7 (guest/kind_objects).
constexpr u32 KIND1_TABLE = 0x00072400, KIND2_TABLE = 0x00072500, KIND5_TABLE = 0x00072600;
constexpr u32 KIND6_TABLE = 0x00072700, KIND7_TABLE = 0x00072800, KIND_TABLES_END = 0x00072900;

// The controlled objects' pad binding syntax as the engine configuration gives it: its record of
// pointers, the button name table and the button masks parallel to it
// (guest/controlled_objects/controlled_objects.h lays them out).
constexpr u32 CO_PAD_SYNTAX = 0x00074000, CO_PAD_SYNTAX_END = 0x00074240;
// The controlled objects' lock-on highlight pulse: its level and rate, from the start values the
// engine configuration gives (guest/controlled_objects/co_update.h lays it out).
constexpr u32 CO_LOCKON_PULSE = 0x00074300, CO_LOCKON_PULSE_END = 0x00074310;

// The large objects' perception step: the table of its four behaviour handlers by index and the
// probe handler objects the run-time builds from the engine configuration
// (guest/large_object/lobj_behaviour.h lays them out).
constexpr u32 BEHAVIOUR_HANDLERS = 0x00074400, BEHAVIOUR_HANDLERS_END = 0x00074460;

// The kind of every value the engine configuration's loader stores, one byte per byte of the
// variables' data area (guest/system/config_values.h).
constexpr u32 CONFIG_KINDS = 0x00075000, CONFIG_KINDS_END = 0x00076000;

// What a model object answers for a bone whose matrices the heap could not give (it has no
// instance, or its instance no bone matrices or socket records): a bone record of two identity
// matrices, written afresh at each answer (guest/model).
constexpr u32 MODEL_REST_BONE = 0x00076200, MODEL_REST_BONE_END = 0x00076280;
// What a large object the heap gave no model object answers for its model's root motion: none,
// a zero vector written afresh at each answer (guest/model).
constexpr u32 MODEL_REST_MOTION = 0x00076280, MODEL_REST_MOTION_END = 0x00076290;

// Whether the play phase's last load found no main pack for its level (a byte): the phase then
// plays nothing and leaves for the menus (guest/startup/play_phase.cpp).
constexpr u32 PLAY_NO_LEVEL = 0x00076300, PLAY_NO_LEVEL_END = 0x00076310;

// Whether the main menu's title page has been passed (a byte): its page words are cleared when
// the front end's memory goes back to the heap, and the front end entered again opens on the
// main page (guest/front_end/main_menu.cpp).
constexpr u32 MAIN_MENU_TITLE_PASSED = 0x00076400, MAIN_MENU_TITLE_PASSED_END = 0x00076410;

// What the particle system answers for a texture slot its effect data's atlas does not hold (or
// with no effect data): an empty slot, a rectangle of no texels at the texture's corner, written
// afresh at each answer (guest/particles).
constexpr u32 PARTICLE_NO_SLOT = 0x00076700, PARTICLE_NO_SLOT_END = 0x00076710;

// The screen jitter's start values, as its first set-up finds them (the magnitude the game's
// data gives and the offset vectors its static initialiser stores): a word set once they are
// taken, the magnitude, the four vectors; a level's leave puts them back
// (guest/geometry_renderers/screen_jitter.cpp).
constexpr u32 JITTER_START = 0x00076800, JITTER_START_END = 0x00076860;

// A slot of the camera table's pool as the machine's start constructed it (its 16 slots are made
// alike); a level's leave puts every slot back to it (guest/model_draw/dedup_table.cpp).
constexpr u32 DEDUP_SLOT_START = 0x00077000, DEDUP_SLOT_START_END = 0x00077800;

// Which of the frame's draw nodes a model's own submission queued (its owner the draw object the
// model submitted its batches with), one byte per node of the draw-type registry's pool, written
// with the node (guest/render_lists).
constexpr u32 MODEL_NODES = 0x00078000, MODEL_NODES_END = 0x0007a000;

// Where the packet writers write on a DMA ring or VIF0 buffer that the heap refused: room that
// is never sent, handed out afresh at each reserve (guest/render).
constexpr u32 PACKET_SINK = 0x0007a000, PACKET_SINK_END = 0x00080000;

// Whether [a, a + size) lies inside the run-time's part of RAM.
constexpr bool holds(u32 a, u32 size) { return a >= BEGIN && a <= END && size <= END - a; }

}  // namespace owned
