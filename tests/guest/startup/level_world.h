// A level of a world of three items and what hangs on it, on the level fixture's machine
// (level_fixture.h): its own world file (LEVELS/L01.WLD) in place of the room's, kept small, and
// the game data and script that play it.
//
// The world: the hall (item 0, the camera's), the annex (item 1) and the vault (item 2), each with
// a draw tree and a collision tree whose resources and triangles come in a streamed block of its
// own; the annex's block also overrides the hall's placed instance's part set and its model's part
// table, the vault's brings a texture and a draw slot. Four portals: the hall's open portal to the
// annex, the annex's to the vault, the hall's clipped portal to the vault and the hall's linked
// portal, which shows the annex through the annex's portal to the vault (a view slot; its surface
// drawn into the alpha channel, its ramp stepped). Textures: the hall's two of 32-bit texels, a
// three-plane texture, an 8-bit and a 4-bit indexed texture (one palette each) and a texture the
// vault's block brings. A fog table and an overlay table (the hall names one entry of each, the
// annex the others), a height grid (rain), an environment record, the lights, and the annex's
// surface colour record, which colours the ground under a shot from its 8-bit texture.
//
// The hall holds two placed instances of one model record, which the script's world props
// (ScriptType35) bind to (see below).
//
// The level's shots are drawn (Shots::WITH_DRAWN): the statue's shot flies along -y at x = -5,
// z = 3, over the annex's triangle (height 1) first, then the hall's floor, then the vault's
// triangle (height 2); its tint is the colour of the ground under it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"
#include "tests/support/level_files.h"

namespace level_world {

// ---- the world's items and portals ----
constexpr u32 HALL = 0, ANNEX = 1, VAULT = 2, ITEM_COUNT = 3;
constexpr u32 PORTAL_HALL_ANNEX = 0, PORTAL_ANNEX_VAULT = 1, PORTAL_HALL_VAULT = 2,
              PORTAL_LINKED = 3, PORTAL_COUNT = 4;
// The linked portal's ramp: its value and phase speed.
constexpr f32 LINK_RAMP_VALUE = 0.5f, LINK_RAMP_SPEED = 2.0f;
// ---- textures (texture registry ids) ----
constexpr u32 TEX_FLOOR = 0, TEX_WALL = 1, TEX_PLANES = 2, TEX_INDEX8 = 3, TEX_INDEX4 = 4,
              TEX_STREAMED = 5, TEX_COUNT = 6, TEX_RESIDENT_COUNT = 5;
constexpr u16 TEX_SIDE = 8;
// The 8-bit texture's texels all name palette entry 1, of this colour.
constexpr u32 INDEX8_COLOUR = 0x80204060;  // 0xAABBGGRR: red 0x60, green 0x40, blue 0x20
// ---- the draw batches: each item's surfaces, by draw-tree node (local id 1, 2, ...) ----
// The hall's floor and back wall, the annex's two panels (three-plane, 8-bit), the vault's
// panel with two batches (4-bit, streamed).
constexpr u32 HALL_SURFACES = 2, ANNEX_SURFACES = 2, VAULT_SURFACES = 1;
// ---- fog and overlay ----
// Two entries of each table: the hall names fog entry 1 and overlay entry 0, the annex fog entry
// 0 and overlay entry 1; the vault names none.
constexpr u32 HALL_FOG = 1, HALL_OVERLAY = 0;
constexpr u32 HALL_FOG_MODE = 0x20003;
constexpr u32 HALL_FOG_COLOUR_A = 0x00304050, HALL_FOG_COLOUR_B = 0x00605040;
constexpr f32 HALL_FOG_VALUE_A = 40.0f, HALL_FOG_VALUE_B = 0.25f, HALL_FOG_VALUE_C = 12.0f;
constexpr u32 HALL_OVERLAY_COLOUR = 0x00102030;
constexpr u32 ANNEX_FOG = 0, ANNEX_OVERLAY = 1;
constexpr u32 ANNEX_FOG_MODE = 0x1;
constexpr u32 ANNEX_FOG_COLOUR_A = 0x00101010, ANNEX_FOG_COLOUR_B = 0x00202020;
constexpr f32 ANNEX_FOG_VALUE_A = 20.0f, ANNEX_FOG_VALUE_B = 0.5f, ANNEX_FOG_VALUE_C = 5.0f;
constexpr u32 ANNEX_OVERLAY_COLOUR = 0x00403020;
// ---- the height grid and the environment ----
constexpr u32 LEVEL_GRID_MODE = 0;  // rain: the precipitation steps while the script enables it
// Its 2 x 2 cells of 20 units from the room's corner (-ROOM_HALF, -ROOM_HALF), their samples (in
// twelfths of a unit, column by column) the heights 0, 1, 2 and 3.
constexpr u32 LEVEL_GRID_COLUMNS = 2, LEVEL_GRID_ROWS = 2;
constexpr f32 LEVEL_GRID_SCALE = 0.05f;  // cells per unit
constexpr s16 LEVEL_GRID_SAMPLES[LEVEL_GRID_COLUMNS * LEVEL_GRID_ROWS] = {0, 12, 24, 36};
constexpr f32 LEVEL_ENV_SCALE = 0.75f, LEVEL_ENV_ANGLE = 30.0f;
// ---- the ground under the shot: triangle heights and colours ----
constexpr f32 ANNEX_GROUND = 1.0f, VAULT_GROUND = 2.0f;
constexpr u8 VAULT_GROUND_COLOUR[3] = {200, 90, 160};
// Where each item's triangle lies (its collision root's box), across the shot's path.
constexpr f32 ANNEX_Y[2] = {-0.18f, 1.0f}, VAULT_Y[2] = {-6.0f, -0.32f};

// ---- the camera dome: one set whose first layer is enabled ----
// Its batch's draw type and node draw (the dome's), its layer's material key, size, scroll speed
// and direction; the dome grid's columns and rows (game data: 2 (columns + 1) rows fill the 544
// vertices of its mesh).
constexpr u32 DOME_DRAW_TYPE = 0x9010, DOME_NODE_DRAW = 0x262140;
constexpr u32 DOME_MATERIAL = TEX_WALL;
constexpr f32 DOME_LAYER_SIZE = 200.0f, DOME_LAYER_SPEED = 0.5f, DOME_LAYER_DIRECTION = 45.0f;
constexpr f32 DOME_GRID_COLUMNS = 16.0f, DOME_GRID_ROWS = 16.0f;

// ---- the world props (ScriptType35) of the hall: the placed instances "crate" and "chest" ----
// Their model record (the world's one) has two parts, the base and the lid on it, and two
// animation segments: "lift" (the lid rises CRATE_LIFT over 1000 ms) and "rest" (ends at
// 2000 ms; its poses hold the lid CRATE_REST above its place). Each part has a collision block
// (a square of two triangles on its floor) and a box, the base one attachment item; the crate's
// part set gives each part a draw resource of one world batch and each segment its bounds track
// (the box of its poses). Both instances take their animation from the crate. The chest has no
// part set of its own: it is not drawn.
constexpr const char* CRATE = "crate";
constexpr const char* CHEST = "chest";
constexpr f32 CRATE_AT[3] = {10.0f, -8.0f, 0.0f}, CHEST_AT[3] = {14.0f, -8.0f, 0.0f};
constexpr f32 CRATE_REST = 1.0f;
constexpr u32 CRATE_PARTS = 2, CRATE_SEGMENTS = 2;
constexpr f32 CRATE_SEGMENT_END[CRATE_SEGMENTS] = {1000.0f, 2000.0f};
constexpr f32 CRATE_LID_Z = 2.0f, CRATE_LIFT = 4.0f;
constexpr f32 CRATE_HALF = 1.0f;  // the squares' and the boxes' half side
constexpr f32 CRATE_BOX_TOP[CRATE_SEGMENTS][2] = {{3.0f, 7.0f}, {3.0f, 3.0f}};  // at 0 and at end
constexpr u32 CRATE_ATTACHMENTS = 1;
constexpr u32 CRATE_TEXTURE = TEX_WALL;
// The annex's block overrides the crate's part table and part set while it is linked: its part
// entries' collision squares are of half side CRATE_BLOCK_HALF, its lid rises CRATE_BLOCK_LIFT in
// segment 0, its parts' draw resources are of CRATE_BLOCK_TEXTURE.
constexpr f32 CRATE_BLOCK_HALF = 0.5f, CRATE_BLOCK_LIFT = 2.0f;
constexpr u32 CRATE_BLOCK_TEXTURE = TEX_FLOOR;
// The vault's block's draw slot on the vault's root (slot 0), placed at VAULT_SLOT_AT.
constexpr f32 VAULT_SLOT_AT[3] = {8.0f, -16.0f, 0.0f};
// The native class name of ScriptType35 as the level's script names it.
constexpr const char* CRATE_CLASS = "WorldProp";

// ---- the animated props the script makes, their definitions in the main pack ----
// "urn" (a ScriptType37: its draw resource of two parts, the statue's animation resource; it
// collides as a box) and "bust" (a ScriptType36: its own mesh, a three-plane skin, the statue's
// animation resource and a draw resource whose one part has a collision block, which it collides
// by). A third group holds draw resources of the types 2001 and 2003 to 2006 and an animation
// resource of type 8002, which no object of the level takes: the directory makes and prepares
// them as the level loads.
constexpr s32 URN_KEY1 = 60, BUST_KEY1 = 61, SPARE_KEY1 = 62, PROP_KEY2 = 1;
// The script's static instances, after the fixture's three: weather, crate, chest, urn, bust.
constexpr u32 URN_INSTANCE = 6, BUST_INSTANCE = 7;
constexpr f32 URN_PARTS[2][3] = {{0, 0, 0}, {0, 0, 1.5f}};
constexpr const char* URN_CLASS = "UrnProp";
constexpr u32 SPARE_DRAW_TYPES[] = {2001, 2003, 2004, 2005, 2006};
// The bust's skin (three planes) and its mesh (a plate of BUST_ROWS batches, BUST_SIZE a side).
constexpr u16 BUST_SKIN_SIDE = 8;
constexpr u32 BUST_ROWS = 1;
constexpr f32 BUST_SIZE = 4.0f;
// The bust's mesh file as the level writes it (LEVELS/BUST.MSH).
std::vector<u8> bust_mesh_file();
// The pack's resources the fixture writes that the props name: the statue's animation resource.
constexpr s32 STATUE_ANIM_RESOURCE = 4;

// The world file: the image, then each item's block.
std::vector<u8> world_level_file(const std::vector<std::vector<u32>>& hall_floor);
// Where the world file puts each item's block (file offsets) and how long it is.
struct BlockPlace {
  u32 offset, bytes;
};
std::array<BlockPlace, ITEM_COUNT> world_level_blocks();

using level_fixture::Gif;

// The machine over the level: the fixture's files, its world file replaced by this one; the
// game data the world's play needs that the fixture does not plant; and script instances:
// "weather" switches the precipitation on as the level starts; "crate" (a ScriptType35) binds
// itself to the instance "crate" with collision by its parts' blocks, enables itself (the prop
// list activates it once the hall is present) and plays segment 0 in a loop; "chest" binds
// itself to the instance "chest" with a box for each part, poses itself at the end of segment 1
// (while it is not enabled: the pose waits for its activation) and enables itself. The scripted
// props' per-frame update, pose and draw (their element's and collision volume's callbacks) are
// each class's own (see more_game_data). "urn" and "bust" take their definitions (see above) and
// are enabled.
class WorldLevel : public level_fixture::LevelMachine {
 protected:
  explicit WorldLevel(Gif gif = Gif::NOWHERE)
      : LevelMachine(gif, level_fixture::Shots::WITH_DRAWN) {}
  std::vector<u8> level_world(const std::vector<std::vector<u32>>& floor) override;
  // Room in the pools for the props and the shots: each prop's update subscription and
  // collision volume, its bodies (a part each for the world props); each kind object's
  // subscription and volume (level_world_kinds.h).
  u32 pool_capacity(u32 k) const override { return level_fixture::POOL_CAPACITY[k] + 20; }
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  // A static instance `name` of the last class of `desc`, its native object of class `native`.
  static void add_instance(test::ScriptImageDesc& desc, const char* name, const char* native);

  // The kind objects' part of each (level_world_kinds.h): the tables of categories 5 and 3 in
  // place of the fixture's, and the urn's draw resource under the shots' key; the names of the
  // tables' columns; the instance "kinds".
  void kind_files(std::vector<std::string>& files, std::vector<test::DirGroup>& groups);
  void kind_game_data();
  void kind_script(test::ScriptImageDesc& desc);
};

}  // namespace level_world
