// A minimal widget program showing one empty window, with the probe of bench_startup.

#include "shownprobe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    ShownProbe probe(&window);
    window.show();
    return app.exec();
}
