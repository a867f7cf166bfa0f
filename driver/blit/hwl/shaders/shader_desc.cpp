// What a slot keeps of its program's compile: the registers that start it, where its user data goes, its interface and
// the export variants of its colour outputs.
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "driver/pm4/register_fields.h"
#include "driver/shader/program_word.h"

namespace qor {
namespace {

using pm4::ContextReg;
using pm4::HwStage;
using pm4::ShReg;
using pm4::StageField;
using pm4::StageReg;
using sc::SCUserDataType;

// The user data that the binding can write, by the compiler's kind.
std::optional<BlitUserData> UserDataKindOf(SCUserDataType type) {
  switch (type) {
    case SCUserDataType::Resource: return BlitUserData::Source;
    case SCUserDataType::Sampler: return BlitUserData::Samplers;
    case SCUserDataType::ConstantBuffer: return BlitUserData::ConstantBlock;
    case SCUserDataType::Uav: return BlitUserData::Storage;
    case SCUserDataType::Constants: return BlitUserData::Constants;
    case SCUserDataType::ResourceTable: return BlitUserData::SourceTable;
    case SCUserDataType::SamplerTable: return BlitUserData::SamplerTable;
    case SCUserDataType::UavTable: return BlitUserData::StorageTable;
    // A kind without a counterpart yields nullopt, which DescribeUserData turns into NotSupported,
    // so a program that needs it fails to compile instead of running with an unset register.
    default: return std::nullopt;
  }
}

// Stops at the first entry that the binding cannot serve. The entries appended before it stay in
// desc, so the caller has to discard the description on failure, as Compile does.
BlitResult DescribeUserData(std::span<const sc::SCUserRegEntry> entries, BlitShaderDesc& desc) {
  for (const sc::SCUserRegEntry& entry : entries) {
    const std::optional<BlitUserData> kind = UserDataKindOf(entry.type);
    // A table in memory, or constants of another buffer than the stage's own, would need a client layout.
    if (!kind || entry.ownerTable != 0 || desc.userData.IsFull()) return BlitResult::NotSupported;
    BlitUserDataEntry written{.kind = *kind, .slot = entry.slot, .reg = entry.offset, .count = entry.size};
    if (*kind == BlitUserData::Constants) {
      // Constants are accepted from buffer 0 only; the vector and component then name the constant
      // that the first of the registers takes.
      if (entry.ConstantBuffer() != 0) return BlitResult::NotSupported;
      written.vector = entry.FirstVector();
      written.component = entry.FirstComponent();
    } else if (*kind == BlitUserData::Source || *kind == BlitUserData::Samplers || *kind == BlitUserData::Storage ||
               *kind == BlitUserData::ConstantBlock) {
      // For these directly bound kinds the slot is the resource's own number, while the table
      // kinds and Constants keep entry.slot from above.
      written.slot = entry.number;
      if (*kind == BlitUserData::ConstantBlock && entry.number != 0) return BlitResult::NotSupported;
    }
    desc.userData.Append(written);
  }
  return BlitResult::Ok;
}

// Only two bits of the highest input register number go into the first resource word: 3 stays 3,
// while 4 would come out as 0.
void DescribeVertexShader(const sc::SCShaderResult& result, BlitShaderDesc& desc) {
  const sc::SCVertexResult& vertex = result.vertex;
  desc.shRegs.Append(
      {StageReg(HwStage::Vertex, StageField::Resources1), ProgramResourceWord(result, vertex.highestInputVgpr & 3)});
  desc.shRegs.Append({StageReg(HwStage::Vertex, StageField::Resources2), result.resourceWord2});
  desc.contextRegs.Append({ContextReg::VertexOutputConfig, vertex.parameterExportWord});
  desc.contextRegs.Append({ContextReg::PositionExportFormats, vertex.positionExportWord});
  desc.contextRegs.Append({ContextReg::VertexOutputs, vertex.outputControlWord});
  for (const sc::SCOutputEntry& output : vertex.outputs) {
    // Outputs beyond the capacity of the list are left out and the description still succeeds,
    // whereas a full user data list ends in NotSupported.
    if (!desc.semantics.IsFull())
      desc.semantics.Append({output.semantic, output.semanticIndex, output.registerIndex, false});
  }
}

// Copies the export variants of patch table 0 into desc. Site n of patchOffsets belongs to
// patchRows[n], and the row of an export format is its index within the site.
void DescribeExports(const sc::SCPixelResult& pixel, BlitShaderDesc& desc) {
  const sc::SCExportPatchTable& patches = pixel.exportPatches[0];
  // The limit keeps the copies below within one row, whatever length the compiler reports.
  desc.patchRowDwords = std::min(patches.dwordsPerVariant, sc::SCExportPatch::kMaxDwords);
  for (const sc::SCExportPatch& patch : patches.targets) {
    // Targets without an export are skipped, so sites are packed: exports on targets 0 and 2
    // become sites 0 and 1. With rows of zero length no site is recorded at all.
    if (patch.codeOffset == sc::SCExportPatch::kNoExport || desc.patchRowDwords == 0) continue;
    // The count is read before the append, which makes it the index of the entry about to be
    // added.
    const u32 site = desc.patchOffsets.count;
    desc.patchOffsets.Append(patch.codeOffset);
    for (u32 format = 0; format < BlitShaderDesc::kExportVariants; ++format) {
      std::copy_n(patch.variants[format].begin(), desc.patchRowDwords, desc.patchRows[site][format].begin());
    }
  }
}

// The exportFormats argument comes from the compile callback and not from the pixel result. It is
// kept as a context register value, which the upload paths read back through ContextValue.
void DescribePixelShader(const sc::SCShaderResult& result, u32 exportFormats, BlitShaderDesc& desc) {
  const sc::SCPixelResult& pixel = result.pixel;
  desc.shRegs.Append({StageReg(HwStage::Pixel, StageField::Resources1), ProgramResourceWord(result, 0)});
  desc.shRegs.Append({StageReg(HwStage::Pixel, StageField::Resources2), result.resourceWord2});
  const u32 barycentrics =
      pm4::barycentric_control::kPositionLocation(pixel.positionLocation) | pm4::barycentric_control::kFaceAsMask(true);
  for (const pm4::ContextValue value : {
           pm4::ContextValue{ContextReg::DepthExportFormat, pixel.depthExportFormat},
           {ContextReg::PixelInputsPlaced, pixel.inputEnableWord},
           {ContextReg::PixelAttributeCount, pixel.inputControlWord},
           {ContextReg::BarycentricControl, barycentrics},
           {ContextReg::PixelShaderControl, pixel.shaderControlWord},
           {ContextReg::ShaderMask, pixel.colorExportMask},
           // What the code's exports carry, which a shader patched in place starts out with.
           {ContextReg::ColorExportFormats, exportFormats},
       }) {
    desc.contextRegs.Append(value);
  }
  for (const sc::SCPsInputEntry& input : pixel.inputs) {
    if (!desc.semantics.IsFull())
      desc.semantics.Append({input.semantic, input.semanticIndex, input.registerIndex, input.isFlat});
  }
  DescribeExports(pixel, desc);
}

void DescribeComputeShader(const sc::SCShaderResult& result, BlitShaderDesc& desc) {
  desc.shRegs.Append({ShReg::ComputeResources, ProgramResourceWord(result, 0)});
  desc.shRegs.Append({ShReg::ComputeResources + 1, result.resourceWord2});
  for (u32 axis = 0; axis < desc.groupSize.size(); ++axis) {
    // The low 16 bits count and zero becomes one: 64 stays 64, 0 gives 1 and 0x10008 gives 8. The
    // register gets the same value as the description, so the two cannot disagree.
    desc.groupSize[axis] = std::max(result.compute.groupSize[axis] & 0xFFFF, 1u);
    desc.shRegs.Append({ShReg::ComputeGroupSize + axis, desc.groupSize[axis]});
  }
}

}  // namespace

// The helpers append to the lists in desc, so it must be empty on entry; Compile resets it first.
BlitResult DescribeShader(BlitShaderStage stage, const sc::SCShaderResult& result, u32 exportFormats,
                          BlitShaderDesc& desc) {
  desc.stage = stage;
  // This is a view and not a copy: the code has to stay allocated for as long as desc.code is
  // read. The size arrives in bytes and is divided down to whole dwords.
  desc.code = {static_cast<const u32*>(result.code), result.codeSize / sizeof(u32)};
  switch (stage) {
    case BlitShaderStage::Vertex: DescribeVertexShader(result, desc); break;
    case BlitShaderStage::Pixel: DescribePixelShader(result, exportFormats, desc); break;
    case BlitShaderStage::Compute: DescribeComputeShader(result, desc); break;
  }
  // Of the steps here only the user data can fail, so its result is the result of the whole
  // description.
  return DescribeUserData({result.registerEntries, result.registerEntryCount}, desc);
}

}  // namespace qor
