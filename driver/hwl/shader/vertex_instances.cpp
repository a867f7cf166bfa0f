// The instances whose programs feed the rasterizer or the next stage with vertices: vertex, domain and geometry.
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/fetch_subroutine.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using pm4::ContextReg;
using pm4::HwStage;
using pm4::ShReg;
using pm4::StageField;
using pm4::StageReg;
using sc::SCChipFlag;
using sc::SCHardwareStage;

constexpr u32 kRegisterWrite = pm4::SetRegsDwords(1);
// A program address goes out as two registers, its low and its high half, each a write of its own.
constexpr u32 kAddressWrites = 2 * kRegisterWrite;
// A program with at least as many outputs as the vertex reuse depth cannot share exported vertices.
constexpr u32 kNoVertexReuse = 1 << 6;

// An unknown variant falls to the vertex stage. WriteProgramWord must not rely on that, so it
// tests the raw key value before it comes here.
HwStage HwStageOf(VertexVariant variant) {
  switch (variant) {
    case VertexVariant::Export: return HwStage::Export;
    case VertexVariant::Local: return HwStage::Local;
    default: return HwStage::Vertex;
  }
}

// Has to stay in step with HwStageOf: the program is compiled for the stage named here and bound
// through the registers of the stage named there.
SCHardwareStage CompilerStageOf(VertexVariant variant) {
  switch (variant) {
    case VertexVariant::Export: return SCHardwareStage::Export;
    case VertexVariant::Local: return SCHardwareStage::Local;
    default: return SCHardwareStage::Vertex;
  }
}

// The cast is unchecked, so key.shader must be non-null and point to an HwlShader.
const HwlShader& ShaderOf(const InstanceKey& key) { return static_cast<const HwlShader&>(*key.shader); }

// The vertex and domain kinds write stream output themselves only where no geometry shader follows.
void ApplyKeyStreamOut(const InstanceKey& key, sc::SCChipInfo& chip) {
  // Both the flag and the declaration are needed. With either missing, the record's declaration is
  // cleared rather than left as it was.
  if (!(key.flags & kKeyStreamOutput) || !key.streamOut) return ClearStreamOutDecl(chip);
  ApplyStreamOutDecl(*key.streamOut, chip);
}

// Here the declaration comes from the shader object and not from the key. Without one the record
// is left untouched, where ApplyKeyStreamOut would clear it.
void ApplyGeometryStreamOut(const InstanceKey& key, sc::SCChipInfo& chip) {
  const auto& shader = static_cast<const HwlGeometryShader&>(ShaderOf(key));
  if (shader.HasStreamOutput()) ApplyStreamOutDecl(*shader.StreamOut(), chip);
}

// Equality already counts: with a reuse depth of 14, 13 outputs leave the bit clear, while 14 add
// 64 to the parameter export word.
u32 OutputControl(const sc::SCVertexResult& vertex, const SettingsBlock& settings) {
  return vertex.parameterExportWord | (vertex.outputs.count >= settings.vertexReuseDepth ? kNoVertexReuse : 0);
}

}  // namespace

ShaderInstance* CreateVertexInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                     bool async) {
  return CompileNewInstance<VertexInstance>(device, key, parent, async, ApplyKeyStreamOut);
}

ShaderInstance* CreateDomainInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                     bool async) {
  return CompileNewInstance<DomainInstance>(device, key, parent, async, ApplyKeyStreamOut);
}

ShaderInstance* CreateGeometryInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent,
                                       bool async) {
  const auto& shader = static_cast<const HwlGeometryShader&>(ShaderOf(key));
  // A shader that only streams out has no program: the vertex or domain shader before it writes the stream.
  if (shader.Program().empty() && shader.HasStreamOutput()) {
    // No compile takes place on this path, so none of the words that FinishCompile works out are
    // set.
    Owned<GeometryInstance> instance = MakeOwned<GeometryInstance>(device, key);
    // Bind tests this flag and then binds constant data alone, which keeps the unset program words
    // out of the registers.
    if (instance) instance->hasProgram_ = false;
    // Ownership passes to the caller. If the instance could not be made, this returns null.
    return instance.release();
  }
  return CompileNewInstance<GeometryInstance>(device, key, parent, async, ApplyGeometryStreamOut);
}

// The base class gets the user-data registers of the stage that the variant runs on, so the same
// shader has its user data in different registers as a vertex, export or local program.
VertexInstance::VertexInstance(HwlDevice& device, const InstanceKey& key)
    : ShaderInstance(device, StageCode::Vertex, key,
                     StageReg(HwStageOf(VertexVariant(key.variant)), StageField::UserData)) {}

VertexInstance::~VertexInstance() {
  // Called from the derived destructor, while this class's members still exist; they are gone by
  // the time the base destructor runs.
  Retire();
  // The cache drops the fetch subroutines that belong to this instance, which would otherwise
  // outlast it.
  Device().Pipelines().Cache().RemoveFetchSubroutines(*this);
}

// Fills in what the compile needs beyond the base class's part: the input slots, the compiler's
// stage and the flags. A failure of the base ends the work before the record is touched here.
bool VertexInstance::PrepareCompile(CompileRecord& record) {
  if (!ShaderInstance::PrepareCompile(record)) return false;
  // Input slot i is the generic attribute i: the fetch subroutine matches it with the element of that register.
  constexpr u8 kGenericSemantic = 6;
  auto& slots = MutableOutput().vertex.inputs.entries;
  // Slot 3, for example, becomes semantic 6 with index 3. The index is narrowed to eight bits, so
  // the numbering is unique for up to 256 slots.
  for (u32 i = 0; i < slots.size(); ++i) slots[i] = {.semantic = kGenericSemantic, .semanticIndex = u8(i)};
  sc::SCChipInfo& chip = record.chip;
  chip.hardwareStage = CompilerStageOf(Variant());
  // This flag and the next come from the key, so a shader used both with and without them needs a
  // key for each case. The third follows a device setting that the key does not carry.
  chip.flags.Set(SCChipFlag::PrimitiveIdUsed, Key().flags & kKeyPrimitiveId);
  chip.flags.Set(SCChipFlag::GeometryRingInLds, Key().flags & kVertexKeyFlag);
  chip.flags.Set(SCChipFlag::InterpolateHalfFromVertex0, Device().Settings().setting491);
  return true;
}

// Works out the words that stay the same for every bind. The program word is not among them,
// because it depends on the fetch subroutine in use; BindWith and WriteProgramWord compute it each
// time.
bool VertexInstance::FinishCompile(const CompileRecord& record) {
  if (!ShaderInstance::FinishCompile(record)) return false;
  modeWord_ = Output().declaresPrimitiveId ? 1 : 0;
  outputControl_ = OutputControl(Vertex(), Device().Settings());
  return true;
}

// Builds the first resource word for the program together with its fetch subroutine. Both run in
// one register allocation, so each count is the larger of the two and not their sum: a program
// with 8 vector registers and a subroutine with 12 gives 12.
u32 VertexInstance::ComputeProgramWord(const HwlFetchSubroutine* fetch) const {
  constexpr BitField kSetting431Input{26};
  // A copy, so that raising the counts for one subroutine leaves the compiled result as it was for
  // the next.
  sc::SCProgramResult program = Output();
  u32 highestInput = Vertex().highestInputVgpr;
  if (fetch) {
    program.vgprCount = std::max(fetch->VectorRegisterCount(), program.vgprCount);
    program.sgprCount = std::max(fetch->ScalarRegisterCount(), program.sgprCount);
    highestInput = std::max(fetch->ExtraVectorInputs(), highestInput);
  }
  // The input count is cut to two bits, so values from 0 to 3 pass unchanged.
  return ProgramResourceWord(program, highestInput & 3) | kSetting431Input(Device().Settings().setting431);
}

// A key of no known variant names no stage whose word could change.
void VertexInstance::WriteProgramWord(const HwlFetchSubroutine* fetch) {
  HwlCmdBuffer& stream = Device().Commands();
  stream.Reserve(kRegisterWrite, 1);
  // HwStageOf would turn an unknown variant into the vertex stage, and this write would then
  // replace the word of a program that has nothing to do with this one.
  if (Key().variant > ToUnderlying(VertexVariant::Local)) return;
  stream.SetShReg(StageReg(HwStageOf(Variant()), StageField::Resources1), ComputeProgramWord(fetch));
}

void VertexInstance::AddCodeReferences() const {
  // Indexed by the variant's value, so the order has to match the enumerators of VertexVariant. A
  // value past the end counts as vertex code, in line with the default of HwStageOf.
  const ReferenceKind kinds[] = {ReferenceKind::VertexCode, ReferenceKind::ExportCode, ReferenceKind::LocalCode};
  const u32 variant = Key().variant;
  ReferenceCode(variant < std::size(kinds) ? kinds[variant] : ReferenceKind::VertexCode, Code());
}

// With no fetch subroutine, the program word covers the program's own registers alone.
void VertexInstance::Bind() { BindWith(nullptr); }

// Export and local programs need just the first resource word and the address. The output,
// primitive id and stream-out registers belong to the vertex stage, which feeds the rasterizer,
// and are left alone for the other two.
void VertexInstance::BindWith(const HwlFetchSubroutine* fetch) {
  // The vertex stage reserves for the high half of the program address only where it is written.
  constexpr u32 kVertexStageWrites = 8;
  HwlCmdBuffer& stream = Device().Commands();
  const HwStage stage = HwStageOf(Variant());
  const bool vertexStage = stage == HwStage::Vertex;
  // The eight vertex-stage writes are two resource words, five context registers and the low
  // address. The other stages take three: one resource word and both address halves. A register
  // added below needs its room added here.
  stream.Reserve(
      vertexStage ? kVertexStageWrites * kRegisterWrite + HighAddressDwords() : kRegisterWrite + kAddressWrites, 1);
  stream.SetShReg(StageReg(stage, StageField::Resources1), ComputeProgramWord(fetch));
  if (vertexStage) {
    const sc::SCVertexResult& vertex = Vertex();
    stream.SetShReg(StageReg(stage, StageField::Resources2), Output().resourceWord2);
    stream.SetContextReg(ContextReg::VertexOutputConfig, outputControl_);
    stream.SetContextReg(ContextReg::VertexOutputs, vertex.outputControlWord);
    stream.SetContextReg(ContextReg::PrimitiveIdEnable, modeWord_);
    stream.SetContextReg(ContextReg::StreamOutConfig, vertex.streamOutWord);
    stream.SetContextReg(ContextReg::PositionExportFormats, vertex.positionExportWord);
  }
  BindCode(StageReg(stage, StageField::ProgramLow), CodeAddress());
  BindConstantData();
}

// The scalar registers that the hardware loads before the program starts: the scratch offset, the user data and, by
// the stage, the stream-output and off-chip values that the second resource word enables.
u32 VertexInstance::CountInputRegisters() const {
  // Bit 0 is the scratch offset and bits 1 to 5 hold the number of user-data registers. The word
  // 0x89 has bit 0 set, a count of 4 and bit 7 set: the base is 5, and the result is 8 for export,
  // 5 for local and 7 for vertex.
  const u32 word = Output().resourceWord2;
  const u32 base = (word & 1) + (word >> 1 & 31);
  switch (Variant()) {
    // The export stage has one further register whatever the word says, and three when bit 7 is
    // set.
    case VertexVariant::Export: return base + ((word >> 7 & 1) ? 3 : 1);
    case VertexVariant::Local: return base;
    default: {
      u32 count = base;
      // Each set bit from 7 to 12 stands for one loaded register.
      for (u32 bit = 7; bit <= 12; ++bit) count += word >> bit & 1;
      // Bits 7 and 12 share one more register, counted once even if both are set. With just these
      // two bits set, the stage adds three registers to the base.
      return count + ((word >> 7 & 1) || (word >> 12 & 1) ? 1 : 0);
    }
  }
}

// Any variant other than Export takes the vertex stage's user-data registers. PrepareCompile makes
// the same choice for the compiler, and the two must agree.
DomainInstance::DomainInstance(HwlDevice& device, const InstanceKey& key)
    : ShaderInstance(device, StageCode::Domain, key,
                     StageReg(DomainVariant(key.variant) == DomainVariant::Export ? HwStage::Export : HwStage::Vertex,
                              StageField::UserData)) {}

DomainInstance::~DomainInstance() { Retire(); }

bool DomainInstance::PrepareCompile(CompileRecord& record) {
  if (!ShaderInstance::PrepareCompile(record)) return false;
  sc::SCChipInfo& chip = record.chip;
  const bool export_ = DomainVariant(Key().variant) == DomainVariant::Export;
  chip.hardwareStage = export_ ? SCHardwareStage::Export : SCHardwareStage::Vertex;
  chip.flags.Set(SCChipFlag::PrimitiveIdUsed, Key().flags & kKeyPrimitiveId);
  // The tessellation mode is part of the key's flags, so the program is compiled for one mode and
  // another mode needs another key.
  ApplyTessellationMode(kDomainKeyMode.Get(Key().flags), chip);
  chip.flags.Set(SCChipFlag::GeometryRingInLds, Key().flags & kDomainKeyFlag);
  chip.flags.Set(SCChipFlag::InterpolateHalfFromVertex0, Device().Settings().setting491);
  return true;
}

// No fetch subroutine takes part in a domain program, so its resource word is final here and both
// bind paths write the stored value.
bool DomainInstance::FinishCompile(const CompileRecord& record) {
  if (!ShaderInstance::FinishCompile(record)) return false;
  programWord_ = ProgramResourceWord(Output(), Vertex().highestInputVgpr & 3);
  outputControl_ = OutputControl(Vertex(), Device().Settings());
  return true;
}

// A variant that is neither of the two writes no stage registers, but its constant data is bound
// all the same.
void DomainInstance::Bind() {
  switch (DomainVariant(Key().variant)) {
    case DomainVariant::Vertex: BindVertexStage(); break;
    case DomainVariant::Export: BindExportStage(); break;
    default: break;
  }
  BindConstantData();
}

void DomainInstance::BindVertexStage() const {
  // Two resource words and four context registers; the address has its room added separately.
  constexpr u32 kWrites = 6;
  HwlCmdBuffer& stream = Device().Commands();
  const sc::SCVertexResult& vertex = Vertex();
  // Room for both address halves is taken in every case, where VertexInstance::BindWith asks
  // HighAddressDwords about the high one.
  stream.Reserve(kWrites * kRegisterWrite + kAddressWrites, 1);
  stream.SetShReg(StageReg(HwStage::Vertex, StageField::Resources1), programWord_);
  stream.SetShReg(StageReg(HwStage::Vertex, StageField::Resources2), Output().resourceWord2);
  stream.SetContextReg(ContextReg::VertexOutputConfig, outputControl_);
  stream.SetContextReg(ContextReg::VertexOutputs, vertex.outputControlWord);
  stream.SetContextReg(ContextReg::PositionExportFormats, vertex.positionExportWord);
  stream.SetContextReg(ContextReg::StreamOutConfig, vertex.streamOutWord);
  BindCode(StageReg(HwStage::Vertex, StageField::ProgramLow), CodeAddress());
}

// On the export stage the results go to a geometry shader and not to the rasterizer, so the output
// control word is not written here.
void DomainInstance::BindExportStage() const {
  HwlCmdBuffer& stream = Device().Commands();
  stream.Reserve(kRegisterWrite + kAddressWrites, 1);
  stream.SetShReg(StageReg(HwStage::Export, StageField::Resources1), programWord_);
  BindCode(StageReg(HwStage::Export, StageField::ProgramLow), CodeAddress());
}

void DomainInstance::AddCodeReferences() const {
  const bool export_ = DomainVariant(Key().variant) == DomainVariant::Export;
  ReferenceCode(export_ ? ReferenceKind::ExportCode : ReferenceKind::VertexCode, Code());
}

GeometryInstance::GeometryInstance(HwlDevice& device, const InstanceKey& key)
    : ShaderInstance(device, StageCode::Geometry, key, StageReg(HwStage::Geometry, StageField::UserData)) {}

GeometryInstance::~GeometryInstance() { Retire(); }

bool GeometryInstance::PrepareCompile(CompileRecord& record) {
  if (!ShaderInstance::PrepareCompile(record)) return false;
  sc::SCChipInfo& chip = record.chip;
  chip.hardwareStage = SCHardwareStage::Geometry;
  // The compiler takes the request for the copy program's parameters in memory from a flag of its own; the mode word
  // and the rings that go with them follow the same setting.
  if (Device().Settings().setting438 == 1) chip.flags.Set(SCChipFlag::Flag4 | SCChipFlag::ParametersInMemory);
  // Cleared so that no entry of an earlier compile remains. The array is a member because the chip
  // record keeps a pointer to it beyond this call.
  copyEntries_ = {};
  chip.copyShaderUserData.registerEntries = copyEntries_.data();
  // The compiler is told this capacity, so copyEntries_ must hold at least as many entries.
  chip.copyShaderUserData.registerEntryCount = kUserDataEntryCapacity;
  // The lowest bit of the variant asks for the ring in LDS. FinishCompile reads the flag back from
  // the record to choose the mode word.
  chip.flags.Set(SCChipFlag::GeometryRingInLds, Key().variant & 1);
  chip.flags.Set(SCChipFlag::InterpolateHalfFromVertex0, Device().Settings().setting491);
  return true;
}

// A geometry shader yields two programs: its own, and a copy program that runs on the vertex stage
// and passes the results on. Words for both are worked out here, and Bind writes them together.
bool GeometryInstance::FinishCompile(const CompileRecord& record) {
  if (!ShaderInstance::FinishCompile(record)) return false;
  using namespace pm4::geometry_mode;
  const SettingsBlock& settings = Device().Settings();
  const sc::SCGeometryResult& geometry = Geometry();
  programWord_ = ProgramResourceWord(Output(), 0);
  // A copy program that writes its parameters to memory finds their place in its second input register, which the
  // stage loads only when the word names it.
  copyProgramWord_ = ProgramResourceWord(geometry.copyProgram, geometry.copyShader.highestInputVgpr & 3);
  // The copy program feeds the rasterizer, so its outputs decide about vertex reuse, not those of
  // the geometry program.
  copyOutputControl_ = OutputControl(geometry.copyShader, settings);
  const sc::SCProgramResult& copy = geometry.copyProgram;
  // The copy program's user data is laid out against the vertex stage's registers, since it runs
  // there. If the layout cannot be built, the whole compile fails.
  if (!BuildUserData({copy.registerEntries, copy.registerEntryCount}, StageReg(HwStage::Vertex, StageField::UserData),
                     copyUserData_)) {
    return false;
  }

  constexpr u32 kOnChipMode = 0x600003, kOffChipMode = 0x180003, kParameterMode = 3;
  const bool onChip = record.chip.flags.Has(SCChipFlag::GeometryRingInLds);
  // The ring in LDS wins over the setting, which matters only when the ring is elsewhere.
  modeWord_ = onChip ? kOnChipMode : settings.setting438 == 0 ? kOffChipMode : kParameterMode;
  const u32 n = geometry.maxOutputVertices;
  // Without an override, 100 output vertices give 3, 200 give 2, 400 give 1 and 1000 give 0; the
  // last step uses the comparison itself as the number. An override of 1 to 4 gives 0 to 3.
  const u32 cut = settings.setting450 != 0 ? (settings.setting450 - 1) & 3 : n <= 128 ? 3 : n <= 256 ? 2 : n <= 512;
  // Has to follow the choice of mode above, which assigns the whole word.
  kCutMode.Set(modeWord_, cut);
  return true;
}

void GeometryInstance::Bind() {
  // One write for each register, the four vertex sizes and both programs' low addresses among them.
  constexpr u32 kWrites = 18;
  // Without a program, the registers of both stages keep what they held.
  if (!hasProgram_) return BindConstantData();
  HwlCmdBuffer& stream = Device().Commands();
  const sc::SCGeometryResult& geometry = Geometry();
  // The high address half is counted twice, once for each program.
  stream.Reserve(kWrites * kRegisterWrite + 2 * HighAddressDwords(), 2);
  stream.SetContextReg(ContextReg::GeometryMaxVertices, geometry.maxOutputVertices);
  stream.SetContextReg(ContextReg::GeometryOutputType, geometry.outputPrimitiveWord);
  stream.SetContextReg(ContextReg::GeometryInstances, geometry.instanceCountWord);
  stream.SetContextReg(ContextReg::GeometryMode, modeWord_);
  // The size registers lie next to each other, one for each stream. The loop follows the array's
  // length, while kWrites counts four of them.
  for (u32 i = 0; i < geometry.streamVertexSizes.size(); ++i) {
    stream.SetContextReg(ContextReg::GeometryVertexSizes + i, geometry.streamVertexSizes[i]);
  }
  // The output registers describe the copy program, because that is the one on the vertex stage
  // while a geometry shader is bound.
  stream.SetContextReg(ContextReg::VertexOutputConfig, copyOutputControl_);
  stream.SetContextReg(ContextReg::VertexOutputs, geometry.copyShader.outputControlWord);
  stream.SetShReg(StageReg(HwStage::Geometry, StageField::Resources1), programWord_);
  stream.SetShReg(StageReg(HwStage::Geometry, StageField::Resources2), Output().resourceWord2);
  stream.SetContextReg(ContextReg::PositionExportFormats, geometry.copyShader.positionExportWord);
  stream.SetShReg(StageReg(HwStage::Vertex, StageField::Resources1), copyProgramWord_);
  stream.SetShReg(StageReg(HwStage::Vertex, StageField::Resources2), geometry.copyProgram.resourceWord2);
  stream.SetContextReg(ContextReg::StreamOutConfig, geometry.copyShader.streamOutWord);
  BindCode(StageReg(HwStage::Geometry, StageField::ProgramLow), CodeAddress());
  GpuAllocation* copy = CopyCode().allocation.get();
  // A copy program without an allocation gets address zero, so the address of an earlier program
  // does not stay in place.
  WriteProgramAddress(StageReg(HwStage::Vertex, StageField::ProgramLow), copy ? copy->GetGpuAddress() : 0);
  BindConstantData();
}

void GeometryInstance::AddCodeReferences() const {
  ReferenceCode(ReferenceKind::GeometryCode, Code());
  // Referenced as vertex code to match the stage the copy program runs on. The cast is there
  // because this method is const and CopyCode is called on a mutable instance.
  ReferenceCode(ReferenceKind::VertexCode, const_cast<GeometryInstance*>(this)->CopyCode().allocation.get());
}

// Each program reads the size from the user-data register that its layout gave it, when it has one.
void GeometryInstance::WriteRingStride(u32 dwords) const {
  // Gives the register offset of the first matching entry, or no value if the layout has none.
  const auto offsetOf = [](std::span<const sc::SCUserRegEntry> entries) -> std::optional<u32> {
    for (const sc::SCUserRegEntry& entry : entries) {
      if (entry.type == sc::SCUserDataType::GeometryLdsSize) return entry.offset;
    }
    return std::nullopt;
  };
  const sc::SCProgramResult& copy = Geometry().copyProgram;
  const std::optional<u32> geometryOffset = offsetOf(UserDataEntries());
  const std::optional<u32> copyOffset = offsetOf({copy.registerEntries, copy.registerEntryCount});
  HwlCmdBuffer& stream = Device().Commands();
  // Room for both writes, though either may be skipped below.
  stream.Reserve(2 * kRegisterWrite);
  // The value is passed on in bytes: a stride of 16 dwords is written as 64.
  if (geometryOffset) stream.SetShReg(StageReg(HwStage::Geometry, StageField::UserData) + *geometryOffset, dwords * 4);
  if (copyOffset) stream.SetShReg(StageReg(HwStage::Vertex, StageField::UserData) + *copyOffset, dwords * 4);
}

// Works from the device alone, without an instance. Zero replaces the whole mode word that Bind
// wrote, the cut mode included.
void GeometryInstance::ResetGeometryMode(HwlDevice& device) {
  constexpr u32 kResetRoom = 15;
  HwlCmdBuffer& stream = device.Commands();
  stream.Reserve(kResetRoom);
  stream.SetContextReg(ContextReg::GeometryMode, 0);
}

}  // namespace qor
