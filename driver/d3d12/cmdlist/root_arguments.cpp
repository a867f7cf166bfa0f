/*
 * Keeps a shadow copy of the root arguments and delays user data writes until a draw or dispatch
 * needs them. Set and Clear store values and mark parameters dirty for all stages of the bind
 * point; CommitStages then sends each dirty parameter to the stages that have a slot for it.
 * Around a bundle, PrepareFor runs on the caller before the execution and Inherit after it, so
 * that the caller's copy follows what the bundle changed.
 */
#include "driver/d3d12/cmdlist/root_arguments.h"

namespace qor {
namespace {

// The order in which a signature hands its stages their layouts: the hull stage before the domain stage.
constexpr PipelineStage kLayoutOrder[] = {PipelineStage::Vertex, PipelineStage::Pixel,  PipelineStage::Geometry,
                                          PipelineStage::Hull,   PipelineStage::Domain, PipelineStage::Compute};

}  // namespace

void RootArguments::Reset(bool isBundle) {
  inherits_ = isBundle;
  wasOverwritten_ = false;
  signature_ = firstSignature_ = nullptr;
  dirtyStages_ = 0;
  dirtyParameters_ = {};
}

void RootArguments::SetSignature(const DdiDescriptorLayout& signature) {
  if (std::exchange(signature_, &signature) == &signature) return;
  for (const PipelineStage stage : kLayoutOrder) {
    if (stages_ >> ToUnderlying(stage) & 1) userData_.SetLayout(stage, &signature.StageLayout(stage));
  }
  dirtyParameters_ = {};
  // A new signature zeroes all arguments, except the first one of a bundle: there the known bits
  // become 0, so nothing is sent for a dword that the bundle has not set, and the caller's value
  // stays in force.
  if (!inherits_ || firstSignature_) return Clear();
  firstSignature_ = &signature;
  for (Argument& argument : Used()) argument.known = 0;
}

void RootArguments::Clear() {
  for (Argument& argument : Used()) argument = {.known = ~u64{0}, .values = {}};
  MarkDirty(LowMask<u64>(u32(Used().size())));
}

bool RootArguments::Set(u32 parameter, u32 offset, std::span<const u32> values) {
  if (parameter >= Used().size() || offset + values.size() > kMaxRootArgumentDwords) return false;
  if (values.empty()) return true;
  Argument& argument = arguments_[parameter];
  // Three values at offset 2 give 0b111 << 2 = 0b11100.
  const u64 dwords = LowMask<u64>(u32(values.size())) << offset;
  u32* stored = &argument.values[offset];
  // Equal values alone do not allow skipping: an unknown dword holds a leftover here, not what the
  // hardware has.
  if ((argument.known & dwords) == dwords && std::equal(values.begin(), values.end(), stored)) return true;
  std::ranges::copy(values, stored);
  argument.known |= dwords;
  MarkDirty(u64{1} << parameter);
  return true;
}

void RootArguments::MarkDirty(u64 parameters) {
  for (u64& dirty : dirtyParameters_) dirty |= parameters;
  dirtyStages_ = stages_;
}

void RootArguments::CommitStages(u32 stages) {
  dirtyStages_ &= ~stages;
  for (u32 index : SetBits(stages)) {
    const auto stage = PipelineStage(index);
    for (u32 parameter : SetBits(std::exchange(dirtyParameters_[stage], 0))) {
      const InputSlot& slot = signature_->SlotOf(parameter, stage);
      if (!slot.IsSeen()) continue;
      const Argument& argument = arguments_[parameter];
      // Sends runs of known dwords and leaves the gaps alone: known 0b1101 in a slot of four
      // dwords gives one dword from 0, then two from 2.
      for (u64 unsent = argument.known & LowMask<u64>(slot.dwords); unsent != 0;) {
        const u32 first = std::countr_zero(unsent), count = std::countr_one(unsent >> first);
        userData_.Set(stage, slot.placement, std::span(argument.values).subspan(first, count), first);
        unsent &= ~LowMask<u64>(first + count);
      }
    }
  }
}

void RootArguments::Rebind() {
  for (u32 index : SetBits(stages_)) {
    const auto stage = PipelineStage(index);
    userData_.SetLayout(stage, signature_ ? &signature_->StageLayout(stage) : nullptr);
  }
  MarkDirty(LowMask<u64>(u32(Used().size())));
}

void RootArguments::NoteOverwritten() {
  wasOverwritten_ = true;
  Rebind();
}

// Every stage is committed, as the bundle may go on to a pipeline with more of them.
void RootArguments::PrepareFor(const RootArguments& bundle) {
  if (bundle.firstSignature_) SetSignature(*bundle.firstSignature_);
  Commit(stages_);
}

void RootArguments::Inherit(const RootArguments& bundle) {
  if (!bundle.signature_) return;
  SetSignature(*bundle.signature_);
  for (u32 parameter = 0; Argument & argument : Used()) {
    const Argument& left = bundle.arguments_[parameter++];
    // Dwords that the bundle did not set keep the caller's values. The known bits need no update,
    // as outside a bundle Clear has set them all.
    for (u32 dword : SetBits(left.known)) argument.values[dword] = left.values[dword];
  }
  // What the bundle stored but never sent is now owed by the caller.
  for (u32 stage : SetBits(bundle.dirtyStages_)) {
    dirtyParameters_[PipelineStage(stage)] |= bundle.dirtyParameters_[PipelineStage(stage)];
  }
  dirtyStages_ |= bundle.dirtyStages_;
  if (bundle.wasOverwritten_) Rebind();
}

}  // namespace qor
