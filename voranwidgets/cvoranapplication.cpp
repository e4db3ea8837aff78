/*
 * Sets process-wide names and paths when the application object is built, then serves the main
 * window, the shared settings store and the font zoomer through static calls that find the
 * instance by qobject_cast, giving null when the running application is of another class. The
 * zoomer and the store are made on first request, parented to the application and held in guarded
 * pointers. The zoom factor lives in the store under fontZoomFactor: read when the zoomer is made,
 * written on each later change.
 */
#include "cvoranapplication.h"

#include "cfontzoomer.h"
#include "csettings.h"

#include <QDir>
#include <QWidget>

CVoranApplication::CVoranApplication(int &argc, char **argv, const QString &applicationName) : QApplication(argc, argv)
{
    // the names come before any settings object, so every CSettings addresses the same store
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setOrganizationDomain(QStringLiteral("voran.ru"));
    QCoreApplication::setOrganizationName(QStringLiteral("Voran"));
    // Plugins are also sought in lib beside the executable's directory; "files:" paths resolve
    // against the current directory, the executable's directory and then the resources, in that
    // order.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib"));
    QDir::setSearchPaths(QStringLiteral("files"),
                         {QDir::currentPath(), QCoreApplication::applicationDirPath(), QStringLiteral(":/files")});
}

CVoranApplication::~CVoranApplication() = default;

CVoranApplication *CVoranApplication::voranInstance()
{
    return qobject_cast<CVoranApplication *>(QCoreApplication::instance());
}

void CVoranApplication::setMainWindow(QWidget *window)
{
    if (CVoranApplication *app = voranInstance())
        app->m_mainWindow = window;
}

QWidget *CVoranApplication::mainWindow()
{
    CVoranApplication *app = voranInstance();
    if (!app)
        return nullptr;
    // m_mainWindow is a QPointer, so a destroyed window falls through to the active one or the
    // first top-level widget.
    if (app->m_mainWindow)
        return app->m_mainWindow;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return windows.isEmpty() ? nullptr : windows.first();
}

CFontZoomer *CVoranApplication::fontZoomer()
{
    CVoranApplication *app = voranInstance();
    if (!app)
        return nullptr;
    if (app->m_fontZoomer)
        return app->m_fontZoomer;
    CFontZoomer *zoomer = new CFontZoomer(app);
    app->installEventFilter(zoomer);
    {
        CSettings store;
        // 1.0 is used when no factor has been stored yet.
        zoomer->setZoomFactor(store.value(QStringLiteral("fontZoomFactor"), 1.0).toDouble());
    }
    // connected only now, so restoring the factor never writes it back
    connect(zoomer, &CFontZoomer::zoomFactorChanged, app, &CVoranApplication::zoomFactorChanged);
    app->m_fontZoomer = zoomer;
    return zoomer;
}

CSettings *CVoranApplication::settings()
{
    CVoranApplication *app = voranInstance();
    if (!app)
        return nullptr;
    if (!app->m_settings)
        app->m_settings = new CSettings(app);
    return app->m_settings;
}

void CVoranApplication::zoomFactorChanged(qreal nZoomFactor)
{
    CSettings store;
    store.setValue(QStringLiteral("fontZoomFactor"), double(nZoomFactor));
}

void CVoranApplication::anotherInstanceLaunched()
{
    QWidget *window = CVoranApplication::mainWindow();
    if (!window)
        return;
    // Showing the window again in its current state brings it back from minimized without losing a
    // maximized size.
    if (window->isMaximized())
        window->showMaximized();
    else
        window->showNormal();
    window->activateWindow();
    window->raise();
}
