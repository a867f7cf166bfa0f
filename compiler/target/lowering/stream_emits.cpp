// Where in the rings the vertices of a geometry shader go.
#include <functional>

#include "compiler/cfg/structure/block_editing.h"
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

constexpr u32 kAllStreams = LowMask(kMaxStreams);
constexpr u32 kOffsetSrc = 2;
// So far outside the ring that the hardware drops the write.
constexpr u32 kOutOfRange = 0xFFF00000;

// Sources count from 1, so the second exists once numSrcs is 2. If it is of type Memory there is
// no index, and Io().index alone names the register.
bool IsIndexedWrite(const SCInst* write) {
  return write->numSrcs >= kOffsetSrc && write->GetSrcType(kOffsetSrc) != RegType::Memory;
}

// ---- The streams of the writes

// By block id: a bit for each stream that may emit next, seen from the start of the block.
class NextStreams {
 public:
  explicit NextStreams(SCShaderUnit& unit) : atStart_(unit.Compiler().PassArena(), unit.NumBlockIds()) {
    // A block takes its set from its successors, so the blocks are visited last to first. A loop's
    // back edge leads to a block visited later in the pass, hence the repeat until a pass changes
    // nothing. Bits are only added from pass to pass, so this ends.
    for (bool changed = true; std::exchange(changed, false);) {
      for (const SCBlock* const block : Reversed(unit.Blocks())) {
        const auto insts = block->Insts();
        const auto emit = std::find_if(insts.begin(), insts.end(), std::mem_fn(&SCInst::EmitsVertex));
        // The first emit hides what follows it: a block that emits to stream 2 and then to stream
        // 0 has the value 4, bit 2 alone.
        const u32 streams = emit == insts.end() ? AtEnd(block) : 1u << (*emit)->Io().stream;
        changed |= std::exchange(atStart_[block->Id()], streams) != streams;
      }
    }
  }

  u32 AtEnd(const SCBlock* block) const {
    // No emit follows the exit, so a write that only leads here gets an empty set, and
    // WriteToStreams erases it without a clone.
    if (block->IsExit()) return 0;
    // Flow is not followed into a callee or back to a caller, so any stream may come next.
    u32 streams = block->IsCallBlock() || block->IsSubrExit() ? kAllStreams : 0;
    for (const SCBlock* const succ : block->succs) streams |= atStart_[succ->Id()];
    return streams;
  }

 private:
  SCArenaVector<u32> atStart_;
};

// One write for each of the streams that has the register.
void WriteToStreams(SCInst* write, u32 streams) {
  const SCTarget& target = write->Unit().Target();
  // For streams 0b101 the write is cloned for streams 0 and 2. An indexed write may reach any
  // register, so there it is enough that the stream is declared.
  for (const u32 stream : SetBits(streams)) {
    const bool isTaken = IsIndexedWrite(write) ? target.state.streams[stream].isDeclared
                                               : target.IsStreamRegisterUsed(stream, write->Io().index);
    if (isTaken) SCSymbolBuilder::After(write).Insert(write->Clone())->Io().stream = stream;
  }
  write->Block()->EraseInst(write);
}

// ---- The places of the vertices

// In LDS the registers of a vertex lie together, and offsets count registers. In memory one dword of all the vertices
// does, and offsets count bytes.
class EmitLowering {
 public:
  // The limit is checked only if an emit lies in an if or a loop. Otherwise total_ stays 0 and the
  // offsets simply advance.
  explicit EmitLowering(SCShaderUnit& unit)
      : unit_(unit),
        isInLds_(unit.Target().GeometryRingsInLds()),
        maxVertices_(unit.geometry.maxOutputVertices),
        mayOverflow_(unit.flags.HasAny(UnitFlag::EmitsInIf | UnitFlag::EmitsInLoop)),
        stopsWhenFull_(mayOverflow_ && unit.Compiler().IsOptionEnabled(Option::GsMaxEmitControl)),
        hasSeveralStreams_(unit.Target().GetSingleDeclaredStream() < 0) {}

  void Run() {
    // Gathered first, because the lowering inserts code and splits the blocks that this walk goes
    // through.
    SCArenaVector<SCInst*> insts(unit_.Compiler().PassArena());
    for (const SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::RingWrite) || inst->EmitsVertex()) insts.push_back(inst);
      }
    }
    // These symbols are assigned anew at each emit. A write thus reads the offset that holds at
    // its own place, in whatever order the two are lowered.
    total_ = NewCounter();
    for (SCIlSymbol*& offset : offsets_) offset = NewCounter();
    // From the last, so that splitting a block moves each instruction only once.
    for (SCInst* const inst : Reversed(insts)) inst->EmitsVertex() ? LowerEmit(inst) : LowerWrite(inst);
    if (stopsWhenFull_) MarkFunctionEnds();
  }

 private:
  SCIlSymbol* NewCounter() const {
    return SCSymbolBuilder::AtEnd(unit_.Entry()).Compute(IrOp::Mov, kChannelsX, {IntLiteral(0)});
  }

  u32 VertexPitch(u32 stream) const { return isInLds_ ? unit_.Target().GetStreamRegisterBound(stream) : sizeof(u32); }

  void LowerWrite(SCInst* write) const {
    // In LDS, with 5 registers to a vertex, register 3 of vertex 2 is at 2 * 5 + 3 = 13. In
    // memory, with 4 channels and at most 10 vertices, a register spans 160 bytes, which puts the
    // same one at 3 * 160 + 2 * 4 = 488.
    const u32 registerPitch = isInLds_ ? 1 : kNumChannels * sizeof(u32) * maxVertices_;
    const SCSymbolBuilder b = SCSymbolBuilder::Before(write);
    SCIlSymbol* const vertex = offsets_[write->Io().stream];
    if (!IsIndexedWrite(write)) {
      ReplaceSrc(write, kOffsetSrc,
                 b.ComputeScalar(IrOp::IAdd, {vertex, IntLiteral(registerPitch * write->Io().index)}));
    } else if (isInLds_) {
      ReplaceSrc(write, kOffsetSrc, b.ComputeScalar(IrOp::IAdd, {SourceOf(write, kOffsetSrc), vertex}));
    } else {
      ReplaceSrc(write, kOffsetSrc,
                 b.ComputeScalar(IrOp::UMad24, {SourceOf(write, kOffsetSrc), IntLiteral(registerPitch), vertex}));
    }
  }

  void LowerEmit(SCInst* emit) const {
    const u32 stream = emit->Io().stream;
    // Comes before the builders are made, since it splits the block at the emit.
    if (stopsWhenFull_) ReturnIfFull(emit);
    const SCSymbolBuilder b = SCSymbolBuilder::After(emit);
    if (mayOverflow_) {
      if (hasSeveralStreams_) AddSrc(emit, HasRoom(SCSymbolBuilder::Before(emit)));
      // The limit is on the vertices of all streams together.
      const SCIlSource hasMoreRoom =
          hasSeveralStreams_
              ? b.ComputeScalar(IrOp::UGt, {IntLiteral(maxVertices_ - 1), total_})
              : b.ComputeScalar(IrOp::UGt, {IntLiteral(VertexPitch(stream) * (maxVertices_ - 1)), offsets_[stream]});
      // The test asks whether another vertex fits after this one. With a limit of 4, 3 > total_
      // holds for 0 to 2 and fails at the fourth emit, which sends the offsets of all streams out
      // of range. Later emits fail it too and set kOutOfRange again, so the additions below do not
      // pile up and wrap to a valid offset.
      for (SCIlSymbol* const offset : offsets_) {
        b.Emit(IrOp::Select, {offset, kChannelsX}, {hasMoreRoom, IntLiteral(kOutOfRange), offset});
      }
      // Follows the compare, which needs the count before this emit. In the remaining case the
      // stream's own offset serves as the count.
      if (hasSeveralStreams_ || stopsWhenFull_) b.Emit(IrOp::IAdd, {total_, kChannelsX}, {total_, IntLiteral(1)});
    }
    b.Emit(IrOp::IAdd, {offsets_[stream], kChannelsX}, {offsets_[stream], IntLiteral(VertexPitch(stream))});
  }

  SCIlSource HasRoom(const SCSymbolBuilder& b) const {
    return b.ComputeScalar(IrOp::UGt, {IntLiteral(maxVertices_), total_});
  }

  void ReturnIfFull(SCInst* emit) const {
    // Computed before the split, so that it stays in the block that branches. The arm runs when
    // the result is zero, and its return waits in pendingReturns.
    SCIlSymbol* const hasRoom = HasRoom(SCSymbolBuilder::Before(emit)).symbol;
    SCBlock* const arm = InsertSimpleBefore(SplitBlockAt(emit));
    WrapInIf(NewIfTest(unit_, Condition::Zero, hasRoom), arm, arm);
    unit_.pendingReturns.push_back(SCSymbolBuilder::AtEnd(arm).Insert(SCCreateInst(unit_, IrOp::Return)));
  }

  void MarkFunctionEnds() const {
    for (SCBlock* const exit : unit_.Blocks()) {
      if (!exit->IsExit() && !exit->IsSubrExit()) continue;
      // The blocks end up in the order predecessor, end, last, exit. SplitEdge links the new end
      // block into the flow, and InsertBlockBefore gives it its place in the list.
      SCBlock* const last = InsertSimpleBefore(exit);
      SCBlock* const end = unit_.NewBlock<SCInlineFuncEndBlock>(0);
      last->Prev()->SplitEdge(last, end);
      unit_.InsertBlockBefore(last, end);
    }
  }

  SCShaderUnit& unit_;
  bool isInLds_;
  u32 maxVertices_;
  bool mayOverflow_;
  bool stopsWhenFull_;
  bool hasSeveralStreams_;
  SCIlSymbol* total_ = nullptr;                     // The vertices so far.
  std::array<SCIlSymbol*, kMaxStreams> offsets_{};  // Of each stream's next vertex.
};

}  // namespace

// LowerStreamEmits picks a write's vertex offset by the stream set here, and it fills the source
// that marks a write as indexed, so this pass must run first.
void AssignEmitStreams(SCShaderUnit& unit) {
  const NextStreams next(unit);
  for (const SCBlock* const block : unit.Blocks()) {
    u32 streams = next.AtEnd(block);
    for (SCInst* inst = block->EndMarker()->Prev(); !inst->IsMarker();) {
      // The step back is taken before the write is erased. Its clones go in behind it, where the
      // walk has already been.
      SCInst* const current = std::exchange(inst, inst->Prev());
      if (current->EmitsVertex()) streams = 1u << current->Io().stream;
      if (current->Is(IrOp::RingWrite)) WriteToStreams(current, streams);
    }
  }
}

void LowerStreamEmits(SCShaderUnit& unit) { EmitLowering(unit).Run(); }

}  // namespace qor::sc
