// The use masks of the state tracker, and the cache operations that their changes write.
#include "driver/hwl/resource/usage_tracker.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/memory/vid_mem_manager.h"
#include "platform/posix/testing.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;
using Object = SurfaceMetadata::Object;

constexpr u32 kWaitMemory = 0x3C, kSurfaceSync = 0x43, kEvent = 0x46, kEndOfPipe = 0x47;

// No allocation lies at this address. The mask tests use the pointer as an identity to compare
// with, so nothing on their path may dereference it.
GpuAllocation* const kOwn = reinterpret_cast<GpuAllocation*>(0x1000);

// A use added and taken away again leaves only what lasts until the next transition.
TEST(UsageMasksTest, UsesComeAndGo) {
  // `added` is the required mask once the use is in, `left` the mask after its release.
  // IndexBuffer adds 0x8040, bits 6 and 15. Its release clears bit 6, while bit 15 stays until a
  // transition takes it out.
  struct Case {
    Usage usage;
    u64 added, left;
  };
  using enum Usage;
  constexpr Case kCases[] = {
      {IndexBuffer, 0x8040, 0x8000},       {VertexBuffer, 0x20800, 0},       {StreamOutput, 0x40400, 0},
      {GeometryConstants, 0x20800, 0},     {PixelResource, 0x20100, 0},      {ComputeResource, 0x20002, 0},
      {PixelConstants, 0x20100, 0},        {ComputeConstants, 0x20002, 0},   {DepthStencil, 0x4008, 0},
      {RenderTarget, 0x2001, 0},           {ComputeUav, 0x60006, 0},         {OutputUav, 0x61B00, 0},
      {IndirectArguments, 0x8040, 0x8000}, {Blit21, 0x10080, 0x10000},       {Blit22, 0x8010, 0x8000},
      {Blit23, 0x10020, 0x10000},          {Blit24, 0x64502001, 0x64502001}, {Blit26, 0x50A001, 0x50A001},
  };
  // With the referenced memory equal to the subresource's own and no metadata set, the masks in
  // the table hold the memory's bits alone.
  const UseContext plain{.own = kOwn, .referenced = kOwn};
  for (const Case& c : kCases) {
    SCOPED_TRACE(ToUnderlying(c.usage));
    StateEntry entry;
    AddUse(entry, c.usage, plain);
    EXPECT_EQ(entry.required, c.added);
    RemoveUse(entry, c.usage, plain);
    EXPECT_EQ(entry.required, c.left);
    // A counter left above zero would not show in the mask here, but it would keep the bits
    // standing at a later release, so the counters are checked apart from it.
    EXPECT_EQ(entry.readerCount, 0);
    EXPECT_EQ(entry.useCounts, (std::array<u8, 9>{}));
  }
}

TEST(UsageMasksTest, MetadataAddsItsOwnUses) {
  UseContext context{.own = kOwn, .referenced = kOwn};
  context.metadata.inLayout = true;
  context.metadata.objects[Object::HierDepth] = reinterpret_cast<GpuAllocation*>(0x2000);

  // Bits 11, 40 and 43 go with the last reader; bit 17 with the last use that stands behind it.
  StateEntry entry;
  // Two readers stand behind one set of bits, so the first release leaves the mask whole. The
  // second brings the count to 0 and clears bits 11 and 43. Bits 17 and 38 follow because no bit
  // that they depend on is left.
  AddUse(entry, Usage::VertexBuffer, context);
  AddUse(entry, Usage::VertexBuffer, context);
  EXPECT_EQ(entry.required, 0x84000020800u);
  RemoveUse(entry, Usage::VertexBuffer, context);
  EXPECT_EQ(entry.required, 0x84000020800u);
  RemoveUse(entry, Usage::VertexBuffer, context);
  EXPECT_EQ(entry.required, 0u);

  // A release without its use changes nothing.
  AddUse(entry, Usage::DepthStencil, context);
  RemoveUse(entry, Usage::RenderTarget, context);
  EXPECT_EQ(entry.required, 0x2400004008u);
  // The counters are u8: a decrement from 0 would wrap to 255 and keep the bits of later render
  // target uses alive long after their release.
  EXPECT_EQ(entry.useCounts[8], 0);

  // Binding the metadata itself is another use than binding the memory.
  StateEntry target;
  // The same usage now refers to the hierarchical depth object, so it sets bits 33 and 36 instead
  // of the 0x2001 that it sets for the subresource's own memory.
  context.referenced = context.metadata.objects[Object::HierDepth];
  AddUse(target, Usage::RenderTarget, context);
  EXPECT_EQ(target.required, 0x1200000000u);
}

TEST(UsageMasksTest, TransitionsFlushWhatTheLastUsesWrote) {
  // The bits of a new use that make it wait for pixel shaders still reading the memory: 2, 5, 7,
  // 9, 10 and 12. Bits 0 and 3 are absent, so a colour or depth target does not wait for them.
  const TrackerConfig config{.shaderReads = 0x16A4};
  {
    // Nothing to make coherent.
    StateEntry entry{.current = 0x2001, .required = 0x2001};
    TransitionPlan plan;
    EXPECT_TRUE(PlanTransition(entry, config, plan));
    EXPECT_EQ(plan.surface, 0u);
    EXPECT_FALSE(plan.computeIdle || plan.vertexIdle || plan.pixelIdle || plan.event22 || plan.waitsForPipe);
  }
  {
    // Compute shaders wrote it; now a shader reads it.
    StateEntry entry{.current = 0x4, .required = 0x20800};
    TransitionPlan plan;
    EXPECT_TRUE(PlanTransition(entry, config, plan));
    EXPECT_TRUE(plan.computeIdle);
    EXPECT_EQ(plan.surface, ToUnderlying(pm4::CacheAction::Vector));
    EXPECT_EQ(entry.current, 0x20800u);
  }
  {
    // An unordered-access view needs its transition before every use.
    StateEntry entry{.current = 0x4, .required = 0x60006};
    TransitionPlan plan;
    EXPECT_FALSE(PlanTransition(entry, config, plan));
    EXPECT_EQ(plan.stage, pm4::Stage::Executor);
  }
  {
    // The prefetcher reads indices: their memory is synchronised in front of it.
    StateEntry entry{.current = 0x400, .required = 0x8040};
    TransitionPlan plan;
    PlanTransition(entry, config, plan);
    EXPECT_EQ(plan.stage, pm4::Stage::Prefetcher);
    EXPECT_EQ(plan.surface, ToUnderlying(pm4::CacheAction::WaitOtherWrites) | ToUnderlying(pm4::CacheAction::Vector));
    EXPECT_EQ(entry.required, 0x40u);
  }
}

// The same transition written over the raw masks of the hardware's table of uses, step by step, as a second reading of
// the named one.
struct RawPlan {
  // One cache control word for each memory that a subresource may have; 0 stands for no cache
  // action on that memory.
  u32 surface = 0, colorMetadata = 0, fragmentMask = 0, hierDepth = 0;
  bool computeIdle = false, vertexIdle = false, pixelIdle = false, event22 = false, waitsForPipe = false;
  bool executor = false;
};

// Here `p` is the current mask and `m` the required one, and both are updated in place. The steps
// depend on their order: many of them clear the bit of `p` that they have dealt with, and later
// tests look at what remains. The result is true when the entry needs no further transition for
// the same use.
bool RawTransition(u64& p, u64& m, u64 shaderReads, bool writeBackShared, RawPlan& plan) {
  // Without the shared write-back this is 0x8C00000, with it 0x8C40000. `invalidating` first
  // strips bit 18 from the word it is given, so that this bit comes from the setting alone.
  const u32 invalidate = (u32(writeBackShared) | 0x230) << 18;
  const auto invalidating = [&](u32 control) { return invalidate | (control & ~(1u << 18)); };
  const auto has = [](u64 mask, u32 bit) { return (mask >> bit & 1) != 0; };
  const auto clear = [&](u64 bits) { p &= ~bits; };
  u32& a = plan.surface;
  // The mask leaves out bit 0 itself, so memory that stays a colour target is not flushed between
  // its uses. The next line leaves out bit 3 for depth in the same way.
  if (has(p, 0) && (m & 0x1B8E0B881FFE)) a = 0x3FC0;
  if (has(p, 3) && (m & 0x1B8E0F981FF7)) a |= 0x4000;
  const bool accessed = (m & 0x1FFF) != 0;
  if (has(p, 10) && accessed) a |= 0x680003;
  // Writes are tested before reads. After a write (bit 12) any access waits and acts on the cache.
  // After a read (bit 11) the wait comes only with a bit of 0x16A4, which lacks bit 11, so a read
  // after a read waits for nothing. The pixel and compute steps below follow the same pattern.
  if (has(p, 12) && accessed) {
    a |= 0x400000, plan.vertexIdle = true;
  } else if (has(p, 11)) {
    plan.vertexIdle = (m & 0x16A4) != 0;
  }
  // Unlike the vertex step, the wait after pixel reads takes its mask from the caller, because the
  // tracker's configuration can widen it.
  if (has(p, 9) && accessed) {
    a |= 0x400000, plan.pixelIdle = true;
  } else if (has(p, 8)) {
    plan.pixelIdle = (m & shaderReads) != 0;
  }
  // After compute reads the mask is 0x16A5: bit 0 is in it too, so a new colour target waits for
  // compute shaders that still read the memory.
  if (has(p, 2) && accessed) {
    a |= 0x400000, plan.computeIdle = true;
  } else if (has(p, 1)) {
    plan.computeIdle = (m & 0x16A5) != 0;
  }
  // If the colour flush is already in the word, shown by its bit 6, the sync carries this flush as
  // well; otherwise an event has to do it. Clearing bit 13 settles the debt, so the next
  // transition does not flush again.
  if (has(p, 13) && (m & 0x7C000)) {
    if (a & 64) {
      a |= 0x2000000;
    } else {
      plan.event22 = true;
    }
    clear(1ull << 13);
  }
  if (has(p, 14) && (m & 0x471F067A000)) a |= 0x4000000, clear(1ull << 14);
  // This looks at `p` after bits 13 and 14 may have been cleared above. With `p` 0x2001 and `m`
  // 0x20800, the word is 0x2003FC0 and bit 13 is gone by now, so nothing is invalidated on top.
  // Tested earlier, bit 13 would add 0x8C00000 to the word.
  if (has(p, 18) && (m & 0x1E000)) {
    a = invalidating(a), clear(3ull << 17);
  } else if ((has(p, 17) && has(m, 16)) || (has(m, 17) && (p & 0x1E000))) {
    a = invalidating(a), clear(1ull << 17);
  }
  u32& b = plan.colorMetadata;
  if (has(p, 19) && (m & 0x8000000001)) b = 64;
  if (has(p, 21) && has(m, 22)) b |= 0x2000000, clear(1ull << 21);
  if (has(p, 22) && has(m, 21)) clear(1ull << 22), plan.event22 = true;
  // This must come before the next step, which clears bit 22. With bit 22 in `p` and bit 42 in
  // `m`, the word becomes 0x8C00000 here and the next line adds the wait for the pipe. In the
  // other order the invalidation would be lost.
  if (has(m, 42) && (p & 0x600000)) b = invalidating(b), clear(1ull << 42);
  if (has(p, 22) && (m & 0x40000200000)) clear(1ull << 22), plan.waitsForPipe = true;
  u32& t = plan.fragmentMask;
  if (has(p, 23) && (m & 0xF000000)) t = 64;
  // The fragment mask adds its own reason to wait for compute shaders, on top of what the memory's
  // bits decided above.
  if (has(p, 25) && (m & 0xF800000)) plan.computeIdle = true;
  if (has(p, 28) && (m & 0xF800000)) t |= 0x2000000, clear(1ull << 28);
  if (has(p, 32) && (m & 0x70000000)) {
    t = invalidating(t), clear(3ull << 31);
  } else if (has(m, 31) && (p & 0x70000000)) {
    t = invalidating(t), clear(1ull << 31);
  }
  // Bit 29 is cleared after the invalidation above, which counts it among the bits 28 to 30 that
  // it looks for in `p`.
  if (has(p, 29) && (m & 0x1D0000000)) clear(1ull << 29), plan.waitsForPipe = true;
  u32& f = plan.hierDepth;
  if (has(p, 33) && (m & 0x180C00000000)) f = 64;
  if (has(p, 34) && (m & 0x180A00000000)) f |= 0x4000;
  if (has(p, 36) && (m & 0x6000000000)) f |= 0x2000000, clear(1ull << 36);
  if (has(p, 37) && (m & 0x5000000000)) f |= 0x4000000, clear(1ull << 37);
  if (has(m, 38) && (p & 0x3000000000)) f = invalidating(f), clear(1ull << 38);
  // Bits 6 and 7 stand for uses read ahead of the executor; either one puts the sync in front of
  // the prefetcher.
  plan.executor = !has(m, 6) && !has(m, 7);
  // Bits 15, 16 and 30 last for one transition. They go before the masks are merged, so they stay
  // neither in `m` nor enter `p` from it.
  m &= ~0x40018000ull;
  // The two masks share no bit. Those of the first describe the latest use and are replaced as a
  // group, provided that the new use has one of them. Those of the second, such as 13 to 18, add
  // up and stay until a step above clears them.
  if (m & 0x1B8E0F981FFF) p = (p & ~0x1B8E0F981FFFull) | (m & 0x1B8E0F981FFF);
  p |= m & 0x471F067E000;
  // Bits 2, 9, 10 and 12 are shader and stream output writes. While one of them is required the
  // result is false, since each further use has to be made coherent with the one before.
  return (m & 0x1604) == 0;
}

TEST(UsageMasksTest, TransitionsAgreeWithTheRawTable) {
  // A fixed seed gives the same masks in each run, so a failure can be repeated. It must not be 0,
  // from which these shifts and exclusive ors would yield nothing but 0.
  u64 state = 0x9E3779B97F4A7C15;
  const auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  // Bits 0 to 44: bit 44 is the highest that the table of uses sets.
  constexpr u64 kUses = (u64{1} << 45) - 1;
  for (u32 i = 0; i < 100000; ++i) {
    // Sparse masks as well as dense ones, so that the tests of single bits meet both answers.
    const u64 p = (i % 2 ? next() : next() & next()) & kUses, m = (i % 3 ? next() & next() : next()) & kUses;
    const u32 setting = u32(next() & 3);
    const bool writeBackShared = (next() & 1) != 0;
    // The two random bits of `setting` become bit 3 and bit 0, the depth and colour targets. With
    // bit 0 in the mask, a move from 0x100 to 0x2001 waits for the pixel shaders; without it, it
    // does not.
    const u64 shaderReads = 0x16A4 | (setting & 2) << 2 | (setting & 1);
    StateEntry entry{.current = p, .required = m};
    TransitionPlan plan;
    const bool done = PlanTransition(entry, {.shaderReads = shaderReads, .writeBackShared = writeBackShared}, plan);
    // Both readings change their masks in place, so the raw one works on copies. `p` and `m` keep
    // the starting values for the trace below.
    u64 rawP = p, rawM = m;
    RawPlan raw;
    const bool rawDone = RawTransition(rawP, rawM, shaderReads, writeBackShared, raw);
    SCOPED_TRACE(testing::Message() << std::hex << "current " << p << ", required " << m);
    ASSERT_EQ(done, rawDone);
    ASSERT_EQ(entry.current, rawP);
    ASSERT_EQ(entry.required, rawM);
    ASSERT_EQ(plan.surface, raw.surface);
    ASSERT_EQ(plan.colorMetadata, raw.colorMetadata);
    ASSERT_EQ(plan.fragmentMask, raw.fragmentMask);
    ASSERT_EQ(plan.hierDepth, raw.hierDepth);
    ASSERT_EQ(plan.computeIdle, raw.computeIdle);
    ASSERT_EQ(plan.vertexIdle, raw.vertexIdle);
    ASSERT_EQ(plan.pixelIdle, raw.pixelIdle);
    ASSERT_EQ(plan.event22, raw.event22);
    ASSERT_EQ(plan.waitsForPipe, raw.waitsForPipe);
    ASSERT_EQ(plan.stage == pm4::Stage::Executor, raw.executor);
  }
}

// What each use adds and takes away, over the raw masks and counters of the table of uses, as a second reading of the
// named ones. The referenced memory is the subresource's own, a metadata object's (1 to 4, in the table's order:
// hierarchical depth, clear mask, fragment mask, compressed colour) or any other.
struct RawEntry {
  u64 m = 0;
  u16 readers = 0;
  // By index: 0 vertex writes, 1 compute reads, 2 compute writes, 3 pixel reads, 5 pixel writes, 7
  // stream output, 8 render targets; 4 and 6 count compute and pixel reads through a metadata
  // slot. Vertex reads are counted in `readers`.
  std::array<u8, 9> counts{};
};

struct RawUse {
  u32 referenced = 0;  // 0 own, 1-4 a metadata object, 5 other
  bool readsMetadata = false;
  bool metadataSlot = false;
  // Element 0 is unused, so that a value of `referenced` from 1 to 4 serves as the index.
  std::array<bool, 5> present{};  // of the metadata objects 1-4
};

// `code` is the numeric value of a Usage. Setting a bit twice leaves no trace in the mask, so
// where several uses may share a bit the counters record how many there are. Index buffers, depth
// targets and blits have no counter.
void RawAdd(RawEntry& e, u32 code, const RawUse& use) {
  u64& m = e.m;
  auto& c = e.counts;
  const bool own = use.referenced == 0, colorMetadata = use.referenced == 2 || use.referenced == 4;
  // Hierarchical depth comes before compressed colour: if both are present, only the first mask is
  // set. If the layout does not read its metadata, neither is.
  const auto byMetadata = [&](u64 withFirst, u64 withFourth) {
    if (use.readsMetadata) m |= use.present[1] ? withFirst : use.present[4] ? withFourth : 0;
  };
  const auto renderTail = [&] { m |= 0x20100, ++c[3], byMetadata(0x4800000000, 0x48000000000); };
  // A read of the subresource's own memory is counted as a pixel read. A read of a metadata object
  // sets that object's bits and leaves the counters alone.
  const auto commonTail = [&] {
    if (own) return renderTail();
    if (use.referenced == 1) m |= 0x4800000000;
    if (colorMetadata) m |= 0x48000000000;
  };
  switch (code) {
    case 0:
    case 19:
    case 20: m |= 0x8040; break;
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12: m |= 0x20800, ++e.readers, byMetadata(0x84000000000, 0x50000000000); break;
    case 2: ++c[7], m |= 0x40400; break;
    case 7:
      if (use.referenced == 3 || (own && use.metadataSlot)) {
        ++c[6], m |= 0x88000000 | (use.readsMetadata ? 0x48000000000 : 0);
      }
      commonTail();
      break;
    case 8:
      // The slot's count and bits come on top of the plain compute read, which the case below adds
      // by fall-through.
      if (use.metadataSlot) ++c[4], m |= 0x81000000 | (use.readsMetadata ? 0x60000000000 : 0);
      [[fallthrough]];
    case 14: m |= 0x20002, ++c[1], byMetadata(0x104000000000, 0x60000000000); break;
    case 13: commonTail(); break;
    case 15: m |= 0x4008 | (use.present[1] ? 0x2400000000 : 0); break;
    case 16:
      // As its own target, the memory with compressed colour and no fragment mask gets 0x502001
      // and is counted. A metadata object bound as the target gets just its own pair of bits,
      // without a count, and other memory gets nothing.
      if (own) {
        ++c[8], m |= 0x2001 | (use.present[2] || use.present[4] ? 0x500000 : 0) | (use.present[3] ? 0x24000000 : 0);
      } else {
        m |= colorMetadata ? 0x280000 : use.referenced == 3 ? 0x10800000 : use.referenced == 1 ? 0x1200000000 : 0;
      }
      break;
    case 17:
      if (own) ++c[1], ++c[2], m |= 0x60006;
      if (use.referenced == 3) m |= 0x183000000;
      break;
    case 18: ++e.readers, ++c[0], ++c[3], ++c[5], m |= 0x61B00; break;
    case 21: m |= 0x10080; break;
    case 22: m |= 0x8010; break;
    case 23: m |= 0x10020; break;
    // The release has no case for codes 24 to 26, so what they set outlasts it. That is why the
    // first table lists the same mask before and after for Blit24 and Blit26.
    case 24: m |= 0x64502001; break;
    case 25: m |= 0xA001 | (use.present[2] ? 0x500000 : 0) | (use.present[3] ? 0x24000000 : 0); break;
    case 26: m |= 0x50A001 | (use.present[3] ? 0x64000000 : 0); break;
  }
}

// Counts stop at 0: a release without its use takes nothing away.
template <typename Count>
bool RawRelease(Count& count) {
  // True just for the release that takes the count from 1 to 0. The test for 0 comes first and
  // keeps the unsigned count from wrapping.
  return count != 0 && --count == 0;
}

// Works in two steps: the switch clears the bits whose last use is gone, then the lines after it
// clear the bits that merely accompany others.
void RawRemove(RawEntry& e, u32 code, const RawUse& use) {
  u64& m = e.m;
  auto& c = e.counts;
  const auto clearIf = [&](bool released, u64 bits) {
    if (released) m &= ~bits;
  };
  const auto renderRelease = [&] { clearIf(RawRelease(c[3]), 0x800000100); };
  const auto depthRelease = [&] { clearIf(RawRelease(c[1]), 0x120000000002); };
  switch (code) {
    case 0:
    case 19:
    case 20: m &= ~0x40ull; break;
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12: clearIf(RawRelease(e.readers), 0x90000000800); break;
    case 2: clearIf(RawRelease(c[7]), 0x400); break;
    case 7:
      if (use.metadataSlot) clearIf(RawRelease(c[6]), 0x8008000000);
      [[fallthrough]];
    case 13: renderRelease(); break;
    case 8:
      if (use.metadataSlot) clearIf(RawRelease(c[4]), 0x1000000);
      [[fallthrough]];
    case 14: depthRelease(); break;
    case 15: m &= ~0x2400004008ull; break;
    case 16: clearIf(RawRelease(c[8]), 0x502001); break;
    case 17: {
      const bool read = RawRelease(c[1]), written = RawRelease(c[2]);
      clearIf(read, 2), clearIf(written, 4);
      break;
    }
    case 18: {
      // The four counts are lowered independently because other uses share them. A pixel resource
      // may still hold count 3, and with it bit 8, when count 5 falls to 0 and bit 9 goes.
      const bool reader = RawRelease(e.readers), vertexWrite = RawRelease(c[0]);
      const bool pixelRead = RawRelease(c[3]), pixelWrite = RawRelease(c[5]);
      clearIf(reader, 0x800), clearIf(vertexWrite, 0x1000), clearIf(pixelRead, 0x100), clearIf(pixelWrite, 0x200);
      break;
    }
    case 21: m &= ~0x80ull; break;
    case 22: m &= ~0x10ull; break;
    case 23: m &= ~0x20ull; break;
  }
  // These run after the switch, since they judge by what it has left. OutputUav's 0x61B00 is down
  // to 0x60000 by now; with none of bits 1, 8 and 11 set, bit 17 goes, and with none of bits 2, 9,
  // 10 and 12, bit 18 goes too. They apply to a release of any code.
  clearIf(!(m & 0x902), 0x20000);
  clearIf(!(m & 0x1604), 0x40000);
  clearIf(!(m & 0x9000000), 0x80000000);
  clearIf(!(m >> 25 & 1), 1ull << 32);
  clearIf(!(m & 0x38000000000), 1ull << 42);
  clearIf(!(m & 0x180800000000), 1ull << 38);
}

TEST(UsageMasksTest, UsesAgreeWithTheRawTable) {
  u64 state = 0x2545F4914F6CDD1D;
  const auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  // The order has to match the numbers 1 to 4 of RawUse::referenced; the loop below maps one to
  // the other by position.
  constexpr Object kObjects[] = {Object::HierDepth, Object::ClearMask, Object::FragmentMask, Object::CompressedColor};
  constexpr u32 kUsages = ToUnderlying(Usage::Blit26) + 1;
  // Six distinct addresses with no allocation behind them: 0 is the subresource's own memory, 1 to
  // 4 are the metadata objects and 5 is unrelated.
  std::array<GpuAllocation*, 6> memory;
  for (u32 i = 0; i < memory.size(); ++i) memory[i] = reinterpret_cast<GpuAllocation*>(u64{0x1000} * (i + 1));
  for (u32 i = 0; i < 100000; ++i) {
    RawUse use{.referenced = u32(next() % memory.size())};
    UseContext context{.own = memory[0]};
    for (u32 object = 1; object <= 4; ++object) {
      use.present[object] = (next() & 1) != 0;
      if (use.present[object]) context.metadata.objects[kObjects[object - 1]] = memory[object];
    }
    // An object that is absent from the context cannot be recognised by its address, so the raw
    // reading must treat such a reference as other memory.
    if (use.referenced >= 1 && use.referenced <= 4 && !use.present[use.referenced]) use.referenced = 5;
    context.referenced = memory[use.referenced];
    use.readsMetadata = context.metadata.inLayout = (next() & 1) != 0;
    use.metadataSlot = context.metadataSlot = (next() & 1) != 0;
    const u32 added = u32(next() % kUsages);
    // About half the releases match the use just added. The rest mostly meet counters at 0 and
    // check that a release without its use is harmless.
    const u32 removed = next() & 1 ? added : u32(next() % kUsages);
    // The starting mask is random while the counters start at 0, so the dependent bits are also
    // tested in combinations that no sequence of uses has built up.
    const u64 start = next() & next() & ((u64{1} << 45) - 1);
    SCOPED_TRACE(testing::Message() << "use " << added << " then release " << removed << ", memory " << use.referenced
                                    << std::hex << ", required " << start);

    StateEntry entry{.required = start};
    RawEntry raw{.m = start};
    AddUse(entry, Usage(added), context);
    RawAdd(raw, added, use);
    ASSERT_EQ(entry.required, raw.m);
    ASSERT_EQ(entry.readerCount, raw.readers);
    ASSERT_EQ(entry.useCounts, raw.counts);
    RemoveUse(entry, Usage(removed), context);
    RawRemove(raw, removed, use);
    ASSERT_EQ(entry.required, raw.m);
    ASSERT_EQ(entry.readerCount, raw.readers);
    ASSERT_EQ(entry.useCounts, raw.counts);
  }
}

// A resource that is its own single subresource. Both bases have a `state`, so the tests name the
// base to say which one they mean.
struct Surface final : TrackedResource, TrackedSubresource {
  TrackedResource& Parent() const override { return const_cast<Surface&>(*this); }
  GpuAllocation* Allocation() const override { return memory.get(); }
  SurfaceMetadata Metadata() const override { return metadata; }
  u32 MipCount() const override { return 1; }
  u32 SubresourceCount() const override { return 1; }
  TrackedSubresource& SubresourceAt(u32) const override { return const_cast<Surface&>(*this); }

  // These own the allocations; `metadata` holds plain pointers to them, so they have to live as
  // long as the surface is tracked.
  AllocationPtr memory, colorMetadata;
  SurfaceMetadata metadata;
};

using UsageTrackerTest = HwlTest;
QOR_ON_EACH_CHIP(UsageTrackerTest);

// A render target with compressed colour is read by a vertex shader: its memory and its metadata are flushed, after
// the pipe has drained, and the GPU runs all of it.
TEST_P(UsageTrackerTest, ReadingARenderTargetFlushesItsColour) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  SubresourceStateTracker* tracker = Hwl().StateTracker();
  ASSERT_NE(tracker, nullptr);

  Surface surface;
  surface.memory = Allocate(65536);
  surface.colorMetadata = Allocate(4096);
  surface.metadata.inLayout = true;
  surface.metadata.objects[Object::CompressedColor] = surface.colorMetadata.get();
  surface.metadata.sizes[Object::CompressedColor] = 4096;

  // Sends off what the setup has written, so that the buffer decoded below holds the two
  // transitions and not the earlier commands.
  Submit();
  tracker->Transition(surface, Usage::RenderTarget, 0);
  tracker->ApplyPending();
  // The release empties `required` but leaves the writes recorded in `current`. That record is
  // what makes the next transition flush.
  tracker->ReleaseUsage(&surface, surface.TrackedSubresource::state, Usage::RenderTarget, 0);
  tracker->Transition(surface, Usage::VertexResource, 0);
  tracker->ApplyPending();
  const DecodedBuffer buffer = Submit();

  // Between the preamble and the closing of the buffer.
  constexpr u32 kCacheBits = ~(1u << 18 | 1u << 31);
  // The buffer ends with a fence of the same opcode. The first match is therefore the transition's
  // own wait, and the check below makes sure that three packets follow it.
  const auto wait = std::ranges::find(buffer.packets, kEndOfPipe, &Packet::opcode);
  ASSERT_GE(buffer.packets.end() - wait, 4);
  EXPECT_EQ(wait[1].opcode, kWaitMemory);
  EXPECT_EQ(wait[2].opcode, kSurfaceSync);
  // This is the colour flush 0x3FC0 together with 0x2000000 for bit 13, the word that the raw
  // transition gives for a move from 0x2001 to 0x20800.
  EXPECT_EQ(wait[2].body[0] & kCacheBits, 0x2003FC0u);
  EXPECT_EQ(wait[2].body[2], u32(surface.memory->GetGpuAddress() >> 8));
  EXPECT_EQ(wait[3].opcode, kSurfaceSync);
  EXPECT_EQ(wait[3].body[0] & kCacheBits, 0x8C00000u);
  EXPECT_EQ(wait[3].body[2], u32(surface.colorMetadata->GetGpuAddress() >> 8));
  EXPECT_EQ(std::count(buffer.packets.begin(), wait, Packet{kEvent, {0x10}}), 0);
  // The GPU has written the count that the wait looks for.
  const GpuAddress fence = wait->body[1] | u64{Bits<0, 16>(wait->body[2])} << 32;
  EXPECT_EQ(wait[1].body[1], Low32(fence));
  EXPECT_EQ(Read(fence, 1), std::vector{wait->body[3]});

  // The same transition again finds nothing to do.
  tracker->Transition(surface, Usage::VertexResource, 1);
  tracker->ApplyPending();
  EXPECT_EQ(Submit().Count(kSurfaceSync), 0u);
}

// Writes that went past the colour caches are flushed by an event when nothing waits for colour writes.
TEST_P(UsageTrackerTest, ComputeAfterUncachedColourWritesFlushesByEvent) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  SubresourceStateTracker& tracker = *Hwl().StateTracker();
  Surface surface;
  surface.memory = Allocate(4096);
  // Bit 13 is set without bit 0, so the sync word has no colour flush to join and the plan falls
  // back to the event, whose number 22 is the 0x16 expected below.
  surface.TrackedSubresource::state.current = 0x2000;

  Submit();
  tracker.Transition(surface, Usage::ComputeUav, 0);
  tracker.ApplyPending();
  const DecodedBuffer buffer = Submit();
  EXPECT_TRUE(buffer.Has({kEvent, {0x16}}));
  EXPECT_EQ(buffer.Count(kEndOfPipe), 1u);  // the buffer's own fence only
  // The unordered-access use keeps the entry queued, and the surface is a local: it has to leave
  // the tracker before it goes out of scope. The cast picks one of the surface's two entries.
  tracker.ReleaseEntry(static_cast<TrackedSubresource&>(surface));
}

// Memory that pixel shaders read becomes a colour target without waiting for them, until a draw has forced its
// sample count: then, by the default setting, a colour or depth target waits for the pixel shaders first.
TEST_P(UsageTrackerTest, AForcedSampleCountMakesTargetsWaitForPixelReads) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  SubresourceStateTracker& tracker = *Hwl().StateTracker();
  constexpr u64 kPixelRead = 0x100;
  // Each call takes a fresh surface whose `current` says that pixel shaders read it, so the answer
  // depends on the target and on the tracker's configuration, not on the call before.
  const auto waitsForPixels = [&](Usage target) {
    Surface surface;
    surface.memory = Allocate(4096);
    surface.TrackedSubresource::state.current = kPixelRead;
    Submit();
    tracker.Transition(surface, target, 0);
    tracker.ApplyPending();
    tracker.ReleaseUsage(&surface, surface.TrackedSubresource::state, target, 0);
    tracker.ReleaseEntry(static_cast<TrackedSubresource&>(surface));
    return Submit().Has({kEvent, {pm4::EventWord(pm4::Event::PixelIdle)}});
  };
  EXPECT_FALSE(waitsForPixels(Usage::RenderTarget));
  EXPECT_FALSE(waitsForPixels(Usage::DepthStencil));

  RasterizerState* rasterizer =
      Core().NewRasterizerState({ddi::FillMode::Solid, ddi::CullMode::None, 0, 0, 0, 4, 0}, 0);
  Core().SetRasterizerState(rasterizer);
  // The commit is what brings the rasterizer state to the tracker's notice. The state is unbound
  // and destroyed right after it, yet the waits below are still expected: the effect outlasts the
  // state.
  Hwl().CommitState();
  Core().SetRasterizerState(nullptr);
  Core().DestroyRasterizerState(rasterizer);
  EXPECT_TRUE(waitsForPixels(Usage::RenderTarget));
  EXPECT_TRUE(waitsForPixels(Usage::DepthStencil));
}

// What one resource still owes its caches, another that takes over its memory owes as well.
TEST_P(UsageTrackerTest, SwappedAndSharedMemoryKeepTheirDebts) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  SubresourceStateTracker& tracker = *Hwl().StateTracker();
  Surface a, b;
  a.memory = Allocate(4096);
  b.memory = Allocate(4096);

  tracker.Transition(a, Usage::ComputeUav, 0);
  tracker.ApplyPending();
  const u64 written = a.TrackedSubresource::state.current;
  EXPECT_NE(written & 0x4, 0u);

  tracker.PropagatePending(a, b);
  // The comparison is limited to the bits that `a` had, as the target may owe more of its own.
  // Both of its entries, resource and subresource, must take over the debt.
  EXPECT_EQ(b.TrackedResource::state.current & written, written);
  EXPECT_EQ(b.TrackedSubresource::state.current & written, written);

  tracker.SwapEntries(a, b);
  // The swap carries the use and its count over together. If the mask moved without the count, a
  // later release would find 0 and leave the bits standing.
  EXPECT_EQ(b.TrackedSubresource::state.required, 0x60006u);
  EXPECT_EQ(a.TrackedSubresource::state.required, 0u);
  EXPECT_EQ(b.TrackedSubresource::state.useCounts[1], 1);
  tracker.ReleaseEntry(static_cast<TrackedSubresource&>(a));
  tracker.ReleaseEntry(static_cast<TrackedSubresource&>(b));
  tracker.ReleaseEntry(static_cast<TrackedResource&>(a));
  tracker.ReleaseEntry(static_cast<TrackedResource&>(b));
}

// A resource destroyed while it and its subresource wait for a transition leaves both queues: nothing of it stays
// listed, and the next draw's transitions do not reach it.
TEST_P(UsageTrackerTest, ADestroyedResourceLeavesTheQueues) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  SubresourceStateTracker& tracker = *Hwl().StateTracker();
  TestResources resources(Core());
  const auto queueAndDestroy = [&] {
    Resource& buffer = resources.Buffer(BindFlag::UnorderedAccess);
    // An unordered-access use has its transition before every use, so both entries stay queued.
    tracker.Transition(buffer.SubresourceAt(0), Usage::ComputeUav, 0);
    // The view covers the whole resource, which queues the resource's own entry beside that of the
    // subresource.
    tracker.TransitionView({.resource = buffer, .coversResource = true}, Usage::ComputeUav, 1);
    tracker.ApplyPending();
    EXPECT_TRUE(buffer.SubresourceAt(0).state.queued);
    EXPECT_TRUE(buffer.TrackedResource::state.queued);
    resources.Clear();
    tracker.ApplyPending();
  };
  // Releases are deferred, so the stream is flushed, the GPU waited for and the kept memory given
  // back before counting. Otherwise blocks merely awaiting release would look like blocks left in
  // a queue.
  const auto liveBlocks = [&] {
    Hwl().Commands().FlushAlways(FlushReason::Application);
    EXPECT_EQ(Hwl().WaitForIdle(), HResult::Ok);
    Core().Memory().Recycler().Trim(0);
    Core().Memory().FlushPendingReleases();
    platform::testing::ReleaseKeptHeapBlocks();
    return platform::testing::LiveHeapBlocks();
  };
  // The first may leave the lists a spare node of their own.
  queueAndDestroy();
  const size_t before = liveBlocks();
  for (int i = 0; i < 3; ++i) queueAndDestroy();
  EXPECT_EQ(liveBlocks(), before);
}

// A pass that reads the fragment mask of a multisampled target drawn before waits for the target's writes to reach
// memory, and has the shaders read the mask afresh.
TEST_P(UsageTrackerTest, AFragmentMaskReadAfterItsTargetIsMadeCoherent) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  SubresourceStateTracker& tracker = *Hwl().StateTracker();
  TestResources resources(Core());
  Resource& target = resources.Create(
      {.bind = BindFlag::RenderTarget | BindFlag::ShaderResource, .width = 64, .height = 64, .samples = 4});
  auto& subresource = static_cast<HwlSubresource&>(target.SubresourceAt(0));
  ASSERT_NE(subresource.FragmentMask(), nullptr);
  GpuAllocation* mask = subresource.FragmentMask()->Allocation();

  tracker.Transition(subresource, Usage::RenderTarget, 0);
  tracker.ApplyPending();
  tracker.ReleaseUsage(&subresource, subresource.state, Usage::RenderTarget, 0);
  Submit();
  constexpr u32 kPixelResourceKind = 2;
  // The operand names the subresource but refers to the mask's allocation, so the tracker has to
  // treat it as a read of the metadata and not of the colour memory.
  const BlitOperand read{.subresource = &subresource, .allocation = mask, .kind = kPixelResourceKind};
  tracker.TransitionForBlit({&read, 1});
  const DecodedBuffer buffer = Submit();

  const auto wait = std::ranges::find(buffer.packets, kEndOfPipe, &Packet::opcode);
  ASSERT_NE(wait, buffer.packets.end());
  const auto sync = std::ranges::find_if(buffer.packets, [&](const Packet& packet) {
    return packet.opcode == kSurfaceSync && packet.body[2] == u32(mask->GetGpuAddress() >> 8);
  });
  ASSERT_NE(sync, buffer.packets.end());
  // Both are iterators into the same packet list, so this checks the order: shaders must not read
  // the mask afresh until the target's writes have landed.
  EXPECT_GT(sync, wait);
  EXPECT_EQ(sync->body[1], u32(DivRoundUp(mask->GetSize(), 256)));
  EXPECT_NE(sync->body[0] & ToUnderlying(pm4::CacheAction::Vector), 0u);
  tracker.ReleaseUsage(&subresource, subresource.state, Usage::PixelResource, 0);
}

// A slice of an array is made coherent from the array's start to its own end, not over the slices after it.
TEST_P(UsageTrackerTest, ASliceIsMadeCoherentUpToItsEnd) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  SubresourceStateTracker& tracker = *Hwl().StateTracker();
  TestResources resources(Core());
  Resource& array = resources.Create(
      {.bind = BindFlag::UnorderedAccess | BindFlag::ShaderResource, .width = 64, .height = 64, .slices = 4});
  Subresource& first = array.SubresourceAt(0);
  Subresource& second = array.SubresourceAt(1);
  ASSERT_EQ(first.Allocation(), second.Allocation());

  tracker.Transition(second, Usage::ComputeUav, 0);
  tracker.ApplyPending();
  // The compute write stays in `current` after its release, and the read below has to settle it.
  tracker.ReleaseUsage(&second, second.state, Usage::ComputeUav, 0);
  Submit();
  tracker.Transition(second, Usage::VertexResource, 0);
  tracker.ApplyPending();
  const DecodedBuffer buffer = Submit();

  const GpuAddress start = first.GpuAddress();
  const u64 end = second.Layout().offset + second.Layout().size;
  const auto sync = std::ranges::find_if(buffer.packets, [&](const Packet& packet) {
    return packet.opcode == kSurfaceSync && packet.body[2] == u32(start >> 8);
  });
  ASSERT_NE(sync, buffer.packets.end());
  // The base address is rounded down to 256 bytes, so the bytes skipped that way are added to the
  // length. With a start 128 bytes into a unit and a span of 1000, 1128 bytes need 5 units; the
  // span alone would give 4 and miss the end.
  EXPECT_EQ(sync->body[1], u32(DivRoundUp(start % 256 + end - first.Layout().offset, 256)));
  // Shows that the allocation goes on past the second slice, so that a range ending there can be
  // told from one that covers the whole array.
  EXPECT_LT(end, second.Allocation()->GetSize());
  tracker.ReleaseUsage(&second, second.state, Usage::VertexResource, 0);
}

}  // namespace
}  // namespace qor
