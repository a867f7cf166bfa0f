// What the layered road's translator makes of a DXBC program: the QORIL tokens, what the shader uses, and the places
// that companion shaders rewrite.
#pragma once

#include <array>
#include <span>

#include "common/flags.h"
#include "common/il/tokens.h"
#include "driver/services/containers/vector.h"
#include "driver/services/heap.h"

namespace qor {

class DwarfLineProgramBuilder;

// A place in the token stream that a companion shader rewrites.
enum class PatchKind : u32 {
  PixelExit,     // a return of a pixel shader's main program, or its end
  OutputCopy,    // the copy of a pixel output at such a place
  CoverageCopy,  // the copy of the input coverage into its temporary
  SampleSite,    // a sample instruction
};

struct IlPatchRecord {
  PatchKind kind{};
  u32 offset = 0;             // in bytes from the start of the stream
  u32 length = 0;             // SampleSite: bytes up to the end of the sources
  u32 reg = 0;                // OutputCopy: the output; CoverageCopy: the temporary
  u32 sampler = 0;            // SampleSite
  u32 destinationOffset = 0;  // SampleSite: bytes from the instruction token to its destination (a load: from the
                              // start of the stream)
};

enum class ShaderInfoFlag : u32 {
  SamplePos = 0x1,
  SampleInfo = 0x2,
  EvalSampleIndex = 0x4,
  Interface = 0x8,
  Stream0 = 0x10,  // and on, one for each geometry stream emitted to
  ExplicitLod = 0x100,
  SinCos = 0x200,
  InputCoverage = 0x400,
  Discard = 0x800,
  RenderTargetIndexOutput = 0x1000,
  TypedResource = 0x2000,
  Uav = 0x4000,
};
QOR_FLAGS(ShaderInfoFlag)

constexpr ShaderInfoFlag StreamFlag(u32 stream) { return ShaderInfoFlag(u32(ShaderInfoFlag::Stream0) << stream); }

inline constexpr u32 kResourceRegisters = 128;
inline constexpr u32 kPixelOutputs = 8;
// Pixel output i lives in temporary kFirstOutputTemp + i until the copy-out; the companion shaders own the next one.
inline constexpr u32 kFirstOutputTemp = 4096;
inline constexpr u32 kCompanionScratchTemp = kFirstOutputTemp + kPixelOutputs;
inline constexpr u32 kFirstFreshTemp = kCompanionScratchTemp + 1;

struct IlShaderInfo {
  std::array<u32, kResourceRegisters> resourceComponents{};  // bit c: component c of t# is read
  Flags<ShaderInfoFlag> flags;
  Vector<IlPatchRecord> patchRecords;
  u32 samplerMask = 0;
  u32 nextLiteral = 0;
  u32 nextTemp = kFirstFreshTemp;
  u32 labelCount = 0;
  u32 interfaceSlots = 0;
  u32 pixelOutputsWritten = 0;
  u32 halfPixelOutputs = 0;
  bool dynamicResourceIndexing = false;
  u32 resourceRegisters = 0;
  u32 constantBuffers = 0;
  std::array<u32, 3> threadGroupSize{};

  // False when the heap is exhausted.
  [[nodiscard]] bool CopyFrom(const IlShaderInfo& other);
};

struct IlDebugWords {
  u32 arrayRegister = 0;
  u32 threadGroupIdSlot = 0;
};

class IlTranslationResult {
 public:
  IlTranslationResult();
  ~IlTranslationResult();
  IlTranslationResult(const IlTranslationResult&) = delete;

  // A result of given tokens, with an empty shader information. Null when the heap is exhausted or there are none.
  static Owned<IlTranslationResult> CreateFromTokens(std::span<const u32> tokens);

  std::span<const u32> Tokens() const { return blob_; }
  [[nodiscard]] bool SetBlob(std::span<const u32> tokens);
  il::Language Language() const { return language_; }
  void SetLanguage(il::Language language) { language_ = language; }

  IlShaderInfo info;
  Owned<DwarfLineProgramBuilder> lineProgram;
  Owned<Vector<char>> registerMapText;
  // The names of the shader's variables, for a debugger, when the translation was given them.
  Owned<Vector<u8>> variableNames;
  IlDebugWords debugWords;

 private:
  Vector<u32> blob_;
  il::Language language_ = il::Language::Unknown;
};

}  // namespace qor
