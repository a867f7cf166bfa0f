// Translates a DXBC program to QORIL, for Direct3D 12 pipelines.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/flags.h"
#include "driver/services/containers/vector.h"
#include "driver/shader/vertex_element.h"

namespace qor {

struct IlcRootSignature;

enum class TranslatorOption : u32 {
  Multiply24 = 0x1,     // integer multiplies may take their factors as 24 bits wide
  Comments = 0x2,       // each instruction's assembly text goes before its QORIL, as a comment
  NoVertexFetch = 0x4,  // a vertex shader's inputs stay input registers
  // Accepts shader model 5.1, and names every binding by the slot of its root-signature range and an index.
  ExtendedShaderModel = 0x8,
  MinPrecision = 0x10,  // values of minimum precision are 16 bits wide
};
QOR_FLAGS(TranslatorOption)

enum class ConstantBufferMode : u8 { Registers, StructuredLoads };
enum class VertexFetchMode : u8 { None, ResourceLoads, UavLoads };

struct TranslatorInput {
  std::span<const u32> program;  // from the version token on
  Flags<TranslatorOption> options;
  const IlcRootSignature* rootSignature = nullptr;
  std::span<const VertexElement> inputLayout;  // a vertex shader fetches its inputs itself
  ConstantBufferMode constantBuffers = ConstantBufferMode::Registers;
  VertexFetchMode vertexFetch = VertexFetchMode::ResourceLoads;
};

// What a shader uses that its pipeline must provide for.
enum class ShaderUsage : u32 {
  SamplePosition = 0x1,
  SampleInfo = 0x2,
  ViewportIndexOutput = 0x2000,
  PrimitiveIdInput = 0x10000,
};
QOR_FLAGS(ShaderUsage)

// Why a program was refused, where it says: "instruction 5 (at token 21), dcl_thread_group: ...".
class RefusalText {
 public:
  static constexpr size_t kCapacity = 240;

  std::string_view View() const { return {text_.data(), size_}; }
  bool IsEmpty() const { return size_ == 0; }
  void Clear() { size_ = 0; }
  // Cut at the capacity.
  void Assign(std::string_view text);

 private:
  std::array<char, kCapacity> text_{};
  size_t size_ = 0;
};

struct TranslatedIl {
  Vector<u32> tokens;
  Flags<ShaderUsage> usage;
  RefusalText refusal;  // empty unless the translation was refused for a fault of the program
};

enum class [[nodiscard]] TranslateResult : u8{
    Ok = 0,
    NoProgram = 1,
    OutOfMemory = 2,
    Untranslatable = 3,
    VersionRefused = 5,
    NoRootSignature = 6,
    InputWithoutElement = 7,
};

std::string_view Describe(TranslateResult result);
// The refusal's own text when it has one, else the result's.
std::string_view Describe(TranslateResult result, const TranslatedIl& output);

// The program is not trusted. `output` is complete only when the result is Ok.
TranslateResult TranslateDxbcToIl(const TranslatorInput& input, TranslatedIl& output);

}  // namespace qor
