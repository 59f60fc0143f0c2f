// The script interpreter: a stack machine over 4-byte cells whose four registers live in guest
// memory. Each instruction's opcode selects a word of the game's handler table, and the word (a
// handler's guest address) selects the handler. Script calls nest activations, native calls go
// through the call operations of script_calls.cpp, and SUSPEND saves the running frame into the
// current instance for script_resume.
//
// The image is untrusted. Every stack movement stays between the frame's link cell and the end
// of script memory, every variable access and block copy stays in the script's own memory
// (script memory; frame and top relative ones in the value stack), every instance made current
// lies there, natives are called only through code cells outside it (which the script cannot
// write), code is fetched only from the image to the end of RAM, and script nesting is bounded;
// anything else stops the script with a "[script]" line. A CALL on the null reference, or on one
// that names none of the image's instances, calls nothing, as a method on it does.
#include <cstring>

#include "guest/script/script_internal.h"
#include "runtime/host/clock.h"

namespace guest {

namespace interp_detail {

enum Handler : u8 {
  H_NONE, H_RET, H_CALL, H_CALLN, H_CALLBO, H_CALLMT, H_CALLBT, H_CALLNI, H_NOP5, H_SUSPEND,
  H_LEAVEBLK, H_ENTERBLK, H_PUSHTHIS, H_PUSHI, H_LOAD, H_STORE, H_LOADX, H_STOREX, H_LOADB,
  H_LOADBX, H_STOREB, H_STOREBX, H_ADD, H_SUB, H_MUL, H_DIV, H_MOD, H_NEG, H_INC, H_DEC, H_FADD,
  H_FSUB, H_FMUL, H_FDIV, H_FNEG, H_FINC, H_FDEC, H_NOT, H_AND, H_OR, H_NE, H_EQ, H_LT, H_LE,
  H_GT, H_GE, H_FNE, H_FEQ, H_FLT, H_FLE, H_FGT, H_FGE, H_JT, H_JF, H_JMP, H_SETSTATE, H_F2I,
  H_I2F, H_ADDR, H_MARK, H_NOP1, H_TRACEPOP, H_TRACEPUSH, H_COUNT
};

struct HandlerEntry {
  u32 address;
  Handler handler;
};

// The handlers' guest entry addresses (all 8-byte aligned).
constexpr HandlerEntry HANDLERS[] = {
    {0x248498, H_RET},      {0x2484d8, H_CALL},     {0x248580, H_CALLN},    {0x2485f0, H_CALLBO},
    {0x248660, H_CALLMT},   {0x2486f8, H_CALLBT},   {0x248790, H_CALLNI},   {0x248800, H_NOP5},
    {0x249658, H_NOP5},     {0x248808, H_SUSPEND},  {0x2488b8, H_LEAVEBLK}, {0x248900, H_ENTERBLK},
    {0x248948, H_PUSHTHIS}, {0x248988, H_PUSHI},    {0x2489e8, H_LOAD},     {0x248a48, H_STORE},
    {0x248aa8, H_LOADX},    {0x248b18, H_STOREX},   {0x248b88, H_LOADB},    {0x248c18, H_LOADBX},
    {0x248cc0, H_STOREB},   {0x248d50, H_STOREBX},  {0x248e00, H_ADD},      {0x248e38, H_SUB},
    {0x248e70, H_MUL},      {0x248ea8, H_DIV},      {0x248ee0, H_MOD},      {0x248f18, H_NEG},
    {0x248f38, H_INC},      {0x248f58, H_DEC},      {0x248f78, H_FADD},     {0x248fb0, H_FSUB},
    {0x248fe8, H_FMUL},     {0x249020, H_FDIV},     {0x249058, H_FNEG},     {0x249078, H_FINC},
    {0x2490a0, H_FDEC},     {0x2490c8, H_NOT},      {0x2490f0, H_AND},      {0x249140, H_OR},
    {0x249190, H_NE},       {0x2491c8, H_EQ},       {0x249200, H_LT},       {0x249238, H_LE},
    {0x249270, H_GT},       {0x2492a8, H_GE},       {0x2492e0, H_FNE},      {0x249328, H_FEQ},
    {0x249370, H_FLT},      {0x2493b8, H_FLE},      {0x249400, H_FGT},      {0x249448, H_FGE},
    {0x249490, H_JT},       {0x2494e8, H_JF},       {0x249540, H_JMP},      {0x249560, H_SETSTATE},
    {0x249588, H_F2I},      {0x2495a8, H_I2F},      {0x2495c8, H_ADDR},     {0x249620, H_MARK},
    {0x249660, H_NOP1},     {0x249668, H_TRACEPOP}, {0x249678, H_TRACEPUSH},
};

constexpr u32 HANDLER_FIRST = 0x248498, HANDLER_LAST = 0x249678;
constexpr u32 HANDLER_SLOTS = (HANDLER_LAST - HANDLER_FIRST) / 8 + 1;

struct HandlerIndex {
  u8 at[HANDLER_SLOTS] = {};
};

constexpr HandlerIndex make_index() {
  HandlerIndex index;
  for (const HandlerEntry& e : HANDLERS) index.at[(e.address - HANDLER_FIRST) / 8] = e.handler;
  return index;
}
constexpr HandlerIndex INDEX = make_index();

// Instruction lengths in bytes.
constexpr u8 length_of(Handler h) {
  switch (h) {
    case H_RET: case H_CALL: case H_CALLN: case H_CALLBO: case H_CALLMT: case H_CALLBT:
    case H_CALLNI: case H_NOP5: case H_SUSPEND: case H_PUSHI: case H_LOADB: case H_LOADBX:
    case H_STOREB: case H_STOREBX: case H_MARK: case H_TRACEPUSH:
      return 5;
    case H_LEAVEBLK: case H_ENTERBLK: case H_LOAD: case H_STORE: case H_LOADX: case H_STOREX:
    case H_JT: case H_JF: case H_JMP: case H_SETSTATE: case H_ADDR:
      return 3;
    default:
      return 1;
  }
}

inline Handler handler_of(u32 word) {
  const u32 d = word - HANDLER_FIRST;
  if ((d & 7) != 0 || d / 8 >= HANDLER_SLOTS) return H_NONE;
  return Handler(INDEX.at[d / 8]);
}

constexpr u32 NEST_MAX = 512;  // script activations inside each other (host stack)
u32 g_depth = 0;

inline f32 as_float(u32 bits) { return f32_from_bits(bits); }

s32 int_div(s32 l, s32 r) {
  if (r == 0) return l < 0 ? 1 : -1;
  if (l == INT32_MIN && r == -1) return INT32_MIN;
  return l / r;
}

s32 int_mod(s32 l, s32 r) {
  if (r == 0) return l;
  if (r == -1) return 0;
  return l % r;
}

// Two-operand instructions: right is the top cell, left the one below it.
u32 binary_op(Handler h, u32 l, u32 r) {
  const f32 fl = as_float(l), fr = as_float(r);
  switch (h) {
    case H_ADD: return l + r;
    case H_SUB: return l - r;
    case H_MUL: return l * r;
    case H_DIV: return u32(int_div(s32(l), s32(r)));
    case H_MOD: return u32(int_mod(s32(l), s32(r)));
    case H_FADD: return f32_bits(fpu_clamp(fl + fr));
    case H_FSUB: return f32_bits(fpu_clamp(fl - fr));
    case H_FMUL: return f32_bits(fpu_clamp(fl * fr));
    case H_FDIV: return f32_bits(fpu_div(fl, fr));
    case H_AND: return l != 0 && r != 0;
    case H_OR: return l != 0 || r != 0;
    case H_NE: return l != r;
    case H_EQ: return l == r;
    case H_LT: return s32(l) < s32(r);
    case H_LE: return s32(l) <= s32(r);
    case H_GT: return s32(l) > s32(r);
    case H_GE: return s32(l) >= s32(r);
    // ordered comparisons: a NaN makes FEQ, FLT, FLE false and FNE, FGT, FGE true
    case H_FNE: return !(fl == fr);
    case H_FEQ: return fl == fr;
    case H_FLT: return fl < fr;
    case H_FLE: return fl <= fr;
    case H_FGT: return !(fl <= fr);
    case H_FGE: return !(fl < fr);
    default: return 0;
  }
}

// Instructions that replace the top cell.
u32 unary_op(Handler h, u32 x) {
  switch (h) {
    case H_NEG: return 0 - x;
    case H_INC: return x + 1;
    case H_DEC: return x - 1;
    case H_FNEG: return x ^ 0x80000000u;  // no clamp
    case H_FINC: return f32_bits(fpu_clamp(as_float(x) + 1.0f));
    case H_FDEC: return f32_bits(fpu_clamp(as_float(x) - 1.0f));
    case H_NOT: return x == 0;
    case H_F2I: return u32(fpu_cvt_w(as_float(x)));
    case H_I2F: return f32_bits(fpu_cvt_s(s32(x)));
    default: return x;
  }
}

// Leaves a frame: the r cells on top replace the a argument cells below the link cell. False
// when the counts or the link do not fit the value stack.
bool leave_frame(const ScriptLimits& lim, u32& frame, u32& top, s32 a, s32 r) {
  if (a < 0 || r < 0) return false;
  if (frame < lim.stack_lo || u64(frame) + 4 > top || top > lim.stack_hi) return false;
  const s64 dest = s64(frame) - 4 * s64(a);
  const s64 src = s64(top) - 4 * s64(r);
  if (dest < s64(lim.stack_lo) || src < s64(frame) + 4) return false;
  const u32 link = mem_load32(frame);
  if (link < lim.stack_lo || s64(link) > dest) return false;
  if (r > 0) std::memmove(g_ram + dest, g_ram + src, 4 * size_t(r));
  top = u32(dest) + 4 * u32(r);
  frame = link;
  return true;
}

struct Vm {
  GuestContext& c;
  ScriptLimits lim;
  u32 code;  // code base
  u32 base, self, frame, top;
  u32 start, offset;

  void load() {
    base = mem_load32(VM_BASE);
    self = mem_load32(VM_SELF);
    frame = mem_load32(VM_FRAME);
    top = mem_load32(VM_TOP);
  }
  void store() const {
    mem_store32(VM_SELF, self);
    mem_store32(VM_FRAME, frame);
    mem_store32(VM_TOP, top);
  }

  bool stop(const char* why) {
    store();
    script_diag("%s at 0x%08x (function at 0x%08x); the script stops", why, start + offset, start);
    return false;
  }

  // n cells above the link cell / room for n more cells.
  bool cells(u32 n) const { return u64(top) >= u64(frame) + 4 + 4 * u64(n); }
  bool room(u32 n) const { return u64(top) + 4 * u64(n) <= lim.stack_hi; }
  u32 cell(u32 at) const { return mem_load32(at); }
  void push(u32 v) {
    mem_store32(top, v);
    top += 4;
  }
  u32 pop() {
    top -= 4;
    return mem_load32(top);
  }

  u32 reg(u32 mode) const {
    switch (mode) {
      case 0: return base;
      case 1: return self;
      case 2: return frame;
      default: return top;
    }
  }
  // Frame- and top-relative variables stay in the value stack, the others in script memory.
  bool variable(u32 mode, u32 address, u64 bytes) const {
    if (mode >= 2) return address >= lim.stack_lo && u64(address) + bytes <= lim.stack_hi;
    return lim.holds(address, bytes);
  }
  bool code_cell(s32 index, u32& address) const {
    const s64 a = s64(code) + 4 * s64(index);
    if (a < s64(lim.code_lo) || a + 4 > s64(RAM_SIZE)) return false;
    address = u32(a);
    return true;
  }
  bool self_ok() const { return lim.holds(self, SINST_BYTES); }
};

// Kinds of native call instructions.
enum class NativeKind { plain, binding_on, method_this, binding_this, init };

bool native_call(Vm& vm, NativeKind kind, s32 index, s32 a) {
  const bool on_instance_arg = kind == NativeKind::binding_on || kind == NativeKind::init;
  if (a < (on_instance_arg ? 1 : 0) || !vm.cells(u32(a)))
    return vm.stop("native call arguments outside the frame");
  u32 at;
  if (!vm.code_cell(index, at)) return vm.stop("native code cell outside the image");
  // A cell the script can write would let it choose what native code runs.
  if (vm.lim.holds(at, 4)) return vm.stop("native code cell in script memory");
  const u32 target = vm.cell(at);
  const bool binding = kind == NativeKind::binding_on || kind == NativeKind::binding_this;
  if (binding) {
    const u32 table = script_in_ram(target, 16) ? mem_load32(target + SBIND_TABLE) : 0;
    if (!script_in_ram(table, SBIND_INVOKE_SLOT + 4) ||
        !guest_function_exists(mem_load32(table + SBIND_INVOKE_SLOT)))
      return vm.stop("method binding not registered");
  } else if (!guest_function_exists(target)) {
    return vm.stop("native not registered");
  }
  if (kind == NativeKind::method_this || kind == NativeKind::binding_this) {
    if (!vm.self_ok()) return vm.stop("current instance outside script memory");
    mem_store8(vm.self + SINST_FLAGS, mem_load8(vm.self + SINST_FLAGS) | SINST_NATIVE_CALL);
  }
  if (!vm.room(1)) return vm.stop("value stack full");
  vm.push(vm.frame);
  vm.frame = vm.top - 4;
  vm.store();
  s32 n = 0;
  switch (kind) {
    case NativeKind::plain: n = script_call_native(vm.c, target, a); break;
    case NativeKind::binding_on: n = script_call_binding_on(vm.c, target, a); break;
    case NativeKind::method_this: n = script_call_method_this(vm.c, target, vm.self, a); break;
    case NativeKind::binding_this: n = script_call_binding_this(vm.c, target, vm.self, a); break;
    case NativeKind::init: n = script_call_native_init(vm.c, target, a); break;
  }
  vm.load();
  if (!leave_frame(vm.lim, vm.frame, vm.top, a, n))
    return vm.stop("native results outside the frame");
  vm.offset += 5;
  return true;
}

bool suspend(Vm& vm, u32 n) {
  if (!vm.self_ok()) return vm.stop("current instance outside script memory");
  const u32 buffer = mem_load32(vm.self + SINST_SUSPEND_BUF);
  if (buffer == 0) return vm.stop("SUSPEND on an instance without a suspend buffer");
  const s64 from = s64(vm.frame) - 4 * s64(s32(n));
  if (s32(n) < 0 || from < s64(vm.lim.stack_lo))
    return vm.stop("SUSPEND argument count outside the stack");
  const u32 bytes = vm.top - u32(from);
  // The buffer is a record of script memory: the frame it keeps may not run past it.
  if (!vm.lim.holds(buffer, u64(bytes) + 12)) return vm.stop("suspend buffer outside script memory");
  std::memmove(g_ram + buffer, g_ram + from, bytes);
  const u32 trailer = buffer + bytes;
  mem_store32(trailer, vm.offset + 5);
  mem_store32(trailer + 4, vm.start);
  mem_store32(trailer + 8, n);
  mem_store32(vm.self + SINST_SUSPEND_END, trailer + 12);
  vm.store();
  return true;
}

// Guest RAM block copy inside checked ranges (overlap-safe, as the game's memmove).
inline void move_bytes(u32 dst, u32 src, u32 n) { std::memmove(g_ram + dst, g_ram + src, n); }

constexpr int64_t SCRIPT_RUN_LIMIT_NS = 10 * host::NS_PER_SECOND;

bool interpret(GuestContext& c, u32 start, u32 offset) {
  Vm vm{c, script_limits(), mem_load32(SCRIPT_CODE_BASE), 0, 0, 0, 0, start, offset};
  vm.load();
  if (!vm.lim.ok) return vm.stop("no usable script image");
  if (vm.frame < vm.lim.stack_lo || !vm.cells(0) || vm.top > vm.lim.stack_hi)
    return vm.stop("frame outside the value stack");

  // A script waits by suspending: one that runs on this long without a pause is looping without
  // end (its code is damaged), and would hold the game's main loop for ever.
  const int64_t began = host::clock_now_ns();
  for (;;) {
    // The budget hook may run the event pump: the registers are in memory then.
    if (loop_budget.load(std::memory_order_relaxed) <= 0) [[unlikely]] {
      if (host::clock_now_ns() - began > SCRIPT_RUN_LIMIT_NS)
        return vm.stop("the script ran for 10 s without a pause");
      vm.store();
      guest_back_edge(c, SCRIPT_LOOP_HEAD);
      vm.load();
    } else {
      guest_back_edge(c, SCRIPT_LOOP_HEAD);
    }
    const u32 pc = vm.start + vm.offset;
    if (pc < vm.lim.code_lo || pc >= RAM_SIZE) return vm.stop("code outside the image");
    // Code lies in RAM above the page (the image's first byte is there), and so does the table.
    const u8 op = g_ram[pc];
    u32 word;
    std::memcpy(&word, g_ram + SCRIPT_HANDLER_TABLE + 4 * u32(op >> 2), 4);
    const Handler h = handler_of(word);
    if (h == H_NONE) [[unlikely]] {
      vm.store();
      // A word of 0 names no handler: nothing is called.
      if (word != 0) ps2_call_tail(c, word);
      script_diag("opcode %u at 0x%08x has no handler (table word 0x%08x); the script stops",
                  op >> 2, pc, word);
      return false;
    }
    const u32 len = length_of(h);
    if (pc + len > RAM_SIZE) return vm.stop("instruction runs past the end of guest RAM");
    const u8* p = g_ram + pc;
    const u32 mode = op & 3;
    const s32 op_a = s16(u16(p[1] | p[2] << 8));
    const s32 op_b = s16(u16(p[3] | p[4] << 8));  // 5-byte forms only
    const u32 op_32 = u32(p[1]) | u32(p[2]) << 8 | u32(p[3]) << 16 | u32(p[4]) << 24;

    switch (h) {
      case H_RET:
        if (!leave_frame(vm.lim, vm.frame, vm.top, op_a, op_b))
          return vm.stop("RET counts outside the frame");
        vm.store();
        return true;

      case H_CALL: {
        const s32 a = op_b;
        u32 target;
        if (a < 1 || !vm.cells(u32(a))) return vm.stop("CALL arguments outside the frame");
        if (!vm.code_cell(op_a, target)) return vm.stop("CALL target outside the image");
        if (!vm.room(1)) return vm.stop("value stack full");
        const u32 ref = vm.cell(vm.top - 4 * u32(a));
        // A reference that names no instance (one line) is the null one.
        const u32 callee_self = script_reference_instance(c, ref, "CALL");
        if (callee_self == 0) {  // no instance to run on: the arguments go, no results come
          if (ref == 0)
            script_diag("CALL on the null reference at 0x%08x (function at 0x%08x) calls nothing",
                        pc, vm.start);
          vm.top -= 4 * u32(a);
          vm.offset += 5;
          break;
        }
        if (!vm.lim.holds(callee_self, SINST_BYTES))
          return vm.stop("current instance outside script memory");
        const u32 caller = vm.self;
        vm.self = callee_self;
        vm.push(vm.frame);
        vm.frame = vm.top - 4;
        vm.store();
        const bool ok = script_run(c, target, 0);
        vm.load();
        if (!ok) return false;
        vm.self = caller;
        mem_store32(VM_SELF, caller);
        vm.offset += 5;
        break;
      }
      case H_CALLN:
        if (!native_call(vm, NativeKind::plain, op_a, op_b)) return false;
        break;
      case H_CALLBO:
        if (!native_call(vm, NativeKind::binding_on, op_a, op_b)) return false;
        break;
      case H_CALLMT:
        if (!native_call(vm, NativeKind::method_this, op_a, op_b)) return false;
        break;
      case H_CALLBT:
        if (!native_call(vm, NativeKind::binding_this, op_a, op_b)) return false;
        break;
      case H_CALLNI:
        if (!native_call(vm, NativeKind::init, op_a, op_b)) return false;
        break;

      case H_NOP5: case H_NOP1:
        vm.offset += len;
        break;
      case H_SUSPEND:
        return suspend(vm, op_32);

      case H_LEAVEBLK: case H_ENTERBLK: {
        const bool enter = h == H_ENTERBLK;
        mem_store32(SCRIPT_BLOCK_DEPTH, mem_load32(SCRIPT_BLOCK_DEPTH) + (enter ? 1 : u32(-1)));
        const s64 t = s64(vm.top) + (enter ? 4 : -4) * s64(op_a);
        if (t < s64(vm.frame) + 4 || t > s64(vm.lim.stack_hi))
          return vm.stop("block leaves the frame");
        vm.top = u32(t);
        vm.offset += 3;
        break;
      }
      case H_PUSHTHIS:
        if (!vm.room(1)) return vm.stop("value stack full");
        vm.push(vm.self - vm.base);
        vm.offset += 1;
        break;
      case H_PUSHI: {
        const u32 r = vm.reg(mode);
        if (!vm.room(1)) return vm.stop("value stack full");
        if (!vm.variable(mode, r, 4)) return vm.stop("PUSHI outside its memory");
        mem_store32(r, op_32);
        vm.top += 4;
        vm.offset += 5;
        break;
      }
      case H_LOAD: {
        const u32 at = vm.reg(mode) + u32(op_a);
        if (!vm.room(1)) return vm.stop("value stack full");
        if (!vm.variable(mode, at, 4)) return vm.stop("LOAD outside its memory");
        vm.push(vm.cell(at));
        vm.offset += 3;
        break;
      }
      case H_STORE: {
        const u32 at = vm.reg(mode) + u32(op_a);
        if (!vm.cells(1)) return vm.stop("stack underflow");
        if (!vm.variable(mode, at, 4)) return vm.stop("STORE outside its memory");
        mem_store32(at, vm.cell(vm.top - 4));
        vm.top -= 4;
        vm.offset += 3;
        break;
      }
      case H_LOADX: {
        if (!vm.cells(1)) return vm.stop("stack underflow");
        const u32 r = vm.reg(mode);
        const u32 at = r + u32(op_a) + vm.pop();
        if (!vm.variable(mode, at, 4)) return vm.stop("LOADX outside its memory");
        vm.push(vm.cell(at));
        vm.offset += 3;
        break;
      }
      case H_STOREX: {
        if (!vm.cells(2)) return vm.stop("stack underflow");
        const u32 at = vm.reg(mode) + u32(op_a) + vm.cell(vm.top - 4);
        if (!vm.variable(mode, at, 4)) return vm.stop("STOREX outside its memory");
        mem_store32(at, vm.cell(vm.top - 8));
        vm.top -= 8;
        vm.offset += 3;
        break;
      }
      case H_LOADB: case H_LOADBX: {
        const s32 n = op_b;
        if (n < 0) return vm.stop("negative block size");
        const u32 r = vm.reg(mode);
        u32 x = 0;
        if (h == H_LOADBX) {
          if (!vm.cells(1)) return vm.stop("stack underflow");
          x = vm.pop();
        }
        const u32 from = r + u32(op_a) + x;
        if (!vm.variable(mode, from, u32(n))) return vm.stop("block load outside its memory");
        if (u64(vm.top) + u32(n) > vm.lim.stack_hi) return vm.stop("value stack full");
        move_bytes(vm.top, from, u32(n));
        vm.top += 4 * u32(n / 4);
        vm.offset += 5;
        break;
      }
      case H_STOREB: case H_STOREBX: {
        const s32 n = op_b;
        if (n < 0) return vm.stop("negative block size");
        const u32 r = vm.reg(mode);
        u32 x = 0;
        if (h == H_STOREBX) {
          if (!vm.cells(1)) return vm.stop("stack underflow");
          x = vm.pop();
        }
        const u32 count = u32(n / 4);
        if (!vm.cells(count)) return vm.stop("stack underflow");
        const u32 from = vm.top - 4 * count;
        const u32 to = r + u32(op_a) + x;
        if (u64(from) + u32(n) > vm.lim.stack_hi || !vm.variable(mode, to, u32(n)))
          return vm.stop("block store outside its memory");
        move_bytes(to, from, u32(n));
        vm.top = from;
        vm.offset += 5;
        break;
      }

      case H_ADD: case H_SUB: case H_MUL: case H_DIV: case H_MOD: case H_FADD: case H_FSUB:
      case H_FMUL: case H_FDIV: case H_AND: case H_OR: case H_NE: case H_EQ: case H_LT: case H_LE:
      case H_GT: case H_GE: case H_FNE: case H_FEQ: case H_FLT: case H_FLE: case H_FGT:
      case H_FGE: {
        if (!vm.cells(2)) return vm.stop("stack underflow");
        const u32 right = vm.pop(), left = vm.pop();
        vm.push(binary_op(h, left, right));
        vm.offset += 1;
        break;
      }
      case H_NEG: case H_INC: case H_DEC: case H_FNEG: case H_FINC: case H_FDEC: case H_NOT:
      case H_F2I: case H_I2F:
        if (!vm.cells(1)) return vm.stop("stack underflow");
        mem_store32(vm.top - 4, unary_op(h, vm.cell(vm.top - 4)));
        vm.offset += 1;
        break;

      case H_JT: case H_JF: {
        if (!vm.cells(1)) return vm.stop("stack underflow");
        const bool taken = (vm.pop() != 0) == (h == H_JT);
        vm.offset += taken ? u32(op_a) : 3;
        break;
      }
      case H_JMP:
        vm.offset += u32(op_a);
        break;
      case H_SETSTATE:
        if (!vm.self_ok()) return vm.stop("current instance outside script memory");
        mem_store16(vm.self + SINST_STATE, u16(op_a));
        vm.offset += 3;
        break;
      case H_ADDR: {
        if (!vm.cells(1)) return vm.stop("stack underflow");
        const u32 ref = vm.reg(mode) + u32(op_a) - vm.base;
        mem_store32(vm.top - 4, vm.cell(vm.top - 4) + ref);
        vm.offset += 3;
        break;
      }
      case H_MARK:
        mem_store32(SCRIPT_MARK, op_32);
        vm.offset += 5;
        break;
      case H_TRACEPOP: case H_TRACEPUSH:
        vm.store();
        if (h == H_TRACEPOP)
          script_trace_pop(c);
        else
          script_trace_push(c, op_32);
        vm.load();
        vm.offset += len;
        break;
      case H_NONE: case H_COUNT:
        return false;
    }
  }
}

}  // namespace interp_detail

using namespace interp_detail;

bool script_run(GuestContext& c, u32 start, u32 offset) {
  if (g_depth >= NEST_MAX) {
    script_diag("scripts nested %u deep at 0x%08x; the script stops", g_depth, start + offset);
    return false;
  }
  ++g_depth;
  const bool ok = interpret(c, start, offset);
  --g_depth;
  return ok;
}

// Nesting is only ever left by returning, except when a guest thread leaves through its exit
// jump point; the reset of the script system starts the count again.
void script_nesting_reset() { g_depth = 0; }

void script_interpret(GuestContext& c, u32 start, u32 offset) { script_run(c, start, offset); }
GUEST_FUNCTION(script_interpret, 0x248430)

void script_frame_enter(GuestContext&) {
  const u32 top = mem_load32(VM_TOP);
  mem_store32(top, mem_load32(VM_FRAME));
  mem_store32(VM_FRAME, top);
  mem_store32(VM_TOP, top + 4);
}
GUEST_FUNCTION(script_frame_enter, 0x2496e0)

void script_frame_leave(GuestContext&, s32 args, s32 results) {
  u32 frame = mem_load32(VM_FRAME), top = mem_load32(VM_TOP);
  const ScriptLimits lim = script_limits();
  if (!lim.ok || !leave_frame(lim, frame, top, args, results)) {
    script_diag("frame leave with %d arguments and %d results outside the value stack", args,
                results);
    return;
  }
  mem_store32(VM_FRAME, frame);
  mem_store32(VM_TOP, top);
}
GUEST_FUNCTION(script_frame_leave, 0x249720)

}  // namespace guest
