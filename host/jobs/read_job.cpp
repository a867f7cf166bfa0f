// Reads a job from its JSON file, and refuses one that the runner could only misread.
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "common/input_file.h"
#include "host/jobs/job.h"
#include "host/runtime/error.h"
#include "interface/d3d12/commands.h"

namespace qor::host {
namespace {

using Json = nlohmann::json;

constexpr u32 kMaxImageSize = 16384;
// A buffer of zeros may be as large as an input file.
constexpr u32 kMaxZeroWords = kInputFileLimit / sizeof(u32);

template <typename T>
using Choices = std::initializer_list<std::pair<std::string_view, T>>;

using Keys = std::initializer_list<std::string_view>;

// The keys of data, of which an object holds one at most.
constexpr std::string_view kDataKeys[] = {"u32", "f32", "u8", "words"};

enum class DataKeys { Refused, Taken };

// A key that the reader would not read is refused: a misspelt one would leave the job checking less than it says.
// `where` names the object, as the path of keys that leads to it.
void RefuseUnknownKeys(const Json& object, const std::string& where, Keys known, DataKeys data = DataKeys::Refused) {
  if (!object.is_object()) throw Error(where + " is not an object");
  for (const auto& [key, value] : object.items()) {
    const bool isData = std::ranges::find(kDataKeys, key) != std::end(kDataKeys);
    if (std::ranges::find(known, key) == known.end() && !(isData && data == DataKeys::Taken)) {
      throw Error("unknown key \"" + key + "\" in " + where);
    }
  }
}

template <typename T>
T Choose(const Json& object, const char* key, Choices<T> choices) {
  const std::string name = object.at(key);
  for (const auto& [choice, value] : choices) {
    if (choice == name) return value;
  }
  throw Error("unknown " + std::string(key) + " \"" + name + '"');
}

u32 Number(const Json& value, u32 low = 0, u32 high = ~0u) {
  if (value.is_number_unsigned() && value >= low && value <= high) return value;
  throw Error(value.dump() + " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
}

template <typename T>
void Append(Bytes& bytes, T value) {
  bytes.resize(bytes.size() + sizeof(T));
  std::memcpy(&bytes[bytes.size() - sizeof(T)], &value, sizeof(T));
}

DataType TypeOfData(const Json& object) {
  return object.contains("f32") ? DataType::F32 : object.contains("u8") ? DataType::U8 : DataType::U32;
}

// The values of one list, or zero words. Two lists in one object would be joined end to end.
Bytes ReadData(const Json& object, const std::string& where) {
  std::vector<std::string_view> given;
  for (std::string_view key : kDataKeys) {
    if (object.contains(key)) given.push_back(key);
  }
  if (given.size() > 1) {
    throw Error(where + " has data of two kinds, \"" + std::string(given[0]) + "\" and \"" + std::string(given[1]) +
                "\": it takes one");
  }
  const Json none = Json::array();
  const u32 words = Number(object.value("words", Json(0u)));
  if (words > kMaxZeroWords) {
    throw Error("\"words\": " + std::to_string(words) + " is more than the limit of " + std::to_string(kMaxZeroWords));
  }
  Bytes bytes(size_t{words} * sizeof(u32));
  for (const Json& value : object.value("u32", none)) Append(bytes, Number(value));
  for (const Json& value : object.value("f32", none)) Append(bytes, value.get<float>());
  for (const Json& value : object.value("u8", none)) Append(bytes, u8(Number(value, 0, 255)));
  return bytes;
}

TexelFormat ReadFormat(const Json& object) {
  return Choose<TexelFormat>(object, "format",
                             {{"R32_UINT", {DxgiFormat::R32Uint, 4}},
                              {"R32_FLOAT", {DxgiFormat::R32Float, 4}},
                              {"R32G32_FLOAT", {DxgiFormat::R32G32Float, 8}},
                              {"R32G32B32_FLOAT", {DxgiFormat::R32G32B32Float, 12}},
                              {"R32G32B32A32_FLOAT", {DxgiFormat::R32G32B32A32Float, 16}},
                              {"R32G32B32A32_UINT", {DxgiFormat::R32G32B32A32Uint, 16}},
                              {"R8G8B8A8_UNORM", {DxgiFormat::R8G8B8A8Unorm, 4}}});
}

// Every format that a vertex attribute may have.
DxgiFormat ReadVertexFormat(const Json& object) {
  using enum DxgiFormat;
  return Choose<DxgiFormat>(object, "format",
                            {{"R32G32B32A32_FLOAT", R32G32B32A32Float},
                             {"R32G32B32A32_UINT", R32G32B32A32Uint},
                             {"R32G32B32A32_SINT", R32G32B32A32Sint},
                             {"R32G32B32_FLOAT", R32G32B32Float},
                             {"R32G32B32_UINT", R32G32B32Uint},
                             {"R32G32B32_SINT", R32G32B32Sint},
                             {"R16G16B16A16_FLOAT", R16G16B16A16Float},
                             {"R16G16B16A16_UNORM", R16G16B16A16Unorm},
                             {"R16G16B16A16_UINT", R16G16B16A16Uint},
                             {"R16G16B16A16_SNORM", R16G16B16A16Snorm},
                             {"R16G16B16A16_SINT", R16G16B16A16Sint},
                             {"R32G32_FLOAT", R32G32Float},
                             {"R32G32_UINT", R32G32Uint},
                             {"R32G32_SINT", R32G32Sint},
                             {"R10G10B10A2_UNORM", R10G10B10A2Unorm},
                             {"R10G10B10A2_UINT", R10G10B10A2Uint},
                             {"R11G11B10_FLOAT", R11G11B10Float},
                             {"R8G8B8A8_UNORM", R8G8B8A8Unorm},
                             {"R8G8B8A8_UINT", R8G8B8A8Uint},
                             {"R8G8B8A8_SNORM", R8G8B8A8Snorm},
                             {"R8G8B8A8_SINT", R8G8B8A8Sint},
                             {"R16G16_FLOAT", R16G16Float},
                             {"R16G16_UNORM", R16G16Unorm},
                             {"R16G16_UINT", R16G16Uint},
                             {"R16G16_SNORM", R16G16Snorm},
                             {"R16G16_SINT", R16G16Sint},
                             {"R32_FLOAT", R32Float},
                             {"R32_UINT", R32Uint},
                             {"R32_SINT", R32Sint},
                             {"R8G8_UNORM", R8G8Unorm},
                             {"R8G8_UINT", R8G8Uint},
                             {"R8G8_SNORM", R8G8Snorm},
                             {"R8G8_SINT", R8G8Sint},
                             {"R16_FLOAT", R16Float},
                             {"R16_UNORM", R16Unorm},
                             {"R16_UINT", R16Uint},
                             {"R16_SNORM", R16Snorm},
                             {"R16_SINT", R16Sint},
                             {"R8_UNORM", R8Unorm},
                             {"R8_UINT", R8Uint},
                             {"R8_SNORM", R8Snorm},
                             {"R8_SINT", R8Sint},
                             {"B8G8R8A8_UNORM", B8G8R8A8Unorm},
                             {"B8G8R8X8_UNORM", B8G8R8X8Unorm}});
}

// An image, given or made of zeros, holds no more than an input file may.
Image ReadImage(const Json& object) {
  const Json& size = object.at("size");
  const Image image{ReadFormat(object), Number(size.at(0), 1, kMaxImageSize), Number(size.at(1), 1, kMaxImageSize)};
  const u64 bytes = u64(image.RowSize()) * image.height;
  if (bytes > kInputFileLimit) {
    throw Error("a texture of " + std::to_string(image.width) + " by " + std::to_string(image.height) + " holds " +
                std::to_string(bytes) + " bytes, more than the limit of " + std::to_string(kInputFileLimit));
  }
  return image;
}

Register ReadRegister(const std::string& name) {
  const bool wellFormed = name.size() >= 2 && name.size() <= 8 && std::string_view("btus").find(name[0]) != name.npos &&
                          name.find_first_not_of("0123456789", 1) == name.npos;
  if (!wellFormed) throw Error('"' + name + "\" is not a register");
  return {name[0], u32(std::stoul(name.substr(1)))};
}

void CheckBinding(Register reg, const Binding& binding) {
  using Kind = Binding::Kind;
  const Kind kind = binding.kind;
  const auto require = [&](bool condition, const char* reason) {
    if (!condition) throw Error("binding " + reg.Name() + ' ' + reason);
  };
  require((reg.kind == 'b') == (kind == Kind::Constants) && (reg.kind == 's') == (kind == Kind::Sampler),
          "is of a kind that its register cannot take");
  require(kind == Kind::Sampler || !binding.data.empty(), "has no data");
  require(kind != Kind::Texture2D || binding.data.size() == size_t{binding.image.RowSize()} * binding.image.height,
          "has data that does not fit its size");
  require(!binding.counter || reg.kind == 'u', "cannot have a counter");
  require(binding.via != Binding::Via::RootConstants || kind == Kind::Constants, "cannot go in root constants");
  require(binding.via != Binding::Via::RootDescriptor ||
              (!binding.counter && (kind == Kind::Constants || kind == Kind::Raw || kind == Kind::Structured)),
          "cannot go in a root descriptor");
}

// The keys of a binding besides "kind" and "via", by its kind.
void RefuseUnknownBindingKeys(const Json& object, const std::string& where, Binding::Kind kind) {
  using Kind = Binding::Kind;
  switch (kind) {
    case Kind::Constants:
    case Kind::Raw: return RefuseUnknownKeys(object, where, {"kind", "via"}, DataKeys::Taken);
    case Kind::Structured:
      return RefuseUnknownKeys(object, where, {"kind", "via", "stride", "counter"}, DataKeys::Taken);
    case Kind::Typed: return RefuseUnknownKeys(object, where, {"kind", "via", "format"}, DataKeys::Taken);
    case Kind::Texture2D: return RefuseUnknownKeys(object, where, {"kind", "via", "format", "size"}, DataKeys::Taken);
    case Kind::Sampler: return RefuseUnknownKeys(object, where, {"kind", "via", "filter", "address"});
  }
}

Binding ReadBinding(const Json& object, const std::string& where) {
  using Kind = Binding::Kind;
  using Via = Binding::Via;
  if (!object.is_object()) throw Error(where + " is not an object");
  const Kind kind = Choose<Kind>(object, "kind",
                                 {{"constants", Kind::Constants},
                                  {"raw", Kind::Raw},
                                  {"structured", Kind::Structured},
                                  {"typed", Kind::Typed},
                                  {"texture2d", Kind::Texture2D},
                                  {"sampler", Kind::Sampler}});
  RefuseUnknownBindingKeys(object, where, kind);
  Binding binding{.kind = kind, .data = ReadData(object, where)};
  if (object.contains("via")) {
    binding.via =
        Choose<Via>(object, "via", {{"root-constants", Via::RootConstants}, {"root-descriptor", Via::RootDescriptor}});
  }
  switch (binding.kind) {
    case Kind::Constants:
    case Kind::Raw: break;
    case Kind::Structured:
      binding.stride = Number(object.at("stride"), 1);
      if (object.contains("counter")) binding.counter = Number(object["counter"]);
      break;
    case Kind::Typed: binding.image.texel = ReadFormat(object); break;
    case Kind::Texture2D:
      binding.image = ReadImage(object);
      if (binding.data.empty()) binding.data.resize(size_t{binding.image.RowSize()} * binding.image.height);
      break;
    case Kind::Sampler:
      binding.linearFilter = Choose<bool>(object, "filter", {{"point", false}, {"linear", true}});
      binding.wrap = Choose<bool>(object, "address", {{"clamp", false}, {"wrap", true}});
      break;
  }
  return binding;
}

// Parses a job's text. Of two equal keys in one object the parser would keep the last; such a job is refused.
Json ParseJson(const Bytes& text) {
  // The keys met so far in each open object, and the last of them, which names the object that it opens.
  struct OpenObject {
    std::set<std::string> keys;
    std::string lastKey;
  };
  std::vector<OpenObject> open;
  const auto where = [&] {
    std::string path;
    for (size_t level = 0; level + 1 < open.size(); ++level) path += (path.empty() ? "" : "/") + open[level].lastKey;
    return path.empty() ? std::string("the job") : path;
  };
  return Json::parse(text, [&](int, Json::parse_event_t event, const Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: open.emplace_back(); break;
      case Json::parse_event_t::object_end: open.pop_back(); break;
      case Json::parse_event_t::key:
        if (!open.back().keys.insert(parsed.get<std::string>()).second) {
          throw Error("key \"" + parsed.get<std::string>() + "\" is given twice in " + where());
        }
        open.back().lastKey = parsed.get<std::string>();
        break;
      default: break;
    }
    return true;
  });
}

// A draw's vertex buffer is its own data, stride and layout, or those of the draw of the job that its `vertex_buffer`
// names.
Json VertexBufferOf(const Json& draw, const std::filesystem::path& folder) {
  if (!draw.contains("vertex_buffer")) return draw;
  const auto refuseOwn = [&](std::string_view key) {
    if (draw.contains(key)) {
      throw Error("a draw whose vertex buffer comes from another job has its own \"" + std::string(key) + '"');
    }
  };
  refuseOwn("stride");
  refuseOwn("layout");
  std::ranges::for_each(kDataKeys, refuseOwn);
  const Json other = ParseJson(ReadFile(folder / draw["vertex_buffer"].get<std::string>()));
  if (!other.contains("draw") || other["draw"].contains("vertex_buffer"))
    throw Error("a vertex buffer comes from a draw that has its own");
  return other["draw"];
}

Draw ReadDraw(const Json& object, const std::filesystem::path& folder) {
  RefuseUnknownKeys(object, "draw",
                    {"topology", "control_points", "vertices", "indices", "instances", "strip_cut", "stride", "layout",
                     "vertex_buffer"},
                    DataKeys::Taken);
  const Json buffer = VertexBufferOf(object, folder);
  Draw draw{.instanceCount = Number(object.value("instances", Json(1u))), .vertices = ReadData(buffer, "draw")};
  if (object.contains("topology")) {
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
  if (draw.topology == Topology::PatchList) {
    draw.controlPoints = Number(object.at("control_points"));
    if (draw.controlPoints == 0 || draw.controlPoints > kMaxControlPoints)
      throw Error("a patch has 1 to 32 control points");
  } else if (object.contains("control_points")) {
    throw Error("control points are for a patch_list");
  }
  if (object.contains("indices") && object.contains("vertices")) {
    throw Error("a draw has either \"vertices\" or \"indices\"");
  }
  if (object.contains("indices")) {
    for (const Json& index : object["indices"]) draw.indices.push_back(Number(index));
  } else {
    draw.vertexCount = Number(object.at("vertices"));
  }
  draw.cutsStrips = object.value("strip_cut", false);
  if (draw.cutsStrips && draw.indices.empty()) throw Error("a strip cut needs indices");
  for (const Json& element : buffer.value("layout", Json::array())) {
    RefuseUnknownKeys(element, "draw/layout", {"register", "format", "offset"});
    draw.stride = Number(buffer.at("stride"));
    draw.layout.push_back({Number(element.at("register")), ReadVertexFormat(element), Number(element.at("offset"))});
  }
  if (draw.layout.empty() && buffer.contains("stride")) throw Error("a vertex stride needs a layout");
  return draw;
}

StreamOutput ReadStreamOutput(const Json& object) {
  constexpr u32 kStreams = 4, kBuffers = 4, kWholeMask = 15;
  StreamOutput output;
  RefuseUnknownKeys(object, "stream_out", {"entries", "buffers", "rasterized_stream"});
  for (const Json& buffer : object.at("buffers")) {
    RefuseUnknownKeys(buffer, "stream_out/buffers", {"stride", "filled"}, DataKeys::Taken);
    output.buffers.push_back({.stride = Number(buffer.at("stride"), 4),
                              .data = ReadData(buffer, "stream_out/buffers"),
                              .filled = Number(buffer.value("filled", Json(0u)))});
    if (output.buffers.back().stride % 4 != 0) throw Error("a stream-out stride is not a whole number of dwords");
  }
  if (output.buffers.size() > kBuffers) throw Error("there are at most four stream-out buffers");
  for (const Json& entry : object.at("entries")) {
    RefuseUnknownKeys(entry, "stream_out/entries", {"stream", "buffer", "register", "mask"});
    const Json& reg = entry.at("register");
    const u32 buffer = Number(entry.at("buffer"), 0, kBuffers - 1);
    if (buffer >= output.buffers.size()) throw Error("stream-out buffer " + std::to_string(buffer) + " is not given");
    output.entries.push_back({.stream = Number(entry.value("stream", Json(0u)), 0, kStreams - 1),
                              .buffer = buffer,
                              .reg = reg.is_null() ? std::nullopt : std::optional(Number(reg)),
                              .mask = Number(entry.at("mask"), 1, kWholeMask)});
  }
  const Json& rasterized = object.value("rasterized_stream", Json(0u));
  if (rasterized.is_null()) {
    output.rasterizedStream.reset();
  } else {
    output.rasterizedStream = Number(rasterized, 0, kStreams - 1);
  }
  return output;
}

Blending ReadBlending(const Json& object) {
  RefuseUnknownKeys(object, "blend", {"source", "destination", "operation"});
  using enum ddi::Blend;
  const Choices<ddi::Blend> factors = {{"zero", Zero},           {"one", One},
                                       {"src_color", SrcColor},  {"inv_src_color", InvSrcColor},
                                       {"src_alpha", SrcAlpha},  {"inv_src_alpha", InvSrcAlpha},
                                       {"dest_alpha", DstAlpha}, {"inv_dest_alpha", InvDstAlpha},
                                       {"dest_color", DstColor}, {"inv_dest_color", InvDstColor}};
  using ddi::BlendOp;
  return {Choose<ddi::Blend>(object, "source", factors), Choose<ddi::Blend>(object, "destination", factors),
          Choose<BlendOp>(object, "operation",
                          {{"add", BlendOp::Add},
                           {"subtract", BlendOp::Subtract},
                           {"rev_subtract", BlendOp::ReverseSubtract},
                           {"min", BlendOp::Min},
                           {"max", BlendOp::Max}})};
}

DepthTest ReadDepthTest(const Json& object) {
  RefuseUnknownKeys(object, "depth", {"format", "function", "clear"});
  using enum ddi::CompareFunc;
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
          object.at("clear").get<float>()};
}

void CheckShape(const Job& job) {
  for (const auto& [stage, code] : job.shaders) {
    if (stage.size() != 2 || stage[1] != 's' || std::string_view("cvhdgp").find(stage[0]) == stage.npos) {
      throw Error("unknown shader stage \"" + stage + '"');
    }
  }
  const bool compute = job.shaders.contains("cs");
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
Expectation ReadExpectation(const Json& object, const std::string& where) {
  RefuseUnknownKeys(object, where, {"tolerance"}, DataKeys::Taken);
  const DataType type = TypeOfData(object);
  if (object.contains("tolerance") && type == DataType::U32) throw Error(where + " has a tolerance for whole words");
  const double tolerance = object.value("tolerance", 0.0);
  if (!(tolerance >= 0)) throw Error(where + " has a tolerance below 0");
  return {type, ReadData(object, where), tolerance};
}

Job ReadJob(const Json& object, const std::filesystem::path& folder) {
  RefuseUnknownKeys(
      object, "the job",
      {"shaders", "bindings", "dispatch", "draw", "stream_out", "target", "blend", "depth", "roads", "expect"});
  Job job;
  for (const auto& [stage, file] : object.at("shaders").items())
    job.shaders[stage] = ReadFile(folder / file.get<std::string>());
  if (object.contains("bindings")) {
    for (const auto& [name, value] : object["bindings"].items()) {
      const Register reg = ReadRegister(name);
      CheckBinding(reg, job.bindings[reg] = ReadBinding(value, "bindings/" + name));
    }
  }
  if (object.contains("dispatch")) {
    const Json& groups = object["dispatch"];
    job.dispatch = {Number(groups.at(0)), Number(groups.at(1)), Number(groups.at(2))};
    for (u32 count : *job.dispatch) {
      if (count > ddi::kMaxDispatchGroups) {
        throw Error("\"dispatch\": " + std::to_string(count) + " groups in a dimension, where Direct3D 12 allows " +
                    std::to_string(ddi::kMaxDispatchGroups));
      }
    }
  }
  if (object.contains("draw")) job.draw = ReadDraw(object["draw"], folder);
  if (object.contains("stream_out")) job.streamOut = ReadStreamOutput(object["stream_out"]);
  if (object.contains("target")) {
    RefuseUnknownKeys(object["target"], "target", {"format", "size"});
    job.target = ReadImage(object["target"]);
  }
  if (object.contains("blend")) job.blend = ReadBlending(object["blend"]);
  if (object.contains("depth")) job.depth = ReadDepthTest(object["depth"]);
  if (object.contains("roads")) {
    job.roads.clear();
    for (const Json& road : object["roads"]) {
      const std::string name = road.get<std::string>();
      if (name == "d3d12") {
        job.roads.push_back(Road::D3d12);
      } else if (name == "layered") {
        job.roads.push_back(Road::Layered);
      } else {
        throw Error("no road is named " + name);
      }
    }
  }
  if (object.contains("expect")) {
    for (const auto& [name, value] : object["expect"].items()) {
      job.expect[name] = ReadExpectation(value, "expect/" + name);
    }
  }
  CheckShape(job);
  return job;
}

}  // namespace

Bytes ReadFile(const std::filesystem::path& path) {
  std::variant<Bytes, InputFileFault> read = ReadInputFile(path);
  if (Bytes* bytes = std::get_if<Bytes>(&read)) return std::move(*bytes);
  const InputFileFault fault = std::get<InputFileFault>(read);
  if (fault == InputFileFault::CannotOpen) throw Error("cannot read " + path.string());
  throw Error(path.string() + " is " + Describe(fault));
}

Job ReadJob(const std::filesystem::path& path) {
  try {
    return ReadJob(ParseJson(ReadFile(path)), path.parent_path());
  } catch (const Json::exception& error) {
    const std::string text = error.what();  // "[json.exception.KIND] reason"
    throw Error("malformed job:" + text.substr(text.find(']') + 1));
  }
}

std::vector<u32> WordsOf(const Bytes& bytes) {
  std::vector<u32> words(bytes.size() / sizeof(u32));
  std::memcpy(words.data(), bytes.data(), words.size() * sizeof(u32));
  return words;
}

Bytes BytesOf(std::span<const u32> words) {
  Bytes bytes(words.size_bytes());
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace qor::host
