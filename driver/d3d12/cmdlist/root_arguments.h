// The root signature and root arguments of one bind point, graphics or compute.
#pragma once

#include "driver/d3d12/cmdlist/user_data.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"

namespace qor {

// A bit for each PipelineStage.
inline constexpr u32 kAllGraphicsStages = LowMask(kGraphicsStageCount);
inline constexpr u32 kComputeStageOnly = 1u << ToUnderlying(PipelineStage::Compute);

// Keeps the values, and sends each to the stages that read it when a draw or dispatch needs them.
class RootArguments {
 public:
  RootArguments(UserData& userData, u32 stages) : userData_(userData), stages_(stages) {}

  // A bundle's first signature keeps the arguments of the list that executes it.
  void Reset(bool isBundle);
  void SetSignature(const DdiDescriptorLayout& signature);
  const DdiDescriptorLayout* Signature() const { return signature_; }
  // False when there is no such argument.
  [[nodiscard]] bool Set(u32 parameter, u32 offset, std::span<const u32> values);
  void Clear();

  void Commit(u32 stages) {
    if (dirtyStages_ & stages) CommitStages(dirtyStages_ & stages);
  }
  // For after something else had the hardware's registers and layouts.
  void Rebind();
  // The same after generated commands, which leave nothing right for a bundle's caller either.
  void NoteOverwritten();

  // These two surround the execution of a bundle.
  void PrepareFor(const RootArguments& bundle);
  void Inherit(const RootArguments& bundle);

 private:
  struct Argument {
    u64 known;  // a bit for each dword; the others are inherited
    std::array<u32, kMaxRootArgumentDwords> values;
  };

  std::span<Argument> Used() { return std::span(arguments_).first(signature_ ? signature_->ParameterCount() : 0); }
  void MarkDirty(u64 parameters);
  void CommitStages(u32 stages);

  UserData& userData_;
  const u32 stages_;
  bool inherits_ = false;
  bool wasOverwritten_ = false;
  const DdiDescriptorLayout* signature_ = nullptr;
  const DdiDescriptorLayout* firstSignature_ = nullptr;
  u32 dirtyStages_ = 0;
  PerStage<u64> dirtyParameters_{};
  std::array<Argument, kMaxRootParameters> arguments_{};
};

}  // namespace qor
