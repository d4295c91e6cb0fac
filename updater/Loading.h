#pragma once
// The progress bar: a background bar with a centred percentage, and a dark blue foreground bar
// drawn over it from the left whose own (magenta) percentage is clipped to its width.
#include <QWidget>

class QFrame;
class QLabel;

namespace norla::quillet {

class Loading : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int ZDZHi READ ZDZHi WRITE setZDZHi)
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(bool BaiFB READ BaiFB WRITE setBaiFB)
  public:
    explicit Loading(QWidget* parent = nullptr);

    int ZDZHi() const { return maximum_; }
    void setZDZHi(int maximum) { maximum_ = maximum; }
    int Value() const { return value_; }
    void setValue(int value);
    bool BaiFB() const { return showPercent_; }
    void setBaiFB(bool show);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceForeground();

    QFrame* background_;
    QLabel* backgroundLabel_;
    QWidget* foreground_;
    QLabel* foregroundLabel_;
    int maximum_ = 100;
    int value_ = 0;
    bool showPercent_ = true;
};

}  // namespace norla::quillet
