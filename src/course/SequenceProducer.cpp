/*
 * Expands grammar rules into a stream of terminal symbols using a stack of open productions. Open
 * pushes the axiom's production, and each GetNextSymbol call works on the top of the stack until
 * it meets a symbol that names no rule.
 */
#include "course/SequenceProducer.h"

#include "course/GrammarDiagnostics.h"
#include "engine/base/SeededRandom.h"

namespace korvan {

SequenceProducer::SequenceProducer(std::shared_ptr<const GenerationRules> rules, std::string_view axiom,
                                   std::shared_ptr<engine::SeededRandom> rng, int32_t state)
    : rng_(rng ? std::move(rng) : std::make_shared<engine::SeededRandom>()), state_(state), rules_(std::move(rules))
{
    Open(axiom);
}

void SequenceProducer::Reset(std::string_view axiom, std::shared_ptr<engine::SeededRandom> rng)
{
    rng_ = rng ? std::move(rng) : std::make_shared<engine::SeededRandom>();
    // Open only pushes, so leftovers must go first; an axiom without a rule then leaves the
    // producer exhausted.
    contextStack_.clear();
    Open(axiom);
}

void SequenceProducer::Open(std::string_view axiom)
{
    if (!rules_)
        return;
    const ProductionRule* rule = rules_->FindRule(axiom);
    if (!rule)
        return;
    const auto value = static_cast<float>(rng_->NextDouble());
    contextStack_.emplace_back(rule->GetProduction(value, state_), rule->mode);
}

void SequenceProducer::Stop(std::string_view reason)
{
    GrammarDiagnostics::Report("grammar expansion stopped: " + std::string(reason));
    contextStack_.clear();
}

const std::string* SequenceProducer::GetNextSymbol(int32_t& mode)
{
    int expansions = 0;
    while (!contextStack_.empty()) {
        ProductionContext& top = contextStack_.back();
        bool isTail = false;
        const std::string* symbol = top.GetNextSymbol(*rng_, isTail);
        // Copied before the pop below, which destroys the context that top refers to.
        const int32_t parentMode = top.mode;
        if (isTail)
            contextStack_.pop_back();
        // A context may yield no symbol; the loop then goes on with whatever is on top.
        if (!symbol)
            continue;
        const ProductionRule* rule = rules_->FindRule(*symbol);
        if (!rule) {
            mode = parentMode;
            return symbol;
        }
        if (contextStack_.size() >= MAX_DEPTH) {
            Stop("rule \"" + *symbol + "\" nests deeper than " + std::to_string(MAX_DEPTH) + " productions");
            break;
        }
        // The count starts anew with each call, so a long stream is fine as long as terminals keep
        // coming.
        if (++expansions > MAX_EXPANSIONS) {
            Stop("no terminal after " + std::to_string(MAX_EXPANSIONS) + " rule expansions (last \"" + *symbol +
                 "\")");
            break;
        }
        const auto value = static_cast<float>(rng_->NextDouble());
        // Mode bits accumulate downwards: a parent mode of 1 and a rule mode of 4 give 5.
        contextStack_.emplace_back(rule->GetProduction(value, state_), parentMode | rule->mode);
    }
    mode = 0;
    return nullptr;
}

const std::string* SequenceProducer::GetNextSymbol()
{
    int32_t mode = 0;
    return GetNextSymbol(mode);
}

} // namespace korvan
