#include "runtime/host/paths.h"

#include <strings.h>

#include <string>
#include <system_error>

namespace host {
namespace {

// The entry of `dir` whose name equals `name` ignoring case; an exact match wins.
std::string match_component(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) return name;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string candidate = entry.path().filename().string();
    if (strcasecmp(candidate.c_str(), name.c_str()) == 0) return candidate;
  }
  return name;
}

// True when `p` (absolute, without "." or ".." components) is `root` or lies below it.
bool below(const std::filesystem::path& root, const std::filesystem::path& p) {
  auto q = p.begin();
  for (const auto& part : root) {
    if (part.empty()) continue;  // the last element of a root that ends in a separator
    if (q == p.end() || *q != part) return false;
    ++q;
  }
  return true;
}

// A component that is a symbolic link is followed only when what it resolves to stays below
// the root; a link that resolves to nothing (or cannot be resolved) is refused, since opening it
// for writing would create its target wherever it points.
bool link_stays_inside(const std::filesystem::path& real_root, const std::filesystem::path& p) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) return true;
  const std::filesystem::path target = std::filesystem::canonical(p, ec);
  return !ec && below(real_root, target);
}

}  // namespace

void (*guest_path_mapped)(const std::filesystem::path& host_path) = nullptr;

std::optional<std::filesystem::path> map_guest_path(const std::filesystem::path& root,
                                                    std::string_view guest_name) {
  if (guest_name.empty()) return std::nullopt;
  if (guest_name.front() == '/' || guest_name.front() == '\\') return std::nullopt;
  if (guest_name.find(':') != std::string_view::npos) return std::nullopt;
  if (guest_name.find('\0') != std::string_view::npos) return std::nullopt;

  std::error_code ec;
  const std::filesystem::path real_root =
      std::filesystem::weakly_canonical(std::filesystem::absolute(root, ec), ec);
  if (ec) return std::nullopt;
  std::filesystem::path out = root;
  size_t start = 0;
  bool any = false;
  while (start <= guest_name.size()) {
    size_t end = guest_name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = guest_name.size();
    std::string part(guest_name.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    out /= match_component(out, part);
    if (!link_stays_inside(real_root, out)) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  if (guest_path_mapped != nullptr) guest_path_mapped(out);
  return out;
}

}  // namespace host
