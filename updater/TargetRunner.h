#pragma once
// After the download: check it, put it in the target's place and start it.
#include <QString>
#include <cstdint>

namespace norla::quillet {

struct RunRequest {
    QString target;              // as given on the command line
    QString updaterDir;          // the folder of the updater program
    std::int64_t announced = 0;  // "Content-Length" of the download, 0 when missing
    std::int64_t received = 0;   // bytes written by the download
    QString publisherKey;        // Ed25519 public key, 64 hex digits
    QString download;            // the downloaded file, beside the target
    bool complete = false;       // the transfer ended with the whole answer
    // Where the versions of installed programs are kept (the settings file); empty: none kept.
    QString settingsFile;
};

enum class RunOutcome {
    kStarted,       // verified, installed and started
    kNotFound,      // the downloaded file is gone
    kIncomplete,    // the transfer did not end with the whole answer
    kBadSignature,  // unsigned, not signed by the publisher as an update of this target's name,
                    // or older than the version installed
    kNotWritable,   // the verified program could not be put at the target
    kStartFailed,   // the program did not start
};

struct RunResult {
    RunOutcome outcome = RunOutcome::kNotFound;
    QString path;  // the target's path
};

// Verifies the download (the publisher's update for the target's file name, not older than the
// version installed there) and replaces the target with its payload in one rename; only then is
// the program started, detached and without a shell. Every other outcome leaves the target as it
// was, byte for byte. The download itself is the caller's to remove.
RunResult RunDownloadedFile(const RunRequest& request);

// The message box text for an outcome other than kStarted.
QString RunFailureText(const RunResult& result, const QString& target);

}  // namespace norla::quillet
