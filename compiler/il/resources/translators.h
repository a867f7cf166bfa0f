// The translation of declarations and of everything that reaches memory or a resource. Each function translates the
// context's current instruction, or one of its operands.
#pragma once

#include <optional>

#include "compiler/core/hash_table.h"
#include "compiler/il/translate/operands.h"

namespace qor::sc {

// An array in a memory that threads share. Both numbers are bytes.
struct SCIlSharedArray {
  static constexpr u32 kRawStride = 1;

  u32 offset = 0;
  u32 stride = kRawStride;
};

// The arrays of one memory by their ids, which lie in the order of their declarations.
using SCIlDeclList = SCHashMap<u32, SCIlSharedArray>;

// The earlier generations' last structured store that a store after it may still join, and where it writes: a base
// register channel and a byte offset from it.
struct SCIlStoreCombining {
  SCInst* last = nullptr;
  const SCIlSymbol* base = nullptr;
  u32 baseChannel = 0;
  u32 offset = 0;
};

// A view as an access names it: its number, and its index in the range that the number starts.
struct SCIlMemoryView {
  u32 number = 0;
  u32 index = 0;
  bool operator==(const SCIlMemoryView&) const = default;
};

// What the declarations tell the instructions that follow them.
struct SCIlResourceState {
  explicit SCIlResourceState(SCArena& arena) : ldsArrays(arena), gdsArrays(arena), semaphores(arena) {}

  SCIlDeclList ldsArrays;
  SCIlDeclList gdsArrays;
  u32 gdsBytes = 0;
  SCHashMap<u32, GwsPayload> semaphores;
  i32 dispatchThreads = -1;  // How many meet at a barrier of all waves.
  u32 emitCount = 0;
  bool hasOutputs = false;
  bool hasMemoryExport = false;
  SCIlStoreCombining storeCombining;
  // The one view that the earlier generations' memory stands for, once an access names it.
  std::optional<SCIlMemoryView> earlierMemoryView;
  // What the program does with the memory that the threads of its group share: the earlier generations' writes of it
  // by a fetch word at a known dword, and reads of it.
  bool writesShareByWord = false;
  bool readsShare = false;
};

// ---- Before the first instruction, and after the last

void AddClientConstantsToReader(SCIlTranslationContext& context);
void ApplyClientConstants(SCIlTranslationContext& context);

// ---- Instructions

void TranslateDeclaration(SCIlTranslationContext& context);
// Category::Resource.
void TranslateUavAccess(SCIlTranslationContext& context);
// Category::Resource on the earlier generations.
void TranslateEarliestResourceOp(SCIlTranslationContext& context);
// CounterAlloc, CounterConsume.
void TranslateCounterInst(SCIlTranslationContext& context);
// The expansions of ControlForm::Texture, and SampleOld to Op97.
void TranslateSampleInst(SCIlTranslationContext& context);
// Loads, stores and atomics on group-shared memory. The earlier generations write it only at offsets that the program
// knows, and also by Op217.
void TranslateSharedAccess(SCIlTranslationContext& context);
// RawLoad, StructuredLoad. False, after the move of zero to the destination, for a buffer that was not declared.
bool TranslateBufferLoad(SCIlTranslationContext& context);
// ResInfo, BufInfo, SampleInfo, SamplePos.
void TranslateResourceQuery(SCIlTranslationContext& context);
// Emits and cuts.
void TranslateStreamInst(SCIlTranslationContext& context);
void TranslateSync(SCIlTranslationContext& context);
// Sleep, Trap, Wakeup.
void TranslateBarrierInst(SCIlTranslationContext& context);
// At the end of the program, the wait of the group's waves that the earlier generations need once they have both
// written and read the memory that they share.
void RequireExitBarrier(SCIlTranslationContext& context);
// SemaphoreInit to SemaphoreWait.
void TranslateSemaphoreInst(SCIlTranslationContext& context);
// The three evaluations of a pixel input, and its reads at a vertex: InputAtVertex0 to InputAtVertex2.
void TranslateInputEvaluation(SCIlTranslationContext& context);
// InitInput, AccessStatus, LoadFetchBase, MovLiteral, MemoryExport, RepeatStep.
void TranslateSpecialInst(SCIlTranslationContext& context);

// ---- Operands. The reads give a temporary with the whole register; the caller applies the operand's modifier.

SCIlSymbol* LoadFloatConstant(SCIlTranslationContext& context, const il::Operand& operand);
// An element of an array or a constant buffer. `loopIndex` is the index of a loop-relative operand, or null.
SCIlSymbol* DecodeIndexedSource(SCIlTranslationContext& context, const il::Operand& operand, SCIlSymbol* loopIndex);

// The loads of the index register `index` that chooses a constant buffer, from `source`: through the address register
// first where the target cannot load it from any source, and nothing where the scalar/vector back end reads the
// choice itself. The caller places them in order; the first may be none.
struct IndexRegisterWrite {
  SCInst* addressLoad = nullptr;
  SCInst* indexLoad = nullptr;
};
IndexRegisterWrite WriteIndexRegister(SCCompiler& compiler, const SCIlSource& source, u32 index);
IndexRegisterWrite WriteIndexRegister(SCCompiler& compiler, const SCIlSource& source, u32 index,
                                      bool throughAddressRegister);

// For an Output or PatchConstant destination of a geometry or hull shader, or an indexed one of a vertex or domain
// shader: queues the stores with EmitAfter, and gives the temporary from which they take the `written` channels.
SCIlSymbol* LowerStageOutput(SCIlTranslationContext& context, const il::Operand& operand, ChannelSet written);

}  // namespace qor::sc
