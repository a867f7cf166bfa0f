// The control flow and the image of an earlier-generation program: the control-flow words that the block emitters
// write around the clauses of selection, the stack accounting behind them, and the layout of the finished words into
// the image that the client receives.
//
// Selection (the code generator) derives from SCClassicProgramBuilder and answers its few questions about the open
// clause and group; everything that writes a control-flow word lives here.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "compiler/core/arena_vector.h"
#include "compiler/core/channels.h"
#include "compiler/core/error.h"
#include "compiler/grouped/image/program_words.h"
#include "compiler/ir/opcodes.h"

namespace qor::sc {

struct SCClassicIoDeclaration;
struct SCClassicStageResult;
class SCBlock;
class SCBarrierBlock;
class SCCallBlock;
class SCIfFooterBlock;
class SCSubrEntryBlock;
class SCSubrExitBlock;
class SCIfHeaderBlock;
class SCJumpTableBlock;
class SCJumpTableFooterBlock;
class SCLoopFooterBlock;
class SCLoopHeaderBlock;
class SCLoopJumpBlock;
struct SCAttemptMeasures;
class SCCompiler;
class SCInst;
struct SCOccupancyFacts;
class SCTargetClassic;

// Where the areas of one laid-out program end, in bytes from its start; an area without words ends at 0.
struct SCProgramLayout {
  u32 cfSize = 0;
  u32 aluEnd = 0;
  u32 fetchEnd = 0;
  u32 aluStart = 0;
  u32 fetchStart = 0;

  u32 ImageSize() const;
};

// The words of one program as selection leaves them.
struct SCProgramStreams {
  explicit SCProgramStreams(SCArena& arena) : cf(arena), alu(arena), fetch(arena) {}

  SCArenaVector<u64> cf;
  SCArenaVector<u64> alu;
  SCArenaVector<SCFetchWord> fetch;
};

// What decides how many waves of a compute program are resident at once.
struct SCResidencyInputs {
  u32 threadsPerWave = 64;
  u32 groupSize = 0;  // Threads of a group.
  u32 sharedBytesPerThread = 0;
  bool singleGroup = false;  // Only one group may be resident.
  bool wideSimd = false;     // A SIMD runs 1024 threads rather than 768.
  u32 sharedCapacity = 0;
  u32 registersPerThread = 0;
  u32 reservedRegisters = 0;
  bool hasRegisterMarkers = false;  // Each resident group then costs a register.
  u32 usedRegisters = 0;
};

struct SCResidency {
  i32 waves = 0;
  SCError error = SCError::None;  // ScratchLimit or OutOfRegisters when no group fits.
};

// A whole number of waves per group times a power of two of groups, at most 16 groups.
SCResidency ComputeResidentWaves(const SCResidencyInputs& inputs);

// What the copy program keeps of the geometry stage.
struct SCCopyProgramState {
  u32 rasterizedStream = 0;
  u32 stackTotal = 0;
  u32 registerCount = 0;           // While it is built, the highest register a ring read writes.
  std::array<u32, 2> clipMasks{};  // Of the two clip vectors; the second vector's components from bit 4.
  bool kind17Present = false;
  bool kind18Present = false;
  bool miscVectorNeeded = false;
  bool pointSizePresent = false;  // The point size leaves in the misc vector too, without making it needed.
};

// What a finished program counts.
struct SCProgramStats {
  u32 cfWords = 0;
  u32 instructions = 0;            // Control-flow words, fetch words and ALU groups.
  std::array<u32, 2> registers{};  // Of register classes 0 and 2.
};

// The stack entries that the control-flow words take, by wave size.
struct SCStackUnits {
  u32 granule = 4;  // Stack entries in one unit of the hardware stack.
  u32 push = 1;
  u32 loop = 4;
  u32 call = 1;
  u32 extraInLoop = 2;
  u32 extraOutsideLoop = 2;
  u32 maxPopCount = 7;

  static SCStackUnits ForWaveSize(u32 threadsPerWave);
};

// A branch on a constant-buffer element compared with zero is named in the stage's result.
void RecordConstantBranch(const SCIfHeaderBlock& header, SCCompiler& compiler);

// The last export of each kind, which layout turns into the final one. Position-type exports (the position, the misc
// vector, clip and cull distances) share one mark; colour, depth and mask exports another.
enum class SCExportMark : u32 { Position = 0, PixelOutput = 1, Parameter = 2, MemoryWrite = 3 };
inline constexpr u32 kNumExportMarks = 4;

inline constexpr u32 kNoWord = UINT32_MAX;

// An open if: the words that jump to its next branch point and past its then arm.
struct SCIfRecord {
  u32 pushWord = kNoWord;
  u32 jumpWord = kNoWord;
};

// The kind of the open clause.
enum class ClauseKind : u32 {
  None = 0,
  AluWithWindows = 1,
  Fetch = 2,        // fetch control code: texture-fetch clause
  ShareFetch = 3,   // the same code, for data-share ("LDS") accesses
  VertexFetch = 4,  // fetch control code: vertex-fetch clause
  PlainAlu = 5,     // no windows, never merged
  OtherFetch = 6,   // fetch control code 0
};

constexpr bool IsFetchClause(ClauseKind kind) {
  return kind == ClauseKind::Fetch || kind == ClauseKind::ShareFetch || kind == ClauseKind::VertexFetch ||
         kind == ClauseKind::OtherFetch;
}
// Fetch words in one clause, on every chip of these generations.
inline constexpr u32 kFetchClauseLimit = 8;
// Hardware loops deeper than this need the loop word without the limit.
inline constexpr i32 kMaxLoopNesting = 31;

// The predication states that instructions are stamped with.
enum class SCPredication : u8 { None = 0, EmptyElse = 2, ByModeRegister = 3 };

class SCClassicProgramBuilder {
 public:
  SCClassicProgramBuilder(SCCompiler& compiler, SCTargetClassic& target);
  virtual ~SCClassicProgramBuilder() = default;
  SCClassicProgramBuilder(const SCClassicProgramBuilder&) = delete;
  SCClassicProgramBuilder& operator=(const SCClassicProgramBuilder&) = delete;

  // ---- What selection answers
  // Appends the open clause's control-flow word, if a clause is open.
  virtual void CloseClause() = 0;
  // Selects the live instructions of the block; `restart` opens a new clause at the first.
  virtual void EmitInstList(SCBlock& block, bool restart) = 0;
  // Selects one instruction into the open group.
  virtual void EmitAluInst(SCInst& inst) = 0;
  // Writes the open group's words, if any.
  virtual void CloseGroup() = 0;
  // Forgets the open group without writing it.
  virtual void ClearGroup() = 0;
  // Places `inst` in the first group of `block`, if it fits there.
  virtual bool HoistToBlockHead(SCBlock& block, SCInst& inst) = 0;
  // Whether the clause of the ALU-clause word may not take a pop of its own.
  virtual bool PrevClauseBlocksMerge(u64 word) const = 0;
  // The stream-output writes of the value that the ring keeps in `ringRegister`, read from `sourceRegister`.
  virtual void EmitStreamOutputWrites(u32 ringRegister, u32 sourceRegister, u32 stream, SCArenaVector<u64>& cf,
                                      SCArenaVector<u64>& alu) = 0;
  // Selects an instruction that is not of the control flow's making.
  virtual void EmitInst(SCInst& inst) = 0;
  // The ALU source selector that reads component `component` of source `k`.
  virtual u32 EncodeAluSourceSelector(SCInst& inst, u32 k, u32 component) = 0;
  // Forgets the registers that the slots of the open and the last group wrote.
  virtual void ForgetSlotRegisters() = 0;
  // A move of one component into `alu`; `last` ends its group. The open clause's counters are the caller's.
  virtual void EmitMoveAluWord(u32 srcReg, u32 srcChannel, u32 dstReg, u32 dstChannel, bool last,
                               SCArenaVector<u64>& alu) = 0;
  // The open plain ALU clause of `alu` takes `words` more words in `groups` more groups.
  virtual void AddToPlainClause(u32 words, u32 groups, const SCArenaVector<u64>& alu) = 0;

  // ---- Words
  SCProgramStreams& Streams(bool copy) { return copy ? *copy_ : main_; }
  SCArenaVector<u64>& Cf() { return main_.cf; }
  const SCArenaVector<u64>& Cf() const { return main_.cf; }
  SCArenaVector<u64>& Alu() { return main_.alu; }
  const SCArenaVector<u64>& Alu() const { return main_.alu; }
  SCArenaVector<SCFetchWord>& Fetches() { return main_.fetch; }
  const SCArenaVector<SCFetchWord>& Fetches() const { return main_.fetch; }
  u32 CfCount() const { return main_.cf.size(); }
  // The next control-flow word is the first of an open loop's body, where the loop jumps back to.
  bool AtLoopBodyStart() const { return !positions_.empty() && positions_.back() == CfCount(); }
  // Appends to the main program; the labels waiting for the next word now point at it. A word of the copy program
  // leaves the main program's labels waiting.
  u32 AppendCf(u64 word);
  u32 AppendCf(SCArenaVector<u64>& list, u64 word);

  // ---- Labels and jumps
  // Word `index` jumps to the next word to be appended.
  void PatchJumpHere(u32 index);
  u32 EmitJumpWord();
  u32 EmitConstantJump(bool negate, u32 constant, bool unconditional);
  // Resolves the innermost branch whose target was not known when it was written.
  void ResolveForwardJump();
  void PushBranch(u32 index) { branches_.push_back(index); }
  u32 PopBranch();

  // ---- The stack
  u32 EmitPushWord(bool inLoop);
  u32 EmitPopWord();
  u32 EmitElseWord();
  u32 PopLimit(u64 word) const;
  void NoteStackPush(u32 amount, bool inLoop);
  bool StackLimitReached() const;
  // The hardware stack units in use, rounded up.
  i32 StackUnitsInUse() const;
  u32 HardwareStackSize() const;
  const SCStackUnits& StackUnits() const { return units_; }

  // ---- Predication
  SCPredication PredicationTop() const { return SCPredication(predicationStack_.back()); }
  void PushPredication(SCPredication state) { predicationStack_.push_back(u8(state)); }
  void PopPredication() { predicationStack_.pop_back(); }
  u32 PredicationDepth() const { return predicationStack_.size(); }
  void SetPredicationTop(SCPredication state) { predicationStack_.back() = u8(state); }

  // ---- Predication
  // Stamps `state` on the live instructions of the block, but for the compares that set the predicate.
  static void MarkPredication(SCBlock& block, SCPredication state);
  // The register that holds each lane's nesting of predicate-mode ifs and loops, in w.
  SCInst* GetPredicateModeRegDef();
  // Turns the predicate-mode register back into the hardware predicate.
  SCInst* GetPredicateRestoreInst();
  u32 EmitPredicateMaskClause(SCPredication state);
  // A clause of its own that sets the hardware predicate from the predicate-mode register and pushes it; answers the
  // clause's word.
  u32 EmitPredicatePushClause(SCPredication state, bool inLoop);

  // ---- Blocks of structured control flow
  void BeginLoop(SCLoopHeaderBlock& header);
  void EndLoop(SCLoopFooterBlock& footer);
  void EmitLoopStart(u32 constant, bool loopMode, bool withLoopIndex, bool validPixel);
  void EmitControlWordForInst();
  void EmitBreakBlock(SCLoopJumpBlock& block);
  void EmitContinueBlock(SCLoopJumpBlock& block);
  void EmitPostLoopFooter(SCBlock& block);
  void EmitLoopExitWord(bool isContinue);
  static u32 CountPredicatedIfs(const SCLoopJumpBlock& block);
  void EmitJumpTable(SCJumpTableBlock& block);
  void EmitJumpTableFooter(SCJumpTableFooterBlock& block);
  // Before each block: the jump of a jump table lands on its first word.
  void ResolveJumpTableEntry(SCBlock& block);
  // After each block whose successor is a jump table's footer.
  void LeaveJumpTableCase();
  [[noreturn]] void EmitIndexedJump(SCInst& selector);
  void EmitBarrierBlock(SCBarrierBlock& block);
  void EmitCallBlock(SCCallBlock& call);
  void EmitSubroutineEntry(SCSubrEntryBlock& entry);
  void EmitSubroutineExit(SCSubrExitBlock& exit);

  SCInst* BuildBranchCompare(SCInst& branch, SCBlock& header);
  void EmitIfHeader(SCIfHeaderBlock& header);
  void EmitIfHeaderS(SCIfHeaderBlock& header);
  void BeginElse(SCIfHeaderBlock& header);
  void EmitIfFooter(SCIfFooterBlock& footer);
  // The footer of an if that ends just before `footer`, and of one that ends just after it.
  static SCIfFooterBlock* FindInnerIfFooter(const SCIfFooterBlock& footer);
  static SCIfFooterBlock* FindEnclosingIfFooter(const SCIfFooterBlock& footer);
  // A break or continue that an if guards, as one construct; false if it is to be emitted as an if.
  bool EmitConditionalBreak(SCIfHeaderBlock& header, bool isContinue);

  // ---- The geometry stage's copy program
  void BuildCopyProgram();
  void EmitCopyStream(std::span<const SCClassicIoDeclaration* const> outputs, u32 stream, bool rasterized);
  // Exports first when rasterized, then by ring register.
  std::vector<const SCClassicIoDeclaration*> SortCopyOutputs(std::span<const SCClassicIoDeclaration* const> outputs,
                                                             bool rasterized, bool& positionSeen, bool& otherSeen);
  void EmitRingReadClause(std::span<const u32> registers, u32 firstDest);
  void EmitCopyParameterBursts(std::span<const SCClassicIoDeclaration* const> outputs, u32 firstRegister,
                               u32 firstParameter, u32 registerCount, u32 stream);
  void EmitCopyPositionExport(const SCClassicIoDeclaration& output, u32 reg, u32 clipVector, u32 stream);
  void EmitCopyParameterExport(std::span<const u32> ringRegisters, u32 parameter, u32 reg, u32 burst, u32 stream,
                               SCArenaVector<u64>& list);
  void EmitMiscVectorExport(std::span<const std::pair<const SCClassicIoDeclaration*, u32>> outputs, u32 stream);

  // ---- Exports that a program makes when it would make none
  void EmitDefaultPositionExport();
  void EmitDefaultParameterExport(bool copy);
  void EmitDummyMemoryWrite();

  // ---- Finishing
  // After the last block: closes the open clause, lays the programs out, sizes a compute program for residency and
  // fills the program's counts.
  void FinishProgram();
  void LayoutProgram(bool copy);
  void EndProgram(bool copy);
  // The size in bytes of the main program's words, counting fetch words as 12 bytes.
  u32 EstimateProgramSize() const;
  // Copies the laid-out programs into the client's buffers; answers the main image's size in dwords.
  u32 EmitProgramImage(SCClassicStageResult& result);
  // Copies an instruction's block of embedded data, {count, then count dwords}, into the stage's embedded-data
  // buffer.
  void StoreEmbeddedData(SCClassicStageResult& result, std::span<const u32> block);
  // Waves that may be resident at once: a whole number of waves per group times a power of two of groups.
  i32 ComputeResidentWaves() const;
  // What the retry strategy weighs of the finished program, and of the chip that runs it, to choose a further
  // attempt.
  SCAttemptMeasures MeasureAttempt() const;
  SCOccupancyFacts OccupancyFacts() const;

  const SCProgramLayout& Layout(bool copy) const { return layouts_[copy]; }
  i32 Mark(SCExportMark mark) const { return cfMarks_[u32(mark)]; }
  void SetMark(SCExportMark mark, i32 index) { cfMarks_[u32(mark)] = index; }

  // Selection keeps these; the finishing steps read them.
  ClauseKind clauseKind = ClauseKind::None;
  i32 aluWordBase = 0;
  u32 aluGroupTotal = 0;
  u32 aluGroupCount = 0;    // Groups that the unit's instructions make, with those of the control flow.
  u32 foldedFlowCount = 0;  // Pushes, pops and elses that ALU-clause words took over.
  u32 mergedPopCount = 0;   // Pops that an earlier pop word took over.
  std::array<u32, grouped::kGroupSlots> groupSizeHistogram{};  // Groups of one to five ALU words.
  u32 fetchTotal = 0;
  // Words that jump to the current end of the main program.
  SCArenaVector<u32> forwardJumpIndices;
  // The ALU-clause words of the main program whose clause kills.
  SCArenaVector<u32> killingClauses;
  u32 copyParameterExports = 0;
  // The highest register that a word names, plus one, by register class 0 (the clause temporaries aside).
  u32 wordRegisters = 0;
  u32 extraStackEntries = 0;
  // Dword positions in the ALU words of literals that receive the resident groups less one.
  SCArenaVector<u32> literalRelocs;
  SCProgramStats stats;
  SCCopyProgramState copyState;
  // The words that the embedded data of the program went to.
  u32* embeddedData = nullptr;
  u32 embeddedDataSize = 0;

  i32 stackDepth = 0;
  i32 pushDepth = 0;
  i32 baseStackDepth = 0;
  i32 maxStackDepth = 0;
  i32 maxLocalStackDepth = 0;
  i32 savedLocalStackDepth = 0;
  i32 maxExtraStackUnits = 0;
  bool subroutineFlag = false;

 protected:
  SCCompiler& compiler_;
  SCTargetClassic& target_;

 private:
  bool VertexFeedsGeometry() const;
  // An instruction that writes w of the predicate-mode register, the one channel that its readers read.
  SCInst* PredicateModeInst(IrOp op);
  void ReadPredicateModeW(SCInst& inst, u32 k);
  SCInst* PredicateCompare(SCPredication state);
  void SelectAloneInClause(SCInst& inst);
  void NoteLoopPush(u32 amount);
  u32 LoopConstantIndex();
  void WritePredicateNesting(SCLoopJumpBlock& block, u32 nesting);
  void RemoveBranch(SCIfHeaderBlock& header);
  u32 EmitStaticJump(SCIfHeaderBlock& header, bool pastThenArm);
  bool ValidPixelMode(const SCBlock& header) const;
  void EmitPredicateModeFooter(SCIfFooterBlock& footer);
  void DeclareCopyOutput(u32 parameter, const SCClassicIoDeclaration& output, u32 mask);
  u32 FetchCodeOf(IrOp op) const;
  u32 AluCodeOf(IrOp op) const;
  u64 AluWord(IrOp op, std::initializer_list<std::pair<WordField, u32>> fields) const;
  u64 AluClauseWord(AluClauseCode code, u32 words);
  void PushAccounting();
  SCResidencyInputs GatherResidencyInputs() const;
  // Of register class 0: those selection used, and those below the highest that an input claimed.
  u32 RangeRegisterCount(u32 range) const;
  u32 OrdinaryRegisterCount() const;
  bool KeepsTrailingAluClause(const SCProgramStreams& program) const;
  void RemoveTrailingAluClause(SCProgramStreams& program);
  void InterleaveNoOps(SCArenaVector<u64>& cf);
  void PlaceClauses(SCArenaVector<u64>& cf, const SCProgramLayout& layout) const;
  void ThreadJumps(SCArenaVector<u64>& cf) const;
  void CopyImage(const SCProgramStreams& program, const SCProgramLayout& layout, std::span<u8> image) const;

  SCStackUnits units_;
  Encoding encoding_;
  SCProgramStreams main_;
  SCProgramStreams* copy_ = nullptr;  // Of the geometry stage only.
  std::array<SCProgramLayout, 2> layouts_{};
  std::array<i32, kNumExportMarks> cfMarks_{-1, -1, -1, -1};
  SCArenaVector<u32> branches_;
  SCArenaVector<u32> positions_;  // The first body word of each open loop.
  // The break and continue words of each open loop.
  SCArenaVector<SCArenaVector<u32>*> loopStack_;
  SCArenaVector<SCIfRecord*> ifStack_;
  SCArenaVector<u32> jumpTableFixups_;
  SCArenaVector<u32> footerWords_;
  SCInst* predicateModeReg_ = nullptr;
  SCInst* predicateRestore_ = nullptr;
  SCArenaVector<u8> predicationStack_;
};

}  // namespace qor::sc
