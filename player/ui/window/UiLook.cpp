/*
 * Builds both cursors from resource pictures, each with its hot spot at pixel (2, 2).
 */
#include "player/ui/window/UiLook.h"

#include <QPixmap>

namespace norla {

QCursor ControlCursor() {
    return QCursor(QPixmap(QStringLiteral(":/cursor-control.png")), 2, 2);
}

QCursor MainCursor() {
    return QCursor(QPixmap(QStringLiteral(":/cursor-main.png")), 2, 2);
}

}  // namespace norla
