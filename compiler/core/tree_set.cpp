// The red-black tree of ArenaTreeSet. The header is red and the root black, so that a walk back from end() can tell the
// header from the root: both are the parent of the other.
#include "compiler/core/tree_set.h"

namespace qor::sc {

// x must be a node, not the header. With no right subtree, the next node is the first ancestor
// reached from its left side. For a lone root the climb goes one step too far: x becomes the
// header and `parent` the root, so the last line returns x, which is end().
const ArenaTreeSet::Links* ArenaTreeSet::Successor(const Links* x) {
  if (x->right) return Leftmost(x->right);
  const Links* parent = Parent(x);
  while (x == parent->right) {
    x = parent;
    parent = Parent(parent);
  }
  // Past the largest node the climb reaches the header from the root, whose right is that node again.
  return x->right != parent ? parent : x;
}

const ArenaTreeSet::Links* ArenaTreeSet::Predecessor(const Links* x) {
  // SetRoot stores a bare address, which keeps the header's colour bit clear. Stepping back from
  // end() needs a nonempty tree, since otherwise the header's parent is null.
  if (IsRed(x) && Parent(Parent(x)) == x) return x->right;  // end(): the largest node.
  if (x->left) return Rightmost(x->left);
  const Links* parent = Parent(x);
  while (x == parent->left) {
    x = parent;
    parent = Parent(parent);
  }
  return parent;
}

void ArenaTreeSet::ResetHeader() {
  // A null root, with both extremes on the header, makes begin() equal end().
  header_.parentWord = 0;
  header_.left = &header_;
  header_.right = &header_;
  size_ = 0;
}

void ArenaTreeSet::ReplaceChild(Links* parent, const Links* old, Links* replacement) {
  // The header is tested first because its left and right are the extremes, not children. A null
  // replacement here empties the tree.
  if (parent == &header_) {
    SetRoot(replacement);
  } else if (parent->left == old) {
    parent->left = replacement;
  } else {
    parent->right = replacement;
  }
}

// x must have a right child. With x = 10, right child 20 and 15 under 20's left, 20 rises, 10
// becomes its left child and 15 becomes 10's right. Key order, and so the extremes, stay the same,
// and SetParent keeps each node's colour.
void ArenaTreeSet::RotateLeft(Links* x) {
  Links* const y = x->right;
  x->right = y->left;
  if (y->left) SetParent(y->left, x);
  Links* const parent = Parent(x);
  SetParent(y, parent);
  ReplaceChild(parent, x, y);
  y->left = x;
  SetParent(x, y);
}

void ArenaTreeSet::RotateRight(Links* x) {
  Links* const y = x->left;
  x->left = y->right;
  if (y->right) SetParent(y->right, x);
  Links* const parent = Parent(x);
  SetParent(y, parent);
  ReplaceChild(parent, x, y);
  y->right = x;
  SetParent(x, y);
}

std::pair<ArenaTreeSet::const_iterator, bool> ArenaTreeSet::InsertUnique(u64 key) {
  InsertHint hint{true, &header_};
  const Links* candidate = nullptr;  // The largest node whose key is at most `key`.
  // Equality goes right and is settled only after the descent, so each level costs one comparison.
  // Inserting 20 where 20 has right child 30 passes 20, then 30, and ends with 20 as the
  // candidate. In an empty tree the hint still names the header.
  for (Links* x = Root(); x;) {
    hint.parent = x;
    hint.goLeft = key < KeyOf(x);
    if (hint.goLeft) {
      x = x->left;
    } else {
      candidate = x;
      x = x->right;
    }
  }
  if (candidate && KeyOf(candidate) == key) return {const_iterator(candidate), false};
  return {const_iterator(InsertNode(key, hint)), true};
}

ArenaTreeSet::Links* ArenaTreeSet::InsertNode(u64 key, InsertHint hint) {
  Node* const node = arena_->Alloc<Node>();
  node->key = key;
  // LinkNode sets no child links, so the node must arrive with both null.
  LinkNode(node, hint);
  return node;
}

void ArenaTreeSet::LinkNode(Links* node, InsertHint hint) {
  Links* const parent = hint.parent;
  SetParent(node, parent);
  if (parent == &header_) {
    SetRoot(node);
    header_.left = node;
    header_.right = node;
  } else if (hint.goLeft) {
    parent->left = node;
    // A new smallest key goes left at every step, so it can only land under the old smallest node.
    if (header_.left == parent) header_.left = node;
  } else {
    parent->right = node;
    if (header_.right == parent) header_.right = node;
  }
  RebalanceAfterInsert(node);
  ++size_;
}

void ArenaTreeSet::RebalanceAfterInsert(Links* x) {
  SetRed(x);
  // The root test is needed because the root's parent, the header, reads as red. A red parent is
  // never the root, so the grandparent is a real node.
  while (x != Root() && IsRed(Parent(x))) {
    Links* parent = Parent(x);
    Links* const grandparent = Parent(parent);
    const bool parentIsLeft = parent == grandparent->left;
    Links* const uncle = parentIsLeft ? grandparent->right : grandparent->left;
    if (IsRed(uncle)) {
      SetBlack(parent);
      SetBlack(uncle);
      SetRed(grandparent);
      x = grandparent;
      continue;
    }
    // An inner child is first rotated to the outside.
    if (x == (parentIsLeft ? parent->right : parent->left)) {
      // For grandparent 30, parent 10 and x = 20, the rotation gives 30, 20, 10 in a line; 20 then
      // rises over red 10 and 30.
      x = parent;
      parentIsLeft ? RotateLeft(x) : RotateRight(x);
      parent = Parent(x);
    }
    SetBlack(parent);
    SetRed(grandparent);
    parentIsLeft ? RotateRight(grandparent) : RotateLeft(grandparent);
  }
  // Recolouring may have carried red up to the root, and Predecessor relies on a black one.
  SetBlack(Root());
}

ArenaTreeSet::const_iterator ArenaTreeSet::find(u64 key) const {
  const Links* candidate = nullptr;
  for (const Links* x = Root(); x;) {
    if (key < KeyOf(x)) {
      x = x->left;
    } else {
      candidate = x;
      x = x->right;
    }
  }
  return candidate && KeyOf(candidate) == key ? const_iterator(candidate) : end();
}

ArenaTreeSet::const_iterator ArenaTreeSet::EraseRange(const_iterator first, const_iterator last, u64* erased) {
  *erased = 0;
  while (first != last) {
    Links* const z = const_cast<Links*>(first.links_);
    // The step comes before the unlink, while z's links still describe the tree. Nodes are
    // relinked and keys never copied, so `first` and `last` stay valid.
    ++first;
    const Unlinked unlinked = UnlinkNode(z);
    if (unlinked.moved != z) {
      // The node that took z's place takes z's colour too; z leaves with the colour of the place it left.
      const uintptr_t movedColour = unlinked.moved->parentWord & kBlack;
      unlinked.moved->parentWord = (unlinked.moved->parentWord & ~kBlack) | (z->parentWord & kBlack);
      z->parentWord = (z->parentWord & ~kBlack) | movedColour;
    }
    // Losing a red position changes no path's count of black nodes.
    if (IsBlack(z)) RebalanceAfterErase(unlinked.child, unlinked.childParent);
    --size_;
    ++*erased;
  }
  return last;
}

u64 ArenaTreeSet::erase(u64 key) {
  const const_iterator found = find(key);
  if (found == end()) return 0;
  u64 erased = 0;
  EraseRange(found, std::next(found), &erased);
  return erased;
}

ArenaTreeSet::Unlinked ArenaTreeSet::UnlinkNode(Links* z) {
  Links* y = z;
  Links* x;
  if (!z->left) {
    x = z->right;
  } else if (!z->right) {
    x = z->left;
  } else {
    // The successor y has no left child, so only its right child x, possibly null, needs a new
    // place.
    y = Leftmost(z->right);
    x = y->right;
  }
  Links* const zParent = Parent(z);
  Links* xParent;
  if (y != z) {
    SetParent(z->left, y);
    y->left = z->left;
    if (y != z->right) {
      xParent = Parent(y);
      if (x) SetParent(x, xParent);
      xParent->left = x;
      y->right = z->right;
      SetParent(z->right, y);
    } else {
      // y keeps its own right subtree here, so x's parent is y itself, not the z it hung from.
      xParent = y;
    }
    ReplaceChild(zParent, z, y);
    SetParent(y, zParent);
    return {x, xParent, y};
  }
  xParent = zParent;
  if (x) SetParent(x, zParent);
  ReplaceChild(zParent, z, x);
  // A node with two children is never an extreme, so only this path updates them. Removing the
  // last node sets both back to the header, as zParent is the header then.
  if (header_.left == z) header_.left = z->right ? Leftmost(x) : zParent;
  if (header_.right == z) header_.right = z->left ? Rightmost(x) : zParent;
  return {x, xParent, z};
}

void ArenaTreeSet::RebalanceAfterErase(Links* x, Links* parent) {
  // Paths through x are one black node short. x may be null, which is why its parent is passed
  // along; after the last node is erased, x and the root are both null and the loop ends.
  while (x != Root() && IsBlack(x)) {
    const bool isLeft = x == parent->left;
    Links* sibling = isLeft ? parent->right : parent->left;
    // The rotation gives x a black sibling under a red parent, which the cases below need.
    if (IsRed(sibling)) {
      SetBlack(sibling);
      SetRed(parent);
      isLeft ? RotateLeft(parent) : RotateRight(parent);
      sibling = isLeft ? parent->right : parent->left;
    }
    Links* near = isLeft ? sibling->left : sibling->right;
    Links* far = isLeft ? sibling->right : sibling->left;
    if (IsBlack(near) && IsBlack(far)) {
      // This evens out both sides but leaves the whole subtree one short, so the shortage moves
      // up. A red parent ends the loop and is blackened at the end.
      SetRed(sibling);
      x = parent;
      parent = Parent(parent);
      continue;
    }
    if (IsBlack(far)) {
      SetBlack(near);
      SetRed(sibling);
      isLeft ? RotateRight(sibling) : RotateLeft(sibling);
      sibling = isLeft ? parent->right : parent->left;
      far = isLeft ? sibling->right : sibling->left;
    }
    // With x null under black 10, and black sibling 20 holding red 30, 20 rises black over black
    // 10 and 30: two black nodes on each path, as before the erase.
    sibling->parentWord = (sibling->parentWord & ~kBlack) | (parent->parentWord & kBlack);
    SetBlack(parent);
    if (far) SetBlack(far);
    isLeft ? RotateLeft(parent) : RotateRight(parent);
    break;
  }
  if (x) SetBlack(x);
}

void ArenaTreeSet::Clear() {
  Links* x = Root();
  // Left children are rotated up until the node in hand has none; then it is detached and its right subtree follows.
  while (x) {
    if (Links* const left = x->left) {
      // Parent words go stale during this walk, which is harmless because it follows only left and
      // right and resets each node it detaches. It needs neither recursion nor a stack.
      x->left = left->right;
      left->right = x;
      x = left;
    } else {
      Links* const next = x->right;
      *x = Links{};
      x = next;
    }
  }
  ResetHeader();
}

}  // namespace qor::sc
