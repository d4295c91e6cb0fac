#include "player/ui/dialogs/SupportFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

// Written whole or not at all: a full disk leaves no empty or cut file that later starts would
// keep as the user's own.
bool WriteMissing(const std::filesystem::path& folder, const SupportFile& file,
                  const ResourceReader& read) {
    const std::filesystem::path target = folder / file.name;
    std::error_code error;
    if (std::filesystem::exists(target, error))
        return true;
    switch (CreateFileExclusively(target, read(file.resource), 0644)) {
        case CreateResult::Created:
            return true;
        case CreateResult::AlreadyExists:  // another copy was first, or a name that leads nowhere
            return std::filesystem::exists(target, error);
        case CreateResult::Failed:
            return false;
    }
    return false;
}

// Earlier versions wrote a `vo=` line naming outputs with windows of their own; the picture is
// drawn by the player now, and such a line would only confuse someone reading the file.
void DropVideoOutputLines(const std::filesystem::path& file) {
    const FileContent content = ReadFileContent(file);
    if (!content.whole || content.bytes.empty())
        return;
    // Lines joined again as they were split: a final line break stays as it was.
    std::string kept;
    bool dropped = false;
    bool first = true;
    for (const std::string& line : SplitText(content.bytes, "\n")) {
        const std::string text = Trim(line);
        if (text.starts_with("vo=") || text.starts_with("vo =")) {
            dropped = true;
            continue;
        }
        if (!first)
            kept += '\n';
        kept += line;
        first = false;
    }
    std::error_code error;
    const auto permissions = std::filesystem::status(file, error).permissions();
    if (dropped && !error)
        WriteFileAtomically(file, kept, static_cast<mode_t>(permissions));
}

}  // namespace

std::string ReadResource(const char* resource) {
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool ExtractSupportFiles(const std::filesystem::path& runDirectory, const ResourceReader& read) {
    // A run directory the player makes is the user's alone: its lists carry IPTV credentials.
    EnsurePrivateFolder(runDirectory);
    std::error_code ignored;
    std::filesystem::create_directories(runDirectory / "codecs", ignored);
    bool result = WriteMissing(runDirectory, kEngineConfigFile, read);
    DropVideoOutputLines(runDirectory / kEngineConfigFile.name);
    // The second file is written whatever the first gave.
    if (!WriteMissing(runDirectory, kLogoFile, read))
        result = false;
    if (result && !WriteMissing(runDirectory, kEngineInputFile, read))
        result = false;
    return result;
}

std::string SupportFilesFailureText(const std::filesystem::path& runDirectory) {
    return Gbk("无法在运行目录中写入播放器的支持文件，播放器无法启动。\n运行目录：") +
           Gbk(runDirectory.string()) +
           Gbk("\n请确认该目录可以写入且磁盘未满，或用环境变量 NORLA_HOME 指定另一个目录。");
}

void ReportSupportFilesFailure(const std::filesystem::path& runDirectory) {
    const std::string text = SupportFilesFailureText(runDirectory);
    std::fprintf(stderr, "norla: %s\n", ToUtf8(text).c_str());
    // The offscreen and minimal platforms have no screen: a box there would wait unseen.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return;
    QMessageBox box(QMessageBox::Critical, FromLocal(Gbk("错误")), FromLocal(text));
    box.setTextFormat(Qt::PlainText);  // the path is the user's, markup characters included
    box.exec();
}

}  // namespace norla
