// What a draw or a dispatch of the library sets up before its packets are written: the shadow of the context registers
// that a draw programs, the constants that the shaders read, and the descriptors of sources and destinations.
#pragma once

#include <array>

#include "driver/blit/core/blit_types.h"
#include "driver/pm4/registers.h"

namespace qor {

using BlitVector = std::array<u32, 4>;

// A stage's constants, as vectors of four words.
struct BlitConstantBlock {
  static constexpr u32 kVectors = 64;

  std::array<BlitVector, kVectors> vectors{};
  u32 count = 0;  // one past the highest vector written

  void Set(u32 vector, const BlitVector& words);
  void SetFloats(u32 vector, const std::array<float, 4>& values);
  std::span<const u32> Words() const { return {vectors[0].data(), count * 4}; }
};

// A descriptor of eight words (four for a buffer), and the allocations it reads.
struct BlitDescriptor {
  static constexpr u32 kBufferMarker = 0x10000000;  // word 3 of an image descriptor is at least this

  std::array<u32, 8> words{};
  GpuAllocation* allocation = nullptr;
  GpuAllocation* metadata = nullptr;

  bool IsBuffer() const { return words[3] < kBufferMarker; }
};

struct BlitDescriptorTable {
  static constexpr u32 kSlots = 4;

  std::array<BlitDescriptor, kSlots> slots{};
  u32 count = 0;
};

struct BlitSamplerTable {
  static constexpr u32 kSlots = 8;
  static constexpr u32 kDefaultCount = 5;

  std::array<std::array<u32, 4>, kSlots> samplers{};
  u32 count = 0;
};

// The context registers that a draw pass programs, in the order that WriteStateImage writes them.
struct BlitStateImage {
  static constexpr u32 kNoClipping = 0xFFFF;
  static constexpr u32 kWholeScreen = 0x40004000;  // bottom-right 16384 x 16384

  u32 renderControl = 0;
  u32 renderOverride = 0;
  u32 renderOverride2 = 0;
  u32 stencilClear = 0;
  u32 depthClear = 0;
  u32 scissorTopLeft = 0;
  u32 scissorBottomRight = kWholeScreen;
  u32 clipRule = kNoClipping;
  u32 targetMask = 0;
  u32 shaderMask = 0;
  std::array<u32, 4> blendColor{};
  u32 extraColorControl = 0;
  u32 stencilControl = 0;
  u32 stencilRefMask = 0;
  u32 exportFormat = 0;  // written with the colour targets
  std::array<u32, 8> blendControl{};
  u32 depthControl = 0;
  u32 aaControl = 0;
  u32 colorControl = 0;
  u32 modeControl0 = 0;
  u32 modeControl1 = 0;
  u32 compareState0 = 0;
  u32 compareState1 = 0;
  u32 aaConfig = 0;
};

enum class BlitConstantStage : u32 { Vertex, Pixel, Compute };

struct BlitDrawState {
  BlitStateImage image;
  std::array<BlitConstantBlock, 3> constants;
  BlitDescriptorTable pixelSources, computeSources, storage;
  BlitSamplerTable pixelSamplers, computeSamplers;

  BlitConstantBlock& Constants(BlitConstantStage stage) { return constants[ToUnderlying(stage)]; }
  // Of every pass: no constants, no descriptors, and samplers that clamp.
  void ResetStages();
};

}  // namespace qor
