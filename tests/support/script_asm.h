// A small assembler for compiled script images, for tests and benchmarks of the script system.
//
// A ScriptImageDesc names the native imports, the classes (their states' functions as assembled
// code, their native-method imports), the static instances and the sizes of script memory; the
// writer lays them out as the game's image format has them (header, NTV, method tables, code
// with function records, VTL, class records, state tables and function lists, STR sorted by
// string id, the static-instance table, STK with globals, instances, suspend buffers and the
// value stack) and reports where everything landed, so tests can plant purpose-made and broken
// images. Offsets are written unrelocated, as on disc.
//
// Opcodes are numbered in the order of `Op` unless the desc gives its own numbering; the
// handler table that maps the numbers to handler addresses is game data that the tests plant
// with script_plant_handlers.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/types.h"

namespace test {

// Instructions by handler, in the order of the interpreter's handler addresses. NOP5B is the
// second handler address of NOP5.
enum class Op : u8 {
  RET, CALL, CALLN, CALLBO, CALLMT, CALLBT, CALLNI, NOP5, SUSPEND, LEAVEBLK, ENTERBLK, PUSHTHIS,
  PUSHI, LOAD, STORE, LOADX, STOREX, LOADB, LOADBX, STOREB, STOREBX, ADD, SUB, MUL, DIV, MOD, NEG,
  INC, DEC, FADD, FSUB, FMUL, FDIV, FNEG, FINC, FDEC, NOT, AND, OR, NE, EQ, LT, LE, GT, GE, FNE,
  FEQ, FLT, FLE, FGT, FGE, JT, JF, JMP, SETSTATE, F2I, I2F, ADDR, MARK, NOP1, TRACEPOP, TRACEPUSH,
  NOP5B, COUNT
};
constexpr u32 OP_COUNT = u32(Op::COUNT);  // 63: opcode 63 has no handler by default

// Operand modes: the register a variable access is relative to.
enum Mode : u8 { GLOBAL = 0, MEMBER = 1, FRAME = 2, TOP = 3 };

constexpr u32 SCRIPT_HANDLER_TABLE_ADDR = 0x382bf0;
constexpr u32 SCRIPT_VALUE_FORMS_ADDR = 0x382980;
constexpr u32 SCRIPT_NO_OBJECT_ID = 0xdeadbeef;

// The game's name hash of a host text.
u32 script_hash(std::string_view name);
// The guest address of the handler of an instruction.
u32 script_handler_address(Op op);
// Plants the 64-word handler table: opcode i runs `order[i]` (default: the Op order); the words
// past the order are `spare`, a word that names no handler.
void script_plant_handlers(const std::vector<Op>& order = {}, u32 spare = 0x000ff000);
// Plants the 9-word case table of script_push_value, one distinct word per kind.
void script_plant_value_forms(const std::vector<u32>& words = {});

// Assembled code of one function. Operands that name labels, functions, native imports and
// methods are resolved when the image is laid out.
class ScriptCode {
 public:
  ScriptCode& op(Op o, Mode m = GLOBAL);                      // 1-byte forms
  ScriptCode& op(Op o, s32 a, Mode m = GLOBAL);               // 3-byte forms
  ScriptCode& op(Op o, s32 a, s32 b, Mode m = GLOBAL);        // 5-byte forms, two halves
  ScriptCode& op32(Op o, u32 v, Mode m = GLOBAL);             // 5-byte forms, one word
  ScriptCode& push(u32 v) { return op32(Op::PUSHI, v, TOP); }
  ScriptCode& pushf(f32 v);
  ScriptCode& ret(s32 args, s32 results) { return op(Op::RET, args, results); }
  ScriptCode& label(const std::string& name);
  ScriptCode& jump(Op o, const std::string& label);               // JT, JF, JMP
  ScriptCode& call(const std::string& function, s32 args);        // CALL by function label
  ScriptCode& native(Op o, const std::string& import, s32 args);  // CALLN, CALLNI by import
  // CALLBO, CALLMT, CALLBT by a method import of a class (index in the desc).
  ScriptCode& method(Op o, u32 cls, const std::string& import, s32 args);
  ScriptCode& cell(Op o, s32 index, s32 args);                    // any code-cell index
  ScriptCode& raw(const std::vector<u8>& bytes);                  // bytes as they are

  struct Inst {
    enum Kind { plain, to_label, to_function, to_native, to_method, bytes } kind = plain;
    Op op = Op::NOP1;
    Mode mode = GLOBAL;
    u32 length = 1;
    s32 a = 0, b = 0;
    u32 word = 0;
    bool wide = false;  // one 32-bit operand
    std::string target;
    u32 cls = 0;
    std::vector<u8> data;
  };
  const std::vector<Inst>& insts() const { return insts_; }
  const std::map<std::string, u32>& labels() const { return labels_; }
  u32 size() const { return size_; }

 private:
  ScriptCode& add(Inst i);
  std::vector<Inst> insts_;
  std::map<std::string, u32> labels_;
  u32 size_ = 0;
};

struct ScriptFunctionDesc {
  ScriptFunctionDesc(std::string n, ScriptCode c, std::string l = {})
      : name(std::move(n)), code(std::move(c)), label(std::move(l)) {}
  std::string name;  // its hash is the record's name hash
  ScriptCode code;
  std::string label;  // what CALL and the layout call it (default: the name)
  const std::string& key() const { return label.empty() ? name : label; }
};

struct ScriptClassDesc {
  std::string name;         // script class name (hash at +0)
  std::string native_name;  // native class name (hash at +4)
  u16 initial_state = 0;
  std::vector<std::vector<ScriptFunctionDesc>> states;  // functions of each state
  std::vector<std::string> methods;                     // native-method imports
};

struct ScriptInstanceDesc {
  std::string name;  // its text joins the string table; +8 holds its id
  u32 cls = 0;       // class index
  u32 native = SCRIPT_NO_OBJECT_ID;  // +16 before binding: class-name id or the no-object value
  u16 state = 0;
  u8 flags = 0, flags2 = 0;  // +26, +27
  std::vector<u32> members;  // words from +36
  u32 buffer = 0;            // bytes of suspend buffer (0: none)
};

struct ScriptImageDesc {
  u32 version = 13;
  u8 flags = 0;
  std::vector<std::string> natives;
  std::vector<ScriptClassDesc> classes;
  std::vector<std::string> strings;  // further texts for the string table
  std::vector<ScriptInstanceDesc> instances;
  u32 globals = 64;   // bytes of script globals at the start of script memory
  u32 stack = 1024;   // bytes of value stack at the end of script memory
  bool code_base_after_code = false;  // every code-cell index negative
  std::vector<u8> opcodes;            // opcode number of each Op (empty: the Op order)
};

// Where the parts of a written image lie (guest addresses).
struct ScriptImage {
  u32 image = 0, size = 0;
  u32 ntv = 0, code_base = 0, vtl = 0, str = 0, statics = 0, stk = 0;
  u32 base = 0;                    // script memory: base register, first global
  u32 stack = 0, stack_end = 0;    // value stack
  std::vector<u32> classes;        // ScriptClass records
  std::vector<u32> instances;      // ScriptInstance records
  std::vector<u32> buffers;        // suspend buffers (0: none)
  std::map<std::string, u32> functions;  // label -> function record
  std::vector<u32> native_cells;          // code cell of each NTV import
  std::vector<std::vector<u32>> method_cells;  // code cell of each method import, per class
  std::vector<std::vector<u32>> state_lists;   // function list of each state, per class
  std::vector<std::pair<u32, u32>> string_ids; // (id, text address) in table order
  std::vector<u8> bytes;                       // the image as written
};

// Lays the image out for `address` (bytes only, guest memory untouched).
ScriptImage build_script_image(u32 address, const ScriptImageDesc& desc);
// Builds the image and writes it into guest memory at `address`.
ScriptImage write_script_image(u32 address, const ScriptImageDesc& desc);
// One class whose one function `fn` adds one to global word 0 (the count a test reads at the
// image's base) and one instance of it, "self".
ScriptImageDesc counting_image_desc(const std::string& cls_name, const std::string& fn);
// An image of `count` static instances ("i0", "i1", ...) of one class of no functions, each of
// `members` member words and no native object (+16 is 0), whose script memory starts at `base`:
// `globals` bytes of globals, then instance i at base + globals + i * (36 + 4 * members), then
// the value stack; its other sections lie below `base`. Written, not loaded: the instances of a
// test that names instances by their place in script memory, made the image's own (a reference
// names only an image's instance).
ScriptImage write_instances_image(u32 base, u32 count, u32 members, u32 globals = 64,
                                  u32 stack = 1024);

}  // namespace test
