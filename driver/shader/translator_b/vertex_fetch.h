// Compiles the fetch of a vertex shader's inputs into the shader. Each input register becomes a temporary, which is
// loaded from its vertex buffer before the shader's own code runs.
#pragma once

#include "driver/shader/translator_b/dxbc_decoder.h"
#include "driver/shader/translator_b/il_records.h"

namespace qor::translator {

class DxbcConversionContext;

class VertexFetchBuilder {
 public:
  void AddInput(DxbcConversionContext& context, const DxbcOperand& operand);
  void AddSystemValue(const DxbcOperand& operand, dxbc::SystemValue value);

  // Temporaries cannot be indexed, so a shader that indexes its inputs also gets a copy of them in an indexable
  // temporary, numbered above all of its own.
  void AllowIndexing() { indexed_ = true; }
  void ReserveArray(u32 number) { inputArray_ = std::max(inputArray_, number + 1); }
  u32 InputArray(DxbcConversionContext& context) const;

  std::optional<IlRegister> FindInput(u32 inputRegister) const;

  void EmitDeclarations(DxbcConversionContext& context);
  void EmitFetch(DxbcConversionContext& context) const;

 private:
  static constexpr u32 kInputRegisters = 32;

  struct Input {
    u32 temp = 0;
    u32 mask = 0;
    const VertexElement* element = nullptr;
  };

  // What counts the elements of a buffer: an id that the hardware supplies, and the base that the draw gives.
  struct Counter {
    std::optional<u32> idRegister;
    Select idChannel = Select::X;
    IlRegister base;

    IlSrcOperand Id() const { return MakeRegister(RegType::Input, *idRegister).Channel(idChannel); }
  };

  void EmitSetup(DxbcConversionContext& context);
  void EmitAddress(DxbcConversionContext& context, const VertexElement& element, const IlRegister& address) const;

  std::array<Input, kInputRegisters> inputs_;
  u32 declared_ = 0;  // a bit for each input register
  Counter vertex_, instance_;
  bool setUp_ = false;
  bool indexed_ = false;
  u32 inputArray_ = 0;
};

}  // namespace qor::translator
