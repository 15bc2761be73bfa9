#pragma once
// A one-line text whose value changes many times a second: left-aligned,
// vertically centred, clipped at the right, transparent. Its characters'
// glyphs are looked up once; a new value repaints only the characters that
// changed, and a repaint draws only the glyphs it reaches.
#include <QGlyphRun>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>
#include <string>

#include "frontend/qt/DirectPaint.h"

class TValueLabel : public QWidget, public TDirectlyPainted {
    Q_OBJECT

public:
    explicit TValueLabel(QWidget* parent = nullptr);

    // Latin-1; an unchanged value costs a comparison.
    void SetValue(const std::string& value);
    const std::string& Value() const { return value_; }
    QString text() const;

    // Changes go there instead of to the toolkit's repaint.
    void SetDirectPaint(TDirectPaint* direct) { direct_ = direct; }

    bool Transparent() const override { return true; }
    void PaintInto(QPainter& p, const QRect* areas, int count) override;
    bool AddGlyphs(TGlyphBatch& batch, const QRect* areas, int count) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    static constexpr int kMax = 64;
    struct Line {
        std::array<quint32, kMax> glyphs{};
        std::array<qreal, kMax> x{};     // pen position of each glyph
        std::array<qreal, kMax> left{};  // its ink's extent
        std::array<qreal, kMax> right{};
        int count = 0;
        bool laid = false;  // false: characters outside the glyph table
    };
    void Lay(const std::string& value, Line& out) const;
    void Measure();
    void Damage(qreal left, qreal right);
    bool Touches(int glyph, const QRect* areas, int count) const;

    std::string value_;
    // The line shown and the one laid out next, swapped when it is shown.
    std::array<Line, 2> lines_;
    Line* line_ = &lines_[0];
    Line* next_ = &lines_[1];
    TDirectPaint* direct_ = nullptr;
    qreal baseline_ = 0;
    qreal scale_ = 1;  // device pixels per unit
    bool measured_ = false;
    // Kept for the next paint: a glyph run and its data.
    QGlyphRun run_;
    std::array<quint32, kMax> glyphs_{};
    std::array<QPointF, kMax> positions_{};
};
