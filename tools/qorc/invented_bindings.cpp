// Makes up bindings from a shader's declarations and its input signature.
#include "tools/qorc/invented_bindings.h"

#include "driver/shader/translator_b/dxbc_decoder.h"

namespace qor::qorc {
namespace {

std::optional<ddi::DescriptorRange> DeclaredRange(const translator::DxbcInst& inst, dxbc::VersionToken version) {
  if (inst.GetKind() != dxbc::Kind::Declaration || inst.operandCount == 0) return std::nullopt;
  const std::optional<ddi::DescriptorRangeType> type = inst[0].RegisterClass();
  if (!type) return std::nullopt;
  const u32 first = inst[0].index[version.HasRanges() ? 1 : 0].immediate;
  const u32 last = version.HasRanges() ? inst[0].index[2].immediate : first;
  return ddi::DescriptorRange{*type, last == ~0u ? ddi::kUnboundedRange : last - first + 1, first, inst.space,
                              ddi::kAppendRange};
}

std::vector<ddi::DescriptorRange> DeclaredRanges(std::span<const u32> program) {
  std::vector<ddi::DescriptorRange> ranges;
  if (program.size() < dxbc::kHeaderTokens) return ranges;
  const dxbc::VersionToken version(program[0]);
  translator::DxbcDecoder decoder(program.subspan(dxbc::kHeaderTokens), version, {});
  for (translator::DxbcInst inst; decoder.Next(inst);) {
    if (const auto range = DeclaredRange(inst, version)) ranges.push_back(*range);
  }
  return ranges;
}

VertexFormat FormatFor(dxbc::ComponentType type) {
  if (type == dxbc::ComponentType::Uint) return ToVertexFormat(DxgiFormat::R32G32B32A32Uint);
  if (type == dxbc::ComponentType::Sint) return ToVertexFormat(DxgiFormat::R32G32B32A32Sint);
  return ToVertexFormat(DxgiFormat::R32G32B32A32Float);
}

}  // namespace

InventedBindings::InventedBindings(std::span<const u32> program, std::span<const dxbc::SignatureElement> inputs)
    : ranges(DeclaredRanges(program)) {
  ddi::RootParameter table;
  // With too many ranges nothing is bound, and the translator refuses the shader.
  if (!BuildIlcRootSignature(Describe(table), {}, rootSignature)) rootSignature = {};

  constexpr u32 kAttributeBytes = 16;
  for (const dxbc::SignatureElement& input : inputs) {
    if (input.systemValue != dxbc::SystemValue::Undefined) continue;
    inputLayout.push_back({.shaderRegister = input.reg,
                           .byteOffset = kAttributeBytes * u32(inputLayout.size()),
                           .format = FormatFor(input.componentType)});
  }
}

ddi::RootSignatureDesc InventedBindings::Describe(ddi::RootParameter& table) const {
  table = {.type = ddi::RootParameterType::DescriptorTable, .table = {u32(ranges.size()), ranges.data()}};
  // As an application's does, the signature allows an input layout only for a shader that reads vertex attributes:
  // the layout keeps a user-data slot for the vertex buffers' table only then.
  Flags<ddi::RootSignatureFlag> flags;
  flags.Set(ddi::RootSignatureFlag::AllowInputLayout, !inputLayout.empty());
  return {.parameterCount = !ranges.empty(), .parameters = &table, .flags = flags};
}

TranslatorInput InventedBindings::InputFor(std::span<const u32> program) const {
  return {.program = program,
          .options = TranslatorOption::ExtendedShaderModel,
          .rootSignature = &rootSignature,
          .inputLayout = inputLayout};
}

}  // namespace qor::qorc
