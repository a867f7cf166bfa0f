// Flow control, subroutines, hull-shader phases, geometry streams, interface calls, and the pixel shader's exits.
#include "common/il/controls.h"
#include "driver/shader/translator_a/dxbc_to_il.h"

namespace qor::translator_a {
namespace {

using Token = il::OperandToken;

struct ConditionalOps {
  IlOp zero, nonZero;
};

// Pairs each conditional opcode with its zero and non-zero forms. TranslateFlow sends every opcode
// it has no case for to TranslateConditional, so an empty answer here is what gets a stray opcode
// refused.
std::optional<ConditionalOps> ConditionalOpsOf(DxbcOp opcode) {
  switch (opcode) {
    case DxbcOp::BreakC: return ConditionalOps{IlOp::BreakZero, IlOp::BreakNonZero};
    case DxbcOp::CallC: return ConditionalOps{IlOp::CallZero, IlOp::CallNonZero};
    case DxbcOp::ContinueC: return ConditionalOps{IlOp::ContinueZero, IlOp::ContinueNonZero};
    case DxbcOp::Discard: return ConditionalOps{IlOp::DiscardZero, IlOp::DiscardNonZero};
    case DxbcOp::If: return ConditionalOps{IlOp::IfZero, IlOp::IfNonZero};
    case DxbcOp::RetC: return ConditionalOps{IlOp::RetZero, IlOp::RetNonZero};
    default: return std::nullopt;
  }
}

constexpr u32 kStreams = 4;

}  // namespace

void DxbcToIlTranslator::TranslateFlow() {
  switch (inst_->opcode) {
    case DxbcOp::Call:
      EmitPrecise();
      Emit(IlOp::Call);
      // ReadBase, since the label is only a number: Read could emit literals or index moves, which
      // here would land between the opcode and its operand.
      return Emit(ReadBase(0).Number());
    case DxbcOp::Case:
      EmitPrecise();
      Emit(IlOp::Case);
      // The value goes inline as the raw word, without a literal being declared for it.
      return Emit(inst_->operands[0].values[0]);
    case DxbcOp::Emit:
    case DxbcOp::EmitThenCut:
      // The forms that name no stream write stream 0.
      info_->flags.Set(StreamFlag(0));
      EmitPrecise();
      return Emit(inst_->opcode == DxbcOp::Emit ? IlOp::Emit : IlOp::EmitThenCut);
    case DxbcOp::Label: return TranslateLabel();
    case DxbcOp::Ret:
      // Once a label has been seen, a return belongs to a subroutine and goes back to its caller,
      // so the outputs are not copied there.
      if (IsPixel() && info_->labelCount == 0) WritePixelReturn();
      EmitPrecise();
      return Emit(IlOp::Ret);
    case DxbcOp::Switch: {
      // Read before the opcode is emitted, because reading may itself emit a literal or an index
      // move, which must stand ahead of the whole instruction.
      const Operand selector = Read(0);
      EmitPrecise();
      Emit(IlOp::Switch);
      return EmitSrc(selector);
    }
    case DxbcOp::HsDecls: return;
    case DxbcOp::HsControlPointPhase: controlPointPhaseSeen_ = true; return Emit(IlOp::HsControlPointPhase);
    case DxbcOp::HsForkPhase:
    case DxbcOp::HsJoinPhase: return TranslatePhase();
    case DxbcOp::EmitStream:
    case DxbcOp::CutStream:
    case DxbcOp::EmitThenCutStream: {
      const u32 stream = ReadBase(0).Number();
      if (stream >= kStreams) return Refuse("stream %u, where there are %u", stream, kStreams);
      info_->flags.Set(StreamFlag(stream));
      const IlOp opcode = *opcodes_.GetIlOpcode(inst_->opcode);
      EmitPrecise();
      return Emit(opcode, stream);
    }
    case DxbcOp::FCall: return TranslateInterfaceCall();
    case DxbcOp::CustomData: return TranslateCustomData();
    default: return TranslateConditional();
  }
}

void DxbcToIlTranslator::TranslateConditional() {
  const std::optional<ConditionalOps> ops = ConditionalOpsOf(inst_->opcode);
  if (!ops) return Refuse("a condition that this road does not translate");
  if (inst_->opcode == DxbcOp::Discard) info_->flags.Set(ShaderInfoFlag::Discard);
  const Operand condition = Read(0);
  // A conditional return may fall through, so the end of the program still copies the outputs out.
  if (inst_->opcode == DxbcOp::RetC && IsPixel() && info_->labelCount == 0) {
    // The copy runs whether or not the return is taken. It only reads the output temporaries, so
    // code after a return not taken can go on writing them, and a later copy replaces these
    // values.
    WritePixelReturn();
    returnHandled_ = false;
  }
  EmitPrecise();
  Emit(inst_->Get(dxbc::opcode_token::kTestsNonZero) ? ops->nonZero : ops->zero);
  EmitSrc(condition);
  if (inst_->opcode == DxbcOp::CallC) Emit(ReadBase(1).Number());
}

void DxbcToIlTranslator::TranslateLabel() {
  // The first label ends the main program, and before that any hull phase still open. The count
  // rises only at the end of this method, so later labels skip this.
  if (info_->labelCount == 0) {
    if (controlPointPhaseSeen_ || forkJoinPhaseSeen_) Emit(IlOp::EndPhase);
    Emit(IlOp::EndMain);
  }
  const u32 label = ReadBase(0).Number();
  EmitPrecise();
  Emit(IlOp::Label);
  Emit(label);
  ++info_->labelCount;
}

void DxbcToIlTranslator::TranslatePhase() {
  // Each phase closes the one before it: with a control point, a fork and a join phase, EndPhase
  // comes before the fork and before the join.
  if (controlPointPhaseSeen_ || forkJoinPhaseSeen_) Emit(IlOp::EndPhase);
  forkJoinPhaseSeen_ = true;
  // Taken before the opcode is emitted, so that it marks the phase's own token.
  lastPhaseToken_ = Position();
  // One instance, until a declaration of the phase says how many.
  Emit(inst_->opcode == DxbcOp::HsForkPhase ? IlOp::HsForkPhase : IlOp::HsJoinPhase, 1);
}

void DxbcToIlTranslator::TranslateInterfaceCall() {
  constexpr u32 kArrayIndex = 1;
  // Guards both reads below: trailing[0] is the call site, and index 1 exists only with two
  // dimensions or more.
  if (inst_->trailing.empty() || inst_->operands[0].dimensions <= kArrayIndex) {
    return Refuse("a call without its call site or the interface's array index");
  }
  const u32 callSite = inst_->trailing[0];
  // Read moves index 1 of an interface into a temporary even when it is constant, which lets
  // EmitIndexTempSrc write it as a plain temporary.
  const Operand target = Read(0);
  EmitPrecise();
  Emit(IlOp::InterfaceCall, target.Number());
  EmitIndexTempSrc(target, kArrayIndex);
  Emit(callSite);
}

void DxbcToIlTranslator::TranslateCustomData() {
  // Custom data of any other class is dropped and emits nothing.
  if (inst_->Get(dxbc::opcode_token::kCustomDataClass) != dxbc::opcode_token::kImmConstantBufferClass) return;
  Emit(u32(IlOp::DclConstantBuffer) | il::InstToken::kHasFlags(1));
  Emit(u32(inst_->trailing.size()));
  for (const u32 word : inst_->trailing) Emit(word);
}

void DxbcToIlTranslator::WritePixelReturn() {
  returnHandled_ = true;
  // Recorded ahead of the copies, so the offset is where the exit sequence starts.
  AddPatchRecord({.kind = PatchKind::PixelExit, .offset = BytePosition()});
  EmitOutputCopyOut();
}

// Pixel outputs live in temporaries from kFirstOutputTemp on, where EmitDst redirects their
// writes. This moves each written one to its real register, widening those held as 16-bit floats.
void DxbcToIlTranslator::EmitOutputCopyOut() {
  for (const u32 n : SetBits(info_->pixelOutputsWritten)) {
    const bool half = options_.minPrecision && (info_->halfPixelOutputs >> n & 1);
    Emit(half ? IlOp::F16ToF32 : IlOp::Mov);
    // The offset is that of the destination token, just past the opcode. Mask and swizzle are
    // spelled out even where they are the defaults, so every copy has the same layout.
    AddPatchRecord({.kind = PatchKind::OutputCopy, .offset = BytePosition(), .reg = n});
    Emit(Token(RegType::Output, n).Word() | Token::kHasModifier(1));
    Emit(outputMasks_[n]);
    Emit(Token(RegType::Temp, kFirstOutputTemp + n).Word() | Token::kHasModifier(1));
    Emit(kIdentitySwizzle);
  }
}

void DxbcToIlTranslator::CopyCoverageToTemp() {
  coverageTemp_ = FreshTemp();
  Emit(IlOp::Mov);
  EmitTempDst(coverageTemp_, WriteMaskOf(il::kMaskX));
  // Written by hand: coverageTemp_ is already set, so EmitSrc would read the temporary that this
  // move is filling.
  Emit(Token(RegType::InputCoverage, 0).Word() | Token::kHasModifier(1));
  Emit(ReplicateComponent(0));
  AddPatchRecord({.kind = PatchKind::CoverageCopy, .offset = BytePosition(), .reg = coverageTemp_});
}

}  // namespace qor::translator_a
