// A level's packs and the meshes they hold, as the level's load takes them: the main pack and the
// second pack are files below the data root that the level's pack load (game_packs_load) reads
// into the engine heap through the game's file service and the run-time's IOP side, the main
// pack's listed files loaded behind it; the resource directory (the main pack's resource 0)
// becomes keyed-table slot 3's resource objects; each object, of whatever class (the first made
// for a key is every entry's of that key), is a model object's mesh holder, its mesh bound as a
// model's initialisation binds it; the level's load starts its particle system over the effect
// data its level group (1, 0) names (entry 1002), as the level's load takes it, and the fonts of
// its text slots and its save data as it takes them; and the bound
// group lists are drawn for one camera on the drawing path
// (tests/support/draw_path.h): dispatched to their draw types, the frame's lists drawn (the
// material calls and node draw callbacks the batches name, VIF1 chains through the DMAC into
// VU1's programs) and the frame's chains run to their end. The objects of the draw resources'
// class (types 2000 to 2006) are prepared by that class's prepare as the directory makes them
// (res_draw_prepare, which the class's table holds as the level fixture plants it: no document
// says which class's table holds it); each directory entry of those types is a holder of the data
// of the object it names (whatever class made it first for its key), which it takes as a holder
// does (draw_res_held: only a resource the run-time prepared) and draws in the same frame by a
// draw item of its own. Each directory entry of the ids the HUD, the menus and the boot flow look
// their images up by (7000 to 7999) names an image holder (whatever class made its object first
// for its key), drawn in the same frame as the HUD's corner image and as a menu image element's
// rectangle. The level's world is taken as its load takes it (the name its world entry's object
// holds, only an object of the world's class naming one); no world is loaded (its files are the
// world target's), and a view of the level without a world is drawn in the same frame by the
// world's hooks, as the level's frame draws one, over the camera table its start makes.
//
// Input: u8 flags (bit 0: draw; bit 1: the callback-id table maps 0x2010 alone, as the level
// tests' table does; bit 2: its first pair of id 0, right after those, names an address where no
// function starts, or with bit 3 too a translated function that is no node draw, a button's
// move; bit 4: its first pair, of 0x2010, names a node draw of another draw type, the silhouette
// quads'; bit 5: a pair of 0x5a5a, an id that is no row id, names the silhouette quads' draw; bit
// 6: a pair of 0x1038, the texture projector copies' row id, names their own draw, its upload;
// bit 7: each resource object is an animated prop's model, see below), then sections of a u32
// length and that many bytes (at most 64 KiB each): the main pack (LEVELS/L01.PAK), the second
// pack (LEVELS/M0_L01.PAK) and up to six files LEVELS/F0.BIN to F5.BIN, which the main pack's
// file list may name; a section of length 0 writes no file; with bit 7, then a u32 room.
// The model renderer's node draw routines, which need a whole model, are one stand-in at the
// entry of one of them (a pair maps to a node draw only): the callback-id table names it for the
// ids binding gives its seven model types (without bit 1). With bit 7 the heap is cut, as the
// first model is made, to a model object and `room` bytes past it, and each model is made as a
// prop makes its own (created in the heap, initialised with the resource object as every holder),
// then stepped, posed and boxed.
//
// The data class's prepare (type 2, the skin: it lays its Surface out) is the game's own; as the
// directory is built, a prepare that changes memory in the packs, the heap blocks before it and
// the 64 KiB after them other than inside the bytes the loader read round its Surface and its own
// object is a finding, and so is a Surface it keeps whose texture upload reads outside those
// bytes (tests/fuzz/fuzz_texture_reads.h). So is the font class's (type 6005: its word +20 the font it makes on the
// heap from its data, word +24, whose pages are the data class's). Of the makings watched (a draw
// resource's preparation, a Surface's layout, a font's making, a mesh's binding), one that changes
// a byte of a resource another making made before at another start (from that start to the end of
// the bytes the loader read there), or that makes a resource over whose bytes such a making
// changed one, is a finding: one file's bytes made twice, a part of a file under another id made
// over the whole.
// Findings: a draw resource's preparation (its class's prepare, watched by a stand-in that calls
// it) that changes a byte of the engine heap (the packs, the files, the blocks the directory
// made) other than inside the bytes the loader read round that resource; a change by the
// resource directory's population (the classes' creation) in the packs
// and the heap blocks before it, other than inside the bytes the loader read round the
// directory or round the data of an object it made, or in a pack's header or tables; two objects
// of one class that it made over the same pack data (a file under two ids) holding other data
// words (of the classes whose word +20 is their data: a class makes its file once); an object of
// those classes holding a data word outside the bytes the load of the pack its record came from
// read (a record naming bytes inside the other pack's resource); an access
// that leaves guest memory while a mesh is checked and bound or the effect data is taken; a
// binding or the effect data's start-up that changes memory in the packs and the heap blocks
// before them other than inside the bytes the loader read round the data its object's word names
// (the file a file load put there, else, in its pack's own bytes, from the last start the pack's
// directory or file list places at or before the data to the next one after it: none for a word
// that names no pack's bytes, such as a save object's size, a font made on the heap or a world
// object's name), or that changes a pack's header or tables (its directory, the records its
// entries name, its file list, its file names) or low RAM (below the run-time's first pool at
// 0x60000, its C library's words apart; while the images are drawn, the bytes below its C
// library's words hold a pattern, so that a read through a small address answers it and a write
// there changes it); a mesh bound, or taken up by a prop's model's draw
// object, that does not lie where the bytes the loader read start; a bound batch whose node draw
// word is neither 0
// nor a node draw of its type that a pair maps to (the stand-in's entry for a model type, of the
// 0x2xxx band; the upload for 0x1038: a pair of 0x2010 naming another type's maps nothing, and
// no other type's batch takes either), or whose material calls (with a material) name no
// translated function; a frame whose texture-state stack does not come back; a prop's model (bit
// 7) that changes a byte of low memory (an instance or block the heap could not give, written
// through at 0), or that asks a mesh holder of any class but the class of meshes for its mesh's
// palette counts (a call through a slot of another class's table); a taker of a text slot's font
// or of the save data, or the view of the level without a world, that reads or writes outside
// guest memory or writes below the run-time's words of low memory, which hold a pattern meanwhile;
// a main pack that does not load (missing, cut short, refused) whose load keeps its buffer of the
// heap (more than the bytes that aligned it).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/front_end/elements.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/startup/level_private.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/world/world.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/guest.h"
#include "runtime/core/owned_memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/iop/sif.h"
#include "tests/fuzz/fuzz_draw_path.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_texture_reads.h"
#include "tests/support/low_memory.h"

namespace {

constexpr size_t MAX_FILE = 0x10000, FILES = 6;
constexpr u32 STACK_TOP = 0x1800000, HEAP = 0x800000, HEAP_TOP = 0x1700000;
// The model objects, one per resource object bound (at most MODEL_COUNT), below the heap.
constexpr u32 MODELS = 0x700000, MODEL_COUNT = 16;
constexpr u32 TEXT = 0x200000, PATH = 0x200100;
constexpr u32 LEVEL_SLOT = 3;
constexpr s32 EFFECT_CAPACITY = 16;  // the particles the level's record gives its effects
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_RESERVE = 16;
constexpr u32 PACK_ALIGNMENT = 128;  // of the pack load's buffers
// A prop's model (bit 7): its owner (a zeroed game object) and the record its bones are bound to.
constexpr u32 PROP_OWNER = 0x70a000, PROP_BOX = 0x70a800;
// The class of draw resources (types 2000 to 2006) and its prepare; the draw items that draw
// them, at the origin.
constexpr u32 DRAW_RESOURCE_CLASS = 0x394c30, DRAW_RESOURCE_PREPARE = 0x0f3030;
constexpr u32 DRAW_RESOURCE_TYPES[2] = {2000, 2006};
constexpr u32 DRAW_ITEMS = 0x70c000, DRAW_MATRIX = 0x70d000, DRAW_POSITION = 0x70d040;
// The image entries' ids, and the records that draw them: the HUD's corner image and the white of
// the menu element's rectangle.
constexpr u32 IMAGE_IDS[2] = {7000, 7999};
constexpr u32 CORNER_IMAGE = 0x70e000, IMAGE_COLOUR = 0x70e100;
// The stand-ins: the application's per-frame service (the file service's batch sent and the
// IOP's answers let in), the resource classes' prepare and finish (each object usable), the
// model renderer's node draw (drawn), at mdraw_draw_by_component's entry.
constexpr u32 APP = 0x1f0000, APP_VTABLE = 0x1f0100;
constexpr u32 APP_SERVICE = 0x0f3000, RETURN_ONE = 0x0f3010, NODE_DRAW = 0x209d90;
// The font class (type 6005) and its prepare (the game's, res_font_prepare, watched), and the
// word of the font and save classes that holds their data.
constexpr u32 FONT_CLASS = 0x394bc0, FONT_PREPARE = 0x0f3050, SAVE_CLASS = 0x394c70,
              OBJECT_DATA_24 = 24;
// The world class (type 1000), whose word +20 starts its name.
constexpr u32 WORLD_CLASS = 0x394c10;
// The data class (type 2) and its prepare, watched (the game's, game_surfref_layout).
constexpr u32 DATA_CLASS = 0x3927b0, SURFACE_PREPARE = 0x0f3020, PREPARE_WATCH_PAST_HEAP = 0x10000;
// The mesh holder's palette counts are the class of meshes' query (its table's +16): in every
// other class's table there a stand-in whose call is a finding.
constexpr u32 OTHER_CLASS_QUERY = 0x0f3040;
// The callback of flag bit 2's pair: where no function starts, or (bit 3) ui_button_set_position.
constexpr u32 NO_CODE = 0x40001000, NO_NODE_DRAW = 0x293710;
// The callback of the first pair with flag bit 4, and of bit 5's pair: draw_silhouette_quads.
constexpr u32 OTHER_TYPES_DRAW = 0x22f910, NOT_A_ROW_ID = 0x5a5a;
// Bit 6's pair: the texture projector copies' type and row id, vu1draw_b_upload_projector.
constexpr u32 PROJECTOR_COPIES = 0x1038, PROJECTOR_UPLOAD = 0x254040;

// Game data, in our own wording where it is text: the pack loader's signature words and log
// formats, the second pack's name, the keyed directory's signature; the tables of the resource
// classes; the texts the file service and the IOP link read and its response table.
const std::pair<u32, const char*> TEXTS[] = {
    {0x3834e8, "PACK"}, {0x3834f0, "PK01"}, {0x383468, "KEYT"},
    {guest::startup::FMT_SECOND_PACK, "%sM%d%s_%s"}, {0x383510, "load %s\n"},
    {0x3805a8, "cdrom0:\\"}, {0x3805c0, "rom0:UDNL %sIOPRP.IMG"}, {0x3805e0, "udnl %sIOPRP.IMG"},
    {0x3806c0, "%s%s.IRX"}, {0x3806d0, "%sM\\%s.IRX"}, {0x373870, "cdrom0:\\"},
    {0x3738e0, "host0:"}};
constexpr u32 RESPONSE_TABLE = 0x373930;
constexpr u32 RESPONSES[] = {0x1bd078, 0x1bced4, 0x1bcf30, 0x1bcf10, 0x1bcf88,
                             0x1bcfd8, 0x1bd00c, 0x1bd038, 0x1bd058};
constexpr u32 CLASS_TABLES[] = {0x392820, 0x392800, 0x3959c0, 0x3927d0, 0x3927b0, 0x392840,
                                0x394c20, 0x394c80, 0x394c70, 0x392fb0, 0x392f90, 0x394c60,
                                0x3959a0, 0x394c10, 0x394c00, 0x394bf0, 0x395850, 0x395860,
                                0x395840, 0x395870, 0x394c30, 0x394be0, 0x394bd0, 0x394bc0,
                                0x395880, 0x3959b0, 0x394c50, 0x394c40};
// The ids mesh binding gives its seven types' node draw word.
constexpr u32 MODEL_DRAW_IDS[] = {0x2010, 0x2028, 0x2020, 0x2030, 0x2040, 0x2080, 0x2070};

void put_text(u32 at, const char* text) { fuzz::put_text(at, text); }

void write_file(const std::filesystem::path& p, const u8* bytes, size_t n) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes), std::streamsize(n));
}

void watched_surface_prepare(GuestContext& c);
void watched_draw_prepare(GuestContext& c);
void watched_font_prepare(GuestContext& c);

void stand_ins_once() {
  static bool done = false;
  if (done) return;
  done = true;
  guest_function_override(APP_SERVICE, [](GuestContext& c) {
    guest::iopcmd_flush(c);
    for (int i = 0; i < 64 && (sif_queue_size() != 0 || dmac_pending.load() != 0); ++i)
      guest_loop_budget(c);
  });
  guest_function_override(RETURN_ONE, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  guest_function_override(NODE_DRAW, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  guest_function_override(SURFACE_PREPARE, watched_surface_prepare);
  guest_function_override(DRAW_RESOURCE_PREPARE, watched_draw_prepare);
  guest_function_override(FONT_PREPARE, watched_font_prepare);
  // A mesh holder of another class asked for its mesh's palette counts.
  guest_function_override(OTHER_CLASS_QUERY, [](GuestContext&) { std::abort(); });
}

// The IOP side fresh and the game's link to it as the system start-up makes it.
void iop_up(GuestContext& c) {
  iop_init();
  dmac_pending = 0;
  for (const auto& [at, text] : TEXTS) put_text(at, text);
  for (u32 i = 0; i < std::size(RESPONSES); ++i) mem_store32(RESPONSE_TABLE + 4 * i, RESPONSES[i]);
  mem_store32(guest::APP_OBJECT, APP);
  mem_store32(APP, APP_VTABLE);
  mem_store32(APP_VTABLE + guest::APP_FRAME_SERVICE_SLOT, APP_SERVICE);
  put_text(TEXT, "cdrom0:\\");
  guest::iopcmd_file_set_root(c, TEXT);
  guest::iopcmd_file_cd_init(c);
  guest::iop_link_reset(c);
  guest::iop_link_bind(c);
  guest::iopcmd_file_init(c);
}

// The bytes the loader read round `address`, from the packs' own words as the load left them
// (read before anything is bound): the file a file load put there, else the pack's own bytes
// between the starts its directory's records and its file list's entries place round it;
// [0, 0) where it read nothing. Of the pack whose handle is `only`, or (0) of either.
struct Span {
  u32 lo = 0, hi = 0;
};
Span read_round(u32 address, u32 only = 0) {
  using namespace guest;
  for (u32 handle : {startup::GAME_LEVEL + startup::GL_PACK_MAIN,
                     startup::GAME_LEVEL + startup::GL_PACK_SECOND}) {
    if (only != 0 && handle != only) continue;
    const u32 p = mem_load32(handle);
    if (p == 0) continue;
    const u32 end = p + mem_load32(p + PACK_USED);
    const u32 list = mem_load32(p + PACK_FILE_LIST);
    const u32 files = list != 0 ? mem_load32(p + PACK_FILE_COUNT) : 0;
    if (mem_load32(p + PACK_FILES_FLAG) != 0) {
      for (u32 i = 0; i < files && i < MAX_FILE; ++i) {
        const u32 at = mem_load32(list + PFILE_BYTES * i + PFILE_ADDRESS);
        const u32 n = mem_load32(list + PFILE_BYTES * i + PFILE_SIZE);
        if (address >= at && address - at < n) return {at, at + n};
      }
    }
    if (address < p || address >= end) continue;
    Span s{p, end};
    auto place = [&s, address](u32 at) {
      if (at > address && at < s.hi) s.hi = at;
      if (at <= address && at > s.lo) s.lo = at;
    };
    const u32 dir = mem_load32(p + PACK_DIR);
    const u32 records = dir != 0 ? mem_load32(p + PACK_DIR_COUNT) : 0;
    for (u32 i = 0; i < records && i < MAX_FILE; ++i)
      if (const u32 r = mem_load32(dir + PDIR_BYTES * i + PDIR_RECORD); r != 0)
        place(mem_load32(r + PREC_WORD8));
    for (u32 i = 0; i < files && i < MAX_FILE; ++i)
      place(mem_load32(list + PFILE_BYTES * i + PFILE_ADDRESS));
    return s;
  }
  return {};
}

// What the makings watched so far (a draw resource's preparation, a Surface's layout, a font's
// making, a mesh's binding) made of a resource of a directory object: from its start to the end of
// the bytes the loader read there, and the bytes its making changed.
struct Made {
  u32 lo, hi;
  std::vector<u32> changed;
};
std::vector<Made> made;

// After a making of the resource at `data` (0: none), `before` the bytes from `base` as they were
// before it: a making that changed a byte of a resource made before at another start, or over
// whose bytes the making of one made before at another start changed a byte, is a finding (one
// file's bytes made twice, a part of it under another id made over the whole's). With `kept`, what
// it made is noted.
void made_over(u32 data, const std::vector<u8>& before, u32 base, bool kept) {
  if (data == 0) return;
  Made m{data, read_round(data).hi, {}};
  for (u32 i = 0; i < before.size(); ++i)
    if (mem_load8(base + i) != before[i]) m.changed.push_back(base + i);
  for (const Made& r : made) {
    if (r.lo == data) continue;
    for (u32 a : m.changed)
      if (a >= r.lo && a < r.hi) std::abort();  // it rewrote a resource made before
    for (u32 a : r.changed)
      if (a >= m.lo && a < m.hi) std::abort();  // it made bytes another making rewrote
  }
  if (kept) made.push_back(std::move(m));
}

// The draw resources' prepare (res_draw_prepare) of the object in a0, the engine heap watched
// over it: it may change the bytes the loader read round its resource and the object's own words.
void watched_draw_prepare(GuestContext& c) {
  const u32 object = reg_u32(c, R_A0);
  const u32 data = mem_load32(object + guest::startup::RES_DATA);
  const Span own = read_round(data);
  static std::vector<u8> before;
  before.assign(g_ram + HEAP, g_ram + HEAP_TOP);
  reg_set_u32(c, R_V0, guest::res_draw_prepare(c, object));
  for (u32 i = 0; i < before.size(); ++i) {
    const u32 a = HEAP + i;
    if (g_ram[a] == before[i] || (a >= own.lo && a < own.hi) ||
        (a >= object && a < object + guest::startup::RES_DATA + 4))
      continue;
    std::abort();  // the preparation wrote outside the bytes the loader read round it
  }
  made_over(data, before, HEAP, guest::res_prepared(data));
}

// The font class's prepare (res_font_prepare) of the object in a0, its file at +24; the bytes
// from the packs to 64 KiB past the heap's next block watched.
void watched_font_prepare(GuestContext& c) {
  using namespace guest;
  const u32 o = reg_u32(c, R_A0), file = mem_load32(o + OBJECT_DATA_24);
  const u32 lo = mem_load32(startup::GAME_LEVEL + startup::GL_PACK_MAIN);
  const u32 hi = std::min(mem_load32(HEAP_BOTTOM_WORD) + PREPARE_WATCH_PAST_HEAP, HEAP_TOP);
  std::vector<u8> before(lo != 0 && hi > lo ? hi - lo : 0);
  if (!before.empty()) mem_read_block(lo, before.data(), u32(before.size()));
  reg_set_u32(c, R_V0, res_font_prepare(c, o));
  const u32 font = mem_load32(o + startup::RES_DATA);
  made_over(file, before, lo, font != 0 && res_made(file) == font);
}

// The data class's prepare of the object in a0, watched: of the packs, the heap blocks before it
// and the bytes after them, it may change only the bytes the loader read round its Surface and
// the object itself.
void watched_surface_prepare(GuestContext& c) {
  using namespace guest;
  const u32 o = reg_u32(c, R_A0), s = mem_load32(o + startup::RES_DATA);
  const u32 lo = mem_load32(startup::GAME_LEVEL + startup::GL_PACK_MAIN);
  const u32 hi = std::min(mem_load32(HEAP_BOTTOM_WORD) + PREPARE_WATCH_PAST_HEAP, HEAP_TOP);
  const Span allowed = read_round(s);
  static std::vector<u8> before;
  before.resize(lo != 0 && hi > lo ? hi - lo : 0);
  if (!before.empty()) mem_read_block(lo, before.data(), u32(before.size()));
  reg_set_u32(c, R_V0, game_surfref_layout(c, o));
  for (size_t i = 0; i < before.size(); ++i) {
    const u32 a = lo + u32(i);
    if (mem_load8(a) == before[i] || (a >= allowed.lo && a < allowed.hi) ||
        (a >= o && a < o + startup::RES_DATA + 4))
      continue;
    std::abort();  // the prepare wrote outside its Surface's bytes
  }
  if (s != 0 && mem_load32(o + startup::RES_DATA) == s &&
      !fuzz::texture_reads_inside(c, s, allowed.lo, allowed.hi))
    std::abort();  // its Surface kept, and uploaded from outside its bytes
  // A font's texture page, no object of the directory's, is its font's making.
  if (res_object_class(o) != 0) made_over(s, before, lo, res_laid_out(s));
}

// Marks in `mask` (the bytes from `lo`) each pack's header and tables as the packs' own words
// place them after the load: its directory, the records its entries name, its file list and the
// file names to their NUL, within the pack's bytes (each byte of the names read once).
void mark_tables(std::vector<bool>& mask, u32 lo) {
  using namespace guest;
  auto mark = [&mask, lo](u64 a, u64 n) {
    for (u64 i = a; i < a + n; ++i)
      if (i >= lo && i - lo < mask.size()) mask[i - lo] = true;
  };
  auto entries = [](u32 table, u32 count_word) {
    const s32 n = table != 0 ? s32(mem_load32(count_word)) : 0;
    return n > 0 ? std::min<u32>(u32(n), MAX_FILE) : 0;
  };
  for (u32 handle : {startup::GAME_LEVEL + startup::GL_PACK_MAIN,
                     startup::GAME_LEVEL + startup::GL_PACK_SECOND}) {
    const u32 p = mem_load32(handle);
    if (p == 0) continue;
    const u32 end = p + mem_load32(p + PACK_USED);
    mark(p, PACK_HEADER_BYTES);
    const u32 dir = mem_load32(p + PACK_DIR), list = mem_load32(p + PACK_FILE_LIST);
    const u32 records = entries(dir, p + PACK_DIR_COUNT);
    const u32 files = entries(list, p + PACK_FILE_COUNT);
    mark(dir, u64(PDIR_BYTES) * records);
    for (u32 i = 0; i < records; ++i)
      if (const u32 r = mem_load32(dir + PDIR_BYTES * i + PDIR_RECORD); r != 0) mark(r, PREC_BYTES);
    mark(list, u64(PFILE_BYTES) * files);
    std::vector<u32> names;
    for (u32 i = 0; i < files; ++i)
      if (const u32 name = mem_load32(list + PFILE_BYTES * i + PFILE_NAME); name >= p && name < end)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    u32 read_to = 0;  // a name starting in the text before ends where it does
    for (u32 name : names) {
      if (name < read_to) continue;
      read_to = name;
      while (read_to < end && mem_load8(read_to) != 0) ++read_to;
      read_to = std::min(read_to + 1, end);
      mark(name, read_to - name);
    }
  }
}

// Whether `op` left low memory's pattern as it was (test::low_memory_kept); low memory is zeroed
// again after it.
bool low_memory_left(const std::function<void()>& op) {
  const bool kept = test::low_memory_kept(op);
  std::memset(mem_host_ptr(0), 0, test::LOW_BYTES);
  return kept;
}

// A prop's model made from resource object `o` as a prop makes its own: created in the heap
// (0 when it has no room), initialised with `o` as its animation, mesh and skin holder; then
// stepped, posed and boxed. Its bones are bound to no record: the record a prop binds is a helper
// of the game's class, whose table of virtual operations the posing calls and no input gives. None of it may write below the run-time's
// words of low memory, which start zeroed.
u32 prop_model(GuestContext& c, u32 o) {
  using namespace guest;
  const u32 m = model_obj_create(c, 0, PROP_OWNER);
  if (m != 0) {
    {
      // Arguments 8 to 18 in the outgoing words; 17 (the detail levels' holders) names a zeroed
      // block.
      const fuzz::IoTrap trap;
      GuestFrame frame(c, 128);
      for (u32 w = 0; w < 128; w += 4) mem_store32(frame.at(w), 0);
      mem_store32(frame.at(8 * 9), frame.at(96));
      model_obj_init(c, m, o, o, o, 0, 0, 0, 0);
    }
    model_obj_apply_root_motion(c, m, 0, 1.0f / 60.0f);
    model_obj_update_pose(c, m);
    model_obj_refresh_bounds(c, m, PROP_OWNER + GOBJ_MATRIX, PROP_BOX, PROP_BOX + 16);
  }
  const NullPageQuiet watching;  // the target's own reading, no game code's
  for (u32 a = 0; a < owned::LIBC_STATE; a += 4)
    if (mem_load32(a) != 0) std::abort();  // written through a block at 0
  return m;
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  using namespace guest::startup;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  stand_ins_once();
  made.clear();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u8 flags = in.byte();
  const bool draw = (flags & 1) != 0, one_id = (flags & 2) != 0, no_code = (flags & 4) != 0;
  const u32 unmapped = (flags & 8) != 0 ? NO_NODE_DRAW : NO_CODE;
  const u32 first_draw = (flags & 16) != 0 ? OTHER_TYPES_DRAW : NODE_DRAW;
  const bool no_row_pair = (flags & 32) != 0, projector_pair = (flags & 64) != 0;
  const bool props = (flags & 128) != 0;

  // The files below the data root.
  const std::filesystem::path levels = std::filesystem::path(data_root) / "LEVELS";
  std::filesystem::remove_all(levels);
  std::vector<std::string> names = {"L01.PAK", "M0_L01.PAK"};
  for (size_t i = 0; i < FILES; ++i) names.push_back("F" + std::to_string(i) + ".BIN");
  for (const std::string& name : names) {
    size_t n = 0;
    const u8* bytes = in.bytes(std::min<size_t>(in.word(), MAX_FILE), &n);
    if (n != 0) write_file(levels / name, bytes, n);
  }
  const u32 room = props ? in.word() : 0;

  const fuzz::DrawData draw_data;
  // The heap and the model objects start zeroed, whatever the inputs before left there.
  std::memset(mem_host_ptr(MODELS), 0, HEAP_TOP - MODELS);
  test::draw_path_start_up(draw_data.alloc(), HEAP, HEAP_TOP, fuzz::ROOM_LIGHTS);
  iop_up(c);
  for (u32 table : CLASS_TABLES) {
    mem_store32(table + RES_PREPARE, RETURN_ONE);
    mem_store32(table + RES_FINISH, RETURN_ONE);
  }
  mem_store32(DATA_CLASS + RES_PREPARE, SURFACE_PREPARE);
  // The font class's prepare is the game's own: word +20 the font it makes on the heap.
  mem_store32(FONT_CLASS + RES_PREPARE, FONT_PREPARE);
  mem_store32(DRAW_RESOURCE_CLASS + RES_PREPARE, DRAW_RESOURCE_PREPARE);
  // A prop's model asks its mesh holder (an object of any class: the first made for its key) for
  // its palette counts, which only a holder of a mesh of the class of meshes answers, and tells
  // its draw object of the alternate layer: stand-ins.
  for (u32 table : CLASS_TABLES)
    mem_store32(table + MESH_HOLDER_SLOT_VALUE,
                table == RES_CLASS_MESH ? RETURN_ONE : OTHER_CLASS_QUERY);
  mem_store32(MDRAW_VTABLE + MDRAW_SLOT_LAYER_CHANGED, RETURN_ONE);
  // The table lies above the RAM each input clears: each of its entries written.
  const u32 mapped = one_id ? 1 : u32(std::size(MODEL_DRAW_IDS));
  for (u32 k = 0; k < DTYPE_CALLBACK_ID_COUNT; ++k) {
    const u32 e = DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * k;
    u32 id = 0, callback = 0;
    if (k < mapped)
      id = MODEL_DRAW_IDS[k], callback = k == 0 ? first_draw : NODE_DRAW;
    else if (k == mapped && no_code)
      callback = unmapped;
    else if (k == mapped + 1 && no_row_pair)
      id = NOT_A_ROW_ID, callback = OTHER_TYPES_DRAW;
    else if (k == mapped + 2 && projector_pair)
      id = PROJECTOR_COPIES, callback = PROJECTOR_UPLOAD;
    mem_store32(e + 4, id);
    mem_store32(e + 8, callback);
  }

  // The level's pack load, then its resource directory.
  clear_and_mark(c, startup::GAME_LEVEL + startup::GL_PACK_MAIN);
  clear_and_mark(c, startup::GAME_LEVEL + startup::GL_PACK_SECOND);
  put_text(PATH, "LEVELS/L01.PAK");
  const u32 bottom = mem_load32(HEAP_BOTTOM_WORD);
  if (game_packs_load(c, startup::GAME_LEVEL, PATH) == 0) {
    // A main pack that did not load gives its buffer back: the heap keeps at most the bytes that
    // aligned it.
    if (mem_load32(HEAP_BOTTOM_WORD) - bottom >= PACK_ALIGNMENT) std::abort();
    return 0;
  }
  game_keytable_clear(c, LEVEL_SLOT);
  const u32 directory = pack_entry_word8(c, startup::GAME_LEVEL + startup::GL_PACK_MAIN, 0);
  // The population watched: the packs and the heap blocks before it.
  const u32 loaded_lo = mem_load32(startup::GAME_LEVEL + startup::GL_PACK_MAIN);
  const u32 loaded_hi = mem_load32(HEAP_BOTTOM_WORD);
  std::vector<u8> loaded(loaded_hi - loaded_lo), populated(loaded.size());
  std::vector<bool> pack_tables(loaded.size());
  mark_tables(pack_tables, loaded_lo);
  mem_read_block(loaded_lo, loaded.data(), u32(loaded.size()));
  std::vector<Span> read_spans = {read_round(directory)};
  const u32 built =
      game_keytable_populate(c, LEVEL_SLOT, directory, startup::GAME_LEVEL + startup::GL_PACK_MAIN,
                             startup::GAME_LEVEL + startup::GL_PACK_SECOND);
  mem_read_block(loaded_lo, populated.data(), u32(populated.size()));
  for (u32 o = mem_load32(KEY_LISTS + 4 * LEVEL_SLOT), n = 0; o != 0 && n < 4096;
       o = mem_load32(o + RES_NEXT), ++n) {
    // The font and save classes hold their data at +24, the font class loading the font there.
    const u32 vt = mem_load32(o + RES_VTABLE);
    const bool at_24 = vt == FONT_CLASS || vt == SAVE_CLASS;
    if (const u32 d = mem_load32(o + (at_24 ? OBJECT_DATA_24 : RES_DATA)); d != 0)
      read_spans.push_back(read_round(d));
  }
  for (size_t i = 0; i < loaded.size(); ++i) {
    if (populated[i] == loaded[i]) continue;
    const u32 a = loaded_lo + u32(i);
    if (pack_tables[i]) std::abort();  // a class wrote into a pack's tables
    if (std::none_of(read_spans.begin(), read_spans.end(),
                     [a](const Span& s) { return a >= s.lo && a < s.hi; }))
      std::abort();  // a class wrote outside the bytes the loader read for its resource
  }
  if (built == 0) return 0;
  // A file under two ids (two records naming its bytes) is made once and held by every holder:
  // objects of one class made over the same pack data hold the same data word (the classes whose
  // word +20 is their data: not the font, save and world classes). And an object holds data only
  // in the bytes the load of the pack its record came from read.
  {
    std::vector<std::array<u32, 3>> made;  // class, pack data, the first object over it
    const u32 main = startup::GAME_LEVEL + startup::GL_PACK_MAIN,
              second = startup::GAME_LEVEL + startup::GL_PACK_SECOND;
    for (u32 o = mem_load32(KEY_LISTS + 4 * LEVEL_SLOT), n = 0; o != 0 && n < 4096;
         o = mem_load32(o + RES_NEXT), ++n) {
      const u32 vt = mem_load32(o + RES_VTABLE);
      const s32 key = s32(mem_load32(o + RES_KEY));
      if (vt == FONT_CLASS || vt == SAVE_CLASS || vt == WORLD_CLASS || key < 0) continue;
      u32 data = pack_entry_word8(c, main, u32(key)), from = main;
      if (data == 0 && mem_load32(second) != 0) {
        data = pack_entry_word8(c, second, u32(key));
        from = second;
      }
      const u32 held = mem_load32(o + RES_DATA);
      if (held != 0 && read_round(held, from).hi == 0)
        std::abort();  // it holds bytes its pack's load never read
      if (data == 0) continue;
      const auto first = std::find_if(made.begin(), made.end(), [&](const auto& m) {
        return m[0] == vt && m[1] == data;
      });
      if (first == made.end())
        made.push_back({vt, data, o});
      else if (mem_load32(o + RES_DATA) != mem_load32((*first)[2] + RES_DATA))
        std::abort();  // a second id's object holds other data than the first's
    }
  }

  // The memory of the packs and the blocks before it, and the low RAM that none of the
  // run-time's own regions takes (below its first pool, its C library's words apart), watched over
  // `take`, which takes the pack data at `data`: it may change the former only inside the bytes
  // the loader read round that data, outside a pack's tables, and the latter not at all.
  const u32 watched_lo = mem_load32(startup::GAME_LEVEL + startup::GL_PACK_MAIN);
  const u32 watched_hi = mem_load32(HEAP_BOTTOM_WORD);  // the heap's next block
  std::vector<u8> before(watched_hi - watched_lo), after(before.size());
  std::vector<u8> own_before(owned::KSLOT_POOL), own_after(owned::KSLOT_POOL);
  std::vector<bool> tables(before.size());
  mark_tables(tables, watched_lo);
  auto low_ram = [](std::vector<u8>& b) {
    const NullPageQuiet watching;  // the target's own reading, no game code's
    mem_read_block(0, b.data(), u32(b.size()));
    std::fill(b.begin() + owned::LIBC_STATE, b.begin() + owned::LIBC_STATE_END, 0);
  };
  auto watched = [&](u32 data, const std::function<void()>& take) {
    const Span allowed = read_round(data);
    mem_read_block(watched_lo, before.data(), u32(before.size()));
    low_ram(own_before);
    take();
    mem_read_block(watched_lo, after.data(), u32(after.size()));
    low_ram(own_after);
    for (size_t i = 0; i < after.size(); ++i) {
      const u32 a = watched_lo + u32(i);
      if (after[i] != before[i] && (a < allowed.lo || a >= allowed.hi))
        std::abort();  // it wrote outside the bytes the loader read round its data
      if (after[i] != before[i] && tables[i]) std::abort();  // it wrote into a pack's tables
    }
    if (own_after != own_before) std::abort();  // it wrote into low RAM
  };
  // Each resource object, of whatever class, taken as a model's mesh holder (the first object
  // made for a key is every entry's of that key), its mesh bound.
  std::vector<u32> models;
  for (u32 o = mem_load32(KEY_LISTS + 4 * LEVEL_SLOT); o != 0 && models.size() < MODEL_COUNT;
       o = mem_load32(o + RES_NEXT)) {
    const u32 mesh = mem_load32(o + RES_DATA);
    if (mesh == 0) continue;
    u32 m = MODELS + MO_BYTES * u32(models.size());
    watched(mesh, [&] {
      if (props) {
        if (models.empty()) mem_store32(HEAP_FREE_WORD, MO_BYTES + HEAP_RESERVE + room);
        m = prop_model(c, o);
      } else {
        const fuzz::IoTrap trap;
        mem_store32(m + MO_MESH_HOLDER, o);
        model_obj_bind_meshes(c, m, 0, 1, 2);
      }
    });
    made_over(mesh, before, watched_lo, res_bound(mesh));
    if (m == 0) continue;  // the heap had no room for the model object
    // A mesh bound, or taken up by the model's draw object, is a pack resource's: it lies where
    // the bytes the loader read there start.
    auto resource_start = [](u32 at) { return read_round(at).lo == at; };
    if (mem_load32(m + MO_MAIN_GROUPS) != 0 && !resource_start(mesh)) std::abort();
    if (const u32 d = props ? mem_load32(m + MO_DRAW_OBJECT) : 0; d != 0)
      if (const u32 taken = mem_load32(d + MDRAW_MESH); taken != 0 && !resource_start(taken))
        std::abort();
    models.push_back(m);
  }
  // The level's start of its particle system over the effect data its level group (1, 0) names
  // (entry 1002), as the level's load takes it.
  if (const u32 effects = table16_find(c, game_keytable_find(c, LEVEL_SLOT, 1, 0), 1002)) {
    const fuzz::IoTrap trap;
    watched(mem_load32(effects + RES_DATA),
            [&] { game_level_effects_start(c, effects, EFFECT_CAPACITY); });
  }
  // The fonts of the level's text slots (groups (21, 1) to (21, 4), entry 6005) and its save data
  // (group (25, 1), entry 30), as the level's load takes them, each holder asked its class before
  // a word of it is read (a font's and a save object's data lie at +24, past a 24-byte object).
  if (!low_memory_left([&] {
        const fuzz::IoTrap trap;
        for (s32 n = 1; n <= 4; ++n)
          keyed_font(table16_find(c, game_keytable_find(c, LEVEL_SLOT, 21, n), 6005));
        u32 save = 0;
        if (const u32 e = table16_find(c, game_keytable_find(c, LEVEL_SLOT, 25, 1), 30))
          keyed_pack_data(e, 30, &save);
      }))
    std::abort();  // a taker wrote through a word of 0
  if (!draw) return 0;

  // What the frame's draw calls of each bound batch of a registered type is a node draw of its
  // type that a pair maps to (or none), its material calls translated functions.
  for (u32 m : models) {
    const u32 list = mem_load32(m + MO_MAIN_GROUPS);
    for (s32 g = 0; g < s32(mem_load32(m + MO_MAIN_GROUP_COUNT)) && list != 0; ++g) {
      const u32 set = list + DBS_BYTES * u32(g);
      for (s32 i = 0; i < s32(mem_load32(set + DBS_COUNT)); ++i) {
        const u32 b = mem_load32(set + DBS_BATCHES) + DB_BYTES * u32(i);
        if (mem_load16(b + DB_TYPE) >= mem_load32(DTYPE_COUNT)) continue;
        const u32 type = dtype_id_at(c, s32(mem_load16(b + DB_TYPE)));
        const u32 node_draw = mem_load32(b + DB_NODE_DRAW);
        const bool own = (node_draw == NODE_DRAW && (type & 0xf000) == 0x2000) ||
                         (node_draw == PROJECTOR_UPLOAD && type == PROJECTOR_COPIES);
        if (node_draw != 0 && !own) std::abort();
        if (db_material(b) == 0) continue;
        for (u32 w : {DB_MAT_BEGIN, DB_MAT_END})
          if (const u32 f = mem_load32(b + w); f != 0 && !guest_function_exists(f)) std::abort();
      }
    }
  }
  const u32 camera = test::draw_path_camera(draw_data.alloc(), fuzz::ROOM_CAMERA);
  const u32 depth = mem_load32(TEXSTATE_DEPTH);
  vu1prog_reset(c);
  disp_frame_begin(c);
  dtype_frame_begin(c);
  dtype_set_current(c, camera, 1);
  // The groups as a model's own (the model object stands for its draw object, which the
  // stand-in node draw does not read).
  for (u32 m : models) {
    const u32 list = mem_load32(m + MO_MAIN_GROUPS);
    for (s32 g = 0; g < s32(mem_load32(m + MO_MAIN_GROUP_COUNT)) && list != 0; ++g)
      dtype_process_model_item(c, list + DBS_BYTES * u32(g), 0, m, 0);
  }
  // The draw resources' entries, each holder's by a draw item of its own (the directory's groups
  // and entries lie in its image, which was checked as it was attached).
  mat4_identity(c, DRAW_MATRIX);
  u32 item = DRAW_ITEMS;
  const u32 dir = KEY_DIRS + 4 * LEVEL_SLOT;
  for (s32 i = 0; i < keytable_count(c, dir) && item < DRAW_MATRIX; ++i) {
    const u32 group = keytable_record(c, dir, i);
    for (s32 j = 0; j < s32(mem_load32(group + DGROUP_COUNT)) && item < DRAW_MATRIX; ++j) {
      const u32 e = group + DGROUP_ENTRIES + startup::DENTRY_BYTES * u32(j);
      const u32 type = mem_load32(e + DENTRY_TYPE), o = mem_load32(e + DENTRY_VALUE);
      if (type < DRAW_RESOURCE_TYPES[0] || type > DRAW_RESOURCE_TYPES[1] || o == 0) continue;
      draw_item_init(c, item);
      draw_item_set_resource(c, item, draw_res_held(o));
      draw_item_submit(c, item, camera, DRAW_MATRIX, 0, 0, DRAW_POSITION, 0);
      dtype_set_current(c, camera, 1);
      item += DITEM_BYTES;
    }
  }
  // The image entries, each holder's as the HUD's corner image and a menu's image element draw it.
  hud_corner_image_ctor(c, CORNER_IMAGE);
  mem_store8(CORNER_IMAGE + state_classes_1::HCRN_VISIBLE, 1);
  mem_store32(IMAGE_COLOUR, 0xffffffff);
  for (s32 i = 0; i < keytable_count(c, dir); ++i) {
    const u32 group = keytable_record(c, dir, i);
    for (s32 j = 0; j < s32(mem_load32(group + DGROUP_COUNT)); ++j) {
      const u32 e = group + DGROUP_ENTRIES + startup::DENTRY_BYTES * u32(j);
      const u32 type = mem_load32(e + DENTRY_TYPE), o = mem_load32(e + DENTRY_VALUE);
      if (type < IMAGE_IDS[0] || type > IMAGE_IDS[1] || o == 0) continue;
      mem_store32(CORNER_IMAGE + state_classes_1::HCRN_IMAGE, o);
      std::memset(mem_host_ptr(0), test::LOW_PATTERN, test::LOW_BYTES);
      watched(mem_load32(o + RES_DATA), [&] {
        hud_corner_image_tick(c, CORNER_IMAGE, 0.0f);
        ui_image_draw_rect(c, o, 0, 0, 8, 8, IMAGE_COLOUR, 0, UIM_ALPHA_TEST_OFF, 0.0f, 0.0f, 8.0f,
                           8.0f);
      });
      std::memset(mem_host_ptr(0), 0, test::LOW_BYTES);
    }
  }
  // The level's world as its load takes it: the name its level group's world entry (1000) holds,
  // which only an object the directory made of the world's class gives. No world is loaded (a
  // world's files are the world target's): the level has none, and a view of it is drawn as the
  // level's frame draws one, by the world's hooks over the camera table its start makes for that
  // world, low memory holding its pattern.
  keyed_world_name(table16_find(c, game_keytable_find(c, LEVEL_SLOT, 1, 0), 1000));
  dedup_init(c);
  if (!low_memory_left([&] {
        const fuzz::IoTrap trap;
        world_select_item(c, 0);
        world_view_prepare(c, 0, camera, 0);
        world_draw_item_passes(c, camera);
        world_draw_item_layers(c, camera);
      }))
    std::abort();  // a view of no world wrote through a word of 0
  dtype_draw_frame(c);
  disp_frame_end(c);
  disp_wait_packets(c);
  if (mem_load32(TEXSTATE_DEPTH) != depth) std::abort();  // a set-up without its tear-down
  return 0;
}
