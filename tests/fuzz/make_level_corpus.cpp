// Writes the seeds that the level run's files give the fuzz targets of their formats (the
// "level_*" files of corpus/<target>/), in the input formats the fuzz_<target>.cpp files
// describe: the room's world file (world, world_module), the statue's animation resource, mesh
// and skin (anim, mesh, surface), the room's textures (surface), a resource directory and a
// main pack of the level (keydir, pack), the statue's resources in a level's packs (levelpacks),
// and the draw data of both with the game's VU1 programs that read them (vif); and the
// reproducers of findings in those files (repro/<target>/). The
// files are committed; run this again after changing a format or the level's files
// (tests/support/drawn_level.h):
//   build/tests/fuzz/make_level_corpus tests/fuzz
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/world/world_image.h"
#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/draw_path.h"
#include "tests/support/drawn_level.h"
#include "vu_pages/verify/vu_page_images.h"

namespace {

using Bytes = std::vector<u8>;

struct Seeds {
  std::filesystem::path dir;
  void write(const std::string& target, const std::string& name, const Bytes& data) const {
    const std::filesystem::path d = dir / target;
    std::filesystem::create_directories(d);
    std::ofstream(d / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
};

void put8(Bytes& b, u32 v) { b.push_back(u8(v)); }
void put16(Bytes& b, u32 v) { put8(b, v), put8(b, v >> 8); }
void put32(Bytes& b, u32 v) { put16(b, v), put16(b, v >> 16); }
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void append_words(Bytes& b, const std::vector<u32>& words) {
  for (u32 w : words) put32(b, w);
}

u32 word_at(const Bytes& b, u32 at) {
  u32 v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
void set_word(Bytes& b, u32 at, u32 v) { std::memcpy(&b[at], &v, 4); }

// The statue's mesh as a model object leaves it bound at `base`: its group, element, record and
// bone-set offsets made addresses, each record's packet too, each element's group named.
Bytes bound_mesh(u32 base) {
  using namespace guest;
  Bytes m = test::statue_mesh_file();
  auto word = [&m](u32 at) { return word_at(m, at); };
  auto set = [&m](u32 at, u32 v) { set_word(m, at, v); };
  const u32 groups = 16 * word(MRES_GROUPS);
  for (u32 g = 0; g < word(MRES_GROUP_COUNT); ++g) {
    const u32 group = groups + MGROUP_BYTES * g, elements = word(group + MGROUP_ELEMENTS);
    for (u32 e = 0; e < word(group + MGROUP_ELEMENT_COUNT); ++e)
      set(elements + MELEM_BYTES * e + MELEM_GROUP, base + group);
    set(group + MGROUP_ELEMENTS, base + elements);
  }
  const u32 records = 16 * word(MRES_ELEMENTS);
  for (u32 k = 0; k < word(MRES_ELEMENT_COUNT); ++k)
    set(records + METAB_BYTES * k + MPKT_ADDRESS, base + word(records + METAB_BYTES * k + MPKT_ADDRESS));
  set(MRES_ELEMENTS, base + records);
  set(MRES_GROUPS, base + 16 * word(MRES_GROUPS));
  set(MRES_OPTIONAL, base + 16 * word(MRES_OPTIONAL));
  m[MRES_PREPARED] = 1;
  return m;
}

// ---- fuzz_levelpacks inputs ----
// The statue's resources as a level's packs hold them (key 0 the directory with the statue's
// group, key 1 its mesh, 2 its animation resource, 3 its skin), their files F0.BIN to F3.BIN.
const char* const LEVEL_FILES[] = {"LEVELS/F0.BIN", "LEVELS/F1.BIN", "LEVELS/F2.BIN",
                                   "LEVELS/F3.BIN", "LEVELS/F4.BIN"};
constexpr u32 STATUE_MESH_KEY = 1, STATUE_SKIN_KEY = 3, CLAIM_BYTES = 0x100000, CLAIM_ID = 99;
// Where a pack that loads its files holds the mesh in its own bytes: behind the header, at the
// next multiple of 16.
constexpr u32 OWN_MESH_AT = 48;
// Where the mesh's elements go in the second pack: bytes of its own that nothing reads.
constexpr u32 SECOND_PACK_BYTES = 0x1000, ELEMENTS_IN_SECOND = 0x800;
std::vector<Bytes> statue_resources(const Bytes& mesh) {
  using namespace test;
  return {directory_image({statue_group(40, 1, 2, 1, 3)}), mesh, statue_anim_file(),
          statue_skin_file()};
}
// The input: flags (bit 0: draw; bit 1: the callback-id table maps 0x2010 alone; bit 2: its first
// pair of id 0 names no function, with bit 3 a translated function that is no node draw; bit 4:
// its pair of 0x2010 names another draw type's node draw; bit 5: a pair of 0x5a5a, no row id,
// names the silhouette quads' draw; bit 6: a pair of 0x1038 names the projector's upload), the
// main pack, the second pack (none when empty), the files.
constexpr u8 DRAW = 1, ONE_ID = 2, NO_CODE_PAIR = 4, NO_NODE_DRAW_PAIR = 8,
             OTHER_TYPES_DRAW_PAIR = 16, NO_ROW_ID_PAIR = 32, PROJECTOR_PAIR = 64;
Bytes levelpacks_input(u8 flags, const Bytes& main, const Bytes& second,
                       const std::vector<Bytes>& files) {
  Bytes in;
  put8(in, flags);
  put32(in, u32(main.size())), append(in, main);
  put32(in, u32(second.size())), append(in, second);
  for (const Bytes& f : files) put32(in, u32(f.size())), append(in, f);
  return in;
}
// Bit 7 of the flags: each resource object is a prop's model, made in the heap cut to a model
// object and `room` bytes past it (a u32 after all eight sections).
constexpr u8 PROP_MODELS = 128;
Bytes prop_models_input(const Bytes& main, const std::vector<Bytes>& files, u32 room) {
  Bytes in = levelpacks_input(PROP_MODELS, main, {}, files);
  for (size_t i = files.size(); i < 6; ++i) put32(in, 0);
  put32(in, room);
  return in;
}
Bytes second_pack() {
  test::PackDesc desc;
  desc.files_flag = 0;
  Bytes b = test::build_pack(desc).bytes;
  for (u32 i = u32(b.size()); i < SECOND_PACK_BYTES; ++i) b.push_back(u8(7 + i * 7 + i / 251));
  std::memset(&b[ELEMENTS_IN_SECOND], 0, guest::MELEM_BYTES);
  set_word(b, 16, u32(b.size()));
  return b;
}
// How the main pack claims 1 MiB for the mesh (key 1): a record of another id ahead of the
// mesh's own, the mesh's own id naming such a record, or the mesh's entry in a pack that holds
// its files; or, as OWN_ID, the mesh in the pack's own bytes before its directory. `mesh` is its
// address (0: not known yet, a record of no data, and the mesh's own id names its file's entry),
// the pack's size the same either way; `claimed` the bytes claimed. The pack lists a file for each
// resource (at most five).
enum class Claim { NONE, ANOTHER_ID, OWN_ID, HOLDING_FILES, OWN_BYTES };
Bytes claiming_pack(Claim claim, const std::vector<Bytes>& resources, u32 mesh,
                    u32 claimed = CLAIM_BYTES) {
  using namespace test;
  if (claim == Claim::HOLDING_FILES) {
    HoldingPack p = holding_pack(resources);
    if (mesh != 0) set_word(p.bytes, p.files + 16 * STATUE_MESH_KEY + 4, claimed);
    return p.bytes;
  }
  const u32 files = u32(std::min(resources.size(), std::size(LEVEL_FILES)));
  if (claim == Claim::NONE) return file_pack({LEVEL_FILES, LEVEL_FILES + files});
  const Bytes& own_mesh = resources[STATUE_MESH_KEY];
  PackDesc desc;
  if (claim == Claim::OWN_BYTES)
    desc.tables_at = OWN_MESH_AT + ((u32(own_mesh.size()) + 15) & ~15u);
  desc.dir.push_back({CLAIM_ID, {0, claimed, mesh, 0}});
  for (u32 i = 0; i < files; ++i) {
    desc.dir.push_back({i, {}});
    desc.files.push_back({16, LEVEL_FILES[i]});
  }
  PackLayout p = build_pack(desc);
  const bool own_id = claim == Claim::OWN_ID || claim == Claim::OWN_BYTES;
  for (u32 i = 0; i < files; ++i)
    set_word(p.bytes, p.dir + 8 * (i + 1) + 4,
             own_id && mesh != 0 && i == STATUE_MESH_KEY ? p.records[0] : p.files + 16 * i);
  if (own_id) set_word(p.bytes, p.dir + 4, 0);
  if (claim == Claim::OWN_BYTES)
    std::copy(own_mesh.begin(), own_mesh.end(), p.bytes.begin() + OWN_MESH_AT);
  return p.bytes;
}
// Where a load of the input put the statue's mesh and the second pack (the fuzz target's own
// load, which lays the packs out as every load of the same sizes does).
std::pair<u32, u32> laid_out(const Bytes& in) {
  using namespace guest;
  using namespace guest::startup;
  fuzz::one_input(in.data(), in.size());
  u32 mesh = 0;
  for (u32 o = mem_load32(KEY_LISTS + 4 * 3); o != 0; o = mem_load32(o + RES_NEXT))
    if (mem_load32(o + RES_KEY) == STATUE_MESH_KEY) mesh = mem_load32(o + RES_DATA);
  return {mesh, mem_load32(GAME_LEVEL + GL_PACK_SECOND)};
}

// ---- fuzz_vif operations ----
// A code block (unit 1) at pair `pair` of micro memory; a page at its place.
void vif_code(Bytes& in, u32 pair, const u8* code, u32 bytes) {
  put8(in, 2), put8(in, 1), put16(in, 8 * pair), put16(in, bytes);
  in.insert(in.end(), code, code + bytes);
}
void vif_page(Bytes& in, u8 page, u64 hash) {
  const VuPageImage* img = vu_page_image_find(1, page, hash);
  if (img == nullptr) std::abort();
  vif_code(in, 64u * page, img->image, 512);
}
void vif_start(Bytes& in, u32 pair) { put8(in, 4), put8(in, 1), put16(in, pair); }
void vif_transfer(Bytes& in, const std::vector<u32>& words) {
  put8(in, 0), put8(in, 1), put16(in, u32(words.size() / 4));
  append_words(in, words);
}

// ---- fuzz_world inputs of the room with batch data of their own ----
// The room's world input (flags 1, the block's offset, the image, the block) after `change`
// rewrote its image and block (whose words refer by file offsets: `at` turns one into the place
// in the block's bytes).
using RoomChange =
    std::function<void(Bytes& image, Bytes& block, const std::function<u32(u32)>& at)>;
Bytes room_world_input(const RoomChange& change) {
  using namespace test;
  Bytes image = room_world_image().bytes, block = room_world_block().bytes;
  change(image, block, [](u32 offset) { return offset - ROOM_BLOCK_OFFSET; });
  Bytes in;
  put8(in, 1), put32(in, ROOM_BLOCK_OFFSET), put32(in, u32(image.size()));
  append(in, image);
  append(in, block);
  return in;
}
// The place in the block of surface i's batch (the one batch of the block's draw resource i).
u32 room_batch_in_block(const Bytes& block, u32 i) {
  using namespace guest;
  auto at = [](u32 offset) { return offset - test::ROOM_BLOCK_OFFSET; };
  const u32 res = at(word_at(block, at(word_at(block, BLK_RES)) + 4 * i));
  const u32 entry = at(word_at(block, at(word_at(block, res + DRES_ENTRIES))));
  return at(word_at(block, entry + DBS_BATCHES));
}
// The place in the block of surface i's entry (the one entry of the block's draw resource i).
u32 room_entry_in_block(const Bytes& block, u32 i) {
  using namespace guest;
  auto at = [](u32 offset) { return offset - test::ROOM_BLOCK_OFFSET; };
  const u32 res = at(word_at(block, at(word_at(block, BLK_RES)) + 4 * i));
  return at(word_at(block, at(word_at(block, res + DRES_ENTRIES))));
}
// Appends `words` to the block, the image's chunk source grown to hold them; their file offset.
u32 room_block_append(Bytes& image, Bytes& block, const std::vector<u32>& words) {
  using namespace guest;
  block.resize((block.size() + 15) & ~size_t(15));
  const u32 at = test::ROOM_BLOCK_OFFSET + u32(block.size());
  append_words(block, words);
  const u32 source = word_at(image, word_at(image, word_at(image, WD_PTRLIST) + PTRLIST_TABLE));
  set_word(image, source + CHUNK_SIZE, u32(block.size()));
  return at;
}

// Surface k's batch moved into surface i's entry, after i's own: copies of both in an array
// appended to the block, k's entry left without batches. The array's place in the block.
u32 room_one_entry(Bytes& image, Bytes& block, u32 i, u32 k) {
  using namespace guest;
  std::vector<u32> words;
  for (u32 b : {room_batch_in_block(block, i), room_batch_in_block(block, k)})
    for (u32 w = 0; w < DB_BYTES; w += 4) words.push_back(word_at(block, b + w));
  const u32 at = room_block_append(image, block, words);
  set_word(block, room_entry_in_block(block, i) + DBS_BATCHES, at);
  set_word(block, room_entry_in_block(block, i) + DBS_COUNT, 2);
  set_word(block, room_entry_in_block(block, k) + DBS_COUNT, 0);
  return at - test::ROOM_BLOCK_OFFSET;
}
// The batch at place b of the block sends `qwords` quadwords at file offset `data` (0: drawn by
// the chain there).
void room_batch_data(Bytes& block, u32 b, u32 qwords, u32 data) {
  block[b + guest::DB_QWORDS] = u8(qwords), block[b + guest::DB_QWORDS + 1] = u8(qwords >> 8);
  set_word(block, b + guest::DB_DATA, data);
}

void room_batch_reproducers(const Seeds& repros) {
  using namespace guest;
  constexpr u32 STRAND_DRAW = 0x21f720;
  // Surface i's batch names the strand field's draw, its field at the file offset the function
  // gives.
  auto strand = [](u32 i, const std::function<u32(Bytes&, Bytes&, u32 batch)>& field) {
    return room_world_input([&](Bytes& image, Bytes& block, const std::function<u32(u32)>&) {
      const u32 b = room_batch_in_block(block, i);
      const u32 f = field(image, block, b);
      set_word(block, b + DB_NODE_DRAW, STRAND_DRAW);
      block[b + DB_COUNT2] = 1;
      set_word(block, b + DB_PARAMS, f);
    });
  };
  // A field of n strands (their bases in the room, tips at 0) after the block's own bytes, of
  // which `held` are written.
  auto appended = [](s32 n, u32 held) {
    return [n, held](Bytes& image, Bytes& block, u32) {
      const f32 header[4] = {0.0f, -9.0f, 0.0f, 5.0f};
      std::vector<u32> words = {u32(n), 1, 0, 0};
      for (f32 v : header) words.push_back(std::bit_cast<u32>(v));
      for (u32 j = 0; j < held; ++j)
        for (f32 v : {f32(j), -9.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f})
          words.push_back(std::bit_cast<u32>(v));
      return room_block_append(image, block, words);
    };
  };
  // The block's resource list counted with no table: linking passes over it, as the target's
  // check of the bound chains once did not (it read the table at address 0).
  repros.write("world", "level_room_block_resources_counted_without_a_table",
               room_world_input([](Bytes&, Bytes& block, const std::function<u32(u32)>&) {
                 set_word(block, guest::BLK_RES, 0);
               }));
  repros.write("world", "level_room_strand_field_inside_the_block", strand(0, appended(4, 4)));
  repros.write("world", "level_room_strand_field_across_the_blocks_end",
               strand(1, appended(2048, 0)));
  repros.write("world", "level_room_strand_field_far_past_the_block",
               strand(1, appended(0x100000, 0)));
  repros.write("world", "level_room_strand_field_of_a_negative_count",
               strand(1, appended(-1000, 0)));
  repros.write("world", "level_room_strand_field_of_2_31_strands",
               strand(1, appended(0x7fffffff, 0)));
  repros.write("world", "level_room_strand_field_the_batchs_own_data",
               strand(0, [](Bytes&, Bytes& block, u32 b) { return word_at(block, b + DB_DATA); }));

  // The floor's batch drawn by a chain of its own in its VIF data (its quadword count 0).
  constexpr u32 RET = DMATAG_RET, CNT = DMATAG_CNT, NEXT = DMATAG_NEXT, REF = DMATAG_REF,
                CALL = DMATAG_CALL, END = DMATAG_END, REFE = 0;
  const struct {
    const char* name;
    std::function<std::vector<u32>(u32)> chain;  // given its file offset
  } chains[] = {
      {"ret", [](u32) { return std::vector<u32>{RET, 0, 0, 0}; }},
      {"cnt_then_ret",
       [](u32) { return std::vector<u32>{CNT | 1, 0, 0, 0, 0, 0, 0, 0, RET, 0, 0, 0}; }},
      {"its_own_call_then_two_rets",
       [](u32 d) { return std::vector<u32>{CALL, d + 32, 0, 0, RET, 0, 0, 0, RET, 0, 0, 0}; }},
      {"refe", [](u32 d) { return std::vector<u32>{REFE | 1, d + 16, 0, 0}; }},
      {"end", [](u32) { return std::vector<u32>{END, 0, 0, 0}; }},
      {"a_call_to_its_own_address_behind_a_call",
       [](u32 d) { return std::vector<u32>{CALL, d + 16, 0, 0, CALL, d + 16, 0, 0}; }},
      {"calls_past_the_address_stack",
       [](u32 d) {
         return std::vector<u32>{CALL, d + 16, 0, 0, CALL, d + 32, 0, 0, RET, 0, 0, 0};
       }},
      {"a_next_to_itself", [](u32 d) { return std::vector<u32>{NEXT, d, 0, 0}; }},
      {"a_ref_far_past_the_batch",
       [](u32 d) { return std::vector<u32>{REF | 0xffff, d, 0, 0, RET, 0, 0, 0}; }},
      {"ret_of_0xffff_quadwords", [](u32) { return std::vector<u32>{RET | 0xffff, 0, 0, 0}; }},
      {"end_of_0xffff_quadwords", [](u32) { return std::vector<u32>{END | 0xffff, 0, 0, 0}; }},
      {"a_ref_behind_a_call_to_the_code",
       [](u32 d) {
         return std::vector<u32>{CALL, d + 32, 0, 0, RET, 0, 0, 0, REF | 4, 0x100000, 0, 0,
                                 RET, 0, 0, 0};
       }},
  };
  for (const auto& k : chains)
    repros.write("world", std::string("level_room_floor_chain_") + k.name,
                 room_world_input([&](Bytes&, Bytes& block, const std::function<u32(u32)>& at) {
                   const u32 b = room_batch_in_block(block, 0), d = word_at(block, b + DB_DATA);
                   const std::vector<u32> words = k.chain(d);
                   for (size_t i = 0; i < words.size(); ++i)
                     set_word(block, at(d) + 4 * u32(i), words[i]);
                   block[b + DB_QWORDS] = 0, block[b + DB_QWORDS + 1] = 0;
                 }));

  // The floor's and the back wall's batches in one entry (the floor's; the places of both in the
  // block given), chain S (a ref to the back wall's VIF data, then ret) reached by more than one
  // walk of the entry's binding, which relocates each tag once; and a chain that one batch sends
  // by count, before or after the batch drawn by it, which binding once left a file offset.
  using Batches = std::function<void(Bytes& image, Bytes& block, u32 floor, u32 wall, u32 s)>;
  auto one_entry = [](const Batches& batches) {
    return room_world_input([&](Bytes& image, Bytes& block, const std::function<u32(u32)>&) {
      const u32 wall = room_batch_in_block(block, 1), d = word_at(block, wall + DB_DATA);
      const u32 qwords = block[wall + DB_QWORDS] | block[wall + DB_QWORDS + 1] << 8;
      const u32 floor = room_one_entry(image, block, 0, 1);
      const u32 s = room_block_append(image, block, {REF | qwords, d, 0, 0, RET, 0, 0, 0});
      batches(image, block, floor, floor + DB_BYTES, s);
    });
  };
  const struct {
    const char* name;
    Batches batches;
  } entries[] = {
      {"the_floors_chain_calls_the_back_walls",
       [](Bytes& image, Bytes& block, u32 floor, u32 wall, u32 s) {
         room_batch_data(block, floor, 0, room_block_append(image, block, {CALL, s, 0, 0, RET, 0, 0, 0}));
         room_batch_data(block, wall, 0, s);
       }},
      {"the_floors_chain_calls_s_twice",
       [](Bytes& image, Bytes& block, u32 floor, u32, u32 s) {
         room_batch_data(block, floor, 0,
                         room_block_append(image, block, {CALL, s, 0, 0, CALL, s, 0, 0, RET, 0, 0, 0}));
       }},
      {"both_batches_chains_call_s",
       [](Bytes& image, Bytes& block, u32 floor, u32 wall, u32 s) {
         room_batch_data(block, floor, 0, room_block_append(image, block, {CALL, s, 0, 0, RET, 0, 0, 0}));
         room_batch_data(block, wall, 0, room_block_append(image, block, {CALL, s, 0, 0, RET, 0, 0, 0}));
       }},
      {"the_floor_sends_the_back_walls_chain_by_count",
       [](Bytes&, Bytes& block, u32 floor, u32 wall, u32 s) {
         room_batch_data(block, floor, 2, s);
         room_batch_data(block, wall, 0, s);
       }},
      {"the_back_wall_sends_the_floors_chain_by_count",
       [](Bytes&, Bytes& block, u32 floor, u32 wall, u32 s) {
         room_batch_data(block, floor, 0, s);
         room_batch_data(block, wall, 2, s);
       }},
  };
  for (const auto& k : entries)
    repros.write("world", std::string("level_room_one_entry_") + k.name, one_entry(k.batches));
  // The floor's and the back wall's resources drawn by one chain: binding each would relocate it,
  // and the block is refused.
  repros.write("world", "level_room_floor_and_back_wall_resources_drawn_by_one_chain",
               room_world_input([&](Bytes& image, Bytes& block, const std::function<u32(u32)>&) {
                 const u32 floor = room_batch_in_block(block, 0), wall = room_batch_in_block(block, 1);
                 const u32 d = word_at(block, wall + DB_DATA);
                 const u32 qwords = block[wall + DB_QWORDS] | block[wall + DB_QWORDS + 1] << 8;
                 const u32 s = room_block_append(image, block, {REF | qwords, d, 0, 0, RET, 0, 0, 0});
                 room_batch_data(block, floor, 0, s);
                 room_batch_data(block, wall, 0, s);
               }));
}

// ---- fuzz_world inputs of the room with a broken texture or world prop ----
void set_half(Bytes& b, u32 at, u16 v) { std::memcpy(&b[at], &v, 2); }

// Where the world target's page map lays the image: its block at the bottom of the target's heap.
constexpr u32 WORLD_TARGET_IMAGE = 0x800000;

// A record of `words` appended to the image (16-byte aligned); its file offset.
u32 room_image_append(Bytes& image, const std::vector<u32>& words) {
  image.resize((image.size() + 15) & ~size_t(15));
  const u32 at = u32(image.size());
  append_words(image, words);
  return at;
}

void room_world_reproducers(const Seeds& repros) {
  using namespace guest;
  // The floor's texture Surface as `change` leaves it.
  auto floor_texture = [](const std::function<void(Bytes&, u32)>& change) {
    return room_world_input([&](Bytes& image, Bytes&, const std::function<u32(u32)>&) {
      const u32 entry = word_at(image, WD_TEX_ENTRIES) + TEX_ENTRY_BYTES * test::ROOM_TEX_FLOOR;
      change(image, word_at(image, entry + TEX_SURFACES));
    });
  };
  // Said 1024 high, its upload once read 128 KiB from behind the world file; said 2048 high, the
  // frame asked for 512 KiB of the 368 KiB transient half and the run ended. With 200 palettes it
  // uploaded them from behind the file.
  for (u16 height : {1024, 2048})
    repros.write("world", "level_room_floor_texture_" + std::to_string(height) + "_high",
                 floor_texture([height](Bytes& image, u32 s) {
                   set_half(image, s + SURFACE_HEIGHT, height);
                 }));
  repros.write("world", "level_room_floor_texture_of_200_palettes",
               floor_texture([](Bytes& image, u32 s) {
                 set_word(image, s + SURFACE_FORMAT, u32(SURFACE_FMT_IDX8));
                 set_word(image, s + SURFACE_STORED_FORMAT, u32(SURFACE_FMT_IDX8));
                 image[s + SURFACE_PALETTE_COUNT] = 200;
               }));
  // 8-bit, 6144 x 1 with one palette: its texels in the file, its GS image of 384 KiB more than
  // the transient half holds; the frame once asked for it and the run ended.
  repros.write("world", "level_room_floor_texture_6144_by_1_of_8_bits",
               floor_texture([](Bytes& image, u32 s) {
                 set_half(image, s + SURFACE_WIDTH, 6144);
                 set_half(image, s + SURFACE_HEIGHT, 1);
                 set_word(image, s + SURFACE_FORMAT, u32(SURFACE_FMT_IDX8));
                 set_word(image, s + SURFACE_STORED_FORMAT, u32(SURFACE_FMT_IDX8));
                 image[s + SURFACE_PALETTE_COUNT] = 1;
               }));

  // A placed instance "crate" of the world's one model record, of `parts` parts: with an override
  // of one element, the image's (part 0, whose collision block holds two triangles), the part
  // table; part 1's entry the 112 bytes after it, which nothing relocates, naming by their guest
  // addresses a collision block that counts `count` triangles and part 0's two as its triangles.
  // Without the override, the record's part table word is `table`; without `models`, the world
  // has no model records. The model record counts `segments` segments of a table of two.
  auto prop = [](s32 count, bool with_override, u32 table, bool models = true, u32 segments = 0) {
    return room_world_input([&](Bytes& image, Bytes&, const std::function<u32(u32)>&) {
      const u32 f1 = std::bit_cast<u32>(1.0f);
      std::vector<u32> instance(REC160_BYTES / 4, 0);
      instance[0] = instance[5] = instance[10] = instance[15] = f1;
      std::memcpy(&instance[96 / 4], "crate", 6);
      instance[136 / 4] = 0xffffffff;  // no world item
      const u32 rec160 = room_image_append(image, instance);
      const u32 tris = room_image_append(image, std::vector<u32>(2 * CTRI_BYTES / 4, 0));
      const u32 batch0 = room_image_append(image, {2, 0xffff0000, tris});
      const u32 batch1 =
          room_image_append(image, {u32(count), 0xffff0000, WORLD_TARGET_IMAGE + tris});
      std::vector<u32> entries(2 * OVR24_ELEM_BYTES / 4, 0);
      for (u32 e = 0; e < 2; ++e)
        entries[e * 28 + 0] = entries[e * 28 + 5] = entries[e * 28 + 10] = entries[e * 28 + 15] = f1;
      entries[OVR24_ELEM_BATCH / 4] = batch0;
      entries[(OVR24_ELEM_BYTES + OVR24_ELEM_BATCH) / 4] = WORLD_TARGET_IMAGE + batch1;
      const u32 elements = room_image_append(image, entries);
      const u32 override24 = room_image_append(image, {0, 1, elements});
      std::vector<u32> segment_table(2 * 36 / 4, 0);
      segment_table[0] = 0x30676573;                           // "seg0"
      segment_table[9] = 0x31676573;                           // "seg1"
      segment_table[8] = std::bit_cast<u32>(1000.0f), segment_table[17] = std::bit_cast<u32>(2000.0f);
      const u32 segs = segments != 0 ? room_image_append(image, segment_table) : 0;
      const u32 rec24 = room_image_append(image, {0, segments, 2, segs, table, 0});
      set_word(image, WD_REC160, rec160), set_word(image, WD_REC160_COUNT, 1);
      if (models) set_word(image, WD_REC24, rec24), set_word(image, WD_REC24_COUNT, 1);
      if (with_override) set_word(image, WD_OVR24, override24), set_word(image, WD_OVR24_COUNT, 1);
    });
  };
  // Part 1's block counting 405,000 or 2^31 - 1 triangles, of which it holds 2: making its body
  // once walked them past the end of guest memory. And the part table word naming the last bytes
  // of guest memory: the part entries were once read from past it.
  repros.write("world", "level_room_prop_part_of_405000_triangles_in_a_block_of_2",
               prop(405000, true, 0));
  repros.write("world", "level_room_prop_part_of_2_31_triangles_in_a_block_of_2",
               prop(0x7fffffff, true, 0));
  repros.write("world", "level_room_prop_part_table_at_the_end_of_guest_memory",
               prop(2, false, RAM_SIZE - 8));
  // A world without model records: the prop's animator once took its set from the record its
  // instance names, through the table word 0.
  repros.write("world", "level_room_prop_in_a_world_without_model_records",
               prop(2, false, 0, false));
  // A model record of two segments counting 800,000: its last segment's record, 28 MiB past the
  // table, was once played, its name read past the end of guest memory (and compared with every
  // one of the 800,000 names the count gives).
  repros.write("world", "level_room_prop_segment_past_its_table", prop(2, true, 0, true, 800000));
}

// ---- the level's drawn shot (its draw resource file) ----
// The places of the file's records, by file offset: its first part, that part's element list, its
// first element, that element's batch and data block.
struct ShotPlaces {
  u32 part, list, element, batch, data;
};
ShotPlaces shot_places(const Bytes& f) {
  using namespace guest;
  ShotPlaces p{};
  p.part = word_at(f, word_at(f, DRES_PARTS));
  p.list = word_at(f, p.part + DPART_ELEMENTS);
  p.element = word_at(f, word_at(f, p.list + DELIST_TABLE));
  p.batch = p.element + DELEM_HEADER_BYTES;
  p.data = word_at(f, p.batch + DBATCH_DATA);
  return p;
}
// The shot's element made of `kind` and its batch of draw type `type` with `qwords` quadwords.
void shot_retyped(Bytes& f, u8 kind, u16 type, u16 qwords) {
  using namespace guest;
  const ShotPlaces p = shot_places(f);
  f[p.element + DELEM_KIND] = kind;
  f[p.batch + DBATCH_TYPE] = u8(type), f[p.batch + DBATCH_TYPE + 1] = u8(type >> 8);
  f[p.batch + DBATCH_QWC] = u8(qwords), f[p.batch + DBATCH_QWC + 1] = u8(qwords >> 8);
}
struct ShotChange {
  const char* name;
  std::function<void(Bytes&)> change;
};
// The whole file saying it is prepared, of 2^31 - 1 parts; a file of 24 bytes saying it is
// prepared, of 2^20 parts from a part table at offset 0.
void shot_flagged_prepared(Bytes& f) {
  f[guest::DRES_PREPARED] = 1;
  set_word(f, guest::DRES_PART_COUNT, 0x7fffffff);
}
void shot_of_24_bytes(Bytes& f) {
  f.assign(24, 0);
  f[guest::DRES_PREPARED] = 1;
  set_word(f, guest::DRES_PART_COUNT, 0x00100000);
}
// The shot's file with records of its own that a load once followed past the file, or whose
// batch's data the frame once sent from outside it (each froze the frame): the reproducers; and
// the ones whose data lies in the file, drawn as ever: seeds.
std::vector<ShotChange> shot_reproducer_changes() {
  using namespace guest;
  return {
      {"element_table_at_offset_0x400",
       [](Bytes& f) { set_word(f, shot_places(f).list + DELIST_TABLE, 0x400); }},
      // The drawres target holds copies of the file behind it, back to back (each at the next
      // multiple of 16), as a pack's heap holds other resources behind one: this offset names a
      // copy's element list about 1.9 MB past the file, and the next one a block in a copy's
      // header whose word +8 is that copy's first part table word.
      {"element_list_1_9mb_past_the_file",
       [](Bytes& f) {
         const u32 stride = (u32(f.size()) + 15) & ~15u, list = shot_places(f).list;
         set_word(f, shot_places(f).part + DPART_ELEMENTS,
                  list + stride * ((u32(f.size()) + 1900000) / stride));
       }},
      {"aux_block_past_the_file",
       [](Bytes& f) {
         const u32 stride = (u32(f.size()) + 15) & ~15u;
         set_word(f, shot_places(f).part + DPART_AUX, stride + word_at(f, DRES_PARTS) - 8);
       }},
      {"kind4_block_entry_table_past_the_file",
       [](Bytes& f) {
         const ShotPlaces p = shot_places(f);
         f[p.element + DELEM_KIND] = DELEM_KIND_BLOCK;
         set_word(f, p.data + DBLOCK_COUNT, 1);
         set_word(f, p.data + DBLOCK_TABLE, u32(f.size()) + 0x100);
       }},
      {"kind3_batch_without_a_count",
       [](Bytes& f) { shot_retyped(f, 3, test::SHOT_TYPE, 0); }},
      {"kind2_0x2080_without_a_count_its_block_a_refe",
       [](Bytes& f) { shot_retyped(f, guest::DELEM_KIND_DATA, 0x2080, 0); }},
      {"kind4_0xa010_without_a_count",
       [](Bytes& f) { shot_retyped(f, guest::DELEM_KIND_BLOCK, 0xa010, 0); }},
      // The file says it is prepared already, with a part count no check held to the file: the
      // draw walked its offsets as addresses, for every one of 2^31 parts.
      {"flagged_prepared_in_its_file", shot_flagged_prepared},
      // Files cut short, refused and once kept by their object: the draw item read a 1-byte
      // file's header from the heap past it, and walked a 24-byte file that says it is prepared
      // as 2^20 parts from a part table at address 0; and the file cut at its part table and at
      // its part.
      {"of_1_byte", [](Bytes& f) { f.resize(1); }},
      {"of_24_bytes_flagged_prepared_of_2_20_parts_from_offset_0", shot_of_24_bytes},
      {"cut_at_its_part_table", [](Bytes& f) { f.resize(word_at(f, guest::DRES_PARTS)); }},
      {"cut_at_its_part", [](Bytes& f) { f.resize(shot_places(f).part); }},
  };
}
std::vector<ShotChange> shot_seed_changes() {
  return {
      {"", [](Bytes&) {}},
      {"_kind2_0x2080_by_its_counted_block",
       [](Bytes& f) { shot_retyped(f, guest::DELEM_KIND_DATA, 0x2080, 1); }},
      {"_kind2_0x2080_by_its_ret_chain",
       [](Bytes& f) {
         shot_retyped(f, guest::DELEM_KIND_DATA, 0x2080, 0);
         set_word(f, shot_places(f).data, guest::DMATAG_RET);
       }},
  };
}
// The level's packs with the statue's resources and the shot's draw resource (key 4, under the
// statue's definition's key 2002, as the level's directory names it), its file the last one the
// main pack loads, so that the blocks the directory makes lie behind it. With `first`, a group
// before the statue's (key pair 2, 0) holds that entry; with `alias`, the main pack's resource 5
// is the shot's file too (its record the shot's file entry; a sixth file, a copy, is its own entry
// once), one file under two ids.
constexpr s32 SHOT_KEY = 4, SHOT_ALIAS_KEY = 5;
Bytes shot_levelpacks_input(const Bytes& shot, const std::vector<test::DirEntry>& first = {},
                            bool alias = false) {
  using namespace test;
  DirGroup statue = statue_group(40, 1, 2, 1, 3);
  statue.entries.push_back({2002, SHOT_KEY});
  std::vector<DirGroup> groups = {statue};
  if (!first.empty()) groups.insert(groups.begin(), DirGroup{2, 0, first});
  std::vector<std::string> files = {"LEVELS/F0.BIN", "LEVELS/F1.BIN", "LEVELS/F2.BIN",
                                    "LEVELS/F3.BIN", "LEVELS/F4.BIN"};
  std::vector<Bytes> contents = {directory_image(groups), statue_mesh_file(), statue_anim_file(),
                                 statue_skin_file(), shot};
  if (alias) {
    files.push_back("LEVELS/F5.BIN");
    contents.push_back(shot);
  }
  Bytes main = file_pack(files);
  if (alias) {
    const u32 dir = word_at(main, guest::PACK_DIR), list = word_at(main, guest::PACK_FILE_LIST);
    set_word(main, dir + guest::PDIR_BYTES * SHOT_ALIAS_KEY + guest::PDIR_RECORD,
             list + guest::PFILE_BYTES * SHOT_KEY);
  }
  return levelpacks_input(DRAW, main, {}, contents);
}
void shot_files(const Seeds& seeds, const Seeds& repros) {
  for (const ShotChange& k : shot_seed_changes()) {
    Bytes f = test::drawn_shot_file();
    k.change(f);
    seeds.write("drawres", std::string("level_shot") + k.name, f);
    seeds.write("levelpacks", std::string("level_shot") + k.name, shot_levelpacks_input(f));
  }
  for (const ShotChange& k : shot_reproducer_changes()) {
    Bytes f = test::drawn_shot_file();
    k.change(f);
    repros.write("drawres", std::string("level_shot_") + k.name, f);
    repros.write("levelpacks", std::string("level_shot_") + k.name, shot_levelpacks_input(f));
  }
  // The shot's key made first by an entry of the plain class, whose prepare takes the file as it
  // is: the statue's entry shares that object, and no draw preparation ever sees the file (one of
  // 24 bytes that says it is prepared was walked as 2^20 parts every frame). And the shot's file
  // under a second id first: its second object once found the byte +12 the first preparation set
  // and kept no data; one that says it is prepared is refused by both.
  Bytes flagged_24 = test::drawn_shot_file(), flagged = flagged_24;
  shot_of_24_bytes(flagged_24);
  shot_flagged_prepared(flagged);
  const std::vector<test::DirEntry> plain_first = {{0, SHOT_KEY}},
                                    alias_first = {{2003, SHOT_ALIAS_KEY}};
  repros.write("levelpacks", "level_shot_key_made_first_by_a_plain_entry",
               shot_levelpacks_input(test::drawn_shot_file(), plain_first));
  repros.write("levelpacks",
               "level_shot_key_made_first_by_a_plain_entry_of_24_bytes_flagged_prepared",
               shot_levelpacks_input(flagged_24, plain_first));
  repros.write("levelpacks", "level_shot_under_a_second_id_first",
               shot_levelpacks_input(test::drawn_shot_file(), alias_first, true));
  repros.write("levelpacks", "level_shot_under_a_second_id_first_flagged_prepared_in_its_file",
               shot_levelpacks_input(flagged, alias_first, true));
  // The shot's key made first by a font entry over a font file: the statue's entry shares that
  // object, whose word +20 is the font its class made on the heap, once taken for a draw
  // resource the run-time prepared and walked as the shot's parts.
  repros.write("levelpacks", "level_shot_key_made_first_by_a_font_entry_of_a_font_file",
               shot_levelpacks_input(test::paged_font_file(), {{6005, SHOT_KEY}}));
  // The statue's mesh (resource 1) named inside the shot's draw resource (resource 4), at its
  // part table: its own id names a record whose data word lies there (a load of the same layout
  // learns where the shot lands); a group before the statue's (2, 0) makes and prepares the
  // shot's object first. A mesh holder once took that part of the prepared resource, and its
  // binding rewrote the resource's part table, which the shot's draw followed.
  {
    using namespace test;
    DirGroup statue = statue_group(40, 1, 2, 1, 3);
    statue.entries.push_back({2002, SHOT_KEY});
    const Bytes shot = drawn_shot_file();
    const std::vector<Bytes> r = {directory_image({{2, 0, {{2003, SHOT_KEY}}}, statue}),
                                  statue_mesh_file(), statue_anim_file(), statue_skin_file(), shot};
    const Bytes learn = levelpacks_input(DRAW, claiming_pack(Claim::OWN_ID, r, 0, 0), {}, r);
    fuzz::one_input(learn.data(), learn.size());
    GuestContext& c = g_main_context;
    const u32 holder = guest::table16_find(c, guest::game_keytable_find(c, 3, 2, 0), 2003);
    const u32 at = holder != 0 ? mem_load32(holder + guest::startup::RES_DATA) : 0;
    if (at == 0) std::abort();
    const u32 parts = word_at(shot, guest::DRES_PARTS);
    repros.write("levelpacks", "level_statue_mesh_named_inside_the_prepared_shots_part_table",
                 levelpacks_input(DRAW, claiming_pack(Claim::OWN_ID, r, at + parts,
                                                      u32(shot.size()) - parts),
                                  {}, r));
  }
  // The shot's draw resource in the second pack, which holds it in its own bytes (resource 4;
  // the main pack has no record of that key), and a record of the main pack (id 99) whose data
  // word lies inside it, at its part table: bytes the main pack's load never read, of which its
  // own measure gives the record none. The record's entry, of the draw class or of the class of
  // meshes, lies in a group after the statue's (41, 0). A load of the same layout, the record
  // naming no data, learns where the shot lands. Its object once held that address, which the
  // draw class then prepared in place as a resource of its own, inside the shot.
  {
    using namespace test;
    DirGroup statue = statue_group(40, 1, 2, 1, 3);
    statue.entries.push_back({2002, SHOT_KEY});
    const Bytes shot = drawn_shot_file();
    HoldingPack second = holding_pack({shot});
    set_word(second.bytes, second.dir + guest::PDIR_ID, SHOT_KEY);
    const u32 parts = word_at(shot, guest::DRES_PARTS);
    for (const auto& [name, type] :
         {std::pair{"level_record_of_unread_bytes_inside_the_second_packs_prepared_shot", 2000u},
          std::pair{"level_mesh_record_of_unread_bytes_inside_the_second_packs_prepared_shot", 0u}}) {
      const std::vector<Bytes> r = {
          directory_image({statue, {41, 0, {{type, s32(CLAIM_ID)}}}}), statue_mesh_file(),
          statue_anim_file(), statue_skin_file()};
      auto input = [&](u32 at) {
        return levelpacks_input(
            DRAW, claiming_pack(Claim::ANOTHER_ID, r, at, at != 0 ? u32(shot.size()) - parts : 0),
            second.bytes, r);
      };
      const Bytes learn = input(0);
      fuzz::one_input(learn.data(), learn.size());
      GuestContext& c = g_main_context;
      const u32 holder = guest::table16_find(c, guest::game_keytable_find(c, 3, 40, 1), 2002);
      const u32 at = holder != 0 ? mem_load32(holder + guest::startup::RES_DATA) : 0;
      const u32 pack = mem_load32(guest::startup::GAME_LEVEL + guest::startup::GL_PACK_SECOND);
      if (at == 0 || pack == 0 || at < pack) std::abort();
      repros.write("levelpacks", name, input(at + parts));
    }
  }
}

// A file of the statue's level and, under a second id, a part of it: the main pack's record of
// id 99 names bytes inside the file, for an entry of the file's class in a group before the
// statue's (2, 0) or after it (41, 0). The shot's draw resource (resource 4, the statue's entry
// 2002) and a part at its part; the statue's skin (resource 3) whose texels start with a 2 x 2
// Surface's file, and that Surface; a font file (resource 4, an entry of group (21, 1)) and a font
// file of its own in its first page's texels; the statue's mesh (resource 1) followed by a copy of
// itself, and that copy. A load of the same layout, the record naming no data, learns where the
// file lands. The part was made too, over the whole's bytes: prepared, laid out, built into a font
// or bound (the fuzz target binds every object's mesh).
void part_files(const Seeds& repros) {
  using namespace test;
  const Bytes shot = drawn_shot_file();
  Bytes skin = statue_skin_file();
  {
    const Bytes inside = surface_file(2, 2, {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0});
    std::copy(inside.begin(), inside.end(), skin.begin() + guest::SURFACE_HEADER_BYTES);
  }
  Bytes font = paged_font_file();
  const u32 font_part = put_font_in_first_page(font);
  const Bytes one_mesh = statue_mesh_file();
  const u32 copy = (u32(one_mesh.size()) + 15) & ~15u;
  Bytes mesh = one_mesh;
  mesh.resize(copy);
  append(mesh, one_mesh);
  const struct {
    const char* name;
    u32 key, at;  // the file's resource key, the part's offset in it
    u32 type;     // the part's entry
    bool font;    // the file is a font file (resource 4, of group (21, 1))
  } parts[] = {
      {"shot_at_its_part", 4, word_at(shot, word_at(shot, guest::DRES_PARTS)), 2003, false},
      {"statue_skin_surface_inside_its_texels", 3, guest::SURFACE_HEADER_BYTES, 7000, false},
      {"font_inside_a_font_files_first_page", 4, font_part, 6005, true},
      {"statue_mesh_its_copy_behind_it", 1, copy, 150, false},
  };
  for (const auto& k : parts) {
    for (const bool first : {true, false}) {
      DirGroup statue = statue_group(40, 1, 2, 1, 3);
      if (!k.font) statue.entries.push_back({2002, 4});
      std::vector<DirGroup> groups = {statue};
      if (k.font) groups.push_back({21, 1, {{6005, 4}}});
      const DirGroup part = {first ? 2u : 41u, 0, {{k.type, s32(CLAIM_ID)}}};
      if (first)
        groups.insert(groups.begin(), part);
      else
        groups.push_back(part);
      std::sort(groups.begin(), groups.end(), [](const DirGroup& a, const DirGroup& b) {
        return a.key1 != b.key1 ? a.key1 < b.key1 : a.key2 < b.key2;
      });
      const std::vector<Bytes> r = {directory_image(groups), k.key == 1 ? mesh : one_mesh,
                                    statue_anim_file(), skin, k.font ? font : shot};
      const u32 bytes = u32(r[k.key].size()) - k.at;
      auto input = [&](u32 data) {
        return levelpacks_input(
            DRAW, claiming_pack(Claim::ANOTHER_ID, r, data, data != 0 ? bytes : 0), {}, r);
      };
      const Bytes learn = input(0);
      fuzz::one_input(learn.data(), learn.size());
      u32 file = 0;
      for (u32 o = mem_load32(guest::startup::KEY_LISTS + 4 * 3); o != 0 && file == 0;
           o = mem_load32(o + guest::startup::RES_NEXT))
        if (mem_load32(o + guest::startup::RES_KEY) == k.key)
          file = mem_load32(o + (k.font ? 24 : guest::startup::RES_DATA));
      if (file == 0) std::abort();
      repros.write("levelpacks",
                   std::string("level_") + k.name + "_under_a_second_id" +
                       (first ? "_first" : "_after"),
                   input(file + k.at));
    }
  }
}

// Objects of another class made first for a key whose takers once read their words as their own.
// The world's key (-1, its level group's world entry's) made first by a plain object, a mesh's
// holder or a draw resource's holder: the level's load took it for the world (its name at +20, on
// past a 24-byte object), and its level, with no world, then drew a view over a camera table of no
// buckets. A draw resource's key (5, of no file; an entry 2003 of it) made first by a world object
// whose name spells the address where the statue's shot (key 4) lands, prepared under its own key
// (a load of the same layout learns it): its holder once took the shot as its own; or by a save
// object. The key of the level's first text font and of its save data (4, a font file) made first
// by a plain object, past whose 24 bytes the font and save takers read their data word, by a
// world object or by a save object.
void taker_reproducers(const Seeds& repros) {
  using namespace test;
  const std::vector<Bytes> resources = statue_resources(statue_mesh_file());
  const Bytes main = file_pack({LEVEL_FILES, LEVEL_FILES + 4});
  for (const auto& [name, type] : {std::pair{"level_world_key_made_first_by_a_plain_entry", 7u},
                                   std::pair{"level_world_key_made_first_by_a_mesh_entry", 0u},
                                   std::pair{"level_world_key_made_first_by_a_draw_resource_entry",
                                             2000u}}) {
    std::vector<Bytes> r = resources;
    r[0] = directory_image({{0, 0, {{type, -1}}},
                            {1, 0, {{1000, -1, "LEVELS/L01.WLD"}}},
                            statue_group(40, 1, 2, 1, 3)});
    repros.write("levelpacks", name, levelpacks_input(DRAW, main, {}, r));
  }
  {
    constexpr s32 DRAW_KEY = 5;
    const Bytes shot = drawn_shot_file();
    const Bytes learn = shot_levelpacks_input(shot, {{1000, DRAW_KEY, "\x01\x01\x01"}, {2003, DRAW_KEY}});
    fuzz::one_input(learn.data(), learn.size());
    GuestContext& c = g_main_context;
    const u32 holder = guest::table16_find(c, guest::game_keytable_find(c, 3, 40, 1), 2002);
    const u32 at = holder != 0 ? mem_load32(holder + guest::startup::RES_DATA) : 0;
    if (at == 0 || (at & 0xff) == 0 || (at & 0xff00) == 0 || (at & 0xff0000) == 0 || at >> 24 != 0)
      std::abort();  // the name cannot spell where the shot lands
    const std::string spelt = {char(at), char(at >> 8), char(at >> 16)};
    repros.write("levelpacks", "level_draw_key_made_first_by_a_world_entry_naming_the_prepared_shot",
                 shot_levelpacks_input(shot, {{1000, DRAW_KEY, spelt}, {2003, DRAW_KEY}}));
    repros.write("levelpacks", "level_draw_key_made_first_by_a_save_entry",
                 shot_levelpacks_input(shot, {{30, DRAW_KEY}, {2003, DRAW_KEY}}));
  }
  for (const auto& [name, type] :
       {std::pair{"level_font_and_save_key_made_first_by_a_plain_entry", 7u},
        std::pair{"level_font_and_save_key_made_first_by_a_world_entry", 1000u},
        std::pair{"level_font_key_made_first_by_a_save_entry", 30u}}) {
    constexpr s32 KEY = 4;
    std::vector<Bytes> r = resources;
    r.push_back(paged_font_file());
    r[0] = directory_image({{0, 0, {{type, KEY, type == 1000 ? "LEVELS/L01.WLD" : ""}}},
                            {21, 1, {{6005, KEY}}},
                            {25, 1, {{30, KEY}}},
                            statue_group(40, 1, 2, 1, 3)});
    repros.write("levelpacks", name,
                 levelpacks_input(0, file_pack({LEVEL_FILES, LEVEL_FILES + 5}), {}, r));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_level_corpus FUZZ_DIRECTORY\n");
    return 2;
  }
  // Absolute: the fuzz target's run, which lays the reproducers out, works in a folder of its own.
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const Seeds seeds{dir / "corpus"};
  const Seeds repros{dir / "repro"};
  using namespace test;

  // The world file: its resident image and the block read to its offset.
  const Bytes image = room_world_image().bytes, block = room_world_block().bytes;
  {
    Bytes in;
    put8(in, 1), put32(in, ROOM_BLOCK_OFFSET), put32(in, u32(image.size()));
    append(in, image);
    append(in, block);
    seeds.write("world", "level_room", in);
  }
  room_batch_reproducers(repros);
  room_world_reproducers(repros);
  shot_files(seeds, repros);
  part_files(repros);
  taker_reproducers(repros);
  {
    // The floor's batch (the block's first of the room's draw type) filed under the refraction
    // sphere's draw type, 0x8050: once the first frame that drew it called the type's begin
    // callback, where no function started, and the run ended.
    Bytes filed = block;
    const u32 floor = room_floor_batch_at(filed);
    if (floor >= filed.size()) {
      std::fprintf(stderr, "make_level_corpus: the room's floor batch is not in its block\n");
      return 1;
    }
    const u16 sphere = 0x8050;
    std::memcpy(&filed[floor + guest::DB_TYPE], &sphere, 2);
    Bytes in;
    put8(in, 1), put32(in, ROOM_BLOCK_OFFSET), put32(in, u32(image.size()));
    append(in, image);
    append(in, filed);
    repros.write("world", "level_floor_filed_under_the_refraction_spheres_type", in);
  }
  {
    // The floor's batch of node draw 0 without its VIF1 data: the frame's draw once called
    // guest address 0 as a chain, and the frame's chain never ended.
    RoomBatches words;
    words[0] = {0, false};
    const Bytes without = room_world_block({}, words).bytes;
    Bytes in;
    put8(in, 1), put32(in, ROOM_BLOCK_OFFSET), put32(in, u32(image.size()));
    append(in, image);
    append(in, without);
    repros.write("world", "level_room_floor_without_data", in);
  }
  {
    Bytes in;
    put8(in, 0), put8(in, 0), put32(in, 0), put32(in, 0);
    append(in, image);
    seeds.write("world_module", "level_room", in);
  }
  // The floor's batch declaring a model draw type and naming one of the model renderer's seven
  // draws by address: once called with the floor's draw node, whose owner 0 it read as a model's
  // draw object.
  for (const auto& [type, draw] : {std::pair<u16, u32>{0x2004, 0x209d90}, {0x2020, 0x20a050},
                                  {0x2030, 0x20a930}, {0x2060, 0x20ab40}, {0x2070, 0x20b7e0},
                                  {0x2093, 0x20b9c0}, {0x2098, 0x20bc20}}) {
    RoomBatches words;
    words[0] = {draw, true, type};
    Bytes in;
    put8(in, 1), put32(in, ROOM_BLOCK_OFFSET), put32(in, u32(image.size()));
    append(in, image);
    append(in, room_world_block({}, words).bytes);
    char name[80];
    std::snprintf(name, sizeof name, "level_room_floor_of_type_%04x_naming_model_draw_%06x", type,
                  draw);
    repros.write("world", name, in);
  }

  // The statue's model resources and the textures.
  {
    Bytes in(12, 0);  // entry, set, time, loop end, flags, mask record, unused
    append(in, statue_anim_file());
    seeds.write("anim", "level_statue", in);
  }
  {
    const Bytes plain = statue_mesh_file();
    Bytes in;
    put8(in, 0);
    append(in, bound_mesh(u32(RAM_SIZE - plain.size())));
    seeds.write("mesh", "level_statue", in);
    // As the level's file holds it, which the binding prepares; and with group 0's element
    // count made 0x7fffffff, which once made the binding walk all of guest memory.
    in.assign(1, 0);
    append(in, plain);
    seeds.write("mesh", "level_statue_unprepared", in);
    set_word(in, 1 + 16 * word_at(plain, guest::MRES_GROUPS) + guest::MGROUP_ELEMENT_COUNT,
             0x7fffffff);
    repros.write("mesh", "level_statue_element_count_past_the_mesh", in);
    // Its element keeping its file's record word (-1), which the registry once read as a
    // material at 0xffffffff; and of another registered type, with a material word in the I/O
    // registers, which binding refuses.
    const u32 element =
        1 + word_at(plain, 16 * word_at(plain, guest::MRES_GROUPS) + guest::MGROUP_ELEMENTS);
    in.assign(1, 0);
    append(in, plain);
    set_word(in, element + guest::MELEM_TEXREC, guest::MELEM_TEXREC_KEEP);
    repros.write("mesh", "level_statue_element_keeping_its_record", in);
    in[element + guest::MELEM_TYPE] = 0x04;  // 0x2004
    set_word(in, element + guest::MELEM_TEXREC, 0x10000000);
    repros.write("mesh", "level_statue_element_material_in_the_io_registers", in);
    // In a pack (flag 2), as the level's file is: bound as it is, and bound already at the
    // target's place for it; with its element array 64 KiB or 1 MiB past its end, inside RAM,
    // which the binding once took for the mesh's own and prepared.
    constexpr u32 IN_A_PACK = 2, PACKED_MESH = 0x1000000;  // the mesh target's
    in.assign(1, IN_A_PACK);
    append(in, plain);
    seeds.write("mesh", "level_statue_in_a_pack", in);
    const u32 group = 1 + 16 * word_at(plain, guest::MRES_GROUPS);
    for (const auto& [name, past] : {std::pair{"level_statue_elements_64k_past_its_file", 0x10000u},
                                     std::pair{"level_statue_elements_1m_past_its_file", 0x100000u}}) {
      Bytes bad = in;
      set_word(bad, group + guest::MGROUP_ELEMENTS, u32(plain.size()) + past);
      repros.write("mesh", name, bad);
    }
    // Its pre-built packets past its file: the file cut one quadword into its first packet, the
    // first record's address 256 bytes past the file, the last record's count a quadword more
    // than the file holds. Each was once bound, the frame's draw sending the packets from past
    // the file.
    {
      const u32 records = 1 + 16 * word_at(plain, guest::MRES_ELEMENTS);
      const u32 count = word_at(plain, guest::MRES_ELEMENT_COUNT);
      const u32 last = records + guest::MPKT_BYTES * (count - 1);
      Bytes bad(in.begin(), in.begin() + 1 + word_at(in, records + guest::MPKT_ADDRESS) + 16);
      repros.write("mesh", "level_statue_cut_one_quadword_into_its_first_packet", bad);
      bad = in;
      set_word(bad, records + guest::MPKT_ADDRESS, u32(plain.size()) + 0x100);
      repros.write("mesh", "level_statue_packet_address_past_its_file", bad);
      bad = in;
      const u32 qwc = (u32(plain.size()) - word_at(in, last + guest::MPKT_ADDRESS)) / 16 + 1;
      bad[last + guest::MPKT_QWC] = u8(qwc), bad[last + guest::MPKT_QWC + 1] = u8(qwc >> 8);
      repros.write("mesh", "level_statue_packet_count_past_its_file", bad);
    }
    in.assign(1, IN_A_PACK);
    append(in, bound_mesh(PACKED_MESH));
    seeds.write("mesh", "level_statue_prepared_in_a_pack", in);
    // In a pack that holds it (flag 4 too), its file list right behind it and its entry claiming
    // 1 MiB: bound as it is; with its first entry's sub-record in the file list, which the
    // binding once took for the mesh's own (the pack's bytes to its end) and prepared.
    constexpr u32 TABLES_AFTER = 4;
    in.assign(1, IN_A_PACK | TABLES_AFTER);
    append(in, plain);
    seeds.write("mesh", "level_statue_in_a_pack_holding_it_its_file_list_behind", in);
    const u32 entry = 1 + 16 * word_at(plain, guest::MRES_ELEMENTS);
    if (word_at(plain, guest::MRES_ELEMENT_COUNT) == 0) std::abort();
    set_word(in, entry + guest::METAB_SUBS, u32(plain.size()));
    in[entry + guest::METAB_SUB_COUNT] = 1;
    in[entry + guest::METAB_SUB_COUNT + 1] = 0;
    repros.write("mesh", "level_statue_sub_record_in_the_file_list_behind_it", in);
  }
  const std::pair<const char*, Bytes> surfaces[] = {
      {"level_statue_skin", statue_skin_file()},
      {"level_room_floor", surface_file(ROOM_TEXTURE_SIZE, ROOM_TEXTURE_SIZE, room_texels(ROOM_TEX_FLOOR))},
      {"level_room_wall", surface_file(ROOM_TEXTURE_SIZE, ROOM_TEXTURE_SIZE, room_texels(ROOM_TEX_WALL))}};
  for (const auto& [name, surface] : surfaces) {
    Bytes in;
    put8(in, 0);
    append(in, surface);
    seeds.write("surface", name, in);
  }

  // The level's directory (the world's name, the script and effect data, the statue's group)
  // and its main pack.
  seeds.write("keydir", "level_statue",
              directory_image({{1, 0, {{1000, -1, "LEVELS/L01.WLD"}, {1001, 1}, {1002, 2}}},
                               statue_group(40, 1, 4, 5, 6)}));
  {
    Bytes in;
    put8(in, 0), put16(in, 0);
    append(in, file_pack({"LEVELS/DIR.KEY", "LEVELS/SCRIPT.BIN", "LEVELS/FX.BIN",
                          "LEVELS/TABLES.TBL", "LEVELS/STATUE.ANI", "LEVELS/STATUE.MSH",
                          "LEVELS/STATUE.TEX"}));
    seeds.write("pack", "level_main", in);
  }

  // A level's packs with the statue's resources: the main pack loading them as files or holding
  // them, with a second pack behind it; its mesh's draw element of another registered type with
  // draw words the file gives; and the main pack claiming 1 MiB for the mesh, whose elements lie
  // in the second pack, past what the load read.
  {
    const Bytes mesh = statue_mesh_file();
    const std::vector<Bytes> resources = statue_resources(mesh);
    seeds.write("levelpacks", "level_statue",
                levelpacks_input(DRAW, claiming_pack(Claim::NONE, resources, 0), {}, resources));
    seeds.write("levelpacks", "level_statue_holding_its_files",
                levelpacks_input(DRAW, claiming_pack(Claim::HOLDING_FILES, resources, 0),
                                 second_pack(), {}));
    seeds.write("levelpacks", "level_statue_with_a_second_pack",
                levelpacks_input(DRAW, claiming_pack(Claim::NONE, resources, 0), second_pack(),
                                 resources));
    // The statue's row id (0x2010) paired with the silhouette quads' draw: the remap once gave the
    // statue's element that draw, which read the model's draw node as its own record, and the
    // frame's chain never ended.
    repros.write("levelpacks", "level_statue_row_id_paired_with_another_draw_types_node_draw",
                 levelpacks_input(DRAW | OTHER_TYPES_DRAW_PAIR,
                                  claiming_pack(Claim::NONE, resources, 0), {}, resources));
    // A main pack that lists no directory (its first entry, the directory's, under another key):
    // the level's directory image word is 0; and one whose directory's record word is 0, which
    // its load relocates to the pack's own header, whose word +8 (its version, 1) the level takes
    // for its directory image. Neither is a directory: each is refused with one line, its magic
    // once read in the page at address 0.
    {
      Bytes main = claiming_pack(Claim::NONE, resources, 0);
      set_word(main, word_at(main, guest::PACK_DIR) + guest::PDIR_ID, CLAIM_ID);
      repros.write("levelpacks", "level_main_pack_without_its_directory",
                   levelpacks_input(DRAW, main, {}, resources));
      main = claiming_pack(Claim::NONE, resources, 0);
      set_word(main, word_at(main, guest::PACK_DIR) + guest::PDIR_RECORD, 0);
      repros.write("levelpacks", "level_main_pack_directory_record_naming_its_header",
                   levelpacks_input(DRAW, main, {}, resources));
      // And one whose directory's record, behind the pack's tables, gives the image's address as
      // 0x30000040, the page at address 0 through the uncached view of RAM: its magic was read
      // there.
      main = claiming_pack(Claim::NONE, resources, 0);
      const u32 record = (u32(main.size()) + 15) & ~15u;
      main.resize(record + guest::PREC_BYTES, 0);
      set_word(main, record + guest::PREC_WORD8, 0x30000040);
      set_word(main, guest::PACK_USED, u32(main.size()));
      set_word(main, word_at(main, guest::PACK_DIR) + guest::PDIR_RECORD, record);
      repros.write("levelpacks", "level_main_pack_directory_in_the_uncached_page",
                   levelpacks_input(DRAW, main, {}, resources));
    }
    // A main pack that is missing, cut to its first 8 bytes or filled with 0xbb: its load kept
    // the buffer, which held all the heap had but 256 bytes.
    {
      const Bytes main = claiming_pack(Claim::NONE, resources, 0);
      repros.write("levelpacks", "level_main_pack_missing", levelpacks_input(DRAW, {}, {}, resources));
      repros.write("levelpacks", "level_main_pack_of_8_bytes",
                   levelpacks_input(DRAW, Bytes(main.begin(), main.begin() + 8), {}, resources));
      repros.write("levelpacks", "level_main_pack_filled_with_0xbb",
                   levelpacks_input(DRAW, Bytes(main.size(), 0xbb), {}, resources));
    }

    const u32 groups = 16 * word_at(mesh, guest::MRES_GROUPS);
    const u32 element = word_at(mesh, groups + guest::MGROUP_ELEMENTS);
    // The statue's element of a type binding does not prepare naming another type's node draw:
    // of 0x2060 (a model type) the silhouette quads' through a pair of an id that is no row id or
    // by its address (the pair there too), or the texture projector copies' row id with its own
    // pair; of 0x1012 (a type no code gives node draws) the silhouette quads' through that pair.
    // Binding once took each, and the frame's draw would have called that draw with the model's
    // draw node, which it reads as its own record.
    const struct {
      const char* name;
      u8 flags;
      u16 type;
      u32 word;
    } others[] = {
        {"level_statue_element_2060_naming_another_types_draw_through_a_pair_of_no_row_id",
         NO_ROW_ID_PAIR, 0x2060, 0x5a5a},
        {"level_statue_element_2060_naming_another_types_draw_by_its_address", NO_ROW_ID_PAIR,
         0x2060, 0x22f910},
        {"level_statue_element_2060_naming_the_projector_copies_row_id", PROJECTOR_PAIR, 0x2060,
         0x1038},
        {"level_statue_element_1012_naming_a_draw_resources_draw", NO_ROW_ID_PAIR, 0x1012,
         0x5a5a}};
    for (const auto& o : others) {
      Bytes m = mesh;
      m[element + guest::MELEM_TYPE] = u8(o.type);
      m[element + guest::MELEM_TYPE + 1] = u8(o.type >> 8);
      set_word(m, element + guest::DB_NODE_DRAW, o.word);
      repros.write("levelpacks", o.name,
                   levelpacks_input(DRAW | o.flags, claiming_pack(Claim::NONE, resources, 0), {},
                                    statue_resources(m)));
    }
    const struct {
      const char* name;
      u32 draw;
    } words[] = {{"level_statue_element_2060_with_a_draw_word_that_is_no_function", 0x00123450},
                 {"level_statue_element_2060_without_draw_or_data", 0}};
    for (const auto& w : words) {
      Bytes m = mesh;
      m[element + guest::MELEM_TYPE] = 0x60;
      m[element + guest::MELEM_TYPE + 1] = 0x20;
      set_word(m, element + guest::DB_NODE_DRAW, w.draw);
      set_word(m, element + guest::DB_DATA, 0);
      repros.write("levelpacks", w.name,
                   levelpacks_input(DRAW, claiming_pack(Claim::NONE, resources, 0), {},
                                    statue_resources(m)));
    }
    const struct {
      const char* name;
      Claim claim;
    } claims[] = {{"level_statue_mesh_claimed_1m_by_another_id", Claim::ANOTHER_ID},
                  {"level_statue_mesh_claimed_1m_by_its_own_id", Claim::OWN_ID},
                  {"level_statue_mesh_claimed_1m_in_a_pack_holding_its_files",
                   Claim::HOLDING_FILES}};
    for (const auto& k : claims) {
      const bool holding = k.claim == Claim::HOLDING_FILES;
      auto input = [&](const std::vector<Bytes>& r, u32 at) {
        return levelpacks_input(0, claiming_pack(k.claim, r, at), second_pack(),
                                holding ? std::vector<Bytes>{} : r);
      };
      const auto [at, second] = laid_out(input(resources, 0));
      if (at == 0 || second <= at) std::abort();
      Bytes m = mesh;
      set_word(m, groups + guest::MGROUP_ELEMENTS, second + ELEMENTS_IN_SECOND - at);
      repros.write("levelpacks", k.name, input(statue_resources(m), at));
    }
    // The mesh named by two records, an alias of 16 bytes under another id first (a record of
    // its address in the pack that loads its files, another file entry placing its start in one
    // that holds them) and its own: it was once measured by the alias and refused.
    {
      auto input = [&](u32 at) {
        return levelpacks_input(DRAW, claiming_pack(Claim::ANOTHER_ID, resources, at, 16), {},
                                resources);
      };
      const u32 at = laid_out(input(0)).first;
      if (at == 0) std::abort();
      seeds.write("levelpacks", "level_statue_mesh_named_by_an_alias_of_16_bytes_first", input(at));
      std::vector<Bytes> r = resources;
      r.emplace_back();
      HoldingPack p = holding_pack(r);
      const u32 alias = u32(r.size()) - 1;
      set_word(p.bytes, p.files + 16 * alias + 4, 16);
      set_word(p.bytes, p.files + 16 * alias + 8, p.contents[STATUE_MESH_KEY]);
      set_word(p.bytes, p.dir + 8 * alias, CLAIM_ID);
      std::swap_ranges(p.bytes.begin() + p.dir + 8 * STATUE_MESH_KEY,
                       p.bytes.begin() + p.dir + 8 * STATUE_MESH_KEY + 8,
                       p.bytes.begin() + p.dir + 8 * alias);
      seeds.write("levelpacks", "level_statue_mesh_named_by_an_alias_of_16_bytes_first_holding_its_files",
                  levelpacks_input(DRAW, p.bytes, {}, {}));
    }
    // In the pack that holds its files: the mesh's entry claiming 1 MiB, its elements 16 bytes
    // past its file, in the animation resource's, which the binding once took for the mesh's own
    // (the pack's bytes to its end) and prepared.
    {
      Bytes m = mesh;
      set_word(m, groups + guest::MGROUP_ELEMENTS, u32(mesh.size()) + 16);
      HoldingPack p = holding_pack(statue_resources(m));
      if (p.contents[STATUE_MESH_KEY + 1] != p.contents[STATUE_MESH_KEY] + mesh.size()) std::abort();
      set_word(p.bytes, p.files + 16 * STATUE_MESH_KEY + 4, CLAIM_BYTES);
      repros.write("levelpacks", "level_statue_mesh_claimed_1m_holding_its_files_elements_in_the_next",
                   levelpacks_input(0, p.bytes, {}, {}));
    }
    // The statue's element of a registered type binding does not prepare (0x2060) drawn by its
    // VIF1 data (node draw 0, a quadword of zeros of the mesh by reference), the first pair of id
    // 0 of the callback-id table naming no function, which maps nothing. A load of the same
    // layout learns where the mesh lands.
    {
      const Bytes plain =
          levelpacks_input(DRAW | NO_CODE_PAIR, claiming_pack(Claim::NONE, resources, 0), {},
                           resources);
      const u32 at = laid_out(plain).first;
      u32 zeros = 0;
      while (zeros + 16 <= mesh.size() &&
             !std::all_of(&mesh[zeros], &mesh[zeros] + 16, [](u8 b) { return b == 0; }))
        zeros += 16;
      if (at == 0 || zeros + 16 > mesh.size()) std::abort();
      Bytes m = mesh;
      m[element + guest::MELEM_TYPE] = 0x60;
      m[element + guest::MELEM_TYPE + 1] = 0x20;
      set_word(m, element + guest::DB_NODE_DRAW, 0);
      set_word(m, element + guest::DB_DATA, at + zeros);
      m[element + guest::DB_QWORDS] = 1;
      m[element + guest::DB_QWORDS + 1] = 0;
      seeds.write("levelpacks",
                  "level_statue_element_2060_drawn_by_its_data_with_a_pair_of_no_function",
                  levelpacks_input(DRAW | NO_CODE_PAIR, claiming_pack(Claim::NONE, resources, 0),
                                   {}, statue_resources(m)));
      // The pair's callback a translated function that is no node draw (a button's move): the
      // remap once made the element's node draw word that function, which the frame's draw called
      // with a draw node.
      repros.write("levelpacks",
                   "level_statue_element_2060_drawn_by_its_data_with_a_pair_of_no_node_draw",
                   levelpacks_input(DRAW | NO_CODE_PAIR | NO_NODE_DRAW_PAIR,
                                    claiming_pack(Claim::NONE, resources, 0), {},
                                    statue_resources(m)));
    }
    // In a pack that holds its files with its tables after them, the mesh's file laid last (its
    // directory entry and the skin's swapping ids), its entry claiming 1 MiB, its elements 16
    // bytes past its file, in the directory: the binding once took the pack's bytes to its end,
    // tables and all, for the mesh's and prepared it over them.
    {
      Bytes m = mesh;
      set_word(m, groups + guest::MGROUP_ELEMENTS, u32(mesh.size()) + 16);
      std::vector<Bytes> r = statue_resources(m);
      std::swap(r[STATUE_MESH_KEY], r[STATUE_SKIN_KEY]);
      HoldingPack p = holding_pack(r, true);
      if (p.dir != p.contents[STATUE_SKIN_KEY] + mesh.size()) std::abort();
      set_word(p.bytes, p.dir + 8 * STATUE_MESH_KEY, STATUE_SKIN_KEY);
      set_word(p.bytes, p.dir + 8 * STATUE_SKIN_KEY, STATUE_MESH_KEY);
      set_word(p.bytes, p.files + 16 * STATUE_SKIN_KEY + 4, CLAIM_BYTES);
      repros.write("levelpacks",
                   "level_statue_mesh_claimed_1m_holding_its_files_last_elements_in_its_tables",
                   levelpacks_input(0, p.bytes, {}, {}));
    }
    // The mesh in the own bytes of a pack that loads its files, before its directory, the record
    // its own id names claiming 1 MiB, its elements 16 bytes past it, in the directory: the
    // binding once took the pack's bytes up to its file list for the mesh's and prepared it over
    // its directory. A load of the same layout learns where the pack lands.
    {
      auto input = [](const std::vector<Bytes>& r, u32 at) {
        return levelpacks_input(0, claiming_pack(Claim::OWN_BYTES, r, at), {}, r);
      };
      const Bytes first = input(resources, 0);
      fuzz::one_input(first.data(), first.size());
      const u32 pack = mem_load32(guest::startup::GAME_LEVEL + guest::startup::GL_PACK_MAIN);
      if (pack == 0) std::abort();
      Bytes m = mesh;
      set_word(m, groups + guest::MGROUP_ELEMENTS, u32(mesh.size()) + 16);
      repros.write("levelpacks",
                   "level_statue_mesh_in_its_packs_own_bytes_claimed_1m_elements_in_the_directory",
                   input(statue_resources(m), pack + OWN_MESH_AT));
    }
    // A second mesh of the directory (resource 4) that the pack holding its files places inside
    // the statue's, at its element: the statue's mesh, its entry claiming its file, was once
    // measured to its file's end and prepared, writing into the bytes the second one starts.
    {
      std::vector<Bytes> r = statue_resources(mesh);
      r[0] = directory_image({statue_group(40, 1, 2, 1, 3), statue_group(41, 1, 2, 4, 3)});
      r.push_back(Bytes(16, 0));
      HoldingPack p = holding_pack(r);
      set_word(p.bytes, p.files + 16 * 4 + 8, p.contents[STATUE_MESH_KEY] + element);
      set_word(p.bytes, p.files + 16 * 4 + 4, u32(mesh.size()) - element);
      repros.write("levelpacks", "level_statue_mesh_with_another_starting_inside_it",
                   levelpacks_input(0, p.bytes, {}, {}));
    }
    // The statue's model made as its prop makes it, the heap cut to the model object and no room
    // past it, or room for its group list only: the model object got no instance, and its
    // binding once stored the bound record at address 0x124.
    for (const auto& [name, room] :
         {std::pair{"level_statue_prop_model_without_room_past_it", 0u},
          std::pair{"level_statue_prop_model_with_room_for_its_groups", 64u}})
      repros.write("levelpacks", name,
                   prop_models_input(claiming_pack(Claim::NONE, resources, 0), resources, room));
    // The statue's element of type 0x2010, which binding prepares with the node draw id 0x2080,
    // with a callback-id table that maps 0x2010 alone: its frame's draw once called 0x2080.
    {
      Bytes m = mesh;
      m[element + guest::MELEM_TYPE] = 0x10;
      m[element + guest::MELEM_TYPE + 1] = 0x20;
      repros.write("levelpacks", "level_statue_element_2010_whose_draw_id_the_table_does_not_map",
                   levelpacks_input(DRAW | ONE_ID, claiming_pack(Claim::NONE, resources, 0), {},
                                    statue_resources(m)));
    }
    // The statue's level with a scene record (type 1003, resource 4) whose file holds 8 bytes of
    // its scene: its constructor once turned the data's word +12, 4 bytes past the file, into
    // an address.
    {
      std::vector<Bytes> r = resources;
      r[0] = directory_image({statue_group(40, 1, 2, 1, 3), {3, 0, {{1003, 4}}}});
      r.push_back(Bytes(8, 0));
      repros.write("levelpacks", "level_scene_record_of_8_bytes_its_chain_word_behind",
                   levelpacks_input(0, file_pack({LEVEL_FILES, LEVEL_FILES + 5}), {}, r));
    }
    // A file under two ids: the main pack's last resource is resource `of`'s file too (its record
    // that file's entry; its own file, a copy, its own entry once), and a group before the
    // statue's holds an entry of `type` for it. A scene record (type 1003, resource 4, in a group
    // of its own) made for its first id was relocated, and its second id's object found it so,
    // refused it and held none; of 8 bytes it is refused by both. The statue's mesh under a second
    // id first is bound as the statue's is, and a mesh its binding refuses (its group's element
    // count 0x7fffffff) is refused by both holders.
    {
      auto under_two_ids = [&](const std::vector<Bytes>& r, s32 of, u32 type,
                               std::vector<test::DirGroup> groups) {
        const s32 second = s32(r.size());
        std::vector<Bytes> files = r;
        files.push_back(r[u32(of)]);
        groups.insert(groups.begin(), test::DirGroup{2, 0, {{type, second}}});
        std::ranges::sort(groups, {},
                          [](const test::DirGroup& g) { return std::pair(g.key1, g.key2); });
        files[0] = test::directory_image(groups);
        std::vector<std::string> names;
        for (u32 i = 0; i < files.size(); ++i) names.push_back("LEVELS/F" + std::to_string(i) + ".BIN");
        Bytes main = test::file_pack(names);
        const u32 dir = word_at(main, guest::PACK_DIR), list = word_at(main, guest::PACK_FILE_LIST);
        set_word(main, dir + guest::PDIR_BYTES * u32(second) + guest::PDIR_RECORD,
                 list + guest::PFILE_BYTES * u32(of));
        return levelpacks_input(DRAW, main, {}, files);
      };
      const test::DirGroup statue = test::statue_group(40, 1, 2, 1, 3);
      for (const auto& [name, scene] :
           {std::pair{"level_scene_record_under_two_ids", test::scene_record_file()},
            std::pair{"level_scene_record_of_8_bytes_under_two_ids", Bytes(8, 0)}}) {
        std::vector<Bytes> r = resources;
        r.push_back(scene);
        repros.write("levelpacks", name, under_two_ids(r, 4, 1003, {statue, {3, 0, {{1003, 4}}}}));
      }
      Bytes refused = mesh;
      set_word(refused, groups + guest::MGROUP_ELEMENT_COUNT, 0x7fffffff);
      for (const auto& [name, m] :
           {std::pair{"level_statue_mesh_under_a_second_id_first", mesh},
            std::pair{"level_statue_mesh_of_2_31_elements_under_a_second_id_first", refused}}) {
        repros.write("levelpacks", name,
                     under_two_ids(statue_resources(m), s32(STATUE_MESH_KEY), 0, {statue}));
      }
    }
    // The statue's level with effect data (resource 4) that its level group (1, 0) names, whose
    // first group makes the object of the effect data's key or of the mesh's an object of another
    // class: a save-data object (its word +20 the resource's size), a font object (the font its
    // preparation makes on the heap) or a world object (its name, there the address of its own
    // name buffer, which a load of the same layout learns). The effect data's start-up and the
    // mesh's binding once took each word for their data and wrote into low memory or the heap, and
    // the statue's draw object took it up as its mesh: with the mesh's key, the first group also
    // holds the animation resource's and the skin's entries ahead of the shared one, whose object
    // is then the newest, the first a prop's model is made of (bit 7), with room for its draw
    // object but not for an instance. And the same level whose HUD images (group (8, 0)) are the
    // shared key's (resource 4, a file of 0x100 bytes, with the font a font file of eight texture
    // pages, with a plain object, type 0, a three-plane image as stored), entry 7000, and the
    // skin's, entry 7007: the shared one was once drawn from that word, its texture acquired
    // there, reading low memory or the font and its pages as a Surface and asking for more GS
    // memory than there is, or the plain object's file, never laid out, whose plane offsets were
    // taken as addresses and written through in low memory. (A world object's name buffer, zero
    // past its name, made a Surface of no levels there, which wrote nothing: no finding.)
    {
      constexpr s32 EFFECTS_KEY = 4, IMAGE_KEY = 4;
      constexpr u32 PROP_MODEL_ROOM = 256;  // a draw object's 128 bytes, not an instance's 320
      constexpr u32 IMAGE_FILE_BYTES = 0x100;
      enum class Taker { EFFECTS, MESH, IMAGE };
      struct Shared {
        const char* name;
        u32 type;
        s32 key;
        Taker taker;
      };
      const Shared shared[] = {
          {"level_effect_data_key_shared_with_a_save_object_first", 30, EFFECTS_KEY, Taker::EFFECTS},
          {"level_effect_data_key_shared_with_a_font_object_first", 6005, EFFECTS_KEY,
           Taker::EFFECTS},
          {"level_effect_data_key_shared_with_a_world_object_first", 1000, EFFECTS_KEY,
           Taker::EFFECTS},
          {"level_statue_mesh_key_shared_with_a_save_object_first", 30, s32(STATUE_MESH_KEY),
           Taker::MESH},
          {"level_statue_mesh_key_shared_with_a_font_object_first", 6005, s32(STATUE_MESH_KEY),
           Taker::MESH},
          {"level_statue_mesh_key_shared_with_a_world_object_first", 1000, s32(STATUE_MESH_KEY),
           Taker::MESH},
          {"level_hud_image_key_shared_with_a_plain_object_first", 0, IMAGE_KEY, Taker::IMAGE},
          {"level_hud_image_key_shared_with_a_save_object_first", 30, IMAGE_KEY, Taker::IMAGE},
          {"level_hud_image_key_shared_with_a_font_object_first", 6005, IMAGE_KEY, Taker::IMAGE},
      };
      for (const Shared& k : shared) {
        auto input = [&](const std::string& name) {
          std::vector<Bytes> r = resources;
          const Bytes main = file_pack({LEVEL_FILES, LEVEL_FILES + 5});
          if (k.taker == Taker::IMAGE) {
            r.push_back(k.type == 6005 ? test::paged_font_file()
                        : k.type == 0  ? test::three_plane_surface_file(8, 8, std::vector<u32>(64))
                                       : Bytes(IMAGE_FILE_BYTES, 0));
            r[0] = directory_image({{0, 0, {{k.type, k.key, name}}},
                                    {8, 0, {{7000, k.key}, {7007, s32(STATUE_SKIN_KEY)}}},
                                    statue_group(40, 1, 2, 1, 3)});
            return levelpacks_input(DRAW, main, {}, r);
          }
          r.push_back(effect_data_image());
          if (k.taker == Taker::EFFECTS) {
            r[0] = directory_image({{0, 0, {{k.type, k.key, name}}},
                                    {1, 0, {{1002, EFFECTS_KEY}}},
                                    statue_group(40, 1, 2, 1, 3)});
            return levelpacks_input(0, main, {}, r);
          }
          r[0] = directory_image({{0, 0, {{1, 2}, {2, 3}, {k.type, k.key, name}}},
                                  statue_group(40, 1, 2, 1, 3)});
          return prop_models_input(main, r, PROP_MODEL_ROOM);
        };
        std::string name;
        if (k.type == 1000) {
          const Bytes first = input("\x01\x01\x01");
          fuzz::one_input(first.data(), first.size());
          u32 object = 0;
          for (u32 o = mem_load32(guest::startup::KEY_LISTS + 4 * 3); o != 0;
               o = mem_load32(o + guest::startup::RES_NEXT))
            if (s32(mem_load32(o + guest::startup::RES_KEY)) == k.key) object = o;
          if (object == 0) std::abort();
          u32 at = object + guest::startup::RES_DATA;
          while ((at & 0xff) == 0 || (at & 0xff00) == 0 || (at & 0xff0000) == 0) ++at;
          name = {char(at), char(at >> 8), char(at >> 16)};
        }
        repros.write("levelpacks", k.name, input(name));
      }
    }
    // The statue's skin, the last file, not lying in it: a Surface of 255 levels in a file of its
    // header, and a three-plane image of one plain plane named three times, the last 0x100 bytes
    // past the file. Laid out, either wrote past the file into the heap behind it.
    {
      std::vector<Bytes> r = resources;
      const Bytes whole = statue_skin_file();
      r[STATUE_SKIN_KEY].assign(whole.begin(), whole.begin() + guest::SURFACE_HEADER_BYTES);
      r[STATUE_SKIN_KEY][guest::SURFACE_LEVEL_COUNT] = 255;
      repros.write("levelpacks", "level_statue_skin_of_255_levels_in_a_file_of_its_header",
                   levelpacks_input(DRAW, claiming_pack(Claim::NONE, r, 0), {}, r));
      r = resources;
      Bytes& skin = r[STATUE_SKIN_KEY];
      skin[guest::SURFACE_FORMAT] = 12;
      const u32 plane = u32(skin.size());
      append(skin, surface_file(8, 8, std::vector<u32>(64, 0x80808080u)));
      for (u32 i = 0; i < 3; ++i)
        set_word(skin, guest::SURFACE_PLANES + 4 * i, i < 2 ? plane : u32(skin.size()) + 0x100);
      repros.write("levelpacks", "level_statue_skin_whose_plane_lies_past_its_file",
                   levelpacks_input(DRAW, claiming_pack(Claim::NONE, r, 0), {}, r));
    }
    // The skin an 8-bit image 6144 x 1 with one palette, all of it in its file, the HUD's corner
    // image (entry 7000) as well as the statue's: its GS image of 384 KiB more than the transient
    // half holds, the frame's draw once asked for it and the run ended.
    {
      std::vector<Bytes> r = resources;
      Bytes& skin = r[STATUE_SKIN_KEY];
      skin = surface_file(6144, 1, {});
      set_word(skin, guest::SURFACE_FORMAT, u32(guest::SURFACE_FMT_IDX8));
      set_word(skin, guest::SURFACE_STORED_FORMAT, u32(guest::SURFACE_FMT_IDX8));
      set_word(skin, guest::SURFACE_IMAGE_BYTES, 6144);
      skin[guest::SURFACE_PALETTE_COUNT] = 1;
      skin.resize(guest::SURFACE_HEADER_BYTES + 1024 + 6144, 0x40);
      r[0] = directory_image({{8, 0, {{7000, s32(STATUE_SKIN_KEY)}}}, statue_group(40, 1, 2, 1, 3)});
      repros.write("levelpacks", "level_statue_skin_6144_by_1_of_8_bits_as_the_hud_image",
                   levelpacks_input(DRAW, claiming_pack(Claim::NONE, r, 0), {}, r));
    }
    // The skin's texels not in its file: the file cut 16 bytes after its header, and its one
    // level a byte past its end. Laid out, the frame's upload read them from behind the file.
    for (const auto& [name, size] : {std::pair<const char*, size_t>{
                                         "level_statue_skin_cut_16_bytes_after_its_header",
                                         guest::SURFACE_HEADER_BYTES + 16},
                                     {"level_statue_skin_whose_last_level_passes_its_file_by_a_byte",
                                      statue_skin_file().size() - 1}}) {
      std::vector<Bytes> r = resources;
      r[STATUE_SKIN_KEY].resize(size);
      repros.write("levelpacks", name, levelpacks_input(DRAW, claiming_pack(Claim::NONE, r, 0), {}, r));
    }
  }

  // The draw data with the VU1 programs that read it: the world's slot program (pages 12 to
  // 14 over its base program's pages 0 to 2) started at its entry for batches that may reach
  // the screen's edges, then the floor's batch; the model program (pages 0 to 10) started at
  // its first entry, then the statue's first packet.
  {
    Bytes in;
    for (auto [page, hash] : vu1_world_pages()) vif_page(in, page, hash);
    vif_start(in, 805);
    vif_transfer(in, room_floor_batch());
    seeds.write("vif", "level_room_floor", in);
  }
  {
    Bytes in;
    for (auto [page, hash] : vu1_model_pages()) vif_page(in, page, hash);
    vif_start(in, 0);
    vif_transfer(in, statue_packets()[0]);
    seeds.write("vif", "level_statue_packet", in);
  }
  return 0;
}
