#pragma once

namespace korvan {

// Makes the course's component types known by name, so that section and
// prop templates can name them. Safe to call more than once.
void RegisterCourseComponents();

} // namespace korvan
