/*
 * The panel installs itself as this box's layout.
 */
#include "cconnectiongroup.h"

#include "cconnectiongui.h"

CConnectionGroup::CConnectionGroup(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
    connectionGui = new CConnectionGui(this, this);
}
