// The sweeps over the synthesized levels (tests/sweep/sweep_runner.h): `tarvek_sweep files
// [options]`, the file sweep of file_sweep.h; `tarvek_sweep heap [options]`, the heap sweep of
// heap_sweep.h; `tarvek_sweep natives [options]`, the native sweep of native_sweep.h. Each
// failure is one line (its target, its case, the
// faults, the routine the line names, the line), then the summary; the status is 0 only with no
// failure (or, with --known, only with the failures the list holds).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/gs/display.h"
#include "tests/sweep/file_sweep.h"
#include "tests/sweep/heap_sweep.h"
#include "tests/sweep/native_sweep.h"
#include "tests/sweep/sweep_runner.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: tarvek_sweep files|natives [options]  (or: tarvek_sweep heap [options])\n%s"
               "  --file NAME      only this file of each level (below its data root; again for\n"
               "                   more)\n"
               "  --words FROM:TO  only the words at byte offsets [FROM, TO) (hex), and no change\n"
               "                   of a whole file\n"
               "  --no-words       only the changes of whole files\n"
               "  --same-too       also the files the same as an earlier level's (swept there)\n"
               "  --plant KIND:FILE:OFFSET:VALUE:ENTRY  (the sweep's tests) a stand-in over the\n"
               "                   translated function at ENTRY makes a fault of KIND (read0, io,\n"
               "                   spin, call0, leftover, ...) when the word of FILE at OFFSET is\n"
               "                   VALUE (numbers in hex); with KIND peek, when the word where the\n"
               "                   file service landed it in guest memory is VALUE: it reads that\n"
               "                   word in the unmodified run too\n"
               "natives:\n"
               "  --native NAME    only this routine (a native's or a method's; again for more)\n"
               "  --sound          only each one's call with every argument sound\n"
               "  --plan FILE      each level's plan written to FILE.LEVEL: what is called, what\n"
               "                   it pops\n"
               "  --plant ROUTINE:CELL:VALUE  (the sweep's tests) a stand-in over ROUTINE reads\n"
               "                   address 0 when its argument cell CELL is VALUE (hex)\n",
               sweep::options_usage().c_str());
}

std::vector<std::string> fields(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find(':', from)) != std::string::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

u32 hex(const std::string& s) { return u32(std::strtoul(s.c_str(), nullptr, 16)); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Each run is a fork of its worker, which must hold no other host thread: the GS draws on the
  // thread that feeds it, with one raster worker (the level fixture runs the GS synchronously
  // and without sound).
  setenv("PS2_GS_THREADS", "1", 1);
  // The runs' pictures are compared in GS memory: no host picture is made of them.
  gs_display_set_pictures(false);
  if (!args.empty() && args[0] == "heap") return sweep::heap_sweep_main({args.begin() + 1, args.end()});
  if (args.empty() || (args[0] != "files" && args[0] != "natives")) {
    usage();
    return 2;
  }
  const bool natives = args[0] == "natives";
  args.erase(args.begin());
  sweep::Options options;
  std::string why;
  if (!sweep::parse_options(args, &options, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    usage();
    return 2;
  }
  if (natives) {
    std::optional<sweep::NativePlanted> planted;
    std::vector<std::string> only;
    std::string plans;
    bool sound = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const bool has_value = i + 1 < args.size();
      if (args[i] == "--native" && has_value) {
        only.push_back(args[++i]);
        continue;
      }
      if (args[i] == "--sound") {
        sound = true;
        continue;
      }
      if (args[i] == "--plan" && has_value) {
        plans = std::filesystem::absolute(args[++i]).string();
        continue;
      }
      if (args[i] == "--plant" && has_value) {
        const std::vector<std::string> f = fields(args[++i]);
        if (f.size() == 3) {
          planted = sweep::NativePlanted{f[0], hex(f[1]), hex(f[2])};
          continue;
        }
      }
      std::fprintf(stderr, "bad argument %s\n", args[i].c_str());
      usage();
      return 2;
    }
    sweep::NativeSweep sweep(planted, only, options.sample);
    if (!plans.empty()) sweep.write_plans_to(plans);
    if (sound) sweep.sound_only();
    return sweep::run_sweep(sweep, options);
  }
  std::optional<sweep::Planted> planted;
  sweep::FileSelection selection;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--plant" && has_value) {
      const std::vector<std::string> f = fields(args[++i]);
      if (f.size() == 5 && sweep::planted_kind(f[0])) {
        planted = sweep::Planted{f[0], f[1], hex(f[2]), hex(f[3]), hex(f[4])};
        continue;
      }
    } else if (args[i] == "--file" && has_value) {
      selection.files.push_back(args[++i]);
      continue;
    } else if (args[i] == "--same-too") {
      selection.same_too = true;
      continue;
    } else if (args[i] == "--no-words") {
      selection.no_words = true;
      continue;
    } else if (args[i] == "--words" && has_value) {
      const std::vector<std::string> f = fields(args[++i]);
      if (f.size() == 2) {
        selection.words = std::pair(hex(f[0]), hex(f[1]));
        continue;
      }
    }
    std::fprintf(stderr, "bad argument %s\n", args[i].c_str());
    usage();
    return 2;
  }
  sweep::FileSweep sweep(planted, selection);
  return sweep::run_sweep(sweep, options);
}
