// Atomic operations on unordered-access views and on thread-group shared memory.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

struct AtomicForm {
  DxbcOp dxbc;
  IlOp onView, onSharedMemory;
};

constexpr AtomicForm kForms[] = {
    {DxbcOp::AtomicIAdd, IlOp::UavAtomicIAdd, IlOp::SharedAtomicIAdd},
    {DxbcOp::AtomicIMin, IlOp::UavAtomicIMin, IlOp::SharedAtomicIMin},
    {DxbcOp::AtomicIMax, IlOp::UavAtomicIMax, IlOp::SharedAtomicIMax},
    {DxbcOp::AtomicUMin, IlOp::UavAtomicUMin, IlOp::SharedAtomicUMin},
    {DxbcOp::AtomicUMax, IlOp::UavAtomicUMax, IlOp::SharedAtomicUMax},
    {DxbcOp::AtomicAnd, IlOp::UavAtomicAnd, IlOp::SharedAtomicAnd},
    {DxbcOp::AtomicOr, IlOp::UavAtomicOr, IlOp::SharedAtomicOr},
    {DxbcOp::AtomicXor, IlOp::UavAtomicXor, IlOp::SharedAtomicXor},
    {DxbcOp::AtomicCmpStore, IlOp::UavAtomicCmpStore, IlOp::SharedAtomicCmpStore},
    {DxbcOp::ImmAtomicIAdd, IlOp::UavImmAtomicIAdd, IlOp::SharedImmAtomicIAdd},
    {DxbcOp::ImmAtomicIMin, IlOp::UavImmAtomicIMin, IlOp::SharedImmAtomicIMin},
    {DxbcOp::ImmAtomicIMax, IlOp::UavImmAtomicIMax, IlOp::SharedImmAtomicIMax},
    {DxbcOp::ImmAtomicUMin, IlOp::UavImmAtomicUMin, IlOp::SharedImmAtomicUMin},
    {DxbcOp::ImmAtomicUMax, IlOp::UavImmAtomicUMax, IlOp::SharedImmAtomicUMax},
    {DxbcOp::ImmAtomicAnd, IlOp::UavImmAtomicAnd, IlOp::SharedImmAtomicAnd},
    {DxbcOp::ImmAtomicOr, IlOp::UavImmAtomicOr, IlOp::SharedImmAtomicOr},
    {DxbcOp::ImmAtomicXor, IlOp::UavImmAtomicXor, IlOp::SharedImmAtomicXor},
    {DxbcOp::ImmAtomicExch, IlOp::UavImmAtomicExch, IlOp::SharedImmAtomicExch},
    {DxbcOp::ImmAtomicCmpExch, IlOp::UavImmAtomicCmpExch, IlOp::SharedImmAtomicCmpExch},
};

// The address of an atomic is one vector: the byte address of raw memory in x, or the structure in x and the offset
// into it in y. One that only the run knows is kept inside its memory.
IlSrcOperand BoundAddress(DxbcConversionContext& context, const DxbcOperand& memory, const IlSrcOperand& address) {
  const bool shared = memory.type == OperandType::SharedMemory;
  if (!shared && context.BindingOf(memory).uavKind != il::UavKind::Structured) return address;
  const IlRegister bounded = context.NewTemp();
  context.Write(IlOp::Mov, bounded, {address});
  const IlSrcOperand first = bounded.Channel(Select::X), second = bounded.Channel(Select::Y);
  const DeclaredStorage::SharedMemory* declared = shared ? context.storage.FindShared(memory.Register()) : nullptr;
  if (!shared) {
    BoundStructuredIndex(context, memory, bounded);
  } else if (declared && declared->stride == 0) {
    context.Write(IlOp::Mov, bounded.Masked(kMaskX), {BoundSharedAddress(context, memory, first, 1)});
  } else {
    context.Write(IlOp::Mov, bounded.Masked(kMaskX), {BoundSharedStructure(context, memory, first)});
    context.Write(IlOp::Mov, bounded.Masked(kMaskY), {BoundSharedOffset(context, memory, second, 1)});
  }
  return bounded;
}

}  // namespace

// Operands: the previous value if it is returned, memory, address, the value to compare with if any, and the value.
void EmitAtomic(DxbcConversionContext& context, const DxbcInst& inst) {
  const AtomicForm& form = *std::ranges::find(kForms, inst.opcode, &AtomicForm::dxbc);
  const bool returns = il::GetInfo(form.onView).destinations != 0;
  const u32 memoryPosition = returns ? 1 : 0;
  const DxbcOperand& memory = inst[memoryPosition];
  const bool shared = memory.type == OperandType::SharedMemory;
  const bool bound = !shared && context.AllowsExtendedShaderModel();
  if (!shared && memory.type != OperandType::Uav) return context.RefuseFault("its memory is no view or shared memory");

  IlInst record(shared ? form.onSharedMemory : form.onView);
  record.Precise(inst.preciseMask);
  record.Control(shared ? context.ControlValue(memory.Register()) : il::uav::kId(GetBindingId(context, memory)));
  if (bound) {
    const Binding& view = context.BindingOf(memory);
    record.Control(il::uav::kBound(true) | il::InstToken::kHasFlags(true));
    record.Flags(il::uav::kKind(view.uavKind) | il::uav::kNonUniform(memory.nonUniform));
    record.Word(view.uavKind == il::UavKind::Structured ? view.stride : TypedViewShape(view));
  }
  if (returns) record.Dst(TranslateDstOperand(context, inst[0]));
  const DxbcOperand& address = inst[memoryPosition + 1];
  const IlSrcOperand translated = TranslateSrcOperand(context, address);
  const bool known = address.type == OperandType::Immediate32;  // the checks of the program have seen its x and y
  record.Src(known ? translated : BoundAddress(context, memory, translated));

  const IlSrcOperand first = TranslateSrcOperand(context, inst[memoryPosition + 2]);
  if (inst.operandCount == memoryPosition + 3) {
    record.Src(first);
  } else if (const IlSrcOperand value = TranslateSrcOperand(context, inst[memoryPosition + 3]); shared) {
    record.Src(first).Src(value);
  } else {
    record.Src(value).Src(first);  // a view takes the value to compare with last
  }
  if (bound) record.Src(MakeElementIndexOperand(context, memory));
  context.Write(record);
}

}  // namespace qor::translator
