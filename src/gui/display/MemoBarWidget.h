#pragma once
// The window of a record bar: it blits the bar's raster and repaints when the bar asks.
#include <QWidget>

namespace zs {

class TMyMemoBar;

class TMemoBarWidget : public QWidget {
    Q_OBJECT
public:
    TMemoBarWidget(TMyMemoBar& bar, QWidget* parent = nullptr);
    ~TMemoBarWidget() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TMyMemoBar& FBar;
};

}  // namespace zs
