#include "core/flow/KorvanGlobal.h"

namespace korvan {

std::optional<std::vector<std::string>> KorvanGlobal::GetAdditionalTranslationFiles() const
{
    return std::vector<std::string>{"Shared"};
}

} // namespace korvan
