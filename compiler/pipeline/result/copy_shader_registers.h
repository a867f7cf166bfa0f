// The scalar registers of a copy shader: its user data, what the hardware loads behind that, and its own.
#pragma once

#include "compiler/api/shader_result.h"
#include "compiler/core/bit_vector.h"
#include "compiler/machine/isa/encoder.h"

namespace qor::sc {

class SCCopyShaderRegisters {
 public:
  // Enters the user-data layout in `program`.
  SCCopyShaderRegisters(SCIsaEncoder& encoder, SCProgramResult& program);

  // The first register of a value that the client passes. Under a layout by ranges that may be no register, and then
  // LoadAddress must fetch it.
  std::optional<u32> ClaimUserData(SCUserDataType type, u32 count);

  // Follows the last claim. Registers taken next are those that the hardware loads behind the user data.
  void EndUserData();

  // Fails the compile if none are left.
  u32 Take(u32 count = 1);
  void Release(u32 reg) { used_.Clear(reg); }

  // Emits what brings the address of a table into an aligned pair, which it gives.
  u32 LoadAddress(SCUserDataType type);

  u32 UserDataCount() const { return userDataCount_; }
  u32 Count() const { return count_; }

 private:
  std::span<const SCUserRegEntry> RegisterEntries() const {
    return {program_.registerEntries, program_.registerEntryCount};
  }
  u32 AlignedAddress(const SCUserRegEntry& entry);
  [[noreturn]] void FailLayout() const;

  SCCompiler& compiler_;
  SCIsaEncoder& encoder_;
  SCProgramResult& program_;
  SCBitVector used_;
  u32 count_ = 0;
  u32 userDataCount_ = 0;
};

}  // namespace qor::sc
