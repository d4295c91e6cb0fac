/*
 * A progress bar widget built from a sunken framed background with a centred percentage label, and
 * a coloured foreground widget over it, carrying its own label with the same text. The foreground
 * grows from the left. PlaceForeground sizes the background and both labels to the whole widget,
 * and the foreground to value over maximum. It runs at construction, on every resize and on each
 * setValue. setBaiFB shows or hides both labels together.
 */
#include "updater/Loading.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace norla::quillet {
namespace {

const QColor kBarColour(0x00, 0x00, 0xC0);   // dark blue
const QColor kOverColour(0xFF, 0x00, 0xFF);  // magenta

QLabel* MakeLabel(QWidget* bar) {
    auto* label = new QLabel(bar);
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("0%"));
    label->setObjectName(QStringLiteral("Percent"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

Loading::Loading(QWidget* parent)
    : QWidget(parent),
      background_(new QFrame(this)),
      backgroundLabel_(MakeLabel(background_)),
      foreground_(new QWidget(this)),
      foregroundLabel_(MakeLabel(foreground_)) {
    background_->setObjectName(QStringLiteral("Background"));
    background_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    foreground_->setObjectName(QStringLiteral("Foreground"));
    foreground_->setAutoFillBackground(true);
    QPalette bar = foreground_->palette();
    bar.setColor(QPalette::Window, kBarColour);
    foreground_->setPalette(bar);
    QPalette over = foregroundLabel_->palette();
    over.setColor(QPalette::WindowText, kOverColour);
    foregroundLabel_->setPalette(over);
    foregroundLabel_->hide();
    // Lays the children out once; with value_ still 0 the foreground starts at zero width.
    PlaceForeground();
}

void Loading::setValue(int value) {
    value_ = value;
    // Pending events are handled before the bar is updated, so a caller setting values from a busy
    // loop on the GUI thread still lets the window repaint.
    QCoreApplication::processEvents();
    // With a zero maximum the value is stored but neither the bar nor the text changes.
    if (maximum_ == 0)
        return;  // no scale to draw on
    // Values above the maximum are capped: value 150, maximum 100 gives 100%.
    const int shown = std::min(value_, maximum_);
    const double fraction = static_cast<double>(shown) / maximum_;
    PlaceForeground();
    // The percentage is truncated: value 2, maximum 3 gives 0.666…, shown as 66%.
    const QString text =
        QString::number(static_cast<int>(std::trunc(fraction * 100.0))) + QLatin1Char('%');
    backgroundLabel_->setText(text);
    foregroundLabel_->setText(text);
}

void Loading::setBaiFB(bool show) {
    showPercent_ = show;
    backgroundLabel_->setVisible(show);
    foregroundLabel_->setVisible(show);
}

void Loading::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceForeground();
}

void Loading::PlaceForeground() {
    background_->setGeometry(rect());
    backgroundLabel_->setGeometry(rect());
    int width = 0;
    if (maximum_ != 0) {
        const double fraction =
            std::clamp(static_cast<double>(std::min(value_, maximum_)) / maximum_, 0.0, 1.0);
        // The width is rounded rather than truncated: value 1, maximum 3 on a 200-pixel bar gives
        // 66.67, so 67 pixels.
        width = static_cast<int>(std::nearbyint(fraction * this->width()));
    }
    foreground_->setGeometry(0, 0, width, height());
    // The label keeps the whole bar's size, so the part beyond the foreground is clipped away.
    foregroundLabel_->setGeometry(rect());
}

}  // namespace norla::quillet
