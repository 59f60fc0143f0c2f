/*
 * Builds small script images for tests out of named functions, classes and instances. ScriptCode
 * gathers instructions with a running byte size and leaves jump and call targets as names;
 * build_script_image then lays the parts out one after another in a byte buffer and resolves the
 * names once the functions have positions. Places inside the image are offsets from its start, and
 * the returned ScriptImage gives the same places as guest addresses. Building leaves guest memory
 * alone: write_script_image copies the finished bytes there.
 */
#include "tests/support/script_asm.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "runtime/core/memory.h"

namespace test {

namespace {

// Indexed by the numeric value of Op, so an entry's place has to follow the enum's order.
constexpr u32 HANDLERS[OP_COUNT] = {
    0x248498, 0x2484d8, 0x248580, 0x2485f0, 0x248660, 0x2486f8, 0x248790, 0x248800, 0x248808,
    0x2488b8, 0x248900, 0x248948, 0x248988, 0x2489e8, 0x248a48, 0x248aa8, 0x248b18, 0x248b88,
    0x248c18, 0x248cc0, 0x248d50, 0x248e00, 0x248e38, 0x248e70, 0x248ea8, 0x248ee0, 0x248f18,
    0x248f38, 0x248f58, 0x248f78, 0x248fb0, 0x248fe8, 0x249020, 0x249058, 0x249078, 0x2490a0,
    0x2490c8, 0x2490f0, 0x249140, 0x249190, 0x2491c8, 0x249200, 0x249238, 0x249270, 0x2492a8,
    0x2492e0, 0x249328, 0x249370, 0x2493b8, 0x249400, 0x249448, 0x249490, 0x2494e8, 0x249540,
    0x249560, 0x249588, 0x2495a8, 0x2495c8, 0x249620, 0x249660, 0x249668, 0x249678, 0x249658};

// Reserved first, so no table can lie at offset 0 and that offset is free to mean "none".
constexpr u32 HEADER_BYTES = 48;

// The little-endian image under construction.
struct Bytes {
  std::vector<u8> b;
  u32 size() const { return u32(b.size()); }
  void align() {
    while (b.size() % 4) b.push_back(0);
  }
  // Returns the offset of `n` zeroed bytes at the next multiple of 4: at size 13, reserve(8)
  // returns 16 and leaves size 24. Fields that nobody fills therefore read 0. Callers keep
  // offsets, not pointers, because a later resize may move the storage.
  u32 reserve(u32 n) {
    align();
    u32 at = size();
    b.resize(b.size() + n, 0);
    return at;
  }
  void put8(u32 at, u8 v) { b[at] = v; }
  // The range must already be reserved. Copying bytes lets an operand lie at an odd offset, as it
  // does right after a one-byte opcode.
  void put16(u32 at, u16 v) { std::memcpy(&b[at], &v, 2); }
  void put32(u32 at, u32 v) { std::memcpy(&b[at], &v, 4); }
  // Copies four bytes, so a three-letter tag brings its terminating zero along.
  void tag(u32 at, const char* t) { std::memcpy(&b[at], t, 4); }
};

// Bytes an instruction takes: the opcode byte alone, with one 16-bit operand (3), or with four
// operand bytes (5). The encoder picks the operand form from this length, so an op missing from
// the lists is written without its operands.
u32 length_of(Op o) {
  switch (o) {
    case Op::RET: case Op::CALL: case Op::CALLN: case Op::CALLBO: case Op::CALLMT: case Op::CALLBT:
    case Op::CALLNI: case Op::NOP5: case Op::NOP5B: case Op::SUSPEND: case Op::PUSHI:
    case Op::LOADB: case Op::LOADBX: case Op::STOREB: case Op::STOREBX: case Op::MARK:
    case Op::TRACEPUSH:
      return 5;
    case Op::LEAVEBLK: case Op::ENTERBLK: case Op::LOAD: case Op::STORE: case Op::LOADX:
    case Op::STOREX: case Op::JT: case Op::JF: case Op::JMP: case Op::SETSTATE: case Op::ADDR:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

u32 script_hash(std::string_view name) {
  u32 h = 0;
  for (char ch : name) {
    const s32 c = s8(ch);
    // The shift is the low three bits of the character, and sums wrap at 32 bits. For "ab": 'a'
    // (97) gives 97, then 'b' (98, shift 2) gives 97 + 388 + 98 = 583. An empty name hashes to 0.
    h = h + (h << (c & 7)) + u32(c);
  }
  return h;
}

u32 script_handler_address(Op op) { return HANDLERS[u32(op)]; }

void script_plant_handlers(const std::vector<Op>& order, u32 spare) {
  // The table has 64 slots because an opcode has six bits in the instruction byte. `order` goes
  // from opcode to Op, the inverse of ScriptImageDesc::opcodes: if order[5] is RET, opcodes must
  // hold 5 at RET's index. Slots beyond the order get `spare`.
  for (u32 i = 0; i < 64; ++i) {
    u32 word = spare;
    if (order.empty() ? i < OP_COUNT : i < order.size())
      word = HANDLERS[order.empty() ? i : u32(order[i])];
    mem_store32(SCRIPT_HANDLER_TABLE_ADDR + 4 * i, word);
  }
}

void script_plant_value_forms(const std::vector<u32>& words) {
  // Words the caller leaves out get spaced defaults, so that each form stays distinct: form 2 gets
  // 0x246ff0 + 16 = 0x247000. Words past the ninth are ignored.
  for (u32 k = 0; k < 9; ++k)
    mem_store32(SCRIPT_VALUE_FORMS_ADDR + 4 * k, k < words.size() ? words[k] : 0x246ff0 + 8 * k);
}

// ---- code ----

ScriptCode& ScriptCode::add(Inst i) {
  // size_ is the offset at which the next instruction will start, and label() relies on it, so the
  // length must be set before an instruction is added.
  size_ += i.length;
  insts_.push_back(std::move(i));
  return *this;
}

ScriptCode& ScriptCode::op(Op o, Mode m) {
  Inst i;
  i.op = o;
  i.mode = m;
  i.length = length_of(o);
  return add(i);
}

ScriptCode& ScriptCode::op(Op o, s32 a, Mode m) {
  Inst i;
  i.op = o;
  i.mode = m;
  i.length = length_of(o);
  i.a = a;
  return add(i);
}

ScriptCode& ScriptCode::op(Op o, s32 a, s32 b, Mode m) {
  Inst i;
  i.op = o;
  i.mode = m;
  i.length = length_of(o);
  i.a = a;
  i.b = b;
  return add(i);
}

ScriptCode& ScriptCode::op32(Op o, u32 v, Mode m) {
  Inst i;
  i.op = o;
  i.mode = m;
  i.length = length_of(o);
  i.word = v;
  // Makes the encoder write `word` whole in place of the 16-bit pair a, b. It takes effect on
  // 5-byte ops alone.
  i.wide = true;
  return add(i);
}

// Pushes the float's bit pattern, not its value converted to an integer: 1.0f becomes 0x3f800000.
ScriptCode& ScriptCode::pushf(f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  return push(bits);
}

ScriptCode& ScriptCode::label(const std::string& name) {
  // Emits nothing; it names the offset of whatever is added next. Reusing a name within one
  // function moves the label.
  labels_[name] = size_;
  return *this;
}

// The target is looked up when the image is built, so the label may be defined after the jump.
ScriptCode& ScriptCode::jump(Op o, const std::string& target) {
  Inst i;
  i.kind = Inst::to_label;
  i.op = o;
  i.length = 3;
  i.target = target;
  return add(i);
}

ScriptCode& ScriptCode::call(const std::string& function, s32 args) {
  Inst i;
  i.kind = Inst::to_function;
  i.op = Op::CALL;
  i.length = 5;
  i.b = args;
  i.target = function;
  return add(i);
}

ScriptCode& ScriptCode::native(Op o, const std::string& import, s32 args) {
  Inst i;
  i.kind = Inst::to_native;
  i.op = o;
  i.length = 5;
  i.b = args;
  i.target = import;
  return add(i);
}

// `cls` is an index into the image's classes, and `import` is searched for among that class's
// methods when the image is built.
ScriptCode& ScriptCode::method(Op o, u32 cls, const std::string& import, s32 args) {
  Inst i;
  i.kind = Inst::to_method;
  i.op = o;
  i.length = 5;
  i.b = args;
  i.cls = cls;
  i.target = import;
  return add(i);
}

// Takes the cell index as given, without a lookup by name, so a test can point at a cell of its
// choosing.
ScriptCode& ScriptCode::cell(Op o, s32 index, s32 args) { return op(o, index, args); }

// The bytes go into the code untouched, with no opcode mapping. Their count still enters size_,
// which keeps later labels right.
ScriptCode& ScriptCode::raw(const std::vector<u8>& data) {
  Inst i;
  i.kind = Inst::bytes;
  i.length = u32(data.size());
  i.data = data;
  return add(i);
}

// ---- image ----

namespace {

// Points into the caller's description, which must stay alive and unchanged while the image is
// built.
struct Placed {
  const ScriptFunctionDesc* fn;
  u32 record;  // offset of the function record
};

s32 find_index(const std::vector<std::string>& names, const std::string& name, const char* what) {
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) throw std::invalid_argument(std::string("no ") + what + " named " + name);
  return s32(it - names.begin());
}

}  // namespace

ScriptImage build_script_image(u32 address, const ScriptImageDesc& desc) {
  ScriptImage out;
  out.image = address;
  Bytes b;
  b.reserve(HEADER_BYTES);
  std::vector<u8> opcode(OP_COUNT);
  // A mapping that is not empty is read for all OP_COUNT ops, so it must have an entry for each.
  for (u32 i = 0; i < OP_COUNT; ++i) opcode[i] = desc.opcodes.empty() ? u8(i) : desc.opcodes[i];

  // NTV and the method tables (both reached through code cells).
  const u32 ntv = b.reserve(8 + 12 * u32(desc.natives.size()));
  b.tag(ntv, "NTV");
  b.put32(ntv + 4, u32(desc.natives.size()));
  std::vector<u32> native_cells;
  for (u32 i = 0; i < desc.natives.size(); ++i) {
    const u32 e = ntv + 8 + 12 * i;
    b.put32(e, script_hash(desc.natives[i]));
    // The third word of the 12-byte entry is the cell that code refers to. It starts as all ones,
    // and its offset, not the entry's, is what calls need.
    b.put32(e + 8, 0xffffffff);
    native_cells.push_back(e + 8);
  }
  std::vector<u32> method_tables;
  std::vector<std::vector<u32>> method_cells;
  for (const ScriptClassDesc& cls : desc.classes) {
    // Entries have the same 12-byte shape as the natives', but the table's first word stays 0
    // instead of holding a tag.
    const u32 t = b.reserve(8 + 12 * u32(cls.methods.size()));
    b.put32(t + 4, u32(cls.methods.size()));
    method_tables.push_back(t);
    method_cells.emplace_back();
    for (u32 j = 0; j < cls.methods.size(); ++j) {
      b.put32(t + 8 + 12 * j, script_hash(cls.methods[j]));
      b.put32(t + 8 + 12 * j + 8, 0xffffffff);
      method_cells.back().push_back(t + 8 + 12 * j + 8);
    }
  }

  // Function records with their code; encoded once every position is known.
  std::vector<Placed> placed;
  std::map<std::string, u32> code_of;  // function label -> offset of its first instruction
  for (const ScriptClassDesc& cls : desc.classes)
    for (const auto& state : cls.states)
      for (const ScriptFunctionDesc& fn : state) {
        // The code starts 12 bytes into the record. Reserving all records before encoding any lets
        // a function call itself or one placed later.
        const u32 record = b.reserve(12 + fn.code.size());
        b.put32(record + 4, script_hash(fn.name));
        placed.push_back({&fn, record});
        code_of[fn.key()] = record + 12;
      }
  b.align();
  const u32 code_base = desc.code_base_after_code ? b.reserve(4) : ntv;
  // Signed distance in words from code_base, which must fit a 16-bit operand. With the base at
  // ntv, the first native's cell lies at 8 + 8 = 16 bytes, index 4, and the second's at index 7.
  // With the base after the code, these indexes are negative.
  auto cell_index = [&](u32 offset) {
    const s64 i = (s64(offset) - s64(code_base)) / 4;
    if (i < -32768 || i > 32767) throw std::invalid_argument("code cell out of reach");
    return s32(i);
  };
  for (const Placed& p : placed) {
    u32 at = p.record + 12;
    const ScriptCode& code = p.fn->code;
    for (const ScriptCode::Inst& i : code.insts()) {
      if (i.kind == ScriptCode::Inst::bytes) {
        for (u8 v : i.data) b.put8(at++, v);
        continue;
      }
      s32 a = i.a;
      switch (i.kind) {
        case ScriptCode::Inst::to_label: {
          auto l = code.labels().find(i.target);
          if (l == code.labels().end()) throw std::invalid_argument("no label " + i.target);
          // Counted from the start of the jump itself, not from the instruction after it: a jump
          // at 4 to a label at 10 gets 6, and one at 7 back to 0 gets -7.
          a = s32(l->second) - s32(at - (p.record + 12));
          break;
        }
        case ScriptCode::Inst::to_function: {
          auto f = code_of.find(i.target);
          if (f == code_of.end()) throw std::invalid_argument("no function " + i.target);
          a = cell_index(f->second);
          break;
        }
        case ScriptCode::Inst::to_native:
          a = cell_index(native_cells[find_index(desc.natives, i.target, "native")]);
          break;
        case ScriptCode::Inst::to_method:
          a = cell_index(method_cells.at(i.cls)[find_index(desc.classes.at(i.cls).methods, i.target,
                                                             "method")]);
          break;
        default:
          break;
      }
      // The opcode fills the upper six bits and the mode the lower two: opcode 5 with mode 1 gives
      // 21.
      b.put8(at, u8(opcode[u32(i.op)] << 2 | i.mode));
      if (i.length == 3) {
        b.put16(at + 1, u16(a));
      } else if (i.length == 5) {
        if (i.wide) {
          b.put32(at + 1, i.word);
        } else {
          b.put16(at + 1, u16(a));
          b.put16(at + 3, u16(i.b));
        }
      }
      at += i.length;
    }
  }

  // VTL, class records, state tables and function lists.
  const u32 vtl = b.reserve(8 + 4 * u32(desc.classes.size()));
  b.tag(vtl, "VTL");
  b.put32(vtl + 4, u32(desc.classes.size()));
  std::vector<u32> classes;
  std::vector<std::vector<u32>> lists;
  // Runs through `placed` in step with the loops below. They must visit classes, states and
  // functions in the same order as the loops that filled it, or lists would name the wrong
  // records.
  size_t next_fn = 0;
  for (u32 k = 0; k < desc.classes.size(); ++k) {
    const ScriptClassDesc& cls = desc.classes[k];
    const u32 rec = b.reserve(32);
    classes.push_back(rec);
    b.put32(vtl + 8 + 4 * k, rec);
    b.put32(rec + 0, script_hash(cls.name));
    b.put32(rec + 4, script_hash(cls.native_name));
    b.put32(rec + 8, u32(cls.states.size()));
    b.put16(rec + 12, cls.initial_state);
    const u32 table = b.reserve(4 * u32(cls.states.size()));
    b.put32(rec + 16, table);
    b.put32(rec + 24, method_tables[k]);
    lists.emplace_back();
    for (u32 s = 0; s < cls.states.size(); ++s) {
      const u32 list = b.reserve(12 + 4 * u32(cls.states[s].size()));
      b.put32(table + 4 * s, list);
      b.put32(list + 8, u32(cls.states[s].size()));
      for (u32 j = 0; j < cls.states[s].size(); ++j)
        b.put32(list + 12 + 4 * j, placed[next_fn++].record);
      lists.back().push_back(list);
    }
  }

  // String table, sorted by id.
  std::vector<std::string> texts = desc.strings;
  // An instance record holds just the hash of its name, so the text itself is added here.
  for (const ScriptInstanceDesc& inst : desc.instances) texts.push_back(inst.name);
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  // Equal texts are dropped first, then the rest are ordered by hash. The stable sort keeps
  // different texts with the same hash in alphabetical order, so the result doesn't depend on the
  // order in the description.
  std::stable_sort(texts.begin(), texts.end(), [](const std::string& x, const std::string& y) {
    return script_hash(x) < script_hash(y);
  });
  const u32 str = b.reserve(8 + 8 * u32(texts.size()));
  b.tag(str, "STR");
  b.put32(str + 4, u32(texts.size()));
  std::vector<std::pair<u32, u32>> string_ids;
  for (u32 i = 0; i < texts.size(); ++i) {
    const u32 t = b.reserve(u32(texts[i].size()) + 1);
    std::memcpy(&b.b[t], texts[i].c_str(), texts[i].size() + 1);
    b.put32(str + 8 + 8 * i, script_hash(texts[i]));
    b.put32(str + 12 + 8 * i, t);
    string_ids.push_back({script_hash(texts[i]), address + t});
  }

  // Static-instance table, then script memory: globals, instances, buffers, value stack.
  const u32 statics = b.reserve(4 + 4 * u32(desc.instances.size()));
  b.put32(statics, u32(desc.instances.size()));
  // Script memory starts right after this tag, with the globals.
  const u32 stk = b.reserve(4 + desc.globals);
  b.tag(stk, "STK");
  std::vector<u32> instances, buffers;
  for (u32 i = 0; i < desc.instances.size(); ++i) {
    const ScriptInstanceDesc& inst = desc.instances[i];
    const u32 rec = b.reserve(36 + 4 * u32(inst.members.size()));
    instances.push_back(rec);
    b.put32(statics + 4 + 4 * i, rec);
    b.put32(rec + 8, script_hash(inst.name));
    b.put32(rec + 16, inst.native);
    b.put32(rec + 20, classes.at(inst.cls));
    b.put16(rec + 24, inst.state);
    b.put8(rec + 26, inst.flags);
    b.put8(rec + 27, inst.flags2);
    for (u32 m = 0; m < inst.members.size(); ++m) b.put32(rec + 36 + 4 * m, inst.members[m]);
  }
  // A second pass, so that the instance records lie together and the buffers follow them. An
  // instance without a buffer keeps 0 in its record.
  for (u32 i = 0; i < desc.instances.size(); ++i) {
    u32 buffer = 0;
    if (desc.instances[i].buffer) {
      buffer = b.reserve(desc.instances[i].buffer);
      b.put32(instances[i] + 32, buffer);
    }
    buffers.push_back(buffer);
  }
  // Must stay the last reservation: both the memory size and stack_end take the end of the image
  // as the end of the stack.
  const u32 stack = b.reserve(desc.stack);
  // Leaves out the tag: 16 bytes of globals, no instances and a 64-byte stack give 80.
  const u32 memory_size = b.size() - (stk + 4);

  // The header can be filled only now that the tables have their offsets.
  b.tag(0, "SCT");
  b.put32(4, desc.version);
  b.put32(12, ntv);
  b.put32(16, code_base);
  b.put32(20, vtl);
  b.put32(24, str);
  b.put32(28, statics);
  b.put32(32, stk);
  b.put32(36, stack);
  b.put32(40, memory_size);
  b.put8(46, desc.flags);

  // Keeps 0 as 0, so a missing buffer is reported as 0 and not as the image's own address.
  auto at = [address](u32 offset) { return offset == 0 ? 0 : address + offset; };
  out.size = b.size();
  out.ntv = at(ntv);
  out.code_base = at(code_base);
  out.vtl = at(vtl);
  out.str = at(str);
  out.statics = at(statics);
  out.stk = at(stk);
  out.base = at(stk) + 4;
  out.stack = at(stack);
  out.stack_end = address + b.size();
  for (u32 c : classes) out.classes.push_back(at(c));
  for (u32 i : instances) out.instances.push_back(at(i));
  for (u32 buf : buffers) out.buffers.push_back(at(buf));
  for (const Placed& p : placed) out.functions[p.fn->key()] = at(p.record);
  for (u32 c : native_cells) out.native_cells.push_back(at(c));
  for (const auto& cells : method_cells) {
    out.method_cells.emplace_back();
    for (u32 c : cells) out.method_cells.back().push_back(at(c));
  }
  for (const auto& ls : lists) {
    out.state_lists.emplace_back();
    for (u32 l : ls) out.state_lists.back().push_back(at(l));
  }
  out.string_ids = string_ids;
  // Empties `b`, so it has to come after the uses of its size above.
  out.bytes = std::move(b.b);
  return out;
}

ScriptImage write_script_image(u32 address, const ScriptImageDesc& desc) {
  ScriptImage image = build_script_image(address, desc);
  mem_write_block(address, image.bytes.data(), image.bytes.size());
  return image;
}

// Places the image so that script memory, not the image's start, falls on `base`. The tables
// before it take up guest memory below `base`, which the caller must leave free.
ScriptImage write_instances_image(u32 base, u32 count, u32 members, u32 globals, u32 stack) {
  ScriptImageDesc desc;
  desc.globals = globals;
  desc.stack = stack;
  desc.classes.push_back({"Thing", "NThing", 0, {{}}, {}});
  for (u32 i = 0; i < count; ++i) {
    ScriptInstanceDesc inst;
    inst.name = "i" + std::to_string(i);
    inst.native = 0;
    inst.members.assign(members, 0);
    desc.instances.push_back(inst);
  }
  // Offsets in the image are from its start: where script memory lies in it is the same
  // wherever it is written.
  const ScriptImage probe = build_script_image(base, desc);
  // If script memory lies 0x200 bytes into the probe, a base of 0x100000 puts the image at
  // 0xffe00.
  const u32 at = base - (probe.base - probe.image);
  ScriptImage image = write_script_image(at, desc);
  if (image.base != base) throw std::logic_error("write_instances_image: script memory moved");
  return image;
}

// One class with one function that loads global cell 0, applies INC and stores it back, so a test
// can tell from that cell how often the function ran. The single instance, "self", has four zero
// members.
ScriptImageDesc counting_image_desc(const std::string& cls_name, const std::string& fn) {
  ScriptImageDesc desc;
  ScriptClassDesc cls;
  cls.name = cls_name;
  cls.native_name = "N" + cls_name;
  cls.states.push_back(
      {{fn, ScriptCode().op(Op::LOAD, 0, GLOBAL).op(Op::INC).op(Op::STORE, 0, GLOBAL).ret(1, 0)}});
  desc.classes.push_back(cls);
  ScriptInstanceDesc self;
  self.name = "self";
  self.members = {0, 0, 0, 0};
  desc.instances.push_back(self);
  return desc;
}

}  // namespace test
