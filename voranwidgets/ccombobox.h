#pragma once

#include <QComboBox>
#include <QMap>
#include <QVariant>

class QWheelEvent;

// Combo box filled from a map of texts to values, whose current row can be chosen by its value.
class CComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant currentData READ currentData WRITE setCurrentData STORED true)
    Q_PROPERTY(bool invertedWheel READ invertedWheel WRITE setInvertedWheel STORED true)

public:
    explicit CComboBox(QWidget *parent = nullptr);
    ~CComboBox() override;

    // rows come in ascending order of their texts, the order of the map
    void addItems(const QMap<QString, QVariant> &items);

    QVariant currentData() const;
    void setCurrentData(const QVariant &data);

    bool invertedWheel() const { return m_invertedWheel; }
    void setInvertedWheel(bool inverted) { m_invertedWheel = inverted; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_invertedWheel = false;
};
