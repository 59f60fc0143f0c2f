// The class binder list: the binding builder of every script class with methods, the builder of
// the task base class and one registrar of global natives, called once in a fixed order at
// start-up (the order fixes the bindings' places on the heap).
#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st11.h"
#include "guest/script_types_4/st21.h"
#include "guest/script_types_4/st29.h"
#include "guest/script_types_4/st47.h"
#include "guest/script_types_4/st53.h"
#include "guest/script_types_4/st54.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/script_types_5/st02_04.h"
#include "guest/script_types_5/st12.h"
#include "guest/script_types_5/st13.h"
#include "guest/script_types_5/st42_44.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"

namespace guest {

// Runs the builders straight through with the one guest context, with no condition and no look at
// a result, so a builder that binds nothing does not stop the ones after it. Adding, dropping or
// moving a call shifts the heap places of the bindings made after that point.
void native_register_all_classes(GuestContext& c) {
  // Goes first, so its six method bindings, made in the order of its constant table, come ahead of
  // those of the other classes.
  st00_bind_natives(c);
  lobj_bind_natives(c);
  st02_bind_natives(c);
  st03_bind_natives(c);
  st04_bind_natives(c);
  st05_bind_natives(c);
  st06_bind_natives(c);
  st07_bind_natives(c);
  st08_bind_natives(c);
  st09_bind_natives(c);
  st10_bind_natives(c);
  st11_bind_natives(c);
  st12_bind_natives(c);
  st13_bind_natives(c);
  effnative_register_all(c);
  // The numbers in the names do not give the order: st34 to st37 are bound here, ahead of st14.
  // Sorting the list would move bindings.
  st34_bind_natives(c);
  st35_bind_natives(c);
  st36_bind_natives(c);
  st37_bind_natives(c);
  st14_bind_natives(c);
  st15_bind_natives(c);
  st27_bind_natives(c);
  st28_bind_natives(c);
  st29_bind_natives(c);
  objkind_bind_natives(c);
  st17_bind_natives(c);
  st18_bind_natives(c);
  st19_bind_natives(c);
  st20_bind_natives(c);
  st21_bind_natives(c);
  st22_bind_natives(c);
  st23_bind_natives(c);
  st24_bind_natives(c);
  st25_bind_natives(c);
  paramcls_bind_natives(c);
  st30_bind_natives(c);
  st31_bind_natives(c);
  st32_bind_natives(c);
  st33_bind_natives(c);
  st39_bind_natives(c);
  st40_bind_natives(c);
  // st42 comes before st41; exchanging the two would exchange their places on the heap.
  st42_bind_natives(c);
  st41_bind_natives(c);
  st43_bind_natives(c);
  st44_bind_natives(c);
  // Likewise st48 is bound between st44 and st45, not after st47.
  st48_bind_natives(c);
  st45_bind_natives(c);
  st46_bind_natives(c);
  st47_bind_natives(c);
  st49_bind_natives(c);
  st50_bind_natives(c);
  st51_bind_natives(c);
  st52_bind_natives(c);
  st53_bind_natives(c);
  st54_bind_natives(c);
}
// Pairs the function with its guest address, so the two must stay matched.
GUEST_FUNCTION(native_register_all_classes, 0x1a9b20)

}  // namespace guest
