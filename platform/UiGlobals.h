// The shared objects of the user interface: the ten Arial fonts, the dialog
// background brush, the curve colours and the language taken from the system
// locale.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QRgb>

#include <string>

// The ten Arial fonts the windows share (cell heights in pixels): made once
// and never changed.
struct UiFonts {
    QFont small14;  // 14, normal
    QFont dialog16; // 16, normal
    QFont huge108;  // 108, normal
    QFont dialog14; // 14, normal
    QFont small12;  // 12, normal
    QFont font15;   // 15, normal
    QFont bold16;   // 16, bold
    QFont title24;  // 24, normal
    QFont list16;   // 16, normal
    QFont heavy16;  // 16, asked for with weight 1200: the heaviest there is
};
// The shared fonts, made at the first call, which must come after the
// QApplication exists (CreateSharedFonts makes it at start-up).
const UiFonts& SharedFonts();

// Dialog background.
constexpr QRgb g_DialogBkColor = qRgb(227, 228, 238);
extern const QBrush g_DialogBkBrush;

// The channels' curve colours are the model's (model/ChannelColors.h:
// ArgbColor::Value() is a QRgb); the graphs' own colours (alpha, red, green, blue):
constexpr QRgb g_GraphCurveArgb = qRgba(234, 120, 0, 255);
constexpr QRgb g_GraphGridArgb = qRgba(100, 100, 100, 255);

// 1 for a Chinese locale (zh_CN, zh_TW, ...), else 0.
int LanguageFromLocale(const QLocale& locale);

// Start-up, after the QApplication exists, in this order: the fonts (made
// now unless they were already), the language flag from the system locale
// (the brush is a constant).
void CreateSharedFonts();
void SetLanguageFromSystemLocale();
void InitUiGlobals();
