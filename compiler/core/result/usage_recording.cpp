// The result's tables of bindings and of literal sources.
#include "compiler/core/result/usage_recording.h"

#include "common/bits.h"

namespace qor::sc {
namespace {

// The kind of an entry is one of two bases, plus a term for each way in which the source is addressed.
constexpr i32 kRegisterKind = 24;
constexpr i32 kLoopRelative = 1;
constexpr i32 kRegisterRelative = 2;
constexpr i32 kBufferKind = 28;
constexpr i32 kFirstComponent = 1;
constexpr i32 kBufferRelative = 3;

// The sums stay distinct within and across the two bases. A register source with a loop counter
// and an index register gives 24 + 1 + 2 = 27; a buffer source at component 0 with an index
// register for the buffer gives 28 + 1 + 3 = 32. For a buffer source, loopCounter and
// indexRegister do not alter the kind.
i32 KindOf(const SCLiteralSource& source) {
  if (source.buffer) {
    return kBufferKind + (source.component == 0 ? kFirstComponent : 0) +
           (source.bufferIndexRegister ? kBufferRelative : 0);
  }
  return kRegisterKind + (source.loopCounter ? kLoopRelative : 0) + (source.indexRegister ? kRegisterRelative : 0);
}

}  // namespace

void AddStageBindingEntry(SCRegisterUsage& usage, const SCBindingEntry& binding) {
  for (SCBindingEntry& entry : usage.bindings) {
    if (entry.slot != binding.slot || entry.index != binding.index || entry.select != binding.select) continue;
    // Zero wins when duplicates merge: once one binding of the same slot, index and select came
    // with flag 0, later ones cannot raise it again.
    if (binding.flag == 0) entry.flag = 0;
    return;
  }
  // A full table drops a new binding silently, though duplicates of those already there still
  // merge above.
  if (!usage.bindings.IsFull()) usage.bindings.Append(binding);
}

bool AddStageDescriptorEntry(SCRegisterUsage& usage, u32 registerId, u32 component, const SCLiteralSource& source) {
  SCLiteralComponentEntry* const entry = usage.integerComponents.Append();
  // With no room left nothing is recorded, not even the bits in referencedByLiterals.
  if (!entry) return false;
  entry->registerId = registerId;
  entry->component = component;
  entry->kind = KindOf(source);
  // A missing buffer is stored as -1, which keeps it apart from buffer 0.
  entry->operands = {i32(source.reg), i32(source.buffer.value_or(UINT32_MAX)), i32(source.component)};
  entry->optionalOperands = {source.loopCounter.value_or(0), source.indexRegister.value_or(0),
                             source.bufferIndexRegister.value_or(0)};

  // With a buffer, reg is not marked as a referenced register; the index register is marked in
  // both cases.
  if (!source.buffer) usage.referencedByLiterals.Set(source.reg);
  if (source.indexRegister) usage.referencedByLiterals.Set(*source.indexRegister);
  return true;
}

void RecordRegisterUsage(SCRegisterUsage& usage, u32 resource, std::optional<u32> sampler, u32 channelMask) {
  if (resource >= usage.declarationCounts.size()) return;
  // A sampler out of range skips only this table; the resource is still counted and its channels
  // are still noted.
  if (sampler && *sampler < usage.declaredByType.size()) usage.declaredByType[*sampler].Set(resource);
  ++usage.declarationCounts[resource];
  for (const u32 channel : SetBits(channelMask)) usage.declaredByComponent[channel].Set(resource);
}

}  // namespace qor::sc
