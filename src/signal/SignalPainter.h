#pragma once
// Painting a signal onto its screen layers after it was (re)computed, and fading its live trace.
namespace zs {

class ISignalLayer;
struct TSignalState;

// Zone 0 is the main layer, 1..4 the zoom zones. Nothing for an absent signal or without a layer.
void PaintSignalOnLayer(TSignalState& sg, ISignalLayer* layer, int sn, int zone);
// The same for a complex spectrum: half the record, no state check and no mask test.
void PaintComplexSpectrumOnLayer(TSignalState& sg, ISignalLayer* layer, int sn, int zone);
// True when a layer was painted.
bool RepaintSignalOnMainLayer(TSignalState& sg, int sn);
bool RepaintSignalOnZoomLayer(TSignalState& sg, int sn, int zone);
void RepaintSignalAndZooms(TSignalState& sg, int sn);
void ClearOnlyLiveSignal(TSignalState& sg, int sn);
void ClearOnlyLiveZoomZoneOfSignal(TSignalState& sg, int sn, int zone);
void ClearLiveSignalAndZooms(TSignalState& sg, int sn);

}  // namespace zs
