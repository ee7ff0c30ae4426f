#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "course/ConditionFlags.h"
#include "course/ProductionRule.h"

namespace korvan {

// A parsed grammar: the course rules (symbols name section templates), the
// prop rules (symbols name prop templates, with placement prefixes) or the
// vertex-filter rules (symbols name colour filters).
//
// The text is read line by line ("\n", "\r\n" or "\r"). Outside a rule, empty
// lines and lines starting with '#' are skipped; any other line is a rule
// header: the rule's symbol, optionally followed by a mode-flag list
// "[a b]". The lines after it, up to the next empty line, are its
// productions: symbols separated by single blanks (two blanks make an empty
// symbol), each optionally followed by ":n" or ":min-max" repeats; a line may
// start with a weight "%2.5" or with a condition "(a !b)" on logic states.
//
// Every grammar text is known by its rules hash (the lower-case hex MD5 of its
// UTF-8 text); older copies of the course and prop rules are shipped in the
// resource root's "Rules" folder so that a replay can rebuild its course with
// the grammar it was recorded with.
class GenerationRules {
public:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using RuleMap = std::unordered_map<std::string, ProductionRule, StringHash, std::equal_to<>>;
    using LabelMap = std::unordered_map<std::string, int32_t, StringHash, std::equal_to<>>;

    // The rules hash of the text that was parsed (empty for a grammar parsed
    // directly with Parse).
    std::string hash;

    // Loads and parses the grammar text at resource path. hash is the rules
    // hash the caller expects (empty: the current file). When it differs from
    // the current file's hash and the old-rules cache holds a text for it, that
    // text is parsed and the grammar's hash is hash; otherwise the current file
    // is parsed and carries its own hash.
    // A missing resource or a text that fails to parse is reported through
    // GrammarDiagnostics and gives null (the reason also goes to *error when
    // given); an older text that cannot be used never replaces the current one.
    static std::shared_ptr<GenerationRules> FromResource(std::string_view path, std::string_view hash = {},
                                                         std::string* error = nullptr);

    // The text of the packaged text asset at path and its rules hash; false
    // when it is missing.
    static bool GetContentsAndHashOfFile(std::string_view path, std::string& contents, std::string& hash);
    // Fills the old-rules cache if needed, then looks hash up.
    static bool GetContentsOfCachedRules(std::string& contents, std::string_view hash);
    // Fills the old-rules cache once per process from every text asset in the
    // resource root's "Rules" folder, keeping the first text seen for each
    // hash. A text that does not parse is reported and left out, so its hash
    // is never offered as loadable.
    static void LoadRulesCache();
    // Forgets the old-rules cache so that the next use reads the folder again
    // (for tools and tests that switch the content folder).
    static void ResetRulesCache();
    // Lower-case hexadecimal MD5 of the text's bytes (UTF-8, no byte-order mark).
    static std::string GetHashFromText(std::string_view text);

    // Parses a grammar text, replacing this grammar's rules, logic states and
    // mode flags (hash is left as it is). Throws GrammarParseError, leaving the
    // grammar unchanged, when the text is malformed.
    void Parse(std::string_view input);

    // The bit of a label, created on first use: the n-th new label of its kind
    // (counting from 0) gets 1 << (n mod 32).
    int32_t CreateLogicState(std::string_view label);
    int32_t CreateModeFlag(std::string_view label);

    // OR of the bits of the labels the grammar knows; unknown labels are
    // ignored (and never created).
    int32_t GetLogicState(std::span<const std::string> labels) const;
    // Requirement bits for plain labels, exclusion bits for labels starting
    // with '!'; unknown and empty labels add nothing.
    ConditionFlags GetModeFlags(std::span<const std::string> labels) const;

    // Reads a condition from the start of tokens ("(a", "!b)"); returns the
    // number of tokens it used. Throws GrammarParseError (line 0) for a lone
    // "(" first token or when no token ends with ')'.
    size_t ParseLogic(std::span<const std::string_view> tokens, ConditionFlags& condition);
    // Reads a header's mode-flag list starting at tokens[startIndex]; returns
    // its bits. Throws GrammarParseError (line 0) when no token ends with ']'.
    int32_t ParseModeSetFlags(std::span<const std::string_view> tokens, size_t startIndex);

    // Exact, case-sensitive rule lookup; false (and rule untouched) for a
    // symbol that names no rule.
    bool TryGetRule(std::string_view symbol, const ProductionRule*& rule) const;
    const ProductionRule* FindRule(std::string_view symbol) const;

    const RuleMap& Rules() const noexcept { return rules_; }
    // Rule symbols in text order.
    const std::vector<std::string>& RuleOrder() const noexcept { return ruleOrder_; }
    // Logic-state labels and their bits; absent when the text has no condition.
    const std::optional<LabelMap>& States() const noexcept { return states_; }
    // Mode labels and their bits; absent when no header has a flag list.
    const std::optional<LabelMap>& Modes() const noexcept { return modes_; }

    // Analysis (tools, preloads). None of them recurses, and every walk keeps
    // a visited set, so cyclic or left-recursive grammars are safe.
    // Every symbol used in a production that is not itself a rule.
    std::set<std::string> GetTerminalSymbolsSet() const;
    std::vector<std::string> GetTerminalSymbols() const;
    // Every rule symbol that no production uses.
    std::set<std::string> GetAxiomSymbolsSet() const;
    std::vector<std::string> GetAxiomSymbols() const;
    std::set<std::string> GetRuleSymbolsSet() const;
    // Terminals reachable from the axioms: a conditional rule follows only the
    // production it gives for state, a weighted rule every production. An
    // axiom that names no rule counts as a terminal.
    std::set<std::string> GetReachableTerminalSet(std::span<const std::string> axioms, int32_t state) const;
    std::vector<std::string> GetReachableTerminals(std::span<const std::string> axioms, int32_t state) const;
    // True when no rule reachable from symbol (through every production) has
    // more than one weight; repeat ranges are not considered. A rule that
    // reaches itself adds no choice by doing so.
    bool RuleIsDeterministic(std::string_view symbol) const;

private:
    static int32_t CreateLabel(std::optional<LabelMap>& table, int32_t& count, std::string_view label);

    RuleMap rules_;
    std::vector<std::string> ruleOrder_;
    std::optional<LabelMap> states_;
    std::optional<LabelMap> modes_;
    int32_t stateCount_ = 0;
    int32_t modeCount_ = 0;
};

} // namespace korvan
