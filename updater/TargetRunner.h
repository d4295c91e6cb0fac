#pragma once
// After the download: find the file, check it and start it.
#include <QString>
#include <cstdint>

namespace norla::quillet {

struct RunRequest {
    QString target;              // as given on the command line
    QString updaterDir;          // the folder of the updater program
    std::int64_t announced = 0;  // "Content-Length" of the download, 0 when missing
    std::int64_t received = 0;   // bytes written by the download
    QString publisherKey;        // Ed25519 public key, 64 hex digits
};

enum class RunOutcome {
    kStarted,       // verified and started
    kNotFound,      // no file at the target
    kIncomplete,    // fewer (or more) bytes than announced
    kBadSignature,  // unsigned or not signed by the publisher
    kNotWritable,   // the verified program could not be written back
    kStartFailed,   // the program did not start
};

struct RunResult {
    RunOutcome outcome = RunOutcome::kNotFound;
    QString path;  // the file that was found (empty for kNotFound)
};

// The file to run: the target itself when it names a path and exists, else updaterDir/target.
QString FindDownloadedFile(const QString& target, const QString& updaterDir);

// Finds and verifies the downloaded file; only a verified file is started, detached and
// without a shell.
RunResult RunDownloadedFile(const RunRequest& request);

// The message box text for an outcome other than kStarted.
QString RunFailureText(const RunResult& result, const QString& target);

}  // namespace norla::quillet
