// The rewrite passes beside the matcher: unread image components, clusters of buffer accesses, unused scratch.
#include "compiler/peephole/passes.h"
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

// Holds one small program in the entry block and the helpers that append to it through b. The
// accesses that the helpers make share one address and one resource, so only opcode, offset and
// the fields that a test sets afterwards tell them apart.
struct PassFixture : MachineIrFixture {
  // The body runs after the member initialisers, so the shader gets a pointer to a finished
  // builder. The scratch tests fill that builder and watch the pass empty it.
  PassFixture() { compiler->shader.builder = &builder; }

  // The width comes apart from the mask because the two need not agree: mask 0b0111 with 4 dwords
  // is three components and a status, and mask 0b1111 with 2 dwords is packed halves. Source slot
  // 1 stays unfilled; the resource and the sampler belong in slots 2 and 3.
  SCMachineInstImage* Sample(u8 channelMask, u32 dwords) {
    SCMachineInstImage* const sample = &Create(ImageSample)->Cast<SCMachineInstImage>();
    sample->channelMask = channelMask;
    sample->SetNewDst(0, OperandKind::VirtualVgpr, 4 * dwords);
    MachineSrc(address).StoreIn(sample, 0);
    MachineSrc(resource).StoreIn(sample, 2);
    MachineSrc(sampler).StoreIn(sample, 3);
    b.Insert(sample);
    return sample;
  }

  // A merge of a single part serves as a reader whose source offset can be inspected later, which
  // is how the trim test sees where a read has moved.
  SCMachineInst* Read(SCMachineInst* value, u32 offset, u32 size) { return b.Emit(Merge, Part(value, offset, size)); }

  // Gives a reference to the inserted load, so that a caller can still set glc, tfe or a data
  // format before the pass runs.
  SCMachineInstBuffer& Load(MachineOp opcode, u32 offset) {
    SCMachineInstBuffer& load = b.Emit(opcode, address, 0, resource)->Cast<SCMachineInstBuffer>();
    load.offset = offset;
    return load;
  }
  // A store has no value that a reader could keep alive, so it is marked as kept. The merged store
  // must carry that mark on.
  SCMachineInstBuffer& Store(MachineOp opcode, u32 offset, MachineSrc data) {
    SCMachineInstBuffer& store = b.EmitVoid(opcode, address, 0, data, resource)->Cast<SCMachineInstBuffer>();
    store.offset = offset;
    store.SetKept();
    return store;
  }
  // An empty `at` has size 0 and selects the immediate offset. With a register in `at`, the offset
  // argument is ignored.
  SCMachineInst* ScalarLoad(u32 offset, MachineSrc at = {}) {
    return b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, resource, at.slot.size ? at : MachineSrc(offset), 0);
  }

  // Gives the number of merged accesses made, not of the members that went into them: three loads
  // that become one count as 1. The IR is verified after each run, so a test that looks only at
  // opcodes still catches a broken graph.
  u32 Cluster() {
    u32 merged = 0;
    EXPECT_EQ(compiler->Try([&] { merged = ClusterMemoryOps(compiler); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(VerifyMachineIr(cfg), "");
    return merged;
  }

  // The opcodes of the entry block from the first memory access on.
  std::vector<MachineOp> Accesses() const {
    std::vector<MachineOp> opcodes;
    for (const SCMachineInst* inst : entry->Insts()) {
      // Merges, inputs and fillers are skipped, so an expected list states just the order of the
      // memory accesses.
      if (inst->IsMemory()) opcodes.push_back(inst->Opcode());
    }
    return opcodes;
  }

  SCShaderResultBuilder builder{compiler};
  // Tests that need an access through a different address make a fresh input, since the helpers
  // use this one.
  SCMachineInst* const address = Input();
  SCMachineInst* const resource = Input(MachineReg::NewSgpr(16));
  SCMachineInst* const sampler = Input(MachineReg::NewSgpr(16));
};

// One image load, the byte ranges read from it, and what must be left. Both dword counts include
// the status dword where there is one, and it lies after the components.
struct TrimCase {
  const char* name;
  u8 channelMask;
  u32 dwords;
  bool status;
  std::vector<std::pair<u32, u32>> reads;  // Byte offset and size.
  u8 trimmedMask;
  u32 trimmedDwords;
  // Runs parallel to `reads`, one new offset for each, and is indexed without a bounds check: a
  // new case must fill both to the same length.
  std::vector<u32> movedOffsets;
};

TEST(ImageResultTrim, DisablesWhatNothingReads) {
  const TrimCase kCases[] = {
      {"one dword", 0b1111, 4, false, {{4, 4}}, 0b0010, 1, {0}},
      {"last two", 0b1111, 4, false, {{8, 8}}, 0b1100, 2, {0}},
      {"sparse channels", 0b1010, 2, false, {{4, 4}}, 0b1000, 1, {0}},
      {"every dword", 0b0111, 3, false, {{0, 4}, {4, 8}}, 0b0111, 3, {0, 4}},
      {"nothing read keeps one", 0b1111, 4, false, {}, 0b0001, 1, {}},
      {"status alone keeps the last component", 0b0111, 4, true, {{12, 4}}, 0b0100, 2, {4}},
      {"status and the first", 0b1111, 5, true, {{0, 4}, {16, 4}}, 0b0001, 2, {0, 4}},
      {"the high half of a component", 0b1111, 4, false, {{6, 2}}, 0b0010, 1, {2}},
      {"a read across two dwords", 0b1111, 4, false, {{6, 4}}, 0b0110, 2, {2}},
  };
  // Result dwords stand for the set mask bits in order. With mask 0b1010, dword 1 is channel 3, so
  // a read at byte 4 leaves 0b1000 and moves to byte 0. A read of 4 bytes at 6 touches dwords 1
  // and 2, so the mask becomes 0b0110 and the read moves to 6 - 4 = 2. When only the status at
  // byte 12 is read, one component must still stay, which puts the status at byte 4.
  for (const TrimCase& c : kCases) {
    PassFixture f;
    SCMachineInstImage* const sample = f.Sample(c.channelMask, c.dwords);
    sample->tfe = c.status;
    std::vector<SCMachineInst*> readers;
    for (const auto& [offset, size] : c.reads) readers.push_back(f.Read(sample, offset, size));
    ASSERT_EQ(f.compiler->Try([&] { TrimImageResults(f.compiler); }), SCError::None) << c.name;
    // The pass narrows the load in place, so the pointers to it and to its readers stay good after
    // the run.
    EXPECT_EQ(sample->channelMask, c.trimmedMask) << c.name;
    EXPECT_EQ(sample->GetDst()->size, 4 * c.trimmedDwords) << c.name;
    for (size_t i = 0; i < readers.size(); ++i) {
      EXPECT_EQ(readers[i]->GetSrcSlot(0).offset, c.movedOffsets[i]) << c.name << ", reader " << i;
    }
  }
}

TEST(ImageResultTrim, LeavesPackedResultsAndOtherLoads) {
  PassFixture f;
  // Four components in two dwords means two to a dword, so a dword no longer stands for one mask
  // bit. Only dword 1 is read, yet the mask and the 8 bytes must stay.
  SCMachineInstImage* const packed = f.Sample(0b1111, 2);
  packed->d16 = true;
  f.Read(packed, 4, 4);
  // A buffer load of which only the last dword is read keeps its 16 bytes: the pass narrows image
  // results alone.
  SCMachineInstBuffer& load = f.Load(BufferLoadDwordx4, 0);
  f.Read(&load, 12, 4);
  ASSERT_EQ(f.compiler->Try([&] { TrimImageResults(f.compiler); }), SCError::None);
  EXPECT_EQ(packed->channelMask, 0b1111);
  EXPECT_EQ(packed->GetDst()->size, 8u);
  EXPECT_EQ(load.GetDst()->size, 16u);
}

// The phi at the loop's header, which comes first in the walk, reads the result that the loop's body makes.
TEST(ImageResultTrim, CountsTheReadsAroundALoop) {
  PassFixture f;
  SCMachineInst* const initial = f.Input(MachineReg::NewVgpr(16));
  SCMachineInst* const after = f.b.Emit(VMovB32, 0);
  const SCLoopRegion* const loop = CreateLoopBefore(after);
  // The header's first successor is the loop's body. The sample goes there, so its result reaches
  // the phi around the back edge.
  f.b = MachineBuilder::AtEnd(loop->header->succs[0]);
  SCMachineInstImage* const sample = f.Sample(0b1111, 4);
  SCMachineInst* const phi = MachineBuilder::AfterPhis(loop->header).Emit(Phi, initial, sample);
  f.b = MachineBuilder::AtEnd(loop->header->succs[0]);
  // Just bytes 8 to 11 of the phi are wanted, but the phi itself reads all 16 bytes of the sample,
  // so no component may go.
  f.Read(phi, 8, 4);
  ASSERT_EQ(f.compiler->Try([&] { TrimImageResults(f.compiler); }), SCError::None);
  EXPECT_EQ(sample->channelMask, 0b1111);
  EXPECT_EQ(sample->GetDst()->size, 16u);
}

TEST(MemOpCluster, MergesAdjacentLoads) {
  PassFixture f;
  // The loads stand in the order 0, 8, 4, so the merge must go by offset and not by position in
  // the block.
  SCMachineInst* const readers[] = {f.Read(&f.Load(BufferLoadDword, 0), 0, 4),
                                    f.Read(&f.Load(BufferLoadDword, 8), 0, 4),
                                    f.Read(&f.Load(BufferLoadDword, 4), 0, 4)};
  EXPECT_EQ(f.Cluster(), 1u);
  EXPECT_EQ(f.Accesses(), std::vector<MachineOp>{BufferLoadDwordx3});
  const u32 offsets[] = {0, 8, 4};
  for (u32 i = 0; i < 3; ++i) {
    // Each old load gives way to a merge that takes its dword out of the wide result. The group
    // starts at offset 0, so a part's place in the result equals the old load's own offset.
    const SCMachineInst* const part = readers[i]->GetSrcDef(0);
    EXPECT_TRUE(part->Is(Merge));
    EXPECT_EQ(part->GetSrcSlot(0).offset, offsets[i]);
    EXPECT_TRUE(part->GetSrcDef(0)->Is(BufferLoadDwordx3));
  }

  // Loads marked differently merge, and the wide one carries every mark.
  for (const bool scalar : {false, true}) {
    PassFixture marked;
    SCMachineInst* const first = scalar ? marked.ScalarLoad(0) : &marked.Load(BufferLoadDword, 0);
    SCMachineInst* const second = scalar ? marked.ScalarLoad(4) : &marked.Load(BufferLoadDword, 4);
    first->flags.Set(MachineInstFlag::Vskip);
    second->flags.Set(MachineInstFlag::Needed);
    EXPECT_EQ(marked.Cluster(), 1u) << scalar;
    const SCMachineInst* wide = marked.entry->GetFirstInst();
    while (wide && !wide->IsMemory()) wide = wide->Next();
    // Size 8 is what shows the merge here, since a scalar load has the same opcode at either
    // width.
    ASSERT_TRUE(wide && wide->GetDst()->size == 8) << scalar;
    EXPECT_TRUE(wide->Has(MachineInstFlag::Vskip) && wide->Has(MachineInstFlag::Needed)) << scalar;
  }

  // The graph registers the wide access where it registered a member, and forgets the members that are gone.
  for (const bool isStore : {false, true}) {
    PassFixture registered;
    SCMachineInst* const first =
        isStore ? &registered.Store(BufferStoreDword, 0, registered.Input()) : &registered.Load(BufferLoadDword, 0);
    SCMachineInst* const second =
        isStore ? &registered.Store(BufferStoreDword, 4, registered.Input()) : &registered.Load(BufferLoadDword, 4);
    if (!isStore) registered.Read(second, 0, 4);
    // Registers just the second member. The count of 1 below shows that the entry passed to the
    // wide access, with none left over or added.
    registered.cfg.AddOperand(second);
    EXPECT_EQ(registered.Cluster(), 1u) << isStore;
    const SCMachineInst* wide = registered.entry->GetFirstInst();
    while (wide && !wide->IsMemory()) wide = wide->Next();
    ASSERT_TRUE(wide && wide != first && wide != second) << isStore;
    EXPECT_TRUE(registered.cfg.HoldsOperand(wide)) << isStore;
    EXPECT_FALSE(registered.cfg.HoldsOperand(second)) << isStore;
    EXPECT_EQ(registered.cfg.NumOperands(), 1u) << isStore;
  }
}

TEST(MemOpCluster, KeepsApartWhatMustStayApart) {
  // `build` fills a fresh fixture and `accesses` is the full opcode list expected after
  // clustering. Some cases merge in part, so the list is compared and not the merge count.
  struct Case {
    const char* name;
    std::function<void(PassFixture&)> build;
    std::vector<MachineOp> accesses;
  };
  // In the case of a load at 0xFFFFFFFC, its end is 0xFFFFFFFC + 4, which wraps to 0 in 32 bits.
  // That must not pass for the start of the load whose offset is in a register.
  const Case kCases[] = {
      {"a gap",
       [](PassFixture& f) { f.Load(BufferLoadDword, 0), f.Load(BufferLoadDword, 8); },
       {BufferLoadDword, BufferLoadDword}},
      {"a store between",
       [](PassFixture& f) {
         f.Load(BufferLoadDword, 0);
         // Bytes 64 to 67 overlap neither load, and the store still keeps them apart.
         f.Store(BufferStoreDword, 64, f.Input());
         f.Load(BufferLoadDword, 4);
       },
       {BufferLoadDword, BufferStoreDword, BufferLoadDword}},
      {"five dwords",
       [](PassFixture& f) {
         // Bytes 0 to 15 become one load of four dwords, and the fifth dword is left by itself.
         for (u32 i = 0; i < 5; ++i) f.Load(BufferLoadDword, 4 * i);
       },
       {BufferLoadDwordx4, BufferLoadDword}},
      {"another glc",
       [](PassFixture& f) {
         f.Load(BufferLoadDword, 0);
         f.Load(BufferLoadDword, 4).glc = true;
       },
       {BufferLoadDword, BufferLoadDword}},
      {"seventeen apart",
       [](PassFixture& f) {
         f.Store(BufferStoreDword, 0, f.Input());
         // The fillers touch no memory, so distance alone is what keeps these two adjacent stores
         // apart.
         for (u32 i = 0; i < 16; ++i) f.b.Emit(VNotB32, f.address);
         f.Store(BufferStoreDword, 4, f.Input());
       },
       {BufferStoreDword, BufferStoreDword}},
      {"three scalar dwords",
       [](PassFixture& f) {
         // The opcode does not tell the width, so two entries left of three mean that one pair
         // merged and the third load stayed alone.
         for (u32 i = 0; i < 3; ++i) f.ScalarLoad(4 * i);
       },
       {SBufferLoadDwordx, SBufferLoadDwordx}},
      {"a register offset",
       [](PassFixture& f) { f.ScalarLoad(0), f.ScalarLoad(0, f.Input(MachineReg::NewSgpr())); },
       {SBufferLoadDwordx, SBufferLoadDwordx}},
      // A load whose offset is in a register reads wherever the register says, not where a load that ends at 0 ends.
      {"a register offset before a load that ends at 0",
       [](PassFixture& f) { f.ScalarLoad(0, f.Input(MachineReg::NewSgpr())), f.ScalarLoad(0xFFFFFFFC); },
       {SBufferLoadDwordx, SBufferLoadDwordx}},
      {"a typed format",
       [](PassFixture& f) {
         f.Load(TbufferLoadFormatX, 0);
         f.Load(TbufferLoadFormatX, 4).Cast<SCMachineInstTbuffer>().dataFormat = BufferDataFormat::X16Y16;
       },
       {TbufferLoadFormatX, TbufferLoadFormatX}},
      // The merged access is made from the first of its group: what it could not carry stays first as well.
      {"a typed format first",
       [](PassFixture& f) {
         f.Load(TbufferLoadFormatX, 0).Cast<SCMachineInstTbuffer>().dataFormat = BufferDataFormat::X16Y16;
         f.Load(TbufferLoadFormatX, 4);
       },
       {TbufferLoadFormatX, TbufferLoadFormatX}},
      {"a status first",
       [](PassFixture& f) {
         // The status adds a dword to the first load's result, so its data and the next load's
         // would not lie side by side in a plain wide load.
         f.Load(BufferLoadDword, 0).tfe = true;
         f.Load(BufferLoadDword, 4);
       },
       {BufferLoadDword, BufferLoadDword}},
      {"scratch accesses",
       [](PassFixture& f) {
         // Within each pair the offsets are adjacent and the flags equal, so the scratch mark
         // alone must stop the merge, for loads and stores alike.
         f.Load(BufferLoadDword, 0).scratchAccess = true;
         f.Load(BufferLoadDword, 4).scratchAccess = true;
         f.Store(BufferStoreDword, 8, f.Input()).scratchAccess = true;
         f.Store(BufferStoreDword, 12, f.Input()).scratchAccess = true;
       },
       {BufferLoadDword, BufferLoadDword, BufferStoreDword, BufferStoreDword}},
  };
  for (const Case& c : kCases) {
    PassFixture f;
    c.build(f);
    f.Cluster();
    EXPECT_EQ(f.Accesses(), c.accesses) << c.name;
  }
}

TEST(MemOpCluster, MergesStoresOnlyPastWhatTheyCannotOverlap) {
  PassFixture f;
  f.Store(BufferStoreDword, 0, f.Input());
  f.Store(BufferStoreDword, 4, f.Input());
  f.Store(BufferStoreDword, 8, f.Input());
  EXPECT_EQ(f.Cluster(), 1u);
  EXPECT_EQ(f.Accesses(), std::vector<MachineOp>{BufferStoreDwordx3});
  // The merged store ends the block, where the last member stood: stores sink to the last of their
  // group.
  EXPECT_TRUE(f.entry->GetLastInst()->IsKept());

  // The first store must not sink past the wider one that overwrites its bytes.
  PassFixture overlap;
  overlap.Store(BufferStoreDword, 4, overlap.Input());
  overlap.Store(BufferStoreDwordx2, 0, overlap.Input(MachineReg::NewVgpr(8)));
  overlap.Store(BufferStoreDword, 8, overlap.Input());
  overlap.Cluster();
  // The stores at 0 and 8 merge and cover bytes 0 to 11. Had the one at 4 joined the one at 8
  // instead, its older value would land on bytes 4 to 7 after the two-dword store wrote them.
  EXPECT_EQ(overlap.Accesses(), (std::vector<MachineOp>{BufferStoreDword, BufferStoreDwordx3}));

  // Nor past a store through another address, which may be the same.
  PassFixture aliased;
  aliased.Store(BufferStoreDword, 0, aliased.Input());
  AtByteOffset(aliased.b.EmitVoid(BufferStoreDword, aliased.Input(), 0, aliased.Input(), aliased.resource))->SetKept();
  aliased.Store(BufferStoreDword, 4, aliased.Input());
  aliased.Cluster();
  EXPECT_EQ(aliased.Accesses(), (std::vector<MachineOp>{BufferStoreDword, BufferStoreDword, BufferStoreDword}));
}

// Where each store defines a token of its own, the merged store reads the token from before the first and defines
// the last one's.
TEST(MemOpCluster, MergedStoresKeepTheTokenChain) {
  PassFixture f;
  SCMachineOperand* token = f.b.EmitTo(MachineReg::Of(OperandKind::UavToken), InitOpnd)->GetDst();
  const SCMachineInst* start = nullptr;
  // The first store, far from the others, is left alone: the merged ones follow it.
  for (const u32 offset : {64u, 0u, 4u, 8u}) {
    SCMachineInstBuffer& store = f.Store(BufferStoreDword, offset, f.Input());
    // Each store reads the token so far and defines the next, so `token` walks down the chain in
    // program order. The helper fills sources 0 to 3 of a store, which puts the token at 4; a load
    // has one source fewer, so its token is source 3.
    store.AppendSrc(token);
    token = store.SetDst(0, OperandKind::UavToken, 0, 4);
    // The store at 64 is adjacent to none of the others, so it survives, and its token is the one
    // that the merged store has to read.
    if (!start) start = &store;
  }
  SCMachineInst* const load = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource));
  load->AppendSrc(token);
  EXPECT_EQ(f.Cluster(), 1u);
  const SCMachineInst* const wide = load->GetSrcDef(3);
  ASSERT_TRUE(wide->Is(BufferStoreDwordx3));
  EXPECT_EQ(wide->GetSrcDef(4), start);

  // A store of the group that lies between the merged ones and stays reads what came before them, and the merged store
  // reads its token: the three stay in order.
  PassFixture between;
  token = between.b.EmitTo(MachineReg::Of(OperandKind::UavToken), InitOpnd)->GetDst();
  // Saved because the first store, which reads this token, is gone after the merge.
  const SCMachineInst* const init = token->def;
  std::vector<SCMachineInst*> stores;
  for (const u32 offset : {0u, 100u, 4u}) {
    SCMachineInstBuffer& store = between.Store(BufferStoreDword, offset, between.Input());
    store.AppendSrc(token);
    token = store.SetDst(0, OperandKind::UavToken, 0, 4);
    stores.push_back(&store);
  }
  SCMachineInst* const after = AtByteOffset(between.b.Emit(BufferLoadDword, between.address, 0, between.resource));
  after->AppendSrc(token);
  EXPECT_EQ(between.Cluster(), 1u);
  EXPECT_EQ(between.Accesses(), (std::vector<MachineOp>{BufferStoreDword, BufferStoreDwordx2, BufferLoadDword}));
  const SCMachineInst* const merged = after->GetSrcDef(3);
  ASSERT_TRUE(merged->Is(BufferStoreDwordx2));
  EXPECT_EQ(merged->GetSrcDef(4), stores[1]);
  // The store at 100 used to read the token of the store at 0. That store has sunk below it, so it
  // must read the initial token instead; keeping the old link would make the two wait on each
  // other.
  EXPECT_EQ(stores[1]->GetSrcDef(4), init);
}

TEST(MemOpCluster, MakesScalarLoadsAsWideAsTheRegistersAllow) {
  PassFixture f;
  for (u32 i = 0; i < 8; ++i) f.ScalarLoad(4 * i);
  f.Cluster();
  // Eight dwords are 32 bytes: one load where at least 90 scalar registers are available,
  // otherwise two loads of 16 bytes.
  const bool many = f.compiler->Isa().GetAvailableSgprs() >= 90;
  std::vector<u32> sizes;
  for (const SCMachineInst* inst : f.entry->Insts()) {
    if (inst->Is(SBufferLoadDwordx)) sizes.push_back(inst->GetDst()->size);
  }
  EXPECT_EQ(sizes, many ? std::vector<u32>{32} : (std::vector<u32>{16, 16}));
}

TEST(ScratchTrim, DropsTheSegmentsOnlyWhenNothingRefersToScratch) {
  PassFixture f;
  f.builder.AddScratchSegment(64, 1);
  ASSERT_EQ(f.compiler->Try([&] { TrimScratchSegments(f.compiler); }), SCError::None);
  // The program has no instruction that names scratch, so the segment goes.
  EXPECT_TRUE(f.builder.scratchSegments.empty());

  PassFixture kept;
  kept.builder.AddScratchSegment(64, 1);
  kept.NewBlock()->Append(kept.Create(InitOpnd));
  // Defining a scratch token is enough to count as a reference: no load or store uses it, and the
  // segment must still stay.
  kept.cfg.Blocks().Last()->Prev()->GetLastInst()->SetDst(0, OperandKind::ScratchToken, 0, 4);
  ASSERT_EQ(kept.compiler->Try([&] { TrimScratchSegments(kept.compiler); }), SCError::None);
  EXPECT_EQ(kept.builder.scratchSegments.size(), 1u);
}

}  // namespace
}  // namespace qor::test
