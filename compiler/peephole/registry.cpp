// The pattern registry: the library's patterns, filed by root opcode.
#include "compiler/peephole/registry.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// The registers of these kinds are pairs.
constexpr bool IsWideKind(OperandKind kind) {
  using enum OperandKind;
  return kind == Exec || kind == Vcc || kind == FlatScratch || kind == LaneMask || kind == LiveMask;
}

// Each opcode that the template's instruction may have.
std::span<const MachineOp> AcceptedOpcodes(SCArena& arena, const SCMachineInst& tmpl) {
  const SCPatternInstInfo& info = PatternInfo(&tmpl);
  SCArenaVector<MachineOp> opcodes(arena);
  for (u32 j = 0; j < info.NumAlternatives(); ++j) {
    const MachineOp alternative = info.Alternative(tmpl, j);
    opcodes.push_back(alternative);
    if (const MachineOp counterpart = AcceptedCounterpart(tmpl, alternative); counterpart != MachineOp::ScOpUnknown) {
      opcodes.push_back(counterpart);
    }
  }
  return {opcodes.data(), opcodes.size()};
}

// The descriptor that the bindings of a value are kept under.
const SCPatternOperand* ValueDescriptorOf(const SCMachineOperand* tmplOperand) {
  const SCPatternOperand* const descriptor = PatternOperandOf(tmplOperand);
  assert(descriptor && "a template operand without a descriptor");
  return descriptor->reference ? PatternOperandOf(descriptor->reference) : descriptor;
}

// A source of the root template that reads the value that `operand` names, or -1.
i32 RootSourceNaming(const SCMachineInst& root, const SCMachineOperand* operand) {
  if (!PatternOperandOf(operand)->Has(PatternOperandFlag::SameValue)) return -1;
  for (u32 i = 0; i < root.GetNumSrcSlots(); ++i) {
    const SCMachineOperand* const rootOperand = root.GetSrc(i);
    if (PatternOperandOf(rootOperand)->Has(PatternOperandFlag::SameValue) &&
        ValueDescriptorOf(rootOperand) == ValueDescriptorOf(operand)) {
      return i32(i);
    }
  }
  return -1;
}

std::span<const SCDefinerSourceCheck> DefinerSourceChecks(SCArena& arena, const SCMachineInst& root,
                                                          const SCMachineInst& definer) {
  const std::span<SCDefinerSourceCheck> checks = arena.NewSpan<SCDefinerSourceCheck>(definer.GetNumSrcSlots());
  for (u32 k = 0; k < checks.size(); ++k) {
    const SCMachineOperand* const operand = definer.GetSrc(k);
    checks[k] = {.test = SCOperandTest::Of(*operand), .sameAsRoot = RootSourceNaming(root, operand)};
  }
  return checks;
}

// A source whose value is bound by an earlier one is not looked at again, its definer neither; it must hold what the
// earlier one holds.
std::span<const SCRootSourceCheck> RootSourceChecks(SCArena& arena, const SCMachineInst& root) {
  const std::span<SCRootSourceCheck> checks = arena.NewSpan<SCRootSourceCheck>(root.GetNumSrcSlots());
  for (u32 i = 0; i < checks.size(); ++i) {
    const SCMachineOperand* const operand = root.GetSrc(i);
    const SCPatternOperand* const descriptor = PatternOperandOf(operand);
    assert(descriptor && "a template operand without a descriptor");
    checks[i].test = SCOperandTest::Of(*operand);
    checks[i].checksDefiner =
        descriptor->Has(PatternOperandFlag::Internal) && !descriptor->Has(PatternOperandFlag::SameValue);
    if (checks[i].checksDefiner) {
      checks[i].definerOpcodes = AcceptedOpcodes(arena, *operand->def);
      checks[i].definerSources = DefinerSourceChecks(arena, root, *operand->def);
    }
    if (!descriptor->Has(PatternOperandFlag::SameValue)) continue;
    for (u32 earlier = 0; earlier < i; ++earlier) {
      if (ValueDescriptorOf(root.GetSrc(earlier)) == ValueDescriptorOf(operand)) {
        checks[i].sameAs = i32(earlier);
        break;
      }
    }
  }
  return checks;
}

// Whether a root whose first two sources the opcodes `definers` write may pass the checks of those sources, straight
// or, for a commutative root, exchanged. The structural match tests this too, so the answer only skips patterns.
bool MayMatchFirstSources(const SCPeepholePattern& pattern, bool commutative, std::array<MachineOp, 2> definers) {
  const std::span<const SCRootSourceCheck> checks = pattern.rootChecks;
  const auto admits = [&](u32 check, u32 source) {
    if (check >= checks.size() || !checks[check].checksDefiner) return true;
    const std::span<const MachineOp> opcodes = checks[check].definerOpcodes;
    return definers[source] != MachineOp::None && std::ranges::find(opcodes, definers[source]) != opcodes.end();
  };
  if (admits(0, 0) && admits(1, 1)) return true;
  return commutative && (checks.size() < 2 || (admits(1, 0) && admits(0, 1)));
}

// Whether the root's first sources have kinds that the checks of its sources accept, straight or, for a commutative
// root, exchanged. The structural match tests this too, so the answer only skips patterns.
bool MayMatchSourceKinds(const SCPeepholePattern& pattern, bool commutative, const SCRootShape& shape) {
  const std::span<const SCRootSourceCheck> checks = pattern.rootChecks;
  const u32 count = std::min<u32>(checks.size(), SCRootShape::kKindedSources);
  const auto admits = [&](bool swapped) {
    for (u32 i = 0; i < count; ++i) {
      const u32 check = i < 2 && swapped ? 1 - i : i;
      if (check < checks.size() && !checks[check].test.MayAccept(shape.SourceKind(i))) {
        return false;
      }
    }
    return true;
  };
  return admits(false) || (commutative && admits(true));
}

// Bit k for each kind that the template operand accepts: its own and the extra ones, where None stands for any.
u64 AcceptedKinds(const SCMachineOperand& operand, const SCPatternOperand& descriptor) {
  constexpr u64 kEveryKind = ~u64{0};
  static_assert(ToUnderlying(OperandKind::SymbolRef) < 64, "the kinds of operands are bits of a u64");
  const auto bit = [](OperandKind kind) {
    return kind == OperandKind::None ? kEveryKind : u64{1} << ToUnderlying(kind);
  };
  u64 kinds = bit(operand.kind);
  if (descriptor.extraKinds) {
    for (const OperandKind kind : *descriptor.extraKinds) kinds |= bit(kind);
  }
  return kinds;
}

// The kinds that each operand of the match templates accepts.
void FindAcceptedKinds(const SCPeepholePattern& pattern) {
  const auto find = [](const SCMachineOperand* operand) {
    if (SCPatternOperand* const descriptor = PatternOperandOf(operand)) {
      descriptor->acceptedKinds = AcceptedKinds(*operand, *descriptor);
    }
  };
  for (const SCMachineInst* tmpl : pattern.sources) {
    for (u32 d = 0; d < tmpl->GetNumDsts(); ++d) find(tmpl->GetDst(d));
    for (u32 i = 0; i < tmpl->GetNumSrcSlots(); ++i) find(tmpl->GetSrc(i));
  }
}

// Whether the root template may accept a root of the shape's own fields. The scalar twin of an alternative is accepted
// whatever its fields; under an alternative's own opcode the instruction has no more sources and results than the
// template, a buffer access the template's index and offset modes, and a vector ALU instruction the template's
// precision, each unless the template allows either. The structural match tests this too, so the answer only skips
// patterns.
bool MayMatchRootFields(const SCPeepholePattern& pattern, const SCRootShape& shape) {
  const SCMachineInst& tmpl = *pattern.root;
  const SCPatternInstInfo& info = PatternInfo(&tmpl);
  bool isAlternative = false;
  for (u32 j = 0; j < info.NumAlternatives(); ++j) {
    const MachineOp alternative = info.Alternative(tmpl, j);
    if (alternative == shape.opcode) {
      isAlternative = true;
    } else if (shape.opcode != MachineOp::ScOpUnknown && AcceptedCounterpart(tmpl, alternative) == shape.opcode) {
      return true;
    }
  }
  if (!isAlternative || shape.srcSlots > tmpl.GetNumSrcSlots() || shape.dsts > tmpl.GetNumDsts()) return false;
  if (shape.Has(SCRootField::Buffer)) {
    const SCMachineInstBuffer* const buffer = tmpl.As<SCMachineInstBuffer>();
    const auto same = [&](bool field, bool SCMachineInstBuffer::*wanted, MatchAttribute attribute) {
      return info.wildcards.Allows(attribute) || (buffer && field == buffer->*wanted);
    };
    if (!same(shape.Has(SCRootField::Idxen), &SCMachineInstBuffer::idxen, MatchAttribute::Idxen) ||
        !same(shape.Has(SCRootField::Offen), &SCMachineInstBuffer::offen, MatchAttribute::Offen)) {
      return false;
    }
  }
  if (!shape.Has(SCRootField::Valu) || info.wildcards.Allows(MatchAttribute::Precise)) return true;
  const SCMachineInstValu* const valu = tmpl.AsValu();
  return valu && valu->precise == shape.Has(SCRootField::Precise);
}

}  // namespace

SCRootShape SCRootShape::Of(const SCMachineInst& root, std::array<MachineOp, 2> definers) {
  const SCMachineInstValu* const valu = root.IsValu() ? root.AsValu() : nullptr;
  const u32 srcSlots = root.GetNumSrcSlots();
  SCRootShape shape{.opcode = root.Opcode(),
                    .definers = definers,
                    .srcSlots = u8(std::min(srcSlots, kMaxCount)),
                    .dsts = u8(std::min(root.GetNumDsts(), kMaxCount))};
  if (valu) shape.fields.Set(SCRootField::Valu);
  if (valu && valu->precise) shape.fields.Set(SCRootField::Precise);
  if (const SCMachineInstBuffer* const buffer = root.As<SCMachineInstBuffer>()) {
    shape.fields.Set(SCRootField::Buffer);
    shape.fields.Set(SCRootField::Idxen, buffer->idxen);
    shape.fields.Set(SCRootField::Offen, buffer->offen);
  }
  for (u32 i = 0; i < std::min(kKindedSources, srcSlots); ++i) {
    const SCMachineOperand* const operand = root.GetSrc(i);
    if (operand) shape.sourceKinds |= (ToUnderlying(operand->kind) + 1u) << 8 * i;
  }
  return shape;
}

std::array<u64, 2> SCRootShape::Words() const {
  const u64 first = u64(ToUnderlying(opcode)) | u64(ToUnderlying(definers[0])) << 16 |
                    u64(ToUnderlying(definers[1])) << 32 | u64(srcSlots) << 48 | u64(dsts) << 56;
  return {first, u64(sourceKinds) | u64(fields.Bits()) << 32};
}

u64 SCRootShape::Hash() const {
  const auto [first, second] = Words();
  return HashCombine(first, second);
}

SCCandidate::SCCandidate(SCPeepholePattern* pattern)
    : pattern(pattern),
      rootTest(pattern->rootTest),
      cost(pattern->cost),
      number(pattern->number),
      minIteration(pattern->minIteration) {
  constexpr u64 kImmediates = u64{1} << ToUnderlying(OperandKind::Immediate);
  for (u32 j = 0; j < pattern->rootChecks.size(); ++j) {
    const SCOperandTest& test = pattern->rootChecks[j].test;
    if (!test.exactImmediate || test.optional || !(test.kinds & kImmediates)) continue;
    immediateSource = i32(j);
    immediateValue = test.value;
    break;
  }
}

SCTemplateFloatModes SCTemplateFloatModes::Of(const SCCompiler& compiler) {
  using enum MachineOp;
  return {.half = SCMachineInstValu::ComputeFloatMode(VAddF16, compiler),
          .single = SCMachineInstValu::ComputeFloatMode(VAddF32, compiler),
          .wide = SCMachineInstValu::ComputeFloatMode(VAddF64, compiler),
          .widening = SCMachineInstValu::ComputeFloatMode(VCvtF32F16, compiler),
          .halfResult = compiler.IsOptionEnabled(Option::ClampF16Overflow) ? HalfResultMode::ClampOverflow
                                                                           : HalfResultMode::OverflowToInfinity};
}

SCPatternRegistry::SCPatternRegistry(SCCompiler& compiler)
    : compiler_(compiler),
      arena_(compiler.PatternArena()),
      floatModes_(SCTemplateFloatModes::Of(compiler)),
      placeholder_(SCMachineInst::CreateWithId(arena_, MachineOp::VNop, NextTemplateNumber())),
      table_(arena_),
      candidates_(arena_),
      patterns_(arena_),
      bindings_(arena_) {
  table_.SetMaxLoadFactor(kTableMaxLoadFactor);
}

SCMatchBindings& SCPatternRegistry::Bindings() {
  if (bindings_.insts.size() != templateCount_) {
    bindings_.insts.resize(templateCount_, nullptr);
    bindings_.swapped = SCBitVector(arena_, templateCount_);
  }
  if (bindings_.operands.size() != operandIdCount_) bindings_.operands.resize(operandIdCount_);
  return bindings_;
}

SCPatternOperand* SCPatternRegistry::NewPatternOperand(SCMachineOperand* operand) {
  SCPatternOperand* const descriptor = arena_.New<SCPatternOperand>();
  descriptor->id = operandIdCount_++;
  operand->passData = descriptor;
  return descriptor;
}

SCMachineOperand* SCPatternRegistry::DefineDst(SCMachineInst* tmpl, u32 index, OperandKind kind, u32 size,
                                               u32 maxUses) {
  SCMachineOperand* const dst = tmpl->SetDst(index, kind, --nextPatternRegister_, size);
  NewPatternOperand(dst)->maxUses = maxUses;
  return dst;
}

SCPatternOperand* SCPatternRegistry::DefineSrc(SCMachineInst* tmpl, u32 index, OperandKind kind) {
  if (kind == OperandKind::Immediate) {
    tmpl->SetSrcImm32(index, 0);
  } else {
    const u32 size = IsWideKind(kind) ? 8 : 4;
    tmpl->SetSrc(index, arena_.New<SCMachineOperand>(kind, u16(size), --nextPatternRegister_, placeholder_));
  }
  return NewPatternOperand(tmpl->GetSrc(index));
}

SCPatternOperand* SCPatternRegistry::GetSrcOperand(SCMachineInst* tmpl, u32 index) {
  SCMachineOperand* const operand = tmpl->GetSrc(index);
  if (SCPatternOperand* const descriptor = PatternOperandOf(operand)) return descriptor;
  return NewPatternOperand(operand);
}

void SCPatternRegistry::Register(SCPeepholePattern* pattern) {
  pattern->operandIdEnd = operandIdCount_;
  pattern->commutativeCount = u32(std::ranges::count_if(
      pattern->sources, [](const SCMachineInst* tmpl) { return tmpl->Info().Has(MachineOpTrait::Commutative); }));
  if (pattern->cost == SCPeepholePattern::kCostUnset) pattern->cost = pattern->ComputeCost();
  FindAcceptedKinds(*pattern);
  pattern->rootChecks = RootSourceChecks(arena_, *pattern->root);

  // An alternative that is another's scalar twin files the pattern twice under one opcode, and the matcher tries it
  // twice there.
  const SCPatternInstInfo& info = PatternInfo(pattern->root);
  for (u32 j = 0; j < info.NumAlternatives(); ++j) {
    const MachineOp opcode = info.Alternative(*pattern->root, j);
    table_.InsertEqual(opcode, pattern);
    const MachineOp counterpart = InfoOf(opcode).counterpart;
    if (counterpart != MachineOp::ScOpUnknown && !info.noCounterpart) table_.InsertEqual(counterpart, pattern);
  }
  patterns_.push_back(pattern);
}

void SCPatternRegistry::FindUnbuildablePatterns(const SCIsaGeneration& isa) {
  const Chip chip{.generation = isa.Number(), .everyOpcode = compiler_.HasEveryOpcode()};
  if (unbuildableChip_ == chip) return;
  u32 numberEnd = 0;
  for (const SCPeepholePattern* pattern : patterns_) numberEnd = std::max(numberEnd, pattern->number + 1);
  SCBitVector unbuildable(arena_, numberEnd);
  for (const SCPeepholePattern* pattern : patterns_) {
    const bool lacking = std::ranges::any_of(pattern->targets, [&](const SCMachineInst* tmpl) {
      const SCPatternInstInfo& info = PatternInfo(tmpl);
      return info.NumAlternatives() == 1 && !isa.SupportsOpcode(info.Alternative(*tmpl, 0));
    });
    if (lacking) unbuildable.Set(pattern->number);
  }
  unbuildable_ = std::move(unbuildable);
  unbuildableChip_ = chip;
}

std::span<const SCCandidate> SCPatternRegistry::FindCandidates(const SCRootShape& shape) {
  if (const auto* const known = candidates_.Find(shape)) return *known;
  const bool commutative = InfoOf(shape.opcode).Has(MachineOpTrait::Commutative);
  SCArenaVector<SCCandidate> chosen(arena_);
  for (const auto& filed : FindPatterns(shape.opcode)) {
    SCPeepholePattern* const pattern = filed.value;
    if (pattern->minIteration > 0 ||
        (MayMatchFirstSources(*pattern, commutative, shape.definers) && MayMatchRootFields(*pattern, shape) &&
         MayMatchSourceKinds(*pattern, commutative, shape))) {
      chosen.emplace_back(pattern);
    }
  }
  const std::span<const SCCandidate> candidates(chosen.data(), chosen.size());
  candidates_.Insert(shape, candidates);
  return candidates;
}

SCPatternRegistry& GetPatternRegistry(SCCompiler& compiler) {
  if (const SCPatternRegistry* const built = compiler.patternRegistry) {
    if (built->FloatModes() == SCTemplateFloatModes::Of(compiler)) return *compiler.patternRegistry;
    ReleasePatternRegistry(compiler);
  }
  // A build that fails, out of memory, leaves no part of the library behind for a later compile to match against.
  struct ReleaseUnlessBuilt {
    ~ReleaseUnlessBuilt() {
      if (!compiler.patternRegistry) compiler.PatternArena().Reset();
    }
    SCCompiler& compiler;
  } release{compiler};
  SCPatternRegistry* const registry = compiler.PatternArena().New<SCPatternRegistry>(compiler);
  RegisterPeepholePatterns(*registry);
  compiler.patternRegistry = registry;
  return *registry;
}

void ReleasePatternRegistry(SCCompiler& compiler) {
  compiler.patternRegistry = nullptr;
  compiler.PatternArena().Reset();
}

}  // namespace qor::sc
