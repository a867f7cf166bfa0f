// Notes in the usage tables which descriptors and values an instruction needs from the user data.
//
// Under a range layout the client has placed every descriptor, and instructions find theirs through their operands, so
// those are not noted.
#include "compiler/select/descriptor_loads.h"
#include "compiler/select/setup/setup.h"

namespace qor::sc {
namespace {

void ForceTable(SCSelector& s, UsageKind kind) {
  SCUsageTable& table = s.usage.Get(kind);
  table.isForced = true;
  table.SetSize(kAddressDwords);
}

SCUsageEntry& UseConstantBuffer(SCSelector& s, u32 number) {
  SCUsageEntry& entry = s.usage.GetEntry(UsageKind::ConstantBuffer, number);
  entry.SetSize(kBufferDescriptorDwords);
  return entry;
}

void UseUav(SCSelector& s, u32 number, bool isImage) {
  if (number >= SCTarget::kNumUavs) return;
  SCUsageEntry& entry = s.usage.GetEntry(UsageKind::Uav, number);
  if (entry.size == 0) entry.SetSize(isImage ? kImageDescriptorDwords : kBufferDescriptorDwords);
}

// The component that the source reads first, if its definition is a literal.
std::optional<LiteralComponent> FirstLiteralOf(const SCInst* inst, u32 k) {
  const SCInst* const def = inst->GetSrcDef(k);
  const u32 component = u32(inst->GetSwizzle(k).FirstUsedSelector());
  if (!def || !def->IsLiteral() || component >= kNumChannels) return std::nullopt;
  return def->Literal().components[component];
}

// ---- Constant buffers

void RecordResourceTableUse(SCSelector& s, std::optional<LiteralComponent> index) {
  if (!index) return ForceTable(s, UsageKind::Resource);
  if (index->value >= s.chip.resourceTable.entryCount) return ForceTable(s, UsageKind::ExtendedResource);
  s.usage.GetEntry(UsageKind::Resource, index->value)
      .SetSize(HasShortDescriptor(s, index->value) ? kBufferDescriptorDwords : kImageDescriptorDwords);
}

void RecordConstantBufferUse(SCSelector& s, const SCInst* load) {
  const SCInst* const buffer = load->GetSrcDef(1);
  if (!buffer || !buffer->Is(IrOp::SymbolDef) || buffer->DstType() != RegType::ConstBuffer) {
    return ForceTable(s, UsageKind::ConstantBuffer);
  }
  const u32 number = u32(buffer->Dst().regNum);
  const std::optional<LiteralComponent> index = FirstLiteralOf(load, 2);
  const bool readsFloatConstants = s.unit.Has(UnitFlag::ReadsFloatConstants);

  if (number == SCTarget::kResourceTableBuffer) {
    RecordResourceTableUse(s, index);
  } else if (number == SCTarget::kSamplerTableBuffer) {
    if (!index) return ForceTable(s, UsageKind::Sampler);
    s.usage.GetEntry(UsageKind::Sampler, index->value).SetSize(InfoOf(UsageKind::Sampler).descriptorDwords);
  } else if (number == SCTarget::kIntConstBuffer || number == SCTarget::kImmConstBuffer) {
    UseConstantBuffer(s, s.chip.integerAndBooleanBuffer);
  } else if (index && readsFloatConstants && number == s.target.GetFloatConstBuffer()) {
    if (index->value < SCTarget::kMaxFloatConstants)
      UseConstantBuffer(s, number).GetSlot(index->value).isUserConstant = true;
  } else if (index && !readsFloatConstants) {
    UseConstantBuffer(s, number).GetSlot(index->value);
  } else {
    UseConstantBuffer(s, number).isWhole = true;
  }
}

// Tells the client which float constant a load reads, or from which one on it is indexed.
void MarkFloatConstantRead(const SCSelector& s, const SCInst* load) {
  const SCInst* const buffer = load->GetSrcDef(1);
  if (!s.unit.Has(UnitFlag::ReadsFloatConstants) || !buffer || buffer->DstType() != RegType::ConstBuffer ||
      u32(buffer->Dst().regNum) != s.target.GetFloatConstBuffer()) {
    return;
  }
  SCRegisterUsage& usage = s.compiler.Result().usage;
  const std::optional<LiteralComponent> index = FirstLiteralOf(load, 2);
  if (index && index->value < SCTarget::kMaxFloatConstants) return s.compiler.MarkStageRegisterUsed(index->value);
  // An index that names no register, as a swizzle of constants or a literal past the constants does, is taken as one
  // that is not known.
  if (const SCInst* sum = load->GetSrcDef(2); !index && sum && sum->Is(IrOp::IAdd)) {
    for (const u32 k : sum->FixedSrcs()) {
      const std::optional<LiteralComponent> base = FirstLiteralOf(sum, k);
      if (base && base->value < SCTarget::kMaxFloatConstants) return usage.read.Set(base->value);
    }
  }
  usage.read.Set(0);
}

// The buffer of the loop constants always has an entry. Outside a counted loop the constant is read where it stands,
// for which the entry needs no size: the layout gives an entry without one a descriptor's room.
void RecordLoopConstantUse(SCSelector& s, const SCInst* control) {
  // A register that nothing defines holds a constant that is not known.
  const SCInst* const constant = control->GetSrcDef(1);
  const bool isLiteral = constant && constant->IsLiteral();
  const u32 firstSlot = isLiteral ? 4 * u32(constant->Dst().regNum) : 0;
  const ChannelSet known = isLiteral ? constant->Literal().defined : ChannelSet();
  SCUsageEntry& entry = s.usage.GetEntry(UsageKind::ConstantBuffer, s.target.GetLoopConstBuffer());
  bool hasNewSlot = false;
  if (entry.isWhole) {
    if (known.HasAll(kChannelsXYZ)) {
      for (const u32 channel : kChannelsXYZ) entry.GetSlot(firstSlot + channel);
      hasNewSlot = true;
    }
  } else if (control->Block()->inCountedLoop) {
    if (known.Has(kX)) {
      entry.GetSlot(firstSlot);
      hasNewSlot = true;
    } else {
      entry.isWhole = true;
    }
  }
  if (hasNewSlot || entry.isWhole) entry.SetSize(kBufferDescriptorDwords);
}

void RecordIndexedConstantUse(SCSelector& s, const SCInst* load) {
  const SCInst* const buffer = load->GetSrcDef(load->GetNumFixedSrcs() + 1);
  const std::optional<LiteralComponent> reference = buffer ? FirstLiteralOf(buffer, 1) : std::nullopt;
  if (!reference || reference->ReferenceClass() != kConstBufferReference) {
    return ForceTable(s, UsageKind::ConstantBuffer);
  }
  UseConstantBuffer(s, u32(reference->ReferenceIndex()));
}

// ---- Views

bool IsUavDescriptorDecl(const SCInst* inst) {
  return inst->Is(IrOp::DescriptorDecl) &&
         (inst->DstType() == RegType::ImageUavDescriptor || inst->DstType() == RegType::BufferUavDescriptor);
}

bool IsUavDeclaration(const SCInst* inst) { return inst->Is(IrOp::SymbolDef) && inst->DstType() == RegType::Uav; }

bool IsUavQuery(const SCInst* inst) {
  using enum IrOp;
  return inst->Is(ResInfo, ResInfoIndexed, SampleInfo, SampleInfoIndexed, BufferInfo, BufferInfoIndexed) &&
         inst->GetResourceSlot() >= 0;
}

bool IsResourceAccess(const SCInst* inst) {
  return inst->IsUavAccess() || IsUavQuery(inst) || IsUavDeclaration(inst) || IsUavDescriptorDecl(inst);
}

void RecordUavDeclaration(SCSelector& s, u32 number) {
  SCResourceRecord& uav = s.unit.uavs.At(number);
  if (uav.storage == ResourceStorage::Scratch) {
    uav.scratchSegment = s.builder.AddScratchSegment(uav.extent / 4, 1);
  } else if (!s.target.UsesDescriptorOperands()) {
    UseUav(s, number, IsImage(uav));
  }
}

void RecordResourceUse(SCSelector& s, const SCInst* inst) {
  if (IsUavDeclaration(inst)) return RecordUavDeclaration(s, u32(inst->Dst().regNum));
  if (s.target.UsesDescriptorOperands()) return;

  if (IsUavDescriptorDecl(inst)) {
    const std::optional<LiteralComponent> index = FirstLiteralOf(inst, u32(inst->GetExtraSrcIndexA()));
    if (index) UseUav(s, index->value, inst->DstType() == RegType::ImageUavDescriptor);
    return;
  }
  const bool isIndexed = inst->IsUavAccess() ? inst->Uav().isIndexed : inst->Has(OpTrait::IndexedResource);
  if (isIndexed && !inst->Has(InstFlag::DescriptorFromDef)) return ForceTable(s, UsageKind::Uav);
  if (IsUavQuery(inst)) UseUav(s, u32(inst->GetResourceSlot()), IsImage(inst->GetUavDescription()));
}

// With a known index, the descriptor of a resource or sampler is an ordinary load from its table: one more source.
void ExpandDescriptorDecl(SCSelector& s, SCInst* decl, u32 index) {
  const RegType type = decl->DstType();
  if (IsUavDescriptorDecl(decl)) {
    if (index >= SCTarget::kNumUavs) s.compiler.Fail(SCError::ResourceLimit);
    if (type == RegType::BufferUavDescriptor) s.unit.uavs.At(index).dimension = ResourceDimension::Buffer;
    if (type == RegType::ImageUavDescriptor) s.unit.uavs.At(index).kind = ResourceKind::Typed;
    return;
  }

  SCInst* const load = SCCreateInst(s.unit, IrOp::LoadConstant);
  load->SetDstToOwnTemp();
  SCInst* const table = decl->GetSrcDef(u32(decl->GetExtraSrcIndexB()));
  SCInstOperand buffer = table->Dst();
  buffer.def = table;
  buffer.swizzle = Swizzle::Identity();
  buffer.abs = decl->Operand(u32(decl->GetExtraSrcIndexB())).abs;
  buffer.neg = decl->Operand(u32(decl->GetExtraSrcIndexB())).neg;
  load->SetOperandFrom(1, buffer);
  load->SetSrcLiteral(2, IntLiteral(index));
  decl->Block()->InsertBefore(decl, load);
  decl->SetOperandDef(++decl->numSrcs, load);

  if (index < s.unit.resourceSlots.size()) {
    if (type == RegType::BufferDescriptor) s.unit.resourceSlots[index].dimension = ResourceDimension::Buffer;
    if (type == RegType::ImageDescriptor) s.unit.resourceSlots[index].kind = ResourceKind::Typed;
  }
  RecordConstantBufferUse(s, load);
}

void RecordDescriptorDecl(SCSelector& s, SCInst* decl) {
  if (const std::optional<LiteralComponent> index = FirstLiteralOf(decl, u32(decl->GetExtraSrcIndexA()))) {
    ExpandDescriptorDecl(s, decl, index->value);
  } else if (!s.chip.layoutFlags.Has(SCLayoutFlag::ClientLayout)) {
    ForceTable(s, IsUavDescriptorDecl(decl)                       ? UsageKind::Uav
                  : decl->DstType() == RegType::SamplerDescriptor ? UsageKind::Sampler
                                                                  : UsageKind::Resource);
  }
}

}  // namespace

bool IsScalarResourceLoad(const SCSelector& s, const SCInst* inst) {
  return inst->Is(IrOp::GdsAppend, IrOp::GdsConsume) && s.target.UsesDescriptorOperands();
}

void RecordUserDataUse(SCSelector& s, SCInst* inst) {
  using enum IrOp;
  const bool hasRangeLayout = s.target.UsesDescriptorOperands();
  if (inst->Is(DescriptorDecl) && !hasRangeLayout) RecordDescriptorDecl(s, inst);

  // Only the first register input names the fetch subroutine's tables; the others are read like any instruction.
  if (inst->Is(RegisterInput) && s.Stage() == SCStage::Vertex && !s.builder.vertex.callsFetchShader) {
    s.builder.vertex.callsFetchShader = true;
    s.usage.Get(UsageKind::FetchShader).SetSize(kAddressDwords);
    s.usage.Get(UsageKind::VertexBuffer).SetSize(kAddressDwords);
  } else if (inst->Is(SymbolDef) && inst->DstType() == RegType::Gds) {
    // The declaration of the global share makes the input of its memory's range whatever reads it.
    s.usage.Get(UsageKind::GdsMemoryRange).SetSize(1);
  } else if (inst->Has(OpTrait::Gds)) {
    const bool usesCounters = inst->Is(GdsAppend, GdsConsume) && !hasRangeLayout;
    s.usage.Get(usesCounters ? UsageKind::GdsCounterRange : UsageKind::GdsMemoryRange).SetSize(1);
  } else if (inst->Is(LoopControl)) {
    RecordLoopConstantUse(s, inst);
  } else if (inst->DstType() == RegType::ConstLoopIndexed) {
    UseConstantBuffer(s, 0).isWhole = true;
  } else if (IsResourceAccess(inst)) {
    RecordResourceUse(s, inst);
  } else if (inst->IsLiteral()) {
    const LiteralComponent first = inst->Literal().components[kX];
    if (first.kind == LiteralKind::Reference && first.ReferenceClass() == kBoolConstantReference) {
      s.usage.GetEntry(UsageKind::BoolConstant, u32(first.SignedReferenceIndex())).SetSize(1);
    }
  } else if (inst->Is(LoadConstant)) {
    if (!hasRangeLayout) RecordConstantBufferUse(s, inst);
  } else if (inst->Is(LoadIndexedConstant)) {
    RecordIndexedConstantUse(s, inst);
  } else if (inst->DstType() == RegType::UserData) {
    s.usage.GetEntry(UsageKind::DrawValue, u32(inst->Dst().regNum)).SetSize(inst->WrittenChannels().Count());
  } else if (inst->Is(Export) && !inst->Io().noStreamOut && s.builder.IsVertexLike() && s.target.HasStreamOutput()) {
    ForceTable(s, UsageKind::StreamOut);
  }
  // Whatever else the load notes, as a read into the loop-indexed constants does.
  if (inst->Is(LoadConstant)) MarkFloatConstantRead(s, inst);
}

}  // namespace qor::sc
