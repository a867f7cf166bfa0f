// Executes the middle IR for one thread, and collects what it exports and what it writes to memory. Its clock counts
// the groups that the thread has run, so a program's clock reads are defined only in their order.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "compiler/grouped/allocation/register_tuples.h"
#include "compiler/ir/evaluate.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/target_base.h"
#include "compiler/middle/numbering/simplify_context.h"

namespace qor::sc {

// A texture of one level: its texels row by row and slice after slice. Every sampler takes the nearest texel and
// clamps its coordinates to the edge; a load outside the texture gives 0.
struct MachineTexture {
  u32 width = 1;
  u32 height = 1;
  u32 slices = 1;
  std::vector<std::array<u32, 4>> texels;
};

// What the driver's buffer of a dispatch's vectors holds, where the earlier generations load them from: the groups of
// the dispatch and the threads of a group, in x, y and z.
struct DispatchVectors {
  std::array<u32, 3> groupCount{1, 1, 1};
  std::array<u32, 3> groupSize{1, 1, 1};
};

// What a program finds outside its registers. Buffers are dwords, by the number that the instructions give them, and
// a read outside one gives 0 as the hardware's bounds check does.
struct Machine {
  // A RegisterInput's channel, or a PixelInput's by its declared register.
  std::function<u32(u32 number, u32 channel)> registerInput = [](u32, u32) { return 0u; };
  // A SystemInput's channel; the input carries InstFlag::ThreadIdInGroup or InstFlag::GroupId for a thread's ids.
  std::function<u32(const SCInst& input, u32 channel)> systemInput = [](const SCInst&, u32) { return 0u; };
  // Dword `dword` of constant buffer `buffer`.
  std::function<u32(u32 buffer, u32 dword)> constant = [](u32, u32) { return 0u; };
  // A field of the descriptor of the buffer `resource`, and dword `dword` of the ring that a geometry program reads
  // its vertices' inputs from. A machine without them refuses the reads.
  std::function<u32(i32 resource, DescriptorField field)> descriptorField;
  std::function<u32(u32 dword)> inputRing;
  std::map<i32, std::vector<u32>> resources;
  std::map<i32, std::vector<u32>> uavs;
  // In dwords, of the structured resources whose loads leave the stride to their views.
  std::map<i32, u32> viewStrides;
  // By resource number; a fetch of one that is not here gives 0.
  std::map<i32, MachineTexture> textures;
  // The channels of an element of a typed view, as the format of its descriptor gives them: fractions and floats as
  // floats, integers as integers. A machine without it refuses the reads of typed views.
  std::function<std::array<u32, kNumChannels>(i32 resource, u32 element)> typedElement;
  // A machine without them refuses the loads of the dispatch's vectors.
  std::optional<DispatchVectors> dispatch;
};

// Runs symbol form, SSA form and the registers that SSA destruction leaves. In SSA form, reading a channel that its
// definition does not provide fails the test. What it does not know it refuses with an exception, so that a pass is
// never judged on a program that was not run.
class Interpreter {
 public:
  // Gives the value of an input register's channel.
  using Inputs = std::function<u32(u32 number, u32 channel)>;

  explicit Interpreter(Inputs inputs) { machine_.registerInput = std::move(inputs); }
  explicit Interpreter(Machine machine) : machine_(std::move(machine)) {}

  std::vector<u32> Run(const SCShaderUnit& unit) {
    inRegisters_ = unit.Has(UnitFlag::LeftSsa);
    channelsAllocated_ = unit.Has(UnitFlag::LivenessComputed);
    RunFunction(unit.Entry(), 0);
    return outputs_;
  }

  // The memory after Run.
  const Machine& After() const { return machine_; }
  // Whether a kill's compare held: the thread's exports then count for nothing. It runs on, as the lanes beside a
  // killed one do.
  bool Killed() const { return killed_; }

  // What the stores to global memory left, by element, each channel that one wrote.
  using MemoryElement = std::array<std::optional<u32>, kNumChannels>;
  std::map<u32, MemoryElement> GlobalMemory() const { return MemoryOfType(RegType::Global); }
  // What the ring writes left, by dword: four for each output.
  std::map<u32, MemoryElement> RingMemory() const { return MemoryOfType(RegType::Memory); }

 private:
  using Value = std::array<std::optional<u32>, kNumChannels>;

  [[noreturn]] static void Refuse(const SCInst* inst, std::string_view why) {
    throw std::runtime_error(std::string(why) + ": " + PrintInst(inst));
  }

  void RunFunction(SCBlock* block, u32 edge) {
    std::map<const SCBlock*, u32> remainingTrips;
    while (!block->IsExit() && !block->IsSubrExit()) {
      if (++steps_ > kMaxSteps) throw std::runtime_error("the program runs on and on");
      RunPhis(block, edge);
      if (const auto* const loop = block->As<SCLoopHeaderBlock>(); loop && !loop->isEndless) StepCounter(loop, edge);
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsPhi()) RunInst(inst);
      }
      if (auto* const call = block->As<SCCallBlock>())
        RunFunction(call->callee, u32(call->callee->FindCallerIndex(call)));
      SCBlock* next = block->GetSucc(0);
      if (const auto* const header = block->As<SCIfHeaderBlock>()) {
        const SCInst* const test = header->condition;
        const u32 against = test->Is(IrOp::IfCompare) ? Read(test, 2, kX) : 0;
        next = test->EvaluateCompare(Read(test, 1, kX), against) ? header->thenBlock : header->elseBlock;
      }
      if (const auto* const loop = block->As<SCLoopHeaderBlock>(); loop && !loop->isEndless) {
        next = CountTrip(loop, edge, remainingTrips) ? loop->GetSucc(0) : loop->GetSucc(1);
      }
      edge = u32(next->FindPredIndex(std::exchange(block, next)));
    }
    // The exit block writes the outputs of the stage.
    if (!block->IsExit()) return;
    RunPhis(block, edge);
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsPhi()) RunInst(inst);
    }
  }

  // A counted loop runs its body `count` times: the count is taken on entry, and each trip takes one off.
  bool CountTrip(const SCLoopHeaderBlock* loop, u32 edge, std::map<const SCBlock*, u32>& remainingTrips) {
    if (!loop->HasConstantControl()) Refuse(loop->control, "a loop count that is no literal is not modelled");
    u32& remaining = remainingTrips[loop];
    if (i32(edge) != loop->FindPredIndex(loop->footer)) remaining = u32(loop->GetCount());
    if (remaining == 0) return false;
    --remaining;
    return true;
  }

  // The counter of a counted loop starts at its constant's start and moves by its step each trip.
  void StepCounter(const SCLoopHeaderBlock* loop, u32 edge) {
    if (!loop->HasConstantControl()) return;
    const bool isNextTrip = i32(edge) == loop->FindPredIndex(loop->footer) && counters_.contains(loop);
    counters_[loop] = isNextTrip ? counters_[loop] + loop->GetStep() : loop->GetStart();
  }

  // An input read through the loop counter: the input at the counter plus the read's base. The base counts hardware
  // registers, which lie the unit's shift past the declared inputs.
  u32 LoopIndexedInput(const SCInst* read, u32 channel) {
    if (read->DstType() != RegType::InputLoopIndexed)
      Refuse(read, "only inputs read through the loop counter are modelled");
    const auto counter = counters_.find(read->Block());
    if (counter == counters_.end()) Refuse(read, "a read through the counter of no counted loop");
    const SCShaderUnit& unit = read->Unit();
    const i32 shift = unit.Stage() == SCStage::Pixel ? unit.io.paramShift : unit.io.vertexInputShift;
    return machine_.registerInput(u32(counter->second + i32(read->indexBase) - shift), channel);
  }

  // A register that a write through the loop counter may reach: the write's register, the counter plus the write's
  // base, takes the written value; the others keep theirs.
  u32 LoopIndexedOutput(const SCInst* result, u32 channel) {
    const SCInst* const write = result->GetSrcDef(1);
    const SCLoopHeaderBlock* const loop = InnermostCountedLoop(write->Block());
    const auto counter = loop ? counters_.find(loop) : counters_.end();
    if (counter == counters_.end()) Refuse(result, "a write through the counter of no counted loop");
    if (!result->HasExtraSrc()) Refuse(result, "a register that a write through the counter may reach keeps no value");
    if (counter->second + i32(write->indexBase) == i32(result->indexBase)) return Read(result, 1, channel);
    const std::optional<u32> kept = ValueOf(result->Operand(result->numSrcs))[channel];
    if (!kept) throw std::runtime_error("a channel without a value is kept by " + PrintInst(result));
    return *kept;
  }

  // The loop whose body holds the block: the nearest header before it whose footer lies behind it.
  static const SCLoopHeaderBlock* InnermostCountedLoop(const SCBlock* block) {
    for (const SCBlock* header = block->Prev(); header && !header->IsEntry(); header = header->Prev()) {
      const auto* const loop = header->As<SCLoopHeaderBlock>();
      if (!loop || loop->isEndless) continue;
      for (const SCBlock* inside = loop->Next(); inside != loop->footer; inside = inside->Next()) {
        if (inside == block) return loop;
      }
    }
    return nullptr;
  }

  // An input read through an index register: the input at the index plus the declaration's base, counted as the
  // loop counter's reads count theirs.
  u32 RegisterIndexedInput(const SCInst* declaration, u32 channel) {
    const SCShaderUnit& unit = declaration->Unit();
    const i32 shift = unit.Stage() == SCStage::Pixel ? unit.io.paramShift : unit.io.vertexInputShift;
    const i32 index = i32(Read(declaration, 1, kX));
    if (ReadsVertexOffsets(declaration)) return VertexOffsetAt(u32(index) + declaration->indexBase, declaration);
    return machine_.registerInput(u32(index + i32(declaration->indexBase) - shift), channel);
  }

  // The earlier generations' offsets of a geometry program's vertices are in registers that the program writes
  // itself, which the declaration reaches through the lists that keep them.
  static bool ReadsVertexOffsets(const SCInst* declaration) {
    const SCInst* const table = declaration->Unit().geometry.vertexOffsetList;
    for (u32 k = 1; table && k <= declaration->numSrcs; ++k) {
      if (declaration->GetSrcDef(k) == table || declaration->GetOperandSymbol(k) == table->GetDstSymbol()) return true;
    }
    return false;
  }

  // A list holds an offset in x of each of its sources.
  u32 VertexOffsetAt(u32 reg, const SCInst* declaration) {
    std::optional<u32> found;
    const std::function<void(const SCInst*)> search = [&](const SCInst* list) {
      for (u32 k = 1; k <= list->numSrcs; ++k) {
        const SCInstOperand& held = list->Operand(k);
        const SCInst* const def = held.def ? held.def : held.symbol->GetFirstDef();
        if (def && def->Is(IrOp::InputList)) {
          search(def);
        } else if (u32(held.def ? held.def->Dst().regNum : held.symbol->Number()) == reg) {
          found = Read(list, k, kX);
        }
      }
    };
    search(declaration->Unit().geometry.vertexOffsetList);
    if (!found) Refuse(declaration, "a vertex past the offsets of the declared vertices");
    return *found;
  }

  void RunPhis(const SCBlock* block, u32 edge) {
    // Out of SSA form the copies on the edges have written the phis' registers.
    if (inRegisters_) return;
    std::map<const void*, Value> merged;
    for (const SCInst* const phi : block->Insts()) {
      if (!phi->IsPhi() || !InfoOf(phi->DstType()).Has(RegTypeFlag::Value)) continue;
      for (const u32 channel : phi->WrittenChannels()) merged[phi][channel] = Read(phi, edge + 1, channel);
    }
    for (const auto& [phi, value] : merged) values_[phi] = value;
  }

  // Out of SSA form a value is in the register of its definition.
  Value& Register(const SCInst* def) { return registers_[{def->DstType(), def->Dst().regNum}]; }

  const Value& ValueOf(const SCInstOperand& src) {
    if (inRegisters_ && src.def) return Register(src.def);
    return values_[src.def ? src.def : static_cast<void*>(src.symbol)];
  }

  // A source of `width` bytes: the modifiers act on the sign of each value of that width.
  u32 Read(const SCInst* inst, u32 k, u32 position, u32 width = sizeof(float)) {
    const SCInstOperand& src = inst->Operand(k);
    const SCInst* const literal = src.def ? src.def : src.symbol->IsLimited() ? src.symbol->GetFirstDef() : nullptr;
    const u32 channel = src.swizzle[position];
    const std::optional<u32> bits = channel >= kNumChannels           ? std::nullopt
                                    : literal && literal->IsLiteral() ? literal->Literal().components[channel].value
                                    : IsSpillSlot(src.def)            ? src.def->SymbolDef().number
                                                                      : ValueOf(src)[channel];
    if (!bits) throw std::runtime_error("a channel without a value is read by " + PrintInst(inst));
    return inst->ApplySrcModifiers(k, position, *bits, width);
  }

  // A spill slot addresses the vector of scratch memory at its index.
  static bool IsSpillSlot(const SCInst* def) { return def && def->Is(IrOp::SpillSlot); }

  static u32 Load(const std::map<i32, std::vector<u32>>& buffers, i32 number, u64 dword) {
    const auto buffer = buffers.find(number);
    return buffer != buffers.end() && dword < buffer->second.size() ? buffer->second[dword] : 0;
  }

  // The first dword that a buffer access reaches: a byte offset in x, or an element in x and a byte offset in y.
  u64 FirstDword(const SCInst* access, u32 k, ResourceKind kind, u32 strideDwords) {
    const u64 x = Read(access, k, kX);
    if (kind == ResourceKind::Raw) return x / sizeof(u32);
    if (kind != ResourceKind::Structured) Refuse(access, "only raw and structured buffers are modelled");
    return x * strideDwords + Read(access, k, kY) / sizeof(u32);
  }

  i32 ResourceOf(const SCInst* access) {
    const i32 first = access->GetResourceNumber();
    const i32 index = access->Has(OpTrait::IndexedResource) ? access->GetResourceSrcIndex() : -1;
    return index >= 0 ? first + i32(Read(access, u32(index), kX)) : first;
  }

  u32 BufferLoad(const SCInst* load, u32 channel) {
    const bool isStructured = load->Is(IrOp::StructuredLoad, IrOp::StructuredLoadIndexed);
    const i32 resource = ResourceOf(load);
    const auto view = machine_.viewStrides.find(resource);
    const u32 stride =
        load->Buffer().stride || view == machine_.viewStrides.end() ? load->Buffer().stride : view->second;
    const u64 first = FirstDword(load, 1, isStructured ? ResourceKind::Structured : ResourceKind::Raw, stride);
    return Load(machine_.resources, resource, first + channel);
  }

  // The address's x is the element.
  u32 TypedLoad(const SCInst* load, u32 channel) {
    if (ResourceOf(load) == i32(SCTargetBase::kDispatchVectorsBuffer)) return DispatchVector(load, channel);
    if (!machine_.typedElement) Refuse(load, "the machine has no typed views");
    return machine_.typedElement(ResourceOf(load), Read(load, 1, kX))[channel];
  }

  // Element 0 is the count of groups, element 1 the size of a group; w and the elements past them are 0.
  u32 DispatchVector(const SCInst* load, u32 channel) {
    if (!machine_.dispatch) Refuse(load, "the machine has no dispatch vectors");
    const u32 element = Read(load, 1, kX);
    if (element > 1 || channel >= 3) return 0;
    return (element == 0 ? machine_.dispatch->groupCount : machine_.dispatch->groupSize)[channel];
  }

  // Source 1 is the view, or the store before the load; source 2 the address.
  u32 UavLoad(const SCInst* load, u32 channel) {
    if (load->GetResourceSrcIndex() >= 0) Refuse(load, "views chosen at run time are not modelled");
    const UavDescription view = load->GetUavDescription();
    return Load(machine_.uavs, load->Uav().resource, FirstDword(load, 2, view.kind, view.stride) + channel);
  }

  void UavStore(const SCInst* store) {
    const UavDescription view = store->GetUavDescription();
    if (store->Uav().element != UavElement::Dword && view.kind != ResourceKind::Structured)
      Refuse(store, "only dword stores are modelled");
    std::vector<u32>& buffer = machine_.uavs[store->Uav().resource];
    const u64 first = FirstDword(store, 2, view.kind, view.stride);
    for (const u32 channel : store->WrittenChannels()) {
      const bool isStored = store->Operand(1).swizzle[channel] < kNumChannels;
      if (isStored && first + channel < buffer.size()) buffer[first + channel] = Read(store, 1, channel);
    }
  }

  // A vertex's input register lies at the address in dwords that source 1 gives, a literal register four dwords for
  // each register further on.
  u32 VertexInput(const SCInst* read, u32 channel) {
    constexpr u32 kRegisterDwords = 4;
    if (!machine_.inputRing) Refuse(read, "the machine has no ring of vertex inputs");
    const u32 address = Read(read, 1, kX) + kRegisterDwords * u32(std::max(read->Buffer().resource, 0));
    return machine_.inputRing(address + channel);
  }

  // The program's immediate constants, four to an index; past their end a read gives 0.
  u32 ImmediateConstant(const SCInst* read, u32 channel) {
    const SCInst* const table = read->GetSrcDef(2);
    if (!table || !table->Is(IrOp::ConstantData)) Refuse(read, "a read of immediate constants without their table");
    const auto [values, count] = table->ConstantData();
    const u64 dword = u64{Read(read, 1, kX)} * kNumChannels + channel;
    return dword < count ? values[dword] : 0;
  }

  u32 ReadDescriptorField(const SCInst* read) {
    if (!machine_.descriptorField) Refuse(read, "the machine has no descriptors");
    return machine_.descriptorField(ResourceOf(read), read->Buffer().field);
  }

  // The texel of a texture fetch, by its x, y and slice; none outside the texture.
  using TexelPlace = std::optional<std::array<u32, 3>>;

  // A fetch whose resource an index chooses reads the one that many past its own.
  const MachineTexture* TextureOf(const SCInst* fetch) {
    if (fetch->Image().resource < 0) Refuse(fetch, "a texture chosen at run time is not modelled");
    const i32 index = fetch->GetResourceSrcIndex();
    const u32 chosen = index > 0 ? Read(fetch, u32(index), kX) : 0;
    const auto texture = machine_.textures.find(fetch->Image().resource + i32(chosen));
    return texture == machine_.textures.end() ? nullptr : &texture->second;
  }

  std::array<u32, 4> TexelOf(const SCInst* fetch, const TexelPlace& place) {
    const MachineTexture* const texture = TextureOf(fetch);
    if (!texture || !place) return {};
    const u64 index = (u64{(*place)[2]} * texture->height + (*place)[1]) * texture->width + (*place)[0];
    return index < texture->texels.size() ? texture->texels[index] : std::array<u32, 4>{};
  }

  static bool IsCube(const SCInst* fetch) {
    const ResourceDimension dimension = fetch->GetResourceDimension();
    return dimension == ResourceDimension::Cube || dimension == ResourceDimension::CubeArray;
  }
  // A cube's faces are its slices, eight to each cube of an array.
  static bool HasSlices(const SCInst* fetch) {
    return fetch->GetResourceDimension() == ResourceDimension::Tex2DArray || IsCube(fetch);
  }

  // Offsets count half texels.
  static i32 OffsetOf(const SCInst* fetch, u32 axis) {
    const SCSamplerState* const sampler = fetch->Image().samplerState;
    return axis < 3 && sampler ? i32(i8(sampler->texelOffsets[axis])) : 0;
  }

  // An offset sample's last source of its own holds whole texels in x, y and z.
  i32 OperandOffsetOf(const SCInst* sample, u32 axis) {
    if (!sample->Is(IrOp::SampleOffset, IrOp::SampleOffsetIndexed)) return 0;
    const u32 operand = sample->Is(IrOp::SampleOffsetIndexed) ? sample->Info().numSrcs - 2 : sample->Info().numSrcs;
    return i32(Read(sample, operand, axis));
  }

  void CheckDimension(const SCInst* fetch) {
    if (fetch->GetResourceDimension() != ResourceDimension::Tex2D && !HasSlices(fetch))
      Refuse(fetch, "only 2D textures and cubes are modelled");
  }

  // The width, height and slices (a volume's depth) of the texture at the level in x, and its count of levels: a
  // texture has one, and at any other level no size.
  std::array<u32, 4> TextureSize(const SCInst* query) {
    constexpr u32 kLevels = 1;
    if (IsCube(query)) Refuse(query, "the size of a cube is not modelled");
    const MachineTexture* const texture = TextureOf(query);
    if (!texture) return {};
    if (Read(query, 1, kX) >= kLevels) return {0, 0, 0, kLevels};
    return {texture->width, texture->height, texture->slices, kLevels};
  }

  // Integer texels in x and y, the slice in z, the level in w.
  TexelPlace LoadedTexel(const SCInst* load) {
    CheckDimension(load);
    const MachineTexture* const texture = TextureOf(load);
    if (!texture) return std::nullopt;
    const std::array<u32, 3> sizes{texture->width, texture->height, HasSlices(load) ? texture->slices : 1};
    std::array<u32, 3> place{};
    for (u32 axis = 0; axis < 3; ++axis) {
      const i64 at = axis < 2 || HasSlices(load) ? i64{i32(Read(load, 1, axis))} + OffsetOf(load, axis) / 2 : 0;
      if (at < 0 || at >= i64{sizes[axis]}) return std::nullopt;
      place[axis] = u32(at);
    }
    if (Read(load, 1, kW) != 0) return std::nullopt;
    return place;
  }

  // The nearest texel of level 0, whatever the level, bias or gradients; normalised coordinates unless the fetch
  // says otherwise, and a slice rounded to the nearest. On a cube's face the place runs from 1 to 2, and the slice is
  // the face.
  TexelPlace SampledTexel(const SCInst* sample) {
    CheckDimension(sample);
    const MachineTexture* const texture = TextureOf(sample);
    if (!texture) return std::nullopt;
    const bool unnormalized = sample->Image().unnormalized == 1;
    const std::array<u32, 3> sizes{texture->width, texture->height, texture->slices};
    std::array<u32, 3> place{};
    for (u32 axis = 0; axis < 3; ++axis) {
      if (axis == kZ && !HasSlices(sample)) break;
      const float coordinate = FloatFromBits(Read(sample, 1, axis));
      float at = 0;
      if (axis == kZ) {
        at = std::nearbyint(coordinate);
      } else {
        const float place = IsCube(sample) ? coordinate - 1 : coordinate;
        at = std::floor((unnormalized ? place : place * float(sizes[axis])) + float(OffsetOf(sample, axis)) / 2 +
                        float(OperandOffsetOf(sample, axis)));
      }
      place[axis] = std::isnan(at) ? 0 : u32(std::clamp(at, 0.0f, float(sizes[axis] - 1)));
    }
    return place;
  }

  // A load gives channel c the element's channel that its result swizzle names there, or a zero that it names.
  std::optional<u32> LoadedChannel(const SCInst* load, u32 channel) {
    const u32 selector = load->GetResultSwizzle()[channel];
    if (selector == Swizzle::kZero) return std::nullopt;
    if (selector >= kNumChannels) Refuse(load, "a result swizzle of ones is not modelled");
    return selector;
  }

  // Whatever an instruction computes it scales and then clamps before it writes, the float of a double as any float; a
  // double result is shaped whole, before its halves part.
  u32 Compute(const SCInst* inst, u32 channel) {
    const u32 bits = ComputeRaw(inst, channel);
    return WritesDouble(inst) ? bits : WithResultModifiers(inst, bits);
  }
  static bool WritesDouble(const SCInst* inst) {
    return inst->Is(IrOp::FToD, IrOp::IToD, IrOp::UToD, IrOp::DMov, IrOp::DAdd, IrOp::DMul, IrOp::DDiv, IrOp::DMax,
                    IrOp::DMin);
  }

  // A buffer that a descriptor fetch chose lies as far past the read's own as the fetch's index says.
  u32 ReadBuffer(const SCInst* load) {
    const SCInst* const selector = load->GetSrcDef(1);
    const bool chosen = selector && selector->Is(IrOp::FetchDescriptor);
    return load->Memory().buffer + (chosen ? Read(selector, 1, kX) : 0);
  }

  u32 ComputeRaw(const SCInst* inst, u32 channel) {
    if (inst->HasResultSwizzle()) {
      const std::optional<u32> loaded = LoadedChannel(inst, channel);
      if (!loaded) return 0;
      channel = *loaded;
    }
    switch (inst->Opcode()) {
      case IrOp::RegisterInput: return machine_.registerInput(inst->RegisterInput().number, channel);
      case IrOp::PixelInput: return machine_.registerInput(inst->Io().index, channel);
      case IrOp::LoopIndexedRead: return LoopIndexedInput(inst, channel);
      case IrOp::SystemInput: return machine_.systemInput(*inst, channel);
      case IrOp::LoadConstant: return machine_.constant(ReadBuffer(inst), Read(inst, 2, kX) * kNumChannels + channel);
      // An index load takes an integer index as it is.
      case IrOp::Op189:
      case IrOp::Op190: return Read(inst, 1, channel);
      case IrOp::SecondaryResult:
        if (inst->DstType() == RegType::InputIndexed) return RegisterIndexedInput(inst, channel);
        // The address register takes an integer index as it is, for the index register loaded from it.
        if (inst->DstType() == RegType::Ar) return Read(inst, 1, channel);
        if (inst->GetSrcDef(1) && inst->GetSrcDef(1)->DstType() == RegType::OutputLoopIndexed)
          return LoopIndexedOutput(inst, channel);
        if (inst->DstType() != RegType::Kc) break;
        return machine_.constant(inst->ConstantCache().buffer, inst->ConstantCache().index * kNumChannels + channel);
      case IrOp::LoadArray: {
        const u32 at = Read(inst, 2, kX);
        if (!inst->Memory().dwordUnits) return Held(PlaceOf(inst, MemoryOf(inst), at), channel);
        const u32 dword = at + channel;
        return Held(PlaceOf(inst, RegType::Global, dword / kNumChannels), dword % kNumChannels);
      }
      case IrOp::LoadVertexInput: return VertexInput(inst, channel);
      case IrOp::LoadIndexedConstant: return ImmediateConstant(inst, channel);
      case IrOp::BufferInfo:
      case IrOp::BufferInfoIndexed: return ReadDescriptorField(inst);
      case IrOp::LdsRead: return Held(PlaceOf(inst, RegType::Lds, Read(inst, 1, kX)), kX);
      case IrOp::RawLoad:
      case IrOp::RawLoadIndexed:
      case IrOp::StructuredLoad:
      case IrOp::StructuredLoadIndexed: return BufferLoad(inst, channel);
      case IrOp::BufferLoad:
      case IrOp::BufferLoadIndexed: return TypedLoad(inst, channel);
      case IrOp::UavLoad: return UavLoad(inst, channel);
      case IrOp::ImageLoad: return TexelOf(inst, LoadedTexel(inst))[channel];
      case IrOp::ResInfo: return TextureSize(inst)[channel];
      case IrOp::Sample:
      case IrOp::SampleOffset:
      case IrOp::SampleOffsetIndexed:
      case IrOp::SampleL:
      case IrOp::SampleLz:
      case IrOp::SampleIndexed:
      case IrOp::SampleLIndexed:
      case IrOp::SampleLzIndexed: return TexelOf(inst, SampledTexel(inst))[channel];
      // Every lane of a quad runs the thread's machine, so a difference across it is that of a value with itself.
      case IrOp::DerivX:
      case IrOp::DerivY: return Result(FloatFromBits(Read(inst, 1, channel)) - FloatFromBits(Read(inst, 1, channel)));
      case IrOp::Cube: return CubeChannel(inst, channel);
      case IrOp::Dot3: return Dot(inst, 3);
      case IrOp::Dot4: return Dot(inst, 4);
      case IrOp::Dot2Add: return Result(Flushed(Dot(inst, 2)) + Flushed(Read(inst, 3, ScalarSrcPosition(3))));
      case IrOp::Dot3Legacy: return Dot(inst, 3, kLegacyProducts);
      case IrOp::Dot4Legacy: return Dot(inst, 4, kLegacyProducts);
      case IrOp::Dot2AddLegacy:
        return Result(Flushed(Dot(inst, 2, kLegacyProducts)) + Flushed(Read(inst, 3, ScalarSrcPosition(3))));
      case IrOp::Op159: return Result(Flushed(Dot(inst, 3, kLegacyProducts)) + Flushed(Read(inst, 3, kW)));
      case IrOp::ReadClock:
      case IrOp::ReadRealTime: return ClockHalf(inst, channel);
      case IrOp::FToD:
      case IrOp::IToD:
      case IrOp::UToD: return DoubleHalf(inst, channel);
      case IrOp::DMov:
      case IrOp::DAdd:
      case IrOp::DMul:
      case IrOp::DMax:
      case IrOp::DMin:
      case IrOp::DDiv:
      case IrOp::DToF:
      case IrOp::DToI:
      case IrOp::DToU: return DoubleResultHalf(inst, channel);
      case IrOp::DEq:
      case IrOp::DNe:
      case IrOp::DCompare366:
      case IrOp::DGt:
      case IrOp::DGe: return DoubleCompare(inst);
      case IrOp::DotPairs: return DotOfPairs(inst, false);
      case IrOp::DotPairsLegacy: return DotOfPairs(inst, kLegacyProducts);
      default: break;
    }
    if (inst->Has(OpTrait::MemAccess)) Refuse(inst, "this memory access is not modelled");
    std::array<u32, 3> srcs{};
    for (const u32 k : inst->FixedSrcs()) {
      srcs[k - 1] = Read(inst, k, inst->HasScalarLayout() ? ScalarSrcPosition(k) : channel);
    }
    return Apply(inst, srcs);
  }

  static u32 WithResultModifiers(const SCInst* inst, u32 bits) {
    return inst->HasExtraState() ? ApplyResultModifiers(inst, bits) : bits;
  }

  // A double lies in a pair of channels, x and y or z and w: the low half in the first. A conversion into one reads
  // its value at x.
  u32 DoubleHalf(const SCInst* conversion, u32 channel) {
    const u32 value = Read(conversion, 1, kX);
    const double wide = conversion->Is(IrOp::IToD)   ? double(i32(value))
                        : conversion->Is(IrOp::UToD) ? double(value)
                                                     : double(Flushed(value));
    const u64 bits = WithWideResultModifiers(conversion, std::bit_cast<u64>(wide));
    return channel % 2 == 0 ? u32(bits) : u32(bits >> 32);
  }

  // A double result is scaled and clamped as a float one is, before its halves part.
  static u64 WithWideResultModifiers(const SCInst* inst, u64 bits) {
    if (!inst->HasExtraState()) return bits;
    double value = std::ldexp(std::bit_cast<double>(bits), inst->outputScale);
    if (inst->Has(InstFlag::Clamp)) value = value > 0 ? std::min(value, 1.0) : 0.0;
    return std::bit_cast<u64>(value);
  }

  // The double of source k: its low half read at x, its high half at y.
  u64 DoubleOf(const SCInst* inst, u32 k) {
    return u64{Read(inst, k, kY, sizeof(double))} << 32 | Read(inst, k, kX, sizeof(double));
  }
  // The arithmetic reads a denormal double as zero and writes one as zero, as its floats do.
  u32 DoubleResultHalf(const SCInst* inst, u32 channel) {
    constexpr bool kKeepDenormals = false;
    const u64 b = inst->GetNumFixedSrcs() < 2 ? 0 : DoubleOf(inst, 2);
    const std::optional<u64> bits = inst->Is(IrOp::DDiv)
                                        ? Quotient(DoubleOf(inst, 1), b)
                                        : EvaluateDouble(inst->Opcode(), DoubleOf(inst, 1), b, kKeepDenormals);
    if (!bits) Refuse(inst, "the interpreter does not know this double operation");
    // The float or the integer of a double is one 32-bit value, in every channel written.
    if (inst->Is(IrOp::DToF, IrOp::DToI, IrOp::DToU)) return u32(*bits);
    const u64 wide = WithWideResultModifiers(inst, *bits);
    return channel % 2 == 0 ? u32(wide) : u32(wide >> 32);
  }
  // The compiler folds no quotient of doubles, which its evaluation leaves out; the run divides as IEEE does, with the
  // denormals flushed.
  static u64 Quotient(u64 a, u64 b) {
    const auto flushed = [](double value) { return std::fpclassify(value) == FP_SUBNORMAL ? 0.0 : value; };
    return std::bit_cast<u64>(flushed(flushed(std::bit_cast<double>(a)) / flushed(std::bit_cast<double>(b))));
  }
  // A compare of doubles gives a mask in every channel written; it reads a denormal as zero, as the arithmetic does.
  // The earlier generations' not-equal has an opcode of its own.
  u32 DoubleCompare(const SCInst* inst) {
    const auto flushed = [](u64 bits) {
      const double value = std::bit_cast<double>(bits);
      return std::fpclassify(value) == FP_SUBNORMAL ? 0.0 : value;
    };
    const double a = flushed(DoubleOf(inst, 1)), b = flushed(DoubleOf(inst, 2));
    const bool outcome = inst->Is(IrOp::DEq)                      ? a == b
                         : inst->Is(IrOp::DNe, IrOp::DCompare366) ? a != b
                         : inst->Is(IrOp::DGt)                    ? a > b
                                                                  : a >= b;
    return outcome ? ~u32{0} : 0;
  }

  // The timer's x is the low half of the clock, its other channels the high half.
  u32 ClockHalf(const SCInst* read, u32 position) const {
    const u32 channel = read->Operand(1).swizzle[position];
    if (channel >= kNumChannels) Refuse(read, "a clock read of a constant channel is not modelled");
    return u32(channel == kX ? clock_ : clock_ >> 32);
  }

  // As the hardware computes it, which reads a denormal as zero.
  static float Flushed(u32 bits) { return FloatFromBits(bits & 0x7F800000 ? bits : bits & 0x80000000); }
  static u32 Result(float value) {
    return Flushed(FloatBits(value)) == 0 ? FloatBits(value) & 0x80000000 : FloatBits(value);
  }

  static float HalfToFloat(u32 bits) {
    const u32 exponent = bits >> 10 & 0x1F, mantissa = bits & 0x3FF;
    const float magnitude = exponent == 0    ? std::ldexp(float(mantissa), -24)
                            : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                             : std::ldexp(float(mantissa | 0x400), i32(exponent) - 25);
    return bits & 0x8000 ? -magnitude : magnitude;
  }

  static u32 FloatToHalfTowardZero(float value) {
    const u32 sign = std::signbit(value) ? 0x8000 : 0;
    if (std::isnan(value)) return 0x7E00;
    if (std::isinf(value)) return sign | 0x7C00;
    const float magnitude = std::min(std::abs(value), 65504.0f);
    if (magnitude < 0x1p-14f) return sign | u32(std::ldexp(magnitude, 24));
    i32 exponent = 0;
    std::frexp(magnitude, &exponent);
    const u32 mantissa = u32(std::ldexp(magnitude, 1 - exponent) * 1024 - 1024);
    return sign | u32(exponent - 1 + 15) << 10 | mantissa;
  }

  // What the constant folder leaves to run time.
  static std::optional<u32> AtRunTime(IrOp op, u32 a, u32 b, u32 c) {
    const float x = Flushed(a), y = Flushed(b);
    switch (op) {
      case IrOp::ScopeCopy:
      case IrOp::Op176: return a;  // a colour passes through on its way to its export
      case IrOp::FMad: return Result(Flushed(Result(x * y)) + Flushed(c));
      case IrOp::UDiv: return b == 0 ? UINT32_MAX : a / b;
      case IrOp::FDiv: return Result(x / y);
      case IrOp::UMod: return b == 0 ? UINT32_MAX : a % b;
      case IrOp::Ceil: return Result(std::ceil(x));
      case IrOp::RoundEven: return Result(std::nearbyint(x));
      case IrOp::HToF: return Result(HalfToFloat(a & 0xFFFF));
      case IrOp::FToHTowardZero: return FloatToHalfTowardZero(x);
      case IrOp::Log2: return Result(x == 0 ? -INFINITY : NAN);
      case IrOp::Rsq: return Result(x == 0 ? std::copysign(INFINITY, x) : NAN);
      case IrOp::Sqrt: return Result(x == 0 ? x : NAN);
      default: return std::nullopt;
    }
  }

  static u32 Apply(const SCInst* inst, std::array<u32, 3> srcs) {
    const IrOp op = inst->Opcode();
    const AngleUnit angles = inst->Unit().StageTarget().GetAngleUnit();
    std::optional<u32> bits = op == IrOp::FMad ? std::nullopt : Evaluate(op, srcs[0], srcs[1], srcs[2], angles);
    if (!bits) bits = AtRunTime(op, srcs[0], srcs[1], srcs[2]);
    if (!bits) Refuse(inst, "the interpreter does not know this opcode");
    return *bits;
  }

  // The first source's z, w and x are the direction's x, y and z. Its major axis is the longest, z before y before x
  // where they tie; the result is t, s, twice the major axis and the face (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z).
  u32 CubeChannel(const SCInst* cube, u32 channel) {
    const float x = Flushed(Read(cube, 1, kZ)), y = Flushed(Read(cube, 1, kW)), z = Flushed(Read(cube, 1, kX));
    std::array<float, kNumChannels> result{};
    if (std::abs(z) >= std::abs(x) && std::abs(z) >= std::abs(y)) {
      result = {-y, z < 0 ? -x : x, 2 * z, z < 0 ? 5.0f : 4.0f};
    } else if (std::abs(y) >= std::abs(x)) {
      result = {y < 0 ? -z : z, x, 2 * y, y < 0 ? 3.0f : 2.0f};
    } else {
      result = {-y, x < 0 ? z : -z, 2 * x, x < 0 ? 1.0f : 0.0f};
    }
    return Result(result[channel]);
  }

  // The products are added in the order of the channels. A legacy product of zero and anything is zero.
  static constexpr bool kLegacyProducts = true;
  u32 Dot(const SCInst* inst, u32 numTerms, bool legacy = false) {
    float sum = 0;
    for (u32 position = 0; position < numTerms; ++position) {
      const float a = Flushed(Read(inst, 1, position)), b = Flushed(Read(inst, 2, position));
      const float product = legacy && (a == 0 || b == 0) ? 0.0f : Flushed(Result(a * b));
      sum = Flushed(Result(sum + product));
    }
    return Result(sum);
  }
  // Product k multiplies sources 2k + 1 and 2k + 2, both read at position k.
  u32 DotOfPairs(const SCInst* inst, bool legacy) {
    float sum = 0;
    for (u32 position = 0; position < kNumChannels; ++position) {
      const float a = Flushed(Read(inst, 2 * position + 1, position)),
                  b = Flushed(Read(inst, 2 * position + 2, position));
      const float product = legacy && (a == 0 || b == 0) ? 0.0f : Flushed(Result(a * b));
      sum = Flushed(Result(sum + product));
    }
    return Result(sum);
  }

  // A place in memory: each array of the unit is a memory of its own, numbered as its symbol is; every other kind of
  // memory is one.
  struct MemoryPlace {
    RegType type = RegType::Array;
    i32 array = 0;
    u32 element = 0;

    auto operator<=>(const MemoryPlace&) const = default;
  };

  // The array that a read names in its memory operand, and a write as its destination.
  static i32 ArrayOf(const SCInst* access) {
    if (access->Is(IrOp::StoreArray)) return access->Dst().regNum;
    const SCInst* const memory = access->GetSrcDef(1);
    return memory ? memory->Dst().regNum : access->Operand(1).regNum;
  }

  static MemoryPlace PlaceOf(const SCInst* access, RegType memory, u32 element) {
    return {memory, memory == RegType::Array ? ArrayOf(access) : 0, element};
  }

  // The element that a write fills.
  Value& Element(const SCInst* access, RegType memory, u32 k) {
    return memory_[PlaceOf(access, memory, Read(access, k, kX))];
  }

  // What a channel of memory holds, 0 where nothing was written. A read leaves the memory as it was: what a program
  // leaves in memory is what it wrote.
  u32 Held(const MemoryPlace& place, u32 channel) const {
    const auto found = memory_.find(place);
    return found == memory_.end() ? 0 : found->second[channel].value_or(0);
  }

  std::map<u32, MemoryElement> MemoryOfType(RegType type) const {
    std::map<u32, MemoryElement> elements;
    for (const auto& [place, value] : memory_) {
      if (place.type == type) elements[place.element] = value;
    }
    return elements;
  }

  // A write lands at its output, four dwords each, and a combined one at the outputs after it too; a literal address
  // counts further outputs, an address in a register further dwords.
  void RingWrite(const SCInst* write) {
    constexpr u32 kOutputDwords = 4;
    u32 first = kOutputDwords * write->Io().index;
    const SCInst* const address =
        write->GetNumSrcsBeforeExtra() - write->Io().burst >= 2 ? write->GetSrcDef(2) : nullptr;
    if (address && (address->IsLiteral() || address->IsFlaggedTypeDst())) {
      first += (address->IsLiteral() ? kOutputDwords : 1) * Read(write, 2, kX);
    }
    for (u32 k = 0; k <= write->Io().burst; ++k) {
      Value& element = memory_[{RegType::Memory, 0, first + kOutputDwords * k}];
      const u32 source = CombinedWriteSource(*write, k);
      for (const u32 channel : write->WrittenChannels()) element[channel] = Read(write, source, channel);
    }
  }

  // Global memory, or else an array.
  static RegType MemoryOf(const SCInst* access) {
    const RegType memory = access->Is(IrOp::StoreArray) ? access->DstType() : access->GetSrcType(1);
    return memory == RegType::Global ? RegType::Global : RegType::Array;
  }

  // Global memory addressed by dword keeps its dwords in four-dword elements too, by the dword over four.
  std::optional<u32>& DwordAt(const SCInst* access, u32 dword) {
    return memory_[PlaceOf(access, RegType::Global, dword / kNumChannels)][dword % kNumChannels];
  }

  // A combined store writes each of its values, one source each, four addresses apart. An address counts elements of
  // four dwords, each channel a dword of it, or else single dwords, each channel the dword that many on.
  void Store(const SCInst* store) {
    constexpr u32 kBurstUnits = 4;
    const u32 first = Read(store, 2, kX);
    for (u32 k = 0; k <= store->Memory().burst; ++k) {
      const u32 at = first + kBurstUnits * k;
      const u32 source = CombinedWriteSource(*store, k);
      for (const u32 channel : store->WrittenChannels()) {
        const u32 value = Read(store, source, channel);
        if (store->Memory().dwordUnits) {
          DwordAt(store, at + channel) = value;
        } else {
          memory_[PlaceOf(store, MemoryOf(store), at)][channel] = value;
        }
      }
    }
  }

  // Declared registers go to the elements of their own numbers, from the index on, each with the channels that it
  // declares; an element of the range that no declaration stores is left as it was.
  void StoreGroup(const SCInst* store) {
    const u32 first = Read(store, 1, kX);
    for (u32 k = 0; k + 1 < store->GetNumSrcsBeforeExtra(); ++k) {
      const SCInst* const declaration = store->GetSrcDef(2 + k);
      const u32 number = u32(declaration->Dst().regNum);
      if (number < first || number >= first + store->Memory().groupRegisters)
        Refuse(store, "a declaration outside its group");
      Value& element = memory_[PlaceOf(store, RegType::Array, number)];
      for (const u32 channel : declaration->WrittenChannels())
        element[channel] = ValueOf(store->Operand(2 + k))[channel];
    }
  }

  // The members of a group all read before any of them writes, and read one time: the clock moves on after a group.
  void RunInst(const SCInst* inst) {
    RunMember(inst);
    if (inst->Has(InstFlag::JoinNext)) return;
    ++clock_;
    for (const auto& [member, value] : pendingWrites_) {
      // A write leaves the channels of the register that it does not write as they were. Out of SSA form a partial
      // write takes its previous value along where that lies in another register; once channels are allocated, the
      // two share the register or the kept channels are lost.
      Value& reg = Register(member);
      const bool takesPreviousValue = member->HasExtraSrc() && !channelsAllocated_ && !SharesPreviousRegister(*member);
      for (const u32 channel : takesPreviousValue ? kAllChannels : member->WrittenChannels())
        reg[channel] = value[channel];
    }
    pendingWrites_.clear();
  }

  static bool SharesPreviousRegister(const SCInst& write) {
    const SCInst* const previous = write.GetExtraSrcDef();
    return previous && previous->DstType() == write.DstType() && previous->Dst().regNum == write.Dst().regNum;
  }

  void RunMember(const SCInst* inst) {
    // An export leaves the program; its destination, an output register, holds no value of it.
    if (inst->Is(IrOp::Export)) {
      // The geometry stage's closing export names the ring, which its writes have filled: it adds no output.
      if (inst->GetSrcType(1) == RegType::Memory) return;
      // A combined export writes each of its values, one source each, to consecutive outputs.
      for (u32 k = 0; k <= inst->Io().burst; ++k) {
        const u32 source = CombinedWriteSource(*inst, k);
        for (const u32 channel : inst->WrittenChannels()) outputs_.push_back(Read(inst, source, channel));
      }
      return;
    }
    if (inst->Is(IrOp::RingWrite)) return RingWrite(inst);
    if (inst->Has(OpTrait::Kill) && inst->DstType() == RegType::Kill) {
      for (const u32 channel : inst->WrittenChannels())
        killed_ = killed_ || inst->EvaluateCompare(Read(inst, 1, channel), Read(inst, 2, channel));
      return;
    }
    if (inst->Is(IrOp::StoreArray) && inst->Memory().groupRegisters != 0) {
      StoreGroup(inst);
    } else if (inst->Is(IrOp::StoreArray)) {
      Store(inst);
    }
    if (inst->Is(IrOp::LdsWrite)) Element(inst, RegType::Lds, 1)[kX] = Read(inst, 2, kX);
    if (inst->Is(IrOp::UavStore)) UavStore(inst);
    if (inst->Has(OpTrait::UavWrite) && !inst->Is(IrOp::UavStore)) Refuse(inst, "this write is not modelled");
    // A read of shared memory that answers through the queue holds its value there until a later group takes it.
    const bool definesValue = InfoOf(inst->DstType()).Has(RegTypeFlag::Value) || inst->Is(IrOp::SystemInput) ||
                              (inst->Is(IrOp::SecondaryResult) &&
                               (inst->DstType() == RegType::Kc || inst->DstType() == RegType::InputIndexed ||
                                inst->DstType() == RegType::Ar)) ||
                              (inst->Is(IrOp::Op189, IrOp::Op190) && inst->DstType() == RegType::A) ||
                              inst->DstType() == RegType::LdsQueue || inst->Is(IrOp::LoopIndexedRead) ||
                              inst->DstType() == RegType::OutputLoopIndexed;
    if (!definesValue || inst->Is(IrOp::Undefined)) return;
    Value value = inst->HasExtraSrc() ? ValueOf(inst->Operand(inst->numSrcs)) : Value();
    for (const u32 channel : inst->WrittenChannels()) value[channel] = Compute(inst, channel);
    // A constant-cache read names a constant, which the group that reads it sees at once; only registers wait.
    const bool isRegister = !inst->Is(IrOp::SecondaryResult);
    if (inRegisters_ && isRegister) {
      pendingWrites_.push_back({inst, value});
      return;
    }
    if (inRegisters_) {
      Register(inst) = value;
      return;
    }
    values_[inst->Unit().IsSsaForm() ? static_cast<const void*>(inst) : inst->GetDstSymbol()] = value;
  }

  static constexpr u64 kMaxSteps = 1 << 22;

  Machine machine_;
  std::map<const void*, Value> values_;
  std::map<std::pair<RegType, i32>, Value> registers_;
  std::vector<std::pair<const SCInst*, Value>> pendingWrites_;
  bool inRegisters_ = false;
  bool channelsAllocated_ = false;
  bool killed_ = false;
  // The counter of each counted loop on its current trip.
  std::map<const SCBlock*, i32> counters_;
  std::map<MemoryPlace, Value> memory_;
  std::vector<u32> outputs_;
  u64 steps_ = 0;
  // The groups that the thread has run: a time that only moves forward.
  u64 clock_ = 0;
};

}  // namespace qor::sc
