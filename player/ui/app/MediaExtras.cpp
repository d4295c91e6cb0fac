#include "player/ui/app/MediaExtras.h"

#include "player/core/Settings.h"
#include "player/net/HttpClient.h"
#include "player/playback/PropertiesReport.h"
#include "player/ui/app/Application.h"
#include "player/ui/app/Commands.h"
#include "player/ui/dialogs/PropertiesWindow.h"
#include "player/ui/window/MainWindow.h"

namespace norla {

MediaExtras::MediaExtras(Application& app, Commands& commands) : app_(app), commands_(commands) {
    app.Hooks().afterOpenSucceeded = [this] {
        SubtitlesAndLyrics* feature = Feature();
        if (feature == nullptr)
            return;
        feature->AutoLoadSubtitle(app_.LastAddress(), app_.Controller().LiveMode());
        if (feature->LoadLyrics(app_.LastAddress(), app_.Record().title)) {
            app_.Controller().SetSoundOnly(true);
        }
    };
    commands.chooseSubtitleFile = [this] {
        if (SubtitlesAndLyrics* feature = Feature())
            feature->ChooseSubtitleFile();
    };
    commands.chooseSubtitleItem = [this](int32_t command) {
        if (SubtitlesAndLyrics* feature = Feature())
            feature->ChooseSubtitleItem(command);
    };
    commands.properties = [this] { ShowProperties(); };
}

SubtitlesAndLyrics* MediaExtras::Feature() {
    if (feature_)
        return feature_.get();
    if (commands_.GetMenus() == nullptr || app_.Window() == nullptr)
        return nullptr;
    menu_ = std::make_unique<SubtitleMenuAdapter>(*commands_.GetMenus());
    chooser_ = std::make_unique<SubtitleFileDialog>(app_.Window());
    feature_ = std::make_unique<SubtitlesAndLyrics>(
        app_.Engine(), *menu_, *chooser_, [](std::string_view url) { return FetchUrl(url); },
        ReadHostSetting(app_.Store(), "kglyricsurl"),
        [this](std::function<void()> work) { return app_.RunMediaWork(std::move(work)); });
    return feature_.get();
}

void MediaExtras::ShowProperties() {
    // A fresh window each time, so it shows the values of the moment; it deletes itself.
    auto* window =
        new PropertiesWindow(app_.Window(),
                             BuildPropertiesReport(ReadPropertiesValues(
                                 app_.Engine(), app_.Identity().deviceId, app_.Record().title)),
                             app_.Record().address);  // what was opened, not what was clicked
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

}  // namespace norla
