// The list-1 record loaders: track keys and modes, walks, turns, animations and the start pose;
// the animation resource, named part, switches, component flags, palette, sound and message
// records.
#include <algorithm>
#include <cstdio>

#include "guest/model_draw/model_draw.h"
#include "runtime/host/diag.h"
#include "tests/guest/model_draw/anim_builder.h"
#include "tests/guest/sequencer/list1_fixture.h"

namespace seq_test {
namespace list1_records_test {

using namespace guest;
using namespace list1_fixture;

constexpr u32 K = REC + 0x40;  // keys of records built with keyed()

class ListOneRecords : public ListOneUpdate {
 protected:
  // A record of `head` words (after its header) followed by vector (32-byte) or rotation
  // (40-byte) keys (duration 0, value).
  u32 keyed(u32 entry, std::initializer_list<u32> head, const std::vector<Vec4>& keys,
            u32 key_bytes = SEQKEY_VEC_BYTES) {
    u32 at = put_record(REC, 99, head);
    for (const Vec4& v : keys) {
      put_words(at, {1, 0});
      for (u32 j = 0; j < 4; ++j) put_f32(at + 8 + 4 * j, v[j]);
      at += key_bytes;
    }
    put_u16(REC, u16(at - REC));
    put_u32(s + SEQSLOT_RECORD, REC);
    call<void>(entry, s, REC, 99u);
    return REC;
  }
  // The name "yard" as four words of a 16-byte field.
  static constexpr u32 YARD[4] = {0x64726179, 0, 0, 0};
};

TEST_F(ListOneRecords, PositionTrackPicksItsWorldItemAndPlacesTheObject) {
  world_items["yard"] = 4;
  put_u32(PARENT + GOBJ_PROPERTY, 12);
  const struct {
    u32 parent, place_mode;
    s32 item;
  } cases[] = {{PARENT, 2, 12}, {0, 0, 4}, {0, 2, 9}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.item);
    calls.clear();
    put_vec4(OBJ + GOBJ_POSITION, {0, 0, 0, 1});
    put_u32(s + SEQSLOT_PARENT, k.parent);
    put_u32(s + SEQSLOT_PLACE_MODE, k.place_mode);
    put_u32(s + SEQSLOT_PLACE_ITEM, 9);
    keyed(0x1dd0a0, {7, YARD[0], 0, 0, 0, 2, 2}, {{4, 5, 6, 0}, {7, 8, 9, 0}});
    EXPECT_EQ(s32(get_u32(m + SEQL1_ITEM)), k.item);  // the record's named item, "yard" = 4
    EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY).at(0).a[1], u32(k.item));
    EXPECT_EQ(mode(SEQL1F_MODE_A), 2u);
    EXPECT_EQ(get_u32(m + SEQL1_TRACK_A + SEQTRK_NEXT), REC + 32);
    // Placed at the first key, with the notice (the object's refresh).
    EXPECT_EQ(position(), (Vec4{4, 5, 6, 0}));
    EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);
  }
  // No keys: the mode and the item, but the object stays; kind 6 reserves a curve buffer.
  calls.clear();
  put_vec4(OBJ + GOBJ_POSITION, {0, 0, 0, 1});
  const u32 before = get_u32(s + SEQSLOT_ARENA_BYTES);
  keyed(0x1dd0a0, {7, YARD[0], 0, 0, 0, 6, 0}, {});
  EXPECT_EQ(position(), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 0u);
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_SET_PROPERTY), 1u);
  EXPECT_NE(get_u32(m + SEQL1_TRACK_A + SEQTRK_SPLINE), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_ARENA_BYTES) - before, SEQSPL_BYTES);
  // An id naming no member does nothing.
  calls.clear();
  keyed(0x1dd0a0, {99, YARD[0], 0, 0, 0, 2, 1}, {{1, 1, 1, 0}});
  EXPECT_TRUE(calls.empty());
}

TEST_F(ListOneRecords, RotationWalkAndTurnRecordsSetTheirModes) {
  keyed(0x1dd240, {7, 2, 1}, {{0, 0, 0.6f, 0.8f}}, SEQKEY_ROT_BYTES);
  EXPECT_EQ(mode(SEQL1F_MODE_B), 2u);
  EXPECT_EQ(mover_vec(SEQMOV_CURRENT), (Vec4{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);  // turned with the notice
  // The walk: its flags, speed and word, track A held to its keys, rotation mode idle.
  keyed(0x1dd320, {7, 3, 0, f32_bits(1.5f), 0x55, 1}, {{4, 5, 6, 0}});
  const u32 f = get_u32(m + SEQL1_FLAGS);
  EXPECT_NE(f & SEQL1F_WALK_ANIM, 0u);
  EXPECT_EQ(f & SEQL1F_WALK_FLAG, 0u);
  EXPECT_EQ(get_f32(m + SEQL1_WEIGHT), 1.5f);
  EXPECT_EQ(get_u32(m + SEQL1_WORD8), 0x55u);
  EXPECT_EQ(s16(get_u16(m + SEQL1_TRACK_A + SEQTRK_KIND)), SEQ_INTERP_HOLD);
  EXPECT_EQ(mode(SEQL1F_MODE_A), 3u);
  EXPECT_EQ(mode(SEQL1F_MODE_B), 1u);
  EXPECT_EQ(get_u32(m + SEQL1_TRACK_A + SEQTRK_SPLINE), 0u);
  keyed(0x1dd420, {7, 1}, {{0, 0, 0, 1}}, SEQKEY_ROT_BYTES);
  EXPECT_EQ(mode(SEQL1F_MODE_B), 3u);
  EXPECT_EQ(s16(get_u16(m + SEQL1_TRACK_B + SEQTRK_KIND)), SEQ_INTERP_HOLD);
}

TEST_F(ListOneRecords, TargetComponentAndScalarTracks) {
  keyed(0x1dde70, {7, f32_bits(0.5f), f32_bits(0.25f), 2, 1}, {{1, 2, 3, 0}});
  EXPECT_EQ(mode(SEQL1F_MODE_C), 2u);
  EXPECT_EQ(get_f32(m + SEQL1_FADE_IN), 0.5f);
  EXPECT_EQ(get_f32(m + SEQL1_FADE_OUT), 0.25f);
  EXPECT_EQ(get_u32(m + SEQL1_TRACK_C + SEQTRK_NEXT), REC + 24);
  keyed(0x1de180, {7, 2, 1}, {{1, 2, 3, 0}});
  EXPECT_EQ(mode(SEQL1F_MODE_D), 2u);
  EXPECT_EQ(get_u32(m + SEQL1_TRACK_D + SEQTRK_NEXT), REC + 16);
  // The scalar track keeps its kind; a kind-6 record still reserves the curve buffer.
  put_u16(m + SEQL1_TRACK_E + SEQTRK_KIND, 3);
  keyed(0x1de270, {7, 6, 1, 0, f32_bits(0), f32_bits(0.5f)}, {});
  EXPECT_EQ(mode(SEQL1F_MODE_E), 2u);
  EXPECT_EQ(get_u16(m + SEQL1_TRACK_E + SEQTRK_KIND), 3u);
  EXPECT_EQ(get_u32(m + SEQL1_TRACK_E + SEQTRK_NEXT), REC + 16);
  EXPECT_NE(get_u32(m + SEQL1_TRACK_E + SEQTRK_SPLINE), 0u);
}

TEST_F(ListOneRecords, PlayAnimationEndsTrackModes) {
  modes(2, 2, 1, 1, 1);
  put_vec4(m + SEQL1_TRACK_A + SEQTRK_OUT, {1, 2, 3, 0});
  put_u32(m + SEQL1_TRACK_A + SEQTRK_NEXT, 0);
  put_vec4(m + SEQL1_TRACK_B + SEQTRK_OUT, {0, 0, 0.6f, 0.8f});
  put_vec4(OBJ + GOBJ_POSITION, {0, 0, 0, 1});
  put_u8(m + SEQL1_MOTION + SEQMOV_WALKING, 1);
  load(0x1dd490, {7, 6, 0x61, f32_bits(0.75f), 0x62, 0x63, 1, 5});
  // The animation stops the walk (its start on the model has no entry of its own here); the
  // tracks' last pose is set without the notice.
  EXPECT_EQ(mover_byte(SEQMOV_WALKING), 0);
  EXPECT_EQ(position(), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(mover_vec(SEQMOV_CURRENT), (Vec4{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 0u);
  EXPECT_EQ(mode(SEQL1F_MODE_A), 1u);
  EXPECT_EQ(mode(SEQL1F_MODE_B), 1u);
  // Walks are not ended; a member that is not live still has its tracks ended.
  calls.clear();
  put_u32(m + SEQL1_FLAGS, 3u << 6 | 2u << 9);
  put_u8(m + SEQL1_MOTION + SEQMOV_WALKING, 1);
  load(0x1dd490, {7, 6, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(mover_byte(SEQMOV_WALKING), 1);
  EXPECT_EQ(mode(SEQL1F_MODE_A), 3u);
  EXPECT_EQ(mode(SEQL1F_MODE_B), 1u);
}

TEST_F(ListOneRecords, StartPoseIsStoredForLiveMembers) {
  put_record(REC, 99, {7, f32_bits(1), f32_bits(2), f32_bits(3), 0, 0, f32_bits(0.6f),
                       f32_bits(0.8f), 0xfffe, 0x71, 0x72});
  put_string(REC + 48, "nowhere");  // no such item: 0
  put_u32(s + SEQSLOT_RECORD, REC);
  put_u16(m + SEQL1_START_ITEM, 0x55);
  call<void>(0x1dea30, s, REC, 99u);
  EXPECT_EQ(get_u8(m + SEQL1_START_POSE), 1u);
  EXPECT_EQ(get_vec4(m + SEQL1_START_POS), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(m + SEQL1_START_ROT), (Vec4{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(get_u16(m + SEQL1_START_ITEM), 0u);
  EXPECT_EQ(s16(get_u16(m + SEQL1_START_ANIM)), -2);
  EXPECT_EQ(get_u32(m + SEQL1_START_WORD1), 0x71u);
  EXPECT_EQ(get_u32(m + SEQL1_START_WORD2), 0x72u);
  put_u8(m + SEQL1_START_POSE, 0);
  put_u32(m + SEQL1_FLAGS, 0);
  call<void>(0x1dea30, s, REC, 99u);
  EXPECT_EQ(get_u8(m + SEQL1_START_POSE), 0u);
}

TEST_F(ListOneRecords, AnimationResourceIsBoundOnlyWhenValid) {
  constexpr u32 INSTANCE = 0x65c000, RES_OFFSET = 0x4000;
  put_u32(MODEL + MO_INSTANCE, INSTANCE);
  const u32 scene_block = get_u32(s + SEQSLOT_SCENE);
  put_string(scene_block + RES_OFFSET, "none");
  load(0x1dd010, {7, RES_OFFSET});
  EXPECT_EQ(get_u32(m + SEQL1_WORD40), 0u);
  EXPECT_EQ(get_u32(INSTANCE + MINST_RESOURCE2), 0u);
  model_test::Desc d;
  d.entries.push_back(model_test::Entry{});
  const model_test::Built res = model_test::build(d, scene_block + RES_OFFSET);
  put_bytes(res.base, res.bytes);
  load(0x1dd010, {7, RES_OFFSET});
  EXPECT_EQ(get_u32(m + SEQL1_WORD40), res.base);
  EXPECT_EQ(get_u32(INSTANCE + MINST_RESOURCE2), res.base);
}

TEST_F(ListOneRecords, PartSwitchPaletteAndManagerRecords) {
  const u32 scene_block = get_u32(s + SEQSLOT_SCENE);
  put_string(scene_block + 0x300, "zzzz");  // matches no part prefix: the model is unchanged
  load(0x1dd670, {7, 0x300});
  EXPECT_NE(get_u32(m + SEQL1_FLAGS) & SEQL1F_PART, 0u);
  // The request is the part's record as the directory makes one: the part's taker reads its
  // block (one of a known tag, on a model of no bound mesh, is refused by its mesh).
  put_string(guest::NAMED_PART_TAG_2, "PRT2");  // the game's two part prefixes
  put_string(guest::NAMED_PART_TAG_3, "PRT3");
  put_string(scene_block + 0x300, "PRT2");
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  load(0x1dd670, {7, 0x300});
  char line[128];
  std::snprintf(line, sizeof line,
                "[model] named part at %08x refused: its mesh's elements lie outside the mesh\n",
                scene_block + 0x300);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  load(0x1dde10, {7, 5});
  EXPECT_EQ(calls_to(MODEL_FN + 108).at(0).a[1], 1u);
  put_u8(MODEL + MO_FLAGS, MOF_ALT_LAYER);
  load(0x1ddf80, {7, 0});
  EXPECT_EQ(get_u8(MODEL + MO_FLAGS) & MOF_ALT_LAYER, 0u);
  load(0x1de120, {7, f32_bits(3.0f), f32_bits(0.5f)});
  EXPECT_EQ(get_f32(MODEL + MO_PAL_DURATION), 3.0f);
  EXPECT_EQ(get_f32(MODEL + MO_PAL_CYCLE_PERIOD), 2.0f);
  // The manager hears of objects that existed before the scene only.
  load(0x1de8a0, {7, 1});
  EXPECT_TRUE(manager_calls(128).empty());
  put_u32(m + SEQL1_FOUND, OBJ);
  load(0x1de8a0, {7, 1});
  EXPECT_EQ(manager_calls(128).at(0).a[1], OBJ);
  EXPECT_EQ(manager_calls(128).at(0).a[2], 1u);
  // Without a model the model records do nothing.
  calls.clear();
  put_u32(m + SEQL1_MODEL, 0);
  load(0x1dde10, {7, 1});
  load(0x1dd670, {7, 0x300});
  EXPECT_EQ(count(MODEL_FN + 108), 0u);
}

TEST_F(ListOneRecords, ComponentFlagsReachTheirObjects) {
  constexpr u32 ATT = 0x659000, ATT_COMP = 0x659800, WORLD_OBJ = 0x65a000;
  game_object(ATT);
  component(ATT, ATT_COMP);
  put_words(m + SEQL1_ATTACH, {1, ATT, 0, 2, WORLD_OBJ, 0, 3, m, 0});
  const struct {
    u32 entry, flag;
    std::vector<u32> components;
  } cases[] = {
      {0x1ddfe0, COMP2_B68, {COMP}},
      {0x1de3c0, COMP2_B69, {COMP}},
      {0x1de050, COMP2_B69, {COMP, ATT_COMP}},  // attached objects only
      {0x1de350, COMP2_B71, {COMP}},            // the model's object
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.entry);
    for (u32 c : {COMP, ATT_COMP}) put_u8(c + k.flag, 0);
    load(k.entry, {7, 9});
    for (u32 c : {COMP, ATT_COMP}) {
      const bool set = std::count(k.components.begin(), k.components.end(), c) != 0;
      EXPECT_EQ(get_u8(c + k.flag), set ? 1 : 0) << std::hex << c;
    }
  }
}

TEST_F(ListOneRecords, SoundPlaysAtTheObject) {
  put_vec4(OBJ + GOBJ_POSITION, {3, 4, 5, 1});
  ready_bank(5, {{.id = 6, .kind = sound_test::K_PLAIN, .flags = SEF_POSITIONAL}});  // game data
  for (auto words : {std::initializer_list<u32>{7, 0, 5}, {7, 5, 0}}) load(0x1ddd50, words);
  EXPECT_TRUE(playing().empty());
  load(0x1ddd50, {7, 5, 6});
  ASSERT_EQ(playing(), (std::vector<std::pair<u32, u32>>{{5, 6}}));
  // A positioned sound at the object, at the event's own levels.
  const u32 inst = sound_instance_at(sound_test::M, 0);
  EXPECT_EQ(get_vec4(inst + SI_POSITION), (Vec4{3, 4, 5, 1}));
  EXPECT_NE(get_u8(inst + SI_FLAGS) & SIF_POSITIONAL, 0);
  EXPECT_EQ(get_f32(inst + SI_EVENT_VOLUME_L), 0.0f);
  put_u32(m + SEQL1_FLAGS, 0);
  load(0x1ddd50, {7, 5, 6});
  EXPECT_EQ(playing().size(), 1u);
}

TEST_F(ListOneRecords, MessagesCarryTheRecordsPayload) {
  put_string(0x381148, "SeqMsg");
  put_u32(MODEL + MO_CURRENT_ANIM, 11);
  struct Seen {
    std::vector<u32> head;
    u16 code, length;
    std::vector<u8> payload;
  };
  std::vector<Seen> seen;
  record(OBJ_FN + GOBJ_SLOT_MESSAGE, [&](GuestContext& c) {
    const u32 msg = reg_u32(c, R_A1);
    Seen k;
    for (u32 i = 0; i < 44; i += 4) k.head.push_back(get_u32(msg + i));
    const u32 block = get_u32(msg + 40);
    k.code = get_u16(block);
    k.length = get_u16(block + 2);
    for (u32 i = 0; i < k.length; ++i) k.payload.push_back(get_u8(block + 4 + i));
    seen.push_back(k);
  });
  const struct {
    u32 payload_bytes, delivered;
  } cases[] = {{0, 0}, {8, 8}, {28, 28}, {40, 28}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.payload_bytes);
    seen.clear();
    put_record(REC, 99, {7, 3, 0x12345});
    for (u32 i = 0; i < 40; ++i) put_u8(REC + 16 + i, u8(0xa0 + i));
    put_u16(REC, u16(16 + k.payload_bytes));
    put_u32(s + SEQSLOT_RECORD, REC);
    call<void>(0x1de910, s, REC, 99u);
    ASSERT_EQ(seen.size(), 1u);
    const Seen& g = seen[0];
    EXPECT_EQ(g.head[0], 0x395130u);
    EXPECT_EQ(g.head[1], 10u | 44u << 16);
    EXPECT_EQ(g.head[3], 0x381148u);
    EXPECT_EQ(g.head[8], 11u);
    EXPECT_EQ(s32(g.head[9]), -1);  // no animation resource names the list
    EXPECT_EQ(g.code, 0x2345u);
    EXPECT_EQ(g.length, k.delivered);
    for (u32 i = 0; i < k.delivered; ++i) EXPECT_EQ(g.payload[i], u8(0xa0 + i));
  }
  // The hash is the name key's.
  name_key_init(ctx, SCRATCH, 0x381148);
  EXPECT_EQ(seen[0].head[2], get_u32(SCRATCH + 8));
}

TEST_F(ListOneRecords, LookupEntriesAndTheModelFlagQuery) {
  for (u32 entry : {0x1dddf0u, 0x1dde00u, 0x1de110u}) {
    put_record(REC, 99, {7});
    put_u32(s + SEQSLOT_RECORD, REC);
    EXPECT_EQ(call<u32>(entry, s, REC, 99u), m);
    put_u32(REC + 4, 99);
    EXPECT_EQ(call<u32>(entry, s, REC, 99u), 0u);
  }
  put_u8(MODEL + MO_FLAGS, MOF_ANIMATING);
  EXPECT_EQ(call<u32>(0x1dcff0, MODEL), 1u);
  put_u8(MODEL + MO_FLAGS, u8(~MOF_ANIMATING));
  EXPECT_EQ(call<u32>(0x1dcff0, MODEL), 0u);
}

}  // namespace list1_records_test
}  // namespace seq_test
