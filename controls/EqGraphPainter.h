// CEqGraphPainter: what the equaliser graph draws. The background with the
// axis texts, the grid, the curve of the channel being edited with its band
// labels, edge handles and value label, and the layers of other outputs'
// curves (those the curve toggles show, and the overlay pass of the other
// modes).
//
// It reads the graph's state and never changes a setting. What it draws is
// kept: the whole picture and each layer are drawn again only when what they
// are drawn from (the channels' change counts, the graph's state) moved.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

class CEqGraph;
class COutputChannel;
class QColor;
class QPainter;

class CEqGraphPainter {
public:
    explicit CEqGraphPainter(const CEqGraph& graph) : graph_(graph) {}

    // Draws the whole control into a painter in the control's coordinates
    // (what a paint event shows).
    void PaintTo(QPainter& painter);
    // Forgets everything drawn (another model: its counts say nothing), or
    // only the whole picture (a hidden graph keeps none).
    void DropPictures();
    void DropPicture() { picture_ = {}; }
    // How many times the whole picture, and a layer of other outputs'
    // curves, were drawn (a seam for the tests).
    int PictureDraws() const { return pictureDraws_; }
    int LayerDraws() const { return layerDraws_; }

private:
    // Everything the picture is drawn from, for a painter like target.
    std::vector<std::uint64_t> PictureKey(const QPainter& target, qreal dpr) const;
    void DrawPicture(QPainter& p);
    void PaintBackground(QPainter& p) const;
    void PaintPicture(QPainter& p);
    void PaintGrid(QPainter& p, int divisions) const;
    void PaintOverlayPass(QPainter& p);
    void PaintShownOutputs(QPainter& p);
    // The other outputs shown by their toggles, each as its index and the
    // change count of its curve (brought up to date here).
    std::vector<std::uint64_t> ShownOutputsKey(std::vector<COutputChannel*>* shown) const;
    void PaintChannelCurve(QPainter& p);
    void PaintBandLabels(QPainter& p, bool colourSelected) const;
    void PaintEdgeHandles(QPainter& p, const QColor& pen) const;
    void PaintValueLabel(QPainter& p, const QColor& colour) const;

    const CEqGraph& graph_;
    // Curves of outputs other than the one edited, drawn over a clear
    // plotting area and kept while none of them changes (a drag changes only
    // the current one): the outputs shown by their toggles, and the overlay
    // pass of the other modes.
    struct CurvesLayer {
        QImage image;
        QRect area;
        std::vector<std::uint64_t> key; // output by output: index, change count
    };
    CurvesLayer shownLayer_;
    CurvesLayer overlayLayer_;
    // The whole control as last drawn, and what it was drawn from.
    struct PictureState {
        std::vector<std::uint64_t> key;
        QImage image;
    };
    PictureState picture_;
    int pictureDraws_ = 0;
    int layerDraws_ = 0;
};
