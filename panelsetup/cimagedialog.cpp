/*
 * Builds a one-tab dialog for a picture file, with checkable group boxes for a crop area and a
 * target board size, and exposes each widget's state through getters and setters that back the
 * class's Q_PROPERTY list. imageDialogPicture reads those getters to load, crop and scale the
 * chosen file.
 */
#include "cimagedialog.h"

#include "cfilegui.h"
#include "cgridlayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Sets the range before the value, so a start value is not clamped by the spin box's default
// range.
QSpinBox *spinBox(QWidget *parent, int minimum, int maximum, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

} // namespace

CImageDialog::CImageDialog(QWidget *parent)
    : CTabDialog(parent, Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    auto *page = new QWidget;
    auto *pageLayout = new QGridLayout(page);
    tabWidget->addTab(page, QStringLiteral("Изображение"));

    fileBox = new QGroupBox(QStringLiteral("Файл"), page);
    auto *fileLayout = new CGridLayout(fileBox);
    fileGui = new CFileGui(fileBox);
    fileGui->setImageFilters();
    fileLayout->addLayout(fileGui, 0, 0, 1, -1);
    textCheck = new QCheckBox(QStringLiteral("Разрешить вывод текста поверх изображения"), fileBox);
    fileLayout->addWidget(textCheck, 1, 0, 1, -1);
    saveCheck = new QCheckBox(QStringLiteral("Сохранить изображение в контроллере"), fileBox);
    fileLayout->addWidget(saveCheck, 2, 0, 1, -1);
    pageLayout->addWidget(fileBox, 0, 0, 1, -1);

    areaBox = new QGroupBox(QStringLiteral("Область изображения"), page);
    // A checkable group box enables or disables its contents with its check; hasImageRect and
    // hasPanelSize report that checked state.
    areaBox->setCheckable(true);
    auto *areaLayout = new CGridLayout(areaBox);
    xSpin = spinBox(areaBox, 0, 32768, 0);
    areaLayout->addRow(QStringLiteral("Положение X"), xSpin);
    ySpin = spinBox(areaBox, 0, 32768, 0);
    areaLayout->addRow(QStringLiteral("Положение Y"), ySpin);
    widthSpin = spinBox(areaBox, 1, 32768, 64);
    areaLayout->addRow(QStringLiteral("Ширина"), widthSpin);
    heightSpin = spinBox(areaBox, 1, 32768, 32);
    areaLayout->addRow(QStringLiteral("Высота"), heightSpin);
    pageLayout->addWidget(areaBox, 1, 0);

    panelBox = new QGroupBox(QStringLiteral("Размер табло"), page);
    panelBox->setCheckable(true);
    auto *panelLayout = new CGridLayout(panelBox);
    panelWidthSpin = spinBox(panelBox, 1, 2048, 64);
    panelLayout->addRow(QStringLiteral("Ширина"), panelWidthSpin);
    panelHeightSpin = spinBox(panelBox, 1, 2048, 32);
    panelLayout->addRow(QStringLiteral("Высота"), panelHeightSpin);
    panelLayout->addStretch();
    pageLayout->addWidget(panelBox, 1, 1);

    pageLayout->setRowStretch(2, 1);

    // Geometry and properties load only after every widget is built, because each property setter
    // writes into one of these widgets.
    setObjectName(QStringLiteral("imageDialog"));
    setSaveOptions(SaveAll);
    loadGeometry();
    loadProperties();
}

CImageDialog::~CImageDialog() = default;

QString CImageDialog::imagePath() const
{
    return fileGui->filePath();
}

void CImageDialog::setImagePath(const QString &path)
{
    fileGui->setFilePath(path);
}

bool CImageDialog::imageSave() const
{
    return saveCheck->isChecked();
}

void CImageDialog::setImageSave(bool save)
{
    saveCheck->setChecked(save);
}

bool CImageDialog::imageText() const
{
    return textCheck->isChecked();
}

void CImageDialog::setImageText(bool text)
{
    textCheck->setChecked(text);
}

QRect CImageDialog::imageRect() const
{
    // The spin values are taken as they stand; the spin ranges keep width and height at 1 or more.
    return QRect(xSpin->value(), ySpin->value(), widthSpin->value(), heightSpin->value());
}

void CImageDialog::setImageRect(const QRect &rect)
{
    xSpin->setValue(rect.left());
    ySpin->setValue(rect.top());
    // QRect::right() is left + width - 1, so adding one gives back the width: QRect(10, 5, 64, 32)
    // has right 73 and yields 64.
    widthSpin->setValue(rect.right() - rect.left() + 1);
    heightSpin->setValue(rect.bottom() - rect.top() + 1);
}

bool CImageDialog::hasImageRect() const
{
    return areaBox->isChecked();
}

void CImageDialog::setHasImageRect(bool has)
{
    areaBox->setChecked(has);
}

QSize CImageDialog::panelSize() const
{
    return QSize(panelWidthSpin->value(), panelHeightSpin->value());
}

void CImageDialog::setPanelSize(const QSize &size)
{
    panelWidthSpin->setValue(size.width());
    panelHeightSpin->setValue(size.height());
}

bool CImageDialog::hasPanelSize() const
{
    return panelBox->isChecked();
}

void CImageDialog::setHasPanelSize(bool has)
{
    panelBox->setChecked(has);
}

QImage imageDialogPicture(const CImageDialog &dialog)
{
    const QString path = dialog.imagePath();
    // No file chosen gives a null picture without trying to load anything.
    if (path.isEmpty())
        return QImage();
    QImage picture(path);
    if (picture.isNull())
        return picture;
    // Cropping runs before scaling, so the panel size is the final size: a 64 x 32 crop with a 128
    // x 64 panel size comes out doubled in both directions.
    if (dialog.hasImageRect()) {
        const QRect rect = dialog.imageRect();
        if (rect.left() <= rect.right() && rect.top() <= rect.bottom())
            picture = picture.copy(rect);
    }
    // IgnoreAspectRatio stretches the picture to exactly the panel size, whatever its proportions.
    if (dialog.hasPanelSize()) {
        const QSize size = dialog.panelSize();
        if (size.width() >= 0 && size.height() >= 0)
            picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return picture;
}
