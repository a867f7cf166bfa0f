// The fields of the registers that a pipeline state sets, in a namespace for each register.
#pragma once

#include "common/register_fields.h"

namespace qor::pm4 {

using namespace reg::fields;

namespace program_resources1 {
inline constexpr BitField kVectorGranules{0, 6};  // of four registers, less one
inline constexpr BitField kScalarGranules{6, 4};  // of eight registers, less one
inline constexpr BitField kFloatMode{12, 8};
inline constexpr BitField kClampNanToZero{21};
inline constexpr BitField kIeeeMode{23};
inline constexpr BitField kHighestInputVgpr{24, 2};
}  // namespace program_resources1

namespace local_resources2 {
inline constexpr BitField kSharedMemoryGranules{7, 9};
}  // namespace local_resources2

namespace compute_resources2 {
inline constexpr BitField kSharedMemoryGranules{15, 9};
}  // namespace compute_resources2

namespace pixel_shader_control {
inline constexpr BitField kRetestsDepth{5};  // the high bit of the order of the depth test
}  // namespace pixel_shader_control

namespace stage_limits {
inline constexpr BitField kUnitMask{0, 16};
inline constexpr BitField kWaves{16, 6};  // the hull stage has no mask, and this field in its place
}  // namespace stage_limits

namespace late_allocation {
inline constexpr BitField kWaves{0, 6};
}  // namespace late_allocation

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

namespace vertex_outputs {
inline constexpr BitField kViewportIndex{19};
}  // namespace vertex_outputs

namespace geometry_instances {
inline constexpr BitField kEnable{0};
inline constexpr BitField kCount{2, 7};
}  // namespace geometry_instances

enum class GeometryScenario : u32 { Off = 0, PassThrough = 1, Full = 3 };

namespace geometry_mode {
inline constexpr BitField kScenario{0, 3};
inline constexpr BitField kCutMode{4, 2};  // at most 1024 >> n vertices
inline constexpr BitField kOptimizeRingWrites{19, 2};
}  // namespace geometry_mode

namespace stream_out_config {
inline constexpr BitField kEnabledStreams{0, 4};
}  // namespace stream_out_config

namespace stream_out_stride {
inline constexpr BitField kDwords{0, 10};
}  // namespace stream_out_stride

namespace tessellation_parameters {
inline constexpr BitField kDomain{0, 2};
inline constexpr BitField kPartitioning{2, 3};
inline constexpr BitField kTopology{5, 3};
inline constexpr BitField kDomainWavesPerSimd{10, 4};
inline constexpr BitField kDistribution{17, 2};
}  // namespace tessellation_parameters

namespace pixel_attribute {
inline constexpr BitField kParameter{0, 6};
inline constexpr u32 kUseDefault = 32;  // in place of a parameter
inline constexpr BitField kDefaultValue{8, 2};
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
inline constexpr BitField kLog2Samples{4, 3};
inline constexpr u32 kCountPassingSamples = 0x11000100;  // in both halves of every tile; the new packet set only
}  // namespace count_control

}  // namespace qor::pm4
