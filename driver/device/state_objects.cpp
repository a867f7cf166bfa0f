/*
 * Turns the runtime's descriptions into the core's pipeline state objects and works out facts from
 * them that the descriptions don't state outright. A layer operation enters through a Create
 * function and AnswerCreateState, while a direct call enters through a New function and NewState.
 * Both paths meet in MakeState, which constructs the object, runs its Init and reports a failure
 * to the runtime when the creator is nonzero. Each Init stores the description and derived fields
 * first and calls InitHardware last, because the hardware layer reads those fields. A sampler's
 * Init can go through the New path again to build a second sampler that it owns.
 */
#include "driver/device/state_objects.h"

#include <algorithm>
#include <cstring>

#include "driver/device/core_device.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"

namespace qor {
namespace {

using ddi::Blend;
using ddi::BlendOp;

// One half of a target's blend equation, colour or alpha, so that the same test serves both.
struct BlendChannel {
  Blend src, dst;
  BlendOp op;
};

bool IsOneOf(Blend factor, std::initializer_list<Blend> factors) {
  return std::find(factors.begin(), factors.end(), factor) != factors.end();
}

// Relies on the numeric order of the enumeration: every value between the two ends counts as a
// member.
bool InRange(Blend factor, Blend first, Blend last) {
  return ToUnderlying(factor) >= ToUnderlying(first) && ToUnderlying(factor) <= ToUnderlying(last);
}

// Factors that read neither the destination nor a second source.
bool IsPlainFactor(Blend factor) {
  return InRange(factor, Blend::Zero, Blend::InvSrcAlpha) || factor == Blend::Factor || factor == Blend::InvFactor;
}

bool IsSourceFactor(Blend factor) {
  return IsPlainFactor(factor) || factor == Blend::SrcAlphaSaturate ||
         InRange(factor, Blend::Src1Color, Blend::InvSrc1Alpha);
}

// The channel gives one result whatever order the fragments are blended in. `destination` is the factor that reads
// the destination's own value in this channel, `source` the source's.
bool IsOrderIndependent(const BlendChannel& channel, Blend destination, Blend source) {
  // Subtract is left out because it negates the destination each time. With a destination of 0 and
  // sources 3 and 5, blending 3 first gives 5 - (3 - 0) = 2, and 5 first gives 3 - (5 - 0) = -2.
  const bool addOrReverse = channel.op == BlendOp::Add || channel.op == BlendOp::ReverseSubtract;
  // Min and max ignore the factors and give the same extreme in either order.
  if (channel.op == BlendOp::Min || channel.op == BlendOp::Max) return true;
  if (channel.dst == Blend::One && addOrReverse && IsSourceFactor(channel.src)) return true;
  // The source adds nothing, so each fragment only scales the destination, and a product doesn't
  // depend on the order of its factors.
  if (channel.src == Blend::Zero && addOrReverse && IsPlainFactor(channel.dst)) return true;
  // The result is zero or source times destination. A destination of 0.5 with sources 0.5 and 0.2
  // ends at 0.05 either way.
  if (channel.dst == Blend::Zero && (channel.op == BlendOp::Add || channel.op == BlendOp::Subtract) &&
      IsOneOf(channel.src, {Blend::Zero, destination}))
    return true;
  // Both terms are source times destination, so each fragment scales the destination by twice its
  // source, which is again a plain product. Ordinary transparency (SrcAlpha, InvSrcAlpha, Add)
  // matches none of the cases and ends here as false.
  return channel.op == BlendOp::Add && channel.dst == source && channel.src == destination;
}

// Both halves must pass, since one ordered channel makes the whole target depend on the order.
// Each half is given its own pair of factors for reading the destination and the source.
bool IsOrderIndependent(const BlendTargetRecord& target) {
  return IsOrderIndependent({target.srcBlend, target.dstBlend, target.blendOp}, Blend::DstColor, Blend::SrcColor) &&
         IsOrderIndependent({target.srcBlendAlpha, target.dstBlendAlpha, target.blendOpAlpha}, Blend::DstAlpha,
                            Blend::SrcAlpha);
}

bool IsOrderingCompare(ddi::CompareFunc func) {
  using enum ddi::CompareFunc;
  return func == Less || func == Equal || func == LessEqual || func == Greater || func == GreaterEqual;
}

// Stencil can change only if some operation on either face is not Keep and the write mask lets a
// bit through. Both faces are checked whatever the cull mode, which this description doesn't hold.
bool WritesStencil(const ddi::DepthStencilDesc& desc) {
  if (!desc.stencilEnable || desc.stencilWriteMask == 0) return false;
  for (const ddi::StencilFace& face : {desc.front, desc.back}) {
    for (ddi::StencilOp op : {face.failOp, face.depthFailOp, face.passOp}) {
      if (op != ddi::StencilOp::Keep) return true;
    }
  }
  return false;
}

constexpr u32 kInputSlots = decltype(BindingState::vertexBuffers)::kCapacity;

// A stable insertion sort of the element indices, by input slot and then offset.
void SortByKey(std::span<const InputElementRecord> elements, std::span<u32> order) {
  // The slot sits above the low 20 bits and so outranks the offset: slot 0 at offset 32 gives 0x20
  // and sorts before slot 1 at offset 16, which gives 0x100010. This ordering needs offsets below
  // 0x100000.
  auto key = [&](u32 index) { return elements[index].inputSlot << 20 | elements[index].alignedByteOffset; };
  for (u32 i = 0; i < elements.size(); ++i) {
    u32 j = i;
    // The strict comparison keeps elements with equal keys in their declared order. Entries before
    // `i` are already sorted, so `order` needs no initial contents.
    for (; j > 0 && key(order[j - 1]) > key(i); --j) order[j] = order[j - 1];
    order[j] = i;
  }
}

}  // namespace

HResult BlendState::Init(const BlendRecord& desc, u64 creator) {
  desc_ = desc;
  creator_ = creator;
  orderIndependentMask_ = 0;
  for (u32 target = 0; target < BlendRecord::kTargets; ++target) {
    const BlendTargetRecord& entry = desc.targets[target];
    // A clear bit means either that blending is off for the target or that its equation depends on
    // the order; the mask alone doesn't tell the two apart.
    if (entry.blendEnable == 1 && IsOrderIndependent(entry)) orderIndependentMask_ |= 1u << target;
  }
  return InitHardware();
}

HResult RasterizerState::Init(const RasterizerRecord& desc, u64 creator) {
  desc_ = desc;
  creator_ = creator;
  return InitHardware();
}

HResult DepthStencilState::Init(const ddi::DepthStencilDesc& desc, u64 creator) {
  desc_ = desc;
  creator_ = creator;
  const bool depth = desc.depthEnable == 1;
  // A Never compare passes no fragment, so depth stays unwritten even with the write mask on.
  const bool writesDepth = depth && desc.depthWriteMask != 0 && desc.depthFunc != ddi::CompareFunc::Never;
  const bool writesStencil = desc.stencilEnable == 1 && WritesStencil(desc);
  // Depth on with writes, LessEqual and stencil off, for example, sets WritesDepth, OrderedDepth,
  // NotBothWritten and DepthRejects. A state that writes no depth counts as ordered whatever its
  // compare function.
  flags_ = {};
  flags_.Set(DepthStencilFlag::WritesDepth, writesDepth);
  flags_.Set(DepthStencilFlag::WritesStencil, writesStencil);
  flags_.Set(DepthStencilFlag::OrderedDepth, !writesDepth || IsOrderingCompare(desc.depthFunc));
  flags_.Set(DepthStencilFlag::NotBothWritten, !(writesDepth && writesStencil));
  flags_.Set(DepthStencilFlag::DepthRejects,
             depth && desc.depthFunc != ddi::CompareFunc::NotEqual && desc.depthFunc != ddi::CompareFunc::Always);
  return InitHardware();
}

ddi::SamplerDesc ApplyAnisotropySetting(const ddi::SamplerDesc& desc, u32 degree) {
  namespace filter = ddi::filter;
  constexpr u32 kLinear = ToUnderlying(filter::Type::Linear);
  constexpr u32 kAnisotropic = 0x55;
  constexpr u32 kComparisonAnisotropic = 0xD5;
  constexpr u32 kMaxAnisotropy = 16;

  ddi::SamplerDesc result = desc;
  u32& word = result.state.filter;
  const bool linearMip = filter::kMip.Get(word) == kLinear;
  const bool linearMinify = filter::kMinify.Get(word) == kLinear;
  const bool linearMagnify = filter::kMagnify.Get(word) == kLinear;
  // A degree of 1 switches anisotropy off but keeps the linear filters; 0 changes nothing.
  if (degree == 1) {
    if (filter::kAnisotropic.Get(word) && linearMinify && linearMagnify && linearMip) filter::kAnisotropic.Set(word, 0);
  } else if (degree >= 2 && linearMip && (linearMinify || linearMagnify)) {
    const bool comparison = filter::kReduction.Get(word) == ToUnderlying(filter::Reduction::Comparison);
    word = comparison ? kComparisonAnisotropic : kAnisotropic;
    result.state.maxAnisotropy = std::min(degree, kMaxAnisotropy);
  }
  return result;
}

SamplerState::~SamplerState() { Delete(std::exchange(override_, nullptr)); }

HResult SamplerState::Init(const SamplerRecord& request, u64 creator) {
  request_ = request;
  creator_ = creator;
  // The flag ends the recursion: the override is created with it set, so its own Init skips this
  // block and makes no further override.
  if (!request.flags.Has(SamplerRequestFlag::KeepAnisotropy)) {
    const ddi::SamplerDesc adjusted = ApplyAnisotropySetting(request.desc, Device().Settings().anisoDegree);
    if (std::memcmp(&adjusted, &request.desc, sizeof(adjusted)) != 0) {
      // The override is created with creator 0, so MakeState doesn't report its failure to the
      // runtime.
      const SamplerRecord overrideRequest{adjusted, request.flags | SamplerRequestFlag::KeepAnisotropy,
                                          request.requestWord};
      // Without it the sampler is still whole: it is bound as it is.
      override_ = Device().NewSampler(overrideRequest, 0);
    }
  }
  return InitHardware();
}

ElementLayout::ElementLayout(CoreDevice& device) : StateObject(device), lock_(device.Device().IsThreadSafe()) {}

HResult ElementLayout::Init(const ElementLayoutRecord& desc, u64 creator) {
  // A null element pointer is accepted only with a count of zero. The count is checked before the
  // copy into the fixed array.
  if (desc.elementCount > kMaxElements || (desc.elementCount != 0 && !desc.elements)) return HResult::InvalidArg;
  // The fetch subroutine loads the descriptor of an element's slot from the vertex-buffer table, which ends there.
  const std::span<const InputElementRecord> elements(desc.elements, desc.elementCount);
  if (std::ranges::any_of(elements, [](const InputElementRecord& element) { return element.inputSlot >= kInputSlots; }))
    return HResult::InvalidArg;
  std::copy_n(desc.elements, desc.elementCount, elements_.begin());
  count_ = desc.elementCount;
  extraWord_ = desc.extraWord;
  flags_ = Flags<ElementLayoutFlag>::FromBits(desc.flags);
  // Internal is decided here whatever bit the caller passed. A system-memory layout drops its
  // creator yet isn't marked Internal, so a zero Creator() doesn't imply the flag. MakeState still
  // holds the original handle and reports failures with it.
  if (flags_.Has(ElementLayoutFlag::SystemMemory)) {
    systemMemoryWord_ = desc.systemMemoryWord;
    creator_ = 0;
    flags_.Clear(ElementLayoutFlag::Internal);
  } else {
    creator_ = creator;
    flags_.Set(ElementLayoutFlag::Internal, creator == 0);
  }
  SortElements();
  return InitHardware();
}

void ElementLayout::SortElements() {
  // Clearing first also gives the right order for a single element, index 0, without a sort.
  order_ = {};
  if (count_ >= 2) SortByKey(Elements(), std::span(order_).first(count_));
}

// Fills `decl` in place, so a failure partway can leave some entries already overwritten; its
// contents count only when the result is Ok.
HResult InitStreamOutputDecl(StreamOutputDecl& decl, const StreamOutputRecord* record) {
  if (!record) return HResult::Fail;
  // The no-stream value is exempt from the range check below and is stored as it is.
  const bool rasterizes = record->rasterizedStream != kNoRasterizedStream;
  if (record->bufferCount > StreamOutputRecord::kBuffers ||
      (rasterizes && record->rasterizedStream >= StreamOutputDecl::kStreams))
    return HResult::InvalidArg;
  if (record->entryCount != 0 && !record->entries && !record->shortEntries) return HResult::InvalidArg;
  if (!decl.entries.Resize(record->entryCount)) return HResult::OutOfMemory;
  u32 streams = 0;
  for (u32 index = 0; index < record->entryCount; ++index) {
    StreamOutputDecl::Entry& entry = decl.entries[index];
    // The long form wins if both pointers are set.
    if (record->entries) {
      const StreamOutputRecord::Entry& from = record->entries[index];
      if (from.stream >= StreamOutputDecl::kStreams) return HResult::InvalidArg;
      entry = {from.stream, from.outputRegister, from.componentWord, from.mask};
      // The check above keeps the shift below kStreams. Entries on streams 0 and 2 build the mask
      // 5, whose two set bits make the declaration multi-stream; entries all on stream 2 give 4
      // and don't.
      streams |= 1u << from.stream;
    } else {
      const StreamOutputRecord::ShortEntry& from = record->shortEntries[index];
      // Short entries go to stream 0 and leave the mask empty, so multiStream comes out false.
      entry = {0, from.outputRegister, from.componentWord, from.mask};
    }
  }
  // Strides past bufferCount must read as zero even if `decl` held an earlier declaration.
  decl.strides = {};
  std::copy_n(record->strides.begin(), record->bufferCount, decl.strides.begin());
  decl.multiStream = std::popcount(streams) > 1;
  decl.rasterizedStream = record->rasterizedStream;
  return HResult::Ok;
}

// Creation: the hardware layer's class, the core's Init, and the runtime told of a failure that it asked for.
template <typename State, typename Desc>
HResult CoreDevice::MakeState(HResult (CoreDevice::*construct)(Owned<State>&), const Desc& desc, u64 creator,
                              State*& out) {
  out = nullptr;
  Owned<State> state;
  HResult result = (this->*construct)(state);
  // A constructor that reports success but hands over no object is treated as out of memory, so
  // Init is never called through null.
  if (Succeeded(result) && !state) result = HResult::OutOfMemory;
  if (Succeeded(result)) result = state->Init(desc, creator);
  if (Failed(result)) {
    if (creator != 0) Device().SetError(result);
    return result;
  }
  // Ownership passes to the caller only after Init has succeeded; the matching Destroy function
  // ends it.
  out = state.release();
  return HResult::Ok;
}

// Drops the result code, so a caller sees only null on failure. The runtime still gets the code
// from MakeState if `creator` is nonzero.
template <typename State, typename Desc>
State* CoreDevice::NewState(HResult (CoreDevice::*construct)(Owned<State>&), const Desc& desc, u64 creator) {
  State* state = nullptr;
  (void)MakeState(construct, desc, creator, state);
  return state;
}

BlendState* CoreDevice::NewBlendState(const BlendRecord& desc, u64 creator) {
  return NewState(&CoreDevice::ConstructBlendState, desc, creator);
}
RasterizerState* CoreDevice::NewRasterizerState(const RasterizerRecord& desc, u64 creator) {
  return NewState(&CoreDevice::ConstructRasterizerState, desc, creator);
}
DepthStencilState* CoreDevice::NewDepthStencilState(const ddi::DepthStencilDesc& desc, u64 creator) {
  return NewState(&CoreDevice::ConstructDepthStencilState, desc, creator);
}
SamplerState* CoreDevice::NewSampler(const SamplerRecord& desc, u64 creator) {
  return NewState(&CoreDevice::ConstructSampler, desc, creator);
}
ElementLayout* CoreDevice::NewElementLayout(const ElementLayoutRecord& desc, u64 creator) {
  return NewState(&CoreDevice::ConstructElementLayout, desc, creator);
}

// A layer record without a description is refused as the runtime would be told of any other failure; a creation
// that fails answers what it failed with.
template <typename Args, typename State>
HResult CoreDevice::AnswerCreateState(Args& args, HResult (CoreDevice::*construct)(Owned<State>&), State*& out) {
  // `out` refers to the answer field in the caller's record, so the record holds null even when
  // the missing description returns early, before MakeState.
  out = nullptr;
  if (!args.desc) {
    if (args.creator != 0) Device().SetError(HResult::InvalidArg);
    return HResult::InvalidArg;
  }
  return MakeState(construct, *args.desc, args.creator, out);
}

HResult CoreDevice::CreateBlendState(CreateBlendStateArgs& args) {
  return AnswerCreateState(args, &CoreDevice::ConstructBlendState, args.state);
}
HResult CoreDevice::CreateRasterizerState(CreateRasterizerStateArgs& args) {
  return AnswerCreateState(args, &CoreDevice::ConstructRasterizerState, args.state);
}
HResult CoreDevice::CreateDepthStencilState(CreateDepthStencilStateArgs& args) {
  return AnswerCreateState(args, &CoreDevice::ConstructDepthStencilState, args.state);
}
HResult CoreDevice::CreateSampler(CreateSamplerArgs& args) {
  return AnswerCreateState(args, &CoreDevice::ConstructSampler, args.sampler);
}
HResult CoreDevice::CreateElementLayout(CreateElementLayoutArgs& args) {
  return AnswerCreateState(args, &CoreDevice::ConstructElementLayout, args.layout);
}

void CoreDevice::DestroyBlendState(BlendState* state) { Delete(state); }
void CoreDevice::DestroyRasterizerState(RasterizerState* state) { Delete(state); }
void CoreDevice::DestroyDepthStencilState(DepthStencilState* state) { Delete(state); }
// The destructor also deletes the sampler's override, which therefore must not be destroyed
// separately or used after this.
void CoreDevice::DestroySampler(SamplerState* sampler) { Delete(sampler); }
void CoreDevice::DestroyElementLayout(ElementLayout* layout) { Delete(layout); }

}  // namespace qor
