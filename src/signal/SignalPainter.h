#pragma once
// Painting a signal onto its screen layers after it was (re)computed, and fading its live trace.
namespace zs {

class ISignalLayer;
struct TSignalState;

// Zone 0 is the main layer, 1..4 the zoom zones. Nothing for an absent signal or without a layer.
void PaintSignalOnLayer(TSignalState& st, ISignalLayer* layer, int s, int zone);
// The same for a complex spectrum: half the record, no state check and no mask test.
void PaintComplexSpectrumOnLayer(TSignalState& st, ISignalLayer* layer, int s, int zone);
// True when a layer was painted.
bool RepaintSignalOnMainLayer(TSignalState& st, int s);
bool RepaintSignalOnZoomLayer(TSignalState& st, int s, int zone);
void RepaintSignalAndZooms(TSignalState& st, int s);
void ClearOnlyLiveSignal(TSignalState& st, int s);
void ClearOnlyLiveZoomZoneOfSignal(TSignalState& st, int s, int zone);
void ClearLiveSignalAndZooms(TSignalState& st, int s);

}  // namespace zs
