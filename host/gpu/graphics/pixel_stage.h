// The pixel shader and the output merger of one draw.
#pragma once

#include "host/gpu/graphics/color_target.h"
#include "host/gpu/graphics/depth_target.h"
#include "host/gpu/graphics/rasterizer.h"
#include "host/gpu/graphics/vertex_stage.h"

namespace qor::gpu {

class PixelStage {
 public:
  PixelStage(Machine& machine, const Registers& registers, Counters& counters);

  void Shade(const Primitive& primitive, const ScreenPrimitive& shape);
  // After the draw's last primitive.
  void Finish() { depth_.Finish(); }

 private:
  // The pixels of one wave. They all belong to one primitive.
  struct Batch {
    const ScreenPrimitive& shape;
    u32 slice;
    u32 viewport;
    double depthBias;
    std::optional<u32> sample;  // Set when the shader runs once for each sample.
    std::span<Quad> quads;

    ElementCoord Pixel(u32 lane, u32 sample = 0) const;
    u16& Coverage(u32 lane) const { return quads[lane / kQuadPixels].coverage[lane % kQuadPixels]; }
    u64 LiveLanes() const;
  };
  struct Outputs;

  void LoadAttributes(const Primitive& primitive);
  double DepthBias(const Primitive& primitive, const ScreenPrimitive& shape) const;
  void RunBatch(const Batch& batch);
  void LoadInputs(Wave& wave, const Batch& batch) const;
  std::array<u32, 3> Input(u32 input, const Batch& batch, u32 lane) const;
  Outputs CollectOutputs(const Wave& wave) const;
  void TestDepth(const Batch& batch, u32 lane, std::optional<float> depth, std::optional<u8> stencilReference);
  void Merge(const Batch& batch, u32 lane, const Outputs& outputs);

  const Registers& registers_;
  Counters& counters_;
  Stage stage_;
  Program program_;
  std::vector<Attribute> attributes_;
  std::array<std::optional<ColorTarget>, kColorTargets> colors_;
  DepthTarget depth_;
};

}  // namespace qor::gpu
