// The animated props on a level, on the real code, made once the level has loaded as their
// scripts would make them: two ScriptType37 props, one whose definition names the statue's
// animation resource and one whose definition names none, and a prop of a kind of the animated
// prop set, which makes the kind's shared model instance; each is posed and drawn every frame.
// None of their model instances has an owner: the pose once read each instance's +36 as its
// owner, a word nothing wrote, and +1840 of what it named as the owner's draw object (on a heap
// that a reset filled, "[io] r32 bbbbc2eb"; on one holding an earlier play's bytes, that play's
// model object, whose draw object's mesh then laid the palettes out). The frames read nothing
// outside guest memory, nothing through +36, and pose and draw the props as on a zeroed heap.
//
// And parts whose counts and indices pass what they came in: a ScriptType37's part on a bone its
// model does not have (once read at 64 bytes a bone from the bone matrices, here 256 MiB past
// them, outside guest memory), and a ScriptType36 of mesh collision whose draw resource's part
// names a collision block of 2^31 - 1 triangles in the few bytes it has (once walked, vertex by
// vertex, when its body took the shape: a frame that did not end). The part is placed as its bone
// at rest would place it, the draw resource is refused as it is prepared and the prop collides
// as a box; the frames end.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h), with the props' definitions added to the main pack. What reaches the GIF
// goes nowhere.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_1/props.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_animated_props_test {

using namespace level_fixture;

// The props' definitions in the level's resource directory, under these keys (key 2 1): the
// ScriptType37 props with and without an animation resource, the kind of the prop set, the
// ScriptType37 whose parts name bones, and the ScriptType36 of mesh collision.
constexpr s32 ANIMATED37 = 60, STILL37 = 61, BONES37 = 62, MESHED36 = 63, KEY2 = 1;
constexpr s32 KIND = 2;  // outside the kinds that select a playlist: the kind plays none
// The pack's resources of the level fixture: the statue's animation resource, mesh and skin.
constexpr s32 STATUE_ANIM = 4, STATUE_MESH = 5, STATUE_SKIN = 6;
// Resource type ids: a draw resource, the animation resource, a plain block, a skin.
constexpr u32 TYPE_DRAW = 2000, TYPE_ANIM = 1, TYPE_PLAIN = 0, TYPE_SKIN = 2;

// Entries of the game's code that the stand-ins below name.
constexpr u32 RETURN_VOID = 0x1247b0, SCRIPTABLE_IS_ENABLED = 0x23d440, ST36_DRAW = 0x18f910;
constexpr u32 ST37_HANDLE_MESSAGE = 0x18e170, ST37_ENABLE = 0x18db30, ST37_APPLY = 0x18dc20,
              ST37_UPDATE = 0x18e460, ST37_POSE = 0x18e540, ST37_DRAW = 0x18e370,
              ST37_LISTENER_THUNK = 0x18f1c0, PROP_LOAD_DEF = 0x15bd00,
              PROPMODEL_ON_EVENT = 0x15b280;
constexpr u32 MODEL_DRAW = 0x209d90, MAT_BEGIN = 0x1f10c0, MAT_END = 0x1f13e0;
// The engine heap's bottom (the heap's word in the executable's data).
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60;

// The bone indices of the parts of the ScriptType37 whose parts name bones: its model has one
// bone (the statue's skeleton) and holds two bone matrices, the second at rest; bone 2 is the
// first it does not have; 0x400000 bones lie 256 MiB past its bone matrices, outside guest
// memory; -1 is no bone.
constexpr s32 PART_BONES[] = {0, 1, 2, 0x400000, -1};

// A draw resource file (the drawn shot's, its parts at `at`) with words changed by file offset.
struct DrawResFile {
  std::vector<u8> bytes;
  explicit DrawResFile(const std::vector<std::array<f32, 3>>& at)
      : bytes(test::drawn_shot_file(at)) {}
  u32 r32(u32 a) const {
    u32 v;
    std::memcpy(&v, &bytes[a], 4);
    return v;
  }
  void w32(u32 a, u32 v) {
    if (bytes.size() < a + 4) bytes.resize(a + 4);
    std::memcpy(&bytes[a], &v, 4);
  }
  void wf(u32 a, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    w32(a, w);
  }
  u32 part(u32 k) const { return r32(r32(guest::DRES_PARTS) + 4 * k); }
  // Part k's collision block, appended: `count` as its triangle count, and the two triangles of
  // a unit square on the floor after it (all the bytes it has of them).
  void collision(u32 k, u32 count) {
    using namespace guest;
    const u32 block = (u32(bytes.size()) + 15) & ~15u, tris = block + 16;
    w32(part(k) + DPART_AUX, block);
    w32(block + CTB_COUNT, count);
    w32(block + CTB_KEY, 0);
    w32(block + CTB_TRIS, tris);
    const f32 corners[2][3][3] = {{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}},
                                  {{-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}};
    for (u32 t = 0; t < 2; ++t)
      for (u32 v = 0; v < 3; ++v)
        for (u32 i = 0; i < 3; ++i) wf(tris + CTRI_BYTES * t + 16 * v + 4 * i, corners[t][v][i]);
    bytes.resize(tris + 2 * CTRI_BYTES);
  }
};

// The prop kind's draw data block: one draw record of one entry of the model draw type.
std::vector<u8> kind_block() {
  using namespace guest;
  constexpr u32 RECORD = 0x80, ENTRIES = 0x100;
  std::vector<u8> b(ENTRIES + PROPDE_BYTES, 0);
  auto w32 = [&b](u32 a, u32 v) { std::memcpy(&b[a], &v, 4); };
  w32(PROPDB_RECORD_COUNT, 1);
  w32(PROPDB_RECORDS, RECORD / 16);
  w32(RECORD + PROPDR_ENTRY_COUNT, 1);
  w32(RECORD + PROPDR_ENTRIES, ENTRIES);
  const u16 type = PROPDE_TYPE_MODEL;
  std::memcpy(&b[ENTRIES + PROPDE_TYPE], &type, 2);
  return b;
}

class LevelAnimatedProps : public LevelMachine {
 protected:
  LevelAnimatedProps() : LevelMachine(Gif::NOWHERE) {}

  // The triangle count of the ScriptType36's collision block.
  u32 collision_count_ = 2;

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    auto add = [this, &files](const std::string& name, const std::vector<u8>& bytes) {
      make_file(name, bytes);
      files.push_back(name);
      return s32(files.size() - 1);
    };
    const s32 draw37 = add("LEVELS/P37.DRS", DrawResFile({{0, 0, 0}, {0, 0, 1.5f}}).bytes);
    DrawResFile bones({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    for (u32 k = 0; k < std::size(PART_BONES); ++k)
      bones.w32(bones.part(k) + guest::PROP_ATTACH_BONE, u32(PART_BONES[k]));
    const s32 bones37 = add("LEVELS/B37.DRS", bones.bytes);
    DrawResFile meshed({{0, 0, 0}});
    meshed.collision(0, collision_count_);
    const s32 meshed36 = add("LEVELS/M36.DRS", meshed.bytes);
    const s32 block = add("LEVELS/KIND.BLK", kind_block());
    groups.push_back({u32(ANIMATED37), u32(KEY2), {{TYPE_DRAW, draw37}, {TYPE_ANIM, STATUE_ANIM}}});
    groups.push_back({u32(STILL37), u32(KEY2), {{TYPE_DRAW, draw37}}});
    groups.push_back({u32(BONES37), u32(KEY2), {{TYPE_DRAW, bones37}, {TYPE_ANIM, STATUE_ANIM}}});
    groups.push_back({u32(MESHED36), u32(KEY2),
                      {{TYPE_ANIM, STATUE_ANIM}, {TYPE_PLAIN, STATUE_MESH},
                       {TYPE_SKIN, STATUE_SKIN}, {TYPE_DRAW, meshed36}}});
    groups.push_back({u32(guest::PROP_KEYTABLE_KEY), u32(KIND),
                      {{TYPE_PLAIN, block}, {TYPE_ANIM, STATUE_ANIM}}});
  }

  // A fresh machine booted into the play phase, with the game data the props need that the
  // level fixture does not plant: ScriptType37's table of virtual operations in the slots the
  // level reaches (as the fixture plants ScriptType36's) and its listener's event operation, the
  // prop object's table (the scriptable object's, with the prop's definition load), the prop
  // set's model slot's event operation, the prop names' format and the application's operation
  // in a level's rewind (nothing of its own here). The model renderer's draw and its material
  // set-up and end (which need a whole model) are stand-ins at their entries: the first answers
  // that it drew the node, and counts its draws.
  void booted() {
    using namespace guest;
    restart();
    model_draws_ = 0;
    on_call(MODEL_DRAW, [this](GuestContext& c) {
      ++model_draws_;
      reg_set_u32(c, R_V0, 1);
    });
    on_call(MAT_BEGIN, [](GuestContext&) {});
    on_call(MAT_END, [](GuestContext&) {});
    for (auto [slot, fn] : {std::pair<u32, u32>{20, RETURN_VOID}, {32, ST37_HANDLE_MESSAGE},
                            {36, RETURN_VOID}, {40, RETURN_VOID}, {56, RETURN_VOID},
                            {64, ST37_ENABLE}, {68, SCRIPTABLE_IS_ENABLED}, {72, ST37_APPLY}})
      put_u32(ST37_VTABLE + slot, fn);
    put_u32(ST37_LISTENER_VT + 8, ST37_LISTENER_THUNK);
    for (u32 s = 0; s < 32; ++s)
      put_u32(PROP_VTABLE + 4 * s, get_u32(SCRIPTABLE_VTABLE_ADDR + 4 * s));
    put_u32(PROP_VTABLE + PROP_SLOT_LOAD_DEF, PROP_LOAD_DEF);
    put_u32(PMS_VTABLE + 8, PROPMODEL_ON_EVENT);
    put_string(PROP_NAME_FORMAT, "prop%d");
    put_words(PROP_VOLUME_WORDS, {0, 0xffffffff, 0x15c360});  // its volume draws it
    put_u32(gs::VT_APP + 20, RETURN_VOID);
    boot();
    make_play_phase();
  }

  // An object a unit above the floor at x along the room, unturned.
  void place(u32 object, f32 x) {
    put_mat4(object + guest::GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, 1, 1}}});
    put_vec4(object + guest::GOBJ_POSITION, {x, 0, 1, 1});
  }

  // An object of `bytes` made by `make` on the level's heap, which is unlocked meanwhile; 0 when
  // the heap has no room.
  u32 made_on_heap(u32 bytes, const std::function<void(u32)>& make) {
    guest::heap_unlock(ctx);
    const u32 o = guest::heap_alloc(ctx, bytes);
    EXPECT_NE(o, 0u);
    if (o != 0) make(o);
    guest::heap_lock(ctx);
    return o;
  }
  // A ScriptType37 of the definition under `key1`, made and enabled on the level at x. Game data
  // no document gives: the constants its element copies as its per-frame callbacks (the level
  // fixture leaves them 0, so its statue is neither stepped nor posed) are, for this prop, its
  // update and its pose pass, and its collision volume's draw callback its draw.
  u32 made37(s32 key1, f32 x) {
    using namespace guest;
    const u32 o = made_on_heap(ST37_BYTES, [&](u32 at) {
      st37_ctor(ctx, at);
      place(at, x);
      st37_init(ctx, at, key1, KEY2, 0);
    });
    if (o == 0) return 0;
    put_words(STB1_ELEMENT_VECTORS, {0, 0xffffffff, ST37_UPDATE});
    put_words(STB1_ELEMENT_VECTORS + 16, {0, 0xffffffff, ST37_POSE});
    put_words(STB1_VOLUME_FLOATS_A, {0, 0xffffffff, ST37_DRAW});
    st37_enable(ctx, o);
    put_words(STB1_ELEMENT_VECTORS, {0, 0, 0});
    put_words(STB1_ELEMENT_VECTORS + 16, {0, 0, 0});
    put_words(STB1_VOLUME_FLOATS_A, {0, 0xffffffff, ST36_DRAW});
    EXPECT_NE(get_u32(o + ST37_INSTANCE), 0u);
    EXPECT_NE(get_u32(o + STB1_VOLUME), 0u);
    return o;
  }
  // A prop of the set's kind, made as its script's native would (`prop_create`), placed at x and
  // enabled: its collision volume draws it.
  u32 made_prop(f32 x) {
    using namespace guest;
    heap_unlock(ctx);
    const s32 h = prop_create(ctx, KIND);
    heap_lock(ctx);
    EXPECT_GE(h, 0);
    const u32 o = h < 0 ? 0 : get_u32(PROP_HANDLES + PHE_BYTES * u32(h) + PHE_OBJECT);
    if (o == 0) return 0;
    place(o, x);
    prop_enable(ctx, o);
    return o;
  }
  // A ScriptType36 of the definition under `key1` (key 2 1) and collision kind `kind`, made and
  // enabled at x.
  u32 made36(s32 key1, s32 kind, f32 x) {
    using namespace guest;
    const u32 o = made_on_heap(ST36_BYTES, [&](u32 at) {
      st36_ctor(ctx, at);
      place(at, x);
      stb1_init(ctx, at, key1, KEY2, kind);
    });
    if (o != 0) st36_enable(ctx, o);
    return o;
  }

  // What was made of the props: the two ScriptType37 and the prop of the set.
  struct Props {
    u32 animated, still, prop;
  };
  Props made_all(bool reversed) {
    Props p{};
    if (reversed) {
      p.prop = made_prop(4.0f);
      p.still = made37(STILL37, 0.0f);
      p.animated = made37(ANIMATED37, -4.0f);
    } else {
      p.animated = made37(ANIMATED37, -4.0f);
      p.still = made37(STILL37, 0.0f);
      p.prop = made_prop(4.0f);
    }
    return p;
  }
  u32 prop_instance() { return get_u32(guest::PROP_SLOTS + guest::PMS_INSTANCE); }

  // The pose and the draw: of each model instance its owner word, bone matrices and palettes,
  // of each ScriptType37 its parts' placements; the quadwords VIF1 received over the frames and
  // how often the prop's model entry was drawn.
  struct Outcome {
    std::vector<u32> words;
    u64 vif1 = 0, model_draws = 0;
    bool operator==(const Outcome&) const = default;
  };
  void instance_words(u32 inst, std::vector<u32>& out) {
    using namespace guest;
    out.push_back(get_u32(inst + MINST_OWNER));
    const u32 bones = get_u32(inst + MINST_BONES), palettes = u32(get_u16(inst + MINST_PALETTE_A)) +
                                                              get_u16(inst + MINST_PALETTE_B);
    out.push_back(bones);
    out.push_back(palettes);
    for (u32 w = 0; w < 16 * (bones + 1); ++w)
      out.push_back(get_u32(get_u32(inst + MINST_BONE_MATRICES) + 4 * w));
    for (u32 w = 0; w < 16 * palettes; ++w)
      out.push_back(get_u32(get_u32(inst + MINST_PALETTES) + 4 * w));
  }
  Outcome outcome(const Props& p, u64 vif1) {
    using namespace guest;
    Outcome o;
    for (u32 object : {p.animated, p.still}) {
      instance_words(get_u32(object + ST37_INSTANCE), o.words);
      const u32 n = get_u32(object + ST37_ATTACH_COUNT);
      o.words.push_back(n);
      const u32 attach = get_u32(object + ST37_ATTACH);
      for (u32 w = 0; w < 16 * n; ++w) o.words.push_back(get_u32(attach + 4 * w));
    }
    instance_words(prop_instance(), o.words);
    o.vif1 = vif1;
    o.model_draws = model_draws_;
    return o;
  }

  u64 model_draws_ = 0;
};

enum class Heap { ZEROED, RESET_FILL, EARLIER_PLAY };

// Each case plays the level once with a statue of its own (a ScriptType36 of the statue's
// definition, whose model object owns its instance) made first and the props after it in the
// other order, then retries the level (it is rewound: the heap goes back to where the level's
// load left it, without a reset, and the level's modules start again) and makes the props after
// a block that puts the first ScriptType37's instance where the statue's was: on
// the heap as the earlier play left it, or on one zeroed or filled as a reset fills it (0xbb
// bytes) first.
TEST_F(LevelAnimatedProps, UnownedModelInstancesArePosedAndDrawnAsOnAZeroedHeap) {
  using namespace guest;
  // The first prop's instance follows its object, its draw item and the placements of its two
  // parts.
  constexpr u32 PROP_TO_INSTANCE = ST37_BYTES + DITEM_BYTES + 2 * 64;
  std::vector<Outcome> outcomes;
  for (Heap heap : {Heap::ZEROED, Heap::RESET_FILL, Heap::EARLIER_PLAY}) {
    SCOPED_TRACE(heap == Heap::ZEROED ? "zeroed" : heap == Heap::RESET_FILL ? "reset" : "earlier");
    booted();
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 statue = made36(STATUE_KEY1, 0, -8.0f);
    ASSERT_NE(statue, 0u);
    const u32 statue_model = get_u32(statue + ST36_MODEL);
    ASSERT_NE(statue_model, 0u);
    const u32 owned = get_u32(statue_model + MO_INSTANCE);
    ASSERT_EQ(get_u32(owned + MINST_OWNER), statue_model) << "an instance its model object owns";
    made_all(true);
    played();
    put_u32(gs::PLAY_PHASE + gs::PP_EXIT_REASON, 0);  // a retry
    cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_LEAVE);
    ASSERT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_MODE), 1u) << "the level to be rewound";
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level rewound";
    const u32 bottom = get_u32(HEAP_BOTTOM_WORD);
    ASSERT_EQ(bottom, statue) << "the heap where the earlier play made its statue";
    if (heap != Heap::EARLIER_PLAY)
      std::memset(mem_host_ptr(bottom), heap == Heap::ZEROED ? 0 : 0xbb, heap_free_bytes(ctx));
    model_draws_ = 0;
    heap_unlock(ctx);
    ASSERT_EQ(heap_alloc(ctx, owned - statue - PROP_TO_INSTANCE), bottom);
    heap_lock(ctx);
    const Props p = made_all(false);
    ASSERT_NE(p.animated, 0u);
    ASSERT_NE(p.still, 0u);
    ASSERT_NE(p.prop, 0u);
    const u32 insts[] = {get_u32(p.animated + ST37_INSTANCE), get_u32(p.still + ST37_INSTANCE),
                         prop_instance()};
    ASSERT_EQ(insts[0], owned) << "the first prop's instance where the statue's was";
    for (u32 inst : insts) {
      ASSERT_NE(inst, 0u);
      EXPECT_EQ(get_u32(inst + MINST_OWNER), 0u) << "no owner: nothing is read through it";
    }
    EXPECT_EQ(get_u32(insts[0] + MINST_BONES), 1u) << "the statue's skeleton";
    EXPECT_EQ(get_u32(insts[1] + MINST_RESOURCE), 0u) << "no animation resource";
    EXPECT_EQ(get_u32(insts[1] + MINST_BONES), 0u);
    const u64 vif1 = played_vif1();  // the frames read nothing outside guest memory
    EXPECT_NE(get_u8(insts[0] + MINST_FLAGS) & MINST_FLAG_POSED, 0) << "posed";
    EXPECT_NE(get_u8(insts[2] + MINST_FLAGS) & MINST_FLAG_POSED, 0) << "posed";
    EXPECT_GE(model_draws_, 1u) << "the prop drawn";
    outcomes.push_back(outcome(p, vif1));
    leave_level();
  }
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_TRUE(outcomes[1] == outcomes[0]) << "on a heap a reset filled as on a zeroed one";
  EXPECT_TRUE(outcomes[2] == outcomes[0]) << "over an earlier play's bytes as on a zeroed heap";
}

// The ScriptType37's parts on bones 0, 1, 2, 0x400000 and none, posed every frame: each stands
// where its local matrix puts it in the prop's frame (the skeleton's one bone and the matrix
// after it at rest, the bones it does not have as at rest, with one line each), and nothing is
// read outside guest memory.
TEST_F(LevelAnimatedProps, APartOnABoneItsModelDoesNotHaveIsPlacedAtRest) {
  using namespace guest;
  booted();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  const u32 o = made37(BONES37, 0.0f);
  ASSERT_NE(o, 0u);
  ASSERT_EQ(get_u32(o + ST37_ATTACH_COUNT), u32(std::size(PART_BONES)));
  std::string err;
  played_vif1(&err);
  EXPECT_EQ(lines_with(err, "[st37]"), 2u) << err;
  for (s32 bone : {2, 0x400000}) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "[st37] prop at %08x: a part names bone %d, which its model does not have: the "
                  "bone at rest stands in\n",
                  o, bone);
    EXPECT_EQ(lines_with(err, line), 1u) << err;
  }
  const u32 attach = get_u32(o + ST37_ATTACH);
  for (u32 k = 0; k < std::size(PART_BONES); ++k) {
    SCOPED_TRACE(k);
    const test::Mat4 m = get_mat4(attach + 64 * k);
    EXPECT_EQ(m[3], (test::Vec4{f32(k), 0, 1, 1})) << "its local translation in the prop's frame";
    EXPECT_EQ(m[0], (test::Vec4{1, 0, 0, 0}));
  }
  leave_level();
}

// The ScriptType36's draw resource with a part whose collision block holds two triangles, then
// says 2^31 - 1 with the same bytes: the sound prop's body takes the mesh, its bounds those of
// the two triangles; the other's draw resource is refused as it is prepared (one line), the
// prop has no draw resource to take a mesh from and collides as a box. The frames end.
TEST_F(LevelAnimatedProps, ACollisionBlockOfMoreTrianglesThanItHoldsIsRefused) {
  using namespace guest;
  for (u32 count : {2u, 0x7fffffffu}) {
    SCOPED_TRACE(count);
    collision_count_ = count;
    booted();
    testing::internal::CaptureStderr();
    enter_level();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 o = made36(MESHED36, ST34_COLL_MESH, 0.0f);
    ASSERT_NE(o, 0u);
    const u32 body = get_u32(o + STB1_BODY);
    ASSERT_NE(body, 0u);
    if (count == 2) {
      EXPECT_EQ(lines_with(err, "[draw]"), 0u) << err;
      EXPECT_EQ(get_u32(body + CB_KIND), u32(SHAPE_MESH));
      EXPECT_NEAR(get_f32(body + CB_BOUND), 1.4142135f, 1e-6f) << "its farthest vertex";
      EXPECT_EQ(get_vec4(body + CB_MESH_MIN), (test::Vec4{-1, -1, 0, 0}));
      EXPECT_EQ(get_vec4(body + CB_MESH_MAX), (test::Vec4{1, 1, 0, 0}));
    } else {
      EXPECT_EQ(lines_with(err, "refused: bad collision triangles\n"), 1u) << err;
      EXPECT_EQ(lines_with(err, "[draw]"), 1u) << err;
      EXPECT_EQ(get_u32(body + CB_KIND), u32(SHAPE_BOX));
      EXPECT_EQ(s32(get_u32(o + STB1_COLL_KIND)), ST34_COLL_BOX);
    }
    played();  // the frames end, and read nothing outside guest memory
    leave_level();
  }
}

}  // namespace level_animated_props_test
