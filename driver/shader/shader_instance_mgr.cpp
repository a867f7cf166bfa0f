/*
 * Looks up a shader by its program's key and either hands out the existing object with one more
 * reference or creates it. Each stage has its own table, lock and condition variable. The thread
 * that inserts an entry marks it pending and creates the shader outside the lock, while others
 * that want the same key wait. Requests that cannot be shared go to CreateUnshared. ReleaseShader
 * takes back both kinds.
 */
#include "driver/shader/shader_instance_mgr.h"

#include "common/bits.h"
#include "driver/services/trace/trace.h"

namespace qor {
namespace {

// Stands in an entry while its shader is being created. An entry without a shader is that of a failed creation.
ShaderObject* const kPending = reinterpret_cast<ShaderObject*>(std::uintptr_t{0xBADBAD11});

}  // namespace

ShaderInstanceMgr::ShaderInstanceMgr(ShaderHost& device, u32 stageMask) : device_(device) {
  using enum StageCode;
  // The mask numbers the stages differently from StageCode, so each bit is translated before it
  // picks a stage.
  constexpr StageCode kStageOfBit[] = {Pixel, Vertex, Geometry, Compute, Hull, Domain};
  for (u32 bit : SetBits(stageMask & LowMask(kStageCodeCount))) {
    Owned<ShaderInstanceTable> table = MakeOwned<ShaderInstanceTable>();
    if (table && table->Init()) stages_[ToUnderlying(kStageOfBit[bit])].table = std::move(table);
  }
}

ShaderObject* ShaderInstanceMgr::FindOrCreateShader(ShaderCreateDesc& desc, StageCode code, bool withStreamOutput) {
  const auto skip = [&](SkipReason reason) { return CreateUnshared(device_, desc, code, withStreamOutput, reason); };
  Stage& stage = stages_[ToUnderlying(code)];
  if (!stage.table) return skip(SkipReason::NoTable);
  // The key computed here covers the program alone, so a shader built with options, a link or IL
  // would be mistaken for the plain one.
  if (!desc.options.Empty() || desc.linked || !desc.il.empty()) return skip(SkipReason::SpecialDescription);
  if (withStreamOutput) return skip(SkipReason::StreamOutput);
  // CreateShared passes the key on to the shader, which needs it later to remove its entry.
  if (desc.cacheKey == 0) desc.cacheKey = ShaderKeyOf(desc.dxbc);

  bool inserted = false;
  ShaderInstanceTable::Entry* entry;
  {
    const LockGuard guard(stage.lock);
    // Looks the key up again after each wait, since entries may move while the lock is free. If
    // the entry has vanished, this thread inserts a new one and becomes the creator.
    while ((entry = stage.table->FindOrInsert(desc.cacheKey, inserted)) && entry->shader == kPending) {
      stage.lock.Wait(stage.created);
    }
    if (entry && entry->shader) {
      TraceEvent(TraceId::ShaderInstanceMgrHit, code, desc.cacheKey, entry->shader->references_);
      ++entry->shader->references_;
      return entry->shader;
    }
    if (inserted) entry->shader = kPending;
  }
  // An entry left by a failed creation stays without a shader, so later requests for that key each
  // make an unshared attempt.
  return inserted ? CreateShared(desc, code) : skip(entry ? SkipReason::FailedBefore : SkipReason::NoEntry);
}

ShaderObject* ShaderInstanceMgr::CreateWithoutManager(ShaderHost& device, const ShaderCreateDesc& desc, StageCode stage,
                                                      bool withStreamOutput) {
  return CreateUnshared(device, desc, stage, withStreamOutput, SkipReason::NoTable);
}

ShaderObject* ShaderInstanceMgr::CreateUnshared(ShaderHost& device, const ShaderCreateDesc& desc, StageCode stage,
                                                bool withStreamOutput, SkipReason reason) {
  ShaderObject* shader = CreateShaderObject(device, stage, desc, withStreamOutput).release();
  TraceEvent(TraceId::ShaderInstanceMgrSkip, stage, reason, shader);
  return shader;
}

ShaderObject* ShaderInstanceMgr::CreateShared(const ShaderCreateDesc& desc, StageCode code) {
  ShaderObject* shader = CreateShaderObject(device_, code, desc).release();
  TraceEvent(TraceId::ShaderInstanceMgrMiss, code, desc.cacheKey);
  // Set before the shader is published, so a waiting thread adds its reference to 1.
  if (shader) shader->references_ = 1;
  // The entry may have moved meanwhile.
  Stage& stage = stages_[ToUnderlying(code)];
  const LockGuard guard(stage.lock);
  bool inserted;
  // The pending entry cannot have been removed, so this finds it. A null shader is stored too, as
  // the mark of failure.
  stage.table->FindOrInsert(desc.cacheKey, inserted)->shader = shader;
  // Waiters for different programs share this variable, so all must wake and check their own
  // entry.
  stage.created.WakeAll();
  return shader;
}

// The entry goes under the lock and the shader is deleted after it: once removed, no thread can
// find it. A count of 0 skips the table altogether, which a stage without one relies on.
void ShaderInstanceMgr::ReleaseShader(ShaderObject* shader) {
  if (!shader) return;
  {
    Stage& stage = stages_[ToUnderlying(shader->Stage())];
    const LockGuard guard(stage.lock);
    if (shader->references_ > 1) return void(--shader->references_);
    if (shader->references_ == 1) stage.table->Remove(shader->cacheKey_);
  }
  Delete(shader);
}

}  // namespace qor
