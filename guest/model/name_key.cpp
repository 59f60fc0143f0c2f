// The name key of event records: a text and its 32-bit name hash at +12 and +8; and the message
// classes' name operation, which answers the text or the default name of the record's code.
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_commands.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/model/model.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"

namespace guest {

namespace {

// The name operation of a message class's table, bound only to a word of the name key's code.
constexpr GuestSlotRef NAMEKEY_NAME_OP =
    guest_slot_in_code(SMSG_SLOT_NAME, NAMEKEY_CODE_FIRST, NAMEKEY_CODE_LAST);

}  // namespace

// No text (a word of 0: a name a record or a script did not find) is a key of no name: the hash
// of the empty text, and no byte read at address 0; its record's name is then the one its code
// gives (name_key_record_name).
void name_key_init(GuestContext& c, u32 record, u32 text) {
  mem_store32(record + NAMEKEY_HASH, text == 0 ? 0 : name_hash(c, text));
  mem_store32(record + NAMEKEY_TEXT, text);
}
GUEST_FUNCTION(name_key_init, 0x2365f0)

u32 name_key_record_name(GuestContext&, u32 record) {
  const u32 text = mem_load32(record + NAMEKEY_TEXT);
  if (text != 0) return text;
  const s16 code = s16(mem_load16(record + EVREC_CODE));
  if (code < 0 || code > 10) return 0;
  return NAMEKEY_DEFAULT_NAMES[code];
}
// Bound on the tables of the message classes the game sends (by code, as their senders build
// them): the dispatch bodies, the large object's named message (code 5) and the other receivers
// ask a message its name through +12.
GUEST_SLOT(name_key_record_name, state_handlers::CRUN_MSG_VTABLE, NAMEKEY_NAME_OP);  // code 1
GUEST_SLOT(name_key_record_name, AEV_TABLE, NAMEKEY_NAME_OP);  // code 2
GUEST_SLOT(name_key_record_name, state_handlers::OMSG3_VTABLE, NAMEKEY_NAME_OP);  // code 3
GUEST_SLOT(name_key_record_name, TASK_MSG_END_VT, NAMEKEY_NAME_OP);  // code 4
GUEST_SLOT(name_key_record_name, TASK_MSG_ANGLE_VT, NAMEKEY_NAME_OP);  // code 4
GUEST_SLOT(name_key_record_name, TASK_MSG_FADE_VT, NAMEKEY_NAME_OP);  // code 5
GUEST_SLOT(name_key_record_name, state_handlers::WALL_MSG_VTABLE, NAMEKEY_NAME_OP);  // code 6
GUEST_SLOT(name_key_record_name, TRIG_EVENT_TABLE, NAMEKEY_NAME_OP);  // code 8
GUEST_SLOT(name_key_record_name, ANIM_MSG_VT, NAMEKEY_NAME_OP);  // code 9
GUEST_SLOT(name_key_record_name, L1R_MSG_TABLE, NAMEKEY_NAME_OP);  // code 10
GUEST_SLOT(name_key_record_name, state_handlers::LUNGE_MSG_VTABLE, NAMEKEY_NAME_OP);  // code 11
GUEST_SLOT(name_key_record_name, LOHIT_TABLE, NAMEKEY_NAME_OP);  // code 14
GUEST_SLOT(name_key_record_name, state_handlers::OMSG15_VTABLE, NAMEKEY_NAME_OP);  // code 15
GUEST_SLOT(name_key_record_name, KHIT_TABLE, NAMEKEY_NAME_OP);  // code 16
GUEST_SLOT(name_key_record_name, MSG_RECORD_TABLE, NAMEKEY_NAME_OP);  // code 18
GUEST_SLOT(name_key_record_name, LODMG_TABLE, NAMEKEY_NAME_OP);  // code 19
GUEST_SLOT(name_key_record_name, ST06_MSG_TABLE, NAMEKEY_NAME_OP);  // code 20
GUEST_SLOT(name_key_record_name, MSG_AMOUNT_TABLE, NAMEKEY_NAME_OP);  // code 21
GUEST_SLOT(name_key_record_name, DREPORT_TABLE, NAMEKEY_NAME_OP);  // code 22
GUEST_SLOT(name_key_record_name, TNOTICE_TABLE, NAMEKEY_NAME_OP);  // code 23
GUEST_SLOT(name_key_record_name, LOATK_TABLE, NAMEKEY_NAME_OP);  // code 28

}  // namespace guest
