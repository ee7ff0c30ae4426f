/*
 * Numbers contexts from 1 upward without reuse, so ids kept from earlier contexts stay
 * recognisably stale.
 */
#include "engine/render/GlContext.h"

namespace engine {

namespace {
uint64_t live = 0;
uint64_t next = 1;
} // namespace

uint64_t GlContext::Begin()
{
    live = next++;
    return live;
}

void GlContext::End() { live = 0; }

uint64_t GlContext::current() { return live; }

} // namespace engine
