// A level of living state machines, on the level of every class (level_classes.h): each large
// object that lives there (its instance initialises and enables it as the level starts) also has
// its behaviour controller's machines in its definition group: an entry of type 100, its main
// machine, and one of type 100 + k for each handler kind k its main states have, that state's
// sub-machine. The machines are the level's files (state machine images as the keyed data
// entries read them); see level_machines.cpp for what each holds and the game data planted for
// them. Each frame the object's secondary update steps its controller (its condition flags, the
// main machine's update and its transitions, all of which hold, so it moves on every frame) and
// its fall check moves its current sub-state; its update updates the sub-machine. Over a run of
// eight frames each object passes through about eight main states, so the level's objects are
// given different machines and sub-machines to go through the handler kinds between them.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_classes.h"

namespace level_machines {

using level_fixture::Gif;

// The transition type that calls its target (a return there comes back), beside the runner's go
// to and return.
constexpr u32 TRANS_CALL = 1;

// A state of a machine image: its name, its kind (a handler kind of the main machine, a
// parameter kind of a sub-machine), and its transitions (each holds always): (type, target).
struct MachineState {
  std::string name;
  u32 kind;
  std::vector<std::pair<u32, u32>> transitions;
  u32 data_words = 0;  // its data block: this many words of 0
};
// The bytes of a state machine image as the keyed data entries relocate it.
std::vector<u8> machine_image(const std::vector<MachineState>& states);

// The main machines: their states, in order (the file of machine m is "LEVELS/MAIN<m>.FSM").
const std::vector<std::vector<MachineState>>& main_machines();
// The parameter kinds the sub-machines have (the sub-machine file of kind p is
// "LEVELS/SUB<p>.FSM", one state of kind p).
const std::vector<u32>& sub_kinds();
// Which main machine the object of class `type` has, and which sub-machine (its parameter kind)
// it has for main handler kind k.
u32 main_of(u32 type);
u32 sub_of(u32 type, u32 k);
// The table of the parameter record class that sub-machine kind p's states get.
u32 params_table(u32 p);

class LevelMachines : public level_classes::LevelClasses {
 protected:
  explicit LevelMachines(Gif gif = Gif::NOWHERE) : LevelClasses(gif) {}

  void more_game_data() override;
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  // Room for every living object's update subscription and collision volume.
  u32 pool_capacity(u32 k) const override;
};

}  // namespace level_machines
