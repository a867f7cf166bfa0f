// The checks of a program against Direct3D's limits and against its own declarations.
#include "driver/shader/translator_b/program_checks.h"

namespace qor::translator {
namespace {

using enum dxbc::Opcode;

// Direct3D's limits.
constexpr u32 kMaxTemps = 4096;  // temporaries and the elements of indexable ones, each
constexpr u32 kMaxStructureStride = 2048;
// In bytes. DeclareSharedMemory holds each declaration to it and also their sum.
constexpr u32 kMaxSharedBytes = 32768;
constexpr u32 kMaxGroupThreads = 1024;
// For x, y and z. A group within each of these can still break kMaxGroupThreads, which bounds the
// product.
constexpr std::array<u32, 3> kMaxGroupSize = {1024, 1024, 64};
// Shader model 4 computes in groups of one slice.
constexpr u32 kMaxGroupThreadsOfModel4 = 768;
constexpr std::array<u32, 3> kMaxGroupSizeOfModel4 = {768, 768, 1};
constexpr u32 kChannels = 4;
constexpr u32 kDwordBytes = 4;
// Indexed by the same axis number as the limits and the declared sizes.
constexpr char kAxes[] = "xyz";

// The letter under which the assembly text shows a register of the type.
char PrefixOf(OperandType type) {
  // The letters serve the refusal messages only. Types outside the list show as r, like a
  // temporary.
  switch (type) {
    case OperandType::Resource: return 't';
    case OperandType::Uav: return 'u';
    case OperandType::ConstantBuffer: return 'b';
    case OperandType::Sampler: return 's';
    case OperandType::SharedMemory: return 'g';
    case OperandType::IndexableTemp: return 'x';
    default: return 'r';
  }
}

// [r0.x + 4] has an immediate part but is not constant: its value is known only to the run, so the
// checks pass over it.
bool IsConstant(const DxbcIndex& index) { return !index.relative && index.hasImmediate; }

// The position of the register within its space, in an operand of a binding.
u32 RegisterPosition(const DxbcConversionContext& context) { return context.version.HasRanges() ? 1 : 0; }

void CheckStructureStride(DxbcConversionContext& context, u32 stride) {
  // Zero needs its own test because it is a multiple of 4. Strides of 12 and 2048 pass; 6 and 2052
  // are refused.
  if (stride == 0 || stride % kDwordBytes != 0 || stride > kMaxStructureStride) {
    context.RefuseFault("a structure stride of %u bytes, where Direct3D takes a multiple of 4 from 4 to %u", stride,
                        kMaxStructureStride);
  }
}

void CheckBindingRange(DxbcConversionContext& context, const DxbcInst& inst) {
  const DxbcOperand& operand = inst[0];
  // Index 1 is the lowest register and index 2 the highest, so equal bounds declare one register.
  // Without ranges the operand has no such bounds. Later clamps subtract the lower bound from the
  // upper and rely on this order.
  if (!context.version.HasRanges() || operand.index[1].immediate <= operand.index[2].immediate) return;
  context.RefuseFault("%c%u of the registers from %u down to %u", PrefixOf(operand.type), operand.Register(),
                      operand.index[1].immediate, operand.index[2].immediate);
}

// An index chooses among inputs or outputs, of vertices, control points or patches; nothing else has a range.
void CheckIndexRange(DxbcConversionContext& context, const DxbcInst& inst) {
  using enum OperandType;
  const OperandType type = inst[0].type;
  if (type == Input || type == Output || type == InputControlPoint || type == OutputControlPoint ||
      type == PatchConstant) {
    return;
  }
  context.RefuseFault("a range of registers of operand type %u, where Direct3D takes inputs or outputs", u32(type));
}

// Checks each axis and then the product, against the limits of the program's shader model. The
// messages read all three sizes, so the declaration must carry three.
void DeclareThreadGroup(DxbcConversionContext& context, const DxbcInst& inst) {
  const bool model4 = context.version.Major() < 5;
  const std::array<u32, 3>& axisLimits = model4 ? kMaxGroupSizeOfModel4 : kMaxGroupSize;
  const u32 threadLimit = model4 ? kMaxGroupThreadsOfModel4 : kMaxGroupThreads;
  const std::span<const u32> size = inst.trailing;
  // Noted before the sizes are judged; CheckDeclarations asks only whether a group was declared at
  // all.
  context.storage.threadGroup = true;
  for (u32 axis = 0; axis < size.size(); ++axis) {
    if (size[axis] == 0 || size[axis] > axisLimits[axis]) {
      return context.RefuseFault("a thread group of %ux%ux%u threads, where Direct3D allows 1 to %u in %c", size[0],
                                 size[1], size[2], axisLimits[axis], kAxes[axis]);
    }
  }
  // Each axis can be in bounds while the product is not: 32x32x2 passes the loop in model 5, but
  // its 2048 threads are over 1024.
  if (u64{size[0]} * size[1] * size[2] > threadLimit) {
    context.RefuseFault("a thread group of %ux%ux%u threads, where Direct3D allows %u in all", size[0], size[1],
                        size[2], threadLimit);
  }
}

// Each phase of a hull shader declares its own; the most of them is what the program may name.
void DeclareTemps(DxbcConversionContext& context, const DxbcInst& inst) {
  const u32 count = inst.trailing[0];
  if (count > kMaxTemps) return context.RefuseFault("%u temporaries, where Direct3D allows %u", count, kMaxTemps);
  // Phases with 3 and 7 temporaries leave 7 here, and CheckTemp then accepts r5 in both of them.
  context.storage.temps = std::max(context.storage.temps.value_or(0), count);
}

// The trailing tokens are the array's number, its elements and its components per element.
void DeclareIndexableTemp(DxbcConversionContext& context, const DxbcInst& inst) {
  const DeclaredStorage::Array array{inst.trailing[0], inst.trailing[1], inst.trailing[2]};
  if (array.number >= kMaxTemps) {
    return context.RefuseFault("x%u, where Direct3D numbers arrays below %u", array.number, kMaxTemps);
  }
  // Zero must not get through: ArrayIndex clamps to elements - 1, which would wrap to the value
  // that ClampIntoRange takes for a range without an end, and the index would go unclamped.
  if (array.elements == 0 || array.elements > kMaxTemps) {
    return context.RefuseFault("x%u of %u elements, where Direct3D allows 1 to %u", array.number, array.elements,
                               kMaxTemps);
  }
  if (array.components == 0 || array.components > kChannels) {
    return context.RefuseFault("x%u of %u components, where a register has 1 to 4", array.number, array.components);
  }
  // The phases of a hull shader each declare theirs.
  if (DeclaredStorage::Array* declared = context.storage.FindArray(array.number)) {
    // Each measure grows on its own: 4 elements of 2 components and 2 elements of 4 components are
    // recorded as 4 elements of 4.
    declared->elements = std::max(declared->elements, array.elements);
    declared->components = std::max(declared->components, array.components);
    return;
  }
  // PushBack fails only for want of memory, so this is no fault of the program and gets no text.
  if (!context.storage.arrays.PushBack(array)) context.Refuse(TranslateResult::OutOfMemory);
}

// Records one block of shared memory and adds it to the total. A raw block gives its size in
// bytes, a structured one its stride and count. The tests come before the record, so that the
// address checks can rely on a nonzero size in whole dwords.
void DeclareSharedMemory(DxbcConversionContext& context, const DxbcInst& inst) {
  const u32 number = inst[0].Register();
  const bool structured = inst.opcode == DclTgsmStructured;
  const u32 stride = structured ? inst.trailing[0] : 0;
  // Multiplied in 64 bits: a stride of 4 with 1073741825 structures is 4294967300 bytes, which 32
  // bits would cut to 4 and let pass.
  const u64 bytes = structured ? u64{stride} * inst.trailing[1] : inst.trailing[0];
  // Unlike temporaries and arrays, which the phases of a hull shader may declare again, a shared
  // block has one declaration.
  if (context.storage.FindShared(number)) return context.RefuseFault("g%u is declared a second time", number);
  // A recorded stride of 0 means raw memory, so a structured block must not have it. The upper
  // bound follows from the test of the bytes below.
  if (structured && (stride == 0 || stride % kDwordBytes != 0)) {
    return context.RefuseFault("g%u of a stride of %u bytes, where Direct3D takes a multiple of 4 from 4", number,
                               stride);
  }
  if (bytes == 0 || bytes % kDwordBytes != 0 || bytes > kMaxSharedBytes) {
    return context.RefuseFault("g%u of %llu bytes, where Direct3D takes a multiple of 4 from 4 to %u", number,
                               static_cast<unsigned long long>(bytes), kMaxSharedBytes);
  }
  // Blocks that fit one by one can be too much together: 20000 and 16000 bytes make 36000, over
  // the 32768 allowed.
  context.storage.sharedBytes += bytes;
  if (context.storage.sharedBytes > kMaxSharedBytes) {
    return context.RefuseFault("shared memory of %llu bytes in all, where Direct3D allows %u",
                               static_cast<unsigned long long>(context.storage.sharedBytes), kMaxSharedBytes);
  }
  // The cast loses nothing, since bytes is at most kMaxSharedBytes by now.
  if (!context.storage.shared.PushBack({number, u32(bytes), stride})) context.Refuse(TranslateResult::OutOfMemory);
}

// Each register that an operand names, and each constant index, lies in what its declaration gives.
class OperandChecks {
 public:
  // Keeps references only, so the object must not outlive the instruction; CheckOperands makes a
  // new one each time.
  OperandChecks(DxbcConversionContext& context, const DxbcInst& inst) : context_(context), inst_(inst) {}

  // Operand types outside the switch have no declaration recorded here to be held against and pass
  // unchecked.
  void Check(const DxbcOperand& operand) {
    switch (operand.type) {
      case OperandType::Temp: return CheckTemp(operand);
      case OperandType::IndexableTemp: return CheckArray(operand);
      case OperandType::SharedMemory: return CheckShared(operand);
      case OperandType::Resource:
      case OperandType::Uav:
      case OperandType::Sampler:
      case OperandType::ConstantBuffer: return CheckBinding(operand);
      default: return;
    }
  }

  // A constant address of a structured or raw access, of the memory at `memory`: `index` and `offset` are the
  // positions of their operands, or `offset` that of the y of a vector address.
  void CheckAddress(u32 memory, u32 index, std::optional<u32> offset, u32 dwords) {
    const DxbcOperand& target = inst_[memory];
    // Of an immediate of one component; the compiled code keeps any other address inside its memory.
    const auto value = [&](u32 position, u32 channel) -> std::optional<u32> {
      const DxbcOperand& operand = inst_[position];
      const bool vector = operand.components == dxbc::ComponentCount::Four;
      // A literal of four components is read only at `index`, where one operand can hold the whole
      // address. At a separate offset position it gives no value and goes unchecked.
      if (operand.type != OperandType::Immediate32 || (vector && position != index)) return std::nullopt;
      return operand.values[vector ? channel : 0];
    };
    const std::optional<u32> first = value(index, 0);
    // Atomics pass the same position for both, so l(3, 8, 0, 0) gives structure 3 and offset 8.
    // With a separate offset operand its first value is taken.
    const std::optional<u32> second = offset ? value(*offset, *offset == index ? 1 : 0) : std::nullopt;
    if (target.type == OperandType::SharedMemory) return CheckSharedAddress(target, first, second, dwords);
    const Binding* binding = context_.FindBinding(target);
    // A binding declares its stride but not how many structures it holds, so only the offset is
    // tested, not `first`. With a stride of 16, offset 12 passes and 16 is refused. Raw and typed
    // bindings have stride 0 and are left alone.
    if (!binding || binding->stride == 0 || !second || *second < binding->stride) return;
    context_.RefuseFault("an offset of %u bytes into %c%u, whose structures have %u", *second, PrefixOf(target.type),
                         target.Register(), binding->stride);
  }

 private:
  void CheckTemp(const DxbcOperand& operand) {
    if (operand.dimensions != 1 || !IsConstant(operand.index[0])) return;
    // Without a declaration the count is 0, so any temporary is refused.
    const u32 temps = context_.storage.temps.value_or(0);
    if (operand.Register() < temps) return;
    context_.RefuseFault("r%u, where the program declares %u temporaries", operand.Register(), temps);
  }

  void CheckArray(const DxbcOperand& operand) {
    const DeclaredStorage::Array* array = context_.storage.FindArray(operand.Register());
    if (!array) return context_.RefuseFault("x%u, which the program does not declare", operand.Register());
    const DxbcIndex& element = operand.index[1];
    // An array of 8 elements takes x1[7] and refuses x1[8]. A computed element is left to the
    // clamp in ArrayIndex.
    if (operand.dimensions == 2 && IsConstant(element) && element.immediate >= array->elements) {
      return context_.RefuseFault("x%u[%u], where x%u has %u elements", array->number, element.immediate, array->number,
                                  array->elements);
    }
    // The declared components bound the access as well: reading .xz needs 3 of them, so an array
    // of 2 refuses it.
    const u32 highest = HighestComponent(operand);
    if (highest >= array->components) {
      context_.RefuseFault("component %c of x%u, which has %u", "xyzw"[highest], array -> number, array -> components);
    }
  }

  void CheckShared(const DxbcOperand& operand) {
    if (!context_.storage.FindShared(operand.Register())) {
      context_.RefuseFault("g%u, which the program does not declare", operand.Register());
    }
  }

  void CheckSharedAddress(const DxbcOperand& target, std::optional<u32> first, std::optional<u32> second, u32 dwords) {
    const DeclaredStorage::SharedMemory* memory = context_.storage.FindShared(target.Register());
    // CheckShared has already refused this operand, because CheckOperands runs Check on the
    // operands before it comes to the addresses.
    if (!memory) return;
    // What one access moves must fit where it lands, for a computed address to be kept inside the declaration.
    const u32 room = memory->stride != 0 ? memory->stride : memory->bytes;
    // Tested even when the address is computed: 3 dwords are 12 bytes, which no offset can fit
    // into structures of 8.
    if (kDwordBytes * dwords > room) {
      return context_.RefuseFault("%u dwords at once in g%u, whose %s %u bytes", dwords, memory->number,
                                  memory->stride != 0 ? "structures have" : "memory has", room);
    }
    if (memory->stride == 0) {
      // The sum is taken in 64 bits. An address of 4294967292 plus 4 bytes would be 0 in 32 bits
      // and seem to fit.
      if (first && u64{*first} + kDwordBytes * dwords > memory->bytes) {
        context_.RefuseFault("an address of %u bytes into g%u, which has %u", *first, memory->number, memory->bytes);
      }
      return;
    }
    // Exact, since DeclareSharedMemory recorded the bytes as stride times count.
    const u32 count = memory->bytes / memory->stride;
    if (first && *first >= count) {
      return context_.RefuseFault("structure %u of g%u, which has %u", *first, memory->number, count);
    }
    // The offset counts from the start of its structure, so it is bounded by the stride and not by
    // the whole block.
    if (second && *second >= memory->stride) {
      context_.RefuseFault("an offset of %u bytes into g%u, whose structures have %u", *second, memory->number,
                           memory->stride);
    }
  }

  void CheckBinding(const DxbcOperand& operand) {
    const Binding* binding = context_.FindBinding(operand);
    // Without ranges, a computed index names no register that a declaration could be looked up by.
    if (!binding || operand.index[0].relative) return;
    const char prefix = PrefixOf(operand.type);
    if (!binding->declared) {
      return context_.RefuseFault("%c%u, which the program does not declare", prefix, operand.Register());
    }
    // Without ranges the operand names its register directly, so being declared is all there is to
    // check.
    if (!context_.version.HasRanges()) return;
    const DxbcIndex& reg = operand.index[RegisterPosition(context_)];
    // With t2 declared for registers 4 to 9, constant registers 3 and 10 are refused.
    // MakeElementIndexOperand clamps a computed one when the code is written.
    if (IsConstant(reg) && (reg.immediate < binding->first || reg.immediate > binding->last)) {
      context_.RefuseFault("%c%u at register %u, outside its declared range %u to %u", prefix, operand.Register(),
                           reg.immediate, binding->first, binding->last);
    }
  }

  // Of the components that the operand reads or writes.
  static u32 HighestComponent(const DxbcOperand& operand) {
    if (!operand.isVector) return 0;
    // The highest set bit is the last component: .xz is mask 5, of bit width 3, and gives 2. An
    // empty mask counts as w, the strictest answer, and is set apart because its width of 0 minus
    // 1 would wrap.
    if (!operand.selects) return operand.mask == 0 ? kChannels - 1 : u32(std::bit_width(u32{operand.mask})) - 1;
    // An operand that selects a single component holds it in the first entry, so the others are
    // not looked at.
    const u32 used = operand.selectsOne ? 1 : kChannels;
    u32 highest = 0;
    for (u32 c = 0; c < used; ++c) highest = std::max<u32>(highest, operand.swizzle[c]);
    return highest;
  }

  DxbcConversionContext& context_;
  const DxbcInst& inst_;
};

// How many dwords from its address a store writes at most, by its memory operand's mask.
u32 DwordsWritten(const DxbcOperand& memory) {
  // Gaps count too: .xz is mask 5 and gives 3, as z lies two dwords past x. An operand without a
  // mask counts as one dword.
  return memory.isVector && !memory.selects && memory.mask != 0 ? u32(std::bit_width(u32{memory.mask})) : 1;
}

// And a load reads, by its memory operand's swizzle of the channels that the destination takes.
u32 DwordsRead(const DxbcOperand& destination, const DxbcOperand& memory) {
  const u32 mask = destination.isVector && destination.mask != 0 ? destination.mask : 1;
  u32 dwords = 1;
  // Each written channel reads the dword that the swizzle names at its place. A destination .xy
  // with the swizzle .xwzy takes dwords 0 and 3, so the load spans 4.
  for (const u32 c : SetBits(mask)) dwords = std::max<u32>(dwords, memory.swizzle[c] + 1u);
  return dwords;
}

// Names the operand positions of memory, index and offset for each opcode. The loads ending in S
// have a second destination at position 1, which moves all that follows by one. Raw accesses have
// no separate offset, so their byte address arrives as the index.
void CheckAddresses(OperandChecks& checks, const DxbcInst& inst) {
  switch (inst.opcode) {
    case LdStructured: return checks.CheckAddress(3, 1, 2, DwordsRead(inst[0], inst[3]));
    case LdStructuredS: return checks.CheckAddress(4, 2, 3, DwordsRead(inst[0], inst[4]));
    case StoreStructured: return checks.CheckAddress(0, 1, 2, DwordsWritten(inst[0]));
    case LdRaw: return checks.CheckAddress(2, 1, std::nullopt, DwordsRead(inst[0], inst[2]));
    case LdRawS: return checks.CheckAddress(3, 2, std::nullopt, DwordsRead(inst[0], inst[3]));
    case StoreRaw: return checks.CheckAddress(0, 1, std::nullopt, DwordsWritten(inst[0]));
    default: break;
  }
  if (inst.GetKind() != dxbc::Kind::Atomic) return;
  // Rests on the order of the opcodes: those from ImmAtomicIAdd to ImmAtomicUMin have a
  // destination for the returned value at position 0, which puts the memory at 1.
  const bool returns = inst.opcode >= ImmAtomicIAdd && inst.opcode <= ImmAtomicUMin;
  const u32 memory = returns ? 1 : 0;
  // One operand after the memory holds the whole address, hence the same position for index and
  // offset.
  checks.CheckAddress(memory, memory + 1, memory + 1, 1);
}

}  // namespace

void CheckProgramHeader(DxbcConversionContext& context, std::span<const u32> program) {
  // The caller must have made sure of two tokens. A length shorter than the program is accepted,
  // and only that many tokens are then translated.
  const u32 length = program[1];
  if (length > program.size()) {
    context.RefuseFault("the program's length token says %u tokens, where it has %zu", length, program.size());
  }
}

void CheckDeclaration(DxbcConversionContext& context, const DxbcInst& inst) {
  switch (inst.opcode) {
    case DclResourceStructured:
    // Structured bindings are checked twice, for their stride here and for their range by falling
    // through.
    case DclUavStructured: CheckStructureStride(context, inst.trailing[0]); [[fallthrough]];
    case DclResource:
    case DclResourceRaw:
    case DclUavTyped:
    case DclUavRaw:
    case DclConstantBuffer:
    case DclSampler: return CheckBindingRange(context, inst);
    case DclIndexRange: return CheckIndexRange(context, inst);
    case DclThreadGroup: return DeclareThreadGroup(context, inst);
    case DclTemps: return DeclareTemps(context, inst);
    case DclIndexableTemp: return DeclareIndexableTemp(context, inst);
    case DclTgsmRaw:
    case DclTgsmStructured: return DeclareSharedMemory(context, inst);
    default: return;
  }
}

void CheckDeclarations(DxbcConversionContext& context) {
  // Asked only once the walk is over, since the declaration may stand anywhere among the others.
  if (context.version.Type() == dxbc::ProgramType::Compute && !context.storage.threadGroup) {
    context.RefuseFault("the compute shader has no dcl_thread_group");
  }
}

void CheckOperands(DxbcConversionContext& context, const DxbcInst& inst) {
  // Declarations were checked in the first walk, and their operands introduce registers instead of
  // using them.
  if (inst.GetKind() == dxbc::Kind::Declaration) return;
  OperandChecks checks(context, inst);
  for (u32 i = 0; i < inst.operandCount; ++i) checks.Check(inst[i]);
  // Registers inside relative indices are listed apart: for x0[r7.x] the loop above checks x0 and
  // this one r7.
  for (u32 i = 0; i < inst.relativeCount; ++i) checks.Check(inst.relatives[i]);
  // Comes last, because CheckSharedAddress counts on undeclared memory having been refused
  // already.
  CheckAddresses(checks, inst);
}

}  // namespace qor::translator
