// The output page as its parts see it (the band columns, the crossover, the
// level panel, the focus ring and the router of the controls' notices): the
// current output and the outputs linked to it, stored values shown through
// the spins, the page's window, controls and graph, the other parts, and the
// program's hosts the page was given. The page implements it; the parts
// reach nothing else of the page.
#pragma once

#include <set>
#include <utility>
#include <vector>

class CEqGraph;
class CPresetModel;
class COutputChannel;
class CNumSpin;
class COutputBandPanel;
class COutputControls;
class COutputCrossoverPanel;
class COutputLevelPanel;
class IOutputEdits;
class IOutputTransfers;
class QWidget;

// One refresh's meeting with values outside their fields' ranges.
struct OutputRefreshCheck {
    int output = 0;
    bool asked = false;
    bool refused = false;
    std::set<std::pair<int, int>> found; // (spin id, stored value)
};

class IOutputPanelHost {
public:
    virtual ~IOutputPanelHost() = default;

    // ---- the model --------------------------------------------------------
    virtual CPresetModel* Data() const = 0;
    // The output the page edits (the model's editor state).
    virtual int CurrentOutput() const = 0;
    // The current output, fetched again from the model.
    virtual COutputChannel* CurrentOut() const = 0;
    // The outputs other than the current one that share its link key.
    virtual std::vector<COutputChannel*> LinkedOutputs() const = 0;

    // ---- values shown through spins ----------------------------------------
    // For a handler: outside the spin's range the data-exception question is
    // asked; Yes asks the view for the device's data and returns false (the
    // handler ends).
    virtual bool Offer(CNumSpin* spin, int value) = 0;
    // During a refresh: a value outside the range is asked about once per
    // refresh, and not again when the last refresh met it.
    virtual void OfferStored(OutputRefreshCheck& check, CNumSpin* spin, int value) = 0;

    // ---- the page's window, controls and graph ------------------------------
    virtual QWidget& PageWidget() = 0;
    virtual COutputControls& Controls() const = 0;
    virtual CEqGraph* Graph() const = 0;
    // An edit of the top band (30) makes it a peaking band again and the
    // phase shows 0 degrees; other bands are left alone.
    virtual void CheckTopBand(int band) = 0;

    // ---- the other parts ----------------------------------------------------
    virtual COutputBandPanel& Bands() const = 0;
    virtual COutputCrossoverPanel& Crossover() const = 0;
    virtual COutputLevelPanel& Levels() const = 0;

    // ---- the program ---------------------------------------------------------
    virtual IOutputEdits* Edits() const = 0;
    virtual IOutputTransfers* Transfers() const = 0;
    // Handed to the page's owners, each queued behind the events already waiting.
    virtual void QueueLevel(int output, int level) = 0;
    virtual void QueueOutputOn(int output, int on) = 0;
    virtual void QueuePageRequest() = 0;
};
