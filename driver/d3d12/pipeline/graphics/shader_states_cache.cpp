/*
 * Pipelines with equal keys receive one reference-counted entry of compiled stages from a chained
 * hash table. Acquiring and releasing take the same lock, so counts and chains change together.
 */
#include "driver/d3d12/pipeline/graphics/shader_states_cache.h"

#include "driver/services/containers/hash_table.h"

namespace qor {

PipelineKey::PipelineKey(const GfxPipelineRequest& request, const DdiShader& vertexShader,
                         const DdiElementLayout* inputLayout)
    : objects{&vertexShader,
              inputLayout,
              request.stages[PipelineStage::Pixel],
              request.stages[PipelineStage::Domain],
              request.stages[PipelineStage::Hull],
              request.stages[PipelineStage::Geometry],
              request.rootSignature,
              request.streamOutput},
      exportFormats(request.ExportFormats()),
      drawsPatches(request.topologyType == ddi::TopologyType::Patch) {}

ShaderStatesRef ShaderStatesRef::Create(HwlZuDevice& device) { return ShaderStatesRef(New<Entry>(device)); }

void ShaderStatesRef::Releaser::operator()(Entry* entry) const {
  // An entry without a cache has a single owner and is deleted at once. A shared one is deleted
  // after its last release has unlinked it.
  if (!entry->cache || entry->cache->ReleaseShaderStates(*entry)) Delete(entry);
}

ShaderStatesCache::Entry*& ShaderStatesCache::Find(const PipelineKey& key) {
  // The hash reads the key's raw bytes, and padding could make equal keys hash differently.
  static_assert(std::has_unique_object_representations_v<PipelineKey>);
  Entry** link = &buckets_[HashBytes(std::as_bytes(std::span(&key, 1))) % buckets_.size()];
  while (*link && (*link)->key != key) link = &(*link)->next;
  return *link;
}

ShaderStatesRef ShaderStatesCache::AcquireShaderStates(const PipelineKey& key) {
  LockGuard guard(lock_);
  Entry*& entry = Find(key);
  if (!entry) {
    entry = New<Entry>(device_);
    if (!entry) return {};
    entry->cache = this;
    entry->key = key;
  }
  ++entry->references;
  return ShaderStatesRef(entry);
}

bool ShaderStatesCache::ReleaseShaderStates(Entry& entry) {
  LockGuard guard(lock_);
  if (--entry.references != 0) return false;
  // Find returns the link that points to this entry, so the assignment takes it out of its chain.
  Find(entry.key) = entry.next;
  return true;
}

}  // namespace qor
