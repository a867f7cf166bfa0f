// Follows the outcome of a test back through compares with constants and through phis of constants.
#include "compiler/middle/numbering/compare_facts.h"

#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/numbering/simplify_context.h"

namespace qor::sc {
namespace {

// How far one outcome is followed back.
constexpr u32 kMaxSteps = 16;

// The facts of one arm. All but those of a float test are about bits.
class ArmAnnotator {
 public:
  ArmAnnotator(SCValueNumbering& numbering, const SCBlock* arm)
      : numbering_(numbering), table_(numbering.Table()), arm_(arm) {}

  void AnnotateOutcome(SCInst* test, bool holds) {
    const Condition condition = test->Branch().condition;
    if (!test->Is(IrOp::IfTest) || test->HasSrcModifier(1) || !test->GetSwizzle(1).IsUniform()) return;
    const ValueNumber value =
        SCSimplifyContext(numbering_, test).SrcValue(1, test->GetSwizzle(1).UsedPositions().First());

    if (condition == Condition::Zero || condition == Condition::NonZero) {
      Learn(value, 0, holds == (condition == Condition::Zero));
    } else if (condition == Condition::FEq || condition == Condition::FNe) {
      // A float that equals zero may be negative zero.
      const SignClass sign = holds == (condition == Condition::FEq) ? SignClass::Zero : SignClass::NonZero;
      numbering_.AddFact(arm_, value, {.classes = {sign}});
    }
  }

 private:
  // The value equals these bits, or differs from them.
  void Learn(ValueNumber value, u32 bits, bool isEqual) {
    if (value <= 0 || ++steps_ > kMaxSteps) return;
    const SCValueRecord record = table_.RecordOf(value);
    const bool isMask = record.expression.op == IrOp::INe;
    if (isEqual) {
      LearnConstant(value, table_.GetConstant(bits));
    } else if (isMask && bits == 0) {
      LearnConstant(value, table_.GetConstant(UINT32_MAX));
    } else if (bits == 0 || bits == UINT32_MAX) {
      const SignClass sign = bits == 0 ? SignClass::NonZero : SignClass::NotAllOnes;
      numbering_.AddFact(arm_, value, {.classes = {.sign = sign, .kind = NumberKind::Integer}});
    }

    if ((isMask || record.expression.op == IrOp::Xor) && bits == 0) LearnFromDifference(record.expression, isEqual);
    if (record.phi.def) LearnFromPhi(record.phi, bits, isEqual);
  }

  void LearnConstant(ValueNumber value, ValueNumber constant) {
    if (IsConstant(constant)) numbering_.AddFact(arm_, value, {.constant = constant});
  }

  // a ^ b and a != b are zero exactly if a equals b.
  void LearnFromDifference(const SCExpression& difference, bool isZero) {
    const auto [constant, other] = std::minmax(difference.srcs[0], difference.srcs[1]);
    if (IsConstant(constant) && difference.srcModifiers == 0) Learn(other, table_.BitsOf(constant), isZero);
  }

  ValueNumber SrcValue(const SCInst* phi, u32 k, u32 channel) {
    SCInst* const def = phi->GetSrcDef(k);
    return def ? numbering_.ValuesOf(def).numbers[channel] : kNoValue;
  }

  bool Contradicts(ValueNumber value, u32 bits, bool isEqual, bool looksIntoPhi = true) {
    if (IsConstant(value)) return (table_.BitsOf(value) == bits) != isEqual;
    const auto [phi, channel] = table_.RecordOf(value).phi;
    return looksIntoPhi && phi && phi->numSrcs == 2 && Contradicts(SrcValue(phi, 1, channel), bits, isEqual, false) &&
           Contradicts(SrcValue(phi, 2, channel), bits, isEqual, false);
  }

  // If one source of the phi cannot have given its value, control came along the other edge.
  void LearnFromPhi(ComponentDef merged, u32 bits, bool isEqual) {
    const auto [phi, channel] = merged;
    if (phi->numSrcs != 2) return;
    for (const u32 k : phi->Srcs()) {
      if (!Contradicts(SrcValue(phi, 3 - k, channel), bits, isEqual)) continue;
      LearnEdgeTaken(phi->Block(), k);
      return Learn(SrcValue(phi, k, channel), bits, isEqual);
    }
  }

  void LearnEdgeTaken(const SCBlock* join, u32 k) {
    for (SCInst* const phi : join->Insts()) {
      if (!phi->IsPhi() || !phi->IsFlaggedTypeDst()) continue;
      for (const u32 channel : kAllChannels) {
        LearnConstant(numbering_.ValuesOf(phi).numbers[channel], SrcValue(phi, k, channel));
      }
    }
    if (const auto* const footer = join->As<SCIfFooterBlock>()) {
      AnnotateOutcome(footer->header->condition, Dominates(footer->header->thenBlock, join->preds[k - 1]));
    }
  }

  SCValueNumbering& numbering_;
  SCValueTable& table_;
  const SCBlock* arm_;
  u32 steps_ = 0;
};

}  // namespace

void AnnotateCompare(SCSimplifyContext& context) {
  const auto* const header = context.Inst()->Block()->As<SCIfHeaderBlock>();
  if (!header || header->knownOutcome != BranchOutcome::Unknown) return;
  ArmAnnotator(context.Numbering(), header->thenBlock).AnnotateOutcome(context.Inst(), true);
  ArmAnnotator(context.Numbering(), header->elseBlock).AnnotateOutcome(context.Inst(), false);
}

}  // namespace qor::sc
