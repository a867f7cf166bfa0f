// The arena and its containers, mostly against the standard ones under random operations.
#include <gmock/gmock.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "compiler/core/bit_vector.h"
#include "compiler/core/hash_table.h"
#include "compiler/core/intrusive_list.h"
#include "compiler/core/sort.h"
#include "compiler/core/sparse_set.h"
#include "compiler/core/tree_set.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class Containers : public testing::Test {
 protected:
  u32 Below(size_t limit) { return u32(random() % limit); }

  test::TestCompiler compiler;
  SCArena arena{*compiler};
  std::mt19937 random{7};
};

TEST_F(Containers, ArenaHandsOutZeroedAlignedMemoryAndReturnsItsChunks) {
  const size_t before = compiler.client.LiveBlocks();
  u8* const first = arena.NewArray<u8>(15);
  EXPECT_EQ(arena.NewArray<u8>(1), first + 16);
  EXPECT_THAT(arena.NewSpan<u32>(10000), testing::Each(0));
  EXPECT_EQ(compiler.client.LiveBlocks(), before + 2);
  arena.Reset();
  EXPECT_EQ(compiler.client.LiveBlocks(), before);
}

// A chunk holds its request or the least payload, whichever is larger, after a header of two words; the payload
// starts after the header. What does not fit in the rest of a chunk takes a new one.
TEST_F(Containers, ArenaChunksHoldTheRequestAfterTheirHeader) {
  const size_t before = compiler.client.LiveBlocks();
  const u8* const first = arena.NewArray<u8>(8);
  EXPECT_EQ(compiler.client.LastBlockSize(), 32716u);
  EXPECT_EQ(first, static_cast<const u8*>(compiler.client.LastBlock()) + 16);
  const u8* const large = arena.NewArray<u8>(40000);
  EXPECT_EQ(compiler.client.LastBlockSize(), 40016u);
  EXPECT_EQ(large, static_cast<const u8*>(compiler.client.LastBlock()) + 16);
  // The first chunk had room for it, but the arena never goes back to an older chunk.
  arena.NewArray<u8>(8);
  EXPECT_EQ(compiler.client.LastBlockSize(), 32716u);
  EXPECT_EQ(compiler.client.LiveBlocks() - before, 3u);
}

// A larger least chunk holds what would take several; the least is never below the arena's own.
TEST_F(Containers, ArenaTakesChunksOfAtLeastTheSizeItIsGiven) {
  constexpr size_t kPieces = 40, kPiece = 4000;
  for (const size_t least : {size_t{0}, kPieces * kPiece + 1000}) {
    arena.SetMinChunkPayload(least);
    EXPECT_EQ(arena.MinChunkPayload(), std::max(least, SCArena::kMinChunkPayload));
    const size_t before = compiler.client.LiveBlocks();
    for (size_t piece = 0; piece < kPieces; ++piece) arena.NewArray<u8>(kPiece);
    EXPECT_EQ(compiler.client.LiveBlocks() - before, least == 0 ? kPieces * kPiece / SCArena::kMinChunkPayload + 1 : 1)
        << least;
    arena.Reset();
  }
}

// A larger least chunk lasts until the arena is reset, whoever set it and forgot it: the next user of the arena gets
// chunks of the ordinary size.
TEST_F(Containers, AResetArenaTakesOrdinaryChunksAgain) {
  arena.SetMinChunkPayload(10 * SCArena::kMinChunkPayload);
  arena.NewArray<u8>(8);
  arena.Reset();
  EXPECT_EQ(arena.MinChunkPayload(), SCArena::kMinChunkPayload);
  const size_t before = compiler.client.LiveBlocks();
  arena.NewArray<u8>(8);
  arena.NewArray<u8>(SCArena::kMinChunkPayload);
  EXPECT_EQ(compiler.client.LiveBlocks() - before, 2u);
}

// An arena made through the client takes a block of its own, and gives it back after its chunks.
TEST_F(Containers, ACreatedArenaTakesItsOwnStorageFromTheClient) {
  const size_t before = compiler.client.LiveBlocks();
  SCArena* const made = SCArena::Create(*compiler);
  EXPECT_EQ(compiler.client.LiveBlocks(), before + 1);
  EXPECT_EQ(&made->Owner(), &*compiler);
  made->NewArray<u8>(8);
  EXPECT_EQ(compiler.client.LiveBlocks(), before + 2);
  SCArena::Destroy(made);
  EXPECT_EQ(compiler.client.LiveBlocks(), before);
}

// An object finds its arena in the word before it: 20 bytes take 32 with the word, after what the arena handed out
// before.
TEST_F(Containers, AnObjectFindsItsArenaInTheWordBeforeIt) {
  const auto* const before = reinterpret_cast<const std::byte*>(arena.NewArray<u8>(8));
  void* const object = arena.NewObject(20);
  EXPECT_EQ(static_cast<const std::byte*>(object), before + 8 + 8);
  EXPECT_EQ(&SCArena::OfObject(object), &arena);
  EXPECT_EQ(reinterpret_cast<const std::byte*>(arena.NewArray<u8>(1)), before + 8 + 32);
  EXPECT_THAT(std::span(static_cast<const u8*>(object), 20), testing::Each(0));

  struct Record {
    u32 count;
    u64 value;
  };
  const Record* const record = arena.New<Record>(3u, 4u);
  EXPECT_EQ(&SCArena::OfObject(record), &arena);
  EXPECT_EQ(record->value, 4u);
}

// All that an arena hands out is zero until it is written, what containers grow into as well: interleaved at random
// sizes, across many chunks and the steps in which a chunk is cleared, no storage shows what another was filled with.
TEST_F(Containers, EverythingAnArenaHandsOutIsZero) {
  SCArenaAllocator<u8> allocator(arena);
  for (u32 round = 0; round < 2000; ++round) {
    const size_t size = 1 + Below(9000);
    const std::span<u8> grown(allocator.allocate(size), size);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(grown.data()) % alignof(u64), 0u) << round;
    ASSERT_THAT(grown, testing::Each(0)) << round;
    std::ranges::fill(grown, 0xFF);
    const std::span<u8> made = arena.NewSpan<u8>(1 + Below(3000));
    ASSERT_THAT(made, testing::Each(0)) << round;
    std::ranges::fill(made, 0xEE);
  }
}

TEST_F(Containers, ArenaReportsExhaustionAndSizesThatWrap) {
  EXPECT_EQ(compiler->Try([&] { arena.NewArray<u64>(size_t{1} << 29); }), SCError::OutOfMemory);
  EXPECT_EQ(compiler->Try([&] { arena.NewArray<u64>(size_t{1} << 61); }), SCError::OutOfMemory);
  compiler.client.FailAfter(0);
  EXPECT_EQ(compiler->Try([&] { arena.New<u32>(); }), SCError::OutOfMemory);
  EXPECT_EQ(*arena.New<u32>(5u), 5u);
}

TEST_F(Containers, VectorMatchesStdVector) {
  SCArenaVector<u32> vector(arena);
  std::vector<u32> model;
  for (u32 step = 1; step < 2000; ++step) {
    const u32 index = Below(model.size() + 3);
    const u32 choice = model.empty() ? 0 : Below(5);
    if (choice == 0) {
      vector.At(index) += step;
      model.resize(std::max<size_t>(model.size(), index + 1));
      model[index] += step;
    } else if (choice == 1) {
      vector.InsertAt(index, step);
      model.resize(std::max<size_t>(model.size(), index));
      model.insert(model.begin() + index, step);
    } else if (choice == 2) {
      vector.push_back(vector.front());
      model.push_back(model.front());
    } else if (choice == 3) {
      EXPECT_EQ(vector.pop_back(), model.back());
      model.pop_back();
    } else {
      vector.EraseAt(index % vector.size());
      model.erase(model.begin() + index % model.size());
    }
    ASSERT_TRUE(std::ranges::equal(vector, model)) << "step " << step;
  }
}

struct CollidingTraits : SCKeyTraits {
  static u64 Hash(u32 key) { return key % 13; }
};

// An index past the capacity doubles the capacity until the index fits.
TEST_F(Containers, TheFirstListEntryIsNullForAnEmptyList) {
  int a = 1;
  int b = 2;
  SCArenaVector<int*> list(arena);
  EXPECT_EQ(GetFirstListEntry(list), nullptr);
  list.push_back(&a);
  list.push_back(&b);
  EXPECT_EQ(GetFirstListEntry(list), &a);
}

TEST_F(Containers, VectorReachedPastItsCapacityDoublesIt) {
  struct Record {
    u64 words[3];
  };
  SCArenaVector<Record> records(arena);
  records.reserve(2);
  records.At(5).words[2] = 1;
  EXPECT_EQ(records.size(), 6u);
  EXPECT_EQ(records.capacity(), 8u);
  EXPECT_EQ(records[4].words[0], 0u);
}

TEST_F(Containers, VectorExtendsWithZerosWhereverItIsReached) {
  SCArenaVector<u32> reached(arena);
  reached.At(5) = 3;
  EXPECT_THAT(reached, ElementsAre(0, 0, 0, 0, 0, 3));
  SCArenaVector<u32> second(arena);
  second.At(1) = 4;
  EXPECT_THAT(second, ElementsAre(0, 4));

  SCArenaVector<u32> popped(arena, {7, 9});
  EXPECT_EQ(popped.pop_back(), 9u);
  EXPECT_THAT(popped, ElementsAre(7));
  popped.At(1);
  EXPECT_THAT(popped, ElementsAre(7, 0)) << "a vacated slot comes back as zero";

  SCArenaVector<u32> inside(arena, {7, 9});
  inside.InsertAt(1);
  EXPECT_THAT(inside, ElementsAre(7, 0, 9));
  SCArenaVector<u32> beyond(arena, {7, 9});
  beyond.InsertAt(4);
  EXPECT_THAT(beyond, ElementsAre(7, 9, 0, 0, 0));
  beyond.EraseAt(5);
  EXPECT_THAT(beyond, ElementsAre(7, 9, 0, 0, 0)) << "erasing past the end removes nothing";
  beyond.EraseAt(0);
  beyond.At(4);
  EXPECT_THAT(beyond, ElementsAre(9, 0, 0, 0, 0)) << "the slot that erasing frees comes back as zero";

  SCArenaVector<u32> pushed(arena);
  pushed.push_back(1);
  u32* const first = &pushed.front();
  for (const u32 filled = pushed.capacity(); pushed.size() <= filled;) pushed.push_back(pushed.size() + 1);
  *first = 8;  // Growth left this block behind.
  EXPECT_EQ(pushed.front(), 1u);
  EXPECT_EQ(pushed.back(), pushed.size());
}

TEST_F(Containers, HashMapMatchesStdMapDespiteCollisions) {
  SCHashMap<u32, u32, CollidingTraits> map(arena);
  std::map<u32, u32> model;
  for (u32 step = 1; step < 20000; ++step) {
    const u32 key = Below(step < 10000 ? 200 : 12);
    if (step % 2500 == 0) {
      map.Clear();
      model.clear();
    } else if (Below(2) == 0) {
      ASSERT_EQ(map.Insert(key, step), model.emplace(key, step).second);
    } else {
      ASSERT_EQ(map.Get(key), model.contains(key) ? model[key] : 0);
      ASSERT_EQ(map.Erase(key), model.erase(key) == 1);
    }
    ASSERT_EQ(map.size(), model.size());
  }
  for (const auto& [key, value] : map) EXPECT_EQ(model.at(key), value);
}

TEST_F(Containers, HashTablesKeepTheOrderOfInsertion) {
  std::array<int, 100> objects;
  std::vector<int*> pointers;
  for (int& object : objects) pointers.push_back(&object);
  std::ranges::shuffle(pointers, random);
  SCHashSet<int*> set(arena);
  for (int* pointer : pointers) set.Insert(pointer);
  EXPECT_TRUE(std::ranges::equal(set, pointers));

  SCHashMultimap<u32, u32> multimap(arena);
  for (u32 value = 0; value < 100; ++value) multimap.Insert(value % 25, value);
  EXPECT_TRUE(multimap.Erase(3, 28));
  EXPECT_THAT(multimap.Find(3), ElementsAre(3, 53, 78));
  EXPECT_TRUE(multimap.EraseIf(3, [](u32) { return true; }));
  EXPECT_FALSE(multimap.Contains(3));
}

TEST_F(Containers, TreeSetOrdersUnsignedKeys) {
  ArenaTreeSet set(arena);
  const auto [five, added] = set.insert(5);
  EXPECT_TRUE(added);
  EXPECT_TRUE(set.insert(3).second);
  const auto [again, addedAgain] = set.insert(5);
  EXPECT_FALSE(addedAgain);
  EXPECT_EQ(again, five);
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(*set.begin(), 3u);
  set.insert(UINT64_MAX);
  set.insert(1);
  EXPECT_THAT(set, ElementsAre(1, 3, 5, UINT64_MAX));
  EXPECT_EQ(*std::prev(set.end()), UINT64_MAX);
}

// Erasing from the smallest to the end empties the set, and a cleared set takes keys as a new one does.
TEST_F(Containers, TreeSetErasesRangesAndClears) {
  ArenaTreeSet set(arena);
  set.Clear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.begin(), set.end());
  for (u64 key : {8, 2, 9, 4}) set.insert(key);
  u64 erased = 0;
  EXPECT_EQ(set.EraseRange(set.begin(), set.end(), &erased), set.end());
  EXPECT_EQ(erased, 4u);
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.begin(), set.end());
  EXPECT_EQ(set.EraseRange(set.begin(), set.begin(), &erased), set.begin());
  EXPECT_EQ(erased, 0u);

  for (u64 key : {8, 2, 9, 4}) set.insert(key);
  set.Clear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.begin(), set.end());
  for (u64 key : {7, 1}) set.insert(key);
  EXPECT_THAT(set, ElementsAre(1, 7));
  EXPECT_EQ(set.erase(1), 1u);
  EXPECT_EQ(set.erase(1), 0u);
  EXPECT_THAT(set, ElementsAre(7));
}

// Against the standard set, through inserts and erases of keys, single and in ranges, in both directions of a walk.
TEST_F(Containers, TreeSetMatchesStdSet) {
  ArenaTreeSet set(arena);
  std::set<u64> model;
  for (u32 step = 0; step < 20000; ++step) {
    const u64 key = u64(Below(step < 10000 ? 500 : 40)) << (Below(2) == 0 ? 0 : 40);
    const u32 choice = Below(10);
    if (choice < 5) {
      EXPECT_EQ(set.insert(key).second, model.insert(key).second);
    } else if (choice < 9) {
      EXPECT_EQ(set.erase(key), model.erase(key));
    } else {
      u64 erased = 0;
      const auto first = set.find(key);
      if (first == set.end()) continue;
      auto last = first;
      for (u32 n = Below(4); n > 0 && last != set.end(); --n) ++last;
      const auto modelFirst = model.find(key);
      const auto modelLast = std::next(modelFirst, std::distance(first, last));
      const size_t expected = size_t(std::distance(modelFirst, modelLast));
      model.erase(modelFirst, modelLast);
      set.EraseRange(first, last, &erased);
      EXPECT_EQ(erased, expected);
    }
    ASSERT_EQ(set.size(), model.size());
    ASSERT_TRUE(std::ranges::equal(set, model)) << "step " << step;
    ASSERT_TRUE(std::equal(std::make_reverse_iterator(set.end()), std::make_reverse_iterator(set.begin()),
                           model.rbegin(), model.rend()))
        << "step " << step;
  }
}

TEST_F(Containers, SortsFixTheOrderOfTies) {
  const auto byFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
  for (u32 count : {0, 1, 16, 17, 100}) {
    std::vector<std::pair<u32, u32>> items;
    for (u32 i = 0; i < count; ++i) items.emplace_back(Below(8), i);
    auto expected = items, reversedTies = items;
    std::ranges::sort(expected);
    SCStableSort(arena, items, byFirst);
    EXPECT_EQ(items, expected);

    std::ranges::sort(expected, {}, [](const auto& item) { return std::pair(item.first, ~item.second); });
    SCSortReverseTies(arena, reversedTies, byFirst);
    EXPECT_EQ(reversedTies, expected);
  }
}

// A run of bits crosses words where it must and no further; a run of registers of one or no bits sets its first.
TEST_F(Containers, BitVectorRangesSetTheirBitsAndARegisterRunAtLeastItsFirst) {
  struct Case {
    u32 first, count;
    bool words;  // SetRangeWords, else SetRange.
    std::vector<u32> bits;
  };
  for (const Case& c :
       {Case{30, 4, true, {30, 31, 32, 33}}, Case{0, 32, true, {}}, Case{5, 27, true, {}}, Case{7, 0, true, {}},
        Case{7, 0, false, {7}}, Case{7, 1, false, {7}}, Case{7, 2, false, {7, 8}}}) {
    SCBitVector bits(arena, 64);
    c.words ? bits.SetRangeWords(c.first, c.count) : (void)bits.SetRange(c.first, c.count);
    std::vector<u32> expected = c.bits;
    if (expected.empty()) {
      for (u32 i = 0; i < c.count; ++i) expected.push_back(c.first + i);
    }
    std::vector<u32> walked;
    for (u32 bit : bits) walked.push_back(bit);
    EXPECT_EQ(walked, expected) << c.first << " " << c.count;
  }
}

TEST_F(Containers, BitVectorMatchesBruteForce) {
  for (u32 round = 0; round < 500; ++round) {
    const u32 size = 1 + Below(200);
    SCBitVector bits(arena, size);
    std::set<u32> model;
    for (u32 runs = Below(6); runs > 0; --runs) {
      const u32 first = Below(size), count = Below(std::min(size - first, 70u) + 1);
      bits.SetRangeWords(first, count);
      for (u32 i = 0; i < count; ++i) model.insert(first + i);
    }
    std::vector<u32> walked;
    for (u32 bit : bits) walked.push_back(bit);
    ASSERT_THAT(walked, ElementsAreArray(model));

    const u32 start = Below(size), length = Below(20);
    const u32 alignment = Below(4) == 0 ? Below(7) : 1u << Below(4);  // Any, 0 included, or a power of two.
    std::optional<u32> run;
    for (u32 at = start; !run && at + length <= size; ++at) {
      if (at % std::max(alignment, 1u) == 0 && model.lower_bound(at) == model.lower_bound(at + length)) run = at;
    }
    EXPECT_EQ(bits.FindClearRun(start, length, alignment), run);

    const u32 shift = Below(80), otherSize = 1 + Below(200);
    SCBitVector shifted(arena, size), copy(arena, otherSize), merged(arena, otherSize);
    shifted.OrShiftedFrom(bits, shift);
    for (u32 i = 0; i < size; ++i) ASSERT_EQ(shifted.Test(i), i + shift >= size || model.contains(i + shift));

    copy.SetAll();
    copy.CopyFrom(bits);
    EXPECT_EQ(copy.Count(), std::distance(model.begin(), model.lower_bound(otherSize)));
    EXPECT_EQ(merged.OrWith(bits), !copy.IsEmpty());
    EXPECT_TRUE(merged == copy);
    EXPECT_FALSE(merged.OrWith(bits));
  }
}

struct Item : SCListNode<Item> {
  explicit Item(int value) : value(value) {}
  int value;
};

std::vector<int> ValuesOf(auto&& items) {
  std::vector<int> values;
  for (Item* item : items) values.push_back(item->value);
  return values;
}

TEST_F(Containers, ListWalksSurviveEdits) {
  SCList<Item> list, other;
  for (int value : {1, 2, 3, 4, 5}) list.Append(arena.New<Item>(value));

  std::vector<int> seen;
  for (Item* item : list) {
    seen.push_back(item->value);
    if (item->value == 1) list.InsertAfter(item, arena.New<Item>(9));
    if (item->value != 2) continue;
    item->Unlink();
    item->Next()->Unlink();
  }
  EXPECT_THAT(seen, ElementsAre(1, 9, 2, 4, 5));

  for (Item* item : list.Early()) {
    item->Unlink();
    other.Prepend(item);
  }
  EXPECT_TRUE(list.empty());
  list.SpliceTail(other, other.Last()->Prev());
  EXPECT_THAT(ValuesOf(other), ElementsAre(5, 4));
  EXPECT_THAT(ValuesOf(Reversed(list)), ElementsAre(1, 9));
  EXPECT_EQ(list.First()->Prev(), nullptr);
  EXPECT_EQ(other.Last()->Next(), nullptr);
}

// A member is one whose place points back at it: a place left behind by a removal makes nothing a member again.
TEST_F(Containers, SparseSetKeepsOneOfEachAndFillsAGapWithItsLast) {
  SCSparseSet set(arena, 16);
  const auto members = [&] { return std::vector<u32>(set.begin(), set.end()); };
  for (const u32 id : {3u, 5u, 3u, 9u}) set.Insert(id);
  EXPECT_THAT(members(), ElementsAre(3, 5, 9));
  set.Remove(3);
  EXPECT_THAT(members(), ElementsAre(9, 5));
  set.Remove(3);
  set.Remove(12);
  EXPECT_THAT(members(), ElementsAre(9, 5));
  EXPECT_FALSE(set.Has(3));
  set.Clear();
  EXPECT_FALSE(set.Has(9) || set.Has(5));
  set.Insert(5);
  EXPECT_THAT(members(), ElementsAre(5));
  EXPECT_EQ(set.Universe(), 16u);
}

// A universe this large is kept as bits: the members come in rising order, and a removal leaves no gap to fill.
TEST_F(Containers, ALargeSparseSetKeepsBits) {
  for (const u32 universe : {SCSparseSet::kBitsFrom - 1, SCSparseSet::kBitsFrom}) {
    SCSparseSet set(arena, universe);
    const u32 top = universe - 1;
    for (const u32 id : {top, 5u, top, 9u}) set.Insert(id);
    EXPECT_EQ(set.Count(), 3u);
    set.Remove(5);
    set.Remove(12);
    const std::vector<u32> members(set.begin(), set.end());
    if (universe >= SCSparseSet::kBitsFrom) {
      EXPECT_THAT(members, ElementsAre(9, top));
    } else {
      EXPECT_THAT(members, ElementsAre(top, 9));
    }
    EXPECT_TRUE(set.Has(top) && set.Has(9) && !set.Has(5));
    set.Clear();
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_FALSE(set.Has(top) || set.Has(9));
    EXPECT_EQ(set.begin(), set.end());
  }
}

// The 64-bit keys hash to few values, negative ones to values at or below zero, and tell their order unsigned.
TEST_F(Containers, SixtyFourBitKeysHashByTheirRemainderOf37) {
  EXPECT_EQ(HashKey64Mod37(u64(-1)), 0xFFFFFFFFu);
  EXPECT_EQ(HashKey64Mod37(38), 1u);
  EXPECT_EQ(HashKey64Mod37(u64(-38)), u32(-1));
  EXPECT_EQ(HashKey64Mod37(37ull << 40), 0u);
  EXPECT_EQ(CompareKeys64(1, u64(-1)), -1);
  EXPECT_EQ(CompareKeys64(u64(-1), 1), 1);
  EXPECT_EQ(CompareKeys64(5, 5), 0);

  SCHashMap<u64, u32, SCKey64Mod37Traits> map(arena);
  for (u32 i = 0; i < 200; ++i) ASSERT_TRUE(map.Insert(u64(i) * 37 - 100, i));
  for (u32 i = 0; i < 200; ++i) EXPECT_EQ(map.Get(u64(i) * 37 - 100, 999), i);
  EXPECT_FALSE(map.Find(1));
}

TEST(Hashes, GiveTheirKnownValues) {
  EXPECT_EQ(SCHashU32(0), 0x2AEAA2ABu);
  EXPECT_EQ(SCHashU32(1), 0x15515FBCu);

  const auto hash = [](std::string_view text, u32 seed) {
    return HashBytesLookup3(std::as_bytes(std::span(text)), seed);
  };
  EXPECT_EQ(hash("", 0), 0xDEADBEEFu);
  EXPECT_EQ(hash("Four score and seven years ago", 0), 0x17770551u);
  EXPECT_EQ(hash("Four score and seven years ago", 1), 0xCD628161u);
  // Bytes are read as signed chars: those of 0x80 and above add their sign copies to the words they join.
  EXPECT_EQ(hash("\x80", 0), 0x5755A5A9u);
  std::string high;
  for (u32 byte = 0xF0; byte <= 0xFF; ++byte) high.push_back(char(byte));
  EXPECT_EQ(hash(high, 7), 0x955FDF94u);
}

}  // namespace
}  // namespace qor::sc
