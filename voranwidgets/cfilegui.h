#pragma once

#include <QHBoxLayout>
#include <QString>

class QFileDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// One-line file chooser: a path line edit and a "..." button that picks an existing file.
class CFileGui : public QHBoxLayout
{
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable DESIGNABLE true SCRIPTABLE true STORED true)

public:
    // widgetParent owns the line edit, the button and the file dialog; the layout itself gets no parent
    explicit CFileGui(QWidget *widgetParent);
    ~CFileGui() override;

    QString filePath() const;
    void setFilePath(const QString &path);
    bool isEditable() const;
    void setEditable(bool editable);

    void setImageFilters();

public slots:
    void browse();

private:
    QLineEdit *lineEdit = nullptr;
    QPushButton *button = nullptr;
    // made once so that it keeps its last directory and filter between uses
    QFileDialog *fileDialog = nullptr;
};
