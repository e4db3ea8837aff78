#pragma once

#include <QApplication>
#include <QPointer>

class CFontZoomer;
class CSettings;

// The application object: names the application and its maker, sets the library and "files"
// search paths, and keeps the main window, the shared settings store and the font zoomer.
class CVoranApplication : public QApplication
{
    Q_OBJECT

public:
    CVoranApplication(int &argc, char **argv, const QString &applicationName);
    ~CVoranApplication() override;

    static void setMainWindow(QWidget *window);
    static QWidget *mainWindow();
    static CFontZoomer *fontZoomer();
    static CSettings *settings();

private slots:
    void zoomFactorChanged(qreal nZoomFactor);
    void anotherInstanceLaunched();

private:
    static CVoranApplication *voranInstance();

    QPointer<QWidget> m_mainWindow;
    QPointer<QObject> m_reserved1;
    QPointer<CFontZoomer> m_fontZoomer;
    QPointer<CSettings> m_settings;
    QPointer<QObject> m_reserved2;
};
