// The game data the item, regroup and lock-on operations read whose place is not located yet,
// and the hooks of the services of other subsystems that have no body or entry yet (see
// co_items.h).
#include "guest/controlled_objects/co_items.h"

namespace guest {
namespace {

constexpr u32 CSV_MARKER_SHOWN = 99, CSV_MARKER_SECONDS = 100;

void csv_none_f(GuestContext&, u32, f32) {}
void csv_none_2(GuestContext&, u32, u32) {}
void csv_none_action(GuestContext&, u32, s32, u32, u32, u32) {}
void csv_none_3(GuestContext&, u32, u32, u32) {}

CoItemServices csv_defaults() {
  return {csv_none_f, csv_none_f, csv_none_2, csv_none_action, csv_none_2, csv_none_3};
}

CoItemServices g_services = csv_defaults();
CoItemsData g_data;

}  // namespace

CoItemsData& co_items_data() { return g_data; }
CoItemServices& co_item_services() { return g_services; }
void co_item_services_reset() {
  g_services = csv_defaults();
  g_data = CoItemsData{};
}

void coi_aim_marker_set(GuestContext&, u32 marker, u8 flag, f32 seconds) {
  mem_store8(marker + CSV_MARKER_SHOWN, flag);
  mem_storef(marker + CSV_MARKER_SECONDS, seconds);
}

}  // namespace guest
