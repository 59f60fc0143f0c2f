// The scene records that configure an existing list-1 member: the keys of its five tracks and
// their modes, walks and turns, animations, the start pose the seek restores, and one-off
// changes to its object and model (animation resource, named part, switches, component flags,
// palette), a sound at the object and a message to it.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"

namespace guest {

namespace {

// Nearly all handlers below work alike: they take the record from the slot, find the member by the
// id at this offset, and do nothing if there is none. Track loaders bind the member's tracks to
// keys inside the record and set a mode in its flags, which seq_l1_update then plays frame by
// frame. The one-off handlers mostly ask for a live member as well, and often for a model, before
// they touch the object.
constexpr u32 L1R_ID = 4;
// Track records.
constexpr u32 L1R_POS_NAME = 8, L1R_POS_KIND = 24, L1R_POS_COUNT = 28, L1R_POS_KEYS = 32;
// The keys are read where they lie in the record, so the record must stay in memory as long as the
// track plays.
constexpr u32 L1R_KIND = 8, L1R_COUNT = 12, L1R_KEYS = 16;  // rotation, component, scalar
constexpr u32 L1R_WALK_ANIM = 8, L1R_WALK_FLAG = 12, L1R_WALK_SPEED = 16, L1R_WALK_WORD = 20;
constexpr u32 L1R_WALK_COUNT = 24, L1R_WALK_KEYS = 28;
constexpr u32 L1R_TURN_COUNT = 8, L1R_TURN_KEYS = 12;
// The count and the keys follow the kind at 20 and 24, as l1r_vec_track expects.
constexpr u32 L1R_TGT_FADE_IN = 8, L1R_TGT_FADE_OUT = 12, L1R_TGT_KIND = 16;
// The speed sits between the words here but goes last in the mover call, so the record's order is
// not the argument order.
constexpr u32 L1R_ANIM = 8, L1R_ANIM_WORD1 = 12, L1R_ANIM_SPEED = 16, L1R_ANIM_WORD2 = 20;
constexpr u32 L1R_ANIM_WORD3 = 24, L1R_ANIM_END_TRACKS = 28, L1R_ANIM_FLAG = 32;
// The rotation takes four words, bytes 20 to 35, which puts the animation at 36.
constexpr u32 L1R_START_POS = 8, L1R_START_ROT = 20, L1R_START_ANIM = 36, L1R_START_WORD1 = 40;
constexpr u32 L1R_START_WORD2 = 44, L1R_START_NAME = 48;
// Property, sound and message records.
constexpr u32 L1R_WORD = 8, L1R_SECOND = 12;
constexpr u32 L1R_MSG_LIST = 8, L1R_MSG_CODE = 12, L1R_MSG_PAYLOAD = 16;
// The last of these is the key by which obj_find_component finds component 2, not an offset.
constexpr u32 L1R_MGR_FLAG = 128, L1R_MO_SLOT_SET_SWITCH = 108, L1R_COMP2_FLAG = 2;
constexpr u32 L1R_PART_TABLE = 0x394c20, L1R_PART_DATA = 20, L1R_PART_BYTES = 24;
constexpr u32 L1R_MSG_NAME = 0x381148, L1R_MSG_BYTES = 44;
constexpr u16 L1R_MSG_KIND = 10;
constexpr u32 L1R_MSG_ANIM = 32, L1R_MSG_POINT = 36, L1R_MSG_BLOCK = 40;
// With its 4 bytes of header the block takes 32 bytes, from 48 to 79 of the 96-byte frame in
// seq_l1_send_message.
constexpr u32 L1R_PAYLOAD_MAX = 28;  // the block's room after its code and length
constexpr u32 L1R_SOUND_BANK = 28, L1R_SOUND_EVENT = 32, L1R_SOUND_POSITIONAL = 36;
constexpr u32 L1R_SOUND_BYTES = 48;

// The member the record at slot +24 names, or 0.
u32 l1r_member(GuestContext& c, u32 slot, u32& r) {
  // The record is handed out even when no member is found, so r is set after the call in either
  // case.
  r = mem_load32(slot + SEQSLOT_RECORD);
  return seq_find_list1(c, slot, s32(mem_load32(r + L1R_ID)));
}
// Accepts 0, so the result of a lookup can be passed in without a test of its own.
bool l1r_live(u32 m) { return m != 0 && (mem_load32(m + SEQL1_FLAGS) & SEQL1F_LIVE) != 0; }
// The live member's model object, or 0.
u32 l1r_model(u32 m) { return l1r_live(m) ? mem_load32(m + SEQL1_MODEL) : 0; }
// Reduces the record's word to 0 or 1: a word of 0x100 gives 1, not its low byte.
u32 l1r_flag(u32 r) { return mem_load32(r + L1R_WORD) != 0 ? 1 : 0; }

void l1r_set_mode(u32 m, u32 shift, u32 mode) {
  // Changes one mode field and leaves the other four tracks' modes as they are.
  mem_store32(m + SEQL1_FLAGS, seq_l1_with_mode(mem_load32(m + SEQL1_FLAGS), shift, mode));
}

// The curve buffer of a kind-6 track, from the scene arena.
void l1r_curve(GuestContext& c, u32 slot, u32 track, u32 kind) {
  // The buffer must come from the arena, so the allocation stands between open and close. It is
  // called for every kind; the callee is given the kind to decide by.
  seq_arena_open(c);
  seq_track_spline_alloc(c, track, s32(kind));
  seq_arena_close(c, slot);
}

// A vector track bound to the keys after its kind and count words (at `kind`), with the curve
// buffer a kind-6 track needs.
void l1r_vec_track(GuestContext& c, u32 slot, u32 track, u32 kind) {
  // The offsets follow from the kind's place: a component record has its kind at 8, so the count
  // is read at 12 and the keys start at 16.
  l1r_curve(c, slot, track, mem_load32(kind));
  seq_track_init_vec(c, track, s32(mem_load32(kind)), kind + 4, kind + 8);
}

// The object put on the track's value at once (position, then rotation), without the pose
// notification; the mode falls back to idle.
void l1r_end_position(GuestContext& c, u32 m, u32 at) {
  // A step of 0 works out the track's current value without moving its time on.
  seq_track_play_vec(c, m + SEQL1_TRACK_A, 0.0f);
  seq_xyz0(at, m + SEQL1_TRACK_A + SEQTRK_OUT);
  seq_l1_place_point(c, at, m, at);
  seq_mover_set_position(c, m + SEQL1_MOTION, at, 0);
  // With the mode idle, the next update no longer writes the track's value over the pose set here.
  l1r_set_mode(m, SEQL1F_MODE_A, SEQL1_MODE_IDLE);
}
void l1r_end_rotation(GuestContext& c, u32 m, u32 at) {
  // Unlike the position, the rotation is copied with all four words.
  seq_track_play_rot(c, m + SEQL1_TRACK_B, 0.0f);
  seq_copy_qword(at, m + SEQL1_TRACK_B + SEQTRK_OUT);
  seq_l1_place_quat(c, at, m, at);
  seq_mover_set_rotation(c, m + SEQL1_MOTION, at, 0);
  l1r_set_mode(m, SEQL1F_MODE_B, SEQL1_MODE_IDLE);
}

// Component 2 of `obj` gets its byte through `setter` (nothing without the component).
void l1r_comp_byte(GuestContext& c, u32 obj, void (*setter)(GuestContext&, u32, u32), u32 value) {
  if (const u32 comp = obj_find_component(c, obj, L1R_COMP2_FLAG))
    setter(c, comp + SEQ_COMP2_RECORD, value);
}

}  // namespace

// ---- tracks, walks, animations and the start pose ----

void seq_l1_load_pos_track(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (m == 0) return;
  // Besides binding the keys, this settles which world item the object belongs to and puts it on
  // the first key at once, so it does not stay at its old place until the next update.
  const u32 track = m + SEQL1_TRACK_A, kind = mem_load32(r + L1R_POS_KIND);
  l1r_curve(c, slot, track, kind);
  s32 item;
  // A parent's item comes first. Without a parent, placement mode 0 looks up the name in the
  // record, and the other modes use the item of the scene's placement.
  if (const u32 parent = mem_load32(slot + SEQSLOT_PARENT))
    item = s32(mem_load32(parent + GOBJ_PROPERTY));
  else if (mem_load32(slot + SEQSLOT_PLACE_MODE) == 0)
    item = world_item_find_by_name(c, r + L1R_POS_NAME);
  else
    item = s32(mem_load32(slot + SEQSLOT_PLACE_ITEM));
  mem_store32(m + SEQL1_ITEM, u32(item));
  seq_track_init_vec(c, track, s32(kind), r + L1R_POS_COUNT, r + L1R_POS_KEYS);
  l1r_set_mode(m, SEQL1F_MODE_A, SEQL1_MODE_TRACK);
  const u32 obj = mem_load32(m + SEQL1_OBJECT);
  // Set before the test for keys, so even an empty track moves the object to the new item.
  obj_vcall<void>(c, obj, GOBJ_SLOT_SET_PROPERTY, item);
  // With no keys there is no first value to read, and the object keeps its position.
  if (mem_load32(r + L1R_POS_COUNT) == 0) return;
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  seq_xyz0(p, r + L1R_POS_KEYS + SEQKEY_VALUE);
  seq_l1_place_point(c, p, m, p);
  // The last argument 1 asks for the pose notification, which the frame-by-frame steps leave out.
  seq_mover_set_position(c, m + SEQL1_MOTION, p, 1);
}
GUEST_FUNCTION(seq_l1_load_pos_track, 0x1dd0a0)

void seq_l1_load_rot_track(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (m == 0) return;
  // No curve buffer is made for rotations, whatever their kind.
  seq_track_init_kind(c, m + SEQL1_TRACK_B, s32(mem_load32(r + L1R_KIND)), r + L1R_COUNT,
                      r + L1R_KEYS);
  l1r_set_mode(m, SEQL1F_MODE_B, SEQL1_MODE_TRACK);
  // As with positions, an empty track sets the mode but leaves the present rotation alone.
  if (mem_load32(r + L1R_COUNT) == 0) return;
  GuestFrame frame(c, 16);
  const u32 q = frame.at(0);
  seq_copy_qword(q, r + L1R_KEYS + SEQKEY_VALUE);
  seq_l1_place_quat(c, q, m, q);
  seq_mover_set_rotation(c, m + SEQL1_MOTION, q, 1);
}
GUEST_FUNCTION(seq_l1_load_rot_track, 0x1dd240)

void seq_l1_load_walk(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (m == 0) return;
  // Both bits are cleared first, so a record can also turn them off. Only bit 0 of each word
  // counts: a word of 2 clears the flag.
  u32 f = mem_load32(m + SEQL1_FLAGS) & ~(SEQL1F_WALK_ANIM | SEQL1F_WALK_FLAG);
  if (mem_load32(r + L1R_WALK_ANIM) & 1) f |= SEQL1F_WALK_ANIM;
  if (mem_load32(r + L1R_WALK_FLAG) & 1) f |= SEQL1F_WALK_FLAG;
  mem_store32(m + SEQL1_FLAGS, f);
  // The float is moved as a plain word, and the position step reads it back as a float.
  mem_store32(m + SEQL1_WEIGHT, mem_load32(r + L1R_WALK_SPEED));
  mem_store32(m + SEQL1_WORD8, mem_load32(r + L1R_WALK_WORD));
  // The keys are goals to walk to, so they are held and not blended, and no curve buffer is
  // needed.
  seq_track_init_vec(c, m + SEQL1_TRACK_A, SEQ_INTERP_HOLD, r + L1R_WALK_COUNT,
                     r + L1R_WALK_KEYS);
  l1r_set_mode(m, SEQL1F_MODE_A, SEQL1_MODE_STEER);
  // A rotation track left running would set the rotation each frame during the walk. A turn record
  // that is to go with the walk must therefore come after it.
  l1r_set_mode(m, SEQL1F_MODE_B, SEQL1_MODE_IDLE);
}
GUEST_FUNCTION(seq_l1_load_walk, 0x1dd320)

void seq_l1_load_turn(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (m == 0) return;
  seq_track_init_kind(c, m + SEQL1_TRACK_B, SEQ_INTERP_HOLD, r + L1R_TURN_COUNT,
                      r + L1R_TURN_KEYS);
  // Only the rotation's mode changes, so a walk or position track already running goes on.
  l1r_set_mode(m, SEQL1F_MODE_B, SEQL1_MODE_STEER);
}
GUEST_FUNCTION(seq_l1_load_turn, 0x1dd420)

void seq_l1_load_target_track(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (m == 0) return;
  l1r_vec_track(c, slot, m + SEQL1_TRACK_C, r + L1R_TGT_KIND);
  l1r_set_mode(m, SEQL1F_MODE_C, SEQL1_MODE_TRACK);
  // The fades are plain float words; l1_target_weight multiplies them by 1000 before it compares
  // them with the track's time.
  mem_store32(m + SEQL1_FADE_IN, mem_load32(r + L1R_TGT_FADE_IN));
  mem_store32(m + SEQL1_FADE_OUT, mem_load32(r + L1R_TGT_FADE_OUT));
}
GUEST_FUNCTION(seq_l1_load_target_track, 0x1dde70)

void seq_l1_load_comp_track(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (m == 0) return;
  // The values reach component 2 of the model's game object in l1_step_model, and are dropped if
  // it has none.
  l1r_vec_track(c, slot, m + SEQL1_TRACK_D, r + L1R_KIND);
  l1r_set_mode(m, SEQL1F_MODE_D, SEQL1_MODE_TRACK);
}
GUEST_FUNCTION(seq_l1_load_comp_track, 0x1de180)

void seq_l1_load_scalar_track(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (m == 0) return;
  l1r_curve(c, slot, m + SEQL1_TRACK_E, mem_load32(r + L1R_KIND));
  // This call takes no kind, so the record's kind goes to the curve call alone.
  seq_track_init(c, m + SEQL1_TRACK_E, r + L1R_COUNT, r + L1R_KEYS);  // the kind stays
  l1r_set_mode(m, SEQL1F_MODE_E, SEQL1_MODE_TRACK);
}
GUEST_FUNCTION(seq_l1_load_scalar_track, 0x1de270)

void seq_l1_play_anim(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (m == 0) return;
  // Being live matters for the animation alone; the tracks below are ended for a member that is
  // not live too.
  if (l1r_live(m))
    seq_mover_stop(c, m + SEQL1_MOTION, mem_load32(r + L1R_ANIM), mem_load32(r + L1R_ANIM_WORD1),
                   mem_load32(r + L1R_ANIM_WORD2), mem_load32(r + L1R_ANIM_WORD3),
                   mem_load32(r + L1R_ANIM_FLAG) != 0 ? 1 : 0, mem_loadf(r + L1R_ANIM_SPEED));
  // A zero here lets the tracks run on beneath the new animation.
  if (mem_load32(r + L1R_ANIM_END_TRACKS) == 0) return;
  GuestFrame frame(c, 16);
  const u32 at = frame.at(0);
  // Only tracks in track mode are ended. A steered walk or turn goes on, since its keys are goals
  // and not poses.
  if (seq_l1_mode(mem_load32(m + SEQL1_FLAGS), SEQL1F_MODE_A) == SEQL1_MODE_TRACK)
    l1r_end_position(c, m, at);
  // The flags are read again because ending the position has just written them.
  if (seq_l1_mode(mem_load32(m + SEQL1_FLAGS), SEQL1F_MODE_B) == SEQL1_MODE_TRACK)
    l1r_end_rotation(c, m, at);
}
GUEST_FUNCTION(seq_l1_play_anim, 0x1dd490)

void seq_l1_set_start_pose(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (!l1r_live(m)) return;
  // This mark does two things: seq_l1_seek starts to restore the pose, and with placement mode 1
  // points and rotations are from now on taken relative to it. Keys placed before this record and
  // after it can therefore land differently.
  mem_store8(m + SEQL1_START_POSE, 1);
  seq_xyz0(m + SEQL1_START_POS, r + L1R_START_POS);
  seq_copy_words(m + SEQL1_START_ROT, r + L1R_START_ROT, 16);
  // The item number is kept in 16 bits, as is the animation below.
  mem_store16(m + SEQL1_START_ITEM, u16(world_item_find_by_name(c, r + L1R_START_NAME)));
  mem_store16(m + SEQL1_START_ANIM, u16(mem_load32(r + L1R_START_ANIM)));
  mem_store32(m + SEQL1_START_WORD1, mem_load32(r + L1R_START_WORD1));
  mem_store32(m + SEQL1_START_WORD2, mem_load32(r + L1R_START_WORD2));
}
GUEST_FUNCTION(seq_l1_set_start_pose, 0x1dea30)

// ---- properties, sound and messages ----

void seq_l1_set_anim_res(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  const u32 model = l1r_model(m);
  if (model == 0) return;
  // The record holds an offset from the start of the scene's data, not an address.
  const u32 res = mem_load32(slot + SEQSLOT_SCENE) + mem_load32(r + L1R_WORD);
  // Data without the right magic is left alone, and the model keeps the resource it had.
  if (anim_res_check_magic(c, res) != 1) return;
  // Relocation has to come before the model is given the resource, which is used through its
  // addresses from then on.
  anim_res_relocate(c, res, 0);
  model_obj_set_aux_anim_res(c, model, res);
  mem_store32(m + SEQL1_WORD40, res);
}
GUEST_FUNCTION(seq_l1_set_anim_res, 0x1dd010)

void seq_l1_apply_part(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  const u32 model = l1r_model(m);
  if (model == 0) return;
  GuestFrame frame(c, 32);
  const u32 request = frame.at(0);
  // Six words are cleared, so the fields between the table and the data word are 0 and not
  // leftovers of the frame.
  for (u32 i = 0; i < L1R_PART_BYTES; i += 4) mem_store32(request + i, 0);
  mem_store32(request, L1R_PART_TABLE);
  mem_store32(request + L1R_PART_DATA,
              mem_load32(slot + SEQSLOT_SCENE) + mem_load32(r + L1R_WORD));
  // The request is made as the directory makes a named part's object, and the part's taker takes
  // it as one while it applies it: noted for the call, forgotten as its frame goes.
  res_object_note(request, L1R_PART_TABLE);
  seq_arena_open(c);
  model_obj_apply_named_part(c, model, request);
  seq_arena_close(c, slot);
  // The note must not outlive this function: the frame's address is used again by later calls, and
  // other data there would pass for a part.
  res_object_forget(request);
  // Set whatever the call above did, as its result is not looked at.
  mem_store32(m + SEQL1_FLAGS, mem_load32(m + SEQL1_FLAGS) | SEQL1F_PART);
}
GUEST_FUNCTION(seq_l1_apply_part, 0x1dd670)

void seq_l1_sound(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 bank = mem_load32(r + L1R_WORD), event = mem_load32(r + L1R_SECOND);
  // A record without a bank or an event is silent, and the member is not even looked up.
  if (bank == 0 || event == 0) return;
  u32 unused;
  const u32 m = l1r_member(c, slot, unused);
  if (!l1r_live(m)) return;
  GuestFrame frame(c, L1R_SOUND_BYTES);
  const u32 request = frame.at(0);
  for (u32 i = 0; i < L1R_SOUND_BYTES; i += 4) mem_store32(request + i, 0);
  // The position is copied as it is now, so the request holds the place where the object stood
  // when the record ran.
  seq_copy_qword(request, mem_load32(m + SEQL1_OBJECT) + GOBJ_POSITION);
  mem_store32(request + L1R_SOUND_BANK, bank);
  mem_store32(request + L1R_SOUND_EVENT, event);
  mem_store8(request + L1R_SOUND_POSITIONAL, 1);
  sound_play(c, request);
}
GUEST_FUNCTION(seq_l1_sound, 0x1ddd50)

u32 seq_l1_lookup(GuestContext& c, u32 slot) {
  u32 r;
  // Hands back the member without asking whether it is live, and changes nothing. Three guest
  // addresses share this body.
  return l1r_member(c, slot, r);
}
GUEST_FUNCTION(seq_l1_lookup, 0x1dddf0, 0x1dde00, 0x1de110)

void seq_l1_model_switch(GuestContext& c, u32 slot) {
  u32 r;
  // The lookup in the condition fills r before the flag is read from it.
  if (const u32 model = l1r_model(l1r_member(c, slot, r)))
    mo_vcall(c, model, L1R_MO_SLOT_SET_SWITCH, l1r_flag(r));
}
GUEST_FUNCTION(seq_l1_model_switch, 0x1dde10)

void seq_l1_model_flag_bit2(GuestContext& c, u32 slot) {
  u32 r;
  if (const u32 model = l1r_model(l1r_member(c, slot, r)))
    model_obj_update_flag_bit2(c, model, l1r_flag(r));
}
GUEST_FUNCTION(seq_l1_model_flag_bit2, 0x1ddf80)

void seq_l1_comp_flag68(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  // The component is looked up on the member's object, while seq_l1_model_comp_flag71 goes through
  // the model's game object.
  if (l1r_live(m)) l1r_comp_byte(c, mem_load32(m + SEQL1_OBJECT), rec_comp2_set_b68, l1r_flag(r));
}
GUEST_FUNCTION(seq_l1_comp_flag68, 0x1ddfe0)

void seq_l1_comp_flag69(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (l1r_live(m)) l1r_comp_byte(c, mem_load32(m + SEQL1_OBJECT), rec_comp2_set_b69, l1r_flag(r));
}
GUEST_FUNCTION(seq_l1_comp_flag69, 0x1de3c0)

void seq_l1_comp_flag69_all(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  if (!l1r_live(m)) return;
  // The flag is read once and given to the object and its attachments alike.
  const u32 flag = l1r_flag(r);
  l1r_comp_byte(c, mem_load32(m + SEQL1_OBJECT), rec_comp2_set_b69, flag);
  for (u32 i = 0; i < SEQL1_ATTACH_COUNT; ++i) {
    const u32 e = m + SEQL1_ATTACH + SEQL1_ATTACH_BYTES * i;
    // Only objects made by seq_l1_attach_object are reached. World objects store a handle and not
    // an address in this field, and attached members have records of their own.
    if (mem_load32(e + SEQL1A_STATE) == SEQL1A_OBJECT)
      l1r_comp_byte(c, mem_load32(e + SEQL1A_VALUE), rec_comp2_set_b69, flag);
  }
}
GUEST_FUNCTION(seq_l1_comp_flag69_all, 0x1de050)

void seq_l1_model_comp_flag71(GuestContext& c, u32 slot) {
  u32 r;
  if (const u32 model = l1r_model(l1r_member(c, slot, r)))
    l1r_comp_byte(c, mem_load32(model + SEQ_MODEL_GAME_OBJECT), rec_comp2_set_b71, l1r_flag(r));
}
GUEST_FUNCTION(seq_l1_model_comp_flag71, 0x1de350)

void seq_l1_palette(GuestContext& c, u32 slot) {
  u32 r;
  if (const u32 model = l1r_model(l1r_member(c, slot, r)))
    model_obj_palette_copy(c, model, mem_loadf(r + L1R_WORD), mem_loadf(r + L1R_SECOND), 0.0f);
}
GUEST_FUNCTION(seq_l1_palette, 0x1de120)

void seq_l1_manager_flag(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  // An object made for the scene has 0 in this field and is skipped; the manager is told about
  // objects it already had.
  if (l1r_live(m) && mem_load32(m + SEQL1_FOUND) != 0)
    seq_manager_call(c, L1R_MGR_FLAG, mem_load32(m + SEQL1_OBJECT), l1r_flag(r));
}
GUEST_FUNCTION(seq_l1_manager_flag, 0x1de8a0)

void seq_l1_send_message(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = l1r_member(c, slot, r);
  const u32 model = l1r_model(m);
  if (model == 0) return;
  // The payload block holds 28 bytes: a longer payload is cut to them.
  const u32 size = mem_load16(r + SEQREC_SIZE);
  // The size counts the 16 bytes before the payload. A record of 40 bytes carries 24 and one of 50
  // is cut from 34 to 28. A size of 16 or less gives 0, where a plain subtraction would wrap to a
  // huge number.
  u32 bytes = size > L1R_MSG_PAYLOAD ? size - L1R_MSG_PAYLOAD : 0;
  if (bytes > L1R_PAYLOAD_MAX) bytes = L1R_PAYLOAD_MAX;
  GuestFrame frame(c, 96);
  const u32 msg = frame.at(0), block = frame.at(48);
  const s32 w = model_obj_res_list_entry(c, model, mem_load32(r + L1R_MSG_LIST), 0);
  // The block begins with two halfwords, code and length, and the payload follows at 4. The length
  // is the one after the cut, so it matches what is copied.
  mem_store16(block, u16(mem_load32(r + L1R_MSG_CODE)));
  mem_store16(block + 2, u16(bytes));
  memcpy(c, block + 4, r + L1R_MSG_PAYLOAD, bytes);
  // The message takes bytes 0 to 43 of the frame, so clearing it does not touch the block at 48.
  for (u32 i = 0; i < L1R_MSG_BYTES; i += 4) mem_store32(msg + i, 0);
  mem_store32(msg, L1R_MSG_TABLE);
  mem_store16(msg + 4, L1R_MSG_KIND);
  mem_store16(msg + 6, u16(L1R_MSG_BYTES));
  name_key_init(c, msg, L1R_MSG_NAME);
  mem_store32(msg + L1R_MSG_ANIM, mem_load32(model + MO_CURRENT_ANIM));
  mem_store32(msg + L1R_MSG_POINT, u32(w));
  // Message and block both lie in this function's frame, so a receiver that needs them after the
  // call has to copy them.
  mem_store32(msg + L1R_MSG_BLOCK, block);
  const u32 obj = mem_load32(m + SEQL1_OBJECT);
  obj_vcall<void>(c, obj, GOBJ_SLOT_MESSAGE, msg);
}
GUEST_FUNCTION(seq_l1_send_message, 0x1de910)

// Reached only through a table in guest data: bit 1 of the model's flag byte.
u32 model_obj_get_flag_bit1(GuestContext&, u32 model) {
  // The masked bit is turned into 0 or 1, so callers do not see its place in the byte.
  return (mem_load8(model + MO_FLAGS) & MOF_ANIMATING) != 0 ? 1 : 0;
}
GUEST_FUNCTION(model_obj_get_flag_bit1, 0x1dcff0)

}  // namespace guest
