// The declarations and the code that fetch a vertex shader's inputs.
#include "driver/shader/translator_b/vertex_fetch.h"

#include "driver/shader/translator_b/context.h"

namespace qor::translator {
namespace {

// Without a root signature's table, the vertex buffers are the resources from this id on.
constexpr u32 kFirstVertexBufferId = 128;
// The view that stands for the table when vertex buffers are read as unordered-access views.
constexpr u32 kVertexTableViewId = 7;

// With the extended shader model the id is that of the root signature's vertex buffers, the same
// for all slots. Otherwise the slots follow one another: slot 3 has id 128 + 3 = 131.
u32 BufferId(const DxbcConversionContext& context, u32 slot) {
  if (context.AllowsExtendedShaderModel()) return context.input.rootSignature->vertexBuffers.slot;
  return kFirstVertexBufferId + slot;
}

bool UsesResourceLoads(const DxbcConversionContext& context) {
  return context.input.vertexFetch == VertexFetchMode::ResourceLoads;
}

// Channels that the format lacks read as (0, 0, 0, 1).
void EmitDefaults(DxbcConversionContext& context, const VertexFormatInfo& format, const IlRegister& value) {
  // The 1 of an integer format has to be the integer 1, so it comes from a literal. The other
  // formats take constant selects, for which the contents of the source register do not matter.
  if (format.numberKind == il::NumberKind::Uint || format.numberKind == il::NumberKind::Sint) {
    context.Write(IlOp::Mov, value, {context.DefineLiteral({0, 0, 0, 1})});
  } else {
    context.Write(IlOp::Mov, value,
                  {IlSrcOperand(value).Swizzled(Select::Zero, Select::Zero, Select::Zero, Select::One)});
  }
}

void EmitLoad(DxbcConversionContext& context, const VertexFormatInfo& format, u32 slot, const IlDstOperand& value,
              const IlRegister& address) {
  const bool bound = context.AllowsExtendedShaderModel();
  const u32 id = BufferId(context, slot);
  IlInst load(UsesResourceLoads(context) ? IlOp::StructuredLoad : IlOp::UavStructuredLoad);
  if (UsesResourceLoads(context)) {
    load.Control(il::buffer::kResource(id) | il::buffer::kBound(bound));
    load.Flags(il::buffer::kDataLayout(format.dataLayout) | il::buffer::kNumberKind(format.numberKind));
    if (bound) load.Word(0);  // the stride is the descriptor's
  } else {
    load.Control(il::uav::kId(bound ? kVertexTableViewId : id) | il::uav::kBound(bound));
    load.Flags(il::uav::kDataLayout(format.dataLayout) | il::uav::kNumberKind(format.numberKind));
    if (bound) load.Word(id);
  }
  load.Dst(value).Src(address);
  // A table has one id for all its buffers, so a resource load picks the buffer by a further
  // source that holds the slot.
  if (bound) load.Src(UsesResourceLoads(context) ? context.DefineLiteral({slot}) : address);
  context.Write(load);
}

}  // namespace

void VertexFetchBuilder::AddInput(DxbcConversionContext& context, const DxbcOperand& operand) {
  // The register number becomes an array index and a shift count below, so 32 or more is refused
  // here, as is an empty mask, which would leave the input looking undeclared.
  if (operand.Register() >= kInputRegisters || operand.mask == 0) {
    return context.RefuseFault("input v%u of mask 0x%x, where a vertex has inputs below %u", operand.Register(),
                               u32(operand.mask), kInputRegisters);
  }
  Input& input = inputs_[operand.Register()];
  // An empty mask marks a register that was not declared before. A second declaration, say v2.xy
  // and then v2.zw, keeps the temporary and ends with mask 0xf.
  if (input.mask == 0) input.temp = context.NewTemp().first.number;
  input.mask |= operand.mask;
  declared_ |= 1u << operand.Register();
}

void VertexFetchBuilder::AddSystemValue(const DxbcOperand& operand, dxbc::SystemValue value) {
  Counter& counter = value == dxbc::SystemValue::VertexId ? vertex_ : instance_;
  counter.idRegister = operand.Register();
  // The mask is expected to name one channel: 0x4 gives Log2 2, which is Z.
  counter.idChannel = Select(Log2(operand.mask));
}

u32 VertexFetchBuilder::InputArray(DxbcConversionContext& context) const {
  if (!indexed_) context.RefuseFault("an indexed input without a dcl_indexrange over the inputs");
  return inputArray_;
}

std::optional<IlRegister> VertexFetchBuilder::FindInput(u32 inputRegister) const {
  if (inputRegister >= kInputRegisters || inputs_[inputRegister].mask == 0) return std::nullopt;
  return MakeRegister(RegType::Temp, inputs_[inputRegister].temp);
}

void VertexFetchBuilder::EmitSetup(DxbcConversionContext& context) {
  const auto declareId = [&](Counter& counter, u32 inputRegister, il::Usage usage) {
    if (counter.idRegister) return;
    counter.idRegister = inputRegister;
    const IlDstOperand id = MakeRegister(RegType::Input, inputRegister).Masked(kMaskX);
    context.Write(IlInst(IlOp::DclInput, id, {}).Control(il::io::kUsage(usage)));
  };
  // The fetch needs both ids. One that the shader did not declare goes to whichever of registers 0
  // and 1 the other leaves free: with the instance id in v0 the vertex id goes to 1, and with
  // neither declared they get 0 and 1. The vertex id is settled first, since the second call reads
  // its register.
  declareId(vertex_, instance_.idRegister == 0u ? 1 : 0, il::Usage::VertexId);
  declareId(instance_, vertex_.idRegister == 1u ? 0 : 1, il::Usage::InstanceId);

  const auto loadBase = [&](Counter& counter, il::FetchBase base) {
    counter.base = context.NewTemp();
    context.Write(IlInst(IlOp::LoadFetchBase, counter.base.Masked(kMaskX), {})
                      .Control(il::InstToken::kHasFlags(true))
                      .Flags(ToUnderlying(base)));
  };
  loadBase(vertex_, il::FetchBase::Vertex);
  loadBase(instance_, il::FetchBase::Instance);
  setUp_ = true;
}

void VertexFetchBuilder::EmitDeclarations(DxbcConversionContext& context) {
  EmitSetup(context);
  const std::span<const VertexElement> layout = context.input.inputLayout;
  u32 declaredSlots = 0;
  for (u32 inputRegister : SetBits(declared_)) {
    const auto element = std::ranges::find(layout, inputRegister, &VertexElement::shaderRegister);
    if (element == layout.end()) return context.Refuse(TranslateResult::InputWithoutElement);
    if (element->slot >= kVertexBufferSlots) {
      return context.RefuseFault("an element of vertex buffer %u, where there are %u", element->slot,
                                 kVertexBufferSlots);
    }
    // Points into the caller's layout, which therefore has to outlive EmitFetch.
    inputs_[inputRegister].element = &*element;

    // Several elements may lie in one buffer, as a position and a normal in slot 0 would; the slot
    // is then declared for the first of them alone.
    if (declaredSlots >> element->slot & 1) continue;
    declaredSlots |= 1u << element->slot;
    context.Write(IlInst(UsesResourceLoads(context) ? IlOp::DclResourceRaw : IlOp::DclUavRaw)
                      .Control(context.ControlValue(BufferId(context, element->slot))));
  }
  if (indexed_) {
    // The array reaches up to the highest declared register, so that a register number serves as
    // its index: v0 and v3 give the bits 0b1001, Log2 3 and a size of 4.
    const IlRegister array{RegType::IndexableTemp, {.number = inputArray_, .offset = Log2(declared_) + 1}};
    context.Write(IlInst(IlOp::DclIndexableTemp).Src(array));
  }
}

// x: the element's index in its buffer; y: the attribute's byte offset in the element.
void VertexFetchBuilder::EmitAddress(DxbcConversionContext& context, const VertexElement& element,
                                     const IlRegister& address) const {
  const bool perVertex = element.step == VertexStep::PerVertex;
  const Counter& counter = perVertex ? vertex_ : instance_;
  const IlDstOperand index = address.Masked(kMaskX);
  const IlSrcOperand base = counter.base.Channel(Select::X);
  if (perVertex || element.stepRate == 1) {
    context.Write(IlOp::IAdd, index, {counter.Id(), base});
  } else if (element.stepRate == 0) {
    context.Write(IlOp::Mov, index, {base});
  } else {
    // The base is added after the division, so it counts elements and not instances: rate 3,
    // instance 7 and base 10 give 7 / 3 + 10 = 12.
    context.Write(IlOp::UDiv, index, {counter.Id(), context.DefineLiteral({element.stepRate})});
    context.Write(IlOp::IAdd, index, {address, base});
  }
  context.Write(IlOp::Mov, address.Masked(kMaskY), {context.DefineLiteral({element.byteOffset}).Channel(Select::X)});
}

void VertexFetchBuilder::EmitFetch(DxbcConversionContext& context) const {
  // The loop below follows element pointers that EmitDeclarations fills in, so without that call
  // there is nothing to fetch from.
  if (declared_ != 0 && !setUp_) return context.RefuseFault("the inputs are declared after the code");
  const IlRegister address = context.NewTemp();
  for (u32 inputRegister : SetBits(declared_)) {
    const Input& input = inputs_[inputRegister];
    const VertexFormatInfo format = GetVertexFormatInfo(input.element->format);
    const IlRegister value = MakeRegister(RegType::Temp, input.temp);
    EmitAddress(context, *input.element, address);
    // The defaults fill all four channels first, and the masked load then overwrites those that
    // the format has.
    EmitDefaults(context, format, value);

    // Red is where blue is asked for, and the other way round, so such a format is loaded whole.
    const u32 mask = LowMask(format.channels) & (format.blueFirst ? kMaskAll : input.mask);
    // A format of two channels gives mask 0x3 for an input of xyzw, so z and w keep 0 and 1. An
    // input of z alone gives 0, and nothing is loaded.
    if (mask != 0) EmitLoad(context, format, input.element->slot, value.Masked(mask), address);
    if (format.blueFirst) {
      // The load leaves blue in x and red in z. The move has the load's mask, so a format of three
      // channels keeps the default 1 in w.
      const IlSrcOperand swapped = IlSrcOperand(value).Swizzled(Select::Z, Select::Y, Select::X, Select::W);
      context.Write(IlOp::Mov, value.Masked(mask), {swapped});
    }
    if (indexed_) {
      const IlRegister copy{RegType::IndexableTemp, {.number = inputArray_, .offset = inputRegister}};
      context.Write(IlOp::Mov, copy, {value});
    }
  }
}

}  // namespace qor::translator
