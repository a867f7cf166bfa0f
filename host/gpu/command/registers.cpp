// Register storage and power-on values.
#include "host/gpu/command/registers.h"

#include <algorithm>

#include "host/gpu/machine.h"

namespace qor::gpu {

Registers::Registers() {
  constexpr u32 kUserDataRegisters = 16, kProgramRegisters = 4;
  // The user data of the four graphics stages follows their program registers. The rest of the
  // shader space stays zero.
  for (u32 first : {u32(ShReg::PixelProgram) + kProgramRegisters, u32(ShReg::VertexProgram) + kProgramRegisters,
                    u32(ShReg::HullProgram) + kProgramRegisters, u32(ShReg::LocalProgram) + kProgramRegisters,
                    u32(ShReg::ComputeUserData)}) {
    std::fill_n(&shader[first], kUserDataRegisters, kJunk);
  }
  ResetContext();
}

void Registers::ResetContext() {
  constexpr u32 kFarthestCorner = 0x40004000;
  // Zeroing comes first, as it would wipe the values set below. Shader and other registers are
  // untouched.
  context = {};
  for (ContextReg scissor : {ContextReg::ScreenScissor, ContextReg::WindowScissor, ContextReg::TargetScissor}) {
    context[u32(scissor) + 1] = kFarthestCorner;
  }
  context[u32(ContextReg::SampleMask)] = ~0u;
}

u32& Registers::At(u32 address) {
  if (address - kShaderSpace < kSpaceSize) return shader[address - kShaderSpace];
  if (address - kContextSpace < kSpaceSize) return context[address - kContextSpace];
  // The first use of an address here inserts a zero, so the reference can be written through.
  return others[address];
}

u32 Registers::operator()(ConfigReg reg, bool oldSet) const {
  // Looks up without inserting; a register never written reads as zero.
  const auto found = others.find(reg.Number(oldSet));
  return found == others.end() ? 0 : found->second;
}

}  // namespace qor::gpu
