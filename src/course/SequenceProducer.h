#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "course/GenerationRules.h"
#include "course/ProductionContext.h"

namespace engine {
class SeededRandom;
}

namespace korvan {

// Expands a grammar from an axiom, depth first and left to right, handing out
// one terminal symbol per call with the OR of the mode bits of the rules on
// its path. Every random choice is drawn from the one generator the caller
// hands in (shared, not copied: the caller's own draws interleave), in a fixed
// order: one NextDouble for every rule entered (the axiom included, conditional
// rules too) and one Next(min, max + 1) for every production element reached.
// So the same grammar text, seed, axiom and logic state give the same stream
// on every device.
//
// A production leaves the stack as its last symbol is handed out, before that
// symbol is expanded, so a right-recursive (endless) grammar runs in bounded
// depth. A grammar that never reaches a terminal (left recursion, a cycle of
// rules) ends the stream instead of growing without end: the stack is bounded
// by MAX_DEPTH and one call by MAX_EXPANSIONS rule expansions; hitting either
// is reported and exhausts the producer.
class SequenceProducer {
public:
    static constexpr size_t MAX_DEPTH = 1024;
    static constexpr int MAX_EXPANSIONS = 65536;

    // A null rng is replaced by a new generator seeded from the clock. A null
    // grammar, or an axiom that names no rule, gives an exhausted producer that
    // makes no draw.
    SequenceProducer(std::shared_ptr<const GenerationRules> rules, std::string_view axiom,
                     std::shared_ptr<engine::SeededRandom> rng, int32_t state);

    // Replaces the generator, drops every open production and opens the
    // expansion of axiom again; the grammar and the state stay.
    void Reset(std::string_view axiom, std::shared_ptr<engine::SeededRandom> rng);

    // The next terminal symbol and the mode bits on its path; null with mode
    // 0 once nothing is left. The symbol lives in the grammar, which the
    // producer keeps alive.
    const std::string* GetNextSymbol(int32_t& mode);
    const std::string* GetNextSymbol();

    // Open productions (the stack depth between two calls).
    size_t Depth() const noexcept { return contextStack_.size(); }
    bool Exhausted() const noexcept { return contextStack_.empty(); }
    const std::shared_ptr<engine::SeededRandom>& Rng() const noexcept { return rng_; }
    int32_t State() const noexcept { return state_; }
    const std::shared_ptr<const GenerationRules>& Rules() const noexcept { return rules_; }

private:
    void Open(std::string_view axiom);
    void Stop(std::string_view reason);

    std::shared_ptr<engine::SeededRandom> rng_;
    int32_t state_;
    std::shared_ptr<const GenerationRules> rules_;
    std::vector<ProductionContext> contextStack_;
};

} // namespace korvan
