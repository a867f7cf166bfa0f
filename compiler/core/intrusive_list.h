// The doubly linked list that holds blocks and instructions, with the links inside the elements.
#pragma once

#include <cassert>
#include <iterator>

#include "compiler/core/arena_vector.h"

namespace qor::sc {

template <typename T>
class SCList;

// The base of an element: class SCMachineInst : public SCListNode<SCMachineInst>.
template <typename T>
class SCListNode {
 public:
  SCListNode() = default;

  // A copy of an element is in no list.
  SCListNode(const SCListNode&) {}
  SCListNode& operator=(const SCListNode&) { return *this; }

  // Null at the ends of the list.
  T* Next() const { return next_ && next_->next_ ? static_cast<T*>(next_) : nullptr; }
  T* Prev() const { return prev_ && prev_->prev_ ? static_cast<T*>(prev_) : nullptr; }

  bool IsLinked() const { return prev_ && !unlinked_; }

  void LinkBefore(SCListNode* position) { LinkBetween(position->prev_, position); }
  void LinkAfter(SCListNode* position) { LinkBetween(position, position->next_); }

  // The element keeps its own links, so a walk that stands on it can go on.
  void Unlink() {
    assert(IsLinked());
    prev_->next_ = next_;
    next_->prev_ = prev_;
    unlinked_ = true;
  }

 private:
  friend class SCList<T>;

  void LinkBetween(SCListNode* before, SCListNode* after) {
    assert(!IsLinked() && before->next_ == after && after->prev_ == before);
    prev_ = before;
    next_ = after;
    before->next_ = after->prev_ = this;
    unlinked_ = false;
  }

  SCListNode* prev_ = nullptr;
  SCListNode* next_ = nullptr;
  bool unlinked_ = false;
};

// The list does not own its elements. Walks yield T*.
template <typename T>
class SCList {
  using Node = SCListNode<T>;

 public:
  // Steps when the loop's body has run: it visits what the body inserts ahead, and survives the unlinking (but not
  // the relinking) of the current element.
  template <bool kForward>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T*;

    explicit Iterator(Node* node = nullptr) : node_(node) {}
    T* operator*() const { return static_cast<T*>(node_); }
    Iterator& operator++() {
      do node_ = kForward ? node_->next_ : node_->prev_;
      while (node_->unlinked_);
      return *this;
    }
    Iterator operator++(int) { return std::exchange(*this, ++Iterator(*this)); }
    bool operator==(const Iterator&) const = default;

   private:
    Node* node_;
  };

  // Steps before the loop's body runs: the body may move the current element anywhere, and what it inserts next to
  // that element is not visited.
  template <bool kForward>
  class EarlyIterator {
   public:
    explicit EarlyIterator(Node* node) { MoveTo(node); }
    T* operator*() const { return static_cast<T*>(node_); }
    void operator++() {
      while (following_->unlinked_) following_ = Step(following_);
      MoveTo(following_);
    }
    bool operator==(const EarlyIterator& other) const { return node_ == other.node_; }

   private:
    static Node* Step(Node* node) { return kForward ? node->next_ : node->prev_; }
    void MoveTo(Node* node) {
      node_ = node;
      following_ = Step(node);
    }

    Node* node_;
    Node* following_;
  };

  SCList() { Clear(); }
  SCList(const SCList&) = delete;
  SCList& operator=(const SCList&) = delete;

  bool empty() const { return head_.next_ == &tail_; }
  T* First() const { return head_.Next(); }
  T* Last() const { return tail_.Prev(); }

  // Walks the list.
  u32 Count() const { return u32(std::distance(begin(), end())); }

  void Append(T* element) { element->Node::LinkBefore(&tail_); }
  void Prepend(T* element) { element->Node::LinkAfter(&head_); }
  static void InsertBefore(T* position, T* element) { element->Node::LinkBefore(position); }
  static void InsertAfter(T* position, T* element) { element->Node::LinkAfter(position); }
  static void Remove(T* element) { element->Node::Unlink(); }

  // Moves `first` and everything after it from the list `from` to the end of this one.
  void SpliceTail(SCList& from, T* first) {
    assert(&from != this);
    Node* const begin = first;
    Node* const last = from.tail_.prev_;
    Join(begin->prev_, &from.tail_);
    Join(tail_.prev_, begin);
    Join(last, &tail_);
  }

  void Clear() {
    for (Node* node = head_.next_; node && node != &tail_; node = node->next_) node->unlinked_ = true;
    Join(&head_, &tail_);
  }

  Iterator<true> begin() const { return Iterator<true>(head_.next_); }
  Iterator<true> end() const { return Iterator<true>(&tail_); }
  Iterator<false> rbegin() const { return Iterator<false>(tail_.prev_); }
  Iterator<false> rend() const { return Iterator<false>(&head_); }

  IteratorRange<EarlyIterator<true>> Early() const {
    return {EarlyIterator<true>(head_.next_), EarlyIterator<true>(&tail_)};
  }
  IteratorRange<EarlyIterator<false>> EarlyReversed() const {
    return {EarlyIterator<false>(tail_.prev_), EarlyIterator<false>(&head_)};
  }

 private:
  static void Join(Node* before, Node* after) {
    before->next_ = after;
    after->prev_ = before;
  }

  mutable Node head_;
  mutable Node tail_;
};

}  // namespace qor::sc
