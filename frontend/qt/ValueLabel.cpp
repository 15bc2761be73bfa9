#include "frontend/qt/ValueLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Glyph, advance and ink extent of each printable ASCII character in one font.
struct GlyphTable {
    QFont font;
    QRawFont raw;
    std::array<quint32, 128> glyph{};
    std::array<qreal, 128> advance{};
    std::array<qreal, 128> inkLeft{};
    std::array<qreal, 128> inkRight{};
    std::array<bool, 128> known{};
    qreal ascent = 0;
    qreal height = 0;
    // Kerning of each pair of printable characters met so far (NaN: not
    // asked yet); the font's kerning is by pairs.
    mutable std::vector<float> kerning;

    qreal Kerning(unsigned char a, unsigned char b) const {
        if (kerning.empty())
            kerning.assign(95 * 95, std::numeric_limits<float>::quiet_NaN());
        float& k = kerning[static_cast<size_t>(a - 32) * 95 + static_cast<size_t>(b - 32)];
        if (std::isnan(k)) {
            const std::array<quint32, 2> pair{glyph[a], glyph[b]};
            std::array<QPointF, 2> advances;
            k = raw.advancesForGlyphIndexes(pair.data(), advances.data(), 2, QRawFont::KernedAdvances)
                    ? static_cast<float>(advances[0].x() - advance[a])
                    : 0.0f;
        }
        return k;
    }

    explicit GlyphTable(const QFont& f) : font(f), raw(QRawFont::fromFont(f)) {
        const QFontMetricsF fm(f);
        ascent = fm.ascent();
        height = fm.height();
        if (!raw.isValid())
            return;
        for (int c = 32; c < 127; ++c) {
            const QList<quint32> g = raw.glyphIndexesForString(QString(QChar(c)));
            if (g.size() != 1 || (g[0] == 0 && c != ' '))
                continue;
            const auto k = static_cast<size_t>(c);
            glyph[k] = g[0];
            advance[k] = raw.advancesForGlyphIndexes(g).value(0).x();
            const QRectF ink = raw.boundingRect(g[0]);
            inkLeft[k] = ink.left();
            inkRight[k] = ink.right();
            known[k] = true;
        }
    }
};

// The reference holds until a call with a different font, which destroys the table, so callers
// fetch it anew and don't keep it.
const GlyphTable& TableFor(const QFont& f) {
    // The window uses one font; a label in another gets a table of its own.
    static std::unique_ptr<GlyphTable> table;
    if (!table || table->font != f)
        table = std::make_unique<GlyphTable>(f);
    return *table;
}

// Where a glyph's pixels lie, pen at x: unscaled and at a whole pixel,
// exactly the box of its bitmap; else a unit more on each side, as the
// scaled rendering isn't the raw font's.
std::pair<qreal, qreal> InkSpan(qreal x, qreal left, qreal right, bool exact) {
    if (left >= right)
        return {x, x};  // no ink (a space)
    // With left 0.4 and right 5.2, a pen at 7 gives 7 to 13 when exact; a pen at 7.5 gives 6.9 to
    // 13.7.
    if (exact && x == std::floor(x))
        return {std::floor(x + left), std::ceil(x + right)};
    return {x + left - 1, x + right + 1};
}

}  // namespace

TValueLabel::TValueLabel(QWidget* parent) : QWidget(parent) {}

QString TValueLabel::text() const { return QString::fromLatin1(value_.data(), static_cast<qsizetype>(value_.size())); }

void TValueLabel::Lay(const std::string& value, Line& out) const {
    const GlyphTable& table = TableFor(font());
    out.count = 0;
    out.laid = table.raw.isValid() && value.size() <= static_cast<size_t>(kMax);
    const int n = static_cast<int>(value.size());
    for (int i = 0; out.laid && i < n; ++i) {
        const auto c = static_cast<unsigned char>(value[static_cast<size_t>(i)]);
        if (c >= 128 || !table.known[c])
            out.laid = false;
        else
            out.glyphs[static_cast<size_t>(i)] = table.glyph[c];
    }
    if (!out.laid)
        return;
    // Kerned, as the toolkit's own text drawing places them ("At").
    const bool exact = scale_ == 1.0;
    qreal x = 0;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        const auto c = static_cast<unsigned char>(value[k]);
        out.x[k] = x;
        const auto ink = InkSpan(x, table.inkLeft[c], table.inkRight[c], exact);
        out.left[k] = ink.first;
        out.right[k] = ink.second;
        x += table.advance[c];
        if (i + 1 < n)
            x += table.Kerning(c, static_cast<unsigned char>(value[k + 1]));
    }
    out.count = n;
}

void TValueLabel::Measure() {
    scale_ = devicePixelRatioF();
    const GlyphTable& table = TableFor(font());
    // Centred as the toolkit centres a line of text: to the half unit.
    baseline_ = (height() - table.height) / 2.0 + table.ascent;
}

// Widens the span outwards to whole units and clips it to the label: 6.9 to 13.7 becomes 6 to 14.
// A span wholly outside damages nothing.
void TValueLabel::Damage(qreal left, qreal right) {
    const int l = std::max(0, static_cast<int>(std::floor(left)));
    const int r = std::min(width(), static_cast<int>(std::ceil(right)));
    if (r <= l)
        return;
    const QRect area(l, 0, r - l, height());
    if (direct_ != nullptr)
        direct_->Damage(*this, *this, area);
    else
        update(area);
}

void TValueLabel::SetValue(const std::string& value) {
    if (value == value_)
        return;
    if (!measured_) {
        Measure();
        measured_ = true;
    }
    value_ = value;
    Lay(value, *next_);
    if (!next_->laid || !line_->laid) {
        std::swap(line_, next_);
        Damage(0, width());
        return;
    }
    // Each glyph that differs in kind or place, old and new; overlapping
    // ones in one area.
    const int n = std::max(line_->count, next_->count);
    qreal from = 0, to = -1;
    std::array<std::pair<qreal, qreal>, kMax> areas;
    int areaCount = 0;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        const bool inOld = i < line_->count, inNew = i < next_->count;
        if (inOld && inNew && line_->glyphs[k] == next_->glyphs[k] && line_->x[k] == next_->x[k])
            continue;
        const qreal l = std::min(inOld ? line_->left[k] : next_->left[k], inNew ? next_->left[k] : line_->left[k]);
        const qreal r = std::max(inOld ? line_->right[k] : next_->right[k], inNew ? next_->right[k] : line_->right[k]);
        if (to >= from && l <= to) {
            to = std::max(to, r);
            continue;
        }
        if (to >= from)
            areas[static_cast<size_t>(areaCount++)] = {from, to};
        from = l;
        to = r;
    }
    if (to >= from)
        areas[static_cast<size_t>(areaCount++)] = {from, to};
    // The new glyphs are drawn over the old ones' place.
    std::swap(line_, next_);
    for (int i = 0; i < areaCount; ++i)
        Damage(areas[static_cast<size_t>(i)].first, areas[static_cast<size_t>(i)].second);
}

bool TValueLabel::Touches(int glyph, const QRect* areas, int count) const {
    const auto k = static_cast<size_t>(glyph);
    for (int a = 0; a < count; ++a)
        if (line_->right[k] > areas[a].left() && line_->left[k] < areas[a].right() + 1)
            return true;
    return false;
}

bool TValueLabel::AddGlyphs(TGlyphBatch& batch, const QRect* areas, int count) {
    if (!line_->laid)
        return false;
    const QRawFont& raw = TableFor(font()).raw;
    const QColor colour = palette().color(foregroundRole());
    if (batch.glyphs.empty()) {
        batch.font = raw;
        batch.colour = colour;
    } else if (batch.font != raw || batch.colour != colour) {
        return false;
    }
    // Where PaintInto would draw them, in the window's coordinates.
    const QPointF origin = QPointF(pos()) + QPointF(0, baseline_);
    for (int i = 0; i < line_->count; ++i)
        if (Touches(i, areas, count)) {
            batch.glyphs.push_back(line_->glyphs[static_cast<size_t>(i)]);
            batch.positions.push_back(origin + QPointF(line_->x[static_cast<size_t>(i)], 0));
        }
    return true;
}

void TValueLabel::PaintInto(QPainter& p, const QRect* areas, int count) {
    if (!line_->laid) {
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        return;
    }
    int n = 0;
    for (int i = 0; i < line_->count; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!Touches(i, areas, count))
            continue;
        glyphs_[static_cast<size_t>(n)] = line_->glyphs[k];
        positions_[static_cast<size_t>(n)] = QPointF(line_->x[k], 0);
        ++n;
    }
    if (n == 0)
        return;
    run_.setRawFont(TableFor(font()).raw);
    run_.setRawData(glyphs_.data(), positions_.data(), n);
    p.setPen(palette().color(foregroundRole()));
    // Vertically centred like any one-line label.
    p.drawGlyphRun(QPointF(0, baseline_), run_);
}

// Pen positions don't depend on the label's size, so the text isn't laid out again.
void TValueLabel::resizeEvent(QResizeEvent* e) {
    Measure();
    QWidget::resizeEvent(e);
}

void TValueLabel::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect area = e->rect();
    PaintInto(p, &area, 1);
}

bool TValueLabel::event(QEvent* e) {
    // On a monitor of another scale glyphs fall on other pixels.
    if (e->type() == QEvent::ScreenChangeInternal) {
        Measure();
        Lay(value_, *line_);
        update();
    }
    return QWidget::event(e);
}

void TValueLabel::changeEvent(QEvent* e) {
    // Another font or scale: lay the value out again.
    if (e->type() == QEvent::FontChange) {
        Measure();
        Lay(value_, *line_);
        update();
    }
    QWidget::changeEvent(e);
}
