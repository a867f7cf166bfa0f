/*
 * Takes a shader from its description to a hardware program. Init checks that the program suits
 * the stage, copies what must outlive the description, sets up stream output, and compiles if the
 * settings ask for it. Compile gathers the register usage from a linked parent, from ready IL or
 * from a translation of the DXBC, then calls HardwareCompile, which builds on it.
 * CreateShaderObject wraps construction and Init, and turns a failure into null plus an error on
 * the device.
 */
#include "driver/shader/shader_object.h"

#include "common/dxbc/tokens.h"
#include "common/il/tokens.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/compile_config.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/translator_a/translator.h"
#include "platform/process.h"

namespace qor {
namespace {

constexpr u32 kChunkTag = 0x52444853;  // "SHDR"

// Only compute, vertex, geometry and pixel shaders are checked; a shader of another stage passes
// with any language.
bool IsLanguageOf(StageCode stage, il::Language language) {
  using enum il::Language;
  switch (stage) {
    case StageCode::Compute: return language == Compute;
    case StageCode::Vertex: return language == Vertex3 || language == Vertex4 || language == Vertex5;
    case StageCode::Geometry: return language == Geometry4 || language == Geometry5;
    case StageCode::Pixel: return language == Pixel3 || language == Pixel4 || language == Pixel5;
    default: return true;
  }
}

bool IsProgramOf(StageCode stage, dxbc::ProgramType type) {
  using enum dxbc::ProgramType;
  // Indexed by stage code, so the order must follow StageCode. Codes past the end are accepted
  // unchecked.
  constexpr dxbc::ProgramType kCheckedTypes[] = {Compute, Vertex, Geometry, Pixel};
  return ToUnderlying(stage) >= std::size(kCheckedTypes) || type == kCheckedTypes[ToUnderlying(stage)];
}

// IL takes precedence over DXBC, as it does in Compile. A description with neither fits every
// stage.
bool FitsStage(const ShaderCreateDesc& desc, StageCode stage) {
  if (!desc.il.empty()) return IsLanguageOf(stage, il::Language(Bits<0, 8>(desc.il[0])));
  return desc.dxbc.empty() || IsProgramOf(stage, dxbc::VersionToken(desc.dxbc[0]).Type());
}

// The runtime's entries answer a code alone; the reason for a refusal goes to whoever debugs the application.
Owned<IlTranslationResult> TranslateWithReason(const TranslatorOptions& options, std::span<const u32> program) {
  RefusalText refusal;
  Owned<IlTranslationResult> translation = TranslateShader(options, program, &refusal);
  if (!translation && !refusal.IsEmpty()) platform::WriteDebugOutput(refusal.View());
  return translation;
}

}  // namespace

ShaderObject::ShaderObject(ShaderHost& device, StageCode stage)
    : device_(device), lock_(device.Device().IsThreadSafe()), stage_(stage) {}

HResult ShaderObject::Init(const ShaderCreateDesc& desc, bool withStreamOutput) {
  // Comes before any copying, so a mismatched program leaves the object untouched.
  if (!FitsStage(desc, stage_)) return HResult::Fail;
  QOR_TRY(SetBytecode(desc));
  // Needs the declaration lists that SetBytecode has just copied to have succeeded, and must
  // precede the compile.
  if (withStreamOutput && desc.streamOutputEntryCount != 0) QOR_TRY(InitStreamOutput(desc));
  // With the setting off, success means only that the program was stored; nothing has been
  // translated yet.
  if (!device_.Device().Settings().compileLayeredShaders) return HResult::Ok;
  // A shader that does not compile is refused as such, whatever kept it from compiling.
  return Succeeded(Compile(desc)) ? HResult::Ok : HResult::Fail;
}

HResult ShaderObject::SetBytecode(const ShaderCreateDesc& desc) {
  options_ = desc.options;
  // These options concern pixel shaders alone. Clearing them here keeps them from every later use
  // of options_.
  if (stage_ != StageCode::Pixel) options_.Clear(ShaderOption::ReplaceFirstMsaaLoad | ShaderOption::PixelOption1);
  linked_ = desc.linked;
  // A linked shader never counts as internal, even if its description says so.
  internal_ = desc.internal && !linked_;
  clientValues_ = desc.clientValues;
  cacheKey_ = desc.cacheKey;
  QOR_TRY(CopyStreamOutput(desc.streamOutput));
  // The stored copy starts with a tag and a zero word, so the program's own tokens begin at index
  // 2. Without DXBC, not even the header is stored.
  constexpr u32 kChunkHeader[] = {kChunkTag, 0};
  const bool copied = desc.dxbc.empty() || (bytecode_.Append(kChunkHeader) && bytecode_.Append(desc.dxbc));
  return copied ? HResult::Ok : HResult::OutOfMemory;
}

// Copies the lists into the shader's own storage. An entry has 3 words in format 0 and 5 in format
// 1, so 4 entries of format 1 copy 20 words. Any other format copies no list and still succeeds,
// with the format and the rasterized stream kept.
HResult ShaderObject::CopyStreamOutput(const StreamOutputDesc& desc) {
  constexpr size_t kEntryWords[] = {3, 5};
  streamOutputFormat_ = desc.format;
  rasterizedStream_ = desc.rasterizedStream;
  if (desc.format >= std::size(kEntryWords)) return HResult::Ok;
  for (size_t i = 0; i < desc.lists.size(); ++i) {
    const auto [entries, count] = desc.lists[i];
    // A null list is skipped, so its place stays empty and the others keep their index.
    if (entries && !streamOutputLists_[i].Append({entries, count * kEntryWords[desc.format]}))
      return HResult::OutOfMemory;
  }
  return HResult::Ok;
}

// The sources are tried in order: link, IL, DXBC. With none of them the hardware layer is called
// with usage_ as it stands.
HResult ShaderObject::Compile(const ShaderCreateDesc& desc) {
  if (linked_) {
    // A linked shader binds what its parent's translation found; its samplers are its own.
    usage_.resourceRegisters = linked_->usage_.resourceRegisters;
    usage_.constantBuffers = linked_->usage_.constantBuffers;
    usage_.translationFlags = linked_->usage_.translationFlags;
  } else if (!desc.il.empty()) {
    // Ready tokens are wrapped as a translation result, so both paths feed TakeUsage alike.
    translation_ = IlTranslationResult::CreateFromTokens(desc.il);
    if (!translation_) return HResult::Fail;
    TakeUsage(*translation_);
  } else if (!desc.dxbc.empty()) {
    // Returns early on failure, which guarantees a translation for the dereference that follows.
    QOR_TRY(Translate(desc.dxbc));
    TakeUsage(*translation_);
  }
  return HardwareCompile(desc);
}

// A pixel shader may be translated again, with its inputs interpolated at each sample or not, by what the first
// translation found it to use.
HResult ShaderObject::Translate(std::span<const u32> program) {
  const SettingsBlock& settings = device_.Device().Settings();
  const bool isPixel = stage_ == StageCode::Pixel;
  // The MSAA load mode is taken over only if the device keeps fragment masks; otherwise it is 0.
  const TranslatorSettings common = GetTranslatorOptions(&device_.Device(), isPixel);
  TranslatorOptions options{.precisionMode = common.precisionMode,
                            .msaaLoadMode = device_.KeepsFragmentMasks() ? common.msaaLoadMode : 0,
                            .msaaLoadResourceLimit = common.msaaLoadResourceLimit,
                            .multiplyMode = common.multiplyMode,
                            .sampleRateInterpolation = common.sampleRateInterpolation,
                            .typedUavDeclMode = common.typedUavDeclMode,
                            .replaceFirstMsaaLoad = isPixel && options_.Has(ShaderOption::ReplaceFirstMsaaLoad),
                            .debugArrayMode = options_.Has(ShaderOption::DebugArrays),
                            .recordSampleSites = settings.recordSampleSites,
                            .emitDebugInfo = options_.Has(ShaderOption::DebugInfo),
                            .minPrecision = common.minPrecision};
  translation_ = TranslateWithReason(options, program);
  if (!translation_) return HResult::Fail;
  if (!isPixel) return HResult::Ok;

  constexpr u32 kPerSampleWhenDiscarding = 1, kPerPixelUnlessOnlyTextures = 2;
  // What the shader uses is known only from a finished translation, so the choice of interpolation
  // cannot be made before the first pass.
  const Flags<ShaderInfoFlag> used = translation_->info.flags;
  bool again = false;
  // In mode 1 a shader that discards is translated again with interpolation per sample; one that
  // does not keeps its first translation.
  if (settings.translatorStageMode == kPerSampleWhenDiscarding && used.Has(ShaderInfoFlag::Discard)) {
    options.sampleRateInterpolation = true;
    again = true;
  } else if (settings.translatorStageMode == kPerPixelUnlessOnlyTextures &&
             (!used.Has(ShaderInfoFlag::TypedResource) || used.Has(ShaderInfoFlag::Uav))) {
    // In mode 2 this applies to a shader without typed resources or with a UAV. One that reads
    // typed resources and has no UAV keeps the first result.
    options.sampleRateInterpolation = false;
    again = true;
  }
  if (!again) return HResult::Ok;
  // Frees the first result before the second is made, so the two never take memory together. If
  // the second pass fails, no translation remains.
  translation_.reset();
  translation_ = TranslateWithReason(options, program);
  return translation_ ? HResult::Ok : HResult::Fail;
}

// Copies into usage_ what the hardware compile and later binding need to know of the program.
void ShaderObject::TakeUsage(const IlTranslationResult& result) {
  constexpr u32 kTranslationFlagBits = 0x7FFF;
  const IlShaderInfo& info = result.info;
  // With a dynamic index the registers reached cannot be known in advance, so the full set
  // kResourceRegisters is assumed.
  usage_.resourceRegisters = info.dynamicResourceIndexing ? kResourceRegisters : info.resourceRegisters;
  usage_.constantBuffers = info.constantBuffers;
  usage_.samplerMask = info.samplerMask;
  // Replaces the low 15 bits with those of this translation and keeps the bits above them.
  usage_.translationFlags =
      (usage_.translationFlags & ~kTranslationFlagBits) | (info.flags.Bits() & kTranslationFlagBits);
}

// The shader stays owned here until Init has succeeded, so a failure at any step destroys the
// partly built object on return.
Owned<ShaderObject> CreateShaderObject(ShaderHost& device, StageCode stage, const ShaderCreateDesc& desc,
                                       bool withStreamOutput) {
  Owned<ShaderObject> shader;
  HResult result = device.ConstructShader(stage, withStreamOutput, shader);
  // A construction that reports success but yields no object counts as out of memory.
  if (Succeeded(result)) result = shader ? shader->Init(desc, withStreamOutput) : HResult::OutOfMemory;
  if (Succeeded(result)) return shader;
  // A failure of an internal shader shows only in the null result and leaves the device's error
  // alone.
  if (!desc.internal) device.Device().SetError(result);
  return nullptr;
}

}  // namespace qor
