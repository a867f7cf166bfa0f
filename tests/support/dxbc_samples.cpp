// Shaders for the tests that go through every job or every opcode.
#include "tests/support/dxbc_samples.h"

#include <fstream>

namespace qor::test {

dxbc::Container LoadDxbc(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return dxbc::ParseContainer(std::vector<u8>(std::istreambuf_iterator<char>(file), {})).value();
}

std::vector<DxbcArg> PlausibleOperands(DxbcBuilder& program, const dxbc::OpcodeInfo& info, bool shared) {
  using enum dxbc::Opcode;
  using dxbc::OperandType;
  const DxbcBuilder::Extras kFloatTexture{dxbc::opcode_token::kDimension(dxbc::Dimension::Texture2D), {0x5555}};
  const auto named = [&](std::string_view part) { return info.name.find(part) != info.name.npos; };
  const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 1, kFloatTexture).Swizzle("xyzw");
  const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 2, {});
  const DxbcArg view = program.Bind(DclUavStructured, OperandType::Uav, 3, {.trailing = {16}});
  const bool sharedMemory = shared && !named("Typed");
  const DxbcArg memory = sharedMemory ? DxbcArg(OperandType::SharedMemory, {0}) : view;
  if (sharedMemory) program.Add(DclTgsmStructured, {memory}, {.trailing = {16, 4}});

  std::vector<DxbcArg> operands(info.operands, TempArg(1).Swizzle("xyzw"));
  if (!operands.empty() && info.kind != dxbc::Kind::Conditional) operands[0] = TempArg(0).Mask("xyzw");
  if (info.kind == dxbc::Kind::Texture) {
    const u32 position = 2 + info.name.ends_with('S') + named("Po");
    operands[position] = texture;
    if (!named("Ld")) operands[position + 1] = sampler;
  } else if (info.kind == dxbc::Kind::Query) {
    operands[named("ResInfo") ? 2 : 1] = texture;
  } else if (named("Alloc") || named("Consume")) {
    operands[1] = view;
  } else if (named("Atomic") || named("Store")) {
    operands[named("Imm") ? 1 : 0] = memory.Mask("x");
  } else if (named("Ld")) {
    operands.back() = memory.Swizzle("xyzw");
  }
  return operands;
}

}  // namespace qor::test
