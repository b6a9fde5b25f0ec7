// Renders the program's icon into PNG files for the desktop's icon theme, at build time:
//   estate-office-icon FOLDER SIZE...
// writes FOLDER/SIZE/estate-office.png for each size.
#include <AppIcon.h>

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // Nothing is shown: the build machine needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: estate-office-icon FOLDER SIZE...\n", stderr);
        return 2;
    }
    for (const QString& text : args.mid(1)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        const QString folder = args[0] + QLatin1Char('/') + text;
        if (!ok || size < 8 || !QDir().mkpath(folder)
            || !drawAppIcon(size).save(folder + QStringLiteral("/estate-office.png"), "PNG")) {
            std::fprintf(
                stderr, "cannot write the %s pixel icon into %s\n", qPrintable(text), qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
