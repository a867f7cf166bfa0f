#include "driver/hwl/shader/hwl_shaders.h"

#include <cassert>

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/hwl_compiler_pool.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// When shaders make their first instances: all of them, only the likeliest, or none before they are drawn.
enum class PrecompileMode : u32 { AllVariants = 0, AtDrawTime = 1, FirstVariant = 2 };

PrecompileMode PrecompileModeOf(const HwlDevice& device) {
  return PrecompileMode(device.Settings().shaderPrecompileMode);
}

}  // namespace

HwlShader::HwlShader(HwlDevice& device, StageCode stage) : ShaderObject(device, stage) {}

// Each kind's destructor has taken its instances out of the cache.
HwlShader::~HwlShader() = default;

HwlDevice& HwlShader::Hardware() const { return static_cast<HwlDevice&>(device_); }

// Its instances leave the cache, and the pipeline manager lets go of it and of them.
void HwlShader::Forget(StageCode stage) {
  Cache().RemoveShaderInstances(*this, stage);
  Hardware().Pipelines().ForgetShader(*this, stage);
}

std::span<const u32> HwlShader::Program() const {
  const ShaderObject* source = Linked() ? Linked() : this;
  return source->Il();
}

HwlStateObjectCache& HwlShader::Cache() const { return Hardware().Pipelines().Cache(); }

HwlCompilerPool& HwlShader::Pool() const { return static_cast<HwlCompilerPool&>(Hardware().Compilers()); }

CompileRecordShader HwlShader::RecordSwitches() const {
  return {.reserveVectorRegisters = Options().Has(ShaderOption::Option2),
          .level = Options().Has(ShaderOption::Unoptimized) ? sc::SCOptimizationLevel::O0 : sc::SCOptimizationLevel::O2,
          .pixelOption6 = Options().Has(ShaderOption::Option6),
          .vectorRegisterLimit = ClientValues()[0]};
}

// The buffers that the pipeline manager binds for the shader are made once its instances are.
HResult HwlShader::HardwareCompile(const ShaderCreateDesc&) {
  const CompileRecordShader switches = RecordSwitches();
  // Only the pixel and compute kinds give the record their own switches.
  const bool withSwitches = Stage() == StageCode::Pixel || Stage() == StageCode::Compute;
  Pool().InitCompileRecord(Stage(), Program(), record_, withSwitches ? &switches : nullptr);
  if (PrecompileModeOf(Hardware()) != PrecompileMode::AtDrawTime) QOR_TRY(CreateInstances());
  return Hardware().Pipelines().PrepareShader(*this, Stage());
}

bool HwlShader::CountAndChooseAsync() { return Pool().CountShader() != nullptr; }

HwlVertexShader::~HwlVertexShader() { Forget(StageCode::Vertex); }

HResult HwlVertexShader::CreateInstances() {
  const bool async = CountAndChooseAsync();
  HwlStateObjectCache& cache = Cache();
  if (!cache.GetVertexInstance(this, VertexVariant::Vertex, false, async)) return HResult::Fail;
  if (PrecompileModeOf(Hardware()) != PrecompileMode::AllVariants) return HResult::Ok;
  const bool offChip = Hardware().Settings().offChipGeometryOnly;
  if (!cache.GetVertexInstance(this, VertexVariant::Export, !offChip, async)) return HResult::Fail;
  if (Hardware().Device().Kind() >= RuntimeKind::Tier3 &&
      !cache.GetVertexInstance(this, VertexVariant::Local, false, async)) {
    return HResult::Fail;
  }
  return HResult::Ok;
}

HwlGeometryShader::~HwlGeometryShader() { Forget(StageCode::Geometry); }

HResult HwlGeometryShader::InitStreamOutput(const ShaderCreateDesc& desc) {
  Owned<HwlStreamOutState> state = MakeOwned<HwlStreamOutState>(Hardware());
  if (!state) return HResult::OutOfMemory;
  QOR_TRY(state->Init(desc.streamOutputRecord));
  streamOut_ = std::move(state);
  return HResult::Ok;
}

HResult HwlGeometryShader::CreateInstances() {
  const bool async = CountAndChooseAsync();
  const bool onChip = !Hardware().Settings().offChipGeometryOnly;
  return Cache().GetGeometryInstance(this, onChip, async) ? HResult::Ok : HResult::Fail;
}

HwlPixelShader::~HwlPixelShader() { Forget(StageCode::Pixel); }

HResult HwlPixelShader::CreateInstances() {
  return Cache().GetPixelInstance(this, CountAndChooseAsync()) ? HResult::Ok : HResult::Fail;
}

PixelInstance* HwlPixelShader::GetDefaultInstance() {
  PixelInstance* instance = defaultInstance_.load(std::memory_order_acquire);
  // The cache makes one whose compile failed on a worker again, and the new one becomes the default.
  if (!instance || instance->WaitCompileFailed()) {
    (void)Cache().GetPixelInstance(this, false);
    instance = defaultInstance_.load(std::memory_order_acquire);
  }
  return instance && instance->IsReady() ? instance : nullptr;
}

HwlHullShader::~HwlHullShader() { Forget(StageCode::Hull); }

HResult HwlHullShader::CreateInstances() {
  const bool async = CountAndChooseAsync();
  return Cache().GetHullInstance(this, Hardware().Pipelines().HullMode(), async) ? HResult::Ok : HResult::Fail;
}

HwlDomainShader::~HwlDomainShader() { Forget(StageCode::Domain); }

// The vertex-stage variant first; with every variant asked for, the export stage's too.
HResult HwlDomainShader::CreateInstances() {
  const bool async = CountAndChooseAsync();
  HwlStateObjectCache& cache = Cache();
  const u32 mode = Hardware().Pipelines().HullMode();
  if (!cache.GetDomainInstance(this, ToUnderlying(DomainVariant::Vertex), mode, false, async)) return HResult::Fail;
  if (PrecompileModeOf(Hardware()) != PrecompileMode::AllVariants) return HResult::Ok;
  const bool onChip = !Hardware().Settings().offChipGeometryOnly;
  return cache.GetDomainInstance(this, ToUnderlying(DomainVariant::Export), mode, onChip, async) ? HResult::Ok
                                                                                                 : HResult::Fail;
}

HwlComputeShader::~HwlComputeShader() {
  Forget(StageCode::Compute);
  Delete(defaultInstance_.load(std::memory_order_acquire));
}

HResult HwlComputeShader::CreateInstances() {
  const bool async = CountAndChooseAsync();
  // A shader linked to another's takes its code from the other's instance, once.
  if (Linked() && !DefaultInstance()) {
    auto* parent = static_cast<HwlComputeShader*>(const_cast<ShaderObject*>(Linked()));
    const ShaderInstance* parentInstance = parent->GetDefaultInstance();
    return parentInstance && CreateInstance(parentInstance, false) ? HResult::Ok : HResult::Fail;
  }
  return GetDefaultInstance(async) ? HResult::Ok : HResult::Fail;
}

// One whose compile failed on a worker, for want of memory as it may, is made again, as one that failed at once is.
ComputeInstance* HwlComputeShader::GetDefaultInstance(bool async) {
  ComputeInstance* instance = DefaultInstance();
  if (!instance || (!async && instance->WaitCompileFailed())) {
    const LockGuard guard(lock_);
    instance = DefaultInstance();
    if (!instance || (!async && instance->CompileFailed())) (void)CreateInstance(nullptr, async);
    instance = DefaultInstance();
    // Another thread may have queued the one it found.
    if (instance && !async) instance->WaitCompile();
  }
  return instance && (async || instance->IsReady()) ? instance : nullptr;
}

bool HwlComputeShader::CreateInstance(const ShaderInstance* parent, bool async) {
  Owned<ComputeInstance> instance = MakeOwned<ComputeInstance>(Hardware(), *this);
  if (!instance || !instance->Compile(Record(), parent, async)) return false;
  if (ComputeInstance* failed = defaultInstance_.exchange(instance.release(), std::memory_order_acq_rel)) {
    assert(!failedInstance_ && failed->CompileFailed());
    failedInstance_.reset(failed);
  }
  return true;
}

HResult ConstructHwlShader(HwlDevice& device, StageCode stage, Owned<ShaderObject>& shader) {
  switch (stage) {
    case StageCode::Compute: shader = MakeOwned<HwlComputeShader>(device); break;
    case StageCode::Vertex: shader = MakeOwned<HwlVertexShader>(device); break;
    case StageCode::Geometry: shader = MakeOwned<HwlGeometryShader>(device); break;
    case StageCode::Pixel: shader = MakeOwned<HwlPixelShader>(device); break;
    case StageCode::Hull: shader = MakeOwned<HwlHullShader>(device); break;
    case StageCode::Domain: shader = MakeOwned<HwlDomainShader>(device); break;
  }
  return shader ? HResult::Ok : HResult::OutOfMemory;
}

HResult HwlDevice::ConstructShader(StageCode stage, bool, Owned<ShaderObject>& shader) {
  return ConstructHwlShader(*this, stage, shader);
}

}  // namespace qor
