#pragma once
// Colours and cursors shared by the player's windows.
#include <QColor>
#include <QCursor>

namespace norla {

inline const QColor kWindowColour(43, 49, 65);
inline const QColor kLabelTextColour(128, 128, 128);
inline const QColor kPopupColour(75, 75, 75);
inline const QColor kPopupTextColour(236, 236, 236);
inline const QColor kPlayedColour(56, 90, 37);
inline const QColor kVolumeLevelColour(20, 130, 40);

// The controls' cursor and the main window's cursor, made from the resource pictures.
QCursor ControlCursor();
QCursor MainCursor();

}  // namespace norla
