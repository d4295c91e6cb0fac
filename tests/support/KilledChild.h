#pragma once
// Stages a real crash at a chosen moment: the work runs in a child process, and the child is
// killed (SIGKILL, nothing flushed, no destructor run) when the work reaches its kill point.
#include <functional>

namespace norla::test {

// A hook to call at the moment of the crash; it never returns in the child.
using KillPoint = std::function<bool()>;

// True when the child died by the kill at its kill point, not before and not by finishing.
bool DiesAtKillPoint(const std::function<void(const KillPoint&)>& work);

}  // namespace norla::test
