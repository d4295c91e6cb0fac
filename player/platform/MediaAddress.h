#pragma once
// What the media engine may be asked to open. An address from outside can name one of the
// engine's own protocols (a descriptor, an edit list, a filter graph, memory) or a file of the
// user's; only network media and files the user named are ever opened.
#include <string_view>

namespace norla {

// Who named an address. The user (own list file, dialogs, clipboard, command line) may name
// local files; a service (its pages, the parse module, the music service) may not.
enum class AddressOrigin { User, Service };

enum class MediaAddressKind {
    Network,  // a scheme a TV source uses: http, https, rtmp…, rtsp, rtp, udp, mms, srt
    Local,    // an absolute path or a "file://" address
    Refused,  // anything else: engine protocols, relative paths, control characters
};

// True when the text holds a byte below 0x20 or 0x7F: a line break could add a command to an
// engine's input or a header to a request.
bool HasControlCharacter(std::string_view text);

// How the engine treats an address it is asked to open.
MediaAddressKind ClassifyMediaAddress(std::string_view address);

// True for "file://" addresses and absolute paths.
bool IsLocalMediaAddress(std::string_view address);

// True when the address names one of the engine's internal protocols ("fd://", "edl://",
// "av://", "memory://" and the like). Such a source is never played, whoever named it.
bool NamesEngineProtocol(std::string_view address);

}  // namespace norla
