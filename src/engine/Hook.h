#pragma once

#include <functional>
#include <utility>

namespace engine {

template <class Signature>
class Hook;

// A single-delegate hook: one installer (usually at start-up) supplies the
// function, callers invoke it. Installing again replaces the previous
// delegate. Invoking an empty hook returns a value-initialised R (nothing for
// void); InvokeOr names the fallback explicitly. Main thread only.
template <class R, class... Args>
class Hook<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    Hook() = default;
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    void Set(Function fn) { fn_ = std::move(fn); }
    void Clear() { fn_ = nullptr; }
    bool IsSet() const { return static_cast<bool>(fn_); }
    explicit operator bool() const { return IsSet(); }

    R Invoke(Args... args) const
    {
        if (!fn_) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return fn_(std::forward<Args>(args)...);
    }

    template <class Fallback>
    R InvokeOr(Fallback&& fallback, Args... args) const
    {
        if (!fn_)
            return std::forward<Fallback>(fallback);
        return fn_(std::forward<Args>(args)...);
    }

    R operator()(Args... args) const { return Invoke(std::forward<Args>(args)...); }

private:
    Function fn_;
};

} // namespace engine
