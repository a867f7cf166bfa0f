/*
 * Builds root signatures and pipeline states from shader containers and descriptions. Each shader
 * is parsed into ShaderParts, whose code and signatures go to the driver's create entry; the
 * resulting handle is stored in the creation arguments beside those of the fixed-function objects,
 * and CreatePipelineState comes last because it consumes them. The Pipeline keeps the objects
 * behind the handles, while the arguments merely borrow them. When the driver refuses a shader or
 * a pipeline description, the CallError carries the last line of its debug output.
 */
#include "host/runtime/pipeline.h"

#include "common/dxbc/container.h"
#include "host/runtime/debug_output.h"
#include "host/runtime/error.h"

namespace qor::host {
namespace {

using ddi::DeviceFuncs;

// A container, taken apart into what the driver is given.
class ShaderParts {
 public:
  ShaderParts(ShaderBytes bytes, std::string_view call) {
    // No bytes is an accepted input: Code() is then null and the signatures are empty, which is
    // what a stream-output shader without a geometry shader is given.
    if (bytes.empty()) return;
    std::string fault;
    std::optional<dxbc::Container> container = dxbc::ParseContainer(bytes, &fault);
    if (!container) throw Error(std::string(call) + ": the shader is not a DXBC container: " + fault);
    program_ = std::move(container->program);
    inputs_ = Convert(container->inputs);
    outputs_ = Convert(container->outputs);
    patchConstants_ = Convert(container->patchConstants);
  }

  const u32* Code() const { return program_.empty() ? nullptr : program_.data(); }

  // The signatures point into this object's vectors, so they hold only while the ShaderParts
  // lives.
  ddi::StageSignatures Stage() const { return {View(inputs_), View(outputs_)}; }
  ddi::TessellationSignatures Tessellation() const { return {View(inputs_), View(outputs_), View(patchConstants_)}; }

 private:
  using Elements = std::vector<ddi::SignatureElement>;

  static Elements Convert(const std::vector<dxbc::SignatureElement>& elements) {
    Elements converted;
    for (const dxbc::SignatureElement& element : elements) {
      // The initialiser is positional, so the order here has to follow the fields of
      // ddi::SignatureElement; enumerations are handed over as their plain numbers.
      converted.push_back({ToUnderlying(element.systemValue), element.reg, element.mask,
                           ToUnderlying(element.componentType), ToUnderlying(element.minPrecision)});
    }
    return converted;
  }
  static ddi::Signature View(const Elements& elements) { return {elements.data(), u32(elements.size())}; }

  std::vector<u32> program_;
  Elements inputs_, outputs_, patchConstants_;
};

// Fixed-function state lives in the runtime's memory, so making it cannot fail.
template <typename Handle, typename Desc>
Object<Handle> CreateState(Device& device, size_t size, void (*create)(ddi::HDevice, const Desc*, Handle),
                           void (*destroy)(ddi::HDevice, Handle), const Desc& desc) {
  // The state is made inside the Object constructor, so the description is borrowed until then and
  // no longer by this function.
  return {device, size, destroy, [&](Handle state) { create(device.Handle(), &desc, state); }};
}

}  // namespace

RootSignature::RootSignature(Device& device, std::span<const ddi::RootParameter> parameters,
                             Flags<ddi::RootSignatureFlag> flags, std::span<const ddi::StaticSampler> staticSamplers)
    : Object(device, device.Call(&DeviceFuncs::calcRootSignatureSize), device.Funcs().destroyRootSignature,
             [&](ddi::HRootSignature signature) {
               const ddi::RootSignatureDesc desc{u32(parameters.size()), parameters.data(), u32(staticSamplers.size()),
                                                 staticSamplers.data(), flags};
               const ddi::CreateRootSignatureArgs args{&desc, kNodeMask};
               Check("CreateRootSignature", device.Call(&DeviceFuncs::createRootSignature, &args, signature));
             }) {}

ddi::BlendDesc DefaultBlendDesc() {
  // One times the source plus zero times the target: a source of 0.25 over a target of 0.75 gives
  // 0.25.
  constexpr ddi::BlendEquation kReplace{ddi::Blend::One, ddi::Blend::Zero, ddi::BlendOp::Add};
  ddi::BlendDesc desc{};
  for (ddi::TargetBlendDesc& target : desc.targets) {
    target = {.color = kReplace, .alpha = kReplace, .logicOp = ddi::LogicOp::Noop, .writeMask = 0xF};
  }
  return desc;
}

// The pipeline form is a type of its own, so the fields are copied by name; a field added to both
// types has to be added here too, or it keeps its initial value.
ddi::PipelineDepthStencilDesc ForPipeline(const ddi::DepthStencilDesc& desc) {
  return {.depthEnable = desc.depthEnable,
          .depthWriteMask = desc.depthWriteMask,
          .depthFunc = desc.depthFunc,
          .stencilEnable = desc.stencilEnable,
          .frontEnable = desc.frontEnable,
          .backEnable = desc.backEnable,
          .stencilReadMask = desc.stencilReadMask,
          .stencilWriteMask = desc.stencilWriteMask,
          .front = desc.front,
          .back = desc.back};
}

ddi::DepthStencilDesc DefaultDepthStencilDesc() {
  using ddi::StencilOp;
  constexpr ddi::StencilFace kKeep{StencilOp::Keep, StencilOp::Keep, StencilOp::Keep, ddi::CompareFunc::Always};
  // depthEnable and stencilEnable are left at their initial values; the Less test, full masks and
  // keep-everything faces are there for a caller that turns either on.
  return {.depthFunc = ddi::CompareFunc::Less,
          .stencilReadMask = 0xFF,
          .stencilWriteMask = 0xFF,
          .front = kKeep,
          .back = kKeep};
}

ddi::RasterizerDesc DefaultRasterizerDesc() {
  // With no culling, triangles of either winding are drawn. The scissor test is on, so pixels
  // outside the list's scissor rectangles are discarded.
  return {.fillMode = ddi::FillMode::Solid,
          .cullMode = ddi::CullMode::None,
          .depthClipEnable = true,
          .scissorEnable = true};
}

template <typename Create>
ddi::HShader Pipeline::AddShader(ShaderBytes bytes, const char* call, Create create) {
  // parts has to outlive the create call, which runs inside emplace_back. The handle returned is
  // the address of the shader's own heap block, so it stays good if the Object moves within
  // shaders_.
  const ShaderParts parts(bytes, call);
  return shaders_.emplace_back(device_, device_.Call(&DeviceFuncs::calcShaderSize), device_.Funcs().destroyShader,
                               [&](ddi::HShader shader) {
                                 // The capture starts before the call. On success its destructor
                                 // sends the last line on as well; on failure that line becomes
                                 // the exception's detail.
                                 DebugOutputCapture driverOutput;
                                 const HResult result = create(parts, shader);
                                 if (Failed(result)) throw CallError(call, result, driverOutput.TakeLastLine());
                               });
}

Pipeline::Pipeline(Device& device, ddi::HRootSignature rootSignature, ShaderBytes computeShader) : device_(device) {
  // Without this check an empty shader would reach the driver as a null code pointer.
  if (computeShader.empty()) throw Error("the compute shader is empty");
  const ddi::HShader shader =
      AddShader(computeShader, "CreateComputeShader", [&](const ShaderParts& parts, auto handle) {
        return device.Call(&DeviceFuncs::createComputeShader, parts.Code(), handle, rootSignature);
      });
  CreatePipelineState({.computeShader = shader, .rootSignature = rootSignature, .nodeMask = kNodeMask});
}

Pipeline::Pipeline(Device& device, ddi::HRootSignature rootSignature, const GraphicsPipelineDesc& desc)
    : device_(device) {
  if (desc.targetFormats.size() > ddi::kMaxRenderTargets) throw Error("too many colour targets");
  ddi::CreatePipelineStateArgs args{.rootSignature = rootSignature,
                                    .sampleMask = desc.sampleMask,
                                    .stripCut = desc.stripCut,
                                    .topologyType = desc.topologyType,
                                    .renderTargetCount = u32(desc.targetFormats.size()),
                                    .depthStencilFormat = desc.depthStencilFormat,
                                    .samples = desc.samples,
                                    .nodeMask = kNodeMask};
  // The copy checks no bounds itself; the count was limited to kMaxRenderTargets above.
  std::ranges::copy(desc.targetFormats, args.renderTargetFormats);
  // args.rootSignature has to be set by now, because the shaders are created against it.
  AddGraphicsShaders(desc, args);
  AddFixedFunctionState(desc, args);
  CreatePipelineState(args);
}

Pipeline::Pipeline(Device& device, std::span<const u8> blob) : device_(device) {
  // The blob stands for the whole pipeline, so this path creates no shader or fixed-function
  // objects.
  state_ = {device, device.Call(&DeviceFuncs::calcPipelineFromBlobSize), device.Funcs().destroyPipelineState,
            [&](ddi::HPipelineState state) {
              Check("CreatePipelineFromBlob",
                    device.Call(&DeviceFuncs::createPipelineFromBlob, blob.data(), blob.size(), state));
            }};
}

std::vector<u8> Pipeline::Serialize() const {
  size_t size = 0;
  void* data = nullptr;
  Check("SerializePipeline", device_.Call(&DeviceFuncs::serializePipeline, state_, &size, &data));
  // The buffer belongs to the driver, so the bytes are copied out before it goes back through
  // freePipelineBlob.
  std::vector<u8> blob(static_cast<u8*>(data), static_cast<u8*>(data) + size);
  device_.Call(&DeviceFuncs::freePipelineBlob, data);
  return blob;
}

void Pipeline::AddGraphicsShaders(const GraphicsPipelineDesc& desc, ddi::CreatePipelineStateArgs& args) {
  const auto add = [&](ShaderBytes bytes, const char* call, auto entry, auto signaturesOf) {
    if (bytes.empty()) return ddi::HShader{};
    return AddShader(bytes, call, [&](const ShaderParts& parts, ddi::HShader shader) {
      // signaturesOf picks the record that this entry expects: Tessellation adds the patch
      // constants for hull and domain shaders, Stage has inputs and outputs alone.
      const auto signatures = (parts.*signaturesOf)();
      return device_.Call(entry, parts.Code(), shader, args.rootSignature, &signatures);
    });
  };
  args.vertexShader = add(desc.vs, "CreateVertexShader", &DeviceFuncs::createVertexShader, &ShaderParts::Stage);
  args.hullShader = add(desc.hs, "CreateHullShader", &DeviceFuncs::createHullShader, &ShaderParts::Tessellation);
  args.domainShader = add(desc.ds, "CreateDomainShader", &DeviceFuncs::createDomainShader, &ShaderParts::Tessellation);
  args.pixelShader = add(desc.ps, "CreatePixelShader", &DeviceFuncs::createPixelShader, &ShaderParts::Stage);
  if (!desc.streamOutput) {
    args.geometryShader = add(desc.gs, "CreateGeometryShader", &DeviceFuncs::createGeometryShader, &ShaderParts::Stage);
    return;
  }
  const auto createStreamOutput = [&](const ShaderParts& parts, ddi::HShader shader) {
    // The caller's description is const, so the code pointer is filled in on a copy.
    ddi::StreamOutputDesc streamOutput = *desc.streamOutput;
    streamOutput.code = parts.Code();
    const ddi::StageSignatures signatures = parts.Stage();
    return device_.Call(&DeviceFuncs::createStreamOutputShader, &streamOutput, shader, args.rootSignature, &signatures);
  };
  // Unlike add, this makes a shader even when desc.gs is empty.
  args.geometryShader = AddShader(desc.gs, "CreateStreamOutputShader", createStreamOutput);
}

void Pipeline::AddFixedFunctionState(const GraphicsPipelineDesc& desc, ddi::CreatePipelineStateArgs& args) {
  const DeviceFuncs& funcs = device_.Funcs();
  const ddi::HDevice device = device_.Handle();
  const ddi::ElementLayoutDesc layout{desc.inputLayout.data(), u32(desc.inputLayout.size())};
  // The chain runs right to left: the new object moves into the member, which owns it, and the
  // member then converts to the handle that args takes. The size depends on the layout here,
  // unlike for the blend and rasterizer states.
  args.elementLayout = elementLayout_ = CreateState(device_, funcs.calcElementLayoutSize(device, &layout),
                                                    funcs.createElementLayout, funcs.destroyElementLayout, layout);
  args.blendState = blend_ = CreateState(device_, funcs.calcBlendStateSize(device), funcs.createBlendState,
                                         funcs.destroyBlendState, desc.blend);
  args.depthStencil = desc.depthStencil;
  args.rasterizerState = rasterizer_ =
      CreateState(device_, funcs.calcRasterizerStateSize(device), funcs.createRasterizerState,
                  funcs.destroyRasterizerState, desc.rasterizer);
}

void Pipeline::CreatePipelineState(const ddi::CreatePipelineStateArgs& args) {
  state_ = {device_, device_.Call(&DeviceFuncs::calcPipelineStateSize), device_.Funcs().destroyPipelineState,
            [&](ddi::HPipelineState state) {
              DebugOutputCapture driverOutput;
              const HResult result = device_.Call(&DeviceFuncs::createPipelineState, &args, state);
              // Throwing leaves the Object constructor before it takes ownership, so
              // destroyPipelineState is not called for a state that was never made.
              if (Failed(result)) throw CallError("CreatePipelineState", result, driverOutput.TakeLastLine());
            }};
}

}  // namespace qor::host
