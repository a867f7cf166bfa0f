// How many patches a thread group takes, and where their data lies.
#include <limits>
#include <optional>

#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/graphics/compiled_stages.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

constexpr u32 kMaxGroupThreads = 256;
constexpr u32 kMaxGroupPatches = 16;
constexpr u32 kSharedMemoryBytes = 32768;
constexpr u32 kFactorBytesPerGroup = 16384;
constexpr u32 kVectorBytes = 16;
constexpr float kDefaultMaxFactor = 64;

// The dynamic mode keeps one dword of shared memory for its decision.
u32 ReservedBytes(const HwlZuSettings& settings) {
  return settings.Tessellation() == TessellationMode::Dynamic ? 4 : 0;
}

// With 3 input points of 32 bytes, 3 output points of 32 bytes and 2 patch constants, a patch
// takes 96 + 96 + 32 = 224 bytes, or just the 96 when its outputs go off-chip. A hull shader
// without output control points keeps its patch constants in shared memory even in the off-chip
// mode.
u32 SharedBytesPerPatch(const HwlZuSettings& settings, const sc::SCHullResult& hull, u32 vertexBytes) {
  const bool outputsOffchip = settings.Tessellation() == TessellationMode::Offchip && hull.outputControlPointSize != 0;
  const u32 outputBytes =
      hull.outputControlPointSize * hull.outputControlPoints + hull.patchConstantCount * kVectorBytes;
  return vertexBytes * hull.inputControlPoints + (outputsOffchip ? 0 : outputBytes);
}

// The tightest limit wins: threads, shared memory, factor space or the fixed cap. Patches of 32
// points give 256 / 32 = 8, while patches of 3 points would give 85 and are capped at 16. The
// answer is zero when not even one patch fits, and the caller must check for that.
u32 PatchCount(const HwlZuSettings& settings, const sc::SCHullResult& hull, u32 patchBytes) {
  const bool onChip = settings.Tessellation() == TessellationMode::OnChip;
  const u32 budget = onChip ? kSharedMemoryBytes : kSharedMemoryBytes >> std::min(settings.offchipBufferShift, 3u);
  // The extra byte keeps the patches and the reserved dword together strictly below the budget.
  // The budget is at least 32768 >> 3 = 4096, so the subtraction cannot wrap.
  const u32 spare = ReservedBytes(settings) == 0 ? 0 : ReservedBytes(settings) + 1;
  const u32 factorBytes = std::max(hull.factorBytes, 1u);
  const u32 count =
      std::min({kMaxGroupThreads / std::max({hull.inputControlPoints, hull.outputControlPoints, 1u}),
                (budget - spare) / std::max(patchBytes, 1u), kFactorBytesPerGroup / factorBytes, kMaxGroupPatches});
  // Outside the on-chip mode one dword for each patch also comes out of the factor space. With
  // 1024 factor bytes a patch, 16 patches leave (16384 - 64) / 1024, so 15 remain.
  return onChip ? count : std::min<u32>(count, (kFactorBytesPerGroup - count * sizeof(u32)) / factorBytes);
}

// A group's data lies in three runs: the inputs of all its patches, then their outputs, then their
// patch constants. For 4 patches with 96 bytes each of inputs and outputs, these begin at 0, 384
// and 768. When control points pass through, the outputs are the inputs, so the constants begin at
// 384.
TessellationConstants BuildConstants(const HwlZuSettings& settings, const sc::SCHullResult& hull, u32 vertexBytes,
                                     u32 patchCount) {
  const bool passesThrough = hull.outputControlPointSize == 0;
  const u32 inputPatchBytes = hull.inputControlPoints * vertexBytes;
  const u32 outputPatchBytes = passesThrough ? inputPatchBytes : hull.outputControlPoints * hull.outputControlPointSize;
  const u32 outputsOffset = passesThrough ? 0 : inputPatchBytes * patchCount;

  // No finite sum of factors lies below this, so it stands wherever no real threshold is computed.
  float threshold = -std::numeric_limits<float>::infinity();
  if (settings.Tessellation() == TessellationMode::Dynamic && settings.domainWavesPerSimd != 0) {
    // A domain whose value is 1 has 4 factors a patch, so 16 patches give 64 before scaling.
    const u32 factorsPerPatch = 2 * (ToUnderlying(hull.domain) + 1);
    threshold = float(factorsPerPatch * patchCount) * settings.tessellationFactorScale;
  }
  return {.inputControlPointBytes = vertexBytes,
          .outputControlPointBytes = passesThrough ? vertexBytes : hull.outputControlPointSize,
          .patchCount = patchCount,
          .outputControlPointsOffset = outputsOffset,
          .patchConstantBytes = hull.patchConstantCount * kVectorBytes,
          .patchConstantsOffset = outputsOffset + outputPatchBytes * patchCount,
          .outputPatchBytes = outputPatchBytes,
          .offchipFactorThreshold = threshold,
          .firstFactorIndex = hull.firstFactorIndex,
          .inputPatchBytes = inputPatchBytes};
}

}  // namespace

Status PlanTessellation(const HwlZuDevice& device, const CompiledStages& stages, TessellationState& state) {
  const HwlZuSettings& settings = device.Settings();
  const sc::SCHullResult& hull = stages[PipelineStage::Hull].hull;
  const u32 vertexBytes = stages[PipelineStage::Vertex].vertex.outputDwords * sizeof(u32);
  const u32 patchBytes = SharedBytesPerPatch(settings, hull, vertexBytes);
  const u32 patchCount = PatchCount(settings, hull, patchBytes);
  // Leaves `state` untouched, and keeps a count of zero out of the constants and the register.
  if (patchCount == 0) return Status::Failed;

  state.constants = BuildConstants(settings, hull, vertexBytes, patchCount);
  const u32 granuleBytes = device.Has(ChipTrait::OldPacketSet) ? 256 : 512;
  // The reserved dword can cost a whole granule: 16 patches of 224 bytes fill 7 granules of 512
  // exactly, and 4 bytes more make it 8.
  state.sharedMemoryGranules = DivRoundUp(patchBytes * patchCount + ReservedBytes(settings), granuleBytes);
  state.hullConfig = pm4::hull_config::kPatchCount(patchCount) |
                     pm4::hull_config::kInputControlPoints(hull.inputControlPoints) |
                     pm4::hull_config::kOutputControlPoints(hull.outputControlPoints);

  using namespace pm4::tessellation_parameters;
  state.parameters =
      kDomain(hull.domain) | kPartitioning(hull.partitioning) | kTopology(hull.outputTopology) |
      kDomainWavesPerSimd(settings.Tessellation() == TessellationMode::Dynamic ? settings.domainWavesPerSimd : 0) |
      kDistribution(device.EngineMode());
  state.maxFactor = hull.maxTessFactor != 0 ? hull.maxTessFactor : kDefaultMaxFactor;
  state.minFactor = 1;
  return Status::Ok;
}

// Refits a planned group to patches with another number of input control points, without the hull
// shader's description: what is needed is read back from the planned constants and the register
// value. The shared memory granules are not planned anew, so the new group must stay within the
// bytes of the old one.
std::optional<LargerPatches> LayOutLargerPatches(const HwlZuSettings& settings, const TessellationConstants& planned,
                                                 u32 hullConfig, u32 controlPoints) {
  using namespace pm4::hull_config;
  const u32 vertexBytes = planned.inputControlPointBytes;
  const u32 outputPoints = kOutputControlPoints.Get(hullConfig);
  const bool passesThrough =
      planned.outputControlPointsOffset == 0 && planned.outputPatchBytes == planned.inputPatchBytes;
  const bool outputsOffchip = settings.Tessellation() == TessellationMode::Offchip && !passesThrough;
  // What a patch keeps in shared memory besides its input control points.
  const u32 besideInputs =
      outputsOffchip ? 0 : (passesThrough ? 0 : planned.outputPatchBytes) + planned.patchConstantBytes;
  const u32 plannedBytes = planned.patchCount * (planned.inputPatchBytes + besideInputs);
  const u32 patchBytes = controlPoints * vertexBytes + besideInputs;
  // Planned as 16 patches of 96 + 128 bytes, a group has 3584 bytes; with 16 points of 32 bytes a
  // patch takes 640, so 5 patches fit. As the count never exceeds the planned one, getting past
  // the zero check also means that the division by the planned count below is valid.
  const u32 patches = std::min({planned.patchCount, kMaxGroupThreads / std::max({controlPoints, outputPoints, 1u}),
                                patchBytes == 0 ? planned.patchCount : plannedBytes / patchBytes});
  if (patches == 0) return std::nullopt;

  TessellationConstants constants = planned;
  constants.patchCount = patches;
  constants.inputPatchBytes = controlPoints * vertexBytes;
  constants.outputPatchBytes = passesThrough ? constants.inputPatchBytes : planned.outputPatchBytes;
  constants.outputControlPointsOffset = passesThrough ? 0 : constants.inputPatchBytes * patches;
  constants.patchConstantsOffset = constants.outputControlPointsOffset + constants.outputPatchBytes * patches;
  // The threshold is the sum of a group's factors, so many for each patch.
  constants.offchipFactorThreshold = planned.offchipFactorThreshold * float(patches) / float(planned.patchCount);
  return LargerPatches{constants,
                       kPatchCount(patches) | kInputControlPoints(controlPoints) | kOutputControlPoints(outputPoints)};
}

}  // namespace qor
