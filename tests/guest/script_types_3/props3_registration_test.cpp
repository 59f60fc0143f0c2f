/*
 * Drives the guest entry points of the ScriptType37, ScriptType36 and ScriptType35 props by
 * address and checks an effect of each call. The work is a table of run and check pairs over a few
 * planted objects (P37, P36, P35, P35B) that live through the whole table, so a row starts from
 * the state that earlier rows left. Calls through operation tables show in the fixture's ops and
 * sent records, other results in guest memory or in v0. A shorter loop covers a forwarder reached
 * from eight addresses, and a second test runs the binders with no script image.
 */
#include <functional>
#include <string>

#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "tests/guest/script_types_3/prop_types_fixture.h"

namespace props_test {
namespace props3_registration_test {

// Scratch areas of this test. The physics rows divide OUT3 further: vectors at +0x100 and +0x110,
// a result matrix at +0x200, a point at +0x300 and a placement matrix at +0x400. That last matrix
// ends at 0x770440, so new offsets fit as long as they stay below BINDING at 0x771000.
constexpr u32 VALUES = 0x76d000, MOBJ = 0x76e000, MOBJ_VT = 0x76e800, DESC = 0x76f000,
              OUT3 = 0x770000, BINDING = 0x771000, MEMBER = 0x771100, AREA = 0x772000;

using Props3Registration = Props3Test;

// Every entry is reached through ps2_call, each with arguments that show its own effect.
TEST_F(Props3Registration, EveryEntryIsReachedThroughPs2Call) {
  // The pools come first because rows further down check for a collision body or take a rigid body
  // from a pool themselves.
  stb1_body_pool_init(ctx);
  task_pool();
  definition();
  put_u8(DEF + SDEF_HAS_BOX, 0);
  model(DRAW_RES, 2);
  // A bone of -1 puts both attachments on no bone. The 0x18e540 row relies on this when it expects
  // entry 0 to hold its part's local matrix.
  for (u32 k = 0; k < 2; ++k) put_u32(DRAW_RES + 0x400 + 0x100 * k + PROP_ATTACH_BONE, 0xffffffff);
  anim_resource(10, 10, 0);
  // The draw key's value carries the model resource in its word at +20. The initialisation rows
  // for P37 and P36 follow this link and expect DRAW_RES in the draw item they made.
  put_u32(VALUES + 20, DRAW_RES);
  keyed(7, 42, {{u32(PROP_KEY_DRAW), VALUES}, {u32(PROP_KEY_ANIM), VALUES + 0x40}});
  // Both instances name item 0. The crate's two parts give the counts of 2 expected by the
  // 0x1969a0 and 0x1961b0 rows, and its two segments end at 1000 and 2000 ms, the pose frames that
  // the 0x195790 and 0x195700 rows look for.
  world({{"crate", 0, 2, 2, {5, 5}, false}, {"barrel", 0, 2, 0, {}, false}});
  // Item 0 is the one marked present. Rows that move P35 to another item have to bring it back
  // before they depend on this mark.
  present(0, 1);
  // A stand-alone model object whose 32 operations all lead to the recording functions, so that
  // the ScriptType36 rows can count draw, advance and pose calls with ops_at instead of needing a
  // real model.
  put_u32(MOBJ, MOBJ_VT);
  put_u32(MOBJ + MO_DRAW_OBJECT, 1);
  for (u32 s = 0; s < 32; ++s) put_u32(MOBJ_VT + 4 * s, FN_OPS + 4 * s);
  // The event jump table has to be planted as well. Its eight slots lead to five code addresses:
  // slots 0 and 6, 1 and 7, and 3 and 5 share a target, while 2 and 4 have their own.
  put_words(ST37_EVENT_JUMPS, {0x18e0a0, 0x18e0b0, 0x18e0c0, 0x18e0d0, 0x18e0e0, 0x18e0d0,
                               0x18e0a0, 0x18e0b0});
  put_u16(DESC, 9);  // an action that does nothing
  // The row functions capture these by reference. v0 passes a result from a row's run to its
  // check, and body also carries a rigid body from one row to later ones, so both must outlive the
  // table.
  u32 v0 = 0, body = 0;
  auto waiting = [this](u32 o, u32 f) { return get_u8(o + f); };
  // Read afresh at each use: P35 is not constructed yet here, and the player pointer is filled
  // only when the prop is bound.
  auto player = [this] { return get_u32(P35 + ST35_PLAYER); };
  // Builds an event message with the event code in word 2 and the address of the do-nothing action
  // in word 8.
  auto ev = [this](u32 code) { return message(u16(PEVT_KIND), {0, 0, code, 0, 0, 0, 0, 0, DESC}); };
  // Plants what a binder reads, calls it and tells whether the heap's free count fell by exactly
  // 16 bytes per member: 208 for the 13 members of ScriptType37 and ScriptType36, 304 for the 19
  // of ScriptType35.
  auto binder = [this](u32 address, u32 members, const u32* names, u32 count, u32 class_name) {
    for (u32 i = 0; i < count; ++i) {
      put_string(names[i], "m" + std::to_string(i));
      // A member record takes 16 bytes, with its function in the word at +8. The 0x197800 row
      // plants the same form at MEMBER and finds the function again at BINDING + 12.
      put_words(members + 16 * i, {0, 0xffffffff, 0x196c60});
    }
    put_string(class_name, "Prop");
    const u32 free_before = get_u32(script_test::HEAP_FREE_WORD);
    call<void>(address);
    return free_before - get_u32(script_test::HEAP_FREE_WORD) == 16 * count;
  };
  // The address here only labels a failure. The run function repeats it in its own call, so the
  // two must be changed together.
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // Row order matters. Constructors come before the rows that use their object, and several rows
  // set up or undo state for the next. A row that is moved, removed or inserted can change what
  // later checks see.
  const std::vector<Entry> entries = {
      // ScriptType37
      {0x18da10, [&] { v0 = call<u32>(0x18da10, P37); },
       [&] { return v0 == P37 && get_u32(P37 + GOBJ_DESCRIPTOR) == ST37_CLASS &&
                    get_u32(P37 + ST37_LISTENER) == ST37_LISTENER_VT; }},
      {0x18dc20, [&] { call<void>(0x18dc20, P37, ENTRY); },
       [&] {
         // The instance must point back at the listener part inside P37, not at P37 itself. The
         // 0x18f1c0 row enters through that inner address.
         const u32 inst = get_u32(P37 + ST37_INSTANCE);
         return get_u32(get_u32(P37 + ST37_ITEM) + DITEM_RESOURCE) == DRAW_RES &&
                get_u32(P37 + ST37_ATTACH_COUNT) == 2 && get_u32(P37 + ST37_ATTACH) % 16 == 0 &&
                inst != 0 && get_u32(inst + MINST_LISTENER) == P37 + ST37_LISTENER;
       }},
      {0x18da90, [&] { call<void>(0x18da90, P37, 7u, 42u, 1u); },
       [&] { return get_f32(P37 + STB1_BOX_CENTRE + 8) == 2.0f && get_u32(P37 + STB1_COLL_KIND) == 1; }},
      {0x18daf0, [&] { call<void>(0x18daf0, P37); },
       [&] { return get_u32(P37 + ST37_INSTANCE) == 0 && get_u32(P37 + ST37_ITEM) != 0; }},
      {0x18db30, [&] {
         // The row before left P37 without an instance, so one is planted by hand. The collision
         // kind starts at 2 because the check expects the call to change it to 1 and to supply a
         // body.
         put_u32(INST + MINST_RESOURCE, ANIM_RES);
         put_u32(P37 + ST37_INSTANCE, INST);
         put_u32(P37 + STB1_COLL_KIND, 2);
         call<void>(0x18db30, P37);
       },
       [&] { return get_u32(P37 + STB1_COLL_KIND) == 1 && get_u32(P37 + STB1_BODY) != 0; }},
      {0x18dda0, [&] { call<void>(0x18dda0, P37, 0.25f, 0.5f, 0.75f); },
       [&] { return get_f32(get_u32(P37 + ST37_ITEM) + DITEM_PULSE_RATE) == 0.75f; }},
      {0x18e250, [&] { call<void>(0x18e250, P37, 0xffu); },
       [&] { return get_f32(get_u32(P37 + STB1_VOLUME) + 32) == 1.0f; }},
      {0x18e370, [&] { put_u32(P37 + STB1_LIGHT_MASK, 0x33); call<void>(0x18e370, P37, 3u, 0u); },
       [&] { return get_u32(get_u32(P37 + ST37_ITEM) + DITEM_LIGHTS) == 0x33; }},
      {0x18ddd0, [&] { call<void>(0x18ddd0, P37, 0u, 0, 0u, 0u, 5u, 0.5f); },
       [&] { return get_f32(INST + MINST_ANIM_RATE) == 0.5f; }},
      {0x18e020, [&] {
         // The loop empties ops before a row but not sent, so a row that counts messages clears
         // sent itself. The fifth argument, 3, is expected in word 16 of the message.
         sent.clear();
         GuestFrame args(ctx, 16);
         call<void>(0x18e020, P37, 1u, 2u, 0u, 3u, 4u, OUT3, 5u);
       },
       [&] { return sent.size() == 1 && sent[0][16] == 3; }},
      {0x18f1c0, [&] {
         // The same arguments as in the 0x18e020 row, but the call is given the listener's
         // address. The recorded object must still be P37, which shows that the entry steps back
         // from the inner part to the whole object.
         sent.clear();
         GuestFrame args(ctx, 16);
         call<void>(0x18f1c0, P37 + ST37_LISTENER, 1u, 2u, 0u, 3u, 4u, OUT3, 5u);
       },
       [&] { return sent.size() == 1 && ops.back().object == P37; }},
      {0x18e170, [&] { put_u8(P37 + ST37_BUSY, 1); v0 = call<u32>(0x18e170, P37, ev(PEVT_END)); },
       [&] { return v0 == 1 && get_u8(P37 + ST37_BUSY) == 0; }},
      {0x18ef60, [&] { v0 = call<u32>(0x18ef60, P37, ev(PEVT_DESCRIPTOR)); },
       [&] { return v0 == 1 && ops.empty(); }},
      {0x18e460, [&] { call<void>(0x18e460, P37, 0.0f); },
       [&] { return get_u8(P37 + ST37_WINDOW) == 1; }},
      {0x18e540, [&] {
         // The diagonal of 2 and the position of 9 differ from the expected 1 and 0, so an entry
         // that the call leaves alone cannot pass the check.
         put_mat4(get_u32(P37 + ST37_ATTACH), {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {9, 9, 9, 1}}});
         call<void>(0x18e540, P37);
       },
       [&] {  // entry 0 is on no bone: its local matrix (part 0 sits at the origin)
         return get_u8(P37 + ST37_WINDOW) == 0 && get_f32(get_u32(P37 + ST37_ATTACH)) == 1.0f &&
                get_f32(get_u32(P37 + ST37_ATTACH) + 48) == 0.0f;
       }},
      {0x18ef10, [&] { put_u8(P37 + STB1_BREAKABLE, 1); put_u8(P37 + STB1_LISTENING, 1); call<void>(0x18ef10, P37); },
       [&] { return get_u8(P37 + STB1_LISTENING) == 0; }},
      // ScriptType36
      {0x18f1d0, [&] { v0 = call<u32>(0x18f1d0, P36); },
       [&] { return v0 == P36 && get_u32(P36 + GOBJ_DESCRIPTOR) == ST36_CLASS; }},
      {0x18f3f0, [&] { call<void>(0x18f3f0, P36, ENTRY); },
       [&] {  // no keys 0 and 2: no model object, the draw item only
         return get_u32(P36 + ST36_MODEL) == 0 &&
                get_u32(get_u32(P36 + ST36_ITEM) + DITEM_RESOURCE) == DRAW_RES;
       }},
      {0x18f230, [&] { put_u32(P36 + ST36_MODEL, 5); call<void>(0x18f230, P36); },
       [&] { return get_u32(P36 + ST36_MODEL) == 0 && get_u32(P36 + ST36_ITEM) != 0; }},
      {0x18f270, [&] { put_u32(P36 + STB1_COLL_KIND, 1); call<void>(0x18f270, P36); },
       [&] { return get_u32(P36 + STB1_BODY) != 0 && get_u8(P36 + SCRIPTABLE_ENABLED) == 1; }},
      {0x18f910, [&] { put_u32(P36 + ST36_MODEL, MOBJ); call<void>(0x18f910, P36, 3u, 0u); },
       [&] { return ops_at(ST36_MO_DRAW).size() == 1 && ops_at(ST36_MO_DRAW)[0].object == MOBJ; }},
      {0x18f5b0, [&] { put_u8(P36 + ST36_WINDOW, 1); call<void>(0x18f5b0, P36, 2u, 0, 0u, 0u, 0u, 1.0f); },
       [&] { return get_u8(P36 + ST36_PENDING) == 1 && get_u32(P36 + ST36_P_ANIM) == 2; }},
      {0x18f630, [&] { put_u8(P36 + ST36_BUSY, 1); v0 = call<u32>(0x18f630, P36, ev(PEVT_END)); },
       [&] { return v0 == 1 && get_u8(P36 + ST36_BUSY) == 0; }},
      {0x18f720, [&] { v0 = call<u32>(0x18f720, P36, DESC, 0u, 0u); },
       [&] { return v0 == 1 && ops.empty(); }},
      {0x18f970, [&] { put_u8(P36 + ST36_WINDOW, 0); call<void>(0x18f970, P36, 0.0f); },
       [&] { return get_u8(P36 + ST36_WINDOW) == 1 && ops_at(ST36_MO_ADVANCE).size() == 1; }},
      {0x18fa50, [&] { call<void>(0x18fa50, P36); },
       [&] { return get_u8(P36 + ST36_WINDOW) == 0 && ops_at(ST36_MO_POSE).size() == 1; }},
      {0x1902f0, [&] { put_u8(P36 + STB1_BREAKABLE, 1); put_u8(P36 + STB1_LISTENING, 1); call<void>(0x1902f0, P36); },
       [&] { return get_u8(P36 + STB1_LISTENING) == 0; }},
      // animated props' natives
      {0x18e6b0, [&] { native_args({7, 42, 1}); call<void>(0x18e6b0, P37); },
       [&] { return ops_at(PROP_OP_INIT_HOOK).size() == 1 && get_u32(P37 + STB1_DEF) == DEF; }},
      {0x18e710, [&] { put_u8(P37 + ST37_WINDOW, 1); native_args({3, 0, 0, f32_bits(1.0f), 0}); call<void>(0x18e710, P37); },
       [&] { return get_u32(P37 + ST37_P_ANIM) == 3; }},
      {0x18e780, [&] { call<void>(0x18e780, P37); }, [&] { return waiting(P37, ST37_WAITING) == 1; }},
      {0x18e790, [&] { put_u8(P37 + ST37_BUSY, 1); native_args({}); call<void>(0x18e790, P37); },
       [&] { return get_u32(RESULTS) == 1; }},
      {0x18fa90, [&] { native_args({7, 42, 2}); call<void>(0x18fa90, P36); },
       [&] { return ops_at(PROP_OP_INIT_HOOK).size() == 1 && get_u32(P36 + STB1_COLL_KIND) == 2; }},
      {0x18faf0, [&] { put_u8(P36 + ST36_WINDOW, 1); native_args({4, 0, 0, f32_bits(1.0f), 0}); call<void>(0x18faf0, P36); },
       [&] { return get_u32(P36 + ST36_P_ANIM) == 4; }},
      {0x18fb60, [&] { call<void>(0x18fb60, P36); }, [&] { return waiting(P36, ST36_WAITING) == 1; }},
      {0x18fb70, [&] { put_u8(P36 + ST36_BUSY, 0); native_args({}); call<void>(0x18fb70, P36); },
       [&] { return get_u32(RESULTS) == 0; }},
      // ScriptType35: object and binding
      {0x194860, [&] { v0 = call<u32>(0x194860, P35); },
       [&] { return v0 == P35 && get_u32(P35 + GOBJ_DESCRIPTOR) == ST35_CLASS; }},
      {0x1948f0, [&] { put_string(NAME_AT, "crate"); call<void>(0x1948f0, P35, NAME_AT, 1u, 1u, 0u, 0u); },
       [&] { return get_u32(P35 + ST35_INSTANCE) == instance(0) && player() != 0; }},
      {0x194930, [&] { st35_ctor(ctx, P35B); call<void>(0x194930, P35B, name_hash_text(NAME_AT), 1u, 0u, 0u, 0u); },
       [&] { return get_u32(P35B + ST35_INSTANCE) == instance(0) && in_chain(P35B, 0); }},
      {0x1969a0, [&] { v0 = call<u32>(0x1969a0, P35); }, [&] { return v0 == 2; }},
      {0x194bf0, [&] { put_u32(P35B + ST35_POSE_FRAME, 3); call<void>(0x194bf0, P35B); },
       [&] { return s32(get_u32(P35B + ST35_POSE_FRAME)) == -1; }},
      {0x197780, [&] { v0 = call<u32>(0x197780, OUT3); },
       [&] { return v0 == OUT3 && get_u32(OUT3 + GOBJ_DESCRIPTOR) == GO208_CLASS; }},
      // activation and collision
      {0x194c50, [&] { call<void>(0x194c50, P35); },
       [&] { return get_u8(P35 + ST35_ACTIVE) == 1 && get_u8(P35 + SCRIPTABLE_ENABLED) == 1; }},
      {0x195270, [&] { call<void>(0x195270, P35); }, [&] { return get_u32(P35 + STB1_BODY) == 0; }},
      {0x194f10, [&] { call<void>(0x194f10, P35); }, [&] { return get_u32(P35 + STB1_BODY) != 0; }},
      {0x195340, [&] {
         // The crate's bounds run from -1 to 3 in x, so their centre is at 1. The matrix moves it
         // by another 1, which gives the 2 expected in the body.
         body = rigidbody_block_take(ctx, STB1_PHYSICS_POOL);
         put_u32(get_u32(P35 + ST35_ELEMENT) + RBODY_BODY, body);
         put_mat4(OUT3, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
         call<void>(0x195340, P35, OUT3);
       },
       [&] { return get_f32(body + 96) == 2.0f; }},  // the local centre (1, 0, -1) carried
      {0x195520, [&] {
         // Corners at 0 and 2 give a half size of 1 and a centre of 1. The first is read from the
         // prop and the second from its collision body, so both copies are checked.
         put_vec4(OUT3, {0, 0, 0, 1});
         put_vec4(OUT3 + 16, {2, 2, 2, 1});
         call<void>(0x195520, P35, OUT3, OUT3 + 16u);
       },
       [&] { return get_f32(P35 + STB1_BOX_HALF) == 1.0f && get_f32(get_u32(P35 + STB1_BODY) + CB_OFFSET) == 1.0f; }},
      {0x194c60, [&] { call<void>(0x194c60, P35); },
       [&] { return get_u8(P35 + ST35_ACTIVE) == 0 && get_u8(P35 + SCRIPTABLE_ENABLED) == 0; }},
      {0x194c70, [&] { call<void>(0x194c70, P35); },
       [&] { return get_u8(P35 + SCRIPTABLE_ENABLED) == 1 && get_u32(P35 + ST35_ELEMENT) != 0; }},
      {0x195190, [&] { call<void>(0x195190, P35); },
       [&] { return get_u8(P35 + SCRIPTABLE_ENABLED) == 0 && get_u32(P35 + ST35_ELEMENT) == 0; }},
      {0x1953e0, [&] { call<void>(0x1953e0, P35, 1u); },
       [&] { return get_u32(P35 + GOBJ_PROPERTY) == 1 && in_chain(P35, 1) && !in_chain(P35, 0); }},
      {0x195700, [&] { call<void>(0x195700, P35, 1u); },
       [&] { return get_u32(P35 + ST35_POSE_SEGMENT) == 1 && get_u32(P35 + ST35_POSE_FRAME) == 2000; }},
      {0x195790, [&] { call<void>(0x195790, P35, 1u); },
       [&] { return get_u32(P35 + ST35_POSE_FRAME) == 1000; }},
      // update, physics and breaking
      {0x195480, [&] { call<void>(0x195480, P35, 1u, 0, 0u, 0u, 0, 0.0f); },
       [&] { return get_u32(player() + ANIM_INDEX) == 1; }},
      {0x195820, [&] { put_u8(P35 + ST35_BUSY, 1); v0 = call<u32>(0x195820, P35, message(9, {0})); },
       [&] { return v0 == 1 && get_u8(P35 + ST35_BUSY) == 0; }},
      {0x195890, [&] { call<void>(0x195890, P35, 0u, 0u); },
       [&] { return get_f32(get_u32(P35 + ST35_DRAWS) + 64 + 48) == 1.0f; }},  // part 1 at x 1
      {0x1959a0, [&] {
         // A fresh body far from the planted world, used by this row and the next two. Starting at
         // x 1000 with velocity 1, a step of 0.1 should bring it to about 1000.1. The distance
         // also lets the 0x195f50 row expect no contact.
         body = rigidbody_block_take(ctx, STB1_PHYSICS_POOL);
         put_vec4(OUT3 + 0x100, {0, 0, 0, 0});
         put_vec4(OUT3 + 0x110, {1, 0, 0, 0});
         put_mat4(OUT3 + 0x400, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1000, 1000, 1000, 1}}});
         body_init(ctx, body, P37 + 48, OUT3 + 0x400, OUT3 + 0x110, 1.0f);
         call<void>(0x1959a0, body, OUT3 + 0x100u, OUT3 + 0x200u, 0.1f);
       },
       [&] { return get_f32(OUT3 + 0x200 + 48) > 1000.0f; }},  // moved along its velocity
      {0x195f50, [&] { call<void>(0x195f50, body, P37 + 48u, P37 + STB1_BOX_CENTRE, P37 + STB1_BOX_HALF, 0u); },
       [&] { return get_f32(body + 176) == 1.0f; }},  // far from everything: nothing to touch
      {0x196580, [&] {
         // A point one unit along z from where the body was placed. The previous row found 1.0 at
         // body + 176, so a different value now comes from this call.
         put_vec4(OUT3 + 0x300, {1000, 1000, 1001, 0});
         call<void>(0x196580, body, OUT3 + 0x100u, OUT3 + 0x300u, 1.0f, 50.0f, 1.0f);
       },
       [&] { return get_f32(body + 176) != 1.0f; }},
      {0x195a90, [&] { call<void>(0x195a90, P35, 0.0f); }, [&] { return get_u8(P35 + ST35_UPDATED) == 1; }},
      {0x1961a0, [&] { call<void>(0x1961a0, P35); }, [&] { return get_u8(P35 + ST35_UPDATED) == 0; }},
      {0x196100, [&] { call<void>(0x196100, P35); }, [&] { return get_u32(P35 + ST35_BROKEN) == 0; }},
      {0x1961b0, [&] { v0 = call<u32>(0x1961b0, P35B, 1u); },
       [&] { return v0 == 2 && get_u32(P35B + ST35_PIECES) == 2; }},
      {0x196350, [&] {
         // The 0x1961b0 row left two nodes in the list. They go back to the pool first, so the
         // pieces found afterwards are those that this call made. The loop count must match the
         // crate's two parts.
         for (u32 n = 0; n < 2; ++n) stb1_body_node_give(ctx, dlist_pop_front(ctx, P35B + ST35_PIECES));
         call<void>(0x196350, P35B, instance(0));
       },
       [&] { return get_u32(P35B + ST35_BROKEN) == 1 && get_u32(get_u32(P35B + ST35_PIECES_HEAD) + BNODE_BODY) != 0; }},
      {0x196780, [&] {
         // Needs the pieces that the 0x196350 row left on P35B. Instance 0 is placed at (10, 0,
         // 0), about 8.7 units from the area's centre (5, 5, 5) and so well inside the radius of
         // 50.
         message(6, {}, AREA);
         put_vec4(AREA + DAREA_CENTRE, {5, 5, 5, 0});
         put_f32(AREA + DAREA_RADIUS, 50.0f);
         put_f32(AREA + DAREA_STRENGTH, 1.0f);
         call<void>(0x196780, P35B, AREA);
       },
       [&] { return get_f32(get_u32(get_u32(P35B + ST35_PIECES_HEAD) + BNODE_BODY) + 176) != 0.0f; }},
      {0x196240, [&] {
         // The 0x1953e0 row moved P35 to item 1, so the property returns to item 0, the one marked
         // present, before the prop is activated. AREA still holds the area of the row above.
         put_u32(P35 + GOBJ_PROPERTY, 0);
         call<void>(0x194c50, P35);
         put_u8(P35 + STB1_BREAKABLE, 1);
         call<void>(0x196240, P35, AREA);
       },
       [&] { return get_u32(P35 + ST35_BROKEN) == 1; }},
      {0x196840, [&] {
         // The row above left P35 broken. Deactivating it, clearing the flag and activating it
         // again gives a whole prop to break, so the flag seen by the check is set by this call.
         call<void>(0x194c60, P35);
         put_u32(P35 + ST35_BROKEN, 0);
         call<void>(0x194c50, P35);
         call<void>(0x196840, P35, 0u, 0.0f);
       },
       [&] { return get_u32(P35 + ST35_BROKEN) == 1 && get_u32(P35 + STB1_BODY) == 0; }},
      // natives
      {0x196ba0, [&] { call<void>(0x194c60, P35); call<void>(0x196ba0, P35); },
       [&] { return get_u32(P35 + ST35_BROKEN) == 0 && get_u8(P35 + SCRIPTABLE_ENABLED) == 1; }},
      {0x196a50, [&] { native_args({0, 0, 0, 0, 0}); call<void>(0x196a50, P35); },
       [&] { return get_u32(player() + ANIM_INDEX) == 0; }},
      {0x196ac0, [&] { call<void>(0x196ac0, P35); }, [&] { return waiting(P35, ST35_WAITING) == 1; }},
      {0x196ad0, [&] { put_u8(P35 + ST35_BUSY, 1); native_args({}); call<void>(0x196ad0, P35); },
       [&] { return get_u32(RESULTS) == 1; }},
      {0x196ae0, [&] { call<void>(0x196ae0, P35); },
       [&] { return s32(get_u32(player() + ANIM_INDEX)) == -1 && waiting(P35, ST35_WAITING) == 0; }},
      {0x196b20, [&] { call<void>(0x194c60, P35); put_u8(P35 + ST35_WAITING, 1); native_args({0}); call<void>(0x196b20, P35); },
       [&] { return waiting(P35, ST35_WAITING) == 0; }},
      {0x196b60, [&] { put_u8(P35 + ST35_WAITING, 1); native_args({0}); call<void>(0x196b60, P35); },
       [&] { return waiting(P35, ST35_WAITING) == 0; }},
      {0x196c70, [&] { call<void>(0x196c70, P35); }, [&] { return get_u8(P35 + ST35_SHOWN) == 0; }},
      {0x196c60, [&] { call<void>(0x196c60, P35); }, [&] { return get_u8(P35 + ST35_SHOWN) == 1; }},
      {0x196c80, [&] { call<void>(0x196c80, P35); },
       [&] { return get_u32(P35 + STB1_COLL_KIND) == 0 && get_u32(P35 + STB1_BODY) == 0; }},
      {0x1969d0, [&] { native_args({0, 2, 0, 0, 0}); call<void>(0x1969d0, P35); },
       [&] { return ops_at(ST35_OP_INIT_HOOK).size() == 1 && get_u32(P35 + STB1_COLL_KIND) == 2; }},
      {0x197800, [&] { put_words(MEMBER, {0, 0xffffffff, 0x196c70}); call<void>(0x197800, BINDING, MEMBER); },
       [&] { return get_u32(BINDING + 12) == 0x196c70; }},
      {0x197820, [&] { call<void>(0x197820, BINDING, P35); }, [&] { return get_u8(P35 + ST35_SHOWN) == 0; }},
      // binders
      {0x18e7a0, [&] { v0 = binder(0x18e7a0, ST37_MEMBERS, ST37_METHOD_NAMES, 13, ST37_CLASS_NAME); },
       [&] { return v0 == 1; }},
      {0x18fb80, [&] { v0 = binder(0x18fb80, ST36_MEMBERS, ST36_METHOD_NAMES, 13, ST36_CLASS_NAME); },
       [&] { return v0 == 1; }},
      {0x196cb0, [&] { v0 = binder(0x196cb0, ST35_MEMBERS, ST35_METHOD_NAMES, 19, ST35_CLASS_NAME); },
       [&] { return v0 == 1; }},
  };
  // Clearing ops limits the recorded calls to the current row. A failed check does not stop the
  // loop, and because state carries over, the first address reported is the one to look at first.
  for (const Entry& e : entries) {
    ops.clear();
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
  // The shared forwarder reaches the object's operation +64 from each of its entries.
  for (u32 a : {0x18f170u, 0x2be590u, 0x2c4240u, 0x2d1ed0u, 0x2d9510u, 0x2df950u, 0x2e0e00u,
                0x2e15c0u}) {
    ops.clear();
    call<void>(a, P35, 7u);
    // This must be an ASSERT, since the next line indexes the first recorded call and an empty
    // list would be read out of bounds.
    ASSERT_EQ(ops_at(64).size(), 1u) << std::hex << a;
    // The recorded arguments start after the object, so the 7 passed as the second argument
    // appears at index 0.
    EXPECT_EQ(ops_at(64)[0].a[0], 7u) << std::hex << a;
  }
}

// With no script image loaded the binders allocate and register nothing.
TEST_F(Props3Registration, BindersDoNothingWithoutAnImage) {
  put_u32(SCRIPT_IMAGE, 0);
  // One reading is taken before the three calls, so a lasting allocation by one of them fails the
  // comparison, though the result does not tell which binder made it.
  const u32 free_before = get_u32(script_test::HEAP_FREE_WORD);
  for (u32 a : {0x18e7a0u, 0x18fb80u, 0x196cb0u}) call<void>(a);
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), free_before);
}

}  // namespace props3_registration_test
}  // namespace props_test
