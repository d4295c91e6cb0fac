/*
 * Makes a fresh signing key pair and uses it to sign three payloads: the reference parse module
 * packed by norla-packmodule (as version 1), the same bytes with one bit flipped (as version 2),
 * and the tvbus engine file. The tools are looked up beside the player program, and the work
 * happens in a temporary folder. Any failure returns nullptr.
 */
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
    // At least 2 bytes are needed because byte 1 is changed below; a missing or failed pack reads
    // as too short.
    std::string bytes = ReadFile(packed);
    if (bytes.size() < 2)
        return nullptr;
    auto publisher = std::make_unique<Publisher>();
    publisher->keys = *keys;
    // A failed signature becomes an empty string, which the final check rejects.
    const auto sign = [&keys](const std::string& payload, const SignedLabel& label) {
        return SignPayload(payload, label, keys->privateKeyHex).value_or("");
    };
    publisher->module = sign(bytes, {SignedKind::Module, "mediaplayer.ax", "1"});
    bytes[1] = static_cast<char>(bytes[1] ^ 1);  // a filler byte: still a good module
    publisher->newerModule = sign(bytes, {SignedKind::Module, "mediaplayer.ax", "2"});
    const std::string engine = ReadFile(bin / "tvbus");
    publisher->engine = sign(engine, {SignedKind::Engine, "tvbus", "1"});
    publisher->enginePayloadSize = engine.size();
    // A signed engine must be longer than its payload because the trailer is appended;
    // enginePayloadSize records where the trailer starts.
    if (publisher->module.empty() || publisher->newerModule.empty() ||
        publisher->engine.size() <= engine.size())
        return nullptr;
    return publisher;
}

}  // namespace norla::test
