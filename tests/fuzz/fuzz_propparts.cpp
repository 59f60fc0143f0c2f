// The draw resource that the props of the third script group hold, as they size and walk their
// arrays by its parts: a pack's draw resource (offsets from its start), its bytes noted as the
// keyed directory notes the bytes its pack read for one, prepared as the directory prepares it
// (or never prepared), named by a key-table entry's draw record (key 2000) and taken by a
// breakable prop (ScriptType34) and an animated prop (ScriptType37) as their definitions take
// it: the breakable prop's part matrices made and moved, the prop broken into a piece a part,
// stepped and its pieces given back, and, of mesh collision, its collision body given the shape
// of its parts' first collision block (its bounds from the block's triangles); the animated
// prop's placements made (its model instance without an animation resource; the pose, which
// needs the VU0 programs and the DMAC, is left out).
//
// Input: u8 flags (bit 0: the directory's prepare prepares the resource, else it was never
// prepared; bit 1: the entry names the resource as the breakable prop's broken model too; bit 2:
// the breakable prop collides by its mesh), then the resource's bytes (at most 64 KiB), placed at
// RESOURCE with zeros in the 64 KiB round them.
//
// Findings: an access that leaves guest memory for the I/O dispatch while the props hold the
// resource; a change of a byte of the heap past the props' own blocks (the heap holds a pattern
// from where their first block starts), or of guest RAM from the end of the run-time's own words
// to 2 MiB other than the props' objects (the resource among them: no prop writes into it).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/world/world.h"
#include "runtime/core/owned_memory.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/pack_file_notes.h"

namespace {

constexpr size_t MAX_RESOURCE = 0x10000;
constexpr u32 RESOURCE = 0x100000, AROUND = 0x10000;
// The two props, the key-table entry with its draw and animation records, the heap's free word.
constexpr u32 OBJECTS = 0x1f0000, BREAKABLE = OBJECTS, ANIMATED = OBJECTS + 0x400,
              ENTRY = OBJECTS + 0x800, DRAW_RECORD = OBJECTS + 0x900, ANIM_RECORD = OBJECTS + 0x940,
              FREE_WORD = OBJECTS + 0x980, OBJECTS_END = OBJECTS + 0x1000;
constexpr u32 HEAP = 0x800000, HEAP_ROOM = 0x100000, STACK_TOP = 0x1800000;
constexpr u32 NOTE_SLOT = 3;
constexpr u8 HEAP_FILL = 0xa5;

u32 heap_next() { return HEAP + HEAP_ROOM - mem_load32(FREE_WORD); }

void entry(bool broken) {
  using namespace guest;
  const s32 keys[] = {ST34_KEY_MAIN, PROP_KEY_ANIM, ST34_KEY_BROKEN};
  const u32 values[] = {DRAW_RECORD, ANIM_RECORD, DRAW_RECORD};
  const u32 n = broken ? 3 : 2;
  mem_store32(ENTRY + KRECORD_COUNT, n);
  for (u32 i = 0; i < n; ++i) {
    mem_store32(ENTRY + KRECORD_ITEMS + KITEM_BYTES * i + KITEM_KIND, u32(keys[i]));
    mem_store32(ENTRY + KRECORD_ITEMS + KITEM_BYTES * i + KITEM_VALUE, values[i]);
    test::note_entry_value(u32(keys[i]), values[i]);
  }
  test::plant_holder(DRAW_RECORD, RES_CLASS_DRAW, RESOURCE);
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  mem_store32(FREE_WORD, HEAP_ROOM);
  heap_set_arena(c, HEAP, FREE_WORD);
  stb1_body_pool_init(c);
  // The collision bodies' pool, with a body for the breakable prop.
  pool384_construct(c, STB1_BODY_POOL);
  pool384_create(c, STB1_BODY_POOL, 1);

  fuzz::Input in(data, size);
  const u8 flags = in.byte();
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_RESOURCE, &n);
  std::memset(mem_host_ptr(RESOURCE - AROUND), 0, 2 * AROUND + u32(n));
  mem_write_block(RESOURCE, bytes, u32(n));
  res_bytes_note(NOTE_SLOT, RESOURCE, u32(n));
  if ((flags & 1) != 0) draw_res_prepare_loaded(c, RESOURCE);
  entry((flags & 2) != 0);

  const u32 first = heap_next();
  std::memset(mem_host_ptr(first), HEAP_FILL, HEAP + HEAP_ROOM - first);
  const std::vector<u8> low(mem_host_ptr(owned::END), mem_host_ptr(fuzz::LOW_RAM_MASK + 1));
  {
    const fuzz::IoTrap trap;
    mat4_identity(c, BREAKABLE + GOBJ_MATRIX);
    st34_ctor(c, BREAKABLE);
    st34_apply_definition(c, BREAKABLE, ENTRY);
    st34_matrix_changed(c, BREAKABLE, BREAKABLE + GOBJ_MATRIX);
    st34_shatter(c, BREAKABLE, mem_load32(BREAKABLE + ST34_MAIN_ITEM));
    st34_update(c, BREAKABLE, 1.0f / 60.0f);
    st34_give_pieces(c, BREAKABLE);
    if ((flags & 4) != 0) {
      mem_store32(BREAKABLE + STB1_COLL_KIND, u32(ST34_COLL_MESH));
      st34_make_collision(c, BREAKABLE);
    }

    mat4_identity(c, ANIMATED + GOBJ_MATRIX);
    st37_ctor(c, ANIMATED);
    st37_apply_definition(c, ANIMATED, ENTRY);
  }
  for (u32 a = heap_next(); a < HEAP + HEAP_ROOM; ++a)
    if (mem_load8(a) != HEAP_FILL) std::abort();  // written past the props' blocks
  const u8* now = static_cast<const u8*>(mem_host_ptr(owned::END));
  for (u32 i = 0; i < low.size(); ++i) {
    const u32 a = owned::END + i;
    if (now[i] != low[i] && (a < OBJECTS || a >= OBJECTS_END)) std::abort();
  }
  return 0;
}
