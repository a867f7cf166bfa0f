// Uploads through a stream's staging buffer: each chunk of the box is copied on the CPU into a reservation of the
// buffer, and a copy from the reservation into the subresource is recorded on the stream.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "driver/device/blit_record.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/cpu_box.h"
#include "driver/device/resource.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/formats/format_table.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

// The shape of the linear surface that the chunks of one upload are cut from.
struct ChunkGeometry {
  u32 width = 0;   // of the box, in elements
  u32 height = 0;  // rows of elements
  u32 alignment = 0;
  u32 columnUnit = 0;
  u32 rowUnit = 0;
  u32 pitch = 0;  // elements
  u32 elementBytes = 0;
  bool blocks = false;

  u32 RowBytes() const { return pitch * elementBytes; }
  u32 UnitBytes() const { return rowUnit * RowBytes(); }
  // Texel rows or columns of `n` element rows or columns.
  u32 Texels(u32 n) const { return blocks ? n * 4 : n; }
};

namespace {

u32 ToBlocks(u32 texels, bool blocks) { return blocks ? (texels + 3) / 4 : texels; }

// The copy of a staged chunk into the record's subresource, with the boxes in texels.
BlitRecord StagedCopy(const UploadRecord& record, const ddi::Box& staging, const ddi::Box& destination,
                      Subresource& stagingSubresource, const SourceMemory& chunk) {
  BlitRecord blit{.destination = record.subresource,
                  .destinationBox = destination,
                  .source = &stagingSubresource,
                  .sourceBox = staging,
                  .flags = BlitRecordFlag::Copy | BlitRecordFlag::RawSource,
                  .sourceMemory = &chunk};
  blit.flags.Set(BlitRecordFlag::Predicated, (record.flags & kUploadPredicated) != 0);
  return blit;
}

// Points `record` at a copy of its rows, each as long as the record's box, which is wider than the `givenWidth` texels
// of the caller's rows: the caller's buffer may end with its last row's last texel.
void WidenRows(UploadRecord& record, u32 givenWidth, std::vector<std::byte>& storage) {
  const DxgiFormat format = record.subresource->Layout().format;
  const u32 bits = record.subresource->Layout().bitsPerElement;
  const ddi::Box elements = ConvertBoxToBlocks(format, record.box);
  const u32 givenBytes = DivRoundUp(ConvertBoxToBlocks(format, {0, 0, 0, givenWidth, 1, 1}).right * bits, 8u);
  const u32 rowBytes = DivRoundUp(elements.right * bits, 8u);
  const u32 rows = elements.bottom;
  const u32 slices = record.box.back;
  storage.assign(u64{rowBytes} * rows * slices, std::byte{0});
  const auto* given = static_cast<const std::byte*>(record.data);
  for (u32 slice = 0; slice < slices; ++slice) {
    for (u32 row = 0; row < rows; ++row) {
      std::memcpy(storage.data() + (u64{slice} * rows + row) * rowBytes,
                  given + u64{slice} * record.slicePitch + u64{row} * record.rowPitch, givenBytes);
    }
  }
  record.data = storage.data();
  record.rowPitch = rowBytes;
  record.slicePitch = rowBytes * rows;
}

}  // namespace

StagingBuffer::~StagingBuffer() { Release(); }

Resource* StagingBuffer::GetResource() {
  if (resource_) return resource_;
  const MipSize size{desc_.size, 1, 1, desc_.size, 1, 1};
  ResourceCreateRequest request{};
  request.mipSizes = &size;
  request.dimension = ResourceDimension::Buffer;
  // Dynamic, so that a discard map can rename it.
  request.usage = (ResourceUsage::Dynamic | ResourceUsage::Staging).Bits();
  request.cpuAccess = CpuAccess::Write;
  request.mipLevels = request.arraySize = request.sampleCount = 1;
  request.format = DxgiFormat::Unknown;
  resource_ = device_.CreateCoreResource(request);
  return resource_;
}

u32 StagingBuffer::FreeBytes(u32 alignment) const {
  const u32 aligned = AlignUp(used_, std::max(alignment, 1u));
  return aligned < desc_.size ? desc_.size - aligned : 0;
}

Flags<LockFlag> StagingBuffer::FreshMapFlags() const {
  Flags<LockFlag> lock = LockFlag::Discard;
  lock.Set(LockFlag::Persistent, desc_.renames);
  return lock;
}

std::byte* StagingBuffer::Map(Flags<LockFlag> lock) {
  if (!resource_) return nullptr;
  return static_cast<std::byte*>(resource_->SubresourceAt(0).Map(lock).data);
}

void StagingBuffer::Unmap() {
  if (resource_ && mapped_) resource_->SubresourceAt(0).Unmap();
  mapped_ = nullptr;
}

HResult StagingBuffer::Reserve(EngineType engine, u32 bytes, u32 alignment, SourceMemory& chunk) {
  if (bytes > desc_.size) return HResult::Fail;
  if (!GetResource()) return HResult::OutOfMemory;
  if (mapped_ && FreeBytes(alignment) >= bytes) {
    const u32 offset = AlignUp(used_, std::max(alignment, 1u));
    used_ = offset + bytes;
    chunk.cpuAddress = reinterpret_cast<u64>(mapped_ + offset);
    chunk.offset = offset;
    return HResult::Ok;
  }
  Unmap();
  mapped_ = Map(FreshMapFlags());
  if (!mapped_) {
    // No fresh memory without waiting: submit what uses the buffer, and wait for it.
    if (CmdStream* stream = device_.Stream(engine)) (void)stream->Flush(FlushReason::StagingFull);
    mapped_ = Map(LockFlag::Discard);
  }
  if (!mapped_) {
    used_ = 0;
    return HResult::OutOfMemory;
  }
  used_ = bytes;
  chunk.cpuAddress = reinterpret_cast<u64>(mapped_);
  chunk.offset = 0;
  return HResult::Ok;
}

HResult StagingBuffer::Remap() {
  if (device_.Device().Has(DeviceFlag::Shared) || !resource_) return HResult::Fail;
  Unmap();
  mapped_ = Map({});
  used_ = 0;
  return mapped_ ? HResult::Ok : HResult::Fail;
}

void StagingBuffer::Release() {
  if (resource_) {
    Unmap();
    device_.DestroyCoreResource(resource_);
    resource_ = nullptr;
  }
  mapped_ = nullptr;
  used_ = 0;
}

u32 StagingBuffer::ChunkSpace(u32 alignment, u32 need) const {
  const u32 free = FreeBytes(alignment);
  if (free >= need) return need;
  const u32 space = free < MinimumTail() ? Size() : free;
  return std::min(space, need);
}

u32 StagingBuffer::NextColumnSpace(u32 alignment, u32 need) const {
  const u32 free = FreeBytes(alignment);
  return free < need && free < MinimumTail() ? Size() : free;
}

HResult TextureCopyHelper::StagedUpload(const UploadRecord& record, EngineType engine) {
  Subresource& destination = *record.subresource;
  const FormatInfo& format = device_.Device().Formats()[destination.Layout().format];
  ChunkGeometry geometry;
  geometry.blocks = format.Has(FormatFlag::BlockCompressed);
  geometry.elementBytes = format.bitsPerElement / 8;
  // The chunks move whole elements of bytes: texels that share a byte are the CPU's to copy.
  if (geometry.elementBytes == 0) return HResult::Fail;
  geometry.width = ToBlocks(record.box.right - record.box.left, geometry.blocks);
  geometry.height = ToBlocks(record.box.bottom - record.box.top, geometry.blocks);
  const bool wholePitch = engine == EngineType::UploadCopy;
  SimpleSurfaceRequest surface{
      .bitsPerElement = format.bitsPerElement / 8 * 8,
      .width = wholePitch ? ToBlocks(destination.Layout().pitch, geometry.blocks) : geometry.width,
      .height = geometry.height,
      .tileMode = wholePitch ? DriverTileMode::LinearGeneral : DriverTileMode::LinearAligned};
  if (device_.Addressing().ComputeSurfaceInfo(surface) != AddrResult::Ok) return HResult::Fail;
  geometry.alignment = AlignUp(std::max(surface.baseAlignment, 1u), 4u);
  geometry.columnUnit = std::max(surface.pitchAlignment, 1u);
  geometry.rowUnit = std::max(surface.heightAlignment, 1u);
  geometry.pitch = surface.pitch;

  StagingBuffer* buffer = Buffer(engine);
  // Without a staging buffer nothing reaches the subresource, which the caller must hear of.
  if (!buffer || !buffer->GetResource()) return HResult::OutOfMemory;
  HResult result = HResult::Ok;
  for (u32 slice = record.box.front; slice < record.box.back; ++slice) {
    const HResult sliceResult = UploadSlice(record, engine, slice, geometry);
    if (Failed(sliceResult)) result = sliceResult;
    if (Failed(result)) break;
  }
  return result;
}

HResult TextureCopyHelper::UploadSlice(const UploadRecord& record, EngineType engine, u32 slice,
                                       const ChunkGeometry& geometry) {
  StagingBuffer& buffer = *Buffer(engine);
  const ddi::Box& box = record.box;
  u32 rowsLeft = geometry.height;
  u32 rowsDone = 0;  // texel rows
  while (rowsLeft > 0) {
    const u32 need = rowsLeft * geometry.RowBytes();
    u32 space = buffer.ChunkSpace(geometry.alignment, need);
    if (space >= geometry.UnitBytes()) {
      const u32 units = std::min(space / geometry.UnitBytes(), DivRoundUp(rowsLeft, geometry.rowUnit));
      const u32 rows = std::min(units * geometry.rowUnit, rowsLeft);
      const u32 texelRows = geometry.Texels(rows);
      SourceMemory chunk{.width = geometry.pitch, .rowPitch = geometry.RowBytes(), .height = units * geometry.rowUnit};
      QOR_TRY(buffer.Reserve(engine, space, geometry.alignment, chunk));
      QOR_TRY(CopyChunk(record, engine, slice, {0, rowsDone, 0, box.right - box.left, rowsDone + texelRows, 1}, chunk));
      rowsLeft -= rows;
      rowsDone += texelRows;
      continue;
    }
    // Not even one unit of rows fits: cut the rows of one unit into columns.
    const u32 rows = std::min(geometry.rowUnit, rowsLeft);
    const u32 texelRows = geometry.Texels(rows);
    u32 columnsLeft = geometry.width;
    u32 columnsDone = 0;  // texel columns
    while (columnsLeft > 0) {
      const u32 columnBytes = geometry.rowUnit * geometry.elementBytes;
      const u32 fitting = space / columnBytes / geometry.columnUnit;
      const u32 columns =
          std::max(std::min(fitting, DivRoundUp(columnsLeft, geometry.columnUnit)), 1u) * geometry.columnUnit;
      const u32 taken = std::min(columnsLeft, columns);
      const u32 texelColumns = geometry.Texels(taken);
      SourceMemory chunk{.width = columns, .rowPitch = columns * geometry.elementBytes, .height = geometry.rowUnit};
      QOR_TRY(buffer.Reserve(engine, columns * columnBytes, geometry.alignment, chunk));
      QOR_TRY(CopyChunk(record, engine, slice,
                        {columnsDone, rowsDone, 0, columnsDone + texelColumns, rowsDone + texelRows, 1}, chunk));
      columnsLeft -= taken;
      columnsDone += texelColumns;
      space = buffer.NextColumnSpace(geometry.alignment, rowsLeft * geometry.RowBytes());
    }
    rowsLeft -= rows;
    rowsDone += texelRows;
  }
  return HResult::Ok;
}

// `part` is a part of the record's box, from its corner and in texels, of the slice `slice`. A copy that fails gives
// its reservation back.
HResult TextureCopyHelper::CopyChunk(const UploadRecord& record, EngineType engine, u32 slice, const ddi::Box& part,
                                     const SourceMemory& chunk) {
  const ddi::Box& box = record.box;
  const u32 sourceSlice = slice - box.front;
  const ddi::Box source{part.left, part.top, sourceSlice, part.right, part.bottom, sourceSlice + 1};
  const ddi::Box staging{0, 0, 0, part.right - part.left, part.bottom - part.top, 1};
  const ddi::Box target{box.left + part.left,  box.top + part.top,    slice,
                        box.left + part.right, box.top + part.bottom, slice + 1};
  CopyToStaging(record, source, staging, chunk);
  StagingBuffer& buffer = *Buffer(engine);
  const HResult copied =
      CopyFromStaging(record, engine, staging, target, buffer.GetResource()->SubresourceAt(0), chunk);
  if (Failed(copied)) buffer.GiveBack(chunk.offset);
  return copied;
}

// One slice of the caller's data into the chunk, which holds one slice.
void TextureCopyHelper::CopyToStaging(const UploadRecord& record, const ddi::Box& sourceTexels,
                                      const ddi::Box& stagingTexels, const SourceMemory& chunk) const {
  const DxgiFormat formatId = record.subresource->Layout().format;
  CpuCopyBox(
      device_.Device().Formats()[formatId],
      {reinterpret_cast<std::byte*>(chunk.cpuAddress), ConvertBoxToBlocks(formatId, stagingTexels), chunk.rowPitch, 0},
      {static_cast<const std::byte*>(record.data), ConvertBoxToBlocks(formatId, sourceTexels), record.rowPitch,
       record.slicePitch},
      false);
}

HResult StreamCopyHelper::CopyFromStaging(const UploadRecord& record, EngineType, const ddi::Box& staging,
                                          const ddi::Box& destination, Subresource& stagingSubresource,
                                          const SourceMemory& chunk) {
  BlitRecord blit = StagedCopy(record, staging, destination, stagingSubresource, chunk);
  device_.BlitResource(blit);
  return HResult::Ok;
}

// The upload engines' copies are the blit library's, on the upload streams, whose fences guard the chunk's reuse;
// where the library records none the CPU copies through a map of the destination, or, for memory of tiles that the CPU
// cannot reach, the memory mover copies the chunk there.
HResult EngineCopyHelper::CopyFromStaging(const UploadRecord& record, EngineType engine, const ddi::Box& staging,
                                          const ddi::Box& destination, Subresource& stagingSubresource,
                                          const SourceMemory& chunk) {
  BlitRecord blit = StagedCopy(record, staging, destination, stagingSubresource, chunk);
  blit.destinationBox = ConvertBoxToBlocks(record.subresource->Layout().format, destination);
  blit.sourceBox = ConvertBoxToBlocks(record.subresource->Layout().format, staging);
  // The copy engine copies whole rows, or nothing.
  if (engine == EngineType::UploadCopy) return device_.Blits()->CopyBox(blit) ? HResult::Ok : HResult::Fail;
  if (device_.Blits()->CopyRegion(blit, BlitEngineSlot::Upload)) return HResult::Ok;
  return device_.CpuCopyRegion(blit);
}

void EngineCopyHelper::UploadInitialData(Resource& resource, const InitialData* data) {
  if (!data) return;
  const bool twoEngines = device_.IsStreamKind2Enabled() && Buffer(EngineType::UploadCopy);
  EngineType engine = twoEngines ? EngineType::UploadCopy : EngineType::Upload;
  bool usedFirst = engine == EngineType::Upload;
  const LockGuard guard(device_.Streams().StreamLock());
  for (u32 index = 0; index < resource.SubresourceCount(); ++index) {
    Subresource& subresource = resource.SubresourceAt(index);
    const SubresourceLayout& layout = subresource.Layout();
    UploadRecord record{&subresource,
                        {0, 0, 0, layout.width, layout.height, std::max(layout.depth, 1u)},
                        0,
                        data[index].data,
                        data[index].rowPitch,
                        data[index].slicePitch};
    const u32 elementBytes = std::max(layout.bitsPerElement / 8, 1u);
    std::vector<std::byte> widened;
    if (twoEngines && (record.box.right * elementBytes) % 4 != 0) {
      record.box.right = AlignUp(record.box.right, 4 / std::gcd(elementBytes, 4u));
      WidenRows(record, layout.width, widened);
    }
    // Texels that share a byte cannot be staged in chunks; the CPU copies them, as for any upload.
    if (device_.Settings().cpuUploads || device_.Device().Formats()[layout.format].SharesBytes()) {
      (void)device_.Blits()->CopyImageSlices(record);
      continue;
    }
    if (Failed(StagedUpload(record, engine)) && engine == EngineType::UploadCopy) {
      engine = EngineType::Upload;
      usedFirst = true;
      (void)StagedUpload(record, engine);
    }
  }
  const u32 adapt = device_.Settings().copyChunkAdaptScale;
  const std::array<EngineType, 2> used{twoEngines ? EngineType::UploadCopy : EngineType::Upload, EngineType::Upload};
  const u32 usedCount = twoEngines && usedFirst ? 2 : 1;
  for (u32 i = 0; i < usedCount; ++i) {
    CmdStream* stream = device_.Stream(used[i]);
    if (!stream) continue;
    if (adapt != 0) stream->AdaptChunkSizes(adapt);
    if (device_.Settings().remapAfterUpload) {
      if (StagingBuffer* buffer = Buffer(used[i])) (void)buffer->Remap();
    } else if (device_.Settings().flushAfterUpload) {
      stream->Flush(FlushReason::CopyBetweenEngines);
    }
  }
  device_.SetPresentIdle(false);
}

}  // namespace qor
