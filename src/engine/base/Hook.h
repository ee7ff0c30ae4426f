#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature>
class Hook;

// A single-delegate hook: one installer (usually at start-up) supplies the
// function, callers invoke it. Installing again replaces the previous
// delegate. Invoking an empty hook returns a value-initialised R (nothing for
// void); InvokeOr names the fallback explicitly. The delegate may replace or
// clear the hook while it runs. Main thread only.
template <class R, class... Args>
class Hook<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    Hook() = default;
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    void Set(Function fn) { fn_ = fn ? std::make_shared<const Function>(std::move(fn)) : nullptr; }
    void Clear() { fn_ = nullptr; }
    bool IsSet() const { return static_cast<bool>(fn_); }
    explicit operator bool() const { return IsSet(); }

    R Invoke(Args... args) const
    {
        // Held for the call: the delegate may replace the hook meanwhile.
        const std::shared_ptr<const Function> fn = fn_;
        if (!fn) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return (*fn)(std::forward<Args>(args)...);
    }

    template <class Fallback>
    R InvokeOr(Fallback&& fallback, Args... args) const
    {
        const std::shared_ptr<const Function> fn = fn_;
        if (!fn)
            return std::forward<Fallback>(fallback);
        return (*fn)(std::forward<Args>(args)...);
    }

    R operator()(Args... args) const { return Invoke(std::forward<Args>(args)...); }

private:
    std::shared_ptr<const Function> fn_;
};

} // namespace engine
