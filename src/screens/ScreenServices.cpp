/*
 * Holds the shared run pointer, null until something is installed.
 */
#include "screens/ScreenServices.h"

namespace korvan {

ScreenServices* ScreenServices::current = nullptr;

} // namespace korvan
