// The one mapping from a guest file name to a host path. Every file service goes through it.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace host {

// Maps `guest_name` below `root`. Backslash and slash both separate components; each component
// is matched case-insensitively against the directory that holds it (the game's names are upper
// case, the host's file system is case-sensitive), and a component with no match is kept as
// written so that new files can be created. Refused (nullopt): an empty name, an absolute name,
// a drive or device prefix (any ':'), a ".." component, a NUL byte, or a component that is a
// symbolic link resolving outside the root (or to nothing), so no open through the mapped path
// leaves the root. Callers strip device prefixes such as "cdrom0:" and version suffixes such as
// ";1" before calling.
std::optional<std::filesystem::path> map_guest_path(const std::filesystem::path& root,
                                                    std::string_view guest_name);
// Told each host path the mapping gives, when set (null: no cost): the file sweep's reference run
// tells which files were opened by which reader.
extern void (*guest_path_mapped)(const std::filesystem::path& host_path);

}  // namespace host
