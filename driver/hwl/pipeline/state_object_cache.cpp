#include "driver/hwl/pipeline/state_object_cache.h"

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/fetch_subroutine.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using CreateInstance = ShaderInstance* (*)(HwlDevice&, const InstanceKey&, const ShaderInstance*, bool);

// By stage code; a compute shader makes its own.
constexpr CreateInstance kCreateInstance[kStageCodeCount] = {
    nullptr,
    CreateVertexInstance,
    CreateGeometryInstance,
    CreatePixelInstance,
    CreateHullInstance,
    CreateDomainInstance,
};

const HwlShader& ShaderOf(const InstanceKey& key) { return static_cast<const HwlShader&>(*key.shader); }

// The fields that the last-instance shortcut compares, by kind.
bool LastKeyMatches(const InstanceKey& last, const InstanceKey& key) {
  const bool common = last.shader == key.shader && last.derivation == key.derivation && last.variant == key.variant;
  switch (ShaderOf(key).Stage()) {
    case StageCode::Vertex:
    case StageCode::Domain: return common && last.flags == key.flags && last.streamOut == key.streamOut;
    case StageCode::Hull: return common && last.flags == key.flags;
    default: return common;
  }
}

}  // namespace

// A stream output that goes takes instances of shaders that stay, whose shortcut must not outlive them.
void HwlStateObjectCache::DeleteInstance::operator()(ShaderInstance* instance) const {
  const_cast<HwlShader&>(ShaderOf(instance->Key())).ForgetLastInstance(*instance);
  Delete(instance);
}

void HwlStateObjectCache::DeleteFetchSubroutine::operator()(HwlFetchSubroutine* subroutine) const {
  Delete(subroutine);
}

HwlStateObjectCache::HwlStateObjectCache(HwlDevice& device) : device_(device), lock_(device.Device().IsThreadSafe()) {}

// The vertex instances go first, since they remove their fetch subroutines.
HwlStateObjectCache::~HwlStateObjectCache() {
  for (InstanceTable& table : instances_) table.Clear();
  fetchSubroutines_.Clear();
}

HResult HwlStateObjectCache::Init() {
  constexpr HashTableConfig kConfig{.log2BucketCount = 9};
  for (u32 kind = 0; kind < kStageCodeCount; ++kind) {
    if (kCreateInstance[kind] && !instances_[kind].Init(kConfig)) return HResult::OutOfMemory;
  }
  return fetchSubroutines_.Init(kConfig) ? HResult::Ok : HResult::OutOfMemory;
}

HwlStateObjectCache::InstanceTable* HwlStateObjectCache::TableOf(StageCode kind) {
  const u32 index = ToUnderlying(kind);
  return index < kStageCodeCount && kCreateInstance[index] ? &instances_[index] : nullptr;
}

bool HwlStateObjectCache::IsShared() const { return device_.Device().Has(DeviceFlag::Shared); }

ShaderInstance* HwlStateObjectCache::FindOrCreate(const InstanceKey& key, bool async) {
  const HwlShader& shader = ShaderOf(key);
  InstanceTable* table = TableOf(shader.Stage());
  if (!table) return nullptr;
  // One shader's instance for a key is compiled once when the device asks for it; otherwise two threads that miss
  // together both compile, and the later insertion wins the lookups.
  Lock* shaderLock =
      device_.Device().Has(DeviceFlag::Linked) ? &const_cast<HwlShader&>(shader).InstanceLock() : nullptr;
  if (shaderLock) shaderLock->Enter();
  ShaderInstance* instance = nullptr;
  {
    const LockGuard guard(lock_);
    instance = table->Find(key);
  }
  // A compile that failed on a worker, for want of memory as it may, is made again for a caller that needs the
  // program, as one that failed at once is. Another caller may be waiting for the failed instance still, so it stays
  // in the table until its shader goes; the new one goes in ahead of it and is found first.
  if (instance && !async && instance->WaitCompileFailed()) instance = nullptr;
  if (!instance) {
    instance = kCreateInstance[ToUnderlying(shader.Stage())](device_, key, nullptr, async);
    if (instance) {
      const LockGuard guard(lock_);
      if (Failed(table->Insert(key, instance))) {
        Delete(instance);
        instance = nullptr;
      }
    }
  }
  if (shaderLock) shaderLock->Leave();
  if (instance && !async) instance->WaitCompile();
  return instance;
}

ShaderInstance* HwlStateObjectCache::FindOrCreateLinked(const ShaderObject* parent, const InstanceKey& key) {
  const HwlShader& shader = ShaderOf(key);
  InstanceTable* table = TableOf(shader.Stage());
  if (!table) return nullptr;
  if (ShaderInstance* instance = table->Find(key)) return instance;
  const DdiDevice* companion = device_.Device().Companion();
  if (!parent || !companion) return nullptr;
  InstanceKey parentKey = key;
  parentKey.shader = parent;
  HwlStateObjectCache& parentCache = static_cast<HwlDevice&>(companion->Core()).Pipelines().Cache();
  const ShaderInstance* parentInstance = parentCache.FindOrCreate(parentKey, false);
  if (!parentInstance) return nullptr;
  ShaderInstance* instance = kCreateInstance[ToUnderlying(shader.Stage())](device_, key, parentInstance, false);
  if (instance && Failed(table->Insert(key, instance))) {
    Delete(instance);
    instance = nullptr;
  }
  return instance;
}

namespace {

InstanceKey KeyOf(const HwlShader* shader, u32 variant, u32 flags) {
  return {.shader = shader, .variant = variant, .flags = flags};
}

}  // namespace

bool HwlStateObjectCache::GetVertexInstance(HwlShader* shader, VertexVariant variant, bool flag, bool async) {
  if (!shader) return false;
  const InstanceKey key = KeyOf(shader, ToUnderlying(variant), flag ? kVertexKeyFlag : 0);
  return IsShared() ? FindOrCreateLinked(shader->Parent(), key) : FindOrCreate(key, async);
}

bool HwlStateObjectCache::GetHullInstance(HwlShader* shader, u32 mode, bool async) {
  if (!shader) return false;
  constexpr u32 kHullVariant = 1;
  const InstanceKey key = KeyOf(shader, kHullVariant, mode & 7);
  return IsShared() ? FindOrCreateLinked(shader->Parent(), key) : FindOrCreate(key, async);
}

bool HwlStateObjectCache::GetDomainInstance(HwlShader* shader, u32 variant, u32 mode, bool flag, bool async) {
  if (!shader) return false;
  const InstanceKey key = KeyOf(shader, variant, (mode & 7) << 2 | (flag ? kDomainKeyFlag : 0));
  return IsShared() ? FindOrCreateLinked(shader->Parent(), key) : FindOrCreate(key, async);
}

bool HwlStateObjectCache::GetGeometryInstance(HwlShader* shader, bool flag, bool async) {
  if (!shader) return false;
  const InstanceKey key = KeyOf(shader, flag ? 1 : 0, 0);
  return IsShared() ? FindOrCreateLinked(shader->Parent(), key) : FindOrCreate(key, async);
}

bool HwlStateObjectCache::GetPixelInstance(HwlShader* shader, bool async) {
  if (!shader) return false;
  const InstanceKey key = KeyOf(shader, 0, 0);
  return IsShared() ? FindOrCreateLinked(shader->Parent(), key) : FindOrCreate(key, async);
}

ShaderInstance* HwlStateObjectCache::Lookup(const InstanceKey& key) {
  if (!key.shader) return nullptr;
  HwlShader& shader = const_cast<HwlShader&>(ShaderOf(key));
  ShaderInstance* last = shader.LastInstance();
  if (device_.Settings().lastInstanceShortcut && last && LastKeyMatches(last->Key(), key)) {
    if (!last->WaitCompileFailed()) return last->IsReady() ? last : nullptr;
  }
  ShaderInstance* instance = IsShared() ? FindOrCreateLinked(shader.Parent(), key) : FindOrCreate(key, false);
  shader.SetLastInstance(instance);
  // Of a shader that only streams out, the instance has no program to draw with.
  return instance && instance->IsReady() ? instance : nullptr;
}

void HwlStateObjectCache::RemoveShaderInstances(const ShaderObject& shader, StageCode kind) {
  InstanceTable* table = TableOf(kind);
  if (!table) return;
  const auto matches = [&](const InstanceKey& key) { return key.shader == &shader; };
  if (IsShared()) return table->RemoveIf(matches);
  const LockGuard guard(lock_);
  table->RemoveIf(matches);
}

void HwlStateObjectCache::RemoveStreamOutUsers(const HwlStreamOutState* streamOut) {
  const auto matches = [&](const InstanceKey& key) { return key.streamOut == streamOut; };
  for (StageCode kind : {StageCode::Vertex, StageCode::Domain}) {
    InstanceTable* table = TableOf(kind);
    if (IsShared()) {
      table->RemoveIf(matches);
      continue;
    }
    const LockGuard guard(lock_);
    table->RemoveIf(matches);
  }
}

void HwlStateObjectCache::RemoveFetchSubroutines(const VertexInstance& instance) {
  fetchSubroutines_.RemoveIf([&](const FetchSubroutineKey& key) { return key.vertexInstance == &instance; });
}

void HwlStateObjectCache::RemoveFetchSubroutines(const ElementLayout& layout) {
  fetchSubroutines_.RemoveIf([&](const FetchSubroutineKey& key) { return key.inputLayout == &layout; });
}

HwlFetchSubroutine* HwlStateObjectCache::FindOrCreateFetchSubroutine(const ElementLayout& layout,
                                                                     const VertexInstance& instance, HResult* failure) {
  const FetchSubroutineKey key{&layout, &instance};
  if (HwlFetchSubroutine* subroutine = fetchSubroutines_.Find(key)) return subroutine;
  Owned<HwlFetchSubroutine> subroutine = MakeOwned<HwlFetchSubroutine>(device_, layout, instance);
  // A subroutine that could not be built is not handed out: the draw that needs it is skipped, and the next one tries
  // again.
  HResult result = subroutine ? subroutine->Build() : HResult::OutOfMemory;
  if (Succeeded(result)) result = fetchSubroutines_.Insert(key, subroutine.get());
  if (Succeeded(result)) return subroutine.release();
  if (failure) *failure = result;
  return nullptr;
}

}  // namespace qor
