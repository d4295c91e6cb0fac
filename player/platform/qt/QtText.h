#pragma once
// The boundary between the player's GBK texts and Qt's UTF-16 strings.
#include <QString>

#include <string>
#include <string_view>

#include "player/core/Text.h"

namespace norla {

inline QString FromLocal(std::string_view gbk) {
    return QString::fromStdString(ToUtf8(gbk));
}

inline std::string ToLocal(const QString& text) {
    return Gbk(text.toStdString());
}

}  // namespace norla
