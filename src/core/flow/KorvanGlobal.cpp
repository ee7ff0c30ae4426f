#include "core/flow/KorvanGlobal.h"

#include <cstdlib>

namespace korvan {

std::optional<std::vector<std::string>> KorvanGlobal::GetAdditionalTranslationFiles() const
{
    return std::vector<std::string>{"Shared"};
}

std::string KorvanGlobal::GetStoreURL() const
{
    if (const char* setting = std::getenv(STORE_URL_SETTING); setting && *setting)
        return setting;
    return DEFAULT_STORE_URL;
}

} // namespace korvan
