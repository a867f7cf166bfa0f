// The steps that nearly every selection routine takes: a machine instruction gets the attributes, the destination and
// the sources of a middle-IR instruction.
//
//   for (const u32 c : inst->WrittenChannels()) {
//     SCMachineInst* const add = CreateFor(s, inst, MachineOp::VAddF32, c);
//     BuildSrc(s, inst, 1, add, 0, c);
//     BuildSrc(s, inst, 2, add, 1, c);
//     s.Append(add);
//   }
//
// Building a source may append conversions to the current block, so the instruction is appended last.
#pragma once

#include "compiler/ir/component_sources.h"
#include "compiler/select/selector.h"

namespace qor::sc {

// ---- Attributes

void CopyInstAttributes(const SCInst* inst, SCMachineInst* mi);
// False for what is no compare.
SCCompareCond GetCompareCode(IrOp op);
// Whether a sampling opcode has a source of texel offsets.
bool HasOffsetOperand(IrOp op);
// The bytes of one component in the data format of a buffer or UAV access; 0 if the components differ.
u32 GetFormatElementSize(const SCInst* inst);
// Gives a typed buffer access the format of `count` such components.
void SetMemoryFormat(const SCInst* inst, SCMachineInst* mi, u32 count);

// ---- Destinations

// A register of such a type stands for the state of a memory or of the pixels, and has no separate channels.
constexpr bool IsStateType(RegType type) {
  using enum RegType;
  return type == Kill || type == Memory || type == Array || type == Global || type == Shared || type == Lds ||
         type == Gds || type == Uav || type == TessFactorBuffer;
}
// What holds the values of a register type.
OperandKind OperandKindOf(const SCSelector& s, RegType type);
// The token of a counter where its memory is a view's: numbered behind the views themselves.
MachineReg CounterTokenOf(i32 counter);
// The VGPR that the hardware loads with a channel of an input that it places itself.
i32 HardwareVgprOf(const SCSelector& s, const SCInst* inst, u32 channel);
// Makes a destination for one channel of the result or all of it, and records it as that.
SCMachineOperand* BuildDst(SCSelector& s, const SCInst* inst, SCMachineInst* mi, u32 channel = kWholeResult,
                           u32 dstIndex = 0);
// An instruction with attributes and destination, which is in no block.
SCMachineInst* CreateFor(SCSelector& s, const SCInst* inst, MachineOp op, u32 channel = kWholeResult);
// Whether channel c of the result is in register c, even if the channels before it are not written.
bool DstKeepsChannelPositions(const SCInst* inst);
// Whether a formatted load must start at channel x to be aligned.
bool IsDstMaskAligned(const SCInst* inst);

// ---- Sources. `k` counts the middle-IR sources from 1, and `index` the machine sources from 0.

// These two look through partial writes for the instruction that computes a component, or what a channel reads.
ComponentDef FindWriter(SCInst* def, u32 component);
ComponentDef FindComponentDef(const SCInst* inst, u32 k, u32 channel);
// Which register of `operand`, the result of `def`, holds the component.
u32 GetComponentSlot(const SCSelector& s, const SCInst* def, const SCMachineOperand* operand, u32 component);
// The bytes that hold a component. Without an operand for a literal, and until the definition is selected.
SCMachineSrcSlot LocateComponent(const SCSelector& s, ComponentDef from);
// The lane mask that the channel reads, unmodified; null if it reads anything else.
SCMachineOperand* FindLaneMask(const SCSelector& s, const SCInst* inst, u32 k, u32 channel);

// The slot stays empty if the definition is not selected yet.
void BuildSrc(SCSelector& s, const SCInst* inst, u32 k, SCMachineInst* mi, u32 index, u32 channel = kX);
// All the channels that the source reads, in consecutive registers.
void BuildVectorSrc(SCSelector& s, const SCInst* inst, u32 k, SCMachineInst* mi, u32 index);
// The same as sources for a MachineBuilder. A lane mask becomes a value; the modifiers come along.
MachineSrc ReadSrc(SCSelector& s, const SCInst* inst, u32 k, u32 channel = kX);
MachineSrc ReadVectorSrc(SCSelector& s, const SCInst* inst, u32 k);

// These make the source an immediate, with the modifiers applied, if it is a literal.
bool TryLiteralSrc(const SCInst* inst, u32 k, ComponentDef from, SCMachineInst* mi, u32 index);
bool TryLiteral64Src(const SCInst* inst, u32 k, SCMachineInst* mi, u32 index);
void CopySrcModifiers(const SCInst* inst, u32 k, SCMachineInst* mi, u32 index);

// Part of a register in a register of its own, zero-extended.
SCMachineInst* EmitExtraction(MachineBuilder at, SCMachineSrcSlot part);
bool AreConsecutiveRegisters(std::span<const MachineSrc> parts);
// All ones in the lanes of the mask, and zero in the others; a carry gives one.
SCMachineInst* EmitMaskToValue(MachineBuilder at, SCMachineOperand* mask);
// Makes the live mask that the instruction reads, if any, source `index`.
bool AddLiveMaskSrc(SCSelector& s, const SCInst* inst, SCMachineInst* mi, u32 index);

}  // namespace qor::sc
