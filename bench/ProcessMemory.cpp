/*
 * Reads one field of /proc/self/status as KiB, giving -1 when the file cannot be opened or the
 * field is absent.
 */
#include "ProcessMemory.h"

#include <QByteArray>
#include <QFile>

namespace ProcessMemory {

long statusKilobytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

long peakKilobytes()
{
    return statusKilobytes("VmHWM:");
}

} // namespace ProcessMemory
