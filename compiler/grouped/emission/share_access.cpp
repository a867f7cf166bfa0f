// Reads and writes of the data shares, each a fetch word: the "LDS" memory in a clause of its own kind, any other
// share in a vertex-fetch clause.
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using grouped::ChannelSelect;

enum class ShareWordKind : u32 { LdsWrite = 4, LdsRead = 5, OtherWrite = 6, OtherRead = 7 };

// A word names the index of the shared registers by a value of its own.
constexpr u32 kSharedRegisterIndexField = 2;

u32 IndexField(const IndexOperand& operand) {
  return operand.index == kSharedRegisterIndex ? kSharedRegisterIndexField : u32(operand.indexed);
}

// What every data-share word starts with: the fetch code, the kind of access, and the register that the access names
// (a read's address, a write's value) with its index.
void SetShareAccess(const SCIsaFieldAccess& fields, SCFetchWord& word, ShareWordKind kind, i32 reg,
                    const IndexOperand& index) {
  using enum WordField;
  fields.Set(word, FetchInst, u32(grouped::FetchCode::MemoryRead));
  fields.Set(word, ShareKind, u32(kind));
  fields.Set(word, ShareAddrReg, u32(reg));
  fields.Set(word, ShareAddrIndex, IndexField(index));
}

// A swizzle's constants become the fetch selects of the same constants; channels and the unused entry stay.
u32 FetchSelectOf(u32 entry) {
  if (entry == Swizzle::kZero) return u32(ChannelSelect::Zero);
  if (entry == Swizzle::kOne) return u32(ChannelSelect::One);
  return entry;
}

}  // namespace

RegType ShareMemoryTypeOf(const SCInst& inst) {
  if (inst.Is(IrOp::ShareWrite)) return inst.DstType();
  const SCInst* const memory = inst.GetSrcDef(1);
  return memory ? memory->DstType() : inst.GetSrcType(1);
}

void SCCodeGeneratorClassic::VisitShareRead(SCInst& inst) {
  using enum WordField;
  const bool lds = ShareMemoryTypeOf(inst) == RegType::Lds;
  const SCInst* const address = inst.GetSrcDef(2);
  const i32 addressReg = address ? DestRegisterOf(*address) : kNoRegister;
  if (addressReg < 0) compiler_.Fail(SCError::Unsupported, "a data-share read whose address is in no register");
  const i32 dest = DestRegisterOf(inst);
  if (dest < 0) compiler_.Fail(SCError::Internal, "a data-share read without a destination register");

  StartFetchWord();
  clauseKind = ClauseKindOf(compiler_, clauseKind, inst);
  SCFetchWord& word = pendingFetchWord_;
  SetShareAccess(fields_, word, lds ? ShareWordKind::LdsRead : ShareWordKind::OtherRead, addressReg,
                 IndexOperandOf(inst, 2));
  fields_.Set(word, ShareSel0, FetchSelectOf(inst.GetSwizzle(2)[kX]));
  fields_.Set(word, ShareSel1, FetchSelectOf(inst.GetSwizzle(2)[kY]));
  fields_.Set(word, ShareReadBits26, 0);
  fields_.Set(word, ShareReadDstReg, u32(dest));
  fields_.Set(word, ShareReadDstIndex, IndexField(IndexOperandOf(inst, 0)));
  // The read leaves the channels that its destination does not write.
  constexpr WordField kSkip[] = {ShareReadSkipX, ShareReadSkipY, ShareReadSkipZ, ShareReadSkipW};
  const ChannelSet written = inst.WrittenChannels();
  for (u32 c = 0; c < kNumChannels; ++c) fields_.Set(word, kSkip[c], !written.Has(c));
  const SharePayload& share = inst.Share();
  fields_.Set(word, ShareReadBit16, share.uniformAddress);
  fields_.Set(word, ShareReadBit17, share.readSettingA == 0 && !share.oddStride);
  fields_.Set(word, ShareReadBits20, share.readSettingA != 0 ? 1 : 0);
  if (lds && inst.Has(InstFlag::Collected)) noPixelStageFlag_ = true;
}

void SCCodeGeneratorClassic::VisitShareWrite(SCInst& inst) {
  using enum WordField;
  const bool lds = ShareMemoryTypeOf(inst) == RegType::Lds;
  const SCInst* const value = inst.GetSrcDef(1);
  const i32 valueReg = value ? DestRegisterOf(*value) : kNoRegister;
  if (valueReg < 0) compiler_.Fail(SCError::Unsupported, "a data-share write of a value in no register");

  StartFetchWord();
  clauseKind = ClauseKindOf(compiler_, clauseKind, inst);
  SCFetchWord& word = pendingFetchWord_;
  SetShareAccess(fields_, word, lds ? ShareWordKind::LdsWrite : ShareWordKind::OtherWrite, valueReg,
                 IndexOperandOf(inst, 1));
  // Each channel that the destination writes takes the value's channel that its swizzle names; the others none.
  constexpr WordField kSel[] = {ShareSel0, ShareSel1, ShareSel2, ShareSel3};
  const ChannelSet written = inst.WrittenChannels();
  const Swizzle swizzle = inst.GetSwizzle(1);
  for (u32 c = 0; c < kNumChannels; ++c) {
    fields_.Set(word, kSel[c], written.Has(c) ? FetchSelectOf(swizzle[c]) : u32(ChannelSelect::Masked));
  }
  const SharePayload& share = inst.Share();
  if (share.dwordOffset >= 1u << grouped::RowOf(ShareWriteBits0).In(fields_.GetEncoding()).Width()) {
    compiler_.Fail(SCError::Unsupported, "a data-share write past the offsets that its word can name");
  }
  fields_.Set(word, ShareWriteBits0, share.dwordOffset);
  fields_.Set(word, ShareWriteStride, unit_.classic.shareStride);
  fields_.Set(word, ShareWriteBit31, share.writeSetting == 1 || unit_.classic.shareMode == 1 ? 0 : 1);
  if (lds && inst.Has(InstFlag::Collected)) noPixelStageFlag_ = true;
}

}  // namespace qor::sc
