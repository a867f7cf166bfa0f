// The driver's view of the GPU's registers: the numbers are the hardware's (common/registers.h); here the stages that
// a program's registers are found by.
#pragma once

#include "common/registers.h"

namespace qor::pm4 {

using reg::kConfigSpace;
using reg::kContextSpace;
using reg::kShaderSpace;
using reg::kSpaceSize;
using reg::kUserConfigSpace;

using reg::ColorField;
using reg::ColorTargetReg;
using reg::ConfigReg;
using reg::ContextReg;
using reg::ShReg;
using reg::StreamOutBaseReg;
using reg::StreamOutReg;
namespace config {
using namespace reg::config;
}  // namespace config

// A vertex shader runs as Local before tessellation, and a vertex or domain shader as Export before a geometry shader.
enum class HwStage : u32 { Export, Vertex, Local, Hull, Geometry, Pixel };
inline constexpr u32 kHwStageCount = 6;

enum class StageField : u32 { ProgramLow, ProgramHigh, Resources1, Resources2, UserData };

constexpr ShReg StageReg(HwStage stage, StageField field) {
  using enum ShReg;
  constexpr ShReg kPrograms[] = {ExportProgram, VertexProgram,   LocalProgram,
                                 HullProgram,   GeometryProgram, PixelProgram};
  return kPrograms[ToUnderlying(stage)] + ToUnderlying(field);
}

constexpr ShReg UserDataReg(HwStage stage, u32 slot = 0) { return StageReg(stage, StageField::UserData) + slot; }
}  // namespace qor::pm4
