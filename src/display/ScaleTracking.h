#pragma once
// Scale tracking: which signals' scales (or the screen format) changed since the last acquisition, for
// the analyses that keep results in screen coordinates; and the "Scales" result page with one line per
// visible signal on the main screen and in every zoom zone.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zs {

struct TProgramState;

struct TScalesOfSignal {
    double Fx0 = 0;
    double Fx_Div = 0;
    std::string Fx_Razm;
    double FMiddleVolt = 0;
    double FVertPos = 0;
    double Fy_div = 0;
    std::string Fy_Razm;
    int32_t FPoints = 0;
    bool Changed = false;
};

class TFlagOfScalesChange {
public:
    TFlagOfScalesChange();
    // Run once at the start of every acquisition.
    void Check_Scales_of_All_Signals_and_Detect_Modifications(TProgramState& state);
    bool GetSignalScaleChanged(int signal) const { return ScalesOfSignal.at(static_cast<size_t>(signal)).Changed; }

    uint8_t FDispFormat = 0;
    bool FDispChanged = false;
    bool FAnyChanged = false;
    std::array<TScalesOfSignal, 14> ScalesOfSignal;
};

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
    void Update(TProgramState& state, bool unconditionally = false);
    // Raised by a display colour change and by the zoom settings that change the lines.
    void RequestRebuild() { FRebuildRequested = true; }

    int DisplayedLines() const { return FDisplayedLines; }
    int LineCode(int i) const { return FlinesSignalsCode.at(static_cast<size_t>(i)); }

    TScalesPageHooks Hooks;

private:
    int FDisplayedLines = 0;
    std::array<int, kMaxLines> FlinesSignalsCode{};
    bool FRebuildRequested = false;
};

}  // namespace zs
