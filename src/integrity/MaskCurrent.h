#pragma once
// The current mask: up to eight polygons in screen coordinates (x quanta 0..4000, y rows 0..1024), how
// they were made (standard eye or pulse mask, auto mask, user mask), the builders that make them from a
// mask file, from a waveform or from its setup text, and the editing with the mouse. Builders fill a new
// shape and hand it over only when it is complete, so a damaged source never leaves half a mask.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "integrity/MaskFiles.h"
#include "integrity/MaskImage.h"

namespace zs {

struct TMaskRow {
    int N = 0;  // counted vertices
    std::vector<double> X, Y;
};

// What a mask is: everything a builder makes and the setup text keeps.
struct TMaskShape {
    double FBitPeriod = 0;
    double FRazv = 0;
    uint16_t Fx0 = 0;
    double FVoltDiv = 0;
    double FVolt128 = 0;
    TKindOfMask FKindOfMask = komNone;
    int32_t FStandardIndex = 0;
    int32_t FMskIndex = 0;
    std::string FStdMskName;
    int32_t FMaskMargins = 0;
    TTypeOfMargins FMarginsType = tomNone;
    uint8_t FQuantityOfPolyGons = 0;
    uint8_t FQuantityOfMarginsPoly = 0;
    std::array<TMaskRow, 8> FPolygons;  // mask polygon k in row k-1, margin polygon k in row k+3

    void ClearPolygons();
    // Polygon n (1..8) from file coordinates of the shape's kind, grown or shrunk by m percent (0: the
    // mask polygon itself, else margin polygon n).
    void StorePolygon(int n, int m, const TMaskVertices& v);
    // An older-series region: the coordinates of that series; `centred` is set by the first polygon of a
    // load whose first vertex lies left of -0.1 and kept for the rest of the load.
    void StoreTx5000Polygon(int n, int m, const TMaskVertices& std, const TMaskVertices* margin, bool& centred);
    // The image of the polygons (margins enabled by a non-zero margin); nullptr without mask polygons.
    std::unique_ptr<TMask_Image> MakeImage() const;
    bool StandardMaskAtTheScreen() const { return FKindOfMask == komStdEye || FKindOfMask == komStdPulse; }
};

// The user's pulse-mask file values and the standard's alignment read from a ".msk" or ".zcm".
// True with the built shape; false with `error` set when the file is damaged, or with `error` empty when
// the file is silently not built (scales out of range, a user-kind standard mask).
bool BuildStandardMask(const std::string& path, const TMaskRecord& record, int margins, TMaskShape& out,
                       std::string& error);
// A ".zcm": false with `error` empty when it is no user mask, with `error` set when damaged.
bool BuildUserMask(const std::string& path, TMaskShape& out, std::string& error);
// The text of a user-mask file: the shape's polygons in quanta and rows, with the time scale and the
// source channel's scale and offset.
std::string UserMaskFileText(const TMaskShape& m, double timePerDiv, double voltPerDiv, double offset);

// The setup text (comma text of Name=Value pairs) and its reader; a bad text leaves `out` untouched and
// answers false with the reason.
std::string MaskSetupText(const TMaskShape& m);
bool ReadMaskSetupText(const std::string& text, TMaskShape& out, std::string& error);
inline constexpr int kMaxSetupPairs = 4100;  // what the auto-mask builder can make, with room

// The auto mask of a waveform given as one row per screen column (0..4002, filled): the lower and the
// upper polygon, DeltaX columns and DeltaY rows away from it.
void BuildAutoMask(const std::vector<int>& w, int DeltaX, int DeltaY, TMaskShape& out);
// Rows per column (nearest integers, clamped to 1..1023) from points given as (column, row); the gaps are
// interpolated, the ends held. False when no point falls on the screen.
bool AutoMaskColumns(const std::vector<std::pair<double, double>>& points, std::vector<int>& w);

// The editor's view: the mask edit layer of the mask's screen.
struct TMaskEditView {
    std::function<void(int slot, const TMaskRow& row, bool selected, int selVertex)> Paint;
    std::function<void(int slot)> Clear;
    std::function<void()> Remove;  // the edit layer itself
    std::function<void()> Show;    // creates it and paints every polygon
};

class TCurrentMask : public TMaskShape {
public:
    bool FEditindMode = false;
    int FMask_MasterSignal = 0;
    int32_t FSelectedPoly = -1;
    int32_t FSelectedVertex = -1;
    bool FDraggingPoly = false;
    bool FDraggingVertex = false;
    int32_t MMouseDownX = 0;
    int32_t MMouseDownY = 0;
    bool FEnteringPolygonMode = false;
    bool FEnteringPolygonBegin = false;

    TMaskEditView View;
    std::function<void()> EditCommandsChanged;

    void AssignShape(const TMaskShape& s);
    void SetInitValueOfCurrentMask();
    void MarkMaskAsUser();
    void RemovePolygonAt(int p);
    void ClrEditedPolygon(int p) { RemovePolygonAt(p); }

    // --- Editing (positions in quanta and rows) ---
    void AddVertexToEnteringPolygon(int x, int y);
    void MouseDoun(int poly, int vertex, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp() { FDraggingPoly = FDraggingVertex = false; }
    bool Dragging() const { return FDraggingPoly || FDraggingVertex; }
    void CheckAndCloseOrDeleteLastEnteringPolygon();
    void BeginEnteringNewPolygon();
    void AddVertexAfterSelected();
    void DelSelectedVertex();
    void DelSelectedPolygon();
    void PaintAll();

private:
    void Repaint(int slot);
    void Changed() {
        if (EditCommandsChanged) EditCommandsChanged();
    }
};

}  // namespace zs
