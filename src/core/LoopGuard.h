#pragma once

namespace korvan {

// An iteration budget for loops that must end: a guard built with n lets
// n - 1 checks pass, then fails.
//
//   LoopGuard guard(1000);
//   while (!done && guard.Check()) { ... }
//   if (guard.failed()) { ... }
struct LoopGuard {
    int count = 0;

    LoopGuard() = default;
    explicit LoopGuard(int n) : count(n) {}

    void Reset(int n)
    {
        count = n;
        failed_ = false;
    }
    // Uses one iteration; false (and failed from now on) once the budget is spent.
    bool Check()
    {
        --count;
        if (count <= 0)
            failed_ = true;
        return count > 0;
    }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

} // namespace korvan
