// Where one shader stage finds each root argument: in its user-data registers, or in a spill table in memory.
#pragma once

#include <optional>
#include <span>

#include "compiler/api/chip_info.h"
#include "driver/d3d12/pipeline/stage.h"
#include "driver/services/containers/vector.h"
#include "interface/d3d12/root_signature.h"
#include "interface/result.h"
#include "interface/status.h"

namespace qor {

class ElfBlobReader;
class ElfBlobWriter;

inline constexpr u32 kUserDataDwords = 16;
// The two pointers in front of it are the driver's: to the ring table, and to the pipeline's descriptor block.
inline constexpr u32 kDescriptorBlockUserData = 2;
inline constexpr u32 kFirstRootUserData = 4;
inline constexpr u32 kMaxSpillTableBytes = 1024;

// The compiler is told of each range of descriptors, or of every single descriptor.
enum class LayoutMode { Ranges, Expanded };

enum class LayoutEntryKind : u32 {
  Unknown = 0,
  Srv = 1,
  Cbv = 2,
  Sampler = 3,
  Uav = 4,
  StreamOutTable = 9,
  VertexBufferTable = 10,
  BaseVertex = 11,
  StartInstance = 12,
  Constants = 13,
  VertexBuffers = 14,
  Table = 15,
};

// Both offsets count dwords.
struct Placement {
  static constexpr u32 kNotPlaced = 0xEEEEEEEE;
  static constexpr u32 kNotSpilled = ~0u;

  bool IsPlaced() const { return userDataOffset != kNotPlaced; }
  bool IsSpilled() const { return spillOffset != kNotSpilled; }
  bool operator==(const Placement&) const = default;

  u32 userDataOffset = kNotPlaced;
  u32 spillOffset = kNotSpilled;
  LayoutEntryKind kind = LayoutEntryKind::Unknown;
};

// The placements below the first of these belong to the root parameters that the stage sees, in order.
enum PlacementIndex : u32 {
  kVertexBufferTablePlacement = 128,
  kBaseVertexPlacement,
  kStartInstancePlacement,
  kStreamOutTablePlacement,
  kSpillTablePlacement,
  kPlacementCount,
};

bool IsVisible(ddi::ShaderVisibility visibility, PipelineStage stage);
// Under the range layout a table that holds a range without an end takes, beside its address, the bound that keeps
// the shader's indices inside the heap that the list bound.
bool TakesTableBound(const ddi::RootParameter& parameter, LayoutMode mode);
// The dwords of a root parameter's argument.
u32 ArgumentDwords(const ddi::RootParameter& parameter, LayoutMode mode);

class HwlZuDescriptorLayout {
 public:
  // The description has passed BuildIlcRootSignature.
  Status Build(const ddi::RootSignatureDesc& desc, PipelineStage stage, LayoutMode mode);

  const Placement& PlacementOf(u32 index) const { return record_.placements[index]; }
  u32 SpillTableBytes() const { return record_.spillTableBytes; }
  LayoutMode Mode() const { return mode_; }
  // Whether an argument of this size lies inside the registers or the spill table.
  bool Fits(u32 index, u32 dwords) const;

  // Tells the compiler. `chip` points into this object afterwards.
  void Describe(sc::SCChipInfo& chip) const;

  Status Save(ElfBlobWriter& blob) const;
  Status Load(const ElfBlobReader& blob, PipelineStage stage, LayoutMode mode);

  // The same stage, form, record and elements, as a layout loaded from a blob is of the one that was saved.
  bool operator==(const HwlZuDescriptorLayout& other) const;

 private:
  class Builder;

  // Saved as it is in pipeline blobs.
  struct Record {
    u32 elementCount = 0;
    u32 tableElementCount = 0;
    u32 copyShaderElementCount = 0;
    u32 spillTableBytes = 0;
    std::array<Placement, kPlacementCount> placements;
  };
  static_assert(sizeof(Record) == 1612);

  PipelineStage stage_{};
  LayoutMode mode_{};
  Record record_;
  Vector<sc::SCUserRegEntry> elements_;  // those in the registers, then those in tables
};

}  // namespace qor
