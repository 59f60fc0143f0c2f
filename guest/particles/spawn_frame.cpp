// The spawning frame that every spawner behaviour follows: how many particles are due this frame
// (rate and accumulator, or a pending burst, capped by the emitter's maximum), where they go
// (the emitter matrix or the identity for emitter-local particles, a base that walks back along
// the emitter's travel), and the pieces the spawners share: box draws and chains.
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/particles/particles.h"

namespace guest::pbhv {

namespace {

// Works out how much to spawn and where, then advances that state as the caller loops. After a
// successful begin, the caller runs f.n attempts, ticking the accumulator at each one and placing
// the particles it obtains. The accumulator lives in the emitter, so unused time carries over to
// later calls, while the base lives in the SpawnFrame and moves with each placed position.
void load3(u32 a, f32 out[3]) {
  for (u32 i = 0; i < 3; ++i) out[i] = mem_loadf(a + 4 * i);
}
void store3(u32 a, const f32 v[3]) {
  for (u32 i = 0; i < 3; ++i) mem_storef(a + 4 * i, v[i]);
}

}  // namespace

bool spawn_frame_begin(GuestContext& c, u32 e, f32 dt, SpawnFrame& f) {
  f.emitter = e;
  f.params = mem_load32(e + EM_PARAMS);
  f.flags = mem_load8(f.params + EP_FLAGS);
  const u8 hi = mem_load8(e + EM_STATUS_HI);
  // Returning here leaves the burst bit set, so a burst pending on a stopped emitter is kept.
  if (mem_load16(e + EM_STATUS) & EMS_STOPPED) return false;
  f32 rate = 0.0f;
  s32 n;
  if (!(hi & EMS_HI_BURST)) {
    rate = fx_emitter_param24(c, e);
    if (!(rate > 0.0f)) return false;
    const f32 acc = fpu_add(mem_loadf(e + EM_ACCUMULATOR), dt);
    mem_storef(e + EM_ACCUMULATOR, acc);
    // The fraction is dropped here but its time is not: 0.12 s at rate 30 gives 3.6, so 3
    // particles, and three ticks of 1/30 leave 0.02 s.
    n = fpu_cvt_w(fpu_mul(acc, rate));
  } else {
    // A burst asks for the full maximum and leaves rate at 0, so the interval is 0 and ticks do
    // not change the accumulator.
    n = mem_load16(f.params + EP_MAX_LIVE);
    mem_store8(e + EM_STATUS_HI, u8(hi & ~EMS_HI_BURST));
  }
  f.interval = rate > 0.0f ? fpu_div(1.0f, rate) : rate;
  const s32 cap = mem_load16(f.params + EP_MAX_LIVE), live = mem_load16(e + EM_LIVE);
  if (n + live > cap) {
    n = cap - live;
    // Sets the accumulator to just the time the reduced count will use, dropping the backlog. With
    // a cap of 20, 18 live and 5 due, n becomes 2 and two ticks bring it to about 0.
    mem_storef(e + EM_ACCUMULATOR, fpu_mul(fpu_cvt_s(n), f.interval));
  }
  f.n = n;
  const bool local = f.flags & EPF_LOCAL;
  f32 pos[3], prev[3];
  load3(e + EM_POSITION, pos);
  load3(e + EM_PREV_POSITION, prev);
  const f32 inv = n != 0 ? fpu_div(1.0f, fpu_cvt_s(n)) : 0.0f;
  for (int i = 0; i < 3; ++i) {
    f.base[i] = local ? 0.0f : pos[i];
    // Spreads particles over the travel since the previous position: from x = 4 to x = 10 with n =
    // 3 the step is 2, and the bases are 10, 8 and 6.
    f.step[i] = local || n == 0 ? 0.0f : fpu_mul(fpu_sub(pos[i], prev[i]), inv);
  }
  spawn_frame_matrix(c, f, local);
  return true;
}

void spawn_frame_matrix(GuestContext& c, SpawnFrame& f, bool local) {
  u32 m = f.emitter + EM_MATRIX;
  GuestFrame frame(c, 64);
  if (local) {
    m = reg_u32(c, R_SP);
    mat4_identity(c, m);
  }
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k) f.m[r][k] = mem_loadf(m + 16 * r + 4 * k);
}

void spawn_frame_tick(const SpawnFrame& f) {
  const u32 a = f.emitter + EM_ACCUMULATOR;
  // The box spawners tick before allocating, so a failed allocation still uses up its interval.
  mem_storef(a, fpu_sub(mem_loadf(a), f.interval));
}

void transform_point(const f32 m[4][4], const f32 v[3], f32 out[3]) {
  // `out` must not overlap `v`, because out[0] is written before v[0] is read for the next axis.
  for (int i = 0; i < 3; ++i) {
    f32 s = fpu_add(m[3][i], fpu_mul(v[0], m[0][i]));
    s = fpu_add(s, fpu_mul(v[1], m[1][i]));
    out[i] = fpu_add(s, fpu_mul(v[2], m[2][i]));
  }
}

void place_position(SpawnFrame& f, u32 p, const f32 local[3]) {
  f32 v[3] = {local[0], local[1], local[2]};
  if (!(f.flags & EPF_POSITION_RAW)) transform_point(f.m, local, v);
  for (int i = 0; i < 3; ++i) {
    v[i] = fpu_add(v[i], f.base[i]);
    f.base[i] = fpu_sub(f.base[i], f.step[i]);
  }
  store3(p + PT_POSITION, v);
}

void place_velocity(const SpawnFrame& f, u32 p, const f32 local[3]) {
  f32 v[3] = {local[0], local[1], local[2]};
  if (!(f.flags & EPF_VELOCITY_RAW)) transform_point(f.m, local, v);
  store3(p + PT_VELOCITY, v);
}

void random_in_box(GuestContext& c, u32 rec, u32 min_off, f32 out[3]) {
  f32 r[3];
  // The draw order decides which axis gets which number of the random sequence, so it must stay z,
  // y, x.
  for (int i = 2; i >= 0; --i) r[i] = math_random_float(c);  // z, y, x
  for (u32 i = 0; i < 3; ++i) {
    const f32 lo = mem_loadf(rec + min_off + 4 * i);
    const f32 range = fpu_sub(mem_loadf(rec + min_off + 12 + 4 * i), lo);
    out[i] = fpu_add(fpu_mul(range, r[i]), lo);
  }
}

void build_chain(GuestContext& c, u32 p, s32 length, u32 loop_head) {
  u32 prev = 0;
  s32 count = 0;
  for (s32 k = 0; k < length; ++k, guest_back_edge(c, loop_head)) {
    const u32 s = particle_pool_take(c);
    // An empty pool just shortens the chain, and the count stored below covers only the nodes
    // obtained.
    if (s == 0) break;
    for (u32 i = 0; i < 16; i += 4) mem_store32(s + i, mem_load32(p + PT_POSITION + i));
    // A node from the pool still links to the next free record, so that link is cleared.
    mem_store32(s + PT_NEXT, 0);
    mem_store32(s + PN_NEXT, 0);
    mem_store32(s + PN_PREV, prev);
    // The first node hangs from the particle, later ones from their predecessor. With no node at
    // all PT_CHAIN_FIRST is not written, so the caller clears it beforehand.
    mem_store32(prev != 0 ? prev + PN_NEXT : p + PT_CHAIN_FIRST, s);
    prev = s;
    ++count;
  }
  mem_store32(p + PT_CHAIN_COUNT, u32(count));
  mem_store32(p + PT_CHAIN_LAST, prev);
}

}  // namespace guest::pbhv
