/*
 * Builds a row holding a path line edit and a browse button. The click opens a single file dialog
 * that is kept for the layout's whole life. The dialog starts from the current path, and a chosen
 * file replaces the text.
 */
#include "cfilegui.h"

#include <QByteArrayList>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>

CFileGui::CFileGui(QWidget *widgetParent) : QHBoxLayout()
{
    // The widgets are parented to widgetParent because the layout itself has no parent at this
    // point.
    lineEdit = new QLineEdit(widgetParent);
    addWidget(lineEdit);

    button = new QPushButton(tr("..."), widgetParent);
    connect(button, &QPushButton::clicked, this, &CFileGui::browse);
    addWidget(button);

    fileDialog = new QFileDialog(widgetParent);
    fileDialog->setFileMode(QFileDialog::ExistingFile);
}

CFileGui::~CFileGui() = default;

QString CFileGui::filePath() const
{
    return lineEdit->text();
}

void CFileGui::setFilePath(const QString &path)
{
    lineEdit->setText(path);
}

bool CFileGui::isEditable() const
{
    return !lineEdit->isReadOnly();
}

void CFileGui::setEditable(bool editable)
{
    lineEdit->setReadOnly(!editable);
}

void CFileGui::setImageFilters()
{
    const QByteArrayList formats = QImageReader::supportedImageFormats();
    // Each format becomes a pattern; for example, formats png and jpg give "*.png; *.jpg".
    const QString patterns = QString::fromLatin1(QByteArray("*.") + formats.join("; *."));
    fileDialog->setNameFilters({tr("Изображения (%1)").arg(patterns), tr("Все файлы (*)")});
}

void CFileGui::browse()
{
    const QString path = lineEdit->text();
    fileDialog->setDirectory(path);
    fileDialog->selectFile(path);
    if (fileDialog->exec() == QDialog::Accepted)
        lineEdit->setText(fileDialog->selectedFiles().value(0));
}
