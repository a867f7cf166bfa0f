// Scalar and vector accesses through buffer descriptors and plain addresses.
#include "common/descriptor_fields.h"
#include "host/gpu/shader/atomics.h"
#include "host/gpu/shader/lane_data.h"
#include "host/gpu/shader/units.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// Carries out the memory instructions of a wave that go through a buffer descriptor or a plain
// address. For vector accesses, one BufferAccess decodes the descriptor and operands, then runs
// lane by lane: Address turns a lane's index and offset into a checked GPU address, memory is read
// or written there, and loaded values leave through Deliver, to registers or shared memory. Scalar
// accesses use the same descriptor decoding but loop over consecutive scalar registers instead of
// lanes.
struct BufferDescriptor {
  explicit BufferDescriptor(const std::array<u32, 4>& words)
      : base(Make64(words[0], buffer_word1::kAddressHigh.Get(words[1]))),
        stride(buffer_word1::kStride.Get(words[1])),
        isSwizzled(buffer_word1::kSwizzled.Get(words[1])),
        records(words[2]),
        selects(kAllSelects.Get(words[3])),
        format{DataFormat(buffer_word3::kDataFormat.Get(words[3])),
               NumberFormat(buffer_word3::kNumberFormat.Get(words[3]))},
        swizzleBytes(2 << buffer_word3::kSwizzleElementSize.Get(words[3])),
        swizzleRecords(8 << buffer_word3::kSwizzleThreads.Get(words[3])),
        addsLane(buffer_word3::kAddThreadId.Get(words[3])),
        isImage(image_word3::kType.Get(words[3]) >= ToUnderlying(HwImageType::Image1D)) {}

  // The new generations count bytes, the old ones records.
  u64 Size(Generation generation) const {
    // With a stride of 16, a count of 100 means 1600 bytes on an old generation and 100 bytes on a
    // new one.
    return HasNewEncoding(generation) || stride == 0 ? records : u64{records} * stride;
  }

  u64 base;
  u32 stride;
  bool isSwizzled;
  // Compared directly with the index in a swizzled buffer, on every generation; for linear ones
  // see Size.
  u32 records;
  u32 selects;
  TexelFormat format;
  // How many bytes of a record lie together before the next record's bytes follow.
  u32 swizzleBytes;
  // How many records are interleaved into one block.
  u32 swizzleRecords;
  bool addsLane;
  bool isImage;
};

// Holds what the lanes have in common, so that it is read once per instruction. It refers to the
// wave's state and the instruction, and must not outlive them.
class BufferAccess {
 public:
  BufferAccess(Wave& wave, const Instruction& inst)
      : inst_(inst),
        info_(*inst.info),
        machine_(wave.machine),
        buffer_(wave.Descriptor<4>(inst.resource)),
        scalarOffset_(u32(wave.Scalar(inst.scalarOffset))),
        addresses_(wave.Vector(inst.address)),
        data_(wave, inst),
        shared_(wave.sharedMemory),
        sharedBase_(inst.toSharedMemory ? wave.M0() : 0) {
    if (inst.toSharedMemory) CheckLoadIntoSharedMemory();
    // These instructions carry their own format, which replaces the descriptor's; its channel
    // selects are dropped with it.
    if (info_.format == Format::Mtbuf) {
      buffer_.format = {DataFormat(inst.dataFormat), NumberFormat(inst.numberFormat)};
      buffer_.selects = kIdentitySelects;
    }
  }

  void Run(u32 lane) {
    switch (info_.op) {
      case Op::Load: return Load(lane);
      case Op::Store: return Store(lane);
      case Op::LoadFormatted: return LoadFormatted(lane);
      case Op::StoreFormatted: return StoreFormatted(lane);
      default: return Atomic(lane);
    }
  }

 private:
  // The address of `size` bytes, `skip` bytes into the lane's access; none if they are out of the buffer's range.
  std::optional<u64> Address(u32 lane, u32 skip, u32 size) const {
    if (buffer_.isImage) Stop("the descriptor is no buffer's");
    // Unformatted accesses ignore the low address bits: two bytes at 0x1003 move to 0x1002, and
    // four or more bytes to 0x1000. Formatted ones keep their address.
    const auto aligned = [&](u64 address) { return AlignDown(address, info_.components ? 1 : std::min(size, 4u)); };
    // A 64-bit address is not checked against the descriptor's size; only Memory's own mapping
    // check applies.
    if (info_.format == Format::Flat || inst_.hasAddress64) {
      return aligned(buffer_.base + Make64(addresses_[0][lane], addresses_[1][lane]) + scalarOffset_ + inst_.immediate +
                     skip);
    }
    // Index and offset each wrap at 32 bits before the range checks, which then work in 64 bits.
    const u64 index = u32((inst_.hasIndex ? addresses_[0][lane] : 0) + (buffer_.addsLane ? lane : 0));
    // The offset register follows the index register when both are present, and is the only one
    // otherwise, hence back().
    const u64 offset = u32((inst_.hasOffset ? addresses_.back()[lane] : 0) + inst_.immediate + skip);
    if (buffer_.isSwizzled) {
      if (buffer_.records == 0) Stop("the swizzled buffer has no memory");
      if (index >= buffer_.records || (buffer_.stride && offset >= buffer_.stride)) return {};
      // Here `records` is the interleaving count, not the buffer's size. With stride 16, 4-byte
      // pieces and 64 records per block, index 65 and offset 8 give (1 * 16 + 8) * 64 + 1 * 4 + 0
      // = 1540.
      const u64 bytes = buffer_.swizzleBytes, records = buffer_.swizzleRecords;
      return aligned(buffer_.base + scalarOffset_ +
                     (index / records * buffer_.stride + AlignDown(offset, bytes)) * records + index % records * bytes +
                     offset % bytes);
    }
    // The scalar offset moves the buffer, and is not checked.
    const u64 position = index * buffer_.stride + offset;
    // An old generation checks just the index of a structured access, so its offset may pass the
    // stride. Otherwise the last byte counts: in 100 bytes, a dword at 96 is in range and one at
    // 97 is not.
    const bool countsRecords =
        !HasNewEncoding(machine_.generation) && buffer_.stride && (inst_.hasIndex || buffer_.addsLane);
    if (countsRecords ? index >= buffer_.records : position + size > buffer_.Size(machine_.generation)) return {};
    return aligned(buffer_.base + scalarOffset_ + position);
  }

  void Load(u32 lane) {
    const u32 size = std::min<u32>(info_.bytes, 4);
    // Each dword is checked on its own, and one out of range stays zero. All are gathered before
    // Deliver, so that writing the result cannot disturb the address registers between them.
    Texel dwords = {};
    for (u32 skip = 0; skip < info_.bytes; skip += 4) {
      if (const auto address = Address(lane, skip, size)) machine_.memory.ReadBytes(*address, &dwords[skip / 4], size);
    }
    // A signed byte 0x80 becomes 0xFFFFFF80.
    if (info_.isSigned) dwords[0] = SignExtend(dwords[0], 8 * size);
    Deliver(lane, dwords);
  }

  void Store(u32 lane) {
    const u32 size = std::min<u32>(info_.bytes, 4);
    const Texel dwords = data_.Dwords(lane);
    for (u32 skip = 0; skip < info_.bytes; skip += 4) {
      if (const auto address = Address(lane, skip, size)) machine_.memory.WriteBytes(*address, &dwords[skip / 4], size);
    }
  }

  // An element is in range whole or not at all, but a swizzled buffer scatters its dwords.
  template <typename Visit>
  bool VisitElement(u32 lane, Visit visit) const {
    if (buffer_.format.data == DataFormat::Invalid) return false;
    const u32 bytes = buffer_.format.Bytes(), size = std::min(bytes, 4u);
    // Checking all the bytes at once keeps a linear element that crosses the buffer's end from
    // being transferred in part.
    if (!Address(lane, 0, bytes)) return false;
    for (u32 skip = 0; skip < bytes; skip += 4) visit(*Address(lane, skip, size), skip / 4, size);
    return true;
  }

  void LoadFormatted(u32 lane) {
    Element element = {};
    const bool inRange = VisitElement(
        lane, [&](u64 address, u32 dword, u32 size) { machine_.memory.ReadBytes(address, &element[dword], size); });
    const TexelFormat& format = buffer_.format;
    // An element out of range counts as zero channels, which still pass through the selects and
    // the register conversion.
    const Texel channels = format.Swizzle(inRange ? format.Unpack(element) : Texel{}, buffer_.selects);
    Deliver(lane, data_.RegisterDwords(channels, format));
  }

  // A load into shared memory writes the dword that its register would get, where M0 says: lane i at M0 + 4i, from
  // generation 15 on also plus the instruction's offset, modulo 2^32. Generation 13 has no such load, and only loads
  // of one dword or less without a status word have one.
  void CheckLoadIntoSharedMemory() const {
    if (machine_.generation == Generation::Gen13) Stop("generation 13 cannot load into shared memory");
    const bool isLoad = info_.op == Op::Load || info_.op == Op::LoadFormatted;
    // A formatted load is measured by its components, an unformatted one by its bytes.
    const bool isOneDword = info_.components ? info_.components == 1 : info_.bytes <= 4;
    if (!isLoad || !isOneDword || inst_.returnsStatus) Stop("only a load of one dword or less goes to shared memory");
  }

  void Deliver(u32 lane, const Texel& dwords) {
    if (!inst_.toSharedMemory) return data_.SetDwords(lane, dwords);
    const u32 offset = HasNewEncoding(machine_.generation) ? inst_.immediate : 0;
    const u32 address = AlignDown(sharedBase_ + offset + 4 * lane, 4u);
    // The sum is taken in 64 bits: at address 0xFFFFFFFC a 32-bit sum would wrap to 0 and pass.
    if (u64{address} + 4 > 4 * u64{shared_.size()}) {
      Stop("load into shared memory at 0x%x is outside its %zu bytes", address, 4 * shared_.size());
    }
    shared_[address / 4] = dwords[0];
  }

  void StoreFormatted(u32 lane) {
    const TexelFormat& format = buffer_.format;
    if (format.data == DataFormat::Invalid) return;
    Element element = {};
    // The inverse order of a load: register channels are put back into the format's order, then
    // packed. An element out of range is dropped by VisitElement.
    format.Pack(Unswizzle(data_.Channels(lane, format), buffer_.selects), element);
    VisitElement(lane,
                 [&](u64 address, u32 dword, u32 size) { machine_.memory.WriteBytes(address, &element[dword], size); });
  }

  void Atomic(u32 lane) {
    // Zero is what an access out of range returns, and it keeps the upper half clear when only
    // four bytes are read, as ApplyAtomic's unsigned comparisons need.
    u64 old = 0;
    if (const std::optional<u64> address = Address(lane, 0, info_.bytes)) {
      machine_.memory.ReadBytes(*address, &old, info_.bytes);
      const u64 value = ApplyAtomic(info_.atomic, info_.bytes, old, data_.Dwords(lane));
      machine_.memory.WriteBytes(*address, &value, info_.bytes);
    }
    data_.SetDwords(lane, {Low32(old), High32(old)});
  }

  const Instruction& inst_;
  const OpInfo& info_;
  Machine& machine_;
  BufferDescriptor buffer_;
  u32 scalarOffset_;
  std::span<const Lanes> addresses_;
  LaneData data_;
  std::span<u32> shared_;
  u32 sharedBase_;
};

}  // namespace

void ExecuteBufferAccess(Wave& wave, const Instruction& inst) {
  BufferAccess access(wave, inst);
  // Lanes run one after another, so atomics of several lanes on one address build on each other's
  // results.
  for (u32 lane : SetBits(wave.Exec())) access.Run(lane);
}

void ExecuteScalarMemory(Wave& wave, const Instruction& inst) {
  const OpInfo& info = *inst.info;
  Machine& machine = wave.machine;
  // The clock needs no address, so this returns before a descriptor is read.
  if (info.op == Op::ReadClock) return wave.SetScalar(inst.dst, machine.clock);
  const BufferDescriptor buffer(wave.Descriptor<4>(inst.resource));
  const u64 offset = inst.immediate + wave.Scalar(inst.scalarOffset);
  for (u32 i = 0; i < info.bytes / 4u; ++i) {
    // Offset and base are aligned separately: low bits of 3 in both are dropped, where aligning
    // their sum would carry 4 bytes on.
    const u64 position = AlignDown(offset, 4) + 4 * i;
    const u64 address = AlignDown(buffer.base, 4) + position;
    // Plain addresses are not checked. Through a descriptor only the dword's start is compared; a
    // load out of range gives 0 and a store is dropped.
    const bool inRange = !info.throughDescriptor || position < buffer.Size(machine.generation);
    if (info.op == Op::Load) {
      wave.SetSgpr(inst.dst.index + i, inRange ? machine.memory.Read(address) : 0);
    } else if (inRange) {
      machine.memory.Write(address, wave.Sgpr(inst.data[0].index + i));
    }
  }
}

}  // namespace qor::gpu
