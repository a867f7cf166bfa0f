// The users and the definitions of a value.
#include "compiler/ir/inst_list.h"

namespace qor::sc {

// Passes remove the entries of a long list in or against the order of the program, so the search spreads out from the
// last hit.
i32 SCInstList::Find(const SCInst* inst) {
  if (size() <= kMaxOrderedSize) return items_.IndexOf(const_cast<SCInst*>(inst));
  const u32 start = std::min(lastFound_, size() - 1);
  for (u32 distance = 0; distance < size(); ++distance) {
    for (const u32 index : {start + distance, start - distance, size() - 1 - distance}) {
      if (index < size() && items_[index] == inst) return i32(lastFound_ = index);
    }
  }
  return -1;
}

bool SCInstList::Remove(const SCInst* inst) {
  const i32 index = Find(inst);
  if (index < 0) return false;
  if (size() <= kMaxOrderedSize) {
    items_.EraseAt(u32(index));
  } else {
    items_[u32(index)] = items_.back();
    items_.pop_back();
  }
  return true;
}

bool SCInstList::Replace(const SCInst* old, SCInst* replacement) {
  const i32 index = Find(old);
  if (index >= 0) items_[u32(index)] = replacement;
  return index >= 0;
}

}  // namespace qor::sc
