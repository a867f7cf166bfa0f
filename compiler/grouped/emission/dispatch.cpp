// The generator's set-up, and where each instruction goes: its opcode class picks the emitter.

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/register_maps.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/opcode_ranges.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/ir/unit/usage_recording.h"

namespace qor::sc {
namespace {

struct ClassRange {
  IrOpRange opcodes;
  OpcodeClass opcodeClass;
};

// Every opcode outside these ranges is of class Alu. The quotient of doubles and the conversions of a double to an
// integer are channel pairs here, as the scheduler already places them: one word per written channel would read one
// half of each double.
constexpr ClassRange kOpcodeClasses[] = {
    {{IrOp::Op23, IrOp::Op23}, OpcodeClass::FourSlot},
    {{IrOp::Cube, IrOp::Op30}, OpcodeClass::FourSlot},
    {{IrOp::Exp2, IrOp::Exp2}, OpcodeClass::Transcendental},
    {{IrOp::Log2Clamp, IrOp::Log2}, OpcodeClass::Transcendental},
    {{IrOp::DDiv, IrOp::DDiv}, OpcodeClass::ChannelPairs},
    {{IrOp::RcpClamp, IrOp::Sqrt}, OpcodeClass::Transcendental},
    {{IrOp::Sin, IrOp::Cos}, OpcodeClass::Transcendental},
    {{IrOp::LoopControl, IrOp::LoopControl}, OpcodeClass::ControlFlow},
    {{IrOp::IfTest, IrOp::IfBool}, OpcodeClass::ControlFlow},
    {{IrOp::Op159, IrOp::Op159}, OpcodeClass::FourSlot},
    {{IrOp::Op162, IrOp::Op165}, OpcodeClass::Transcendental},
    {{IrOp::Op176, IrOp::Op176}, OpcodeClass::BySpecialOpcode},
    {{IrOp::Dot4, IrOp::Dot3}, OpcodeClass::FourSlot},
    {{IrOp::Dot2Add, IrOp::Dot2Add}, OpcodeClass::FourSlot},
    {{IrOp::FMadLegacy264, IrOp::MulLit}, OpcodeClass::Transcendental},
    {{IrOp::DotPairsLegacy, IrOp::DotPairs}, OpcodeClass::FourSlot},
    {{IrOp::Emit, IrOp::Return}, OpcodeClass::ControlFlow},
    {{IrOp::EndlessLoopControl, IrOp::EndlessLoopControl}, OpcodeClass::ControlFlow},
    {{IrOp::Cut, IrOp::EmitThenCut}, OpcodeClass::ControlFlow},
    {{IrOp::Op358, IrOp::DMin}, OpcodeClass::ChannelPairs},
    {{IrOp::CountLowerLanes, IrOp::CountLanes}, OpcodeClass::BySpecialOpcode},
    {{IrOp::InterpXY, IrOp::InterpConstant}, OpcodeClass::BySpecialOpcode},
    {{IrOp::DSqrt, IrOp::DSqrt}, OpcodeClass::ChannelPairs},
    {{IrOp::DRcp, IrOp::DMov}, OpcodeClass::ChannelPairs},
    {{IrOp::DToI, IrOp::DToU}, OpcodeClass::ChannelPairs},
};

// Which middle-IR opcode's code a four-slot instruction uses, and how its z and w slots read their sources.
enum class FourSlotVariant : u8 { Plain, ZeroW, AddZ, ThirdW, Pairs };
struct FourSlotForm {
  IrOp codeOf;
  FourSlotVariant variant;
};

FourSlotForm FourSlotFormOf(IrOp op) {
  switch (op) {
    case IrOp::Dot3Legacy: return {IrOp::Dot4Legacy, FourSlotVariant::ZeroW};
    case IrOp::Dot3: return {IrOp::Dot4, FourSlotVariant::ZeroW};
    case IrOp::Dot2AddLegacy: return {IrOp::Dot4Legacy, FourSlotVariant::AddZ};
    case IrOp::Dot2Add: return {IrOp::Dot4, FourSlotVariant::AddZ};
    case IrOp::Op159: return {IrOp::Dot4Legacy, FourSlotVariant::ThirdW};
    case IrOp::DotPairsLegacy:
    case IrOp::DotPairs: return {op, FourSlotVariant::Pairs};
    default: return {op, FourSlotVariant::Plain};
  }
}

// What one source of a four-slot word reads: an operand's component, or an inline constant. Operand 0 is the
// inline zero.
struct FourSlotSource {
  u32 operand = 0;
  u32 component = 0;
  std::optional<grouped::AluSelector> inlineValue;
};

std::array<FourSlotSource, 2> FourSlotSourcesOf(FourSlotVariant variant, u32 c, u32 numSrcs) {
  const auto operands = [c](u32 first, u32 second) {
    return std::array<FourSlotSource, 2>{FourSlotSource{first, c}, FourSlotSource{second, c}};
  };
  switch (variant) {
    case FourSlotVariant::Pairs: return operands(2 * c + 1, 2 * c + 2);
    case FourSlotVariant::AddZ:
      if (c == 2) return {FourSlotSource{3, 2}, FourSlotSource{0, 0, grouped::AluSelector::One}};
      [[fallthrough]];
    case FourSlotVariant::ZeroW:
      if (c == 3) {
        return {FourSlotSource{0, 0, grouped::AluSelector::Zero}, FourSlotSource{0, 0, grouped::AluSelector::Zero}};
      }
      return operands(1, 2);
    case FourSlotVariant::ThirdW:
      if (c == 3) return {FourSlotSource{3, 3}, FourSlotSource{0, 0, grouped::AluSelector::One}};
      return operands(1, 2);
    case FourSlotVariant::Plain:
      // A one-source form reads the inline zero as its second source.
      return operands(1, numSrcs >= 2 ? 2 : 0);
  }
  return operands(1, 2);
}

constexpr u32 kInitialStreamWords = 128;

}  // namespace

OpcodeClass OpcodeClassOf(IrOp op) {
  for (const ClassRange& range : kOpcodeClasses) {
    if (range.opcodes.Holds(op)) return range.opcodeClass;
  }
  return OpcodeClass::Alu;
}

SCCodeGeneratorClassic::SCCodeGeneratorClassic(SCCompiler& compiler, SCShaderUnit& unit)
    : SCClassicProgramBuilder(compiler, compiler.ClassicTarget()),
      unit_(unit),
      fields_(compiler.Generation()),
      viewCounters_(compiler.PassArena()) {}

void SCCodeGeneratorClassic::Begin() {
  Cf().reserve(kInitialStreamWords);
  Alu().reserve(kInitialStreamWords);
  Fetches().reserve(kInitialStreamWords);
  symbolAreaSize_ = unit_.SumSymbolSizes(u32(unit_.arrays.size()));
  // The client gives each thread this much scratch: every array and spill slot of the unit, an element of four
  // dwords to each vector that its symbols count.
  compiler_.Result().scratchDwords = kNumChannels * symbolAreaSize_;
  scratchSlotCount_ = 0;
  guardSlotBase_.reset();
  stats_ = {};
  viewCounters_.clear();
  literalCount_ = 0;
  literals_ = {};
}

void SCCodeGeneratorClassic::Init() {
  Cf().clear();
  Alu().clear();
  Fetches().clear();
  forwardJumpIndices.clear();
  literalRelocs.clear();
  clauseKind = ClauseKind::None;
  lastAluWord_ = lastClauseInst_ = -1;
  aluWordBase = 0;
  fetchWordBase_ = 0;
  fetchPending_ = false;
  slotMask_ = 0;
  fifthSlotShared_ = false;
  noPixelStageFlag_ = constIndexFlag_ = false;
  clauseLoadsIndex_ = prevClauseLoadsIndex_ = clauseUsesKn_ = prevClauseUsesKn_ = false;
  windows_ = {};
  literalCount_ = 0;
  constReadCount_ = 0;
  openClauseWordSet_.reset();
  lastClauseWordSet_.reset();
  prevSlotReg_.fill(kNoRegister);
  curSlotReg_.fill(kNoRegister);
  prevSlotChan_.fill(kNoRegister);
  curSlotChan_.fill(kNoRegister);
  for (u32 mark = 0; mark < kNumExportMarks; ++mark) SetMark(SCExportMark(mark), -1);

  // A geometry program whose chain of vertices stays open begins with a cut.
  if (unit_.flags.Has(UnitFlag::ExportChainOpen)) {
    SCWord cut = 0;
    fields_.Set(cut, WordField::CfCode, HwOpcodeOf(IrOp::Cut));
    fields_.Set(cut, WordField::CfCondition, 0);
    fields_.Set(cut, WordField::CfBarrier, 1);
    AppendCf(cut);
  }
  if (compiler_.IsOptionEnabled(Option::InitVsInput)) InitialiseInputRegisters();
}

// The registers of the program's inputs start as (0, 0, 0, 1): four moves of inline constants each, in one clause.
void SCCodeGeneratorClassic::InitialiseInputRegisters() {
  bool any = false;
  for (SCInst* const input : unit_.Entry()->Insts()) {
    if (!input->IsLive() || !input->Is(IrOp::RegisterInput)) continue;
    const u32 reg = u32(SCShaderUnit::MapDestRegister(input));
    NoteRegister(i32(reg));
    for (u32 c = 0; c < kNumChannels; ++c) {
      SCWord word = 0;
      fields_.Set(word, WordField::AluSrc0Select,
                  u32(c == kW ? grouped::AluSelector::One : grouped::AluSelector::Zero));
      fields_.Set(word, WordField::AluSrc1Select, u32(grouped::AluSelector::Zero));
      fields_.Set(word, WordField::AluDstReg, reg);
      fields_.Set(word, WordField::AluDstChan, c);
      fields_.Set(word, WordField::AluWriteFlag, 1);
      fields_.Set(word, WordField::AluOpcode, HwOpcodeOf(IrOp::Mov));
      fields_.Set(word, WordField::AluLast, c == kW);
      Alu().push_back(word);
      openClauseWordSet_.set(u32(++lastAluWord_));
      ++groupSizeHistogram[0];
    }
    ++lastClauseInst_;
    any = true;
  }
  if (!any) return;
  clauseKind = ClauseKind::AluWithWindows;
  CloseClause();
}

void SCCodeGeneratorClassic::EmitInst(SCInst& inst) {
  // A fetch word names its resource and its sampler by numbers fixed in the word: only indices known to be 0 leave
  // them the instruction's own. The optimiser folds any other known index into the numbers.
  for (const i32 index : {inst.GetResourceSrcIndex(), inst.GetSamplerSrcIndex()}) {
    if (index <= 0 || u32(index) > inst.numSrcs || !inst.GetSrcDef(u32(index))) continue;
    const auto [reader, source] = inst.FindIndexValueSrc(u32(index));
    const u32 channel = reader->GetSwizzle(source)[kX];
    const std::optional<u32> known = channel < kNumChannels ? LiteralChannelOf(*reader, source, channel) : std::nullopt;
    if (known != 0u) compiler_.Fail(SCError::Unsupported, "resource instructions with an index source on this target");
  }
  switch (inst.Info().visit) {
    case OpVisit::LoadConstant: return VisitLoad(inst);
    // An array load that the target does not widen is read as any other memory load is.
    case OpVisit::LoadArray:
      if (!inst.Has(OpTrait::WidenedLoad)) return VisitLoad(inst);
      return ReadsMemoryByFetchWord(inst) ? VisitMemoryReadFetch(inst) : VisitMemoryRead(inst);
    case OpVisit::StoreArray: return VisitMemoryWrite(inst);
    case OpVisit::Buffer: return EmitBufferFetch(inst);
    case OpVisit::Export: return VisitExport(inst);
    case OpVisit::Fence: return VisitWaitInst(inst);
    case OpVisit::SpecialValues: return VisitSpecialValues(inst);
    case OpVisit::UavLoad: return VisitUavLoad(inst);
    case OpVisit::UavWrite: VisitUavAtomic(inst);
    case OpVisit::Op474: VisitUavStore(inst);
    case OpVisit::Image:
      if (!inst.Has(OpTrait::TexResource)) compiler_.Fail(SCError::Internal, "an image operation without its resource");
      SelectTextureFetch(inst);
      return RecordResourceUse(compiler_.Result().usage, inst);
    case OpVisit::Gds: VisitImageFetch(inst);
    case OpVisit::RingWrite: return VisitRingWrite(inst);
    case OpVisit::ShareRead: return VisitShareRead(inst);
    case OpVisit::ShareWrite: return VisitShareWrite(inst);
    case OpVisit::Gws:
    case OpVisit::TableJump:
      compiler_.Fail(SCError::Unsupported, "a memory or table operation that the earlier generations' emitter lacks");
    default: break;
  }
  switch (OpcodeClassOf(inst.Opcode())) {
    case OpcodeClass::Alu:
    case OpcodeClass::Transcendental: return inst.Has(OpTrait::Lds) ? EmitAluSingle(inst) : EmitAluInst(inst);
    case OpcodeClass::FourSlot: return EmitFourSlotInst(inst);
    case OpcodeClass::ControlFlow: return EmitCfInst(inst);
    case OpcodeClass::BySpecialOpcode:
      if (inst.Is(IrOp::CountLowerLanes, IrOp::CountLanes)) EmitSlotPairAlu(inst);
      if (inst.Is(IrOp::Op176)) {
        EmitAluInst(inst);
        return EmitReservedCopy();
      }
      return EmitInterpGroup(inst);
    case OpcodeClass::ChannelPairs: return EmitClass10Inst(inst);
    case OpcodeClass::PairedXy: return EmitClass11Inst(inst);
  }
}

void SCCodeGeneratorClassic::EmitCfInst(SCInst& inst) {
  CloseClause();
  SCWord word = 0;
  fields_.Set(word, WordField::CfCode, HwOpcodeOf(inst.Opcode()));
  // Emits and cuts name their stream in the word's count field, where fetch clauses keep their word count.
  if (inst.Is(IrOp::Emit, IrOp::Cut, IrOp::EmitThenCut)) fields_.Set(word, WordField::CfFetchCount, inst.Io().stream);
  fields_.Set(word, WordField::CfCondition, 0);
  fields_.Set(word, WordField::CfBarrier, 1);
  AppendCf(word);
}

// On generations 1 to 4 the fifth slot of the group copies the register above every register that allocation gave
// out onto itself, in a word marked as the reserved copy.
void SCCodeGeneratorClassic::EmitReservedCopy() {
  if (compiler_.Generation() > 4) return;
  const i32 reg = FindHighestUsedInRange(unit_, 0) + 1;
  if (reg > i32(grouped::AluSelector::LastRegister) || IsClauseTemporary(reg)) {
    compiler_.Fail(SCError::OutOfRegisters, "no register is left for the reserved copy");
  }
  if (slotMask_ & 1u << kFifthSlot) compiler_.Fail(SCError::Internal, "the reserved copy finds its slot taken");
  slotMask_ |= 1u << kFifthSlot;
  SCWord& word = slotWords_[kFifthSlot];
  word = 0;
  fields_.Set(word, WordField::AluDstReg, u32(reg));
  fields_.Set(word, WordField::AluDstChan, kX);
  fields_.Set(word, WordField::AluWriteFlag, 1);
  curSlotReg_[kFifthSlot] = curSlotChan_[kFifthSlot] = kNoRegister;
  fields_.Set(word, WordField::AluOpcode, HwOpcodeOf(IrOp::Mov));
  fields_.Set(word, WordField::AluSrc0Select, u32(reg));
  fields_.Set(word, WordField::AluSrc0Chan, kX);
  fields_.Set(word, WordField::AluSrc1Select, u32(grouped::AluSelector::Zero));
  fields_.Set(word, WordField::AluReservedCopyBit, 1);
  NoteRegister(reg);
}

void SCCodeGeneratorClassic::EmitFourSlotInst(SCInst& inst) {
  const FourSlotForm form = FourSlotFormOf(inst.Opcode());
  const u32 code = HwOpcodeOf(form.codeOf);
  const bool perSlotResults = inst.Is(IrOp::Cube);
  slotMask_ |= 0xF;
  const ChannelSet written = inst.WrittenChannels();
  const i32 reg = written.Empty() ? kNoRegister : DestRegisterOf(inst);
  const SourceAddressing dest = written.Empty() ? SourceAddressing{} : ClassifySource(inst, 0);
  // A result in a clause temporary is read by the next group through the previous results: no word writes it.
  const bool forwardedOnly = IsClauseTemporary(reg) && !inst.IsSharedRegDst();
  const bool writesRegister = reg >= 0 && !forwardedOnly && !HasRegisterlessDest(inst);
  const u32 modifier = OutputModifierOf(inst);
  i32 writtenChannel = -1;

  for (u32 c = 0; c < 4; ++c) {
    SCWord& word = slotWords_[c];
    word = 0;
    std::optional<grouped::AluIndexMode> indexMode;
    const bool writesChannel = written.Has(c) && reg >= 0;
    if (writesChannel) {
      fields_.Set(word, WordField::AluDstRel, dest.relative);
      indexMode = dest.indexMode;
      if (writesRegister) {
        fields_.Set(word, WordField::AluDstReg, u32(reg));
        fields_.Set(word, WordField::AluWriteFlag, 1);
      }
      writtenChannel = i32(c);
    }
    if (perSlotResults) NoteSlotResult(c, inst, writesChannel ? reg : kNoRegister, dest, c);
    fields_.Set(word, WordField::AluDstChan, c);
    fields_.Set(word, WordField::AluClamp, inst.Has(InstFlag::Clamp));
    fields_.Set(word, WordField::AluOutputModifier, modifier);
    fields_.Set(word, WordField::AluPredSel, PredSelectOf(inst));
    fields_.Set(word, WordField::AluOpcode, code);
    const std::array<FourSlotSource, 2> sources = FourSlotSourcesOf(form.variant, c, inst.GetNumFixedSrcs());
    for (u32 position = 0; position < 2; ++position) {
      const FourSlotSource& source = sources[position];
      if (source.inlineValue) {
        fields_.Set(word, position == 0 ? WordField::AluSrc0Select : WordField::AluSrc1Select,
                    u32(*source.inlineValue));
      } else {
        SetPairSource(word, position, inst, source.operand, source.component, indexMode);
      }
    }
    if (indexMode) fields_.Set(word, WordField::AluIndexMode, u32(*indexMode));
  }
  if (!perSlotResults) NoteFourSlotResult(inst, reg, writtenChannel);
}

// The hardware leaves the one result in the first slot's previous-result channel.
void SCCodeGeneratorClassic::NoteFourSlotResult(const SCInst& inst, i32 reg, i32 writtenChannel) {
  for (u32 c = 1; c < 4; ++c) curSlotReg_[c] = curSlotChan_[c] = kNoRegister;
  if (writtenChannel >= 0 && inst.IsFlaggedTypeDst()) {
    SetGroupSlotDest(0, reg, writtenChannel);
  } else {
    curSlotReg_[0] = curSlotChan_[0] = kNoRegister;
  }
}

}  // namespace qor::sc
