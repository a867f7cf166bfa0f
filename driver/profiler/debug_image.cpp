#include "driver/profiler/debug_image.h"

#include <cstring>

#include "driver/device/extension_operations.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/translator_a/line_program.h"

namespace qor {
namespace {

constexpr u32 kFileHeaderSize = 52, kSectionHeaderSize = 40;
constexpr std::string_view kCodeName = ".text";

enum class SectionType : u32 { Null = 0, ProgramData = 1, StringTable = 3 };
// Allocated and executable; the name table holds strings.
constexpr u32 kCodeFlags = 6, kStringsFlag = 0x20;

// The image is little-endian throughout.
class ImageWriter {
 public:
  explicit ImageWriter(std::span<std::byte> image) : image_(image) {}

  template <typename T>
  void Put(T value) {
    for (size_t i = 0; i < sizeof(T); ++i) image_[at_++] = std::byte(u64(value) >> 8 * i);
  }
  void PutBytes(std::span<const std::byte> bytes) {
    if (!bytes.empty()) std::memcpy(image_.data() + at_, bytes.data(), bytes.size());
    at_ += bytes.size();
  }
  void Skip(size_t bytes) { at_ += bytes; }
  size_t Position() const { return at_; }

  struct SectionHeader {
    u32 name;
    SectionType type;
    u32 flags;
    u32 offset;
    u32 size;
    u32 alignment;
  };
  void PutSectionHeader(const SectionHeader& header) {
    for (const u32 field :
         {header.name, u32(header.type), header.flags, 0u, header.offset, header.size, 0u, 0u, header.alignment, 0u}) {
      Put(field);
    }
  }

 private:
  std::span<std::byte> image_;
  size_t at_ = 0;
};

}  // namespace

bool DebugElfBuilder::EnsureNameTable() {
  if (!names_.empty()) return true;
  return names_.Reserve(kNameTableName.size() + 2) && names_.PushBack('\0') && names_.Append(kNameTableName) &&
         names_.PushBack('\0');
}

bool DebugElfBuilder::AddSection(std::string_view name, std::span<const std::byte> data) {
  if (data.empty()) return false;
  Section section{.nameOffset = 0, .isCode = name == kCodeName};
  if (!section.data.Append(data) || !sections_.PushBack(std::move(section))) return false;
  // The section stays when its name could not be added; the names of the others stay whole.
  Section& added = sections_.Back();
  if (!EnsureNameTable() || !names_.Reserve(names_.size() + name.size() + 1)) return false;
  added.nameOffset = u32(names_.size());
  return names_.Append(name) && names_.PushBack('\0');
}

u64 DebugElfBuilder::DataSize() const {
  u64 size = 0;
  for (const Section& section : sections_) size += section.data.size();
  return size;
}

u64 DebugElfBuilder::ImageSize() const {
  return kFileHeaderSize + NameTableSize() + DataSize() + u64{kSectionHeaderSize} * (2 + sections_.size());
}

bool DebugElfBuilder::Write(std::span<std::byte> buffer) const {
  const u64 size = ImageSize();
  if (buffer.size() < size || names_.empty()) return false;
  std::memset(buffer.data(), 0, size);
  ImageWriter out(buffer);
  const u32 sectionTable = u32(kFileHeaderSize + NameTableSize() + DataSize());
  constexpr std::array<u8, 16> kIdent = {0x7F, 'E', 'L', 'F', 1, 1, 1};  // 32 bits, little-endian, version 1
  out.PutBytes(std::as_bytes(std::span(kIdent)));
  out.Put(u16{0});  // no type
  out.Put(kMachine);
  out.Put(u32{1});
  out.Put(u32{0});  // entry
  out.Put(u32{0});  // program headers
  out.Put(sectionTable);
  out.Put(u32{0});  // flags
  out.Put(u16(kFileHeaderSize));
  out.Put(u16{0});
  out.Put(u16{0});
  out.Put(u16(kSectionHeaderSize));
  out.Put(u16(2 + sections_.size()));
  out.Put(u16{1});  // the name table

  out.PutBytes(std::as_bytes(std::span(names_.data(), names_.size())));
  out.Skip(1);
  Vector<u32> offsets;
  for (const Section& section : sections_) {
    if (!offsets.PushBack(u32(out.Position()))) return false;
    out.PutBytes(std::span<const std::byte>(section.data.data(), section.data.size()));
  }
  out.Skip(kSectionHeaderSize);  // the null section
  out.PutSectionHeader({.name = 1,
                        .type = SectionType::StringTable,
                        .flags = kStringsFlag,
                        .offset = kFileHeaderSize,
                        .size = NameTableSize(),
                        .alignment = 0});
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& section = sections_[i];
    out.PutSectionHeader({.name = section.nameOffset,
                          .type = SectionType::ProgramData,
                          .flags = section.isCode ? kCodeFlags : 0,
                          .offset = offsets[i],
                          .size = u32(section.data.size()),
                          .alignment = 1});
  }
  return true;
}

void DebugElfBuilder::Clear() {
  sections_.Clear();
  names_.Clear();
}

namespace {

template <typename T>
std::span<const std::byte> BytesOf(const T& value) {
  return std::as_bytes(std::span(&value, 1));
}

// The sections of one compiled compute shader, in the order in which a debugger expects them.
HResult AddShaderSections(const HwlDevice& device, const ComputeInstance& instance, const ShaderObject& shader,
                          DebugElfBuilder& builder) {
  const sc::SCShaderResult& output = instance.Output();
  if (output.hasScratchWaveOffset) {
    const u32 scratchOffsetRegister = output.scratchWaveOffsetSgpr;
    (void)builder.AddSection(".qor_scratch_buffer_wave_offset_sgpr_idx", BytesOf(scratchOffsetRegister));
  }
  // The register that the trap handler may use lies past the program's own, in the group that a debuggable shader
  // keeps for it.
  const u32 trapRegister = output.vgprCount;
  (void)builder.AddSection(".qor_trap_reserved_vgpr_idx", BytesOf(trapRegister));

  // A shader made as linked to another compiles that one's translation, and its record is the other's.
  const ShaderObject& owner = shader.Linked() ? *shader.Linked() : shader;
  const IlTranslationResult* const record = owner.Translation();
  if (record) {
    if (record->registerMapText) {
      (void)builder.AddSection(
          ".qoril", std::as_bytes(std::span(record->registerMapText->data(), record->registerMapText->size())));
    }
    const std::array<u32, 2> threadId = {record->debugWords.arrayRegister,
                                         device.Settings().waveSize * record->debugWords.threadGroupIdSlot * 16};
    (void)builder.AddSection(".qor_threadid_loc", std::as_bytes(std::span(threadId)));
    if (record->variableNames) {
      // An empty block of names is one that could not be made.
      if (record->variableNames->empty()) return HResult::OutOfMemory;
      (void)builder.AddSection(".qor_varnames", std::as_bytes(std::span(*record->variableNames)));
    }
    (void)builder.AddSection(".qor_threadgroup_size", std::as_bytes(std::span(record->info.threadGroupSize)));
  }
  const std::span<const std::byte> code = instance.CodeCopy();
  if (!builder.AddSection(kCodeName, code)) return HResult::OutOfMemory;
  for (const sc::SCDebugSection& listed : {output.debugImage, output.scratchOffsets}) {
    if (!listed.name || !listed.data || listed.size == 0) continue;
    (void)builder.AddSection(listed.name, {static_cast<const std::byte*>(listed.data), listed.size});
  }
  if (!record) return HResult::Ok;
  if (record->lineProgram) {
    const std::span<const u8> lines = record->lineProgram->Bytes();
    if (lines.empty()) return HResult::OutOfMemory;
    if (!builder.AddSection(".debug_line", std::as_bytes(lines))) return HResult::Fail;
  }
  // One compile unit whose line table starts the line section. The abbreviation table ends with a null code, without
  // which a reader runs past its end.
  constexpr std::array<u8, 8> kAbbreviations = {0x01, 0x11, 0x00, 0x10, 0x0B, 0x00, 0x00, 0x00};
  constexpr std::array<u8, 14> kCompileUnit = {10, 0, 0, 0, 2, 0, 0, 0, 0, 0, 8, 0x01, 0x00, 0x00};
  (void)builder.AddSection(".debug_abbrev", std::as_bytes(std::span(kAbbreviations)));
  (void)builder.AddSection(".debug_info", std::as_bytes(std::span(kCompileUnit)));
  return HResult::Ok;
}

}  // namespace

HResult BuildShaderDebugImage(HwlDevice& device, WriteShaderDebugImageArgs& args) {
  if (!args.request || args.request->kind != 0) return HResult::NotImplemented;
  ShaderObject* const shader = device.Bindings().Stage(StageCode::Compute).shader;
  if (!shader || !shader->Options().Has(ShaderOption::DebugInfo)) return HResult::Fail;
  const ComputeInstance* const instance = static_cast<HwlComputeShader&>(*shader).DefaultInstance();
  if (!instance || !instance->IsReady() || instance->CodeCopy().empty()) return HResult::Fail;

  DebugElfBuilder builder;
  QOR_TRY(AddShaderSections(device, *instance, *shader, builder));
  if (!args.out) return HResult::OutOfMemory;
  const u64 size = builder.ImageSize();
  auto* const image = static_cast<std::byte*>(DriverAlloc(size));
  if (!image) return HResult::OutOfMemory;
  if (!builder.Write({image, size})) {
    DriverFree(image);
    return HResult::OutOfMemory;
  }
  *args.out = {.image = image, .size = size};
  return HResult::Ok;
}

}  // namespace qor

namespace qor {

HResult HwlDevice::DoWriteShaderDebugImage(WriteShaderDebugImageArgs& args) {
  return BuildShaderDebugImage(*this, args);
}

HResult HwlDevice::DoFreeShaderDebugImage(FreeShaderDebugImageArgs& args) {
  DriverFree(std::exchange(args.image, nullptr));
  return HResult::Ok;
}

}  // namespace qor
