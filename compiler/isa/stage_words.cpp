// The bit layouts of the stage registers that depend on the shader.
#include "compiler/isa/stage_words.h"

#include <algorithm>

#include "common/bits.h"

namespace qor::sc {
namespace {

// Fills bits 0 to 5, which the second resource words of the stages share; their own fields start
// at bit 7 or above. Scratch with three user registers gives 1 | 3 << 1 = 7.
u32 Pack(StageResources common) {
  constexpr BitField kUsesScratch{0}, kUserRegisters{1, 5};
  return kUsesScratch(common.usesScratch) | kUserRegisters(common.userRegisters);
}

// The values go unchanged into the two-bit order field of the control word, so they must not be
// renumbered.
enum class DepthOrder { Late = 0, EarlyThenLate = 1, EarlyThenRetest = 3 };

}  // namespace

u32 MakeVsResourceWord2(const VsResources& resources) {
  // The buffer mask counts only while stream-out is on, whereas the info bit is also set for a
  // shader that merely loads that info. In that case bit 12 is set and bits 8 to 11 stay zero.
  constexpr BitField kOffChip{7}, kStreamOutBuffers{8, 4}, kStreamOutInfo{12}, kDispatchDraw{24};
  return Pack(resources.common) | kOffChip(resources.offChipTessellation) |
         kStreamOutBuffers(resources.streamOut ? resources.streamOutBufferMask : 0) |
         kStreamOutInfo(resources.streamOut || resources.loadsStreamOutInfo) | kDispatchDraw(resources.dispatchDraw);
}

u32 MakeGsResourceWord2(StageResources common) { return Pack(common); }

u32 MakeHsResourceWord2(StageResources common, bool offChipTessellation, bool loadsGroupSize) {
  constexpr BitField kOffChip{7}, kGroupSize{8};
  return Pack(common) | kOffChip(offChipTessellation) | kGroupSize(loadsGroupSize);
}

u32 MakePsResourceWord2(StageResources common, bool loadsWaveCount, u32 ldsGranules) {
  constexpr BitField kWaveCount{7}, kLdsGranules{8, 8};
  return Pack(common) | kWaveCount(loadsWaveCount) | kLdsGranules(ldsGranules);
}

u32 MakeCsResourceWord2(const CsResources& resources) {
  constexpr BitField kGroupIdX{7}, kGroupIdY{8}, kGroupIdZ{9}, kGroupSize{10}, kThreadIds{11, 2}, kLdsGranules{15, 9};
  return Pack(resources.common) | kGroupIdX(resources.loadsGroupIdX) | kGroupIdY(resources.loadsGroupIdY) |
         kGroupIdZ(resources.loadsGroupIdZ) | kGroupSize(resources.loadsGroupSize) |
         kThreadIds(resources.lastThreadIdComponent) | kLdsGranules(resources.ldsGranules);
}

u32 MakeVsStageWord(const VsOutputs& outputs, bool omitPointSizeAndEdgeFlag) {
  constexpr BitField kClip{0, 8}, kCull{8, 8}, kPointSize{16}, kEdgeFlag{17}, kRenderTarget{18}, kViewport{19};
  constexpr BitField kMiscVector{21}, kFirstDistances{22}, kSecondDistances{23}, kMiscSideBus{24};
  // A distance slot is in use whether it clips or culls, so the two vector bits come from the
  // union. With clipMask 0x03 and cullMask 0x10 the union is 0x13: both halves are non-zero, and
  // bits 22 and 23 are both set.
  const u32 distances = outputs.clipMask | outputs.cullMask;
  return kClip(outputs.clipMask) | kCull(outputs.cullMask) | kFirstDistances(Bits<0, 4>(distances) != 0) |
         kSecondDistances(Bits<4, 4>(distances) != 0) | kRenderTarget(outputs.renderTargetIndex) |
         kViewport(outputs.viewportIndex) | kMiscVector(outputs.miscVector) | kMiscSideBus(outputs.miscVector) |
         (omitPointSizeAndEdgeFlag ? 0 : kPointSize(outputs.pointSize) | kEdgeFlag(outputs.edgeFlag));
}

u32 MakeVsExportCountWord(u32 positionExports) {
  constexpr u32 kFourComponentsEach = 0x4444;
  // Each export takes four bits, so two exports keep 0x4444 & 0xFF = 0x44 and none gives 0. The
  // clamp keeps the mask within the four fields for larger counts.
  return kFourComponentsEach & LowMask(4 * std::min(positionExports, 4u));
}

u32 MakeVsParamExportWord(u32 lastParam) { return BitField{1, 5}(lastParam); }

u32 MakeGsStreamWord(std::span<const u32, 4> streamValues, bool streamsDiffer) {
  // The spacing is uneven: two bits lie free after each of the first two fields, but the fourth
  // follows the third directly at bit 22. The positions therefore cannot be computed from the
  // index.
  constexpr BitField kStreams[] = {{0, 6}, {8, 6}, {16, 6}, {22, 6}}, kStreamsDiffer{31};
  u32 word = kStreamsDiffer(streamsDiffer);
  for (u32 i = 0; i < streamValues.size(); ++i) word |= kStreams[i](streamValues[i]);
  return word;
}

u32 MakeGsWord(i32 instanceCount) {
  constexpr BitField kInstanced{0}, kCount{2, 7};
  // Zero and negative counts mean no instancing and give an empty word; a count of 1 still sets
  // the instanced bit, giving 1 | 1 << 2 = 5.
  return instanceCount > 0 ? kInstanced(true) | kCount(instanceCount) : 0;
}

u32 MakeStreamOutWord(const StreamOutState& state) {
  constexpr BitField kStreams{0, 4}, kRasterizedStream{4, 3}, kRasterizedMask{8, 4}, kUseMask{31};
  // The mask and the single stream exclude each other: bit 31 says that the mask is the one filled
  // in, and the other field stays zero.
  return kStreams(state.streamMask) | (state.useRasterizedMask ? kRasterizedMask(state.rasterizedMask) | kUseMask(true)
                                                               : kRasterizedStream(state.rasterizedStream));
}

u32 MakePsInputWord(bool generatesParams, bool hasFogSlot, i32 fogSlot, u32 inputCount) {
  constexpr BitField kInputs{0, 6}, kGeneratesParams{6}, kFogSlot{7, 7};
  // A negative slot asks for a new one behind the existing inputs. With three inputs, fog gets
  // slot 3 and the count becomes 4, so this must come before the count is packed.
  if (hasFogSlot && fogSlot < 0) fogSlot = i32(inputCount++);
  return kInputs(inputCount) | kGeneratesParams(generatesParams) | kFogSlot(hasFogSlot ? fogSlot : 0);
}

u32 MakePsExportFormatCode(u32 format) { return Bits<0, 4>(format); }

u32 MakeColorExportFormatWord(std::span<const u32, 8> codes) {
  u32 word = 0;
  for (u32 i = 0; i < codes.size(); ++i) word |= BitField{4 * i, 4}(codes[i]);
  return word;
}

u32 MakePsControlWord(const PsControl& control) {
  constexpr BitField kDepth{0}, kStencilValue{1}, kStencilOp{2}, kOrder{4, 2}, kKills{6}, kSampleMask{8};
  constexpr BitField kRunIfCulled{9}, kRunWithoutOutput{10}, kNoAlphaToCoverage{11}, kEarlyDepth{12}, kDirection{13, 2};

  // A shader that writes memory must run for every pixel, unless it asked for the depth test to come first.
  const bool runsForAll = control.writesMemory && !control.forcesEarlyDepth;
  // Retesting gives way to both memory writes and a forced early test. With retestsDepth alone the
  // order is 3; if the shader also writes memory it is 0, or 1 when early depth is forced.
  const bool mayRetest = control.retestsDepth && !control.writesMemory && !control.forcesEarlyDepth;
  const DepthOrder order = runsForAll  ? DepthOrder::Late
                           : mayRetest ? DepthOrder::EarlyThenRetest
                                       : DepthOrder::EarlyThenLate;
  // The direction matters only when depth is exported, and a shader that claims both directions is
  // treated as decreasing.
  const u32 direction = !control.exportsDepth ? 0 : control.depthOnlyDecreases ? 1 : control.depthOnlyIncreases ? 2 : 0;
  return kDepth(control.exportsDepth) | kStencilValue(control.exportsStencilValue) |
         kStencilOp(control.exportsStencilOp) | kOrder(order) | kKills(control.kills) |
         kSampleMask(control.exportsSampleMask) | kRunIfCulled(runsForAll) |
         kRunWithoutOutput(control.writesMemory && control.forcesEarlyDepth) |
         kNoAlphaToCoverage(control.exportsSampleMask) | kEarlyDepth(control.forcesEarlyDepth) | kDirection(direction);
}

}  // namespace qor::sc
