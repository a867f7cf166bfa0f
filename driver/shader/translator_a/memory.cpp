// Loads and stores of views, raw and structured resources and shared memory; atomics; sync. The memory is named in
// the instruction token, and a store's destination carries only its write mask.
#include <bit>

#include "common/il/controls.h"
#include "driver/shader/translator_a/dxbc_to_il.h"

namespace qor::translator_a {
namespace {

namespace uav = il::uav;

constexpr u32 kUavStatus = 0x800;
constexpr u32 kResourceStatus = 0x80;
constexpr BitField kMemoryNumber{16, 8};
constexpr u32 kStructureSwizzle = 0x0010;  // x, y, x, x: the structure index and the byte offset
constexpr u32 kDwordBytes = 4;

// The shared-memory form of each atomic on views.
std::optional<IlOp> MapTgsmAtomicOpcode(IlOp opcode) {
  using enum IlOp;
  switch (opcode) {
    case UavAtomicAnd: return SharedAtomicAnd;
    case UavAtomicOr: return SharedAtomicOr;
    case UavAtomicXor: return SharedAtomicXor;
    case UavAtomicIAdd: return SharedAtomicIAdd;
    case UavAtomicIMax: return SharedAtomicIMax;
    case UavAtomicIMin: return SharedAtomicIMin;
    case UavAtomicUMax: return SharedAtomicUMax;
    case UavAtomicUMin: return SharedAtomicUMin;
    case UavImmAtomicIAdd: return SharedImmAtomicIAdd;
    case UavImmAtomicAnd: return SharedImmAtomicAnd;
    case UavImmAtomicOr: return SharedImmAtomicOr;
    case UavImmAtomicXor: return SharedImmAtomicXor;
    case UavImmAtomicExch: return SharedImmAtomicExch;
    case UavImmAtomicIMax: return SharedImmAtomicIMax;
    case UavImmAtomicIMin: return SharedImmAtomicIMin;
    case UavImmAtomicUMax: return SharedImmAtomicUMax;
    case UavImmAtomicUMin: return SharedImmAtomicUMin;
    default: return std::nullopt;
  }
}

bool IsFeedbackLoad(DxbcOp opcode) {
  return opcode == DxbcOp::LdUavTypedS || opcode == DxbcOp::LdRawS || opcode == DxbcOp::LdStructuredS;
}

}  // namespace

// Direct3D reads 0 for, and drops the write of, an offset past the structure, which a view's descriptor does not catch
// on every generation: an offset makes the index, where it passes the stride, one past every view's records
// (x | ~0 where y >= stride). This road has no checks of the program that would refuse an immediate past the stride,
// so an immediate is tested too, which the compiler folds away where it lies inside. The test goes into a temporary of
// its own: an access reads every channel of its address.
u32 DxbcToIlTranslator::PackStructureAddress(const Operand& index, const Operand& offset, u32 stride) {
  constexpr u32 kReplicateX = 0x0000, kReplicateY = 0x1111;
  const u32 packed = FreshTemp();
  EmitPreciseMark(preciseMask_ ? il::kMaskX : 0);
  Emit(IlOp::Mov);
  EmitTempDst(packed, WriteMaskOf(il::kMaskX));
  EmitSrc(index);
  EmitPreciseMark(preciseMask_ ? il::kMaskY : 0);
  Emit(IlOp::Mov);
  EmitTempDst(packed, WriteMaskOf(il::kMaskY));
  EmitSrc(offset);
  if (stride == 0) return packed;
  const u32 past = FreshTemp();
  const u32 strideLiteral = DeclareLiteral(stride);
  Emit(IlOp::UGe);
  EmitTempDst(past, WriteMaskOf(il::kMaskX));
  EmitTempSrc(packed, kReplicateY);
  EmitLiteralSrc(strideLiteral);
  Emit(IlOp::Or);
  EmitTempDst(packed, WriteMaskOf(il::kMaskX));
  EmitTempSrc(packed, kReplicateX);
  EmitTempSrc(past, kReplicateX);
  return packed;
}

// Shared memory has no descriptor that keeps an access inside it, and Direct3D leaves an access past a declaration
// to land anywhere in the group's memory: a computed address is clamped into its declaration, for `dwords` from it.
// An access wider than its memory is no valid program's.
Operand DxbcToIlTranslator::BoundSharedAddress(const Operand& memory, const Operand& address, u32 dwords) {
  const translator::DeclaredStorage::SharedMemory* declared = storage_.FindShared(memory.Number());
  if (!declared) return address;
  if (declared->bytes < kDwordBytes * dwords) {
    Refuse("%u bytes of g%u, which has %u", kDwordBytes * dwords, memory.Number(), declared->bytes);
    return address;
  }
  return ClampedTo(address, declared->bytes - kDwordBytes * dwords);
}

Operand DxbcToIlTranslator::BoundSharedStructure(const Operand& memory, const Operand& index) {
  const translator::DeclaredStorage::SharedMemory* declared = storage_.FindShared(memory.Number());
  if (!declared || declared->stride == 0) return index;
  if (declared->bytes < declared->stride) {
    Refuse("g%u has %u bytes, less than its structure of %u", memory.Number(), declared->bytes, declared->stride);
    return index;
  }
  return ClampedTo(index, declared->bytes / declared->stride - 1);
}

Operand DxbcToIlTranslator::BoundSharedOffset(const Operand& memory, const Operand& offset, u32 dwords) {
  const translator::DeclaredStorage::SharedMemory* declared = storage_.FindShared(memory.Number());
  if (!declared || declared->stride == 0) return offset;
  if (declared->stride < kDwordBytes * dwords) {
    Refuse("%u bytes of a structure of g%u, which has %u", kDwordBytes * dwords, memory.Number(), declared->stride);
    return offset;
  }
  return ClampedTo(offset, declared->stride - kDwordBytes * dwords);
}

// An atomic's address of structured shared memory holds the index in x and the byte offset in y.
Operand DxbcToIlTranslator::BoundSharedAtomicAddress(const Operand& memory, const Operand& address) {
  const translator::DeclaredStorage::SharedMemory* declared = storage_.FindShared(memory.Number());
  if (!declared) return address;
  if (declared->stride == 0) return BoundSharedAddress(memory, ChannelOf(address, 0), 1);
  const Operand index = BoundSharedStructure(memory, ChannelOf(address, 0));
  const Operand offset = BoundSharedOffset(memory, ChannelOf(address, 1), 1);
  const u32 bounded = FreshTemp();
  Emit(IlOp::Mov);
  EmitTempDst(bounded, WriteMaskOf(il::kMaskX));
  EmitSrc(index);
  Emit(IlOp::Mov);
  EmitTempDst(bounded, WriteMaskOf(il::kMaskY));
  EmitSrc(offset);
  return TempOperand(bounded, il::kMaskAll);
}

// The address of a shared access, of `dwords` from it, kept inside its memory: of raw memory the one address, of
// structured memory the index and the offset.
void DxbcToIlTranslator::BoundSharedAccess(const Operand& memory, Operand& address, std::optional<Operand>& offset,
                                           u32 dwords) {
  if (!offset) {
    address = BoundSharedAddress(memory, address, dwords);
    return;
  }
  address = BoundSharedStructure(memory, address);
  offset = BoundSharedOffset(memory, *offset, dwords);
}

// Shared memory takes a raw access's address twice, in the shape of a structured one's index and offset.
void DxbcToIlTranslator::EmitMemoryAddress(bool isShared, std::optional<u32> packed, const Operand& address,
                                           const std::optional<Operand>& offset) {
  if (packed) return EmitTempSrc(*packed, kStructureSwizzle);
  EmitSrc(address);
  if (isShared) EmitSrc(offset ? *offset : address);
}

void DxbcToIlTranslator::TranslateMemoryLoad() {
  const DxbcOp opcode = inst_->opcode;
  const bool structured = opcode == DxbcOp::LdStructured || opcode == DxbcOp::LdStructuredS;
  const bool typed = opcode == DxbcOp::LdUavTyped || opcode == DxbcOp::LdUavTypedS;
  const bool withFeedback = IsFeedbackLoad(opcode);
  u32 next = 0;
  Operand destination = Read(next++);
  const std::optional<Operand> feedback = withFeedback ? std::optional(Read(next++)) : std::nullopt;
  Operand address = Read(next++);
  std::optional<Operand> offset = structured ? std::optional(Read(next++)) : std::nullopt;
  // Reading an index through a temporary leaves the operand no register number: the first of the array is the
  // register that the instruction names.
  const u32 first = ReadBase(next).Number();
  Operand memory = Read(next++);

  const bool isShared = memory.type == OperandType::SharedMemory;
  const bool isUav = memory.type == OperandType::Uav;
  if ((!isShared && !isUav && memory.type != OperandType::Resource) || (isShared && (typed || withFeedback)) ||
      (typed && !isUav)) {
    return Refuse("a load of this kind from memory of operand type %u", u32(memory.type));
  }
  // Raw and structured buffers and views may be indexed; typed views and shared memory may not.
  const bool indexed = memory.IsIndexed();
  if (indexed && (typed || isShared)) return Refuse("a typed view or shared memory chosen by an index");
  // An indexed buffer is one of an array whose registers share the stride of its first.
  if (first >= kResourceRegisters) {
    return Refuse("register %u, where the registers are below %u", first, kResourceRegisters);
  }
  if (indexed) MaterializeRelativeIndex(memory, 0);
  const u32 number = indexed ? 0 : first;

  const u32 stride = (isUav ? uavStrides_ : structuredStrides_)[first];
  const std::optional<u32> packed =
      structured && !isShared ? std::optional(PackStructureAddress(address, *offset, stride)) : std::nullopt;
  if (isShared) {
    const u32 read = ComposeSwizzledMask(WrittenMask(destination), memory);
    BoundSharedAccess(memory, address, offset, u32(std::bit_width(read)));
  }
  const bool swizzles = memory.IsVector() && !memory.HasIdentitySwizzle();
  // Memory holds 32-bit values, which a 16-bit destination takes narrowed.
  const bool narrows = options_.minPrecision && destination.IsHalf();
  const std::optional<u32> temp = swizzles || narrows ? std::optional(FreshTemp()) : std::nullopt;

  IlOp il = IlOp::SharedLoad;
  if (!isShared) {
    il = typed        ? IlOp::UavTypedLoad
         : structured ? (isUav ? IlOp::UavStructuredLoad : IlOp::StructuredLoad)
                      : (isUav ? IlOp::UavRawLoad : IlOp::RawLoad);
  }
  const bool coherent = isUav && uavCoherent_[first];
  const bool varies = indexed && memory.nonUniform;
  EmitPrecise();
  const u32 flags = (withFeedback ? (isUav ? kUavStatus : kResourceStatus) : 0) |
                    (isUav ? uav::kNonUniform(varies) : il::buffer::kNonUniform(varies));
  Emit(u32(il) | kMemoryNumber(number) | uav::kCoherent(coherent) | uav::kBound(indexed) |
       il::InstToken::kHasFlags(flags != 0));
  if (flags != 0) Emit(flags);
  if (indexed) Emit(structured ? (isUav ? uavStrides_ : structuredStrides_)[first] : 0);
  if (temp) {
    EmitTempDst(*temp, WriteMaskOf(ComposeSwizzledMask(WrittenMask(destination), memory)));
  } else {
    EmitDst(destination, saturate_);
  }
  EmitMemoryAddress(isShared, packed, address, offset);
  if (indexed) EmitIndexTempSrc(memory, 0);
  if (feedback && !feedback->IsNull()) {
    Operand status = *feedback;
    EmitPrecise();
    Emit(IlOp::AccessStatus);
    EmitDst(status);
  }
  if (!temp) return;
  EmitPrecise();
  Emit(narrows ? IlOp::F32ToF16 : IlOp::Mov);
  EmitDst(destination, saturate_);
  EmitTempSrc(*temp, swizzles ? PackSwizzle(memory.swizzle) : kIdentitySwizzle);
}

void DxbcToIlTranslator::TranslateMemoryStore() {
  const DxbcOp opcode = inst_->opcode;
  const bool structured = opcode == DxbcOp::StoreStructured;
  Operand memory = Read(0);
  Operand address = Read(1);
  std::optional<Operand> offset = structured ? std::optional(Read(2)) : std::nullopt;
  Operand value = Read(structured ? 3 : 2);
  const bool isShared = memory.type == OperandType::SharedMemory;
  if (!isShared && memory.type != OperandType::Uav)
    return Refuse("a store to memory of operand type %u", u32(memory.type));
  if (memory.IsIndexed()) return Refuse("a store to a view chosen by an index");
  if (isShared && opcode == DxbcOp::StoreUavTyped) return Refuse("a typed store to shared memory");
  const u32 number = memory.Number();
  if (number >= kResourceRegisters) {
    return Refuse("register %u, where the registers are below %u", number, kResourceRegisters);
  }

  value = WidenedForStore(value);
  if (opcode == DxbcOp::StoreUavTyped) {
    EmitPrecise();
    Emit(IlOp::UavTypedStore, number);
    EmitSrc(address);
    return EmitSrc(value);
  }
  const std::optional<u32> packed = structured && !isShared
                                        ? std::optional(PackStructureAddress(address, *offset, uavStrides_[number]))
                                        : std::nullopt;
  if (isShared) BoundSharedAccess(memory, address, offset, u32(std::bit_width(WrittenMask(memory))));
  const IlOp il = isShared ? IlOp::SharedStore : structured ? IlOp::UavStructuredStore : IlOp::UavRawStore;
  EmitPrecise();
  Emit(il, number);
  EmitMemoryMaskDst(WrittenMask(memory));
  EmitMemoryAddress(isShared, packed, address, offset);
  EmitSrc(value);
}

void DxbcToIlTranslator::TranslateAtomic() {
  const DxbcOp opcode = inst_->opcode;
  const bool returns = opcode >= DxbcOp::ImmAtomicAlloc;
  u32 next = 0;
  std::optional<Operand> destination;
  if (returns) destination = Read(next++);
  Operand memory = Read(next++);
  const bool isShared = memory.type == OperandType::SharedMemory;
  if (!isShared && memory.type != OperandType::Uav) {
    return Refuse("an atomic on memory of operand type %u", u32(memory.type));
  }
  if (memory.IsIndexed()) return Refuse("an atomic on a view chosen by an index");
  const u32 number = memory.Number();
  if (number >= kResourceRegisters) {
    return Refuse("register %u, where the registers are below %u", number, kResourceRegisters);
  }

  if (opcode == DxbcOp::ImmAtomicAlloc || opcode == DxbcOp::ImmAtomicConsume) {
    if (isShared) return Refuse("a counter of shared memory");
    EmitPrecise();
    Emit(opcode == DxbcOp::ImmAtomicAlloc ? IlOp::CounterAlloc : IlOp::CounterConsume, number);
    return EmitDst(*destination);
  }
  Operand address = Read(next++);
  const bool exchanges = opcode == DxbcOp::AtomicCmpStore || opcode == DxbcOp::ImmAtomicCmpExch;
  const std::optional<Operand> compare = exchanges ? std::optional(Read(next++)) : std::nullopt;
  const Operand value = Read(next++);

  std::optional<IlOp> il;
  if (opcode == DxbcOp::AtomicCmpStore) {
    il = isShared ? IlOp::SharedAtomicCmpStore : IlOp::UavAtomicCmpStore;
  } else if (opcode == DxbcOp::ImmAtomicCmpExch) {
    il = isShared ? IlOp::SharedImmAtomicCmpExch : IlOp::UavImmAtomicCmpExch;
  } else {
    il = opcodes_.GetIlOpcode(opcode);
    if (il && isShared) il = MapTgsmAtomicOpcode(*il);
  }
  if (!il) return Refuse("an atomic that this road does not translate on this memory");
  if (isShared) address = BoundSharedAtomicAddress(memory, address);
  EmitPrecise();
  Emit(*il, number);
  if (destination) EmitDst(*destination);
  EmitSrc(address);
  // Views take the value before the one it is compared with, shared memory after.
  if (compare && isShared) EmitSrc(*compare);
  EmitSrc(value);
  if (compare && !isShared) EmitSrc(*compare);
}

void DxbcToIlTranslator::TranslateSync() {
  namespace opcode_token = dxbc::opcode_token;
  namespace sync = il::sync;
  const u32 uavMemory = inst_->Get(opcode_token::kSyncUavMemory);
  constexpr u32 kGroupUavs = 1, kGlobalUavs = 2;
  EmitPrecise();
  Emit(u32(IlOp::Sync) | sync::kThreads(inst_->Get(opcode_token::kSyncThreads)) |
       sync::kSharedMemory(inst_->Get(opcode_token::kSyncSharedMemory)) |
       sync::kUavMemory((uavMemory & (kGroupUavs | kGlobalUavs)) != 0) |
       sync::kGroupScope((uavMemory & kGroupUavs) != 0));
}

void DxbcToIlTranslator::TranslateMemory() {
  switch (inst_->opcode) {
    case DxbcOp::LdUavTyped:
    case DxbcOp::LdUavTypedS:
    case DxbcOp::LdRaw:
    case DxbcOp::LdRawS:
    case DxbcOp::LdStructured:
    case DxbcOp::LdStructuredS: return TranslateMemoryLoad();
    case DxbcOp::StoreUavTyped:
    case DxbcOp::StoreRaw:
    case DxbcOp::StoreStructured: return TranslateMemoryStore();
    case DxbcOp::Sync: return TranslateSync();
    default: return TranslateAtomic();
  }
}

}  // namespace qor::translator_a
