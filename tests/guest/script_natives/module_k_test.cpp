#include <cmath>

#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/paths/paths.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/notify_list.h"
#include "guest/small_systems/spawn_pool.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_natives/natives_fixture.h"
#include "tests/support/low_memory.h"

namespace natives_test {
namespace module_k_test {

// The natives of module K in registration order, with the cells they pop and push.
const std::vector<NativeRow> MODULE_K = {
    {0x372710, 0x1ab1a0, "Log", 1, 0},           {0x372720, 0x1ab1d0, "Log2", 1, 0},
    {0x372738, 0x1ab200, "LogInt", 2, 0},        {0x372748, 0x1ab240, "LogFloat", 2, 0},
    {0x372758, 0x1ab280, "LogObject", 2, 0},     {0x372768, 0x1ab2f0, "RandF", 2, 1},
    {0x372780, 0x1ab340, "RandI", 2, 1},         {0x372790, 0x1ab3f0, "CallFixed", 2, 0},
    {0x3727a0, 0x1ab490, "RequestTask", 2, 0},   {0x3727b0, 0x1ab4d0, "CallO", 3, 0},
    {0x3727c0, 0x1ab570, "CallI", 3, 0},         {0x3727e0, 0x1ab610, "CallIF", 4, 0},
    {0x372800, 0x1ab700, "CallII", 4, 0},        {0x372820, 0x1ab7f0, "CallIO", 4, 0},
    {0x372840, 0x1ab8e0, "CallF", 3, 0},         {0x372860, 0x1ab980, "CallO2", 3, 0},
    {0x372880, 0x1aba20, "CallOO", 4, 0},        {0x3728a0, 0x1abb10, "CallOF", 4, 0},
    {0x3728c0, 0x1abc00, "CallV", 5, 0},         {0x3728e0, 0x1abe30, "Ellipsoid", 9, 3},
    {0x372900, 0x1abca0, "Box", 9, 3},           {0x372920, 0x1ac080, "Grid", 11, 3},
    {0x372940, 0x1ac220, "Rect", 11, 3},         {0x372958, 0x1ac3c0, "InView", 4, 1},
    {0x372968, 0x1ac410, "Op60", 1, 0},          {0x372980, 0x1ac450, "Op64", 1, 0},
    {0x3729a0, 0x1ac490, "CounterMax", 1, 1},    {0x3729c0, 0x1ac4d0, "Counter", 1, 1},
    {0x3729e0, 0x1ac510, "AppMode", 1, 0},       {0x3729f0, 0x1ac550, "RecordCyl", 9, 0},
    {0x372a10, 0x1ac700, "AmountCyl", 7, 0},     {0x372a30, 0x1ac800, "RecordBox", 10, 0},
    {0x372a50, 0x1ac9f0, "AmountBox", 8, 0},     {0x372a70, 0x1acb40, "RecordTo", 5, 0},
    {0x372a90, 0x1acc80, "AmountTo", 3, 0},      {0x372aa8, 0x1acd10, "Empty1", 0, 0},
    {0x372ac0, 0x1acd20, "IgnoreBool", 1, 0},    {0x372ad0, 0x1acd40, "FlowSet", 1, 0},
    {0x372ae0, 0x1acd70, "FlowGet", 0, 1},       {0x372af0, 0x1acda0, "RaiseB8f", 0, 0},
    {0x372b00, 0x1acdb0, "LoadState", 50, 0},    {0x372b20, 0x1ace20, "FlagGet", 1, 1},
    {0x372b40, 0x1ace50, "ValueGet", 1, 1},      {0x372b60, 0x1ace80, "ClearMark", 0, 1},
    {0x372b70, 0x1ad650, "W456Keys", 6, 0},      {0x372b90, 0x1ad6f0, "W456", 2, 0},
    {0x372bb0, 0x1aceb0, "Place", 8, 0},         {0x372bd0, 0x1acf30, "SysVar", 0, 1},
    {0x372bf0, 0x1acf90, "TagSpawn", 2, 1},      {0x372c00, 0x1acff0, "Half2024", 2, 0},
    {0x372c20, 0x1ad060, "TagTarget", 2, 0},     {0x372c40, 0x1ad0b0, "TagFloat", 2, 0},
    {0x372c60, 0x1ad0f0, "Emit", 7, 0},          {0x372c70, 0x1ad1b0, "ManyKind1", 0, 1},
    {0x372c90, 0x1ad1e0, "SceneStart", 6, 1},    {0x372cc0, 0x1ad430, "SceneReset", 1, 0},
    {0x372ce0, 0x1ad4a0, "SceneElapsed", 1, 1},  {0x372d00, 0x1ad520, "SceneLength", 1, 1},
    {0x372d20, 0x1ad5a0, "SceneResetAll", 0, 0}, {0x372d40, 0x1ad5b0, "Empty2", 0, 0},
    {0x372d60, 0x1ad5c0, "WorldItem", 2, 0},     {0x372d70, 0x1ad760, "SideOption", 1, 0},
    {0x372d90, 0x1ad790, "ModeFlags", 3, 0},     {0x372db0, 0x1ad890, "Warp", 4, 0},
    {0x372dd0, 0x1ada20, "SetRot", 4, 0},        {0x372df0, 0x1ada70, "GetPos", 1, 3},
    {0x372e10, 0x1adad0, "GetRot", 1, 3},        {0x372e30, 0x1adb30, "Linked", 1, 1},
    {0x372e50, 0x1adb80, "Task23", 3, 0},        {0x372e70, 0x1adc40, "ZoneCreate", 7, 1},
    {0x372e90, 0x1adcb0, "ZoneOn", 1, 0},        {0x372eb0, 0x1adce0, "ZoneOff", 1, 0},
    {0x372ee0, 0x1add10, "Byte576", 2, 0},       {0x372ef8, 0x1add80, "CounterAdd", 2, 0},
    {0x372f10, 0x1addf0, "CounterSet", 3, 0},    {0x372f30, 0x1ade70, "Stb1Flags", 11, 0},
    {0x372f50, 0x1adf60, "PointToWorld", 4, 3},  {0x372f70, 0x1adfd0, "DirToWorld", 4, 3},
    {0x372f88, 0x1ae030, "Face", 2, 0},          {0x372fa0, 0x1ae130, "LockA", 2, 0},
    {0x372fc0, 0x1ae1a0, "LockB", 2, 0},         {0x372fd8, 0x1ae210, "BitTest", 2, 1},
    {0x372ff0, 0x1ae250, "Bcast", 1, 1},         {0x373010, 0x1ae2a0, "GlobalByte", 1, 0},
};
constexpr u32 STB1 = 0x36f718, SEED2 = 0x399918, HIT_ARGS = 0xc0;
// The sequencer's slot table and its ObjectManager (its table the objects' stand-ins).
constexpr u32 SEQ_SLOTS = 0x7f4000, SEQ_MANAGER_OBJECT = 0x7f3f00;

class ModuleK : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    strings = {"OnHit", "Zone", "Out"};
    // OnHit(a, b) keeps its two arguments in globals
    script_test::ScriptCode hit;
    for (u32 i = 0; i < 2; ++i)
      hit.op(script_test::Op::LOAD, s32(-8 + 4 * i), script_test::FRAME)
          .op(script_test::Op::STORE, s32(HIT_ARGS + 4 * i), script_test::GLOBAL);
    hit.ret(3, 0);
    setup(MODULE_K, 0x1ae2d0, {{"OnHit", hit}});
    on_call(FN_OPS + 32, [this](GuestContext& c) {
      std::vector<u32> w;
      for (u32 k = 0; k < 48; k += 4) w.push_back(get_u32(reg_u32(c, R_A1) + k));
      messages.push_back({reg_u32(c, R_A0), w});
    });
  }
  // The sequencer with `n` free slots.
  void sequencer(u32 n) {
    put_u32(SEQ_TABLE, SEQ_SLOTS);
    put_u32(SEQ_SLOT_COUNT, n);
    for (u32 i = 0; i < n; ++i) put_u32(seq_slot(i) + SEQSLOT_KIND, SEQ_KIND_FREE);
    put_u32(SEQ_MANAGER, SEQ_MANAGER_OBJECT);
    put_u32(SEQ_MANAGER_OBJECT, OBJ_VTABLE);
  }
  static u32 seq_slot(u32 i) { return SEQ_SLOTS + SEQSLOT_BYTES * i; }
  // Slot i runs `scene` (no owner, no flags) under the id.
  void running(u32 i, u32 scene, u32 id) {
    put_u32(seq_slot(i) + SEQSLOT_KIND, SEQ_KIND_SCENE);
    put_u32(seq_slot(i) + SEQSLOT_SCENE, scene);
    put_u32(seq_slot(i) + SEQSLOT_ID, id);
  }
  u32 string_id(const std::string& s) {
    for (auto& [id, text] : img.string_ids)
      if (get_string(text) == s) return id;
    return 0;
  }
  // Object i (past the four bound ones) of the class, its table the objects' stand-ins.
  u32 receiver(u32 i, u32 descriptor) {
    put_u32(obj(i) + 24, OBJ_VTABLE);
    return make(i, descriptor);
  }
  std::vector<u32> receivers() const {
    std::vector<u32> out;
    for (const auto& m : messages) out.push_back(m.first);
    return out;
  }
  std::vector<std::pair<u32, std::vector<u32>>> messages;
};

TEST_F(ModuleK, RegistrationBindsAllEightyFour) {
  expect_bound();
  run("Empty1", {});
  run("Empty2", {});
  run("IgnoreBool", {1});
  EXPECT_TRUE(ops.empty());
}

TEST_F(ModuleK, RandomDraws) {
  put_u32(SEED2, 4321);
  EXPECT_EQ(run1("RandI", {3, 3}), 3u);
  EXPECT_EQ(run1("RandI", {5, 2}), 2u);
  EXPECT_EQ(get_u32(SEED2), 4321u);  // no number drawn
  for (u32 i = 0; i < 20; ++i) EXPECT_LE(run1("RandI", {0, 1}), 1u);
  const u32 before = get_u32(SEED2);
  EXPECT_EQ(run1("RandF", {F(2), F(2)}), F(2.0f));
  EXPECT_NE(get_u32(SEED2), before);  // one number drawn
  for (u32 i = 0; i < 20; ++i) {
    const f32 v = f32_from_bits(run1("RandF", {F(4), F(1)}));
    EXPECT_GT(v, 1.0f);
    EXPECT_LE(v, 4.0f);
  }
}

TEST_F(ModuleK, CallsIntoScriptsWithTypedValues) {
  const u32 name = string_id("OnHit");
  auto args = [&] {
    return std::vector<u32>{get_u32(img.base + HIT_ARGS), get_u32(img.base + HIT_ARGS + 4)};
  };
  run("CallIF", {ref(0), name, 7, F(0.5f)});
  EXPECT_EQ(args(), (std::vector<u32>{7, F(0.5f)}));
  run("CallOF", {ref(0), name, ref(2), F(1.5f)});
  EXPECT_EQ(args(), (std::vector<u32>{ref(2), F(1.5f)}));
  run("CallII", {ref(0), name, 3, 4});
  EXPECT_EQ(args(), (std::vector<u32>{3, 4}));
  run("CallIO", {ref(0), name, 5, ref(1)});
  EXPECT_EQ(args(), (std::vector<u32>{5, ref(1)}));
  run("CallOO", {ref(0), name, ref(3), ref(1)});
  EXPECT_EQ(args(), (std::vector<u32>{ref(3), ref(1)}));
  // a null target pops everything and calls nothing
  put_u32(img.base + HIT_ARGS, 0x99);
  for (const char* one : {"CallO", "CallI", "CallF", "CallO2"}) run(one, {0, name, 5});
  run("CallV", {0, name, F(1), F(2), F(3)});
  EXPECT_EQ(get_u32(img.base + HIT_ARGS), 0x99u);
}

TEST_F(ModuleK, PlacedRandomPointsGridAndRectangle) {
  EXPECT_EQ(run("Box", {F(1), F(2), F(3), F(0), F(0), F(0), F(0), F(0), F(0)}, 3),
            (std::vector<u32>{F(1), F(2), F(3)}));
  for (u32 i = 0; i < 20; ++i) {
    const auto p = run("Box", {F(1), F(2), F(3), F(0), F(0), F(0), F(2), F(4), F(6)}, 3);
    const f32 x = f32_from_bits(p[0]) - 1, y = f32_from_bits(p[1]) - 2, z = f32_from_bits(p[2]) - 3;
    EXPECT_TRUE(x >= -1 && x < 1 && y >= -3 && y < 3 && z >= 0 && z < 4)
        << x << " " << y << " " << z;
  }
  EXPECT_EQ(run("Ellipsoid", {F(1), F(2), F(3), F(0), F(0), F(0), F(0), F(0), F(0)}, 3),
            (std::vector<u32>{F(1), F(2), F(3)}));
  for (u32 i = 0; i < 10; ++i) {
    const auto p = run("Ellipsoid", {F(1), F(2), F(3), F(0), F(0), F(0), F(0), F(2), F(0)}, 3);
    EXPECT_EQ(p[0], F(1));
    EXPECT_EQ(p[1], F(2));
    EXPECT_TRUE(f32_from_bits(p[2]) >= 3 && f32_from_bits(p[2]) <= 5);
  }
  // the frame of angles 0 is the engine's rotation: its cosine of 0 is 1 less about 5e-6
  auto grid = [&](u32 k, std::vector<f32> want) {
    const auto p = run("Grid", {F(10), F(20), F(30), F(0), F(0), F(0), F(4), F(2), 4, 2, k}, 3);
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(f32_from_bits(p[i]), want[i], 1e-4f) << k << " " << i;
  };
  grid(0, {8.5f, 19.5f, 30});
  grid(5, {9.5f, 20.5f, 30});
  grid(8, {8.5f, 21.5f, 30});
  run("Grid", {F(0), F(0), F(0), F(0), F(0), F(0), F(4), F(2), 0, 0, 3}, 3);  // no division trap
  // the upright rectangle x 8..12, z 0..3 in the plane y = 0: a point over it comes onto the
  // plane, a point beside it onto the nearest edge
  auto rect = [&](f32 x, f32 y, f32 z, std::vector<f32> want) {
    const auto p =
        run("Rect", {F(10), F(0), F(0), F(0), F(0), F(0), F(4), F(3), F(x), F(y), F(z)}, 3);
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(f32_from_bits(p[i]), want[i], 1e-4f) << x << " " << i;
  };
  rect(10, 5, 1, {10, 0, 1});
  rect(1, 0, 1, {8, 0, 1});
}

TEST_F(ModuleK, AreaMessagesReachTheirReceivers) {
  const u32 image3 = 0x7e6000, records3 = 0x7e6100;
  put_u32(image3 + 12, 1);
  put_words(records3, {5});
  put_u32(records3 + 36, 0x36);
  put_u32(records3 + 40, 0x40);
  call<u32>(0x13c9c0, 3, 160, image3, records3);
  make(1, SCRIPTABLE);
  make(2, PLAIN);
  for (u32 i = 4; i < 8; ++i) receiver(i, SCRIPTABLE);
  put_f32(obj(3) + 136, 0.5f);
  // The cylinder of radius 4 and height 5 standing on (1, 2, 3): the bodies of obj 1 (at its
  // rim and top) and obj 2 inside, obj 4's meeting only mask 1, obj 5's, 6's and 7's just
  // outside, beyond the rim, above and below.
  pool_body(obj(1), {4.9f, 2, 7.9f, 1});
  pool_body(obj(2), {1, 2, 5.5f, 1});
  pool_body(obj(4), {1, 2, 5.5f, 1}, 1);
  pool_body(obj(5), {5.1f, 2, 5.5f, 1});
  pool_body(obj(6), {1, 2, 8.1f, 1});
  pool_body(obj(7), {1, 2, 2.9f, 1});
  run("RecordCyl", {ref(3), F(1), F(2), F(3), F(4), F(5), 5, 0, 1});  // mask 14
  ASSERT_EQ(messages.size(), 1u);  // only the scriptable hit
  EXPECT_EQ(messages[0].first, obj(1));
  EXPECT_EQ((std::vector<u32>(messages[0].second.begin() + 8, messages[0].second.end())),
            (std::vector<u32>{obj(3), 0x40, records3, 0x36}));
  EXPECT_EQ(messages[0].second[1], 18u | (48u << 16));
  messages.clear();
  run("AmountCyl", {ref(3), F(1), F(2), F(3), F(4), F(5), F(-2.9f)});  // mask 1, any kind
  EXPECT_EQ(receivers(), (std::vector<u32>{obj(1), obj(2), obj(4)}));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].second[9], u32(-2));
  EXPECT_EQ(messages[1].second[1], 21u | (40u << 16));
  // The box at (1, 2, 3), sizes 2, 4, 6 as x, z, y (half extents 1, 3, 2), turned by the
  // sender's heading: a body inside and one just outside along each of its axes.
  const f32 s = std::sin(0.5f), co = std::cos(0.5f);
  auto in_box = [&](f32 x, f32 y, f32 z) {
    return test::Vec4{1 + x * co - y * s, 2 + x * s + y * co, 3 + z, 1};
  };
  clear_pool();
  pool_body(obj(1), in_box(0.9f, 0, 0));
  pool_body(obj(2), in_box(1.1f, 0, 0));
  pool_body(obj(4), in_box(0, 2.9f, 0));
  pool_body(obj(5), in_box(0, 3.1f, 0));
  pool_body(obj(6), in_box(0, 0, 1.9f));
  pool_body(obj(7), in_box(0, 0, 2.1f));
  messages.clear();
  run("AmountBox", {ref(3), F(1), F(2), F(3), F(2), F(4), F(6), F(2.9f)});
  EXPECT_EQ(receivers(), (std::vector<u32>{obj(1), obj(4), obj(6)}));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].second[9], 2u);
  clear_pool();
  pool_body(obj(4), in_box(0, 0, 0), 7);
  pool_body(obj(1), in_box(0, 0, 0), 8);
  messages.clear();
  run("RecordBox", {ref(3), F(1), F(2), F(3), F(2), F(4), F(6), 5, 0, 0});  // mask 8
  EXPECT_EQ(receivers(), (std::vector<u32>{obj(1)}));
  // to one object: the side filter of a large target, and a sender required
  messages.clear();
  make(2, LARGE);
  put_u32(obj(2) + 476, 0x7e7000);
  run("RecordTo", {ref(3), ref(2), 5, 0, 1});  // side 0 and side0 clear: suppressed
  run("RecordTo", {none_ref(), ref(2), 5, 1, 1});
  EXPECT_TRUE(messages.empty());
  run("RecordTo", {ref(3), ref(2), 5, 1, 0});
  run("AmountTo", {none_ref(), ref(1), 7});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].second[8], 0u);  // a null sender is allowed here
  EXPECT_EQ(messages[1].second[9], 7u);
}

// The natives of module K on an object without its table of operations (+24 of 0), a body whose
// owner word is 0, a large target without its definition and no flow object: nothing is called
// through address 0 or read at the page, each leaves out what needs it with one line, and the
// others are told as ever.
TEST_F(ModuleK, ObjectsWithoutTheirTableOwnerOrDefinitionAreLeftOut) {
  const u32 image3 = 0x7e6000, records3 = 0x7e6100;
  put_u32(image3 + 12, 1);
  put_words(records3, {5});
  call<u32>(0x13c9c0, 3, 160, image3, records3);
  const u32 bare = make(2, LARGE);
  put_u32(bare + 24, 0);
  put_u32(bare + 476, 0x7e7000);  // a definition of side 0
  put_vec4(bare + 112, {1, 2, 3, 1});
  const u32 zero = F(0);
  struct Case {
    const char* name;
    std::vector<u32> args;
    const char* says;
  } cases[] = {
      {"Op60", {ref(2)}, "has no table of operations"},
      {"Op64", {ref(2)}, "has no table of operations"},
      {"Place", {ref(2), zero, zero, zero, zero, zero, zero, 1}, "has no table of operations"},
      {"ModeFlags", {ref(2), 1, 1}, "has no table of operations"},
      {"Warp", {ref(2), F(5), F(5), F(5)}, "has no table of operations"},
      {"SetRot", {ref(2), F(1), F(1), F(1)}, "has no table of operations"},
      {"AmountTo", {ref(3), ref(2), 7}, "has no table of operations"},
      {"RecordTo", {ref(3), ref(2), 5, 1, 1}, "has no table of operations"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ops.clear();
    testing::internal::CaptureStderr();
    run(k.name, k.args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.says), std::string::npos) << err;
    EXPECT_TRUE(ops.empty());
    EXPECT_EQ(get_vec4(bare + 112), (test::Vec4{1, 2, 3, 1}));  // not placed
  }
  // A target whose instance's native word names no object in guest RAM (a word in the page at
  // address 0, the heap's fill) gets no message: its class is not read.
  for (u32 word : {0x90u, 0xbbbbbbbbu}) {
    SCOPED_TRACE(word);
    const u32 kept = get_u32(img.instances[2] + SINST_NATIVE);
    put_u32(img.instances[2] + SINST_NATIVE, word);
    put_u8(img.instances[2] + SINST_FLAGS2, get_u8(img.instances[2] + SINST_FLAGS2) | SINST_BOUND);
    messages.clear();
    test::IoWatch io;
    EXPECT_TRUE(test::low_memory_kept([&] { run("RecordTo", {ref(3), ref(2), 5, 1, 1}); }));
    io.expect_none("the message");
    EXPECT_TRUE(messages.empty());
    put_u32(img.instances[2] + SINST_NATIVE, kept);
  }
  // A large target without its definition: its side cannot be told, so no message.
  const u32 plain_large = make(1, LARGE);
  put_u32(plain_large + 476, 0);
  testing::internal::CaptureStderr();
  run("RecordTo", {ref(3), ref(1), 5, 1, 1});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("target's definition word is 0"),
            std::string::npos);
  EXPECT_TRUE(messages.empty());
  // The cylinder finds a body without an owner, one of the bare object and one of object 4.
  receiver(4, SCRIPTABLE);
  pool_body(0, {1, 2, 5, 1});
  pool_body(bare, {1, 2, 5, 1});
  pool_body(obj(4), {1, 2, 5, 1});
  testing::internal::CaptureStderr();
  run("AmountCyl", {ref(3), F(1), F(2), F(3), F(4), F(5), F(2)});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the receiver word is 0"),
            std::string::npos);
  EXPECT_EQ(receivers(), (std::vector<u32>{obj(4)}));
  // Before the front end sets the flow object there is no flow value to give: 0.
  put_u32(0x399dd4, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run1("FlowGet", {}), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("flow object word is 0"),
            std::string::npos);
}

TEST_F(ModuleK, GameStateAndFlow) {
  std::vector<u32> cells;
  for (u32 i = 0; i < 40; ++i) cells.push_back(i % 3);
  for (u32 i = 0; i < 10; ++i) cells.push_back(100 + i);
  run("LoadState", cells);
  for (u32 i = 0; i < 40; ++i) EXPECT_EQ(get_u8(PROFILE_FLAGS + i), i % 3 != 0 ? 1 : 0) << i;
  EXPECT_EQ(get_u32(PROFILE_COUNTERS + 36), 109u);
  put_u8(PROFILE_LOADED, 1);
  EXPECT_EQ(run1("ClearMark", {}), 0u);
  EXPECT_EQ(get_u8(PROFILE_LOADED), 0);
  put_u8(PROFILE_FLAGS + 3, 0xff);
  EXPECT_EQ(run1("FlagGet", {3}), 0xffu);
  put_u32(PROFILE_COUNTERS + 16, 0xfffffff6u);
  EXPECT_EQ(run1("ValueGet", {4}), 0xfffffff6u);
  run("RaiseB8f", {});
  EXPECT_EQ(get_u8(GST_B8F), 1);
  // the flow object's value
  const u32 flow = 0x7e8000;
  put_u32(0x399dd4, flow);
  put_u32(flow, OBJ_VTABLE);
  answers[{flow, 76}] = 3;
  EXPECT_EQ(run1("FlowGet", {}), 3u);
  run("FlowSet", {3});  // unchanged: no set
  EXPECT_TRUE(ops_at(72).empty());
  // the named variable compared without regard to case
  put_string(0x3726f8, "mode");
  put_string(0x372700, "FAST");
  EXPECT_EQ(run1("SysVar", {}), 0u);
  EXPECT_EQ(run1("BitTest", {2, 33}), 1u);
  EXPECT_EQ(run1("BitTest", {2, 0}), 0u);
  run("SideOption", {1});
  EXPECT_EQ(get_u8(0x3995b4), 1u);
  run("GlobalByte", {1});
  EXPECT_EQ(get_u8(0x399184), 1u);
  run("AppMode", {2});
  EXPECT_EQ(get_u8(0x399868), 1u);
  EXPECT_EQ(get_u32(0x3ba818), 0u);
  run("AppMode", {1});
  EXPECT_EQ(get_u32(0x3ba818), 1u);
}

TEST_F(ModuleK, ObjectsMovedQueriedAndFaced) {
  put_vec4(obj(1) + 112, {1, 2, 3, 1});
  put_vec4(obj(1) + 128, {0.1f, 0.2f, 0.3f, 0});
  EXPECT_EQ(run("GetPos", {ref(1)}, 3), (std::vector<u32>{F(1), F(2), F(3)}));
  EXPECT_EQ(run("GetRot", {ref(1)}, 3), (std::vector<u32>{F(0.1f), F(0.2f), F(0.3f)}));
  EXPECT_EQ(run("GetPos", {none_ref()}, 3), (std::vector<u32>{0, 0, 0}));
  put_u32(obj(1) + 36, 0x1234);
  EXPECT_EQ(run1("Linked", {ref(1)}), 0x1234u);
  put_mat4(obj(2) + 48, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  EXPECT_EQ(run("PointToWorld", {ref(2), F(1), F(0), F(0)}, 3),
            (std::vector<u32>{F(10), F(21), F(30)}));
  EXPECT_EQ(run("DirToWorld", {ref(2), F(1), F(0), F(0)}, 3), (std::vector<u32>{F(0), F(1), F(0)}));
  EXPECT_EQ(run("DirToWorld", {none_ref(), F(1), F(2), F(3)}, 3),
            (std::vector<u32>{F(1), F(2), F(3)}));
  // placing: position and rotation, then +12 and +44 with n
  std::vector<test::Vec4> translations;  // what the set-matrix operation receives
  on_call(FN_OPS + 52,
          [&](GuestContext& c) { translations.push_back(get_vec4(reg_u32(c, R_A1) + 48)); });
  run("Place", {ref(3), F(5), F(6), F(7), F(0), F(0), F(0), 9});
  ASSERT_FALSE(translations.empty());
  EXPECT_EQ(translations[0], (test::Vec4{5, 6, 7, 0}));  // w as the object's matrix held it
  ASSERT_EQ(ops_at(44).size(), 1u);
  EXPECT_EQ(ops_at(44)[0].a[0], 9u);
  // facing another object: a plain object turns its own angles
  put_vec4(obj(3) + 112, {0, 0, 0, 1});
  put_vec4(obj(1) + 112, {0, -5, 0, 1});
  put_u8(obj(3) + 144, 1);
  run("Face", {ref(3), ref(1)});
  EXPECT_EQ(get_u8(obj(3) + 144), 1u);
  run("Face", {ref(3), none_ref()});
  // a plain object without its table sets no turn through it: its angles stay, one line
  put_vec4(obj(3) + 128, {1, 2, 3, 0});
  put_u32(obj(3) + 24, 0);
  testing::internal::CaptureStderr();
  run("Face", {ref(3), ref(1)});
  const std::string face_err = testing::internal::GetCapturedStderr();
  put_u32(obj(3) + 24, OBJ_VTABLE);
  EXPECT_NE(face_err.find("nat_object_face_object: the object at"), std::string::npos) << face_err;
  EXPECT_EQ(face_err.find("[null]"), std::string::npos) << face_err;
  EXPECT_EQ(get_vec4(obj(3) + 128), (test::Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_u8(obj(3) + 144), 1u);
  // bits and counter family
  make(2, STB1);
  put_words(STB1, {0, SCRIPTABLE});
  run("Byte576", {ref(2), 1});
  run("Byte576", {ref(1), 1});
  EXPECT_EQ(get_u8(obj(2) + 576), 1u);
  EXPECT_EQ(get_u8(obj(1) + 576), 0u);
  // the ten flags: four source bits, five type-mask bits (the last three from the stack
  // words) and the restore byte
  put_u8(obj(2) + STB1_SOURCES, 0xf0);
  put_u32(obj(2) + STB1_TYPE_MASK, 0x124);
  run("Stb1Flags", {ref(2), 1, 0, 1, 0, 1, 0, 1, 1, 0, 1});
  EXPECT_EQ(get_u8(obj(2) + STB1_SOURCES), 0xf5u);
  EXPECT_EQ(get_u32(obj(2) + STB1_TYPE_MASK), 0x113u);
  EXPECT_EQ(get_u8(obj(2) + STB1_RESTORE_HEALTH), 1u);
  put_u8(obj(1) + STB1_SOURCES, 0);
  run("Stb1Flags", {ref(1), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});  // not of the family
  EXPECT_EQ(get_u8(obj(1) + STB1_SOURCES), 0u);
  put_u32(obj(2) + STB1_MAXIMUM, 9);
  put_u32(obj(2) + STB1_CURRENT, 4);
  EXPECT_EQ(run1("CounterMax", {ref(2)}), 9u);
  EXPECT_EQ(run1("Counter", {ref(2)}), 4u);
  EXPECT_EQ(run1("Counter", {none_ref()}), 0u);
  put_u32(obj(1) + STB1_MAXIMUM, 9);  // another class's words: no counter
  put_u32(obj(1) + STB1_CURRENT, 4);
  EXPECT_EQ(run1("CounterMax", {ref(1)}), 0u);
  EXPECT_EQ(run1("Counter", {ref(1)}), 0u);
  put_u32(obj(1) + STB1_MAXIMUM, 0);
  put_u32(obj(1) + STB1_CURRENT, 0);
  task_pool(2);
  const u32 zone = tasks + TASK_BYTES;  // a zone task is a node of the task pool
  run("ZoneOn", {zone});
  EXPECT_EQ(get_u8(zone + 62), 1u);
  run("ZoneOff", {zone});
  EXPECT_EQ(get_u8(zone + 62), 0u);
  // a handle that is no node of the pool names no zone task: nothing is written through it
  for (u32 word : {1u, 0xffffffffu, 0x7fffffffu, zone + 4}) {
    const u8 kept = get_u8(zone + 4 + 62);
    EXPECT_TRUE(test::low_memory_kept([&] {
      run("ZoneOn", {word});
      run("ZoneOff", {word});
    })) << word;
    EXPECT_EQ(get_u8(zone + 4 + 62), kept) << word;
  }
  // the health counter: added up to the maximum, or set; the object's script hears the value
  put_string(STB1_FN_HEALTH, "OnHit");
  put_u32(obj(2) + STB1_MAXIMUM, 10);
  put_u32(obj(2) + STB1_CURRENT, 3);
  run("CounterAdd", {ref(2), 5});
  EXPECT_EQ(get_u32(obj(2) + STB1_CURRENT), 8u);
  EXPECT_EQ(get_u32(img.base + HIT_ARGS + 4), 8u);
  run("CounterAdd", {ref(2), 5});
  EXPECT_EQ(get_u32(obj(2) + STB1_CURRENT), 10u);
  run("CounterSet", {ref(2), 6, 0xffffffff});  // a negative value keeps the current one
  EXPECT_EQ((std::vector<u32>{get_u32(obj(2) + STB1_MAXIMUM), get_u32(obj(2) + STB1_CURRENT)}),
            (std::vector<u32>{6, 6}));
  run("CounterSet", {ref(2), 9, 4});
  EXPECT_EQ((std::vector<u32>{get_u32(obj(2) + STB1_MAXIMUM), get_u32(obj(2) + STB1_CURRENT)}),
            (std::vector<u32>{9, 4}));
  EXPECT_EQ(get_u32(img.base + HIT_ARGS + 4), 4u);
  run("CounterAdd", {ref(1), 5});  // not of the family
  EXPECT_EQ(get_u32(obj(1) + STB1_CURRENT), 0u);
}

// The sequencer's scenes by the hash of an object's name: reset, elapsed time and length of the
// running one; start by a keyed scene into a free slot.
TEST_F(ModuleK, ScenesByName) {
  put_string(0x7ea000, "Gate");
  put_u32(obj(1) + 12, 0x7ea000);
  const u32 hash = test::script_hash("Gate");
  sequencer(3);
  constexpr u32 SCENE = 0x7ec000, CHAIN = 0x7ec100;
  put_u32(SCENE + SEQSCENE_RECORDS, CHAIN);  // a wait of 9000 ms, then the end
  put_words(CHAIN, {SEQTAG_WAIT * 0x10000u + 8, F(9000), SEQTAG_END * 0x10000u + 4});
  running(0, SCENE, hash);
  running(1, SCENE, hash + 1);
  put_f32(seq_slot(0) + SEQSLOT_ELAPSED, 1500.0f);
  EXPECT_EQ(run1("SceneElapsed", {ref(1)}), F(1.5f));
  EXPECT_EQ(run1("SceneElapsed", {none_ref()}), F(0.0f));
  EXPECT_EQ(run1("SceneLength", {ref(1)}), F(9.0f));
  EXPECT_EQ(run1("ManyKind1", {}), 0u);  // one free slot
  run("SceneReset", {none_ref()});
  EXPECT_EQ(s32(get_u32(seq_slot(0) + SEQSLOT_KIND)), SEQ_KIND_SCENE);
  run("SceneReset", {ref(1)});
  EXPECT_EQ(s32(get_u32(seq_slot(0) + SEQSLOT_KIND)), SEQ_KIND_FREE);
  EXPECT_EQ(s32(get_u32(seq_slot(1) + SEQSLOT_KIND)), SEQ_KIND_SCENE);  // another id
  EXPECT_EQ(run1("SceneElapsed", {ref(1)}), F(0.0f));
  EXPECT_EQ(run1("ManyKind1", {}), 1u);
  run("SceneResetAll", {});
  EXPECT_EQ(s32(get_u32(seq_slot(1) + SEQSLOT_KIND)), SEQ_KIND_FREE);
  // a start needs the keyed scene; then the first free slot runs it with the request's words
  EXPECT_EQ(run1("SceneStart", {4, ref(1), none_ref(), none_ref(), none_ref(), 0}), 0u);
  EXPECT_EQ(s32(get_u32(seq_slot(0) + SEQSLOT_KIND)), SEQ_KIND_FREE);
  // nor is a keyed value that is no object the directory made a scene (one line)
  keyed_record(3, 3, 4, {{1003, 0x7eb000}});
  put_u32(0x7eb000 + 20, SCENE);
  res_object_forget(0x7eb000);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(run1("SceneStart", {4, ref(1), none_ref(), ref(2), ref(3), 0}), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[scene] scene record refused: 007eb000 is no resource object the directory made\n");
  EXPECT_EQ(s32(get_u32(seq_slot(0) + SEQSLOT_KIND)), SEQ_KIND_FREE);
  keyed_record(3, 3, 4, {{1003, 0x7eb000}});
  ops.clear();
  EXPECT_EQ(run1("SceneStart", {4, ref(1), none_ref(), ref(2), ref(3), 0}), 1u);
  const u32 slot = seq_slot(0);
  EXPECT_EQ(s32(get_u32(slot + SEQSLOT_KIND)), SEQ_KIND_SCENE);
  EXPECT_EQ(get_u32(slot + SEQSLOT_SCENE), SCENE);
  EXPECT_EQ(get_u32(slot + SEQSLOT_ID), hash);
  EXPECT_EQ(get_u32(slot + SEQSLOT_OWNER), obj(3));
  EXPECT_EQ(get_u32(slot + SEQSLOT_PARENT), obj(2));
  EXPECT_EQ(get_u32(slot + SEQSLOT_PLACE_MODE), 0u);  // no anchor: mode 0
  EXPECT_EQ(get_u8(slot + SEQSLOT_FLAGS_B) & SEQB_SKIPPABLE, SEQB_SKIPPABLE);
  ASSERT_EQ(ops_at(12).size(), 1u);  // the manager hears the scene's owner
  EXPECT_EQ(ops_at(12)[0].a[0], obj(3));
  EXPECT_EQ(run1("SceneStart", {4, ref(1), none_ref(), ref(2), ref(3), 0}), 0u)
      << "the scene runs already";
}

// An object with no name (0: the heap could not copy its text) started no scene under a name:
// none of its own is timed or ended, neither the one whose id is the hash of whatever text
// address 0 holds nor one that runs under the id 0 of no name; a scene it starts runs under 0.
TEST_F(ModuleK, ScenesOfAnObjectWithNoName) {
  put_string(0, "Gate");
  put_u32(obj(1) + 12, 0);
  sequencer(3);
  constexpr u32 SCENE = 0x7ec000, CHAIN = 0x7ec100;
  put_u32(SCENE + SEQSCENE_RECORDS, CHAIN);
  put_words(CHAIN, {SEQTAG_WAIT * 0x10000u + 8, F(9000), SEQTAG_END * 0x10000u + 4});
  running(0, SCENE, test::script_hash("Gate"));
  running(1, SCENE, 0);
  put_f32(seq_slot(0) + SEQSLOT_ELAPSED, 1500.0f);
  put_f32(seq_slot(1) + SEQSLOT_ELAPSED, 2500.0f);
  EXPECT_EQ(run1("SceneElapsed", {ref(1)}), F(0.0f));
  EXPECT_EQ(run1("SceneLength", {ref(1)}), F(0.0f));
  run("SceneReset", {ref(1)});
  EXPECT_EQ(s32(get_u32(seq_slot(0) + SEQSLOT_KIND)), SEQ_KIND_SCENE);
  EXPECT_EQ(s32(get_u32(seq_slot(1) + SEQSLOT_KIND)), SEQ_KIND_SCENE);
  keyed_record(3, 3, 4, {{1003, 0x7eb000}});
  put_u32(0x7eb000 + 20, 0x7ed000);
  put_u32(0x7ed000 + SEQSCENE_RECORDS, CHAIN);
  EXPECT_EQ(run1("SceneStart", {4, ref(1), none_ref(), none_ref(), none_ref(), 0}), 1u);
  EXPECT_EQ(get_u32(seq_slot(2) + SEQSLOT_SCENE), 0x7ed000u);
  EXPECT_EQ(get_u32(seq_slot(2) + SEQSLOT_ID), 0u);
}

}  // namespace module_k_test
}  // namespace natives_test

namespace natives_test {
namespace module_k_test {

// The rest of module K: each native's service from its arguments, and its effect.
TEST_F(ModuleK, ForwardersReachTheirServices) {
  make(1, LARGE);
  make(2, CONTROLLED);
  put_words(STB1, {0, SCRIPTABLE});
  make(3, STB1);
  run("Log", {string_id("Zone")});
  // word 456 of a large object
  run("W456", {ref(1), 9});
  EXPECT_EQ(get_u32(obj(1) + LO_WORD456), 9u);
  run("W456", {ref(0), 7});  // not a large object
  EXPECT_EQ(get_u32(obj(0) + LO_WORD456), 0u);
  // the tagged pool: a kind whose rule makes nothing, and one whose pool has no free node
  put_u32(TPOOL_DECIDE_CASES + 4 * 3, TPOOL_CASE_NONE);
  put_u32(TPOOL_DECIDE_CASES + 4 * 4, TPOOL_CASE_FIXED2);
  EXPECT_EQ(run1("TagSpawn", {3, ref(2)}), 0u);
  EXPECT_EQ(run1("TagSpawn", {4, ref(2)}), 0u);
  EXPECT_EQ(get_u32(TPOOL_ACTIVE + PLIST_COUNT), 0u);
  // the spawn pool's emission for a controlled object: an empty pool sends nothing out
  const u32 head = get_u32(startup::G_OBJLIST_HEAD);
  run("Emit", {ref(2), ref(1), 4, F(0.5f), 1, 2, 3});
  EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), 0u);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), head);
  // the notify list takes an instance once
  put_u32(NOTIFY_COUNT, 0);
  EXPECT_EQ(run1("Bcast", {ref(1)}), 1u);
  EXPECT_EQ(run1("Bcast", {ref(1)}), 1u);
  EXPECT_EQ(run1("Bcast", {0}), 0u);
  EXPECT_EQ(get_u32(NOTIFY_COUNT), 1u);
  EXPECT_EQ(get_u32(NOTIFY_LIST), img.instances[1]);
  // the pick-up's notified object and lifetime override, only for a pick-up the pool holds (and
  // an object)
  const u32 node = 0x7f1000;
  put_u32(node + guest::TPOOL_NODE_OBJECT, 0x7f0000);
  guest::dlist_push_back(ctx, guest::TPOOL_ACTIVE, node);
  run("TagTarget", {0x7f0000, ref(2)});
  EXPECT_EQ(get_u32(0x7f0000 + guest::TPO_NOTIFY), obj(2));
  run("TagTarget", {0x7f0000, none_ref()});
  EXPECT_EQ(get_u32(0x7f0000 + guest::TPO_NOTIFY), obj(2));
  run("TagFloat", {0x7f0000, F(2.5f)});
  EXPECT_EQ(get_f32(0x7f0000 + guest::TPO_LIFETIME), 2.5f);
  EXPECT_EQ(get_u8(0x7f0000 + guest::TPO_LIFETIME_SET), 1u);
  run("TagFloat", {0, F(2.5f)});
  EXPECT_EQ(get_u32(guest::TPO_LIFETIME), 0u);
  // a handle that is no object the pool holds names none: nothing is written through it
  for (u32 word : {1u, 0xffffffffu, 0x7fffffffu, 0x7f0000u + 4}) {
    const u32 notify = get_u32(0x7f0004 + guest::TPO_NOTIFY);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::low_memory_kept([&] {
      run("TagTarget", {word, ref(1)});
      run("TagFloat", {word, F(7.0f)});
    })) << word;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is no object of the tagged pool"),
              std::string::npos);
    EXPECT_EQ(get_u32(0x7f0004 + guest::TPO_NOTIFY), notify) << word;
  }
  // the candidate switches of a controlled object, with the lock-on command they keep enabled
  const u32 bindings = obj(2) + 504;
  put_u32(bindings + 768, 1);
  put_words(bindings, {108, 0, 0, 0});
  run("LockA", {ref(2), 1});
  EXPECT_EQ(get_u8(obj(2) + 4446), 1u);
  EXPECT_EQ(get_u8(bindings + 12), 1u);
  run("LockB", {ref(2), 1});
  EXPECT_EQ(get_u8(obj(2) + 4445), 1u);
  run("LockA", {ref(2), 0});
  EXPECT_EQ(get_u8(obj(2) + 4446), 0u);
  EXPECT_EQ(get_u8(bindings + 12), 1u);  // the other switch still on
  run("LockB", {ref(2), 0});
  EXPECT_EQ(get_u8(bindings + 12), 0u);
  // the guarded one does nothing for an object that is not controlled
  put_u8(obj(0) + 4446, 0);
  run("LockA", {ref(0), 1});
  EXPECT_EQ(get_u8(obj(0) + 4446), 0u);
  ops.clear();
  run("Op60", {ref(1)});
  run("Op64", {ref(1)});
  EXPECT_EQ(ops_at(60).size() + ops_at(64).size(), 2u);
  // set-rotation and mode flags through the object's operations
  ops.clear();
  run("SetRot", {ref(1), F(0), F(0), F(0)});
  EXPECT_EQ(ops_at(12).size(), 1u);
  run("ModeFlags", {ref(1), 1, 1});
  EXPECT_EQ(ops_at(136)[0].a[0], 1u);
  EXPECT_EQ(get_u8(obj(1) + 492) & 0x80, 0x80);
  run("ModeFlags", {ref(3), 1, 0});
  EXPECT_EQ(get_u8(obj(3) + 422), 1u);
  // a view sphere test against the controller set's frustum: one plane x = 5 facing out
  constexpr u32 SET = 0x7f1000;
  put_u32(OBJSLOT_ENTRY0, SET);
  put_vec4(SET + 32 + 320, {1, 0, 0, -5});
  EXPECT_EQ(run1("InView", {F(0), F(0), F(0), F(1)}), 1u);
  EXPECT_EQ(run1("InView", {F(10), F(0), F(0), F(1)}), 0u);
  EXPECT_EQ(run1("InView", {F(5.5f), F(0), F(0), F(1)}), 1u);  // within the radius
}

// Task 23 is started for a large object only while it has neither a view-timeout task nor a
// task of kind 26.
TEST_F(ModuleK, Task23OnlyOnce) {
  make(1, LARGE);
  task_pool(2);
  const u32 other = tasks + TASK_BYTES;
  for (u16 kind : {u16(23), u16(26)}) {
    const u32 n = rec_task_alloc(ctx, 64);
    ASSERT_EQ(n, tasks);
    put_u16(n + TASK_KIND, kind);
    rec_task_attach(ctx, n, obj(1));
    run("Task23", {ref(1), F(1.5f), ref(2)});
    EXPECT_FALSE(in_use(other)) << kind;
    rec_task_detach(ctx, n);
  }
  run("Task23", {ref(2), F(1.5f), ref(2)});  // not a large object
  EXPECT_FALSE(in_use(tasks));
  run("Task23", {ref(1), F(1.5f), ref(2)});
  EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, obj(1)}}));
  EXPECT_EQ(get_u16(tasks + TASK_KIND), 23u);
}


// The log writers, the fixed call, the registry and world-item forwarders, the warp and the zone
// task: each one's own effect.
TEST_F(ModuleK, LogsFixedCallWarpAndZones) {
  constexpr u32 LOG_SLOTS = 0x3bdb50 + 64, LOG_CURRENT = 0x3bdb50 + 24;
  put_string(0x3726a8, "A%s|");
  put_string(0x3726b0, "B%s=%d|");
  put_string(0x3726b8, "C%s=%.2f|");
  put_string(0x3726d0, "D%s=%s|");
  put_string(0x3726e0, "E%s");
  put_string(0x7e8000, "thing");
  put_u32(obj(1) + 12, 0x7e8000);
  const u32 zone = string_id("Zone");
  run("Log2", {zone});
  run("LogInt", {zone, u32(-7)});
  run("LogFloat", {zone, F(2.5f)});
  run("LogObject", {zone, ref(1)});
  run("LogObject", {zone, none_ref()});
  EXPECT_EQ(get_string(LOG_SLOTS + 128 * get_u32(LOG_CURRENT)),
            "AZone|BZone=-7|CZone=2.50|DZone=thing|EZone");

  // the fixed function of the target gets the object as its one value
  put_string(0x3726f0, "OnHit");
  put_u32(img.base + HIT_ARGS + 4, 0x99);
  run("CallFixed", {0, ref(2)});
  EXPECT_EQ(get_u32(img.base + HIT_ARGS + 4), 0x99u);
  run("CallFixed", {ref(0), ref(2)});
  EXPECT_EQ(get_u32(img.base + HIT_ARGS + 4), ref(2));

  // word 456 by the registry's keys (key 9 is in no slot), the half-word 2024 of large objects
  constexpr u32 SLOTS = 0x3ac9b0;
  put_words(SLOTS, {5, obj(1), 0, 1});
  put_words(SLOTS + 16, {6, obj(3), 0, 1});
  run("W456Keys", {5, 11, 9, 12, 6, 13});
  EXPECT_EQ((std::vector<u32>{get_u32(obj(1) + LO_WORD456), get_u32(obj(3) + LO_WORD456)}),
            (std::vector<u32>{11, 13}));
  make(1, LARGE);
  put_u16(obj(1) + 2024, 0);
  put_u16(obj(2) + 2024, 0);
  run("Half2024", {ref(1), 0x12345});
  run("Half2024", {ref(2), 0x777});
  EXPECT_EQ(get_u16(obj(1) + 2024), 0x2345u);
  EXPECT_EQ(get_u16(obj(2) + 2024), 0u);

  // a world item is set through the object's operation unless the item is the "no item" text
  // or the world has no such item
  constexpr u32 WORLD = 0x7b8000;
  put_string(0x372708, "none");
  put_u32(WORLD_STATE + WS_DATA, WORLD);
  put_u32(WORLD + WD_ITEM_COUNT, 5);
  put_u32(WORLD + WD_ITEMS, WORLD + 0x100);
  put_u32(WORLD + 0x100 + 4 * 3, WORLD + 0x200);
  put_u32(WORLD + 0x100 + 4 * 4, WORLD + 0x300);
  put_string(WORLD + 0x200, "door");
  put_string(WORLD + 0x300, "none");
  make(2, SCRIPTABLE);
  ops.clear();
  run("WorldItem", {ref(2), 4});
  run("WorldItem", {ref(3), 3});  // not scriptable
  run("WorldItem", {ref(2), 5});  // past the world's five items: none
  EXPECT_TRUE(ops_at(44).empty());
  run("WorldItem", {ref(2), 3});
  ASSERT_EQ(ops_at(44).size(), 1u);
  EXPECT_EQ(ops_at(44)[0].object, obj(2));
  EXPECT_EQ(ops_at(44)[0].a[0], 3u);

  // a warp moves and refreshes; a large object restarts a state machine in state 22, and the
  // runner of a component whose state is of kind 14
  std::vector<std::pair<u32, f32>> moved;  // (object, z of the matrix it is given)
  on_call(FN_OPS + 52, [&](GuestContext& c) {
    moved.push_back({reg_u32(c, R_A0), get_f32(reg_u32(c, R_A1) + 56)});
  });
  ops.clear();
  run("Warp", {ref(3), F(1), F(2), F(3)});
  EXPECT_EQ(moved, (std::vector<std::pair<u32, f32>>{{obj(3), 3.0f}}));
  EXPECT_EQ(ops_at(12).size(), 1u);
  constexpr u32 MACHINE = 0x7ed000, STATE = 0x7ed100, DEF = 0x7ed200, FIRST = 0x7ed300;
  constexpr u32 FIRST2 = 0x7ed400;  // the component owner's first state
  constexpr u32 COMPONENT = 0x7ee000, COMP_STATE = 0x7ee200, OWNER_RECORD = 0x7ee300;
  constexpr u32 MODEL = 0x7ef000;
  put_u32(obj(1) + LO_RUNNER, MACHINE);  // the state machine: its table the stand-ins
  put_u32(MACHINE, OBJ_VTABLE);
  put_u32(MACHINE + LORUNNER_STATE, STATE);
  put_u32(STATE + LOSTATE_KIND, 22);
  put_u32(MACHINE + 4, DEF);  // its definition's first state
  put_u32(DEF + 16, DEF + 0x40);
  put_u32(DEF + 0x40, FIRST);
  put_u32(obj(1) + LO_COMPONENT, COMPONENT);  // the component in a state of kind 14
  put_u32(COMPONENT + LOC_STATE, COMP_STATE);
  put_u32(COMP_STATE + LOSTATE_KIND, 14);
  put_u32(COMPONENT + LOC_RUNNER_PART, OBJ_VTABLE);
  put_u32(COMPONENT + LOC_OWNER_RECORD, OWNER_RECORD);
  put_u32(OWNER_RECORD + LOC_OWNER_STATES, OWNER_RECORD + 0x40);
  put_u32(OWNER_RECORD + 0x40, FIRST2);
  put_u32(FIRST, 0xf1);
  put_u32(FIRST2, 0xf2);
  put_u32(obj(1) + LO_MODEL, MODEL);  // no partner
  ops.clear();
  messages.clear();  // the fixture's recorder of operation +32, the start here
  run("Warp", {ref(1), F(4), F(5), F(6)});
  EXPECT_EQ(moved.back(), (std::pair<u32, f32>{obj(1), 6.0f}));
  std::vector<std::pair<u32, u32>> restarts;  // (runner, first word of the first state)
  for (const auto& [object, words] : messages) restarts.push_back({object, words[0]});
  EXPECT_EQ(restarts, (std::vector<std::pair<u32, u32>>{{MACHINE, 0xf1},
                                                        {COMPONENT + LOC_RUNNER_PART, 0xf2}}));
  EXPECT_EQ(ops_at(16).size(), 2u);
  put_u32(STATE + LOSTATE_KIND, 21);
  put_u32(COMP_STATE + LOSTATE_KIND, 13);
  messages.clear();
  run("Warp", {ref(1), F(4), F(5), F(6)});
  EXPECT_TRUE(messages.empty());
  put_u32(obj(1) + LO_RUNNER, 0);
  // a controlled object's warp also clears its key ring and the other player's
  make(2, CONTROLLED);
  make(3, CONTROLLED);
  put_words(SLOTS, {0, obj(2), 0, 1});
  put_words(SLOTS + 16, {1, obj(3), 0, 1});
  for (u32 o : {obj(2), obj(3)}) {
    put_u32(o + 496, 0);
    for (u32 k = 0; k < 160; k += 4) put_u32(o + 4624 + k, 0x01020304);
    put_u32(o + 4620, 7);
  }
  run("Warp", {ref(2), F(1), F(2), F(3)});
  for (u32 o : {obj(2), obj(3)}) {
    EXPECT_EQ(s32(get_u32(o + 4620)), -1) << std::hex << o;
    EXPECT_EQ(get_u32(o + 4624), 0u);
    EXPECT_EQ(get_u8(o + 4624 + 4), 3u);
    EXPECT_EQ(get_u32(o + 4624 + 8 * 19), 0u);
  }

  // a zone task: a node from the pool, attached() to its owner, holding the centre and the texts
  task_pool(1);
  const u32 node =
      run1("ZoneCreate", {F(1), F(2), F(3), F(2), string_id("Zone"), string_id("Out"), ref(1)});
  ASSERT_EQ(node, tasks);
  ASSERT_EQ(attached().size(), 1u);
  EXPECT_EQ(attached()[0], (std::pair<u32, u32>{tasks, obj(1)}));
  EXPECT_EQ(get_f32(node + 32), 1.0f);
  EXPECT_EQ(get_f32(node + 40), 3.0f);
  EXPECT_EQ(get_f32(node + 48), 4.0f);
  EXPECT_EQ(get_string(get_u32(node + 52)), "Zone");
  EXPECT_EQ(get_string(get_u32(node + 56)), "Out");
}

// A zone whose owner's instance holds, for its object, a word that names no object in guest RAM
// starts no task: 0 is answered, nothing is read through the word.
TEST_F(ModuleK, AZoneOwnerThatNamesNoObjectStartsNoTask) {
  task_pool(1);
  for (u32 word : {2u, 0xbbbbbbbbu}) {
    SCOPED_TRACE(word);
    put_u32(img.instances[1] + SINST_NATIVE, word);
    testing::internal::CaptureStderr();
    u32 node = 1;
    EXPECT_TRUE(test::low_memory_kept([&] {
      node = run1("ZoneCreate",
                  {F(1), F(2), F(3), F(2), string_id("Zone"), string_id("Out"), ref(1)});
    }));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("names no object in guest RAM"),
              std::string::npos);
    EXPECT_EQ(node, 0u);
    EXPECT_TRUE(attached().empty());
    EXPECT_FALSE(in_use(tasks));
  }
}

// A script request (target, function name, mode, delay, flow) calls the target's function at
// once with the owner, or later through a script-call task from the pool.
TEST_F(ModuleK, RequestBecomesATask) {
  const u32 REQUEST = img.base + 0x100;  // a record of script memory
  put_words(REQUEST, {ref(2), string_id("OnHit"), 0, F(0), 0xffffffff});
  put_u32(img.base + HIT_ARGS + 4, 0x99);
  run("RequestTask", {REQUEST - img.base, ref(3)});
  EXPECT_EQ(get_u32(img.base + HIT_ARGS + 4), ref(3));
  task_pool(1);
  put_u32(REQUEST + 12, F(2));
  put_u32(img.base + HIT_ARGS + 4, 0x99);
  run("RequestTask", {REQUEST - img.base, ref(3)});
  EXPECT_EQ(get_u32(img.base + HIT_ARGS + 4), 0x99u);  // not yet
  ASSERT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, 0}}));
  EXPECT_EQ(get_u16(tasks + TASK_KIND), TASK_KIND_SCRIPT_CALL);
  EXPECT_EQ(get_string(get_u32(tasks + STASK_NAME)), "OnHit");
  EXPECT_EQ(get_u32(tasks + STASK_INSTANCE), img.instances[2]);
  EXPECT_EQ(get_u32(tasks + STASK_ARG), img.instances[3]);
  EXPECT_EQ(get_f32(tasks + TASK_DELAY), 2.0f);
  // a spent request makes no task
  rec_task_detach(ctx, tasks);
  put_u32(REQUEST + 8, 2);
  run("RequestTask", {REQUEST - img.base, ref(3)});
  EXPECT_FALSE(in_use(tasks));
}

}  // namespace module_k_test
}  // namespace natives_test
