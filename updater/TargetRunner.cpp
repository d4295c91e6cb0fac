/*
 * Turns a finished download into an installed, running program. RunDownloadedFile checks that the
 * transfer was complete, bounds the file size and verifies the signature. It writes only the
 * verified payload over the target, records its version and then starts it detached. Each step
 * runs only after the previous one succeeded, so the version is recorded only for a program
 * actually installed. RunFailureText turns every outcome but kStarted into message text.
 */
#include "updater/TargetRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <string_view>

#include "common/CodeSignature.h"
#include "updater/Cls_DownLoad.h"
#include "updater/CommandLine.h"
#include "updater/QuilletSettings.h"

namespace norla::quillet {
namespace {

// Owner read, write and execute; group and others read and execute.
constexpr QFileDevice::Permissions kExecutable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// The download is the signed file. What is put at the target, and run, is the verified payload
// alone, written from the very bytes that were checked, into a temporary file of the target's
// folder that replaces the target in one rename.
bool InstallProgram(const QString& path, const std::string& payload) {
    // QSaveFile writes to a temporary file and renames it over the target only on commit; an
    // uncommitted file is discarded, leaving the target untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(payload.data(), static_cast<qint64>(payload.size())) !=
        static_cast<qint64>(payload.size())) {
        return false;
    }
    // Permissions go on the temporary file before the rename, so the target never appears without
    // execute bits; a failed setPermissions skips the commit.
    return file.setPermissions(kExecutable) && file.commit();
}

}  // namespace

RunResult RunDownloadedFile(const RunRequest& request) {
    RunResult result;
    // The path is resolved first so that every outcome, including early failures, carries it for
    // the message.
    result.path = QFileInfo(TargetPath(request.target, request.updaterDir)).absoluteFilePath();
    // A zero announced length means none was sent, so only the complete flag counts then;
    // announced 1000 with 999 received is incomplete.
    if (!request.complete || (request.announced > 0 && request.received != request.announced)) {
        result.outcome = RunOutcome::kIncomplete;
        return result;
    }
    QFile file(request.download);
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = RunOutcome::kNotFound;
        return result;
    }
    // The size is checked before readAll so an oversized file is never loaded into memory.
    if (file.size() > Cls_DownLoad::kLargestFile) {
        result.outcome = RunOutcome::kIncomplete;
        return result;
    }
    const QByteArray signedBytes = file.readAll();
    file.close();
    const QByteArray key = request.publisherKey.toLatin1();
    const QString name = QFileInfo(result.path).fileName();
    // The signature must name the target's file name and not be older than the recorded installed
    // version.
    const std::optional<SignedFile> verified = VerifySignedFileAs(
        std::string_view(signedBytes.constData(), signedBytes.size()),
        std::string_view(key.constData(), key.size()), SignedKind::Update, name.toStdString(),
        InstalledVersion(request.settingsFile, name).toStdString());
    if (!verified) {
        result.outcome = RunOutcome::kBadSignature;
        return result;
    }
    if (!InstallProgram(result.path, verified->payload)) {
        result.outcome = RunOutcome::kNotWritable;
        return result;
    }
    // Recorded only after the install succeeded, so a failed write keeps the old version as the
    // floor.
    RecordInstalledVersion(request.settingsFile, name,
                           QString::fromStdString(verified->label.version));
    result.outcome =
        QProcess::startDetached(result.path, {}) ? RunOutcome::kStarted : RunOutcome::kStartFailed;
    return result;
}

QString RunFailureText(const RunResult& result, const QString& target) {
    switch (result.outcome) {
        case RunOutcome::kNotFound:
            // kNotFound names the target as given; the other messages name the resolved path.
            return QStringLiteral("未找到路径 ") + target;
        case RunOutcome::kIncomplete:
            return QStringLiteral("文件下载不完整,未运行 ") + result.path;
        case RunOutcome::kBadSignature:
            return QStringLiteral("文件签名校验失败,未运行 ") + result.path;
        case RunOutcome::kNotWritable:
            return QStringLiteral("无法写入文件 ") + result.path;
        case RunOutcome::kStartFailed:
            return QStringLiteral("无法运行 ") + result.path;
        case RunOutcome::kStarted:
            break;
    }
    return {};
}

}  // namespace norla::quillet
