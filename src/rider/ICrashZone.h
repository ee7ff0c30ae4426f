#pragma once

#include "core/CrashType.h"

namespace korvan {

// A crash zone as the board controller sees it: a hit object carrying one
// (on itself or a parent) names the crash type. Crash zones implement it.
class ICrashZone {
public:
    virtual ~ICrashZone() = default;
    virtual CrashType crashType() const = 0;
};

} // namespace korvan
