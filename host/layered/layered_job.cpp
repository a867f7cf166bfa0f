// A job through the layered road: resources with their initial data, views, states and shaders made by the layer
// operations, bound by slot, drawn or dispatched, and read back by maps.
#include "host/layered/layered_job.h"

#include <cstring>
#include <functional>

#include "common/dxbc/container.h"
#include "common/dxbc/program_fault.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/shader/shader_object.h"
#include "host/jobs/bindings.h"
#include "host/jobs/job_pipeline.h"
#include "host/jobs/shader_bindings.h"
#include "host/runtime/debug_output.h"
#include "host/runtime/error.h"

namespace qor::host {
namespace {

using Kind = Binding::Kind;
// The core device's, not the Direct3D 12 runtime's of the stand-ins.
using DeviceResource = ::qor::Resource;

// What the stand-ins can tell of why the driver refused to make a shader.
std::string FaultOf(const dxbc::Container& container, StageCode stage) {
  using enum dxbc::ProgramType;
  // Indexed by the value of StageCode, so the order here must follow that enumeration.
  constexpr dxbc::ProgramType kTypes[] = {Compute, Vertex, Geometry, Pixel, Hull, Domain};
  const dxbc::ProgramType wanted = kTypes[ToUnderlying(stage)];
  if (container.Type() != wanted) {
    return "the shader is a " + std::string(dxbc::ProgramTypeName(container.Type())) + " shader, not a " +
           std::string(dxbc::ProgramTypeName(wanted)) + " shader";
  }
  return dxbc::FindProgramFault(container.program);
}

// One bit for each of the four channels.
constexpr u32 kAllChannels = 0xF;

// What empties one slot of each kind.
constexpr DeviceResource* kNoBuffer[] = {nullptr};
constexpr SamplerState* kNoSampler[] = {nullptr};
constexpr ConstantBufferBinding kNoConstantBuffer[] = {{}};
// Serves as both the stride and the offset of an emptied vertex buffer slot. Like the arrays above
// it has static storage, so the calls kept in `unbind_` can still point to it after the function
// that stored them has returned.
constexpr u32 kNoOffset[] = {0};
// In bytes: 256 bytes hold 16 constants of 16 bytes.
constexpr u32 kConstantBufferAlignment = 256;

// Ties a stage's key in the job's shaders to the driver's code for that stage.
struct StageCalls {
  const char* name;
  StageCode stage;
};
// BindShaders and BindToStages walk this table, look up each name in the job's shaders and skip
// the stages that the job lacks.
constexpr StageCalls kStages[] = {{"vs", StageCode::Vertex},   {"hs", StageCode::Hull},  {"ds", StageCode::Domain},
                                  {"gs", StageCode::Geometry}, {"ps", StageCode::Pixel}, {"cs", StageCode::Compute}};

// The operations that bind one kind of binding to each stage.
struct StageBindingCalls {
  LayerOp vertex, hull, domain, geometry, pixel, compute;
};
// A constant with static storage, so that BindToStages can take it by reference as a template
// argument; Call needs its operation at compile time.
constexpr StageBindingCalls kConstantBufferCalls{LayerOp::SetVertexConstantBuffers, LayerOp::SetHullConstantBuffers,
                                                 LayerOp::SetDomainConstantBuffers, LayerOp::SetGeometryConstantBuffers,
                                                 LayerOp::SetPixelConstantBuffers,  LayerOp::SetComputeConstantBuffers};
constexpr StageBindingCalls kShaderResourceCalls{LayerOp::SetVertexShaderResources, LayerOp::SetHullShaderResources,
                                                 LayerOp::SetDomainShaderResources, LayerOp::SetGeometryShaderResources,
                                                 LayerOp::SetPixelShaderResources,  LayerOp::SetComputeShaderResources};
constexpr StageBindingCalls kSamplerCalls{LayerOp::SetVertexSamplers, LayerOp::SetHullSamplers,
                                          LayerOp::SetDomainSamplers, LayerOp::SetGeometrySamplers,
                                          LayerOp::SetPixelSamplers,  LayerOp::SetComputeSamplers};

// Runs one job on a device. What creates an object pushes its destruction on `undo_`, and what
// fills a slot pushes the emptying of it on `unbind_`, so a throw half-way through Run still
// releases what was made by then. The device, the job and the hooks are held by reference and must
// outlive this object.
class LayeredJob {
 public:
  LayeredJob(LayeredDevice& device, const Job& job, const WorkHooks& hooks)
      : device_(device), job_(job), hooks_(hooks) {}
  LayeredJob(const LayeredJob&) = delete;
  ~LayeredJob() {
    // As a runtime does, every object leaves its slot before any object is destroyed: the device keeps what is bound
    // until something else is bound there.
    for (auto it = unbind_.rbegin(); it != unbind_.rend(); ++it) (*it)();
    // Newest first, so that a view goes before the resource it was made on.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }

  JobResults Run();

 private:
  template <LayerOp op>
  auto Call(const LayerRecord<op>& record) {
    return device_.Call<op>(record);
  }
  // Binds with `record`, and has the slot emptied again with `empty` before anything is destroyed. What `empty`'s
  // spans name must outlive the job.
  template <LayerOp op>
  void Bind(const LayerRecord<op>& record, const LayerRecord<op>& empty) {
    Call<op>(record);
    unbind_.push_back([this, empty] { Call<op>(empty); });
  }
  // `detail` says why, where the driver said it.
  void CheckReported(const char* step, std::string_view detail = {});
  // The draw or dispatch call itself, between the hooks.
  template <LayerOp op>
  void Work(const LayerRecord<op>& record);

  DeviceResource* CreateBuffer(std::span<const u8> bytes, Flags<BindFlag> bind, u32 structureStride = 0);
  DeviceResource* CreateTexture(const Image& image, std::span<const u8> texels, Flags<BindFlag> bind);
  DeviceResource* Create(ResourceCreateRequest& request, std::span<const MipSize> sizes, const void* data, u32 pitch);
  ViewObject* CreateView(ViewKind kind, const ViewRequest& request);
  // Without a container, a geometry shader that only streams out.
  ShaderObject* CreateShader(StageCode stage, const Bytes* container, const StreamOutputRecord* streamOut = nullptr);
  template <typename State, LayerOp create, LayerOp destroy, typename Record>
  State* CreateState(const Record& desc);
  // With an image, copies row by row and leaves out the padding between rows; without one, copies
  // `bytes` as one block.
  Bytes ReadBack(DeviceResource& resource, u64 bytes, const std::optional<Image>& image);

  void BindShaders();
  // The geometry shader that streams out: the job's, or one without a program behind the vertex stages.
  ShaderObject* CreateStreamOutShader();
  // To every stage that the job has.
  template <const StageBindingCalls& calls, typename Items>
  void BindToStages(u32 slot, Items items);
  void BindView(u32 slot, ViewObject* view, bool uav, bool compute, u32 initialCount);
  void BindResources();
  ViewObject* CreateDepthTarget();
  void BindFixedFunction();
  void BindStreamOutTargets();
  // Unbinding the targets keeps how far each buffer was filled in the buffer's own counter.
  void UnbindStreamOutTargets();
  void ReadStreamOut(JobResults& results);
  void Draw();

  LayeredDevice& device_;
  const Job& job_;
  const WorkHooks& hooks_;
  std::vector<std::function<void()>> unbind_;
  std::vector<std::function<void()>> undo_;
  std::map<Register, DeviceResource*> resources_;
  // The resource and the byte count of each binding at a 'u' register, which Run maps and returns
  // after the flush.
  std::map<Register, std::pair<DeviceResource*, u64>> readBacks_;
  // Set by BindFixedFunction, so it stays null for a dispatch, and Run then reads back no target.
  DeviceResource* target_ = nullptr;
  ViewObject* targetView_ = nullptr;
  // In slot order. Empty unless the job streams out, which leaves ReadStreamOut nothing to do.
  std::vector<DeviceResource*> streamOutBuffers_;
};

template <LayerOp op>
void LayeredJob::Work(const LayerRecord<op>& record) {
  // Takes the errors left by the bindings first, so that those found after the call below belong
  // to the draw or dispatch itself.
  CheckReported("the job's bindings");
  if (hooks_.before) hooks_.before();
  Call<op>(record);
  if (hooks_.after) hooks_.after();
  // The same work a second time, after the `after` hook and still ahead of the check for dropped
  // work.
  if (hooks_.again) Call<op>(record);
  // The driver reports a draw or dispatch that it drops as it drops it.
  if (const std::vector<HResult> errors = device_.TakeReportedErrors(); !errors.empty()) {
    throw CallError(LayerOpName(ToUnderlying(op)), errors.front(), "it was dropped");
  }
}

// Throws the first error that the driver reported since the last check or, if there was none, the
// first fault of the kernel. Taking the errors empties the device's list, so each check has to
// name the step that it follows.
void LayeredJob::CheckReported(const char* step, std::string_view detail) {
  const std::vector<HResult> errors = device_.TakeReportedErrors();
  if (!errors.empty()) throw CallError(step, errors.front(), detail);
  if (const std::vector<std::string> faults = device_.TakeKernelErrors(); !faults.empty()) throw Error(faults.front());
}

// Completes a request with what all the job's resources share, makes the resource and queues its
// destruction. The caller sets the dimension, the bind flags and, where needed, the format and the
// structure stride.
DeviceResource* LayeredJob::Create(ResourceCreateRequest& request, std::span<const MipSize> sizes, const void* data,
                                   u32 pitch) {
  const InitialData initial{data, pitch, pitch};
  // The request only points to the sizes and to the local `initial`, so it must not be used again
  // once this function has returned.
  request.mipSizes = sizes.data();
  // Null data makes a resource without initial contents, as for the render and depth targets.
  request.initialData = data ? &initial : nullptr;
  request.usage = ToUnderlying(ResourceUsage::Default);
  request.mipLevels = request.arraySize = request.sampleCount = 1;
  DeviceResource* resource = Call<LayerOp::CreateResource>({&request});
  if (!resource) throw Error("a resource of the job cannot be made");
  undo_.push_back([this, resource] { Call<LayerOp::DestroyResource>({resource}); });
  return resource;
}

DeviceResource* LayeredJob::CreateBuffer(std::span<const u8> bytes, Flags<BindFlag> bind, u32 structureStride) {
  // Rounded up to whole dwords and never 0: no bytes give 4, 5 bytes give 8, and 8 stay 8.
  const u32 size = u32(AlignUp<size_t>(std::max<size_t>(bytes.size(), sizeof(u32)), sizeof(u32)));
  // The driver is told of `size` bytes, which can be more than `bytes` holds, so it gets a copy of
  // the full size.
  Bytes padded(size);
  std::ranges::copy(bytes, padded.begin());
  const MipSize mip{size, 1, 1, size, 1, 1};
  ResourceCreateRequest request{};
  request.dimension = ResourceDimension::Buffer;
  request.bindFlags = bind;
  request.structureStride = structureStride;
  return Create(request, std::span(&mip, 1), padded.data(), size);
}

// The row size is also the pitch of the initial data, so `texels` must hold its rows without gaps.
// Empty texels make a texture without initial contents.
DeviceResource* LayeredJob::CreateTexture(const Image& image, std::span<const u8> texels, Flags<BindFlag> bind) {
  const MipSize mip{image.width, image.height, 1, image.width, image.height, 1};
  ResourceCreateRequest request{};
  request.dimension = ResourceDimension::Texture2D;
  request.format = image.texel.format;
  request.bindFlags = bind;
  return Create(request, std::span(&mip, 1), texels.empty() ? nullptr : texels.data(), image.RowSize());
}

// ViewKind::RenderTarget covers unordered access views too: BindResources asks for that kind and
// sets the UnorderedAccess flag in the request.
ViewObject* LayeredJob::CreateView(ViewKind kind, const ViewRequest& request) {
  CreateViewArgs args{&request, 0, nullptr};
  HResult result = HResult::Fail;
  if (kind == ViewKind::ShaderResource) {
    // Each kind has its own argument type around the common arguments, so each branch copies the
    // view back to `args` for the one check below.
    CreateShaderResourceViewArgs views{args};
    result = Call<LayerOp::CreateShaderResourceView>({&views});
    args.view = views.view;
  } else if (kind == ViewKind::DepthStencil) {
    CreateDepthStencilViewArgs views{args};
    result = Call<LayerOp::CreateDepthStencilView>({&views});
    args.view = views.view;
  } else {
    CreateRenderTargetViewArgs views{args};
    result = Call<LayerOp::CreateRenderTargetView>({&views});
    args.view = views.view;
  }
  // A call that reports success but leaves no view counts as HResult::Fail.
  if (Failed(result) || !args.view) throw CallError("a view's creation", Failed(result) ? result : HResult::Fail);
  ViewObject* view = args.view;
  // The kind is captured along with the view, as each kind has its own operation for destruction.
  undo_.push_back([this, kind, view] {
    switch (kind) {
      case ViewKind::ShaderResource: return Call<LayerOp::DestroyShaderResourceView>({view});
      case ViewKind::RenderTarget: return Call<LayerOp::DestroyRenderTargetView>({view});
      case ViewKind::DepthStencil: return Call<LayerOp::DestroyDepthStencilView>({view});
    }
  });
  return view;
}

// Parses the container, creates the shader with the operation of its stage and queues its
// destruction. A stream-output record makes the stage Geometry, whatever the caller passed.
ShaderObject* LayeredJob::CreateShader(StageCode stage, const Bytes* container, const StreamOutputRecord* streamOut) {
  std::optional<dxbc::Container> parsed;
  std::string fault;
  if (container && !(parsed = dxbc::ParseContainer(*container, &fault)))
    throw Error("a shader of the job is not a DXBC container: " + fault);
  // Without a container the program stays an empty span, which is how a geometry shader that only
  // streams out is asked for.
  ShaderCreateDesc desc{.dxbc = parsed ? parsed->program : std::span<const u32>()};
  ShaderObject* shader = nullptr;
  // Set up before the creation, so that what the driver prints during the call can be fetched
  // afterwards.
  DebugOutputCapture driverOutput;
  if (streamOut) {
    desc.streamOutputRecord = streamOut;
    // The record carries this count as well, and the two must agree.
    desc.streamOutputEntryCount = streamOut->entryCount;
    stage = StageCode::Geometry;
  }
  switch (stage) {
    case StageCode::Vertex: shader = Call<LayerOp::CreateVertexShader>({&desc}); break;
    case StageCode::Hull: shader = Call<LayerOp::CreateHullShader>({&desc}); break;
    case StageCode::Domain: shader = Call<LayerOp::CreateDomainShader>({&desc}); break;
    case StageCode::Geometry:
      shader = streamOut ? Call<LayerOp::CreateGeometryShaderWithStreamOutput>({&desc})
                         : Call<LayerOp::CreateGeometryShader>({&desc});
      break;
    case StageCode::Pixel: shader = Call<LayerOp::CreatePixelShader>({&desc}); break;
    case StageCode::Compute: shader = Call<LayerOp::CreateComputeShader>({&desc}); break;
  }
  // The driver says why it refused a program in its debug output; the job's own reading of the program is the
  // answer where it said nothing.
  const std::string reason = shader ? std::string() : driverOutput.TakeLastLine();
  // Comes before the test for null: an error that the driver reported is thrown here with its own
  // result code, and the test below catches a refusal without a report.
  CheckReported("a shader's creation", reason);
  if (!shader) {
    // The driver's last line comes first, then what FaultOf finds in the parsed container. Without
    // either, as for a missing container, the message gives no reason.
    const std::string fault = !reason.empty() ? reason : parsed ? FaultOf(*parsed, stage) : std::string();
    throw Error("a shader of the job cannot be made" + (fault.empty() ? "" : ": " + fault));
  }
  undo_.push_back([this, shader] { Call<LayerOp::DestroyShader>({shader}); });
  return shader;
}

// Creates a state object and queues its destruction. `create` must take an argument record that
// starts with a pointer to the description, and `destroy` must take a State.
template <typename State, LayerOp create, LayerOp destroy, typename Record>
State* LayeredJob::CreateState(const Record& desc) {
  // The argument type follows from the operation: the first field of its record is a pointer to
  // it, so the caller need not name it.
  typename std::remove_pointer_t<std::tuple_element_t<0, LayerRecord<create>>> args{&desc, 0, nullptr};
  const HResult result = Call<create>({&args});
  State* state = nullptr;
  // The argument types name their result differently. The requires tests pick the member that
  // exists: `sampler`, `layout`, or else `state`.
  if constexpr (requires { args.sampler; }) {
    state = args.sampler;
  } else if constexpr (requires { args.layout; }) {
    state = args.layout;
  } else {
    state = args.state;
  }
  if (Failed(result) || !state) throw CallError("a state's creation", Failed(result) ? result : HResult::Fail);
  undo_.push_back([this, state] { Call<destroy>({state}); });
  return state;
}

ShaderObject* LayeredJob::CreateStreamOutShader() {
  const StreamOutput& output = *job_.streamOut;
  std::vector<StreamOutputRecord::Entry> entries;
  // An entry without a register becomes a gap: kGap stands where the register would be.
  for (const StreamOutEntry& entry : output.entries) {
    entries.push_back({.stream = entry.stream,
                       .outputRegister = entry.buffer,
                       .componentWord = entry.reg.value_or(StreamOutputDecl::kGap),
                       .mask = u8(entry.mask)});
  }
  // The record only points to the local `entries`, so the shader has to be created before this
  // function returns.
  StreamOutputRecord record{.entryCount = u32(entries.size()),
                            .bufferCount = u32(output.buffers.size()),
                            .strides = {},
                            .rasterizedStream = output.rasterizedStream.value_or(kNoRasterizedStream),
                            .shortEntries = nullptr,
                            .entries = entries.data()};
  // Only the job's buffers get a stride; the strides after them stay 0.
  for (u32 buffer = 0; buffer < output.buffers.size(); ++buffer) record.strides[buffer] = output.buffers[buffer].stride;
  const auto gs = job_.shaders.find("gs");
  return CreateShader(StageCode::Geometry, gs != job_.shaders.end() ? &gs->second : nullptr, &record);
}

void LayeredJob::BindShaders() {
  // The loop below passes over stages for which the job has no shader, so a geometry shader that
  // only streams out has to be bound here.
  if (job_.streamOut && !job_.shaders.contains("gs"))
    Bind<LayerOp::SetGeometryShader>({CreateStreamOutShader()}, {nullptr});
  for (const auto& [name, stage] : kStages) {
    const auto it = job_.shaders.find(name);
    if (it == job_.shaders.end()) continue;
    // The job's own geometry shader is created together with the stream-output record but bound
    // like any other.
    const bool streamsOut = stage == StageCode::Geometry && job_.streamOut;
    ShaderObject* shader = streamsOut ? CreateStreamOutShader() : CreateShader(stage, &it->second);
    switch (stage) {
      case StageCode::Vertex: Bind<LayerOp::SetVertexShader>({shader}, {nullptr}); break;
      case StageCode::Hull: Bind<LayerOp::SetHullShader>({shader}, {nullptr}); break;
      case StageCode::Domain: Bind<LayerOp::SetDomainShader>({shader}, {nullptr}); break;
      case StageCode::Geometry: Bind<LayerOp::SetGeometryShader>({shader}, {nullptr}); break;
      case StageCode::Pixel: Bind<LayerOp::SetPixelShader>({shader}, {nullptr}); break;
      case StageCode::Compute: Bind<LayerOp::SetComputeShader>({shader}, {nullptr}); break;
    }
  }
}

// Gives 0 for every kind but Structured, whatever the binding's stride field holds.
u32 StructureStrideOf(const Binding& binding) { return binding.kind == Kind::Structured ? binding.stride : 0; }

// Every stage that the job has sees every binding at its register.
void LayeredJob::BindResources() {
  // Decides whether unordered access views go to the compute slots or to the output slots.
  const bool compute = job_.dispatch.has_value();
  for (const auto& [reg, binding] : job_.bindings) {
    const u32 slot = reg.index;
    if (binding.kind == Kind::Sampler) {
      const SamplerRecord record{SamplerDescOf(binding)};
      SamplerState* sampler = CreateState<SamplerState, LayerOp::CreateSampler, LayerOp::DestroySampler>(record);
      BindToStages<kSamplerCalls>(slot, std::span(&sampler, 1));
      // Queued here and not through Bind, because one binding turns into a call for each stage.
      unbind_.push_back([this, slot] { BindToStages<kSamplerCalls>(slot, std::span(kNoSampler)); });
      continue;
    }
    if (reg.kind == 'b') {
      Bytes bytes = binding.data;
      // At least 16 bytes, then rounded up to a multiple of 256: an empty constant buffer and one
      // of 20 bytes both become 256, and 300 bytes become 512.
      bytes.resize(AlignUp<size_t>(std::max<size_t>(bytes.size(), 16), kConstantBufferAlignment));
      DeviceResource* buffer = CreateBuffer(bytes, BindFlag::ConstantBuffer);
      // The size is given in constants of 16 bytes, so 256 bytes give 16. The division is exact
      // because of the rounding above.
      const ConstantBufferBinding cb{buffer, 0, u32(bytes.size() / 16)};
      BindToStages<kConstantBufferCalls>(slot, std::span(&cb, 1));
      unbind_.push_back([this, slot] { BindToStages<kConstantBufferCalls>(slot, std::span(kNoConstantBuffer)); });
      continue;
    }
    // Samplers and 'b' registers are done by now. A 'u' register gets an unordered access view and
    // any other register a shader resource view.
    const bool uav = reg.kind == 'u';
    Flags<BindFlag> bind = uav ? Flags<BindFlag>(BindFlag::UnorderedAccess) : Flags<BindFlag>(BindFlag::ShaderResource);
    DeviceResource* resource = binding.kind == Kind::Texture2D
                                   ? CreateTexture(binding.image, binding.data, bind)
                                   : CreateBuffer(binding.data, bind, StructureStrideOf(binding));
    // For a buffer this is the length of the job's data, not the length that CreateBuffer padded
    // it to, so a read-back returns as many bytes as the job supplied.
    const u64 bytes =
        binding.kind == Kind::Texture2D ? u64{binding.image.RowSize()} * binding.image.height : binding.data.size();
    if (uav) readBacks_[reg] = {resource, bytes};
    // A starting point: the switch replaces the format for raw buffers and the dimension for
    // textures, and sets the element count for each kind of buffer.
    ViewRequest request{resource, binding.image.texel.format, ViewDimension::Buffer, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    switch (binding.kind) {
      case Kind::Raw:
        request.format = DxgiFormat::R32Typeless;
        // A raw view counts in dwords, so 64 bytes give 16 elements.
        request.elementCount = u32(bytes / sizeof(u32));
        request.flags = ToUnderlying(ViewFlag::RawBuffer);
        break;
      // A partial structure at the end is left out: 40 bytes at a stride of 16 give 2 elements.
      // The stride must not be 0.
      case Kind::Structured: request.elementCount = u32(bytes / binding.stride); break;
      // Here the texel size takes the place of the stride, and it must not be 0 either.
      case Kind::Typed: request.elementCount = u32(bytes / binding.image.texel.size); break;
      // Kind::Texture2D arrives here and keeps the format of its image.
      default: request.dimension = ViewDimension::Texture2D;
    }
    if (uav) request.flags |= ToUnderlying(ViewFlag::UnorderedAccess);
    if (binding.counter) request.flags |= ToUnderlying(ViewFlag::AlwaysRebind);
    ViewObject* view = CreateView(uav ? ViewKind::RenderTarget : ViewKind::ShaderResource, request);
    // As in Direct3D 11, an initial count of ~0 leaves the view's counter as it is; any other
    // value sets it.
    const u32 initialCount = binding.counter.value_or(~0u);
    BindView(slot, view, uav, compute, initialCount);
    unbind_.push_back([this, slot, uav, compute] { BindView(slot, nullptr, uav, compute, ~0u); });
  }
}

// Sends the same items to the same slot of every stage that the job has a shader for. The stage is
// known only at run time and the operation has to be a constant, hence the switch.
template <const StageBindingCalls& calls, typename Items>
void LayeredJob::BindToStages(u32 slot, Items items) {
  for (const auto& [name, stage] : kStages) {
    if (!job_.shaders.contains(name)) continue;
    switch (stage) {
      case StageCode::Vertex: Call<calls.vertex>({slot, items}); break;
      case StageCode::Hull: Call<calls.hull>({slot, items}); break;
      case StageCode::Domain: Call<calls.domain>({slot, items}); break;
      case StageCode::Geometry: Call<calls.geometry>({slot, items}); break;
      case StageCode::Pixel: Call<calls.pixel>({slot, items}); break;
      case StageCode::Compute: Call<calls.compute>({slot, items}); break;
    }
  }
}

// A null `view` empties the slot; the callers queue that for the end of the job. Unordered access
// views take a single call, while shader resources take one for each stage.
void LayeredJob::BindView(u32 slot, ViewObject* view, bool uav, bool compute, u32 initialCount) {
  // Spans the parameter itself, so a null view is passed as a list of one null and not as an empty
  // list, which would name no slot to empty.
  const std::span views(&view, 1);
  if (uav) {
    if (compute) {
      Call<LayerOp::SetComputeUnorderedAccessViews>({slot, views, &initialCount});
    } else {
      Call<LayerOp::SetOutputUnorderedAccessViews>({slot, views, &initialCount, slot, 1});
    }
  } else {
    BindToStages<kShaderResourceCalls>(slot, views);
  }
}

// The depth target, cleared, if the job has one.
ViewObject* LayeredJob::CreateDepthTarget() {
  // The null goes on to SetRenderTargets, which then gets no depth view.
  if (!job_.depth) return nullptr;
  const Image& target = *job_.target;
  // The depth texture has the width and height of the render target, since both are bound
  // together.
  const Image image{{job_.depth->format, u32{sizeof(float)}}, target.width, target.height};
  DeviceResource* depth = CreateTexture(image, {}, BindFlag::DepthStencil);
  const ViewRequest request{depth, image.texel.format, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  ViewObject* view = CreateView(ViewKind::DepthStencil, request);
  // The texture was made without initial contents, so this clear supplies the depths that the draw
  // is tested against. Only the depth aspect is cleared.
  Call<LayerOp::ClearDepthStencilView>({view, ToUnderlying(DepthStencilAspect::Depth), job_.depth->clear, 0});
  return view;
}

// No culling; every channel of the target is written, blended and depth-tested as the job says.
void LayeredJob::BindFixedFunction() {
  // Run has already made sure that a job with a draw has a target.
  const Image& image = *job_.target;
  target_ = CreateTexture(image, {}, BindFlag::RenderTarget);
  const ViewRequest request{target_, image.texel.format, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  targetView_ = CreateView(ViewKind::RenderTarget, request);
  ViewObject* depthView = CreateDepthTarget();
  Call<LayerOp::SetRenderTargets>({std::span(&targetView_, 1), 0, depthView});
  // Replaces the render target and the depth view with null in one call, so that their views and
  // textures can be destroyed.
  unbind_.push_back([this] {
    ViewObject* none = nullptr;
    Call<LayerOp::SetRenderTargets>({std::span(&none, 1), 0, nullptr});
  });
  // The viewport and the scissor rectangle both cover the whole target. They are plain values that
  // name no object, so nothing is queued to unbind them.
  const Viewport viewport{0, 0, float(image.width), float(image.height), 0, 1};
  Call<LayerOp::SetViewports>({std::span(&viewport, 1), 0});
  const ddi::Rect scissor{0, 0, i32(image.width), i32(image.height)};
  Call<LayerOp::SetScissorRects>({std::span(&scissor, 1), 0});

  const RasterizerRecord rasterizer{ddi::FillMode::Solid, ddi::CullMode::None, 0, 0, 0, 0, 0};
  RasterizerState* raster =
      CreateState<RasterizerState, LayerOp::CreateRasterizerState, LayerOp::DestroyRasterizerState>(rasterizer);
  Bind<LayerOp::SetRasterizerState>({raster}, {nullptr});
  const ddi::TargetBlendDesc first = TargetBlendOf(job_);
  BlendRecord blend{};
  // Gives each target the full write mask. Target 0, the only one bound, is then overwritten with
  // the job's blending and has to repeat the mask.
  for (BlendTargetRecord& target : blend.targets) target.writeMask = kAllChannels;
  blend.targets[0] = {first.blendEnable, first.logicOpEnable, first.color.src, first.color.dst, first.color.op,
                      first.alpha.src,   first.alpha.dst,     first.alpha.op,  first.logicOp,   kAllChannels};
  BlendState* state = CreateState<BlendState, LayerOp::CreateBlendState, LayerOp::DestroyBlendState>(blend);
  // The mask of ~0 lets every sample be written.
  Bind<LayerOp::SetBlendState>({state, nullptr, ~0u}, {nullptr, nullptr, ~0u});
  const ddi::DepthStencilDesc depthTest = DepthStencilOf(job_);
  DepthStencilState* depthState =
      CreateState<DepthStencilState, LayerOp::CreateDepthStencilState, LayerOp::DestroyDepthStencilState>(depthTest);
  Bind<LayerOp::SetDepthStencilState>({depthState, 0}, {nullptr, 0});
}

// Sets up the input of the draw and issues it through Work. The shaders, targets and other
// bindings must be in place, because Work checks them and then draws at once.
void LayeredJob::Draw() {
  const ::qor::host::Draw& draw = *job_.draw;
  Call<LayerOp::SetPrimitiveTopology>({u32(NamesOf(draw).topology)});
  // A draw without vertex data leaves the input layout and the vertex buffer slot empty.
  if (!draw.vertices.empty()) {
    std::vector<InputElementRecord> elements;
    for (const VertexElement& element : draw.layout) {
      // A single vertex buffer, in slot 0, feeds all the elements.
      elements.push_back({0, element.offset, element.format, 0, 0, element.shaderRegister});
    }
    const ElementLayoutRecord record{elements.data(), u32(elements.size()), 0, 0, 0};
    ElementLayout* layout =
        CreateState<ElementLayout, LayerOp::CreateElementLayout, LayerOp::DestroyElementLayout>(record);
    Bind<LayerOp::SetInputLayout>({layout}, {nullptr});
    DeviceResource* buffer = CreateBuffer(draw.vertices, BindFlag::VertexBuffer);
    const u32 offset = 0;
    // The binding call may point to locals, as it is made at once. The emptying call runs much
    // later, so its arguments point to the static arrays.
    Bind<LayerOp::SetVertexBuffers>({0, std::span(&buffer, 1), &draw.stride, &offset},
                                    {0, std::span(kNoBuffer), kNoOffset, kNoOffset});
  }
  // The job's vertex count matters only here; with indices, their number decides how much is
  // drawn.
  if (draw.indices.empty()) return Work<LayerOp::DrawInstanced>({draw.vertexCount, draw.instanceCount, 0, 0});
  // The indices are 32 bits wide, which the R32Uint format below has to match: 3 indices make 12
  // bytes.
  const std::span bytes(reinterpret_cast<const u8*>(draw.indices.data()), draw.indices.size() * sizeof(u32));
  DeviceResource* indices = CreateBuffer(bytes, BindFlag::IndexBuffer);
  Bind<LayerOp::SetIndexBuffer>({indices, DxgiFormat::R32Uint, 0}, {nullptr, DxgiFormat::Unknown, 0});
  Work<LayerOp::DrawIndexedInstanced>({u32(draw.indices.size()), draw.instanceCount, 0, 0, 0});
}

// Makes one buffer for each that the job describes, with its initial data, and binds them all in
// one call, each with its `filled` value as the offset.
void LayeredJob::BindStreamOutTargets() {
  if (!job_.streamOut) return;
  std::vector<u32> offsets;
  for (const StreamOutBuffer& buffer : job_.streamOut->buffers) {
    streamOutBuffers_.push_back(CreateBuffer(buffer.data, BindFlag::StreamOutput));
    offsets.push_back(buffer.filled);
  }
  Call<LayerOp::SetStreamOutputTargets>({streamOutBuffers_, offsets.data(), 0});
  // Queued although Run unbinds the targets itself, so that they also leave their slots when the
  // draw throws.
  unbind_.push_back([this] { UnbindStreamOutTargets(); });
}

// Runs twice in a job that succeeds: after the draw, and again from the destructor, when the slots
// are already empty. The list of new targets is empty, and the last argument says how many slots
// to clear.
void LayeredJob::UnbindStreamOutTargets() {
  Call<LayerOp::SetStreamOutputTargets>({{}, nullptr, u32(streamOutBuffers_.size())});
}

// The hardware layer counts a buffer's filled size in dwords.
void LayeredJob::ReadStreamOut(JobResults& results) {
  for (u32 index = 0; index < streamOutBuffers_.size(); ++index) {
    DeviceResource& resource = *streamOutBuffers_[index];
    // The size of the resource as the driver laid it out, which includes the counter behind the
    // data.
    const u64 size = resource.SubresourceAt(0).Layout().size;
    Bytes whole = ReadBack(resource, size, std::nullopt);
    u32 filledDwords = 0;
    // The counter starts 8 bytes before the end, and its first 4 bytes are read: with a size of
    // 72, those at offset 64.
    std::memcpy(&filledDwords, &whole[size - sizeof(u64)], sizeof(filledDwords));
    // A count of 12 dwords is reported as 48 bytes.
    const u32 filledBytes = filledDwords * u32{sizeof(u32)};
    // Cuts off the padding and the counter, so the counter has to be read before this.
    whole.resize(job_.streamOut->buffers[index].data.size());
    const std::string number = std::to_string(index);
    results[kStreamOutName + number] = std::move(whole);
    // The filled size is returned as the four bytes of a u32, in the byte order of the host.
    results[kFilledSizeName + number] = Bytes(reinterpret_cast<const u8*>(&filledBytes),
                                              reinterpret_cast<const u8*>(&filledBytes) + sizeof(filledBytes));
  }
}

// Maps subresource 0 for reading and copies it out. With an image, `bytes` must be its row size
// times its height, since the rows are written into a result of that length.
Bytes LayeredJob::ReadBack(DeviceResource& resource, u64 bytes, const std::optional<Image>& image) {
  Mapping mapped;
  Call<LayerOp::MapSubresource>({&resource, 0, ToUnderlying(MapType::Read), 0, &mapped});
  // An error that the driver reported is thrown ahead of the plainer message for a missing
  // mapping.
  CheckReported("a read-back");
  if (!mapped.data) throw Error("a result cannot be mapped");
  Bytes result(bytes);
  const auto* source = static_cast<const u8*>(mapped.data);
  if (!image) {
    std::memcpy(result.data(), source, bytes);
  } else {
    for (u32 row = 0; row < image->height; ++row) {
      // The mapping's rows can lie further apart than the image's. With rows of 12 bytes at a
      // pitch of 256, row 2 is copied from offset 512 to offset 24.
      std::memcpy(&result[size_t{row} * image->RowSize()], source + size_t{row} * mapped.rowPitch, image->RowSize());
    }
  }
  Call<LayerOp::UnmapSubresource>({&resource, 0});
  return result;
}

// Makes and binds everything, does the work, flushes, and reads the results back. It can run once
// for each object, because the lists that it fills are emptied only by the destructor.
JobResults LayeredJob::Run() {
  BindShaders();
  // A job without work ends here with no results, once its shaders have been created and bound.
  if (!job_.dispatch && !job_.draw) return {};
  if (job_.draw && !job_.target) throw Error("a draw needs a target");
  BindResources();
  if (job_.dispatch) {
    const auto [x, y, z] = *job_.dispatch;
    Work<LayerOp::Dispatch>({x, y, z});
  } else {
    BindFixedFunction();
    BindStreamOutTargets();
    Draw();
    // The filled sizes reach the buffers with the unbinding, so this has to come before
    // ReadStreamOut.
    if (job_.streamOut) UnbindStreamOutTargets();
  }
  // Work looked only at what the driver reported; this check adds the kernel's faults.
  CheckReported("the job");
  // Sends the work off before the maps below ask for its results.
  Call<LayerOp::Flush>({0});
  JobResults results;
  for (const auto& [reg, readBack] : readBacks_) {
    const auto& [resource, bytes] = readBack;
    const Binding& binding = job_.bindings.at(reg);
    // A texture is read row by row because its mapping can have padded rows; a buffer is read as
    // one block.
    results[reg.Name()] =
        ReadBack(*resource, bytes, binding.kind == Kind::Texture2D ? std::optional(binding.image) : std::nullopt);
  }
  if (target_) {
    const Image& image = *job_.target;
    results[kTargetName] = ReadBack(*target_, u64{image.RowSize()} * image.height, image);
  }
  ReadStreamOut(results);
  // Takes the errors of the last read-back too, which would otherwise stay with the device and be
  // blamed on the next job.
  CheckReported("the job's read-backs");
  return results;
}

}  // namespace

// The bindings are checked before any object is made. The LayeredJob is a temporary that is
// destroyed once the results exist, so the device comes back with the job's slots emptied and its
// objects destroyed, ready for another job.
JobResults RunLayeredJob(LayeredDevice& device, const Job& job, const WorkHooks& hooks) {
  CheckShaderBindings(job);
  return LayeredJob(device, job, hooks).Run();
}

}  // namespace qor::host
