// What the routines for memory instructions share.
#pragma once

#include "compiler/select/descriptor_sources.h"
#include "compiler/select/values.h"

namespace qor::sc {

// Of a store or an atomic on a buffer or an image.
inline constexpr u32 kMachineDataSrc = 2;

// Formatted accesses take the format from the descriptor, typed ones from the instruction, and raw ones move dwords.
enum class BufferAccess : u8 { RawLoad, RawStore, FormattedLoad, FormattedStore, TypedLoad, TypedStore };

// For 1 to 4 components.
MachineOp GetBufferOpcode(BufferAccess access, u32 count, bool isHalf = false);

// What the address registers of a buffer access hold.
enum class BufferAddress : u8 { None, Offset, Index, IndexAndOffset, Pointer };

// Sets the first two sources.
SCMachineInstBuffer& SetBufferAddress(SCMachineInst* mi, BufferAddress form, MachineSrc address,
                                      MachineSrc scalarOffset = 0);
// For a raw or structured buffer: source k has the byte offset, after the index if there is one. A known byte offset is
// added to the instruction's own, and takes no register.
SCMachineInstBuffer& SetElementAddress(SCSelector& s, const SCInst* inst, u32 k, SCMachineInst* mi, bool hasIndex);
// Of a structured access that has its address and descriptor sources: an access whose `bytes` from its offset end
// past the descriptor's stride is dropped by the view.
void KeepInsideTheRecord(SCSelector& s, const SCInst* inst, SCMachineInstBuffer& access, u32 bytes);
// Sets the descriptor source of a buffer access, and its base source.
void SetBufferDescriptor(SCMachineInst* mi, MachineSrc descriptor);
// In the instruction if it fits there, and else as the scalar offset.
void SetConstantOffset(SCMachineInstBuffer& access, u32 byteOffset);

// From the first channel of the set to its last.
constexpr ChannelSet SpanOf(ChannelSet channels) {
  return ChannelSet::FirstN(channels.Last() + 1) - ChannelSet::FirstN(channels.First());
}

// ---- Ordering

// The memory token that source k reads. Null if it reads none.
SCMachineOperand* TokenOf(const SCSelector& s, const SCInst* inst, u32 k);
// The first memory token among the sources. Null if there is none.
SCMachineOperand* FindMemoryToken(const SCSelector& s, const SCInst* inst);
// Makes every memory token that the instruction reads a further source.
void AppendMemoryTokens(const SCSelector& s, const SCInst* inst, SCMachineInst* mi);
// LDS as it is when the wave starts.
SCMachineOperand* GetInitialLdsToken(SCSelector& s);

// Lets the result report the input registers that the instruction reads, if `mi` survives.
void CopyRegisterAccesses(const SCSelector& s, const SCInst* inst, const SCMachineInst* mi, u32 channel = kWholeResult);

// ---- 16-bit data, which one generation moves two to a register. Everywhere else each channel has a register.

// The low halves of two registers in one.
SCMachineInst* EmitPackLowHalves(MachineBuilder b, MachineSrc low, MachineSrc high);
MachineSrc PackHalves(SCSelector& s, const RegisterTuple& values);
// Of a store.
MachineSrc JoinStoreData(SCSelector& s, const RegisterTuple& values, bool isHalf);
// For a load that has just been appended.
void UnpackHalfResult(SCSelector& s, SCMachineInst* load, bool hasStatus);

}  // namespace qor::sc
