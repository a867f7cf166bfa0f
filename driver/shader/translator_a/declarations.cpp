// Declarations: the shader's interface and bindings, and what later instructions need to know of them.
#include "common/il/controls.h"
#include "driver/shader/translator_a/dxbc_to_il.h"

namespace qor::translator_a {
namespace {

namespace opcode_token = dxbc::opcode_token;
using il::Usage;

// What the code names no usage for.
constexpr Usage kUsage19{19};

// Tessellation factors lose their place here: all seven edge names give one usage and the three
// inside names another, so the usage alone no longer tells one edge from the next.
Usage MapSystemValue(u32 name) {
  using enum dxbc::SystemValue;
  switch (dxbc::SystemValue(name)) {
    case Position: return Usage::Position;
    case ClipDistance: return Usage::ClipDistance;
    case CullDistance: return Usage::CullDistance;
    case RenderTargetIndex: return Usage::RenderTargetIndex;
    case ViewportIndex: return Usage::ViewportIndex;
    case VertexId: return Usage::VertexId;
    case PrimitiveId: return Usage::PrimitiveId;
    case InstanceId: return Usage::InstanceId;
    case IsFrontFace: return Usage::IsFrontFace;
    case SampleIndex: return Usage::SampleIndex;
    case QuadEdgeU0:
    case QuadEdgeV0:
    case QuadEdgeU1:
    case QuadEdgeV1:
    case TriEdgeU:
    case TriEdgeV:
    case TriEdgeW: return Usage::EdgeTessFactor;
    case QuadInsideU:
    case QuadInsideV:
    case TriInside: return Usage::InsideTessFactor;
    case LineDetail: return Usage::DetailTessFactor;
    case LineDensity: return Usage::DensityTessFactor;
    // A name without a case, zero included, is not refused. It goes out as usage 19, so the
    // declaration is still written.
    default: return kUsage19;
  }
}

// Modes 1 to 7 are valid and all others become 0. Without perSample a valid mode passes through
// unchanged. With it, constant stays constant, 2, 3 and 6 become 6, and the rest (4, 5 and 7)
// become 7. Centroid input (3) thus turns into 6, and mode 4 into 7.
u32 MapInterpolationMode(u32 mode, bool perSample) {
  constexpr u32 kConstant = 1, kLinearSample = 6, kNoPerspectiveSample = 7;
  if (mode < kConstant || mode > kNoPerspectiveSample) return 0;
  if (!perSample || mode == kConstant) return mode;
  constexpr u32 kLinear = 2, kCentroid = 3;
  return mode == kLinear || mode == kCentroid || mode == kLinearSample ? kLinearSample : kNoPerspectiveSample;
}

// The DXBC type is the index into the table, so the order of the entries matters. A type past
// Mixed gives 0 instead of reading beyond the end.
u32 MapReturnType(u32 type) {
  using il::ReturnFormat;
  constexpr ReturnFormat kFormats[] = {ReturnFormat::Unknown, ReturnFormat::Unorm, ReturnFormat::Snorm,
                                       ReturnFormat::Sint,    ReturnFormat::Uint,  ReturnFormat::Float,
                                       ReturnFormat::Mixed};
  return type < std::size(kFormats) ? u32(kFormats[type]) : 0;
}

// Returns the code paired with the value, or 0 where no pair matches. Callers therefore list only
// the values whose code is not 0, and an unknown value quietly shares the code of the unlisted
// ones.
u32 CodeOf(u32 value, std::initializer_list<std::pair<u32, u32>> codes) {
  for (const auto& [from, to] : codes) {
    if (from == value) return to;
  }
  return 0;
}

// Of the primitive a geometry shader takes: points, lines, triangles, the two adjacent forms, or patches.
u32 InputPrimitiveCode(u32 primitive) {
  constexpr u32 kFirstPatch = 8, kLastPatch = 39, kPatchCodeBias = 3;
  // Patch codes follow directly on the four listed below: 8 becomes 5 and 39 becomes 36.
  if (primitive >= kFirstPatch && primitive <= kLastPatch) return primitive - kPatchCodeBias;
  return CodeOf(primitive, {{2, 1}, {3, 2}, {6, 3}, {7, 4}});
}

// Opcodes named here have their registers checked and recorded before anything is emitted. The
// sampler is among them although it emits no token, because its range must be recorded too.
bool IsBindingDeclaration(DxbcOp opcode) {
  using enum DxbcOp;
  return opcode == DclResource || opcode == DclResourceRaw || opcode == DclResourceStructured ||
         opcode == DclUavTyped || opcode == DclUavRaw || opcode == DclUavStructured || opcode == DclConstantBuffer ||
         opcode == DclSampler;
}

constexpr bool IsMultisampled(dxbc::Dimension dimension) {
  return dimension == dxbc::Dimension::Texture2DMs || dimension == dxbc::Dimension::Texture2DMsArray;
}

}  // namespace

u32 MapResourceDimension(dxbc::Dimension dimension) {
  using D = dxbc::Dimension;
  using I = il::Dimension;
  switch (dimension) {
    case D::Buffer:
    case D::RawBuffer:
    case D::StructuredBuffer: return u32(I::Buffer);
    case D::Texture1D: return u32(I::Texture1D);
    case D::Texture2D: return u32(I::Texture2D);
    case D::Texture2DMs: return u32(I::Texture2DMs);
    case D::Texture3D: return u32(I::Texture3D);
    case D::Cube: return u32(I::Cube);
    case D::Texture1DArray: return u32(I::Texture1DArray);
    case D::Texture2DArray: return u32(I::Texture2DArray);
    case D::Texture2DMsArray: return u32(I::Texture2DMsArray);
    case D::CubeArray: return u32(I::CubeArray);
    default: return u32(I::Undefined);
  }
}

// The registers of a declared binding: one before model 5.1, a range from it on.
std::optional<std::pair<u32, u32>> DxbcToIlTranslator::DeclaredRegisters(const Operand& binding) {
  // Only register space 0 is accepted. The caller turns the empty result into a refusal.
  if (inst_->space != 0) return std::nullopt;
  const u32 first = binding.Number();
  // The second index is the last register only where the model has ranges. Before that, a constant
  // buffer's second index is its size, so cb0[12] would otherwise be taken for the range 0 to 12.
  const u32 last = version_.HasRanges() && binding.dimensions >= 2 ? binding.index[1].immediate : first;
  // The upper bound protects the arrays of kResourceRegisters entries, which the binding
  // declarations index by register without a further check. Testing the last register is enough
  // once the range is known not to run backwards.
  if (last < first || last >= kResourceRegisters) return std::nullopt;
  return std::pair(first, last);
}

void DxbcToIlTranslator::TranslateDeclaration() {
  const DxbcInst& inst = *inst_;
  const std::span<const u32> words = inst.trailing;
  // A missing word marks the program as refused but still yields 0, so the calling case runs on to
  // its end. Such a case must therefore cope with 0. A further refusal does no harm, as the first
  // text stands.
  const auto word = [&](u32 i) {
    if (i < words.size()) return words[i];
    Refuse("it has %zu words after its operands, where it takes word %u", words.size(), i);
    return 0u;
  };
  // Some declarations may come without an operand; they count as register 0, and operand 0 is not
  // read.
  const auto number = [&] { return inst.operandCount > 0 ? ReadBase(0).Number() : 0; };
  std::optional<std::pair<u32, u32>> registers;
  if (IsBindingDeclaration(inst.opcode)) {
    registers = DeclaredRegisters(ReadBase(0));
    if (!registers) return Refuse("its registers are no binding's, or run backwards");
    // Running out of memory does not leave the function. The flag makes Ok() false, and the rest
    // of the declaration is still written.
    if (!declaredRanges_.PushBack({ReadBase(0).type, registers->first, registers->second})) {
      outOfMemory_ = true;
    }
  }
  switch (inst.opcode) {
    case DxbcOp::DclResource:
    case DxbcOp::DclResourceRaw:
    case DxbcOp::DclResourceStructured:
    case DxbcOp::DclUavTyped:
    case DxbcOp::DclUavRaw:
    case DxbcOp::DclUavStructured:
    case DxbcOp::DclConstantBuffer:
      // A range is unrolled into one declaration a register, both ends included: t3 to t5 gives
      // three. The bound checked in DeclaredRegisters also keeps this loop short.
      for (u32 r = registers->first; r <= registers->second; ++r) DeclareBinding(r);
      return;
    case DxbcOp::DclSampler: return;
    case DxbcOp::DclIndexRange: {
      const Operand first = ReadBase(0);
      const std::optional<RegType> type = MapOperandType(first.type);
      if (!type)
        return Refuse("a range of registers of operand type %u, which QORIL has no register for", u32(first.type));
      // With two dimensions the register is the second index, since the first one counts vertices
      // or control points: v[3][1] starts at register 1.
      const u32 base = first.index[first.dimensions > 1 ? 1 : 0].immediate;
      Emit(IlOp::DclIndexRange);
      Emit(il::OperandToken(*type, base).Word());
      // The second token names the last register, not the count: base 4 with 3 registers gives 6.
      // For base 0 the subtraction wraps, and adding the count brings it back, so 3 registers give
      // 2.
      return Emit(il::OperandToken(*type, (base - 1 + word(0)) & 0xFFFF).Word());
    }
    case DxbcOp::DclOutputTopology:
      // 3 becomes 1 and 5 becomes 2; every other topology value is written as 0.
      return Emit(IlOp::DclOutputTopology, CodeOf(inst.Get(opcode_token::kDeclaredValue), {{3, 1}, {5, 2}}));
    case DxbcOp::DclInputPrimitive:
      return Emit(IlOp::DclInputPrimitive, InputPrimitiveCode(inst.Get(opcode_token::kDeclaredValue)));
    case DxbcOp::DclMaxOut: return Emit(IlOp::DclMaxOutputVertices, word(0));
    case DxbcOp::DclInput:
    case DxbcOp::DclInputSgv:
    case DxbcOp::DclInputSiv: return DeclareInput(false);
    case DxbcOp::DclInputPs:
    case DxbcOp::DclInputPsSgv:
    case DxbcOp::DclInputPsSiv: return DeclareInput(true);
    case DxbcOp::DclOutput:
    case DxbcOp::DclOutputSgv:
    case DxbcOp::DclOutputSiv: return DeclareOutput();
    case DxbcOp::DclTemps: return;
    case DxbcOp::DclIndexableTemp:
      // An array without elements has no element that a computed index could be kept to.
      if (word(1) == 0) return Refuse("x%u has no elements", word(0));
      // The phases of a hull shader each declare theirs.
      if (translator::DeclaredStorage::Array* declared = storage_.FindArray(word(0))) {
        // A repeated declaration of the same array keeps one record with the larger size: 4
        // elements and then 8 leave 8. The tokens below are still emitted for each declaration.
        declared->elements = std::max(declared->elements, word(1));
      } else if (!storage_.arrays.PushBack({word(0), word(1), word(2)})) {
        outOfMemory_ = true;
      }
      Emit(IlOp::DclIndexableTemp);
      // The offset bit announces the word after this token, which holds the number of elements.
      Emit(il::OperandToken(RegType::IndexableTemp, word(0)).Word() | il::OperandToken::kHasOffset(1));
      Emit(word(1));
      return;
    case DxbcOp::DclGlobalFlags: {
      namespace global = il::global;
      // Precision mode 1 withholds the permission to refactor, even where the program grants it.
      const bool refactors = inst.Get(opcode_token::kRefactoringAllowed) && options_.precisionMode != 1;
      const u32 flags = global::kRefactoringAllowed(refactors) | global::kDoubles(inst.Get(opcode_token::kDoubles)) |
                        global::kEarlyDepthStencil(inst.Get(opcode_token::kEarlyDepthStencil)) |
                        global::kRawAndStructuredBuffers(inst.Get(opcode_token::kRawAndStructuredBuffers));
      // With no flag set, no token is written at all.
      if (flags != 0) Emit(u32(IlOp::DclGlobalFlags) | flags);
      return;
    }
    case DxbcOp::DclStream: return Emit(IlOp::DclStream, number());
    case DxbcOp::DclFunctionBody: Emit(IlOp::DclFunctionBody); return Emit(word(0));
    case DxbcOp::DclFunctionTable: {
      const u32 count = word(1);
      // The sum is made in size_t because a 32-bit one could wrap: a count of 0xFFFFFFFF plus 2
      // would come out as 1. The test also ensures that the two leading words exist before subspan
      // skips them.
      if (words.size() != 2 + size_t{count}) {
        return Refuse("a table of %u bodies in %zu words, where it takes %zu", count, words.size(), 2 + size_t{count});
      }
      Emit(IlOp::DclFunctionTable, word(0));
      Emit(count);
      for (const u32 body : words.subspan(2)) Emit(body);
      return;
    }
    case DxbcOp::DclInterface: return DeclareInterface();
    case DxbcOp::DclInputControlPointCount:
    case DxbcOp::DclOutputControlPointCount:
      Emit(*opcodes_.GetIlOpcode(inst.opcode));
      return Emit(inst.Get(opcode_token::kDeclaredValue));
    case DxbcOp::DclTessellatorDomain:
      return Emit(IlOp::DclTessDomain, CodeOf(inst.Get(opcode_token::kTessDomain), {{2, 1}, {3, 2}}));
    case DxbcOp::DclTessellatorPartitioning:
      return Emit(IlOp::DclTessPartitioning, CodeOf(inst.Get(opcode_token::kTessMode), {{2, 1}, {3, 2}, {4, 3}}));
    case DxbcOp::DclTessellatorOutputPrimitive:
      // Partitioning and output primitive read the same token field; the opcode decides which of
      // the two meanings it has.
      return Emit(IlOp::DclTessOutputPrimitive, CodeOf(inst.Get(opcode_token::kTessMode), {{2, 1}, {3, 2}, {4, 3}}));
    case DxbcOp::DclHsMaxTessFactor: Emit(IlOp::DclMaxTessFactor); return Emit(word(0));
    case DxbcOp::DclHsForkPhaseInstanceCount:
    case DxbcOp::DclHsJoinPhaseInstanceCount:
      // The count belongs to the phase that was opened last.
      if (word(0) > il::InstToken::kControl.Max()) {
        return Refuse("%u instances, more than the %u that QORIL holds", word(0), il::InstToken::kControl.Max());
      }
      // The phase's token has already been emitted, so the count is patched into it. It is
      // remembered by index, which stays valid when tokens_ grows. Where no phase has been opened,
      // the count is dropped. The check above keeps the value within the width of the field.
      if (lastPhaseToken_) il::InstToken::kControl.Set(tokens_[*lastPhaseToken_], word(0));
      return;
    case DxbcOp::DclThreadGroup: {
      constexpr u32 kSizeWords = 3;
      Emit(IlOp::DclThreadGroup, kSizeWords);
      for (u32 i = 0; i < kSizeWords; ++i) {
        // The size goes both into the shader's info and into the tokens; the control value 3 says
        // how many words follow.
        info_->threadGroupSize[i] = word(i);
        Emit(word(i));
      }
      return;
    }
    // The compiler lays out the first declaration of a g#, so accesses are kept to that one.
    case DxbcOp::DclTgsmRaw:
      // A raw block is recorded with its size in bytes and a stride of 0, a structured one below
      // with its total size and its stride.
      if (!storage_.FindShared(number()) && !storage_.shared.PushBack({number(), word(0), 0})) outOfMemory_ = true;
      Emit(IlOp::DclSharedRaw, number());
      return Emit(word(0));
    case DxbcOp::DclTgsmStructured: {
      // The product needs 64 bits: 65536 structures of 65536 bytes would wrap to 0 in 32 bits, and
      // the recorded size would be far too small.
      const u64 bytes = u64{word(0)} * word(1);
      if (bytes > UINT32_MAX) return Refuse("g%u of %u structures of %u bytes, past 4 GiB", number(), word(1), word(0));
      if (!storage_.FindShared(number()) && !storage_.shared.PushBack({number(), u32(bytes), word(0)})) {
        outOfMemory_ = true;
      }
      Emit(IlOp::DclSharedStructured, number());
      Emit(word(0));
      return Emit(word(1));
    }
    case DxbcOp::DclGsInstances: return Emit(IlOp::DclGsInstances, word(0));
    default: return Refuse("a declaration that this road does not translate");
  }
}

// Called once for each register of a range, with a number already known to be below
// kResourceRegisters. Raw and structured resources leave the switch through its default and share
// the code after it.
void DxbcToIlTranslator::DeclareBinding(u32 number) {
  const std::span<const u32> words = inst_->trailing;
  switch (inst_->opcode) {
    case DxbcOp::DclResource: return DeclareResource(number);
    case DxbcOp::DclUavTyped:
    case DxbcOp::DclUavRaw:
    case DxbcOp::DclUavStructured: return DeclareUav(number);
    case DxbcOp::DclConstantBuffer: {
      // The size is the buffer's second index, or from model 5.1 on a word of its own.
      const u32 size = version_.HasRanges() ? (words.empty() ? 0 : words[0]) : ReadBase(0).index[1].immediate;
      Emit(IlOp::DclConstantBuffer);
      Emit(il::OperandToken(RegType::ConstantBuffer, number).Word() | il::OperandToken::kHasOffset(1));
      Emit(size);
      // One past the highest number, not a count of declarations: cb4 alone gives 5.
      info_->constantBuffers = std::max(info_->constantBuffers, number + 1);
      return;
    }
    default: break;
  }
  info_->resourceRegisters = std::max(info_->resourceRegisters, number + 1);
  if (inst_->opcode == DxbcOp::DclResourceRaw) return Emit(IlOp::DclResourceRaw, number);
  // Only structured resources get this far, and their first trailing word is the stride.
  if (words.empty()) return Refuse("t%u has no stride", number);
  Emit(IlOp::DclResourceStructured, number);
  structuredStrides_[number] = words[0];
  Emit(words[0]);
}

void DxbcToIlTranslator::DeclareResource(u32 t) {
  namespace dcl = il::dcl_resource;
  info_->flags.Set(ShaderInfoFlag::TypedResource);
  if (inst_->trailing.empty()) return Refuse("t%u has no return type", t);
  const auto dimension = dxbc::Dimension(inst_->Get(dxbc::opcode_token::kDimension));
  const u32 returnTypes = inst_->trailing[0];
  Emit(u32(IlOp::DclResource) | dcl::kId(t) | dcl::kDimension(MapResourceDimension(dimension)));
  u32 formats = 0;
  // The word packs one return type for each of the four components. Each is unpacked, mapped and
  // put into QORIL's field for the same component, so mixed types survive.
  for (u32 c = 0; c < 4; ++c) formats |= dcl::ReturnFormatOf(c)(MapReturnType(dxbc::ReturnTypeOf(c).Get(returnTypes)));
  Emit(formats);
  resourceDimensions_[t] = dimension;
  info_->resourceRegisters = std::max(info_->resourceRegisters, t + 1);

  // The fragment mask of a multisampled resource is declared beside it, for loads that read it.
  const bool readsFragmentMask = IsMultisampled(dimension) && options_.msaaLoadMode == 2 &&
                                 (IsPixel() || IsCompute()) && t < options_.msaaLoadResourceLimit;
  // Past this point a second resource is declared, 128 above the first: the mask of t5 is resource
  // 133. It has the matching dimension without samples and reads as Uint in all components.
  // resourceRegisters counts t only, not the mask.
  if (!readsFragmentMask) return;
  const il::Dimension maskDimension =
      dimension == dxbc::Dimension::Texture2DMs ? il::Dimension::Texture2D : il::Dimension::Texture2DArray;
  Emit(u32(IlOp::DclResource) | dcl::kId(t + kFragmentMaskResource) | dcl::kDimension(u32(maskDimension)));
  u32 uintFormats = 0;
  for (u32 c = 0; c < 4; ++c) uintFormats |= dcl::ReturnFormatOf(c)(u32(il::ReturnFormat::Uint));
  Emit(uintFormats);
}

void DxbcToIlTranslator::DeclareInput(bool pixel) {
  const DxbcOp opcode = inst_->opcode;
  const bool plain = opcode == DxbcOp::DclInput || opcode == DxbcOp::DclInputPs;
  if (!plain && inst_->trailing.empty()) return Refuse("the input has no system value");
  // Only the low 16 bits of the word hold the name. The plain forms carry no such word and take
  // the generic usage.
  const Usage usage = plain ? Usage::Generic : MapSystemValue(inst_->trailing[0] & 0xFFFF);
  Operand input = ReadBase(0);
  // Only pixel inputs carry an interpolation mode. They return here, so neither the debug slot nor
  // the operand types below concern them.
  if (pixel) {
    const u32 mode =
        MapInterpolationMode(inst_->Get(dxbc::opcode_token::kInterpolation), options_.sampleRateInterpolation);
    Emit(u32(IlOp::DclInput) | il::io::kUsage(u32(usage)) | il::io::kInterpolation(mode));
    return EmitDst(input, false, true);
  }
  const std::optional<RegType> type = MapOperandType(input.type);
  // This stands before the switch so that inputs which get no declaration below still reach it. An
  // operand without an index counts as register 0.
  if (options_.debugArrayMode && type) DebugSlotOf(*type, input.dimensions > 0 ? input.Number() : 0);
  switch (input.type) {
    case OperandType::ThreadId:
    case OperandType::ThreadGroupId:
    case OperandType::ThreadIdInGroup:
    case OperandType::FlatThreadIdInGroup:
    // These inputs need no declaration token, so nothing is emitted for them.
    case OperandType::CycleCounter: return;
    // The operand type decides here, because a plain declaration has no system value and would
    // otherwise go out as generic.
    case OperandType::PrimitiveId: Emit(IlOp::DclInput, u32(Usage::PrimitiveId)); break;
    default: Emit(u32(IlOp::DclInput) | il::io::kUsage(u32(usage))); break;
  }
  EmitDst(input, false, true);
}

void DxbcToIlTranslator::DeclareOutput() {
  const bool plain = inst_->opcode == DxbcOp::DclOutput;
  if (!plain && inst_->trailing.empty()) return Refuse("the output has no system value");
  const Usage usage = plain ? Usage::Generic : MapSystemValue(inst_->trailing[0] & 0xFFFF);
  if (usage == Usage::RenderTargetIndex) info_->flags.Set(ShaderInfoFlag::RenderTargetIndexOutput);
  Operand output = ReadBase(0);
  // Only colour outputs are tracked in the masks. Other operand types, such as depth, have no o#
  // number to set a bit for.
  if (plain && IsPixel() && output.type == OperandType::Output) {
    // This bound also keeps the shifts below in range. Each output has one bit: o2 sets the value
    // 4, in the second mask too if it is of half precision.
    if (output.Number() >= kPixelOutputs) {
      return Refuse("o%u, where a pixel has outputs below %u", output.Number(), kPixelOutputs);
    }
    info_->pixelOutputsWritten |= 1u << output.Number();
    if (output.IsHalf()) info_->halfPixelOutputs |= 1u << output.Number();
  }
  Emit(u32(IlOp::DclOutput) | il::io::kUsage(u32(usage)));
  EmitDst(output, false, true);
}

void DxbcToIlTranslator::DeclareUav(u32 u) {
  info_->flags.Set(ShaderInfoFlag::Uav);
  // Recorded for raw, structured and typed views alike, before the opcode is looked at.
  uavCoherent_[u] = inst_->Get(dxbc::opcode_token::kGloballyCoherent);
  switch (inst_->opcode) {
    case DxbcOp::DclUavRaw: return Emit(IlOp::DclUavRaw, u);
    case DxbcOp::DclUavStructured:
      if (inst_->trailing.empty()) return Refuse("u%u has no stride", u);
      Emit(IlOp::DclUavStructured, u);
      uavStrides_[u] = inst_->trailing[0];
      return Emit(inst_->trailing[0]);
    default: break;
  }
  if (inst_->trailing.empty()) return Refuse("u%u has no return type", u);
  const auto dimension = dxbc::Dimension(inst_->Get(dxbc::opcode_token::kDimension));
  const u32 dimensionCode = MapResourceDimension(dimension);
  // A typed view takes one format for the whole view, from the lowest four bits, which are those
  // of the first component. A resource keeps four.
  const u32 format = MapReturnType(inst_->trailing[0] & 0xF);
  uavDimensions_[u] = dimension;
  // The one-token form has room for the first sixteen views only.
  if (options_.typedUavDeclMode == 0 && u <= il::dcl_compact_uav::kId.Max()) {
    namespace compact = il::dcl_compact_uav;
    return Emit(u32(IlOp::DclUavCompact) | compact::kId(u) | compact::kFormat(format) |
                compact::kDimension(dimensionCode));
  }
  // The longer form moves dimension and format into a word of their own. It serves views from u16
  // on, and all typed views when the mode is not 0.
  Emit(IlOp::DclUavTyped, u);
  Emit(il::dcl_uav::kDimension(dimensionCode) | il::dcl_uav::kFormat(format));
}

void DxbcToIlTranslator::DeclareInterface() {
  const std::span<const u32> words = inst_->trailing;
  constexpr u32 kHeaderWords = 3;
  if (words.size() < kHeaderWords)
    return Refuse("%zu words, fewer than the %u of its header", words.size(), kHeaderWords);
  const u32 id = words[0], callSites = words[1];
  // One word holds both numbers: 0x00020003 means 3 tables and an array length of 2.
  const u32 tableCount = words[2] & 0xFFFF, arrayLength = words[2] >> 16;
  // The table count comes from the program, so it must match the words present before the tables
  // are copied.
  if (words.size() != kHeaderWords + size_t{tableCount}) {
    return Refuse("%u tables in %zu words, where they take %zu", tableCount, words.size(),
                  kHeaderWords + size_t{tableCount});
  }
  constexpr u32 kDynamicallyIndexed = 0x2000;  // of the control value
  const bool dynamic = inst_->Get(BitField{11});
  // The id shares the control value with the bit for dynamic indexing, which DXBC keeps at bit 11
  // of its own token.
  Emit(IlOp::DclInterface, id | (dynamic ? kDynamicallyIndexed : 0));
  Emit(arrayLength);
  Emit(callSites);
  Emit(tableCount);
  for (const u32 table : words.subspan(kHeaderWords)) Emit(table);
  info_->flags.Set(ShaderInfoFlag::Interface);
  // An interface array takes one slot an element from its id on: id 4 with length 2 ends at slot 5
  // and makes this at least 6.
  info_->interfaceSlots = std::max(info_->interfaceSlots, id + arrayLength);
}

}  // namespace qor::translator_a
