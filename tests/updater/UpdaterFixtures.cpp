/*
 * Helpers for the updater tests: a loopback port with nothing listening, a shell script that
 * proves it ran by writing a marker, and conversions to QString.
 */
#include "tests/updater/UpdaterFixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norla::test {

// Binding to port 0 lets the system pick a free port, and getsockname reads which one it picked.
// Closing the socket releases the port, so a later connection to it is refused. The result is 0 if
// any step fails.
int ClosedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0)
        close(fd);
    return port;
}

std::string MarkerProgram(const std::filesystem::path& marker) {
    // The marker path is single-quoted, so a path with spaces still reaches echo as one word.
    return "#!/bin/sh\necho ran > '" + marker.string() + "'\n";
}

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace norla::test
