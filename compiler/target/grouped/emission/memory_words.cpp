// Words that reach memory or wait for it: constant-buffer fetches, waits, single-channel moves, exports; and the
// operations that these encodings have no words for, which fail the compile.
#include "compiler/cfg/shader_unit.h"
#include "compiler/core/compiler.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/target/classic/classic_target.h"
#include "compiler/target/grouped/emission/code_generator.h"

namespace qor::sc {
namespace {

using grouped::CfCode;

// The fetch count of a fetch word: all components, in bursts.
constexpr u32 kFetchBurstCount = 15;
// Constant buffers are fetched as resources from this number on.
constexpr u32 kConstBufferResourceBase = 128;

// Exports: where each kind of output goes, and which write type it takes.
enum class ExportType : u32 { Pixel = 0, Position = 1, Parameter = 2 };
// The point size goes out in the misc vector.
constexpr u32 kPointSizeBase = kMiscVectorBase;

}  // namespace

// Appends one control-flow word straight to the control-flow list and looks at no clause state, so
// a caller with a clause open has to close it first, as VisitWaitInst does.
void SCCodeGeneratorClassic::EmitWaitWord() {
  SCWord word = 0;
  fields_.Set(word, WordField::CfCode, u32(CfCode::Wait));
  fields_.Set(word, WordField::CfAddress, 0);
  fields_.Set(word, WordField::CfBarrier, 1);
  fields_.Set(word, WordField::CfFetchCount, 0);
  AppendCf(word);
}

void SCCodeGeneratorClassic::VisitWaitInst(SCInst& inst) {
  // The wait is a control-flow word of its own, so an open clause ends before it is appended. With
  // no clause open there is nothing to close, and the slot registers are left as they are.
  if (clauseKind != ClauseKind::None) {
    CloseClause();
    ForgetSlotRegisters();
  }
  EmitWaitWord();
  (void)inst;
}

// Adds a move of a single channel to `stream` without going through a scheduled instruction, so
// the counters and register notes are kept up by hand here. `last` closes the group: pass false
// while more moves are to join the same group, and true on the final one.
void SCCodeGeneratorClassic::EmitMoveAluWord(u32 sourceReg, u32 sourceChannel, u32 destReg, u32 destChannel, bool last,
                                             SCWordVector& stream) {
  SCWord word = 0;
  fields_.Set(word, WordField::AluSrc0Select, sourceReg);
  fields_.Set(word, WordField::AluSrc0Chan, sourceChannel);
  // A move reads one source, so the second is pointed at the constant zero rather than left at
  // select 0.
  fields_.Set(word, WordField::AluSrc1Select, u32(grouped::AluSelector::Zero));
  fields_.Set(word, WordField::AluDstReg, destReg);
  fields_.Set(word, WordField::AluDstChan, destChannel);
  fields_.Set(word, WordField::AluWriteFlag, 1);
  fields_.Set(word, WordField::AluOpcode, HwOpcodeOf(IrOp::Mov));
  fields_.Set(word, WordField::AluLast, last);
  stream.push_back(word);
  // Judged after the push, so that the answer takes in the word just added.
  clauseInCopy_ = IsCopyList(stream);
  ++lastAluWord_;
  // lastAluWord_ advances with each word, but this one only when a group closes: three moves with
  // `last` set on the third add 3 there and 1 here.
  if (last) ++lastClauseInst_;
  ++stats_.channelMoveCount;
  NoteRegister(i32(sourceReg));
  NoteRegister(i32(destReg));
}

// Builds a constant-buffer fetch in pendingFetchWord_ and marks it pending instead of appending
// it. Operand 1 names the buffer, either through a defining instruction or directly, and operand 2
// supplies the index, which must already be in a register.
void SCCodeGeneratorClassic::VisitLoad(SCInst& inst) {
  const SCInst* const memory = inst.GetSrcDef(1);
  const RegType memoryType = memory ? memory->DstType() : inst.Operand(1).regType;
  if (memoryType != RegType::ConstBuffer) {
    compiler_.Fail(SCError::Unsupported, "memory reads by control word on the earlier generations");
  }
  // A constant read at a known position is a constant-window read; a fetch takes its index from a register.
  SCInst* const index = inst.GetSrcDef(2);
  // The fetch takes one index channel, the one that position 0 of the swizzle selects. A selector
  // that is no channel, such as unused or a fixed 0.0, falls back to x.
  const u32 indexChannel = inst.GetSwizzle(2)[0] < kNumChannels ? inst.GetSwizzle(2)[0] : 0;
  const ComponentDef indexSource = index ? FindComponentSource(index, indexChannel) : ComponentDef{nullptr, 0};
  // The source's register and component are read through indexSource.def below, so this test has
  // to come first.
  if (!indexSource.def || !indexSource.def->IsFlaggedTypeDst()) {
    compiler_.Fail(SCError::Unsupported, "a constant-buffer fetch whose index is in no register");
  }

  // Comes before the pending word is overwritten, since pendingFetchWord_ holds one fetch at a
  // time. The clause kind is then worked out from the kind in force after this call.
  MakeRoomForFetch();
  clauseKind = ClauseKindOf(compiler_, clauseKind, inst);
  fetchPending_ = true;
  pendingFetchWord_ = {};
  fields_.Set(pendingFetchWord_, WordField::FetchFiller, grouped::kFetchFiller);
  fields_.Set(pendingFetchWord_, WordField::FetchInst, HwOpcodeOf(IrOp::LoadConstant));
  const i32 sourceReg = SCShaderUnit::MapDestRegister(indexSource.def);
  NoteRegister(sourceReg);
  fields_.Set(pendingFetchWord_, WordField::FetchSrcReg, u32(sourceReg));
  fields_.Set(pendingFetchWord_, WordField::FetchSrcSel, indexSource.component);
  fields_.Set(pendingFetchWord_, WordField::FetchBurst, 1);
  fields_.Set(pendingFetchWord_, WordField::FetchBurstCount, kFetchBurstCount);
  fields_.Set(pendingFetchWord_, WordField::FetchConstantFormat, 1);
  // Takes the number from the same place as memoryType above: the definition where there is one,
  // otherwise the operand itself. Buffer 3 is recorded as bit 3 of the mask and fetched as
  // resource 131.
  const u32 buffer = u32(memory ? memory->Dst().regNum : inst.Operand(1).regNum);
  stats_.constBufferMask |= 1u << (buffer & 31);
  fields_.Set(pendingFetchWord_, WordField::FetchBufferId, buffer + kConstBufferResourceBase);
  fields_.Set(pendingFetchWord_, WordField::FetchOffset, 0);
  const i32 dest = DestRegisterOf(inst);
  // Tested while still signed, because the cast to u32 below would turn -1 into a huge register
  // number.
  if (dest < 0) compiler_.Fail(SCError::Internal, "a constant fetch without a destination register");
  fields_.Set(pendingFetchWord_, WordField::FetchDstReg, u32(dest));
  constexpr WordField kDstSel[] = {WordField::FetchDstSelX, WordField::FetchDstSelY, WordField::FetchDstSelZ,
                                   WordField::FetchDstSelW};
  // Channels keep their places: a result that writes x and z gets the selects 0, masked, 2,
  // masked, so y and w of the destination register are not overwritten.
  for (u32 c = 0; c < kNumChannels; ++c) {
    const bool written = inst.WrittenChannels().Has(c) && inst.IsFlaggedTypeDst();
    fields_.Set(pendingFetchWord_, kDstSel[c], written ? c : u32(grouped::ChannelSelect::Masked));
  }
  fields_.Set(pendingFetchWord_, WordField::FetchType, 2);
  if (inst.Has(InstFlag::Collected)) noPixelStageFlag_ = true;
}

// Turns one export into one control-flow word: the output kind picks the type, array base, mark
// and defaults, and the swizzle is then translated channel by channel. Geometry stages leave
// before any state is touched, so their open clause stays open.
void SCCodeGeneratorClassic::VisitExport(SCInst& inst) {
  if (unit_.Stage() == SCStage::Geometry) return;
  if (clauseKind != ClauseKind::None) CloseClause();
  SCWord word = 0;
  const SCInst* const next = inst.Next();
  fields_.Set(word, WordField::CfBarrier, 1);
  fields_.Set(word, WordField::CfCode, HwOpcodeOf(IrOp::Export));
  const SCInst* const value = inst.GetSrcDef(1);
  if (!value || !value->IsFlaggedTypeDst()) compiler_.Fail(SCError::Internal, "an export of a value in no register");
  const i32 valueReg = SCShaderUnit::MapDestRegister(value);
  NoteRegister(valueReg);
  fields_.Set(word, WordField::MemValueReg, u32(valueReg));

  // Defaults for the channels the value leaves unset, as swizzle selects: position and parameter exports fill
  // (0, 0, 0, 1), colour exports mask them.
  constexpr std::array<u32, kNumChannels> kMaskedDefaults = {Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused,
                                                             Swizzle::kUnused};
  constexpr std::array<u32, kNumChannels> kPointDefaults = {Swizzle::kZero, Swizzle::kZero, Swizzle::kZero,
                                                            Swizzle::kOne};
  std::array<u32, kNumChannels> defaults = kMaskedDefaults;
  ExportType type = ExportType::Pixel;
  SCExportMark mark = SCExportMark::PixelOutput;
  u32 base = 0;
  switch (inst.DstType()) {
    case RegType::Position:
      base = kPositionBase;
      type = ExportType::Position;
      mark = SCExportMark::Position;
      defaults = kPointDefaults;
      break;
    // Goes out as a position-type export at its own base but keeps the masked defaults. The loop
    // below turns those into 0.0 for this type, so a point size written in x alone exports (x, 0,
    // 0, 0).
    case RegType::PointSize:
      base = kPointSizeBase;
      type = ExportType::Position;
      mark = SCExportMark::Position;
      break;
    case RegType::Color: base = u32(inst.Dst().regNum); break;
    default:
      if (InfoOf(inst.DstType()).Has(RegTypeFlag::ColorLike) || InfoOf(inst.DstType()).Has(RegTypeFlag::TexCoordLike) ||
          inst.DstType() == RegType::Param) {
        // Must precede the increment: an export that writes nothing takes no parameter index. The
        // indices follow the order in which exports are visited, so the remaining parameters stay
        // numbered without gaps.
        if (inst.WrittenChannels().Empty()) return;
        base = paramExportIndex_++;
        type = ExportType::Parameter;
        mark = SCExportMark::Parameter;
        defaults = kPointDefaults;
        break;
      }
      compiler_.Fail(SCError::Unsupported, "an export of an output kind the earlier generations' emitter lacks");
  }
  fields_.Set(word, WordField::MemWriteType, u32(type));
  fields_.Set(word, WordField::MemArrayBase, base);
  // Swizzle selects to word selects: an unset channel takes its default, then a channel still unset masks (or is
  // 0.0 for position-type exports), and the swizzle's 0.0 and 1.0 become the word's.
  constexpr WordField kSel[] = {WordField::ExportSelX, WordField::ExportSelY, WordField::ExportSelZ,
                                WordField::ExportSelW};
  for (u32 c = 0; c < kNumChannels; ++c) {
    // A position that writes xyz with swizzle xyz gets selects 0, 1, 2 and, for w, the default
    // 1.0. A colour that writes only x gets 0 and three masked channels. Defaults are swizzle
    // selects themselves, so they are filled in before the translation to word selects.
    u32 select = inst.WrittenChannels().Has(c) ? inst.GetSwizzle(1)[c] : Swizzle::kUnused;
    if (select == Swizzle::kUnused) select = defaults[c];
    if (select == Swizzle::kUnused)
      select = type == ExportType::Position ? u32(grouped::ChannelSelect::Zero) : u32(grouped::ChannelSelect::Masked);
    else if (select == Swizzle::kZero)
      select = u32(grouped::ChannelSelect::Zero);
    else if (select == Swizzle::kOne)
      select = u32(grouped::ChannelSelect::One);
    fields_.Set(word, kSel[c], select);
  }
  (void)next;
  // The mark receives the index of the word just appended. Position and point size share one mark,
  // while colours and parameters have their own.
  SetMark(mark, i32(AppendCf(word)));
  // The client's stream-output declarations reach the earlier targets through no record yet.
  if (target_.HasStreamOutput() && !inst.Io().noStreamOut) {
    compiler_.Fail(SCError::Unsupported, "stream output of the earlier generations' exports");
  }
}

// Fails for any instruction given, before a word is appended or the clause state changes; the two
// methods below do the same.
void SCCodeGeneratorClassic::VisitUavAccess(SCInst& inst) {
  (void)inst;
  compiler_.Fail(SCError::Unsupported, "unordered-access reads, writes and atomics have no words on these generations");
}

void SCCodeGeneratorClassic::VisitImageFetch(SCInst& inst) {
  (void)inst;
  compiler_.Fail(SCError::Unsupported, "image fetches of this kind have no words on these generations");
}

void SCCodeGeneratorClassic::EmitSlotPairAlu(SCInst& inst) {
  (void)inst;
  compiler_.Fail(SCError::Unsupported, "lane counts have no ALU codes on these generations");
}

}  // namespace qor::sc
