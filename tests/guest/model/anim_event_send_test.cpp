// Animation events of the model object and the name key they carry.
#include <gtest/gtest.h>

#include <string>

#include "tests/guest/model/model_object_fixture.h"

namespace model_test {
namespace anim_event_send_test {

// Stands in for the owner's message handler: each message an event entry sends is copied word by
// word into `sent`, so a test reads one vector per message and an empty `sent` means nothing went
// out.
class AnimEventSend : public ModelObjectTest {
 protected:
  static constexpr u32 POS = 0x5c4800;
  void SetUp() override {
    ModelObjectTest::SetUp();
    put_string(AEV_NAME, "A");
    // The kind indexes this table, which has eight entries: kinds 0 and 4 to 7 share one fill-in,
    // 1 and 2 have their own, and 3 fills nothing.
    put_jump_table(AEV_JUMP_TABLE, {AEV_FILL_P3, AEV_FILL_P5_USER, AEV_FILL_OVERRIDE, AEV_FILL_NONE,
                                    AEV_FILL_P3, AEV_FILL_P3, AEV_FILL_P3, AEV_FILL_P3});
    put_vec4(POS, {1, 2, 3, 4});
    put_u32(OBJ + MO_EVENT_USER_WORD, 0x77);
    on_call(OP_MESSAGE, [this](GuestContext& c) {
      EXPECT_EQ(reg_u32(c, R_A0), OWNER);
      std::vector<u32> words;
      for (u32 i = 0; i < AEV_BYTES; i += 4) words.push_back(get_u32(reg_u32(c, R_A1) + i));
      sent.push_back(words);
    });
  }
  // Sends kind with p1..p5 = 11..15 and w0, w1 = 16, 17 in the caller's argument words; the
  // memory below the stack holds a pattern, so words the kind does not fill are seen.
  void send(u32 kind, u32 entry = 0x234740, u32 self = OBJ) {
    const u32 sp = reg_u32(ctx, R_SP);
    // Repeated before every send, since an earlier send leaves its own words there and they would
    // pass for filled ones.
    for (u32 i = 4; i <= 0x400; i += 4) put_u32(sp - i, 0xaaaaaaaa);
    // The call below uses up eight integer arguments, so w0 and w1 go on the stack as 64-bit
    // slots.
    put_u64(sp, 16);
    put_u64(sp + 8, 17);
    call<void>(entry, self, 11u, 12u, kind, 13u, 14u, POS, 15u);
  }
  std::vector<std::vector<u32>> sent;
};

TEST_F(AnimEventSend, TheKindChoosesTheFillIn) {
  constexpr u32 P = 0xaaaaaaaa;
  // Kind 2 takes p5 and w0 (15, 16) while override A is 0, and the override pair (0x55, 0x66) once
  // A is nonzero. B is 0x66 in every case, so B alone must not switch it.
  const struct {
    u32 kind, override_a;
    std::array<u32, 4> words;
  } cases[] = {
      {0, 0, {13, P, P, P}},      {1, 0, {15, 16, 0x77, 17}}, {2, 0, {15, 16, 0x77, P}},
      {2, 0x55, {0x55, 0x66, 0x77, P}}, {3, 0, {P, P, P, P}},
  };
  for (const auto& k : cases) {
    sent.clear();
    put_u32(OBJ + MO_EVENT_OVERRIDE_A, k.override_a);
    put_u32(OBJ + MO_EVENT_OVERRIDE_B, 0x66);
    send(k.kind);
    ASSERT_EQ(sent.size(), 1u) << k.kind;
    const std::vector<u32>& w = sent[0];
    EXPECT_EQ(w[0], AEV_TABLE);
    EXPECT_EQ(w[1], (80u << 16) | 2u);
    EXPECT_EQ(w[2], 65u);  // the name key of "A"
    EXPECT_EQ(w[3], AEV_NAME);
    for (u32 i = 4; i < 8; ++i) EXPECT_EQ(w[i], 0u);
    EXPECT_EQ(w[8], 11u);
    EXPECT_EQ(w[9], 12u);
    EXPECT_EQ(w[10], k.kind);
    EXPECT_EQ(w[11], 14u);
    EXPECT_EQ(f32_from_bits(w[12]), 1.0f);
    EXPECT_EQ(f32_from_bits(w[15]), 4.0f);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(w[16 + i], k.words[i]) << k.kind << " word " << i;
  }
}

TEST_F(AnimEventSend, LargeKindsAndOwnerlessObjectsSendNothing) {
  send(8);
  // As a signed number this is -1 and would slip under an upper limit of 8, so the kind has to be
  // compared unsigned.
  send(0xffffffff);
  put_u32(OBJ + MO_OWNER, 0);
  send(0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(AnimEventSend, TheInterfaceEntryActsForTheWholeObject) {
  // The self argument points inside the object, so the entry must step back to OBJ before it reads
  // the owner and user word, and must still pass the stack arguments on.
  send(1, 0x2365e0, OBJ + MO_EVENT_IFACE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][18], 0x77u);  // the object's user word
  EXPECT_EQ(sent[0][17], 16u);
}

TEST_F(AnimEventSend, NameKeyHashes) {
  constexpr u32 REC = 0x5c4900, TEXT = 0x5c4980;
  const struct {
    std::string text;
    u32 hash;
  } cases[] = {{"", 0},           {"A", 65},           {"AB", 391},  {"abc", 5346},
               {"\xe9", 0xffffffe9u}, {"a\xe9", 268}};
  // Each step is h = h + c + (h << (c & 7)) with c sign-extended. For "AB": 65, then 65 + 66 + (65
  // << 2) = 391. For "a\xe9": 97 - 23 + (97 << 1) = 268.
  for (const auto& k : cases) {
    put_words(REC, {0x11, 0x22, 0, 0});
    put_string(TEXT, k.text);
    call<void>(0x2365f0, REC, TEXT);
    EXPECT_EQ(get_u32(REC + NAMEKEY_HASH), k.hash) << k.text;
    EXPECT_EQ(get_u32(REC + NAMEKEY_TEXT), TEXT);
    EXPECT_EQ(get_u32(REC), 0x11u);
    EXPECT_EQ(get_u32(REC + 4), 0x22u);
  }
  // No text at all: the empty text's hash, its byte at address 0 never read.
  put_words(REC, {0x11, 0x22, 5, 6});
  call<void>(0x2365f0, REC, 0u);
  EXPECT_EQ(get_u32(REC + NAMEKEY_HASH), 0u);
  EXPECT_EQ(get_u32(REC + NAMEKEY_TEXT), 0u);
  // A long name wraps without error.
  put_string(TEXT, std::string(200, 'z'));
  call<void>(0x2365f0, REC, TEXT);
  u32 h = 0;
  for (int i = 0; i < 200; ++i) h = h + u32('z') + (h << ('z' & 7));
  EXPECT_EQ(get_u32(REC + NAMEKEY_HASH), h);
}

// A nonzero text pointer wins whatever the code is. Without one the code picks a built-in name,
// and codes 11 and 0xffff give 0.
TEST_F(AnimEventSend, RecordNameFallsBackOnTheCode) {
  constexpr u32 REC = 0x5c4900;
  const struct {
    u16 code;
    u32 text, name;
  } cases[] = {{7, 0, 0x382610}, {0, 0, 0x3825d0}, {10, 0, 0x382640}, {11, 0, 0},
               {0xffff, 0, 0},   {11, 0x5c4980, 0x5c4980}};
  for (const auto& k : cases) {
    put_u16(REC + EVREC_CODE, k.code);
    put_u32(REC + NAMEKEY_TEXT, k.text);
    EXPECT_EQ(guest::name_key_record_name(ctx, REC), k.name) << k.code;
  }
}

}  // namespace anim_event_send_test
}  // namespace model_test
