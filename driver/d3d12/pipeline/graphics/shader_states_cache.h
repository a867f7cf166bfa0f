// Lets graphics pipelines that are made of the same shaders share their compiled stages.
#pragma once

#include "driver/d3d12/pipeline/graphics/shader_states.h"

namespace qor {

class DdiElementLayout;
class DdiShader;
class ShaderStatesCache;

// It identifies objects, not their contents: the runtime keeps them alive for as long as any pipeline made of them.
struct PipelineKey {
  PipelineKey() = default;
  // The request's vertex stage is made anew for each pipeline, from these two.
  PipelineKey(const GfxPipelineRequest& request, const DdiShader& vertexShader, const DdiElementLayout* inputLayout);

  bool operator==(const PipelineKey&) const = default;

  std::array<const void*, 8> objects{};
  ColorExportFormats exportFormats{};
  u64 drawsPatches = 0;
};

// One pipeline's share of compiled stages.
class ShaderStatesRef {
 public:
  ShaderStatesRef() = default;
  // Stages that are not shared. Null when memory runs out.
  static ShaderStatesRef Create(HwlZuDevice& device);

  explicit operator bool() const { return entry_ != nullptr; }
  HwlZuShaderStates* operator->() const { return &entry_->states; }
  HwlZuShaderStates& operator*() const { return entry_->states; }
  // The key that the stages were made for; stages that are not shared have an empty one.
  const PipelineKey& Key() const { return entry_->key; }

 private:
  friend class ShaderStatesCache;

  struct Entry {
    explicit Entry(HwlZuDevice& device) : states(device) {}

    HwlZuShaderStates states;
    ShaderStatesCache* cache = nullptr;
    PipelineKey key;
    u32 references = 0;
    Entry* next = nullptr;
  };
  struct Releaser {
    void operator()(Entry* entry) const;
  };

  explicit ShaderStatesRef(Entry* entry) : entry_(entry) {}

  std::unique_ptr<Entry, Releaser> entry_;
};

// Thread-safe. It holds only what some pipeline uses.
class ShaderStatesCache {
 public:
  explicit ShaderStatesCache(HwlZuDevice& device) : device_(device) {}

  [[nodiscard]] bool Init(u32 bucketCount) { return buckets_.Resize(std::max(bucketCount, 1u)); }

  // Null when memory runs out. The stages may have yet to be compiled.
  ShaderStatesRef AcquireShaderStates(const PipelineKey& key);

 private:
  friend class ShaderStatesRef;
  using Entry = ShaderStatesRef::Entry;

  // The link that points to the key's entry, or the null one at the end of its chain.
  Entry*& Find(const PipelineKey& key);
  // True when that was the last reference.
  bool ReleaseShaderStates(Entry& entry);

  HwlZuDevice& device_;
  Lock lock_;
  Vector<Entry*> buckets_;
};

}  // namespace qor
