// How the window's position line looks with a given text: the line's size,
// the window's font, each text drawn from the line's left edge on its
// baseline. Prints one line per text: the ink mask, row by row, as 0 and 1.
//   usage: text W H TEXT...      (run with QT_QPA_PLATFORM=offscreen)
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    // The program's own font, found the way it finds it.
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"})
            if (QFile::exists(QLatin1String(path)) && QFontDatabase::addApplicationFont(QLatin1String(path)) >= 0)
                break;
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::PreferDefault);
    const QFontMetrics fm(f);
    const int baseline = (h - fm.height()) / 2 + fm.ascent();
    for (int i = 3; i < argc; ++i) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QPointF(0, baseline), QString::fromUtf8(argv[i]));
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::putchar(qGray(img.pixel(x, y)) < 160 ? '1' : '0');
        std::putchar('\n');
    }
    return 0;
}
