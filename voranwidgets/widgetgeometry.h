#pragma once

class QByteArray;
class QWidget;

// Restores a record of QWidget::saveGeometry() only when every field of it reads: restoreGeometry applies a
// record cut short in part, as empty or stray rectangles. Returns whether the record was applied.
bool restoreWholeGeometry(QWidget *widget, const QByteArray &geometry);
