// What of each swept file a reader reads, as the file sweep's reference run (file_sweep.h) maps
// it, byte by byte, in memory the run's child shares with the worker:
// - the file service's pieces (kvfile_read_observer) that went elsewhere than EE RAM (sound RAM,
//   IOP RAM, dropped) are read;
// - a piece that landed in EE RAM has the host pages it covers protected (its own write made
//   with them open); a reader's first access to such a page, a load or a store, marks every piece
//   that landed on the page read, for its bytes there, and takes the protection off;
// - a file any other reader maps (host::guest_path_mapped outside the file service's own
//   commands) is wholly read;
// - a byte that landed in the level's first play where the state comparison compares RAM
//   (state_compared) and that its play again does not land again, from the same place of the
//   same file, at the same address, is read too: a change of it would stay in RAM to the
//   comparison. What landed as the play phase was made is not held to that: the runs of those
//   files start the machine again before the sound level.
// A byte no mark names is one whose change no run can tell from the unmodified run.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/types.h"

namespace sweep {

// In the worker, before the reference run: the files mapped (their host paths and sizes), the
// maps empty; false (with `*why`) when no memory can be shared.
bool reads_share(const std::vector<std::pair<std::filesystem::path, u32>>& files, std::string* why);
void reads_unshare();

// In the reference run's child, in order: the boot (nothing mapped: the files it reads are swept
// whole), the play phase's making, the level's first play (its load, frames and leave) and its
// play again.
enum class ReadPlay : u8 { NONE, MAKING, FIRST, AGAIN };
void reads_start();  // the observers installed, the page fault handler before the run's own
void reads_play(ReadPlay p);
// The sweep's own reads of guest RAM in the child (a state or a hand-over taken): not a reader's.
void reads_paused(const std::function<void()>& f);
// At the child's end: the state's condition worked into the maps, and the maps said finished.
void reads_finish();

// In the worker, once the child ended: whether its maps were finished; whether any of bytes
// [offset, offset + n) of file i is read; whether file i is wholly read.
bool reads_finished();
bool reads_any(size_t i, u32 offset, u32 n);
bool reads_whole(size_t i);

}  // namespace sweep
