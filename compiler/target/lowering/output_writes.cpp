// The outputs that the hardware does not take as the program writes them.
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

// Rewrites the output writes in a unit's exit block into the forms that the export instructions or
// LDS accept. Vertex and domain shaders pack scalar outputs into one vector, pair 16-bit outputs,
// or, as a local stage, store whole registers to LDS; pixel shaders fold depth, stencil and sample
// mask together. The steps share unit.outputs, whose pointers name the writes, so a step that
// erases a write also redirects the pointers that later code follows. New computations go at the
// end of the block before the exit block, which keeps them ahead of the writes that read them.
constexpr u32 kDwordBytes = sizeof(u32);
constexpr u32 kRegisterBytes = kNumChannels * kDwordBytes;

// Replicates the first channel that the write's mask selects, so a scalar written to y is read
// from y. An empty mask falls back to x, which keeps First() from being asked of an empty set.
SCIlSource ScalarOf(const SCInst* write) {
  return SourceOf(write, 1).Channel(write->WrittenChannels().Empty() ? kX : write->WrittenChannels().First());
}

// ---- 16-bit outputs

void PackPair(SCInst* low, SCInst* high) {
  // The permute's selector; its operands are low's value first and high's second, and exchanging
  // them would exchange the halves.
  constexpr u32 kLowHalves = 0x01000504;
  // The client's list can name one register twice or a write that is already dead, and neither can
  // be merged. The mask of high must not be empty because its first channel supplies the packed
  // semantic below.
  if (low == high || !low->IsLive() || !high->IsLive() || high->WrittenChannels().Empty()) return;
  const ChannelSet channels = low->WrittenChannels() | high->WrittenChannels();
  // The permute stands before low, so the source of high must already be defined at that point. It
  // covers the union of both masks: low writing xy and high writing xyz gives xyz.
  ReplaceSrc(low, 1,
             SCSymbolBuilder::Before(low).Compute(IrOp::BytePermute, channels,
                                                  {SourceOf(low, 1), SourceOf(high, 1), IntLiteral(kLowHalves)}));
  low->mask.Add(channels - low->WrittenChannels());
  low->Io().isPaired = true;
  // Records which semantic sits in the upper halves. This has to be read before high is erased,
  // since nothing else keeps it.
  low->Io().packedSemantic = high->Io().channels[high->WrittenChannels().First()].index;
  high->Block()->EraseInst(high);
}

// Looks the register up without creating it, so an output that the program never declared gives
// null and its pair is skipped.
SCInst* FindOutputWrite(SCShaderUnit& unit, i32 number) {
  const SCIlSymbol* const output = unit.symbols.Find(RegType::StageIo, number);
  return output ? output->GetDefInst() : nullptr;
}

// ---- Outputs in LDS

// Two channels at a time.
void StoreRegister(const SCSymbolBuilder& b, const SCIlSource& vertexAddress, const SCInst* write) {
  SCIlSymbol* const lds = b.Unit().symbols.GetOrCreate(RegType::Lds, 0);
  const SCIlSource value = SourceOf(write, 1);
  for (ChannelSet remaining = write->WrittenChannels(); !remaining.Empty();) {
    const u32 first = remaining.First();
    remaining.Clear(first);
    // Register 2 starts at byte 32, and its z is at 32 + 8 = 40. The index must not exceed
    // outputs.highestRegister, or the store would run into the next vertex's stride.
    const u32 offset = write->Io().index * kRegisterBytes + first * kDwordBytes;
    const SCIlSource address = b.ComputeScalar(IrOp::IAdd, {vertexAddress, IntLiteral(offset)});
    if (remaining.Empty()) {
      b.Emit(IrOp::LdsWrite, lds, {address, value.Channel(first)});
    } else {
      const u32 second = remaining.First();
      remaining.Clear(second);
      // The second offset counts channels from the first address, not bytes. A mask of xyw gives
      // one double write of x and y with offset 1 and a single write of w; a mask of xw gives one
      // double write with offset 3.
      b.Emit(IrOp::LdsWrite2, lds, {address, value.Channel(first), value.Channel(second)})->Memory().secondOffset =
          second - first;
    }
  }
}

// ---- Depth and stencil

// At the centroid, unless the shader runs for each sample.
SCIlSource ReadRasterizedDepth(SCShaderUnit& unit) {
  // Gathered over the entry block in case no position is found there. The sample index that
  // LowerPixelSystemInputs declares is interpolated at the sample, so it counts here too.
  bool runsPerSample = false;
  for (SCInst* const input : unit.Entry()->Insts()) {
    if (!input->Is(IrOp::PixelInput)) continue;
    IoPayload& io = input->Io();
    runsPerSample |= io.interpolation.atSample;
    for (const ChannelSemantic channel : io.channels) {
      runsPerSample |= channel.usage == ChannelUsage::SampleIndex;
      if (channel.mode == 0 || channel.usage != ChannelUsage::Position) continue;
      // The program may have declared only x or y of its position, so the semantic is copied to z
      // to have the depth delivered as well.
      io.channels[kZ] = channel;
      return {input->GetDstSymbol(), kZZZZ};
    }
  }

  // Asked before GetOrCreate, which would make the answer always false. A window position that the
  // program declared itself keeps its interpolation and channels.
  const bool isNew = !unit.symbols.Find(RegType::WindowPosition, 0);
  SCIlSymbol* const position = unit.symbols.GetOrCreate(RegType::WindowPosition, 0);
  if (isNew) {
    IoPayload& io = position->GetInputDecl()->Io();
    io.interpolation = {.atSample = runsPerSample, .noPerspective = true};
    io.channels.fill({0, ChannelUsage::WindowPosition, kDeclaredByCompiler});
  }
  return {position, kZZZZ};
}

// The early depth test relies on the bound that the program promises, so the promise is enforced.
void LowerBoundedDepthOutput(SCShaderUnit& unit, SCInst* write) {
  // Must be read before the destination becomes the plain depth register, because the register
  // type is the only record of the promise here.
  const bool onlyDecreases = write->DstType() == RegType::DepthLessEqual;
  unit.Target().state.depthBound = onlyDecreases ? DepthBound::LessEqual : DepthBound::GreaterEqual;
  write->SetOperandReg(0, RegType::Depth, 0);
  if (unit.Compiler().IsOptionEnabled(Option::IgnoreConservativeDepthClamp)) return;

  const SCSymbolBuilder b = SCSymbolBuilder::AtEnd(unit.Exit()->Prev());
  // With a rasterized depth of 0.5 and a promise of less or equal, a written 0.7 becomes min(0.7,
  // 0.5) = 0.5, while 0.3 stays as it is.
  ReplaceSrc(write, 1,
             b.ComputeScalar(onlyDecreases ? IrOp::FMin : IrOp::FMax, {ScalarOf(write), ReadRasterizedDepth(unit)}));
}

// The operand of the stencil operation travels in the byte above the reference value.
void CombineStencilValues(SCShaderUnit& unit) {
  // An operand of 2 and a reference of 0x80 combine to 0x280. Without a reference the operand's
  // write itself becomes the stencil write, carrying 0x200.
  StageOutputs& outputs = unit.outputs;
  const SCSymbolBuilder b = SCSymbolBuilder::AtEnd(unit.Exit()->Prev());
  const SCIlSource shifted = b.ComputeScalar(IrOp::Shl, {ScalarOf(outputs.stencilOp), IntLiteral(8)});
  if (!outputs.stencil) {
    ReplaceSrc(outputs.stencilOp, 1, shifted);
    outputs.stencilOp->SetOperandReg(0, RegType::Stencil, 0);
    return;
  }
  ReplaceSrc(outputs.stencil, 1, b.ComputeScalar(IrOp::Or, {shifted, ScalarOf(outputs.stencil)}));
  // Erases the operand's write and leaves both pointers on the reference's write, so later code
  // still sees that an operand was written.
  unit.Exit()->EraseInst(std::exchange(outputs.stencilOp, outputs.stencil));
}

}  // namespace

// The position in `writes` decides the channel: entry 2 lands in z whichever channel it was
// written to before. The writes must share the block of `kept`, and apart from `kept` none may
// appear twice, since each is erased once.
SCInst* MergeScalarWrites(const std::array<SCInst*, kNumChannels>& writes, SCInst* kept, ChannelSet carried) {
  SCBlock* const exit = kept->Block();
  SCIlSymbol* const vector = kept->Unit().NewTempSymbol();
  ChannelSet channels;
  // A copy, because `kept` is usually one of the writes read below, and changing its semantics in
  // place could overwrite an entry before it is read.
  std::array<ChannelSemantic, kNumChannels> semantics = kept->Io().channels;
  for (const u32 channel : kAllChannels) {
    // A carried channel keeps the value that `kept` already exports there, unless one of the
    // writes supplies that channel.
    if (!carried.Has(channel) || writes[channel]) continue;
    SCSymbolBuilder::AtEnd(exit->Prev())
        .Emit(IrOp::Mov, {vector, ChannelMask::Of(channel)}, {SourceOf(kept, 1).Channel(channel)});
    channels.Set(channel);
  }
  for (const u32 channel : kAllChannels) {
    const SCInst* const write = writes[channel];
    if (!write) continue;
    SCSymbolBuilder::AtEnd(exit->Prev()).Emit(IrOp::Mov, {vector, ChannelMask::Of(channel)}, {ScalarOf(write)});
    if (!write->WrittenChannels().Empty()) semantics[channel] = write->Io().channels[write->WrittenChannels().First()];
    channels.Set(channel);
  }
  for (SCInst* const write : writes) {
    if (write && write != kept) exit->EraseInst(write);
  }
  // Mask, semantics and source change only now, since ScalarOf reads the old mask and source of
  // `kept` in the loop above.
  kept->mask = channels;
  kept->Io().channels = semantics;
  ReplaceSrc(kept, 1, vector);
  return kept;
}

void ExportPrimitiveId(SCShaderUnit& unit) {
  // Takes the register after the highest one in use and raises the count with it: if 3 was the
  // highest, the identity goes to 4.
  const i32 number = ++unit.outputs.highestRegister;
  SCIlSymbol* const output = unit.symbols.GetOrCreate(RegType::StageIo, number);
  SCInst* const write = output->GetDefInst();
  write->Io().channels.fill({u16(number), ChannelUsage::PrimitiveId});
  unit.io.mode = IoDeclMode::Generic;

  const bool goesToRing = unit.StageTarget().RunsAsExportStage();
  if (goesToRing) {
    // As an export stage the unit writes to the ring, so the write is redirected to memory under
    // the same number, and the move below then fills all four channels instead of x alone.
    write->SetOperandSymbol(0, unit.symbols.GetOrCreate(RegType::Memory, number));
    write->GetDstSymbol()->AddDef(write);
  }
  const SCIlSource id(unit.symbols.GetOrCreate(RegType::PrimitiveId, 0), kXXXX);
  SCSymbolBuilder::AtEnd(unit.Exit()->Prev()).Emit(IrOp::Mov, {output, goesToRing ? kAllChannels : kChannelsX}, {id});
}

void PackMiscVector(SCShaderUnit& unit) {
  StageOutputs& outputs = unit.outputs;
  // A point size alone already has its own export and stays untouched. Past this test at least one
  // write exists, so the search below finds one.
  if (!outputs.edgeFlag && !outputs.renderTargetIndex && !outputs.viewportIndex) return;
  const std::array writes{outputs.pointSize, outputs.edgeFlag, outputs.renderTargetIndex, outputs.viewportIndex};
  SCInst* const kept = *std::find_if(writes.begin(), writes.end(), [](const SCInst* write) { return write; });
  MergeScalarWrites(writes, kept);
  // Tests only whether there was an edge flag; the merge may have erased the write that the
  // pointer names.
  if (outputs.edgeFlag) ExportAsPointSize(unit, kept);
}

void ExportAsPointSize(SCShaderUnit& unit, SCInst* kept) {
  kept->SetOperandReg(0, RegType::PointSize, 0);
  kept->Io().channels[kY].usage = ChannelUsage::PointSize;
  unit.outputs.pointSize = kept;
}

// Unless the client says which belong together, they pair up in their order.
void PackOutputPairs(SCShaderUnit& unit) {
  const SCChipInfo& chip = unit.Compiler().Chip();
  for (const SCOutputPair pair : std::span(chip.outputPairs, chip.outputPairCount)) {
    SCInst* const low = FindOutputWrite(unit, pair.lowRegister);
    SCInst* const high = FindOutputWrite(unit, pair.highRegister);
    if (pair.isPacked && low && high) PackPair(low, high);
  }
  // A list from the client replaces the default pairing entirely, even if none of its pairs is
  // packed.
  if (chip.outputPairCount != 0) return;

  SCInst* waiting = nullptr;
  for (SCInst* const write : unit.Exit()->Insts()) {
    if (!write->IsOutputWrite() || !write->Io().isHalf) continue;
    // The first half is stored and the exchange yields null; the second yields the first and
    // empties the slot. Of three halves the third stays alone. PackPair erases the instruction
    // that the loop stands on.
    if (SCInst* const low = std::exchange(waiting, waiting ? nullptr : write)) PackPair(low, write);
  }
}

void WriteVertexOutputsToLds(SCShaderUnit& unit) {
  const bool isPadded = unit.Compiler().IsOptionEnabled(Option::AvoidTessBankConflicts);
  // With 2 as the highest register the stride is 3 * 16 = 48 bytes, or 52 with the padding, so
  // vertex 3 starts at 144 or 156.
  const u32 stride = u32(unit.outputs.highestRegister + 1) * kRegisterBytes + (isPadded ? kDwordBytes : 0);
  const InputLocation location = SCTarget::LocateLocalVertexIndex();
  const SCIlSource vertex(unit.symbols.GetOrCreate(RegType::VertexOffset, location.reg), location.swizzle);
  const SCSymbolBuilder b = SCSymbolBuilder::AtEnd(unit.Exit()->Prev());
  const SCIlSource address = b.ComputeScalar(IrOp::UMul24, {vertex, IntLiteral(stride)});

  for (SCInst* const write : unit.Exit()->Insts()) {
    if (!write->IsOutputWrite()) continue;
    const IoPayload& io = write->Io();
    unit.Target().AddOutputDeclaration({.semantic = SemanticOf(io.channels[kX].usage),
                                        .semanticIndex = io.index,
                                        .reg = io.index,
                                        .channels = kAllChannels});
    StoreRegister(b, address, write);
    unit.Exit()->EraseInst(write);
  }
  // The stores stand in the preceding block, so a fence at the end of the exit block follows all
  // of them.
  SCSymbolBuilder::AtEnd(unit.Exit()).EmitFence(RegType::Lds);
}

void MergePixelOutputs(SCShaderUnit& unit) {
  StageOutputs& outputs = unit.outputs;
  if (outputs.depth && outputs.depth->DstType() != RegType::Depth) LowerBoundedDepthOutput(unit, outputs.depth);
  if (outputs.stencilOp) CombineStencilValues(unit);

  // Depth goes to x, stencil to y and the sample mask to z; w is left null by the initializer and
  // counts as one of the nulls below.
  const std::array<SCInst*, kNumChannels> writes{outputs.depth, outputs.stencil ? outputs.stencil : outputs.stencilOp,
                                                 outputs.sampleMask};
  // More than two nulls means at most one output, which needs no merging. With two or more, depth
  // or stencil is among them, so `kept` below is never null.
  if (std::count(writes.begin(), writes.end(), nullptr) > 2) return;
  SCInst* const kept = MergeScalarWrites(writes, writes[kX] ? writes[kX] : writes[kY]);
  // The merge erased the other writes, so each pointer that was set now names the one that
  // remains.
  for (SCInst** const output : {&outputs.depth, &outputs.stencil, &outputs.stencilOp, &outputs.sampleMask}) {
    if (*output) *output = kept;
  }
}

}  // namespace qor::sc
