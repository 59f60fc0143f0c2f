// The sweep program as a user runs it, for the sweeps' own tests: tarvek_sweep (beside the test
// program) with its arguments, in the working directory, its standard output read back.
#pragma once
#include <string>
#include <vector>

// The sweep program the tests run: its test targets name the one the build made. A file compiled
// on its own (a header or tool check) gets the program's name.
#ifndef TARVEK_SWEEP_PROGRAM
#define TARVEK_SWEEP_PROGRAM "tarvek_sweep"
#endif

namespace sweep_test {

struct SweepRun {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string out;  // its standard output
  std::vector<std::string> failures;  // the lines of its failures (before the summary)
  std::string summary;
};

// `program` with `args`; its output files (sweep.out, sweep.err) in the working directory. The
// summary is the first line that ends with the sweep's summary ("... sweep: ..." or "... sweep
// (sample): ..."); the lines before it are its failures.
SweepRun sweep_program(const char* program, const std::vector<std::string>& args);

// The count the summary gives `name` ("..., name 12, ..."), or -1 when it gives none.
long long summary_count(const std::string& summary, const std::string& name);

}  // namespace sweep_test
