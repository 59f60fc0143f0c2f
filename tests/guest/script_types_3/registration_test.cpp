/*
 * Calls the routines of the base prop class and of the breakable prop by their guest addresses,
 * and checks one visible effect of each call. The first test holds a list of pairs, a step that
 * calls one address and a check that reads guest memory or the recorded operations, and runs them
 * in list order. Two props carry the state from pair to pair: OTHER, built with the base
 * constructor, and OBJ, a breakable prop with a two-part model. Many steps start from what earlier
 * ones left, so the list works as a sequence and not as a set of separate cases. The second test
 * runs the method binder without and with a script image and measures the heap it takes.
 */
#include <functional>

#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "tests/guest/script_types_3/props_fixture.h"

namespace props_test {
namespace registration_test {

// Scratch areas in guest memory, spaced so that they do not overlap: the model at RES ends below
// +0x3800 and TASKS starts at +0x6000. OUT serves in turn as a base object, as plain result words
// and as a second breakable prop, so its contents hold only until the next entry that reuses it.
// The blocks at OUT + 0x100 to OUT + 0x500 stay below VEC, which is 0x1000 after OUT.
constexpr u32 RES = 0x730000, TASKS = 0x736000, OUT = 0x73c000, VEC = 0x73d000;
// The senders the hit messages name: distinct plain objects (of no class), as senders are.
constexpr u32 sender(u32 k) { return 0x741000 + 0x100 * k; }

using Registration = PropTest;

// Every entry is reached through ps2_call, each with arguments that show its own effect.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  stb1_body_pool_init(ctx);
  // A task pool of 4 slots of 64 bytes, so 256 bytes from TASKS. The two entries that start a
  // movement, 0x190cc0 on OTHER and 0x1914e0 on OBJ, are checked by finding their tasks on the
  // active list.
  put_u32(TASK_POOL_BASE, TASKS);
  put_u32(TASK_POOL_STRIDE, 64);
  put_u32(TASK_POOL_COUNT, 4);
  // Two parts, the first with one collision triangle and the second with none. Later checks rest
  // on these numbers: a part count of 2, two pieces after 0x1936b0, and RES + 0x3000, the
  // collision record of part 0, as the body's mesh.
  model(RES, 2, {1, 0});
  // Must come before breakable(), which copies this matrix and its last row into the object before
  // initialising it.
  placed[3] = {0, 0, 10, 1};
  // Collision kind 2 and physics 1. The helper also leaves the definition DEF and the keyed entry
  // (7, 42) in place, and the later initialisations of OTHER and OUT look up that same pair.
  breakable(RES, 0, 2, 1);
  stb1_ctor(ctx, OTHER);
  // OTHER shares the script instance "self" with OBJ, so the script functions called for it write
  // the same globals; 0x192080 is checked by the count at G_BROKEN.
  put_u32(OTHER + SCRIPTABLE_INSTANCE, img.instances[0]);
  put_vec4(VEC, {1.0f, 2.0f, 3.0f, 0.0f});
  // Captured by reference and shared by all the entries. A result in v0 is good only for the check
  // that follows its step, while node is carried over several entries: taken, filled, emptied and
  // given back.
  u32 v0 = 0, node = 0;
  // Reads the body through the element at every call and keeps no address, because the step for
  // 0x192b60 puts another block into the element half way through the list.
  auto whole_body = [this] { return get_u32(get_u32(OBJ + ST34_ELEMENT) + RBODY_BODY); };
  // Follows the active list until a task of this owner turns up. A result of 0 means the owner has
  // none, which the checks test before they read the task's fields.
  auto first_task = [this](u32 owner) {
    for (u32 t = get_u32(TASK_ACTIVE_HEAD); t != 0; t = get_u32(t + TASK_NEXT))
      if (get_u32(t + TASK_OWNER) == owner) return t;
    return 0u;
  };
  struct Entry {
    // Used only in the failure message; the address really called is written out again inside run.
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // The order matters. OTHER's health runs through the damage entries: 9 less 4 is 5, then three
  // hits of 1 leave 2; it is set to 9 again, and hits of 2, 2, 2, 1 and 1 leave 1. The definition
  // is cleared by 0x1906a0 and put back by the first message entry, then cleared and put back once
  // more around 0x190f50. An entry moved or inserted here can therefore break the checks of those
  // after it. The binder's entry leaves SCRIPT_IMAGE at 0, so the ones that follow it must do
  // without a script image.
  const std::vector<Entry> entries = {
      // the base
      {0x190390, [&] { v0 = call<u32>(0x190390, OUT); },
       [&] { return v0 == OUT && get_u32(OUT + GOBJ_DESCRIPTOR) == STB1_CLASS; }},
      {0x190530, [&] { call<void>(0x190530, OTHER, 7u, 42u, 1u); },
       [&] { return get_u32(OTHER + STB1_DEF) == DEF && get_u32(OTHER + STB1_COLL_KIND) == 1; }},
      {0x1906a0, [&] { call<void>(0x1906a0, OTHER); },
       [&] { return get_u32(OTHER + STB1_DEF) == 0; }},
      {0x190720, [&] { put_u32(OUT + 16, 0); call<void>(0x190720, OUT); },
       [&] { return get_u32(OUT + 16) == 0xffffffff; }},
      {0x1907a0, [&] { call<void>(0x1907a0, OTHER); },
       [&] { return get_u32(OTHER + STB1_VOLUME) != 0; }},
      {0x190950, [&] { call<void>(0x190950, OTHER); },
       [&] { return get_u32(OTHER + STB1_VOLUME) == 0; }},
      {0x190a70, [&] { put_f32(OTHER + 96, 4.0f); call<void>(0x190a70, OTHER); },
       [&] { return get_f32(OTHER + STB1_HOME + 48) == 4.0f; }},
      {0x191290, [&] { put_f32(OTHER + 96, 5.0f); call<void>(0x191290, OTHER); },
       [&] { return get_f32(OTHER + STB1_HOME + 48) == 5.0f; }},
      {0x190aa0, [&] {
         // The body is taken from the pool by hand, so the call has one to update. The property
         // value 6 is an arbitrary mark that the check looks for in the body's item word; the next
         // entry then has this body to release.
         put_u32(OTHER + STB1_BODY, pool384_take(ctx, STB1_BODY_POOL));
         put_u32(OTHER + GOBJ_PROPERTY, 6);
         call<void>(0x190aa0, OTHER, OTHER + 48u);
       },
       [&] { return get_u32(get_u32(OTHER + STB1_BODY) + CB_ITEM) == 6; }},
      {0x191630, [&] { call<void>(0x191630, OTHER); },
       [&] { return get_u32(OTHER + STB1_BODY) == 0; }},
      {0x190b00, [&] { put_u32(OTHER + STB1_BODY, pool384_take(ctx, STB1_BODY_POOL)); call<void>(0x190b00, OTHER); },
       [&] { return get_u32(OTHER + STB1_BODY) == 0; }},
      {0x1911e0, [&] { put_u32(OTHER + STB1_LIGHT_MASK, 9); put_u32(OUT, 0); call<void>(0x1911e0, OTHER, OUT); },
       [&] { return get_u32(OTHER + STB1_LIGHT_MASK) == 0; }},
      {0x191360, [&] { put_f32(OTHER + STB1_HITS, 1.0f); call<void>(0x191360, OTHER, 0.5f); },
       [&] { return get_f32(OTHER + STB1_HITS) == 1.5f; }},
      // damage
      {0x191370, [&] { put_u32(ATTACK + ATTACK_TYPES, 0x44); v0 = call<u32>(0x191370, ATTACK); },
       [&] { return v0 == 0x44 && call<u32>(0x191370, 0u) == 0; }},
      {0x191af0, [&] { put_u32(OTHER + STB1_TYPE_MASK, 1); v0 = call<u32>(0x191af0, OTHER, 0u, 0u, ATTACK, 2u); },
       [&] { return v0 == 0; }},
      {0x191c40, [&] { health(OTHER, 9, 9); v0 = call<u32>(0x191c40, OTHER, 0u, sender(1), 4u, 0u, 0u, 0u); },
       [&] { return v0 == 1 && current(OTHER) == 5; }},
      {0x191710, [&] { put_u32(OTHER + STB1_DEF, DEF); call<void>(0x191710, OTHER, message(11, {sender(0x11), 1, 1, 0, 0})); },
       [&] { return current(OTHER) == 4; }},
      {0x191780, [&] { call<void>(0x191780, OTHER, message(12, {0, sender(0x12), 1, 0, 0})); },
       [&] { return current(OTHER) == 3; }},
      {0x191860, [&] {
         put_u32(0x740000 + 24, STB1_VTABLE);
         call<void>(0x191860, OTHER, message(13, {0, 0x740000, 1, 1, 0, 0}));
       },
       [&] { return current(OTHER) == 2 && ops_at(STB1_OP_KIND13).size() == 1; }},
      {0x1918f0, [&] { health(OTHER, 9, 9); call<void>(0x1918f0, OTHER, message(16, {sender(0x16), 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})); },
       [&] { return current(OTHER) == 7; }},
      {0x191960, [&] { call<void>(0x191960, OTHER, message(14, {0, sender(0x14), 1, 2, 0, 0, 0})); },
       [&] { return current(OTHER) == 5; }},
      {0x1919d0, [&] { call<void>(0x1919d0, OTHER, message(15, {sender(0x15), 1, 2, 0, 0})); },
       [&] { return current(OTHER) == 3; }},
      {0x191a50, [&] { call<void>(0x191a50, OTHER, message(18, {sender(0x18), 1, 0, 0})); },
       [&] { return current(OTHER) == 2; }},
      {0x191aa0, [&] { call<void>(0x191aa0, OTHER, message(20, {sender(0x20), 1, 0, 0})); },
       [&] { return current(OTHER) == 1; }},
      {0x190ff0, [&] { v0 = call<u32>(0x190ff0, OTHER, message(99, {})); },
       [&] { return v0 == 77; }},
      {0x191390, [&] {
         // Health is refilled because the entries before this one have brought it down to 1; from
         // 9, the amount of 2 leaves 7. The object is also enabled and given a body again, since
         // 0x190b00 left it with none.
         health(OTHER, 9, 9);
         put_u8(OTHER + SCRIPTABLE_ENABLED, 1);
         put_u32(OTHER + STB1_BODY, pool384_take(ctx, STB1_BODY_POOL));
         // The words start at +32, so the ninth one, 5.0 as raw float bits, lands at +64 and the
         // twelfth, the amount, at +76.
         message(6, {sender(0x21), 0, 0, 0, 0, 0, 0, 0, 0x40a00000u, 0, 0, 2});  // radius 5, amount 2
         call<void>(0x191390, OTHER, MSG);
       },
       [&] { return current(OTHER) == 7; }},
      {0x1916a0, [&] { call<void>(0x1916a0, OTHER); },
       [&] { return ops_at(STB1_OP_DESTROYED).size() == 1; }},
      {0x192080, [&] { put_u8(OTHER + STB1_LISTENING, 1); call<void>(0x192080, OTHER); },
       [&] { return get_u8(OTHER + STB1_LISTENING) == 0 && global(G_BROKEN) == 1; }},
      // health settings
      {0x190b90, [&] {
         // The routine takes one argument more than the eight passed in the call. It goes through
         // guest stack memory, so the frame has to be opened and its slot filled first, and must
         // stay open during the call.
         GuestFrame slots(ctx, 32);
         put_u64(slots.at(16), 1);
         call<void>(0x190b90, OTHER, 0u, 1u, 1u, 1u, 1u, 1u, 1u);
       },
       [&] { return get_u8(OTHER + STB1_RESTORE_HEALTH) == 1 && (get_u8(OTHER + STB1_SOURCES) & 1) == 0; }},
      {0x190de0, [&] { health(OTHER, 1, 9); call<void>(0x190de0, OTHER, 3u); },
       [&] { return current(OTHER) == 4; }},
      {0x190e80, [&] { call<void>(0x190e80, OTHER, 2u, 8u); },
       [&] { return current(OTHER) == 2; }},
      {0x190f30, [&] { call<void>(0x190f30, OTHER, OUT, OUT + 4u); },
       [&] { return get_u32(OUT) == 2 && get_u32(OUT + 4) == 2; }},
      {0x192150, [&] { health(OTHER, 0, 6, false); call<void>(0x192150, OTHER); },
       [&] { return current(OTHER) == 6 && get_u8(OTHER + STB1_BREAKABLE) == 1; }},
      {0x191450, [&] { native_args({f32_bits(4.0f), 0, 0, 0}); call<void>(0x191450, OTHER); },
       [&] { return current(OTHER) == 4; }},
      {0x191530, [&] { native_args({}); put_u32(DEF + 40, 40); call<void>(0x191530, OTHER); },
       [&] { return get_u32(RESULTS) == 40; }},
      {0x191570, [&] { native_args({}); put_u32(DEF + 44, 44); call<void>(0x191570, OTHER); },
       [&] { return get_u32(RESULTS) == 44; }},
      {0x1915b0, [&] { native_args({}); put_u32(DEF + 48, 48); call<void>(0x1915b0, OTHER); },
       [&] { return get_u32(RESULTS) == 48; }},
      {0x1915f0, [&] { native_args({}); put_u32(DEF + 52, 52); call<void>(0x1915f0, OTHER); },
       [&] { return get_u32(RESULTS) == 52; }},
      {0x191680, [&] { native_args({1}); call<void>(0x191680, OTHER); },
       [&] { return get_u8(OTHER + STB1_ONE_HIT_KILL) == 1; }},
      {0x191690, [&] { native_args({1}); call<void>(0x191690, OTHER); },
       [&] { return get_u8(OTHER + STB1_REQUIRE_ACTIVE) == 1; }},
      // placement
      {0x190f50, [&] { put_f32(OTHER + 96, 3.0f); put_u32(OTHER + STB1_DEF, 0); call<void>(0x190f50, OUT, OTHER); },
       [&] { return get_f32(OUT + 48) == 3.0f; }},
      {0x1912c0, [&] { put_u32(OTHER + STB1_DEF, DEF); put_vec4(DEF + SDEF_SPIN, {1.0f, 0, 0, 0}); call<void>(0x1912c0, OTHER, 0.5f); },
       [&] { return !ops_at(GOBJ_SLOT_SET_MATRIX).empty(); }},
      {0x1921a0, [&] { put_f32(OTHER + GOBJ_POSITION, 9.0f); call<void>(0x1921a0, OTHER); },
       [&] { return get_f32(OTHER + STB1_GROUND_AT) == 9.0f; }},
      {0x190cc0, [&] { call<void>(0x190cc0, OTHER, 2.0f, 3.0f, 4.0f); },
       [&] { const u32 t = first_task(OTHER); return t != 0 && get_f32(t + STB1_TASK_TO) == 4.0f; }},
      {0x1914e0, [&] { native_args({f32_bits(1.0f), f32_bits(1.0f), f32_bits(9.0f)}); call<void>(0x1914e0, OBJ); },
       [&] { const u32 t = first_task(OBJ); return t != 0 && get_f32(t + STB1_TASK_TO) == 9.0f; }},
      // body nodes
      {0x192470, [&] { call<void>(0x192470); }, [&] { return get_u32(BNODE_FREE) == BNODE_COUNT; }},
      {0x192500, [&] { node = call<u32>(0x192500); },
       [&] { return node == get_u32(BNODE_TABLE) && get_u32(BNODE_FREE) == BNODE_COUNT - 1; }},
      {0x192330, [&] { call<void>(0x192330, node, VEC, VEC, OBJ + 48u, 1.0f); },
       [&] { return get_u32(node + BNODE_BODY) != 0 && get_f32(node + BNODE_HALF + 8) == 3.0f; }},
      {0x192420, [&] { call<void>(0x192420, node); }, [&] { return get_u32(node + BNODE_BODY) == 0; }},
      {0x192540, [&] { call<void>(0x192540, node); }, [&] { return get_u32(BNODE_FREE) == BNODE_COUNT; }},
      // the breakable prop
      {0x192550, [&] { v0 = call<u32>(0x192550, OUT); },
       [&] { return v0 == OUT && get_u32(OUT + GOBJ_VTABLE) == ST34_VTABLE; }},
      {0x1929e0, [&] { call<void>(0x1929e0, OUT, ENTRY); },
       [&] { return get_u32(OUT + ST34_PART_COUNT) == 2 && get_u32(OUT + STB1_KEY_ENTRY) == ENTRY; }},
      {0x1925c0, [&] { call<void>(0x1925c0, OUT, 7u, 42u, 2u, 1u); },
       [&] { return get_u32(OUT + ST34_PHYSICS) == 1 && s32(get_u32(OUT + ST34_COLOUR)) == -1; }},
      {0x192690, [&] { call<void>(0x192690, OUT); },
       [&] { return get_u32(get_u32(OUT + STB1_BODY) + CB_MESH) == RES + 0x3000; }},
      {0x192650, [&] { call<void>(0x192650, OUT); },
       [&] { return get_u32(OUT + ST34_PART_COUNT) == 0 && get_u32(OUT + ST34_PHYSICS) == 0; }},
      {0x192d00, [&] { call<void>(0x192d00, OUT); }, [&] { return get_u32(OUT + STB1_BODY) == 0; }},
      {0x1927f0, [&] { call<void>(0x1927f0, OBJ); }, [&] { return get_u32(OBJ + ST34_ELEMENT) != 0; }},
      {0x192fa0, [&] { call<void>(0x192fa0, OBJ, 0xffu); },
       [&] { return get_f32(get_u32(OBJ + STB1_VOLUME) + 32) == 255.0f * f32_from_bits(ST34_COLOUR_SCALE_BITS); }},
      {0x192c90, [&] { call<void>(0x192c90, OBJ, 1.0f, 2.0f, 3.0f); },
       [&] { return get_f32(get_u32(OBJ + ST34_MAIN_ITEM) + DITEM_PULSE_LOW) == 2.0f; }},
      {0x1930c0, [&] { put_u32(DTYPE_VIEW, 0); call<void>(0x1930c0, OBJ, 5u, 0u); },
       [&] { return get_u32(DTYPE_VIEW) == 5u; }},
      {0x193230, [&] {
         // A body of its own, so the step leaves the prop's body alone. OBJ was placed at x 0,
         // which means that a positive x in the result matrix comes from the movement over the 0.1
         // step.
         const u32 body = rigidbody_block_take(ctx, STB1_PHYSICS_POOL);
         body_init(ctx, body, OBJ + 48, OBJ + 48, VEC, 1.0f);
         put_vec4(OUT + 0x100, {0, 0, 0, 0});
         call<void>(0x193230, body, OUT + 0x100u, OUT + 0x200u, 0.1f);
       },
       [&] { return get_f32(OUT + 0x200 + 48) > 0.0f; }},  // moved along its velocity
      {0x192b60, [&] {
         // Gives the element a fresh body block, which whole_body() returns from here on. The
         // local matrix of part 0 moves it by 0, so with the object at x 20 its own matrix must
         // show x 20 as well.
         put_u32(get_u32(OBJ + ST34_ELEMENT) + RBODY_BODY, rigidbody_block_take(ctx, STB1_PHYSICS_POOL));
         put_f32(OBJ + 96, 20.0f);
         call<void>(0x192b60, OBJ, OBJ + 48u);
       },
       [&] { return get_f32(get_u32(OBJ + ST34_PART_MATRICES) + 48) == 20.0f; }},
      {0x193320, [&] { put_u32(OBJ + GOBJ_PROPERTY, 4); call<void>(0x193320, OBJ, 0.0f); },
       [&] { return get_u32(get_u32(OBJ + STB1_VOLUME) + CV_BUCKET) == 4; }},
      // nothing to collide with in an empty world: the body keeps its velocity
      {0x193610, [&] { put_f32(whole_body() + 176, 2.0f); call<void>(0x193610, OBJ); },
       [&] { return get_f32(whole_body() + 176) == 2.0f; }},
      {0x193460, [&] {
         // Sets no velocity itself: the 2.0 it expects at +176 was written by the entry before and
         // must still be there after both calls.
         call<void>(0x193460, whole_body(), OBJ + 48u, OBJ + STB1_BOX_CENTRE, OBJ + STB1_BOX_HALF, 0u);
       },
       [&] { return get_f32(whole_body() + 176) == 2.0f; }},
      {0x1936b0, [&] { v0 = call<u32>(0x1936b0, OBJ, get_u32(OBJ + ST34_MAIN_ITEM)); },
       [&] { return v0 == 2 && get_u32(OBJ + ST34_PIECES) == 2; }},
      {0x194290, [&] { call<void>(0x194290, OBJ); }, [&] { return !ops_at(STB1_OP_ENABLE).empty(); }},
      {0x192da0, [&] { put_u32(OBJ + ST34_STATE, 1); call<void>(0x192da0, OBJ); },
       [&] { return get_u32(OBJ + ST34_PIECES) == 0 && get_u32(OBJ + ST34_STATE) == 0; }},
      {0x194390, [&] { call<void>(0x194390, OBJ, get_u32(OBJ + ST34_MAIN_ITEM)); },
       [&] { return get_u32(OBJ + ST34_STATE) == 1; }},
      {0x194460, [&] {
         // From here node names the first piece on OBJ's list and no longer the node given back
         // earlier. The step reads a body through it, so the prop must have been broken by
         // 0x194390 just before; 0x192da0 had emptied the list.
         node = get_u32(OBJ + ST34_PIECES_HEAD);
         put_vec4(OUT + 0x300, {0.0f, 0.0f, 0.0f, 0.0f});
         call<void>(0x194460, get_u32(node + BNODE_BODY), node + BNODE_CENTRE, OUT + 0x300u, 1.0f, 50.0f, 1.0f);
       },
       [&] { return get_f32(get_u32(node + BNODE_BODY) + 176) != 0.0f; }},
      {0x194660, [&] {
         // With no words given, only the table address and the kind are written; the rest of MSG
         // keeps its old contents, so the centre, radius and strength are set one by one. The next
         // entry, 0x194330, sends this same record with just the amount changed to 1, which takes
         // OBJ from 9 to 8.
         message(6, {});
         put_vec4(MSG + DAREA_CENTRE, {0, 0, 0, 0});
         put_f32(MSG + DAREA_RADIUS, 50.0f);
         put_f32(MSG + DAREA_STRENGTH, 1.0f);
         // Looks at the last piece, where the entry before looked at the first. Its word at +184
         // is zeroed first, so that a value other than 0 afterwards can only come from this call
         // and not from the breaking.
         const u32 body = get_u32(get_u32(OBJ + ST34_PIECES_TAIL) + BNODE_BODY);
         put_f32(body + 184, 0.0f);
         call<void>(0x194660, OBJ, MSG);
       },
       [&] { return get_f32(get_u32(get_u32(OBJ + ST34_PIECES_TAIL) + BNODE_BODY) + 184) != 0.0f; }},
      {0x194330, [&] { health(OBJ, 9, 9); put_u32(MSG + DAREA_AMOUNT, 1); call<void>(0x194330, OBJ, MSG); },
       [&] { return current(OBJ) == 8; }},
      {0x1937b0, [&] { call<void>(0x1937b0, OBJ); },
       [&] { return get_u32(OBJ + ST34_STATE) == 0 && current(OBJ) == 9; }},
      {0x1937a0, [&] { put_u32(OBJ + ST34_STATE, 2); call<void>(0x1937a0, OBJ); },
       [&] { return get_u32(OBJ + ST34_STATE) == 0; }},
      {0x194720, [&] { put_u8(OBJ + STB1_BREAKABLE, 1); call<void>(0x194720, OBJ, 0u, 0.0f); },
       [&] { return get_u32(OBJ + ST34_STATE) == 1; }},
      {0x192920, [&] { call<void>(0x192920, OBJ); },
       [&] { return get_u32(OBJ + ST34_PIECES) == 0 && get_u8(OBJ + SCRIPTABLE_ENABLED) == 0; }},
      {0x193730, [&] { native_args({7, 42, 1, 0}); call<void>(0x193730, OBJ); },
       [&] { return get_u32(OBJ + STB1_COLL_KIND) == 1 && !ops_at(ST34_OP_INIT_HOOK).empty(); }},
      {0x1937c0, [&] { v0 = get_u32(script_test::HEAP_FREE_WORD); put_u32(SCRIPT_IMAGE, 0); call<void>(0x1937c0); },
       [&] { return get_u32(script_test::HEAP_FREE_WORD) == v0; }},
      // the class's copies of the binding routines and the shared empty constructor
      {0x194820, [&] { put_words(VEC + 0x10, {1, 2, 3}); call<void>(0x194820, OUT + 0x400u, VEC + 0x10u); },
       [&] { return get_u32(OUT + 0x404) == 1 && get_u32(OUT + 0x40c) == 3; }},
      {0x194840, [&] {
         // The binding is a leading word followed by the three words that 0x194820 copies to +4,
         // +8 and +12. Here they name 0x1937a0, whose effect is known from its own entry: it
         // brings the state from 2 back to 0, which shows that the call went through to OBJ.
         put_words(OUT + 0x500, {0, 0, 0xffffffff, 0x1937a0});
         put_u32(OBJ + ST34_STATE, 2);
         call<void>(0x194840, OUT + 0x500u, OBJ);
       },
       [&] { return get_u32(OBJ + ST34_STATE) == 0; }},
  };
  for (const Entry& e : entries) {
    // Forgets the operations recorded so far, so that a check which counts them or asks for at
    // least one sees those of its own step only.
    ops.clear();
    e.run();
    // A failed check does not stop the loop. As the entries share state, one failure can bring on
    // others further down, and the first address reported is the one to look at.
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
  // Each address must hand back its argument. The argument differs from one address to the next,
  // for example 0x1a47a0 for 0x192460, so a result left over from the call before would not pass.
  for (u32 a : {0x192460u, 0x1edfb0u, 0x1fde60u, 0x205150u, 0x220290u, 0x22d600u})
    EXPECT_EQ(call<u32>(a, 0x12340u + a), 0x12340u + a) << std::hex << a;
}

// The binder registers the class's 19 methods while a script image is loaded, and nothing
// otherwise.
TEST_F(Registration, TheBinderBindsNineteenMethodsOnlyWithAnImage) {
  // Gives every method a name of its own, "m0" to "m18", and a member record of three words. All
  // the records name the same routine, which is enough because the test never calls a bound
  // method.
  for (u32 i = 0; i < ST34_METHOD_COUNT; ++i) {
    put_string(ST34_METHOD_NAMES[i], "m" + std::to_string(i));
    put_words(ST34_MEMBERS + ST34_MEMBER_STRIDE * i, {0, 0xffffffff, 0x1937a0});
  }
  put_string(ST34_CLASS_NAME, "Thing");
  // The heap word holds the bytes still free, so it falls as blocks are taken. The image address
  // is kept to be put back for the second half.
  const u32 free_before = get_u32(script_test::HEAP_FREE_WORD);
  const u32 image = get_u32(SCRIPT_IMAGE);
  // With the image word at 0 the binder must return without taking any heap, so the free count
  // stays exactly the same.
  put_u32(SCRIPT_IMAGE, 0);
  call<void>(0x1937c0);
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), free_before);
  put_u32(SCRIPT_IMAGE, image);
  call<void>(0x1937c0);
  // One binding of 16 bytes per method: 19 methods take 304 bytes. The count is exact, so a method
  // left out, one bound twice or any further heap block would show.
  EXPECT_EQ(free_before - get_u32(script_test::HEAP_FREE_WORD), 16u * ST34_METHOD_COUNT);
}

}  // namespace registration_test
}  // namespace props_test
