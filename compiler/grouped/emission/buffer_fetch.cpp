// Buffer, vertex-input, descriptor and view reads: one fetch word each, left pending until the group closes.
#include <algorithm>
#include <bit>

#include "compiler/api/shader_result.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr u32 kFullBurst = 15;
constexpr u32 kBytesPerComponent = 4;
constexpr u32 kVertexInputStride = 16;  // bytes of one vertex input in its buffer
// Resource numbers of the fetches that name no resource of their own.
constexpr u32 kIndexedConstantResource = 143;
constexpr u32 kGeometryRingResource = 159;
// Resources in slots: read-only resource i is 2i + 154, read-write 2i + 155.
constexpr u32 kResourceSlotBase = 154;
// Under the global return buffer, read-write resources take the numbers from 165 by their kind of data, and
// read-only resource 11 number 173.
constexpr u32 kGlobalReturnViewBase = 165;
constexpr u32 kGlobalReturnResource11 = 173;
constexpr u32 kGlobalReturnResource11Index = 11;

// A read-write resource's place after the global return buffer's first: typed views by their format, views 9 and
// 10 their own places, any other view the first.
u32 GlobalReturnViewPlace(u32 index, const SCShaderUnit& unit) {
  struct FormatPlace {
    u32 format, place;
  };
  constexpr FormatPlace kFormatPlaces[] = {{5, 1}, {2, 2}, {1, 3}, {4, 4}};
  constexpr u32 kOtherFormatPlace = 5;
  constexpr u32 kView9Place = 6, kView10Place = 7;
  if (index == 9) return kView9Place;
  if (index == 10) return kView10Place;
  if ((index >= 9 && index != 11) || index >= unit.uavs.size() || unit.uavs[index].kind != ResourceKind::Typed) {
    return 0;
  }
  for (const FormatPlace& entry : kFormatPlaces) {
    if (entry.format == unit.uavs[index].format) return entry.place;
  }
  return kOtherFormatPlace;
}

constexpr u32 kMaxResourceNumber = 255;  // the fetch word's 8-bit resource field
constexpr u32 kMaxFetchOffset = 0xFFFF;  // the fetch word's 16-bit offset field

// The data formats of one, two, three and four whole dwords, by component count.
constexpr grouped::FetchDataFormat kDwordFormats[] = {
    grouped::FetchDataFormat::None, grouped::FetchDataFormat::Dword, grouped::FetchDataFormat::Dword2,
    grouped::FetchDataFormat::Dword3, grouped::FetchDataFormat::Dword4};

// Read-write reads of views count the components they fetch, views 9, 10 and from 12 on each in a counter of its
// own, every other view in the first.
constexpr u32 kFirstCountedView = 8;
constexpr u32 kSharedCounterView = 11;
u32 ViewCounterSlot(u32 view) {
  return view > kFirstCountedView && view != kSharedCounterView ? view - kFirstCountedView : 0;
}

constexpr WordField kDstSel[] = {WordField::FetchDstSelX, WordField::FetchDstSelY, WordField::FetchDstSelZ,
                                 WordField::FetchDstSelW};

}  // namespace

std::optional<u32> LiteralChannelOf(const SCInst& inst, u32 k, u32 channel) {
  const SCInst* writer = inst.GetSrcDef(k);
  while (writer && !writer->WrittenChannels().Has(channel)) writer = writer->GetExtraSrcDef();
  if (!writer) return std::nullopt;
  if (writer->IsLiteral()) {
    if (!writer->IsDeclChannelSet(channel)) return std::nullopt;
    return writer->Literal().components[channel].value;
  }
  if (!writer->Is(IrOp::Mov)) return std::nullopt;
  const std::optional<LiteralComponent> literal = writer->GetSrcLiteral(1, ChannelSet::Of(channel));
  return literal ? std::optional<u32>(literal->value) : std::nullopt;
}

u32 SCCodeGeneratorClassic::ChannelSelectOf(const SCInst& inst, u32 component) const {
  if (!inst.IsFlaggedTypeDst() || !inst.WrittenChannels().Has(component)) return u32(grouped::ChannelSelect::Masked);
  if (!inst.HasResultSwizzle()) return component;
  // The result swizzle picks the channel of the read that lands in each destination channel.
  const u32 select = inst.GetResultSwizzle()[component];
  if (select == Swizzle::kZero) return u32(grouped::ChannelSelect::Zero);
  if (select == Swizzle::kOne) return u32(grouped::ChannelSelect::One);
  return select < kNumChannels ? select : component;
}

u32 SCCodeGeneratorClassic::ResourceSlotOf(const SCInst& inst) const {
  const i32 index = inst.GetResourceNumber();
  if (index < 0) compiler_.Fail(SCError::Internal, "a buffer read without a resource");
  // Op389 alone reads a resource as read-write, at the odd slot of its pair; a view's size is at the even one.
  const bool readWrite = inst.Is(IrOp::Op389);
  if (compiler_.IsOptionEnabled(Option::GlobalReturnBuffer)) {
    if (readWrite) return kGlobalReturnViewBase + GlobalReturnViewPlace(u32(index), unit_);
    return u32(index) == kGlobalReturnResource11Index ? kGlobalReturnResource11 : u32(index) + kResourceSlotBase;
  }
  return 2 * u32(index) + kResourceSlotBase + (readWrite ? 1 : 0);
}

void SCCodeGeneratorClassic::SetFetchBurst(SCFetchWord& word, bool burst, u32 count) const {
  fields_.Set(word, WordField::FetchBurst, burst ? 1 : 0);
  fields_.Set(word, WordField::FetchBurstCount, count);
}

void SCCodeGeneratorClassic::MarkResourceUsed(u32 resource) {
  stats_.highestResource = std::max(stats_.highestResource, i32(resource));
  SCRegisterMask<SCRegisterUsage::kNumRecordedResources>& views = compiler_.Result().usage.views;
  if (resource < SCRegisterUsage::kNumRecordedResources) views.Set(resource);
}

void SCCodeGeneratorClassic::SetFetchResource(u32 resource) {
  if (resource > kMaxResourceNumber) {
    compiler_.Fail(SCError::Unsupported, "a fetch from a resource past the fetch word's resource numbers");
  }
  fields_.Set(pendingFetchWord_, WordField::FetchBufferId, resource);
}

void SCCodeGeneratorClassic::EmitBufferFetch(SCInst& inst) {
  StartFetchWord();
  clauseKind = ClauseKindOf(compiler_, clauseKind, inst);
  if (inst.Has(InstFlag::Collected)) noPixelStageFlag_ = true;

  fields_.Set(pendingFetchWord_, WordField::FetchInst, HwOpcodeOf(inst.Opcode()));
  const i32 dest = DestRegisterOf(inst);
  if (dest < 0) compiler_.Fail(SCError::Internal, "a buffer read without a destination register");
  fields_.Set(pendingFetchWord_, WordField::FetchDstReg, u32(dest));
  u32 components = 0;
  for (u32 c = 0; c < kNumChannels; ++c) {
    const u32 select = ChannelSelectOf(inst, c);
    fields_.Set(pendingFetchWord_, kDstSel[c], select);
    if (select < kNumChannels) components = std::max(components, select + 1);
  }

  if (inst.Is(IrOp::BufferInfo, IrOp::BufferInfoIndexed)) return EmitDescriptorRead(inst);

  const SCInst* const address = inst.GetSrcDef(1);
  if (!address || !address->IsFlaggedTypeDst()) {
    compiler_.Fail(SCError::Unsupported, "a buffer read whose address is in no register");
  }
  const i32 addressReg = AluRegisterOf(*address);
  NoteRegister(addressReg);
  fields_.Set(pendingFetchWord_, WordField::FetchSrcReg, u32(addressReg));
  fields_.Set(pendingFetchWord_, WordField::FetchIndexFlag, IndexOperandOf(inst, 1).indexed);
  fields_.Set(pendingFetchWord_, WordField::FetchType, 2);
  const u32 addressChannel = inst.GetSwizzle(1)[0];
  fields_.Set(pendingFetchWord_, WordField::FetchSrcSel, addressChannel < kNumChannels ? addressChannel : 0);
  SetFetchBurst(pendingFetchWord_, true, kFullBurst);
  fields_.Set(pendingFetchWord_, WordField::FetchConstantFormat, 1);

  const u32 size = components * kBytesPerComponent;
  const u32 sizeBurst = size == 0 ? 0 : size - 1;
  if (inst.Is(IrOp::BufferLoad, IrOp::BufferLoadIndexed, IrOp::RawLoad, IrOp::RawLoadIndexed, IrOp::StructuredLoad,
              IrOp::StructuredLoadIndexed)) {
    const u32 buffer = u32(std::max(inst.Buffer().resource, 0));
    fields_.Set(pendingFetchWord_, WordField::FetchOffset, StructuredByteOf(inst));
    SetFetchResource(buffer);
    SetFetchBurst(pendingFetchWord_, true, sizeBurst);
    // An untyped read of several components takes them as whole dwords, whatever the buffer's format.
    if (inst.Buffer().isUntyped && components > 1) {
      fields_.Set(pendingFetchWord_, WordField::FetchConstantFormat, 0);
      fields_.Set(pendingFetchWord_, WordField::FetchDataFormat, u32(kDwordFormats[components]));
    }
    if (buffer < unit_.resourceSlots.size() && unit_.resourceSlots[buffer].kind != ResourceKind::Undeclared) {
      MarkResourceUsed(buffer);
    }
  } else if (inst.Is(IrOp::LoadIndexedConstant)) {
    fields_.Set(pendingFetchWord_, WordField::FetchOffset, 0);
    SetFetchResource(kIndexedConstantResource);
    SetFetchBurst(pendingFetchWord_, true, sizeBurst);
  } else {
    SetExtent(pendingFetchWord_, WordField::FetchOffset, u32(std::max(inst.Buffer().resource, 0)) * kVertexInputStride);
    SetFetchResource(unit_.Stage() == SCStage::Geometry ? kGeometryRingResource : 0);
  }
}

// The word reads one address channel: a structured read's element. The byte inside it, in the address's y, goes into
// the word's offset, so it must be known here.
u32 SCCodeGeneratorClassic::StructuredByteOf(const SCInst& inst) const {
  if (!inst.Is(IrOp::StructuredLoad, IrOp::StructuredLoadIndexed)) return 0;
  const u32 channel = inst.GetSwizzle(1)[kY];
  const std::optional<u32> byte = channel < kNumChannels ? LiteralChannelOf(inst, 1, channel) : std::nullopt;
  if (!byte) compiler_.Fail(SCError::Unsupported, "a structured read at a byte of its element that is not a constant");
  if (*byte > kMaxFetchOffset) compiler_.Fail(SCError::Unsupported, "a structured read past the fetch word's offsets");
  return *byte;
}

// A read of a buffer's descriptor. A view that its record gives (the instruction names the view's slot) is read
// at that slot; any other resource is the buffer of its number, the one that its loads read, in either form: the
// indexed one reaches here only with an index known to be 0.
void SCCodeGeneratorClassic::EmitDescriptorRead(const SCInst& inst) {
  fields_.Set(pendingFetchWord_, WordField::FetchConstantFormat, 1);
  const i32 index = inst.Buffer().resource;
  if (index < 0) compiler_.Fail(SCError::Internal, "a buffer read without a resource");
  if (inst.GetResourceSlot() >= 0) {
    SetFetchResource(ResourceSlotOf(inst));
    stats_.usedResourceMask |= 1u << (u32(index) % 32);
    return;
  }
  MarkResourceUsed(u32(index));
  SetFetchResource(u32(index));
}

// The read fetches the view's slot at the address in source 2's register. UavLoad takes the components that its
// result swizzle picks, unless it asks for them in order; Op389, a read-write read, always takes them in order. A read
// of whole dwords takes their format, and a burst of just the dwords it reads.
void SCCodeGeneratorClassic::VisitUavLoad(SCInst& inst) {
  const UavPayload& uav = inst.Uav();
  if (uav.waitsForMemory) EmitWaitWord();
  StartFetchWord();
  clauseKind = ClauseKindOf(compiler_, clauseKind, inst);
  fields_.Set(pendingFetchWord_, WordField::FetchInst, u32(grouped::FetchCode::LoadVertexInput));
  fields_.Set(pendingFetchWord_, WordField::FetchType, 2);
  if (inst.Has(InstFlag::Collected)) noPixelStageFlag_ = true;

  SetFetchResource(ResourceSlotOf(inst));
  const SCInst* const address = inst.GetSrcDef(2);
  if (!address || !address->IsFlaggedTypeDst()) {
    compiler_.Fail(SCError::Unsupported, "a view read whose address is in no register");
  }
  const i32 addressReg = AluRegisterOf(*address);
  NoteRegister(addressReg);
  fields_.Set(pendingFetchWord_, WordField::FetchSrcReg, u32(addressReg));
  fields_.Set(pendingFetchWord_, WordField::FetchIndexFlag, IndexOperandOf(inst, 2).indexed);
  const u32 addressChannel = inst.GetSwizzle(2)[0];
  fields_.Set(pendingFetchWord_, WordField::FetchSrcSel, addressChannel < kNumChannels ? addressChannel : 0);

  const bool viewRead = inst.Is(IrOp::UavLoad);
  u32 components = 0;
  for (u32 c = 0; c < kNumChannels; ++c) {
    u32 select = u32(grouped::ChannelSelect::Masked);
    if (viewRead && !uav.selectsInOrder) {
      select = ChannelSelectOf(inst, c);
    } else if (inst.WrittenChannels().Has(c)) {
      select = c;
    }
    fields_.Set(pendingFetchWord_, kDstSel[c], select);
    if (select < kNumChannels) components = std::max(components, select + 1);
  }
  SetFetchBurst(pendingFetchWord_, true, kFullBurst);
  fields_.Set(pendingFetchWord_, WordField::FetchConstantFormat, 1);
  // Under the option, a read of its components in order fetches two or four of them, up to the last it writes.
  if (compiler_.IsOptionEnabled(Option::UavExtendedCaching) && uav.selectsInOrder) {
    const u32 reached = u32(std::bit_width(inst.WrittenChannels().Bits()));
    if (reached == 2 || reached == 4) components = reached;
  }
  if (uav.countClass > 1) {
    if (components == 0) compiler_.Fail(SCError::Internal, "a view read of whole dwords that reads none");
    if (components > 1) {
      fields_.Set(pendingFetchWord_, WordField::FetchConstantFormat, 0);
      fields_.Set(pendingFetchWord_, WordField::FetchDataFormat, u32(kDwordFormats[components]));
    }
    SetFetchBurst(pendingFetchWord_, true, components * kBytesPerComponent - 1);
  }
  const u32 view = u32(inst.GetResourceNumber());
  if (!viewRead && compiler_.IsOptionEnabled(Option::GlobalReturnBuffer)) {
    const u32 slot = ViewCounterSlot(view);
    if (slot >= viewCounters_.size()) viewCounters_.resize(slot + 1, 0);
    viewCounters_[slot] += components;
  }

  const i32 dest = DestRegisterOf(inst);
  if (dest < 0) compiler_.Fail(SCError::Internal, "a view read without a destination register");
  fields_.Set(pendingFetchWord_, WordField::FetchDstReg, u32(dest));
  fields_.Set(pendingFetchWord_, WordField::FetchOffset, 0);
  if (viewRead) stats_.viewReadMask |= 1u << (view % 32);
}

}  // namespace qor::sc
