// The registers that the software GPU acts on, and the state of one context. Others can be written and do nothing.
// The map is written apart from the driver's, as hardware is: a wrong address on either side then fails a job
// rather than agreeing with itself.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "common/bits.h"
#include "common/types.h"

namespace qor::gpu {

// The dword addresses at which the register spaces start.
inline constexpr u32 kConfigSpace = 0x2000, kShaderSpace = 0x2C00, kContextSpace = 0xA000, kUserConfigSpace = 0xC000;
inline constexpr u32 kSpaceSize = 0x400;

// Of two registers that differ between generations, `Old` is that of generation 13.
enum class ConfigReg : u32 {
  OldStreamOutControl = 0x213F,
  OldExportRingSize = 0x2232,  // in 256 bytes, as the next
  OldGeometryRingSize = 0x2233,
  OldPrimitiveType = 0x2256,
  OldComputeBorderColors = 0x2543,
  OldFactorRingSize = 0x2262,
  OldHullBuffers = 0x226C,
  OldFactorRingBase = 0x226E,
  StreamOutControl = 0xC03F,
  ExportRingSize = 0xC240,
  GeometryRingSize = 0xC241,
  PrimitiveType = 0xC242,
  FactorRingSize = 0xC24E,
  HullBuffers = 0xC24F,
  FactorRingBase = 0xC250,
  ComputeBorderColors = 0xC380,
};

enum class ShaderReg : u32 {
  PixelProgram = 0x8,  // Address low and high, the two resource words, then the user data.
  VertexProgram = 0x48,
  HullProgram = 0x108,
  LocalProgram = 0x148,
  GeometryProgram = 0x88,
  ExportProgram = 0xC8,
  ComputeStart = 0x204,
  ComputeGroupSize = 0x207,
  ComputeAddress = 0x20C,
  ComputeResources = 0x212,
  ComputeScratchRing = 0x218,
  ComputeUserData = 0x240,
};

enum class ContextReg : u32 {
  CountControl = 0x1,
  DepthView = 0x2,
  HierDepthBase = 0x5,
  StencilClear = 0xA,
  DepthClear = 0xB,
  ScreenScissor = 0xC,
  DepthTiling = 0xF,
  DepthInfo = 0x10,
  StencilInfo = 0x11,
  DepthBase = 0x14,
  StencilBase = 0x15,
  DepthSize = 0x16,
  BorderColors = 0x20,
  StreamOutBases2 = 0x7E,  // of buffers 2 and 3
  WindowScissor = 0x81,
  TargetMask = 0x8E,
  ShaderMask = 0x8F,
  TargetScissor = 0x90,
  StreamOutBases0 = 0x92,  // of buffers 0 and 1
  ViewportScissors = 0x94,
  ViewportDepthRanges = 0xB4,
  IndexOffset = 0x102,
  RestartIndex = 0x103,
  BlendConstant = 0x105,
  StencilOps = 0x10B,
  StencilReferences = 0x10C,
  Viewports = 0x10F,
  PixelAttributes = 0x191,
  PixelInputsLoaded = 0x1B3,
  PixelInputsPlaced = 0x1B4,
  PixelAttributeCount = 0x1B6,
  PixelInputControl = 0x1B8,
  ScratchRing = 0x1BA,
  DepthExportFormat = 0x1C4,
  ColorExportFormats = 0x1C5,
  BlendControls = 0x1E0,
  DepthControl = 0x200,
  ColorControl = 0x202,
  PixelShaderControl = 0x203,
  ClipControl = 0x204,
  RasterControl = 0x205,
  ViewportControl = 0x206,
  VertexOutputs = 0x207,
  PointSize = 0x280,
  MaxTessellationFactor = 0x286,
  MinTessellationFactor = 0x287,
  GeometryMode = 0x290,
  ScanControl = 0x292,
  ShadingControl = 0x293,
  ExportsPerGroup = 0x296,        // the most export vertices that a geometry group takes
  GeometryStreamOffsets = 0x298,  // of streams 1 to 3, in dwords of a ring item
  GeometryOutputType = 0x29B,
  RestartEnable = 0x2A5,
  PrimitiveGrouping = 0x2AA,
  ExportRingItemSize = 0x2AB,
  GeometryRingItemSize = 0x2AC,
  HierDepthSurface = 0x2AF,
  StreamOutSize = 0x2B4,       // then the stride; four registers a buffer
  DrawAutoOffset = 0x2CA,      // the draw by a stream-out count: where vertex buffer 0 starts, in dwords
  DrawAutoFilledSize = 0x2CB,  // how far its buffer is filled, in dwords
  DrawAutoStride = 0x2CC,      // and its stride, in dwords
  GeometryMaxVertices = 0x2CE,
  StageEnables = 0x2D5,
  HullConfig = 0x2D6,
  TessellationParameters = 0x2DB,
  GeometryVertexSizes = 0x2D7,  // of the four streams, in dwords
  AlphaToCoverage = 0x2DC,
  DepthBiasFormat = 0x2DE,
  DepthBiasClamp = 0x2DF,
  DepthBiasScale = 0x2E0,
  DepthBiasOffset = 0x2E1,
  GeometryInstances = 0x2E4,
  StreamOutConfig = 0x2E5,
  StreamOutBuffers = 0x2E6,
  LineControl = 0x2F7,
  MultisampleControl = 0x2F8,
  SampleLocations = 0x2FE,
  SampleMask = 0x30E,
  ColorTargets = 0x318,
};

// The fields of StageEnables.
inline constexpr BitField kLocalStageOn{0, 2}, kHullStageOn{2}, kExportStageInput{3, 2}, kGeometryStageOn{5},
    kVertexStageInput{6, 2}, kOffchipHullOn{8};
enum class ExportStageInput : u32 { Off, Domain, Vertex };
enum class VertexStageInput : u32 { Vertex, Domain, CopyShader };

struct Registers {
  Registers();

  // By dword address.
  u32& At(u32 address);

  u32 operator()(ConfigReg reg) const;
  u32 operator()(ShaderReg reg, u32 index = 0) const { return shader[u32(reg) + index]; }
  u32 operator()(ContextReg reg, u32 index = 0) const { return context[u32(reg) + index]; }
  void ResetContext();

  std::array<u32, kSpaceSize> shader = {};
  std::array<u32, kSpaceSize> context;
  std::unordered_map<u32, u32> others;
};

// In the order in which an event writes them.
struct PipelineStatistics {
  u64 pixelInvocations, clippedPrimitives, clipperInvocations, vertexInvocations, geometryInvocations,
      geometryPrimitives, inputPrimitives, inputVertices, hullInvocations, domainInvocations, computeInvocations;
};

// Of one stream, in primitives: in the order in which an event writes them.
struct StreamOutStatistics {
  u64 needed, written;
};

struct Counters {
  PipelineStatistics pipeline = {};
  u64 samplesPassed = 0;
  std::array<StreamOutStatistics, 4> streamOut = {};
};

struct Context {
  Registers registers;
  Counters counters;
  bool countsStatistics = true;

  std::vector<u32> constantRam;
  u32 constantEngineCounter = 0;
  u32 drawEngineCounter = 0;

  u64 indirectBase = 0;
  u64 indexBase = 0;
  u32 indexBufferSize = 0;
  u32 indexBytes = 2;
  u32 instances = 1;
  bool predicateFails = false;
  std::array<u32, 4> streamOutOffsets = {};
};

}  // namespace qor::gpu
