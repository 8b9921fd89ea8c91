/*
 * Works out, from the display source and that source's settings, the group and editor names a side
 * menu binds to, and returns them as a value that can be compared with an earlier one. No state is
 * kept or changed here, and a setting that is not found counts as its fallback.
 */
#include "analysis/MeasSideMenu.h"

#include <algorithm>

#include "analysis/MeasCatalogue.h"
#include "analysis/MeasInternal.h"
#include "framework/HandlerKinds.h"

namespace zs {

using namespace meas;

namespace {

int RadioOf(const TAnalysisTier& st, const std::string& path, int fallback) {
    const auto* h =
        dynamic_cast<const TRadioSwApplHandler*>(const_cast<TAnalysisTier&>(st).Root().FindHandlerOfFullMnemonic(path));
    return h ? h->GetValueForProgram() : fallback;
}

}  // namespace

TMeasMenuBinding MeasMenuBinding(const TAnalysisTier& st) {
    TMeasMenuBinding b;
    const int src = std::clamp<int>(ValueOr(M(st).H.DisplSrc, 0), 0, snM4);
    const bool magnitude = Sig(st, src).IsModule();
    b.TraceToTraceEnabled = MeasOn(st) && !magnitude;
    b.SourceGroup = MeasSourceMnemonic(src);
    b.FftGroup = src <= snCh4 ? "N/U" : b.SourceGroup;
    b.FftPanelVisible = magnitude;
    const std::string g = "Meas:" + b.SourceGroup + ":";
    // Unit 0 is percent and binds the percent editors; volts and divisions both bind the editors
    // that work in quanta.
    const bool percent = RadioOf(st, g + "Unit", 0) == 0;
    b.UpperThresh = percent ? "UpThPerc" : "UpThresh";
    b.MiddleThresh = percent ? "MidThPerc" : "MidThresh";
    b.LowerThresh = percent ? "LowThPerc" : "LowThresh";
    const bool marker = RadioOf(st, g + "MargMode", 1) == 1;
    b.LeftMargin = marker ? "LeftMarker" : "LeftSlope";
    b.RightMargin = marker ? "RightMarker" : "RightSlope";
    const bool weight = ValueOr(M(st).H.StatMode, 0) == 2;
    b.StatEditor = weight ? ":Meas:Weight" : ":Meas:Window";
    b.StatHelpContext = weight ? 790 : 788;
    b.StatLabel = Text(st, weight ? "UpWEIGHT" : "UpWAVEFORMS");
    return b;
}

}  // namespace zs
