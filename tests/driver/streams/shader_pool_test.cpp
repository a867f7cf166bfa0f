// The core device's shared shader objects, its compiler instances and its compile workers.
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <span>
#include <thread>

#include "common/il/controls.h"
#include "driver/shader/compiler_callbacks.h"
#include "driver/shader/compiler_pool.h"
#include "driver/shader/shader_instance_mgr.h"
#include "platform/file.h"
#include "platform/posix/testing.h"
#include "tests/driver/streams/stream_fixture.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/meeting_threads.h"
#include "tests/support/trace_capture.h"

namespace qor::test {
namespace {

struct ShaderDevice final : BareDevice {
  struct Shader final : ShaderObject {
    using ShaderObject::ShaderObject;
    HResult HardwareCompile(const ShaderCreateDesc&) override { return HResult::Ok; }
  };

  using BareDevice::BareDevice;
  HResult ConstructShader(StageCode stage, bool, Owned<ShaderObject>& shader) override {
    ++constructed;
    if (beforeConstruction) beforeConstruction();
    shader = MakeOwned<Shader>(*this, stage);
    return HResult::Ok;
  }
  std::atomic<u32> constructed = 0;
  std::function<void()> beforeConstruction;
};

struct ShaderTest : testing::Test, StreamBench {
  static constexpr u32 kPixelProgram[] = {0x50, 3, 0x0100003E};
  ShaderTest() { Settings().compileLayeredShaders = false; }

  ShaderDevice core{Device()};
  ShaderInstanceMgr manager{core, 0x3F};
};

using ShaderPoolThreads = ShaderTest;

constexpr u16 kWaitingForCompiler = 7100;
constexpr u16 kWaitForCompileDone = 7101;
constexpr u16 kQueueReordered = 7102;

// The object is made while every other thread asks for it too, and they all get it.
TEST_F(ShaderPoolThreads, ShareOneObjectUntilItsLastRelease) {
  constexpr u32 kThreads = 8;
  std::array<ShaderObject*, kThreads> shaders;
  std::atomic<u32> asking = 0;
  bool allAsked = false;
  core.beforeConstruction = [&] { allAsked = Await([&] { return asking == kThreads; }); };
  {
    std::latch start(kThreads);
    std::vector<std::jthread> threads;
    for (ShaderObject*& shader : shaders) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        ShaderCreateDesc desc{.dxbc = kPixelProgram};
        ++asking;
        shader = manager.FindOrCreateShader(desc, StageCode::Pixel);
      });
    }
  }
  core.beforeConstruction = nullptr;
  EXPECT_TRUE(allAsked);
  EXPECT_EQ(core.constructed, 1u);
  for (ShaderObject* shader : shaders) {
    EXPECT_EQ(shader->Bytecode().size(), 5u);
    manager.ReleaseShader(shader);
  }
  ShaderCreateDesc desc{.dxbc = kPixelProgram};
  manager.ReleaseShader(manager.FindOrCreateShader(desc, StageCode::Pixel));
  EXPECT_EQ(core.constructed, 2u);
}

TEST_F(ShaderTest, AProgramOfAnotherStageFailsEachTime) {
  ShaderCreateDesc desc{.dxbc = kPixelProgram};
  for (u32 i = 0; i < 2; ++i) EXPECT_EQ(manager.FindOrCreateShader(desc, StageCode::Vertex), nullptr);
  EXPECT_EQ(reportedErrors, (std::vector{HResult::Fail, HResult::Fail}));
}

TEST_F(ShaderTest, TokensAreCopiedAndNeverShared) {
  Settings().compileLayeredShaders = true;
  const u32 tokens[] = {11, 2}, entries[15] = {};
  ShaderCreateDesc desc{.il = tokens, .streamOutput = {{{{entries, 3}}}, 1}};
  const Owned<ShaderObject> a(manager.FindOrCreateShader(desc, StageCode::Geometry));
  const Owned<ShaderObject> b(manager.FindOrCreateShader(desc, StageCode::Geometry));
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::ranges::equal(a->Il(), tokens));
  EXPECT_EQ(a->StreamOutputList(0).size_bytes(), 60u);
}

// A pixel shader is translated again when the settings ask: at each sample where the first translation found a discard
// (mode 1), at each pixel unless it read a typed resource and declared no view (mode 2).
TEST_F(ShaderTest, DxbcIsTranslatedAndAPixelShaderAgainAsTheSettingsAskOfWhatItUses) {
  using enum dxbc::Opcode;
  Settings().compileLayeredShaders = true;
  const DxbcArg input = DxbcArg(dxbc::OperandType::Input, {0});
  constexpr u32 kLinear = 2, kPerSample = 6;
  const auto programThat = [&](std::optional<dxbc::Opcode> binding) {
    DxbcBuilder program(dxbc::ProgramType::Pixel);
    program.Add(DclInputPs, {input.Mask("x")}, {dxbc::opcode_token::kInterpolation(kLinear)});
    if (binding == DclResource) {
      program.Bind(DclResource, dxbc::OperandType::Resource, 0,
                   {dxbc::opcode_token::kDimension(dxbc::Dimension::Texture2D), {0x5555}});
    } else if (binding == DclUavRaw) {
      program.Bind(DclUavRaw, dxbc::OperandType::Uav, 0, {});
    }
    program.Add(Discard, {input.Swizzle("x")}, {dxbc::opcode_token::kTestsNonZero(1)}).Add(Ret);
    return program;
  };
  const auto interpolationOf = [&](u32 stageMode, const DxbcBuilder& program) {
    Settings().translatorStageMode = stageMode;
    ShaderCreateDesc desc{.dxbc = program.Words()};
    ShaderObject* shader = manager.FindOrCreateShader(desc, StageCode::Pixel);
    EXPECT_NE(shader, nullptr);
    if (!shader) return 0u;
    EXPECT_EQ(shader->Translation()->Language(), il::Language::Pixel5);
    EXPECT_EQ(shader->Il().back(), u32(il::Opcode::End));
    EXPECT_TRUE(shader->ResourceUsage().translationFlags & u32(ShaderInfoFlag::Discard));
    const u32 interpolation = il::io::kInterpolation.Get(shader->Il()[il::kHeaderTokens]);
    manager.ReleaseShader(shader);
    return interpolation;
  };
  const DxbcBuilder plain = programThat(std::nullopt);
  EXPECT_EQ(interpolationOf(0, plain), kLinear);
  EXPECT_EQ(interpolationOf(1, plain), kPerSample);
  EXPECT_EQ(interpolationOf(2, plain), kLinear);
  EXPECT_EQ(interpolationOf(2, programThat(DclResource)), kPerSample);
  EXPECT_EQ(interpolationOf(2, programThat(DclUavRaw)), kLinear);
}

// Each lookup is traced: a miss with the program's key, a hit with the references that the object had, and a way past
// the table with its reason and the object made (whose address is left out here).
TEST_F(ShaderTest, EachLookupTracesAMissAHitOrWhyItPassesTheTable) {
  constexpr u16 kSkip = 7110, kMiss = 7111, kHit = 7112;
  constexpr u32 kSpecialDescription = 2, kStreamOutput = 3, kFailedBefore = 5;
  constexpr u32 kGeometryProgram[] = {0x20050, 3, 0x0100003E};
  constexpr u32 kIl[] = {u32(il::Language::Pixel5), il::VersionToken(il::ShaderType::Pixel), u32(il::Opcode::End)};
  const u32 pixel = u32(StageCode::Pixel), vertex = u32(StageCode::Vertex), geometry = u32(StageCode::Geometry);
  const u64 key = ShaderKeyOf(kPixelProgram);
  const TraceCapture trace;
  const auto traced = [&] {
    TraceEvents events = trace.Take();
    for (auto& [id, data] : events) {
      if (id == kSkip) data.resize(2 * sizeof(u32));
    }
    return events;
  };

  ShaderCreateDesc desc{.dxbc = kPixelProgram};
  ShaderObject* shared = manager.FindOrCreateShader(desc, StageCode::Pixel);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(desc.cacheKey, key);
  EXPECT_EQ(shared->Translation(), nullptr) << "the settings do not ask for the layered road's shaders compiled";
  EXPECT_EQ(manager.FindOrCreateShader(desc, StageCode::Pixel), shared);
  EXPECT_EQ(traced(), (TraceEvents{{kMiss, Fields(pixel, key)}, {kHit, Fields(pixel, key, 1u)}}));

  ShaderCreateDesc fromIl{.il = kIl};
  manager.ReleaseShader(manager.FindOrCreateShader(fromIl, StageCode::Pixel));
  ShaderCreateDesc streamed{.dxbc = kGeometryProgram};
  manager.ReleaseShader(manager.FindOrCreateShader(streamed, StageCode::Geometry, true));
  EXPECT_EQ(traced(),
            (TraceEvents{{kSkip, Fields(pixel, kSpecialDescription)}, {kSkip, Fields(geometry, kStreamOutput)}}));

  ShaderCreateDesc wrongStage{.dxbc = kPixelProgram};
  EXPECT_EQ(manager.FindOrCreateShader(wrongStage, StageCode::Vertex), nullptr);
  EXPECT_EQ(manager.FindOrCreateShader(wrongStage, StageCode::Vertex), nullptr);
  EXPECT_EQ(traced(), (TraceEvents{{kMiss, Fields(vertex, key)}, {kSkip, Fields(vertex, kFailedBefore)}}));

  manager.ReleaseShader(shared);
  manager.ReleaseShader(shared);
  EXPECT_EQ(traced(), TraceEvents{});
  manager.ReleaseShader(manager.FindOrCreateShader(desc, StageCode::Pixel));
  EXPECT_EQ(traced(), (TraceEvents{{kMiss, Fields(pixel, key)}}));
}

// A stage without a table shares nothing, and neither does a device whose manager found no memory (this one was never
// initialised): each creation makes an object of its own and traces why.
TEST_F(ShaderTest, AStageWithoutATableAndADeviceWithoutAManagerShareNothing) {
  constexpr u16 kSkip = 7110;
  constexpr u32 kNoTable = 1;
  constexpr u32 kVertexProgram[] = {0x10050, 3, 0x0100003E};
  const u32 vertex = u32(StageCode::Vertex), pixel = u32(StageCode::Pixel);
  const TraceCapture trace;
  const auto skips = [&] {
    std::vector<std::pair<u32, u32>> reasons;
    for (const auto& [id, data] : trace.Take()) {
      EXPECT_EQ(id, kSkip);
      std::array<u32, 2> fields;
      std::memcpy(fields.data(), data.data(), sizeof(fields));
      reasons.emplace_back(fields[0], fields[1]);
    }
    return reasons;
  };

  ShaderInstanceMgr pixelsOnly{core, 0x1};
  ShaderCreateDesc desc{.dxbc = kVertexProgram};
  ShaderObject* first = pixelsOnly.FindOrCreateShader(desc, StageCode::Vertex);
  ShaderObject* second = pixelsOnly.FindOrCreateShader(desc, StageCode::Vertex);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  pixelsOnly.ReleaseShader(first);
  pixelsOnly.ReleaseShader(second);
  EXPECT_EQ(skips(), (std::vector<std::pair<u32, u32>>{{vertex, kNoTable}, {vertex, kNoTable}}));

  const u32 constructed = core.constructed;
  ShaderCreateDesc pixelDesc{.dxbc = kPixelProgram};
  ShaderObject* a = core.CreatePixelShader(pixelDesc);
  ShaderObject* b = core.CreatePixelShader(pixelDesc);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(core.constructed, constructed + 2);
  core.DestroyShader(a);
  core.DestroyShader(b);
  EXPECT_EQ(skips(), (std::vector<std::pair<u32, u32>>{{pixel, kNoTable}, {pixel, kNoTable}}));
}

// The key is a CRC over the tokens that the program's length token counts; without them it is all ones.
TEST(ShaderInstanceTable, KeysAProgramByTheTokensItCounts) {
  constexpr u32 kProgram[] = {0x50, 3, 0x0100003E, 0xDEADBEEF};
  EXPECT_EQ(ShaderKeyOf(std::span(kProgram, 3)), 0x383E5B66F02F4FBAu);
  EXPECT_EQ(ShaderKeyOf(kProgram), 0x383E5B66F02F4FBAu) << "what follows the program";
  for (const std::span<const u32> none : {std::span<const u32>{}, std::span(kProgram, 1)}) {
    EXPECT_EQ(ShaderKeyOf(none), ~u64{0});
  }
  const u32 counted0[] = {0x50, 0, 0x0100003E};
  EXPECT_EQ(ShaderKeyOf(counted0), ~u64{0});
}

// A bucket is one cache line of three entries, its chain's next bucket a line of its own; key >> 6 picks the bucket.
TEST(ShaderInstanceTable, LaysEachBucketOnACacheLine) {
  ShaderInstanceTable table;
  ASSERT_TRUE(table.Init());
  bool inserted;
  const auto address = [&](u64 key) { return reinterpret_cast<std::uintptr_t>(table.FindOrInsert(key, inserted)); };
  const std::uintptr_t first = address(1);
  EXPECT_EQ(first % 64, 0u);
  EXPECT_EQ(address(2), first + 16);
  EXPECT_EQ(address(3), first + 32);
  EXPECT_EQ(address(1 << 6), first + 64);
  EXPECT_EQ(address(511 << 6), first + 511 * 64);
  const std::uintptr_t overflow = address(512 << 6);  // the fourth key of the first bucket
  EXPECT_EQ(overflow % 64, 0u);
  EXPECT_EQ(address(4), overflow + 16);
}

TEST(ShaderInstanceTable, KeepsAChainPackedThroughRemovals) {
  ShaderInstanceTable table;
  ASSERT_TRUE(table.Init());
  bool inserted;
  for (u64 key = 1; key <= 10; ++key) ASSERT_TRUE(table.FindOrInsert(key, inserted) && inserted);
  for (u64 key : {1, 10, 5}) EXPECT_TRUE(table.Remove(key) && !table.Remove(key));
  for (u64 key = 1; key <= 10; ++key) {
    table.FindOrInsert(key, inserted);
    EXPECT_EQ(inserted, key == 1 || key == 5 || key == 10);
  }
}

TEST_F(ShaderPoolThreads, AnAcquireWaitsForTheOnlyCompiler) {
  CompilerPool pool(core, {.chip = {ChipFamily::F120, 20}});
  ASSERT_EQ(pool.Init(), HResult::Ok);
  sc::SCCompiler* only = pool.AcquireCompiler();
  ASSERT_NE(only, nullptr);
  std::jthread other([&] {
    EXPECT_EQ(pool.AcquireCompiler(), only);
    pool.ReleaseCompiler(only);
  });
  EXPECT_TRUE(Await([&] { return pool.AcquireWaiters() == 1; }));
  pool.ReleaseCompiler(only);
}

// The running job holds its worker until the test waits for the last one, which then runs before those queued ahead.
TEST_F(ShaderPoolThreads, AnAwaitedJobOvertakesAndACancelledOneNeverRuns) {
  struct Pool final : CompilerPool {
    using CompilerPool::CompilerPool;
    ~Pool() override { StopAsyncThreadPool(); }
    void RunJob(CompileJob& job) override {
      order.push_back(&job);
      if (order.size() > 1) return;
      started.count_down();
      awaited = Await([&] { return AsyncThreadPool()->JobWaiters() != 0; });
    }
    std::latch started{1};
    std::vector<CompileJob*> order;
    bool awaited = false;
  } pool(core, {.chip = {ChipFamily::F120}, .async = true, .workerCount = 1, .asyncReordering = true});
  ASSERT_EQ(pool.Init(), HResult::Ok);
  AsyncCompileThreadPool& threads = *pool.AsyncThreadPool();
  CompileJob jobs[4];
  for (CompileJob& job : jobs) ASSERT_TRUE(threads.Enqueue(job));
  pool.started.wait();
  threads.Cancel(jobs[1]);
  threads.WaitForJob(jobs[3]);
  pool.Trim();
  EXPECT_TRUE(pool.awaited);
  EXPECT_EQ(pool.order, (std::vector{&jobs[0], &jobs[3], &jobs[2]}));
}

// Workers that cannot all be made are not used: compiles are synchronous from then on.
TEST_F(ShaderPoolThreads, AFailedStartLeavesCompilesSynchronous) {
  for (size_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    CompilerPool pool(core, {.chip = {ChipFamily::F120}, .async = true, .workerCount = 3, .asyncStartDelay = 1});
    platform::testing::FailHeapAllocationAfter(successes);
    AsyncCompileThreadPool* threads = pool.StartAsyncThreadPool();
    const bool failed = !platform::testing::HeapFailurePending();
    platform::testing::FailHeapAllocationAfter(std::nullopt);
    if (!failed) {
      EXPECT_GT(successes, 3u) << "the pool, its list of workers, and each worker";
      ASSERT_NE(threads, nullptr);
      CompileJob job;
      ASSERT_TRUE(threads->Enqueue(job));
      threads->WaitForJob(job);
      break;
    }
    EXPECT_EQ(threads, nullptr);
    EXPECT_FALSE(pool.Config().async);
    EXPECT_EQ(pool.StartAsyncThreadPool(), nullptr);
  }
}

// A pool that stops while jobs are still queued runs them all before its workers end.
TEST_F(ShaderPoolThreads, StoppingRunsTheJobsStillQueued) {
  std::atomic<u32> ran = 0;
  std::latch release(1);
  struct Pool final : CompilerPool {
    Pool(CoreDevice& core, const CompilePoolConfig& config, std::atomic<u32>& ran, std::latch& release)
        : CompilerPool(core, config), ran_(ran), release_(release) {}
    ~Pool() override { StopAsyncThreadPool(); }
    void RunJob(CompileJob&) override {
      if (ran_++ == 0) release_.wait();
    }
    std::atomic<u32>& ran_;
    std::latch& release_;
  };
  CompileJob jobs[4];
  std::atomic<AsyncCompileThreadPool*> threads = nullptr;
  {
    // The first job holds the only worker until the pool has begun to stop with the others queued.
    std::jthread releaser([&] {
      EXPECT_TRUE(Await([&] { return threads && ran == 1 && threads.load()->DrainWaiters() == 1; }));
      release.count_down();
    });
    Pool pool(core, {.chip = {ChipFamily::F120}, .async = true, .workerCount = 1}, ran, release);
    ASSERT_EQ(pool.Init(), HResult::Ok);
    for (CompileJob& job : jobs) ASSERT_TRUE(pool.AsyncThreadPool()->Enqueue(job));
    threads = pool.AsyncThreadPool();
  }
  EXPECT_EQ(ran, std::size(jobs));
}

// Each held job runs until the test waits for a job. A wait writes the reorder event only where it moves its job, and
// the wait event only where the job has not finished.
TEST_F(ShaderPoolThreads, AWaitTracesAMoveAndAWaitOnlyWhereItHappens) {
  struct Pool final : CompilerPool {
    using CompilerPool::CompilerPool;
    ~Pool() override { StopAsyncThreadPool(); }
    void RunJob(CompileJob& job) override {
      running = &job;
      if (&job == held[0] || &job == held[1]) Await([&] { return AsyncThreadPool()->JobWaiters() != 0; });
    }
    std::atomic<CompileJob*> running = nullptr;
    CompileJob* held[2] = {};
  } pool(core, {.chip = {ChipFamily::F120}, .async = true, .workerCount = 1, .asyncReordering = true});
  ASSERT_EQ(pool.Init(), HResult::Ok);
  AsyncCompileThreadPool& threads = *pool.AsyncThreadPool();
  CompileJob jobs[5];
  pool.held[0] = &jobs[0];
  pool.held[1] = &jobs[3];

  const TraceCapture trace;
  const auto traced = [&] { return trace.Take(); };

  for (CompileJob& job : std::span(jobs, 3)) ASSERT_TRUE(threads.Enqueue(job));
  ASSERT_TRUE(Await([&] { return pool.running == &jobs[0]; }));
  threads.WaitForJob(jobs[2]);
  EXPECT_EQ(traced(), (TraceEvents{{kQueueReordered, {2, 0, 0, 0}}, {kWaitForCompileDone, {1, 0, 0, 0}}}));
  threads.Drain();
  threads.WaitForJob(jobs[1]);
  EXPECT_EQ(traced(), TraceEvents{});

  for (CompileJob& job : std::span(jobs + 3, 2)) ASSERT_TRUE(threads.Enqueue(job));
  ASSERT_TRUE(Await([&] { return pool.running == &jobs[3]; }));
  threads.WaitForJob(jobs[4]);
  EXPECT_EQ(traced(), (TraceEvents{{kWaitForCompileDone, {1, 0, 0, 0}}}));
}

// The application's thread has an instance besides each worker's; a device that is not thread-safe has one; a
// thread-safe one has its fixed count, where 0 makes an instance for each compile.
TEST_F(ShaderPoolThreads, AcquiresWaitBeyondTheInstanceLimit) {
  const struct {
    CompilePoolConfig config;
    u32 limit;  // 0: none
  } kCases[] = {
      {{.async = true, .workerCount = 6}, 7},
      {{}, 1},
      {{.threadSafe = true, .fixedCompilerCount = 3}, 3},
      {{.threadSafe = true}, 0},
  };
  constexpr u32 kUnlimitedAcquires = 9;
  for (const auto& c : kCases) {
    CompilePoolConfig config = c.config;
    config.chip = {ChipFamily::F120, 20};
    CompilerPool pool(core, config);
    ASSERT_EQ(pool.Init(), HResult::Ok);
    const TraceCapture trace;
    std::set<sc::SCCompiler*> held;
    for (u32 i = 0; i < (c.limit != 0 ? c.limit : kUnlimitedAcquires); ++i) held.insert(pool.AcquireCompiler());
    EXPECT_EQ(held.size(), c.limit != 0 ? c.limit : kUnlimitedAcquires);
    EXPECT_FALSE(held.contains(nullptr));
    EXPECT_EQ(trace.Take(), TraceEvents{});
    if (c.limit != 0) {
      std::jthread other([&] { pool.ReleaseCompiler(pool.AcquireCompiler()); });
      EXPECT_TRUE(Await([&] { return pool.AcquireWaiters() == 1; }));
      EXPECT_EQ(trace.Take(), (TraceEvents{{kWaitingForCompiler, {u8(c.limit), 0, 0, 0}}})) << c.limit;
      pool.ReleaseCompiler(*held.begin());
      held.erase(held.begin());
    }
    for (sc::SCCompiler* compiler : held) pool.ReleaseCompiler(compiler);
  }
}

// Idle instances are handed out in the order in which they came back.
TEST_F(ShaderPoolThreads, IdleInstancesAreHandedOutOldestFirst) {
  CompilerPool pool(core, {.chip = {ChipFamily::F120, 20}, .threadSafe = true, .fixedCompilerCount = 3});
  ASSERT_EQ(pool.Init(), HResult::Ok);
  sc::SCCompiler* const first = pool.AcquireCompiler();
  sc::SCCompiler* const second = pool.AcquireCompiler();
  sc::SCCompiler* const third = pool.AcquireCompiler();
  for (sc::SCCompiler* compiler : {second, third, first}) pool.ReleaseCompiler(compiler);
  EXPECT_EQ(pool.AcquireCompiler(), second);
  EXPECT_EQ(pool.AcquireCompiler(), third);
  EXPECT_EQ(pool.AcquireCompiler(), first);
  for (sc::SCCompiler* compiler : {first, second, third}) pool.ReleaseCompiler(compiler);
}

// A trim keeps one idle instance, or none where instances are made lazily, and hands each that it keeps to the hook.
TEST_F(ShaderPoolThreads, TrimmingKeepsOneIdleInstanceForTheHook) {
  static std::vector<sc::SCCompiler*> hooked;
  for (const bool lazy : {false, true}) {
    hooked.clear();
    CompilerPool pool(
        core, {.chip = {ChipFamily::F120, 20}, .threadSafe = true, .lazyCompilers = lazy, .fixedCompilerCount = 3});
    ASSERT_EQ(pool.Init(), HResult::Ok);
    pool.SetTrimHook([](sc::SCCompiler* compiler) { hooked.push_back(compiler); });
    sc::SCCompiler* const held[] = {pool.AcquireCompiler(), pool.AcquireCompiler(), pool.AcquireCompiler()};
    for (sc::SCCompiler* compiler : held) pool.ReleaseCompiler(compiler);
    pool.Trim();
    EXPECT_EQ(hooked, lazy ? std::vector<sc::SCCompiler*>{} : std::vector{held[2]}) << lazy;
    // What was destroyed is made again.
    const std::set<sc::SCCompiler*> again{pool.AcquireCompiler(), pool.AcquireCompiler(), pool.AcquireCompiler()};
    EXPECT_EQ(again.size(), 3u);
    EXPECT_FALSE(again.contains(nullptr));
    for (sc::SCCompiler* compiler : again) pool.ReleaseCompiler(compiler);
  }
}

// The compiler's file service opens by the bits of its mode: 1 reads, 2 writes over, 3 reads and writes what is there,
// 4 appends (opening or creating the file, and reading, with 1, from its end) whatever the bits above it say; any other
// mode opens nothing.
TEST(CompilerFiles, OpenAsTheBitsOfTheirModeSay) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qor_compiler_file_" + std::to_string(getpid()));
  const auto contents = [&] {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  const struct {
    u32 mode;
    bool exists;
    const char* after;  // null where the open fails
  } kCases[] = {
      {1, true, "abc"},   {1, false, nullptr}, {2, true, "x"},     {2, false, "x"},    {3, true, "xbc"},
      {3, false, "x"},    {4, true, "abcx"},   {4, false, "x"},    {5, true, "abcx"},  {5, false, "x"},
      {6, true, "abcx"},  {7, true, "abcx"},   {7, false, "x"},    {0, true, nullptr}, {8, true, nullptr},
      {9, true, nullptr}, {17, true, nullptr}, {12, true, "abcx"}, {13, false, "x"},
  };
  for (const auto& c : kCases) {
    std::filesystem::remove(path);
    if (c.exists) std::ofstream(path) << "abc";
    auto* file = static_cast<platform::File*>(OpenShaderFile(path.c_str(), sc::SCFileMode(c.mode)));
    EXPECT_EQ(file != nullptr, c.after != nullptr) << c.mode << " " << c.exists;
    if (!file) continue;
    if (c.mode & 4 && c.mode & 1) {
      char text[8] = {};
      EXPECT_EQ(platform::ReadFile(file, text, sizeof(text)), 0u) << c.mode;
    }
    if (c.mode & 6) {
      EXPECT_EQ(platform::WriteFile(file, "x", 1), 1u) << c.mode;
    } else {
      char text[8] = {};
      EXPECT_EQ(platform::ReadFile(file, text, sizeof(text)), 3u);
    }
    platform::CloseFile(file);
    EXPECT_EQ(contents(), c.after) << c.mode << " " << c.exists;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace qor::test
