#pragma once
// The "属性" window: the report and the address being played, both read-only. The texts are
// fixed when it opens; a new opening shows fresh values.
#include <QDialog>
#include <QPlainTextEdit>
#include <QPoint>

#include <string_view>

namespace norla {

class PropertiesWindow : public QDialog {
    Q_OBJECT

  public:
    // Texts in code page 936. Fixed size 600 x 300, centred on the screen.
    PropertiesWindow(QWidget* owner, std::string_view report, std::string_view address);

    QPlainTextEdit* ReportBox() const { return report_; }
    QPlainTextEdit* AddressBox() const { return address_; }

  protected:
    // Dragged by its client area.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QPlainTextEdit* report_;
    QPlainTextEdit* address_;
    QPoint grip_;
};

}  // namespace norla
