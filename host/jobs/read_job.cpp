// Reads a job from its JSON file, and refuses one that the runner could only misread.
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "common/input_file.h"
#include "host/jobs/job.h"
#include "host/jobs/shader_bindings.h"
#include "host/runtime/error.h"
#include "interface/d3d12/commands.h"

namespace qor::host {
namespace {

using Json = nlohmann::json;

// Bounds one side of an image. ReadImage bounds the whole separately, since 16384 by 16384 texels
// of 4 bytes would already be 1 GiB.
constexpr u32 kMaxImageSize = 16384;
// A buffer of zeros may be as large as an input file, and so may a list of values, which gives a word or a byte each.
constexpr u32 kMaxZeroWords = kInputFileLimit / sizeof(u32);
// ParseJson holds each list of the file to this count while parsing, lists of bindings, entries or
// roads included, because it cannot yet tell which of them are data.
constexpr u32 kMaxListValues = kMaxZeroWords;
// Far deeper than any job nests its objects and lists; a file of nothing but brackets would otherwise take a node of
// the parser's tree for each.
constexpr size_t kMaxNesting = 32;
// Direct3D 12 allows no larger vertex or structure stride, nor constant buffer.
constexpr u32 kMaxStride = 2048;
constexpr u32 kMaxConstantBufferBytes = 65536;
// Stands for the root in messages. PathTo recognises it by its text and drops it, so members of
// the root get paths without a prefix.
constexpr std::string_view kTheJob = "the job";

// An initializer_list does not own its array. The array lives to the end of the call it is written
// in, or as long as the variable it initialises, as in ReadBlending; so a list must not be kept or
// returned.
template <typename T>
using Choices = std::initializer_list<std::pair<std::string_view, T>>;

using Keys = std::initializer_list<std::string_view>;

// The keys of data, of which an object holds one at most.
constexpr std::string_view kDataKeys[] = {"u32", "f32", "u8", "words"};

// Says whether RefuseUnknownKeys lets the keys of kDataKeys through besides the ones named by its
// caller.
enum class DataKeys { Refused, Taken };

// What a value is, as a message says it.
std::string_view TypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "true or false";
    case Json::value_t::null: return "null";
    // The parser has separate types for signed, unsigned and floating-point numbers; all of them
    // end here.
    default: return "a number";
  }
}

// The path of keys that leads to a member: "bindings/t0/stride".
std::string PathTo(std::string_view where, std::string_view key) {
  // From the root, "draw" stays "draw"; from "draw", the key "stride" gives "draw/stride".
  return where == kTheJob ? Cut(key) : std::string(where) + '/' + Cut(key);
}

// A value of the job, with the path of keys that leads to it for messages. Each accessor refuses a value of another
// type than it reads by that path, and the type that it wants.
class Node {
 public:
  // The node keeps a pointer to the value, so the tree must outlive it and must not move. The path
  // is the node's own copy.
  Node(const Json& json, std::string where) : json_(&json), where_(std::move(where)) {}
  // An element of a list, which it must not outlive: its path is made only when a message needs it.
  Node(const Json& json, const Node& list, size_t index) : json_(&json), list_(&list), index_(index) {}

  // The raw value with no check of its type, for callers that must tell null from a number.
  const Json& Value() const { return *json_; }
  // An element of a list asks its list for the path and adds its index, so element 5 of
  // "draw/indices" gives "draw/indices/5". Any other node returns the path that it stores.
  std::string Where() const { return list_ ? list_->Where() + '/' + std::to_string(index_) : where_; }

  const Json& Object() const {
    if (!json_->is_object()) Refuse("an object");
    return *json_;
  }
  // A member whose value is null counts as present. On anything but an object this throws instead
  // of answering false.
  bool Has(std::string_view key) const { return Object().contains(key); }
  // A member that the job must give.
  Node At(std::string_view key) const {
    // Calling Object() first means that a value of the wrong type is reported as such, not as an
    // object that lacks the key.
    const auto found = Object().find(key);
    if (found == json_->end()) throw Error(Where() + " needs \"" + std::string(key) + '"');
    return {*found, PathTo(Where(), key)};
  }
  // Like At, but a missing key gives nullopt. A null member still gives a node, which lets
  // ReadStreamOutput treat "absent" and "null" differently.
  std::optional<Node> Find(std::string_view key) const {
    const auto found = Object().find(key);
    if (found == json_->end()) return std::nullopt;
    return Node(*found, PathTo(Where(), key));
  }
  // The parser's default object is a std::map, so members come sorted by key, not in the order of
  // the file. Each node has its own path and may outlive this one.
  std::vector<std::pair<std::string, Node>> Members() const {
    std::vector<std::pair<std::string, Node>> members;
    for (const auto& [key, value] : Object().items()) members.emplace_back(key, Node(value, PathTo(Where(), key)));
    return members;
  }
  std::vector<Node> Elements() const {
    std::vector<Node> elements;
    // Each element is rebuilt with a finished path, because the node passed to the visitor points
    // back at this list node. Callers often use a temporary list, as in At("size").Elements(2),
    // which is gone by the time the elements are read.
    ForEachElement([&](const Node& element) { elements.emplace_back(element.Value(), element.Where()); });
    return elements;
  }
  // For lists that may be long: data and indices.
  template <typename Visit>
  void ForEachElement(Visit visit) const {
    if (!json_->is_array()) Refuse("a list");
    // The node exists for one call of visit and refers to this list, so a visitor must not store
    // it. In exchange a long list costs no path string per value.
    for (size_t at = 0; at < json_->size(); ++at) visit(Node((*json_)[at], *this, at));
  }
  // A list of exactly `count` values.
  std::vector<Node> Elements(size_t count) const {
    // Elements() has already refused a value that is no list, so here just the length can be
    // wrong.
    std::vector<Node> elements = Elements();
    if (elements.size() != count) {
      throw Error(Where() + " has " + std::to_string(elements.size()) + " values, not " + std::to_string(count));
    }
    return elements;
  }
  std::string Text() const {
    if (!json_->is_string()) Refuse("a string");
    return json_->get<std::string>();
  }
  u32 Number(u32 low = 0, u32 high = ~0u) const {
    // The parser stores whole numbers without a minus sign as unsigned 64-bit values, so -1 and
    // 1.0 both fail the first test. The range is compared before narrowing: 4294967296 is refused,
    // where a cast to u32 would have made it 0.
    if (json_->is_number_unsigned() && *json_ >= low && *json_ <= high) return json_->get<u32>();
    throw Error(Where() + ": " + Cut(json_->dump()) + " is not a whole number from " + std::to_string(low) + " to " +
                std::to_string(high));
  }
  double Real() const {
    // Whole numbers pass too, so a job may write 1 for 1.0.
    if (!json_->is_number()) Refuse("a number");
    return json_->get<double>();
  }
  float Float() const { return float(Real()); }
  bool Truth() const {
    if (!json_->is_boolean()) Refuse("true or false");
    return json_->get<bool>();
  }

 private:
  [[noreturn]] void Refuse(std::string_view wanted) const {
    throw Error(Where() + " is " + std::string(TypeName(*json_)) + ", not " + std::string(wanted));
  }

  const Json* json_;
  std::string where_;
  // Set for an element of a list, whose where_ then stays empty; null for a node that stores its
  // path. Where() chooses between the two by this pointer.
  const Node* list_ = nullptr;
  size_t index_ = 0;
};

// A key that the reader would not read is refused: a misspelt one would leave the job checking less than it says.
void RefuseUnknownKeys(const Node& object, Keys known, DataKeys data = DataKeys::Refused) {
  for (const auto& [key, value] : object.Object().items()) {
    // A data key passes if the caller takes data or has named it in `known`. So "u32" is accepted
    // in a raw binding and refused in a sampler.
    const bool isData = std::ranges::find(kDataKeys, key) != std::end(kDataKeys);
    if (std::ranges::find(known, key) == known.end() && !(isData && data == DataKeys::Taken)) {
      throw Error("unknown key \"" + Cut(key) + "\" in " + object.Where());
    }
  }
}

template <typename T>
T Choose(const Node& object, const char* key, Choices<T> choices) {
  // The member must be present and be a string. The match is exact, case included, and a name
  // outside the list throws, so callers need no default.
  const std::string name = object.At(key).Text();
  for (const auto& [choice, value] : choices) {
    if (choice == name) return value;
  }
  throw Error("unknown " + std::string(key) + " \"" + Cut(name) + '"');
}

template <typename T>
void Append(Bytes& bytes, T value) {
  // Grows first, then copies into the new tail. memcpy is used because the tail may not be aligned
  // for T: after three u8 values the next byte is at offset 3.
  bytes.resize(bytes.size() + sizeof(T));
  std::memcpy(&bytes[bytes.size() - sizeof(T)], &value, sizeof(T));
}

DataType TypeOfData(const Node& object) {
  // An object with "words", or with no data at all, counts as U32. Two kinds at once are not
  // noticed here; ReadData refuses them.
  return object.Has("f32") ? DataType::F32 : object.Has("u8") ? DataType::U8 : DataType::U32;
}

// The values of one list, or zero words. Two lists in one object would be joined end to end.
Bytes ReadData(const Node& object) {
  // Presence counts, not content: an empty "f32" list beside a "u32" list is still two kinds.
  std::vector<std::string_view> given;
  for (std::string_view key : kDataKeys) {
    if (object.Has(key)) given.push_back(key);
  }
  if (given.size() > 1) {
    throw Error(object.Where() + " has data of two kinds, \"" + std::string(given[0]) + "\" and \"" +
                std::string(given[1]) + "\": it takes one");
  }
  const u32 words = object.Has("words") ? object.At("words").Number() : 0;
  // Checked before the allocation below, so an enormous count fails with a message instead of a
  // request for memory.
  if (words > kMaxZeroWords) {
    throw Error("\"words\": " + std::to_string(words) + " is more than the limit of " + std::to_string(kMaxZeroWords));
  }
  // Without "words" this starts empty and the one list given fills it from offset 0. "words": 3
  // gives 12 bytes, "u8": [1, 2, 3] gives 3. With no data key the result is empty, and the caller
  // decides whether that is allowed.
  Bytes bytes(size_t{words} * sizeof(u32));
  if (object.Has("u32")) object.At("u32").ForEachElement([&](const Node& value) { Append(bytes, value.Number()); });
  if (object.Has("f32")) object.At("f32").ForEachElement([&](const Node& value) { Append(bytes, value.Float()); });
  if (object.Has("u8")) {
    object.At("u8").ForEachElement([&](const Node& value) { Append(bytes, u8(value.Number(0, 255))); });
  }
  return bytes;
}

TexelFormat ReadFormat(const Node& object) {
  // The number beside each format is the size of a texel in bytes: three 32-bit channels make 12,
  // four 8-bit channels make 4. It must agree with the format, because sizes of images are worked
  // out from it.
  return Choose<TexelFormat>(object, "format",
                             {{"R32_UINT", {DxgiFormat::R32Uint, 4}},
                              {"R32_FLOAT", {DxgiFormat::R32Float, 4}},
                              {"R32G32_FLOAT", {DxgiFormat::R32G32Float, 8}},
                              {"R32G32B32_FLOAT", {DxgiFormat::R32G32B32Float, 12}},
                              {"R32G32B32A32_FLOAT", {DxgiFormat::R32G32B32A32Float, 16}},
                              {"R32G32B32A32_UINT", {DxgiFormat::R32G32B32A32Uint, 16}},
                              {"R8G8B8A8_UNORM", {DxgiFormat::R8G8B8A8Unorm, 4}}});
}

// Every format that a vertex attribute may have, with the bytes of an element.
TexelFormat ReadVertexFormat(const Node& object) {
  using enum DxgiFormat;
  // ReadDraw adds this size to the element's offset to find where its read ends: R16G16_FLOAT at
  // offset 12 ends at byte 16. A wrong size here would make CheckVertexBuffer accept or refuse the
  // wrong draws.
  return Choose<TexelFormat>(object, "format",
                             {{"R32G32B32A32_FLOAT", {R32G32B32A32Float, 16}},
                              {"R32G32B32A32_UINT", {R32G32B32A32Uint, 16}},
                              {"R32G32B32A32_SINT", {R32G32B32A32Sint, 16}},
                              {"R32G32B32_FLOAT", {R32G32B32Float, 12}},
                              {"R32G32B32_UINT", {R32G32B32Uint, 12}},
                              {"R32G32B32_SINT", {R32G32B32Sint, 12}},
                              {"R16G16B16A16_FLOAT", {R16G16B16A16Float, 8}},
                              {"R16G16B16A16_UNORM", {R16G16B16A16Unorm, 8}},
                              {"R16G16B16A16_UINT", {R16G16B16A16Uint, 8}},
                              {"R16G16B16A16_SNORM", {R16G16B16A16Snorm, 8}},
                              {"R16G16B16A16_SINT", {R16G16B16A16Sint, 8}},
                              {"R32G32_FLOAT", {R32G32Float, 8}},
                              {"R32G32_UINT", {R32G32Uint, 8}},
                              {"R32G32_SINT", {R32G32Sint, 8}},
                              {"R10G10B10A2_UNORM", {R10G10B10A2Unorm, 4}},
                              {"R10G10B10A2_UINT", {R10G10B10A2Uint, 4}},
                              {"R11G11B10_FLOAT", {R11G11B10Float, 4}},
                              {"R8G8B8A8_UNORM", {R8G8B8A8Unorm, 4}},
                              {"R8G8B8A8_UINT", {R8G8B8A8Uint, 4}},
                              {"R8G8B8A8_SNORM", {R8G8B8A8Snorm, 4}},
                              {"R8G8B8A8_SINT", {R8G8B8A8Sint, 4}},
                              {"R16G16_FLOAT", {R16G16Float, 4}},
                              {"R16G16_UNORM", {R16G16Unorm, 4}},
                              {"R16G16_UINT", {R16G16Uint, 4}},
                              {"R16G16_SNORM", {R16G16Snorm, 4}},
                              {"R16G16_SINT", {R16G16Sint, 4}},
                              {"R32_FLOAT", {R32Float, 4}},
                              {"R32_UINT", {R32Uint, 4}},
                              {"R32_SINT", {R32Sint, 4}},
                              {"R8G8_UNORM", {R8G8Unorm, 2}},
                              {"R8G8_UINT", {R8G8Uint, 2}},
                              {"R8G8_SNORM", {R8G8Snorm, 2}},
                              {"R8G8_SINT", {R8G8Sint, 2}},
                              {"R16_FLOAT", {R16Float, 2}},
                              {"R16_UNORM", {R16Unorm, 2}},
                              {"R16_UINT", {R16Uint, 2}},
                              {"R16_SNORM", {R16Snorm, 2}},
                              {"R16_SINT", {R16Sint, 2}},
                              {"R8_UNORM", {R8Unorm, 1}},
                              {"R8_UINT", {R8Uint, 1}},
                              {"R8_SNORM", {R8Snorm, 1}},
                              {"R8_SINT", {R8Sint, 1}},
                              {"B8G8R8A8_UNORM", {B8G8R8A8Unorm, 4}},
                              {"B8G8R8X8_UNORM", {B8G8R8X8Unorm, 4}}});
}

// An image, given or made of zeros, holds no more than an input file may.
Image ReadImage(const Node& object) {
  // Width comes first, then height. Neither may be 0, so an image holds at least one texel.
  const std::vector<Node> size = object.At("size").Elements(2);
  const Image image{ReadFormat(object), size[0].Number(1, kMaxImageSize), size[1].Number(1, kMaxImageSize)};
  // The product needs 64 bits. 16384 texels of 16 bytes are 262144 bytes a row, and 16384 such
  // rows are 2^32 bytes, which a u32 would wrap to 0 and so pass the limit.
  const u64 bytes = u64(image.RowSize()) * image.height;
  if (bytes > kInputFileLimit) {
    throw Error("a texture of " + std::to_string(image.width) + " by " + std::to_string(image.height) + " holds " +
                std::to_string(bytes) + " bytes, more than the limit of " + std::to_string(kInputFileLimit));
  }
  return image;
}

Register ReadRegister(const std::string& name) {
  // One letter and one to seven digits. The length is tested first, so name[0] exists, and seven
  // digits reach 9999999 at most, so stoul cannot overflow and the cast to u32 loses nothing.
  const bool wellFormed = name.size() >= 2 && name.size() <= 8 && std::string_view("btus").find(name[0]) != name.npos &&
                          name.find_first_not_of("0123456789", 1) == name.npos;
  if (!wellFormed) throw Error('"' + Cut(name) + "\" is not a register");
  return {name[0], u32(std::stoul(name.substr(1)))};
}

// Tests what ReadBinding cannot, since it does not know the register, and what depends on several
// members together. It expects a binding as ReadBinding returns it, with the stride and the image
// already filled in.
void CheckBinding(Register reg, const Binding& binding) {
  using Kind = Binding::Kind;
  const Kind kind = binding.kind;
  // The reason is built even when the condition holds, so its text may use just values that are
  // valid for any kind of binding.
  const auto require = [&](bool condition, const std::string& reason) {
    if (!condition) throw Error("binding " + reg.Name() + ' ' + reason);
  };
  // Comparing the two truths works both ways: constants on t0 are refused, and so is a raw buffer
  // on b0. The same holds for samplers and s registers; t and u registers share the remaining
  // kinds.
  require((reg.kind == 'b') == (kind == Kind::Constants) && (reg.kind == 's') == (kind == Kind::Sampler),
          "is of a kind that its register cannot take");
  // A texture without data has been filled with zeros by ReadBinding before it gets here, so it
  // passes.
  require(kind == Kind::Sampler || !binding.data.empty(), "has no data");
  require(kind != Kind::Texture2D || binding.data.size() == size_t{binding.image.RowSize()} * binding.image.height,
          "has data that does not fit its size");
  require(kind != Kind::Constants || binding.data.size() <= kMaxConstantBufferBytes,
          "has " + std::to_string(binding.data.size()) + " bytes, more than the " +
              std::to_string(kMaxConstantBufferBytes) + " of a constant buffer");
  // The kind is tested before the remainder is taken. For a structured binding ReadBinding has
  // made sure that the stride is at least 1, so there is no division by zero. 40 bytes at a stride
  // of 16 are refused, 48 are taken.
  require(kind != Kind::Structured || binding.data.size() % binding.stride == 0,
          "has " + std::to_string(binding.data.size()) + " bytes, which are no whole number of its " +
              std::to_string(binding.stride) + "-byte structures");
  require(!binding.counter || reg.kind == 'u', "cannot have a counter");
  require(binding.via != Binding::Via::RootConstants || kind == Kind::Constants, "cannot go in root constants");
  require(binding.via != Binding::Via::Static || kind == Kind::Sampler, "cannot be static");
  // In Direct3D 12 a root descriptor is a bare address of a buffer, with no format, size or
  // counter. Typed buffers, textures and buffers with a counter therefore need a descriptor in a
  // table.
  require(binding.via != Binding::Via::RootDescriptor ||
              (!binding.counter && (kind == Kind::Constants || kind == Kind::Raw || kind == Kind::Structured)),
          "cannot go in a root descriptor");
}

// The keys of a binding besides "kind" and "via", by its kind.
void RefuseUnknownBindingKeys(const Node& object, Binding::Kind kind) {
  using Kind = Binding::Kind;
  // "via" is let through for each kind; CheckBinding then decides whether the kind can go that
  // way. A sampler takes no data keys.
  switch (kind) {
    case Kind::Constants:
    case Kind::Raw: return RefuseUnknownKeys(object, {"kind", "via"}, DataKeys::Taken);
    case Kind::Structured: return RefuseUnknownKeys(object, {"kind", "via", "stride", "counter"}, DataKeys::Taken);
    case Kind::Typed: return RefuseUnknownKeys(object, {"kind", "via", "format"}, DataKeys::Taken);
    case Kind::Texture2D: return RefuseUnknownKeys(object, {"kind", "via", "format", "size"}, DataKeys::Taken);
    case Kind::Sampler: return RefuseUnknownKeys(object, {"kind", "via", "filter", "address"});
  }
}

Binding ReadBinding(const Node& object) {
  using Kind = Binding::Kind;
  using Via = Binding::Via;
  // The kind is read first because it decides which other keys are allowed, and the keys are
  // checked before any of their values is read.
  const Kind kind = Choose<Kind>(object, "kind",
                                 {{"constants", Kind::Constants},
                                  {"raw", Kind::Raw},
                                  {"structured", Kind::Structured},
                                  {"typed", Kind::Typed},
                                  {"texture2d", Kind::Texture2D},
                                  {"sampler", Kind::Sampler}});
  RefuseUnknownBindingKeys(object, kind);
  // For a sampler this gives no bytes, as its data keys were refused above.
  Binding binding{.kind = kind, .data = ReadData(object)};
  if (object.Has("via")) {
    binding.via = Choose<Via>(
        object, "via",
        {{"root-constants", Via::RootConstants}, {"root-descriptor", Via::RootDescriptor}, {"static", Via::Static}});
  }
  switch (binding.kind) {
    case Kind::Constants:
    case Kind::Raw: break;
    case Kind::Structured:
      // The lower bound of 1 is what lets CheckBinding divide by the stride.
      binding.stride = object.At("stride").Number(1, kMaxStride);
      if (object.Has("counter")) binding.counter = object.At("counter").Number();
      break;
    case Kind::Typed: binding.image.texel = ReadFormat(object); break;
    case Kind::Texture2D:
      binding.image = ReadImage(object);
      // A texture without data is made of zeros, sized by its image. Data that was given is left
      // as it is, even if too short, so that CheckBinding can refuse it.
      if (binding.data.empty()) binding.data.resize(size_t{binding.image.RowSize()} * binding.image.height);
      break;
    case Kind::Sampler:
      binding.linearFilter = Choose<bool>(object, "filter", {{"point", false}, {"linear", true}});
      binding.wrap = Choose<bool>(object, "address", {{"clamp", false}, {"wrap", true}});
      break;
  }
  return binding;
}

// Empties the lists and objects of a tree from the innermost out. The tree would free a list by first moving its
// values onto a stack of its own, as much memory again as the list; freed one by one, they take none.
void Release(Json& value) {
  // Recursion goes no deeper than the tree, which ParseJson limits to kMaxNesting levels. Children
  // are emptied before their parent is cleared, so the parser's own cleanup finds nothing nested
  // to move.
  if (value.is_array()) {
    for (Json& element : value) Release(element);
    value.get_ref<Json::array_t&>().clear();
  } else if (value.is_object()) {
    for (auto& [key, member] : value.items()) Release(member);
    value.get_ref<Json::object_t&>().clear();
  }
}

// Parses a job's text. Of two equal keys in one object the parser would keep the last; such a job is refused. So is
// one that nests deeper than any job needs, or holds a list longer than any buffer may be, before the parser's tree
// grows past what the reader would take.
Json ParseJson(const Bytes& text) {
  // The objects and lists open so far: the keys met in an object and the last of them, which names what it opens;
  // the values met in a list.
  struct Open {
    // Decides which of the other members count: keys and lastKey are for an object, values is for
    // a list.
    bool isList = false;
    std::set<std::string> keys;
    std::string lastKey;
    // Counts the values that are finished, so while an element is still open this is its index:
    // after two finished elements the third is at 2.
    size_t values = 0;
  };
  // One entry for each object or list that has started and not ended, the outermost first. Its
  // size is the present depth.
  std::vector<Open> open;
  // The path to the innermost object or list.
  const auto where = [&] {
    std::string path;
    // Stops before the innermost entry, since each outer one names what it opened. An object at
    // key "draw", an object at key "layout" and a list give "draw/layout". With one entry open the
    // result is the job itself.
    for (size_t level = 0; level + 1 < open.size(); ++level) {
      const Open& outer = open[level];
      path = PathTo(path.empty() ? kTheJob : path, outer.isList ? std::to_string(outer.values) : outer.lastKey);
    }
    return path.empty() ? std::string(kTheJob) : path;
  };
  // A list past the limit keeps none of its further values, and is refused once the text has been read, when its
  // tree can be freed without the parser's help.
  std::optional<std::string> refusal;
  const auto countValue = [&] {
    // Counts in a list alone; for a member of an object, or the root, the test ends before the
    // increment. The result goes back to the parser, which drops a value when told false.
    if (open.empty() || !open.back().isList || ++open.back().values <= kMaxListValues) return true;
    // The first list to pass the limit gives the message; later values must not replace it.
    if (!refusal) {
      refusal = where() + " holds more than " + std::to_string(kMaxListValues) + " values: data is limited to " +
                std::to_string(kMaxZeroWords) + " words";
    }
    return false;
  };
  const auto enter = [&](bool isList) {
    // Tested before the push, so 32 levels are accepted and the 33rd is refused as soon as its
    // bracket is met.
    if (open.size() == kMaxNesting) {
      throw Error("the job nests objects and lists more than " + std::to_string(kMaxNesting) + " deep");
    }
    open.push_back({.isList = isList});
  };
  // The callback runs while the text is being parsed, so a repeated key or deep nesting stops the
  // parse at once. It keeps a value by returning true.
  Json job = Json::parse(text, [&](int, Json::parse_event_t event, const Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: enter(false); break;
      case Json::parse_event_t::array_start: enter(true); break;
      case Json::parse_event_t::object_end:
      // The finished object or list is popped first, so that countValue sees its parent and counts
      // it there as one value.
      case Json::parse_event_t::array_end: open.pop_back(); return countValue();
      case Json::parse_event_t::key:
        // insert reports false in `second` for a key already met in this object. The same key in
        // another object is no repeat, as each has its own set.
        if (!open.back().keys.insert(parsed.get<std::string>()).second) {
          throw Error("key \"" + Cut(parsed.get<std::string>()) + "\" is given twice in " + where());
        }
        // Kept for where(): if the value that follows is an object or a list, this key is its name
        // in the path.
        open.back().lastKey = parsed.get<std::string>();
        break;
      case Json::parse_event_t::value: return countValue();
    }
    return true;
  });
  // The tree still holds up to kMaxListValues values of the long list, so it is emptied by Release
  // before the throw would destroy it.
  if (refusal) {
    Release(job);
    throw Error(*refusal);
  }
  return job;
}

// The tree of a job, freed value by value when it goes.
struct ParsedJob {
  explicit ParsedJob(Json parsed) : json(std::move(parsed)) {}
  // Deleting the copy also leaves the type without a move, so the tree stays at one address for
  // the nodes that point into it.
  ParsedJob(const ParsedJob&) = delete;
  ParsedJob& operator=(const ParsedJob&) = delete;
  // Runs as well when reading throws, so a refused job is freed in the same way as an accepted
  // one.
  ~ParsedJob() { Release(json); }

  Json json;
};

// A draw's vertex buffer is its own data, stride and layout, or those of the draw of the job that its `vertex_buffer`
// names. The other job's tree is kept beside the node that points into it.
struct VertexBuffer {
  // Null when the draw uses its own vertex buffer. Otherwise it must live as long as `node` is
  // read.
  std::shared_ptr<const Json> other;
  Node node;
};

VertexBuffer VertexBufferOf(const Node& draw, const std::filesystem::path& folder) {
  // The draw's own node serves as the source, so ReadDraw reads data, stride and layout through
  // buffer.node in both cases.
  if (!draw.Has("vertex_buffer")) return {nullptr, draw};
  // Having both would leave it unclear which one counts, so the draw's own stride, layout and data
  // keys are refused, not ignored.
  const auto refuseOwn = [&](std::string_view key) {
    if (draw.Has(key)) {
      throw Error("a draw whose vertex buffer comes from another job has its own \"" + std::string(key) + '"');
    }
  };
  refuseOwn("stride");
  refuseOwn("layout");
  std::ranges::for_each(kDataKeys, refuseOwn);
  const std::string file = draw.At("vertex_buffer").Text();
  // The name is taken relative to the folder of the job that is being read. The tree goes onto the
  // heap before any node points into it, so returning the struct does not move it.
  auto other = std::make_shared<const Json>(ParseJson(ReadFile(folder / file)));
  // The file name takes the place of the root in paths, so a message about this tree begins with
  // that name, not with a key that seems to be in the first job.
  const Node job(*other, Cut(file));
  const std::optional<Node> otherDraw = job.Find("draw");
  // One step is the limit: the other draw may not borrow in its turn. So there is no chain to
  // follow, and two jobs that name each other cannot loop.
  if (!otherDraw || otherDraw->Has("vertex_buffer")) throw Error("a vertex buffer comes from a draw that has its own");
  return {other, *otherDraw};
}

// The most vertices that the draw reads: its count, or past the highest of its indices.
u64 VerticesRead(const Draw& draw) {
  // A draw without indices reads vertices 0 to its count less one.
  if (draw.indices.empty()) return draw.vertexCount;
  u64 read = 0;
  for (u32 index : draw.indices) {
    // With strip cuts on, the index 0xFFFFFFFF ends a strip and reads no vertex; without them it
    // is an index like the others. Widening before adding 1 keeps it from wrapping to 0. Indices
    // 0, 5 and a cut give 6.
    if (!(draw.cutsStrips && index == ~0u)) read = std::max(read, u64{index} + 1);
  }
  return read;
}

// Every element lies inside the stride, and every vertex that the draw reads inside the data.
void CheckVertexBuffer(const Draw& draw, const std::vector<u32>& elementEnds) {
  // The furthest byte that any element reads within one vertex. elementEnds runs parallel to
  // draw.layout, one end for each element.
  u32 vertexEnd = 0;
  for (size_t element = 0; element < draw.layout.size(); ++element) {
    const VertexElement& layout = draw.layout[element];
    // A stride of 0 makes all vertices read the same bytes, so there is no next vertex to run
    // into; the size of the data is then the bound.
    if (draw.stride != 0 && elementEnds[element] > draw.stride) {
      throw Error("draw/layout/" + std::to_string(element) + " reads bytes " + std::to_string(layout.offset) + " to " +
                  std::to_string(elementEnds[element]) + " of a vertex, past its stride of " +
                  std::to_string(draw.stride));
    }
    vertexEnd = std::max(vertexEnd, elementEnds[element]);
  }
  const u64 vertices = VerticesRead(draw);
  // Without a layout nothing is fetched from the buffer. The test for 0 vertices also keeps
  // `vertices - 1` below from wrapping.
  if (draw.layout.empty() || vertices == 0) return;
  // The last vertex needs its elements, not its whole stride. Three vertices at a stride of 16
  // whose elements end at byte 12 need 2 * 16 + 12 = 44 bytes, not 48. The sum is done in 64 bits,
  // as indices can reach 2^32 - 1.
  const u64 needed = (vertices - 1) * draw.stride + vertexEnd;
  if (needed > draw.vertices.size()) {
    throw Error("the draw reads " + std::to_string(vertices) + " vertices, " + std::to_string(needed) +
                " bytes of its vertex buffer, which holds " + std::to_string(draw.vertices.size()));
  }
}

Draw ReadDraw(const Node& object, const std::filesystem::path& folder) {
  RefuseUnknownKeys(object,
                    {"topology", "control_points", "vertices", "indices", "instances", "strip_cut", "stride", "layout",
                     "vertex_buffer"},
                    DataKeys::Taken);
  // Must stay in scope to the end of the function: it owns the other job's tree, from which the
  // data, stride and layout are read below.
  const VertexBuffer buffer = VertexBufferOf(object, folder);
  Draw draw{.instanceCount = object.Has("instances") ? object.At("instances").Number() : 1,
            .vertices = ReadData(buffer.node)};
  if (object.Has("topology")) {
    draw.topology = Choose<Topology>(object, "topology",
                                     {{"triangle_list", Topology::TriangleList},
                                      {"triangle_strip", Topology::TriangleStrip},
                                      {"point_list", Topology::PointList},
                                      {"line_list", Topology::LineList},
                                      {"line_strip", Topology::LineStrip},
                                      {"patch_list", Topology::PatchList},
                                      {"line_list_adjacency", Topology::LineListAdjacency},
                                      {"line_strip_adjacency", Topology::LineStripAdjacency},
                                      {"triangle_list_adjacency", Topology::TriangleListAdjacency},
                                      {"triangle_strip_adjacency", Topology::TriangleStripAdjacency}});
  }
  // A patch list must give its control points, and another topology must not, so the number is
  // never silently ignored.
  if (draw.topology == Topology::PatchList) {
    draw.controlPoints = object.At("control_points").Number(1, kMaxControlPoints);
  } else if (object.Has("control_points")) {
    throw Error("control points are for a patch_list");
  }
  // Counts and indices come from `object`, the draw itself, even when the vertex buffer is
  // borrowed. With neither key, the read of "vertices" below reports what is missing.
  if (object.Has("indices") && object.Has("vertices")) {
    throw Error("a draw has either \"vertices\" or \"indices\"");
  }
  if (object.Has("indices")) {
    object.At("indices").ForEachElement([&](const Node& index) { draw.indices.push_back(index.Number()); });
  } else {
    draw.vertexCount = object.At("vertices").Number();
  }
  draw.cutsStrips = object.Has("strip_cut") && object.At("strip_cut").Truth();
  // An empty list of indices is refused here too, not just a missing one.
  if (draw.cutsStrips && draw.indices.empty()) throw Error("a strip cut needs indices");
  std::vector<u32> elementEnds;
  if (buffer.node.Has("layout")) {
    for (const Node& element : buffer.node.At("layout").Elements()) {
      RefuseUnknownKeys(element, {"register", "format", "offset"});
      // Read inside the loop, so a stride is required as soon as the layout has one element, and
      // an empty layout does not ask for it.
      draw.stride = buffer.node.At("stride").Number(0, kMaxStride);
      const TexelFormat format = ReadVertexFormat(element);
      const u32 offset = element.At("offset").Number(0, kMaxStride);
      draw.layout.push_back({element.At("register").Number(), format.format, offset});
      // Pushed together with the element above, which keeps the two lists in step. At most 2048 +
      // 16, so the sum cannot overflow.
      elementEnds.push_back(offset + format.size);
    }
  }
  // Catches a stride beside a missing or an empty layout, where it would have no effect.
  if (draw.layout.empty() && buffer.node.Has("stride")) throw Error("a vertex stride needs a layout");
  // Must come last: it needs the indices, the strip cut, the stride and the whole layout.
  CheckVertexBuffer(draw, elementEnds);
  return draw;
}

StreamOutput ReadStreamOutput(const Node& object) {
  // The mask has one bit for each of the four components of a register, so 15 takes them all and 5
  // takes the first and the third.
  constexpr u32 kStreams = 4, kBuffers = 4, kWholeMask = 15;
  StreamOutput output;
  RefuseUnknownKeys(object, {"entries", "buffers", "rasterized_stream"});
  // Buffers are read before entries, because each entry is checked against the number of buffers
  // given.
  for (const Node& buffer : object.At("buffers").Elements()) {
    RefuseUnknownKeys(buffer, {"stride", "filled"}, DataKeys::Taken);
    output.buffers.push_back({.stride = buffer.At("stride").Number(4, kMaxStride),
                              .data = ReadData(buffer),
                              .filled = buffer.Has("filled") ? buffer.At("filled").Number() : 0});
    // The range begins at 4, so a stride of 0 has been refused already; 12 passes and 10 does not.
    if (output.buffers.back().stride % 4 != 0) throw Error("a stream-out stride is not a whole number of dwords");
  }
  if (output.buffers.size() > kBuffers) throw Error("there are at most four stream-out buffers");
  for (const Node& entry : object.At("entries").Elements()) {
    RefuseUnknownKeys(entry, {"stream", "buffer", "register", "mask"});
    const Node reg = entry.At("register");
    const u32 buffer = entry.At("buffer").Number(0, kBuffers - 1);
    // Number has limited the index to 0 to 3; this further requires that the job describes that
    // buffer. With two buffers given, index 2 is refused.
    if (buffer >= output.buffers.size()) throw Error("stream-out buffer " + std::to_string(buffer) + " is not given");
    // "register" must be written, but may be null, which leaves reg empty. A missing "stream"
    // means stream 0.
    output.entries.push_back({.stream = entry.Has("stream") ? entry.At("stream").Number(0, kStreams - 1) : 0,
                              .buffer = buffer,
                              .reg = reg.Value().is_null() ? std::nullopt : std::optional(reg.Number()),
                              .mask = entry.At("mask").Number(1, kWholeMask)});
  }
  // Three cases: a missing key keeps the default of StreamOutput, null clears the stream, and a
  // number from 0 to 3 selects it.
  if (const std::optional<Node> rasterized = object.Find("rasterized_stream")) {
    if (rasterized->Value().is_null()) {
      output.rasterizedStream.reset();
    } else {
      output.rasterizedStream = rasterized->Number(0, kStreams - 1);
    }
  }
  return output;
}

Blending ReadBlending(const Node& object) {
  RefuseUnknownKeys(object, {"source", "destination", "operation"});
  using enum ddi::Blend;
  // Held in a variable because source and destination share the list; its array then lives as long
  // as the variable.
  const Choices<ddi::Blend> factors = {{"zero", Zero},           {"one", One},
                                       {"src_color", SrcColor},  {"inv_src_color", InvSrcColor},
                                       {"src_alpha", SrcAlpha},  {"inv_src_alpha", InvSrcAlpha},
                                       {"dest_alpha", DstAlpha}, {"inv_dest_alpha", InvDstAlpha},
                                       {"dest_color", DstColor}, {"inv_dest_color", InvDstColor}};
  using ddi::BlendOp;
  // All three keys are required. Braces evaluate from left to right, so the first bad key in this
  // order is the one reported.
  return {Choose<ddi::Blend>(object, "source", factors), Choose<ddi::Blend>(object, "destination", factors),
          Choose<BlendOp>(object, "operation",
                          {{"add", BlendOp::Add},
                           {"subtract", BlendOp::Subtract},
                           {"rev_subtract", BlendOp::ReverseSubtract},
                           {"min", BlendOp::Min},
                           {"max", BlendOp::Max}})};
}

DepthTest ReadDepthTest(const Node& object) {
  RefuseUnknownKeys(object, {"format", "function", "clear"});
  using enum ddi::CompareFunc;
  // "D32_FLOAT" is the one format accepted, yet the job must name it, as it must name the function
  // and the clear value.
  return {Choose<DxgiFormat>(object, "format", {{"D32_FLOAT", DxgiFormat::D32Float}}),
          Choose<ddi::CompareFunc>(object, "function",
                                   {{"never", Never},
                                    {"less", Less},
                                    {"equal", Equal},
                                    {"less_equal", LessEqual},
                                    {"greater", Greater},
                                    {"not_equal", NotEqual},
                                    {"greater_equal", GreaterEqual},
                                    {"always", Always}}),
          object.At("clear").Float()};
}

// Rules between the parts of a job, which the readers of single parts cannot see. It runs once all
// parts are filled in.
void CheckShape(const Job& job) {
  for (const auto& [stage, code] : job.shaders) {
    // The length is tested first, so both characters exist. Accepted are "cs", "vs", "hs", "ds",
    // "gs" and "ps".
    if (stage.size() != 2 || stage[1] != 's' || std::string_view("cvhdgp").find(stage[0]) == stage.npos) {
      throw Error("unknown shader stage \"" + Cut(stage) + '"');
    }
  }
  const bool compute = job.shaders.contains("cs");
  // "cs" alone passes, and so does "vs" with or without others. "cs" with "ps" fails, as do "ps"
  // alone and a job with no shaders.
  if (compute ? job.shaders.size() > 1 : !job.shaders.contains("vs")) {
    throw Error("the job needs either a compute shader alone or a vertex shader");
  }
  if (job.dispatch && !compute) throw Error("a dispatch needs a compute shader");
  if (job.draw && compute) throw Error("a draw needs a vertex shader");
  if (job.streamOut && !job.draw) throw Error("stream output needs a draw");
  if ((job.blend || job.depth) && !job.target) throw Error("blending and a depth test need a target");
  // Such a job would pass whatever its shaders computed.
  if ((job.dispatch || job.draw) && job.expect.empty()) throw Error("a dispatch or a draw needs an expect");
}

// A tolerance is given for floats and bytes alone: whole words match exactly.
Expectation ReadExpectation(const Node& object) {
  RefuseUnknownKeys(object, {"tolerance"}, DataKeys::Taken);
  const DataType type = TypeOfData(object);
  const std::optional<Node> given = object.Find("tolerance");
  // Refused even if the tolerance is 0. Since TypeOfData gives U32 for "words", an expectation of
  // zero words cannot have one either.
  if (given && type == DataType::U32) throw Error(object.Where() + " has a tolerance for whole words");
  const double tolerance = given ? given->Real() : 0.0;
  // Written as a negation so that a NaN, for which each comparison is false, would be refused too.
  if (!(tolerance >= 0)) throw Error(object.Where() + " has a tolerance below 0");
  return {type, ReadData(object), tolerance};
}

// The roads that the job names: at least one.
std::vector<Road> ReadRoads(const Node& list) {
  std::vector<Road> roads;
  for (const Node& road : list.Elements()) {
    const std::string name = road.Text();
    if (name == "d3d12") {
      roads.push_back(Road::D3d12);
    } else if (name == "layered") {
      roads.push_back(Road::Layered);
    } else {
      throw Error("no road is named " + Cut(name));
    }
  }
  // Reached for an empty list. A job without the key "roads" does not come here and keeps the
  // default of Job.
  if (roads.empty()) throw Error("\"roads\" names no road: the job would run nowhere");
  return roads;
}

// Fills a Job part by part, then checks the parts against each other. File names in the job are
// taken relative to `folder`. A missing optional key leaves that member of Job at its default;
// "shaders" is the one key that must be there.
Job ReadJob(const Node& object, const std::filesystem::path& folder) {
  RefuseUnknownKeys(
      object, {"shaders", "bindings", "dispatch", "draw", "stream_out", "target", "blend", "depth", "roads", "expect"});
  Job job;
  for (const auto& [stage, file] : object.At("shaders").Members()) job.shaders[stage] = ReadFile(folder / file.Text());
  if (const std::optional<Node> bindings = object.Find("bindings")) {
    for (const auto& [name, value] : bindings->Members()) {
      const Register reg = ReadRegister(name);
      // The binding is stored and then checked in place. A failed check throws out of the
      // function, so a job with a bad binding is never returned.
      CheckBinding(reg, job.bindings[reg] = ReadBinding(value));
    }
  }
  if (const std::optional<Node> dispatch = object.Find("dispatch")) {
    const std::vector<Node> groups = dispatch->Elements(3);
    job.dispatch = {groups[0].Number(), groups[1].Number(), groups[2].Number()};
    // Checked after the three counts are read, and for each dimension by itself; a count of 0
    // passes.
    for (u32 count : *job.dispatch) {
      if (count > ddi::kMaxDispatchGroups) {
        throw Error("\"dispatch\": " + std::to_string(count) + " groups in a dimension, where Direct3D 12 allows " +
                    std::to_string(ddi::kMaxDispatchGroups));
      }
    }
  }
  if (object.Has("draw")) job.draw = ReadDraw(object.At("draw"), folder);
  if (object.Has("stream_out")) job.streamOut = ReadStreamOutput(object.At("stream_out"));
  if (const std::optional<Node> target = object.Find("target")) {
    RefuseUnknownKeys(*target, {"format", "size"});
    // A target takes no data keys: its format and size describe the image, and what it should hold
    // is given under "expect".
    job.target = ReadImage(*target);
  }
  if (object.Has("blend")) job.blend = ReadBlending(object.At("blend"));
  if (object.Has("depth")) job.depth = ReadDepthTest(object.At("depth"));
  if (object.Has("roads")) job.roads = ReadRoads(object.At("roads"));
  if (const std::optional<Node> expect = object.Find("expect")) {
    for (const auto& [name, value] : expect->Members()) job.expect[name] = ReadExpectation(value);
  }
  // Both checks look at several members at once, so they must follow the last read above.
  CheckShape(job);
  CheckControlPoints(job);
  return job;
}

}  // namespace

Bytes ReadFile(const std::filesystem::path& path) {
  std::variant<Bytes, InputFileFault> read = ReadInputFile(path);
  // Moves the bytes out of the variant, so a large file is not copied.
  if (Bytes* bytes = std::get_if<Bytes>(&read)) return std::move(*bytes);
  const InputFileFault fault = std::get<InputFileFault>(read);
  if (fault == InputFileFault::CannotOpen) throw Error("cannot read " + Cut(path.string()));
  throw Error(Cut(path.string()) + " is " + Describe(fault));
}

Job ReadJob(const std::filesystem::path& path) {
  try {
    // The tree is a local that outlives the call below, whose nodes point into it. It is freed
    // when this function returns or throws.
    const ParsedJob job(ParseJson(ReadFile(path)));
    return ReadJob(Node(job.json, std::string(kTheJob)), path.parent_path());
  } catch (const Json::exception& error) {
    const std::string text = error.what();  // "[json.exception.KIND] reason"
    // Cuts off the library's tag and keeps the space after it, giving "malformed job: reason". If
    // there were no ']', find would return npos, npos + 1 is 0, and the whole text would be kept.
    throw Error("malformed job:" + text.substr(text.find(']') + 1));
  }
}

std::vector<u32> WordsOf(const Bytes& bytes) {
  // The division rounds down, so bytes that do not fill a last word are left out: 10 bytes give 2
  // words. The copy goes through memcpy because the bytes need not be aligned for u32.
  std::vector<u32> words(bytes.size() / sizeof(u32));
  std::memcpy(words.data(), bytes.data(), words.size() * sizeof(u32));
  return words;
}

Bytes BytesOf(std::span<const u32> words) {
  // The reverse of WordsOf: both copy the words in the machine's own byte order, so words survive
  // the way there and back unchanged.
  Bytes bytes(words.size_bytes());
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace qor::host
