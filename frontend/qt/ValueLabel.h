#pragma once
// A one-line label whose text changes many times a second. Its characters'
// glyphs are looked up once, so a repaint draws them directly instead of
// laying the text out anew.
#include <QLabel>
#include <QPointF>

#include <array>

class TValueLabel : public QLabel {
    Q_OBJECT

public:
    explicit TValueLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    static constexpr int kMaxGlyphs = 64;
    std::array<quint32, kMaxGlyphs> glyphs_{};
    std::array<QPointF, kMaxGlyphs> positions_{};
};
