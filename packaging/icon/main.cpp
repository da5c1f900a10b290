// Draws the program's logo as the icons a desktop installation needs: a scalable SVG and
// one PNG per SIZE given (the sizes menus and launchers use), in the hicolor theme's
// layout under FOLDER.
#include "widgets/PicturesGui.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <QTextStream>

namespace {

bool WriteSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(100, 100));
    svg.setViewBox(QRect(0, 0, 100, 100));
    svg.setTitle(QStringLiteral("Tabulix"));
    svg.setDescription(QStringLiteral("Icono de Tabulix"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    tabulix::widgets::PaintLogo(painter);
    return painter.end();
}

bool WritePng(const QString& path, int size) {
    return tabulix::widgets::LogoPicture(size).save(path, "PNG");
}

QString MadeFolder(const QString& root, const QString& sub) {
    const QString folder = root + QStringLiteral("/hicolor/") + sub + QStringLiteral("/apps");
    return QDir().mkpath(folder) ? folder : QString();
}

} // namespace

int main(int argc, char** argv) {
    // Run at build time, where there may be no display at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        err << QStringLiteral("Uso: tabulix-icon CARPETA [TAMAÑO...]\n");
        return 2;
    }
    const QString root = args.at(1);

    const QString scalable = MadeFolder(root, QStringLiteral("scalable"));
    if (scalable.isEmpty() || !WriteSvg(scalable + QStringLiteral("/tabulix.svg"))) {
        err << "No se pudo escribir el icono SVG en " << root << "\n";
        return 1;
    }
    for (const QString& sizeText : args.mid(2)) {
        bool isNumber = false;
        const int size = sizeText.toInt(&isNumber);
        if (!isNumber || size <= 0) {
            err << QStringLiteral("Tamaño no válido: ") << sizeText << "\n";
            return 2;
        }
        const QString folder = MadeFolder(root, QStringLiteral("%1x%1").arg(size));
        if (folder.isEmpty() || !WritePng(folder + QStringLiteral("/tabulix.png"), size)) {
            err << "No se pudo escribir el icono de " << size << " px en " << root << "\n";
            return 1;
        }
    }
    return 0;
}
