// The names of a pipeline blob's sections. Stored blobs depend on every oddity of them: in particular, the stage that a
// name mentions is often not the stage whose data it holds.
#pragma once

#include "driver/d3d12/pipeline/stage.h"

namespace qor::blob_section {

inline constexpr char kMetadata[] = ".ddiPipelineMetaData";
inline constexpr char kPipelineData[] = ".ddiPipelineData";

inline constexpr char kInputSlots[] = ".ddiDescriptorLayoutInputSlot";
inline constexpr char kParameterCount[] = ".ddiDescriptorLayoutData";
inline constexpr char kStageLayoutMask[] = ".ddiDescriptorLayoutShaderUsage";
inline constexpr char kRegisterRanges[] = ".ddiDescriptorLayoutIlcRootSignature";

struct StageNames {
  const char* shader;  // a prefix
  const char* translationData;
  const char* translationTokens;
  const char* layout;  // a prefix
};

// clang-format off
inline constexpr PerStage<StageNames> kOfStage{{{
    {".ddiShaderDescVS", "HwlIlVertexDataSectionName",   "HwlIlVertexShaderMemSectionName",   ".hwlZuDescriptorLayoutGS"},
    {".ddiShaderDescHS", "HwlIlHullDataSectionName",     "HwlIlHullShaderMemSectionName",     ".hwlZuDescriptorLayoutVS"},
    {".ddiShaderDescDS", "HwlIlDomainDataSectionName",   "HwlIlDomainShaderMemSectionName",   ".hwlZuDescriptorLayoutPS"},
    {".ddiShaderDescGS", "HwlIlGeometryDataSectionName", "HwlIlGeometryShaderMemSectionName", ".hwlZuDescriptorLayoutHS"},
    {".ddiShaderDescPS", "HwlIlPixelDataSectionName",    "HwlIlPixelShaderMemSectionName",    ".hwlZuDescriptorLayoutDS"},
    {".ddiShaderDescCS", "HwlIlComputeDataSectionName",  "HwlComputeShaderMemSectionName",    ".hwlZuDescriptorLayoutCS"},
}}};
// clang-format on

inline constexpr char kDataSuffix[] = "Data";
inline constexpr char kElementsSuffix[] = "DateElement";
inline constexpr char kSignatureSuffix[] = "Signature";
inline constexpr char kStridesSuffix[] = "BufferStride";
inline constexpr char kCodeSuffix[] = "Code";
inline constexpr char kStreamOutputSuffix[] = "SoDeclName";

// Each GPU has these, with its own suffix.
inline constexpr char kComputeData[] = ".hwlZuComputePSOData";
inline constexpr char kComputeImage[] = ".hwlZuComputePSOPm4Img";
inline constexpr char kComputeCode[] = ".hwlZuComputePSOShaderMem";
inline constexpr char kGraphicsData[] = ".hwlZuGfxPSOData";
inline constexpr char kGraphicsImage[] = ".hwlZuGfxPSOPm4Img";
inline constexpr char kShaderStatesData[] = ".hwlZuGfxPSOShaderStatesData";
inline constexpr char kGraphicsCode[] = ".hwlZuGfxPSOShaderMem";

}  // namespace qor::blob_section
