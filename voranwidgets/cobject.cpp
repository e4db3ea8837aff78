/*
 * Only the constructor lives here; it hands the parent on to QObject.
 */
#include "cobject.h"

CObject::CObject(QObject *parent) : QObject(parent) {}
