#include "SpreadsheetExport.h"

#include "ErrorReport.h"
#include "Seams.h"
#include "XlsxSheetWriter.h"
#include "modFunction.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTime>
#include <QVector>
#include <memory>

namespace {

// How many records go by between two reports of progress: often enough for the cancel button to
// answer at once, seldom enough to cost nothing beside the writing.
const int kProgressStep = 256;

int g_progressDelay = 700;

QString safeFileName(QString name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    name = name.trimmed();
    // A leading dot would hide the file from the user's file manager.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("明细") : name;
}

// Takes the first free name, so that two exports within one second never share a file.
bool claimFile(const QString& wanted, QString* claimed)
{
    const QString base = wanted.left(wanted.size() - 5); // without ".xlsx"
    for (int n = 1; n < 1000; ++n) {
        const QString path = n == 1 ? wanted : QStringLiteral("%1-%2.xlsx").arg(base).arg(n);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *claimed = path;
            return true;
        }
        if (!file.exists()) {
            *claimed = path;
            return false; // not taken, yet it cannot be made: the folder refuses
        }
    }
    *claimed = wanted;
    return false;
}

// The sheet's text of a date as the database stores it: "2007-03-28 14:05:09" becomes
// "2007/03/28 14:05:09" without making a date and time of it, which for a large register would
// cost more than writing the whole sheet. Empty when the text is not a valid stored date.
QString sheetDate(const QString& stored)
{
    static const char form[] = "0000-00-00 00:00:00";
    if (stored.size() != 19)
        return {};
    for (int i = 0; i < 19; ++i) {
        const QChar c = stored.at(i);
        if (form[i] == '0' ? !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c != QLatin1Char(form[i]))
            return {};
    }
    const auto number
        = [&stored](int from, int length) { return QStringView(stored).mid(from, length).toInt(); };
    if (!QDate::isValid(number(0, 4), number(5, 2), number(8, 2))
        || !QTime::isValid(number(11, 2), number(14, 2), number(17, 2)))
        return {};
    QString text = stored;
    text[4] = QLatin1Char('/');
    text[7] = QLatin1Char('/');
    return text;
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString writeFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("无法写入电子表格文件:\n%1\n原因:%2。").arg(shownPath(path), reason);
}

QString openFailure(const QString& path)
{
    return QStringLiteral(
        "电子表格文件已经写好,但无法用电子表格程序打开它:\n%1\n请找到这个文件,自行打开后打印。")
        .arg(shownPath(path));
}

} // namespace

namespace SpreadsheetExport {

void setProgressDelay(int milliseconds)
{
    g_progressDelay = milliseconds;
}

int progressDelay()
{
    return g_progressDelay;
}

QString fileNameFor(const QString& what, const QDateTime& when)
{
    // A temporary folder that does not exist comes back empty; the export then fails naming it,
    // instead of writing into whatever folder the program happens to run in.
    QString folder = QDir::tempPath();
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TMPDIR");
    return QDir(folder).filePath(safeFileName(what) + QLatin1Char('_')
        + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".xlsx"));
}

Result writeRecordset(Recordset& rs, const QString& path, const Progress& progress)
{
    Result result;
    XlsxSheetWriter sheet(path);
    if (!sheet.open()) {
        result.errorText = sheet.errorText();
        return result;
    }

    const int fields = rs.fieldCount();
    QVector<bool> dates(fields);
    for (int f = 0; f < fields; ++f)
        dates[f] = rs.fieldIsDate(f);
    for (int f = 0; f < fields; ++f) {
        if (!sheet.writeText(0, f, rs.fieldName(f))) {
            result.errorText = sheet.errorText();
            return result;
        }
    }

    const int records = rs.RecordCount();
    rs.MoveFirst();
    for (int n = 1; n <= records && !rs.isEOF(); ++n) {
        for (int f = 0; f < fields; ++f) {
            QVariant value = rs.storedValueAt(rs.position(), f);
            if (dates[f] && !value.isNull()) {
                const QString date = sheetDate(value.toString());
                // A date in another form (a bare date) goes the long way, through a date and time.
                value = date.isEmpty() ? rs.value(f) : QVariant(date);
            }
            if (value.typeId() == QMetaType::QString) {
                const QString text = value.toString();
                const qsizetype shown = XlsxSheetWriter::shownLength(text);
                if (shown < text.size()) {
                    QString cell = QStringLiteral("第 %1 行“%2”").arg(n + 1).arg(rs.fieldName(f));
                    // A text whose escapes take the room holds fewer than a cell's characters.
                    if (shown < XlsxSheetWriter::MaxTextLength)
                        cell += QStringLiteral("(只有前 %1 个字)").arg(shown);
                    result.shortened << cell;
                }
            }
            if (!sheet.writeValue(n, f, value)) {
                result.errorText = sheet.errorText();
                rs.setPosition(rs.RecordCount());
                return result;
            }
        }
        rs.MoveNext();
        if (progress && n % kProgressStep == 0 && !progress(n)) {
            rs.setPosition(rs.RecordCount());
            result.outcome = Outcome::Cancelled;
            return result; // the writer removes the file as it goes
        }
    }
    rs.setPosition(rs.RecordCount());

    if (!sheet.close()) {
        result.errorText = sheet.errorText();
        return result;
    }
    result.outcome = Outcome::Written;
    return result;
}

} // namespace SpreadsheetExport

namespace modFunction {

bool ExportRecordsetToExcel(const RecordsetPtr& recordset, QWidget* parent, const QString& what)
{
    if (!recordset || recordset->State() == Recordset::Closed || recordset->RecordCount() == 0)
        return false;

    bool opened = false;
    ErrorReport::guard(parent, QStringLiteral("打印明细"), [&] {
        Recordset& rs = *recordset;
        const int records = rs.RecordCount();
        if (records > XlsxSheetWriter::MaxRows - 1 || rs.fieldCount() > XlsxSheetWriter::MaxColumns) {
            ShowMessage(QStringLiteral("共有 %1 条记录,超过一张电子表格最多能容纳的 %2 条,无法打印明细。")
                            .arg(records)
                            .arg(XlsxSheetWriter::MaxRows - 1),
                64, parent);
            return;
        }

        QString path;
        if (!claimFile(SpreadsheetExport::fileNameFor(what, Seams::clock().now()), &path)) {
            ShowMessage(writeFailure(path,
                            QStringLiteral("无法在临时文件夹中创建文件,可能是没有写入权限或磁盘空间已满")),
                64, parent);
            return;
        }

        std::unique_ptr<QProgressDialog> box;
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            box = std::make_unique<QProgressDialog>(
                QStringLiteral("正在把 %1 条记录写入电子表格,请稍候…").arg(records), QStringLiteral("取消"),
                0, records, parent);
            box->setWindowTitle(QStringLiteral("打印明细"));
            box->setWindowModality(Qt::WindowModal);
            box->setAutoReset(false);
            box->setAutoClose(false);
            box->setMinimumDuration(SpreadsheetExport::progressDelay());
            box->setValue(0);
        }
        SpreadsheetExport::Progress progress;
        if (box) {
            progress = [&box](int written) {
                box->setValue(written);
                return !box->wasCanceled();
            };
        }

        SpreadsheetExport::Result result;
        try {
            result = SpreadsheetExport::writeRecordset(rs, path, progress);
        } catch (...) {
            QFile::remove(path);
            throw;
        }
        box.reset();

        switch (result.outcome) {
        case SpreadsheetExport::Outcome::Cancelled:
            QFile::remove(path);
            return;
        case SpreadsheetExport::Outcome::Failed:
            QFile::remove(path);
            ShowMessage(writeFailure(path, result.errorText), 64, parent);
            return;
        case SpreadsheetExport::Outcome::Written:
            break;
        }
        if (!Seams::desktop().openFile(path)) {
            ShowMessage(openFailure(path), 64, parent);
            return;
        }
        opened = true;
        if (!result.shortened.isEmpty()) {
            // Never cut without a word: the clerk learns which cells hold less than the register.
            QStringList named = result.shortened.mid(0, 10);
            if (result.shortened.size() > named.size())
                named << QStringLiteral("等共 %1 处").arg(result.shortened.size());
            ShowMessage(
                QStringLiteral("以下单元格的内容超过电子表格一格最多能放的 %1 个字,表格中只有前 %1 个字:%2")
                    .arg(XlsxSheetWriter::MaxTextLength)
                    .arg(named.join(QStringLiteral("、"))),
                64, parent);
        }
    });
    return opened;
}

} // namespace modFunction
