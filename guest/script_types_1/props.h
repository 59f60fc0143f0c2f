// The animated prop set and its prop object: scenery objects placed by scripts by prop kind,
// addressed by small handles; all props of a kind draw one shared model instance owned by a
// model slot that plays the kind's short playlist. Record layouts are field offsets; every
// function is also a guest entry.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- the prop set's statics ----
constexpr u32 PROP_SLOT_COUNT = 0x39983c, PROP_NEXT_HANDLE = 0x399840, PROP_SLOTS = 0x3abb00,
              PROP_HANDLES = 0x3abd40;
constexpr u32 PROP_MAX_SLOTS = 16, PROP_MAX_HANDLES = 200;
// Game data: the object's name format and the jump table of the kinds' playlists (kinds 3..23).
constexpr u32 PROP_NAME_FORMAT = 0x36dd20, PROP_PLAYLIST_TABLE = 0x36dd30;
constexpr s32 PROP_PLAYLIST_FIRST_KIND = 3, PROP_PLAYLIST_KINDS = 21;
// Keyed table 3, first key 19: a kind's definition.
constexpr u32 PROP_KEYTABLE_SLOT = 3;
constexpr s32 PROP_KEYTABLE_KEY = 19;
// The animation event that moves a slot to its next playlist entry.
constexpr u32 PROP_EVENT_FLAG = 1, PROP_EVENT_CODE = 3;

// ---- PropHandleEntry (12 bytes) ----
constexpr u32 PHE_HANDLE = 0, PHE_KIND = 4, PHE_OBJECT = 8, PHE_BYTES = 12;

// ---- PropModelSlot (36 bytes): also its instance's animation listener ----
constexpr u32 PMS_CLASS = 0, PMS_KIND = 4, PMS_DEF = 8, PMS_INSTANCE = 12, PMS_PLAYLIST = 16,
              PMS_INDEX = 24, PMS_LENGTH = 28, PMS_RESTART = 32, PMS_BYTES = 36;
constexpr u32 PMS_VTABLE = 0x3936f0, PMS_BASE_VTABLE = 0x393708;

// ---- PropObject (288 bytes) ----
constexpr u32 PROP_DEF = 208, PROP_VOLUME = 212, PROP_TINTED = 240, PROP_RES_ANIM = 244,
              PROP_RES_DRAW = 248, PROP_RES_KEY2 = 252, PROP_DRAW_OBJECT = 256,
              PROP_PARAMS = 260, PROP_PARAM_WORD = 264, PROP_RECORD_COUNT = 276,
              PROP_RECORDS = 280, PROP_BYTES = 288;
constexpr u32 PROP_VTABLE = 0x393720, PROP_CLASS = 0x36dd88, PROP_LOG_NO_DEF = 0x36dd90;
// Operations of the object's table the set calls.
constexpr u32 PROP_SLOT_TAKE_ID = 36, PROP_SLOT_SET_LINK = 44, PROP_SLOT_ENABLE = 60,
              PROP_SLOT_DISABLE = 64, PROP_SLOT_IS_ENABLED = 68, PROP_SLOT_LOAD_DEF = 72;
// The definition's resource keys, and the word of a resource that holds its data.
constexpr s32 PROP_DEF_KEY_DRAW = 0, PROP_DEF_KEY_ANIM = 1, PROP_DEF_KEY_2 = 2;
constexpr u32 PROP_RES_DATA = 20;
// Game data copied into a fresh collision volume (+84 .. +92).
constexpr u32 PROP_VOLUME_WORDS = 0x35c070;

// ---- the kind's draw data block (shared, prepared in place once) ----
constexpr u32 PROPDB_PREPARED = 6, PROPDB_COUNT_A = 8, PROPDB_COUNT_B = 10,
              PROPDB_RECORD_COUNT = 92, PROPDB_RECORDS = 96, PROPDB_SECTION_COUNT = 100,
              PROPDB_SECTIONS = 104, PROPDB_EXTRA = 108, PROPDB_HEADER_BYTES = 112;
// Draw record (16 bytes) and its entries (40 bytes).
constexpr u32 PROPDR_ENTRY_COUNT = 8, PROPDR_ENTRIES = 12, PROPDR_BYTES = 16;
constexpr u32 PROPDE_RECORD = 0, PROPDE_PARAMS = 4, PROPDE_TYPE = 14, PROPDE_CALLBACK_A = 16,
              PROPDE_TYPE_B = 20, PROPDE_CALLBACK_B = 24, PROPDE_BYTES = 40;
constexpr u16 PROPDE_TYPE_MODEL = 0x2020;
constexpr u32 PROPDE_TYPE_B_VALUE = 0x2010;
// Section record (32 bytes) and its items (16 bytes).
constexpr u32 PROPDS_ITEM_COUNT = 6, PROPDS_ITEMS = 16, PROPDS_BYTES = 32;
constexpr u32 PROPDS_OFFSETS[4] = {12, 16, 20, 24};
constexpr u32 PROPDI_OFFSET = 12, PROPDI_BYTES = 16;

// ---- the prop set ----
void prop_startup(GuestContext& c);
s32 prop_create(GuestContext& c, s32 kind);
void prop_place(GuestContext& c, s32 variant, s32 handle, u32 position, u32 angles);
void prop_set_link_value(GuestContext& c, s32 handle, u32 value);
void prop_set_enabled(GuestContext& c, s32 handle, u8 flag);
void propmodel_update(GuestContext& c, f32 seconds);
void propmodel_begin(GuestContext& c, u32 slot);
void propmodel_add_anim(GuestContext& c, u32 slot, s32 anim);
void propmodel_on_anim_event(GuestContext& c, u32 slot, u32 unused, u32 flags, u32 code);
u32 propmodel_slot_ctor(GuestContext& c, u32 slot);

// ---- the prop object ----
u32 prop_ctor(GuestContext& c, u32 object);
void prop_load_def(GuestContext& c, u32 object, u32 unused, s32 key1, s32 key2);
void prop_bind_def(GuestContext& c, u32 object, u32 def);
void prop_bind_draw_data(GuestContext& c, u32 object, u32 block, u32 count_out, u32 records_out);
void prop_set_instance(GuestContext& c, u32 object, u32 instance);
void prop_enable(GuestContext& c, u32 object);
void prop_disable(GuestContext& c, u32 object);
void prop_release_parts(GuestContext& c, u32 object);
void prop_reset_matrix(GuestContext& c, u32 object);
void prop_draw(GuestContext& c, u32 object, u32 render_type, u32 flags);
// The object's answer to its is-enabled operation.
bool prop_is_enabled(GuestContext& c, u32 object);
// A draw data block whose records, entries and sections all lie in the bytes it came with (its
// pack resource's, else its memory region's), and whose entries of a type other than the model's
// carry a material word the registry may read (a block that fails is neither prepared nor bound:
// it draws nothing). Binding then leaves out each of the object's entries whose VIF1 data the
// frame's draw would send from outside those bytes (one "[prop]" line).
bool prop_draw_block_ok(GuestContext& c, u32 block);

}  // namespace guest
