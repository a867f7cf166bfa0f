// Machine IR made from the match templates of a rewrite pattern, and run before and after the pattern on the software
// GPU: whatever the matcher does to it must leave the results as they were.
#pragma once

#include <map>
#include <random>

#include "compiler/peephole/registry.h"
#include "compiler/peephole/rule.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {

// Which of the forms that a pattern accepts the program takes.
struct PatternVariant {
  u32 alternative = 0;       // Of every template with alternatives.
  u32 permutation = 0;       // Bit k: the k-th commutative template reads its sources 0 and 1 exchanged.
  bool scalarTwins = false;  // Templates that accept their scalar twin get it.
  bool extraUses = false;    // Every inner result is stored as well, so the instructions that make it must stay.
  bool partialExec = false;  // The match runs in a per-lane branch, which only some lanes take.
};

class PatternProgram {
 public:
  PatternProgram(u32 generation, u32 patternNumber, const PatternVariant& variant, const std::map<u32, u64>& immediates)
      : p(generation), pattern_(FindPattern(p.compiler, patternNumber)), variant_(variant), immediates_(immediates) {
    p.compiler->Options().Clear(Option::Peephole);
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
    });
    EXPECT_EQ(error, SCError::None) << p.compiler->LastFailure();
    EXPECT_EQ(VerifyMachineIr(p.cfg), "") << "pattern " << pattern_.number;
    return applied;
  }

  LoweredProgram p;

 private:
  static u32 FirstId(const SCPatternOperand& descriptor) {
    return descriptor.reference ? PatternOperandOf(descriptor.reference)->id : descriptor.id;
  }

  MachineOp OpcodeOf(const SCMachineInst* tmpl) const {
    const SCPatternInstInfo& info = PatternInfo(tmpl);
    const MachineOp opcode = info.Alternative(*tmpl, std::min(variant_.alternative, info.NumAlternatives() - 1));
    const MachineOp twin = InfoOf(opcode).counterpart;
    return variant_.scalarTwins && !info.noCounterpart && twin != MachineOp::ScOpUnknown ? twin : opcode;
  }

  static OperandKind ResultKind(const SCMachineInst* inst, u32 index) {
    if (inst->IsSalu() || inst->IsScalar()) return index == 0 ? OperandKind::VirtualSgpr : OperandKind::Scc;
    if (inst->IsCompare() || (index > 0 && inst->GetDstSize(index) == 8)) return OperandKind::LaneMask;
    return OperandKind::VirtualVgpr;
  }

  // The bytes that source `index` of the opcode reads: 4 unless the opcode prescribes 8.
  static u16 SourceBytes(MachineOp opcode, u32 index) {
    return index < SCMachineOpcodeInfo::kNumSizedSrcs && InfoOf(opcode).srcSizes[index] == 8 ? 8 : 4;
  }

  // A value that no template defines comes in as an input of the kind and size that its readers need.
  MachineSrc Input(const SCMachineOperand* tmplOperand, bool scalarReader, u16 bytes) {
    const u32 id = FirstId(*PatternOperandOf(tmplOperand));
    if (const auto found = inputs_.find(id); found != inputs_.end()) return found->second;
    const auto sized = [bytes](SCMachineInst* input) { return bytes == 8 ? MachineSrc(input) : Lo(input); };
    MachineSrc input;
    if (tmplOperand->kind == OperandKind::LaneMask) {
      input = p.scalars[nextScalar_++ % 3];
    } else if (scalarReader || tmplOperand->kind == OperandKind::VirtualSgpr) {
      input = sized(p.scalars[nextScalar_++ % 3]);
    } else {
      input = sized(p.vectors[nextVector_++ % 3]);
    }
    return inputs_[id] = input;
  }

  MachineSrc SourceValue(const SCMachineOperand* tmplOperand, bool scalarReader, u16 bytes) {
    const SCPatternOperand& descriptor = *PatternOperandOf(tmplOperand);
    if (descriptor.Has(PatternOperandFlag::Internal)) return results_.at(tmplOperand);
    if (tmplOperand->IsImmediate()) {
      if (descriptor.Has(PatternOperandFlag::ExactImmediate)) return MachineSrc(tmplOperand->value, tmplOperand->size);
      return MachineSrc(immediates_.at(FirstId(descriptor)), bytes);
    }
    return Input(tmplOperand, scalarReader, bytes);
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
          return arm.Emit(VMovB32, root_);
        },
        0u);
    p.b = MachineBuilder::AtEnd(result->Block());
    p.Output(result);
  }

  void BuildMatch(MachineBuilder& b) {
    u32 commutativeIndex = 0;
    std::vector<SCMachineInst*> inner;
    for (const SCMachineInst* tmpl : pattern_.sources) {
      const MachineOp opcode = OpcodeOf(tmpl);
      SCMachineInst* const inst = SCMachineInst::CreateByOpcode(p.compiler, opcode);
      ASSERT_FALSE(tmpl->IsMemory() || tmpl->IsDs() || tmpl->IsPhi())
          << "pattern " << pattern_.number << ": the test cannot make " << tmpl->Info().name << " yet";
      if (inst->IsCompare()) inst->SetCondition(tmpl->GetCondition());
      if (SCMachineInstValu* const valu = inst->AsValu()) {
        const SCMachineInstValu& own = *tmpl->AsValu();
        valu->negMask = own.negMask;
        valu->absMask = own.absMask;
        valu->clamp = own.clamp;
        valu->omod = own.omod;
      }
      const bool swapped =
          inst->Info().Has(MachineOpTrait::Commutative) && (variant_.permutation >> commutativeIndex++ & 1);
      for (u32 i = 0; i < tmpl->GetNumSrcSlots(); ++i) {
        const u32 j = swapped && i < 2 ? 1 - i : i;
        SourceValue(tmpl->GetSrc(j), inst->IsSalu(), SourceBytes(opcode, i)).StoreIn(inst, i);
      }
      for (u32 d = 0; d < tmpl->GetNumDsts(); ++d) {
        inst->SetNewDst(d, ResultKind(inst, d));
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
  u32 nextVector_ = 0;
  u32 nextScalar_ = 0;
};

}  // namespace qor::test
