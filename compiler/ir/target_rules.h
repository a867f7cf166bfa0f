// The limits and operand rules of the scalar/vector chips that the shared floors apply whichever road compiles: the
// shader unit's tables, the symbols' constant files, the loops' budgets, and what an operand may be. The scalar/vector
// target has them as its own.
#pragma once

#include <optional>

#include "compiler/core/channels.h"
#include "compiler/ir/literal.h"
#include "compiler/ir/reg_types.h"

namespace qor::sc {

class SCBlock;
class SCInst;

struct SCTargetRules {
  static constexpr i32 kMaxFloatConstants = 256;
  static constexpr i32 kMaxIntConstants = 32;
  static constexpr i32 kMaxBoolConstants = 32;
  static constexpr u32 kNumResourceSlots = 178;
  static constexpr u32 kRegisterFileLimit = 128;
  static constexpr u32 kFirstVertexInputRegister = 1;
  static constexpr i32 kUnrollInstBudget = 2048;
  // The program's own constant buffers lie below it.
  static constexpr u32 kConstBufferLimit = 4096;

  // The hardware register of a thread id or group id.
  static i32 GetSpecialRegNumber(RegType type);
  // The register of one component of a thread id or group id: the hardware loads x, y and z only.
  static std::optional<i32> GetSpecialRegNumber(RegType type, u32 channel);
  static bool IsSrcLegal(const SCInst* inst, u32 k, const SCInst* def, bool abs, bool neg);
  // Empty if there is no position, or one without a value. The other positions get the common value, or 0.
  static std::optional<FloatLiteralClass> ClassifyFloatLiteral(ConstantVector& values, ChannelSet positions);
  // A measure of the block's size, in vector instructions.
  static u32 GetBlockCost(const SCBlock* block);
};

}  // namespace qor::sc
