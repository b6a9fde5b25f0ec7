#include "ChineseTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The few texts of Qt's own that its Chinese catalogue lacks: the kinds of file the file dialog
// lists in its type column (文件夹 rather than "Folder") are asked for under a context that the
// catalogue does not carry, whatever their disambiguation.
class MissingTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(
        const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText || qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct
        {
            const char* source;
            const char* text;
        } kTexts[] = {
            {"Folder", "文件夹"},
            {"File Folder", "文件夹"},
            {"Drive", "驱动器"},
            {"File", "文件"},
            {"%1 File", "%1 文件"},
            {"Alias", "别名"},
            {"Shortcut", "快捷方式"},
            {"Unknown", "未知"},
        };
        for (const auto& t : kTexts) {
            if (qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.text);
        }
        return {};
    }

    bool isEmpty() const override { return false; }
};

} // namespace

namespace ChineseTexts {

QLocale locale()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool install()
{
    QLocale::setDefault(locale());
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator*>(QStringLiteral("qtbaseChinese"), Qt::FindDirectChildrenOnly))
        return true;
    // It answers only the texts Qt's catalogue lacks; everything else falls through to it.
    if (!app->findChild<QTranslator*>(QStringLiteral("missingChinese"), Qt::FindDirectChildrenOnly)) {
        auto* missing = new MissingTexts(app);
        missing->setObjectName(QStringLiteral("missingChinese"));
        QCoreApplication::installTranslator(missing);
    }
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtbaseChinese"));
    if (!translator->load(locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace ChineseTexts
