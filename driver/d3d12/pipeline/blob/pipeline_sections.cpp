// A whole pipeline state in a blob.
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/pipeline/blob/section_names.h"
#include "driver/d3d12/pipeline/pipeline_state.h"

namespace qor {
namespace {

// The metadata has a bit for each object that the blob holds.
constexpr u32 kHasRootSignature = 0x1;
constexpr PerStage<u32> kHasShader{{0x2, 0x20, 0x10, 0x8, 0x4, 0x40}};

template <typename T, typename... Args>
Status Create(Owned<T>& object, Args&&... args) {
  object = MakeOwned<T>(std::forward<Args>(args)...);
  return object ? Status::Ok : Status::OutOfMemory;
}

}  // namespace

Status DdiPipelineState::Save(ElfBlobWriter& blob) const {
  u32 contents = kHasRootSignature;
  for (PipelineStage stage : kPipelineStages) contents |= shaders_[stage] ? kHasShader[stage] : 0;
  QOR_TRY(blob.AddRecord(blob_section::kMetadata, contents));
  QOR_TRY(rootSignature_->Save(blob));
  for (const DdiShader* shader : shaders_) {
    if (shader) QOR_TRY(shader->Save(blob));
  }
  QOR_TRY(blob.AddRecord(blob_section::kPipelineData, record_));
  for (u32 gpu : SetBits(record_.nodeMask)) {
    QOR_TRY(compute_[gpu] ? compute_[gpu]->SaveToBlob(blob) : graphics_[gpu]->SaveToBlob(blob));
  }
  return Status::Ok;
}

Status DdiPipelineState::Load(const ElfBlobReader& blob) {
  QOR_TRY(LoadShadersAndRootSignature(blob));
  QOR_TRY(blob.ReadRecord(blob_section::kPipelineData, record_));
  if (!NamesOnlyRealGpus()) return Status::InvalidArgument;
  for (u32 gpu : SetBits(record_.nodeMask)) {
    if (shaders_[PipelineStage::Compute]) {
      QOR_TRY(Create(compute_[gpu], device_.Gpu(gpu)));
      QOR_TRY(LoadComputeObject(blob, gpu));
    } else {
      QOR_TRY(Create(graphics_[gpu], device_.Gpu(gpu), *rootSignature_));
      QOR_TRY(graphics_[gpu]->LoadFromBlob(blob));
    }
  }
  return Status::Ok;
}

// A blob without the GPU's sections has the shader's QORIL still, and the compute object is compiled from it again.
Status DdiPipelineState::LoadComputeObject(const ElfBlobReader& blob, u32 gpu) {
  HwlZuComputePso& object = *compute_[gpu];
  if (blob.FindSection({blob_section::kComputeData, device_.Gpu(gpu).GpuInfo().gpuIndex})) {
    return object.LoadFromBlob(blob);
  }
  const TranslatedIl* shader = shaders_[PipelineStage::Compute]->Translated();
  if (!shader) return Status::InvalidArgument;
  return object.Init(*shader, rootSignature_->StageLayout(PipelineStage::Compute));
}

Status DdiPipelineState::LoadShadersAndRootSignature(const ElfBlobReader& blob) {
  u32 contents = 0;
  QOR_TRY(blob.ReadRecord(blob_section::kMetadata, contents));
  if (!(contents & kHasRootSignature)) return Status::InvalidArgument;
  QOR_TRY(Create(loadedRootSignature_));
  QOR_TRY(loadedRootSignature_->Load(blob, LayoutModeOf(device_.Settings())));
  rootSignature_ = loadedRootSignature_.get();

  // A compute pipeline has its one shader; the graphics stages load in the order in which they run, the pixel stage
  // last.
  using enum PipelineStage;
  static constexpr PipelineStage kComputeOnly[] = {Compute};
  static constexpr PipelineStage kGraphicsOrder[] = {Vertex, Hull, Domain, Geometry, Pixel};
  const bool isCompute = (contents & kHasShader[Compute]) != 0;
  for (PipelineStage stage : isCompute ? std::span<const PipelineStage>(kComputeOnly) : kGraphicsOrder) {
    if (!(contents & kHasShader[stage])) continue;
    QOR_TRY(Create(loadedShaders_[stage], stage, rootSignature_));
    QOR_TRY(loadedShaders_[stage]->Load(blob));
    shaders_[stage] = loadedShaders_[stage].get();
  }
  return Status::Ok;
}

}  // namespace qor
