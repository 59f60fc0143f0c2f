// The class descriptor initialisers: each fills one ClassDescriptor of the game's class tree with
// its name text and its parent (two stores); together with the two initialisers that fill one
// besides constants they complete the tree under the root 0x3826f8. Descriptors are compared by
// address only, so the records may be filled in any order.
#include "guest/startup/static_init_private.h"

namespace guest {

using namespace static_init;
using namespace startup;

// Fills fixed class records in guest memory, storing in each the address of its name text and of
// its parent record, so that the links can be followed upwards from a class to the root. The
// functions pass only constants to fill_descriptor, and each is tied by GUEST_FUNCTION to a guest
// code address of its own. Nothing is computed or read back, so running one again stores the same
// two words. They share no state but the records, and are listed by rising record address, except
// for the one at the end that fills two.
void class_desc_init_369008(GuestContext&) {
  // The arguments are the record, its name text and its parent, in that order. All three are plain
  // numbers, so a swapped pair would still compile and would quietly link the wrong addresses.
  fill_descriptor(0x369008, 0x369028, DESC_SCRIPTABLE_OBJECT);
}
// The number here is the function's code address, not its record's. The two are easily confused,
// because the highest record below, 0x38d118, lies just under this lowest code address, 0x38d290.
GUEST_FUNCTION(class_desc_init_369008, 0x38d290)

void class_desc_init_369390(GuestContext&) {
  // The text starts 8 bytes after the record, exactly the room of two 32-bit words, so a third
  // word stored in this record would overwrite the start of the name.
  fill_descriptor(0x369390, 0x369398, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_369390, 0x38d330)

void class_desc_init_36d7a8(GuestContext&) {
  fill_descriptor(0x36d7a8, 0x36d7b0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36d7a8, 0x38d810)

void class_desc_init_36d828(GuestContext&) {
  fill_descriptor(0x36d828, 0x36d830, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36d828, 0x38d840)

void class_desc_init_36da30(GuestContext&) {
  // Here the text lies 184 bytes after its record (0x36dae8 - 0x36da30), not 8. The distance
  // varies from class to class, so a name address cannot be worked out from the record and has to
  // be spelled out.
  fill_descriptor(0x36da30, 0x36dae8, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36da30, 0x38d870)

void class_desc_init_36dc88(GuestContext&) {
  fill_descriptor(0x36dc88, 0x36dc90, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36dc88, 0x38d8a0)

void class_desc_init_36dd88(GuestContext&) {
  fill_descriptor(0x36dd88, 0x36dde0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36dd88, 0x38d930)

void class_desc_init_36de08(GuestContext&) {
  // The parent is the game object itself, so this class stands beside the scriptable object and
  // not under it: a climb from 0x36de08 goes to DESC_GAME_OBJECT and then to the root, without
  // meeting DESC_SCRIPTABLE_OBJECT.
  fill_descriptor(0x36de08, 0x36df18, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36de08, 0x38d9b0)

void class_desc_init_36df28(GuestContext&) {
  fill_descriptor(0x36df28, 0x36df30, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36df28, 0x38d9e0)

void class_desc_init_36dfc8(GuestContext&) {
  fill_descriptor(0x36dfc8, 0x36dfd0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36dfc8, 0x38da10)

void class_desc_init_36e080(GuestContext&) {
  fill_descriptor(0x36e080, 0x36e0f8, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e080, 0x38da80)

void class_desc_init_36e108(GuestContext&) {
  fill_descriptor(0x36e108, 0x36e110, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e108, 0x38dad0)

void class_desc_init_36e120(GuestContext&) {
  fill_descriptor(0x36e120, 0x36e140, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e120, 0x38db00)

void class_desc_init_36e1d0(GuestContext&) {
  fill_descriptor(0x36e1d0, 0x36e1d8, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e1d0, 0x38db30)

void class_desc_init_36e2b8(GuestContext&) {
  fill_descriptor(0x36e2b8, 0x36e2d0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e2b8, 0x38db60)

void class_desc_init_36e380(GuestContext&) {
  fill_descriptor(0x36e380, 0x36e390, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e380, 0x38db90)

void class_desc_init_36e548(GuestContext&) {
  fill_descriptor(0x36e548, 0x36e590, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e548, 0x38dbc0)

void class_desc_init_36e5e8(GuestContext&) {
  fill_descriptor(0x36e5e8, 0x36e5f0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e5e8, 0x38dbf0)

void class_desc_init_36e688(GuestContext&) {
  fill_descriptor(0x36e688, 0x36e690, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e688, 0x38dc20)

void class_desc_init_36e6a0(GuestContext&) {
  fill_descriptor(0x36e6a0, 0x36e6a8, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e6a0, 0x38dc50)

void class_desc_init_36e900(GuestContext&) {
  // The record is given by its constant because seven later calls, the first for 0x3897f8, name
  // the same constant as parent. Classes are matched by address, so the record filled here and the
  // address those children store must stay the same.
  fill_descriptor(DESC_LARGE_OBJECT, 0x36ee10, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36e900, 0x38dc80)

void class_desc_init_36f020(GuestContext&) {
  fill_descriptor(0x36f020, 0x36f030, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36f020, 0x38dcb0)

void class_desc_init_36f310(GuestContext&) {
  // Only the link to DESC_CONTROLLED_OBJECT is stored here. None of the functions in this list
  // fills that parent's own record, so the climb from 0x36f310 to the root also depends on that
  // record having been filled.
  fill_descriptor(0x36f310, 0x36f320, DESC_CONTROLLED_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36f310, 0x38de20)

void class_desc_init_36f448(GuestContext&) {
  fill_descriptor(0x36f448, 0x36f490, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36f448, 0x38ded0)

void class_desc_init_36f4a0(GuestContext&) {
  // DESC_SCRIPT_TYPE_BASE1 is used as a parent here before the call further down that fills it.
  // That works because just the parent's address is stored and its contents are not needed yet.
  fill_descriptor(0x36f4a0, 0x36f4e0, DESC_SCRIPT_TYPE_BASE1);
}
GUEST_FUNCTION(class_desc_init_36f4a0, 0x38df00)

void class_desc_init_36f5f8(GuestContext&) {
  fill_descriptor(0x36f5f8, 0x36f610, DESC_SCRIPT_TYPE_BASE1);
}
GUEST_FUNCTION(class_desc_init_36f5f8, 0x38df30)

void class_desc_init_36f718(GuestContext&) {
  // Four records take this one as parent: 0x36f4a0, 0x36f5f8, 0x36f7c0 and 0x36f988. A change of
  // parent here moves all four with it, since they hold its address and not a copy of its links.
  fill_descriptor(DESC_SCRIPT_TYPE_BASE1, 0x36f770, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_36f718, 0x38df60)

void class_desc_init_36f7c0(GuestContext&) {
  fill_descriptor(0x36f7c0, 0x36f7d0, DESC_SCRIPT_TYPE_BASE1);
}
GUEST_FUNCTION(class_desc_init_36f7c0, 0x38dfd0)

void class_desc_init_382660(GuestContext&) {
  // The only call here that names the root as parent.
  fill_descriptor(DESC_GAME_OBJECT, 0x382668, DESC_CLASS_ROOT);
}
GUEST_FUNCTION(class_desc_init_382660, 0x390cb0)

void class_desc_init_3826f8(GuestContext&) { fill_descriptor(DESC_CLASS_ROOT, 0x382700, 0); }
// The root's parent is 0, the one record here with nothing above it. That zero is what marks the
// end of a climb, so it must not be replaced by a record address.
GUEST_FUNCTION(class_desc_init_3826f8, 0x390cf0)

void class_desc_init_382710(GuestContext&) {
  // Joins the scriptable classes to the rest of the tree: 0x369008, for example, leads to this
  // record, then to DESC_GAME_OBJECT, then to DESC_CLASS_ROOT, whose parent is 0.
  fill_descriptor(DESC_SCRIPTABLE_OBJECT, 0x382738, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_382710, 0x390d10)

void class_desc_init_382860(GuestContext&) {
  fill_descriptor(0x382860, 0x382870, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_382860, 0x390ee0)

void class_desc_init_389308(GuestContext&) {
  fill_descriptor(0x389308, 0x389358, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_389308, 0x391870)

void class_desc_init_3897a8(GuestContext&) {
  fill_descriptor(0x3897a8, 0x3897b0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_3897a8, 0x3918f0)

void class_desc_init_3897f8(GuestContext&) {
  // One level deeper than a direct scriptable class: 0x3897f8, DESC_LARGE_OBJECT,
  // DESC_SCRIPTABLE_OBJECT, DESC_GAME_OBJECT, DESC_CLASS_ROOT.
  fill_descriptor(0x3897f8, 0x389860, DESC_LARGE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_3897f8, 0x391920)

void class_desc_init_389d48(GuestContext&) {
  fill_descriptor(0x389d48, 0x389d60, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_389d48, 0x391a80)

void class_desc_init_389f48(GuestContext&) {
  fill_descriptor(0x389f48, 0x389fe0, DESC_CONTROLLED_OBJECT);
}
GUEST_FUNCTION(class_desc_init_389f48, 0x391ae0)

void class_desc_init_38a338(GuestContext&) {
  fill_descriptor(0x38a338, 0x38a360, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38a338, 0x391b10)

void class_desc_init_38a440(GuestContext&) { fill_descriptor(0x38a440, 0x38a450, 0x38a338); }
// The only parent written as a bare address. It must equal the record filled by
// class_desc_init_38a338, and no shared constant keeps the two in step if either is edited.
GUEST_FUNCTION(class_desc_init_38a440, 0x391b40)

void class_desc_init_38a568(GuestContext&) {
  fill_descriptor(0x38a568, 0x38a5c0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38a568, 0x391b70)

void class_desc_init_38a630(GuestContext&) {
  fill_descriptor(0x38a630, 0x38a640, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38a630, 0x391ba0)

void class_desc_init_38aad8(GuestContext&) {
  fill_descriptor(0x38aad8, 0x38aae0, DESC_SCRIPT_TYPE42);
}
GUEST_FUNCTION(class_desc_init_38aad8, 0x391bd0)

void class_desc_init_38ab00(GuestContext&) {
  fill_descriptor(0x38ab00, 0x38ab10, DESC_LARGE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38ab00, 0x391c00)

void class_desc_init_38ac48(GuestContext&) {
  fill_descriptor(0x38ac48, 0x38ac50, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38ac48, 0x391c30)

void class_desc_init_38acb0(GuestContext&) {
  fill_descriptor(0x38acb0, 0x38acb8, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38acb0, 0x391c60)

void class_desc_init_38ad70(GuestContext&) {
  fill_descriptor(0x38ad70, 0x38ad80, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38ad70, 0x391c90)

void class_desc_init_38ad98(GuestContext&) {
  // This record starts only 40 bytes after 0x38ad70, yet the two have different parents.
  // Neighbouring addresses say nothing about kinship, so the parent has to be checked for each
  // class.
  fill_descriptor(0x38ad98, 0x38ade0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38ad98, 0x391cc0)

void class_desc_init_38aef0(GuestContext&) {
  fill_descriptor(0x38aef0, 0x38af10, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38aef0, 0x391da0)

void class_desc_init_38af60(GuestContext&) {
  fill_descriptor(0x38af60, 0x38af68, DESC_LARGE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38af60, 0x391dd0)

void class_desc_init_38b160(GuestContext&) {
  fill_descriptor(0x38b160, 0x38b170, DESC_LARGE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38b160, 0x391e00)

void class_desc_init_38b2a8(GuestContext&) {
  fill_descriptor(0x38b2a8, 0x38b2b0, DESC_CONTROLLED_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38b2a8, 0x391e30)

void class_desc_init_38b408(GuestContext&) {
  fill_descriptor(0x38b408, 0x38b410, DESC_CONTROLLED_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38b408, 0x391e60)

void class_desc_init_38b5b8(GuestContext&) {
  fill_descriptor(0x38b5b8, 0x38b5c0, DESC_CONTROLLED_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38b5b8, 0x391e90)

void class_desc_init_38b6f0(GuestContext&) {
  fill_descriptor(0x38b6f0, 0x38b6f8, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38b6f0, 0x391f00)

void class_desc_init_38b788(GuestContext&) {
  fill_descriptor(0x38b788, 0x38b790, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38b788, 0x391f60)

void class_desc_init_38c400(GuestContext&) {
  fill_descriptor(0x38c400, 0x38c410, DESC_SCRIPT_TYPE42);
}
GUEST_FUNCTION(class_desc_init_38c400, 0x391f90)

void class_desc_init_38c438(GuestContext&) {
  // The parent of 0x38aad8, 0x38c400 and 0x38c460. The first two calls stand above this one and
  // the third below, which makes no difference to the finished links.
  fill_descriptor(DESC_SCRIPT_TYPE42, 0x38c440, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38c438, 0x391fc0)

void class_desc_init_38c460(GuestContext&) {
  fill_descriptor(0x38c460, 0x38c480, DESC_SCRIPT_TYPE42);
}
GUEST_FUNCTION(class_desc_init_38c460, 0x391ff0)

void class_desc_init_38c540(GuestContext&) {
  fill_descriptor(0x38c540, 0x38c548, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38c540, 0x392060)

void class_desc_init_38c590(GuestContext&) {
  fill_descriptor(0x38c590, 0x38c5a0, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38c590, 0x392090)

void class_desc_init_38c670(GuestContext&) {
  fill_descriptor(0x38c670, 0x38c710, DESC_LARGE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38c670, 0x3920c0)

void class_desc_init_38c8c8(GuestContext&) {
  fill_descriptor(0x38c8c8, 0x38c8d0, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38c8c8, 0x392120)

void class_desc_init_38c978(GuestContext&) {
  fill_descriptor(0x38c978, 0x38c980, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38c978, 0x392190)

void class_desc_init_38cc88(GuestContext&) {
  fill_descriptor(0x38cc88, 0x38cc90, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38cc88, 0x3921d0)

void class_desc_init_38cdb0(GuestContext&) {
  fill_descriptor(0x38cdb0, 0x38cdb8, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38cdb0, 0x392200)

void class_desc_init_38ce00(GuestContext&) {
  fill_descriptor(0x38ce00, 0x38ce08, DESC_SCRIPTABLE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38ce00, 0x392230)

void class_desc_init_38ce50(GuestContext&) {
  fill_descriptor(0x38ce50, 0x38ce60, DESC_LARGE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38ce50, 0x392260)

void class_desc_init_38d0a8(GuestContext&) {
  fill_descriptor(0x38d0a8, 0x38d0b0, DESC_LARGE_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38d0a8, 0x3922f0)

void class_desc_init_38d118(GuestContext&) {
  fill_descriptor(0x38d118, 0x38d158, DESC_GAME_OBJECT);
}
GUEST_FUNCTION(class_desc_init_38d118, 0x392320)
// The one initialiser that fills two records.
void class_desc_init_36f988_36fb38(GuestContext&) {
  // This class reaches the scriptable object through DESC_SCRIPT_TYPE_BASE1, while the next record
  // hangs directly from the game object. The two are not related to each other beyond that common
  // ancestor.
  fill_descriptor(0x36f988, 0x36f990, DESC_SCRIPT_TYPE_BASE1);
  // No other function in this list fills 0x36fb38, so without this call the record would get
  // neither its name nor its parent from here.
  fill_descriptor(0x36fb38, 0x36fb40, DESC_GAME_OBJECT);
}
// One code address covers both records, so the two calls have to stay in the same function. By
// code address it belongs right after 0x38dfd0, not at the end of the list.
GUEST_FUNCTION(class_desc_init_36f988_36fb38, 0x38e000)

}  // namespace guest
