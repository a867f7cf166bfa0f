// The geometry stage's second program: it reads each vertex that the geometry program wrote to the ring back into
// registers and exports it, or writes it to a stream output.
#include <bit>

#include "common/grouped/ring_layout.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

// Output kinds, as the declarations give them.
constexpr u32 kPosition = 0;
constexpr u32 kPointSize = 1;
constexpr u32 kClipVectorA = 7;
constexpr u32 kClipVectorB = 8;
constexpr u32 kRenderTargetIndex = 17;
constexpr u32 kViewportIndex = 18;
// The kinds that leave as exports; the others are parameters.
constexpr u32 kExportKinds = 1u << kPosition | 1u << kPointSize | 1u << kClipVectorA | 1u << kClipVectorB |
                             1u << kRenderTargetIndex | 1u << kViewportIndex;

constexpr u32 kMaxRingReadsPerClause = 8;
constexpr u32 kMaxBurstRegisters = 16;
// Register 0 holds the ring address that every ring read reads from.
constexpr u32 kFirstCopyRegister = 1;
// The size of one register in the ring.
constexpr u32 kRingRegisterBytes = 16;
constexpr u32 kWideFetchPair = 31;
constexpr u32 kWideFetchSingle = 15;
constexpr u32 kRingFetchType = 2;
// Clip vector bases: after the misc vector when it is exported too.
constexpr u32 kClipVectorBase = 61;

u32 KindOf(const SCClassicIoDeclaration& output) { return u32(output.kind); }
// The range test comes first, since a shift by 32 or more would be undefined for a large kind.
// Kind 7 finds bit 7 set and is an export; kind 2 finds its bit clear and is a parameter.
bool IsExportKind(u32 kind) { return kind <= kViewportIndex && (kExportKinds >> kind & 1) != 0; }
bool IsMiscKind(u32 kind) { return kind == kPointSize || kind == kRenderTargetIndex || kind == kViewportIndex; }
bool IsClipKind(u32 kind) { return kind == kClipVectorA || kind == kClipVectorB; }

// The component selects and the burst count are left for the caller to set.
u64 ExportWord(SCExportType type, u32 base, u32 source) {
  u64 word = PlainWord(CfCode::Export);
  SetCf(word, WordField::MemWriteType, u32(type));
  SetCf(word, WordField::MemArrayBase, base);
  SetCf(word, WordField::MemValueReg, source);
  return word;
}

void SetSelects(u64& word, std::array<u32, 4> selects) {
  for (u32 c = 0; c < 4; ++c) SetCf(word, kExportSelects[c], selects[c]);
}

constexpr std::array<u32, 4> kIdentitySelects{0, 1, 2, 3};

}  // namespace

void SCClassicProgramBuilder::BuildCopyProgram() {
  copyState.stackTotal = 0;
  SCClassicStageState& state = target_.state;
  // The current declarations are taken aside and the list is emptied first, because
  // DeclareCopyOutput later declares the copy program's own parameters through the target. The
  // pointers in `list` refer to elements of the local `outputs`, which has to outlive the
  // EmitCopyStream calls.
  const auto outputs = state.outputs;
  state.outputs = {};
  std::vector<const SCClassicIoDeclaration*> list;
  for (const SCClassicIoDeclaration& output : outputs) list.push_back(&output);
  if (compiler_.Unit().Has(UnitFlag::UsesStreams)) {
    copyState.stackTotal = units_.push + extraStackEntries + 1;
    // Each active stream is copied with its own records; the one stream of these chips has all of them.
    for (u32 stream = 0; stream < SCTargetClassic::GetStreamCount(); ++stream) {
      if (!target_.IsStreamActive(stream)) continue;
      // A stream other than 0 gets an empty list, for which EmitCopyStream emits the default
      // exports if the stream is rasterized and nothing if it is not.
      EmitCopyStream(stream == 0 ? std::span(list) : std::span<const SCClassicIoDeclaration*>(), stream,
                     copyState.rasterizedStream == stream);
    }
  } else {
    EmitCopyStream(list, 0, copyState.rasterizedStream == 0);
  }
  // Until here registerCount holds the highest register index that a ring read wrote. Adding one
  // makes it a count that includes register 0: reads into registers 1 to 3 leave 3, which becomes
  // 4.
  ++copyState.registerCount;
  EndProgram(true);
}

// Works through the sorted outputs in groups: one fetch clause reads a group's ring registers into
// consecutive registers, then those are exported or written to the stream output. Outputs in one
// ring register share one copy register, so `reg` and `parameter` advance by register and not by
// output.
void SCClassicProgramBuilder::EmitCopyStream(std::span<const SCClassicIoDeclaration* const> outputs, u32 stream,
                                             bool rasterized) {
  if (outputs.empty()) {
    if (rasterized) {
      EmitDefaultPositionExport();
      EmitDefaultParameterExport(true);
    }
    return;
  }
  bool positionSeen = false;
  bool otherSeen = false;
  std::vector<const SCClassicIoDeclaration*> sorted = SortCopyOutputs(outputs, rasterized, positionSeen, otherSeen);
  // Position and parameters each get a default export when no output supplies them.
  // SortCopyOutputs counts every kind but the position as "other", so a lone point size also
  // suppresses the default parameter.
  if (rasterized && !positionSeen) EmitDefaultPositionExport();
  if (rasterized && !otherSeen) EmitDefaultParameterExport(true);

  // Collects the parameter exports of outputs that also leave as position exports, together with
  // their stream-output writes. They are held back so that they follow the position exports and
  // the misc vector of the same run.
  SCArenaVector<u64> parameters(compiler_.PassArena());
  parameters.reserve(128);
  u32 parameter = 0;
  u32 first = kFirstCopyRegister;
  u32 clipVectors = 0;
  const u32 limit = std::min(kMaxRingReadsPerClause, kFetchClauseLimit - 1);
  std::vector<std::pair<const SCClassicIoDeclaration*, u32>> misc;

  for (u32 start = 0; start < sorted.size();) {
    // A group of outputs in at most `limit` distinct registers; outputs in one register share its read.
    std::vector<u32> registers;
    u32 end = start;
    for (; end < sorted.size(); ++end) {
      // Comparing neighbours is enough because the outputs are sorted by register. Outputs in
      // registers 0, 1, 1, 2 give three reads and end = 4; an output that shares the last register
      // still joins a group that is already full.
      const bool sameAsPrevious = end > start && sorted[end]->reg == sorted[end - 1]->reg;
      if (sameAsPrevious) continue;
      if (registers.size() == limit) break;
      registers.push_back(sorted[end]->reg);
    }
    const u32 n = registers.size();
    EmitRingReadClause(registers, first);
    copyState.registerCount = std::max(copyState.registerCount, first + n - 1);
    const u32 groupFirst = first;
    // If the next group starts with an export, it is read into fresh registers: with first = 1 and
    // n = 8 it starts at 9. A following group of parameters reuses the current registers, whose
    // exports have all been emitted by then.
    if (rasterized && end < sorted.size() && IsExportKind(KindOf(*sorted[end]))) first += n;

    u32 reg = groupFirst;
    if (!rasterized) {
      for (u32 i = start; i < end; ++i) {
        // Stream output is written once for each register, at the last output that shares it,
        // which keeps `reg` in step with the destinations of the ring reads.
        if (i + 1 < end && sorted[i + 1]->reg == sorted[i]->reg) continue;
        EmitStreamOutputWrites(sorted[i]->reg, reg++, stream, copy_->cf, copy_->alu);
      }
      start = end;
      continue;
    }

    // `merged` gathers the channel masks of the outputs sharing the current register, and
    // `exported` counts the group's registers already finished as exports.
    u32 merged = 0;
    u32 exported = 0;
    for (u32 i = start; i < end; ++i) {
      const SCClassicIoDeclaration& output = *sorted[i];
      const u32 kind = KindOf(output);
      if (IsMiscKind(kind)) misc.emplace_back(&output, reg);
      // Exports sort before parameters, so from the first parameter on the rest of the group holds
      // nothing else and goes out in bursts. The n - exported registers left over are exactly the
      // ones those bursts have to cover.
      if (!IsExportKind(kind)) {
        // The first parameter may share its register with the exports just before it, so their
        // channels are added to its mask. A local copy takes the change, leaving the declaration
        // itself as it was; it lives until the burst call returns.
        SCClassicIoDeclaration rest = output;
        rest.mask = ChannelSet::FromBits(rest.mask.Bits() | merged);
        std::vector<const SCClassicIoDeclaration*> tail(sorted.begin() + i, sorted.begin() + end);
        tail[0] = &rest;
        const u32 count = n - exported;
        EmitCopyParameterBursts(tail, reg, parameter, count, stream);
        parameter += count;
        break;
      }
      merged |= output.mask.Bits();
      const bool sharesNext = i + 1 < end && sorted[i + 1]->reg == output.reg;
      if (!sharesNext) {
        if (kind == kPosition || IsClipKind(kind)) EmitCopyPositionExport(output, reg, clipVectors, stream);
        // The position and the point size, kinds 0 and 1, leave as position exports alone. Clip
        // vectors and the two indices are also exported as parameters, each with a declaration of
        // its own.
        if (kind >= 2) {
          const u32 ring[] = {output.reg};
          EmitCopyParameterExport(ring, parameter, reg, 1, stream, parameters);
          DeclareCopyOutput(parameter, output, merged);
          ++parameter;
        }
        // Counted after the export above, which needs the number of clip vectors that went before
        // it.
        if (IsClipKind(kind)) ++clipVectors;
        ++reg;
        ++exported;
        merged = 0;
      }
      if (IsClipKind(kind)) {
        u32& mask = copyState.clipMasks[kind == kClipVectorA ? 0 : 1];
        // The mask is stored by kind, but its bits follow export order: the first clip vector
        // fills bits 0 to 3 and the second bits 4 to 7. A second vector with channels 0 and 1
        // therefore sets bits 4 and 5.
        for (const u32 c : output.mask) mask |= clipVectors == 1 ? 1u << c : 1u << (4 + c);
      }
      // The run of exports ends with the group or before the first parameter. The misc vector goes
      // out here, while the registers it reads still hold this group's values, and then the
      // held-back parameter words.
      const bool lastOrParameterNext = i + 1 == end || !IsExportKind(KindOf(*sorted[i + 1]));
      if (lastOrParameterNext) {
        if (!misc.empty()) EmitMiscVectorExport(misc, stream);
        misc.clear();
        for (const u64 word : parameters) SetMark(SCExportMark::Parameter, i32(AppendCf(copy_->cf, word)));
        parameters.clear();
      }
    }
    start = end;
  }
}

// Besides sorting, records which misc kinds are present. EmitCopyPositionExport reads those flags
// to place the clip vectors, so this has to run before any position export is emitted. For a
// stream that is not rasterized the flags and both "seen" results stay untouched.
std::vector<const SCClassicIoDeclaration*> SCClassicProgramBuilder::SortCopyOutputs(
    std::span<const SCClassicIoDeclaration* const> outputs, bool rasterized, bool& positionSeen, bool& otherSeen) {
  std::vector<const SCClassicIoDeclaration*> sorted;
  if (!rasterized) {
    sorted.assign(outputs.begin(), outputs.end());
  } else {
    for (const SCClassicIoDeclaration* const output : outputs) {
      const u32 kind = KindOf(*output);
      if (IsExportKind(kind)) sorted.push_back(output);
      copyState.kind17Present |= kind == kRenderTargetIndex;
      copyState.kind18Present |= kind == kViewportIndex;
      copyState.pointSizePresent |= kind == kPointSize;
      copyState.miscVectorNeeded |= kind == kRenderTargetIndex || kind == kViewportIndex;
      (kind == kPosition ? positionSeen : otherSeen) = true;
    }
    for (const SCClassicIoDeclaration* const output : outputs) {
      if (!IsExportKind(KindOf(*output))) sorted.push_back(output);
    }
  }
  // Stable by register, never across the boundary between exports and parameters.
  const auto exportsFirst = [&](const SCClassicIoDeclaration* a) { return rasterized && IsExportKind(KindOf(*a)); };
  // Exports in registers 3 and 0 with a parameter in register 1 come out as 0, 3, 1. Without
  // rasterization the first test is false for every pair, and the register alone decides.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const auto* a, const auto* b) {
    if (exportsFirst(a) != exportsFirst(b)) return exportsFirst(a);
    return a->reg < b->reg;
  });
  return sorted;
}

// Needs at least one register, because the clause stores the count less one. The clause's address
// is the fetch list's size before the new words are added, which is the index of the first of
// them.
void SCClassicProgramBuilder::EmitRingReadClause(std::span<const u32> registers, u32 firstDest) {
  const u32 n = registers.size();
  u64 clause = PlainWord(CfCode::VertexFetchClause);
  SetField(clause, WordField::CfFetchCount, encoding_, n - 1);
  SetCf(clause, WordField::CfAddress, copy_->fetch.size());
  const u32 fetchCode = FetchCodeOf(IrOp::LoadVertexInput);
  bool pairOpen = false;
  for (u32 i = 0; i < n; ++i) {
    SCFetchWord fetch = kEmptyFetchWord;
    const std::span<u32> dwords(fetch);
    const auto set = [&](WordField field, u32 value) { grouped::WriteField(dwords, field, encoding_, value); };
    set(WordField::FetchInst, fetchCode);
    set(WordField::FetchSrcReg, 0);
    // Two consecutive ring registers form a pair: the first fetch gets the pair count and the
    // second the single one. For registers 4, 5, 6 the pair is 4 and 5; 6 stands alone, because 5
    // closes its pair and cannot open another.
    const bool startsPair = !pairOpen && i + 1 < n && registers[i + 1] == registers[i] + 1;
    set(WordField::FetchBurstCount, startsPair ? kWideFetchPair : kWideFetchSingle);
    pairOpen = startsPair;
    set(WordField::FetchConstantFormat, 1);
    set(WordField::FetchDstReg, firstDest + i);
    set(WordField::FetchDstSelX, 0);
    set(WordField::FetchDstSelY, 1);
    set(WordField::FetchDstSelZ, 2);
    set(WordField::FetchDstSelW, 3);
    set(WordField::FetchBufferId, grouped::kRingBufferId);
    // The offset field is narrower than a ring could be: a register past its reach is refused, not read elsewhere.
    const u64 offset = u64{kRingRegisterBytes} * registers[i];
    if (offset >> grouped::RowOf(WordField::FetchOffset).In(encoding_).Width() != 0) {
      compiler_.Fail(SCError::Unsupported, "a ring register past the reach of the fetch word's offset");
    }
    set(WordField::FetchOffset, u32(offset));
    set(WordField::FetchType, kRingFetchType);
    copy_->fetch.push_back(fetch);
  }
  AppendCf(copy_->cf, clause);
}

// Exports the registers first and declares the parameters afterwards. Both passes number the
// parameters in register order, so the outputs must arrive sorted. EmitCopyStream passes at most
// eight registers, which fit in one burst.
void SCClassicProgramBuilder::EmitCopyParameterBursts(std::span<const SCClassicIoDeclaration* const> outputs,
                                                      u32 firstRegister, u32 firstParameter, u32 registerCount,
                                                      u32 stream) {
  u32 done = 0;
  u32 next = 0;
  while (done < registerCount) {
    // The next registers of the outputs, each once, at most a burst's worth.
    std::vector<u32> registers;
    u64 seen = 0;
    for (; next < outputs.size() && registers.size() < kMaxBurstRegisters; ++next) {
      const u64 bit = u64{1} << (outputs[next]->reg % 64);
      if (seen & bit) continue;
      seen |= bit;
      registers.push_back(outputs[next]->reg);
    }
    // Once the outputs run out, `done` can no longer grow, and the loop would not end without this
    // exit.
    if (registers.empty()) break;
    const u32 burst = registers.size();
    EmitCopyParameterExport(registers, firstParameter + done, firstRegister + done, burst, stream, copy_->cf);
    done += burst;
  }
  u32 parameter = firstParameter;
  for (u32 i = 0; i < outputs.size();) {
    u32 mask = 0;
    u32 j = i;
    for (; j < outputs.size() && outputs[j]->reg == outputs[i]->reg; ++j) mask |= outputs[j]->mask.Bits();
    // One declaration covers all outputs of a register, with their masks joined and the kind and
    // id of the last one. Masks 0x3 and 0xC in one register give a single parameter with mask 0xF.
    DeclareCopyOutput(parameter++, *outputs[j - 1], mask);
    i = j;
  }
}

// Index and register are both the parameter number, so the new declaration no longer refers to the
// ring register.
void SCClassicProgramBuilder::DeclareCopyOutput(u32 parameter, const SCClassicIoDeclaration& output, u32 mask) {
  SCClassicDeclarationRequest request;
  request.index = parameter;
  request.kind = output.kind;
  request.id = output.id;
  request.mask = ChannelSet::FromBits(mask & 0xF);
  request.reg = parameter;
  target_.AddIoDeclaration(request);
}

// ---- Exports of the copy program

void SCClassicProgramBuilder::EmitCopyPositionExport(const SCClassicIoDeclaration& output, u32 reg, u32 clipVector,
                                                     u32 stream) {
  const u32 kind = KindOf(output);
  u32 base = 0;
  if (kind == kPosition) {
    base = kPositionBase;
  } else if (IsClipKind(kind)) {
    // Past the misc vector whenever it is exported: a point size alone leaves there as well.
    const bool afterMiscVector = copyState.miscVectorNeeded || copyState.pointSizePresent;
    // With no misc vector the first clip vector goes to 61 and the second to 62; with one, they
    // move to 62 and 63.
    base = kClipVectorBase + (clipVector != 0) + afterMiscVector;
  }
  u64 word = ExportWord(SCExportType::Position, base, reg);
  SetSelects(word, kIdentitySelects);
  SetMark(SCExportMark::Position, i32(AppendCf(copy_->cf, word)));
  // Clip vectors are left out here because their stream-output writes come with their parameter
  // export, and a second call would repeat them.
  if (kind == kPosition) EmitStreamOutputWrites(output.reg, reg, stream, copy_->cf, copy_->alu);
}

void SCClassicProgramBuilder::EmitCopyParameterExport(std::span<const u32> ringRegisters, u32 parameter, u32 reg,
                                                      u32 burst, u32 stream, SCArenaVector<u64>& list) {
  u64 word = ExportWord(SCExportType::Parameter, parameter, reg);
  SetSelects(word, kIdentitySelects);
  SetCf(word, WordField::MemBurst, burst - 1);
  SetMark(SCExportMark::Parameter, i32(AppendCf(list, word)));
  // Overwritten on each call. Parameter numbers rise from call to call, so the last call leaves
  // the total.
  copyParameterExports = burst + parameter;
  for (u32 i = 0; i < ringRegisters.size(); ++i) {
    // The writes go to the same list as the export, so they stay behind it even when the list is
    // held back. Register reg + i has to hold ring register i of the span.
    EmitStreamOutputWrites(ringRegisters[i], reg + i, stream, list, copy_->alu);
  }
}

// The point size, render-target index and viewport index leave in x, z and w of one vector.
void SCClassicProgramBuilder::EmitMiscVectorExport(
    std::span<const std::pair<const SCClassicIoDeclaration*, u32>> outputs, u32 stream) {
  struct Lane {
    u32 select;  // The export's component that the lane fills.
    const SCClassicIoDeclaration* output = nullptr;
    u32 reg = 0;
    u32 component = 0;
  };
  std::array<Lane, 3> lanes{{{0}, {2}, {3}}};
  for (const auto& [output, reg] : outputs) {
    const u32 kind = KindOf(*output);
    Lane& lane = lanes[kind == kPointSize ? 0 : kind == kRenderTargetIndex ? 1 : 2];
    lane.output = output;
    lane.reg = reg;
    const u32 bits = output->mask.Bits() & 0xF;
    // The lowest channel in the mask supplies the value: mask 0b0100 gives component 2. An empty
    // mask gives 4, which is past the four components.
    lane.component = bits ? u32(std::countr_zero(bits)) : 4;
  }
  bool shared = true;
  for (const auto& [output, reg] : outputs) shared &= reg == outputs.front().second;

  // One export word reads one register. Values spread over several registers therefore leave
  // either as one masked export for each lane, or as one export after being gathered into a single
  // register.
  if (!shared && !compiler_.IsOptionEnabled(Option::NoMaskOnAuxExports)) {
    for (const Lane& lane : lanes) {
      if (!lane.output) continue;
      u64 word = ExportWord(SCExportType::Position, kMiscVectorBase, lane.reg);
      std::array<u32, 4> selects;
      // The other components are masked, so that the lanes' separate exports to the same base do
      // not overwrite one another.
      selects.fill(u32(grouped::ChannelSelect::Masked));
      selects[lane.select] = lane.component;
      SetSelects(word, selects);
      SetMark(SCExportMark::Position, i32(AppendCf(copy_->cf, word)));
    }
  } else {
    if (!shared) {
      // Gathered into register 0, one component for each lane, in one clause.
      u32 moves = 0;
      for (Lane& lane : lanes) {
        if (!lane.output) continue;
        // The point size is gathered into component 1 instead of 0, so component 0 of register 0
        // stays unwritten; register 0 is the source of the ring reads. The two indices keep
        // components 2 and 3, so the lanes do not collide.
        const u32 gathered = lane.select == 0 ? 1 : lane.select;
        EmitMoveAluWord(lane.reg, lane.component, 0, gathered, true, copy_->alu);
        ++moves;
        // The lane now points at its gathered copy, which is what the export below reads.
        lane.reg = 0;
        lane.component = gathered;
      }
      AddToPlainClause(moves, 1, copy_->alu);
      clauseKind = ClauseKind::PlainAlu;
      // The clause of moves is closed before the export is appended, since the export reads what
      // the moves write.
      CloseClause();
    }
    u32 source = 0;
    std::array<u32, 4> selects;
    selects.fill(u32(grouped::ChannelSelect::Zero));
    for (const Lane& lane : lanes) {
      if (!lane.output) continue;
      selects[lane.select] = lane.component;
      // Taking the last lane's register is enough: here the lanes either shared one register from
      // the start or were all gathered into register 0.
      source = lane.reg;
    }
    u64 word = ExportWord(SCExportType::Position, kMiscVectorBase, source);
    SetSelects(word, selects);
    SetMark(SCExportMark::Position, i32(AppendCf(copy_->cf, word)));
  }
  for (const auto& [output, reg] : outputs) {
    // The point size has no parameter export to bring its stream-output writes along, so they are
    // emitted here. The two indices get theirs in EmitCopyParameterExport.
    if (KindOf(*output) == kPointSize) EmitStreamOutputWrites(output->reg, reg, stream, copy_->cf, copy_->alu);
  }
}

}  // namespace qor::sc
