// Sharing of literal definitions.
#include "compiler/ir/literal_pool.h"

#include "compiler/ir/target_base.h"
#include "compiler/ir/target_rules.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// A table holds a literal under the hash of its own first `kCount` components.
template <u32 kCount>
u32 HashOfFirstComponents(SCInst* literal, SCInst*) {
  // FindByFirst hashes the wanted values with the same function; the two must stay the same, or
  // lookups would search the wrong bucket.
  return HashLiteralValues(std::span(literal->Literal().components).first(kCount));
}

using HashOfFirst = u32 (*)(SCInst*, SCInst*);
// Entry k hashes k + 1 components, in step with byFirst_, where FindByFirst picks the table by
// size - 1.
constexpr std::array<HashOfFirst, kNumChannels> kHashOfFirst = {HashOfFirstComponents<1>, HashOfFirstComponents<2>,
                                                                HashOfFirstComponents<3>, HashOfFirstComponents<4>};

// The same for any order of the components, and whatever is repeated.
u64 HashOfSet(std::span<const LiteralComponent> components) {
  u64 hash = 0;
  for (auto it = components.begin(); it != components.end(); ++it) {
    // Only the first occurrence counts, so {1, 2, 1} and {2, 1} get the same key.
    if (std::find(components.begin(), it, *it) != it) continue;
    // The kind is part of the key, so integer 0 and float 0 are separate entries here, although
    // HashLiteralValues does not tell them apart.
    const u64 bits = Make64(it->value, ToUnderlying(it->kind));
    // Addition makes the order irrelevant. Hashing the bits and their complement fills both halves
    // of the key.
    hash += Make64(SCHashU32(bits), SCHashU32(~bits));
  }
  return hash;
}

// Where the literal has each of the components.
std::optional<Swizzle> Locate(const SCInst* literal, std::span<const LiteralComponent> components) {
  // The literal comes from a map entry, which may be absent or may name a literal that has since
  // gone.
  if (!literal || !literal->IsLive() || !literal->IsLiteral()) return std::nullopt;
  const LiteralVector& held = literal->Literal().components;
  Swizzle swizzle = Swizzle::Unused();
  for (u32 i = 0; i < components.size(); ++i) {
    // This compares kind and bits, which is stricter than MatchLiteralValues, where an integer may
    // match a float with the same bits.
    const u32 channel = u32(std::find(held.begin(), held.end(), components[i]) - held.begin());
    if (channel == kNumChannels) return std::nullopt;
    if (components[i].kind != LiteralKind::Reference && !literal->IsDeclChannelSet(channel)) return std::nullopt;
    swizzle.Set(i, channel);
  }
  return swizzle;
}

// The literal's components in these channels, in order.
struct ComponentSubset {
  LiteralVector components;
  u32 size = 0;
  std::span<const LiteralComponent> Span() const { return {components.data(), size}; }
};

ComponentSubset SubsetOf(const SCInst* literal, ChannelSet channels) {
  ComponentSubset subset;
  for (const u32 channel : channels) subset.components[subset.size++] = literal->Literal().components[channel];
  return subset;
}

bool HoldsFloat(const SCInst* literal, u32 channel, u32 value) {
  if (!literal->IsDeclChannelSet(channel)) return false;
  const LiteralComponent component = literal->Literal().components[channel];
  // Bits are compared, not numbers, so 0.0 and -0.0 are different values.
  return component.kind == LiteralKind::Float && component.value == value;
}

// Keeps the selectors that already find their values.
std::optional<Swizzle> LocateFloats(const SCInst* literal, const std::array<u32, kNumChannels>& values,
                                    Swizzle swizzle) {
  for (const u32 position : swizzle.UsedPositions()) {
    if (HoldsFloat(literal, swizzle[position], values[position])) continue;
    u32 channel = 0;
    while (channel < kNumChannels && !HoldsFloat(literal, channel, values[position])) ++channel;
    // One value that is nowhere in the literal fails the whole match. The swizzle is a copy, so
    // the caller's is untouched.
    if (channel == kNumChannels) return std::nullopt;
    swizzle.Set(position, channel);
  }
  return swizzle;
}

}  // namespace

u32 FoldLiteralHash(u32 sum) {
  // Zero has no lowest set bit to shift down to, and an odd sum has no trailing zeros.
  if (sum == 0 || sum % 2 == 1) return sum;
  u32 removed = 0;
  for (const u32 run : {16u, 8u, 4u, 2u, 1u}) {
    // For the bits of 1.0, 0x3F800000, the steps 16, 4, 2 and 1 apply and leave 0x7F with 23
    // removed, so the result is 0x7F ^ 23 = 0x68. Buckets are chosen by the low bits, and without
    // the shift such floats would crowd into bucket 0.
    if ((sum & LowMask(run)) == 0) {
      sum >>= run;
      removed += run;
    }
  }
  return sum ^ removed;
}

u32 HashLiteralValues(std::span<const LiteralComponent> components) {
  u32 sum = 0;
  // The sum may wrap around, which is harmless for a hash.
  for (const LiteralComponent component : components) sum += component.value;
  return FoldLiteralHash(sum);
}

bool LiteralComponentsEqual(const SCInst& literal, u32 channel, LiteralComponent wanted) {
  const LiteralComponent held = literal.Literal().components[channel];
  if (held.kind == LiteralKind::Reference) return wanted.kind == LiteralKind::Reference && held.value == wanted.value;
  if (wanted.kind == LiteralKind::Reference) return false;
  // The channel must be declared because an unset component also has the value 0 and would
  // otherwise pass for a constant zero.
  return literal.IsDeclChannelSet(channel) && held.value == wanted.value;
}

std::optional<Swizzle> MatchLiteralValues(const SCInst& literal, std::span<const LiteralComponent> wanted) {
  assert(!wanted.empty() && wanted.size() <= kNumChannels);
  if (!literal.IsLive() || !literal.IsLiteral()) return std::nullopt;
  Swizzle swizzle = Swizzle::Unused();
  if (wanted.size() == 1) {
    // Table 0 hashes x alone, so x is all that a lookup of one value needs to test. FindOrCreate
    // finds values in other channels through bySubset_.
    if (!LiteralComponentsEqual(literal, kX, wanted[0])) return std::nullopt;
    swizzle.Set(0, kX);
    return swizzle;
  }
  // The first channel that holds each value makes the first assignment of a search nested by value.
  for (u32 m = 0; m < wanted.size(); ++m) {
    u32 channel = 0;
    while (channel < kNumChannels && !LiteralComponentsEqual(literal, channel, wanted[m])) ++channel;
    if (channel == kNumChannels) return std::nullopt;
    // A literal holding (1, 2) answers {2, 1} with yx and {1, 1} with xx.
    swizzle.Set(m, channel);
  }
  return swizzle;
}

SCLiteralPool::SCLiteralPool(SCShaderUnit& unit)
    : unit_(unit),
      byFirst_{Table(unit, 0), Table(unit, 1), Table(unit, 2), Table(unit, 3)},
      bySubset_(unit.Arena()),
      floatLiterals_(unit.Arena()),
      constantRegisters_(unit.Arena()) {}

SCHashTable<SCInst*> SCLiteralPool::Table(SCShaderUnit& unit, u32 index) {
  return SCHashTable<SCInst*>(unit.Arena(), SCSameKey<SCInst*>, kHashOfFirst[index], kInitialBuckets);
}

std::optional<PooledLiteral> SCLiteralPool::FindByFirst(std::span<const LiteralComponent> components) const {
  const SCHashTable<SCInst*>& table = byFirst_[components.size() - 1];
  // The mask selects a bucket correctly only while the bucket count is a power of two.
  const std::span<SCInst* const> bucket = table.BucketItems(HashLiteralValues(components) & (table.BucketCount() - 1));
  for (SCInst* const literal : Reversed(bucket)) {
    // A bucket also holds literals with other values, so each candidate is checked in full.
    if (const std::optional<Swizzle> swizzle = MatchLiteralValues(*literal, components)) return {{literal, *swizzle}};
  }
  return std::nullopt;
}

SCInst* SCLiteralPool::NewLiteral(RegType type, LiteralKind firstKind) {
  // Outside SSA form the literal is a symbol, and its first definition stands for it. Numbers run
  // down from -1 in both forms.
  if (!unit_.IsSsaForm()) return unit_.symbols.GetOrCreate(type, nextNumber_--)->GetFirstDef();

  SCInst* const literal = SCCreateInst(unit_, IrOp::Literal);
  // The driver puts the values that it supplies into the register that the target gives. The components are in
  // descending order of kind, so the first is a reference only when all are.
  const bool fromTarget =
      type == RegType::Literal && firstKind == LiteralKind::Reference && unit_.Has(UnitFlag::TargetNumbersLiterals);
  literal->SetOperandReg(0, type, fromTarget ? unit_.StageTarget().AllocateConstRegister() : nextNumber_--);
  // A literal in the entry block is available to readers in any block.
  unit_.Entry()->PlaceInst(literal);
  return literal;
}

PooledLiteral SCLiteralPool::FindOrCreate(std::span<const LiteralComponent> components) {
  assert(!components.empty() && components.size() <= kNumChannels);
  if (const std::optional<PooledLiteral> found = FindByFirst(components)) {
    // The literal may so far have been read in other channels only, so its mask must grow to cover
    // the new reader. The same holds for the second search.
    found->def->mask.Add(found->swizzle.ChannelsRead());
    return *found;
  }
  // Then any literal that holds the values, each of the same kind, wherever they lie in it.
  SCInst* literal = bySubset_.Get(HashOfSet(components));
  if (const std::optional<Swizzle> swizzle = Locate(literal, components)) {
    literal->mask.Add(swizzle->ChannelsRead());
    return {literal, *swizzle};
  }

  literal = NewLiteral(RegType::Literal, components.front().kind);
  for (u32 channel = 0; channel < components.size(); ++channel) literal->Literal().Set(channel, components[channel]);
  // The keys are computed from the components, so registering has to follow setting them.
  Register(literal, u32(components.size()));
  // The components were stored from x on in the order asked for, so position i reads channel i.
  return {literal, Swizzle::Identity()};
}

SCInst* SCLiteralPool::NewPatchedLiteral() {
  SCInst* const literal = NewLiteral(RegType::Literal, LiteralKind::Integer);
  // The zeros are placeholders. The literal is not registered, so FindOrCreate cannot hand it to
  // someone who wants a real zero.
  literal->Literal().components = Splat(IntLiteral(0));
  literal->Set(InstFlag::Held);
  return literal;
}

SCInst* SCLiteralPool::SharedPatchedLiteral() {
  // Made on first request and then kept, so all callers get the same definition.
  if (!sharedPatched_) sharedPatched_ = NewPatchedLiteral();
  return sharedPatched_;
}

void SCLiteralPool::Register(SCInst* literal, u32 count) {
  for (u32 k = 0; k < count; ++k) byFirst_[k].Insert(literal);
  // Each value of `bits` is one non-empty set of channels: three components give the seven sets 1
  // to 7, four give fifteen.
  for (u32 bits = 1; bits <= LowMask(count); ++bits) {
    const ComponentSubset subset = SubsetOf(literal, ChannelSet::FromBits(bits));
    // An earlier literal keeps its place, so that equal constants stay one definition.
    SCInst*& entry = bySubset_[HashOfSet(subset.Span())];
    // The entry is taken over only if it is empty, its literal is gone, or that literal no longer
    // holds these components.
    if (!Locate(entry, subset.Span())) entry = literal;
  }
}

void SCLiteralPool::RemoveDecl(SCInst* literal) {
  if (literal->DstType() == RegType::SpillSlot) return;
  for (SCHashTable<SCInst*>& table : byFirst_) table.Remove(literal);
  u32 count = 0;
  while (count < kNumChannels && literal->IsDeclChannelSet(count)) ++count;
  for (u32 bits = 1; bits <= LowMask(count); ++bits) {
    // The keys are worked out again from the components, so call this while the literal still has
    // the values it was registered with.
    const u64 key = HashOfSet(SubsetOf(literal, ChannelSet::FromBits(bits)).Span());
    // Another literal with the same components may own the entry, and it must stay findable.
    if (bySubset_.Get(key) == literal) bySubset_.Erase(key);
  }
}

SCInst* SCLiteralPool::FindOrCreateFloat(ConstantVector values, ChannelSet positions) {
  return LookUpFloat(values, positions, true);
}

SCInst* SCLiteralPool::FindFloat(ConstantVector values, ChannelSet positions) {
  return LookUpFloat(values, positions, false);
}

SCInst* SCLiteralPool::LookUpFloat(ConstantVector values, ChannelSet positions, bool mayCreate) {
  const std::optional<FloatLiteralClass> floatClass = SCTargetRules::ClassifyFloatLiteral(values, positions);
  // Without a class there is nothing to look up: no positions were asked for, or a value is
  // unknown.
  if (!floatClass) return nullptr;

  LiteralVector components;
  u64 hash = 0;
  for (const u32 channel : kAllChannels) {
    // All four channels take part in the hash and the comparison, even those outside `positions`,
    // so requests that differ only in an unused channel get separate literals.
    components[channel] = {LiteralKind::Float, values.values[channel]};
    hash = HashCombine(hash, values.values[channel]);
  }

  SCInst* literal = floatLiterals_.Get(hash);
  // The hash only suggests a literal. Its components are compared because hashes can collide and
  // literals can change.
  if (!literal || !literal->IsLive() || literal->Literal().components != components) {
    if (!mayCreate) return nullptr;
    literal = floatLiterals_[hash] = NewLiteral(RegType::FloatLiteral, LiteralKind::Float);
    // All channels are declared, but the literal is not registered, so FindOrCreate does not
    // return it.
    literal->Literal() = {kAllChannels, *floatClass, components};
  }
  // Only the positions asked for are added. This also happens for FindFloat, so a mere lookup can
  // widen the mask of a literal.
  literal->mask.Add(positions);
  return literal;
}

bool SCLiteralPool::AddOrCheckConflict(SCInst* literal, std::span<const u32> values) {
  // A literal entered for the first time is not compared with the values; only later calls can
  // report a conflict.
  if (constantRegisters_.Insert(literal)) return false;
  for (u32 channel = 0; channel < values.size(); ++channel) {
    // Values for channels that the literal does not declare are ignored.
    if (literal->IsDeclChannelSet(channel) && literal->Literal().components[channel].value != values[channel])
      return true;
  }
  return false;
}

SCInst* SCLiteralPool::FindWithValues(const std::array<u32, kNumChannels>& values, Swizzle& swizzle) {
  for (SCInst* const literal : constantRegisters_) {
    if (!literal->IsLive()) continue;
    if (const std::optional<Swizzle> found = LocateFloats(literal, values, swizzle)) {
      // The caller's swizzle changes only on success, so after a null result it is as it was.
      swizzle = *found;
      // The mask is opened to all channels, not just to those that the new swizzle reads.
      literal->mask = ChannelMask::All();
      return literal;
    }
  }
  return nullptr;
}

}  // namespace qor::sc
