// EffectAttacher: the attacher kind that, bound to a target, spawns up to three effects (on the
// target's attachment point, on the object the target is linked to, and one from the target
// stretched toward that object), sends the linked object a strike message and plays a sound;
// it keeps the stretched effect aimed each frame and is done after a second (a tenth for kind 2).
// The record lives in memory the attachment pool gives (40 bytes used); operations at +0.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 EFFATT_VTABLE = 0x398240;
// The target (+4) and done byte (+8) are the common attacher's (startup::ATT_TARGET, ATT_FINISHED).
constexpr u32 EFFATT_HANDLE_A = 12, EFFATT_HANDLE_B = 16, EFFATT_HANDLE_C = 20, EFFATT_KIND = 24,
              EFFATT_ELAPSED = 28, EFFATT_LINKED = 32, EFFATT_POINT = 36, EFFATT_BYTES = 40;
// The kind's record (data table 8): sound, strike record id (table 3), the three effect ids.
constexpr u32 EFFATT_KIND_CATEGORY = 8, EFFATT_STRIKE_CATEGORY = 3;
constexpr u32 EFFK_BANK = 12, EFFK_EVENT = 28, EFFK_STRIKE = 80, EFFK_EFFECT_A = 84,
              EFFK_EFFECT_B = 88, EFFK_EFFECT_C = 92;
// Object words and operations it uses: the placement word handed to each effect, the model,
// the linked object (+196), the message delivery (+32) and an effect's attach (+28).
constexpr u32 EFFATT_OBJ_PLACEMENT = 36, EFFATT_OBJ_MODEL = 468;
constexpr u32 EFFATT_OBJ_SLOT_LINKED = 196, EFFATT_OBJ_SLOT_MESSAGE = 32, EFFATT_FX_SLOT_ATTACH = 28;
constexpr u32 EFFATT_LARGE_CLASS = 0x36e900, EFFATT_PROP_CLASS = 0x36f718;
constexpr u32 EFFATT_SLOT_KIND = 24;  // the attacher's own kind operation
constexpr s32 EFFATT_SHORT_KIND = 2;
constexpr f32 EFFATT_LIFE = 1.0f, EFFATT_SHORT_LIFE = 0.1f;

u32 effatt_ctor(GuestContext& c, u32 memory, s32 kind);
void effatt_bind(GuestContext& c, u32 attacher, u32 target, u32 position, u32 orientation,
                 s32 point);
s32 effatt_kind(GuestContext& c, u32 attacher);
void effatt_release(GuestContext& c, u32 attacher);
void effatt_update(GuestContext& c, u32 attacher, f32 dt);
void effatt_object_gone(GuestContext& c, u32 attacher, u32 object);

}  // namespace guest
