// The chunks of a DXBC container.
#include "common/dxbc/container.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/word_reader.h"

namespace qor::dxbc {
namespace {

constexpr u32 Tag(std::string_view text) {
  return u32(text[0]) | u32(text[1]) << 8 | u32(text[2]) << 16 | u32(text[3]) << 24;
}

constexpr u32 kChecksumAndVersionWords = 5;
constexpr size_t kLongestSemantic = 1024;

struct SignatureChunk {
  u32 tag;
  std::vector<SignatureElement> Container::*elements;
  bool hasStream;
  bool hasMinPrecision;
};

constexpr SignatureChunk kSignatureChunks[] = {
    {Tag("ISGN"), &Container::inputs, false, false},       {Tag("ISG1"), &Container::inputs, true, true},
    {Tag("OSGN"), &Container::outputs, false, false},      {Tag("OSG5"), &Container::outputs, true, false},
    {Tag("OSG1"), &Container::outputs, true, true},        {Tag("PCSG"), &Container::patchConstants, false, false},
    {Tag("PSG1"), &Container::patchConstants, true, true},
};

// A signature names a whole family of tessellation factors, and tells its members by their semantic index.
SystemValue ToSystemValue(u32 name, u32 semanticIndex) {
  using enum SystemValue;
  constexpr SystemValue kFamilies[] = {QuadEdgeU0, QuadInsideU, TriEdgeU, TriInside, LineDetail, LineDensity};
  constexpr u32 kFamilySizes[] = {4, 2, 3, 1, 1, 1};
  if (name <= ToUnderlying(SampleIndex)) return SystemValue(name);
  const u32 family = name - ToUnderlying(QuadEdgeU0);
  if (family >= std::size(kFamilies)) return Undefined;
  return SystemValue(ToUnderlying(kFamilies[family]) + semanticIndex % kFamilySizes[family]);
}

bool ReadSignature(std::span<const u32> chunk, const SignatureChunk& layout, std::vector<SignatureElement>& elements) {
  const std::string_view text(reinterpret_cast<const char*>(chunk.data()), chunk.size_bytes());
  WordReader reader(chunk);
  const u32 count = reader.Next();
  reader.Next();  // where the elements start, which is always here
  elements.clear();
  while (elements.size() < count && !reader.Failed()) {
    SignatureElement& element = elements.emplace_back();
    if (layout.hasStream) element.stream = reader.Next();
    const std::string_view name = text.substr(std::min<size_t>(reader.Next(), text.size()), kLongestSemantic);
    if (name.find('\0') == name.npos) return false;
    element.semantic = name.data();
    element.semanticIndex = reader.Next();
    element.systemValue = ToSystemValue(reader.Next(), element.semanticIndex);
    element.componentType = ComponentType(reader.Next());
    element.reg = reader.Next();
    element.mask = u8(reader.Next());
    if (layout.hasMinPrecision) element.minPrecision = MinPrecision(reader.Next());
  }
  return !reader.Failed();
}

bool ReadChunk(std::span<const u32> words, Container& container) {
  WordReader reader(words);
  const u32 tag = reader.Next();
  const u32 size = reader.Next();
  const std::span<const u32> data = reader.Take(DivRoundUp(size, 4));
  if (reader.Failed()) return false;

  if (tag == Tag("SHDR") || tag == Tag("SHEX")) {
    if (data.size() < kHeaderTokens || data[1] < kHeaderTokens || data[1] > data.size()) return false;
    container.program.assign(data.begin(), data.begin() + data[1]);
  }
  for (const SignatureChunk& layout : kSignatureChunks) {
    if (tag == layout.tag) return ReadSignature(data, layout, container.*layout.elements);
  }
  return true;
}

}  // namespace

std::optional<Container> ParseContainer(std::span<const u8> bytes) {
  constexpr u32 kMaxChunks = 64;
  if (bytes.empty()) return std::nullopt;
  std::vector<u32> words(DivRoundUp(bytes.size(), 4));
  std::memcpy(words.data(), bytes.data(), bytes.size());

  WordReader reader(words);
  if (reader.Next() != Tag("DXBC")) return std::nullopt;
  reader.Take(kChecksumAndVersionWords);
  const u32 size = reader.Next();
  const std::span<const u32> offsets = reader.Take(reader.Next());
  if (reader.Failed() || size > bytes.size() || offsets.size() > kMaxChunks) return std::nullopt;

  // No chunk may reach past the size that the container gives itself.
  const std::span<const u32> contents = std::span(words).first(DivRoundUp(size, 4));
  Container container;
  for (u32 offset : offsets) {
    if (offset % 4 != 0 || offset > size) return std::nullopt;
    if (!ReadChunk(contents.subspan(offset / 4), container)) return std::nullopt;
  }
  if (container.program.empty()) return std::nullopt;
  return container;
}

}  // namespace qor::dxbc
