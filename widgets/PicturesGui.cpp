/*
 * Draws the program's pictures in code. Each picture function builds a Canvas: a transparent
 * square pixmap whose painter is scaled so that all drawing uses a fixed grid, 100 units unless
 * another is given. The function paints shapes in grid units and takes the finished pixmap back
 * with done(). DrawSheet draws the shared spreadsheet motif for the logo and the workbook picture.
 * PaintLogo takes any painter, so the logo can be drawn outside a Canvas as well.
 */
#include "widgets/PicturesGui.h"

#include <QPainter>
#include <QPainterPath>

namespace tabulix::widgets {
namespace {

const QColor kBlue(79, 129, 189);
const QColor kGreen(155, 187, 89);
const QColor kDarkGreen(33, 115, 70);

// A transparent square canvas in a grid x grid coordinate system.
struct Canvas {
    explicit Canvas(int size, double grid = 100) : pixmap(size, size) {
        // The fill comes before begin(), because Qt refuses to fill a pixmap while a painter is
        // active on it.
        pixmap.fill(Qt::transparent);
        painter.begin(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps grid units to pixels: for size 48 on the 100 grid, one unit is 0.48 px.
        painter.scale(size / grid, size / grid);
    }
    QPixmap done() {
        // Painting is ended before the pixmap is returned, so the copy holds the whole drawing.
        // Call done() once, after the last drawing.
        painter.end();
        return pixmap;
    }
    QPixmap pixmap;
    QPainter painter;
};

// A small sheet: white page, coloured header row and grid lines.
void DrawSheet(QPainter& p, const QRectF& page, const QColor& header) {
    p.setPen(QPen(QColor(90, 90, 90), 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(page, 6, 6);
    // The header band is the top quarter of the page; on the logo's 78-unit page it is 19.5 units
    // tall.
    const QRectF head(page.left(), page.top(), page.width(), page.height() / 4);
    p.setPen(Qt::NoPen);
    p.setBrush(header);
    // Inset by 1.5 units, half the 3-unit outline, so the header's fill does not cover the page's
    // border.
    p.drawRoundedRect(head.adjusted(1.5, 1.5, -1.5, 0), 5, 5);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    // Two lines each way split the page into thirds: the vertical lines run from the header down,
    // and the horizontal ones split only the body below the header.
    for (int i = 1; i < 3; ++i) {
        const double x = page.left() + page.width() * i / 3;
        p.drawLine(QPointF(x, head.bottom()), QPointF(x, page.bottom() - 2));
        const double y = head.bottom() + (page.bottom() - head.bottom()) * i / 3;
        p.drawLine(QPointF(page.left() + 2, y), QPointF(page.right() - 2, y));
    }
}

} // namespace

void PaintLogo(QPainter& painter) {
    DrawSheet(painter, QRectF(30, 12, 62, 78), kGreen);
    // A CSV page in front of the sheet, with its commas.
    painter.setPen(QPen(QColor(90, 90, 90), 3));
    painter.setBrush(QColor(245, 245, 245));
    painter.drawRoundedRect(QRectF(8, 30, 44, 58), 5, 5);
    painter.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::RoundCap));
    // Four strokes 11 units apart, from y 44 to 77, stay inside the page that spans y 30 to 88.
    for (int i = 0; i < 4; ++i)
        painter.drawLine(QPointF(16, 44 + i * 11), QPointF(44, 44 + i * 11));
}

QPixmap LogoPicture(int size) {
    Canvas c(size);
    PaintLogo(c.painter);
    return c.done();
}

QPixmap FolderPicture(int size) {
    Canvas c(size);
    c.painter.setPen(QPen(QColor(176, 132, 30), 5));
    c.painter.setBrush(QColor(240, 196, 70));
    QPainterPath folder;
    folder.moveTo(6, 24);
    folder.lineTo(38, 24);
    folder.lineTo(46, 34);
    folder.lineTo(94, 34);
    folder.lineTo(94, 86);
    folder.lineTo(6, 86);
    folder.closeSubpath();
    c.painter.drawPath(folder);
    return c.done();
}

QPixmap LinkPicture(int size) {
    Canvas c(size);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(QColor(0, 64, 128));
    c.painter.drawEllipse(QRectF(6, 6, 88, 88));
    c.painter.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap));
    c.painter.drawLine(QPointF(50, 44), QPointF(50, 74));
    // With the 14-unit round-capped pen the point is drawn as a round dot above the bar.
    c.painter.drawPoint(QPointF(50, 26));
    return c.done();
}

QPixmap WorkbookPicture(int size) {
    Canvas c(size);
    DrawSheet(c.painter, QRectF(22, 8, 70, 84), kBlue);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(kDarkGreen);
    c.painter.drawRoundedRect(QRectF(4, 28, 48, 48), 6, 6);
    c.painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    // These two strokes cross on the green square.
    c.painter.drawLine(QPointF(16, 40), QPointF(40, 64));
    c.painter.drawLine(QPointF(40, 40), QPointF(16, 64));
    return c.done();
}

// Two glass bulbs between two bars, sand in both, in greys; drawn on the 32 x 32 grid of
// the progress window, which shows it at that size.
QPixmap HourglassPicture(int size) {
    // On a 32 grid, each unit is one pixel when the picture is drawn at size 32.
    Canvas c(size, 32);
    QPainter& painter = c.painter;
    const QColor dark(96, 96, 96);
    const QColor sand(160, 160, 160);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark);
    painter.drawRoundedRect(QRectF(5, 2, 22, 4), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(5, 26, 22, 4), 1.5, 1.5);

    QPainterPath glass;
    glass.moveTo(8, 6);
    glass.lineTo(24, 6);
    // The curves pinch both bulbs to a neck between x 15 and 17 at y 16.
    glass.cubicTo(24, 12, 18, 14, 17, 16);
    glass.cubicTo(18, 18, 24, 20, 24, 26);
    glass.lineTo(8, 26);
    glass.cubicTo(8, 20, 14, 18, 15, 16);
    glass.cubicTo(14, 14, 8, 12, 8, 6);
    painter.setBrush(QColor(235, 235, 235));
    painter.setPen(QPen(dark, 1.5));
    painter.drawPath(glass);

    painter.setPen(Qt::NoPen);
    painter.setBrush(sand);
    QPainterPath upperSand;
    upperSand.moveTo(11, 10);
    upperSand.lineTo(21, 10);
    upperSand.lineTo(16, 15);
    upperSand.closeSubpath();
    painter.drawPath(upperSand);
    QPainterPath lowerSand;
    lowerSand.moveTo(10, 25);
    lowerSand.cubicTo(11, 21, 14, 20, 16, 19);
    lowerSand.cubicTo(18, 20, 21, 21, 22, 25);
    lowerSand.closeSubpath();
    painter.drawPath(lowerSand);
    // A one-unit stream from y 15 to 20 joins the upper sand's tip to the heap below.
    painter.drawRect(QRectF(15.5, 15, 1, 5));
    return c.done();
}

} // namespace tabulix::widgets
