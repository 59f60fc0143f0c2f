// Script object types, third group: the animated props ScriptType37 (its own draw item, model
// instance and attachment matrices) and ScriptType36 (a model-carrying object drawn and animated
// through its table), their animation requests, events and natives; the world prop ScriptType35,
// which stands for one placed instance of the loaded world (part matrices, part objects
// `GameObject208` owning its parts' collision bodies, part animation, rigid body and pieces), its
// activation with its world item, update, breaking and natives. Every function is a guest entry
// unless noted.
#pragma once
#include "guest/script_types_3/script_types_3.h"

namespace guest {

// ---- ScriptType37: animated prop with its own model parts (672 bytes) ----
constexpr u32 ST37_LISTENER = 608, ST37_BUSY = 612, ST37_WAITING = 613, ST37_COLOUR = 620,
              ST37_ITEM = 624, ST37_INSTANCE = 628, ST37_ATTACH_COUNT = 632, ST37_ATTACH = 636,
              ST37_WINDOW = 640, ST37_PENDING = 644, ST37_P_ANIM = 648, ST37_P_TRANSITION = 652,
              ST37_P_MODE = 656, ST37_P_RATE = 660, ST37_P_FLAG = 664, ST37_P_WORD = 668,
              ST37_BYTES = 672;
constexpr u32 ST37_VTABLE = 0x394700, ST37_CLASS = 0x36f4a0, ST37_CLASS_NAME = 0x36f4e0,
              ST37_LISTENER_BASE_VT = 0x393708, ST37_LISTENER_VT = 0x39477c,
              ST37_INVOKERS = 0x3946e0, ST37_MEMBERS = 0x35c7b0;
// The animation event message: its table, name text and the jump table of event codes 0-7.
constexpr u32 ST37_EVENT_VT = 0x3946f0, ST37_EVENT_TEXT = 0x36f4a8, ST37_EVENT_JUMPS = 0x36f4c0,
              ST37_EVENT_CODES = 8;
constexpr u32 ST37_FN_BONE = 0x36f5e8;
constexpr u32 ST37_METHOD_NAMES[13] = {0x36f4f0, 0x36f500, 0x36f510, 0x36f520, 0x36f530,
                                       0x36f540, 0x36f550, 0x36f560, 0x36f578, 0x36f580,
                                       0x36f5a0, 0x36f5b0, 0x36f5d0};

// ---- ScriptType36: animated prop over a model-carrying object (656 bytes) ----
constexpr u32 ST36_BUSY = 608, ST36_WAITING = 609, ST36_MODEL = 612, ST36_ITEM = 616,
              ST36_WINDOW = 620, ST36_PENDING = 624, ST36_P_ANIM = 628, ST36_P_TRANSITION = 632,
              ST36_P_MODE = 636, ST36_P_RATE = 640, ST36_P_FLAG = 644, ST36_P_WORD = 648,
              ST36_BYTES = 656;
constexpr u32 ST36_VTABLE = 0x3947a0, ST36_CLASS = 0x36f5f8, ST36_CLASS_NAME = 0x36f610,
              ST36_INVOKERS = 0x394790, ST36_MEMBERS = 0x35c880;
constexpr u32 ST36_FN_BONE = 0x36f600;
constexpr u32 ST36_METHOD_NAMES[13] = {0x36f620, 0x36f630, 0x36f640, 0x36f650, 0x36f660,
                                       0x36f670, 0x36f680, 0x36f690, 0x36f6a8, 0x36f6b0,
                                       0x36f6d0, 0x36f6e0, 0x36f700};
// The model-carrying object's operations that ScriptType36 calls (initialise is MO_SLOT_INIT of
// guest/model/model.h, the owner is set by mo_attach).
constexpr u32 ST36_MO_ADVANCE = 20, ST36_MO_POSE = 24, ST36_MO_DRAW = 28, ST36_MO_WORLD_BOX = 60;

// Shared by the animated props: key-table keys, the attachment entry and the event descriptor.
constexpr s32 PROP_KEY_ANIM = 1, PROP_KEY_MODEL = 0, PROP_KEY_SKIN = 2, PROP_KEY_EXTRA = 3,
              PROP_KEY_DRAW = 2000;
constexpr u32 PROP_ATTACH_BONE = 8, PROP_ATTACH_MATRIX = 48, PROP_ATTACH_MESH = 116;
constexpr u32 PROP_OP_INIT_HOOK = 56, PROP_OP_MESSAGE = 32, PROP_OP_EFFECT_LINK = 28;
constexpr u32 PEVT_CODE = 40, PEVT_A = 32, PEVT_B = 36, PEVT_BONE = 44, PEVT_VECTOR = 48,
              PEVT_WORD64 = 64, PEVT_WORD68 = 68, PEVT_WORD72 = 72, PEVT_BYTES = 80;
constexpr u32 PEVT_KIND = 2, PEVT_SOUND = 7, PEVT_DESCRIPTOR = 5, PEVT_END = 3;
constexpr u16 PDESC_SCRIPT = 2, PDESC_EFFECT = 5, PDESC_EFFECT_LINKED = 6;
constexpr u32 PDESC_EFFECT_TYPE = 4;

// ---- ScriptType35: the world prop (720 bytes) ----
constexpr u32 ST35_INSTANCE = 608, ST35_BUSY = 612, ST35_WAITING = 613, ST35_PLAYER = 620,
              ST35_ELEMENT = 624, ST35_PHYSICS = 628, ST35_COLL_FLAG = 632, ST35_PIECES = 636,
              ST35_PIECES_HEAD = 640, ST35_PIECES_TAIL = 644, ST35_BROKEN = 648,
              ST35_POSE_FRAME = 652, ST35_POSE_SEGMENT = 656, ST35_PART_OBJECTS_FLAG = 660,
              ST35_PART_COUNT = 664, ST35_LOCALS = 668, ST35_DRAWS = 672, ST35_PARTS = 676,
              ST35_NEXT = 680, ST35_ACTIVE = 684, ST35_SHOWN = 685, ST35_UPDATED = 686,
              ST35_REQUEST = 688, ST35_BYTES = 720;
constexpr u32 ST35_VTABLE = 0x394990, ST35_CLASS = 0x36f988, ST35_CLASS_NAME = 0x36f990,
              ST35_INVOKERS = 0x394978, ST35_MEMBERS = 0x35caf0, ST35_METHOD_COUNT = 19;
constexpr u32 ST35_METHOD_NAMES[19] = {0x36f9a0, 0x36f9b8, 0x36f9c8, 0x36f9d8, 0x36f9f0,
                                       0x36fa00, 0x36fa10, 0x36fa20, 0x36fa38, 0x36fa50,
                                       0x36fa60, 0x36fa80, 0x36faa0, 0x36fab8, 0x36fac8,
                                       0x36fad0, 0x36faf0, 0x36fb00, 0x36fb20};
constexpr u32 ST35_FLAGS_PLAIN = 8, ST35_FLAGS_MARKED = 0x40008;
constexpr s32 ST35_COLL_BOX = 1, ST35_COLL_MESH = 2;
constexpr f32 ST35_BOX_LIMIT = 1000000.0f, ST35_FADE_TIME = 1.75f;
constexpr u32 ST35_PLAY_NOTICE = 9, ST35_NOTICE_WORD = 32;
constexpr u32 ST35_OP_INIT_HOOK = 56;

// A part object: a game object owning the collision body of one part (208 bytes).
constexpr u32 GO208_BODY = 192, GO208_OWNER = 196, GO208_BYTES = 208;
constexpr u32 GO208_VTABLE = 0x394940, GO208_CLASS = 0x36fb38;

// World records a prop reads: the 160-byte placed instance, the 24-byte model and its 112-byte
// part entries, 36-byte animation segments.
constexpr u32 WINST_PLACE = 0, WINST_MIN = 64, WINST_MAX = 80, WINST_NAME = 96,
              WINST_ANIM_SOURCE = 128, WINST_MODEL_INDEX = 132, WINST_ITEM = 136,
              WINST_PART_SET = 140, WINST_MODEL = 144;
constexpr u32 WPARTSET_BREAK_ANIM = 12;
constexpr u32 WMODEL_SEGMENTS = 4, WMODEL_PARTS = 8, WMODEL_SEGMENT_TABLE = 12,
              WMODEL_PART_TABLE = 16, WMODEL_ANIM = 20;
constexpr u32 WPARTTAB_ENTRIES = 8, WPARTTAB_BYTES = 12, PSEG_BYTES = 36;
constexpr u32 MPART_MATRIX = 0, MPART_MIN = 64, MPART_MAX = 80, MPART_MESH = 96,
              MPART_ATTACH = 108, MPART_BYTES = 112;

// ScriptType37 and ScriptType36: objects, animation and natives.
u32 st37_ctor(GuestContext& c, u32 object);
void st37_init(GuestContext& c, u32 object, s32 key1, s32 key2, s32 kind);
void st37_reset(GuestContext& c, u32 object);
void st37_enable(GuestContext& c, u32 object);
void st37_apply_definition(GuestContext& c, u32 object, u32 entry);
void st37_set_tint(GuestContext& c, u32 object, f32 a, f32 b, f32 cc);
void st37_set_colour(GuestContext& c, u32 object, s32 colour);
void st37_draw(GuestContext& c, u32 object, u32 render_type, u32 flags);
void st37_break(GuestContext& c, u32 object);
// The world box of ScriptType37's model under its matrix (the enable's and the update's); without
// an instance (the heap had no room for it) the point where the matrix places the prop.
void st37_model_box(GuestContext& c, u32 object, u32 out_min, u32 out_max);
u32 st36_ctor(GuestContext& c, u32 object);
void st36_reset(GuestContext& c, u32 object);
void st36_enable(GuestContext& c, u32 object);
void st36_apply_definition(GuestContext& c, u32 object, u32 entry);
void st36_draw(GuestContext& c, u32 object, u32 render_type, u32 flags);

void st37_play_anim(GuestContext& c, u32 object, s32 anim, s32 transition, s8 mode, u8 flag,
                    s32 word, f32 rate);
void st37_on_anim_event(GuestContext& c, u32 object, u32 a, u32 b, s32 code, u32 cc, u32 d,
                        u32 vector, u32 e);
u32 st37_handle_message(GuestContext& c, u32 object, u32 message);
void st37_update(GuestContext& c, u32 object, f32 dt);
void st37_update_pose(GuestContext& c, u32 object);
u32 st37_on_event_descriptor(GuestContext& c, u32 object, u32 message);
void vslot60_forward(GuestContext& c, u32 object);
void vslot64_forward(GuestContext& c, u32 object);
void st37_listener_thunk(GuestContext& c, u32 listener, u32 a, u32 b, s32 code, u32 cc, u32 d,
                         u32 vector, u32 e);
void st36_play_anim(GuestContext& c, u32 object, s32 anim, s32 transition, s8 mode, u8 flag,
                    s32 word, f32 rate);
u32 st36_handle_message(GuestContext& c, u32 object, u32 message);
u32 st36_on_event_descriptor(GuestContext& c, u32 object, u32 descriptor, u32 bone, u32 word);
void st36_update(GuestContext& c, u32 object, f32 dt);
void st36_update_pose(GuestContext& c, u32 object);

void st37_native_init(GuestContext& c, u32 object);
void st37_native_play_anim(GuestContext& c, u32 object);
void st37_native_wait_anim(GuestContext& c, u32 object);
void st37_native_anim_busy(GuestContext& c, u32 object);
void st37_bind_natives(GuestContext& c);
void st36_native_init(GuestContext& c, u32 object);
void st36_native_play_anim(GuestContext& c, u32 object);
void st36_native_wait_anim(GuestContext& c, u32 object);
void st36_native_anim_busy(GuestContext& c, u32 object);
void st36_bind_natives(GuestContext& c);

// ScriptType35: object and binding.
u32 st35_ctor(GuestContext& c, u32 object);
void st35_bind_by_name(GuestContext& c, u32 object, u32 name, s32 kind, s32 physics, u8 parts,
                       u8 marked);
void st35_bind(GuestContext& c, u32 object, s32 hash, s32 kind, s32 physics, u8 parts, u8 marked);
void st35_reset(GuestContext& c, u32 object);
void st35_teardown(GuestContext& c, u32 object);
s32 st35_part_count(GuestContext& c, u32 object);
u32 go208_ctor(GuestContext& c, u32 part);
// Plain helpers: part k's local matrix L_k into `out` (the identity for a part the object keeps
// no matrix of: past its part count, or a reset prop's); part k's world matrix L_k x E_k x M;
// part k's entry of the model, 0 while the world does not hold the prop's part entries.
void st35_part_local(GuestContext& c, u32 object, u32 k, u32 out);
void st35_part_world(GuestContext& c, u32 object, u32 k, u32 out);
u32 st35_part_entry(GuestContext& c, u32 object, u32 k);
// The world's model record an instance names (0 when its index names none of the world's), and
// the entries of its part table when the table and `n` entries lie in what the world holds (its
// resident image or a streamed block in its slot), else 0.
u32 st35_model(GuestContext& c, u32 instance);
u32 st35_model_entries(u32 model, u32 n);

// ScriptType35: activation and collision.
void st35_enable(GuestContext& c, u32 object);
void st35_disable(GuestContext& c, u32 object);
void st35_activate(GuestContext& c, u32 object);
void st35_make_collision(GuestContext& c, u32 object);
void st35_deactivate(GuestContext& c, u32 object);
void st35_release_collision(GuestContext& c, u32 object);
void st35_matrix_changed(GuestContext& c, u32 object, u32 matrix);
void st35_set_world_item(GuestContext& c, u32 object, s32 item);
void st35_set_bounds(GuestContext& c, u32 object, u32 a, u32 b);
void st35_pose_segment_end(GuestContext& c, u32 object, s32 segment);
void st35_pose_segment_start(GuestContext& c, u32 object, s32 segment);

// ScriptType35: update, physics and breaking. Its rigid-body step, contact and blast routines are
// ScriptType34's bodies at their own entries.
void st35_play(GuestContext& c, u32 object, u32 segment, s32, u8, u8 loop, s32, f32);
u32 st35_handle_message(GuestContext& c, u32 object, u32 message);
void st35_draw(GuestContext& c, u32 object, u32 a, u32 b);
void st35_update(GuestContext& c, u32 object, f32 dt);
void st35_collide(GuestContext& c, u32 object);
void st35_clear_updated(GuestContext& c, u32 object);
s32 st35_take_pieces(GuestContext& c, u32 object, u32 wanted);
void st35_area_damage(GuestContext& c, u32 object, u32 area);
void st35_shatter(GuestContext& c, u32 object, u32 instance);
void st35_apply_blast(GuestContext& c, u32 object, u32 area);
void st35_break(GuestContext& c, u32 object, u32 direction, f32 amount);

// ScriptType35: natives and binder.
void st35_native_bind(GuestContext& c, u32 object);
void st35_native_play(GuestContext& c, u32 object);
void st35_native_stop(GuestContext& c, u32 object);
void st35_native_pose_end(GuestContext& c, u32 object);
void st35_native_pose_start(GuestContext& c, u32 object);
void st35_native_restart(GuestContext& c, u32 object);
void st35_native_attachments_on(GuestContext& c, u32 object);
void st35_native_attachments_off(GuestContext& c, u32 object);
void st35_native_collision_off(GuestContext& c, u32 object);
void st35_bind_natives(GuestContext& c);

}  // namespace guest
