// The opcode table of each generation.
#include "host/gpu/isa/opcodes.h"

#include <array>
#include <cassert>
#include <unordered_map>

namespace qor::gpu {
namespace {

// An opcode's number on generations 13 to 16.
using Numbers = std::array<int, 4>;
// Add ignores it, so a row may be entered for every generation without a test. Code that adds an
// offset to a number must test first, because the sum would look valid.
constexpr int kAbsent = -1;

// `types` holds the result first and then the three sources, in the order of the macro's last
// arguments.
struct AluRow {
  const char* name;
  Op op;
  Format format;
  Numbers numbers;
  Type types[4];
};

constexpr AluRow kAluRows[] = {
#define QOR_GPU_OP(name, format, n13, n14, n15, n16, result, a, b, c) \
  {#name, Op::name, Format::format, {n13, n14, n15, n16}, {Type::result, Type::a, Type::b, Type::c}},
#include "host/gpu/isa/alu_opcodes.def"
#undef QOR_GPU_OP
};

// Indexed by the set of outcomes.
constexpr const char* kFloatCompareNames[] = {"f", "lt",  "eq",  "le",  "gt",  "lg",  "ge",  "o",
                                              "u", "nge", "nlg", "ngt", "nle", "neq", "nlt", "tru"};
// The bits of the index are less (1), equal (2) and greater (4), so 5 is "ne" and 6 "ge". Floats
// add unordered (8): 9 is unordered or less, which is "nge".
constexpr const char* kIntegerCompareNames[] = {"f", "lt", "eq", "le", "gt", "ne", "ge", "t"};

// Indexed by AtomicOp.
constexpr const char* kAtomicNames[] = {"swap",     "cmpswap", "add",  "sub",   "rsub", "smin", "umin",
                                        "smax",     "umax",    "and",  "or",    "xor",  "inc",  "dec",
                                        "fcmpswap", "fmin",    "fmax", "mskor", "wrap"};

// The operations of one generation, entered by the constructor and not changed afterwards. Apart
// from the ALU rows, many names and numbers are computed, since the encoding assigns them in
// regular blocks.
class OpcodeTable {
 public:
  explicit OpcodeTable(Generation generation) : generation_(generation), isNew_(HasNewEncoding(generation)) {
    for (const AluRow& row : kAluRows) {
      Add(Pick(row.numbers), {row.name, row.op, row.format, row.types[0], {row.types[1], row.types[2], row.types[3]}});
    }
    AddScalarCompares();
    AddVectorCompares();
    AddScalarMemory();
    AddSharedAccesses();
    AddSharedAtomics();
    AddUnformatted(Format::Mubuf, "buffer_");
    if (generation >= Generation::Gen14) AddUnformatted(Format::Flat, "flat_");
    AddFormatted(Format::Mubuf, "buffer_");
    AddFormatted(Format::Mtbuf, "tbuffer_");
    Add(Pick({113, 113, 62, 62}), {"buffer_wbinvl1", Op::CacheAction, Format::Mubuf});
    Add(Pick({kAbsent, 112, 63, 63}), {"buffer_wbinvl1_vol", Op::CacheAction, Format::Mubuf});
    AddImages();
    Add(0, {"exp", Op::Export, Format::Exp});
  }

  // The pointer leads into the map. It stays good because nothing is added after construction, and
  // decoded instructions keep it.
  const OpInfo* Find(Format format, u32 number) const {
    const auto found = opcodes_.find(Key(format, number));
    return found == opcodes_.end() ? nullptr : &found->second;
  }

 private:
  static u32 Key(Format format, u32 number) { return u32(format) << 16 | number; }
  int Pick(const Numbers& numbers) const { return numbers[u32(generation_) - u32(Generation::Gen13)]; }

  // A short vector opcode is also entered under the number of its three-operand form.
  void Add(int number, OpInfo info) {
    if (number == kAbsent) return;
    // Short two-operand opcodes have six bits, so a larger number exists only in the three-operand
    // form. It is entered there as it stands, without the offset below.
    if (info.format == Format::Vop2 && number > 63) info.format = Format::Vop3;
    // The insertion stays outside the assert, as it has to happen in builds that compile asserts
    // away. A number entered twice trips the assert.
    [[maybe_unused]] const bool isFree = opcodes_.emplace(Key(info.format, number), info).second;
    assert(isFree);
    // The three-operand numbers have a range for each short format: compares keep their number,
    // Vop2 number 1 becomes 257, and Vop1 number 1 becomes 321 or 385. The nested call ends at
    // `default`, because its format is Vop3. Older interpolation has no such form and becomes
    // kAbsent.
    switch (info.format) {
      case Format::Vopc: break;
      case Format::Vop2: number += 256; break;
      case Format::Vop1: number += isNew_ ? 320 : 384; break;
      case Format::Vintrp: number = isNew_ ? number + 624 : kAbsent; break;
      default: return;
    }
    info.format = Format::Vop3;
    Add(number, std::move(info));
  }

  void AddScalarCompares() {
    constexpr u8 kOutcomes[] = {kEqual, kLess | kGreater, kGreater, kGreater | kEqual, kLess, kLess | kEqual};
    // Six signed compares, then the same six unsigned: i = 8 gives outcome 8 % 6 = 2, greater, and
    // so s_cmp_gt_u32. The immediate forms keep this order from number 2 or 3 on.
    for (int i = 0; i < 12; ++i) {
      OpInfo info{.op = Op::Compare, .outcomes = kOutcomes[i % 6], .isSigned = i < 6};
      // Takes the float names because the scalar mnemonic for unequal is "lg", where the vector
      // integer one is "ne".
      const std::string suffix = kFloatCompareNames[info.outcomes] + std::string(info.isSigned ? "_i32" : "_u32");
      info.sources[0] = info.sources[1] = Type::B32;
      info.name = "s_cmp_" + suffix;
      info.format = Format::Sopc;
      Add(i, info);
      info.name = "s_cmpk_" + suffix;
      info.format = Format::Sopk;
      Add(i + (isNew_ ? 2 : 3), info);
    }
  }

  void AddVectorCompares() {
    // Each block is a run of numbers, one for each set of outcomes, that starts at `oldFirst` or
    // `newFirst`. Float blocks also have a class test, whose number lies outside the run.
    struct Block {
      const char* suffix;
      Type type;
      int oldFirst, newFirst, oldClass = kAbsent, newClass = kAbsent;
    };
    constexpr int kWritesExec = 0x10;
    constexpr Block kBlocks[] = {
        {"_f16", Type::F16, kAbsent, 0x20, kAbsent, 0x14},
        {"_f32", Type::F32, 0x00, 0x40, 0x88, 0x10},
        {"_f64", Type::F64, 0x20, 0x60, 0xA8, 0x12},
        {"_i16", Type::B16, kAbsent, 0xA0},
        {"_u16", Type::B16, kAbsent, 0xA8},
        {"_i32", Type::B32, 0x80, 0xC0},
        {"_u32", Type::B32, 0xC0, 0xC8},
        {"_i64", Type::I64, 0xA0, 0xE0},
        {"_u64", Type::B64, 0xE0, 0xE8},
    };
    for (const Block& block : kBlocks) {
      const int first = isNew_ ? block.newFirst : block.oldFirst;
      // An absent block has to be skipped here: -1 plus an outcome of 1 or more would be a number
      // of some other compare.
      if (first == kAbsent) continue;
      const bool isFloat = IsFloat(block.type);
      for (const bool writesExec : {false, true}) {
        const std::string prefix = writesExec ? "v_cmpx_" : "v_cmp_";
        OpInfo info{"", Op::Compare, Format::Vopc, Type::None, {block.type, block.type}};
        info.isSigned = block.suffix[1] == 'i';
        info.writesExec = writesExec;
        for (; info.outcomes < (isFloat ? 16 : 8); ++info.outcomes) {
          // For f32 on the newer encoding, less is 0x40 + 1 and its v_cmpx form 0x51. The unary
          // plus turns the shorter array into a pointer, so that both branches have one type.
          info.name = prefix + (isFloat ? kFloatCompareNames : +kIntegerCompareNames)[info.outcomes] + block.suffix;
          Add(first + writesExec * kWritesExec + info.outcomes, info);
        }
        if (!isFloat) continue;
        // Reuses `info` for the class test, whose second source is a mask of classes and so 32
        // bits wide whatever the first is. Its v_cmpx form follows directly on the newer encoding,
        // 0x10 and 0x11 for f32, but 16 later on the older one, 0x88 and 0x98.
        info.name = prefix + "class" + block.suffix;
        info.op = Op::CompareClass;
        info.sources[1] = Type::B32;
        Add(isNew_ ? block.newClass + writesExec : block.oldClass + writesExec * kWritesExec, info);
      }
    }
  }

  void AddScalarMemory() {
    // Sizes double from 1 to 16 dwords, with the number as the exponent: i = 3 is s_load_dwordx8,
    // 4 << 3 = 32 bytes. Stores stop at four dwords.
    for (int i = 0; i < 5; ++i) {
      const std::string size = i == 0 ? "dword" : "dwordx" + std::to_string(1 << i);
      const auto add = [&](int number, const char* name, Op op, bool throughDescriptor) {
        Add(number, {.name = name + size,
                     .op = op,
                     .format = Format::Smem,
                     .bytes = u8(4 << i),
                     .throughDescriptor = throughDescriptor});
      };
      add(i, "s_load_", Op::Load, false);
      add(8 + i, "s_buffer_load_", Op::Load, true);
      if (isNew_ && i < 3) add(24 + i, "s_buffer_store_", Op::Store, true);
    }
    Add(Pick({31, 31, 32, 32}), {"s_dcache_inv", Op::CacheAction, Format::Smem});
    Add(Pick({kAbsent, 29, 34, 34}), {"s_dcache_inv_vol", Op::CacheAction, Format::Smem});
    Add(Pick({30, 30, 36, 36}), {.name = "s_memtime", .op = Op::ReadClock, .format = Format::Smem, .bytes = 8});
    if (!isNew_) return;
    Add(33, {"s_dcache_wb", Op::CacheAction, Format::Smem});
    Add(35, {"s_dcache_wb_vol", Op::CacheAction, Format::Smem});
    Add(37, {.name = "s_memrealtime", .op = Op::ReadClock, .format = Format::Smem, .bytes = 8});
  }

  void AddSharedAccesses() {
    const auto add = [&](int number, const std::string& name, Op op, u8 bytes, u8 pairStride = 0,
                         bool isSigned = false) {
      Add(number, {.name = "ds_" + name,
                   .op = op,
                   .format = Format::Ds,
                   .isSigned = isSigned,
                   .bytes = bytes,
                   .pairStride = pairStride,
                   .returns = op != Op::Store});
    };
    for (const bool wide : {false, true}) {
      const int base = wide ? 64 : 0;
      const u8 bytes = wide ? 8 : 4;
      const std::string size = wide ? "_b64" : "_b32";
      // A stride other than 0 also tells the decoder that the access is a pair and, for a read,
      // fills twice the registers.
      const std::pair<const char*, u8> kForms[] = {{"", 0}, {"2", 1}, {"2st64", 64}};
      // The three forms have consecutive numbers, so `i` is shared by the calls and must be
      // advanced in the last of them: read2st64_b32 is 54 + 2 = 56.
      for (int i = 0; const auto& [form, stride] : kForms) {
        add(base + 13 + i, "write" + (form + size), Op::Store, bytes, stride);
        add(base + 45 + i, "wrxchg" + (form + ("_rtn" + size)), Op::Atomic, bytes, stride);
        add(base + 54 + i++, "read" + (form + size), Op::Load, bytes, stride);
      }
    }
    add(30, "write_b8", Op::Store, 1);
    add(31, "write_b16", Op::Store, 2);
    add(57, "read_i8", Op::Load, 1, 0, true);
    add(58, "read_u8", Op::Load, 1);
    add(59, "read_i16", Op::Load, 2, 0, true);
    add(60, "read_u16", Op::Load, 2);
    add(isNew_ ? 61 : 53, "swizzle_b32", Op::Swizzle, 4);
    add(isNew_ ? 63 : kAbsent, "bpermute_b32", Op::Permute, 4);
    add(Pick({kAbsent, 126, 126, 126}), "condxchg32_rtn_b64", Op::ConditionalExchange, 8);
    // On the newer encoding 61 is the swizzle and 63 the permute, so the old numbers of these
    // operations move up by 128: consume becomes 189.
    const int moved = isNew_ ? 128 : 0;
    add(moved + 61, "consume", Op::Consume, 4);
    add(moved + 62, "append", Op::Append, 4);
    add(moved + 63, "ordered_count", Op::OrderedCount, 4);
    for (int i = 25; const char* name : {"gws_init", "gws_sema_v", "gws_sema_br", "gws_sema_p", "gws_barrier"}) {
      add(moved + i++, name, Op::GlobalWaveSync, 0);
    }
  }

  void AddSharedAtomics() {
    using enum AtomicOp;
    struct Row {
      int number;
      const char* name;
      char type;
      AtomicOp atomic;
    };
    constexpr Row kRows[] = {
        {0, "add", 'u', Add},
        {1, "sub", 'u', Sub},
        {2, "rsub", 'u', ReverseSub},
        {3, "inc", 'u', Increment},
        {4, "dec", 'u', Decrement},
        {5, "min", 'i', SignedMin},
        {6, "max", 'i', SignedMax},
        {7, "min", 'u', UnsignedMin},
        {8, "max", 'u', UnsignedMax},
        {9, "and", 'b', And},
        {10, "or", 'b', Or},
        {11, "xor", 'b', Xor},
        {12, "mskor", 'b', MaskOr},
        {13, "write", 'b', Swap},
        {16, "cmpst", 'b', CompareSwap},
        {17, "cmpst", 'f', FloatCompareSwap},
        {18, "min", 'f', FloatMin},
        {19, "max", 'f', FloatMax},
    };
    // The form and the width are added to the row's number: ds_max_rtn_u64 is 8 + 64 + 32 = 104.
    constexpr int kReturning = 32, kWide = 64, kOperandInMemory = 128;
    for (const Row& row : kRows) {
      for (const int wide : {0, kWide}) {
        const auto add = [&](int form, const char* infix) {
          // `this->` is needed because `using enum` brings in AtomicOp::Add, which hides the
          // member function.
          this->Add(row.number + wide + form,
                    {.name = std::string("ds_") + row.name + infix + row.type + (wide ? "64" : "32"),
                     .op = Op::Atomic,
                     .format = Format::Ds,
                     .bytes = u8(wide ? 8 : 4),
                     .atomic = row.atomic,
                     .returns = form == kReturning,
                     .operandInMemory = form == kOperandInMemory});
        };
        // Memory supplies a single operand, so two-operand atomics have no such form.
        if (!HasTwoOperands(row.atomic)) add(kOperandInMemory, "_src2_");
        // The other swaps are entered by AddSharedAccesses as write and wrxchg; entering 13 or 45
        // again would trip the assert in Add.
        if (row.atomic == Swap) continue;
        add(0, "_");
        add(kReturning, "_rtn_");
      }
    }
    this->Add(Pick({kAbsent, 52, 52, 52}), {.name = "ds_wrap_rtn_b32",
                                            .op = Op::Atomic,
                                            .format = Format::Ds,
                                            .bytes = 4,
                                            .atomic = Wrap,
                                            .returns = true});
  }

  // Buffers, flat addresses and images number their atomics in the order of AtomicOp.
  void AddAtomics(Format format, const std::string& prefix, int number, u8 bytes) {
    for (u8 i = 0; i <= u8(isNew_ ? AtomicOp::Decrement : AtomicOp::FloatMax); ++i) {
      const bool exists = AtomicOp(i) != AtomicOp::ReverseSub || generation_ == Generation::Gen13;
      if (exists) {
        Add(number, {.name = prefix + "atomic_" + kAtomicNames[i] + (bytes == 8 ? "_x2" : ""),
                     .op = Op::Atomic,
                     .format = format,
                     .bytes = bytes,
                     .atomic = AtomicOp(i)});
      }
      // Reverse subtraction is entered on generation 13 alone. Generation 14 leaves its number
      // free, while the newer encoding closes the gap: counted from 48, smin is 53 there, but from
      // 64 it is 68 and not 69.
      number += exists || !isNew_;
    }
  }

  void AddUnformatted(Format format, const std::string& prefix) {
    struct Row {
      const char* name;
      Numbers numbers;
      u8 bytes;
      bool isSigned = false;
    };
    constexpr Row kLoads[] = {
        {"ubyte", {8, 8, 16, 16}, 1},           {"sbyte", {9, 9, 17, 17}, 1, true}, {"ushort", {10, 10, 18, 18}, 2},
        {"sshort", {11, 11, 19, 19}, 2, true},  {"dword", {12, 12, 20, 20}, 4},     {"dwordx2", {13, 13, 21, 21}, 8},
        {"dwordx3", {kAbsent, 15, 22, 22}, 12}, {"dwordx4", {14, 14, 23, 23}, 16},
    };
    constexpr Row kStores[] = {
        {"byte", {24, 24, 24, 24}, 1},    {"short", {26, 26, 26, 26}, 2},         {"dword", {28, 28, 28, 28}, 4},
        {"dwordx2", {29, 29, 29, 29}, 8}, {"dwordx3", {kAbsent, 31, 30, 30}, 12}, {"dwordx4", {30, 30, 31, 31}, 16},
    };
    const auto add = [&](const Row& row, const char* verb, Op op) {
      Add(Pick(row.numbers),
          {.name = prefix + verb + row.name, .op = op, .format = format, .isSigned = row.isSigned, .bytes = row.bytes});
    };
    for (const Row& row : kLoads) add(row, "load_", Op::Load);
    for (const Row& row : kStores) add(row, "store_", Op::Store);
    AddAtomics(format, prefix, isNew_ ? 64 : 48, 4);
    AddAtomics(format, prefix, isNew_ ? 96 : 80, 8);
  }

  void AddFormatted(Format format, const std::string& prefix) {
    for (int number = 0; number < (isNew_ ? 16 : 8); ++number) {
      // The number is a set of fields: the low two bits are the components less one, bit 2 stores
      // and bit 3 halves. So 14 is store_format_d16_xyz, with 14 % 4 + 1 = 3 components.
      const bool stores = number & 4, halves = number & 8;
      const u8 components = number % 4 + 1;
      Add(number, {.name = prefix + (stores ? "store_format_" : "load_format_") + (halves ? "d16_" : "") +
                           std::string("xyzw", components),
                   .op = stores ? Op::StoreFormatted : Op::LoadFormatted,
                   .format = format,
                   .components = components,
                   .halves = halves});
    }
  }

  void AddImages() {
    const auto add = [&](int number, const char* name, Op op, LodSource lod) {
      Add(number, {.name = name, .op = op, .format = Format::Mimg, .lod = lod});
    };
    add(0, "image_load", Op::LoadFormatted, LodSource::Zero);
    add(1, "image_load_mip", Op::LoadFormatted, LodSource::Explicit);
    add(8, "image_store", Op::StoreFormatted, LodSource::Zero);
    add(9, "image_store_mip", Op::StoreFormatted, LodSource::Explicit);
    add(14, "image_get_resinfo", Op::QuerySize, LodSource::Explicit);
    add(96, "image_get_lod", Op::QueryLod, LodSource::Quad);
    AddAtomics(Format::Mimg, "image_", isNew_ ? 16 : 15, 4);
    if (isNew_) {
      // AddAtomics ends at the decrement on the newer encoding, number 28 here, so the next one is
      // added by hand.
      Add(29, {.name = "image_atomic_fcmpswap",
               .op = Op::Atomic,
               .format = Format::Mimg,
               .bytes = 4,
               .atomic = AtomicOp::FloatCompareSwap});
    }

    struct Variant {
      const char* suffix;
      LodSource lod;
      bool hasLodClamp = false;
    };
    using enum LodSource;
    constexpr Variant kVariants[] = {
        {"", Quad},       {"_cl", Quad, true}, {"_d", Derivatives},     {"_d_cl", Derivatives, true},
        {"_l", Explicit}, {"_b", Biased},      {"_b_cl", Biased, true}, {"_lz", Zero}};
    const auto addSample = [&](int number, Op op, const Variant& variant, bool compare, bool offset) {
      Add(number, {.name = std::string(op == Op::Sample ? "image_sample" : "image_gather4") + (compare ? "_c" : "") +
                           variant.suffix + (offset ? "_o" : ""),
                   .op = op,
                   .format = Format::Mimg,
                   .lod = variant.lod,
                   .hasOffset = offset,
                   .hasCompare = compare,
                   .hasLodClamp = variant.hasLodClamp});
    };
    for (int i = 0; i < 32; ++i) {
      // The low three bits of `i` pick the variant, bit 3 the compare and bit 4 the offset: 63 is
      // 32 + 31, thus image_sample_c_lz_o.
      const Variant& variant = kVariants[i % 8];
      addSample(32 + i, Op::Sample, variant, i & 8, i & 16);
      // Gathers with derivatives are not entered; their numbers stay free.
      if (variant.lod != Derivatives) addSample(64 + i, Op::Gather, variant, i & 8, i & 16);
    }
    for (int i = 0; i < 8; ++i) {
      // Here bit 0 is the LOD clamp, bit 1 the compare and bit 2 the offset, so 107 is
      // image_sample_c_cd_cl.
      addSample(104 + i, Op::Sample, {i & 1 ? "_cd_cl" : "_cd", Derivatives, bool(i & 1)}, i & 2, i & 4);
    }
  }

  Generation generation_;
  bool isNew_;
  std::unordered_map<u32, OpInfo> opcodes_;
};

}  // namespace

const OpInfo* FindOpcode(Generation generation, Format format, u32 number) {
  // The tables are built together at the first call and live to the end of the program. Their
  // order has to follow the generations, since the index is the distance from generation 13.
  static const OpcodeTable kTables[] = {OpcodeTable(Generation::Gen13), OpcodeTable(Generation::Gen14),
                                        OpcodeTable(Generation::Gen15), OpcodeTable(Generation::Gen16)};
  return kTables[u32(generation) - u32(Generation::Gen13)].Find(format, number);
}

}  // namespace qor::gpu
