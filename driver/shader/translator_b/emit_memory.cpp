// Typed, raw and structured loads and stores, on resources, unordered-access views and thread-group shared memory.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

using il::UavKind;

IlOp ViewLoadOpcode(UavKind kind) {
  return std::array{IlOp::UavTypedLoad, IlOp::UavRawLoad, IlOp::UavStructuredLoad}[ToUnderlying(kind)];
}

IlOp ViewStoreOpcode(UavKind kind) {
  return std::array{IlOp::UavTypedStore, IlOp::UavRawStore, IlOp::UavStructuredStore}[ToUnderlying(kind)];
}

constexpr u32 kDwordBytes = 4;

bool IsShared(const DxbcOperand& memory) { return memory.type == OperandType::SharedMemory; }

// A 32-bit immediate of one component, which every channel repeats. Of a wider one the access may take any channel,
// so the checks of the program do not know it.
bool IsKnownScalar(const DxbcOperand& operand) {
  return operand.type == OperandType::Immediate32 && operand.components == dxbc::ComponentCount::One;
}

// Shared memory always takes a structure index and a byte offset; a raw access gives its one address as both.
struct Address {
  IlSrcOperand first, second;
};

// Other memory takes one source, so a structured address is packed into x and y. An address that only the run knows
// is kept inside its memory, for `dwords` from it.
Address TranslateAddress(DxbcConversionContext& context, const DxbcInst& inst, u32 position, UavKind kind,
                         const DxbcOperand& memory, bool precise, u32 dwords) {
  IlSrcOperand first = TranslateSrcOperand(context, inst[position]);
  const bool computedFirst = !IsKnownScalar(inst[position]);
  if (kind != UavKind::Structured) {
    if (IsShared(memory) && computedFirst) first = BoundSharedAddress(context, memory, first, dwords);
    return {first, first};
  }
  IlSrcOperand offset = TranslateSrcOperand(context, inst[position + 1]);
  const bool computedOffset = !IsKnownScalar(inst[position + 1]);
  if (IsShared(memory)) {
    if (computedFirst) first = BoundSharedStructure(context, memory, first);
    if (computedOffset) offset = BoundSharedOffset(context, memory, offset, dwords);
    return {first, offset};
  }
  const IlRegister packed = context.NewTemp();
  context.Write(IlOp::Mov, packed.Masked(kMaskX), {first}, precise ? kMaskX : 0);
  context.Write(IlOp::Mov, packed.Masked(kMaskY), {offset}, precise ? kMaskY : 0);
  if (computedOffset) BoundStructuredIndex(context, memory, packed);
  return {packed};
}

IlInst StartSharedAccess(DxbcConversionContext& context, IlOp opcode, UavKind kind, const DxbcOperand& memory) {
  if (kind == UavKind::Typed) context.RefuseFault("a typed access to shared memory");
  return IlInst(opcode).Control(context.ControlValue(memory.Register()));
}

IlInst StartViewAccess(DxbcConversionContext& context, IlOp opcode, UavKind kind, const DxbcOperand& memory) {
  if (memory.type != OperandType::Uav) context.RefuseFault("its memory is no view");
  const Binding& view = context.BindingOf(memory);
  IlInst record(opcode);
  record.Control(il::uav::kId(GetBindingId(context, memory))).Flags(il::uav::kNonUniform(memory.nonUniform));
  if (context.AllowsExtendedShaderModel()) {
    record.Control(il::uav::kBound(true)).Word(kind == UavKind::Typed ? TypedViewShape(view) : view.stride);
  }
  return record;
}

IlInst StartLoad(DxbcConversionContext& context, UavKind kind, const DxbcOperand& memory, bool wantsStatus) {
  if (IsShared(memory)) return StartSharedAccess(context, IlOp::SharedLoad, kind, memory);
  const Binding& binding = context.BindingOf(memory);
  if (memory.type != OperandType::Resource || kind == UavKind::Typed) {
    return StartViewAccess(context, ViewLoadOpcode(kind), kind, memory)
        .Control(il::uav::kCoherent(binding.coherent))
        .Flags(il::uav::kWantsStatus(wantsStatus));
  }
  IlInst record(kind == UavKind::Raw ? IlOp::RawLoad : IlOp::StructuredLoad);
  record.Control(il::buffer::kResource(GetBindingId(context, memory)));
  record.Flags(il::buffer::kWantsStatus(wantsStatus) | il::buffer::kNonUniform(memory.nonUniform));
  if (context.AllowsExtendedShaderModel()) {
    record.Control(il::buffer::kBound(true)).Word(kind == UavKind::Raw ? 0 : binding.stride);
  }
  return record;
}

void AddAddress(IlInst& record, const Address& address, const DxbcOperand& memory) {
  record.Src(address.first);
  if (IsShared(memory)) record.Src(address.second);
}

void FinishAccess(DxbcConversionContext& context, IlInst& record, const DxbcOperand& memory) {
  if (!IsShared(memory) && context.AllowsExtendedShaderModel()) record.Src(MakeElementIndexOperand(context, memory));
  context.Write(record);
}

// The components of the element that the destination takes through the memory operand's swizzle. Only those are
// loaded: the others may lie past the end of the buffer, where a load that reaches them returns nothing at all.
u32 ComponentsRead(const DxbcOperand& destination, const DxbcOperand& memory) {
  u32 read = 0;
  for (const u32 c : SetBits(destination.isVector ? u32{destination.mask} : kMaskX)) read |= 1u << memory.swizzle[c];
  return read;
}

// Operands: destination, the status if asked for, the address, memory.
void EmitLoad(DxbcConversionContext& context, const DxbcInst& inst, UavKind kind, bool wantsStatus) {
  const DxbcOperand& memory = inst[inst.operandCount - 1];
  const IlDstOperand destination = TranslateDstOperand(context, inst[0]);
  const IlRegister loaded = context.NewTemp();
  const u32 read = ComponentsRead(inst[0], memory);
  const Address address =
      TranslateAddress(context, inst, wantsStatus ? 2 : 1, kind, memory, true, u32(std::bit_width(read)));

  IlInst record = StartLoad(context, kind, memory, wantsStatus);
  record.Precise(inst.PreciseIn(kMaskAll)).Dst(read == kMaskAll ? IlDstOperand(loaded) : loaded.Masked(read));
  AddAddress(record, address, memory);
  FinishAccess(context, record, memory);

  if (wantsStatus) EmitAccessStatus(context, inst, inst[1]);
  context.Write(IlOp::Mov, destination, {IlSrcOperand(loaded).Swizzled(memory.swizzle)}, inst.preciseMask);
}

// Operands: memory with the write mask, the address, the value.
void EmitStore(DxbcConversionContext& context, const DxbcInst& inst, UavKind kind) {
  const DxbcOperand& memory = inst[0];
  const u32 written = memory.isVector && memory.mask != 0 ? u32(std::bit_width(u32{memory.mask})) : 1;
  const Address address = TranslateAddress(context, inst, 1, kind, memory, inst.preciseMask != 0, written);
  const IlSrcOperand stored = TranslateSrcOperand(context, inst[inst.operandCount - 1]);

  IlInst record = IsShared(memory) ? StartSharedAccess(context, IlOp::SharedStore, kind, memory)
                                   : StartViewAccess(context, ViewStoreOpcode(kind), kind, memory);
  record.Precise(inst.preciseMask);
  if (kind != UavKind::Typed) record.Dst(MakeRegister(RegType::Memory, 0).Masked(memory.mask));
  AddAddress(record, address, memory);
  record.Src(stored);
  FinishAccess(context, record, memory);
}

// The lowest bit of a status is set when the access met memory that is not mapped.
void EmitCheckAccessMapped(DxbcConversionContext& context, const DxbcInst& inst) {
  const IlRegister zero = context.DefineLiteral({});
  const IlRegister one = context.DefineLiteral({1, 1, 1, 1});
  const IlDstOperand destination = TranslateDstOperand(context, inst[0]);
  const IlSrcOperand status = TranslateSrcOperand(context, inst[1]);
  const IlRegister unmapped = context.NewTemp();
  context.Write(IlOp::And, unmapped.Masked(kMaskX), {status, one}, inst.preciseMask);
  context.Write(IlOp::IEq, destination, {unmapped.Channel(Select::X), zero}, inst.preciseMask);
}

// x <= limit, as the x of a new temporary.
IlSrcOperand ClampTo(DxbcConversionContext& context, const IlSrcOperand& value, u32 limit) {
  const IlRegister clamped = context.NewTemp();
  context.Write(IlOp::UMin, clamped.Masked(kMaskX), {value, context.DefineLiteral({limit})});
  return clamped.Channel(Select::X);
}

}  // namespace

// Shared memory has no descriptor that keeps an access inside it, and Direct3D leaves an access past a declaration
// to land anywhere in the group's memory: a computed address is clamped into its declaration. The checks of the
// program make sure that what one access moves fits in a structure, or in raw memory.
IlSrcOperand BoundSharedAddress(DxbcConversionContext& context, const DxbcOperand& memory, const IlSrcOperand& address,
                                u32 dwords) {
  const DeclaredStorage::SharedMemory* declared = context.storage.FindShared(memory.Register());
  if (!declared || declared->bytes < kDwordBytes * dwords) return address;
  return ClampTo(context, address, declared->bytes - kDwordBytes * dwords);
}

IlSrcOperand BoundSharedStructure(DxbcConversionContext& context, const DxbcOperand& memory,
                                  const IlSrcOperand& index) {
  const DeclaredStorage::SharedMemory* declared = context.storage.FindShared(memory.Register());
  if (!declared || declared->stride == 0) return index;
  return ClampTo(context, index, declared->bytes / declared->stride - 1);
}

IlSrcOperand BoundSharedOffset(DxbcConversionContext& context, const DxbcOperand& memory, const IlSrcOperand& offset,
                               u32 dwords) {
  const DeclaredStorage::SharedMemory* declared = context.storage.FindShared(memory.Register());
  if (!declared || declared->stride < kDwordBytes * dwords) return offset;
  return ClampTo(context, offset, declared->stride - kDwordBytes * dwords);
}

// Direct3D reads 0 for an offset past the structure, and drops the write, but a view's descriptor checks the index
// alone on some generations and the bytes of the whole view on others: in an address packed as index and offset, an
// offset past the stride makes the index one past every view's records (x | ~0 where y >= stride). The test goes into
// a temporary of its own: an access reads every channel of its address.
void BoundStructuredIndex(DxbcConversionContext& context, const DxbcOperand& memory, const IlRegister& packed) {
  const u32 stride = context.BindingOf(memory).stride;
  if (stride == 0) return;
  const IlRegister past = context.NewTemp();
  context.Write(IlOp::UGe, past.Masked(kMaskX), {packed.Channel(Select::Y), context.DefineLiteral({stride})});
  context.Write(IlOp::Or, packed.Masked(kMaskX), {packed.Channel(Select::X), past.Channel(Select::X)});
}

u32 TypedViewShape(const Binding& view) { return il::uav::kDimension(view.dimension) | il::uav::kFormat(view.format); }

void EmitMemoryAccess(DxbcConversionContext& context, const DxbcInst& inst) {
  switch (inst.opcode) {
    case DxbcOp::LdUavTyped: return EmitLoad(context, inst, UavKind::Typed, false);
    case DxbcOp::LdUavTypedS: return EmitLoad(context, inst, UavKind::Typed, true);
    case DxbcOp::LdRaw: return EmitLoad(context, inst, UavKind::Raw, false);
    case DxbcOp::LdRawS: return EmitLoad(context, inst, UavKind::Raw, true);
    case DxbcOp::LdStructured: return EmitLoad(context, inst, UavKind::Structured, false);
    case DxbcOp::LdStructuredS: return EmitLoad(context, inst, UavKind::Structured, true);
    case DxbcOp::StoreUavTyped: return EmitStore(context, inst, UavKind::Typed);
    case DxbcOp::StoreRaw: return EmitStore(context, inst, UavKind::Raw);
    case DxbcOp::StoreStructured: return EmitStore(context, inst, UavKind::Structured);
    case DxbcOp::CheckAccessMapped: return EmitCheckAccessMapped(context, inst);
    default: assert(!"not of the memory kind");
  }
}

}  // namespace qor::translator
