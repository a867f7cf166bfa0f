// The registers that connect the shader stages: the primitive type, the primitive grouping that draws refine, on-chip
// geometry sizes, the pixel shader's inputs, and writing them all after a commit.
#include "driver/hwl/pipeline/stage_registers.h"

#include <algorithm>
#include <cassert>

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/fetch_subroutine.h"
#include "driver/hwl/shader/instances.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

using namespace pm4;

namespace {

// Codes 33 to 64 are patch lists of 1 to 32 control points: the code less 32 is the count.
constexpr u32 kFirstPatchTopology = 33, kLastPatchTopology = 64;
// Ring sizes are counted in blocks of this many bytes.
constexpr u32 kRingGranule = 128;
// An input of this semantic matches an output of the same semantic whatever its index.
constexpr u32 kAnyIndexSemantic = 9;

namespace ps_input {
// One pixel input packed into a word. BuildPixelInputs packs with these fields and BuildPsInputs
// unpacks with them, so neither can change alone.
constexpr BitField kSemantic{0, 8};
constexpr BitField kIndex{8, 8};
constexpr BitField kSlot{20, 8};
constexpr BitField kComponents{28, 2};  // the default value when no output matches
constexpr BitField kFlat{30};
}  // namespace ps_input

constexpr u32 kClipDistanceSemantic = 7, kCullDistanceSemantic = 8;
constexpr bool IsDistance(u32 semantic) {
  return semantic == kClipDistanceSemantic || semantic == kCullDistanceSemantic;
}

// A zero multiple gives 0 instead of a division by zero; otherwise 10 aligned to 4 gives 8.
constexpr u32 AlignDownTo(u32 value, u32 multiple) { return multiple == 0 ? 0 : value / multiple * multiple; }

}  // namespace

// Patch codes are computed, the others looked up. A code that is neither a patch list nor in the
// table gives a default shape.
PrimitiveShape ShapeOfTopology(u32 code) {
  using enum PrimitiveType;
  struct Row {
    u32 code;
    PrimitiveType type;
    // Counts the adjacent vertices too: 6 for a triangle with adjacency, which GeometryInputOf
    // halves to 3.
    u32 vertices;
    bool adjacency, strip;
  };
  static constexpr Row kRows[] = {
      {1, PointList, 1, false, false},
      {2, LineList, 2, false, false},
      {3, LineStrip, 2, false, true},
      {4, TriangleList, 3, false, false},
      {5, TriangleStrip, 3, false, true},
      {7, Type19, 4, false, false},
      {8, PointList, 1, false, false},
      {10, LineListAdjacency, 4, true, false},
      {11, LineStripAdjacency, 4, true, true},
      {12, TriangleListAdjacency, 6, true, false},
      {13, TriangleStripAdjacency, 6, true, true},
  };
  // Code 35 gives 3 control points. The non-zero count is what tells GeometryInputOf that the
  // primitive is a patch.
  if (code >= kFirstPatchTopology && code <= kLastPatchTopology)
    return {.type = ToUnderlying(PatchList), .controlPoints = code - (kFirstPatchTopology - 1)};
  for (const Row& row : kRows) {
    if (row.code == code) return {ToUnderlying(row.type), 0, row.vertices, row.adjacency, row.strip};
  }
  return {};
}

// The low byte of the stage-enable register; UpdateStageEnable replaces that byte and keeps the
// upper bits.
u32 StageEnableByte(bool geometry, bool tessellation) {
  constexpr u32 kAlone = 0x00, kGeometry = 0xB0, kTessellation = 0x45, kBoth = 0xAD;
  if (tessellation) return geometry ? kBoth : kTessellation;
  return geometry ? kGeometry : kAlone;
}

// The shift drops adjacent vertices: 6 >> 1 is 3 and 4 >> 1 is 2. Patches reach the geometry stage
// as triangles after tessellation, unless the adapter is restricted; otherwise as their raw
// control points, the one case that yields false.
GeometryInput GeometryInputOf(const PrimitiveShape& primitive, bool tessellation, bool restrictedAdapter) {
  constexpr u32 kTessellatedVertices = 3;
  if (primitive.controlPoints == 0) return {primitive.verticesPerPrimitive >> primitive.adjacency, true};
  if (tessellation && !restrictedAdapter) return {kTessellatedVertices, true};
  return {primitive.controlPoints, false};
}

// The groups that fit in on-chip memory: as many whole primitives' input vertices and output as the budget holds.
OnChipGsResult ComputeOnChipGs(const OnChipGsInputs& in, const SettingsBlock& settings) {
  OnChipGsResult result;
  auto& g = result.g;
  // The slots of g: 0 vertices per wave, 1 most primitives, 2 input bytes of a vertex, 3 output
  // bytes of one instance, 4 and 5 vertices and primitives of an on-chip group, 6 the group's
  // bytes, 7 the input's share of them. WriteGeometryRings reads them by these numbers.
  g[2] = in.vertexBytes;
  u32 streamBytes = 0;
  for (u32 bytes : in.streamBytes) streamBytes += bytes;
  g[3] = streamBytes * in.maxOutputVertices;
  bool onChip = in.onChip;
  if (onChip) {
    const u32 limit = in.budget;
    const u32 instances = std::max(in.instances, 1u);
    // One input primitive yields the output of all its instances, and these must fit together.
    const u32 primitiveBytes = instances * g[3];
    const u32 v = in.verticesPerPrimitive;
    const u32 primitiveInput = v * g[2];
    // A shader that reads or writes nothing has no on-chip size to fit.
    if (primitiveBytes == 0 || primitiveInput == 0) {
      onChip = false;
    } else {
      const u32 waves = settings.onChipGeometryWaveSize;
      // Starts from the group size that the settings ask for and shrinks it only when it exceeds
      // the budget.
      u32 input = waves * primitiveInput;
      u32 output = waves * primitiveBytes;
      // Rounded up to whole blocks: 1600 bytes become 1664, which is 13 blocks of 128.
      g[6] = (input + output + kRingGranule - 1) / kRingGranule * kRingGranule;
      if (g[6] > limit) {
        g[6] = limit;
        // Splits the budget in the ratio of input to output and rounds the input up to whole
        // primitives. With 96 bytes in, 160 out and a limit of 4000, the share is 1500, so input
        // is 1536 and output 2400, or 15 primitives. The product is 64 bits wide so that it cannot
        // overflow.
        input = AlignDownTo(u32(u64{primitiveInput} * limit / (primitiveInput + primitiveBytes)) - 1 + primitiveInput,
                            primitiveInput);
        // Rounding up can lift the input above the limit; the inner min keeps the subtraction from
        // wrapping.
        output = AlignDownTo(limit - std::min(input, limit), primitiveBytes);
      }
      g[5] = output / primitiveBytes;
      g[4] = input / g[2];
      // When every vertex counts, the limit is v - 1 lower: 48 vertices of triangles give 46.
      // Otherwise it is a whole number of primitives, 48. Fewer than v vertices give 0, which ends
      // the on-chip attempt below.
      g[4] = in.countsEveryVertex ? (g[4] >= v ? g[4] - v + 1 : 0) : AlignDownTo(g[4], v);
      g[7] = input;
      // A group that is too small, counting instances, goes off chip after all. The slots filled
      // above then keep their values, so result.onChip decides whether they count.
      onChip = g[5] * instances >= settings.onChipGeometryMinPrimitives && g[4] != 0;
    }
  }
  u32 depth = settings.geometryPrimitiveDepth + settings.waveSize;
  // Primitives with adjacency get half the depth.
  if (in.adjacency) depth /= 2;
  if (onChip) {
    // The depth may lower the primitive count further, so slot 1 is copied only after this.
    g[5] = std::min(depth, g[5]);
    g[1] = g[5];
    g[0] = g[4];
  } else {
    g[1] = std::min(depth, settings.geometryPrimitivesPerExportWave);
    g[0] = settings.exportVerticesPerGeometryWave;
  }
  result.onChip = onChip;
  return result;
}

// With 3 points in at 64 bytes, 3 out at 32 and 2 patch constants, a patch takes 192 + 96 + 32 =
// 320 bytes. In mode 2 only the 192 bytes of input count, provided that the hull program writes
// control points.
u32 PatchBytes(const TessellationFacts& facts, u32 hullMode) {
  constexpr u32 kConstantBytes = 16;
  const u32 input = facts.vertexOutputBytes * facts.inputControlPoints;
  if (hullMode == 2 && facts.outputBytesPerControlPoint != 0) return input;
  return input + facts.outputControlPoints * facts.outputBytesPerControlPoint + facts.patchConstants * kConstantBytes;
}

u32 ComputePatchesPerGroup(const TessellationFacts& facts, u32 hullMode, const SettingsBlock& settings) {
  constexpr u32 kOffChipBudget = 32768;
  constexpr u32 kGuardBytes = 4;
  const u32 budget = hullMode == 0 ? kOffChipBudget : settings.tessellationBufferDwords * sizeof(u32);
  const u32 bytes = PatchBytes(facts, hullMode);
  // No bytes means no limit can be derived. ComputeGroupSize asks only when the size is not zero,
  // so this 0 never becomes its minimum.
  if (bytes == 0) return 0;
  u32 patches = budget / bytes;
  // Mode 1 keeps 4 bytes free behind the patches, which ComputeTessellationConfig adds to the
  // shared memory. A budget of 32768 bytes and patches of 512 give 63, not 64.
  if (hullMode == 1 && patches != 0 && patches * bytes + kGuardBytes >= budget) --patches;
  return patches;
}

// The hull ring's size is the device's own setting: every device computes it again.
u32 ComputeGroupSize(const TessellationFacts& facts, u32 hullMode, const SettingsBlock& settings) {
  constexpr u32 kThreadsPerGroup = 256;
  const u32 ring = settings.hullRingDwords * sizeof(u32);
  const u32 bytes = PatchBytes(facts, hullMode);
  // At least 1, so that the thread limit below never divides by zero.
  const u32 points = std::max({facts.inputControlPoints, facts.outputControlPoints, 1u});
  u32 size = settings.patchesPerGroupOverride != 0 ? settings.patchesPerGroupOverride : settings.patchesPerGroup;
  if (bytes != 0) size = std::min({size, ComputePatchesPerGroup(facts, hullMode, settings), ring / bytes});
  // A group has at most 256 threads, one per control point of the larger side: 32 points allow 8
  // patches.
  size = std::min(size, kThreadsPerGroup / points);
  // Sets aside 4 bytes of the ring for each patch found so far. A ring of 8192 bytes and patches
  // of 512 give 16, then (8192 - 64) / 512 = 15. The inner min prevents a wrap; the result can be
  // 0, which the caller raises to 1.
  if (hullMode != 0 && bytes != 0) size = std::min(size, (ring - std::min(ring, 4 * size)) / bytes);
  return size;
}

// Inputs and outputs are both sorted by semantic and index, so the search for each input goes on from the last match.
u32 BuildPsInputs(std::span<const u32> inputWords, std::span<const StageOutput> outputs,
                  std::array<u32, kPixelInputSlots>& slots) {
  using namespace ps_input;
  u32 count = 0;
  size_t start = 0;
  for (const u32 word : inputWords) {
    const u32 slot = kSlot.Get(word);
    assert(slot < kPixelInputSlots);
    // Without asserts, an input beyond the array is skipped so that the write below stays in
    // bounds.
    if (slot >= kPixelInputSlots) continue;
    const u32 semantic = kSemantic.Get(word), index = kIndex.Get(word);
    const u32 form = pixel_attribute::kDefaultValue(kComponents.Get(word)) | pixel_attribute::kFlat(kFlat.Get(word));
    // Stands unless an output is found: the register then supplies the default value that the
    // input names.
    u32 value = form | pixel_attribute::kUseDefault;
    bool matched = false;
    for (size_t i = start; i < outputs.size(); ++i) {
      const StageOutput& output = outputs[i];
      if (output.semantic != semantic || (semantic != kAnyIndexSemantic && output.index != index)) continue;
      value = form | pixel_attribute::kParameter(output.parameter);
      matched = true;
      // The start moves only when the first remaining output matched. A match further on leaves
      // it, so the outputs passed over can still serve later inputs.
      if (i == start) ++start;
      break;
    }
    // The index is the register's number. A register that holds a clip or cull distance beside other values is
    // exported once, under the first of them, which the others take.
    const auto sameRegister = std::ranges::find(outputs, u8(index), &StageOutput::index);
    // Only distances may share a register this way; any other input without a match keeps its
    // default. The search covers all outputs, also those before the start.
    if (!matched && sameRegister != outputs.end() && (IsDistance(semantic) || IsDistance(sameRegister->semantic))) {
      value = form | pixel_attribute::kParameter(sameRegister->parameter);
    }
    slots[slot] = value;
    // The highest slot plus one, not the number of inputs: inputs in slots 0 and 3 give 4.
    count = std::max(count, slot + 1);
  }
  return count;
}

// Folds four bits per target into one: 0x0F0F exports targets 0 and 2 and gives 0x05.
u8 PsOutputMask(u32 exportWord) {
  constexpr u32 kTargets = 8;
  u8 mask = 0;
  for (u32 target = 0; target < kTargets; ++target) {
    if (BitField{4 * target, 4}.Get(exportWord) != 0) mask |= u8(1u << target);
  }
  return mask;
}

// Only the type register is updated here. The grouping also depends on the shape, and
// UpdateStageEnable computes it again when the topology or a geometry-side stage is dirty.
void HwlPipelineManager::SetPrimitiveTopology(u32 code) {
  primitive_ = ShapeOfTopology(code);
  primitive_type::kType.Set(registers_.primitiveType, primitive_.type);
}

// Refines the word that ComputeVgtConfig built. Apart from the distributor's bit, which is written
// either way, this only sets bits; they stay until ComputeVgtConfig starts again.
void HwlPipelineManager::UpdateVgtConfig(const VgtDrawFlags& draw) {
  using namespace primitive_grouping;
  const SettingsBlock& settings = device_.Settings();
  u32& config = registers_.vgtConfig;
  const bool endOfDraw = kSwitchAtEndOfDraw.Get(config) ||
                         primitive_.type == ToUnderlying(PrimitiveType::TriangleStripAdjacency) || draw.resets ||
                         draw.streamDriven || settings.engineCount < kEnginesWithReset;
  kDistributorSwitchesAtEndOfDraw.Set(config, endOfDraw);
  if (!endOfDraw) {
    kPartialExportWaves.Set(config, 1);
    kSwitchAtEndOfInstance.Set(config, 1);
  } else if (mode_.Has(StageMode::Geometry)) {
    // The groups that fill one export wave, compared with the table's depth less 3. With 256
    // primitives per wave and groups of 16 there are 16 groups: a depth of 16 needs partial waves,
    // a depth of 32 does not.
    const u32 groups = settings.geometryPrimitivesPerExportWave / (kLastPrimitive.Get(config) + 1);
    if (groups + 3 >= settings.geometryTableDepth) kPartialExportWaves.Set(config, 1);
  }
  // Comes after the branch above, which may just have set the end-of-instance switch.
  if (kSwitchAtEndOfInstance.Get(config) && draw.instanced && settings.setting407) kPartialVertexWaves.Set(config, 1);
  // Kept for WriteVgtConfigIfChanged to compare with, and for ComputeVgtConfig to apply again
  // after a rebuild.
  lastDraw_ = draw;
}

void HwlPipelineManager::WriteVgtConfigIfChanged(bool streamDriven, bool instanced, bool resets) {
  if (!device_.Settings().newPacketSet) return;
  const VgtDrawFlags draw{streamDriven, instanced, resets};
  const bool sameShape = draw.streamDriven == lastDraw_.streamDriven && draw.resets == lastDraw_.resets;
  // Instancing affects the word only under this setting, so without it a change of instancing
  // alone writes nothing.
  if (sameShape && (draw.instanced == lastDraw_.instanced || !device_.Settings().setting407)) return;
  UpdateVgtConfig(draw);
  device_.Commands().WritePrimitiveState(registers_.primitiveType, registers_.vgtConfig, registers_.tessConfigA);
}

void HwlPipelineManager::UpdateStageEnable() {
  const bool geometry = HasGeometry(), tessellation = HasTessellation();
  u32& enable = registers_.stageEnable;
  enable = (enable & ~0xFFu) | StageEnableByte(geometry, tessellation);
  // ComputeTessellationConfig sets this bit and does not run without tessellation, so a value from
  // earlier draws is cleared here.
  if (!tessellation) stage_enables::kOffchipHull.Set(enable, 0);
  using enum PipelineDirty;
  // Must follow the update of the low byte, since the device adjusts the finished enable word at
  // the end of this call.
  if (dirty_.HasAny({Vertex, Hull, Domain, Geometry, Topology})) ComputeVgtConfig();
  if (device_.Settings().newPacketSet) ComputeVertexWaveLimit();
}

void HwlPipelineManager::ComputeVgtConfig() {
  using namespace primitive_grouping;
  const SettingsBlock& settings = device_.Settings();
  const bool tessellation = HasTessellation(), geometry = HasGeometry();
  u32& config = registers_.vgtConfig;
  if (tessellation) {
    // Goes first: it assigns the whole grouping word, which would wipe out fields set before it.
    ComputeTessellationConfig();
  } else if (primitive_.type != ToUnderlying(PrimitiveType::PatchList)) {
    kLastPrimitive.Set(config, settings.primitivesPerGroup - 1);
    registers_.tessConfigA = 0;
  } else {
    constexpr u32 kPatchThreads = 256;
    // Patches without a hull stage still fill at most 256 threads. The field holds the size less
    // one: 4 control points give 63.
    kLastPrimitive.Set(config, kPatchThreads / std::max(primitive_.controlPoints, 1u) - 1);
    registers_.tessConfigA = hull_config::kInputControlPoints(primitive_.controlPoints);
  }
  kPartialVertexWaves.Set(config, mode_.Has(StageMode::StreamOutput) || settings.setting394);
  kSwitchAtEndOfDraw.Set(config, settings.setting370);
  const auto readsPrimitiveId = [](const ShaderInstance* instance) {
    return instance && instance->Output().declaresPrimitiveId;
  };
  // Primitive IDs matter here only with tessellation; a stage without an instance counts as not
  // reading them.
  const bool primitiveId =
      tessellation && (readsPrimitiveId(hs_) || readsPrimitiveId(ds_) || (geometry && readsPrimitiveId(gs_)));
  kPartialExportWaves.Set(config, primitiveId);
  kSwitchAtEndOfInstance.Set(config, primitiveId);
  device_.AdjustPrimitiveGrouping(config, tessellation, geometry);
  if (settings.newPacketSet) {
    // The rebuild dropped what the last draw had refined. A following draw with the same flags
    // writes nothing new, so they are applied again here.
    UpdateVgtConfig(lastDraw_);
    if (settings.variantB) {
      constexpr u32 kTwoGroupsPerWave = 2;
      constexpr BitField kTessellatorDistribution{17, 2};
      kGroupsPerWave.Set(config, kTwoGroupsPerWave);
      // Reads the word that ComputeTessellationConfig stored above, so it is current for this
      // commit.
      if (tessellation && kTessellatorDistribution.Get(registers_.tessConfigB) == 3) {
        (geometry ? kPartialExportWaves : kPartialVertexWaves).Set(config, 1);
      }
    }
  }
  // A copy program that chooses viewports cannot share the vertices that it exports.
  const bool noReuse = geometry && gs_ &&
                       vertex_outputs::kViewportIndex.Get(gs_->Geometry().copyShader.outputControlWord) &&
                       !gs_->Geometry().hasMatchingExportChain;
  // Written in both cases, so that reuse returns once the geometry program changes.
  stage_config::kVertexReuseOff.Set(registers_.stageConfigWord, noReuse);
  device_.AdjustStageEnable(registers_.stageEnable, tessellation, geometry);
}

// The patches of a thread group, and what the hull stage's shared memory holds of them.
void HwlPipelineManager::ComputeTessellationConfig() {
  const SettingsBlock& settings = device_.Settings();
  const TessellationFacts facts = TessellationFactsOf();
  // The mode comes from the hull instance's key, so the sizes agree with the program that was
  // looked up.
  const u32 mode = kHullKeyMode.Get(keys_.hull.flags);
  u32 size = ComputeGroupSize(facts, mode, settings);
  device_.AdjustGroupLimit(size, HasGeometry(), facts.inputControlPoints, facts.outputControlPoints);
  // A group of 0 patches would make the size less one wrap around.
  groupSize_ = std::max(size, 1u);
  registers_.vgtConfig = groupSize_ - 1;
  registers_.tessConfigA = hull_config::kPatchCount(groupSize_) |
                           hull_config::kInputControlPoints(primitive_.controlPoints) |
                           hull_config::kOutputControlPoints(facts.outputControlPoints);
  registers_.tessConfigB = hs_ ? hs_->TessellationWord() : 0;
  constexpr BitField kDomainWaves{10, 4};
  const bool onChip = mode != 0;
  stage_enables::kOffchipHull.Set(registers_.stageEnable, onChip);
  if (onChip && (keys_.geometry.variant & 1)) kDomainWaves.Set(registers_.tessConfigB, 0);
  constexpr u32 kDecisionBytes = 4;
  // In mode 1, 8 patches of 320 bytes take 2564 bytes, or 641 dwords. Unless the device adjusts
  // that, it is 6 granules of 128 or 11 of 64.
  const u32 bytes = groupSize_ * PatchBytes(facts, mode) + (mode == 1 ? kDecisionBytes : 0);
  const u32 dwords = device_.AdjustHullLdsSize(registers_.tessConfigA, DivRoundUp(bytes, u32{sizeof(u32)}));
  const u32 granule = settings.oldPacketSet ? 64 : 128;
  // With tessellation the vertex program writes its outputs to shared memory, so its own resource
  // word is the base and gains the size here.
  registers_.hsLimits = vs_ ? vs_->Output().resourceWord2 : 0;
  local_resources2::kSharedMemoryGranules.Set(registers_.hsLimits, DivRoundUp(dwords, granule));
}

// How many early vertex waves may take their export space before the pixel waves need it.
void HwlPipelineManager::ComputeVertexWaveLimit() {
  const SettingsBlock& settings = device_.Settings();
  u32& limit = registers_.vertexWaveLimit;
  // A fixed setting bypasses both the calculation and the clamp to the field.
  if (settings.fixedVertexWaveLimit != 0) {
    limit = settings.fixedVertexWaveLimit;
    return;
  }
  limit = 0;
  if (settings.vertexWaveLimit == 0) return;
  u32 scalars = 0, vectors = 0;
  u32 stageScratch = 0;
  if (HasGeometry()) {
    if (gs_) {
      // With a geometry shader, its copy program is the one that exports the vertices, so its
      // registers count.
      scalars = gs_->Geometry().copyProgram.sgprCount, vectors = gs_->Geometry().copyProgram.vgprCount;
      stageScratch = gs_->Geometry().copyProgram.scratchDwords;
    }
  } else if (const ShaderInstance* last = HasTessellation() ? static_cast<const ShaderInstance*>(ds_) : vs_) {
    scalars = last->Output().sgprCount, vectors = last->Output().vgprCount;
    stageScratch = last->Output().scratchDwords;
    // The fetch subroutine runs within the vertex program, so the larger need of the two counts.
    // It plays no part when the domain program comes last.
    if (last == vs_ && fetch_) {
      scalars = std::max(scalars, fetch_->ScalarRegisterCount() + 1);
      vectors = std::max(vectors, fetch_->VectorRegisterCount() + 1);
    }
  }
  // Without a program to measure the limit stays 0.
  if (scalars == 0 || vectors == 0) return;
  const u32 units = settings.maxActiveUnitsPerArray * 4;
  // Register counts are rounded to allocation steps: 30 scalars take 32, 31 take 40, and 5 vectors
  // take 8. The scarcer kind decides how many waves fit.
  u32 waves = std::min(settings.scalarRegisterCount / AlignDownTo(scalars + 9, 8) * units,
                       settings.vectorRegisterCount / AlignDownTo(vectors + 3, 4) * units);
  // When both stages use scratch memory, they draw on one ring, whose waves are shared out among
  // the shader arrays.
  if (ps_ && ps_->Output().scratchDwords != 0 && stageScratch != 0) {
    const u32 engines = settings.arraysPerEngine * settings.engineCount;
    waves = std::min(waves, rings_->graphicsScratch.WaveCount() / std::max(engines, 1u));
  }
  // Signed, so that few waves go below zero and are clamped rather than wrap. A setting of 32 and
  // 20 waves give min(32, 19) - 1 = 18.
  const i32 value = std::min(i32(settings.vertexWaveLimit), i32(waves) - 1) - 1;
  limit = u32(std::clamp(value, 0, i32(late_allocation::kWaves.Max())));
}

void HwlPipelineManager::CommitGeometry() {
  HwlCmdBuffer& stream = device_.Commands();
  if (HasGeometry() && gs_) {
    gs_->Bind();
    scratchDwords_[ToUnderlying(StageCode::Geometry)] = gs_->Output().scratchDwords;
  } else {
    // The mode of an earlier geometry shader would otherwise remain in force.
    GeometryInstance::ResetGeometryMode(device_);
    scratchDwords_[ToUnderlying(StageCode::Geometry)] = 0;
  }
  if (mode_.Has(StageMode::StreamOutput)) {
    // The room is reserved before the state writes its registers. The return then skips the zeros
    // below, which would turn the output off again.
    stream.Reserve(HwlStreamOutState::kWriteRoom.dwords[0]);
    return BoundStreamOut()->WriteRegisters(stream);
  }
  // Clears what an earlier shader with stream output left in these registers.
  stream.SetContextReg(ContextReg::StreamOutBuffers, 0);
  stream.SetContextReg(ContextReg::StreamOutConfig, 0);
}

void HwlPipelineManager::WriteGeometryRings() {
  const SettingsBlock& settings = device_.Settings();
  HwlCmdBuffer& stream = device_.Commands();
  auto& rings = registers_.geometryRings;
  constexpr BitField kVertices{0, 11}, kPrimitives{11, 11}, kMaxPrimitives{0, 11}, kVerticesPerWave{0, 11};
  constexpr BitField kGeometryDepth{0, 4};
  if (HasGeometry() && gs_) {
    // Needs the sizes of the current stages, so ComputeOnChipGeometry must have run first.
    const auto& g = onChipGs_.g;
    kVertices.Set(rings[0], g[4]);
    kPrimitives.Set(rings[0], g[5]);
    kMaxPrimitives.Set(rings[1], g[1]);
    kVerticesPerWave.Set(rings[2], g[0]);
    kGeometryDepth.Set(rings[3], settings.setting392);
    // The stage that feeds the geometry shader: the domain program with tessellation, else the
    // vertex program.
    const ShaderInstance* exporter = HasTessellation() ? static_cast<const ShaderInstance*>(ds_) : vs_;
    registers_.exportStageResource = exporter ? exporter->Output().resourceWord2 : 0;
    constexpr u32 kOnChipRings = 3;
    constexpr BitField kModeField{21, 2}, kExportSharedMemory{20, 9}, kSharedMemoryOfGroup{7, 9};
    if (kModeField.Get(gs_->ModeWord()) == kOnChipRings) {
      gs_->WriteRingStride(g[7] / sizeof(u32));
      // The field starts at bit 7, so it reads the group's bytes in blocks of 128: 1664 gives 13.
      kExportSharedMemory.Set(registers_.exportStageResource, kSharedMemoryOfGroup.Get(g[6]));
    }
    const sc::SCGeometryResult& geometry = gs_->Geometry();
    const u32 exportDwords = exporter ? exporter->Output().vertex.exportRingStride : 0;
    rings_->exportRing.SetRequirement(exportDwords);
    // The requirement is stored on every call, but the ring is resized only to grow, so switching
    // between shaders does not reallocate it each time.
    if (exportDwords > rings_->exportRing.SizeBasis()) rings_->exportRing.Resize(exportDwords);
    GeometryStreamLayout layout{.maxVertices = geometry.maxOutputVertices};
    std::ranges::copy(geometry.streamVertexSizes, layout.vertexDwords.begin());
    u32 geometryDwords = 0;
    // All streams share the geometry ring, so its requirement is their sum.
    for (u32 i = 0; i < layout.vertexDwords.size(); ++i) geometryDwords += layout.DwordsOf(i);
    rings_->geometryRing.SetLayout(layout);
    rings_->geometryRing.SetRequirement(geometryDwords);
    if (geometryDwords > rings_->geometryRing.SizeBasis()) rings_->geometryRing.Resize(geometryDwords);
    // Comes after the on-chip branch, which may have put the shared-memory size into this word.
    stream.SetShReg(StageReg(HwStage::Export, StageField::Resources2), registers_.exportStageResource);
  } else {
    rings = {};
    rings_->exportRing.SetRequirement(0);
    rings_->geometryRing.SetRequirement(0);
  }
  // Entries 1 to 3 go to consecutive registers; entry 0 has its own, which the old packet set does
  // not write.
  stream.SetContextRegs(ContextReg::GeometryPerExport, std::span(rings).subspan(1));
  if (!settings.oldPacketSet) stream.SetContextReg(ContextReg::GeometryOnChipGroup, rings[0]);
}

void HwlPipelineManager::BuildPixelInputs() {
  using namespace ps_input;
  // Cleared before the early return, so that EmitStageRegisters then writes no attributes.
  registers_.psInputCount = 0;
  const ShaderInstance* last = LastVertexStage();
  if (!ps_ || !last) return;
  // With a geometry shader the rasteriser sees the outputs of its copy shader, not those of the
  // geometry program.
  const sc::SCVertexResult& vertex = HasGeometry() ? gs_->Geometry().copyShader : last->Output().vertex;
  std::array<StageOutput, sc::kMaxStageRegisters> outputs{};
  u32 outputCount = 0;
  for (const sc::SCOutputEntry& output : vertex.outputs) {
    outputs[outputCount++] = {output.semantic, output.semanticIndex, output.registerIndex};
  }
  std::array<u32, sc::kMaxStageRegisters> words{};
  u32 wordCount = 0;
  for (const sc::SCPsInputEntry& input : ps_->Pixel().inputs) {
    words[wordCount++] = kSemantic(input.semantic) | kIndex(input.semanticIndex) | kSlot(input.registerIndex) |
                         kComponents(input.defaultValue) | kFlat(input.isFlat);
  }
  registers_.psInputCount =
      qor::BuildPsInputs(std::span(words).first(wordCount), std::span(outputs).first(outputCount), registers_.psInputs);
}

void HwlPipelineManager::EmitStageRegisters() {
  HwlCmdBuffer& stream = device_.Commands();
  const SettingsBlock& settings = device_.Settings();
  stream.SetContextReg(ContextReg::StageEnables, registers_.stageEnable);
  stream.SetContextReg(ContextReg::StageConfig, registers_.stageConfigWord);
  // The new packet set sends these two words within WritePrimitiveState instead.
  if (settings.oldPacketSet) {
    stream.SetContextReg(ContextReg::PrimitiveGrouping, registers_.vgtConfig);
    stream.SetContextReg(ContextReg::HullConfig, registers_.tessConfigA);
  }
  WritePrimitiveState();
  if (mode_.Has(StageMode::Tessellation)) {
    device_.WriteLocalProgramWord2(registers_.hsLimits);
    stream.SetContextReg(ContextReg::TessellationParameters, registers_.tessConfigB);
  }
  // Only the slots in use are written.
  if (registers_.psInputCount != 0) {
    stream.SetContextRegs(ContextReg::PixelAttributes, std::span(registers_.psInputs).first(registers_.psInputCount));
  }
  if (settings.newPacketSet) stream.SetShReg(ShReg::VertexLateAllocation, registers_.vertexWaveLimit);
}

// The old packet set keeps the grouping in context registers, which the register shadow carries over.
void HwlPipelineManager::WritePrimitiveState() {
  HwlCmdBuffer& stream = device_.Commands();
  // Only the primitive type goes out here; EmitStageRegisters writes the rest.
  if (device_.Settings().oldPacketSet) return stream.SetConfigReg(config::kPrimitiveType, registers_.primitiveType);
  stream.WritePrimitiveState(registers_.primitiveType, registers_.vgtConfig, registers_.tessConfigA);
}

}  // namespace qor
