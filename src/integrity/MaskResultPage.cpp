/*
 * Fills the mask test's result page with its counts and answers remote queries for them. Captions
 * and numbers are written apart: one routine lays out lines and captions for the present polygons
 * and margins, another refreshes the value cells and calls the first when the page has lost its
 * lines. Both need a built mask image and read the shared mask state, so they must agree on which
 * cell belongs to which polygon. The page and the test switch close each other, with two flags
 * that keep one closing from starting a second.
 */
#include "integrity/MaskUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "common/NumericProcs.h"
#include "common/RegularFile.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "core/ModelTable.h"
#include "core/SaveRecall.h"
#include "display/DisplayPages.h"
#include "display/ParamLayers.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/StatusTexts.h"
#include "framework/HandlerKinds.h"
#include "framework/RootTreeSpider.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "integrity/IntegrityTier.h"
#include "integrity/MaskUnitParts.h"
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"

// The "Mask Test" result page, its counters and the remote answers of the test.

namespace zs {

namespace fs = std::filesystem;
using namespace maskunit;

namespace maskunit {

std::string Number(double v, int digits) {
    return TrimBlanks(FormatValueWithPrefix(ammBoth, digits, true, v, false, false, true, ""));
}

// Rebuilds the page from nothing, captions only; the numbers come from WriteMaskResults. Without a
// test, an image or a page it returns before touching a cell. Six columns serve a mask with
// margins, four one without.
void LayOutMaskPage(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    if (!TestOn(st) || !s.Image) return;
    TBottomPage* page = GetResultPage(st, mrtMask);
    if (!page) return;
    const bool margins = s.Current.FMaskMargins != 0;
    page->ClearAllLines();
    if (margins) {
        page->AllHots("Columns=6");
        page->ColumnWidths("120,120,120,120,120,120");
        page->SetRightAlign("0,2,4");
    } else {
        page->AllHots("Columns=4");
        page->ColumnWidths("150,150,150,150");
        page->SetRightAlign("0,2");
    }
    const uint32_t colour = st.Signal.Colors.SignalColorOpaque(Source(st), true);
    // Five lines exist whatever the number of polygons: two for the totals and three more for
    // polygons 1 to 3, while the right half has room for polygons 4 to 8.
    for (int l = 1; l <= 5; ++l) {
        page->AddNewLine_if_Absent(l);
        for (int c = 0; c < (margins ? 6 : 4); ++c) page->SetCellColor(l, c, colour);
    }
    page->WriteCellValue(1, 0, false, T(st, "TotalWfms"));
    page->WriteCellValue(2, 0, false, T(st, "FailedSamples"));
    const int n = s.Image->QuantityOfPolyGons();
    if (margins) {
        page->WriteCellValue(2, 2, false, T(st, "MaskHits"));
        page->WriteCellValue(1, 4, false, T(st, "Margin"));
        page->WriteCellValue(1, 5, false, std::to_string(s.Current.FMaskMargins) + "%");
        page->WriteCellValue(2, 4, false, T(st, "MarginHits"));
        for (int k = 1; k <= n; ++k) {
            page->AddNewLine_if_Absent(k + 2);
            for (int c : {0, 2, 4}) page->WriteCellValue(k + 2, c, false, FormatTextWithInt(T(st, "InPolygonN"), k));
        }
    } else {
        for (int k = 1; k <= n; ++k) {
            const int line = k <= 3 ? k + 2 : k - 3, col = k <= 3 ? 0 : 2;
            page->AddNewLine_if_Absent(line);
            page->WriteCellValue(line, col, false, FormatTextWithInt(T(st, "InPolygonN"), k));
        }
    }
    page->AllLinesCreated();
    page->ReBuildPage();
}

void WriteMaskResults(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    TBottomPage* page = GetResultPage(st, mrtMask);
    if (!page || !s.Image) return;
    // A page that was cleared has no captions any more, so it is laid out again before the values
    // go in.
    if (page->AllLinesWasDestroyed()) LayOutMaskPage(st);
    const TMaskCounters& c = s.Counters;
    const std::string hits = " " + T(st, "Hits");
    page->WriteCellValue(1, 1, true, Number(static_cast<double>(c.TotalWfms), 6));
    page->WriteCellValue(2, 1, true, Number(static_cast<double>(c.FailedSamples), 6) + hits);
    const int n = s.Image->QuantityOfPolyGons();
    const bool margins = s.Current.FMaskMargins != 0;
    for (int k = 1; k <= n; ++k) {
        const double own = static_cast<double>(c.Hits[static_cast<size_t>(k - 1)]);
        if (margins) {
            // The margin polygon of polygon k is counted in slot k + 3, which exists for k up to
            // 4; from k = 5 the index would be 8, past the end of Hits, so zero is used.
            const double mar = k + 3 < 8 ? static_cast<double>(c.Hits[static_cast<size_t>(k + 3)]) : 0;
            // With a positive margin the three cells show the margin polygon's hits, the mask's
            // own and their difference: 12 and 5 give 12, 5 and 7. With a negative margin the
            // first two show the mask's own hits and the third the margin polygon's.
            double m0 = mar, m1 = own, m2 = mar - own;
            if (s.Current.FMaskMargins < 0) m0 = m1 = own, m2 = mar;
            page->WriteCellValue(k + 2, 1, true, Number(m0, 7) + hits);
            page->WriteCellValue(k + 2, 3, true, Number(m1, 7) + hits);
            page->WriteCellValue(k + 2, 5, true, Number(m2, 7) + hits);
        } else {
            const int line = k <= 3 ? k + 2 : k - 3, col = k <= 3 ? 1 : 3;
            page->WriteCellValue(line, col, true, Number(own, 7) + hits);
        }
    }
}

void UpdateMaskTestResults(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    if (!s.Image || s.Image->QuantityOfPolyGons() == 0) return;
    const int src = Source(st);
    if (!(Testing(st) || src == snDB)) return;
    TMaskCounters& c = s.Counters;
    // A live source adds one waveform for each call, so this must run once per acquisition. The
    // database keeps its own totals, which replace the counters instead of adding to them.
    if (src != snDB) {
        c.TotalWfms += 1;
        c.TotalSamples += static_cast<uint64_t>(std::max(0, st.Signal.Signal(src).KolPointsZoom()));
    } else if (const TDataBaseObj* db = st.Signal.DataBaseObj()) {
        c.TotalWfms = static_cast<uint64_t>(std::max(0, db->GetSignalsCount()));
        c.TotalSamples = db->GetNumberOfSamples();
    }
    if (s.AcquisitionFailed) c.FailedWfms += 1;
    WriteMaskResults(st);
}

void ShowMaskPage(TIntegrityTier& st, bool on) {
    TMaskState& s = MaskMS(st);
    if (!on) {
        // When the page itself is being destroyed, the callback below has set both flags, and the
        // page must not be closed a second time from inside its own destruction.
        if (!s.MaskPageClosedByUser && !s.PageClosing) CloseResultPage(st, mrtMask);
        s.MaskPageClosedByUser = false;
        return;
    }
    s.MaskPageClosedByUser = false;
    TBottomPage* page = OpenResultPage(st, mrtMask, true);
    if (!page) return;
    TIntegrityTier* p = &st;
    // The callback keeps a pointer to the tier, which therefore has to outlive the page. It
    // switches the test off, and the flags around that call tell ShowMaskPage that the page is
    // already going.
    page->ProcedureDuringDestroy = [p] {
        TMaskState& m = MaskMS(*p);
        m.MaskPageClosedByUser = true;
        m.PageClosing = true;
        if (m.H.TestOn) m.H.TestOn->ChangeValueFromProgram(false);
        m.PageClosing = false;
    };
    LayOutMaskPage(st);
}

void OnTestOn(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    const bool on = TestOn(st);
    // Counting stops before the page and the layers change, whichever way the test was switched.
    if (s.H.Testing && MaskVal(s.H.Testing, false)) s.H.Testing->ChangeValueFromProgram(false);
    if (!on && s.H.BuildImmediate && MaskVal(s.H.BuildImmediate, false))
        s.H.BuildImmediate->ChangeValueFromProgram(false);
    ShowMaskPage(st, on);
    UpdateMaskTestSwitchers(st);
    UpdateCountEditors(st);
    UpdateMaskLayer(st);
    ShowTopText(st);
}

std::string StdsList(const TIntegrityTier& st) {
    const TMaskState& s = MaskMS(st);
    std::string r = " =";
    for (int n = 0; n < s.Standards.QuantityOfNotEmptyStandards(); ++n)
        r += "\r\n" + std::to_string(n) + ": " + s.Standards.FilledName(n) + ";";
    return r;
}

std::string MasksList(const TIntegrityTier& st) {
    const TMaskState& s = MaskMS(st);
    std::string r = " =";
    for (int i = 0; i < s.Masks.QuantityOfMasks(); ++i) {
        r += "\r\n" + std::to_string(i) + ": " + s.Masks.MaskName(i) + ";   " + s.Masks.BitRateS(i);
        r += s.Masks.TypeofLine(i).empty() ? ";" : ";   " + s.Masks.TypeofLine(i) + ";";
    }
    return r;
}

std::string UserMaskPath(const TIntegrityTier& st) {
    const TMaskState& s = MaskMS(st);
    // The stored name has no extension, so ".zcm" is added here exactly once; without a name the
    // path ends in "Noname.zcm" in the user masks folder.
    return (s.UserMaskFileName.empty() ? st.Core.Folders[UserMasksFolder] + "Noname" : s.UserMaskFileName) + ".zcm";
}

}  // namespace maskunit

// Items are matched by their beginning after trimming and upper-casing, so "allwfms" is answered
// like "ALLWFM" but echoed in full as "ALLWFMS".
std::string MaskResAnswer(TIntegrityTier& st, const std::string& argument) {
    const TMaskState& s = MaskMS(st);
    const std::string item = UpperAscii(TrimBlanks(argument));
    const TMaskCounters& c = s.Counters;
    // The item echoes as sent, a polygon's as "POLY" + its digit (+ "MAR" or "ALL"), before a value and
    // before an error text alike.
    std::string echoed = item;
    std::string value;
    if (StartsWithAscii(item, "ALLWFM"))
        value = std::to_string(c.TotalWfms);
    else if (StartsWithAscii(item, "FAILWFM"))
        value = std::to_string(c.FailedWfms);
    else if (StartsWithAscii(item, "ALLSMPL"))
        value = std::to_string(c.TotalSamples);
    else if (StartsWithAscii(item, "FAILSMPL"))
        value = std::to_string(c.FailedSamples);
    else if (StartsWithAscii(item, "POLY") && item.size() >= 5 && item[4] >= '1' && item[4] <= '8') {
        const int n = item[4] - '0';
        const int polys = s.Image ? s.Image->QuantityOfPolyGons() : s.Current.FQuantityOfPolyGons;
        echoed = item.substr(0, 5);
        if (n > polys) {
            value = "BAD POLYGON'S NUMBER";
        } else {
            const uint64_t own = c.Hits[static_cast<size_t>(n - 1)];
            // Only polygons 1 to 4 have a margin slot of their own. For a higher number, or
            // without margins, a trailing "MAR" or "ALL" is ignored and left out of the echo.
            if (s.Current.FMaskMargins == 0 || n > 4) {
                value = std::to_string(own);
            } else {
                const std::string sel = item.size() >= 8 ? item.substr(5, 3) : std::string();
                const uint64_t mar = c.Hits[static_cast<size_t>(n + 3)];
                if (sel == "MAR")
                    value = std::to_string(mar), echoed += "MAR";
                else if (sel == "ALL")
                    value = std::to_string(own + mar), echoed += "ALL";
                else
                    value = std::to_string(own);
            }
        }
    } else {
        value = "BAD PARAMETR";
    }
    return EchoedItem(st.Env(), echoed) + value;
}

}  // namespace zs
