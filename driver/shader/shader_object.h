// One shader of the core device. The hardware layer's classes add the machine code.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "common/flags.h"
#include "driver/services/heap.h"
#include "driver/services/lock.h"
#include "driver/shader/shader_host.h"
#include "driver/shader/stage_code.h"
#include "driver/shader/translator_a/translation_result.h"
#include "interface/result.h"

namespace qor {

struct StreamOutputRecord;

// Three lists whose entries have 3 words in format 0 and 5 in format 1. Other formats have none.
struct StreamOutputDesc {
  struct List {
    const u32* entries = nullptr;
    u32 count = 0;
  };

  std::array<List, 3> lists;
  u32 format = 0;
  u32 rasterizedStream = 0;  // kNoRasterizedStream: the rasteriser gets nothing
};

inline constexpr u32 kNoRasterizedStream = ~0u;

enum class ShaderOption : u32 {
  ReplaceFirstMsaaLoad = 1 << 0,  // this and the next apply to pixel shaders only
  PixelOption1 = 1 << 1,
  Option2 = 1 << 2,
  DebugArrays = 1 << 3,
  DebugInfo = 1 << 4,
  Unoptimized = 1 << 5,  // compiled at optimisation level 0
  Option6 = 1 << 6,
};
QOR_FLAGS(ShaderOption)

// The program is DXBC, or QORIL, or that of the linked shader.
struct ShaderCreateDesc {
  std::span<const u32> dxbc;  // from the version token on
  std::span<const u32> il;
  const ShaderObject* linked = nullptr;
  Flags<ShaderOption> options;
  StreamOutputDesc streamOutput;
  u32 streamOutputEntryCount = 0;
  // What a geometry shader made with stream output writes; null without.
  const StreamOutputRecord* streamOutputRecord = nullptr;
  std::array<u32, 2> clientValues{};
  // The driver's own shaders fail without telling the runtime.
  bool internal = false;
  u64 cacheKey = 0;  // 0 until it has been computed
};

// What a shader takes from the bindings, as its translation found.
struct ShaderResourceUsage {
  u32 resourceRegisters = 0;
  u32 constantBuffers = 0;
  u32 samplerMask = 0;
  u32 translationFlags = 0;
};

class ShaderObject {
 public:
  ShaderObject(ShaderHost& device, StageCode stage);
  virtual ~ShaderObject() = default;

  // Copies the description, and compiles.
  HResult Init(const ShaderCreateDesc& desc, bool withStreamOutput);
  // What a debugger tells of the shader; no class keeps it.
  virtual void SetDebugData(std::span<const std::byte> /*data*/) {}

  StageCode Stage() const { return stage_; }
  Flags<ShaderOption> Options() const { return options_; }
  bool IsInternal() const { return internal_; }
  const ShaderObject* Linked() const { return linked_; }
  // A chunk: its tag, a zero, and the tokens. Empty without DXBC.
  std::span<const u32> Bytecode() const { return bytecode_; }
  // The QORIL to compile: the translation of the DXBC, or the tokens given. Empty without either.
  std::span<const u32> Il() const { return translation_ ? translation_->Tokens() : std::span<const u32>(); }
  const IlTranslationResult* Translation() const { return translation_.get(); }
  const ShaderResourceUsage& ResourceUsage() const { return usage_; }
  u32 StreamOutputFormat() const { return streamOutputFormat_; }
  // Of a geometry shader; one without stream output rasterises stream 0.
  u32 RasterizedStream() const { return rasterizedStream_; }
  std::span<const u32> StreamOutputList(u32 index) const { return streamOutputLists_[index]; }
  const std::array<u32, 2>& ClientValues() const { return clientValues_; }

 protected:
  virtual HResult HardwareCompile(const ShaderCreateDesc& desc) = 0;
  // A geometry shader that streams out makes its stream-output object here, before it is compiled.
  virtual HResult InitStreamOutput(const ShaderCreateDesc&) { return HResult::NotImplemented; }

  ShaderHost& device_;
  CheckedLock lock_;

 private:
  friend class ShaderInstanceMgr;

  HResult SetBytecode(const ShaderCreateDesc& desc);
  HResult CopyStreamOutput(const StreamOutputDesc& desc);
  HResult Compile(const ShaderCreateDesc& desc);
  HResult Translate(std::span<const u32> program);
  void TakeUsage(const IlTranslationResult& result);

  const StageCode stage_;
  Flags<ShaderOption> options_;
  bool internal_ = false;
  const ShaderObject* linked_ = nullptr;
  Vector<u32> bytecode_;
  Owned<IlTranslationResult> translation_;
  ShaderResourceUsage usage_;
  u32 streamOutputFormat_ = 0;
  u32 rasterizedStream_ = 0;
  std::array<Vector<u32>, 3> streamOutputLists_;
  std::array<u32, 2> clientValues_{};

  // The instance manager's, under its lock of the stage. An object that is not shared has no references.
  u64 cacheKey_ = 0;
  u32 references_ = 0;
};

// Whether the shader's translation found any of `flags` in it; false without a shader.
inline bool TranslationFound(const ShaderObject* shader, Flags<ShaderInfoFlag> flags) {
  return shader && Flags<ShaderInfoFlag>::FromBits(shader->ResourceUsage().translationFlags).HasAny(flags);
}

// Null on failure, which is reported to the runtime unless the shader is internal.
Owned<ShaderObject> CreateShaderObject(ShaderHost& device, StageCode stage, const ShaderCreateDesc& desc,
                                       bool withStreamOutput = false);

}  // namespace qor
