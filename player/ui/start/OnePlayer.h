#pragma once
// One player per user: the first start listens on a local socket private to the user; a later
// start hands its command-line items to it and ends. The socket lives in $XDG_RUNTIME_DIR, or
// in a private folder under the temporary folder when the desktop set none.
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace norla {

class OnePlayer : public QObject {
  public:
    using ItemsHandler = std::function<void(const std::vector<std::string>& items)>;

    // The socket's path; empty when no private place for it exists.
    static QString SocketPath();
    // True when a running player took the items (none is fine: it only comes to the front).
    static bool HandOver(const QString& socketPath, const std::vector<std::string>& items);

    explicit OnePlayer(ItemsHandler handler);
    // Listens at the path, taking it over from a player that ended without removing it.
    bool Listen(const QString& socketPath);

  private:
    void Accept();

    ItemsHandler handler_;
    QLocalServer server_;
};

}  // namespace norla
