/*
 * Declares the application font zoomer, which only CVoranApplication can construct. It records the
 * application font size at construction and sets the font to that size times a factor clamped
 * between the minimum and maximum factors.
 */
#pragma once

#include <QObject>

class QWheelEvent;
class CVoranApplication;

// Scales the application font by a factor between 1 and 32, on Ctrl + mouse wheel or through its slots.
class CFontZoomer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(qreal zoomFactor READ zoomFactor WRITE setZoomFactor RESET zoomReset NOTIFY zoomFactorChanged)

public:
    bool isEnabled() const { return m_enabled; }
    qreal zoomFactor() const { return m_zoomFactor; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void wheelEvent(QWheelEvent *event);

public slots:
    void setEnabled(bool bEnable);
    void setZoomFactor(qreal nZoomFactor);
    void zoomIn();
    void zoomOut();
    void zoomReset();

signals:
    void zoomFactorChanged(qreal nZoomFactor);

private:
    friend class CVoranApplication;
    explicit CFontZoomer(QObject *parent);

    // When false, the event filter lets every event through untouched.
    bool m_enabled = true;
    qreal m_minimumFactor = 1.0;
    qreal m_maximumFactor = 32.0;
    qreal m_zoomFactor = 1.0;
    // Each zoom scales this captured size rather than the current one, so repeated steps do not
    // compound rounding.
    qreal m_basePointSize;
};
