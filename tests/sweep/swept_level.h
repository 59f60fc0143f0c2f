// A level machine as the sweeps drive it: the level fixture's machine (or a fixture derived
// from it, with more content) behind one plain interface, outside any running test: set up
// (guest memory, the game data planted, the level's files written below the data root), booted,
// its play phase made, the level entered, frames, the level left; each pass of its pacer
// reported to whoever counts guest time.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "guest/startup/startup.h"
#include "tests/guest/startup/level_fixture.h"

namespace sweep {

class SweptLevel {
 public:
  virtual ~SweptLevel() = default;
  virtual void set_up() = 0;
  virtual void tear_down() = 0;
  virtual void boot() = 0;
  virtual void make_play_phase() = 0;
  virtual void enter_level() = 0;
  // One pass of the game's main loop; false when the machine ended, or when its play phase left
  // for a phase the machine does not build (`next_phase` says which).
  virtual bool frame() = 0;
  // The phase the play phase leaves for.
  virtual u32 next_phase() = 0;
  virtual void leave_level() = 0;
  virtual const std::filesystem::path& data_root() const = 0;
  // Called at each pass of the pacer (a millisecond of guest time) once booted.
  std::function<void()> on_pace;
};

// `Fixture` is level_fixture::LevelMachine or a class derived from it; its constructor's
// arguments are given. It must draw what reaches the GIF (Gif::TO_GS): the sweeps compare
// pictures.
template <class Fixture>
class Swept final : public Fixture, public SweptLevel {
 public:
  template <class... Args>
  explicit Swept(Args... args) : Fixture(args...) {}
  void set_up() override { Fixture::SetUp(); }
  void tear_down() override { Fixture::TearDown(); }
  void boot() override { Fixture::boot(); }
  void make_play_phase() override { Fixture::make_play_phase(); }
  void enter_level() override { Fixture::enter_level(); }
  bool frame() override {
    return guest::game_frame_step(Fixture::ctx, Fixture::get_u32(guest::startup::G_MACHINE_PTR)) == 0;
  }
  u32 next_phase() override {
    return Fixture::get_u32(guest::startup::PLAY_PHASE + guest::startup::PHASE_NEXT);
  }
  void leave_level() override { Fixture::leave_level(); }
  const std::filesystem::path& data_root() const override { return Fixture::root; }
  void TestBody() override {}

 protected:
  void paced() override {
    if (on_pace) on_pace();
  }
};

}  // namespace sweep
