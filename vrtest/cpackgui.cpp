/*
 * Lays out a command line above a plain-text payload and converts their text to and from bytes
 * through the Windows-1251 codec. The payload round-trips arbitrary bytes by percent encoding:
 * setData shows them escaped and data decodes what is typed.
 */
#include "cpackgui.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCodec>

CPackGui::CPackGui(QWidget *parent) : QGridLayout(parent)
{
    codec = QTextCodec::codecForName("Windows-1251");
    lineEdit = new QLineEdit(parent);
    lineEdit->setMaxLength(2);
    textEdit = new QPlainTextEdit(parent);
    addWidget(new QLabel(tr("Команда и код"), parent), 0, 0);
    addWidget(lineEdit, 0, 1);
    addWidget(textEdit, 1, 0, 1, -1);
}

CPackGui::~CPackGui() = default;

bool CPackGui::isReadOnly() const
{
    // Reports read-only only when both fields are.
    return lineEdit->isReadOnly() && textEdit->isReadOnly();
}

void CPackGui::setReadOnly(bool readOnly)
{
    lineEdit->setReadOnly(readOnly);
    textEdit->setReadOnly(readOnly);
}

QByteArray CPackGui::command() const
{
    return encode(lineEdit->text());
}

void CPackGui::setCommand(const QByteArray &bytes)
{
    lineEdit->setText(decode(bytes));
}

QByteArray CPackGui::data() const
{
    // Typing "A%0D" gives the bytes 'A' and 0x0D; a typed Cyrillic letter becomes its one
    // Windows-1251 byte.
    return QByteArray::fromPercentEncoding(encode(textEdit->toPlainText()));
}

void CPackGui::setData(const QByteArray &bytes)
{
    // Letters, digits and -._~ stay as they are; any other byte, a space included, shows as %XX,
    // e.g. 0x0D as %0D.
    textEdit->setPlainText(decode(bytes.toPercentEncoding()));
}

QString CPackGui::text() const
{
    return textEdit->toPlainText();
}

void CPackGui::setText(const QString &text)
{
    textEdit->setPlainText(text);
}

// Qt always carries Windows-1251; Latin-1 only keeps a build without it from crashing
QByteArray CPackGui::encode(const QString &text) const
{
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

QString CPackGui::decode(const QByteArray &bytes) const
{
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}
