#pragma once
// A throwaway publisher and the files it signs, made with the project's own tools: the reference
// parse module as a module file, a later release of it, and the TVBus engine.
#include <filesystem>
#include <memory>
#include <string>

#include "common/CodeSignature.h"

namespace norla::test {

struct Publisher {
    SigningKeyPair keys;
    std::string module;       // packed and signed
    std::string newerModule;  // another signed module file, as a later release would be
    std::string engine;       // signed as "tvbus": payload, then the trailer kept as "<name>.sig"
    size_t enginePayloadSize = 0;
    std::string EnginePayload() const { return engine.substr(0, enginePayloadSize); }
    std::string EngineSignature() const { return engine.substr(enginePayloadSize); }
    // The settings lines that make the player trust this publisher.
    std::string SettingsLine() const { return "\"publisherkey\"=\"" + keys.publicKeyHex + "\"\n"; }
};

// Nullptr when the tools are missing or fail.
std::unique_ptr<Publisher> MakePublisher();

}  // namespace norla::test
