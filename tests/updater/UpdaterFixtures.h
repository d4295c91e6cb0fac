#pragma once
// Signed test programs and loopback ports for Quillet's tests.
#include <QString>
#include <filesystem>
#include <string>

namespace norla::test {

// A loopback port where nothing listens (bound once, then closed).
int ClosedLoopbackPort();

// A shell script that writes "ran" into `marker` when it runs.
std::string MarkerProgram(const std::filesystem::path& marker);

QString Q(const std::filesystem::path& path);
QString Q(const std::string& text);

}  // namespace norla::test
