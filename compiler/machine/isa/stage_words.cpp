// The bit layouts of the stage registers that depend on the shader.
#include "compiler/machine/isa/stage_words.h"

#include <algorithm>

#include "common/bits.h"
#include "common/register_fields.h"

namespace qor::sc {
namespace {

using reg::DepthOrder;

// Turns facts about a compiled shader into register words by shifting each one into its field and
// combining them with OR. The second resource words of all stages start from `Pack`, which adds
// the scratch flag and user register count, and then add fields of their own. The functions keep
// no state and can be called in any order. Where inputs depend on each other, as with stream-out,
// the fog slot or the depth order, the function settles that before it packs.
u32 Pack(StageResources common) {
  using namespace reg::program_resources2;
  return kUsesScratch(common.usesScratch) | kUserDataCount(common.userRegisters);
}

}  // namespace

u32 MakeVsResourceWord2(const VsResources& resources) {
  using namespace reg::vertex_resources2;
  // The buffer mask counts only while stream-out is on, so a leftover mask cannot reach the
  // register. The info bit is set by either flag, which is how `streamOut` implies it.
  return Pack(resources.common) | kOffchipPatches(resources.offChipTessellation) |
         kStreamOutBuffers(resources.streamOut ? resources.streamOutBufferMask : 0) |
         kStreamOutInfo(resources.streamOut || resources.loadsStreamOutInfo) | kDispatchDraw(resources.dispatchDraw);
}

u32 MakeGsResourceWord2(StageResources common) { return Pack(common); }

u32 MakeHsResourceWord2(StageResources common, bool offChipTessellation, bool loadsGroupSize) {
  using namespace reg::hull_resources2;
  return Pack(common) | kOffchipPatches(offChipTessellation) | kGroupInfo(loadsGroupSize);
}

u32 MakePsResourceWord2(StageResources common, bool loadsWaveCount, u32 ldsGranules) {
  using namespace reg::pixel_resources2;
  return Pack(common) | kWaveCount(loadsWaveCount) | kSharedMemoryGranules(ldsGranules);
}

u32 MakeCsResourceWord2(const CsResources& resources) {
  using namespace reg::compute_resources2;
  return Pack(resources.common) | GroupId(0)(resources.loadsGroupIdX) | GroupId(1)(resources.loadsGroupIdY) |
         GroupId(2)(resources.loadsGroupIdZ) | kGroupInfo(resources.loadsGroupSize) |
         kLastThreadId(resources.lastThreadIdComponent) | kSharedMemoryGranules(resources.ldsGranules);
}

u32 MakeVsStageWord(const VsOutputs& outputs, bool omitPointSizeAndEdgeFlag) {
  using namespace reg::vertex_outputs;
  const u32 distances = outputs.clipMask | outputs.cullMask;
  // Clip and cull distances share two vectors of four, so the masks are merged first. Bit 0 stands
  // for distances 0 to 3 and bit 1 for 4 to 7: a clip mask of 0x03 with a cull mask of 0x10 gives
  // 3.
  const u32 distanceVectors = u32(Bits<0, 4>(distances) != 0) | u32(Bits<4, 4>(distances) != 0) << 1;
  // `miscVector` sets two fields. The omit flag drops point size and edge flag even when the
  // shader exports them, but leaves the misc vector on.
  return kClipDistances(outputs.clipMask) | kCullDistances(outputs.cullMask) | kDistanceVectors(distanceVectors) |
         kRenderTargetIndex(outputs.renderTargetIndex) | kViewportIndex(outputs.viewportIndex) |
         kMiscVector(outputs.miscVector) | kMiscSideBus(outputs.miscVector) |
         (omitPointSizeAndEdgeFlag ? 0 : kPointSize(outputs.pointSize) | kEdgeFlag(outputs.edgeFlag));
}

u32 MakeVsExportCountWord(u32 positionExports) {
  constexpr u32 kFourComponentsEach = 0x4444;
  // Each export takes four bits, so 3 exports keep 0x444. More than 4 count as 4, since the word
  // has no field for a fifth.
  return kFourComponentsEach & LowMask(4 * std::min(positionExports, 4u));
}

u32 MakeVsParamExportWord(u32 lastParam) { return reg::vertex_output_config::kLastParameter(lastParam); }

u32 MakeGsStreamWord(std::span<const u32, 4> streamValues, bool streamsDiffer) {
  using namespace reg::geometry_output_type;
  u32 word = kStreamsDiffer(streamsDiffer);
  for (u32 i = 0; i < streamValues.size(); ++i) word |= OfStream(i)(streamValues[i]);
  return word;
}

u32 MakeGsWord(i32 instanceCount) {
  using namespace reg::geometry_instances;
  // A count of zero or less gives an all-zero word, so the enable bit is never set without a
  // positive count.
  return instanceCount > 0 ? kEnable(true) | kCount(instanceCount) : 0;
}

u32 MakeStreamOutWord(const StreamOutState& state) {
  using namespace reg::stream_out_config;
  // The mask and the single stream are alternatives: `useRasterizedMask` decides which is packed,
  // and the other is ignored.
  return kEnabledStreams(state.streamMask) |
         (state.useRasterizedMask ? kRasterizedStreams(state.rasterizedMask) | kUsesMask(true)
                                  : kRasterizedStream(state.rasterizedStream));
}

u32 MakePsInputWord(bool generatesParams, bool hasFogSlot, i32 fogSlot, u32 inputCount) {
  using namespace reg::pixel_attribute_count;
  // The slot takes the old count and the count then grows by one: 5 inputs put fog in slot 5 and
  // make 6. This must precede the packing, which needs the raised count. A slot given by the
  // caller leaves the count alone.
  if (hasFogSlot && fogSlot < 0) fogSlot = i32(inputCount++);
  return kInputs(inputCount) | kGeneratesParameters(generatesParams) | kFogSlot(hasFogSlot ? fogSlot : 0);
}

// Reads the field that `MakeColorExportFormatWord` fills for target 0.
u32 MakePsExportFormatCode(u32 format) { return reg::TargetField(0).Get(format); }

u32 MakeColorExportFormatWord(std::span<const u32, 8> codes) {
  u32 word = 0;
  for (u32 i = 0; i < codes.size(); ++i) word |= reg::TargetField(i)(codes[i]);
  return word;
}

u32 MakePsControlWord(const PsControl& control) {
  using namespace reg::pixel_shader_control;

  // A shader that writes memory must run for every pixel, unless it asked for the depth test to come first.
  const bool runsForAll = control.writesMemory && !control.forcesEarlyDepth;
  // Both conditions matter: memory writes need the late order, and a forced early test rules out
  // testing again.
  const bool mayRetest = control.retestsDepth && !control.writesMemory && !control.forcesEarlyDepth;
  // A shader that writes memory gets Late; if it also forces early depth it gets EarlyThenLate,
  // and the word below marks it as running without output instead of when culled.
  const DepthOrder order = runsForAll  ? DepthOrder::Late
                           : mayRetest ? DepthOrder::EarlyThenRetest
                                       : DepthOrder::EarlyThenLate;
  // The direction is a promise about exported depth, so it stays 0 without that export. If both
  // promises are set, decreasing wins.
  const u32 direction = !control.exportsDepth ? 0 : control.depthOnlyDecreases ? 1 : control.depthOnlyIncreases ? 2 : 0;
  // An exported sample mask sets two fields: it announces the coverage export and turns
  // alpha-to-coverage off.
  return kExportsDepth(control.exportsDepth) | kExportsStencil(control.exportsStencilValue) |
         kExportsStencilOp(control.exportsStencilOp) | kDepthOrder(order) | kKills(control.kills) |
         kExportsCoverage(control.exportsSampleMask) | kRunsIfCulled(runsForAll) |
         kRunsWithoutOutput(control.writesMemory && control.forcesEarlyDepth) |
         kNoAlphaToCoverage(control.exportsSampleMask) | kTestsBeforeShader(control.forcesEarlyDepth) |
         kDepthDirection(direction);
}

}  // namespace qor::sc
