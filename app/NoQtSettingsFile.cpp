#include "app/NoQtSettingsFile.h"

#include <QSettings>

void KeepNoQtSettingsFile()
{
    // /dev/null is a file, so no folder can be made below it, not even by root.
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}
