/*
 * Test helpers that read and write whole files, turn numbers into little-endian bytes for patching
 * binary files, and read the first worksheet of an .xlsx file by piping it through the external
 * unzip tool.
 */
#include "FileBytes.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cstring>

namespace FileBytes {

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Failing to open the file and writing fewer bytes than given both end the program through
    // qFatal.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray le32(qint32 value)
{
    QByteArray b(4, '\0');
    qToLittleEndian(value, b.data());
    return b;
}

QByteArray leDouble(double value)
{
    quint64 bits;
    // The double's bit pattern is copied into an integer so that it can be byte-ordered like one.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray b(8, '\0');
    qToLittleEndian(bits, b.data());
    return b;
}

QByteArray sheetXml(const QString& xlsx)
{
    QProcess unzip;
    unzip.start(
        QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    // A failed start, a run longer than 60 seconds or a nonzero exit all yield an empty result.
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

int sheetRows(const QString& xlsx)
{
    // The trailing space keeps tags such as "<rows" from being counted; an unreadable file gives
    // 0.
    return static_cast<int>(sheetXml(xlsx).count("<row "));
}

} // namespace FileBytes
