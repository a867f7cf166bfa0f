// Output exports: one export control word for each output write, with the selects of the channels the value leaves
// unset, the declaration of parameters and of the point size, and the record of clip and cull distances.
#include "common/il/controls.h"
#include "common/one_of.h"

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/register_tuples.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using Selects = SCExportTarget::Selects;

constexpr Selects kUnsetSelects = {Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused};
constexpr Selects kPointSelects = {Swizzle::kZero, Swizzle::kZero, Swizzle::kZero, Swizzle::kOne};
constexpr Selects kZeroSelects = {Swizzle::kZero, Swizzle::kZero, Swizzle::kZero, Swizzle::kZero};
constexpr Selects kOneSelects = {Swizzle::kOne, Swizzle::kOne, Swizzle::kOne, Swizzle::kOne};

// The declared kind of an output channel by what it carries; the kinds past the table are never exported.
constexpr il::Usage kDeclaredKinds[] = {
    il::Usage::Position,
    il::Usage::PointSize,
    il::Usage::Color,
    il::Usage::BackColor,
    il::Usage::Fog,
    il::Usage::Coverage,
    il::Usage::Generic,
    il::Usage::Color,
    il::Usage::Color,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Position,
    il::Usage::RenderTargetIndex,
    il::Usage::ViewportIndex,
    il::Usage::ClipDistance,
    il::Usage::CullDistance,
    il::Usage::PrimitiveId,
    il::Usage::IsFrontFace,
    il::Usage::SampleIndex,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Section,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::EdgeTessFactor,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::Generic,
    il::Usage::PointSize,
    il::Usage::Position,
    il::Usage::Generic,
};

bool IsParameterType(RegType type) {
  const auto& info = InfoOf(type);
  return type == RegType::Param || info.Has(RegTypeFlag::ColorLike) || info.Has(RegTypeFlag::TexCoordLike);
}

// The point size, render-target and viewport indices leave in one vector, and the clip vectors follow it.
bool WritesMiscVector(const SCInst& inst) {
  return inst.IsLive() && inst.Has(OpTrait::Export) &&
         IsOneOf(inst.DstType(), RegType::PointSize, RegType::RenderTargetIndex, RegType::ViewportIndex);
}

constexpr u32 kRingOutputDwords = grouped::kRingLayout.outputDwords;

}  // namespace

il::Usage SCCodeGeneratorClassic::DeclaredKindOf(ChannelUsage usage) const {
  if (u32(usage) >= std::size(kDeclaredKinds)) {
    compiler_.Fail(SCError::Unsupported, "an output of a kind that the earlier generations cannot declare");
  }
  return kDeclaredKinds[u32(usage)];
}

bool SCCodeGeneratorClassic::ClipVectorsFollowMiscVector() {
  if (!miscVectorWritten_) {
    miscVectorWritten_ = false;
    for (const SCBlock* block : unit_.Blocks()) {
      for (const SCInst* inst : block->Insts()) *miscVectorWritten_ = *miscVectorWritten_ || WritesMiscVector(*inst);
    }
  }
  return *miscVectorWritten_;
}

// A parameter export: the written channels of one semantic are declared together; the last group's kind chooses
// the defaults of the channels the value leaves unset.
Selects SCCodeGeneratorClassic::DeclareParameterGroups(const SCInst& inst, u32 parameter) {
  Selects defaults = kUnsetSelects;
  ChannelSet covered;
  for (const u32 c : inst.WrittenChannels()) {
    if (covered.Has(c)) continue;
    const ChannelSemantic& semantic = inst.Io().channels[c];
    ChannelSet group = ChannelSet::Of(c);
    for (const u32 other : inst.WrittenChannels()) {
      const ChannelSemantic& next = inst.Io().channels[other];
      if (other > c && next.usage == semantic.usage && next.index == semantic.index) group.Set(other);
    }
    covered |= group;
    u32 index = semantic.index;
    switch (semantic.usage) {
      case ChannelUsage::Color0:
        defaults = kOneSelects;
        index = 2 * index;
        break;
      case ChannelUsage::Color1:
        defaults = kZeroSelects;
        index = 2 * index + 1;
        break;
      case ChannelUsage::Color: break;  // the previous group's defaults
      default: defaults = kPointSelects; break;
    }
    target_.AddIoDeclaration(
        {.index = parameter, .kind = DeclaredKindOf(semantic.usage), .id = index, .mask = group, .reg = index});
  }
  return defaults;
}

SCExportTarget SCCodeGeneratorClassic::ExportTargetOf(const SCInst& inst) {
  const u32 reg = u32(inst.Dst().regNum);
  const u32 key = inst.Io().index;
  switch (inst.DstType()) {
    case RegType::Position: return {SCExportType::Position, kPositionBase, SCExportMark::Position, kPointSelects};
    case RegType::PointSize:
      if (inst.WrittenChannels().Has(0) && inst.GetSwizzle(1)[0] != Swizzle::kUnused) {
        target_.AddIoDeclaration({.index = reg,
                                  .kind = il::Usage::PointSize,
                                  .id = inst.Io().channels[0].index,
                                  .mask = ChannelSet::Of(0u),
                                  .reg = reg});
      }
      return {SCExportType::Position, kMiscVectorBase, SCExportMark::Position};
    case RegType::Depth:
    case RegType::Stencil:
    case RegType::SampleMask: return {SCExportType::MemoryWrite, kMiscVectorBase, SCExportMark::PixelOutput};
    case RegType::Color: {
      const u32 kBurst = inst.Io().burst;
      if (stats_.firstColorExport < 0) stats_.firstColorExport = i32(CfCount() * 8);
      stats_.exportLimit =
          target_.HasWriteAckOption() ? stats_.exportLimit + kBurst + 1 : std::max(stats_.exportLimit, reg + kBurst);
      return {SCExportType::MemoryWrite, reg, SCExportMark::PixelOutput};
    }
    case RegType::RenderTargetIndex:
    case RegType::ViewportIndex: return {SCExportType::Position, kMiscVectorBase, SCExportMark::Position, kZeroSelects};
    case RegType::ClipDistance:
    case RegType::CullDistance: {
      const u32 second = key != 0 ? 1 : 0;
      for (const u32 c : inst.WrittenChannels()) {
        u32& mask = inst.Io().channels[c].usage == ChannelUsage::ClipDistance ? stats_.clipDistanceMask
                                                                              : stats_.cullDistanceMask;
        mask |= 1u << (c + 4 * second);
      }
      return {SCExportType::Position, kMiscVectorBase + second + (ClipVectorsFollowMiscVector() ? 1 : 0),
              SCExportMark::Position};
    }
    default:
      if (IsParameterType(inst.DstType())) {
        const u32 parameter = paramExportIndex_++;
        return {SCExportType::Parameter, parameter, SCExportMark::Parameter, DeclareParameterGroups(inst, parameter)};
      }
      return {};
  }
}

// A combined export reads consecutive registers, one source each, and writes as many consecutive outputs.
void SCCodeGeneratorClassic::CheckBurst(const SCInst& inst, i32 firstReg) {
  const u32 burst = inst.Io().burst;
  if (burst == 0) return;
  if (inst.DstType() != RegType::Color) compiler_.Fail(SCError::Internal, "a combined export of no colour target");
  // The outputs, in the order of the registers, follow each other from the first.
  u32 outputs = 0, firstOutput = 0;
  if (const SCArenaVector<SCOutputRecord>* const records = unit_.classic.combinedOutputs) {
    for (const SCOutputRecord& record : *records) {
      if (record.write != &inst) continue;
      if (outputs == 0) firstOutput = record.index;
      if (record.index != firstOutput + outputs++) {
        compiler_.Fail(SCError::Internal, "a combined export of outputs that do not follow each other");
      }
    }
  }
  if (outputs != burst + 1 || inst.GetNumSrcsBeforeExtra() <= burst) {
    compiler_.Fail(SCError::Internal, "a combined export whose sources and outputs disagree");
  }
  CheckConsecutiveSources(inst, firstReg);
}

// A combined write reads its registers one source each, each register the one after the register before.
void SCCodeGeneratorClassic::CheckConsecutiveSources(const SCInst& inst, i32 firstReg) {
  const u32 burst = WriteBurst(inst);
  for (u32 k = 0; k <= burst; ++k) {
    const SCInst* const value = inst.GetSrcDef(CombinedWriteSource(inst, k));
    if (!value || SCShaderUnit::MapDestRegister(value) != firstReg + i32(k)) {
      compiler_.Fail(SCError::Internal, "a combined write of registers that do not follow each other");
    }
  }
  NoteRegister(firstReg + i32(burst));
}

void SCCodeGeneratorClassic::DeclareRingOutputs(const SCInst& inst) {
  const auto declare = [&](ChannelUsage kind, u32 index) {
    SCClassicDeclarationRequest request{
        .index = index, .kind = DeclaredKindOf(kind), .id = index, .mask = kAllChannels};
    request.modes.fill(Swizzle::kUnused);
    target_.AddOutputDeclaration(request);
  };
  if (inst.Io().burst == 0) return declare(inst.Io().channels[0].usage, inst.Io().index);
  u32 outputs = 0;
  if (const SCArenaVector<SCOutputRecord>* const records = unit_.classic.combinedOutputs) {
    for (const SCOutputRecord& record : *records) {
      if (record.write != &inst) continue;
      declare(record.kind, record.index);
      ++outputs;
    }
  }
  if (outputs != inst.Io().burst + 1) compiler_.Fail(SCError::Internal, "a combined ring write whose outputs are lost");
}

// A literal address counts outputs past the write's own; an address in a register counts dwords, and the array size
// is then where the ring ends.
void SCCodeGeneratorClassic::SetRingAddress(const SCInst& inst, SCWord& word) {
  const SCRingAddress address = RingAddressOf(inst);
  const u32 base = inst.Io().index;
  if (!address.inRegister) {
    fields_.Set(word, WordField::MemWriteType, u32(MemoryWriteType::Literal));
    SetExtent(word, WordField::MemArrayBase, (base + address.offset) * kRingOutputDwords);
    SetExtent(word, WordField::MemArraySize, inst.Io().burst);
    return;
  }
  const SCInst* const index = inst.GetSrcDef(2);
  if (!index || !index->IsFlaggedTypeDst()) compiler_.Fail(SCError::Internal, "a ring write's address in no register");
  const u32 ringDwords = unit_.classic.ringStride * SCTargetClassic::GetRingScale();
  if (ringDwords <= base) compiler_.Fail(SCError::Internal, "a ring write past the end of its ring");
  // A field cut to its width would end the array early and drop vertices.
  const u32 sizeWidth = grouped::RowOf(WordField::MemArraySize).In(fields_.GetEncoding()).Width();
  if (ringDwords - base - 1 >= 1u << sizeWidth) {
    compiler_.Fail(SCError::Unsupported, "a ring larger than a ring write's array size can reach");
  }
  const i32 indexReg = SCShaderUnit::MapDestRegister(index);
  NoteRegister(indexReg);
  fields_.Set(word, WordField::MemWriteType, u32(MemoryWriteType::Register));
  fields_.Set(word, WordField::MemIndexReg, u32(indexReg));
  SetExtent(word, WordField::MemArrayBase, base * kRingOutputDwords);
  SetExtent(word, WordField::MemArraySize, ringDwords - base - 1);
}

void SCCodeGeneratorClassic::VisitRingWrite(SCInst& inst) {
  const SCStage stage = unit_.Stage();
  if (stage == SCStage::Vertex || stage == SCStage::Domain) DeclareRingOutputs(inst);
  if (clauseKind != ClauseKind::None) CloseClause();
  const SCInst* const value = inst.GetSrcDef(1);
  if (!value || !value->IsFlaggedTypeDst()) compiler_.Fail(SCError::Internal, "a ring write of a value in no register");
  const i32 valueReg = SCShaderUnit::MapDestRegister(value);
  NoteRegister(valueReg);
  CheckConsecutiveSources(inst, valueReg);

  SCWord word = 0;
  // Writes that follow each other, or an emit after a write, need no barrier between them.
  const SCInst* const next = inst.Next();
  fields_.Set(word, WordField::CfBarrier, next && next->Is(IrOp::Emit, IrOp::RingWrite) ? 0 : 1);
  const bool singleStream = stage == SCStage::Vertex || !unit_.Has(UnitFlag::UsesStreams);
  fields_.Set(word, WordField::CfCode, singleStream ? HwOpcodeOf(IrOp::RingWrite) : u32(CfCode::RingWrite));
  SetRingAddress(inst, word);
  // A write that the view accesses before it must not pass is acknowledged, and the program waits for it.
  const bool acknowledged = inst.Io().ordersAfterViews && compiler_.IsOptionEnabled(Option::UavNonuavSyncWorkaround2);
  if (acknowledged) {
    const u32 type = fields_.Get(word, WordField::MemWriteType);
    fields_.Set(word, WordField::MemWriteType, type | kAcknowledgedWriteType);
  }
  fields_.Set(word, WordField::MemValueReg, u32(valueReg));
  fields_.Set(word, WordField::MemElemSize, kRingOutputDwords - 1);
  fields_.Set(word, WordField::MemBurst, inst.Io().burst);
  fields_.Set(word, WordField::MemCompMask, inst.WrittenChannels().Bits());
  SetMark(SCExportMark::MemoryWrite, i32(AppendCf(word)));
  if (acknowledged) EmitWaitWord();
}

void SCCodeGeneratorClassic::VisitExport(SCInst& inst) {
  if (target_.IsVertexStateModeA()) return VisitRingWrite(inst);
  if (unit_.Stage() == SCStage::Geometry) return;
  if (clauseKind != ClauseKind::None) CloseClause();
  // A parameter export that writes nothing takes no slot, though the clause before it has closed.
  if (IsParameterType(inst.DstType()) && inst.WrittenChannels().Empty()) return;

  const SCInst* const value = inst.GetSrcDef(1);
  if (!value || !value->IsFlaggedTypeDst()) compiler_.Fail(SCError::Internal, "an export of a value in no register");
  const i32 valueReg = SCShaderUnit::MapDestRegister(value);
  NoteRegister(valueReg);
  CheckBurst(inst, valueReg);
  const SCExportTarget to = ExportTargetOf(inst);

  SCWord word = 0;
  // Output writes that follow each other, exports and ring writes alike, leave without waiting for one another.
  const SCInst* const next = inst.Next();
  fields_.Set(word, WordField::CfBarrier, next && next->IsOutputWrite() ? 0 : 1);
  fields_.Set(word, WordField::CfCode, HwOpcodeOf(IrOp::Export));
  fields_.Set(word, WordField::MemValueReg, u32(valueReg));
  fields_.Set(word, WordField::MemWriteType, u32(to.type));
  fields_.Set(word, WordField::MemArrayBase, to.base);
  fields_.Set(word, WordField::MemBurst, inst.Io().burst);
  // Swizzle selects to word selects: an unset channel takes its default, and one still unset is masked, or 0.0 for
  // position-type exports; the swizzle's 0.0 and 1.0 become the word's.
  constexpr WordField kSel[] = {WordField::ExportSelX, WordField::ExportSelY, WordField::ExportSelZ,
                                WordField::ExportSelW};
  for (u32 c = 0; c < kNumChannels; ++c) {
    u32 select = inst.WrittenChannels().Has(c) ? inst.GetSwizzle(1)[c] : Swizzle::kUnused;
    if (select == Swizzle::kUnused) select = to.defaults[c];
    if (select == Swizzle::kUnused) {
      select =
          to.type == SCExportType::Position ? u32(grouped::ChannelSelect::Zero) : u32(grouped::ChannelSelect::Masked);
    } else if (select == Swizzle::kZero) {
      select = u32(grouped::ChannelSelect::Zero);
    } else if (select == Swizzle::kOne) {
      select = u32(grouped::ChannelSelect::One);
    }
    fields_.Set(word, kSel[c], select);
  }
  const u32 index = AppendCf(word);
  if (to.mark) SetMark(*to.mark, i32(index));
  if (to.type == SCExportType::Parameter) ++stats_.paramExportCount;

  // The stage's stream output takes every output but the indices and distances that leave with the position.
  const bool positionVector = IsOneOf(inst.Io().declaredType, RegType::RenderTargetIndex, RegType::ClipDistance,
                                      RegType::CullDistance, RegType::ViewportIndex);
  if (!inst.Io().noStreamOut && !positionVector) {
    EmitStreamOutputWrites(inst.Io().index, u32(valueReg), 0, Cf(), Alu());
  }
}

}  // namespace qor::sc
