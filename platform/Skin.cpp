/*
 * Paints the program's pictures with QPainter from a Picture description (role, tone, state,
 * texts, frames, icon) and hands the results out by id. Draw dispatches on the role to one Paint
 * function, and each of those is built from the shared fills, fitted text and icon helpers. Image
 * keeps rendered pictures in a mutex-guarded cache; once the pictures no caller shares pass a byte
 * budget, the least recently used of them are dropped. RenderPart, LanguageArea and PartedPixmap
 * let a large picture be rendered and held in rectangles, and on a language switch they redraw
 * only where its captions or its twin's can put ink. The two Load functions at the end answer PNG
 * and bitmap resource requests from the same catalogue.
 */
#include "platform/Skin.h"

#include "platform/Fonts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace skin {

namespace {

// ---------------------------------------------------------------------------
// The look: one palette for the whole program.
// ---------------------------------------------------------------------------

struct Fill {
    // The two ends of a top-to-bottom gradient, the colour of the 1 px border pen, and the colour
    // of text drawn on it.
    QColor top, bottom, border, text;
};

const QColor kLabel(201, 209, 220);
const QColor kLabelDim(112, 121, 134);
const QColor kDarkText(40, 48, 60);

// An unknown or empty tone falls through to green, so every tone string yields a colour.
QColor Accent(const QString& tone) {
    if (tone == QLatin1String("orange")) return QColor(238, 128, 24);
    if (tone == QLatin1String("blue")) return QColor(52, 136, 222);
    if (tone == QLatin1String("red")) return QColor(214, 58, 52);
    return QColor(14, 181, 42); // green, the program's "on" and selection colour
}

// Only "light" and "grey" have their own fills; any other tone, the empty one included, gets the
// dark fill.
Fill BackgroundFill(const QString& tone) {
    if (tone == QLatin1String("light"))
        return {QColor(227, 228, 238), QColor(210, 212, 226), QColor(168, 172, 190), kDarkText};
    if (tone == QLatin1String("grey"))
        return {QColor(70, 76, 86), QColor(52, 57, 65), QColor(90, 98, 110), kLabel};
    return {QColor(44, 51, 62), QColor(26, 31, 39), QColor(63, 73, 87), kLabel};
}

// The state is checked first and decides on its own, except that the "on" states take their
// colours from the tone's accent. Only a state matching none of the listed names looks at the
// tone: "grey" gives a muted face and anything else the default one.
Fill ButtonFill(const QString& state, const QString& tone) {
    const QColor a = Accent(tone);
    if (state == QLatin1String("hover"))
        return {QColor(88, 102, 123), QColor(67, 80, 100), QColor(122, 138, 163), Qt::white};
    if (state == QLatin1String("pressed"))
        return {QColor(47, 55, 68), QColor(58, 68, 83), QColor(85, 98, 122), QColor(208, 214, 222)};
    if (state == QLatin1String("on"))
        return {a.lighter(118), a.darker(125), a.lighter(140), Qt::white};
    if (state == QLatin1String("on-hover"))
        return {a.lighter(135), a.darker(108), a.lighter(160), Qt::white};
    if (state == QLatin1String("on-pressed"))
        return {a.darker(130), a.darker(110), a.lighter(110), QColor(230, 240, 232)};
    if (state == QLatin1String("disabled"))
        return {QColor(58, 63, 71), QColor(51, 56, 63), QColor(71, 77, 86), QColor(125, 132, 142)};
    if (state == QLatin1String("disabled-on"))
        return {a.darker(220), a.darker(250), a.darker(180), QColor(157, 181, 162)};
    if (tone == QLatin1String("grey"))
        return {QColor(92, 97, 104), QColor(76, 80, 87), QColor(110, 116, 124),
                QColor(180, 184, 190)};
    return {QColor(75, 86, 104), QColor(57, 67, 83), QColor(94, 107, 128), QColor(227, 232, 238)};
}

// A corner radius of at most a quarter of the short side, capped by most. With most 5, a 40x20 box
// gives 5 and a 12x8 box gives 2.
qreal Radius(const QRectF& r, qreal most) {
    return std::min(most, std::min(r.width(), r.height()) * 0.25);
}

// The half-pixel inset puts the centre of the 1 px border on pixel centres inside r, so the stroke
// stays crisp and within r. The gradient still spans the full r.
void FillRounded(QPainter& p, const QRectF& r, const Fill& f, qreal radius) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, f.top);
    g.setColorAt(1, f.bottom);
    p.setPen(QPen(f.border, 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// ---------------------------------------------------------------------------
// Text, fitted into its box.
// ---------------------------------------------------------------------------

bool HasRoom(const QRectF& box, const QString& text) {
    // DrawText and TextInk share this test, so a caption that is not drawn also reports no ink.
    return !text.isEmpty() && box.width() >= 2 && box.height() >= 2;
}

// The largest font up to maxPx (and at least 6 px) in which the text fits the box.
QFont FittedFont(const QRectF& box, const QString& text, int maxPx, int weight) {
    // Steps down one pixel size at a time from maxPx, needing the text to be 2 px narrower than
    // the box and no taller. At 6 px it returns whatever the fit, so the loop always ends, and a
    // maxPx below 6 starts at 6. Example: maxPx 16, a box 50 wide and text 70 wide at 16: the size
    // falls until the text is at most 48 wide.
    for (int px = std::max(maxPx, 6);; --px) {
        QFont font = platform::ArialFont(-px, weight);
        const QRectF need = QFontMetricsF(font).boundingRect(QRectF(), Qt::AlignLeft, text);
        if (px <= 6 || (need.width() <= box.width() - 2 && need.height() <= box.height()))
            return font;
    }
}

void DrawText(QPainter& p, const QRectF& box, const QString& text, const QColor& color, int maxPx,
              int weight, Qt::Alignment align) {
    if (!HasRoom(box, text)) return;
    p.setFont(FittedFont(box, text, maxPx, weight));
    p.setPen(color);
    // TextDontClip lets glyph edges spill past the box; TextInk allows for this with kInkMargin.
    p.drawText(box, int(align) | Qt::TextDontClip, text);
}

// Glyphs reach past the box their metrics give (bearings, antialiasing).
constexpr int kInkMargin = 3;

// Where DrawText puts ink, at most.
QRect TextInk(const QRectF& box, const QString& text, int maxPx, int weight, Qt::Alignment align) {
    // Lays the text out with the same font, box and flags DrawText uses, so the rectangle matches
    // the drawn one. toAlignedRect rounds outward to whole pixels before the margin is added.
    if (!HasRoom(box, text)) return QRect();
    const QFont font = FittedFont(box, text, maxPx, weight);
    const QRectF laid = QFontMetricsF(font).boundingRect(box, int(align) | Qt::TextDontClip, text);
    return laid.toAlignedRect().adjusted(-kInkMargin, -kInkMargin, kInkMargin, kInkMargin);
}

int TextPx(const QRectF& box) {
    // Sixty percent of the box height, kept within 7..16. Height 24 gives 14, height 10 gives 7
    // and height 40 gives 16.
    return std::clamp(int(box.height() * 0.6), 7, 16);
}

// ---------------------------------------------------------------------------
// Icons, drawn into a square box.
// ---------------------------------------------------------------------------

QRectF Square(const QRectF& r) {
    // The largest square centred in r; a 40x20 rect gives the 20x20 square at its middle.
    const qreal s = std::min(r.width(), r.height());
    return QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
}

// The body is a filled six-point outline. With off, a cross is drawn right of it; otherwise two
// nested arcs from -50 to +50 degrees open to the right (Qt counts arc angles in sixteenths of a
// degree). The stroke width follows the box, at least 1.
void DrawSpeaker(QPainter& p, const QRectF& b, const QColor& c, bool off) {
    QPainterPath body;
    body.moveTo(b.left() + b.width() * 0.12, b.top() + b.height() * 0.38);
    body.lineTo(b.left() + b.width() * 0.32, b.top() + b.height() * 0.38);
    body.lineTo(b.left() + b.width() * 0.55, b.top() + b.height() * 0.16);
    body.lineTo(b.left() + b.width() * 0.55, b.top() + b.height() * 0.84);
    body.lineTo(b.left() + b.width() * 0.32, b.top() + b.height() * 0.62);
    body.lineTo(b.left() + b.width() * 0.12, b.top() + b.height() * 0.62);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(body);
    const qreal w = std::max(1.0, b.width() * 0.08);
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    if (off) {
        p.drawLine(QPointF(b.left() + b.width() * 0.66, b.top() + b.height() * 0.34),
                   QPointF(b.left() + b.width() * 0.9, b.top() + b.height() * 0.66));
        p.drawLine(QPointF(b.left() + b.width() * 0.9, b.top() + b.height() * 0.34),
                   QPointF(b.left() + b.width() * 0.66, b.top() + b.height() * 0.66));
    } else {
        p.drawArc(QRectF(b.left() + b.width() * 0.4, b.top() + b.height() * 0.3, b.width() * 0.3,
                         b.height() * 0.4),
                  -50 * 16, 100 * 16);
        p.drawArc(QRectF(b.left() + b.width() * 0.34, b.top() + b.height() * 0.16, b.width() * 0.56,
                         b.height() * 0.68),
                  -50 * 16, 100 * 16);
    }
}

void DrawIcon(QPainter& p, const QString& name, const QRectF& area, const QColor& c) {
    // b is the centred square shrunk by 1 px, and w is 12 % of its width, at least 1.5. Speaker,
    // plus, minus, padlock and the fallback mark use b; link, car, panel and wave are laid out on
    // the full area. save and restore keep pen and brush changes from reaching the caller.
    const QRectF b = Square(area).adjusted(1, 1, -1, -1);
    const qreal w = std::max(1.5, b.width() * 0.12);
    p.save();
    if (name == QLatin1String("speaker") || name == QLatin1String("speaker-off")) {
        DrawSpeaker(p, b, c, name == QLatin1String("speaker-off"));
    } else if (name == QLatin1String("plus") || name == QLatin1String("minus")) {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
        const QRectF s =
            b.adjusted(b.width() * 0.22, b.height() * 0.22, -b.width() * 0.22, -b.height() * 0.22);
        p.drawLine(QPointF(s.left(), s.center().y()), QPointF(s.right(), s.center().y()));
        if (name == QLatin1String("plus"))
            p.drawLine(QPointF(s.center().x(), s.top()), QPointF(s.center().x(), s.bottom()));
    } else if (name == QLatin1String("padlock")) {
        p.setPen(QPen(c, w * 0.9));
        p.setBrush(Qt::NoBrush);
        // The shackle is the upper half of an ellipse (0 to 180 degrees), with its legs continued
        // down by the two lines to the body's top.
        p.drawArc(QRectF(b.left() + b.width() * 0.25, b.top(), b.width() * 0.5, b.height() * 0.6),
                  0, 180 * 16);
        p.drawLine(QPointF(b.left() + b.width() * 0.25, b.top() + b.height() * 0.3),
                   QPointF(b.left() + b.width() * 0.25, b.top() + b.height() * 0.45));
        p.drawLine(QPointF(b.left() + b.width() * 0.75, b.top() + b.height() * 0.3),
                   QPointF(b.left() + b.width() * 0.75, b.top() + b.height() * 0.45));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const QRectF body(b.left() + b.width() * 0.15, b.top() + b.height() * 0.45, b.width() * 0.7,
                          b.height() * 0.52);
        p.drawRoundedRect(body, b.width() * 0.06, b.width() * 0.06);
        // A translucent black dot over the filled body marks the keyhole.
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawEllipse(QPointF(body.center().x(), body.center().y() - body.height() * 0.08),
                      body.width() * 0.08, body.width() * 0.08);
    } else if (name == QLatin1String("link")) {
        p.setPen(QPen(c, w * 0.8));
        p.setBrush(Qt::NoBrush);
        // Two pill-shaped links sized from the area's height. The second is shifted right by 0.7
        // of the height, so the two overlap.
        const QRectF l(area.center().x() - area.height() * 0.9,
                       area.center().y() - area.height() * 0.22, area.height() * 1.1,
                       area.height() * 0.44);
        p.drawRoundedRect(l, l.height() / 2, l.height() / 2);
        p.drawRoundedRect(l.translated(area.height() * 0.7, 0), l.height() / 2, l.height() / 2);
    } else if (name == QLatin1String("car")) {
        // A car from above: body, windscreens, wheels.
        const QRectF car(area.center().x() - area.width() * 0.32, area.top() + area.height() * 0.04,
                         area.width() * 0.64, area.height() * 0.92);
        p.setPen(QPen(c.darker(160), 2));
        p.setBrush(QColor(c.red(), c.green(), c.blue(), 60));
        // The body is translucent (alpha 60) and the two windscreens are more opaque (alpha 110).
        p.drawRoundedRect(car, car.width() * 0.35, car.width() * 0.3);
        p.setBrush(QColor(c.red(), c.green(), c.blue(), 110));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(car.left() + car.width() * 0.14, car.top() + car.height() * 0.2,
                                 car.width() * 0.72, car.height() * 0.16),
                          6, 6);
        p.drawRoundedRect(QRectF(car.left() + car.width() * 0.16, car.top() + car.height() * 0.7,
                                 car.width() * 0.68, car.height() * 0.12),
                          6, 6);
        p.setBrush(c.darker(200));
        // Four wheels at 14 % and 72 % of the car's height. Placing them at -8 % and 96 % of its
        // width makes them stick out past both sides.
        for (qreal y : {0.14, 0.72})
            for (qreal x : {-0.08, 0.96})
                p.drawRoundedRect(QRectF(car.left() + car.width() * x, car.top() + car.height() * y,
                                         car.width() * 0.12, car.height() * 0.14),
                                  3, 3);
    } else if (name == QLatin1String("panel")) {
        // The device's input panel: a rounded front with rows of sockets.
        const QRectF front = area.adjusted(2, 2, -2, -2);
        QLinearGradient g(front.topLeft(), front.bottomLeft());
        g.setColorAt(0, QColor(70, 78, 92));
        g.setColorAt(1, QColor(34, 39, 48));
        p.setPen(QPen(QColor(110, 122, 140), 1.5));
        p.setBrush(g);
        p.drawRoundedRect(front, 18, 18);
        p.setPen(QPen(QColor(20, 24, 30), 2));
        // Twelve sockets, 7.7 % of the width apart starting at 8 %, so the last is centred near 93
        // %. Each is a light ring with a dark centre.
        for (int i = 0; i < 12; ++i) {
            const QPointF centre(front.left() + front.width() * (0.08 + i * 0.077),
                                 front.center().y() + front.height() * 0.08);
            p.setBrush(QColor(150, 156, 166));
            p.drawEllipse(centre, front.height() * 0.11, front.height() * 0.11);
            p.setBrush(QColor(30, 34, 40));
            p.drawEllipse(centre, front.height() * 0.04, front.height() * 0.04);
        }
    } else if (name == QLatin1String("wave")) {
        QPainterPath wave;
        // Sixty-five points across the width. i·π/16 completes a period every 32 steps, so two
        // full periods span the area, with an amplitude of 35 % of its height.
        for (int i = 0; i <= 64; ++i) {
            const QPointF pt(area.left() + area.width() * i / 64.0,
                             area.center().y() -
                                 area.height() * 0.35 * std::sin(i * 3.14159265 / 16));
            i ? wave.lineTo(pt) : wave.moveTo(pt);
        }
        p.setPen(QPen(c, std::max(1.5, area.height() * 0.05)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    } else {
        // An icon the painter does not know: a plain mark, so it still shows.
        p.setPen(QPen(c, w));
        p.drawEllipse(b.adjusted(w, w, -w, -w));
    }
    p.restore();
}

// ---------------------------------------------------------------------------
// Roles.
// ---------------------------------------------------------------------------

// A caption as the layout places it.
struct Caption {
    QRectF box;
    // Refers into the picture's texts; a Caption lives only for one call to place, so the
    // reference never outlives its source.
    const QString& text;
    QColor color;
    // The size FittedFont starts from and shrinks below only when the text does not fit.
    int maxPx;
    int weight;
    Qt::Alignment align;
};

// The captions that have a box in the layout, then the rest laid out as a
// title and a column of labels, each handed to place.
template <typename Place>
void LayCaptions(const Picture& pic, const QRectF& r, const QColor& text, Place&& place) {
    // i counts the texts consumed. Texts pair with textBoxes in order, boxes beyond the last text
    // are ignored, and leftover texts are laid out after them.
    int i = 0;
    for (const TextBox& box : pic.textBoxes) {
        if (i >= pic.texts.size()) break;
        // A lit box gets a lighter accent of the picture's tone in bold, a dim box the dim label
        // colour, and any other the caller's text colour.
        const QColor c = box.look == TextBox::Lit   ? Accent(pic.tone).lighter(130)
                         : box.look == TextBox::Dim ? kLabelDim
                                                    : text;
        place(Caption{box.rect, pic.texts[i++], c, TextPx(box.rect),
                      box.look == TextBox::Lit ? 700 : 400,
                      (box.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter});
    }
    const int rest = int(pic.texts.size()) - i;
    if (rest <= 0) return;
    // Example: a strip 208 wide with two leftovers gives w = 100, so the boxes start at left + 6
    // and left + 106 and are 96 wide each.
    if (r.height() < 48) { // a strip: captions side by side
        const qreal w = (r.width() - 8) / rest;
        for (int k = 0; k < rest; ++k)
            place(Caption{QRectF(r.left() + 6 + k * w, r.top(), w - 4, r.height()),
                          pic.texts[i + k], text, TextPx(r), 700,
                          Qt::AlignLeft | Qt::AlignVCenter});
        return;
    }
    // The first leftover is a title 12 % of the height, kept within 18..30, with its font starting
    // at 70 % of that height.
    const qreal titleH = std::clamp(r.height() * 0.12, 18.0, 30.0);
    place(Caption{QRectF(r.left() + 10, r.top() + 6, r.width() - 20, titleH), pic.texts[i], text,
                  int(titleH * 0.7), 700, Qt::AlignLeft | Qt::AlignVCenter});
    if (rest == 1) return;
    // Labels share the space from below the title to 8 px above the bottom; each box is half the
    // width and at most 26 high. Example: r 200 high at top 0 with three leftovers gives titleH
    // 24, top 38 and rowH (192 − 38) / 2 = 77, so the labels sit at 38 and 115.
    const qreal top = r.top() + titleH + 14, rowH = (r.bottom() - 8 - top) / (rest - 1);
    for (int k = 1; k < rest; ++k)
        place(Caption{
            QRectF(r.left() + 14, top + (k - 1) * rowH, r.width() * 0.5, std::min(rowH, 26.0)),
            pic.texts[i + k], text, 13, 400, Qt::AlignLeft | Qt::AlignVCenter});
}

void DrawCaptions(QPainter& p, const Picture& pic, const QRectF& r, const QColor& text) {
    // Uses the same layout as CaptionInk, which keeps what is drawn and the ink reported in step.
    LayCaptions(pic, r, text, [&p](const Caption& c) {
        DrawText(p, c.box, c.text, c.color, c.maxPx, c.weight, c.align);
    });
}

// Where a background's captions put ink.
QRegion CaptionInk(const Picture& pic) {
    QRegion ink;
    // Laid out in a rect of the picture's size at the origin, the same r that Draw gives
    // PaintBackground, so the region is in the picture's own pixels. The colour argument is unused
    // here.
    LayCaptions(pic, QRectF(QPointF(0, 0), QSizeF(pic.size)), QColor(), [&ink](const Caption& c) {
        ink += TextInk(c.box, c.text, c.maxPx, c.weight, c.align);
    });
    return ink;
}

void PaintBackground(QPainter& p, const Picture& pic, const QRectF& r) {
    const Fill f = BackgroundFill(pic.tone);
    if (pic.transparent) {
        // Only what the layout draws; the rest stays transparent.
    } else {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, f.top);
        g.setColorAt(1, f.bottom);
        p.fillRect(r, g);
        p.setPen(QPen(f.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const bool light = pic.tone == QLatin1String("light");
    // Drawn in part (a language switch): the panels that cannot show are skipped.
    const QRegion clip = p.hasClipping() ? p.clipRegion() : QRegion();
    // A frame is skipped only when the painter clips and the frame, grown by 2 px for its
    // antialiased border, misses the clip; without clipping every frame is drawn.
    for (const QRect& frame : pic.frames) {
        if (p.hasClipping() && !clip.intersects(frame.adjusted(-2, -2, 2, 2))) continue;
        const Fill inset =
            light ? Fill{QColor(250, 250, 253), QColor(240, 241, 247), QColor(150, 155, 175),
                         kDarkText}
                  : Fill{QColor(18, 22, 28), QColor(24, 29, 36), QColor(70, 82, 98), kLabel};
        // Each frame is an inset panel, light or dark by the picture's tone, with a corner radius
        // of at most 6.
        FillRounded(p, frame, inset, Radius(frame, 6));
    }
    // The icon fills the whole picture unless an iconRect is set.
    if (!pic.icon.isEmpty())
        DrawIcon(p, pic.icon, pic.iconRect.isEmpty() ? r : QRectF(pic.iconRect),
                 light ? kDarkText : kLabel);
    DrawCaptions(p, pic, r, f.text);
}

void PaintButton(QPainter& p, const Picture& pic, const QRectF& r) {
    const Fill f = ButtonFill(pic.state, pic.tone);
    // A transparent button is round: only its disc is drawn.
    FillRounded(p, r, f, pic.transparent ? std::min(r.width(), r.height()) / 2 : Radius(r, 5));
    // A highlight along the top edge gives the face some depth.
    if (!pic.transparent && !pic.state.endsWith(QLatin1String("pressed")) && r.height() > 8) {
        // Left out when pressed, so the face looks pushed in, and on buttons 8 px high or less.
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawLine(QPointF(r.left() + 3, r.top() + 1.5), QPointF(r.right() - 3, r.top() + 1.5));
    }
    // The content box, inset by 2 and 1 px, moves half a pixel down and right while any pressed
    // state holds.
    const QRectF inner =
        r.adjusted(2, 1, -2, -1)
            .translated(pic.state.endsWith(QLatin1String("pressed")) ? QPointF(0.5, 0.5)
                                                                     : QPointF());
    // Several texts become lines of one caption.
    const QString caption = pic.texts.join(QLatin1Char('\n'));
    if (!pic.icon.isEmpty() && !caption.isEmpty()) {
        // The caption keeps the size the other buttons' captions have; where
        // it would not fit beside a full-height icon, the icon gives way.
        const int px = TextPx(inner);
        const qreal need = QFontMetricsF(platform::ArialFont(-px, 700))
                               .boundingRect(QRectF(), Qt::AlignLeft, caption)
                               .width();
        // The icon gets what is left beside the caption, less two 2 px gaps, held between 60 % and
        // 100 % of the height. Example: inner 120x24 with a caption 60 wide gives 56, clamped to a
        // full 24 square; inner 60 wide with a caption 50 wide gives 6, raised to 14.4.
        const qreal side =
            std::clamp(inner.width() - 2 - need - 2, inner.height() * 0.6, inner.height());
        const QRectF iconBox(inner.left(), inner.top(), side, inner.height());
        DrawIcon(p, pic.icon, iconBox, f.text);
        DrawText(p, inner.adjusted(side + 2, 0, 0, 0), caption, f.text, px, 700, Qt::AlignCenter);
    } else if (!pic.icon.isEmpty()) {
        // An icon alone uses iconRect when given, otherwise the whole content box.
        DrawIcon(p, pic.icon, pic.iconRect.isEmpty() ? inner : QRectF(pic.iconRect), f.text);
    } else {
        DrawText(p, inner, caption, f.text, TextPx(inner), 700, Qt::AlignCenter);
    }
}

void PaintLamp(QPainter& p, const Picture& pic, const QRectF& r) {
    // Only the state "lit" lights the lamp, in the tone's accent.
    const bool lit = pic.state == QLatin1String("lit");
    const QColor a = Accent(pic.tone);
    QRectF dot = Square(r).adjusted(2, 2, -2, -2);
    // A lamp wider than 1.6 times its height becomes a pill. Example: 80x20 gives d 11, the dot
    // from left + 7, and the caption box from left + 22 to right − 4.
    if (r.width() > r.height() * 1.6) {
        // A pill with its light at the left and the caption beside it.
        FillRounded(p, r, ButtonFill(QStringLiteral("normal"), QStringLiteral("grey")),
                    r.height() / 2 - 0.5);
        const qreal d = r.height() * 0.55;
        dot = QRectF(r.left() + r.height() * 0.35, r.center().y() - d / 2, d, d);
        DrawText(p, r.adjusted(r.height() * 0.35 + d + 4, 0, -4, 0),
                 pic.texts.join(QLatin1Char(' ')), lit ? Qt::white : kLabelDim, TextPx(r), 700,
                 Qt::AlignCenter);
    }
    // The focal point sits up and left of centre by a sixth of the dot's size, which gives the dot
    // a highlight.
    QRadialGradient g(dot.center(), dot.width() / 2,
                      dot.center() - QPointF(dot.width() / 6, dot.height() / 6));
    g.setColorAt(0, lit ? a.lighter(170) : QColor(90, 97, 108));
    g.setColorAt(1, lit ? a.darker(115) : QColor(32, 36, 43));
    p.setPen(QPen(lit ? a.lighter(120) : QColor(70, 78, 90), 1));
    p.setBrush(g);
    p.drawEllipse(dot);
}

void PaintTrack(QPainter& p, const Picture& pic, const QRectF& r) {
    const bool vertical = pic.orientation == Qt::Vertical;
    const bool grey = pic.tone == QLatin1String("grey");
    // across is the thickness perpendicular to travel. The groove is 22 % of it (at least 3) and
    // is inset 2 px at both ends. Example: across 30 gives a groove 6.6 thick and ticks reaching
    // 10.8 or 7.8 from the centre.
    const qreal across = vertical ? r.width() : r.height();
    const qreal groove = std::max(3.0, across * 0.22);
    const QRectF g = vertical
                         ? QRectF(r.center().x() - groove / 2, r.top() + 2, groove, r.height() - 4)
                         : QRectF(r.left() + 2, r.center().y() - groove / 2, r.width() - 4, groove);
    // Ticks on both sides of the groove.
    p.setPen(QPen(grey ? QColor(80, 86, 95) : QColor(76, 88, 104), 1));
    // Eleven ticks, 0 to 10, at even steps along the groove, with 0, 5 and 10 longer. Each is
    // drawn in two pieces that stop 2 px short of the groove on either side.
    const int ticks = 10;
    for (int i = 0; i <= ticks; ++i) {
        const qreal t = i / qreal(ticks);
        const qreal len = (i % 5 == 0 ? 0.36 : 0.26) * across;
        if (vertical) {
            const qreal y = g.top() + t * g.height();
            p.drawLine(QPointF(r.center().x() - len, y), QPointF(g.left() - 2, y));
            p.drawLine(QPointF(g.right() + 2, y), QPointF(r.center().x() + len, y));
        } else {
            const qreal x = g.left() + t * g.width();
            p.drawLine(QPointF(x, r.center().y() - len), QPointF(x, g.top() - 2));
            p.drawLine(QPointF(x, g.bottom() + 2), QPointF(x, r.center().y() + len));
        }
    }
    const Fill f = grey
                       ? Fill{QColor(40, 44, 50), QColor(50, 54, 60), QColor(76, 82, 90), kLabelDim}
                       : Fill{QColor(12, 15, 19), QColor(24, 29, 36),
                              pic.state == QLatin1String("active") ? Accent(QStringLiteral("blue"))
                                                                   : QColor(66, 77, 92),
                              kLabel};
    FillRounded(p, g, f, groove / 2);
    if (!pic.icon.isEmpty()) DrawIcon(p, pic.icon, r, grey ? kLabelDim : kLabel);
}

void PaintThumb(QPainter& p, const Picture& pic, const QRectF& r) {
    const bool grey = pic.tone == QLatin1String("grey");
    const bool active = pic.state == QLatin1String("active");
    // A coloured thumb (a band outside the crossover, a moving fader) wears its tone.
    const bool toned = !grey && !pic.tone.isEmpty() && pic.tone != QLatin1String("dark") &&
                       pic.tone != QLatin1String("light");
    const QColor tone = Accent(pic.tone);
    const Fill f =
        grey    ? Fill{QColor(130, 135, 142), QColor(100, 105, 112), QColor(80, 85, 92), kLabel}
        : toned ? Fill{tone.lighter(150), tone.darker(110), tone.darker(140), kLabel}
                : Fill{QColor(228, 232, 238), QColor(156, 165, 178),
                       active ? Accent(QStringLiteral("blue")) : QColor(84, 93, 108), kLabel};
    FillRounded(p, r, f, Radius(r, 4));
    // Active also adds a blue ring 1 px inside the border.
    if (active) {
        p.setPen(QPen(Accent(QStringLiteral("blue")), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), Radius(r, 4), Radius(r, 4));
    }
    // Grip lines across the direction of travel: a wide knob moves vertically.
    p.setPen(QPen(QColor(60, 66, 76, 160), 1));
    const bool wide = r.width() >= r.height();
    for (int k = -1; k <= 1; ++k) {
        if (wide) {
            const qreal y = r.center().y() + k * 3;
            p.drawLine(QPointF(r.left() + r.width() * 0.25, y),
                       QPointF(r.right() - r.width() * 0.25, y));
        } else {
            const qreal x = r.center().x() + k * 3;
            p.drawLine(QPointF(x, r.top() + r.height() * 0.25),
                       QPointF(x, r.bottom() - r.height() * 0.25));
        }
    }
}

void PaintSpin(QPainter& p, const Picture& pic, const QRectF& r) {
    FillRounded(p, r, ButtonFill(QStringLiteral("normal"), pic.tone), Radius(r, 4));
    // Each end zone is a square of the height and the middle takes the rest. A state of "down",
    // "up" or "middle" repaints that zone with the "on" fill; any other state lights none.
    const qreal zone = r.height();
    const QRectF down(r.left(), r.top(), zone, r.height()),
        up(r.right() - zone, r.top(), zone, r.height());
    const QRectF middle(down.right(), r.top(), up.left() - down.right(), r.height());
    const QRectF* lit = pic.state == QLatin1String("down")     ? &down
                        : pic.state == QLatin1String("up")     ? &up
                        : pic.state == QLatin1String("middle") ? &middle
                                                               : nullptr;
    if (lit) FillRounded(p, *lit, ButtonFill(QStringLiteral("on"), pic.tone), Radius(*lit, 4));
    p.setPen(QPen(QColor(30, 36, 44), 1));
    p.drawLine(QPointF(down.right(), r.top() + 2), QPointF(down.right(), r.bottom() - 2));
    p.drawLine(QPointF(up.left(), r.top() + 2), QPointF(up.left(), r.bottom() - 2));
    // Arrows pointing outwards: left steps down, right steps up.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(227, 232, 238));
    // Side −1 puts a left-pointing triangle in the down zone and side 1 a right-pointing one in
    // the up zone; s is 22 % of the zone's size.
    for (int side : {-1, 1}) {
        const QRectF& z = side < 0 ? down : up;
        const qreal s = zone * 0.22;
        const QPointF c = z.center();
        QPolygonF tri;
        tri << QPointF(c.x() + side * s, c.y()) << QPointF(c.x() - side * s, c.y() - s)
            << QPointF(c.x() - side * s, c.y() + s);
        p.drawPolygon(tri);
    }
}

void PaintPicture(QPainter& p, const Picture& pic, const QRectF& r) {
    if (!pic.transparent) FillRounded(p, r, BackgroundFill(pic.tone), Radius(r, 6));
    // A transparent picture gets no fill, and its icon and text use the label colour at alpha 38,
    // so they draw faint.
    const QColor ink = pic.transparent ? QColor(201, 209, 220, 38) : kLabel;
    if (!pic.icon.isEmpty())
        DrawIcon(p, pic.icon, pic.iconRect.isEmpty() ? r : QRectF(pic.iconRect), ink);
    // With neither text boxes nor an icon, all texts are joined as lines and centred, with the
    // font starting at 30 % of the height.
    if (pic.textBoxes.isEmpty() && pic.icon.isEmpty()) {
        DrawText(p, r.adjusted(4, 4, -4, -4), pic.texts.join(QLatin1Char('\n')), ink,
                 int(r.height() * 0.3), 700, Qt::AlignCenter);
    } else {
        DrawCaptions(p, pic, r, ink);
    }
}

// The cache of drawn pictures.
std::mutex g_cacheMutex;
struct Kept {
    QImage image;
    // The value of g_useClock at this id's latest Image call; a smaller value means older.
    unsigned long long lastUse = 0;
};
std::unordered_map<int, Kept>& Cache() {
    // A function-local static built on first use. Every access in this file happens while
    // g_cacheMutex is held.
    static std::unordered_map<int, Kept> cache;
    return cache;
}
// Incremented only in Image, under the mutex.
unsigned long long g_useClock = 0;

// Pictures no window holds (only the cache refers to them) stay for the next
// use up to this many bytes, the least recently used going first: a dialog's
// pictures go soon after it closed, those drawn at every paint (under 1 MB
// for the main window) stay.
constexpr qsizetype kUnheldBytes = 2 << 20;

void TrimUnheld() {
    // The caller holds g_cacheMutex. isDetached is true when no other QImage shares the pixels, so
    // only such entries count against the 2 << 20 byte budget and only they are ever removed. Each
    // pass removes the detached entry with the smallest lastUse.
    qsizetype unheld = 0;
    for (const auto& [id, kept] : Cache())
        if (kept.image.isDetached()) unheld += kept.image.sizeInBytes();
    while (unheld > kUnheldBytes) {
        auto oldest = Cache().end();
        for (auto it = Cache().begin(); it != Cache().end(); ++it)
            if (it->second.image.isDetached() &&
                (oldest == Cache().end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        unheld -= oldest->second.image.sizeInBytes();
        Cache().erase(oldest);
    }
}

int LoadResource(unsigned id, Kind kind, QImage& out) {
    // Returns 1 with the picture in out, or 0 when the id has no picture, its kind differs, or it
    // renders null. The image comes through the cache.
    const Picture* pic = Catalogue::Program().Find(static_cast<int>(id));
    if (!pic || pic->kind != kind) return 0;
    QImage img = Image(pic->id);
    if (img.isNull()) return 0;
    out = img;
    return 1;
}

} // namespace

// A picture without transparent pixels becomes Format_RGB32 in place: a
// pixmap made from it then shares its pixels instead of converting a copy.
QImage Opaque(QImage img) {
    // Reads each line as 32-bit pixels, as Draw produces them, and returns the image unchanged at
    // the first alpha that is not 255. With every alpha 255, premultiplied ARGB32 has the same
    // bytes as RGB32, so the format changes without touching a pixel.
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 255) return img;
    }
    img.reinterpretAsFormat(QImage::Format_RGB32);
    return img;
}

namespace {

// Draws a picture into an image of its scaled size; with an area, only that
// area is cleared and drawn, with the same pixels as in the whole: the
// painter is clipped, neither moved nor given a smaller image (either would
// round some edges otherwise). The rest of the image is never touched, so
// its memory is never taken (a large block is a mapping of its own).
QImage Draw(const Picture& pic, qreal scale, const QRegion& area = QRegion()) {
    // The image is the picture's size times scale, rounded. With no area the whole image is
    // cleared; with one, only its rectangles are zeroed row by row, and the other pixels stay as
    // allocated.
    QImage img((QSizeF(pic.size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (area.isEmpty()) {
        img.fill(Qt::transparent);
    } else {
        for (const QRect& part : area)
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(img.scanLine(y)) + part.left(), part.width(),
                            0);
    }
    QPainter p(&img);
    // The clip is set before the scale, so the area is in image pixels; the code shown passes an
    // area only at scale 1, where picture and image pixels coincide. A single rectangle uses the
    // simpler clip rect.
    if (area.rectCount() == 1) {
        p.setClipRect(area.boundingRect());
    } else if (!area.isEmpty()) {
        p.setClipRegion(area);
    }
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(pic.size));
    // Each role has one painter, and all of them get r at the origin in picture units.
    switch (pic.role) {
    case Role::Background:
        PaintBackground(p, pic, r);
        break;
    case Role::Button:
        PaintButton(p, pic, r);
        break;
    case Role::Lamp:
        PaintLamp(p, pic, r);
        break;
    case Role::Track:
        PaintTrack(p, pic, r);
        break;
    case Role::Thumb:
        PaintThumb(p, pic, r);
        break;
    case Role::Spin:
        PaintSpin(p, pic, r);
        break;
    case Role::Picture:
        PaintPicture(p, pic, r);
        break;
    }
    // The painter is ended before the image is returned, so nothing is still painting on it.
    p.end();
    return img;
}

} // namespace

QImage Render(const Picture& pic, qreal scale) {
    // The whole picture at the given scale, in the opaque format where every pixel allows it.
    return Opaque(Draw(pic, scale));
}

QImage RenderPart(int id, const QRect& part) {
    const Picture* pic = Catalogue::Program().Find(id);
    // part is clipped to the picture's bounds; an unknown id or no overlap gives a null image.
    // Draw works at full size but clears and paints only inside, and copy cuts that rectangle out,
    // so the result is the size of inside.
    const QRect inside = pic ? part & QRect(QPoint(0, 0), pic->size) : QRect();
    return inside.isEmpty() ? QImage() : Opaque(Draw(*pic, 1, inside).copy(inside));
}

QRegion LanguageArea(int id) {
    const Picture* pic = Catalogue::Program().Find(id);
    // A picture used by both languages never changes on a switch, so it has no language area.
    if (!pic || pic->set == Set::Both) return QRegion();
    const QRect whole(QPoint(0, 0), pic->size);
    const Picture* twin = Catalogue::Program().Find(pic->twin);
    // Only a background's captions are laid out apart from the rest.
    if (!twin || pic->role != Role::Background) return whole;
    // The union of both languages' caption ink, so it covers whatever must be redrawn whichever
    // language was shown before.
    return (CaptionInk(*pic) + CaptionInk(*twin)) & whole;
}

QImage Image(int id) {
    const Picture* pic = Catalogue::Program().Find(id);
    if (!pic) return QImage();
    // The lock stays held through Render, so concurrent callers wait while a new picture is drawn.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = Cache().find(id);
    if (it == Cache().end()) {
        // Before the new one is drawn, so that it is not counted as unheld.
        TrimUnheld();
        it = Cache().emplace(id, Kept{Render(*pic), 0}).first;
    }
    it->second.lastUse = ++g_useClock;
    // Returned by value. Under Qt's implicit sharing the caller shares the cached pixels, which
    // keeps this entry from counting as unheld while that copy lives.
    return it->second.image;
}

QPixmap Pixmap(int id) {
    const QImage img = Image(id);
    // An unknown id gives a null pixmap.
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

QSize Size(int id) {
    const Picture* pic = Catalogue::Program().Find(id);
    return pic ? pic->size : QSize();
}

void ClearCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    Cache().clear();
}

void ReleaseOtherLanguage(bool chinese) {
    // Entries of pictures in the Both set, and ids the catalogue does not find, stay in the cache.
    const Set other = chinese ? Set::English : Set::Chinese;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    for (auto it = Cache().begin(); it != Cache().end();) {
        const Picture* pic = Catalogue::Program().Find(it->first);
        // erase returns the following iterator, which keeps the loop valid while entries are
        // removed.
        it = pic && pic->set == other ? Cache().erase(it) : std::next(it);
    }
}

std::vector<int> CachedIds() {
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        for (const auto& entry : Cache())
            ids.push_back(entry.first);
    }
    // Sorted outside the lock, since the unordered map's order carries no meaning.
    std::sort(ids.begin(), ids.end());
    return ids;
}

const QPixmap& LanguagePixmap::In(bool chinese) {
    // ids_[0] serves English and ids_[1] Chinese. The pixmap is fetched again only when it is
    // empty or the language changed.
    if (pixmap_.isNull() || chinese != chinese_) {
        pixmap_ = QPixmap(); // the other language's goes before the new one is drawn
        pixmap_ = Pixmap(ids_[chinese ? 1 : 0]);
        chinese_ = chinese;
    }
    return pixmap_;
}

void PartedPixmap::SetCovered(const QRect& covered) {
    // Rebuilds the parts without pixels: first the covered rectangle clipped to the picture, when
    // there is one, then the rectangles of the rest. Whenever there are two or more parts the
    // front one is the covered one, which ReleaseCovered relies on; an empty covered gives one
    // part, the whole picture. The size is taken from ids_[0].
    const QRect whole(QPoint(0, 0), Size(ids_[0]));
    parts_.clear();
    const QRect hidden = covered & whole;
    if (!hidden.isEmpty()) parts_.push_back({hidden, QImage()});
    for (const QRect& r : QRegion(whole) - hidden)
        parts_.push_back({r, QImage()});
}

void PartedPixmap::Relabel(bool chinese) {
    const int id = ids_[chinese ? 1 : 0];
    // Computed once, from the id of the first call, and kept from then on.
    if (!languageArea_) languageArea_ = LanguageArea(id);
    QRegion area;
    // Only parts already holding pixels are patched; an empty part is rendered in the new language
    // when Draw first needs it.
    for (const Part& part : parts_)
        if (!part.image.isNull()) area += *languageArea_ & part.rect;
    if (area.isEmpty()) return;
    // Drawn once for all parts, in the new language, where it differs.
    const QImage drawn = skin::Draw(*Catalogue::Program().Find(id), 1, area);
    for (Part& part : parts_) {
        if (part.image.isNull()) continue;
        for (const QRect& r : area& part.rect) {
            // at moves picture coordinates into the part's own image.
            const QPoint at = r.topLeft() - part.rect.topLeft();
            for (int y = 0; y < r.height(); ++y) {
                const QRgb* from = reinterpret_cast<const QRgb*>(drawn.constScanLine(r.y() + y));
                const QRgb* first = from + r.x();
                const QRgb* last = first + r.width();
                // An opaque part shows no transparent pixel: let it have one.
                if (part.image.format() == QImage::Format_RGB32 &&
                    std::any_of(first, last, [](QRgb c) { return qAlpha(c) != 255; }))
                    part.image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
                // Overwrites the old row in place with the newly drawn one.
                std::copy(first, last,
                          reinterpret_cast<QRgb*>(part.image.scanLine(at.y() + y)) + at.x());
            }
        }
    }
}

void PartedPixmap::Draw(QPainter& p, const QPoint& origin, const QRegion& exposed, bool chinese) {
    // If SetCovered was never called, the picture is one part covering all of it.
    if (parts_.empty()) SetCovered(QRect());
    // Relabel runs before chinese_ is updated, so a call with an unchanged language patches
    // nothing.
    if (chinese != chinese_) Relabel(chinese);
    chinese_ = chinese;
    // exposed is in the painter's coordinates; shifting it by −origin puts it in the picture's.
    const QRegion wanted = exposed.translated(-origin);
    for (Part& part : parts_) {
        if (!wanted.intersects(part.rect)) continue;
        // A part is rendered the first time it is exposed, in the current language.
        if (part.image.isNull()) part.image = RenderPart(ids_[chinese ? 1 : 0], part.rect);
        // Only what is exposed: a field or thumb repaints a few pixels.
        const QRegion shown = wanted & part.rect;
        for (const QRect& r : shown)
            p.drawImage(origin + r.topLeft(), part.image, r.translated(-part.rect.topLeft()));
    }
}

void PartedPixmap::ReleaseCovered() {
    // Drops the covered part's pixels. With a single part nothing is dropped, since that part is
    // the whole picture or a covered rectangle equal to it. Draw renders a dropped part again if
    // it is exposed.
    if (parts_.size() > 1) parts_.front().image = QImage();
}

int PartedPixmap::HeldParts() const {
    // Counts the parts currently holding rendered pixels.
    return static_cast<int>(std::count_if(parts_.begin(), parts_.end(),
                                          [](const Part& part) { return !part.image.isNull(); }));
}

} // namespace skin

int LoadPngResource(unsigned id, const char* type, QImage& out) {
    // The type must be given and must equal "PNG" in any letter case; otherwise the result is 0.
    if (!type || QString::fromLatin1(type).compare(QLatin1String("PNG"), Qt::CaseInsensitive) != 0)
        return 0;
    return skin::LoadResource(id, skin::Kind::Png, out);
}

int LoadBitmapResource(unsigned id, QImage& out) {
    // Bitmap requests carry no type, so only the picture's kind is checked.
    return skin::LoadResource(id, skin::Kind::Bitmap, out);
}
