// Machine IR made from the match templates of a rewrite pattern, and run before and after the pattern on the software
// GPU: whatever the matcher does to it must leave the results as they were.
#pragma once

#include <map>
#include <random>

#include "compiler/core/use_map.h"
#include "compiler/peephole/registry.h"
#include "compiler/peephole/rule.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {

// Which of the forms that a pattern accepts the program takes.
struct PatternVariant {
  u32 alternative = 0;          // Of every template with alternatives.
  u32 permutation = 0;          // Bit k: the k-th commutative template reads its sources 0 and 1 exchanged.
  bool scalarTwins = false;     // Templates that accept their scalar twin get it.
  bool extraUses = false;       // Every inner result is stored as well, so the instructions that make it must stay.
  bool partialExec = false;     // The match runs in a per-lane branch, which only some lanes take.
  bool anyFloatMode = false;    // Templates that let the float mode differ get one that asks nothing of denormals.
                                // Compares keep theirs.
  bool keepsDenormals = false;  // The same templates get one that keeps denormals.
  SCCompareCond condition = SCCompareCond::False;  // Of compares that let it differ, unless False.
};

// An input that a narrow condition needs made by a particular instruction, from a plain input and, for a producer of
// two sources, an immediate. A scalar input gets the producer's scalar twin.
struct PatternWitness {
  u32 number;
  std::string_view input;
  MachineOp producer;
  std::optional<u32> immediate = std::nullopt;
};
// A bound that sums of two such inputs keep within 15 bits signed and 16 unsigned.
constexpr u32 kNarrowInput = 0x3FFF;
inline constexpr PatternWitness kPatternWitnesses[] = {
    {13, "a", MachineOp::VCvtF32I32},              // A whole number, which rounding leaves alone.
    {149, "a", MachineOp::VAndB32, kNarrowInput},  // Zero-extended adds that cannot wrap.
    {150, "a", MachineOp::SAndB32, kNarrowInput},
    {152, "a", MachineOp::VAndB32, kNarrowInput},  // Sums that fit the narrow multiplies.
    {153, "a", MachineOp::VAndB32, kNarrowInput},
};

class PatternProgram {
 public:
  // The matcher always sees the per-lane branch as a branch, so that the match really runs with only some lanes on.
  // The back end may then flatten it, or keep it, as `flattensLaneIfs` says: the program that stays as it was keeps
  // its branch, so that both the rewrite and the flattening of what it made are checked against it.
  PatternProgram(u32 generation, u32 patternNumber, const PatternVariant& variant, const std::map<u32, u64>& immediates,
                 bool flattensLaneIfs)
      : p(generation), pattern_(FindPattern(p.compiler, patternNumber)), variant_(variant), immediates_(immediates) {
    p.compiler->Options().Clear(Option::Peephole);
    if (!flattensLaneIfs) p.compiler->Options().Clear(Option::FlattenLaneIfs);
    if (pattern_.Has(PatternFlag::RelaxedFloat)) p.compiler->Options().Set(Option::NonIeeeMath);
    Build();
  }

  static const SCPeepholePattern& FindPattern(SCCompiler& compiler, u32 number) {
    const SCPeepholePattern* found = nullptr;
    EXPECT_EQ(compiler.Try([&] {
      for (const SCPeepholePattern* pattern : GetPatternRegistry(compiler).Patterns()) {
        if (pattern->number == number) found = pattern;
      }
    }),
              SCError::None)
        << compiler.LastFailure();
    EXPECT_NE(found, nullptr) << "no pattern " << number;
    return *found;
  }

  // The immediates of the match, by the id of their first template operand.
  static std::vector<u32> ImmediateIds(const SCPeepholePattern& pattern) {
    std::vector<u32> ids;
    for (const SCMachineInst* tmpl : pattern.sources) {
      for (const SCMachineSrcSlot& slot : tmpl->Srcs()) {
        const SCPatternOperand* const descriptor = PatternOperandOf(slot.operand);
        if (!slot.operand->IsImmediate() || descriptor->Has(PatternOperandFlag::ExactImmediate)) continue;
        const u32 id = FirstId(*descriptor);
        if (std::ranges::find(ids, id) == ids.end()) ids.push_back(id);
      }
    }
    return ids;
  }

  // The number of rewrites that the pattern made; the IR must still be sound after them.
  u32 ApplyPattern() {
    u32 applied = 0;
    const SCError error = p.compiler->Try([&] {
      SCPatternMatcherPass matcher(p.compiler);
      matcher.RestrictTo(pattern_.number);
      matcher.Run();
      applied = matcher.AppliedCount();
      ExpectCurrentUses(matcher);
    });
    EXPECT_EQ(error, SCError::None) << p.compiler->LastFailure();
    EXPECT_EQ(VerifyMachineIr(p.cfg), "") << "pattern " << pattern_.number;
    return applied;
  }

  LoweredProgram p;

 private:
  // The matcher keeps its use map up to date as it rewrites, for the rules that it tries next count and follow uses
  // through it: it says what a fresh one says.
  void ExpectCurrentUses(SCPatternMatcherPass& matcher) {
    SCUseMap fresh(p.compiler->PassArena());
    fresh.Build(p.cfg);
    const auto sorted = [](std::span<const SCUse> uses) {
      std::vector<std::pair<u32, u32>> ids;
      for (const SCUse& use : uses) ids.emplace_back(use.inst->Id(), use.srcIndex);
      std::ranges::sort(ids);
      return ids;
    };
    for (const SCMachineBlock* block : p.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        for (const SCMachineOperand* dst : inst->Dsts()) {
          if (!dst) continue;
          EXPECT_EQ(sorted(matcher.Uses().UsesOf(dst)), sorted(fresh.UsesOf(dst)))
              << "pattern " << pattern_.number << ": the uses of " << inst->Info().name;
        }
      }
    }
  }

  static u32 FirstId(const SCPatternOperand& descriptor) {
    return descriptor.reference ? PatternOperandOf(descriptor.reference)->id : descriptor.id;
  }

  // A scalar twin only where every value that it reads from the match is scalar too.
  MachineOp OpcodeOf(const SCMachineInst* tmpl) const {
    const SCPatternInstInfo& info = PatternInfo(tmpl);
    const MachineOp opcode = info.Alternative(*tmpl, std::min(variant_.alternative, info.NumAlternatives() - 1));
    const MachineOp twin = InfoOf(opcode).counterpart;
    const bool twinFits = variant_.scalarTwins && !info.noCounterpart && twin != MachineOp::ScOpUnknown;
    return twinFits && !ReadsVectorResult(tmpl) ? twin : opcode;
  }

  bool ReadsVectorResult(const SCMachineInst* tmpl) const {
    for (const SCMachineSrcSlot& slot : tmpl->Srcs()) {
      if (!PatternOperandOf(slot.operand)->Has(PatternOperandFlag::Internal)) continue;
      const auto made = results_.find(slot.operand);
      if (made != results_.end() && made->second.Operand().IsVgpr()) return true;
    }
    return false;
  }

  static OperandKind ResultKind(const SCMachineInst* inst, const SCMachineInst* tmpl, u32 index) {
    if (inst->IsSalu() || inst->IsScalar()) return index == 0 ? OperandKind::VirtualSgpr : OperandKind::Scc;
    // A merge writes either register file: the one that its template asks for.
    if (inst->Is(MachineOp::Merge) && tmpl->GetDst(index)->kind == OperandKind::VirtualSgpr)
      return OperandKind::VirtualSgpr;
    if (inst->IsCompare() || (index > 0 && inst->GetDstSize(index) == 8)) return OperandKind::LaneMask;
    return OperandKind::VirtualVgpr;
  }

  // A value that no template defines comes in as an input of the kind and width that its first reader needs.
  MachineSrc Input(const SCMachineOperand* tmplOperand, const SCMachineInst* reader, u32 index) {
    const u32 id = FirstId(*PatternOperandOf(tmplOperand));
    if (const auto found = inputs_.find(id); found != inputs_.end()) return found->second;
    const bool wide = reader->GetSrcSize(index) == 8;
    MachineSrc input;
    if (tmplOperand->kind == OperandKind::LaneMask || reader->IsSrcLaneMask(index)) {
      input = p.scalars[nextScalar_++ % 3];
    } else if (reader->IsSalu() || tmplOperand->kind == OperandKind::VirtualSgpr ||
               (variant_.scalarTwins && tmplOperand->kind != OperandKind::VirtualVgpr)) {
      input = p.scalars[nextScalar_++ % 3];
      if (!wide) input = Lo(input);
    } else {
      input = p.vectors[nextVector_++ % 3];
      if (!wide) input = Lo(input);
    }
    if (const PatternWitness* witness = WitnessOf(tmplOperand)) input = Produce(*witness, input);
    return inputs_[id] = input;
  }

  const PatternWitness* WitnessOf(const SCMachineOperand* tmplOperand) const {
    for (const PatternWitness& witness : kPatternWitnesses) {
      const SCPatternName* const name = witness.number == pattern_.number ? pattern_.FindName(witness.input) : nullptr;
      if (name && name->operand == tmplOperand) return &witness;
    }
    return nullptr;
  }

  MachineSrc Produce(const PatternWitness& witness, MachineSrc input) {
    const MachineOp twin = InfoOf(witness.producer).counterpart;
    const bool scalar = input.Operand().IsSgpr() && twin != MachineOp::ScOpUnknown;
    const MachineOp producer = scalar ? twin : witness.producer;
    if (!witness.immediate) return builder_->Emit(producer, input)->GetDst();
    return builder_->Emit(producer, input, *witness.immediate)->GetDst();
  }

  MachineSrc SourceValue(const SCMachineOperand* tmplOperand, const SCMachineInst* reader, u32 index) {
    const SCPatternOperand& descriptor = *PatternOperandOf(tmplOperand);
    if (descriptor.Has(PatternOperandFlag::Internal)) return results_.at(tmplOperand);
    if (tmplOperand->IsImmediate()) {
      if (descriptor.Has(PatternOperandFlag::ExactImmediate)) return MachineSrc(tmplOperand->value, tmplOperand->size);
      const u64 value = immediates_.at(FirstId(descriptor));
      return reader->GetSrcSize(index) == 8 ? MachineSrc(value, 8) : MachineSrc(u32(value), 4);
    }
    return Input(tmplOperand, reader, index);
  }

  void Build() {
    if (!variant_.partialExec) {
      BuildMatch(p.b);
      return;
    }
    // Lanes whose first input is below their second take the branch; the others store 0.
    SCMachineInst* const result = p.b.Emit(VMovB32, 0);
    SCMachineInst* const takesThen = MachineBuilder::Before(result).Compare(VCmpU32, SCCompareCond::Lt, p.x, p.y);
    p.MoveFromBranch(
        result, takesThen,
        [&](MachineBuilder& arm) {
          BuildMatch(arm);
          // A lane mask is read lane by lane: the bits of lanes that are off are no one's business here.
          constexpr u32 kSet = 0xFFFFFFFF;
          const bool isMask = root_->GetDstKind() == OperandKind::LaneMask ||
                              (root_->IsSalu() && root_->GetDst() && root_->GetDst()->size == 8);
          if (isMask) return arm.Emit(VCndmaskB32, root_, 0u, kSet);
          return arm.Emit(VMovB32, root_);
        },
        0u);
    p.b = MachineBuilder::AtEnd(result->Block());
    p.Output(result);
  }

  void BuildMatch(MachineBuilder& b) {
    builder_ = &b;
    u32 commutativeIndex = 0;
    std::vector<SCMachineInst*> inner;
    for (const SCMachineInst* tmpl : pattern_.sources) {
      const MachineOp opcode = OpcodeOf(tmpl);
      SCMachineInst* const inst = SCMachineInst::CreateByOpcode(p.compiler, opcode);
      ASSERT_FALSE(tmpl->IsMemory() || tmpl->IsDs() || tmpl->IsPhi())
          << "pattern " << pattern_.number << ": the test cannot make " << tmpl->Info().name << " yet";
      if (inst->IsCompare()) {
        const bool drawn =
            variant_.condition != SCCompareCond::False && PatternInfo(tmpl).wildcards.Allows(MatchAttribute::Condition);
        // A template that lets the condition differ may hold none; a compare always has one.
        const SCCompareCond own =
            tmpl->GetCondition() != SCCompareCond::False ? tmpl->GetCondition() : SCCompareCond::Eq;
        inst->SetCondition(drawn ? variant_.condition : own);
      }
      const bool swapped =
          inst->Info().Has(MachineOpTrait::Commutative) && (variant_.permutation >> commutativeIndex++ & 1);
      for (u32 i = 0; i < tmpl->GetNumSrcSlots(); ++i) {
        const u32 j = swapped && i < 2 ? 1 - i : i;
        SourceValue(tmpl->GetSrc(j), inst, i).StoreIn(inst, i);
      }
      // After the sources, which come without modifiers.
      if (SCMachineInstValu* const valu = inst->AsValu()) {
        const SCMachineInstValu& own = *tmpl->AsValu();
        for (u32 i = 0; i < tmpl->GetNumSrcSlots(); ++i) {
          const u32 j = swapped && i < 2 ? 1 - i : i;
          valu->SetSrcNeg(i, own.GetSrcNeg(j));
          valu->SetSrcAbs(i, own.GetSrcAbs(j));
        }
        valu->clamp = own.clamp;
        valu->omod = own.omod;
        // Not of compares, whose folds may read denormals either way where the mode asks nothing.
        if ((variant_.anyFloatMode || variant_.keepsDenormals) && !tmpl->IsCompare() &&
            PatternInfo(tmpl).wildcards.Allows(MatchAttribute::DenormMode)) {
          valu->denormMode = variant_.keepsDenormals ? DenormMode::Keep : DenormMode::Any;
        }
      }
      // A merge is as wide as its parts together.
      u32 mergedSize = 0;
      for (const SCMachineSrcSlot& slot : inst->Srcs()) mergedSize += slot.size;
      for (u32 d = 0; d < tmpl->GetNumDsts(); ++d) {
        inst->SetNewDst(d, ResultKind(inst, tmpl, d), inst->Opcode() == MachineOp::Merge ? mergedSize : 0);
        results_[tmpl->GetDst(d)] = inst->GetDst(d);
      }
      b.Insert(inst);
      if (tmpl != pattern_.root) inner.push_back(inst);
      root_ = inst;
    }
    if (variant_.partialExec) return;
    StoreResult(root_);
    if (variant_.extraUses) {
      for (SCMachineInst* inst : inner) StoreResult(inst);
    }
  }

  void StoreResult(SCMachineInst* inst) {
    if (inst->GetDstKind() == OperandKind::Scc || !inst->GetDst()) return;
    p.Output(inst->GetDst());
  }

  const SCPeepholePattern& pattern_;
  PatternVariant variant_;
  const std::map<u32, u64>& immediates_;
  std::map<u32, MachineSrc> inputs_;
  std::map<const SCMachineOperand*, MachineSrc> results_;
  SCMachineInst* root_ = nullptr;
  MachineBuilder* builder_ = nullptr;
  u32 nextVector_ = 0;
  u32 nextScalar_ = 0;
};

}  // namespace qor::test
