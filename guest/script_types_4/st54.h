// ScriptType54, the value watcher: a scriptable object that keeps an eye on one value of a
// ScriptTypeBase1 object and, each frame while enabled, tells its own script of every change
// (change, new value, the watched object's second value).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 ST54_VTABLE = 0x397380, ST54_CLASS = 0x38aef0, ST54_CLASS_NAME = 0x38af10,
              ST54_INVOKERS = 0x397368, ST54_MEMBERS = 0x363f20, ST54_BYTES = 224;
constexpr u32 ST54_METHOD_COUNT = 4;
constexpr u32 ST54_METHOD_NAMES[ST54_METHOD_COUNT] = {0x38af28, 0x38af30, 0x38af40, 0x38af50};
// The per-frame callback (member constant) and the phase it runs in; the script function told
// of a change.
constexpr u32 ST54_CALLBACK = 0x363f10, ST54_CALLBACK_PHASE = 2, ST54_FN_CHANGED = 0x38aef8;
// Own fields: the callback-pool element held while enabled, the watched object, the value it
// had at the last look.
constexpr u32 ST54_ELEMENT = 208, ST54_WATCHED = 212, ST54_LAST = 216;

u32 st54_ctor(GuestContext& c, u32 object);
void st54_enable(GuestContext& c, u32 object);
void st54_disable(GuestContext& c, u32 object);
void st54_teardown(GuestContext& c, u32 object);
void st54_set_watched(GuestContext& c, u32 object);
void st54_poll(GuestContext& c, u32 object, f32 step);
void st54_bind_natives(GuestContext& c);

}  // namespace guest
