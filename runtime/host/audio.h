// Sound output: one 48 kHz stereo 16-bit device fed with fixed-size buffers, played in the order
// they were written. Stands in for a wave-out device with its prepared buffers: each buffer has
// a done mark, set once the device has played it (and at open), and an optional event set then.
// Backed by SDL2's audio; when no device can be opened, open() says so and the caller goes on
// silently.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/host/sync.h"

namespace host {

constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_FRAME_BYTES = 4;  // 16-bit left, 16-bit right

class AudioOut {
 public:
  AudioOut() = default;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;
  ~AudioOut() { close(); }

  // Opens the default device with `buffer_count` buffers of `buffer_bytes` bytes, every one
  // marked done. `played`, when given, is set each time the device finishes a buffer.
  bool open(int buffer_count, int buffer_bytes, AutoResetEvent* played);
  void close();
  bool is_open() const { return open_; }
  bool buffer_done(int index) const;
  // Copies buffer_bytes bytes into buffer `index`, clears its done mark and queues it.
  void write(int index, const void* data);
  // The device's side: `length` bytes of queued sound in order, silence where none waits.
  void pull(uint8_t* out, int length);

 private:
  std::mutex lock_;
  bool open_ = false;
  uint32_t device_ = 0;  // SDL device id; 0 for a manual device
  int buffer_bytes_ = 0;
  std::vector<std::vector<uint8_t>> buffers_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  int buffer_count_ = 0;
  std::deque<int> queued_;
  int front_offset_ = 0;
  AutoResetEvent* played_ = nullptr;
};

// Raises the calling thread to the highest real-time priority the host grants (none: no change).
void audio_thread_time_critical();

// Test seam: devices opened from now on are not real; nothing plays their buffers but pull()
// or audio_manual_play.
void audio_use_manual(bool manual);
// Plays `bytes` bytes on every open manual device, as the sound hardware would.
void audio_manual_play(int bytes);

}  // namespace host
