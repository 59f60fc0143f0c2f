// Guest addresses and record layouts of the game's IOP command module and its file-service client,
// shared by the command batch, the file commands, the file-service RPC calls, the IOP link
// start-up and the settings that switch the client.
#pragma once
#include "runtime/core/guest.h"

namespace guest::iop_layout {

// The 0x30000000 mirror of RAM: buffers shared with the IOP are written and read through it.
constexpr u32 IOP_UNCACHED = 0x30000000;

// ---- IopCmdModule ----
constexpr u32 IOPCMD_BASE = 0x3d4500;
// Offsets from the module base.
constexpr u32 IOPCMD_RPC_SEND = 0x0;
constexpr u32 IOPCMD_RPC_REPLY = 0x80;
constexpr u32 IOPCMD_BATCH0 = 0x100;
constexpr u32 IOPCMD_RESPONSE = 0x10200;
constexpr u32 IOPCMD_RESPONSE_PTR = 0x18280;
constexpr u32 IOPCMD_CMD_PACKET = 0x18300;
constexpr u32 IOPCMD_CMD_TABLE = 0x18310;
constexpr u32 IOPCMD_CLIENT = 0x18334;
constexpr u32 IOPCMD_IOP_BATCH = 0x1835c;
constexpr u32 IOPCMD_DMA_ID = 0x18360;
constexpr u32 IOPCMD_BATCH_PTR = 0x18364;
constexpr u32 IOPCMD_SEND_PTR = 0x18368;
constexpr u32 IOPCMD_REPLY_PTR = 0x1836c;
constexpr u32 IOPCMD_REPLY_WORD2 = 0x18370;
constexpr u32 IOPCMD_MAX_COUNT = 0x18374;
constexpr u32 IOPCMD_INDEX = 0x18378;
constexpr u32 IOPCMD_SENT = 0x1837c;
constexpr u32 IOPCMD_ACKED = 0x18380;
constexpr u32 IOPCMD_HANDLERS = 0x18384;
constexpr u32 IOPCMD_MSG_COUNT = 0x18390;
constexpr u32 IOPCMD_MSG_SLOTS = 0x18394;
// The same fields at their absolute addresses, as the routines without a base argument use them.
constexpr u32 IOPCMD_RPC_REPLY_AT = IOPCMD_BASE + IOPCMD_RPC_REPLY;  // 0x3d4580
constexpr u32 IOPCMD_RESPONSE_AT = IOPCMD_BASE + IOPCMD_RESPONSE;    // 0x3e4700
constexpr u32 IOPCMD_RESPONSE_PTR_AT = IOPCMD_BASE + IOPCMD_RESPONSE_PTR;
constexpr u32 IOPCMD_CMD_TABLE_AT = IOPCMD_BASE + IOPCMD_CMD_TABLE;  // 0x3ec810
constexpr u32 IOPCMD_CLIENT_AT = IOPCMD_BASE + IOPCMD_CLIENT;        // 0x3ec834
constexpr u32 IOPCMD_IOP_BATCH_AT = IOPCMD_BASE + IOPCMD_IOP_BATCH;  // 0x3ec85c
constexpr u32 IOPCMD_BATCH_PTR_AT = IOPCMD_BASE + IOPCMD_BATCH_PTR;
constexpr u32 IOPCMD_REPLY_PTR_AT = IOPCMD_BASE + IOPCMD_REPLY_PTR;  // 0x3ec86c
constexpr u32 IOPCMD_REPLY_WORD2_AT = IOPCMD_BASE + IOPCMD_REPLY_WORD2;
constexpr u32 IOPCMD_MAX_COUNT_AT = IOPCMD_BASE + IOPCMD_MAX_COUNT;  // 0x3ec874
constexpr u32 IOPCMD_INDEX_AT = IOPCMD_BASE + IOPCMD_INDEX;
constexpr u32 IOPCMD_ACKED_AT = IOPCMD_BASE + IOPCMD_ACKED;
constexpr u32 IOPCMD_HANDLERS_AT = IOPCMD_BASE + IOPCMD_HANDLERS;    // 0x3ec884
constexpr u32 IOPCMD_MSG_COUNT_AT = IOPCMD_BASE + IOPCMD_MSG_COUNT;  // 0x3ec890
constexpr u32 IOPCMD_MSG_SLOTS_AT = IOPCMD_BASE + IOPCMD_MSG_SLOTS;  // 0x3ec894

// IopCmdBatch: a count word, then 64-byte records.
constexpr u32 IOPCMD_BATCH_BYTES = 0x8080;
constexpr u32 IOPCMD_BATCH_RECORDS = 512;
constexpr u32 IOPCMD_RECORD_BYTES = 64;
constexpr u32 IOPCMD_FIRST_RECORD = 4;
constexpr u32 IOPCMD_HANDLER_TYPES = 3;
constexpr u32 IOPCMD_MESSAGE_SLOTS = 32;
constexpr u32 IOPCMD_MESSAGE_BYTES = 128;

// IopCmdRecord fields.
constexpr u32 CMDREC_TYPE = 0, CMDREC_SIZE = 4, CMDREC_BODY = 8;
constexpr u32 CMDREC_TYPE_SOUND = 1, CMDREC_TYPE_FILE = 2;
// A type-0 response (an IOP text message).
constexpr u32 IOPCMD_MSG_KIND = 8, IOPCMD_MSG_SELECTOR = 12, IOPCMD_MSG_TEXT = 20;

constexpr u32 IOPCMD_KVIOP_SERVER = 0xff04;
constexpr u32 IOPCMD_SIF_BATCH = 0, IOPCMD_SIF_RESPONSE = 1;

// Routines installed by address.
constexpr u32 IOPCMD_RESPONSE_IRQ_ENTRY = 0x1d5610;
constexpr u32 IOPCMD_MESSAGE_RESPONSE_ENTRY = 0x1d5460;
constexpr u32 IOPCMD_FILE_RESPONSE_ENTRY = 0x1bce90;

// ---- FileClient ----
constexpr u32 FILE_BASE = 0x3c9080;
// Offsets from the client base.
constexpr u32 FC_REPLY = 0;
constexpr u32 FC_SEND = 768;
constexpr u32 FC_CLIENT = 1024;
constexpr u32 FC_STREAMS = 1152;
constexpr u32 FC_SLOTS = 17792;
constexpr u32 FC_AUX = 18976;
constexpr u32 FC_ROOT = 19648;
constexpr u32 FC_SECOND_PATH = 19744;
constexpr u32 FC_SLOTS_IN_USE = 19840;
constexpr u32 FC_AUX_IN_USE = 19844;
constexpr u32 FC_REPLY_PTR = 19848;
constexpr u32 FC_SEND_PTR = 19852;
constexpr u32 FC_RATE_LIMIT = 19856;
constexpr u32 FC_STATUS_WORDS = 19860;
constexpr u32 FC_STATUS_TEXT = 19892;
constexpr u32 FC_INFO_WORD1 = 19988;
constexpr u32 FC_INFO_WORD2 = 20012;
constexpr u32 FC_INFO_TEXT = 20036;
constexpr u32 FC_SERIAL = 20612;       // s16
constexpr u32 FC_RATE_SWITCH = 20614;  // u8
constexpr u32 FC_TEXT_BUFFER = 20736;
// Absolute addresses.
constexpr u32 FILE_REPLY = FILE_BASE + FC_REPLY;                // 0x3c9080
constexpr u32 FILE_SEND = FILE_BASE + FC_SEND;                  // 0x3c9380
constexpr u32 FILE_CLIENT = FILE_BASE + FC_CLIENT;              // 0x3c9480
constexpr u32 FILE_STREAMS = FILE_BASE + FC_STREAMS;            // 0x3c9500
constexpr u32 FILE_SLOTS = FILE_BASE + FC_SLOTS;                // 0x3cd600
constexpr u32 FILE_AUX = FILE_BASE + FC_AUX;                    // 0x3cdaa0
constexpr u32 FILE_ROOT = FILE_BASE + FC_ROOT;                  // 0x3cdd40
constexpr u32 FILE_SECOND_PATH = FILE_BASE + FC_SECOND_PATH;    // 0x3cdda0
constexpr u32 FILE_REPLY_PTR = FILE_BASE + FC_REPLY_PTR;        // 0x3cde08
constexpr u32 FILE_SEND_PTR = FILE_BASE + FC_SEND_PTR;          // 0x3cde0c
constexpr u32 FILE_RATE_LIMIT = FILE_BASE + FC_RATE_LIMIT;      // 0x3cde10
constexpr u32 FILE_STATUS_WORDS = FILE_BASE + FC_STATUS_WORDS;  // 0x3cde14
constexpr u32 FILE_STATUS_TEXT = FILE_BASE + FC_STATUS_TEXT;    // 0x3cde34
constexpr u32 FILE_INFO_WORD1 = FILE_BASE + FC_INFO_WORD1;      // 0x3cde94
constexpr u32 FILE_INFO_WORD2 = FILE_BASE + FC_INFO_WORD2;      // 0x3cdeac
constexpr u32 FILE_INFO_TEXT = FILE_BASE + FC_INFO_TEXT;        // 0x3cdec4
constexpr u32 FILE_RATE_SWITCH = FILE_BASE + FC_RATE_SWITCH;    // 0x3ce106
constexpr u32 FILE_TEXT_BUFFER = FILE_BASE + FC_TEXT_BUFFER;    // 0x3ce180

constexpr u32 FILE_PATH_BYTES = 96;  // root, second path, names of slots and stream readers
constexpr u32 FILE_SEND_BYTES = 256;
constexpr u32 FILE_REPLY_BYTES = 768;
constexpr u32 FILE_STATUS_WORD_COUNT = 8;
constexpr u32 FILE_INFO_ENTRIES = 6;

// FileStream (buffered stream reader).
constexpr u32 FILE_STREAM_COUNT = 2;
constexpr u32 FILE_STREAM_BYTES = 8320;
constexpr u32 FILE_STREAM_BUFFER_BYTES = 8192;
constexpr u32 FS_NAME = 8192, FS_POSITION = 8288, FS_FILL = 8292, FS_OFFSET = 8296,
              FS_STATUS = 8300, FS_HANDLE = 8304, FS_ID = 8308, FS_PUSHED_BYTE = 8312,
              FS_FREE = 8313, FS_EOF = 8314, FS_PUSHED = 8315;

// FileSlot (a request of the batch).
constexpr u32 FILE_SLOT_COUNT = 8;
constexpr u32 FILE_SLOT_BYTES = 148;
constexpr u32 SL_KIND = 0, SL_STATUS = 4, SL_HANDLE = 8, SL_ID = 12, SL_POSTED = 16,
              SL_FINISHED = 20, SL_BYTES = 24, SL_LENGTH = 28, SL_EE = 32, SL_SIZE2 = 36,
              SL_IOP = 40, SL_OFFSET = 44, SL_NAME = 48, SL_FREE = 144, SL_FLAGS = 145,
              SL_HOLD = 146, SL_QUERY = 147;

// FileAux.
constexpr u32 FILE_AUX_COUNT = 6;
constexpr u32 FILE_AUX_BYTES = 112;
constexpr u32 AX_HANDLE = 96, AX_ID = 100, AX_STATUS = 104, AX_FREE = 108;

// Request kinds, id kinds and statuses.
constexpr u32 FILE_KIND_LOAD = 0, FILE_KIND_SPLIT = 1, FILE_KIND_CHUNK = 2;
constexpr u32 FILE_ID_SLOT = 1, FILE_ID_STREAM = 2;
constexpr u32 FILE_ST_FAILED = 3, FILE_ST_POSTED = 5, FILE_ST_HELD = 6, FILE_ST_DONE = 7,
              FILE_ST_COMPLETE = 1, FILE_ST_SHORT = 9, FILE_ST_AUX_NO_HANDLE = 17;

constexpr u32 FILE_KVFILE_SERVER = 0xff01;
// The frame timer's real clock in seconds.
constexpr u32 FILE_CLOCK_S = 0x399960;

inline u32 file_stream_at(u32 j) { return FILE_STREAMS + FILE_STREAM_BYTES * j; }
inline u32 file_slot_at(u32 k) { return FILE_SLOTS + FILE_SLOT_BYTES * k; }
inline u32 file_aux_at(u32 k) { return FILE_AUX + FILE_AUX_BYTES * k; }

// Copies the guest text at `src` into a field of `size` bytes: a longer text is cut and the field
// stays terminated.
inline void iop_copy_bounded(u32 dst, u32 src, u32 size) {
  u32 i = 0;
  for (; i + 1 < size; ++i) {
    const u8 ch = mem_load8(src + i);
    if (ch == 0) break;
    mem_store8(dst + i, ch);
  }
  mem_store8(dst + i, 0);
}

// Length of the guest text at `src`, looking at no more than `limit` bytes.
inline u32 iop_text_length(u32 src, u32 limit) {
  u32 n = 0;
  while (n < limit && mem_load8(src + n) != 0) ++n;
  return n;
}

}  // namespace guest::iop_layout
