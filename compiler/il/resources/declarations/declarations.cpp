// Hands each declaration to its translator, and translates those of resources, memories and the program as a whole.
#include "compiler/il/resources/declarations/declarations.h"

#include "compiler/il/resources/memory/uav_access.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;

// Inclusive: 65535 is the last number that DeclareIndexedMemory accepts.
constexpr u32 kMaxArrayNumber = UINT16_MAX;
// In bytes. AddSharedArray rounds what each array takes up to this.
constexpr u32 kSharedArrayAlignment = 8;

// ---- Shader resource views

SCResourceSlotRecord& SlotRecord(Context& context, u32 slot) {
  // Must come before the index below; valid slots run from 0 to kNumResourceSlots - 1.
  if (slot >= SCTarget::kNumResourceSlots) context.compiler.Fail(SCError::ResourceLimit);
  return context.unit.resourceSlots[slot];
}

// Changes only the kind and, if the token gives one, the dimension. What an earlier declaration of
// the slot set otherwise stays, and the callers add their own fields to the returned record.
SCResourceSlotRecord& DeclareTypedResource(Context& context, BitField dimension) {
  const il::InstToken token = context.inst.token;
  SCResourceSlotRecord& record = SlotRecord(context, token.Get(il::dcl_resource::kId));
  record.kind = ResourceKind::Typed;
  if (token.Has(dimension)) record.dimension = ResourceDimension(token.Get(dimension));
  return record;
}

void DeclareSlot(Context& context) {
  SCResourceSlotRecord& record = DeclareTypedResource(context, il::dcl_slot::kDimension);
  record.coordinates = CoordinateMode(context.inst.token.Get(il::dcl_slot::kCoordinates));
  record.scalesResult = context.inst.token.Has(il::dcl_slot::kScalesResult);
}

void DeclareResource(Context& context) {
  SCResourceSlotRecord& record = DeclareTypedResource(context, il::dcl_resource::kDimension);
  const bool isUnnormalized = context.inst.token.Has(il::dcl_resource::kUnnormalized);
  record.coordinates = isUnnormalized ? CoordinateMode::Unnormalized : CoordinateMode::Normalized;
  // Only the format of x is kept, taken from the first trailing word, which must be present.
  record.returnKind = il::dcl_resource::ReturnFormatOf(kX).Get(context.inst.trailing[0]);
}

void DeclareUntypedResource(Context& context, ResourceKind kind, u32 strideBytes = 0) {
  // Replaces the whole record, unlike DeclareTypedResource, so nothing of an earlier declaration
  // of the slot survives. The stride is kept in dwords: 16 bytes become 4, and a raw buffer gets
  // 0.
  SlotRecord(context, context.inst.token.Control()) = {.coordinates = CoordinateMode::Normalized,
                                                       .dimension = ResourceDimension::Buffer,
                                                       .kind = kind,
                                                       .stride = strideBytes / u32(sizeof(u32)),
                                                       .isUntypedBuffer = true};
}

// ---- Unordered-access views

SCResourceRecord& UavRecord(Context& context, u32 id) {
  // The limit also keeps declarations away from kBoundViewRecord, whose number is kNumUavs itself.
  if (id >= SCTarget::kNumUavs) context.compiler.Fail(SCError::ResourceLimit);
  return context.unit.uavs.At(id);
}

void DescribeTyped(SCResourceRecord& record, u32 dimension, u32 format) {
  record.kind = ResourceKind::Typed;
  record.dimension = ResourceDimension(dimension);
  record.format = format;
}

// Takes bytes but stores dwords: a stride of 20 is kept as 5. Dimension and format are left as
// they were.
void DescribeStructured(SCResourceRecord& record, u32 strideBytes) {
  record.kind = ResourceKind::Structured;
  record.stride = strideBytes / sizeof(u32);
}

void DeclareTypedUav(Context& context) {
  using namespace il::dcl_uav;
  // One control word packs both the dimension and the format.
  const u32 shape = context.inst.controls[0];
  DescribeTyped(UavRecord(context, context.inst.token.Get(kId)), kDimension.Get(shape), kFormat.Get(shape));
}

void DeclareCompactUav(Context& context) {
  using namespace il::dcl_compact_uav;
  const il::InstToken token = context.inst.token;
  DescribeTyped(UavRecord(context, token.Get(kId)), token.Get(kDimension), token.Get(kFormat));
}

void DeclareUavWithExtent(Context& context) {
  const u32 stride = context.inst.controls[0], extent = context.inst.controls[1];
  SCResourceRecord& record = UavRecord(context, context.inst.token.Get(il::dcl_uav::kId));
  // Repeated declarations of an id can only raise the extent: 64 after 256 leaves 256.
  record.extent = std::max(record.extent, extent);
  record.storage = ResourceStorage(context.inst.token.Get(il::dcl_uav::kStorage));
  record.kind = ResourceKind::Raw;
  // A stride of at most one dword stays raw, as set above. A stride of 16 turns the record into a
  // structured one of 4 dwords.
  if (stride > sizeof(u32)) DescribeStructured(record, stride);
}

// Every arena is reached through the same three views: of dwords, bytes and halves of dwords.
void DeclareArena(Context& context) {
  constexpr ResourceKind kViewKinds[] = {ResourceKind::Raw, ResourceKind::Typed, ResourceKind::Typed};
  // The id serves only for the check below, because the views sit at fixed numbers from
  // kFirstArenaView on. If arenas alias, the token's own id is not looked at.
  const u32 id = context.Has(Option::ArenaUavsAlias) ? kFirstArenaView : context.inst.token.Get(il::dcl_uav::kId);
  // The largest value that the id field can hold is refused.
  if (id == il::dcl_uav::kId.Max()) context.FailUnsupported();

  for (u32 i = 0; i < std::size(kViewKinds); ++i) {
    SCResourceRecord& record = UavRecord(context, kFirstArenaView + i);
    // A view that is already described keeps its description, so a second arena declaration
    // changes nothing.
    if (record.kind != ResourceKind::Undeclared) continue;
    DescribeTyped(record, ToUnderlying(ResourceDimension::Buffer), ToUnderlying(il::ReturnFormat::Float));
    // Has to follow DescribeTyped, which sets the kind to Typed; otherwise the first view would
    // not be raw.
    record.kind = kViewKinds[i];
    record.marked = true;
  }
}

// ---- Constant buffers and private arrays

// The definition of a memory, made by the first declaration. Its size is the operand's offset.
SCInst* DefineMemory(Context& context, RegType type, u32 number) {
  SCIlSymbol* const memory = context.Symbol(type, i32(number));
  // A symbol may have other definitions besides the one that declares it, so the search goes by
  // opcode. A repeated declaration gets the first one's definition back, with its size intact.
  for (SCInst* const def : memory->Defs()) {
    if (def->Is(IrOp::SymbolDef)) return def;
  }
  // Goes into the entry block, whichever block is current when the declaration is read.
  SCInst* const def = context.AppendTo(context.unit.Entry(), context.NewInst(IrOp::SymbolDef, memory));
  def->SymbolDef().number = number;
  return def;
}

void DeclareConstantData(Context& context) {
  // There is one block of constant data for the whole unit, so a second one is an error and is not
  // merged.
  if (context.unit.constantData) context.compiler.Fail(SCError::InvalidShader, "the constant data are declared twice");
  // The number -1 keeps the symbol apart from the numbered registers.
  SCInst* const data = context.NewInst(IrOp::ConstantData, context.Symbol(RegType::ImmConstBuffer, -1));
  data->ConstantData() = {context.inst.trailing.data(), u32(context.inst.trailing.size())};
  context.unit.constantData = context.AppendTo(context.unit.Entry(), data);
}

// The phases of a hull shader each declare their own arrays under the same numbers, so the longest counts.
void DeclareIndexedMemory(Context& context) {
  const il::Operand& operand = context.inst.sources[0];
  const RegType type = MapIlRegisterType(context, operand.Type());
  // This opcode has no number of its own to give: it always means memory 0.
  const u32 number = context.inst.Op() == Op202 ? 0 : operand.first.number;
  // Both checks come before DefineMemory, so a bad declaration leaves no symbol or definition
  // behind.
  if (InfoOf(type).symbolClass != SymbolClass::Memory) context.compiler.Fail(SCError::InvalidShader, "not a memory");
  if (number > kMaxArrayNumber) context.compiler.Fail(SCError::ResourceLimit);

  SCShaderUnit& unit = context.unit;
  SCInst* const def = DefineMemory(context, type, number);
  // Sizes 16 and then 8 for the same number leave 16. The result goes into the definition and into
  // the local that the lines below pass on.
  const u32 size = def->SymbolDef().size = std::max(def->SymbolDef().size, operand.first.offset);
  // Constant buffers also keep their size in a table by number.
  if (type == RegType::ConstBuffer) unit.constBufferSizes.At(number) = size;
  if (type != RegType::Array) return;
  // Private arrays are numbered among the temporaries, so the unit must know the number as a
  // register before the size of its symbol is set.
  if (!unit.IsTempRegister(number)) unit.EnsureRegister(number);
  unit.SetSymbolSize(def, size);
}

// ---- Memories that threads share

// Memory that threads share must fit what the chip has: the earliest chips have none.
void CheckSharedBytes(Context& context, u64 bytes, SCError tooLarge) {
  // Computed in 64 bits, like the byte counts passed in, so that an oversized request compares as
  // too large and does not wrap around. A request of zero bytes passes even where the capacity is
  // zero.
  const u64 capacity = u64{context.StageTarget().GetLdsLimitDwords()} * sizeof(u32);
  if (bytes <= capacity) return;
  context.compiler.Fail(tooLarge, capacity == 0 ? "no memory that threads share on this chip"
                                                : "the memory that threads share does not fit");
}

void AddSharedArray(Context& context, SCIlDeclList& arrays, u32& totalBytes, SCError tooLarge) {
  const u32 id = context.inst.token.Control();
  // A repeated id is ignored: the first declaration keeps its place and stride, and the total does
  // not grow.
  if (arrays.Find(id)) return;
  const std::span<const u32> words = context.inst.trailing;
  // Two words are a stride in bytes and a number of elements; a single word is the size in bytes.
  const bool isStructured = words.size() == 2;
  // Widened before multiplying: 65536 times 65536 would be 0 in 32 bits and pass the check.
  const u64 bytes = isStructured ? u64{words[0]} * words[1] : words[0];
  CheckSharedBytes(context, totalBytes + bytes, tooLarge);

  // The array starts at the total so far, so it has to be inserted before the total grows.
  arrays.Insert(id, {totalBytes, isStructured ? words[0] : SCIlSharedArray::kRawStride});
  // With a stride of 12 and 3 elements the array needs 36 bytes, and the next one starts 40 bytes
  // after it.
  totalBytes += AlignUp(u32(bytes), kSharedArrayAlignment);
}

void DeclareLdsArray(Context& context) {
  ComputeState& compute = context.unit.compute;
  // Must be asked before AddSharedArray, which inserts the id and would make every array look
  // known.
  const bool isNew = !context.resources.ldsArrays.Find(context.inst.token.Control());
  AddSharedArray(context, context.resources.ldsArrays, compute.ldsBytes, SCError::ScratchLimit);
  if (isNew && context.inst.Op() == DclSharedStructured) {
    // A structured array adds its stride to the dwords per thread, once per id: a stride of 16
    // adds 4.
    compute.ldsDwordsPerThread += context.inst.trailing[0] / sizeof(u32);
  }
}

// Array 0 has an element for each thread of the group.
void ReserveLdsOfThreads(Context& context) {
  ComputeState& compute = context.unit.compute;
  // With 4 dwords per thread and a group of 8 by 8 by 1 this adds 4 * 4 * 64 = 1024 bytes to the
  // total. Each call adds the share again, so callers must take care not to reserve it twice.
  const u64 bytes = compute.ldsBytes + u64{compute.ldsDwordsPerThread} * sizeof(u32) * compute.Shape().Product();
  CheckSharedBytes(context, bytes, SCError::ScratchLimit);
  compute.ldsBytes = u32(bytes);
}

void DeclareLdsPerThread(Context& context) {
  ComputeState& compute = context.unit.compute;
  // Replaces the dwords per thread, including what structured arrays have added so far.
  compute.ldsDwordsPerThread = context.inst.token.Control();
  DefineMemory(context, RegType::Lds, 0);
  // The array begins at the current total, so this must precede ReserveLdsOfThreads, which moves
  // the total past it. The stride is in bytes: 4 dwords per thread give 16.
  context.resources.ldsArrays.Insert(0, {compute.ldsBytes, compute.ldsDwordsPerThread * u32(sizeof(u32))});
  ReserveLdsOfThreads(context);
}

Size3 DeclaredSize(const il::Instruction& inst) {
  // An axis without a word counts as 1, so the words 64 and 2 mean 64 by 2 by 1.
  const auto sizeOf = [&](u32 axis) { return axis < inst.trailing.size() ? inst.trailing[axis] : 1; };
  return {sizeOf(kX), sizeOf(kY), sizeOf(kZ)};
}

void DeclareThreadGroup(Context& context) {
  ComputeState& compute = context.unit.compute;
  // A single word is not a shape with one axis: it goes to singleGroupSize, and groupSize returns
  // to its default. In the other form singleGroupSize is 0, so the two never hold a size together.
  const bool isSingle = context.inst.trailing.size() == 1;
  compute.groupSize = isSingle ? Size3{} : DeclaredSize(context.inst);
  compute.singleGroupSize = isSingle ? context.inst.trailing[kX] : 0;
  // The share of the threads depends on the group size, so it is reserved here once that is known.
  // A total that is no longer zero is left alone.
  if (compute.ldsBytes == 0) ReserveLdsOfThreads(context);
}

void DeclareSemaphore(Context& context) {
  const u32 id = context.inst.token.Get(il::semaphore::kId);
  // Unlike a shared array, a semaphore must not be declared again, not even with the same
  // settings.
  if (context.resources.semaphores.Find(id)) context.compiler.Fail(SCError::InvalidShader, "an id is declared twice");
  context.resources.semaphores.Insert(id, {.id = id, .isRelative = context.inst.token.Has(il::semaphore::kRelative)});
}

// ---- The program as a whole

void DeclareGlobalFlags(Context& context) {
  // The earlier generations' target keeps no record of it.
  if (context.inst.token.Has(il::global::kEarlyDepthStencil)) {
    if (context.compiler.UsesScalarVectorBackend()) context.Target().state.forcesEarlyDepth = true;
  } else if (context.inst.token.Has(il::global::kRefactoringAllowed)) {
    // The permission is recorded both on the unit and on the compiler's shader.
    context.unit.flags.Set(UnitFlag::RefactoringEnabled);
    context.compiler.shader.allowsRefactoring = true;
  }
}

void DeclareValueKinds(Context& context) {
  // The defaults belong to the temporaries as a whole, not to one register, so other destinations
  // have no effect.
  if (context.inst.destination->Type() != il::RegType::Temp) return;
  for (const u32 channel : kAllChannels) {
    const u32 value = context.inst.token.Get(il::dcl_value::ModeOf(channel));
    // Modes past One are no default value: the channel then keeps the default it had.
    if (value <= ToUnderlying(DefaultValue::One)) context.unit.tempDefaults[channel] = DefaultValue(value);
  }
}

// The control value, as one of an enumeration that ends with Undefined.
template <typename Enum>
void SetFromControl(Context& context, Enum& setting) {
  const u32 value = context.inst.token.Control();
  // Undefined itself is accepted. The check relies on it being the last enumerator, so a new one
  // must go before it.
  if (value > ToUnderlying(Enum::Undefined)) context.compiler.Fail(SCError::InvalidShader, "a setting is unknown");
  setting = Enum(value);
}

void DeclareOutputTopology(Context& context) {
  const i32 current = context.unit.io.section;
  for (i32 stream = 0; stream < i32(kMaxStreams); ++stream) {
    // Before any stream is declared the topology goes to all of them; after that only to the
    // current one. The place of this declaration among the stream declarations therefore matters.
    if (current < 0 || stream == current) SetFromControl(context, context.unit.geometry.outputTopology[stream]);
  }
}

// Registers 0 to n - 1 of the source's type, which the earlier generations keep past the temporaries.
void DeclareExtraRegisters(Context& context) {
  // A limit of zero means that the target has no such registers.
  if (context.StageTarget().GetExtraRegisterLimit() == 0) context.FailUnsupported();
  const il::Operand& operand = context.inst.sources[0];
  const RegType type = MapIlRegisterType(context, operand.Type());
  // The operand's number is a count: 3 defines registers 0, 1 and 2. DefineMemory reuses what
  // exists, so declaring more of them later only adds the rest.
  for (u32 number = 0; number < operand.first.number; ++number) DefineMemory(context, type, number);
}

void CheckWaveSize(Context& context) {
  // The wave size is not chosen here: the program states the one it was written for, and a target
  // with another cannot run it.
  if (context.inst.token.Control() != context.StageTarget().GetWaveSize()) {
    context.compiler.Fail(SCError::WaveSizeMismatch);
  }
}

}  // namespace

void TranslateDeclaration(Context& context) {
  const il::Instruction& inst = context.inst;
  SCIlResourceState& resources = context.resources;
  TessellationState& tessellation = context.unit.tessellation;
  // Tested as a range, so these opcodes must stay contiguous. DeclareBarycentrics relies on the
  // same order to index its table.
  if (inst.Op() >= DclBaryLinearCentroid && inst.Op() <= DclBaryPullModel) return DeclareBarycentrics(context);

  switch (inst.Op()) {
    case DclLiteral: return DeclareLiteral(context);
    case DefConst:
    case DefBool: return DeclareConstRegister(context);

    case DclInput: return DeclareInput(context);
    case DclOutput: return DeclareOutput(context);
    case DclIndexRange: return DeclareIndexRange(context);
    case DclStream: return DeclareSection(context);
    case DclPixelValue:
    case Op24: return DeclarePixelValue(context);
    case DclPixelUsage: return DeclarePixelUsage(context);
    case DclVertexInput: return DeclareVertexInput(context);
    case DclVertexUsage: return DeclareVertexUsage(context);
    case DclUninterpolatedInput: return DeclareUninterpolatedInput(context);

    case DclSlot: return DeclareSlot(context);
    case DclResource: return DeclareResource(context);
    case DclResourceRaw: return DeclareUntypedResource(context, ResourceKind::Raw);
    case DclResourceStructured: return DeclareUntypedResource(context, ResourceKind::Structured, inst.trailing[0]);
    case DclUavTyped: return DeclareTypedUav(context);
    case DclUavCompact: return DeclareCompactUav(context);
    // Only the kind changes; other fields of the record keep what an earlier declaration gave
    // them.
    case DclUavRaw: UavRecord(context, inst.token.Control()).kind = ResourceKind::Raw; return;
    case DclUavStructured: return DescribeStructured(UavRecord(context, inst.token.Control()), inst.trailing[0]);
    case DclUavWithExtent: return DeclareUavWithExtent(context);
    case DclArena: return DeclareArena(context);

    // Without a source there is no buffer to name: the instruction then carries the data itself in
    // its trailing words.
    case DclConstantBuffer: return inst.sourceCount == 0 ? DeclareConstantData(context) : DeclareIndexedMemory(context);
    case DclIndexableTemp:
    case Op202: return DeclareIndexedMemory(context);
    case Op209: return DeclareExtraRegisters(context);
    case DclSharedRaw:
    case DclSharedStructured: return DeclareLdsArray(context);
    case DclThreadSharedSize: return DeclareLdsPerThread(context);
    case DclGdsRaw:
    case DclGdsStructured:
      // Has its own list and its own byte total, so ids and offsets here are independent of those
      // of the LDS arrays.
      return AddSharedArray(context, resources.gdsArrays, resources.gdsBytes, SCError::IndexedTempLimit);
    case DclSemaphore: return DeclareSemaphore(context);
    case DclDispatchThreads: resources.dispatchThreads = i32(inst.trailing[0]); return;

    case DclGlobalFlags: return DeclareGlobalFlags(context);
    case DclValueKinds: return DeclareValueKinds(context);
    case DclThreadGroup: return DeclareThreadGroup(context);
    case DclMaxThreadGroup: context.unit.compute.groupCount = DeclaredSize(inst); return;
    case DclWaveSize: return CheckWaveSize(context);
    case DclInputPrimitive: return SetFromControl(context, context.unit.geometry.inputPrimitive);
    case DclOutputTopology: return DeclareOutputTopology(context);
    case DclMaxOutputVertices: context.unit.geometry.maxOutputVertices = inst.token.Control(); return;
    case DclInputControlPoints: tessellation.inputControlPoints = inst.trailing[0]; return;
    case DclOutputControlPoints: tessellation.outputControlPoints = inst.trailing[0]; return;
    case DclTessDomain: return SetFromControl(context, tessellation.domain);
    case DclTessPartitioning: return SetFromControl(context, tessellation.partitioning);
    case DclTessOutputPrimitive: return SetFromControl(context, tessellation.outputPrimitive);
    // The trailing word holds the bits of a float, not an integer: 0x42800000 means 64.0.
    case DclMaxTessFactor: tessellation.maxTessFactor = FloatFromBits(inst.trailing[0]); return;

    // Settings that have no effect on these generations, and an opcode that declares nothing.
    case Op215:
    case Op352:
    case Op79: return;
    // An opcode without a case fails the compile, so a declaration that can be ignored has to be
    // listed above.
    default: context.FailUnsupported();
  }
}

}  // namespace qor::sc
