/*
 * Copies bundled support files into the run directory, writing each file only when it is not
 * already there. ReadResource returns a Qt resource or plain file whole, or an empty string when
 * it cannot be opened.
 */
#include "player/ui/SupportFiles.h"

#include <QFile>

#include <fstream>

namespace norla {
namespace {

bool WriteMissing(const std::filesystem::path& folder, const SupportFile& file,
                  const ResourceReader& read) {
    const std::filesystem::path target = folder / file.name;
    std::error_code error;
    // An existing file is kept whatever its contents. An error while checking counts as absent, so
    // the file is written.
    if (std::filesystem::exists(target, error))
        return true;
    const std::string bytes = read(file.resource);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // This is true only if both the write and the close left the stream good.
    return static_cast<bool>(out);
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
    std::error_code ignored;
    // Failing to create the codecs folder is ignored and does not change the result.
    std::filesystem::create_directories(runDirectory / "codecs", ignored);
    bool result = WriteMissing(runDirectory, kEngineConfigFile, read);
    // The second file is written whatever the first gave.
    if (!WriteMissing(runDirectory, kLogoFile, read))
        result = false;
    // The input file is attempted only when both earlier files were written.
    if (result && !WriteMissing(runDirectory, kEngineInputFile, read))
        result = false;
    return result;
}

}  // namespace norla
