// Brings root arguments to shaders: in user-data registers, or in tables whose addresses go into those registers.
#pragma once

#include "driver/d3d12/cmdlist/command_streams.h"
#include "driver/d3d12/pipeline/layout/stage_layout.h"
#include "driver/d3d12/resource/descriptors.h"

namespace qor {

class HwlZuGfxPso;

inline constexpr u32 kRootUserDataDwords = kUserDataDwords - kFirstRootUserData;
inline constexpr u32 kVertexBufferCount = 32;
inline constexpr u32 kStreamOutBufferCount = 4;

// A table is kept up to date in constant RAM, or in memory without the constant engine. A draw that follows a change
// gets a copy of its own.
class UserData {
 public:
  static constexpr u32 kVertexBufferTableBytes = kVertexBufferCount * sizeof(BufferDescriptor);
  static constexpr u32 kStreamOutTableBytes = kStreamOutBufferCount * sizeof(BufferDescriptor);
  static constexpr u32 kAllTablesBytes =
      kVertexBufferTableBytes + kStreamOutTableBytes + kPipelineStageCount * kMaxSpillTableBytes;

  explicit UserData(CommandStreams& list) : list_(list) {}

  void Reset() { state_ = {}; }
  void SetLayout(PipelineStage stage, const HwlZuDescriptorLayout* layout);
  // Moves the vertex and domain shaders' user data to the hardware stages that run them in this pipeline.
  void FollowPipeline(const HwlZuGfxPso& pipeline);
  // Takes over what a bundle left.
  void FollowBundle(const UserData& bundle);

  // `placement` is an index into the stage's layout, and the values go `offset` dwords into that argument.
  void Set(PipelineStage stage, u32 placement, pm4::Dwords values, u32 offset = 0);
  void SetDrawOffsets(const HwlZuGfxPso& pipeline, u32 baseVertex, u32 startInstance);
  void WriteVertexBuffers(u32 firstSlot, std::span<const BufferDescriptor> descriptors);
  void WriteStreamOutBuffers(u32 firstBuffer, std::span<const BufferDescriptor> descriptors);

  // These two zero the registers that root arguments can have.
  void ClearGraphics();
  void ClearCompute();
  // For when something else wrote the registers: the first sends the compute values again, the second stops trusting
  // what the graphics stages were sent.
  void RestoreCompute();
  void ForgetGraphics();

  // A commit comes before each draw or dispatch, and BalanceCounters after it.
  void CommitGraphicsTables(const HwlZuGfxPso& pipeline);
  void CommitComputeTables();
  void BalanceCounters();

  // Copies of the tables as they are now, for generated commands to change. AwaitDumps comes before they are read.
  void CopySpillTable(PipelineStage stage, GpuAddress copy, u32 bytes) { CopyTable(SpillTableOf(stage), copy, bytes); }
  void CopyVertexBuffers(GpuAddress copy, u32 bytes) { CopyTable(Table::VertexBuffers, copy, bytes); }
  void AwaitDumps();

  // The registers of the base vertex and the start instance, which an indirect draw is about to write.
  std::pair<pm4::ShReg, pm4::ShReg> SurrenderDrawOffsets(const HwlZuGfxPso& pipeline);
  pm4::HwStage VertexStage() const { return state_.vertexStage.value_or(pm4::HwStage::Vertex); }
  std::optional<pm4::HwStage> DomainStage() const { return state_.domainStage; }

 private:
  // The first six are the spill tables, in the order of PipelineStage.
  enum class Table : u32 { VertexBuffers = kPipelineStageCount, StreamOut };

  // What a stage's registers were last sent.
  struct Shadow {
    std::array<u32, kUserDataDwords> values{};
    u32 known = 0;  // a bit for each
  };

  struct State {
    PerStage<const HwlZuDescriptorLayout*> layouts{};
    PerStage<Shadow> shadows{};
    std::optional<pm4::HwStage> vertexStage;  // none before the first graphics pipeline
    std::optional<pm4::HwStage> domainStage;
    bool domainIsParked = false;
    u32 dirtyTables = 0;
    u32 vertexTableBytes = 0;     // of the copy that the vertex shader has
    u32 counterDepth = 0;         // increments of the constant engine that the draw engine has not answered
    GpuAddress computeTable = 0;  // of a compute list
  };

  static constexpr Table SpillTableOf(PipelineStage stage) { return Table(stage); }
  static constexpr u32 BitOf(Table table) { return 1u << ToUnderlying(table); }
  static u32 OffsetOf(Table table);

  const HwlZuDescriptorLayout& LayoutOf(PipelineStage stage, const HwlZuGfxPso& pipeline) const;
  void SetRegisters(PipelineStage stage, u32 slot, pm4::Dwords values);
  void SetAddress(PipelineStage stage, const Placement& placement, GpuAddress address);
  void Move(std::optional<pm4::HwStage> from, std::optional<pm4::HwStage> to);
  GpuAddress MemoryOf(Table table);
  void WriteTable(Table table, u32 byteOffset, pm4::Dwords values);
  void CopyTable(Table table, GpuAddress copy, u32 bytes);
  GpuAddress DumpTable(Table table, u32 bytes);
  void DumpSpillTable(PipelineStage stage);

  CommandStreams& list_;
  State state_;
};

}  // namespace qor
