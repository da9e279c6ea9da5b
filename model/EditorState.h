// What the user is editing and how the pages show it: state of the editor,
// not of the device, so it is never sent and never stored in a file. The
// model holds one for its whole life (CPresetModel::Editor()), so that a page
// built again shows what the user chose; only the UI thread touches it.
#pragma once

struct EditorState {
    int currentOutput = 0;  // the output the output page edits, 0..11
    int activeSource = 1;   // the source the pages show active; a model starts with the record's
    int inputMode = 0;      // the input page's grouping of the analogue inputs, 0..2
    int showCurve[12] = {}; // 1: the output graph also draws that output's curve
    int delayUnit = 0;      // output page's delay: 0 ms, 1 cm, 2 inch
    int distanceUnit = 1;   // level and delay page's delays: 1 ms, 2 cm, 3 inch
    int displayMode = 1;    // the display mode the start page chose, 1 or 2
};
