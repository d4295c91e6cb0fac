/*
 * Shows every line of the source list (playlists, programme guides and Xtream accounts) in a table
 * and edits it through a column of buttons. Each edit loads the list file fresh, changes it, and
 * goes through Save, which rebuilds the table, schedules a channel count and calls the change
 * callback. Failures come back as GBK text that Tell shows in a warning. Logins, downloads and
 * counting run through RunWorkerWait with a deadline, and their results live in shared objects
 * that the worker captures, so the results stay alive however the wait ends. states_ and
 * failures_, keyed by kind and address, carry counts, refresh times and failure texts across
 * Reload calls.
 */
#include "player/ui/dialogs/PlaylistManager.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>

#include "player/channels/PlaylistLines.h"
#include "player/core/SettingsStore.h"
#include "player/core/Text.h"
#include "player/guide/GuideSources.h"
#include "player/platform/qt/QtText.h"
#include "player/platform/qt/WorkerWait.h"
#include "player/xtream/XtreamClient.h"
#include "player/xtream/XtreamLines.h"
#include "player/xtream/XtreamLive.h"

namespace norla {
namespace {

// These are the table's column indices. kRefreshed also counts the text columns Reload fills from
// strings, and kColumns is the table's width.
enum Column { kName, kKind, kAddress, kState, kChannels, kRefreshed, kColumns };

// A login and its six lists, each within its own deadline.
constexpr std::chrono::milliseconds kAccountIdle =
    kXtreamListDeadline * 6 + std::chrono::seconds(20);
// Each wait allows five seconds beyond the fetch's own deadline.
constexpr std::chrono::milliseconds kPlaylistIdle = kPlaylistDeadline + std::chrono::seconds(5);
constexpr std::chrono::milliseconds kGuideIdle = kGuideDeadline + std::chrono::seconds(5);
// Reading the copies of a few lists of the largest size.
constexpr std::chrono::milliseconds kCountIdle{30000};

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

std::string ReadFailure() {
    return Gbk("无法读取自定义列表（tv.txt）。");
}

// Gives the state column's text. For Xtream it is the state kept in the account's folder, or empty
// when the address does not parse. For a remote playlist it says whether its downloaded copy
// exists. It is empty for everything else, guides and local playlists included.
std::string StateOf(const std::filesystem::path& run, const SourceLine& source) {
    if (source.kind == SourceKind::Xtream) {
        const auto server = ParseServerAddress(source.address);
        return server ? ReadXtreamKept(XtreamFolder(run, server->account)).state : std::string();
    }
    if (source.kind == SourceKind::Playlist) {
        const auto place = PlaylistPlaceOf(std::string(kPlaylistScheme) + source.address, run);
        std::error_code error;
        // The error_code overload makes a filesystem error count as not downloaded instead of
        // throwing.
        if (place && place->remote)
            return std::filesystem::exists(place->file, error) ? Gbk("已下载") : Gbk("未下载");
    }
    return {};
}

// Builds the key of states_ and failures_: the kind's number, a newline, then the address. For
// example, kind 1 with "a.m3u" gives "1\na.m3u". A rename keeps the key, but a changed address
// starts a new one.
std::string KeyOf(const SourceLine& source) {
    return std::to_string(static_cast<int>(source.kind)) + "\n" + source.address;
}

// A time of 0 or less means never refreshed and leaves the cell empty; otherwise it is shown in
// local time as yyyy-MM-dd HH:mm.
QString RefreshedText(int64_t refreshed) {
    return refreshed > 0 ? QDateTime::fromSecsSinceEpoch(refreshed).toString(
                               QStringLiteral("yyyy-MM-dd HH:mm"))
                         : QString();
}

}  // namespace

PlaylistManagerWindow::PlaylistManagerWindow(QWidget* owner, std::filesystem::path runDirectory,
                                             SettingsStore& store, std::function<void()> changed)
    : QWidget(owner, Qt::Window),
      runDirectory_(std::move(runDirectory)),
      store_(store),
      changed_(std::move(changed)),
      table_(new QTableWidget(0, kColumns, this)) {
    setWindowTitle(Utf8("播放列表管理"));
    setAttribute(Qt::WA_DeleteOnClose);
    table_->setHorizontalHeaderLabels(
        {Utf8("名称"), Utf8("类型"), Utf8("地址"), Utf8("状态"), Utf8("频道"), Utf8("上次刷新")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QVBoxLayout;
    // Buttons are stacked in the order they are added, and the stretch below pushes "关闭" to the
    // bottom.
    const auto button = [&](const char* text, std::function<void()> action) {
        auto* pushButton = new QPushButton(Utf8(text), this);
        connect(pushButton, &QPushButton::clicked, this, std::move(action));
        buttons->addWidget(pushButton);
    };
    button("添加播放列表", [this] { AskToAdd(SourceKind::Playlist); });
    button("添加节目指南", [this] { AskToAdd(SourceKind::Guide); });
    button("添加 Xtream 账户", [this] { AskForAccount(-1); });
    // With no row selected, this passes -1 and so behaves like adding a new account.
    button("编辑账户", [this] { AskForAccount(SelectedRow()); });
    button("重命名", [this] {
        const int row = SelectedRow();
        if (row < 0)
            return;
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, Utf8("重命名"), Utf8("名称："), QLineEdit::Normal,
                                  table_->item(row, kName)->text(), &ok);
        // A cancelled dialog changes nothing, but an empty name is still passed to Rename.
        if (ok)
            Tell(Rename(row, ToLocal(name)));
    });
    button("上移", [this] { Tell(Move(SelectedRow(), true)); });
    button("下移", [this] { Tell(Move(SelectedRow(), false)); });
    button("刷新", [this] { Tell(Refresh(SelectedRow())); });
    button("删除", [this] { Tell(Remove(SelectedRow())); });
    buttons->addStretch();
    button("关闭", [this] { close(); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(900, 360);
    Reload();
    // Counting is deferred to the event loop, so the constructor returns before the worker wait.
    QTimer::singleShot(0, this, [this] { CountChannels(); });
}

void PlaylistManagerWindow::Reload() {
    const auto list = SourceListFile::Load(runDirectory_);
    const std::vector<SourceLine> sources = list ? list->Sources() : std::vector<SourceLine>();
    table_->setRowCount(static_cast<int>(sources.size()));
    for (int row = 0; row < static_cast<int>(sources.size()); ++row) {
        const SourceLine& source = sources[static_cast<size_t>(row)];
        // Both lookups use the same key, so a source whose address changed finds no old state or
        // failure.
        const auto state = states_.find(KeyOf(source));
        const auto failure = failures_.find(KeyOf(source));
        std::string channels;
        // A stored failure text takes the channel cell ahead of any count, and a state without a
        // count leaves the cell empty.
        if (failure != failures_.end())
            channels = failure->second;
        else if (state != states_.end() && state->second.channels)
            channels = std::to_string(*state->second.channels);
        // Holds the five text cells from kName to kChannels. The refreshed cell comes from the
        // state's time, or 0 when the source has no state.
        const std::string texts[kRefreshed] = {source.name, SourceKindText(source.kind),
                                               source.address, StateOf(runDirectory_, source),
                                               channels};
        for (int column = 0; column < kRefreshed; ++column)
            table_->setItem(row, column, new QTableWidgetItem(FromLocal(texts[column])));
        table_->setItem(row, kRefreshed,
                        new QTableWidgetItem(
                            RefreshedText(state != states_.end() ? state->second.refreshed : 0)));
    }
}

void PlaylistManagerWindow::CountChannels() {
    const auto list = SourceListFile::Load(runDirectory_);
    if (!list)
        return;
    auto counted = std::make_shared<std::map<std::string, SourceState>>();
    // Every source is read on one worker, and the stop token ends the loop between sources.
    const bool finished = RunWorkerWait(
        [sources = list->Sources(), run = runDirectory_, counted](std::stop_token stop) {
            for (const SourceLine& source : sources) {
                if (stop.stop_requested())
                    return;
                (*counted)[KeyOf(source)] = ReadSourceState(run, source);
            }
        },
        kCountIdle);
    // When the wait ran out, nothing is kept: states_ and the table stay as they were, even for
    // sources already read.
    if (!finished)
        return;
    // This replaces states_ whole, so entries for sources no longer listed drop out.
    states_ = std::move(*counted);
    Reload();
}

int PlaylistManagerWindow::SelectedRow() const {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    // With single-row selection, all selected items lie in one row. -1 means nothing is selected,
    // which the row-based actions treat as nothing to do.
    return selected.isEmpty() ? -1 : selected.front()->row();
}

// Empty text means success, and nothing is shown.
void PlaylistManagerWindow::Tell(const std::string& failure) {
    if (!failure.empty())
        QMessageBox::warning(this, Utf8("播放列表管理"), FromLocal(failure));
}

// Only after a successful write is the table rebuilt, the count rescheduled and the change
// callback called; a failed write leaves the table as it was.
std::string PlaylistManagerWindow::Save(SourceListFile& list) {
    if (!list.Save())
        return Gbk("无法写入自定义列表（tv.txt）。");
    Reload();
    QTimer::singleShot(0, this, [this] { CountChannels(); });
    if (changed_)
        changed_();
    return {};
}

void PlaylistManagerWindow::AskToAdd(SourceKind kind) {
    bool ok = false;
    const QString address =
        QInputDialog::getText(this, FromLocal(SourceKindText(kind)), Utf8("地址或文件路径："),
                              QLineEdit::Normal, {}, &ok);
    // Cancel or a blank address stops before the name is asked for.
    if (!ok || address.trimmed().isEmpty())
        return;
    const QString name = QInputDialog::getText(this, FromLocal(SourceKindText(kind)),
                                               Utf8("名称："), QLineEdit::Normal, {}, &ok);
    // Cancelling the name dialog adds nothing, but an empty name is accepted.
    if (ok)
        Tell(AddSource(kind, ToLocal(name), ToLocal(address.trimmed())));
}

void PlaylistManagerWindow::AskForAccount(int row) {
    // The dialog lives on the stack and runs modally through exec; the fields are parented to it
    // and go with it.
    QDialog dialog(this);
    dialog.setWindowTitle(Utf8("Xtream 账户"));
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    auto* server = new QLineEdit(&dialog);
    auto* user = new QLineEdit(&dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    server->setPlaceholderText(QStringLiteral("http://host:8080"));
    // Editing prefills the server and user from the row's address and locks the name. The password
    // stays empty, which TryAccount reads as keeping the stored one.
    if (row >= 0) {
        const auto typed = ParseServerAddress(ToLocal(table_->item(row, kAddress)->text()));
        name->setText(table_->item(row, kName)->text());
        name->setEnabled(false);
        if (typed) {
            server->setText(FromLocal(typed->account.server));
            user->setText(FromLocal(typed->account.user));
        }
    }
    form->addRow(Utf8("名称："), name);
    form->addRow(Utf8("服务器："), server);
    form->addRow(Utf8("用户名："), user);
    form->addRow(Utf8("密码："), password);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Row -1 adds an account; any other row edits that row.
    Tell(row >= 0 ? EditAccount(row, ToLocal(server->text()), ToLocal(user->text()),
                                ToLocal(password->text()))
                  : AddAccount(ToLocal(name->text()), ToLocal(server->text()),
                               ToLocal(user->text()), ToLocal(password->text())));
}

std::string PlaylistManagerWindow::AddSource(SourceKind kind, std::string name,
                                             std::string address) {
    auto list = SourceListFile::Load(runDirectory_);
    if (!list)
        return ReadFailure();
    // Only playlists are checked here, and the address must resolve to a playlist place. Guides
    // are stored without a check.
    if (kind == SourceKind::Playlist &&
        !PlaylistPlaceOf(std::string(kPlaylistScheme) + Trim(address), runDirectory_)) {
        return Gbk("不是播放列表的地址或文件路径：") + address;
    }
    list->Add({std::move(name), kind, std::move(address)});
    return Save(*list);
}

// The account starts from the parsed server address, and a typed user or password overrides it.
// With no typed password and none in the address, the stored protected one is used. The login and
// a full refresh run on a worker, and the password is written to the protected store only after a
// working login, before the caller saves the line.
std::string PlaylistManagerWindow::TryAccount(const std::string& server, const std::string& user,
                                              const std::string& password, XtreamAccount& account) {
    const std::optional<TypedServer> typed = ParseServerAddress(server);
    if (!typed)
        return Gbk("无法登录：服务器地址无效");
    account = typed->account;
    if (!user.empty())
        account.user = user;
    if (!password.empty())
        account.password = password;
    else if (!typed->hadPassword)
        account.password = store_.ReadProtectedText(XtreamPasswordName(account));
    if (account.user.empty())
        return Gbk("无法登录：没有用户名");
    // Tried on a worker before anything is saved; its lists are fetched at once when it works.
    auto outcome = std::make_shared<XtreamRefresh>();
    const bool finished = RunWorkerWait(
        [account, run = runDirectory_, outcome](std::stop_token stop) {
            XtreamClient client(account);
            outcome->login = client.Login(std::time(nullptr), stop);
            // The refresh replaces the whole outcome, so the login checked afterwards is the
            // refresh's own.
            if (outcome->login.ok && !stop.stop_requested())
                *outcome = RefreshXtreamAccount(run, account, std::time(nullptr), stop);
        },
        kAccountIdle);
    // A wait that ran out is reported as no answer from the server.
    if (!finished)
        return Gbk("无法登录：服务器没有回答");
    if (!outcome->login.ok)
        return outcome->login.failure;
    if (!store_.WriteProtectedText(XtreamPasswordName(account), account.password))
        return Gbk("无法保存密码。");
    return {};
}

std::string PlaylistManagerWindow::AddAccount(std::string name, std::string server,
                                              std::string user, std::string password) {
    auto list = SourceListFile::Load(runDirectory_);
    if (!list)
        return ReadFailure();
    XtreamAccount account;
    const std::string failure = TryAccount(server, user, password, account);
    if (!failure.empty())
        return failure;
    // The line's address comes from ServerWithUser(account), not from the typed server text.
    list->Add({std::move(name), SourceKind::Xtream, ServerWithUser(account)});
    return Save(*list);
}

std::string PlaylistManagerWindow::EditAccount(int row, std::string server, std::string user,
                                               std::string password) {
    auto list = SourceListFile::Load(runDirectory_);
    if (!list)
        return ReadFailure();
    const std::vector<SourceLine> sources = list->Sources();
    // A row out of range, or one that is not an Xtream line, returns empty, so nothing is tried
    // and no message appears.
    if (row < 0 || row >= static_cast<int>(sources.size()) ||
        sources[static_cast<size_t>(row)].kind != SourceKind::Xtream) {
        return {};
    }
    XtreamAccount account;
    const std::string failure = TryAccount(server, user, password, account);
    if (!failure.empty())
        return failure;
    // Only the address changes; the line keeps its name and position.
    list->SetAddress(static_cast<size_t>(row), ServerWithUser(account));
    return Save(*list);
}

std::string PlaylistManagerWindow::Rename(int row, std::string name) {
    auto list = SourceListFile::Load(runDirectory_);
    if (!list)
        return ReadFailure();
    // When the list's Rename refuses, there is nothing to save and no message is shown.
    if (row < 0 || !list->Rename(static_cast<size_t>(row), name))
        return {};
    return Save(*list);
}

std::string PlaylistManagerWindow::Move(int row, bool up) {
    auto list = SourceListFile::Load(runDirectory_);
    if (!list)
        return ReadFailure();
    if (row < 0 || !list->Move(static_cast<size_t>(row), up))
        return {};
    const std::string failure = Save(*list);
    // The line's new row is selected so that repeated presses keep moving the same line.
    const int moved = up ? row - 1 : row + 1;
    table_->selectRow(moved);
    return failure;
}

std::string PlaylistManagerWindow::Remove(int row) {
    auto list = SourceListFile::Load(runDirectory_);
    if (!list)
        return ReadFailure();
    const std::vector<SourceLine> sources = list->Sources();
    if (row < 0 || row >= static_cast<int>(sources.size()))
        return {};
    // The line is copied before Remove because it is needed after it leaves the list.
    const SourceLine removed = sources[static_cast<size_t>(row)];
    list->Remove(static_cast<size_t>(row));
    const std::string failure = Save(*list);
    if (failure.empty() && removed.kind == SourceKind::Xtream) {
        // The password goes with the last line of its account.
        if (const auto typed = ParseServerAddress(removed.address)) {
            // Accounts are compared by XtreamPasswordName, so lines for the same account share one
            // stored password. It is blanked only when no such line is left.
            const std::vector<SourceLine> left = list->Sources();
            const bool stillListed =
                std::any_of(left.begin(), left.end(), [&](const SourceLine& other) {
                    const auto same = ParseServerAddress(other.address);
                    return other.kind == SourceKind::Xtream && same &&
                           XtreamPasswordName(same->account) == XtreamPasswordName(typed->account);
                });
            if (!stillListed)
                store_.WriteSettingText(XtreamPasswordName(typed->account), "");
        }
    }
    return failure;
}

// Downloads one source again and records its new state. A local playlist or guide, or an Xtream
// line that FindXtreamLine does not find, returns empty at once without touching failures_ or the
// table.
std::string PlaylistManagerWindow::Refresh(int row) {
    const auto list = SourceListFile::Load(runDirectory_);
    if (!list)
        return ReadFailure();
    const std::vector<SourceLine> sources = list->Sources();
    if (row < 0 || row >= static_cast<int>(sources.size()))
        return {};
    const SourceLine source = sources[static_cast<size_t>(row)];
    std::string failure;
    if (source.kind == SourceKind::Xtream) {
        // The account is looked up by the line's name, not its address.
        const std::optional<XtreamLine> line = FindXtreamLine(runDirectory_, store_, source.name);
        if (!line)
            return {};
        auto outcome = std::make_shared<XtreamRefresh>();
        auto state = std::make_shared<SourceState>();
        const bool finished = RunWorkerWait(
            [account = line->account, run = runDirectory_, outcome, state,
             source](std::stop_token stop) {
                *outcome = RefreshXtreamAccount(run, account, std::time(nullptr), stop);
                *state = ReadSourceState(run, source);
            },
            kAccountIdle);
        // The text is no answer when the wait ran out; otherwise it is the login's failure text,
        // empty when the login worked.
        failure = !finished           ? Gbk("无法登录：服务器没有回答")
                  : outcome->login.ok ? std::string()
                                      : outcome->login.failure;
        // The state is kept only when the worker finished; a wait that ran out leaves the old
        // state.
        if (finished)
            states_[KeyOf(source)] = *state;
    } else if (source.kind == SourceKind::Playlist) {
        const auto place =
            PlaylistPlaceOf(std::string(kPlaylistScheme) + source.address, runDirectory_);
        if (!place || !place->remote)
            return {};
        // The result starts as Failed, so a wait that ran out is reported as a failed download.
        auto fetched = std::make_shared<PlaylistFetch>(PlaylistFetch::Failed);
        auto state = std::make_shared<SourceState>();
        if (RunWorkerWait(
                [address = place->address, run = runDirectory_, fetched, state,
                 source](std::stop_token stop) {
                    *fetched = FetchPlaylistCopy(address, run, stop);
                    *state = ReadSourceState(run, source);
                },
                kPlaylistIdle)) {
            states_[KeyOf(source)] = *state;
        }
        // Refused means something was fetched, but it was not a playlist.
        if (*fetched == PlaylistFetch::Failed)
            failure = Gbk("无法下载播放列表。");
        else if (*fetched == PlaylistFetch::Refused)
            failure = Gbk("地址给出的不是播放列表。");
    } else if (source.kind == SourceKind::Guide) {
        const auto place = GuidePlaceOf(source.address, runDirectory_);
        if (!place || !place->remote)
            return {};
        auto fetched = std::make_shared<GuideFetch>(GuideFetch::Failed);
        auto state = std::make_shared<SourceState>();
        if (RunWorkerWait(
                [address = place->address, run = runDirectory_, fetched, state,
                 source](std::stop_token stop) {
                    *fetched = FetchGuideCopy(address, run, stop);
                    *state = ReadSourceState(run, source);
                },
                kGuideIdle)) {
            states_[KeyOf(source)] = *state;
        }
        // The guide results map to messages the same way as the playlist ones above.
        if (*fetched == GuideFetch::Failed)
            failure = Gbk("无法下载节目指南。");
        else if (*fetched == GuideFetch::Refused)
            failure = Gbk("地址给出的不是节目指南。");
    }
    // Shown in the row too, until a refresh of that source works.
    if (failure.empty())
        failures_.erase(KeyOf(source));
    else
        failures_[KeyOf(source)] = failure;
    // The rebuild shows the new state, or the failure text in the channel cell. The change
    // callback runs even when the refresh failed.
    Reload();
    if (changed_)
        changed_();
    return failure;
}

}  // namespace norla
