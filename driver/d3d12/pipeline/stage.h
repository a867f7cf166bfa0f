// Shader stages, as shader objects, root signatures and pipeline blobs number them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <span>

#include "common/types.h"

namespace qor {

enum class PipelineStage : u32 { Vertex, Pixel, Geometry, Domain, Hull, Compute };

inline constexpr u32 kGraphicsStageCount = 5;
inline constexpr u32 kPipelineStageCount = 6;
inline constexpr PipelineStage kPipelineStages[] = {PipelineStage::Vertex,   PipelineStage::Pixel,
                                                    PipelineStage::Geometry, PipelineStage::Domain,
                                                    PipelineStage::Hull,     PipelineStage::Compute};

inline constexpr std::span kGraphicsStages = std::span(kPipelineStages).first<kGraphicsStageCount>();

// Whose shaders a pipeline runs. Register limits that a developer sets bind only the application's: the driver's own
// passes, which copy and clear for the application, keep all the hardware has.
enum class ShaderOwner : u8 { Application, Driver };

template <typename T, u32 Count = kPipelineStageCount>
struct PerStage : std::array<T, Count> {
  constexpr T& operator[](PipelineStage stage) { return this->data()[ToUnderlying(stage)]; }
  constexpr const T& operator[](PipelineStage stage) const { return this->data()[ToUnderlying(stage)]; }
};

template <typename T>
using PerGraphicsStage = PerStage<T, kGraphicsStageCount>;

// What a pipeline needs of its queue's shader rings. A list keeps the largest of each over the pipelines that it binds.
struct RingRequirements {
  u32 computeScratchDwords = 0;
  u32 graphicsScratchDwords = 0;
  u32 exportVertexSize = 0;
  u32 geometryOutputSize = 0;
  u32 tessellationFactorSize = 0;
  u32 tessellationBufferCount = 0;
  u32 unusedRing = 0;
  u32 samplePositionBytes = 0;
  std::array<u32, 4> geometryStreamSizes{};

  bool operator==(const RingRequirements&) const = default;

  void Merge(const RingRequirements& other) {
    using Words = std::array<u32, sizeof(RingRequirements) / sizeof(u32)>;
    Words words = std::bit_cast<Words>(*this);
    for (size_t i = 0; u32 word : std::bit_cast<Words>(other)) words[i] = std::max(words[i], word), ++i;
    *this = std::bit_cast<RingRequirements>(words);
  }
};
static_assert(sizeof(RingRequirements) == 48);

}  // namespace qor
