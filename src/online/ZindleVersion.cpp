/*
 * Parses version texts into three numbers and a label, and decides whether a version meets a
 * condition such as ">=1.2.0" or "1.2.x - 1.4.x". Satisfy is the entry that ties it together:
 * FindCommand picks the operator, then either one comparison runs on the text from the first
 * digit, or GetRangeFromString makes bounds for InRange. The comparisons parse both texts anew
 * through SemVer and share no state. Text that cannot be read as a version throws
 * std::invalid_argument, which nothing here catches.
 */
#include "online/ZindleVersion.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

#include "core/ZindleString.h"

namespace korvan {

namespace {

// Keeps empty pieces, so the result has at least one element even for empty text; callers may read
// the first piece unchecked.
std::vector<std::string> Split(std::string_view text, char sep)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int32_t ParsePiece(std::string_view piece)
{
    auto value = ZindleString::TryParseInt(piece);
    if (!value)
        throw std::invalid_argument("not a version number: '" + std::string(piece) + "'");
    return *value;
}

// Numbers decide from major down to patch, so 1.10.0 is above 1.9.0. The label is left out:
// "1.2.3-beta" equals "1.2.3".
int Compare(const ZindleVersion::SemVer& a, const ZindleVersion::SemVer& b)
{
    if (a.major != b.major)
        return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor)
        return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch)
        return a.patch < b.patch ? -1 : 1;
    return 0;
}

bool HasDigit(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One bound of a wildcard piece: "x" parts become the filler.
std::string WildcardBound(const std::vector<std::string>& parts, const std::string& filler)
{
    // A part the piece lacks also takes the filler, so "1.x" gives 1.0.0 as its low bound and
    // major 1 with two maximum parts as its high one.
    std::string second = parts.size() > 1 ? parts[1] : filler;
    if (second.find('x') != std::string::npos)
        second = filler;
    std::string third = parts.size() > 2 ? parts[2] : filler;
    if (third.find('x') != std::string::npos)
        third = filler;
    return parts[0] + "." + second + "." + third;
}

} // namespace

// Spaces and apostrophes are dropped and letters lowered before parsing. Major and minor are
// required, while a missing patch counts as 0. An "x" as minor or patch also reads as 0, so "1.x"
// becomes 1.0.0.
ZindleVersion::SemVer::SemVer(std::string_view text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\'')
            cleaned.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }

    std::vector<std::string> pieces = Split(cleaned, '.');
    if (pieces.size() < 2)
        throw std::invalid_argument("not a version: '" + std::string(text) + "'");

    major = ParsePiece(pieces[0]);
    if (pieces[1].find('x') != std::string::npos) {
        minor = 0;
    } else {
        std::string_view second = pieces[1];
        minor = ParsePiece(second.substr(0, second.find('-')));
    }
    patch = 0;
    label.clear();
    if (pieces.size() > 2) {
        std::string_view third = pieces[2];
        // Cut the label off first, since "3-beta" is not a number; "1.2.3-beta" yields patch 3.
        third = third.substr(0, third.find('-'));
        patch = third == "x" ? 0 : ParsePiece(third);
    }
    // The label runs from the last dash and keeps it, which lets ReadSemVer append it without a
    // separator.
    if (size_t dash = cleaned.rfind('-'); dash != std::string::npos)
        label = cleaned.substr(dash);
}

bool ZindleVersion::Equals(std::string_view a, std::string_view b)
{
    return Compare(SemVer(a), SemVer(b)) == 0;
}

bool ZindleVersion::NotEqual(std::string_view a, std::string_view b)
{
    return !Equals(a, b);
}

bool ZindleVersion::Greater(std::string_view a, std::string_view b)
{
    return Compare(SemVer(a), SemVer(b)) > 0;
}

bool ZindleVersion::GreaterOrEqual(std::string_view a, std::string_view b)
{
    return Equals(a, b) || Greater(a, b);
}

bool ZindleVersion::Less(std::string_view a, std::string_view b)
{
    return !Greater(a, b) && !Equals(a, b);
}

bool ZindleVersion::LessOrEqual(std::string_view a, std::string_view b)
{
    return Equals(a, b) || !Greater(a, b);
}

// Takes the lowest and highest entries as inclusive bounds, so the order of the list does not
// matter. A single entry matches only versions equal to it, and an empty list matches nothing.
bool ZindleVersion::InRange(std::string_view v, const std::vector<std::string>& list)
{
    if (list.empty())
        return false;
    const std::string* lowest = &list.front();
    const std::string* highest = &list.front();
    for (const std::string& entry : list) {
        if (Less(entry, *lowest))
            lowest = &entry;
        if (Greater(entry, *highest))
            highest = &entry;
    }
    return GreaterOrEqual(v, *lowest) && LessOrEqual(v, *highest);
}

// Normalises the text: "1.2.x-Beta" comes back as "1.2.0-beta".
std::string ZindleVersion::ReadSemVer(std::string_view text)
{
    SemVer v(text);
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) + v.label;
}

// Looks for the operator anywhere in the condition. A bare ">" or "<" counts only when there is no
// "=" at all, which leaves ">=" and "<=" to the tests after them. Without an operator the
// condition is a range.
ZindleVersion::SemverCommand ZindleVersion::FindCommand(std::string_view condition)
{
    auto has = [&](std::string_view s) { return condition.find(s) != std::string_view::npos; };
    if (has(">") && !has("="))
        return SemverCommand::GREATER;
    if (has(">="))
        return SemverCommand::GREATEROREQUAL;
    if (has("<") && !has("="))
        return SemverCommand::LESS;
    if (has("<="))
        return SemverCommand::LESSOREQUAL;
    if (has("=="))
        return SemverCommand::EQUALS;
    if (has("!="))
        return SemverCommand::NOTEQUALS;
    return SemverCommand::RANGE;
}

std::vector<std::string> ZindleVersion::GetRangeFromString(std::string_view condition)
{
    static const std::string LOW = "0";
    // The largest value a SemVer part can hold, so a wildcard's upper bound is not below any
    // version with the same leading parts.
    static const std::string HIGH = std::to_string(std::numeric_limits<int32_t>::max());

    std::vector<std::string> bounds;
    // The dash separates the two ends of a range here, and pieces without a digit or wildcard are
    // dropped. "1.2.x - 1.4.x" yields four bounds, from 1.2.0 up to 1.4 with the maximum patch.
    for (const std::string& piece : Split(Lower(condition), '-')) {
        if (piece.find(".x") != std::string::npos) {
            std::vector<std::string> parts = Split(piece, '.');
            bounds.push_back(WildcardBound(parts, LOW));
            bounds.push_back(WildcardBound(parts, HIGH));
        } else if (HasDigit(piece)) {
            bounds.push_back(piece);
        }
    }
    return bounds;
}

bool ZindleVersion::Satisfy(std::string_view ourVersion, std::string_view condition)
{
    // No condition means no restriction; ourVersion is not even parsed.
    if (condition.empty())
        return true;
    // Skips the operator and any spaces after it: ">= 1.2.0" leaves "1.2.0". With an operator but
    // no digit, the empty text makes SemVer throw.
    size_t firstDigit = condition.find_first_of("0123456789");
    std::string_view compared = firstDigit == std::string_view::npos ? std::string_view{} : condition.substr(firstDigit);

    switch (FindCommand(condition)) {
    case SemverCommand::GREATER:
        return Greater(ourVersion, compared);
    case SemverCommand::GREATEROREQUAL:
        return GreaterOrEqual(ourVersion, compared);
    case SemverCommand::LESS:
        return Less(ourVersion, compared);
    case SemverCommand::LESSOREQUAL:
        return LessOrEqual(ourVersion, compared);
    case SemverCommand::EQUALS:
        return Equals(ourVersion, compared);
    case SemverCommand::NOTEQUALS:
        return NotEqual(ourVersion, compared);
    case SemverCommand::RANGE:
        break;
    }
    // The range gets the whole condition, as both of its ends are needed.
    return InRange(ourVersion, GetRangeFromString(condition));
}

} // namespace korvan
