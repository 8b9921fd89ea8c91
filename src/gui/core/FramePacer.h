#pragma once
// Paces how often a top-level window is painted and handed to the window system: an update request that
// comes less than one frame after the last one waits for the rest of that frame, and what was asked for
// meanwhile is painted together. A run of fast acquisitions then paints the window at the display's
// pace, not once per acquisition: each paint copies the screens' pixels to the window system and waits
// for it, which with many acquisitions per second cost as much as the acquisitions themselves.
// While nobody can see the window (a platform without a screen, the window minimized or hidden) nothing
// is composed or painted at all: the paint is owed, and given when the window is seen again or when a
// copy of the screen asks for it (PaintOwedNow). A grab renders the widgets themselves and needs none.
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
    // Paints let through so far, and update requests dropped because nobody could see the window.
    int Painted() const { return FPaintedCount; }
    int Unseen() const { return FUnseenCount; }
    // Runs just before each paint the pacer lets through (the screens compose what waits, serving the
    // remote clients between parts); not again while it runs.
    std::function<void()> BeforePaint;
    // Whether anybody can see the window; by default not on the offscreen platform, nor while the window
    // is hidden, minimized or not exposed. Tests of the pacing put their own.
    std::function<bool()> Seen;
    // Gives the paint owed while nobody could see the window, now (a screen copy reads the window system's
    // copy of the window).
    void PaintOwedNow();
    // The same for every top-level window that has a pacer.
    static void PaintAllOwedNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsSeen() const;
    // The frame's paint: given when somebody sees the window, owed otherwise.
    void PaintNow();
    void Paint();
    void Prepare();
    QWidget* FWindow;
    int FFrameMs;
    QElapsedTimer FLast;
    QTimer FLater;
    // While a paint is owed to a window nobody sees: looks now and then whether it is seen again.
    QTimer FLook;
    bool FPainting = false;
    bool FPreparing = false;
    bool FOwed = false;
    int FDeferredCount = 0;
    int FPaintedCount = 0;
    int FUnseenCount = 0;
};

}  // namespace zs::gui
