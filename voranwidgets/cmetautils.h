#pragma once

#include "cobject.h"

#include <QList>
#include <QMetaProperty>

struct QMetaObject;

// Meta-property utilities: filtered property lists and copying same-named properties
// between a QObject and a gadget value.

bool storesAsProperties(const QMetaObject *metaObject, CObject::PropertyFlags flags);
QList<QMetaProperty> metaProperties(const QMetaObject *metaObject, CObject::PropertyFlags flags);
bool copyToGadget(QObject *object, const QMetaObject *objectMeta, void *gadget, const QMetaObject *gadgetMeta,
                  CObject::PropertyFlags flags);
bool copyFromGadget(QObject *object, const QMetaObject *objectMeta, const void *gadget, const QMetaObject *gadgetMeta,
                    CObject::PropertyFlags flags);
