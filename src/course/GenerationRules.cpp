/*
 * Parses a text grammar into rules keyed by symbol and answers questions about them, such as which
 * symbols are terminal or reachable. FromResource loads a grammar and, when the caller asks for
 * another hash, looks for an older text in a process-wide cache that is filled on first use. Parse
 * splits the text into lines and tokens, and turns logic and mode labels into bits of 32-bit
 * masks. Those bits are handed out in order of first appearance, so masks have meaning only with
 * the rules object that made them. A symbol counts as terminal simply because no rule defines it.
 */
#include "course/GenerationRules.h"

#include "engine/base/Md5.h"

#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_set>


#include "core/ZindleString.h"
#include "core/Global.h"
#include "course/GrammarDiagnostics.h"
#include "course/GrammarParseError.h"
#include "engine/io/Resources.h"

namespace korvan {
namespace {

// Kept out of both parsing and hashing, as it would otherwise become part of the first symbol.
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Bytes taken by a white-space character (in the broad Unicode sense that
// trimming uses) at the start of s, 0 when s does not start with one.
size_t LeadingWhite(std::string_view s) noexcept
{
    if (s.empty())
        return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r'))
        return 1;
    // U+0085 and U+00A0 are the two white-space characters encoded with lead byte C2.
    if (s.size() >= 2 && b0 == 0xC2) {
        const auto b1 = static_cast<unsigned char>(s[1]);
        return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
    }
    if (s.size() >= 3) {
        const auto b1 = static_cast<unsigned char>(s[1]);
        const auto b2 = static_cast<unsigned char>(s[2]);
        if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80)
            return 3; // U+1680
        if (b0 == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
            return 3; // U+2000..U+200A, U+2028, U+2029, U+202F
        if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F)
            return 3; // U+205F
        if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80)
            return 3; // U+3000
    }
    return 0;
}

// Tries the last one, two and three bytes and accepts a tail only if it is exactly one white-space
// character. For "a" followed by C2 A0, the one-byte tail A0 fails and the two-byte tail matches,
// giving 2.
size_t TrailingWhite(std::string_view s) noexcept
{
    for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
        std::string_view tail = s.substr(s.size() - len);
        // A continuation byte cannot start a character.
        if (len > 1 && (static_cast<unsigned char>(tail[0]) & 0xC0) == 0x80)
            continue;
        if (LeadingWhite(tail) == len)
            return len;
    }
    return 0;
}

// Returns a view into the same text, so the result lives only as long as the caller's buffer. Text
// made of white space alone becomes empty.
std::string_view Trim(std::string_view s) noexcept
{
    while (size_t n = LeadingWhite(s))
        s.remove_prefix(n);
    while (size_t n = TrailingWhite(s))
        s.remove_suffix(n);
    return s;
}

// Splits at every single blank: two blanks in a row give an empty token.
std::vector<std::string_view> SplitBlanks(std::string_view s)
{
    // There is at least one token even for empty input, which is why callers may read tokens[0]
    // unchecked. "a  b" gives "a", "" and "b".
    std::vector<std::string_view> tokens;
    size_t start = 0;
    while (true) {
        size_t blank = s.find(' ', start);
        if (blank == std::string_view::npos) {
            tokens.push_back(s.substr(start));
            return tokens;
        }
        tokens.push_back(s.substr(start, blank - start));
        start = blank + 1;
    }
}

// Line by line, a line ending at "\n", "\r\n" or "\r"; a text that ends with
// a line ending has no further empty line after it.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    // The line is a view into the text, without its ending. On false, the line and the number stay
    // as they were.
    bool Next(std::string_view& line)
    {
        if (pos_ >= text_.size())
            return false;
        size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            // Takes "\r\n" as one ending: in "a\r\nb" the "\r" is at 1, pos_ goes to 2 and then to
            // 3, so no empty line appears between the two. An empty line would end a rule block.
            if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
        }
        ++number_;
        return true;
    }

    // Counts from 1 and names the line last returned; 0 before the first.
    size_t Number() const noexcept { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

std::string Quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

// Turns any parse failure into a GrammarParseError, the one type that the callers here catch, and
// adds the line number.
float ParseWeight(std::string_view text, size_t line)
{
    try {
        return ZindleString::ParseFloat(text);
    } catch (const std::exception&) {
        throw GrammarParseError(line, "weight " + Quoted(text) + " is not a number");
    }
}

int32_t ParseCount(std::string_view text, std::string_view token, size_t line)
{
    try {
        return ZindleString::ParseInt(text);
    } catch (const std::exception&) {
        throw GrammarParseError(line, "repeat count " + Quoted(text) + " in " + Quoted(token) + " is not a number");
    }
}

// Reads "name", "name:n" or "name:min-max": "tree:2-5" gives min 2 and max 5, "tree:3" gives 3 for
// both. Without a count the range keeps its default values.
SymbolRange ParseSymbol(std::string_view token, size_t line)
{
    SymbolRange range;
    const size_t colon = token.find(':');
    // A token that starts with a colon is a symbol as a whole, so a symbol name is never cut down
    // to nothing.
    if (colon == std::string_view::npos || colon == 0) {
        range.symbol = std::string(token);
        return range;
    }
    range.symbol = std::string(token.substr(0, colon));
    // The search starts at the colon, so a dash inside the name, as in "rock-a:2", is not taken
    // for a range.
    const size_t dash = token.find('-', colon);
    if (dash != std::string_view::npos) {
        range.min = ParseCount(token.substr(colon + 1, dash - colon - 1), token, line);
        range.max = ParseCount(token.substr(dash + 1), token, line);
    } else {
        range.min = range.max = ParseCount(token.substr(colon + 1), token, line);
    }
    if (range.min > range.max)
        throw GrammarParseError(line, "repeat range in " + Quoted(token) + " has its minimum above its maximum");
    // With the largest int32 refused, max + 1 still fits the type.
    if (range.max == std::numeric_limits<int32_t>::max())
        throw GrammarParseError(line, "repeat count in " + Quoted(token) + " is too large");
    return range;
}

std::string_view WithoutBom(std::string_view text) noexcept
{
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM)
        text.remove_prefix(UTF8_BOM.size());
    return text;
}

// The old-rules cache: hash -> text, shared by every grammar of the process.
struct RulesCache {
    // Guards both loaded and texts. It is not recursive, so code holding it must not call a
    // function that locks it again.
    std::mutex mutex;
    bool loaded = false;
    std::unordered_map<std::string, std::string, GenerationRules::StringHash, std::equal_to<>> texts;
};

RulesCache& Cache()
{
    // Built on first use, which C++ makes thread-safe, so it does not depend on the order of
    // static initialisation.
    static RulesCache cache;
    return cache;
}

// Reports the message in every case; the caller's string is optional and may be null.
void Fail(std::string* error, const std::string& message)
{
    GrammarDiagnostics::Report(message);
    if (error)
        *error = message;
}

} // namespace

std::string GenerationRules::GetHashFromText(std::string_view text)
{
    return engine::Md5::Hex(text);
}

// Both outputs are left untouched when the resource cannot be loaded.
bool GenerationRules::GetContentsAndHashOfFile(std::string_view path, std::string& contents, std::string& hash)
{
    auto text = engine::Resources::LoadText(path);
    if (!text)
        return false;
    contents = std::string(WithoutBom(*text));
    // Hashed after the byte order mark is gone, so a file saved with or without it has the same
    // hash. Line endings are not evened out, so they do change the hash.
    hash = GetHashFromText(contents);
    return true;
}

// Fills the cache once from the Rules folder, holding the lock throughout so that other threads
// wait for a complete cache.
void GenerationRules::LoadRulesCache()
{
    RulesCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    if (cache.loaded)
        return;
    // Set before the files are read, so a missing or broken file is not tried again until
    // ResetRulesCache.
    cache.loaded = true;
    const std::string folder = Global::ResourcePrefix() + "Rules";
    for (const auto& path : engine::Resources::ListFolder(folder)) {
        std::string contents;
        std::string textHash;
        if (!GetContentsAndHashOfFile(path, contents, textHash))
            continue;
        // Two files with the same text have the same hash; the first one listed is kept and the
        // second is not parsed.
        if (cache.texts.count(textHash) > 0)
            continue;
        try {
            // A trial parse whose result is thrown away: texts that fail are reported here and
            // never offered to FromResource.
            GenerationRules probe;
            probe.Parse(contents);
        } catch (const GrammarParseError& e) {
            GrammarDiagnostics::Report("older rules " + Quoted(path) + " (" + textHash +
                                       ") cannot be used: " + e.what());
            continue;
        }
        cache.texts.emplace(std::move(textHash), std::move(contents));
    }
}

void GenerationRules::ResetRulesCache()
{
    RulesCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    cache.loaded = false;
    cache.texts.clear();
}

bool GenerationRules::GetContentsOfCachedRules(std::string& contents, std::string_view hash)
{
    // Has to come before the lock below, because it takes the same mutex itself.
    LoadRulesCache();
    RulesCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.texts.find(hash);
    if (it == cache.texts.end())
        return false;
    // Copied while the lock is held, so the caller's text survives a later reset of the cache.
    contents = it->second;
    return true;
}

// An empty hash asks for the current rules. With another hash the older text is tried first, and
// if it is not cached the current rules are returned without a report. The caller can tell which
// it got from the hash of the result. Null comes back only when the current file is missing or
// does not parse, and only then is error filled.
std::shared_ptr<GenerationRules> GenerationRules::FromResource(std::string_view path, std::string_view hash,
                                                               std::string* error)
{
    std::string current;
    std::string currentHash;
    // The current file is needed even when an older version is wanted: if it is missing, the cache
    // is not consulted.
    if (!GetContentsAndHashOfFile(path, current, currentHash)) {
        Fail(error, "grammar " + Quoted(path) + " is missing");
        return nullptr;
    }

    if (!hash.empty() && !ZindleString::Compare(hash, currentHash)) {
        std::string older;
        if (GetContentsOfCachedRules(older, hash)) {
            auto rules = std::make_shared<GenerationRules>();
            try {
                rules->Parse(older);
                rules->hash = std::string(hash);
                return rules;
            } catch (const GrammarParseError& e) {
                // The cache only keeps texts that parse; should one fail all
                // the same, the current rules are the better course.
                GrammarDiagnostics::Report("older rules " + std::string(hash) + " for " + Quoted(path) +
                                           " cannot be used: " + e.what());
            }
        }
    }

    // A fresh object, so nothing from a failed older attempt carries over.
    auto rules = std::make_shared<GenerationRules>();
    try {
        rules->Parse(current);
    } catch (const GrammarParseError& e) {
        Fail(error, "grammar " + Quoted(path) + " (" + currentHash + ") cannot be parsed: " + e.what());
        return nullptr;
    }
    rules->hash = std::move(currentHash);
    return rules;
}

// Returns the bit already given to a label, or the next one for a new label: the first gets 1, the
// second 2, the sixth 32. The position is taken modulo 32, which keeps the shift defined; a 33rd
// label shares the bit of the first.
int32_t GenerationRules::CreateLabel(std::optional<LabelMap>& table, int32_t& count, std::string_view label)
{
    if (!table)
        table.emplace();
    if (auto it = table->find(label); it != table->end())
        return it->second;
    const auto bit = static_cast<int32_t>(uint32_t{1} << (static_cast<uint32_t>(count) % 32u));
    ++count;
    table->emplace(std::string(label), bit);
    return bit;
}

int32_t GenerationRules::CreateLogicState(std::string_view label)
{
    return CreateLabel(states_, stateCount_, label);
}

int32_t GenerationRules::CreateModeFlag(std::string_view label)
{
    return CreateLabel(modes_, modeCount_, label);
}

// Only looks labels up and never creates them, so a label the grammar does not mention adds no
// bit. With "a" as 1 and "b" as 2, the labels a, b and x give 3.
int32_t GenerationRules::GetLogicState(std::span<const std::string> labels) const
{
    if (!states_)
        return 0;
    int32_t state = 0;
    for (const auto& label : labels)
        if (auto it = states_->find(label); it != states_->end())
            state |= it->second;
    return state;
}

// A leading "!" puts the label's bit among the exclusions, otherwise it goes among the
// requirements. Labels no rule header uses are skipped, so requiring an unknown mode adds no
// requirement.
ConditionFlags GenerationRules::GetModeFlags(std::span<const std::string> labels) const
{
    ConditionFlags flags;
    if (!modes_)
        return flags;
    for (std::string_view label : labels) {
        const bool exclusion = !label.empty() && label.front() == '!';
        if (exclusion)
            label.remove_prefix(1);
        if (label.empty())
            continue;
        auto it = modes_->find(label);
        if (it == modes_->end())
            continue;
        (exclusion ? flags.exclusions : flags.requirements) |= it->second;
    }
    return flags;
}

// Reads a condition such as "(a !b)" and returns how many tokens it took, here 2, which is where
// the production's symbols start. If a and b are new they get bits 1 and 2, so requirements is 1
// and exclusions is 2.
size_t GenerationRules::ParseLogic(std::span<const std::string_view> tokens, ConditionFlags& condition)
{
    if (tokens.empty())
        throw GrammarParseError(0, "condition expected");
    if (tokens[0] == "(")
        throw GrammarParseError(0, "condition starts with a lone \"(\"");
    size_t last = 0;
    // The condition ends at the first token whose last character is ")", so a group cannot hold
    // another group.
    while (last < tokens.size() && (tokens[last].empty() || tokens[last].back() != ')'))
        ++last;
    if (last == tokens.size())
        throw GrammarParseError(0, "condition has no closing \")\"");

    ConditionFlags parsed;
    for (size_t i = 0; i <= last; ++i) {
        std::string_view label = tokens[i];
        // Both brackets are stripped separately because a one-token condition such as "(a)" is
        // first and last at once.
        if (i == 0 && !label.empty() && label.front() == '(')
            label.remove_prefix(1);
        if (i == last && !label.empty() && label.back() == ')')
            label.remove_suffix(1);
        const bool exclusion = !label.empty() && label.front() == '!';
        if (exclusion)
            label.remove_prefix(1);
        // Double blanks, "()" and a lone "!" leave an empty label, which must not use up a bit.
        if (label.empty())
            continue;
        (exclusion ? parsed.exclusions : parsed.requirements) |= CreateLogicState(label);
    }
    // Assigned only at the end, so the caller's condition is unchanged if parsing throws.
    condition = parsed;
    return last + 1;
}

// Reads a list such as "[x y]" from startIndex on and returns the labels' bits joined by or. "[]"
// gives 0.
int32_t GenerationRules::ParseModeSetFlags(std::span<const std::string_view> tokens, size_t startIndex)
{
    const auto missingClose = [] { return GrammarParseError(0, "mode list has no closing \"]\""); };
    size_t i = startIndex;
    if (i >= tokens.size())
        throw missingClose();
    std::string_view token = tokens[i];
    // The bracket may touch the first label, as in "[x", or stand alone.
    if (token.size() > 1) {
        token.remove_prefix(1);
    } else {
        // A lone "[": the labels start with the next token.
        if (++i >= tokens.size())
            throw missingClose();
        token = tokens[i];
    }
    int32_t bits = 0;
    while (true) {
        if (!token.empty() && token.back() == ']') {
            token.remove_suffix(1);
            // A "]" standing alone as the last token adds no label.
            if (!token.empty())
                bits |= CreateModeFlag(token);
            return bits;
        }
        bits |= CreateModeFlag(token);
        if (++i >= tokens.size())
            throw missingClose();
        token = tokens[i];
    }
}

// A rule is a header line with a symbol and an optional mode list, then one production per line,
// up to an empty line or the end of the text. Everything is gathered in a local object and moved
// over at the end, so a throw leaves the present rules intact. The hash is not touched; the caller
// sets it.
void GenerationRules::Parse(std::string_view input)
{
    GenerationRules parsed;
    std::vector<ProductionRule> order;
    // Runs parallel to order, one entry per header, so a duplicate found after reading can still
    // be reported at its line.
    std::vector<size_t> headerLines;

    struct Block {
        ProductionRule rule;
        std::vector<float> weights;
        std::vector<ConditionFlags> conditions;
        bool conditional = false;
        bool unconditionalSeen = false;
    };
    std::optional<Block> block;

    // Closes the open block. A conditional rule gets its conditions and drops the weights, leaving
    // probabilities unset; other rules get the weights and their sum. Lines weighted 3 and 1 give
    // a total of 4.
    const auto finish = [&] {
        Block& b = *block;
        if (b.conditional)
            b.rule.conditions = std::move(b.conditions);
        else {
            float total = 0.0f;
            for (float w : b.weights)
                total += w;
            b.rule.probabilityTotal = total;
            b.rule.probabilities = std::move(b.weights);
        }
        order.push_back(std::move(b.rule));
        block.reset();
    };

    LineReader reader(input);
    std::string_view line;
    while (reader.Next(line)) {
        const size_t number = reader.Number();
        try {
            if (!block) {
                // Between blocks, empty lines and comments are skipped. The "#" must be the very
                // first character.
                if (line.empty() || line.front() == '#')
                    continue;
                const auto tokens = SplitBlanks(Trim(line));
                block.emplace();
                headerLines.push_back(number);
                block->rule.symbol = std::string(tokens[0]);
                if (tokens.size() >= 2)
                    block->rule.mode = parsed.ParseModeSetFlags(tokens, 1);
                continue;
            }

            // Only a truly empty line ends the rule. One holding blanks or tabs is an error
            // further down, so a stray space cannot quietly join two rules.
            if (line.empty()) {
                finish();
                continue;
            }
            // A comment inside a block, at the margin or after one tab, does not end the rule.
            if (line.front() == '#' || (line.front() == '\t' && line.size() > 1 && line[1] == '#'))
                continue;

            const auto tokens = SplitBlanks(Trim(line));
            if (tokens[0].empty())
                throw GrammarParseError(0, "production line holds only white space");

            Block& b = *block;
            size_t first = 0;
            // A line without "%" weighs 1, so unweighted productions are equally likely to count
            // in the total.
            float weight = 1.0f;
            bool conditional = false;
            ConditionFlags condition;
            if (tokens[0].front() == '%') {
                // The weight is attached to the sign: in "%3 tree" the text after "%" is "3" and
                // the symbols start at token 1.
                weight = ParseWeight(tokens[0].substr(1), number);
                first = 1;
            } else if (tokens[0].front() == '(') {
                first = parsed.ParseLogic(tokens, condition);
                conditional = true;
            }

            if (conditional) {
                // Conditions are matched to productions by index, so conditional productions must
                // come first. Unconditional ones may follow them, which leaves conditions shorter
                // than productions.
                if (b.unconditionalSeen)
                    throw GrammarParseError(0, "conditional production of rule " + Quoted(b.rule.symbol) +
                                                   " follows an unconditional one");
                // All earlier productions had conditions too, so this position is the end of the
                // vector and the indices stay in step.
                b.conditions.insert(b.conditions.begin() +
                                        static_cast<std::ptrdiff_t>(b.rule.productions.size()),
                                    condition);
                b.conditional = true;
            } else {
                b.unconditionalSeen = true;
            }

            ProductionRule::Production production;
            // A line with only a weight or a condition gives an empty production, which is kept.
            production.reserve(tokens.size() - first);
            for (size_t i = first; i < tokens.size(); ++i)
                production.push_back(ParseSymbol(tokens[i], number));
            b.rule.productions.push_back(std::move(production));
            b.weights.push_back(weight);
        } catch (const GrammarParseError& e) {
            // Errors that already know their line pass through; those thrown with 0 get the
            // current one.
            if (e.Line() != 0)
                throw;
            throw GrammarParseError(number, e.what());
        }
    }
    // The last rule needs no empty line after it.
    if (block)
        finish();

    for (size_t i = 0; i < order.size(); ++i) {
        // Copied first, because the rule is moved from on the next line while its name is still
        // needed for the error and for ruleOrder_.
        std::string symbol = order[i].symbol;
        if (!parsed.rules_.emplace(symbol, std::move(order[i])).second)
            throw GrammarParseError(headerLines[i], "rule " + Quoted(symbol) + " is defined twice");
        parsed.ruleOrder_.push_back(std::move(symbol));
    }

    // The label tables are replaced along with the rules, so masks obtained before this call no
    // longer apply.
    rules_ = std::move(parsed.rules_);
    ruleOrder_ = std::move(parsed.ruleOrder_);
    states_ = std::move(parsed.states_);
    modes_ = std::move(parsed.modes_);
    stateCount_ = parsed.stateCount_;
    modeCount_ = parsed.modeCount_;
}

// On false the caller's pointer keeps its earlier value.
bool GenerationRules::TryGetRule(std::string_view symbol, const ProductionRule*& rule) const
{
    const ProductionRule* found = FindRule(symbol);
    if (!found)
        return false;
    rule = found;
    return true;
}

// The pointer leads into rules_, so it must not be kept across a later Parse.
const ProductionRule* GenerationRules::FindRule(std::string_view symbol) const
{
    auto it = rules_.find(symbol);
    return it == rules_.end() ? nullptr : &it->second;
}

std::set<std::string> GenerationRules::GetTerminalSymbolsSet() const
{
    std::set<std::string> terminals;
    // The lookup needs no end check: Parse adds a name to ruleOrder_ only after its rule is in
    // rules_.
    for (const auto& name : ruleOrder_)
        for (const auto& production : rules_.find(name)->second.productions)
            for (const auto& element : production)
                if (!FindRule(element.symbol))
                    terminals.insert(element.symbol);
    return terminals;
}

std::vector<std::string> GenerationRules::GetTerminalSymbols() const
{
    auto set = GetTerminalSymbolsSet();
    return {set.begin(), set.end()};
}

// Axioms are rules that no production mentions. A rule that mentions itself therefore does not
// count as one, even if no other rule uses it.
std::set<std::string> GenerationRules::GetAxiomSymbolsSet() const
{
    std::set<std::string> used;
    for (const auto& [name, rule] : rules_)
        for (const auto& production : rule.productions)
            for (const auto& element : production)
                used.insert(element.symbol);
    std::set<std::string> axioms;
    for (const auto& name : ruleOrder_)
        if (used.count(name) == 0)
            axioms.insert(name);
    return axioms;
}

std::vector<std::string> GenerationRules::GetAxiomSymbols() const
{
    auto set = GetAxiomSymbolsSet();
    return {set.begin(), set.end()};
}

std::set<std::string> GenerationRules::GetRuleSymbolsSet() const
{
    return {ruleOrder_.begin(), ruleOrder_.end()};
}

// Walks the grammar depth first from each axiom, with an explicit stack instead of recursion. An
// axiom without a rule is itself a terminal and goes straight into the result.
std::set<std::string> GenerationRules::GetReachableTerminalSet(std::span<const std::string> axioms,
                                                              int32_t state) const
{
    std::set<std::string> result;
    // Shared by all axioms, so a rule reached from two of them is expanded once. The views point
    // into rules_ and stay valid because this method changes nothing there.
    std::unordered_set<std::string_view> visited;
    std::vector<std::string_view> pending;
    for (const auto& axiom : axioms) {
        pending.push_back(axiom);
        while (!pending.empty()) {
            std::string_view symbol = pending.back();
            pending.pop_back();
            if (visited.count(symbol) > 0)
                continue;
            const ProductionRule* rule = FindRule(symbol);
            if (!rule) {
                result.emplace(symbol);
                continue;
            }
            // Marked before its productions are pushed, so rules that refer to each other in a
            // circle still come to an end.
            visited.insert(rule->symbol);
            const auto push = [&](const ProductionRule::Production& production) {
                // Reversed, so that symbols are taken left to right.
                for (auto it = production.rbegin(); it != production.rend(); ++it)
                    pending.push_back(it->symbol);
            };
            // A conditional rule adds only the production picked for this state; a weighted one
            // adds all of its productions, since any could be drawn.
            if (rule->IsConditional()) {
                push(rule->GetProduction(0.0f, state));
            } else {
                for (auto it = rule->productions.rbegin(); it != rule->productions.rend(); ++it)
                    push(*it);
            }
        }
    }
    return result;
}

std::vector<std::string> GenerationRules::GetReachableTerminals(std::span<const std::string> axioms,
                                                               int32_t state) const
{
    auto set = GetReachableTerminalSet(axioms, state);
    return {set.begin(), set.end()};
}

// False as soon as a rule reachable from the symbol has two or more weighted productions, whatever
// the weights. Conditional rules have no probabilities and so pass, but all their productions are
// followed. A symbol without a rule gives true.
bool GenerationRules::RuleIsDeterministic(std::string_view symbol) const
{
    std::unordered_set<std::string_view> visited;
    std::vector<std::string_view> pending{symbol};
    while (!pending.empty()) {
        std::string_view current = pending.back();
        pending.pop_back();
        const ProductionRule* rule = FindRule(current);
        // The insert both tests and marks the rule, which stops the walk on circular rules.
        if (!rule || !visited.insert(rule->symbol).second)
            continue;
        if (rule->probabilities && rule->probabilities->size() > 1)
            return false;
        for (const auto& production : rule->productions)
            for (const auto& element : production)
                pending.push_back(element.symbol);
    }
    return true;
}

} // namespace korvan
