// Writes the programs' menu icons as PNG files, one per usual size, in the
// layout of the hicolor icon theme: OUT/NxN/apps/NAME.png. Drawn at build
// time from the programs' own artwork, so the repository carries no images.
#include "TArtwork.h"
#include "TSkiffArtwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <functional>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeicons OUT\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    struct Icon {
        const char* name;
        std::function<QImage(int)> draw;
    };
    const Icon icons[] = {
        {"shell-client", [](int size) { return TArtwork::ProductIcon(size); }},
        {"shell-skiff", [](int size) { return TSkiffArtwork::Icon(size); }},
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        if (!QDir().mkpath(folder))
            return 1;
        for (const Icon& icon : icons) {
            const QString file = QDir(folder).filePath(QLatin1String(icon.name) + ".png");
            if (!icon.draw(size).save(file, "PNG")) {
                std::fprintf(stderr, "makeicons: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
