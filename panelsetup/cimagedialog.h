#pragma once

#include "ctabdialog.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class CFileGui;
class QCheckBox;
class QGroupBox;
class QSpinBox;

// Picks the picture to upload to the board and how to crop and scale it.
class CImageDialog : public CTabDialog
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(bool imageSave READ imageSave WRITE setImageSave)
    Q_PROPERTY(bool imageText READ imageText WRITE setImageText)
    Q_PROPERTY(QRect imageRect READ imageRect WRITE setImageRect)
    Q_PROPERTY(bool hasImageRect READ hasImageRect WRITE setHasImageRect)
    Q_PROPERTY(QSize panelSize READ panelSize WRITE setPanelSize)
    Q_PROPERTY(bool hasPanelSize READ hasPanelSize WRITE setHasPanelSize)

public:
    explicit CImageDialog(QWidget *parent = nullptr);
    ~CImageDialog() override;

    QString imagePath() const;
    void setImagePath(const QString &path);
    bool imageSave() const;
    void setImageSave(bool save);
    bool imageText() const;
    void setImageText(bool text);
    QRect imageRect() const;
    void setImageRect(const QRect &rect);
    bool hasImageRect() const;
    void setHasImageRect(bool has);
    QSize panelSize() const;
    void setPanelSize(const QSize &size);
    bool hasPanelSize() const;
    void setHasPanelSize(bool has);

private:
    QGroupBox *fileBox = nullptr;
    CFileGui *fileGui = nullptr;
    QCheckBox *textCheck = nullptr;
    QCheckBox *saveCheck = nullptr;
    QGroupBox *areaBox = nullptr;
    QSpinBox *xSpin = nullptr;
    QSpinBox *ySpin = nullptr;
    QSpinBox *widthSpin = nullptr;
    QSpinBox *heightSpin = nullptr;
    QGroupBox *panelBox = nullptr;
    QSpinBox *panelWidthSpin = nullptr;
    QSpinBox *panelHeightSpin = nullptr;
};

// The picture that the dialog's choices give: its file loaded, then cropped and scaled as set there;
// a null picture when the file does not load.
QImage imageDialogPicture(const CImageDialog &dialog);
