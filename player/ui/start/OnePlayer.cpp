/*
 * Keeps one player per user through a local socket. SocketPath picks a folder only the user can
 * enter. HandOver sends items as newline-separated text and blocks until the bytes are written.
 * Listen makes the first start the server, clearing a socket left by a player that ended. Accept
 * buffers each connection until the peer disconnects, within a time limit and a size cap, and then
 * passes the non-empty lines to the handler.
 */
#include "player/ui/start/OnePlayer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "player/platform/MediaAddress.h"
#include "player/platform/qt/LogCategories.h"

namespace norla {

namespace {

// The connect and write waits block a starting process, so they are bounded, and the read deadline
// and the 262144-byte cap bound what one sender can make the running player hold.
constexpr int kConnectMs = 2000;
constexpr int kWriteMs = 5000;
constexpr std::chrono::milliseconds kReadDeadline{5000};
constexpr qsizetype kMessageCap = 256 * 1024;
constexpr QLatin1StringView kSocketName("norla.socket");

// An existing folder (not a link) that is ours with no access for others: nobody else can put
// a socket of their own in the player's place.
bool OwnedPrivateFolder(const QByteArray& native) {
    // lstat, not stat, so a symbolic link is refused even when it points to a private folder; mode
    // 0700 passes and 0750 fails the 077 test.
    struct stat info {};
    return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// A folder only this user can enter: made with mode 0700, or an existing private one.
bool PrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // An existing folder is not taken on trust: it must still pass the owner and mode check.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return OwnedPrivateFolder(native);
}

}  // namespace

QString OnePlayer::SocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative or non-private runtime folder falls back to the temporary folder rather than
    // failing outright.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        if (OwnedPrivateFolder(QFile::encodeName(runtime)))
            return QDir(runtime).filePath(kSocketName);
        qCWarning(lcApp) << "the runtime folder is not private, not used for the socket:"
                         << runtime;
    }
    // The uid in the name gives each user a folder of their own, for example norla-1000 for uid
    // 1000.
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("norla-%1").arg(::getuid()));
    if (!PrivateFolder(folder)) {
        qCWarning(lcApp) << "no private folder for the one-player socket:" << folder;
        return {};
    }
    return QDir(folder).filePath(kSocketName);
}

bool OnePlayer::HandOver(const QString& socketPath, const std::vector<std::string>& items) {
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // No answer within 2 seconds means no player is listening, and the caller goes on to start one
    // itself.
    if (!socket.waitForConnected(kConnectMs))
        return false;
    // One item a line: items never hold a line break (control characters are refused).
    QByteArray message;
    for (const std::string& item : items)
        message.append(item.data(), static_cast<qsizetype>(item.size())).append('\n');
    socket.write(message);
    // Each round waits up to 5 seconds for more of the message to leave, and a stall returns
    // false.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteMs)) {
            qCWarning(lcApp) << "the running player did not take the arguments:"
                             << socket.errorString();
            return false;
        }
    }
    // The server reads the lines only on disconnect, so the disconnect marks the message complete.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteMs);
    return true;
}

OnePlayer::OnePlayer(ItemsHandler handler) : handler_(std::move(handler)) {
    // UserAccessOption restricts the socket to the current user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

bool OnePlayer::Listen(const QString& socketPath) {
    if (socketPath.isEmpty())
        return false;
    if (server_.listen(socketPath))
        return true;
    // A player that started at the same moment owns it; otherwise it is a stale socket of an
    // ended player.
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    // When a listen fails, a probe connection tells a live owner from a leftover socket file; here
    // a live player answered, so the path is left alone.
    if (probe.waitForConnected(kConnectMs)) {
        qCWarning(lcApp) << "another player listens at" << socketPath;
        return false;
    }
    // Nobody answered: the stale file is removed and the listen is tried once more.
    QLocalServer::removeServer(socketPath);
    if (server_.listen(socketPath))
        return true;
    qCWarning(lcApp) << "cannot listen for later starts at" << socketPath << ":"
                     << server_.errorString();
    return false;
}

void OnePlayer::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // The socket is parented here so it is owned until its disconnected handler schedules its
        // deletion.
        socket->setParent(this);
        struct Message {
            QByteArray bytes;
            bool dropped = false;
        };
        // This is shared by the callbacks, which outlive this loop pass; dropped tells the
        // disconnected handler that the timer or the size check has already given up.
        const auto message = std::make_shared<Message>();
        const auto drop = [socket, message](const char* why) {
            qCWarning(lcApp) << "a later start's arguments dropped:" << why;
            message->dropped = true;
            socket->abort();
        };
        // The timer's context is the socket, so a socket deleted after a timely disconnect never
        // sees it fire, and abort() leads into the disconnected handler with dropped set.
        QTimer::singleShot(kReadDeadline, socket, [drop] { drop("not sent in time"); });
        connect(socket, &QLocalSocket::readyRead, socket, [socket, message, drop] {
            message->bytes.append(socket->readAll());
            // For example, 262145 buffered bytes exceed the cap and abort the connection.
            if (message->bytes.size() > kMessageCap)
                drop("too long");
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
            socket->deleteLater();
            if (message->dropped)
                return;
            // Bytes still buffered at the disconnect are read too, and the cap is checked again.
            message->bytes.append(socket->readAll());
            if (message->bytes.size() > kMessageCap) {
                qCWarning(lcApp) << "a later start's arguments dropped: too long";
                return;
            }
            std::vector<std::string> items;
            // The trailing newline leaves an empty last piece, which is skipped; a sender with no
            // items still reaches the handler with an empty list.
            for (const QByteArray& line : message->bytes.split('\n')) {
                const std::string item = line.toStdString();
                if (!item.empty() && !HasControlCharacter(item))
                    items.push_back(item);
            }
            handler_(items);
        });
    }
}

}  // namespace norla
