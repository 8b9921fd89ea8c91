#pragma once
// What the histogram side menu binds to, without its widgets: the count editor follows "Hist:RunUntil",
// the window editors the window axis, the scale and offset editors the axis and the scale type.
#include <string>

namespace zs {

struct TAnalysisTier;

struct THistMenuBinding {
    std::string CountMnemonic;  // "NWfm" or "NSample", relative to "Hist"
    std::string CountLabel;     // "# of Waveforms" or "# of Samples"
    std::string WindowPrefix;   // "WVert:" or "WHor:", followed by "Left", "Right", "Top", "Bottom"
    std::string ScaleMnemonic;  // "VertScale", "VertDBScale", "HorScale" or "HorDBScale"
    std::string OffsetMnemonic;
};

THistMenuBinding HistMenuBinding(TAnalysisTier& st);

}  // namespace zs
