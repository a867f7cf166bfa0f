// The node-list hash set, the bucket-vector hash table and the in-place sorts.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "compiler/core/arena_hash_table.h"
#include "compiler/core/bucket_hash_table.h"
#include "compiler/core/hash.h"
#include "compiler/core/sort.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class BucketTables : public testing::Test {
 protected:
  test::TestCompiler compiler;
  SCArena arena{*compiler};
  std::mt19937 random{11};
};

std::vector<u64> KeysInListOrder(const SCArenaHashTable& table) {
  std::vector<u64> keys;
  for (const SCArenaHashTable::Node& node : table) keys.push_back(node.key);
  return keys;
}

// Each bucket's nodes form one run of the list.
bool BucketsAreRuns(const SCArenaHashTable& table) {
  std::set<u64> started;
  const SCArenaHashTable::Node* previous = nullptr;
  for (const SCArenaHashTable::Node& node : table) {
    const u64 bucket = table.BucketOf(node.hash);
    if (previous && table.BucketOf(previous->hash) == bucket) continue;
    if (!started.insert(bucket).second) return false;
    previous = &node;
  }
  return true;
}

TEST(ArenaHashTableHash, GivesItsKnownValues) {
  EXPECT_EQ(SCArenaHashTable::Hash(0), 0x77CFA1EEF01BCA90u);
  EXPECT_EQ(SCArenaHashTable::Hash(8), 0x3A1F6363F43EC697u);
}

TEST_F(BucketTables, ArenaHashTableSizesItsBucketsByTheLoadFactor) {
  struct Case {
    float maxLoadFactor;
    u64 count;
    u64 buckets;
  };
  for (const Case& row : std::initializer_list<Case>{
           {1.0f, 0, 4},
           {1.0f, 3, 4},
           {1.0f, 4, 8},
           {1.0f, 7, 8},
           {1.0f, 8, 16},
           {0.5f, 1, 4},
           {0.5f, 2, 8},
           {2.0f, 9, 8},
           {4.0f, 100, 32},
           // A quotient past 64 bits counts as none.
           {1e-20f, ~u64{0}, 4},
           // More buckets than the arena could give are asked of it all the same, for it to refuse.
           {0.3f, u64{1} << 62, u64{1} << 63},
       }) {
    const SCArenaHashTable table(arena, row.maxLoadFactor);
    EXPECT_EQ(table.BucketCountFor(row.count), row.buckets) << row.maxLoadFactor << " " << row.count;
  }
}

TEST_F(BucketTables, ArenaHashTableGrowsByHalfItsSizePastItsThreshold) {
  SCArenaHashTable table(arena);
  EXPECT_EQ(table.Threshold(), 0u);
  // Inserting the key of the given ordinal leaves that many buckets.
  const std::map<u64, u64> bucketsAfter = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}};
  for (u64 key = 1; key <= 17; ++key) {
    EXPECT_TRUE(table.Insert(key * 1000).second);
    if (bucketsAfter.contains(key)) {
      EXPECT_EQ(table.BucketCount(), bucketsAfter.at(key)) << key;
      EXPECT_EQ(table.Threshold(), table.BucketCount()) << key;
    }
  }

  SCArenaHashTable sparse(arena, 0.5f);
  sparse.Insert(1);
  EXPECT_EQ(sparse.BucketCount(), 4u);
  EXPECT_EQ(sparse.Threshold(), 2u);
  sparse.Reserve(2);
  EXPECT_EQ(sparse.BucketCount(), 4u) << "room within the threshold";
  sparse.Reserve(40);
  EXPECT_EQ(sparse.BucketCount(), 128u);
  EXPECT_TRUE(sparse.Contains(1));
}

TEST_F(BucketTables, ArenaHashTableKeepsOneNodeOfAKey) {
  SCArenaHashTable table(arena);
  EXPECT_FALSE(table.Find(5));
  const auto [first, inserted] = table.Insert(5);
  EXPECT_TRUE(inserted);
  const auto [again, insertedAgain] = table.Insert(5);
  EXPECT_FALSE(insertedAgain);
  EXPECT_EQ(again, first);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.Find(SCArenaHashTable::Hash(5), 5), first);
  EXPECT_FALSE(table.Find(SCArenaHashTable::Hash(5), 6)) << "the key is compared as well as the hash";
}

// A new key goes first in its bucket; a key of an empty bucket goes first in the list.
TEST_F(BucketTables, ArenaHashTableLinksANewKeyFirstInItsBucket) {
  SCArenaHashTable table(arena);
  std::map<u64, std::vector<u64>> keysOfBucket;
  for (u64 key = 0; keysOfBucket.size() < 2 || keysOfBucket.begin()->second.size() < 2; ++key) {
    keysOfBucket[SCArenaHashTable::Hash(key) & 3].push_back(key);
  }
  const u64 a = keysOfBucket.begin()->second[0], c = keysOfBucket.begin()->second[1];
  const u64 b = std::next(keysOfBucket.begin())->second[0];
  for (const u64 key : {a, b, c}) table.Insert(key);
  ASSERT_EQ(table.BucketCount(), 4u);
  EXPECT_THAT(KeysInListOrder(table), ElementsAre(b, c, a));
}

TEST_F(BucketTables, ArenaHashTableFindsEveryKeyAfterRehashesWithBucketsInRuns) {
  for (const float maxLoadFactor : {1.0f, 0.75f, 3.0f}) {
    SCArenaHashTable table(arena, maxLoadFactor);
    std::set<u64> model;
    for (u32 step = 0; step < 3000; ++step) {
      // Keys that share their low bits, and repeats.
      const u64 key = u64(random() % 1500) << (step % 3 == 0 ? 20 : 0);
      EXPECT_EQ(table.Insert(key).second, model.insert(key).second);
      if (step % 500 == 0) {
        ASSERT_TRUE(BucketsAreRuns(table)) << step;
      }
    }
    EXPECT_EQ(table.size(), model.size());
    EXPECT_TRUE(BucketsAreRuns(table));
    EXPECT_LE(table.size(), table.Threshold());
    const std::vector<u64> listed = KeysInListOrder(table);
    EXPECT_EQ(std::set<u64>(listed.begin(), listed.end()), model);
    EXPECT_EQ(listed.size(), model.size());
    for (const u64 key : model) EXPECT_TRUE(table.Contains(key)) << key;
    for (u64 key = 1500; key < 1600; ++key) EXPECT_FALSE(table.Contains(key)) << key;

    // A rehash to fewer buckets also keeps every key and its bucket's run.
    table.Rehash(8);
    EXPECT_TRUE(BucketsAreRuns(table));
    for (const u64 key : model) EXPECT_TRUE(table.Contains(key)) << key;
  }
}

TEST_F(BucketTables, ArenaHashTableClearsToAnEmptyTableThatKeepsItsBucketCount) {
  SCArenaHashTable table(arena);
  for (u64 key = 0; key < 20; ++key) table.Insert(key);
  const u64 buckets = table.BucketCount();
  table.Clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.Threshold(), 0u);
  EXPECT_EQ(table.begin(), table.end());
  EXPECT_FALSE(table.Contains(3));
  table.Insert(3);
  EXPECT_EQ(table.BucketCount(), buckets) << "the new array is as large as the last";
  EXPECT_THAT(KeysInListOrder(table), ElementsAre(3u));
  table.Clear();
  table.Clear();
  EXPECT_TRUE(table.empty());
}

struct Record {
  u32 key;
  u32 serial;
};

i32 SameKey(const Record* item, const Record* key) { return item->key == key->key ? 0 : 1; }
u32 HashOfKey(const Record* key, const Record*) { return SCHashU32(key->key); }
u32 KeyItself(const Record* key, const Record*) { return key->key; }

using RecordTable = SCHashTable<const Record*>;

std::vector<const Record*> Walk(const RecordTable& table) {
  std::vector<const Record*> items;
  for (const Record* item : table) items.push_back(item);
  return items;
}

using Multimap = SCArenaMultimap<i32, u32>;

// The keys of the list, in its order, and whether each key's nodes lie side by side and each bucket's in one run.
struct MultimapList {
  explicit MultimapList(const Multimap& table) {
    std::set<i32> closedKeys;
    std::set<u64> closedBuckets;
    const Multimap::Node* previous = nullptr;
    for (const Multimap::Node& node : table.All()) {
      keys.push_back(node.key);
      if (previous && previous->key != node.key) {
        groupsAreRuns &= closedKeys.insert(previous->key).second && !closedKeys.contains(node.key);
        const u64 left = table.BucketOf(previous->hash);
        if (left != table.BucketOf(node.hash)) {
          bucketsAreRuns &= closedBuckets.insert(left).second && !closedBuckets.contains(table.BucketOf(node.hash));
        }
      }
      previous = &node;
    }
  }
  std::vector<i32> keys;
  bool groupsAreRuns = true;
  bool bucketsAreRuns = true;
};

std::vector<u32> ValuesOf(const Multimap& table, i32 key) {
  std::vector<u32> values;
  for (const Multimap::Node& node : table.EqualRange(key)) values.push_back(node.value);
  return values;
}

// A key is taken as a signed 32-bit number, widened with its sign, and mixed without the step that addresses take.
TEST(ArenaMultimapHash, WidensItsKeyWithItsSign) {
  enum class Opcode : u16 { Some = 300 };
  EXPECT_EQ(Multimap::Hash(0), 0x77CFA1EEF01BCA90u);
  EXPECT_EQ(Multimap::Hash(1), 0x5BCA7C69B794F8CEu);
  EXPECT_EQ(Multimap::Hash(-1), 0x1F89206E3F8EC794u);
  EXPECT_EQ(Multimap::Hash(300), 0x9BEB6E5837D6D652u);
  EXPECT_EQ((SCArenaMultimap<Opcode, u32>::Hash(Opcode::Some)), 0x9BEB6E5837D6D652u);
  EXPECT_NE(Multimap::Hash(8), SCArenaHashTable::Hash(8));
}

// Sixteen buckets to begin with, made at the first insertion; at a load factor of two the table grows at 33 and 65
// nodes, to half as many buckets again as the nodes it then holds would need.
TEST_F(BucketTables, ArenaMultimapStartsWithSixteenBucketsAndGrowsPastItsLoad) {
  Multimap table(arena);
  EXPECT_EQ(table.BucketCount(), 16u);
  EXPECT_FALSE(table.HasBuckets());
  EXPECT_EQ(table.Threshold(), 0u);
  EXPECT_EQ(table.MaxLoadFactor(), 1.0f);
  table.SetMaxLoadFactor(2.0f);
  const std::map<u32, u64> bucketsAfter = {{1, 16}, {32, 16}, {33, 32}, {64, 32}, {65, 64}, {128, 64}, {129, 128}};
  for (u32 n = 1; n <= 129; ++n) {
    table.InsertEqual(i32(n % 7), n);
    if (bucketsAfter.contains(n)) {
      EXPECT_EQ(table.BucketCount(), bucketsAfter.at(n)) << n;
      EXPECT_EQ(table.Threshold(), 2 * table.BucketCount()) << n;
    }
  }
  EXPECT_EQ(table.size(), 129u);

  Multimap small(arena, 4.0f);
  small.InsertEqual(1, 1);
  EXPECT_EQ(small.BucketCount(), 16u) << "never fewer buckets than it was made with";
}

// However often the table grows, and to whatever size it is rehashed, each key's values come out in the order they
// went in, the nodes of a key side by side and those of a bucket in one run.
TEST_F(BucketTables, ArenaMultimapKeepsTheOrderOfEachKeysValuesThroughRehashes) {
  for (const float maxLoadFactor : {1.0f, 2.0f, 0.5f}) {
    Multimap table(arena, maxLoadFactor);
    std::map<i32, std::vector<u32>> model;
    std::uniform_int_distribution<i32> keys(-40, 40);
    u64 rehashes = 0;
    for (u32 value = 0; value < 600; ++value) {
      const i32 key = keys(random);
      const u64 buckets = table.BucketCount();
      const Multimap::Node* const node = table.InsertEqual(key, value);
      EXPECT_EQ(node->key, key);
      EXPECT_EQ(node->value, value);
      rehashes += table.BucketCount() != buckets;
      model[key].push_back(value);
      if (value % 50 == 0) {
        const MultimapList list(table);
        EXPECT_TRUE(list.groupsAreRuns) << value;
        EXPECT_TRUE(list.bucketsAreRuns) << value;
      }
    }
    EXPECT_GE(rehashes, 2u) << maxLoadFactor;
    for (const auto& [key, values] : model) EXPECT_EQ(ValuesOf(table, key), values) << key;
    for (const u64 bucketCount : {u64{8}, u64{4}, u64{256}}) {
      table.Rehash(bucketCount);
      const MultimapList list(table);
      EXPECT_TRUE(list.groupsAreRuns && list.bucketsAreRuns) << bucketCount;
      EXPECT_EQ(list.keys.size(), 600u);
      for (const auto& [key, values] : model) EXPECT_EQ(ValuesOf(table, key), values) << key;
    }
  }
}

// A key of an empty bucket goes first in the list, another of a bucket that has nodes first in its run, and a value
// of a key that the table holds after the key's last; where that last node led another bucket, the new node leads it.
TEST_F(BucketTables, ArenaMultimapLinksEachNodeWhereItsKeyAndBucketPutIt) {
  Multimap table(arena);
  table.InsertEqual(0, 0);  // Makes the sixteen buckets.
  const auto bucketOf = [&](i32 key) { return table.BucketOf(Multimap::Hash(key)); };
  i32 other = 1;
  while (bucketOf(other) == bucketOf(0)) ++other;
  i32 neighbour = other + 1;
  while (bucketOf(neighbour) != bucketOf(0)) ++neighbour;
  table.InsertEqual(other, 1);  // Empty bucket: first in the list.
  EXPECT_EQ(MultimapList(table).keys, (std::vector<i32>{other, 0}));
  table.InsertEqual(other, 2);      // After its group, and so before the bucket of 0, which it now leads.
  table.InsertEqual(neighbour, 3);  // First in the run of the bucket of 0.
  EXPECT_EQ(MultimapList(table).keys, (std::vector<i32>{other, other, neighbour, 0}));
  table.InsertEqual(0, 4);
  EXPECT_EQ(MultimapList(table).keys, (std::vector<i32>{other, other, neighbour, 0, 0}));
  EXPECT_EQ(ValuesOf(table, other), (std::vector<u32>{1, 2}));
  EXPECT_EQ(ValuesOf(table, 0), (std::vector<u32>{0, 4}));
  EXPECT_EQ(ValuesOf(table, neighbour), (std::vector<u32>{3}));
  EXPECT_EQ(table.FindNode(Multimap::Hash(0), 0)->value, 0u) << "the first node of the group";
}

TEST_F(BucketTables, ArenaMultimapFindsNothingInAnEmptyTableOrForAnAbsentKey) {
  Multimap table(arena);
  EXPECT_TRUE(table.EqualRange(5).empty());
  EXPECT_EQ(table.FindNode(Multimap::Hash(5), 5), nullptr);
  EXPECT_TRUE(table.All().empty());
  table.InsertEqual(5, 1);
  EXPECT_TRUE(table.EqualRange(6).empty());
  EXPECT_EQ(table.EqualRange(6).First(), nullptr);
  EXPECT_EQ(table.FindNode(Multimap::Hash(5), 6), nullptr) << "the key is compared as well as the hash";
  table.Clear();
  EXPECT_TRUE(table.EqualRange(5).empty());
  EXPECT_EQ(table.size(), 0u);
}

TEST_F(BucketTables, HashTableRoundsItsCapacityUpToAPowerOfTwo) {
  for (const auto& [capacity, buckets] : std::initializer_list<std::pair<u32, u32>>{{1, 1}, {3, 4}, {4, 4}, {5, 8}}) {
    EXPECT_EQ(RecordTable(arena, SameKey, HashOfKey, capacity).BucketCount(), buckets) << capacity;
  }
}

// A table doubles when, before an insertion, it held more than four items per bucket, or when the bucket the item
// joins then holds more items than there are buckets.
TEST_F(BucketTables, HashTableDoublesWhenCrowded) {
  std::vector<Record> records(70);
  for (u32 i = 0; i < records.size(); ++i) records[i] = {i, i};

  RecordTable single(arena, SameKey, KeyItself, 1);
  single.Insert(&records[0]);
  EXPECT_EQ(single.BucketCount(), 1u);
  single.Insert(&records[0]);
  EXPECT_EQ(single.BucketCount(), 2u) << "two items in one bucket";

  RecordTable table(arena, SameKey, KeyItself, 4);
  const std::map<u32, u32> bucketsAfter = {{15, 4}, {16, 8}, {32, 8}, {33, 16}, {64, 16}, {65, 32}};
  for (u32 key = 0; key <= 65; ++key) {
    table.Insert(&records[key]);
    EXPECT_EQ(table.size(), key + 1);
    if (bucketsAfter.contains(key)) {
      EXPECT_EQ(table.BucketCount(), bucketsAfter.at(key)) << key;
    }
  }
  for (u32 key = 0; key <= 65; ++key) EXPECT_EQ(table.Find(&records[key]), &records[key]) << key;
  EXPECT_FALSE(table.Find(&records[66]));
  // A split bucket keeps its items in their order.
  for (u32 bucket = 0; bucket < table.BucketCount(); ++bucket) {
    const std::span<const Record* const> items = table.BucketItems(bucket);
    EXPECT_TRUE(std::ranges::is_sorted(items, {}, &Record::key)) << bucket;
    for (const Record* item : items) EXPECT_EQ(item->key % 32, bucket);
  }
}

TEST_F(BucketTables, HashTableFindsAndRemovesTheNewestMatchFirst) {
  const Record older{7, 0}, newer{7, 1}, other{8, 2}, absent{9, 3};
  RecordTable table(arena, SameKey, HashOfKey, 2);
  for (const Record* item : {&older, &other, &newer}) table.Insert(item);
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.Find(&older), &newer);
  table.Remove(&absent);
  EXPECT_EQ(table.size(), 3u);
  table.Remove(&older);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.Find(&older), &older);
  table.Remove(&older);
  EXPECT_FALSE(table.Find(&older));
  EXPECT_EQ(table.Find(&other), &other);
  table.Remove(&older);
  EXPECT_EQ(table.size(), 1u);
}

TEST_F(BucketTables, HashTableWalksBucketsInOrderAndEachFromItsNewestItem) {
  std::vector<Record> records(300);
  for (u32 i = 0; i < records.size(); ++i) records[i] = {u32(random() % 40), i};
  RecordTable table(arena, SameKey, HashOfKey, 1);
  EXPECT_TRUE(Walk(table).empty());
  for (const Record& record : records) table.Insert(&record);

  std::vector<const Record*> expected;
  for (const Record& record : records) expected.push_back(&record);
  const u32 mask = table.BucketCount() - 1;
  std::ranges::sort(expected, [&](const Record* a, const Record* b) {
    return std::pair(SCHashU32(a->key) & mask, b->serial) < std::pair(SCHashU32(b->key) & mask, a->serial);
  });
  EXPECT_THAT(Walk(table), ElementsAreArray(expected));

  table.Clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_TRUE(Walk(table).empty());
  EXPECT_FALSE(table.Find(&records[0]));
  table.Insert(&records[0]);
  EXPECT_THAT(Walk(table), ElementsAre(&records[0]));
}

i32 SameNumber(u64 item, u64 key) { return item == key ? 0 : 1; }
u32 HashOfNumber(u64 key, u64) { return SCHashU32(key); }

TEST_F(BucketTables, HashTableOfPairsLooksUpValues) {
  SCHashTable<u64, u64> table(arena, SameNumber, HashOfNumber, 4);
  EXPECT_FALSE(table.FindValue(1));
  EXPECT_EQ(table.InsertOrAssign(1, 10), std::nullopt);
  EXPECT_EQ(table.InsertOrAssign(1, 11), 10u);
  EXPECT_EQ(table.FindValue(1), 11u);
  EXPECT_EQ(table.size(), 1u);

  // A pair of the same key and value is not added again; another value goes first, where FindValue looks first.
  table.InsertUniquePair(1, 11);
  EXPECT_EQ(table.size(), 1u);
  table.InsertUniquePair(1, 12);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.FindValue(1), 12u);
  // InsertOrAssign and Find take the newest pair: the one at the end.
  EXPECT_EQ(table.Find(1)->value, 11u);
  EXPECT_EQ(table.InsertOrAssign(1, 13), 11u);
  EXPECT_EQ(table.FindValue(1), 12u);
  table.Remove(1);
  EXPECT_EQ(table.FindValue(1), 12u);
  EXPECT_EQ(table.size(), 1u);

  for (u64 key = 100; key < 400; ++key) table.InsertUniquePair(key, key * 2);
  for (u64 key = 100; key < 400; ++key) EXPECT_EQ(table.FindValue(key), key * 2) << key;
  EXPECT_EQ(table.FindValue(1), 12u);
  EXPECT_GE(table.BucketCount(), 64u);
  u32 walked = 0;
  for (const SCHashPair<u64, u64>* pair : table) walked += pair->value == pair->key * 2 || pair->key == 1;
  EXPECT_EQ(walked, 301u);
}

TEST(ShellSorts, SortAscendingWithTheirGapsAndLeaveOneElementUnread) {
  u32 compares = 0;
  const auto counted = [&](const u32* a, const u32* b) {
    ++compares;
    return i32(*a > *b) - i32(*a < *b);
  };
  const u32 only = 5;
  std::vector<const u32*> one{&only};
  SCSortPointers(std::span(one), counted);
  std::vector<const u32*> none;
  SCSortPointers(std::span(none), counted);
  EXPECT_EQ(compares, 0u);
  EXPECT_THAT(one, ElementsAre(&only));

  // The pass of gap 4 takes the first 2 past the second; the pass of gap 1 then keeps them so.
  const std::vector<u32> keys = {2, 2, 0, 0, 1};
  std::vector<u32> order = {0, 1, 2, 3, 4};
  SCSortU32WithContext(
      std::span(order),
      [](u32 a, u32 b, const std::vector<u32>& context) {
        return i32(context[a] > context[b]) - i32(context[a] < context[b]);
      },
      keys);
  EXPECT_THAT(order, ElementsAre(2, 3, 4, 1, 0));

  std::mt19937 random(3);
  for (const u32 count : {2, 4, 5, 13, 14, 41, 500}) {
    std::vector<u32> values(count);
    for (u32& value : values) value = u32(random() % 50);
    std::vector<const u32*> pointers;
    for (const u32& value : values) pointers.push_back(&value);
    SCSortPointers(std::span(pointers), counted);
    std::vector<u32> sorted;
    for (const u32* pointer : pointers) sorted.push_back(*pointer);
    std::ranges::sort(values);
    EXPECT_EQ(sorted, values) << count;
  }
}

TEST_F(BucketTables, ReverseTiesSortPutsEqualElementsInTheReverseOfTheirOrder) {
  const std::pair<u32, char> three{3, ' '}, oneA{1, 'a'}, two{2, ' '}, oneB{1, 'b'};
  std::vector<const std::pair<u32, char>*> items = {&three, &oneA, &two, &oneB};
  SCSortReverseTies(arena, items, [](const auto* a, const auto* b) { return a->first < b->first; });
  EXPECT_THAT(items, ElementsAre(&oneB, &oneA, &two, &three));
}

}  // namespace
}  // namespace qor::sc
