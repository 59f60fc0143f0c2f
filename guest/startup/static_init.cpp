// The static initialisers that build the game's global objects and static arrays in place, before
// anything else of the game runs: constructors of other modules, arrays through the run-time's
// array construction (which calls the element constructors by guest address), destructors linked
// into the global destructor chain (which nothing ever walks).
#include "guest/menus/menus.h"
#include "guest/menus/option_screens.h"
#include "guest/menus/result_screens.h"
#include "guest/model_draw/model_draw.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/pooled_records/softbody.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/small_systems/hud_centre_panel.h"
#include "guest/startup/static_init_private.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/system/system.h"
#include "guest/world/world.h"

namespace guest {

using namespace static_init;

namespace static_init_detail {

// Element constructors and destructors of the static arrays, and the destructors registered.
constexpr u32 DLIST_CTOR_A = 0x139470, DLIST_CTOR_B = 0x189210, DLIST_CTOR_C = 0x249d50,
              DLIST_CTOR_D = 0x2c4030;
// These are passed to the array construction as guest addresses, so each must stay a valid entry
// even where it changes nothing. Some serve several arrays: 0x2556a0 and 0x1fde60 are each used
// for many arrays of 16-byte elements.
constexpr u32 NOOP_1CEC30 = 0x1cec30, NOOP_1FDE60 = 0x1fde60, NOOP_205150 = 0x205150,
              NOOP_220290 = 0x220290, NOOP_22D600 = 0x22d600, NOOP_2429B0 = 0x2429b0,
              NOOP_2434C0 = 0x2434c0, NOOP_2434D0 = 0x2434d0, NOOP_2443E0 = 0x2443e0,
              NOOP_2541F0 = 0x2541f0, NOOP_2556A0 = 0x2556a0, NOOP_25B3D0 = 0x25b3d0,
              NOOP_262110 = 0x262110;
constexpr u32 REC36_CTOR = 0x15bc80, SLOTTABLE_ENTRY_CTOR = 0x160900,
              FX_DRAWREC320_CTOR = 0x205160, MDL_CAM_ELEM_CTOR = 0x21bdb0, ZERO3_CTOR = 0x2209c0,
              REC1448_CTOR = 0x240390, POOLEDREC704_CTOR = 0x23f9a0,
              VU1DRAW_SLOT2176_CTOR = 0x258160, VU1DRAW_M_SLOT_CTOR = 0x262030,
              ELEM60_CTOR = 0x2d1940;

// Table A2: the members of the menu object 0x5c7410, in construction order.
constexpr u32 MENU_OBJECT = 0x5c7410;
// The member at +1132 has only 8 bytes before the next one at +1140. It is kept out of the two
// lists because its construction takes a second step, the store of its class table.
constexpr u32 MENU_BASE_MEMBER = 1132, MENU_MEMBER_CLASS_TABLE = 0x396560;
// offset counts from MENU_OBJECT. The constructor receives the member's full guest address, and
// the value it returns is not used.
struct MenuMember {
  u32 offset;
  u32 (*ctor)(GuestContext&, u32);
};
// The loop runs the entries in the order written, so that order is the construction order. The
// first one, at offset 16, is built at 0x5c7420.
constexpr MenuMember MENU_MEMBERS_BEFORE_BASE[] = {
    {16, startchk_ctor}, {56, main_menu_ctor}, {264, diffscr_ctor}, {316, component_menu_ctor}};
// Built only once the base member at +1132 is complete, including its class table.
constexpr MenuMember MENU_MEMBERS_AFTER_BASE[] = {
    {1140, savepanel_ctor}, {1940, options_ctor},  {2380, textview_ctor}, {2460, results_ctor},
    {3568, movlist_ctor},   {4468, stagesel_ctor}, {4892, entsum_ctor}};

}  // namespace static_init_detail

using namespace static_init_detail;

// ---- table A: objects built in place ----

void sinit_pair_399518(GuestContext& c) { rec8_clear(c, 0x399518); }
GUEST_FUNCTION(sinit_pair_399518, 0x38d200)

void sinit_camera_holder(GuestContext& c) {
  camera_init(c, 0x3a7700);  // the Camera member at +64 of 0x3a76c0
  // The two vectors follow the Camera directly: 0x3a7700 plus the 1984 bytes of a Camera is
  // 0x3a7ec0.
  store_vec4(0x3a7ec0, 0.0f, 0.0f, 0.0f, 0.0f);
  store_vec4(0x3a7ed0, 0.0f, -24.0f, 4.0f, 0.0f);
  // The arguments are the object, the guest address of its destructor and a further address for
  // this registration. That last address is different in each registration of this file and must
  // not be shared between two of them.
  cxx_register_global_dtor(c, 0x3a76c0, 0x127fd0, 0x3a7698);
}
GUEST_FUNCTION(sinit_camera_holder, 0x38d210)

void sinit_objmgr_k5(GuestContext& c) { pool384_construct(c, 0x3a9710); }
GUEST_FUNCTION(sinit_objmgr_k5, 0x38d700)

void sinit_objmgr_k4(GuestContext& c) { viewcb_list_construct(c, 0x3a9740); }
GUEST_FUNCTION(sinit_objmgr_k4, 0x38d710)

void sinit_objmgr_k2(GuestContext& c) { pool272_construct(c, 0x3a9760); }
GUEST_FUNCTION(sinit_objmgr_k2, 0x38d720)

void sinit_objmgr_k11(GuestContext& c) { framecb_list_construct(c, 0x3a9790); }
GUEST_FUNCTION(sinit_objmgr_k11, 0x38d730)

void sinit_objmgr_k6(GuestContext& c) { pool144_construct(c, 0x3a97b0); }
GUEST_FUNCTION(sinit_objmgr_k6, 0x38d740)

void sinit_objmgr_k1(GuestContext& c) { pool188_construct(c, 0x3a99e0); }
GUEST_FUNCTION(sinit_objmgr_k1, 0x38d750)

void sinit_objmgr_k9(GuestContext& c) { trig_set_construct(c, 0x3a9a30); }
GUEST_FUNCTION(sinit_objmgr_k9, 0x38d760)

void sinit_ctrl_owner(GuestContext& c) {
  ctrl_fixed_ctrl_construct(c, 0x3a9e60);
  mem_store32(0x3a9e94, 0);
  mem_store32(0x3a9e98, 0);
  // The object starts 48 bytes into the owner at 0x3a9e60. Its words at +4 and +8 are cleared
  // first, then its class table goes into +0.
  mem_store32(0x3a9e90, 0x393170);  // class table of the object at 0x3a9e90
}
GUEST_FUNCTION(sinit_ctrl_owner, 0x38d7a0)

void sinit_word_399818(GuestContext& c) {
  mem_store32(0x399818, 0x393440);
  stb1_return_self(c, 0x3ab9b8);
}
GUEST_FUNCTION(sinit_word_399818, 0x38d7f0)

void sinit_list_3b92c0(GuestContext& c) {
  stb1_return_self(c, 0x3998f0);
  empty_dlist(0x3b92c0);
}
GUEST_FUNCTION(sinit_list_3b92c0, 0x38df90)

void sinit_fade_object(GuestContext& c) {
  // game_pulse_init reads these four colour bytes.
  for (u32 a = 0x36fc78; a <= 0x36fc7b; ++a) mem_store8(a, 255);
  // Has to come after the loop, or it would pick up whatever the colour bytes held before they
  // became 255.
  game_pulse_init(c, startup::PULSE_SCREEN);
  cxx_register_global_dtor(c, startup::PULSE_SCREEN, 0x19cd50, 0x3ba330);
}
GUEST_FUNCTION(sinit_fade_object, 0x38e0e0)

void sinit_fades_3ba3b4(GuestContext& c) {
  // Sixteen 52-byte records, each with a ScreenFade at +4.
  for (u32 record = 0x3ba3b4; record != 0x3ba6f4; record += 52) fade_init(c, record + 4);
}
GUEST_FUNCTION(sinit_fades_3ba3b4, 0x38e140)

void sinit_ptrslots_3ba840(GuestContext& c) {
  // The bound is inclusive: four one-word slots, the last at 0x3ba84c.
  for (u32 slot = 0x3ba840; slot <= 0x3ba84c; slot += 4) keytable_init(c, slot);
}
GUEST_FUNCTION(sinit_ptrslots_3ba840, 0x38e1a0)

void sinit_vsync_draw_fade(GuestContext& c) { fade_init(c, 0x3bb5d8); }
GUEST_FUNCTION(sinit_vsync_draw_fade, 0x38f680)

void sinit_var_table(GuestContext& c) {
  lex_construct(c, 0x3bb610);
  // Replaces the first word of the object after lex_construct has run, so the object ends with
  // this class table whatever the constructor left there. Swapping the two lines would lose that
  // guarantee.
  mem_store32(0x3bb610, 0x394d10);
  cxx_register_global_dtor(c, 0x3bb610, 0x1b91f0, 0x3bb600);
}
GUEST_FUNCTION(sinit_var_table, 0x38f690)

void sinit_console_fonts(GuestContext& c) {
  con_font_construct(c, 0x3c3f90);
  con_font_construct(c, 0x3c3f98);
  shared_store_zero(c, 0x3c502c);
}
GUEST_FUNCTION(sinit_console_fonts, 0x38f6e0)

void sinit_pad_device(GuestContext& c) {
  // Stored before the constructor runs, so anything the constructor calls already finds -1 here.
  mem_store32(0x399a4c, 0xffffffff);
  pad_device_ctor(c, startup::PAD_DEVICE);
  cxx_register_global_dtor(c, startup::PAD_DEVICE, 0x1c2820, 0x3ce440);
}
GUEST_FUNCTION(sinit_pad_device, 0x38f780)

void sinit_word_3cfdf0(GuestContext&) { mem_store32(0x3cfdf0, 0x395050); }
GUEST_FUNCTION(sinit_word_3cfdf0, 0x38f7d0)

void sinit_dmapkt_tables(GuestContext&) {
  // The two DMA packet contexts (VIF1 and GIF) get their class table before they are built.
  mem_store32(0x3cfe80, 0x3950a0);
  mem_store32(0x3cff00, 0x3950a0);
}
GUEST_FUNCTION(sinit_dmapkt_tables, 0x38f7f0)

void sinit_render_core_block(GuestContext& c) {
  gsmem_area_construct(c, GSMEM_AREA);
}
GUEST_FUNCTION(sinit_render_core_block, 0x38f810)

void sinit_object_3811b0(GuestContext& c) {
  // The object at 0x38cf08 gets the same class table and the same destructor, in
  // sinit_menu_singleton.
  mem_store32(0x3811b0, 0x395180);
  for (u32 a = 0x399bd8; a <= 0x399bda; ++a) mem_store8(a, 0);
  // The fourth byte differs from the three before it: the group reads 0, 0, 0, 255.
  mem_store8(0x399bdb, 255);
  for (u32 a = 0x3eef80; a <= 0x3eef8c; a += 4) mem_storef(a, 0.0f);
  cxx_register_global_dtor(c, 0x3811b0, 0x1e53e0, 0x3ee8c0);
}
GUEST_FUNCTION(sinit_object_3811b0, 0x3907a0)

void sinit_noop_records_40cd80(GuestContext& c) {
  // The empty constructor leaves the records as they are; the calls are still made.
  for (u32 record = 0x40cd80; record != 0x40df80; record += 144) stb1_return_self(c, record);
  // The bound here names the last record, giving four records of 128 bytes. The loop above stops
  // at an exclusive end instead: 0x1200 bytes in steps of 144 make 32 records. Its != test needs
  // the distance to be an exact multiple of the step.
  for (u32 record = 0x40df90; record <= 0x40e110; record += 128) stb1_return_self(c, record);
}
GUEST_FUNCTION(sinit_noop_records_40cd80, 0x390850)

void sinit_objmgr_k10(GuestContext& c) { linkmgr_construct(c, 0x50ee30); }
GUEST_FUNCTION(sinit_objmgr_k10, 0x390ce0)

void sinit_pooled_records(GuestContext& c) {
  pooled_rec128_construct(c, 0x51d220);
  // After the array's address come the element constructor, the element destructor (0 for none),
  // the element size and the count. The eight elements start right behind the 128-byte record, at
  // 0x51d220 + 0x80.
  cxx_array_construct(c, 0x51d2a0, POOLEDREC704_CTOR, 0, 704, 8);
}
GUEST_FUNCTION(sinit_pooled_records, 0x390ea0)

void sinit_camera_540140(GuestContext& c) {
  camera_init(c, 0x540140);
  // The destructor is the one that the Camera arrays in sinit_world_cameras name for their
  // elements; the holder at 0x3a76c0 has another, 0x127fd0.
  cxx_register_global_dtor(c, 0x540140, 0x127f70, 0x540120);
}
GUEST_FUNCTION(sinit_camera_540140, 0x3913c0)

void sinit_fade_5c65a0(GuestContext& c) { fade_init(c, 0x5c65a0); }
GUEST_FUNCTION(sinit_fade_5c65a0, 0x391800)

void sinit_objmgr_k12(GuestContext& c) { rec56mgr_construct(c, 0x5c7210); }
GUEST_FUNCTION(sinit_objmgr_k12, 0x391860)

void sinit_hud_objects(GuestContext& c) {
  hud_corner_image_ctor(c, 0x5c7230);
  panel_ctor(c, 0x5c7250);
  cxx_array_construct(c, 0x5c7280, ELEM60_CTOR, 0, 60, 4);
}
GUEST_FUNCTION(sinit_hud_objects, 0x3918a0)

void sinit_fade_5c73c0(GuestContext& c) {
  fade_init(c, 0x5c73c0);
  // Read as one little-endian word, the four bytes are 0xffdda610.
  mem_store8(0x389990, 16);
  mem_store8(0x389991, 166);
  mem_store8(0x389992, 221);
  mem_store8(0x389993, 255);
}
GUEST_FUNCTION(sinit_fade_5c73c0, 0x391950)

void sinit_menu_object(GuestContext& c) {
  for (const MenuMember& m : MENU_MEMBERS_BEFORE_BASE) m.ctor(c, MENU_OBJECT + m.offset);
  // The base constructor must run before the store below, which puts the member's own class table
  // into its first word. The other way round, the constructor could overwrite it.
  menu_base_ctor(c, MENU_OBJECT + MENU_BASE_MEMBER);
  mem_store32(MENU_OBJECT + MENU_BASE_MEMBER, MENU_MEMBER_CLASS_TABLE);
  for (const MenuMember& m : MENU_MEMBERS_AFTER_BASE) m.ctor(c, MENU_OBJECT + m.offset);
  // One registration, made after the last member is built, covers the whole object; the members
  // are not registered here one by one.
  cxx_register_global_dtor(c, MENU_OBJECT, 0x2aa010, 0x5c7400);
}
GUEST_FUNCTION(sinit_menu_object, 0x3919a0)

void sinit_fade_5ca320(GuestContext& c) {
  fade_init(c, 0x5ca320);
  for (u32 a = 0x39a2b8; a <= 0x39a2bb; ++a) mem_store8(a, 255);
}
GUEST_FUNCTION(sinit_fade_5ca320, 0x392020)

void sinit_fades_5ca340(GuestContext& c) {
  fade_init(c, 0x5ca340);
  fade_init(c, 0x5ca360);
}
GUEST_FUNCTION(sinit_fades_5ca340, 0x3920f0)

void sinit_menu_singleton(GuestContext& c) {
  mem_store32(0x38cf08, 0x395180);
  cxx_register_global_dtor(c, 0x38cf08, 0x1e53e0, 0x5ca460);
  // Built after the first object has been registered, so the two enter the destructor chain in the
  // order of their construction.
  tagh_ctor(c, 0x39a2f8);
  cxx_register_global_dtor(c, 0x39a2f8, 0x2e23c0, 0x5ca470);
}
GUEST_FUNCTION(sinit_menu_singleton, 0x392290)

void sinit_menu_state_records(GuestContext& c) {
  struct Fill {
    u32 record, a1, a2, source;
  };
  // The records are 96 bytes apart. Only these four values vary; the last three arguments of the
  // constructor are the same for all of them.
  constexpr Fill FILLS[] = {{0x5ca930, 16, 47, 0x38d170},
                            {0x5ca990, 1, 46, 0x38d180},
                            {0x5ca9f0, 8, 15, 0x38d190}};
  for (const Fill& f : FILLS) btnseq_ctor(c, f.record, f.a1, s32(f.a2), f.source, 4, 0x3c000, 0x3cf10);
}
GUEST_FUNCTION(sinit_menu_state_records, 0x392350)

// ---- table B: static arrays ----

void sinit_objlist_nodes(GuestContext& c) {
  // 320 nodes of 16 bytes fill 0x1400 bytes and end at 0x3a94e0, exactly where the list header
  // emptied below begins. A higher count would build nodes over that header.
  cxx_array_construct(c, 0x3a80e0, DLIST_CTOR_A, 0x139420, 16, 320);
  // The chain gets 0 as the object and a routine of its own, 0x139400, while the destructor of a
  // single node, 0x139420, goes to the array construction. The other registrations with object 0
  // in this file follow the same pattern.
  cxx_register_global_dtor(c, 0, 0x139400, 0x3a80d0);
  empty_dlist(0x3a94e0);
}
GUEST_FUNCTION(sinit_objlist_nodes, 0x38d2c0)

void sinit_rec36_array(GuestContext& c) {
  cxx_array_construct(c, 0x3abb00, REC36_CTOR, 0, 36, 16);
}
GUEST_FUNCTION(sinit_rec36_array, 0x38d910)

void sinit_object_slot_table(GuestContext& c) {
  cxx_array_construct(c, 0x3ac9b0, SLOTTABLE_ENTRY_CTOR, 0, 16, 2);
}
GUEST_FUNCTION(sinit_object_slot_table, 0x38dab0)

void sinit_lists_3acb88(GuestContext& c) {
  empty_dlist(0x3acb88);
  empty_dlist(0x3acb98);
  // These elements are 24 bytes each, not the 16 of the nodes at 0x3a80e0, and have their own
  // constructor and destructor. The 32 of them end at 0x3acec0.
  cxx_array_construct(c, 0x3acbc0, DLIST_CTOR_B, 0x1891c0, 24, 32);
  cxx_register_global_dtor(c, 0, 0x1891a0, 0x3acba8);
}
GUEST_FUNCTION(sinit_lists_3acb88, 0x38de50)

void sinit_render_state_stack(GuestContext& c) {
  cxx_array_construct(c, 0x3d38f0, NOOP_1CEC30, 0, 368, 4);
}
GUEST_FUNCTION(sinit_render_state_stack, 0x38f820)

void sinit_arrays_4bc6d0(GuestContext& c) {
  // The vector and both arrays lie without a gap: 16 bytes, then 128 * 16 = 0x800 bytes up to
  // 0x4bcee0, where the second array starts.
  store_vec4(0x4bc6d0, 0.0f, 0.0f, 0.0f, 0.0f);
  cxx_array_construct(c, 0x4bc6e0, NOOP_1FDE60, 0, 16, 128);
  cxx_array_construct(c, 0x4bcee0, NOOP_1FDE60, 0, 16, 128);
}
GUEST_FUNCTION(sinit_arrays_4bc6d0, 0x390980)

void sinit_fx_draw_records(GuestContext& c) {
  // The 192 records take 0xf000 bytes and end at 0x4e4ac0, 128 bytes short of the second array.
  cxx_array_construct(c, 0x4d5ac0, FX_DRAWREC320_CTOR, 0, 320, 192);
  cxx_array_construct(c, 0x4e4b40, NOOP_205150, 0, 64, 4);
}
GUEST_FUNCTION(sinit_fx_draw_records, 0x3909f0)

void sinit_dedup_pool(GuestContext& c) {
  cxx_array_construct(c, 0x4f5ac0, MDL_CAM_ELEM_CTOR, 0x21bd50, 2048, 16);
  // Must follow the array construction, since the state it keeps is that of freshly constructed
  // slots. Called earlier, it would keep storage on which no constructor had run.
  dedup_pool_keep_start();  // what a level's leave puts the slots back to
  cxx_register_global_dtor(c, 0x4f5ac0, 0x21bcf0, 0x4f5a98);
}
GUEST_FUNCTION(sinit_dedup_pool, 0x390b00)

void sinit_array_4fdb00(GuestContext& c) {
  // Three elements of 32 bytes end at 0x4fdb60, the start of the array that sinit_array_4fdb60
  // builds, so there is no room for a fourth.
  cxx_array_construct(c, 0x4fdb00, NOOP_220290, 0, 32, 3);
}
GUEST_FUNCTION(sinit_array_4fdb00, 0x390b60)

void sinit_array_4fdb60(GuestContext& c) {
  cxx_array_construct(c, 0x4fdb60, ZERO3_CTOR, 0, 16, 2000);
}
GUEST_FUNCTION(sinit_array_4fdb60, 0x390b80)

void sinit_world_cameras(GuestContext& c) {
  // The WorldState at 0x505bc0: four Cameras at its +384 and four at its +8320.
  cxx_array_construct(c, 0x505d40, CAMERA_INIT, 0x127f70, 1984, 4);
  // Four Cameras of 1984 bytes take 0x1f00 bytes, so the first group ends exactly where this one
  // starts. The eight lie in one run but are built as two arrays.
  cxx_array_construct(c, 0x507c40, CAMERA_INIT, 0x127f70, 1984, 4);
  // Registers the WorldState itself, once, rather than each group of Cameras.
  cxx_register_global_dtor(c, 0x505bc0, 0x228970, 0x505bb0);
}
GUEST_FUNCTION(sinit_world_cameras, 0x390bb0)

void sinit_array_50c010(GuestContext& c) {
  // The eight elements end at 0x50c090, where the array of sinit_array_50c090 begins.
  cxx_array_construct(c, 0x50c010, NOOP_1FDE60, 0, 16, 8);
}
GUEST_FUNCTION(sinit_array_50c010, 0x390c30)

void sinit_array_50c090(GuestContext& c) {
  cxx_array_construct(c, 0x50c090, NOOP_22D600, 0, 384, 2);
}
GUEST_FUNCTION(sinit_array_50c090, 0x390c50)

void sinit_rec1448_array(GuestContext& c) {
  cxx_array_construct(c, 0x50efc0, REC1448_CTOR, 0, 1448, 7);
}
GUEST_FUNCTION(sinit_rec1448_array, 0x390d50)

void sinit_array_513480(GuestContext& c) {
  cxx_array_construct(c, 0x513480, NOOP_2429B0, 0, 144, 64);
}
GUEST_FUNCTION(sinit_array_513480, 0x390d70)

void sinit_arrays_5159a0(GuestContext& c) {
  // This array ends at 0x5171a0. The 0x800 bytes from there to the second array at 0x5179a0 are
  // not written here.
  cxx_array_construct(c, 0x5159a0, NOOP_2434D0, 0, 48, 128);
  cxx_array_construct(c, 0x5179a0, NOOP_2434C0, 0, 48, 128);
}
GUEST_FUNCTION(sinit_arrays_5159a0, 0x390d90)

void sinit_arrays_5191a0(GuestContext& c) {
  // Three neighbours with no space between them: 256 * 48 = 0x3000 bytes lead to 0x51c1a0, and 256
  // * 16 = 0x1000 more lead to the identity matrix at 0x51d1a0. Growing either array would
  // overwrite what follows it.
  cxx_array_construct(c, 0x5191a0, NOOP_2443E0, 0, 48, 256);
  cxx_array_construct(c, 0x51c1a0, NOOP_1FDE60, 0, 16, 256);
  store_mat4(c, 0x51d1a0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}
GUEST_FUNCTION(sinit_arrays_5191a0, 0x390df0)

void sinit_marker_nodes(GuestContext& c) {
  empty_dlist(0x522590);
  empty_dlist(0x5225a0);
  // The 32 nodes end at 0x5227c0, where sinit_mats_5227c0 stores its first matrix.
  cxx_array_construct(c, 0x5225c0, DLIST_CTOR_C, 0x249d00, 16, 32);
  cxx_register_global_dtor(c, 0, 0x249ce0, 0x5225b0);
}
GUEST_FUNCTION(sinit_marker_nodes, 0x390f10)

void sinit_arrays_536060(GuestContext& c) {
  cxx_array_construct(c, 0x536060, NOOP_2541F0, 0, 112, 5);
  // Exchanges y and z, with the same values as the matrices at 0x5227c0 and 0x5400e0. Its 64 bytes
  // end at 0x53bcd0, the start of the next initialiser's first array.
  store_mat4(c, 0x53bc90, {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
}
GUEST_FUNCTION(sinit_arrays_536060, 0x391230)

void sinit_arrays_53bcd0(GuestContext& c) {
  cxx_array_construct(c, 0x53bcd0, NOOP_2556A0, 0, 16, 200);
  cxx_array_construct(c, 0x53ca80, NOOP_2556A0, 0, 16, 32);
  store_mat4(c, 0x5400e0, {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
}
GUEST_FUNCTION(sinit_arrays_53bcd0, 0x3912c0)

void sinit_arrays_540a50(GuestContext& c) {
  cxx_array_construct(c, 0x540a50, NOOP_2556A0, 0, 16, 32);
  // Ten slots of 2176 bytes, the only elements here that have a destructor; the registration below
  // is for them.
  cxx_array_construct(c, 0x540ec0, VU1DRAW_SLOT2176_CTOR, 0x258100, 2176, 10);
  cxx_register_global_dtor(c, 0, 0x2580e0, 0x540e80);
}
GUEST_FUNCTION(sinit_arrays_540a50, 0x391490)

void sinit_arrays_546410(GuestContext& c) {
  // Twenty elements of 16 bytes end at 0x546550, where the next array starts; the third array
  // stands apart at 0x546d00.
  cxx_array_construct(c, 0x546410, NOOP_2556A0, 0, 16, 20);
  cxx_array_construct(c, 0x546550, NOOP_2556A0, 0, 16, 100);
  cxx_array_construct(c, 0x546d00, NOOP_2556A0, 0, 16, 32);
}
GUEST_FUNCTION(sinit_arrays_546410, 0x391500)

void sinit_array_5477f0(GuestContext& c) {
  cxx_array_construct(c, 0x5477f0, NOOP_25B3D0, 0, 64, 5);
}
GUEST_FUNCTION(sinit_array_5477f0, 0x391580)

void sinit_vu1draw_m_slots(GuestContext& c) {
  // The Catmull-Rom basis.
  store_mat4(c, 0x3837e0, {-0.5f, 1.5f, -1.5f, 0.5f, 1.0f, -2.5f, 2.0f, -0.5f,
                           -0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
  // By far the largest array here: 30 slots of 7360 bytes, 220800 in all, ending at 0x57f4c0.
  cxx_array_construct(c, 0x549640, VU1DRAW_M_SLOT_CTOR, 0x261fd0, 7360, 30);
  cxx_register_global_dtor(c, 0, 0x261fb0, 0x549600);
  // The five elements end at 0x57f590, the first address of the array built by sinit_array_57f590.
  cxx_array_construct(c, 0x57f540, NOOP_2556A0, 0, 16, 5);
}
GUEST_FUNCTION(sinit_vu1draw_m_slots, 0x3915a0)

void sinit_array_57f590(GuestContext& c) {
  cxx_array_construct(c, 0x57f590, NOOP_262110, 0, 48, 10);
}
GUEST_FUNCTION(sinit_array_57f590, 0x391680)

void sinit_interp_weights(GuestContext& c) {
  // The reciprocal denominators of the four cubic Lagrange basis polynomials over the nodes
  // x0..x3 (executable data), grouped as the game computes them.
  const f32 x0 = mem_loadf(0x35e2e0), x1 = mem_loadf(0x35e2e4), x2 = mem_loadf(0x35e2e8),
            x3 = mem_loadf(0x35e2ec);
  // Computes 1 / ((xi - a) * ((xi - b) * (xi - cc))). The product of b and cc is formed first and
  // a is multiplied in last; since float results are rounded at each step, another grouping could
  // change the low bits. The four nodes must differ from one another, or a product becomes zero.
  auto weight = [](f32 xi, f32 a, f32 b, f32 cc) {
    return fpu_div(1.0f, fpu_mul(fpu_sub(xi, a), fpu_mul(fpu_sub(xi, b), fpu_sub(xi, cc))));
  };
  // The node a weight belongs to comes first and the other three follow in the order the grouping
  // needs, so the arguments must not be sorted. With nodes 0, 1, 2, 3 the four results would be
  // -1/6, 1/2, -1/2 and 1/6; the first is 1 / (-3 * (-2 * -1)).
  mem_storef(0x5c5430, weight(x0, x3, x2, x1));
  mem_storef(0x5c5434, weight(x1, x3, x0, x2));
  mem_storef(0x5c5438, weight(x2, x3, x1, x0));
  mem_storef(0x5c543c, weight(x3, x2, x1, x0));
  cxx_array_construct(c, 0x5c5440, NOOP_2556A0, 0, 16, 200);
  cxx_array_construct(c, 0x5c6140, NOOP_2556A0, 0, 16, 32);
}
GUEST_FUNCTION(sinit_interp_weights, 0x3916c0)

void sinit_lists_5c88a0(GuestContext& c) {
  // 64 elements of 96 bytes take 0x1800 bytes and end at 0x5ca0a0, the first of the two list
  // headers emptied below.
  cxx_array_construct(c, 0x5c88a0, DLIST_CTOR_D, 0x2c3fe0, 96, 64);
  cxx_register_global_dtor(c, 0, 0x2c3fc0, 0x5c8890);
  empty_dlist(0x5ca0a0);
  empty_dlist(0x5ca0b0);
}
GUEST_FUNCTION(sinit_lists_5c88a0, 0x391d20)

}  // namespace guest
