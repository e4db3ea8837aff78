#pragma once

#include <QGroupBox>

class CConnectionGui;

// Group box that carries the connection panel in the main window.
class CConnectionGroup : public QGroupBox
{
    Q_OBJECT

public:
    CConnectionGroup(const QString &title, QWidget *parent = nullptr);

    CConnectionGui *connectionGui = nullptr;
};
