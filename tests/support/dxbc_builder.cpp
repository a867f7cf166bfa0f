// Writes DXBC by hand.
#include "tests/support/dxbc_builder.h"

#include <array>
#include <cstring>

namespace qor::test {
namespace {

using namespace dxbc::operand_token;

u32 ChannelOf(char letter) { return u32(std::string_view("xyzw").find(letter)); }

void Append(std::vector<u32>& words, const std::vector<u32>& more) {
  words.insert(words.end(), more.begin(), more.end());
}

}  // namespace

DxbcArgIndex::DxbcArgIndex(const DxbcArg& relative, u32 immediate)
    : form(immediate != 0 ? dxbc::IndexForm::Immediate32PlusRelative : dxbc::IndexForm::Relative) {
  if (immediate != 0) words.push_back(immediate);
  Append(words, relative.words);
}

DxbcArg::DxbcArg(dxbc::OperandType type, std::initializer_list<DxbcArgIndex> indices)
    : words{kType(type) | kDimensions(indices.size())} {
  u32 dimension = 0;
  for (const DxbcArgIndex& index : indices) {
    words[0] |= IndexFormOf(dimension++)(index.form);
    Append(words, index.words);
  }
}

DxbcArg DxbcArg::Mask(std::string_view channels) const {
  DxbcArg result = *this;
  result.words[0] |= kComponentCount(dxbc::ComponentCount::Four);
  for (char letter : channels) result.words[0] |= kMask(1 << ChannelOf(letter));
  return result;
}

DxbcArg DxbcArg::Swizzle(std::string_view channels) const {
  DxbcArg result = *this;
  const auto mode = channels.size() == 1 ? dxbc::SelectionMode::SelectOne : dxbc::SelectionMode::Swizzle;
  result.words[0] |= kComponentCount(dxbc::ComponentCount::Four) | kSelectionMode(mode);
  for (u32 i = 0; i < channels.size(); ++i) result.words[0] |= SelectorOf(i)(ChannelOf(channels[i]));
  return result;
}

DxbcArg DxbcArg::Modified(u32 extendedOperandFields) const {
  DxbcArg result = *this;
  result.words[0] |= kIsExtended(true);
  result.words.insert(result.words.begin() + 1, dxbc::extended_operand::kModifier | extendedOperandFields);
  return result;
}

DxbcArg ImmediateArg(std::initializer_list<u32> values, dxbc::OperandType type) {
  DxbcArg result(type);
  result.words[0] |= kComponentCount(values.size() == 4 ? dxbc::ComponentCount::Four : dxbc::ComponentCount::One);
  Append(result.words, values);
  return result;
}

DxbcBuilder& DxbcBuilder::Add(dxbc::Opcode opcode, const std::vector<DxbcArg>& operands, const Extras& extras) {
  const size_t start = words_.size();
  words_.push_back(ToUnderlying(opcode) | extras.controls | dxbc::opcode_token::kIsExtended(extras.extended != 0));
  if (opcode == dxbc::Opcode::CustomData) words_.push_back(2 + u32(extras.trailing.size()));
  if (extras.extended != 0) words_.push_back(extras.extended);
  for (const DxbcArg& operand : operands) Append(words_, operand.words);
  Append(words_, extras.trailing);
  if (opcode != dxbc::Opcode::CustomData) words_[start] |= dxbc::opcode_token::kLength(words_.size() - start);
  words_[1] = u32(words_.size());
  return *this;
}

DxbcArg DxbcBuilder::Bind(dxbc::Opcode opcode, dxbc::OperandType type, u32 number, Extras extras) {
  if (!dxbc::VersionToken(words_[0]).HasRanges()) {
    Add(opcode, {DxbcArg(type, {number})}, extras);
    return DxbcArg(type, {number});
  }
  extras.trailing.push_back(0);  // the register space
  Add(opcode, {DxbcArg(type, {number, number, number})}, extras);
  return DxbcArg(type, {number, number});
}

DxbcBuilder DeclaredProgram(dxbc::ProgramType type, u32 minor, u32 temps) {
  DxbcBuilder program(type, minor);
  program.Add(dxbc::Opcode::DclTemps, {}, {.trailing = {temps}});
  if (type == dxbc::ProgramType::Compute) program.Add(dxbc::Opcode::DclThreadGroup, {}, {.trailing = {1, 1, 1}});
  return program;
}

std::vector<u8> ContainerOf(std::span<const u32> program) {
  constexpr auto tag = [](const char(&text)[5]) {
    return u32(text[0]) | u32(text[1]) << 8 | u32(text[2]) << 16 | u32(text[3]) << 24;
  };
  constexpr u32 kVersion = 1, kChunkAt = 36;
  const u32 chunkBytes = u32(program.size_bytes());
  // The checksum's four words stay zero.
  const std::array<u32, 11> header{tag("DXBC"), 0, 0, 0, 0, kVersion, kChunkAt + 8 + chunkBytes, 1, kChunkAt,
                                   tag("SHEX"), chunkBytes};
  std::vector<u8> bytes(sizeof header + chunkBytes);
  std::memcpy(bytes.data(), header.data(), sizeof header);
  if (chunkBytes) std::memcpy(bytes.data() + sizeof header, program.data(), chunkBytes);
  return bytes;
}

}  // namespace qor::test
