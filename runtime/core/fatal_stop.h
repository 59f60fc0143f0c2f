// Fuzz builds only (TARVEK_FUZZING): the fatal path as a fuzz harness needs it. A controlled
// fatal stop is the run-time refusing to go on, not a fault of the harness's process: while a
// GuestFatalScope lives, guest_fatal on the fiber that made it throws GuestFatalStop, which the
// harness catches to end the current input and go on with the next. A fatal stop on another
// fiber or host thread cannot unwind to the harness: it aborts, so that libFuzzer keeps the
// input. Other builds have none of this: guest_fatal always ends the process with status 1.
#pragma once

#ifdef TARVEK_FUZZING
struct GuestFatalStop {};

class GuestFatalScope {
 public:
  GuestFatalScope();
  ~GuestFatalScope();
  GuestFatalScope(const GuestFatalScope&) = delete;
  GuestFatalScope& operator=(const GuestFatalScope&) = delete;

 private:
  void* saved_;
};
#endif
