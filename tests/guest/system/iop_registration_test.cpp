/*
 * Checks that 82 guest addresses are bound to the expected host wrappers and that the routines run
 * to their end when called by address. One table pairs address with wrapper, and the single test
 * walks it from top to bottom: look the address up, clear a scratch area, load the argument
 * registers, call. Only the scratch area is cleared between calls, so module state and the IOP
 * side carry over and the row order is part of the test. What the routines return is not compared;
 * a crash or a fatal stop is what the calls would reveal.
 */
#include <map>
#include <vector>

#include "runtime/core/calls.h"
#include "tests/guest/system/iop_test_support.h"

// The host wrappers that GUEST_FUNCTION defines for the routines of the IOP command batch, the
// file-service client, the IOP link start-up, named variables and settings.
namespace guest {
// The wrappers take nothing but the context, because a guest routine finds its arguments in the
// guest registers. Their shared signature lets one pointer type, GuestFn, hold them all. The table
// below takes their addresses, so a name declared here without a definition fails at link time.
void iopcmd_init_entry(GuestContext&);
void iopcmd_table_set_entry(GuestContext&);
void iopcmd_alloc_entry(GuestContext&);
void iopcmd_batch_send_entry(GuestContext&);
void iopcmd_wait_previous_entry(GuestContext&);
void iopcmd_flush_entry(GuestContext&);
void iopcmd_print_messages_entry(GuestContext&);
void iopcmd_rpc_call_entry(GuestContext&);
void iopcmd_response_irq_entry(GuestContext&);
void iopcmd_process_responses_entry(GuestContext&);
void iopcmd_message_response_entry(GuestContext&);
void iopcmd_file_record_entry(GuestContext&);
void iopcmd_file_send_name_entry(GuestContext&);
void iopcmd_file_slot_alloc_entry(GuestContext&);
void iopcmd_file_slot_free_entry(GuestContext&);
void iopcmd_file_aux_free_entry(GuestContext&);
void iopcmd_file_slot_find_entry(GuestContext&);
void iopcmd_file_stream_find_entry(GuestContext&);
void iopcmd_file_aux_find_entry(GuestContext&);
void iopcmd_file_open_entry(GuestContext&);
void iopcmd_file_open_split_entry(GuestContext&);
void iopcmd_file_read_chunk_entry(GuestContext&);
void iopcmd_file_cmd6_entry(GuestContext&);
void iopcmd_file_cmd7_entry(GuestContext&);
void iopcmd_file_cmd10_entry(GuestContext&);
void iopcmd_file_cmd12_entry(GuestContext&);
void iopcmd_file_request15_entry(GuestContext&);
void iopcmd_file_set_rate_entry(GuestContext&);
void iopcmd_file_status_text_entry(GuestContext&);
void iopcmd_file_status_words_entry(GuestContext&);
void iopcmd_file_response_entry(GuestContext&);
void iopcmd_file_set_root_entry(GuestContext&);
void iopcmd_stream_table_entry(GuestContext&);
void iopcmd_file_cd_init_entry(GuestContext&);
void iopcmd_file_init_entry(GuestContext&);
void iopcmd_file_rpc_check_entry(GuestContext&);
void iopcmd_file_rpc_query_entry(GuestContext&);
void iopcmd_file_rpc_set_root_entry(GuestContext&);
void iopcmd_file_rpc_fn21_entry(GuestContext&);
void iopcmd_file_call_sync_entry(GuestContext&);
void iopcmd_file_read_sync_entry(GuestContext&);
void iopcmd_file_stream_open_entry(GuestContext&);
void iopcmd_file_stream_read_entry(GuestContext&);
void iopcmd_file_stream_unget_entry(GuestContext&);
void iopcmd_file_close_all_entry(GuestContext&);
// These rows run after the file-service ones, so the link is reset and bound a second time on top
// of what link_up did.
void iop_link_reset_entry(GuestContext&);
void iop_module_load_entry(GuestContext&);
void iop_link_bind_entry(GuestContext&);
// The argument map hands VARS, the object the fixture builds, to the routines that read or parse.
// sys_vars_destroy gets the scratch area instead, so VARS stays whole for the rows that follow it.
void sys_vars_reset_entry(GuestContext&);
void sys_vars_load_default_entry(GuestContext&);
void sys_var_count_entry(GuestContext&);
void sys_var_find_entry(GuestContext&);
void sys_var_parse_entry(GuestContext&);
void sys_vars_load_entry(GuestContext&);
void sys_vars_read_char_entry(GuestContext&);
void sys_vars_unget_char_entry(GuestContext&);
void sys_vars_input_status_entry(GuestContext&);
void sys_var_lookup_entry(GuestContext&);
void sys_vars_destroy_entry(GuestContext&);
// Row order matters for the records: clear runs first, and add comes before the count, id and text
// calls.
void sys_records_clear_entry(GuestContext&);
void sys_vars_configure_entry(GuestContext&);
void sys_record_add_entry(GuestContext&);
void sys_record_count_entry(GuestContext&);
void sys_record_id_entry(GuestContext&);
void sys_record_text1_entry(GuestContext&);
void sys_record_text2_entry(GuestContext&);
void sys_ids_differ_entry(GuestContext&);
void sys_ids_differ_01_entry(GuestContext&);
void sys_ids_differ_02_entry(GuestContext&);
void sys_get_mode_id_entry(GuestContext&);
void sys_set_mode_id_entry(GuestContext&);
void sys_mode_word8_entry(GuestContext&);
void sys_mode_field20_entry(GuestContext&);
void sys_mode_byte12_entry(GuestContext&);
void sys_mode_word8_of_entry(GuestContext&);
void sys_mode_byte12_of_entry(GuestContext&);
void sys_date_format_entry(GuestContext&);
void sys_time_format_entry(GuestContext&);
void sys_is_widescreen_entry(GuestContext&);
void sys_mode_set_id_by_name_entry(GuestContext&);
void sys_mode_find_entry(GuestContext&);
void iopcmd_file_read_settings_entry(GuestContext&);
}  // namespace guest

namespace iop_registration_test {

using namespace iop_system_test;

// One expected binding. The test compares the pointer itself, so a wrapper bound to the wrong
// address is caught even if it would run without trouble.
struct Entry {
  u32 address;
  GuestFn fn;
};

// The rows follow the declarations above and not the addresses: 0x1d5790 comes before 0x1d52f0. A
// new routine needs a declaration, a row here and a higher count at the end of the test, and also
// an entry in args when plain scratch pointers do not suit it.
const Entry ENTRIES[] = {
    {0x1d5790, guest::iopcmd_init_entry},
    {0x1d52f0, guest::iopcmd_table_set_entry},
    {0x1d5310, guest::iopcmd_alloc_entry},
    {0x1d5840, guest::iopcmd_batch_send_entry},
    {0x1d59a0, guest::iopcmd_wait_previous_entry},
    {0x1d52b0, guest::iopcmd_flush_entry},
    {0x1d5a80, guest::iopcmd_print_messages_entry},
    {0x1d5540, guest::iopcmd_rpc_call_entry},
    {0x1d5610, guest::iopcmd_response_irq_entry},
    {0x1d53b0, guest::iopcmd_process_responses_entry},
    {0x1d5460, guest::iopcmd_message_response_entry},
    {0x1bcdb0, guest::iopcmd_file_record_entry},
    {0x1bcde0, guest::iopcmd_file_send_name_entry},
    {0x1bd200, guest::iopcmd_file_slot_alloc_entry},
    {0x1bd280, guest::iopcmd_file_slot_free_entry},
    {0x1bd2a0, guest::iopcmd_file_aux_free_entry},
    {0x1bd2c0, guest::iopcmd_file_slot_find_entry},
    {0x1bd300, guest::iopcmd_file_stream_find_entry},
    {0x1bd340, guest::iopcmd_file_aux_find_entry},
    {0x1bc0b0, guest::iopcmd_file_open_entry},
    {0x1bc290, guest::iopcmd_file_open_split_entry},
    {0x1bc1b0, guest::iopcmd_file_read_chunk_entry},
    {0x1bc3c0, guest::iopcmd_file_cmd6_entry},
    {0x1bc420, guest::iopcmd_file_cmd7_entry},
    {0x1bcd50, guest::iopcmd_file_cmd10_entry},
    {0x1bc050, guest::iopcmd_file_cmd12_entry},
    {0x1bc480, guest::iopcmd_file_request15_entry},
    {0x1bc090, guest::iopcmd_file_set_rate_entry},
    {0x1bc630, guest::iopcmd_file_status_text_entry},
    {0x1bc640, guest::iopcmd_file_status_words_entry},
    {0x1bce90, guest::iopcmd_file_response_entry},
    {0x1bbbd0, guest::iopcmd_file_set_root_entry},
    {0x1bcda0, guest::iopcmd_stream_table_entry},
    {0x1bbc30, guest::iopcmd_file_cd_init_entry},
    {0x1bbcc0, guest::iopcmd_file_init_entry},
    {0x1bc750, guest::iopcmd_file_rpc_check_entry},
    {0x1bd140, guest::iopcmd_file_rpc_query_entry},
    {0x1bd090, guest::iopcmd_file_rpc_set_root_entry},
    {0x1bbde0, guest::iopcmd_file_rpc_fn21_entry},
    {0x1bc660, guest::iopcmd_file_call_sync_entry},
    {0x1bc980, guest::iopcmd_file_read_sync_entry},
    {0x1bc800, guest::iopcmd_file_stream_open_entry},
    {0x1bca90, guest::iopcmd_file_stream_read_entry},
    {0x1bccf0, guest::iopcmd_file_stream_unget_entry},
    {0x1bbf00, guest::iopcmd_file_close_all_entry},
    {0x1d4f10, guest::iop_link_reset_entry},
    {0x1d5190, guest::iop_module_load_entry},
    {0x1d5080, guest::iop_link_bind_entry},
    {0x1b8c20, guest::sys_vars_reset_entry},
    {0x1b8c60, guest::sys_vars_load_default_entry},
    {0x1b8c80, guest::sys_var_count_entry},
    {0x1b8cb0, guest::sys_var_find_entry},
    {0x1b8ce0, guest::sys_var_parse_entry},
    {0x1b8f70, guest::sys_vars_load_entry},
    {0x1b90a0, guest::sys_vars_read_char_entry},
    {0x1b90f0, guest::sys_vars_unget_char_entry},
    {0x1b9160, guest::sys_vars_input_status_entry},
    {0x1b9170, guest::sys_var_lookup_entry},
    {0x1b91f0, guest::sys_vars_destroy_entry},
    {0x1b82e0, guest::sys_records_clear_entry},
    {0x1b82f0, guest::sys_vars_configure_entry},
    {0x1b8450, guest::sys_record_add_entry},
    {0x1b84c0, guest::sys_record_count_entry},
    {0x1b84d0, guest::sys_record_id_entry},
    {0x1b84f0, guest::sys_record_text1_entry},
    {0x1b8510, guest::sys_record_text2_entry},
    {0x1b8530, guest::sys_ids_differ_entry},
    {0x1b8570, guest::sys_ids_differ_01_entry},
    {0x1b8590, guest::sys_ids_differ_02_entry},
    {0x1b85b0, guest::sys_get_mode_id_entry},
    {0x1b85c0, guest::sys_set_mode_id_entry},
    {0x1b85d0, guest::sys_mode_word8_entry},
    {0x1b85e0, guest::sys_mode_field20_entry},
    {0x1b8610, guest::sys_mode_byte12_entry},
    {0x1b8620, guest::sys_mode_word8_of_entry},
    {0x1b8660, guest::sys_mode_byte12_of_entry},
    {0x1b86a0, guest::sys_date_format_entry},
    {0x1b86b0, guest::sys_time_format_entry},
    {0x1b86c0, guest::sys_is_widescreen_entry},
    {0x1b8700, guest::sys_mode_set_id_by_name_entry},
    {0x1b8790, guest::sys_mode_find_entry},
    {0x1bbe80, guest::iopcmd_file_read_settings_entry},
};

// The scratch area runs from 0x250000 up to 0x26a000, which is 26,624 words. It ends below the
// planted texts and tables, so clearing it leaves them alone.
constexpr u32 OBJ = 0x250000, OBJ_BYTES = 0x1a000;

using IopRegistration = IopSystemTest;

// Every routine is bound at its entry and runs through ps2_call against the real IOP side, with
// zeroed objects or the arguments that keep it on the module's own state.
TEST_F(IopRegistration, EveryEntryRunsThroughPs2Call) {
  // link_up captures stderr itself, and the test framework allows one such capture at a time, so
  // it has to finish before the capture below begins.
  link_up();
  put_words(MODE_TABLE, {13});
  engine_vblanks_each_pump();  // close all waits for blanks
  // Keyed by entry address. A routine listed here gets exactly these words and zeros in the
  // remaining registers; one not listed gets eight scratch pointers. RPC_CALL, for example, sees
  // a0 = 3, a1 = IOPCMD, a2 = 4, a3 = 1 and zeros in t0 to t3. A second row with the same key
  // would be dropped without a warning.
  const std::map<u32, std::vector<u32>> args = {
      {TABLE_SET, {1, 0}},
      {BATCH_SEND, {IOPCMD}},
      {WAIT_PREVIOUS, {IOPCMD}},
      {PRINT_MESSAGES, {IOPCMD}},
      {RPC_CALL, {3, IOPCMD, 4, 1}},
      {SLOT_ALLOC, {FILE_BASE}},
      {SLOT_FREE, {FILE_BASE, OBJ}},
      {AUX_FREE, {FILE_BASE, OBJ}},
      {SLOT_FIND, {FILE_BASE, 0x10000}},
      {STREAM_FIND, {FILE_BASE, 0x20000}},
      {AUX_FIND, {FILE_BASE, 7}},
      {RPC_QUERY, {FILE_BASE, OBJ}},
      {RPC_SET_ROOT, {FILE_BASE}},
      {0x1b8ce0, {VARS}},
      {0x1b8f70, {VARS, OBJ}},
      {0x1b90a0, {VARS, OBJ}},
      {0x1b90f0, {VARS, 'x'}},
      {0x1b9160, {VARS}},
      {0x1b9170, {VARS, OBJ}},
      {0x1b91f0, {OBJ, 0}},
      {0x1b82f0, {1, 1, 1}},
      {0x1b8450, {1, OBJ, OBJ}},
      {0x1b84d0, {1}},
      {0x1b84f0, {1}},
      {0x1b8510, {1}},
      {0x1b85c0, {0}},
      {0x1b8620, {0}},
      {0x1b8660, {0}},
      {0x1b8700, {OBJ, 0, OBJ}},
      {0x1b8790, {0, 5}},
  };
  // The guest's calling convention passes the first eight integer arguments in these registers, in
  // this order.
  const u32 regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2, R_T3};
  // The captured text is thrown away at the end; the capture just keeps the routines' output out
  // of the test log.
  testing::internal::CaptureStderr();
  for (const Entry& e : ENTRIES) {
    // A wrong binding is reported but does not stop the loop. The call below goes by address, so
    // whatever is bound there still runs.
    EXPECT_EQ(guest_function_find(e.address), e.fn) << std::hex << e.address;
    // Cleared before each call, so that nothing one routine wrote here is taken for an object by
    // the next.
    for (u32 a = OBJ; a < OBJ + OBJ_BYTES; a += 4) put_u32(a, 0);
    const auto given = args.find(e.address);
    for (u32 i = 0; i < 8; ++i) {
      // The default pointers lie 0x400 bytes apart: argument 0 is 0x250000, argument 3 is 0x250c00
      // and argument 7 is 0x251c00.
      u32 v = OBJ + 0x400 * i;
      // SLOT_FREE lists two words, so a0 and a1 take them and the other six registers become 0.
      if (given != args.end()) v = i < given->second.size() ? given->second[i] : 0;
      reg_set_u32(ctx, regs[i], v);
    }
    // f12 carries the first float argument, so a routine that takes one sees 0 and not a leftover
    // of the previous call.
    ctx.fpr[12].f = 0.0f;
    ps2_call(ctx, e.address);
  }
  testing::internal::GetCapturedStderr();
  // The loop covers just the rows that exist, so a row lost from the table would go unnoticed
  // without this count.
  EXPECT_EQ(sizeof(ENTRIES) / sizeof(ENTRIES[0]), 82u);
}

}  // namespace iop_registration_test
