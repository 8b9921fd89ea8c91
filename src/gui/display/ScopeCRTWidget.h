#pragma once
// The screen panel's window: one screen widget per screen of the panel, rebuilt with the screens; its
// size is the panel's.
#include <QWidget>

#include <vector>

namespace zs {

class TScopeCRT;
class TScreenWidget;
class TMemoBarWidget;

class TScopeCRTWidget : public QWidget {
    Q_OBJECT
public:
    TScopeCRTWidget(TScopeCRT& panel, QWidget* parent = nullptr);
    ~TScopeCRTWidget() override;

    const std::vector<TScreenWidget*>& ScreenWidgets() const { return FScreens; }
    // Makes a window for every screen of the panel and drops those of screens that are gone.
    void SyncScreens();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TScopeCRT& FPanel;
    std::vector<TScreenWidget*> FScreens;
    TMemoBarWidget* FMemoBars[2] = {};
};

}  // namespace zs
