#include <cstdlib>

#include "runtime/core/diagnostics.h"
#include "tests/guest/script/script_fixture.h"

namespace script_test {
namespace registration_test {

constexpr u32 BIND_IMPORTS = 0x249a20, INVOKE = 0x12fad0;
constexpr u32 NATIVE_A = 0x0f0000, NATIVE_B = 0x0f0100, MEMBER_FN = 0x0f0300, VIRTUAL_FN = 0x0f0400;

using Registration = ScriptTest;

TEST_F(Registration, NameHash) {
  struct Case {
    std::string text;
    u32 hash;
  } cases[] = {{"", 0}, {"a", 97}, {"abc", 5346}, {"\xe9", 0xffffffe9}, {"ab\xe9", 1726}};
  for (const Case& k : cases) {
    put_string(TEXTS, k.text);
    EXPECT_EQ(guest::name_hash(ctx, TEXTS), k.hash) << k.text;
  }
  // case-sensitive
  put_string(TEXTS, "ABC");
  EXPECT_NE(guest::name_hash(ctx, TEXTS), 5346u);
}

ScriptImageDesc imports() {
  ScriptImageDesc desc;
  desc.natives = {"Print", "Wait", "Print"};
  for (const char* name : {"Door", "Gate", "Wall"}) {
    test::ScriptClassDesc cls;
    cls.name = name;
    cls.native_name = std::string(name) == "Wall" ? "Wall" : "Barrier";
    cls.methods = {"Open", "Close", "Open"};
    desc.classes.push_back(cls);
  }
  return desc;
}

TEST_F(Registration, NativesBindEveryUnboundImportOfTheirName) {
  ScriptImage img = load(imports());
  const u32 print = text("Print");
  EXPECT_EQ(call<u32>(REGISTER_NATIVE, print, NATIVE_A), 1u);
  EXPECT_EQ(cells(img.native_cells[0], 1)[0], NATIVE_A);
  EXPECT_EQ(get_u32(img.native_cells[1]), 0xffffffffu);
  EXPECT_EQ(get_u32(img.native_cells[2]), NATIVE_A);  // both imports of the name
  EXPECT_TRUE(log_lines().empty());
  // a second registration keeps the first code and logs once per bound entry
  EXPECT_EQ(call<u32>(REGISTER_NATIVE, print, NATIVE_B), 1u);
  EXPECT_EQ(get_u32(img.native_cells[0]), NATIVE_A);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"native Print bound", "native Print bound"}));
  // the entry below reports whether it bound
  EXPECT_EQ(call<u32>(BIND_IMPORTS, text("Wait"), NATIVE_B), 1u);
  EXPECT_EQ(call<u32>(BIND_IMPORTS, text("Wait"), NATIVE_B), 0u);
  EXPECT_EQ(call<u32>(BIND_IMPORTS, text("Nothing"), NATIVE_B), 0u);
  EXPECT_EQ(call<u32>(REGISTER_NATIVE, text("Nothing"), NATIVE_B), 1u);
}

// The hash of an empty name is 0, and so is an import's hash word that a file left 0: a native
// or method registered under an empty name text (or none) is bound to no import, and its name is
// not read at address 0. A named registration still binds as before.
TEST_F(Registration, ARegistrationWithNoNameBindsNoImport) {
  ScriptImage img = load(imports());
  const auto hash_word = [](u32 cell) { return cell - guest::SIMPORT_CODE + guest::SIMPORT_HASH; };
  put_u32(hash_word(img.native_cells[1]), 0);     // "Wait"
  put_u32(hash_word(img.method_cells[0][1]), 0);  // Door's "Close"
  put_u32(img.classes[2] + guest::SCLASS_HASH, 0);  // the class "Wall"
  put_u32(img.classes[2] + guest::SCLASS_NATIVE_HASH, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(REGISTER_NATIVE, text(""), NATIVE_A), 1u);
  EXPECT_EQ(call<u32>(BIND_IMPORTS, text(""), NATIVE_A), 0u);
  EXPECT_EQ(call<u32>(BIND_IMPORTS, 0, NATIVE_A), 0u);
  EXPECT_EQ(call<u32>(REGISTER_METHOD, text("Barrier"), text(""), 0x701000u), 0u);
  EXPECT_EQ(call<u32>(REGISTER_METHOD, text(""), text("Open"), 0x701000u), 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(img.native_cells[1]), guest::SCRIPT_UNBOUND);
  EXPECT_EQ(get_u32(img.method_cells[0][1]), guest::SCRIPT_UNBOUND);
  for (u32 j = 0; j < 3; ++j)
    EXPECT_EQ(get_u32(img.method_cells[2][j]), guest::SCRIPT_UNBOUND) << j;
  EXPECT_NE(err.find("is not bound to a registration with no name"), std::string::npos) << err;
  EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
  EXPECT_TRUE(log_lines().empty());
  EXPECT_EQ(call<u32>(REGISTER_NATIVE, text("Print"), NATIVE_B), 1u);
  EXPECT_EQ(get_u32(img.native_cells[0]), NATIVE_B);
  EXPECT_EQ(call<u32>(REGISTER_METHOD, text("Barrier"), text("Open"), 0x701000u), 1u);
  EXPECT_EQ(get_u32(img.method_cells[0][0]), 0x701000u);
}

TEST_F(Registration, AllThreeEntriesOfRegisterNativeBehaveAlike) {
  for (u32 entry : {0x247e60u, 0x247ea0u, 0x247ee0u}) {
    ScriptImage img = load(imports());
    EXPECT_EQ(call<u32>(entry, text("Wait"), NATIVE_B), 1u);
    EXPECT_EQ(get_u32(img.native_cells[1]), NATIVE_B);
  }
}

TEST_F(Registration, NativeRegisteredBeforeTheImageStaysUnbound) {
  EXPECT_EQ(call<u32>(REGISTER_NATIVE, text("Print"), NATIVE_A), 1u);
  ScriptImage img = load(imports());
  EXPECT_EQ(get_u32(img.native_cells[0]), 0xffffffffu);
}

// An image refused before its sections were found leaves its address as the loaded image and
// no import or class table: the registrations bind nothing and read no table at address 0.
TEST_F(Registration, ARefusedImageHasNothingToBind) {
  ScriptImageDesc desc = imports();
  desc.version = 12;
  test::write_script_image(IMAGE, desc);
  EXPECT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 0u);
  ASSERT_EQ(get_u32(guest::SCRIPT_IMAGE), IMAGE);
  ASSERT_EQ(get_u32(guest::SCRIPT_NTV), 0u);
  ASSERT_EQ(get_u32(guest::SCRIPT_VTL), 0u);
  EXPECT_EQ(call<u32>(BIND_IMPORTS, text("Print"), NATIVE_A), 0u);
  EXPECT_EQ(call<u32>(REGISTER_NATIVE, text("Print"), NATIVE_A), 1u);
  EXPECT_EQ(call<u32>(REGISTER_METHOD, text("Door"), text("Open"), NATIVE_B), 0u);
}

// An image refused once its import section word was read keeps its address as the loaded image
// and that section word, which the file set: a registration binds only inside the image's bytes,
// never into an import table the word names past them (here one planted where a bound would
// write), nor past their end for a count that runs on.
TEST_F(Registration, ARefusedImageBindsNothingPastItsBytes) {
  struct Case {
    const char* what;
    u32 table_at;  // the import section's offset the changed header names
  } cases[] = {
      {"a table past the image's bytes", 0},  // 0: at the image's end (set below)
      {"a table in the image whose count runs past its bytes", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    ScriptImage img = test::write_script_image(IMAGE, imports());
    guest::res_bytes_note(7, IMAGE, img.size);
    const u32 end = IMAGE + img.size;
    // The changed header: its import table at the image's end, or 8 bytes before it (a table
    // head inside the image, its entries past it); the tag no longer matches, so the load
    // refuses the image there.
    const u32 table = k.table_at == 0 ? end : end - 8;
    put_u32(IMAGE + guest::SHDR_NTV, table - IMAGE);
    put_u32(table + 4, 3);
    for (u32 i = 0; i < 3; ++i) {
      const u32 entry = table + 8 + guest::SIMPORT_BYTES * i;
      put_u32(entry + guest::SIMPORT_HASH, guest::name_hash(ctx, text("Print")));
      put_u32(entry + guest::SIMPORT_CODE, guest::SCRIPT_UNBOUND);
    }
    EXPECT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 0u);
    ASSERT_EQ(get_u32(guest::SCRIPT_NTV), table);
    EXPECT_EQ(call<u32>(BIND_IMPORTS, text("Print"), NATIVE_A), 0u);
    EXPECT_EQ(call<u32>(REGISTER_NATIVE, text("Print"), NATIVE_A), 1u);
    for (u32 i = 0; i < 3; ++i)
      EXPECT_EQ(get_u32(table + 8 + guest::SIMPORT_BYTES * i + guest::SIMPORT_CODE),
                guest::SCRIPT_UNBOUND) << i;
    guest::res_bytes_forget(7);
  }
}

TEST_F(Registration, MethodsBindInEveryClassOfTheNativeOrScriptName) {
  ScriptImage img = load(imports());
  // "Barrier" is the native class of Door and Gate; "Wall" is the script class Wall's own name
  EXPECT_EQ(call<u32>(REGISTER_METHOD, text("Barrier"), text("Open"), 0x701000u), 1u);
  EXPECT_EQ(call<u32>(REGISTER_METHOD, text("Wall"), text("Close"), 0x702000u), 1u);
  const std::vector<std::vector<u32>> want = {{0x701000, 0xffffffff, 0x701000},
                                              {0x701000, 0xffffffff, 0x701000},
                                              {0xffffffff, 0x702000, 0xffffffff}};
  for (u32 k = 0; k < 3; ++k)
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(get_u32(img.method_cells[k][j]), want[k][j]) << k << j;
  EXPECT_TRUE(log_lines().empty());
  // again: nothing new is bound, one line per bound entry (class and method names)
  const u32 barrier = text("Barrier"), open = text("Open");
  EXPECT_EQ(call<u32>(REGISTER_METHOD, barrier, open, 0x703000u), 0u);
  EXPECT_EQ(logged("method Barrier.Open bound"), 4u);
  EXPECT_EQ(log_lines().size(), 4u);
  EXPECT_EQ(get_u32(img.method_cells[0][0]), 0x701000u);
  EXPECT_EQ(call<u32>(REGISTER_METHOD, text("Nobody"), text("Open"), 0x703000u), 0u);
}

TEST_F(Registration, ScriptLogSeesMethodRegistrations) {
  setenv("PS2_SCRIPTLOG", "1", 1);
  script_log_active = -1;
  load(imports());
  testing::internal::CaptureStderr();
  call<u32>(REGISTER_METHOD, text("Barrier"), text("Open"), 0x701000u);
  call<u32>(0x247ea0, text("Print"), NATIVE_A);  // not the logged entry
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_SCRIPTLOG");
  EXPECT_NE(err.find("2 Barrier Open a2=00701000"), std::string::npos) << err;
  EXPECT_EQ(err.find("Print"), std::string::npos) << err;
}

TEST_F(Registration, InvokeCallsTheMemberFunctionOnTheAdjustedObject) {
  constexpr u32 BINDING = 0x701000, OBJECT = 0x702000, TABLE = 0x703000;
  std::vector<std::pair<u32, u32>> calls;  // (function, a0)
  on_call(MEMBER_FN, [&](GuestContext& c) {
    calls.push_back({MEMBER_FN, reg_u32(c, R_A0)});
    reg_set_u32(c, R_V0, 5);
  });
  on_call(VIRTUAL_FN, [&](GuestContext& c) { calls.push_back({VIRTUAL_FN, reg_u32(c, R_A0)}); });
  // not virtual: the function field, this adjusted by +16
  put_words(BINDING, {0x392978, 16, 0xffffffff, MEMBER_FN});
  EXPECT_EQ(call<u32>(INVOKE, BINDING, OBJECT), 5u);  // the member's own result
  // virtual slot 8, table pointer at +0 of the adjusted object: the third table entry
  put_words(BINDING, {0x392978, 0, 8, 0});
  put_u32(OBJECT, TABLE);
  put_words(TABLE, {0, 0, VIRTUAL_FN});
  for (u32 entry :
       {0x12fad0u, 0x139de0u, 0x157760u, 0x158fc0u, 0x15a130u, 0x15ac20u, 0x15dd70u, 0x15e0a0u})
    call<u32>(entry, BINDING, OBJECT);
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[0], (std::pair<u32, u32>{MEMBER_FN, OBJECT + 16}));
  for (u32 i = 1; i < 9; ++i) EXPECT_EQ(calls[i], (std::pair<u32, u32>{VIRTUAL_FN, OBJECT}));
  // a binding that leads nowhere is refused with a line instead of stopping the program
  put_words(TABLE, {0, 0, 0x0badf00d});
  testing::internal::CaptureStderr();
  call<u32>(INVOKE, BINDING, OBJECT);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("which is no function"), std::string::npos);
  EXPECT_EQ(calls.size(), 9u);
}

TEST_F(Registration, ScriptMethodCallReachesAMemberFunctionThroughTheBinding) {
  // end to end: CALLBT -> the binding's invoker (native_binding_invoke) -> the member function,
  // which pops the script's argument and pushes a result
  constexpr u32 BINDING = 0x701000, OBJECT = 0x702000;
  ScriptImageDesc desc = one_class({{"f", ScriptCode().push(20).method(Op::CALLBT, 0, "Add", 1)
                                              .op(Op::STORE, 0, GLOBAL).ret(1, 0)}});
  desc.classes[0].methods = {"Add"};
  desc.instances[0].native = OBJECT;
  ScriptImage img = load(desc);
  pair_object(img.instances[0], OBJECT);
  put_words(0x704000, {0, 0, INVOKE});
  put_words(BINDING, {0x704000, 0, 0xffffffff, MEMBER_FN});
  put_u32(OBJECT + 4, 22);
  EXPECT_EQ(call<u32>(REGISTER_METHOD, text("NThing"), text("Add"), BINDING), 1u);
  on_call(MEMBER_FN, [&](GuestContext& c) {
    const u32 self = reg_u32(c, R_A0);
    guest::script_pop_int(c, SCRATCH);
    guest::script_push_int(c, s32(get_u32(SCRATCH) + get_u32(self + 4)));
  });
  run(img.instances[0], "f");
  EXPECT_EQ(get_u32(img.base), 42u);
}

}  // namespace registration_test
}  // namespace script_test
