// One filter as the equaliser graph shows it and the mouse edits it: the
// size of the plotting area, the filter's handle, bandwidth edge handles
// and value label, the outline of its response curve, and the drags of its
// handles. Each filter (Filter.h) owns one.
//
// Graph coordinates: the plotting area's own pixels are offset by 40 to the
// right and 10 down in the graph window, which every rectangle and point
// below is given in.
#pragma once

#include "model/DeviceLock.h"
#include "model/GraphTypes.h"
#include "model/ValueScale.h"

#include <array>
#include <string>

class CFilter;

class CFilterOnGraph {
public:
    explicit CFilterOnGraph(CFilter& filter) : filter_(filter) {}
    CFilterOnGraph(const CFilterOnGraph&) = delete;
    CFilterOnGraph& operator=(const CFilterOnGraph&) = delete;

    // Stores the size, places the handle and the x of the curve points.
    void SetGraphRect(const GraphRect& plotArea) REQUIRES(g_DeviceLock);
    int GetGraphWidth() const { return graphWidth_; }
    int GetGraphHeight() const { return graphHeight_; }
    // The handle of a band or of a crossover, as the filter's handle mode is.
    void Relayout() REQUIRES(g_DeviceLock);
    // Handle of a band or shelf (16 x 16, moved in frequency and gain), its
    // value label box, then its bandwidth edges.
    void LayoutBandHandle() REQUIRES(g_DeviceLock);
    // The two 8 x 8 bandwidth edge handles, 10 pixels outside the band's
    // edge frequencies.
    void LayoutEdgeHandles() REQUIRES(g_DeviceLock);
    // Handle of a crossover (moved in frequency only) and its label box.
    void LayoutCrossoverHandle() REQUIRES(g_DeviceLock);
    // The value label for the handle; kept with the handles and returned.
    std::string FormatHandleLabel();

    // Where the graph draws the filter: its handle, the two bandwidth edge
    // handles, and the value label's box and text.
    struct Handles {
        GraphRect handle;
        GraphRect leftEdge;
        GraphRect rightEdge;
        GraphRect label;
        std::string labelText;
    };
    const Handles& GetHandles() const { return handles_; }
    // Outline of the curve: 0 and 242 the 0 dB anchors at the two ends of the
    // plotting area, 1..241 the curve.
    using Outline = std::array<GraphPoint, kFreqTableSize + 2>;
    const Outline& GetCurvePoints() const;
    // The filter's curve changed: the outline's y follow it when the outline
    // is next read (the graph outlines one filter of the hundreds whose
    // curves it sums).
    void CurveChanged() const { pointsStale_ = true; }

    // --- Dragging with the mouse (points in graph window pixels) -------------
    // Remembers where in the handle it was grabbed.
    void BeginHandleDrag(GraphPoint point);
    // Moves a band or shelf handle: frequency from x (not for a graphic-EQ
    // band), gain from y within +-12 dB. 1 when frequency or gain code
    // changed (or the handle reached the top edge), else 0; crossovers 0.
    int DragHandleTo(GraphPoint point) REQUIRES(g_DeviceLock);
    // Remembers where the edge being dragged was grabbed.
    void DragEdgeHandle(GraphPoint point);
    // Bandwidth (0.05 .. 3.00 octaves) from the x of the dragged edge.
    int DragBandwidthEdge(GraphPoint point) REQUIRES(g_DeviceLock);
    // Moves a crossover handle; a high-pass stays at or below the other
    // crossover's frequency, a low-pass at or above it (by the drag option).
    // 1 when the frequency was set, else 0.
    int DragCrossoverHandle(GraphPoint point, int otherFreq) REQUIRES(g_DeviceLock);

    // The graph's state of the mouse over this filter's handles.
    struct Interaction {
        int overHandle = 0;
        int overLeftEdge = 0;
        int overRightEdge = 0;
        int draggingHandle = 0;
        int draggingLeftEdge = 0;
        int draggingRightEdge = 0;
        // Where the handle or an edge was grabbed, kept while it is dragged.
        GraphPoint dragOffset;
        int leftEdgeDragOffset = 0;
        int rightEdgeDragOffset = 0;
    };
    Interaction& GetInteraction() { return interaction_; }

private:
    // Label box from the handle's left edge to `extend` past its right, or
    // `widthAtEnd` wide against the right end when the handle is within
    // `reach` of it.
    void PlaceLabelFromHandle(int reach, int widthAtEnd, int extend);

    CFilter& filter_;
    Handles handles_;
    Interaction interaction_;
    int graphWidth_ = 0;
    int graphHeight_ = 0;
    mutable bool pointsStale_ = false;
    mutable Outline curvePoints_{};
};
