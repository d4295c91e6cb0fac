/*
 * Builds the program's pop-up menus and routes a chosen item to a handler by the integer id stored
 * in its action's data. Every item added goes into items_, an id-to-action map that the check,
 * enable and text setters use, so an id added twice answers through the last action added. The
 * source menu exists from construction; the main and page menus and the four submenus come from
 * BuildMenus. The subtitle and source menus are rebuilt at run time by removing, forgetting and
 * deleting their dynamic items.
 */
#include "player/ui/window/Menus.h"

#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

// The subtitle menu's fixed head is the off item, a separator and the file item; everything after
// them belongs to tracks.
constexpr int kSubtitleBaseItems = 3;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

Menus::Menus() {
    source_ = std::make_unique<QMenu>();
    // The source menu exists before BuildMenus runs, so its signal is connected here.
    QObject::connect(source_.get(), &QMenu::triggered, [this](QAction* action) { Chosen(action); });
}

Menus::~Menus() = default;

QAction* Menus::Add(QMenu* menu, const char* utf8, int32_t id, bool checkable) {
    QAction* action = menu->addAction(Utf8(utf8));  // owned by the menu
    action->setData(id);
    action->setCheckable(checkable);
    // A later item with the same id replaces this entry in the map; the earlier action stays in
    // its menu.
    items_[id] = action;
    return action;
}

void Menus::Forget(QAction* action) {
    // A linear search by value, since the map is keyed by id; an action that is not in the map is
    // ignored.
    for (auto item = items_.begin(); item != items_.end(); ++item) {
        if (item->second == action) {
            items_.erase(item);
            return;
        }
    }
}

void Menus::BuildMenus() {
    // Builds only once: later calls return as soon as the main menu exists.
    if (main_)
        return;
    main_ = std::make_unique<QMenu>();
    // Submenus are parented to the main menu, which deletes them along with itself; only main_,
    // page_ and source_ are held by unique_ptr.
    sound_ = new QMenu(Utf8("声道"), main_.get());
    Add(sound_, "立体声", command::kStereo, true);
    Add(sound_, "左声道", command::kLeftChannel, true);
    Add(sound_, "右声道", command::kRightChannel, true);
    Add(sound_, "左右混合", command::kMixed, true);

    ratio_ = new QMenu(Utf8("比例"), main_.get());
    Add(ratio_, "4:3", command::kRatio4x3, true);
    Add(ratio_, "16:9", command::kRatio16x9, true);
    Add(ratio_, "自动适应", command::kRatioAuto, true);

    subtitle_ = new QMenu(Utf8("字幕"), main_.get());
    Add(subtitle_, "关闭", command::kSubtitleOff, true);
    subtitle_->addSeparator();
    Add(subtitle_, "选择外挂字幕", command::kSubtitleFile, false);

    hardware_ = new QMenu(Utf8("硬解加速"), main_.get());
    Add(hardware_, "关闭", command::kHardOff, true);
    Add(hardware_, "开启", command::kHardOn, true);

    QMenu* main = main_.get();
    Add(main, "打开文件(&F)", command::kOpenFile, false);
    Add(main, "打开URL(&U)", command::kOpenUrl, false);
    main->addSeparator();
    Add(main, "播放/暂停(&P)", command::kPlayPause, false);
    Add(main, "停止(&S)", command::kStop, false)->setEnabled(false);
    main->addSeparator();
    Add(main, "置顶(&X)", command::kAlwaysOnTop, true);
    Add(main, "画质增强", command::kQuality, true);
    main->addMenu(hardware_);
    main->addSeparator();
    Add(main, "全屏(&Q)", command::kFullscreen, false);
    main->addSeparator();
    main->addMenu(sound_);
    main->addMenu(ratio_);
    main->addMenu(subtitle_);
    main->addSeparator();
    Add(main, "播放列表管理", command::kPlaylistManager, false);
    Add(main, "影视", command::kFilms, false);
    Add(main, "属性(&R)", command::kProperties, false);
    Add(main, "从头播放", command::kStartOver, false);
    main->addSeparator();
    Add(main, "启动时播放上次的频道", command::kPlayLast, true);

    page_ = std::make_unique<QMenu>();
    Add(page_.get(), "刷新(&R)", command::kRefreshPage, false);
    Add(page_.get(), "节目指南", command::kProgrammeGuide, false);
    page_->addSeparator();
    Add(page_.get(), "编辑自定义列表", command::kEditCustomList, false);
    Add(page_.get(), "播放列表管理", command::kPlaylistManager, false);
    // Its text names the list it switches to (set as the menu shows).
    Add(page_.get(), "切到内置列表", command::kSwitchList, false);

    // Submenus report their own items to the main menu's signal as well.
    QObject::connect(main, &QMenu::triggered, [this](QAction* action) { Chosen(action); });
    QObject::connect(page_.get(), &QMenu::triggered, [this](QAction* action) { Chosen(action); });
    // Leaves the subtitle menu in its base state, with the off item checked.
    ResetSubtitleMenu();
}

void Menus::Chosen(QAction* action) {
    bool ok = false;
    // Separators, submenu entries and anything else without an integer in its data fail this
    // conversion and are ignored.
    const int32_t id = action->data().toInt(&ok);
    if (!ok)
        return;
    // Choosing a checkable item flips its mark; the marks belong to the options' owners.
    if (action->isCheckable())
        action->setChecked(!action->isChecked());
    RunCommand(id);
}

void Menus::RunCommand(int32_t id) {
    const auto call = [](const auto& handler, auto... arguments) {
        if (handler)
            handler(arguments...);
    };
    const CommandHandlers& h = handlers_;
    // Source items carry ids from SourceMenuId, and the handler gets the id's offset from
    // SourceMenuId(0), which is the source index.
    if (id >= command::kFirstSource && id <= command::kLastSource) {
        call(h.switchSource, id - SourceMenuId(0));
        return;
    }
    switch (id) {
        case command::kOpenFile:
            call(h.openFile);
            break;
        case command::kOpenUrl:
            call(h.openUrl);
            break;
        case command::kPlayPause:
            call(h.togglePlayPause);
            break;
        case command::kStop:
            call(h.stop);
            break;
        case command::kAlwaysOnTop:
            call(h.toggleAlwaysOnTop);
            break;
        case command::kQuality:
            call(h.setQuality, !IsChecked(command::kQuality));
            break;
        case command::kFullscreen:
            call(h.toggleFullscreen);
            break;
        case command::kProperties:
            call(h.properties);
            break;
        case command::kStereo:
        case command::kLeftChannel:
        case command::kRightChannel:
        case command::kMixed:
            // The sound-channel and ratio handlers receive the command id itself to tell their
            // items apart.
            call(h.setSoundChannel, id);
            break;
        case command::kRatio4x3:
        case command::kRatio16x9:
        case command::kRatioAuto:
            call(h.setAspectRatio, id);
            break;
        case command::kHardOff:
            call(h.setHardwareDecoding, false);
            break;
        case command::kHardOn:
            call(h.setHardwareDecoding, true);
            break;
        case command::kRefreshPage:
            call(h.refreshPage);
            break;
        case command::kEditCustomList:
            call(h.editCustomList);
            break;
        case command::kPlaylistManager:
            call(h.playlistManager);
            break;
        case command::kFilms:
            call(h.films);
            break;
        case command::kSwitchList:
            call(h.switchList);
            break;
        case command::kProgrammeGuide:
            call(h.openGuide);
            break;
        case command::kStartOver:
            call(h.startOver);
            break;
        case command::kPlayLast:
            call(h.setPlayLast, !IsChecked(command::kPlayLast));
            break;
        case command::kSubtitleFile:
            call(h.chooseSubtitleFile);
            break;
        case command::kSubtitleOff:
            call(h.chooseSubtitleItem, id);
            break;
        default:
            // Track ids start at kFirstSubtitleTrack. A track whose action ResetSubtitleMenu has
            // removed is no longer in items_, so choosing its id does nothing.
            if (id >= command::kFirstSubtitleTrack && Find(id) != nullptr)
                call(h.chooseSubtitleItem, id);
            break;
    }
}

void Menus::ResetSubtitleMenu() {
    if (subtitle_ == nullptr)
        return;
    // A copy of the list, so removing actions inside the loop leaves the indices stable.
    QList<QAction*> actions = subtitle_->actions();
    // Starting at kSubtitleBaseItems drops the separator and tracks added by AppendSubtitleTracks
    // and keeps the three base items.
    for (qsizetype i = kSubtitleBaseItems; i < actions.size(); ++i) {
        subtitle_->removeAction(actions[i]);
        Forget(actions[i]);
        delete actions[i];  // owned by the menu, which no longer lists it
    }
    // Restores the base state: off is checked, the file item's text is reset and the file filter
    // goes back to kSubtitleFilter.
    SetChecked(command::kSubtitleOff, true);
    SetText(command::kSubtitleFile, Gbk("选择外挂字幕"));
    subtitleFilter_ = std::string(kSubtitleFilter);
}

void Menus::AppendSubtitleTracks(const std::vector<std::string>& names) {
    if (subtitle_ == nullptr)
        return;
    // Each call adds its own separator first. Ids then run from kFirstSubtitleTrack in the order
    // of the names, so three names get kFirstSubtitleTrack, +1 and +2.
    subtitle_->addSeparator();
    int32_t id = command::kFirstSubtitleTrack;
    for (const std::string& name : names) {
        // Track names go through FromLocal, unlike the built-in items, which are UTF-8 literals.
        QAction* action = subtitle_->addAction(FromLocal(name));
        action->setData(id);
        action->setCheckable(true);
        items_[id] = action;
        ++id;
    }
}

void Menus::FillSourceMenu(const std::vector<SourceEntry>& entries) {
    // Appends to whatever the source menu already holds; only ClearSourceMenu empties it.
    for (const SourceEntry& entry : entries) {
        QAction* action = source_->addAction(FromLocal(entry.label));
        const int32_t id = SourceMenuId(entry.index);
        action->setData(id);
        action->setCheckable(true);
        items_[id] = action;
    }
}

void Menus::ClearSourceMenu() {
    // Copied before the loop because removeAction changes the menu's own list.
    const QList<QAction*> actions = source_->actions();
    for (QAction* action : actions) {
        source_->removeAction(action);
        Forget(action);
        // Deleted at once rather than left for the menu's destruction, so removed actions do not
        // pile up between refills.
        delete action;
    }
}

void Menus::Show(QMenu* menu, QPoint screen) {
    if (menu == nullptr)
        return;
    // popup shows the menu and returns at once; the choice arrives later through the triggered
    // connection.
    menu->popup(screen);
}

void Menus::ShowPageMenu(QPoint screen) {
    Show(page_.get(), screen);
}

void Menus::ShowMainMenu(QPoint screen) {
    Show(main_.get(), screen);
}

void Menus::ShowSourceMenu(QPoint screen) {
    Show(source_.get(), screen);
}

QAction* Menus::Find(int32_t id) const {
    const auto item = items_.find(id);
    // Null for an id never added or already forgotten. Every setter and getter below then does
    // nothing or answers false or an empty string.
    return item == items_.end() ? nullptr : item->second;
}

void Menus::SetChecked(int32_t id, bool checked) {
    if (QAction* action = Find(id))
        action->setChecked(checked);
}

bool Menus::IsChecked(int32_t id) const {
    const QAction* action = Find(id);
    return action != nullptr && action->isChecked();
}

void Menus::SetEnabled(int32_t id, bool enabled) {
    if (QAction* action = Find(id))
        action->setEnabled(enabled);
}

bool Menus::IsEnabled(int32_t id) const {
    const QAction* action = Find(id);
    return action != nullptr && action->isEnabled();
}

// The text is converted with FromLocal here, and Text converts it back with ToLocal.
void Menus::SetText(int32_t id, std::string_view gbk) {
    if (QAction* action = Find(id))
        action->setText(FromLocal(gbk));
}

std::string Menus::Text(int32_t id) const {
    const QAction* action = Find(id);
    return action == nullptr ? std::string() : ToLocal(action->text());
}

QMenu* Menus::Menu(Id id) const {
    switch (id) {
        case Source:
            return source_.get();
        case Main:
            return main_.get();
        case SoundChannel:
            return sound_;
        case Ratio:
            return ratio_;
        case Page:
            return page_.get();
        case Subtitle:
            return subtitle_;
        case Hardware:
            return hardware_;
    }
    return nullptr;
}

}  // namespace norla
