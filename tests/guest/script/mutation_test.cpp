#include "tests/guest/script/script_fixture.h"

namespace script_test {
namespace mutation_test {

constexpr u32 NATIVE = 0x0f0000, RESOLVER = 0x0f1000, BIND_CALLBACK = 0x0f1100;

// An image that uses every part of the format: imports, methods, several states and functions
// with calls, native calls, block copies, suspension and a suspend buffer, static instances.
ScriptImageDesc rich_image() {
  ScriptCode f;
  f.op(Op::PUSHTHIS).push(7).call("g", 2).op(Op::STORE, 0, GLOBAL)
      .push(3).native(Op::CALLN, "N", 1).op(Op::LOAD, 36, MEMBER).op(Op::ADD)
      .op(Op::STORE, 40, MEMBER).op(Op::LOADB, 36, 8, MEMBER).op(Op::STOREB, 4, 8, GLOBAL)
      .op(Op::ENTERBLK, 2).op(Op::LEAVEBLK, 2).pushf(1.5f).op(Op::FINC).op(Op::F2I)
      .op(Op::PUSHTHIS).method(Op::CALLBO, 0, "M", 1).op(Op::SUB).op(Op::STORE, 8, GLOBAL)
      .method(Op::CALLMT, 0, "M", 0).method(Op::CALLBT, 0, "M", 0).op(Op::SETSTATE, 1)
      .op32(Op::TRACEPUSH, 5).op(Op::TRACEPOP).ret(1, 0);
  ScriptCode g;
  g.op(Op::LOAD, -4, FRAME).push(2).op(Op::MUL).op32(Op::SUSPEND, 2).op(Op::LOAD, 8, TOP)
      .op(Op::ADDR, 4, FRAME).op(Op::LOADX, 0, GLOBAL).op(Op::DIV).ret(2, 1);
  ScriptCode h;
  h.op(Op::PUSHTHIS).native(Op::CALLNI, "N", 1).op(Op::STOREX, 12, GLOBAL).ret(1, 0);
  ScriptImageDesc desc = one_class({{"f", f}, {"g", g}, {"h", h}}, {{{"f", h, "f1"}}});
  desc.natives = {"N"};
  desc.classes[0].methods = {"M"};
  desc.instances[0].buffer = 96;
  desc.instances[0].native = test::script_hash("NThing");
  test::ScriptInstanceDesc other;
  other.name = "other";
  other.members = {1, 2, 3};
  desc.instances.push_back(other);
  desc.strings = {"NThing"};
  return desc;
}

// Images with random bytes and words changed (a fixed sequence of seeds): whatever they hold,
// loading and running them stays in guest RAM (the sanitizer build checks the host side), every
// call from native code gives the interpreter's registers back, and nothing hangs. The jump
// instructions are left out of the handler table so that no mutation can make an endless loop,
// and every word of the table names a handler.
TEST_F(ScriptTest, MutatedImagesLoadAndRunSafely) {
  const ScriptImage base = test::build_script_image(IMAGE, rich_image());
  std::vector<test::Op> order;
  for (u32 i = 0; i < test::OP_COUNT; ++i) {
    const Op op = Op(i);
    order.push_back(op == Op::JT || op == Op::JF || op == Op::JMP ? Op::NOP1 : op);
  }
  order.push_back(Op::NOP1);  // opcode 63 too names a handler
  on_call(NATIVE, [](GuestContext& c) {
    const s32 n = s32(mem_load32(guest::SCRIPT_ARG_COUNT));
    for (s32 i = 0; i < n && i < 4; ++i) guest::script_pop_int(c, SCRATCH);
    guest::script_push_int(c, 1);
    reg_set_u32(c, R_V0, 1);
  });
  on_call(RESOLVER, [](GuestContext& c) { reg_set_u32(c, R_V0, 0x700000); });
  on_call(BIND_CALLBACK, [](GuestContext&) {});
  put_words(0x701000, {0x701100, 0, 0xffffffff, NATIVE});  // a binding to the native
  put_words(0x701100, {0, 0, 0x12fad0});

  u64 seed = 0x9e3779b97f4a7c15ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  const u32 interesting[] = {0, 1, 4, 0xffffffff, 0x7fffffff, 0x80000000, 0x1ffffff0, 0x8000, 0xfffc};
  u32 loaded = 0;
  for (u32 round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    std::vector<u8> bytes = base.bytes;
    const u32 changes = 1 + u32(next() % 6);
    for (u32 k = 0; k < changes; ++k) {
      const u32 at = u32(next() % bytes.size());
      if (next() % 2) {
        bytes[at] = u8(next());
      } else {
        const u32 word = interesting[next() % std::size(interesting)];
        for (u32 b = 0; b < 4 && (at & ~3u) + b < bytes.size(); ++b)
          bytes[(at & ~3u) + b] = u8(word >> (8 * b));
      }
    }
    test::script_plant_handlers(order);
    call<u32>(VM_RESET);
    put_bytes(IMAGE, bytes);
    testing::internal::CaptureStderr();
    if (call<u32>(LOAD_IMAGE, IMAGE) == 1) {
      ++loaded;
      call<u32>(REGISTER_NATIVE, text("N"), NATIVE);
      call<u32>(REGISTER_METHOD, text("NThing"), text("M"), 0x701000u);
      call<u32>(0x247280, RESOLVER);
      call<u32>(0x247290, BIND_CALLBACK);
      call<u32>(0x2472a0, 0u);
      const u32 statics = get_u32(guest::SCRIPT_STATICS);
      const u32 first = get_u32(statics) ? get_u32(statics + 4) : 0;
      for (const char* name : {"f", "g", "h", "f"}) {
        const std::vector<u32> regs = cells(guest::VM_BASE, 4);
        run(first, name);
        EXPECT_EQ(cells(guest::VM_BASE, 4), regs) << name;
        call<u32>(RESUME, first);
        EXPECT_EQ(cells(guest::VM_BASE, 4), regs) << "resume";
      }
      call<u32>(BROADCAST, text("g"));
    }
    testing::internal::GetCapturedStderr();
    text_next = TEXTS;
  }
  EXPECT_GT(loaded, 30u);  // the mutations also leave images that load and run
}

}  // namespace mutation_test
}  // namespace script_test
