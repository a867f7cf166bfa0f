// Small steps on machine sources, which the selection routines share.
#pragma once

#include <optional>

#include "compiler/select/operands.h"

namespace qor::sc {

// The 32-bit value of an immediate, be it reached through moves.
std::optional<u32> FindConstant(const MachineSrc& src);
// Whether a short search shows that the source is computed from scalars and constants alone.
bool IsKnownUniform(const MachineSrc& src);
// The first active lane's value, if the source is a VGPR.
MachineSrc MakeUniform(MachineBuilder& b, MachineSrc src);
// Puts the sources from `first` on.
void SetSrcs(SCMachineInst* mi, MachineBuilder::Srcs srcs, u32 first = 0);
// The lane's number in its wave.
SCMachineInst* EmitLaneIndex(MachineBuilder& b);
// A copy into a new M0 register.
SCMachineInst* EmitM0Copy(MachineBuilder b, MachineSrc value);
// For a result that is the same value in all written channels, or in both pairs of them.
void FitDstToOpcode(SCMachineInst* mi);
// Makes the result of `mi` that of one channel of `inst`.
void RecordChannel(SCSelector& s, const SCInst* inst, u32 channel, const SCMachineInst* mi);

// Values on their way into consecutive registers: the address or the data of a memory instruction.
class RegisterTuple {
 public:
  explicit RegisterTuple(SCSelector& s) : s_(s) {}

  // Modifiers are applied, and part of a register is widened.
  void Add(MachineSrc value);
  void AddChannels(const SCInst* inst, u32 k, ChannelSet positions);

  u32 size() const { return size_; }
  const MachineSrc& operator[](u32 index) const { return parts_[index]; }

  // Appends a merge, unless the values lie in order already.
  MachineSrc Join() const;
  // A merge that is scalar unless some value is in a VGPR.
  SCMachineInst* JoinAsScalars() const;

 private:
  static constexpr u32 kCapacity = 16;

  SCMachineInst* EmitMerge(MachineReg dst) const;

  SCSelector& s_;
  std::array<MachineSrc, kCapacity> parts_;
  u32 size_ = 0;
};

// These positions of source k, in consecutive registers.
MachineSrc ReadChannels(SCSelector& s, const SCInst* inst, u32 k, ChannelSet positions);

}  // namespace qor::sc
