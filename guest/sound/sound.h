// The sound event system: the one SoundManager and its fixed pools (instances, groups, streams,
// music channels, categories, buses, banks), sound requests and handles, instance creation from
// the events of loaded banks, voice control with the 3-D pan and level model, bank registration
// and loading, and the AudioCmd records that reach the KvAudio module through the IOP command
// batch. Record layouts are field offsets; every function is also a guest entry.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- SoundManager (one record, 0x438e4 bytes) ----
constexpr u32 SOUND_MANAGER = 0x57fb80;
constexpr u32 SM_END_CALLBACK = 0x0, SM_DATA_AREA = 0x80;
constexpr u32 SM_LISTENER_POS = 0x40080, SM_LISTENER_MATRIX = 0x40090;
constexpr u32 SM_LISTENER_ORIGIN = 0x400c0;  // row 3 of the listener matrix
constexpr u32 SM_LISTENER_FRONT = 0x400d0, SM_LISTENER_RIGHT = 0x400e0;
constexpr u32 SM_LISTENER_AXIS_Z = 0x400f0;
constexpr u32 SM_CENTRE_RADIUS = 0x40100, SM_AUDIBLE_RANGE = 0x40104, SM_NEAR_SCALE = 0x40108;
constexpr u32 SM_FADE_SCALE = 0x4010c, SM_NEXT_SERIAL = 0x40110, SM_OUTPUT_MODE = 0x40114;
constexpr u32 SM_MASTER_L_DB = 0x40118, SM_MASTER_R_DB = 0x4011c, SM_WORD_40120 = 0x40120;
constexpr u32 SM_GLOBAL_FLAGS = 0x40124;
constexpr u32 SM_CATEGORY_COUNT = 0x40128, SM_CATEGORIES = 0x4012c;
constexpr u32 SM_BUS_COUNT = 0x406ec, SM_BUSES = 0x406f0;
constexpr u32 SM_DATA_USED = 0x40c30, SM_DATA_FREE = 0x40c34, SM_DATA_BASE = 0x40c38;
constexpr u32 SM_BANK_COUNT = 0x40c3c, SM_BANKS = 0x40c40;
constexpr u32 SM_INST_ACTIVE = 0x40db0, SM_INST_FREE = 0x40db4, SM_INST_TABLE = 0x40db8;
constexpr u32 SM_INSTANCES = 0x40ee0;
constexpr u32 SM_STREAM_ACTIVE = 0x42f40, SM_STREAM_FREE = 0x42f44, SM_STREAM_TABLE = 0x42f48;
constexpr u32 SM_STREAMS = 0x42f60, SM_CHANNELS = 0x43248;
constexpr u32 SM_GROUP_ACTIVE = 0x432d8, SM_GROUP_FREE = 0x432dc, SM_GROUP_TABLE = 0x432e0;
constexpr u32 SM_GROUPS = 0x43360;
constexpr u32 SM_EVENTS_ENABLED = 0x438e0, SM_LISTENER_VALID = 0x438e1;
constexpr u32 SM_LISTENER_SET = 0x438e2, SM_STREAMS_BLOCKED = 0x438e3;
constexpr u8 SM_GLOBAL_PAUSE = 0x01;

constexpr u32 SOUND_INSTANCE_COUNT = 74, SOUND_STREAM_COUNT = 6, SOUND_CHANNEL_COUNT = 2;
constexpr u32 SOUND_GROUP_COUNT = 32, SOUND_CATEGORY_MAX = 16, SOUND_BUS_MAX = 16;
constexpr u32 SOUND_BANK_MAX = 4;
constexpr u32 SOUND_DATA_AREA_BYTES = 0x40000, SOUND_BANK_BLOCK_BYTES = 0x10000;

// ---- SoundRequest (40 bytes) ----
constexpr u32 SR_POSITION = 0, SR_PARAM = 16, SR_VOLUME_L = 20, SR_VOLUME_R = 24;
constexpr u32 SR_BANK = 28, SR_EVENT = 32, SR_POSITIONAL = 36, SR_BYTES = 40;

// ---- SoundInstance (112 bytes) ----
constexpr u32 SI_POSITION = 0, SI_PAN_ANGLE = 16, SI_PAN_SIGN = 20, SI_SLOT = 24, SI_SERIAL = 28;
constexpr u32 SI_FLAGS = 32, SI_FLAGS2 = 33, SI_BANK = 36, SI_BANK_IMAGE = 40, SI_EVENT = 44;
constexpr u32 SI_CATEGORY = 48, SI_VOICE = 52, SI_VOLUME_L = 56, SI_VOLUME_R = 60;
constexpr u32 SI_EVENT_VOLUME_L = 64, SI_EVENT_VOLUME_R = 68, SI_FADE = 72, SI_FADE_TARGET = 76;
constexpr u32 SI_FADE_RATE = 80, SI_BASE_RATE = 84, SI_PITCH = 88, SI_DELAY = 92, SI_AGE = 96;
constexpr u32 SI_PARAM = 100, SI_BYTES = 112;
constexpr u8 SIF_RELEASED = 0x01, SIF_POSITIONAL = 0x02, SIF_SILENT = 0x04;
constexpr u8 SIF_FREE_PENDING = 0x08, SIF_KEYED_ON = 0x10, SIF_IDLE = 0x20;
constexpr u8 SIF_PAUSE_REQUEST = 0x40, SIF_DELAY_PENDING = 0x80;
constexpr u8 SIF2_MUTE_REQUEST = 0x01, SIF2_FLAG13 = 0x02, SIF2_PAUSED = 0x04, SIF2_MUTED = 0x08;
constexpr u8 SIF2_START_NOTIFY = 0x10, SIF2_NOTIFY_END = 0x20, SIF2_FIXED_ANGLE = 0x40;

// ---- SoundGroup (44 bytes) ----
constexpr u32 SG_CHILD_COUNT = 0, SG_CHILDREN = 4, SG_ENDED = 36, SG_FLAGS = 40, SG_BYTES = 44;
constexpr u32 SG_MAX_CHILDREN = 8;
constexpr u8 SGF_STARTED = 0x01, SGF_DONE = 0x02, SGF_RELEASED = 0x10;

// ---- SoundCategory (92 bytes) and SoundBus (84 bytes) ----
constexpr u32 SC_KEY = 0, SC_FLAGS = 4, SC_VOLUME_L = 8, SC_VOLUME_R = 12, SC_LIVE = 16;
constexpr u32 SC_MAX = 20, SC_BUS_COUNT = 24, SC_BUSES = 28, SC_BYTES = 92;
constexpr u32 SB_KEY = 0, SB_FLAGS = 4, SB_VOLUME_L = 8, SB_VOLUME_R = 12, SB_COUNT = 16;
constexpr u32 SB_CATEGORIES = 20, SB_BYTES = 84;
constexpr u8 SCF_PAUSED = 0x01, SCF_MUTED = 0x02;

// ---- SoundBank (92 bytes) ----
constexpr u32 SBK_FILE_NAME = 0, SBK_FILE_NAME_BYTES = 64, SBK_ID = 64, SBK_SAMPLE_SIZE = 68;
constexpr u32 SBK_SAMPLE_ADDR = 72, SBK_IMAGE = 76, SBK_STATE = 80, SBK_FILE_REQUEST = 84;
constexpr u32 SBK_WAIT = 88, SBK_BYTES = 92;
constexpr u32 SBK_REGISTERED = 1, SBK_REQUESTED = 2, SBK_START = 3, SBK_LOADING = 4;
constexpr u32 SBK_FAILED = 6, SBK_READY = 7, SBK_STATES = 8;

// ---- SoundBankImage header and its records ----
constexpr u32 SBI_VERSION = 8, SBI_BANK_ID = 12, SBI_SAMPLE_BYTES = 24, SBI_EVENT_COUNT = 28;
constexpr u32 SBI_SAMPLE_COUNT = 36, SBI_CHOICE_COUNT = 40, SBI_ALT_COUNT = 44;
constexpr u32 SBI_INDEX_COUNT = 48, SBI_CHILD_COUNT = 52;
constexpr u32 SBI_EVENTS = 60, SBI_TABLE64 = 64, SBI_SAMPLES = 68, SBI_CHOICES = 72;
constexpr u32 SBI_ALTS = 76, SBI_INDEXES = 80, SBI_CHILDREN = 84, SBI_TABLE88 = 88;
constexpr u32 SBI_NOTIFY_FLAGS = 92;  // u8: bit 0 asks for start notification of kind-4 events
constexpr u32 SBI_VERSION_CURRENT = 14, SBI_SAMPLE_DATA = 0x10000;
// SoundEvent (100 bytes).
constexpr u32 SE_ID = 4, SE_CATEGORY = 8, SE_KIND = 12, SE_FLAGS = 13, SE_KIND_WORD = 16;
constexpr u32 SE_RETRIGGER_MS = 20, SE_RETRIGGER_RADIUS = 24, SE_PRIORITY = 28, SE_BLOCK15 = 32;
constexpr u32 SE_NEAR = 44, SE_FADE_DIST = 48, SE_VOLUME_LO = 52, SE_VOLUME_HI = 56;
constexpr u32 SE_PITCH_LO = 60, SE_PITCH_HI = 64, SE_ANGLE_LO = 68, SE_ANGLE_HI = 72;
constexpr u32 SE_DELAY_LO = 76, SE_DELAY_HI = 80, SE_TOGGLE = 84, SE_BYTES = 100;
constexpr u8 SEF_POSITIONAL = 0x01, SEF_FLAG13 = 0x02, SEF_SCALE_DISTANCES = 0x08;
constexpr u8 SEF_CENTRE = 0x10, SEF_INVERT = 0x20, SEF_FIXED_ANGLE = 0x80;
constexpr u32 SE_KIND_ALIAS = 6;  // the kind word is an event id
constexpr u32 SE_KIND_NOTIFY = 4;
// Sample descriptor (20 bytes), choice list (28) and its entries (12), alternation table (168),
// index table (21 entries of 8), child list (8).
constexpr u32 SD_DURATION = 0, SD_RATE = 4, SD_CHANNELS = 8, SD_SIZE = 12, SD_ADDRESS = 16;
constexpr u32 SD_BYTES = 20;
constexpr u32 CL_MODE = 0, CL_COUNT = 4, CL_ENTRIES = 8, CL_NEXT = 12, CL_BYTES = 28;
constexpr u32 CE_TYPE = 0, CE_WEIGHT = 4, CE_VALUE = 8, CE_BYTES = 12;
constexpr u32 ALT_WORDS = 21, ALT_SECOND = 84, ALT_BYTES = 168;
constexpr u32 IX_TYPE = 0, IX_VALUE = 4, IX_BYTES = 8, IX_ENTRIES = 21;
constexpr u32 CH_COUNT = 0, CH_IDS = 4, CH_BYTES = 8;
constexpr s32 ENTRY_NOTHING = 0, ENTRY_SAMPLE = 1, ENTRY_EVENT = 2, ENTRY_CHOICE = 3;
constexpr s32 ENTRY_SEGMENT = 4;

// ---- SoundStream (124 bytes) and SoundChannel (72 bytes) ----
constexpr u32 SS_SLOT = 0, SS_SERIAL = 4, SS_FLAGS = 8, SS_FLAGS2 = 9, SS_VOICE = 12;
constexpr u32 SS_STATUS = 16, SS_STATUS_EXTRA = 18, SS_LEVEL = 20, SS_RAMP_START = 24;
constexpr u32 SS_RAMP_CURVE = 28, SS_RAMP_TARGET = 32, SS_RAMP_PROGRESS = 36, SS_RAMP_SHAPE = 40;
constexpr u32 SS_RAMP_DELTA = 44, SS_RAMP_RATE = 48, SS_RAMP_DELAY = 52, SS_POSITION_MS = 56;
constexpr u32 SS_LENGTH_MS = 60, SS_CATEGORY_COUNT = 64, SS_CATEGORIES = 68;
constexpr u32 SS_FADE_IN_DB = 84, SS_FADE_IN_MS = 88, SS_FADE_IN_AT = 92, SS_FADE_OUT_DB = 96;
constexpr u32 SS_FADE_OUT_MS = 100, SS_FADE_OUT_AT = 104, SS_NAME = 108, SS_NAME_BYTES = 16;
constexpr u32 SS_BYTES = 124, SS_CATEGORY_SLOTS = 4;
constexpr u8 SSF_CLOSE_AFTER_RAMP = 0x01, SSF_PAUSE_REQUEST = 0x02, SSF_MUTE_REQUEST = 0x04;
constexpr u8 SSF_CLOSING = 0x08, SSF_FREE_NOW = 0x10, SSF_PAUSED = 0x20, SSF_MUTED = 0x40;
constexpr u8 SSF2_FADE_IN_STARTED = 0x02, SSF2_FADE_OUT_STARTED = 0x04, SSF2_RAMP_RUNNING = 0x08;
constexpr u32 SCH_INDEX = 0, SCH_STATE = 4, SCH_FLAGS = 8, SCH_CURRENT = 12, SCH_CURRENT_DB = 16;
constexpr u32 SCH_NEXT = 20, SCH_NEXT_DB = 24, SCH_CHANNEL_DB = 28, SCH_LAST_LIST = 32;
constexpr u32 SCH_LAST_INDEX = 36, SCH_TRACK_TABLE = 40, SCH_COMMAND_INDEX = 44;
constexpr u32 SCH_COMMAND_LIST = 48, SCH_PENDING_TABLE = 52, SCH_PENDING_ENTRY = 56;
constexpr u32 SCH_START_INDEX = 60, SCH_TRACK_SET = 68, SCH_BYTES = 72;
constexpr u8 SCHF_ADVANCE = 0x01, SCHF_SWITCH_AT_END = 0x02, SCHF_SWITCH_NOW = 0x04;
// Channel states the sound code sets.
constexpr s32 SCH_STARTED = 2, SCH_OPEN_FAILED = 6, SCH_PAUSED = 8, SCH_PAUSING = 9;
constexpr s32 SCH_PLAYING = 10, SCH_STOPPED = 11, SCH_RESTART = 12, SCH_QUEUED = 13;
constexpr u32 SCH_STATE_COUNT = 14;
// Music track data (game data): the object a channel is queued with holds its track set at +20;
// a track set holds track tables, a table track entries (command lists) found by id.
constexpr u32 TRACK_OBJECT_SET = 20, TSET_COUNT = 16, TSET_TABLES = 20;
constexpr u32 TTAB_COUNT = 4, TTAB_ENTRIES = 8;
constexpr u32 TLIST_ID = 0, TLIST_COUNT = 4, TLIST_COMMANDS = 8;
constexpr u32 TCMD_KIND = 0, TCMD_VALUE = 4, TCMD_LEVEL = 8, TCMD_FADES = 12, TCMD_LEAD = 36;
constexpr s32 TCMD_PLAY = 0, TCMD_JUMP = 1;
constexpr u32 SOUND_CHANNEL_STEP_BLOCKS = 0x3845b0;  // fourteen block addresses by channel state
constexpr u32 SOUND_FMT_CHANNEL_VOLUME = 0x384560;   // log line of a volume set in another state
constexpr u32 SOUND_FMT_TRACK_NAME = 0x384648;       // stream name of a track number
constexpr u32 SOUND_TRACK_NAME_BYTES = 64;

// ---- AudioCmd (64-byte record of the IOP command batch, type 1) ----
constexpr u32 ACMD_TYPE = 0, ACMD_SIZE = 4;
constexpr u32 ACMD_SUB = 0, ACMD_HANDLE = 4, ACMD_SERIAL = 8, ACMD_VALUE = 12, ACMD_EXTRA = 16;
constexpr u32 ACMD_RECORD_TYPE = 1, ACMD_RECORD_SIZE = 24;
enum SoundSubCommand : u32 {
  SND_MASTER = 1,
  SND_OUTPUT_MODE = 2,
  SND_EFFECT = 3,
  SND_WAVE_PARAMS = 4,
  SND_NAME0 = 5,
  SND_ALLOC_WAVE = 9,
  SND_ALLOC_SEGMENT = 10,
  SND_ALLOC_STREAM = 11,
  SND_FREE = 12,
  SND_SWITCH = 13,
  SND_PRIORITY = 14,
  SND_VOICE_WORDS = 15,
  SND_VOLUME = 16,
  SND_RATE = 17,
  SND_QUERY_POSITION = 19,
  SND_QUERY_END = 20,
  SND_KEY_ON = 21,
  SND_KEY_OFF = 22,
  SND_STOP = 23,
  SND_PAUSE = 24,
  SND_MUTE = 25,
  SND_QUERY_STATUS = 26,
};

// ---- SoundIopLink (the RPC client's block) ----
constexpr u32 SIL_SINK = 0x57f900, SIL_SEND = 0x57f980, SIL_RECV = 0x57fa00;
constexpr u32 SIL_CLIENT = 0x57fa90, SIL_SEND_UNCACHED = 0x57fab8, SIL_RECV_UNCACHED = 0x57fabc;
constexpr u32 SIL_SAMPLE_FREE = 0x57fac0, SIL_SAMPLE_NEXT = 0x57fac4, SIL_OUTPUT_MODE = 0x57fac8;
constexpr u32 SIL_HANDSHAKE_WORD3 = 0x57facc, SIL_STATUS_WORDS = 0x57fad0;
constexpr u32 SIL_SEND_BYTES = 64, SIL_RECV_BYTES = 128;
constexpr u32 SOUND_KVAUDIO_SERVER = 0xff03, SOUND_HANDSHAKE_MAGIC = 36;
constexpr u32 SOUND_RPC_HANDSHAKE = 0, SOUND_RPC_RESET = 2, SOUND_RPC_TEXT = 4;
constexpr u32 SOUND_IOP_SINK = 0x39a090;  // SoundIopSink, its table of operations at +0

// Level scale of the module: 16383 is unity gain.
constexpr f32 SOUND_DB_MIN = -96.0f, SOUND_DB_MAX = 0.0f;

// Voice3dBlock (136 bytes, on the caller's stack).
constexpr u32 V3_SOURCE = 0, V3_LISTENER = 16, V3_ORIGIN = 32, V3_RIGHT = 48, V3_FRONT = 64;
constexpr u32 V3_LEFT_DB = 80, V3_RIGHT_DB = 84, V3_INNER = 88, V3_FALL = 92, V3_ANGLE = 96;
constexpr u32 V3_SIGN = 100, V3_INNER_SCALE = 104, V3_FALL_SCALE = 108, V3_CENTRE = 112;
constexpr u32 V3_MARGIN = 116, V3_HANDLE = 120, V3_SERIAL = 124, V3_PRIORITY = 128;
constexpr u32 V3_SCALE_ON = 132, V3_CENTRE_ON = 133, V3_INVERT_ON = 134, V3_SILENT_ON = 135;
constexpr u32 V3_BYTES = 136;

// Game data the sound code reads.
constexpr u32 SOUND_FRAME_MS = 0x399920;    // f32 frame time step in ms
constexpr u32 SOUND_APP_OBJECT = 0x399b8c;  // the application object; slot 36 waits a frame
constexpr u32 SOUND_APP_WAIT_SLOT = 36;
constexpr u32 SOUND_PAN_TABLE = 0x3838f0;      // 360 x {left gain, right gain}
constexpr u32 SOUND_CREATE_BLOCKS = 0x3845f0;  // nine creation blocks by event kind
constexpr u32 SOUND_VOICE_BLOCKS = 0x384620;   // nine voice-load blocks by event kind
constexpr u32 SOUND_BANK_STATES = 0x384440;    // eight bank load step handlers by state
constexpr u32 SOUND_TAG_A = 0x383828, SOUND_TAG_B = 0x383830;  // bank file tag halves
constexpr u32 SOUND_MODULE_NAME = 0x383838, SOUND_INIT_TEXT = 0x3844f8;
constexpr u32 SOUND_LOCALE_ROOT = 0x3844d0, SOUND_LOCALE_SEPARATOR = 0x3844d8;
constexpr u32 SOUND_FMT_HANDSHAKE = 0x383840, SOUND_FMT_MODULE_WORD = 0x383890;
constexpr u32 SOUND_FMT_FREE_BYTES = 0x3838c0;
constexpr u32 SOUND_FMT_INIT = 0x3844e0, SOUND_FMT_INIT_DONE = 0x384500;
constexpr u32 SOUND_FMT_BANK_FAILED = 0x384520;
constexpr u32 SOUND_EMPTY_FUNCTION = 0x1bbb90;  // end function of the RPC calls

// Routines of the sound system reached by address: the response handler the link registers.
constexpr u32 SOUND_IOP_ON_RESPONSE = 0x264cf0;  // registered by address for the dispatcher

// ---- Audio commands and the KvAudio link ----
void sound_iop_bind(GuestContext& c, u32 sink);
void sound_iop_reset(GuestContext& c);
void sound_iop_send_name(GuestContext& c, u32 text);
void sound_rpc_call(GuestContext& c, u32 fn, u32 send, u32 send_size, u32 wait);
u32 sound_cmd_alloc(GuestContext& c);
// A record of sub-command `sub` about one cue (its handle and serial written); returns its body.
u32 sound_cmd_cue(GuestContext& c, u32 sub, u32 handle, u32 serial);
void sound_cmd_master_volume(GuestContext& c, f32 left_db, f32 right_db);
void sound_cmd_output_mode(GuestContext& c, u32 mode);
void sound_cmd_effect(GuestContext& c, u32 table, u32 key);
void sound_cmd_alloc_wave(GuestContext& c, u32 serial, u32 channels, u32 rate, u32 size,
                          u32 address, u32 priority);
void sound_cmd_send_name(GuestContext& c, u32 name);
void sound_cmd_alloc_segment(GuestContext& c, u32 serial, u32 name, u32 priority);
void sound_cmd_alloc_stream(GuestContext& c, u32 name, u32 serial, u32 priority);
void sound_cmd_free(GuestContext& c, u32 handle, u32 serial);
void sound_cmd_stop(GuestContext& c, u32 handle, u32 serial);
void sound_cmd_key_on(GuestContext& c, u32 handle, u32 serial);
void sound_cmd_key_off(GuestContext& c, u32 handle, u32 serial);
void sound_cmd_query_position(GuestContext& c, u32 handle, u32 serial);
void sound_cmd_query_end(GuestContext& c, u32 handle, u32 serial);
void sound_cmd_query_status(GuestContext& c, u32 handle, u32 serial);
void sound_cmd_switch(GuestContext& c, u32 handle, u32 serial, u32 value);
void sound_cmd_pause(GuestContext& c, u32 handle, u32 serial, u32 value);
void sound_cmd_mute(GuestContext& c, u32 handle, u32 serial, u32 value);
void sound_cmd_rate(GuestContext& c, u32 handle, u32 serial, f32 rate);
void sound_cmd_volume(GuestContext& c, u32 handle, u32 serial, f32 left_db, f32 right_db);
void sound_cmd_voice_words(GuestContext& c, u32 handle, u32 serial, u32 words);
f32 sound_db_to_level(GuestContext& c, f32 db);
f32 sound_db_clamp(GuestContext& c, f32 db);
u32 sound_sample_take(GuestContext& c, u32 bytes);
u32 sound_sample_alloc(GuestContext& c, u32 bytes, u32 out);
u32 sound_instance_has_image(GuestContext& c, u32 inst);
u32 sound_path_localize(GuestContext& c, u32 name, u32 out, u32 size);
// The low 16 bits of the module's level for `db` scaled by `gain` (truncated, saturated).
u16 sound_level_bits(GuestContext& c, f32 db, f32 gain);

// ---- 3-D pan and level model ----
void sound_pan_gains(GuestContext& c, u32 left_out, u32 right_out, f32 angle, f32 scale);
void sound_voice_send_3d(GuestContext& c, u32 block);
void sound_cmd_volume_pan(GuestContext& c, u32 handle, u32 serial, f32 angle, f32 left_db,
                          f32 right_db);

// ---- Sound records and bank events ----
u32 sound_bank_find(GuestContext& c, u32 m, u32 id);
u32 sound_bank_find_ready(GuestContext& c, u32 m, u32 id);
u32 sound_bank_find_event(GuestContext& c, u32 m, u32 image, u32 id);
u32 sound_event_find(GuestContext& c, u32 m, u32 request);
u32 sound_category_get(GuestContext& c, u32 m, u32 key);
void sound_forget_past_counts(u32 m);
u32 sound_bus_get(GuestContext& c, u32 m, u32 key);

// ---- Sound manager and sound requests ----
void sound_manager_init(GuestContext& c, u32 m);
void sound_listener_flags_clear(GuestContext& c);
void sound_set_event_enable(GuestContext& c, u32 value);
void sound_play(GuestContext& c, u32 request);
u32 sound_create(GuestContext& c, u32 request);
void sound_start(GuestContext& c, u32 handle);
void sound_key_off(GuestContext& c, u32 handle);
void sound_stop(GuestContext& c, u32 handle);
void sound_release(GuestContext& c, u32 handle_word);
void sound_stop_release(GuestContext& c, u32 handle_word);
void sound_set_position(GuestContext& c, u32 handle, u32 position);
void sound_set_volume_fade(GuestContext& c, u32 handle, f32 duration, f32 start_db, f32 end_db);
u32 sound_is_playing(GuestContext& c, u32 handle);
u32 sound_check_ended(GuestContext& c, u32 handle);
u32 sound_event_exists(GuestContext& c, u32 bank, u32 event);
u32 sound_event_query_3d(GuestContext& c, u32 request, u32 out);

// ---- Start-up, frame entry, listener and global settings ----
void sound_init(GuestContext& c);
void sound_reset(GuestContext& c);
void sound_reset_path(GuestContext& c);
void sound_update(GuestContext& c);
void sound_set_listener(GuestContext& c, u32 position, u32 matrix);
void sound_get_listener(GuestContext& c, u32 position, u32 matrix);
void sound_set_output_mode(GuestContext& c, u32 mode);
void sound_set_master_db(GuestContext& c, f32 left_db, f32 right_db);
void sound_set_master_volume(GuestContext& c, f32 volume);
void sound_set_effect(GuestContext& c, u32 table, u32 key);
// The rows of an effect table object (count +24, 88-byte rows from +28) that its users may walk:
// its count, or none (one "[sound]" line) when the rows do not all lie in the bytes that hold the
// first (res_bytes_left: the pack resource's, else the memory region's).
s32 sound_effect_rows(u32 table);
void sound_set_3d_ranges(GuestContext& c, f32 centre_radius, f32 audible_range);
void sound_set_distance_scale(GuestContext& c, f32 near_scale, f32 fade_scale);
void sound_set_global_pause(GuestContext& c, u32 value);
u32 sound_is_global_paused(GuestContext& c);
void sound_set_end_callback(GuestContext& c, u32 function);
void sound_category_set_paused(GuestContext& c, u32 key, u32 value);
void sound_category_set_volume(GuestContext& c, u32 key, f32 left_db, f32 right_db);
void sound_category_set_limit(GuestContext& c, u32 key, s32 limit);
void sound_bus_set_volume(GuestContext& c, u32 key, f32 left_db, f32 right_db);

// ---- Bank registration, load requests and loading ----
u32 sound_bank_register(GuestContext& c, u32 id, u32 sample_size);
u32 sound_bank_load_start(GuestContext& c, u32 id, u32 name);
u32 sound_bank_load(GuestContext& c, u32 id, u32 name);
u32 sound_bank_get_state(GuestContext& c, u32 id);
u32 sound_bank_is_loading(GuestContext& c, u32 id);
u32 sound_banks_busy(GuestContext& c);
u32 sound_bank_block_size(GuestContext& c);
void sound_bank_load_step(GuestContext& c, u32 bank);
u32 sound_bank_check_header(GuestContext& c, u32 bank);
void sound_bank_relocate(GuestContext& c, u32 bank);
// Whether every table and link of the image lies in the bank's block (before relocation).
bool sound_bank_image_fits(u32 image);

// ---- Instance creation ----
u32 sound_instance_create(GuestContext& c, u32 m, u32 request, u32 audible, u32 release);
inline u32 sound_manager_create_instance(GuestContext& c, u32 m, u32 request, u32 audible,
                                         u32 release) {
  return sound_instance_create(c, m, request, audible, release);
}
u32 sound_random_percent(GuestContext& c);
f32 sound_event_random_volume(GuestContext& c, u32 m, u32 event);
f32 sound_event_random_pitch(GuestContext& c, u32 m, u32 event);
f32 sound_event_random_angle(GuestContext& c, u32 m, u32 event);
u32 sound_choice_pick(GuestContext& c, u32 m, u32 event, u32 list);
u32 sound_alternate_pick(GuestContext& c, u32 m, u32 event, u32 index);
void sound_instance_load_voice(GuestContext& c, u32 m, u32 inst, u32 event, u32 sample, u32 name);

// ---- Voice control ----
void sound_voice_key_on(GuestContext& c, u32 m, u32 inst);
void sound_voice_on_position(GuestContext& c, u32 m, u32 inst, u32 count, u32 rate);
void sound_voice_set_pitch(GuestContext& c, u32 m, u32 inst, f32 cents);
void sound_voice_set_levels(GuestContext& c, u32 m, u32 inst, f32 left_db, f32 right_db);
void sound_voice_mix_db(GuestContext& c, u32 m, u32 inst, u32 out);
void sound_voice_send_2d(GuestContext& c, u32 m, u32 inst);
void sound_voice_send_pause(GuestContext& c, u32 m, u32 inst);
void sound_voice_send_mute(GuestContext& c, u32 m, u32 inst);
void sound_voice_set_position(GuestContext& c, u32 m, u32 inst, u32 position);
void sound_voice_set_param(GuestContext& c, u32 m, u32 inst, u32 param);
void sound_voice_set_flag13(GuestContext& c, u32 m, u32 inst, u32 value);
void sound_voice_send_block15(GuestContext& c, u32 m, u32 inst, u32 words);
void sound_voice_poll(GuestContext& c, u32 m, u32 inst);
u32 sound_audible_test(GuestContext& c, u32 m, u32 position, u32 event);
u32 sound_repeat_guard(GuestContext& c, u32 m, u32 position, u32 event);
void sound_voice_update_3d(GuestContext& c, u32 m, u32 inst);
void sound_instance_free(GuestContext& c, u32 m, u32 inst);
void sound_instance_stop(GuestContext& c, u32 m, u32 inst);
u32 sound_lookup(GuestContext& c, u32 m, u32 handle, u32 inst_out, u32 group_out);
f32 sound_category_level_db(GuestContext& c, u32 category, u32 side);
u32 sound_category_is_paused(GuestContext& c, u32 category);
u32 sound_category_is_muted(GuestContext& c, u32 category);

// ---- Per-frame instance, group and bank update ----
void sound_banks_step(GuestContext& c, u32 m);
void sound_instances_step(GuestContext& c, u32 m);
void sound_instances_reap(GuestContext& c, u32 m);
void sound_instance_set_idle(GuestContext& c, u32 m, u32 inst, u32 value);
void sound_notify_end(GuestContext& c, u32 m, u32 code, u32 inst);

// ---- Bank wait, bank cut-off and category re-send ----
void sound_banks_wait(GuestContext& c, u32 m);
void sound_bank_stop_instances(GuestContext& c, u32 m, u32 bank);
void sound_category_apply_pause(GuestContext& c, u32 m, u32 category);
void sound_category_apply_volume(GuestContext& c, u32 m, u32 category);

// ---- Sound streams and their voice operations ----
u32 sound_stream_open(GuestContext& c, u32 name, u32 localise);
u32 sound_stream_get_state(GuestContext& c, u32 s);
void sound_stream_set_volume(GuestContext& c, u32 s, f32 db);
void sound_stream_fade(GuestContext& c, u32 s, u32 curve, f32 duration, f32 delay, f32 target);
void sound_stream_key_on(GuestContext& c, u32 s);
void sound_stream_fade_close(GuestContext& c, u32 holder, u32 curve, f32 duration, f32 delay,
                             f32 target);
void sound_stream_set_paused(GuestContext& c, u32 s, u32 paused);
void sound_stream_detach(GuestContext& c, u32 holder);
void sound_stream_close(GuestContext& c, u32 holder);
u32 sound_streams_fade_out(GuestContext& c, u32 all);
void sound_set_streams_blocked(GuestContext& c, u32 value);
void sound_stream_ramp_step(GuestContext& c, u32 m, u32 s, f32 step);
void sound_stream_send_pause(GuestContext& c, u32 m, u32 s);
void sound_stream_send_mute(GuestContext& c, u32 m, u32 s);
void sound_stream_send_level(GuestContext& c, u32 m, u32 s);
void sound_stream_poll(GuestContext& c, u32 m, u32 s);
void sound_stream_free(GuestContext& c, u32 m, u32 s);

// ---- Music channels and the per-frame stream and channel steps ----
inline u32 sound_channel_at(u32 m, u32 n) { return m + SM_CHANNELS + SCH_BYTES * n; }
u32 sound_channel_queue(GuestContext& c, u32 n, u32 object, u32 table);
void sound_channel_advance(GuestContext& c, u32 n);
void sound_channel_play(GuestContext& c, u32 n, u32 table, f32 ms, f32 db);
void sound_channel_play_next(GuestContext& c, u32 n, u32 table);
void sound_channel_set_volume(GuestContext& c, u32 n, f32 ms, f32 db);
void sound_channel_pause(GuestContext& c, u32 n, f32 ms, f32 db);
void sound_channel_resume(GuestContext& c, u32 n, f32 ms, f32 db);
void sound_channel_stop(GuestContext& c, u32 n, f32 ms, f32 db);
// Queues track table `entry` of the object's set (the game's queue-entry step, named apart from
// the guest entry that GUEST_FUNCTION gives sound_channel_queue).
u32 sound_channel_set_entry(GuestContext& c, u32 m, u32 ch, u32 object, u32 entry);
void sound_channel_command_step(GuestContext& c, u32 m, u32 ch);
void sound_channel_open_track(GuestContext& c, u32 m, u32 command, u32 ch);
void sound_streams_step(GuestContext& c, u32 m);
void sound_channels_step(GuestContext& c, u32 m);

// ---- Audio responses and the response sink's operations ----
void sound_iop_on_response(GuestContext& c, u32 record);
u32 sound_find_instance_by_serial(GuestContext& c, u32 serial);
u32 sound_find_stream_by_serial(GuestContext& c, u32 serial);
void sound_stream_set_status(GuestContext& c, u32 stream, u32 status);
void sound_stream_on_status(GuestContext& c, u32 serial, u32 code, u32 second, u32 start,
                            u32 length, u32 marker, f32 level_db);
void sound_sink_voice(GuestContext& c, u32 sink, u32 serial, u32 voice);
void sound_sink_voice_2(GuestContext& c, u32 sink, u32 serial, u32 voice, u32 unused);
void sound_sink_stream_voice(GuestContext& c, u32 sink, u32 serial, u32 voice);
void sound_sink_stream_category_count(GuestContext& c, u32 sink, u32 serial, u32 count);
void sound_sink_stream_category(GuestContext& c, u32 sink, u32 serial, u32 index, u32 key);
void sound_sink_voice_ended(GuestContext& c, u32 sink, u32 serial, u32 value);
void sound_sink_voice_position(GuestContext& c, u32 sink, u32 serial, u32 count, u32 rate);
void sound_sink_voice_rate(GuestContext& c, u32 sink, u32 serial, u32 rate);
void sound_sink_stream_status(GuestContext& c, u32 sink, u32 serial, u32 status, u32 position,
                              u32 rate, u32 length);
void sound_sink_stream_channel_status(GuestContext& c, u32 sink, u32 serial, u32 code,
                                      u32 second, u32 start, u32 length, u32 marker, f32 level_db);

// ---- helpers over the pools ----
inline u32 sound_instance_at(u32 m, u32 i) { return mem_load32(m + SM_INST_TABLE + 4 * i); }
inline u32 sound_group_at(u32 m, u32 i) { return mem_load32(m + SM_GROUP_TABLE + 4 * i); }
inline u32 sound_stream_at(u32 m, u32 i) { return mem_load32(m + SM_STREAM_TABLE + 4 * i); }
inline u32 sound_bank_at(u32 m, u32 i) { return m + SM_BANKS + SBK_BYTES * i; }
inline void sound_set_bits8(u32 a, u8 bits, bool on) {
  const u8 v = mem_load8(a);
  mem_store8(a, on ? u8(v | bits) : u8(v & ~bits));
}

}  // namespace guest
