// The hardware target of the earlier generations, 1 to 6: what their chips can do, read mostly from the client's
// state block, and the stage state that a compile gathers for the hardware shader descriptor.
#pragma once

#include <array>
#include <bitset>
#include <span>

#include "common/grouped/ring_layout.h"
#include "compiler/api/classic_result.h"
#include "compiler/api/client_state.h"
#include "compiler/core/channels.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/ir/literal.h"
#include "compiler/ir/opcodes.h"
#include "compiler/ir/payloads.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/target_ops.h"
#include "compiler/middle/optimizer_passes.h"
#include "compiler/target/io_declaration.h"
#include "compiler/target/target.h"

namespace qor::sc {

class SCBlock;
class SCCodeGeneratorClassic;
class SCIfHeaderBlock;
class SCInst;
class SCShaderUnit;

// Generations 1 to 4 and 5 to 6 have one target each; they differ only in these answers.
struct ClassicGenerationTraits {
  bool hasClassicFeatureA;
  bool usesInstructionGroups;
  bool usesParamIndices;
  bool hasClassicFeatureC;
  bool hasClassicFeatureD;
  bool hasFeatureF;
  bool hasFeatureP;
  bool scalesAngles;  // Angles are turns, which the hardware wants in radians.
  // A read of memory is a fetch word in the clause of the constant fetches, and an instruction group of its own.
  bool widensMemoryLoad;
  u32 extraRegisterLimit;
  u32 scratchLimit;
  bool hasSharedStoreForm;
};

// The register budget of a thread, as the earlier allocator takes it.
struct SCThreadRegisterBudget {
  u32 temporaries;
  u32 first;
  u32 reservedA;
  u32 reservedB;
};

struct SCRegisterRange {
  i32 first;
  i32 last;
  u32 temporaries;
  u32 end;
};

// A declared input or output of a stage, as the stage's result tables take it.
struct SCClassicIoDeclaration {
  static constexpr u8 kUnselected = 8;

  il::Usage kind{};
  u32 id = 0;  // The semantic index; the client's table may rename an input.
  u32 reg = 0;
  u8 regByte = 0;  // The register as the result's entries name it.
  ChannelSet mask;
  std::array<u8, kNumChannels> selectors{};  // The channel that each position takes, or kUnselected.
  // Of a pixel input.
  bool flagNot = false;
  bool flagB = false;
  bool flagC = false;
  bool flagD = false;
  DefaultInput pattern = DefaultInput::Zeros;
  u32 extra = 0;
};

// What a declaration of the QORIL program asks for.
struct SCClassicDeclarationRequest {
  u32 index = 0;
  il::Usage kind{};
  u32 id = 0;
  bool notFlag = false;
  bool flagB = false;
  bool flagC = false;
  bool flagD = false;
  ChannelSet mask;
  u32 reg = 0;
  std::array<u8, kNumChannels> modes{};  // The default of each channel: 5 for zero, 6 for one.
};

// An export that the pixel-stage descriptor names.
struct SCClassicExport {
  bool used = false;
  u32 reg = 0;
};

// Whether output `key` may go to stream `value`.
using SCStreamAcceptance = bool (*)(u32 value, u32 key);
// Each ring write takes the stream of the emit that follows it, in its block or on every path from it (the first
// successor's where they disagree); one that no emit follows, or whose stream refuses it, is removed. Blocks that the
// entry does not reach are left alone.
void PropagateStreams(SCShaderUnit& unit, SCStreamAcceptance accepts);

// What one compile learns about its stage for the hardware shader descriptor.
struct SCClassicStageState {
  static constexpr u32 kMaxParams = 8;

  SCFixedTable<SCClassicIoDeclaration, 64> inputs{};
  SCFixedTable<SCClassicIoDeclaration, 48> outputs{};
  std::array<SCInst*, kMaxParams> paramInsts{};  // By parameter index.

  // The pixel stage's exports, by usage: A position or window position, B sample index, C face, D Ap, E primitive
  // coordinate or type.
  SCClassicExport exportA, exportB, exportC, exportD, exportE;
  bool exportAComp2 = false;  // Writes its z plainly.
  bool exportAMode = false;
  bool exportAltMode = false;
  u32 exportCComponent = 0;
  bool exitExportSeen = false;
  bool usage12Input = false;  // An exit export of the render-target index.
  bool usage13Input = false;  // Of the viewport index.

  i32 maxExportRegister = -1;
  i32 maxOutputIndex = -1;
  i32 exportRegister4 = -1;
  i32 spareIndex = -1;
  bool exitExportMode = false;
  bool forceLastExport = false;

  // What the code generator counts, for the descriptor.
  std::array<i32, 3> regCountsA{};  // The registers of each register class that the program uses.
  std::array<i32, 3> regCountsB{};  // The same of the geometry stage's second program.
  u32 outputMaskLow = 0;
  u32 outputMaskHigh = 0;
  u32 codegenCounter = 0;
  u32 exportCount = 0;
  u32 nextParamSlot = 0;
  u32 granuleCount = 0;  // Rounded up by the parameter granule.
  u32 gsWordA = 0;
  u32 gsFeatureBits = 0;
  u64 stageFlagA = 0;
  std::array<u32, kClassicStageWords> stageWords{};

  // Summaries of the pixel inputs, made while they are copied into the result.
  bool inputFlagA = false;
  bool inputFlagB = false;
  bool inputFlagC = false;
  u32 numFlaggedInputs = 0;
  u32 inputControl = 0;

  u32 gsWordB = 0;  // A queue of bits, taken from bit 0.
  // Of the code generator's image: the control-flow bytes of the main and the copy program, and the entries of the
  // control-flow stack that the program needs.
  std::array<u32, 2> cfBytes{};
  u32 cfStackRequirement = 0;
  bool usesStageFeature = false;
  u32 pendingWord = 0;
  u64 compileWord = 0;
  bool readsVertexId = false;
};

// What the earlier generations add to the shared per-opcode flags, in bits that those leave free.
enum class ClassicOpFlag : u32 {
  // On the fused multiply-add's row: a paired dot product that carries extra state keeps its products together. No
  // row of these generations has it.
  Flag800 = 0x800,
  SourcesFromOneRegister = 0x20000,  // The hardware reads all channels of each source from one register.
};
QOR_FLAGS(ClassicOpFlag)

// The target's own row of an opcode: the shared table's flags with the earlier generations' own, the selection
// class, and the hardware code that the one table of codes gives (kNoHardwareCode for none).
struct SCClassicOpcodeEntry {
  static constexpr u16 kNoHardwareCode = 0xFFFF;

  Flags<TargetOpFlag> flags;
  Flags<ClassicOpFlag> classicFlags;
  SelectionClass selectionClass = SelectionClass::Plain;
  u16 hardwareCode = kNoHardwareCode;
};

// The granules that the hardware counts its parameters and exports in, by wave size.
struct SCWaveGranules {
  u32 param = 0;
  std::array<u32, 5> derived{};
  u64 word = 2;
};

class SCTargetClassic final : public SCTargetBase {
 public:
  static constexpr u32 kFeatureFlags = 3;
  static constexpr u32 kMaxBoolConstants = 32;
  static constexpr u32 kMaxIntConstants = 32;
  static constexpr u32 kMaxFloatConstants = 256;
  static constexpr u32 kNumRegisterClasses = 160;
  static constexpr u32 kClassVectorCount = 12;
  static constexpr u32 kIndexLimit = 16;
  static constexpr u32 kMaxStreams = 7;
  static constexpr u32 kRegistersPerThread = 128;
  static constexpr u32 kReservedRegistersB = 2;
  // No register is withheld between the temporaries and the client's reserved registers.
  static constexpr u32 kReservedRegistersC = 0;
  static constexpr u32 kFixedValueC = 1;
  static constexpr u32 kFixedValueG = 2;
  static constexpr u32 kFixedValueH = 1;
  static constexpr u32 kSlotMaskBits = 32;
  // A register of a geometry input lies four dwords past the one before it in its vertex.
  static constexpr u32 kVertexOffsetShift = 2;
  // Chosen here, as no description of these chips gives it: the interpolated inputs fill the registers from the first.
  static constexpr i32 kFirstPixelInputRegister = 0;
  static constexpr u32 kFeatureBit2 = 0x4;  // Of featureFlags: with kFeatureBit3 clear, outputs take Op190.
  static constexpr u32 kFeatureBit3 = 0x8;  // And the output operation in the trans slot takes slot x as well.
  // Spill code reloads only the channel that a read wants, and an array load may take its address from a literal.
  static constexpr u32 kFeatureBit4 = 0x10;
  static constexpr u32 kComputeLocalFlag = 65536;  // Of the unit's compute state: sets the descriptor's second flag.
  // The compute descriptor's setups of the thread identities in register 0 (ThreadIdMode).
  static constexpr u32 kFastComputeSetup = 0;  // The padded flat form.
  static constexpr u32 kSlowComputeSetup = 1;  // The plain flat form.
  static constexpr u32 kAccessWindows = 2;
  // Of the sample-information buffer: the element past those of the resources that holds the rasterizer's pattern.
  static constexpr u32 kRasterizerSampleVector = 128;

  explicit SCTargetClassic(SCCompiler& compiler);
  SCTargetClassic(const SCTargetClassic&) = delete;
  SCTargetClassic& operator=(const SCTargetClassic&) = delete;

  void ResetForCompile() override;

  // The scheduler's questions about groups and clauses go to the models.
  SCTargetModel& Model() { return model_; }
  const SCTargetModel& Model() const { return model_; }
  // What limits the groups and clauses that the scheduler forms.
  SCClauseModel& GroupLimiter() { return groupLimiter_; }
  const SCGroupSettings& GroupSettings() const { return groupSettings_; }
  // The scheduler's, once the size of a thread group is known.
  void SetGroupRegisterBudget(u32 registers) { groupSettings_.registerBudget = registers; }

  // ---- Groups
  bool PairsConstantReads() const { return IsFamily6(); }
  // Generations 1 to 4 let a group-exclusive operation share a group with another.
  bool IndexKindsShareGroup() const { return Family() <= 4; }
  // The boundaries that a group must end at, before or after an instruction. These chips have none.
  static constexpr bool EndsGroupBefore(const SCInst&, u64 /*hint*/) { return false; }
  static constexpr bool EndsGroupAfter(const SCInst&) { return false; }
  // A chip with forwarding chains places the scheduler's nodes through the forwarding path. None of these chips has
  // them; a model of one that has may switch them on.
  bool HasForwardingChains() const { return forwardingChains_; }
  void SetForwardingChains(bool on) { forwardingChains_ = on; }
  bool HasStreamOutput() const override { return HasStateFlag28(); }
  bool HasStreamOutputs() const { return HasStreamOutput(); }
  // The geometry output streams: these chips report one, whose records are the output records, and none of it
  // active, so that the copy program of a program that writes streams gets no stream code. A model of a chip with
  // an active stream may switch it on.
  static constexpr u32 GetStreamCount() { return 1; }
  bool IsStreamActive(u32 stream) const { return stream < GetStreamCount() && streamsActive_; }
  void SetStreamsActive(bool on) { streamsActive_ = on; }
  // The stream-output declarations are the client's rows: the output register as the key, then the dword offset, the
  // buffer, the component mask (bit 0 for x) and the stream.
  u32 GetStreamOutCount() const { return std::min(GetNumStateRows(), kMaxClientStateRows); }
  u32 GetStreamOutRegister(u32 i) const { return RowWord(i, 0); }
  u32 GetStreamOutOffset(u32 i) const { return RowWord(i, 1); }
  u32 GetStreamOutBuffer(u32 i) const { return RowWord(i, 2); }
  u32 GetStreamOutMask(u32 i) const { return RowWord(i, 3); }
  u32 GetStreamOutStream(u32 i) const { return RowWord(i, 4); }
  // The outputs that the client's rows name.
  bool IsNamedOutput(u32 id) const { return HasStateRowKey(id); }
  // The output of this id is streamed out to memory as well, from the channels where its write reads it.
  bool IsStreamedOutput(u32 id) const { return HasStreamOutputs() && IsNamedOutput(id); }
  // The constant-cache windows that an ALU clause may lock.
  static constexpr u32 GetAccessWindowCount() { return kAccessWindows; }
  const ClassicGenerationTraits& Traits() const { return traits_; }

  // ---- The chip
  u32 Family() const { return compiler_.Generation(); }
  bool IsNotOldestFamily() const { return Family() >= 5 || (Family() != 1 && Family() != 2); }
  bool IsNotFamily4() const { return Family() <= 4 && Family() != 4; }
  bool IsFamily6() const { return Family() == 6; }
  bool HasClassicFeatureA() const { return traits_.hasClassicFeatureA; }
  static constexpr bool HasClassicFeatureB() { return false; }
  bool HasClassicFeatureC() const { return traits_.hasClassicFeatureC; }
  bool HasClassicFeatureD() const { return traits_.hasClassicFeatureD; }
  static constexpr bool HasClassicFeatureE() { return true; }
  static constexpr bool HasClassicFeatureF() { return false; }
  bool HasFeatureF() const { return traits_.hasFeatureF; }
  static constexpr bool HasFeatureG() { return false; }
  static constexpr bool HasFeatureL() { return true; }
  bool HasFeatureP() const { return traits_.hasFeatureP; }
  bool WidensMemoryLoad() const override { return traits_.widensMemoryLoad; }
  bool TakesStructuredAddress() const override { return false; }
  bool AddsResourceBaseOffset() const override { return false; }
  u32 GetResourceBaseOffsetBuffer() const override { return 0; }
  bool UsesInstructionGroups() const { return traits_.usesInstructionGroups; }
  bool UsesParamIndices() const { return traits_.usesParamIndices; }
  u32 GetExtraRegisterLimit() const override { return traits_.extraRegisterLimit; }
  u32 GetScratchLimit() const { return traits_.scratchLimit; }
  bool HasSharedStoreForm() const override { return traits_.hasSharedStoreForm; }
  bool ScalesAngles() const { return traits_.scalesAngles; }
  // Radians, unless the compiler scales the turns of the program to them.
  AngleUnit GetAngleUnit() const override { return ScalesAngles() ? AngleUnit::Turns : AngleUnit::Radians; }
  // These chips have no ring between the hull and domain stages to copy patches to.
  std::optional<RegType> GetHsCopyRegisterType() const override { return std::nullopt; }
  float ScaleAngle(float turns) const;
  static constexpr bool AllowsMiddleFolding() { return false; }
  static constexpr bool AllowsWideTranslation() { return false; }
  static constexpr u32 GetPrologueLiteralMask() { return 0; }
  // Whether output `key` has a place in stream `value`: on these chips no output has.
  static constexpr bool IsStateCompatible(u32 /*value*/, u32 /*key*/) { return false; }

  // ---- The client's state block
  // Every descriptor lies in the driver's tables.
  bool UsesDescriptorOperands() const override { return false; }
  u32 GetSampleInfoConstBuffer() const override { return Word(SCClientStateWord::SampleInfoConstBuffer); }
  u32 GetSampleInfoVector() const override { return kRasterizerSampleVector; }
  u32 GetSamplePositionConstBuffer() const override { return Word(SCClientStateWord::SamplePositionConstBuffer); }
  u32 GetClampConstBuffer() const override { return Word(SCClientStateWord::ClampConstBuffer); }
  bool ExportsMayReorderTheirSource() const { return Word(SCClientStateWord::Word22) != 0; }
  u32 GetAddressLimitConstBuffer() const override { return Word(SCClientStateWord::AddressLimitConstBuffer); }
  u32 GetInputRegisterE() const { return Word(SCClientStateWord::Word2696); }
  u32 GetInputRegisterF() const { return Word(SCClientStateWord::Word2697); }
  u32 GetInputRegisterG() const { return Word(SCClientStateWord::Word2698); }
  u32 GetWaveSize() const override { return Word(SCClientStateWord::WaveSize); }
  u32 GetReservedRegistersA() const { return Word(SCClientStateWord::ReservedRegisters); }
  // The registers of a SIMD lane, which the waves that run at once share.
  u32 GetRegisterPool() const { return Word(SCClientStateWord::RegisterPool); }
  static constexpr u32 GetReservedRegistersB() { return kReservedRegistersB; }
  // Fetch clauses hold at most this many instructions.
  static constexpr u32 GetFetchClauseLength() { return 8; }
  // What a ring's stride in outputs is multiplied by to give its size in dwords.
  static constexpr u32 GetRingScale() { return grouped::kRingLayout.scaleValue + 1; }
  static constexpr u32 GetReservedRegistersC() { return kReservedRegistersC; }
  bool HasStateFlag28() const { return Word(SCClientStateWord::Word28) != 0; }
  u32 GetStateWord2595() const { return Word(SCClientStateWord::Word2595); }
  bool HasStateFlag2596() const { return Word(SCClientStateWord::Word2596) != 0; }
  bool HasStateFlag2594() const { return Word(SCClientStateWord::Word2594) != 0; }
  u32 GetStateWord23() const { return Word(SCClientStateWord::HardwareStage); }
  u32 GetStateWord2602() const { return Word(SCClientStateWord::Word2602); }
  u32 GetStateWord2605() const { return Word(SCClientStateWord::Word2605); }
  // The units of the hardware control-flow stack.
  u32 GetHardwareStackSize() const;
  // How a vertex program runs: 1 feeds the geometry stage, 3 keeps a trailing ALU clause.
  u32 GetVertexProgramRole() const { return Word(SCClientStateWord::VertexStateMode); }
  u32 GetRevisionFlags() const { return Word(SCClientStateWord::RevisionFlags); }
  // Only the first four are asked for.
  u32 GetStateArrayWord(u32 k) const { return State()[u32(SCClientStateWord::StateArray) + k]; }

  // Rows past the count read as 0.
  u32 GetNumStateRows() const;
  u32 GetStateRowKey(u32 k) const { return RowWord(k, 0); }
  u32 GetStateRowValue(u32 k, u32 value) const { return RowWord(k, 1 + value); }
  bool HasStateRowKey(u32 key) const;

  // Colour exports are acknowledged, so each counts towards the export limit.
  bool HasWriteAckOption() const { return compiler_.Generation() >= 5; }
  bool IsVertexStateModeA() const { return StageModeIs(SCStage::Vertex, SCClientStateWord::VertexStateMode, 1); }
  bool IsVertexStateModeB() const { return StageModeIs(SCStage::Vertex, SCClientStateWord::VertexStateMode, 2); }
  static constexpr bool IsVertexStateModeC() { return false; }
  static constexpr bool IsDomainStateModeA() { return false; }
  bool IsDomainStateModeB() const { return StageModeIs(SCStage::Domain, SCClientStateWord::DomainStateMode, 2); }
  bool IsPixelStateModeA() const { return StageModeIs(SCStage::Pixel, SCClientStateWord::PixelStateMode, 1); }
  bool RunsAsHardwareVertexStage() const override;
  bool RunsAsExportStage() const override { return IsVertexStateModeA() || IsDomainStateModeA(); }
  // No mode of these chips runs a vertex program before a hull program.
  bool RunsAsLocalStage() const override { return IsVertexStateModeC(); }
  // Parameters leave through the export hardware and reach the pixel program interpolated.
  bool ParamsThroughMemory() const override { return false; }
  // Each vertex of a geometry program's primitive has an offset register channel of its own.
  bool PacksVertexOffsets() const override { return false; }
  u32 GetVertexOffsetShift() const override { return kVertexOffsetShift; }

  // ---- Stage and register answers
  // Parameters that fit beside the register file of a wave.
  i32 GetParamLimit() const;
  u32 GetNumOutputs() const { return u32(state.maxOutputIndex + 1); }
  // The size of a block in issue slots: a memory access takes one, ALU work one for each channel it writes, four
  // channels to a slot.
  static u32 CountWideDefinitions(const SCBlock& block);
  static constexpr u32 GetMaxStreams() { return kMaxStreams; }
  static constexpr u32 GetIndexLimitA() { return kIndexLimit; }
  IrOp GetOutputDefOpcode() const override;
  // A gather's result swizzle: one of three rotations of its texels, chosen from the fetch word by a table that these
  // generations do not give, so that every gather fails the compile here.
  Swizzle GetTextureSwizzle(std::span<const u32> fetchWord, bool olderRule) const;
  u32 GetLdsLimitDwords() const override;
  u32 GetFloatConstBuffer() const override;
  // The ALUs read them from the constant file.
  bool KeepsFloatConstRegisters() const override { return true; }
  bool UsesLoopCounterIndex() const override { return true; }
  void NoteFloatConstRead() override {
    compiler_.Fail(SCError::Internal, "the earlier generations keep their float constants in registers");
  }
  u32 GetGroupCountConstBuffer() const override;
  InputLocation LocateSystemValue(RegType type, i32 number) override;
  InputLocation LocateVertexId() override;
  IrOp GetOutputOpcode() const;
  // The temporaries of a thread, at least one: the compile fails when none is left.
  u32 GetMaxTempRegisters() const override;
  u32 GetRegisterFileLimit() const override {
    return GetReservedRegistersB() + GetReservedRegistersC() + GetReservedRegistersA() + kRegistersPerThread;
  }
  // The registers that allocation hands out: the temporaries and every reserved register.
  u32 GetRegisterFileSize() const {
    return GetReservedRegistersB() + GetReservedRegistersC() + GetReservedRegistersA() + GetMaxTempRegisters();
  }
  SCThreadRegisterBudget GetRegisterBudgetRecord() const;
  SCRegisterRange GetRegisterRangeRecord() const;
  u32 GetRegistersPerTwelve() const { return GetMaxTempRegisters() / 12; }
  // The register of a QORIL literal register: the compiler's own literals take the next free constant register (-1,
  // or a failed compile without `mayFail`, when none is left); the program's float literals keep theirs.
  i32 SelectLiteralVariant(RegType type, u32 mode, i32 reg, bool mayFail);

  // Takes the next bit of the queue; true when it was clear.
  bool PopQueueBit();
  void MarkSlotUsed(u32 k) override { slotUseMask_ |= k < kSlotMaskBits ? 1u << k : 0; }
  u32 SlotUseMask() const { return slotUseMask_; }
  void ClearCompileWord() { state.compileWord = 0; }
  void ClearPendingWord() { state.pendingWord = 0; }
  bool GetStageFeatureFlag() const { return state.usesStageFeature; }

  // ---- Declarations. A full table fails the compile.

  void AddIoDeclaration(const SCClassicDeclarationRequest& request);
  // A pixel shader's go among the inputs.
  void AddOutputDeclaration(const SCClassicDeclarationRequest& request);
  void AddInputDeclaration(const SCClassicDeclarationRequest& request);
  // Of the code generator: the channels whose byte is 1 are unused.
  void AddInputDeclarationSimple(u32 extra, u32 id, u32 reg, std::array<u8, kNumChannels> channelBytes);
  // The compiler's own literal registers, shared with SelectLiteralVariant.
  std::optional<i32> TryAllocateConstRegister() override { return constRegisters_.TryTake(); }
  i32 AllocateConstRegister() override { return constRegisters_.Take(compiler_); }
  // For a float, integer or boolean literal of the compiler's own: the lowest slot past those handed out that the
  // client leaves free for its type (SCCompileInput::freeLiteralSlots). When none is left: -1, and without `mayFail`
  // the compile fails, reporting `detail`. Another register type gets `detail` back.
  i32 AllocateInternalSlot(RegType type, u32 detail, bool mayFail);
  u32 SetParamInst(SCInst* inst) override;
  std::span<SCInst* const> ColorWrites() const override { return state.paramInsts; }
  // Numbers the parameters densely, on the chips that index them.
  void AssignParamIndices();
  // Marks where the fetch groups of the chips that issue fetches in groups start and end.
  void FormGroups(SCShaderUnit& unit);
  void RecordExportSemantics(const SCInst& inst);
  void ScanExitExports(SCShaderUnit& unit) override;
  void CompletePositionOutput() override;
  // The earlier generations declare no stream sections: an output outside them is a declaration of the stage.
  void DeclareGeometryOutput(i32 section, il::Usage semantic, u32 reg, ChannelSet channels, bool isHalf) override;
  std::optional<u32> FindDeclaredOutputChannel(il::Usage semantic, u32 stream, u32 reg,
                                               ChannelSet written) const override;
  // The hardware interpolates every pixel input into its register before the program starts, so an input is read
  // where it is declared.
  SCIlSymbol* MapDeclaration(SCInst* declaration) override;
  i32 GetFirstPixelInputRegister() const override { return kFirstPixelInputRegister; }
  void InterpolateInputs() override;
  void AssignDeclarationRegisters() override;
  // The declarations of an interpolated input for the stage result, one for each semantic in its register.
  void RecordPixelInput(const SCInst* input);

  // ---- The whole unit

  // Fails the compile for a register type that the chip does not have.
  void CheckOpcodeSupported(RegType type) const override;
  // Fails the compile, under the option that takes the window position from the oldest chips, for the instructions
  // of doubles that their table refuses.
  void CheckIlOpcodeSupported(il::Opcode opcode) const override;
  u32 GetFirstEntryInputRegister() const override { return kFixedValueC; }
  // Gives the entry's register inputs the free registers from the first on, in order.
  std::optional<u32> AssignEntryCopyRegisters(SCShaderUnit& unit) const override;
  void ReleaseEntryDeclarations(SCShaderUnit& unit) const;
  // Runs both arms of the diamonds that MayFlattenDiamond accepts, where the compiler's flatten mode asks for it.
  static void RunFlattenPass(SCShaderUnit& unit);
  static bool MayFlattenDiamond(const SCIfHeaderBlock& header);
  void RunPhaseHook() override;
  // Primitive ids that the client's state asks to pass on.
  void AddPrimitiveIdParams(SCShaderUnit& unit) const;
  // Render-target index, viewport index and point size leave in z, w and x of one export.
  static void PackVertexOutputs(SCShaderUnit& unit);
  // Counts what each stream has emitted, and places each ring write by the count.
  void LowerStreamEmits(SCShaderUnit& unit) const;
  // Gives the ring writes of a unit with streams the stream of the emit after them, as far as the chip takes it.
  void PropagateState(SCShaderUnit& unit) const;

  // ---- Pixel inputs, before selection
  // Gives the system values' declarations the hardware's input codes, and has the program read a temporary made from
  // those that the hardware delivers in another form.
  void FixSpecialInputs(SCShaderUnit& unit) const;
  // The window position, moved, flipped and centred as its declaration asks.
  static void FixWindowPosition(SCShaderUnit& unit);
  struct InputDeclMatch {
    SCInst* declaration = nullptr;
    ChannelSet found;  // Its channels that carry the code.
  };
  // The first input declaration of the entry block that carries `code` in a declared channel.
  static InputDeclMatch FindDeclByInputCode(ChannelUsage code, const SCShaderUnit& unit);
  // The `moved` channels of the declaration's register come from `split` through `placement`: readers of only those
  // read `split`, and readers of others too read a temporary made from both.
  static void SplitDeclUses(SCInst* declaration, SCIlSymbol* split, ChannelSet moved, Swizzle placement);

  // ---- The optimiser's rewrites
  // Of one instruction, which the post-order pass reaches after its sources.
  static void SimplifyInst(SCInst* inst, SCShaderUnit& unit);
  // A float mask compare whose mask is only turned into 1 and then into a float becomes the compare that gives 1.0.
  static bool FoldCompareSelect(SCInst* compare, SCShaderUnit& unit);
  // A branch condition that reads the negation of a compare reads the compare inverted. True when it did; otherwise
  // whether the condition reads a compare's result.
  static bool FoldInvertedCondition(SCInst* inst, SCShaderUnit& unit);
  // With the operands exchanged.
  static void InvertCompareOpcode(SCInst* compare);
  // Of source k of `user`, which `def` defines, as copy propagation reaches it. True when anything changed.
  static bool SimplifySource(SCInst* user, u32 k, SCInst* def, SCShaderUnit& unit);
  // A kill's channels that test one value become one, and what feeds the kill, two definitions deep, is simplified
  // again, each definition after those it reads.
  static void SimplifyTypedDeclTree(SCInst* kill, SCShaderUnit& unit);
  // A constant-buffer read at a fixed address becomes a read of the constant cache. The declaration that now heads
  // the read, or with `fold`, what `user` reads after the declaration was split off for it.
  static SCInst* MakeConstantAddressDecl(SCInst* user, SCInst* load, SCShaderUnit& unit, bool fold);
  // The buffer that a descriptor fetch chose, where its index is a known literal; none where the program chooses it
  // at run time.
  static std::optional<u32> KnownChosenBuffer(const SCInst* selector);
  // The constant buffers that a window may show, as its bank field numbers them.
  static constexpr u32 kWindowBanks = 16;
  // The pairs of constant buffers that one clause reads through its first two windows over overlapping constants,
  // kept in both directions.
  void NoteWindowConflict(u32 first, u32 second);
  bool HasWindowConflict(u32 first, u32 second) const;
  // An if whose then-arm is empty takes its else-arm as the then-arm, where the condition has an inverse.
  static void NormalizeEmptyThenArms(SCShaderUnit& unit);
  // On the chips with a fetch word for each data-share access: the writes of one location that only the next one
  // keeps become that one, equal reads in a block become the earlier one, and reads are marked whose address is
  // uniform or strides oddly by lane.
  void SinkCopies(SCShaderUnit& unit) const;
  // The instruction that computes `component` of `inst`'s value, through moves and the channels that partial writes
  // keep; `component` becomes the channel of that instruction. Null where the walk loses the channel.
  static SCInst* FollowComponentDef(SCInst* inst, u32& component);
  // Whether that channel is the same in every lane: built of literals and constant loads by plain integer operations.
  static bool IsComponentUniformSource(SCShaderUnit& unit, SCInst* inst, u32 component);

  // ---- Registers and clauses, once selection's groups stand
  // The target's copy of the per-opcode table, made when the target is.
  void InstallOpcodeFlagTable();
  // Generations 2 to 4 shift one value, the same in every channel.
  void ApplyStageDefaults();
  const SCClassicOpcodeEntry& OpcodeEntry(IrOp op) const { return opcodeTable_[ToUnderlying(op)]; }
  bool OpcodeHasFlags(IrOp op, ClassicOpFlag flag) const { return OpcodeEntry(op).classicFlags.Has(flag); }
  static constexpr u32 GetOpcodeTableSize() { return kNumIrOps; }
  // Whether the live members of the group that starts at `first` can issue together.
  bool IsGroupLegal(SCInst* first);
  bool ReloadsPerChannel() const { return (featureFlags & kFeatureBit4) != 0; }
  // Gives every value a hardware register: merges writes, then builds, merges and colours the interference graph until
  // it colours, spilling between tries; fails with OutOfRegisters when it cannot.
  void GenerateCodeClassic(SCShaderUnit& unit);
  // Once registers are known: a move whose every written channel already lies in that place of the register it
  // writes, and whose previous value, where it keeps one, lies in that register too. The code generator leaves it out.
  static bool IsRedundantMove(const SCInst& move);

  // ---- The hardware shader descriptor, once the code is made.
  void FillStageDescriptor(SCClassicStageResult& result);
  // The memory of a stage's machine code, from the client.
  void* AllocateStageCodeBuffer(SCClassicStageResult& result, u32 size, bool mainProgram) const;
  // The code generator of the unit, on the pass arena.
  SCCodeGeneratorClassic& CreateCodeGenerator(SCShaderUnit& unit) const;

  // ---- Swizzles
  static Swizzle GetDefaultSwizzleForKind(u32 kind);
  // Notes that the stage feature is used.
  Swizzle GetComponentSwizzleA();
  static constexpr Swizzle GetComponentSwizzleB() { return kWWWW; }
  static Swizzle GetOutputSwizzle(bool identity) { return identity ? Swizzle{} : Swizzle{kY, kZ, kX, kW}; }

  // ---- What instructions may do
  // IrOp::None for a kind that has none.
  static CompareOpcode SelectKindOpcode(u32 kind, bool alternate);
  static bool IsOpcodeFlag8(const SCInst& inst);
  static u8 GetByteByMode(u32 mode, std::span<const u8, 4> bytes);
  bool SupportsOutputScale(i32 scale, IrOp op) const override;
  bool IsResultClampLegal(IrOp op) const override;
  bool CanUseMul24Address() const override { return false; }
  bool HasMul24() const override { return false; }
  // The literals that need no constant register.
  static std::optional<FloatLiteralClass> IsFloatLiteralEncodable(ConstantVector& values, ChannelSet positions) {
    return SCTarget::ClassifyFloatLiteral(values, positions);
  }
  static bool IsSwizzleLegal(const SCInst* inst, u32 k, Swizzle swizzle) {
    return SCTarget::IsSrcSwizzleLegal(inst, k, swizzle);
  }
  static bool IsOperandKindAllowed(const SCInst* inst, u32 k, const SCInst* def, bool abs, bool neg);
  bool IsOperandFoldable(const SCInst* inst) const;
  // Null for a swizzle that reads nothing.
  static SCInst* FindLiteralForSwizzle(SCShaderUnit& unit, const ConstantVector& values, Swizzle swizzle);
  static bool IsNotSpecialOperand(u32 kind) { return (kind < 19 || kind > 21) && kind != 4; }

  // The nine numbers that tune the stage descriptor's wave limits.
  struct TuningParameters {
    u32 a;
    float b;
    u32 c;
    u32 d;
    float e;
    float f;
    u32 g;
    u32 h;
    float i;
  };
  static constexpr TuningParameters GetTuningParameters() { return {5, 0.8f, 2, 8, 0.2f, 0.75f, 4, 6, 2.0f}; }

  SCClassicStageState state;
  SCWaveGranules granules;
  u32 featureFlags;  // kFeatureFlags and the bits of the generation.

 private:
  void MarkMemoryAccesses(SCShaderUnit& unit);
  void PrepareDescriptor(SCClassicStageResult& result, SCShaderUnit& unit);
  float EstimateLatency(const SCClassicResultCommon& common) const;
  u32 ExportControlWord() const;
  u32 ExitExportBits() const;
  void CopyStateRows(SCClassicStateRows& rows) const;
  void FillVertexDescriptor(SCClassicVertexResult& vertex, const SCShaderUnit& unit, u8 gprCount, u8 granules);
  void FillPixelDescriptor(SCClassicPixelResult& pixel, const SCShaderUnit& unit, u8 gprCount, u8 granules);
  void FillParamMasks(SCClassicPixelResult& pixel, u32 count) const;
  void FillGeometryDescriptor(SCClassicGeometryResult& geometry, const SCShaderUnit& unit, u8 gprCount, u8 granules);
  void FillComputeDescriptor(SCClassicComputeResult& compute, const SCShaderUnit& unit, u8 gprCount, u8 granules);
  void RemapInputs(std::span<const SCClassicVertexInputEntry> clientEntries);
  void CopyDeclarationsToResult(SCClassicStageResult& result);
  void CopyPixelInputs(SCClassicPixelResult& pixel);

  std::span<const u32> State() const { return compiler_.Input().clientState; }
  u32 Word(SCClientStateWord word) const { return ReadClientState(State(), word); }
  u32 RowWord(u32 k, u32 word) const;
  void FillGroupSettings();
  bool StageModeIs(SCStage stage, SCClientStateWord word, u32 mode) const {
    return compiler_.Stage() == stage && Word(word) == mode;
  }

  SCCompiler& compiler_;
  const ClassicGenerationTraits& traits_;
  bool forwardingChains_ = false;
  bool streamsActive_ = false;
  SCGroupSettings groupSettings_;
  SCTargetModel model_;
  SCClauseModel groupLimiter_{i32(GetFetchClauseLength())};
  SCConstRegisterCursor constRegisters_;
  // By literal type, from the compile input: the free slots, and the first to try (-1 once none is left).
  struct FreeSlots {
    SCRegisterMask<256> free;
    i32 next;
  };
  std::array<FreeSlots, 3> freeLiteralSlots_{};
  u32 slotUseMask_ = 0;
  std::span<SCClassicOpcodeEntry> opcodeTable_;
  std::array<std::bitset<kWindowBanks>, kWindowBanks> windowConflicts_{};
};

// What the earlier generations add to the optimiser's run.
class SCClassicOptimizerHooks final : public SCOptimizerHooks {
 public:
  void AfterComputeNumbering(SCShaderUnit& unit) override;
  void AfterOptimization(SCShaderUnit& unit) override;
  void BeforePixelIfConversion(SCCompiler& compiler) override;
  bool SupportsIndexedResources() const override;
  void VisitInst(SCInst* inst, SCShaderUnit& unit) override;
  bool RewriteUse(SCInst* user, u32 k, SCInst* def, SCShaderUnit& unit) override;
};

}  // namespace qor::sc
