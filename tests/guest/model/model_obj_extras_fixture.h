// A model object planted field by field for the tests of its hit volumes, decals, palette
// cycling, detail levels, ground colour and named parts: the object, its owner, a model
// instance with an animation resource whose index block holds hit volumes and detail entries.
#pragma once
#include <vector>

#include "guest/model/model.h"
#include "tests/support/guest_fixture.h"

namespace model_extras_test {

using test::Vec4;

// ModelObject fields.
constexpr u32 M_OWNER = 96, M_INSTANCE = 1784, M_SECOND = 1788, M_DRAW = 1840, M_FLAGS = 2340;
// Guest memory of the planted records.
constexpr u32 OBJ = 0x600000, OWNER = 0x610000, INST = 0x611000, MIXER = 0x611200;
constexpr u32 RES = 0x620000, INDEX = RES + 0x40, VOLUMES = INDEX + 0x100, DETAILS = INDEX + 0x80;

class ModelObjTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(OBJ + M_OWNER, OWNER);
    put_u32(OBJ + M_INSTANCE, INST);
    put_u32(INST + guest::MINST_MIXER, MIXER);
    put_u32(INST + guest::MINST_RESOURCE, RES);
    // resource -> skeleton (+0x20) -> index block (+0x40)
    put_u32(RES + guest::ANIM_RES_SKELETON, 0x20);
    put_u32(RES + 0x20 + guest::ANIM_SKEL_INDEX, 0x20);
    put_u32(INDEX + guest::ANIM_INDEX_SOCKETS, VOLUMES - INDEX);
    put_u32(INDEX + guest::ANIM_INDEX_MASK_RECORDS, DETAILS - INDEX);
  }

  // Hit volume i: the box from lo to hi (corner k takes hi on the axes of its bits 0, 1, 2),
  // normals +x, -x, +y, -y, +z, -z, and the face-corner table that pairs them.
  void put_box_volume(u32 i, f32 lo, f32 hi) {
    const u32 v = VOLUMES + guest::HITVOL_BYTES * i;
    put_u32(v, 100 + i);
    for (u32 k = 0; k < 8; ++k)
      for (u32 a = 0; a < 3; ++a)
        put_f32(v + guest::HITVOL_CORNERS + 12 * k + 4 * a, (k >> a & 1) ? hi : lo);
    const f32 normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (u32 f = 0; f < 6; ++f)
      for (u32 a = 0; a < 3; ++a) put_f32(v + guest::HITVOL_NORMALS + 12 * f + 4 * a, normals[f][a]);
    put_words(guest::BOX_FACE_CORNERS, {1, 0, 2, 0, 4, 0});
    put_u32(INDEX + guest::ANIM_INDEX_SOCKET_COUNT, i + 1 > get_u32(INDEX + 20) ? i + 1 : get_u32(INDEX + 20));
  }
  // Animation detail entries applying from the given distances.
  void put_details(const std::vector<f32>& from) {
    put_u32(INDEX + guest::ANIM_INDEX_WORD72, u32(from.size()));
    for (u32 i = 0; i < from.size(); ++i) put_f32(DETAILS + 20 * i + 16, from[i]);
  }
  // A model test reads and writes nothing outside guest memory and the devices.
  void TearDown() override {
    io_watch_.expect_none("the model test");
    GuestTest::TearDown();
  }

 private:
  const test::IoWatch io_watch_;
};

}  // namespace model_extras_test
