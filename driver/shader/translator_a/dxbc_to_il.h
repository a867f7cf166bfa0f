// The layered road's translator: one forward pass over the DXBC instructions, each written as QORIL at once.
#pragma once

#include <array>
#include <optional>

#include "driver/shader/translator_a/opcode_table.h"
#include "driver/shader/translator_a/translator.h"
#include "driver/shader/translator_b/declared_storage.h"
#include "driver/shader/translator_b/dxbc_decoder.h"
#include "driver/shader/translator_b/wide_temps.h"

namespace qor::translator_a {

using dxbc::IndexForm;
using dxbc::OperandType;
using il::RegType;
using translator::DxbcInst;
using DxbcOp = dxbc::Opcode;
using IlOp = il::Opcode;

// The register of a relative index, once it is a plain one: an indexable temporary keeps its element.
struct RelativeRegister {
  OperandType type = OperandType::Temp;
  u32 number = 0;
  std::optional<u32> element;
  u32 component = 0;
};

struct OperandIndex {
  IndexForm form = IndexForm::Immediate32;
  u32 immediate = 0;
  RelativeRegister relative;
  const translator::DxbcOperand* source = nullptr;  // of the relative register, as decoded

  bool IsRelative() const { return form == IndexForm::Relative || form == IndexForm::Immediate32PlusRelative; }
};

// A decoded operand as the encoders take it. Masks and swizzles are in DXBC's terms.
struct Operand {
  OperandType type = OperandType::Null;
  dxbc::ComponentCount components = dxbc::ComponentCount::None;
  bool selects = false;  // a swizzle, or one component
  u32 mask = 0;          // of a vector that does not select: x 1, y 2, z 4, w 8
  std::array<u8, 4> swizzle = {0, 1, 2, 3};
  bool negate = false;
  bool abs = false;
  dxbc::MinPrecision precision = dxbc::MinPrecision::Default;
  bool nonUniform = false;  // of an index that may differ from lane to lane
  u32 dimensions = 0;
  std::array<OperandIndex, 3> index;
  std::optional<u32> literal;  // of an immediate, once it is declared

  bool IsNull() const { return type == OperandType::Null; }
  bool IsVector() const { return components == dxbc::ComponentCount::Four; }
  bool IsImmediate() const { return type == OperandType::Immediate32 || type == OperandType::Immediate64; }
  bool IsHalf() const { return precision == dxbc::MinPrecision::Float16; }
  u32 Number() const { return index[0].immediate; }
  bool HasIdentitySwizzle() const { return !IsVector() || !selects || swizzle == std::array<u8, 4>{0, 1, 2, 3}; }
  bool IsIndexed() const { return dimensions > 0 && index[0].IsRelative(); }
};

inline constexpr u32 kIdentitySwizzle = 0x3210;
inline constexpr u32 kAllWritten = 0x55;

// QORIL's destination mask, two bits a component, of DXBC's mask of four bits.
constexpr u32 WriteMaskOf(u32 dxbcMask) {
  u32 bits = 0;
  for (u32 c = 0; c < 4; ++c) bits |= (dxbcMask >> c & 1) << 2 * c;
  return bits;
}

// The components that a destination writes, in DXBC's mask of four bits.
inline u32 WrittenMask(const Operand& destination) {
  return destination.IsVector() && !destination.selects ? destination.mask : il::kMaskX;
}

// The selectors of a DXBC swizzle, four bits each.
constexpr u32 PackSwizzle(const std::array<u8, 4>& swizzle) {
  return u32(swizzle[0]) | u32(swizzle[1]) << 4 | u32(swizzle[2]) << 8 | u32(swizzle[3]) << 12;
}
constexpr u32 ReplicateComponent(u32 component) { return component < 4 ? component * 0x1111 : 0; }
u32 ComposeSwizzledMask(u32 destinationMask, const Operand& source);

// The QORIL dimension code of a DXBC resource dimension; raw and structured buffers are buffers.
u32 MapResourceDimension(dxbc::Dimension dimension);

// A multisampled resource's fragment mask is declared as this many resources past it.
inline constexpr u32 kFragmentMaskResource = 128;
// In debug-array mode, a temporary that indexes is loaded from its element by a move of this many tokens.
inline constexpr u32 kDebugIndexLoadTokens = 4;

std::optional<RegType> MapOperandType(OperandType type);

struct DebugSlot {
  RegType type{};
  u32 number = 0;
  u32 slot = 0;
};

class DxbcToIlTranslator {
 public:
  explicit DxbcToIlTranslator(const TranslatorOptions& options) : options_(options) {}

  // False when the program is refused or the heap is exhausted; `result` is then incomplete.
  bool Run(std::span<const u32> program, IlTranslationResult& result);
  // Why the program was refused, where it was for a fault of the program; else empty.
  const RefusalText& Refusal() const { return refusal_; }

 private:
  // ---- The frame
  bool WriteHeader(dxbc::VersionToken version);
  void WriteEpilogue();
  void TranslateInstruction(const DxbcInst& inst);
  void PrepareInstruction(const DxbcInst& inst);
  bool IsPixel() const { return programType_ == dxbc::ProgramType::Pixel; }
  bool IsCompute() const { return programType_ == dxbc::ProgramType::Compute; }

  // ---- Tokens
  void Emit(u32 token);
  void Emit(IlOp opcode, u32 control = 0);
  u32 Position() const { return u32(tokens_.size()); }
  u32 BytePosition() const { return 4 * Position(); }
  // The first refusal's text stands: it names the current instruction, where there is one.
  [[gnu::format(printf, 2, 3)]] void Refuse(const char* format, ...);
  bool Ok() const { return !refused_ && !outOfMemory_; }
  void AddPatchRecord(const IlPatchRecord& record);

  // ---- Operands
  Operand ReadBase(const translator::DxbcOperand& decoded);
  Operand Read(const translator::DxbcOperand& decoded);
  Operand Read(u32 position) { return Read(inst_->operands[position]); }
  Operand ReadBase(u32 position) { return ReadBase(inst_->operands[position]); }
  void MaterializeRelativeIndex(Operand& operand, u32 i);
  void MoveImmediateToTemp(Operand& operand);
  void EmitDst(Operand& operand, bool saturate = false, bool declaration = false);
  void EmitIndexed(RegType type, u32 number, const Operand& operand, std::optional<u32> modifier);
  // A destination's second token repeats the modifier bit of its first, which the reader ignores there.
  void EmitTwoDimensional(RegType type, const Operand& operand, std::optional<u32> modifier, bool destination = false);
  void EmitSrc(const Operand& operand);
  void EmitIndexTempSrc(const Operand& operand, u32 i);
  void EmitRelativeRegister(const OperandIndex& index);
  void EmitMemoryMaskDst(u32 mask);
  void EmitPreciseMark(u32 mask);
  void EmitPrecise() { EmitPreciseMark(preciseMask_); }
  void EmitPreciseAny() { EmitPreciseMark(preciseMask_ ? il::kMaskAll : 0); }
  u32 DeclareLiteral(u32 x, u32 y, u32 z, u32 w);
  u32 DeclareLiteral(u32 x) { return DeclareLiteral(x, x, x, x); }
  void EmitLiteralSrc(u32 literal, u32 swizzle = kIdentitySwizzle);
  u32 FreshTemp() { return info_->nextTemp++; }
  // `spelledOut` writes the modifier even where it says that every component is written.
  void EmitTempDst(u32 temp, u32 writeMask = kAllWritten, bool saturate = false, bool spelledOut = false);
  void EmitTempSrc(u32 temp, u32 swizzle = kIdentitySwizzle);
  Operand TempOperand(u32 temp, u32 mask) const;
  bool HoldsHalves(const Operand& operand) const;
  Operand ConvertedToTemp(const Operand& source, IlOp conversion);
  Operand WidenedForStore(const Operand& value);
  bool IsDebugRedirected(RegType type, u32 number) const;

  // ---- Declarations
  void TranslateDeclaration();
  void DeclareInterface();
  std::optional<std::pair<u32, u32>> DeclaredRegisters(const Operand& binding);
  void DeclareBinding(u32 number);
  void DeclareResource(u32 t);
  void DeclareInput(bool pixel);
  void DeclareOutput();
  void DeclareUav(u32 u);

  // ---- Arithmetic
  void TranslateArithmetic();
  void TranslateGeneric();
  bool FitSourcesToWidth(IlOp opcode, const Operand& destination, std::span<Operand> sources);
  void EmitGeneric(IlOp opcode, Operand& destination, std::span<const Operand> sources, bool givesHalves);
  void TranslateTwoResultOp();
  void TranslateUSubB();
  void TranslateSwapC();
  void TranslateDoubleResult();
  void TranslateDoubleToSingle();
  void TranslateEvalSnapped();
  void TranslateEvalSampleIndex();

  // ---- Flow and stage structure
  void TranslateFlow();
  void TranslateConditional();
  void TranslateLabel();
  void TranslatePhase();
  void TranslateInterfaceCall();
  void TranslateCustomData();
  void WritePixelReturn();
  void EmitOutputCopyOut();
  void CopyCoverageToTemp();

  // ---- Textures
  void TranslateTexture();
  void TranslateSampleOp();
  u32 TranslateMultisampleAddress(const Operand& address, const Operand& sample, Operand& destination,
                                  const Operand& resource, u32 zero);
  bool PrepareQueriedResource(Operand& resource, u32& number);
  void TranslateResInfo();
  void TranslateBufInfo();
  void TranslateSampleQuery();
  void TranslateCheckAccessMapped();
  void EmitComponentOp(const Operand& target, u32 component);

  // ---- Memory
  void TranslateMemory();
  void TranslateMemoryLoad();
  void EmitMemoryAddress(bool isShared, std::optional<u32> packed, const Operand& address,
                         const std::optional<Operand>& offset);
  void TranslateMemoryStore();
  void TranslateAtomic();
  void TranslateSync();
  u32 PackStructureAddress(const Operand& index, const Operand& offset, u32 stride);

  // ---- Bounds of what only the run knows
  Operand ClampedTo(const Operand& value, u32 limit);
  Operand ChannelOf(const Operand& value, u32 channel) const;
  void BoundArrayIndex(Operand& operand);
  Operand BoundSharedAddress(const Operand& memory, const Operand& address, u32 dwords);
  Operand BoundSharedStructure(const Operand& memory, const Operand& index);
  Operand BoundSharedOffset(const Operand& memory, const Operand& offset, u32 dwords);
  Operand BoundSharedAtomicAddress(const Operand& memory, const Operand& address);
  void BoundSharedAccess(const Operand& memory, Operand& address, std::optional<Operand>& offset, u32 dwords);
  void ClampIntoDeclaredRange(OperandType type, u32 base, u32 temp);

  // ---- Debug array
  void EnterDebugSlots();
  u32 DebugSlotOf(RegType type, u32 number);
  bool AddDebugSlot(RegType type, u32 number, u32& slot);
  void WriteDebugPrologue();
  static u32 ArraysEnd(translator::DxbcDecoder decoder, DxbcInst& inst);
  void InsertDebugIndexLoad(const OperandIndex& index);
  // False where the entry is not in the text.
  bool AppendRegisterMapText(RegType type, u32 number, u32 slot);
  void PatchDebugArraySize();

  const TranslatorOptions options_;
  DxbcOpcodeInfoTable opcodes_;
  dxbc::ProgramType programType_ = dxbc::ProgramType::Pixel;
  dxbc::VersionToken version_{0};
  Vector<u32> tokens_;
  translator::WideTemps wideTemps_;
  bool refused_ = false;
  RefusalText refusal_;
  std::optional<translator::RefusalPlace> place_;
  bool outOfMemory_ = false;
  bool replaceFirstMsaaLoad_ = false;

  IlTranslationResult* result_ = nullptr;
  IlShaderInfo* info_ = nullptr;

  // The instruction being translated, and the token at which its code begins.
  const DxbcInst* inst_ = nullptr;
  u32 instStart_ = 0;
  u32 preciseMask_ = 0;
  bool saturate_ = false;
  bool hasOffsets_ = false;
  u32 offsetWord_ = 0;
  dxbc::Dimension sampleDimension_ = dxbc::Dimension::Undefined;
  bool returnHandled_ = false;

  std::array<u32, kPixelOutputs> outputMasks_{};
  std::array<dxbc::Dimension, kResourceRegisters> resourceDimensions_{};
  std::array<dxbc::Dimension, kResourceRegisters> uavDimensions_{};
  std::array<bool, kResourceRegisters> uavCoherent_{};
  std::array<u32, kResourceRegisters> structuredStrides_{};
  std::array<u32, kResourceRegisters> uavStrides_{};  // of structured views
  translator::DeclaredStorage storage_;
  // The ranges of bindings that the program declares, each of its registers first to last: before model 5.1, one
  // register each.
  struct DeclaredRange {
    OperandType type;
    u32 first, last;
  };
  Vector<DeclaredRange> declaredRanges_;
  u32 coverageTemp_ = 0;

  bool controlPointPhaseSeen_ = false;
  bool forkJoinPhaseSeen_ = false;
  std::optional<u32> lastPhaseToken_;

  Vector<DebugSlot> debugSlots_;
  u32 debugArrayRegister_ = 0;  // one past every indexable temporary of the program
  u32 arraySizePosition_ = 0;
  bool prologueWritten_ = false;
  u32 bodyStart_ = 0;
  u32 debugIndexLoads_ = 0;       // inserted so far, each of kDebugIndexLoadTokens
  bool registerMapLost_ = false;  // an entry found no memory, and the text was emptied
};

}  // namespace qor::translator_a
