// COutputCommands: the output page's notices from its controls (commands,
// drop-list choices, slider moves), each handed to the part that owns the
// control: the band columns, the crossover, the level panel, or the page's
// switch button.
#pragma once

class IOutputPanelHost;

class COutputCommands {
public:
    explicit COutputCommands(IOutputPanelHost& page) : m_Page(page) {}

    // A WM_COMMAND: code 0 a field, spin or button; code 1 a list.
    void OnCommand(int id, int code);
    void OnDropListChoice(int listId, int index);
    // A slider moving (ended false) or let go.
    void OnSlider(int id, bool ended);

private:
    // The level, delay, phase, EQ-mode and EQ-reset controls and the page's
    // other buttons and lists.
    void OnPageCommand(int id, int code);
    void OnPageListChoice(int listId, int index);

    IOutputPanelHost& m_Page;
};
