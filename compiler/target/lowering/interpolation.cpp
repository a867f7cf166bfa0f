// Replaces the reads of a pixel shader's inputs by interpolation. Each reader gets its own, so that no value is kept
// longer than it is needed; value numbering then shares what it can.
#include "compiler/cfg/input_symbols.h"
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

constexpr Swizzle kXYYY(kX, kY, kY, kY);

SCIlSymbol* BarycentricsOf(SCShaderUnit& unit, InterpolationFlags flags) {
  return unit.symbols.GetOrCreate(RegType::Barycentric, ToUnderlying(SCTarget::SelectInterpolationMode(flags)));
}

InterpolationFlags FlagsOf(const SCInst* declaration, u32 channel) {
  const PixelInputNotes& notes = declaration->GetDstSymbol()->input;
  const bool holdsForAll = !notes.IsMixed() || declaration != declaration->GetDstSymbol()->GetInputDecl();
  return holdsForAll ? declaration->Io().interpolation : notes.interpolation[channel];
}

// `getBarycentrics` gives them for the flags of a channel. The last instruction made is returned; with `isKept` each
// stays whether or not anything reads it.
template <typename GetBarycentrics>
SCInst* InterpolateChannels(const SCSymbolBuilder& b, const SCIlDest& result, const SCInst* declaration,
                            GetBarycentrics getBarycentrics, bool isKept = false) {
  const IoPayload& io = declaration->Io();
  const bool isHighHalf = io.isPaired && io.pairedIndex != io.index;
  const SCIlSource attribute =
      isHighHalf ? b.Unit().symbols.GetOrCreate(io.declaredType, i32(io.pairedIndex)) : declaration->GetDstSymbol();

  SCInst* last = nullptr;
  const auto emit = [&](IrOp op, const SCIlDest& dst, SCSymbolBuilder::Sources srcs) {
    last = b.Emit(op, dst, srcs);
    if (isKept) b.Unit().FindOrAddInst(last);
    return last;
  };
  for (const u32 channel : result.mask.Written()) {
    const SCIlDest dst(result.symbol, ChannelMask::Of(channel));
    const InterpolationFlags flags = FlagsOf(declaration, channel);
    if (flags.constant) {
      emit(IrOp::InterpConstant, dst, {attribute.Channel(channel)});
      if (isHighHalf) emit(IrOp::UShr, dst, {result.symbol, IntLiteral(16)});
    } else {
      const SCIlSource barycentrics(getBarycentrics(flags), kXYYY);
      emit(channel <= kY ? IrOp::InterpXY : IrOp::InterpZW, dst, {attribute.Channel(channel), barycentrics})
          ->Interp() = {.isHalf = io.isHalf, .readsHighHalf = isHighHalf};
    }
  }
  return last;
}

// ---- Inputs that an index chooses

bool IsIndexedRead(const SCInst* inst) { return inst->Is(IrOp::Mov) && inst->GetSrcType(1) == RegType::InputIndexed; }

// The attribute is a part of the machine instruction, and the index may differ from pixel to pixel. So `read` gives the
// value of each input that may be meant, and selects pick one.
template <typename Read>
SCIlSymbol* SelectByIndex(const SCSymbolBuilder& b, const SCInst* indexedRead, Read read) {
  const RegisterRange range = b.Unit().io.indexedParams;
  const SCIlSource index = SourceOf(indexedRead->GetOperandSymbol(1)->GetFirstDef(), 1);
  SCIlSource chosen = IntLiteral(0);
  for (i32 number = range.low; number <= range.high; ++number) {
    SCIlSymbol* const input = b.Unit().symbols.Find(RegType::StageIo, number);
    if (!input) continue;
    if (chosen.IsImmediate()) {
      chosen = read(input);
    } else {
      const SCIlSource isChosen = b.ComputeScalar(IrOp::IEq, {index, IntLiteral(u32(number))});
      chosen = b.Compute(IrOp::Select, kAllChannels, {isChosen, chosen, read(input)});
    }
  }
  return b.Compute(IrOp::Mov, kAllChannels, {chosen});
}

void ExpandIndexedReads(SCShaderUnit& unit) {
  for (u32 id = 0; id < unit.symbols.NumSymbols(); ++id) {
    SCIlSymbol* const access = unit.symbols.All()[id];
    if (access->Type() != RegType::InputIndexed) continue;
    while (!access->Users().empty()) {
      SCInst* const read = access->Users().back();
      ReplaceSrc(read, 1, SelectByIndex(SCSymbolBuilder::Before(read), read, [](SCIlSymbol* input) { return input; }));
    }
    while (SCInst* const def = access->GetFirstDef()) def->Block()->EraseInst(def);
  }
}

// ---- Elsewhere than where the input is declared

// What is linear on the screen is moved along its gradients: i and j, or with perspective i/w, j/w and 1/w.
SCIlSymbol* BuildOffsetBarycentrics(const SCSymbolBuilder& b, const SCIlSource& offset, bool isLinear) {
  const ChannelSet channels = isLinear ? kChannelsXY : kChannelsXYZ;
  SCIlSymbol* const center =
      BarycentricsOf(b.Unit(), {.atCenter = isLinear, .noPerspective = isLinear, .pullModel = !isLinear});
  SCIlSymbol* moved = center;
  for (const u32 axis : kChannelsXY) {
    SCInst* const gradient =
        b.Emit(axis == kX ? IrOp::DerivX : IrOp::DerivY, {b.Unit().NewTempSymbol(), channels}, {center});
    gradient->Image().isFineDerivative = true;
    moved = b.Compute(IrOp::FMad, channels, {gradient->GetDstSymbol(), offset.Channel(axis), moved});
  }
  return isLinear ? moved : b.Compute(IrOp::FMul, kChannelsXY, {moved, b.ComputeScalar(IrOp::Rcp, {{moved, kZZZZ}})});
}

// An offset that the program gives as a literal zero, taken in by a move of its own.
bool IsZeroOffset(const SCIlSource& offset) {
  constexpr u32 kMagnitude = ~(1u << 31);
  const SCInstList& defs = offset.symbol->Defs();
  if (defs.size() != 1 || !defs.front()->Is(IrOp::Mov)) return false;
  const SCInstOperand& place = defs.front()->Operand(1);
  const SCInst* const literal = place.symbol ? place.symbol->GetFirstDef() : nullptr;
  if (!literal || !literal->IsLiteral()) return false;
  for (const u32 axis : kChannelsXY) {
    const u32 channel = place.swizzle[offset.swizzle[axis]];
    if (channel >= kNumChannels || !literal->IsDeclChannelSet(channel) ||
        (literal->Literal().components[channel].value & kMagnitude) != 0) {
      return false;
    }
  }
  return true;
}

class Evaluator {
 public:
  explicit Evaluator(SCInst* evaluation) : evaluation_(evaluation), b_(SCSymbolBuilder::Before(evaluation)) {}

  void Run() {
    SCIlSource value = SourceOf(evaluation_, 1);
    const SCInst* const def = value.symbol->GetFirstDef();
    const auto evaluate = [&](SCIlSymbol* input) { return Evaluate(input); };
    SCIlSymbol* const result = def && IsIndexedRead(def) ? SelectByIndex(b_, def, evaluate) : Evaluate(value.symbol);
    value.symbol = result;
    value.regType = result->Type();
    value.regNum = result->GetRegNum();
    b_.Emit(IrOp::Mov, {evaluation_->GetDstSymbol(), evaluation_->mask}, {value});
    evaluation_->Block()->EraseInst(evaluation_);
  }

 private:
  // What is no interpolated input is the same all over the pixel.
  SCIlSymbol* Evaluate(SCIlSymbol* input) {
    const SCInst* const declaration = input->GetInputDecl();
    if (!declaration || !declaration->IsSpecialDecl()) return input;
    SCIlSymbol* const result = b_.Unit().NewTempSymbol();
    InterpolateChannels(b_, {result, evaluation_->GetSwizzle(1).ChannelsRead()}, declaration,
                        [&](InterpolationFlags flags) { return GetBarycentrics(flags.noPerspective); });
    return result;
  }

  SCIlSymbol* GetBarycentrics(bool isLinear) {
    if (evaluation_->Is(IrOp::EvalCentroid)) return BarycentricsOf(b_.Unit(), {.noPerspective = isLinear});
    // The offset is from the pixel's centre, whichever place the input is declared at.
    if (IsZeroOffset(SourceOf(evaluation_, 2))) {
      return BarycentricsOf(b_.Unit(), {.atCenter = true, .noPerspective = isLinear});
    }
    SCIlSymbol*& moved = atOffset_[isLinear];
    if (!moved) moved = BuildOffsetBarycentrics(b_, SourceOf(evaluation_, 2), isLinear);
    return moved;
  }

  SCInst* evaluation_;
  SCSymbolBuilder b_;
  std::array<SCIlSymbol*, 2> atOffset_{};
};

// ---- Where it is declared

// Each section of the shader declares the input again, and interpolates it on the spot in its own way.
void InterpolateInSections(SCIlSymbol* input) {
  SCIlSymbol* const value = input->Unit().NewTempSymbol();
  ReplaceSymbolUses(input, value);
  while (input->Defs().size() > 1) {
    SCInst* const declaration = input->Defs().back();
    EmitInterpolation(SCSymbolBuilder::Before(declaration), value, declaration);
    declaration->Block()->EraseInst(declaration);
  }
}

// Input 0 tells a pixel's section, so the tests that choose the sections read it before any section runs: it is
// interpolated where it is read, as its first declaration says, and a section's own declaration of it goes. So is an
// input that shares its parameter as the high half, which has no parameter of its own for a section to read.
bool ReadsSectionParameter(const SCIlSymbol* input) {
  if (input->Type() != RegType::StageIo) return false;
  const IoPayload& io = input->GetInputDecl()->Io();
  return input->GetRegNum() == 0 || (io.isPaired && io.pairedIndex == 0);
}

void DropSectionDeclarations(SCIlSymbol* input) {
  while (input->Defs().size() > 1) {
    SCInst* const declaration = input->Defs().back();
    declaration->Block()->EraseInst(declaration);
  }
}

// Where a loop reads the inputs from their registers, each was interpolated once at the end of the entry, which every
// other block follows; a read placed after that takes the value. Only an input of the indexed kind, inside the
// indexed range, waits there.
SCIlSymbol* FindInterpolatedBefore(const SCInst* declaration, const SCInst* read) {
  const IoRanges& io = read->Unit().io;
  const IoPayload& input = declaration->Io();
  if (!io.flags.HasAny(IoRangeFlag::ParamsIndexedByLoop | IoRangeFlag::ParamsIndexed) ||
      input.declaredType != io.indexedType || !io.indexedParams.Contains(i32(input.index))) {
    return nullptr;
  }
  SCIlSymbol* const interpolated = declaration->GetDstSymbol()->input.interpolated;
  const SCInst* const def = interpolated ? interpolated->Defs().back() : nullptr;
  if (!def) return nullptr;
  const bool follows = read->Block() == def->Block() ? def->Dominates(read) : def->Block()->IsEntry();
  return follows ? interpolated : nullptr;
}

void InterpolateSrcs(SCInst* inst) {
  SCBlock* const block = inst->Block();
  for (const u32 k : inst->Srcs()) {
    const SCInst* const declaration = inst->GetOperandSymbol(k)->GetInputDecl();
    if (!declaration || !declaration->IsSpecialDecl()) continue;

    const SCSymbolBuilder b = block->IsSimple() || block->IsEntry()
                                  ? SCSymbolBuilder::Before(inst)
                                  : SCSymbolBuilder::AtEnd(block->FindSimpleOrEntryPred());
    SCIlSymbol* const interpolated = FindInterpolatedBefore(declaration, inst);
    SCIlSource value(interpolated ? interpolated : inst->Unit().NewTempSymbol(), inst->GetSwizzle(k));
    value.abs = inst->Operand(k).abs;
    value.neg = inst->Operand(k).neg;
    if (!interpolated) EmitInterpolation(b, {value.symbol, inst->GetSrcRegChannelsRead(k)}, declaration);
    ReplaceSrc(inst, k, value);
  }
}

// The shift that takes the high half of a constant parameter down holds the register as much as the read before it.
bool IsInterpolationStep(const SCInst* inst) {
  if (inst->Is(IrOp::InterpXY, IrOp::InterpZW, IrOp::InterpConstant)) return true;
  const SCInst* const shifted = inst->Is(IrOp::UShr) ? inst->GetSrcDef(1) : nullptr;
  return shifted && shifted->Is(IrOp::InterpConstant);
}

}  // namespace

SCInst* EmitInterpolation(const SCSymbolBuilder& b, const SCIlDest& result, const SCInst* declaration, bool isKept) {
  const auto getBarycentrics = [&](InterpolationFlags flags) { return BarycentricsOf(b.Unit(), flags); };
  if (!declaration->GetDstSymbol()->input.isPassThrough) {
    return InterpolateChannels(b, result, declaration, getBarycentrics, isKept);
  }
  const InterpolationFlags flags = declaration->Io().interpolation;
  // The barycentrics that such an input is read from are marked as it is.
  SCIlSymbol* const barycentrics = getBarycentrics(flags);
  barycentrics->input.isPassThrough = true;
  SCInst* const move =
      b.Emit(IrOp::Mov, result, {{barycentrics, flags.pullModel ? Swizzle(kX, kY, kZ, kZ) : Swizzle(kX, kY, kX, kY)}});
  if (isKept) b.Unit().FindOrAddInst(move);
  return move;
}

// What is no interpolated input is listed as it stands, and null is returned. Where the last interpolation reads the
// high half of a shared parameter, the declaration of the low half need not stay for it.
SCIlSymbol* SCTarget::MapDeclaration(SCInst* declaration) {
  if (!declaration->IsSpecialDecl()) return nullptr;
  SCShaderUnit& unit = compiler_.Unit();
  SCIlSymbol* const value = unit.NewTempSymbol();
  const SCInst* const last = EmitInterpolation(SCSymbolBuilder::AtEnd(unit.Entry()), value, declaration, true);
  if (last->Is(IrOp::InterpXY, IrOp::InterpZW) && last->Interp().readsHighHalf) unit.EraseInstFromSet(declaration);
  declaration->GetDstSymbol()->input.interpolated = value;
  return value;
}

bool SCTarget::ReleaseEntryDeclarations() {
  SCShaderUnit& unit = compiler_.Unit();
  if (ReadsIndexedInputs(unit)) return false;
  bool released = false;
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (!inst->IsLive() || !IsInterpolationStep(inst) || !inst->Has(InstFlag::TargetDstReg)) continue;
    const u32 reg = u32(inst->Dst().regNum);
    if (reg < unit.freeRegisters.size()) unit.freeRegisters.Set(reg);
    if (reg < unit.availableRegisters.size()) unit.availableRegisters.Set(reg);
    inst->SetDstToOwnTemp();
    unit.EraseInstFromSet(inst);
    inst->Clear(InstFlag::TargetDstReg);
    released = true;
  }
  return released;
}

void SCTarget::InterpolateInputs() {
  SCShaderUnit& unit = compiler_.Unit();
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::EvalCentroid, IrOp::EvalAtOffset)) Evaluator(inst).Run();
    }
  }
  ExpandIndexedReads(unit);
  for (u32 id = 0; unit.io.section >= 0 && id < unit.symbols.NumSymbols(); ++id) {
    SCIlSymbol* const symbol = unit.symbols.All()[id];
    if (!symbol->GetInputDecl() || symbol->Defs().size() <= 1) continue;
    if (ReadsSectionParameter(symbol)) {
      DropSectionDeclarations(symbol);
    } else {
      InterpolateInSections(symbol);
    }
  }
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::InterpXY, IrOp::InterpZW, IrOp::InterpConstant)) InterpolateSrcs(inst);
    }
  }
}

}  // namespace qor::sc
