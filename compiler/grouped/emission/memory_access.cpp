// Reads and writes of the unit's scratch area and of global memory: memory control words, and on the later of the
// earlier generations fetch words for the reads of scratch and "P" memory.
#include <algorithm>
#include <string>

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

u32 ElementSizeOf(const SCInst& access) {
  return access.Memory().dwordUnits ? kElementSizeOneDword : kElementSizeDwords;
}

// The address of a memory access: a channel of an index register, or a literal offset into the memory.
struct MemoryAddress {
  bool inRegister = false;
  u32 reg = 0;
  u32 channel = kX;
  u32 offset = 0;
};

// A register address is named as the ALU names it, by `aluRegister`.
template <typename AluRegister>
MemoryAddress AnyChannelAddressOf(SCCompiler& compiler, const SCInst& inst, AluRegister aluRegister) {
  const SCInst* const address = inst.GetSrcDef(2);
  if (!address) return {};
  const u32 channel = inst.GetSwizzle(2)[0] < kNumChannels ? inst.GetSwizzle(2)[0] : kX;
  if (address->IsFlaggedTypeDst()) return {true, u32(aluRegister(*address)), channel, 0};
  // Spill code reads and writes a slot of the spilled values' array.
  if (address->Is(IrOp::SpillSlot)) return {false, 0, kX, SlotIndexOf(*address)};
  if (address->IsLiteral()) {
    if (!address->Literal().defined.Has(channel)) compiler.Fail(SCError::UndefinedLiteral, "a memory address");
    return {false, 0, kX, address->Literal().components[channel].value};
  }
  compiler.Fail(SCError::Unsupported, "a memory address that is neither a register nor a literal");
}

// A memory control word reads the address in channel x of its index register; legalisation put it there.
template <typename AluRegister>
MemoryAddress AddressOf(SCCompiler& compiler, const SCInst& inst, AluRegister aluRegister) {
  const MemoryAddress address = AnyChannelAddressOf(compiler, inst, aluRegister);
  if (address.inRegister && address.channel != kX)
    compiler.Fail(SCError::Internal, "a memory address outside channel x");
  return address;
}

// The source-select field holds a channel: an unused selector leaves its low bits.
constexpr u32 kChannelSelectMask = 3;

RegType MemoryTypeOf(const SCInst& access) {
  const SCInst* const memory = access.GetSrcDef(1);
  return memory ? memory->DstType() : access.Operand(1).regType;
}

// The memory that a read by fetch word reaches, in its kind field.
enum class MemoryFetchKind : u32 { Scratch = 0, P = 1, Global = 2 };
constexpr u32 kMemoryReadFetchType = 3;
constexpr u32 kMemoryFetchMode = 1;
// The data format of a "G" read, by how many channels from x it reaches; every other read takes four dwords.
using grouped::FetchDataFormat;
constexpr FetchDataFormat kGlobalReadFormats[] = {FetchDataFormat::None, FetchDataFormat::Dword,
                                                  FetchDataFormat::Dword2, FetchDataFormat::Dword3,
                                                  FetchDataFormat::Dword4};

}  // namespace

bool IsScratchMemory(RegType type) { return type == RegType::Array || type == RegType::SpillSlot; }

bool IsReadByControlWord(RegType type) {
  return IsScratchMemory(type) || type == RegType::P || type == RegType::Global;
}

bool ReadsAsConstantLoad(const SCInst& read) {
  if (read.Is(IrOp::LoadConstant)) return true;
  return read.Is(IrOp::LoadArray) && !read.Has(OpTrait::WidenedLoad) && !IsReadByControlWord(MemoryTypeOf(read));
}

// The later of the earlier generations widen the reads of the scratch area and of "P" memory to fetch words. "G"
// memory stays read by control words there: its fetch word carries no element size for the index to count by, where
// the control word counts the four-dword elements of a structured view or single dwords.
bool ReadsMemoryByFetchWord(const SCInst& read) {
  return read.Has(OpTrait::WidenedLoad) && MemoryTypeOf(read) != RegType::Global;
}

u32 SCCodeGeneratorClassic::MemoryBase(RegType type, i32 symbol) const {
  return IsScratchMemory(type) && symbol > 0 ? unit_.SumSymbolSizes(u32(symbol)) : 0;
}

namespace {

[[noreturn]] void RefuseExtent(SCCompiler& compiler, WordField field, u32 value) {
  compiler.Fail(SCError::ScratchLimit, std::string("a memory word's ") + std::string(grouped::RowOf(field).name) +
                                           " of " + std::to_string(value) + ", more than its field holds");
}

}  // namespace

void SCCodeGeneratorClassic::SetExtent(SCWord& word, WordField field, u32 value) {
  if (!fields_.Fits(field, value)) RefuseExtent(compiler_, field, value);
  fields_.Set(word, field, value);
}

void SCCodeGeneratorClassic::SetExtent(SCFetchWord& word, WordField field, u32 value) {
  if (!fields_.Fits(field, value)) RefuseExtent(compiler_, field, value);
  fields_.Set(word, field, value);
}

void SCCodeGeneratorClassic::VisitMemoryRead(SCInst& inst) {
  const SCInst* const memory = inst.GetSrcDef(1);
  const RegType type = memory ? memory->DstType() : inst.Operand(1).regType;
  const i32 symbol = memory ? memory->Dst().regNum : inst.Operand(1).regNum;
  const bool scratch = IsScratchMemory(type);
  if (!scratch && type != RegType::Global && type != RegType::P) {
    compiler_.Fail(SCError::Unsupported, "a memory read of a kind the earlier generations' emitter lacks");
  }
  // The open clause closes under its own kind, before the read's word.
  CloseClause();
  SCWord word = 0;
  fields_.Set(word, WordField::CfBarrier, 1);
  fields_.Set(word, WordField::CfCode, MemoryReadCodeOf(type));
  const u32 base = MemoryBase(type, symbol) + inst.Memory().offset;
  SetExtent(word, WordField::MemArraySize, MemoryArraySizeOf(type));
  const auto aluRegister = [this](const SCInst& def) { return AluRegisterOf(def); };
  const MemoryAddress address = AddressOf(compiler_, inst, aluRegister);
  fields_.Set(word, WordField::MemIndexReg, address.reg);
  fields_.Set(word, WordField::MemWriteType,
              u32(address.inRegister ? MemoryWriteType::ReadRegister : MemoryWriteType::ReadLiteral));
  SetExtent(word, WordField::MemArrayBase, base + address.offset);
  const i32 dest = DestRegisterOf(inst);
  if (dest < 0) compiler_.Fail(SCError::Internal, "a memory read without a destination register");
  fields_.Set(word, WordField::MemValueReg, u32(dest));
  // The word reads each channel of the element into the same channel of the register.
  if (!inst.GetResultSwizzle().RestrictedTo(inst.WrittenChannels()).IsIdentity()) {
    compiler_.Fail(SCError::Unsupported, "a memory read that moves its element's channels");
  }
  fields_.Set(word, WordField::MemCompMask, inst.WrittenChannels().Bits());
  fields_.Set(word, WordField::MemElemSize, ElementSizeOf(inst));
  AppendCf(word);
}

void SCCodeGeneratorClassic::VisitMemoryReadFetch(SCInst& inst) {
  using enum WordField;
  const SCInst* const memory = inst.GetSrcDef(1);
  const RegType type = memory ? memory->DstType() : inst.Operand(1).regType;
  const i32 symbol = memory ? memory->Dst().regNum : inst.Operand(1).regNum;
  MemoryFetchKind kind = MemoryFetchKind::Scratch;
  u32 arraySize = 0;
  if (IsScratchMemory(type)) {
    arraySize = MemoryArraySizeOf(type);
  } else if (type == RegType::P) {
    kind = MemoryFetchKind::P;
    arraySize = MemoryArraySizeOf(type);
  } else if (type == RegType::Global) {
    kind = MemoryFetchKind::Global;
  } else {
    compiler_.Fail(SCError::Unsupported, "a memory read of a kind the earlier generations' emitter lacks");
  }
  // The word that waits goes before the clause that the read joins.
  if (inst.Memory().waitsForMemory) EmitWaitWord();

  StartFetchWord();
  clauseKind = BufferFetchClauseKind(compiler_);
  SCFetchWord& word = pendingFetchWord_;
  fields_.Set(word, FetchInst, u32(grouped::FetchCode::MemoryRead));
  fields_.Set(word, FetchType, kMemoryReadFetchType);
  fields_.Set(word, MemFetchKind, u32(kind));
  fields_.Set(word, MemFetchBit11, 1);

  // The read reaches the element that the control word's read of the same instruction reaches.
  const u32 base = MemoryBase(type, symbol) + inst.Memory().offset;
  const auto aluRegister = [this](const SCInst& def) { return AluRegisterOf(def); };
  const MemoryAddress address = AnyChannelAddressOf(compiler_, inst, aluRegister);
  fields_.Set(word, MemFetchIndexed, address.inRegister);
  if (address.inRegister) NoteRegister(i32(address.reg));
  fields_.Set(word, MemFetchSrcReg, address.reg);
  SetExtent(word, MemFetchArrayBase, base + address.offset);
  fields_.Set(word, MemFetchMode, kMemoryFetchMode);
  fields_.Set(word, MemFetchIndexFlag, IndexOperandOf(inst, 2).indexed);
  fields_.Set(word, MemFetchSrcSel, inst.GetSwizzle(2)[kX] & kChannelSelectMask);
  fields_.Set(word, MemFetchBits26, 0);

  const i32 dest = DestRegisterOf(inst);
  if (dest < 0) compiler_.Fail(SCError::Internal, "a memory read without a destination register");
  fields_.Set(word, MemFetchDstReg, u32(dest));
  fields_.Set(word, MemFetchDstIndex, IndexOperandOf(inst, 0).indexed);
  constexpr WordField kDstSel[] = {FetchDstSelX, FetchDstSelY, FetchDstSelZ, FetchDstSelW};
  u32 reached = 0;
  for (u32 c = 0; c < kNumChannels; ++c) {
    const u32 select = ChannelSelectOf(inst, c);
    fields_.Set(word, kDstSel[c], select);
    if (select < kNumChannels) reached = std::max(reached, select + 1);
  }
  fields_.Set(word, MemFetchFormat,
              u32(kind == MemoryFetchKind::Global ? kGlobalReadFormats[reached] : FetchDataFormat::Dword4));
  fields_.Set(word, MemFetchBits28, 0);
  fields_.Set(word, MemFetchBit30, 0);
  fields_.Set(word, MemFetchBit31, 0);
  fields_.Set(word, MemFetchBits16, 0);
  fields_.Set(word, MemFetchBit19, 1);
  SetExtent(word, MemFetchArraySize, arraySize);
}

void SCCodeGeneratorClassic::VisitMemoryWrite(SCInst& inst) {
  // The store names its memory as its destination.
  const RegType type = inst.DstType();
  if (type != RegType::Array && type != RegType::Global && type != RegType::P) return;
  if (clauseKind != ClauseKind::None) CloseClause();
  const MemoryPayload& memory = inst.Memory();
  if (memory.waitsForMemory) EmitWaitWord();
  SCWord word = 0;
  fields_.Set(word, WordField::CfBarrier, 1);
  // A guarded write, or any where the option asks for it, waits for the memory to acknowledge it; the word says so
  // twice, in its type and in the mark that tells it from a read of the same code.
  const bool acknowledged =
      memory.guarded || (target_.HasWriteAckOption() && compiler_.IsOptionEnabled(Option::WriteAckWorkaround));
  const auto setWriteType = [&](MemoryWriteType address) {
    fields_.Set(word, WordField::MemWriteType, u32(address) | (acknowledged ? kAcknowledgedWriteType : 0));
    fields_.Set(word, WordField::MemAcknowledged, u32(acknowledged));
  };
  const bool scratch = type == RegType::Array;
  fields_.Set(word, WordField::CfCode, MemoryWriteCodeOf(type));
  const u32 offset = MemoryBase(type, inst.Dst().regNum) + memory.offset;
  SetExtent(word, WordField::MemArraySize, MemoryArraySizeOf(type));
  if (scratch) {
    const u32 symbol = u32(std::max(inst.Dst().regNum, 0));
    scratchSlotCount_ = std::max(scratchSlotCount_, unit_.SumSymbolSizes(symbol + 1) + memory.offset);
  }
  if (type == RegType::Global && compiler_.IsOptionEnabled(Option::SetVpmForScatter)) {
    fields_.Set(word, WordField::MemBit22, 1);
    fields_.Set(word, WordField::MemBit30, 0);
  }
  if (memory.groupRegisters != 0) {
    const auto [firstReg, firstElement] = DeclaredGroupSource(inst);
    const u32 burst = memory.groupRegisters - 1;
    setWriteType(MemoryWriteType::Literal);
    SetExtent(word, WordField::MemArrayBase, offset + firstElement);
    fields_.Set(word, WordField::MemBurst, burst);
    fields_.Set(word, WordField::MemValueReg, u32(firstReg));
    fields_.Set(word, WordField::MemCompMask, inst.WrittenChannels().Bits());
    fields_.Set(word, WordField::MemElemSize, kElementSizeDwords);
    AppendCf(word);
    if (memory.guarded) EmitWriteGuardWords();
    return;
  }
  const auto aluRegister = [this](const SCInst& def) { return AluRegisterOf(def); };
  const MemoryAddress address = AddressOf(compiler_, inst, aluRegister);
  fields_.Set(word, WordField::MemIndexReg, address.reg);
  setWriteType(address.inRegister ? MemoryWriteType::Register : MemoryWriteType::Literal);
  SetExtent(word, WordField::MemArrayBase, offset + address.offset);
  const SCInst* const value = inst.GetSrcDef(1);
  if (!value || !value->IsFlaggedTypeDst())
    compiler_.Fail(SCError::Internal, "a memory write of a value in no register");
  // The word writes each channel of the register to the same channel of memory.
  if (!inst.GetSwizzle(1).RestrictedTo(inst.WrittenChannels()).IsIdentity()) {
    compiler_.Fail(SCError::Unsupported, "a memory write that moves its value's channels");
  }
  const i32 valueReg = SCShaderUnit::MapDestRegister(value);
  NoteRegister(valueReg);
  if (inst.Memory().burst != 0) {
    CheckConsecutiveSources(inst, valueReg);
    fields_.Set(word, WordField::MemBurst, inst.Memory().burst);
  }
  fields_.Set(word, WordField::MemValueReg, u32(valueReg));
  fields_.Set(word, WordField::MemCompMask, inst.WrittenChannels().Bits());
  fields_.Set(word, WordField::MemElemSize, ElementSizeOf(inst));
  AppendCf(word);
  if (memory.guarded) EmitWriteGuardWords();
}

u32 SCCodeGeneratorClassic::MemoryReadCodeOf(RegType type) const {
  if (type == RegType::P) return u32(grouped::CfCode::MemoryP);
  return HwOpcodeOf(IsScratchMemory(type) ? IrOp::LoadArray : IrOp::Op172);
}

u32 SCCodeGeneratorClassic::MemoryWriteCodeOf(RegType type) const {
  if (type == RegType::P) return u32(grouped::CfCode::MemoryP);
  return HwOpcodeOf(type == RegType::Array ? IrOp::StoreArray : IrOp::Op172);
}

// Scratch words reach the whole area, "P" words the array that the unit's record sizes, and "G" words any address.
u32 SCCodeGeneratorClassic::MemoryArraySizeOf(RegType type) const {
  if (IsScratchMemory(type)) return symbolAreaSize_ - 1;
  if (type != RegType::P) return 0;
  if (!unit_.classic.pArraySize) {
    compiler_.Fail(SCError::Unsupported, "an access to \"P\" memory, whose array no record of the unit sizes");
  }
  return *unit_.classic.pArraySize;
}

// Source 1 is the literal element of the first register, and each register goes to the element of its own number:
// the word stores the registers from that one on, one after another. The declarations follow in their registers'
// order; a register of the range that none declares is stored as it stands.
std::pair<i32, u32> SCCodeGeneratorClassic::DeclaredGroupSource(const SCInst& inst) {
  const u32 count = inst.Memory().groupRegisters;
  // Selection may have loaded the literal into a register of its own.
  const SCInst* index = inst.GetSrcDef(1);
  u32 channel = inst.GetSwizzle(1)[0];
  while (index && index->Is(IrOp::Mov) && !index->HasExtraSrc() && channel < kNumChannels) {
    channel = index->GetSwizzle(1)[channel];
    index = index->GetSrcDef(1);
  }
  if (!index || !index->IsLiteral() || channel >= kNumChannels || !index->Literal().defined.Has(channel)) {
    compiler_.Fail(SCError::Internal, "a store of declared registers without the literal of its first element");
  }
  const u32 firstElement = index->Literal().components[channel].value;
  const i32 firstReg = i32(firstElement);
  const u32 declared = inst.GetNumSrcsBeforeExtra() - 1;
  if (declared == 0 || declared > count) {
    compiler_.Fail(SCError::Internal, "a store of declared registers that does not read them");
  }
  i32 previous = firstReg - 1;
  for (u32 k = 0; k < declared; ++k) {
    const SCInst* const declaration = inst.GetSrcDef(2 + k);
    if (!declaration || !declaration->IsFlaggedTypeDst()) {
      compiler_.Fail(SCError::Internal, "a store of a declared register in no register");
    }
    const i32 reg = SCShaderUnit::MapDestRegister(declaration);
    if (reg <= previous || reg >= firstReg + i32(count)) {
      compiler_.Fail(SCError::Internal, "a store of declared registers outside the registers that it stores");
    }
    previous = reg;
  }
  NoteRegister(firstReg);
  NoteRegister(firstReg + i32(count) - 1);
  return {firstReg, firstElement};
}

}  // namespace qor::sc
