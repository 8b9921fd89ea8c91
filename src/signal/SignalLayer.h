#pragma once
// What the signal painters need of a screen's signal layer. The display's layers implement it.
namespace zs {

class ISignalLayer {
public:
    virtual ~ISignalLayer() = default;
    // Starts painting one signal; the layer clears itself when length, left time or time per division changed.
    virtual void NewBeginSignalPainting(int points, bool isChannel, double horZoomFactor, int reserved, double leftTime,
                                        double timePerDiv, double triggerLabelVolt, double voltPerDiv, double position,
                                        double zeroValue) = 0;
    virtual void FillAbscissDensityArray(int source) = 0;
    virtual void BeginUpdate() = 0;
    // One point, or a gap for NoPointValue.
    virtual void NewAddPoint_Or_NaN_OfSignal(int pointIndex, double value, double time) = 0;
    // Points from .. to - 1 in turn, point i with values[i] at time i * spacing + first: the same as one
    // call each, with what a layer checks per call checked once.
    virtual void NewAddPoints(int from, int to, const double* values, double spacing, double first) {
        for (int i = from; i < to; ++i) NewAddPoint_Or_NaN_OfSignal(i, values[i], i * spacing + first);
    }
    virtual void FinishOfSignal(int extreme) = 0;
    virtual void EndUpdate() = 0;
    // Fades the live trace.
    virtual void FadeLiveGraph() = 0;
    // The next part of a random equivalent-time acquisition carries on the trace painted so far.
    virtual void ContinueNewPartOfRandomSignal() {}
};

}  // namespace zs
