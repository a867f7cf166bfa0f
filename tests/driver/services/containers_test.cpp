// The driver's containers, against the standard ones where those can tell.
#include <gmock/gmock.h>

#include <deque>
#include <random>
#include <set>
#include <string>

#include "driver/services/containers/block_arena.h"
#include "driver/services/containers/hash_table.h"
#include "driver/services/containers/inline_vector.h"
#include "driver/services/containers/ptr_queue.h"
#include "driver/services/containers/segmented_list.h"
#include "platform/posix/testing.h"

namespace qor {
namespace {

namespace os = platform::testing;

// Drives the containers through growth, removal and refused allocations, and compares them with
// expected lists, standard containers or fixed values. FailHeapAllocationAfter(0) makes the next
// heap allocation fail and is then spent, so a test arms it again for each further refusal it
// wants. The containers are locals of the test bodies, so they are destroyed before TearDown
// counts the live heap blocks, and a block that one of them kept fails its test there.
struct Containers : testing::Test {
  void TearDown() override {
    // A failure that was armed but never reached would otherwise hit an allocation of a later
    // test.
    os::FailHeapAllocationAfter(std::nullopt);
    EXPECT_EQ(os::LiveHeapBlocks(), 0u);
  }

  // Only the addresses count: the pointer containers hold them without owning them, and no test
  // reads the ints.
  int items[1000];
};

TEST_F(Containers, VectorKeepsItsItemsWhenItCannotGrow) {
  Vector<Owned<int>> vector;
  for (int i : {0, 1, 3}) ASSERT_TRUE(vector.PushBack(MakeOwned<int>(i)));
  ASSERT_TRUE(vector.Insert(2, MakeOwned<int>(2)));
  os::FailHeapAllocationAfter(0);
  // Four items are held, and the fifth needs room that the heap refuses.
  EXPECT_FALSE(vector.PushBack(nullptr));
  // The armed failure is already spent, so this must fail by its size alone: that many pointers
  // take more bytes than size_t can count.
  EXPECT_FALSE(vector.Resize(SIZE_MAX / 2));
  vector.Erase(0);
  EXPECT_THAT(std::span(vector), testing::ElementsAre(testing::Pointee(1), testing::Pointee(2), testing::Pointee(3)));
}

// Up to its own room the heap is never asked; past it the items move there and keep their order.
TEST_F(Containers, InlineVectorAsksTheHeapOnlyPastItsOwnRoom) {
  InlineVector<u32, 3> vector;
  os::FailHeapAllocationAfter(0);
  // The failure stays armed through all three pushes; had one of them asked the heap, it would
  // have failed.
  for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(vector.PushBack(i));
  EXPECT_FALSE(vector.PushBack(3));
  // The fourth push spent the failure, so Resize needs one of its own.
  os::FailHeapAllocationAfter(0);
  EXPECT_FALSE(vector.Resize(4));
  EXPECT_FALSE(vector.IsOnHeap());
  EXPECT_THAT(std::span(vector.data(), vector.size()), testing::ElementsAre(0u, 1u, 2u));
  os::FailHeapAllocationAfter(std::nullopt);
  ASSERT_TRUE(vector.PushBack(3));
  ASSERT_TRUE(vector.Resize(9));
  EXPECT_TRUE(vector.IsOnHeap());
  EXPECT_THAT(std::span(vector.data(), vector.size()), testing::ElementsAre(0u, 1u, 2u, 3u, 0u, 0u, 0u, 0u, 0u));
}

TEST_F(Containers, ListReusesItsSpareNode) {
  PtrList<int> list;
  EXPECT_FALSE(list.PushBack(nullptr));
  auto* middle = list.PushBack(items + 1);
  // Insert puts the item after the given node, which makes the order 0, 1, 2, 3.
  ASSERT_TRUE(list.PushFront(items) && list.PushBack(items + 3) && list.Insert(items + 2, middle));
  EXPECT_EQ(list.Remove(list.Tail()), items + 3);

  // The node freed by Remove serves the first push without the heap; the second push needs a new
  // node and fails, leaving the count at 4.
  os::FailHeapAllocationAfter(0);
  EXPECT_TRUE(list.PushBack(items + 3));
  EXPECT_FALSE(list.PushBack(items + 4));
  int* expected = items;
  for (int* item : list) EXPECT_EQ(item, expected++);
  EXPECT_EQ(list.Count(), 4u);
}

TEST_F(Containers, QueueKeepsItsOrderAsItGrows) {
  PtrQueue<int> queue;
  std::deque<int*> model;
  std::set<u32> capacities;
  // The default seed is fixed by the standard, so the run and the capacities it reaches repeat
  // exactly.
  std::mt19937 random;
  for (int& item : items) {
    ASSERT_TRUE(queue.Push(&item));
    model.push_back(&item);
    capacities.insert(queue.Capacity());
    // Each pop follows a push, so the queue is never empty here. One push in three or so stays,
    // which leaves about 333 of the 1000 pointers at the end: too many for 256, few enough for
    // 384.
    if (random() % 3 == 0) continue;
    ASSERT_EQ(queue.Pop(), model.front());
    model.pop_front();
  }
  EXPECT_THAT(capacities, testing::ElementsAre(16, 128, 256, 384));
}

// Entries stay where they were put as the list grows at either end; a cleared list keeps one block for later.
TEST_F(Containers, SegmentedListGrowsAtBothEndsWithoutMovingItsEntries) {
  SegmentedList<u32, 8> list;
  std::deque<u32> model;
  std::mt19937 random;
  ASSERT_EQ(list.PushBack(0), Status::Ok);
  model.push_back(0);
  // Points at the entry itself, so reading 0 through it after 99 more pushes shows that the entry
  // was not moved.
  const u32* first = &list.Front();
  for (u32 value = 1; value < 100; ++value) {
    const bool atFront = random() % 2 == 0;
    ASSERT_EQ(atFront ? list.PushFront(value) : list.PushBack(value), Status::Ok);
    atFront ? model.push_front(value) : model.push_back(value);
  }
  EXPECT_TRUE(std::ranges::equal(list, model));
  EXPECT_EQ(list.size(), model.size());
  // A step of 7 against blocks of 8 lands on a different place in the block each time.
  for (size_t i = 0; i < model.size(); i += 7) EXPECT_EQ(list[i], model[i]) << i;
  EXPECT_EQ(list.Front(), model.front());
  EXPECT_EQ(list.Back(), model.back());
  EXPECT_EQ(*first, 0u);

  list.Clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  os::FailHeapAllocationAfter(0);
  // All eight entries must fit in the one block that Clear kept, though they come only from the
  // front.
  for (u32 value = 0; value < 8; ++value) ASSERT_EQ(list.PushFront(value), Status::Ok);
  EXPECT_EQ(list.PushBack(8), Status::OutOfMemory);
  os::FailHeapAllocationAfter(0);
  EXPECT_EQ(list.PushFront(8), Status::OutOfMemory);
  EXPECT_THAT(list, testing::ElementsAre(7, 6, 5, 4, 3, 2, 1, 0));
}

TEST_F(Containers, HashTableFindsAndRemoves) {
  using Key = std::array<u32, 4>;
  HashTable<Key, u32> table;
  ASSERT_TRUE(table.Init({.log2BucketCount = 4, .moveHits = true}));
  // The table takes over the values, and TearDown would count any that it did not free. With 16
  // buckets for 200 entries, the buckets must hold several each.
  for (u32 i = 0; i < 200; ++i) ASSERT_EQ(table.Insert({0, i % 2, 0, i}, New<u32>(i)), HResult::Ok);
  table.RemoveIf([](const Key& key) { return key[1] == 1; });
  for (u32 i = 0; i < 200; ++i) {
    const u32* value = table.Find({0, i % 2, 0, i});
    // ~0u stands for a missing entry, as no stored value goes beyond 199.
    EXPECT_EQ(value ? *value : ~0u, i % 2 == 0 ? i : ~0u);
  }
}

TEST_F(Containers, BoundedHashTableEvictsTheOldest) {
  using enum HashTableConfig::KeyMode;
  const struct {
    HashTableConfig config;
    std::vector<u32> survivors;
  } kCases[] = {
      {{.keyMode = FirstWord, .log2BucketCount = 0, .maxEntries = 4, .evictionBatch = 2}, {2, 3, 4}},
      {{.keyMode = FirstWord, .log2BucketCount = 0, .moveHits = true, .maxEntries = 4, .evictionBatch = 2}, {0, 3, 4}},
      {{.keyMode = FirstWord, .log2BucketCount = 1, .insertAt = BucketEnd::Back, .maxEntries = 4, .evictionBatch = 3},
       {3, 4}},
      {{.maxEntries = 4}, {4}},
      {{.maxEntries = 4, .evictionBatch = 0}, {4}},
      {{.keyMode = LastOnly}, {}},
  };
  // Inserting key 4 into a table full at 4 entries evicts a batch first: a batch of 2 drops 0 and
  // 1, while a batch left out or 0 drops everything. LastOnly accepts each insertion, yet Find
  // gives none of them back.
  for (const auto& [config, survivors] : kCases) {
    HashTable<u32, u32> table;
    ASSERT_TRUE(table.Init(config));
    for (u32 key = 0; key < 5; ++key) {
      // With moveHits, this hit makes key 0 the newest before each insertion, so the batch of 2
      // takes 1 and 2 instead. Without it, the lookup changes nothing.
      table.Find(0);
      ASSERT_EQ(table.Insert(key, New<u32>()), HResult::Ok);
    }
    std::vector<u32> found;
    for (u32 key = 0; key < 5; ++key) {
      if (table.Find(key)) found.push_back(key);
    }
    EXPECT_EQ(found, survivors);
  }
}

// The byte hash's values over every length of tail, a whole block, and blocks with a tail: the first byte picks the
// starting value, so keys that differ only there differ from the start.
TEST_F(Containers, ByteHashGivesItsKnownValues) {
  const auto hash = [](std::string_view text) { return HashBytes(std::as_bytes(std::span(text))); };
  std::string counting;
  for (char byte = 0; byte < 12; ++byte) counting.push_back(byte);
  std::string high;
  // The counter is wider than a char because a char could never pass 0xFF and end the loop.
  for (u32 byte = 0xF0; byte <= 0xFF; ++byte) high.push_back(char(byte));
  EXPECT_EQ(hash(""), 0xB788D4BDu);
  // The explicit length keeps the zero byte, which would otherwise end the text and leave it
  // empty.
  EXPECT_EQ(hash(std::string_view("\0", 1)), 0xB7034BABu);
  EXPECT_EQ(hash("\x01\x02\x03\x04"), 0x907371F4u);
  EXPECT_EQ(hash(counting), 0xCD0C25C7u);
  EXPECT_EQ(hash(std::string_view(counting).substr(1)), 0x66C595B9u);
  EXPECT_EQ(hash("Four score and seven years ago"), 0x398C8E98u);
  EXPECT_EQ(hash(high), 0x27612866u);
}

TEST_F(Containers, BlockArenaRecoversFromAFailedBlock) {
  BlockArena<u64> arena;
  std::set<u64*> elements{arena.Allocate()};
  os::FailHeapAllocationAfter(0);
  // The first block has room for one element only, so the second allocation already asks the heap.
  EXPECT_EQ(arena.Allocate(), nullptr);
  for (int i = 1; i < 15; ++i) elements.insert(arena.Allocate());
  EXPECT_EQ(elements.size(), 15u);
  // The elements share blocks: the first holds one, and the other fourteen sit in three more.
  EXPECT_EQ(os::LiveHeapBlocks(), 4u);
}

}  // namespace
}  // namespace qor
