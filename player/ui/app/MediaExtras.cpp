/*
 * Builds the subtitle and lyrics feature only when first asked for it, forwards the subtitle menu
 * commands to it, and makes a new properties window each time one is asked for. At each first
 * frame the subtitle is loaded before the lyrics. When lyrics load, the controller switches to
 * sound only. The menu adapter, the file dialog and the feature are all owned here.
 */
#include "player/ui/app/MediaExtras.h"

#include "player/core/DeviceIdentity.h"
#include "player/core/Settings.h"
#include "player/net/HttpClient.h"
#include "player/playback/PlaybackController.h"
#include "player/playback/PropertiesReport.h"
#include "player/ui/dialogs/PropertiesWindow.h"
#include "player/ui/window/MainWindow.h"
#include "player/ui/window/Menus.h"
#include "player/xtream/XtreamLines.h"

namespace norla {

MediaExtras::MediaExtras(MediaExtrasParts parts,
                         std::function<bool(std::function<void()>)> runMediaWork)
    : parts_(parts), runMediaWork_(std::move(runMediaWork)) {}

MediaExtras::~MediaExtras() = default;

void MediaExtras::AfterFirstFrame() {
    SubtitlesAndLyrics& feature = Feature();
    feature.AutoLoadSubtitle(parts_.lastAddress, parts_.controller.LiveMode());
    // Sound only is set only when lyrics were found for the playing address.
    if (feature.LoadLyrics(parts_.lastAddress, parts_.record.title))
        parts_.controller.SetSoundOnly(true);
}

void MediaExtras::ChooseSubtitleFile() {
    Feature().ChooseSubtitleFile();
}

void MediaExtras::ChooseSubtitleItem(int32_t command) {
    Feature().ChooseSubtitleItem(command);
}

SubtitlesAndLyrics& MediaExtras::Feature() {
    if (feature_)
        return *feature_;
    // The adapter and the dialog are made before the feature, which is handed references to them.
    // They are declared before feature_, so feature_ is destroyed first.
    menu_ = std::make_unique<SubtitleMenuAdapter>(parts_.menus);
    chooser_ = std::make_unique<SubtitleFileDialog>(&parts_.window);
    // Lyrics downloads go through FetchUrl. Their work runs through runMediaWork_, through a
    // lambda that captures this object.
    feature_ = std::make_unique<SubtitlesAndLyrics>(
        parts_.engine, *menu_, *chooser_, [](std::string_view url) { return FetchUrl(url); },
        parts_.hosts.musicLyricsUrl,
        [this](std::function<void()> work) { return runMediaWork_(std::move(work)); });
    return *feature_;
}

void MediaExtras::ShowProperties() {
    // A fresh window each time, so it shows the values of the moment; it deletes itself.
    PropertiesValues values =
        ReadPropertiesValues(parts_.engine, parts_.identity.deviceId, parts_.record.title);
    // Without a guide handler, values.guide keeps whatever ReadPropertiesValues put there.
    if (guideLines_)
        values.guide = guideLines_();
    // What was opened, not clicked; but an account's item (or archive request) stays as it was
    // asked for: the opened address carries the account's password.
    const bool account =
        ParseXtreamItem(parts_.lastAddress) || ParseXtreamArchive(parts_.lastAddress);
    const std::string& shown = account ? parts_.lastAddress : parts_.record.address;
    // The window is parented to the main window and no pointer to it is kept here.
    auto* window = new PropertiesWindow(&parts_.window, BuildPropertiesReport(values), shown);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

}  // namespace norla
