#include "reports/engine/Paint.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace zuna::report {

namespace {
constexpr int kMeasureDpi = 1200;
constexpr double kMmPerInch = 25.4;

int alignFlags(Align a) {
    switch (a) {
        case Align::Left: return Qt::AlignLeft;
        case Align::Right: return Qt::AlignRight;
        case Align::Centre: return Qt::AlignHCenter;
    }
    return Qt::AlignLeft;
}
}  // namespace

QFont toQFont(const Font& f) {
    QFont q(QString::fromStdString(f.family));
    q.setPointSizeF(f.size > 0 ? f.size : 10);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    // Latin text is drawn glyph by glyph: a ligature ("ff" in "Staff") would leave the PDF's
    // text layer without the letters it replaced, so searching and copying would fail.
    q.setStyleStrategy(QFont::PreferNoShaping);
    q.setKerning(false);
    return q;
}

FontMetricsCache::FontMetricsCache() : device_(1, 1, QImage::Format_Mono) {
    int dpm = static_cast<int>(kMeasureDpi / kMmPerInch * 1000 + 0.5);
    device_.setDotsPerMeterX(dpm);
    device_.setDotsPerMeterY(dpm);
}

FontMetricsCache::~FontMetricsCache() = default;

double FontMetricsCache::textHeight(const Font& f, const std::string& text, double widthMm, bool wrap) {
    auto it = std::find_if(metrics_.begin(), metrics_.end(), [&](const auto& m) { return m.first == f; });
    if (it == metrics_.end()) {
        metrics_.emplace_back(f, std::make_unique<QFontMetricsF>(toQFont(f), &device_));
        it = metrics_.end() - 1;
    }
    double k = kMeasureDpi / kMmPerInch;
    QRectF box(0, 0, std::max(widthMm, 1.0) * k, 1e7);
    int flags = Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0);
    return it->second->boundingRect(box, flags, QString::fromStdString(text)).height() / k;
}

PagePainter::PagePainter(QPainter& painter)
    : p_(painter), k_(painter.device()->logicalDpiY() / kMmPerInch), wholeUnits_(painter.device()->logicalDpiY() >= 600) {}

PagePainter::DeviceFont& PagePainter::font(const Font& f) {
    if (current_ >= 0 && fonts_[static_cast<size_t>(current_)]->font == f) return *fonts_[static_cast<size_t>(current_)];
    auto it = std::find_if(fonts_.begin(), fonts_.end(), [&](const auto& e) { return e->font == f; });
    if (it == fonts_.end()) {
        QFont q = toQFont(f);
        fonts_.push_back(std::make_unique<DeviceFont>(DeviceFont{f, q, QFontMetricsF(q, p_.device()), {}, {}, {}}));
        it = fonts_.end() - 1;
        p_.setFont(q);
        (*it)->raw = QRawFont::fromFont(p_.font(), QFontDatabase::Latin);  // at the device's resolution
    }
    current_ = static_cast<int>(it - fonts_.begin());
    p_.setFont((*it)->qfont);
    return **it;
}

namespace {
constexpr quint32 kNoGlyph = 0xffffffffu;
}

// Glyphs and advances of a line of printable ASCII from the font's own table, as the text layout
// would give them (no shaping, no kerning), without laying the text out; positions are relative
// to the start of the line. False when the text holds anything else or a character the font
// lacks: such a text goes through the full layout, which can take a glyph from another font.
bool PagePainter::glyphRun(DeviceFont& df, const std::string& text) {
    if (!df.raw.isValid()) return false;
    glyphs_.clear();
    positions_.clear();
    qreal x = 0;
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
        quint32& g = df.glyph[c];
        if (g == 0) {
            const QChar ch(c);
            quint32 found = 0;
            int n = 1;
            if (df.raw.glyphIndexesForChars(&ch, 1, &found, &n) && n == 1 && found != 0) {
                QPointF advance;
                df.raw.advancesForGlyphIndexes(&found, &advance, 1);
                df.advance[c] = advance.x();
                g = found;
            } else {
                g = kNoGlyph;
            }
        }
        if (g == kNoGlyph) return false;
        glyphs_.push_back(g);
        positions_.emplace_back(x, 0);
        x += df.advance[c];
    }
    runWidth_ = x;
    return true;
}

void PagePainter::text(const Item& it, const QRectF& box) {
    DeviceFont& df = font(it.font);
    const bool oneLine = !it.wrap && it.text.find('\n') == std::string::npos;
    if (oneLine && glyphRun(df, it.text)) {
        // One line of plain text: placed from the sum of its advances and drawn as a glyph run,
        // which spares the text layout; clipped to the box only when it does not fit.
        const double x = it.align == Align::Right    ? box.right() - runWidth_
                         : it.align == Align::Centre ? box.left() + (box.width() - runWidth_) / 2
                                                     : box.left();
        QPointF origin(x, box.top() + df.metrics.ascent());
        if (wholeUnits_) {
            // At 1,200 dots an inch a dot is 0.02 mm: a whole number is written shorter in
            // the PDF than a fraction and compresses better.
            for (QPointF& p : positions_) p = QPointF(std::round(origin.x() + p.x()), std::round(origin.y()));
            origin = QPointF(0, 0);
        }
        QGlyphRun run;
        run.setRawFont(df.raw);
        run.setRawData(glyphs_.data(), positions_.data(), static_cast<int>(glyphs_.size()));
        const bool fits = runWidth_ <= box.width() || box.width() <= 0;
        if (!fits) {
            p_.save();
            p_.setClipRect(box, Qt::IntersectClip);
        }
        p_.drawGlyphRun(origin, run);
        if (!fits) p_.restore();
        return;
    }
    QString s = QString::fromStdString(it.text);
    if (!oneLine) {
        p_.drawText(box, Qt::AlignTop | alignFlags(it.align) | (it.wrap ? Qt::TextWordWrap : 0), s);
        return;
    }
    // Any other line: placed from its measured width, which is much cheaper than a laid-out box.
    double width = df.metrics.horizontalAdvance(s);
    double x = it.align == Align::Right    ? box.right() - width
               : it.align == Align::Centre ? box.left() + (box.width() - width) / 2
                                           : box.left();
    QPointF baseline(x, box.top() + df.metrics.ascent());
    if (width <= box.width() || box.width() <= 0) {
        p_.drawText(baseline, s);
        return;
    }
    p_.save();
    p_.setClipRect(box, Qt::IntersectClip);
    p_.drawText(baseline, s);
    p_.restore();
}

void PagePainter::paint(const Page& page) {
    current_ = -1;
    p_.setBrush(Qt::NoBrush);
    p_.setPen(Qt::black);
    double penNow = -1;
    auto setPen = [&](double mm) {
        if (mm == penNow) return;
        penNow = mm;
        QPen pen(Qt::black);
        pen.setWidthF(std::max(mm * k_, 1.0));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p_.setPen(pen);
    };
    for (const Item& it : page.items) {
        QRectF r(it.x * k_, it.y * k_, it.w * k_, it.h * k_);
        switch (it.kind) {
            case ItemKind::Text: {
                if (it.text.empty()) break;
                setPen(0);
                text(it, r);
                break;
            }
            case ItemKind::Line:
                setPen(it.pen);
                p_.drawLine(QPointF(it.x * k_, it.y * k_), QPointF((it.x + it.w) * k_, (it.y + it.h) * k_));
                break;
            case ItemKind::Frame:
                setPen(it.pen);
                p_.drawRect(r);
                break;
            case ItemKind::Image: {
                if (it.image.isNull() || r.isEmpty()) break;
                QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                QRectF target(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
                p_.drawImage(target, it.image);
                break;
            }
        }
    }
}

}  // namespace zuna::report
