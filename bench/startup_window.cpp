// The program's entry step for step, with a probe that reports the shown window (bench_startup).

#include "cfontzoomer.h"
#include "cvoranapplication.h"
#include "cvrtestwindow.h"
#include "shownprobe.h"

#include <QIcon>
#include <QNetworkProxyFactory>

int main(int argc, char *argv[])
{
    CVoranApplication app(argc, argv, QStringLiteral("VrTest"));
    CVoranApplication::fontZoomer()->setEnabled(true);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/VrTest.png")));
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    CVrTestWindow window;
    ShownProbe probe(&window);
    window.show();
    CVoranApplication::setMainWindow(&window);
    return app.exec();
}
