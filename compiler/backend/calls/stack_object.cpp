// Where a stack object lies in the objects around it.
#include "compiler/machine/cfg/function_interface.h"

namespace qor::sc {

u64 SCStackObject::StartInParent() const {
  if (!parent) return 0;
  return fromTop ? parent->size - offset - size : offset;
}

u64 SCStackObject::GetStartOffset() const { return parent ? StartInParent() + parent->GetStartOffset() : 0; }

u64 SCStackObject::GetTopOffset() const {
  return parent ? parent->size - StartInParent() - size + parent->GetTopOffset() : 0;
}

void SCStackObject::InsertChild(SCStackObject* child) {
  child->parent = this;
  const auto after = std::upper_bound(children.begin(), children.end(), child, [](const auto* a, const auto* b) {
    return a->StartInParent() < b->StartInParent();
  });
  children.InsertAt(u32(after - children.begin()), child);
}

}  // namespace qor::sc
