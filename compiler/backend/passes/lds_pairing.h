// Pairs of LDS accesses that become one access with two addresses.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/machine/ir/opcodes.h"
#include "compiler/machine/ir/value_key.h"

namespace qor::sc {

class SCCompiler;
class SCMachineInst;
class SCMachineInstDs;

// Whether two byte offsets fit the two 8-bit offset fields of a pair form whose unit is 2^scaleLog2 bytes.
bool DsOffsetsFit(u32 a, u32 b, u32 scaleLog2);

// The pair form of a single access (ds_read_b32 -> ds_read2_b32), and its form whose offsets count 64 elements;
// ScOpUnknown when there is none.
MachineOp GetDsPairOpcode(MachineOp single);
MachineOp GetDsStride64Opcode(MachineOp pair);

// An address that the program computes as `base` + `offset`.
struct SCDsAlias {
  u32 offset = 0;
  SCDsAddressKey alias;
};

// Two ds_read_b32 (or ds_write_b32, or their b64 forms) of one block, whose addresses are the same base plus constants
// that the pair form can encode and which see the same memory state, become one ds_read2 or ds_write2 (or their
// stride-64 forms). Runs on virtual registers before operand legalization.
class SCDsPairOpt {
 public:
  explicit SCDsPairOpt(SCCompiler& compiler);

  // True when a pair was merged.
  bool Run();

  // The register (or constant 0) an access's address is computed from by additions of constants, and their sum.
  static SCDsAddressKey ResolveAddress(const SCMachineInst& access, u32* offset = nullptr);

  // Whether some access may pair; the records of the instructions before the first such are cleared.
  bool HasCandidate() const;
  // Every address that the program computes from a base, with its offset, and the bases that may carry offsets.
  void Prepare();
  bool IsBaseAcceptable(const SCDsAddressKey& key, MachineOp opcode, bool gds) const;
  std::span<const SCDsAlias> AliasesOf(const SCDsAddressKey& base) const { return aliases_.Find(base); }

 private:
  struct Placement;

  void RecordAlias(const SCDsAddressKey& base, u32 offset, const SCDsAddressKey& alias);
  bool CanPair(const SCMachineInstDs& first, const SCMachineInstDs& second) const;
  void MergePair(SCMachineInstDs& first, SCMachineInstDs& second);
  Placement ChooseAddress(const SCMachineInstDs& first, const SCMachineInstDs& second, SCMachineInstDs& kept);
  bool IsAvailableAt(const SCDsAddressKey& key, const SCMachineInst& inst) const;
  void MergeLoads(SCMachineInstDs& kept, SCMachineInstDs& removed);
  void MergeStores(SCMachineInstDs& kept, SCMachineInstDs& removed);
  void CountTokenReads(const SCMachineInst& inst);

  SCCompiler& compiler_;
  SCHashSet<SCDsAddressKey> safeBases_;
  SCHashMultimap<SCDsAddressKey, SCDsAlias> aliases_;
  SCHashMultimap<SCDsAddressKey, SCMachineInstDs*> candidates_;  // Of the block, by base, in program order.
  SCHashMap<const SCMachineOperand*, u32> tokenReads_;           // Of the block so far.
};

// Runs the pairing, and dead-code elimination after it when it paired something.
void PairLdsAccesses(SCCompiler& compiler);

}  // namespace qor::sc
