#include "cfontzoomer.h"

#include <QApplication>
#include <QFont>
#include <QWheelEvent>
#include <QtMath>

namespace {

// three steps double the factor
const qreal zoomStep = qPow(2.0, 1.0 / 3.0);

} // namespace

CFontZoomer::CFontZoomer(QObject *parent) : QObject(parent), m_basePointSize(QGuiApplication::font().pointSizeF()) {}

bool CFontZoomer::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    if (!m_enabled || event->type() != QEvent::Wheel)
        return false;
    wheelEvent(static_cast<QWheelEvent *>(event));
    return event->isAccepted();
}

void CFontZoomer::wheelEvent(QWheelEvent *event)
{
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // the single-axis delta of a wheel event: the dominant component of the angle delta
    const QPoint angle = event->angleDelta();
    const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    setZoomFactor(m_zoomFactor * qPow(2.0, delta / 360.0));
    event->accept();
}

void CFontZoomer::setEnabled(bool bEnable)
{
    m_enabled = bEnable;
}

void CFontZoomer::setZoomFactor(qreal nZoomFactor)
{
    qreal factor = nZoomFactor > m_maximumFactor ? m_maximumFactor : nZoomFactor;
    // written as "not greater" so that a NaN ends at the minimum too
    if (!(factor > m_minimumFactor))
        factor = m_minimumFactor;
    if (factor == m_zoomFactor)
        return;
    m_zoomFactor = factor;
    QFont font = QGuiApplication::font();
    font.setPointSizeF(m_basePointSize * m_zoomFactor);
    QApplication::setFont(font);
    emit zoomFactorChanged(m_zoomFactor);
}

void CFontZoomer::zoomIn()
{
    setZoomFactor(m_zoomFactor * zoomStep);
}

void CFontZoomer::zoomOut()
{
    setZoomFactor(m_zoomFactor / zoomStep);
}

void CFontZoomer::zoomReset()
{
    setZoomFactor(1.0);
}
