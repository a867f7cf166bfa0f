// Everything about the instruction set that depends on the chip generation.
#pragma once

#include <array>
#include <string>

#include "common/wave_timing.h"
#include "compiler/machine/ir/attributes.h"
#include "compiler/machine/ir/opcodes.h"

namespace qor::sc {

class SCCfg;
class SCCompiler;
class SCEncodeListener;
class SCEncodeVisitor;
class SCIsaEncoder;
class SCOperandLegalizeVisitor;
struct SCOperandLegalizeSwitches;

// What an opcode lookup answers when the hardware has no such instruction. Encoding it fails the compile.
inline constexpr u32 kNoHwOpcode = 0xFFFFFFFF;

// The codes of a source field. 0 and up are the SGPRs.
namespace src_code {
inline constexpr u32 kVcc = 106;
inline constexpr u32 kM0 = 124;
inline constexpr u32 kExec = 126;
inline constexpr u32 kZero = 128;  // The inline constants follow.
inline constexpr u32 kSdwa = 249;
inline constexpr u32 kDpp = 250;
inline constexpr u32 kScc = 253;
inline constexpr u32 kLiteral = 255;
inline constexpr u32 kFirstVgpr = 256;
inline constexpr u32 kSpecialSource = 0;  // What each of the special source kinds encodes as on these generations.
}  // namespace src_code

enum class SubDwordFeature : u8 { VgprSelects = 1, ScalarSources = 2, Dpp = 4, HighHalfSources = 16 };

// How a scalar memory instruction gives its offset, when not as a short immediate.
enum class SmemOffsetForm : u8 { Literal = 1, Form2 = 2, Register = 4 };

enum class WaitCounter : u8 { Vm = 0, Lgkm = 1, Exp = 2 };

// The wait states between an instruction and a later one that depends on it.
enum class Hazard : u8 {
  VmemVgpr,
  ExportVgpr,
  ValuSgprToLane,
  ValuVgprToDpp,
  ExecToDpp,
  HwRegister,
  ValuSgprToVmem,
  WideStoreData,
};

// The fields of the hardware register that tells a wave where it runs.
enum class HwIdField : u8 { Wave = 0, Simd, ComputeUnit, Array, Engine, ThreadGroup, AddressSpace, Queue, State };

// Which half of the mode register governs a float value.
enum class FloatModeClass : u8 { None = 0, Single = 1, Double = 2 };

// What one run of the scheduler must stay within, and the live register counts that it carries from each block to the
// next. Each run takes a new record, and the compiler keeps the latest.
struct SCRegisterBudget {
  SCRegisterBudget(SCCompiler& owner, u32 sgprs, u32 vgprs, bool byLiveness)
      : compiler(owner), sgprLimit(sgprs), vgprLimit(vgprs), scheduleByLiveness(byLiveness) {}

  SCCompiler& compiler;
  u32 recordWord = 1;  // The record's second word is always 1; nothing reads it.
  u32 sgprLimit, vgprLimit;
  i32 carriedSgpr = 0, carriedVgpr = 0, carriedMaxSgpr = 0, carriedMaxVgpr = 0;
  bool scheduleByLiveness;  // Each block starts from the registers live into it, and an occupancy is chosen first.
};

// What a late pass of the pipeline runs on. The generations give it nothing of their own: the compiler, and the flag
// that the pass is made with.
class SCLatePassContext {
 public:
  explicit SCLatePassContext(SCCompiler& owner, bool withFlag = false) : compiler(owner), flag(withFlag) {}
  virtual ~SCLatePassContext() = default;

  SCCompiler& compiler;
  bool flag;
};

// Generations 13 and 14 share one layout of the instruction words, 15 and 16 another.
class SCIsaGeneration {
 public:
  static constexpr u32 kMaxSgprs = 104;
  static constexpr u32 kMaxVgprs = 256;
  static constexpr u32 kSimdsPerComputeUnit = wave_timing::kSimdsPerComputeUnit;
  static constexpr u32 kMaxWavesPerSimd = wave_timing::kWaveSlotsPerSimd;
  static constexpr u32 kMaxThreadsPerGroup = 1024;
  static constexpr u32 kInputSgprLimit = 16;
  static constexpr u32 kFirstReturnVgpr = 1;
  static constexpr u32 kNopWord = 0x7E000000;
  static constexpr u32 kM0InitValue = 0xFFFFFFFF;  // Puts no limit on LDS addresses.

  // What v_interp_mov_f32 takes as source 1 to read the parameter of each vertex.
  static constexpr u32 kInterpVertexCodes[3] = {2, 0, 1};

  // Fails the compile for a number other than 13 to 16.
  SCIsaGeneration(SCCompiler& compiler, u32 number);

  SCCompiler& Compiler() const { return compiler_; }

  // The waves that one SIMD holds at most, which bounds the occupancy that fewer registers buy.
  u32 WaveSlotCount() const { return kMaxWavesPerSimd; }
  u32 Number() const { return number_; }
  bool IsSecondFamily() const { return number_ >= 15; }

  // --- The objects that write and legalise this generation's instructions ---

  // The encoder appends to the code that it is pointed at, and tells the listener of each word.
  SCIsaEncoder CreateEncoder(SCEncodeListener* listener = nullptr) const;
  SCEncodeVisitor CreateEncodeVisitor(SCCfg& cfg) const;
  SCOperandLegalizeVisitor CreateOperandLegalizeVisitor(SCCfg& cfg, SCOperandLegalizeSwitches switches) const;
  // The contexts of the exec-mask lowering, of the two exec clean-ups (the flag: the one after allocation) and of the
  // long-branch marking, in the attempt arena.
  SCLatePassContext& CreateLatePassA() const;
  SCLatePassContext& CreateLatePassB(bool flag) const;
  SCLatePassContext& CreateLatePassC() const;
  // A new record in the attempt arena, which the compiler keeps as the latest.
  SCRegisterBudget& CreateRegisterBudget() const;

  // --- Opcodes ---

  // The opcode may appear in the machine IR; lowering may still have to replace it.
  bool HasOpcode(MachineOp op) const { return InfoOf(op).generations >> Index() & 1; }
  // A rewrite pattern may create the opcode: one that the generation has, or any on the generation with every opcode,
  // where the late lowering replaces those that no generation has.
  bool SupportsOpcode(MachineOp op) const { return everyOpcode_ || HasOpcode(op); }

  // The opcode has a hardware opcode of its own; with `vop3Only`, one that has no short encoding.
  bool IsOpcodeSupported(MachineOp op, bool vop3Only = false) const;
  u32 GetHwOpcode(MachineOp op) const;
  u32 GetCompareHwOpcode(MachineOp op, SCCompareCond condition) const;

  // The generation's vector compares by hardware opcode, 0 to 255. The class tests and the 16-bit integer compares
  // are not among them: their entries hold kNoCompare.
  struct VopcCompareEntry {
    static constexpr u16 kNoCompare = 0xFFFF;
    u16 opcode = kNoCompare;
    u16 swapped = kNoCompare;  // The compare that gives the same result with its sources exchanged.
    std::string_view name;     // As "v_cmp_nge_f32".
  };
  static constexpr u32 kCompareTableSize = 256;
  const VopcCompareEntry& GetCompareEntry(u32 hwOpcode) const;
  // kNoHwOpcode for an opcode that is no compare of the table.
  u32 GetSwappedCompare(u32 hwOpcode) const;
  // Empty for an opcode that is no compare of the table.
  std::string GetCompareName(u32 hwOpcode) const;

  bool IsFloatModeOpcode(MachineOp op) const;
  FloatModeClass GetSrcFloatModeClass(MachineOp op) const;
  FloatModeClass GetDstFloatModeClass(MachineOp op) const;
  // The integer opcodes whose clamp the hardware applies itself.
  bool SupportsIntegerClamp(MachineOp op) const;

  // --- Constants. Each Encode gives the source code, which is src_code::kLiteral if there is no inline constant. ---

  u32 EncodeInlineConstant16(u16 value) const;
  u32 EncodeInlineConstant32(u32 value) const;
  u32 EncodeInlineConstant64(u64 value) const;
  bool IsInlineConstant16(u16 value) const { return EncodeInlineConstant16(value) != src_code::kLiteral; }
  bool IsInlineConstant32(u32 value) const { return EncodeInlineConstant32(value) != src_code::kLiteral; }
  bool IsInlineConstant64(u64 value) const { return EncodeInlineConstant64(value) != src_code::kLiteral; }

  // The 32-bit literal that the hardware widens to `value` for a source of the type; 0 if there is none.
  static u32 GetLiteralForWide(DataType type, u64 value);
  // The field's code of an output modifier: 1 times 2, 2 times 4, 3 times 0.5; anything else is none.
  static constexpr u32 EncodeOutputModifier(OutputModifier omod) {
    switch (omod) {
      case OutputModifier::Times2: return 1;
      case OutputModifier::Times4: return 2;
      case OutputModifier::Half: return 3;
      default: return 0;
    }
  }

  // --- Registers and occupancy ---

  u32 GetWaveSize() const;
  // Of a group whose size only the dispatch knows. Every generation here allows as many at any depth.
  u32 GetMaxGroupThreads([[maybe_unused]] u32 depth) const { return kMaxThreadsPerGroup; }
  u32 GetUserDataRegisterLimit() const;
  u32 GetLdsBytesPerComputeUnit() const { return wave_timing::SharedMemoryBytesPerComputeUnit(number_); }
  u32 GetLdsGranuleLog2() const { return number_ == 13 ? 8 : 9; }
  u32 GetSgprFileSize() const { return wave_timing::SgprsPerSimd(number_); }
  u32 GetAvailableVgprs() const;
  u32 GetAvailableSgprs() const;  // Fails the compile if the reserved registers do not fit.
  u32 GetExtraSgprs() const;      // VCC and the other pairs that the hardware takes from a wave's allocation.
  // The SGPRs that a field can name: the source codes from here on are the flat-scratch pair, VCC and the other
  // special registers.
  u32 GetSgprFileEnd() const;
  u32 GetInputVgprSlots() const;
  u32 GetWavesForVgprs(u32 count) const;
  u32 GetWavesForSgprs(u32 count) const;
  u32 GetWavesForRegisters(u32 sgprs, u32 vgprs) const;
  u32 GetWavesForLds(u32 bytes) const;
  // The registers that the client's allocation mode takes at a time.
  u32 GetAllocationGranule() const;
  u32 GetVgprLimitForWaves(u32 waves) const;
  u32 GetSgprLimitForWaves(u32 waves) const;

  // What a schedule should stay within: the client's limits where it gives them.
  u32 GetScheduleSgprLimit() const;
  u32 GetScheduleVgprLimit() const;
  // The VGPRs that the values of a shader's arrays may take. Arrays share the register file with everything else the
  // program keeps live: beyond this share their values would spill, which costs more than the memory accesses.
  u32 GetArrayVgprRoom() const { return GetScheduleVgprLimit() / 2; }

  // All ones when the shader has no such input.
  u32 GetConstantDataInputIndex() const;

  // --- Hardware registers. The Encode functions give the immediate of s_getreg and s_setreg. ---

  u32 GetHwIdFieldOffset(HwIdField field) const;
  u32 GetHwIdFieldWidth(HwIdField field) const;
  u32 GetHwIdFieldMask(HwIdField field) const;
  static u32 EncodeHwIdRead(u32 size, u32 offset);
  static u32 EncodeModeRead(u32 size, u32 offset);

  // --- Memory ---

  // Covers all memory from the address on, as dwords. Generation 13 has no fields for the last two arguments.
  std::array<u32, 4> BuildBufferDescriptor(u64 address, bool translated, u32 memoryTypeCode) const;

  bool IsScalarMemOffsetValid(u32 byteOffset) const;
  bool SmemLoadAcceptsForm(SmemOffsetForm form) const;
  // The one-word scalar accesses take an offset that their field cannot hold as a literal; the two-word ones have none.
  bool ScalarMemoryTakesLiteral() const { return !IsSecondFamily(); }
  bool SmemStoreAcceptsForm(SmemOffsetForm form) const { return number_ == 14 && form == SmemOffsetForm::Literal; }
  bool IsLegalFlatOffset(i32 offset) const { return number_ >= 14 && offset == 0; }
  // No generation has the global and scratch forms.
  bool IsLegalGlobalOffset(i32 /*offset*/) const { return false; }
  bool IsLegalScratchOffset(i32 /*offset*/) const { return false; }

  // A constant may move from the address into the offset field without proof that the rest is not negative.
  bool AllowsLdsAddressFold(MachineOp op, bool gds) const;
  bool LdsNeedsM0() const { return true; }
  bool AllowsLdsLoad() const { return number_ >= 14; }  // Buffer loads straight into LDS,
  bool LdsFenceWaitsVm() const { return AllowsLdsLoad(); }
  bool LdsLoadAddsBufferOffset() const { return IsSecondFamily(); }
  bool SupportsBufferAddr64() const { return !IsSecondFamily(); }
  bool NeedsScalarBufferStrideClear() const { return IsSecondFamily(); }
  bool UsesLargeRecordCounts() const { return IsSecondFamily(); }  // A descriptor's range counts bytes.
  bool PacksMemory16BitData() const { return number_ == 16; }

  // --- Arithmetic ---

  bool HasHalfPrecision() const { return IsSecondFamily(); }
  bool HasSubDwordForms() const { return IsSecondFamily(); }
  bool HasSubDwordFeature(SubDwordFeature feature) const {
    return IsSecondFamily() && (feature == SubDwordFeature::VgprSelects || feature == SubDwordFeature::Dpp);
  }
  bool TestCapabilityMask(u32 mask) const { return (mask & (IsSecondFamily() ? 15 : 3)) != 0; }
  // Tests of bits and values whose meaning no description gives.
  bool TestMaskBits05(u32 mask) const { return IsSecondFamily() && (mask & 5) != 0; }
  bool IsZero(i32 value) const { return number_ >= 14 && value == 0; }
  bool TestBit2(u32 mask) const { return number_ == 14 ? (mask & 5) != 0 : (mask >> 2 & 1) != 0; }
  bool TestBit0(u32 mask) const { return number_ == 14 && (mask & 1) != 0; }
  bool Keeps16BitResults() const { return false; }
  // No generation's minimum and maximum flush or keep denormals as their float mode says, in either width.
  bool MinMaxHonorsDenormMode(bool /*half*/) const { return false; }
  // Conversions between single and half precision flush and round as their instruction's float mode says.
  bool HalfConversionsHonourFloatMode() const { return IsSecondFamily(); }
  // max(y, x + 0) may drop the add: no generation's minimum and maximum canonicalise as the add does. The generation
  // with every opcode lets the rules that drop it run.
  bool AllowsMinMaxZeroAddFold(bool /*half*/) const { return everyOpcode_; }
  bool NeedsHalfTrigReduction() const { return true; }
  bool NeedsFloorFract() const { return number_ == 13; }    // v_fract is wrong for some inputs,
  bool NeedsClampedFract() const { return number_ == 14; }  // or can round up to 1.
  bool NeedsDivScaleMaskFix() const { return number_ == 13; }
  bool QsadNeedsEarlySources() const { return number_ >= 14; }

  // --- Waits ---

  static constexpr u32 GetCounterCapacity(WaitCounter counter) { return counter == WaitCounter::Exp ? 7 : 15; }
  u32 GetHazardWaitStates(Hazard hazard) const;
  bool HasHazardWindows() const { return number_ >= 14; }
  bool SkipsVmemSgprWait() const { return !IsSecondFamily(); }
  bool NeedsM0Wait() const { return IsSecondFamily(); }
  bool VmemStoreCountsExp() const { return number_ == 13; }

  // The length of the colour exports that the driver patches.
  u32 GetExportSequenceWords() const { return IsSecondFamily() ? 6 : 4; }

  // --- Answers whose use lies with callers that this compiler does not have. Each generation gives them as the
  // hardware's own description does; their names say no more than is known of them. ---

  u32 GetShaderEngineCount() const;
  bool HasExtraSgprOption() const { return IsSecondFamily(); }             // An option may take more SGPRs from a wave.
  static constexpr u32 GetOperandKindEncoding(u32 /*kind*/) { return 0; }  // Kinds 35 to 39 have no source code.
  static constexpr u32 GetModeFieldSize() { return 3; }
  static constexpr u32 GetModeFieldOffset() { return 29; }
  static constexpr u32 GetGenerationConstantA() { return 13; }
  static constexpr u32 GetGenerationConstantB() { return 13; }
  static constexpr u32 GetGenerationConstantC() { return 7; }
  static constexpr u32 GetGenerationConstantD() { return 2; }
  static constexpr u32 GetGenerationConstantE() { return 3; }
  static constexpr u32 GetGenerationConstantF() { return 0; }
  static constexpr u32 GetGenerationConstantG() { return 0; }
  static constexpr u32 GetGenerationConstantJ() { return 0; }
  static constexpr u32 GetGenerationConstantK() { return 0; }
  static constexpr u32 GetGenerationConstantM() { return 0; }
  // Limits whose meaning no description gives.
  u32 GetSizeLimitA() const { return number_ == 13 ? 32768 : 65536; }
  u32 GetSizeLimitB() const { return IsSecondFamily() ? 800 : 512; }
  u32 GetResultConstantA() const { return number_ == 13 ? 8 : 9; }
  u32 GetResultConstantB() const { return IsSecondFamily() ? 6 : 4; }
  struct TripleConstants {
    u32 a, b, c;
  };
  static constexpr TripleConstants GetTripleConstants() { return {4, 27, 4}; }
  static constexpr u32 GetComponentMask(u32 kind) { return kind <= 1 ? 15 : kind == 2 ? 7 : 0; }
  // The integer opcodes that take a clamp, natively or by a rewrite of the legaliser.
  bool HasOpcodeFlagB(MachineOp op) const;
  bool HasFeatureAB(MachineOp /*op*/) const { return !IsSecondFamily(); }
  bool HasFeatureA() const { return !IsSecondFamily(); }
  bool HasFeatureB() const { return number_ == 13; }
  bool HasFeatureC() const { return number_ >= 14; }
  bool HasFeatureD() const { return !IsSecondFamily(); }
  bool HasFeatureG() const { return number_ == 16; }
  bool HasFeatureH() const { return number_ == 16; }
  bool HasFeatureK() const { return number_ >= 14; }
  bool HasFeatureL() const { return IsSecondFamily(); }
  bool HasFeatureO() const { return number_ == 13; }
  bool HasFeatureU() const { return IsSecondFamily(); }
  static constexpr bool HasFeatureI() { return false; }
  static constexpr bool HasFeatureJ() { return false; }
  static constexpr bool HasFeatureP() { return true; }
  static constexpr bool HasFeatureQ() { return false; }
  static constexpr bool HasFeatureR() { return false; }
  static constexpr bool HasFeatureV() { return true; }
  static constexpr bool HasFeatureAC() { return false; }
  static constexpr bool HasFeatureAD() { return false; }
  static constexpr bool HasPackedHalfResults() { return false; }
  // No generation's minimum and maximum choose on the flushed and quietened operands throughout.
  static constexpr bool UsesStrictMinMax() { return false; }
  static constexpr u32 GetHazardWaitStatesI() { return 0; }

 private:
  u32 Index() const { return number_ - kFirstIsaGeneration; }
  u32 GetWavesPerGroup() const;
  FloatModeClass FloatModeClassOf(DataType type, u32 size) const;

  SCCompiler& compiler_;
  u32 number_;
  bool everyOpcode_;
  const std::array<VopcCompareEntry, kCompareTableSize>* compareTable_;
};

}  // namespace qor::sc
