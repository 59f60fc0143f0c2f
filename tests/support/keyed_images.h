// Images as the keyed resource directory hands them to their takers (the HUD, the menus): a
// keyed-table slot built by the directory's own population over a planted pack whose files its
// load read. The pack's file of key 1 is a Surface file, the sound image's (an 8 x 8 texture, a
// three-plane image of such planes, or one of 255 levels, which its class refuses); key 3 names
// the same file (another id of it), key 4 a Surface inside its texels (a part of it under another
// id, of an image whose texels hold one); its file of key 2 is the shared key's. The directory's
// first group, (0, 0), holds one entry for key 2 whose object is thus made first: a plain object
// (type 0, its word +20 its own file, a three-plane image as stored, its plane words offsets), a
// save-data object (its word +20 the file's size, 0x100), a font object (+20 the font its
// preparation makes on the heap from its font file, which has eight texture pages) or a world
// object (+20 the start of its name, here the address of its own name buffer, which a population
// of the same layout learns). Every entry of a key ends up with the first object made for it, so
// an image entry of key 2 names that object, and its takers get it as the image's holder.
//
// Game data no document gives that this plants: the directory's signature, and in the classes'
// tables of virtual operations their prepare (the data class's, which lays its Surface out, and
// the font class's are the game's own; the plain, save and world classes' answer 1), their finish
// (answers 1) and the image's size query at +20 (the data class's, the game's own, answers its
// Surface's size; the other classes' are the caller's `other_size`).
#pragma once
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "runtime/core/memory.h"
#include "tests/support/level_files.h"
#include "tests/support/low_memory.h"
#include "tests/support/pack_file_notes.h"

namespace test {

// The class of the object the directory makes first for the shared key.
enum class FirstMade { PLAIN, SAVE, FONT, WORLD };
inline const char* first_made_name(FirstMade f) {
  return f == FirstMade::PLAIN  ? "a plain object"
         : f == FirstMade::SAVE ? "a save-data object"
         : f == FirstMade::FONT ? "a font object"
                                : "a world object";
}
constexpr FirstMade ALL_FIRST_MADE[] = {FirstMade::PLAIN, FirstMade::SAVE, FirstMade::FONT,
                                        FirstMade::WORLD};

// The sound image's file: an 8 x 8 texture, a three-plane image of 8 x 8 planes, a texture of
// 255 levels (which its class refuses), or an 8 x 8 texture whose texels start with a 2 x 2
// texture's file (a Surface inside its texels).
enum class SoundImage { TEXTURE, THREE_PLANE, REFUSED, HOLDING_A_SURFACE };

// An image entry of the directory: its group's keys (groups in key order, after (0, 0)), its
// type id (the id its takers look it up by), whether its key is the shared one, and whether it
// names the sound image's file by its second id, or the Surface inside its texels by its own.
struct ImageEntry {
  u32 key1, key2, id;
  bool shared;
  bool second_id = false;
  bool part = false;
};

struct KeyedImages {
  u32 sound = 0;    // the sound image's holder, the data class's object over its Surface file
  u32 again = 0;    // the holder of its second id (0 when no entry names it)
  u32 part = 0;     // the holder of the Surface inside its texels (0 when no entry names it)
  u32 surface = 0;  // the sound image's file
  u32 shared = 0;   // the object made first for the shared key
  u32 word = 0;     // its word +20, which the image's takers once took for a Surface
};

namespace keyed_images_detail {

// Above the fixtures' own heaps and records; the heap's first object (a world object's name
// buffer 20 bytes on) lies where each of an address's three low bytes is not 0 and its high byte
// is.
constexpr u32 PACK = 0xf40000, HANDLE = 0xf3fff0, SURFACE_FILE = 0xf41000, SHARED_FILE = 0xf42000,
              DIRECTORY = 0xf43000;
constexpr u32 HEAP = 0xf51000, HEAP_BYTES = 0x10000;
// The engine heap's words: size, base, next block, bytes free, top.
constexpr u32 HEAP_SIZE_WORD = 0x399a54, HEAP_BASE_WORD = 0x399a5c, HEAP_BOTTOM_WORD = 0x399a60,
              HEAP_FREE_WORD = 0x399a64, HEAP_TOP_WORD = 0x399a6c;
constexpr u32 SIGNATURE = 0x383468;
constexpr s32 SOUND_KEY = 1, SHARED_KEY = 2, SOUND_AGAIN_KEY = 3, PART_KEY = 4;
// Where the Surface inside the sound image's texels lies in its file: at its first texel.
constexpr u32 PART_AT = guest::SURFACE_HEADER_BYTES;
constexpr u32 SHARED_BYTES = 0x100;
constexpr u16 WIDTH = 8, HEIGHT = 8;
constexpr u32 PLAIN_TYPE = 0, SAVE_TYPE = 30, FONT_TYPE = 6005, WORLD_TYPE = 1000;
// The classes' tables (the data class: types 2, 3, 20 to 23, 4000 to 4008, 7000 to 7999 and
// more; the plain class: types 0, 150, 8000 and more) and the entries planted in them: the
// resource classes' shared entry that answers 1, the data class's layout and size query, the font
// class's prepare.
constexpr u32 DATA_CLASS = 0x3927b0, PLAIN_CLASS = 0x392800, SAVE_CLASS = 0x394c70,
              FONT_CLASS = 0x394bc0, WORLD_CLASS = 0x394c10;
constexpr u32 RETURN_ONE = 0x1a11c0, SURFACE_PREPARE = 0x127e00, SURFACE_SIZE = 0x127e70,
              FONT_PREPARE = 0x1a1080;
constexpr u32 IMAGE_SIZE_SLOT = 20;

inline u32 plant(u32 at, const std::vector<u8>& bytes) {
  mem_write_block(at, bytes.data(), bytes.size());
  return u32(bytes.size());
}

// The slot built afresh over the planted pack, the shared key's first entry named `name`.
inline KeyedImages populate(GuestContext& c, u32 slot, FirstMade first,
                            const std::vector<ImageEntry>& entries, u32 other_size,
                            const std::string& name, SoundImage sound) {
  using namespace guest;
  using namespace guest::startup;
  mem_store32(HEAP_SIZE_WORD, HEAP_BYTES);
  mem_store32(HEAP_BASE_WORD, HEAP);
  mem_store32(HEAP_BOTTOM_WORD, HEAP + 16);
  mem_store32(HEAP_FREE_WORD, HEAP_BYTES - 16);
  mem_store32(HEAP_TOP_WORD, HEAP + HEAP_BYTES);
  mem_write_block(SIGNATURE, "KEYT", 4);
  for (u32 table : {DATA_CLASS, PLAIN_CLASS, SAVE_CLASS, FONT_CLASS, WORLD_CLASS}) {
    mem_store32(table + RES_PREPARE, RETURN_ONE);
    mem_store32(table + RES_FINISH, RETURN_ONE);
    mem_store32(table + IMAGE_SIZE_SLOT, other_size);
  }
  mem_store32(DATA_CLASS + RES_PREPARE, SURFACE_PREPARE);
  mem_store32(DATA_CLASS + IMAGE_SIZE_SLOT, SURFACE_SIZE);
  mem_store32(FONT_CLASS + RES_PREPARE, FONT_PREPARE);

  std::vector<u32> texels(u32(WIDTH) * HEIGHT);
  for (u32 i = 0; i < texels.size(); ++i) texels[i] = 0xff000000u | i * 0x030201u;
  std::vector<u8> sound_file = sound == SoundImage::THREE_PLANE
                                   ? three_plane_surface_file(WIDTH, HEIGHT, texels)
                                   : surface_file(WIDTH, HEIGHT, texels);
  if (sound == SoundImage::REFUSED) sound_file[SURFACE_LEVEL_COUNT] = 255;
  if (sound == SoundImage::HOLDING_A_SURFACE) {
    const std::vector<u8> inside = surface_file(2, 2, {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0});
    std::copy(inside.begin(), inside.end(), sound_file.begin() + PART_AT);
  }
  const u32 surface_bytes = plant(SURFACE_FILE, sound_file);
  const u32 shared_bytes = plant(SHARED_FILE, first == FirstMade::FONT ? paged_font_file()
                                              : first == FirstMade::PLAIN
                                                  ? three_plane_surface_file(WIDTH, HEIGHT, texels)
                                                  : std::vector<u8>(SHARED_BYTES, 0));
  plant_loaded_pack(PACK, HANDLE, {{u32(SOUND_KEY), SURFACE_FILE, surface_bytes},
                                   {u32(SHARED_KEY), SHARED_FILE, shared_bytes},
                                   {u32(SOUND_AGAIN_KEY), SURFACE_FILE, surface_bytes},
                                   {u32(PART_KEY), SURFACE_FILE + PART_AT,
                                    surface_bytes - PART_AT}});
  const u32 type = first == FirstMade::PLAIN  ? PLAIN_TYPE
                   : first == FirstMade::SAVE ? SAVE_TYPE
                   : first == FirstMade::FONT ? FONT_TYPE
                                              : WORLD_TYPE;
  std::vector<DirGroup> groups = {{0, 0, {{type, SHARED_KEY, name}}}};
  for (const ImageEntry& e : entries) {
    if (groups.back().key1 != e.key1 || groups.back().key2 != e.key2)
      groups.push_back({e.key1, e.key2, {}});
    groups.back().entries.push_back(
        {e.id, e.shared      ? SHARED_KEY
               : e.second_id ? SOUND_AGAIN_KEY
               : e.part      ? PART_KEY
                             : SOUND_KEY});
  }
  plant(DIRECTORY, directory_image(groups));
  game_keytable_clear(c, slot);
  KeyedImages k;
  if (game_keytable_populate(c, slot, DIRECTORY, HANDLE, 0) == 0) return k;
  k.sound = game_keytable_find_object(c, slot, SOUND_KEY);
  k.again = game_keytable_find_object(c, slot, SOUND_AGAIN_KEY);
  k.part = game_keytable_find_object(c, slot, PART_KEY);
  k.surface = SURFACE_FILE;
  k.shared = game_keytable_find_object(c, slot, SHARED_KEY);
  k.word = k.shared != 0 ? mem_load32(k.shared + RES_DATA) : 0;
  return k;
}

}  // namespace keyed_images_detail

// Slot `slot` built as above; the objects and the word, all 0 when the population failed.
inline KeyedImages keyed_images(GuestContext& c, u32 slot, FirstMade first,
                                const std::vector<ImageEntry>& entries, u32 other_size,
                                SoundImage sound = SoundImage::TEXTURE) {
  using namespace keyed_images_detail;
  std::string name;
  if (first == FirstMade::WORLD) {
    // A name of three characters: the population learns where the world object lands, then its
    // name is the address of its own name buffer (each of the address's three low bytes not 0,
    // so that the copy keeps them).
    const KeyedImages learnt =
        populate(c, slot, first, entries, other_size, "\x01\x01\x01", sound);
    if (learnt.shared == 0) return learnt;
    u32 at = learnt.shared + guest::startup::RES_DATA;
    while ((at & 0xff) == 0 || (at & 0xff00) == 0 || (at & 0xff0000) == 0) ++at;
    name = {char(at), char(at >> 8), char(at >> 16)};
  }
  return populate(c, slot, first, entries, other_size, name, sound);
}

// Whether the shared object's word is what its class left there: a plain object's own file (of
// the class of meshes), a save object's size, a font's record or a world object's name buffer,
// none of them a pack resource.
inline bool shared_word_as_made(const KeyedImages& k, FirstMade first) {
  using namespace keyed_images_detail;
  if (k.shared == 0 || k.word == 0) return false;
  switch (first) {
    case FirstMade::PLAIN: return guest::res_bytes_starts_of(k.word, PLAIN_CLASS);
    case FirstMade::SAVE: return k.word == SHARED_BYTES && !guest::res_bytes_starts(k.word);
    case FirstMade::FONT: return !guest::res_bytes_starts(k.word);
    case FirstMade::WORLD:
      return k.word - k.shared - guest::startup::RES_DATA < 16 && !guest::res_bytes_starts(k.word);
  }
  return false;
}

// Whether `op` left what lies where an image's word points as it was, a Surface header's bytes,
// and low memory: below the run-time's own words of low memory (a save object's size, and the
// planes a stored three-plane image's offsets name) the bytes hold low_memory.h's pattern while
// it runs; anywhere else (a font's or a world object's heap bytes and what follows them, a plain
// object's file) they are compared as they are.
inline bool image_word_kept(u32 word, const std::function<void()>& op) {
  if (word < LOW_BYTES) return low_memory_kept(op);
  std::vector<u8> before(guest::SURFACE_HEADER_BYTES), after(before.size());
  mem_read_block(word, before.data(), before.size());
  const bool low = low_memory_kept(op);
  mem_read_block(word, after.data(), after.size());
  return low && before == after;
}

// Whether the lines `err` a draw gave hold the one refusal of `holder`'s image, an object the
// directory made of the class of `first` (asked before its word is read), and no other "[image]"
// line.
inline bool one_image_refusal(const std::string& err, u32 holder, FirstMade first) {
  using namespace keyed_images_detail;
  const u32 cls = first == FirstMade::PLAIN  ? PLAIN_CLASS
                  : first == FirstMade::SAVE ? SAVE_CLASS
                  : first == FirstMade::FONT ? FONT_CLASS
                                             : WORLD_CLASS;
  char line[160];
  std::snprintf(line, sizeof line, "[image] image: its object at %08x is of another class (%08x): "
                "not drawn\n", holder, cls);
  return err.find(line) != std::string::npos && err.find("[image]") == err.rfind("[image]");
}

}  // namespace test
