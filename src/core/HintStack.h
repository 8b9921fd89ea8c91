#pragma once
// On-screen hints: short messages laid over the scope screen. The newest hint is on top and visible;
// a hint is permanent or timed, and a "stacked" hint survives being covered by a newer one and comes
// back with the time it had left. Every hint has a key word by which its owner updates or removes it.
// Each hint draws itself in a window of its own, made by the screen the stack is bound to.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zs {

enum THintType : uint8_t { htInfo, htError };

// A hint's window: a small text screen over the scope screen. Colours are $00BBGGRR.
class IHintWindow {
public:
    virtual ~IHintWindow() = default;
    virtual void SetDimensionAndScreenColor(int left, int top, int width, int height, uint32_t color) = 0;
    virtual void SetFontColor(uint32_t color) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Draws text clipped into the rectangle (left, top, right, bottom), filling it with the background.
    virtual void PutTextAtRectWithoutRefreshRect(int left, int top, int right, int bottom, int xOffset,
                                                 const std::string& text, int yOffset) = 0;
    // Height of a blank in the window's font, and the width of a text.
    virtual int LineHeight() const = 0;
    virtual int TextWidth(const std::string& text) const = 0;
};

// The screen control hint windows belong to.
class IHintScreen {
public:
    virtual ~IHintScreen() = default;
    virtual std::unique_ptr<IHintWindow> CreateHintWindow(const std::string& name) = 0;
};

struct THintColors {
    uint32_t Text;
    uint32_t Background;
};
THintColors HintColorsOf(THintType type);

// Splits a hint into one or two lines for a width, preferring breaks after "\", a blank or "-".
std::vector<std::string> SplitHintText(const std::string& text, int width,
                                       const std::function<int(const std::string&)>& textWidth);

class THintStack {
public:
    // The timer of the top hint and the clock; the window's timer calls TopHintExpired.
    struct TTimer {
        std::function<void(int ms)> Start;
        std::function<void()> Stop;
        std::function<double()> NowMs;  // a monotonic clock in milliseconds
    };

    explicit THintStack(TTimer timer = {});
    ~THintStack();
    THintStack(const THintStack&) = delete;
    THintStack& operator=(const THintStack&) = delete;

    void SetTimer(TTimer timer) { FTimer = std::move(timer); }

    int AddHint(const std::string& S, int aTimeMs, bool aStacked, THintType ahintType);
    int UpdateHint(int CurHintKeyWord, const std::string& S, int aTimeMs, bool aStacked, THintType ahintType);
    void DelHint(int aHintKeyWord);
    // Binds the stack to a screen (none hides every hint) and sets the windows' geometry.
    void SetScrAndDimensions(IHintScreen* aCRT, int l, int w, int t);
    // The top hint's time ran out.
    void TopHintExpired();

    size_t Count() const { return FHints.size(); }
    // The text of the hint at index i (0 = bottom), and its time left to run.
    const std::string& Text(size_t i) const { return FHints.at(i).Text; }
    int TimeMs(size_t i) const { return FHints.at(i).Hint->FTimeMs; }
    bool Visible() const { return FVisible; }

private:
    struct TMyHint {
        int FHintKeyWord = 0;
        bool FStacked = false;
        int FTimeMs = 0;
        THintType FHintType = htInfo;
        std::unique_ptr<IHintWindow> FHintWindow;
        bool FTwoString = false;
        bool NotFirstTime = false;
    };
    struct TEntry {
        std::string Text;
        std::unique_ptr<TMyHint> Hint;
    };

    int FindText(const std::string& S) const;
    int FindKeyWord(int k) const;
    void DropTopIfUnstacked();
    void DrawHintNoAndSetTimer(size_t n);
    void DrawOrUpdateHint(TEntry& e);
    void DeleteTop();
    void StartTimer(int ms);
    void StopTimer();
    double Now() const { return FTimer.NowMs ? FTimer.NowMs() : 0.0; }

    int FNextKeyWord = 0;
    double FTimeOfTopHintStart = 0;
    std::vector<TEntry> FHints;
    TTimer FTimer;
    bool FTimerRunning = false;
    int FTimerInterval = 0;
    int FWidth = 0, FTop = 0, FLeft = 0;
    IHintScreen* FCRT = nullptr;
    bool FVisible = false;
    int FWindowNumber = 0;
};

}  // namespace zs
