// The one image that holds every descriptor which shaders reach through the device's bindings. It lives on the CPU
// and, where the constant engine is used, in the GPU's constant RAM as well.
#pragma once

#include <array>
#include <span>

#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/stream_desc.h"
#include "driver/services/containers/vector.h"
#include "driver/shader/stage_code.h"

namespace qor {

class HwlDevice;

enum class TableType : u32 {
  // Each stage has its own.
  ConstantBuffers,
  Views,
  Samplers,
  VertexBuffers,  // the vertex stage only
  FragmentMasks,  // of the views of multisampled textures; the pixel and the compute stage only

  // The device has one of each.
  Rings = 8,
  StreamOutBuffers,
  GraphicsUavs,
  ComputeUavs,
};

struct TableKind {
  static constexpr TableKind Of(StageCode stage, TableType type) { return {type, stage}; }

  TableType type{};
  StageCode stage{};  // of the types that have one
};

inline constexpr TableKind kRingTable{TableType::Rings};
inline constexpr TableKind kStreamOutTable{TableType::StreamOutBuffers};
inline constexpr TableKind kVertexBufferTable{TableType::VertexBuffers, StageCode::Vertex};

class HwlResourceTable {
 public:
  static constexpr u32 kConstantBufferSlots = 20;
  static constexpr u32 kVertexBufferSlots = 32;
  static constexpr u32 kStreamOutSlots = 4;

  explicit HwlResourceTable(HwlDevice& device) : device_(device) {}

  HResult Init();

  // In bytes.
  u32 EntrySize(TableKind kind) const;
  u32 EntryCount(TableKind kind) const;

  // `entries` holds whole entries, for `slot` and those after it.
  void WriteEntries(TableKind kind, u32 slot, std::span<const u32> entries);
  // Has the entries, as they are now, copied to where shaders can read them. False when that cannot be mapped.
  [[nodiscard]] bool ReadEntries(TableKind kind, u32 slot, u32 count, GpuAllocation& destination, u32 offset);

  // What the device's entry query names: a table by its query type, and a slot.
  enum class QueryTable : u32 { FragmentMasks, Samplers, ConstantBuffers, OutputUavs, Rings };
  struct EntryQuery {
    StageCode stage;
    QueryTable table;
    u32 slot;
  };
  static constexpr u32 kMaxQueriedDwords = 63;
  // Into `out`: the entry's size in dwords, then the entry. InvalidArg for a table or slot that does not exist, and
  // the answer kEntryTooLarge, with only the size, when the entry is larger than a query can carry.
  HResult ReadEntry(const EntryQuery& query, std::span<u32, kMaxQueriedDwords + 1> out) const;

  // The constant RAM does not outlast a command buffer, so each buffer loads it first and saves it last.
  StreamRoom LoadRoom() const;
  void LoadAll();
  void DumpAll();

 private:
  static constexpr u32 kTypeCount = ToUnderlying(TableType::ComputeUavs) + 1;

  // Answers the size of the image.
  u32 ComputeLayout();
  u32 OffsetOf(TableKind kind, u32 slot) const;
  SubStream LoadingSubStream() const;

  HwlDevice& device_;
  std::array<std::array<u32, kTypeCount>, kStageCodeCount> offsets_{};
  Vector<u32> image_;
  AllocationPtr savedRam_;  // null without the constant engine
  u32 ramDwords_ = 0;
};

}  // namespace qor
