// Runs a dialog modally. Every modal dialog of the program goes through here
// (message boxes have their own seam), so that a test can play the user: while
// a script is installed, the dialog is shown without a modal loop, handed to
// the script, which types and clicks as the user would, and rejected if the
// script left it open.
#pragma once

#include "platform/DialogUnits.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

class QDialog;

namespace ctl {

using ModalScript = std::function<void(QDialog&)>;

// The dialog's result: QDialog::Accepted or Rejected, or what done() was given.
int RunModal(QDialog& dialog);

// Runs a dialog the rest of the window waits for while the window stays
// open to the program's close: rest (the main view) is disabled meanwhile, so
// that only a button that works in a disabled window (the top bar's close)
// takes input there, and the window manager's close still reaches the
// window, which Qt's modality would block. A dialog that starts transfers
// runs so (the scene picker), since the close must be able to end them; the
// close ends it first (ProgramCloses). The result as RunModal's.
int RunModalBesideClose(QDialog& dialog, QWidget& rest);
// The same for a dialog with a seam of its own (a message box, which a
// test answers through its responder): a test's script never plays it.
int RunUnscriptedBesideClose(QDialog& dialog, QWidget& rest);

// The program's close while it lets the device take what it still lacks:
// every dialog run beside the close ends first, the innermost first,
// rejected without the dialog's own say (a question Esc leaves open ends
// too), and no dialog or message box opened meanwhile waits for the user:
// it ends at once, unanswered, so that nothing holds the close.
class ProgramCloses {
public:
    ProgramCloses();
    ~ProgramCloses();
    ProgramCloses(const ProgramCloses&) = delete;
    ProgramCloses& operator=(const ProgramCloses&) = delete;
};
// Whether a ProgramCloses is alive.
bool ProgramIsClosing();

// Moves a window (its frame) where it covers none of others that are shown:
// below them, else above, right or left of them, the first place that lies
// on the screen whole (else the one that shows most of it), centred on the
// first of them shown. Nothing moves when none is shown.
void PlaceClearOf(QWidget& window, const std::vector<const QWidget*>& others);

// Keeps a widget disabled while it is held, by any number of holders: the
// main view waits for a transfer and for a dialog run beside the close alike,
// and takes input again only once nothing holds it (it is then enabled as it
// was before the first hold). A holder holds one widget at a time.
class DisabledHold {
public:
    DisabledHold() = default;
    ~DisabledHold() { Release(); }
    DisabledHold(const DisabledHold&) = delete;
    DisabledHold& operator=(const DisabledHold&) = delete;

    // Holds widget (null: none), letting go of one held before.
    void Hold(QWidget* widget);
    void Release();
    QWidget* Held() const { return m_Widget; }

private:
    QPointer<QWidget> m_Widget;
};

// Installs a script (empty: the user again); returns the previous one.
ModalScript SetModalScript(ModalScript script);

// A dialog from a template: the template's font, its fixed size in dialog
// units of that font, a caption (with the system menu unless told) and the
// dialogs' background colour.
void SetUpTemplateDialog(QDialog& dialog, const platform::TemplateFont& font, QSize units,
                         bool systemMenu = true);

} // namespace ctl
