// ScriptType13: a large object in every respect of data and behaviour, under a class of its own
// (its own descriptor, table of operations and script methods). Large objects recognise it by
// that descriptor.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 ST13_VTABLE = 0x397650, ST13_CLASS = 0x38b160, ST13_CLASS_NAME = 0x38b170,
              ST13_INVOKERS = 0x397640, ST13_MEMBERS = 0x3640a0, ST13_BYTES = 2368;
constexpr u32 ST13_METHOD_COUNT = 14;
constexpr u32 ST13_METHOD_NAMES[ST13_METHOD_COUNT] = {
    0x38b190, 0x38b1a8, 0x38b1c0, 0x38b1e0, 0x38b1f8, 0x38b208, 0x38b218,
    0x38b228, 0x38b238, 0x38b248, 0x38b258, 0x38b268, 0x38b280, 0x38b290};

u32 st13_ctor(GuestContext& c, u32 object);
void st13_bind_natives(GuestContext& c);

}  // namespace guest
