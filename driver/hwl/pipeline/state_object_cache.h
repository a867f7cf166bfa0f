// A device's shader instances: each shader, compiled for each pipeline configuration in which it has been drawn, and
// the fetch subroutines made for each vertex instance and input layout.
#pragma once

#include <array>

#include "common/bits.h"
#include "driver/services/containers/hash_table.h"
#include "driver/services/lock.h"
#include "driver/shader/stage_code.h"

namespace qor {

class ElementLayout;
class HwlDevice;
class HwlFetchSubroutine;
class HwlShader;
class HwlStreamOutState;
class ShaderInstance;
class ShaderObject;
class VertexInstance;

// What makes two instances of one shader differ. Keys of the kinds without stream output leave `streamOut` null.
struct InstanceKey {
  const ShaderObject* shader = nullptr;
  u64 derivation = 0;  // a low half other than 0 asks for a derived program
  u32 variant = 0;
  u32 flags = 0;
  const HwlStreamOutState* streamOut = nullptr;  // of a vertex or domain shader

  bool operator==(const InstanceKey&) const = default;
};

// Vertex keys: where the program runs.
enum class VertexVariant : u32 { Vertex = 0, Export = 1, Local = 2 };
// Bits of a vertex or domain key's flags.
inline constexpr u32 kKeyPrimitiveId = 1 << 0;
inline constexpr u32 kKeyStreamOutput = 1 << 1;
inline constexpr u32 kVertexKeyFlag = 1 << 2;
inline constexpr u32 kDomainKeyFlag = 1 << 5;
// The tessellation mode in the flags of hull and domain keys.
inline constexpr BitField kHullKeyMode{0, 3};
inline constexpr BitField kDomainKeyMode{2, 3};
// A pixel key whose variant has this bit asks for the companion program.
inline constexpr u32 kPixelKeyCompanion = 1 << 1;

struct FetchSubroutineKey {
  const ElementLayout* inputLayout = nullptr;
  const VertexInstance* vertexInstance = nullptr;
};

class HwlStateObjectCache {
 public:
  explicit HwlStateObjectCache(HwlDevice& device);
  ~HwlStateObjectCache();

  HResult Init();

  // The instance for `key`, made and compiled when missing. Unless `async`, its compile has finished.
  ShaderInstance* FindOrCreate(const InstanceKey& key, bool async);
  // What a shared device makes of its companion's instance of the same key.
  ShaderInstance* FindOrCreateLinked(const ShaderObject* parent, const InstanceKey& key);

  // The instances that a shader makes when it is created. False when none could be made.
  bool GetVertexInstance(HwlShader* shader, VertexVariant variant, bool flag, bool async);
  bool GetHullInstance(HwlShader* shader, u32 mode, bool async);
  bool GetDomainInstance(HwlShader* shader, u32 variant, u32 mode, bool flag, bool async);
  bool GetGeometryInstance(HwlShader* shader, bool flag, bool async);
  bool GetPixelInstance(HwlShader* shader, bool async);

  // The pipeline manager's, with the keys it keeps per stage; the instance has finished compiling. Null when it
  // cannot be made.
  ShaderInstance* Lookup(const InstanceKey& key);

  void RemoveShaderInstances(const ShaderObject& shader, StageCode kind);
  void RemoveStreamOutUsers(const HwlStreamOutState* streamOut);
  void RemoveFetchSubroutines(const VertexInstance& instance);
  void RemoveFetchSubroutines(const ElementLayout& layout);

  // Null when it cannot be built, and then `failure`, when given, says why; one that fails to build is not kept.
  HwlFetchSubroutine* FindOrCreateFetchSubroutine(const ElementLayout& layout, const VertexInstance& instance,
                                                  HResult* failure = nullptr);

 private:
  struct DeleteInstance {
    void operator()(ShaderInstance* instance) const;
  };
  struct DeleteFetchSubroutine {
    void operator()(HwlFetchSubroutine* subroutine) const;
  };
  using InstanceTable = HashTable<InstanceKey, ShaderInstance, DeleteInstance>;

  // Of kinds vertex to domain; a compute shader holds its only instance itself.
  InstanceTable* TableOf(StageCode kind);
  bool IsShared() const;

  HwlDevice& device_;
  CheckedLock lock_;
  // A vertex instance takes its fetch subroutines with it, so their table is the last to go.
  HashTable<FetchSubroutineKey, HwlFetchSubroutine, DeleteFetchSubroutine> fetchSubroutines_;
  std::array<InstanceTable, kStageCodeCount> instances_;  // the compute table stays empty
};

}  // namespace qor
