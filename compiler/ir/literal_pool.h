// The middle IR has no immediates: a constant is a Literal in the entry block, shared by all who need its values.
#pragma once

#include <optional>
#include <span>

#include "compiler/core/bucket_hash_table.h"
#include "compiler/core/hash_table.h"
#include "compiler/ir/inst.h"

namespace qor::sc {

// The hash of literal values: their sum, with a run of trailing zero bits shifted out (by steps of 16, 8, 4, 2 and 1
// bits) and its length mixed in. The sum does not depend on the order of the values.
u32 FoldLiteralHash(u32 sum);
u32 HashLiteralValues(std::span<const LiteralComponent> components);
// Whether the literal's channel holds the value. A reference matches only a reference to the same value; any other
// value matches the same bits in a defined channel, whatever kind either gives them.
bool LiteralComponentsEqual(const SCInst& literal, u32 channel, LiteralComponent wanted);
// Where a live literal holds each of the values, by position: a single value is looked for in x alone, two to four in
// any channels, the first that holds each (a channel may serve several). Nothing where one is missing.
std::optional<Swizzle> MatchLiteralValues(const SCInst& literal, std::span<const LiteralComponent> wanted);

// In symbol form the literal's destination symbol is what operands name.
struct PooledLiteral {
  SCInst* def;
  Swizzle swizzle;  // Position i reads the i-th component asked for.
};

class SCLiteralPool {
 public:
  explicit SCLiteralPool(SCShaderUnit& unit);

  // A literal that has these one to four components among its channels.
  PooledLiteral FindOrCreate(std::span<const LiteralComponent> components);

  // A float literal with the values at these positions. Null if there are none, or if one of the values is not known.
  SCInst* FindOrCreateFloat(ConstantVector values, ChannelSet positions);
  // The same, where one is there already; null otherwise.
  SCInst* FindFloat(ConstantVector values, ChannelSet positions);

  // An integer that is shared with no other and not taken for a constant, because it is filled in later.
  SCInst* NewPatchedLiteral();
  // The one such literal that every instruction of the unit reads where it needs the same late number.
  SCInst* SharedPatchedLiteral();

  // Lets FindOrCreate find the literal by its first one to `count` components, and by any of them.
  void Register(SCInst* literal, u32 count);
  // FindOrCreate no longer finds the literal by the components that it defines from x on without a gap. A spill slot
  // is never pooled.
  void RemoveDecl(SCInst* literal);

  // The constant registers that the program or the client gives values.
  // Enters the literal if it is new; otherwise tells whether it contradicts the values.
  bool AddOrCheckConflict(SCInst* literal, std::span<const u32> values);
  // One of them that has the floats of the used positions, to which `swizzle` is then pointed. Null if there is none.
  SCInst* FindWithValues(const std::array<u32, kNumChannels>& values, Swizzle& swizzle);

 private:
  static constexpr u32 kInitialBuckets = 16;
  static SCHashTable<SCInst*> Table(SCShaderUnit& unit, u32 index);
  // The newest literal of the values' bucket, in the table of as many values, that holds them all.
  std::optional<PooledLiteral> FindByFirst(std::span<const LiteralComponent> components) const;

  SCInst* NewLiteral(RegType type, LiteralKind firstKind);
  SCInst* LookUpFloat(ConstantVector values, ChannelSet positions, bool mayCreate);

  SCShaderUnit& unit_;
  // Table k - 1 holds the literals by the hash of their first k components. Literals that went stay, and match nothing.
  std::array<SCHashTable<SCInst*>, kNumChannels> byFirst_;
  // Both are keyed by a hash of components. A hit is checked against the literal, which may have changed or gone.
  SCHashMap<u64, SCInst*> bySubset_;
  SCHashMap<u64, SCInst*> floatLiterals_;
  SCHashSet<SCInst*> constantRegisters_;
  i32 nextNumber_ = -1;
  SCInst* sharedPatched_ = nullptr;
};

}  // namespace qor::sc
