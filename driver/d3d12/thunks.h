// The one thunk behind every entry of the device, command-list and command-queue tables. A table's list names each
// entry's operation, a function or a member function, and the thunk calls it with the runtime's arguments: a handle
// passed where the operation takes an object becomes the driver object behind it, a pointer passed where it takes a
// reference the record behind it, and every other argument is passed as it is.
#pragma once

#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "driver/d3d12/handles.h"
#include "driver/d3d12/resource/views.h"
#include "driver/services/lock.h"

namespace qor {

// What an operation takes, its object first when it is a member function.
template <typename Operation>
struct OperationParams;
template <typename R, typename... P>
struct OperationParams<R (*)(P...)> {
  using Types = std::tuple<P...>;
};
template <typename R, typename C, typename... P>
struct OperationParams<R (C::*)(P...)> {
  using Types = std::tuple<C&, P...>;
};
template <typename R, typename C, typename... P>
struct OperationParams<R (C::*)(P...) const> {
  using Types = std::tuple<const C&, P...>;
};

template <typename T>
inline constexpr bool kIsHandle = false;
template <typename Tag>
inline constexpr bool kIsHandle<ddi::Handle<Tag>> = true;

// The argument that the operation's parameter `Param` takes for the runtime's `arg`: the object behind a handle, the
// record behind a pointer where the operation takes a reference.
template <typename Param, typename Arg>
decltype(auto) PassArgument(Arg arg) {
  using Object = std::remove_cvref_t<std::remove_pointer_t<std::remove_reference_t<Param>>>;
  if constexpr (std::is_pointer_v<Arg> && std::is_lvalue_reference_v<Param>) {
    return *arg;
  } else if constexpr (!kIsHandle<Arg> || std::is_same_v<Object, Arg>) {
    return arg;
  } else if constexpr (std::is_same_v<Arg, ddi::HDevice>) {
    return DeviceOf(arg);
  } else if constexpr (std::is_pointer_v<Param>) {
    return ObjectOf<Object>(arg);
  } else {
    return *ObjectOf<Object>(arg);
  }
}

template <auto Operation, size_t I>
using OperationParam = std::tuple_element_t<I, typename OperationParams<decltype(Operation)>::Types>;

// No lock: the plain set.
struct Unlocked {
  template <typename... Args>
  explicit Unlocked(const Args&...) {}
};

// The lock of one heap type's descriptors, which the locked set holds around each call.
template <ddi::DescriptorHeapType Type>
struct HeapLock {
  template <typename... Args>
  explicit HeapLock(const Args&...) : guard(DescriptorLock(Type)) {}
  LockGuard guard;
};
using ViewLock = HeapLock<ddi::DescriptorHeapType::CbvSrvUav>;
using SamplerLock = HeapLock<ddi::DescriptorHeapType::Sampler>;
using RenderTargetLock = HeapLock<ddi::DescriptorHeapType::RenderTarget>;
using DepthStencilLock = HeapLock<ddi::DescriptorHeapType::DepthStencil>;

// The lock of the heap type that the call names. A type that names no heap has no descriptors to guard, and no lock
// of another type is taken for it.
struct NamedHeapLock {
  template <typename... Args>
  explicit NamedHeapLock(const Args&... args) {
    const ddi::DescriptorHeapType type = HeapTypeAmong(args...);
    if (ToUnderlying(type) < ddi::kDescriptorHeapTypeCount) guard.emplace(DescriptorLock(type));
  }
  template <typename First, typename... Rest>
  static ddi::DescriptorHeapType HeapTypeAmong(const First& first, const Rest&... rest) {
    if constexpr (std::is_same_v<First, ddi::DescriptorHeapType>) {
      return first;
    } else {
      return HeapTypeAmong(rest...);
    }
  }
  std::optional<LockGuard> guard;
};

// An operation that needs no device is not given the one that leads the entry's arguments.
template <auto Operation, typename Entry, typename Lock = Unlocked>
struct Thunk;
template <auto Operation, typename R, typename... Args, typename Lock>
struct Thunk<Operation, R (*)(Args...), Lock> {
  using Params = typename OperationParams<decltype(Operation)>::Types;
  static constexpr size_t kSkipped = sizeof...(Args) - std::tuple_size_v<Params>;
  static_assert(kSkipped == 0 ||
                    (kSkipped == 1 && std::is_same_v<std::tuple_element_t<0, std::tuple<Args...>>, ddi::HDevice>),
                "an operation takes what its entry is given, less perhaps the device");

  static R Call(Args... args) {
    [[maybe_unused]] const Lock lock(args...);
    return CallWith(std::make_index_sequence<std::tuple_size_v<Params>>(), std::forward_as_tuple(args...));
  }

  template <size_t... I>
  static R CallWith(std::index_sequence<I...>, std::tuple<Args&...> args) {
    return std::invoke(Operation, PassArgument<std::tuple_element_t<I, Params>>(std::get<I + kSkipped>(args))...);
  }
};

// The entry of `field`, calling `operation`; the second form holds `lock` around the call when `locked` is set.
#define QOR_THUNK(funcs, field, operation) (funcs).field = &Thunk<operation, decltype((funcs).field)>::Call
#define QOR_LOCKED_THUNK(funcs, field, operation, lock, locked)                     \
  (funcs).field = (locked) ? &Thunk<operation, decltype((funcs).field), lock>::Call \
                           : &Thunk<operation, decltype((funcs).field)>::Call

// A table's list names each entry's area, the kind of object whose file fills it; a file that includes the list
// defines QOR_IN_<area>(...) as __VA_ARGS__ for its own area, and these fill the entries there.
#define QOR_AREA_THUNK(funcs, area, field, operation) QOR_IN_##area(QOR_THUNK(funcs, field, operation);)
#define QOR_AREA_LOCKED_THUNK(funcs, area, field, operation, lock, locked) \
  QOR_IN_##area(QOR_LOCKED_THUNK(funcs, field, operation, lock, locked);)
// An entry whose locked form is an operation of its own.
#define QOR_AREA_CHOSEN_THUNK(funcs, area, field, operation, lockedOperation, locked)             \
  QOR_IN_##area((funcs).field = (locked) ? &Thunk<lockedOperation, decltype((funcs).field)>::Call \
                                         : &Thunk<operation, decltype((funcs).field)>::Call;)

// Shared entries.
template <typename Handle>
void DoNothing(Handle) {}
template <typename Handle>
u32 AnswerZero(Handle) {
  return 0;
}

}  // namespace qor
