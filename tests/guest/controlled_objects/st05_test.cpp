// ScriptType05: construction under its own class (through the function table, as the class
// factory reaches it) and its binder, whose method table is not located: with a script image it
// registers nothing and says so once, without one it does nothing.
#include <algorithm>
#include <functional>
#include <string>

#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/hud_module.h"
#include "runtime/host/diag.h"
#include "tests/guest/controlled_objects/co_update_fixture.h"

namespace co_update_test {
namespace st05_test {

// Guest words are planted in memory, the constructor and binder are run on them, and then object
// fields, engine heap use and captured stderr are checked. The first test reaches both entries by
// guest address; the last calls the binder directly, twice per case. The word at SCRIPT_IMAGE
// selects the binder's path, so it is set before each binder call.
constexpr u32 ST05_CTOR = 0x185bb0, ST05_BIND = 0x185bf0;
constexpr u32 CO2 = lobj_test::OBJ2, IMAGE = SCRATCH + 0x300;

class St05 : public CoUpdateTest {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    // The second word links this class to COB_CLASS, which the kind-of checks below depend on.
    put_words(ST05_CLASS, {ST05_CLASS_NAME, COB_CLASS});
  }
  // Bytes the engine heap gave while `run` ran.
  u32 heap_taken(const std::function<void()>& run) {
    // The result is a net figure: a block taken and given back inside `run` counts as 0, and a net
    // release wraps to a huge u32, so comparing with 0 catches both directions.
    const u32 before = get_u32(script_test::HEAP_FREE_WORD);
    run();
    return before - get_u32(script_test::HEAP_FREE_WORD);
  }
};

TEST_F(St05, EveryEntryIsRegisteredWithItsEffect) {
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  const Entry entries[] = {
      {ST05_CTOR, [&] {
         EXPECT_EQ(call<u32>(ST05_CTOR, CO2), CO2);
         EXPECT_EQ(get_u32(CO2 + GOBJ_DESCRIPTOR), ST05_CLASS);
       }},
      {ST05_BIND, [&] {
         put_u32(SCRIPT_IMAGE, IMAGE);
         testing::internal::CaptureStderr();
         EXPECT_EQ(heap_taken([&] { call<void>(ST05_BIND); }), 0u);
         EXPECT_NE(testing::internal::GetCapturedStderr().find("[cobj]"), std::string::npos);
       }},
  };
  for (const Entry& e : entries) {
    // The trace prints in decimal: 0x185bb0 shows as 1596336.
    SCOPED_TRACE(e.address);
    e.check();
  }
}

TEST_F(St05, TheObjectIsAControlledObjectOfItsOwnClass) {
  // With every byte at 0x5a, a zero read back later must have been stored by the constructor.
  for (u32 k = 0; k < ST05_BYTES; ++k) put_u8(CO2 + k, 0x5a);
  const u32 o = call<u32>(ST05_CTOR, CO2);
  EXPECT_EQ(get_u32(o + GOBJ_DESCRIPTOR), ST05_CLASS);
  EXPECT_EQ(get_u32(o + GOBJ_VTABLE), COB_VTABLE_ADDRESS) << "the controlled object's table, its own unknown";
  EXPECT_TRUE(obj_is_kind_of(ctx, o, COB_CLASS));
  EXPECT_TRUE(obj_is_kind_of(ctx, o, LO_CLASS));
  EXPECT_EQ(get_u32(o + CO_CAND_LIST2), 0u) << "the controlled object's constructor ran";
  EXPECT_EQ(get_u32(o + CO_MARKER_D), guest::state_classes_1::MSPR_VT);
}

TEST_F(St05, TheBinderRegistersNothingAndSaysSoOnceWithAnImage) {
  struct Case {
    const char* name;
    u32 image;
    int lines;
  } cases[] = {
      {"no image: nothing to register", 0, 0},
      {"an image: the method table is not located", IMAGE, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The message is rate-limited, so without this reset an earlier test's output could use up the
    // one line expected here.
    host::diag_limits_reset();
    put_u32(SCRIPT_IMAGE, k.image);
    testing::internal::CaptureStderr();
    EXPECT_EQ(heap_taken([&] {
                st05_bind_natives(ctx);
                st05_bind_natives(ctx);
              }),
              0u);
    const std::string err = testing::internal::GetCapturedStderr();
    // Every newline captured counts, so an unrelated diagnostic line also fails the case.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), k.lines) << err;
  }
}

}  // namespace st05_test
}  // namespace co_update_test
