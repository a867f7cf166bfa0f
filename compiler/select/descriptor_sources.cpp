// The ways in which a middle-IR instruction names a resource, and the descriptor source that each of them becomes.
#include "compiler/select/descriptor_sources.h"

#include "compiler/select/values.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxConstantBufferBytes = 65536;
constexpr u32 kUnboundedRange = UINT32_MAX;

// What a machine instruction needs for one of its descriptors.
struct Request {
  UsageKind kind;
  u32 size;                // In bytes.
  u32 byteOffset = 0;      // Within the view's record.
  bool mayVary = false;    // The index may differ from lane to lane.
  bool takesTable = true;  // The instruction has a base source, which a descriptor left to load later needs.
};

// ---- Under a range layout

// The stride of a root view is known only to the shader.
SCMachineInst* DescribeRootView(const SCSelector& s, MachineBuilder b, const SCInst* inst, UsageKind kind,
                                MachineSrc address) {
  if (kind != UsageKind::ConstantBuffer) {
    return BuildBufferDescriptor(b, address, StrideOf(s, inst), kUnboundedRange, ElementLayout::Dword);
  }
  const u32 range = s.isa.UsesLargeRecordCounts() ? kMaxConstantBufferBytes : kMaxConstantBufferBytes / kVectorBytes;
  return BuildBufferDescriptor(b, address, kVectorBytes, range, ElementLayout::Vector);
}

// An address becomes a descriptor at the entry, which then takes its place for all later uses.
SCMachineInst* GetDescriptorInRegisters(SCSelector& s, const SCInst* inst, UsageKind kind, u32 range) {
  SCUsageEntry& entry = s.usage.GetEntry(kind, range);
  if (entry.inst->GetDst()->size == kAddressBytes) {
    entry.inst = DescribeRootView(s, MachineBuilder::BeforeBranch(s.cfg.MainEntry()), inst, kind, entry.inst);
  }
  return entry.inst;
}

// Of the descriptor of register `index`, from the start of the table. Unless it varies, it is in an SGPR or a constant.
MachineSrc EmitRangeOffset(MachineBuilder b, const SCUsageEntry& entry, MachineSrc index, const Request& request) {
  const u32 stride = 4 * entry.size;
  const u32 bias = 4 * entry.offset + request.byteOffset - stride * entry.clientIndex;
  if (const std::optional<u32> constant = FindConstant(index)) return stride * *constant + bias;

  const bool varies = request.mayVary && !IsKnownUniform(index);
  if (!varies) index = MakeUniform(b, index);
  SCMachineInst* const scaled = std::has_single_bit(stride) ? b.Emit(varies ? VLshlB32 : SLshlB32, index, Log2(stride))
                                                            : b.Emit(varies ? VMulLoI32 : SMulI32, index, stride);
  return bias == 0 ? scaled : b.Emit(varies ? VAddI32 : SAddI32, scaled, bias);
}

// A range without an end may be indexed anywhere, but the table's bound holds the descriptor inside the heap that the
// list bound: past the bound it is the heap's last.
MachineSrc KeepInHeap(SCSelector& s, MachineBuilder b, const SCUsageEntry& entry, MachineSrc index,
                      const Request& request) {
  Request descriptor = request;
  descriptor.byteOffset = 0;
  const MachineSrc offset = EmitRangeOffset(b, entry, index, descriptor);
  SCMachineInst* const bound = GetTableBound(s, entry.ownerTable);
  const bool varies = offset.Operand().IsVgpr();
  const MachineSrc kept = b.Emit(varies ? VMinU32 : SMinU32, offset, bound);
  if (request.byteOffset == 0) return kept;
  return b.Emit(varies ? VAddI32 : SAddI32, kept, request.byteOffset);
}

// Without an index it is the first of the range.
DescriptorSrc FindInRange(SCSelector& s, const SCInst* inst, Request request, u32 range,
                          std::optional<MachineSrc> index) {
  const SCUsageEntry& entry = GetPlacedEntry(s, request.kind, range);
  // A range of values that the client passes through unchanged describes nothing: what the instruction names the
  // resource by is what it asks for.
  if (entry.GetEntryId() == UserDataId::Constants) {
    if (!index) s.compiler.Fail(SCError::InvalidShader, "a range of values is read with no value to pass through");
    return {*index};
  }
  if (entry.IsInRegisters()) {
    const MachineSrc registers = GetDescriptorInRegisters(s, inst, request.kind, range);
    if (request.byteOffset + request.size > registers.slot.size) {
      s.compiler.Fail(SCError::InvalidShader, "a root view is used as a texture or for its counter");
    }
    return {Part(registers, request.byteOffset, request.size)};
  }

  MachineBuilder b = s.AtEnd();
  const bool isRootView = entry.size == kAddressDwords;
  const MachineSrc first = index && !isRootView ? *index : entry.clientIndex;
  // A register below the range's first would take its descriptor from before the range's place in the table.
  if (const std::optional<u32> constant = FindConstant(first); constant && *constant < entry.clientIndex) {
    s.compiler.Fail(SCError::InvalidShader, "a descriptor's register lies below the first of its range");
  }
  const MachineSrc offset =
      entry.isUnbounded ? KeepInHeap(s, b, entry, first, request) : EmitRangeOffset(b, entry, first, request);
  MachineSrc table = LoadTablePointer(s, entry);
  // The descriptors of fragment masks mirror those of their images at another address.
  if (inst->Is(IrOp::FragmentMaskLoad, IrOp::FragmentMaskLoadIndexed)) {
    table = b.EmitTo(MachineReg::NewSgpr(kAddressBytes), Merge, Lo(table), s.chip.imageTableAddressHigh);
  }

  if (offset.Operand().IsVgpr()) return {offset, table};
  if (!isRootView) return {LoadFromTable(s, b, request.size, table, offset)};
  return {DescribeRootView(s, b, inst, request.kind, LoadFromTable(s, b, kAddressBytes, table, offset))};
}

// ---- With descriptors by slot

// The descriptor was loaded by one of the sources behind the fixed ones, from the table of resources or of samplers.
std::optional<MachineSrc> FindLoadedDescriptor(const SCSelector& s, const SCInst* inst, const Request& request) {
  const u32 table = request.kind == UsageKind::Sampler ? SCTarget::kSamplerTableBuffer : SCTarget::kResourceTableBuffer;
  for (u32 k = inst->GetNumFixedSrcs() + 1; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
    const SCInst* const load = inst->GetSrcDef(k);
    if (!load || !load->Is(IrOp::LoadConstant) || u32(load->GetSrcDef(1)->Dst().regNum) != table) continue;
    SCMachineOperand* const descriptor = s.ResultOperand(load);
    return Part(descriptor, 0, std::min<u32>(descriptor->size, request.size));
  }
  return std::nullopt;
}

// An index may reach any declared view from the named one on.
void RecordViewUse(SCSelector& s, u32 slot, bool isIndexed) {
  if (!isIndexed) return s.builder.usedViews.Set(slot);
  for (u32 number = slot; number < s.unit.resourceSlots.size(); ++number) {
    if (s.unit.resourceSlots[number].kind != ResourceKind::Undeclared) s.builder.usedViews.Set(number);
  }
}

void RecordSlotUse(SCSelector& s, UsageKind kind, u32 slot, bool isIndexed) {
  if (kind == UsageKind::Resource) RecordViewUse(s, slot, isIndexed);
  if (kind == UsageKind::Uav) s.builder.usedUavs.Set(slot);
}

// Where the client placed the kind's table and did not place the slot on its own, the slot's descriptor is in the
// table.
bool IsInTable(const SCSelector& s, UsageKind kind, u32 slot) {
  const SCUsageTable* const table = s.usage.Find(kind);
  if (!table || !table->placed) return false;
  const SCUsageEntry* const entry = table->FindEntry(slot);
  return !entry || !entry->IsDirect() || !entry->placed;
}

// An index that may differ from lane to lane gives each lane its own entry of the table, which the access then loops
// over.
DescriptorSrc FindVaryingInTable(SCSelector& s, const Request& request, u32 slot, MachineSrc index) {
  SCMachineInst* const table = LoadKindTableAddress(s, request.kind);
  MachineBuilder b = s.AtEnd();
  const u32 stride = 4 * KindDescriptorDwords(s.chip, request.kind);
  const MachineSrc entry = slot == 0 ? index : MachineSrc(b.Emit(VAddI32, index, slot));
  SCMachineInst* const offset =
      std::has_single_bit(stride) ? b.Emit(VLshlB32, entry, Log2(stride)) : b.Emit(VMulLoI32, entry, stride);
  return {offset, table};
}

// The record that the client placed for one view on its own, where it holds the view's address and not its
// descriptor. An index reads such records only where the kind has no table.
const SCUsageEntry* FindAddressedView(const SCSelector& s, UsageKind kind, u32 slot, bool isIndexed) {
  const SCUsageTable* const table = s.usage.Find(kind);
  const SCUsageEntry* const entry = table ? table->FindEntry(slot) : nullptr;
  if (!entry || !entry->IsDirect() || !entry->placed || (isIndexed && table->placed)) return nullptr;
  return entry->size == kAddressDwords && entry->GetEntryId() != UserDataId::Constants ? entry : nullptr;
}

MachineSrc DescribeAddressedView(SCSelector& s, const SCInst* inst, const Request& request, const SCUsageEntry& view) {
  if (request.size > kBufferDescriptorBytes) {
    s.compiler.Fail(SCError::InvalidShader, "a view that the client passes by its address is used as a texture");
  }
  if (view.IsInRegisters()) return GetDescriptorInRegisters(s, inst, request.kind, view.number);
  MachineBuilder b = s.AtEnd();
  const MachineSrc address = LoadFromTable(s, b, kAddressBytes, LoadTablePointer(s, view), 4 * view.offset);
  return DescribeRootView(s, b, inst, request.kind, address);
}

// An access that describes its view itself, where no operand holds the descriptor, gives its descriptor's size; any
// other takes it from the record of the slot.
u32 DescribedBytesOf(const SCSelector& s, const SCInst* inst, UsageKind kind, u32 slot) {
  if (kind != UsageKind::Uav || !inst->IsUavAccess() || !inst->HasInlineResource()) {
    return DescriptorBytesOf(s, kind, slot);
  }
  return IsImage(inst->Uav().description) ? kImageDescriptorBytes : kBufferDescriptorBytes;
}

// The middle end loads the descriptors of the views and samplers that an instruction names, where it can; any other
// comes from its table here.
DescriptorSrc FindBySlot(SCSelector& s, const SCInst* inst, const Request& request, u32 slot,
                         std::optional<MachineSrc> index) {
  RecordSlotUse(s, request.kind, slot, index.has_value());
  const bool varies = index && request.mayVary && !FindConstant(*index) && index->Operand().IsVgpr();
  if (varies) return FindVaryingInTable(s, request, slot, *index);
  if (request.kind != UsageKind::Uav) {
    if (const std::optional<MachineSrc> loaded = FindLoadedDescriptor(s, inst, request)) return {*loaded};
  }
  const std::optional<u32> step = index ? FindConstant(*index) : std::optional(0u);
  if (const SCUsageEntry* const view =
          step ? FindAddressedView(s, request.kind, slot + *step, index.has_value()) : nullptr) {
    return {DescribeAddressedView(s, inst, request, *view)};
  }
  // A chosen descriptor is as large as the first slot's declaration describes, or the view that the access describes
  // itself, and never smaller than the access reads: an image's machine instruction reads all of its eight dwords.
  const u32 chosenBytes = std::max(DescribedBytesOf(s, inst, request.kind, slot), request.size);
  const MachineSrc descriptor = index ? LoadResourceDescriptorDynamic(s, request.kind, *index, slot, chosenBytes,
                                                                      DescriptorTableShapeOf(s.chip, request.kind))
                                      : LoadResourceDescriptor(s, request.kind, slot);
  return {Part(descriptor, 0, std::min<u32>(descriptor.slot.size, request.size))};
}

// ---- Descriptors that the program names or builds itself

std::optional<UsageKind> KindOfDeclared(RegType type) {
  switch (type) {
    case RegType::ImageDescriptor:
    case RegType::BufferDescriptor: return UsageKind::Resource;
    case RegType::SamplerDescriptor: return UsageKind::Sampler;
    case RegType::ImageUavDescriptor:
    case RegType::BufferUavDescriptor: return UsageKind::Uav;
    default: return std::nullopt;
  }
}

// Without ranges a declaration of no kind of descriptor indexes the table of views.
DescriptorSrc FindDeclared(SCSelector& s, const SCInst* decl, Request request) {
  const std::optional<UsageKind> kind = KindOfDeclared(decl->DstType());
  if (!kind && s.target.UsesDescriptorOperands()) {
    s.compiler.Fail(SCError::InvalidShader, "a declared descriptor is of no kind that a range holds");
  }
  request.kind = kind.value_or(UsageKind::Resource);
  request.mayVary =
      decl->Has(request.kind == UsageKind::Sampler ? InstFlag::NonUniformSampler : InstFlag::NonUniformResource);
  // Its index has the range in x and the index in y, or without ranges their sum in x.
  const u32 index = u32(decl->GetExtraSrcIndexA());
  const MachineSrc first = ReadSrc(s, decl, index, kX);
  const std::optional<u32> constant = FindConstant(first);
  if (s.target.UsesDescriptorOperands()) {
    if (!constant) s.compiler.Fail(SCError::InvalidShader, "the range of a descriptor is no constant");
    return FindInRange(s, decl, request, *constant, ReadSrc(s, decl, index, kY));
  }

  if (const std::optional<MachineSrc> loaded = FindLoadedDescriptor(s, decl, request)) {
    if (constant) RecordSlotUse(s, request.kind, *constant, false);
    return {*loaded};
  }
  // Any other slot is left to be loaded later from its table, unless the instruction has no place for a table or the
  // client placed the slot's descriptor on its own: then what the program knows is loaded here.
  if (constant && (!request.takesTable || !IsInTable(s, request.kind, *constant))) {
    return FindBySlot(s, decl, request, *constant, std::nullopt);
  }
  if (constant) RecordSlotUse(s, request.kind, *constant, false);
  // The slot's offset in the table, whose descriptors lie as far apart as the layout places them.
  const u32 stride = 4 * KindDescriptorDwords(s.chip, request.kind);
  const bool perLane = first.Operand().IsVgpr();
  SCMachineInst* const offset = std::has_single_bit(stride)
                                    ? s.AtEnd().Emit(perLane ? VLshlB32 : SLshlB32, first, Log2(stride))
                                    : s.AtEnd().Emit(perLane ? VMulU32U24 : SMulI32, first, stride);
  return {offset, GetUserDataValue(s, request.kind)};
}

// Each source has four dwords of it.
DescriptorSrc Assemble(SCSelector& s, const SCInst* def) {
  if (def->GetNumSrcsBeforeExtra() > kImageDescriptorBytes / kVectorBytes) {
    s.compiler.Fail(SCError::InvalidShader, "a descriptor is built of more parts than a descriptor holds");
  }
  RegisterTuple words(s);
  for (u32 k = 1; k <= def->GetNumSrcsBeforeExtra(); ++k) {
    words.AddChannels(def, k, kAllChannels);
  }
  return {words.JoinAsScalars()};
}

// `k` is the source that chooses the resource, or -1.
DescriptorSrc FindDescriptor(SCSelector& s, const SCInst* inst, const Request& request, u32 number, i32 k) {
  if (k >= 0 && inst->Has(InstFlag::DescriptorInOperand)) return {ReadChannels(s, inst, u32(k), kChannelsXY)};
  if (k >= 0 && inst->Has(InstFlag::DescriptorFromDef)) {
    const SCInst* const def = inst->GetSrcDef(u32(k));
    return def->Is(IrOp::DescriptorDecl) ? FindDeclared(s, def, request) : Assemble(s, def);
  }
  const std::optional<MachineSrc> index = k >= 0 ? std::optional(ReadSrc(s, inst, u32(k))) : std::nullopt;
  return s.target.UsesDescriptorOperands() ? FindInRange(s, inst, request, number, index)
                                           : FindBySlot(s, inst, request, number, index);
}

u32 DescriptorBytesOf(const SCMachineInst* mi) {
  if (const auto* const field = mi->As<SCMachineInstDescriptorBfe>()) return field->descriptorSize;
  return mi->IsImage() ? kImageDescriptorBytes : kBufferDescriptorBytes;
}

void Store(SCSelector& s, const DescriptorSrc& src, SCMachineInst* mi, i32 index, i32 baseIndex) {
  // A scalar load has no place for a table, and no lanes.
  if (baseIndex < 0 && src.Varies()) s.compiler.Fail(SCError::Unsupported, "a uniform load has a varying descriptor");
  src.descriptor.StoreIn(mi, u32(index));
  if (baseIndex >= 0) src.table.StoreIn(mi, u32(baseIndex));
}

// A query of a view's size whose descriptor no operand names, under a layout of slots.
bool IsSizeQueryAtSlot(const SCSelector& s, const SCInst* inst) {
  return inst->Is(IrOp::ResInfo, IrOp::ResInfoIndexed) && !s.target.UsesDescriptorOperands() &&
         !inst->Has(InstFlag::DescriptorInOperand) && !inst->Has(InstFlag::DescriptorFromDef);
}

}  // namespace

u32 StrideOf(const SCSelector& s, const SCInst* inst) {
  if (inst->Is(IrOp::StructuredLoadIndexed)) return 4 * inst->Buffer().stride;
  if (inst->Is(IrOp::StructuredLoad)) return 4 * s.unit.resourceSlots[u32(inst->Buffer().resource)].stride;
  if (!inst->IsUavAccess()) return 0;
  const UavDescription uav = inst->GetUavDescription();
  return uav.kind == ResourceKind::Structured ? 4 * uav.stride : 0;
}

bool ReadsRootView(const SCSelector& s, const SCInst* inst) {
  const bool namesDescriptor = inst->Has(InstFlag::DescriptorInOperand) || inst->Has(InstFlag::DescriptorFromDef);
  if (!s.target.UsesDescriptorOperands() || (inst->GetResourceSrcIndex() >= 0 && namesDescriptor)) return false;
  const UsageKind kind = inst->GetResourceSlot() >= 0 ? UsageKind::Uav : UsageKind::Resource;
  const SCUsageEntry* const entry = s.usage.FindEntry(kind, u32(inst->GetResourceNumber()));
  return entry && entry->placed && entry->size == kAddressDwords;
}

void RecordResourceUse(SCSelector& s, u32 number) {
  s.unit.highestResource = std::max(s.unit.highestResource, i32(number));
  if (number < SCRegisterUsage::kNumRecordedResources) s.compiler.MarkStageRegisterUsed(number);
}

void BuildDescriptorSrcs(SCSelector& s, const SCInst* inst, SCMachineInst* mi) {
  const u32 number = u32(inst->GetResourceNumber());
  // The HLSL compiler leaves the mark off some loads from UAVs.
  const bool mayBeUnmarked = inst->Is(IrOp::UavLoad) && mi->IsVector();
  const Request resource{.kind = inst->GetResourceSlot() >= 0 ? UsageKind::Uav : UsageKind::Resource,
                         .size = DescriptorBytesOf(mi),
                         .mayVary = inst->Has(InstFlag::NonUniformResource) || mayBeUnmarked,
                         .takesTable = mi->GetResourceBaseSrcIndex() >= 0};
  Store(s, FindDescriptor(s, inst, resource, number, inst->GetResourceSrcIndex()), mi, mi->GetResourceSrcIndex(),
        mi->GetResourceBaseSrcIndex());
  // A formatted or typed buffer load records its resource only where the buffer is declared; a size query that reads
  // its view's descriptor at the view's slot marks only the view as read.
  if (resource.kind == UsageKind::Resource &&
      !inst->Is(IrOp::BufferLoad, IrOp::BufferLoadIndexed, IrOp::RawLoad, IrOp::RawLoadIndexed, IrOp::StructuredLoad,
                IrOp::StructuredLoadIndexed) &&
      !IsSizeQueryAtSlot(s, inst)) {
    RecordResourceUse(s, number);
  }
  // An instruction that names no sampler has none to give; one whose machine form takes none has none to take.
  if (!inst->UsesSampler()) {
    if (mi->GetSamplerSrcIndex() >= 0) s.compiler.Fail(SCError::Internal, "a sample names no sampler");
    return;
  }
  if (mi->GetSamplerSrcIndex() < 0) return;

  const Request sampler{.kind = UsageKind::Sampler,
                        .size = kBufferDescriptorBytes,
                        .mayVary = inst->Has(InstFlag::NonUniformSampler),
                        .takesTable = mi->GetSamplerBaseSrcIndex() >= 0};
  Store(s, FindDescriptor(s, inst, sampler, inst->Image().samplerState->sampler, inst->GetSamplerSrcIndex()), mi,
        mi->GetSamplerSrcIndex(), mi->GetSamplerBaseSrcIndex());
}

// The counter's descriptor follows the buffer's.
void BuildCounterDescriptorSrc(SCSelector& s, const SCInst* inst, SCMachineInst* mi) {
  const Request request{.kind = UsageKind::Uav,
                        .size = kBufferDescriptorBytes,
                        .byteOffset = kBufferDescriptorBytes,
                        .mayVary = inst->Has(InstFlag::NonUniformResource)};
  const std::optional<MachineSrc> index = inst->Gds().hasCounter ? std::optional(ReadSrc(s, inst, 1)) : std::nullopt;
  Store(s, FindInRange(s, inst, request, inst->Gds().counter, index), mi, mi->GetResourceSrcIndex(),
        mi->GetResourceBaseSrcIndex());
}

const SCUsageEntry& GetConstantBufferRange(const SCSelector& s, const SCInst* fetch) {
  return GetPlacedEntry(s, UsageKind::ConstantBuffer, u32(fetch->GetSrcDef(2)->Dst().regNum));
}

DescriptorSrc FindVaryingConstantBuffer(SCSelector& s, u32 firstSlot, MachineSrc index) {
  const Request request{.kind = UsageKind::ConstantBuffer, .size = kBufferDescriptorBytes, .mayVary = true};
  return FindVaryingInTable(s, request, firstSlot, index);
}

// A QORIL operand cannot mark its index as non-uniform.
DescriptorSrc LoadRangeConstantBuffer(SCSelector& s, const SCInst* fetch) {
  const Request request{.kind = UsageKind::ConstantBuffer, .size = kBufferDescriptorBytes, .mayVary = true};
  return FindInRange(s, fetch, request, GetConstantBufferRange(s, fetch).number, ReadSrc(s, fetch, 1));
}

SCMachineInst* BuildBufferDescriptor(MachineBuilder b, MachineSrc address, u32 stride, u32 range,
                                     ElementLayout format) {
  constexpr u32 kAddressHighMask = 0xFFFF;
  constexpr u32 kStrideShift = 16;
  constexpr u32 kSelectXYZW = 0xFAC;
  constexpr u32 kOneUint = 0x24000;
  constexpr u32 kFourUints = 0x74000;

  SCMachineInst* const low = b.Emit(SMovB32, Lo(address));
  SCMachineInst* high = b.Emit(SAndB32, Hi(address), kAddressHighMask);
  if (stride != 0) high = b.Emit(SOrB32, high, stride << kStrideShift);
  SCMachineInst* const records = b.Emit(SMovB32, range);
  SCMachineInst* const layout =
      b.Emit(SMovB32, kSelectXYZW | (format == ElementLayout::Vector ? kFourUints : kOneUint));
  return b.Emit(Merge, low, high, records, layout);
}

}  // namespace qor::sc
