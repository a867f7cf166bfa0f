// A command signature: what each of the indirect commands in an argument buffer consists of.
#pragma once

#include "driver/services/containers/vector.h"
#include "interface/d3d12/commands.h"
#include "interface/result.h"

namespace qor {

class DdiCommandList;
class DdiDescriptorLayout;

u32 ArgumentBytesOf(const ddi::IndirectArgumentDesc& argument);

class DdiCommandSignature {
 public:
  HResult Init(const ddi::CommandSignatureDesc& desc);

  // The draw or dispatch is the last.
  std::span<const ddi::IndirectArgumentDesc> Arguments() const { return arguments_; }
  ddi::IndirectArgumentType Action() const { return Arguments().back().type; }
  bool IsCompute() const { return Action() == ddi::IndirectArgumentType::Dispatch; }
  // The command processor runs such commands itself. For the others the GPU first generates packets.
  bool IsPlain() const { return arguments_.size() == 1; }
  u32 ByteStride() const { return byteStride_; }
  // Null unless an argument is a root parameter.
  const DdiDescriptorLayout* RootSignature() const { return rootSignature_; }

 private:
  bool MayPrecedeAction(const ddi::IndirectArgumentDesc& argument) const;

  Vector<ddi::IndirectArgumentDesc> arguments_;
  const DdiDescriptorLayout* rootSignature_ = nullptr;
  u32 byteStride_ = 0;
};

// Without a count buffer there are `maxCount` commands.
void ExecuteIndirect(DdiCommandList& list, ddi::HCommandSignature signature, u32 maxCount,
                     ddi::BufferPlacement arguments, ddi::BufferPlacement count);

}  // namespace qor
