// The code generator of the earlier generations (1 to 6): it writes the allocated middle IR straight into
// control-flow, ALU and fetch words, following the groups and clause starts that allocation and clause formation fixed.
//
// Words are built only through the field accessor, and every hardware code comes from the shared table of codes
// (common/grouped/): an operation without a code fails the compile as unsupported.
#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/il/controls.h"

#include "compiler/core/arena_vector.h"
#include "compiler/grouped/emission/field_access.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/ir/opcodes.h"
#include "compiler/ir/payloads.h"
#include "compiler/ir/reg_types.h"

namespace qor::sc {

class SCBlock;
class SCCompiler;
class SCInst;
class SCShaderUnit;
class SCTargetClassic;

using SCWordVector = SCArenaVector<SCWord>;
using SCFetchWordVector = SCArenaVector<SCFetchWord>;

// The opcode class that picks an instruction's emitter.
enum class OpcodeClass : u8 {
  Alu = 0,
  FourSlot = 3,
  Transcendental = 5,  // emitted as Alu
  ControlFlow = 7,
  BySpecialOpcode = 9,
  ChannelPairs = 10,
  PairedXy = 11,
};
OpcodeClass OpcodeClassOf(IrOp op);

// The clause an instruction needs; a declaration stays in the current one.
ClauseKind ClauseKindOf(const SCCompiler& compiler, ClauseKind current, const SCInst& inst);
// The clause of the buffer and constant fetches, and of the memory reads by fetch word.
ClauseKind BufferFetchClauseKind(const SCCompiler& compiler);
// Whether a read of memory is a fetch word rather than a memory control word.
bool ReadsMemoryByFetchWord(const SCInst& read);
// The unit's scratch area: its arrays and its spill slots.
bool IsScratchMemory(RegType type);
// The scratch area, "P" and "G" memory, which a load reads by a memory control word.
bool IsReadByControlWord(RegType type);
// A load that a constant fetch reads: the constant load, and an array load that the target does not widen, of a memory
// that no control word reads.
bool ReadsAsConstantLoad(const SCInst& read);
bool UpdatesPredicate(IrOp op);
// A predicate, gradient, index, memory or kill destination takes register field 0 and writes no register.
bool HasRegisterlessDest(const SCInst& inst);
// How the instruction is predicated: 0 for none.
u32 PredSelectOf(const SCInst& inst);
// The channel that a fetch word reads for `component` of the operand.
u32 SourceSelectorOf(const SCInst& inst, u32 operand, u32 component);
// The instruction writes one channel, and that channel takes the first channel of what it computes.
bool IsSingleChannelFromX(const SCInst& inst);
// Constants that a window of the mode spans.
u32 WindowSizeOf(grouped::WindowMode mode);
bool UpdatesExecMask(IrOp op);
// The opcode's code lies in the three-source words.
bool IsThreeSourceCode(IrOp op);
// The memory that a data-share access reaches: the read's source 1, the write's destination.
RegType ShareMemoryTypeOf(const SCInst& inst);
// The literal that channel `channel` (0 to 3) of source k holds: through the partial writes that keep it, to the
// write of that channel, a literal or a move of one.
std::optional<u32> LiteralChannelOf(const SCInst& inst, u32 k, u32 channel);
// What a three-source opcode field adds to the code for each output-modifier code (x1, x2, x4, /2).
inline constexpr i32 kModifierAddend[] = {0, 1, 2, -1};

// The slots of an instruction group.
inline constexpr u32 kFifthSlot = 4;
inline constexpr i32 kNoRegister = -1;

// One constant window of the open clause.
struct ClauseWindow {
  u32 bank = 0;
  u32 start = 0;  // a multiple of 16
  grouped::WindowMode mode = grouped::WindowMode::Unused;
  u32 index = 0;  // index register + 1 when addressed through it
};
using ClauseWindows = std::array<ClauseWindow, grouped::kConstantWindowCount>;

// The windows a merge leaves on the previous ALU control word, and how far each open window's reads move.
struct MergedWindows {
  ClauseWindows windows;
  std::array<i32, grouped::kConstantWindowCount> relocation{};
};

struct GroupLiteral {
  u32 value = 0;
  bool relocatable = false;
};

struct ConstantRead {
  u32 selector = 0;
  u32 channel = 0;
  std::optional<u32> value;
  bool inFile = true;          // a constant-file read, not a window's
  bool becameLiteral = false;  // the group carries the value as a literal instead
};

// What EncodeAluSource makes of one source.
struct EncodedSource {
  u32 selector = u32(grouped::AluSelector::Zero);
  u32 channel = 0;
  bool negate = false;
};

// How a fetch word names an operand's indexing: its index flag, and the index that the data-share words name
// (5 for the shared registers; none when the operand is not indexed).
struct IndexOperand {
  bool indexed = false;
  std::optional<u32> index;
};
inline constexpr u32 kSharedRegisterIndex = 5;

// Whether an operand is relatively addressed, and through which index.
struct SourceAddressing {
  bool relative = false;
  std::optional<grouped::AluIndexMode> indexMode;
};

// One stream-output declaration: components `mask` of output register `reg` go to `buffer` at dword `offset`.
struct StreamOutDeclaration {
  u32 reg = 0;
  u32 offset = 0;
  u32 buffer = 0;
  u32 mask = 0;  // bit 0 = x
  u32 stream = 0;
};

// Where an export goes: its word's write type and array base, the mark it sets, and the swizzle selects that the
// channels the value leaves unset take.
struct SCExportTarget {
  using Selects = std::array<u32, kNumChannels>;
  SCExportType type = SCExportType::MemoryWrite;
  u32 base = 0;
  std::optional<SCExportMark> mark;
  Selects defaults = {Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused};
};

// The unit counters that selection keeps beside the program's own (SCClassicProgramBuilder's group and fetch totals).
struct SCClassicCodeStats {
  u32 aluClauseCount = 0;
  u32 fetchClauseCount = 0;
  u32 mergedClauseCount = 0;
  u32 channelMoveCount = 0;
  u32 skippedGroupCount = 0;
  bool textureFlag = false;  // some fetch of the stage asks for the target's texture flag
  u32 constBufferMask = 0;
  u32 recordedLiteralDeclarations = 0;  // Declarations whose literal values went to the result.
  u32 usedResourceMask = 0;             // Bit (view mod 32) of each view read at its slot.
  u32 viewReadMask = 0;                 // Bit (view mod 32) of each view that a UavLoad reads.
  i32 highestResource = -1;             // The highest buffer or texture read by number.
  // Exports.
  u32 paramExportCount = 0;
  i32 firstColorExport = -1;  // Eight times the control word of the first colour export.
  u32 exportLimit = 0;        // Past the highest colour target written.
  u32 clipDistanceMask = 0;   // Components of the two clip vectors; the second vector's from bit 4.
  u32 cullDistanceMask = 0;
};

// Selection on top of the program builder: the builder owns the word lists, labels, stacks and counters, and calls
// back into selection for the open clause and group.
// Write types of memory words: the address is a literal or a register; reads, and writes that wait for the memory's
// acknowledgement, say the same with the high bit.
enum class MemoryWriteType : u32 { Literal = 0, Register = 1, ReadLiteral = 2, ReadRegister = 3 };
constexpr u32 kAcknowledgedWriteType = 2;
// The unit that a memory word's index counts, in dwords less one: an element of four dwords, or one dword.
constexpr u32 kElementSizeDwords = 3;
constexpr u32 kElementSizeOneDword = 0;

class SCCodeGeneratorClassic : public SCClassicProgramBuilder {
 public:
  SCCodeGeneratorClassic(SCCompiler& compiler, SCShaderUnit& unit);

  // ---- Set-up
  void Begin();
  void Init();

  // ---- Blocks
  // Selects one block: its kind picks the control-flow operation, which selects its instructions.
  void SelectBlock(SCBlock& block);
  void SelectByKind(SCBlock& block);
  void MarkWriteOrderedAfterViews(SCBlock& block);

  // ---- Groups and instructions
  void EmitInstList(SCBlock& block, bool restart) override;
  void EmitInst(SCInst& inst) override;
  void CloseGroup() override;
  // Writes the group out, unless its register reads find no read cycles: then it writes nothing and answers why.
  const char* TryCloseGroup();
  // The declarations among them are recorded only `withDeclarations`.
  void EmitMembers(const std::vector<SCInst*>& members, bool withDeclarations = true);
  // The group as two, all its members but one and then that one; false where no member may follow the others.
  bool EmitSplitGroup(const std::vector<SCInst*>& members);
  bool MayFollowItsGroup(const SCInst& inst, const std::vector<SCInst*>& members);
  bool ReadsWhatWrites(const SCInst& reader, const SCInst& writer);
  void ClearGroup() override;
  void ForgetSlotRegisters() override;
  void SetGroupSlotDest(u32 slot, i32 reg, i32 channel);
  // Records the slot's result as the register's where the word writes an allocated register at its own number, and
  // clears the slot's record otherwise: a result written through an index, or to no register, is no register's.
  void NoteSlotResult(u32 slot, const SCInst& inst, i32 reg, const SourceAddressing& dest, u32 channel);
  // The group's known constants that find no room in the constant file become literals of the group.
  void AssignConstantReads();
  void RedirectLiteralConstantReads();
  // Gives every word of the group the bank swizzle under which all the group's register reads find a read cycle.
  // Null when it did; else why not.
  const char* AssignReadSwizzles();
  // Moves the instruction to the head of the block as a group and clause of its own; false where that cannot be.
  bool HoistToBlockHead(SCBlock& block, SCInst& inst) override;
  // A declaration makes no word; a block of constant data goes to the stage's embedded data.
  void EmitDeclaration(SCInst& inst);
  // The client's record that the image and the embedded data go to.
  void SetStageResult(SCClassicStageResult& result) { stageResult_ = &result; }

  // ---- ALU words
  void EmitAluInst(SCInst& inst) override;
  void EmitAluSingle(SCInst& inst);
  void EmitFourSlotInst(SCInst& inst);
  void EmitCfInst(SCInst& inst);
  void EmitInterpGroup(SCInst& inst);
  // The copy of the reserved register that follows opcode 176 on the targets that keep one.
  void EmitReservedCopy();
  // Operations on channel pairs: each half of a wide value in a slot of its own.
  void EmitClass10Inst(SCInst& inst);
  // Operations on x and y of the first source, in the fifth slot or replicated over x, y and z.
  void EmitClass11Inst(SCInst& inst);
  // The output-modifier code (x1, x2, x4, /2) of the instruction's result scale.
  u32 OutputModifierOf(const SCInst& inst) const;
  // The instruction as one group in an ALU clause of its own.
  void EmitAsOwnClause(SCInst& inst);
  EncodedSource EncodeAluSource(const SCInst& inst, u32 operand, u32 component);
  u32 EncodeAluSourceSelector(SCInst& inst, u32 operand, u32 component) override;
  i32 DestRegisterOf(const SCInst& inst);
  // Operand 0 is the destination.
  SourceAddressing ClassifySource(const SCInst& inst, u32 operand);
  // The indexing of operand `operand` of a fetch word's instruction, 0 its destination.
  IndexOperand IndexOperandOf(const SCInst& inst, u32 operand);
  // The same for an operand read through `def`, a definition that its value reaches, such as the partial write that
  // holds the channels a fetch reads.
  IndexOperand IndexOperandOf(const SCInst& inst, u32 operand, const SCInst* def);
  void MarkRelativeConstantRead(const SCInst& inst, u32 operand, const SCInst* def, RegIndexing indexing) const;
  // The code of the middle-IR opcode in its unit's field, remapped by the chip's revision flags.
  u32 HwOpcodeOf(IrOp op) const;
  u32 RevisedCode(const grouped::CodeRow& row) const;
  // The index-register load's code, by the index register that it writes.
  u32 IndexLoadCodeOf(const SCInst& load) const;
  // The buffer that a descriptor fetch chose through an index register, which must be known here: the words name the
  // buffer they read as a constant.
  [[noreturn]] void FailWithoutEncoding(IrOp op) const;
  // The three-source opcode field of `code` scaled by the output-modifier code `modifier`.
  u32 ThreeSourceOpcodeField(IrOp op, u32 code, u32 modifier) const;

  // ---- Clauses
  void CloseClause() override;
  std::optional<MergedWindows> MergeConstantWindows(SCWord previous, const SCWord* extended) const;
  bool PrevClauseBlocksMerge(SCWord previous) const override;
  // Ends the open fetch clause when one more fetch word would not fit its count field.
  void MakeRoomForFetch();

  // ---- Control words of memory, waits and moves
  void EmitWaitWord();
  // After a guarded write, where the options ask for it: a wait, and two writes of a scratch slot pair of the
  // program's own, the second acknowledged.
  void EmitWriteGuardWords();
  void EmitGuardWrites();
  void EmitMoveAluWord(u32 sourceReg, u32 sourceChannel, u32 destReg, u32 destChannel, bool last,
                       SCWordVector& stream) override;
  void AddToPlainClause(u32 words, u32 groups, const SCWordVector& alu) override;
  // The writes of output register `key`, held in `valueReg`, to the buffers of `stream`. Callers close the clause.
  void EmitStreamOutWrites(u32 key, u32 valueReg, u32 stream, std::span<const StreamOutDeclaration> declarations,
                           SCWordVector& cf, SCWordVector& alu);
  void EmitStreamOutputWrites(u32 ringRegister, u32 sourceRegister, u32 stream, SCWordVector& cf,
                              SCWordVector& alu) override;

  // ---- Visits
  void VisitLoad(SCInst& inst);
  void EmitBufferFetch(SCInst& inst);
  // The select of a fetch's destination channel: a channel of the read, 0.0, 1.0, or masked.
  u32 ChannelSelectOf(const SCInst& inst, u32 component) const;
  // The resource number of a fetch from a view that its record gives, by the view's slot.
  u32 ResourceSlotOf(const SCInst& inst) const;
  // The bit of the unit's used-resource mask that a query of a view read at its slot sets.
  u32 UsedResourceBit(const SCInst& inst) const;
  void SetFetchBurst(SCFetchWord& word, bool burst, u32 count) const;
  // A buffer or texture read by number: the highest such resource, and the stage's record of the resources it reads.
  void MarkResourceUsed(u32 resource);
  void SetFetchResource(u32 resource);
  void EmitDescriptorRead(const SCInst& inst);
  // A read of a view that its record gives: a fetch word at the view's slot.
  void VisitUavLoad(SCInst& inst);
  // What the reads of views counted: by counter slot, the components that read-write reads fetched.
  const SCArenaVector<u32>& ViewCounters() const { return viewCounters_; }
  u32 StructuredByteOf(const SCInst& inst) const;
  // Scratch and global memory, each access a memory control word.
  void VisitMemoryRead(SCInst& inst);
  // A read of scratch, "P" or "G" memory by a fetch word, in the fetch clause that the constant fetches use.
  void VisitMemoryReadFetch(SCInst& inst);
  // Data-share reads and writes: each a fetch word, in a clause of its own kind where the memory is "LDS".
  void VisitShareRead(SCInst& inst);
  void VisitShareWrite(SCInst& inst);
  void VisitMemoryWrite(SCInst& inst);
  // The control codes of reads and writes of scratch, "P" or "G" memory, and the array size their words name.
  u32 MemoryReadCodeOf(RegType type) const;
  u32 MemoryWriteCodeOf(RegType type) const;
  u32 MemoryArraySizeOf(RegType type) const;
  // A store of declared registers into their array: the first register's value and the literal of its element.
  std::pair<i32, u32> DeclaredGroupSource(const SCInst& inst);
  void VisitWaitInst(SCInst& inst);
  void VisitExport(SCInst& inst);
  // An output into the stage's ring, or a burst of consecutive outputs: each output is four dwords of the ring.
  void VisitRingWrite(SCInst& inst);
  void SetRingAddress(const SCInst& inst, SCWord& word);
  void DeclareRingOutputs(const SCInst& inst);
  void CheckBurst(const SCInst& inst, i32 firstReg);
  void CheckConsecutiveSources(const SCInst& inst, i32 firstReg);
  // A texture fetch, left pending, after the words that set its gradients, texel offsets or cube-array index.
  void SelectTextureFetch(SCInst& inst);
  // 2 when the gradients must be set before the fetch, 0 when the previous fetch set them already.
  u32 NeedGradients(const SCInst& inst) const;
  void BuildGradientFetch(const SCInst& inst, u32 operand);
  void BuildOffsetFetch(const SCInst& inst, u32 operand);
  void BuildCubeIndexFetch(const SCInst& inst, u32 operand);
  void AdjustTextureSwizzle(SCInst& inst);
  void VisitSpecialValues(SCInst& inst);
  SCExportTarget ExportTargetOf(const SCInst& inst);
  SCExportTarget::Selects DeclareParameterGroups(const SCInst& inst, u32 parameter);
  il::Usage DeclaredKindOf(ChannelUsage usage) const;
  bool ClipVectorsFollowMiscVector();
  // Operations these encodings have no words for: each fails the compile as unsupported, by what its words lack.
  // Atomics on views, and the plain stores that take their road.
  [[noreturn]] void VisitUavAtomic(SCInst& inst);
  // Stores of a whole element into a view.
  [[noreturn]] void VisitUavStore(SCInst& inst);
  // The operations of the global data share and the writes of tessellation factors, which would be fetch words.
  [[noreturn]] void VisitImageFetch(SCInst& inst);
  // The lane counts, which would take a pair of ALU slots.
  [[noreturn]] void EmitSlotPairAlu(SCInst& inst);

  // ---- What the later stages read
  const SCIsaFieldAccess& Fields() const { return fields_; }
  const SCClassicCodeStats& Stats() const { return stats_; }

 protected:
  SCShaderUnit& unit_;
  SCIsaFieldAccess fields_;
  SCClassicCodeStats stats_;

  // The open group.
  std::array<SCWord, grouped::kGroupSlots> slotWords_{};
  u32 slotMask_ = 0;
  bool fifthSlotShared_ = false;
  std::array<i32, grouped::kGroupSlots> prevSlotReg_{}, curSlotReg_{};
  std::array<i32, grouped::kGroupSlots> prevSlotChan_{}, curSlotChan_{};
  u32 literalCount_ = 0;
  std::array<GroupLiteral, grouped::kMaxGroupLiterals> literals_{};
  u32 constReadCount_ = 0;
  std::array<ConstantRead, 15> constReads_{};
  bool fetchPending_ = false;
  SCFetchWord pendingFetchWord_{};

  // The open clause.
  i32 lastAluWord_ = -1;
  i32 lastClauseInst_ = -1;
  u32 fetchWordBase_ = 0;
  i32 prevClauseLastGroup_ = -1;
  bool noPixelStageFlag_ = false;
  bool constIndexFlag_ = false;
  bool anyBlockFlag_ = false;
  bool dropLeadingFiller_ = false;
  bool clauseLoadsIndex_ = false, prevClauseLoadsIndex_ = false;
  bool clauseUsesKn_ = false, prevClauseUsesKn_ = false;
  bool clauseKills_ = false;            // The open ALU clause holds a kill: the program's end keeps it.
  std::optional<i32> threadRegisters_;  // The target's temporaries of a thread, asked once.
  ClauseWindows windows_{};
  std::bitset<grouped::kMaxAluClauseWords> openClauseWordSet_, lastClauseWordSet_;

  u32 symbolAreaSize_ = 0;
  // The scratch elements that the program's writes reach, and the first of the write guard's pair past them.
  u32 scratchSlotCount_ = 0;
  std::optional<u32> guardSlotBase_;
  u32 paramExportIndex_ = 0;
  std::optional<bool> miscVectorWritten_;  // whether the unit exports the point size or an index vector
  bool leadWordEmitted_ = false;
  SCClassicStageResult* stageResult_ = nullptr;
  SCArenaVector<u32> viewCounters_;

 private:
  // The words that a closing group puts in its clause: one for each slot that holds an instruction or a filler.
  struct GroupWords {
    std::array<SCWord, grouped::kGroupSlots> words{};
    u32 count = 0;
    u32 occupied = 0;  // Slots that hold an instruction or the shared channel's preset; the fillers do not count.
  };
  i32 SharedChannelToFill() const;
  GroupWords CollectGroupWords();
  void AppendGroupWords(const GroupWords& group);
  void AppendGroupLiterals();
  // Which channel's result the next group finds of a four-slot instruction that leaves one result.
  void NoteFourSlotResult(const SCInst& inst, i32 reg, i32 writtenChannel);
  void InitialiseInputRegisters();
  void RepairCrossClauseGroups(SCBlock& block);
  void EmitLeadWord();
  bool GroupBreaksClause(const std::vector<SCInst*>& members);
  static void MarkClauseStart(const std::vector<SCInst*>& members);
  static u32 ExtraFetchSlots(const SCInst& inst);
  void UpdatePredicatedRun(const std::vector<SCInst*>& members, const SCBlock& block, std::optional<u32>& pushWord);
  static bool MustRunPredicated(const SCInst& inst);
  void EmitPredicateRestoreGroup(const std::vector<SCInst*>& members);
  // The two registers below the reserved ones that hold values only within a clause: 0 the highest, 1 the next.
  u32 ClauseTemporary(u32 which) const;
  bool IsClauseTemporary(i32 reg) const;
  // The register that an ALU word names for an allocated register: those past the thread's temporaries count down
  // from the top of the file, so the first of them (the scheduler's first clause temporary) is the highest register.
  i32 AluRegisterOf(const SCInst& def);
  i32 FetchSourceRegisterOf(const SCInst& def);
  bool RelativeReadsMarkTheClause() const;
  const SCInst* FollowCopies(const SCInst* def, u32& channel) const;
  // A fetch word with only its filler, left pending; the clause closes first when the word would not fit.
  void StartFetchWord();
  // The pending fetch word goes into the open fetch clause.
  void CommitFetchWord();
  void SetTextureResource(const SCInst& inst);
  void SetCoordinateTypes(const SCInst& inst, bool allUnnormalised);
  void BuildAuxiliaryFetch(const SCInst& inst, u32 operand, std::optional<u32> code, bool wholeQuad);
  EncodedSource EncodeSpecialSource(const SCInst& def, u32 channel);
  // Source `position` of the word from the instruction's operand, with its relative bit; the operand's index mode
  // lands in `indexMode`.
  void SetAluSource(SCWord& word, u32 position, const SCInst& inst, u32 operand, u32 component,
                    std::optional<grouped::AluIndexMode>& indexMode);
  // The same with the absolute bit; operand 0 reads the inline zero.
  void SetPairSource(SCWord& word, u32 position, const SCInst& inst, u32 operand, u32 component,
                     std::optional<grouped::AluIndexMode>& indexMode);
  void SetAluWordSources(SCWord& word, const SCInst& inst, bool threeSource, u32 component,
                         std::optional<grouped::AluIndexMode>& indexMode);
  void MirrorIndexLoad();
  // Two, or three for a three-source word.
  u32 SourceCount(SCWord word) const;
  // Four moves in one group and a plain ALU clause: channel (k + by) mod 4 of the register into channel k.
  void RotateRegister(u32 reg, u32 by, SCWordVector& alu);
  void CloseAluClause();
  bool TryMergeAluClause();
  // The extended control word just before control word `index`, where there is one.
  const SCWord* ExtendedWordBefore(u32 index) const;
  void RelocateOpenClauseSelects(const std::array<i32, grouped::kConstantWindowCount>& relocation);
  void InsertExtendedWord(u32 previousIndex, SCWord previous);
  // Drops the filler group that leads the open clause.
  void DropLeadingFiller();
  void WriteMergedControlWord(SCWord& word, SCWord* extendedWord, const ClauseWindows& windows, u32 wordCount);
  void CloseFetchClause();
  void ClosePlainAluClause();
  void RecordConstantRead(u32 selector, u32 channel, std::optional<u32> value, bool inFile);
  std::optional<EncodedSource> EncodeLiteral(const SCInst& inst, const SCInst& def, u32 channel);
  u32 TakeLiteralSlot(u32 value, bool relocatable);
  u32 WindowSelector(u32 bank, u32 constant);
  void NoteWindowConflict();
  void NoteRegister(i32 reg);
  u32 CodeOf(IrOp op, grouped::CodeUnit unit) const;
  // Where a memory symbol starts in the unit's scratch area.
  u32 MemoryBase(RegType type, i32 symbol) const;
  // An array base or size of a memory word; one that its field would cut to another place refuses the compile.
  void SetExtent(SCWord& word, WordField field, u32 value);
  void SetExtent(SCFetchWord& word, WordField field, u32 value);
};

}  // namespace qor::sc
