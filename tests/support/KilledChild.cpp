/*
 * Runs the work in a forked child whose kill point raises SIGKILL, then reads the child's wait
 * status to tell whether it died that way.
 */
#include "tests/support/KilledChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace norla::test {

bool DiesAtKillPoint(const std::function<void(const KillPoint&)>& work) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        work([] {
            raise(SIGKILL);
            return true;
        });
        // _exit skips destructors and atexit handlers in the child.
        _exit(0);  // the kill point was never reached
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace norla::test
