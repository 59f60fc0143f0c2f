// The screen panel base of the in-game menus and its host form: a panel finds its screen on the
// first open, hooks its listeners into the screen node, shows and hides it with the node's
// transition, feeds it from the owner's pad and plays one requested sound per frame; a host panel
// shows one sub-panel in front of itself and blends its opacity with it.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace screen_panel_detail {

u32 spn_node(u32 p) { return mem_load32(p + SPN_NODE); }
// The test goes through the panel's own table, so a derived panel can answer it in its own way.
// Update, draw, close and hide_now return early on it before they touch the node word, which is 0
// until an open has found the screen.
bool spn_active(GuestContext& c, u32 p) { return cxx_vcall<u32>(c, p, SPN_OP_ACTIVE) != 0; }
s32 spn_owner_key(GuestContext& c, u32 p) { return cxx_vcall<s32>(c, p, SPN_OP_OWNER); }

// The forwarders continue at an entry of the panel's own table with every register unchanged.
void spn_forward(GuestContext& c, u32 slot) { ps2_call_tail(c, cxx_vslot(reg_u32(c, R_A0), slot)); }

}  // namespace screen_panel_detail

using namespace screen_panel_detail;

// The listener object is a table word, the object to call and a member function record copied word
// by word. The first table store is replaced at once by the second, in the order of a base and
// then a derived constructor, so vt is the value that stays.
void panel_callback_init(u32 cb, u32 base_vt, u32 vt, u32 target, u32 record) {
  mem_store32(cb + PNL_CB_VTABLE, base_vt);
  mem_store32(cb + PNL_CB_VTABLE, vt);
  mem_store32(cb + PNL_CB_TARGET, target);
  for (u32 k = 0; k < PMF_SIZE; k += 4) mem_store32(cb + PNL_CB_PMF + k, mem_load32(record + k));
}

// The tables come most derived first, so the object is left with the last one in its table word. A
// null object returns 0 with nothing written. The low half of flags is read as signed: 1 frees the
// memory, while 0 and 0xFFFF (-1) leave it to the caller. The address is returned even after it
// was freed, so it must not be read through then.
u32 panel_destroy(GuestContext& c, u32 object, u32 flags, std::initializer_list<u32> tables) {
  if (object == 0) return 0;
  for (u32 t : tables) mem_store32(object + SPN_VTABLE, t);
  if (s16(flags) > 0) operator_delete(c, object);
  return object;
}

// ---- ScreenPanel ----

u32 spanel_ctor(GuestContext&, u32 p, s32 screen, s32 key) {
  mem_store32(p + SPN_VTABLE, SPN_VT_ROOT);
  mem_store32(p + SPN_VTABLE, SPN_VT);
  mem_store32(p + SPN_OWNER, u32(key));
  mem_store32(p + SPN_SCREEN_ID, u32(screen));
  // A node of 0 means the screen has not been looked up yet, and spanel_open searches when it sees
  // that.
  mem_store32(p + SPN_NODE, 0);
  // An open sets this byte and the update that reports the shown event clears it, so the event
  // comes once per open.
  mem_store8(p + SPN_OPENED, 0);
  // The three listeners lie inside the panel and point back at it. After an open the screen node
  // holds their addresses, so the panel must stay at the same address while it is hooked.
  panel_callback_init(p + SPN_ACTIVATE_CB, PNL_CB_VT_BASE, SPN_CB_VT, p, SPN_PMF_ACTIVATE);
  panel_callback_init(p + SPN_INPUT_CB, PNL_CB_VT_BASE, SPN_CB_VT, p, SPN_PMF_INPUT);
  panel_callback_init(p + SPN_FOCUS_CB, PNL_CB_VT_BASE2, SPN_CB_VT2, p, SPN_PMF_FOCUS);
  mem_store32(p + SPN_SOUND1, u32(SPN_SOUND1_DEFAULT));
  mem_store32(p + SPN_SOUND2, u32(SPN_SOUND2_DEFAULT));
  mem_store32(p + SPN_SOUND4, u32(SPN_SOUND4_DEFAULT));
  return p;
}
GUEST_FUNCTION(spanel_ctor, 0x2dceb0)

// The next open looks the screen up again.
void spanel_reset(GuestContext&, u32 p) { mem_store32(p + SPN_NODE, 0); }
GUEST_FUNCTION(spanel_reset, 0x2dcfe0)

u32 spanel_update(GuestContext& c, u32 p, f32 dt) {
  // The result tells the caller whether the panel still needs frames: 0 when it is inactive or has
  // just become hidden, 1 otherwise. A host takes a 0 from its sub-panel as the moment to detach
  // it.
  if (!spn_active(c, p)) return 0;
  spanel_play_pending_sound(c, p);
  // This is tested before the node's own update, so it sees the state the previous frame left. The
  // byte is cleared after the call, so code behind the SHOWN entry still reads it as 1.
  if (ui_node_is_shown(c, spn_node(p)) == 1 && mem_load8(p + SPN_OPENED) != 0) {
    cxx_vcall(c, p, SPN_OP_SHOWN);
    mem_store8(p + SPN_OPENED, 0);
  }
  cxx_vcall(c, spn_node(p), UE_OP_UPDATE, dt);
  // Tested after the node's update, so a fade that ends in this frame is reported in this frame
  // and not one later.
  if (ui_node_is_hidden(c, spn_node(p)) == 1) {
    ui_node_set_visible(c, spn_node(p), 0);
    cxx_vcall(c, p, SPN_OP_CLOSED);
    return 0;
  }
  return 1;
}
GUEST_FUNCTION(spanel_update, 0x2dcff0)

// The node is drawn at the panel's opacity; its own level comes back (clamped) afterwards.
void spanel_draw(GuestContext& c, u32 p, f32 v) {
  if (!spn_active(c, p)) return;
  mem_store32(startup::G_MENU_SINGLETON, menu_singleton_get(c));
  // The node draws from its own fade level, so the panel's opacity is put there just for the draw
  // call. Without the store back, the running transition would go on from the wrong value: at
  // level 0.4 with a returned opacity of 1.0 the node is drawn at 1.0 and the fade continues from
  // 0.4.
  const f32 level = fade_get_level(c, spn_node(p) + US_SHOW_FADE);
  const f32 opacity = cxx_vcall<f32>(c, p, SPN_OP_OPACITY);
  mem_storef(spn_node(p) + US_SHOW_FADE + SF_LEVEL, opacity);
  cxx_vcall(c, spn_node(p), UE_OP_DRAW, v);
  mem_storef(spn_node(p) + US_SHOW_FADE + SF_LEVEL, level);
}
GUEST_FUNCTION(spanel_draw, 0x2dd0b0)

void spanel_open(GuestContext& c, u32 p) {
  // The found node is kept, so later opens reuse it until spanel_reset clears the word. When the
  // search fails the word stays 0, no listener is hooked, and the next open searches again.
  if (spn_node(p) == 0)
    mem_store32(p + SPN_NODE, ui_screen_find(c, s32(mem_load32(p + SPN_SCREEN_ID))));
  const u32 node = spn_node(p);
  if (node == 0) return;
  // The node has one word for each kind of listener, so the panel opened last on a screen replaces
  // the one hooked before it.
  mem_store32(node + US_INPUT_LISTENER, p + SPN_INPUT_CB);
  mem_store32(node + US_FOCUS_LISTENER, p + SPN_FOCUS_CB);
  // This has to follow the lookup, because spanel_apply_input_source returns without effect while
  // the node is 0.
  cxx_vcall(c, p, SPN_OP_INPUT_SOURCE, spn_owner_key(c, p));
  ui_node_transition_in(c, spn_node(p));
  ui_node_set_visible(c, spn_node(p), 1);
  mem_store8(p + SPN_OPENED, 1);
}
GUEST_FUNCTION(spanel_open, 0x2dd150)

void spanel_close(GuestContext& c, u32 p) {
  if (!spn_active(c, p)) return;
  // Closing just starts the way out. The CLOSED entry is called later, by the spanel_update that
  // finds the node hidden.
  ui_node_transition_out(c, spn_node(p));
  ui_node_set_visible(c, spn_node(p), 0);
  cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_CLOSE);
}
GUEST_FUNCTION(spanel_close, 0x2dd1f0)

void spanel_hide_now(GuestContext& c, u32 p) {
  if (!spn_active(c, p)) return;
  // The fade is forced to its end values instead of running the transition, and CLOSED is called
  // right here rather than left to a later update.
  mem_store32(spn_node(p) + US_SHOW_FADE + SF_STATE, 0);
  mem_storef(spn_node(p) + US_SHOW_FADE + SF_LEVEL, 0.0f);
  ui_node_set_visible(c, spn_node(p), 0);
  cxx_vcall(c, p, SPN_OP_CLOSED);
}
GUEST_FUNCTION(spanel_hide_now, 0x2dd250)

u32 spanel_is_visible(GuestContext& c, u32 p) {
  if (spn_node(p) == 0) return 0;
  // This is the opposite of hidden and not a test for fully shown; spanel_update asks
  // ui_node_is_shown for that.
  return ui_node_is_hidden(c, spn_node(p)) == 0 ? 1 : 0;
}
GUEST_FUNCTION(spanel_is_visible, 0x2dd2b0)

u32 spanel_is_closing(GuestContext& c, u32 p) {
  if (!spn_active(c, p)) return 0;
  return fade_is_past_2(c, spn_node(p) + US_SHOW_FADE) != 0 ? 1 : 0;
}
GUEST_FUNCTION(spanel_is_closing, 0x2dd300)

f32 spanel_fade_level(GuestContext& c, u32 p) {
  if (!spn_active(c, p)) return 0.0f;
  return fade_get_level(c, spn_node(p) + US_SHOW_FADE);
}
GUEST_FUNCTION(spanel_fade_level, 0x2dd350)

void spanel_call_entry56(GuestContext& c) { spn_forward(c, SPN_OP_OPACITY); }
GUEST_FUNCTION(spanel_call_entry56, 0x2dd3a0)

s32 spanel_get_owner_key(GuestContext&, u32 p) { return s32(mem_load32(p + SPN_OWNER)); }
GUEST_FUNCTION(spanel_get_owner_key, 0x2dd3b0)

void spanel_set_owner_key(GuestContext& c, u32 p, s32 key) {
  // The key is kept even when no screen has been found yet; spanel_open applies the owner key
  // again once there is a node.
  mem_store32(p + SPN_OWNER, u32(key));
  cxx_vcall(c, p, SPN_OP_INPUT_SOURCE, key);
}
GUEST_FUNCTION(spanel_set_owner_key, 0x2dd3c0)

void spanel_on_input(GuestContext& c, u32 p, u32 mask) {
  if ((mask & SPN_IN_BACK) == 0) return;
  // With the base entries behind these calls, spanel_close asks for the same sound again. Requests
  // are ORed into one word, so the two still play as one sound.
  cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_CLOSE);
  cxx_vcall(c, p, SPN_OP_CLOSE);
}
GUEST_FUNCTION(spanel_on_input, 0x2dd3e0)

void spanel_on_focus_change(GuestContext& c, u32 p, s32, s32) {
  cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_MOVE);
}
GUEST_FUNCTION(spanel_on_focus_change, 0x2dd440)

// Key 0 reads the default pad, -1 every pad, any other key the pad of the player registered
// under it (the default pad when the pad device refuses that index).
void spanel_apply_input_source(GuestContext& c, u32 p, s32 key) {
  const u32 node = spn_node(p);
  if (node == 0) return;
  // The fixed pad has to be cleared for both keys, otherwise the pad of an earlier player key
  // would stay in the node.
  if (key == 0 || key == -1) {
    mem_store8(node + US_ALL_PADS, key == -1 ? 1 : 0);
    mem_store32(node + US_FIXED_PAD, 0);
    return;
  }
  mem_store8(node + US_ALL_PADS, 0);
  const s32 pad = registry_word8_by_key(c, key);
  mem_store32(node + US_FIXED_PAD, pad_get_slot(c, PAD_DEVICE_ADDRESS, 0, pad));
}
GUEST_FUNCTION(spanel_apply_input_source, 0x2dd460)

s32 spanel_last_pad(GuestContext&, u32 p) {
  const u32 node = spn_node(p);
  return node == 0 ? -1 : s32(mem_load32(node + US_INPUT_PAD));
}
GUEST_FUNCTION(spanel_last_pad, 0x2dd4f0)

void spanel_bind_child(GuestContext& c, u32 p, s32 id) {
  // The child is searched under the screen node, so binding has an effect only after an open has
  // found the screen. Before that the lookup gives 0 and nothing is stored.
  const u32 child = spanel_find_child(c, p, id);
  if (child != 0) mem_store32(child + UE_LISTENER, p + SPN_ACTIVATE_CB);
}
GUEST_FUNCTION(spanel_bind_child, 0x2dd510)

u32 spanel_focused_child(GuestContext&, u32 p) {
  const u32 node = spn_node(p);
  return node == 0 ? 0 : mem_load32(node + US_FOCUS);
}
GUEST_FUNCTION(spanel_focused_child, 0x2dd540)

// Also the forwarders of the settings, cross-fade and paged-list class files.
u32 spanel_find_child(GuestContext& c, u32 p, s32 id) {
  const u32 node = spn_node(p);
  return node == 0 ? 0 : ui_node_find_child(c, node, id);
}
GUEST_FUNCTION(spanel_find_child, 0x2dd560, 0x2b5dc0, 0x2b5dd0, 0x2db750, 0x2de090)

u32 spanel_focus_child(GuestContext& c, u32 p, s32 id) {
  const u32 node = spn_node(p);
  return node == 0 ? 0 : ui_node_focus_child(c, node, id);
}
GUEST_FUNCTION(spanel_focus_child, 0x2dd590)

void spanel_call_entry76(GuestContext& c) { spn_forward(c, SPN_OP_76); }
GUEST_FUNCTION(spanel_call_entry76, 0x2dd5c0)

void spanel_call_entry72(GuestContext& c) { spn_forward(c, SPN_OP_72); }
GUEST_FUNCTION(spanel_call_entry72, 0x2dd5d0)

void spanel_call_entry80(GuestContext& c) { spn_forward(c, SPN_OP_80); }
GUEST_FUNCTION(spanel_call_entry80, 0x2dd5e0)

void spanel_request_sound(GuestContext&, u32, u32 bits) {
  // The pending word is a single global and not a field of the panel. Bits asked for by several
  // panels collect in it until the next active panel's update plays one of them and clears the
  // rest.
  mem_store32(SPN_PENDING_SOUND, mem_load32(SPN_PENDING_SOUND) | bits);
}
GUEST_FUNCTION(spanel_request_sound, 0x2dd5f0)

void spanel_set_sounds(GuestContext&, u32 p, s32 a, s32 b, s32 d) {
  // The three numbers answer request bits 1, 2 and 4 in that order, so d belongs to bit 4.
  mem_store32(p + SPN_SOUND1, u32(a));
  mem_store32(p + SPN_SOUND2, u32(b));
  mem_store32(p + SPN_SOUND4, u32(d));
}
GUEST_FUNCTION(spanel_set_sounds, 0x2dd600)

// One sound per frame, bit 1 before 2 before 4; every request is dropped afterwards.
void spanel_play_pending_sound(GuestContext& c, u32 p) {
  // The sound number comes from the panel that plays and not from the one that asked. A word of 6,
  // which is bits 2 and 4, plays the second sound, and the request for bit 4 is lost.
  const u32 w = mem_load32(SPN_PENDING_SOUND);
  if ((w & SPN_SOUND_OPEN) != 0)
    table_play_sound(c, s32(mem_load32(p + SPN_SOUND1)));
  else if ((w & SPN_SOUND_CLOSE) != 0)
    table_play_sound(c, s32(mem_load32(p + SPN_SOUND2)));
  else if ((w & SPN_SOUND_MOVE) != 0)
    table_play_sound(c, s32(mem_load32(p + SPN_SOUND4)));
  mem_store32(SPN_PENDING_SOUND, 0);
}
GUEST_FUNCTION(spanel_play_pending_sound, 0x2dd610)

// ---- HostPanel ----

u32 hpanel_ctor(GuestContext& c, u32 p, s32 screen, s32 key) {
  // The base constructor must run first, since it writes its own table word, which the next line
  // replaces with the host's.
  spanel_ctor(c, p, screen, key);
  mem_store32(p + SPN_VTABLE, HPN_VT);
  mem_store32(p + HPN_SUB, 0);
  for (u32 i = 0; i < HPN_SEEN_SLOTS; ++i) mem_store32(p + HPN_SEEN + 4 * i, 0);
  return p;
}
GUEST_FUNCTION(hpanel_ctor, 0x2dd670)

// The sub-panel word keeps its value; every remembered panel is reset and forgotten.
void hpanel_reset(GuestContext& c, u32 p) {
  spanel_reset(c, p);
  for (u32 i = 0; i < HPN_SEEN_SLOTS; ++i) {
    const u32 slot = p + HPN_SEEN + 4 * i;
    const u32 sub = mem_load32(slot);
    if (sub == 0) continue;
    // The reset goes through the table, so a remembered panel that is itself a host can pass it on
    // to its own list.
    cxx_vcall(c, sub, SPN_OP_RESET);
    mem_store32(slot, 0);
  }
}
GUEST_FUNCTION(hpanel_reset, 0x2dd6c0)

// While a sub-panel is in front it takes the frame instead of the host's own screen.
u32 hpanel_update(GuestContext& c, u32 p, f32 dt) {
  if (!spn_active(c, p)) return 0;
  // The host answers 1 even in the frame its sub-panel finishes, so the host is kept and its own
  // screen takes over in the next frame.
  if (const u32 sub = mem_load32(p + HPN_SUB); sub != 0) {
    // Detaching through hpanel_set_sub also sends the finished sub-panel a CLOSE, as it does to
    // any panel it replaces.
    if (cxx_vcall<u32>(c, sub, SPN_OP_UPDATE, dt) == 0) cxx_vcall(c, p, SPN_OP_SET_SUB, 0u);
    return 1;
  }
  if (spanel_update(c, p, dt) == 0) {
    cxx_vcall(c, p, SPN_OP_CLOSE);
    return 0;
  }
  return 1;
}
GUEST_FUNCTION(hpanel_update, 0x2dd730)

void hpanel_draw(GuestContext& c, u32 p, f32 v) {
  if (!spn_active(c, p)) return;
  // The host's screen is drawn first so that the sub-panel lies on top of it.
  spanel_draw(c, p, v);
  if (const u32 sub = mem_load32(p + HPN_SUB); sub != 0) cxx_vcall(c, sub, SPN_OP_DRAW, v);
}
GUEST_FUNCTION(hpanel_draw, 0x2dd7e0)

void hpanel_close(GuestContext& c, u32 p) {
  // The sub-panel is detached before spanel_close makes its active test, so it goes even when the
  // host itself is not active.
  cxx_vcall(c, p, SPN_OP_SET_SUB, 0u);
  spanel_close(c, p);
}
GUEST_FUNCTION(hpanel_close, 0x2dd850)

void hpanel_hide_now(GuestContext& c, u32 p) {
  // HIDE comes before the detach, since the detach alone would send the sub-panel a CLOSE, which
  // may run a transition instead of vanishing at once.
  if (const u32 sub = mem_load32(p + HPN_SUB); sub != 0) {
    cxx_vcall(c, sub, SPN_OP_HIDE);
    cxx_vcall(c, p, SPN_OP_SET_SUB, 0u);
  }
  spanel_hide_now(c, p);
}
GUEST_FUNCTION(hpanel_hide_now, 0x2dd890)

f32 hpanel_fade_amount(GuestContext& c, u32 p) {
  // The host gives way as the sub-panel comes in: with a host level of 0.8 and a sub-panel fade of
  // 0.25 the result is (1 - 0.25) * 0.8 = 0.6. When the KEEP entry answers nonzero the result is 0
  // whatever the two levels are.
  const f32 level = spanel_fade_level(c, p);
  const u32 sub = mem_load32(p + HPN_SUB);
  if (sub == 0) return level;
  if (cxx_vcall<u32>(c, p, SPN_OP_KEEP) != 0) return 0.0f;
  const f32 s = cxx_vcall<f32>(c, sub, SPN_OP_FADE);
  return fpu_mul(fpu_sub(1.0f, s), level);
}
GUEST_FUNCTION(hpanel_fade_amount, 0x2dd8f0)

f32 hpanel_opacity(GuestContext& c, u32 p) {
  // With a sub-panel attached the host's own level plays no part. KEEP answering 0 gives full
  // opacity, and any other answer makes the host follow the sub-panel's opacity.
  const u32 sub = mem_load32(p + HPN_SUB);
  if (sub == 0) return spanel_fade_level(c, p);
  if (cxx_vcall<u32>(c, p, SPN_OP_KEEP) == 0) return 1.0f;
  return cxx_vcall<f32>(c, sub, SPN_OP_OPACITY);
}
GUEST_FUNCTION(hpanel_opacity, 0x2dd980)

void hpanel_set_owner_key(GuestContext& c, u32 p, s32 key) {
  spanel_set_owner_key(c, p, key);
  if (const u32 sub = mem_load32(p + HPN_SUB); sub != 0) cxx_vcall(c, sub, SPN_OP_SET_OWNER, key);
}
GUEST_FUNCTION(hpanel_set_owner_key, 0x2dd9f0)

// Five slots in order of first attachment; a sixth panel is not remembered.
void hpanel_remember(GuestContext&, u32 p, u32 sub) {
  // Slots fill from the front and hpanel_reset clears them all together, so there are no gaps. The
  // first 0 therefore ends the list, and no duplicate can stand behind it.
  for (u32 i = 0; i < HPN_SEEN_SLOTS; ++i) {
    const u32 slot = p + HPN_SEEN + 4 * i;
    const u32 held = mem_load32(slot);
    if (held == sub) return;
    if (held == 0) {
      mem_store32(slot, sub);
      return;
    }
  }
}
GUEST_FUNCTION(hpanel_remember, 0x2dda40)

// Attaching closes the previous sub-panel; 0 only detaches.
void hpanel_set_sub(GuestContext& c, u32 p, u32 sub) {
  // CLOSE is sent even when the new sub-panel is the one already attached; that panel is then
  // opened again below.
  if (const u32 old = mem_load32(p + HPN_SUB); old != 0) cxx_vcall(c, old, SPN_OP_CLOSE);
  mem_store32(p + HPN_SUB, sub);
  if (sub == 0) return;
  cxx_vcall(c, p, SPN_OP_REMEMBER, sub);
  cxx_vcall(c, sub, SPN_OP_OPEN);
  // The owner key follows OPEN because a panel applies it to its screen node, which may not have
  // been found until the open. It makes the sub-panel read the same pad as its host.
  cxx_vcall(c, sub, SPN_OP_SET_OWNER, spn_owner_key(c, p));
  cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_OPEN);
}
GUEST_FUNCTION(hpanel_set_sub, 0x2ddaa0)

// ---- Listener invokers ----

void spanel_callback_invoke2(GuestContext& c, u32 listener, u32 first, u32 second) {
  // An event for a listener with no target or an empty member function record is dropped without a
  // call.
  const u32 target = mem_load32(listener + PNL_CB_TARGET);
  if (target == 0 || cxx_pmf_nonnull(c, listener + PNL_CB_PMF) == 0) return;
  cxx_pmf_invoke(c, listener + PNL_CB_PMF, target, first, second);
}
GUEST_FUNCTION(spanel_callback_invoke2, 0x2ddb50)

// The one-value invoker each menu class file carries a copy of.
void spanel_callback_invoke(GuestContext& c, u32 listener, u32 value) {
  game_listener_notify(c, listener, value);
}
GUEST_FUNCTION(spanel_callback_invoke, 0x2ddbc0, 0x2dce50, 0x2e1370)

// ---- Destructors of the class file ----

u32 confirm_panel_dtor(GuestContext& c, u32 p, u32 flags) {
  return panel_destroy(c, p, flags, {CFP_VT, SPN_VT, SPN_VT_ROOT});
}
GUEST_FUNCTION(confirm_panel_dtor, 0x2dc570)

u32 choice_dtor(GuestContext& c, u32 p, u32 flags) {
  return panel_destroy(c, p, flags, {CHP_VT, SPN_VT, SPN_VT_ROOT});
}
GUEST_FUNCTION(choice_dtor, 0x2dc5e0)

u32 hpanel_dtor(GuestContext& c, u32 p, u32 flags) {
  // The attached and the remembered panels are left alone: the host holds their addresses but does
  // not delete them.
  return panel_destroy(c, p, flags, {HPN_VT, SPN_VT, SPN_VT_ROOT});
}
GUEST_FUNCTION(hpanel_dtor, 0x2dc650)

}  // namespace guest
