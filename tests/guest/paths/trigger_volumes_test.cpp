// Trigger volumes and the per-frame trigger pass, through ps2_call at their guest entries: shape
// constructors with their normals, centres and bounding radii; the crossing test; the pass over
// the large-object list with its class masks, object calls and owner events.
#include <cmath>

#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace trigger_volumes_test {

constexpr u32 HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64, HEAP_LOCK = 0x399a80;
constexpr u32 HEAP_START = 0x1000000;
constexpr u32 VOL = 0x670000, VOL2 = 0x670100, IN = 0x671000, OUT = 0x672000;
constexpr u32 OWNER = 0x673000, OBJ = 0x674000, OBJ2 = 0x674a00, MODEL = 0x675000;
constexpr u32 DEF = 0x675800, DEF2 = 0x675900;
constexpr u32 OBJ_TABLE = 0x676000, OP_TRIGGER = 0x6f0300, OP_EVENT = 0x6f0310;
constexpr u32 SET_TABLE = 0x677000, SET_ATTACH = 0x6f0320;
constexpr u32 SEQ_SLOTS = 0x678000, SCENE = 0x679000;

struct Heard {
  u32 object, volume, name;
};
struct Told {
  u32 owner, table, code_size, hash, name, target, subject;
  Vec4 position;
};

class Trigger : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    put_u32(HEAP_BOTTOM, HEAP_START);
    put_u32(HEAP_FREE, 0x100000);
    put_u8(HEAP_LOCK, 0);
    on_call(OP_TRIGGER, [this](GuestContext& c) {
      heard.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2)});
    });
    on_call(OP_EVENT, [this](GuestContext& c) {
      const u32 e = reg_u32(c, R_A1);
      told.push_back({reg_u32(c, R_A0), get_u32(e), get_u32(e + 4), get_u32(e + 8),
                      get_u32(e + 12), get_u32(e + 20), get_u32(e + 32), get_vec4(e + 48)});
    });
    put_u32(OBJ_TABLE + GOBJ_SLOT_MESSAGE, OP_EVENT);
    put_u32(OBJ_TABLE + TRIG_OBJ_OP_TRIGGER, OP_TRIGGER);
    for (u32 o : {OWNER, OBJ, OBJ2}) put_u32(o + GOBJ_VTABLE, OBJ_TABLE);
    put_u32(OBJ + LO_MODEL, MODEL);
    put_u32(OBJ + LO_DEFINITION, DEF);
    call<void>(0x1455b0, SET);
  }
  std::vector<Heard> heard;
  std::vector<Told> told;

  void corners(u32 at, std::initializer_list<Vec4> points) {
    u32 k = 0;
    for (const Vec4& p : points) put_vec4(at + 16 * k++, p);
  }
  // A volume attached at the front of the set's chain, owned by OWNER, with its flags.
  void attach(u32 v, u32 flags) {
    put_u32(v + TRIGVOL_OWNER, OWNER);
    put_u32(v + TRIGVOL_NEXT, get_u32(SET + TRIGSET_FIRST));
    put_u32(SET + TRIGSET_FIRST, v);
    call<void>(0x145380, v, flags);
  }
  void square_portal(u32 v) {
    call<u32>(0x144d40, v);
    corners(IN, {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 7}});
    call<void>(0x144d70, v, IN);
  }
  void unit_box(u32 v) {
    call<u32>(0x144d40, v);
    corners(IN, {{0.5f, 0, 0, 0},  {1, 0, 0, 0},  {-0.5f, 0, 0, 0}, {-1, 0, 0, 0},
                 {0, 0.5f, 0, 0},  {0, 1, 0, 0},  {0, -0.5f, 0, 0}, {0, -1, 0, 0},
                 {0, 0, 0.5f, 0},  {0, 0, 1, 0},  {0, 0, -0.5f, 0}, {0, 0, -1, 0}});
    call<void>(0x144f00, v, IN);
  }
  void cylinder(u32 v, f32 radius, f32 height) {
    call<u32>(0x144d40, v);
    put_vec4(IN, {0, 0, 0, 0});
    call<void>(0x1452c0, v, IN, radius, height);
  }
  // The object's own position P and its model's position R (no height offset).
  void move(u32 o, Vec4 r, Vec4 p) {
    put_vec4(o + GOBJ_POSITION, p);
    put_vec4(get_u32(o + LO_MODEL) + TRIG_MODEL_TRANSLATION, r);
  }
  void controlled(u32 o) {
    put_u32(o + GOBJ_DESCRIPTOR, CONTROLLED_OBJECT_CLASS);
    put_u32(CONTROLLED_OBJECT_CLASS + CLASS_PARENT, 0);
  }
  // The names the object heard, in order.
  std::vector<u32> names() {
    std::vector<u32> n;
    for (const Heard& h : heard) n.push_back(h.name);
    return n;
  }
};

TEST_F(Trigger, ShapesGetNormalsCentresAndBoundingRadii) {
  put_f32(VOL + 40, 123.0f);  // init leaves +28..+63 alone
  EXPECT_EQ(call<u32>(0x144d40, VOL), VOL);
  EXPECT_EQ(get_f32(VOL + 40), 123.0f);
  EXPECT_EQ(get_u32(VOL + TRIGVOL_WORD20), 9u);
  square_portal(VOL);
  const u32 b = get_u32(VOL + TRIGVOL_SHAPE);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(get_u32(VOL + TRIGVOL_KIND), 0u);
  EXPECT_EQ(get_vec4(b + TRIGQ_NORMAL), (Vec4{0, 0, 1, 7}));
  EXPECT_EQ(get_vec4(VOL + TRIGVOL_CENTRE), (Vec4{1, 1, 0, 0}));
  EXPECT_EQ(get_f32(VOL + TRIGVOL_RADIUS), std::sqrt(2.0f));
  call<void>(0x1453a0, VOL, OUT);
  EXPECT_EQ(get_vec4(OUT + 48), (Vec4{0, 2, 0, 7}));

  // The fourth corner does not enter the extent.
  call<u32>(0x144d40, VOL2);
  corners(IN, {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 2, 0, 0}, {0, 10, 0, 0}});
  call<void>(0x144d70, VOL2, IN);
  EXPECT_EQ(get_vec4(VOL2 + TRIGVOL_CENTRE), (Vec4{1, 3, 0, 0}));
  EXPECT_EQ(get_f32(VOL2 + TRIGVOL_RADIUS), std::sqrt(10.0f));

  unit_box(VOL);
  EXPECT_EQ(get_u32(VOL + TRIGVOL_KIND), 1u);
  EXPECT_EQ(get_vec4(VOL + TRIGVOL_CENTRE), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_f32(VOL + TRIGVOL_RADIUS), std::sqrt(0.75f));
  call<void>(0x145430, VOL, OUT);
  EXPECT_EQ(get_vec4(OUT + 176), (Vec4{0, 0, -1, 0}));

  call<u32>(0x144d40, VOL);
  corners(IN, {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 2, 0, 3}, {2, 2, 2, 0}, {0, 2, 2, 5}, {0, 2, 0, 0}});
  call<void>(0x1450b0, VOL, IN);
  call<void>(0x1453d0, VOL, OUT);
  EXPECT_EQ(get_vec4(OUT + TRIGD_NORMAL1), (Vec4{0, 0, 1, 3}));
  EXPECT_EQ(get_vec4(OUT + TRIGD_NORMAL2), (Vec4{0, -1, 0, 5}));
  EXPECT_EQ(get_vec4(OUT + 80), (Vec4{0, 2, 0, 0}));

  cylinder(VOL, 1.0f, 4.0f);
  EXPECT_EQ(get_u32(VOL + TRIGVOL_KIND), 3u);
  Vec4 centre = get_vec4(VOL + TRIGVOL_CENTRE);
  EXPECT_EQ((Vec4{centre[0], centre[1], centre[2], 0}), (Vec4{0, 0, 2, 0}));
  EXPECT_EQ(get_f32(VOL + TRIGVOL_RADIUS), 2.0f);
  cylinder(VOL, 3.0f, 4.0f);
  EXPECT_EQ(get_f32(VOL + TRIGVOL_RADIUS), 3.0f);
  call<void>(0x1454b0, VOL, OUT, OUT + 16, OUT + 20);
  EXPECT_EQ(get_f32(OUT + 16), 3.0f);
  EXPECT_EQ(get_f32(OUT + 20), 4.0f);

  // A degenerate quadrilateral gets a zero normal.
  call<u32>(0x144d40, VOL);
  corners(IN, {{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}});
  call<void>(0x144d70, VOL, IN);
  Vec4 n = get_vec4(get_u32(VOL + TRIGVOL_SHAPE) + TRIGQ_NORMAL);
  EXPECT_EQ((Vec4{n[0], n[1], n[2], 0}), (Vec4{0, 0, 0, 0}));

  // No room on the heap: the kind is set and no shape is made.
  put_u32(HEAP_FREE, 16);
  call<u32>(0x144d40, VOL2);
  call<void>(0x1452c0, VOL2, IN, 1.0f, 2.0f);
  EXPECT_EQ(get_u32(VOL2 + TRIGVOL_KIND), 3u);
  EXPECT_EQ(get_u32(VOL2 + TRIGVOL_SHAPE), 0u);
}

TEST_F(Trigger, FlagsAndTheSetRecord) {
  call<u32>(0x144d40, VOL);
  call<void>(0x145380, VOL, 0x05);
  EXPECT_EQ(call<u32>(0x145390, VOL, 0x04), 1u);
  EXPECT_EQ(call<u32>(0x145390, VOL, 0x02), 0u);
  EXPECT_EQ(get_u32(SET + TRIGSET_TABLE), TRIGSET_TABLE_ADDR);
  EXPECT_EQ(get_u32(SET + TRIGSET_MARK), 9u);
  EXPECT_EQ(get_u32(SET + TRIGSET_WORD20), TRIGSET_WORD20_VALUE);
  put_vec4(IN, {1, 2, 3, 4});
  call<void>(0x1454e0, VOL, IN);
  EXPECT_EQ(get_vec4(VOL + TRIGVOL_CENTRE), (Vec4{1, 2, 3, 4}));
}

TEST_F(Trigger, SegmentCrossesTheSquarePortalOnlyAgainstItsNormal) {
  square_portal(VOL);
  const u32 b = get_u32(VOL + TRIGVOL_SHAPE);
  struct Case {
    Vec4 s, e;
    u32 want;
  };
  for (const Case& k : {Case{{1, 1, 1, 0}, {1, 1, -1, 0}, 1}, Case{{1, 1, -1, 0}, {1, 1, 1, 0}, 0},
                        Case{{3, 3, 1, 0}, {3, 3, -1, 0}, 0}, Case{{1, 1, 1, 0}, {1, 1, 0, 0}, 0},
                        Case{{2, 1, 1, 0}, {2, 1, -1, 0}, 1}, Case{{1, 1, 1, 0}, {5, 1, 1, 0}, 0}}) {
    put_vec4(IN, k.s);
    put_vec4(IN + 16, k.e);
    EXPECT_EQ(call<u32>(0x1455f0, b, b + 16, b + 32, b + 48, b + TRIGQ_NORMAL, IN, IN + 16), k.want)
        << k.s[0] << "," << k.s[2] << " -> " << k.e[0] << "," << k.e[2];
  }
}

TEST_F(Trigger, ClassMaskFollowsSideKindAndRegistry) {
  EXPECT_EQ(call<u32>(0x145800, OBJ), TRIGF_OTHER);
  controlled(OBJ);
  EXPECT_EQ(call<u32>(0x145800, OBJ), TRIGF_CONTROLLED);
  player(0, 0, OBJ, 1);
  EXPECT_EQ(call<u32>(0x145800, OBJ), TRIGF_CONTROLLED | TRIGF_ACTIVE | TRIGF_PLAYER0);
  player(0, 0, OBJ2, 0);
  player(1, 1, OBJ, 0);
  EXPECT_EQ(call<u32>(0x145800, OBJ), TRIGF_CONTROLLED | TRIGF_PLAYER1);
  put_u32(DEF + TRIG_DEF_SIDE, 2);
  EXPECT_EQ(call<u32>(0x145800, OBJ), TRIGF_SIDE);
}

TEST_F(Trigger, PassDeliversPortalEventsToObjectAndOwner) {
  square_portal(VOL);
  attach(VOL, TRIGF_OTHER);
  put_u32(TRIG_LOBJ_HEAD, OBJ);
  put_u32(OWNER + GOBJ_SERIAL, 77);
  // Entry, exit, then a path outside the square.
  move(OBJ, {1, 1, 1, 0}, {1, 1, -1, 0});
  call<void>(0x1458b0, SET);
  move(OBJ, {1, 1, -1, 0}, {1, 1, 1, 0});
  call<void>(0x1458b0, SET);
  move(OBJ, {3, 3, 1, 0}, {3, 3, -1, 0});
  call<void>(0x1458b0, SET);
  EXPECT_EQ(names(), (std::vector<u32>{TRIG_EVENT_ENTRY, TRIG_EVENT_EXIT}));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(heard[0].object, OBJ);
  EXPECT_EQ(heard[0].volume, VOL);
  const Told& t = told[0];
  EXPECT_EQ(t.owner, OWNER);
  EXPECT_EQ(t.table, TRIG_EVENT_TABLE);
  EXPECT_EQ(t.code_size, 8u | (64u << 16));
  EXPECT_EQ(t.name, TRIG_EVENT_ENTRY);
  EXPECT_EQ(t.target, OWNER);
  EXPECT_EQ(t.subject, OBJ);
  EXPECT_EQ(t.position, (Vec4{1, 1, -1, 0}));
  // The height of the definition raises both points: now both lie above the portal.
  heard.clear();
  put_f32(DEF + TRIG_DEF_HEIGHT, 5.0f);
  move(OBJ, {1, 1, 1, 0}, {1, 1, -1, 0});
  call<void>(0x1458b0, SET);
  EXPECT_TRUE(heard.empty());
}

TEST_F(Trigger, ClosedShapesReportEntryInsideAndExit) {
  unit_box(VOL);
  attach(VOL, TRIGF_OTHER);
  put_u32(TRIG_LOBJ_HEAD, OBJ);
  for (auto [r, p] : {std::pair<Vec4, Vec4>{{2, 0, 0, 0}, {0, 0, 0, 0}},
                      {{0, 0, 0, 0}, {0, 0, 0, 0}}, {{0, 0, 0, 0}, {0, 0, 0, 0}},
                      {{0, 0, 0, 0}, {0.6f, 0, 0, 0}}}) {
    move(OBJ, r, p);
    call<void>(0x1458b0, SET);
  }
  EXPECT_EQ(names(), (std::vector<u32>{TRIG_EVENT_ENTRY, TRIG_EVENT_INSIDE, TRIG_EVENT_INSIDE,
                                       TRIG_EVENT_EXIT}));
  // A cylinder tests its height below the base only (every point above the base passes).
  put_u32(SET + TRIGSET_FIRST, 0);
  cylinder(VOL2, 10.0f, 2.0f);
  attach(VOL2, TRIGF_OTHER);
  heard.clear();
  for (auto [r, p] : {std::pair<Vec4, Vec4>{{0, 0, -1.5f, 0}, {0, 0, -1.5f, 0}},
                      {{0, 0, -1.5f, 0}, {0, 0, -2, 0}}, {{0, 0, 1, 0}, {0, 0, 9, 0}},
                      {{0, 0, 0, 0}, {11, 0, 0, 0}}}) {
    move(OBJ, r, p);
    call<void>(0x1458b0, SET);
  }
  EXPECT_EQ(names(), (std::vector<u32>{TRIG_EVENT_INSIDE, TRIG_EVENT_EXIT, TRIG_EVENT_INSIDE,
                                       TRIG_EVENT_EXIT}));
  // The bounding sphere rejects a point far below a narrow cylinder before the shape test.
  put_u32(SET + TRIGSET_FIRST, 0);
  cylinder(VOL2, 1.0f, 2.0f);
  attach(VOL2, TRIGF_OTHER);
  heard.clear();
  move(OBJ, {0, 0, -1.5f, 0}, {0, 0, -1.5f, 0});
  call<void>(0x1458b0, SET);
  EXPECT_TRUE(heard.empty());
}

TEST_F(Trigger, FlagsDecideWhoHearsAndControlledObjectsWaitForScenes) {
  square_portal(VOL);
  attach(VOL, TRIGF_OTHER);
  controlled(OBJ);
  put_u32(TRIG_LOBJ_HEAD, OBJ);
  move(OBJ, {1, 1, 1, 0}, {1, 1, -1, 0});
  // A controlled object (mask 0x01) on a volume for others: only the object hears.
  call<void>(0x1458b0, SET);
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_TRUE(told.empty());
  // While a scene holds the trigger byte it is not tested at all.
  put_u32(SEQ_TABLE, SEQ_SLOTS);
  put_u32(SEQ_SLOT_COUNT, 1);
  put_u32(SEQ_SLOTS + SEQSLOT_KIND, SEQ_KIND_SCENE);
  put_u32(SEQ_SLOTS + SEQSLOT_SCENE, SCENE);
  put_u8(SCENE + SEQSCENE_INPUT_LOCK, 1);
  call<void>(0x1458b0, SET);
  EXPECT_EQ(heard.size(), 1u);
  // An object of another kind on a volume that takes only controlled objects: skipped.
  put_u8(SCENE + SEQSCENE_INPUT_LOCK, 0);
  put_u32(SET + TRIGSET_FIRST, 0);
  square_portal(VOL2);
  attach(VOL2, TRIGF_CONTROLLED);
  put_u32(OBJ + GOBJ_DESCRIPTOR, 0);
  heard.clear();
  call<void>(0x1458b0, SET);
  EXPECT_TRUE(heard.empty());
  // A side object (mask 0x02) that is also controlled: only the object hears.
  controlled(OBJ);
  put_u32(DEF + TRIG_DEF_SIDE, 2);
  call<void>(0x1458b0, SET);
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_TRUE(told.empty());
}

TEST_F(Trigger, PassSkipsObjectsWithoutDefinitionAndRunsPendingAttachesLast) {
  square_portal(VOL);
  attach(VOL, TRIGF_OTHER);
  put_u32(TRIG_LOBJ_HEAD, OBJ2);
  put_u32(OBJ2 + TRIG_LOBJ_NEXT, OBJ);
  move(OBJ, {1, 1, 1, 0}, {1, 1, -1, 0});
  put_u32(SET + TRIGSET_TABLE, SET_TABLE);
  put_vtable(SET_TABLE, {0, 0, SET_ATTACH});
  u32 attached = 0;
  size_t heard_before = 99;
  on_call(SET_ATTACH, [&](GuestContext& c) {
    attached = reg_u32(c, R_A1);
    heard_before = heard.size();
  });
  put_u32(SET + TRIGSET_PENDING_ATTACH, VOL2);
  call<void>(0x1458b0, SET);
  EXPECT_EQ(heard.size(), 1u);  // OBJ2 has no definition record
  EXPECT_EQ(attached, VOL2);
  EXPECT_EQ(heard_before, 1u);
}

TEST_F(Trigger, ObjectTestAndEventPosterAtTheirOwnEntries) {
  // The double portal: the segment through its second quadrilateral is an entry.
  call<u32>(0x144d40, VOL);
  corners(IN, {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 2, 0, 0}, {2, 2, 2, 0}, {0, 2, 2, 0}, {0, 2, 0, 0}});
  call<void>(0x1450b0, VOL, IN);
  attach(VOL, TRIGF_SIDE);
  put_vec4(OUT, {1, 3, 1, 0});       // P, beyond the wall y = 2 whose normal is -y
  put_vec4(OUT + 16, {1, 1, 1, 0});  // R
  call<void>(0x145970, SET, OUT, OUT + 16, OBJ, TRIGF_SIDE);
  EXPECT_EQ(names(), (std::vector<u32>{TRIG_EVENT_ENTRY}));
  ASSERT_EQ(told.size(), 1u);
  // The mask decides: an object of another kind with no matching flag is not tested.
  call<void>(0x145970, SET, OUT, OUT + 16, OBJ, TRIGF_OTHER);
  EXPECT_EQ(heard.size(), 1u);
  // The poster on its own: the subject's position and the name's hash.
  put_string(TRIG_EVENT_EXIT, "Exit");
  put_vec4(OBJ2 + GOBJ_POSITION, {4, 5, 6, 7});
  call<void>(0x1454f0, VOL, TRIG_EVENT_EXIT, OBJ2);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].name, TRIG_EVENT_EXIT);
  EXPECT_EQ(told[1].hash, name_hash_text(TRIG_EVENT_EXIT));
  EXPECT_EQ(told[1].subject, OBJ2);
  EXPECT_EQ(told[1].position, (Vec4{4, 5, 6, 7}));
}

}  // namespace trigger_volumes_test
}  // namespace paths_test
