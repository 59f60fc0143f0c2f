// Fixture of the item, regroup and lock-on tests: the controlled-object fixture plus item rows of
// data tables 13 and 12 (and the tables their keys name), the players' profile slots, the named
// record, the sound-cue module (the cues asked for read back), the class's stat queries answered
// by the real getters, the keyed resources of table slot 3, and the count of the refusals' lines.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "guest/controlled_objects/co_items.h"
#include "guest/game_state/game_state.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/small_systems/named_records.h"
#include "guest/tables/tables.h"
#include "tests/guest/controlled_objects/co_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/startup/keyed_directory.h"

namespace co_test {

constexpr u32 ITEM_TABLES = 0x700000, NAMED = 0x6f0000, PARTS = 0x6d0000, ARGS = 0x6c0000;
constexpr u32 KEYED3 = 0x6e0000;
constexpr u32 ROWS_PER_TABLE = 32;

class CoItemsTest : public CoTest {
 protected:
  void SetUp() override {
    CoTest::SetUp();
    cue_test::plant_cue_requests();  // the cues asked for are read back at the module
  }

  // A controlled object of player `key` whose stat queries reach the real getters.
  u32 player(u32 i, s32 key) {
    const u32 o = make(i);
    put_u32(o + CO_PLAYER_KEY, u32(key));
    const u32 fn = FNS + FN_STRIDE * i;
    auto f = [this, fn](u32 slot, f32 (*get)(GuestContext&, u32)) {
      on_call(fn + slot, [get](GuestContext& c) { c.fpr[0].f = get(c, reg_u32(c, R_A0)); });
    };
    auto fs = [this, fn](u32 slot, f32 (*get)(GuestContext&, u32, s32)) {
      on_call(fn + slot, [get](GuestContext& c) { c.fpr[0].f = get(c, reg_u32(c, R_A0), s32(reg_u32(c, R_A1))); });
    };
    auto is = [this, fn](u32 slot, s32 (*get)(GuestContext&, u32, s32)) {
      on_call(fn + slot, [get](GuestContext& c) { reg_set_s32(c, R_V0, get(c, reg_u32(c, R_A0), s32(reg_u32(c, R_A1)))); });
    };
    f(COI_Q_MUL_4448, cobj_istat_get_mul_4448);
    f(COI_Q_MUL_4452, cobj_istat_get_mul_4452);
    fs(COI_Q_SLOT_MUL, cobj_istat_get_slot_mul_4456);
    f(COI_Q_MUL_4480, cobj_istat_get_mul_4480);
    f(COI_Q_MUL_4484, cobj_istat_get_mul_4484);
    f(COI_Q_ADD_4496, cobj_istat_get_add_4496);
    f(COI_Q_ADD_4500, cobj_istat_get_add_4500);
    f(COI_Q_ADD_4504, cobj_istat_get_add_4504);
    f(COI_Q_MUL_4508, cobj_istat_get_mul_4508);
    on_call(fn + COI_Q_INT_4512, [](GuestContext& c) { reg_set_s32(c, R_V0, cobj_istat_get_int_4512(c, reg_u32(c, R_A0))); });
    is(COI_Q_SLOT_4520, cobj_istat_get_slot_4520);
    is(COI_Q_SLOT_4544, cobj_istat_get_slot_4544);
    return o;
  }
  void vitals(u32 o, s32 health, s32 health_max, s32 gauge, s32 gauge_max) {
    put_words(o + LO_VITALITY + VITAL_HEALTH, {u32(health), u32(health_max)});
    put_words(o + LO_VITALITY + VITAL_COUNTER, {u32(gauge), u32(gauge_max)});
  }
  s32 health(u32 o) { return s32(get_u32(o + LO_VITALITY + VITAL_HEALTH)); }
  s32 health_max(u32 o) { return s32(get_u32(o + LO_VITALITY + VITAL_HEALTH_MAX)); }
  s32 gauge(u32 o) { return s32(get_u32(o + LO_VITALITY + VITAL_COUNTER)); }

  // Row `n` of a data table (created on first use with room for 32 rows), its id set.
  u32 row(u32 category, u32 size, u32 n, s32 id) {
    const u32 image = ITEM_TABLES + 0x8000 * category, records = image + 0x100;
    if (get_u32(TABLE_REGISTRY + TSLOT_BYTES * category + TSLOT_IMAGE) == 0)
      table_register(ctx, s32(category), size, image, records);
    if (get_u32(image + TIMAGE_ROW_COUNT) <= n) put_u32(image + TIMAGE_ROW_COUNT, n + 1);
    const u32 r = records + size * n;
    put_u32(r, u32(id));
    return r;
  }
  // An item row of table 13 with no keys, model, kinds or log marker.
  u32 item13(u32 n, s32 id) {
    const u32 r = row(COI_CAT13, 200, n, id);
    for (u32 f : {COI13_TABLE_A, COI13_TABLE_B, COI13_TABLE_C, COI13_MODEL, COI13_LOG, COI13_KIND_A, COI13_KIND_B,
                  guest::ITEM13_GROUP, guest::ITEM13_CHAIN})
      put_u32(r + f, u32(-1));
    return r;
  }
  u32 item12(u32 n, s32 id) {
    const u32 r = row(COI_CAT12, 188, n, id);
    for (u32 f : {COI12_TABLE_A1, COI12_TABLE_A2, COI12_TABLE_B1, COI12_TABLE_B2, COI12_TABLE_C, COI12_INT_4616,
                  COI12_KIND, guest::ITEM12_CHAIN})
      put_u32(r + f, u32(-1));
    return r;
  }
  // The profile slot of player `key` and its two id lists.
  static u32 slot(s32 key) { return PROFILE_RECORD + PRF_SLOTS + PSL_BYTES * u32(key); }
  void owns(s32 key, const std::vector<u32>& ids13, const std::vector<u32>& ids12 = {}) {
    put_u32(slot(key) + PSL_COUNT13, u32(ids13.size()));
    for (u32 k = 0; k < ids13.size(); ++k) put_u32(slot(key) + PSL_IDS13 + 4 * k, ids13[k]);
    put_u32(slot(key) + PSL_COUNT12, u32(ids12.size()));
    for (u32 k = 0; k < ids12.size(); ++k) put_u32(slot(key) + PSL_IDS12 + 4 * k, ids12[k]);
  }
  std::vector<u32> ids13(s32 key) {
    std::vector<u32> r;
    for (u32 k = 0; k < get_u32(slot(key) + PSL_COUNT13); ++k) r.push_back(get_u32(slot(key) + PSL_IDS13 + 4 * k));
    return r;
  }
  std::vector<u32> ids12(s32 key) {
    std::vector<u32> r;
    for (u32 k = 0; k < get_u32(slot(key) + PSL_COUNT12); ++k) r.push_back(get_u32(slot(key) + PSL_IDS12 + 4 * k));
    return r;
  }
  // Attachment i of the object (an object block of its own).
  u32 attachment(u32 o, u32 i) {
    const u32 a = make(10 + i);
    put_u32(o + LO_ATTACHMENTS + 4 * i, a);
    return a;
  }
  // A model on the object whose resource's list 34 names bone 1, that bone at (1, 2, 3) in the
  // model and the object at (10, 20, 30), unturned: the anchor, the bone's point in the world,
  // lies at (11, 22, 33).
  void anchored_model(u32 o) {
    constexpr u32 MODEL = 0x690000, INST = 0x690800, RES = 0x691000, BONES = 0x692000;
    put_u32(MODEL + MO_INSTANCE, INST);
    put_u32(INST + MINST_RESOURCE, RES);
    put_u32(INST + MINST_BONES, 2);
    put_u32(INST + MINST_BONE_MATRICES, BONES);
    const u32 skeleton = RES + 0x40, index = RES + 0x80, lists = index + 0x100, list34 = lists + 0x200;
    put_u32(RES + ANIM_RES_SKELETON, skeleton - RES);
    put_u32(skeleton + ANIM_SKEL_INDEX, index - skeleton);
    put_u32(index + ANIM_INDEX_LIST_COUNT, 40);
    put_u32(index + ANIM_INDEX_LISTS, lists - index);
    put_u32(lists + 4 * COI_ANCHOR_LIST, list34 - lists);
    put_words(list34, {1, 1});
    put_mat4(BONES + 64, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
    put_mat4(o + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
    put_u32(o + LO_MODEL, MODEL);
  }
  // The keyed directory of table slot 3 holding these records, in key order; the first is returned.
  u32 keyed3(const std::vector<keyed_test::KeyedRecord>& records) {
    return keyed_test::plant_keyed_directory(3, KEYED3, records);
  }
  // Argument cells of a native called directly, first argument first.
  void native_args(const std::vector<u32>& cells) {
    const u32 n = u32(cells.size());
    put_u32(guest::VM_FRAME, ARGS);
    put_u32(guest::SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(ARGS - 4 * (n - k), cells[k]);
  }
  static f32 pct(s32 amount) { return f32(amount) * 0.01f; }
  // The "[cobj]" lines of refused steps in captured standard error.
  static std::vector<std::string> refusals(const std::string& err) {
    std::vector<std::string> r;
    for (size_t at = 0; (at = err.find("[cobj] ", at)) != std::string::npos; ++at)
      r.push_back(err.substr(at, err.find('\n', at) - at));
    return r;
  }

  // The named record selected for the level (a row of the game's data).
  void select_named(u32 record) { put_u32(NAMEDREC_SELECTED, record); }
  static std::vector<s32> cues() { return cue_test::requested_cues(); }
};

}  // namespace co_test
