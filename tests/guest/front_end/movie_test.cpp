// The movie player over the host decoder: a movie written at test time (FFmpeg's encoders)
// plays through the decoder entries into guest memory and the mixer; the picture layout, the
// path forms, the volume fade, the clocks, the decoder arena and the failures.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "guest/front_end/front_end.h"
#include "guest/platform/client_memory.h"
#include "guest/system/system.h"
#include "runtime/core/calls.h"
#include "runtime/host/clock.h"
#include "runtime/iop/kvaudio.h"
#include "runtime/movie/movie_decoder.h"
#include "tests/guest/front_end/movie_file.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/iop_world.h"

namespace front_end_test {
namespace movie_test {

using namespace guest;
using movie_test_file::MovieShape;

constexpr u32 ALLOC = 0x28f3b0, FREE = 0x28f400, FREE_BYTES = 0x28f9b0, TOP = 0x28f9d0;
constexpr u32 LAYOUT = 0x28e410, MAKE_PATH = 0x28e780, OPEN_FILE = 0x28e850,
              SELECT_TRACK = 0x28f430, OPEN = 0x28f5e0, UPDATE = 0x28f690, FRAME_STEP = 0x28ed70,
              DECODE = 0x28ec60, FADE = 0x28fa10, APPLY = 0x28e600, MASTER = 0x28fa70,
              RATE = 0x28e950, TIME = 0x28e9e0, TIME_LEFT = 0x28ea70, RELEASE = 0x28eb00,
              CLOSE = 0x28f9e0, SET_SUPPRESS = 0x28e930, GET_SUPPRESS = 0x28e940, PAUSE = 0x28e5c0,
              SKIP = 0x28f750, PLAY = 0x28f8f0, SYSTEM_INIT = 0x28f4e0, IOP_START = 0x28f5a0;
constexpr u32 B_OPEN = 0x275668, B_CLOSE = 0x277e30, B_ERROR = 0x279578, B_SELECT = 0x279b00,
              B_TRACK = 0x279ae0, B_PAUSE = 0x278238, B_VOLUME = 0x279708, B_WAIT = 0x277ff0,
              B_DECODE = 0x276fc8, B_COPY = 0x2796b8, B_ADVANCE = 0x2775d8, B_ALLOC = 0x279c08;
constexpr u32 ARENA = 0x1000000, FRAME_BUFFER = 0x1200000, NAME = 0x5f0000, PATH = 0x5f0400,
              IDS = 0x5f0800;
constexpr u32 VARS_TABLE = 0x3bb610, SYS_MODE_TABLE = 0x3734a0;
constexpr s64 FRAME_NS = host::NS_PER_SECOND / 10;

class Movie : public test::GuestTest, public test::IopWorld {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    iop_world_start();
    host::clock_use_manual(host::NS_PER_SECOND);
    put_string(MOVIE_PATH_FMT_A, "host0:MOVIES/%s.NUT");
    put_string(MOVIE_PATH_FMT_B, "cdrom0:\\MOVIES\\%s.NUT;1");
    for (u32 f : {MOVIE_FMT_OPENING, MOVIE_FMT_OPEN_FAILED}) put_string(f, "movie %s\n");
    put_string(MOVIE_FMT_OPENED, "opened\n");
    put_u32(MOVIE_ARENA_BASE, ARENA);
    put_u32(MOVIE_ARENA_TOP, ARENA);
    put_u32(MOVIE_ARENA_SIZE, MOVIE_ARENA_BYTES);
    call<void>(B_ALLOC, ALLOC, FREE);
    put_u32(MOVIE_PLAYER + MP_FRAME_BUFFER, FRAME_BUFFER);
    put_u32(MOVIE_PLAYER + MP_BUFFER_SIZE, MOVIE_BUFFER_BYTES);
    put_u32(DISP_WIDTH_WORD, 640);
    put_u32(DISP_HEIGHT_WORD, 448);
    put_u32(DISP_ASPECT_WORD, 4);
    put_f32(MOVIE_FADE_LEVEL, 1.0f);
    put_f32(MOVIE_FADE_TARGET, 1.0f);
    put_f32(MOVIE_MASTER_VOLUME, 1.0f);
    put_string(NAME, "intro");
    // The pad device: its ready test answers `pad_ready`; slots' buttons answer `pressed`.
    put_u32(PAD_DEVICE_ADDRESS, PAD_VTABLE);
    put_u32(PAD_VTABLE + 136, READY_TEST);
    on_call(READY_TEST, [this](GuestContext& c) { reg_set_u32(c, R_V0, pad_ready); });
    for (u32 s = 0; s < 2; ++s) put_u32(PAD_DEVICE_ADDRESS + 28 + 48 * s, SLOT_VTABLE);
    put_u32(SLOT_VTABLE + 64, BUTTON);
    on_call(BUTTON, [this](GuestContext& c) {
      const u32 slot = (reg_u32(c, R_A0) - PAD_DEVICE_ADDRESS - 28) / 48;
      c.fpr[0].f = pressed[slot] == reg_u32(c, R_A1) ? 1.0f : 0.0f;
    });
    put_u32(ASSIGNMENT, ASSIGNMENT_VTABLE);
    put_u32(MOVIE_ASSIGNMENT, ASSIGNMENT);
    put_u32(ASSIGNMENT_VTABLE + 68, PLAYER_SLOT);
    on_call(PLAYER_SLOT, [this](GuestContext& c) { reg_set_u32(c, R_V0, player_slot[reg_u32(c, R_A1) & 1]); });
  }
  static constexpr u32 PAD_VTABLE = 0x5f6000, SLOT_VTABLE = 0x5f6100, ASSIGNMENT_VTABLE = 0x5f6200,
                       ASSIGNMENT = 0x5f6300, READY_TEST = 0x5f7000, BUTTON = 0x5f7010,
                       PLAYER_SLOT = 0x5f7020;
  u32 pad_ready = 0;
  u32 pressed[2] = {0, 0};  // the mask each slot presses
  u32 player_slot[2] = {7, 7};
  void TearDown() override {
    host::clock_use_real();
    iop_world_stop();
    GuestTest::TearDown();
  }
  static constexpr u32 DISP_WIDTH_WORD = 0x3999b4, DISP_HEIGHT_WORD = 0x3999bc,
                       DISP_ASPECT_WORD = 0x3999e8;

  std::filesystem::path movie_path() { return root / "MOVIES" / "INTRO.NUT"; }
  void make_movie(const MovieShape& shape) {
    std::filesystem::create_directories(root / "MOVIES");
    ASSERT_TRUE(movie_test_file::write_movie(movie_path().string(), shape));
  }
  u32 open_handle(u32 flags = BINK_OPEN_PLAY) {
    call<u32>(MAKE_PATH, PATH, NAME, 511u);
    return call<u32>(B_OPEN, PATH, flags);
  }
  // The peak of one mixer buffer (the game's voices are silent).
  s32 mixed_peak() {
    s16 out[AUDIO_BUFFER_FRAMES * 2];
    audio_mix_buffer(out);
    s32 peak = 0;
    for (s16 v : out) peak = std::max(peak, std::abs(s32(v)));
    return peak;
  }
};

TEST_F(Movie, PicturesArriveInGuestMemoryAsRowsOfRgbaWithTheirCountAndEnd) {
  make_movie(MovieShape{});
  const u32 h = open_handle();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(h, ARENA + 4);  // the record comes from the game's allocator
  EXPECT_EQ(get_u32(h + BK_WIDTH), 32u);
  EXPECT_EQ(get_u32(h + BK_HEIGHT), 16u);
  EXPECT_EQ(get_u32(h + BK_FRAMES), 5u);
  EXPECT_EQ(get_u32(h + BK_RATE_NUM) / get_u32(h + BK_RATE_DEN), 10u);
  EXPECT_EQ(get_u32(h + BK_TRACKS), 1u);
  for (u32 k = 0; k < 5; ++k) {
    call<void>(B_DECODE, h);
    ASSERT_EQ(get_u32(h + BK_STOP), 0u);
    ASSERT_EQ(call<u32>(B_COPY, h, FRAME_BUFFER | 0x20000000, 32 * 4, 8u, 0u, 0u, 3u), 0u);
    for (u32 y = 0; y < 16; ++y)
      for (u32 x = 0; x < 32; ++x)
        ASSERT_EQ(get_u32(FRAME_BUFFER + y * 128 + x * 4),
                  (8 * x) | (8 * y) << 8 | (40 * k) << 16 | 0x80u << 24)
            << k << " " << x << " " << y;
    call<void>(B_ADVANCE, h);
    EXPECT_EQ(get_u32(h + BK_CURRENT), k + 1);
  }
  call<void>(B_DECODE, h);  // past the last picture
  EXPECT_NE(get_u32(h + BK_STOP), 0u);
  call<void>(B_CLOSE, h);
  EXPECT_EQ(get_u32(MOVIE_ARENA_TOP), ARENA);  // the record went back to the arena
  EXPECT_EQ(call<u32>(B_TRACK, h, 0u), 0u);    // a closed handle is forgotten
}

// The scaler writes a narrow picture's rows a vector at a time (up to 16 pixels): a picture of
// any width converts into exactly its own rows, host side and in guest memory, and nothing
// behind them is written.
TEST_F(Movie, PicturesOfAnyWidthConvertIntoTheirRowsAndNothingBehind) {
  constexpr u8 KEPT = 0xcd;
  constexpr size_t BEHIND = 256;
  for (const auto& [w, h] : {std::pair{3, 6}, {1, 1}, {1, 2}, {8, 2}, {15, 3}, {17, 5}, {40, 4}}) {
    make_movie(MovieShape{.width = w, .height = h, .frames = 2, .sound_tracks = 0, .yuv420 = true});
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // Pixel (x, y) of picture 0: white where x + y is odd, else black; the GS's full alpha.
    auto expected = [](int x, int y) { return (x + y) % 2 ? 0x80ffffffu : 0x80000000u; };

    std::string why;
    movie::MovieDecoder* d = movie::decoder_open(movie_path(), false, 0, why);
    ASSERT_NE(d, nullptr) << why;
    ASSERT_TRUE(movie::decoder_next_picture(d));
    std::vector<u8> out(bytes + BEHIND, KEPT);
    ASSERT_TRUE(movie::decoder_convert(d, out.data()));
    movie::decoder_close(d);
    for (size_t i = bytes; i < out.size(); ++i) ASSERT_EQ(out[i], KEPT) << w << "x" << h << " +" << i - bytes;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        u32 pixel;
        std::memcpy(&pixel, out.data() + 4 * (size_t(y) * size_t(w) + size_t(x)), 4);
        ASSERT_EQ(pixel, expected(x, y)) << w << "x" << h << " " << x << "," << y;
      }

    // Through the decoder's entries into guest memory: the rows at their pitch, nothing behind.
    for (u32 i = 0; i < bytes + BEHIND; ++i) put_u8(FRAME_BUFFER + i, KEPT);
    const u32 handle = open_handle();
    ASSERT_NE(handle, 0u);
    call<void>(B_DECODE, handle);
    ASSERT_EQ(call<u32>(B_COPY, handle, FRAME_BUFFER | 0x20000000, w * 4, u32(h / 2), 0u, 0u, 3u), 0u);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(get_u32(FRAME_BUFFER + 4 * u32(y * w + x)), expected(x, y)) << w << "x" << h;
    for (u32 i = u32(bytes); i < bytes + BEHIND; ++i) ASSERT_EQ(get_u8(FRAME_BUFFER + i), KEPT);
    call<void>(B_CLOSE, handle);
  }
}

TEST_F(Movie, SoundReachesTheMixerAtTheTrackVolumeAndStopsWhilePaused) {
  make_movie(MovieShape{.sound_tracks = 2});
  // The language's track index 1 selects the second track (amplitude 8000).
  put_u8(SYS_MODE_TABLE + 12, 1);
  call<void>(SELECT_TRACK, NAME);
  EXPECT_EQ(get_u32(MOVIE_ARENA_TOP), ARENA);  // the probe was closed again
  const u32 h = open_handle();
  ASSERT_NE(h, 0u);
  call<void>(B_VOLUME, h, 0u, 16384);
  call<void>(B_DECODE, h);
  call<void>(B_DECODE, h);
  EXPECT_NEAR(mixed_peak(), 4000, 10);
  call<void>(B_PAUSE, h, u8(1));
  EXPECT_EQ(call<u32>(B_WAIT, h), 1u);  // paused: nothing is due
  EXPECT_EQ(mixed_peak(), 0);
  call<void>(B_PAUSE, h, u8(0));
  EXPECT_GT(mixed_peak(), 0);
  call<void>(B_CLOSE, h);
  EXPECT_EQ(movie::movie_sound_queued(), 0u);
}

TEST_F(Movie, ATrackIndexPastTheFileSelectsTheFirstTrack) {
  make_movie(MovieShape{.sound_tracks = 2});
  put_u8(SYS_MODE_TABLE + 12, 2);
  call<void>(SELECT_TRACK, NAME);
  const u32 h = open_handle();
  call<void>(B_DECODE, h);
  call<void>(B_DECODE, h);
  EXPECT_NEAR(mixed_peak(), 4000, 10);
  // The probe opens no sound.
  const u32 probe = open_handle(BINK_OPEN_PROBE);
  EXPECT_EQ(call<u32>(B_TRACK, probe, 1u), 1u);
  call<void>(B_CLOSE, probe);
  call<void>(B_CLOSE, h);
}

TEST_F(Movie, SteppedPlaybackFollowsTheFrameRateAndEndsWithOne) {
  make_movie(MovieShape{});
  ASSERT_EQ(call<s32>(OPEN_FILE, NAME), MOVIE_PLAYING);
  const u32 h = get_u32(MOVIE_PLAYER + MP_HANDLE);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_MOVIE_WIDTH), 32u);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_HALF_HEIGHT), 8u);
  EXPECT_FLOAT_EQ(call<f32>(RATE), 10.0f);
  EXPECT_FLOAT_EQ(call<f32>(TIME_LEFT), 0.5f);
  call<void>(SET_SUPPRESS, u8(1));
  EXPECT_EQ(call<u32>(GET_SUPPRESS), 1u);
  EXPECT_EQ(call<s32>(FRAME_STEP), MOVIE_PLAYING);  // frame 0 is due at once
  EXPECT_EQ(get_u32(h + BK_CURRENT), 1u);
  EXPECT_EQ(call<s32>(FRAME_STEP), MOVIE_PLAYING);  // frame 1 is not due yet
  EXPECT_EQ(get_u32(h + BK_CURRENT), 1u);
  EXPECT_EQ(get_u32(FRAME_BUFFER), 0u);  // suppressed: nothing copied
  s32 result = MOVIE_PLAYING;
  for (int step = 0; step < 10 && result == MOVIE_PLAYING; ++step) {
    host::clock_advance_ns(FRAME_NS);
    EXPECT_LE(get_u32(h + BK_CURRENT), 5u);
    EXPECT_FLOAT_EQ(call<f32>(TIME), f32(get_u32(h + BK_CURRENT)) / 10.0f);
    result = call<s32>(FRAME_STEP);
  }
  EXPECT_EQ(result, MOVIE_ENDED);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_HANDLE), 0u);  // released
  EXPECT_EQ(get_u32(MOVIE_ARENA_TOP), ARENA);
  EXPECT_EQ(call<s32>(FRAME_STEP), MOVIE_FAILED);
  EXPECT_EQ(call<s32>(UPDATE), MOVIE_FAILED);
  EXPECT_FLOAT_EQ(call<f32>(TIME), 0.0f);
}

TEST_F(Movie, ATruncatedFileAndAPictureLargerThanTheBufferFailCleanly) {
  struct Case {
    MovieShape shape;
    double keep;  // share of the file kept
    s32 played_below;
  };
  // Cut in the middle, the movie ends early (the pictures that are there play); cut in its
  // header, or with pictures larger than the frame buffer, it does not open.
  for (const Case& k : {Case{MovieShape{.frames = 8}, 0.5, 5}, Case{MovieShape{.frames = 8}, 0.0003, 1},
                        Case{MovieShape{.width = 1024, .height = 512, .frames = 1}, 1.0, 1}}) {
    make_movie(k.shape);
    std::filesystem::resize_file(movie_path(), uintmax_t(double(std::filesystem::file_size(movie_path())) * k.keep));
    s32 result = call<s32>(OPEN_FILE, NAME);
    s32 played = 0;
    if (result == MOVIE_PLAYING) {
      EXPECT_EQ(k.played_below, 5) << k.keep;
      const u32 h = get_u32(MOVIE_PLAYER + MP_HANDLE);
      call<void>(SET_SUPPRESS, u8(1));
      for (int step = 0; step < 20 && result == MOVIE_PLAYING; ++step) {
        played = s32(get_u32(h + BK_CURRENT));
        host::clock_advance_ns(FRAME_NS);
        result = call<s32>(FRAME_STEP);
      }
      EXPECT_TRUE(result == MOVIE_ENDED || result == MOVIE_FAILED) << result;
    } else {
      EXPECT_EQ(result, MOVIE_FAILED);
    }
    EXPECT_LT(played, k.played_below);
    EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_HANDLE), 0u);
    EXPECT_EQ(get_u32(MOVIE_ARENA_TOP), ARENA);
  }
  std::filesystem::remove(movie_path());
  EXPECT_EQ(call<s32>(OPEN_FILE, NAME), MOVIE_FAILED);  // missing
  const std::string error = [&] {
    std::string s;
    for (u32 a = call<u32>(B_ERROR); get_u8(a); ++a) s += char(get_u8(a));
    return s;
  }();
  EXPECT_NE(error.find("INTRO"), std::string::npos) << error;
}

TEST_F(Movie, PathsTakeTheUpperCaseNameInTheMediaFormUnlessTooLong) {
  struct Case {
    u8 media;
    u32 size;
    u32 written;
    const char* path;
  };
  for (const Case& k : {Case{0, 511, 1, "cdrom0:\\MOVIES\\INTRO.NUT;1"},
                        Case{1, 511, 1, "host0:MOVIES/INTRO.NUT"},
                        Case{0, 20, 0, ""}, Case{1, 23, 0, ""}, Case{1, 24, 1, "host0:MOVIES/INTRO.NUT"}}) {
    put_u8(MOVIE_MEDIA_BYTE, k.media);
    put_u8(PATH, 0);
    EXPECT_EQ(call<u32>(MAKE_PATH, PATH, NAME, k.size), k.written);
    std::string s;
    for (u32 a = PATH; get_u8(a); ++a) s += char(get_u8(a));
    EXPECT_EQ(s, k.path);
  }
}

TEST_F(Movie, PictureRectangleFollowsTheAspectMode) {
  struct Case {
    u32 aspect, width, height;
    s32 x, y, w, h;
  };
  put_u32(MOVIE_PLAYER + MP_WIDTH, 100);
  put_u32(MOVIE_PLAYER + MP_HEIGHT, 50);
  for (const Case& k : {Case{9, 640, 448, 270, 199, 100, 50}, Case{2, 640, 448, 0, 56, 640, 336},
                        Case{4, 640, 448, 0, 0, 640, 448}, Case{0, 512, 512, 0, 64, 512, 384},
                        Case{3, 640, 512, 0, 0, 640, 512}, Case{1, 640, 450, 0, 56, 640, 338}}) {
    put_u32(DISP_ASPECT_WORD, k.aspect);
    put_u32(DISP_WIDTH_WORD, k.width);
    put_u32(DISP_HEIGHT_WORD, k.height);
    call<void>(LAYOUT);
    EXPECT_EQ(s32(get_u32(MOVIE_PLAYER + MP_X)), k.x);
    EXPECT_EQ(s32(get_u32(MOVIE_PLAYER + MP_Y)), k.y);
    EXPECT_EQ(s32(get_u32(MOVIE_PLAYER + MP_WIDTH)), k.w);
    EXPECT_EQ(s32(get_u32(MOVIE_PLAYER + MP_HEIGHT)), k.h);
  }
}

TEST_F(Movie, VolumeFadesReachTheirTargetExactly) {
  put_f32(MOVIE_TIME_STEP, 0.1f);
  put_f32(MOVIE_FADE_LEVEL, 0.0f);
  call<void>(FADE, 0.7f, 2.0f);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(call<s32>(UPDATE), MOVIE_FAILED);  // no movie
  EXPECT_EQ(get_f32(MOVIE_FADE_LEVEL), 0.7f);
  call<void>(FADE, 0.0f, 0.5f);
  for (int i = 0; i < 6; ++i) call<s32>(UPDATE);
  EXPECT_EQ(get_f32(MOVIE_FADE_LEVEL), 0.0f);
  call<void>(MASTER, 0.5f);
  EXPECT_EQ(get_f32(MOVIE_MASTER_VOLUME), 0.5f);
  // At once, and applied to the open movie's sound at level x master.
  make_movie(MovieShape{});
  ASSERT_EQ(call<s32>(OPEN_FILE, NAME), MOVIE_PLAYING);
  call<void>(FADE, 0.5f, 0.0f);
  EXPECT_EQ(get_f32(MOVIE_FADE_LEVEL), 0.5f);
  EXPECT_EQ(get_f32(MOVIE_FADE_TARGET), 0.5f);
  call<void>(SET_SUPPRESS, u8(1));
  call<s32>(FRAME_STEP);
  host::clock_advance_ns(FRAME_NS);
  call<s32>(FRAME_STEP);  // the sound read on the way to the second picture
  EXPECT_NEAR(mixed_peak(), 1000, 10);  // 4000 x 0.5 x 0.5
  call<void>(APPLY, 1.0f);
  EXPECT_NEAR(mixed_peak(), 4000, 10);
  call<void>(CLOSE);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_HANDLE), 0u);
}

TEST_F(Movie, MoviesSwitchedOffOpenNothing) {
  constexpr u32 ENTRY = VARS_TABLE + 556, VALUE = 0x5f1000;
  put_string(MOVIE_OFF_VAR, "nomovies");
  put_u32(VARS_TABLE + 552, 1);
  put_string(ENTRY + 12, "NOMOVIES");
  put_u32(ENTRY + 8, VALUE);
  put_u32(VALUE, 1);
  make_movie(MovieShape{});
  put_u32(MOVIE_EVENT_RECORD, 0x1234);
  EXPECT_EQ(call<s32>(OPEN, NAME, 0u), MOVIE_SKIPPED);
  EXPECT_EQ(call<s32>(PLAY, NAME), MOVIE_SKIPPED);
  EXPECT_EQ(get_u32(MOVIE_EVENT_RECORD), 0x1234u);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_HANDLE), 0u);
  put_string(MOVIE_FMT_INIT, "init\n");
  EXPECT_EQ(call<u32>(SYSTEM_INIT), 1u);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_FRAME_BUFFER), FRAME_BUFFER);  // nothing set up
}

TEST_F(Movie, TheArenaHandsOutBlocksInStackOrder) {
  EXPECT_EQ(call<u32>(ALLOC, 12u), ARENA + 4);
  EXPECT_EQ(call<u32>(TOP), ARENA + 32);
  call<void>(FREE, ARENA + 4);
  EXPECT_EQ(call<u32>(ALLOC, 0u), ARENA + 4);
  EXPECT_EQ(call<u32>(TOP), ARENA + 16);
  call<void>(FREE, ARENA + 4);
  const u32 a = call<u32>(ALLOC, 100u), b = call<u32>(ALLOC, 200u);
  EXPECT_EQ(get_u32(a - 4), 112u);
  EXPECT_EQ(get_u32(b - 4), 208u);
  EXPECT_EQ(call<u32>(FREE_BYTES), MOVIE_ARENA_BYTES - 320);
  call<void>(FREE, b);
  call<void>(FREE, a);
  EXPECT_EQ(call<u32>(TOP), ARENA);
  EXPECT_EQ(get_u32(MOVIE_ARENA_USED), 0u);
  EXPECT_EQ(call<u32>(FREE_BYTES), MOVIE_ARENA_BYTES);
  put_u32(MOVIE_EVENT_RECORD, 0x1234);
  call<void>(IOP_START);
  EXPECT_EQ(get_u32(MOVIE_EVENT_RECORD), 0u);
}

TEST_F(Movie, SkipPressesCountForTheAssignedPlayersUnlessSuppressed) {
  pad_ready = 1;
  struct Case {
    u32 mask0, mask1, players_only, suppress, skip;
  };
  player_slot[0] = 1;  // player 0 on slot 1, player 1 on none
  for (const Case& k : {Case{0, 0, 0, 0, 0}, Case{0x100, 0, 0, 0, 1}, Case{0, 0x10, 0, 0, 1},
                        Case{0x20, 0, 0, 0, 0}, Case{0x100, 0, 1, 0, 0}, Case{0, 0x100, 1, 0, 1},
                        Case{0x100, 0x100, 0, 1, 0}}) {
    pressed[0] = k.mask0;
    pressed[1] = k.mask1;
    put_u8(MOVIE_PLAYER + MP_SUPPRESS, u8(k.suppress));
    EXPECT_EQ(call<u32>(SKIP, k.players_only), k.skip) << k.mask0 << " " << k.mask1;
  }
}

// A negative or NaN time step moves no volume fade, and a fade over no time (0, negative or NaN
// seconds) sets the volume at once.
TEST_F(Movie, TimesOfNoTimeMoveNoFade) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  for (f32 step : {0.0f, -0.5f, nan}) {
    SCOPED_TRACE(step);
    put_f32(MOVIE_TIME_STEP, step);
    put_f32(MOVIE_FADE_LEVEL, 0.2f);
    call<void>(FADE, 0.7f, 1.0f);
    EXPECT_EQ(call<s32>(UPDATE), MOVIE_FAILED);  // no movie
    EXPECT_EQ(get_f32(MOVIE_FADE_LEVEL), 0.2f);
  }
  for (f32 seconds : {0.0f, -1.0f, nan}) {
    SCOPED_TRACE(seconds);
    put_f32(MOVIE_FADE_LEVEL, 0.2f);
    call<void>(FADE, 0.6f, seconds);
    EXPECT_EQ(get_f32(MOVIE_FADE_LEVEL), 0.6f);
    EXPECT_EQ(get_f32(MOVIE_FADE_TARGET), 0.6f);
    EXPECT_EQ(get_f32(MOVIE_FADE_RATE), 0.0f);
  }
}

// A name too long for the path: its copy is cut to the work buffer, so that the upper-casing
// stays inside it, and the path is left empty (an open then opens nothing, not what the
// buffer held).
TEST_F(Movie, ANameTooLongForThePathMakesAnEmptyOne) {
  constexpr u32 LONG_NAME = 0x5f2000;
  put_string(LONG_NAME, std::string(600, 'a'));
  const u32 sp = reg_u32(ctx, R_SP);
  put_string(sp, std::string(64, 'q'));  // the caller's frame, above the work buffer
  put_string(PATH, "stale");
  EXPECT_EQ(call<u32>(MAKE_PATH, PATH, LONG_NAME, 511u), 0u);
  EXPECT_EQ(get_u8(PATH), 0);
  EXPECT_EQ(get_string(sp, 64), std::string(64, 'q'));
  make_movie(MovieShape{});
  EXPECT_EQ(call<s32>(OPEN_FILE, LONG_NAME), MOVIE_FAILED);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_HANDLE), 0u);
}

// The arena hands out no block past its end, and takes back only a live block of its own.
TEST_F(Movie, TheArenaGivesNothingPastItsEndAndTakesBackOnlyItsBlocks) {
  put_u32(MOVIE_ARENA_SIZE, 64);
  EXPECT_EQ(call<u32>(ALLOC, 12u), ARENA + 4);
  EXPECT_EQ(call<u32>(ALLOC, 12u), ARENA + 36);
  EXPECT_EQ(call<u32>(ALLOC, 12u), 0u);  // 96 bytes of a 64-byte arena
  EXPECT_EQ(call<u32>(ALLOC, 0xfffffff8u), 0u);
  EXPECT_EQ(call<u32>(TOP), ARENA + 64);
  EXPECT_EQ(get_u32(MOVIE_ARENA_USED), 64u);
  for (u32 p : {0u, ARENA, ARENA + 64, ARENA + 0x1000}) {
    call<void>(FREE, p);
    EXPECT_EQ(call<u32>(TOP), ARENA + 64) << std::hex << p;
    EXPECT_EQ(get_u32(MOVIE_ARENA_USED), 64u) << std::hex << p;
  }
  call<void>(FREE, ARENA + 36);
  call<void>(FREE, ARENA + 4);
  EXPECT_EQ(call<u32>(TOP), ARENA);
  EXPECT_EQ(get_u32(MOVIE_ARENA_USED), 0u);
  // A movie whose record the arena has no room for does not open.
  put_u32(MOVIE_ARENA_SIZE, 16);
  make_movie(MovieShape{});
  EXPECT_EQ(open_handle(), 0u);
  EXPECT_EQ(call<u32>(TOP), ARENA);
}

// Before the start mode names the controller assignment (its word 0) no pad slot is a player's:
// a press skips only when any player may skip, and nothing is asked of address 0.
TEST_F(Movie, WithoutTheControllerAssignmentNoPlayerSkips) {
  pad_ready = 1;
  pressed[0] = 0x100;
  put_u32(MOVIE_ASSIGNMENT, 0);
  EXPECT_EQ(call<u32>(SKIP, 1u), 0u);
  EXPECT_EQ(call<u32>(SKIP, 0u), 1u);
}

TEST_F(Movie, OpenArmsTheTimedRecordAndPauseHoldsTheClock) {
  constexpr u32 RECORD = 0x5f8000;
  make_movie(MovieShape{});
  ASSERT_EQ(call<s32>(OPEN, NAME, RECORD), MOVIE_PLAYING);
  EXPECT_EQ(get_u32(MOVIE_EVENT_RECORD), RECORD);
  EXPECT_EQ(get_f32(RECORD + 36), -1.0f);
  const u32 h = get_u32(MOVIE_PLAYER + MP_HANDLE);
  call<void>(SET_SUPPRESS, u8(1));
  EXPECT_EQ(call<s32>(UPDATE), MOVIE_PLAYING);
  EXPECT_EQ(get_u32(RECORD + 40), 1u);  // the record follows the movie clock
  call<void>(PAUSE, u8(1));
  EXPECT_EQ(get_u8(MOVIE_PLAYER + MP_PAUSED), 1);
  host::clock_advance_ns(5 * FRAME_NS);
  EXPECT_EQ(call<s32>(DECODE), MOVIE_PLAYING);
  EXPECT_EQ(get_u32(h + BK_CURRENT), 1u);  // paused: no picture is due
  call<void>(PAUSE, u8(0));
  EXPECT_EQ(call<s32>(DECODE), MOVIE_PLAYING);
  EXPECT_EQ(get_u32(h + BK_CURRENT), 1u);  // the pause did not count as playing time
  host::clock_advance_ns(FRAME_NS);
  EXPECT_EQ(call<s32>(DECODE), MOVIE_PLAYING);
  EXPECT_EQ(get_u32(h + BK_CURRENT), 2u);
  call<void>(CLOSE);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_HANDLE), 0u);
  EXPECT_EQ(get_u32(MOVIE_EVENT_RECORD), 0u);
  call<void>(PAUSE, u8(0));  // no movie: only the byte
  EXPECT_EQ(get_u8(MOVIE_PLAYER + MP_PAUSED), 0);
}

}  // namespace movie_test
}  // namespace front_end_test

namespace front_end_test {
namespace movie_test {

constexpr u32 HEAP_FREE = 0x399a64, HEAP_TOP = 0x399a6c, FXR_WORK_BUFFER = 0x39a108;
constexpr u32 HEAP_END = 0x1e00000;

TEST_F(Movie, SystemSetUpGivesTheArenaTheLinkAndTheFrameBuffer) {
  put_u32(HEAP_FREE, 0x1000000);
  put_u32(HEAP_TOP, HEAP_END);
  put_string(MOVIE_FMT_INIT, "init\n");
  put_string(MOVIE_FMT_READY, "ready\n");
  put_string(MOVIE_FMT_NO_IOP_MEMORY, "no iop memory %d\n");
  call<void>(B_ALLOC, 0u, 0u);
  EXPECT_EQ(call<u32>(SYSTEM_INIT), 1u);
  const u32 base = HEAP_END - MOVIE_ARENA_BYTES;
  EXPECT_EQ(get_u32(MOVIE_ARENA_BASE), base);
  EXPECT_EQ(call<u32>(TOP), base);
  EXPECT_EQ(call<u32>(FREE_BYTES), MOVIE_ARENA_BYTES);
  const u32 buffer = (base - MOVIE_BUFFER_BYTES) & ~127u;
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_FRAME_BUFFER), buffer);
  EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_BUFFER_SIZE), MOVIE_BUFFER_BYTES);
  EXPECT_EQ(get_u32(FXR_WORK_BUFFER), buffer);
  // The decoder now takes its memory from the arena.
  make_movie(MovieShape{});
  const u32 h = open_handle();
  EXPECT_EQ(h, base + 4);
  call<void>(B_CLOSE, h);
  EXPECT_EQ(call<u32>(TOP), base);
}

// A heap top without room for the arena opens no movie; with the arena but without the frame
// buffer a movie plays and no picture is copied. Neither writes from address 0 up.
TEST_F(Movie, BlocksTheHeapTopCouldNotGiveAreWrittenThroughNowhere) {
  put_string(MOVIE_FMT_INIT, "init\n");
  put_string(MOVIE_FMT_READY, "ready\n");
  put_string(MOVIE_FMT_NO_IOP_MEMORY, "no iop memory %d\n");
  make_movie(MovieShape{});
  struct Case {
    u32 room;
    bool arena;
  } cases[] = {{0, false}, {MOVIE_ARENA_BYTES, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.room);
    put_u32(HEAP_FREE, k.room);
    put_u32(HEAP_TOP, HEAP_END);
    call<void>(B_ALLOC, 0u, 0u);
    EXPECT_EQ(call<u32>(SYSTEM_INIT), 1u);
    EXPECT_EQ(get_u32(MOVIE_ARENA_BASE) != 0, k.arena);
    EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_FRAME_BUFFER), 0u);
    for (u32 a = 0; a < 0x1000; a += 4) put_u32(a, 0);
    const s32 opened = call<s32>(OPEN_FILE, NAME);
    EXPECT_EQ(opened == MOVIE_PLAYING, k.arena);
    if (opened == MOVIE_PLAYING) {
      EXPECT_EQ(call<s32>(FRAME_STEP), MOVIE_PLAYING);  // frame 0 is due at once
      EXPECT_EQ(get_u32(get_u32(MOVIE_PLAYER + MP_HANDLE) + BK_CURRENT), 1u);
      call<void>(CLOSE);
    }
    for (u32 a = 0; a < 0x1000; a += 4) EXPECT_EQ(get_u32(a), 0u) << a;
  }
}

// Every entry, reached through the function table, with an effect of its own.
TEST_F(Movie, EveryEntryIsRegisteredAndDoesItsOwnWork) {
  make_movie(MovieShape{});
  put_u32(HEAP_FREE, 0x1000000);
  put_u32(HEAP_TOP, HEAP_END);
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  u32 h = 0;
  const Entry entries[] = {
      {B_ALLOC, [&] { call<void>(B_ALLOC, ALLOC, FREE); EXPECT_EQ(get_u32(client_memory::BINK_STATE), ALLOC); }},
      {0x28e770, [&] { call<void>(0x28e770); }},  // the module load has nothing to show
      {0x289140, [&] { call<void>(0x289140); }},
      {0x28a0a8, [&] { EXPECT_GT(call<u32>(0x28a0a8, 2u), 0u); }},
      {0x288d78, [&] { EXPECT_NE(call<u32>(0x288d78, 1u, 2u, 0u, 18u), 0u); }},
      {0x28a558, [&] { call<void>(0x28a558, 1u, 0x3fffu, 0x3fffu, 0x7fffu, 0x7fffu); }},
      {0x279b98, [&] { EXPECT_NE(call<u32>(0x279b98, 0x28e008u, 1u), 0u); }},
      {0x28e650, [&] { EXPECT_EQ(call<u32>(0x28e650), 1u); EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_BUFFER_SIZE), MOVIE_BUFFER_BYTES); }},
      {B_SELECT, [&] { put_words(IDS, {0, 5}); call<void>(B_SELECT, 9u, IDS); EXPECT_EQ(get_u32(client_memory::BINK_STATE + 8), 8u); }},
      {B_OPEN, [&] { call<void>(B_SELECT, 1u, IDS); h = open_handle(); EXPECT_EQ(get_u32(h + BK_FRAMES), 5u); }},
      {B_TRACK, [&] { EXPECT_EQ(call<u32>(B_TRACK, 0u, 0u), 0u); EXPECT_EQ(call<u32>(B_TRACK, h, 0u), 0u); }},
      {B_WAIT, [&] { EXPECT_EQ(call<u32>(B_WAIT, h), 0u); EXPECT_EQ(call<u32>(B_WAIT, 0u), 1u); }},
      {B_DECODE, [&] { call<void>(B_DECODE, h); EXPECT_EQ(get_u32(h + BK_STOP), 0u); }},
      {B_COPY, [&] { EXPECT_EQ(call<u32>(B_COPY, h, FRAME_BUFFER, 128, 8u, 0u, 0u, 3u), 0u); EXPECT_EQ(get_u32(FRAME_BUFFER + 4), 0x80000008u); }},
      {B_ADVANCE, [&] { call<void>(B_ADVANCE, h); EXPECT_EQ(get_u32(h + BK_CURRENT), 1u); }},
      {B_PAUSE, [&] { call<void>(B_PAUSE, h, u8(1)); EXPECT_EQ(call<u32>(B_WAIT, h), 1u); call<void>(B_PAUSE, h, u8(0)); }},
      {B_VOLUME, [&] { call<void>(B_DECODE, h); call<void>(B_VOLUME, h, 0u, 0); EXPECT_EQ(mixed_peak(), 0); }},
      {B_CLOSE, [&] { call<void>(B_CLOSE, h); EXPECT_EQ(get_u32(MOVIE_ARENA_TOP), ARENA); }},
      {B_ERROR, [&] { put_string(NAME + 64, "none"); call<u32>(MAKE_PATH, PATH, NAME + 64, 511u); EXPECT_EQ(call<u32>(B_OPEN, PATH, BINK_OPEN_PLAY), 0u); EXPECT_NE(get_u8(call<u32>(B_ERROR)), 0); }},
      {MAKE_PATH, [&] { EXPECT_EQ(call<u32>(MAKE_PATH, PATH, NAME, 511u), 1u); }},
      {SELECT_TRACK, [&] { put_u32(client_memory::BINK_STATE + 8, 0); call<void>(SELECT_TRACK, NAME); EXPECT_EQ(get_u32(client_memory::BINK_STATE + 8), 1u); }},
      {OPEN_FILE, [&] { EXPECT_EQ(call<s32>(OPEN_FILE, NAME), MOVIE_PLAYING); EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_MOVIE_WIDTH), 32u); }},
      {LAYOUT, [&] { put_u32(DISP_ASPECT_WORD, 2); call<void>(LAYOUT); EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_Y), 56u); }},
      {SET_SUPPRESS, [&] { call<void>(SET_SUPPRESS, u8(1)); EXPECT_EQ(get_u8(MOVIE_PLAYER + MP_SUPPRESS), 1); }},
      {GET_SUPPRESS, [&] { EXPECT_EQ(call<u32>(GET_SUPPRESS), 1u); }},
      {RATE, [&] { EXPECT_EQ(call<f32>(RATE), 10.0f); }},
      {DECODE, [&] { EXPECT_EQ(call<s32>(DECODE), MOVIE_PLAYING); EXPECT_EQ(get_u32(get_u32(MOVIE_PLAYER) + BK_CURRENT), 1u); }},
      {TIME, [&] { EXPECT_EQ(call<f32>(TIME), 0.1f); }},
      {TIME_LEFT, [&] { EXPECT_EQ(call<f32>(TIME_LEFT), 0.4f); }},
      {FRAME_STEP, [&] { host::clock_advance_ns(FRAME_NS); EXPECT_EQ(call<s32>(FRAME_STEP), MOVIE_PLAYING); EXPECT_EQ(get_u32(get_u32(MOVIE_PLAYER) + BK_CURRENT), 2u); }},
      {UPDATE, [&] { host::clock_advance_ns(FRAME_NS); EXPECT_EQ(call<s32>(UPDATE), MOVIE_PLAYING); EXPECT_EQ(get_u32(get_u32(MOVIE_PLAYER) + BK_CURRENT), 3u); }},
      {PAUSE, [&] { call<void>(PAUSE, u8(1)); EXPECT_EQ(get_u8(MOVIE_PLAYER + MP_PAUSED), 1); call<void>(PAUSE, u8(0)); }},
      {APPLY, [&] { call<void>(APPLY, 0.0f); EXPECT_EQ(mixed_peak(), 0); }},
      {MASTER, [&] { call<void>(MASTER, 0.25f); EXPECT_EQ(get_f32(MOVIE_MASTER_VOLUME), 0.25f); }},
      {FADE, [&] { call<void>(FADE, 0.5f, 0.0f); EXPECT_EQ(get_f32(MOVIE_FADE_LEVEL), 0.5f); }},
      {RELEASE, [&] { call<void>(RELEASE); EXPECT_EQ(get_u32(MOVIE_PLAYER), 0u); }},
      {0x28f5d0, [&] { EXPECT_EQ(call<s32>(0x28f5d0, NAME), MOVIE_PLAYING); EXPECT_NE(get_u32(MOVIE_PLAYER), 0u); }},
      {CLOSE, [&] { put_u32(MOVIE_EVENT_RECORD, 4); call<void>(CLOSE); EXPECT_EQ(get_u32(MOVIE_EVENT_RECORD), 0u); EXPECT_EQ(get_u32(MOVIE_PLAYER), 0u); }},
      {OPEN, [&] { EXPECT_EQ(call<s32>(OPEN, NAME, 0u), MOVIE_PLAYING); call<void>(CLOSE); }},
      {SKIP, [&] { pad_ready = 1; pressed[1] = 0x10; EXPECT_EQ(call<u32>(SKIP, 0u), 1u); pad_ready = 0; }},
      {PLAY, [&] { put_u32(MOVIE_PLAYER + MP_BUFFER_SIZE, 0); EXPECT_EQ(call<s32>(PLAY, NAME), MOVIE_FAILED); put_u32(MOVIE_PLAYER + MP_BUFFER_SIZE, MOVIE_BUFFER_BYTES); }},
      {ALLOC, [&] { EXPECT_EQ(call<u32>(ALLOC, 12u), ARENA + 4); }},
      {FREE, [&] { call<void>(FREE, ARENA + 4); EXPECT_EQ(get_u32(MOVIE_ARENA_TOP), ARENA); }},
      {FREE_BYTES, [&] { EXPECT_EQ(call<u32>(FREE_BYTES), MOVIE_ARENA_BYTES); }},
      {TOP, [&] { EXPECT_EQ(call<u32>(TOP), ARENA); }},
      {IOP_START, [&] { put_u32(MOVIE_EVENT_RECORD, 4); call<void>(IOP_START); EXPECT_EQ(get_u32(MOVIE_EVENT_RECORD), 0u); }},
      {SYSTEM_INIT, [&] { put_u32(MOVIE_ARENA_TOP, 0); EXPECT_EQ(call<u32>(SYSTEM_INIT), 1u); EXPECT_NE(get_u32(MOVIE_ARENA_TOP), 0u); }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_TRUE(guest_function_exists(e.address));
    e.check();
  }
}

}  // namespace movie_test
}  // namespace front_end_test
