/*
 * Paints the fixed-size splash picture with QPainter. It draws a vertical blue gradient with a
 * faint 24-pixel grid, then a text page on the left, an arrow, and a gridded sheet with a green
 * header, with captions under both and a tagline to the right. Each drawing helper takes a target
 * rectangle and derives all its inner measures from it, so changing a rectangle in SplashPicture
 * rescales that element.
 */
#include "windows/ProductArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tabulix {
namespace {

const QColor kDeepBlue(0, 64, 128);
const QColor kBrandBlue(0, 128, 192);
const QColor kSheetGreen(33, 140, 80);
const QColor kPaper(250, 250, 247);

// A page of comma-separated lines: the input.
void drawTextPage(QPainter& painter, const QRectF& page) {
    painter.setPen(QPen(QColor(200, 205, 210), 1));
    painter.setBrush(kPaper);
    painter.drawRoundedRect(page, 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 160, 170));
    // The page height is split into nine slots; the seven rows of bars sit in slots 1 to 7, each
    // bar 0.35 of a slot tall.
    const qreal lineHeight = page.height() / 9;
    for (int line = 0; line < 7; ++line) {
        const qreal y = page.top() + lineHeight * (line + 1);
        qreal x = page.left() + page.width() * 0.1;
        for (int field = 0; field < 3; ++field) {
            const qreal width = page.width() * (0.14 + 0.05 * ((line + field) % 3));
            painter.drawRoundedRect(QRectF(x, y, width, lineHeight * 0.35), 1.5, 1.5);
            x += width + page.width() * 0.06;
        }
    }
}

// A worksheet with a coloured header row: the output.
void drawGridSheet(QPainter& painter, const QRectF& sheet, int columns, int rows) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPaper);
    painter.drawRoundedRect(sheet, 4, 4);
    const qreal cellWidth = sheet.width() / columns;
    const qreal cellHeight = sheet.height() / rows;
    painter.setBrush(kSheetGreen);
    QPainterPath header;
    // The header is one row tall and is painted over the sheet before any lines are drawn.
    header.addRoundedRect(QRectF(sheet.left(), sheet.top(), sheet.width(), cellHeight), 4, 4);
    painter.drawPath(header);
    painter.setPen(QPen(QColor(170, 185, 175), 1));
    // Column lines start below the header so it stays a solid band; row lines cross the full
    // width.
    for (int c = 1; c < columns; ++c)
        painter.drawLine(QPointF(sheet.left() + c * cellWidth, sheet.top() + cellHeight),
                         QPointF(sheet.left() + c * cellWidth, sheet.bottom()));
    for (int r = 1; r < rows; ++r)
        painter.drawLine(QPointF(sheet.left(), sheet.top() + r * cellHeight),
                         QPointF(sheet.right(), sheet.top() + r * cellHeight));
}

void drawArrow(QPainter& painter, QPointF from, QPointF to, qreal width, const QColor& colour) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    // The shaft stops 1.6 widths short of the tip, where the triangle's base stands 3 widths tall:
    // for width 7, the head is 11.2 long and 21 tall.
    const QPointF shaft = to - QPointF(width * 1.6, 0);
    painter.drawLine(from, shaft);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QPointF head[] = {to, QPointF(shaft.x(), to.y() - width * 1.5),
                            QPointF(shaft.x(), to.y() + width * 1.5)};
    painter.drawPolygon(head, 3);
}

} // namespace

QPixmap SplashPicture() {
    QPixmap picture(514, 274);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 274);
    sky.setColorAt(0, kBrandBlue.lighter(115));
    sky.setColorAt(1, kDeepBlue);
    painter.fillRect(picture.rect(), sky);

    // Faint grid lines across the whole picture.
    painter.setPen(QPen(QColor(255, 255, 255, 22), 1));
    // Lines every 24 px across the whole 514 x 274 area.
    for (int x = 0; x < 514; x += 24)
        painter.drawLine(x, 0, x, 274);
    for (int y = 0; y < 274; y += 24)
        painter.drawLine(0, y, 514, y);

    // Left the conversion, right the place of the product's icon (set by the splash
    // window at 364, 48) and the tagline under it.
    drawTextPage(painter, QRectF(28, 40, 100, 140));
    // The arrow spans the gap between the page's right edge at 128 and the sheet's left edge at
    // 200.
    drawArrow(painter, QPointF(142, 110), QPointF(188, 110), 7, QColor(255, 255, 255, 220));
    // Four columns and eight rows make each cell 32.5 by 18.75 px.
    drawGridSheet(painter, QRectF(200, 35, 130, 150), 4, 8);

    painter.setPen(QColor(255, 255, 255, 235));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    // Each caption's box shares its element's x and width, so the text is centred under the page
    // or the sheet.
    painter.drawText(QRectF(28, 186, 100, 24), Qt::AlignCenter, QStringLiteral("CSV"));
    painter.drawText(QRectF(200, 186, 130, 24), Qt::AlignCenter, QStringLiteral("Excel"));
    font.setPixelSize(14);
    font.setBold(false);
    painter.setFont(font);
    // The tagline's box runs from x 340 to 500 and starts at y 106, just below the 48-pixel icon
    // placed at 364, 48.
    painter.drawText(QRectF(340, 106, 160, 60), Qt::AlignLeft | Qt::TextWordWrap,
                     QStringLiteral("Del CSV al Excel,\nsólo las columnas\nque necesita"));
    return picture;
}

} // namespace tabulix
