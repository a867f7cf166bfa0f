// Image operands made shorter: a store of four halves widened to single precision stores them packed two to a
// register, and a sample or a load at the explicit level 0 becomes one at level zero whose address lacks the level.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kDwordBytes = 4;

// Sizes are counted in whole dwords.
u32 DwordsOf(u32 bytes) { return u16((bytes + kDwordBytes - 1) / kDwordBytes); }

// The address merge of `dwords` dwords, whose sources before the zero are one dword each.
bool IsAddressOfDwords(const Match& m, u32 dwords, u32 components) {
  const SCMachineInst* const merge = m.Inst("d");
  if (DwordsOf(merge->GetDst()->size) != dwords) return false;
  for (u32 i = 0; i < components; ++i) {
    if (DwordsOf(merge->GetSrcSlot(i).size) != 1) return false;
  }
  return true;
}

// The level is the last dword of the address, and a dword itself.
bool HasAddressAndLevelOf(const Match& m, u32 dwords) {
  const SCMachineInst* const merge = m.Inst("d");
  return DwordsOf(merge->GetDst()->size) == dwords && DwordsOf(merge->GetSrcSlot(dwords - 1).size) == 1;
}

bool HasImageDim(const Match& m, std::initializer_list<ImageDim> dims) {
  return std::ranges::find(dims, m.Inst("r")->Cast<SCMachineInstImage>().dim) != dims.end();
}

// The image instruction made last takes the attributes of the one matched.
void CopyImageAttributes(Match& m) {
  PatCopyImageAttributes(*m.Inst("r"), PatReplacement(m, m.Pattern().targets.size() - 1));
}

// --- Four halves stored packed (540) ---

bool StoresPackedHalves(Match& m) { return m.Compiler().Isa().PacksMemory16BitData() && IsAddressOfDwords(m, 4, 4); }
void PackStoredHalves(Match& m) {
  CopyImageAttributes(m);
  PatReplacement(m, m.Pattern().targets.size() - 1).Cast<SCMachineInstImage>().d16 = true;
}

// --- Samples and loads at level 0 (541-546) ---

bool IsThreeComponentAddress(Match& m) { return IsAddressOfDwords(m, 4, 3); }
bool IsTwoComponentAddress(Match& m) { return IsAddressOfDwords(m, 3, 2); }

bool IsOneCoordinateLoad(Match& m) { return HasAddressAndLevelOf(m, 2); }
bool IsTwoCoordinateLoad(Match& m) {
  return HasImageDim(m, {ImageDim::Tex2D, ImageDim::Tex1DArray}) && HasAddressAndLevelOf(m, 3);
}
bool IsThreeCoordinateLoad(Match& m) {
  return HasImageDim(m, {ImageDim::Tex3D, ImageDim::Cube, ImageDim::Tex2DArray, ImageDim::CubeArray}) &&
         HasAddressAndLevelOf(m, 4);
}

// The fields that an image instruction may have of its own.
#define QOR_IMAGE_FLAGS "unorm glc slc tfe lwe"
#define QOR_SAMPLE_L(fields) "r = image_sample_l!(d, o?, s, t) {" fields ", any " QOR_IMAGE_FLAGS " d16} => "
#define QOR_LOAD_MIP(fields) "r = image_load_mip!(d, o?, s) {" fields QOR_IMAGE_FLAGS " d16} => "

// clang-format off
constexpr SCPatternRule kRules[] = {
    {540, "SCPattern540",
     "t0 = v_cvt_f32_f16(x0); t1 = v_cvt_f32_f16(x1); t2 = v_cvt_f32_f16(x2); t3 = v_cvt_f32_f16(x3);"
     " d = merge(t0, t1, t2, t3); r = image_store!(a, o?, d, s, e?, f?) {any dim " QOR_IMAGE_FLAGS "}"
     " => p0 = v_perm_b32(x0, x1, #=0x1000504); p1 = v_perm_b32(x2, x3, #=0x1000504); q:vgpr8 = merge(p0, p1);"
     " r = image_store(a, o?, q, s, e?, f?)",
     StoresPackedHalves, PackStoredHalves},
    {541, "SCPatSampleZeroLod",
     "d = merge(c0, c1, c2, #=0); " QOR_SAMPLE_L("dim=2, compare=1")
     "a:vgpr12 = merge(c0, c1, c2); r = image_sample_lz(a, o?, s, t)",
     IsThreeComponentAddress, CopyImageAttributes},
    {542, "SCPattern542",
     "d = merge(c0, c1, #=0); " QOR_SAMPLE_L("dim=2")
     "a:vgpr8 = merge(c0, c1); r = image_sample_lz(a, o?, s, t)",
     IsTwoComponentAddress, CopyImageAttributes},
    {543, "SCPatSampleZeroLod",
     "d = merge(c0, c1, c2, #=0); " QOR_SAMPLE_L("dim=3")
     "a:vgpr12 = merge(c0, c1, c2); r = image_sample_lz(a, o?, s, t)",
     IsThreeComponentAddress, CopyImageAttributes},
    {544, "SCPattern544",
     "d = merge(c0, #=0); " QOR_LOAD_MIP("dim=1, any ")
     "r = image_load(c0, o?, s)",
     IsOneCoordinateLoad, CopyImageAttributes},
    {545, "SCPattern545",
     "d = merge(c0, c1, #=0); " QOR_LOAD_MIP("any dim ")
     "a:vgpr8 = merge(c0, c1); r = image_load(a, o?, s)",
     IsTwoCoordinateLoad, CopyImageAttributes},
    {546, "SCPattern546",
     "d = merge(c0, c1, c2, #=0); " QOR_LOAD_MIP("any dim ")
     "a:vgpr12 = merge(c0, c1, c2); r = image_load(a, o?, s)",
     IsThreeCoordinateLoad, CopyImageAttributes},
};
// clang-format on

#undef QOR_IMAGE_FLAGS
#undef QOR_SAMPLE_L
#undef QOR_LOAD_MIP

}  // namespace

std::span<const SCPatternRule> ImageOperandRules() { return kRules; }

}  // namespace qor::sc
