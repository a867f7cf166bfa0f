/*
 * Turns a root signature's description into one layout for each stage, the registers for the
 * translator and a slot for each parameter and stage. The slots are numbered here while the
 * placements that they index are made by the stage layouts, so both must walk the visible
 * parameters in the same order. IsConsistent comes last, as it compares the slots with the
 * finished layouts.
 */
#include "driver/d3d12/pipeline/layout/root_signature.h"

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/resource/sampler.h"

namespace qor {

LayoutMode LayoutModeOf(const DdiSettings& settings) {
  return settings.rangeRootSignatures == 1 ? LayoutMode::Ranges : LayoutMode::Expanded;
}

Status DdiDescriptorLayout::Init(const Ddi12Device& device, const ddi::RootSignatureDesc& desc) {
  // The arrays indexed by parameter have this many elements, so the loops below rely on this
  // check.
  if (desc.parameterCount > kMaxRootParameters) return Status::InvalidArgument;
  parameterCount_ = std::min(device.Settings().maxRootParameters, desc.parameterCount);

  Vector<SamplerWords> samplers;
  for (const ddi::StaticSampler& sampler : std::span(desc.staticSamplers, desc.staticSamplerCount)) {
    if (!samplers.PushBack(BuildStaticSampler(device.Gpu(0).Chip(), sampler))) return Status::OutOfMemory;
  }
  if (!BuildIlcRootSignature(desc, samplers, registers_)) return Status::InvalidArgument;

  const LayoutMode mode = LayoutModeOf(device.Settings());
  for (u32 i = 0; i < parameterCount_; ++i) {
    const ddi::RootParameter& parameter = desc.parameters[i];
    if (!TakesTableBound(parameter, mode)) continue;
    // A table takes a bound only when one of its ranges is unbounded, so there is a first range to
    // read.
    const bool ofSamplers = parameter.table.ranges[0].type == ddi::DescriptorRangeType::Sampler;
    boundingHeaps_[i] = ofSamplers ? ddi::DescriptorHeapType::Sampler : ddi::DescriptorHeapType::CbvSrvUav;
  }
  for (PipelineStage stage : kPipelineStages) {
    QOR_TRY(stageLayouts_[stage].Build(desc, stage, mode));
    for (u32 i = 0, seen = 0; i < desc.parameterCount; ++i) {
      const ddi::RootParameter& parameter = desc.parameters[i];
      // `seen` advances only for visible parameters: if a stage sees parameters 0 and 2, their
      // placements are 0 and 1.
      if (IsVisible(parameter.visibility, stage)) inputSlots_[i][stage] = {seen++, ArgumentDwords(parameter, mode)};
    }
  }
  return IsConsistent() ? Status::Ok : Status::InvalidArgument;
}

// Command lists write root arguments without checking any of this.
bool DdiDescriptorLayout::IsConsistent() const {
  for (const PerStage<InputSlot>& slots : inputSlots_) {
    for (PipelineStage stage : kPipelineStages) {
      const InputSlot& slot = slots[stage];
      if (slot.IsSeen() &&
          (slot.dwords > kMaxRootArgumentDwords || !stageLayouts_[stage].Fits(slot.placement, slot.dwords))) {
        return false;
      }
    }
  }
  return parameterCount_ <= kMaxRootParameters &&
         std::ranges::all_of(registers_.tables, [](const auto& table) { return table.count <= table.kCapacity; });
}

}  // namespace qor
