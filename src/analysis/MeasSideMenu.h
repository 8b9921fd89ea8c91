#pragma once
// What the measurement side menu binds to, without Qt: the parameter and definition panels follow the
// display source, the threshold and margin editors the source's unit and margin mode, the statistics
// editor the statistics mode; the trace-to-trace button is usable only for time-domain measurements.
#include <string>

namespace zs {

struct TAnalysisTier;

struct TMeasMenuBinding {
    bool TraceToTraceEnabled = false;
    // Group of the scalar parameter panel and of the four definition panels: the source's mnemonic.
    std::string SourceGroup;
    // Group of the spectrum parameter panel: the source for F1..M4, "N/U" for the channels.
    std::string FftGroup;
    bool FftPanelVisible = false;  // a magnitude spectrum is measured
    std::string UpperThresh, MiddleThresh, LowerThresh;
    std::string LeftMargin, RightMargin;
    std::string StatEditor;  // absolute
    int StatHelpContext = 0;
    std::string StatLabel;  // language text
    bool operator==(const TMeasMenuBinding&) const = default;
};
TMeasMenuBinding MeasMenuBinding(const TAnalysisTier& st);

}  // namespace zs
