#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>

#include <memory>

// Opens a copy of the store's file in a new QSettings inside dir, so that its text is parsed as a new
// process would parse it: QSettings objects on one file in one process share what was already parsed.
inline std::unique_ptr<QSettings> freshStore(QSettings *settings, const QString &dir)
{
    static int copies = 0;
    settings->sync();
    const QString copy = QDir(dir).filePath(QStringLiteral("fresh%1.ini").arg(++copies));
    if (!QFile::copy(settings->fileName(), copy))
        return nullptr;
    return std::make_unique<QSettings>(copy, settings->format());
}
