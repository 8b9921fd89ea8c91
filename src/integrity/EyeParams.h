#pragma once
// The NRZ and RZ eye parameters: each a formula over the eye geometry and the eye hit histogram, with
// its unit. The catalogues give each parameter's item mnemonic (of its selector) and language key.
#include <functional>
#include <span>
#include <string>

#include "display/Annotations.h"
#include "integrity/EyeBox.h"

namespace zs {

enum TEye_ParamsAxis : uint8_t { eyeAxisX, eyeAxisY };

struct TEyeCatalogueItem {
    const char* Mnemonic;
    const char* Key;
};

// Time (X) and amplitude (Y) catalogues of a type; PAM4 items carry the same word twice.
std::span<const TEyeCatalogueItem> EyeCatalogue(TTypeOfEYE_On type, TEye_ParamsAxis axis);
// "Mnem1,Mnem2,..." of a catalogue, for its selector.
std::string EyeCatalogueMnemonics(TTypeOfEYE_On type, TEye_ParamsAxis axis);
// The amplitude items that stay disabled: average power (no power reading exists) and the extinction
// ratios.
uint64_t EyeDisabledItems(TTypeOfEYE_On type, TEye_ParamsAxis axis);

// The source's axes on the screen cells: t(x) = T0 + x * TPerColumn, v(y) = V0 + y * VPerRow.
struct TEyeAxes {
    double T0 = 0, TPerColumn = 1;
    double V0 = 0, VPerRow = 1;
    std::string U = "V", H = "s";
    double t(double x) const { return T0 + x * TPerColumn; }
    double v(double y) const { return V0 + y * VPerRow; }
};

struct TEyeResult {
    double Value = NoPointValue;
    std::string Unit;
    bool Defined() const { return Value > NoPointValue; }
};

// The parameter n of the axis for an NRZ or RZ eye whose geometry was found in h; the parameters of one
// acquisition share the window sums of w (made for h after the acquisition was added). With anns, the
// labels' places (columns as X quanta, rows as Y quanta) are set from the quantities the value was taken
// from; a label whose place was not found has none.
TEyeResult CalcNrzParam(TFullHist& h, TEyeWindows& w, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                        TEye_ParamsAxis axis, int n, TAnnsAray* anns = nullptr);
TEyeResult CalcRzParam(TFullHist& h, TEyeWindows& w, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                       TEye_ParamsAxis axis, int n, TAnnsAray* anns = nullptr);
TEyeResult CalcNrzParam(TFullHist& h, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                        TEye_ParamsAxis axis, int n);
TEyeResult CalcRzParam(TFullHist& h, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                       TEye_ParamsAxis axis, int n);

// The language text of a key.
using TEyeTextOf = std::function<std::string(const char* key)>;
// The labels of parameter n, on annotation layer 1 of the source, with their texts and pointer shapes; the
// other labels are left unused and the places are kept.
void DefineEyeAnnLabels(TAnnsAray& a, TTypeOfEYE_On type, TEye_ParamsAxis axis, int n, int source,
                        const TEyeDefinition& d, const TEyeTextOf& text);
// The texts that follow a calculation: the rise and fall thresholds in %, the sides of a PAM4 skew.
void UpdateEyeAnnTexts(TAnnsAray& a, TTypeOfEYE_On type, TEye_ParamsAxis axis, int n, double result,
                       const TEyeDefinition& d, const TEyeTextOf& text);

}  // namespace zs
