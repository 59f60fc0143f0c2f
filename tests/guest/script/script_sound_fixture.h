// The sound event system and the task pool running under script tests: the sound system's
// fixture on top of a script fixture, with texts handed to scripts moved clear of the sound
// manager's bank blocks, a task pool, the listener at the origin and bank 7 ready (event 9 plays
// where it is, event 10 follows a position).
#pragma once
#include <vector>

#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/sound/sound_fixture.h"

namespace script_test {

template <typename Base>
class ScriptSoundFixture : public sound_test::SoundFixture<Base> {
 protected:
  static constexpr u32 SOUND_TEXTS = 0x1e00000;
  static constexpr u32 BANK = 7, SOUND = 9, FOLLOWING = 10;

  void SetUp() override {
    sound_test::SoundFixture<Base>::SetUp();
    this->text_next = SOUND_TEXTS;
    image = this->ready_bank(BANK, {{.id = SOUND, .kind = sound_test::K_SAMPLE},
                                    {.id = FOLLOWING, .kind = sound_test::K_PLAIN,
                                     .flags = guest::SEF_POSITIONAL}});
    mem_store32(this->event_at(image, 0) + guest::SE_KIND_WORD, this->sample(22050));
    mem_store8(sound_test::M + guest::SM_LISTENER_VALID, 1);
    guest::rec_task_pool_init(this->ctx, 4, 256);
  }

  // The tasks on the pool's active list, newest first.
  std::vector<u32> tasks() {
    std::vector<u32> out;
    for (u32 n = mem_load32(guest::TASK_ACTIVE_HEAD); n != 0 && out.size() < 8;
         n = mem_load32(n + guest::TASK_NEXT))
      out.push_back(n);
    return out;
  }
  u32 instance(u32 i) { return guest::sound_instance_at(sound_test::M, i); }

  u32 image = 0;  // bank 7's image
};

}  // namespace script_test
