// The level of the world of three items (level_world.h), on the real code: loaded, played thirty
// frames, left, loaded again and played, with no line of a refused or left-out record and nothing
// read or written outside guest memory or in the page at address 0 (the fixture fails a test on
// those). Each record of the world file shows in play that the game read it: the streamed blocks
// linked and their draw resources sent (a draw slot's too, and the part set and part table a block
// links over the image's), the items drawn through the portals (the clipped one narrowing its own
// camera, the linked one a view slot), every texture uploaded (the three-plane texture's planes,
// the indexed ones' palettes at their formats' sizes), the hall's fog and overlay applied (and the
// annex's, the vault's none, as the cameras are put in each item), the linked portal's ramp
// stepped, the precipitation set up for the height grid's rain as the level starts, its drops and
// hits spawned on the grounds the grid's samples give, the environment's scale and angle set, and
// the ground under the shot coloured by the annex's surface record from its 8-bit texture, then by
// the hall's floor and the vault's triangle. And the world props the script makes of the hall's
// placed instances: bound, activated when the hall is present, their parts colliding by their
// collision blocks or boxes, their attachment items taken, the crate playing its model's first
// segment (the lid posed by its keys, the box by its bounds track, the parts drawn by their draw
// resources), the chest posed at the end of the second. And the animated props the script makes
// from the main pack's definitions: the urn (ScriptType37) placing, posing and drawing its draw
// resource's parts on the statue's animation resource, the bust (ScriptType36) drawn over its own
// mesh and three-plane skin and colliding by its draw resource's collision block; and the spare
// draw resources (types 2001, 2003 to 2006) and the animation resource of type 8002, made and
// prepared as the level loads.
//
// What reaches the GIF goes nowhere.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/model_draw/model_draw.h"
#include "guest/paths/paths.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/model/model.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/small_systems/small_systems.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "guest/world/world_view.h"
#include "tests/guest/startup/level_world.h"
#include "tests/support/ripple_words.h"
#include "runtime/dma_vif_vu/vif.h"
#include "tests/support/draw_path.h"
#include "tests/support/drawn_level.h"

namespace level_world_test {

using level_fixture::expect_fresh_words;

using namespace level_world;

class LevelWorld : public WorldLevel {
 protected:
  // Whether the chains left in the VIF1 or the GIF ring refer to data at `data` (a 'ref' tag
  // naming it), of `qwords` quadwords when that is given.
  static bool rings_refer_to(u32 data, s32 qwords = -1) {
    for (u32 word : {guest::DPK_VIF1_CONTEXT_WORD, guest::DPK_GIF_CONTEXT_WORD}) {
      const u32 context = mem_load32(word);
      const u32 base = mem_load32(context + guest::DPK_BUF_BASE) & guest::DPK_PHYSICAL_MASK,
                bytes = mem_load32(context + guest::DPK_SIZE_BYTES);
      for (u32 q = base; q + 16 <= base + bytes; q += 16)
        if ((mem_load32(q) & guest::DMATAG_ID_MASK) == guest::DMATAG_REF &&
            mem_load32(q + 4) == data && (qwords < 0 || (mem_load32(q) & 0xffff) == u32(qwords)))
          return true;
    }
    return false;
  }
  static u32 item(u32 i) {
    return mem_load32(mem_load32(guest::world_data() + guest::WD_ITEMS) + 4 * i);
  }
  static u32 portal(u32 i) {
    return mem_load32(guest::world_data() + guest::WD_PORTALS) + guest::WP_BYTES * i;
  }
  // The cameras the frame's traversal reached item i with.
  u32 cameras_of(u32 i) {
    u32 n = 0;
    for (u32 cam = guest::dedup_get_entry(ctx, i); cam != 0 && n < 16;
         cam = get_u32(cam + guest::CAMREC_NEXT))
      ++n;
    return n;
  }
  // The texel data (and palettes) of texture `id`'s Surface, as its upload sends them: a
  // three-plane image's planes' texels, an indexed image's palette and texels.
  std::vector<u32> texture_data(u32 id) {
    using namespace guest;
    const u32 material = dtype_lookup_indexed(ctx, s32(id));
    EXPECT_NE(material, 0u) << "texture " << id << " registered";
    const u32 s = material != 0 ? get_u32(material + MAT_SURFACE) : 0;
    EXPECT_NE(s, 0u) << "texture " << id << " with its Surface";
    if (s == 0) return {};
    if (surface_format_is_planar(s32(get_u32(s + SURFACE_FORMAT)))) {
      std::vector<u32> planes;
      for (u32 k = 0; k < SURFACE_PLANE_COUNT; ++k)
        planes.push_back(get_u32(get_u32(s + SURFACE_PLANES + 4 * k) + SURFACE_LEVEL_DATA));
      return planes;
    }
    std::vector<u32> data = {get_u32(s + SURFACE_LEVEL_DATA)};
    if (get_u32(s + SURFACE_PALETTE_DATA) != 0) data.push_back(get_u32(s + SURFACE_PALETTE_DATA));
    return data;
  }

  // One play of the level: loaded, thirty frames, the checks, left.
  void play_and_check() {
    using namespace guest;
    testing::internal::CaptureStderr();
    enter_level();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the world loaded\n" << err;
    // The precipitation set up as the level started, for the grid's rain: its pools of drops and
    // of hits taken afresh from the heap, empty; the script has switched it on.
    EXPECT_EQ(get_u32(PRECIP_MODE), LEVEL_GRID_MODE);
    for (auto [pool, capacity] : {std::pair<u32, s32>{PRECIP_FALL_POOL, PRECIP_FALL_CAPACITY_0},
                                  {PRECIP_HIT_POOL, PRECIP_HIT_CAPACITY}}) {
      EXPECT_NE(get_u32(pool + PPOOL_BASE), 0u) << std::hex << pool;
      EXPECT_EQ(get_u32(pool + PPOOL_END), get_u32(pool + PPOOL_BASE)) << std::hex << pool;
      EXPECT_EQ(get_u32(pool + PPOOL_FREE), u32(capacity)) << std::hex << pool;
    }
    EXPECT_EQ(get_u8(PRECIP_ENABLED), 1u);
    // Set-up: the environment's scale and angle, the linked portal's ramp.
    EXPECT_EQ(get_f32(WORLD_ENV_SCALE), LEVEL_ENV_SCALE);
    EXPECT_EQ(get_f32(WORLD_ENV_ANGLE), LEVEL_ENV_ANGLE * WORLD_DEG_TO_RAD);
    ASSERT_EQ(get_u32(WORLD_RAMP_COUNT), 1u) << "one ramp: the linked portal's";
    const u32 ramp = get_u32(WORLD_RAMP_ARRAY);
    EXPECT_EQ(get_u32(ramp + RAMP_KEY), PORTAL_LINKED);
    EXPECT_EQ(get_f32(ramp + RAMP_VALUE), LINK_RAMP_VALUE);
    EXPECT_EQ(get_f32(ramp + RAMP_SPEED), LINK_RAMP_SPEED);

    // Thirty frames, the shot's tint after each (the precipitation's last eye cleared first).
    put_vec4(PRECIP_PREV_EYE, {0, 0, 0, 0});
    const u32 shot = get_u32(get_u32(VM_BASE) + level_fixture::DRAWN_SHOT_GLOBAL);
    ASSERT_NE(shot, 0u);
    std::vector<test::Vec4> tints;
    testing::internal::CaptureStderr();
    bool ran = true;
    for (int f = 0; f < 30 && ran; ++f) {
      ran = frames(1);
      tints.push_back(get_vec4(shot + KOB_DRAW_ITEM + DITEM_TINT));
    }
    err += testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ran) << err;
    // The kind objects' messages (level_world_kinds.h) that their receivers' classes leave out
    // for want of the message classes' tables are no record's.
    std::string records;
    for (size_t at = 0, end; at < err.size(); at = end + 1) {
      end = err.find('\n', at);
      if (end == std::string::npos) end = err.size();
      if (err.compare(at, 6, "[msg] ") != 0) records += err.substr(at, end + 1 - at);
    }
    for (const char* tag : {"[world]", "[render]", "[surface]", "[draw]", "left out"})
      EXPECT_EQ(level_fixture::LevelMachine::lines_with(records, tag), 0u) << tag << "\n" << err;

    // The items: all present, all drawn in the last frame; the annex last through the linked
    // portal's view slot, whose camera looks out of the annex's portal to the vault.
    for (u32 i = 0; i < ITEM_COUNT; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(s32(get_u32(WORLD_STREAM + WSTR_ITEMS + WSI_BYTES * i + WSI_STATE)),
                WSTR_ITEM_PRESENT);
      const u32 visit = get_u32(WORLD_STATE + WS_VISIT_ENTRIES) + VIS_BYTES * i;
      EXPECT_EQ(get_u8(visit + VIS_VISIBLE), 1u) << "drawn";
      EXPECT_EQ(get_u8(visit + VIS_CAMERA_FLAG), i == ANNEX ? 1u : 0u);
    }
    EXPECT_EQ(get_u32(WORLD_STATE + WS_SLOT_COUNT), 1u) << "one view slot";
    EXPECT_EQ(get_u32(WORLD_STATE + WS_SLOT_PORTALS), portal(PORTAL_LINKED));
    // The hall with the frame's camera; the annex with it (through the open portal) and with the
    // linked portal's; the vault with it (through the annex) and with the clipped portal's.
    EXPECT_EQ(cameras_of(HALL), 1u);
    EXPECT_EQ(cameras_of(ANNEX), 2u);
    EXPECT_EQ(cameras_of(VAULT), 2u);

    // Every surface's draw resource came in its item's block and was sent by its data.
    const u32 surfaces[ITEM_COUNT] = {HALL_SURFACES, ANNEX_SURFACES, VAULT_SURFACES};
    u32 sent = 0;
    for (u32 i = 0; i < ITEM_COUNT; ++i) {
      const u32 root = get_u32(item(i) + WI_DRAW_ROOT);
      ASSERT_EQ(get_u32(root + NODE_CHILD_COUNT), surfaces[i]);
      for (u32 k = 0; k < surfaces[i]; ++k) {
        SCOPED_TRACE(testing::Message() << "item " << i << " surface " << k);
        const u32 res = get_u32(get_u32(root + NODE_CHILDREN + 4 * k) + WDN_RES);
        ASSERT_NE(res, 0u) << "its block's draw resource attached";
        const u32 entry = get_u32(get_u32(res + DRES_ENTRIES));
        for (u32 b = 0; b < get_u32(entry + DBS_COUNT); ++b) {
          const u32 batch = get_u32(entry + DBS_BATCHES) + DB_BYTES * b;
          EXPECT_TRUE(ring_refers_to(get_u32(batch + DB_DATA), get_u16(batch + DB_QWORDS)))
              << "batch " << b << " sent";
          ++sent;
        }
      }
    }
    EXPECT_EQ(sent, HALL_SURFACES + ANNEX_SURFACES + VAULT_SURFACES + 1);
    // The vault's block's draw slot hangs on the vault's root, its resource sent by its data.
    {
      const u32 root = get_u32(item(VAULT) + WI_DRAW_ROOT);
      const u32 slot = get_u32(get_u32(root + WDN_SLOTS));
      ASSERT_NE(slot, 0u) << "the block's draw slot";
      EXPECT_EQ(get_mat4(slot)[3][0], VAULT_SLOT_AT[0]);
      const u32 res = get_u32(slot + DSLOT_RES);
      ASSERT_NE(res, 0u);
      const u32 batch = get_u32(get_u32(get_u32(res + DRES_ENTRIES)) + DBS_BATCHES);
      EXPECT_TRUE(ring_refers_to(get_u32(batch + DB_DATA), get_u16(batch + DB_QWORDS)));
    }
    // Every texture was uploaded: the resident ones and the one the vault's block brought.
    for (u32 id = 0; id < TEX_COUNT; ++id)
      for (u32 data : texture_data(id))
        EXPECT_TRUE(rings_refer_to(data)) << "texture " << id << " at " << std::hex << data;
    // The indexed textures' palettes are sent at their formats' sizes: 256 colours for the 8-bit
    // texture, 16 for the 4-bit one (the 16 colours' 64 bytes, not 1024 from where they lie).
    for (auto [id, colours] : {std::pair<u32, s32>{TEX_INDEX8, 256}, {TEX_INDEX4, 16}}) {
      const std::vector<u32> data = texture_data(id);
      ASSERT_EQ(data.size(), 2u) << "texture " << id << ": its texels and its palette";
      EXPECT_TRUE(rings_refer_to(data[1], colours * 4 / 16)) << "texture " << id << "'s palette";
    }
    const u32 streamed = dtype_lookup_indexed(ctx, s32(TEX_STREAMED));
    EXPECT_TRUE(streamed >= pagemap_translate(ctx, world_level_blocks()[VAULT].offset) &&
                streamed < pagemap_translate(ctx, world_level_blocks()[VAULT].offset) + 0x800)
        << "the streamed texture's entry is the vault block's";

    // The hall's fog and overlay entries.
    EXPECT_EQ(get_u32(FOG_MODE), HALL_FOG_MODE & 0xffff);
    EXPECT_EQ(get_f32(FOG_DENSITY), HALL_FOG_VALUE_B);
    for (u32 k = 0; k < 3; ++k)
      EXPECT_EQ(get_u32(FOG_END_TARGET + 4 * k), HALL_FOG_COLOUR_A >> (8 * k) & 0xff) << k;
    EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 1u);
    EXPECT_EQ(get_u8(FXR_FILTER_RED), HALL_OVERLAY_COLOUR & 0xff);
    EXPECT_EQ(get_u8(FXR_FILTER_GREEN), HALL_OVERLAY_COLOUR >> 8 & 0xff);
    EXPECT_EQ(get_u8(FXR_FILTER_BLUE), HALL_OVERLAY_COLOUR >> 16 & 0xff);
    // The ramp's phase moved on by its speed; the precipitation, which steps only over a height
    // grid of rain or snow, took the camera's eye.
    const f32 phase = get_f32(ramp + RAMP_PHASE);
    EXPECT_GT(phase, 0.0f);
    EXPECT_LT(phase, 6.2831855f);
    const test::Vec4 eye = get_vec4(objslot_get(ctx, 0) + PCS_EYE);
    const test::Vec4 took = get_vec4(PRECIP_PREV_EYE);
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(took[k], eye[k], 1e-4f) << k;
    expect_rain_on_the_grid();

    // The ground under the shot: first the annex's surface record, its 8-bit texture's one
    // colour (over 128); then the hall's floor, the only ground greener than that; then the
    // vault's triangle, the only ground bluer. The tint eases a fifth of the way to the ground's
    // colour each frame.
    const f32 annex[3] = {f32(INDEX8_COLOUR & 0xff) / 128.0f,
                          f32(INDEX8_COLOUR >> 8 & 0xff) / 128.0f,
                          f32(INDEX8_COLOUR >> 16 & 0xff) / 128.0f};
    size_t first = 0;
    while (first < tints.size() && tints[first][0] == 1.0f) ++first;
    ASSERT_LT(first, 8u) << "the shot is drawn within eight frames";
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(tints[first][k], annex[k]) << k;
    size_t greener = first, bluer = first;
    while (greener < tints.size() && !(tints[greener][1] > annex[1] + 0.05f)) ++greener;
    while (bluer < tints.size() && !(tints[bluer][2] > annex[2] + 0.05f)) ++bluer;
    EXPECT_LT(greener, 8u) << "the hall's floor under the shot within eight frames";
    EXPECT_LT(bluer, 8u) << "the vault's triangle under it within eight frames";
    EXPECT_LT(greener, bluer);
    for (u32 k = 0; k < 3; ++k)
      EXPECT_NEAR(tints.back()[k], f32(VAULT_GROUND_COLOUR[k]) / 255.0f, 0.05f) << k;

    expect_props_played();
    expect_animated_props_played();
    expect_dome_drawn();
    expect_fog_and_overlay_follow_the_camera();
    leave_level();
  }

  // The camera dome: the world's block loaded and its grid built (the first vertex at the
  // grid's corner (-r, r), on the cone of height r, transparent, starting a strip), and its set
  // queued and drawn each frame: its one layer's texture offsets scroll along 45 degrees (u and v
  // alike), a part of one texture.
  void expect_dome_drawn() {
    using namespace guest;
    const u32 world = get_u32(WORLD_STATE + WS_DATA);
    EXPECT_GT(get_u32(N_DOME_BLOCK), world) << "a block of the world";
    EXPECT_EQ(get_u32(N_DOME_BLOCK), get_u32(world + WD_MODULE_N)) << "the world's dome block";
    EXPECT_EQ(get_u8(N_DOME_PRESENT), 1u);
    const u32 mesh = get_u32(N_DOME_MESH);
    ASSERT_NE(mesh, 0u);
    const f32 r = get_f32(WORLD_STATE + WS_MODULE_N_VALUE);
    const u32 v = vu1batch_record_addr(ctx, mesh, 0, 0);
    EXPECT_EQ(get_f32(v + 16 + 12), 0.0f) << "outside the disc";
    EXPECT_EQ(get_f32(v + 32), -r);
    EXPECT_EQ(get_f32(v + 32 + 4), r);
    EXPECT_NEAR(get_f32(v + 32 + 8), r - std::sqrt(2.0f) * r, 1e-3f * r);
    EXPECT_EQ(get_u32(v + 32 + 12), 0x8000u) << "a new strip";
    const f32 u_offset = get_f32(N_LAYER_TABLE), v_offset = get_f32(N_LAYER_TABLE + 16);
    EXPECT_NE(u_offset, 0.0f) << "scrolled";
    EXPECT_NEAR(u_offset, v_offset, 1e-5f);
    EXPECT_LT(std::fabs(u_offset), 1.0f);
  }

  // The cameras put in each item in turn, as a scene puts them in an item (every camera set's
  // world item), two frames each: in the annex its fog entry 0 and overlay entry 1 are applied;
  // the vault names none (the fog stays as it was, the overlay is off); back in the hall its own
  // entries are applied again. The vault does not want the hall: there the hall's block is
  // dropped (its item absent, no longer resident), and back in the hall it is read again, the
  // hall present once more a few frames later.
  void expect_fog_and_overlay_follow_the_camera() {
    using namespace guest;
    struct Case {
      u32 item, fog, fog_mode;
      f32 density;
      u32 fog_colour;
      bool overlay;
      u32 overlay_colour;
      s32 hall_state;
    };
    const Case cases[] = {{ANNEX, ANNEX_FOG, ANNEX_FOG_MODE, ANNEX_FOG_VALUE_B, ANNEX_FOG_COLOUR_A,
                           true, ANNEX_OVERLAY_COLOUR, WSTR_ITEM_PRESENT},
                          {VAULT, ANNEX_FOG, ANNEX_FOG_MODE, ANNEX_FOG_VALUE_B, ANNEX_FOG_COLOUR_A,
                           false, 0, WSTR_ITEM_ABSENT},
                          {HALL, HALL_FOG, HALL_FOG_MODE, HALL_FOG_VALUE_B, HALL_FOG_COLOUR_A,
                           true, HALL_OVERLAY_COLOUR, WSTR_ITEM_LOADING}};
    const auto hall_state = [this] {
      return s32(get_u32(WORLD_STREAM + WSTR_ITEMS + HALL * WSI_BYTES + WSI_STATE));
    };
    const auto hall_resident = [this] {
      return (get_u32(WORLD_STREAM + WSTR_RESIDENT) >> HALL & 1) != 0;
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "the camera in item " << k.item);
      seqhost_cams_world_item(ctx, 0, s32(k.item));
      testing::internal::CaptureStderr();
      const bool ran = frames(2);
      const std::string err = testing::internal::GetCapturedStderr();
      ASSERT_TRUE(ran) << err;
      EXPECT_EQ(level_fixture::LevelMachine::lines_with(err, "[world]"), 0u) << err;
      EXPECT_EQ(get_u32(objslot_get(ctx, 0) + PCS_WORLD_ITEM), k.item) << "it stayed there";
      EXPECT_EQ(hall_state(), k.hall_state);
      EXPECT_EQ(hall_resident(), k.hall_state == WSTR_ITEM_PRESENT);
      EXPECT_EQ(get_u32(WORLD_STATE + WS_FOG_CURRENT), k.fog);
      EXPECT_EQ(get_u32(FOG_MODE), k.fog_mode & 0xffff);
      EXPECT_EQ(get_f32(FOG_DENSITY), k.density);
      for (u32 c = 0; c < 3; ++c)
        EXPECT_EQ(get_u32(FOG_END_TARGET + 4 * c), k.fog_colour >> (8 * c) & 0xff) << c;
      EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), k.overlay ? 1u : 0u);
      if (!k.overlay) continue;
      EXPECT_EQ(get_u8(FXR_FILTER_RED), k.overlay_colour & 0xff);
      EXPECT_EQ(get_u8(FXR_FILTER_GREEN), k.overlay_colour >> 8 & 0xff);
      EXPECT_EQ(get_u8(FXR_FILTER_BLUE), k.overlay_colour >> 16 & 0xff);
    }
    for (int f = 0; f < 16 && hall_state() != WSTR_ITEM_PRESENT; ++f) ASSERT_TRUE(frames(1));
    EXPECT_TRUE(hall_resident()) << "the hall's block read again";
    EXPECT_EQ(hall_state(), WSTR_ITEM_PRESENT);
  }

  // The ground under (x, y) as the height grid's samples give it, the cell held to the grid.
  static f32 grid_height(f32 x, f32 y) {
    const f32 origin = -test::ROOM_HALF;
    const s32 c = std::clamp(s32((x - origin) * LEVEL_GRID_SCALE), 0, s32(LEVEL_GRID_COLUMNS) - 1);
    const s32 r = std::clamp(s32((y - origin) * LEVEL_GRID_SCALE), 0, s32(LEVEL_GRID_ROWS) - 1);
    return f32(LEVEL_GRID_SAMPLES[u32(c) * LEVEL_GRID_ROWS + u32(r)]) / 12.0f;
  }
  // The rain as thirty frames leave it: drops and hits live, each hit on the ground under it,
  // each drop's lifetime ending on a ground the grid holds (a drop falling straight down: the
  // ground under it), grounds of more than one sample among them.
  void expect_rain_on_the_grid() {
    using namespace guest;
    const u32 hits = get_u32(PRECIP_HIT_POOL + PPOOL_LIVE);
    const u32 drops = get_u32(PRECIP_FALL_POOL + PPOOL_LIVE);
    ASSERT_GT(hits, 0u) << "hits spawned";
    ASSERT_GT(drops, 0u) << "drops spawned";
    std::set<f32> grounds;
    for (u32 i = 0; i < hits; ++i) {
      const test::Vec4 at = get_vec4(get_u32(PRECIP_HIT_POOL + PPOOL_BASE) + PHIT_BYTES * i);
      EXPECT_NEAR(at[2], grid_height(at[0], at[1]), 1e-5f) << "hit " << i;
      grounds.insert(grid_height(at[0], at[1]));
    }
    u32 straight = 0;
    for (u32 i = 0; i < drops; ++i) {
      const u32 d = get_u32(PRECIP_FALL_POOL + PPOOL_BASE) + PDROP_BYTES * i;
      const test::Vec4 at = get_vec4(d + PDROP_POS), dir = get_vec4(d + PDROP_DIR);
      const f32 fall = get_f32(d + PDROP_LIFE) * get_f32(d + PDROP_SPEED) * std::fabs(dir[2]);
      const f32 ground = at[2] - fall, tolerance = 1e-5f * std::fabs(at[2]) + 1e-4f;
      if (dir[0] == 0.0f && dir[1] == 0.0f) {
        EXPECT_NEAR(ground, grid_height(at[0], at[1]), tolerance) << "drop " << i;
        grounds.insert(grid_height(at[0], at[1]));
        ++straight;
      } else {
        bool on_a_sample = false;
        for (s16 sample : LEVEL_GRID_SAMPLES)
          on_a_sample |= std::fabs(ground - f32(sample) / 12.0f) <= tolerance;
        EXPECT_TRUE(on_a_sample) << "drop " << i << " ends at " << ground;
      }
    }
    EXPECT_GT(straight, 0u) << "drops of the main direction, straight down";
    EXPECT_GE(grounds.size(), 2u) << "grounds of more than one sample";
  }

  // The pack's resource of type `type` in the directory's group `key1`: its object's data.
  u32 resource(s32 key1, u32 type) {
    using namespace guest;
    const u32 entry = game_keytable_find(ctx, STB1_KEYTABLE_SLOT, key1, PROP_KEY2);
    const u32 value = entry != 0 ? table16_find(ctx, entry, s32(type)) : 0;
    return value != 0 ? get_u32(value + startup::RES_DATA) : 0;
  }
  // The native object of the script's static instance i.
  u32 instance_object(u32 i) {
    using namespace guest;
    return get_u32(get_u32(get_u32(SCRIPT_STATICS) + 4 + 4 * i) + SINST_NATIVE);
  }
  // The urn and the bust as thirty frames leave them, and the spare group as the load left it.
  void expect_animated_props_played() {
    using namespace guest;
    // The urn: its draw resource's parts placed (their matrices carried by the object's), its
    // instance made from the statue's animation resource and posed, both parts drawn (the last
    // part's placement is the draw's), a box body.
    const u32 urn = instance_object(URN_INSTANCE);
    ASSERT_EQ(get_u32(urn + GOBJ_VTABLE), ST37_VTABLE) << "the urn is a ScriptType37";
    const u32 item = get_u32(urn + ST37_ITEM), inst = get_u32(urn + ST37_INSTANCE);
    ASSERT_NE(item, 0u);
    ASSERT_NE(inst, 0u);
    EXPECT_EQ(get_u32(item + DITEM_RESOURCE), resource(URN_KEY1, PROP_KEY_DRAW));
    ASSERT_EQ(get_u32(urn + ST37_ATTACH_COUNT), 2u) << "its draw resource's two parts";
    const u32 attach = get_u32(urn + ST37_ATTACH);
    for (u32 k = 0; k < 2; ++k)
      for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(get_f32(attach + 64 * k + 48 + 4 * i), URN_PARTS[k][i]) << k << " " << i;
    EXPECT_EQ(get_u32(inst + MINST_RESOURCE), resource(URN_KEY1, PROP_KEY_ANIM));
    EXPECT_EQ(get_u32(inst + MINST_BONES), 1u) << "the statue's skeleton";
    EXPECT_NE(get_u8(inst + MINST_FLAGS) & MINST_FLAG_POSED, 0) << "posed";
    EXPECT_EQ(get_u32(item + DITEM_PART_MATRIX), attach + 64) << "drawn to its last part";
    ASSERT_NE(get_u32(urn + STB1_BODY), 0u);
    EXPECT_EQ(get_u32(get_u32(urn + STB1_BODY) + CB_KIND), u32(SHAPE_BOX));
    // The bust: its model object over its own mesh and its three-plane skin, whose planes were
    // uploaded as it was drawn; its body the collision block of its draw resource's part.
    const u32 bust = instance_object(BUST_INSTANCE);
    ASSERT_EQ(get_u32(bust + GOBJ_VTABLE), ST36_VTABLE) << "the bust is a ScriptType36";
    ASSERT_NE(get_u32(bust + ST36_MODEL), 0u);
    const u32 skin = resource(BUST_KEY1, PROP_KEY_SKIN);
    ASSERT_NE(skin, 0u);
    ASSERT_TRUE(surface_format_is_planar(s32(get_u32(skin + SURFACE_FORMAT))));
    for (u32 k = 0; k < SURFACE_PLANE_COUNT; ++k) {
      const u32 plane = get_u32(skin + SURFACE_PLANES + 4 * k);
      EXPECT_TRUE(rings_refer_to(get_u32(plane + SURFACE_LEVEL_DATA))) << "skin plane " << k;
    }
    const u32 body = get_u32(bust + STB1_BODY);
    ASSERT_NE(body, 0u);
    EXPECT_EQ(get_u32(body + CB_KIND), u32(SHAPE_MESH));
    const u32 bust_draw = resource(BUST_KEY1, PROP_KEY_DRAW);
    EXPECT_EQ(get_u32(body + CB_MESH),
              get_u32(get_u32(get_u32(bust_draw + DRES_PARTS)) + DPART_AUX));
    EXPECT_EQ(get_vec4(body + CB_MESH_MIN), (test::Vec4{-1, -1, 0, 0}));
    EXPECT_EQ(get_vec4(body + CB_MESH_MAX), (test::Vec4{1, 1, 0, 0}));
    // The spare group: each draw resource prepared in place, the 8002 resource made over its
    // data.
    for (u32 type : SPARE_DRAW_TYPES) {
      const u32 res = resource(SPARE_KEY1, type);
      ASSERT_NE(res, 0u) << type;
      EXPECT_EQ(get_u8(res + DRES_PREPARED), 1u) << type;
    }
    EXPECT_NE(resource(SPARE_KEY1, 8002), 0u);
  }

  // The world prop bound to placed instance `index`, found in the prop list's chain of the hall.
  u32 prop_of(s32 index) {
    using namespace guest;
    const u32 inst = world_rec160_get(ctx, index);
    for (u32 o = get_u32(PLST_HEADS + 4 * HALL), n = 0; o != 0 && n < 8;
         o = get_u32(o + ST35_NEXT), ++n)
      if (get_u32(o + ST35_INSTANCE) == inst) return o;
    return 0;
  }
  // The crate and the chest as thirty frames leave them: bound, active with their collision
  // bodies (the crate's by its parts' collision blocks, the chest's by their boxes) and the
  // bases' attachment items, all of the part table the annex's block linked over the image's;
  // the crate playing segment 0, its lid where the block's keys put it and its box the bounds
  // track's, its parts drawn by the draw resources of the block's part set; the chest posed at
  // the end of segment 1, as its script asked before it was enabled.
  void expect_props_played() {
    using namespace guest;
    const u32 crate = prop_of(0), chest = prop_of(1);
    ASSERT_NE(crate, 0u) << "the crate in the hall's chain";
    ASSERT_NE(chest, 0u) << "the chest in the hall's chain";
    EXPECT_EQ(get_u32(PLST_ACTIVE_COUNT), 2u) << "each base's attachment item";
    // The part table and the part set over the image's are the annex block's.
    const u32 annex_block = pagemap_translate(ctx, world_level_blocks()[ANNEX].offset);
    const u32 model = world_rec24_get(ctx, 0), inst = world_rec160_get(ctx, 0);
    for (u32 over : {get_u32(model + REC24_OVERRIDE), get_u32(inst + REC160_OVERRIDE)})
      EXPECT_TRUE(over >= annex_block && over < annex_block + world_level_blocks()[ANNEX].bytes)
          << "the annex block's override";
    EXPECT_NE(get_u32(model + REC24_REPLACED), 0u) << "over the image's";
    EXPECT_NE(get_u32(inst + REC160_REPLACED), 0u) << "over the image's";
    for (u32 o : {crate, chest}) {
      SCOPED_TRACE(o == crate ? "crate" : "chest");
      ASSERT_EQ(get_u32(o + ST35_PART_COUNT), CRATE_PARTS);
      EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 1u) << "activated";
      for (u32 k = 0; k < CRATE_PARTS; ++k) {
        SCOPED_TRACE(k);
        const u32 part = get_u32(o + ST35_PARTS) + GO208_BYTES * k;
        const u32 body = get_u32(part + GO208_BODY);
        ASSERT_NE(body, 0u) << "its part's body";
        EXPECT_EQ(get_u32(part + GO208_OWNER), o);
        const u32 entry = st35_part_entry(ctx, o, k);
        ASSERT_EQ(entry, get_u32(get_u32(model + WMODEL_PART_TABLE) + WPARTTAB_ENTRIES) +
                             MPART_BYTES * k);
        if (o == crate) {
          EXPECT_EQ(get_u32(body + CB_KIND), u32(SHAPE_MESH)) << "its collision block";
          EXPECT_EQ(get_u32(body + CB_MESH), get_u32(entry + MPART_MESH));
          constexpr f32 B = CRATE_BLOCK_HALF;
          EXPECT_EQ(get_vec4(body + CB_MESH_MIN), (test::Vec4{-B, -B, 0, 0}));
          EXPECT_EQ(get_vec4(body + CB_MESH_MAX), (test::Vec4{B, B, 0, 0}));
        } else {
          EXPECT_EQ(get_u32(body + CB_KIND), u32(SHAPE_BOX)) << "its box";
          EXPECT_EQ(get_vec4(body + CB_BOX_HALF)[2], 0.5f) << "half the part entry's height";
        }
      }
      const u32 attached = get_u32(PLST_ACTIVE + PLST_LIST_HEAD);
      bool found = false;
      for (u32 node = attached; node != 0; node = get_u32(node + LMN_NEXT))
        found |= get_u32(node + LMN_OWNER) == o &&
                 get_u32(node + LMN_ELEMENT) ==
                     get_u32(get_u32(st35_part_entry(ctx, o, 0) + MPART_ATTACH) + CEB_ELEMS);
      EXPECT_TRUE(found) << "its base's attachment item";
    }
    // The crate plays segment 0 ("lift"): its lid's pose rises CRATE_LIFT over the segment, its box
    // follows the segment's bounds track.
    const u32 player = get_u32(crate + ST35_PLAYER);
    ASSERT_NE(player, 0u);
    EXPECT_EQ(get_u32(player + ANIM_INDEX), 0u);
    const f32 t = get_f32(player + ANIM_TIME);
    EXPECT_GT(t, 0.3f) << "thirty frames of it";
    EXPECT_LT(t, 1.0f);
    const test::Mat4 pose = get_mat4(get_u32(crate + ST35_LOCALS) + 64);
    const f32 lid = pose[3][2];
    EXPECT_NEAR(lid, CRATE_BLOCK_LIFT * t, 0.02f) << "the lid's pose at the segment's time";
    for (u32 r = 0; r < 3; ++r)
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(pose[r][k], r == k ? 1.0f : 0.0f) << "unturned";
    const f32 top = CRATE_BOX_TOP[0][0] + (CRATE_BOX_TOP[0][1] - CRATE_BOX_TOP[0][0]) * t;
    EXPECT_NEAR(get_f32(crate + STB1_BOX_HALF + 8), top / 2, 0.03f) << "the bounds track's box";
    // The lid's body stands where its pose and part entry put it.
    const u32 lid_body = get_u32(get_u32(crate + ST35_PARTS) + GO208_BYTES + GO208_BODY);
    EXPECT_NE(lid_body, 0u);
    const test::Mat4 lid_at = get_mat4(get_u32(crate + ST35_PARTS) + GO208_BYTES + GOBJ_MATRIX);
    EXPECT_EQ(lid_at[3][0], CRATE_AT[0]);
    EXPECT_EQ(lid_at[3][1], CRATE_AT[1]);
    EXPECT_EQ(lid_at[3][2], CRATE_AT[2] + CRATE_LID_Z + lid);
    EXPECT_EQ(lid_at[0], (test::Vec4{1, 0, 0, 0}));
    // Its parts are drawn by their draw resources (the part set the block linked over the
    // image's), of the block's texture.
    const u32 set = get_u32(world_rec160_get(ctx, 0) + WINST_PART_SET);
    ASSERT_EQ(get_u32(set + OVR160_RES_COUNT), CRATE_PARTS);
    for (u32 k = 0; k < CRATE_PARTS; ++k) {
      const u32 res = get_u32(get_u32(set + OVR160_RES) + 4 * k);
      const u32 batch = get_u32(get_u32(get_u32(res + DRES_ENTRIES)) + DBS_BATCHES);
      EXPECT_TRUE(ring_refers_to(get_u32(batch + DB_DATA), get_u16(batch + DB_QWORDS)))
          << "part " << k << " drawn";
      EXPECT_EQ(get_u32(batch + DB_MATERIAL), dtype_lookup_indexed(ctx, s32(CRATE_BLOCK_TEXTURE)));
    }
    // The chest: posed at the end of segment 1 ("rest"), the lid CRATE_REST above its place; its
    // box that segment's bounds at its end.
    EXPECT_EQ(get_mat4(get_u32(chest + ST35_LOCALS) + 64)[3][2], CRATE_REST);
    EXPECT_EQ(get_f32(chest + STB1_BOX_HALF + 8), CRATE_BOX_TOP[1][1] / 2);
    EXPECT_EQ(get_u32(get_u32(chest + ST35_PLAYER) + ANIM_ENTRY), 0u) << "it plays nothing";
  }
};

TEST_F(LevelWorld, ItsRecordsAreReadInPlayAndAgainAfterTheLevelIsLeft) {
  boot();
  make_play_phase();
  for (const char* when : {"the first load", "the load after it was left"}) {
    SCOPED_TRACE(when);
    play_and_check();
    if (HasFatalFailure()) return;
  }
}

}  // namespace level_world_test

namespace level_world_test {

// The VU0 pose program as the drawing path's support plants it, once the game's static
// initialiser has sized its record from the game's block (2480 bytes): uploaded whole, with no
// command of VIF0 left waiting for data, so that the program uploaded after it (the level's
// segment test, program 4) lands where it is sent. A packet longer than the block (one MPG a
// page, padded) was cut inside the last page's MPG, which then took the next upload for its data.
TEST_F(LevelWorld, TheVu0ProgramAfterThePoseProgramLands) {
  using namespace guest;
  boot();
  const u32 record = VU0PROG_RECORDS + VU0PROG_RECORD_BYTES * test::VU0_POSE_PROGRAM;
  const u32 packet = get_u32(record + 4), qwords = get_u16(record + 8);
  ASSERT_NE(packet, 0u);
  put_u32(VU0PROG_CURRENT, 0xffffffff);
  vu0prog_select(ctx, 0, s32(test::VU0_POSE_PROGRAM));
  EXPECT_EQ(vif_state[0].cmd, 0u) << "no command waiting for more of the program";
  // The packet's MPGs, walked as VIF0 takes them: each one's code is in VU0 micro memory.
  u32 mpgs = 0;
  for (u32 w = 0; w + 2 <= 4 * qwords;) {
    const u32 code = get_u32(packet + 4 * w);
    if (code >> 24 != 0x4a) {
      ++w;
      continue;
    }
    const u32 pairs = (code >> 16 & 0xff) == 0 ? 256 : code >> 16 & 0xff, at = 8 * (code & 0xffff);
    ASSERT_LE(w + 1 + 2 * pairs, 4 * qwords) << "an MPG's code inside the packet";
    for (u32 k = 0; k < 2 * pairs; ++k)
      ASSERT_EQ(mem_load32(0x11000000 + at + 4 * k), get_u32(packet + 4 * (w + 1 + k))) << k;
    w += 1 + 2 * pairs;
    ++mpgs;
  }
  EXPECT_GE(mpgs, 1u);
  // The segment test's program after it.
  const u32 segment = VU0PROG_RECORDS + VU0PROG_RECORD_BYTES * COLL_VU0_SEGMENT;
  vu0prog_select(ctx, 0, COLL_VU0_SEGMENT);
  EXPECT_EQ(mem_load32(0x11000000), get_u32(get_u32(segment + 4) + 8)) << "its first pair landed";
}

// Each VU0 program the fixture plants (the pose program; the segment test's stand-in, whose
// packet is 5 quadwords where the game's static initialiser gives its record the 33 of the
// game's block) is sent as planted once the machine is booted: the record names its packet and
// size, the whole packet goes, each MPG's code landing in micro memory with no command of VIF0
// left waiting, and nothing after it does (an MPG planted right after the packet, which would
// write the last pair of micro memory, is not sent).
TEST_F(LevelWorld, EachPlantedVu0ProgramIsSentWholeAndNothingAfterIt) {
  using namespace guest;
  constexpr u32 VU0_CODE = 0x11000000, LAST_PAIR = 0x1ff, PROGRAMS = 7;  // the executable's seven
  constexpr u32 POISON[2] = {0x0badc0de, 0x0badf00d};
  struct Program {
    u32 index, packet, qwords;
  };
  std::vector<Program> planted;
  for (u32 i = 0; i < PROGRAMS; ++i) {
    const u32 record = VU0PROG_RECORDS + VU0PROG_RECORD_BYTES * i;
    if (get_u32(record + 4) != 0) planted.push_back({i, get_u32(record + 4), get_u16(record + 8)});
  }
  ASSERT_EQ(planted.size(), 2u) << "the pose program and the segment test";
  boot();
  for (const Program& p : planted) {
    SCOPED_TRACE(p.index);
    const u32 record = VU0PROG_RECORDS + VU0PROG_RECORD_BYTES * p.index;
    EXPECT_EQ(get_u32(record + 4), p.packet);
    EXPECT_EQ(get_u16(record + 8), p.qwords) << "the planted packet's size";
    // What follows the packet: an MPG of one pair to the last pair of micro memory.
    const u32 after = p.packet + 16 * p.qwords;
    put_words(after, {0, 0x4a000000u | 1u << 16 | LAST_PAIR, POISON[0], POISON[1]});
    const u32 last[2] = {mem_load32(VU0_CODE + 8 * LAST_PAIR),
                         mem_load32(VU0_CODE + 8 * LAST_PAIR + 4)};
    ASSERT_NE(last[0], POISON[0]);
    put_u32(VU0PROG_CURRENT, 0xffffffff);
    vu0prog_select(ctx, 0, s32(p.index));
    EXPECT_EQ(vif_state[0].cmd, 0u) << "no command waiting for more of the program";
    // The packet, walked as VIF0 takes it: MPGs whose code is in micro memory, NOPs between.
    u32 mpgs = 0;
    for (u32 w = 0; w < 4 * p.qwords;) {
      const u32 code = get_u32(p.packet + 4 * w);
      if (code >> 24 != 0x4a) {
        EXPECT_EQ(code, 0u) << "a NOP at word " << w;
        ++w;
        continue;
      }
      const u32 pairs = (code >> 16 & 0xff) == 0 ? 256 : code >> 16 & 0xff;
      const u32 at = 8 * (code & 0xffff);
      ASSERT_LE(w + 1 + 2 * pairs, 4 * p.qwords) << "an MPG's code inside the packet";
      for (u32 k = 0; k < 2 * pairs; ++k)
        ASSERT_EQ(mem_load32(VU0_CODE + at + 4 * k), get_u32(p.packet + 4 * (w + 1 + k))) << k;
      w += 1 + 2 * pairs;
      ++mpgs;
    }
    EXPECT_GE(mpgs, 1u);
    EXPECT_EQ(mem_load32(VU0_CODE + 8 * LAST_PAIR), last[0]) << "nothing after the packet sent";
    EXPECT_EQ(mem_load32(VU0_CODE + 8 * LAST_PAIR + 4), last[1]);
  }
}

}  // namespace level_world_test

namespace level_world_test {

// The rain's spawning as a level's frames leave it: the time it owes and its fourth-drop counters.
std::vector<u32> rain() {
  using namespace guest;
  std::vector<u32> words;
  for (u32 at : {PRECIP_FALL_ACC, PRECIP_SLOW_ACC, PRECIP_HIT_ACC, PRECIP_FALL_COUNTER,
                 PRECIP_SLOW_COUNTER})
    words.push_back(mem_load32(at));
  return words;
}

// A level played a frame longer owes its rain's spawning another time and spawned other drops (its
// fourth-drop counter stands elsewhere); the next level's spawning starts as on a fresh machine:
// after its frames the time owed and the counters are a fresh machine's next level's. (Where its
// drops fall follows the random generator, which the longer level drew further.)
TEST_F(LevelWorld, ALevelThatRainedAFrameLongerLeavesTheNextTheRainOfAFreshMachine) {
  using namespace guest;
  constexpr int FRAMES = 8;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  const u32 owed = get_u32(PRECIP_HIT_ACC), counter = get_u32(PRECIP_FALL_COUNTER);
  ASSERT_NE(get_u32(PRECIP_FALL_POOL + PPOOL_LIVE), 0u) << "the level rained";
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = rain();
  leave_level();

  restart();
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES + 1));
  ASSERT_TRUE(get_u32(PRECIP_HIT_ACC) != owed || get_u32(PRECIP_FALL_COUNTER) != counter)
      << "the longer level owes another time or spawned another count";
  ASSERT_TRUE(play_again(FRAMES));
  EXPECT_EQ(rain(), fresh) << "the next level's rain";
  leave_level();
}

}  // namespace level_world_test

namespace level_world_test {

// The draw-type slots' words of every registered type, and the draw queue's slots and pools.
std::vector<u32> drawn_states() {
  using namespace guest;
  std::vector<u32> words;
  for (u32 i = 0; i < mem_load32(DTYPE_COUNT) && i < DTYPE_MAX; ++i)
    for (u32 a = 0; a < DTS_BYTES * DTS_PER_TYPE; a += 4)
      words.push_back(mem_load32(dtype_entry(i) + DTE_SLOTS + a));
  for (auto [from, bytes] : {std::pair<u32, u32>{DRAWQ_SLOTS, DRAWQ_SLOT_BYTES * DRAWQ_SLOT_COUNT},
                             {DRAWQ_STATE_POOL, DQR_BYTES * u32(DRAWQ_MAX_STATES)},
                             {DRAWQ_GEOMETRY_POOL, DQG_BYTES * u32(DRAWQ_MAX_GEOMETRY)},
                             {DRAWQ_INSTANCE_POOL, DQI_BYTES * u32(DRAWQ_MAX_INSTANCES)}})
    for (u32 a = 0; a < bytes; a += 4) words.push_back(mem_load32(from + a));
  return words;
}

// A level whose urn draws its second part by another VU1 program binds that batch to a second
// slot of the urn's draw type and files a second state in the draw queue. The next level, whose
// urn draws both parts alike, holds one: after its frames the slots' words (the free one's
// program, type and entry among them) and the draw queue's are a fresh machine's next level's.
TEST_F(LevelWorld, ALevelThatDrewByAnotherProgramLeavesTheNextTheSlotsAndQueueOfAFreshMachine) {
  using namespace guest;
  constexpr int FRAMES = 8;
  constexpr u16 OTHER_PROGRAM = 0x274;
  std::vector<std::array<f32, 3>> parts;
  for (const auto& at : URN_PARTS) parts.push_back({at[0], at[1], at[2]});
  const std::vector<u8> urn = test::drawn_shot_file(parts);
  // The second part's batch: its part, element list, element and the batch after its header.
  test::FileImage other;
  other.bytes = urn;
  const u32 part = other.r32(other.r32(DRES_PARTS) + 4);
  const u32 element = other.r32(other.r32(other.r32(part + DPART_ELEMENTS) + DELIST_TABLE));
  other.w16(element + DELEM_HEADER_BYTES + DBATCH_KIND, OTHER_PROGRAM);

  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = drawn_states();
  leave_level();

  restart();
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/URN.DRS", other.bytes, &err)) << err;
  ASSERT_TRUE(frames(FRAMES));
  const u32 entry = dtype_entry(dtype_find(ctx, test::SHOT_TYPE));
  ASSERT_EQ(get_u16(dtype_slot(entry, 1) + DTS_PROGRAM), OTHER_PROGRAM) << "a second slot bound";
  ASSERT_NE(get_u32(DRAWQ_STATE_POOL + DQR_BYTES + DQR_BATCH), 0u) << "a second state filed";
  leave_level();
  make_file("LEVELS/URN.DRS", urn);
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  const std::vector<u32> next = drawn_states();
  expect_fresh_words(next, fresh);
  leave_level();
}

}  // namespace level_world_test

namespace level_world_test {

// The ripple field's words a level's water sets, and the render state stack's records.
std::vector<u32> ripple_states() {
  std::vector<u32> words = test::ripple_words();
  for (u32 a = 0; a < guest::RSTATE_BYTES * guest::RSTATE_RECORDS; a += 4)
    words.push_back(mem_load32(guest::RSTATE_STACK + a));
  return words;
}

// A level whose bust's skin is drawn as water (bit 1 of its Surface's flags word) steps the ripple
// field: its step clears the reset request, builds the packets of both buffer indexes, runs the
// timers and pushes the render state once more than the level's other draws. The next level, whose
// skin is plain, starts from the field of a fresh machine's: after its frames the module's words,
// its packets and what the pushes left on the render state stack are a fresh machine's next
// level's.
TEST_F(LevelWorld, ALevelThatDrewWaterLeavesTheNextTheRippleFieldOfAFreshMachine) {
  using namespace guest;
  constexpr int FRAMES = 8;
  constexpr u32 SKIN_FLAGS = 120, SKIN_WATER = 2;
  test::FileImage skin;
  {
    std::ifstream in(root / "LEVELS/BUST.TEX", std::ios::binary);
    skin.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(skin.bytes.size(), SKIN_FLAGS + 4);
  const std::vector<u8> plain = skin.bytes;
  skin.w32(SKIN_FLAGS, skin.r32(SKIN_FLAGS) | SKIN_WATER);

  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = ripple_states();
  leave_level();

  restart();
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/BUST.TEX", skin.bytes, &err)) << err;
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_EQ(get_u8(J_RESET_REQUEST), 0u) << "the water stepped";
  ASSERT_EQ(get_u16(J_BUILD_FLAGS), 0u) << "both indexes built their packets";
  leave_level();
  make_file("LEVELS/BUST.TEX", plain);
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  const std::vector<u32> next = ripple_states();
  expect_fresh_words(next, fresh);
  leave_level();
}

}  // namespace level_world_test
