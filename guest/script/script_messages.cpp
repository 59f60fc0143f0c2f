// Script event messages: the base message handler, which hands a message to its own dispatch
// operation, and the dispatch operations of the object core's message classes. Each calls a
// function of the receiver's script instance, with arguments made from the record, only while
// that instance still belongs to the receiver named in the message (same serial id). And the one
// way calls go through a message's own class table.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/script/script_internal.h"
#include "runtime/host/diag.h"

namespace guest {

namespace messages_detail {

constexpr u32 TEXT_FLOAT_FUNCTION = 0x382650;

// The receiver's instance when the message may still be delivered to it, else 0.
inline u32 receiver_instance(GuestContext& c, u32 message) {
  const u32 instance = mem_load32(message + SMSG_RECEIVER_INSTANCE);
  return objref_instance_valid(c, message, instance, mem_load32(message + SMSG_RECEIVER)) != 0
             ? instance
             : 0;
}

// The function name that the message class gives.
inline u32 class_function_name(GuestContext& c, u32 message) {
  return msg_vcall<u32>(c, message, SMSG_SLOT_NAME);
}

// The sender as the first argument: its instance while that still belongs to it, else the
// integer 0.
u32 sender_value(GuestContext& c, u32 message, u32 value) {
  const u32 sender = mem_load32(message + SMSG_SENDER);
  const u32 instance = mem_load32(message + SMSG_SENDER_INSTANCE);
  if (sender != 0 && objref_instance_valid(c, message, instance, sender) != 0)
    return script_value_object(c, value, instance);
  return script_value_int(c, value, 0);
}

}  // namespace messages_detail

using namespace messages_detail;

// One line for each of the first 32 codes met: the codes of such messages are few.
bool msg_has_table(u32 message) {
  if (mem_load32(message + SMSG_VTABLE) != MSG_NO_TABLE) return true;
  static host::DiagOnce lines(32);
  const s16 code = s16(mem_load16(message + SMSG_CODE));
  if (lines.take(u16(code)))
    host::diag("[msg] messages of code %d carry no class table: calls through it are left out, "
               "answering 0\n", code);
  return false;
}

bool msg_has_operation(u32 message, u32 slot) {
  if (mem_load32(mem_load32(message + SMSG_VTABLE) + slot) != 0) return true;
  static host::DiagOnce lines(32);
  const u16 code = mem_load16(message + SMSG_CODE);
  if (lines.take(u32(code) << 8 | (slot & 0xff)))
    host::diag("[msg] messages of code %d have no operation at +%u of their table: the call is "
               "left out, answering 0\n", s32(s16(code)), slot);
  return false;
}

bool msg_name_is(GuestContext& c, u32 name, u32 text) {
  return name != 0 && guest::strcmp(c, name, text) == 0;
}

u32 vcall_slot8(GuestContext& c, u32, u32 message) {
  return msg_vcall<u32>(c, message, SMSG_SLOT_DISPATCH);
}
GUEST_FUNCTION(vcall_slot8, 0x23d450)

u32 msg_dispatch_named(GuestContext& c, u32 message) {
  const u32 instance = receiver_instance(c, message);
  if (instance == 0) return 0;
  return script_call(c, instance, mem_load32(message + SMSG_NAME));
}
GUEST_FUNCTION(msg_dispatch_named, 0x236730)

u32 msg_dispatch_call(GuestContext& c, u32 message) {
  const u32 instance = receiver_instance(c, message);
  if (instance == 0) return 0;
  return script_call(c, instance, class_function_name(c, message));
}
GUEST_FUNCTION(msg_dispatch_call, 0x236820, 0x236cf0)

u32 msg_dispatch_sender(GuestContext& c, u32 message) {
  const u32 instance = receiver_instance(c, message);
  if (instance == 0) return 0;
  const u32 name = class_function_name(c, message);
  GuestFrame frame(c, 32);
  const u32 sender = sender_value(c, message, frame.at(0));
  return script_call_values(c, instance, name, {sender});
}
GUEST_FUNCTION(msg_dispatch_sender, 0x236870)

u32 msg_dispatch_resume(GuestContext& c, u32 message) {
  const u32 instance = receiver_instance(c, message);
  if (instance == 0) return 0;
  return script_resume(c, instance);
}
GUEST_FUNCTION(msg_dispatch_resume, 0x236a00)

u32 msg_dispatch_float(GuestContext& c, u32 message) {
  const u32 instance = receiver_instance(c, message);
  if (instance == 0) return 0;
  GuestFrame frame(c, 32);
  const u32 value = script_value_float(c, frame.at(0), mem_loadf(message + SMSG_VALUE));
  return script_call_values(c, instance, TEXT_FLOAT_FUNCTION, {value});
}
GUEST_FUNCTION(msg_dispatch_float, 0x236a40)

u32 msg_dispatch_sender_vector(GuestContext& c, u32 message) {
  const u32 instance = receiver_instance(c, message);
  if (instance == 0) return 0;
  const u32 name = class_function_name(c, message);
  GuestFrame frame(c, 64);
  const u32 sender = sender_value(c, message, frame.at(0));
  const u32 vector = script_value_vector(c, frame.at(32), message + SMSG_VECTOR);
  return script_call_values(c, instance, name, {sender, vector});
}
GUEST_FUNCTION(msg_dispatch_sender_vector, 0x236ad0)

}  // namespace guest
