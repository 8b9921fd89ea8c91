#pragma once
// Annotations: small text boxes with pointer lines that the analyses draw on a screen to show where a
// value was taken. Up to eight labels form one set; each label goes onto annotation layer 1 or 2 of its
// source's screen. A pixel of the layer knows which labels cover it, so labels overlap and come apart
// without disturbing each other: the lowest-numbered label shows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/ScreenLayer.h"

namespace zs {

struct TDisplayTier;

inline constexpr int kAnnLabels = 8;
inline constexpr int kAnnNoPosition = 349525;

struct TAnnLabelParam {
    uint8_t NoAnns = 0;  // annotation layer 1 or 2; 0 = not in use
    bool OnA = false;
    uint8_t Src = 0;
    int QuantX = 0;               // 4000 per screen width
    int QuantY = kAnnNoPosition;  // 1024 per screen height, from the bottom
    int QuantX2 = 0;
    bool SinglePeriod = false;  // the pointer in the second colour
    std::string NewText;
    uint8_t View = 0;  // pointer shape 0..7; above 7 text only
    bool YellowColor = false;
};
// Labels 1..8 are elements 0..7.
using TAnnsAray = std::array<TAnnLabelParam, kAnnLabels>;

// The pointer shapes (a label's View) by what they point at: a place from the left or the right, a width
// from below its left or right end, a level across the screen, a span from x to x2, and an edge of the
// eye with its tick, from the left or the right.
enum TAnnView : uint8_t { avLeft, avRight, avDutyLeft, avDutyRight, avVolt, avVoltPer, avEyeLeft, avEyeRight };

// --- Operations on a label set (label numbers 1..8; another number is a range error) ---
void DefineAnnLabelOfLayer1(TAnnsAray& a, int label, int source, bool yellow, const std::string& text, int view);
void DefineAnnLabelOfLayer2(TAnnsAray& a, int label, int source, bool yellow, const std::string& text, int view);
void SetAnnLabelText(TAnnsAray& a, int label, const std::string& text);
// The text followed by " (" count ")" when count is above 1.
void SetAnnLabelTextWithCount(TAnnsAray& a, int label, const std::string& text, int count);
void SetAnnLabelOn(TAnnsAray& a, int label, bool on);
void SetAllAnnLabelsOn(TAnnsAray& a, bool on);
void SetAnnLabelQuantX(TAnnsAray& a, int label, double x);
void SetAnnLabelQuantX2(TAnnsAray& a, int label, double x2);
// A vertical value outside 1..1024 becomes "no position".
void SetAnnLabelQuantY(TAnnsAray& a, int label, double y);
void SetAnnLabelQuantXY(TAnnsAray& a, int label, double x, double y);
int GetAnnLabelQuantX(const TAnnsAray& a, int label);
int GetAnnLabelQuantY(const TAnnsAray& a, int label);
int GetAnnLabelQuantX2(const TAnnsAray& a, int label);
void SetAnnLabelSinglePeriod(TAnnsAray& a, int label, bool v);
void SetSinglePeriodOfLabels1To4(TAnnsAray& a, bool v);
void SetSinglePeriodOfLabels3To4(TAnnsAray& a, bool v);
void CopyAnnLabelPosition(TAnnsAray& a, int to, int from);

enum TKindOfAnnotation : uint8_t { tkaNone, tkaMeasure, tkaNRZ, tkaRZ, tkaPAM4, tkaReflect };

// Which parameter of each kind of analysis is annotated (-1 none).
class TAnnotatedParametrs {
public:
    TAnnotatedParametrs() { FAnnotatedParams.fill(-1); }
    int GetAnnotatedParametr(TKindOfAnnotation kind) const { return FAnnotatedParams.at(kind); }
    void SetAnnotatedParametr(TKindOfAnnotation kind, int index);  // tkaNone is an assertion
    TKindOfAnnotation KindOfAnnotation() const { return FKindOfAnnotation; }
    void SetKindOfAnnotation(TKindOfAnnotation k) { FKindOfAnnotation = k; }

private:
    std::array<int, 6> FAnnotatedParams{};
    TKindOfAnnotation FKindOfAnnotation = tkaNone;
};

struct TAnnotationUnit {
    TAnnotatedParametrs Params;
    int HighestLabel = 0;  // the highest label number defined so far
};

class TAnnotationLayer : public TScreenLayer {
public:
    TAnnotationLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY);

    // Adds, moves or clears label 1..8 (inside one screen update).
    void AddMoveOrClearLabel(int label, const TAnnLabelParam& p);
    uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const override;
    void ClearMe() override;

    bool LabelCreated(int label) const { return FTextParams.at(static_cast<size_t>(label - 1)).NoAnns != 0; }
    // How often a label's text box was rendered (a move does not render it again).
    int TextRenders() const { return FTextRenders; }
    // The pixel of label n's text box's top-left corner as drawn.
    int BoxLeft(int label) const { return FParameters.at(static_cast<size_t>(label - 1)).BoxLeft; }
    int BoxTop(int label) const { return FParameters.at(static_cast<size_t>(label - 1)).BoxTop; }
    int BoxWidth(int label) const { return FGraphicParams.at(static_cast<size_t>(label - 1)).W; }

private:
    struct TDrawn {
        bool Drawn = false;
        int X = 0, Y = 0, X2 = 0;
        uint8_t View = 0;
        bool SinglePeriod = false;
        int BoxLeft = 0, BoxTop = 0;
    };
    struct TBox {
        int W = 0, H = 0;
        std::vector<uint8_t> Mask;  // W x H, row-major, 1 = frame or text
    };
    void RenderBox(int label);
    void Place(int label);
    // Draws (or, with erase, removes) label n's pixels.
    void Shape(int label, bool erase);
    void Pixel(int label, int px, int py, int code, bool erase);
    void HLine(int label, int x0, int x1, int y, int code, bool erase);
    void VLine(int label, int x, int y0, int y1, int code, bool erase);
    void Arrow(int label, int ax, int y, int d, int code, bool erase);
    void Erase(int label);
    void Draw(int label);

    std::vector<uint32_t> FColorPoints;
    std::array<TAnnLabelParam, kAnnLabels> FTextParams{};
    std::array<TDrawn, kAnnLabels> FParameters{};
    std::array<TBox, kAnnLabels> FGraphicParams{};
    int FTextRenders = 0;
};

// --- The unit ---
// For each label with layer 1 or 2 the annotation layer of that number on its source's screen adds,
// moves or clears it. Nothing without a screen panel.
void ShowAnnLabels(TDisplayTier& st, const TAnnsAray& a);
// The highest label number 0, annotation layers 1 and 2 freed, the kind none.
void ClearAnnotations(TDisplayTier& st);
// After parameter n of the present kind left its list.
void AnnotatedParamRemoved(TDisplayTier& st, int n);
// After parameter n of the given kind left its list: its annotated index follows whether or not the kind
// is shown now; the labels are cleared only when the annotated parameter of the kind shown goes.
void AnnotatedParamRemoved(TDisplayTier& st, TKindOfAnnotation kind, int n);
TAnnotationLayer* GetAnnotationLayer(TDisplayTier& st, int layer, int source);

}  // namespace zs
