// Samples, gathers, loads and queries of the shader's textures.
#include "compiler/select/ops/memory/images.h"

#include "compiler/ir/opcode_groups.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using enum MachineOp;
// The fragment mask of a surface that has none: each sample is its own fragment.
constexpr u32 kIdentityFragments[] = {0x76543210, 0xFEDCBA98};

SCMachineInstDescriptorBfe& CreateFieldRead(const SCSelector& s, u32 size) {
  auto& read = s.Create(DescriptorBfeU32)->Cast<SCMachineInstDescriptorBfe>();
  read.descriptorSize = size;
  return read;
}

// Where a field is read into: the field of a uniform descriptor is uniform, unless its reader is always per lane.
enum class FieldDst { AsDescriptor, Vgpr };

// Completes an instruction that has its descriptor sources.
SCMachineInst* AppendField(SCSelector& s, SCMachineInstDescriptorBfe& read, DescriptorField field,
                           FieldDst into = FieldDst::AsDescriptor) {
  read.dwordIndex = field.dword;
  read.bitOffset = field.offset;
  read.bitWidth = field.width;
  const bool isVgpr = into == FieldDst::Vgpr || read.IsSrcVgpr(0);
  read.SetNewDst(0, isVgpr ? OperandKind::VirtualVgpr : OperandKind::VirtualSgpr, 4);
  return s.Append(&read);
}

SCMachineInst* AppendFieldOfDescriptor(SCSelector& s, const SCMachineInst* reader, u32 size, DescriptorField field,
                                       FieldDst into) {
  SCMachineInstDescriptorBfe& read = CreateFieldRead(s, size);
  read.CopySrcFrom(0, u32(reader->GetResourceSrcIndex()), reader);
  read.CopySrcFrom(1, u32(reader->GetResourceBaseSrcIndex()), reader);
  return AppendField(s, read, field, into);
}

// The lanes in which the image descriptor that `reader` reads is null.
SCMachineInst* EmitNullTest(SCSelector& s, const SCMachineInst* reader, FieldDst into = FieldDst::AsDescriptor) {
  const DescriptorField format = descriptor_field::kImageDataFormat;
  return s.AtEnd().Compare(VCmpU32, SCCompareCond::Eq,
                           AppendFieldOfDescriptor(s, reader, kImageDescriptorBytes, format, into), 0);
}

// The answer is per lane, and so are the fields it is made of.
void SelectSampleInfo(SCSelector& s, const SCInst* inst) {
  const bool readsPattern = inst->Image().readsOtherField;
  SCMachineInstDescriptorBfe& read = CreateFieldRead(s, kImageDescriptorBytes);
  read.flags.Set(MachineInstFlag::Vskip, InOpcodeGroupC(*inst));
  BuildDescriptorSrcs(s, inst, &read);
  SCMachineInst* const field =
      AppendField(s, read, readsPattern ? descriptor_field::kImageSamplePattern : descriptor_field::kImageLog2Samples,
                  FieldDst::Vgpr);
  // The other field is answered as it stands.
  if (readsPattern) return s.SetResultOperand(inst, field->GetDst());

  SCMachineInst* const count = s.AtEnd().Emit(VLshlB32, 1, field);
  s.SetResultOperand(inst, s.AtEnd().Emit(VCndmaskB32, EmitNullTest(s, field, FieldDst::Vgpr), count, 0)->GetDst());
}

MachineOp ChooseOpcode(const SCSelector& s, const SCInst* inst) {
  const MachineOp op = TargetInfoOf(inst->Opcode()).machineOp;
  if (op == None) s.FailUnsupported(inst);
  if (op == ImageLoadMip && IsMultisampled(inst->GetResourceDimension())) return ImageLoad;

  const ImagePayload& payload = inst->Image();
  const bool choosesLevel =
      (payload.samplerState && payload.samplerState->gathersAtLod) || payload.isVariant || inst->Has(OpTrait::LodBias);
  return op == ImageGather4 && !choosesLevel ? ImageGather4Lz : op;
}

SCMachineInstImage& CreateImageInst(const SCSelector& s, const SCInst* inst) {
  const ImagePayload& payload = inst->Image();
  auto& image = s.Create(ChooseOpcode(s, inst))->Cast<SCMachineInstImage>();
  image.dim = ImageDim(inst->GetResourceDimension());
  image.channelMask = u8(image.IsGather() ? 1u << payload.gatherChannel : inst->WrittenChannels().Bits());
  image.withClamp = payload.isVariant;
  image.withBias = inst->Has(OpTrait::LodBias);
  image.withCompare = inst->Has(OpTrait::DepthCompare);
  image.sampleInfoFlag = payload.samplerState && payload.samplerState->hasLastFlag;
  image.unorm = payload.unnormalized == 1;
  image.tfe = payload.returnsStatus;
  image.lwe = payload.returnsLodStatus;
  image.d16 = payload.hasHalfResult;
  image.a16 = payload.hasHalfAddress;
  image.flags.Set(MachineInstFlag::Vskip, InOpcodeGroupC(*inst));
  CopyInstAttributes(inst, &image);
  return image;
}

// A depth comparison returns one value, which each written channel takes a copy of; the status, if any, follows.
void RepeatComparedValue(SCSelector& s, const SCInst* inst, SCMachineOperand* loaded, bool hasStatus) {
  const u32 count = inst->WrittenChannels().Count();
  if (count == 1) return;
  SCMachineInst* const merge = s.AtEnd().EmitTo(MachineReg::NewVgpr(4 * (count + hasStatus)), Merge);
  for (u32 i = 0; i < count + hasStatus; ++i) Dword(loaded, i == count).StoreIn(merge, i);
  s.SetResultOperand(inst, merge->GetDst());
}

void SubstituteMissingFragmentMask(SCSelector& s, const SCInst* inst, SCMachineInst* isMissing, MachineSrc loaded) {
  u32 dword = 0;
  for (const u32 c : inst->WrittenChannels() & kChannelsXY) {
    RecordChannel(s, inst, c, s.AtEnd().Emit(VCndmaskB32, isMissing, Dword(loaded, dword++), kIdentityFragments[c]));
  }
}

}  // namespace

SCMachineInst* EmitFieldOfDescriptor(SCSelector& s, const SCMachineInst* reader, u32 size, DescriptorField field) {
  return AppendFieldOfDescriptor(s, reader, size, field, FieldDst::AsDescriptor);
}

// A query of a descriptor chosen by an index is marked as the loads so chosen are.
SCMachineInst* EmitDescriptorField(SCSelector& s, const SCInst* inst, u32 size, DescriptorField field) {
  SCMachineInstDescriptorBfe& read = CreateFieldRead(s, size);
  read.flags.Set(MachineInstFlag::Vskip, InOpcodeGroupC(*inst));
  BuildDescriptorSrcs(s, inst, &read);
  return AppendField(s, read, field);
}

void SelectImageInst(SCSelector& s, SCInst* inst) {
  if (inst->WrittenChannels().Empty()) return;
  if (inst->Is(IrOp::DerivX, IrOp::DerivY)) return SelectQuadSwizzleDerivative(s, inst);
  if (inst->Is(IrOp::SampleInfo, IrOp::SampleInfoIndexed)) return SelectSampleInfo(s, inst);

  SCMachineInstImage& image = CreateImageInst(s, inst);
  SCMachineOperand* const result = BuildDst(s, inst, &image);
  const bool hasStatus = image.tfe || image.lwe;
  const bool returnsOneValue = image.withCompare && !image.IsGather() && !s.Has(Option::SampleCompareFullMask);
  if (returnsOneValue) {
    image.channelMask = u8(kChannelsX.Bits());
    result->size = hasStatus ? 8 : 4;
  }

  BuildImageAddress(s, inst, image);
  BuildDescriptorSrcs(s, inst, &image);
  s.Append(&image);

  // The test of the descriptor follows the load itself, the choice of values the unpacked result.
  SCMachineInst* const isMissing = inst->Is(IrOp::FragmentMaskLoad) ? EmitNullTest(s, &image) : nullptr;
  if (image.d16) UnpackHalfResult(s, &image, hasStatus);
  if (returnsOneValue) RepeatComparedValue(s, inst, result, hasStatus);
  if (isMissing) SubstituteMissingFragmentMask(s, inst, isMissing, result);
}

}  // namespace qor::sc
