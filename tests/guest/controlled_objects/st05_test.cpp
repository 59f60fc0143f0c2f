// ScriptType05: construction under its own class (through the function table, as the class
// factory reaches it) and its binder, with and without a script image and a method table.
#include <functional>

#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/hud_module.h"
#include "tests/guest/controlled_objects/co_update_fixture.h"

namespace co_update_test {
namespace st05_test {

constexpr u32 ST05_CTOR = 0x185bb0, ST05_BIND = 0x185bf0;
constexpr u32 CO2 = lobj_test::OBJ2, INVOKERS = SCRATCH + 0x100, MEMBERS = SCRATCH + 0x200;
constexpr u32 IMAGE = SCRATCH + 0x300;

class St05 : public CoUpdateTest {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    put_words(ST05_CLASS, {ST05_CLASS_NAME, COB_CLASS});
    st05_data() = St05Data{};
  }
  void TearDown() override {
    st05_data() = St05Data{};
    CoUpdateTest::TearDown();
  }
  // Bytes the engine heap gave while `run` ran.
  u32 heap_taken(const std::function<void()>& run) {
    const u32 before = get_u32(script_test::HEAP_FREE_WORD);
    run();
    return before - get_u32(script_test::HEAP_FREE_WORD);
  }
  // A method table of `n` methods whose member records name functions 0x0f0000 + i.
  void methods(u32 n) {
    St05Data& d = st05_data();
    d.invokers = INVOKERS;
    d.count = n;
    for (u32 i = 0; i < n; ++i) {
      put_words(MEMBERS + 16 * i, {0, 0xffffffff, 0x0f0000 + i});
      d.registrations[i] = {0x36f340 + 16 * i, MEMBERS + 16 * i};
    }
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
         methods(2);
         put_u32(SCRIPT_IMAGE, IMAGE);
         EXPECT_EQ(heap_taken([&] { call<void>(ST05_BIND); }), 2u * SBIND_BYTES);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.address);
    e.check();
  }
}

TEST_F(St05, TheObjectIsAControlledObjectOfItsOwnClass) {
  for (u32 k = 0; k < ST05_BYTES; ++k) put_u8(CO2 + k, 0x5a);
  const u32 o = call<u32>(ST05_CTOR, CO2);
  EXPECT_EQ(get_u32(o + GOBJ_DESCRIPTOR), ST05_CLASS);
  EXPECT_EQ(get_u32(o + GOBJ_VTABLE), COB_VTABLE_ADDRESS) << "the controlled object's table, its own unknown";
  EXPECT_TRUE(obj_is_kind_of(ctx, o, COB_CLASS));
  EXPECT_TRUE(obj_is_kind_of(ctx, o, LO_CLASS));
  EXPECT_EQ(get_u32(o + CO_CAND_LIST2), 0u) << "the controlled object's constructor ran";
  EXPECT_EQ(get_u32(o + CO_MARKER_D), guest::state_classes_1::MSPR_VT);
}

TEST_F(St05, TheBinderBindsItsTableOnlyWithAnImage) {
  struct Case {
    const char* name;
    u32 image, methods;
    u32 taken;
  } cases[] = {
      {"no image: nothing allocated", 0, 10, 0},
      {"no method table known: nothing", IMAGE, 0, 0},
      {"ten methods, one binding each", IMAGE, 10, 10 * SBIND_BYTES},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    st05_data() = St05Data{};
    if (k.methods != 0) methods(k.methods);
    put_u32(SCRIPT_IMAGE, k.image);
    EXPECT_EQ(heap_taken([&] { st05_bind_natives(ctx); }), k.taken);
  }
}

TEST_F(St05, ABindingCarriesTheClassInvokerAndTheMember) {
  methods(3);
  put_u32(SCRIPT_IMAGE, IMAGE);
  const u32 first = heap_alloc(ctx, SBIND_BYTES) + SBIND_BYTES;  // the bindings follow this block
  st05_bind_natives(ctx);
  for (u32 i = 0; i < 3; ++i) {
    const u32 binding = first + SBIND_BYTES * i;
    EXPECT_EQ(get_u32(binding + SBIND_TABLE), INVOKERS) << i;
    EXPECT_EQ(get_u32(binding + SBIND_MEMBER + 4), 0xffffffffu) << i;
    EXPECT_EQ(get_u32(binding + SBIND_MEMBER + 8), 0x0f0000u + i) << i;
  }
}

}  // namespace st05_test
}  // namespace co_update_test
