// The sizes that the factory reports of objects that the core device can make without knowing the hardware.
#include "driver/services/hwl_factory.h"

#include <array>

namespace qor {
namespace {

constexpr auto kObjectSizes = std::to_array<HwlObjectSizes>({
#define QOR_HWL_OBJECT(name, base, hardware) {base, hardware},
#include "driver/services/hwl_objects.def"
#undef QOR_HWL_OBJECT
});

// The core device's own query object.
constexpr u32 kCoreQueryBytes = 152;

}  // namespace

u32 HwlFactoryBase::ObjectSize(HwlObject object) const {
  if (object == HwlObject::GeometryShaderWithStreamOutput) object = HwlObject::GeometryShader;
  return SizeOf(kObjectSizes[ToUnderlying(object)]);
}

u32 HwlFactoryBase::QuerySize(const CoreDevice&, QueryType) const { return kCoreQueryBytes; }

}  // namespace qor
