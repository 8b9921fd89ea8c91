#pragma once
// Paces how often a top-level window is painted and handed to the window system: an update request that
// comes less than one frame after the last one waits for the rest of that frame, and what was asked for
// meanwhile is painted together. A run of fast acquisitions then paints the window at the display's
// pace, not once per acquisition: each paint copies the screens' pixels to the window system and waits
// for it, which with many acquisitions per second cost as much as the acquisitions themselves.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace zs::gui {

class TFramePacer : public QObject {
public:
    static constexpr int kFrameMs = 16;
    explicit TFramePacer(QWidget* window, int frameMs = kFrameMs);
    ~TFramePacer() override;
    // Paints held back so far (for tests).
    int Deferred() const { return FDeferredCount; }
    // Runs just before each paint the pacer lets through (the screens compose what waits, serving the
    // remote clients between parts); not again while it runs.
    std::function<void()> BeforePaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintNow();
    void Prepare();
    QWidget* FWindow;
    int FFrameMs;
    QElapsedTimer FLast;
    QTimer FLater;
    bool FPainting = false;
    bool FPreparing = false;
    int FDeferredCount = 0;
};

}  // namespace zs::gui
