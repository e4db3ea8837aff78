#pragma once

#include <QGridLayout>

class QLabel;
class QWidget;

// Form-style grid: labels in column 0, fields in column 1, rows appended one after the other.
class CGridLayout : public QGridLayout
{
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment formAlignment READ formAlignment WRITE setFormAlignment
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(Qt::Alignment labelAlignment READ labelAlignment WRITE setLabelAlignment
                   DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit CGridLayout(QWidget *parent = nullptr);
    ~CGridLayout() override;

    QLabel *addLabel(const QString &text, int row, int column, Qt::Alignment alignment = Qt::Alignment());
    void addRow(const QString &text, QWidget *widget);
    void addStretch();

    Qt::Alignment formAlignment() const { return m_formAlignment; }
    void setFormAlignment(Qt::Alignment alignment) { m_formAlignment = alignment; }
    Qt::Alignment labelAlignment() const { return m_labelAlignment; }
    void setLabelAlignment(Qt::Alignment alignment) { m_labelAlignment = alignment; }

private:
    // plain stores: they apply to rows appended afterwards only
    Qt::Alignment m_formAlignment;
    Qt::Alignment m_labelAlignment = Qt::AlignLeft | Qt::AlignTop;
};
