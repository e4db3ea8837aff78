#pragma once

#include <QByteArray>
#include <QGridLayout>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextCodec;

// Editor of one controller command: two command characters and a payload text in which %XX stands for any byte.
class CPackGui : public QGridLayout
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly STORED true)
    Q_PROPERTY(QByteArray command READ command WRITE setCommand STORED true)
    Q_PROPERTY(QByteArray data READ data WRITE setData STORED true)
    Q_PROPERTY(QString text READ text WRITE setText STORED false)

public:
    explicit CPackGui(QWidget *parent);
    ~CPackGui() override;

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    // the command line in Windows-1251, one byte a character
    QByteArray command() const;
    void setCommand(const QByteArray &bytes);
    // the payload text in Windows-1251, percent-decoded
    QByteArray data() const;
    void setData(const QByteArray &bytes);
    QString text() const;
    void setText(const QString &text);

private:
    QByteArray encode(const QString &text) const;
    QString decode(const QByteArray &bytes) const;

    QTextCodec *codec = nullptr;
    QLineEdit *lineEdit = nullptr;
    QPlainTextEdit *textEdit = nullptr;
};
