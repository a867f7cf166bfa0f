// The GPU's registers, by the space that they lie in, as the hardware numbers them: the driver writes them and the
// software GPU acts on them. Shader and context registers are numbered from their space's start.
#pragma once

#include "common/types.h"

namespace qor::reg {

inline constexpr u32 kConfigSpace = 0x2000;
inline constexpr u32 kShaderSpace = 0x2C00;
inline constexpr u32 kContextSpace = 0xA000;
inline constexpr u32 kUserConfigSpace = 0xC000;
inline constexpr u32 kSpaceSize = 0x400;

// Each graphics stage has the same run of registers: its program's address (two), its resource words (two) and its user
// data.
enum class ShReg : u32 {
  PixelLimits = 0x007,
  PixelProgram = 0x008,
  VertexLimits = 0x046,
  VertexLateAllocation = 0x047,
  VertexProgram = 0x048,
  GeometryLimits = 0x087,
  GeometryProgram = 0x088,
  ExportLimits = 0x0C7,
  ExportProgram = 0x0C8,
  HullLimits = 0x107,
  HullProgram = 0x108,
  LocalLimits = 0x147,
  LocalProgram = 0x148,

  FirstCompute = 0x200,
  ComputeStart = 0x204,      // x, y, z
  ComputeGroupSize = 0x207,  // x, y, z
  OldComputeLastWave = 0x20B,
  ComputeProgram = 0x20C,
  ComputeResources = 0x212,
  ComputeAddressSpace = 0x214,
  ComputeLimits = 0x215,
  ComputeUnitMasks = 0x216,  // of shader engines 0 and 1
  ComputeScratchRing = 0x218,
  ComputeUnitMasksHigh = 0x219,  // of shader engines 2 and 3
  ComputeUserData = 0x240,
};

constexpr ShReg operator+(ShReg first, u32 count) { return ShReg(ToUnderlying(first) + count); }

// A scissor is two registers: its top-left and its bottom-right corner.
enum class ContextReg : u32 {
  DepthRenderControl = 0x000,
  CountControl = 0x001,
  DepthView = 0x002,
  DepthRenderOverride = 0x003,
  DepthRenderOverride2 = 0x004,
  HierDepthBase = 0x005,
  DepthBoundsMin = 0x008,
  DepthBoundsMax = 0x009,
  StencilClear = 0x00A,
  DepthClear = 0x00B,
  ScreenScissor = 0x00C,
  DepthTiling = 0x00F,
  DepthInfo = 0x010,
  StencilInfo = 0x011,
  DepthReadBase = 0x012,
  StencilReadBase = 0x013,
  DepthWriteBase = 0x014,
  StencilWriteBase = 0x015,
  DepthSize = 0x016,
  DepthSlice = 0x017,
  BorderColorBase = 0x020,
  BorderColorBaseHigh = 0x021,
  StreamOutBases2 = 0x07E,  // of buffers 2 and 3
  WindowOffset = 0x080,
  WindowScissor = 0x081,
  ClipRectRule = 0x083,
  ClipRects = 0x084,  // four, of two registers each
  EdgeRule = 0x08C,
  ScreenOffset = 0x08D,
  TargetMask = 0x08E,
  ShaderMask = 0x08F,
  TargetScissor = 0x090,
  StreamOutBases0 = 0x092,  // of buffers 0 and 1
  ViewportScissors = 0x094,
  ViewportDepthRanges = 0x0B4,
  RasterConfig = 0x0D4,
  RasterConfig1 = 0x0D5,
  MaxVertexIndex = 0x100,
  MinVertexIndex = 0x101,
  IndexOffset = 0x102,
  RestartIndex = 0x103,
  BlendFactor = 0x105,
  CompressionControl = 0x109,
  StencilOps = 0x10B,
  StencilReferences = 0x10C,  // front, back
  ViewportTransforms = 0x10F,
  PixelAttributes = 0x191,
  VertexOutputConfig = 0x1B1,
  PixelInputsLoaded = 0x1B3,
  PixelInputsPlaced = 0x1B4,
  InterpolationControl = 0x1B5,
  PixelAttributeCount = 0x1B6,
  BarycentricControl = 0x1B8,
  GraphicsScratchRing = 0x1BA,
  OldWaveLimits = 0x1C1,  // two
  PositionExportFormats = 0x1C3,
  DepthExportFormat = 0x1C4,
  ColorExportFormats = 0x1C5,
  BlendControls = 0x1E0,
  DepthControl = 0x200,
  CoverageControl = 0x201,
  ColorControl = 0x202,
  PixelShaderControl = 0x203,
  ClipControl = 0x204,
  RasterControl = 0x205,
  ViewportControl = 0x206,
  VertexOutputs = 0x207,
  NanControl = 0x208,
  PointSize = 0x280,
  PointSizeLimits = 0x281,
  LineWidth = 0x282,
  OutputPathControl = 0x284,
  MaxTessellationFactor = 0x286,
  MinTessellationFactor = 0x287,
  GeometryMode = 0x290,
  GeometryOnChipGroup = 0x291,
  ScanControl = 0x292,
  ShadingControl = 0x293,
  GeometryPerExport = 0x295,
  ExportPerGeometry = 0x296,
  GeometryPerVertex = 0x297,
  GeometryStreamOffsets = 0x298,  // of streams 1 to 3
  GeometryOutputType = 0x29B,
  PrimitiveIdEnable = 0x2A1,
  PrimitiveIdReset = 0x2A3,
  RestartEnable = 0x2A5,
  InstanceStepRates = 0x2A8,  // two
  PrimitiveGrouping = 0x2AA,
  ExportRingItemSize = 0x2AB,
  GeometryRingItemSize = 0x2AC,
  StageConfig = 0x2AD,
  VertexCounting = 0x2AE,
  HierDepthSurface = 0x2AF,
  HierStencilCompare = 0x2B0,  // two
  HierDepthPreload = 0x2B2,
  StreamOutSize = 0x2B4,  // see StreamOutReg
  StreamOutStride = 0x2B5,
  DrawAutoOffset = 0x2CA,      // of vertex buffer 0, in dwords
  DrawAutoFilledSize = 0x2CB,  // in dwords, as a stream-output buffer's counter keeps it
  DrawAutoStride = 0x2CC,      // in dwords
  GeometryMaxVertices = 0x2CE,
  TessellationDistribution = 0x2D4,
  StageEnables = 0x2D5,
  HullConfig = 0x2D6,
  GeometryVertexSizes = 0x2D7,  // four
  TessellationParameters = 0x2DB,
  AlphaToCoverage = 0x2DC,
  DepthBiasFormat = 0x2DE,
  DepthBiasClamp = 0x2DF,
  PolygonOffsetFrontScale = 0x2E0,
  PolygonOffsetFrontOffset = 0x2E1,
  PolygonOffsetBackScale = 0x2E2,
  PolygonOffsetBackOffset = 0x2E3,
  GeometryInstances = 0x2E4,
  StreamOutConfig = 0x2E5,
  StreamOutBuffers = 0x2E6,
  CentroidPriority = 0x2F5,
  LineControl = 0x2F7,
  MultisampleControl = 0x2F8,
  VertexRounding = 0x2F9,
  GuardBand = 0x2FA,  // vertical clip and discard, horizontal clip and discard
  SampleLocations = 0x2FE,
  SampleMask = 0x30E,  // two
  VertexReuseDepth = 0x316,
  VertexReleaseDistance = 0x317,
  ColorTargets = 0x318,  // see ColorTargetReg
  // The blit library writes the address of a pixel shader whose exports it has just patched here.
  Reg381 = 0x381,
};

constexpr ContextReg operator+(ContextReg first, u32 count) { return ContextReg(ToUnderlying(first) + count); }

// `first` is buffer 0's.
constexpr ContextReg StreamOutReg(ContextReg first, u32 buffer) { return first + 4 * buffer; }

constexpr ContextReg StreamOutBaseReg(u32 buffer) {
  return (buffer < 2 ? ContextReg::StreamOutBases0 : ContextReg::StreamOutBases2) + buffer % 2;
}

enum class ColorField : u32 {
  Base,
  Pitch,
  Slice,
  View,
  Info,
  Attributes,
  CompressionControl,
  ClearMaskBase,
  ClearMaskSlice,
  FragmentMaskBase,
  FragmentMaskSlice,
  ClearWords,  // two
  CompressionBase = 13,
};

constexpr ContextReg ColorTargetReg(u32 target, ColorField field) {
  constexpr u32 kRegistersPerTarget = 15;
  return ContextReg::ColorTargets + (kRegistersPerTarget * target + ToUnderlying(field));
}

// The old packet set has these in the configuration space, the new one in the user-configuration space.
struct ConfigReg {
  u32 oldNumber;
  u32 newNumber;

  constexpr u32 Number(bool oldSet) const { return oldSet ? oldNumber : newNumber; }
};

constexpr ConfigReg operator+(ConfigReg first, u32 count) { return {first.oldNumber + count, first.newNumber + count}; }

namespace config {
inline constexpr ConfigReg kEngineSelect{0x200B, 0xC200};
inline constexpr ConfigReg kStreamOutControl{0x213F, 0xC03F};
inline constexpr ConfigReg kStageRingSizes{0x2232, 0xC240};  // the export ring's, the geometry ring's
inline constexpr ConfigReg kPrimitiveType{0x2256, 0xC242};
inline constexpr ConfigReg kFactorRingSize{0x2262, 0xC24E};
inline constexpr ConfigReg kHullBuffers{0x226C, 0xC24F};
inline constexpr ConfigReg kFactorRingBase{0x226E, 0xC250};
inline constexpr ConfigReg kComputeBorderColorBase{0x2543, 0xC380};  // the high part follows in the new space
inline constexpr ConfigReg kComputeBorderColorBaseHigh{0, 0xC381};
inline constexpr ConfigReg kCounterControl{0x21FF, 0xD808};

// Only the old packet set has these. The first two reach the arrays that kEngineSelect names.
inline constexpr ConfigReg kArrayUnitMask{0x243A, 0};
inline constexpr ConfigReg kUnitControls{0x24DB, 0};  // eight, each of two units
inline constexpr ConfigReg kRegister2542{0x2542, 0};
inline constexpr ConfigReg kTileModes{0x2644, 0};  // the whole table

// Only a copy packet reaches these, and only a waiting packet the last.
inline constexpr u32 kRegister22FC = 0x22FC;
inline constexpr u32 kRingStatus = 0x46C;
}  // namespace config

}  // namespace qor::reg
