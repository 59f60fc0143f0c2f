/*
 * Plants the guest memory that attachment and task code reads, then turns what that code leaves
 * behind into host values a test can compare. The setup helpers write counts, pointers and
 * operation tables at fixed guest addresses and put recording stubs behind the table slots. Scene
 * objects and effects share one set-matrix stub, which logs to `matrices` and also moves the
 * object. The read-back helpers follow the pools' own pointers, so the matching setup has to come
 * first.
 */
#include "tests/guest/startup/attacher_tasks_test.h"

#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/state_classes_2/effects_plant.h"

namespace startup_test {

namespace {
constexpr u32 SET_MATRIX = 52;
}  // namespace

void AttacherTasksTest::SetUp() {
  SoundFixture::SetUp();
  // The listener is set (at the origin): positional sounds start.
  put_u8(sound_test::M + guest::SM_LISTENER_VALID, 1);
}

// Record addresses are stored in the order given and nothing here sorts them, so the caller passes
// them already in key order; an empty list leaves a count of 0.
void AttacherTasksTest::keyed_directory(u32 slot, u32 image, const std::vector<u32>& records) {
  put_u32(KEYED_DIRECTORIES + 4 * slot, image);
  put_u32(image + guest::KIMAGE_COUNT, u32(records.size()));
  for (u32 i = 0; i < records.size(); ++i)
    put_u32(image + guest::KIMAGE_RECORDS + 4 * i, records[i]);
}

void AttacherTasksTest::arena(u32 bytes) {
  put_u32(ARENA_FREE, bytes);
  guest::heap_set_arena(ctx, ARENA, ARENA_FREE);
}

void AttacherTasksTest::scene_object(u32 object, std::initializer_list<u32> slots) {
  const u32 vt = new_vtable();
  put_u32(object + 24, vt);
  put_mat4(object + 48, {{{1.0f, 0.0f, 0.0f, 0.0f},
                          {0.0f, 1.0f, 0.0f, 0.0f},
                          {0.0f, 0.0f, 1.0f, 0.0f},
                          {0.0f, 0.0f, 0.0f, 1.0f}}});
  for (u32 slot : slots) {
    const u32 fn = fake();
    put_u32(vt + slot, fn);
    stub(fn);
  }
  // Written after the loop, so set-matrix keeps its moving stub even when `slots` contains 52.
  const u32 set_matrix = fake();
  put_u32(vt + SET_MATRIX, set_matrix);
  stub_with(set_matrix, [this](GuestContext& c) { record_matrix(c); });
}

void AttacherTasksTest::record_matrix(GuestContext& c) {
  const u32 object = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
  test::Mat4 mat{};
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k) mat[r][k] = mem_loadf(m + 16 * r + 4 * k);
  matrices[object].push_back(mat);
  for (u32 k = 0; k < 64; k += 4) mem_store32(object + 48 + k, mem_load32(m + k));
  // The fourth row, the translation, is stored twice: element [3][0] at m + 48 lands at object +
  // 96 inside the matrix and again at object + 112, the separate position.
  for (u32 k = 0; k < 16; k += 4) mem_store32(object + 112 + k, mem_load32(m + 48 + k));
}

void AttacherTasksTest::registry(u32 object0, u32 object1, bool active0, bool active1) {
  put_words(guest::REGISTRY_SLOTS, {0, object0, 0, active0 ? 1u : 0u});
  put_words(guest::REGISTRY_SLOTS + 16, {1, object1, 1, active1 ? 1u : 0u});
  // The count follows the objects, not the active flags: an inactive object still counts, a null
  // one does not.
  put_u32(guest::REGISTRY_COUNT, (object0 != 0 ? 1u : 0u) + (object1 != 0 ? 1u : 0u));
}

void AttacherTasksTest::sound_bank(u32 bank, std::initializer_list<u32> events) {
  std::vector<sound_test::EventDesc> list;
  for (u32 id : events)
    list.push_back({.id = id, .kind = sound_test::K_PLAIN, .flags = guest::SEF_POSITIONAL,
                    .fade = 1.0e6f});
  ready_bank(bank, list);
}

std::vector<AttacherTasksTest::Playing> AttacherTasksTest::playing() {
  using namespace guest;
  std::vector<Playing> out;
  for (u32 i = 0; i < active_instances(); ++i) {
    const u32 r = sound_instance_at(sound_test::M, i);
    out.push_back({r, get_u32(get_u32(r + SI_BANK) + SBK_ID), get_u32(get_u32(r + SI_EVENT) + SE_ID),
                   get_vec4(r + SI_POSITION), (get_u8(r + SI_FLAGS) & SIF_KEYED_ON) != 0,
                   get_f32(r + SI_FADE), get_f32(r + SI_FADE_TARGET), get_f32(r + SI_FADE_RATE)});
  }
  return out;
}

void AttacherTasksTest::task_pool(u32 n) { guest::rec_task_pool_init(ctx, n, 128); }

u32 AttacherTasksTest::task(u32 i) {
  return get_u32(guest::TASK_POOL_BASE) + get_u32(guest::TASK_POOL_STRIDE) * i;
}

std::vector<u32> AttacherTasksTest::active_tasks() {
  std::vector<u32> out;
  // The cap of 64 ends the walk even if a broken list links back on itself.
  for (u32 n = get_u32(guest::TASK_ACTIVE_HEAD); n != 0 && out.size() < 64;
       n = get_u32(n + guest::TASK_NEXT))
    out.push_back(n);
  return out;
}

void AttacherTasksTest::effects(std::initializer_list<s32> ids, u32 n) {
  sc2_test::plant_effects(ctx, FX_OPS, ids, n);
  for (u32 slot = 0; slot < 80; slot += 4) stub(FX_OPS + slot);
  // Slot 52 already has a plain recorder from the loop; this call comes second to replace it with
  // the one that moves the object.
  stub_with(FX_OPS + SET_MATRIX, [this](GuestContext& c) { record_matrix(c); });
}

std::vector<AttacherTasksTest::LiveEffect> AttacherTasksTest::live_effects() {
  std::vector<LiveEffect> out;
  for (const sc2_test::LiveEffect& e : sc2_test::live_effects())
    out.push_back({e.id, s32(get_u32(e.object + guest::EOBJ_TYPE)), e.object});
  return out;
}

void AttacherTasksTest::attacher_classes() {
  // Table 0x394ab0 occurs twice in ATT_BUILT with the same kind operation, so its second pass
  // writes the same words again.
  for (const AttClass& b : ATT_BUILT) {
    put_words(b.table, {0, 0});
    for (u32 slot : {ATT_SLOT_START, ATT_SLOT_FINISH, ATT_SLOT_UPDATE, ATT_SLOT_DRAW,
                     ATT_SLOT_LEAVING})
      put_u32(b.table + slot, att_op(slot));
    put_u32(b.table + ATT_SLOT_KIND, b.kind_op);
  }
  for (u32 slot : {ATT_SLOT_START, ATT_SLOT_FINISH, ATT_SLOT_UPDATE, ATT_SLOT_DRAW,
                   ATT_SLOT_LEAVING})
    stub(att_op(slot));
}

void AttacherTasksTest::controllers(const std::vector<u32>& list) {
  put_u32(guest::OBJSLOT_COUNT, u32(list.size()));
  for (u32 i = 0; i < list.size(); ++i) put_u32(guest::OBJSLOT_ENTRY0 + 4 * i, list[i]);
}

}  // namespace startup_test
