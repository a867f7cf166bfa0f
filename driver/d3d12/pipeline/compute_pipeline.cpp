/*
 * Compiles a translated compute shader into a block of code and stage data in GPU memory, and
 * builds the register packets that bind it. Init and LoadFromBlob both fill record_ and registers_
 * first, then place the block, and end in FinishImage, which needs the block's address. Place
 * derives the offsets inside the block from record_ alone, so a loaded, moved or compared object
 * arrives at the same layout as the one that was compiled. BuildImage takes the addresses as
 * arguments, which lets the same packets be made for a blob with zeros, for the real block, or for
 * another object's block.
 */
#include "driver/d3d12/pipeline/compute_pipeline.h"

#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/blob/section_names.h"
#include "driver/d3d12/pipeline/layout/stage_layout.h"
#include "driver/d3d12/pipeline/shader/compile_client.h"
#include "driver/d3d12/pipeline/shader/program_registers.h"
#include "driver/formats/sample_positions.h"
#include "driver/pm4/packet_writer.h"
#include "driver/pm4/register_fields.h"
#include "driver/shader/translator_b/translator.h"

namespace qor {
namespace {

using pm4::ShReg;

// Where BuildImage puts the values that a loaded image is rebuilt from.
constexpr u32 kGroupSizeDword = pm4::SetRegsDwords(0);
// Skips the group size packet, the program address packet and the start of the resources packet.
// With the two dwords that open a PM4 register packet, the resource words are dwords 11 and 12,
// and the group size is dwords 2 to 4.
constexpr u32 kResourcesDword = pm4::SetRegsDwords(3) + pm4::SetRegsDwords(2) + pm4::SetRegsDwords(0);

}  // namespace

Status HwlZuComputePso::Init(const TranslatedIl& shader, const HwlZuDescriptorLayout& layout) {
  const Owned<CompiledShader> compiled = MakeOwned<CompiledShader>();
  if (!compiled) return Status::OutOfMemory;
  compiled->chip.hardwareStage = sc::SCHardwareStage::Compute;
  compiled->owner = owner_;
  QOR_TRY(device_.CompileClient().Compile(shader.tokens, layout, *compiled));
  const sc::SCShaderResult& result = compiled->result;
  registers_ = {result.compute.groupSize, ProgramResourceWord1(device_.Settings(), result), result.resourceWord2};
  // An extent of 0 becomes 1, so a result of 8, 0, 0 is programmed as 8, 1, 1.
  for (u32& extent : registers_.groupSize) extent = std::max(extent, 1u);

  // Under the range layout the sample positions are the queue's, among its rings.
  const bool ranges = layout.Mode() == LayoutMode::Ranges;
  const bool readsSamples = shader.usage.HasAny(ShaderUsage::SamplePosition | ShaderUsage::SampleInfo);
  record_.flags.Set(Flag::RangeLayout, ranges);
  // The table lies in the block only without the range layout; with it, the size is asked for in
  // the requirements instead. At most one of the two is set.
  record_.flags.Set(Flag::HasSamplePositions, readsSamples && !ranges);
  record_.requirements.computeScratchDwords = result.scratchDwords;
  record_.requirements.samplePositionBytes = readsSamples && ranges ? kSamplePositionTableBytes : 0;
  record_.sizes = {compiled->code.size, compiled->constantData.size,
                   !ranges && shader.usage.Has(ShaderUsage::SampleInfo), true};

  // Place reads the sizes and flags of record_, so both must be complete by now.
  const StagePlace place = Place();
  // The table starts where the stage data ends, so memorySize is that end plus the table's bytes,
  // or the end alone without a table.
  record_.memorySize = u32(place.End()) + (place.samplePositions ? kSamplePositionTableBytes : 0);
  CodeImage image;
  if (!image.Init(record_.memorySize)) return Status::OutOfMemory;
  image.Put(0, compiled->code.Bytes());
  image.PutStageData(place, compiled->constantData.Bytes());
  QOR_TRY(code_.Create(device_, image.Bytes(), {&place, 1}));
  return FinishImage();
}

// The image is saved with both addresses 0, so its bytes do not depend on where the block lies,
// and LoadFromBlob can build the same words to compare.
Status HwlZuComputePso::SaveToBlob(ElfBlobWriter& blob) const {
  QOR_TRY(blob.AddRecord({blob_section::kComputeData, device_.GpuInfo().gpuIndex}, record_));
  QOR_TRY(blob.AddRecord({blob_section::kComputeImage, device_.GpuInfo().gpuIndex}, BuildImage(0, 0)));
  return code_.Save(blob, {blob_section::kComputeCode, device_.GpuInfo().gpuIndex});
}

Status HwlZuComputePso::LoadFromBlob(const ElfBlobReader& blob) {
  ImageWords saved;
  QOR_TRY(blob.ReadRecord({blob_section::kComputeData, device_.GpuInfo().gpuIndex}, record_));
  QOR_TRY(blob.ReadRecord({blob_section::kComputeImage, device_.GpuInfo().gpuIndex}, saved));
  // The register values have no section of their own and are taken back out of the saved packets.
  registers_ = {{saved[kGroupSizeDword], saved[kGroupSizeDword + 1], saved[kGroupSizeDword + 2]},
                saved[kResourcesDword],
                saved[kResourcesDword + 1]};
  // Rebuilding from the values just taken must give the saved image again. This refuses an image
  // with another packet header, register offset or a nonzero address, as only the five extracted
  // dwords may differ from shader to shader.
  if (!record_.sizes.isPresent || saved != BuildImage(0, 0)) return Status::InvalidArgument;

  const StagePlace place = Place();
  QOR_TRY(code_.Load(device_, blob, {blob_section::kComputeCode, device_.GpuInfo().gpuIndex}, record_.memorySize,
                     {&place, 1}));
  return FinishImage();
}

// The packets hold absolute addresses, so they are rebuilt once the code block has its new base.
Status HwlZuComputePso::Rebase(GpuAddress base) {
  const StagePlace place = Place();
  QOR_TRY(code_.Rebase(device_, base, {&place, 1}));
  return FinishImage();
}

bool HwlZuComputePso::IsEqual(const HwlZuComputePso* other) const {
  if (!other || &other->device_ != &device_ || other->owner_ != owner_ || other->record_ != record_ ||
      other->registers_ != registers_) {
    return false;
  }
  // The records are equal by now, so this one place describes both blocks.
  const StagePlace place = Place();
  // The other object's image is built for this object's addresses, so two equal programs at
  // different bases still match.
  return other->BuildImage(code_.Base(), code_.Base() + place.DescriptorBlockOffset()) == image_ &&
         code_.SameBytesAs(device_, other->code_, {&place, 1});
}

StagePlace HwlZuComputePso::Place() const {
  StagePlace place{.sizes = record_.sizes};
  // End is taken while samplePositions is still unset, and the table is put right behind the stage
  // data.
  if (record_.flags.Has(Flag::HasSamplePositions)) place.samplePositions = u32(place.End());
  return place;
}

// The order and sizes of these packets are fixed by kGroupSizeDword, kResourcesDword and
// kImageDwords: 5 + 4 + 4 + 3 + 4 = 20 dwords. A packet added or moved here needs all three looked
// at, and changes what stored blobs must contain.
HwlZuComputePso::ImageWords HwlZuComputePso::BuildImage(GpuAddress code, GpuAddress descriptorBlock) const {
  ImageWords image;
  pm4::PacketWriter out(device_.Packets(), image);
  out.SetShRegs(ShReg::ComputeGroupSize, registers_.groupSize);
  // The shift drops the low bits of the address, so the code must start on a boundary of that
  // size.
  out.SetShAddress(ShReg::ComputeProgram, code >> pm4::kBaseAddressShift);
  out.SetShRegs(ShReg::ComputeResources, {registers_.resourceWord1, registers_.resourceWord2});
  out.SetShReg(ShReg::ComputeLimits, 0);
  out.SetShAddress(ShReg::ComputeUserData + kDescriptorBlockUserData, descriptorBlock);
  return image;
}

Status HwlZuComputePso::FinishImage() {
  image_ = BuildImage(code_.Base(), code_.Base() + Place().DescriptorBlockOffset());
  // Memory that exists is overwritten in place, so the address from ImageInMemory stays the same
  // after a Rebase.
  if (imageMemory_) return imageMemory_.Write(0, std::as_bytes(std::span(image_)));
  return CreateImageInMemory(device_, image_, imageMemory_);
}

}  // namespace qor
