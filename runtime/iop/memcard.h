// The memory-card server: each card port is a host folder "memcard/mc0", "memcard/mc1" below the
// current directory; card directories are host directories and card files host files. Only port
// 0, slot 0 holds a card.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "runtime/iop/sif.h"

constexpr u32 MC_FILES = 16;                 // descriptors, shared by both ports
constexpr u32 MC_CWD_BYTES = 1024;           // current directory with its NUL
constexpr u32 MC_TRANSFER_BYTES = 0x100000;  // one read or write moves at most 1 MiB
constexpr u32 MC_INFO_BYTES = 148;
constexpr u32 MC_ENTRY_BYTES = 64;

// Results of the card requests.
constexpr s32 MC_NEW_CARD = -1;
constexpr s32 MC_NOT_FOUND = -4;
constexpr s32 MC_BAD_FILE = -5;
constexpr s32 MC_NOT_EMPTY = -6;
constexpr s32 MC_TOO_MANY = -7;
constexpr s32 MC_NO_CARD = -10;

// RPC server "mcserv" (0x80000400).
void mc_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
// Creates "memcard" and the port's card folder when missing.
void mc_ensure_dirs(u32 port);
// Host path of a card name on a port: names beginning with '/' start at the card's root, others
// at the port's current directory. Always below the card folder; nullopt when refused ("..",
// drive or device prefixes) or too long.
std::optional<std::filesystem::path> mc_host_path(u32 port, std::string_view name);
// Start state: every file closed, current directories "/", no card seen; called by iop_init.
void mc_reset();
