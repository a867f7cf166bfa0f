// Words that reach memory or wait for it: constant-buffer fetches, waits and single-channel moves; and the
// operations that these encodings have no words for, which fail the compile.
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using grouped::CfCode;

// The fetch count of a fetch word: all components, in bursts.
constexpr u32 kFetchBurstCount = 15;
// Constant buffers are fetched as resources from this number on.
constexpr u32 kConstBufferResourceBase = 128;

}  // namespace

void SCCodeGeneratorClassic::EmitWaitWord() {
  SCWord word = 0;
  fields_.Set(word, WordField::CfCode, u32(CfCode::Wait));
  fields_.Set(word, WordField::CfAddress, 0);
  fields_.Set(word, WordField::CfBarrier, 1);
  fields_.Set(word, WordField::CfFetchCount, 0);
  AppendCf(word);
}

void SCCodeGeneratorClassic::EmitWriteGuardWords() {
  const bool guarded = (unit_.classic.writeGuard && compiler_.IsOptionEnabled(Option::UavNonuavSyncWorkaround1)) ||
                       compiler_.IsOptionEnabled(Option::UavNonuavSyncWorkaround2);
  if (guarded) EmitGuardWrites();
}

// The pair lies past every element of the scratch area, so that the guard overwrites nothing that the program keeps
// there, also of symbols that it writes later; the area grows to hold it.
void SCCodeGeneratorClassic::EmitGuardWrites() {
  constexpr u32 kGuardSlots = 2;
  EmitWaitWord();
  if (!guardSlotBase_) {
    guardSlotBase_ = std::max(scratchSlotCount_, symbolAreaSize_);
    scratchSlotCount_ = *guardSlotBase_ + kGuardSlots;
    u32& scratchDwords = compiler_.Result().scratchDwords;
    scratchDwords = std::max(scratchDwords, kNumChannels * scratchSlotCount_);
  }
  for (const u32 slot : {0u, 1u}) {
    SCWord word = 0;
    fields_.Set(word, WordField::CfCode, HwOpcodeOf(IrOp::StoreArray));
    SetExtent(word, WordField::MemArraySize, 1);
    fields_.Set(word, WordField::MemIndexReg, 0);
    fields_.Set(word, WordField::MemValueReg, 0);
    fields_.Set(word, WordField::MemCompMask, kChannelsX.Bits());
    fields_.Set(word, WordField::MemElemSize, kElementSizeDwords);
    // A scratch write's code tells it from a read: the second word's type alone asks for the acknowledgement.
    fields_.Set(word, WordField::MemWriteType, slot == 1 ? kAcknowledgedWriteType : u32(MemoryWriteType::Literal));
    SetExtent(word, WordField::MemArrayBase, *guardSlotBase_ + slot);
    AppendCf(word);
  }
}

// The wait word holds the program until its memory writes are acknowledged: only an order on global memory asks for
// it. The data share is written in order by the clauses themselves.
void SCCodeGeneratorClassic::VisitWaitInst(SCInst& inst) {
  if (inst.Fence().ordersGlobal) {
    if (clauseKind != ClauseKind::None) {
      CloseClause();
      ForgetSlotRegisters();
    }
    EmitWaitWord();
  }
  // A clock read then moves the timer's halves into its destination, in one group: both halves are of one instant.
  if (inst.Has(OpTrait::Timer)) EmitAluInst(inst);
}

void SCCodeGeneratorClassic::EmitMoveAluWord(u32 sourceReg, u32 sourceChannel, u32 destReg, u32 destChannel, bool last,
                                             SCWordVector& stream) {
  SCWord word = 0;
  fields_.Set(word, WordField::AluSrc0Select, sourceReg);
  fields_.Set(word, WordField::AluSrc0Chan, sourceChannel);
  fields_.Set(word, WordField::AluSrc1Select, u32(grouped::AluSelector::Zero));
  fields_.Set(word, WordField::AluDstReg, destReg);
  fields_.Set(word, WordField::AluDstChan, destChannel);
  fields_.Set(word, WordField::AluWriteFlag, 1);
  fields_.Set(word, WordField::AluOpcode, HwOpcodeOf(IrOp::Mov));
  fields_.Set(word, WordField::AluLast, last);
  stream.push_back(word);
  ++stats_.channelMoveCount;
  NoteRegister(i32(sourceReg));
  NoteRegister(i32(destReg));
}

// The stage says which program's clause it is: a geometry stage's plain clauses are all its copy program's.
void SCCodeGeneratorClassic::AddToPlainClause(u32 words, u32 groups, const SCWordVector&) {
  lastAluWord_ += i32(words);
  lastClauseInst_ += i32(groups);
}

void SCCodeGeneratorClassic::VisitLoad(SCInst& inst) {
  const SCInst* const memory = inst.GetSrcDef(1);
  const RegType memoryType = memory ? memory->DstType() : inst.Operand(1).regType;
  // A buffer that a descriptor fetch chose is reached through the index register that the fetch loaded: the word
  // names the known buffer, or the read's own, to which the index register adds where the program chose it at run
  // time.
  const bool chosen = memoryType == RegType::ResourceIndex;
  // A load of the scratch area, of "P" or of "G" memory is a read by control word, as an array read is.
  if (IsReadByControlWord(memoryType)) {
    return VisitMemoryRead(inst);
  }
  // A load of any other memory has no word; the load is refused rather than left without its value.
  if (memoryType != RegType::ConstBuffer && !chosen) {
    compiler_.Fail(SCError::Unsupported, "a load of a memory that no fetch or memory word reads");
  }
  // A constant read at a known position is a constant-window read; a fetch takes its index from a register.
  SCInst* const index = inst.GetSrcDef(2);
  const u32 indexChannel = inst.GetSwizzle(2)[0] < kNumChannels ? inst.GetSwizzle(2)[0] : 0;
  const ComponentDef indexSource = index ? FindComponentSource(index, indexChannel) : ComponentDef{nullptr, 0};
  if (!indexSource.def || !indexSource.def->IsFlaggedTypeDst()) {
    compiler_.Fail(SCError::Unsupported, "a constant-buffer fetch whose index is in no register");
  }

  StartFetchWord();
  clauseKind = ClauseKindOf(compiler_, clauseKind, inst);
  fields_.Set(pendingFetchWord_, WordField::FetchInst, HwOpcodeOf(IrOp::LoadConstant));
  const i32 sourceReg = SCShaderUnit::MapDestRegister(indexSource.def);
  NoteRegister(sourceReg);
  fields_.Set(pendingFetchWord_, WordField::FetchSrcReg, u32(sourceReg));
  fields_.Set(pendingFetchWord_, WordField::FetchIndexFlag, IndexOperandOf(inst, 2).indexed);
  fields_.Set(pendingFetchWord_, WordField::FetchSrcSel, indexSource.component);
  fields_.Set(pendingFetchWord_, WordField::FetchBurst, 1);
  fields_.Set(pendingFetchWord_, WordField::FetchBurstCount, kFetchBurstCount);
  fields_.Set(pendingFetchWord_, WordField::FetchConstantFormat, 1);
  const std::optional<u32> known = chosen ? SCTargetClassic::KnownChosenBuffer(memory) : std::nullopt;
  u32 indexMode = 0;  // The buffer that the word names.
  if (chosen && !known) {
    if (!memory) compiler_.Fail(SCError::Internal, "a constant fetch through an index register that nothing loaded");
    const u32 indexRegister = u32(memory->Dst().regNum);
    if (indexRegister >= grouped::kBufferIndexRegisters) {
      compiler_.Fail(SCError::Internal, "a constant fetch through an index register that no fetch word names");
    }
    stats_.constBufferMask = ~0u;
    indexMode = grouped::BufferIndexModeOf(indexRegister);
    fields_.Set(pendingFetchWord_, WordField::FetchBufferId, inst.Memory().buffer + kConstBufferResourceBase);
  } else {
    const u32 buffer = known.value_or(u32(memory ? memory->Dst().regNum : inst.Operand(1).regNum));
    // A buffer reached through an index register may be any, even where this word names the one it reaches.
    stats_.constBufferMask = chosen ? ~0u : stats_.constBufferMask | 1u << (buffer & 31);
    fields_.Set(pendingFetchWord_, WordField::FetchBufferId, buffer + kConstBufferResourceBase);
  }
  fields_.Set(pendingFetchWord_, WordField::FetchOffsetDword, 0);
  fields_.Set(pendingFetchWord_, WordField::FetchBufferIndexMode, indexMode);
  const i32 dest = DestRegisterOf(inst);
  if (dest < 0) compiler_.Fail(SCError::Internal, "a constant fetch without a destination register");
  fields_.Set(pendingFetchWord_, WordField::FetchDstReg, u32(dest));
  constexpr WordField kDstSel[] = {WordField::FetchDstSelX, WordField::FetchDstSelY, WordField::FetchDstSelZ,
                                   WordField::FetchDstSelW};
  for (u32 c = 0; c < kNumChannels; ++c) fields_.Set(pendingFetchWord_, kDstSel[c], ChannelSelectOf(inst, c));
  fields_.Set(pendingFetchWord_, WordField::FetchType, 2);
  if (inst.Has(InstFlag::Collected)) noPixelStageFlag_ = true;
}

// The control word of a view's store or atomic has neither a code of its own nor a place for the view, the
// operation, or the value, address and result registers: code 0 is the no-op word, so the access would be dropped and
// a returned value never written.
void SCCodeGeneratorClassic::VisitUavAtomic(SCInst& inst) {
  (void)inst;
  compiler_.Fail(SCError::Unsupported,
                 "unordered-access atomics have no control code and no view or register fields on these generations");
}

void SCCodeGeneratorClassic::VisitUavStore(SCInst& inst) {
  (void)inst;
  compiler_.Fail(SCError::Unsupported,
                 "unordered-access stores have no control code and no view or register fields on these generations");
}

// Their fetch word has no field in either encoding: a word of zeros would name the texture fetch of code 0 and write
// register 0, and a tessellation factor would be written nowhere.
void SCCodeGeneratorClassic::VisitImageFetch(SCInst& inst) {
  (void)inst;
  compiler_.Fail(
      SCError::Unsupported,
      "operations of the global data share and tessellation-factor writes have no fetch words on these generations");
}

// Both halves of a lane count would take ALU code 0, which is the float add's.
void SCCodeGeneratorClassic::EmitSlotPairAlu(SCInst& inst) {
  (void)inst;
  compiler_.Fail(SCError::Unsupported, "lane counts have no ALU codes on these generations");
}

}  // namespace qor::sc
