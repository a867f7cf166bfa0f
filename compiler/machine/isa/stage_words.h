// Packs the facts about a compiled shader into the register values that the driver programs its stage with. The
// layouts are the same on every generation.
#pragma once

#include <span>

#include "common/types.h"

namespace qor::sc {

// The second resource word of each stage starts with these.
struct StageResources {
  bool usesScratch = false;
  u32 userRegisters = 0;
};

struct VsResources {
  StageResources common;
  bool offChipTessellation = false;
  bool streamOut = false;
  u32 streamOutBufferMask = 0;
  bool loadsStreamOutInfo = false;  // Implied by streamOut.
  bool dispatchDraw = false;
};
u32 MakeVsResourceWord2(const VsResources& resources);
u32 MakeGsResourceWord2(StageResources common);
u32 MakeHsResourceWord2(StageResources common, bool offChipTessellation, bool loadsGroupSize);
u32 MakePsResourceWord2(StageResources common, bool loadsWaveCount, u32 ldsGranules);

struct CsResources {
  StageResources common;
  bool loadsGroupIdX = false;
  bool loadsGroupIdY = false;
  bool loadsGroupIdZ = false;
  bool loadsGroupSize = false;
  u32 lastThreadIdComponent = 0;
  u32 ldsGranules = 0;
};
u32 MakeCsResourceWord2(const CsResources& resources);

// What a vertex stage exports besides its position and parameters.
struct VsOutputs {
  u32 clipMask = 0;
  u32 cullMask = 0;
  bool pointSize = false;
  bool edgeFlag = false;
  bool renderTargetIndex = false;
  bool viewportIndex = false;
  bool miscVector = false;  // The export that carries the four above.
};
u32 MakeVsStageWord(const VsOutputs& outputs, bool omitPointSizeAndEdgeFlag = false);
u32 MakeVsExportCountWord(u32 positionExports);
u32 MakeVsParamExportWord(u32 lastParam);

u32 MakeGsStreamWord(std::span<const u32, 4> streamValues, bool streamsDiffer);
u32 MakeGsWord(i32 instanceCount);

struct StreamOutState {
  u32 streamMask = 0;
  u32 rasterizedStream = 0;
  bool useRasterizedMask = false;  // Several streams are rasterized:
  u32 rasterizedMask = 0;          // these.
};
u32 MakeStreamOutWord(const StreamOutState& state);

// With `hasFogSlot`, a negative `fogSlot` puts it after the interpolated inputs.
u32 MakePsInputWord(bool generatesParams, bool hasFogSlot, i32 fogSlot, u32 inputCount);
u32 MakePsExportFormatCode(u32 format);
u32 MakeColorExportFormatWord(std::span<const u32, 8> codes);

struct PsControl {
  bool exportsDepth = false;
  bool exportsStencilValue = false;
  bool exportsStencilOp = false;
  bool exportsSampleMask = false;
  bool exportsDepthW = false;  // The depth target carries a value in its w channel.
  bool kills = false;
  bool forcesEarlyDepth = false;
  bool writesMemory = false;
  bool depthOnlyDecreases = false;
  bool depthOnlyIncreases = false;
  bool retestsDepth = false;  // Option::AllowReZ: test before the shader and again after it.
};
u32 MakePsControlWord(const PsControl& control);

}  // namespace qor::sc
