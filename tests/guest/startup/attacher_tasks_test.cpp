#include "tests/guest/startup/attacher_tasks_test.h"

namespace startup_test {

namespace {

// Services that only record their calls.
constexpr u32 RECORDERS[] = {AT_SOUND_SET_VOLUME_FADE, AT_SOUND_START,
                             AT_REC_TASK_ATTACH,       AT_REC_TASK_SOUND_START,
                             AT_REC_HANDLE_NOTIFY,     AT_HANDLE_RELEASE_BY_OBJECT};

constexpr u32 SET_MATRIX = 52;

// The module's own entries. The shared start-up fixture may stand in for some of them (for the
// tests of their callers); these tests reach the translated functions themselves.
constexpr u32 OWN_ENTRIES[] = {
    0x19a210, 0x19a270, 0x19a2b0, 0x19a300, 0x19a3a0, 0x19a400, 0x19a4c0, 0x19a550, 0x19a800,
    0x19a5a0, 0x19a5d0, 0x19a6c0, 0x19a860, 0x19a880, 0x19a920, 0x19a9c0, 0x19a740, 0x19af80,
    0x19b080, 0x19b120, 0x19b1a0, 0x19b2d0, 0x19b140, 0x19b1c0, 0x19b2f0, 0x19b160, 0x19b1e0,
    0x19b310, 0x19b180, 0x19b230, 0x19b210, 0x19b250, 0x19b330, 0x19b430, 0x19b4c0, 0x19b520,
    0x19b560, 0x19ab10, 0x19ac30, 0x19b7e0, 0x19bae0, 0x19ba90, 0x19b600, 0x19b6a0, 0x19b970,
    0x19c490, 0x19c570, 0x19bc60, 0x19bc80, 0x19c630, 0x19c860, 0x19c6d0, 0x19c8f0, 0x19cb40,
    0x19c9a0};

}  // namespace

void AttacherTasksTest::SetUp() {
  StartupTest::SetUp();
  for (u32 a : OWN_ENTRIES)
    if (const GuestFn fn = guest_function_find(a)) on_call(a, [fn](GuestContext& c) { fn(c); });
  for (u32 a : RECORDERS) stub(a);
  // The pool's node helpers behave as their module does.
  stub_with(ATT_NODE_INIT, [](GuestContext& c) {
    const u32 node = reg_u32(c, R_A0);
    for (u32 k = 0; k < 12; k += 4) mem_store32(node + k, 0);
    mem_store32(node + 12, reg_u32(c, R_A1));
    reg_set_u32(c, R_V0, node);
  });
  stub_with(ATT_NODE_BUILD, [](GuestContext& c) {
    const u32 node = reg_u32(c, R_A0), kind = reg_u32(c, R_A1);
    mem_store32(node + 12, ps2_invoke<u32>(c, 0x19a9c0, mem_load32(node + 12), kind));
  });
  stub_with(ATT_NODE_TIME, [](GuestContext& c) { c.fpr[0].f = mem_loadf(reg_u32(c, R_A0) + 16); });
  stub_with(ATT_NODE_SET_TIME,
            [](GuestContext& c) { mem_storef(reg_u32(c, R_A0) + 16, c.fpr[12].f); });
  // Sounds: the request is kept as it was at the call.
  auto keep_request = [this](GuestContext& c) {
    const u32 r = reg_u32(c, R_A0);
    SoundSeen s;
    s.address = r;
    for (u32 i = 0; i < 4; ++i) s.position[i] = mem_loadf(r + 4 * i);
    s.word16 = mem_load32(r + 16), s.bank = mem_load32(r + 28), s.event = mem_load32(r + 32);
    s.flag = mem_load8(r + 36);
    sounds.push_back(s);
  };
  stub_with(AT_SOUND_PLAY, keep_request);
  stub_with(AT_SOUND_CREATE, [this, keep_request](GuestContext& c) {
    keep_request(c);
    reg_set_u32(c, R_V0, sound_handle);
  });
  stub_with(AT_REC_TASK_ALLOC, [this](GuestContext& c) { reg_set_u32(c, R_V0, task_node); });
  stub_with(AT_HANDLE_CREATE, [this](GuestContext& c) { reg_set_u32(c, R_V0, effect_handle); });
  stub_with(AT_HANDLE_GET_OBJECT, [this](GuestContext& c) {
    const u32 h = reg_u32(c, R_A0);
    reg_set_u32(c, R_V0, h != 0 && h == effect_handle ? effect_object : 0);
  });
  stub_with(AT_OBJSLOT_GET, [this](GuestContext& c) {
    const u32 i = reg_u32(c, R_A0);
    reg_set_u32(c, R_V0, i < controllers.size() ? controllers[i] : 0);
  });
  stub_with(AT_OBJSLOT_COUNT,
            [this](GuestContext& c) { reg_set_u32(c, R_V0, u32(controllers.size())); });
  stub_with(AT_FX_VIEW_DRAW, [this](GuestContext& c) {
    std::array<f32, 7> f{};
    for (u32 i = 0; i < 7; ++i) f[i] = c.fpr[12 + i].f;
    view_draws.push_back(f);
  });
  stub_with(AT_FXA_PARAM_SET, [this](GuestContext& c) { reg_set_u32(c, R_V0, param_result); });
  stub_with(AT_VOLUME_VIEW_TEST, [this](GuestContext& c) { reg_set_u32(c, R_V0, in_view); });
  stub_with(AT_GROUP_TALLY_APPLY, [this](GuestContext& c) { reg_set_u32(c, R_V0, tally); });
  stub_with(AT_KOBJ_CREATE, [this](GuestContext& c) {
    reg_set_u32(c, R_V0, next_projectile);
    if (next_projectile != 0) next_projectile += 0x100;
  });
  stub_with(AT_POOL384_COLLECT_CYLINDER, [this](GuestContext& c) {
    const u32 q = reg_u32(c, R_A1);
    mem_store32(q + 24, u32(sector_hits.size()));
    for (u32 i = 0; i < sector_hits.size(); ++i) mem_store32(q + 28 + 4 * i, sector_hits[i]);
    reg_set_u32(c, R_V0, sector_hits.empty() ? 0 : 1);
  });
  stub_with(AT_COLL_QUERY_SEGMENT_EX, [this](GuestContext& c) {
    const u32 q = reg_u32(c, R_A1);
    mem_store32(q + 148, ground_hit);
    mem_storef(q + 128, ground_t);
  });
}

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
  for (u32 k = 0; k < 16; k += 4) mem_store32(object + 112 + k, mem_load32(m + 48 + k));
}

void AttacherTasksTest::registry(u32 object0, u32 object1, bool active0, bool active1) {
  put_words(guest::REGISTRY_SLOTS, {0, object0, 0, active0 ? 1u : 0u});
  put_words(guest::REGISTRY_SLOTS + 16, {1, object1, 1, active1 ? 1u : 0u});
  put_u32(guest::REGISTRY_COUNT, (object0 != 0 ? 1u : 0u) + (object1 != 0 ? 1u : 0u));
}

}  // namespace startup_test
