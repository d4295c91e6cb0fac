#pragma once
// The open-file dialog for local media.
#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace norla {

// "Description|*.a;*.b|…" pairs as a Qt name filter: "Description (*.a *.b);;…".
QString QtNameFilter(std::string_view gbkFilter);

// The filter of the open-file dialog, in the "|" form.
std::string MediaFileFilter();

// Asks for a media file; the chosen full path (GBK), or empty when cancelled.
std::string AskMediaFile(QWidget* owner);

}  // namespace norla
