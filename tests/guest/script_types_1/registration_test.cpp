/*
 * Calls guest entries by address through ps2_call and checks what each leaves in guest memory, one
 * table per test: message emitters with effects, their owners and the group tally, then the pool,
 * the collision volumes and the controller selector. Within a table the rows run in order and hand
 * objects on through captured variables and guest memory, so a row often depends on the one above
 * it. Many rows first plant a wrong value, so that a call which did nothing would fail its check.
 * The tests have separate tables and local variables and set up the pools and stubs they need
 * before the walk.
 */
#include <functional>

#include "guest/large_object/large_object.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace registration_test {

using script_test::F;
// Scratch guest addresses with no fixed role: A and B stand for different kinds of object as the
// tables go on, so a row that changes the role has to set the words its entry reads.
constexpr u32 A = 0x7a0000, B = 0x7a4000, MAT = 0x7e0100, VEC = 0x7e0000, W = 0x7e0200;

using Registration = TypesTest;

// Every entry is reached through ps2_call, each with arguments that show its own effect.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  put_string(TPOOL_NAME_FORMAT, "pick%d");
  // A task pool of a single 64-byte record.
  put_u32(TASK_POOL_BASE, 0x7a8000);
  put_u32(TASK_POOL_STRIDE, 64);
  put_u32(TASK_POOL_COUNT, 1);
  // No rotation, moved to (5, 6, 7): a position taken from this matrix is recognised by its x of
  // 5.
  put_mat4(MAT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  // The three components differ, so a check on one of them, such as the 3.0 read 8 bytes into an
  // emitter's target, also shows that the order was kept.
  put_vec4(VEC, {1.0f, 2.0f, 3.0f, 1.0f});
  // The live effect and its handle, set by row 0x15c770 and used by the rows after it. The lambdas
  // capture them by reference and read them when they run; captured by value they would still be
  // 0.
  u32 effect = 0;
  s32 handle = 0;
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // Loads a0 to a3 and t0 to t3, with zero where the list is shorter, puts the float in f12 and
  // returns v0. An entry that takes a second float needs f13 set by its own row, as 0x15ac40 does.
  auto inv = [this](u32 at, std::vector<u32> args, f32 f = 0.0f) {
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < args.size() ? args[i] : 0);
    ctx.fpr[12].f = f;
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  };
  u32 v0 = 0;
  // A clock is set to a nonzero value before the call that resets it, and a record handed to a
  // full free list takes its count to the pool size plus one. The emitter row steps a time of 1.0
  // by 0.25 and so expects 0.75.
  const std::vector<Entry> entries = {
      // message emitters
      {0x15af70, [&] { put_f32(MSGE_CLOCK, 2.0f); inv(0x15af70, {}); },
       [&] { return get_f32(MSGE_CLOCK) == 0.0f; }},
      {0x15aee0, [&] { inv(0x15aee0, {}); },
       [&] { return get_u32(MSGE_FREE + PLIST_COUNT) == MSGE_POOL; }},
      {0x15b120, [&] { put_u8(A, 1); v0 = inv(0x15b120, {A}); },
       [&] { return v0 == A && get_u8(A) == 0; }},
      {0x15afb0, [&] { inv(0x15afb0, {A}); },
       [&] { return get_u32(MSGE_FREE + PLIST_COUNT) == MSGE_POOL + 1; }},
      {0x15b010, [&] { inv(0x15b010, {}, 0.5f); }, [&] { return get_f32(MSGE_CLOCK) == 0.5f; }},
      // An active record names its message data, as what starts one would give it.
      {0x15b130, [&] { put_u32(A + MSGE_DATA, A + 0x200); put_f32(A + MSGE_TIME, 1.0f); inv(0x15b130, {A}, 0.25f); },
       [&] { return get_f32(A + MSGE_TIME) == 0.75f; }},
      {0x15b090, [&] {
         // The record is moved from the free list to the active list by hand, because the entry
         // under test takes an active one. The lists must agree before the call; afterwards the
         // active count is back to 0.
         const u32 n = get_u32(MSGE_FREE + PLIST_TAIL);
         dlist_remove(ctx, MSGE_FREE, n);
         dlist_push_back(ctx, MSGE_ACTIVE, n);
         inv(0x15b090, {n});
       },
       [&] { return get_u32(MSGE_ACTIVE + PLIST_COUNT) == 0; }},
      // effect registry and object
      {0x15c570, [&] { put_f32(HREG_CLOCK, 1.0f); inv(0x15c570, {}); },
       [&] { return get_f32(HREG_CLOCK) == 0.0f; }},
      {0x15c4d0, [&] { inv(0x15c4d0, {}); },
       [&] { return get_u32(HREG_FREE + PLIST_COUNT) == HREG_POOL; }},
      {0x15cd20, [&] { inv(0x15cd20, {B}); }, [&] { return get_u32(B + GOBJ_VTABLE) == EOBJ_VTABLE; }},
      {0x15c5d0, [&] { inv(0x15c5d0, {B}); },
       [&] { return get_u32(HREG_FREE + PLIST_COUNT) == HREG_POOL + 1; }},
      {0x15c770, [&] {
         // The registry was started a few rows above, so the first handle given out is 1. The
         // handle is kept signed, as the lookups take it, and turned back into a word when passed
         // as an argument.
         handle = s32(inv(0x15c770, {5, VEC, VEC, 0x21, 0}, -1.0f));
         // The object is looked up once and its address kept, so the later rows can call the
         // object's own entries without going through the handle.
         effect = handle_get_object(ctx, handle);
       },
       [&] { return handle == 1 && effect != 0; }},
      {0x15cc40, [&] { v0 = inv(0x15cc40, {u32(handle)}); },
       [&] { return v0 != 0 && get_u32(v0 + HREC_OBJECT) == effect; }},
      {0x15cc10, [&] { v0 = inv(0x15cc10, {u32(handle)}); }, [&] { return v0 == effect; }},
      {0x15ccb0, [&] { v0 = inv(0x15ccb0, {effect}); },
       [&] { return get_u32(v0 + HREC_ID) == u32(handle); }},
      {0x15d1b0, [&] { v0 = inv(0x15d1b0, {effect}); }, [&] { return v0 == 0; }},
      {0x15cf40, [&] { v0 = inv(0x15cf40, {effect}); }, [&] { return v0 == 1; }},
      {0x15d150, [&] { put_u8(effect + EOBJ_PENDING_DRAW, 1); inv(0x15d150, {effect}); },
       [&] { return get_u8(effect + EOBJ_PENDING_DRAW) == 0; }},
      {0x15cd90, [&] { inv(0x15cd90, {effect}, 0.1f); },
       [&] { return get_u8(effect + EOBJ_PENDING_DRAW) == 1; }},
      {0x15cf50, [&] { inv(0x15cf50, {effect, 0, 0}); },
       [&] { return get_u8(effect + EOBJ_PENDING_DRAW) == 0; }},
      {0x15d1c0, [&] { keep_running(effect); inv(0x15d1c0, {effect, VEC}); },
       [&] { return get_f32(get_u32(effect + EOBJ_GROUP + FI_EMITTERS) + EM_TARGET + 8) == 3.0f; }},
      {0x15d1f0, [&] {
         // A was last used as a message emitter, so it is given the fixture's plain descriptor
         // before it serves as the object to aim at.
         put_u32(A + GOBJ_DESCRIPTOR, natives_test::PLAIN);
         // The row before aimed the emitter at VEC, whose x is 1.0. Reading 9.0 afterwards shows
         // that the target now comes from this object's position.
         put_vec4(A + GOBJ_POSITION, {9.0f, 9.0f, 9.0f, 1.0f});
         inv(0x15d1f0, {effect, A});
       },
       [&] { return get_f32(get_u32(effect + EOBJ_GROUP + FI_EMITTERS) + EM_TARGET) == 9.0f; }},
      {0x15d2c0, [&] { inv(0x15d2c0, {effect, 1}); },
       [&] { return (get_u16(get_u32(effect + EOBJ_GROUP + FI_EMITTERS) + EM_STATUS) & 4) != 0; }},
      {0x15d170, [&] { inv(0x15d170, {effect}); },
       [&] { return get_u8(effect + EOBJ_GROUP + FI_STOP) == 1; }},
      {0x15cf80, [&] { v0 = inv(0x15cf80, {effect, 6}); },
       [&] { return v0 == 1 && get_u32(effect + EOBJ_TYPE) == 6; }},
      {0x15d180, [&] { inv(0x15d180, {effect}); }, [&] { return s32(get_u32(effect + EOBJ_TYPE)) == -1; }},
      {0x15d160, [&] { put_f32(effect + EOBJ_GROUP + FI_AGE, 3.0f); inv(0x15d160, {effect}); },
       [&] { return get_f32(effect + EOBJ_GROUP + FI_AGE) == 0.0f; }},
      {0x15d020, [&] { inv(0x15d020, {effect}); }, [&] {
         return get_u32(effect + EOBJ_ELEMENT) == 0 && get_u32(effect + EOBJ_VOLUME) == 0;  // pools empty
       }},
      {0x15d0e0, [&] { put_u32(effect + GOBJ_COMPONENTS, 0); inv(0x15d0e0, {effect}); },
       [&] { return get_u32(effect + EOBJ_ELEMENT) == 0; }},
      {0x15c920, [&] { keep_running(effect); inv(0x15c920, {u32(handle), 1}); },
       [&] { return get_u8(effect + EOBJ_GROUP + FI_STOP) == 1 && handle_find(ctx, handle) != 0; }},
      {0x15c9b0, [&] { inv(0x15c9b0, {effect, 0}); }, [&] { return handle_find(ctx, handle) == 0; }},
      {0x15cac0, [&] { v0 = inv(0x15cac0, {1}); },
       [&] { return v0 != 0 && get_u32(HREG_PERSISTENT + PLIST_COUNT) == 1; }},
      {0x15cb50, [&] { inv(0x15cb50, {v0}); }, [&] { return get_u32(HREG_PERSISTENT + PLIST_COUNT) == 0; }},
      {0x15c630, [&] {
         // The earlier effect is gone by now, so this row needs a new one. It is not passed to
         // keep_running, and a single update of 0.5 is expected both to advance the clock and to
         // drop its handle.
         handle = create(5);
         inv(0x15c630, {}, 0.5f);
       },
       [&] { return get_f32(HREG_CLOCK) == 0.5f && handle_find(ctx, handle) == 0; }},
      {0x15ca40, [&] { create(5, 1); inv(0x15ca40, {}); },
       [&] { return get_u32(HREG_PERSISTENT + PLIST_COUNT) == 0; }},
      // effect owner and parameter class
      {0x15d750, [&] { v0 = inv(0x15d750, {A}); },
       [&] { return v0 == A && get_u32(A + GOBJ_DESCRIPTOR) == ST30_CLASS; }},
      {0x15d880, [&] { native_args({5}); inv(0x15d880, {A}); },
       [&] { return get_u32(A + ST30_HANDLE) != 0; }},
      {0x15d7a0, [&] { inv(0x15d7a0, {A}); }, [&] { return !ops_at(EOBJ_SLOT_REFRESH).empty(); }},
      {0x15d7e0, [&] { inv(0x15d7e0, {A, MAT}); }, [&] {
         // The owner holds a handle, not an address, so the effect is looked up again. Its x of
         // 5.0 is the translation of MAT, passed on by the owner.
         return get_f32(handle_get_object(ctx, s32(get_u32(A + ST30_HANDLE))) + GOBJ_POSITION) == 5.0f;
       }},
      {0x15d820, [&] { inv(0x15d820, {A, 0x4321}); }, [&] {
         // Two effects are wanted: the owner records the property word, and the last link
         // operation sent to its effect carries the same word as its first argument.
         return get_u32(A + GOBJ_PROPERTY) == 0x4321 && ops_at(EOBJ_SLOT_SET_LINK).back().a[0] == 0x4321;
       }},
      {0x15d8d0, [&] { native_args({6}); inv(0x15d8d0, {A}); },
       [&] { return get_u32(HREG_PERSISTENT + PLIST_COUNT) == 1; }},
      {0x15d920, [&] {
         // The effect is kept running so that the check can still look it up by handle and read
         // its stop flag once the entry returns.
         keep_running(handle_get_object(ctx, s32(get_u32(A + ST30_HANDLE))));
         inv(0x15d920, {A});
       },
       [&] {
         return get_u8(handle_get_object(ctx, s32(get_u32(A + ST30_HANDLE))) + EOBJ_GROUP + FI_STOP) == 1;
       }},
      {0x15d930, [&] { inv(0x15d930, {A}); },
       [&] { return handle_find(ctx, s32(get_u32(A + ST30_HANDLE))) == 0; }},
      {0x15dd90, [&] {
         // B was constructed as an effect object near the top of the table. This entry treats it
         // as another class, so the effect's vtable gives way to the fixture's.
         put_u32(B + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
         // One integer and then five floats. The fifth float lies 4 * 4 = 16 bytes into the float
         // array, so finding 5.0 there shows that the whole list was read in order.
         native_args({7, F(1), F(2), F(3), F(4), F(5)});
         inv(0x15dd90, {B});
       },
       [&] { return get_u32(B + PARAMCLS_INT) == 7 && get_f32(B + PARAMCLS_FLOATS + 16) == 5.0f; }},
      {0x15d940, [&] { v0 = get_u32(script_test::HEAP_FREE_WORD); put_u32(SCRIPT_IMAGE, 0x600000); inv(0x15d940, {}); },
       [&] { return v0 - get_u32(script_test::HEAP_FREE_WORD) == 7 * 16; }},
      {0x15de20, [&] { v0 = get_u32(script_test::HEAP_FREE_WORD); inv(0x15de20, {}); },
       [&] { return v0 - get_u32(script_test::HEAP_FREE_WORD) == 4 * 16; }},
      // group tally
      {0x15ad10, [&] { inv(0x15ad10, {}); }, [&] { return get_u32(TALLY_RULE + TALLY_CODE) == 1; }},
      {0x15ad40, [&] { inv(0x15ad40, {1, 3, 0}, 2.0f); },
       [&] { return get_u32(TALLY_RULE + TALLY_MODE) == 1 && get_f32(TALLY_RULE) == 2.0f; }},
      {0x15ac40, [&] { ctx.fpr[13].f = 1.0f; v0 = inv(0x15ac40, {TALLY_RULE}, 1.0f); },
       [&] { return v0 == 1; }},
      {0x15ad70, [&] { put_u32(TALLY_CHAIN_HEAD, 0); v0 = inv(0x15ad70, {}); },
       [&] { return v0 == 1; }},  // no objects: 0 counted, at least the threshold 0
  };
  for (const Entry& e : entries) {
    // The lookup comes before the call, so an unregistered address is reported as such and stops
    // the test instead of disturbing the rows that follow.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

// The pool's entries, on a pool started through its own entry.
TEST_F(Registration, EveryPoolEntryIsReachedThroughPs2Call) {
  // Same calling convention as in the test above: eight integer registers, zeroed where unused,
  // and f12.
  auto inv = [this](u32 at, std::vector<u32> args, f32 f = 0.0f) {
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < args.size() ? args[i] : 0);
    ctx.fpr[12].f = f;
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  };
  // Started by a direct call, not as a row of the table, so that the registry is in place before
  // the first pool entry runs.
  handle_registry_startup(ctx);
  put_string(TPOOL_NAME_FORMAT, "pick%d");
  // The decision table has one 4-byte word per type, so the word for type 5 is 20 bytes in.
  // Pointing it at this case makes row 0x15e520 write 2 to W and 2 to W + 4.
  put_u32(TPOOL_DECIDE_CASES + 4 * 5, TPOOL_CASE_FIXED2);
  // One record at a known address, so the fade row can compare the task it gets with 0x7a8000
  // itself and read a float 24 bytes into it.
  put_u32(TASK_POOL_BASE, 0x7a8000);
  put_u32(TASK_POOL_STRIDE, 64);
  put_u32(TASK_POOL_COUNT, 1);
  put_u32(A + GOBJ_DESCRIPTOR, natives_test::PLAIN);
  // Pool objects placed from A take its translation, which is why the checks look for 7.0 as the
  // third component of their position.
  put_mat4(A + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  // v0 carries the node taken by 0x15e450 through the next two rows, so 0x15e920 must not store
  // its own result there before 0x15e3f0 gives the node back. From 0x15e1f0 on, o is the object
  // that the remaining rows act on.
  u32 o = 0, v0 = 0;
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // The table follows a pool object through its life: the pool is started, B is constructed and
  // handed in as one record more than the pool's own, and a node is taken and returned. Then an
  // object is spawned, marked with tags, a lifetime and a spin, and at the end released. The last
  // row sets the release flag and expects one update to empty the active list.
  const std::vector<Entry> entries = {
      {0x15e150, [&] { put_f32(TPOOL_CLOCK, 1.0f); inv(0x15e150, {}); },
       [&] { return get_f32(TPOOL_CLOCK) == 0.0f; }},
      {0x15e0c0, [&] { inv(0x15e0c0, {}); }, [&] { return get_u32(TPOOL_FREE + PLIST_COUNT) == TPOOL_SIZE; }},
      {0x15e6e0, [&] { v0 = inv(0x15e6e0, {B}); },
       [&] { return v0 == B && get_u32(B + GOBJ_DESCRIPTOR) == TPO_CLASS; }},
      {0x15e3a0, [&] { inv(0x15e3a0, {B}); },
       [&] { return get_u32(TPOOL_FREE + PLIST_COUNT) == TPOOL_SIZE + 1; }},
      {0x15e520, [&] { v0 = inv(0x15e520, {5, A, W, W + 4}); },
       [&] { return v0 == 1 && get_u32(W) == 2 && get_u32(W + 4) == 2; }},
      {0x15e450, [&] { v0 = inv(0x15e450, {}); },
       [&] { return v0 != 0 && get_u32(TPOOL_ACTIVE + PLIST_COUNT) == 1; }},
      {0x15e920, [&] { o = get_u32(v0 + TPOOL_NODE_OBJECT); inv(0x15e920, {o, A, 2, 2}); },
       [&] { return get_f32(o + GOBJ_POSITION + 8) == 7.0f && get_u32(o + TPO_DEF) == 0; }},
      {0x15e3f0, [&] { inv(0x15e3f0, {v0}); },
       [&] { return get_u32(TPOOL_ACTIVE + PLIST_COUNT) == 0; }},
      {0x15e1f0, [&] { o = inv(0x15e1f0, {A, 5}); },
       [&] { return o != 0 && get_u32(startup::G_OBJLIST_HEAD) == o; }},
      {0x15ebe0, [&] { inv(0x15ebe0, {o, B}); }, [&] { return get_u32(o + TPO_NOTIFY) == B; }},
      {0x15ebf0, [&] { inv(0x15ebf0, {o}, 2.5f); },
       [&] { return get_f32(o + TPO_LIFETIME) == 2.5f && get_u8(o + TPO_LIFETIME_SET) == 1; }},
      {0x15eca0, [&] { inv(0x15eca0, {o, 0x1111}); }, [&] { return get_u32(o + TPO_TAGS) == 0x1111; }},
      {0x15ecf0, [&] { v0 = inv(0x15ecf0, {o, 0x1111}); }, [&] { return v0 == 1; }},
      {0x15e270, [&] { v0 = inv(0x15e270, {A, 0}, 100.0f); }, [&] { return v0 == 0; }},  // no record
      {0x15ec00, [&] { put_u32(B + GOBJ_VTABLE, natives_test::OBJ_VTABLE); inv(0x15ec00, {o}); },
       [&] { return op_count(B, OBJ_SLOT_RECEIVE) == 1; }},
      {0x15ee90, [&] { inv(0x15ee90, {o}, 0.5f); }, [&] { return get_f32(o + TPO_SPIN) == 0.5f; }},
      {0x15ed20, [&] { inv(0x15ed20, {o, 0, 0}); },
       [&] { return get_f32(o + GOBJ_MATRIX) != 1.0f && get_f32(o + GOBJ_POSITION + 8) == 7.0f; }},
      {0x15ede0, [&] { put_u32(W, 0); put_u32(o + TPO_LIGHTS, 9); inv(0x15ede0, {o, W}); },
       [&] { return get_u32(o + TPO_LIGHTS) == 0; }},
      {0x15e750, [&] { put_u32(o + GOBJ_PROPERTY, 3); put_u32(o + TPO_VOLUME, 0); inv(0x15e750, {o, A + GOBJ_MATRIX}); },
       [&] { return get_u32(o + TPO_VOLUME) == 0; }},
      {0x15e780, [&] { inv(0x15e780, {o}); }, [&] { return get_u32(o + TPO_ELEMENT) == 0; }},
      {0x15e8b0, [&] { put_u32(o + TPO_ELEMENT, 0); inv(0x15e8b0, {o}); },
       [&] { return get_u32(o + GOBJ_COMPONENTS) == 0; }},
      {0x15f820, [&] { put_u16(W + OBJMSG_KIND, 3); v0 = inv(0x15f820, {o, W}); },
       [&] { return v0 == 1 && get_u8(o + TPO_RELEASE) == 0; }},
      {0x15f890, [&] {
         // A refers back to the pool object here, and the call is expected to find A through the
         // registry and clear the word.
         put_u32(A + LO_WORD2336, o);
         put_words(REGISTRY_SLOTS, {0, A, 0, 0, 5, 0, 0, 0});
         // The registry is given one record naming A just for this call.
         put_u32(REGISTRY_COUNT, 1);
         inv(0x15f890, {o});
         // Set back to empty at once, so the rows after this one do not meet A in the registry.
         put_u32(REGISTRY_COUNT, 0);
       },
       [&] { return get_u32(A + LO_WORD2336) == 0; }},
      {0x15ef10, [&] { inv(0x15ef10, {o}, 0.25f); }, [&] { return get_f32(o + TPO_AGE) == 0.25f; }},
      {0x15f390, [&] { v0 = inv(0x15f390, {o, A, 1}); }, [&] { return v0 == 0; }},  // no record
      {0x15f6f0, [&] { inv(0x15f6f0, {o}); },
       [&] { return get_u32(o + TPO_FADE_TASK) == 0x7a8000 && get_f32(0x7a8000 + 24) == 1.0f; }},
      {0x15e190, [&] { put_u8(o + TPO_RELEASE, 1); inv(0x15e190, {}, 0.5f); },
       [&] { return get_f32(TPOOL_CLOCK) == 0.5f && get_u32(TPOOL_ACTIVE + PLIST_COUNT) == 0; }},
  };
  for (const Entry& e : entries) {
    // Fatal, because the rows below use the object and the list counts that this one leaves.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

// The collision volume class's entries, on a body pool of one.
TEST_F(Registration, EveryCollisionVolumeEntryIsReachedThroughPs2Call) {
  // None of the collision volume entries here is given a float, so f12 is left alone.
  auto inv = [this](u32 at, std::vector<u32> args) {
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < args.size() ? args[i] : 0);
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  };
  // With a single body, one volume must give it up before another can have it. A releases its body
  // before B attaches, and the final take from the pool succeeds only if destroying B returned it.
  body_pool_of_one();
  put_u32(VIEWCB_LIST, W);
  // The attach slot of the callback list leads to a stub, so the row for 0x157150 can count
  // exactly one call to it.
  put_u32(W + FRAMECB_SLOT_ATTACH, 0x0ea100);
  stub(0x0ea100);
  // Three different words, so that finding 7 in the object shows that the first of them was copied
  // to the start of its callback member.
  put_words(ST24_CALLBACK_MEMBER, {7, 8, 9});
  u32 v0 = 0;
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // The flags build up across rows: construction leaves 0x40, and the four switches of row
  // 0x1572b0 add 0x100, 0x4000 and 0x8000, which makes 0xc140. The sizes set by 0x157270 are
  // likewise kept for the row that creates the body.
  const std::vector<Entry> entries = {
      {0x156f10, [&] { v0 = inv(0x156f10, {A}); },
       [&] { return v0 == A && get_u32(A + ST24_FLAGS) == 0x40; }},
      {0x157730, [&] { native_args({1}); inv(0x157730, {A}); },
       [&] { return get_u32(A + ST24_KIND) == 1; }},
      {0x157270, [&] { native_args({F(2), F(3), 0}); inv(0x157270, {A}); },
       [&] { return get_f32(A + ST24_WIDTH) == 2.0f && get_f32(A + ST24_HEIGHT) == 3.0f; }},
      {0x1572b0, [&] { native_args({1, 1, 1, 1}); inv(0x1572b0, {A}); },
       [&] { return get_u32(A + ST24_FLAGS) == 0xc140; }},
      {0x156fb0, [&] { inv(0x156fb0, {A}); }, [&] {
         const u32 b = get_u32(A + ST24_BODY);
         // The radius is half the width of 2.0 set earlier, and the body's mask is the object's
         // flag word unchanged.
         return b != 0 && get_f32(b + CB_CYL_RADIUS) == 1.0f && get_u32(b + CB_MASK) == 0xc140;
       }},
      {0x1570e0, [&] { inv(0x1570e0, {A}); }, [&] { return get_u32(A + ST24_BODY) == 0; }},
      {0x157150, [&] { inv(0x157150, {A}); },
       [&] { return get_u32(A + ST24_CALLBACK) == 7 && calls_to(0x0ea100).size() == 1; }},
      {0x1571a0, [&] { st24_ctor(ctx, B); inv(0x156fb0, {B}); inv(0x1571a0, {B}); },
       [&] { return get_u32(B + ST24_BODY) == 0 && pool384_take(ctx, BODY_POOL) != 0; }},
      {0x1571f0, [&] { native_args({F(0), F(0), F(0)}); inv(0x1571f0, {A}); },
       [&] { return op_count(A, SLOT_SET_MATRIX) == 2; }},
      {0x1573a0, [&] { v0 = get_u32(script_test::HEAP_FREE_WORD); put_u32(SCRIPT_IMAGE, 0x600000); inv(0x1573a0, {}); },
       [&] { return v0 - get_u32(script_test::HEAP_FREE_WORD) == 6 * 16; }},
  };
  for (const Entry& e : entries) {
    // Checked before the call, because a skipped attach or release would leave the one body in the
    // wrong hands for the rows below.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

// The controller selector's own entries (its factories and activation are reached through
// ps2_call by their own tests).
TEST_F(Registration, EveryControllerSelectorEntryIsReachedThroughPs2Call) {
  // Four registers are enough here, as the entries take at most one argument.
  auto inv = [this](u32 at, std::vector<u32> args) {
    for (u32 i = 0; i < 4; ++i) reg_set_u32(ctx, R_A0 + i, i < args.size() ? args[i] : 0);
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  };
  // Does two jobs: the object returned by the constructor in the first row, and the heap's free
  // word from before the call in the second.
  u32 v0 = 0;
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  const std::vector<Entry> entries = {
      {0x157780, [&] { put_u32(A + ST22_CONTROLLER, 9); v0 = inv(0x157780, {A}); },
       [&] {
         // The controller word was set to 9 before the call, so reading 0 shows that the
         // constructor clears it and does not rely on zeroed memory.
         return v0 == A && get_u32(A + ST22_CONTROLLER) == 0 && get_u32(A + GOBJ_VTABLE) == ST22_VTABLE;
       }},
      {0x1577d0, [&] { v0 = get_u32(script_test::HEAP_FREE_WORD); put_u32(SCRIPT_IMAGE, 0x600000); inv(0x1577d0, {}); },
       [&] { return v0 - get_u32(script_test::HEAP_FREE_WORD) == 19 * 16; }},
  };
  for (const Entry& e : entries) {
    // Reports the address in hex, as it is written in the table, if no function is registered for
    // it.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

}  // namespace registration_test
}  // namespace types1_test
