// The state of one translation, and what all emitters do with it.
#pragma once

#include "driver/shader/ilc_root_signature.h"
#include "driver/shader/translator_b/declared_storage.h"
#include "driver/shader/translator_b/dxbc_decoder.h"
#include "driver/shader/translator_b/il_records.h"
#include "driver/shader/translator_b/vertex_fetch.h"

namespace qor::translator {

// What the declaration of a resource, view, constant buffer or sampler has told.
struct Binding {
  const RegisterRangeRecord* range = nullptr;
  bool declared = false;
  u32 first = 0, last = 0;  // the registers of its range: of model 5.1, else its one register
  u32 stride = 0;
  il::Dimension dimension = il::Dimension::Undefined;
  il::ReturnFormat format = il::ReturnFormat::Unknown;
  il::UavKind uavKind = il::UavKind::Typed;
  bool coherent = false;
  bool orderPreservingCounter = false;  // of a structured view

  bool IsStaticSampler() const { return range && range->IsStaticSampler(); }
};

// A refusal is remembered and ends the translation after the current instruction. Until then every operation still
// gives a harmless answer, so that the emitters need not check.
class DxbcConversionContext {
 public:
  // DXBC numbers its registers below this; the translator's own temporaries start here.
  static constexpr u32 kRegisterLimit = 4096;

  DxbcConversionContext(const TranslatorInput& translatorInput, TranslatedIl& output);

  const TranslatorInput& input;
  const dxbc::VersionToken version;
  std::optional<VertexFetchBuilder> vertexFetch;
  DeclaredStorage storage;

  bool Has(TranslatorOption option) const { return input.options.Has(option); }
  bool AllowsExtendedShaderModel() const { return Has(TranslatorOption::ExtendedShaderModel); }
  void NoteUsage(ShaderUsage usage) { output_.usage.Set(usage); }

  TranslateResult Result() const { return result_; }
  bool Ok() const { return result_ == TranslateResult::Ok; }
  void Refuse(TranslateResult reason = TranslateResult::Untranslatable);
  // Refuses the program for a fault of the instruction at hand, which the text says after the instruction's place.
  [[gnu::format(printf, 2, 3)]] void RefuseFault(const char* format, ...);

  // Refuses the program for an instruction that the decoder could not take.
  void RefuseDecoding(const DecodeFault& fault);

  // The instruction that refusals name, until the next.
  void BeginInstruction(const DxbcInst& inst) {
    current_ = {inst.number, inst.position, inst.opcode};
    preciseMask_ = inst.preciseMask;
  }
  // Refusals name the program as a whole.
  void EndInstructions() {
    current_.reset();
    preciseMask_ = 0;
  }
  // Of the instruction being translated: what its conversions of operands are precise in.
  u32 PreciseMask() const { return preciseMask_; }

  // An entry of a code table, and a value in its place in an instruction token. Both refuse what does not fit.
  template <typename T, size_t N>
  T LookUp(const T (&table)[N], u32 index) {
    if (index >= N) RefuseFault("a code of %u, which names nothing here", index);
    return table[index < N ? index : 0];
  }
  u32 ControlValue(u32 value);
  il::Dimension DimensionCode(dxbc::Dimension dimension);

  // These refuse an operand that is no binding.
  Binding& BindingOf(const DxbcOperand& operand);
  // The same, or none, without refusing.
  const Binding* FindBinding(const DxbcOperand& operand) const;
  const RegisterRangeRecord* FindBindingRange(const DxbcOperand& declared, u32 space);

  IlRegister NewTemp() { return MakeRegister(RegType::Temp, nextTemp_++); }
  IlRegister DefineLiteral(const std::array<u32, 4>& values);

  void Write(IlInst& inst) { WriteTokens(inst.Tokens()); }
  void Write(IlInst&& inst) { Write(inst); }
  void WriteTokens(std::span<const u32> tokens);
  void Write(IlOp opcode, const IlDstOperand& destination, std::initializer_list<IlSrcOperand> sources,
             u32 preciseMask = 0) {
    Write(IlInst(opcode, destination, sources).Precise(preciseMask));
  }

  // Gives a temporary for a 32-bit result, which FinishInstruction narrows into the 16-bit destination.
  IlDstOperand NarrowLater(const IlDstOperand& half);
  void FinishInstruction(const DxbcInst& inst);

 private:
  static constexpr u32 kBindingsPerClass = 128;

  struct Narrowing {
    IlDstOperand half;
    IlRegister wide;
  };

  ddi::DescriptorRangeType RegisterClass(const DxbcOperand& operand);

  TranslatedIl& output_;
  TranslateResult result_ = TranslateResult::Ok;
  std::optional<RefusalPlace> current_;
  u32 preciseMask_ = 0;
  u32 nextTemp_ = kRegisterLimit;
  u32 nextLiteral_ = 0;
  std::array<std::optional<Narrowing>, 2> narrowings_;  // no instruction has more destinations
  std::array<std::array<Binding, kBindingsPerClass>, 4> bindings_;
};

}  // namespace qor::translator
