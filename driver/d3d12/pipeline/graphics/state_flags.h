// What command lists and blobs need to know of a graphics pipeline's stages, in one word.
#pragma once

#include "common/bits.h"
#include "driver/d3d12/pipeline/stage.h"
#include "driver/pm4/registers.h"

namespace qor {

// Bits 0 to 4 hold one number, bits 5 to 24 hold four groups of stage bits, and the single flags
// follow from bit 25. Nothing checks for overlap, so a new flag must take a free bit. Equality
// compares the whole word.
class GfxStateFlags {
 public:
  // Each of these is five bits, one for each stage.
  enum class OfStage : u32 { Present = 5, UsesSampleInfo = 10, UsesSamplePosition = 15, UsesPrimitiveId = 20 };

  static constexpr BitField kHighestVertexBufferSlot{0, 5};
  static constexpr BitField kHasSamplePositionTable{25};
  static constexpr BitField kStripCut{26};
  static constexpr BitField kRangeLayout{27};
  static constexpr BitField kVertexWritesViewportIndex{28};

  bool operator==(const GfxStateFlags&) const = default;

  u32 Get(BitField field) const { return field.Get(bits_); }
  void Set(BitField field, u32 value) { field.Set(bits_, value); }
  bool Has(PipelineStage stage, OfStage flag = OfStage::Present) const { return Get(FieldOf(stage, flag)); }
  void Set(PipelineStage stage, OfStage flag, bool value) { Set(FieldOf(stage, flag), value); }
  // Reads a group's five bits as one number; for UsesSampleInfo those are bits 10 to 14.
  bool AnyStage(OfStage flag) const { return Get({ToUnderlying(flag), kGraphicsStageCount}) != 0; }

  // A vertex shader runs as Local before tessellation, as Export before a geometry shader and as
  // Vertex when neither follows. The answer depends on the Present bits of other stages, so those
  // must be set first.
  pm4::HwStage HwStageOf(PipelineStage stage) const {
    using enum pm4::HwStage;
    const pm4::HwStage beforeGeometry = Has(PipelineStage::Geometry) ? Export : Vertex;
    switch (stage) {
      case PipelineStage::Vertex: return Has(PipelineStage::Domain) ? Local : beforeGeometry;
      case PipelineStage::Domain: return beforeGeometry;
      case PipelineStage::Hull: return Hull;
      case PipelineStage::Geometry: return Geometry;
      default: return Pixel;
    }
  }

  // The stage whose outputs are rasterised and streamed out.
  PipelineStage LastVertexStage() const {
    if (Has(PipelineStage::Geometry)) return PipelineStage::Geometry;
    return Has(PipelineStage::Domain) ? PipelineStage::Domain : PipelineStage::Vertex;
  }

 private:
  static constexpr BitField FieldOf(PipelineStage stage, OfStage flag) {
    // Indexed as vertex, pixel, geometry, domain, hull, and turned into pipeline order: Present
    // for a geometry shader is bit 5 + 3 = 8.
    constexpr PerGraphicsStage<u32> kPositionInPipeline{{0, 4, 3, 2, 1}};
    return {ToUnderlying(flag) + kPositionInPipeline[stage]};
  }

  u32 bits_ = 0;
};

}  // namespace qor
