#pragma once

#include <QMetaType>
#include <QString>

// A text with an integer value, for tables that name their entries.
class CTypeTraitGadget
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int value MEMBER value)

public:
    QString text;
    int value = 0;
};

Q_DECLARE_METATYPE(CTypeTraitGadget)
