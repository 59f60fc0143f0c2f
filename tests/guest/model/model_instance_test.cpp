#include "guest/model/model.h"
#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {
namespace model_instance_test {

constexpr u32 INIT = 0x212410;
constexpr u32 INST = 0x5f8000;
const test::Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class Instance : public ModelTest {
 protected:
  u32 init(u16 a, u16 b) {
    for (u32 i = 0; i < 320; i += 4) put_u32(INST + i, 0xcdcdcdcd);
    return call<u32>(INIT, INST, RECORD, a, b);
  }
};

TEST_F(Instance, InitialisationFromTheResource) {
  const Built b = plant(sample_desc());
  EXPECT_EQ(init(3, 2), INST);
  EXPECT_EQ(get_u32(INST + 136), RES);
  EXPECT_EQ(get_u32(INST + 140), 0u);
  EXPECT_EQ(get_u32(INST + 64), 4u);
  EXPECT_EQ(get_u16(INST + 68), 3u);
  EXPECT_EQ(get_u16(INST + 70), 2u);
  EXPECT_EQ(get_f32(INST + 84), 0.0f);
  EXPECT_EQ(get_f32(INST + 88), 1.0f);
  EXPECT_EQ(get_f32(INST + 92), 1.0f);
  for (u32 f : {48u, 160u, 176u}) EXPECT_EQ(get_vec4(INST + f), (test::Vec4{0, 0, 0, 0})) << f;
  for (u32 f : {192u, 196u, 200u, 208u, 32u, 292u, 300u, 304u, 312u})
    EXPECT_EQ(get_u32(INST + f), 0u) << f;
  EXPECT_EQ(get_u32(INST + 296), 0xffffffffu);
  EXPECT_EQ(get_u32(INST + 316), 0xffffffffu);
  EXPECT_EQ(get_u8(INST + 308), 0u);
  EXPECT_EQ(get_vec4(INST + 96), (test::Vec4{-1, -2, -3, 0}));
  EXPECT_EQ(get_vec4(INST + 112), (test::Vec4{1, 2, 3, 0}));
  // flags: bits 0, 3 and 5 cleared, bit 4 set, both feet off the ground (bits 1, 2 clear),
  // bits 6 and 7 as found
  EXPECT_EQ(get_u8(INST + 276), (0xcd & ~0x2f) | 0x10);
  // no owner, and the feet last at height 0, whatever the memory held
  for (u32 f : {36u, 144u, 148u}) EXPECT_EQ(get_u32(INST + f), 0u) << f;
  // not set: the boxes, which the bounds transform writes before any reads them
  for (u32 f : {0u, 16u}) EXPECT_EQ(get_u32(INST + f), 0xcdcdcdcdu) << f;

  // sockets: two 128-byte records, 64-byte aligned, both matrices of each at rest
  const u32 sockets = get_u32(INST + 128);
  EXPECT_NE(sockets, 0u);
  EXPECT_EQ(sockets % 64, 0u);
  for (u32 m = 0; m < 4; ++m) EXPECT_EQ(get_mat4(sockets + 64 * m), IDENTITY) << m;
  // counters: three words cleared, and nothing beyond them
  const u32 counters = get_u32(INST + 204);
  ASSERT_NE(counters, 0u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_u32(counters + 4 * i), 0u);
  EXPECT_EQ(get_u8(counters + 12), HEAP_PATTERN);
  // B + 1 bone matrices and 3 + 2 palette matrices, identity, 128-byte aligned
  const u32 bones = get_u32(INST + 72), palettes = get_u32(INST + 76);
  EXPECT_EQ(bones % 128, 0u);
  EXPECT_EQ(palettes % 128, 0u);
  for (u32 m = 0; m < 5; ++m) EXPECT_EQ(get_mat4(bones + 64 * m), IDENTITY) << m;
  for (u32 m = 0; m < 5; ++m) EXPECT_EQ(get_mat4(palettes + 64 * m), IDENTITY) << m;
  EXPECT_EQ(get_u32(INST + 80), palettes + 3 * 64);
  // the mixer, and channel 0 (bones 0, 1) as the primary channel
  const u32 mixer = get_u32(INST + 132);
  ASSERT_NE(mixer, 0u);
  EXPECT_EQ(get_u32(mixer + 12), INST);
  EXPECT_EQ(get_u8(INST + 280), 1u);
  const u32 slot0 = get_u32(mixer + 4);
  EXPECT_EQ(get_u32(INST + 284), get_u32(slot0 + 16));
  EXPECT_EQ(get_u32(INST + 288), get_u32(slot0 + 20));
  EXPECT_EQ(get_u8(INST + 281), 0u);
  EXPECT_EQ(get_u8(INST + 282), 1u);
  EXPECT_EQ(io_accesses(), 0u);
}

TEST_F(Instance, EdgeCasesOfTheAllocations) {
  struct Case {
    const char* name;
    std::function<void(Desc&)> change;
    u16 a, b;
    bool sockets, counters;
  } cases[] = {
      {"no sockets", [](Desc& s) { s.sockets.clear(); }, 1, 1, false, true},
      {"socket count 65536", [](Desc& s) { s.sockets.clear(), s.socket_count_word = 0x10000; }, 1,
       1, false, true},
      {"counter count 0", [](Desc& s) { s.counters = 0; }, 1, 1, true, false},
      {"no counter block", [](Desc& s) { s.counters.reset(); }, 1, 1, true, false},
      {"negative counter count", [](Desc& s) { s.counters = -2; }, 1, 1, true, false},
      {"no bones, no palettes",
       [](Desc& s) {
         s.bones = 0, s.parents.clear(), s.lists.clear(), s.sockets.clear();
         s.channels = {bones_set({0})};
       },
       0, 0, false, true},
  };
  for (const Case& k : cases) {
    Desc s = sample_desc();
    k.change(s);
    plant(s);
    init(k.a, k.b);
    EXPECT_EQ(get_u32(INST + 128) != 0, k.sockets) << k.name;
    EXPECT_EQ(get_u32(INST + 204) != 0, k.counters) << k.name;
    if (std::string(k.name) == "negative counter count") {  // nothing taken for the counters
      EXPECT_EQ(get_u32(INST + 132), get_u32(INST + 128) + 2 * 128) << "the mixer after the sockets";
    }
    const u32 bones = get_u32(INST + 64);
    for (u32 m = 0; m <= bones; ++m)
      EXPECT_EQ(get_mat4(get_u32(INST + 72) + 64 * m), IDENTITY) << k.name;
    EXPECT_EQ(get_u32(INST + 80), get_u32(INST + 76) + 64 * k.a) << k.name;
  }
}

TEST_F(Instance, PrimaryChannelIsTheFirstHoldingBoneZero) {
  struct Case {
    std::vector<Set> channels;
    u8 primary;
    u32 slot;  // whose layers are chosen
  } cases[] = {
      {{bones_set({0, 1}), bones_set({0, 2})}, 0x01, 0},
      {{bones_set({1}), bones_set({2}), bones_set({0, 3})}, 0x04, 2},
      {{bones_set({1}), bones_set({2, 3})}, 0x00, 0},
  };
  for (const Case& k : cases) {
    Desc s = sample_desc();
    s.channels = k.channels;
    plant(s);
    init(1, 1);
    EXPECT_EQ(get_u8(INST + 280), k.primary);
    const u32 mixer = get_u32(INST + 132);
    const u32 slot = get_u32(mixer + 4) + 32 * k.slot;
    const u32 la = k.primary ? get_u32(slot + 16) : 0, lb = k.primary ? get_u32(slot + 20) : 0;
    EXPECT_EQ(get_u32(INST + 284), la);
    EXPECT_EQ(get_u32(INST + 288), lb);
    EXPECT_EQ(get_u8(INST + 281), la ? get_u8(la + 4) : 0);
    EXPECT_EQ(get_u8(INST + 282), lb ? get_u8(lb + 4) : 0);
  }
  // a primary channel beyond 7 cannot be held in the byte: none is chosen
  Desc s = sample_desc();
  s.channels = std::vector<Set>(9, bones_set({1}));
  s.channels[8] = bones_set({0});
  plant(s);
  init(1, 1);
  EXPECT_EQ(get_u8(INST + 280), 0u);
  EXPECT_EQ(get_u32(INST + 284), 0u);
}

TEST_F(Instance, AMalformedResourceGivesAModelWithoutSkeleton) {
  Desc s = sample_desc();
  s.parents = {0, 2, 0, 0};  // bone 1 on a later bone
  plant(s);
  const std::string err = stderr_of([&] { init(2, 0); });
  EXPECT_NE(err.find("[model] animation resource"), std::string::npos);
  EXPECT_EQ(get_u32(INST + 136), 0u);
  EXPECT_EQ(get_u32(INST + 64), 0u);
  EXPECT_EQ(get_u32(INST + 128), 0u);
  EXPECT_EQ(get_u32(INST + 204), 0u);
  EXPECT_EQ(get_f32(INST + 96), 3.4028235e38f);  // no reference box
  const u32 mixer = get_u32(INST + 132);
  EXPECT_EQ(get_u32(mixer + 0), 0u);
  EXPECT_EQ(get_u32(mixer + 36), 0u);
  EXPECT_EQ(get_u8(INST + 280), 0u);
  EXPECT_EQ(get_mat4(get_u32(INST + 72)), IDENTITY);  // the one root matrix
  EXPECT_EQ(get_mat4(get_u32(INST + 76) + 64), IDENTITY);
  // an entry whose data pointer leads out of the block fails the same way
  Desc t = sample_desc();
  t.entries[1]->data_ptr = RAM_SIZE - 8;
  plant(t);
  stderr_of([&] { init(1, 0); });
  EXPECT_EQ(get_u32(INST + 136), 0u);
  EXPECT_EQ(io_accesses(), 0u);
}

// An animation holder that is no object the directory made holds no resource, however sound the
// resource its word names: the model has no skeleton, one line.
TEST_F(Instance, AHolderTheDirectoryDidNotMakeGivesNoResource) {
  plant(sample_desc());
  guest::res_object_forget(RECORD);
  const std::string err = stderr_of([&] { init(2, 0); });
  EXPECT_EQ(err, "[model] animation refused: 005f0000 is no resource object the directory made\n");
  EXPECT_EQ(get_u32(INST + 136), 0u);
  EXPECT_EQ(get_u32(INST + 64), 0u);
  EXPECT_EQ(get_u32(INST + 204), 0u);
}

TEST_F(Instance, AnExhaustedHeapWritesNothingThroughANullBlock) {
  plant(sample_desc());
  put_u32(HEAP_FREE_WORD, 0);  // every allocation fails
  put_u32(0, 0x12345678);
  init(2, 2);
  for (u32 f : {72u, 128u, 132u, 204u}) EXPECT_EQ(get_u32(INST + f), 0u) << f;
  EXPECT_EQ(get_u32(0), 0x12345678u);
  EXPECT_EQ(get_u8(INST + 280), 0u);
}

}  // namespace model_instance_test
}  // namespace model_test
