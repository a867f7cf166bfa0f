// The fields of the GPU's registers (common/registers.h), in a namespace for each register: the driver packs them and
// the software GPU unpacks them.
#pragma once

#include "common/bits.h"

namespace qor::reg {
inline namespace fields {

// Registers hold the addresses of surfaces, rings and programs in units of 256 bytes.
inline constexpr u32 kBaseAddressShift = 8;
constexpr u32 BaseOf(u64 address) { return Low32(address >> kBaseAddressShift); }
constexpr u64 AddressOf(u64 base) { return base << kBaseAddressShift; }

// Of the fields of a colour target's and a depth target's registers that name planes.
inline constexpr u32 kDepthPlane = 1, kStencilPlane = 2;

// Colour and depth targets

// Of both colour and depth targets.
namespace target_view {
inline constexpr BitField kFirstSlice{0, 11};
inline constexpr BitField kLastSlice{13, 11};
inline constexpr BitField kReadOnlyPlanes{24, 2};  // depth, stencil
}  // namespace target_view

namespace target_slice {
inline constexpr BitField kLastTile{0, 22};
}  // namespace target_slice

namespace color_pitch {
inline constexpr BitField kLastTile{0, 11};
inline constexpr BitField kFragmentMaskLastTile{20, 11};
}  // namespace color_pitch

enum class ColorNumberType : u32 { Unorm = 0, Snorm = 1, Uint = 4, Sint = 5, Srgb = 6, Float = 7 };

// How the newest generation finds a target's clear mask.
enum class ClearMaskAddressing : u32 { Tiled = 0, Linear = 1, TextureCompatible = 2 };

namespace color_info {
inline constexpr BitField kEndian{0, 2};
inline constexpr BitField kFormat{2, 5};  // 0 leaves the target unbound
inline constexpr BitField kLinearGeneral{7};
inline constexpr BitField kNumberType{8, 3};
inline constexpr BitField kComponentSwap{11, 2};
inline constexpr BitField kFastClear{13};
inline constexpr BitField kFragmentCompression{14};
inline constexpr BitField kBlendClamp{15};
inline constexpr BitField kBlendBypass{16};
inline constexpr BitField kTruncate{18};
inline constexpr BitField kLinearClearMask{19};  // of the generations before the newest
inline constexpr BitField kSkipReadCode{20, 3};
inline constexpr BitField kDiscardCode{23, 3};
inline constexpr BitField kFragmentsCompressed{27};  // of the newest generation, with a fragment mask
inline constexpr BitField kCompression{28};
inline constexpr BitField kClearMaskAddressing{29, 2};
}  // namespace color_info

namespace color_attributes {
inline constexpr BitField kTileIndex{0, 5};
inline constexpr BitField kFragmentMaskTileIndex{5, 5};
inline constexpr BitField kFragmentMaskBankHeight{10, 2};
inline constexpr BitField kLog2CoverageSamples{12, 3};
inline constexpr BitField kLog2Fragments{15, 2};
inline constexpr BitField kAlphaIsOne{17};
}  // namespace color_attributes

namespace color_compression_control {
inline constexpr BitField kMaxUncompressedBlock{2, 2};  // log2 of its bytes, less 6
}  // namespace color_compression_control

// The clear mask keeps one word for each block of 128 bytes.
namespace clear_mask_slice {
inline constexpr BitField kLastBlock{0, 14};
}  // namespace clear_mask_slice

// Of the target mask and the shader mask (the channels written) and of the colour export formats: four bits for each
// colour target.
constexpr BitField TargetField(u32 target) { return {4 * target, 4}; }

namespace blend_control {
inline constexpr BitField kColorSource{0, 5};
inline constexpr BitField kColorOp{5, 3};
inline constexpr BitField kColorDestination{8, 5};
inline constexpr u32 kAlphaShift = 16;  // the same three fields again
inline constexpr BitField kSeparateAlpha{29};
inline constexpr BitField kEnable{30};
}  // namespace blend_control

enum class ColorMode : u32 {
  Disabled = 0,
  Normal = 1,
  EliminateFastClear = 2,
  Resolve = 3,
  ExpandFragmentMask = 5,
  Decompress = 6,
};

namespace color_control {
inline constexpr u32 kCopySource = 0xCC;  // the raster operation
inline constexpr BitField kDegamma{3};    // targets of four 8-bit normalised channels are stored as sRGB
inline constexpr BitField kMode{4, 3};
inline constexpr BitField kRasterOp{16, 8};
}  // namespace color_control

namespace depth_render_control {
inline constexpr BitField kClearPlanes{0, 2};  // what is drawn to them marks its tiles as cleared
inline constexpr BitField kDepthCopy{2};
inline constexpr BitField kStencilCopy{3};
inline constexpr BitField kResummarize{4};
inline constexpr BitField kUncompressedStencil{5};
inline constexpr BitField kUncompressedDepth{6};
inline constexpr BitField kCopyCentroid{7};
inline constexpr BitField kCopySample{8, 4};
}  // namespace depth_render_control

namespace depth_render_override {
inline constexpr BitField kHierDepth{0, 2};
inline constexpr BitField kHierStencil0{2, 2};
inline constexpr BitField kHierStencil1{4, 2};
inline constexpr u32 kForceOff = 2;  // in any of those three
inline constexpr BitField kRetestWorkaround{12};
}  // namespace depth_render_override

namespace depth_tiling {
inline constexpr BitField kArrayMode{4, 4};  // as a tile mode register's
inline constexpr BitField kPipeConfig{8, 5};
inline constexpr BitField kBankWidth{13, 2};
inline constexpr BitField kBankHeight{15, 2};
inline constexpr BitField kMacroAspect{17, 2};
inline constexpr BitField kBanks{19, 2};
}  // namespace depth_tiling

namespace depth_info {
inline constexpr BitField kFormat{0, 2};
inline constexpr BitField kLog2Samples{2, 2};
inline constexpr BitField kTileSplit{13, 3};
inline constexpr BitField kTileIndex{20, 3};  // generation 13 only; the later ones spell the tiling out
inline constexpr BitField kDecompressPlanes{23, 4};
inline constexpr BitField kExpandedClear{27};
inline constexpr BitField kHierDepth{29};
inline constexpr BitField kRangePrecision{31};
}  // namespace depth_info

namespace stencil_info {
inline constexpr BitField kFormat{0};  // 0 leaves the target without stencil
inline constexpr BitField kTileSplit{13, 3};
inline constexpr BitField kTileIndex{20, 3};
inline constexpr BitField kExpandedClear{27};
inline constexpr BitField kNoHierStencil{29};
}  // namespace stencil_info

namespace depth_size {
inline constexpr BitField kLastTileAcross{0, 11};
inline constexpr BitField kLastTileDown{11, 11};
}  // namespace depth_size

namespace hier_depth_surface {
inline constexpr BitField kFixedBlock{0};    // the large-surface layout, of slices of a whole number of blocks
inline constexpr BitField kLargeSurface{1};  // the second large-surface mode
inline constexpr BitField kZoneTest{2};
inline constexpr BitField kZones{3};  // the preload rectangle holds the surface's zones
inline constexpr BitField kPreloadSize{4, 13};
inline constexpr BitField kTextureCompatible{17};
}  // namespace hier_depth_surface

// Each of the two words compares the stencil values that hierarchical stencil keeps for a tile: a function in the
// stencil test's codes, of the value and the mask.
namespace hier_stencil_compare {
inline constexpr BitField kFunction{0, 3};
inline constexpr BitField kValue{4, 8};
inline constexpr BitField kMask{12, 8};
inline constexpr BitField kUnused{20, 4};
inline constexpr BitField kEnable{24};
}  // namespace hier_stencil_compare

namespace depth_control {
inline constexpr BitField kStencilEnable{0};
inline constexpr BitField kDepthEnable{1};
inline constexpr BitField kDepthWrite{2};
inline constexpr BitField kDepthFunc{4, 3};
inline constexpr BitField kTwoSidedStencil{7};
inline constexpr BitField kFrontStencilFunc{8, 3};
inline constexpr BitField kBackStencilFunc{20, 3};
}  // namespace depth_control

// The operations of a face, in this order: stencil fails, both pass, depth fails.
namespace stencil_ops {
inline constexpr BitField kFail{0, 4};
inline constexpr BitField kPass{4, 4};
inline constexpr BitField kDepthFail{8, 4};
inline constexpr u32 kBackFaceShift = 12;  // the same three fields again
}  // namespace stencil_ops

namespace stencil_reference {
inline constexpr BitField kReference{0, 8};
inline constexpr BitField kReadMask{8, 8};
inline constexpr BitField kWriteMask{16, 8};
inline constexpr BitField kStep{24, 8};  // of the incrementing and decrementing operations
}  // namespace stencil_reference

// Shader registers

// The first resource word of every stage.
namespace program_resources1 {
inline constexpr BitField kVectorGranules{0, 6};  // of four registers, less one
inline constexpr BitField kScalarGranules{6, 4};  // of eight registers, less one
inline constexpr BitField kFloatMode{12, 8};
inline constexpr BitField kClampNanToZero{21};
inline constexpr BitField kIeeeMode{23};
inline constexpr BitField kHighestInputVgpr{24,
                                            2};  // of the stages that take vertices: the last that the hardware fills
}  // namespace program_resources1

// The second resource word of every stage begins with these; each stage's own fields follow.
namespace program_resources2 {
inline constexpr BitField kUsesScratch{0};
inline constexpr BitField kUserDataCount{1, 5};
}  // namespace program_resources2

// Of the vertex and export stages.
namespace vertex_resources2 {
inline constexpr BitField kOffchipPatches{7};  // a domain shader whose patches may lie in the off-chip buffer
inline constexpr BitField kStreamOutBuffers{8, 4};
inline constexpr BitField kStreamOutInfo{12};
inline constexpr BitField kDispatchDraw{24};
}  // namespace vertex_resources2

namespace hull_resources2 {
inline constexpr BitField kOffchipPatches{7};
inline constexpr BitField kGroupInfo{8};  // as the compute stage's
}  // namespace hull_resources2

namespace pixel_resources2 {
inline constexpr BitField kWaveCount{7};
inline constexpr BitField kSharedMemoryGranules{8, 8};
}  // namespace pixel_resources2

namespace local_resources2 {
inline constexpr BitField kSharedMemoryGranules{7, 9};
}  // namespace local_resources2

namespace compute_resources2 {
constexpr BitField GroupId(u32 axis) { return {7 + axis}; }
inline constexpr BitField kGroupInfo{10};  // the group's wave count, and whether the wave is its first
inline constexpr BitField kLastThreadId{11, 2};
inline constexpr BitField kSharedMemoryGranules{15, 9};
}  // namespace compute_resources2

namespace program_high {
inline constexpr BitField kAddress{0, 8};
}  // namespace program_high

namespace compute_group_size {
inline constexpr BitField kThreads{0, 16};
}  // namespace compute_group_size

namespace stage_limits {
inline constexpr BitField kUnitMask{0, 16};
inline constexpr BitField kWaves{16, 6};  // the hull stage has no mask, and this field in its place
}  // namespace stage_limits

namespace compute_limits {
inline constexpr BitField kWaves{0, 6};
inline constexpr BitField kGroups{12, 4};
inline constexpr BitField kLockThreshold{18, 4};
inline constexpr BitField kOneWavePerUnit{22};
}  // namespace compute_limits

namespace late_allocation {
inline constexpr BitField kWaves{0, 6};
}  // namespace late_allocation

// Of the graphics and compute scratch rings.
namespace scratch_ring {
inline constexpr BitField kWaves{0, 12};
inline constexpr BitField kWaveKiB{12, 13};
}  // namespace scratch_ring

// The context registers that describe a stage's program

namespace vertex_outputs {
inline constexpr BitField kClipDistances{0, 8};
inline constexpr BitField kCullDistances{8, 8};
inline constexpr BitField kPointSize{16};
inline constexpr BitField kEdgeFlag{17};
inline constexpr BitField kRenderTargetIndex{18};
inline constexpr BitField kViewportIndex{19};
inline constexpr BitField kMiscVector{21};          // the export that carries the four above
inline constexpr BitField kDistanceVectors{22, 2};  // distances 0-3, 4-7
inline constexpr BitField kMiscSideBus{24};
}  // namespace vertex_outputs

namespace vertex_output_config {
inline constexpr BitField kLastParameter{1, 5};
}  // namespace vertex_output_config

namespace geometry_output_type {
constexpr BitField OfStream(u32 stream) {
  constexpr u32 kFirst[] = {0, 8, 16, 22};
  return {kFirst[stream], 6};
}
inline constexpr BitField kStreamsDiffer{31};
}  // namespace geometry_output_type

namespace geometry_instances {
inline constexpr BitField kEnable{0};
inline constexpr BitField kCount{2, 7};
}  // namespace geometry_instances

namespace stream_out_config {
inline constexpr BitField kEnabledStreams{0, 4};
inline constexpr BitField kRasterizedStream{4, 3};
inline constexpr BitField kRasterizedStreams{8, 4};  // in place of the one, under kUsesMask
inline constexpr BitField kUsesMask{31};
}  // namespace stream_out_config

namespace pixel_attribute_count {
inline constexpr BitField kInputs{0, 6};
inline constexpr BitField kGeneratesParameters{6};
inline constexpr BitField kFogSlot{7, 7};
}  // namespace pixel_attribute_count

// How a pixel shader hands a colour to its target.
enum class ColorExportFormat : u32 {
  None = 0,
  Red32 = 1,
  RedGreen32 = 2,
  RedAlpha32 = 3,
  Float16 = 4,
  Unorm16 = 5,
  Snorm16 = 6,
  Uint16 = 7,
  Sint16 = 8,
  All32 = 9,
};

enum class DepthOrder : u32 { Late = 0, EarlyThenLate = 1, EarlyThenRetest = 3 };

namespace pixel_shader_control {
inline constexpr BitField kExportsDepth{0};
inline constexpr BitField kExportsStencil{1};
inline constexpr BitField kExportsStencilOp{2};
inline constexpr BitField kDepthOrder{4, 2};
inline constexpr BitField kRetestsDepth{5};  // the high bit of the order
inline constexpr BitField kKills{6};
inline constexpr BitField kExportsCoverage{8};
inline constexpr BitField kRunsIfCulled{9};
inline constexpr BitField kRunsWithoutOutput{10};
inline constexpr BitField kNoAlphaToCoverage{11};
inline constexpr BitField kTestsBeforeShader{12};
inline constexpr BitField kDepthDirection{13, 2};
}  // namespace pixel_shader_control

// Geometry and stream output

// Of the two ring item sizes and the three stream offsets.
inline constexpr BitField kRingItemDwords{0, 15};

enum class GeometryScenario : u32 { Off = 0, PassThrough = 1, Full = 3 };

namespace geometry_mode {
inline constexpr BitField kScenario{0, 3};
inline constexpr BitField kCutMode{4, 2};  // at most 1024 >> n vertices
inline constexpr BitField kOptimizeRingWrites{19, 2};
}  // namespace geometry_mode

// The buffers that each stream writes.
namespace stream_out_buffers {
constexpr BitField OfStream(u32 stream) { return {4 * stream, 4}; }
}  // namespace stream_out_buffers

namespace stream_out_stride {
inline constexpr BitField kDwords{0, 10};
}  // namespace stream_out_stride

// Pixels

namespace pixel_attribute {
inline constexpr BitField kParameter{0, 6};
inline constexpr u32 kUseDefault = 32;          // in place of a parameter
inline constexpr BitField kDefaultValue{8, 2};  // of the alpha channel (bit 0) and of the others (bit 1)
inline constexpr BitField kFlat{10};
inline constexpr BitField kHalfPrecision{19};
inline constexpr BitField kDefaultHighHalf{20};
inline constexpr BitField kLowHalfValid{24};
inline constexpr BitField kHighHalfValid{25};
}  // namespace pixel_attribute

namespace barycentric_control {
inline constexpr BitField kPositionLocation{16, 2};
inline constexpr BitField kFaceAsMask{24};
}  // namespace barycentric_control

namespace shading_control {
inline constexpr u32 kWalkOrder = 0x60201AC;
inline constexpr BitField kWideWalk{4};  // for four pipes and more
inline constexpr BitField kPerSample{16};
inline constexpr BitField kOutOfOrderWatermark{28, 3};
}  // namespace shading_control

namespace alpha_to_coverage {
inline constexpr BitField kEnable{0};
inline constexpr u32 kDitherPattern = 0x18700;
}  // namespace alpha_to_coverage

namespace depth_bias_format {
inline constexpr BitField kNegatedBits{0, 8};
inline constexpr BitField kIsFloat{8};
}  // namespace depth_bias_format

// Drawing, the configuration registers and the tessellator

// Either corner of any scissor.
namespace scissor {
inline constexpr BitField kX{0, 15};
inline constexpr BitField kY{16, 15};
inline constexpr BitField kIgnoreWindowOffset{31};  // of the top-left corner
inline constexpr u32 kFarthestCorner = kX(16384) | kY(16384);
}  // namespace scissor

// Which part of the chip the writes of configuration registers go to.
namespace engine_select {
inline constexpr BitField kArray{8, 8};
inline constexpr BitField kEngine{16, 8};
inline constexpr BitField kAllArrays{29};
inline constexpr BitField kAllInstances{30};
inline constexpr BitField kAllEngines{31};
}  // namespace engine_select

enum class PrimitiveType : u32 {
  None = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 6,
  PatchList = 9,
  LineListAdjacency = 10,
  LineStripAdjacency = 11,
  TriangleListAdjacency = 12,
  TriangleStripAdjacency = 13,
  RectangleList = 17,
  Type19 = 19,
};

namespace primitive_type {
inline constexpr BitField kType{0, 6};
}  // namespace primitive_type

// How the primitives of a draw are dealt out to the shader engines.
namespace primitive_grouping {
inline constexpr BitField kLastPrimitive{0, 16};  // the size of a group, less one
inline constexpr BitField kPartialVertexWaves{16};
inline constexpr BitField kSwitchAtEndOfDraw{17};
inline constexpr BitField kPartialExportWaves{18};
inline constexpr BitField kSwitchAtEndOfInstance{19};
inline constexpr BitField kDistributorSwitchesAtEndOfDraw{20};
inline constexpr BitField kGroupsPerWave{28, 4};
}  // namespace primitive_grouping

namespace hull_config {
inline constexpr BitField kPatchCount{0, 8};
inline constexpr BitField kInputControlPoints{8, 6};
inline constexpr BitField kOutputControlPoints{14, 6};
}  // namespace hull_config

namespace factor_ring_size {
inline constexpr BitField kDwords{0, 16};
}  // namespace factor_ring_size

namespace hull_buffers {
inline constexpr BitField kCount{0, 9};
inline constexpr BitField kGranularity{9, 2};
}  // namespace hull_buffers

namespace tessellation_distribution {
inline constexpr BitField kLinePatches{0, 8};
inline constexpr BitField kTrianglePatches{8, 8};
inline constexpr BitField kQuadPatches{16, 8};
inline constexpr BitField kSplitFactor{24, 5};
}  // namespace tessellation_distribution

// Stages, clipping and rasterization

enum class ExportStageInput : u32 { Off, Domain, Vertex };
enum class VertexStageInput : u32 { Vertex, Domain, CopyShader };

namespace stage_enables {
inline constexpr BitField kLocal{0, 2};
inline constexpr BitField kHull{2};
inline constexpr BitField kExport{3, 2};
inline constexpr BitField kGeometry{5};
inline constexpr BitField kVertex{6, 2};
inline constexpr BitField kOffchipHull{8};
}  // namespace stage_enables

namespace stage_config {
inline constexpr BitField kVertexReuseOff{0};
}  // namespace stage_config

namespace tessellation_parameters {
inline constexpr BitField kDomain{0, 2};
inline constexpr BitField kPartitioning{2, 3};
inline constexpr BitField kTopology{5, 3};
inline constexpr BitField kDomainWavesPerSimd{10, 4};
inline constexpr BitField kSetting375{14};
inline constexpr BitField kDistribution{17, 2};
}  // namespace tessellation_parameters

namespace viewport_control {
inline constexpr u32 kFullTransform = 0x43F;  // scale and offset in x, y and z, and division by w
// x, y and z arrive as pixels and depth, already divided, and w as its reciprocal: no scale, offset or division.
inline constexpr u32 kPreTransformed = 0x300;
}  // namespace viewport_control

namespace clip_control {
inline constexpr BitField kDepthFromZero{19};
inline constexpr BitField kDiscardPrimitives{22};
inline constexpr BitField kLinearAttributeClip{24};
inline constexpr BitField kViewportIndexClip{25};
inline constexpr BitField kNoNearClip{26};
inline constexpr BitField kNoFarClip{27};
}  // namespace clip_control

enum class PolygonMode : u32 { Points, Lines, Triangles };

namespace raster_control {
inline constexpr BitField kCullFront{0};
inline constexpr BitField kCullBack{1};
inline constexpr BitField kFrontIsClockwise{2};
inline constexpr BitField kUsePolygonModes{3};
inline constexpr BitField kFrontMode{5, 3};
inline constexpr BitField kBackMode{8, 3};
inline constexpr BitField kBiasFront{11};
inline constexpr BitField kBiasBack{12};
inline constexpr BitField kSeparatePrimitives{21};
}  // namespace raster_control

namespace scan_control {
inline constexpr BitField kMultisample{0};
inline constexpr BitField kViewportScissors{1};
}  // namespace scan_control

// Half the point's height and width, in 16ths of a pixel.
namespace point_size {
inline constexpr BitField kHalfHeight{0, 16};
inline constexpr BitField kHalfWidth{16, 16};
}  // namespace point_size

namespace line_width {
inline constexpr BitField kWidth{0, 16};
inline constexpr u32 kAntialiased = 11, kQuad = 16, kPlain = 8;  // in eighths of a pixel
}  // namespace line_width

// A byte for each sample, four to a register; each pixel of a quad has sixteen.
namespace sample_locations {
constexpr BitField OfSample(u32 sample) { return {8 * (sample % 4), 8}; }
inline constexpr BitField kX{0, 4};  // in signed sixteenths of a pixel from its centre
inline constexpr BitField kY{4, 4};
}  // namespace sample_locations

namespace line_control {
inline constexpr BitField kExpandWidth{9};
inline constexpr BitField kDiamondTest{12};
}  // namespace line_control

namespace multisample_control {
inline constexpr BitField kLog2CoverageSamples{0, 3};
inline constexpr BitField kMaxSampleDistance{13, 4};
inline constexpr BitField kLog2ExposedSamples{20, 3};
}  // namespace multisample_control

namespace coverage_control {
inline constexpr BitField kLog2DepthSamples{0, 3};
inline constexpr BitField kLog2ShadedSamples{4, 3};
inline constexpr BitField kLog2MaskSamples{8, 3};
inline constexpr BitField kLog2AlphaSamples{12, 3};
inline constexpr u32 kQualityOptions = 0x170000;
inline constexpr BitField kLog2Overrasterization{24, 3};
inline constexpr BitField kOverrasterizeAfterDepth{27};
}  // namespace coverage_control

namespace count_control {
inline constexpr BitField kNoSampleCounts{0};  // the samples that pass are not counted at all
inline constexpr BitField kExactCounts{1};
inline constexpr BitField kLog2Samples{4, 3};
inline constexpr u32 kCountPassingSamples = 0x11000100;  // in both halves of every tile; the new packet set only
}  // namespace count_control

}  // namespace fields
}  // namespace qor::reg
