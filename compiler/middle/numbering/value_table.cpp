// The numbers of values.
#include "compiler/middle/numbering/value_table.h"

#include "common/bits.h"

namespace qor::sc {

// Both modifier sets are folded into one word by XOR, so different pairs may collide. That only
// costs a comparison, since the defaulted equality checks every field.
u64 SCExpression::Hash() const {
  u64 hash = HashCombine(ToUnderlying(op), resultModifiers ^ srcModifiers);
  for (const ValueNumber src : srcs) hash = HashCombine(hash, u32(src));
  for (const u32 base : srcIndexBases) hash = HashCombine(hash, base);
  return hash;
}

// The length is not mixed in; Equal tells keys of different lengths apart.
u64 SCValueTable::KeyTraits::Hash(std::span<const u32> key) {
  u64 hash = 0;
  for (const u32 word : key) hash = HashCombine(hash, word);
  return hash;
}

bool SCValueTable::KeyTraits::Equal(std::span<const u32> a, std::span<const u32> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The constants that every shader's table starts with, so that they have the same numbers in every shader.
constexpr float kSeededConstants[] = {-1.0f, -0.5f, 0.5f, 0.0f, 1.0f, 2.0f, 4.0f};
// Those of them that every target encodes in the instruction.
constexpr float kInlineConstants[] = {0.0f, 1.0f};

// The records below the first computed value are those of kNoValue and the reserved numbers.
SCValueTable::SCValueTable(SCArena& arena)
    : records_(arena, u32(kFirstComputedValue)),
      constants_(arena),
      constantsByBits_(arena),
      expressions_(arena),
      keyed_(arena),
      undo_(arena) {
  // The order fixes the numbers: -1.0 gets -3, -0.5 gets -4, and so on to 4.0 with -9. Reordering
  // the list renumbers them in every shader.
  for (const float constant : kSeededConstants) GetConstant(FloatBits(constant));
  for (const float constant : kInlineConstants) {
    SCConstantRecord& record = GetConstantRecord(FloatBits(constant));
    // Marked without a producer, these records are returned early by GetLiteralChannelConstant and
    // never tied to one literal.
    record.marker = SCConstantRecord::kInline;
    record.markedValue = record.bits;
  }
}

void SCValueTable::Reserve(u32 insts) {
  records_.reserve(size_t{u32(kFirstComputedValue)} + insts);
  expressions_.Reserve(insts);
  keyed_.Reserve(insts);
}

SCConstantRecord& SCValueTable::GetConstantRecord(u32 bits) {
  // Constants count downwards from kFirstConstant: with four records present the next gets -7,
  // which ConstantRecordOf maps back to index 4. Lookup is by bits, so 0.0 and -0.0 stay distinct.
  const auto [number, isNew] = constantsByBits_.Emplace(bits, kFirstConstant - ValueNumber(constants_.size()));
  if (isNew) constants_.push_back({.bits = bits, .number = *number});
  return ConstantRecordOf(*number);
}

// The first literal that holds an unmarked constant produces it from then on.
ValueNumber SCValueTable::GetLiteralChannelConstant(SCInst* literal, u32 channel, u32 bits) {
  SCConstantRecord& record = GetConstantRecord(bits);
  // A derived record does not count as taken: this literal holds the bits themselves, so the
  // fields of the derived form are reset below.
  if (record.IsMarked() && !record.IsDerived()) return record.number;
  record.marker = SCConstantRecord::kProduced;
  record.derivedForms = 0;
  record.producer = {literal, channel};
  record.markedValue = bits;
  record.readsNegated = false;
  record.scale = 0;
  return record.number;
}

ValueNumber SCValueTable::NewValues(u32 count) {
  const u32 first = records_.size();
  records_.resize(first + count);
  return ValueNumber(first);
}

std::pair<ValueNumber, bool> SCValueTable::FindOrCreateExpr(const SCExpression& expression) {
  // The proposed number is the index of the record pushed next, so nothing may be added to
  // records_ in between.
  const auto [number, isNew] = expressions_.Emplace(expression, ValueNumber(records_.size()));
  if (isNew) records_.push_back({.expression = expression});
  return {*number, isNew};
}

ValueNumber SCValueTable::FindOrCreateKeyed(std::span<const u32> key, u32 count) {
  if (const ValueNumber* const known = keyed_.Find(key)) return *known;
  // The map keeps only a span, so the words of a new key are copied to its arena to outlive the
  // caller's buffer.
  const std::span<u32> copy = keyed_.Arena().NewSpan<u32>(key.size());
  std::copy(key.begin(), key.end(), copy.begin());
  return keyed_[copy] = NewValues(count);
}

SCValueRecord& SCValueTable::Change(ValueNumber value) {
  SCValueRecord& record = RecordOf(value);
  // Saves holder and fact together, whichever the caller then changes. Constants have no record
  // here, so the value must not be negative.
  undo_.push_back({value, record.holder, record.fact});
  return record;
}

void SCValueTable::CloseScope(u32 scope) {
  // Newest first, so a value changed twice since the scope was opened, from A to B to C, goes back
  // to B and then A.
  while (undo_.size() > scope) {
    const Undo undo = undo_.pop_back();
    RecordOf(undo.value).holder = undo.holder;
    RecordOf(undo.value).fact = undo.fact;
  }
}

}  // namespace qor::sc
