// The game's byte-code script system: the compiled script image, the interpreter with its value
// stack, the calls between scripts and native code, the argument stack that natives pop and push,
// the binding of script instances to game objects and the registration of natives and methods by
// name hash. Other translated code calls these directly; every function is also a guest entry.
//
// The image is game data and is treated as untrusted: offsets, counts, indices and stack depths
// that come from it are checked before use, and a bad image stops the script that uses it with a
// "[script]" diagnostic line instead of reaching memory outside guest RAM.
#pragma once
#include <initializer_list>

#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- words of the script system (guest addresses) ----
constexpr u32 SCRIPT_RESOLVER = 0x399e5c;       // object resolver function
constexpr u32 SCRIPT_BIND_CALLBACK = 0x399e60;  // bind callback function
constexpr u32 SCRIPT_HEADER = 0x399e64;
constexpr u32 SCRIPT_NTV = 0x399e68;
constexpr u32 SCRIPT_VTL = 0x399e6c;
constexpr u32 SCRIPT_STR = 0x399e70;
constexpr u32 SCRIPT_STATICS = 0x399e74;  // static-instance table
constexpr u32 SCRIPT_STK = 0x399e78;
constexpr u32 SCRIPT_SNAPSHOT_FLAG = 0x399e7c;
constexpr u32 SCRIPT_SNAPSHOT = 0x399e80;
constexpr u32 SCRIPT_IMAGE = 0x399e84;
constexpr u32 SCRIPT_CODE_BASE = 0x399e88;
constexpr u32 SCRIPT_ARG_COUNT = 0x399e8c;       // argument cells of the running native not popped
constexpr u32 SCRIPT_RUNNING_NATIVE = 0x399e90;
constexpr u32 SCRIPT_PREPARED = 0x399e98;        // function chosen by script_prepare_call
constexpr u32 SCRIPT_ENTRY_KIND = 0x399e9c;      // 1 run prepared, 2 resume
constexpr u32 SCRIPT_BLOCK_DEPTH = 0x399e58;
constexpr u32 SCRIPT_MARK = 0x399ea8;

// The interpreter's registers and the copy that calls from native code keep of them.
constexpr u32 VM_BASE = 0x5224f0;  // first byte of script memory; references are offsets from it
constexpr u32 VM_SELF = 0x5224f4;  // current instance
constexpr u32 VM_FRAME = 0x5224f8;
constexpr u32 VM_TOP = 0x5224fc;   // next free cell; the stack grows upward
constexpr u32 VM_SAVE = 0x522500;

// Trace-marker lists and their 32 nodes of 16 bytes (+12 the marker value).
constexpr u32 SCRIPT_TRACE_ACTIVE = 0x522590;
constexpr u32 SCRIPT_TRACE_FREE = 0x5225a0;
constexpr u32 SCRIPT_TRACE_NODES = 0x5225c0;
constexpr u32 SCRIPT_TRACE_NODE_BYTES = 16, SCRIPT_TRACE_NODE_COUNT = 32;
constexpr u32 SCRIPT_TRACE_NODE_DTOR = 0x249d00;  // the shared list-node destructor's entry

// Game data read at run time: the interpreter's handler table (64 words) and the jump table of
// script_push_value (9 words).
constexpr u32 SCRIPT_HANDLER_TABLE = 0x382bf0;
constexpr u32 SCRIPT_VALUE_FORMS = 0x382980;

// ---- image records (byte offsets) ----
constexpr u32 SHDR_VERSION = 4, SHDR_NTV = 12, SHDR_CODE = 16, SHDR_VTL = 20, SHDR_STR = 24;
constexpr u32 SHDR_STATICS = 28, SHDR_STK = 32, SHDR_STACK = 36, SHDR_STK_SIZE = 40;
constexpr u32 SHDR_FLAGS = 46, SHDR_BYTES = 48;
constexpr u32 SCRIPT_VERSION = 13;

constexpr u32 SCLASS_HASH = 0, SCLASS_NATIVE_HASH = 4, SCLASS_STATES = 8, SCLASS_INITIAL = 12;
constexpr u32 SCLASS_STATE_OFS = 16, SCLASS_STATE_TABLE = 20, SCLASS_METHOD_OFS = 24;
constexpr u32 SCLASS_METHODS = 28, SCLASS_BYTES = 32;

constexpr u32 SFUNC_HASH = 4, SFUNC_CODE = 12;  // function record; code follows the record
constexpr u32 SLIST_COUNT = 8, SLIST_FUNCS = 12;  // function list of one state
constexpr u32 SIMPORT_HASH = 0, SIMPORT_CODE = 8, SIMPORT_BYTES = 12;  // NTV and method entries
constexpr u32 SCRIPT_UNBOUND = 0xffffffff;

constexpr u32 SINST_NAME_ID = 8, SINST_NAME_TEXT = 12, SINST_NATIVE = 16, SINST_CLASS = 20;
constexpr u32 SINST_STATE = 24, SINST_FLAGS = 26, SINST_FLAGS2 = 27, SINST_SUSPEND_END = 28;
constexpr u32 SINST_SUSPEND_BUF = 32, SINST_BYTES = 36;
constexpr u8 SINST_NATIVE_CALL = 0x01;  // flags +26: a native method ran on the instance
constexpr u8 SINST_DETACHED = 0x02;     // flags +26
constexpr u8 SINST_BOUND = 0x40;        // flags +27
constexpr u32 SCRIPT_NO_OBJECT = 0xdeadbeef;

// Game objects bound to instances: name text, name hash and the instance.
constexpr u32 SOBJ_NAME_TEXT = 12, SOBJ_NAME_HASH = 16, SOBJ_INSTANCE = 196;

// ScriptValue: +0 kind, value words from +4; 20 bytes.
constexpr u32 SVALUE_KIND = 0, SVALUE_DATA = 4, SVALUE_BYTES = 20;
constexpr u32 SVALUE_INT = 0, SVALUE_FLOAT = 1, SVALUE_BOOL = 2, SVALUE_VECTOR = 5;
constexpr u32 SVALUE_INSTANCE = 8;

// NativeBinding: invoker table, then the member function it calls (a MemberFnPtr of
// guest/platform/cxx.h: this adjustment, table offset or negative, function).
constexpr u32 SBIND_TABLE = 0, SBIND_MEMBER = 4;
constexpr u32 SBIND_INVOKE_SLOT = 8;
constexpr u32 SBIND_BYTES = 16, SBIND_MEMBER_BYTES = 12;
constexpr u32 SBIND_BASE_TABLE = 0x392988;  // the invoker table every binding starts with

// Names are hashed with the game's one name hash, `name_hash` (guest/startup/startup.h). A name
// of 0 is no name: an object keeps it (+12) when the heap could not copy its text or the script
// image names no string, and a message without a class table answers it. No name is no text to
// read: it matches no text (msg_name_is), prints as the C library prints a text of 0, and hashes
// to 0 (name_hash_of), the key of the scenes no object's name started, by which nothing is ended
// or timed (seq_reset_named).
u32 name_hash_of(GuestContext& c, u32 name);

// ---- image ----
u32 script_load_image(GuestContext& c, u32 image);
u32 script_relocate_image(GuestContext& c);
void script_class_relocate(GuestContext& c, u32 cls, u32 image);
u32 script_strings_valid(GuestContext& c, u32 str);
void script_strings_relocate(GuestContext& c, u32 str, u32 image);
u32 script_string_find(GuestContext& c, u32 str, u32 id);
u32 script_string_search(GuestContext& c, u32 str, u32 id, u32 low, u32 high);
void script_vm_reset(GuestContext& c);
void script_vm_unload(GuestContext& c);

// ---- interpreter ----
void script_interpret(GuestContext& c, u32 start, u32 offset);
void script_frame_enter(GuestContext& c);
void script_frame_leave(GuestContext& c, s32 args, s32 results);

// ---- native calls and calls into scripts ----
s32 script_call_native(GuestContext& c, u32 native, s32 args);
s32 script_call_binding_on(GuestContext& c, u32 binding, s32 args);
s32 script_call_method_this(GuestContext& c, u32 native, u32 instance, s32 args);
s32 script_call_binding_this(GuestContext& c, u32 binding, u32 instance, s32 args);
s32 script_call_native_init(GuestContext& c, u32 native, s32 args);
u32 script_call(GuestContext& c, u32 instance, u32 name);
// count ScriptValue addresses follow as variable arguments (a3, t0..t3, then the caller's stack
// slots); translated callers pass them (at most eight) as values to script_call_values.
u32 script_call_args(GuestContext& c, u32 instance, u32 name, s32 count);
u32 script_call_values(GuestContext& c, u32 instance, u32 name, std::initializer_list<u32> values);
void script_broadcast(GuestContext& c, u32 name);
u32 script_resume(GuestContext& c, u32 instance);
u32 script_prepare_call(GuestContext& c, u32 instance, u32 name);
u32 script_run_prepared(GuestContext& c);
u32 script_find_function(GuestContext& c, u32 instance, u32 state, u32 hash);
void script_push_value(GuestContext& c, u32 value);
void script_trace_push(GuestContext& c, u32 marker);
void script_trace_pop(GuestContext& c);
// Exit destroy of the 32 trace-marker nodes (the static initialiser registers it).
void script_trace_nodes_destroy(GuestContext& c);

// ---- values and the native argument stack ----
void script_pop_int(GuestContext& c, u32 out);
void script_pop_int_copy(GuestContext& c, u32 out);
void script_pop_float(GuestContext& c, u32 out);
void script_pop_bool(GuestContext& c, u32 out);
void script_pop_string(GuestContext& c, u32 out);
void script_pop_float3(GuestContext& c, u32 out);
void script_pop_vector(GuestContext& c, u32 out);
void script_pop_instance(GuestContext& c, u32 out);
void script_pop_instance_2(GuestContext& c, u32 out);
// A native that releases what a script variable holds takes the variable from the reference the
// script passed; a reference of 0 names no variable, nor does one whose place lies outside the
// script's memory (a number passed for it): true, with one line naming the native.
bool script_no_variable(u32 variable, const char* native);
void script_pop_native_object(GuestContext& c, u32 out);
void script_pop_instance_assign(GuestContext& c, u32 variable);
void script_push_int(GuestContext& c, s32 value);
void script_push_float(GuestContext& c, f32 value);
void script_push_bool(GuestContext& c, u32 value);
void script_push_bool_if_loaded(GuestContext& c, u32 value);
void script_push_instance(GuestContext& c, u32 instance);
void script_push_instance_if_loaded(GuestContext& c, u32 instance);
void script_push_object(GuestContext& c, u32 object);
void script_push_vector(GuestContext& c, u32 xyz);
void script_push_vec3(GuestContext& c, u32 xyz);
u32 script_instance_ptr(GuestContext& c, u32 reference);
// Whether `instance` is one of the loaded image's instances: the static-instance table lists
// it (the load relocates only the records it lists; any other word of script memory, a global,
// a member or a cell of the value stack, is no instance). 0 is none, without a line; any other
// word that is no instance has one line naming `what`.
bool script_instance_listed(GuestContext& c, u32 instance, const char* what);
// The native object of `instance` by the object pop's rule (its bound object; a detached one that
// was never bound has none), 0 when `instance` is no instance of the image: the object a
// reference names, which a native, a message or a controller may use.
u32 script_instance_object(GuestContext& c, u32 instance, const char* what);
u32 script_string(GuestContext& c, u32 id);
u32 script_value_int(GuestContext& c, u32 value, s32 v);
u32 script_value_float(GuestContext& c, u32 value, f32 v);
u32 script_value_bool(GuestContext& c, u32 value, u32 v);
u32 script_value_vector(GuestContext& c, u32 value, u32 xyz);
u32 script_value_object(GuestContext& c, u32 value, u32 instance);

// ---- instance binding and host callbacks ----
void script_set_object_resolver(GuestContext& c, u32 function);
void script_set_bind_callback(GuestContext& c, u32 function);
u32 script_bind_static_instances(GuestContext& c, u32 unused);
void script_bind_instance(GuestContext& c, u32 instance, u32 object);
// The objects the bind paired with instances, kept by the run-time (an object's own words are its
// class's, and an instance's are the script's to write): whether `object` is the one the bind
// last gave `instance`; a pairing made (an object of 0 unpairs); every pairing forgotten, as the
// instances go with the image that holds them.
bool script_bound_to(u32 instance, u32 object);
void script_bound_pair(u32 instance, u32 object);
void script_bound_forget();
void script_snapshot_stk(GuestContext& c);
void script_restore_stk(GuestContext& c);
void script_clear_snapshot_flag(GuestContext& c);
u32 script_instance_native_class(GuestContext& c, u32 instance);

// ---- registration ----
u32 script_register_native(GuestContext& c, u32 name, u32 native);
u32 script_register_native_alt(GuestContext& c, u32 name, u32 native);  // the two other entries
u32 script_bind_native_imports(GuestContext& c, u32 name, u32 code);
u32 script_register_method(GuestContext& c, u32 class_name, u32 method_name, u32 binding);
// What every class's binding builder does for one method while an image is loaded: a 16-byte
// NativeBinding from the engine heap (the base invoker table, then the class's own, the empty
// member, then the method's member-function constant through the member setter), registered
// under the class and method names.
void script_bind_method(GuestContext& c, u32 invoker_table, u32 member, u32 class_name,
                        u32 method_name);
void native_binding_invoke(GuestContext& c, u32 binding, u32 object);
void native_binding_set_member(GuestContext& c, u32 binding, u32 member);

// ---- what a script can call, as the sweeps learn it ----
// Watches that the test programs set (none in the game): each registration the game's code makes
// as it makes it (the class name's text for a method, 0 for a global native; the name's text;
// the native's entry or the method's binding), and each cell a native pops, with the argument
// count before the pop, in the pop's form.
using ScriptRegistrationWatch = void (*)(u32 class_name, u32 name, u32 code);
extern ScriptRegistrationWatch script_registration_watch;
enum class ScriptPopForm : u8 { INT, FLOAT, BOOL, STRING, INSTANCE, REFERENCE, OBJECT, ASSIGN };
using ScriptPopWatch = void (*)(ScriptPopForm form, s32 count);
extern ScriptPopWatch script_pop_watch;

// ---- object core: game objects, scriptable objects, event messages, components ----
//
// GameObject: the base of every scene object (identity, world transform, component and task
// lists, inherited property, transform helpers). ScriptableObject adds the enabled flag and the
// bound script instance. Derived classes construct the base first, then store their own class
// descriptor (+8) and table of virtual operations (+24).
constexpr u32 GOBJ_DESCRIPTOR = 8, GOBJ_NAME = 12, GOBJ_NAME_HASH = 16, GOBJ_SERIAL = 20;
constexpr u32 GOBJ_VTABLE = 24, GOBJ_WORD28 = 28, GOBJ_WORLD_HANDLE = 32, GOBJ_PROPERTY = 36;
constexpr u32 GOBJ_MATRIX = 48, GOBJ_POSITION = 112, GOBJ_VECTOR2 = 128, GOBJ_ROTATION_LOCK = 144;
constexpr u32 GOBJ_COMPONENTS = 160, GOBJ_COMPONENTS2 = 164, GOBJ_TASKS = 168;
constexpr u32 GOBJ_OWN_TASKS = 172, GOBJ_XFORM_HELPER = 176, GOBJ_LINK_HELPER = 180;
constexpr u32 GOBJ_BYTES = 192;
constexpr u32 SCRIPTABLE_ENABLED = 192, SCRIPTABLE_INSTANCE = 196, SCRIPTABLE_BYTES = 208;

// Slots of the object's table of virtual operations.
constexpr u32 GOBJ_SLOT_REFRESH = 12, GOBJ_SLOT_NOTIFY = 20, GOBJ_SLOT_MESSAGE = 32;
constexpr u32 GOBJ_SLOT_SET_PROPERTY = 44, GOBJ_SLOT_SET_MATRIX = 52, GOBJ_SLOT_IS_ENABLED = 68;
// Slots of the helper records (table at +0) and the link helper's words.
constexpr u32 HELPER_SLOT_ATTACH = 8, HELPER_SLOT_ATTACH_POINT = 12, HELPER_SLOT_SET_MATRIX = 24;
constexpr u32 HELPER_SLOT_MESSAGE = 28;
constexpr u32 LINK_HELPER_NODE = 4, LINK_HELPER_OWNER = 8;

// Class descriptors (+4 parent) and tables of the base classes, in the game's executable.
constexpr u32 CLASS_ROOT = 0x3826f8, CLASS_GAME_OBJECT = 0x382660, CLASS_SCRIPTABLE = 0x382710;
constexpr u32 CLASS_PARENT = 4;
constexpr u32 GOBJ_VTABLE_ADDR = 0x395460, SCRIPTABLE_VTABLE_ADDR = 0x3954d0;
constexpr u32 GOBJ_SERIAL_COUNTER = 0x399ddc;
constexpr u32 HELPER_POOL = 0x399884, HELPER_POOL_READY = 0x399880;
constexpr u32 EMPTY_MEMBER = 0x39a388;  // 12 zero bytes: the empty member-function pointer

// ComponentLink: the header of every component record; component managers share its layout.
constexpr u32 CLINK_NEXT = 0, CLINK_OWNER = 4, CLINK_CHAIN = 8, CLINK_DEFERRED = 12;
constexpr u32 CLINK_MANAGER = 16, CLINK_KEY = 20, CLINK_BYTES = 24;
constexpr u32 CMGR_VTABLE = 0, CMGR_DEFERRED_ATTACH = 4, CMGR_DEFERRED_DETACH = 8;
constexpr u32 CMGR_CHAIN = 12, CMGR_KEY = 16;
constexpr u32 CMGR_SLOT_ATTACH = 8, CMGR_SLOT_DETACH = 12;
// TaskNode words the object touches.
constexpr u32 TASK_KIND = 0, TASK_FLAGS = 2, TASK_NEXT = 4, TASK_OWNER = 12;
constexpr u8 TASK_IN_USE = 0x02;
// The first steps of every task creator (a node from the task pool): the base table, kind 0,
// the remove-request bit cleared and the in-use bit set (other flag bits kept), no links, no
// owner. Then the tables of the class chain in turn, the class's own table and kind last.
inline void task_node_begin(u32 node) {
  mem_store32(node + startup::TASK_VTABLE, startup::VT_TASK_BASE);
  mem_store16(node + TASK_KIND, 0);
  const u8 flags = mem_load8(node + TASK_FLAGS);
  mem_store8(node + TASK_FLAGS, u8((flags & ~startup::TASK_REMOVE) | TASK_IN_USE));
  mem_store32(node + TASK_NEXT, 0);
  mem_store32(node + startup::TASK_PENDING, 0);
  mem_store32(node + TASK_OWNER, 0);
}

// The class's table and kind, after the base's.
inline void task_node_class(u32 node, u32 vtable, u16 kind) {
  mem_store32(node + startup::TASK_VTABLE, vtable);
  mem_store16(node + TASK_KIND, kind);
}

// ScriptMessage header; ObjectRef and the sender pair.
constexpr u32 SMSG_VTABLE = 0, SMSG_CODE = 4, SMSG_SIZE = 6, SMSG_NAME_HASH = 8, SMSG_NAME = 12;
constexpr u32 SMSG_RECEIVER = 20, SMSG_RECEIVER_INSTANCE = 24, SMSG_RECEIVER_SERIAL = 28;
constexpr u32 SMSG_SENDER = 32, SMSG_SENDER_INSTANCE = 36, SMSG_VALUE = 32, SMSG_VECTOR = 48;
constexpr u32 SMSG_SLOT_DISPATCH = 8, SMSG_SLOT_NAME = 12;

// The table word of a message whose class table no document gives (the kind objects' hits, area
// damage and notices): receivers dispatch on its code, and no call goes through it.
constexpr u32 MSG_NO_TABLE = 0;
// Whether the message carries a class table to call through: not for MSG_NO_TABLE, which has one
// diagnostic line for the message's code the first time it is met.
bool msg_has_table(u32 message);
// Whether the message's class table holds an operation at `slot`: not a word of 0, which has one
// diagnostic line for the message's code and slot the first time it is met.
bool msg_has_operation(u32 message, u32 slot);
// Every call through a message's own class table: operation `slot`, the message in a0. A message
// carrying MSG_NO_TABLE has no operations to call, and a table word of 0 names none: the call is
// left out and answers 0.
template <typename R = u32, typename... A>
inline R msg_vcall(GuestContext& c, u32 message, u32 slot, A... args) {
  if (!msg_has_table(message) || !msg_has_operation(message, slot)) return R();
  return cxx_vcall<R>(c, message, slot, args...);
}
// Whether a message's name, as its class's name operation answered it (through msg_vcall), is the
// text at `text`. A name of 0 (no name) is compared with no text.
bool msg_name_is(GuestContext& c, u32 name, u32 text);

// Whether the table of operations of `object` (its word +24, or the word at `table_field` for a
// record that keeps its table elsewhere) holds a function at `slot`. A class's table is game
// data, and an entry that no document gives is 0 there (or a table word is 0, or names no
// memory): what would call through it is left out, with one "[object]" line for the table and
// slot the first time it is met.
bool obj_has_operation(u32 object, u32 slot, u32 table_field = GOBJ_VTABLE);
// Every call through a game object's table that the game data may leave empty there: operation
// `slot`, the object in a0; left out, answering 0, when the table holds none.
template <typename R = void, typename... A>
inline R obj_vcall(GuestContext& c, u32 object, u32 slot, A... args) {
  if (!obj_has_operation(object, slot)) return R();
  return ps2_invoke<R>(c, cxx_vslot(object, slot, GOBJ_VTABLE), object, args...);
}

// The same as a jump to the operation, every argument register as it came; when the table holds
// none, nothing is called and v0 is 0.
inline void obj_vjump(GuestContext& c, u32 object, u32 slot) {
  if (!obj_has_operation(object, slot)) {
    reg_set_u32(c, R_V0, 0);
    return;
  }
  ps2_call_tail(c, cxx_vslot(object, slot, GOBJ_VTABLE));
}

// Game object base.
void obj_constructor(GuestContext& c, u32 object);
void obj_set_position(GuestContext& c, u32 object, u32 position);
void obj_set_rotation(GuestContext& c, u32 object, u32 angles);
void obj_set_matrix(GuestContext& c, u32 object, u32 matrix);
void obj_reset_rotation(GuestContext& c, u32 object, f32 angle);
void obj_ensure_helpers(GuestContext& c, u32 object);
void obj_release_helpers(GuestContext& c, u32 object);
void obj_attach_node(GuestContext& c, u32 object, u32 node);
void obj_attach_to(GuestContext& c, u32 object, u32 parent);
void obj_attach_to_point(GuestContext& c, u32 object, u32 parent, u32 point);
void obj_linked_notify(GuestContext& c, u32 object, u32 value);
u32 obj_helper_subobject(GuestContext& c, u32 object);
u32 obj_find_component(GuestContext& c, u32 object, u32 key);  // also the second entry
u32 obj_has_component(GuestContext& c, u32 object, u32 key);
void obj_add_component(GuestContext& c, u32 object, u32 node);
void obj_remove_component(GuestContext& c, u32 object, u32 node);
u32 obj_task_find(GuestContext& c, u32 object, u32 kind, u32 out);
void obj_task_push(GuestContext& c, u32 object, u32 node);
void obj_task_remove(GuestContext& c, u32 object, u32 node);
void obj_destroy_lists(GuestContext& c, u32 object);
void str_dup_alloc(GuestContext& c, u32 object, u32 text);
void obj_link_attach(GuestContext& c, u32 pool, u32 element, u32 object, u32 deferred);
void obj_link_unlink(GuestContext& c, u32 pool, u32 element, u32 deferred);
void obj_lists_call_detach(GuestContext& c, u32 pool);
void obj_link_chains_clear(GuestContext& c, u32 pool);
void obj_link_attach_wrap(GuestContext& c, u32 pool, u32 element, u32 object, u32 deferred);
void obj_link_unlink_wrap(GuestContext& c, u32 pool, u32 element, u32 deferred);

// Scriptable objects and kind tests.
bool obj_is_kind_of(GuestContext& c, u32 object, u32 descriptor);  // the inline kind test
void scriptable_constructor(GuestContext& c, u32 object);
void scriptable_enable(GuestContext& c, u32 object);
void scriptable_disable(GuestContext& c, u32 object);
u32 scriptable_is_enabled(GuestContext& c, u32 object);
// The answer of the object's own is-enabled operation (its table's slot +68).
bool obj_op_is_enabled(GuestContext& c, u32 object);
u32 script_instance_is_kind_of(GuestContext& c, u32 instance, u32 descriptor);
void objref_set_target(GuestContext& c, u32 message, u32 receiver);
u32 objref_instance_valid(GuestContext& c, u32 message, u32 instance, u32 object);
void obj_set_linked(GuestContext& c, u32 message, u32 sender);  // also the second copy

// Script event messages: the base message handler and the dispatch operations.
u32 vcall_slot8(GuestContext& c, u32 receiver, u32 message);
u32 msg_dispatch_named(GuestContext& c, u32 message);
u32 msg_dispatch_call(GuestContext& c, u32 message);  // also the second copy
u32 msg_dispatch_sender(GuestContext& c, u32 message);
u32 msg_dispatch_resume(GuestContext& c, u32 message);
u32 msg_dispatch_float(GuestContext& c, u32 message);
u32 msg_dispatch_sender_vector(GuestContext& c, u32 message);

// Script methods of the scriptable object and their binding builder.
void st00_bind_natives(GuestContext& c);
void native_obj_set_position(GuestContext& c, u32 object);
void native_obj_set_rotation(GuestContext& c, u32 object);
void native_obj_set_property(GuestContext& c, u32 object);
void native_obj_get_position(GuestContext& c, u32 object);
void native_obj_get_vector2(GuestContext& c, u32 object);
void native_obj_get_property(GuestContext& c, u32 object);

// Component records: the embedded activity link and its manager, collision volumes, rigid-body
// records and callback tables.
constexpr u32 LINK_MANAGER = 0x50ee30;
constexpr u32 CMGR_BASE_VTABLE = 0x395430, LINK_MANAGER_VTABLE = 0x3954a0;
constexpr u32 COMPONENT_KEY_CALLBACKS = 1, COMPONENT_KEY_VOLUME = 2, COMPONENT_KEY_BODY = 6;
constexpr u32 COMPONENT_KEY_LINK = 10;
constexpr u32 VOLUME_FREE_LINK = 24, VOLUME_SUBREC = 32, VOLUME_WORLD_NODE = 80;
constexpr u32 VOLUME_VEC_A = 84, VOLUME_VEC_B = 96, VOLUME_SHAPE = 176, VOLUME_WORD180 = 180;
constexpr u32 VOLUME_FLAG = 184, VOLUME_BYTES = 272;
constexpr u32 RBODY_FREE_LINK = 24, RBODY_MODE = 28, RBODY_MASS = 32, RBODY_MATRIX = 48;
constexpr u32 RBODY_VECTOR = 112, RBODY_BODY = 128, RBODY_BYTES = 144;
constexpr u32 CBTABLE_FREE_LINK = 24, CBTABLE_SLOTS = 28, CBTABLE_WORDS_A = 124;
constexpr u32 CBTABLE_WORDS_B = 156, CBTABLE_BYTES = 188, CBTABLE_MAX_SLOTS = 8;
constexpr u32 CBTABLE_SLOT_COUNT = 0x3992ec;
void rec24_init(GuestContext& c, u32 link);
void linkmgr_construct(GuestContext& c, u32 manager);
void volume_element_init(GuestContext& c, u32 volume);
void volume_element_attach_hook(GuestContext& c, u32 volume);
void volume_element_detach_hook(GuestContext& c, u32 volume);
void rbody_element_init(GuestContext& c, u32 record);
void rbody_element_set(GuestContext& c, u32 record, u32 matrix, u32 vector, f32 mass);
void rbody_element_attach_hook(GuestContext& c, u32 record);
void rbody_element_detach_hook(GuestContext& c, u32 record);
void cbtable_set_slot_count(GuestContext& c, s32 n);
void cbtable_element_init(GuestContext& c, u32 record);
void obj_set_vec3_at(GuestContext& c, u32 record, s32 slot, u32 value);
void cbtable_get_slot(GuestContext& c, u32 out, u32 record, s32 slot);

// Box bound from the eight corners and six face normals of a model's box record.
constexpr u32 BOX_NORMALS = 0, BOX_CORNERS = 96, BOX_CENTRE = 224, BOX_MIN = 240, BOX_MAX = 256;
constexpr u32 BOX_OFFSETS = 272, BOX_RADIUS = 296, BOX_RADIUS_XY = 300, BOX_BYTES = 304;
constexpr u32 BOX_FACE_CORNERS = 0x3827b0;  // corner on each face, low byte of each word
void bound_from_corners(GuestContext& c, u32 bound, u32 corners, u32 normals);
// ==== script requests, routine player, sound and scene natives, controlled-object registry,
// ==== timed captions

// ---- script requests ----
// ScriptRequest (script memory): target reference, function-name string id, mode, delay, required
// flow value. ScriptRequestRef (native memory): request pointer, owner instance pointer.
constexpr u32 SREQ_TARGET = 0, SREQ_NAME = 4, SREQ_MODE = 8, SREQ_DELAY = 12, SREQ_FLOW = 16;
constexpr u32 SREQ_RECORD_BYTES = 20;
constexpr u32 SREQ_REF_REQUEST = 0, SREQ_REF_OWNER = 4;
constexpr u32 SREQ_MODE_EVERY = 0, SREQ_MODE_ONCE = 1, SREQ_MODE_SPENT = 2;

u32 rec8_clear(GuestContext& c, u32 ref);
u32 script_request_instance(GuestContext& c, u32 ref);
u32 script_request_name(GuestContext& c, u32 ref);
u32 script_request_mode(GuestContext& c, u32 ref);
f32 script_request_delay(GuestContext& c, u32 ref);
s32 deref_word16(GuestContext& c, u32 pointer);
void script_request_set_mode(GuestContext& c, u32 ref, u32 mode);
void script_request_to_task(GuestContext& c, u32 ref);

// ---- timed routine player ----
constexpr u32 ROUTINE_PLAYER = 0x5221a0;
constexpr u32 RPLAYER_SERIAL = 0, RPLAYER_LIB_COUNT = 4, RPLAYER_LIBS = 8, RPLAYER_ACTIVE = 40;
constexpr u32 RPLAYER_FREE = 44, RPLAYER_SLOTS = 48, RPLAYER_BYTES = 64;
constexpr u32 ROUTINE_LIBRARY_MAX = 8, ROUTINE_SLOT_COUNT = 4;
constexpr u32 RSLOT_POSITION = 0, RSLOT_RUN = 4, RSLOT_RELEASE = 192, RSLOT_BYTES = 196;
constexpr u32 RRUN_SERIAL = 0, RRUN_ID = 4, RRUN_OWNER = 8, RRUN_ACTORS = 12, RRUN_DEF = 28;
constexpr u32 RRUN_ACTOR_COUNT = 4;
constexpr u32 RRUN_STATE = 32, RRUN_ARMED = 36, RRUN_FIRED = 40, RRUN_TRACK_TIMES = 44;
constexpr u32 RRUN_ELAPSED = 172, RRUN_NEXT_TICK = 176, RRUN_PREV_TICK = 180, RRUN_NOTICE = 184;
constexpr u32 RRUN_RUNNING = 0, RRUN_FINISHED = 1;
constexpr u32 RLIB_TAG = 0, RLIB_VERSION = 4, RLIB_DEF_COUNT = 12, RLIB_DEFS = 16;
constexpr u32 ROUTINE_LIBRARY_VERSION = 2;
constexpr u32 RDEF_ID = 0, RDEF_TRACK_COUNT = 68, RDEF_TRACKS = 72, RDEF_IDLE = 76;
constexpr u32 RDEF_MIN_INTERVAL = 88, RDEF_MAX_INTERVAL = 92, RDEF_IMMEDIATE = 96;
constexpr u32 RDEF_CONTINUE = 100, RDEF_BYTES = 112;
constexpr u32 RTRACK_ARM = 0, RTRACK_FIRE = 12, RTRACK_ACTION = 24, RTRACK_BYTES = 36;
constexpr u32 RTRACK_MAX = 32;  // the armed and fired masks are 32-bit
constexpr u32 RCMD_TYPE = 0, RCMD_PARAM = 8, RCMD_BYTES = 12;
constexpr u32 RCTX_COMMAND = 0, RCTX_RUN = 4, RCTX_TRACK = 8, RCTX_FRAME_TIME = 12, RCTX_BYTES = 16;
// RoutineStartParams: routine id, owner, actors 0 to 3.
constexpr u32 RSTART_ID = 0, RSTART_OWNER = 4, RSTART_BYTES = 24;

void routine_module_init(GuestContext& c);
void routine_player_init(GuestContext& c);
// Every run ends at once, unnotified, its slot free again; the libraries stay registered. A
// play's runs name its definitions and its script instances: a level's start and release end
// them (routine_player_init, at a level's clear and release, also forgets its libraries).
void routine_player_end_runs(GuestContext& c);
u32 routine_library_capacity(GuestContext& c);
u32 routine_add_library(GuestContext& c, u32 library);
void routine_register_handler(GuestContext& c, u32 type, u32 handler);
void routine_update_all(GuestContext& c, f32 frame_time);
u32 routine_start(GuestContext& c, u32 params);
u32 routine_stop_owner(GuestContext& c, u32 owner);
void routine_player_update(GuestContext& c, u32 player, f32 frame_time);
u32 routine_player_start(GuestContext& c, u32 player, u32 params);
void routine_player_release(GuestContext& c, u32 player, u32 slot);
void routine_handlers_reset(GuestContext& c);
void routine_handler_set(GuestContext& c, u32 type, u32 handler);
u32 routine_handler_find(GuestContext& c, u32 type);
void routine_run_clear(GuestContext& c, u32 run);
void routine_run_schedule(GuestContext& c, u32 run);
void routine_run_update(GuestContext& c, u32 run, f32 frame_time);
void routine_run_tick(GuestContext& c, u32 run, f32 frame_time);
void routine_run_arm_tracks(GuestContext& c, u32 run, f32 frame_time);
u32 routine_run_command(GuestContext& c, u32 run, u32 command, u32 context);
void routine_run_finish(GuestContext& c, u32 run);
// Actor `index` of a run: its instance word, 0 for none. An index outside the run's four names
// no actor (0, with one "[script]" line naming `user`).
u32 routine_run_actor(u32 run, u32 index, const char* user);
u32 routine_cmd_random_wait(GuestContext& c, u32 context);
u32 routine_cmd_call_owner(GuestContext& c, u32 context);
u32 routine_cmd_actor_sound(GuestContext& c, u32 context);
u32 routine_cmd_finish(GuestContext& c, u32 context);
u32 routine_library_check(GuestContext& c, u32 library);
void routine_library_relocate(GuestContext& c, u32 library);
// Whether a library can be relocated inside the bytes it came with (res_bytes_left): its header,
// definitions, the track tables of the tracks that can run and the first word of each parameter
// block its commands name lie in them, and no word the relocation writes is written twice or
// read as a count or command type. False refuses it, with one line.
bool routine_library_fits(u32 library);
void routine_command_relocate(GuestContext& c, u32 command, u32 library);
u32 routine_compare_float(GuestContext& c, u32 op, f32 x, f32 y);
u32 routine_compare_int(GuestContext& c, u32 op, s32 x, s32 y);

// ---- sound and scene natives (reached through the interpreter; registration at start-up) ----
void sound_register_natives(GuestContext& c);
void scene_register_natives(GuestContext& c);

// ---- controlled-object registry ----
constexpr u32 REGISTRY_SLOTS = 0x3ac9b0;
constexpr u32 RSLOTREC_KEY = 0, RSLOTREC_OBJECT = 4, RSLOTREC_PAD = 8, RSLOTREC_ACTIVE = 12;
constexpr u32 RSLOTREC_BYTES = 16, REGISTRY_SLOT_COUNT = 2;
constexpr u32 REGISTRY_CAMERA = 0x39985c;        // the PathControllerSet
constexpr u32 REGISTRY_COUNT = 0x399860;         // slots holding an object
constexpr u32 REGISTRY_ACTIVE_COUNT_WORD = 0x399864;
constexpr u32 REGISTRY_REQUEST_FLAG = 0x399868;
constexpr u32 REGISTRY_JOIN_DISTANCE = 0x39917c, REGISTRY_JOIN_DISTANCE_ALT = 0x399188;
constexpr u32 REGISTRY_JOIN_SELECTOR = 0x399858;
constexpr u32 REGISTRY_STATIC_BYTE = 0x399180, REGISTRY_GLOBAL_BYTE = 0x399184;
constexpr u32 CONTROLLED_OBJECT_CLASS = 0x36f088;  // ControlledObject's class descriptor
constexpr u32 CONTROLLED_KEY = 3540;               // ControlledObject: key it registers under

s32 registry_index_of_object(GuestContext& c, u32 object);
s32 registry_index_of_key(GuestContext& c, s32 key);
s32 registry_global_a(GuestContext& c);
s32 registry_active_count(GuestContext& c);
u32 registry_two_active(GuestContext& c);
s32 registry_word8_by_key(GuestContext& c, s32 key);
s32 registry_word8_by_object(GuestContext& c, u32 object);
u32 registry_object_by_key(GuestContext& c, s32 key);
u32 registry_active_by_object(GuestContext& c, u32 object);
u32 registry_active_by_key(GuestContext& c, s32 key);
s32 registry_key_by_word8(GuestContext& c, s32 pad);
s32 registry_lowest_active_key(GuestContext& c);
u32 registry_first_active_object(GuestContext& c);
u32 registry_other_object(GuestContext& c, u32 object);
u32 registry_on_kind_event_2(GuestContext& c, u32 object);
u32 registry_is_kind_of_36f088(GuestContext& c, u32 object);
u32 registry_nearest_object(GuestContext& c, u32 point);
u32 registry_nearest_to_object(GuestContext& c, u32 object);
f32 registry_float_by_flag(GuestContext& c);
void registry_set_join_distance(GuestContext& c, f32 distance);
u32 registry_get_static_byte(GuestContext& c);
void registry_set_global_byte(GuestContext& c, u32 value);
u32 registry_get_global_byte(GuestContext& c);
u32 registry_slot_ctor(GuestContext& c, u32 slot);
void registry_slot_clear(GuestContext& c, u32 slot);
void registry_startup(GuestContext& c);
void registry_camera_flag_set(GuestContext& c);
void registry_tick_state_countdowns(GuestContext& c);
void registry_register(GuestContext& c, u32 object, s32 key);
void registry_unregister(GuestContext& c, u32 object);
void registry_replace_object(GuestContext& c, u32 object, u32 replacement);
void registry_replace_if_kind(GuestContext& c, u32 object, u32 replacement);
u32 registry_activate(GuestContext& c, s32 key, s32 pad);
u32 registry_deactivate(GuestContext& c, s32 key);
u32 registry_assign_pad(GuestContext& c, s32 key, s32 pad);
u32 registry_attach_camera_target(GuestContext& c, u32 object, u32 check);
u32 registry_join_test(GuestContext& c, u32 object);
u32 registry_detach_camera_target(GuestContext& c, u32 object);
void registry_on_kind_event(GuestContext& c, u32 object);
void registry_on_kind_amount(GuestContext& c, u32 object, f32 amount);

// ---- timed captions ----
// CaptionTrack: tables of the default variant and variants 1 and 2, current caption, remaining
// time, mode. CaptionTable: count at +8, 20-byte captions from +20.
constexpr u32 CTRACK_TABLE = 20, CTRACK_TABLE_1 = 24, CTRACK_TABLE_2 = 28, CTRACK_INDEX = 32;
constexpr u32 CTRACK_REMAINING = 36, CTRACK_MODE = 40;
constexpr u32 CTABLE_COUNT = 8, CTABLE_CAPTIONS = 20, CAPTION_BYTES = 20;
constexpr u32 CAPTION_TEXT = 0, CAPTION_ALWAYS = 4, CAPTION_START = 8, CAPTION_END = 12;
constexpr u32 CAPTIONS_OPTION = 0x399ed8;  // non-zero: captions are shown

void rec_time_update(GuestContext& c, u32 track, u32 mode, f32 time);
u32 caption_table_select(GuestContext& c, u32 track);
void caption_draw(GuestContext& c, u32 text, u32 mode, u32 force);
void caption_set_state(GuestContext& c, u8 state);
void caption_forget_state(GuestContext& c);
// ---- keyed tables and data packs ----

// KeyedTable (one word: the attached image, 0 = empty) and its loaded image: magic, f32 version,
// record count, then the record offsets (addresses once attached).
constexpr u32 KTABLE_IMAGE = 0;
constexpr u32 KIMAGE_VERSION = 4, KIMAGE_COUNT = 8, KIMAGE_RECORDS = 12;
// KeyedRecord (also any counted table of 16-byte entries) and KeyedItem.
constexpr u32 KRECORD_KEY1 = 0, KRECORD_KEY2 = 4, KRECORD_COUNT = 8, KRECORD_ITEMS = 12;
constexpr u32 KITEM_KIND = 0, KITEM_DATA = 8, KITEM_VALUE = 12, KITEM_BYTES = 16;
// The 24-byte objects made for items: vtable, the item's data.
constexpr u32 KITEMOBJ_VTABLE = 0, KITEMOBJ_DATA = 20, KITEMOBJ_BYTES = 24;

u32 keytable_init(GuestContext& c, u32 table);
u32 keytable_attach(GuestContext& c, u32 table, u32 image);
// keytable_attach for an image whose size is known (a pack resource): its layout must lie
// within its first `bytes` (and within the memory that holds it).
u32 keytable_attach_sized(GuestContext& c, u32 table, u32 image, u32 bytes);
u32 keytable_magic_ok(GuestContext& c, u32 image);
u32 keytable_version_ok(GuestContext& c, u32 image);
void keytable_relocate(GuestContext& c, u32 image, u32 base);
s32 keytable_count(GuestContext& c, u32 table);
u32 keytable_record(GuestContext& c, u32 table, s32 index);
u32 table_bsearch_pair(GuestContext& c, u32 table, s32 key1, s32 key2);
u32 table_bsearch_range(GuestContext& c, u32 table, s32 lo, s32 hi, s32 key1, s32 key2);
void keytable_walk(GuestContext& c, u32 table, s32 key1, u32 callback);
u32 table16_find(GuestContext& c, u32 t, s32 key);
u32 keyitem_obj_ctor_a(GuestContext& c, u32 object, u32 data);
u32 keyitem_obj_ctor_b(GuestContext& c, u32 object, u32 data);
u32 keyitem_obj_ctor_c(GuestContext& c, u32 object, u32 data);
u32 keyitem_obj_ctor_d(GuestContext& c, u32 object, u32 data);
u32 keyitem_obj_ctor_e(GuestContext& c, u32 object, u32 data);
// The check that keytable_attach applies before relocating an image (also the fuzz targets'
// entry): the record table, the records and their item lists lie inside the image's first
// `bytes` and the memory that holds it and do not overlap, and every item data offset points
// inside them.
bool keytable_layout_ok(u32 image, u32 bytes);

// DataPack header (offsets from the pack's first byte; the directory and file-list offsets
// become addresses at relocation), its directory entries and records, and its file entries.
constexpr u32 PACK_MAGIC_A = 0, PACK_MAGIC_B = 4, PACK_VERSION = 8, PACK_USED = 16;
constexpr u32 PACK_FILES_FLAG = 24, PACK_DIR_COUNT = 28, PACK_FILE_COUNT = 32, PACK_DIR = 36;
constexpr u32 PACK_FILE_LIST = 40, PACK_HEADER_BYTES = 44;
constexpr u32 PDIR_ID = 0, PDIR_RECORD = 4, PDIR_BYTES = 8;
constexpr u32 PREC_WORD4 = 4, PREC_WORD8 = 8, PREC_WORD12 = 12, PREC_BYTES = 16;
constexpr u32 PFILE_ALIGN = 0, PFILE_SIZE = 4, PFILE_ADDRESS = 8, PFILE_NAME = 12, PFILE_BYTES = 16;
constexpr u32 PACK_STATUS = 0x399300;  // last transfer status of a pack load
constexpr u32 PACK_DISPLAY_MODE = 0x3999f4;
constexpr u32 APP_OBJECT = 0x399b8c;  // the application object; slot +36 is its per-frame service
constexpr u32 APP_FRAME_SERVICE_SLOT = 36;

u32 select_record_by_flag(GuestContext& c);
void clear_and_mark(GuestContext& c, u32 pack_pointer);
u32 op_start_and_poll(GuestContext& c, u32 pack_pointer, u32 capacity, u32 buffer, u32 name,
                      u32 optional);
u32 pack_check_magic0(GuestContext& c, u32 pack);
u32 pack_check_magic4(GuestContext& c, u32 pack);
u32 pack_check_version(GuestContext& c, u32 pack);
void pack_relocate(GuestContext& c, u32 pack);
u32 pack_has_files(GuestContext& c, u32 pack);
u32 pack_load_files(GuestContext& c, u32 pack, u32 room, u32 at);
u32 pack_find_entry(GuestContext& c, u32 pack, u32 id);
u32 deref_field16(GuestContext& c, u32 pack_pointer);
u32 pack_entry_word4(GuestContext& c, u32 pack_pointer, u32 id);
u32 pack_entry_word8(GuestContext& c, u32 pack_pointer, u32 id);
u32 pack_entry_word12(GuestContext& c, u32 pack_pointer, u32 id);
// Whether the loaded pack at `pack_pointer` (a handle word) holds `address`, and in `*bytes` the
// bytes from it to the end of its resource: the end of what the loader read there (the file a file
// load put there, else the pack's own bytes past its header up to its first file or its end, and
// there no further than the next start past the address that a directory record's data word or a
// file entry's address word places, or the next of the pack's tables: its directory, the records
// its entries name, its file list and file names, which hold none), short of the end its directory
// records give (data address +8, byte size +4: of the records whose bytes hold the address, or of
// no bytes start there, the one that claims most, whatever their order; a record that starts
// before the file or resource the loader read there is another's). A record that names bytes the loader did not read gives 0 bytes. False when
// the handle holds no pack, or neither the loader nor a record put anything there.
bool pack_resource_bytes(GuestContext& c, u32 pack_pointer, u32 address, u32* bytes);
// The run-time keeps what pack_resource_bytes reads of each pack it measures, so that a measure
// costs the same whatever the pack's size: this forgets it, as a pack's load does (its buffer and
// the files behind it take new bytes). Memory that goes back or starts afresh
// (res_bytes_generation) forgets it too.
void pack_measures_forget();
u32 routine_library_load_hook(GuestContext& c, u32 resource);
// The check that op_start_and_poll applies to a pack of `loaded` bytes in a buffer of
// `capacity` bytes before relocating it (also the fuzz targets' entry): true when every offset
// and count lies inside the loaded bytes and the areas that relocation and the file loads write
// do not overlap.
bool pack_layout_ok(u32 pack, u32 loaded, u32 capacity);

}  // namespace guest
