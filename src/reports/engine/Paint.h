// Painting pages with QPainter (PDF, printer, images, preview) and measuring text for
// stretching bands. Fonts are given in points and scale with the device's resolution.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "reports/engine/Document.h"

namespace zuna::report {

QFont toQFont(const Font& f);

// Heights of texts as they will print, in mm, independent of any screen.
class FontMetricsCache {
public:
    FontMetricsCache();
    ~FontMetricsCache();
    // Height of text in a box widthMm wide (wrapped at words when wrap), line breaks honoured.
    double textHeight(const Font& f, const std::string& text, double widthMm, bool wrap);

private:
    QImage device_;
    std::vector<std::pair<Font, std::unique_ptr<QFontMetricsF>>> metrics_;
};

// Paints pages on an active painter whose device has (0,0) at the sheet's top-left corner.
class PagePainter {
public:
    explicit PagePainter(QPainter& painter);
    void paint(const Page& page);

private:
    struct DeviceFont {
        Font font;
        QFont qfont;
        QFontMetricsF metrics;
        // The font's own glyphs, for drawing plain ASCII without laying the text out again:
        // per character its glyph (0 = not yet looked up, kNoGlyph = not in the font) and advance.
        QRawFont raw;
        std::array<quint32, 128> glyph{};
        std::array<qreal, 128> advance{};
    };
    DeviceFont& font(const Font& f);
    void text(const Item& it, const QRectF& box);
    bool glyphRun(DeviceFont& df, const std::string& text);
    QPainter& p_;
    double k_;  // device units per mm
    std::vector<std::unique_ptr<DeviceFont>> fonts_;
    int current_ = -1;
    bool wholeUnits_;  // a fine device (a PDF file, a printer): glyphs land on whole device units
    std::vector<quint32> glyphs_;
    std::vector<QPointF> positions_;
    qreal runWidth_ = 0;
};

}  // namespace zuna::report
