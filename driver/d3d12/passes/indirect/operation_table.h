// What the program that generates commands does for each of them: which arguments go into which packets and tables.
#pragma once

#include "driver/d3d12/cmdlist/user_data.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"

namespace qor {

class DdiCommandSignature;

// The GPU reads it. Offsets count dwords from the start of the command's arguments, packets or scratch memory.
struct IndirectOperation {
  enum class Kind : u32 {
    VertexBuffer = 1,  // from the arguments to scratch memory
    SetRegisters,      // from the arguments to packets
    Spill,             // from the arguments to scratch memory
    SetTable,          // the address of scratch memory to packets
    Draw,
    DrawWithIndices,  // `count` is the offset of the index-buffer view
    Dispatch,
    SpillTable,  // the address of scratch memory to scratch memory
    DrawIndexed,
  };

  Kind kind;
  u32 source;
  u32 destination;
  u32 count;
  u32 firstRegister;
  std::array<u32, 3> descriptor;  // of a view: what its last three dwords hold besides the address
};
static_assert(sizeof(IndirectOperation) == 32);

// Registers and tables depend on the bound pipeline, so each execution makes its own.
class OperationTable {
 public:
  static constexpr u32 kMaxArguments = kMaxRootParameters + kVertexBufferCount + 2;

  // A command's own copy of a table that it changes.
  struct ScratchTable {
    u32 offset = 0, dwords = 0;
  };

  // `pipeline` is null for dispatches.
  OperationTable(const ChipConfig& chip, const DdiCommandSignature& signature, const HwlZuGfxPso* pipeline);

  u32 Count() const { return count_; }
  pm4::Dwords Words() const {
    return std::span(reinterpret_cast<const u32*>(operations_.data()),
                     count_ * sizeof(IndirectOperation) / sizeof(u32));
  }
  u32 PacketDwords() const { return packetDwords_; }
  u32 ScratchDwords() const { return scratchDwords_; }
  const PerStage<ScratchTable>& SpillTables() const { return spillTables_; }
  const ScratchTable& VertexBuffers() const { return vertexBuffers_; }
  bool ChangesIndices() const { return indexView_.has_value(); }

 private:
  using Kind = IndirectOperation::Kind;

  bool Runs(PipelineStage stage) const;
  u32 RegisterOf(PipelineStage stage, u32 placement) const;
  u32 Reserve(ScratchTable& table, u32 bytes);
  u32 SpillOffsetOf(PipelineStage stage, const Placement& placement);

  void Add(const IndirectOperation& operation) { operations_[count_++] = operation; }
  void AddPackets(IndirectOperation operation, u32 dwords);
  void AddVertexBuffer(u32 slot, u32 source);
  void AddRootArgument(const ddi::IndirectArgumentDesc& argument, PipelineStage stage, u32 source);
  void AddTableAddress(PipelineStage stage, u32 placement, const ScratchTable& table);
  void AddAction(ddi::IndirectArgumentType action, u32 source);

  const ChipConfig& chip_;
  const HwlZuGfxPso* pipeline_;
  const DdiDescriptorLayout& rootSignature_;
  PerStage<ScratchTable> spillTables_{};
  ScratchTable vertexBuffers_;
  u32 vertexBufferCount_ = 0;
  std::optional<u32> indexView_;
  u32 count_ = 0, packetDwords_ = 0, scratchDwords_ = 0;
  std::array<IndirectOperation, (kMaxArguments + 2) * kGraphicsStageCount> operations_;
};

}  // namespace qor
