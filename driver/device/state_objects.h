// The immutable states of the pipeline: blend, rasterizer, depth-stencil and sampler states, the vertex element layout
// and the stream-output declaration of a geometry shader. The core keeps the description and what it derives from it;
// the hardware layer's classes turn that into register values in their InitHardware.
#pragma once

#include <array>

#include "common/flags.h"
#include "driver/services/heap.h"
#include "driver/services/lock.h"
#include "interface/d3d12/pipeline.h"
#include "interface/d3d12/sampler.h"
#include "interface/dxgi_format.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;

// The runtime's description of a blend state, in its order.
struct BlendTargetRecord {
  ddi::Bool blendEnable;
  ddi::Bool logicOpEnable;
  ddi::Blend srcBlend;
  ddi::Blend dstBlend;
  ddi::BlendOp blendOp;
  ddi::Blend srcBlendAlpha;
  ddi::Blend dstBlendAlpha;
  ddi::BlendOp blendOpAlpha;
  ddi::LogicOp logicOp;
  u32 writeMask;
};
struct BlendRecord {
  static constexpr u32 kTargets = 8;

  u32 switches;
  std::array<BlendTargetRecord, kTargets> targets;
};
static_assert(sizeof(BlendRecord) == 324);

struct RasterizerRecord {
  ddi::FillMode fillMode;
  ddi::CullMode cullMode;
  i32 depthBias;
  float depthBiasClamp;
  float slopeScaledDepthBias;
  u32 forcedSampleCount;  // 0 when the targets' own count holds
  u32 switches;
};
static_assert(sizeof(RasterizerRecord) == 28);

struct InputElementRecord {
  u32 inputSlot;
  u32 alignedByteOffset;
  DxgiFormat format;
  u32 slotClass;
  u32 instanceStepRate;
  u32 inputRegister;
};

struct ElementLayoutRecord {
  const InputElementRecord* elements;
  u32 elementCount;
  u64 systemMemoryWord;
  u32 extraWord;
  u32 flags;  // of ElementLayoutFlag
};

// What all of them share. `creator` is the runtime's handle: nonzero for what the runtime asked for, whose failures
// it is told of.
class StateObject {
 public:
  explicit StateObject(CoreDevice& device) : device_(device) {}
  StateObject(const StateObject&) = delete;
  StateObject& operator=(const StateObject&) = delete;
  virtual ~StateObject() = default;

  CoreDevice& Device() const { return device_; }
  u64 Creator() const { return creator_; }

  // A debugger's name for the object; none of the classes keeps it.
  virtual void SetDebugName(std::span<const std::byte> /*name*/) {}

 protected:
  // Runs last in Init, once the core's fields are final.
  virtual HResult InitHardware() { return HResult::Ok; }

  u64 creator_ = 0;

 private:
  CoreDevice& device_;
};

class BlendState : public StateObject {
 public:
  using StateObject::StateObject;

  HResult Init(const BlendRecord& desc, u64 creator);

  const BlendRecord& Desc() const { return desc_; }
  // Bit i: render target i blends to the same result whatever order its fragments come in.
  u32 OrderIndependentMask() const { return orderIndependentMask_; }

 private:
  BlendRecord desc_{};
  u32 orderIndependentMask_ = 0;
};

class RasterizerState : public StateObject {
 public:
  using StateObject::StateObject;

  HResult Init(const RasterizerRecord& desc, u64 creator);
  const RasterizerRecord& Desc() const { return desc_; }

 private:
  RasterizerRecord desc_{};
};

enum class DepthStencilFlag : u32 {
  WritesDepth = 1 << 0,
  WritesStencil = 1 << 1,
  OrderedDepth = 1 << 2,  // depth is written with an ordering compare, or not at all
  NotBothWritten = 1 << 3,
  DepthRejects = 1 << 4,  // the depth test can fail
};
QOR_FLAGS(DepthStencilFlag)

class DepthStencilState : public StateObject {
 public:
  using StateObject::StateObject;

  HResult Init(const ddi::DepthStencilDesc& desc, u64 creator);
  const ddi::DepthStencilDesc& Desc() const { return desc_; }
  Flags<DepthStencilFlag> DerivedFlags() const { return flags_; }

 private:
  ddi::DepthStencilDesc desc_{};
  Flags<DepthStencilFlag> flags_;
};

enum class SamplerRequestFlag : u32 { KeepAnisotropy = 1 << 0 };
QOR_FLAGS(SamplerRequestFlag)

struct SamplerRecord {
  ddi::SamplerDesc desc;
  Flags<SamplerRequestFlag> flags;
  u64 requestWord;
};

class SamplerState : public StateObject {
 public:
  using StateObject::StateObject;
  ~SamplerState() override;

  HResult Init(const SamplerRecord& request, u64 creator);
  const ddi::SamplerDesc& Desc() const { return request_.desc; }
  const SamplerRecord& Request() const { return request_; }
  // The sampler that the anisotropy setting makes of this one, which binding uses in its place. Null when the
  // setting leaves the description as it is.
  SamplerState* Override() const { return override_; }

 private:
  SamplerRecord request_{};
  SamplerState* override_ = nullptr;
};

// The anisotropy setting's version of a description: the description itself when the setting changes nothing.
ddi::SamplerDesc ApplyAnisotropySetting(const ddi::SamplerDesc& desc, u32 degree);

enum class ElementLayoutFlag : u32 {
  Internal = 1 << 0,      // no runtime handle
  SystemMemory = 1 << 1,  // its vertices are read from the runtime's memory
};
QOR_FLAGS(ElementLayoutFlag)

class ElementLayout : public StateObject {
 public:
  static constexpr u32 kMaxElements = 32;

  explicit ElementLayout(CoreDevice& device);

  // E_INVALIDARG for more elements than it holds.
  HResult Init(const ElementLayoutRecord& desc, u64 creator);

  std::span<const InputElementRecord> Elements() const { return std::span(elements_).first(count_); }
  // Element indices by input slot, then by offset; all 0 below two elements.
  const std::array<u32, kMaxElements>& Order() const { return order_; }
  Flags<ElementLayoutFlag> LayoutFlags() const { return flags_; }
  u64 SystemMemoryWord() const { return systemMemoryWord_; }
  u32 ExtraWord() const { return extraWord_; }
  CheckedLock& Lock() { return lock_; }

 private:
  void SortElements();

  std::array<InputElementRecord, kMaxElements> elements_{};
  u32 count_ = 0;
  std::array<u32, kMaxElements> order_{};
  u64 systemMemoryWord_ = 0;
  u32 extraWord_ = 0;
  Flags<ElementLayoutFlag> flags_;
  CheckedLock lock_;
};

// What a geometry shader's stream output writes: a shader's record of it, entries without a stream in the short form.
struct StreamOutputRecord {
  static constexpr u32 kBuffers = 4;

  struct ShortEntry {
    u32 outputRegister;
    u32 componentWord;
    u8 mask;
  };
  struct Entry {
    u32 stream;
    u32 outputRegister;
    u32 componentWord;
    u8 mask;
  };

  u32 entryCount;
  u32 bufferCount;
  std::array<u32, kBuffers> strides;
  u32 rasterizedStream;
  const ShortEntry* shortEntries;  // one of the two
  const Entry* entries;
};
static_assert(sizeof(StreamOutputRecord::ShortEntry) == 12 && sizeof(StreamOutputRecord::Entry) == 16);

struct StreamOutputDecl {
  static constexpr u32 kStreams = 4;
  static constexpr u32 kGap = ~0u;  // the component word of an entry that skips components

  struct Entry {
    u32 stream;
    u32 outputRegister;
    u32 componentWord;
    u32 mask;
  };

  Vector<Entry> entries;
  std::array<u32, StreamOutputRecord::kBuffers> strides{};
  u32 rasterizedStream = 0;  // kNoRasterizedStream: the rasteriser gets nothing
  bool multiStream = false;  // entries name more than one stream
};

// E_FAIL without a record, E_INVALIDARG for a stream past the last.
HResult InitStreamOutputDecl(StreamOutputDecl& decl, const StreamOutputRecord* record);

// The records of the layer operations that create them. `state` is the answer, null on failure.
struct CreateBlendStateArgs {
  const BlendRecord* desc;
  u64 creator;
  BlendState* state;
};
struct CreateRasterizerStateArgs {
  const RasterizerRecord* desc;
  u64 creator;
  RasterizerState* state;
};
struct CreateDepthStencilStateArgs {
  const ddi::DepthStencilDesc* desc;
  u64 creator;
  DepthStencilState* state;
};
struct CreateSamplerArgs {
  const SamplerRecord* desc;
  u64 creator;
  SamplerState* sampler;
};
struct CreateElementLayoutArgs {
  const ElementLayoutRecord* desc;
  u64 creator;
  ElementLayout* layout;
};

}  // namespace qor
