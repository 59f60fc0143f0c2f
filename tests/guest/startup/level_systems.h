// A level of the script system's, the sound system's and the text module's ways, on the texts
// level's machine (level_texts.h), whose bank holds an event of every kind
// (test::sound_events_bank_file). Its font has an icon, ICON_NAME; bank 6 holds besides the
// caption's string the string MARKUP_STRING, of markup tags (a colour, its reset, the icon by an
// expansion tag with its placement, an expansion of an icon the font lacks, a tag of no name, an
// expansion the menus' tag handler makes a string of bank 3) and a line break, which the instance
// "sounds" shows as a caption of its own (MARKUP_KIND).
//
// Its instance "sounds" (a scriptable object with a suspend buffer), as the level starts: starts a
// sound that follows its object (and one that only fires) and one along a path of three points,
// sets the 3-D ranges, the distance scale, a category's limit and a bus's level, logs, and
// notifies itself (its function OnNotify takes the three values); then, through the scriptable
// object's methods, sets and reads its position, rotation and property and reads its second
// vector, and sets the position of the instance "lamp" (a method called on another instance);
// marks and unmarks the script trace; starts a one-shot timer on itself and suspends. Once the
// timer's expiry message resumes it (in a frame, when the sound system takes events), it plays
// each event of the bank, the positional ones at points of the room (one twice, the second time
// within its repeat guard), stops the two sounds it keeps, counts its resumption in SYS_RESUMED
// and returns. Its props (PROP_TYPES), each an animated prop of a mesh of its own, take their
// definitions and are enabled as the level starts.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"
#include "tests/guest/startup/level_texts.h"

namespace level_systems {

using level_fixture::Gif;

// The script's globals (byte offsets) the instance keeps: the following sound's task, the path
// sound's task, the position it read back, its property, the values OnNotify was given, the count
// of resumptions.
constexpr u32 SYS_FOLLOW = 20, SYS_PATH = 24, SYS_POSITION = 28, SYS_PROPERTY = 40,
              SYS_NOTIFIED = 44, SYS_RESUMED = 56, SYS_SCRATCH = 60;
// The instance's position and property as it sets them; the lamp's position; the timer's period.
constexpr std::array<f32, 3> SYS_AT = {3.0f, -4.0f, 1.0f}, LAMP_AT = {-3.0f, -6.0f, 2.0f};
constexpr s32 SYS_PROPERTY_VALUE = 6;
constexpr f32 SYS_WAIT = 0.05f;
// The values the instance notifies itself with (the third a bool).
constexpr f32 NOTIFY_A = 0.5f, NOTIFY_B = 0.25f;
// The path sound's points.
constexpr std::array<std::array<f32, 3>, 3> SOUND_PATH = {{{-8, -4, 1}, {0, -8, 1}, {8, -4, 1}}};

// The draw types of the room's four surfaces (floor, back wall, side walls): depth-sorted,
// swaying (its begin and end send the sway matrices), opaque, blended with the alpha test.
constexpr u16 SYSTEMS_ROOM_TYPES[4] = {0x5010, 0x109a, 0x1018, 0x1090};

// Animated props (the statue's class) of a mesh each whose element is of one of the model draw
// types mesh binding prepares besides the statue's (additive, opaque, blended, of their own
// texture state, the first off-screen pass's, the statue's twin), each defined by the group
// (PROP_KEY1 + i, 1): the statue's animation resource and skin, a plate of its own. The level's
// callback-id table maps each type's row id to the model renderer's draw.
constexpr u16 PROP_TYPES[] = {0x2030, 0x2040, 0x2050, 0x2070, 0x2010, 0x2028};
constexpr s32 PROP_KEY1 = 70;

// The markup string, its caption's placement kind and the global that keeps its caption; the
// font's icon.
constexpr u32 MARKUP_STRING = 5, MARKUP_KIND = 3, MARKUP_GLOBAL = 64;
extern const std::u16string MARKUP_TEXT;
constexpr char16_t ICON_NAME[] = u"star";
constexpr u16 ICON_SIDE = 12;

class LevelSystems : public level_texts::LevelTexts {
 protected:
  explicit LevelSystems(Gif gif = Gif::NOWHERE) : LevelTexts(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
  // The room, its four surfaces each of another draw type (SYSTEMS_ROOM_TYPES).
  std::vector<u8> level_world(const std::vector<std::vector<u32>>& floor) override;

  // The lamp's instance and the props', as references (their records' offsets in script memory).
  u32 lamp_ref_ = 0;
  std::array<u32, std::size(PROP_TYPES)> prop_refs_{};
};

}  // namespace level_systems
