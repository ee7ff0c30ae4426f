#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// One replacement: the font `key` is drawn with `font` instead.
struct TranslationSwapperData {
    std::string key;
    std::string font;
};

// The table of replacement fonts (by resource path), read once from the
// packaged asset "Common/TranslationSwapperDatabase": {"data": [{"key": ...,
// "font": ...}, ...]}. A missing or unreadable asset replaces nothing.
class TranslationSwapperDatabase {
public:
    static constexpr const char* RESOURCE_PATH = "Common/TranslationSwapperDatabase";

    static TranslationSwapperDatabase& instance();
    // Forgets the loaded asset (tests).
    static void Reset();

    // The replacement of a font, or the font itself.
    std::string GetSwappedFont(std::string_view font) const;

    const std::vector<TranslationSwapperData>& data() const { return data_; }

    // Adds each entry to the lookup in order (a later key wins).
    void Sort();

private:
    std::vector<TranslationSwapperData> data_;
    std::map<std::string, TranslationSwapperData, std::less<>> dict_;
    static std::unique_ptr<TranslationSwapperDatabase> instance_;
};

} // namespace korvan
