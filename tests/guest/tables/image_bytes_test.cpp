// A table image that a pack brought is bounded by the bytes the pack read for it, not by the
// memory behind it: a file that claims rows, texts or block words past its end is refused (or its
// text cut there) although the bytes behind it would continue it, and the same file holding what
// it claims loads as before. The image is noted as the keyed resource directory notes it.
#include "tests/guest/tables/tables_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace tables_test {
namespace image_bytes_test {

constexpr u32 PACK = 0x3f0000, HANDLE = 0x3ff000;
// Category 13's id and name columns, category 9's id and block columns.
constexpr u32 COL13_ID = 0x36b138, COL13_NAME = 0x36b130;
constexpr u32 COL9_ID = 0x369990, COL9_BLOCKS = 0x369998;

class ImageBytes : public TablesTest {
 protected:
  // An image's bytes, the part of them its file holds, and what the load of the whole gives.
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    u32 file;                                  // the bytes of them the pack read
    u32 loader;
    std::function<void()> check_whole;         // the records when the file holds them all
    const char* refusal;                       // nullptr: the cut file loads too
    std::function<void()> check_cut = nullptr;
  };

  static void append(std::vector<u8>& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  static void append(std::vector<u8>& bytes, const std::vector<u32>& words) {
    for (u32 w : words) test::put_le32(bytes, u32(bytes.size()), w);
  }

  std::vector<Case> cases() {
    std::vector<Case> out;
    const u32 id13 = col(COL13_ID), name13 = col(COL13_NAME);
    const u32 rec13 = guest::TABLE13_RECORDS;
    {
      ImageBuilder b;
      b.row().cellf(id13, 1.0f);
      b.row().cellf(id13, 2.0f);
      std::vector<u8> bytes = b.bytes();
      const u32 file = u32(bytes.size()) - 12;  // the second row behind the file
      out.push_back({"a row behind the file", bytes, file, LOAD_13,
                     [=, this] { EXPECT_EQ(get_s32(record(rec13, 200, 1)), 2); },
                     "row beyond the image (1)"});
    }
    {
      // Header and one row of two cells: 40 bytes; the name's text follows them.
      ImageBuilder b;
      b.row().cellf(id13, 1.0f).cell(name13, 40);
      std::vector<u8> bytes = b.bytes();
      EXPECT_EQ(bytes.size(), 40u);
      append(bytes, std::string("Behind"));
      out.push_back({"a text behind the file", bytes, 40, LOAD_13,
                     [=, this] { EXPECT_EQ(get_string(record(rec13, 200, 0) + 4), "Behind"); },
                     "offset outside the image in row (0)"});
      // The file ends three characters into the text: it is cut there.
      bytes.resize(40);
      append(bytes, std::string("Cut here"));
      out.push_back({"a text that runs past the file", bytes, 43, LOAD_13,
                     [=, this] { EXPECT_EQ(get_string(record(rec13, 200, 0) + 4), "Cut here"); },
                     nullptr,
                     [=, this] { EXPECT_EQ(get_string(record(rec13, 200, 0) + 4), "Cut"); }});
    }
    {
      // A block list of one entry whose two words lie behind the file.
      ImageBuilder b;
      const u32 vector = b.words({6, 1, 2, 3, 4, 5, 6});
      const u32 list = b.words({1, 2, 0, vector});
      b.row().cellf(col(COL9_ID), 5.0f).cell(col(COL9_BLOCKS), list);
      std::vector<u8> bytes = b.bytes();
      const u32 file = u32(bytes.size());
      test::put_le32(bytes, list + 8, file);  // the entry's words offset
      append(bytes, std::vector<u32>{11, 12});
      out.push_back({"block words behind the file", bytes, file, LOAD_9,
                     [=, this] {
                       const u32 element = get_u32(record(guest::TABLE9_RECORDS, 12, 0) + 8);
                       EXPECT_EQ(get_u32(element + 4), 11u);
                       EXPECT_EQ(get_u32(element + 8), 12u);
                     },
                     "block words beyond the image, entry (0)"});
    }
    return out;
  }

  // Plants the image, `held` bytes of it in its file, loads it and keeps what it said.
  u32 load_held(const Case& k, u32 held, std::string& diag) {
    for (u32 a = guest::TABLE_REGISTRY; a < guest::TABLE_REGISTRY + 12 * 24; a += 4) put_u32(a, 0);
    for (u32 a = 0x3995b0; a < 0x399680; a += 4) put_u32(a, 0);
    guest::res_bytes_forget(3);
    put_bytes(IMAGE, k.bytes);
    EXPECT_EQ(test::note_pack_file(ctx, PACK, HANDLE, IMAGE, held), held);
    testing::internal::CaptureStderr();
    const u32 result = call<u32>(k.loader, IMAGE);
    diag = testing::internal::GetCapturedStderr();
    return result;
  }
};

TEST_F(ImageBytes, AFileThatClaimsMoreThanItHoldsIsRefusedOrCutAtItsEnd) {
  for (const Case& k : cases()) {
    SCOPED_TRACE(k.what);
    std::string diag;
    // The whole image in its file: loaded from every byte, as an image no pack holds is.
    EXPECT_EQ(load_held(k, u32(k.bytes.size()), diag), 1u);
    EXPECT_EQ(diag, "");
    k.check_whole();

    const std::vector<u8> behind = get_bytes(IMAGE + k.file, u32(k.bytes.size()) - k.file + 64);
    const u32 used = heap_used();
    const u32 result = load_held(k, k.file, diag);
    EXPECT_EQ(get_bytes(IMAGE + k.file, u32(behind.size())), behind) << "nothing behind it written";
    if (k.refusal == nullptr) {
      EXPECT_EQ(result, 1u);
      EXPECT_EQ(diag, "");
      k.check_cut();
      continue;
    }
    EXPECT_EQ(result, 0u);
    EXPECT_NE(diag.find(std::string("[tables] image 0x00400000 of category ")), std::string::npos)
        << diag;
    EXPECT_NE(diag.find(k.refusal), std::string::npos) << diag;
    if (k.loader == LOAD_13) {
      // Refused before the rows: nothing registered, no records taken.
      EXPECT_EQ(slot_word(13, 0), 0u);
      EXPECT_EQ(heap_used(), used);
    }
  }
}

}  // namespace image_bytes_test
}  // namespace tables_test
