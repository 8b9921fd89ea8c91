#pragma once
// The logo at the right of the measurement area, shown while that area is wide enough. The picture is
// drawn by the program itself.
#include <QImage>
#include <QWidget>

#include <cstdint>

namespace zs {

class TLogoWidget : public QWidget {
    Q_OBJECT
public:
    explicit TLogoWidget(QWidget* panel);
    void SetScreenColor(uint32_t colour);  // $00BBGGRR
    static const QImage& Picture();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor FBackground = Qt::black;
};

// Places the logo on the panel (made on the first call), shown on a panel at least 883 pixels wide and
// hidden otherwise.
void ShowOrHideLogo(QWidget* panel, uint32_t screenColour);
void HideLogo(QWidget* panel);

}  // namespace zs
