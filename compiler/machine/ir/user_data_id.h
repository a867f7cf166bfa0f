// What a piece of user data holds. An init_opnd names its id as `inputKind`.
#pragma once

#include "compiler/api/chip_info.h"

namespace qor::sc {

enum class UserDataId : u32 {
  None = 0,
  // A descriptor or a value itself.
  Resource = 1,
  Sampler = 2,
  ConstantBuffer = 3,
  VertexBuffer = 4,
  Uav = 5,
  Constants = 6,
  BoolConstant = 7,
  GdsCounterRange = 8,
  GdsMemoryRange = 9,
  GwsBase = 10,
  // An address.
  FetchShader = 11,
  ResourceTable = 12,
  ExtendedResourceTable = 13,
  SamplerTable = 14,
  ConstantBufferTable = 15,
  VertexBufferTable = 16,
  StreamOutTable = 17,
  UavTable = 18,
  RingTable = 19,
  Table = 29,
  TwoLevelResourceTable = 30,
  TwoLevelExtendedResourceTable = 31,
  TwoLevelUavTable = 32,
  // Later additions.
  GeometryLdsSize = 33,
  DrawValue = 35,
  DescriptorBlock = 36,
  StaticSampler = 37,  // Known at compile time, so it takes no register.
  TableBound = 39,
};

constexpr bool IsSlotId(UserDataId id) {
  return (id >= UserDataId::Resource && id <= UserDataId::GwsBase) ||
         (id >= UserDataId::GeometryLdsSize && id <= UserDataId::DrawValue) || id == UserDataId::TableBound;
}
constexpr bool IsTableId(UserDataId id) { return id >= UserDataId::FetchShader && id <= UserDataId::TwoLevelUavTable; }
constexpr bool IsTwoLevelTableId(UserDataId id) { return id >= UserDataId::TwoLevelResourceTable && IsTableId(id); }

// The type under which the client knows it. The id must not be None.
constexpr SCUserDataType UserDataTypeOf(UserDataId id) {
  const u32 number = ToUnderlying(id);
  if (id <= UserDataId::GwsBase) return SCUserDataType(number - 1);
  if (id <= UserDataId::RingTable) return SCUserDataType(number + 5);
  return SCUserDataType(IsTableId(id) ? number - 4 : number - 3);
}

static_assert(UserDataTypeOf(UserDataId::TableBound) == SCUserDataType::TableBound);

}  // namespace qor::sc
