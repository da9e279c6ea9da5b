// CEqGraph: the frequency-response graph of one equaliser. It draws a
// logarithmic frequency axis (20 Hz .. 20 kHz) and a gain axis (+12 .. -12
// dB) with their grid and texts, the curve of the channel being edited, the
// number of every band on its handle, the outline and value of the band under
// the mouse or selected by the page, and on the output page the curves of the
// other outputs the curve toggles show (the model's editor state, which also
// holds the display mode the graphs follow).
//
// The mouse edits the bands through the filters' own drag operations: a
// band's handle (frequency and gain), its bandwidth edges, or a crossover
// handle (frequency, bounded by the other crossover). The owner's band
// handler hears of it on a 200 ms timer, queued: (band index, channel code)
// once after a drag changed a band, and again on every tick after a release
// until it clears the released flag.
//
// The graph never owns the model's objects and draws without changing a
// setting. What it draws is kept: the channels' curves are formed again, the
// other outputs' curves and the whole picture drawn again, only when a
// channel's change count (or the graph's own state) moved since.
#pragma once

#include "controls/ControlTimer.h"
#include "controls/EqGraphPainter.h"
#include "model/DeviceLock.h"
#include "model/GraphTypes.h"
#include "platform/Message.h"

#include <QRect>
#include <QWidget>

#include <functional>

class CEffectUnit;
class CFilter;
class CEqualiser;
class CPresetModel;
class COutputChannel;
class CMicInput;
class CMusicInput;
struct EditorState;

class CEqGraph : public platform::MessageTarget<QWidget> {
public:
    // What the graph shows.
    enum Mode : int {
        kModeEmpty = 0,
        kModeEffect = 1,
        kModeMic = 2,
        kModeMusic = 3,
        kModeOutput = 4
    };
    // Attach types that hand the plotting area to the model's channels.
    enum AttachType : int { kAttachMusic = 3, kAttachOutput = 4 };

    static constexpr int kTimerPeriodMs = 200;
    // The plotting area inside the control.
    static constexpr int kMarginLeft = 40, kMarginTop = 10, kMarginRight = 10, kMarginBottom = 20;
    static constexpr int kGridCount = 27;
    static constexpr int kWatermarkId = 1268;
    // Where the watermark sits in the control.
    static constexpr int kWatermarkX = 318, kWatermarkY = 65;

    explicit CEqGraph(QWidget* parent = nullptr);
    ~CEqGraph() override;

    // Who hears of a band (0..30) or crossover (31, 32) the mouse moved in
    // the model, with the channel code; queued behind the events already waiting.
    void SetBandHandler(std::function<void(int band, int channel)> handler) {
        onBand_ = std::move(handler);
    }
    // Takes the model and lays the control out; type 3 hands the plotting
    // area to every music input, type 4 to every output, so their filters
    // place curves and handles in this control's pixels. Starts the timer.
    void Attach(CPresetModel* data, int type);

    // The channel shown; an index outside its route is ignored.
    void ShowEffect();
    void ShowMic(int n);
    void ShowMusic(int n);
    void ShowOutput(int n);
    void SetMode(int mode);
    int GetMode() const { return mode_; }
    // Marks output n (0..11) for the overlay pass of modes 1 to 3, which lays
    // its curve over the picture. Nothing in the program marks an output.
    void MarkOutput(int n, bool marked);
    // Selects band `band` (-1 none) and draws the picture again. In modes 3
    // and 4 a selected band becomes the hovered band and the band code.
    void Redraw(int band);
    // Drops the hovered band, then enables or disables the graph.
    void EnableGraph(bool enable);
    virtual void Enable(bool enable);
    void StopTimer();

    // The left button was released since the last press; the owner clears it.
    bool IsReleased() const { return released_; }
    void ClearReleased() { released_ = false; }
    // The page lets go of the band the graph holds.
    void ClearHovered() { hovered_ = nullptr; }

    // --- State, for the pages and the tests ---------------------------------
    int GetBandCode() const { return bandCode_; }
    int GetChannelCode() const { return channelCode_; }
    int GetSelectedBand() const { return selectedBand_; }
    int GetOutputIndex() const { return outputIndex_; }
    CFilter* GetHovered() const { return hovered_; }
    CEqualiser* GetEq() const { return eq_; }
    bool IsOverHandle() const { return overHandle_; }
    bool IsChanged() const { return changed_; }
    QRect ClientRect() const { return clientRect_; }
    QRect PlotRect() const { return graphRect_; }
    int GridX(int i) const { return i >= 0 && i < kGridCount ? gridX_[i] : 0; }
    ControlTimer& NotifyTimer() { return timer_; }

    // What the graph draws, and what it keeps of it.
    CEqGraphPainter& Painter() { return painter_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Show(CEqualiser& eq, int kind, int mode, int channelCode);
    // The model's editor state; the start values while no model is attached.
    const EditorState& Editor() const;
    bool DisplayModeShowsGraph() const;
    // Layout of the control's rectangle; hands the plotting area on.
    void Layout();
    void HandPlotArea();
    // Which band the picture highlights (and, in modes 3 and 4, the state
    // that the selection sets).
    CFilter* Highlighted() const;
    void TakeSelection();
    // Mouse steps; the drags change the filters, under the device lock.
    bool TracksMouse() const;
    void MoveStep(GraphPoint p) REQUIRES(g_DeviceLock);
    void CrossoverStep(CFilter& h, GraphPoint p) REQUIRES(g_DeviceLock);
    void PressStep(GraphPoint p);
    void ReleaseStep();
    int CrossoverBound(const CFilter& h) const;
    void UpdateCursor();
    void OnTimer();
    void Repaint();

    std::function<void(int band, int channel)> onBand_;
    CPresetModel* data_ = nullptr;
    CEffectUnit* effect_ = nullptr;
    CMicInput* currentMic_ = nullptr;
    CMusicInput* currentMusic_ = nullptr;
    COutputChannel* currentOut_ = nullptr;
    CEqualiser* eq_ = nullptr;
    CFilter* hovered_ = nullptr;
    int gridX_[kGridCount] = {};
    QRect clientRect_;
    QRect graphRect_;
    int attachType_ = 0;
    bool overHandle_ = false;
    bool lastDragResult_ = false;
    bool changed_ = false;
    int bandCode_ = 0;
    int selectedBand_ = -1;
    int mode_ = kModeEmpty;
    int kind_ = 0;
    int channelCode_ = 0;
    int outputIndex_ = 0;
    bool marked_[12] = {};
    bool released_ = false;
    ControlTimer timer_;
    CEqGraphPainter painter_{*this};

    // The painter reads the state it draws from.
    friend class CEqGraphPainter;
};

// The name the output page gives the same graph.
using CCFStatic = CEqGraph;
