// Set-up of the tests of the global-native modules: one image that imports every native of a
// module by the name planted at the module's name text, and has one script function per native
// ("call_<name>") that loads the native's argument cells from globals, calls it through the
// interpreter and stores the cells it pushes. The module's registration function binds the
// imports. Services other subsystems still reach by guest address are recorded by stand-ins
// (ServiceTest); translated callees run for real.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/guest/script/script_fixture.h"

namespace script_test {

// One native of a module: the guest address of its name text, its entry, the cells it pops and
// the cells it pushes.
struct NativeRow {
  u32 name_text;
  u32 entry;
  const char* name;
  u32 args;
  u32 results;
};

// A call that reached a stand-in: its argument registers.
struct ServiceCall {
  u32 address;
  u32 a[8];
  f32 f[4];
};

// Stand-ins that record the calls that reach them.
class ServiceTest : public ScriptTest {
 protected:
  static constexpr u32 SERVICE_V0 = 0;

  // Records every call to `address`; v0 comes from `result` (default 0).
  void stub(u32 address, std::function<u32(GuestContext&)> result = {}) {
    on_call(address, [this, address, result](GuestContext& c) {
      ServiceCall s{address, {}, {}};
      for (u32 i = 0; i < 8; ++i) s.a[i] = reg_u32(c, R_A0 + i);
      for (u32 i = 0; i < 4; ++i) s.f[i] = c.fpr[12 + i].f;
      seen.push_back(s);
      reg_set_u32(c, R_V0, result ? result(c) : SERVICE_V0);
    });
  }
  std::vector<ServiceCall> calls_to(u32 address) const {
    std::vector<ServiceCall> out;
    for (const ServiceCall& s : seen)
      if (s.address == address) out.push_back(s);
    return out;
  }

  std::vector<ServiceCall> seen;
};

class NativeTest : public ServiceTest {
 protected:
  static constexpr u32 OBJECT = 0x700000;          // native object of the instance "obj"
  static constexpr u32 VAR = 0x10, VAR2 = 0x14;    // script variables (references = offsets)
  static constexpr u32 RESULT = 0x20;              // cells pushed by the native
  static constexpr u32 ARGS = 0x40;                // argument cells, first argument first

  // Builds and loads the image, then runs the registration function at `register_entry`. The
  // native named `method` is also imported as a method of the class and called on the running
  // instance by "method_<name>".
  void setup(const std::vector<NativeRow>& rows, u32 register_entry,
             std::vector<test::ScriptFunctionDesc> extra = {}, const NativeRow* method = nullptr) {
    rows_ = rows;
    ScriptImageDesc desc;
    desc.globals = 256;
    desc.strings = strings;
    test::ScriptClassDesc cls;
    cls.name = "Thing";
    cls.native_name = "NThing";
    if (method) cls.methods = {method->name};
    std::vector<test::ScriptFunctionDesc> fns;
    for (const NativeRow& r : rows) {
      put_string(r.name_text, r.name);
      desc.natives.push_back(r.name);
      ScriptCode code;
      for (u32 i = 0; i < r.args; ++i) code.op(Op::LOAD, s32(ARGS + 4 * i), GLOBAL);
      code.native(Op::CALLN, r.name, s32(r.args));
      for (u32 i = r.results; i-- > 0;) code.op(Op::STORE, s32(RESULT + 4 * i), GLOBAL);
      code.ret(1, 0);
      fns.emplace_back(std::string("call_") + r.name, code);
    }
    if (method) {
      ScriptCode code;
      for (u32 i = 0; i < method->args; ++i) code.op(Op::LOAD, s32(ARGS + 4 * i), GLOBAL);
      code.method(Op::CALLMT, 0, method->name, s32(method->args)).ret(1, 0);
      fns.emplace_back(std::string("method_") + method->name, code);
    }
    for (auto& f : extra) fns.push_back(std::move(f));
    cls.states.push_back(std::move(fns));
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc self;
    self.name = "self";
    self.native = OBJECT;
    self.flags2 = guest::SINST_BOUND;
    desc.instances.push_back(self);
    test::ScriptInstanceDesc obj = self;
    obj.name = "obj";
    desc.instances.push_back(obj);
    test::ScriptInstanceDesc none;
    none.name = "none";  // an instance without native object
    none.native = 0;
    desc.instances.push_back(none);
    img = load(desc);
    pair_object(img.instances[0], OBJECT);  // the methods run on "self"
    if (method) put_u32(img.method_cells[0][0], method->entry);
    call<u32>(register_entry);
  }

  // Runs the native with these argument cells; the cells it pushed are at RESULT.
  void run_native(const std::string& name, const std::vector<u32>& args,
                  const std::string& form = "call_") {
    for (u32 i = 0; i < args.size(); ++i) put_u32(img.base + ARGS + 4 * i, args[i]);
    for (u32 i = 0; i < 4; ++i) put_u32(img.base + RESULT + 4 * i, 0xcdcdcdcd);
    run(img.instances[0], form + name);
  }
  u32 result(u32 i = 0) { return get_u32(img.base + RESULT + 4 * i); }
  f32 result_f(u32 i = 0) { return get_f32(img.base + RESULT + 4 * i); }
  u32 var(u32 offset = VAR) { return get_u32(img.base + offset); }
  void set_var(u32 value, u32 offset = VAR) { put_u32(img.base + offset, value); }
  // Reference cells of the instances: "obj" has a native object, "none" has none.
  u32 obj_ref() const { return img.instances[1] - img.base; }
  u32 none_ref() const { return img.instances[2] - img.base; }
  // Cells left unpopped by the last native (0 when it popped exactly its arguments).
  s32 unpopped() { return s32(get_u32(guest::SCRIPT_ARG_COUNT)); }

  const std::vector<NativeRow>& rows() const { return rows_; }

  std::vector<std::string> strings;  // texts for the image's string table (set before setup)
  ScriptImage img;

 private:
  std::vector<NativeRow> rows_;
};

}  // namespace script_test
