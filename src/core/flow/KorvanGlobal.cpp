/*
 * Gives this game's answers to the global object's questions and forwards muting to the run state
 * machine, ignoring the text.
 */
#include "core/flow/KorvanGlobal.h"

#include <cstdlib>

#include "core/flow/RunStateMachine.h"

namespace korvan {

std::optional<std::vector<std::string>> KorvanGlobal::GetAdditionalTranslationFiles() const
{
    return std::vector<std::string>{"Shared"};
}

void KorvanGlobal::MuteGame(std::string_view)
{
    RunStateMachine::MuteGame();
}

void KorvanGlobal::UnmuteGame(std::string_view)
{
    RunStateMachine::UnmuteGame();
}

std::string KorvanGlobal::GetStoreURL() const
{
    // A variable set to an empty string counts as unset.
    if (const char* setting = std::getenv(STORE_URL_SETTING); setting && *setting)
        return setting;
    return DEFAULT_STORE_URL;
}

} // namespace korvan
