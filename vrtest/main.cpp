#include "cfontzoomer.h"
#include "cvoranapplication.h"
#include "cvrtestwindow.h"

#include <QIcon>
#include <QNetworkProxyFactory>

int main(int argc, char *argv[])
{
    CVoranApplication app(argc, argv, QStringLiteral("VrTest"));
    CVoranApplication::fontZoomer()->setEnabled(true);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/VrTest.png")));
    // a controller sits on the local network; a system proxy would only stand in the way
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    CVrTestWindow window;
    window.show();
    CVoranApplication::setMainWindow(&window);
    return app.exec();
}
