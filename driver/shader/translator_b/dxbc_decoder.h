// Decodes DXBC instructions one at a time. No read leaves the instruction, and no instruction leaves the program.
#pragma once

#include <array>
#include <cstdarg>
#include <optional>
#include <span>

#include "common/dxbc/tokens.h"
#include "driver/shader/translator_b/translator.h"
#include "interface/d3d12/root_signature.h"

namespace qor {
class WordReader;
}

namespace qor::translator {

using DxbcOp = dxbc::Opcode;
using dxbc::OperandType;

struct DxbcOperand;

struct DxbcIndex {
  const DxbcOperand* relative = nullptr;
  u32 immediate = 0;
  bool hasImmediate = true;
};

struct DxbcOperand {
  OperandType type = OperandType::Null;
  dxbc::ComponentCount components = dxbc::ComponentCount::None;
  bool isVector = false;  // has four components, and so a mask or a swizzle
  bool selects = false;   // has a swizzle, or selects one component
  bool selectsOne = false;
  u8 mask = 0;  // of a vector that does not select
  std::array<u8, 4> swizzle = {0, 1, 2, 3};
  bool negate = false;
  bool abs = false;
  bool nonUniform = false;
  dxbc::MinPrecision precision = dxbc::MinPrecision::Default;  // of what the register really holds
  u8 dimensions = 0;
  std::array<DxbcIndex, 3> index;  // zero beyond the dimensions
  std::array<u32, 4> values{};     // of an immediate; a scalar is repeated

  // Of a resource, view, constant buffer or sampler.
  std::optional<ddi::DescriptorRangeType> RegisterClass() const;
  u32 Register() const { return index[0].immediate; }
  bool IsNull() const { return type == OperandType::Null; }
  bool IsHalf() const { return precision == dxbc::MinPrecision::Float16; }
  bool IsImmediate() const { return type == OperandType::Immediate32 || type == OperandType::Immediate64; }

  bool IsConstant() const { return type == OperandType::ConstantBuffer || type == OperandType::ImmConstantBuffer; }
};

// Points into itself and into the program, and lasts until the next instruction is decoded into it.
struct DxbcInst {
  static constexpr u32 kMaxOperands = 8;
  static constexpr u32 kMaxRelativeOperands = 32;

  DxbcOp opcode{};
  u32 token = 0;
  u32 number = 0;    // of instructions before it
  u32 position = 0;  // of its first token, counted from the version token
  u32 preciseMask = 0;
  bool saturate = false;
  std::array<i8, 3> texelOffsets{};
  bool hasTexelOffsets = false;
  dxbc::Dimension dimension{};  // as an extended token tells it
  bool hasDimension = false;
  u32 structureStride = 0;  // of a structured buffer's dimension token
  std::optional<std::array<u8, 4>> returnTypes;
  u32 operandCount = 0;
  std::array<DxbcOperand, kMaxOperands> operands;
  std::span<const u32> trailing;  // the words of a declaration behind its operands, or custom data
  u32 space = 0;                  // of a declared binding

  u32 relativeCount = 0;
  std::array<DxbcOperand, kMaxRelativeOperands> relatives;

  dxbc::Kind GetKind() const { return dxbc::GetInfo(opcode).kind; }
  u32 Get(BitField field) const { return field.Get(token); }
  const DxbcOperand& operator[](u32 position) const { return operands[position]; }

  // The precise mask for a step on the way to the result, which writes `channels`.
  u32 PreciseIn(u32 channels) const { return preciseMask != 0 ? channels : 0; }
};

// Why the decoder stopped at an instruction that no reader can take.
struct DecodeFault {
  enum class Kind : u8 { UnknownOpcode, DataWithoutLength, NoLength, PastEnd, MalformedOperands };

  Kind kind;
  u32 number, position;  // of the instruction, as DxbcInst has them
  u32 opcode;
  u32 length;  // that the instruction gives itself
  u32 end;     // the position after the program's last token
};

// The instruction that a refusal names, by its number and its first token.
struct RefusalPlace {
  u32 number = 0;
  u32 position = 0;
  DxbcOp opcode{};
};

// "instruction 5 (at token 21), dcl_thread_group: " and the fault; without a place, the fault alone. Cut at the text's
// capacity.
void FormatRefusal(RefusalText& text, const std::optional<RefusalPlace>& place, const char* format, va_list arguments);
// The fault at which a decoder stopped, which names its instruction itself.
void DescribeDecodeFault(RefusalText& text, const DecodeFault& fault);

// A position in a program; a copy reads on independently.
class DxbcDecoder {
 public:
  // `instructions` follow the version and length tokens.
  DxbcDecoder(std::span<const u32> instructions, dxbc::VersionToken version, Flags<TranslatorOption> options)
      : rest_(instructions),
        end_(u32(dxbc::kHeaderTokens + instructions.size())),
        version_(version),
        options_(options) {}

  // False at the end, and at an instruction that is malformed or unsupported.
  bool Next(DxbcInst& inst);
  bool Failed() const { return failed_; }
  // Once it has failed.
  const DecodeFault& Fault() const { return fault_; }

 private:
  void DecodeBody(WordReader& reader, DxbcInst& inst) const;
  void DecodeOperand(WordReader& reader, DxbcInst& inst, DxbcOperand& operand) const;
  void DecodeIndex(WordReader& reader, DxbcInst& inst, dxbc::IndexForm form, DxbcIndex& index) const;
  void DecodeModifier(u32 token, DxbcOperand& operand) const;
  void DecodeDeclarationWords(WordReader& reader, DxbcInst& inst) const;

  std::span<const u32> rest_;
  u32 end_;  // the position after the last token
  u32 decoded_ = 0;
  dxbc::VersionToken version_;
  Flags<TranslatorOption> options_;
  bool Stop(DecodeFault::Kind kind, const DxbcInst& inst, u32 length);

  bool failed_ = false;
  DecodeFault fault_{};
};

}  // namespace qor::translator
