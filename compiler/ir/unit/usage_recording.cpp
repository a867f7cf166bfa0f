// The result's tables of bindings and of literal sources.
#include "compiler/ir/unit/usage_recording.h"

#include <algorithm>

#include "common/bits.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The kind of an entry is one of two bases, plus a term for each way in which the source is addressed.
constexpr i32 kRegisterKind = 24;
// The two register terms are separate bits, so their sums never collide: 24 is plain, 25
// loop-relative, 26 register-relative and 27 both.
constexpr i32 kLoopRelative = 1;
constexpr i32 kRegisterRelative = 2;
constexpr i32 kBufferKind = 28;
constexpr i32 kFirstComponent = 1;
// Three rather than two, which keeps the sums apart from the first-component term: a buffer source
// yields 28, 29, 31 or 32.
constexpr i32 kBufferRelative = 3;

// A buffer takes precedence: once it is set, the loop counter and the index register no longer
// affect the kind. A source in a buffer with component 0 and a buffer index register gives 28 + 1
// + 3 = 32.
i32 KindOf(const SCLiteralSource& source) {
  if (source.buffer) {
    return kBufferKind + (source.component == 0 ? kFirstComponent : 0) +
           (source.bufferIndexRegister ? kBufferRelative : 0);
  }
  return kRegisterKind + (source.loopCounter ? kLoopRelative : 0) + (source.indexRegister ? kRegisterRelative : 0);
}

// A register already in the table takes the channel's value in its entry; any other needs room for one of its own.
bool RecordRegisterValue(SCClientTable<SCLiteralEntry>& table, u32 reg, u32 component, u32 value) {
  SCLiteralEntry* entry = std::ranges::find(table, reg, &SCLiteralEntry::registerId);
  // Appending only after the search fails keeps one entry per register, so the channels of a
  // declaration gather in the same entry. A later value for the same channel replaces the earlier
  // one.
  if (entry == table.end()) entry = table.Append();
  if (!entry) return false;
  entry->registerId = reg;
  entry->values[component] = value;
  return true;
}

// Unlike RecordRegisterValue, this does not look for an earlier entry, so each call that finds
// room adds one. The caller fills in the value or the operands, and must check for null first.
SCLiteralComponentEntry* AppendComponent(SCClientTable<SCLiteralComponentEntry>& table, u32 reg, u32 component,
                                         i32 kind) {
  SCLiteralComponentEntry* const entry = table.Append();
  if (entry) {
    entry->registerId = reg;
    entry->component = component;
    entry->kind = kind;
  }
  return entry;
}

// The channels of a declaration that the tables take. A reference to one of the client's values is recorded whatever
// the channels that a float declaration holds.
bool TakesPart(const SCInst& inst, u32 c) {
  return inst.IsDeclarationLike() && inst.DstType() != RegType::SpillSlot && inst.IsDeclChannelSet(c);
}

// A channel ends up in one of two tables, or in neither. True means that nothing was lost, which
// includes a channel that had nothing to record.
bool RecordFloatLiteral(SCRegisterUsage& usage, const SCInst& inst, u32 c) {
  const u32 reg = u32(inst.Dst().regNum);
  const LiteralComponent literal = inst.Literal().components[c];
  if (literal.kind == LiteralKind::Reference) {
    // The class passes through 16 signed bits before it becomes the kind, so low bits of 0xFFFF
    // are stored as -1.
    auto* const entry = AppendComponent(usage.floatComponents, reg, c, i16(literal.ReferenceClass()));
    if (entry) entry->operands[1] = i32(literal.ReferenceIndex());
    return entry != nullptr;
  }
  if (!TakesPart(inst, c)) return true;
  // A constant register shares one entry among its channels, while a literal register gets a
  // separate entry for each channel.
  if (inst.DstType() == RegType::FloatConst)
    return RecordRegisterValue(usage.floatLiterals, reg, c, GetOperandValue(literal));
  auto* const entry = AppendComponent(usage.floatComponents, reg, c, SCLiteralComponentEntry::kFloat);
  if (entry) entry->value = GetOperandValue(literal);
  return entry != nullptr;
}

bool RecordIntLiteral(SCRegisterUsage& usage, const SCInst& inst, u32 c) {
  const u32 reg = u32(inst.Dst().regNum);
  const LiteralComponent literal = inst.Literal().components[c];
  if (literal.kind != LiteralKind::Integer) {
    // Any operand that is not an integer is taken as the number of a constant register. The
    // optional parts stay empty, so for register 5 and channel 2 the kind is 24 and the operands
    // are 5, -1 and 2.
    SCLiteralSource source{};
    source.reg = GetOperandValue(literal);
    source.component = c;
    return AddStageDescriptorEntry(usage, reg, c, source);
  }
  if (inst.DstType() == RegType::IntConst)
    return RecordRegisterValue(usage.integerLiterals, reg, c, GetOperandValue(literal));
  auto* const entry = AppendComponent(usage.integerComponents, reg, c, SCLiteralComponentEntry::kInteger);
  if (entry) entry->value = GetOperandValue(literal);
  return entry != nullptr;
}

// The mask of the result that records the use of a constant register of the type; none for other types.
SCRegisterMask<256>* ConstantUseMask(SCRegisterUsage& usage, RegType type) {
  switch (type) {
    case RegType::FloatConst:
    case RegType::Literal: return &usage.floatConstantsUsed;
    case RegType::IntConst:
    case RegType::IntLiteral: return &usage.integerConstantsUsed;
    case RegType::BoolConst: return &usage.booleanConstantsUsed;
    default: return nullptr;
  }
}

}  // namespace

// Slot, index and select together identify a binding, and the flag is not part of the key.
void AddStageBindingEntry(SCRegisterUsage& usage, const SCBindingEntry& binding) {
  for (SCBindingEntry& entry : usage.bindings) {
    if (entry.slot != binding.slot || entry.index != binding.index || entry.select != binding.select) continue;
    // The flag can only be cleared here, never set again: requests with flags 1, 0 and 1 leave the
    // entry at 0.
    if (binding.flag == 0) entry.flag = 0;
    return;
  }
  if (!usage.bindings.IsFull()) usage.bindings.Append(binding);
}

bool AddStageDescriptorEntry(SCRegisterUsage& usage, u32 registerId, u32 component, const SCLiteralSource& source) {
  // The entry is claimed before any mask is touched, so a failed call leaves no register marked as
  // referenced.
  SCLiteralComponentEntry* const entry = usage.integerComponents.Append();
  if (!entry) return false;
  entry->registerId = registerId;
  entry->component = component;
  entry->kind = KindOf(source);
  // A source without a buffer stores -1 in the second operand, since UINT32_MAX is converted to a
  // signed number.
  entry->operands = {i32(source.reg), i32(source.buffer.value_or(UINT32_MAX)), i32(source.component)};
  // An absent optional is stored as 0, just like register 0, so these operands have to be read
  // together with the kind.
  entry->optionalOperands = {source.loopCounter.value_or(0), source.indexRegister.value_or(0),
                             source.bufferIndexRegister.value_or(0)};

  // With a buffer, `reg` does not count as a referenced register, but the index register below
  // counts in both cases.
  if (!source.buffer) usage.referencedByLiterals.Set(source.reg);
  if (source.indexRegister) usage.referencedByLiterals.Set(*source.indexRegister);
  return true;
}

void RecordRegisterUsage(SCRegisterUsage& usage, u32 resource, std::optional<u32> sampler, u32 channelMask) {
  // A resource beyond the table is ignored altogether, whereas a sampler out of range only loses
  // its own mark.
  if (resource >= usage.declarationCounts.size()) return;
  if (sampler && *sampler < usage.declaredByType.size()) usage.declaredByType[*sampler].Set(resource);
  // This counts calls, not distinct instructions or channels. A channel mask of 0b0101 adds one
  // here and marks the resource for channels 0 and 2.
  ++usage.declarationCounts[resource];
  for (const u32 channel : SetBits(channelMask)) usage.declaredByComponent[channel].Set(resource);
}

void RecordResourceUse(SCRegisterUsage& usage, const SCInst& inst) {
  if (!inst.Has(OpTrait::ResourceUse)) return;
  const ImagePayload& image = inst.Image();
  RecordRegisterUsage(
      usage, u32(image.resource),
      image.samplerState && inst.UsesSampler() ? std::optional(image.samplerState->sampler) : std::nullopt,
      inst.WrittenChannels().Bits());
}

bool RecordInstLiterals(SCRegisterUsage& usage, const SCInst& inst) {
  const RegType type = inst.DstType();
  // Combined with `&=`, which does not short-circuit, so a full table for one channel does not
  // keep the later ones from being tried.
  bool recorded = true;
  for (const u32 c : kAllChannels) {
    // Float literals come before the channel test because a reference is recorded even for a
    // channel that the test rejects; RecordFloatLiteral applies the test itself to the rest.
    if (type == RegType::FloatConst || type == RegType::Literal) recorded &= RecordFloatLiteral(usage, inst, c);
    if (!TakesPart(inst, c)) continue;
    if (type == RegType::IntConst || type == RegType::IntLiteral) recorded &= RecordIntLiteral(usage, inst, c);
    if (type == RegType::BoolConst) {
      recorded &= RecordRegisterValue(usage.booleanLiterals, u32(inst.Dst().regNum), c,
                                      GetOperandValue(inst.Literal().components[c]) == 1);
    }
  }
  return recorded;
}

void RecordConstantUse(SCRegisterUsage& usage, const SCInst& inst, bool readsFloatConstBuffer) {
  SCRegisterMask<256>* const used = ConstantUseMask(usage, inst.DstType());
  if (!used) return;
  // The mask's address tells whether the type is one of the two float kinds, without a second
  // switch over the types.
  const bool isFloat = used == &usage.floatConstantsUsed;
  if (isFloat && readsFloatConstBuffer) {
    used->Set(u32(inst.Dst().regNum));
  } else if (!inst.WrittenChannels().Empty()) {
    // Outside the buffer case the number comes from MapDestRegister, and a declaration that writes
    // no channel marks nothing.
    used->Set(u32(SCShaderUnit::MapDestRegister(&inst)));
  }
}

}  // namespace qor::sc
