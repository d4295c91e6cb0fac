// norla-sign keygen <private-out> <public-out>
// norla-sign sign <private-key-file> <kind> <name> <version> <in> <out>
// Keys are 64 hex digits in text files; the private key file is written readable by its owner
// only. Private keys never belong in the repository. The signature covers the file together with
// what it is: its kind (module, engine or update), the name it is installed under and its
// version (common/CodeSignature.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/CodeSignature.h"

namespace {

// Returns nothing only when the file cannot be opened; a read error after opening just yields
// fewer bytes.
std::optional<std::string> ReadWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file; fchmod then sets mode exactly, even on a file that already
// existed or against the umask, which open's mode alone would not do.
bool WriteWhole(const char* path, std::string_view bytes, mode_t mode) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, mode) == 0;
    // Loops because write may take only part of the bytes; a zero or negative count stops with
    // failure, EINTR included.
    while (ok && !bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        ok = written > 0;
        if (ok)
            bytes.remove_prefix(static_cast<size_t>(written));
    }
    // close runs even after a failed write, so the descriptor is released on every path after
    // open.
    return close(fd) == 0 && ok;
}

// Trims spaces, tabs and line ends at both ends; text made only of these gives an empty string.
std::string StripSpace(std::string text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

int Usage() {
    std::fputs(
        "usage: norla-sign keygen <private-out> <public-out>\n"
        "       norla-sign sign <private-key-file> <kind> <name> <version> <in> <out>\n"
        "       kind: module, engine or update; version: numbers joined by dots\n",
        stderr);
    return 2;
}

int Keygen(const char* privateOut, const char* publicOut) {
    auto keys = norla::GenerateSigningKeyPair();
    if (!keys) {
        std::fputs("norla-sign: cannot make a key pair\n", stderr);
        return 1;
    }
    // The private key is written with mode 0600; if that write fails the public file is not tried,
    // and if only the public write fails the private file stays on disk.
    if (!WriteWhole(privateOut, keys->privateKeyHex + "\n", 0600) ||
        !WriteWhole(publicOut, keys->publicKeyHex + "\n", 0644)) {
        std::fputs("norla-sign: cannot write the key files\n", stderr);
        return 1;
    }
    return 0;
}

int Sign(const char* keyFile, const norla::SignedLabel& label, const char* in, const char* out) {
    auto key = ReadWhole(keyFile);
    auto payload = ReadWhole(in);
    if (!key || !payload) {
        std::fputs("norla-sign: cannot read the key or the input file\n", stderr);
        return 1;
    }
    // The key text is trimmed so the newline that Keygen writes after the hex does not spoil it.
    auto signedFile = norla::SignPayload(*payload, label, StripSpace(*key));
    if (!signedFile) {
        std::fputs(
            "norla-sign: the private key file holds no valid key, or the name or the "
            "version is not valid\n",
            stderr);
        return 1;
    }
    struct stat info {};
    // The output keeps the input's permission bits, so an executable 0755 input stays executable;
    // 0644 is used when stat fails.
    mode_t mode = stat(in, &info) == 0 ? (info.st_mode & 0777) : 0644;
    if (!WriteWhole(out, *signedFile, mode)) {
        std::fputs("norla-sign: cannot write the output file\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 4)
        return Keygen(argv[2], argv[3]);
    if (command == "sign" && argc == 8) {
        // An unknown kind name is a usage error, caught before any file is read.
        const std::optional<norla::SignedKind> kind = norla::SignedKindFromName(argv[3]);
        if (!kind)
            return Usage();
        // The label holds the kind, the name from argv[4] and the version from argv[5].
        return Sign(argv[2], {*kind, argv[4], argv[5]}, argv[6], argv[7]);
    }
    return Usage();
}
