#include "runtime/core/bindings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "runtime/core/memory.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace {

struct Bound {
  u32 address;
  GuestFn fn;
  const char* name;
};

// Sorted by address once the step has run.
std::vector<Bound>& bound() {
  static std::vector<Bound> list;
  return list;
}

std::vector<std::pair<u32, u32>>& code_ranges() {
  static std::vector<std::pair<u32, u32>> ranges;
  return ranges;
}

// The first binding at or above `address`.
std::vector<Bound>::iterator bound_from(u32 address) {
  auto& list = bound();
  return std::lower_bound(list.begin(), list.end(), address,
                          [](const Bound& b, u32 a) { return b.address < a; });
}

const Bound* bound_at(u32 address) {
  const auto it = bound_from(address);
  return it != bound().end() && it->address == address ? &*it : nullptr;
}

// The name of the registered body at `address`, or nullptr.
const char* registered_name(u32 address) {
  const u32 n = guest_function_upper_bound(guest_function_table, guest_function_count, address);
  if (n == 0 || guest_function_table[n - 1].start != address) return nullptr;
  return guest_function_names[n - 1];
}

// The slot's byte offset, or false when the table does not hold the entry that names it.
bool slot_offset(const GuestSlot& s, u32& offset) {
  if (s.slot.table == 0) {
    offset = s.slot.offset;
    return true;
  }
  if (guest_table_slot_of(s.slot.table, s.slot.entry, offset)) return true;
  host::diag("[bind] %s: table 0x%08x holds 0x%08x in none of its first %u slots: not bound\n",
             s.name, s.slot.table, s.slot.entry, GUEST_SLOT_SEARCH_BYTES / 4);
  return false;
}

// One run of the binding step over a set of declarations.
class Binder {
 public:
  Binder(const GuestBuiltTable* const* tables, u32 table_count, const GuestSlot* const* slots,
         u32 slot_count, const GuestTableParent* const* parents, u32 parent_count)
      : tables_(tables), table_count_(table_count), slots_(slots), slot_count_(slot_count),
        parents_(parents), parent_count_(parent_count) {}

  void run() {
    bound().clear();
    build_tables();
    for (u32 i = 0; i < slot_count_; ++i)
      if (built_index(slots_[i]->table) == table_count_) claim_game_slot(*slots_[i]);
    bind_claims();
  }

 private:
  u32 built_index(u32 address) const {
    for (u32 i = 0; i < table_count_; ++i)
      if (tables_[i]->address == address) return i;
    return table_count_;
  }

  // `table` and the tables on its line of parents (declared, or a built table's), nearest first,
  // followed however they branch or loop.
  std::vector<u32> line_of(u32 table) const {
    std::vector<u32> seen{table};
    for (size_t i = 0; i < seen.size(); ++i) {
      auto reach = [&](u32 parent) {
        if (std::find(seen.begin(), seen.end(), parent) == seen.end()) seen.push_back(parent);
      };
      for (u32 k = 0; k < parent_count_; ++k)
        if (parents_[k]->table == seen[i]) reach(parents_[k]->parent);
      for (u32 k = 0; k < table_count_; ++k)
        if (tables_[k]->address == seen[i]) reach(tables_[k]->parent);
    }
    return seen;
  }

  // Whether `ancestor` is `table` or lies on its line of parents.
  bool descends(u32 table, u32 ancestor) const {
    const std::vector<u32> line = line_of(table);
    return std::find(line.begin(), line.end(), ancestor) != line.end();
  }

  // The nearest ancestor of `table` that holds `word` at `offset` too, or 0: there the class
  // keeps that ancestor's operation. A table in a loop of parents with `table` is no ancestor of
  // it, and a built table holds words only in its own bytes.
  u32 ancestor_holding(u32 table, u32 offset, u32 word) const {
    const std::vector<u32> line = line_of(table);
    for (size_t i = 1; i < line.size(); ++i) {
      const u32 a = line[i];
      if (descends(a, table)) continue;
      const u32 built = built_index(a);
      if (built != table_count_ && offset >= tables_[built]->bytes) continue;
      if (mem_load32(a + offset) == word) return a;
    }
    return 0;
  }

  static void add(u32 address, const GuestSlot& s) {
    bound().insert(bound_from(address), Bound{address, s.fn, s.name});
  }

  // Each table copied from its parent, then its own slots given entries; a parent that is a
  // built table itself goes first, so its children copy those entries.
  void build_tables() {
    std::vector<bool> done(table_count_, false);
    for (bool progress = true; progress;) {
      progress = false;
      for (u32 i = 0; i < table_count_; ++i) {
        if (done[i]) continue;
        const u32 parent = built_index(tables_[i]->parent);
        if (parent != table_count_ && parent != i && !done[parent]) continue;
        done[i] = progress = true;
        if (build(*tables_[i]))
          for (u32 k = 0; k < slot_count_; ++k)
            if (slots_[k]->table == tables_[i]->address) bind_built_slot(*slots_[k], *tables_[i]);
      }
    }
    for (u32 i = 0; i < table_count_; ++i)
      if (!done[i])
        host::diag("[bind] table %s: its parents form a cycle: not built\n", tables_[i]->name);
  }

  static bool build(const GuestBuiltTable& t) {
    if (t.bytes == 0 || t.bytes % 4 != 0 || t.address % 4 != 0 ||
        t.address < owned::BUILT_TABLES || t.address > owned::BUILT_TABLES_END ||
        t.bytes > owned::BUILT_TABLES_END - t.address || t.parent == t.address) {
      host::diag("[bind] table %s at 0x%08x (%u bytes) is not in the run-time's table memory: "
                 "not built\n", t.name, t.address, t.bytes);
      return false;
    }
    for (u32 k = 0; k < t.bytes; k += 4) mem_store32(t.address + k, mem_load32(t.parent + k));
    return true;
  }

  void bind_built_slot(const GuestSlot& s, const GuestBuiltTable& t) {
    u32 offset = 0;
    if (!slot_offset(s, offset)) return;
    if (offset % 4 != 0 || offset >= t.bytes) {
      host::diag("[bind] %s: slot +%u lies outside table %s: not bound\n", s.name, offset, t.name);
      return;
    }
    if (next_entry_ >= owned::TABLE_ENTRIES_END) {
      host::diag("[bind] %s: the run-time's table entries are used up: not bound\n", s.name);
      return;
    }
    mem_store32(t.address + offset, next_entry_);
    add(next_entry_, s);
    next_entry_ += 4;
  }

  // A game table's word that may bind: in the executable's code (and in the class's code where
  // the slot asks for it) and no registered function's entry. Bound later, unless a binding of
  // another function claims it too.
  void claim_game_slot(const GuestSlot& s) {
    u32 offset = 0;
    if (!slot_offset(s, offset)) return;
    const u32 word = mem_load32(s.table + offset);
    if (word == 0) {
      host::diag("[bind] %s: slot +%u of table 0x%08x holds 0: not bound\n", s.name, offset,
                 s.table);
      return;
    }
    // The run-time's entries are its built tables' operations: a game table's word there would
    // shadow one of them.
    if (word >= owned::TABLE_ENTRIES && word < owned::TABLE_ENTRIES_END) {
      host::diag("[bind] %s: slot +%u of table 0x%08x holds 0x%08x, an entry of the run-time's "
                 "own tables: not bound\n", s.name, offset, s.table, word);
      return;
    }
    if (!guest_code_holds(word)) {
      host::diag("[bind] %s: slot +%u of table 0x%08x holds 0x%08x, outside the executable's "
                 "code: not bound\n", s.name, offset, s.table, word);
      return;
    }
    const u32 first = s.slot.code_first, last = s.slot.code_last;
    if ((first != 0 || last != 0) && !(word > first && word < last)) {
      // Several tables of one family may hold the same word: it is told once.
      if (refused_.insert({s.name, word}).second)
        host::diag("[bind] %s: slot +%u of table 0x%08x holds 0x%08x, outside its class's own "
                   "code (0x%08x to 0x%08x): not bound\n", s.name, offset, s.table, word, first,
                   last);
      return;
    }
    if (const char* other = registered_name(word)) {
      // The same body reached at its own entry is bound already.
      if (std::strcmp(other, s.name) != 0)
        host::diag("[bind] %s: slot +%u of table 0x%08x holds 0x%08x, where %s is: not bound\n",
                   s.name, offset, s.table, word, other);
      return;
    }
    claims_.push_back(Claim{word, offset, &s, ancestor_holding(s.table, offset, word)});
  }

  struct Claim {
    u32 word, offset;
    const GuestSlot* slot;
    u32 kept;  // the nearest ancestor table holding the word at the offset too, or 0
  };
  static bool same_function(const Claim& a, const Claim& b) {
    return std::strcmp(a.slot->name, b.slot->name) == 0;
  }

  // Each claimed word binds its function, unless bindings of different functions claim it (one
  // line names two of them and the word binds none: which of them the word is, the tables do
  // not say). A claim whose table keeps an ancestor's word at its offset is no operation of the
  // class's own: it binds nothing. Where the word binds an ancestor's claim at that offset, one
  // line names the subclasses' operations kept there; any other such claim gets a line of its
  // own. The same function claiming a word through several tables is no conflict.
  void bind_claims() {
    std::stable_sort(claims_.begin(), claims_.end(),
                     [](const Claim& a, const Claim& b) { return a.word < b.word; });
    for (size_t i = 0; i < claims_.size();) {
      size_t end = i + 1;
      while (end < claims_.size() && claims_[end].word == claims_[i].word) ++end;
      const Claim *bound = nullptr, *other = nullptr;
      for (size_t k = i; k < end && other == nullptr; ++k) {
        if (claims_[k].kept != 0) continue;
        if (bound == nullptr)
          bound = &claims_[k];
        else if (!same_function(claims_[k], *bound))
          other = &claims_[k];
      }
      if (other != nullptr) {
        host::diag("[bind] %s and %s claim 0x%08x (slot +%u of table 0x%08x, slot +%u of table "
                   "0x%08x): neither is bound\n", bound->slot->name, other->slot->name,
                   bound->word, bound->offset, bound->slot->table, other->offset,
                   other->slot->table);
        bound = nullptr;
      }
      if (bound != nullptr) add(bound->word, *bound->slot);
      std::vector<const Claim*> inheriting;
      for (size_t k = i; k < end; ++k) {
        const Claim& c = claims_[k];
        if (c.kept == 0 || (bound != nullptr && same_function(c, *bound))) continue;
        if (bound != nullptr && c.offset == bound->offset &&
            descends(c.slot->table, bound->slot->table))
          inheriting.push_back(&c);
        else
          host::diag("[bind] %s: slot +%u of table 0x%08x holds 0x%08x, as its ancestor 0x%08x "
                     "does there: not bound\n", c.slot->name, c.offset, c.slot->table, c.word,
                     c.kept);
      }
      if (!inheriting.empty()) tell_inherited(*bound, inheriting);
      i = end;
    }
  }

  // One line: the subclasses' operations, their tables and the ancestor's operation bound.
  static void tell_inherited(const Claim& root, const std::vector<const Claim*>& kept) {
    std::string names, tables;
    size_t table_count = 0;
    std::set<std::string> named;
    std::set<u32> listed;
    for (const Claim* c : kept) {
      if (named.insert(c->slot->name).second)
        names += (names.empty() ? "" : ", ") + std::string(c->slot->name);
      if (listed.insert(c->slot->table).second) {
        char t[16];
        std::snprintf(t, sizeof t, "0x%08x", c->slot->table);
        tables += (tables.empty() ? "" : ", ") + std::string(t);
        ++table_count;
      }
    }
    const bool one = table_count == 1;
    host::diag("[bind] %s: table%s %s keep%s the word of %s ancestor 0x%08x at +%u (0x%08x): %s "
               "is bound\n", names.c_str(), one ? "" : "s", tables.c_str(), one ? "s" : "",
               one ? "its" : "their", root.slot->table, root.offset, root.word, root.slot->name);
  }

  const GuestBuiltTable* const* tables_;
  u32 table_count_;
  const GuestSlot* const* slots_;
  u32 slot_count_;
  const GuestTableParent* const* parents_;
  u32 parent_count_;
  u32 next_entry_ = owned::TABLE_ENTRIES;
  std::set<std::pair<std::string, u32>> refused_;  // words refused as another class's
  std::vector<Claim> claims_;
};

}  // namespace

bool guest_table_slot_of(u32 table, u32 entry, u32& offset) {
  for (u32 k = 0; k < GUEST_SLOT_SEARCH_BYTES; k += 4) {
    if (mem_load32(table + k) == entry) {
      offset = k;
      return true;
    }
  }
  return false;
}

void guest_code_clear() { code_ranges().clear(); }

void guest_code_add(u32 begin, u32 end) {
  if (begin < end) code_ranges().emplace_back(begin, end);
}

bool guest_code_holds(u32 address) {
  for (const auto& [begin, end] : code_ranges())
    if (address >= begin && address < end) return true;
  return false;
}

void guest_bindings_clear() { bound().clear(); }

void guest_bind_tables() {
  guest_bind_tables_from(guest_built_table, guest_built_count, guest_slot_table, guest_slot_count,
                         guest_table_parents, guest_table_parent_count);
}

void guest_bind_tables_from(const GuestBuiltTable* const* tables, u32 table_count,
                            const GuestSlot* const* slots, u32 slot_count,
                            const GuestTableParent* const* parents, u32 parent_count) {
  Binder(tables, table_count, slots, slot_count, parents, parent_count).run();
}

GuestFn guest_bound_find(u32 address, const char** name) {
  const Bound* b = bound_at(address);
  if (b == nullptr) return nullptr;
  if (name) *name = b->name;
  return b->fn;
}

std::vector<std::pair<u32, const char*>> guest_bindings_list() {
  std::vector<std::pair<u32, const char*>> out;
  for (const Bound& b : bound()) out.emplace_back(b.address, b.name);
  return out;
}
