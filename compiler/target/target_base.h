// What the translation and the shader unit ask of a target, whichever family of chips it serves.
#pragma once

#include <optional>
#include <span>

#include "compiler/ir/channels.h"
#include "compiler/ir/opcodes.h"
#include "compiler/ir/reg_types.h"

namespace qor::sc {

class SCIlSymbol;
class SCInst;
class SCShaderUnit;

// Where the hardware delivers a value: a HardwareInput register and its channels.
struct InputLocation {
  i32 reg;
  Swizzle swizzle;
};

class SCTargetBase {
 public:
  SCTargetBase() = default;
  SCTargetBase(const SCTargetBase&) = delete;
  SCTargetBase& operator=(const SCTargetBase&) = delete;

  // ---- The stage
  virtual bool RunsAsHardwareVertexStage() const = 0;
  // The opcode of the write that defines an output symbol.
  virtual IrOp GetOutputDefOpcode() const = 0;
  virtual u32 GetLdsLimitDwords() const = 0;

  // ---- Registers and constant buffers
  // A register for a literal of the compiler's own. The second fails the compile when none is left.
  virtual std::optional<i32> TryAllocateConstRegister() = 0;
  virtual i32 AllocateConstRegister() = 0;
  virtual u32 GetFloatConstBuffer() const = 0;
  virtual u32 GetGroupCountConstBuffer() const = 0;
  virtual InputLocation LocateSystemValue(RegType type, i32 number) = 0;

  // ---- Declarations and outputs
  // Records the write of a colour target or parameter.
  virtual void SetParamInst(SCInst* write) = 0;
  // The colour writes recorded so far, by target.
  virtual std::span<SCInst* const> ColorWrites() const = 0;
  // Interpolates the whole of a pixel input in the entry block. The symbol that then holds it is returned.
  virtual SCIlSymbol* MapDeclaration(SCInst* declaration) = 0;
  // Gives a hardware vertex stage that writes no position (0, 0, 0, 1).
  virtual void CompletePositionOutput() = 0;

  // ---- After the middle passes
  virtual void AssignDeclarationRegisters() = 0;
  virtual void AssignEntryCopyRegisters(SCShaderUnit& unit) const = 0;
  virtual void ScanExitExports(SCShaderUnit& unit) = 0;

 protected:
  ~SCTargetBase() = default;
  // The position (0, 0, 0, 1) for a hardware vertex stage that writes none.
  void CompleteDefaultPosition(SCShaderUnit& unit) const;
};

}  // namespace qor::sc
