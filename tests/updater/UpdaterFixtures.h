#pragma once
// Signed test programs, loopback ports and event-loop waits for Quillet's tests.
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace norla::test {

// A loopback port where nothing listens (bound once, then closed).
int ClosedLoopbackPort();

// A shell script that writes "ran" into `marker` when it runs.
std::string MarkerProgram(const std::filesystem::path& marker);

// Runs the Qt event loop until `done` holds or `timeout` passes; returns `done()`.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the Qt event loop for `period`.
void Pause(std::chrono::milliseconds period);

QString Q(const std::filesystem::path& path);
QString Q(const std::string& text);

}  // namespace norla::test
