// ScriptType22: a script object that builds camera path controllers over the data area of its
// script instance and hands the last one made to the path-controller set as its active
// controller. Each factory makes one controller class; controllers are never freed singly.
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_classes_1/path_controllers.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

using CtrlConstruct = u32 (*)(GuestContext&, u32, u32);

// One controller class: its object size, its constructor and where its five target words lie in
// the parameter block.
struct St22Factory {
  // The heap request in st22_make uses this size as it stands, so it has to cover everything the
  // constructor writes.
  u32 bytes;
  CtrlConstruct construct;
  // Byte offset from the start of the parameter block, not from the script instance or the
  // controller.
  u32 targets;
};

// Read as a 36-byte controller whose target words lie at 44, 48, 52, 56 and 60 of the block.
constexpr St22Factory ST22_PCTRL01 = {36, ctrl_follow_construct, 44};
constexpr St22Factory ST22_PCTRL02 = {36, ctrl_pivot_construct, 64};
constexpr St22Factory ST22_PCTRL03 = {1424, ctrl_pathpair_construct, 828};
constexpr St22Factory ST22_PCTRL04 = {112, ctrl_orbit_construct, 60};
constexpr St22Factory ST22_PCTRL05 = {36, ctrl_point_construct, 32};
constexpr St22Factory ST22_PCTRL06 = {720, ctrl_patheye_construct, 448};
constexpr St22Factory ST22_PCTRL07 = {112, ctrl_followquad_construct, 88};
constexpr St22Factory ST22_PCTRL08 = {112, ctrl_focusquad_construct, 104};
constexpr St22Factory ST22_PCTRL09 = {36, ctrl_cone_construct, 68};
// This row and the next have the same object size but different target offsets, 452 and 448,
// because their parameter blocks differ. Equal sizes do not make rows interchangeable.
constexpr St22Factory ST22_PCTRL10 = {752, ctrl_behindpath_construct, 452};
constexpr St22Factory ST22_PCTRL11 = {752, ctrl_segpath_construct, 448};
// The state-handler classes' controllers.
constexpr St22Factory ST22_PCTRL12 = {144, offctrl_ctor, 36};
constexpr St22Factory ST22_PCTRL13 = {96, anchctrl_ctor, 52};
constexpr St22Factory ST22_PCTRL14 = {1456, railctrl_ctor, 836};
constexpr St22Factory ST22_PCTRL15 = {96, followctrl_ctor, 36};
constexpr St22Factory ST22_PCTRL16 = {784, pcc_construct, 460};
constexpr St22Factory ST22_PCTRL17 = {52, acc_construct, 28};

// The parameters are the data area of the object's script instance: an object without one (not
// bound yet, or unbound) makes no controller (one line).
void st22_make(GuestContext& c, u32 object, const St22Factory& f) {
  const u32 instance = mem_load32(object + SCRIPTABLE_INSTANCE);
  if (instance == 0) {
    // The limiter is static in a function shared by all factories, so every selector and every
    // controller class draws on the same allowance.
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st22] selector %08x has no script instance: no controller is made\n", object);
    return;
  }
  // The constructor receives the address of the instance's own data, not a copy made here.
  const u32 block = instance + ST22_INSTANCE_DATA;
  const u32 ctrl = heap_alloc(c, f.bytes);
  // When the heap gives nothing, ST22_CONTROLLER is left as it was, so st22_activate would still
  // switch to the controller made before.
  if (ctrl == 0) return;
  f.construct(c, ctrl, block);
  // Written after the constructor has run, so the constructor's own set-up cannot overwrite the
  // name.
  mem_store32(ctrl + ST22_CTRL_OWNER_NAME, mem_load32(object + GOBJ_NAME));
  // The new controller supplies its link value, which becomes the selector's property through the
  // selector's own set operation.
  const u32 link = cxx_vcall<u32>(c, ctrl, ST22_CTRL_SLOT_LINK);
  obj_vcall<void>(c, object, GOBJ_SLOT_SET_PROPERTY, link);
  for (u32 i = 0; i < ST22_TARGETS; ++i) {
    // A zero word is skipped and does not end the list: with words A, 0, B, 0, 0 both A and B are
    // added.
    const u32 target = mem_load32(block + f.targets + 4 * i);
    if (target != 0) ctrl_link_add(c, ctrl, target);
  }
  // Stored last, once the controller is constructed and its targets are linked. It replaces the
  // controller of an earlier factory call, so only the newest can be activated from here.
  mem_store32(object + ST22_CONTROLLER, ctrl);
}

}  // namespace

u32 st22_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST22_VTABLE);
  // Zero stands for no controller yet; st22_activate does nothing until a factory has succeeded.
  mem_store32(object + ST22_CONTROLLER, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, ST22_CLASS);
  return object;
}
GUEST_FUNCTION(st22_ctor, 0x157780)

void st22_bind_natives(GuestContext& c) {
  // The 19 entries pair each method name with the member constant at the same index, so the tables
  // must keep the same order and length.
  bind_class_methods(c, ST22_INVOKERS, ST22_MEMBERS, ST22_CLASS_NAME, ST22_METHOD_NAMES, 19);
}
GUEST_FUNCTION(st22_bind_natives, 0x1577d0)

void st22_activate(GuestContext& c, u32 object) {
  const u32 set = objslot_get(c, 0);
  // A factory only builds and stores a controller; the switch happens here. A script therefore
  // calls a factory first and this afterwards, and calling it with nothing stored leaves the set
  // as it is.
  const u32 ctrl = mem_load32(object + ST22_CONTROLLER);
  if (ctrl != 0) ctrl_switch_to(c, set, ctrl);
}
GUEST_FUNCTION(st22_activate, 0x1582a0)

void st22_make_pctrl15(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL15); }
// The factories differ only in the row they pass to st22_make. Each call allocates a new
// controller, even when the same factory is called twice.
GUEST_FUNCTION(st22_make_pctrl15, 0x1582e0)
void st22_make_pctrl01(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL01); }
GUEST_FUNCTION(st22_make_pctrl01, 0x1583a0)
void st22_make_pctrl02(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL02); }
GUEST_FUNCTION(st22_make_pctrl02, 0x158460)
void st22_make_pctrl03(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL03); }
GUEST_FUNCTION(st22_make_pctrl03, 0x158520)
void st22_make_pctrl17(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL17); }
// The factories stand in the order of their guest addresses, 0xc0 apart, and not in the order of
// their row numbers. Match a wrapper to its row by name and not by position.
GUEST_FUNCTION(st22_make_pctrl17, 0x1585e0)
void st22_make_pctrl04(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL04); }
GUEST_FUNCTION(st22_make_pctrl04, 0x1586a0)
void st22_make_pctrl05(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL05); }
GUEST_FUNCTION(st22_make_pctrl05, 0x158760)
void st22_make_pctrl12(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL12); }
GUEST_FUNCTION(st22_make_pctrl12, 0x158820)
void st22_make_pctrl06(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL06); }
GUEST_FUNCTION(st22_make_pctrl06, 0x1588e0)
void st22_make_pctrl07(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL07); }
GUEST_FUNCTION(st22_make_pctrl07, 0x1589a0)
void st22_make_pctrl08(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL08); }
GUEST_FUNCTION(st22_make_pctrl08, 0x158a60)
void st22_make_pctrl09(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL09); }
GUEST_FUNCTION(st22_make_pctrl09, 0x158b20)
void st22_make_pctrl10(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL10); }
GUEST_FUNCTION(st22_make_pctrl10, 0x158be0)
void st22_make_pctrl16(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL16); }
GUEST_FUNCTION(st22_make_pctrl16, 0x158ca0)
void st22_make_pctrl14(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL14); }
GUEST_FUNCTION(st22_make_pctrl14, 0x158d60)
void st22_make_pctrl13(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL13); }
// Rows 12 to 17 go through the same steps as the others, so their constructors must also accept
// the controller and the block, and their controllers must answer the link operation.
GUEST_FUNCTION(st22_make_pctrl13, 0x158e20)
void st22_make_pctrl11(GuestContext& c, u32 object) { st22_make(c, object, ST22_PCTRL11); }
GUEST_FUNCTION(st22_make_pctrl11, 0x158ee0)

}  // namespace guest
