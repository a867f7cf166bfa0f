// A root signature in a pipeline blob.
#include <algorithm>
#include <cstring>

#include "common/bits.h"
#include "driver/d3d12/pipeline/blob/elf_blob.h"
#include "driver/d3d12/pipeline/blob/section_names.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"

namespace qor {

using namespace blob_section;

namespace {

// One bit for each pipeline stage. Save stores a layout for every stage, and Load accepts no other
// mask.
constexpr u32 kAllStages = LowMask(kPipelineStageCount);

}  // namespace

// The stage picks the section names. The mode is not stored, so Load must be given it.
Status HwlZuDescriptorLayout::Save(ElfBlobWriter& blob) const {
  QOR_TRY(blob.AddRecord({kOfStage[stage_].layout, kDataSuffix}, record_));
  return blob.AddArray({kOfStage[stage_].layout, kElementsSuffix}, elements_);
}

// The record is read first because the checks and the element count depend on it. A failure leaves
// the object partly loaded.
Status HwlZuDescriptorLayout::Load(const ElfBlobReader& blob, PipelineStage stage, LayoutMode mode) {
  stage_ = stage;
  mode_ = mode;
  QOR_TRY(blob.ReadRecord({kOfStage[stage].layout, kDataSuffix}, record_));
  if (record_.spillTableBytes > kMaxSpillTableBytes) return Status::InvalidArgument;
  for (u32 index = kVertexBufferTablePlacement; index < kPlacementCount; ++index) {
    // The base vertex and the start instance are single values of one dword; the other placements
    // checked here take two.
    const u32 dwords = index == kBaseVertexPlacement || index == kStartInstancePlacement ? 1 : 2;
    if (PlacementOf(index).IsPlaced() && !Fits(index, dwords)) return Status::InvalidArgument;
  }
  // Draws and dispatches write these registers without asking whether they exist.
  const auto isInRegister = [&](u32 index) { return PlacementOf(index).IsPlaced() && !PlacementOf(index).IsSpilled(); };
  // The spill table's own address cannot be spilled, but a layout that spills nothing needs no
  // register for it.
  if (record_.spillTableBytes != 0 && !isInRegister(kSpillTablePlacement)) return Status::InvalidArgument;
  if (stage == PipelineStage::Vertex &&
      !(isInRegister(kBaseVertexPlacement) && isInRegister(kStartInstancePlacement))) {
    return Status::InvalidArgument;
  }
  // The counts are added in 64 bits, so two large ones cannot wrap to a small sum that would pass
  // for a short or empty array.
  return blob.ReadArray({kOfStage[stage].layout, kElementsSuffix},
                        u64{record_.elementCount} + record_.tableElementCount, elements_);
}

bool HwlZuDescriptorLayout::operator==(const HwlZuDescriptorLayout& other) const {
  // Comparing bytes is the same as comparing values here, because AddRecord, which Save uses for
  // this record, refuses types with padding at compile time.
  return stage_ == other.stage_ && mode_ == other.mode_ &&
         std::memcmp(&record_, &other.record_, sizeof(record_)) == 0 && std::ranges::equal(elements_, other.elements_);
}

// Sections are found by name, so this order need not match the one in Load.
Status DdiDescriptorLayout::Save(ElfBlobWriter& blob) const {
  QOR_TRY(blob.AddRecord(kInputSlots, inputSlots_));
  QOR_TRY(blob.AddRecord(kParameterCount, parameterCount_));
  for (const HwlZuDescriptorLayout& layout : stageLayouts_) QOR_TRY(layout.Save(blob));
  QOR_TRY(blob.AddRecord(kStageLayoutMask, kAllStages));
  return blob.AddRecord(kRegisterRanges, registers_);
}

Status DdiDescriptorLayout::Load(const ElfBlobReader& blob, LayoutMode mode) {
  u32 stages = 0;
  QOR_TRY(blob.ReadRecord(kStageLayoutMask, stages));
  if (stages != kAllStages) return Status::InvalidArgument;
  for (PipelineStage stage : kPipelineStages) QOR_TRY(stageLayouts_[stage].Load(blob, stage, mode));
  QOR_TRY(blob.ReadRecord(kInputSlots, inputSlots_));
  QOR_TRY(blob.ReadRecord(kParameterCount, parameterCount_));
  QOR_TRY(blob.ReadRecord(kRegisterRanges, registers_));
  // The check across the parts comes last, when all of them have been read.
  return IsConsistent() ? Status::Ok : Status::InvalidArgument;
}

}  // namespace qor
