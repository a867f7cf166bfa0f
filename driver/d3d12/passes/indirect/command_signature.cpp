/*
 * Checks and keeps the layout of an indirect command's arguments: Init copies the description into
 * members first, because the checks that follow read those members, and ArgumentBytesOf gives the
 * size of a single argument.
 */
#include "driver/d3d12/passes/indirect/command_signature.h"

#include "driver/d3d12/cmdlist/user_data.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/indirect/operation_table.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"

namespace qor {

using enum ddi::IndirectArgumentType;

u32 ArgumentBytesOf(const ddi::IndirectArgumentDesc& argument) {
  switch (argument.type) {
    case Draw: return 4 * sizeof(u32);
    case DrawIndexed: return 5 * sizeof(u32);
    case Dispatch: return 3 * sizeof(u32);
    case VertexBufferView: return sizeof(ddi::VertexBufferView);
    case IndexBufferView: return sizeof(ddi::IndexBufferView);
    case Constants: return argument.constantCount * sizeof(u32);
    default: return sizeof(GpuAddress);
  }
}

HResult DdiCommandSignature::Init(const ddi::CommandSignatureDesc& desc) {
  // A count of 0 must stop here, since the check below takes all arguments but the last and would
  // wrap around.
  if (desc.argumentCount == 0 || desc.argumentCount > OperationTable::kMaxArguments) return HResult::Fail;
  if (!arguments_.Append({desc.arguments, desc.argumentCount})) return HResult::OutOfMemory;
  byteStride_ = desc.byteStride;
  rootSignature_ = ObjectOf<DdiDescriptorLayout>(desc.rootSignature);
  const bool isValid = IsOneOf(Action(), Draw, DrawIndexed, Dispatch) && byteStride_ % sizeof(u32) == 0 &&
                       std::ranges::all_of(Arguments().first(desc.argumentCount - 1),
                                           [&](const auto& argument) { return MayPrecedeAction(argument); });
  return isValid ? HResult::Ok : HResult::Fail;
}

bool DdiCommandSignature::MayPrecedeAction(const ddi::IndirectArgumentDesc& argument) const {
  if (argument.type == VertexBufferView) return !IsCompute() && argument.index < kVertexBufferCount;
  if (argument.type == IndexBufferView) return !IsCompute();
  // Relies on the order of the enum: constants and the root views lie between these two.
  if (argument.type < Constants || argument.type > UnorderedAccessView) return false;
  if (!rootSignature_ || argument.index >= rootSignature_->ParameterCount()) return false;
  // Three constants from index 2 end at 5, so the parameter's slot needs at least 5 dwords in
  // every stage. Adding in 64 bits keeps a huge index from wrapping; views use 0, which always
  // fits.
  const u64 end = argument.type == Constants ? u64{argument.firstConstant} + argument.constantCount : 0;
  return std::ranges::all_of(kPipelineStages, [&](PipelineStage stage) {
    return end <= rootSignature_->SlotOf(argument.index, stage).dwords;
  });
}

}  // namespace qor
