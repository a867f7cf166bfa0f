// One shader in the middle IR: its blocks, symbols and literals, and what it declares.
#pragma once

#include "compiler/core/bit_vector.h"
#include "compiler/core/compiler.h"
#include "compiler/core/debug_info_map.h"
#include "compiler/core/register_accesses.h"
#include "compiler/ir/literal_pool.h"
#include "compiler/ir/symbols/symbol_table.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/rewrite_counts.h"
#include "compiler/ir/unit/unit_state.h"

namespace qor::sc {

enum class UnitFlag : u64 {
  Translated = u64{1} << 0,  // New instructions no longer stand for a line of the source.
  Renamed = u64{1} << 1,
  SsaForm = u64{1} << 2,  // Sources are linked to their definitions, and the dominator tree is up to date.
  SymbolsReleased = u64{1} << 3,
  LeftSsa = u64{1} << 5,  // Phis have become copies into their registers, which values are read from.
  KeepsUses = u64{1} << 6,
  UsesOp82 = u64{1} << 7,
  // Destinations still name virtual registers, which the unit's assignment tables map to hardware registers.
  RegistersMapped = u64{1} << 9,
  ExportCollectorsBuilt = u64{1} << 11,
  LivenessComputed = u64{1} << 12,
  InputRegistersAssigned = u64{1} << 13,
  TargetNumbersLiterals = u64{1} << 14,  // A new literal of the pool that the driver fills takes the target's register.
  DeadChannelsEliminated = u64{1} << 15,
  NeededMarked = u64{1} << 16,
  EmitsInIf = u64{1} << 17,
  EmitsInLoop = u64{1} << 18,
  KeepsInputChannels = u64{1} << 19,
  ExportChainOpen = u64{1} << 20,
  OnlyEmitIsInLoop = u64{1} << 21,
  LoopCounterReadOutsideLoop = u64{1} << 22,
  UsesStreams = u64{1} << 23,
  RefactoringEnabled = u64{1} << 25,  // The client lets the compiler reorder what the program writes.
  IndexesConstBuffers = u64{1} << 26,
  ReadsFloatConstants = u64{1} << 28,
  ExportChainMatches = u64{1} << 29,
  BundlesScheduled = u64{1} << 24,  // Every block is in group order.
  LoopsUnrolled = u64{1} << 30,
  SubroutinesInlined = u64{1} << 31,
  HasOrderedAccess = u64{1} << 32,
  StrictGlobalOrder = u64{1} << 33,         // Accesses of global memory keep to the order of their memory states.
  WritesPlaceholderMemory = u64{1} << 34,   // The earlier generations' program end added a memory write of its own.
  DeclaredRegistersArrayed = u64{1} << 35,  // The declared registers are read through an array.
  ReadsScratchArrays = u64{1} << 36,        // Some instruction still loads from a scratch array.
};
QOR_FLAGS(UnitFlag)

// The instructions that compute a sample's gradients from its derivatives carry `stamp`; `last` is the opcode of the
// instruction at which the walk over them ended.
struct DerivativeComputation {
  SCInst* sample;
  u32 stamp;
  IrOp last;
};

// What a channel of a temporary holds before it is written.
enum class DefaultValue : u8 { Undefined = 0, Zero = 1, One = 2 };

// What value numbering took out of a unit or rewrote to reuse, against the compiler's limits.
struct SCNumberingCounts {
  i32 rewrites = 0;  // Of the simplifier, against the compiler's rewrites: split folds, moves of earlier results.
  i32 failedConstantReplacements = 0;  // Instructions whose every channel folded, but that kept their operation.
  i32 removedRedundant = 0;  // Instructions and phis whose values an earlier instruction has, against removedInsts.
  i32 removedPhis = 0;       // Of those, the phis.
  i32 forwardedMoves = 0;    // Moves whose readers read the moved value, against copyPropagations.
  i32 propagatedSrcs = 0;    // Sources that now read what the move they read reads.
  // Instructions made moves of an earlier result, and channels that a partial write took over from the value it
  // kept, with the kept values it then dropped; against reusedValues.
  i32 widenedOrReused = 0;
  i32 reusedInPlace = 0;   // Of the moves, those whose values the earlier result has in the same channels.
  i32 reusedSwizzled = 0;  // And the ones that read them from other channels.
};

// What loop unrolling found and did over the runs on a unit.
struct SCUnrollCounts {
  i32 loops = 0;            // The loops of the unit, counted by the first run.
  i32 unrolled = 0;         // While the unit was structured.
  i32 unrolledInSsa = 0;    // In SSA form, against the compiler's unrolledSsaLoops.
  i32 largestFullCost = 0;  // Of all the copies of the body of a loop that was unrolled whole.
};

class SCShaderUnit {
 public:
  static constexpr u32 kMaxCfStackDepth = 24;

  // The unit starts with its entry and exit blocks, and no edge between them.
  explicit SCShaderUnit(SCCompiler& compiler);
  SCShaderUnit(const SCShaderUnit&) = delete;
  SCShaderUnit& operator=(const SCShaderUnit&) = delete;

  SCCompiler& Compiler() const { return compiler_; }
  SCArena& Arena() const { return compiler_.MiddleArena(); }
  SCTarget& Target() const { return compiler_.Target(); }
  SCTargetBase& StageTarget() const { return compiler_.StageTarget(); }
  SCStage Stage() const { return compiler_.Stage(); }

  bool Has(UnitFlag flag) const { return flags.Has(flag); }
  bool IsSsaForm() const { return Has(UnitFlag::SsaForm); }
  bool KeepsUses() const { return Has(UnitFlag::KeepsUses); }

  // The bounds of tables that are indexed by id.
  u32 NumInstIds() const { return compiler_.counters.inst; }
  u32 NumBlockIds() const { return compiler_.counters.block; }

  // ---- Blocks

  // A block that is in no list yet: NewBlock(), NewBlock<SCCallBlock>(label).
  template <typename T = SCBlock, typename... Args>
  T* NewBlock(Args&&... args) {
    return Arena().New<T>(*this, std::forward<Args>(args)...);
  }

  SCEntryBlock* Entry() const { return entry_; }
  SCBlock* Exit() const { return exit_; }
  const SCList<SCBlock>& Blocks() const { return blocks_; }
  u32 CountBlocks() const { return blocks_.Count(); }

  // A block that is in the list already is moved.
  void AppendBlock(SCBlock* block);
  void PrependBlock(SCBlock* block);
  void InsertBlockAfter(SCBlock* where, SCBlock* block);
  void InsertBlockBefore(SCBlock* where, SCBlock* block);

  // The blocks that the entry reaches, depth first. The orders are kept until the block list changes, or until
  // InvalidateAnalyses, which a change of edges alone must be followed by. Making them sets each `dfsNumber`.
  std::span<SCBlock* const> GetDfsOrder();
  std::span<SCBlock* const> GetPostOrder();
  auto GetReverseDfsOrder() {
    const std::span<SCBlock* const> order = GetDfsOrder();
    return IteratorRange{order.rbegin(), order.rend()};
  }
  // The blocks that reach the exit, depth first against the edges from the exit: the order in which post-dominators
  // are numbered. It leaves `dfsNumber` alone.
  std::span<SCBlock* const> GetPostDfsOrder();
  void InvalidateAnalyses() { dfsOrder_ = postOrder_ = postDfsOrder_ = blocksByDepth_ = {}; }

  // A value that no block's `visitMark`, or no instruction's `passStamp`, has had.
  u32 NewVisitMark() { return ++visitMark_; }

  // An estimate of how often each block runs, from the constructs around it.
  void ComputeCfStackDepth();
  // Deepest first; kept with the other orders, until the depths are computed again.
  std::span<SCBlock* const> GetBlocksByCfDepth();
  // Adds the instructions of each block, its markers among them, to the count of the function that it belongs to.
  void SumFunctionInstCounts();

  // ---- Instructions

  // Replaces what an earlier walk found for the sample.
  void RecordDerivativeComputation(const DerivativeComputation& computation);
  std::span<const DerivativeComputation> DerivativeComputations() const { return derivativeComputations_; }

  // Makes the instruction, in symbol form, a definition and a user of the symbols that its operands name.
  void LinkInstOperands(SCInst* inst);
  // Appends the instruction and links its operands. Nothing is added to a Break or Continue block.
  void AppendInst(SCInst* inst, SCBlock* block);
  // The symbols, made where missing, of the declared views below `count` that other lanes see (the scratch views
  // are each lane's own): what a fence or a discard keeps behind the accesses to them.
  SCArenaVector<SCIlSymbol*> SharedViewSymbols(u32 count);
  // From here on, sources know their values only by their definitions.
  void ReleaseIlSymbols();

  // The unit's instruction set: the instructions from which liveness starts. Some of them may have been removed.
  const SCInstList& Roots() const { return roots_; }
  // The member with the instruction's id, which is added when there is none. Both set the Root flag.
  SCInst* FindOrAddInst(SCInst* inst);
  // Also clears the Root flag, which an instruction outside the set may have from its opcode.
  void EraseInstFromSet(SCInst* inst);
  u32 LargestInstIdInSet() const { return largestInstId_; }

  // Instructions that later steps look for, each once.
  const SCArenaVector<SCInst*>& MarkedInsts() const { return markedInsts_; }
  void AddToMarkedList(SCInst* inst);

  i32 UseEpoch() const { return useEpoch_; }
  // Makes every use count zero at once.
  void ResetUseCounts();

  // Gives the instruction `id` the debug records and input accesses of another.
  void CopyInstRecords(u32 sourceId, u32 id);

  // ---- Registers

  SCIlSymbol* NewTempSymbol() { return symbols.GetOrCreate(RegType::Temp, compiler_.TakeTempId()); }
  // The first definition of the symbol; a Literal in the entry block, if it has none.
  SCInst* GetOrCreateSymbolDecl(RegType type, i32 number);
  // The symbol of a constant buffer, with a SymbolDef in the entry block.
  SCIlSymbol* DeclareConstBuffer(u32 slot);

  // Takes a hardware register from those that inputs may get.
  void ClaimInputRegister(u32 number);
  // The register that a destination ends up in: the hardware register that the unit's assignment tables give a
  // virtual one, when the destination still names one.
  static i32 MapDestRegister(const SCInst* inst);
  // The register class of the destination's register, by the assignment tables.
  static i32 GetRegisterClass(const SCInst* inst);

  // The numbers of Array registers. Their records have room for 32 at first; a number past the room doubles it until
  // the number fits.
  static constexpr u32 kInitialArrayCapacity = 32;
  u32 AllocTempRegister();
  void EnsureRegister(u32 number);
  void ReleaseTempRegister(u32 number);
  bool IsTempRegister(u32 number) const { return number < arrays.size() && arrays[number].isAllocated; }
  // Allocates the number and appends its SymbolDef to the entry block.
  SCInst* DeclareArray(u32 number, u32 base);
  void SetSymbolSize(SCInst* def, u32 size);
  u32 SumSymbolSizes(u32 count) const;

  // ---- Rewrites in symbol form

  // Overwrites what is loaded from constant buffers with the values that the client knows.
  void ApplyResourceValueList();
  // Turns the arrays that are only indexed by constants, as many as fit in a share of the vector registers, into
  // temporaries, and shrinks those that are packed.
  void PromoteArrays();
  // Where the registers that the entry block declares reach into the top of the register file, gathers them into
  // one array that every block reads them from.
  void ArrayDeclaredRegisters();

  // Lets the target give the inputs and outputs of the stage their registers.
  void NotifyTargetOfStage();

 private:
  void LinkDst(SCInst* inst);
  void LinkSrc(SCInst* inst, u32 k);
  void ComputeOrders();

  SCCompiler& compiler_;
  SCList<SCBlock> blocks_;
  SCInstList roots_{Arena()};
  SCHashMap<u32, SCInst*> rootsById_{Arena()};
  u32 largestInstId_ = 0;  // Of every instruction ever put into the set.
  SCArenaVector<SCInst*> markedInsts_{Arena()};
  SCEntryBlock* entry_ = nullptr;
  SCBlock* exit_ = nullptr;
  std::span<SCBlock*> dfsOrder_;
  std::span<SCBlock*> postOrder_;
  std::span<SCBlock*> postDfsOrder_;
  std::span<SCBlock*> blocksByDepth_;
  u32 visitMark_ = 0;
  SCArenaVector<DerivativeComputation> derivativeComputations_{Arena()};
  i32 useEpoch_ = 0;
  u32 firstFreeArray_ = 0;  // All numbers below are taken.

 public:
  Flags<UnitFlag> flags;
  SCIlSymbolTable symbols{*this};
  SCLiteralPool literals{*this};
  SCOpcodeDescriptors descriptors{Arena()};
  SCArenaVector<SCInst*> literalDefs{Arena()};     // Every Literal ever made.
  SCArenaVector<SCInst*> bufferAccesses{Arena()};  // Every instruction ever made with a buffer's payload.
  u32 phisMade = 0;
  // The literal registers that the program declares, by number.
  SCHashMap<i32, PooledLiteral> declaredLiterals{Arena()};
  SCInst* constantData = nullptr;
  std::array<DefaultValue, kNumChannels> tempDefaults{};
  SCInst* defaultValueDef = nullptr;  // In SSA form, of what tempDefaults give.

  SourcePosition currentPosition;
  SCDebugInfoMap debugInfo;
  SCRegisterAccessMap inputAccesses{Arena()};
  // Per virtual register: its register class, its hardware register, and its parent among the registers that
  // coalescing merged.
  SCArenaVector<i32> registerClasses{Arena()};
  SCArenaVector<i32> assignedRegisters{Arena()};
  SCArenaVector<i32> registerParents{Arena()};

  SCArenaVector<SCSubrEntryBlock*> subroutines{Arena()};
  SCArenaVector<SCInst*> pendingReturns{Arena()};
  u32 barrierCount = 0;
  // The first instruction id that BindPartialWrites has not seen: what the passes after it make.
  u32 firstUnboundInstId = 0;
  // A barrier that the program's end has to wait at, still to be placed (PlaceBarrierBeforeExit).
  SCInst* pendingBarrier = nullptr;
  u32 declaredArrays = 0;        // Arrays made of declared registers.
  u32 sourceCopies = 0;          // Made so that an instruction can read its sources within one group.
  i32 movePropagations = 0;      // Moves taken out of their users' way, against the compiler's copyPropagations.
  i32 flattenedIfs = 0;          // Ifs whose sides both run, against the compiler's ifConversions.
  i32 removedPhis = 0;           // Phis of one value taken out, against the compiler's removedPhis.
  u32 removedBlocks = 0;         // Taken out of the graph with their instructions.
  u32 signClassDecisions = 0;    // Rewrites that the sign classes of computed values decided.
  u32 hoistedInsts = 0;          // Computations moved in front of the loops that do not change them.
  u32 phiCopies = 0;             // Moves that leaving SSA form put on the edges into joins, temporaries included.
  u32 phiCopyTemporaries = 0;    // Of those, the ones that break a cycle of copies.
  SCRewriteCounts rewrites;      // Of the earlier generations' at-use rewrites.
  SCNumberingCounts numbering;   // Of value numbering, against its limits.
  SCUnrollCounts unrolling;      // Of loop unrolling.
  i32 endlessLoopRegister = -1;  // The IntLiteral that all endless loops read.
  i32 highestResource = -1;      // The highest resource number whose descriptor selection reads.

  // One more slot than can be declared: the last describes the resource of the current indexed access.
  std::span<SCResourceSlotRecord> resourceSlots;
  SCArenaVector<SCResourceRecord> uavs{Arena()};
  SCArenaVector<ArrayInfo> arrays{Arena()};
  SCArenaVector<u32> constBufferSizes{Arena()};

  // Set bits are the hardware registers that no input has, and of those the ones that one may still get.
  SCBitVector freeRegisters;
  SCBitVector availableRegisters;
  // Set by MarkInputSymbols: the ids of the symbols that are read before they are written, in the order of the block
  // list, and whether a memory symbol without a register number is read.
  SCBitVector inputSymbols;
  bool readsUnnumberedMemory = false;

  IoRanges io;
  StageOutputs outputs;
  ComputeState compute;
  ClassicUnitState classic;
  GeometryState geometry;
  TessellationState tessellation;
};

}  // namespace qor::sc
