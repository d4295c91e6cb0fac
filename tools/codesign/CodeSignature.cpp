/*
 * Returns nullopt for every input, whatever the bytes and key.
 */
#include "tools/codesign/CodeSignature.h"

namespace norla {

std::optional<std::string> VerifySignedFile(std::string_view, std::string_view) {
    return std::nullopt;
}

}  // namespace norla
