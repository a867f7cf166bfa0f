// A root signature: for each stage the layout of its arguments, and for the translator the registers that they cover.
#pragma once

#include "driver/d3d12/pipeline/layout/stage_layout.h"
#include "driver/shader/ilc_root_signature.h"
#include "interface/d3d12/views.h"

namespace qor {

class Ddi12Device;
struct DdiSettings;

inline constexpr u32 kMaxRootParameters = 64;
inline constexpr u32 kMaxRootArgumentDwords = 64;

// How one stage takes one root parameter.
struct InputSlot {
  static constexpr u32 kUnseen = ~0u;

  bool IsSeen() const { return placement != kUnseen; }

  u32 placement = kUnseen;  // in the stage's layout
  u32 dwords = kUnseen;
};

LayoutMode LayoutModeOf(const DdiSettings& settings);

class DdiDescriptorLayout {
 public:
  Status Init(const Ddi12Device& device, const ddi::RootSignatureDesc& desc);

  u32 ParameterCount() const { return parameterCount_; }
  const InputSlot& SlotOf(u32 parameter, PipelineStage stage) const { return inputSlots_[parameter][stage]; }
  const HwlZuDescriptorLayout& StageLayout(PipelineStage stage) const { return stageLayouts_[stage]; }
  const IlcRootSignature& Registers() const { return registers_; }
  // The heap whose end bounds a table argument, when the table takes a bound (TakesTableBound).
  std::optional<ddi::DescriptorHeapType> BoundingHeapOf(u32 parameter) const {
    return parameter < parameterCount_ ? boundingHeaps_[parameter] : std::nullopt;
  }

  Status Save(ElfBlobWriter& blob) const;
  Status Load(const ElfBlobReader& blob, LayoutMode mode);

 private:
  bool IsConsistent() const;

  std::array<PerStage<InputSlot>, kMaxRootParameters> inputSlots_{};
  u32 parameterCount_ = 0;
  PerStage<HwlZuDescriptorLayout> stageLayouts_;
  IlcRootSignature registers_{};
  std::array<std::optional<ddi::DescriptorHeapType>, kMaxRootParameters> boundingHeaps_{};
};

}  // namespace qor
