#include "tests/support/program/Publisher.h"

#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

namespace norla::test {

std::unique_ptr<Publisher> MakePublisher() {
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(NORLA_PROGRAM).parent_path();
    const auto keys = GenerateSigningKeyPair();
    if (!keys)
        return nullptr;
    TempDir folder;
    const fs::path packed = folder / "packed.ax";
    RunTool(QString::fromStdString((bin / "norla-packmodule").string()),
            {QString::fromStdString((bin / "norla-parse-module.so").string()),
             QString::fromStdString(packed.string())});
    std::string bytes = ReadFile(packed);
    if (bytes.size() < 2)
        return nullptr;
    auto publisher = std::make_unique<Publisher>();
    publisher->keys = *keys;
    publisher->module = SignPayload(bytes, keys->privateKeyHex).value_or("");
    bytes[1] = static_cast<char>(bytes[1] ^ 1);  // a filler byte: still a good module
    publisher->newerModule = SignPayload(bytes, keys->privateKeyHex).value_or("");
    publisher->engine = SignPayload(ReadFile(bin / "tvbus"), keys->privateKeyHex).value_or("");
    if (publisher->module.empty() || publisher->newerModule.empty() ||
        publisher->engine.size() <= 72)
        return nullptr;
    return publisher;
}

}  // namespace norla::test
