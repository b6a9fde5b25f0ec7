#pragma once

#include <QByteArray>
#include <QString>

// Whole files as bytes, and the little-endian numbers of a binary file a test patches.
namespace FileBytes {

// The file's bytes; empty when it cannot be read.
QByteArray read(const QString& path);
// Writes the bytes over the file; stops the test program when that cannot be done.
void write(const QString& path, const QByteArray& bytes);

QByteArray le32(qint32 value);
QByteArray leDouble(double value);

// The first sheet of a spreadsheet file (.xlsx), as its XML, read with unzip; empty when it cannot
// be read.
QByteArray sheetXml(const QString& xlsx);
// The rows of that sheet.
int sheetRows(const QString& xlsx);

} // namespace FileBytes
