#pragma once
// The branch places service window's logic: how the eight interleaved converter branches of channel 1
// deviate from their middle value while the instrument runs in real time at a chosen decimation. Showing
// the window puts channel 1 and the converter into a fixed test set-up; hiding it ends the test, re-reads
// the vertical calibration and gives channel 1 back the display, offset, scale and band it had before, and
// the time base back when a decimation changed it.
#include <array>
#include <memory>
#include <string>

namespace zs {

struct TInstrumentTier;
class TSignalObj;

struct TBranchGraph {
    double Middle = 0;
    std::array<double, 8> Values{};
    int Value = 0;  // kept as given, not drawn
};

// What the paint box draws: the reference deviation, the marked branch (red) and each bar's height in
// pixels above (positive) or below the middle line, for a paint box `height` pixels high.
struct TBranchBars {
    static constexpr int kHeaderHeight = 19;
    double Reference = 1;
    int Marked = -1;
    std::array<int, 8> Heights{};
};
TBranchBars BranchBars(const TBranchGraph& g, int height);
// A column's header: its number as three binary digits ("000" .. "111").
std::string BranchHeaderText(int branch);
// The branches of the last record of a signal: point i belongs to branch i mod 8; each value is the
// mean of its branch's points, the middle the mean of the eight. False without points.
bool BranchGraphOfSignal(const TSignalObj& o, TBranchGraph& g);

// "Dec1" while "Dec100" is 0 allows 1, 2, 4 and 10 onwards only. A value typed (direct) is corrected in
// place; a step from v (fine or coarse) gives the next allowed value. True when the rule set v.
bool Dec1AllowedValue(double& v, bool direct, bool increase, bool fine);

// The decimation settings under "SHADOW:BrnchPlcs:" (once; again does nothing).
void RegisterBranchPlacesCommands(TInstrumentTier& st);
// After either decimation setting: Dec1's lower limit and rule, the timebase exactly at real time with
// 5000 points and a period of (Dec100 + Dec1) x 2 ns, and the resulting decimation in "DecRes".
void ApplyBranchDecimation(TInstrumentTier& st);

class TBranchPlacesSession {
public:
    // The test set-up: Ch1 on, -0.6 V offset (remembered as its previous offset), 0.2 V/div, Narrow
    // band, its Narrow converter gain at -64, the converter test command 10, the decimation settings.
    void Show(TInstrumentTier& st);
    // The end of the test (command 11), the vertical calibration read again and its changed flag
    // cleared, Ch1's display, offset, scale and band as they were before Show, and the time base too
    // when a decimation changed it.
    void Hide(TInstrumentTier& st);
    bool Shown() const { return FShown; }

private:
    bool FShown = false;
    double FOffset = 0, FScale = 0, FPreviousOffset = 0;
    int FBand = 0;
    bool FDisplay = true;
    int FSamplingMode = 0, FRecordLength = 0;
    double FSamplePeriod = 0;
    // Counts the showings: a hide's set-up, taken back once the instrument has answered, is left alone when
    // the window has been shown again meanwhile.
    std::shared_ptr<int> FShowings = std::make_shared<int>(0);
};

}  // namespace zs
