/*
 * Checks a saved geometry record by reading all its fields through a stream before handing it to
 * restoreGeometry; the stream status turns bad as soon as a read runs past the end.
 */
#include "widgetgeometry.h"

#include <QByteArray>
#include <QDataStream>
#include <QRect>
#include <QWidget>

namespace {

// the fields of the record as QWidget::saveGeometry writes them, by its major version
bool isWholeGeometry(const QByteArray &geometry)
{
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    stream >> magic >> major >> minor >> frame >> normal >> screen >> maximized >> fullScreen;
    // Version 2 adds the screen width and version 3 the client rectangle; magic and minor are read
    // but not compared.
    if (major > 1) {
        qint32 screenWidth = 0;
        stream >> screenWidth;
    }
    if (major > 2) {
        QRect client;
        stream >> client;
    }
    return stream.status() == QDataStream::Ok;
}

} // namespace

bool restoreWholeGeometry(QWidget *widget, const QByteArray &geometry)
{
    return widget && isWholeGeometry(geometry) && widget->restoreGeometry(geometry);
}
