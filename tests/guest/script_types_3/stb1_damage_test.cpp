#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_3/props_fixture.h"

namespace props_test {
namespace damage_test {

constexpr u32 KEY = 0x720000, KEY2 = 0x720100;

class Damage : public PropTest {
 protected:
  void SetUp() override {
    PropTest::SetUp();
    definition();
    keyed(7, 42, {});
    prop();
    stb1_init(ctx, OBJ, 7, 42, 0);
    health(OBJ, 20, 20);
  }
  u32 hit(u32 source, u32 key, s32 amount, u32 attack = 0, u32 types = 0) {
    return call<u32>(0x191c40, OBJ, source, key, u32(amount), attack, 0u, types);
  }
  void advance(f32 dt) { call<void>(0x191360, OBJ, dt); }
  u32 destroyed() const { return u32(ops_at(STB1_OP_DESTROYED).size()); }
  void attack(f32 factor, u32 flags = 0, u32 types = 0) {
    put_f32(ATTACK + ATTACK_FACTOR, factor);
    put_u32(ATTACK + ATTACK_FLAGS, flags);
    put_u32(ATTACK + ATTACK_TYPES, types);
  }
};

// The same key within 1.0 s of the hit memory's clock is refused; later it counts again.
TEST_F(Damage, TheSameKeyCountsOncePerSecond) {
  advance(2.0f);  // past the first second, when the empty slots still count as fresh hits
  EXPECT_EQ(hit(0, KEY, 3), 1u);
  EXPECT_EQ(current(OBJ), 17);
  EXPECT_EQ(hit(0, KEY, 3), 0u);
  EXPECT_EQ(hit(0, KEY2, 3), 1u);  // another key is not held back
  advance(0.5f);
  EXPECT_EQ(hit(0, KEY, 3), 0u);
  advance(0.75f);
  EXPECT_EQ(hit(0, KEY, 3), 1u);
  EXPECT_EQ(current(OBJ), 11);
  EXPECT_EQ(global(G_DAMAGED), 3u);
  EXPECT_EQ(global(G_DAMAGED + 4), 11u);
}

// A hit refused after it was recorded still holds its key back.
TEST_F(Damage, ARefusedHitIsStillRecorded) {
  put_u32(DEF + SDEF_ATTACK_MASK, 0x4);
  attack(1.0f, 0x1);
  EXPECT_EQ(hit(0, KEY, 5, ATTACK), 0u);
  EXPECT_EQ(current(OBJ), 20);
  put_u32(DEF + SDEF_ATTACK_MASK, 0);
  EXPECT_EQ(hit(0, KEY, 5, ATTACK), 0u);  // the key was recorded by the refused hit
  put_u8(OBJ + STB1_REQUIRE_ACTIVE, 1);   // no registry: no source is active
  EXPECT_EQ(hit(0, KEY2, 5), 0u);
  EXPECT_EQ(current(OBJ), 20);
}

// The worked example: health 5, amount 10: the script hears -5, the health becomes 0 and the
// destroyed operation gets the amount 10.0; the event log gets the pair and the hit.
TEST_F(Damage, AHitBeyondTheHealthReportsTheNegativeValueThenDestroys) {
  put_u8(OBJ + STB1_BREAKABLE, 1);
  put_u32(OBJ + STB1_CURRENT, 5);
  EXPECT_EQ(hit(0, KEY, 10), 1u);
  EXPECT_EQ(s32(global(G_DAMAGED + 4)), -5);
  EXPECT_EQ(current(OBJ), 0);
  ASSERT_EQ(destroyed(), 1u);
  EXPECT_EQ(ops_at(STB1_OP_DESTROYED)[0].f[0], 10.0f);
  const u32 zero = ops_at(STB1_OP_DESTROYED)[0].a[0];
  for (u32 w = 0; w < 16; w += 4) EXPECT_EQ(get_u32(zero + w), 0u);
  // at 0 health later hits are recorded but change nothing
  EXPECT_EQ(hit(0, KEY2, 10), 1u);
  EXPECT_EQ(destroyed(), 1u);
  EXPECT_EQ(global(G_DAMAGED), 1u);
}

struct FactorCase {
  const char* what;
  f32 factor;
  s32 amount, health_after;
};

TEST_F(Damage, TheAttackFactorScalesTheAmountAsAnInteger) {
  const FactorCase cases[] = {{"zero factor", 0.0f, 7, 20},
                              {"factor 2.9 truncates to 2", 2.9f, 3, 14},
                              {"negative amount heals without a cap", 1.0f, -5, 25},
                              {"huge factor saturates and destroys", 1e30f, 1, 0}};
  for (const FactorCase& k : cases) {
    health(OBJ, 20, 20);
    slot8_reset(ctx, OBJ + STB1_HITS);
    attack(k.factor);
    EXPECT_EQ(hit(0, KEY, k.amount, ATTACK), 1u) << k.what;
    EXPECT_EQ(current(OBJ), k.health_after) << k.what;
  }
}

TEST_F(Damage, InvulnerableAndSelfRestoringObjectsKeepTheirHealth) {
  const u32 source = large_source();
  attack(1.0f, 0, 0);
  put_u8(OBJ + STB1_INVULNERABLE, 1);
  EXPECT_EQ(hit(source, KEY, 50, ATTACK), 1u);
  EXPECT_EQ(current(OBJ), 20);
  EXPECT_EQ(destroyed(), 0u);
  EXPECT_EQ(global(G_DAMAGED), 0u);
  EXPECT_EQ(global(G_HIT_OTHER), 1u);  // the source still hears of the hit
  EXPECT_EQ(global(G_HIT_OTHER + 8), self_ref());

  put_u8(OBJ + STB1_INVULNERABLE, 0);
  put_u8(OBJ + STB1_RESTORE_HEALTH, 1);
  EXPECT_EQ(hit(source, KEY2, 50, ATTACK), 1u);
  EXPECT_EQ(current(OBJ), 20);
  EXPECT_EQ(global(G_DAMAGED + 4), 20u);
  EXPECT_EQ(destroyed(), 0u);
}

// Source bits by registry slot and definition value, then the damage-type mask.
TEST_F(Damage, VulnerabilitySettingsFilterSourcesAndDamageTypes) {
  const u32 a = large_source(SRC), b = large_source(OTHER);
  side(a, 1);
  side(b, 2);
  put_u8(OBJ + STB1_SOURCES, 0x4);  // only large objects with value 2 or more
  EXPECT_EQ(call<u32>(0x191af0, OBJ, a, KEY, 0u, 0u), 0u);
  EXPECT_EQ(call<u32>(0x191af0, OBJ, b, KEY, 0u, 0u), 1u);
  EXPECT_EQ(call<u32>(0x191af0, OBJ, 0u, KEY, 0u, 0u), 1u);  // no source passes
  put_u32(OBJ + STB1_TYPE_MASK, 0x10);
  attack(1.0f, 0, 0x3);
  EXPECT_EQ(call<u32>(0x191af0, OBJ, 0u, KEY, ATTACK, 0x3u), 0u);
  EXPECT_EQ(call<u32>(0x191af0, OBJ, 0u, KEY, ATTACK, 0x13u), 1u);
  attack(1.0f, 0, 0);  // a record without type bits is not tested
  EXPECT_EQ(call<u32>(0x191af0, OBJ, 0u, KEY, ATTACK, 0x3u), 1u);
}

struct KindCase {
  u16 kind;
  std::vector<u32> words;  // from +32
  s32 health_after;        // from 20
};

// Each damage kind reads its own words; the side-tested ones do nothing on the record's side.
TEST_F(Damage, EachDamageKindTakesItsFieldsFromItsOwnWords) {
  put_u32(DEF + SDEF_SIDE, 9);
  const u32 k = KEY;
  const KindCase cases[] = {
      {11, {k, 1, 4, 0, 0}, 16},   {11, {k, 9, 4, 0, 0}, 20},  // side word +36
      {13, {0, k, 1, 5, 0, 0}, 15}, {13, {0, k, 9, 5, 0, 0}, 20},
      {14, {0, k, 1, 6, 0, 0, 0}, 14}, {15, {k, 1, 7, 0, 0}, 13},
      {16, {k, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 12},
      {18, {k, 2, 0, 0}, 18},      {20, {k, 3, 0, 0}, 17}};
  for (const KindCase& kc : cases) {
    health(OBJ, 20, 20);
    slot8_reset(ctx, OBJ + STB1_HITS);
    put_u32(k + 24, STB1_VTABLE);  // the kind-13 sender's table (op +76 records)
    message(kc.kind, kc.words);
    EXPECT_EQ(call<u32>(0x190ff0, OBJ, MSG), 1u) << kc.kind;
    EXPECT_EQ(current(OBJ), kc.health_after) << kc.kind;
  }
  // the sender hears of both kind-13 messages, also the one its side stopped
  ASSERT_EQ(ops_at(STB1_OP_KIND13).size(), 2u);
  EXPECT_EQ(ops_at(STB1_OP_KIND13)[1].object, KEY);
  EXPECT_EQ(ops_at(STB1_OP_KIND13)[1].a[0], OBJ);
}

// The kind-13 sender is told through its word +36's operation +76: a word of 0, an object whose
// table is 0, or a table whose operation +76 is 0 tells nobody (one line), and a sender's hit
// still counts; it was called through the page at address 0.
TEST_F(Damage, AKindThirteenHitTellsOnlyASenderThatHasTheOperation) {
  constexpr u32 TABLE = 0x722000;
  for (u32 w = 0; w < 128; w += 4) put_u32(TABLE + w, 0);
  const struct {
    const char* what;
    u32 key, table;
  } cases[] = {{"no sender", 0, 0}, {"a sender of no table", KEY, 0},
               {"a table of no operation +76", KEY, TABLE}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    health(OBJ, 20, 20);
    slot8_reset(ctx, OBJ + STB1_HITS);
    if (k.key != 0) put_u32(k.key + 24, k.table);
    message(13, {0, k.key, 1, 5, 0, 0});
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(0x190ff0, OBJ, MSG), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nobody is told"), std::string::npos) << err;
    if (k.key != 0) {
      EXPECT_EQ(current(OBJ), 15);
    }
  }
  EXPECT_TRUE(ops_at(STB1_OP_KIND13).empty());
}

TEST_F(Damage, KindFifteenKillsAtOnceWhenSet) {
  put_u8(OBJ + STB1_ONE_HIT_KILL, 1);
  put_u32(OBJ + STB1_CURRENT, 1500000);
  message(15, {KEY, 1, 7, 0});
  stb1_handle_message(ctx, OBJ, MSG);
  EXPECT_EQ(current(OBJ), 500000);
}

// A first weapon hit of a key calls the script with the hit point; a repeated one does not.
TEST_F(Damage, AWeaponHitTellsTheScriptOfItsPointOnce) {
  message(12, {0, KEY, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_vec4(MSG + 80, {1.5f, 2.5f, 3.5f, 0.0f});
  stb1_handle_message(ctx, OBJ, MSG);
  stb1_handle_message(ctx, OBJ, MSG);
  EXPECT_EQ(global(G_FIRST_HIT), 1u);
  EXPECT_EQ(get_f32(img.base + G_FIRST_HIT + 4), 1.5f);
  EXPECT_EQ(get_f32(img.base + G_FIRST_HIT + 12), 3.5f);
  EXPECT_EQ(current(OBJ), 18);
}

TEST_F(Damage, OtherMessagesAreRoutedByKind) {
  put_u8(OBJ + STB1_HELD, 1);
  message(6, {});
  EXPECT_EQ(stb1_handle_message(ctx, OBJ, MSG), 1u);
  EXPECT_EQ(ops_at(STB1_OP_AREA).size(), 0u);  // a held object swallows everything
  put_u8(OBJ + STB1_HELD, 0);
  EXPECT_EQ(stb1_handle_message(ctx, OBJ, MSG), 1u);
  EXPECT_EQ(ops_at(STB1_OP_AREA).size(), 1u);
  put_string(STB1_KIND5_TEXT, "fade");
  put_string(0x721000, "fade");
  put_string(0x721100, "other");
  for (u32 text : {0x721000u, 0x721100u}) {
    notice_text = text;
    message(5, {});
    EXPECT_EQ(stb1_handle_message(ctx, OBJ, MSG), 1u);
  }
  EXPECT_EQ(ops_at(STB1_OP_KIND5).size(), 1u);
  message(99, {});
  EXPECT_EQ(stb1_handle_message(ctx, OBJ, MSG), 77u);  // the message's own operation +8
  // kind 23: the listener leaves the list (sub-kind 2 frees its node)
  objlist_pool_init(ctx);
  EXPECT_EQ(objlist_add_unique(ctx, OBJ + STB1_LISTENERS, OTHER), 1u);
  message(23, {OTHER, 2});
  EXPECT_EQ(stb1_handle_message(ctx, OBJ, MSG), 1u);
  EXPECT_EQ(get_u32(OBJ + STB1_LISTENERS), 0u);
  message(23, {OTHER, 1});
  EXPECT_EQ(stb1_handle_message(ctx, OBJ, MSG), 0u);  // not listed any more
}

// A notice (kind 5) with no class table has no text, whatever low memory holds: its operation
// does not run.
TEST_F(Damage, ANoticeWithNoClassTableHasNoText) {
  put_string(STB1_KIND5_TEXT, "open");
  put_string(0, "open");
  message(5, {});
  put_u32(MSG, MSG_NO_TABLE);
  testing::internal::CaptureStderr();
  EXPECT_EQ(stb1_handle_message(ctx, OBJ, MSG), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[msg] messages of code 5 carry no class table: calls through it are left out, "
            "answering 0\n");
  EXPECT_TRUE(ops_at(STB1_OP_KIND5).empty());
}

// The area reaches the object when the distance is at most the two radii (inclusive).
TEST_F(Damage, AreaDamageReachesUpToTheSumOfTheRadii) {
  put_u8(OBJ + SCRIPTABLE_ENABLED, 1);
  const u32 body = pool384_take(ctx, STB1_BODY_POOL);
  put_u32(OBJ + STB1_BODY, body);
  put_f32(body + CB_BOUND, 1.0f);
  put_vec4(OBJ + GOBJ_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
  const std::pair<f32, s32> cases[] = {{4.0f, 15}, {4.001f, 20}};
  for (auto [x, after] : cases) {
    health(OBJ, 20, 20);
    slot8_reset(ctx, OBJ + STB1_HITS);
    message(6, {SRC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5});
    put_vec4(MSG + DAREA_CENTRE, {x, 0.0f, 0.0f, 0.0f});
    put_f32(MSG + DAREA_RADIUS, 3.0f);
    stb1_area_damage(ctx, OBJ, MSG);
    EXPECT_EQ(current(OBJ), after) << x;
  }
}

TEST_F(Damage, BreakingCallsTheScriptAndTellsTheListeners) {
  // One listener listed (an object with the recorded table): it hears the list emptied.
  objlist_pool_init(ctx);
  put_u32(OTHER + GOBJ_VTABLE, STB1_VTABLE);
  ASSERT_EQ(objlist_add_unique(ctx, OBJ + STB1_LISTENERS, OTHER), 1u);
  put_u8(OBJ + STB1_LISTENING, 1);
  put_u32(OBJ + STB1_BODY, pool384_take(ctx, STB1_BODY_POOL));
  ops.clear();
  call<void>(0x192080, OBJ);
  EXPECT_EQ(global(G_BROKEN), 1u);
  EXPECT_EQ(get_u8(OBJ + STB1_LISTENING), 0u);
  EXPECT_EQ(get_u32(OBJ + STB1_BODY), 0u);
  const auto told = ops_at(state_handlers::LOBJ_OP_MESSAGE);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].object, OTHER);
  EXPECT_EQ(get_u32(OBJ + STB1_LISTENERS), 0u);
  call<void>(0x1916a0, OBJ);
  ASSERT_EQ(destroyed(), 1u);
  EXPECT_EQ(ops_at(STB1_OP_DESTROYED)[0].f[0], 0.0f);
}

}  // namespace damage_test
}  // namespace props_test
