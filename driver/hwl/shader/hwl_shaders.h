// The hardware layer's shader objects: each fills its compile record once and asks for the instances that it is
// first drawn with; the pipeline manager asks for the rest at draw time.
#pragma once

#include <atomic>

#include "driver/hwl/shader/compile_record.h"
#include "driver/hwl/shader/instances.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/shader/shader_object.h"

namespace qor {

class HwlCompilerPool;

class HwlShader : public ShaderObject {
 public:
  HwlShader(HwlDevice& device, StageCode stage);
  ~HwlShader() override;

  HwlDevice& Hardware() const;
  // The shader's own, which instances copy.
  const CompileRecord& Record() const { return record_; }
  // The program that is compiled: the shader's, or that of the shader it is linked to.
  std::span<const u32> Program() const;
  // Of a shared device: the companion device's shader whose instances this one's follow.
  const ShaderObject* Parent() const { return Linked(); }
  // The instance that the pipeline manager last looked up.
  ShaderInstance* LastInstance() const { return lastInstance_; }
  void SetLastInstance(ShaderInstance* instance) { lastInstance_ = instance; }
  // Of an instance that goes.
  void ForgetLastInstance(const ShaderInstance& instance) {
    if (lastInstance_ == &instance) lastInstance_ = nullptr;
  }
  // Taken by the cache when the device serialises instance creation per shader.
  CheckedLock& InstanceLock() { return lock_; }
  CompileRecordShader RecordSwitches() const;

 protected:
  HResult HardwareCompile(const ShaderCreateDesc& desc) final;
  // The instances that the shader is made with. Settings may leave them all to draw time.
  virtual HResult CreateInstances() = 0;
  // Counts the shader; true when its instances compile on the workers.
  bool CountAndChooseAsync();
  HwlStateObjectCache& Cache() const;
  // Of a destructor.
  void Forget(StageCode stage);
  HwlCompilerPool& Pool() const;

 private:
  CompileRecord record_;
  ShaderInstance* lastInstance_ = nullptr;
};

class HwlVertexShader final : public HwlShader {
 public:
  explicit HwlVertexShader(HwlDevice& device) : HwlShader(device, StageCode::Vertex) {}
  ~HwlVertexShader() override;

 private:
  HResult CreateInstances() override;
};

class HwlGeometryShader final : public HwlShader {
 public:
  explicit HwlGeometryShader(HwlDevice& device) : HwlShader(device, StageCode::Geometry) {}
  ~HwlGeometryShader() override;

  bool HasStreamOutput() const { return streamOut_ != nullptr; }
  // Null without stream output.
  const HwlStreamOutState* StreamOut() const { return streamOut_.get(); }

 private:
  HResult InitStreamOutput(const ShaderCreateDesc& desc) override;
  HResult CreateInstances() override;

  Owned<HwlStreamOutState> streamOut_;
};

class HwlPixelShader final : public HwlShader {
 public:
  explicit HwlPixelShader(HwlDevice& device) : HwlShader(device, StageCode::Pixel) {}
  ~HwlPixelShader() override;

  // The instance without a draw-time key; its compile has finished. Null when it cannot be made.
  PixelInstance* GetDefaultInstance();
  void SetDefaultInstance(PixelInstance* instance) { defaultInstance_.store(instance, std::memory_order_release); }
  void ForgetDefaultInstance(const PixelInstance& instance) {
    PixelInstance* gone = const_cast<PixelInstance*>(&instance);
    defaultInstance_.compare_exchange_strong(gone, nullptr, std::memory_order_acq_rel);
  }

 private:
  HResult CreateInstances() override;

  // The cache's. A thread that makes it again replaces it while others may be reading it.
  std::atomic<PixelInstance*> defaultInstance_ = nullptr;
};

class HwlHullShader final : public HwlShader {
 public:
  explicit HwlHullShader(HwlDevice& device) : HwlShader(device, StageCode::Hull) {}
  ~HwlHullShader() override;

 private:
  HResult CreateInstances() override;
};

class HwlDomainShader final : public HwlShader {
 public:
  explicit HwlDomainShader(HwlDevice& device) : HwlShader(device, StageCode::Domain) {}
  ~HwlDomainShader() override;

 private:
  HResult CreateInstances() override;
};

class HwlComputeShader final : public HwlShader {
 public:
  explicit HwlComputeShader(HwlDevice& device) : HwlShader(device, StageCode::Compute) {}
  ~HwlComputeShader() override;

  // Its one instance, made on first use; unless `async`, its compile has finished. Null when it cannot be made.
  ComputeInstance* GetDefaultInstance(bool async = false);
  ComputeInstance* DefaultInstance() const { return defaultInstance_.load(std::memory_order_acquire); }

 private:
  HResult CreateInstances() override;
  // Made from the companion device's instance on a shared device. The new instance becomes the default one when its
  // compile succeeds or is queued.
  bool CreateInstance(const ShaderInstance* parent, bool async);

  // Owned. Made under the shader's lock, and read without it.
  std::atomic<ComputeInstance*> defaultInstance_ = nullptr;
  // The default instance whose compile failed on a worker, once a new one has replaced it: another thread may still be
  // waiting for it. Only the first instance compiles on a worker, so there is one at most.
  Owned<ComputeInstance> failedInstance_;
};

// The hardware layer's class for `stage`, not yet initialised.
HResult ConstructHwlShader(HwlDevice& device, StageCode stage, Owned<ShaderObject>& shader);

}  // namespace qor
