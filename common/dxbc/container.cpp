// The chunks of a DXBC container.
#include "common/dxbc/container.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/word_reader.h"

namespace qor::dxbc {
namespace {

// The first character lands in the lowest byte, as a little-endian read of the file gives it:
// "DXBC" is 0x43425844. The text needs at least four characters.
constexpr u32 Tag(std::string_view text) {
  return u32(text[0]) | u32(text[1]) << 8 | u32(text[2]) << 16 | u32(text[3]) << 24;
}

constexpr u32 kChecksumAndVersionWords = 5;
// Limits the search for a name's end, terminator included, so a name has at most 1023 characters.
constexpr size_t kLongestSemantic = 1024;

// How to read one kind of signature chunk and which list of the container it fills. An element has
// six words, plus a stream word in front and a precision word at the end where the flags say so.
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
  // Indexed by the distance from QuadEdgeU0, in step with the sizes below. Distance 2 with
  // semantic index 1 gives the value after TriEdgeU.
  constexpr SystemValue kFamilies[] = {QuadEdgeU0, QuadInsideU, TriEdgeU, TriInside, LineDetail, LineDensity};
  constexpr u32 kFamilySizes[] = {4, 2, 3, 1, 1, 1};
  if (name <= ToUnderlying(SampleIndex)) return SystemValue(name);
  const u32 family = name - ToUnderlying(QuadEdgeU0);
  if (family >= std::size(kFamilies)) return Undefined;
  // The remainder keeps an index that is too large inside its own family: 5 among the four quad
  // edges becomes 1.
  return SystemValue(ToUnderlying(kFamilies[family]) + semanticIndex % kFamilySizes[family]);
}

// Undoes Tag, lowest byte first. Unprintable bytes become '?', so that a damaged tag can still be
// shown in a message.
std::string TagName(u32 tag) {
  std::string name;
  for (u32 shift = 0; shift < 32; shift += 8) {
    const char c = char(tag >> shift);
    name += c >= ' ' && c <= '~' ? c : '?';
  }
  return name;
}

bool ReadSignature(std::span<const u32> chunk, const SignatureChunk& layout, std::vector<SignatureElement>& elements) {
  // Name offsets count bytes from the start of the chunk's data, so the same words are also viewed
  // as text.
  const std::string_view text(reinterpret_cast<const char*>(chunk.data()), chunk.size_bytes());
  WordReader reader(chunk);
  const u32 count = reader.Next();
  reader.Next();  // where the elements start, which is always here
  // A later chunk for the same list replaces the earlier one's elements instead of adding to them.
  elements.clear();
  // The count comes from the file; stopping when the reader fails bounds the work by the chunk's
  // real length.
  while (elements.size() < count && !reader.Failed()) {
    SignatureElement& element = elements.emplace_back();
    if (layout.hasStream) element.stream = reader.Next();
    // substr throws if it starts past the end, so the offset is clamped; the empty name that
    // results is refused below.
    const std::string_view name = text.substr(std::min<size_t>(reader.Next(), text.size()), kLongestSemantic);
    // The name is taken from a bare pointer next, so its terminator must lie within the chunk.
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

// What is wrong with the chunk at `words`, or nothing.
std::string ReadChunk(std::span<const u32> words, size_t index, Container& container) {
  const std::string chunk = "chunk " + std::to_string(index);
  if (words.size() < 2) return chunk + " has no room for its header";
  const u32 tag = words[0], size = words[1];
  const std::string named = chunk + " (" + TagName(tag) + ")";
  if (size % 4 != 0) return named + " has " + std::to_string(size) + " bytes, which is not a multiple of 4";
  // Compared in words, and only after the header check, so the subtraction cannot wrap.
  if (size / 4 > words.size() - 2) {
    return named + " of " + std::to_string(size) + " bytes runs past the end of the container";
  }
  const std::span<const u32> data = words.subspan(2, size / 4);

  if (tag == Tag("SHDR") || tag == Tag("SHEX")) {
    if (data.size() < kHeaderTokens) return named + " is too short for the program's version and length";
    // The second token is the program's own length, header included. A chunk may be longer; the
    // words after that length are dropped.
    if (data[1] < kHeaderTokens || data[1] > data.size()) {
      return named + ": the program says it has " + std::to_string(data[1]) + " tokens, but the chunk holds " +
             std::to_string(data.size());
    }
    container.program.assign(data.begin(), data.begin() + data[1]);
  }
  // A chunk whose tag matches nothing here is skipped without a fault.
  for (const SignatureChunk& layout : kSignatureChunks) {
    if (tag == layout.tag && !ReadSignature(data, layout, container.*layout.elements)) {
      return named + " is not a well-formed signature";
    }
  }
  return {};
}

std::string FindFault(std::span<const u8> bytes, Container& container) {
  constexpr u32 kMaxChunks = 64;
  constexpr u32 kHeaderWords = 8;
  if (bytes.empty()) return "it is empty";
  // Copying gives aligned words whatever the alignment of the input, and pads the last with zeros:
  // 5 bytes become 2 words.
  std::vector<u32> words(DivRoundUp(bytes.size(), 4));
  std::memcpy(words.data(), bytes.data(), bytes.size());

  if (bytes.size() < 4 || words[0] != Tag("DXBC")) return "it does not begin with \"DXBC\"";
  WordReader reader(words);
  reader.Take(1 + kChecksumAndVersionWords);
  const u32 size = reader.Next();
  const u32 chunks = reader.Next();
  if (reader.Failed()) return "its header is cut short at " + std::to_string(bytes.size()) + " bytes";
  // Bytes after the stated size are allowed and ignored.
  if (size > bytes.size()) {
    return "it says it has " + std::to_string(size) + " bytes, but there are " + std::to_string(bytes.size());
  }
  if (chunks > kMaxChunks) {
    return "it says it has " + std::to_string(chunks) + " chunks, more than " + std::to_string(kMaxChunks);
  }
  const std::span<const u32> offsets = reader.Take(chunks);
  // The table must also fit the stated size, not just the input: 3 chunks need (8 + 3) * 4 = 44
  // bytes.
  if (reader.Failed() || size < (kHeaderWords + chunks) * 4) return "its table of chunks runs past its end";

  // No chunk may reach past the size that the container gives itself.
  const std::span<const u32> contents = std::span(words).first(DivRoundUp(size, 4));
  for (size_t index = 0; index < offsets.size(); ++index) {
    const u32 offset = offsets[index];
    // An offset equal to the size passes, but leaves ReadChunk no words, and it then reports the
    // missing header.
    if (offset % 4 != 0 || offset > size) {
      return "chunk " + std::to_string(index) + " is at offset " + std::to_string(offset) +
             (offset % 4 != 0 ? ", which is not a multiple of 4" : ", past the end of the container");
    }
    if (std::string fault = ReadChunk(contents.subspan(offset / 4), index, container); !fault.empty()) return fault;
  }
  if (container.program.empty()) return "it has no program chunk (SHDR or SHEX)";
  return {};
}

}  // namespace

std::string_view ProgramTypeName(ProgramType type) {
  constexpr std::string_view kNames[] = {"pixel", "vertex", "geometry", "hull", "domain", "compute"};
  return ToUnderlying(type) < std::size(kNames) ? kNames[ToUnderlying(type)] : "unknown";
}

// Writes `fault` only on failure, and it may be null. A container that was partly filled before
// the fault is discarded.
std::optional<Container> ParseContainer(std::span<const u8> bytes, std::string* fault) {
  Container container;
  std::string found = FindFault(bytes, container);
  if (found.empty()) return container;
  if (fault) *fault = std::move(found);
  return std::nullopt;
}

}  // namespace qor::dxbc
