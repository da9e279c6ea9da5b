/*
 * Builds the shared fonts and the dialog brush, and sets the language flag from the system locale
 * at start-up.
 */
#include "platform/UiGlobals.h"

#include "model/Globals.h"
#include "platform/Fonts.h"

const QBrush g_DialogBkBrush{QColor(g_DialogBkColor)};

int LanguageFromLocale(const QLocale& locale) {
    return locale.language() == QLocale::Chinese ? 1 : 0;
}

const UiFonts& SharedFonts() {
    using platform::ArialFont;
    // Built on the first call only; every later call returns the same fonts.
    static const UiFonts fonts{
        ArialFont(14, 400), ArialFont(16, 400),  ArialFont(108, 400), ArialFont(14, 400),
        ArialFont(12, 400), ArialFont(15, 400),  ArialFont(16, 700),  ArialFont(24, 400),
        ArialFont(16, 400), ArialFont(16, 1200),
    };
    return fonts;
}

void CreateSharedFonts() {
    (void)SharedFonts();
}

void SetLanguageFromSystemLocale() {
    g_LanguageFlag = LanguageFromLocale(QLocale::system());
}

void InitUiGlobals() {
    CreateSharedFonts();
    SetLanguageFromSystemLocale();
}
