// The shader instances of each kind: what each derives from its compile, and the registers with which it binds itself.
#pragma once

#include "driver/hwl/shader/shader_instance.h"

namespace qor {

class HwlBlendState;
class HwlColorTargetView;
class HwlFetchSubroutine;
class HwlShader;

// The constructors of the cache's kinds: the instance, compiled (or queued with `async`), or null.
ShaderInstance* CreateVertexInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                     bool async);
ShaderInstance* CreateGeometryInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                       bool async);
ShaderInstance* CreatePixelInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                    bool async);
ShaderInstance* CreateHullInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent, bool async);
ShaderInstance* CreateDomainInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                     bool async);

class VertexInstance final : public ShaderInstance {
 public:
  VertexInstance(HwlDevice& device, const InstanceKey& key);
  ~VertexInstance() override;

  VertexVariant Variant() const { return VertexVariant(Key().variant); }
  // The registers and the code; `fetch` is the subroutine that the program calls, when it fetches.
  void Bind() override;
  void BindWith(const HwlFetchSubroutine* fetch);
  // When only the fetch subroutine changed.
  void WriteProgramWord(const HwlFetchSubroutine* fetch);
  u32 ComputeProgramWord(const HwlFetchSubroutine* fetch) const;
  void AddCodeReferences() const override;
  // The scalar registers that the hardware fills before the program starts.
  u32 CountInputRegisters() const;
  const sc::SCVertexResult& Vertex() const { return Output().vertex; }

 private:
  bool PrepareCompile(CompileRecord& record) override;
  bool FinishCompile(const CompileRecord& record) override;

  u32 modeWord_ = 0;
  u32 outputControl_ = 0;
};

class GeometryInstance final : public ShaderInstance {
 public:
  GeometryInstance(HwlDevice& device, const InstanceKey& key);
  ~GeometryInstance() override;

  void Bind() override;
  void AddCodeReferences() const override;
  // Both programs' shared-memory size per ring entry, in dwords.
  void WriteRingStride(u32 dwords) const;
  // The mode register, when no geometry stage is active.
  static void ResetGeometryMode(HwlDevice& device);
  // A stream-output-only shader has no program.
  bool HasProgram() const { return hasProgram_; }
  // Of the copy program, which runs in the vertex stage.
  const UserDataUsage& CopyUserData() const { return copyUserData_.usage; }
  u32 ModeWord() const { return modeWord_; }
  const sc::SCGeometryResult& Geometry() const { return Output().geometry; }

 private:
  bool PrepareCompile(CompileRecord& record) override;
  bool FinishCompile(const CompileRecord& record) override;

  friend ShaderInstance* CreateGeometryInstance(HwlDevice&, const InstanceKey&, const ShaderInstance*, bool);

  u32 programWord_ = 0;
  u32 copyProgramWord_ = 0;
  u32 modeWord_ = 0;
  u32 copyOutputControl_ = 0;
  bool hasProgram_ = true;
  std::array<sc::SCUserRegEntry, kUserDataEntryCapacity> copyEntries_{};
  UserDataLayout copyUserData_;
};

class PixelInstance final : public ShaderInstance {
 public:
  static constexpr u32 kNoExportKey = UINT32_MAX;

  PixelInstance(HwlDevice& device, const InstanceKey& key, const HwlShader& shader);
  ~PixelInstance() override;

  // What each colour target needs of the exports, four bits each, from the bound blend state and targets.
  u32 ChooseExportKey(const HwlBlendState* blend, std::span<HwlColorTargetView* const> targets) const;
  // Makes the program that exports as `key` asks the current one.
  void SelectExportVariant(u32 key);
  // The program that binds: the compiled one until a variant is selected. Null when the selected variant could not be
  // made, and the draw must then be skipped.
  GpuAllocation* CurrentVariant() const { return currentKey_ == kNoExportKey ? Code() : currentVariant_; }
  bool CanDraw() const { return CurrentVariant() != nullptr; }
  u32 CurrentExportKey() const { return currentKey_; }
  // Writes nothing when the draw cannot be made.
  void Bind() override;
  // Of the current variant.
  void AddCodeReferences() const override;
  // Four bits for each colour target that the program writes.
  u32 ExportMask() const { return Output().pixel.colorExportMask; }
  bool OnChipOverride() const { return onChipOverride_; }
  // Some input of the program that the compile result marks negative.
  bool HasNegativeInput() const;
  const sc::SCPixelResult& Pixel() const { return Output().pixel; }

 private:
  struct Variant {
    PixelInstance* instance;
    AllocationPtr code;  // null for the instance's own program
  };
  struct DeleteVariant {
    void operator()(Variant* variant) const;
  };

  bool PrepareCompile(CompileRecord& record) override;
  bool FinishCompile(const CompileRecord& record) override;
  GpuAllocation* GetExportVariant(u32 key);
  GpuAllocation* CreateExportVariant(u32 key);
  u32 DefaultExportKey(const CompileRecord& record) const;

  u32 programWord_ = 0;
  u32 secondProgramWord_ = 0;
  u32 modeValue_ = 0;
  u32 fourthValue_ = 0;
  u32 currentKey_ = kNoExportKey;
  GpuAllocation* currentVariant_ = nullptr;
  const bool onChipOverride_;
  const u32 waveLimit_;
  CheckedLock variantLock_;
  HashTable<u32, Variant, DeleteVariant> variants_;
};

class HullInstance final : public ShaderInstance {
 public:
  HullInstance(HwlDevice& device, const InstanceKey& key);
  ~HullInstance() override;

  void Bind() override;
  void AddCodeReferences() const override;
  u32 TessellationWord() const { return tessellationWord_; }
  const sc::SCHullResult& Hull() const { return Output().hull; }

 private:
  bool PrepareCompile(CompileRecord& record) override;
  bool FinishCompile(const CompileRecord& record) override;

  u32 programWord_ = 0;
  float minFactor_ = 1.0f;
  float maxFactor_ = 0.0f;
  u32 tessellationWord_ = 0;
};

enum class DomainVariant : u32 { Vertex = 1, Export = 2 };

class DomainInstance final : public ShaderInstance {
 public:
  DomainInstance(HwlDevice& device, const InstanceKey& key);
  ~DomainInstance() override;

  void Bind() override;
  void AddCodeReferences() const override;
  const sc::SCVertexResult& Vertex() const { return Output().vertex; }

 private:
  bool PrepareCompile(CompileRecord& record) override;
  bool FinishCompile(const CompileRecord& record) override;
  void BindVertexStage() const;
  void BindExportStage() const;

  u32 programWord_ = 0;
  u32 outputControl_ = 0;
};

class ComputeInstance final : public ShaderInstance {
 public:
  ComputeInstance(HwlDevice& device, const HwlShader& shader);
  ~ComputeInstance() override;

  void Bind() override;
  void AddCodeReferences() const override;
  const std::array<u32, 3>& GroupSize() const { return groupSize_; }
  // Of a shader that keeps a CPU copy of its code.
  std::span<const std::byte> CodeCopy() const { return codeCopy_; }

 private:
  bool PrepareCompile(CompileRecord& record) override;
  bool FinishCompile(const CompileRecord& record) override;

  const HwlShader& shader_;
  u32 programWord1_ = 0;
  u32 programWord2_ = 0;
  std::array<u32, 3> groupSize_{};
  u32 limitsWord_ = 0;
  Vector<std::byte> codeCopy_;
};

}  // namespace qor
