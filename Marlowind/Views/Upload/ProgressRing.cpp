/*
 * Paints a QProgressBar as a ring: a full track in the palette's Midlight colour, a round-capped
 * Highlight arc for the filled fraction, and the value with a percent sign in enlarged bold text
 * at the centre. Each repaint reads value(), minimum() and maximum() afresh.
 */
#include "Marlowind/Views/Upload/ProgressRing.h"

#include <QPainter>
#include <QPen>

namespace mw {

namespace {
constexpr double kLineWidthPoints = 10.0;
}

ProgressRing::ProgressRing(int diameterPoints, QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setFixedSize(diameterPoints, diameterPoints);
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the stroke lies outside the ellipse path, so an inset of 5 + 1 keeps the stroke
    // inside the widget.
    const double inset = kLineWidthPoints / 2 + 1;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);

    QPen track(palette().color(QPalette::Midlight), kLineWidthPoints);
    painter.setPen(track);
    painter.drawEllipse(ring);

    // Qt angles are sixteenths of a degree, and negative spans run clockwise. A value of 25 in
    // 0–100 gives -1440, a quarter turn. An empty range draws no arc.
    const int span =
        maximum() > minimum()
            ? static_cast<int>(-360.0 * 16 * (value() - minimum()) / (maximum() - minimum()))
            : 0;
    QPen done(palette().color(QPalette::Highlight), kLineWidthPoints, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(done);
    painter.drawArc(ring, 90 * 16, span);  // clockwise from the top

    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 2.2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(value()) + QStringLiteral("%"));
}

}  // namespace mw
