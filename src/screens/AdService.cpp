/*
 * Defines the shared ad service pointer, null until an implementation is installed.
 */
#include "screens/AdService.h"

namespace korvan {

AdService* AdService::current = nullptr;

} // namespace korvan
