// A job: one dispatch or draw with its inputs and the result it must give. tests/jobs/README.md describes the files.
#pragma once

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/types.h"
#include "interface/d3d12/pipeline.h"
#include "interface/dxgi_format.h"

namespace qor::host {

using Bytes = std::vector<u8>;

// A buffer's bytes as dwords, a partial dword at the end left out, and dwords as bytes.
std::vector<u32> WordsOf(const Bytes& bytes);
Bytes BytesOf(std::span<const u32> words);

enum class DataType { U32, F32, U8 };

struct Expectation {
  DataType type;
  Bytes bytes;
  double tolerance = 0;
};

// A shader register, such as t2: its class ('b', 't', 'u' or 's') and its number.
struct Register {
  char kind;
  u32 index;

  std::string Name() const { return kind + std::to_string(index); }
  auto operator<=>(const Register&) const = default;
};

struct TexelFormat {
  DxgiFormat format;
  u32 size;  // in bytes
};

struct Image {
  TexelFormat texel;
  u32 width, height;

  u32 RowSize() const { return width * texel.size; }
};

struct Binding {
  enum class Kind { Constants, Raw, Structured, Typed, Texture2D, Sampler };
  enum class Via { Table, RootConstants, RootDescriptor, Static };

  Kind kind;
  Via via = Via::Table;
  Bytes data;
  u32 stride = 0;              // Structured
  std::optional<u32> counter;  // Structured
  Image image{};               // Texture2D; of a Typed buffer only the format
  bool linearFilter = false;   // Sampler
  bool wrap = false;           // Sampler
};

struct VertexElement {
  u32 shaderRegister;
  DxgiFormat format;
  u32 offset;
};

// How the draw's vertices make primitives.
enum class Topology {
  TriangleList,
  TriangleStrip,
  PointList,
  LineList,
  LineStrip,
  PatchList,
  LineListAdjacency,
  LineStripAdjacency,
  TriangleListAdjacency,
  TriangleStripAdjacency
};

inline constexpr u32 kMaxControlPoints = 32;

struct Draw {
  Topology topology = Topology::TriangleList;
  u32 controlPoints = 0;  // of each patch of a PatchList
  u32 vertexCount = 0;
  std::vector<u32> indices;  // empty unless the draw is indexed
  bool cutsStrips = false;   // an index of 0xFFFFFFFF then ends a strip
  u32 instanceCount = 1;
  Bytes vertices;
  u32 stride = 0;
  std::vector<VertexElement> layout;
};

// A run of components of an output register that goes into a stream-out buffer; without a register, a gap.
struct StreamOutEntry {
  u32 stream;
  u32 buffer;
  std::optional<u32> reg;
  u32 mask;
};

struct StreamOutBuffer {
  u32 stride;  // in bytes
  Bytes data;
  u32 filled;  // in bytes, where the draw starts
};

struct StreamOutput {
  std::vector<StreamOutEntry> entries;
  std::vector<StreamOutBuffer> buffers;
  std::optional<u32> rasterizedStream = 0;
};

// How colour target 0 blends what the pixel shader writes into it: colour and alpha alike.
struct Blending {
  ddi::Blend source, destination;
  ddi::BlendOp operation;
};

// A depth target beside colour target 0, cleared before the draw. Where the test passes, the depth is written.
struct DepthTest {
  DxgiFormat format;
  ddi::CompareFunc function;
  float clear;
};

// Among a job's results, the contents of stream-out buffer N and how far the draw filled it.
inline constexpr char kStreamOutName[] = "stream_out", kFilledSizeName[] = "filled_size";

// The key of colour target 0 among a job's expectations and results; the others are names of `u` registers.
inline constexpr char kTargetName[] = "target";

// Whether a job goes through a Direct3D 12 command list, or through the operations of a layered device.
enum class Road { D3d12, Layered };

struct Job {
  bool Takes(Road road) const { return std::ranges::find(roads, road) != roads.end(); }

  std::vector<Road> roads{Road::D3d12};
  std::map<std::string, Bytes> shaders;  // "cs", "vs", "hs", "ds", "gs" or "ps" to a DXBC container
  std::map<Register, Binding> bindings;
  std::optional<std::array<u32, 3>> dispatch;
  std::optional<Draw> draw;
  std::optional<StreamOutput> streamOut;
  std::optional<Image> target;
  std::optional<Blending> blend;
  std::optional<DepthTest> depth;
  std::map<std::string, Expectation> expect;
};

using JobResults = std::map<std::string, Bytes>;

// These throw Error with the reason.
Bytes ReadFile(const std::filesystem::path& path);
Job ReadJob(const std::filesystem::path& path);
void CheckResults(const Job& job, const JobResults& results);

}  // namespace qor::host
