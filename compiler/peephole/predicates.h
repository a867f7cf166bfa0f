// What the conditions and actions of the patterns share: compare arithmetic, proofs of value ranges, tests of uses,
// offset folding into data-share instructions, and copies of memory-instruction attributes.
#pragma once

#include <array>
#include <optional>

#include "compiler/peephole/matcher.h"

namespace qor::sc {

// --- Compares. Conditions read source 0 against source 1. ---

// The condition that holds with the sources exchanged.
SCCompareCond PatGetSwappedCompareCondition(SCCompareCond condition);
// The condition that holds exactly when the instruction's does not.
SCCompareCond PatGetInvertedCompareCondition(const SCMachineInst& compare);
// Whether a stands in the condition to b, in the compare's operand type; false for an opcode that compares nothing.
// A float mode that leaves the denormal sources open is answered as one of the treatments that it admits.
bool PatEvaluateCompare(const SCMachineInst& compare, SCCompareCond condition, u64 a, u64 b);
// Bit 0 (a0, b0), bit 1 (a0, b1), bit 2 (a1, b0), bit 3 (a1, b1), each with the compare's own condition.
u32 PatCompareTruthTable(const SCMachineInst& compare, u64 a0, u64 a1, u64 b0, u64 b1);
// False for (a0, b) and true for (a1, b).
bool PatCompareSelectsSecond(const SCMachineInst& compare, u64 a0, u64 a1, u64 b);

// Gives source 0 of `target` the sign modifiers of a's source i, then those of b's source j, which reads a's result.
void PatCombineSourceModifiers(const SCMachineInst& a, u32 i, const SCMachineInst& b, u32 j, SCMachineInst& target);

// --- Uses. A value without uses passes. ---

bool PatAllUsesAreLdsAccesses(const Match& match, const SCMachineOperand* value);
bool PatAllUsesHaveOpcode(const SCMachineInst& inst, MachineOp opcode, const Match& match);
bool PatAllUsesAreCubeOps(const SCMachineInst& inst, const Match& match);
// No use reads a byte of [begin, end).
bool PatIsByteRangeUnused(const Match& match, const SCMachineOperand* value, u32 begin, u32 end);

// --- Value ranges: true proofs, refused where a modifier or an unknown opcode is in the way. ---

// The 32-bit value read has no set bit at or above bit n.
bool PatOperandFitsInUnsignedBits(const SCMachineSrcSlot& slot, u32 n);
// The value read equals its own sign extension from n bits.
bool PatOperandFitsInSignedBits(const SCMachineSrcSlot& slot, u32 n);
bool PatFitsInUnsignedBits(const SCMachineInst& inst, u32 n);
bool PatFitsInSignedBits(const SCMachineInst& inst, u32 n);
// The low n bits of the 32-bit value read, or of the low dword of a 64-bit one, are clear.
bool PatHasLowBitsClear(const SCMachineSrcSlot& slot, u32 n);
// The value is a whole single-precision number.
bool PatIsIntegralFloat(const SCMachineSrcSlot& slot);
// The float bounds x and y of a v_med3_f32 clamp its result to [0, 1] once its output modifier has applied.
bool PatIsMed3UnitClamp(u64 x, u64 y, const SCMachineInst& med3);
// The single-precision bits of a half-precision value.
u32 PatHalfToFloatBits(u32 half);

// --- Offsets of data-share instructions. ---

bool PatIsLdsAddressFoldSafe(const Match& match, const SCMachineInst& inst, const SCMachineOperand* base);
// The instruction's offsets can take `add` more bytes.
bool PatCanFoldIntoDsOffsets(const Match& match, const SCMachineInst& inst, const SCMachineOperand* base, u32 add);
// The last new instruction, a data-share access made again, takes the offsets and the GDS flag of the one named r.
void PatCopyLdsOffsetsAndGds(Match& match);

// --- Output modifiers moved from an instruction onto the one that defines its source 0. ---

bool PatCanFoldOutputModifiers(const SCMachineInst& inst, const Match& match);
void PatFoldOutputModifiers(SCMachineInst& inst);

// --- Attributes of memory instructions. ---

void PatCopyBufferStoreAttributes(const SCMachineInst& from, SCMachineInst& to);
void PatCopyBufferStoreAttributesAddOffset(const SCMachineInst& from, SCMachineInst& to, u32 add);
void PatCopyBufferLoadAttributes(const SCMachineInst& from, SCMachineInst& to);
// The M0 add of a load into the data share gets the store's offset, and the new load the old one's attributes.
void PatCopyBufferLoadScalarOffset(const Match& match, const SCMachineInst& load, const SCMachineInst& store,
                                   SCMachineInst& add, SCMachineInst& newLoad);
void PatCopyImageAttributes(const SCMachineInst& from, SCMachineInst& to);
// A load that a rewrite issues again at the root reads what it read where it stood: no store, atomic or fence lies
// between them, in one block.
bool PatIsLoadReissuableAt(const SCMachineInst& load, const SCMachineInst& root);

// --- Loads whose address is the same in every lane, turned into scalar loads. ---

void PatFillUniformBufferLoad(const SCMachineInst& load, SCMachineInst* read0, SCMachineInst* read1,
                              SCMachineInst* strideMultiply, SCMachineInst& offsetAdd, SCMachineInst& scalarLoad,
                              SCMachineInst& merge);
void PatFillUniformPointerLoad(SCMachineInst& lowRead, SCMachineInst* highRead, SCMachineInst* add, u64 offset,
                               SCMachineInst& scalarLoad, SCMachineInst& merge);
bool PatCanScalarizeLaneIndexedLoad(const Match& match, const SCMachineInst& load, const SCMachineInst& store,
                                    const SCMachineOperand* base);

// --- Float modes. ---

// The matched instructions of the vector unit that share an opcode treat denormals and round alike; or treat
// denormals alike, whatever their rounding.
bool PatHaveConsistentFloatModes(Match& match);
bool PatHaveConsistentDenormModes(Match& match);
// Every new instruction of the vector unit treats denormals and rounds as the matched instruction of its opcode did,
// or else as the root did. One that asked nothing would run in whatever mode the code around it sets, and could flush
// what the match kept.
void PatTakeMatchedFloatModes(Match& match);

// The instructions matched by the first two templates round alike.
bool PatHaveSameRoundingMode(Match& match);
// A product fused into a multiply-add may drop the denormal handling of its result: the mode is unset or admits
// flushing the sources.
bool PatIsFusableProductMode(DenormMode mode);
// The sum of a fused multiply-add flushes as the fused instruction does: the mode is unset or admits flushing both.
bool PatIsFusableSumMode(DenormMode mode);

// The mode of the treatments that both modes admit; none where they share none. Unset agrees only with itself.
std::optional<DenormMode> PatMeetDenormModes(DenormMode a, DenormMode b);
// The mode of every treatment that agrees with the mode on the sources.
DenormMode PatSrcDenormModeOf(DenormMode mode);

// --- Source slots. ---

// The source of the matched instruction that source j of its template names: 0 and 1 trade places when swapped.
u32 PatMatchedSrcIndex(const Match& match, const SCMachineInst* tmpl, u32 j);
// The instruction made for replacement template k.
SCMachineInst& PatReplacement(const Match& match, u32 k);

// Makes the source read one dword of its operand, from byte `offset`.
void PatSelectOperandDword(SCMachineInst& inst, u32 index, u32 offset);
// a's source 0 ends where b's source j starts, in one operand.
bool PatAreAdjacentOperandParts(const SCMachineInst& a, const SCMachineInst& b, u32 j);
// Source i of a and source j of b read the same part of one operand, extended alike.
bool PatAreSameRead(const SCMachineInst& a, u32 i, const SCMachineInst& b, u32 j);
bool PatHasOnlyScalarSources(const SCMachineInst& inst);
// The matched root reads no vector register, so that every lane computes the same value.
bool PatRootHasOnlyScalarSources(Match& match);
// A read across lanes can stand for the receive: its value is in a vector register, or the receive's lanes that read an
// inactive lane get their fallback from a select of their own. A receive of a uniform value gives it also in those
// lanes, where a read across lanes gives 0.
bool PatCanReadAcrossLanesFor(const SCMachineInst& receive);
bool PatHasReassociationPartner(const SCMachineInst& a, const SCMachineInst& b, const Match& match);

// --- Lanes of a wave: bit L of a mask is lane L. ---

inline constexpr u32 kPatWaveLanes = 64;

// The value that a lane-index expression has in the lane: the lane index, immediates, and the bit operations, adds,
// subtracts, inserts and selects by compares of such expressions; none for anything else.
std::optional<u32> PatLaneIndexValue(const SCMachineSrcSlot& slot, u32 lane);
// The lanes whose bit a lane mask sets, where it is known: an immediate, or a compare of lane-index expressions.
std::optional<u64> PatLaneMaskOf(const SCMachineSrcSlot& slot);
// The lane that the lane reads through a cross-lane read, or a swizzle; none for a lane that has no lane to read, which
// reads 0 unless the read is bounded. False where the read's lanes cannot be told.
bool PatCrossLaneSources(const SCMachineInst& read, std::array<std::optional<u32>, kPatWaveLanes>& sources);

// --- Shifts. ---

// Two shifts of one kind by the immediates #s and #p are one shift by #k while s + p (each modulo 32) stays below 32.
bool PatShiftAmountsAddBelow32(Match& match);
void PatWriteSummedShiftAmount(Match& match);
// (a + k) << s == (a << s) + (k << s) in 64 bits: writes k << s into source 1 of the last replacement, the add.
void PatShiftAddImm64(Match& match);

}  // namespace qor::sc
