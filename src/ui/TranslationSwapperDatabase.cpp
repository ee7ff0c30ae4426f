/*
 * Loads the font replacement table on first use and answers lookups from it. The instance call
 * parses the JSON into a list and Sort indexes that list by key; Reset drops both, so the next
 * call reads the asset again.
 */
#include "ui/TranslationSwapperDatabase.h"

#include "engine/io/Resources.h"

namespace korvan {

std::unique_ptr<TranslationSwapperDatabase> TranslationSwapperDatabase::instance_;

TranslationSwapperDatabase& TranslationSwapperDatabase::instance()
{
    if (!instance_) {
        // Created before the asset is read, so a failed load leaves an empty table and is not
        // retried until Reset.
        instance_ = std::make_unique<TranslationSwapperDatabase>();
        if (auto json = engine::Resources::LoadJson(RESOURCE_PATH); json && json->is_object()) {
            auto found = json->find("data");
            if (found != json->end() && found->is_array()) {
                for (const auto& entry : *found) {
                    if (!entry.is_object())
                        continue;
                    auto key = entry.find("key");
                    auto font = entry.find("font");
                    // An entry lacking either string is skipped alone; the rest of the array still
                    // loads.
                    if (key != entry.end() && key->is_string() && font != entry.end() && font->is_string())
                        instance_->data_.push_back({key->get<std::string>(), font->get<std::string>()});
                }
            }
        }
        instance_->Sort();
    }
    return *instance_;
}

void TranslationSwapperDatabase::Reset()
{
    instance_.reset();
}

void TranslationSwapperDatabase::Sort()
{
    dict_.clear();
    for (const auto& entry : data_)
        dict_[entry.key] = entry;
}

std::string TranslationSwapperDatabase::GetSwappedFont(std::string_view font) const
{
    // The map's transparent comparator lets the view be searched without building a string.
    auto found = dict_.find(font);
    return found == dict_.end() ? std::string(font) : found->second.font;
}

} // namespace korvan
