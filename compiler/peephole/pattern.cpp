// The builder of rewrite patterns.
#include "compiler/peephole/pattern.h"

#include "compiler/core/compiler.h"
#include "compiler/peephole/registry.h"

namespace qor::sc {
namespace {

constexpr u32 kMinListCapacity = 8;

}  // namespace

// The operand ids of this pattern start at the registry's count as it stands now, so the count
// must not be read later, after templates have taken ids. Both lists live in the registry's arena,
// and the registry is held by reference, so it must outlive the pattern.
SCPeepholePattern::SCPeepholePattern(SCPatternRegistry& registry, u32 number)
    : number(number),
      firstOperandId(registry.OperandIdCount()),
      sources(registry.Arena()),
      targets(registry.Arena()),
      registry_(registry) {}

bool SCPeepholePattern::Condition(SCPatternMatch&) const { return true; }
void SCPeepholePattern::Action(SCPatternMatch&) const {}
const SCPatternName* SCPeepholePattern::FindName(std::string_view) const { return nullptr; }

SCOperandTest SCOperandTest::Of(const SCMachineOperand& tmplOperand) {
  const SCPatternOperand* const descriptor = PatternOperandOf(&tmplOperand);
  assert(descriptor && "a template operand without a descriptor");
  const bool exact = descriptor->Has(PatternOperandFlag::ExactImmediate);
  // For an exact operand the accepted kinds shrink to the one immediate bit; a template operand
  // that is no immediate leaves zero, which refuses every operand present.
  const u64 immediates = tmplOperand.IsImmediate() ? u64{1} << ToUnderlying(OperandKind::Immediate) : 0;
  return {.kinds = exact ? immediates : descriptor->acceptedKinds,
          .value = exact ? tmplOperand.value : 0,
          .optional = descriptor->Has(PatternOperandFlag::Optional),
          .exactImmediate = exact};
}

// The twin is looked up from the alternative, not from the template's own opcode, so a template
// with several alternatives needs one call for each.
MachineOp AcceptedCounterpart(const SCMachineInst& tmpl, MachineOp alternative) {
  const MachineOp counterpart = InfoOf(alternative).counterpart;
  const SCPatternInstInfo& info = PatternInfo(&tmpl);
  return !info.noCounterpart && tmpl.MatchesCounterpart(info.wideCounterpart) ? counterpart : MachineOp::ScOpUnknown;
}

void SCPeepholePattern::InitSourceList(u32 count) {
  sources.reserve(std::max(count, kMinListCapacity));
  sources.resize(count);
}

void SCPeepholePattern::InitTargetList(u32 count) {
  targets.reserve(std::max(count, kMinListCapacity));
  targets.resize(count);
}

void SCPeepholePattern::Store(SCArenaVector<SCMachineInst*>& list, u32 index, SCMachineInst* tmpl) {
  // An index past the end grows the list, so the count given beforehand need not be exact; a
  // smaller index replaces the entry.
  if (index >= list.size()) list.resize(index + 1);
  list[index] = tmpl;
}

SCMachineInst* SCPeepholePattern::NewTemplate(SCArenaVector<SCMachineInst*>& list, u32 index, MachineOp opcode) {
  SCArena& arena = registry_.Arena();
  SCMachineInst* const tmpl = SCMachineInst::CreateWithId(arena, opcode, registry_.NextTemplateNumber());
  if (!tmpl) registry_.Compiler().Fail(SCError::Internal, "a pattern names an opcode without an instruction class");
  // A pattern's buffer access reads a byte offset unless the pattern gives it another address form.
  if (auto* const buffer = tmpl->As<SCMachineInstBuffer>()) {
    buffer->idxen = false;
    buffer->offen = true;
  }
  // PatternInfo dereferences this pointer unchecked, so it has to be set before a caller receives
  // the template.
  tmpl->passData = arena.New<SCPatternInstInfo>();
  Store(list, index, tmpl);
  return tmpl;
}

SCMachineInst* SCPeepholePattern::AddSourceInst(u32 index, MachineOp opcode) {
  SCMachineInst* const tmpl = NewTemplate(sources, index, opcode);
  // Only the template in the last slot becomes the root: after InitSourceList(3), that is index 2.
  // In a list that grows by appending, each addition takes the root over. StoreSource leaves the
  // root alone.
  if (index + 1 == sources.size()) root = tmpl;
  return tmpl;
}

SCMachineInst* SCPeepholePattern::AddTargetInst(u32 index, MachineOp opcode, u32 bindings) {
  SCMachineInst* const tmpl = NewTemplate(targets, index, opcode);
  SCPatternInstInfo& info = PatternInfo(tmpl);
  SCArena& arena = registry_.Arena();
  info.bindingInsts = arena.New<SCArenaVector<SCMachineInst*>>(arena);
  info.bindingInsts->reserve(std::max(bindings, kMinListCapacity));
  // A null entry means that no match template supplies that source; the index 0 beside it then
  // says nothing.
  info.bindingInsts->resize(bindings, nullptr);
  info.bindingIndices = arena.New<SCArenaVector<u32>>(arena);
  info.bindingIndices->reserve(std::max(bindings, kMinListCapacity));
  info.bindingIndices->resize(bindings, 0);
  return tmpl;
}

// Positive when the replacement is cheaper: matches costing 4 and 4 against one replacement
// costing 4 give 4.
i32 SCPeepholePattern::ComputeCost() const {
  i32 total = 0;
  for (const SCMachineInst* tmpl : sources) total += i32(tmpl->GetCost());
  for (const SCMachineInst* tmpl : targets) total -= i32(tmpl->GetCost());
  return total;
}

// Only room is reserved. Once the list exists, NumAlternatives counts its entries instead of
// answering 1, so the caller must also add the template's own opcode.
void PatInitOpcodeList(SCPatternInstInfo& info, SCArena& arena, u32 count) {
  info.alternatives = arena.New<SCArenaVector<MachineOp>>(arena);
  info.alternatives->reserve(std::max(count, kMinListCapacity));
}

// Registration folds the extra kinds into acceptedKinds, so entry 0 must be filled before then.
void PatInitOperandValueList(SCPatternOperand& operand, SCArena& arena) {
  operand.extraKinds = arena.New<SCArenaVector<OperandKind>>(arena, 1u);
}

}  // namespace qor::sc
