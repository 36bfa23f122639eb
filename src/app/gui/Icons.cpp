/*
 * Paints every icon in code: a rounded, shaded tile with a white pictogram on it. Pictograms are
 * drawing functions on a 32-unit square, kept in a map under the command names the tool bar uses.
 * tile scales a pictogram to the pixel size asked for, and icon collects four sizes into one
 * QIcon. programIcon builds its icon once, on a blue tile, while commandIcon paints a fresh icon
 * on each call.
 */
#include "app/gui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>

namespace zuna {

namespace {

// kTile fills the tile and is the default colour; kTileDark draws its outline.
const QColor kTile(0, 112, 112);
const QColor kTileDark(0, 80, 80);

using Glyph = std::function<void(QPainter&)>;

// One tile of 32 units square; the glyph draws in white on it.
QPixmap tile(int size, const Glyph& glyph, const QColor& colour = kTile) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the 32-unit drawing to the pixmap: at 16 pixels one unit is half a pixel, at 48 one
    // and a half, so the glyphs need no size of their own.
    p.scale(size / 32.0, size / 32.0);
    // A vertical gradient, from a lighter shade at the top to the base colour at the bottom.
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour);
    p.setPen(QPen(kTileDark, 1));
    p.setBrush(g);
    // The 30-unit tile is inset by one unit, which leaves room for the width of the outline.
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // The pen is set last so glyphs draw in white, round-capped lines; with no brush, every closed
    // shape is drawn as an outline only.
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    glyph(p);
    return pm;
}

QIcon icon(const Glyph& glyph, const QColor& colour = kTile) {
    QIcon i;
    // Four prepared sizes let Qt pick the nearest one for menus, tool bars and title bars instead
    // of scaling a single bitmap.
    for (int s : {16, 24, 32, 48}) i.addPixmap(tile(s, glyph, colour));
    return i;
}

// Draws with the white pen that tile set, centred in the whole 32-unit square; pixel is the font
// height in units.
void text(QPainter& p, const QString& t, int pixel) {
    QFont f(QStringLiteral("Sans"));
    f.setBold(true);
    f.setPixelSize(pixel);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, t);
}

// Draws a head and shoulders placed by (x, y) and scaled by s. The head has radius 4s and sits 5s
// above; the shoulders are a curve from 8s left to 8s right, ending 9s below. With (16, 15, 1.0)
// the head centres at (16, 10) and the shoulders end at y 24.
void person(QPainter& p, double x, double y, double s) {
    p.drawEllipse(QPointF(x, y - 5 * s), 4 * s, 4 * s);
    QPainterPath body;
    body.moveTo(x - 8 * s, y + 9 * s);
    body.cubicTo(x - 8 * s, y + 1 * s, x + 8 * s, y + 1 * s, x + 8 * s, y + 9 * s);
    p.drawPath(body);
}

void page(QPainter& p) {
    p.drawRect(QRectF(9, 6, 14, 20));
}

void lines(QPainter& p, double x0, double x1, std::initializer_list<double> ys) {
    for (double y : ys) p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

// A vertical arrow over an open tray whose sides run from y 21 to 25. Pointing down, the shaft
// runs from 7 to 19 with the head at 19 and its arms starting at y 14; pointing up, the shaft runs
// from 19 to 7 with the arms starting at y 12.
void arrow(QPainter& p, bool down) {
    double a = down ? 7 : 19, b = down ? 19 : 7;
    p.drawLine(QPointF(16, a), QPointF(16, b));
    p.drawLine(QPointF(11, down ? b - 5 : b + 5), QPointF(16, b));
    p.drawLine(QPointF(21, down ? b - 5 : b + 5), QPointF(16, b));
    p.drawLine(QPointF(7, 21), QPointF(7, 25));
    p.drawLine(QPointF(7, 25), QPointF(25, 25));
    p.drawLine(QPointF(25, 25), QPointF(25, 21));
}

// Keys must match the command names in the tool-bar order; a name missing here gets a plain tile
// from commandIcon.
const std::map<std::string, Glyph>& glyphs() {
    static const std::map<std::string, Glyph> g = {
        {"Employee", [](QPainter& p) { person(p, 16, 15, 1.0); }},
        {"Transactions",
         [](QPainter& p) {
             page(p);
             lines(p, 12, 20, {11, 15, 19, 23});
         }},
        {"EmployeeBenefits",
         [](QPainter& p) {
             p.drawRect(QRectF(7, 13, 18, 12));
             p.drawLine(QPointF(16, 13), QPointF(16, 25));
             p.drawLine(QPointF(6, 13), QPointF(26, 13));
             p.drawEllipse(QPointF(13, 10), 3, 2.5);
             p.drawEllipse(QPointF(19, 10), 3, 2.5);
         }},
        {"Batches",
         [](QPainter& p) {
             p.drawRect(QRectF(12, 6, 13, 16));
             p.drawLine(QPointF(9, 9), QPointF(9, 25));
             p.drawLine(QPointF(9, 25), QPointF(22, 25));
         }},
        {"Tables",
         [](QPainter& p) {
             p.drawRect(QRectF(6, 8, 20, 16));
             lines(p, 6, 26, {13.3, 18.6});
             p.drawLine(QPointF(13, 8), QPointF(13, 24));
         }},
        {"Codes", [](QPainter& p) { text(p, QStringLiteral("#"), 20); }},
        {"BankEntry",
         [](QPainter& p) {
             QPainterPath roof;
             roof.moveTo(6, 12);
             roof.lineTo(16, 6);
             roof.lineTo(26, 12);
             roof.closeSubpath();
             p.drawPath(roof);
             for (double x : {10.0, 16.0, 22.0}) p.drawLine(QPointF(x, 14), QPointF(x, 22));
             p.drawLine(QPointF(6, 25), QPointF(26, 25));
         }},
        {"PeriodEnd",
         [](QPainter& p) {
             p.drawRect(QRectF(6, 8, 20, 17));
             p.drawLine(QPointF(6, 13), QPointF(26, 13));
             p.drawLine(QPointF(11, 19), QPointF(15, 22));
             p.drawLine(QPointF(15, 22), QPointF(21, 16));
         }},
        {"Compute", [](QPainter& p) { text(p, QString(QChar(0x03A3)), 20); }},
        {"BackupButton", [](QPainter& p) { arrow(p, true); }},
        {"RestoreButton", [](QPainter& p) { arrow(p, false); }},
        {"Calendar",
         [](QPainter& p) {
             p.drawRect(QRectF(6, 8, 20, 17));
             p.drawLine(QPointF(6, 13), QPointF(26, 13));
             p.drawLine(QPointF(11, 6), QPointF(11, 10));
             p.drawLine(QPointF(21, 6), QPointF(21, 10));
             for (double x : {11.0, 16.0, 21.0})
                 for (double y : {17.0, 21.0}) p.drawPoint(QPointF(x, y));
         }},
        {"Calculator",
         [](QPainter& p) {
             p.drawRect(QRectF(9, 5, 14, 22));
             p.drawRect(QRectF(12, 8, 8, 4));
             for (double x : {12.5, 16.0, 19.5})
                 for (double y : {16.0, 19.5, 23.0}) p.drawPoint(QPointF(x, y));
         }},
        {"Reports",
         [](QPainter& p) {
             p.drawRect(QRectF(10, 5, 12, 8));
             p.drawRect(QRectF(6, 13, 20, 9));
             p.drawRect(QRectF(10, 19, 12, 8));
         }},
        {"Exit",
         [](QPainter& p) {
             p.drawRect(QRectF(7, 6, 11, 20));
             p.drawLine(QPointF(14, 16), QPointF(26, 16));
             p.drawLine(QPointF(22, 12), QPointF(26, 16));
             p.drawLine(QPointF(22, 20), QPointF(26, 16));
         }},
        {"Contents", [](QPainter& p) { text(p, QStringLiteral("?"), 22); }},
    };
    return g;
}

}  // namespace

// Built on the first call, then returned from the static.
QIcon programIcon() {
    static const QIcon i = icon(
        [](QPainter& p) {
            text(p, QStringLiteral("Z"), 22);
        },
        QColor(0, 96, 160));
    return i;
}

QIcon commandIcon(const std::string& command) {
    auto it = glyphs().find(command);
    // A glyph that draws nothing still leaves the tile, so every command gets a button of the same
    // look.
    if (it == glyphs().end()) return icon([](QPainter&) {});
    return icon(it->second);
}

}  // namespace zuna
