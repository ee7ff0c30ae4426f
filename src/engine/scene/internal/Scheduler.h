#pragma once

// Engine-internal: the task scheduler. Not for game code.

#include <memory>

#include "engine/scene/Task.h"

namespace engine::internal {

// Registers a new task and runs it up to its first wait.
void StartRoot(const std::shared_ptr<detail::TaskRoot>& root);
// Stops a task; deferred to its next wait while it is running.
void StopRoot(detail::TaskRoot& root);
// The task phase: resumes every task whose wait is over.
void RunTasks();
// Resumes tasks waiting for the end of the frame.
void RunEndOfFrameTasks();
// Stops every task.
void ClearTasks();
size_t TaskCount();

} // namespace engine::internal
