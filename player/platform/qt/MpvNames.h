/*
 * Collects the mpv option, property, command and result-key names the engine passes to mpv's C API
 * as C strings, so they can go straight into property calls and command argument arrays. They are
 * grouped by when each is used: options set before mpv is initialised, properties read or set
 * during playback, commands, and keys looked up in track-list entries and command results.
 */
#pragma once
// Every mpv option, property and command name the engine uses, in one place.

namespace norla::mpvname {

// Options set before initialisation.
inline constexpr const char* kInclude = "include";
inline constexpr const char* kVideoOutput = "vo";
inline constexpr const char* kAudioOutput = "ao";
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kKeepOpen = "keep-open";
inline constexpr const char* kForceWindow = "force-window";
inline constexpr const char* kConfig = "config";
inline constexpr const char* kTerminal = "terminal";
inline constexpr const char* kOsc = "osc";
inline constexpr const char* kOsdLevel = "osd-level";
inline constexpr const char* kLoadScripts = "load-scripts";
inline constexpr const char* kYtdl = "ytdl";
inline constexpr const char* kStatsScript = "load-stats-overlay";
inline constexpr const char* kConsoleScript = "load-osd-console";
inline constexpr const char* kProfilesScript = "load-auto-profiles";
inline constexpr const char* kResumePlayback = "resume-playback";
inline constexpr const char* kTlsVerify = "tls-verify";
inline constexpr const char* kTlsCaFile = "tls-ca-file";
inline constexpr const char* kDefaultBindings = "input-default-bindings";
inline constexpr const char* kVoKeyboard = "input-vo-keyboard";
inline constexpr const char* kInputCursor = "input-cursor";
inline constexpr const char* kCursorAutohide = "cursor-autohide";
inline constexpr const char* kNetworkTimeout = "network-timeout";
// This list and the next are key=value lists handed to ffmpeg; the engine edits single entries in
// them (such as max_redirects) rather than replacing the whole list.
inline constexpr const char* kDemuxerOptions = "demuxer-lavf-o";
inline constexpr const char* kStreamOptions = "stream-lavf-o";
// A command name, not an option; with "remove" or "append" it edits one entry of the two lists
// above.
inline constexpr const char* kChangeList = "change-list";
inline constexpr const char* kAudioDisplay = "audio-display";
inline constexpr const char* kSubAuto = "sub-auto";
inline constexpr const char* kAudioFileAuto = "audio-file-auto";
inline constexpr const char* kAudioFallbackToNull = "audio-fallback-to-null";
inline constexpr const char* kResetOnNextFile = "reset-on-next-file";

// Properties.
inline constexpr const char* kPause = "pause";
inline constexpr const char* kPausedForCache = "paused-for-cache";
inline constexpr const char* kCacheBufferingState = "cache-buffering-state";
// Display size after aspect correction; AspectRatio turns this pair into a ratio such as "16;9".
inline constexpr const char* kDisplayWidth = "dwidth";
inline constexpr const char* kDisplayHeight = "dheight";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kSeekable = "seekable";
inline constexpr const char* kTimePos = "time-pos";
inline constexpr const char* kVolume = "volume";
inline constexpr const char* kMute = "mute";
inline constexpr const char* kFileSize = "file-size";
// FrameRate prefers this estimate and falls back to the container's rate when it is not positive.
inline constexpr const char* kEstimatedFps = "estimated-vf-fps";
inline constexpr const char* kContainerFps = "container-fps";
// Set to "w:h" for a valid pair, or to "-1" to drop the override.
inline constexpr const char* kAspectOverride = "video-aspect-override";
// Set to "auto-safe" or "no"; the companion property reports the method in use, and "no" there
// means the device offered none.
inline constexpr const char* kHwdec = "hwdec";
inline constexpr const char* kHwdecCurrent = "hwdec-current";
inline constexpr const char* kDeband = "deband";
inline constexpr const char* kAudioFilters = "af";
inline constexpr const char* kTrackList = "track-list";
// Set to a track id as text or to "no"; the chosen subtitle stream is found by matching this text
// against listed track ids.
inline constexpr const char* kSubtitleId = "sid";
inline constexpr const char* kUserAgent = "user-agent";
inline constexpr const char* kReferrer = "referrer";
// Set as a node array of "Name: value" strings, so commas inside values do not split entries.
inline constexpr const char* kHeaderFields = "http-header-fields";
inline constexpr const char* kVersion = "mpv-version";

// Commands.
inline constexpr const char* kLoadFile = "loadfile";
inline constexpr const char* kStop = "stop";
// Called with "select" and a title, so the added track is shown at once.
inline constexpr const char* kSubAdd = "sub-add";

// Keys of track-list entries and of command results.
inline constexpr const char* kTrackType = "type";
inline constexpr const char* kTrackTitle = "title";
inline constexpr const char* kTrackLang = "lang";
inline constexpr const char* kTrackId = "id";
// Video tracks flagged as album art do not count as a picture when deciding sound-only.
inline constexpr const char* kTrackAlbumArt = "albumart";
inline constexpr const char* kTrackDemuxWidth = "demux-w";
inline constexpr const char* kTrackDemuxHeight = "demux-h";
inline constexpr const char* kTrackSelected = "selected";
inline constexpr const char* kPlaylistEntryId = "playlist_entry_id";

}  // namespace norla::mpvname
