// The memory-card save manager: the game's one owner of the card library, a state machine of 50
// states stepped once per frame. Each request state issues one library request (repeated at the
// next step until the library accepts it); each wait state polls it and acts on its result.
#include <algorithm>

#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace save_manager_impl {

constexpr u32 MODE_CREATE_WRITE = 0x202, MODE_READ = 1;
constexpr s32 R_UNFORMATTED = -2, R_NO_SPACE = -3, R_NOT_FOUND = -4, R_NO_ACCESS = -5,
              R_TOO_MANY_OPEN = -7, R_NO_CARD = -10;

// The code address of each state; the jump table of the game's data names one per state.
constexpr u32 CASES[SMC_STATES] = {
    0x1d6648, 0x1d6670, 0x1d66e4, 0x1d6710, 0x1d67a8, 0x1d67c4, 0x1d682c, 0x1d6858, 0x1d68f0,
    0x1d6918, 0x1d69cc, 0x1d69e8, 0x1d6a50, 0x1d6b14, 0x1d6a7c, 0x1d6b38, 0x1d6bec, 0x1d6c08,
    0x1d6c68, 0x1d6ca4, 0x1d6d7c, 0x1d6da0, 0x1d6e6c, 0x1d6e90, 0x1d6f44, 0x1d6f60, 0x1d6fcc,
    0x1d6fd8, 0x1d7004, 0x1d709c, 0x1d70c0, 0x1d7174, 0x1d7190, 0x1d71f0, 0x1d7228, 0x1d72b4,
    0x1d72ec, 0x1d7378, 0x1d73a4, 0x1d73dc, 0x1d7408, 0x1d7440, 0x1d746c, 0x1d74a4, 0x1d74d0,
    0x1d7508, 0x1d7540, 0x1d75e4, 0x1d7614, 0x1d76b4};

u32 record(u32 port) { return MC_PORT_RECORDS + MCP_BYTES * port; }

// Ports 0 and 1 have a record; any other (a menu's port of none, -1) answers as a port without a
// card: status 2, changed, a type of no kind and no room (one line).
bool port_held(u32 port) {
  if (port < 2) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[save] card port %d has no record: it answers as a port without a card\n",
               s32(port));
  return false;
}
void go(u32 state) { mem_store32(SMC_STATE, state); }
void code(s32 result) { mem_store32(SMC_RESULT, u32(result)); }
void fail(s32 result) {
  code(result);
  go(SMC_END);
}
s32 port() { return s32(mem_load32(SMC_PORT)); }
s32 fd() { return s32(mem_load32(SMC_FD)); }

// A request state: on acceptance the sequence moves on to its wait state.
void request(s32 accepted, u32 next) {
  if (accepted == 0) go(next);
}

// A wait state: false while the request runs, else true with its result in `r`.
bool finished(GuestContext& c, s32& r) {
  if (mc_sync(c, 1, 0, SMC_LIB_RESULT) == MC_SYNC_RUNNING) return false;
  r = s32(mem_load32(SMC_LIB_RESULT));
  return true;
}

// Completion of an open for writing.
void opened_for_write(s32 r, u32 next) {
  if (r >= 0) {
    mem_store32(SMC_FD, u32(r));
    code(SMC_OK);
    go(next);
    return;
  }
  switch (r) {
    case R_UNFORMATTED: fail(SMC_UNFORMATTED); break;
    case R_NO_SPACE: fail(SMC_NO_SPACE); break;
    case R_NOT_FOUND: fail(SMC_NOT_FOUND); break;
    case R_NO_ACCESS: fail(SMC_NO_ACCESS); break;
    default: fail(SMC_FAILED);
  }
}

void closed(s32 r, u32 next) {
  if (r >= 0) go(next);
  else if (r == R_UNFORMATTED) fail(SMC_UNFORMATTED);
  else if (r == R_NOT_FOUND) fail(SMC_CLOSE_FAILED);
  else fail(SMC_FAILED);
}

// Completion of a write. A card without space closes the file and ends the save with the
// no-space code, as a denied write does: going on would let a later write report success.
void written(s32 r, u32 next) {
  if (r >= 0) {
    code(SMC_OK);
    go(next);
  } else if (r == R_UNFORMATTED) {
    fail(SMC_UNFORMATTED);
  } else if (r == R_NOT_FOUND) {
    fail(SMC_CLOSE_FAILED);
  } else if (r == R_NO_ACCESS || r == R_NO_SPACE) {
    code(r == R_NO_ACCESS ? SMC_TRANSFER_DENIED : SMC_NO_SPACE);
    go(31);
  } else {
    fail(SMC_FAILED);
  }
}

void info_done(GuestContext& c, u32 p, s32 r, u32 next, u32 listing) {
  const u32 rec = record(p);
  if (r <= R_NO_CARD || save_mc_port_kind(c, p) != 1) {
    mem_store32(rec + MCP_STATUS, MCP_NO_CARD);
    mem_store8(rec + MCP_CHANGED, 1);
    go(next);
    return;
  }
  mem_store8(rec + MCP_CHANGED, r == -1 || r == -2 ? 1 : 0);
  if (mem_load32(rec + MCP_FORMAT) == 0) {
    mem_store32(rec + MCP_STATUS, MCP_UNFORMATTED);
    go(next);
  } else {
    mem_store32(rec + MCP_STATUS, MCP_FORMATTED);
    go(listing);
  }
}

void listing_done(GuestContext& c, u32 p, s32 r, u32 count_word, u32 next) {
  if (r >= 0) {
    mem_store32(count_word, u32(r));
  } else {
    mem_store32(count_word, 0);
    const u32 status = r == R_UNFORMATTED && save_mc_port_kind(c, p) == 1 ? MCP_UNFORMATTED
                       : r == R_NOT_FOUND                                 ? MCP_FORMATTED
                                                                          : MCP_NO_CARD;
    mem_store32(record(p) + MCP_STATUS, status);
  }
  go(next);
}

void run_case(GuestContext& c, u32 which) {
  s32 r = 0;
  switch (which) {
    // ---- save ----
    case 0: request(mc_mkdir(c, u32(port()), 0, SAVE_DIR_NAME), 1); break;
    case 1:
      if (!finished(c, r)) break;
      if (r >= 0 || r == R_NOT_FOUND) go(2);
      else if (r == R_UNFORMATTED) fail(SMC_UNFORMATTED);
      else if (r == R_NO_SPACE) fail(SMC_DIR_NO_SPACE);
      else fail(SMC_FAILED);
      break;
    case 2: request(mc_open(c, u32(port()), 0, SAVE_EMPTY_NAME, MODE_CREATE_WRITE), 3); break;
    case 3: if (finished(c, r)) opened_for_write(r, 4); break;
    case 4: request(mc_close(c, fd()), 5); break;
    case 5: if (finished(c, r)) closed(r, 18); break;
    case 18: request(mc_open(c, u32(port()), 0, SAVE_DATA_PATH, MODE_CREATE_WRITE), 19); break;
    case 19: if (finished(c, r)) opened_for_write(r, 22); break;
    case 22:
      request(mc_write(c, fd(), mem_load32(SMC_BUFFER), mem_load32(SMC_SIZE)), 23);
      break;
    case 23: if (finished(c, r)) written(r, 24); break;
    case 24: request(mc_close(c, fd()), 25); break;
    case 25:
      if (!finished(c, r)) break;
      if (r >= 0) go(6);
      else if (r == R_UNFORMATTED) fail(SMC_UNFORMATTED);
      else if (r == R_NOT_FOUND || r == R_NO_ACCESS) fail(SMC_CLOSE_FAILED);
      else fail(SMC_FAILED);
      break;
    case 6: request(mc_open(c, u32(port()), 0, SAVE_ICON_INFO_NAME, MODE_CREATE_WRITE), 7); break;
    case 7: if (finished(c, r)) opened_for_write(r, 8); break;
    case 8: request(mc_write(c, fd(), SAVE_ICON_INFO, SAVE_ICON_INFO_BYTES), 9); break;
    case 9: if (finished(c, r)) written(r, 10); break;
    case 10: request(mc_close(c, fd()), 11); break;
    case 11: if (finished(c, r)) closed(r, 12); break;
    case 12: request(mc_open(c, u32(port()), 0, SAVE_ICON_NAME, MODE_CREATE_WRITE), 14); break;
    case 14: if (finished(c, r)) opened_for_write(r, 13); break;
    case 13:
      request(mc_write(c, fd(), mem_load32(SMC_ICON_BLOCK), mem_load32(SMC_ICON_SIZE)), 15);
      break;
    case 15: if (finished(c, r)) written(r, 16); break;
    case 16: request(mc_close(c, fd()), 17); break;
    case 17: if (finished(c, r)) closed(r, SMC_END); break;
    case SMC_END: go(SMC_IDLE); break;
    // ---- load ----
    case SMC_LOAD: request(mc_open(c, u32(port()), 0, SAVE_DATA_PATH, MODE_READ), 28); break;
    case 28:
      if (!finished(c, r)) break;
      if (r >= 0) {
        mem_store32(SMC_FD, u32(r));
        code(SMC_OK);
        go(29);
        break;
      }
      code(r == R_UNFORMATTED     ? SMC_UNFORMATTED
           : r == R_TOO_MANY_OPEN ? SMC_TOO_MANY_OPEN
           : r == R_NOT_FOUND     ? SMC_NOT_FOUND
           : r == R_NO_ACCESS     ? SMC_NO_ACCESS
                                  : SMC_FAILED);
      go(SMC_IDLE);
      break;
    case 29:
      request(mc_read(c, fd(), mem_load32(SMC_BUFFER), mem_load32(SMC_SIZE)), 30);
      break;
    case 30:
      if (!finished(c, r)) break;
      if (r >= 0 || r == R_NO_SPACE || r == R_NO_ACCESS) {
        code(r >= 0 ? SMC_OK : r == R_NO_SPACE ? SMC_NO_SPACE : SMC_TRANSFER_DENIED);
        go(31);
      } else {
        code(r == R_UNFORMATTED ? SMC_UNFORMATTED
             : r == R_NOT_FOUND ? SMC_CLOSE_FAILED
                                : SMC_FAILED);
        go(SMC_IDLE);
      }
      break;
    case 31: request(mc_close(c, fd()), 32); break;
    case 32:
      if (!finished(c, r)) break;
      if (r < 0)
        code(r == R_UNFORMATTED ? SMC_UNFORMATTED
             : r == R_NOT_FOUND ? SMC_CLOSE_FAILED
                                : SMC_READ_CLOSE_FAILED);
      go(SMC_IDLE);
      break;
    // ---- card check ----
    case SMC_CHECK:
      request(mc_get_info(c, 0, 0, record(0) + MCP_TYPE, record(0) + MCP_FREE,
                          record(0) + MCP_FORMAT),
              46);
      break;
    case 46: if (finished(c, r)) info_done(c, 0, r, 47, 33); break;
    case 33:
      request(mc_get_dir(c, 0, 0, SAVE_LIST_PATTERN, 0, s32(MC_LISTING_MAX), MC_LISTING0), 34);
      break;
    case 34: if (finished(c, r)) listing_done(c, 0, r, SMC_COUNT0, 47); break;
    case 47:
      request(mc_get_info(c, 1, 0, record(1) + MCP_TYPE, record(1) + MCP_FREE,
                          record(1) + MCP_FORMAT),
              48);
      break;
    case 48: if (finished(c, r)) info_done(c, 1, r, SMC_IDLE, 35); break;
    case 35:
      request(mc_get_dir(c, 1, 0, SAVE_LIST_PATTERN, 0, s32(MC_LISTING_MAX), MC_LISTING1), 36);
      break;
    case 36: if (finished(c, r)) listing_done(c, 1, r, SMC_COUNT1, SMC_IDLE); break;
    // ---- format ----
    case SMC_FORMAT0:
    case SMC_FORMAT1: {
      const u32 p = which == SMC_FORMAT0 ? 0 : 1;
      mem_store32(record(p) + MCP_STATUS, MCP_FORMATTING);
      request(mc_format(c, p, 0), which + 1);
      break;
    }
    case 42:
    case 44:
      if (finished(c, r)) {
        code(r == 0 ? SMC_OK : SMC_FORMAT_FAILED);
        go(SMC_IDLE);
      }
      break;
    default: break;  // idle and the unused states
  }
}

}  // namespace save_manager_impl

void save_mc_step(GuestContext& c) {
  using namespace save_manager_impl;
  const u32 state = mem_load32(SMC_STATE);
  if (state >= SMC_STATES) return;
  const u32 target = mem_load32(SMC_JUMP_TABLE + 4 * state);
  for (u32 i = 0; i < SMC_STATES; ++i)
    if (CASES[i] == target) return run_case(c, i);
  ps2_call_tail(c, target);
}
GUEST_FUNCTION(save_mc_step, 0x1d6610)

u32 save_mc_is_idle(GuestContext&) { return mem_load32(SMC_STATE) == SMC_IDLE ? 1 : 0; }
GUEST_FUNCTION(save_mc_is_idle, 0x1d76d0)
s32 save_mc_result(GuestContext&) { return s32(mem_load32(SMC_RESULT)); }
GUEST_FUNCTION(save_mc_result, 0x1d76e0)

void save_mc_start_check(GuestContext& c) {
  if (save_mc_is_idle(c)) mem_store32(SMC_STATE, SMC_CHECK);
}
GUEST_FUNCTION(save_mc_start_check, 0x1d65e0)

void save_mc_start_format(GuestContext& c, u32 port) {
  if (save_mc_is_idle(c)) mem_store32(SMC_STATE, port == 0 ? SMC_FORMAT0 : SMC_FORMAT1);
}
GUEST_FUNCTION(save_mc_start_format, 0x1d77c0)

// The icon block as its callers hand it on, the save-data resource's words +20 (its size) and
// +24 (its data). It is held to the bytes its resource came with, as the save flow writes that
// many bytes from it to the card; a block at 0 (no resource data) gives none.
void save_set_buffer(GuestContext&, u32 size, u32 block) {
  const u32 held = block != 0 ? std::min(size, res_bytes_left(block)) : 0;
  if (held != size) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[save] icon block 0x%08x: %u of the %u bytes claimed lie in its resource\n",
                 block, held, size);
  }
  mem_store32(SMC_ICON_BLOCK, block);
  mem_store32(SMC_ICON_SIZE, held);
}
GUEST_FUNCTION(save_set_buffer, 0x1d65d0)

s32 save_mc_port_word4(GuestContext&, u32 port) {
  if (!save_manager_impl::port_held(port)) return s32(MCP_NO_CARD);
  return s32(mem_load32(save_manager_impl::record(port) + MCP_STATUS));
}
GUEST_FUNCTION(save_mc_port_word4, 0x1d76f0)

u32 save_mc_port_changed(GuestContext&, u32 port) {
  if (!save_manager_impl::port_held(port)) return 1;
  return mem_load8(save_manager_impl::record(port) + MCP_CHANGED);
}
GUEST_FUNCTION(save_mc_port_changed, 0x1d7710)

s32 save_mc_port_kind(GuestContext&, u32 port) {
  if (!save_manager_impl::port_held(port)) return 3;
  const s32 type = s32(mem_load32(save_manager_impl::record(port) + MCP_TYPE));
  return type == 2 ? 1 : type == 1 ? 0 : 3;
}
GUEST_FUNCTION(save_mc_port_kind, 0x1d7730)

s32 save_mc_port_value(GuestContext&, u32 port) {
  if (!save_manager_impl::port_held(port)) return 0;
  const u32 rec = save_manager_impl::record(port);
  return mem_load32(rec + MCP_STATUS) == MCP_NO_CARD ? 0 : s32(mem_load32(rec + MCP_FREE));
}
GUEST_FUNCTION(save_mc_port_value, 0x1d7780)

void save_mc_port_listing(GuestContext&, u32 port, u32 pointer_out, u32 count_out) {
  const s32 count = s32(mem_load32(port == 0 ? SMC_COUNT0 : SMC_COUNT1));
  if (count < 3) {
    mem_store32(pointer_out, 0);
    mem_store32(count_out, 0);
    return;
  }
  mem_store32(pointer_out, (port == 0 ? MC_LISTING0 : MC_LISTING1) + 2 * MCD_BYTES);
  mem_store32(count_out, u32(count - 2));
}
GUEST_FUNCTION(save_mc_port_listing, 0x1d7810)

// The names come from the card: the walk keeps to the listing table and each name is ended
// within its 32 bytes.
u32 save_mc_has_entry(GuestContext& c, u32 name, u32 port) {
  if (save_mc_port_word4(c, port) != 0) return 0;
  GuestFrame frame(c, 48);
  const u32 out = frame.at(0), local = frame.at(8);
  save_mc_port_listing(c, port, out, out + 4);
  const u32 entries = mem_load32(out);
  const u32 count = std::min(mem_load32(out + 4), MC_LISTING_MAX - 2);
  for (u32 i = 0; i < count; ++i) {
    memcpy(c, local, entries + MCD_BYTES * i + MCD_NAME, MCD_NAME_BYTES);
    mem_store8(local + MCD_NAME_BYTES, 0);
    if (strcmp(c, name, local) == 0) return 1;
  }
  return 0;
}
GUEST_FUNCTION(save_mc_has_entry, 0x1d7a70)

}  // namespace guest
