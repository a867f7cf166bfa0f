/*
 * Translates a command signature, for the pipeline that is bound, into the operations that the
 * generating program carries out for each command. The constructor walks the arguments in buffer
 * order, then adds the addresses of the tables that they changed, and ends with the draw or
 * dispatch. On the way it sums up the packet and scratch dwords of one command; these totals
 * become the distances between commands in both memories. An argument goes to registers through
 * packets, or to a scratch copy of a table if its place is spilled.
 */
#include "driver/d3d12/passes/indirect/operation_table.h"

#include "driver/d3d12/passes/indirect/command_signature.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"

namespace qor {
namespace {

using Type = ddi::IndirectArgumentType;

constexpr u32 kAddressDwords = 2;
// These sizes must equal what the program writes for each kind, because the next command's packets
// begin right behind.
constexpr u32 kDrawDwords = 9, kDrawWithIndicesDwords = 14, kDrawIndexedDwords = 10;

constexpr std::array<u32, 3> TailOf(const BufferDescriptor& words) { return {words[1], words[2], words[3]}; }

// The tails of descriptors do not depend on the low dword of their address, as long as it is not null.
constexpr GpuAddress kAnyLowAddress = 256;

// Constants are copied as they are and have no descriptor, so their tail stays zero.
std::array<u32, 3> RootDescriptorOf(const ChipConfig& chip, Type type) {
  if (type == Type::Constants) return {};
  return TailOf(type == Type::ConstantBufferView ? BuildConstantBufferDescriptor(chip, kAnyLowAddress)
                                                 : BuildRootBufferDescriptor(chip, kAnyLowAddress));
}

}  // namespace

// A dispatch has no pipeline to take a root signature from, so its command signature must bring
// one.
OperationTable::OperationTable(const ChipConfig& chip, const DdiCommandSignature& signature,
                               const HwlZuGfxPso* pipeline)
    : chip_(chip),
      pipeline_(pipeline),
      rootSignature_(signature.RootSignature() ? *signature.RootSignature() : pipeline->RootSignature()) {
  // Leaves out the last argument, the action, which AddAction handles once the registers and
  // tables before it are settled.
  const auto arguments = signature.Arguments().first(signature.Arguments().size() - 1);
  if (pipeline) vertexBufferCount_ = pipeline->VertexBufferCount();
  u32 source = 0;
  for (const ddi::IndirectArgumentDesc& argument : arguments) {
    if (argument.type == Type::VertexBufferView) {
      AddVertexBuffer(argument.index, source);
    } else if (argument.type == Type::IndexBufferView) {
      indexView_ = source;
    } else {
      for (PipelineStage stage : kPipelineStages) AddRootArgument(argument, stage, source);
    }
    // Advances for arguments that yield no operation too, since they still take room in the
    // buffer. After one vertex-buffer view of 16 bytes, the action is read from dword 4.
    source += ArgumentBytesOf(argument) / sizeof(u32);
  }
  // This address comes first, as a spill table may hold it.
  AddTableAddress(PipelineStage::Vertex, kVertexBufferTablePlacement, vertexBuffers_);
  // Has to follow everything that may reserve a spill table, including the line above, so that no
  // reserved table goes without its address.
  for (PipelineStage stage : kPipelineStages) AddTableAddress(stage, kSpillTablePlacement, spillTables_[stage]);
  AddAction(signature.Action(), source);
}

bool OperationTable::Runs(PipelineStage stage) const {
  return stage == PipelineStage::Compute ? !pipeline_ : pipeline_ && pipeline_->Has(stage);
}

// The hardware stage that runs a graphics stage depends on the pipeline, so the same placement can
// mean different registers from one pipeline to the next.
u32 OperationTable::RegisterOf(PipelineStage stage, u32 placement) const {
  const u32 slot = rootSignature_.StageLayout(stage).PlacementOf(placement).userDataOffset;
  return ToUnderlying(pipeline_ ? UserDataReg(pipeline_->StateFlags().HwStageOf(stage), slot)
                                : pm4::ShReg::ComputeUserData + slot);
}

// The first call claims the room and later ones return the same offset. A table of 6 dwords keeps
// that size but takes 8, so the next one starts aligned to a descriptor.
u32 OperationTable::Reserve(ScratchTable& table, u32 bytes) {
  if (table.dwords == 0) {
    table = {scratchDwords_, bytes / u32{sizeof(u32)}};
    scratchDwords_ += AlignUp(table.dwords, std::tuple_size_v<BufferDescriptor>);
  }
  return table.offset;
}

u32 OperationTable::SpillOffsetOf(PipelineStage stage, const Placement& placement) {
  return Reserve(spillTables_[stage], rootSignature_.StageLayout(stage).SpillTableBytes()) + placement.spillOffset;
}

void OperationTable::AddPackets(IndirectOperation operation, u32 dwords) {
  // The operation starts where the packets so far end. At a total of 4, a draw of 9 dwords gets
  // destination 4 and leaves a total of 13.
  operation.destination = std::exchange(packetDwords_, packetDwords_ + dwords);
  Add(operation);
}

void OperationTable::AddVertexBuffer(u32 slot, u32 source) {
  const Placement& table = rootSignature_.StageLayout(PipelineStage::Vertex).PlacementOf(kVertexBufferTablePlacement);
  // Slots that the pipeline does not read need no work, nor do any if the root layout has no place
  // for the table.
  if (slot >= vertexBufferCount_ || !table.IsPlaced()) return;
  // Reserves the table for all of the pipeline's slots, because the command gets a whole copy even
  // if it changes one entry. Slot 2 lies 8 dwords into it.
  const u32 offset = Reserve(vertexBuffers_, vertexBufferCount_ * sizeof(BufferDescriptor));
  Add({.kind = Kind::VertexBuffer,
       .source = source,
       .destination = offset + slot * u32{std::tuple_size_v<BufferDescriptor>},
       .descriptor = TailOf(BuildVertexBufferDescriptor(chip_, kAnyLowAddress, 0, 0))});
}

void OperationTable::AddRootArgument(const ddi::IndirectArgumentDesc& argument, PipelineStage stage, u32 source) {
  const InputSlot& slot = rootSignature_.SlotOf(argument.index, stage);
  if (!Runs(stage) || !slot.IsSeen()) return;
  const bool isConstants = argument.type == Type::Constants;
  // Constants may replace just a part of their parameter: with first constant 2 and count 3, the
  // third to fifth dwords change. Other arguments replace the whole slot.
  const u32 first = isConstants ? argument.firstConstant : 0,
            count = isConstants ? argument.constantCount : slot.dwords;
  if (count == 0) return;

  IndirectOperation operation{.source = source, .count = count, .descriptor = RootDescriptorOf(chip_, argument.type)};
  if (const Placement& place = rootSignature_.StageLayout(stage).PlacementOf(slot.placement); place.IsSpilled()) {
    operation.kind = Kind::Spill;
    operation.destination = SpillOffsetOf(stage, place) + first;
    return Add(operation);
  }
  operation.kind = Kind::SetRegisters;
  operation.firstRegister = RegisterOf(stage, slot.placement) + first;
  AddPackets(operation, pm4::SetRegsDwords(count));
}

void OperationTable::AddTableAddress(PipelineStage stage, u32 placement, const ScratchTable& table) {
  // No command changes this table, so the address that the list set remains valid.
  if (table.dwords == 0) return;
  const Placement& place = rootSignature_.StageLayout(stage).PlacementOf(placement);
  if (place.IsSpilled()) return Add({Kind::SpillTable, table.offset, SpillOffsetOf(stage, place)});
  AddPackets({.kind = Kind::SetTable, .source = table.offset, .firstRegister = RegisterOf(stage, placement)},
             pm4::SetRegsDwords(kAddressDwords));
}

// The start instance has the register after the base vertex.
void OperationTable::AddAction(Type action, u32 source) {
  if (action == Type::Dispatch) return AddPackets({Kind::Dispatch, source}, pm4::kDispatchDwords);
  const u32 baseVertex = RegisterOf(PipelineStage::Vertex, kBaseVertexPlacement);
  assert(RegisterOf(PipelineStage::Vertex, kStartInstancePlacement) == baseVertex + 1);
  if (action == Type::Draw) return AddPackets({Kind::Draw, source, 0, 0, baseVertex}, kDrawDwords);
  // The view's offset may well be 0, when it is the first argument, so its presence is tested
  // through the optional and not by value.
  if (!indexView_) return AddPackets({Kind::DrawIndexed, source, 0, 0, baseVertex}, kDrawIndexedDwords);
  AddPackets({Kind::DrawWithIndices, source, 0, *indexView_, baseVertex}, kDrawWithIndicesDwords);
}

}  // namespace qor
