// Atomics on a view that lives in each lane's own scratch memory, through the layered client on every chip: each lane
// gets the value that was there, and what is left there afterwards is the operation's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/bits.h"
#include "common/il/controls.h"
#include "driver/device/resource.h"
#include "driver/device/view_object.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/il_builder.h"

namespace qor::host {
namespace {

using il::Opcode;
using test::IlBuilder;
using test::IlDst;
using test::IlOperand;
using test::IlSrc;
using test::IlWords;

// Builds a small compute shader for each operation and width, runs it as one group and compares
// what comes back with a model on the CPU. ProgramOf writes the shader, in which each lane stores
// a starting value in scratch, applies the atomic, loads the result and puts both values in a
// structured buffer. Run binds that buffer, dispatches and reads it back. ValueOf gives the model
// its numbers, so the conversions in the shader have to stay in step with it.
constexpr u32 kLanes = 64;
// The storage of a view declared with its extent that lies in each lane's scratch memory.
constexpr u32 kScratchStorage = 3;
// Run binds the buffer at slot 0; the scratch view is only declared in the shader and gets no
// binding.
constexpr u32 kResults = 0, kScratchView = 2;
// Each lane writes the atomic's value and then what scratch holds, two dwords each, to its four results.
constexpr u32 kResultsPerLane = 4;
// One hex digit for each component, lowest digit first: 0x1010 reads x, y, x, y, which takes a
// 64-bit value from the first two channels.
constexpr u32 kXXXX = 0x0000, kYYYY = 0x1111, kZZZZ = 0x2222, kWWWW = 0x3333, kXYXY = 0x1010;
// Each lane's element starts as its number less this, so that some are negative.
constexpr i32 kBias = 32;
// The byte of the scratch view that the atomic updates.
constexpr u32 kAddress = 8;

// Decides how ValueOf encodes a number and which conversion ProgramOf emits.
enum class Kind { Integer, Float };

struct Case {
  const char* name;
  Opcode opcode;
  Kind kind;
  // On the old value and the data and comparand: 32 bits, or 64.
  std::function<u64(u64 old, u64 data, u64 comparand, bool isWide)> apply;
};

// Sign-extends from the width in use: the 32-bit word 0xFFFFFFE0 becomes -32, where the plain u64
// would compare as 4294967264.
i64 Signed(u64 value, bool isWide) { return isWide ? i64(value) : i64(i32(u32(value))); }
double Real(u64 value, bool isWide) { return isWide ? std::bit_cast<double>(value) : FloatFromBits(u32(value)); }

// The lambdas work in 64 bits for both widths, and the test cuts 32-bit results afterwards. With
// data 3, increment turns 2 into 3 and 3 into 0, and decrement turns 0 and whatever lies above 3
// into 3; negative starting values count as large unsigned ones there.
const Case kCases[] = {
    {"add", Opcode::UavImmAtomicIAdd, Kind::Integer, [](u64 o, u64 d, u64, bool) { return o + d; }},
    {"subtract", Opcode::UavImmAtomicSub, Kind::Integer, [](u64 o, u64 d, u64, bool) { return o - d; }},
    {"reverse subtract", Opcode::UavImmAtomicRsub, Kind::Integer, [](u64 o, u64 d, u64, bool) { return d - o; }},
    {"signed min", Opcode::UavImmAtomicIMin, Kind::Integer,
     [](u64 o, u64 d, u64, bool w) { return Signed(d, w) < Signed(o, w) ? d : o; }},
    {"signed max", Opcode::UavImmAtomicIMax, Kind::Integer,
     [](u64 o, u64 d, u64, bool w) { return Signed(d, w) > Signed(o, w) ? d : o; }},
    {"unsigned min", Opcode::UavImmAtomicUMin, Kind::Integer, [](u64 o, u64 d, u64, bool) { return std::min(o, d); }},
    {"unsigned max", Opcode::UavImmAtomicUMax, Kind::Integer, [](u64 o, u64 d, u64, bool) { return std::max(o, d); }},
    {"and", Opcode::UavImmAtomicAnd, Kind::Integer, [](u64 o, u64 d, u64, bool) { return o & d; }},
    {"or", Opcode::UavImmAtomicOr, Kind::Integer, [](u64 o, u64 d, u64, bool) { return o | d; }},
    {"xor", Opcode::UavImmAtomicXor, Kind::Integer, [](u64 o, u64 d, u64, bool) { return o ^ d; }},
    {"increment", Opcode::UavImmAtomicInc, Kind::Integer, [](u64 o, u64 d, u64, bool) { return o >= d ? 0 : o + 1; }},
    {"decrement", Opcode::UavImmAtomicDec, Kind::Integer,
     [](u64 o, u64 d, u64, bool) { return o == 0 || o > d ? d : o - 1; }},
    {"exchange", Opcode::UavImmAtomicExch, Kind::Integer, [](u64, u64 d, u64, bool) { return d; }},
    {"compare-exchange", Opcode::UavImmAtomicCmpExch, Kind::Integer,
     [](u64 o, u64 d, u64 c, bool) { return o == c ? d : o; }},
    {"float min", Opcode::Op707, Kind::Float,
     [](u64 o, u64 d, u64, bool w) { return Real(d, w) < Real(o, w) ? d : o; }},
    {"float max", Opcode::Op708, Kind::Float,
     [](u64 o, u64 d, u64, bool w) { return Real(d, w) > Real(o, w) ? d : o; }},
};

// The write mask is the second word that IlDst makes, reused here behind a memory operand.
IlWords Memory(u32 mask) { return IlOperand(il::RegType::Memory, 0, IlDst(0, mask)[1]); }
IlWords Literal(u32 number, u32 swizzle) { return IlOperand(il::RegType::Literal, number, swizzle); }
IlWords DeclareLiteral(u32 number) { return {il::OperandToken(il::RegType::Literal, number).Word()}; }
constexpr u32 Replicate(u32 channel) { return channel * 0x1111; }

// The data and the comparand of a case, as the lanes' elements hold them.
u64 ValueOf(Kind kind, i32 value, bool isWide) {
  if (kind == Kind::Float) return isWide ? std::bit_cast<u64>(double(value)) : FloatBits(float(value));
  // A wide integer repeats the word in both halves: -32 becomes 0xFFFFFFE0FFFFFFE0. Both halves
  // then matter, and the shader can build the value by copying one channel.
  const u32 word = u32(value);
  return isWide ? Make64(word, word) : word;
}

struct Values {
  u64 data, comparand;
};

// Lane 37's element is the comparand.
Values ValuesOf(Kind kind, bool isWide) { return {ValueOf(kind, 3, isWide), ValueOf(kind, 5, isWide)}; }

// Register 0 holds the lane number, 1 the starting value, 2 what the atomic returns, 3 what
// scratch holds afterwards, 4 the address of a result and 5 the lane's first element.
std::vector<u32> ProgramOf(const Case& c, bool isWide) {
  const u32 mask = isWide ? il::kMaskX | il::kMaskY : il::kMaskX;
  const u32 dataSwizzle = isWide ? kXYXY : kXXXX;
  const Values values = ValuesOf(c.kind, isWide);
  // This control word stands in front of the atomic's operands, zero for 32 bits; kHasFlags on the
  // instruction below goes with it.
  IlWords atomic = {isWide ? il::uav::kWide(1) : 0u};
  std::vector<IlWords> operands = {IlDst(2, mask), Literal(0, kXXXX), Literal(1, dataSwizzle)};
  if (il::GetInfo(c.opcode).sources == 3) operands.push_back(Literal(2, dataSwizzle));
  for (const IlWords& operand : operands) atomic.insert(atomic.end(), operand.begin(), operand.end());

  const u32 scratch = il::dcl_uav::kId(kScratchView) | il::dcl_uav::kStorage(kScratchStorage);
  IlBuilder program;
  // Literal 0 packs unrelated constants: the scratch address 8 in x, the shift 2 in y, zero in z
  // and -32 in w. Literal 3 holds 0 to 3, so replicating channel n yields the number n.
  program.Add(Opcode::DclUavStructured, {{4}}, kResults)
      .Add(Opcode::DclUavWithExtent, {{4, 64}}, scratch >> il::InstToken::kOpcode.count)
      .Add(Opcode::DclThreadGroup, {{kLanes}}, 1)
      .Add(Opcode::DclLiteral, {DeclareLiteral(0), {kAddress, 2, 0, u32(-kBias)}})
      .Add(Opcode::DclLiteral, {DeclareLiteral(1), {u32(values.data), u32(values.data >> 32), 0, 0}})
      .Add(Opcode::DclLiteral, {DeclareLiteral(2), {u32(values.comparand), u32(values.comparand >> 32), 0, 0}})
      .Add(Opcode::DclLiteral, {DeclareLiteral(3), {0, 1, 2, 3}})
      .Add(Opcode::Mov, {IlDst(0, il::kMaskX), IlOperand(il::RegType::FlatThreadIdInGroup, 0, kXXXX)})
      .Add(Opcode::IAdd, {IlDst(1, il::kMaskX), IlSrc(0, kXXXX), Literal(0, kWWWW)});
  // Register 1 holds the lane number less 32 as an integer and is brought here to the form that
  // ValueOf gives: converted for floats, copied to y for wide integers, left alone for 32-bit
  // ones.
  if (c.kind == Kind::Float) {
    program.Add(isWide ? Opcode::IToD : Opcode::IToF, {IlDst(1, mask), IlSrc(1, kXXXX)});
  } else if (isWide) {
    program.Add(Opcode::Mov, {IlDst(1, il::kMaskY), IlSrc(1, kXXXX)});
  }
  // Store, atomic and load must stay in this order, all at byte 8: the store sets the old value
  // and the load sees the result. In the atomic's controls the shift binds tighter than the or, so
  // only the flag is moved down.
  program.Add(Opcode::UavRawStore, {Memory(mask), Literal(0, kXXXX), IlSrc(1)}, kScratchView)
      .Add(c.opcode, {atomic}, kScratchView | il::InstToken::kHasFlags(1) >> il::InstToken::kOpcode.count)
      .Add(Opcode::UavRawLoad, {IlDst(3, mask), Literal(0, kXXXX)}, kScratchView)
      .Add(Opcode::IShl, {IlDst(5, il::kMaskX), IlSrc(0, kXXXX), Literal(0, kYYYY)})
      .Add(Opcode::Mov, {IlDst(4, il::kMaskY), Literal(0, kZZZZ)});
  // Half i of the returned value goes to result i, half i of the final value to 2 + i. Lane 5
  // starts at element 20, so a wide case fills 20 to 23 and a 32-bit case only 20 and 22.
  for (u32 i = 0; i < (isWide ? 2u : 1u); ++i) {
    for (const auto& [result, value] : {std::pair{i, 2u}, std::pair{2 + i, 3u}}) {
      program.Add(Opcode::IAdd, {IlDst(4, il::kMaskX), IlSrc(5, kXXXX), Literal(3, Replicate(result))})
          .Add(Opcode::UavStructuredStore, {Memory(il::kMaskX), IlSrc(4), IlSrc(value, Replicate(i))}, kResults);
    }
  }
  return program.Finish();
}

class ScratchAtomics : public LayeredDeviceTest {
 protected:
  ~ScratchAtomics() override {
    // Destroying comes first, so that errors it causes are caught by the check too.
    DestroyAll();
    EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
  }

  void SetUp() override {
    // 4 results x 64 lanes x 4 bytes make 1024 bytes, or 256 elements of stride 4, the count that
    // the view covers.
    constexpr u32 kBytes = kResultsPerLane * kLanes * 4;
    const MipSize size{kBytes, 1, 1, kBytes, 1, 1};
    ResourceCreateRequest request{};
    request.mipSizes = &size;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.mipLevels = request.arraySize = 1;
    request.dimension = ResourceDimension::Buffer;
    request.bindFlags = BindFlag::UnorderedAccess;
    request.structureStride = 4;
    buffer_ = CreateResource(request);
    ASSERT_NE(buffer_, nullptr);
    const u32 flags = ToUnderlying(ViewFlag::UnorderedAccess);
    view_ = View(ViewKind::RenderTarget, {buffer_, DxgiFormat::Unknown, ViewDimension::Buffer, 0, 1, 0, 1, 0,
                                          kResultsPerLane * kLanes, flags, 0, 0, 0});
    ASSERT_NE(view_, nullptr);
  }

  // The results of one group, or nothing if the shader could not be made.
  std::vector<u32> Run(const std::vector<u32>& il) {
    ShaderCreateDesc desc{.il = il};
    ShaderObject* const shader = device_.Call<LayerOp::CreateComputeShader>({&desc});
    EXPECT_NE(shader, nullptr);
    // The empty answer fails the size check in the test, which stops there.
    if (!shader) return {};
    u32 keep = ~0u;
    ViewObject* none = nullptr;
    device_.Call<LayerOp::SetComputeShader>({shader});
    device_.Call<LayerOp::SetComputeUnorderedAccessViews>({0, std::span(&view_, 1), &keep});
    device_.Call<LayerOp::Dispatch>({1, 1, 1});
    device_.Call<LayerOp::SetComputeUnorderedAccessViews>({0, std::span(&none, 1), &keep});
    device_.Call<LayerOp::SetComputeShader>({nullptr});
    device_.Call<LayerOp::Flush>({0});
    Mapping mapped;
    device_.Call<LayerOp::MapSubresource>({buffer_, 0, ToUnderlying(MapType::Read), 0, &mapped});
    // Starts as zeros, so a failed map still returns the full size but fails the lane checks: only
    // lane 32 starts at zero.
    std::vector<u32> words(kResultsPerLane * kLanes);
    if (mapped.data) std::memcpy(words.data(), mapped.data, sizeof(u32) * words.size());
    device_.Call<LayerOp::UnmapSubresource>({buffer_, 0});
    device_.Call<LayerOp::DestroyShader>({shader});
    return words;
  }

  // Shared by all runs of a test and not cleared between them.
  Resource* buffer_ = nullptr;
  ViewObject* view_ = nullptr;
};

TEST_P(ScratchAtomics, GiveTheOldValueAndLeaveTheResult) {
  for (const bool isWide : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (isWide ? ", 64-bit" : ", 32-bit"));
      const std::vector<u32> words = Run(ProgramOf(c, isWide));
      ASSERT_EQ(words.size(), kResultsPerLane * kLanes);
      const Values values = ValuesOf(c.kind, isWide);
      for (u32 lane = 0; lane < kLanes; ++lane) {
        // Lanes run from -32 to 31, so the elements include zero, the data 3 at lane 35 and the
        // comparand 5 at lane 37.
        const u64 old = ValueOf(c.kind, i32(lane) - kBias, isWide);
        const u64 result = c.apply(old, values.data, values.comparand, isWide);
        // The model can leave bits above the low 32: reverse subtract at lane 0 gives 3 -
        // 0xFFFFFFE0 = 0xFFFFFFFF00000023, which is cut to 0x23, or 35.
        const u64 expected = isWide ? result : u32(result);
        const u32* const results = &words[kResultsPerLane * lane];
        const u64 given = isWide ? Make64(results[0], results[1]) : results[0];
        const u64 left = isWide ? Make64(results[2], results[3]) : results[2];
        EXPECT_EQ(given, old) << "lane " << lane;
        EXPECT_EQ(left, expected) << "lane " << lane;
      }
    }
  }
}

QOR_ON_EACH_CHIP(ScratchAtomics);

}  // namespace
}  // namespace qor::host
