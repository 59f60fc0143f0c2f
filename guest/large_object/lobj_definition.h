// A large object's definition record (+476), which its load takes from the definition table by
// the object's name, and the reading of its words. An object whose name found no record (the
// load says so in one line) reads the zeros that load gave its own fields. Apart from
// large_object.h so that the libraries whose headers share its constant names read it too.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 LO_DEFINITION = 476;

// A word and a float of a definition record `def` (a copy of an object's word): zeros for none.
inline u32 lobj_def_record_word(u32 def, u32 field) { return def != 0 ? mem_load32(def + field) : 0; }
inline f32 lobj_def_record_f32(u32 def, u32 field) { return def != 0 ? mem_loadf(def + field) : 0.0f; }
// A word and a float of the object's definition record.
inline u32 lobj_def_word(u32 o, u32 field) {
  return lobj_def_record_word(mem_load32(o + LO_DEFINITION), field);
}
inline f32 lobj_def_f32(u32 o, u32 field) {
  return lobj_def_record_f32(mem_load32(o + LO_DEFINITION), field);
}

}  // namespace guest
