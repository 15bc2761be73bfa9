// A Wayland-native full-screen window of one colour with a patch of another
// at a known place (surface coordinates are desktop coordinates).
//   usage: scene BG X Y W H PATCH      (colours as RRGGBB)
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {
class Scene : public QWidget {
public:
    QColor bg, patch;
    QRect r;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), bg);
        p.fillRect(r, patch);
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 7)
        return 2;
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    Scene w;
    w.bg = QColor(QLatin1Char('#') + QLatin1String(argv[1]));
    w.r = QRect(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    w.patch = QColor(QLatin1Char('#') + QLatin1String(argv[6]));
    w.setWindowTitle(QStringLiteral("glimmet test scene"));
    w.showFullScreen();
    return app.exec();
}
