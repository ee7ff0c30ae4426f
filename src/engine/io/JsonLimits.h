#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// JSON from outside the game (server documents, stored files, content) is
// parsed through here: a document nested deeper than the cap is refused
// while it is parsed, before anything walks or copies it (copying and
// comparing JSON values recurse once per level).
class JsonLimits {
public:
    static constexpr int kMaxDepth = 256;

    // The parsed document, or a discarded value (is_discarded()) when the
    // text is not JSON or nests deeper than maxDepth; `tooDeep`, when given,
    // tells the second case apart.
    template <class Json = nlohmann::json>
    static Json Parse(std::string_view text, int maxDepth = kMaxDepth, bool* tooDeep = nullptr)
    {
        struct TooDeep {};
        if (tooDeep)
            *tooDeep = false;
        try {
            return Json::parse(
                text,
                [maxDepth](int depth, nlohmann::detail::parse_event_t event, Json&) {
                    // depth counts the containers the event is inside; a start
                    // event opens one more.
                    if ((event == nlohmann::detail::parse_event_t::object_start ||
                         event == nlohmann::detail::parse_event_t::array_start) &&
                        depth >= maxDepth)
                        throw TooDeep{};
                    return true;
                },
                false);
        } catch (const TooDeep&) {
            if (tooDeep)
                *tooDeep = true;
        } catch (const std::exception&) {
        }
        return Json(nlohmann::detail::value_t::discarded);
    }
};

} // namespace engine
