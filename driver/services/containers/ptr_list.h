// A doubly linked list of pointers that it does not own. It keeps one spare node, so that a removal followed by an
// insertion allocates nothing.
#pragma once

#include <utility>

#include "driver/services/heap.h"

namespace qor {

template <typename T>
class PtrList {
 public:
  struct Node {
    Node* next;
    Node* previous;
    T* value;
  };

  struct Iterator {
    T* operator*() const { return node->value; }
    void operator++() { node = node->next; }
    bool operator==(const Iterator&) const = default;

    Node* node;
  };

  PtrList() = default;
  ~PtrList() { Clear(); }
  PtrList(PtrList&& other) noexcept
      : count_(std::exchange(other.count_, 0)),
        head_(std::exchange(other.head_, nullptr)),
        tail_(std::exchange(other.tail_, nullptr)) {}

  u32 Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  Node* Head() const { return head_; }
  Node* Tail() const { return tail_; }
  Iterator begin() const { return {head_}; }
  Iterator end() const { return {nullptr}; }

  // Inserts after `position`, or at the head when that is null. Null for a null value and without memory.
  [[nodiscard]] Node* Insert(T* value, Node* position) {
    if (!value) return nullptr;
    Node* node = spare_ ? std::exchange(spare_, nullptr) : New<Node>();
    if (!node) return nullptr;
    Node*& link = position ? position->next : head_;
    *node = {link, position, value};
    link = node;
    (node->next ? node->next->previous : tail_) = node;
    ++count_;
    return node;
  }
  [[nodiscard]] Node* PushFront(T* value) { return Insert(value, nullptr); }
  [[nodiscard]] Node* PushBack(T* value) { return Insert(value, tail_); }

  // Answers the node's value; null for a null node.
  T* Remove(Node* node) {
    if (!node) return nullptr;
    T* value = node->value;
    (node->previous ? node->previous->next : head_) = node->next;
    (node->next ? node->next->previous : tail_) = node->previous;
    --count_;
    if (spare_) {
      Delete(node);
    } else {
      spare_ = node;
    }
    return value;
  }
  T* PopFront() { return Remove(head_); }

  // The first node that holds `value`, or null.
  Node* Find(const T* value) const {
    Node* node = head_;
    while (node && node->value != value) node = node->next;
    return node;
  }

  void Clear() {
    while (head_) PopFront();
    Delete(std::exchange(spare_, nullptr));
  }

 private:
  u32 count_ = 0;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  Node* spare_ = nullptr;
};

}  // namespace qor
