#pragma once
// The "Scales" result page with one line per visible signal on the main screen and in every zoom zone.
// (Which signals' scales changed since the last acquisition is signal/ScaleChangeFlags.h.)
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zs {

struct TDisplayTier;

// What the scales tracking needs of a result page; the result pages provide it.
class IScalesPage {
public:
    virtual ~IScalesPage() = default;
    virtual void SetHeaders(const std::string& headers, const std::string& columnWidths) = 0;
    virtual bool AllLinesDestroyed() const = 0;
    virtual void ClearAllLines() = 0;
    virtual void AddLine(uint64_t colourBits, const std::string& name) = 0;
    virtual void SetCell(int line, int column, const std::string& text) = 0;
    virtual void Rebuild() = 0;
    virtual void AllLinesCreated() = 0;
};

struct TScalesPageHooks {
    // The page of the measurement area with this caption, or none; opening one; bringing it to front.
    std::function<IScalesPage*(const std::string& caption)> GetPage;
    std::function<IScalesPage*(const std::string& caption)> OpenPage;
    std::function<void(IScalesPage*)> MakeActive;
    // Zone n of the zoom zones is drawn in the dimmed colour (false).
    std::function<bool(int zone)> ZoneDimmed;
    // The source signal of the waveform database (none: the database's own name is shown).
    std::function<int()> DatabaseSource;
};

class TZoomDefinedScales {
public:
    static constexpr int kMaxLines = 60;

    // Run from the repaint step after every acquisition and after math, database and timebase changes.
    void Update(TDisplayTier& st, bool unconditionally = false);
    // Raised by a display colour change and by the zoom settings that change the lines.
    void RequestRebuild() { FRebuildRequested = true; }

    int DisplayedLines() const { return FDisplayedLines; }

    TScalesPageHooks Hooks;

private:
    int FDisplayedLines = 0;
    std::array<int, kMaxLines> FlinesSignalsCode{};
    bool FRebuildRequested = false;
};

}  // namespace zs
