/*
 * Makes the demo's test media by spawning ffmpeg through posix_spawnp, without a shell. Test
 * patterns and sine tones become HLS clip folders, MP4 films and music videos, MP3 songs and a
 * JPEG avatar, and the pages, lyrics and styles are written directly as text. Each ffmpeg product
 * is written under a .part name and renamed only after ffmpeg exits with 0. MakeMedia skips items
 * that already exist, so later runs reuse earlier output.
 */
#include "tools/demo-service/Media.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "tools/demo-service/Catalogue.h"
#include "tools/demo-service/Pages.h"

// Passed to posix_spawnp, so ffmpeg inherits this process's environment, including PATH.
extern char** environ;

namespace norla::demo {
namespace fs = std::filesystem;

namespace {

bool WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Reports true only if the stream is still good after the flush, so a file that could not be
    // opened also gives false.
    return static_cast<bool>(out.flush());
}

std::string Size(const MediaOptions& options) {
    return std::to_string(options.width) + "x" + std::to_string(options.height);
}

// A label at the foot of the picture, or in its middle.
std::string Label(const std::string& text, int height, bool middle = false) {
    // Backslash-escapes ':' and '\\' in the label text, so "12:00" becomes "12\:00".
    std::string escaped;
    for (const char c : text) {
        if (c == ':' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    // The font size is a tenth of the height, 36 for 360 lines. At the foot, the label sits
    // height/12 pixels, 30 for 360, above the bottom edge.
    return "drawtext=text='" + escaped + "':fontsize=" + std::to_string(height / 10) +
           ":fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=8:x=(w-tw)/2:y=" +
           (middle ? std::string("(h-th)/2") : "h-th-" + std::to_string(height / 12));
}

// Runs ffmpeg with a picture filter; without the label when the drawtext filter fails (no
// fonts), so the demo still gets its pictures.
bool Encode(std::vector<std::string> front, const std::string& label, std::vector<std::string> back,
            int height, bool middle = false) {
    std::vector<std::string> head = {"ffmpeg",       "-nostdin",  "-y",
                                     "-hide_banner", "-loglevel", "error"};
    front.insert(front.begin(), head.begin(), head.end());
    std::vector<std::string> withLabel = front;
    withLabel.push_back("-vf");
    withLabel.push_back(Label(label, height, middle));
    withLabel.insert(withLabel.end(), back.begin(), back.end());
    // A failed labelled run for any reason triggers the retry. The retry keeps the same inputs and
    // output options and drops only -vf.
    if (RunProgram(withLabel))
        return true;
    front.insert(front.end(), back.begin(), back.end());
    return RunProgram(front);
}

std::vector<std::string> VideoInput(const std::string& pattern, const MediaOptions& options,
                                    int toneHz, int seconds) {
    // Two lavfi inputs: the picture pattern at 25 frames per second and a 44.1 kHz sine tone. The
    // -t follows both inputs, so it limits the output length.
    return {"-f", "lavfi",
            "-i", pattern + "=size=" + Size(options) + ":rate=25",
            "-f", "lavfi",
            "-i", "sine=frequency=" + std::to_string(toneHz) + ":sample_rate=44100",
            "-t", std::to_string(seconds)};
}

const std::vector<std::string> kH264 = {"-c:v",    "libx264", "-preset", "ultrafast", "-pix_fmt",
                                        "yuv420p", "-c:a",    "aac",     "-b:a",      "64k"};

bool MakeClip(const fs::path& folder, const Clip& clip, const MediaOptions& options) {
    const fs::path temp = folder.string() + ".part";
    std::error_code error;
    // Leftovers from an interrupted run are cleared first, so the new segments do not mix with old
    // ones.
    fs::remove_all(temp, error);
    fs::create_directories(temp, error);
    // With the defaults, 10 segments of 2 s make a 20-second clip.
    const int seconds = options.segmentCount * options.segmentSeconds;
    std::vector<std::string> back = kH264;
    // A keyframe is forced every segmentSeconds so each HLS cut lands on one. A list size of 0
    // keeps every segment in index.m3u8.
    const std::vector<std::string> hls = {
        "-force_key_frames",
        "expr:gte(t,n_forced*" + std::to_string(options.segmentSeconds) + ")",
        "-f",
        "hls",
        "-hls_time",
        std::to_string(options.segmentSeconds),
        "-hls_list_size",
        "0",
        "-hls_segment_filename",
        (temp / "seg%03d.ts").string(),
        (temp / "index.m3u8").string()};
    back.insert(back.end(), hls.begin(), hls.end());
    if (!Encode(VideoInput(clip.pattern, options, clip.toneHz, seconds), clip.label, back,
                options.height))
        return false;
    // The folder appears under its final name only when the encode succeeded. A failure leaves the
    // .part folder for the next run to remove.
    fs::rename(temp, folder, error);
    return !error;
}

bool MakeVideoFile(const fs::path& file, const std::string& label, const MediaOptions& options,
                   int toneHz, int seconds) {
    const fs::path temp = file.string() + ".part.mp4";
    std::vector<std::string> back = kH264;
    back.insert(back.end(), {"-movflags", "+faststart", temp.string()});
    if (!Encode(VideoInput("testsrc2", options, toneHz, seconds), label, back, options.height))
        return false;
    std::error_code error;
    fs::rename(temp, file, error);
    return !error;
}

bool MakeSong(const fs::path& file, const Song& song, int seconds) {
    const fs::path temp = file.string() + ".part.mp3";
    // Audio only, with no picture to label, so RunProgram is called directly instead of Encode.
    if (!RunProgram({"ffmpeg", "-nostdin", "-y", "-hide_banner", "-loglevel", "error", "-f",
                     "lavfi", "-i",
                     "sine=frequency=" + std::to_string(song.toneHz) +
                         ":sample_rate=44100:duration=" + std::to_string(seconds),
                     "-c:a", "libmp3lame", "-b:a", "96k", "-metadata", "title=" + song.title,
                     "-metadata", "artist=" + song.singer, temp.string()}))
        return false;
    std::error_code error;
    fs::rename(temp, file, error);
    return !error;
}

bool MakeAvatar(const fs::path& file) {
    const fs::path temp = file.string() + ".part.jpg";
    if (!RunProgram({"ffmpeg", "-nostdin", "-y", "-hide_banner", "-loglevel", "error", "-f",
                     "lavfi", "-i", "testsrc2=size=96x96:rate=1", "-frames:v", "1", temp.string()}))
        return false;
    std::error_code error;
    fs::rename(temp, file, error);
    return !error;
}

}  // namespace

bool MakeLabelledClip(const fs::path& file, const std::string& label, const MediaOptions& options,
                      int seconds) {
    const fs::path temp = file.string() + ".part.ts";
    std::vector<std::string> back = kH264;
    back.insert(back.end(), {"-f", "mpegts", temp.string()});
    if (!Encode(VideoInput("testsrc2", options, 370, seconds), label, back, options.height, true))
        return false;
    std::error_code error;
    fs::rename(temp, file, error);
    return !error;
}

bool RunProgram(const std::vector<std::string>& argv) {
    if (argv.empty())
        return false;
    // The pointers point into argv's strings, which stay alive until the spawn returns.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // File actions run in order, so fd 2 becomes a copy of fd 1, which the action before has
    // already opened on /dev/null.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return false;
    int status = 0;
    // waitpid is retried when a signal interrupts it. Any other error gives false.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A child killed by a signal is not WIFEXITED, so it counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writing ok = step && ok runs each step even after an earlier failure. Media files are made only
// when missing, but the text files are rewritten on every run.
bool MakeMedia(const fs::path& media, const MediaOptions& options) {
    std::error_code error;
    for (const char* folder : {"live", "vod", "music", "css"})
        fs::create_directories(media / folder, error);
    bool ok = true;
    for (const Clip& clip : Clips()) {
        const fs::path folder = media / "live" / clip.name;
        // The folder exists only after a successful rename, so its presence means the clip is
        // complete.
        if (!fs::exists(folder))
            ok = MakeClip(folder, clip, options) && ok;
    }
    for (const std::string& film : Films()) {
        const fs::path file = media / "vod" / (film + ".mp4");
        if (!fs::exists(file))
            ok = MakeVideoFile(file, "Norla on demand", options, 330, options.filmSeconds) && ok;
        ok = WriteText(media / "vod" / (film + ".html"), VodPage(film)) && ok;
    }
    for (const Song& song : Songs()) {
        const fs::path file = media / "music" / (song.hash + ".mp3");
        if (!fs::exists(file))
            ok = MakeSong(file, song, options.songSeconds) && ok;
        ok = WriteText(media / "music" / (song.hash + ".lrc"), song.lyrics) && ok;
        // Only songs with an mvHash get a music video, labelled with the song's title and encoded
        // with its tone.
        if (!song.mvHash.empty()) {
            const fs::path video = media / "music" / (song.mvHash + ".mp4");
            if (!fs::exists(video))
                ok = MakeVideoFile(video, song.title, options, song.toneHz, options.songSeconds) &&
                     ok;
        }
    }
    const fs::path avatar = media / "css" / "avatar_big.jpg";
    if (!fs::exists(avatar))
        ok = MakeAvatar(avatar) && ok;
    ok = WriteText(media / "css" / "weui.css", WeuiStyle()) && ok;
    ok = WriteText(media / "css" / "public.css", PublicStyle()) && ok;
    return ok;
}

}  // namespace norla::demo
