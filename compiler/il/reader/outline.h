// Where the instructions of a QORIL program start, and how its constructs nest.
#pragma once

#include "common/il/instruction.h"
#include "compiler/core/arena_hash_table.h"
#include "compiler/core/arena_vector.h"
#include "compiler/core/hash_table.h"

namespace qor::sc {

// Instructions are named by their index. Making the outline checks all that the reader then relies on: that each
// instruction is whole, that the constructs are balanced, that no label is defined twice and that the program ends.
class SCIlOutline {
 public:
  SCIlOutline(SCCompiler& compiler, std::span<const u32> program);

  il::Opcode OpcodeAt(u32 index) const { return entries_[index].opcode; }
  u32 TokenOffsetOf(u32 index) const { return entries_[index].offset; }
  il::Instruction InstructionAt(u32 index) const;

  // The instruction that ends what this one begins: for an if its else or end, for a switch or one of its labels the
  // next label or the end, for a label the end of the function.
  u32 EndOf(u32 index) const { return entries_[index].end; }
  u32 EndOfMain() const { return endOfMain_; }

  // The Label instructions, in their order.
  std::span<const u32> Functions() const { return functions_; }
  const u32* FindFunction(u32 label) const { return functionsByLabel_.Find(label); }

 private:
  struct Entry {
    u32 offset;
    u32 end;
    il::Opcode opcode;
  };

  void Nest(const il::Instruction& inst);
  void BeginFunction(u32 label);
  void EndFunction();
  void Open() { open_.push_back(entries_.size() - 1); }
  void Close(std::initializer_list<il::Opcode> openers);
  void AddSwitchLabel(const il::Instruction& inst);
  void Require(bool holds, const char* fault) const;

  SCCompiler& compiler_;
  std::span<const u32> program_;
  SCArenaVector<Entry> entries_;
  SCArenaVector<u32> functions_;
  SCHashMap<u32, u32> functionsByLabel_;
  u32 endOfMain_ = UINT32_MAX;

  SCArenaVector<u32> open_;
  SCArenaVector<u32> openSwitches_;  // Their indices.
  // Each value may label one case of a switch, and one label may be the default: keyed by the switch's index, the
  // value, and whether it is the default.
  SCArenaHashTable switchLabels_;
};

}  // namespace qor::sc
