// Fills and copies, run by the software GPU and compared with plain memory operations.
#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "driver/blit/hwl/dma_packets.h"
#include "driver/blit/hwl/paths.h"
#include "driver/device/blit_client/client_callbacks.h"
#include "driver/device/copy_helper.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "host/gpu/tile_tables.h"
#include "tests/driver/blit/blit_fixture.h"

namespace qor::test {
namespace {

using enum BlitPath;
using BlitMemoryTest = BlitTest;
QOR_ON_EVERY_CHIP(BlitMemoryTest);

// The four bytes differ, so a fill that repeats the low byte, 0x44, cannot pass for one that
// writes the whole dword. The large size leaves room past the longest fill: it starts at 20 and
// ends at 0x400018, and what lies behind it must stay as it was.
constexpr u32 kPattern = 0x44332211, kLarge = 0x410000;

TEST_P(BlitMemoryTest, FillsAroundThePacketLimits) {
  ModelledBuffer buffer(Core(), kLarge, 1);
  // The value goes up with each fill, 28 times at most, so its low byte differs from fill to fill
  // as well. A fill that silently does nothing therefore cannot match on the bytes that the one
  // before it left.
  u32 value = kPattern;
  for (BlitPath path : {MemoryMover, CopyEngine}) {
    for (u32 bytes : {0x400004u, 0x400001u, 0x3FFFFCu, 0x200000u, 0x1FFFFCu, 10u, 4u, 0u}) {
      for (bool dwords : {false, true}) {
        if (dwords && bytes % 4 != 0) continue;
        SCOPED_TRACE(::testing::Message() << ToUnderlying(path) << " " << bytes << " " << dwords);
        // A length that is not whole dwords is served by the copy engine of the later chips alone.
        // With 10 bytes, the memory mover must return false on each chip, and the model is then
        // left as it was.
        const bool served = bytes % 4 == 0 || (path == CopyEngine && Library().Chip().isLater);
        // The count is in the unit of the flags: a fill of 0x200000 bytes passes 0x80000 with
        // Dwords set and 0x200000 without it.
        ASSERT_EQ(Client().FillMemory(*buffer.allocation, 20, ++value, dwords ? bytes / 4 : bytes,
                                      dwords ? FillFlag::Dwords | FillFlag::OnPrefetcher : Flags<FillFlag>(), path,
                                      SlotFor(path)),
                  served);
        // The byte model is right as it stands for a byte fill. For a dword fill it is a first
        // layer, which the loop below overwrites with the whole value.
        if (served) std::memset(&buffer.model[20], u8(value), bytes);
        for (u32 i = 0; dwords && i < bytes; i += 4) std::memcpy(&buffer.model[20 + i], &value, 4);
        // The check takes in the whole buffer, and a mismatch ends the test, since later fills
        // over the same range would otherwise report the same damage again or hide it.
        ASSERT_TRUE(buffer.Matches());
      }
    }
  }
}

// What a path cannot carry out is refused and writes nothing: the compute clear writes images, where a row of plain
// memory is bound as a buffer, and neither the memory mover nor the copy engine reads the predicate. A predicated copy
// is dispatched.
TEST_P(BlitMemoryTest, APathThatCannotServeAFillOrCopyRefusesIt) {
  ModelledBuffer buffer(Core(), 0x1000, 1);
  struct Case {
    bool fill;
    BlitPath path;
    bool predicated, dwords, served;
  };
  // The first element names its type because the list's element type is deduced from it; the bare
  // braces after it could not supply one.
  for (const Case& c : {Case{true, Compute, false, false, false},
                        {true, Compute, false, true, false},
                        {true, Compute, true, true, false},
                        {true, MemoryMover, true, true, false},
                        {true, CopyEngine, true, true, false},
                        {false, MemoryMover, true, false, false},
                        {false, CopyEngine, true, false, false},
                        {false, Compute, true, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "fill " << c.fill << ", path " << ToUnderlying(c.path) << ", predicated "
                                      << c.predicated << ", dwords " << c.dwords);
    // Both offsets and the length are whole dwords, so no case can be refused for its alignment.
    // The source, 0x800 to 0x828, lies clear of the destination, 0x104 to 0x12C, and one buffer
    // can serve as both.
    constexpr u32 kOffset = 0x104, kBytes = 40, kFrom = 0x800;
    Flags<FillFlag> fillFlags;
    fillFlags.Set(FillFlag::Predicated, c.predicated);
    fillFlags.Set(FillFlag::Dwords, c.dwords);
    Flags<MemoryCopyFlag> copyFlags;
    copyFlags.Set(MemoryCopyFlag::Predicated, c.predicated);
    const bool done = c.fill ? Client().FillMemory(*buffer.allocation, kOffset, kPattern,
                                                   c.dwords ? kBytes / 4 : kBytes, fillFlags, c.path, SlotFor(c.path))
                             : Client().CopyMemory(*buffer.allocation, kOffset, *buffer.allocation, kFrom, kBytes,
                                                   copyFlags, c.path, SlotFor(c.path));
    EXPECT_EQ(done, c.served);
    // The model is changed as a copy would change it, which is enough while the one served case is
    // a copy. A fill added to the table as served needs a model step of its own.
    if (c.served) std::memcpy(&buffer.model[kOffset], &buffer.model[kFrom], kBytes);
    EXPECT_TRUE(buffer.Matches());
  }
}

// A copy between rows of their own pitch walks them as a dispatch does; the memory mover sees only bytes.
TEST_P(BlitMemoryTest, TheMemoryMoverRefusesACopyBetweenRowsOfTheirOwnPitch) {
  ModelledBuffer buffer(Core(), 0x1000, 1);
  BlitSurface to = BlitSurface::Row(buffer.Memory() + 0x800, BlitFormat::R8Uint, 64),
              from = BlitSurface::Row(buffer.Memory(), BlitFormat::R8Uint, 64);
  // One rectangle covers the 64-byte row and stands for both sides. The operation refers to it and
  // to the two surfaces by address, so they have to outlive the call.
  BlitRect rect = to.Extent();
  BlitOperation copy = Library().NewOperation(Engine(), BlitKind::Copy);
  copy.path = MemoryMover;
  copy.drawOptions |= BlitDrawOption::BufferImageCopy;
  copy.sources = {&from, 1};
  copy.targets = {&to, 1};
  copy.sourceRects = copy.destRects = {&rect, 1};
  // The memory mover's own entry point is called, past the client and the library's dispatch, so
  // the refusal has to come from this function itself.
  EXPECT_EQ(ExecuteMemoryMoverOperation(copy), BlitResult::NotSupported);
  EXPECT_TRUE(buffer.Matches());
}

// Whatever the unit of the fill, only the word is cleared.
TEST(UploadHelper, ClearsTheFirstWordAlone) {
  CoreDriver driver;
  // Both settings are made before CreateDevice, because the device's upload streams follow from
  // them, as the test of ClearAllocation below checks.
  driver.Settings().threadSafeEnable = driver.Settings().secondaryStreamsEnable = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  EngineCopyHelper* helper = driver.Core().UploadHelper();
  ASSERT_NE(helper, nullptr);
  for (Flags<FillFlag> flags : {Flags<FillFlag>(), Flags<FillFlag>(FillFlag::Dwords)}) {
    // A new buffer for each unit of the fill: in a shared one the first pass would already have
    // cleared the word, and a second pass that did nothing would match.
    ModelledBuffer buffer(driver.Core(), 64, 1);
    ASSERT_TRUE(helper->FillFirstWord(*buffer.allocation, flags));
    // Four bytes become zero under either flag. If the helper took its count in the wrong unit, it
    // would clear one byte or sixteen, and the comparison of all 64 would show it.
    std::memset(&buffer.model[0], 0, sizeof(u32));
    EXPECT_TRUE(buffer.Matches()) << flags.Bits();
  }
}

// A clear of an allocation's rows writes the value's words into each texel of them and nothing past them, as they
// stand, whatever a float of their bits would be: on the upload engine where the device has its streams, and on the
// main one elsewhere.
TEST(HwlDevice, ClearsAnAllocationsRowsOnTheUploadEngineWhereThereIsOne) {
  constexpr u32 kTexels = 64;
  // The integer cases use bits that mean something else as a float: 0xFFFFFFFF is a NaN there. A
  // clear that passed the words through a float conversion could not be relied on to leave them
  // unchanged.
  for (const auto& [uploadStreams, format, kValue] :
       {std::tuple{false, DxgiFormat::R32Float, std::bit_cast<u32>(0.375f)},
        {true, DxgiFormat::R32Float, std::bit_cast<u32>(0.375f)},
        {false, DxgiFormat::R32Uint, 0xCCCCCCCCu},
        {true, DxgiFormat::R32Uint, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(testing::Message() << uploadStreams << ", " << ToUnderlying(format) << ", " << kValue);
    const ClearColorValue value{{kValue, kValue, kValue, kValue}, format};
    CoreDriver driver;
    driver.Settings().threadSafeEnable = driver.Settings().secondaryStreamsEnable = uploadStreams;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    auto& hwl = static_cast<HwlDevice&>(driver.Core());
    ASSERT_EQ(hwl.HasUploadStreams(), uploadStreams);
    // Twice the size of the clear: the first 256 bytes take the value, and the other 256 show
    // whether it ran past its row of 64 texels.
    ModelledBuffer buffer(hwl, 2 * kTexels * 4, 3);
    CmdStream& main = hwl.MainStream();
    // The main stream is emptied first, so that the result of the second flush tells about the
    // clear alone: it has something to submit just when the clear was not recorded on the upload
    // stream.
    main.Flush(FlushReason::CpuWaits);
    ASSERT_EQ(hwl.ClearAllocation(*buffer.allocation, value, kTexels, 1), BlitResult::Ok);
    EXPECT_EQ(main.Flush(FlushReason::CpuWaits), !uploadStreams);
    if (uploadStreams) {
      EXPECT_TRUE(hwl.Stream(EngineType::Upload)->Flush(FlushReason::CpuWaits));
    }
    for (u32 texel = 0; texel < kTexels; ++texel) std::memcpy(&buffer.model[4 * texel], &kValue, 4);
    EXPECT_TRUE(buffer.Matches());
  }
}

// The destination stays at offset 3 while the source offset rises from 1 to 12 over the copies.
// Most pairs are thus out of step within a dword, and a few, such as source offset 7, are in step
// with neither end aligned.
TEST_P(BlitMemoryTest, CopiesAroundThePacketLimits) {
  ModelledBuffer from(Core(), kLarge, 1), to(Core(), kLarge, 2);
  u32 offset = 0;
  for (BlitPath path : {MemoryMover, CopyEngine}) {
    // Three sizes are one byte over what WorkCutShortFailsAndTellsWhatIsLeft finds in one packet:
    // 0x1FFFFD for the memory mover, 0x3FFF01 for the later copy engine and 0xFFF01 for the older
    // one. Each leaves a last packet of a single byte on its path. The copy of 0 bytes must
    // succeed and change nothing.
    for (u32 bytes : {0x3FFF01u, 0x1FFFFDu, 0x1FFFFCu, 0xFFF01u, 7u, 0u}) {
      ASSERT_TRUE(Client().CopyMemory(*to.allocation, 3, *from.allocation, ++offset, bytes, {}, path, SlotFor(path)));
      std::memcpy(&to.model[3], &from.model[offset], bytes);
      ASSERT_TRUE(to.Matches()) << bytes;
    }
  }
}

TEST_P(BlitMemoryTest, WorkGoesOnAcrossCommandBuffers) {
  ModelledBuffer buffer(Core(), 0x1000, 1);
  for (BlitPath path : {MemoryMover, CopyEngine}) {
    CmdStream& stream = path == CopyEngine ? *Engine(path).DmaStream() : Core().MainStream();
    const StreamModes modes = stream.RequiredModes();
    // One-dword fills are issued until the id of the stream's open fence has moved on by two,
    // which means that the work has crossed from one command buffer to the next twice. The number
    // of fills needed depends on the stream, so it is not fixed here.
    for (u32 i = 0, first = stream.OpenFenceId(); stream.OpenFenceId() < first + 2; ++i) {
      // The offset wraps at the end of the buffer's 0x400 dwords while the value goes on rising.
      // Fill 0x401 writes 0x401 at offset 4, over the 1 from the first round, so a lost or
      // reordered fill leaves an old number behind.
      const u32 offset = 4 * (i % 0x400);
      ASSERT_TRUE(Client().FillMemory(*buffer.allocation, offset, i, 1, FillFlag::Dwords, path, SlotFor(path)));
      std::memcpy(&buffer.model[offset], &i, 4);
    }
    EXPECT_TRUE(buffer.Matches());
    // The blits have to leave the stream's modes as they found them, even where a command buffer
    // ended between them.
    EXPECT_EQ(stream.RequiredModes(), modes);
  }
}

TEST_P(BlitMemoryTest, TheCpuGoesFirstWhenAskedAndTheGpuTakesWhatItRefuses) {
  driver.Settings().cpuCopies = true;
  ModelledBuffer buffer(Core(), 512, 1);
  // An unmoved write pointer is the proof that the CPU did the work: nothing was recorded on the
  // main stream for the fill or the copy.
  const u32* written = Core().MainStream().WritePointer();
  EXPECT_TRUE(Client().FillMemory(*buffer.allocation, 1, kPattern, 10, {}, MemoryMover));
  // The source range takes in the ten bytes just filled, so the copy must see the fill's result.
  // The model below repeats the steps in this same order for that reason.
  EXPECT_TRUE(Client().CopyMemory(*buffer.allocation, 100, *buffer.allocation, 0, 16, {}, MemoryMover));
  EXPECT_EQ(Core().MainStream().WritePointer(), written);
  // The predicate is read by a draw.
  EXPECT_TRUE(Client().FillMemory(*buffer.allocation, 256, 7, 8, FillFlag::Predicated, Draw));
  EXPECT_NE(Core().MainStream().WritePointer(), written);
  std::memset(&buffer.model[1], u8(kPattern), 10);
  std::memcpy(&buffer.model[100], &buffer.model[0], 16);
  std::memset(&buffer.model[256], 7, 8);
  EXPECT_TRUE(buffer.Matches());
}

TEST_P(BlitMemoryTest, RefusalsWriteNothing) {
  ModelledBuffer buffer(Core(), 256, 1);
  // The request is taken by value, so each case starts from a fresh one, and the library's answer
  // in remaining can be read from the copy. A refusal has to report all 8 units as left.
  const auto fill = [&](BlitFillRequest request) {
    request.count = 8;
    const BlitResult result = Library().FillMemory(Engine(), request);
    EXPECT_EQ(request.remaining, 8u);
    return result;
  };
  const BlitMemory memory = buffer.Memory();
  // A fill in dwords needs a dword-aligned destination, and this one is two bytes off.
  EXPECT_EQ(fill({.flags = FillFlag::Dwords, .path = MemoryMover, .destination = {memory + 2}}),
            BlitResult::NotSupported);
  // One region is announced and none is given, which makes the request itself invalid rather than
  // unsupported.
  EXPECT_EQ(fill({.path = Draw, .destination = {memory}, .regionCount = 1}), BlitResult::Invalid);
  // The context comes from Engine() without a path, whereas work for the copy engine elsewhere in
  // these tests goes through Engine(CopyEngine). The client is refused in the same way further
  // down, when it names the Main slot for that path.
  EXPECT_EQ(fill({.path = CopyEngine, .destination = {memory}}), BlitResult::Invalid);
  // An empty span is a window with room for nothing, which is not the same as having no window.
  // The empty braces in the second call take the window away again, so that later work goes to the
  // stream.
  Library().SetCommandWindow(std::span<u32>());
  EXPECT_EQ(fill({.path = MemoryMover, .destination = {memory}}), BlitResult::WindowTooSmall);
  Library().SetCommandWindow({});
  EXPECT_FALSE(Client().FillMemory(*buffer.allocation, 0, 0, 8, {}, CopyEngine, BlitEngineSlot::Main));
  EXPECT_TRUE(buffer.Matches());
}

TEST_P(BlitMemoryTest, TheCpuRefusesWhatItCannotMap) {
  ModelledBuffer buffer(Core(), 64, 1);
  BlitFillRequest fill{.flags = FillFlag::Dwords, .destination = {buffer.Memory()}, .count = 4, .value = 1};
  BlitMemoryCopyRequest copy{.destination = {buffer.Memory()}, .source = {buffer.Memory() + 32}, .byteCount = 16};
  // The failure is armed before each of the two calls, so that each meets its own. What remains is
  // then in the request's unit: 4 dwords for the fill and 16 bytes for the copy.
  driver.kernel.FailCall(1);
  EXPECT_EQ(Library().CpuFillMemory(fill), BlitResult::Invalid);
  EXPECT_EQ(fill.remaining, 4u);
  driver.kernel.FailCall(1);
  EXPECT_EQ(Library().CpuCopyMemory(copy), BlitResult::Invalid);
  EXPECT_EQ(copy.remaining, 16u);
  EXPECT_TRUE(buffer.Matches());
}

// A library of its own, whose client finds room for only so many packets of more than one dword, and counts the
// addresses that the library registers.
class BlitOwnLibraryTest : public BlitTest {
 protected:
  void SetUp() override {
    BlitTest::SetUp();
    const Adapter& adapter = Core().Device().GetAdapter();
    BlitLibraryCreateInfo info{
        .client = &Client(),
        .callbacks = DefaultBlitCallbacks(),
        .options = BlitOption::GpuMemoryAllowed | BlitOption::KeepCounters | BlitOption::KeepStatistics,
        .gpuFamily = adapter.Caps().gpuFamily,
        .tileModes = adapter.Chip().registers.tileModes};
    info.gpus[0] = Library().Gpu();
    // The callbacks of the fixture's own library are kept, and the replacements below pass their
    // calls on to them, so that commands and references still reach the real streams.
    client = Library().Callbacks();
    // The replacements capture nothing and reach their counters through static members. Those
    // outlive a test, so each test has to reset the ones it reads.
    info.callbacks.reserveSpace = [](CmdStream& stream, u32 dwords, u32 patchEntries) {
      // One-dword requests pass without being counted. The counter is decremented even when it is
      // 0, so it wraps on the refusal and later requests go through again: with 1 set, the first
      // packet passes, the second fails, and the third would pass.
      if (dwords > 1 && packetsLeft-- == 0) return BlitResult::Failed;
      reservedDwords += dwords;
      return client.reserveSpace(stream, dwords, patchEntries);
    };
    info.callbacks.referenceAllocation = [](CmdStream& stream, const BlitReference& reference) {
      ++references;
      client.referenceAllocation(stream, reference);
    };
    info.callbacks.referenceWide = [](CmdStream& stream, const BlitWideReference& reference) {
      ++references;
      client.referenceWide(stream, reference);
    };
    // As good as no limit, and set before the library and its context exist, so that a count left
    // by an earlier test cannot fail their creation.
    packetsLeft = ~0u;
    BlitLibraryCreateOutput output;
    ASSERT_EQ(CreateBlitLibrary(info, output), BlitResult::Ok);
    library_ = output.device;
    // The context is this library's own, but it records on the fixture's main stream and
    // copy-engine stream.
    engine_ = library_->CreateEngineContext(&Core().MainStream(), Engine(BlitPath::CopyEngine).DmaStream());
    ASSERT_NE(engine_, nullptr);
  }
  // The context goes before the library that made it. GoogleTest runs this even after a fatal
  // failure in SetUp, when there may be no library to release.
  void TearDown() override {
    LibraryDelete(engine_);
    if (library_) library_->Release();
    BlitTest::TearDown();
  }

  static inline BlitCallbacks client;
  static inline u32 packetsLeft, references, reservedDwords;
  BlitDevice* library_ = nullptr;
  BlitEngineContext* engine_ = nullptr;
};
QOR_ON_EVERY_CHIP(BlitOwnLibraryTest);

// The stream is left two dwords short of a packet on each engine: nothing of the packet gets in, not even the patch
// entries for its addresses, which would fall on whatever comes next.
TEST_P(BlitOwnLibraryTest, AWriterWithoutRoomInItsStreamRegistersNoAddress) {
  for (BlitPath path : {Draw, CopyEngine}) {
    SCOPED_TRACE(ToUnderlying(path));
    const bool copyEngine = path == CopyEngine;
    CmdStream& stream = copyEngine ? *engine_->DmaStream() : *engine_->Stream();
    // Held from before the free space is measured until the pointer is compared, so that both
    // refer to the same state of the stream.
    const ModeScope noPreambles(stream);
    DmaPackets dma(*library_, stream, 0);
    const u32 packet = copyEngine ? dma.Sizes().fill : 7;
    // All but packet - 1 of the free dwords are taken. For the wait packet of 7 dwords that leaves
    // 6, so the writer's request for room cannot be met in this command buffer.
    const std::span<u32> filler = stream.GetSpace(stream.FreeDwords() - (packet - 1));
    ASSERT_FALSE(filler.empty());
    // The filler has to be commands that do nothing, since the stream may still be run later: a
    // dword of 0 for the copy engine and a one-dword no-op header for the graphics engine.
    std::ranges::fill(filler, copyEngine ? 0 : engine_->NopHeader(1));
    stream.Advance(u32(filler.size()));

    const u32* const written = stream.WritePointer();
    references = 0;
    copyEngine ? dma.Fill(library_->Fence(), 4, 0, false) : engine_->WriteWaitFence(library_->Fence());
    EXPECT_EQ(stream.WritePointer(), written);
    // The pointer alone would not show an address registered ahead of a failed reservation, so the
    // references are counted as well.
    EXPECT_EQ(references, 0u);
  }
}

// Each packet takes just the room reserved for it, which on the newest chips is a longer memory-mover packet.
TEST_P(BlitOwnLibraryTest, ReservesWhatItsWritersWrite) {
  ModelledBuffer buffer(Core(), 0x1000, 1);
  for (BlitPath path : {MemoryMover, CopyEngine}) {
    SCOPED_TRACE(ToUnderlying(path));
    CmdStream& stream = path == CopyEngine ? *engine_->DmaStream() : *engine_->Stream();
    const ModeScope noPreambles(stream);
    for (u32 bytes : {4u, 0x800u}) {
      BlitFillRequest fill{.flags = FillFlag::Dwords,
                           .path = path,
                           .destination = {buffer.Memory()},
                           .count = bytes / 4,
                           .value = kPattern};
      BlitMemoryCopyRequest copy{
          .path = path, .destination = {buffer.Memory() + 0x800}, .source = {buffer.Memory()}, .byteCount = bytes};
      reservedDwords = 0;
      // The fill and the copy are measured together: the distance the pointer moves has to equal
      // the sum of what both reserved. Too small a reservation could overrun the stream, and too
      // large a one would waste room in it.
      const u32* const start = stream.WritePointer();
      ASSERT_EQ(library_->FillMemory(*engine_, fill), BlitResult::Ok);
      ASSERT_EQ(library_->CopyMemory(*engine_, copy), BlitResult::Ok);
      EXPECT_EQ(u32(stream.WritePointer() - start), reservedDwords);
      for (u32 i = 0; i < bytes; i += 4) std::memcpy(&buffer.model[i], &kPattern, 4);
      // The copy reads what the fill has just written, so the model is filled first and copied
      // second. Its target is the upper half of the buffer, which the fill does not reach.
      std::memcpy(&buffer.model[0x800], &buffer.model[0], bytes);
    }
  }
  EXPECT_TRUE(buffer.Matches());
}

// A copy or fill stopped by the client's stream fails, tells what is left, and has done just the rest.
TEST_P(BlitOwnLibraryTest, WorkCutShortFailsAndTellsWhatIsLeft) {
  constexpr u32 kBytes = 0x500000;
  ModelledBuffer from(Core(), kBytes, 1), to(Core(), kBytes, 2);
  for (BlitPath path : {MemoryMover, CopyEngine}) {
    SCOPED_TRACE(ToUnderlying(path));
    // What one copy packet carries, and so what must have been done when the second is refused. Of
    // 0x500000 bytes, the memory mover leaves 0x300004, the later copy engine 0x100100 and the
    // older one 0x400100.
    const u32 packetBytes = path == MemoryMover ? 0x1FFFFCu : library_->Chip().isLater ? 0x3FFF00u : 0xFFF00u;
    packetsLeft = 1;
    BlitMemoryCopyRequest copy{
        .path = path, .destination = {to.Memory()}, .source = {from.Memory()}, .byteCount = kBytes};
    EXPECT_EQ(library_->CopyMemory(*engine_, copy), BlitResult::Failed);
    EXPECT_EQ(copy.remaining, kBytes - packetBytes);
    std::memcpy(to.model.data(), from.model.data(), packetBytes);
    EXPECT_TRUE(to.Matches());

    // The copy engine's fill packet has the same limit on all chips here, unlike its copy packet.
    // What remains is counted in dwords this time: 0xC0001 for the memory mover and 0x40001 for
    // the copy engine.
    const u32 fillBytes = path == MemoryMover ? 0x1FFFFC : 0x3FFFFC;
    // Set anew, because the copy's refusal wrapped the counter and lifted the limit.
    packetsLeft = 1;
    BlitFillRequest fill{
        .flags = FillFlag::Dwords, .path = path, .destination = {to.Memory()}, .count = kBytes / 4, .value = kPattern};
    EXPECT_EQ(library_->FillMemory(*engine_, fill), BlitResult::Failed);
    EXPECT_EQ(fill.remaining, (kBytes - fillBytes) / 4);
    for (u32 i = 0; i < fillBytes; i += 4) std::memcpy(&to.model[i], &kPattern, 4);
    EXPECT_TRUE(to.Matches());
  }
}

// Surfaces of dwords, square and of one size, and a copy that also updates their model.
class BlitSurfaceTest : public BlitTest {
 protected:
  // The addresser turns a texel into its byte offset for the surface's layout, so a test can name
  // texels by x and y whether the image is linear or tiled. At points into the model and not into
  // the memory that the GPU writes.
  struct Image {
    ModelledBuffer buffer;
    BlitSurface surface;
    ElementAddresser addresser;

    u8* At(u32 x, u32 y) { return &buffer.model[addresser.Address({x, y})]; }
  };

  // The library chooses the tile index, but the model's addresses come from the software GPU's
  // tiling tables. An error in how the library describes a layout thus shows as a mismatch instead
  // of being repeated in the model. Each image gets a new seed, so that source and target start
  // out different.
  Image NewImage(bool tiled, u32 side = 64) {
    const i32 index =
        tiled ? Library().Tiling().FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin) : kLinearTileIndex;
    Image image{{Core(), side * side * 4, ++seed_}, {}, *tiling_.Addresser({index, side, side, 32})};
    image.surface = BlitSurface::Row(image.buffer.Memory(), BlitFormat::R32Uint, side);
    // Row describes a single row, so both heights are set afterwards to make a square of it.
    image.surface.height = image.surface.alignedHeight = side;
    image.surface.tileIndex = index;
    return image;
  }

  // The model is updated before the copy is executed and whatever its result. A caller that
  // expects no effect must pass false for takesEffect, or do without a later comparison. The size
  // is taken from the source rectangle, and of the destination the model uses just the top left
  // corner.
  BlitResult Copy(Image& from, BlitRect source, Image& to, BlitRect destination, Flags<BlitFlag> flags = {},
                  BlitMemory condition = {}, bool takesEffect = true) {
    BlitOperation op{.engine = Engine(CopyEngine),
                     .kind = BlitKind::Copy,
                     .flags = flags,
                     .path = CopyEngine,
                     .sources = {&from.surface, 1},
                     .targets = {&to.surface, 1},
                     .sourceRects = {&source, 1},
                     .destRects = {&destination, 1},
                     .condition = condition};
    for (u32 y = 0; takesEffect && y < source.Height(); ++y) {
      for (u32 x = 0; x < source.Width(); ++x) {
        std::memcpy(to.At(u32(destination.x0) + x, u32(destination.y0) + y),
                    from.At(u32(source.x0) + x, u32(source.y0) + y), 4);
      }
    }
    return Library().Execute(op);
  }

 private:
  gpu::Tiling tiling_{GetParam().family, GetParam().revision};
  u32 seed_ = 0;
};
QOR_ON_EVERY_CHIP(BlitSurfaceTest);

TEST_P(BlitSurfaceTest, CopiesRowsAndWindowsBetweenAllLayouts) {
  for (bool fromTiled : {false, true}) {
    for (bool toTiled : {false, true}) {
      SCOPED_TRACE(::testing::Message() << fromTiled << toTiled);
      Image from = NewImage(fromTiled), to = NewImage(toTiled);
      // A window of 24 by 16 texels with its corners on multiples of 8, which every chip can carry
      // between two tiled surfaces. The copies after it have no Windows flag and take full rows:
      // 16 of them placed 8 rows lower, then the whole surface.
      ASSERT_EQ(Copy(from, {8, 16, 32, 32}, to, {24, 40, 48, 56}, BlitFlag::Windows), BlitResult::Ok);
      EXPECT_TRUE(to.buffer.Matches());
      ASSERT_EQ(Copy(from, {0, 0, 64, 16}, to, {0, 8, 64, 24}), BlitResult::Ok);
      EXPECT_TRUE(to.buffer.Matches());
      ASSERT_EQ(Copy(from, {0, 0, 64, 64}, to, {0, 0, 64, 64}), BlitResult::Ok);
      EXPECT_TRUE(to.buffer.Matches());
    }
  }
}

TEST_P(BlitSurfaceTest, RowsOfDifferentPitchesGoOneByOne) {
  for (bool toTiled : {false, true}) {
    // The source's rows start 512 bytes apart and the target's hold 256 bytes, so the five rows
    // are not one run of memory. A copy that treated them as one would bring in the right half of
    // the source's rows.
    Image from = NewImage(false, 128), to = NewImage(toTiled);
    ASSERT_EQ(Copy(from, {0, 0, 64, 5}, to, {0, 0, 64, 5}), BlitResult::Ok);
    EXPECT_TRUE(to.buffer.Matches());
  }
}

TEST_P(BlitSurfaceTest, ConditionalCopiesObeyTheirDword) {
  Image from = NewImage(false), to = NewImage(false);
  ModelledBuffer condition(Core(), 4, 0);
  // The order matters: with 0 the target must stay as it was, and after the pass with 1 it equals
  // the source, where a copy that wrongly ran could no longer be seen.
  for (u32 value : {0u, 1u}) {
    // The dword is written by the copy engine itself, on the slot that serves that path, so the
    // write goes ahead of the copies that test it.
    ASSERT_TRUE(
        Client().FillMemory(*condition.allocation, 0, value, 1, FillFlag::Dwords, CopyEngine, SlotFor(CopyEngine)));
    // The value doubles as takesEffect, so the model changes just when the dword lets the copy
    // run.
    ASSERT_EQ(Copy(from, {1, 2, 4, 5}, to, {2, 3, 5, 6}, BlitFlag::Conditional | BlitFlag::Windows, condition.Memory(),
                   value),
              BlitResult::Ok);
    EXPECT_TRUE(to.buffer.Matches());
    ASSERT_EQ(Copy(from, {0, 0, 64, 64}, to, {0, 0, 64, 64}, BlitFlag::Conditional, condition.Memory(), value),
              BlitResult::Ok);
    EXPECT_TRUE(to.buffer.Matches());
  }
}

TEST_P(BlitSurfaceTest, RefusesLayoutsThatDoNotFit) {
  // Nothing is compared here: Copy has already changed the models as if these copies had run.
  Image narrow = NewImage(true), wide = NewImage(true, 128), linear = NewImage(false);
  const BlitRect rect{0, 0, 8, 8};
  EXPECT_EQ(Copy(narrow, rect, wide, rect), BlitResult::NotSupported);
  // Four bytes off is enough to make the address unusable for a tiled surface. The shifted image
  // is not used again after the next check.
  narrow.surface.memory.address += 4;
  EXPECT_EQ(Copy(linear, rect, narrow, rect), BlitResult::NotSupported);
  // The count is one past the last valid index, so the surface is malformed and the answer is
  // Invalid, not NotSupported as for the well-formed pairs above.
  wide.surface.tileIndex = Library().Tiling().Count();
  EXPECT_EQ(Copy(linear, rect, wide, rect), BlitResult::Invalid);
}

// A window between tiled surfaces is placed by whole micro tiles on family 110 and sized in them on the newest chips:
// a window that these cannot carry is refused, and every other is copied exactly.
TEST_P(BlitSurfaceTest, AWindowBetweenTiledSurfacesThatItsPacketCannotCarryIsRefused) {
  const BlitChip& chip = Library().Chip();
  const struct {
    const char* name;
    BlitRect from, to;
    bool fits;
  } kCases[] = {
      {"whole micro tiles", {8, 16, 24, 32}, {16, 8, 32, 24}, true},
      {"corners inside micro tiles", {9, 16, 25, 32}, {16, 3, 32, 19}, chip.isLater},
      {"a size of part of a micro tile", {8, 16, 20, 28}, {16, 8, 28, 20}, chip.isLater && !chip.isNewest},
  };
  for (const auto& [name, from, to, fits] : kCases) {
    SCOPED_TRACE(name);
    Image source = NewImage(true), target = NewImage(true);
    // Passing fits as takesEffect leaves the model alone for a refused window, so the comparison
    // below also proves that the refusal wrote nothing.
    EXPECT_EQ(Copy(source, from, target, to, BlitFlag::Windows, {}, fits),
              fits ? BlitResult::Ok : BlitResult::NotSupported);
    EXPECT_TRUE(target.buffer.Matches());
  }
}

// The copy engine's packets register each address with its patch kind and dword, both halves apart; family 110 knows
// a tiled address by its 256-byte units, in one dword.
class BlitDmaReferenceTest : public BlitTest {
 protected:
  struct Patch {
    u32 kind, dword;
    // Gives the ordering that the sorts need, by kind and then by dword, and the equality for
    // comparing whole lists.
    auto operator<=>(const Patch&) const = default;
  };
  void SetUp() override {
    BlitTest::SetUp();
    const Adapter& adapter = Core().Device().GetAdapter();
    BlitLibraryCreateInfo info{.client = &Client(),
                               .callbacks = DefaultBlitCallbacks(),
                               .options = BlitOption::SeparateHighPatch | BlitOption::GpuMemoryAllowed,
                               .gpuFamily = adapter.Caps().gpuFamily,
                               .tileModes = adapter.Chip().registers.tileModes};
    info.gpus[0] = Library().Gpu();
    // With no wide callback, addresses arrive through referenceAllocation, where the two halves
    // can be recorded one by one.
    info.callbacks.referenceWide = nullptr;
    // Patches are recorded and not passed on, so the tests can use invented addresses with no
    // allocation behind them.
    info.callbacks.referenceAllocation = [](CmdStream&, const BlitReference& reference) {
      patches.push_back({ToUnderlying(reference.kind), reference.dword});
      constexpr u32 kHighPartFollows = 1 << 11;
      patchFlags.push_back({ToUnderlying(reference.kind), reference.flags & ~kHighPartFollows});
    };
    BlitLibraryCreateOutput output;
    ASSERT_EQ(CreateBlitLibrary(info, output), BlitResult::Ok);
    library_ = output.device;
  }
  void TearDown() override {
    if (library_) library_->Release();
    BlitTest::TearDown();
  }

  static inline std::vector<Patch> patches;
  // The flag word of each patch, by its kind, without the mark of a high half that follows.
  static inline std::vector<std::pair<u32, u32>> patchFlags;
  BlitDevice* library_ = nullptr;
};
QOR_ON_EVERY_CHIP(BlitDmaReferenceTest);

// A copy of rows of a tiled surface, and on the later chips a window of one, gives each side the plane bit of its own
// surface; the other packets give the destination the caller's flag word and the source none.
TEST_P(BlitDmaReferenceTest, EachSideOfATiledCopyCarriesItsOwnPlaneBit) {
  using enum pm4::CopyDirection;
  // Differs from 0, so that the caller's flags turning up on a tiled copy, or missing from a
  // linear one, can be told from a patch without flags.
  constexpr u32 kCallersFlags = 0x5;
  const u32 planeBit = Flags<BlitSurfaceFlag>(BlitSurfaceFlag::Secondary).Bits();
  BlitSurface linear = BlitSurface::Row({nullptr, 0x100000}, BlitFormat::R8G8B8A8Unorm, 64), tiled = linear;
  tiled.memory.address = 0x200000;
  tiled.flags |= BlitSurfaceFlag::Secondary;
  library_->Tiling().AssignTileIndex(tiled, BlitTileMode::Thin1D, MicroTileClass::Thin);
  DmaPackets dma(*library_, *Engine(BlitPath::CopyEngine).DmaStream(), kCallersFlags);
  const bool later = library_->Chip().isLater;
  // The kinds under which the tiled side is written, or read.
  const auto tiledKinds = [later](pm4::CopyDirection direction) {
    if (direction == ToTiled) return later ? std::set<u32>{85, 116} : std::set<u32>{83};
    return later ? std::set<u32>{84, 115} : std::set<u32>{86};
  };
  // The packet goes into a local window instead of the stream, which keeps the invented addresses
  // from being run. The window is taken away before its array goes out of scope, and the patches
  // are returned as a copy, so the next call may clear them.
  const auto flagsOf = [&](const std::function<void()>& write) {
    std::array<u32, 32> window{};
    patchFlags.clear();
    library_->SetCommandWindow(window);
    write();
    library_->SetCommandWindow(std::nullopt);
    return patchFlags;
  };
  for (const auto direction : {ToTiled, FromTiled}) {
    for (const auto& [kind, flags] :
         flagsOf([&] { dma.CopyTiled(tiled, 0, linear, linear.memory.address, 16, direction); })) {
      // The linear side has no Secondary flag and must show 0, so the caller's 0x5 may not appear
      // on either side.
      EXPECT_EQ(flags, tiledKinds(direction).contains(kind) ? planeBit : 0u) << kind;
    }
  }
  if (later) {
    for (const auto& [kind, flags] : flagsOf([&] { dma.CopyTiledWindow({tiled}, {linear}, 8, 1, FromTiled); }))
      EXPECT_EQ(flags, kind == 84 || kind == 115 ? planeBit : 0u) << kind;
  }
  for (const auto& [kind, flags] : flagsOf([&] { dma.CopyLinearWindow({linear}, {linear}, 8, 1); }))
    EXPECT_EQ(flags, kind == 85 || kind == 116 ? kCallersFlags : 0u) << kind;
}

TEST_P(BlitDmaReferenceTest, EachPacketRegistersItsAddressesAtTheirDwords) {
  using Patches = std::vector<Patch>;
  using enum pm4::CopyDirection;
  BlitSurface linear = BlitSurface::Row({nullptr, 0x100000}, BlitFormat::R8G8B8A8Unorm, 64), tiled = linear;
  tiled.memory.address = 0x200000;
  library_->Tiling().AssignTileIndex(tiled, BlitTileMode::Thin1D, MicroTileClass::Thin);
  const BlitMemory to{nullptr, 0x300000}, from{nullptr, 0x400000};
  DmaPackets dma(*library_, *Engine(BlitPath::CopyEngine).DmaStream(), 0);
  // Each pair is a patch kind and the index of its dword in the packet. For "bytes" on the later
  // chips, one address lies in dwords 3 and 4 and the other in 5 and 6. The order within a list is
  // free, as both lists are sorted before they are compared.
  const struct {
    const char* name;
    std::function<void()> write;
    Patches later, old;
  } kCases[] = {
      {"bytes",
       [&] { dma.CopyBytes(to, from, 16); },
       {{134, 3}, {135, 4}, {136, 5}, {137, 6}},
       {{134, 2}, {135, 4}, {136, 1}, {137, 3}}},
      {"dwords",
       [&] { dma.CopyDwords(to, from, 16); },
       {{84, 3}, {115, 4}, {85, 5}, {116, 6}},
       {{84, 2}, {115, 4}, {85, 1}, {116, 3}}},
      {"rows into the tiled surface",
       [&] { dma.CopyTiled(tiled, 0, linear, linear.memory.address, 16, ToTiled); },
       {{84, 8}, {115, 9}, {85, 1}, {116, 2}},
       {{84, 7}, {115, 8}, {83, 1}}},
      {"rows out of the tiled surface",
       [&] { dma.CopyTiled(tiled, 0, linear, linear.memory.address, 16, FromTiled); },
       {{85, 8}, {116, 9}, {84, 1}, {115, 2}},
       {{85, 7}, {116, 8}, {86, 1}}},
      {"window out of the tiled surface",
       [&] { dma.CopyTiledWindow({tiled}, {linear}, 8, 1, FromTiled); },
       {{85, 7}, {116, 8}, {84, 1}, {115, 2}},
       {{85, 7}, {116, 8}, {86, 1}}},
      {"linear window",
       [&] { dma.CopyLinearWindow({linear}, {linear}, 8, 1); },
       {{84, 1}, {115, 2}, {85, 6}, {116, 7}},
       {{84, 1}, {115, 2}, {85, 4}, {116, 5}}},
      {"between tiled surfaces",
       [&] { dma.CopyTiledToTiled({tiled}, {tiled}, 8, 8); },
       {{84, 1}, {115, 2}, {85, 7}, {116, 8}},
       {{86, 1}, {83, 4}}},
      {"condition", [&] { dma.CondExec(from, 4); }, {{184, 1}, {185, 2}}, {{184, 1}, {185, 2}}},
      {"fill", [&] { dma.Fill(to, 16, 0, false); }, {{136, 1}, {137, 2}}, {{120, 1}, {121, 3}}},
  };
  for (const auto& [name, write, later, old] : kCases) {
    SCOPED_TRACE(name);
    std::array<u32, 32> window{};
    patches.clear();
    library_->SetCommandWindow(window);
    write();
    library_->SetCommandWindow(std::nullopt);
    Patches expected = library_->Chip().isLater ? later : old;
    std::ranges::sort(expected);
    std::ranges::sort(patches);
    EXPECT_EQ(patches, expected);
    // Makes sure that a packet was really written to the window, and not just its addresses
    // registered.
    EXPECT_NE(window[0] | window[1], 0u);
  }
}

// A tiled surface of any array mode, the paged ones too, is described to the copy engine with its mode, and a surface
// without an entry with the micro-tile mode of its kind; a packet that does nothing is a dword of 0 in both formats.
TEST_P(BlitDmaReferenceTest, APacketNamesTheArrayModeOfItsTiledSurface) {
  DmaPackets dma(*library_, *Engine(BlitPath::CopyEngine).DmaStream(), 0);
  const bool later = library_->Chip().isLater;
  constexpr u32 kMicroModes[] = {0, 2, 3, 4};  // of the kinds display, thin, rotated and thick
  for (u32 mode = 2; mode < 16; ++mode) {
    SCOPED_TRACE(mode);
    BlitSurface tiled = BlitSurface::Row({nullptr, 0x200000}, BlitFormat::R8G8B8A8Unorm, 64);
    tiled.height = tiled.alignedHeight = 64;
    // Without an index the mode and the class below have to supply the description. Both come from
    // the loop's number: mode 7 pairs with class 3, whose micro mode is 4, and the older format's
    // two bits keep 0 of it.
    tiled.tileIndex = kNoTileIndex;
    tiled.tileMode = ArrayModeToBlitTileMode(ArrayMode(mode), later);
    tiled.microClass = MicroTileClass(mode % 4);
    std::array<u32, 32> window{};
    library_->SetCommandWindow(window);
    dma.CopyTiledToTiled({tiled}, {tiled}, 8, 8);
    library_->SetCommandWindow(std::nullopt);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(later ? (BitField{3, 4}.Get(window[6])) : (BitField{27, 4}.Get(window[7])), mode);
    // The older format's field has two bits.
    EXPECT_EQ(later ? (BitField{8, 3}.Get(window[6])) : (BitField{9, 2}.Get(window[7])),
              later ? kMicroModes[mode % 4] : kMicroModes[mode % 4] & 3);
  }
  std::array<u32, 4> window;
  // All bits are set beforehand, so a 0 afterwards was written by Nop and is not just an untouched
  // dword.
  window.fill(~0u);
  library_->SetCommandWindow(window);
  dma.Nop();
  library_->SetCommandWindow(std::nullopt);
  EXPECT_EQ(window[0], 0u);
}

// The graphics engine's packets register their addresses the same way.
TEST_P(BlitDmaReferenceTest, EachFenceAndConditionRegistersItsAddressesAtTheirDwords) {
  using Patches = std::vector<Patch>;
  ModelledBuffer buffer(Core(), 0x100, 1);
  const BlitMemory memory = buffer.Memory();
  // No copy-engine stream is needed, since the packets below belong to the graphics engine.
  BlitEngineContext* engine = library_->CreateEngineContext(&Core().MainStream(), nullptr);
  ASSERT_NE(engine, nullptr);
  const struct {
    const char* name;
    std::function<void()> write;
    Patches patches;
  } kCases[] = {
      {"end-of-pipe fence", [&] { engine->WriteEndOfPipeFence(memory); }, {{63, 2}, {103, 3}}},
      {"release fence (the later chips')",
       [&] {
         // On the older chips nothing is written, and the expected list is empty to match.
         if (library_->Chip().isLater) engine->WriteReleaseMemFence(memory);
       },
       library_->Chip().isLater ? Patches{{63, 3}, {63, 4}} : Patches{}},
      {"wait", [&] { engine->WriteWaitFence(memory); }, {{66, 2}, {106, 3}}},
      {"conditional execution", [&] { engine->WriteCondExec(memory, 4); }, {{69, 1}, {109, 2}}},
      {"conditional write",
       [&] { engine->WriteCondWrite(memory, memory.address + 8, 1); },
       {{69, 2}, {109, 3}, {69, 6}, {109, 7}}},
  };
  for (const auto& [name, write, expected] : kCases) {
    SCOPED_TRACE(name);
    std::array<u32, 32> window{};
    patches.clear();
    library_->SetCommandWindow(window);
    write();
    library_->SetCommandWindow(std::nullopt);
    std::ranges::sort(patches);
    // The table's entry is const, so a copy of it is sorted.
    Patches sorted = expected;
    std::ranges::sort(sorted);
    EXPECT_EQ(patches, sorted);
    // Holds in both directions: a case with patches must have written a packet, and a case without
    // any must have left the window at 0.
    EXPECT_EQ(window[0] != 0, !sorted.empty());
  }
  // Deleted here because TearDown releases the library, which has to outlast its contexts.
  LibraryDelete(engine);
}

}  // namespace
}  // namespace qor::test
