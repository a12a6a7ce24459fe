// Calls through a hook of a lower floor's table: an empty hook does nothing and gives back
// a value-initialised result.
#pragma once

#include <type_traits>
#include <utility>

namespace gryvane {
template <typename R, typename... P, typename... A>
R call_hook(R (*hook)(P...), A &&...args) {
    if (hook) return hook(std::forward<A>(args)...);
    if constexpr (!std::is_void_v<R>) return R{};
}
}  // namespace gryvane
