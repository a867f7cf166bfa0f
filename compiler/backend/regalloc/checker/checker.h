// Proves an allocation right: on every path, each source finds in its register the value that it named beforehand.
#pragma once

#include <string>

#include "compiler/backend/regalloc/late_pass.h"

namespace qor::sc {

// The program as it was before allocation, in terms of the dwords that it computes. A copy computes nothing: its
// result is the value of its source.
class SCValueSnapshot {
 public:
  using ValueId = u32;
  using Dwords = std::span<ValueId>;

  // What is undefined, or comes from a register that is not allocated.
  static constexpr ValueId kAnyValue = 0;

  struct Value {
    const SCMachineInst* def = nullptr;  // Null for a constant.
    const SCMachineBlock* block = nullptr;
    u32 dword = 0;                // Within its operand; for a constant, its bits.
    std::optional<u32> inputReg;  // The register that the hardware loads it into.
  };

  struct Inst {
    std::span<Dwords> dsts;
    std::span<Dwords> srcs;
    bool isCopy;
  };

  explicit SCValueSnapshot(const SCLatePass& pass);

  const Value& operator[](ValueId id) const { return values_[id]; }

  // Null for an instruction that the allocator added.
  const Inst* Find(const SCMachineInst* inst) const {
    return inst->Id() < insts_.size() ? insts_[inst->Id()] : nullptr;
  }

 private:
  void AddDestinations(const SCMachineInst* inst, Inst& record);
  void AddSources(const SCMachineInst* inst, Inst& record);
  ValueId AddValue(const Value& value);

  SCArena& arena_;
  SCArenaVector<Value> values_;
  SCArenaVector<Inst*> insts_;  // By id.
  SCHashMap<u32, ValueId> constants_;
};

class SCAllocationChecker {
 public:
  // Before the allocator changes any operand.
  explicit SCAllocationChecker(const SCLatePass& pass) : pass_(pass), snapshot_(pass) {}

  // After the copies are expanded. Empty if all is well.
  std::string FindFault() const;

 private:
  const SCLatePass& pass_;
  SCValueSnapshot snapshot_;
};

}  // namespace qor::sc
