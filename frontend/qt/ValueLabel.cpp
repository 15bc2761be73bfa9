#include "frontend/qt/ValueLabel.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <memory>

namespace {

// Glyph and advance of each printable ASCII character in one font.
struct GlyphTable {
    QFont font;
    QRawFont raw;
    std::array<quint32, 128> glyph{};
    std::array<qreal, 128> advance{};
    std::array<bool, 128> known{};
    int ascent = 0;
    int height = 0;

    explicit GlyphTable(const QFont& f) : font(f), raw(QRawFont::fromFont(f)) {
        const QFontMetrics fm(f);
        ascent = fm.ascent();
        height = fm.height();
        if (!raw.isValid())
            return;
        for (int c = 32; c < 127; ++c) {
            const QList<quint32> g = raw.glyphIndexesForString(QString(QChar(c)));
            if (g.size() != 1 || (g[0] == 0 && c != ' '))
                continue;
            const QList<QPointF> a = raw.advancesForGlyphIndexes(g);
            glyph[static_cast<size_t>(c)] = g[0];
            advance[static_cast<size_t>(c)] = a.value(0).x();
            known[static_cast<size_t>(c)] = true;
        }
    }
};

const GlyphTable& TableFor(const QFont& f) {
    // The window uses one font; a label in another gets a table of its own.
    static std::unique_ptr<GlyphTable> table;
    if (!table || table->font != f)
        table = std::make_unique<GlyphTable>(f);
    return *table;
}

}  // namespace

TValueLabel::TValueLabel(QWidget* parent) : QLabel(parent) {}

void TValueLabel::paintEvent(QPaintEvent* e) {
    const QString t = text();
    const GlyphTable& table = TableFor(font());
    if (t.size() > kMaxGlyphs || !table.raw.isValid()) {
        QLabel::paintEvent(e);
        return;
    }
    qreal x = 0;
    for (int i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= 128 || !table.known[c]) {
            QLabel::paintEvent(e);
            return;
        }
        glyphs_[static_cast<size_t>(i)] = table.glyph[c];
        positions_[static_cast<size_t>(i)] = QPointF(x, 0);
        x += table.advance[c];
    }
    if (t.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(table.raw);
    run.setRawData(glyphs_.data(), positions_.data(), static_cast<int>(t.size()));
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    // Vertically centred like any one-line label.
    p.drawGlyphRun(QPointF(0, (height() - table.height) / 2 + table.ascent), run);
}
