#include "runtime/host/audio.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>

#include "runtime/host/sdl_api.h"

namespace host {
namespace {

std::atomic<bool> g_audio_manual{false};
// SDL's set-up and device calls are not for several threads at once (the mixer and the movie
// audio open theirs from different threads).
std::mutex g_sdl_lock;
std::mutex g_manual_lock;
std::vector<AudioOut*> g_manual_devices;

void audio_callback(void* userdata, Uint8* stream, int length) {
  static_cast<AudioOut*>(userdata)->pull(stream, length);
}

}  // namespace

void audio_use_manual(bool manual) { g_audio_manual = manual; }

bool AudioOut::open(int buffer_count, int buffer_bytes, AutoResetEvent* played) {
  close();
  buffer_count_ = buffer_count;
  buffer_bytes_ = buffer_bytes;
  buffers_.assign(size_t(buffer_count), std::vector<uint8_t>(size_t(buffer_bytes)));
  done_ = std::make_unique<std::atomic<bool>[]>(size_t(buffer_count));
  for (int i = 0; i < buffer_count; ++i) done_[i] = true;
  queued_.clear();
  front_offset_ = 0;
  played_ = played;
  if (g_audio_manual) {
    std::lock_guard<std::mutex> hold(g_manual_lock);
    g_manual_devices.push_back(this);
    open_ = true;
    return true;
  }
  std::lock_guard<std::mutex> hold_sdl(g_sdl_lock);
  // SDL keeps the failure's message in storage of the calling thread, which a thread SDL did not
  // start frees itself (the mixer thread ends after a failed open).
  auto refuse = [] {
    sdl().SDL_TLSCleanup();
    return false;
  };
  if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return refuse();
  SDL_AudioSpec want{};
  want.freq = AUDIO_RATE;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 512;
  want.callback = audio_callback;
  want.userdata = this;
  device_ = sdl().SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return refuse();
  }
  open_ = true;
  sdl().SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOut::close() {
  if (!open_) return;
  if (device_) {
    std::lock_guard<std::mutex> hold_sdl(g_sdl_lock);
    sdl().SDL_CloseAudioDevice(device_);  // waits for a running callback
    sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
  } else {
    std::lock_guard<std::mutex> hold(g_manual_lock);
    std::erase(g_manual_devices, this);
  }
  open_ = false;
}

bool AudioOut::buffer_done(int index) const {
  return index >= 0 && index < buffer_count_ && done_[index].load();
}

void AudioOut::write(int index, const void* data) {
  if (!open_ || index < 0 || index >= buffer_count_) return;
  std::lock_guard<std::mutex> hold(lock_);
  std::memcpy(buffers_[size_t(index)].data(), data, size_t(buffer_bytes_));
  done_[index] = false;
  queued_.push_back(index);
}

void AudioOut::pull(uint8_t* out, int length) {
  bool finished_any = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    while (length > 0 && !queued_.empty()) {
      int index = queued_.front();
      int n = std::min(length, buffer_bytes_ - front_offset_);
      std::memcpy(out, buffers_[size_t(index)].data() + front_offset_, size_t(n));
      out += n;
      length -= n;
      front_offset_ += n;
      if (front_offset_ == buffer_bytes_) {
        queued_.pop_front();
        front_offset_ = 0;
        done_[index] = true;
        finished_any = true;
      }
    }
  }
  if (length > 0) std::memset(out, 0, size_t(length));
  if (finished_any && played_) played_->set();
}

void audio_manual_play(int bytes) {
  std::lock_guard<std::mutex> hold(g_manual_lock);
  std::vector<uint8_t> sink(size_t(std::max(bytes, 0)));
  for (AudioOut* out : g_manual_devices) out->pull(sink.data(), bytes);
}

void audio_thread_time_critical() {
  sched_param p{};
  // Above every normal thread, well below the host's own real-time work.
  p.sched_priority = std::min(10, sched_get_priority_max(SCHED_RR));
  pthread_setschedparam(pthread_self(), SCHED_RR, &p);  // refused without the right: stays normal
}

}  // namespace host
