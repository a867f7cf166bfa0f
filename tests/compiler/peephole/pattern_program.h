// Machine IR made from the match templates of a rewrite pattern, and run before and after the pattern on the software
// GPU: whatever the matcher does to it must leave the results as they were.
#pragma once

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/ir/use_map.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/registry.h"
#include "compiler/peephole/rule.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {

// Which of the forms that a pattern accepts the program takes.
struct PatternVariant {
  u32 alternative = 0;            // Of every template with alternatives.
  u32 permutation = 0;            // Bit k: the k-th commutative template reads its sources 0 and 1 exchanged.
  bool scalarTwins = false;       // Templates that accept their scalar twin get it.
  bool extraUses = false;         // Every inner result is stored as well, so the instructions that make it must stay.
  bool partialExec = false;       // The match runs in a per-lane branch, which only some lanes take.
  bool anyFloatMode = false;      // Templates that let the float mode differ get one that asks nothing of denormals.
  bool keepsDenormals = false;    // The same templates get one that keeps denormals.
  bool flushesDenormals = false;  // The same templates get one that flushes denormals.
  DenormMode denormMode = DenormMode::Unset;       // The same templates get this mode, unless Unset.
  SCCompareCond condition = SCCompareCond::False;  // Of compares that let it differ, unless False.
  bool storeBetween = false;                       // A store to the same address follows the first matched buffer load.
  bool halfAligned = false;  // The offsets of buffer accesses are multiples of 2, not of 4, and so are the indices of
                             // typed ones.
};

// What a value that no template defines feeds into a memory access. It decides how the program makes the value, so
// that every access stays inside the memory that the program has and every draw reads data that the lanes vary.
enum class InputRole {
  Plain,
  LdsAddress,
  ByteOffset,      // Of a buffer access with offen.
  Index,           // Of one with idxen.
  IndexAndOffset,  // Both, in two dwords.
  Offset64,        // Of one with addr64: added to the descriptor's base.
  Pointer,         // A whole address, into the data buffer.
  ScalarOffset,
  Descriptor,
  Token,  // The memory's order so far.
  ImageDescriptor,
  SamplerDescriptor,
  M0,    // The limit of LDS addresses.
  Zero,  // The further source of buffer accesses, which the selection leaves 0.
};

// What the memory holds when a draw runs, and what the program left in it and in its outputs.
struct PatternRun {
  std::vector<u32> outputs;  // Output-major, a dword a lane.
  std::vector<u32> data;     // The data buffer.
  std::vector<u32> lds;
  bool stopped = false;  // The GPU refused to go on, before it finished.
  std::string failure;   // Why the back end refused the program.
};

// A field of a match template that the draws vary, as the pattern lets it differ: the key is beyond every operand id.
struct DrawnField {
  u32 key;
  std::span<const u64> pool;
};

// An input that a narrow condition needs made by a particular instruction, from a plain input or the lane's index and,
// for a producer of two sources, an immediate; a compare takes its condition. A scalar input gets the producer's scalar
// twin.
struct PatternWitness {
  u32 number;
  std::string_view input;
  MachineOp producer;
  std::optional<u32> immediate = std::nullopt;
  bool ofLaneIndex = false;
  SCCompareCond condition = SCCompareCond::False;
};
// A bound that sums of two such inputs keep within 15 bits signed and 16 unsigned.
constexpr u32 kNarrowInput = 0x3FFF;
// Clears the sign of a float.
constexpr u32 kFloatMagnitude = 0x7FFFFFFF;
inline constexpr PatternWitness kPatternWitnesses[] = {
    {13, "a", MachineOp::VCvtF32I32},              // A whole number, which rounding leaves alone.
    {149, "a", MachineOp::VAndB32, kNarrowInput},  // Zero-extended adds that cannot wrap.
    {150, "a", MachineOp::SAndB32, kNarrowInput},
    {152, "a", MachineOp::VAndB32, kNarrowInput},  // Sums that fit the narrow multiplies.
    {153, "a", MachineOp::VAndB32, kNarrowInput},
    {171, "a", MachineOp::VAndB32, kNarrowInput},  // A sum that stays within 31 bits once shifted.
    {225, "b", MachineOp::VReadfirstlaneB32},      // A base of LDS blocks that every lane shares.
    {227, "b", MachineOp::VReadfirstlaneB32},
    {361, "a", MachineOp::VAddF32, 0x3F800000},  // Instructions that take an output modifier and a clamp.
    {362, "a", MachineOp::VCvtF64F32},
    {428, "x", MachineOp::VAndB32, kFloatMagnitude},  // A square root that is no NaN.
    // The index that rides along with a swizzle or a read across lanes is the lane that it reads: lane ^ 1 for the
    // swizzle pattern 0x041F, lane - 1 for a shift right, lane + 1 for a shift left. The masks of the lanes that the
    // select puts 0 into are compares of the lane index.
    {595, "c", MachineOp::VXorB32, 1, true},
    {596, "c", MachineOp::VSubU32, 1, true},
    {596, "m", MachineOp::VCmpU32, 1, true, SCCompareCond::Lt},
    {597, "m", MachineOp::VCmpU32, 63, true, SCCompareCond::Lt},
    {598, "c", MachineOp::VAddU32, 1, true},
    {599, "c", MachineOp::VSubU32, 1, true},
};

// Patterns whose loads must be the same in every lane: their inputs are scalar.
struct PatternRange {
  u32 first, last;
};
inline constexpr PatternRange kUniformInputPatterns[] = {{202, 219}, {479, 489}, {491, 491}, {495, 496}, {500, 501}};
// Patterns whose shader holds flat addresses in one dword.
inline constexpr u32 kFlatAddress32Patterns[] = {219};
// Patterns whose condition, not their flag, lets them change float results: the products by a select of 0.0, where
// the compile allows it; the widened lanes of a packed multiply-add, which only cube-map instructions and merges read,
// and the widened half multiply-add, whose mixed replacement no longer rounds to a half.
inline constexpr u32 kInexactByConditionPatterns[] = {135, 136, 137, 616, 617, 631};

inline bool MayChangeFloatResults(const SCPeepholePattern& pattern) {
  return pattern.Has(PatternFlag::RelaxedFloat) || std::ranges::count(kInexactByConditionPatterns, pattern.number) != 0;
}

// Inputs that a rule needs as parts of one register: the input reads `size` bytes of the first vector input from byte
// `offset`.
struct PatternPart {
  u32 number;
  std::string_view input;
  u16 offset;
  u16 size;
};
inline constexpr PatternPart kPatternParts[] = {
    {258, "a", 0, 4}, {258, "b", 4, 4},                                      // Consecutive dwords.
    {259, "b", 0, 4}, {259, "a", 4, 4}, {260, "a", 0, 8}, {260, "b", 0, 4},  // The low dword of the moved value.
    {293, "a", 2, 2},                                                        // A zero-extended half.
    {555, "a", 0, 8}, {555, "b", 0, 4},                                      // A qword and its low dword.
    {558, "x", 0, 4}, {558, "y", 4, 4},                                      // Consecutive dwords.
    {561, "x", 0, 2}, {561, "y", 2, 2},                                      // The halves of one dword.
};

// Inputs that a rule needs as immediates.
struct PatternImmediateInput {
  u32 number;
  std::string_view input;
  u32 value;
};
constexpr u32 kTwo = 0x40000000;  // 2.0
inline constexpr PatternImmediateInput kImmediateInputs[] = {
    {633, "c", kTwo},  // An outer factor that no other product reads.
    {634, "c", kTwo},
};

// Rules whose condition asks for another product of a source of the inner product that feeds an instruction like the
// root: the program holds one, which reads a fresh input where the inner product reads its second source.
inline constexpr u32 kSharedProductPatterns[] = {633, 634, 635, 636};

// Rules that need their result read only by merges: the program stores the low dword of a merge of it.
inline constexpr u32 kMergedResults[] = {616, 617};

// Rules that need the high dword of their result unread: the program stores only its low dword.
inline constexpr u32 kLowDwordResults[] = {250, 251, 252};

// Rules whose condition asks that every reader of their result have one opcode: the program reads it through one, as
// both of its sources.
struct PatternReader {
  u32 number;
  MachineOp opcode;
};
inline constexpr PatternReader kResultReaders[] = {{393, MachineOp::VAddCoU64}, {394, MachineOp::VAddCoU64}};

// Compilers of one generation, each lent to one program at a time. A compiler builds its pattern library on first use
// and keeps it from one program to the next, as a driver's compiler does from one shader to the next: the programs of a
// test need not each build the library again.
class CompilerPool {
 public:
  explicit CompilerPool(u32 generation) : generation_(generation) {}

  u32 Generation() const { return generation_; }

  std::unique_ptr<TestCompiler> Take() {
    if (idle_.empty()) return std::make_unique<TestCompiler>(generation_);
    std::unique_ptr<TestCompiler> compiler = std::move(idle_.back());
    idle_.pop_back();
    return compiler;
  }
  void Give(std::unique_ptr<TestCompiler> compiler) { idle_.push_back(std::move(compiler)); }

 private:
  u32 generation_;
  std::vector<std::unique_ptr<TestCompiler>> idle_;
};

class PatternProgram {
 public:
  static constexpr u32 kFieldKeyBase = 1u << 30;
  static constexpr u32 kDataDwords = 4096;
  static constexpr u32 kDataStride = 16;  // The stride of the data buffer's descriptor.

  // The matcher always sees the per-lane branch as a branch, so that the match really runs with only some lanes on.
  // The back end may then flatten it, or keep it, as `flattensLaneIfs` says: the program that stays as it was keeps
  // its branch, so that both the rewrite and the flattening of what it made are checked against it.
  PatternProgram(u32 generation, u32 patternNumber, const PatternVariant& variant, const std::map<u32, u64>& immediates,
                 bool flattensLaneIfs)
      : p(generation), pattern_(FindPattern(p.compiler, patternNumber)), variant_(variant), immediates_(immediates) {
    SetUp(flattensLaneIfs);
  }
  // On a compiler of the pool, which gets it back when the program is done.
  PatternProgram(CompilerPool& pool, u32 patternNumber, const PatternVariant& variant,
                 const std::map<u32, u64>& immediates, bool flattensLaneIfs)
      : p(pool.Take(), pool.Generation()),
        pool_(&pool),
        pattern_(FindPattern(p.compiler, patternNumber)),
        variant_(variant),
        immediates_(immediates) {
    SetUp(flattensLaneIfs);
  }
  PatternProgram(const PatternProgram&) = delete;
  ~PatternProgram() {
    if (pool_) pool_->Give(p.ReleaseCompiler());
  }

  static const SCPeepholePattern& FindPattern(SCCompiler& compiler, u32 number) {
    const SCPeepholePattern* found = nullptr;
    EXPECT_EQ(compiler.Try([&] {
      for (const SCPeepholePattern* pattern : GetPatternRegistry(compiler).Patterns()) {
        if (pattern->number == number) found = pattern;
      }
    }),
              SCError::None)
        << compiler.LastFailure();
    EXPECT_NE(found, nullptr) << "no pattern " << number;
    return *found;
  }

  // The immediates of the match, by the id of their first template operand.
  static std::vector<u32> ImmediateIds(const SCPeepholePattern& pattern) {
    std::vector<u32> ids;
    for (const SCMachineInst* tmpl : pattern.sources) {
      for (const SCMachineSrcSlot& slot : tmpl->Srcs()) {
        const SCPatternOperand* const descriptor = PatternOperandOf(slot.operand);
        if (!slot.operand->IsImmediate() || descriptor->Has(PatternOperandFlag::ExactImmediate)) continue;
        const u32 id = FirstId(*descriptor);
        if (std::ranges::find(ids, id) == ids.end()) ids.push_back(id);
      }
    }
    return ids;
  }

  // The number of rewrites that the pattern made; the IR must still be sound after them.
  u32 ApplyPattern() {
    u32 applied = 0;
    const SCError error = p.compiler->Try([&] {
      SCPatternMatcherPass matcher(p.compiler);
      matcher.RestrictTo(pattern_.number);
      matcher.Run();
      applied = matcher.AppliedCount();
      ExpectCurrentUses(matcher);
    });
    EXPECT_EQ(error, SCError::None) << p.compiler->LastFailure();
    EXPECT_EQ(VerifyMachineIr(p.cfg), "") << "pattern " << pattern_.number;
    return applied;
  }

  // The fields that a match template lets differ and the draws choose: byte offsets, the offsets of two-address data
  // share accesses, the stride that a buffer access knows, which the matcher never compares, and the lanes that a read
  // across lanes reads.
  static std::vector<DrawnField> DrawnFields(const SCPeepholePattern& pattern) {
    static constexpr u64 kBufferOffsets[] = {0, 4, 16, 4092, 4095};
    static constexpr u64 kDsOffsets[] = {0, 4, 16, 1020, 65532};
    static constexpr u64 kPairOffsets[] = {0, 1, 3, 255};
    static constexpr u64 kStrides[] = {0, kDataStride};
    static constexpr u64 kCrossLaneKinds[] = {0, 1, 2, 3, 4, 5, 6};
    static constexpr u64 kCrossLaneDirections[] = {0, 1, 2, 3};
    static constexpr u64 kTruths[] = {0, 1};
    static constexpr u64 kImageDims[] = {1, 2, 3, 4, 5, 8, 9, 13};
    std::vector<DrawnField> fields;
    for (u32 t = 0; t < pattern.sources.size(); ++t) {
      const SCMachineInst* const tmpl = pattern.sources[t];
      const SCMatchWildcards& wildcards = PatternInfo(tmpl).wildcards;
      const auto add = [&](TemplateField field, std::span<const u64> pool) {
        fields.push_back({FieldKey(t, field), pool});
      };
      if (tmpl->IsBuffer()) {
        if (wildcards.Allows(MatchAttribute::Offset)) add(TemplateField::Offset, kBufferOffsets);
        add(TemplateField::Stride, kStrides);
      }
      if (tmpl->IsDs()) {
        // The single offset of a form that has two is no field of its own.
        const bool hasTwoOffsets = tmpl->Cast<SCMachineInstDs>().HasTwoOffsets();
        if (wildcards.Allows(MatchAttribute::DsOffset) && !hasTwoOffsets) add(TemplateField::Offset, kDsOffsets);
        if (wildcards.Allows(MatchAttribute::DsOffset0)) add(TemplateField::Offset0, kPairOffsets);
        if (wildcards.Allows(MatchAttribute::DsOffset1)) add(TemplateField::Offset1, kPairOffsets);
      }
      if (tmpl->IsImage() && wildcards.Allows(MatchAttribute::ImageDim)) add(TemplateField::ImageDim, kImageDims);
      if (tmpl->As<SCMachineInstValuCrossLane>()) {
        if (wildcards.Allows(MatchAttribute::CrossLaneKind)) add(TemplateField::CrossLaneKind, kCrossLaneKinds);
        if (wildcards.Allows(MatchAttribute::CrossLaneDirection)) {
          add(TemplateField::CrossLaneDirection, kCrossLaneDirections);
        }
        if (wildcards.Allows(MatchAttribute::Bounded)) add(TemplateField::Bounded, kTruths);
      }
    }
    return fields;
  }

  // The key of a field of the template that defines `name`, by the field's name: "offset", "offset0", "offset1",
  // "stride", "lanes", "direction", "bounded", "dim", and "lanemask", the flag of a compare that selection made of a
  // value.
  static std::optional<u32> FieldKeyOf(const SCPeepholePattern& pattern, std::string_view name,
                                       std::string_view field) {
    const SCPatternName* const named = pattern.FindName(name);
    if (!named || !named->definer) return std::nullopt;
    const auto found = std::ranges::find(pattern.sources, named->definer);
    if (found == pattern.sources.end()) return std::nullopt;
    constexpr std::pair<std::string_view, TemplateField> kNames[] = {
        {"offset", TemplateField::Offset},       {"offset0", TemplateField::Offset0},
        {"offset1", TemplateField::Offset1},     {"stride", TemplateField::Stride},
        {"lanes", TemplateField::CrossLaneKind}, {"direction", TemplateField::CrossLaneDirection},
        {"bounded", TemplateField::Bounded},     {"lanemask", TemplateField::MaskFromValue},
        {"dim", TemplateField::ImageDim}};
    for (const auto& [text, value] : kNames) {
      if (text == field) return FieldKey(u32(found - pattern.sources.begin()), value);
    }
    return std::nullopt;
  }

  bool UsesMemory() const { return usesMemory_; }

  // Runs the program on one wave, lane i with `lanes[i]`, and gives the outputs and the memory afterwards.
  PatternRun Run(std::span<const Inputs> lanes) {
    PatternRun run;
    if (!p.compiler.result.code && p.TryCompile() != SCError::None) {
      run.failure = p.compiler->LastFailure();
      return run;
    }
    gpu::Wave& wave = p.Start();
    const u32 outputWords = std::max(p.outputCount, 1u) * gpu::kWaveSize;
    const u64 outputs = p.BindBuffer(wave, 0, std::vector<u32>(outputWords));
    const u64 data = p.BindBuffer(wave, 4, DataWords(), kDataStride);
    for (u32 i = 0; i < 6; ++i) {
      const auto dwordOf = [&](u32 lane) { return u32(lanes[lane % lanes.size()][i / 2] >> 32 * (i % 2)); };
      wave.SetSgpr(8 + i, dwordOf(0));
      for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) wave.VgprForWrite(2 + i)[lane] = dwordOf(lane);
    }
    try {
      wave.RunToEnd();
    } catch (const gpu::Fault&) {
      run.stopped = true;
      return run;
    }
    run.outputs = p.bench.Download(outputs, p.outputCount * gpu::kWaveSize);
    run.data = p.bench.Download(data, kDataDwords);
    run.lds.assign(wave.sharedMemory.begin(), wave.sharedMemory.end());
    return run;
  }

  LoweredProgram p;

 private:
  void SetUp(bool flattensLaneIfs) {
    p.compiler->Options().Clear(Option::Peephole);
    if (!flattensLaneIfs) p.compiler->Options().Clear(Option::FlattenLaneIfs);
    if (MayChangeFloatResults(pattern_)) p.compiler->Options().Set(Option::NonIeeeMath);
    p.builder.flatAddressIs32Bit = std::ranges::count(kFlatAddress32Patterns, pattern_.number) != 0;
    Build();
  }

  // The matcher keeps its use map up to date as it rewrites, for the rules that it tries next count and follow uses
  // through it: it says what a fresh one says.
  void ExpectCurrentUses(SCPatternMatcherPass& matcher) {
    SCUseMap fresh(p.compiler->PassArena());
    fresh.Build(p.cfg);
    const auto sorted = [](std::span<const SCUse> uses) {
      std::vector<std::pair<u32, u32>> ids;
      for (const SCUse& use : uses) ids.emplace_back(use.inst->Id(), use.srcIndex);
      std::ranges::sort(ids);
      return ids;
    };
    for (const SCMachineBlock* block : p.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        for (const SCMachineOperand* dst : inst->Dsts()) {
          if (!dst) continue;
          EXPECT_EQ(sorted(matcher.Uses().UsesOf(dst)), sorted(fresh.UsesOf(dst)))
              << "pattern " << pattern_.number << ": the uses of " << inst->Info().name;
        }
      }
    }
  }

  // Also the fields of other instructions that a draw can choose.
  enum class TemplateField : u32 {
    Offset,
    Offset0,
    Offset1,
    Stride,
    CrossLaneKind,
    CrossLaneDirection,
    Bounded,
    MaskFromValue,
    ImageDim,
  };
  static constexpr u32 kFieldsPerTemplate = 9;

  static u32 FieldKey(u32 templateIndex, TemplateField field) {
    return kFieldKeyBase + kFieldsPerTemplate * templateIndex + ToUnderlying(field);
  }

  // Words that differ from each other in every byte.
  static std::vector<u32> DataWords() {
    std::vector<u32> words(kDataDwords);
    for (u32 i = 0; i < kDataDwords; ++i) words[i] = (i * 0x9E3779B9u) ^ (i << 24) ^ 0x00800080u;
    return words;
  }

  static u32 FirstId(const SCPatternOperand& descriptor) {
    return descriptor.reference ? PatternOperandOf(descriptor.reference)->id : descriptor.id;
  }

  // The alternative that the variant chose.
  MachineOp Alternative(const SCMachineInst* tmpl) const {
    const SCPatternInstInfo& info = PatternInfo(tmpl);
    return info.Alternative(*tmpl, std::min(variant_.alternative, info.NumAlternatives() - 1));
  }

  // A scalar twin only where every value that it reads from the match is scalar too.
  MachineOp OpcodeOf(const SCMachineInst* tmpl) const {
    const MachineOp opcode = Alternative(tmpl);
    const MachineOp twin = AcceptedCounterpart(*tmpl, opcode);
    const bool twinFits = variant_.scalarTwins && twin != MachineOp::ScOpUnknown;
    return twinFits && !ReadsVectorResult(tmpl) ? twin : opcode;
  }

  bool ReadsVectorResult(const SCMachineInst* tmpl) const {
    for (const SCMachineSrcSlot& slot : tmpl->Srcs()) {
      if (!PatternOperandOf(slot.operand)->Has(PatternOperandFlag::Internal)) continue;
      const auto made = results_.find(slot.operand);
      if (made != results_.end() && made->second.Operand().IsVgpr()) return true;
    }
    return false;
  }

  static OperandKind ResultKind(const SCMachineInst* inst, const SCMachineInst* tmpl, u32 index) {
    if (inst->IsSalu() || inst->IsScalar()) return index == 0 ? OperandKind::VirtualSgpr : OperandKind::Scc;
    // A lane read writes the scalar file.
    if (inst->Is(MachineOp::VReadfirstlaneB32, MachineOp::VReadlaneB32)) return OperandKind::VirtualSgpr;
    // A merge writes either register file: the one that its template asks for.
    if (inst->Is(MachineOp::Merge) && tmpl->GetDst(index)->kind == OperandKind::VirtualSgpr)
      return OperandKind::VirtualSgpr;
    // The second result of lane_active is a vector pair.
    if (inst->Is(LaneActive)) return index == 0 ? OperandKind::LaneMask : OperandKind::VirtualVgpr;
    const bool isMask = index == 0 && inst->Info().dstType == DataType::Mask;
    if (inst->IsCompare() || isMask || (index > 0 && inst->GetDstSize(index) == 8)) return OperandKind::LaneMask;
    return OperandKind::VirtualVgpr;
  }

  // A value that no template defines comes in as an input of the kind and width that its first reader needs; one that
  // a memory access reads is shaped by its role.
  MachineSrc Input(const SCMachineOperand* tmplOperand, const SCMachineInst* reader, u32 index) {
    const u32 id = FirstId(*PatternOperandOf(tmplOperand));
    if (const auto found = inputs_.find(id); found != inputs_.end()) return found->second;
    if (const PatternImmediateInput* immediate = ImmediateInputOf(tmplOperand)) {
      return inputs_[id] = MachineSrc(immediate->value);
    }
    // The access itself knows best, for its opcode is the alternative that the variant chose.
    const InputRole role = IsMemoryTemplate(reader) ? MemoryRole(*reader, index) : RoleOf(tmplOperand);
    if (const std::optional<MachineSrc> fixed = FixedValue(role, reader)) return inputs_[id] = *fixed;
    const bool wide = reader->GetSrcSize(index) == 8 || role == InputRole::IndexAndOffset ||
                      role == InputRole::Offset64 || role == InputRole::Pointer ||
                      // A value read in named parts comes in whole.
                      PatternOperandOf(tmplOperand)->requiredOffset != SCPatternOperand::kAny;
    MachineSrc input;
    if (tmplOperand->kind == OperandKind::LaneMask || reader->IsSrcLaneMask(index)) {
      input = p.scalars[nextScalar_++ % 3];
    } else if (reader->IsSalu() || reader->IsScalarMemory() || role == InputRole::ScalarOffset || HasUniformInputs() ||
               tmplOperand->kind == OperandKind::VirtualSgpr ||
               (variant_.scalarTwins && tmplOperand->kind != OperandKind::VirtualVgpr)) {
      input = p.scalars[nextScalar_++ % 3];
      if (!wide) input = Lo(input);
    } else if (reader->GetSrcSize(index) > 8) {
      // The data of a wide store: two inputs, or one and a half.
      const MachineSrc low = p.vectors[nextVector_++ % 3], high = p.vectors[nextVector_++ % 3];
      input = builder_->Emit(Merge, low, reader->GetSrcSize(index) == 12 ? Lo(high) : high);
    } else {
      input = p.vectors[nextVector_++ % 3];
      if (!wide) input = Lo(input);
    }
    // The parts lie in the first input of the file that the reader takes, where a scalar twin reads them too.
    if (const PatternPart* part = PartOf(tmplOperand)) {
      input = Part(input.Operand().IsSgpr() ? p.scalars[0] : p.vectors[0], part->offset, part->size);
    }
    if (const PatternWitness* witness = WitnessOf(tmplOperand)) input = Produce(*witness, input);
    return inputs_[id] = Shape(role, input, reader);
  }

  bool HasUniformInputs() const {
    return std::ranges::any_of(kUniformInputPatterns, [&](const PatternRange& range) {
      return pattern_.number >= range.first && pattern_.number <= range.last;
    });
  }

  const PatternPart* PartOf(const SCMachineOperand* tmplOperand) const {
    for (const PatternPart& part : kPatternParts) {
      const SCPatternName* const name = part.number == pattern_.number ? pattern_.FindName(part.input) : nullptr;
      if (name && name->operand == tmplOperand) return &part;
    }
    return nullptr;
  }

  const PatternImmediateInput* ImmediateInputOf(const SCMachineOperand* tmplOperand) const {
    for (const PatternImmediateInput& input : kImmediateInputs) {
      const SCPatternName* const name = input.number == pattern_.number ? pattern_.FindName(input.input) : nullptr;
      if (name && name->operand == tmplOperand) return &input;
    }
    return nullptr;
  }

  // Another product of the inner product's first source, read as the root reads the inner product.
  void BuildSharedProduct(MachineBuilder& b, const SCMachineInst* inner) {
    SCMachineInst* const other = b.Emit(inner->Opcode(), Src(inner, 0), Lo(p.vectors[nextVector_++ % 3]));
    const auto read = [&](u32 i) { return root_->GetSrcDef(i) == inner ? MachineSrc(other) : Src(root_, i); };
    SCMachineInst* const copy = root_->GetNumSrcSlots() == 2 ? b.Emit(root_->Opcode(), read(0), read(1))
                                                             : b.Emit(root_->Opcode(), read(0), read(1), read(2));
    p.Output(copy->GetDst());
  }

  const PatternWitness* WitnessOf(const SCMachineOperand* tmplOperand) const {
    for (const PatternWitness& witness : kPatternWitnesses) {
      const SCPatternName* const name = witness.number == pattern_.number ? pattern_.FindName(witness.input) : nullptr;
      if (name && name->operand == tmplOperand) return &witness;
    }
    return nullptr;
  }

  MachineSrc Produce(const PatternWitness& witness, MachineSrc input) {
    if (witness.ofLaneIndex) input = builder_->Emit(LaneId);
    if (witness.condition != SCCompareCond::False) {
      return builder_->Compare(witness.producer, witness.condition, input, *witness.immediate)->GetDst();
    }
    const MachineOp twin = InfoOf(witness.producer).counterpart;
    const bool scalar = input.Operand().IsSgpr() && twin != MachineOp::ScOpUnknown;
    const MachineOp producer = scalar ? twin : witness.producer;
    if (!witness.immediate) return builder_->Emit(producer, input)->GetDst();
    return builder_->Emit(producer, input, *witness.immediate)->GetDst();
  }

  // --- Memory ---

  // A swizzle moves values between lanes and touches no memory.
  static bool IsMemoryTemplate(const SCMachineInst* tmpl) {
    return (tmpl->IsMemory() || tmpl->IsDs()) && !tmpl->Is(DsSwizzleB32);
  }

  // The role of source i of a memory access, by its class and its addressing.
  static InputRole MemoryRole(const SCMachineInst& access, u32 i) {
    if (const auto* ds = access.As<SCMachineInstDs>()) {
      const u32 data = ds->CountDataSrcs();
      return i == 0          ? InputRole::LdsAddress
             : i == data + 1 ? InputRole::Token
             : i == data + 2 ? InputRole::M0
                             : InputRole::Plain;
    }
    if (const auto* buffer = access.As<SCMachineInstBuffer>()) {
      const bool isLoad = access.IsLoad();
      const u32 descriptor = isLoad ? 2 : 3;
      if (i == 0) {
        return buffer->addr64                   ? InputRole::Offset64
               : buffer->idxen && buffer->offen ? InputRole::IndexAndOffset
               : buffer->idxen                  ? InputRole::Index
                                                : InputRole::ByteOffset;
      }
      if (i == 1) return InputRole::ScalarOffset;
      if (i == descriptor) return InputRole::Descriptor;
      if (i == descriptor + 1) return InputRole::Zero;
      return i == descriptor + 2 ? InputRole::Token : InputRole::Plain;
    }
    if (access.IsScalarMemory()) {
      const bool throughDescriptor = access.GetSrcSize(0) == 16;
      return i == 0   ? (throughDescriptor ? InputRole::Descriptor : InputRole::Pointer)
             : i == 1 ? InputRole::ScalarOffset
                      : InputRole::Zero;
    }
    if (access.IsFlatForm()) return i == 0 ? InputRole::Pointer : InputRole::Zero;
    if (access.IsImage()) {
      const u32 resource = access.IsStore() ? 3 : 2;
      return i == resource                                                      ? InputRole::ImageDescriptor
             : i == resource + 1 && access.Class() == MachineClass::ImageSample ? InputRole::SamplerDescriptor
                                                                                : InputRole::Plain;
    }
    return InputRole::Plain;
  }

  // What an input feeds into, through the templates that read it: the first memory access that it reaches decides.
  InputRole RoleOf(const SCMachineOperand* value, u32 depth = 0) const {
    constexpr u32 kMaxDepth = 8;
    const SCPatternOperand* const descriptor = PatternOperandOf(value);
    if (!descriptor || depth > kMaxDepth) return InputRole::Plain;
    const u32 id = descriptor->Has(PatternOperandFlag::Internal) ? descriptor->id : FirstId(*descriptor);
    for (const SCMachineInst* reader : pattern_.sources) {
      for (u32 j = 0; j < reader->GetNumSrcSlots(); ++j) {
        const SCPatternOperand* const read = PatternOperandOf(reader->GetSrc(j));
        if (!read || (reader->GetSrc(j) != value && FirstId(*read) != id)) continue;
        const InputRole role = IsMemoryTemplate(reader)
                                   ? MemoryRole(*reader, j)
                                   : ThroughResult(*reader, j, RoleOf(reader->GetDst(), depth + 1));
        if (role != InputRole::Plain) return role;
      }
    }
    return InputRole::Plain;
  }

  // The role of source j of an instruction whose result has the given role. A merge's parts take the parts' roles.
  static InputRole ThroughResult(const SCMachineInst& reader, u32 j, InputRole result) {
    if (!reader.Is(MachineOp::Merge)) return result;
    switch (result) {
      case InputRole::IndexAndOffset: return j == 0 ? InputRole::Index : InputRole::ByteOffset;
      case InputRole::Offset64: return j == 0 ? InputRole::ByteOffset : InputRole::Zero;
      case InputRole::Pointer: return InputRole::Plain;
      default: return j == 0 ? result : InputRole::Plain;
    }
  }

  // Inputs that the program has once, whoever reads them.
  std::optional<MachineSrc> FixedValue(InputRole role, const SCMachineInst* reader) {
    switch (role) {
      case InputRole::Descriptor: return MachineSrc(p.dataBuffer);
      // The data buffer's descriptor words, read as an image's: whatever image they describe, both programs read and
      // write the same one.
      case InputRole::ImageDescriptor:
        return MachineSrc(builder_->EmitTo(MachineReg::NewSgpr(32), Merge, p.dataBuffer, p.dataBuffer));
      case InputRole::SamplerDescriptor: return MachineSrc(p.dataBuffer);
      case InputRole::Token: return MachineSrc(reader->IsDs() ? ldsToken_ : uavToken_);
      case InputRole::M0: return MachineSrc(ldsLimit_);
      case InputRole::Zero: return MachineSrc(0u);
      default: return std::nullopt;
    }
  }

  SCMachineInst* Masked(MachineSrc value, u32 mask) {
    return builder_->Emit(value.Operand().IsSgpr() ? SAndB32 : VAndB32, value, mask);
  }

  // Two dwords in one value of the register file that the scalar input chose.
  SCMachineInst* Join(bool scalar, MachineSrc low, MachineSrc high) {
    const MachineReg pair = scalar ? MachineReg::NewSgpr(8) : MachineReg::NewVgpr(8);
    return builder_->EmitTo(pair, Merge, low, high);
  }

  // Bounds the input to what the role may read. A typed access reads its bytes where they lie: its index is a
  // multiple of 4 too, so that the address is one of 4 even where the stride is not known.
  MachineSrc Shape(InputRole role, MachineSrc input, const SCMachineInst* reader) {
    const u32 unaligned = variant_.halfAligned ? 2 : 0;
    const auto* const buffer = reader->As<SCMachineInstBuffer>();
    const u32 kLdsMask = 0xFFC, kByteOffsetMask = 0x3FC | unaligned, kScalarOffsetMask = 0x3C | unaligned;
    const u32 kIndexMask = buffer && buffer->IsTyped() ? 0x3C | unaligned : 0x3F;
    constexpr u32 kBaseHighMask = 0xFFFF;
    const bool scalar = input.Operand().IsSgpr();
    switch (role) {
      case InputRole::LdsAddress: return Masked(input, kLdsMask);
      case InputRole::ByteOffset: return Masked(input, kByteOffsetMask);
      case InputRole::Index: return Masked(input, kIndexMask);
      case InputRole::ScalarOffset: return Masked(input, kScalarOffsetMask);
      case InputRole::IndexAndOffset: {
        SCMachineInst* const index = Masked(Lo(input), kIndexMask);
        SCMachineInst* const offset = Masked(Hi(input), kByteOffsetMask);
        return Join(scalar, index, offset);
      }
      case InputRole::Offset64: {
        SCMachineInst* const offset = Masked(Lo(input), kByteOffsetMask);
        return Join(scalar, offset, 0u);
      }
      case InputRole::Pointer: {
        // Into the first kilobyte of the data buffer; the buffer does not cross a 4 GB line.
        SCMachineInst* const offset = Masked(Lo(input), kByteOffsetMask);
        SCMachineInst* const low = builder_->Emit(scalar ? SAddU32 : VAddU32, Part(p.dataBuffer, 0, 4), offset);
        // A shader that promises flat addresses of one dword gets them, wherever the buffer lies.
        if (p.builder.flatAddressIs32Bit) return Join(scalar, low, 0u);
        SCMachineInst* const high = builder_->Emit(SAndB32, Part(p.dataBuffer, 4, 4), kBaseHighMask);
        return Join(scalar, low, high);
      }
      default: return input;
    }
  }

  // The fields that the template fixes, and those that the draw chooses. A receive that may ignore whether the lane it
  // reads is active checks it, so that every lane's result is defined: the fallback where that lane is off.
  SCMachineInst* CreateComputation(const SCMachineInst* tmpl, u32 templateIndex, MachineOp opcode) {
    SCMachineInst* const inst = SCMachineInst::CreateByOpcode(p.compiler, opcode);
    if (auto* read = inst->As<SCMachineInstValuCrossLane>()) {
      const auto& own = tmpl->Cast<SCMachineInstValuCrossLane>();
      read->innerOpcode = own.innerOpcode;
      read->crossLaneKind = own.crossLaneKind;
      read->crossLaneDirection = own.crossLaneDirection;
      read->bounded = own.bounded;
    }
    if (auto* receive = inst->As<SCMachineInstVreceivelane>()) {
      const bool checks = PatternInfo(tmpl).wildcards.Allows(MatchAttribute::ChecksActiveLanes) ||
                          tmpl->Cast<SCMachineInstVreceivelane>().ChecksActiveLanes();
      receive->mode = checks ? SCMachineInstVreceivelane::kChecksActiveLanes : SCMachineInstVreceivelane::kReadsAnyLane;
    }
    if (auto* swizzle = inst->As<SCMachineInstDs>()) swizzle->offset0 = tmpl->Cast<SCMachineInstDs>().offset0;
    ApplyDrawnFields(inst, templateIndex);
    return inst;
  }

  SCMachineInst* CreateAccess(const SCMachineInst* tmpl, u32 templateIndex, MachineOp opcode) {
    SCMachineInst* const inst = tmpl->CreateEmptyCopy(&p.compiler->AttemptArena());
    if (inst->Opcode() != opcode) inst->SetOpcode(opcode);
    ApplyDrawnFields(inst, templateIndex);
    // An atomic whose opcode leaves the operation to the instruction gets one that every type has.
    auto* const memory = inst->As<SCMachineInstMemory>();
    const bool hasHardwareOpcode = std::ranges::any_of(InfoOf(opcode).hwOpcodes, [](i16 hw) { return hw >= 0; });
    if (memory && inst->IsAtomic() && memory->atomicOp == AtomicOp::None && !hasHardwareOpcode) {
      memory->atomicOp = AtomicOp::Max;
    }
    // A buffer atomic that may return its old value does.
    if (auto* buffer = inst->As<SCMachineInstBuffer>();
        buffer && inst->IsAtomic() && PatternInfo(tmpl).wildcards.Allows(MatchAttribute::Glc)) {
      buffer->glc = true;
    }
    if (inst->IsStore() || inst->IsAtomic()) inst->SetKept();
    usesMemory_ = true;
    return inst;
  }

  void ApplyDrawnFields(SCMachineInst* inst, u32 templateIndex) {
    const auto drawn = [&](TemplateField field) -> std::optional<u64> {
      const auto found = immediates_.find(FieldKey(templateIndex, field));
      return found == immediates_.end() ? std::nullopt : std::optional(found->second);
    };
    if (auto* buffer = inst->As<SCMachineInstBuffer>()) {
      if (const auto offset = drawn(TemplateField::Offset)) buffer->offset = u32(*offset);
      if (const auto stride = drawn(TemplateField::Stride)) buffer->stride = u32(*stride);
    }
    if (auto* ds = inst->As<SCMachineInstDs>()) {
      if (const auto offset = drawn(TemplateField::Offset)) ds->offset0 = u32(*offset);
      if (const auto offset = drawn(TemplateField::Offset0)) ds->offset0 = u32(*offset);
      if (const auto offset = drawn(TemplateField::Offset1)) ds->offset1 = u32(*offset);
    }
    if (auto* read = inst->As<SCMachineInstValuCrossLane>()) {
      if (const auto kind = drawn(TemplateField::CrossLaneKind)) read->crossLaneKind = CrossLaneKind(*kind);
      if (const auto direction = drawn(TemplateField::CrossLaneDirection)) {
        read->crossLaneDirection = CrossLaneDirection(*direction);
      }
      if (const auto bounded = drawn(TemplateField::Bounded)) read->bounded = *bounded != 0;
    }
    if (drawn(TemplateField::MaskFromValue).value_or(0)) inst->flags.Set(MachineInstFlag::MaskFromValue);
    if (auto* image = inst->As<SCMachineInstImage>()) {
      if (const auto dim = drawn(TemplateField::ImageDim)) image->dim = sc::ImageDim(*dim);
    }
  }

  // Whether the access gives a value besides its order token.
  static bool ReturnsValue(const SCMachineInst* inst) {
    using enum MachineOp;
    if (inst->IsLoad()) return true;
    if (!inst->IsAtomic()) return false;
    if (const auto* buffer = inst->As<SCMachineInstBuffer>()) return buffer->glc;
    return !inst->Is(DsCmpstB32, DsCmpstB64, DsCmpstF32, DsCmpstF64, DsMskorB32, DsMskorB64);
  }

  // What a load writes: a generation that packs 16-bit data puts two halves into a register.
  u32 LoadedBytes(const SCMachineInst* inst) const {
    using enum MachineOp;
    const bool isHalfData =
        inst->Is(BufferLoadFormatD16X, BufferLoadFormatD16Xy, BufferLoadFormatD16Xyz, BufferLoadFormatD16Xyzw,
                 TbufferLoadFormatD16X, TbufferLoadFormatD16Xy, TbufferLoadFormatD16Xyz, TbufferLoadFormatD16Xyzw);
    const u32 bytes = inst->GetDstSize(0);
    return isHalfData && p.isa.PacksMemory16BitData() ? 4 * DivRoundUp(bytes / 4, 2u) : bytes;
  }

  // A store or an atomic leaves an order token; the rest a value.
  void SetAccessDsts(SCMachineInst* inst, const SCMachineInst* tmpl) {
    const OperandKind token = inst->IsDs() ? OperandKind::LdsToken : OperandKind::UavToken;
    const bool returns = ReturnsValue(inst);
    for (u32 d = 0; d < tmpl->GetNumDsts(); ++d) {
      if (d == 0 && returns) {
        const OperandKind kind = inst->IsScalarMemory() ? OperandKind::VirtualSgpr : OperandKind::VirtualVgpr;
        inst->SetNewDst(0, kind, LoadedBytes(inst));
      } else {
        inst->SetDst(d, token, 0, 4);
      }
      results_[tmpl->GetDst(d)] = inst->GetDst(d);
    }
  }

  // A store to the address of the load, which a rewrite must not move the load past.
  void StoreAfter(MachineBuilder& b, const SCMachineInst* load) {
    const auto& access = load->Cast<SCMachineInstBuffer>();
    auto& store =
        AtByteOffset(b.EmitVoid(BufferStoreDword, Src(load, 0), Src(load, 1), p.z, Src(load, 2), 0u, uavToken_))
            ->Cast<SCMachineInstBuffer>();
    store.offen = access.offen;
    store.idxen = access.idxen;
    store.addr64 = access.addr64;
    store.offset = access.offset;
    store.SetDst(0, OperandKind::UavToken, 0, 4);
    store.SetKept();
    storedBetween_ = true;
  }

  MachineSrc SourceValue(const SCMachineOperand* tmplOperand, const SCMachineInst* reader, u32 index) {
    const SCPatternOperand& descriptor = *PatternOperandOf(tmplOperand);
    if (descriptor.Has(PatternOperandFlag::Internal)) {
      const MachineSrc result = results_.at(tmplOperand);
      if (descriptor.requiredOffset == SCPatternOperand::kAny) return result;
      return Part(result, descriptor.requiredOffset, descriptor.requiredSize);
    }
    if (tmplOperand->IsImmediate()) {
      if (descriptor.Has(PatternOperandFlag::ExactImmediate)) return MachineSrc(tmplOperand->value, tmplOperand->size);
      const u64 value = immediates_.at(FirstId(descriptor));
      return reader->GetSrcSize(index) == 8 ? MachineSrc(value, 8) : MachineSrc(u32(value), 4);
    }
    return ReadPart(descriptor, Input(tmplOperand, reader, index));
  }

  // The bytes of a value that a template reads where it names them.
  static MachineSrc ReadPart(const SCPatternOperand& descriptor, MachineSrc whole) {
    if (descriptor.requiredSize == SCPatternOperand::kAny && descriptor.requiredOffset == SCPatternOperand::kAny)
      return whole;
    const u32 offset = descriptor.requiredOffset != SCPatternOperand::kAny ? descriptor.requiredOffset : 0;
    const u32 size = descriptor.requiredSize != SCPatternOperand::kAny ? descriptor.requiredSize : whole.slot.size;
    return Part(whole, offset, size);
  }

  // The order tokens and the LDS limit come first, before any branch.
  void BuildMemoryInputs() {
    ldsToken_ = p.Input(MachineReg::Of(OperandKind::LdsToken));
    uavToken_ = p.Input(MachineReg::Of(OperandKind::UavToken));
    ldsLimit_ = p.b.EmitTo(MachineReg::NewM0(), SMovB32, SCIsaGeneration::kM0InitValue);
    ldsLimit_->flags.Set(MachineInstFlag::Flag4);
  }

  void Build() {
    if (std::ranges::any_of(pattern_.sources, IsMemoryTemplate)) BuildMemoryInputs();
    if (!variant_.partialExec) {
      BuildMatch(p.b);
      return;
    }
    // Lanes whose first input is below their second take the branch; the others store 0.
    SCMachineInst* const result = p.b.Emit(VMovB32, 0);
    SCMachineInst* const takesThen = MachineBuilder::Before(result).Compare(VCmpU32, SCCompareCond::Lt, p.x, p.y);
    p.MoveFromBranch(
        result, takesThen,
        [&](MachineBuilder& arm) {
          BuildMatch(arm);
          // A lane mask is read lane by lane: the bits of lanes that are off are no one's business here.
          constexpr u32 kSet = 0xFFFFFFFF;
          const bool isMask = root_->GetDstKind() == OperandKind::LaneMask ||
                              (root_->IsSalu() && root_->GetDst() && root_->GetDst()->size == 8);
          if (isMask) return arm.Emit(VCndmaskB32, root_, 0u, kSet);
          // A store leaves only its token, and what it wrote.
          if (!HasValue(root_)) return arm.Emit(VMovB32, 0u);
          return arm.Emit(VMovB32, Lo(root_));
        },
        0u);
    p.b = MachineBuilder::AtEnd(result->Block());
    p.Output(result);
  }

  static bool HasValue(const SCMachineInst* inst) {
    return inst->GetDst() && !inst->GetDst()->IsMemoryToken() && inst->GetDstKind() != OperandKind::Scc;
  }

  void BuildMatch(MachineBuilder& b) {
    builder_ = &b;
    u32 commutativeIndex = 0;
    std::vector<SCMachineInst*> inner;
    for (u32 t = 0; t < pattern_.sources.size(); ++t) {
      const SCMachineInst* const tmpl = pattern_.sources[t];
      const MachineOp opcode = OpcodeOf(tmpl);
      // A template that the pattern leaves open to the scalar twin must match the twin that the program gives it.
      EXPECT_TRUE(opcode == Alternative(tmpl) || AcceptedCounterpart(*tmpl, Alternative(tmpl)) == opcode)
          << "pattern " << pattern_.number << ": the matcher refuses " << InfoOf(opcode).name << " for "
          << InfoOf(Alternative(tmpl)).name;
      ASSERT_FALSE(tmpl->IsPhi()) << "pattern " << pattern_.number << ": the test cannot make " << tmpl->Info().name
                                  << " yet";
      const bool isAccess = IsMemoryTemplate(tmpl);
      SCMachineInst* const inst = isAccess ? CreateAccess(tmpl, t, opcode) : CreateComputation(tmpl, t, opcode);
      if (inst->IsCompare()) {
        const bool drawn =
            variant_.condition != SCCompareCond::False && PatternInfo(tmpl).wildcards.Allows(MatchAttribute::Condition);
        // A template that lets the condition differ may hold none; a compare always has one.
        const SCCompareCond own =
            tmpl->GetCondition() != SCCompareCond::False ? tmpl->GetCondition() : SCCompareCond::Eq;
        inst->SetCondition(drawn ? variant_.condition : own);
      }
      const bool swapped =
          inst->Info().Has(MachineOpTrait::Commutative) && (variant_.permutation >> commutativeIndex++ & 1);
      for (u32 i = 0; i < tmpl->GetNumSrcSlots(); ++i) {
        const u32 j = swapped && i < 2 ? 1 - i : i;
        // An optional source that the access does not take stays away.
        const bool isOptional = PatternOperandOf(tmpl->GetSrc(j))->Has(PatternOperandFlag::Optional);
        // An image's offsets stay away, and its further sources still come.
        if (isAccess && isOptional && MemoryRole(*inst, i) == InputRole::Plain) {
          if (inst->IsImage()) continue;
          break;
        }
        MachineSrc value = SourceValue(tmpl->GetSrc(j), inst, i);
        if (PatternInfo(tmpl).partReads >> j & 1)
          value = Part(value, tmpl->GetSrcSlot(j).offset, tmpl->GetSrcSlot(j).size);
        // A data-share address is the low dword of a wider value.
        if (isAccess && inst->IsDs() && i == 0 && value.slot.size > 4) value = Lo(value);
        value.StoreIn(inst, i);
      }
      // After the sources, which come without modifiers.
      if (SCMachineInstValu* const valu = inst->AsValu()) {
        const SCMachineInstValu& own = *tmpl->AsValu();
        for (u32 i = 0; i < tmpl->GetNumSrcSlots(); ++i) {
          const u32 j = swapped && i < 2 ? 1 - i : i;
          valu->SetSrcNeg(i, own.GetSrcNeg(j));
          valu->SetSrcAbs(i, own.GetSrcAbs(j));
        }
        valu->clamp = own.clamp;
        valu->roundMode = own.roundMode;
        valu->omod = own.omod;
        if ((variant_.anyFloatMode || variant_.keepsDenormals || variant_.flushesDenormals ||
             variant_.denormMode != DenormMode::Unset) &&
            PatternInfo(tmpl).wildcards.Allows(MatchAttribute::DenormMode)) {
          valu->denormMode = variant_.denormMode != DenormMode::Unset ? variant_.denormMode
                             : variant_.keepsDenormals                ? DenormMode::Keep
                             : variant_.flushesDenormals              ? DenormMode::Flush
                                                                      : DenormMode::Any;
        }
      }
      if (isAccess) {
        // An image access moves as many channels as its data has dwords.
        if (auto* image = inst->As<SCMachineInstImage>()) {
          const u32 bytes = inst->IsStore() ? inst->GetSrcSlot(memory_src::kData).size : inst->GetDstSize(0);
          image->channelMask = u8(LowMask<u32>(DivRoundUp(bytes, 4u)));
        }
        SetAccessDsts(inst, tmpl);
      } else {
        // A merge is as wide as its parts together.
        u32 mergedSize = 0;
        for (const SCMachineSrcSlot& slot : inst->Srcs()) mergedSize += slot.size;
        for (u32 d = 0; d < tmpl->GetNumDsts(); ++d) {
          const u32 size = inst->Is(Merge) ? mergedSize : inst->Is(LaneActive) && d > 0 ? 8 : 0;
          inst->SetNewDst(d, ResultKind(inst, tmpl, d), size);
          results_[tmpl->GetDst(d)] = inst->GetDst(d);
        }
      }
      b.Insert(inst);
      if (tmpl != pattern_.root) inner.push_back(inst);
      root_ = inst;
      if (variant_.storeBetween && !storedBetween_ && tmpl != pattern_.root && inst->IsLoad() && inst->IsBuffer()) {
        StoreAfter(b, inst);
      }
    }
    if (variant_.partialExec) return;
    if (std::ranges::find(kSharedProductPatterns, pattern_.number) != std::end(kSharedProductPatterns)) {
      BuildSharedProduct(b, inner.front());
    }
    const auto reader = std::ranges::find(kResultReaders, pattern_.number, &PatternReader::number);
    if (std::ranges::find(kLowDwordResults, pattern_.number) != std::end(kLowDwordResults)) {
      p.Output(Lo(root_));
    } else if (std::ranges::find(kMergedResults, pattern_.number) != std::end(kMergedResults)) {
      p.Output(Lo(b.Emit(Merge, root_, 0u)));
    } else if (reader != std::end(kResultReaders)) {
      StoreResult(b.Emit(reader->opcode, root_, root_));
    } else {
      StoreResult(root_);
    }
    if (variant_.extraUses) {
      for (SCMachineInst* inst : inner) StoreResult(inst);
    }
  }

  void StoreResult(SCMachineInst* inst) {
    if (!HasValue(inst)) return;
    p.Output(inst->GetDst());
  }

  CompilerPool* pool_ = nullptr;
  const SCPeepholePattern& pattern_;
  PatternVariant variant_;
  const std::map<u32, u64>& immediates_;
  std::map<u32, MachineSrc> inputs_;
  std::map<const SCMachineOperand*, MachineSrc> results_;
  SCMachineInst* root_ = nullptr;
  MachineBuilder* builder_ = nullptr;
  SCMachineInst* ldsToken_ = nullptr;
  SCMachineInst* uavToken_ = nullptr;
  SCMachineInst* ldsLimit_ = nullptr;
  bool usesMemory_ = false;
  bool storedBetween_ = false;
  u32 nextVector_ = 0;
  u32 nextScalar_ = 0;
};

}  // namespace qor::test
