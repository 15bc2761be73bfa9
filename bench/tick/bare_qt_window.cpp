// The memory and start-up yardstick: a bare Qt Widgets window of the
// program's size and kind (135 x 154, frameless, on top) that does nothing.
// It runs under the same toolkit settings as the program.
//
// Usage: bare_qt_window [--label]
//   --label  adds one line of text, so that the font stack (fontconfig,
//            FreeType, HarfBuzz) is loaded too: what any window that shows
//            text pays on top of the bare one.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QWidget w(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w.setWindowTitle(QStringLiteral("bare"));
    w.setFixedSize(135, 154);
    if (label) {
        auto* l = new QLabel(QStringLiteral("255,255,255"), &w);  // owned by the window
        l->setGeometry(44, 60, 85, 13);
    }
    w.show();
    return app.exec();
}
