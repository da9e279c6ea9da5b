/*
 * Drives a pair of up and down arrows that step the integer value of a CNumEdit buddy field within
 * a stored range and then report to the page. Clicks, the field's Up and Down keys and strip steps
 * all pass through RunStep. RunStep builds a numspin::StepRequest from the field's current state,
 * writes the result back, and may send a command or queue a delay-step callback. While the left
 * button is held, a 20 ms timer polls a HoldRepeat, which produces the repeated steps, and a
 * NoticeLimiter, which spaces out the command notices; the limiter's pending notice is flushed
 * when the button is released.
 */
#include "controls/NumSpin.h"

#include "controls/ControlNotify.h"
#include "controls/MessageBox.h"
#include "controls/NumEdit.h"
#include "controls/core/SpinStep.h"
#include "model/Globals.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// Only the polling interval; the actual first-repeat delay, repeat period and notice spacing are
// decided by repeat_ and notice_ against clock_.
constexpr int kPollMs = 20; // how often the hold rules are looked at

const BiText kDataExceptionText{"数据异常,是否恢复默认数据?",
                                "Data exception, do you want to restore the default data?"};

} // namespace

CNumSpin::CNumSpin(QWidget* parent) : MessageTarget<QWidget>(parent), timer_(new QTimer(this)) {
    // Without focus the spin never takes it from the field, so the field keeps receiving the Up
    // and Down keys that the event filter turns into steps.
    setFocusPolicy(Qt::NoFocus);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &CNumSpin::OnHoldTimer);
}

CNumSpin::~CNumSpin() {
    // buddy_ is a QPointer, so it is already null if the field was destroyed first and there is no
    // filter left to remove.
    if (buddy_) buddy_->removeEventFilter(this);
}

CNumEdit* CNumSpin::Buddy() const {
    return dynamic_cast<CNumEdit*>(buddy_.data());
}

void CNumSpin::SetBuddy(CNumEdit* field) {
    if (buddy_) buddy_->removeEventFilter(this);
    buddy_ = field;
    if (field) field->installEventFilter(this);
    // Re-applies the right alignment against the new field's geometry.
    FollowBuddy();
}

CNumEdit* CNumSpin::GetBuddy() const {
    return Buddy();
}

void CNumSpin::GetRange32(int& minimum, int& maximum) const {
    minimum = minimum_;
    maximum = maximum_;
}

void CNumSpin::SetRange32(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // Resets the spin's own copy of the value to the minimum, and the field is given the same
    // range.
    value_ = minimum;
    if (CNumEdit* field = Buddy()) {
        field->SetRange(minimum, maximum);
        // The step rule follows the field's type as it is now.
        valueType_ = field->GetType();
    }
}

int CNumSpin::ReadBuddyValue() {
    if (CNumEdit* field = Buddy()) value_ = field->GetValue();
    return value_;
}

bool CNumSpin::SetValueWithCheck(int v) {
    bool kept = true;
    // The message box is shown only for an out-of-range value; an in-range value is stored
    // silently and true is returned.
    if (v < minimum_ || v > maximum_) {
        const bool chinese = g_LanguageFlag.load() != 0;
        const int answer = ShowMessageBox(this, kDataExceptionText.Pick(), std::string(), MB_YESNO,
                                          chinese ? 1 : 0, chinese ? -2 : -3);
        // kept is false only when the user answered Yes; any other answer keeps it true.
        kept = answer != IDYES;
        // Clamping happens whatever the answer: with range 0..100, 150 becomes 100 and -5 becomes
        // 0.
        if (v > maximum_) v = maximum_;
        if (v < minimum_) v = minimum_;
    }
    value_ = v;
    if (CNumEdit* field = Buddy()) field->SetValue(v);
    return kept;
}

bool CNumSpin::IsBuddyModified() const {
    const CNumEdit* field = Buddy();
    return field && field->IsModified();
}

int CNumSpin::GetBuddyType() const {
    const CNumEdit* field = Buddy();
    return field ? field->GetType() : 0;
}

void CNumSpin::SetAlignRight(bool on) {
    alignRight_ = on;
    FollowBuddy();
}

void CNumSpin::FollowBuddy() {
    // Both widgets must share a parent because their geometries are compared and set in that
    // parent's coordinates.
    if (!alignRight_ || !buddy_ || buddy_->parentWidget() != parentWidget()) return;
    // Like the system's right-aligned up-down control: the field gives up its
    // right end to the arrows.
    const QRect r = buddy_->geometry();
    // Before the spin has a usable width it takes sizeHint's 16: an 80-pixel field at x becomes 64
    // wide, and the spin sits at x+64 with width 16 and the field's height.
    const int w = width() > 0 && width() < r.width() ? width() : sizeHint().width();
    buddy_->setGeometry(r.x(), r.y(), r.width() - w, r.height());
    setGeometry(r.x() + r.width() - w, r.y(), w, r.height());
    // Keeps the arrows on top of the field, which they overlap.
    raise();
}

void CNumSpin::ArrowStep(int delta, bool held) {
    RunStep(delta, held, false);
}

void CNumSpin::StepBy(int delta) {
    // A strip step counts as held only if the mouse is actually holding an arrow at that moment.
    RunStep(delta, held_, true);
}

void CNumSpin::RunStep(int delta, bool held, bool strip) {
    CNumEdit* field = Buddy();
    // A disabled field (a locked page) is not stepped.
    if (!field || !field->isEnabled()) return;
    numspin::StepRequest q;
    q.valueType = valueType_;
    q.fieldType = field->GetType();
    q.start = field->GetValue(); // what the field shows, typed text included
    q.delta = delta;
    q.minimum = minimum_;
    q.maximum = maximum_;
    q.temperature = field->GetTemperature();
    q.held = held;
    q.strip = strip;
    const numspin::StepResult r = numspin::Step(q);
    value_ = r.value;
    // A change made during a hold is not sent immediately; the limiter records it and OnHoldTimer
    // or the release sends it later.
    if (r.changed && held_) notice_.Mark();
    field->SetValue(r.value);
    if (r.notify) SendCommand(this);
    // Queued so the page moves the linked delays after the events already waiting, with the id
    // captured at the time of the step.
    if (r.postDelayStep && onDelayStep_)
        QMetaObject::invokeMethod(
            this, [this, id = ControlId(this), delta] { onDelayStep_(id, delta); },
            Qt::QueuedConnection);
}

void CNumSpin::OnHoldTimer() {
    if (!held_) return;
    const int64_t now = clock_();
    // Repeats pause while the pointer is off the held arrow but resume without a new press;
    // pending notices are polled either way.
    if (overArrow_ && repeat_.Due(now)) ArrowStep(heldArrow_, true);
    if (notice_.Poll(now)) SendCommand(this);
}

int CNumSpin::ArrowAt(const QPoint& p) const {
    if (!rect().contains(p)) return 0;
    // Upper half is up: with height 22, y 0..10 gives +1 and y 11..21 gives -1; points outside the
    // rect give 0.
    return p.y() < height() / 2 ? 1 : -1;
}

bool CNumSpin::eventFilter(QObject* watched, QEvent* event) {
    // Checks the spin's enabled state, not its visibility, so the keys still step while the spin
    // is hidden.
    if (event->type() == QEvent::KeyPress && watched == buddy_.data() && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            ArrowStep(key == Qt::Key_Up ? 1 : -1, false);
            // Consumed so the field does not also handle the key itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CNumSpin::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int arrow = ArrowAt(e->position().toPoint());
    if (arrow == 0) return;
    const int64_t now = clock_();
    held_ = true;
    heldArrow_ = arrow;
    overArrow_ = true;
    // Both limiters are started with the same time before the first step, so that step's change is
    // marked in a running limiter.
    notice_.Start(now);
    repeat_.Start(now);
    timer_->start();
    ArrowStep(arrow, true); // the press itself is the first step
    update();
}

void CNumSpin::mouseDoubleClickEvent(QMouseEvent* e) {
    // Treated as a fresh press so that the second click of a quick pair still steps.
    mousePressEvent(e);
}

void CNumSpin::mouseMoveEvent(QMouseEvent* e) {
    if (!held_) return;
    const bool over = ArrowAt(e->position().toPoint()) == heldArrow_;
    if (over != overArrow_) {
        overArrow_ = over;
        update();
    }
}

void CNumSpin::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !held_) return;
    held_ = false;
    repeat_.Stop();
    timer_->stop();
    // Sends the notice the limiter held back, so the page always hears the final value of a hold.
    if (notice_.TakePending()) SendCommand(this);
    update();
}

void CNumSpin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel antialiased outline on pixel centres.
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = isEnabled();
    for (int arrow : {1, -1}) {
        const QRectF half =
            arrow > 0 ? QRectF(all.left(), all.top(), all.width(), all.height() / 2)
                      : QRectF(all.left(), all.center().y(), all.width(), all.height() / 2);
        const bool lit = held_ && overArrow_ && heldArrow_ == arrow;
        QLinearGradient g(half.topLeft(), half.bottomLeft());
        g.setColorAt(0, lit ? QColor(14, 181, 42).lighter(120) : QColor(75, 86, 104));
        g.setColorAt(1, lit ? QColor(14, 181, 42).darker(130) : QColor(57, 67, 83));
        p.setPen(QPen(QColor(30, 36, 44), 1));
        p.setBrush(g);
        p.drawRoundedRect(half.adjusted(0, 0, 0, -0.5), 2, 2);
        // The triangle scales with the smaller side of its half: a 16×11 half gives s≈2.42 and a
        // base about 7.3 pixels wide.
        const qreal s = std::min(half.width(), half.height()) * 0.22;
        const QPointF c = half.center();
        QPainterPath tri;
        // The sign of arrow flips the apex: it points up in the upper half and down in the lower
        // one.
        tri.moveTo(c.x(), c.y() - arrow * s);
        tri.lineTo(c.x() - s * 1.3, c.y() + arrow * s);
        tri.lineTo(c.x() + s * 1.3, c.y() + arrow * s);
        tri.closeSubpath();
        p.fillPath(tri, enabled ? QColor(227, 232, 238) : QColor(125, 132, 142));
    }
}
